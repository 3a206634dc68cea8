/*
 * Runs the symmetry window: it lays out the form, and the event loop hands each button press to
 * Handle_Symmetry_Button, which builds a group, sets up a cell or shows a report. The handlers
 * work on the one state behind State(): the builds and the metrics replace its current group or
 * cell, and the reports read them from there. A group or cell is first made from its fields, then
 * taken to the setting typed in the form, and only then shown. Problems are told in a message box,
 * and the group reports are refused until a group has been built.
 */
#include <algorithm>

#include "crystal/cell_reduction.h"
#include "frontend/console_io.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/strings_core.h"
#include "numerics/strings_expr.h"
#include "symmetry/symmetry_construct.h"
#include "symmetry/symmetry_settings.h"
#include "symora.h"
#include "winkit/winkit.h"
#include "winkit/winkit_resource_dialog.h"
#include "winkit/winkit_services.h"

namespace symora {

namespace wk = winkit;
namespace rt = quarnel::runtime;

namespace {

// Both the size of the generator array and the bound of the loop that fills it; text after the
// tenth generator is not read.
constexpr int Max_Generators = 10;

void Report_Error(const std::string& text) {
    wk::WMessageBox(wk::Buttons_OK, wk::Icon_Stop, 1, text, "Error Message");
}
void Report_Info(const std::string& text) {
    wk::WMessageBox(wk::Buttons_OK, wk::Icon_Information, 1, text, "Information Message");
}

// A field's text, as many characters as the command reads of it.
std::string Read_Field(int id, std::size_t length) {
    std::string text = wk::Dlg_Get_Text(id);
    if (text.size() > length) text.resize(length);
    return text;
}

// The full list is also the answer when no radio button is checked.
Operator_Choice Current_Choice() {
    if (wk::Dlg_Get_Check(Reduced_Set_Radio)) return Operator_Choice::Reduced_Set;
    if (wk::Dlg_Get_Check(No_Centring_Radio)) return Operator_Choice::No_Centring;
    return Operator_Choice::Full_List;
}

void Show_Report(const std::string& text) {
    Symmetry_Window_State& s = State();
    s.Report_Text = text;
    // For a text that is empty or all blanks the search gives npos, and npos + 1 wraps to 0, so
    // the report becomes empty without a case of its own.
    s.Report_Text.resize(std::string_view(text).find_last_not_of(' ') + 1);
    wk::Dlg_Put_Text(Report_Area, s.Report_Text);
}

// Fills the form from the current group after a build and again whenever the operator choice
// changes. It ends by putting the setting text in the report area, so a report shown there before
// is replaced. With no group built the multiplicity is 0 and the operator rows are blank.
void Show_Group_Information() {
    Symmetry_Window_State& s = State();
    const quarnel::SpaceGroup_Record& g = s.Current_Group;
    s.Choice = Current_Choice();
    wk::Dlg_Put_Text(Number_Field, std::to_string(g.Number));
    wk::Dlg_Put_Text(HM_Field, std::string(quarnel::Trimmed_Both(g.HM_Symbol)));
    wk::Dlg_Put_Text(Hall_Field, std::string(quarnel::Trimmed_Both(g.Hall_Symbol)));
    wk::Dlg_Put_Text(General_Symbol_Field, std::string(quarnel::Trimmed_Both(g.Gen_Hall_Symbol)));
    wk::Dlg_Put_Text(System_Field, std::string(quarnel::Trimmed_Both(g.Crystal_System)));
    wk::Dlg_Put_Text(Laue_Field, std::string(quarnel::Trimmed_Both(g.Laue_Class)));
    wk::Dlg_Put_Text(Point_Group_Field, std::string(quarnel::Trimmed_Both(g.Point_Group)));
    wk::Dlg_Put_Text(Lattice_Field, std::string(quarnel::Trimmed_Both(g.Lattice_Type)));
    wk::Dlg_Put_Text(Reduced_Field, std::to_string(g.Num_Reduced_Ops));
    wk::Dlg_Put_Text(Multiplicity_Field, std::to_string(g.Multiplicity));
    wk::Dlg_Put_Text(Centre_Field, std::string(quarnel::Trimmed_Both(g.Centre_Text)));
    const int n = std::min(Listed_Operators(g, s.Choice), g.Multiplicity);
    // The grid keeps at least 6 rows. Rows past the last operator are written as blanks, not
    // skipped, so nothing of a longer list shown before remains: with 2 operators, rows 3 to 6 are
    // cleared and closed to editing.
    wk::Dlg_Grid_Rows(Operator_Grid, std::max(n, 6));
    for (int i = 1; i <= std::max(n, 6); ++i) {
        const bool used = i <= n;
        wk::Dlg_Grid_Row_Title(Operator_Grid, i, used ? rt::Format_Text("(i3)", i) : " ");
        wk::Dlg_Grid_Put_Text(Operator_Grid, i, 1,
                              used ? std::string(quarnel::Trimmed_Both(g.Operator_Texts(i))) : " ");
        wk::Dlg_Grid_Row_Editable(Operator_Grid, i, used);
    }
    Show_Report(Group_Setting_Text(g, s.Line_End));
}

enum class Setting_Object { Group, Cell };

// The setting of field 1043 applied to the current group or cell; a failure leaves the object
// as it was (the caller reports it either way).
void Apply_Setting_Change(Setting_Object object) {
    Symmetry_Window_State& s = State();
    std::string text = Read_Field(Setting_Field, 90);
    // An empty field means no change of setting; the identity is written back so that the form
    // shows what was applied.
    if (quarnel::Trimmed_Both(text).empty()) {
        text = "a,b,c;0,0,0";
        wk::Dlg_Put_Text(Setting_Field, text);
    }
    // Blanks must go before the comparison: the field starts as "a,b,c ;  0,0,0", which matches
    // the identity only without them.
    text = quarnel::Remove_Blanks(text);
    if (text.starts_with("a,b,c;0,0,0")) return;
    // The error flag is shared by the whole library, so one left by an earlier call has to be
    // cleared before it can tell about this parse.
    quarnel::Clear_Strings_Error();
    quarnel::Parse_Setting_Transformation(text, s.Setting_Matrix, s.Origin_Shift);
    if (quarnel::Strings_Error) {
        Report_Error(quarnel::Strings_Error_Text);
        return;
    }
    if (object == Setting_Object::Group) {
        // The change goes through a non-conventional record, which is then converted back to an
        // ordinary one. The conversion runs only if the change succeeded, and the single test
        // after it catches a failure of either step.
        quarnel::NonConv_SpaceGroup_Record transformed;
        quarnel::Setting_Change_NonConv(s.Setting_Matrix, s.Origin_Shift, s.Current_Group,
                                        transformed);
        if (!quarnel::Symmetry_Error) quarnel::Copy_SpgN_To_Spg(transformed, s.Transformed_Group);
        if (quarnel::Symmetry_Error) {
            Report_Error(quarnel::Symmetry_Error_Text);
            return;
        }
        // The transformed group takes the place of the current one, so the fields and all later
        // reports describe it in the new setting.
        s.Current_Group = s.Transformed_Group;
    } else {
        quarnel::Clear_Metrics_Error();
        quarnel::Transform_Cell(s.Current_Cell, s.Setting_Matrix, s.Transformed_Cell);
        if (quarnel::Metrics_Error) {
            Report_Error(quarnel::Metrics_Error_Text);
            return;
        }
        s.Current_Cell = s.Transformed_Cell;
    }
}

void Build_From_Symbol() {
    Symmetry_Window_State& s = State();
    // The text is cut to 40 characters before it is trimmed, so leading blanks count towards the
    // 40.
    const std::string symbol(quarnel::Trimmed_Both(Read_Field(Symbol_Field, 40)));
    if (symbol.empty()) {
        Report_Info(
            "Enter a space group first: its Hermann-Mauguin or Hall symbol, or its "
            "number, in the field Space Group");
        return;
    }
    quarnel::Set_SpaceGroup(symbol, s.Current_Group);
    // Returning here leaves the form's fields with what they showed before, as they are filled
    // only at the end.
    if (quarnel::Symmetry_Error) {
        Report_Error(quarnel::Symmetry_Error_Text);
        return;
    }
    // The setting comes before the display, which reads the current group. If the setting is
    // refused, its box appears and the group is shown in the setting it was built in.
    Apply_Setting_Change(Setting_Object::Group);
    Show_Group_Information();
}

void Build_From_Generators() {
    Symmetry_Window_State& s = State();
    std::string text = Read_Field(Generators_Field, 512);
    if (quarnel::Trimmed_Both(text).empty()) {
        Report_Info("You need introduce generators separed by \";\" !");
    } else {
        // The text is known to hold more than blanks here, so the search finds a character and the
        // erase stops at it.
        text.erase(0, text.find_first_not_of(' '));
        quarnel::Array<std::string, 1> generators(Max_Generators);
        int n = 0;
        // Takes one part up to each semicolon. "-x,y,-z; x,-y,z;" gives two generators: after the
        // last semicolon the text is empty and the loop ends.
        while (n < Max_Generators && !text.empty()) {
            const auto cut = text.find(';');
            std::string part = cut == std::string::npos ? text : text.substr(0, cut);
            text = cut == std::string::npos ? std::string() : text.substr(cut + 1);
            // Blanks after a closing semicolon are not a generator: "-x,y,-z; " gives one.
            if (cut == std::string::npos && quarnel::Trimmed_Both(part).empty()) break;
            if (part.size() > 60) part.resize(60);
            // The array counts from 1, hence the increment before use; n ends as the number of
            // slots filled.
            generators(++n) = part;
        }
        // The symbol stays empty because the group comes from the first n entries of the
        // generators.
        quarnel::Set_SpaceGroup("", s.Current_Group, &generators, n, "gen");
        if (quarnel::Symmetry_Error) {
            Report_Error(quarnel::Symmetry_Error_Text);
            return;
        }
    }
    Apply_Setting_Change(Setting_Object::Group);
    Show_Group_Information();
}

// The reports of a group need one: before the first build the record holds no operator.
bool Group_Built() {
    if (State().Current_Group.Multiplicity > 0) return true;
    Report_Info(
        "There is no space group yet: enter one in the field Space Group and press Go!, "
        "or give its generators");
    return false;
}

// The field's three numbers, read whole from all it holds: a cut at the characters the field
// was once read to would take a number standing across it for another. False, with the box of
// `message` and the reason naming the field, when they cannot be read.
bool Read_Three(int field, std::string_view message, float& x, float& y, float& z) {
    // Read into a copy, so the caller's values change only once all three numbers have been read.
    float v[3] = {x, y, z};
    const std::string refusal =
        wk::Field_Numbers_Refusal(wk::Dlg_Get_Text(field), wk::Dlg_Field_Name(field), v);
    if (!refusal.empty()) {
        Report_Error(std::string(message) + "\n" + refusal);
        return false;
    }
    x = v[0];
    y = v[1];
    z = v[2];
    return true;
}

void Cell_Metrics() {
    Symmetry_Window_State& s = State();
    // Empty fields are caught first, so that the user is told what to enter instead of getting a
    // refusal of the numbers.
    if (quarnel::Trimmed_Both(wk::Dlg_Get_Text(Axes_Field)).empty() ||
        quarnel::Trimmed_Both(wk::Dlg_Get_Text(Angles_Field)).empty()) {
        Report_Info(
            "Enter the cell first: the axes a b c in the field Cell axes and the angles "
            "alpha beta gamma in the field Cell angles");
        return;
    }
    float a = 0, b = 0, c = 0;
    if (!Read_Three(Axes_Field, "Bad unit cell parameters!", a, b, c)) return;
    float alpha = 0, beta = 0, gamma = 0;
    if (!Read_Three(Angles_Field, "Bad unit cell angles!", alpha, beta, gamma)) return;
    // A cell the metrics refuse leaves the one held as it was.
    quarnel::Cell_Type cell = s.Current_Cell;
    quarnel::Clear_Metrics_Error();
    quarnel::Setup_Cell_Metrics(quarnel::Vec3{a, b, c}, quarnel::Vec3{alpha, beta, gamma}, cell);
    if (quarnel::Metrics_Error) {
        Report_Error(quarnel::Metrics_Error_Text);
        return;
    }
    // The cell must be in the state before the setting is applied, since that step transforms
    // Current_Cell. It is set up from the fields at every press, so pressing the button again does
    // not apply the setting twice. If the setting is refused, the report shows the cell as typed.
    s.Current_Cell = cell;
    Apply_Setting_Change(Setting_Object::Cell);
    Show_Report(Cell_Metrics_Text(s.Current_Cell, s.Line_End));
}

void Orbit() {
    float x = 0, y = 0, z = 0;
    // Coordinates are checked before the group, so when both are lacking the box about the
    // coordinates is the one shown.
    if (!Read_Three(Point_Field, "The coordinates in (x,y,z)-field are not correct!", x, y, z))
        return;
    if (!Group_Built()) return;
    Symmetry_Window_State& s = State();
    Show_Report(Atom_Orbit_Text(s.Current_Group, quarnel::Vec3{x, y, z}, s.Line_End));
}

// Lists the controls by row and column of a grid, rows and columns counted from 0. The form takes
// columns 0 to 5 and the report stands in column 6.
std::vector<wk::Dialog_Control> Controls() {
    using C = wk::Dialog_Control_Kind;
    std::vector<wk::Dialog_Control> v;
    auto add = [&](int id, C kind, std::string_view text, int row, int column, int span = 1) {
        v.push_back(wk::Make_Control(id, kind, std::string(text), row, column, 1, span));
        // The pointer is good only until the next add, because a growing vector may move its
        // elements; every use below sets its fields at once.
        return &v.back();
    };
    // Takes two columns, the label and the control to its right, and returns the control, so a
    // limit set on the result applies to the field.
    auto labelled = [&](int id, C kind, std::string_view label, int row, int column, int span = 1) {
        add(0, C::Label, label, row, column);
        return add(id, kind, "", row, column + 1, span);
    };
    // The spans of the boxes add up: 4, 8, 3 and 3 rows start at rows 0, 4, 12 and 15 and fill 18,
    // which is also the height of the report's box. A row added to the form moves the rows below
    // it and changes these spans.
    add(0, C::Group, "Space Group Information", 0, 0, 6)->row_span = 4;
    labelled(Symbol_Field, C::Edit, "Space Group:", 1, 0, 3)->maximum = 60;
    add(Go_Button, C::Button, "Go!", 1, 4);
    labelled(Setting_Field, C::Edit, "(Hermann-Mauguin, Hall, IT Number)   Setting:", 2, 0, 3);
    add(Generators_Button, C::Button, "SG from Generators", 3, 0);
    add(Generators_Field, C::Edit, "", 3, 1, 4);
    add(0, C::Group, "General Information", 4, 0, 6)->row_span = 8;
    labelled(Number_Field, C::Edit, "Number of Sp.Group:", 5, 0);
    labelled(HM_Field, C::Edit, "Hermann-Mauguin:", 5, 2);
    labelled(Hall_Field, C::Edit, "Hall Symbol:", 6, 0);
    labelled(General_Symbol_Field, C::Edit, "General Symbol:", 6, 2, 3);
    labelled(System_Field, C::Edit, "Crystal System:", 7, 0);
    labelled(Laue_Field, C::Edit, "Laue class:", 7, 2);
    labelled(Point_Group_Field, C::Edit, "Point group:", 8, 0);
    labelled(Lattice_Field, C::Edit, "Bravais Lattice:", 8, 2);
    labelled(Reduced_Field, C::Edit, "Reduced # of S.O.:", 9, 0);
    labelled(Multiplicity_Field, C::Edit, "General multiplicity:", 9, 2);
    labelled(Centre_Field, C::Edit, "Centrosymmetry:", 10, 0, 4);
    labelled(Axes_Field, C::Edit, "Cell axes", 11, 0);
    labelled(Angles_Field, C::Edit, "Cell angles", 11, 2);
    add(0, C::Group, "Symmetry Operators", 12, 0, 6)->row_span = 3;
    for (auto [id, text, column] : {std::tuple{Full_List_Radio, "Full List", 0},
                                    std::tuple{Reduced_Set_Radio, "Reduced set", 1},
                                    std::tuple{No_Centring_Radio, "No centring", 2}}) {
        wk::Dialog_Control* r = add(id, C::Radio, text, 13, column);
        // Current_Choice expects at most one of these three to be checked; were there more,
        // Reduced set would win over No centring.
        r->group = 1;
    }
    wk::Dialog_Control* grid = add(Operator_Grid, C::Grid, "Operators", 14, 0, 6);
    grid->max_rows = 1024;
    add(0, C::Group, "Calculations", 15, 0, 6)->row_span = 3;
    add(Metrics_Button, C::Button, "Metrics Data", 16, 0);
    add(Symbols_Button, C::Button, "Symbol Operators", 16, 1);
    add(Wyckoff_Button, C::Button, "Wyckoff positions", 16, 2);
    add(Extinctions_Button, C::Button, "Systematic Extinctions", 16, 3);
    add(Orbit_Button, C::Button, "Orbit of an Atom", 17, 0);
    labelled(Point_Field, C::Edit, "(x, y, z)", 17, 1, 3);
    // The reports stand beside the form, as high as it is, so that a long one (the Wyckoff
    // table of a cubic group) scrolls inside the window instead of below its bottom.
    add(0, C::Group, "Other Information", 0, 6)->row_span = 18;
    wk::Dialog_Control* report = add(Report_Area, C::Text_Area, "", 1, 6);
    report->row_span = 17;
    report->maximum = 65535;
    report->minimum = 90;  // the widest report line (the extinction conditions)
    return v;
}

}  // namespace

// The group reports pass through Group_Built, while the metrics need only the cell fields. The
// operator report reads the radio buttons at the press. An id not listed here does nothing.
void Handle_Symmetry_Button(int id) {
    Symmetry_Window_State& s = State();
    switch (id) {
        case Go_Button:
            Build_From_Symbol();
            break;
        case Generators_Button:
            Build_From_Generators();
            break;
        case Metrics_Button:
            Cell_Metrics();
            break;
        case Symbols_Button:
            if (Group_Built())
                Show_Report(Operator_Symbols_Text(s.Current_Group, Current_Choice(), s.Line_End));
            break;
        case Wyckoff_Button:
            if (Group_Built()) Show_Report(Wyckoff_Positions_Text(s.Current_Group, s.Line_End));
            break;
        case Extinctions_Button:
            if (Group_Built()) Show_Report(Extinction_Conditions_Text(s.Current_Group, s.Line_End));
            break;
        case Orbit_Button:
            Orbit();
            break;
        default:
            break;
    }
}

void Open_Symmetry_Window() {
    // Drops the group, cell and report of an earlier window; it comes before the opening, since
    // the handlers work on this state.
    State() = Symmetry_Window_State{};
    wk::Dialog_Window_Handlers h;
    h.button = Handle_Symmetry_Button;
    // Only the operator choice acts at once; edits in other fields wait for a button.
    h.changed = [](int id) {
        if (id == Full_List_Radio || id == Reduced_Set_Radio || id == No_Centring_Radio)
            Show_Group_Information();
    };
    h.close_request = [] { wk::Close_Dialog_Window(); };
    wk::Open_Dialog_Window("symora", {0, "symora", Controls()}, {}, {}, {}, h);
    // What a build found is shown, not asked: typed there, it would be taken by nothing.
    for (int id :
         {Number_Field, HM_Field, Hall_Field, General_Symbol_Field, System_Field, Laue_Field,
          Point_Group_Field, Lattice_Field, Reduced_Field, Multiplicity_Field, Centre_Field})
        wk::Dlg_Set_Read_Only(id, true);
    wk::Dlg_Put_Text(Setting_Field, "a,b,c ;  0,0,0");
    // A prompt, not a point: it has to be replaced by three numbers before an orbit can be shown.
    wk::Dlg_Put_Text(Point_Field, "Enter coordinates in this field");
    wk::Dlg_Put_Check(Full_List_Radio, true);
}

int Main_Symmetry_Window(int argc, char** argv) {
    wk::Initialise(argc, argv);
    Open_Symmetry_Window();
    // The loop's status is kept across the shutdown and becomes the program's result.
    const int status = wk::Run_Event_Loop();
    wk::Shut_Down();
    return status;
}

}  // namespace symora
