// The visualiser's main window offscreen: Open, Close, the status bar, the settings file, the
// scale of the plot, the axes indicator, the exports and the reports of bad input.
#include <QCoreApplication>
#include <QTimer>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "lucerno_test_support.h"
#include "support/menu_walk.h"
#include "support/save_table.h"
#include "winkit/winkit_commands.h"
#include "winkit/winkit_print.h"
#include "winkit/winkit_save_target.h"
#include "winkit/winkit_toolbar.h"

namespace {

using namespace lucerno_test;
using console_test::Read_File;
using console_test::Write_File;
namespace fs = std::filesystem;

const char* Cubic = "TITLE cubic test\nCELL 5.0 5.0 5.0 90 90 90\nSPGR P m -3 m\n";
const char* Hexagonal = "TITLE hexagonal test\nCELL 3.0 3.0 5.0 90 90 120\nSPGR P 6/m m m\n";

std::vector<winkit::Drawn_Shape> Shapes(winkit::Shape_Kind kind) {
    std::vector<winkit::Drawn_Shape> out;
    for (const auto& s : lucerno::Surface.Record())
        if (s.kind == kind) out.push_back(s);
    return out;
}

// The commands that need an input file: greyed with none open, and again after Close.
const int File_Commands[] = {lucerno::Cmd_Close,           lucerno::Cmd_Print,
                             lucerno::Cmd_View_2D,         lucerno::Cmd_View_3D,
                             lucerno::Cmd_Edit_Input,      lucerno::Cmd_Export_PostScript,
                             lucerno::Cmd_Export_Metafile, lucerno::Cmd_ED_Angles};

TEST_F(Lucerno_Test, Start_Picture_And_Disabled_Commands) {
    for (int id : File_Commands) EXPECT_FALSE(winkit::Menu_Enabled(id)) << id;
    EXPECT_TRUE(winkit::Menu_Enabled(lucerno::Cmd_Open));
    EXPECT_EQ(winkit::Status_Text(1), "Cell Parameters:");
    EXPECT_EQ(winkit::Status_Text(3), "Space group:");
    EXPECT_EQ(winkit::Status_Text(5), "HKL:");
    EXPECT_EQ(winkit::Tool_Bar_Commands(1).size(), 7u);
    EXPECT_TRUE(winkit::Tool_Bar_Commands(2).empty());
    const auto texts = Shapes(winkit::Shape_Kind::Text);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, "lucerno: Reciprocal-Space Visualiser");
    EXPECT_EQ(texts[1].text, "02.00  June - 2013");
    for (const auto& t : texts) EXPECT_EQ(t.colour, lucerno::RGB(255, 255, 0));
    // An export reached with nothing open writes nothing and keeps the start picture.
    lucerno::Export_Plot(true);
    lucerno::Export_Plot(false);
    EXPECT_EQ(Shapes(winkit::Shape_Kind::Text).size(), 2u);
    for (const auto& entry : fs::directory_iterator(fs::current_path()))
        EXPECT_TRUE(entry.path().extension() != ".ps" && entry.path().extension() != ".svg")
            << entry.path();
    Save_Picture("lucerno_start.png");
}

