// The observed integrated intensities of the end of a run: identities of the shared-out
// intensities and their factors, weight fractions, the reflection table of the listing and the
// factor summary.

#include "engine/output/bragg_intensities.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "engine/storage/job_defaults.h"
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
constexpr int Summary_Unit = 8;
constexpr int Rpa_Unit = 2;

std::string File_Text(const fs::path& path) {
    return output_test::File_Text(path.string());
}

// The Lorentzian of profile code 1 with FWHM H, normalised to unit area.
double Lorentzian(double dx, double H) {
    return 0.63661977 / H / (1.0 + 4.0 * dx * dx / (H * H));
}

struct Reflection {
    int phase, kind, h, k, l;
    float pos, H, ff;
};

class Bragg_Intensities : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = output_test::Test_Folder("bragg_intensities_");
        output_test::Reset_Job(
            {.patterns = 1, .points = 1200, .reflections = 200, .params = 20, .overlaps = 40});
        rt::Open_Options how;
        how.status = rt::File_Status::Replace;
        ASSERT_EQ(rt::Open_Unit(Message_Test_Unit, (dir_ / "messages.txt").string(), how), 0);
        for (int u : {Listing_Unit, Summary_Unit, Rpa_Unit})
            ASSERT_EQ(rt::Open_Unit(u, (dir_ / ("unit" + std::to_string(u))).string(), how), 0);
        Message_Unit = Message_Test_Unit;
        auto& pb = Pattern_Block;
        pb.Pattern_Flags(1) = 1;
        pb.Job(1) = 0;
        pb.Uni(1) = 0;
        pb.Ioc(1) = 1;
        pb.NPTS(1) = 1000;
        pb.Thmin(1) = 10.0f;
        pb.Step(1) = 0.05f;
        pb.Thmax(1) = 59.95f;
        pb.Constant_Step(1) = 1;
        pb.Wdt(1) = 6.0f;
        pb.AsyLim(1) = 0.0f;
        for (int i = 1; i <= 1000; ++i) {
            Point_Arrays.TXV(i, 1) = 10.0f + 0.05f * (i - 1);
            Point_Arrays.KR(i, 1) = 1;
            Point_Arrays.BK(i, 1) = 20.0f;
            Point_Arrays.VAR(i, 1) = 25.0f;
        }
        Run_Controls.YMAX(1) = 1000.0f;
    }

    void TearDown() override {
        for (int u : {Listing_Unit, Summary_Unit, Rpa_Unit, Message_Test_Unit}) rt::Close_Unit(u);
        Message_Unit = rt::Console_Output_Unit;
        Deallocate_Refinement_Arrays();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // Phases with profile code 1 and scale `scale`; the calculated profile YC is the background
    // plus the sum of the reflections' Lorentzians, the observed one the background plus k times
    // that sum.
    void Build(const std::vector<Reflection>& refl, int phases, float scale, double k) {
        auto& pb = Pattern_Block;
        auto& ra = Reflection_Arrays;
        Phase_Flags.Nph = phases;
        for (int n = 1; n <= phases; ++n) {
            pb.Phase_Npr(n, 1) = 1;
            pb.Phase_Contribution(n, 1) = 1;
            pb.Phase_Refl_Count(n, 1) = 0;
            Phase_Pattern_Params.Phase_Param_Values(n, phase_slot::Scale, 1) = scale;
            Phase_Flags.Phase_Name(n) = "phase " + std::to_string(n);
        }
        for (std::size_t j = 0; j < refl.size(); ++j) {
            const int X = static_cast<int>(j) + 1;
            const Reflection& r = refl[j];
            ++pb.Phase_Refl_Count(r.phase, 1);
            ra.IREFS(X, 1) = Code(r.phase, r.kind, r.h, r.k, r.l);
            ra.REFS(X, refs_column::profile::FWHM, 1) = r.H;
            ra.REFS(X, refs_column::profile::Position, 1) = r.pos;
            ra.REFS(X, refs_column::profile::Intensity_Factor, 1) = 2.0f;  // intensity factor
            ra.REFS(X, refs_column::profile::D_Spacing, 1) = 1.5f;
            ra.MLT(X, 1) = 4;
            ra.FF(X, 1) = r.ff;
            ra.CORR(X, 1) = 1.0f;
        }
        for (int i = 1; i <= pb.NPTS(1); ++i) {
            double bragg = 0.0;
            for (const Reflection& r : refl)
                bragg += scale * 2.0 * r.ff * Lorentzian(Point_Arrays.TXV(i, 1) - r.pos, r.H);
            Point_Arrays.YC(i, 1) = static_cast<float>(20.0 + bragg);
            Point_Arrays.Y(i, 1) = static_cast<float>(20.0 + k * bragg);
        }
    }

    // The phase block of phase 1 on a fresh listing.
    End_Run_Tables Phase_Block_On_New_Listing() {
        rt::Close_Unit(Listing_Unit);
        rt::Open_Options how;
        how.status = rt::File_Status::Replace;
        EXPECT_EQ(rt::Open_Unit(Listing_Unit, (dir_ / "unit7").string(), how), 0);
        End_Run_Tables t;
        t.Reset(1);
        Write_Phase_Block(1, 1, t);
        return t;
    }

    // The phase block of phase 1 with unit u opened on `path`; the lines of that file.
    std::vector<std::string> Phase_Block_File(int u, const fs::path& path) {
        rt::Open_Options how;
        how.status = rt::File_Status::Replace;
        EXPECT_EQ(rt::Open_Unit(u, path.string(), how), 0);
        End_Run_Tables t;
        t.Reset(1);
        Write_Phase_Block(1, 1, t);
        rt::Close_Unit(u);
        return Lines(File_Text(path));
    }

    std::vector<std::string> Unit_Lines(int u) {
        rt::Flush_Unit(u);
        return Lines(File_Text(dir_ / ("unit" + std::to_string(u))));
    }

    fs::path dir_;
};

