// Magnetic satellites refined end to end: a magnetic phase (kind 1, operators given) with the
// propagation vector (1/2, 0, 0) whose .int file, written here with the vector's block and an
// index on every line, holds the F^2 of the true moments; one moment displaced and refined back,
// without and with seeded noise.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "engine/data/integrated_file.h"
#include "engine/storage/data_model.h"
#include "integrated_job.h"

namespace {

using namespace engine;
using namespace integrated_test;

struct Moments {
    float x, y, z;
};

const Moments True_Moment{1.5f, 2.0f, -1.0f};

// Two Mn3+ moments in P 1; the second, fixed, takes the overall sign of the first away.
Job_Spec Satellite_Job(Moments m, bool refine, Moments second = {2.0f, 0.0f, 1.0f},
                       int cycles = 20) {
    Job_Spec j;
    j.npar = refine ? 3 : 0;
    j.ncy = cycles;
    Phase_Spec& p = j.phases[0];
    p.name = "Magnetic satellites";
    p.jbt = 1;
    p.isy = -1;
    p.nat = 2;
    p.symmetry =
        "!Nsym Cen Laue MagMat\n"
        "   1   1   1   1\n"
        "SYMM x,y,z\n"
        "MSYM u,v,w,0.0\n";
    char atoms[1200];
    std::snprintf(
        atoms, sizeof atoms,
        "Mn1  MMN3   1   1  0.10000  0.20000  0.30000  0.30000  1.00000 %7.3f %7.3f %7.3f\n"
        "     0.00  0.00  0.00  0.00  0.00 %s\n"
        "     0.000   0.000   0.000   0.000   0.000   0.000 0.00000\n"
        "      0.00    0.00    0.00    0.00    0.00    0.00    0.00\n"
        "Mn2  MMN3   1   1  0.60000  0.70000  0.80000  0.30000  1.00000 %7.3f %7.3f %7.3f\n"
        "     0.00  0.00  0.00  0.00  0.00  0.00  0.00  0.00\n"
        "     0.000   0.000   0.000   0.000   0.000   0.000 0.00000\n"
        "      0.00    0.00    0.00    0.00    0.00    0.00    0.00\n",
        m.x, m.y, m.z, refine ? "11.00  21.00  31.00" : " 0.00   0.00   0.00", second.x, second.y,
        second.z);
    p.atoms = atoms;
    p.kvectors = {"  0.50000  0.00000  0.00000"};
    return j;
}

const std::string Format = "(4i4,2f13.4,i3,3f8.4)";
const std::string Head =
    "  0.8400   0   0\n"
    "   1\n"
    "   1  0.50000  0.00000  0.00000";

// The satellites (h + 1/2, k, l) of a small range, each observed in domain 1.
std::vector<std::string> Satellite_Lines(const std::vector<float>& F2 = {}) {
    std::vector<std::string> lines;
    char line[96];
    std::size_t n = 0;
    for (int h = -2; h <= 1; ++h)
        for (int k = 0; k <= 2; ++k)
            for (int l = 0; l <= 2; ++l) {
                const double G = F2.empty() ? 1.0 : F2[n];
                std::snprintf(line, sizeof line, "%4d%4d%4d%4d%13.4f%13.4f%3d", h, k, l, 1, G,
                              0.01 * G + 0.001, 1);
                lines.push_back(line);
                ++n;
            }
    return lines;
}

class Satellite_Refinement : public Integrated_Job {
  protected:
    // The F^2 of the job just run (scale 1), in the order of its file.
    static std::vector<float> Calculated(std::size_t count) {
        std::vector<float> F2;
        for (std::size_t k = 0; k < count; ++k) {
            const int i = Dimensions.MaxREFLX - static_cast<int>(k);
            F2.push_back(Reflection_Arrays.FF(i, 1) * Reflection_Arrays.CORR(i, 1));
        }
        return F2;
    }
    static Moments Refined() {
        return {Atom_Arrays.xl(1, moment_slot::Rx), Atom_Arrays.xl(1, moment_slot::Ry),
                Atom_Arrays.xl(1, moment_slot::Rz)};
    }
};

TEST_F(Satellite_Refinement, ADisplacedMomentRefinesBack) {
    const std::vector<std::string> blank = Satellite_Lines();
    ASSERT_EQ(Run(Satellite_Job(True_Moment, false), {Int_Text(Format, Head, blank)}), "");
    const Integrated_Phase_Data& d = Int_Data(1, 1);
    ASSERT_EQ(d.Nref_Int, static_cast<int>(blank.size()));
    // Every line carries the vector: the satellites' sin(theta)/lambda are those of h + 1/2 in
    // the 4 x 5 x 6 cell.
    for (int k = 0; k < d.Nref_Int; ++k) {
        const int i = Dimensions.MaxREFLX - k;
        ASSERT_EQ(Reflection_Arrays.IHKL(i, 1), 1);
        int h = 0, kk = 0, l = 0;
        Unpack_Integrated_Code(Reflection_Arrays.IREFS(i, 1), h, kk, l);
        const double s =
            0.5 * std::sqrt((h + 0.5) * (h + 0.5) / 16.0 + kk * kk / 25.0 + l * l / 36.0);
        EXPECT_NEAR(Reflection_Arrays.REFS(i, refs_column::integrated::Sin_Theta_Lambda, 1), s,
                    1e-6);
    }
    const std::vector<float> F2 = Calculated(blank.size());
    float strongest = 0.0f;
    for (float v : F2) strongest = std::max(strongest, v);
    ASSERT_GT(strongest, 0.1f);

    const std::string observed = Int_Text(Format, Head, Satellite_Lines(F2));
    ASSERT_EQ(Run(Satellite_Job({1.2f, 2.3f, -0.7f}, true), {observed}), "");
    EXPECT_NE(console.text().find("Convergence reached at this CYCLE"), std::string::npos);
    const Moments m = Refined();
    EXPECT_NEAR(m.x, True_Moment.x, 2.0e-4f);
    EXPECT_NEAR(m.y, True_Moment.y, 2.0e-4f);
    EXPECT_NEAR(m.z, True_Moment.z, 2.0e-4f);
    EXPECT_LT(Int_Data(1, 1).RF2, 0.01f);
    // The satellites are counted apart from the fundamentals.
    EXPECT_EQ(Int_Data(1, 1).Nobs_Sat, Int_Data(1, 1).Nobs_Int);
    EXPECT_EQ(Int_Data(1, 1).Nobs_Main, 0);
}

TEST_F(Satellite_Refinement, WithSeededNoiseWithinThreeSigmaAndChiSquareNearOne) {
    const std::vector<std::string> blank = Satellite_Lines();
    ASSERT_EQ(Run(Satellite_Job(True_Moment, false), {Int_Text(Format, Head, blank)}), "");
    std::vector<float> F2 = Calculated(blank.size());
    std::mt19937 generator(4711);
    std::normal_distribution<double> unit(0.0, 1.0);
    for (float& v : F2) v += static_cast<float>((0.01 * v + 0.001) * unit(generator));
    // The sigmas of the file are those of the true values: written from them, then the noise.
    std::vector<std::string> lines = Satellite_Lines(Calculated(blank.size()));
    char field[16];
    for (std::size_t n = 0; n < lines.size(); ++n) {
        std::snprintf(field, sizeof field, "%13.4f", F2[n]);
        lines[n].replace(16, 13, field);
    }
    ASSERT_EQ(Run(Satellite_Job({1.2f, 2.3f, -0.7f}, true), {Int_Text(Format, Head, lines)}), "");
    const Moments m = Refined();
    const float v[3] = {m.x, m.y, m.z}, t[3] = {True_Moment.x, True_Moment.y, True_Moment.z};
    for (int c = 0; c < 3; ++c) {
        const float sigma = Parameter_Arrays.SVALX(c + 1);
        ASSERT_GT(sigma, 0.0f) << "component " << c + 1;
        EXPECT_LT(std::abs(v[c] - t[c]), 3.0f * sigma) << "component " << c + 1;
    }
    EXPECT_GT(Int_Data(1, 1).Sxtal_Chi2, 0.5f);
    EXPECT_LT(Int_Data(1, 1).Sxtal_Chi2, 1.6f);
}

// Moments started at half their true values, the scale fixed: the first calculation finds the
// observed sum four times the calculated one, and the refined components start from twice their
// values, the true ones. One cycle then keeps them; without that start one Gauss-Newton step
// from m/2 on F^2 ~ m^2 would end at 1.25 m.
TEST_F(Satellite_Refinement, MomentsStartedAtHalfAreBroughtToTheDataBeforeTheCycles) {
    const Moments none{0.0f, 0.0f, 0.0f};
    const std::vector<std::string> blank = Satellite_Lines();
    ASSERT_EQ(Run(Satellite_Job(True_Moment, false, none), {Int_Text(Format, Head, blank)}), "");
    const std::string observed = Int_Text(Format, Head, Satellite_Lines(Calculated(blank.size())));
    const Moments half{0.5f * True_Moment.x, 0.5f * True_Moment.y, 0.5f * True_Moment.z};
    ASSERT_EQ(Run(Satellite_Job(half, true, none, 1), {observed}), "");
    const Moments m = Refined();
    EXPECT_NEAR(m.x, True_Moment.x, 2.0e-4f);
    EXPECT_NEAR(m.y, True_Moment.y, 2.0e-4f);
    EXPECT_NEAR(m.z, True_Moment.z, 2.0e-4f);
    // The file rounds the F^2 to four decimals: the ratio is 4 to that precision.
    const std::string listing = Listing();
    const std::string head = " => Phase  1: observed/calculated sums =";
    const std::size_t at = listing.find(head);
    ASSERT_NE(at, std::string::npos);
    EXPECT_NEAR(std::stod(listing.substr(at + head.size(), 10)), 4.0, 1.0e-3);
    EXPECT_EQ(listing.substr(at + head.size() + 10, 71),
              ", starting values of the refined moment components adjusted to the data");
}

// A simulation job (Cry 4) of the magnetic phase: the generation gives the satellites of the
// vector, the simulation their F^2, which the job writes to <code>.int with the vector's block;
// the file read back by a refinement from a displaced moment gives the true moments again.
TEST_F(Satellite_Refinement, SimulatedSatellitesReadBackAndRefine) {
    Job_Spec sim = Simulation_Job(Satellite_Job(True_Moment, false),
                                  "  0.8400       0       0   0.00000   0.00000    0\n");
    sim.thmax = 50.0f;
    ASSERT_EQ(Run(sim, {}), "");
    const Integrated_Phase_Data& d = Int_Data(1, 1);
    ASSERT_GT(d.Nref_Int, 20);
    int satellites = 0;
    for (int k = 0; k < d.Nref_Int; ++k)
        if (Reflection_Arrays.IHKL(Dimensions.MaxREFLX - k, 1) == 1) ++satellites;
    ASSERT_GT(satellites, 20);
    const std::string written = console_test::Read_File("job.int");
    ASSERT_NE(written.find("    1   0.50000   0.00000   0.00000"), std::string::npos) << written;

    ASSERT_EQ(Run(Satellite_Job({1.2f, 2.3f, -0.7f}, true), {written}), "");
    EXPECT_EQ(Int_Data(1, 1).Nref_Int, d.Nref_Int);
    const Moments m = Refined();
    EXPECT_LT(Int_Data(1, 1).RF2, 0.1f);
    // The file's F^2 have four decimals.
    EXPECT_NEAR(m.x, True_Moment.x, 2.0e-3f);
    EXPECT_NEAR(m.y, True_Moment.y, 2.0e-3f);
    EXPECT_NEAR(m.z, True_Moment.z, 2.0e-3f);
}

}  // namespace