TEST_F(Lucerno_Test, Open_Shows_The_C_Star_Plane_And_Close_Restores_The_Start) {
    Write_File("obs.hkl", "1 0 0 10.0 9.0 0.5\n1 1 0 40.0 38.0 0.5\n2 1 0 20.0 21.0 0.5\n");
    Open("cubic.qkf", std::string(Cubic) + "HKLFIL obs.hkl\nD_MIN 1.0\n");
    ASSERT_FALSE(lucerno::Input.Error) << Box_Texts();
    EXPECT_TRUE(lucerno::View.Mode_2D);
    EXPECT_EQ(lucerno::View.View_Direction, 3);
    EXPECT_TRUE(winkit::Menu_Checked(lucerno::Cmd_View_C));
    EXPECT_TRUE(winkit::Menu_Checked(lucerno::Cmd_View_2D));
    EXPECT_TRUE(winkit::Menu_Checked(lucerno::Cmd_Observed));
    EXPECT_FALSE(winkit::Menu_Enabled(lucerno::Cmd_ED_Angles));
    for (int id : File_Commands)
        EXPECT_EQ(winkit::Menu_Enabled(id), id != lucerno::Cmd_ED_Angles) << id;
    EXPECT_EQ(winkit::Tool_Bar_Commands(2).front(), lucerno::Cmd_View_A);
    EXPECT_EQ(winkit::Status_Text(2),
              "      5.0000      5.0000      5.0000   90.00   90.00   90.00");
    EXPECT_EQ(winkit::Status_Text(4), "P m -3 m");
    EXPECT_EQ(lucerno::Plane_Label, "L= 0");
    // The dots of the plane: 80 reflections within d >= 1 of the cubic cell, none absent.
    int dots = 0, circles = 0;
    for (const auto& s : Shapes(winkit::Shape_Kind::Circle)) {
        if (s.filled && s.radius == 0.1) ++dots;
        if (s.filled && s.radius > 0.1) ++circles;
    }
    EXPECT_EQ(dots, 80);
    EXPECT_EQ(circles, 3);  // the observed reflections of layer 0
    EXPECT_NE(winkit::Pane_Text().find("Output screen of the program lucerno"), std::string::npos);
    EXPECT_EQ(dialogs.at(0).title, "lucerno Files");
    EXPECT_EQ(dialogs.at(0).filter, "lucerno Input File|*.qkf|");
    Save_Picture("lucerno_c_star_plane.png");

    winkit::Trigger_Menu_Command(lucerno::Cmd_Close);
    for (int id : File_Commands) EXPECT_FALSE(winkit::Menu_Enabled(id)) << id;
    EXPECT_FALSE(winkit::Menu_Checked(lucerno::Cmd_View_2D));
    EXPECT_TRUE(winkit::Tool_Bar_Commands(2).empty());
    EXPECT_EQ(winkit::Status_Text(2), " ");
    EXPECT_EQ(winkit::Status_Text(4), " ");
    EXPECT_FALSE(lucerno::View.Mode_2D);
    EXPECT_EQ(lucerno::Input.Reflections.Count, 0);
    const auto texts = Shapes(winkit::Shape_Kind::Text);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, "lucerno: Reciprocal-Space Visualiser");
    EXPECT_EQ(Shapes(winkit::Shape_Kind::Circle).size(), 0u);
    Save_Picture("lucerno_after_close.png");
}

// A cancelled Open, or an input refused, keeps the picture and the job shown.
TEST_F(Lucerno_Test, Cancelled_Open_And_Bad_Inputs_Keep_The_Picture) {
    Open("cubic.qkf", Cubic);
    ASSERT_FALSE(lucerno::Input.Error);
    const std::size_t shapes = lucerno::Surface.Record().size();
    // A cancelled dialog changes nothing: the file shown keeps its name, for the editor too.
    choices.push_back("");
    winkit::Trigger_Menu_Command(lucerno::Cmd_Open);
    EXPECT_FALSE(lucerno::Input.Error);
    EXPECT_EQ(quarnel::Trimmed(lucerno::Files.Input_File), "cubic.qkf");
    EXPECT_TRUE(winkit::Menu_Enabled(lucerno::Cmd_Edit_Input));
    EXPECT_EQ(lucerno::Surface.Record().size(), shapes);
    EXPECT_TRUE(boxes.empty());
    struct Bad {
        const char* text;
        const char* message;
    };
    const Bad cases[] = {
        {"CELL 5 5 5 90 90 90\nSPGR P m -3 m\nHKLFIL none.hkl\n",
         "Reflection file not found. Please check it! (none.hkl, named in the file bad.qkf, line "
         "3)"},
        {"CELL 5 5 5 90 90\nSPGR P m -3 m\n",
         "The number of items for defining the Cell Parameters is wrong, file bad.qkf, line 1"},
        // Structure factors that fail show the module's message rather than zero intensities.
        {"CELL 5 5 5 90 90 90\nSPGR P m -3 m\nATOM Q1 Qz 0 0 0 0.5 1.0\n", ""},
        {"CELL 5 5 5 90 90 90\nSPGR Q 7 7\n", ""},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.text);
        boxes.clear();
        Open("bad.qkf", c.text);
        // The job shown stays, whole: its name, its title and its cell, not the refused file's.
        EXPECT_FALSE(lucerno::Input.Error);
        EXPECT_EQ(quarnel::Trimmed(lucerno::Files.Input_File), "cubic.qkf");
        EXPECT_EQ(quarnel::Trimmed(lucerno::Input.Title), "cubic test");
        EXPECT_EQ(lucerno::Input.Cell_Count, 1);
        ASSERT_EQ(boxes.size(), 1u);
        if (*c.message) {
            EXPECT_EQ(boxes[0].text, c.message);
        }
        EXPECT_EQ(boxes[0].title, "Error Message");
        EXPECT_EQ(lucerno::Surface.Record().size(), shapes);
    }
}