// Observed counts k times the calculated Bragg profile share out k times the calculated
// intensity of every window: R_Bragg = 100 (k - 1) / k and RF = 100 (sqrt k - 1) / sqrt k.
TEST_F(Bragg_Intensities, ObservedProfileKTimesCalculatedGivesKnownFactors) {
    const double k = 1.21;
    Build({{1, 1, 1, 0, 0, 20.0f, 0.3f, 50.0f},
           {1, 1, 1, 1, 0, 20.4f, 0.3f, 80.0f},
           {1, 1, 2, 1, 1, 35.0f, 0.4f, 30.0f}},
          1, 1.5f, k);
    End_Run_Tables t;
    t.Reset(1);
    Write_Phase_Block(1, 1, t);
    EXPECT_NEAR(t.Bragg_R[1][0], 100.0 * (k - 1.0) / k, 2.0e-3);                   // 17.355
    EXPECT_NEAR(t.RF[1][0], 100.0 * (std::sqrt(k) - 1.0) / std::sqrt(k), 2.0e-3);  // 9.0909
    EXPECT_FLOAT_EQ(Pattern_Block.Phase_R_Bragg(1, 1), t.Bragg_R[1][0]);
    EXPECT_GT(t.Chi2[1][0], 0.0f);
    // The sum of the observed intensities: k times the window integrals of the Lorentzians of
    // FWHM H over +-6 H, 2 atan(12) / pi of each full intensity (3 x 50, 3 x 80, 3 x 30).
    const double window = 2.0 * std::atan(12.0) / 3.14159265358979;
    EXPECT_NEAR(t.Sum_Iobs[1][0], k * window * 3.0 * 160.0, 2.0e-3 * k * window * 480.0);

    // A calculated pattern: both factors 0.
    Pattern_Block.Job(1) = 2;
    End_Run_Tables c;
    c.Reset(1);
    Write_Phase_Block(1, 1, c);
    EXPECT_EQ(c.Bragg_R[1][0], 0.0f);
    EXPECT_EQ(c.RF[1][0], 0.0f);
}

