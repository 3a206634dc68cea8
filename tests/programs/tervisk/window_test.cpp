// The workbench's window offscreen: start-up under a scratch HOME and MARLINDE, the plot
// rebuild's limits, the navigation commands, the menu states of the mode switches and the
// reach of every command number.

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

#include "base/tvsk_preferences.h"
#include "base/tvsk_setup.h"
#include "base/tvsk_shell.h"
#include "tervisk_test_support.h"
#include "tvsk_main.h"
#include "winkit/winkit_print.h"
#include "winkit/winkit_resource_dialog.h"
#include "winkit/winkit_save_target.h"

namespace {

using namespace tervisk;
using console_test::Write_File;
namespace fs = std::filesystem;

class Window : public tervisk_test::Workbench_Test {
  protected:
    // The base class is set up first, and HOME then points into its scratch folder. MARLINDE is
    // removed so that an installation on the machine running the tests has no influence; the test
    // that needs the variable sets it itself.
    void SetUp() override {
        Workbench_Test::SetUp();
        setenv("HOME", scratch.path().c_str(), 1);
        unsetenv("MARLINDE");
    }
    // googletest calls this after a failed ASSERT too, so the window is closed and the shared
    // preference put back even when a test stops half-way. The base class comes last, undoing its
    // own set-up after this class has finished.
    void TearDown() override {
        winkit::Close_Main_Window();
        Pref().Ignore_Excl_At_Sides = false;
        Workbench_Test::TearDown();
    }
    // A profile of abscissae x0..x1 (n points) and intensities y0..y1 at slot i.
    void Put(int i, float x0, float x1, float y0, float y1, const std::string& kind = "DATA",
             const std::string& var = "2theta") {
        // The slot gets 11 points, evenly spaced. Put(1, 2, 100, 0, 1000) gives steps of 9.8 and
        // 100, so point 2 is (11.8, 100) and point 11 is (100, 1000). As the limits are copied
        // from the arguments, x0 must not exceed x1, nor y0 exceed y1.
        Profile_Store& s = Store();
        auto& p = s.Profiles[i];
        // The slot is overwritten with an empty pattern, and its extras likewise below. Phases,
        // reflections or excluded regions given to it earlier in a test are gone after the next
        // Put.
        p = Diffraction_Pattern{};
        p.npts = 11;
        p.x.resize(11);
        p.y.resize(11);
        p.ycalc.resize(11);
        for (int k = 1; k <= 11; ++k) {
            p.x(k) = x0 + (x1 - x0) * static_cast<float>(k - 1) / 10.0f;
            p.y(k) = y0 + (y1 - y0) * static_cast<float>(k - 1) / 10.0f;
        }
        p.xmin = x0;
        p.xmax = x1;
        p.ymin = y0;
        p.ymax = y1;
        p.scat_var = var;
        s.Extras[i] = Profile_Extras{};
        s.Extras[i].kind = kind;
        s.Extras[i].filename = "f" + std::to_string(i);
        // The count is raised to i but never lowered: filling slot 1 again while slot 2 is in use
        // leaves it at 2.
        s.nperfiles = std::max(s.nperfiles, i);
    }
};

TEST_F(Window, StartUpCases) {
    Write_File("pattern.xy", tervisk_test::XY_Text(5, 10, 1));
    Write_File("run.PRF",
               "t\n3111\n  12.000  10.000 1.00000       8\n  1      3   1.54060   1.54060   0.00000"
               "   0.00000   0.00000\n    0    0\n10.0000 20.0000 30.0000\n 9.0000 19.0000 31.0000\n"
               "\n\n       0\n");
    Write_File("notes.txt", "x\n");
    // Files of the formats whose extension alone chooses the reader, in the open dialog and on
    // the command line alike, whatever the case of the extension.
    Write_File("scan.jcp",
               "title\n## FIRSTX= 10.0\n## LASTX= 10.08\n## DELTAX= 0.02\n## NPOINTS= 5\n"
               "## XYDATA= X++<Y..Y>\n   10.000      100.0      101.0      102.0      103.0      "
               "104.0\n## END=\n");
    // From 10.0 to 11.0 in steps of 0.1 makes 11 points, as many as the second line has values.
    Write_File("free.sim", "10.0 0.1 11.0\n1 2 3 4 5 6 7 8 9 10 11\n");
    Write_File("FREE.SIM", "10.0 0.1 11.0\n1 2 3 4 5 6 7 8 9 10 11\n");
    Write_File("UPPER.XYE", tervisk_test::XY_Text(5, 10, 1));
    struct Case {
        std::vector<std::string> args;
        int width, height, profiles;
        std::string box;
    };
    // The scratch HOME holds no preferences file, so start-up shows this box. It is the last one
    // in each case but "nodot", whose format error comes after it.
    const std::string no_pref = std::string("WARNING: No preferences file.\rDefault preferences will be used\r") +
                                "Go to <Options> menu, click on <Preferences>\rand then on <Save global preferences>";
    // A width with no height after it is not used: "1200" alone leaves 800 by 500. With both given
    // each is judged by itself, so "1200" and "tall" give 1200 by 500. Quotation marks around the
    // name are dropped, and notes.txt opens the window with no profile and no further box.
    const Case cases[] = {
        {{}, 800, 500, 0, no_pref},
        {{"pattern.xy", "1200"}, 800, 500, 1, no_pref},
        {{"pattern.xy", "1200", "700"}, 1200, 700, 1, no_pref},
        {{"pattern.xy", "1200", "tall"}, 1200, 500, 1, no_pref},
        {{"\"pattern.xy\""}, 800, 500, 1, no_pref},
        {{"run.PRF"}, 800, 500, 1, no_pref},
        {{"notes.txt"}, 800, 500, 0, no_pref},
        {{"scan.jcp"}, 800, 500, 1, no_pref},
        {{"free.sim"}, 800, 500, 1, no_pref},
        {{"FREE.SIM"}, 800, 500, 1, no_pref},
        {{"UPPER.XYE"}, 800, 500, 1, no_pref},
        {{"nodot"}, 800, 500, 0, "ERROR: Unknown Data File format"},
    };
    for (const Case& c : cases) {
        boxes.clear();
        Start_Workbench(c.args);
        EXPECT_EQ(tervisk::Setup().Window_Width, c.width);
        EXPECT_EQ(tervisk::Setup().Window_Height, c.height);
        EXPECT_EQ(Store().nperfiles, c.profiles) << (c.args.empty() ? "" : c.args[0]);
        // A pattern file is read whole, under its own name.
        if (c.profiles == 1 && c.args[0] != "run.PRF") {
            std::string name = c.args[0];
            std::erase(name, '"');
            EXPECT_EQ(Store().Extras[1].filename, name);
            EXPECT_GE(Store().Profiles[1].npts, 5) << name;
        }
        // back() on an empty vector is undefined, so the test stops here if start-up showed no
        // box.
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes.back(), c.box);
        EXPECT_EQ(winkit::Status_Text(5), c.profiles ? "single" : "none");
        // The window, the profiles and the mode are shared state. They are put back after each
        // case, or the next one would count the profile of the case before.
        winkit::Close_Main_Window();
        Clear_All_Profiles();
        Set_Mode_None();
    }
}

