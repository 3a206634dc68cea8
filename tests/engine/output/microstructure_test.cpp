// The microstructure file of the end of a run: apparent sizes and maximum strains of every
// listed reflection against the closed forms of pure Lorentzian and Gaussian broadening, the
// breadth columns against the widths, the averages, and which profile functions and kinds of
// data get which parts of the file.

#include "engine/output/microstructure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "crystal/cell_core.h"
#include "engine/io/run_io.h"
#include "engine/output/bragg_intensities.h"
#include "engine/storage/data_model.h"
#include "engine/storage/job_defaults.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "output_test_support.h"

namespace {

using namespace engine;
namespace fs = std::filesystem;
namespace rt = quarnel::runtime;
using output_test::Code;
using output_test::Lines;

constexpr int Message_Test_Unit = 63;
constexpr int Listing_Unit = 7;
constexpr double Pi = 3.14159265358979;
constexpr double Lambda = 1.54056;

struct Peak {
    int h, k, l;
    float two_theta;
    float HGo = 0.1f, HGi = 0.05f, HLo = 0.08f, HLi = 0.03f;
};

// The numbers of a reflection line, split at its blanks.
std::vector<double> Numbers(const std::string& line) {
    std::istringstream in(line);
    std::vector<double> v;
    double x;
    while (in >> x) v.push_back(x);
    return v;
}

class Microstructure : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = output_test::Test_Folder("microstructure_");
        output_test::Reset_Job(
            {.patterns = 1, .points = 400, .reflections = 200, .params = 20, .overlaps = 40});
        rt::Open_Options how;
        how.status = rt::File_Status::Replace;
        ASSERT_EQ(rt::Open_Unit(Message_Test_Unit, (dir_ / "messages.txt").string(), how), 0);
        ASSERT_EQ(rt::Open_Unit(Listing_Unit, (dir_ / "job.out").string(), how), 0);
        Message_Unit = Message_Test_Unit;
        Run_File_Names(0) = (dir_ / "job").string();
        auto& pb = Pattern_Block;
        pb.Pattern_Flags(1) = 1;
        pb.Job(1) = 2;  // a calculated pattern: the intensities need no profile
        pb.Uni(1) = 0;
        pb.Res(1) = 1;
        pb.Ioc(1) = 1;
        pb.NPTS(1) = 300;
        pb.Thmin(1) = 10.0f;
        pb.Step(1) = 0.5f;
        pb.Thmax(1) = 159.5f;
        pb.Constant_Step(1) = 1;
        pb.Wdt(1) = 6.0f;
        pb.Lambda(1, 1) = static_cast<float>(Lambda);
        for (int i = 1; i <= 300; ++i) {
            Point_Arrays.TXV(i, 1) = 10.0f + 0.5f * (i - 1);
            Point_Arrays.KR(i, 1) = 1;
        }
        Phase_Flags.Nph = 1;
        Phase_Flags.Phase_Name(1) = "cubic test phase";
        pb.Phase_Npr(1, 1) = 7;
        pb.Phase_Contribution(1, 1) = 1;
        Phase_Pattern_Params.Phase_Param_Values(1, phase_slot::Scale, 1) = 1.0f;
        // No broadening but what each test sets.
        for (int s : {phase_slot::U, phase_slot::V, phase_slot::W, phase_slot::X})
            Phase_Pattern_Params.Phase_Param_Values(1, s, 1) = 0.0f;
        // a cubic cell of 4 angstrom: 1/d^2 = (h^2 + k^2 + l^2) / 16
        for (int s : {phase_slot::Cell_A, phase_slot::Cell_B, phase_slot::Cell_C})
            Phase_Pattern_Params.Phase_Param_Values(1, s, 1) = 1.0f / 16.0f;
        for (int i = 1; i <= 3; ++i) {
            pb.Phase_Pattern_Cell(1, i, 1) = 4.0f;
            pb.Phase_Pattern_Cell(1, i + 3, 1) = 90.0f;
        }
    }

    void TearDown() override {
        for (int u : {Listing_Unit, Message_Test_Unit, 29}) rt::Close_Unit(u);
        Message_Unit = rt::Console_Output_Unit;
        Run_File_Names(0).clear();
        Deallocate_Refinement_Arrays();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    void Set(int slot, float value) { Phase_Pattern_Params.Phase_Param_Values(1, slot, 1) = value; }

    void Build(const std::vector<Peak>& peaks) {
        auto& ra = Reflection_Arrays;
        Pattern_Block.Phase_Refl_Count(1, 1) = static_cast<int>(peaks.size());
        for (std::size_t j = 0; j < peaks.size(); ++j) {
            const int X = static_cast<int>(j) + 1;
            const Peak& r = peaks[j];
            ra.IREFS(X, 1) = Code(1, 1, r.h, r.k, r.l);
            ra.REFS(X, refs_column::profile::FWHM, 1) = 0.12f;
            ra.REFS(X, refs_column::profile::Position, 1) = r.two_theta;
            ra.REFS(X, refs_column::profile::Intensity_Factor, 1) = 2.0f;
            ra.REFS(X, refs_column::profile::D_Spacing, 1) =
                static_cast<float>(Lambda / (2.0 * std::sin(r.two_theta * Pi / 360.0)));
            ra.MLT(X, 1) = 6;
            ra.FF(X, 1) = 40.0f;
            ra.CORR(X, 1) = 1.0f;
            ra.GAM(X, 1) = 0.4f;
            ra.HALFG(X, 1) = r.HGo;
            ra.HALFL(X, 1) = r.HLo;
            ra.GGI(X, 1) = r.HGi * r.HGi;
            ra.CCI(X, 1) = r.HLi;
        }
    }

    // The phase block; the lines of the .mic file (empty when there is none).
    std::vector<std::string> Run() {
        End_Run_Tables t;
        t.Reset(1);
        Write_Phase_Block(1, 1, t);
        const fs::path mic = dir_ / "job1.mic";
        if (!fs::exists(mic)) return {};
        return Lines(output_test::File_Text(mic.string()));
    }

    // The reflection lines: those that do not start with "!" and hold numbers.
    static std::vector<std::vector<double>> Reflection_Lines(const std::vector<std::string>& all) {
        std::vector<std::vector<double>> out;
        for (const std::string& l : all)
            if (!l.empty() && l[0] != '!' && l.find("Average") == std::string::npos &&
                l.find("reasons") == std::string::npos && l.find("(2)") == std::string::npos &&
                l.find("(3)") == std::string::npos && !Numbers(l).empty())
                out.push_back(Numbers(l));
        return out;
    }

    fs::path dir_;
};

