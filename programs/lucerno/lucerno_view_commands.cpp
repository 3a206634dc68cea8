// lucerno's view commands: the plane and layer of the plane view, the switch between the plane
// view and the view in space, the intensity shown, the display switches and the mouse modes of
// the view in space; and the settings dialogs they and the Settings menu open (zone axis, d_min,
// limits in space, space group, unit cells).
#include <algorithm>
#include <cmath>
#include <vector>

#include "crystal/cell_conversions.h"
#include "lucerno.h"
#include "messages/messages.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/strings_numbers.h"
#include "symmetry/symmetry_construct.h"
#include "winkit/winkit.h"
#include "winkit/winkit_resource_dialog.h"

namespace lucerno {

namespace rt = quarnel::runtime;

namespace {

void Check(std::initializer_list<int> ids, bool on) {
    for (int id : ids) winkit::Set_Menu_Check(id, on);
}

void Enable(std::initializer_list<int> ids, bool on) {
    for (int id : ids) winkit::Set_Menu_Enabled(id, on);
}

// Lists the plane of the current basis and draws it; an error of the listing ends there.
void List_Plane() {
    List_Reflec_Plane(View.Plane_U1, View.Plane_U2, Input.D_Min);
    View.Spot_Scale = Drawing_Scale;
    if (Input.Error) return;
    Set_Scale_Limits();
    Draw_Plot();
}

// The kit turns a checkable item over before the command runs, so whether an item was checked
// is read from the view state, and the marks are put back from it.
void Principal_Plane(int command) {
    const int direction = command == Cmd_View_A ? 1 : command == Cmd_View_B ? 2 : 3;
    if (View.View_Direction == direction && !View.User_View_Checked) {
        winkit::Set_Menu_Check(command, true);
        return;
    }
    struct Plane {
        int command, direction;
        Vec3 u1, u2;
    };
    static const Plane planes[] = {{Cmd_View_A, 1, Vec3{{0, 1, 0}}, Vec3{{0, 0, 1}}},
                                   {Cmd_View_B, 2, Vec3{{1, 0, 0}}, Vec3{{0, 0, 1}}},
                                   {Cmd_View_C, 3, Vec3{{1, 0, 0}}, Vec3{{0, 1, 0}}}};
    for (const auto& p : planes) {
        if (p.command != command) continue;
        View.Plane_U1 = p.u1, View.Plane_U2 = p.u2, View.View_Direction = p.direction;
    }
    Check({Cmd_View_A, Cmd_View_B, Cmd_View_C, Cmd_View_User}, false);
    winkit::Set_Menu_Check(command, true);
    View.User_View_Checked = false;
    Enable({Cmd_Up, Cmd_Down, Cmd_Recip_Cell}, true);
    List_Plane();
}

void User_Zone_Axis() {
    if (View.User_View_Checked) {
        View.User_View_Checked = false;
        View.Plane_U1 = Vec3{{1, 0, 0}}, View.Plane_U2 = Vec3{{0, 1, 0}}, View.View_Direction = 3;
        Check({Cmd_View_A, Cmd_View_B, Cmd_View_User}, false);
        winkit::Set_Menu_Check(Cmd_View_C, true);
        Enable({Cmd_Up, Cmd_Down, Cmd_Recip_Cell}, true);
        List_Plane();
        return;
    }
    Check({Cmd_View_A, Cmd_View_B, Cmd_View_C, Cmd_Recip_Cell}, false);
    winkit::Set_Menu_Check(Cmd_View_User, true);
    View.User_View_Checked = true;
    Enable({Cmd_Up, Cmd_Down}, false);
    if (View.Cell_Plotted[0]) {
        View.Cell_Plotted[0] = false;
        winkit::Set_Menu_Check(Cmd_Recip_Cell, false);
    }
    winkit::Set_Menu_Enabled(Cmd_Recip_Cell, false);
    if (View_Zone_Axis() == 0) {
        const auto& za = View.User_Zone_Axis;
        const Vec3 u{{float(za.plane_1(1)), float(za.plane_1(2)), float(za.plane_1(3))}};
        const Vec3 v{{float(za.plane_2(1)), float(za.plane_2(2)), float(za.plane_2(3))}};
        List_Reflec_Plane(u, v, Input.D_Min);
        View.Spot_Scale = Drawing_Scale;
        if (Input.Error) return;
    }
    Set_Scale_Limits();
    Draw_Plot();
}

void Layer_Step(int step) {
    const int v = View.View_Direction;
    if (v >= 1 && v <= 3) {
        int& layer = View.Layer[v - 1];
        layer = step > 0 ? std::min(layer + 1, View.Layer_Limits[v - 1][1])
                         : std::max(layer - 1, View.Layer_Limits[v - 1][0]);
    }
    Draw_Plot();
}

void Show_Observed_If_Any() {
    if (Input.Reflections.Count > 0) {
        View.Show_Observed = true;
        winkit::Set_Menu_Check(Cmd_Observed, true);
    }
}

void View_2D() {
    if (View.Mode_2D) {
        winkit::Set_Menu_Check(Cmd_View_2D, true);
        return;
    }
    if (View.View_Bitmap > 0) Destroy_View_Bitmap();
    View.View_Bitmap = 0;
    View.Mode_2D = true, View.Mode_3D = false;
    winkit::Set_Menu_Check(Cmd_View_2D, true);
    winkit::Set_Menu_Check(Cmd_View_3D, false);
    Show_Tool_Bar_2D();
    Show_Observed_If_Any();
    // The plane view follows the pointer for the indices in the status bar.
    winkit::Enable_Pane_Tracking(true);
    Init_Display();
    List_Plane();
}

void View_3D() {
    if (View.Mode_3D) {
        winkit::Set_Menu_Check(Cmd_View_3D, true);
        return;
    }
    View.Mode_2D = false, View.Mode_3D = true;
    winkit::Set_Menu_Check(Cmd_View_2D, false);
    winkit::Set_Menu_Check(Cmd_View_3D, true);
    Show_Tool_Bar_3D();
    View.Mouse_Rotate_XY = true;
    winkit::Set_Menu_Check(Cmd_Rotate_XY, true);
    winkit::Enable_Pane_Tracking(false);
    Use_Intensity_Kind();
    List_Reflec_3D();
    Recip_Cell_3D();
    for (int c = 0; c < Max_Cells; ++c) {
        View.Cell_Axes_Crystal[c] = Cell_Axes[c].Points;
        View.Cell_Axes_Plot[c] = Cell_Axes[c].Points;
    }
    View.Cell1_Basis_Inverse = Cell1_Basis_Inverse;
    Set_Scale_Limits();
    Create_View_Bitmap();
    Show_Observed_If_Any();
    Draw_Plot_3D();
}

void Redraw_Current() {
    if (View.Mode_2D) Draw_Plot();
    if (View.Mode_3D) Draw_Plot_3D();
}

void Toggle(int command, bool& flag) {
    flag = !flag;
    winkit::Set_Menu_Check(command, flag);
}

void Reciprocal_Cell() {
    if (!View.Show_Recip_Cell) {
        winkit::Set_Menu_Check(Cmd_Recip_Cell, true);
        View.Show_Recip_Cell = true;
        if (View.Mode_3D) {
            View.Cell_Plotted[0] = true;
            Dialog_Recip_Cells();
        }
    } else {
        winkit::Set_Menu_Check(Cmd_Recip_Cell, false);
        View.Show_Recip_Cell = false;
        if (View.Mode_3D) {
            View.Cell_Plotted[0] = false;
            if (View.Recip_Cells_Dialog_Open) {
                winkit::Dlg_Unload(106);
                View.Recip_Cells_Dialog_Open = false;
            }
        }
    }
    Redraw_Current();
}

void Mouse_Mode(int command, bool check_first) {
    const bool on = command == Cmd_Rotate_XY   ? View.Mouse_Rotate_XY
                    : command == Cmd_Rotate_Z  ? View.Mouse_Rotate_Z
                    : command == Cmd_Translate ? View.Mouse_Translate
                                               : View.Mouse_Zoom;
    if (check_first && on) {
        winkit::Set_Menu_Check(command, true);
        return;
    }
    View.Mouse_Rotate_XY = command == Cmd_Rotate_XY;
    View.Mouse_Rotate_Z = command == Cmd_Rotate_Z;
    View.Mouse_Translate = command == Cmd_Translate;
    View.Mouse_Zoom = command == Cmd_Zoom;
    Check({Cmd_Rotate_XY, Cmd_Rotate_Z, Cmd_Translate, Cmd_Zoom}, false);
    winkit::Set_Menu_Check(command, true);
}

winkit::Dialog_Control Edit_Field(int id, const std::string& label, const std::string& value) {
    winkit::Dialog_Control f;
    f.id = id;
    f.kind = winkit::Dialog_Control_Kind::Edit;
    f.text = label;
    f.value = value;
    return f;
}

winkit::Dialog_Control Check_Field(int id, const std::string& label) {
    winkit::Dialog_Control f;
    f.id = id;
    f.kind = winkit::Dialog_Control_Kind::Check;
    f.text = label;
    return f;
}

std::string Dlg_Get_Text(winkit::Dialog_Resource& d, int id) {
    const auto* f = winkit::Find_Control(d, id);
    return f ? f->value : std::string();
}

// What the user knows a form's field by: its label, without the colon that ends it.
std::string Field_Label(winkit::Dialog_Resource& d, int id) {
    const auto* f = winkit::Find_Control(d, id);
    std::string label(quarnel::Trimmed_Both(f ? f->text : std::string()));
    while (!label.empty() && (label.back() == ':' || label.back() == ' ')) label.pop_back();
    return label.empty() ? "number " + std::to_string(id) : label;
}

// The numbers of a form's text field, its words (blanks or tabs between them) each read whole by
// the grammar of a number (its integer form with `integer`); none for a blank field. A word that is
// no number (0,0,1, 1.2e, junk) or one no field can hold (NaN, 1e400) is refused in a box naming
// the field and the word: false. Read as GETNUM reads a line, the numbers would end at such a word
// and the rest of the field would be dropped without a word.
bool Field_Numbers(winkit::Dialog_Resource& d, int id, std::vector<double>& values,
                   bool integer = false) {
    values.clear();
    const std::string text(quarnel::Trimmed_Both(Dlg_Get_Text(d, id), " \t"));
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find_first_of(" \t", at), text.size());
        const std::string word = text.substr(at, end - at);
        const quarnel::Number_Reading r =
            quarnel::Read_Number(word, quarnel::Number_Grammar{.Integer = integer});
        if (r.Verdict != quarnel::Number_Verdict::Number) {
            quarnel::Report_Error(quarnel::Number_Word_Refusal_Text(
                word, r.Verdict, "the field " + Field_Label(d, id), text, integer));
            return false;
        }
        // 1e-320 would be taken for 0: another cell, another direction.
        if (const std::string zero = winkit::Held_As_Zero_Refusal(
                word, r.Value, "the field " + Field_Label(d, id), text);
            !zero.empty()) {
            quarnel::Report_Error(zero);
            return false;
        }
        values.push_back(r.Value);
        at = text.find_first_not_of(" \t", end);
        if (at == std::string::npos) break;
    }
    return true;
}