// Ioc 1 hides kind-2 reflections, Ioc 2 lists them; a header before lines 1, 61, 121.
TEST_F(Bragg_Intensities, ReflectionTableHeadersEverySixtyLines) {
    std::vector<Reflection> refl;
    for (int j = 0; j < 130; ++j)
        refl.push_back({1, 1, j % 7, j / 7, 1, 14.0f + 0.3f * j, 0.5f, 12.0f + j});
    refl.push_back({1, 2, 1, 1, 1, 30.1f, 0.2f, 5.0f});
    refl.push_back({1, 2, 2, 2, 2, 40.1f, 0.2f, 5.0f});
    Build(refl, 1, 1.0f, 1.0);
    for (int i = 1; i <= Pattern_Block.NPTS(1); ++i) Point_Arrays.VAR(i, 1) = 0.0f;
    const std::string header =
        "   No.  Code     H   K   L  Mult      Hw      ETA/M    2theta/TOF     Icalc       Iobs"
        "      Sigma     StrFactor^2    d-hkl       CORR";
    for (const int ioc : {1, 2}) {
        Pattern_Block.Ioc(1) = ioc;
        const End_Run_Tables t = Phase_Block_On_New_Listing();
        const auto lines = Unit_Lines(Listing_Unit);
        const int listed = ioc == 1 ? 130 : 132;
        std::vector<int> header_at;
        int records = 0, kind2 = 0;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i] == header) {
                header_at.push_back(records + 1);
                EXPECT_EQ(lines[i - 1], "");
                EXPECT_EQ(lines[i + 1], "");
            }
            if (lines[i].size() > 20 && lines[i].substr(7, 4) == "   1") ++records;
            if (lines[i].size() > 20 && lines[i].substr(7, 4) == "   2") ++records, ++kind2;
        }
        EXPECT_EQ(records, listed) << ioc;
        EXPECT_EQ(kind2, ioc == 1 ? 0 : 2);
        EXPECT_EQ(header_at, (std::vector<int>{1, 61, 121}));
        // The first record, written out by hand: No. 1, Code 1, 0 0 1, Mult 4, Hw 0.2, eta 0,
        // 2theta 14, Icalc = window x 2 x 12, Iobs = Icalc, Sigma 0 (no variance), FF 12, d 1.5,
        // CORR 1.
        const double window = 2.0 * std::atan(12.0) / 3.14159265358979;
        char expect[200];
        std::snprintf(
            expect, sizeof expect,
            " %6d%4d   %4d%4d%4d%6d%10.6f%10.6f%12.3f%11.1f%11.1f%11.3f%16.4f%10.6f%14.6f", 1, 1, 0,
            0, 1, 4, 0.5, 0.0, 14.0, 24.0 * window, 24.0 * window, 0.0, 12.0, 1.5, 1.0);
        EXPECT_EQ(lines[7], expect);
        EXPECT_EQ(lines[2],
                  " Pattern#  1 Phase No:   1 Phase name: phase 1" + std::string(23, ' '));
        EXPECT_EQ(lines[0], "");
        EXPECT_EQ(lines[1], " " + std::string(110, '-'));
        EXPECT_EQ(lines[3], lines[1]);
    }
}

