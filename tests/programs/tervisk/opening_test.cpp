// Opening pattern files into the profile list, buffer files, the recent-file list and opening
// a PRF file: the opener's order and readers, its refusals, the list's limit, the three real
// GSAS files through the format dialog, and the round trips of buffer and recent files.

#include <filesystem>

#include "tervisk_test_support.h"

namespace {

using namespace tervisk;
using console_test::Write_File;
namespace fs = std::filesystem;

// Drives the file openers against the shared Store() and Recent() lists, with the fixture standing
// in for the user. An empty argument to Open_Pattern_Files takes the names from chosen, while a
// path opens that one file; format_button answers the format dialog, format_questions counts how
// often it was shown, and boxes collects the message texts. Profiles accumulate within a test, so
// a test that needs an empty list calls Clear_All_Profiles and Set_Mode_None first. Buffer, recent
// and PRF files are checked through the same two lists and through the files written to disk.
class Opening_Files : public tervisk_test::Workbench_Test {};

// Button numbers for format_button. A test that leaves format_button alone gets a dialog that
// loads nothing.
constexpr int Button_GSAS = 1011;
constexpr int Button_XYSigma = 1010;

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
    // The two reflection fields are separate optionals: after a plain data file the first holds a
    // value and the second stays empty.
    EXPECT_TRUE(s.Extras[1].refl_code.has_value());
    EXPECT_FALSE(s.Extras[1].refl_ivk.has_value());
    EXPECT_TRUE(s.Uniform_Profiles);
    EXPECT_EQ(format_questions, 0);
    // Each file read goes to the front of the recent list. The reading order is c, b, a, so a.xy
    // ends in slot 1 and c.xy in slot 3, the reverse of the profile list.
    EXPECT_EQ(Recent().Recent_Files[1], Path("a.xy"));
    EXPECT_EQ(Recent().Recent_Files[3], Path("c.xy"));
    // The reader of the last name's extension serves the whole selection.
    Write_File("d.dat", tervisk_test::XY_Text(5, 10, 1));
    chosen = {Path("d.dat"), Path("a.xy")};
    Open_Pattern_Files("");
    EXPECT_EQ(s.nperfiles, 5);
    // a.xy, the last name, is read first into slot 4, and d.dat follows into slot 5.
    EXPECT_EQ(s.Extras[5].filename, "d.dat");
    EXPECT_EQ(s.Extras[5].format_name, "XYSIGMA");
    EXPECT_FALSE(s.Uniform_Profiles);
}

// The extensions that name a format choose its reader without asking, in any case; others ask.
TEST_F(Opening_Files, ExtensionsOfKnownFormatsChooseTheirReader) {
    const std::string xy = tervisk_test::XY_Text(5, 10, 1);
    // The first line gives start, step and end: (11.0 - 10.0) / 0.1 + 1 = 11 points, which is the
    // number of values below it.
    const std::string free_format = "10.0 0.1 11.0\n1 2 3 4 5 6 7 8 9 10 11\n";
    const std::string uxd = "_START=10.0\n_STEPSIZE=0.02\n_STEPCOUNT=3\n_COUNTS\n5 7 9\n";
    const std::string csv =
        "Data angle range,10.0,10.1\nNo. of points,3\n[Scan points]\nAngle,Intensity\n"
        "10.00,100\n10.05,50\n10.10,70\n";
    // The range and step must agree with the counts: 5.00, 5.02 and 5.04 make three points for the
    // three values.
    const std::string udf =
        "title\nDataAngleRange,    5.0000,    5.0400,/\nScanStepSize,    0.0200,/\nRawScan\n"
        "     100,     101,     102\n";
    // One position followed by five intensities; 10.0 to 10.08 in steps of 0.02 gives the five
    // points that NPOINTS announces.
    const std::string jcp =
        "title\n## FIRSTX= 10.0\n## LASTX= 10.08\n## DELTAX= 0.02\n## NPOINTS= 5\n"
        "## XYDATA= X++<Y..Y>\n   10.000      100.0      101.0      102.0      103.0      104.0\n"
        "## END=\n";
    // No step is written here. It follows from the ends and the number of counts: 0.04 over two
    // intervals is 0.02.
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
    // Counts the files opened so far. The list is not cleared between cases, so each new profile
    // lands in slot n.
    int n = 0;
    for (const auto& c : cases) {
        Write_File(c.name, *c.text);
        Open_Pattern_Files(Path(c.name));
        // The increment sits inside the assertion, so n is already the new profile's slot on the
        // next line.
        ASSERT_EQ(Store().nperfiles, ++n) << c.name << ": " << testing::PrintToString(boxes);
        EXPECT_EQ(Store().Extras[n].format_name, c.format) << c.name;
    }
    EXPECT_EQ(format_questions, 0);
    // The text is valid XY data, but this extension does not settle the reader, so the dialog is
    // shown; left unanswered, it adds no profile.
    Write_File("j.gsa", xy);
    Open_Pattern_Files(Path("j.gsa"));
    EXPECT_EQ(format_questions, 1);
    EXPECT_EQ(Store().nperfiles, n);
}

