// Single-crystal F^2 refined end to end through the run sequence: a three-atom neutron model in
// P 21 21 21 whose observations are the F^2 that cctbx computes for the true model
// (sxtal_neutron/make_reference.py), refined back from a displaced start, without and with
// seeded noise; the engine's own F^2 of the true model against cctbx's; a scale-only cycle.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/cycle/run_job.h"
#include "engine/data/integrated_file.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "support/console_files.h"

namespace {

namespace fs = std::filesystem;
using namespace engine;

const fs::path Fixture = fs::path(TEST_DATA_DIR) / "sxtal_neutron";

// The true model: parameter numbers 1 to 11 of sxtal.zid (scale, Fe1 x y z B, O1 x y z B,
// O2 x y).
const std::vector<float> True_Values = {2.5f,  0.12f, 0.23f, 0.34f, 0.5f, 0.41f,
                                        0.05f, 0.77f, 0.8f,  0.71f, 0.38f};

std::string Replace_All(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// The current values of the eleven parameters, from the engine's tables.
std::vector<float> Refined_Values() {
    const auto& x = Atom_Arrays.xl;
    return {Phase_Pattern_Params.Phase_Param_Values(1, 1, 1),
            x(1, 1),
            x(1, 2),
            x(1, 3),
            x(1, 4),
            x(2, 1),
            x(2, 2),
            x(2, 3),
            x(2, 4),
            x(3, 1),
            x(3, 2)};
}

struct Observation {
    int slot;
    float Fo, sigma;
};

std::vector<Observation> Observations() {
    std::vector<Observation> o;
    int first = 0, last = 0;
    Integrated_Phase_Slots(1, 1, first, last);
    for (int i = first; i >= last; --i)
        o.push_back({i, Reflection_Arrays.FOBS(i, 1), Reflection_Arrays.SIGM(i, 1)});
    return o;
}

class Sxtal_Refinement : public ::testing::Test {
  protected:
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;

    void Run(const std::string& zid, const std::string& intensities) {
        console_test::Write_File("sxtal.zid", zid);
        console_test::Write_File("sxtal.int", intensities);
        Run_File_Names(0) = Run_File_Names(1) = "sxtal";
        Engine_Error = false;
        ASSERT_NO_THROW(Run_Job(0));
    }
    static std::string Zid() { return console_test::Read_File(Fixture / "sxtal.zid"); }
    static std::string Int() { return console_test::Read_File(Fixture / "sxtal.int"); }
};

TEST_F(Sxtal_Refinement, NoiselessDataRefineBackToTheTrueModel) {
    Run(Zid(), Int());
    EXPECT_NE(console.text().find("Convergence reached at this CYCLE"), std::string::npos);
    const std::vector<float> v = Refined_Values();
    for (std::size_t k = 0; k < v.size(); ++k)
        EXPECT_NEAR(v[k], True_Values[k], 1.0e-4f * std::abs(True_Values[k]))
            << "parameter " << k + 1;
    EXPECT_LT(Int_Data(1, 1).RF2, 0.01f);
    EXPECT_EQ(Int_Data(1, 1).Nref_Int, 119);
    // The final pass's files.
    EXPECT_TRUE(fs::exists("sxtal.prf"));
    EXPECT_TRUE(fs::exists("sxtal_bad_refl.hkl"));
}

TEST_F(Sxtal_Refinement, TheTrueModelGivesTheFSquaredOfAnIndependentLibrary) {
    // No parameter refined, the true values as start: every calculated F^2 (scale included) is
    // the cctbx F^2 to 1e-4 of the strongest.
    std::string zid = Replace_All(Zid(), "      11    !Number", "       0    !Number");
    zid =
        Replace_All(zid, "0.12500  0.22600  0.34400  0.7000", "0.12000  0.23000  0.34000  0.5000");
    zid =
        Replace_All(zid, "0.40500  0.05400  0.76500  0.6000", "0.41000  0.05000  0.77000  0.8000");
    zid = Replace_All(zid, "0.71500  0.37600  0.15000", "0.71000  0.38000  0.15000");
    zid = Replace_All(zid, "  2.2000  0.0000", "  2.5000  0.0000");
    Run(zid, Int());
    const auto obs = Observations();
    ASSERT_EQ(obs.size(), 119u);
    float strongest = 0.0f;
    for (const auto& o : obs) strongest = std::max(strongest, o.Fo);
    for (const auto& o : obs)
        EXPECT_NEAR(2.5f * Reflection_Arrays.FF(o.slot, 1) * Reflection_Arrays.CORR(o.slot, 1),
                    o.Fo, 1.0e-4f * strongest)
            << "slot " << o.slot;
}

// The fixture's observations with Gaussian noise of their sigma, from a fixed seed.
std::string Noisy_Int(const std::string& clean) {
    std::mt19937 generator(20261229);
    std::normal_distribution<double> unit(0.0, 1.0);
    std::string out;
    std::size_t start = 0;
    int line = 0;
    while (start < clean.size()) {
        std::size_t end = clean.find('\n', start);
        if (end == std::string::npos) end = clean.size();
        std::string l = clean.substr(start, end - start);
        if (++line > 3 && l.size() >= 41) {
            const double F = std::stod(l.substr(12, 13)), s = std::stod(l.substr(25, 13));
            char field[32];
            std::snprintf(field, sizeof field, "%13.4f", F + s * unit(generator));
            l.replace(12, 13, field);
        }
        out += l + "\n";
        start = end + 1;
    }
    return out;
}

TEST_F(Sxtal_Refinement, NoisyDataWithinThreeSigmaAndChiSquareNearOne) {
    Run(Zid(), Noisy_Int(Int()));
    const std::vector<float> v = Refined_Values();
    for (std::size_t k = 0; k < v.size(); ++k) {
        const float sigma = Parameter_Arrays.SVALX(static_cast<int>(k) + 1);
        ASSERT_GT(sigma, 0.0f) << "parameter " << k + 1;
        EXPECT_LT(std::abs(v[k] - True_Values[k]), 3.0f * sigma) << "parameter " << k + 1;
    }
    EXPECT_GT(Int_Data(1, 1).Sxtal_Chi2, 0.6f);
    EXPECT_LT(Int_Data(1, 1).Sxtal_Chi2, 1.5f);
}

// The true structure with the scale started at `scale`; the scale refined (code 11) or fixed,
// and then the positions of Fe1 refined instead.
std::string Started_Scale_Zid(const std::string& zid0, const char* scale, bool scale_refined) {
    std::string zid = Replace_All(zid0, "      11    !Number",
                                  scale_refined ? "       1    !Number" : "       3    !Number");
    zid = Replace_All(zid, "  20  0.01", "   1  0.01");
    zid =
        Replace_All(zid, "0.12500  0.22600  0.34400  0.7000", "0.12000  0.23000  0.34000  0.5000");
    zid =
        Replace_All(zid, "0.40500  0.05400  0.76500  0.6000", "0.41000  0.05000  0.77000  0.8000");
    zid = Replace_All(zid, "0.71500  0.37600  0.15000", "0.71000  0.38000  0.15000");
    zid = Replace_All(zid, "  2.2000  0.0000", std::string("  ") + scale + "  0.0000");
    const std::string zeros = "                  0.00     0.00     0.00     0.00     0.00";
    zid = Replace_All(
        zid, "                 21.00    31.00    41.00    51.00     0.00",
        scale_refined ? zeros : "                 11.00    21.00    31.00     0.00     0.00");
    for (const char* codes : {"                 61.00    71.00    81.00    91.00     0.00",
                              "                101.00   111.00     0.00     0.00     0.00"})
        zid = Replace_All(zid, codes, zeros);
    if (!scale_refined)
        zid = Replace_All(zid, "   11.00    0.00    0.00", "    0.00    0.00    0.00");
    return zid;
}

// The ratio of the observed to the calculated sums the first calculation reports, or -1 when
// the listing has no such line.
double Reported_Ratio(const std::string& listing) {
    const std::string head = " => Phase  1: observed/calculated sums =";
    const std::size_t at = listing.find(head);
    return at == std::string::npos ? -1.0 : std::stod(listing.substr(at + head.size(), 10));
}

TEST_F(Sxtal_Refinement, AStartingScaleFarFromTheDataIsBroughtToItBeforeTheCycles) {
    // Started at 1.0 against data of scale 2.5: the observed sum is 2.5 times the calculated
    // one, and the refined scale starts from 2.5.
    Run(Started_Scale_Zid(Zid(), "1.0000", true), Int());
    EXPECT_NEAR(Reported_Ratio(console_test::Read_File("sxtal.out")), 2.5, 1.0e-4);
    EXPECT_NE(console_test::Read_File("sxtal.out")
                  .find(", starting values of the refined scale factors adjusted to the data"),
              std::string::npos);
    EXPECT_NEAR(Phase_Pattern_Params.Phase_Param_Values(1, 1, 1), 2.5f, 2.5e-4f);
    // Started at 2.0 the sums differ by a quarter only: the start stays as written.
    Run(Started_Scale_Zid(Zid(), "2.0000", true), Int());
    EXPECT_EQ(Reported_Ratio(console_test::Read_File("sxtal.out")), -1.0);
    // A fixed scale of a nuclear phase is never changed, and its atoms have no moments to take
    // the ratio.
    Run(Started_Scale_Zid(Zid(), "1.0000", false), Int());
    EXPECT_EQ(Reported_Ratio(console_test::Read_File("sxtal.out")), -1.0);
    EXPECT_FLOAT_EQ(Phase_Pattern_Params.Phase_Param_Values(1, 1, 1), 1.0f);
}

TEST_F(Sxtal_Refinement, AScaleAloneReachesItsLeastSquaresValueInOneCycle) {
    // The true structure, only the scale refined from 1.0, one cycle: the scale becomes
    // sum(w Fo Fc) / sum(w Fc^2) over the observations (Fo >= 0), with w = 1 / sigma^2 and Fc
    // the unscaled F^2.
    Run(Started_Scale_Zid(Zid(), "1.0000", true), Noisy_Int(Int()));
    double num = 0.0, den = 0.0;
    for (const auto& o : Observations()) {
        if (o.Fo < 0.0f) continue;  // below the threshold 0 x sigma: not an observation
        const double Fc = Reflection_Arrays.FF(o.slot, 1), w = 1.0 / (double(o.sigma) * o.sigma);
        num += w * o.Fo * Fc;
        den += w * Fc * Fc;
    }
    EXPECT_NEAR(Phase_Pattern_Params.Phase_Param_Values(1, 1, 1), num / den, 1.0e-5 * num / den);
}

}  // namespace

namespace {

const fs::path Xray_Fixture = fs::path(TEST_DATA_DIR) / "sxtal_xray";

class Xray_Model : public Sxtal_Refinement {
  protected:
    void Run_Xray(const std::string& zid) {
        Run(zid, console_test::Read_File(Xray_Fixture / "sxray.int"));
    }
    static std::string Zid() { return console_test::Read_File(Xray_Fixture / "sxray.zid"); }
};

TEST_F(Xray_Model, AnomalousAnisotropicFSquaredEqualThoseOfAnIndependentLibrary) {
    // The .int file holds cctbx's F^2 of every reflection and of its Friedel mate, where that
    // is not a symmetry equivalent (sxtal_xray/make_reference.py); scale 1, nothing refined.
    Run_Xray(Zid());
    const auto obs = Observations();
    ASSERT_EQ(obs.size(), 238u);
    float strongest = 0.0f, largest_friedel_difference = 0.0f;
    std::map<std::array<int, 3>, float> by_index;
    for (const auto& o : obs) {
        strongest = std::max(strongest, o.Fo);
        int h = 0, k = 0, l = 0;
        Unpack_Integrated_Code(Reflection_Arrays.IREFS(o.slot, 1), h, k, l);
        by_index[{h, k, l}] = o.Fo;
    }
    for (const auto& o : obs)
        EXPECT_NEAR(Reflection_Arrays.FF(o.slot, 1) * Reflection_Arrays.CORR(o.slot, 1), o.Fo,
                    1.0e-4f * strongest)
            << "slot " << o.slot;
    for (const auto& [hkl, F2] : by_index) {
        const auto mate = by_index.find({-hkl[0], -hkl[1], -hkl[2]});
        if (mate == by_index.end()) continue;  // centric: its mate is an equivalent
        largest_friedel_difference =
            std::max(largest_friedel_difference, std::abs(F2 - mate->second));
    }
    // The pairs do differ: the check sees the anomalous terms.
    EXPECT_GT(largest_friedel_difference, 0.01f * strongest);
}

}  // namespace