// Equal S V ATZ / B give 50 % each; a purely magnetic phase 0 % and the others unchanged; a
// Brindley factor 0 is taken as 1.
TEST_F(Bragg_Intensities, WeightFractionsByHillAndHoward) {
    auto& pb = Pattern_Block;
    Phase_Flags.Nph = 3;
    const float S[] = {2.0f, 1.0f, 5.0f}, V[] = {100.0f, 400.0f, 50.0f},
                Z[] = {300.0f, 75.0f, 0.0f}, B[] = {1.0f, 0.5f, 1.0f};
    const int jbt[] = {0, 0, 1};
    for (int n = 1; n <= 3; ++n) {
        Phase_Flags.Jbt(n) = jbt[n - 1];
        Phase_Flags.ATZ(n) = Z[n - 1];
        pb.Phase_Contribution(n, 1) = 1;
        pb.Brind(n, 1) = B[n - 1];
        pb.Phase_Volume(1, n, 1) = V[n - 1];
        pb.Phase_Volume(2, n, 1) = 4.0f;   // var(V)
        pb.Phase_Volume(3, n, 1) = 0.01f;  // var(S)
        Phase_Pattern_Params.Phase_Param_Values(n, phase_slot::Scale, 1) = S[n - 1];
    }
    // W = 2 x 100 x 300 / 1 = 60000 and 1 x 400 x 75 / 0.5 = 60000.
    Weight_Fractions w = Compute_Weight_Fractions(1);
    EXPECT_NEAR(w.Fraction[0], 50.0f, 1.0e-4f);
    EXPECT_NEAR(w.Fraction[1], 50.0f, 1.0e-4f);
    EXPECT_EQ(w.Fraction[2], 0.0f);
    // v1 = 0.01/4 + 4/1e4 = 0.0029, v2 = 0.01 + 4/160000 = 0.010025; T / Z^2 = (v1 + v2) / 4.
    const double T = (0.0029 + 0.010025) / 4.0;
    EXPECT_NEAR(w.Sigma[0], 50.0 * std::sqrt(0.0029 + T), 1.0e-4);
    EXPECT_NEAR(w.Sigma[1], 50.0 * std::sqrt(0.010025 + T), 1.0e-4);
    // Brindley 0 becomes 1: phase 2 then weighs half as much.
    pb.Brind(2, 1) = 0.0f;
    w = Compute_Weight_Fractions(1);
    EXPECT_EQ(pb.Brind(2, 1), 1.0f);
    EXPECT_NEAR(w.Fraction[0], 100.0f * 2.0f / 3.0f, 1.0e-3f);

    // The summary, written out by hand.
    End_Run_Tables t;
    t.Reset(1);
    t.Bragg_R[1] = {4.25f, 12.5f, 7.5f};
    t.RF[1] = {3.126f, 6.0f, 0.0f};
    Run_Controls.Rpa = 1;
    Phase_Flags.Phase_Name(1) = "alpha";
    Phase_Flags.Phase_Name(2) = "beta";
    Phase_Flags.Phase_Name(3) = "spins";
    Write_Bragg_Summary(1, w, t);
    char frac[2][80];
    for (int m = 0; m < 2; ++m)
        std::snprintf(frac[m], sizeof frac[m], "%7.2f(%5.2f)", w.Fraction[m], w.Sigma[m]);
    const std::vector<std::string> expect = {
        "",
        "     -----------------------------------------------------",
        "     BRAGG R-Factors and weight fractions for Pattern #  1",
        "     -----------------------------------------------------",
        "",
        " => Phase:  1     alpha",
        std::string(" => Bragg R-factor:  0.425E+01   Vol:  100.000( 2.000)  Fract(%): ") + frac[0],
        " => Rf-factor= 0.313E+01         ATZ:         300.000   Brindley:  1.0000",
        "",
        " => Phase:  2     beta",
        std::string(" => Bragg R-factor:  0.125E+02   Vol:  400.000( 2.000)  Fract(%): ") + frac[1],
        " => Rf-factor= 0.600E+01         ATZ:          75.000   Brindley:  1.0000",
        "",
        " => Phase:  3     spins",
        " => Magnetic R-factor:  0.750E+01"};
    EXPECT_EQ(Unit_Lines(Listing_Unit), expect);
    EXPECT_EQ(Unit_Lines(Summary_Unit), expect);
    const auto rpa = Unit_Lines(Rpa_Unit);
    ASSERT_EQ(rpa.size(), 3u);
    char line[120];
    std::snprintf(line, sizeof line, "BRAG1%9.3f%9.3f%12.3f%12.3f%12.3f%12.3f", 4.25, 3.126, 100.0,
                  w.Fraction[0], 300.0, 1.0);
    EXPECT_EQ(rpa[0], line);
}

// A scale of 0 or an intensity factor of 0: finite numbers, the warning, the run goes on.
TEST_F(Bragg_Intensities, ZeroScaleGivesFiniteValues) {
    Build({{1, 1, 1, 0, 0, 20.0f, 0.3f, 50.0f}}, 1, 0.0f, 1.0);
    Reflection_Arrays.REFS(1, refs_column::profile::Intensity_Factor, 1) = 0.0f;
    End_Run_Tables t;
    t.Reset(1);
    Write_Phase_Block(1, 1, t);
    EXPECT_TRUE(std::isfinite(t.Bragg_R[1][0]) && std::isfinite(t.RF[1][0]));
    EXPECT_EQ(t.Sum_Iobs[1][0], 1.0f);
    for (const auto& l : Unit_Lines(Listing_Unit)) EXPECT_EQ(l.find("nan"), std::string::npos) << l;
    rt::Flush_Unit(Message_Test_Unit);
    EXPECT_NE(File_Text(dir_ / "messages.txt").find("Sum(Iobs)=0: have you really reflections?"),
              std::string::npos);
}

}  // namespace