const std::vector<Peak> Three_Peaks = {{1, 0, 0, 22.2f}, {1, 1, 0, 31.6f}, {2, 2, 2, 80.1f}};

// Pure Lorentzian size Y gives 360 lambda / (pi^2 Y) in every line; pure Gaussian IG the
// Scherrer size of the Gaussian integral breadth; pure Lorentzian strain X the maximum strain
// 1e4 pi^2 X / 1440.
TEST_F(Microstructure, SizesAndStrainsOfPureBroadeningsFollowClosedForms) {
    struct Case {
        float Y, IG, X;
        double size, strain;  // 0: none expected (99999 / 0)
    };
    const double Y = 0.05, IG = 0.0036, X = 0.08;
    const std::vector<Case> cases = {
        {float(Y), 0, 0, 360.0 * Lambda / (Pi * Pi * Y), 0},
        {0, float(IG), 0,
         Lambda / (0.5 * std::sqrt(Pi / std::log(2.0)) * std::sqrt(IG) * Pi / 180.0), 0},
        {0, 0, float(X), 0, 1.0e4 * Pi * Pi * X / 1440.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "Y " << c.Y << " IG " << c.IG << " X " << c.X);
        Build(Three_Peaks);
        Set(phase_slot::Y, c.Y);
        Set(phase_slot::GauSiz, c.IG);
        Set(phase_slot::X, c.X);
        const auto lines = Reflection_Lines(Run());
        ASSERT_EQ(lines.size(), 3u);
        for (const auto& v : lines) {
            ASSERT_EQ(v.size(), 20u);
            if (c.size > 0)
                EXPECT_NEAR(v[9], c.size, 2.0e-4 * c.size);
            else
                EXPECT_EQ(v[9], 99999.0);
            EXPECT_NEAR(v[10], c.strain, 1.0e-4 * std::max(1.0, c.strain));
        }
    }
}

