// Opening pattern files into the profile list, buffer files, the recent-file list and opening
// a PRF file: the opener's order and readers, its refusals, the list's limit, the three real
// GSAS files through the format dialog, and the round trips of buffer and recent files.

#include <filesystem>
#include <string>
#include <vector>

#include "fitting/tvsk_peak_commands.h"
#include "numerics/strings_core.h"
#include "patterns/pattern_formats.h"
#include "plot/tvsk_graphics.h"
#include "profiles/tvsk_fitting.h"
#include "programs/tervisk/tervisk_test_support.h"

namespace {

using namespace tervisk;
using console_test::Write_File;
namespace fs = std::filesystem;

class Opening_Files : public tervisk_test::Workbench_Test {};

constexpr int Button_GSAS = 1011;
constexpr int Button_XYSigma = 1010;

// A calculated-pattern file of three points in the block layout.
const std::string Small_Prf =
    "t\n3111\n  12.000  10.000 1.00000       8\n  1      3   1.54060   1.54060   0.00000   "
    "0.00000   0.00000\n    0    0\n10.0000 20.0000 30.0000\n 9.0000 19.0000 31.0000\n\n\n"
    "       0\n";

TEST_F(Opening_Files, ASelectionIsReadLastNameFirst) {
    for (const char* n : {"a.xy", "b.xy", "c.xy"}) Write_File(n, tervisk_test::XY_Text(5, 10, 1));
    chosen = {Path("a.xy"), Path("b.xy"), Path("c.xy")};
    Open_Pattern_Files("");
    const Profile_Store& s = Store();
    ASSERT_EQ(s.nperfiles, 3);
    EXPECT_EQ(s.Extras[1].filename, "c.xy");
    EXPECT_EQ(s.Extras[2].filename, "b.xy");
    EXPECT_EQ(s.Extras[3].filename, "a.xy");
    EXPECT_EQ(s.Extras[1].format_name, "XYSIGMA");
    EXPECT_EQ(s.Extras[1].kind, "DATA");
    EXPECT_EQ(s.Extras[1].filepath, scratch.path().string());
    EXPECT_TRUE(s.Extras[1].refl_code.has_value());
    EXPECT_FALSE(s.Extras[1].refl_ivk.has_value());
    EXPECT_TRUE(s.Uniform_Profiles);
    EXPECT_EQ(format_questions, 0);
    EXPECT_EQ(Recent().Recent_Files[1], Path("a.xy"));
    EXPECT_EQ(Recent().Recent_Files[3], Path("c.xy"));
    // The reader of the last name's extension serves the whole selection.
    Write_File("d.dat", tervisk_test::XY_Text(5, 10, 1));
    chosen = {Path("d.dat"), Path("a.xy")};
    Open_Pattern_Files("");
    EXPECT_EQ(s.nperfiles, 5);
    EXPECT_EQ(s.Extras[5].filename, "d.dat");
    EXPECT_EQ(s.Extras[5].format_name, "XYSIGMA");
    EXPECT_FALSE(s.Uniform_Profiles);
}

// The extensions that name a format choose its reader without asking, in any case; others ask.
TEST_F(Opening_Files, ExtensionsOfKnownFormatsChooseTheirReader) {
    const std::string xy = tervisk_test::XY_Text(5, 10, 1);
    const std::string free_format = "10.0 0.1 11.0\n1 2 3 4 5 6 7 8 9 10 11\n";
    const std::string uxd = "_START=10.0\n_STEPSIZE=0.02\n_STEPCOUNT=3\n_COUNTS\n5 7 9\n";
    const std::string csv =
        "Data angle range,10.0,10.1\nNo. of points,3\n[Scan points]\nAngle,Intensity\n"
        "10.00,100\n10.05,50\n10.10,70\n";
    const std::string udf =
        "title\nDataAngleRange,    5.0000,    5.0400,/\nScanStepSize,    0.0200,/\nRawScan\n"
        "     100,     101,     102\n";
    const std::string jcp =
        "title\n## FIRSTX= 10.0\n## LASTX= 10.08\n## DELTAX= 0.02\n## NPOINTS= 5\n"
        "## XYDATA= X++<Y..Y>\n   10.000      100.0      101.0      102.0      103.0      104.0\n"
        "## END=\n";
    const std::string xrdml =
        "<kAlpha1>1.54</kAlpha1><kAlpha2>1.544</kAlpha2><kBeta>1.39</kBeta>"
        "<ratioKAlpha2KAlpha1>0.5</ratioKAlpha2KAlpha1>\n<positions axis=\"2Theta\">"
        "<startPosition>10.0</startPosition><endPosition>10.04</endPosition></positions>\n"
        "<counts>5 6 7</counts>\n";
    const struct {
        const char* name;
        const std::string* text;
        const char* format;
    } cases[] = {
        {"a.xy", &xy, "XYSIGMA"},           {"b.XYS", &xy, "XYSIGMA"},
        {"c.Xye", &xy, "XYSIGMA"},          {"d.sim", &free_format, "FreeFormat"},
        {"e.UXD", &uxd, "SOCABIM"},         {"f.csv", &csv, "PANALYTICAL"},
        {"g.UDF", &udf, "PANALYTICAL"},     {"h.jcp", &jcp, "PANALYTICAL"},
        {"i.Xrdml", &xrdml, "PANALYTICAL"},
    };
    int n = 0;
    for (const auto& c : cases) {
        Write_File(c.name, *c.text);
        Open_Pattern_Files(Path(c.name));
        ASSERT_EQ(Store().nperfiles, ++n) << c.name << ": " << testing::PrintToString(boxes);
        EXPECT_EQ(Store().Extras[n].format_name, c.format) << c.name;
    }
    EXPECT_EQ(format_questions, 0);
    Write_File("j.gsa", xy);
    Open_Pattern_Files(Path("j.gsa"));
    EXPECT_EQ(format_questions, 1);
    EXPECT_EQ(Store().nperfiles, n);
}

// Every name of the format dialog is a mode of the pattern formats' table, so that the reader it
// passes is the table's; a ".dat" file and the table's extensions open as pattern files, others
// not.
TEST_F(Opening_Files, FormatNamesAndExtensionsAreTheTables) {
    for (int code = 1; code <= 14; ++code) {
        const std::string name = Format_Names[static_cast<std::size_t>(code)];
        EXPECT_NE(quarnel::Format_By_Mode(quarnel::Upper_Case(name)), nullptr) << name;
    }
    for (const quarnel::Pattern_Format& f : quarnel::Pattern_Formats())
        for (std::string_view e : f.Extensions) {
            EXPECT_TRUE(Is_Pattern_File_Extension(std::string(e))) << e;
            EXPECT_TRUE(Is_Pattern_File_Extension(quarnel::Lower_Case(e))) << e;
        }
    for (const char* e : {".dat", ".DAT", ".Dat"}) EXPECT_TRUE(Is_Pattern_File_Extension(e)) << e;
    for (const char* e : {".txt", ".prf", ".gsa", ".da", ".dat2", ""})
        EXPECT_FALSE(Is_Pattern_File_Extension(e)) << e;
}

// The data files of other names (the GSAS banks garnet.raw and LaMnO3_50k.gsas of the
// examples) can be chosen in the open dialog.
TEST_F(Opening_Files, TheOpenDialogOffersEveryFileToo) {
    std::string filter;
    winkit::Set_Files_Dialog_Responder(
        [&filter](const winkit::File_Dialog& d) -> std::optional<std::vector<std::string>> {
            filter = d.filter;
            return std::nullopt;
        });
    Open_Pattern_Files("");
    EXPECT_EQ(filter.rfind("Input Data File |*.dat;", 0), 0u) << filter;
    EXPECT_NE(filter.find("|All files|*|"), std::string::npos) << filter;
}

TEST_F(Opening_Files, RefusalsLeaveTheListAsItWas) {
    Write_File("one.xy", tervisk_test::XY_Text(1, 10, 1));
    Write_File("good.xy", tervisk_test::XY_Text(5, 10, 1));
    chosen = {Path("good.xy"), Path("one.xy")};
    Open_Pattern_Files("");
    EXPECT_EQ(Store().nperfiles, 0);  // the failing file ends the call: good.xy is not read
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "ERROR Opening file: one.xy\rxmin value >= xmax value");
    // A file of another space is refused with the checker's text and not remembered.
    Open_Pattern_Files(Path("good.xy"));
    Write_File("tof.xy", tervisk_test::XY_Text(5, 2000, 10));
    Open_Pattern_Files(Path("tof.xy"));
    EXPECT_EQ(Store().nperfiles, 1);
    EXPECT_EQ(boxes.back(),
              "Present space: 2theta, file in TOF,\rIt is not possible to merge different "
              "scattering variables");
    EXPECT_EQ(Recent().Recent_Files[1], Path("good.xy"));
    // A .dat file asks for its format; Cancel changes nothing.
    Write_File("x.dat", tervisk_test::XY_Text(5, 10, 1));
    Open_Pattern_Files(Path("x.dat"));
    EXPECT_EQ(format_questions, 1);
    EXPECT_EQ(Store().nperfiles, 1);
    format_button = Button_XYSigma;
    Open_Pattern_Files(Path("x.dat"));
    EXPECT_EQ(Store().nperfiles, 2);
    // A bare name is read from the current directory, which becomes its path.
    Open_Pattern_Files("good.xy");
    EXPECT_EQ(Store().nperfiles, 3);
    EXPECT_EQ(Store().Extras[3].filepath, fs::current_path().string());
}