TEST_F(Window, SettingsAndDirectoryFiles) {
    const fs::path install = scratch.path() / "suite";
    const fs::path settings = scratch.path() / ".mlds";
    const fs::path last = scratch.path() / "last";
    fs::create_directories(install);
    fs::create_directories(settings);
    fs::create_directories(last);
    setenv("MARLINDE", install.c_str(), 1);
    // The settings hold a comment, an empty line, and blanks before the key and around the equals
    // sign; the directory must be found in spite of them.
    Write_File(settings / "tmld.set", "! settings\n\n   lastdirectory = " + last.string() + "\n");
    struct Case {
        std::string lines;
        std::string path;
    };
    // The second line names the last job. An absolute path is taken as it stands, a bare name is
    // joined to the directory on the first line, and without a second line the path stays empty.
    const Case cases[] = {{"/data/runs\n/elsewhere/job.sum\n", "/elsewhere/job.sum"},
                          {"/data/runs/\njob.sum\n", "/data/runs/job.sum"},
                          {"/data/runs\n", ""}};
    for (const Case& c : cases) {
        Write_File(settings / "marlinde.dir", c.lines);
        // Each round starts from the scratch folder. Without this the directory left by the round
        // before would already be the expected one, and the check below would pass even if the
        // call changed nothing.
        fs::current_path(scratch.path());
        Init_Workbench_Environment();
        EXPECT_EQ(tervisk::Setup().Last_Directory, last.string());
        EXPECT_EQ(fs::current_path(), last);
        EXPECT_EQ(tervisk::Setup().Engine_Last_File, c.path);
    }
    // Tabs stand for blanks, as the launcher reads its lines.
    for (const std::string& line :
         {"\tLastDirectory\t=\t" + last.string() + "\t", " \tlastdirectory =\t" + last.string()}) {
        Write_File(settings / "tmld.set", "! settings\n" + line + "\n");
        fs::current_path(scratch.path());
        Init_Workbench_Environment();
        EXPECT_EQ(tervisk::Setup().Last_Directory, last.string()) << line;
        EXPECT_EQ(fs::current_path(), last) << line;
    }
    // With the settings file gone, tervisk.dir names the directory. The current directory is first
    // moved to `last`, so that arriving in the scratch folder shows the file was used.
    fs::remove(settings / "tmld.set");
    Write_File(settings / "tervisk.dir", scratch.path().string() + "\n");
    fs::current_path(last);
    Init_Workbench_Environment();
    EXPECT_EQ(fs::current_path(), scratch.path());
    fs::current_path(scratch.path());
}