TEST_F(Opening_Files, RefusalsLeaveTheListAsItWas) {
    // A single point makes the two ends of the x range equal, which is what the opener refuses.
    Write_File("one.xy", tervisk_test::XY_Text(1, 10, 1));
    Write_File("good.xy", tervisk_test::XY_Text(5, 10, 1));
    // The failing file is named last because the last name is read first; in the other order
    // good.xy would be loaded before the failure.
    chosen = {Path("good.xy"), Path("one.xy")};
    Open_Pattern_Files("");
    EXPECT_EQ(Store().nperfiles, 0);  // the failing file ends the call: good.xy is not read
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "ERROR Opening file: one.xy\rxmin value >= xmax value");
    // A file of another space is refused with the checker's text and not remembered.
    Open_Pattern_Files(Path("good.xy"));
    // Positions starting at 2000 make the file count as time of flight, which conflicts with the
    // 2theta profile already loaded.
    Write_File("tof.xy", tervisk_test::XY_Text(5, 2000, 10));
    Open_Pattern_Files(Path("tof.xy"));
    EXPECT_EQ(Store().nperfiles, 1);
    EXPECT_EQ(boxes.back(),
              "Present space: 2theta, file in TOF,\rIt is not possible to merge different "
              "scattering variables");
    // good.xy still heads the list, so the refused tof.xy was not put in front of it.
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
    // The last argument adds a calculated curve to the text, and the opener then marks the profile
    // RIETV instead of DATA.
    Write_File("calc.xy", tervisk_test::XY_Text(12, 10, 1, true));
    Open_Pattern_Files(Path("calc.xy"));
    EXPECT_EQ(Store().Extras[1].kind, "RIETV");
    EXPECT_TRUE(Store().Profile_Has_Calc[1]);
    // Setting the count directly makes the next file go to slot 21 without loading twenty files.
    // There the same file is kept as plain DATA and its calculated curve is not recorded.
    Store().nperfiles = 20;
    Open_Pattern_Files(Path("calc.xy"));
    EXPECT_EQ(Store().Extras[21].kind, "DATA");
    EXPECT_FALSE(Store().Profile_Has_Calc[21]);
    // Checks both sides of the limit: the file that brings the count from 1999 to 2000 is accepted
    // silently, and the next one gives a message and leaves the count at 2000.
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
    // The arrays must have their size before the loop writes x(1) to x(30); the indices start at
    // 1.
    quarnel::Allocate_Pattern_Arrays(p, 30);
    for (int i = 1; i <= 30; ++i) {
        p.x(i) = 10.0f + 0.1f * static_cast<float>(i - 1);
        p.y(i) = 100.0f + static_cast<float>(i);
    }
    // Range and step are set by hand to match the arrays, since filling x does not update them.
    p.xmin = p.x(1);
    p.xmax = p.x(30);
    p.step = 0.1f;
    quarnel::Write_Free_Pattern(Path("free.sim"), p);
    quarnel::Write_Free_Pattern(Path("free.dat"), p);
    Open_Pattern_Files(Path("free.sim"));
    // On failure the last message box is printed, as it holds the opener's own reason.
    ASSERT_EQ(Store().nperfiles, 1) << (boxes.empty() ? "" : boxes.back());
    EXPECT_EQ(Store().Extras[1].format_name, "FreeFormat");
    EXPECT_EQ(format_questions, 0);
    format_button = 1002;  // "Free Format (Inst. 0)"
    Open_Pattern_Files(Path("free.dat"));
    ASSERT_EQ(Store().nperfiles, 2);
    EXPECT_EQ(format_questions, 1);
    EXPECT_EQ(Store().Profiles[2].npts, 30);
    // The last position is 10.0 + 29 * 0.1 = 12.9 and its intensity 100 + 30 = 130. The tolerances
    // allow for the rounding of the text file.
    EXPECT_NEAR(Store().Profiles[2].x(30), 12.9f, 1e-4f);
    EXPECT_NEAR(Store().Profiles[2].y(30), 130.0f, 1e-3f);
}