// The breadth columns from the widths: betaL = (HLo - HLi) pi/2 pi/180 cos(theta)/lambda,
// betaG = sqrt(HGo^2 - HGi^2) 1/2 sqrt(pi/ln 2) pi/180 cos(theta)/lambda (both x 1000); the
// De Keijser total is betaL when betaG is 0 and betaG when betaL is 0; betaVo from HpVo, eta.
TEST_F(Microstructure, BreadthColumnsFollowFromTheWidths) {
    const double kg = 0.5 * std::sqrt(Pi / std::log(2.0)) * Pi / 180.0;
    const double kl = 0.5 * Pi * Pi / 180.0;
    std::vector<Peak> peaks = {{1, 0, 0, 22.2f, 0.1f, 0.05f, 0.08f, 0.03f},
                               {1, 1, 0, 31.6f, 0.07f, 0.07f, 0.09f, 0.02f},  // betaG 0
                               {2, 2, 2, 80.1f, 0.2f, 0.1f, 0.05f, 0.05f}};   // betaL 0
    Build(peaks);
    Set(phase_slot::Y, 0.05f);
    const auto lines = Reflection_Lines(Run());
    ASSERT_EQ(lines.size(), 3u);
    for (std::size_t j = 0; j < 3; ++j) {
        const Peak& p = peaks[j];
        const auto& v = lines[j];
        const double q = std::cos(p.two_theta * Pi / 360.0) / Lambda * 1000.0;
        const double bG = std::sqrt(double(p.HGo) * p.HGo - double(p.HGi) * p.HGi) * kg * q;
        const double bL = (double(p.HLo) - p.HLi) * kl * q;
        EXPECT_NEAR(v[0],
                    1.0 / Reflection_Arrays.REFS(int(j) + 1, refs_column::profile::D_Spacing, 1),
                    1.0e-4);
        EXPECT_NEAR(v[5], bG, 1.0e-4 + 1.0e-5 * bG);
        EXPECT_NEAR(v[6], bL, 1.0e-4 + 1.0e-5 * bL);
        const double bVo =
            0.5 * 0.12 / (0.4 / Pi + 0.6 / std::sqrt(Pi / std::log(2.0))) * Pi / 180.0 * q;
        EXPECT_NEAR(v[8], bVo, 1.0e-4);
        EXPECT_NEAR(v[14], p.two_theta, 1.0e-4);
    }
    EXPECT_NEAR(lines[1][7], lines[1][6], 1.0e-4);  // betaG 0: beta = betaL
    EXPECT_NEAR(lines[2][7], lines[2][5], 1.0e-4);  // betaL 0: beta = betaG
    // In between the total lies between the larger part and their sum.
    EXPECT_GT(lines[0][7], std::max(lines[0][5], lines[0][6]));
    EXPECT_LT(lines[0][7], lines[0][5] + lines[0][6]);
}

// Two reflections of sizes 100 and 200 (their own Lorentzian size of special reflections):
// the mean 150.00 and the spread 50.00, each in 9 columns.
TEST_F(Microstructure, AveragesOfSizesAndStrains) {
    Build({{1, 0, 0, 22.2f}, {1, 1, 0, 31.6f}});
    auto& ra = Reflection_Arrays;
    ASSERT_TRUE(ra.SPEC_REF.is_allocated());
    const int m = 200;
    for (int X : {1, 2}) ra.SPEC_REF(X, 1) = true, ra.ICOD(X, 1) = m + 2 * (X - 1);
    // Y' of reflection X lives in slot 4 + ICOD.
    Set(4 + m, static_cast<float>(360.0 * Lambda / (Pi * Pi * 100.0)));
    Set(4 + m + 2, static_cast<float>(360.0 * Lambda / (Pi * Pi * 200.0)));
    Set(phase_slot::X, 0.08f);
    const auto all = Run();
    const std::string expected_size =
        "  Average apparent size   and standard deviation (anisotropy):    150.00 (    50.00)";
    // The spread of equal strains is 0 but for the rounding of the single-precision sums.
    const std::string expected_strain =
        "  Average maximum strain and standard deviation (anisotropy): " +
        rt::Format_Text("(f9.4)", float(1.0e4 * Pi * Pi * 0.08 / 1440.0)) + " (   0.00";
    bool size_found = false, strain_found = false;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i] == expected_size) {
            size_found = true;
            EXPECT_EQ(all[i - 1], "");  // a blank line before
        }
        strain_found |= all[i].rfind(expected_strain, 0) == 0;
    }
    EXPECT_TRUE(size_found);
    EXPECT_TRUE(strain_found);
}