// The tick rows of the phases of a calculated pattern: phase 1 in the preference's colour,
// each further phase in one of its own.
TEST_F(Window, EachPhaseHasItsTickColour) {
    Start_Workbench({});
    Put(1, 2, 100, 0, 1000, "PRF");
    Profile_Extras& e = Store().Extras[1];
    e.nphases = 3;
    e.nrefl = 6;
    e.refl_pos = quarnel::Array<float, 1>(6);
    e.refl_phase = quarnel::Array<int, 1>(6);
    e.refl_code = quarnel::Array<int, 1>(6);
    // Six reflections at 10, 20, up to 60, two for each phase: integer division makes (r - 1) / 2
    // + 1 equal to 1 for r = 1 and 2, 2 for 3 and 4, and 3 for 5 and 6. The positions lie inside
    // the plotted range of 2 to 100.
    for (int r = 1; r <= 6; ++r) {
        (*e.refl_pos)(r) = 10.0f * static_cast<float>(r);
        (*e.refl_phase)(r) = (r - 1) / 2 + 1;
        (*e.refl_code)(r) = 0;
    }
    // Put does not set this flag, so the test sets it for the calculated pattern before the plot
    // is made.
    Store().Profile_Has_Calc[1] = true;
    Plot_ReMake();
    // Ticks are picked out of the drawn segments as vertical ones standing at a reflection's
    // position, within 1e-4 because the positions are floats. Gathering the colours in a set shows
    // at once if one phase was drawn in two.
    std::map<int, std::set<int>> colours;  // phase -> colours of its ticks
    for (const winkit::Drawn_Segment& d : Graph().Graph_Bitmap->Plot_Record().segments)
        for (int r = 1; r <= 6; ++r)
            if (d.x1 == d.x2 && std::fabs(d.x1 - (*e.refl_pos)(r)) < 1e-4)
                colours[(*e.refl_phase)(r)].insert(d.colour);
    // All three phases must have been found before the colours are compared. Indexing the map with
    // a missing phase would add an empty set, and reading its first element is undefined.
    ASSERT_EQ(colours.size(), 3u);
    for (const auto& [phase, set] : colours) EXPECT_EQ(set.size(), 1u) << phase;
    EXPECT_EQ(*colours[1].begin(), Pref().PRF_Refl_Colour);
    EXPECT_NE(*colours[2].begin(), *colours[1].begin());
    EXPECT_NE(*colours[3].begin(), *colours[1].begin());
    EXPECT_NE(*colours[3].begin(), *colours[2].begin());
}

// About names the program, its version and date; Copy profile appends profile 1 as a copy.
TEST_F(Window, AboutAndCopyProfile) {
    Start_Workbench({});
    std::vector<std::string> about;
    // The responder acts while the command below is running: it copies the two texts of dialog 103
    // and then presses button 1. They have to be copied there, as the command has returned by the
    // time they are compared. Other dialogs are left alone.
    winkit::Set_Dialog_Responder([&](int number) {
        if (number != 103) return;
        about = {winkit::Dlg_Get_Text(1230), winkit::Dlg_Get_Text(1231)};
        winkit::Dlg_Press_Button(1);
    });
    winkit::Set_Status_Text(1, "");
    ihand_winroot(40018);
    const Workbench_Setup& w = tervisk::Setup();
    EXPECT_EQ(about,
              (std::vector<std::string>{w.Program_Name, w.Program_Version + " " + w.Program_Date}));
    // The three profiles begin at intensities 1, 2 and 3, so the copy in slot 4 can be told from a
    // copy of profile 2 or 3 by its first point.
    for (int i = 1; i <= 3; ++i) Put(i, 2, 100, static_cast<float>(i), 1000);
    Plot_ReMake();
    ihand_winroot(40102);
    EXPECT_EQ(winkit::Status_Text(1), "");
    const Profile_Store& st = Store();
    ASSERT_EQ(st.nperfiles, 4);
    EXPECT_EQ(st.Profiles[4].title, "Copy of f1");
    EXPECT_EQ(st.Extras[4].filename, "<copy>");
    EXPECT_EQ(st.Extras[4].kind, "COPY");
    // Equal lengths are required before the loop, which runs to profile 1's count and would
    // otherwise index the copy beyond its end.
    ASSERT_EQ(st.Profiles[4].npts, st.Profiles[1].npts);
    for (int k = 1; k <= st.Profiles[1].npts; ++k) {
        EXPECT_EQ(st.Profiles[4].x(k), st.Profiles[1].x(k));
        EXPECT_EQ(st.Profiles[4].y(k), st.Profiles[1].y(k));
    }
    EXPECT_EQ(Graph().Graph_Mode.substr(0, 5), "multi");
}

