// The phase reflection list, the magnetic structure-factor file and the listing of the Fourier
// coefficients of the moments, against layouts written out by hand.

#include "engine/structure/magnetic_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/io/run_io.h"
#include "engine/structure/magnetic_sf.h"
#include "engine/structure/structure_test_support.h"
#include "numerics/runtime_units.h"

namespace {

using namespace engine;
using namespace sf_test;
namespace fs = std::filesystem;
namespace rt = quarnel::runtime;

// Each line comes back without its newline. A file that cannot be opened gives an empty vector, so
// the tests assert the line count before they index into the result.
std::vector<std::string> Lines(const fs::path& p) {
    std::ifstream in(p);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// Each index is shifted by 128 into its own byte, so it must lie in -128 to 127, and the phase
// starts at bit 27. For (-3, 2, 7) in phase 5 the bytes are 125, 130 and 135, which with 5 * 2^27
// gives 679314055. Phase 16 would overflow a 32-bit int.
int Code(int h, int k, int l, int phase) {
    return (h + 128) * 65536 + (k + 128) * 256 + (l + 128) + phase * (1 << 27);
}

class Magnetic_Files : public Structure_Job {
  protected:
    void SetUp() override {
        Structure_Job::SetUp();
        // The process id keeps test processes that run at the same time out of each other's
        // directory.
        dir_ = fs::temp_directory_path() / ("sf_files_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        // This is a stem without extension: the tests look for job1.hkl and job_ph1.mstf beside
        // it.
        Run_File_Names(0) = (dir_ / "job").string();
        Set_Phase(1, "P 1", V(4, 4, 4), V(90, 90, 90), 1);
        Phase_Flags.Phase_Name(1) = "Cubic test phase";
        Pattern_Block.Thmin(1) = 10.0f;
        Pattern_Block.Thmax(1) = 100.0f;
    }
    void TearDown() override {
        fs::remove_all(dir_);
        Structure_Job::TearDown();
    }
    // Fills one reflection slot of phase 1. The spacing a / sqrt(h2 + k2 + l2) holds only for the
    // cubic cell of edge 4 from SetUp, and (0, 0, 0) would divide by zero.
    void Reflection(int i, int h, int k, int l, float pos, float ff, float obs, int mlt) {
        Reflection_Arrays.IREFS(i, 1) = Code(h, k, l, 1);
        Reflection_Arrays.REFS(i, refs_column::profile::Position, 1) = pos;
        Reflection_Arrays.REFS(i, refs_column::profile::D_Spacing, 1) =
            4.0f / std::sqrt(float(h * h + k * k + l * l));
        Reflection_Arrays.FF(i, 1) = ff;
        Reflection_Arrays.BSFA(i, 1) = obs;
        Reflection_Arrays.MLT(i, 1) = mlt;
    }
    fs::path dir_;
};

// The four values differ and one is negative, so swapped fields or a forgotten offset show up.
TEST_F(Magnetic_Files, CodesDecodeToIndicesAndPhase) {
    const Reflection_Code r = Decode_Reflection_Code(Code(-3, 2, 7, 5));
    EXPECT_EQ(r.h, -3);
    EXPECT_EQ(r.k, 2);
    EXPECT_EQ(r.l, 7);
    EXPECT_EQ(r.phase, 5);
}

// Six reflections become four rows, ordered by falling calculated value and not by position:
// 200.04, 100.2, 100, 50. Merging adds the calculated values, the observed values and the
// multiplicities, here 100 + 100.04, 90 + 95 and 6 + 6.
TEST_F(Magnetic_Files, ReflectionListMergesEqualPositionsAndRatesThem) {
    Reflection(1, 1, 0, 0, 20.0f, 100.0f, 90.0f, 6);
    Reflection(2, 0, 1, 0, 20.0f, 100.04f, 95.0f, 6);  // 0.04 % apart: merged
    Reflection(3, 1, 1, 0, 30.0f, 100.0f, 80.0f, 12);
    Reflection(4, 1, -1, 0, 30.0f, 100.2f, 85.0f, 12);  // 0.2 %: not merged
    Reflection(5, 1, 1, 1, 40.0f, 0.0005f, 1.0f, 8);    // too weak to list
    Reflection(6, 2, 0, 0, 10.0f, 50.0f, 60.0f, 6);     // at Thmin: not rated
    Pattern_Block.NUMOR(1) = 1234;
    Pattern_Block.Sample_Temperature(1) = 1.5f;
    Write_Magnetic_SF_File(1, 6, 1);
    const std::vector<std::string> l = Lines(dir_ / "job1.hkl");
    ASSERT_EQ(l.size(), 7u);
    EXPECT_EQ(l[0], "! Phase No:   1 Cubic test phase              ");  // A30
    // Rated: 190.04 - 185, 200.2... entries (1,0,0)+(0,1,0), (1,-1,0), (1,1,0).
    const double sum1 = std::abs(185.0 - 200.04) + std::abs(85.0 - 100.2) + std::abs(80.0 - 100.0);
    // The differences 15.04, 15.2 and 20 add up to 50.24, and over 350 this gives 14.35 percent.
    // The row at Thmin enters neither sum.
    const double rf2 = 100.0 * sum1 / (185.0 + 85.0 + 80.0);
    char expect[128];
    // The leading count of 4 does include the row that is left out of the sums.
    std::snprintf(expect, sizeof expect,
                  "       4    1234    1.50 RF2 = Sum{|F2obs-F2cal|}/Sum{F2obs} = %6.2f", rf2);
    EXPECT_EQ(l[1], expect);
    EXPECT_EQ(l[2], "   h   k   l  Mult       F2(obs)      F2(calc)     d-spacing");
    // A merged entry takes the indices of its last member, the weaker of the two.
    EXPECT_EQ(l[3],
              "   1   0   0   12       185.000       200.040     4.00000                    ");
    EXPECT_EQ(l[4],
              "   1  -1   0   12        85.000       100.200     2.82843                    ");
    EXPECT_EQ(l[5],
              "   1   1   0   12        80.000       100.000     2.82843                    ");
    EXPECT_EQ(l[6],
              "   2   0   0    6        60.000        50.000     2.00000   Excluded from RF2");
}

TEST_F(Magnetic_Files, PhaseWithoutListedReflections) {
    Write_Magnetic_SF_File(1, 0, 1);
    const std::vector<std::string> l = Lines(dir_ / "job1.hkl");
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(l[1], "       0       0    0.00 RF2 = Sum{|F2obs-F2cal|}/Sum{F2obs} =   0.00");
}

// Removing the part along a from (1 + 0.5i, 2, -i) leaves (0, 2, -i). The row holds the real and
// then the imaginary parts of the full vector, followed by those of the reduced one.
TEST_F(Magnetic_Files, MagneticStructureFactorFileOfPatternOne) {
    Phase_Flags.Save_Mag_Strf(1) = true;
    Reflection(1, 1, 0, 0, 20.0f, 5.0f, 4.0f, 6);
    Reflection_Arrays.Mhv(1, 1) = {1.0f, 0.5f};
    Reflection_Arrays.Mhv(2, 1) = {2.0f, 0.0f};
    Reflection_Arrays.Mhv(3, 1) = {0.0f, -1.0f};
    Write_Magnetic_SF_File(1, 1, 1);
    const std::vector<std::string> l = Lines(dir_ / "job_ph1.mstf");
    ASSERT_EQ(l.size(), 6u);
    EXPECT_EQ(l[0], "   Magnetic structure factor and Magnetic Interaction vector from Marlinde  ");
    EXPECT_EQ(l[2], "");
    // q = (1, 0, 0) in a cubic cell: the component along a is removed.
    // Values that the metric leaves a rounding below zero print as -0.00000.
    std::string line = l[5];
    // Blanking the sign keeps the column widths and removes the match, so the search ends.
    for (std::size_t p; (p = line.find("-0.00000")) != std::string::npos;) line[p] = ' ';
    EXPECT_EQ(line,
              "   1   0   0   0     1.0000   0.0000   0.0000     1.00000     2.00000     0.00000 "
              "    0.50000     0.00000    -1.00000       0.00000     2.00000     0.00000     "
              "0.00000     0.00000    -1.00000       4.00000");
    // No file for another pattern or without the command.
    fs::remove(dir_ / "job_ph1.mstf");
    // The first file has just been deleted, so one found below could only come from the second
    // call.
    Phase_Flags.Save_Mag_Strf(1) = false;
    Write_Magnetic_SF_File(1, 1, 1);
    EXPECT_FALSE(fs::exists(dir_ / "job_ph1.mstf"));
}

TEST_F(Magnetic_Files, FourierCoefficientsInCellComponents) {
    const fs::path out = dir_ / "listing.out";
    rt::Open_Options how;
    how.status = rt::File_Status::Replace;
    ASSERT_EQ(rt::Open_Unit(7, out.string(), how), 0);
    const int iat = Add_Atom(1, "Mn1", "MMN3", V(0, 0, 0), 0, 1, 1);
    const float slots[7] = {3.0f, 90.0f, 90.0f, 1.0f, 0.0f, 0.0f, 1.25f};
    // Slots 6 to 8 are read as length, phi and theta: 3 at 90 and 90 degrees is (0, 3, 0). Slots 9
    // to 11 give (0, 0, 1) in the same way, and slot 12 is the phase, printed unchanged.
    for (int k = 0; k < 7; ++k) Atom_Arrays.xl(iat, 6 + k) = slots[k];
    Write_Moment_Fourier_Coeffs(1, 1, 0);
    // The unit is closed before the listing is read back, so that its output is complete on disk.
    rt::Close_Unit(7);
    const std::vector<std::string> l = Lines(out);
    ASSERT_EQ(l.size(), 6u);
    EXPECT_EQ(l[1], " => Crystallographic components of Fourier Coefficients of Magnetic Moments");
    EXPECT_EQ(
        l[3],
        "    Atom        Rx        Ry        Rz        Ix        Iy        Iz    Phase(mod 2pi)");
    EXPECT_EQ(l[5],
              "     Mn1       0.0000    3.0000    0.0000    0.0000    0.0000    1.0000    1.2500");
}

}  // namespace
