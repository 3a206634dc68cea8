// The files the workbench reads with readers of its own, in one table: the resolution file of
// the fitting dialogs, the calculated-pattern file, a generic graph's file, the peak-fitting file,
// an efficiency file and the preferences file. A tab, a no-break space, a form feed or a vertical
// tab reads as the blank it stands for; a NUL or a carriage return within a line is refused with
// the file and the line, the preferences read before kept; a misspelt keyword of the resolution
// file is named with its line and word.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "base/tvsk_preferences.h"
#include "fitting/tvsk_peak_fit.h"
#include "fitting/tvsk_pik_file.h"
#include "plot/tvsk_generic.h"
#include "profiles/tvsk_fitting.h"
#include "profiles/tvsk_irf_file.h"
#include "profiles/tvsk_prf.h"
#include "profiles/tvsk_profile_tools.h"
#include "programs/tervisk/tervisk_test_support.h"
#include "support/window_readers.h"

namespace {

using namespace tervisk;
namespace wr = window_readers;
namespace fs = std::filesystem;

// Seven significant digits are enough for the values in the sample files to print as they are
// written there: 1.54056f gives "1.54056" and -0.005f gives "-0.005". The readings below can so be
// compared as plain text.
std::string F(float v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.7g", static_cast<double>(v));
    return b;
}

// Each method taking a file name runs one reader and turns its outcome into the same three parts:
// `read` for success, `said` for the messages, `values` for what the program holds afterwards.
// That common form lets the shared checks treat formats alike whose readers report in different
// ways, some by message boxes, some by a message argument, some by an error number and some by a
// bool.
class Workbench_Lines : public tervisk_test::Workbench_Test {
  protected:
    // The boxes shown while `read` runs.
    template <class Read>
    std::string Boxes_While(Read&& read) {
        // Boxes of earlier readings stay in the list, so the count is taken first and the loop
        // starts there. With two boxes already present and one raised by `read`, it begins at
        // index 2 and returns that one message, ended by a newline.
        const std::size_t before = boxes.size();
        read();
        std::string said;
        for (std::size_t k = before; k < boxes.size(); ++k) said += boxes[k] + "\n";
        return said;
    }

    // This reader reports by boxes and an error number, 0 meaning success. The values are taken
    // from the shared record after the call whatever the outcome, so after a refusal the text
    // shows what the record then holds.
    wr::Reading Resolution(const std::string& file) {
        wr::Reading r;
        int error = 0;
        r.said = Boxes_While([&] { Load_IRF_File((fs::current_path() / file).string(), error); });
        r.read = error == 0;
        const IRF_Record& d = IRF_Data();
        r.values = "title " + d.Title + "\njob " + std::to_string(d.Job_Type) + "\nwave " +
                   F(d.Wave[0]) + " " + F(d.Wave[1]) + " " + F(d.Wave[2]) + "\nasym " +
                   F(d.Asym[0]) + " " + F(d.Asym[1]) + "\nrange " + F(d.Range[0]) + " " +
                   F(d.Range[1]) + " " + F(d.Range[2]) + "\nrkk " + F(d.Rkk) + "\ngeom " +
                   std::to_string(d.Geom_Code) + " " + F(d.Geom_Value) + "\nsix " +
                   std::to_string(d.Six_Count) + " " + F(d.Six_Table[0][0]) + " " +
                   F(d.Six_Table[0][4]) + "\n";
        // The flags are added as digits with nothing between them. Two readings with equal numbers
        // but different flags therefore still give different texts.
        for (const int found : d.Found) r.values += std::to_string(found);
        return r;
    }

    // The pattern and its extras are local and new on each call, so nothing of an earlier file can
    // show in the values. The reader hands back its message itself, so no boxes need collecting
    // here.
    wr::Reading Calculated(const std::string& file) {
        wr::Reading r;
        Diffraction_Pattern p;
        Profile_Extras e;
        std::string message;
        r.read = Read_PRF_File(file, p, e, message);
        r.said = message;
        r.values = "title " + p.title + "\npoints " + std::to_string(p.npts) + "\n";
        // Points are numbered from 1, as in the program's own arrays. If npts stays 0 the loop
        // adds nothing and the text ends with "points 0".
        for (int i = 1; i <= p.npts; ++i)
            r.values += F(p.x(i)) + " " + F(p.y(i)) + " " + F(p.ycalc(i)) + "\n";
        return r;
    }