TEST_F(Window, PlotLimits) {
    Start_Workbench({});
    Graph_State& g = Graph();
    Put(1, 2, 100, 0, 1000);
    Plot_ReMake();
    // The intensities run from 0 to 1000, and the limits leave 5 percent of that range, 50, free
    // at each end.
    EXPECT_FLOAT_EQ(g.Plot_Ymin, -50.0f);
    EXPECT_FLOAT_EQ(g.Plot_Ymax, 1050.0f);
    EXPECT_EQ(g.Graph_Mode, "single");
    // With a PRF profile of two phases.
    Put(1, 2, 100, 0, 1000, "PRF");
    // A calculated pattern needs room for its tick rows below the curve. The lower limit drops
    // from -50 to -200, and the band, based at -140 and 140 high, reaches up to 0.
    Store().Extras[1].nphases = 2;
    Plot_ReMake();
    EXPECT_FLOAT_EQ(g.Plot_Ymin, -200.0f);
    EXPECT_FLOAT_EQ(g.Refl_Band_Base, -140.0f);
    EXPECT_FLOAT_EQ(g.Refl_Band_Height, 140.0f);
    // The band is divided into 36 steps of about 3.89. Each row is 7 steps high with one step
    // between rows, so phase 2 lies 8 steps below phase 1. Phase 1 runs from about 101.1 down to
    // 73.9, phase 2 from 70 down to about 42.8.
    EXPECT_FLOAT_EQ(g.Tick_Step, 140.0f / 36.0f);
    EXPECT_FLOAT_EQ(g.Tick_Top[1], 140.0f - 10.0f * g.Tick_Step);
    EXPECT_FLOAT_EQ(g.Tick_Bottom[1], 140.0f - 17.0f * g.Tick_Step);
    EXPECT_FLOAT_EQ(g.Tick_Top[2], 140.0f - 18.0f * g.Tick_Step);
    EXPECT_FLOAT_EQ(g.Tick_Bottom[2], 140.0f - 25.0f * g.Tick_Step);
    EXPECT_FALSE(winkit::Menu_Enabled(Cmd_Fit_Enable));
    EXPECT_FALSE(winkit::Menu_Enabled(Cmd_HKL_Gen));
    // Excluded regions trim the limits only with the preference, in their stored order.
    struct Case {
        std::vector<std::pair<float, float>> regions;
        bool ignore;
        float xmin, xmax;
    };
    // A region moves a limit when it covers it: 0 to 5 covers the lower limit 2 and moves it to 5;
    // 95 to 200 covers 100 and moves it to 95. In the third case 10 to 20 does not reach 2, then 0
    // to 12 moves the limit to 12, and the first region is not tried again, which would have given
    // 20. A region covering the whole profile, 0 to 300, leaves both limits alone.
    const Case cases[] = {{{{0, 5}}, true, 5, 100},
                          {{{0, 5}}, false, 2, 100},
                          {{{10, 20}, {0, 12}}, true, 12, 100},
                          {{{95, 200}}, true, 2, 95},
                          {{{0, 300}}, true, 2, 100}};
    for (const Case& c : cases) {
        // Filling the slot again removes the regions and the limits of the case before.
        Put(1, 2, 100, 0, 1000);
        Store().Extras[1].nexcl = static_cast<int>(c.regions.size());
        for (std::size_t k = 0; k < c.regions.size(); ++k) {
            // The region arrays count from 1, the list of the case from 0, hence k + 1.
            Store().Extras[1].excl_min[k + 1] = c.regions[k].first;
            Store().Extras[1].excl_max[k + 1] = c.regions[k].second;
        }
        Pref().Ignore_Excl_At_Sides = c.ignore;
        Plot_ReMake();
        EXPECT_FLOAT_EQ(g.Xmin_All, c.xmin);
        EXPECT_FLOAT_EQ(g.Xmax_All, c.xmax);
    }
    // Two profiles of different variables: mode multi, the two x-space commands disabled.
    Pref().Ignore_Excl_At_Sides = false;
    // A second profile over another variable: abscissae of 2 to 100 in 2theta and of 3000 to 9000
    // in TOF have no common axis, so the plot is marked as mixed.
    Put(2, 3000, 9000, 0, 10, "DATA", "TOF");
    Plot_ReMake();
    EXPECT_EQ(g.Graph_Mode, "multi");
    EXPECT_TRUE(XSpace().MixedScatVar);
    EXPECT_FALSE(winkit::Menu_Enabled(Cmd_XSpace_2theta));
    EXPECT_FALSE(winkit::Menu_Enabled(Cmd_XSpace_TOF));
}

