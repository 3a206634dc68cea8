#include "engine/data/reflections_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data_test_support.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
constexpr double Pi = 3.14159265358979323846;

// A cubic phase (a = 4 A, P m -3 m) on a constant-wavelength pattern from 10 to 100 degrees;
// the reflection files are written into a scratch directory.
class ReflectionFile : public data_test::Job_Test {
  protected:
    void SetUp() override {
        Job_Test::SetUp();
        dir_ = fs::temp_directory_path() / ("refl_file_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        Configure();
    }
    void Configure() { data_test::Cubic_Phases_On_Pattern(2); }
    void TearDown() override {
        Job_Test::TearDown();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::string File(const std::string& name, const std::string& text) {
        const fs::path path = dir_ / name;
        std::ofstream(path) << text;
        Pattern_Block.Phase_Hkl_File(1, 1) = path.string();
        return path.string();
    }
    static double two_theta(int h, int k, int l, double lambda = 1.5) {
        return 2.0 * std::asin(lambda * std::sqrt(h * h + k * k + l * l) / 8.0) * 180.0 / Pi;
    }
    static std::string Stop_Text(int phase = 1) {
        try {
            Read_Reflection_File(1, Dimensions.MaxREFLX, phase);
        } catch (const Run_Stop& stop) {
            return stop.what();
        }
        return "";
    }
    fs::path dir_;
};

TEST_F(ReflectionFile, IndicesAndMultiplicitiesWithTheHeaderAndListing) {
    const std::string path =
        File("a.hkl",
             "title\n! a comment line\n  ATZ:  123.4\n 1 0 0 6\n 1 1 0 12\n\n 2 1 0 24\n"
             " 3 3 3 8\n 9 0 0 6\n");
    Read_Reflection_File(1, Dimensions.MaxREFLX, 1);
    EXPECT_FLOAT_EQ(Phase_Flags.ATZ(1), 123.4f);
    // (333) lies beyond 100 degrees; (900) beyond the reach of the wavelength.
    ASSERT_EQ(Pattern_Block.Phase_Refl_Count(1, 1), 3);
    const auto& r = Reflection_Arrays;
    const int hkl[3][4] = {{1, 0, 0, 6}, {1, 1, 0, 12}, {2, 1, 0, 24}};
    for (int i = 1; i <= 3; ++i) {
        const int* e = hkl[i - 1];
        EXPECT_NEAR(r.REFS(i, refs_column::profile::Position, 1), two_theta(e[0], e[1], e[2]),
                    1.0e-3)
            << i;
        EXPECT_EQ(r.MLT(i, 1), e[3]);
        EXPECT_EQ(r.IHKL(i, 1), 0);
    }
    const std::vector<std::string> lines = listing.lines();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "");
    EXPECT_EQ(lines[1], " => Given Laue symmetry m-3m  Indices are read from file");
    EXPECT_EQ(lines[2], " => Reflections file name: " + path);
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(lines[4],
              " => The Number of Reflections read for phase     1 and pattern#   1 is:   3");
}

TEST_F(ReflectionFile, DoubletEntriesAndTheValuesRecordsCarry) {
    // A doublet: (4 0 0) has its second wavelength beyond the window (100.8 degrees) and keeps
    // one entry.
    Pattern_Block.Lambda(2, 1) = 1.6f;
    File("b.hkl", "title\nsecond\n 1 0 0 6 50.0\n 4 0 0 6 40.0\n");
    Pattern_Block.Irf(1, 1) = 2;
    Phase_Flags.Jbt(1) = -3;  // profile matching with given |F|: FF = F^2
    Read_Reflection_File(1, Dimensions.MaxREFLX, 1);
    ASSERT_TRUE(two_theta(4, 0, 0) < 100.0 && two_theta(4, 0, 0, 1.6) > 101.0);
    ASSERT_EQ(Pattern_Block.Phase_Refl_Count(1, 1), 3);
    const auto& r = Reflection_Arrays;
    EXPECT_NEAR(r.REFS(1, refs_column::profile::Position, 1), two_theta(1, 0, 0), 1.0e-3);
    EXPECT_NEAR(r.REFS(2, refs_column::profile::Position, 1), two_theta(1, 0, 0, 1.6), 1.0e-3);
    EXPECT_EQ(r.IREFS(2, 1) - r.IREFS(1, 1), 1 << 24);
    EXPECT_FLOAT_EQ(r.FF(1, 1), 2500.0f);
    EXPECT_FLOAT_EQ(r.FF(3, 1), 1600.0f);

    // Jbt 2 with a given intensity: FF = F w / (m LP Scale CORR).
    Phase_Flags.Jbt(1) = 2;
    Pattern_Block.Lambda(2, 1) = 1.5f;
    Read_Reflection_File(1, Dimensions.MaxREFLX, 1);
    const float LP = r.REFS(1, refs_column::profile::Intensity_Factor, 1);
    EXPECT_NEAR(r.FF(1, 1), 50.0f / (6.0f * LP * 2.0f * r.CORR(1, 1)), 1.0e-4f * r.FF(1, 1));
    // Irf 3: the structure-factor parts.
    Pattern_Block.Irf(1, 1) = 3;
    Phase_Flags.Jbt(1) = 0;
    File("c.hkl", "title\nsecond\n 1 0 0 6 1.5 -2.5\n");
    Read_Reflection_File(1, Dimensions.MaxREFLX, 1);
    EXPECT_EQ(r.ASFA(1, 1), 1.5f);
    EXPECT_EQ(r.BSFA(1, 1), -2.5f);
    // Negative parts that fill their fields, as a reflection file written in columns holds them:
    // each sign parts its number from the digits before it.
    File("d.hkl", "title\nsecond\n   1   0   0       6-1234567.1250-1234567.1250\n"
                  "   1   1   0      12   -0.5000-9999999.0000\n");
    Read_Reflection_File(1, Dimensions.MaxREFLX, 1);
    ASSERT_EQ(Pattern_Block.Phase_Refl_Count(1, 1), 2);
    EXPECT_EQ(r.MLT(1, 1), 6);
    EXPECT_EQ(r.ASFA(1, 1), -1234567.125f);
    EXPECT_EQ(r.BSFA(1, 1), -1234567.125f);
    EXPECT_EQ(r.MLT(2, 1), 12);
    EXPECT_EQ(r.ASFA(2, 1), -0.5f);
    EXPECT_EQ(r.BSFA(2, 1), -9999999.0f);
}

TEST_F(ReflectionFile, PropagationVectorsInTheHeader) {
    auto& pf = Phase_Flags;
    pf.Nvk(1) = 1;
    pf.Kvec_Values(1, 3, 1) = 0.5f;
    File("k.hkl",
         "title\nsecond\n Number of propagation vectors:  1\n 1 0.0 0.0 0.5\n"
         " 1 0 0 1 6\n 1 0 0 0 6\n");
    Read_Reflection_File(1, Dimensions.MaxREFLX, 1);
    ASSERT_EQ(Pattern_Block.Phase_Refl_Count(1, 1), 2);
    const auto& r = Reflection_Arrays;
    // Sorted: (1 0 0) at d = 4 before (1 0 1/2) at d = 3.58.
    EXPECT_EQ(r.IHKL(1, 1), 0);
    EXPECT_EQ(r.IHKL(2, 1), 1);
    EXPECT_NEAR(r.REFS(2, refs_column::profile::Position, 1),
                2.0 * std::asin(1.5 * std::sqrt(1.25) / 8.0) * 180.0 / Pi, 1e-3);

    // A vector that differs from the phase's is a warning; a wrong count stops the run.
    File("k2.hkl", "title\nsecond\n Number of propagation vectors:  1\n 1 0.0 0.0 0.4\n");
    Read_Reflection_File(1, Dimensions.MaxREFLX, 1);
    EXPECT_EQ(messages.lines().back(),
              " => Warning! difference between read and supplied K-vectors:       1");
    File("k3.hkl", "title\nsecond\n Number of propagation vectors:  2\n 1 0.0 0.0 0.5\n");
    EXPECT_EQ(Stop_Text(), " Wrong number of k-vectors!!");
    const std::vector<std::string> m = messages.lines();
    EXPECT_EQ(m[m.size() - 2], " => Header: second");
    EXPECT_EQ(m[m.size() - 3], " => Reflection file " + (dir_ / "k3.hkl").string() + ", line 3");
}

TEST_F(ReflectionFile, CapacityAndBadInputStopTheRun) {
    // 20 reflections: with 19 in phase 1 the first record stops the run, with 18 it is stored
    // and the next one stops it.
    Allocate(200, 20);
    Configure();
    Pattern_Block.Phase_Hkl_File(2, 1) = File("d.hkl", "title\nsecond\n 1 0 0 6\n 1 1 0 12\n");
    Pattern_Block.Phase_Refl_Count(1, 1) = 19;
    EXPECT_EQ(Stop_Text(2), " Too many reflections");
    Pattern_Block.Phase_Refl_Count(1, 1) = 18;
    EXPECT_EQ(Stop_Text(2), " Too many reflections");
    EXPECT_EQ(Reflection_Arrays.MLT(19, 1), 6);

    Pattern_Block.Phase_Refl_Count(1, 1) = 0;
    File("e.hkl", "title\nsecond\n 1 0 0 6\n 1 x 0 6\n");
    EXPECT_EQ(Stop_Text(), " The word x in line 4 of e.hkl is not a number: 1 x 0 6");
    const std::string bad = File("e.hkl", "title\nsecond\n 1 0 0 6\n 1 1 0\n");
    EXPECT_EQ(Stop_Text(),
              " => Unreadable reflection record at line 4 of the reflection file " + bad);
    const std::string wide = File("f.hkl", "title\nsecond\n 200 0 0 6\n");
    EXPECT_EQ(Stop_Text(),
              " => Indices outside -128..127 at line 3 of the reflection file " + wide);
    const std::string cut = File("g.hkl", "title\n");
    EXPECT_EQ(Stop_Text(), " => The reflection file " + cut + " ends in its header (line 2)");
    Pattern_Block.Phase_Hkl_File(1, 1) = (dir_ / "none.hkl").string();
    EXPECT_EQ(Stop_Text(), " => Error opening the file " + (dir_ / "none.hkl").string());
}

TEST_F(ReflectionFile, TimeOfFlightLowerLimit) {
    // THMIN / Dtt1 = 0.55 A: reflections are read down to d = 0.47 A.
    auto& pb = Pattern_Block;
    pb.Uni(1) = 1;
    pb.Dtt1_Total(1) = 10000.0f;
    pb.Thmin(1) = 5500.0f;
    pb.Thmax(1) = 40000.0f;
    pb.Phase_Npr(1, 1) = 9;
    // d = 4 / sqrt(h^2 + k^2 + l^2): (8 2 0) at 0.485 A is read, (8 4 0) at 0.447 A is not.
    File("t.hkl", "title\nsecond\n 8 2 0 24\n 8 4 0 24\n 1 0 0 6\n");
    Read_Reflection_File(1, Dimensions.MaxREFLX, 1);
    ASSERT_EQ(pb.Phase_Refl_Count(1, 1), 2);
    EXPECT_NEAR(Reflection_Arrays.REFS(1, refs_column::profile::Position, 1),
                10000.0 * 4.0 / std::sqrt(68.0), 0.05);
}

}  // namespace
}  // namespace engine