// A form's field of one number, read whole by the kit (a damaged word refused in a box naming
// the field): false when it holds none, with `blank` telling a field left empty.
bool Real_Field(winkit::Dialog_Resource& d, int id, float& value, bool& blank) {
    blank = quarnel::Trimmed_Both(Dlg_Get_Text(d, id), " \t").empty();
    return !blank && winkit::Form_Get_Real(d, id, value);
}

// The values the forms show of the job are written in their layouts, each one too wide for it
// whole, never as asterisks.
std::string Cell_Text(const quarnel::Cell_Type& c) {
    return rt::Format_Text_Whole("(3f11.5,3f10.3)", c.Lengths(1), c.Lengths(2), c.Lengths(3),
                                 c.Angles(1), c.Angles(2), c.Angles(3));
}

// A cell from the numbers of a field, six or more (the first six are taken); false (with the
// message given) when refused.
bool Read_Cell(const std::vector<double>& v, quarnel::Cell_Type& cell, const std::string& field,
               const std::string& text) {
    const std::vector<float> r(v.begin(), v.end());
    // Six numbers, no more: a seventh would be left unread without a word.
    if (r.size() != 6) {
        quarnel::Report_Error("6 real numbers should be given for the cell parameters (the field " +
                              field + " holds " + text + ")");
        return false;
    }
    const quarnel::Cell_Type copy = cell;
    quarnel::Clear_Metrics_Error();
    quarnel::Setup_Cell_Metrics(Vec3{{r[0], r[1], r[2]}}, Vec3{{r[3], r[4], r[5]}}, cell);
    if (quarnel::Metrics_Error) {
        quarnel::Report_Error(quarnel::Metrics_Error_Text.substr(0, 150));
        cell = copy;
        return false;
    }
    return true;
}