TEST_F(Window, Navigation) {
    Start_Workbench({});
    Put(1, 5, 120, 0, 1000);
    Plot_ReMake();
    Graph_State& g = Graph();
    struct Case {
        int command;
        float x0, x1, want0, want1;
    };
    // The window of 10 to 30 is 20 wide. The first two commands shift it by 2, a tenth of that,
    // down and up; the next two widen and narrow it by 1 at each end. The last two jump to the
    // start and the end of the profile, 5 and 120, and keep the width, giving 5 to 25 and 100 to
    // 120.
    const Case cases[] = {{40106, 10, 30, 8, 28},  {40109, 10, 30, 12, 32}, {40136, 10, 30, 9, 31},
                          {40137, 10, 30, 11, 29}, {40133, 40, 60, 5, 25},  {40116, 40, 60, 100, 120}};
    for (const Case& c : cases) {
        // The limits are set afresh for each command, so a case does not depend on where the one
        // before it left the plot.
        g.Plot_Xmin = c.x0;
        g.Plot_Xmax = c.x1;
        winkit::Trigger_Menu_Command(c.command);
        EXPECT_FLOAT_EQ(g.Plot_Xmin, c.want0) << c.command;
        EXPECT_FLOAT_EQ(g.Plot_Xmax, c.want1) << c.command;
    }
    // The intensity axis moves in the same manner: both ends go down by 50, a twentieth of the
    // range of 1000, so its height is kept.
    g.Plot_Ymin = 0;
    g.Plot_Ymax = 1000;
    winkit::Trigger_Menu_Command(40118);
    EXPECT_FLOAT_EQ(g.Plot_Ymin, -50.0f);
    EXPECT_FLOAT_EQ(g.Plot_Ymax, 950.0f);
}