// 139 reflections of one apparent size, 20000 A from the pure Lorentzian size Y at every angle:
// the average is that size and its spread exactly 0 (a spread from single-precision sums of the
// sizes and their squares would be some angstroms of rounding).
TEST_F(Microstructure, ReflectionsOfOneSizeHaveNoSpread) {
    std::vector<Peak> peaks;
    for (int j = 0; j < 139; ++j) peaks.push_back({1, 0, 0, 20.0f + 0.9f * static_cast<float>(j)});
    Build(peaks);
    Set(phase_slot::Y, static_cast<float>(360.0 * Lambda / (Pi * Pi * 20000.0)));
    const auto all = Run();
    const std::string head = "  Average apparent size   and standard deviation (anisotropy): ";
    bool found = false;
    for (const std::string& l : all) {
        if (l.rfind(head, 0) != 0) continue;
        found = true;
        EXPECT_NEAR(std::stod(l.substr(head.size(), 9)), 20000.0, 0.2);
        EXPECT_EQ(l.substr(head.size() + 9), " (     0.00)");
    }
    EXPECT_TRUE(found);
}

// Every reflection resolution limited: the short lines, both "cannot be calculated" blocks and
// no directional file, even with Jvi 5.
TEST_F(Microstructure, ResolutionLimitedReflections) {
    Build({{1, 0, 0, 22.2f, 0.05f, 0.07f, 0.08f, 0.03f},
           {1, 1, 0, 31.6f, 0.1f, 0.05f, 0.02f, 0.03f}});
    Set(phase_slot::Y, 0.05f);
    Set(phase_slot::X, 0.08f);
    Phase_Flags.Jvi(1) = 5;
    const auto all = Run();
    int limited = 0;
    for (const std::string& l : all)
        if (l.find(" <- Resolution limited") != std::string::npos && l[0] != '!') {
            ++limited;
            const auto v = Numbers(l);
            ASSERT_GE(v.size(), 11u);
            // HG^2 = HGo^2 - HGi^2 and HL = HLo - HLi in columns 6 and 7.
            EXPECT_NEAR(v[5], v[1] * v[1] - v[2] * v[2], 2.0e-4);
            EXPECT_NEAR(v[6], v[3] - v[4], 2.0e-4);
            EXPECT_TRUE(v[5] < 0 || v[6] < 0);
        }
    EXPECT_EQ(limited, 2);
    const std::string text = [&] {
        std::string t;
        for (const auto& l : all) t += l + "\n";
        return t;
    }();
    EXPECT_NE(
        text.find("\n  Average apparent size cannot be calculated (no size broadening)! \n"
                  "  Possible reasons: (1) The broadening of reflections is resolution limited\n"
                  "                    (2) No size parameter has been refined\n"
                  "                    (3) The resolution function is not properly given\n"),
        std::string::npos);
    EXPECT_NE(
        text.find("\n\n  Average apparent strain cannot be calculated! \n"
                  "  Possible reasons: (1) The broadening of reflections is resolution limited\n"
                  "                    (2) No strain parameter has been refined\n"),
        std::string::npos);
    EXPECT_FALSE(fs::exists(dir_ / "job_size_1.siz"));
    EXPECT_FALSE(fs::exists(dir_ / "job_strain_1.str"));
    EXPECT_EQ(text.find("NaN"), std::string::npos);
    EXPECT_EQ(text.find("nan"), std::string::npos);
}

// Which parts of the file each case gets: profile function 5 the header alone, 9 the header and
// the lines without averages, Ioc 0 no lines; the header ends with the two heading lines.
TEST_F(Microstructure, PartsOfTheFileByProfileFunctionAndListing) {
    struct Case {
        int npr, ioc;
        std::size_t lines;
        bool averages;
    };
    for (const Case c :
         {Case{7, 1, 3, true}, Case{5, 1, 0, false}, Case{9, 1, 3, false}, Case{7, 0, 0, true}}) {
        SCOPED_TRACE(testing::Message() << "Npr " << c.npr << " Ioc " << c.ioc);
        Build(Three_Peaks);
        Set(phase_slot::Y, 0.05f);
        Pattern_Block.Phase_Npr(1, 1) = c.npr;
        Pattern_Block.Ioc(1) = c.ioc;
        const auto all = Run();
        ASSERT_GE(all.size(), 51u);
        EXPECT_EQ(all[0], "!  MICRO-STRUCTURAL ANALYSIS FROM MARLINDE (still under development!)");
        EXPECT_EQ(all[2], "!  Pattern No:  1 Phase No:   1 cubic test phase              ");
        EXPECT_EQ(all[3].substr(0, 21 + (dir_ / "job").string().size()),
                  "!  Code of ZID-file: " + (dir_ / "job").string());
        EXPECT_EQ(all[3].size(), 21u + 512u);
        EXPECT_EQ(all[15], "!  Strains are given in %% (x 10000) (Strain= e = 1/2 * beta * d)");
        EXPECT_EQ(all[7],
                  "!  In some cases the comment \"<- Resolution limited\" appears, this "
                  "means that the reflection is not broadened");
        EXPECT_EQ(all[50].substr(0, 14), "!    s=1/d    ");
        EXPECT_EQ(Reflection_Lines(all).size(), c.lines);
        bool averages = false;
        for (const auto& l : all) averages |= l.find("Average") != std::string::npos && l[0] != '!';
        EXPECT_EQ(averages, c.averages);
    }
}

