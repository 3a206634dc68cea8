// The end of a run of time-of-flight and energy-dispersive patterns: the shared-out intensities
// and their factors, the listing's time-of-flight table, the numerical resolution table of the
// banks refined without a resolution file (read back by the resolution-file reader) and the
// microstructure file's one-line note.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/data/resolution_file.h"
#include "engine/io/run_io.h"
#include "engine/output/bragg_intensities.h"
#include "engine/output/microstructure.h"
#include "engine/output/tof_resolution_file.h"
#include "engine/storage/data_model.h"
#include "engine/storage/job_defaults.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "output_test_support.h"
#include "support/console_files.h"

namespace {

using namespace engine;
namespace fs = std::filesystem;
namespace rt = quarnel::runtime;
using output_test::Code;

constexpr int Message_Test_Unit = 63;
constexpr int Listing_Unit = 7;
constexpr int Points = 1500;

struct Tof_Reflection {
    float d, tof, H, alpha, beta, sigma2, gamma;
};

class Tof_End_Of_Run : public ::testing::Test {
  protected:
    void SetUp() override {
        output_test::Reset_Job({.patterns = 2,
                                .points = Points + 50,
                                .reflections = 50,
                                .params = 20,
                                .overlaps = 40});
        rt::Open_Options how;
        how.status = rt::File_Status::Replace;
        ASSERT_EQ(rt::Open_Unit(Message_Test_Unit, "messages.txt", how), 0);
        ASSERT_EQ(rt::Open_Unit(Listing_Unit, "job.out", how), 0);
        Message_Unit = Message_Test_Unit;
        Run_File_Names(0) = "job";
        Phase_Flags.Nph = 1;
        Phase_Flags.Phase_Name(1) = "tof phase";
        Phase_Pattern_Params.Phase_Param_Values(1, phase_slot::Scale, 1) = 1.0f;
        Phase_Pattern_Params.Phase_Param_Values(1, phase_slot::Scale, 2) = 1.0f;
    }

    void TearDown() override {
        for (int u : {Listing_Unit, Message_Test_Unit, 29}) rt::Close_Unit(u);
        Message_Unit = rt::Console_Output_Unit;
        Run_File_Names(0).clear();
        Deallocate_Refinement_Arrays();
    }

    // Pattern p of kind uni with points from 5000 in steps of 10; its reflections after those
    // of the patterns before (all of phase 1). The calculated Bragg part is a smooth positive
    // profile, the observed one k times it over the background.
    void Build(int p, int uni, const std::vector<Tof_Reflection>& refl, double k) {
        auto& pb = Pattern_Block;
        auto& ra = Reflection_Arrays;
        pb.Pattern_Flags(p) = 1;
        pb.Job(p) = 0;
        pb.Uni(p) = uni;
        pb.Res(p) = 0;
        pb.Ioc(p) = 1;
        pb.NPTS(p) = Points;
        pb.Thmin(p) = 5000.0f;
        pb.Step(p) = 10.0f;
        pb.Thmax(p) = 5000.0f + 10.0f * (Points - 1);
        pb.Constant_Step(p) = 1;
        pb.Wdt(p) = 6.0f;
        pb.Dtt1_Total(p) = 5000.0f + 100.0f * p;
        pb.Dtt2_Total(p) = 0.0f;
        pb.Phase_Npr(1, p) = 9;
        pb.Phase_Contribution(1, p) = 1;
        pb.Phase_Refl_Count(1, p) = static_cast<int>(refl.size());
        Global_Params.Global_Param_Values(9, p) = 90.0f + 55.0f * p;
        for (std::size_t j = 0; j < refl.size(); ++j) {
            const int X = static_cast<int>(j) + 1;
            const Tof_Reflection& r = refl[j];
            ra.IREFS(X, p) = Code(1, 1, 1 + static_cast<int>(j), 1, 0);
            ra.REFS(X, refs_column::profile::FWHM, p) = r.H;
            ra.REFS(X, refs_column::profile::Position, p) = r.tof;
            ra.REFS(X, refs_column::profile::Intensity_Factor, p) = 2.0f;
            ra.REFS(X, refs_column::profile::D_Spacing, p) = r.d;
            ra.REFS(X, refs_column::profile::Alpha, p) = r.alpha;
            ra.REFS(X, refs_column::profile::Beta, p) = r.beta;
            ra.MLT(X, p) = 4;
            ra.FF(X, p) = 30.0f + 5.0f * X;
            ra.CORR(X, p) = 1.0f;
            ra.GAM(X, p) = 0.2f;
            ra.HALFG(X, p) = r.sigma2;
            ra.HALFL(X, p) = r.gamma;
        }
        for (int i = 1; i <= Points; ++i) {
            const float x = 5000.0f + 10.0f * (i - 1);
            const double bragg = 300.0 * (1.2 + std::sin(x / 700.0));
            Point_Arrays.TXV(i, p) = x;
            Point_Arrays.KR(i, p) = 1;
            Point_Arrays.BK(i, p) = 20.0f;
            Point_Arrays.VAR(i, p) = 25.0f;
            Point_Arrays.YC(i, p) = static_cast<float>(20.0 + bragg);
            Point_Arrays.Y(i, p) = static_cast<float>(20.0 + k * bragg);
        }
        Run_Controls.YMAX(p) = 1500.0f;
    }