TEST_F(Window, ModeSwitchesSetTheirMenuStates) {
    Start_Workbench({});
    // Two profiles are loaded, so that the single mode and the multi mode both have something to
    // show.
    Put(1, 5, 120, 0, 1000);
    Put(2, 5, 120, 0, 1000);
    struct Case {
        std::function<void()> go;
        std::string mode;
        std::vector<int> on, off;
    };
    const std::vector<int> xspace = {40042, 40043, 40017, 40089, 40081, 40087, 40088};
    // clang-format off
    const Case cases[] = {
        // Nothing to work on: the calculation modes and the spectral lines are greyed.
        {[] { Set_Mode_None(); }, "none", {40014, 40016},
         {40009, 40122, 40021, 40027, 40154, 40105, 40042, 40043, 40017, 40087, 40095, 40096,
          40138, 40220, 40222, 40216, 40090, 40140, 40112}},
        {[] { Set_Mode_Single(); }, "single",
         {40009, 40021, 40149, 40154, 40105, 40095, 40096, 40138, 40220, 40222, 40090},
         {40027, 40028, 40141, 40026, 40221, 40216, 40140, 40112}},
        {[] { Set_Mode_Multi(); }, "multi", {40028, 40031, 40141, 40026, 40100, 40154},
         {40027, 40095, 40099, 40140, 40143, 40153}},
        {[] { Set_Calculation_Mode(1); }, "calculation", {40099, 40194, 40146, 40150, 40224, 40021},
         {40095, 40096, 40154, 40014, 40042, 40043, 40017, 40089, 40081}},
        {[] { Set_Calculation_Mode(2); }, "calculation", {40097, 40092, 40147, 40093, 40094}, {40180, 40099}},
        {[] { Set_Calculation_Mode(4); }, "calculation", {40021, 40122, 40009, 40044}, {40154, 40095, 40097}},
        {[] { Set_Mode_Graph2DContour(); }, "graph2dcontour", {40027, 40028, 40125, 40022, 40009},
         {40014, 40031, 40021, 40141}},
        {[] { Set_Mode_Graph3D(); }, "graph3d", {40027, 40031, 40125}, {40028, 40224, 40016}},
        {[] { Set_Mode_Graph3DSurf(); }, "graph3dsurf", {40027, 40028, 40031}, {40125, 40154}},
    };
    // clang-format on
    for (const Case& c : cases) {
        c.go();
        if (c.mode != "calculation") {
            // The start bar alone; a mode bar with the navigation bar in single and multi.
            const bool view = c.mode.rfind("graph", 0) == 0;
            EXPECT_EQ(winkit::Main_Tool_Bar_Shown("30101"), c.mode == "none");
            EXPECT_EQ(winkit::Main_Tool_Bar_Shown("30102"), c.mode == "single");
            EXPECT_EQ(winkit::Main_Tool_Bar_Shown("30103"), c.mode == "multi" || view);
            EXPECT_EQ(winkit::Main_Tool_Bar_Shown("30104"), c.mode == "single" || c.mode == "multi");
        }
        // The x-space commands are never offered where the plot rebuild cannot run.
        if (c.mode == "calculation" || c.mode.rfind("graph", 0) == 0) {
            for (int id : xspace) EXPECT_FALSE(winkit::Menu_Enabled(id)) << c.mode << " " << id;
        }
        EXPECT_EQ(Graph().Graph_Mode, c.mode);
        EXPECT_EQ(winkit::Status_Text(5), c.mode);
        for (int id : c.on) EXPECT_TRUE(winkit::Menu_Enabled(id)) << c.mode << " " << id;
        for (int id : c.off) EXPECT_FALSE(winkit::Menu_Enabled(id)) << c.mode << " " << id;
    }
    // Background mode entered from multi leaves its automatic detection off.
    Set_Mode_Multi();
    Set_Calculation_Mode(3);
    EXPECT_FALSE(winkit::Menu_Enabled(40159));
    // The same calculation mode entered from single has the command enabled. The pair shows that
    // its state depends on the mode that was left, and not on mode 3 by itself.
    Set_Mode_Single();
    Set_Calculation_Mode(3);
    EXPECT_TRUE(winkit::Menu_Enabled(40159));
}

