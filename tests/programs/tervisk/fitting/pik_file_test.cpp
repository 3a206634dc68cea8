// The peak-fitting parameter file: both variants read into the fitting tables, the reader's
// failures and limits, and a file written after a fit read back to the same tables.

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "fitting/tvsk_cw_fit.h"
#include "fitting/tvsk_peak_fit.h"
#include "fitting/tvsk_pik_file.h"
#include "profiles/tvsk_fitting.h"
#include "programs/tervisk/tervisk_test_support.h"
#include "support/number_inventory_window.h"

namespace {

using namespace tervisk;
using tervisk_test::Workbench_Test;

std::string Fmt(const char* f, double a, double b) {
    char s[128];
    std::snprintf(s, sizeof s, f, a, b);
    return s;
}

std::string I6(int i) {
    char s[32];
    std::snprintf(s, sizeof s, "%6d", i);
    return s;
}

const char* const CW_Header =
    "! Ang_init   Ang_fin  Nbac Npeak  Ncyc   Inte  Inst  Jobt  Cont Weight Corr Constr   Percent";

// A constant-wavelength file with nbac background points from 9.5 to 21 degrees; `range` is
// the range line, `header` the line after the title.
std::string CW_File(int nbac, std::string range = "", std::string header = CW_Header) {
    if (range.empty())
        range = "   10.0000   20.0000" + I6(nbac) +
                "     2    30     0     0     0     0    60     0     0";
    std::string t = "FAP window\n" + header + "\n" + range + "\n";
    t += "    1.540560    1.544390  <=  Lambda1 & Lambda2\n"
         "!  Global Profile Parameters:\n"
         "      0.500000     0     <= Kalph2/Kalph1 ratio  &  Flag \n"
         "      0.020000     1     <= Asymmetry-1(S_L)     &    '  \n"
         "      0.010000     0     <= Asymmetry-2(D_L)     &    '  \n"
         "  ! an indented comment between value lines\n"
         "      0.010000     0     <= Parameter  U         &    '  \n"
         "     -0.005000     0     <= Parameter  V         &    '  \n"
         "      0.003000     1     <= Parameter  W         &    '  \n"
         "      0.000000     0     <= Parameter  Z         &    '  \n"
         "      0.400000     1     <= Parameter Eta0       &    '  \n"
         "      0.001000     0     <= Parameter  X         &    '  \n"
         "!  Background Parameters:\n";
    for (int i = 0; i < nbac; ++i) {
        const double x = 9.5 + 11.5 * i / std::max(1, nbac - 1);
        t += Fmt("%14.4f%14.4f", x, 200.0 + i) + I6(1 - i % 2) + "\n";
    }
    t += "!  Reflection Parameters:\n"
         "     12.000000      1000.000      0.010000      0.000000  1  1  1  0\n"
         "     17.000000      2000.000     -0.010000      0.050000  1  1  0  0\n"
         "!  Chi2 =       1.234000\n";
    return t;
}

class Pik_File : public Workbench_Test {
  protected:
    void SetUp() override {
        Workbench_Test::SetUp();
        Clear_Fitting_Data();
        Peak_Fit().Fit_Conditions = quarnel::LM_Conditions{};
    }
    bool Read(const std::string& text) {
        console_test::Write_File(Path("job.pik"), text);
        bool error = false;
        Read_PIK_File(Path("job.pik"), error);
        return !error;
    }
};

TEST_F(Pik_File, reads_a_constant_wavelength_file_into_the_tables) {
    ASSERT_TRUE(Read(CW_File(3)));
    const Fitting_Tables& t = Fitting();
    const Peak_Fit_Data& d = Peak_Fit();
    EXPECT_EQ(d.Fit_Title, "FAP window");
    // The background points widen the range: 10..20 with points from 9.5 to 21.
    EXPECT_FLOAT_EQ(t.Fit_Range_Low_X, 9.5f);
    EXPECT_FLOAT_EQ(t.Fit_Range_High_X, 21.0f);
    EXPECT_EQ(d.N_Fit_Background, 3);
    EXPECT_EQ(Store().N_Background_Points, 3);
    EXPECT_EQ(t.N_Fit_Peaks, 2);
    EXPECT_EQ(Store().N_Selected_Peaks, 2);
    EXPECT_EQ(d.Fit_Conditions.ncyc, 30);
    EXPECT_EQ(d.Fit_Conditions.corrmax, 60);
    EXPECT_FLOAT_EQ(t.Fit_Lambda[1], 1.54056f);
    EXPECT_FLOAT_EQ(t.Fit_Ka_Ratio, 0.5f);
    EXPECT_FLOAT_EQ(t.Fit_Asym_Params[1], 0.02f);
    EXPECT_EQ(t.Fit_Asym_Flags[1], 1);
    EXPECT_FLOAT_EQ(t.Fit_Global_Params[3], 0.003f);
    EXPECT_EQ(t.Fit_Global_Flags[5], 1);
    EXPECT_FLOAT_EQ(t.Background_Points[2].Value, 201.0f);
    EXPECT_EQ(d.Background_Codes[2], 0);
    EXPECT_FLOAT_EQ(t.Fit_Peaks[2].Intensity, 2000.0f);
    EXPECT_FLOAT_EQ(t.Fit_Peaks[2].Eta_Shift, 0.05f);
    EXPECT_EQ(t.Fit_Peaks[1].Flags[3], 1);
    EXPECT_EQ(t.Fit_Peaks[2].Flags[3], 0);
    EXPECT_EQ(t.Fit_Peaks[2].Active, 1);
    EXPECT_TRUE(d.Intensities_Integrated);
    EXPECT_TRUE(boxes.empty());
}

// The reader's cases, one row each: what the file holds, whether it reads, and the message.
TEST_F(Pik_File, reader_cases) {
    std::string tof_like = CW_File(3, "", "! a header comment without the word");
    struct Case {
        const char* what;
        std::string text;
        bool ok;
        const char* message;
        int line;  // the line the message names (comment lines counted): the counts' own line
                   // for a count, the line that does not read for the others
    } cases[] = {
        {"120 background points", CW_File(120), true, "", 0},
        {"121 background points", CW_File(121), false,
         " => Error: too many background parameters ! ", 3},
        {"a range line of eleven values", CW_File(3, "   10.0000   20.0000     3     2    30     0     0     0     0    60     0"),
         false, " => Error at reading: tof/2theta_ini, tof/2theta_fin, n_ba, etc ! ", 3},
        {"correlation 0 gives 50", CW_File(3, "   10.0000   20.0000     3     2    30     0     0     0     0     0     1     5"),
         true, "", 0},
        {"a peak count beyond the table", CW_File(3, "   10.0000   20.0000     3   301    30     0     0     0     0    60     0     0"),
         false, " => Error: wrong number of background points or peaks ! ", 3},
        {"a value line that is not a number", [] {
             std::string t = CW_File(3);
             t.replace(t.find("      0.003000     1"), 20, "      0.0o3000     1");
             return t;
         }(), false, " => Error at reading global parameter: 0.0o3000     1     <= Parameter  W         &    '", 12},
        {"a peak line cut short", [] {
             std::string t = CW_File(3);
             t.replace(t.find("  1  1  0  0\n"), 13, "\n");
             return t;
         }(), false, " => Error at reading peak parameter 2 of the 2 that line 3 counts: 17.000000      2000.000     -0.010000      0.050000", 22},
        // A count too large for the lines that follow names its own line as well.
        {"a background count beyond the points given", CW_File(3, "   10.0000   20.0000     5     2    30     0     0     0     0    60     0     0"),
         false, " => Error at reading background parameter 4 of the 5 that line 3 counts: 12.000000      1000.000      0.010000      0.000000  1  1  1  0", 21},
        {"a missing file", "", false, "ERROR opening the file: ", 0},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        Clear_Fitting_Data();
        boxes.clear();
        bool ok = false;
        if (std::string(c.what) == "a missing file") {
            bool error = false;
            Read_PIK_File(Path("none.pik"), error);
            ok = !error;
        } else {
            ok = Read(c.text);
        }
        EXPECT_EQ(ok, c.ok);
        if (!c.ok) {
            ASSERT_EQ(boxes.size(), 1u);
            std::string want = c.message;
            while (!want.empty() && want.back() == ' ') want.pop_back();
            EXPECT_NE(boxes[0].find(want), std::string::npos) << boxes[0];
            if (c.line == 0) continue;
            const std::string place =
                " (file " + Path("job.pik") + ", line " + std::to_string(c.line) + ")";
            EXPECT_TRUE(boxes[0].ends_with(place)) << boxes[0];
        }
    }
    // Corr 0 read as 50, Constr 1 set; a later file with Constr 0 leaves it on.
    ASSERT_TRUE(Read(CW_File(3, "   10.0000   20.0000     3     2    30     0     0     0     0     0     1     5")));
    EXPECT_EQ(Peak_Fit().Fit_Conditions.corrmax, 50);
    EXPECT_TRUE(Peak_Fit().Fit_Conditions.constr);
    ASSERT_TRUE(Read(CW_File(3)));
    EXPECT_TRUE(Peak_Fit().Fit_Conditions.constr);
    // Without "Ang_init" after the title the file is taken for time of flight: the wavelength
    // line gives the d-to-TOF coefficient and the ratio line the first global line.
    Clear_Fitting_Data();
    Read(tof_like);
    EXPECT_FLOAT_EQ(Fitting().Fit_Dtt1, 1.54056f);
    EXPECT_FLOAT_EQ(Fitting().Fit_Global_Params[1], 0.5f);
}

TEST_F(Pik_File, a_written_file_reads_back_to_the_same_tables) {
    for (bool cw : {true, false}) {
        SCOPED_TRACE(cw ? "constant wavelength" : "time of flight");
        Clear_Fitting_Data();
        Fitting_Tables& t = Fitting();
        Peak_Fit_Data& d = Peak_Fit();
        auto& v = d.Fit_State;
        const int globals = cw ? 9 : 6, per = cw ? 4 : 6, nbac = 3, npeaks = 2;
        d.N_Fit_Background = nbac;
        t.Fit_Range_Low_X = cw ? 10.0f : 5000.0f;
        t.Fit_Range_High_X = cw ? 20.0f : 9000.0f;
        t.Fit_Lambda = {0.0f, 1.5406f, 1.5444f};
        t.Fit_Dtt1 = 7000.5f;
        d.Fit_Conditions.ncyc = 25;
        d.Fit_Conditions.corrmax = 70;
        v.npar = globals + nbac + per * npeaks;
        for (int i = 1; i <= v.npar; ++i) {
            v.value(i) = 0.125f * static_cast<float>(i) + (i > globals + nbac ? 100.0f : 0.0f);
            v.code(i) = static_cast<std::int16_t>(i % 2);
        }
        for (int i = 1; i <= nbac; ++i)
            t.Background_Points[static_cast<std::size_t>(i)].Position =
                t.Fit_Range_Low_X + (t.Fit_Range_High_X - t.Fit_Range_Low_X) * (i - 1) / 2.0f;
        if (cw)
            Write_CW_PIK_File(1.5f, Path("sample.dat"), "  a title  ");
        else
            Write_TOF_PIK_File(1.5f, Path("sample.dat"), "  a title  ");
        const auto vector = v;
        Clear_Fitting_Data();
        bool error = false;
        Read_PIK_File(Path("sample_new.pik"), error);
        ASSERT_FALSE(error) << (boxes.empty() ? "" : boxes.back());
        EXPECT_EQ(d.Fit_Title, "a title");
        EXPECT_EQ(t.N_Fit_Peaks, npeaks);
        EXPECT_EQ(d.N_Fit_Background, nbac);
        EXPECT_EQ(d.Fit_Conditions.ncyc, 25);
        if (cw) {
            EXPECT_FLOAT_EQ(t.Fit_Ka_Ratio, vector.value(1));
            EXPECT_EQ(t.Fit_Ka_Ratio_Flag, vector.code(1));
            EXPECT_FLOAT_EQ(t.Fit_Asym_Params[2], vector.value(3));
        }
        for (int i = 1; i <= 6; ++i) {
            const int q = cw ? 3 + i : i;
            EXPECT_NEAR(t.Fit_Global_Params[static_cast<std::size_t>(i)], vector.value(q), 1e-4);
            EXPECT_EQ(t.Fit_Global_Flags[static_cast<std::size_t>(i)], vector.code(q));
        }
        for (int i = 1; i <= nbac; ++i) {
            EXPECT_NEAR(t.Background_Points[static_cast<std::size_t>(i)].Value, vector.value(globals + i), 1e-4);
            EXPECT_EQ(d.Background_Codes[static_cast<std::size_t>(i)], vector.code(globals + i));
        }
        for (int k = 1; k <= npeaks; ++k) {
            const Fit_Peak_Record& p = t.Fit_Peaks[static_cast<std::size_t>(k)];
            const int q = globals + nbac + per * (k - 1);
            EXPECT_NEAR(p.Position, vector.value(q + 1), 1e-4);
            EXPECT_NEAR(p.Intensity, vector.value(q + 2), 1e-3);
            EXPECT_NEAR(p.Width_Shift, vector.value(q + 3), 1e-4);
            EXPECT_EQ(p.Active, 1);
            for (int c = 1; c <= per; ++c) EXPECT_EQ(p.Flags[static_cast<std::size_t>(c)], vector.code(q + c));
            if (!cw) {
                EXPECT_NEAR(p.Alpha_Shift, vector.value(q + 4), 1e-4);
                EXPECT_NEAR(p.Beta_Shift, vector.value(q + 5), 1e-4);
                EXPECT_NEAR(p.Eta_Shift, vector.value(q + 6), 1e-4);
            }
        }
        EXPECT_TRUE(d.Intensities_Integrated);
    }
}

TEST(Fit_Base_Name, cases) {
    EXPECT_EQ(Fit_Base_Name("C:\\data\\sample.dat"), "C:\\data\\sample");
    EXPECT_EQ(Fit_Base_Name("sample"), "sample");
    EXPECT_EQ(Fit_Base_Name("a.b.xy"), "a.b");
    EXPECT_EQ(Fit_Base_Name(".hidden  "), ".hidden");
}

// Every kind of numeric field of a constant-wavelength file, in one table: the range, a
// wavelength, a global parameter and its code, a background point, a peak's values. Each
// damaged form of a number is refused with the file and the line; each valid form is read as
// its plain value (a code is an integer); the writer's texts after the values are passed over.
TEST_F(Pik_File, EveryNumberOfAPikFileIsReadWholeOrRefused) {
    namespace inv = number_inventory;
    inv::Program p;
    p.job = {{"job.pik", CW_File(0)}};
    p.run = [] {
        return inv::Boxed_Run([] {
            Clear_Fitting_Data();
            bool error = false;
            Read_PIK_File("job.pik", error);
            return error ? 1 : 0;
        });
    };
    const Fitting_Tables& t = Fitting();
    const std::vector<inv::Field> fields = {
        {"job.pik", "   10.0000   {}     0     2    30     0     0     0     0    60     0     0",
         "20.0000", inv::Plain, [&t] { return t.Fit_Range_High_X; }},
        {"job.pik", "    1.540560    {}  <=  Lambda1 & Lambda2", "1.544390", inv::Plain,
         [&t] { return t.Fit_Lambda[2]; }},
        {"job.pik", "      {}     1     <= Asymmetry-1(S_L)     &    '  ", "0.020000", inv::Plain,
         [&t] { return t.Fit_Asym_Params[1]; }},
        {"job.pik", "      0.003000     {}     <= Parameter  W         &    '  ", "1",
         inv::Integer},
        {"job.pik", "     12.000000      {}      0.010000      0.000000  1  1  1  0", "1000.000",
         inv::Plain, [&t] { return t.Fit_Peaks[1].Intensity; }},
        {"job.pik", "     17.000000      2000.000     -0.010000      {}  1  1  0  0", "0.050000",
         inv::Plain, [&t] { return t.Fit_Peaks[2].Eta_Shift; }},
    };
    inv::Check_Inventory(p, fields);
}

// Every number of a constant-wavelength file at the largest and smallest values its reader takes
// and just beyond: a file that is read leaves what the fitting shows of it whole and finite, and a
// value beyond is refused with the file and the line.
TEST_F(Pik_File, EveryNumberOfAPikFileAtItsExtremesIsReadWholeOrRefused) {
    namespace inv = number_inventory;
    inv::Program p;
    p.job = {{"job.pik", CW_File(0)}};
    p.run = [] {
        return inv::Boxed_Run([] {
            Clear_Fitting_Data();
            bool error = false;
            Read_PIK_File("job.pik", error);
            return error ? 1 : 0;
        });
    };
    // The numbers of the value lines: those of the comments ("!  Chi2 = ...") are not read.
    std::vector<inv::Field> fields;
    for (const inv::Field& f : inv::Every_Number(p, "job.pik"))
        if (f.line.find_first_not_of(' ') == std::string::npos ||
            f.line[f.line.find_first_not_of(' ')] != '!')
            fields.push_back(f);
    inv::Check_Extremes(p, fields);
}

}  // namespace