namespace {

// Every record layout of the Fourier file and of the reflection file, for one reflection of a
// calculated pattern (Iobs = Icalc = scale x intensity factor x FF x CORR, D = 1,
// sigma(F) = sqrt(FF) / 2, a9 = sqrt(Iobs) / 2).
TEST_F(Bragg_Intensities, EveryFourierAndReflectionRecordLayout) {
    Build({{1, 1, 1, -2, 3, 20.0f, 0.3f, 50.0f}}, 1, 1.5f, 1.0);
    auto& pb = Pattern_Block;
    auto& ra = Reflection_Arrays;
    pb.Job(1) = 2;
    ra.ASFA(1, 1) = 6.0f;
    ra.BSFA(1, 1) = -4.0f;
    ra.FHASEN(1, 1) = std::atan2(-4.0f, 6.0f);
    ra.ICOD(1, 1) = 7;
    Phase_Flags.Phase_Name(1) = "tiny";
    Phase_Flags.Space_Group_Symbol(1) = "P 1";
    const double ph = std::atan2(-4.0, 6.0), modF = std::sqrt(52.0), I = 150.0;
    const double sigF = 0.5 * std::sqrt(50.0), sFp = 0.5 * std::sqrt(I) * modF;
    const double stl = 0.5 / 1.5, Q = 6.283185307179586 / 1.5;
    char b[200];
    auto f = [&](const char* fmt, auto... x) {
        std::snprintf(b, sizeof b, fmt, x...);
        return std::string(b);
    };
    struct Case {
        int fou;
        std::string record;
    };
    const Case fou_cases[] = {
        {1, f("%5d%5d%5d%10.4f%10.4f%10.4f%10.4f", 1, -2, 3, 50.0, ph, 50.0, sigF)},
        {-1, f("%5d%5d%5d%10.4f%10.4f%10.4f%10.4f", 1, -2, 3, modF, ph, modF, sFp)},
        {2, f("%4d%4d%4d%8.2f%8.2f", 1, -2, 3, 50.0, sigF)},
        {-2, f("%4d%4d%4d%8.2f%8.2f", 1, -2, 3, modF, sFp)},
        {3, f("%4d%4d%4d%12.4f%12.4f%12.4f%8.5f", 1, -2, 3, 6.0, -4.0, modF, stl)},
        {-3, f("%4d%4d%4d%12.4f%12.4f%12.4f%8.5f", 1, -2, 3, 6.0, -4.0, modF, stl)},
        {4, f("%4d%4d%4d%12.4f%12.4f%12.4f", 1, -2, 3, modF, modF, ph * 57.29578)},
        {-4, f("%4d%4d%4d%12.4f%12.4f%12.4f", 1, -2, 3, modF, modF, ph * 57.29578)},
        {6, f("%4d%4d%4d%12.4f%12.4f%12.4f", 1, -2, 3, 6.0, -4.0, sFp)},
        {-6, f("%4d%4d%4d%12.4f%12.4f%12.4f", 1, -2, 3, 6.0, -4.0, sFp)},
        {7, f("%4d%4d%4d%8.2f%8.2f", 1, -2, 3, 50.0, sigF)},
    };
    const fs::path hkl_path = dir_ / "job.hkl";
    for (const Case& c : fou_cases) {
        pb.Fou(1) = c.fou;
        pb.Hkl(1) = 0;
        const auto lines = Phase_Block_File(9, dir_ / "job.fou");
        // Fou 7 (the Superflip and EDMA files' reflections) and |Fou| 2 (SHELX HKLF 3) have
        // no phase line.
        const std::vector<std::string> expect =
            c.fou == 7 || std::abs(c.fou) == 2
                ? std::vector<std::string>{c.record}
                : std::vector<std::string>{" Phase no.:   1 tiny" + std::string(26, ' '), c.record};
        EXPECT_EQ(lines, expect) << "Fou " << c.fou;
    }

    const std::string head1 =
        ">Phase no.:   1 tiny                 1 reflections, N&T:        0"
        "    0.00    (The # of eff. reflections may be lower)";
    const float cell[] = {5.1f, 6.2f, 7.3f, 91.0f, 92.5f, 93.25f};
    for (int i = 1; i <= 6; ++i) pb.Phase_Pattern_Cell(1, i, 1) = cell[i - 1];
    const std::string head2 =
        "!  SPGR: P 1;  CELL:      5.10000     6.20000     7.30000    91.00000"
        "    92.50000    93.25000";
    struct Hkl_Case {
        int hkl;
        std::vector<std::string> lines;
    };
    const Hkl_Case hkl_cases[] = {
        {1,
         {"   h   k   l Mult    Intensity    S.Factor      2T         D(A)    Q(A-1 )",
          f("%4d%4d%4d%5d%13.2f%12.4f%12.4f%10.6f%10.6f", 1, -2, 3, 4, I, std::sqrt(50.0), 20.0,
            1.5, Q),
          "        "}},
        {2,
         {"   h   k   l    Mult  sinT/lamb    2T       Fwhm         F2      sf2",
          f("%4d%4d%4d%8d%10.5f%10.4f%10.5f%10.3f%10.4f", 1, -2, 3, 4, stl, 20.0, 0.3, 50.0, 0.0)}},
        {3,
         {"   h   k   l    Mult    Freal       Fimag        2T            Intensity  Code",
          f("%4d%4d%4d%8d%12.4f%12.4f%12.4f%16.4f%5d", 1, -2, 3, 4, 6.0, -4.0, 20.0, I, 7)}},
        {4,
         {"(3i4,2f14.4,i4,3f8.4)", f("%8.4f   0   0", 1.5403),
          f("%4d%4d%4d%14.4f%14.4f   1", 1, -2, 3, 50.0, 0.0)}},
        {5,
         {"   h   k   l  Mult     S.Factor        2T             D(A)        Q(A-1)         F^2"
          "    ATZ:" +
              f("%15.4f", 0.0),
          f("%4d%4d%4d%5d%14.5f%14.4f%14.6f%14.6f%14.5f", 1, -2, 3, 4, std::sqrt(50.0), 20.0, 1.5,
            Q, 50.0)}},
    };
    pb.Lambda(1, 1) = 1.5403f;
    for (const Hkl_Case& c : hkl_cases) {
        pb.Fou(1) = 0;
        pb.Hkl(1) = c.hkl;
        std::vector<std::string> expect = {head1, head2};
        expect.insert(expect.end(), c.lines.begin(), c.lines.end());
        EXPECT_EQ(Phase_Block_File(10, hkl_path), expect) << "Hkl " << c.hkl;
    }
    // Hkl -2: its own header line alone.
    pb.Hkl(1) = -2;
    EXPECT_EQ(Phase_Block_File(10, hkl_path),
              (std::vector<std::string>{">  h   k   l          Fwhm         F2 ",
                                        f("%4d%4d%4d%15.6f%15.4f", 1, -2, 3, 0.3, 50.0)}));
    // Hkl 10: the driver opens no file, and nothing is addressed to the closed unit.
    pb.Hkl(1) = 10;
    End_Run_Tables t;
    t.Reset(1);
    Write_Phase_Block(1, 1, t);
    EXPECT_FALSE(rt::Unit_Is_Open(10));
}

}  // namespace