    console_test::Scratch_Directory scratch_;

    End_Run_Tables Phase_Block(int p) {
        End_Run_Tables t;
        t.Reset(2);
        Write_Phase_Block(p, 1, t);
        return t;
    }
};

const std::vector<Tof_Reflection> Reflections = {
    {1.2345f, 6200.0f, 9.0f, 0.05f, 0.03f, 14.0f, 2.0f},
    {1.2350f, 6210.0f, 9.0f, 0.05f, 0.03f, 14.5f, 2.1f},  // within 0.001: no line of its own
    {1.5000f, 7600.0f, 11.0f, 0.045f, 0.028f, 18.0f, 2.5f},
    {2.1000f, 10600.0f, 15.0f, 0.03f, 0.02f, 30.0f, 3.5f},
};

// Observed counts k times the calculated Bragg part: R_Bragg = 100 (k - 1) / k and
// RF = 100 (sqrt k - 1) / sqrt k for time-of-flight and energy-dispersive patterns alike; the
// time-of-flight table of the listing with its own heading.
TEST_F(Tof_End_Of_Run, ObservedKTimesCalculatedGivesKnownFactors) {
    const double k = 1.21;
    rt::Open_Options replace;
    replace.status = rt::File_Status::Replace;
    ASSERT_EQ(rt::Open_Unit(10, "job.hkl", replace), 0);
    Pattern_Block.Hkl(1) = 1;
    for (const int uni : {1, 2}) {
        SCOPED_TRACE(uni);
        Build(1, uni, Reflections, k);
        const End_Run_Tables t = Phase_Block(1);
        EXPECT_NEAR(t.Bragg_R[1][0], 100.0 * (k - 1.0) / k, 2.0e-3);
        EXPECT_NEAR(t.RF[1][0], 100.0 * (std::sqrt(k) - 1.0) / std::sqrt(k), 2.0e-3);
        EXPECT_GT(t.Sum_Iobs[1][0], 0.0f);
    }
    rt::Flush_Unit(Listing_Unit);
    const std::string out = console_test::Read_File("job.out");
    EXPECT_NE(
        out.find("   No.  Code     H   K   L  Mult     Hw     2theta/TOF      Icalc       Iobs"
                 "      Sigma    HwG     HwL     ETA     d-hkl  TOF_alpha  TOF_beta     CORR"),
        std::string::npos);
    // The listed Gaussian width of a time-of-flight peak is the FWHM of its variance HALFG.
    EXPECT_NE(out.find(rt::Format_Text("(3f8.3)", std::sqrt(5.5451775f * 14.0f), 2.0f, 0.2f)),
              std::string::npos)
        << out;
    EXPECT_EQ(out.find("NaN"), std::string::npos);
    // The .hkl records of a refined time-of-flight pattern: code, h k l, multiplicity, d, TOF,
    // Hw, Iobs, Icalc and their difference.
    rt::Close_Unit(10);
    const auto hkl = console_test::File_Lines("job.hkl");
    const std::string first =
        rt::Format_Text("(i3,3i4,i6,f10.6,2f10.3)", 1, 1, 1, 0, 4, Reflections[0].d,
                        Reflections[0].tof, Reflections[0].H);
    EXPECT_NE(std::find_if(hkl.begin(), hkl.end(),
                           [&](const std::string& l) {
                               return l.size() == first.size() + 27 && l.rfind(first, 0) == 0;
                           }),
              hkl.end());
}

// Two time-of-flight banks without resolution files: one file with two banks numbered by their
// patterns (the second of profile function 13); nearly equal d-spacings give one line; the table,
// with NPOINTS moved as the file asks, reads back through the resolution-file reader with the
// reflections' values.
TEST_F(Tof_End_Of_Run, ResolutionTableOfTwoBanksReadsBack) {
    Build(1, 1, Reflections, 1.0);
    std::vector<Tof_Reflection> second = Reflections;
    second.erase(second.begin() + 1);
    for (auto& r : second) r.sigma2 += 3.0f, r.alpha *= 1.1f;
    Build(2, 1, second, 1.0);
    // Profile function 13 writes the reflections' own widths too.
    Pattern_Block.Phase_Npr(1, 2) = 13;
    Open_TOF_Resolution_File();
    for (int p : {1, 2}) {
        Begin_TOF_Bank(p);
        Phase_Block(p);
        End_TOF_Bank(p);
    }
    Close_TOF_Resolution_File();
    const auto lines = console_test::File_Lines("TOF_irf_file.irf");
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "  Instrumental Resolution Parameters for TOF (numerical look-up table)");
    EXPECT_EQ(lines[1], "! To be used with function NPROF=9 in Marlinde (Res=5)");
    std::vector<std::string> banks, counts;
    for (const auto& l : lines) {
        if (l.rfind("! ----", 0) == 0) banks.push_back(l.substr(l.size() - 2));
        if (l.rfind("NPOINTS", 0) == 0) counts.push_back(l.substr(7, 6));
    }
    EXPECT_EQ(banks, (std::vector<std::string>{" 1", " 2"}));
    EXPECT_EQ(counts, (std::vector<std::string>{"     3", "     3"}));
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "ZD2TOF" + rt::Format_Text("(3f14.5)", 0.0f, 5100.0f, 0.0f)),
              lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "TWOTH" + rt::Format_Text("(f12.3)", 145.0f)),
              lines.end());

    // The edit the file asks for: the count into the list's head, its own line removed.
    std::string edited;
    std::size_t bank = 0;
    for (const auto& l : lines) {
        if (l.rfind("LIST_SIG_GAM_ALF_BET_SHIFT", 0) == 0) {
            edited += "LIST_SIG_GAM_ALF_BET_SHIFT " +
                      std::string(quarnel::Trimmed(counts[bank++])) + "\n";
            continue;
        }
        if (l.rfind("NPOINTS", 0) == 0) continue;
        edited += l + "\n";
    }
    console_test::Write_File("bank.irf", edited);
    for (int p : {1, 2}) {
        Resolution_File_Names(p) = "bank.irf";
        Pattern_Block.Res(p) = 5;
    }
    Engine_Error = false;
    for (int p : {1, 2}) {
        SCOPED_TRACE(p);
        Read_Resolution_File(p);
        ASSERT_FALSE(Engine_Error) << Engine_Error_Text;
        const auto& ir = Instrument_Resolution;
        const std::vector<Tof_Reflection>& refl = p == 1 ? Reflections : second;
        std::vector<Tof_Reflection> listed;
        for (const auto& r : refl)
            if (listed.empty() || r.d > listed.back().d + 0.001f) listed.push_back(r);
        ASSERT_EQ(ir.Table_Points(p), static_cast<int>(listed.size()));
        for (std::size_t i = 0; i < listed.size(); ++i) {
            const int row = static_cast<int>(i) + 1;
            EXPECT_NEAR(ir.Tab_X(row, p), listed[i].d, 1.0e-5);
            EXPECT_NEAR(ir.Tab_HG(row, p), listed[i].sigma2, 1.0e-5);
            EXPECT_NEAR(ir.Tab_HL(row, p), listed[i].gamma, 1.0e-5);
            EXPECT_NEAR(ir.Tab_Alpha(row, p), listed[i].alpha, 1.0e-5);
            EXPECT_NEAR(ir.Tab_Beta(row, p), listed[i].beta, 1.0e-5);
            EXPECT_EQ(ir.Tab_Shift(row, p), 0.0f);
        }
        EXPECT_FLOAT_EQ(ir.TwoThetaBank(p), 90.0f + 55.0f * p);
    }
    if (rt::Unit_Is_Open(Resolution_Unit)) rt::Close_Unit(Resolution_Unit);
    Irf_Unit_Open = false;
}

