// The form walk (tests/support/form_walk.h) on a small program of its own: a window whose menu
// opens a dialog of numbers (a field, a field of three, a grid's column), whose button opens a
// form (Run_Form) of a number and a spin box, whose button opens a form whose button opens one
// more, three buttons deep; a command the program enables only in a second state opens a form
// of its own (and another, where asked, leaves that state). Read through the kit, every form is
// walked without a fault; each fault planted into the program, one at a time, is what the walk
// reports.

#include "support/form_walk.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "numerics/runtime_format.h"
#include "winkit/winkit.h"
#include "winkit/winkit_colour.h"
#include "winkit/winkit_menu_window.h"
#include "winkit/winkit_resource_dialog.h"
#include "winkit/winkit_services.h"

namespace {

namespace fs = std::filesystem;
namespace wk = winkit;
using K = wk::Dialog_Control_Kind;

enum class Plant {
    None,
    List_Read,        // the wavelength read as a list beside the kit (1+5 is 1e5)
    Unnamed_Refusal,  // a refusal that does not name its field
    Leading_Number,   // a grid cell read up to its first word (0.5 junk is 0.5)
    Label_Value,      // the form's scale made as a label holding its value
    Unknown_Form,     // a command opens a dialog the table does not know
    Untabled_Field,   // the dialog has a field of numbers the table does not name
    Shown_As_Label,   // the dialog shows a number as a label
    Zero_Point,       // a refused point is held as 0 0 0
    Narrow_Field,     // the scale shown in a field of eight, asterisks where it is wider
    Underflow,        // the offset read as a list reads it: 1e-320 is 0
    Stored_On_Read,   // the wavelength stored as it is read, before the point refused after it
};

Plant planted = Plant::None;
// The menu holds, before Settings, a command that closes the job (Settings greyed again).
bool closing = false;

struct Held {
    float wavelength = 1.5406f;
    std::array<float, 3> point = {0.1f, 0.2f, 0.3f};
    float x = 0.25f;
    float scale = 2.0f;
    int cycles = 5;
    float offset = 0.5f, limit = 10.0f;
};
Held held;

constexpr int Values_Command = 101, Other_Command = 102, Settings_Command = 103,
              Close_Command = 104;
constexpr int Values_Dialog = 201, Other_Dialog = 202;
constexpr int Wavelength = 11, Point = 12, Atoms = 13, More = 14, Extra = 15, Count = 16;
constexpr int Scale = 21, Cycles = 22, Further = 23, Last = 24, Offset = 25, Limit = 26;

// A form of one number, with a button that opens another where `opens` is given.
void One_Number_Form(const std::string& title, int id, const std::string& label, float& value,
                     int button = 0, std::function<void()> opens = {}) {
    wk::Dialog_Resource form{0, title, {}};
    wk::Dialog_Control field;
    field.id = id;
    field.kind = K::Edit;
    field.text = label;
    field.value = quarnel::runtime::Format_Text_Whole("(f8.4)", value);
    form.controls.push_back(field);
    if (opens) {
        wk::Dialog_Control b;
        b.id = button;
        b.kind = K::Button;
        b.text = "More...";
        b.pressed = [opens](wk::Dialog_Resource&) { opens(); };
        form.controls.push_back(b);
    }
    if (!wk::Run_Form(form)) return;
    if (planted == Plant::Underflow && id == Offset) {
        quarnel::runtime::Read_List(wk::Find_Control(form, id)->value, value);
        return;
    }
    wk::Form_Get_Real(form, id, value);
}

void Last_Values() {
    One_Number_Form("Last values", Offset, "Offset:", held.offset);
}

void More_Values() {
    wk::Dialog_Resource form{0, "More values", {}};
    wk::Dialog_Control scale;
    scale.id = Scale;
    scale.kind = planted == Plant::Label_Value ? K::Label : K::Edit;
    scale.text = "Scale:";
    scale.value = planted == Plant::Narrow_Field
                      ? quarnel::runtime::Format_Text("(f8.4)", held.scale)
                      : quarnel::runtime::Format_Text_Whole("(f8.4)", held.scale);
    form.controls.push_back(scale);
    wk::Dialog_Control cycles;
    cycles.id = Cycles;
    cycles.kind = K::Integer;
    cycles.text = "Cycles:";
    cycles.number = held.cycles;
    form.controls.push_back(cycles);
    wk::Dialog_Control further;
    further.id = Further;
    further.kind = K::Button;
    further.text = "Further...";
    further.pressed = [](wk::Dialog_Resource&) {
        static float further_value = 1.0f;
        One_Number_Form("Further values", Further, "Step:", further_value, Last, Last_Values);
    };
    form.controls.push_back(further);
    if (!wk::Run_Form(form)) return;
    wk::Form_Get_Real(form, Scale, held.scale);
    held.cycles = wk::Find_Control(form, Cycles)->number;
}

bool Take_Values() {
    float w = held.wavelength;
    if (planted == Plant::List_Read) {
        if (quarnel::runtime::Read_List(wk::Dlg_Get_Text(Wavelength), w) != 0) return false;
    } else if (planted == Plant::Unnamed_Refusal) {
        wk::Dlg_Get_Real(Wavelength, w, false);
        if (wk::Dlg_Last_Error()) {
            wk::WMessageBox(wk::Buttons_OK, wk::Icon_Stop, 1, "Bad value!", "Values");
            return false;
        }
    } else {
        wk::Dlg_Get_Real(Wavelength, w);
        if (wk::Dlg_Last_Error()) return false;
    }
    if (planted == Plant::Stored_On_Read) held.wavelength = w;
    std::array<float, 3> p = held.point;
    if (!wk::Dlg_Get_Reals(Point, p)) {
        if (planted != Plant::Zero_Point) return false;
        p = {0, 0, 0};
    }
    float x = held.x;
    if (planted == Plant::Leading_Number) {
        const auto words = form_walk::detail::Words(wk::Dlg_Grid_Get_Text(Atoms, 1, 2));
        if (words.empty() || !quarnel::Read_Number(words[0], x)) return false;
    } else {
        wk::Dlg_Grid_Get_Real(Atoms, 1, 2, x);
        if (wk::Dlg_Last_Error()) return false;
    }
    held.wavelength = w;
    held.point = p;
    held.x = x;
    return true;
}

void Values() {
    wk::Dialog_Resource d{Values_Dialog, "Values", {}};
    d.controls.push_back(wk::Make_Control(0, K::Label, "Wavelength:", 0, 0));
    d.controls.push_back(wk::Make_Control(Wavelength, K::Real, "", 0, 1));
    d.controls.push_back(wk::Make_Control(0, K::Label, "Point:", 1, 0));
    d.controls.push_back(wk::Make_Control(Point, K::Edit, "", 1, 1));
    auto grid = wk::Make_Control(Atoms, K::Grid, "Atoms", 2, 0, 1, 2);
    grid.columns = {{"Label", wk::Cell_Kind::Text, {}}, {"x", wk::Cell_Kind::Text, {}}};
    d.controls.push_back(grid);
    if (planted == Plant::Untabled_Field) {
        d.controls.push_back(wk::Make_Control(0, K::Label, "Zero:", 3, 0));
        d.controls.push_back(wk::Make_Control(Extra, K::Edit, "", 3, 1));
    }
    if (planted == Plant::Shown_As_Label)
        d.controls.push_back(wk::Make_Control(Count, K::Label, "", 3, 2));
    d.controls.push_back(wk::Make_Control(More, K::Button, "More...", 4, 0));
    d.controls.push_back(wk::Make_Control(1, K::Button, "OK", 5, 0));
    d.controls.push_back(wk::Make_Control(2, K::Button, "Cancel", 5, 1));
    wk::Dialog_Handlers h;
    h.opened = [] {
        wk::Dlg_Put_Real(Wavelength, held.wavelength, "(f8.4)");
        wk::Dlg_Put_Text(Point, quarnel::runtime::Format_Text_Whole("(3f8.4)", held.point[0],
                                                                    held.point[1], held.point[2]));
        wk::Dlg_Grid_Rows(Atoms, 1);
        wk::Dlg_Grid_Put_Text(Atoms, 1, 1, "Fe");
        wk::Dlg_Grid_Put_Real(Atoms, 1, 2, held.x, "(f8.4)");
        if (planted == Plant::Shown_As_Label) wk::Dlg_Put_Text(Count, "12.5");
    };
    h.button = [](int id) {
        if (id == More) {
            More_Values();
            return false;
        }
        return id == 2 || (id == 1 && Take_Values());
    };
    wk::Run_Dialog(d, h);
}

void Other() {
    wk::Dialog_Resource d{Other_Dialog, "Other", {}};
    d.controls.push_back(wk::Make_Control(1, K::Button, "OK", 0, 0));
    wk::Run_Dialog(d, {});
}

const std::vector<form_walk::Form>& Table() {
    static const std::vector<form_walk::Form> forms = {
        {.title = "Values",
         .number = Values_Dialog,
         .numbers = {{.id = Wavelength}, {.id = Point, .count = 3}, {.id = Atoms, .column = 2}},
         .texts = {{Atoms, 1}}},
        {.title = "More values", .numbers = {{.id = Scale}, {.id = Cycles, .integer = true}}},
        {.title = "Further values", .numbers = {{.id = Further}}},
        {.title = "Last values",
         .numbers = {{.id = Offset, .held = [] { return std::vector<double>{held.offset}; }}}},
        {.title = "Settings", .numbers = {{.id = Limit}}},
    };
    return forms;
}

class Form_Walk : public ::testing::Test {
  protected:
    void SetUp() override {
        wk::Initialise(0, nullptr);
        held = Held{};
        std::vector<wk::Menu_Item> edit = {{Values_Command, "Values...", "", false, {}},
                                           {Settings_Command, "Settings...", "", false, {}}};
        if (closing) edit.insert(edit.begin() + 1, {Close_Command, "Close job", "", false, {}});
        if (planted == Plant::Unknown_Form)
            edit.push_back({Other_Command, "Other...", "", false, {}});
        wk::Main_Window_Handlers h;
        h.command = [](int id) {
            if (id == Values_Command) Values();
            if (id == Other_Command) Other();
            if (id == Settings_Command) One_Number_Form("Settings", Limit, "Limit:", held.limit);
            if (id == Close_Command) wk::Set_Menu_Enabled(Settings_Command, false);
        };
        wk::Open_Main_Window(600, 400, "walked", {{0, "Edit", "", false, edit}}, h);
        // Its settings are there once a job is open: the walk's second state.
        wk::Set_Menu_Enabled(Settings_Command, false);
    }
    void TearDown() override {
        wk::Close_Main_Window();
        planted = Plant::None;
        closing = false;
        // The walk leaves every dialog of the kit answered: the kit's own tests meet them shown.
        wk::Set_Message_Box_Responder(nullptr);
        wk::Set_Form_Responder(nullptr);
        wk::Set_Dialog_Responder(nullptr);
        wk::Set_File_Dialog_Responder(nullptr);
        wk::Set_Files_Dialog_Responder(nullptr);
        wk::Set_Save_Dialog_Responder(nullptr);
        wk::Set_Directory_Responder(nullptr);
        wk::Set_Colour_Responder(nullptr);
        wk::Set_Print_Responder(nullptr);
        wk::Set_Text_View_Responder(nullptr);
        wk::Set_Menu_Window_Loop_Responder(nullptr);
    }
    static std::vector<form_walk::Program_State> States() {
        return {{"as it starts"},
                {"with a job", [] { wk::Set_Menu_Enabled(Settings_Command, true); }}};
    }
    form_walk::Walk Walked(const std::string& folder) {
        const window_test::Own_Walk_Places places(fs::path(TEST_OUTPUT_DIR) / folder);
        return form_walk::Walk_Forms(
            Table(), {.stand_ins = fs::current_path() / "walk bin", .states = States()});
    }
};

TEST_F(Form_Walk, AProgramThatReadsThroughTheKitHasNoFault) {
    const form_walk::Walk walk = Walked("form walk sound");
    EXPECT_TRUE(walk.faults.empty()) << window_test::Joined(walk.faults);
    EXPECT_EQ(walk.reached,
              (std::vector<std::string>{
                  "Values (dialog 201): [as it starts] walked: Edit > Values...",
                  "More values: [as it starts] walked: Edit > Values... > Values: button 14",
                  "Further values: [as it starts] walked: Edit > Values... > Values: button 14 > "
                  "More values: button 23",
                  "Last values: [as it starts] walked: Edit > Values... > Values: button 14 > "
                  "More values: button 23 > Further values: button 24",
                  "Settings: [with a job] walked: Edit > Settings..."}));
    // Each value typed was the user's: the last one left in each field is the good one.
    EXPECT_FLOAT_EQ(held.wavelength, 1.5406f);
    EXPECT_FLOAT_EQ(held.scale, 2.0f);
}

// Each planted fault, and a piece of what the walk says of it.
TEST_F(Form_Walk, EachPlantedFaultIsReported) {
    struct Case {
        Plant plant;
        std::vector<std::string> says;
    };
    const std::vector<Case> cases = {
        {Plant::List_Read,
         {"Values (dialog 201): Wavelength: 1+5 -> shown as 100000.0000",
          "Values (dialog 201): Wavelength: 2*0.4 -> shown as 0.4000",
          "Values (dialog 201): Wavelength: 0,5 0 0 -> shown as 0.0000"}},
        {Plant::Unnamed_Refusal, {"Values (dialog 201): Wavelength: 1e -> the field not named"}},
        {Plant::Leading_Number,
         {"Values (dialog 201): row 1, column x of Atoms: 1.2 junk -> shown as 1.2000",
          "Values (dialog 201): row 1, column x of Atoms: 1.5418 junk -> shown as 1.5418"}},
        {Plant::Label_Value,
         {"More values: Scale (21) is a label: its number cannot be typed",
          "More values: the label Scale (21) holds the value   2.0000"}},
        {Plant::Unknown_Form,
         {"a form the walk does not know: Other (dialog 202), opened by "
          "walked: Edit > Other..."}},
        {Plant::Untabled_Field,
         {"Values (dialog 201): the field Zero (15) is in no list of the form's table"}},
        {Plant::Shown_As_Label,
         {"Values (dialog 201): the label number 16 (16) shows the number 12.5"}},
        {Plant::Zero_Point,
         {"Values (dialog 201): Point: 0.1000 0.2000 1+5 -> shown as   0.0000  0.0000  0.0000"}},
        {Plant::Narrow_Field,
         {"More values: Scale: 2147483647 -> shown as ******** -> the field not named (neither "
          "read whole nor refused)"}},
        {Plant::Underflow,
         {"Last values: Offset: 1e-320 -> held as 0.000000 -> the field not named (neither "
          "read whole nor refused)"}},
        // Every number typed, the grid's cell last and damaged, OK refused, then Cancel: the
        // wavelength typed before it was kept.
        {Plant::Stored_On_Read,
         {"Values (dialog 201): values typed, row 1, column x of Atoms typed 1+5, OK (button 1), "
          "Cancel",
          "-> control 11 shows -0.5000 for 1.5406"}},
    };
    for (const Case& c : cases) {
        TearDown();
        planted = c.plant;
        SetUp();
        const form_walk::Walk walk = Walked("form walk plant");
        const std::string said = window_test::Joined(walk.faults);
        for (const std::string& s : c.says)
            EXPECT_NE(said.find(s), std::string::npos) << s << "\n" << said;
    }
}

// A form the table names that no command opens is a fault of the table.
TEST_F(Form_Walk, AFormNeverReachedIsReported) {
    std::vector<form_walk::Form> forms = Table();
    forms.push_back({.title = "Ghost"});
    const window_test::Own_Walk_Places places(fs::path(TEST_OUTPUT_DIR) / "form walk ghost");
    const auto walk = form_walk::Walk_Forms(
        forms, {.stand_ins = fs::current_path() / "walk bin", .states = States()});
    EXPECT_EQ(walk.faults, std::vector<std::string>{"the walk never reached the form Ghost"});
}

// A form that only a state of the program opens is never reached in the others.
TEST_F(Form_Walk, AFormOfAStateNotWalkedIsReported) {
    const window_test::Own_Walk_Places places(fs::path(TEST_OUTPUT_DIR) / "form walk one state");
    const auto walk =
        form_walk::Walk_Forms(Table(), {.stand_ins = fs::current_path() / "walk bin"});
    EXPECT_EQ(walk.faults, std::vector<std::string>{"the walk never reached the form Settings"});
}

// A command that leaves the state (Close job greys Settings) is walked before the one the state
// opens: without the state set up again the later command is never run from it; with it, each
// command runs from its state and its form is walked whole.
TEST_F(Form_Walk, EachCommandRunsFromTheStateItIsWalkedIn) {
    TearDown();
    closing = true;
    SetUp();
    const window_test::Own_Walk_Places places(fs::path(TEST_OUTPUT_DIR) / "form walk states.d");
    const auto left = form_walk::Walk_Forms(
        Table(), {.stand_ins = fs::current_path() / "walk bin", .states = States()});
    EXPECT_EQ(left.faults, std::vector<std::string>{"the walk never reached the form Settings"});

    int set_ups = 0;
    const auto open_job = [&set_ups] {
        if (wk::Menu_Enabled(Settings_Command)) return;
        ++set_ups;
        wk::Set_Menu_Enabled(Settings_Command, true);
    };
    wk::Set_Menu_Enabled(Settings_Command, false);
    held = Held{};
    const auto walk = form_walk::Walk_Forms(
        Table(), {.stand_ins = fs::current_path() / "walk bin",
                  .states = {{"as it starts"}, {"with a job", open_job, open_job}}});
    EXPECT_TRUE(walk.faults.empty()) << window_test::Joined(walk.faults);
    EXPECT_NE(std::find(walk.reached.begin(), walk.reached.end(),
                        "Settings: [with a job] walked: Edit > Settings..."),
              walk.reached.end())
        << window_test::Joined(walk.reached);
    // Set up as it is entered, and again once Close job had left it.
    EXPECT_GE(set_ups, 2);
}

}  // namespace