// The start screen: a picture of the drawing pane's size, in the title colours, with the four
// texts centred at half the width of the drawing units, each at its height and with its
// character size as fractions of the picture; drawn again after the window is resized, it
// fills the new pane.
TEST_F(Window, TheTitleScreenFillsThePaneWithItsFourTextsCentred) {
    Start_Workbench({});
    Plot_Preferences& pr = Pref();
    const int background = pr.Title_Background, foreground = pr.Title_Foreground;
    // With equal colours the checks on the texts and on the corner pixel below could not tell one
    // colour from the other.
    ASSERT_NE(background, foreground);
    const Workbench_Setup& ws = tervisk::Setup();
    struct Want {
        std::string text;
        int style;  // the kit's: 1 bold, 3 bold italic
        double width, height, y;
    };
    // The texts are compared by position, so this list has to follow the order in which they are
    // drawn, from the top down. Version and date are joined by two blanks here, by one in the
    // About dialog.
    const Want want[] = {
        {std::string(quarnel::Trimmed(ws.Program_Name)), 1, 0.05, 0.07, 0.6},
        {std::string(quarnel::Trimmed(ws.Title_Line1)), 3, 0.02, 0.04, 0.5},
        {std::string(quarnel::Trimmed(ws.Title_Line2)), 3, 0.02, 0.04, 0.45},
        {std::string(quarnel::Trimmed(ws.Program_Version)) + "  " +
             std::string(quarnel::Trimmed(ws.Program_Date)),
         1, 0.015, 0.03, 0.2},
    };
    // The first pass, marked by 0, keeps the window at its start-up size; the second resizes it to
    // 1000 by 700 and expects a new picture to match.
    for (const auto& size : {std::array<int, 2>{0, 0}, std::array<int, 2>{1000, 700}}) {
        if (size[0] > 0) winkit::Resize_Main_Window(size[0], size[1]);
        SCOPED_TRACE(size[0]);
        Set_Mode_None();
        Draw_Title_Screen();
        const winkit::Pane_Size pane = winkit::Drawing_Pane_Size();
        ASSERT_GT(pane.width, 10);
        // The picture is reached through a pointer that is dereferenced on the next line, so a
        // missing one ends the test here.
        ASSERT_NE(Graph().Graph_Bitmap, nullptr);
        const winkit::Graphics_Surface& pic = *Graph().Graph_Bitmap;
        EXPECT_EQ(pic.Width(), pane.width);
        EXPECT_EQ(pic.Height(), pane.height);
        EXPECT_EQ(pic.Units_Width(), Graph().Units_XMax);
        EXPECT_EQ(pic.Units_Height(), Graph().Units_YMax);
        // The picture's record may hold other shapes too, so the texts are sorted out first. The
        // pointers refer into the record of the present picture, and the list is therefore built
        // anew in each pass, after the drawing.
        std::vector<const winkit::Drawn_Shape*> texts;
        for (const winkit::Drawn_Shape& d : pic.Record())
            if (d.kind == winkit::Shape_Kind::Text) texts.push_back(&d);
        // The loop indexes both lists with one counter. A text too many would read past the end of
        // `want`, so the counts have to agree first.
        ASSERT_EQ(texts.size(), std::size(want));
        for (std::size_t k = 0; k < texts.size(); ++k) {
            const winkit::Drawn_Shape& d = *texts[k];
            SCOPED_TRACE(want[k].text);
            EXPECT_EQ(d.text, want[k].text);
            EXPECT_EQ(d.colour, foreground);
            EXPECT_EQ(d.font_family, 101);
            EXPECT_EQ(d.font_style, want[k].style);
            EXPECT_EQ(d.alignment, winkit::Align_Centre);
            EXPECT_NEAR(d.fx1, 0.5, 1e-9);
            EXPECT_NEAR(d.fy1, want[k].y, 1e-6);
            EXPECT_NEAR(d.char_width, want[k].width, 1e-9);
            EXPECT_NEAR(d.char_height, want[k].height, 1e-9);
        }
        // The window shows the picture: its corner in the background colour, at the pane's
        // size.
        const winkit::Pixel_Buffer shown = winkit::Drawing_Pane_Pixels();
        EXPECT_EQ(shown.width, pane.width);
        EXPECT_EQ(shown.height, pane.height);
        ASSERT_GT(shown.width, 0);
        EXPECT_EQ(shown.At(1, 1), background);
        // A pane wider than 800, the start-up width of the whole window, proves that it did grow
        // with the window. Without this check the second pass could repeat the first one
        // unnoticed.
        if (size[0] > 0) {
            EXPECT_GT(pane.width, 800);
        }
    }
}

TEST_F(Window, EveryCommandReachesItsActionAndNoneEndsTheProgram) {
    Start_Workbench({});
    Write_File("p.xy", tervisk_test::XY_Text(5, 10, 1));
    Open_Pattern_Files(Path("p.xy"));
    Plot_ReMake();
    // Both file dialogs answer as if cancelled. The commands that ask for a file name can then run
    // to their end without a person at the screen and without a file being chosen.
    winkit::Set_File_Dialog_Responder([](const winkit::File_Dialog&) { return std::nullopt; });
    winkit::Set_Save_Dialog_Responder([](const winkit::File_Dialog&) { return std::nullopt; });
    std::vector<int> stand_ins;
    for (int id : Main_Window_Commands()) {
        // These two would take away the profile or the window that the rest of the loop needs, so
        // they are tried after it.
        if (id == Cmd_Exit || id == Cmd_Reset) continue;
        // The status text is emptied before each command, or a message left by one would be
        // charged to the next.
        winkit::Set_Status_Text(1, "");
        ihand_winroot(id);
        EXPECT_TRUE(winkit::Main_Window_Open()) << id;
        if (winkit::Status_Text(1).find("not available") != std::string::npos) stand_ins.push_back(id);
        // Modes may change on the way; the plot is drawn again for the next command.
        if (Store().nperfiles == 0) {
            Open_Pattern_Files(Path("p.xy"));
        }
        if (Graph().Graph_Mode != "single" && Graph().Graph_Mode != "multi") Set_Mode_Single();
    }
    // Every command does what its text says.
    EXPECT_EQ(stand_ins, std::vector<int>{});
    // Reset goes first because its effect is read from the open window's status text; Exit closes
    // that window. The file tervisk.mlf has to be there once the program has ended.
    ihand_winroot(Cmd_Reset);
    EXPECT_EQ(Store().nperfiles, 0);
    EXPECT_EQ(winkit::Status_Text(5), "none");
    ihand_winroot(Cmd_Exit);
    EXPECT_FALSE(winkit::Main_Window_Open());
    EXPECT_TRUE(fs::exists(scratch.path() / "tervisk.mlf"));
}

}  // namespace