TEST_F(Opening_Files, CalculatedCurvesAndTheListsLimit) {
    Write_File("calc.xy", tervisk_test::XY_Text(12, 10, 1, true));
    Open_Pattern_Files(Path("calc.xy"));
    EXPECT_EQ(Store().Extras[1].kind, "RIETV");
    EXPECT_TRUE(Store().Profile_Has_Calc[1]);
    Store().nperfiles = 20;
    Open_Pattern_Files(Path("calc.xy"));
    EXPECT_EQ(Store().Extras[21].kind, "DATA");
    EXPECT_FALSE(Store().Profile_Has_Calc[21]);
    Store().nperfiles = 1999;
    Open_Pattern_Files(Path("calc.xy"));
    EXPECT_EQ(Store().nperfiles, 2000);
    EXPECT_TRUE(boxes.empty());
    Open_Pattern_Files(Path("calc.xy"));
    EXPECT_EQ(Store().nperfiles, 2000);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "The maximum number of profiles has been attained!");
}

// A free-format file as the pattern module writes it, opened by the extension .sim without a
// question, and by .dat through the format dialog.
TEST_F(Opening_Files, FreeFormatFiles) {
    Diffraction_Pattern p;
    p.title = "free";
    p.npts = 30;
    quarnel::Allocate_Pattern_Arrays(p, 30);
    for (int i = 1; i <= 30; ++i) {
        p.x(i) = 10.0f + 0.1f * static_cast<float>(i - 1);
        p.y(i) = 100.0f + static_cast<float>(i);
    }
    p.xmin = p.x(1);
    p.xmax = p.x(30);
    p.step = 0.1f;
    quarnel::Write_Free_Pattern(Path("free.sim"), p);
    quarnel::Write_Free_Pattern(Path("free.dat"), p);
    Open_Pattern_Files(Path("free.sim"));
    ASSERT_EQ(Store().nperfiles, 1) << (boxes.empty() ? "" : boxes.back());
    EXPECT_EQ(Store().Extras[1].format_name, "FreeFormat");
    EXPECT_EQ(format_questions, 0);
    format_button = 1002;  // "Free Format (Inst. 0)"
    Open_Pattern_Files(Path("free.dat"));
    ASSERT_EQ(Store().nperfiles, 2);
    EXPECT_EQ(format_questions, 1);
    EXPECT_EQ(Store().Profiles[2].npts, 30);
    EXPECT_NEAR(Store().Profiles[2].x(30), 12.9f, 1e-4f);
    EXPECT_NEAR(Store().Profiles[2].y(30), 130.0f, 1e-3f);
}