// The limits of the view are those the point sets are held to.
void Use_Limits() {
    for (int a = 0; a < 3; ++a) {
        Input.Limits[a] = View.XYZ_Limits[a][0];
        Input.Limits[a + 3] = View.XYZ_Limits[a][1];
    }
}

void Default_Limits() {
    for (auto& l : View.XYZ_Limits) l = {-1.0f / Input.D_Min, 1.0f / Input.D_Min};
    Use_Limits();
}

// The zoom of the mouse taken out of the drawn cells.
void Unzoom_Cells() {
    if (View.Zoom_3D == 0.0f) return;
    for (auto& cell : View.Cell_Axes_Plot)
        for (auto& v : cell)
            for (int c = 1; c <= 3; ++c) v(c) /= View.Zoom_3D;
    View.Zoom_3D = 1.0f;
}

}  // namespace

void Use_Intensity_Kind() {
    Intensity_Display_Mode = View.Intensity_Kind;
    if (View.Intensity_Kind != 2) return;
    auto& obs = Input.Reflections.Reflections;
    for (int o = 1; o <= std::min(Input.Reflections.Count, obs.size()); ++o)
        obs(o).Spare_1 = obs(o).Fobs - obs(o).Fc;
}

int View_Zone_Axis() {
    winkit::Dialog_Resource d;
    d.title = "Zone Axis Direction";
    d.controls.push_back(Edit_Field(1034, "Direction [uvw]:", ""));
    if (!winkit::Run_Form(d)) return -1;
    // A direction is three integers: 0.5 would be taken for 0, another axis; a fourth number
    // would be dropped, and two would leave the view as it was, both without a word.
    std::vector<double> r;
    if (!Field_Numbers(d, 1034, r, true) || r.empty()) return -1;
    if (r.size() != 3) {
        quarnel::Report_Error("The field " + Field_Label(d, 1034) +
                              " takes the three integers u v w of a direction: " +
                              std::string(quarnel::Trimmed_Both(Dlg_Get_Text(d, 1034), " \t")));
        return -1;
    }
    const IVec3 uvw{{static_cast<int>(r[0]), static_cast<int>(r[1]), static_cast<int>(r[2])}};
    quarnel::Zone_Axis_Record za;
    bool found = false;
    quarnel::Calc_Zone_Axis_Basis(Input.D_Min, uvw, Input.Cells[0], za, found);
    if (!found) {
        // The view stays as it was: the user is told why, as for a direction refused.
        quarnel::Report_Error("The direction " +
                              std::string(quarnel::Trimmed_Both(Dlg_Get_Text(d, 1034), " \t")) +
                              " of the field " + Field_Label(d, 1034) +
                              " gives no plane of reflections within d_min: the view stays");
        return 1;
    }
    View.User_Zone_Axis.uvw = uvw;
    View.User_Zone_Axis.plane_1 = za.First_Vector;
    View.User_Zone_Axis.plane_2 = za.Second_Vector;
    View.View_Direction = 4;
    return 0;
}