    wr::Reading Graph(const std::string& file) {
        wr::Reading r;
        // The store behind Generic() outlives the call, so it is reset before each reading.
        // Otherwise plots of the file read before could be taken for this one's.
        Reset_Generic_Graphics();
        int status = 0;
        r.said = Boxes_While([&] { status = Read_GDF_File((fs::current_path() / file).string()); });
        r.read = status == 0;
        const Generic_Store& g = Generic();
        r.values = "title " + g.Gen_Title + "\nx " + g.Gen_Legend_X + "\ny " + g.Gen_Legend_Y +
                   "\ntype " + g.Gen_Plot_Type + "\nplots " + std::to_string(g.Gen_NPlots) + "\n";
        // One line for each plot: its label, then its points as x,y pairs. For the first plot of
        // Graph_File the pairs are 10,100 20,110 30,120. The third number on its first row is not
        // part of the text.
        for (int k = 1; k <= g.Gen_NPlots; ++k) {
            r.values += g.Gen_Label[static_cast<std::size_t>(k)];
            for (int i = 1; i <= g.Gen_NPoints[static_cast<std::size_t>(k)]; ++i)
                r.values += " " + F(g.Gen_X(i, k)) + "," + F(g.Gen_Y(i, k));
            r.values += "\n";
        }
        return r;
    }

    wr::Reading Peaks(const std::string& file) {
        wr::Reading r;
        // The peak-fitting data are shared between calls, in Fitting() and Peak_Fit(). They are
        // cleared before the reader runs, so that the values below are not those of an earlier
        // file.
        Clear_Fitting_Data();
        bool error = false;
        r.said = Boxes_While([&] { Read_PIK_File((fs::current_path() / file).string(), error); });
        r.read = !error;
        const Fitting_Tables& t = Fitting();
        const Peak_Fit_Data& d = Peak_Fit();
        r.values = "title " + d.Fit_Title + "\nrange " + F(t.Fit_Range_Low_X) + " " +
                   F(t.Fit_Range_High_X) + "\ncycles " + std::to_string(d.Fit_Conditions.ncyc) +
                   "\nlambda " + F(t.Fit_Lambda[1]) + " " + F(t.Fit_Lambda[2]) + "\nratio " +
                   F(t.Fit_Ka_Ratio) + "\n";
        for (std::size_t i = 1; i <= 6; ++i)
            r.values +=
                F(t.Fit_Global_Params[i]) + " " + std::to_string(t.Fit_Global_Flags[i]) + "\n";
        // Both loops run to the counts held after the reading, and not to fixed numbers. A
        // background point or a peak that is lost or added therefore changes the number of lines
        // in the text as well as the values.
        for (int i = 1; i <= d.N_Fit_Background; ++i)
            r.values += "background " + F(t.Background_Points[std::size_t(i)].Position) + " " +
                        F(t.Background_Points[std::size_t(i)].Value) + "\n";
        for (int j = 1; j <= t.N_Fit_Peaks; ++j)
            r.values += "peak " + F(t.Fit_Peaks[std::size_t(j)].Position) + " " +
                        F(t.Fit_Peaks[std::size_t(j)].Intensity) + " " +
                        std::to_string(t.Fit_Peaks[std::size_t(j)].Flags[3]) + "\n";
        return r;
    }

    // The count of entries, 3, is fixed in the call, so a sample file for this reader has to hold
    // three rows.
    wr::Reading Efficiency(const std::string& file) {
        wr::Reading r;
        std::vector<float> shift, eff;
        std::string message;
        r.read = Read_Efficiency_File(file, 3, shift, eff, message);
        r.said = message;
        // The two vectors are not assumed to be equally long. Where `shift` has no entry i, 0 is
        // shown in its place and nothing is read beyond its end.
        for (std::size_t i = 0; i < eff.size(); ++i)
            r.values += F(i < shift.size() ? shift[i] : 0.0f) + " " + F(eff[i]) + "\n";
        return r;
    }