TEST_F(Opening_Files, ThreeBanksOfAnIsisFile) {
    std::string t = "three banks\n";
    for (int b = 1; b <= 3; ++b) {
        t += "BANK " + std::to_string(b) + "\n";
        for (int i = 0; i < 4; ++i) t += std::to_string(1000 * b + 10 * i) + " 0.5 0.01\n";
    }
    Write_File("run.bnk", t);
    format_button = 1602;  // "ISIS (Inst. 14)"
    Open_Pattern_Files(Path("run.bnk"));
    ASSERT_EQ(Store().nperfiles, 3);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(Store().Extras[i].filename, "run.bnk");
        EXPECT_EQ(Store().Extras[i].kind, "DATA");
        EXPECT_EQ(Store().Profiles[i].scat_var, "TOF");
    }
    EXPECT_EQ(Store().Profiles[3].x(1), 3000.0f);
    EXPECT_EQ(XSpace().xspace, "TOF");
}

TEST_F(Opening_Files, TheRealGsasFilesThroughTheFormatDialog) {
    struct Case {
        const char* file;
        int npts;
        float first, last;
    };
    // The published files beside the project (or their byte-for-byte copies in examples/).
    fs::path data = fs::path(EXAMPLES_DIR) / ".." / ".." / "shared" / "data" / "powder";
    if (!fs::exists(data)) data = fs::path(EXAMPLES_DIR) / ".." / ".." / ".." / "shared" / "data" / "powder";
    const bool copies = !fs::exists(data);
    const Case cases[] = {{"garnet-cw-neutron/garnet.raw", 2679, 24.0f, 157.9f},
                          {"fap-lab-xray/FAP.XRA", 5753, 15.0f, 130.04f},
                          {"lamno3-magnetic/LaMnO3_50k.gsas", 3296, 3.0f, 167.75f}};
    format_button = Button_GSAS;
    for (const Case& c : cases) {
        const fs::path file =
            copies ? fs::path(EXAMPLES_DIR) / (std::string(c.file).find("garnet") == 0   ? "garnet"
                                               : std::string(c.file).find("fap") == 0 ? "fap"
                                                                                      : "lamno3") /
                         fs::path(c.file).filename()
                   : data / c.file;
        if (!fs::exists(file)) GTEST_SKIP() << file << " is not there";
        Clear_All_Profiles();
        Set_Mode_None();
        Open_Pattern_Files(file.string());
        ASSERT_EQ(Store().nperfiles, 1) << c.file << (boxes.empty() ? "" : boxes.back());
        const auto& p = Store().Profiles[1];
        EXPECT_EQ(p.npts, c.npts) << c.file;
        EXPECT_NEAR(p.x(1), c.first, 1e-3f) << c.file;
        EXPECT_NEAR(p.x(p.npts), c.last, 1e-3f) << c.file;
        EXPECT_EQ(Store().Extras[1].format_name, "GSAS");
        EXPECT_EQ(XSpace().xspace, "2theta");
    }
    EXPECT_EQ(format_questions, 3);
}