bool Dialog_Cell() {
    winkit::Dialog_Resource d;
    d.title = "Unit Cell Parameters";
    d.controls.push_back(Edit_Field(1042, "Cell Parameters (1)", Cell_Text(Input.Cells[0])));
    d.controls.push_back(Edit_Field(1043, "Cell Parameters (2)",
                                    Input.Cell_Count > 1 ? Cell_Text(Input.Cells[1]) : ""));
    d.controls.push_back(Edit_Field(1045, "Cell Parameters (3)",
                                    Input.Cell_Count > 2 ? Cell_Text(Input.Cells[2]) : ""));
    d.controls.push_back(
        Check_Field(1044,
                    "Use multiple unit cells for 3d representations. If not checked "
                    "only the first cell parameters are read."));
    const bool ok = winkit::Run_Form(d);
    if (ok) {
        // The cells are read into a copy, taken only when every field was read: a field with a
        // damaged word, or a cell of no metrics, is refused naming it, and all the cells stay as
        // they were.
        auto cells = Input.Cells;
        int count = Input.Cell_Count;
        bool refused = false;
        std::vector<double> r;
        const auto text = [&](int id) {
            return std::string(quarnel::Trimmed_Both(Dlg_Get_Text(d, id), " \t"));
        };
        if (!Field_Numbers(d, 1042, r))
            refused = true;
        else if (!r.empty())
            refused = !Read_Cell(r, cells[0], Field_Label(d, 1042), text(1042));
        if (!refused && winkit::Find_Control(d, 1044)->checked) {
            const int ids[2] = {1043, 1045};
            for (int c = 1; c <= 2 && !refused; ++c) {
                if (!Field_Numbers(d, ids[c - 1], r)) {
                    refused = true;
                    break;
                }
                if (r.empty()) continue;
                refused = !Read_Cell(r, cells[c], Field_Label(d, ids[c - 1]), text(ids[c - 1]));
                count = std::max(count, c + 1);
            }
        }
        if (!refused) {
            Input.Cells = cells;
            Input.Cell_Count = count;
        }
    }
    Recip_Cell_3D();
    for (int c = 0; c < Max_Cells; ++c) {
        View.Cell_Axes_Crystal[c] = Cell_Axes[c].Points;
        View.Cell_Axes_Plot[c] = Cell_Axes[c].Points;
    }
    View.Cell1_Basis_Inverse = Cell1_Basis_Inverse;
    Write_Cell_Statusbar(Input.Cells[0]);
    return !ok;
}