    // Nothing is reset before this reading, unlike in Graph() and Peaks(). A refused file has to
    // leave the preferences as they were, and a reset here would wipe out the very state that the
    // test compares.
    wr::Reading Preferences(const std::string& file) {
        wr::Reading r;
        std::string message;
        r.read = Read_Preferences(file, message);
        r.said = message;
        const Plot_Preferences& p = Pref();
        r.values = "main " + std::to_string(p.MainWin_Width) + " " +
                   std::to_string(p.MainWin_Height) + " " + std::to_string(p.Title_Background) +
                   "\nengine " + p.Engine_Exe + "\nmulti " + p.Title_Multi + "\nprf " +
                   std::to_string(p.PRF_Calc_Colour) + " " + std::to_string(p.PRF_Calc_Pitch) +
                   "\n";
        return r;
    }
};

const std::string Resolution_File =
    "laboratory x-rays\n"
    "! a comment\n"
    "JOBT NEUT\n"
    "WAVE 1.54056 1.54439 0.5\n"
    "ASYM 0.03 0.02\n"
    "THRG 10 0.02 120\n"
    "RKK 0.8\n"
    "GEOM SYNC  0.95\n"
    "  0.01 -0.005 0.003 0.001 0.4 0.0\n";

TEST_F(Workbench_Lines, TheResolutionFile) {
    const wr::Reader irf = [this](const std::string& f) { return Resolution(f); };
    wr::Check_Separators(irf, "lab.v1.irf", Resolution_File);
    wr::Check_Line_Faults(irf, "lab.v1.irf", Resolution_File);
    // The keyword lines: the title's words and the bare numbers are none.
    wr::Check_Misspelt(irf, "lab.v1.irf", Resolution_File,
                       {.keyword_line = [](int line, const std::string&) { return line >= 3; }});
    wr::Check_Keyword_Ends(
        irf, "lab.v1.irf", Resolution_File,
        {.keyword_line = [](int line, const std::string&) { return line >= 3; }});
    // A word the reader knows nothing of, on a line of its own, is named and the rest read.
    failed_runs::Dotted_Folder folder;
    console_test::Write_File("lab.v1.irf", Resolution_File + "WAVELENGTH 1.5\n");
    const wr::Reading got = Resolution("lab.v1.irf");
    EXPECT_TRUE(got.read) << got.said;
    EXPECT_TRUE(number_inventory::Names_Line(got.said, "lab.v1.irf", 10)) << got.said;
    EXPECT_NE(got.said.find("WAVELENGTH"), std::string::npos) << got.said;
}

const std::string Calculated_File =
    "Title: alumina at 300 K\n"
    "3111   1.0000   0.0000\n"
    "  12.000  10.000 1.00000       8       0\n"
    "  1      3   1.54060   1.54060   0.00000   0.00000   0.00000\n"
    "    1    0\n"
    "10.0000 20.0000 30.0000\n"
    " 9.0000 19.0000 31.0000\n"
    " 159547777\n"
    "  11.000\n"
    "       1\n"
    "   11.50   12.00\n";

TEST_F(Workbench_Lines, TheCalculatedPatternFile) {
    const wr::Reader prf = [this](const std::string& f) { return Calculated(f); };
    wr::Check_Separators(prf, "alumina.v1.prf", Calculated_File);
    wr::Check_Line_Faults(prf, "alumina.v1.prf", Calculated_File);
}

// The counts agree with what follows them: N_PLOTS 2 with the two blocks, N_POINTS 3 and N_POINTS
// 2 with the rows in each. Adding a row or a block means changing its count too.
const std::string Graph_File =
    "! a hand-written file\n"
    "TITLE  Cell volume against temperature\n"
    "N_PLOTS 2\n"
    "LEGEND_X Temperature (K)\n"
    "LEGEND_Y Volume\n"
    "{/ heating run\n"
    "N_POINTS 3\n"
    "10 100 2\n"
    "20 110\n"
    "30 120\n"
    "/}\n"
    "{/ cooling run\n"
    "N_POINTS 2\n"
    "15 105 1\n"
    "25 115 1\n"
    "/}\n";

TEST_F(Workbench_Lines, AGenericGraphFile) {
    const wr::Reader gdf = [this](const std::string& f) { return Graph(f); };
    wr::Check_Separators(gdf, "cell.v1.gdf", Graph_File);
    wr::Check_Line_Faults(gdf, "cell.v1.gdf", Graph_File);
}

// The third and fourth numbers of the first data line, under Nbac and Npeak, are both 2 and agree
// with the two background rows and the two reflection rows further down. They have to change
// together with those rows.
const std::string Peaks_File =
    "FAP window\n"
    "! Ang_init   Ang_fin  Nbac Npeak  Ncyc   Inte  Inst  Jobt  Cont Weight Corr Constr   Percent\n"
    "   10.0000   20.0000     2     2    30     0     0     0     0    60     0     0\n"
    "    1.540560    1.544390  <=  Lambda1 & Lambda2\n"
    "!  Global Profile Parameters:\n"
    "      0.500000     0     <= Kalph2/Kalph1 ratio  &  Flag\n"
    "      0.020000     1     <= Asymmetry-1(S_L)     &    '\n"
    "      0.010000     0     <= Asymmetry-2(D_L)     &    '\n"
    "      0.010000     0     <= Parameter  U         &    '\n"
    "     -0.005000     0     <= Parameter  V         &    '\n"
    "      0.003000     1     <= Parameter  W         &    '\n"
    "      0.000000     0     <= Parameter  Z         &    '\n"
    "      0.400000     1     <= Parameter Eta0       &    '\n"
    "      0.001000     0     <= Parameter  X         &    '\n"
    "!  Background Parameters:\n"
    "        9.5000      200.0000     1\n"
    "       21.0000      201.0000     0\n"
    "!  Reflection Parameters:\n"
    "     12.000000      1000.000      0.010000      0.000000  1  1  1  0\n"
    "     17.000000      2000.000     -0.010000      0.050000  1  1  0  0\n"
    "!  Chi2 =       1.234000\n";

TEST_F(Workbench_Lines, ThePeakFittingFile) {
    const wr::Reader pik = [this](const std::string& f) { return Peaks(f); };
    wr::Check_Separators(pik, "fap.v1.pik", Peaks_File);
    wr::Check_Line_Faults(pik, "fap.v1.pik", Peaks_File);
}

TEST_F(Workbench_Lines, AnEfficiencyFile) {
    const wr::Reader eff = [this](const std::string& f) { return Efficiency(f); };
    // As many lines as the reading takes (three entries), which stops there.
    const std::string good =
        "    1       0.00000       2.00000\n    2       0.50000       1.50000\n"
        "    3       0.25000       2.50000\n";
    wr::Check_Separators(eff, "d1b.v1.eff", good);
    wr::Check_Line_Faults(eff, "d1b.v1.eff", good);
}

TEST_F(Workbench_Lines, ThePreferencesFile) {
    // HOME is set before the preferences are written, so that the file lands in the scratch
    // folder's .mlds, where it is read back below, and not among the user's own settings.
    setenv("HOME", scratch.path().c_str(), 1);
    Pref().MainWin_Width = 900;
    Pref().Engine_Exe = "/opt/marl.d/bin/marl";
    Pref().Title_Multi = "two runs";
    Pref().PRF_Calc_Colour = 255;
    std::string message;
    ASSERT_TRUE(Write_Preferences("global", message)) << message;
    // The sample is the text the program's own writer produces, so the test follows the format as
    // it is written and needs no second copy of it here.
    const std::string good = console_test::Read_File(scratch.path() / ".mlds" / "tvsp050.set");
    // The defaults are put back before the file is read. The width 900, the engine path and the
    // title set above can then come back only through the reading.
    Set_Default_Preferences();
    const wr::Reader set = [this](const std::string& f) { return Preferences(f); };
    wr::Check_Separators(set, "tvsp050.set", good);
    // A refused file leaves the preferences read before it.
    wr::Check_Line_Faults(set, "tvsp050.set", good, {.keeps_job = true});
    // Pref() is shared by the whole test program, so the values read from the sample are not left
    // for the next test.
    Set_Default_Preferences();
}

// Every file the workbench reads, saved with a UTF-8 byte-order mark, reads as without it; a
// line padded to 100 000 characters reads as the short one, or is refused naming the file and
// the line.
TEST_F(Workbench_Lines, A_Byte_Order_Mark_And_A_Long_Line) {
    const wr::Reader irf = [this](const std::string& f) { return Resolution(f); };
    const wr::Reader prf = [this](const std::string& f) { return Calculated(f); };
    const wr::Reader gdf = [this](const std::string& f) { return Graph(f); };
    const wr::Reader pik = [this](const std::string& f) { return Peaks(f); };
    const wr::Reader eff = [this](const std::string& f) { return Efficiency(f); };
    wr::Check_Mark_And_Long_Line(irf, "lab.v1.irf", Resolution_File);
    wr::Check_Mark_And_Long_Line(prf, "alumina.v1.prf", Calculated_File);
    wr::Check_Mark_And_Long_Line(gdf, "cell.v1.gdf", Graph_File);
    wr::Check_Mark_And_Long_Line(pik, "fap.v1.pik", Peaks_File);
    // The same three rows as in AnEfficiencyFile, matching the count Efficiency() asks for.
    wr::Check_Mark_And_Long_Line(eff, "d1b.v1.eff",
                                 "    1       0.00000       2.00000\n    2       0.50000       "
                                 "1.50000\n    3       0.25000       2.50000\n");
}

}  // namespace