// A GSAS file carries no wavelength; its heading may name the instrument parameter file whose
// ICONS line of the bank gives it. The fitting dialog then opens with it.
TEST_F(Opening_Files, AGsasFileTakesItsWavelengthsFromTheInstrumentFileItNames) {
    struct Case {
        const char* what;
        const char* heading;  // the line after the title ("" for none)
        // Where the instrument file is written (in the data's folder) and its ICONS lines.
        const char* instrument;
        std::vector<const char*> icons;
        float lambda1, lambda2, ratio;
    };
    const std::vector<Case> cases = {
        {"a copper doublet",
         "Instrument parameter file:cu.x.prm",
         "cu.x.prm",
         {"INS  1 ICONS  1.540560  1.544390       0.0         0       0.7    0       0.5   "},
         1.540560f,
         1.544390f,
         0.5f},
        {"one wavelength, named from another computer's folder",
         "Instrument parameter      C:\\gsas\\data\\mono.prm",
         "mono.prm",
         {"INS  1 ICONS   1.91100   0.00000   0.04000         0"},
         1.911f,
         1.911f,
         0.0f},
        {"the ICONS line of the bank read",
         "Instrument parameter file:two.prm",
         "two.prm",
         {"INS  2 ICONS  1.540560  1.544390       0.0         0       0.7    0       0.5",
          "INS  1 ICONS  0.709300  0.713590       0.0         0       0.7    0      0.52"},
         0.7093f,
         0.71359f,
         0.52f},
        {"no instrument file named",
         "",
         "cu.x.prm",
         {"INS  1 ICONS  1.540560  1.544390       0.0         0       0.7    0       0.5"},
         0.0f,
         0.0f,
         0.0f},
        {"the named file not there",
         "Instrument parameter file:gone.prm",
         "cu.x.prm",
         {"INS  1 ICONS  1.540560  1.544390       0.0         0       0.7    0       0.5"},
         0.0f,
         0.0f,
         0.0f},
    };
    format_button = Button_GSAS;
    const fs::path folder = scratch.path() / "run.v2" / "data.d";
    fs::create_directories(folder);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string data = "twelve points of a test pattern\n";
        if (*c.heading) data += std::string(c.heading) + "\n";
        data += "BANK 1 12 3 CONST 1000.00 5.00 0 0 ESD\n";
        for (int r = 0; r < 3; ++r) {
            // Pairs of an intensity and its deviation, each in eight columns.
            for (int i = 0; i < 4; ++i)
                data += "    " + std::to_string(100 + 10 * r + i) + ".     10.";
            data += "\n";
        }
        Write_File(folder / "pattern.gsa", data);
        std::string prm =
            "            123456789012345678901234567890123456789012345678901234567890\n"
            "INS   BANK      1\n";
        for (const char* l : c.icons) prm += std::string(l) + "\n";
        Write_File(folder / c.instrument, prm);
        Clear_All_Profiles();
        Set_Mode_None();
        Open_Pattern_Files((folder / "pattern.gsa").string());
        ASSERT_EQ(Store().nperfiles, 1) << (boxes.empty() ? "" : boxes.back());
        const auto& p = Store().Profiles[1];
        ASSERT_EQ(p.npts, 12);
        EXPECT_FLOAT_EQ(p.x(12), 10.55f);
        EXPECT_FLOAT_EQ(p.wavelengths(1), c.lambda1);
        EXPECT_FLOAT_EQ(p.wavelengths(2), c.lambda2);
        EXPECT_FLOAT_EQ(p.wavelengths(3), c.ratio);
        // The fitting dialog of a range with one peak starts from them, not from those of the
        // file opened before the list was emptied.
        Clear_Fitting_Data();
        Fitting_Tables& t = Fitting();
        t.Background_Points[1] = {10.0f, 100.0f};
        t.Background_Points[2] = {10.5f, 120.0f};
        t.Background_Points[3] = {10.55f, 121.0f};
        Store().N_Background_Points = 3;
        t.N_Fit_Peaks = 1;
        t.Fit_Peaks[1].Position = 10.2f;
        std::vector<std::string> shown;
        winkit::Set_Dialog_Responder([&shown](int number) {
            if (number == 104) {
                winkit::Dlg_Put_Check(Button_GSAS, true);
                winkit::Dlg_Press_Button(1);
            }
            if (number != 170) return;
            for (int col = 1; col <= 3; ++col)
                shown.push_back(winkit::Dlg_Grid_Get_Text(1614, 1, col));
        });
        EXPECT_FALSE(Edit_CW_Fit());
        ASSERT_EQ(shown.size(), 3u);
        EXPECT_NEAR(std::stof(shown[0]), c.lambda1, 1e-6);
        EXPECT_NEAR(std::stof(shown[1]), c.lambda2, 1e-6);
        // One wavelength takes no K-alpha2 share; a doublet without a ratio the usual half.
        EXPECT_NEAR(std::stof(shown[2]), c.lambda2 != c.lambda1 && c.ratio == 0.0f ? 0.5f : c.ratio,
                    1e-6);
        fs::remove(folder / c.instrument);
    }
    Clear_Fitting_Data();
}