TEST_F(Opening_Files, ThreeBanksOfAnIsisFile) {
    std::string t = "three banks\n";
    for (int b = 1; b <= 3; ++b) {
        t += "BANK " + std::to_string(b) + "\n";
        // Bank b starts at 1000 * b and steps by 10, so the first position alone tells which bank
        // a profile came from: bank 3 runs from 3000 to 3030.
        for (int i = 0; i < 4; ++i) t += std::to_string(1000 * b + 10 * i) + " 0.5 0.01\n";
    }
    Write_File("run.bnk", t);
    format_button = 1602;  // "ISIS (Inst. 14)"
    Open_Pattern_Files(Path("run.bnk"));
    ASSERT_EQ(Store().nperfiles, 3);
    // One file fills three list entries, all with the same file name.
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
    // When neither shared directory exists, the copies under EXAMPLES_DIR are used, which lie in
    // folders with shorter names.
    const bool copies = !fs::exists(data);
    // The point counts agree with the ranges: for garnet, (157.9 - 24.0) / 0.05 + 1 = 2679.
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
        // The skip leaves the whole test, so a single absent file also drops the later cases and
        // the final count of questions.
        if (!fs::exists(file)) GTEST_SKIP() << file << " is not there";
        // Emptying the list puts each file in slot 1, and resetting the mode keeps the previous
        // file from influencing the next.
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
    // One question for each of the three files: none of their extensions chooses the GSAS reader
    // by itself.
    EXPECT_EQ(format_questions, 3);
}

TEST_F(Opening_Files, BufferFilesRoundTrip) {
    for (const char* n : {"r1.xy", "r2.xy", "r3.xy"}) Write_File(n, tervisk_test::XY_Text(5, 10, 1));
    chosen = {Path("r1.xy"), Path("r2.xy"), Path("r3.xy")};
    Open_Pattern_Files("");
    // The dialog returns a name without an extension; the file checked below is set.buf, so the
    // writer adds it.
    winkit::Set_Save_Dialog_Responder(
        [this](const winkit::File_Dialog&) { return std::optional<std::string>(Path("set")); });
    Write_Buffer_File();
    // The buffer follows the profile list, not the selection: r3.xy was read first and so stands
    // first.
    EXPECT_EQ(console_test::Read_File("set.buf"),
              Path("r3.xy") + "\n" + Path("r2.xy") + "\n" + Path("r1.xy") + "\n");
    Clear_All_Profiles();
    Set_Mode_None();
    format_button = Button_XYSigma;
    Read_Buffer_File(Path("set.buf"));
    ASSERT_EQ(Store().nperfiles, 3);
    // Unlike a selection, a buffer is read from top to bottom, so writing and reading it back
    // keeps the order of the profiles.
    EXPECT_EQ(Store().Extras[1].filename, "r3.xy");
    EXPECT_EQ(Store().Extras[3].filename, "r1.xy");
    EXPECT_TRUE(Store().Uniform_Profiles);
    // The buffer itself heads the recent list, not the last pattern file it names.
    EXPECT_EQ(Recent().Recent_Files[1], Path("set.buf"));
    // Header lines are skipped, a bare name is in the buffer's directory, a blank line ends
    // the list.
    Write_File("b2.buf", "TITLE my series\n! a comment\nr1.xy\nr2.xy\n\nr3.xy\n");
    Clear_All_Profiles();
    Set_Mode_None();
    Read_Buffer_File(Path("b2.buf"));
    ASSERT_EQ(Store().nperfiles, 2);
    EXPECT_EQ(Store().Extras[1].filepath, "");
    // A file that cannot be read is named; what was loaded before it stays.
    Write_File("b3.buf", "r1.xy\nr2.xy\nmissing.xy\nr3.xy\n");
    // The list is not cleared here: the two profiles from b2.buf plus r1.xy and r2.xy make four.
    // Reading ends at the missing name, so r3.xy is not added.
    Read_Buffer_File(Path("b3.buf"));
    EXPECT_EQ(Store().nperfiles, 4);
    ASSERT_FALSE(boxes.empty());
    // Searching backwards from position 0 tests for a prefix, which leaves the reason after the
    // file name free.
    EXPECT_EQ(boxes.back().rfind("ERROR Opening file: " + Path("missing.xy") + "\r", 0), 0u)
        << boxes.back();
}