TEST_F(Lucerno_Test, Status_Bar_Writers) {
    lucerno::Write_HKL_Statusbar(quarnel::IVec3{{-1, 12, -305}});
    EXPECT_EQ(winkit::Status_Text(6), "-1  12  -305");
    quarnel::SpaceGroup_Record group;
    group.Hall_Symbol = "-P 2ac 2n";
    lucerno::Write_Spgr_Statusbar(group);
    EXPECT_EQ(winkit::Status_Text(4), "-P 2ac 2n");
    group.Hall_Symbol.clear();
    lucerno::Write_Spgr_Statusbar(group);
    EXPECT_EQ(winkit::Status_Text(4), "Unknown");
}

TEST_F(Lucerno_Test, Settings_File_Written_And_Read_Back) {
    const fs::path work = dir_.path() / "work";
    fs::create_directory(work);
    fs::current_path(work);
    lucerno::Finish_Visualiser();
    const fs::path file = dir_.path() / ".mlds" / "lucr.set";
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(Read_File(file),
              "! Last Working Directory \n  LastDirectory = " + work.string() + "\n   \n");
    // The start-up directory comes back after saving; the next start moves to the last one.
    EXPECT_EQ(fs::current_path(), dir_.path());
    Write_File(file, "! lastdirectory = /nowhere\nLASTDIRECTORY=" + work.string() + "\n");
    lucerno::Start_Visualiser(0, nullptr);
    EXPECT_EQ(lucerno::Files.Last_Dir, work.string());
    EXPECT_EQ(fs::current_path(), work);
    fs::current_path(dir_.path());
    // A no-break space and a form feed are blanks; a line that holds a carriage return within
    // it is named with the file and the line in a box, and not read.
    lucerno::Finish_Visualiser();
    Write_File(file, "  LastDirectory = /nowhere\r/x\n\xc2\xa0LastDirectory\f=\xc2\xa0" +
                         work.string() + "\n");
    boxes.clear();
    lucerno::Start_Visualiser(0, nullptr);
    EXPECT_EQ(lucerno::Files.Last_Dir, work.string());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find(file.string() + ", line 1"), std::string::npos) << boxes[0].text;
    fs::current_path(dir_.path());
}