bool Dialog_Dmin() {
    winkit::Dialog_Resource d;
    d.title = "Resolution and Wavelength";
    d.controls.push_back(
        Edit_Field(1040, "D_Min (Angstroms)", rt::Format_Text_Whole("(f10.4)", Input.D_Min)));
    d.controls.push_back(
        Edit_Field(1065, "D_Max (Angstroms)", rt::Format_Text_Whole("(f10.4)", Input.D_Max)));
    d.controls.push_back(
        Edit_Field(1041, "Wavelength", rt::Format_Text_Whole("(f10.5)", Input.Wavelength)));
    if (!winkit::Run_Form(d)) return true;
    float values[3] = {Input.D_Min, Input.D_Max, Input.Wavelength};
    const int ids[3] = {1040, 1065, 1041};
    for (int i = 0; i < 3; ++i) {
        bool blank = false;
        float v = values[i];
        const bool read = Real_Field(d, ids[i], v, blank);
        if (read && v > 0.0f) {
            values[i] = v;
            continue;
        }
        // A damaged word the kit has refused, naming the field; nothing is taken.
        if (read || blank)
            quarnel::Report_Error("D_Min, D_Max and the wavelength must be positive numbers");
        return true;
    }
    const float dmin = values[0], dmax = values[1], lambda = values[2];
    const float old = Input.D_Min;
    Input.D_Min = dmin, Input.D_Max = dmax, Input.Wavelength = lambda;
    if (Input.D_Min < old) Default_Limits();
    return false;
}

bool Dialog_Limits_XYZ() {
    winkit::Dialog_Resource d;
    d.title = "XYZ Limits";
    const char* axes[3] = {"X", "Y", "Z"};
    for (int a = 0; a < 3; ++a) {
        d.controls.push_back(Edit_Field(1100 + 2 * a, std::string(axes[a]) + " Minimum",
                                        rt::Format_Text_Whole("(f10.4)", View.XYZ_Limits[a][0])));
        d.controls.push_back(Edit_Field(1101 + 2 * a, std::string(axes[a]) + " Maximum",
                                        rt::Format_Text_Whole("(f10.4)", View.XYZ_Limits[a][1])));
    }
    d.controls.push_back(Check_Field(1064, "Default Values"));
    if (!winkit::Run_Form(d)) return true;
    if (winkit::Find_Control(d, 1064)->checked) {
        Default_Limits();
        return false;
    }
    std::array<std::array<float, 2>, 3> limits = View.XYZ_Limits;
    for (int a = 0; a < 3; ++a)
        for (int m = 0; m < 2; ++m) {
            bool blank = false;
            if (Real_Field(d, 1100 + 2 * a + m, limits[a][m], blank)) continue;
            // A damaged word the kit has refused, naming the field: the limits stay.
            if (blank) quarnel::Report_Error("The XYZ limits must be numbers");
            return true;
        }
    View.XYZ_Limits = limits;
    Use_Limits();
    return false;
}