namespace {

// The .hkl file of a refinement of integrated intensities (Hkl 4) is read back by the format its
// head gives (3i4,2f14.4,...): an F2 too wide for f14.4 (a pattern of large counts, a tiny
// scale) keeps its fourteen columns with an exponent, which the format's F field reads, where
// it was fourteen asterisks.
TEST_F(Bragg_Intensities, IntegratedIntensityRecordsKeepTheirColumnsForAnyF2) {
    for (const float ff : {5.0e11f, -3.25e13f}) {
        Build({{1, 1, 1, -2, 3, 20.0f, 0.3f, ff}}, 1, 1.5f, 1.0);
        Phase_Flags.Phase_Name(1) = "tiny";
        Phase_Flags.Space_Group_Symbol(1) = "P 1";
        Pattern_Block.Lambda(1, 1) = 1.5403f;
        Pattern_Block.Fou(1) = 0;
        Pattern_Block.Hkl(1) = 4;
        const auto lines = Phase_Block_File(10, dir_ / "job.hkl");
        ASSERT_EQ(lines.size(), 5u) << ff;
        const std::string& record = lines[4];
        EXPECT_EQ(record.find('*'), std::string::npos) << record;
        ASSERT_EQ(record.size(), 12u + 14u + 14u + 4u) << record;
        EXPECT_EQ(record.substr(0, 12), "   1  -2   3") << record;
        const double f2 = std::strtod(record.substr(12, 14).c_str(), nullptr);
        EXPECT_NEAR(f2, ff, 1.0e-5 * std::fabs(ff)) << record;
        EXPECT_EQ(record.substr(40), "   1") << record;
    }
}

}  // namespace