TEST_F(Lucerno_Test, Scale_Limits_Fit_The_Plane_At_One_To_One) {
    Open("cubic.qkf", Cubic);
    ASSERT_FALSE(lucerno::Input.Error);
    const auto size = winkit::Drawing_Pane_Size();
    const double w = size.width, h = size.height;
    // The plane of the cubic cell spans -1..1 reciprocal angstroms both ways.
    EXPECT_FLOAT_EQ(lucerno::Plot_X_Limits[0], -1.0f);
    EXPECT_FLOAT_EQ(lucerno::Plot_Y_Limits[1], 1.0f);
    const double scale = std::min(0.9 * w / 2.0, 0.9 * h / 2.0);
    EXPECT_NEAR(lucerno::View.Plot_Scale, scale, 1e-3);
    const auto u = lucerno::Surface.Units();
    // One plot unit is one pixel in both directions, the data centred.
    EXPECT_NEAR(u[2] - u[0], w, 1e-3);
    EXPECT_NEAR(u[3] - u[1], h, 1e-3);
    EXPECT_NEAR(u[0] + u[2], 0.0, 1e-3);
    EXPECT_NEAR(u[1] + u[3], 0.0, 1e-3);
    // An extent without height keeps the previous limits.
    lucerno::Plane_Points.List.Count = 1;
    lucerno::Set_Scale_Limits();
    EXPECT_FLOAT_EQ(lucerno::Plot_X_Limits[0], -1.0f);
    // Points in space are centred on the origin: x from -0.3 to 0.5 gives -0.5 to 0.5.
    lucerno::View.Mode_2D = false;
    lucerno::View.Mode_3D = true;
    auto& p = lucerno::Points_3D;
    p = lucerno::Point_Set{};
    p.Coordinates = quarnel::Array<float, 2>(2, 5);
    p.In_Limits = quarnel::Array<char, 1>(2);
    p.Indices = quarnel::Array<int, 2>(3, 2);
    p.Capacity = p.Count = 2;
    p.Coordinates(1, 1) = -0.3f, p.Coordinates(2, 1) = 0.5f;
    p.Coordinates(1, 2) = 0.2f, p.Coordinates(2, 2) = -0.4f;
    lucerno::Set_Scale_Limits();
    EXPECT_FLOAT_EQ(lucerno::Plot_X_Limits[0], -0.5f);
    EXPECT_FLOAT_EQ(lucerno::Plot_X_Limits[1], 0.5f);
    EXPECT_FLOAT_EQ(lucerno::Plot_Y_Limits[0], -0.4f);
    EXPECT_FLOAT_EQ(lucerno::Plot_Y_Limits[1], 0.4f);
    // With electron-diffraction planes the limits are those of the resolution sphere.
    lucerno::Input.ED_Loaded = true;
    lucerno::Input.D_Min = 2.0f;
    lucerno::Set_Scale_Limits();
    EXPECT_FLOAT_EQ(lucerno::Plot_X_Limits[0], -0.5f);
    EXPECT_FLOAT_EQ(lucerno::Plot_Y_Limits[1], 0.5f);
    EXPECT_NEAR(lucerno::View.Plot_Scale, std::min(0.9 * w, 0.9 * h), 1e-3);
}

TEST_F(Lucerno_Test, Axes_Indicator_Of_Orthogonal_And_Hexagonal_Cells) {
    struct Case {
        const char* text;
        double ex, ey;
    };
    for (const Case& c :
         {Case{Cubic, 0.02, 0.10}, Case{Hexagonal, 0.06, 0.02 + 0.08 * std::sqrt(0.75)}}) {
        SCOPED_TRACE(c.text);
        Open("cell.qkf", c.text);
        ASSERT_FALSE(lucerno::Input.Error);
        const auto arrows = Shapes(winkit::Shape_Kind::Arrow);
        ASSERT_EQ(arrows.size(), 2u);
        EXPECT_NEAR(arrows[0].x2, 0.08, 1e-6);
        EXPECT_NEAR(arrows[0].y2, 0.02, 1e-6);
        EXPECT_NEAR(arrows[1].x2, c.ex, 1e-5);
        EXPECT_NEAR(arrows[1].y2, c.ey, 1e-5);
        EXPECT_EQ(arrows[1].colour, lucerno::RGB(255, 255, 255));
        std::vector<std::string> labels;
        for (const auto& t : Shapes(winkit::Shape_Kind::Text)) labels.push_back(t.text);
        EXPECT_EQ(labels, (std::vector<std::string>{"a*", "b*", "L= 0"}));
    }
    EXPECT_NEAR(Shapes(winkit::Shape_Kind::Arrow)[1].y2, 0.0893, 5e-5);
    // Views 2 and 4 label their arrows by their own pairs.
    lucerno::View.View_Direction = 2;
    lucerno::Draw_Plot();
    EXPECT_EQ(Shapes(winkit::Shape_Kind::Text)[0].text, "c*");
    lucerno::View.View_Direction = 4;
    lucerno::View.User_Zone_Axis = {quarnel::IVec3{{1, -1, 0}}, quarnel::IVec3{{1, 1, 0}},
                                    quarnel::IVec3{{0, 0, 1}}};
    lucerno::Draw_Plot();
    const auto texts = Shapes(winkit::Shape_Kind::Text);
    EXPECT_EQ(texts[0].text, "   1   1   0");
    EXPECT_EQ(texts[2].text, "View [uvw]= 1  -1   0");
}