bool Dialog_Spacegroup() {
    const quarnel::SpaceGroup_Record copy = Input.Space_Group;
    winkit::Dialog_Resource d;
    d.title = "Space Group";
    d.controls.push_back(Edit_Field(1039, "Space Group Symbol or number",
                                    quarnel::Fixed_Text(Input.Space_Group.HM_Symbol, 20)));
    const bool ok = winkit::Run_Form(d);
    if (ok) {
        const std::string text(quarnel::Trimmed(quarnel::Fixed_Text(Dlg_Get_Text(d, 1039), 30)));
        const auto first = text.find_first_not_of(' ');
        if (first != std::string::npos) {
            quarnel::Clear_Symmetry_Error();
            quarnel::Set_SpaceGroup(text.substr(first), Input.Space_Group);
            if (quarnel::Symmetry_Error) {
                quarnel::Report_Error(quarnel::Symmetry_Error_Text.substr(0, 150));
                Input.Space_Group = copy;
            }
        }
    }
    Write_Spgr_Statusbar(Input.Space_Group);
    return !ok;
}

bool Evento_View_Command(int command) {
    switch (command) {
        case Cmd_View_A:
        case Cmd_View_B:
        case Cmd_View_C:
            Principal_Plane(command);
            return true;
        case Cmd_View_User:
            User_Zone_Axis();
            return true;
        case Cmd_Up:
            Layer_Step(+1);
            return true;
        case Cmd_Down:
            Layer_Step(-1);
            return true;
        case Cmd_View_2D:
            View_2D();
            return true;
        case Cmd_View_3D:
            View_3D();
            return true;
        case Cmd_I_Obs:
        case Cmd_I_Calc:
        case Cmd_I_Diff:
            View.Intensity_Kind = command == Cmd_I_Obs ? 0 : command == Cmd_I_Calc ? 1 : 2;
            Check({Cmd_I_Obs, Cmd_I_Calc, Cmd_I_Diff}, false);
            winkit::Set_Menu_Check(command, true);
            Draw_Plot();
            return true;
        case Cmd_Observed:
            Toggle(command, View.Show_Observed);
            Redraw_Current();
            return true;
        case Cmd_Absences:
            Toggle(command, View.Show_Absences);
            Draw_Plot();
            return true;
        case Cmd_Resolution_Switch:
            Toggle(command, View.Show_Resolution_Circles);
            Draw_Plot();
            return true;
        case Cmd_Recip_Cell:
            Reciprocal_Cell();
            return true;
        case Cmd_Rotate_XY:
        case Cmd_Rotate_Z:
        case Cmd_Translate:
        case Cmd_Zoom:
            Mouse_Mode(command, true);
            return true;
        case Cmd_New_Centre:
            Mouse_Mode(Cmd_Rotate_XY, false);
            View.Pan_X = View.Pan_Y = 0.0f;
            Draw_Plot_3D();
            return true;
        case Cmd_Resolution_Circles: {
            const float before = Input.D_Min;
            Dialog_Resolution_Circles();
            if (std::abs(Input.D_Min - before) > 0.01f) {
                List_Reflec_Plane(View.Plane_U1, View.Plane_U2, Input.D_Min);
                View.Spot_Scale = Drawing_Scale;
                if (Input.Error) return true;
                Set_Scale_Limits();
            }
            if (View.Mode_2D) Draw_Plot();
            return true;
        }
        case Cmd_ED_Angles:
            if (Input.ED_Loaded) Dialog_ED_Angles();
            return true;
        case Cmd_Dynamic_Cell:
            Dialog_Dynamic_Cell();
            return true;
        case Cmd_Change_Cells:
            if (!Dialog_Cell()) Redraw_Current();
            return true;
        case Cmd_Change_Group:
            if (!Dialog_Spacegroup()) Redraw_Current();
            return true;
        case Cmd_Change_Dmin:
        case Cmd_XYZ_Limits: {
            const bool cancelled = command == Cmd_Change_Dmin ? Dialog_Dmin() : Dialog_Limits_XYZ();
            Unzoom_Cells();
            if (!cancelled) {
                if (View.Mode_2D) List_Plane();
                if (View.Mode_3D) Redo_Plot_3D();
            }
            return true;
        }
        default:
            return false;
    }
}

}  // namespace lucerno