TEST_F(Opening_Files, RecentFileRules) {
    for (const char* n : {"a", "b", "c"}) Add_Recent_File(n);
    auto& r = Recent().Recent_Files;
    // The newest name comes first, and a slot not yet used holds a dash.
    EXPECT_EQ(r[1] + r[2] + r[3] + r[4], "cba-");
    // Adding a name already in the list moves it to the front and does not store it twice.
    Add_Recent_File("a");
    EXPECT_EQ(r[1] + r[2] + r[3], "abc");
    for (const char* n : {"d", "e", "f"}) Add_Recent_File(n);
    EXPECT_EQ(r[1] + r[2] + r[3] + r[4] + r[5], "fedab");  // c, the fifth, dropped
    Write_Recent_Files();
    EXPECT_EQ(console_test::Read_File("tervisk.mlf"), "f\ne\nd\na\nb\n");
    Write_File("tervisk.mlf", "one\ntwo\n");
    // The assignment replaces the contents, not the object, so the reference r stays valid. It
    // also clears Start_Directory, which is therefore set again before reading.
    Recent() = Recent_List{};
    Recent().Start_Directory = scratch.path().string();
    Read_Recent_Files();
    // A file shorter than the list leaves the remaining slots at the dash, which the menu shows as
    // <Empty>.
    EXPECT_EQ(r[1] + r[2] + r[3], "onetwo-");
    Refresh_Recent_Menu();
    EXPECT_EQ(Recent_Menu_Text(2), "2. two");
    EXPECT_EQ(Recent_Menu_Text(3), "3. <Empty>");
}

TEST_F(Opening_Files, ASecondPrfFileAndTheQuestion) {
    const std::string block =
        "t\n3111\n  12.000  10.000 1.00000       8\n  1      3   1.54060   1.54060   0.00000   "
        "0.00000   0.00000\n    0    0\n10.0000 20.0000 30.0000\n 9.0000 19.0000 31.0000\n\n\n"
        "       0\n";
    Write_File("one.prf", block);
    Write_File("two.prf", block);
    Open_Prf_File(Path("one.prf"));
    Plot_ReMake();
    EXPECT_TRUE(Store().PRF_Loaded);
    EXPECT_EQ(Store().ProfilePRFactive, 1);
    box_answer = winkit::Result_No;
    Open_Prf_File(Path("two.prf"));
    EXPECT_EQ(Store().nperfiles, 1);
    EXPECT_EQ(Store().Extras[1].filename, "one.prf");
    // Declining keeps one.prf loaded, yet two.prf is still remembered as a recent file.
    EXPECT_EQ(Recent().Recent_Files[1], Path("two.prf"));
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(), "The main window contain a PRF profile:\r\rone.prf\r\rDo you want "
                            "overwrite this profile?");
    box_answer = winkit::Result_Yes_Or_OK;
    Open_Prf_File(Path("two.prf"));
    // Accepting replaces the loaded profile in its slot, so the count stays at 1.
    EXPECT_EQ(Store().nperfiles, 1);
    EXPECT_EQ(Store().Extras[1].filename, "two.prf");
    // A file that fails leaves the recent list as it was.
    Open_Prf_File(Path("none.prf"));
    EXPECT_EQ(boxes.back(), "ERROR 00: File not found");
    EXPECT_EQ(Recent().Recent_Files[1], Path("two.prf"));
}

}  // namespace
