// The walk of lucerno's forms and dialogs, reached from a job of electron-diffraction planes,
// which opens in the view in space, and then from a job of reflections alone, which opens in the
// plane view: the resolution, wavelength,
// limits and cells, the resolution circles, the dynamic change of cell 1, the planes' angles
// and the reciprocal cells' ranges of the view in space, the zone axis of the plane view. Each
// number refuses every damaged form naming its field, the view keeping its value, and reads
// each valid form whole; the other fields hold symbols, or show what the program computed.
#include "support/form_walk.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "lucerno_test_support.h"

namespace {

namespace fs = std::filesystem;
using namespace lucerno_test;

// A resolution, a wavelength and a cell's edge are above zero; a cell's angles those of a cell.
const std::vector<number_forms::Valid> Positive = {{"2.5", 2.5, false},
                                                   {".5", 0.5, false},
                                                   {"1.E0", 1.0, false},
                                                   {"+2", 2.0, false},
                                                   {"5.000000000000000000e+00", 5.0, false}};
const std::vector<number_forms::Valid> Angle = {{"95.5", 95.5, false},
                                                {"1.E2", 100.0, false},
                                                {"+92", 92.0, false},
                                                {"9.000000000000000000e+01", 90.0, false}};

std::vector<form_walk::Form> Lucerno_Forms() {
    using form_walk::Number_Control;
    // The cells of the cell dialog: the first always read, the others with their box ticked.
    std::vector<Number_Control> cells;
    for (int id : {1042, 1043, 1045}) {
        Number_Control c{.id = id, .count = 6, .good = "5 5 5 90 90 90"};
        c.prepare_form = [](winkit::Dialog_Resource& d) {
            winkit::Find_Control(d, 1044)->checked = true;
        };
        c.valid = Positive;
        cells.push_back(c);
    }
    // The six values of the dynamic change of cell 1, read when the group is entered again.
    std::vector<Number_Control> dynamic;
    for (int p = 0; p < 6; ++p) {
        Number_Control c{.id = 1051 + p};
        c.valid = p < 3 ? Positive : Angle;
        c.take = [] {
            winkit::Dlg_User_Change(1050);
            winkit::Dlg_Press_Button(2);
        };
        c.held = [p] {
            const auto& cell = lucerno::Input.Cells[0];
            return std::vector<double>{p < 3 ? cell.Lengths(p + 1) : cell.Angles(p - 2)};
        };
        dynamic.push_back(c);
    }
    // A circle's d, read when its box is ticked: the last circle of the list is the one typed.
    Number_Control circle{.id = 1009, .column = 3, .rows = {1}};
    circle.prepare = [] { winkit::Dlg_Grid_Put_Check(1009, 1, 2, true); };
    circle.held = [] {
        const auto& v = lucerno::View;
        return std::vector<double>{
            v.Resolution_Circles[std::max(v.Resolution_Circle_Count, 1) - 1].d};
    };
    Number_Control right = circle;
    right.column = 8;
    right.prepare = [] { winkit::Dlg_Grid_Put_Check(1009, 1, 7, true); };
    Number_Control circles_dmin{.id = 1005, .valid = Positive};
    circles_dmin.held = [] { return std::vector<double>{lucerno::Input.D_Min}; };
    Number_Control angle{.id = 1043, .column = 4, .rows = {1}, .confirm = 1037};
    angle.held = [] { return std::vector<double>{lucerno::Input.Planes(1).Reference_Angle}; };
    std::vector<Number_Control> limits;
    for (int id = 1100; id <= 1105; ++id) limits.push_back({.id = id});
    // The ranges of cell 1's repeats along the three axes, read as each cell is typed: from -25
    // to 25, as the range field takes them.
    std::vector<Number_Control> ranges;
    for (int axis = 1; axis <= 3; ++axis) {
        Number_Control c{.id = 1046, .column = axis, .rows = {1}, .integer = true, .good = "-2"};
        c.valid = {{"-3", -3.0, false}, {"+2", 2.0, false}, {"007", 7.0, false}};
        c.within = {{-25.0, 25.0}};
        c.held = [axis] {
            return std::vector<double>{double(lucerno::View.Cell_Ranges[0][axis - 1][0])};
        };
        ranges.push_back(c);
    }
    // A direction of three integers; the view is then that of the zone's plane.
    Number_Control zone{.id = 1034, .count = 3, .integer = true, .good = "1 1 0"};
    zone.valid = {{"+1", 1.0, false}, {"-1", -1.0, false}, {"01", 1.0, false}};
    zone.held = [] {
        const auto& z = lucerno::View.User_Zone_Axis.uvw;
        return std::vector<double>{double(z(1)), double(z(2)), double(z(3))};
    };
    return {
        {.title = "Print", .number = 9001, .texts = {{2}}},
        {.title = "Resolution Circles Plot",
         .number = 103,
         .numbers = {circles_dmin, circle, right},
         .shown = {{1009, 1}, {1009, 4}, {1009, 6}, {1009, 9}},
         .confirm = 1},
        {.title = "Unit Cell Parameters", .numbers = cells},
        {.title = "Dynamic Change of Unit Cell",
         .number = 115,
         .numbers = dynamic,
         .texts = {{1050}}},
        {.title = "Space Group", .texts = {{1039}}},
        {.title = "Resolution and Wavelength",
         .numbers = {{.id = 1040, .valid = Positive},
                     {.id = 1065, .valid = Positive},
                     {.id = 1041, .valid = Positive}}},
        {.title = "XYZ Limits", .numbers = limits},
        {.title = "Reciprocal Cells Settings", .number = 106, .numbers = ranges},
        {.title = "Zone Axis Direction", .numbers = {zone}},
        {.title = "Angles between ED reciprocal planes",
         .number = 112,
         .numbers = {angle, {.id = 1049, .integer = true}},
         .shown = {{1043, 1}, {1043, 2}, {1043, 5}, {1043, 6}}},
    };
}

// Opens the job as the user does, through the file dialog; the walk's answers then stand again.
std::function<void()> Open_Job(const std::string& name) {
    return [name] {
        winkit::Set_File_Dialog_Responder([name](const winkit::File_Dialog&) {
            return std::optional<std::string>((fs::current_path() / name).string());
        });
        winkit::Trigger_Menu_Command(lucerno::Cmd_Open);
        form_walk::detail::Answer();
    };
}

TEST(Lucerno_Form_Walk, EveryNumberOfEveryFormIsReadWholeOrRefusedNamingItsField) {
    const window_test::Own_Walk_Places places(fs::path(TEST_OUTPUT_DIR) / "lucerno form walk.v1");
    console_test::Write_File(
        "planes.eld", "reciprocal_bases\n0.2 0.2 90 0\n0.2 0.2 90 90\nend_reciprocal_bases\n");
    console_test::Write_File("obs.hkl", "1 0 0 10.0 9.0 0.5\n1 1 0 40.0 38.0 0.5\n");
    console_test::Write_File("cubic.qkf",
                             "TITLE cubic\nCELL 5.0 5.0 5.0 90 90 90\nSPGR P 1\n"
                             "HKLFIL obs.hkl\nELDFIL planes.eld\nD_MIN 1.0\n");
    console_test::Write_File("plain.qkf",
                             "TITLE cubic\nCELL 5.0 5.0 5.0 90 90 90\nSPGR P 1\n"
                             "HKLFIL obs.hkl\nD_MIN 1.0\n");
    winkit::Set_Message_Box_Responder([](const winkit::Message_Box&) { return 1; });
    lucerno::Start_Visualiser(0, nullptr);
    winkit::Set_File_Dialog_Responder([](const winkit::File_Dialog&) {
        return std::optional<std::string>((fs::current_path() / "cubic.qkf").string());
    });
    winkit::Trigger_Menu_Command(lucerno::Cmd_Open);
    // The views are switched between the states, not by the walk within one; Exit ends the
    // program. A command that leaves the state (Close drops the job) is followed by the job
    // opened again, so that every command runs with the job and in the view it is walked in.
    const auto state = [](std::string name, const std::string& job) {
        const auto shown = [] {
            return fs::path(lucerno::Files.Input_File).filename().string() +
                   (lucerno::View.Mode_2D ? " in the plane" : " in space");
        };
        const auto held = std::make_shared<std::string>();
        const auto set_up = [open = Open_Job(job), shown, held] {
            open();
            *held = shown();
        };
        return form_walk::Program_State{std::move(name), set_up, [set_up, shown, held] {
                                            if (shown() != *held) set_up();
                                        }};
    };
    const std::vector<form_walk::Form> forms = Lucerno_Forms();
    const form_walk::Walk walk = form_walk::Walk_Forms(
        forms, {.leave_out = {"Exit", "2D", "3D"},
                .stand_ins = fs::current_path() / "walk bin",
                .states = {state("the view in space", "cubic.qkf"),
                           state("the plane view", "plain.qkf")}});
    EXPECT_TRUE(walk.faults.empty()) << window_test::Joined(walk.faults);
    EXPECT_EQ(walk.reached.size(), forms.size()) << window_test::Joined(walk.reached);
    EXPECT_GT(walk.typed, 1000);
    lucerno::Finish_Visualiser();
    winkit::Set_File_Dialog_Responder(nullptr);
    winkit::Set_Message_Box_Responder(nullptr);
}

}  // namespace
