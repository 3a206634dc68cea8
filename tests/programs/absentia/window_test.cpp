// absentia's dialog offscreen: the keyword file named on the command line, Browse with what a
// reflection file's header pre-fills, Run with the Info window and the report, the refusals that
// leave the dialog open, and Exit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <deque>
#include <filesystem>
#include <sstream>

#include "checker_job.h"
#include "checker_window.h"
#include "messages/messages_window.h"
#include "support/console_files.h"
#include "support/menu_walk.h"
#include "support/save_table.h"
#include "winkit/winkit.h"
#include "winkit/winkit_resource_dialog.h"
#include "winkit/winkit_services.h"

namespace {

namespace fs = std::filesystem;
namespace wk = winkit;
using namespace absentia;
using console_test::Read_File;
using console_test::Write_File;

class Checker_Window_Test : public ::testing::Test {
  protected:
    fs::path dir, previous;
    std::vector<wk::Message_Box> boxes;
    std::deque<std::optional<std::string>> open_choices;

    void SetUp() override {
        previous = fs::current_path();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // One folder per process: the whole suite and its single tests may run at once.
        dir = fs::path(TEST_OUTPUT_DIR) / "scratch" /
              (std::string(info->name()) + "_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "data");
        fs::current_path(dir);
        unsetenv("MARLINDE");
        // The checker's runs in other tests write to the Info window and leave it open, as a
        // user's run does: this window starts without it.
        quarnel::Close_Info_Window();
        wk::Set_Message_Box_Responder([this](const wk::Message_Box& box) {
            boxes.push_back(box);
            return 1;
        });
        wk::Set_File_Dialog_Responder([this](const wk::File_Dialog& d) {
            EXPECT_EQ(d.title, "Load Reflections File");
            if (open_choices.empty()) return std::optional<std::string>();
            auto c = open_choices.front();
            open_choices.pop_front();
            return c;
        });
        fs::copy_file(std::string(TEST_DATA_DIR) + "/p21c_powder.hkl", dir / "data" / "p21c.hkl");
    }

    void TearDown() override {
        wk::Close_Dialog_Window();
        quarnel::Close_Info_Window();
        wk::Set_Message_Box_Responder(nullptr);
        wk::Set_File_Dialog_Responder(nullptr);
        fs::current_path(previous);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    static std::string Info_Text() {
        return quarnel::Info_Window_Open ? wk::Text_Window_Text(quarnel::Info_Window_Handle) : "";
    }
};

TEST_F(Checker_Window_Test, KeywordFileFillsTheDialogAndRunReports) {
    Write_File(dir / "data" / "mono.qkf",
               "TITL  monoclinic powder\nFILE  elsewhere/p21c.hkl\nSYST m\nCENT n\nPOWD\n"
               "LAMB 1.5406\nCELL 7.1 9.3 11.2 90 104.5 90\nANGM 40\nDFWH 1.5\nTHRE 3\n");
    // A name without an extension: ".qkf" is added, the name is the code, its folder current.
    Start_Checker_Window({(dir / "data" / "mono").string()});
    ASSERT_TRUE(boxes.empty()) << boxes[0].text;
    EXPECT_EQ(fs::current_path(), dir / "data");
    EXPECT_EQ(wk::Dlg_Get_Text(Code_Field), "mono");
    EXPECT_EQ(wk::Dlg_Get_Text(Title_Field), "monoclinic powder");
    EXPECT_EQ(wk::Dlg_Get_Text(Reflection_File_Field), "p21c.hkl");
    EXPECT_EQ(wk::Dlg_Get_Text(Cell_Field), "  7.1000  9.3000 11.2000  90.000 104.500  90.000");
    EXPECT_EQ(wk::Dlg_Get_Text(Wavelength_Field), "1.5406");
    EXPECT_EQ(wk::Dlg_Get_Combo(System_List), 1);
    EXPECT_FALSE(wk::Dlg_Get_Check(Centred_Check));
    EXPECT_EQ(wk::Dlg_Get_Combo(Layout_List), 4);
    EXPECT_TRUE(wk::Dlg_Enabled(Max_Angle_Field));
    EXPECT_FALSE(wk::Dlg_Enabled(N_Sigma_Field));
    wk::Dlg_Press_Button(Run_Button);
    ASSERT_TRUE(boxes.empty()) << boxes[0].text;
    ASSERT_TRUE(fs::exists(dir / "data" / "mono.spg"));
    const std::string report = Read_File(dir / "data" / "mono.spg");
    EXPECT_NE(
        report.find("        14                   P 1 21/c 1            -P 2ybc            1.20"),
        std::string::npos);
    EXPECT_NE(report.find("Check centred cells?: N"), std::string::npos);
    const std::string info = Info_Text();
    EXPECT_NE(info.find(" => LIST OF POSSIBLE SPACE GROUPS, a total of   8 groups are possible"),
              std::string::npos);
    EXPECT_TRUE(
        wk::Save_Dialog_Window_Picture(std::string(TEST_OUTPUT_DIR) + "/absentia_powder_job.png"));
    // The fields stand in their framed groups, which the kit checks hold them.
    EXPECT_EQ(wk::Dlg_Get_Text(General_Group), "General Information");
    EXPECT_EQ(wk::Dlg_Get_Text(Reflection_Group), "Reflection File");
    EXPECT_EQ(wk::Dlg_Get_Text(Setting_Group), "Setting Parameters");
    for (const std::string& fault : wk::Dlg_Layout_Faults()) ADD_FAILURE() << fault;
    // Checking the centred lattices too tests them in the next run: (100) and (021) are strong,
    // so no centred monoclinic group is left, and the list is the same.
    wk::Dlg_User_Check(Centred_Check, true);
    wk::Dlg_Press_Button(Run_Button);
    const std::string second = Read_File(dir / "data" / "mono.spg");
    EXPECT_NE(second.find("Check centred cells?: Y"), std::string::npos);
    EXPECT_NE(second.find("a total of   8 groups"), std::string::npos);
    wk::Dlg_Press_Button(Exit_Button);
    EXPECT_FALSE(wk::Dialog_Window_Open());
    EXPECT_NE(Info_Text().find(" Program finished OK!"), std::string::npos);
}

// A value of the keyword file too wide for the format the dialog shows it with is shown whole,
// where it was shown as asterisks that Run then refused: each field reads back as the file's
// value, to single precision.
TEST_F(Checker_Window_Test, ValuesTooWideForTheDialogsFormatsAreShownWhole) {
    Write_File(dir / "data" / "wide.qkf",
               "TITL wide\nFILE p21c.hkl\nSYST M\nPOWD\nLAMB 1234567.5\n"
               "CELL 12345.678 9.3 11.2 90 1000.5 90\nANGM 123456.7\nDFWH 98765.4\n"
               "THRE 12345678\n");
    Start_Checker_Window({(dir / "data" / "wide").string()});
    ASSERT_TRUE(boxes.empty()) << boxes[0].text;
    const auto numbers = [](const std::string& text) {
        std::vector<double> v;
        std::istringstream words(text);
        for (double x = 0; words >> x;) v.push_back(x);
        return v;
    };
    const struct {
        int field;
        std::vector<double> values;
    } shown[] = {{Wavelength_Field, {1234567.5}},
                 {Cell_Field, {12345.678, 9.3, 11.2, 90, 1000.5, 90}},
                 {Max_Angle_Field, {123456.7}},
                 {FWHM_Factor_Field, {98765.4}},
                 {Threshold_Field, {12345678}}};
    for (const auto& f : shown) {
        const std::string text = wk::Dlg_Get_Text(f.field);
        EXPECT_EQ(text.find('*'), std::string::npos) << text;
        const std::vector<double> v = numbers(text);
        ASSERT_EQ(v.size(), f.values.size()) << text;
        for (std::size_t i = 0; i < v.size(); ++i)
            EXPECT_NEAR(v[i], f.values[i], 1e-6 * std::fabs(f.values[i]) + 1e-3) << text;
    }
}

TEST_F(Checker_Window_Test, BrowsePrefillsFromTheFileHeader) {
    Start_Checker_Window({});
    EXPECT_TRUE(wk::Dlg_Get_Check(Centred_Check));
    // Help without an installation directory says that the help is not installed.
    wk::Dlg_Press_Button(Help_Button);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.rfind("The help files are not installed", 0), 0u) << boxes[0].text;
    boxes.clear();
    EXPECT_EQ(wk::Dlg_Get_Combo(Layout_List), 1);
    // Cancelled: nothing changes.
    wk::Dlg_Press_Button(Browse_Button);
    EXPECT_EQ(wk::Dlg_Get_Text(Reflection_File_Field), "");
    // A powder file: "Pattern", "Lambda:", "CELL:" and "SPGr: ... <-" in its first two lines.
    open_choices.push_back((dir / "data" / "p21c.hkl").string());
    wk::Dlg_Press_Button(Browse_Button);
    EXPECT_EQ(wk::Dlg_Get_Text(Reflection_File_Field), (dir / "data" / "p21c.hkl").string());
    EXPECT_EQ(Checker_Job.Reflection_File, "p21c.hkl");
    EXPECT_EQ(wk::Dlg_Get_Text(Code_Field), "p21c");
    EXPECT_EQ(wk::Dlg_Get_Combo(Layout_List), 4);
    EXPECT_EQ(wk::Dlg_Get_Text(Wavelength_Field), "1.5406");
    EXPECT_EQ(wk::Dlg_Get_Text(Cell_Field), "7.1 9.3 11.2 90 104.5 90");
    EXPECT_EQ(wk::Dlg_Get_Combo(System_List), 1);
    EXPECT_EQ(fs::current_path(), dir / "data");
    // A CIF: its structure gives the cell and the system, its wavelength item the wavelength.
    Write_File(dir / "data" / "cubic.cif",
               "data_c\n_cell_length_a 8.08\n_cell_length_b 8.08\n_cell_length_c 8.08\n"
               "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n"
               "_symmetry_space_group_name_H-M 'F d -3 m'\n_diffrn_radiation_wavelength 0.71073\n"
               "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n"
               "_atom_site_fract_z\nMg 0.125 0.125 0.125\n");
    open_choices.push_back((dir / "data" / "cubic.cif").string());
    wk::Dlg_Press_Button(Browse_Button);
    ASSERT_TRUE(boxes.empty()) << boxes[0].text;
    EXPECT_TRUE(Checker_Job.CIF_Selected);
    EXPECT_EQ(wk::Dlg_Get_Combo(Layout_List), 3);
    EXPECT_EQ(wk::Dlg_Get_Combo(System_List), 6);
    EXPECT_EQ(wk::Dlg_Get_Text(Wavelength_Field), "0.71073");
    EXPECT_EQ(wk::Dlg_Get_Text(Cell_Field),
              "          8.08000          8.08000          8.08000   90.0000   90.0000   90.0000");
    EXPECT_EQ(wk::Dlg_Get_Text(Code_Field), "p21c");  // a code once given stays
    // Then a file ending in .hkl is no CIF.
    open_choices.push_back((dir / "data" / "p21c.hkl").string());
    wk::Dlg_Press_Button(Browse_Button);
    EXPECT_FALSE(Checker_Job.CIF_Selected);
    // The layout list switches the fields.
    wk::Dlg_User_Combo(Layout_List, 2);
    EXPECT_FALSE(Checker_Job.Powder);
    EXPECT_EQ(Checker_Job.Format, 1);
    EXPECT_TRUE(wk::Dlg_Enabled(N_Sigma_Field));
    EXPECT_FALSE(wk::Dlg_Enabled(FWHM_Factor_Field));
    // Exit before any run appends nothing: the Info window was never opened.
    wk::Dlg_Press_Button(Exit_Button);
    EXPECT_FALSE(wk::Dialog_Window_Open());
    EXPECT_FALSE(quarnel::Info_Window_Open);
}

TEST_F(Checker_Window_Test, RefusalsLeaveTheDialogOpen) {
    Write_File(dir / "bad.qkf", "SYST Z\nTITL kept\n");
    Start_Checker_Window({(dir / "bad.qkf").string()});
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Illegal crystal system: Z (the file bad.qkf, line 1)");
    EXPECT_TRUE(wk::Dialog_Window_Open());
    EXPECT_EQ(wk::Dlg_Get_Text(Code_Field), "bad");
    EXPECT_EQ(wk::Dlg_Get_Text(Title_Field), "");  // nothing of the bad file is taken
    struct Row {
        std::function<void()> set;
        std::vector<std::string> said;
    };
    auto fill = [&] {
        wk::Dlg_Put_Text(Cell_Field, "7.1 9.3 11.2 90 104.5 90");
        wk::Dlg_Put_Text(Wavelength_Field, "1.5406");
        wk::Dlg_Put_Combo(System_List, 1);
        wk::Dlg_Put_Text(Reflection_File_Field, (dir / "data" / "p21c.hkl").string());
        wk::Dlg_User_Combo(Layout_List, 4);
        wk::Dlg_Put_Text(Max_Angle_Field, "40");
        wk::Dlg_Put_Text(FWHM_Factor_Field, "1.5");
        wk::Dlg_Put_Text(Threshold_Field, "3");
    };
    const std::string check = "Please, Check your Input Information. Try again!";
    const Row rows[] = {
        {[] { wk::Dlg_Put_Text(Cell_Field, "7.1 9.3 11.2 90 104.5"); },
         {"Bad Cell Parameters!\nThe field Cell Parameters holds 5 numbers where it takes 6: 7.1 "
          "9.3 11.2 90 104.5"}},
        {[] { wk::Dlg_Put_Text(Cell_Field, "7.1 9.3 11.2 90 104.5 90 junk"); },
         {"Bad Cell Parameters!\nThe word junk in the field Cell Parameters is not a number: 7.1 "
          "9.3 11.2 90 104.5 90 junk"}},
        // The field is named by the kit, then what the run needs.
        {[] { wk::Dlg_Put_Text(Wavelength_Field, "one"); },
         {"The word one in the field Lambda is not a number: one", check}},
        {[] { wk::Dlg_Put_Text(Threshold_Field, "-1"); },
         {"The number -1 in the field Intensity observed Def. (% Max. Intensity) is below 0: the "
          "field takes 0 to 3.4028E+38",
          check}},
        {[] { wk::Dlg_Put_Text(Reflection_File_Field, ""); }, {check}},
        {[] { wk::Dlg_Put_Combo(System_List, 7); }, {"Crystallographic system was undefined!"}},
        {[] { wk::Dlg_Put_Text(Wavelength_Field, "0"); },
         {"The wavelength must be positive for powder data!\nThe field Lambda holds 0.00000"}},
        {[] { wk::Dlg_Put_Text(Cell_Field, "7.1 9.3 11.2 90 200 90"); },
         {"Bad Cell Parameters!\nThe field Cell Parameters holds no cell: 7.10000 9.30000 "
          "11.2000 90.0000 200.000 90.0000"}},
        {[] { wk::Dlg_Put_Text(FWHM_Factor_Field, "40"); },
         {"Too few GOOD reflections! \r\n... diminish de value of DFW, now DFW=  40.0000"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.said.front());
        fill();
        r.set();
        boxes.clear();
        wk::Dlg_Press_Button(Run_Button);
        std::vector<std::string> said;
        for (const auto& b : boxes) said.push_back(b.text);
        EXPECT_EQ(said, r.said);
        EXPECT_TRUE(wk::Dialog_Window_Open());
    }
    fill();
    boxes.clear();
    wk::Dlg_Press_Button(Run_Button);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(fs::exists(dir / "bad.spg"));
    Exit_Checker();
}

// Every button of the dialog but Exit, pressed on a new job, shows something or says why not;
// Help names the help file that is not installed, or says that no installation is known.
TEST_F(Checker_Window_Test, EveryButtonAnswers) {
    for (const char* installation : {"", "installed here"}) {
        SCOPED_TRACE(installation);
        if (*installation)
            setenv("MARLINDE", (dir / installation).c_str(), 1);
        else
            unsetenv("MARLINDE");
        Start_Checker_Window({});
        const window_test::Own_Walk_Places places(dir / "walk home", false);
        const auto walk = window_test::Walk_Menus({"Exit"}, dir / "walk bin", true);
        EXPECT_TRUE(walk.missing.empty()) << window_test::Joined(walk.missing);
        // Every command that writes a file is a row of the one table of saves.
        EXPECT_EQ(save_table::Unlisted("absentia", walk.saves), std::vector<std::string>{});
        const auto idle = window_test::Idle_Commands(walk, {});
        EXPECT_TRUE(idle.empty()) << window_test::Joined(idle);
        const std::string ran = window_test::Joined(walk.run);
        for (const char* button : {"Button > Run", "Button > Help", "Button > Browse..."})
            EXPECT_NE(ran.find(button), std::string::npos) << button << "\n" << ran;
        const std::string said = window_test::Joined(walk.boxes);
        const std::string help = *installation ? "The help file " + (dir / installation).string() +
                                                     "/Html/absentia.html is not installed"
                                               : std::string("The help files are not installed");
        EXPECT_NE(said.find(help), std::string::npos) << said;
        wk::Close_Dialog_Window();
    }
    unsetenv("MARLINDE");
}

}  // namespace

namespace {

// A keyword file on the command line that is missing or holds nothing of a job is named; the
// dialog opens with the settings of a new job, the file as it was.
TEST_F(Checker_Window_Test, AMissingOrGarbledKeywordFileIsNamed) {
    struct Case {
        const char* file;
        const char* text;  // nullptr: no file
        const char* said;
    } cases[] = {
        {"gone.qkf", nullptr, "Error opening the file: gone.qkf"},
        {"junk.qkf", "%PDF-1.4\n\x01\x02\x03\n",
         "The file junk.qkf is not a text file: line 2, column 1 holds the byte 0x01"},
        {"cut.qkf", "TITL t\nSYST m\nCELL 7.1 9.3",
         "Unreadable value of CELL in the file cut.qkf, line 3: CELL 7.1 9.3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        if (c.text) Write_File(dir / c.file, c.text);
        boxes.clear();
        Start_Checker_Window({c.file});
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, c.said);
        EXPECT_EQ(wk::Dlg_Get_Text(Title_Field), "");
        EXPECT_EQ(wk::Dlg_Get_Text(Cell_Field), "");
        EXPECT_EQ(wk::Dlg_Get_Combo(System_List), 1);
        if (c.text) {
            EXPECT_EQ(Read_File(dir / c.file), c.text);
        } else {
            EXPECT_FALSE(fs::exists(dir / c.file));
        }
        wk::Close_Dialog_Window();
    }
}

}  // namespace