namespace {

// Print goes through the kit's print dialog: into the PDF file named there, or nowhere when it
// is cancelled; no file is written behind the user's back.
TEST_F(Window, PrintWritesThePdfFileTheDialogNames) {
    Start_Workbench({});
    Put(1, 5, 120, 0, 1000);
    // The source file's name is what the print dialog builds its proposal from: garnet.raw is
    // offered as garnet.pdf.
    Store().Extras[1].filename = "garnet.raw";
    Plot_ReMake();
    // Boxes from start-up are dropped, so that the later checks see those of printing alone: none
    // after the first print, exactly one after the second.
    boxes.clear();
    const fs::path pdf = scratch.path() / "prints.v2" / "plot.pdf";
    fs::create_directories(pdf.parent_path());
    std::string offered;
    bool print = true;
    // The responder plays the user. It notes the name the dialog offers before writing its own
    // over it, and its return value stands for the button: true prints, false cancels. `print` is
    // captured by reference, so changing it below changes the answer without setting a new
    // responder.
    winkit::Set_Form_Responder([&](winkit::Dialog_Resource& d) {
        if (d.number != winkit::Print_Dialog_Number) return false;
        winkit::Dialog_Control* file = winkit::Find_Control(d, winkit::Print_PDF_File_Field);
        offered = file->value;
        file->value = pdf.string();
        winkit::Dialog_Control* to = winkit::Find_Control(d, winkit::Print_Destination_Field);
        // Entries of the list are numbered from 1, so the size of the list is the number of its
        // last entry.
        to->number = static_cast<int>(to->items.size());  // the last entry: "PDF file"
        return print;
    });
    // The current directory is the scratch folder, so a file written under a bare name would land
    // where the checks for filename.ps look for it.
    fs::current_path(scratch.path());
    // The cancelled run comes first, while the PDF does not exist yet. The responder fills in name
    // and destination even so, which shows that the cancel alone keeps the file from being
    // written.
    print = false;
    ihand_winroot(40122);
    EXPECT_FALSE(fs::exists(pdf));
    EXPECT_FALSE(fs::exists(scratch.path() / "filename.ps"));
    EXPECT_EQ(fs::path(offered).filename(), "garnet.pdf");
    print = true;
    ihand_winroot(40122);
    EXPECT_TRUE(boxes.empty()) << ::testing::PrintToString(boxes);
    ASSERT_TRUE(fs::exists(pdf));
    // A PDF file starts with these five characters, so the check shows that real output was
    // written and not just an empty file made.
    EXPECT_EQ(console_test::Read_File(pdf).substr(0, 5), "%PDF-");
    EXPECT_FALSE(fs::exists(scratch.path() / "filename.ps"));
    // The file there now is asked about: No shows the dialog again, and its Cancel leaves the
    // file byte for byte.
    const std::string printed = console_test::Read_File(pdf);
    int shown = 0;
    winkit::Set_Form_Responder([&](winkit::Dialog_Resource& d) {
        if (d.number != winkit::Print_Dialog_Number) return false;
        // The count decides the answer. The first showing returns true and leads to the question
        // about the existing file; the answer No brings the dialog back, the count is 2, and the
        // return value false cancels it. A responder that kept accepting would meet the same
        // question again each time.
        ++shown;
        winkit::Find_Control(d, winkit::Print_PDF_File_Field)->value = pdf.string();
        winkit::Dialog_Control* to = winkit::Find_Control(d, winkit::Print_Destination_Field);
        to->number = static_cast<int>(to->items.size());
        return shown == 1;
    });
    box_answer = winkit::Result_No;
    ihand_winroot(40122);
    EXPECT_EQ(shown, 2);
    // Exactly one question is expected: the second showing is cancelled before the existing file
    // could be asked about again.
    EXPECT_EQ(boxes, std::vector<std::string>{winkit::Replace_Existing_Question(pdf.string())});
    EXPECT_EQ(console_test::Read_File(pdf), printed);
    box_answer = winkit::Result_Yes_Or_OK;
}

}  // namespace