TEST_F(Lucerno_Test, Exports_Named_After_The_Input) {
    Open("cubic.qkf", Cubic);
    ASSERT_FALSE(lucerno::Input.Error);
    winkit::Trigger_Menu_Command(lucerno::Cmd_Export_PostScript);
    winkit::Trigger_Menu_Command(lucerno::Cmd_Export_Metafile);
    const std::string ps = Read_File("cubic.ps");
    EXPECT_EQ(ps.rfind("%!PS-Adobe-3.0 EPSF-3.0", 0), 0u);
    EXPECT_NE(ps.find("(L= 0) dup stringwidth pop neg 0 rmoveto show"), std::string::npos);
    EXPECT_NE(ps.find("showpage"), std::string::npos);
    const std::string svg = Read_File("cubic.svg");
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    EXPECT_NE(svg.find(">L= 0</text>"), std::string::npos);
}

// Each export writes a file named after the input, its own extension given it: a new one is
// written without a question, and so is the file the window wrote before; a file already there
// that the window did not write is the user's: asked, No offers another name (given the
// export's extension), a cancelled choice leaves the file byte for byte, Yes replaces it.
TEST_F(Lucerno_Test, Exports_Ask_Before_Replacing_A_File_The_Window_Did_Not_Write) {
    // The window works in the input's folder: every name here is a full one.
    const std::string folder = (dir_.path() / "u.v1" / "job.d").string() + "/";
    fs::create_directories(folder);
    const std::string own = "%!PS my own picture\r\n% keep me";
    struct Export {
        int command;
        const char* extension;
        const char* start;  // the file's first characters
    } const exports[] = {{lucerno::Cmd_Export_PostScript, ".ps", "%!PS-Adobe-3.0"},
                         {lucerno::Cmd_Export_Metafile, ".svg", "<?xml"}};
    int n = 0;
    for (const Export& e : exports) {
        SCOPED_TRACE(e.extension);
        const std::string fresh = folder + "fresh" + std::to_string(++n);
        Open(fresh + ".qkf", Cubic);
        ASSERT_FALSE(lucerno::Input.Error);
        boxes.clear();
        for (int round = 0; round < 2; ++round) {
            winkit::Trigger_Menu_Command(e.command);
            EXPECT_TRUE(boxes.empty()) << Box_Texts();
            EXPECT_EQ(Read_File(fresh + e.extension).rfind(e.start, 0), 0u);
        }
        EXPECT_TRUE(save_dialogs.empty());
        for (const save_table::Replace_Case& c : save_table::Replace_Cases()) {
            SCOPED_TRACE(c.what);
            const std::string stem = folder + "user" + std::to_string(++n);
            const std::string other = folder + "other" + std::to_string(n);
            Write_File(stem + e.extension, own);
            Open(stem + ".qkf", Cubic);
            ASSERT_FALSE(lucerno::Input.Error);
            boxes.clear();
            answers = {c.answer};
            if (c.other) save_choices = {other};
            winkit::Trigger_Menu_Command(e.command);
            const std::string target = stem + e.extension;
            ASSERT_EQ(boxes.size(), 1u) << Box_Texts();
            // Named as the window names it, in the input's folder, which it works in.
            EXPECT_EQ(boxes[0].text,
                      winkit::Replace_Existing_Question(fs::path(target).filename().string()) +
                          " No saves it under another name.");
            EXPECT_EQ(boxes[0].buttons, winkit::Buttons_Yes_No);
            const bool replaced = c.answer == 1;
            EXPECT_EQ(Read_File(target) == own, !replaced);
            if (replaced) {
                EXPECT_EQ(Read_File(target).rfind(e.start, 0), 0u);
            }
            EXPECT_EQ(fs::exists(other + e.extension), c.other.has_value());
            EXPECT_FALSE(fs::exists(other));
            EXPECT_EQ(save_dialogs.size(), replaced ? 0u : 1u);
            save_dialogs.clear();
        }
    }
}