TEST_F(Opening_Files, BufferFilesRoundTrip) {
    for (const char* n : {"r1.xy", "r2.xy", "r3.xy"}) Write_File(n, tervisk_test::XY_Text(5, 10, 1));
    chosen = {Path("r1.xy"), Path("r2.xy"), Path("r3.xy")};
    Open_Pattern_Files("");
    winkit::Set_Save_Dialog_Responder(
        [this](const winkit::File_Dialog&) { return std::optional<std::string>(Path("set")); });
    Write_Buffer_File();
    EXPECT_EQ(console_test::Read_File("set.buf"),
              Path("r3.xy") + "\n" + Path("r2.xy") + "\n" + Path("r1.xy") + "\n");
    Clear_All_Profiles();
    Set_Mode_None();
    format_button = Button_XYSigma;
    Read_Buffer_File(Path("set.buf"));
    ASSERT_EQ(Store().nperfiles, 3);
    EXPECT_EQ(Store().Extras[1].filename, "r3.xy");
    EXPECT_EQ(Store().Extras[3].filename, "r1.xy");
    EXPECT_TRUE(Store().Uniform_Profiles);
    EXPECT_EQ(Recent().Recent_Files[1], Path("set.buf"));
    // Header lines are skipped, a bare name is in the buffer's directory, a blank line ends
    // the list.
    Write_File("b2.buf", "TITLE my series\n! a comment\nr1.xy\nr2.xy\n\nr3.xy\n");
    Clear_All_Profiles();
    Set_Mode_None();
    Read_Buffer_File(Path("b2.buf"));
    ASSERT_EQ(Store().nperfiles, 2);
    EXPECT_EQ(Store().Extras[1].filepath, "");
    // Tabs stand for blanks, before a name and around a header's words.
    Write_File("b4.buf", "\tTITLE\tmy series\n\tr1.xy\t\n \tr2.xy\n");
    Clear_All_Profiles();
    Set_Mode_None();
    Read_Buffer_File(Path("b4.buf"));
    ASSERT_EQ(Store().nperfiles, 2);
    EXPECT_EQ(Store().Extras[1].filename, "r1.xy");
    EXPECT_EQ(Store().Extras[2].filename, "r2.xy");
    // A file that cannot be read is named; what was loaded before it stays.
    Write_File("b3.buf", "r1.xy\nr2.xy\nmissing.xy\nr3.xy\n");
    Read_Buffer_File(Path("b3.buf"));
    EXPECT_EQ(Store().nperfiles, 4);
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back().rfind("ERROR Opening file: " + Path("missing.xy") + "\r", 0), 0u)
        << boxes.back();
    // A form feed and a no-break space are blanks too; a line that holds a NUL or a carriage
    // return within it refuses the buffer with its place, before any of its files is read.
    Write_File("b5.buf", "\fTITLE\xc2\xa0my series\n\xc2\xa0r1.xy\f\n");
    Clear_All_Profiles();
    Set_Mode_None();
    Read_Buffer_File(Path("b5.buf"));
    ASSERT_EQ(Store().nperfiles, 1);
    EXPECT_EQ(Store().Extras[1].filename, "r1.xy");
    for (const std::string& text :
         {std::string("r1.xy\nr2.xy\rr3.xy\n"), std::string("r1.xy\nr2\0.xy\n", 13)}) {
        Write_File("b6.buf", text);
        Clear_All_Profiles();
        Set_Mode_None();
        boxes.clear();
        Read_Buffer_File(Path("b6.buf"));
        EXPECT_EQ(Store().nperfiles, 0);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find(Path("b6.buf") + ", line 2"), std::string::npos) << boxes[0];
    }
}