// A satellite prints its real indices with two decimals; its resolution-limited line the
// integer indices and the number of its propagation vector.
TEST_F(Microstructure, SatelliteIndices) {
    Build({{1, 0, 0, 22.2f}, {1, 1, 0, 31.6f, 0.05f, 0.07f, 0.08f, 0.03f}});
    Phase_Flags.Nvk(1) = 1;
    Phase_Flags.Kvec_Values(1, 1, 1) = 0.5f;
    for (int X : {1, 2}) Reflection_Arrays.IHKL(X, 1) = 1;
    Set(phase_slot::Y, 0.05f);
    const auto all = Run();
    const auto lines = Reflection_Lines(all);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0][11], 1.5);
    EXPECT_EQ(lines[0][12], 0.0);
    // s HGo HGi HLo HLi HG^2 HL h k l ivk
    ASSERT_EQ(lines[1].size(), 11u);
    EXPECT_EQ(lines[1][7], 1.0);
    EXPECT_EQ(lines[1][8], 1.0);
    EXPECT_EQ(lines[1][10], 1.0);
}

// A directory that cannot be written: a message naming the file, the phase block goes on and
// its factors are stored.
TEST_F(Microstructure, UnwritableDirectoryIsReported) {
    Build(Three_Peaks);
    Run_File_Names(0) = (dir_ / "missing" / "job").string();
    End_Run_Tables t;
    t.Reset(1);
    Write_Phase_Block(1, 1, t);
    rt::Flush_Unit(Message_Test_Unit);
    const std::string messages = output_test::File_Text((dir_ / "messages.txt").string());
    EXPECT_NE(messages.find("job1.mic"), std::string::npos) << messages;
    EXPECT_EQ(t.Sum_Iobs[1][0], 1.0f);
}

// The contribution of a reflection to the points of the profile integrates to its intensity
// term times its correction: a Gaussian (pseudo-Voigt of mixing 0) at constant wavelength, and
// nothing from a time-of-flight profile function without a peak shape here.
TEST_F(Microstructure, PointContributionsIntegrateToTheIntensityTerm) {
    Build({{1, 0, 0, 21.5f}});
    Pattern_Block.Phase_Npr(1, 1) = 5;
    Set(phase_slot::Shape1, 0.0f);
    Reflection_Arrays.REFS(1, refs_column::profile::FWHM, 1) = 0.1f;
    Reflection_Arrays.CORR(1, 1) = 1.5f;
    for (int i = 1; i <= 300; ++i) Point_Arrays.TXV(i, 1) = 20.0f + 0.01f * (i - 1);
    double sum = 0.0;
    for (int i = 1; i <= 300; ++i) {
        float v = -1.0f;
        Calc_Point_Contribution_CW(i, 1, 1, v);
        sum += v * 0.01;
    }
    EXPECT_NEAR(sum, 2.0 * 1.5, 1.0e-3);
    float v = -1.0f;
    Calc_Point_Contribution_TOF(150, 1, 1, v);
    EXPECT_EQ(v, 0.0f);
}

// Instrumental widths of zero or below: a negative squared Gaussian width is taken by its
// magnitude, and no column is ever a NaN.
TEST_F(Microstructure, ZeroOrNegativeInstrumentalWidths) {
    Build({{1, 0, 0, 22.2f}, {1, 1, 0, 31.6f}});
    Reflection_Arrays.GGI(1, 1) = -0.0025f;
    Reflection_Arrays.CCI(1, 1) = -0.01f;
    Reflection_Arrays.GGI(2, 1) = 0.0f;
    Reflection_Arrays.CCI(2, 1) = 0.0f;
    Set(phase_slot::Y, 0.05f);
    const auto all = Run();
    const auto lines = Reflection_Lines(all);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NEAR(lines[0][2], 0.05, 1.0e-4);
    EXPECT_NEAR(lines[0][4], -0.01, 1.0e-4);
    EXPECT_EQ(lines[1][2], 0.0);
    for (const auto& l : all) EXPECT_EQ(l.find("NaN"), std::string::npos) << l;
}

}  // namespace