// A time-of-flight pattern with a resolution file, or a constant-wavelength one, gives no bank;
// a run without any gives no file.
TEST_F(Tof_End_Of_Run, NoBankWithoutATimeOfFlightPatternOfRes0) {
    Build(1, 1, Reflections, 1.0);
    Pattern_Block.Res(1) = 5;
    Build(2, 0, {}, 1.0);
    Pattern_Block.Pattern_Flags(2) = 1;
    EXPECT_FALSE(TOF_Table_Wanted(1));
    EXPECT_FALSE(TOF_Table_Wanted(2));
    Open_TOF_Resolution_File();
    Begin_TOF_Bank(1);
    End_TOF_Bank(1);
    Close_TOF_Resolution_File();
    EXPECT_FALSE(fs::exists("TOF_irf_file.irf"));
}

// A time-of-flight pattern with a resolution file: the .mic file holds the one-line note, then
// a resolution-limited reflection's short line; a reflection broader than the instrument writes
// nothing.
TEST_F(Tof_End_Of_Run, MicrostructureFileOfATimeOfFlightPattern) {
    Build(1, 1, {Reflections[0], Reflections[2]}, 1.0);
    Pattern_Block.Res(1) = 5;
    auto& ir = Instrument_Resolution;
    ir.Sig0_i(1) = 16.0f;  // the instrumental variance, between the two reflections' own
    ir.Sig1_i(1) = ir.Sig2_i(1) = 0.0f;
    ir.Gamma0_i(1) = 1.0f;
    ir.Gamma1_i(1) = ir.Gamma2_i(1) = 0.0f;
    Phase_Block(1);
    const auto lines = console_test::File_Lines("job1.mic");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "!   Microstructural analysis not available at present for T.O.F.");
    EXPECT_NE(lines[1].find(" <- Resolution limited"), std::string::npos);
    // HGo and HGi: 2.35482 times the square roots of the variances.
    EXPECT_EQ(lines[1].substr(8, 16),
              rt::Format_Text("(2f8.4)", 2.35482f * std::sqrt(14.0f), 2.35482f * 4.0f));
}