TEST_F(Opening_Files, RecentFileRules) {
    for (const char* n : {"a", "b", "c"}) Add_Recent_File(n);
    auto& r = Recent().Recent_Files;
    EXPECT_EQ(r[1] + r[2] + r[3] + r[4], "cba-");
    Add_Recent_File("a");
    EXPECT_EQ(r[1] + r[2] + r[3], "abc");
    for (const char* n : {"d", "e", "f"}) Add_Recent_File(n);
    EXPECT_EQ(r[1] + r[2] + r[3] + r[4] + r[5], "fedab");  // c, the fifth, dropped
    Write_Recent_Files();
    EXPECT_EQ(console_test::Read_File("tervisk.mlf"), "f\ne\nd\na\nb\n");
    Write_File("tervisk.mlf", "one\ntwo\t\n");
    Recent() = Recent_List{};
    Recent().Start_Directory = scratch.path().string();
    Read_Recent_Files();
    EXPECT_EQ(r[1] + r[2] + r[3], "onetwo-");
    Refresh_Recent_Menu();
    EXPECT_EQ(Recent_Menu_Text(2), "2. two");
    EXPECT_EQ(Recent_Menu_Text(3), "3. <Empty>");
}

TEST_F(Opening_Files, ASecondPrfFileAndTheQuestion) {
    Write_File("one.prf", Small_Prf);
    Write_File("two.prf", Small_Prf);
    Open_Prf_File(Path("one.prf"));
    Plot_ReMake();
    EXPECT_TRUE(Store().PRF_Loaded);
    EXPECT_EQ(Store().ProfilePRFactive, 1);
    box_answer = winkit::Result_No;
    Open_Prf_File(Path("two.prf"));
    EXPECT_EQ(Store().nperfiles, 1);
    EXPECT_EQ(Store().Extras[1].filename, "one.prf");
    EXPECT_EQ(Recent().Recent_Files[1], Path("two.prf"));
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(), "The main window contain a PRF profile:\r\rone.prf\r\rDo you want "
                            "overwrite this profile?");
    box_answer = winkit::Result_Yes_Or_OK;
    Open_Prf_File(Path("two.prf"));
    EXPECT_EQ(Store().nperfiles, 1);
    EXPECT_EQ(Store().Extras[1].filename, "two.prf");
    // A file that fails leaves the recent list as it was.
    Open_Prf_File(Path("none.prf"));
    EXPECT_EQ(boxes.back(), "ERROR 00: File not found (file " + Path("none.prf") + ")");
    EXPECT_EQ(Recent().Recent_Files[1], Path("two.prf"));
}