namespace {

// A profile-matching phase writes its reflection file on unit 16; when that is the reflection
// file the run read, the user's file is kept as <name>.bak first.
TEST_F(Bragg_Intensities, ProfileMatchingFileKeepsTheFileTheRunRead) {
    Build({{1, 1, 1, -2, 3, 20.0f, 0.3f, 50.0f}, {1, 2, 2, 0, 0, 30.0f, 0.3f, 8.0f}}, 1, 1.5f, 1.0);
    auto& pb = Pattern_Block;
    pb.Job(1) = 2;
    Phase_Flags.Jbt(1) = 2;
    Phase_Flags.Phase_Name(1) = "matched";
    Phase_Flags.Space_Group_Symbol(1) = "P m m m";
    pb.Lambda(1, 1) = 1.5403f;
    const float cell[] = {5.1f, 6.2f, 7.3f, 90.0f, 90.0f, 90.0f};
    for (int i = 1; i <= 6; ++i) pb.Phase_Pattern_Cell(1, i, 1) = cell[i - 1];
    Run_File_Names(0) = (dir_ / "job").string();
    const fs::path read = dir_ / "job1.hkl";
    std::ofstream(read) << "the user's reflections\n";
    Open_Run_File(6, 1, 1);  // the run reads the phase's reflections from job1.hkl
    ASSERT_FALSE(Engine_Error);
    rt::Close_Unit(15);
    End_Run_Tables t;
    t.Reset(1);
    Write_Phase_Block(1, 1, t);
    EXPECT_FALSE(rt::Unit_Is_Open(16));
    EXPECT_EQ(File_Text(dir_ / "job1.hkl.bak"), "the user's reflections\n");
    char rec[120];
    // Jbt 2 lists intensities: Icalc / D = 1.5 x 2 x 50; the deviation at least 0.002; only
    // kind 1.
    std::snprintf(rec, sizeof rec, "%4d%4d%4d%5d%15.3f%15.3f %12.4f %12.4f", 1, -2, 3, 4, 150.0,
                  0.002, 20.0, 0.3);
    EXPECT_EQ(Lines(File_Text(read)),
              (std::vector<std::string>{
                  " Pattern#  1 Phase No:   1 matched              Lambda:  1.540300 CELL:     "
                  "5.1000    6.2000    7.3000   90.0000   90.0000   90.0000",
                  "       2       0    0.00  SPGr: P m m m  <-- The number of effective "
                  "reflections may be lower",
                  rec}));
    rt::Flush_Unit(Message_Test_Unit);
    EXPECT_NE(File_Text(dir_ / "messages.txt").find("is kept as " + read.string() + ".bak"),
              std::string::npos);
    Run_File_Names(0).clear();
}

}  // namespace