// Print offers the printers and a PDF file in the kit's print dialog, its fields labelled, the
// file named after the input at first; the PDF goes where the user names it, Cancel prints
// nothing.
TEST_F(Lucerno_Test, Print_Writes_The_Plot_Into_The_PDF_File_Named) {
    Open("cubic.qkf", Cubic);
    ASSERT_FALSE(lucerno::Input.Error);
    fs::create_directories("out.v2");
    std::string offered, destination, file_label;
    bool print = true;
    winkit::Set_Form_Responder([&](winkit::Dialog_Resource& d) {
        forms.push_back(d.title);
        if (d.number != winkit::Print_Dialog_Number) return false;
        auto* to = winkit::Find_Control(d, winkit::Print_Destination_Field);
        auto* file = winkit::Find_Control(d, winkit::Print_PDF_File_Field);
        destination = to->text;
        file_label = file->text;
        offered = file->value;
        // The file is the last destination offered, the only one where there is no printer.
        to->number = static_cast<int>(to->items.size());
        file->value = "out.v2/cubic plot.pdf";
        return print;
    });
    winkit::Trigger_Menu_Command(lucerno::Cmd_Print);
    ASSERT_EQ(forms.size(), 1u);
    EXPECT_EQ(forms[0], "Print");
    EXPECT_EQ(destination, "Print to");
    EXPECT_EQ(file_label, "PDF file");
    EXPECT_EQ(offered, "cubic.pdf");
    EXPECT_TRUE(boxes.empty()) << Box_Texts();
    EXPECT_EQ(Read_File("out.v2/cubic plot.pdf").rfind("%PDF-", 0), 0u);
    print = false;
    fs::remove("out.v2/cubic plot.pdf");
    winkit::Trigger_Menu_Command(lucerno::Cmd_Print);
    EXPECT_FALSE(fs::exists("out.v2/cubic plot.pdf"));
    EXPECT_TRUE(boxes.empty()) << Box_Texts();
}

TEST_F(Lucerno_Test, Electron_Diffraction_Input_Opens_The_Space_View) {
    Write_File("planes.eld",
               "reciprocal_bases\n0.2 0.2 90 0\n0.2 0.2 90 90\nend_reciprocal_bases\n");
    Open("ed.qkf", std::string(Cubic) + "ELDFIL planes.eld\n");
    ASSERT_FALSE(lucerno::Input.Error) << Box_Texts();
    EXPECT_TRUE(lucerno::View.Mode_3D);
    EXPECT_TRUE(lucerno::View.Show_Observed);
    EXPECT_TRUE(winkit::Menu_Enabled(lucerno::Cmd_ED_Angles));
    EXPECT_FALSE(winkit::Menu_Enabled(lucerno::Cmd_View_2D));
    EXPECT_TRUE(winkit::Menu_Checked(lucerno::Cmd_Rotate_XY));
    EXPECT_EQ(winkit::Tool_Bar_Commands(2).front(), lucerno::Cmd_Observed);
    // With planes the limits are those of the resolution sphere.
    EXPECT_FLOAT_EQ(lucerno::Plot_X_Limits[1], 1.0f);
    // Print and the exports take the view in space as it is shown, and leave it in the window.
    const std::size_t shown = lucerno::Surface.Record().size();
    winkit::Trigger_Menu_Command(lucerno::Cmd_Export_PostScript);
    EXPECT_EQ(lucerno::Surface.Record().size(), shown);
    EXPECT_TRUE(lucerno::View.Mode_3D);
    const std::string ps = Read_File("ed.ps");
    EXPECT_NE(ps.find("(a*)"), std::string::npos);
    EXPECT_EQ(ps.find("(L= 0)"), std::string::npos);
    winkit::Trigger_Menu_Command(lucerno::Cmd_Determine_Cell);
    EXPECT_NEAR(lucerno::Input.Cells[0].Lengths(1), 5.0, 1e-3);
    EXPECT_NE(winkit::Pane_Text().find(" -> Cell #   1:"), std::string::npos);
    Save_Picture("lucerno_planes_in_space.png");
    winkit::Trigger_Menu_Command(lucerno::Cmd_Close);
    EXPECT_FALSE(winkit::Menu_Enabled(lucerno::Cmd_ED_Angles));
}

}  // namespace