// An energy-dispersive pattern with a resolution file: a .mic file without header, and no line
// for reflections whose widths are not below the (absent) instrumental ones.
TEST_F(Tof_End_Of_Run, MicrostructureFileOfAnEnergyDispersivePattern) {
    Build(1, 2, {Reflections[0], Reflections[2]}, 1.0);
    Pattern_Block.Res(1) = 1;
    Phase_Block(1);
    ASSERT_TRUE(fs::exists("job1.mic"));
    EXPECT_TRUE(console_test::File_Lines("job1.mic").empty());
}

// The contribution of a time-of-flight reflection (back-to-back exponentials convolved with a
// Gaussian) to the points integrates to its intensity term times its correction.
TEST_F(Tof_End_Of_Run, PointContributionOfATimeOfFlightReflection) {
    Build(1, 1, {Reflections[0]}, 1.0);
    for (int i = 1; i <= Points; ++i) Point_Arrays.TXV(i, 1) = 5500.0f + (i - 1);
    Reflection_Arrays.CORR(1, 1) = 0.5f;
    double sum = 0.0;
    for (int i = 1; i <= Points; ++i) {
        float v = 0.0f;
        Calc_Point_Contribution_TOF(i, 1, 1, v);
        sum += v;
    }
    EXPECT_NEAR(sum, 2.0 * 0.5, 2.0e-3);
}

}  // namespace