namespace {

// A reflection inside an excluded region, or beyond Thmax, is neither counted nor listed; with
// Dum 3 one whose window (Wdt x H) reaches into a region is left out too.
// A refined pattern's reflection file gives the intensities the listing and the Bragg R-factor
// take: Icalc inside the reflection's window of +-6 H, the Lorentzian's 2 atan(12) / pi of the
// whole 1.5 x 2 x 50 (Hkl 1, with Iobs - Icalc 0 where the observed profile is the calculated
// one, and Hkl 3).
TEST_F(Bragg_Intensities, ReflectionFileIntensitiesAreThoseOfTheWindow) {
    Build({{1, 1, 1, -2, 3, 30.0f, 0.3f, 50.0f}}, 1, 1.5f, 1.0);
    Phase_Flags.Phase_Name(1) = "tiny";
    Phase_Flags.Space_Group_Symbol(1) = "P 1";
    const double window = 150.0 * 2.0 * std::atan(12.0) / 3.14159265358979;
    for (const int hkl : {1, 3}) {
        Pattern_Block.Hkl(1) = hkl;
        const auto lines = Phase_Block_File(10, dir_ / "job.hkl");
        ASSERT_GE(lines.size(), 4u) << "Hkl " << hkl;
        const std::string& record = lines[3];
        if (hkl == 1) {
            // (i3,3i4,i6,f10.6,f10.3,f10.6,3f9.1): ..., Iobs, Icalc, Iobs - Icalc.
            ASSERT_GE(record.size(), 78u);
            EXPECT_NEAR(std::stod(record.substr(51, 9)), window, 0.3);
            EXPECT_NEAR(std::stod(record.substr(60, 9)), window, 0.3);
            EXPECT_EQ(record.substr(69, 9), "      0.0");
        } else {
            // (3i4,i8,3f12.4,f16.4,i5): ..., position, intensity, code.
            ASSERT_GE(record.size(), 77u);
            EXPECT_NEAR(std::stod(record.substr(56, 16)), window, 0.3);
        }
    }
}

TEST_F(Bragg_Intensities, ExcludedRegionsAndTheirMarginWithDum3) {
    Build({{1, 1, 1, 0, 0, 20.0f, 0.3f, 50.0f},
           {1, 1, 1, 1, 0, 25.0f, 0.3f, 50.0f},
           {1, 1, 1, 1, 1, 35.0f, 0.3f, 50.0f},
           {1, 1, 2, 0, 0, 59.99f, 0.3f, 50.0f}},
          1, 1.0f, 1.0);
    auto& pb = Pattern_Block;
    pb.Nex(1) = 2;
    pb.Excl_Low(1, 1) = 19.5f, pb.Excl_High(1, 1) = 20.5f;
    pb.Excl_Low(2, 1) = 25.9f, pb.Excl_High(2, 1) = 26.5f;  // 0.9 above 25, within 6 x 0.3
    for (const int dum : {0, 3}) {
        Run_Controls.Dum = dum;
        const End_Run_Tables t = Phase_Block_On_New_Listing();
        std::vector<std::string> positions;
        for (const auto& l : Unit_Lines(Listing_Unit))
            if (l.size() > 60 && l.substr(7, 4) == "   1") positions.push_back(l.substr(52, 12));
        const std::vector<std::string> expect =
            dum == 3 ? std::vector<std::string>{"      35.000"}
                     : std::vector<std::string>{"      25.000", "      35.000"};
        EXPECT_EQ(positions, expect) << "Dum " << dum;
        // Each counted reflection adds the same window intensity 2 x 50 x 2 atan(12) / pi.
        const double window = 2.0 * std::atan(12.0) / 3.14159265358979;
        EXPECT_NEAR(t.Sum_Iobs[1][0], expect.size() * 100.0 * window, 0.3) << "Dum " << dum;
    }
}

}  // namespace

namespace {

// Phase 10 does not fit the one-digit phase field of the BRAG record: an asterisk, no overrun.
TEST_F(Bragg_Intensities, TenthPhaseShowsAsAsteriskOnTheParameterFile) {
    Phase_Flags.Nph = 10;
    End_Run_Tables t;
    t.Reset(1);
    Weight_Fractions w;
    Run_Controls.Rpa = 1;
    Write_Bragg_Summary(1, w, t);
    const auto rpa = Unit_Lines(Rpa_Unit);
    ASSERT_EQ(rpa.size(), 10u);
    EXPECT_EQ(rpa[8].substr(0, 5), "BRAG9");
    EXPECT_EQ(rpa[9].substr(0, 5), "BRAG*");
    EXPECT_EQ(rpa[9].size(), rpa[8].size());
}

}  // namespace