// The File menu's recent-file items as the user chooses them: buffer and calculated-pattern
// files in either case go to their readers, every other name to the pattern opener that entered
// it (so scan.xye and run.Dat reopen as they were first opened); a blank entry and a name
// without an extension are refused with their messages, a missing file with its reader's.
TEST_F(Opening_Files, TheRecentFileCommandOpensEachKindOfFile) {
    Start_Afresh();
    const fs::path folder = scratch.path() / "my.jobs" / "v1.2";
    fs::create_directories(folder);
    const auto in_folder = [&](const std::string& name) { return (folder / name).string(); };
    const std::string xy = tervisk_test::XY_Text(5, 10, 1);
    for (const char* name : {"scan.xye", "run.Dat", "DATA.DAT", "plain.xy", "notes.txt"})
        Write_File(folder / name, xy);
    for (const char* name : {"set.buf", "SET.BUF"}) Write_File(folder / name, "plain.xy\n");
    for (const char* name : {"run.prf", "RUN.PRF"}) Write_File(folder / name, Small_Prf);
    struct Case {
        std::string entry;     // the recent-file entry chosen
        int profiles;          // the profiles loaded after it
        bool prf;              // the profile came from a calculated-pattern file
        std::vector<std::string> shown;  // the boxes, in order
    };
    const std::string missing = "ERROR in file: gone.xy\r";
    const Case cases[] = {
        {in_folder("set.buf"), 1, false, {}},
        {in_folder("SET.BUF"), 1, false, {}},
        {in_folder("run.prf"), 1, true, {}},
        {in_folder("RUN.PRF"), 1, true, {}},
        {in_folder("scan.xye"), 1, false, {}},
        {in_folder("run.Dat"), 1, false, {}},
        {in_folder("DATA.DAT"), 1, false, {}},
        {in_folder("plain.xy"), 1, false, {}},
        // An extension of no format: the opener asks for the format.
        {in_folder("notes.txt"), 1, false, {}},
        {"", 0, false, {"Bad name: len_trim=0"}},
        // The dots of the folder's name are no extension.
        {in_folder("scan"), 0, false, {"Bad name: without extension"}},
        {in_folder("gone.buf"), 0, false,
         {"File doesn't exist...\r" + in_folder("gone.buf"),
          "Unable to read buffer file " + in_folder("gone.buf")}},
        {in_folder("gone.prf"), 0, false,
         {"ERROR 00: File not found (file " + in_folder("gone.prf") + ")"}},
        {in_folder("gone.xy"), 0, false, {missing}},
        // A slot never filled: its item is greyed and does nothing.
        {"-", 0, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        Clear_All_Profiles();
        Set_Mode_None();
        Store().PRF_Loaded = false;
        boxes.clear();
        format_button = Button_XYSigma;
        format_questions = 0;
        Recent() = Recent_List{};
        Recent().Start_Directory = scratch.path().string();
        Recent().Recent_Files[1] = c.entry;
        Refresh_Recent_Menu();
        EXPECT_EQ(winkit::Menu_Enabled(Cmd_Recent_1), c.entry != "-");
        winkit::Trigger_Menu_Command(Cmd_Recent_1);
        EXPECT_EQ(Store().nperfiles, c.profiles);
        EXPECT_EQ(Store().PRF_Loaded, c.prf);
        ASSERT_EQ(boxes.size(), c.shown.size()) << (boxes.empty() ? "" : boxes.front());
        for (std::size_t k = 0; k < boxes.size(); ++k) {
            if (c.shown[k] == missing) {
                EXPECT_EQ(boxes[k].rfind(missing, 0), 0u) << boxes[k];
            } else {
                EXPECT_EQ(boxes[k], c.shown[k]);
            }
        }
        if (c.profiles > 0) {
            EXPECT_EQ(Store().Extras[1].filename, c.prf ? fs::path(c.entry).filename().string()
                      : c.entry.ends_with(".buf") || c.entry.ends_with(".BUF") ? "plain.xy"
                      : fs::path(c.entry).filename().string());
            // What was opened stays at the head of the list.
            EXPECT_EQ(Recent().Recent_Files[1], c.entry);
        }
    }
}

}  // namespace