namespace {

// Every command of the window, with nothing open and with a structure open (whose 3-D view adds
// its tool bar): none answers that it is not there.
TEST_F(Lucerno_Test, Every_Menu_Command_Does_What_It_Says) {
    const auto empty = window_test::Walk_Menus({"Exit"}, dir_.path() / "walk bin");
    EXPECT_TRUE(empty.missing.empty()) << window_test::Joined(empty.missing);
    // Every command that writes a file is a row of the one table of saves.
    EXPECT_EQ(save_table::Unlisted("lucerno", empty.saves), std::vector<std::string>{});
    winkit::Set_File_Dialog_Responder([this](const winkit::File_Dialog&) {
        auto answer = choices.front();
        choices.pop_front();
        return std::optional<std::string>(answer);
    });
    Open("cubic.qkf", Cubic);
    ASSERT_FALSE(lucerno::Input.Error);
    const auto open = window_test::Walk_Menus({"Exit", "Close"}, dir_.path() / "walk bin");
    EXPECT_TRUE(open.missing.empty()) << window_test::Joined(open.missing);
    // Every command that writes a file is a row of the one table of saves.
    EXPECT_EQ(save_table::Unlisted("lucerno", open.saves), std::vector<std::string>{});
    // Rightly nothing: the view and the mouse mode that are already the chosen ones.
    for (const auto* walk : {&empty, &open}) {
        const auto idle = window_test::Idle_Commands(*walk, {"Tool bar > 2D", "Tool bar > XY"});
        EXPECT_TRUE(idle.empty()) << window_test::Joined(idle);
    }
    const auto ran = window_test::Joined(open.run);
    for (const char* path :
         {"View > Direction > b*", "Settings > Change d_min", "Calculations > Determine Unit Cell"})
        EXPECT_NE(ran.find(path), std::string::npos) << path << "\n" << ran;
}

}  // namespace

namespace {

// Exit (the menu's item, whose command the tool bar's button sends too), with nothing open and
// with a structure open, ends the event loop the program runs, so that the program goes on to save
// its settings and end. A watchdog that turns with the loop ends a loop that goes on after Exit,
// and the test fails.
TEST_F(Lucerno_Test, Exit_Ends_The_Event_Loop) {
    for (const bool with_file : {false, true}) {
        SCOPED_TRACE(with_file ? "a structure open" : "nothing open");
        if (with_file) {
            Open("cubic.qkf", Cubic);
            ASSERT_TRUE(lucerno::View.Mode_2D) << Box_Texts();
        }
        // The window shown, as the user sees it before choosing Exit.
        winkit::Process_Paint_Events();
        const auto commands = winkit::List_Window_Commands();
        std::size_t exit = commands.size();
        for (std::size_t k = 0; k < commands.size(); ++k)
            if (commands[k].path == "File > Exit") exit = k;
        ASSERT_LT(exit, commands.size());
        QTimer::singleShot(0, [exit] { EXPECT_TRUE(winkit::Trigger_Listed_Command(exit)); });
        long turns = 0;
        QTimer watchdog;
        QObject::connect(&watchdog, &QTimer::timeout, [&turns] {
            if (++turns == 100000) QCoreApplication::exit(1);
        });
        watchdog.start(0);
        EXPECT_EQ(winkit::Run_Event_Loop(), 0) << turns << " turns of the loop after Exit";
        EXPECT_TRUE(lucerno::View.Exit_Requested);
    }
}

}  // namespace

// The user's own settings file: a start in a folder and the end in another changes the directory
// alone, the user's comment lines, blank line and spelling of the item staying.
TEST_F(Lucerno_Test, The_Settings_File_Keeps_The_Users_Lines) {
    const fs::path work = dir_.path() / "my.jobs" / "v1.2";
    const fs::path other = dir_.path() / "other";
    fs::create_directories(work);
    fs::create_directories(other);
    fs::create_directories(dir_.path() / ".mlds");
    const fs::path file = dir_.path() / ".mlds" / "lucr.set";
    const std::string user =
        "! my note: the folder of the jobs\n\nLASTDIRECTORY = " + work.string() +
        "\n! end of my settings\n";
    Write_File(file, user);
    lucerno::Finish_Visualiser();
    Write_File(file, user);
    lucerno::Start_Visualiser(0, nullptr);
    EXPECT_EQ(fs::current_path(), work);
    fs::current_path(other);
    lucerno::Finish_Visualiser();
    std::string expected = user;
    expected.replace(expected.find(work.string()), work.string().size(), other.string());
    EXPECT_EQ(Read_File(file), expected);
    lucerno::Start_Visualiser(0, nullptr);
    EXPECT_EQ(lucerno::Files.Last_Dir, other.string());
    fs::current_path(dir_.path());
}
