// lucerno's dialogs: the resolution circles of the plane view, with a loop of its own; and,
// beside the live main window, the dynamic change of cell 1, whose scales stretch the cell while
// the view in space follows, the angles between the planes of electron diffraction with the
// cell search, and the reciprocal cells drawn, their movement and their ranges. Every change in
// these three redraws the view in space at once.
#include <algorithm>
#include <cmath>

#include "lucerno.h"
#include "messages/messages.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "symmetry/symmetry_construct.h"
#include "winkit/winkit_colour.h"
#include "winkit/winkit_resource_dialog.h"

namespace lucerno {

namespace rt = quarnel::runtime;
using winkit::Dialog_Control_Kind;
using winkit::Make_Control;

namespace {

// The grid has five rows and ten columns: circles 1 to 5 fill columns 1 to 5 and circles 6 to 10
// fill columns 6 to 10, so one row carries two circles.
constexpr int Circles_Grid = 1009;

// Row and column of circle j (1 to 10) in the grid: rows 1 to 5, the left or right half.
int Circle_Row(int j) {
    // Circle 7, for example, stands in row 2.
    return j <= 5 ? j : j - 5;
}
// `column` counts within a half, 1 to 5: the d value, column 3, of circle 7 is grid column 8.
int Circle_Column(int j, int column) {
    return j <= 5 ? column : column + 5;
}

}  // namespace

void Dialog_Resolution_Circles() {
    // Working colours of all ten circles, ticked or not, kept apart from the view until OK. The
    // handlers hold `w` by reference, which works because this dialog runs its own loop and ends
    // before the function returns; a modeless dialog could not borrow a local this way.
    std::array<int, 10> w{};
    for (int j = 0; j < 10; ++j) w[j] = View.Resolution_Circles[j].colour;
    winkit::Dialog_Resource r;
    r.number = 103;
    r.title = "Resolution Circles Plot";
    r.controls.push_back(Make_Control(0, Dialog_Control_Kind::Label, "Resolution d_min:", 0, 0));
    r.controls.push_back(Make_Control(1005, Dialog_Control_Kind::Real, "", 0, 1));
    auto grid = Make_Control(Circles_Grid, Dialog_Control_Kind::Grid, "", 1, 0, 1, 3);
    // The same five columns are added twice, giving ten. Their order is what the handlers count
    // on: number, tick, d, colour, and a second check that serves as a button for choosing the
    // colour.
    for (int half = 0; half < 2; ++half)
        for (const auto& c : std::vector<winkit::Grid_Column>{{"N", winkit::Cell_Kind::Text, {}},
                                                             {"", winkit::Cell_Kind::Check, {}},
                                                             {"D", winkit::Cell_Kind::Text, {}},
                                                             {"Color", winkit::Cell_Kind::Text, {}},
                                                             {"", winkit::Cell_Kind::Check, {}}})
            grid.columns.push_back(c);
    r.controls.push_back(grid);
    r.controls.push_back(Make_Control(1, Dialog_Control_Kind::Button, "OK", 2, 1));
    r.controls.push_back(Make_Control(2, Dialog_Control_Kind::Button, "Cancel", 2, 2));

    winkit::Dialog_Handlers h;
    h.opened = [] {
        winkit::Dlg_Put_Real(1005, Input.D_Min, "(f6.2)");
        // The rows are made before the loops below write into them.
        winkit::Dlg_Grid_Rows(Circles_Grid, 5);
        for (int row = 1; row <= 5; ++row) {
            winkit::Dlg_Grid_Put_Text(Circles_Grid, row, 1, rt::Format_Text("(i2)", row));
            winkit::Dlg_Grid_Put_Text(Circles_Grid, row, 6, rt::Format_Text("(i2)", row + 5));
        }
        // Only the circles in use are ticked and filled. They occupy the first places of the list,
        // so the ticks start without gaps, and the bound of 10 keeps the index within the grid.
        for (int j = 1; j <= std::min(View.Resolution_Circle_Count, 10); ++j) {
            const auto& c = View.Resolution_Circles[j - 1];
            winkit::Dlg_Grid_Put_Check(Circles_Grid, Circle_Row(j), Circle_Column(j, 2), true);
            winkit::Dlg_Grid_Put_Real(Circles_Grid, Circle_Row(j), Circle_Column(j, 3), c.d, "(f6.2)");
            winkit::Dlg_Grid_Colour(Circles_Grid, Circle_Row(j), Circle_Column(j, 4), c.colour);
        }
    };
    h.changed = [&w](int control) {
        if (control != Circles_Grid) return;
        const auto cell = winkit::Dlg_Grid_Current_Cell(Circles_Grid);
        if (!cell) return;
        const auto [row, column] = *cell;
        // Undoes the layout of Circle_Row and Circle_Column: the cell at row 3, column 7 gives
        // circle 8 and local column 2, its tick.
        const int j = column <= 5 ? row : row + 5;
        const int local = column <= 5 ? column : column - 5;
        if (local == 2) {
            const bool on = winkit::Dlg_Grid_Get_Check(Circles_Grid, row, column);
            // Taking the tick off passes -1 in place of a colour but leaves `w` alone, so ticking
            // the circle again brings its former colour back.
            winkit::Dlg_Grid_Colour(Circles_Grid, row, column + 2, on ? w[j - 1] : -1);
        } else if (local == 5) {
            // The check is cleared at once, so it never stays ticked and works as a push button.
            winkit::Dlg_Grid_Put_Check(Circles_Grid, row, column, false);
            // When no colour comes back, both `w` and the cell keep the one they had.
            if (const auto colour = winkit::Select_Colour(w[j - 1])) {
                w[j - 1] = *colour;
                winkit::Dlg_Grid_Colour(Circles_Grid, row, column - 1, *colour);
            }
        }
    };
    h.button = [&w](int button) {
        if (button == 2) return true;
        if (button != 1) return false;
        // Read whole before anything is taken: a value the kit refuses keeps the dialog open
        // with d_min and the circles as they were.
        const winkit::Refusal_Watch watch;
        float d = Input.D_Min;
        winkit::Dlg_Get_Real(1005, d);
        // A d_min of zero or below counts as not read, and the old one then stays in force.
        const bool d_read = winkit::Dlg_Last_Error() == 0 && d > 0.0f;
        // The work is done on a copy, so a return on refusal leaves the view untouched.
        auto circles = View.Resolution_Circles;
        int count = 0;
        for (int j = 1; j <= 10; ++j) {
            if (!winkit::Dlg_Grid_Get_Check(Circles_Grid, Circle_Row(j), Circle_Column(j, 2))) continue;
            float value = 0.0f;
            winkit::Dlg_Grid_Get_Real(Circles_Grid, Circle_Row(j), Circle_Column(j, 3), value);
            if (winkit::Dlg_Last_Error() != 0) continue;
            // Ticked circles are packed to the front: with only circles 2 and 5 ticked they become
            // entries 1 and 2 and `count` ends at 2. Entries from `count` on keep their old
            // contents and are not counted.
            circles[count++] = Resolution_Circle{w[j - 1], value};
        }
        if (watch.Refused()) return false;
        if (d_read) Input.D_Min = d;
        View.Resolution_Circles = circles;
        View.Resolution_Circle_Count = count;
        return true;
    };
    winkit::Run_Dialog(r, h);
}

// ---------------------------------------------------------------------------------------------
// Dynamic change of cell 1

namespace {

// These five tables are indexed by parameter, 0 for a up to 5 for gamma, and an index must mean
// the same parameter in each. The control numbers do not rise evenly (c has the fine check 1510,
// alpha 1509), so sorting a table would join a bar to another parameter's check or label.
constexpr int Value_Field[6] = {1051, 1052, 1053, 1054, 1055, 1056};
constexpr int Bar_Field[6] = {1057, 1058, 1059, 1060, 1061, 1062};
constexpr int Fine_Field[6] = {1507, 1508, 1510, 1509, 1511, 1512};
constexpr int Left_Label[6] = {1513, 1514, 1516, 1515, 1518, 1517};
constexpr int Right_Label[6] = {1524, 1523, 1522, 1521, 1520, 1519};
// The order gives the numbers that Apply_Ties and Moves switch on, and the spelling must match the
// group's crystal system letter for letter, since System_Number compares whole names.
const char* const Systems[7] = {"Triclinic",  "Monoclinic", "Orthorhombic", "Tetragonal",
                                "Trigonal",   "Hexagonal",  "Cubic"};

// The system's number (1 Triclinic .. 7 Cubic), 0 for any other name.
int System_Number(const std::string& name) {
    for (int s = 0; s < 7; ++s)
        if (name == Systems[s]) return s + 1;
    return 0;
}

// Twelve characters are just enough for "Orthorhombic", the longest name. The blanks that fill out
// a shorter one are trimmed, or the comparison in System_Number would fail.
std::string Group_System() {
    return std::string(quarnel::Trimmed(quarnel::Fixed_Text(Input.Space_Group.Crystal_System, 12)));
}

// Overwrites the parameters that the crystal system fixes, with a as the master of equal lengths.
// In system 6, lengths 5, 6, 7 with angles of 80 become 5, 5, 7 with 90, 90, 120. Trigonal cells
// are handled on hexagonal axes. Systems 0 and 1 leave the values as they are.
void Apply_Ties(std::array<float, 6>& v, int system) {
    switch (system) {
        case 2:
            v[3] = v[5] = 90.0f;
            break;
        case 3:
            v[3] = v[4] = v[5] = 90.0f;
            break;
        case 4:
            v[1] = v[0];
            v[3] = v[4] = v[5] = 90.0f;
            break;
        case 5:
        case 6:
            v[1] = v[0];
            v[3] = v[4] = 90.0f;
            v[5] = 120.0f;
            break;
        case 7:
            v[1] = v[2] = v[0];
            v[3] = v[4] = v[5] = 90.0f;
            break;
        default:
            break;
    }
}

// Whether parameter p (0 a .. 5 gamma) moves with its own bar in the system.
bool Moves(int p, int system) {
    // This must agree with Apply_Ties: a parameter that it overwrites may not be free here, or its
    // bar would move and the value be put back. System 0 frees nothing.
    switch (p) {
        case 0:
            return system >= 1;
        case 1:
            return system >= 1 && system <= 3;
        case 2:
            return system >= 1 && system <= 6;
        case 4:
            return system == 1 || system == 2;
        // Alpha and gamma, which are free in the triclinic system alone.
        default:
            return system == 1;
    }
}

void Put_Labels(int p, bool fine) {
    const std::string range = !fine ? "100%" : p < 3 ? "10%" : "20%";
    winkit::Dlg_Put_Text(Left_Label[p], "-" + range);
    winkit::Dlg_Put_Text(Right_Label[p], "+" + range);
}

void Put_Value(int p, float value) {
    winkit::Dlg_Put_Real(Value_Field[p], value, p < 3 ? "(f12.4)" : "(f10.3)");
}

void Dynamiccell_Putdialogvalues() {
    const auto& c = Input.Cells[0];
    for (int p = 0; p < 3; ++p) Put_Value(p, c.Lengths(p + 1));
    for (int p = 0; p < 3; ++p) Put_Value(p + 3, c.Angles(p + 1));
}

// Starts every parameter from cell 1 with its bar at 0 and the coarse divisor. Bases and Values
// begin equal, because a bar at 0 stands for the base itself.
void Dynamiccell_Initvalues() {
    auto& d = Dynamic_Cell;
    for (int p = 0; p < 6; ++p) {
        Put_Labels(p, false);
        winkit::Dlg_Put_Check(Fine_Field[p], false);
        winkit::Dlg_Put_Integer(Bar_Field[p], 0);
        d.Divisors[p] = 100.0f;
    }
    d.Crystal_System = Group_System();
    Dynamiccell_Putdialogvalues();
    const auto& c = Input.Cells[0];
    d.Values = {c.Lengths(1), c.Lengths(2), c.Lengths(3), c.Angles(1), c.Angles(2), c.Angles(3)};
    d.Bases = d.Values;
}

void Dynamiccell_Configdialog() {
    auto& d = Dynamic_Cell;
    winkit::Dlg_Put_Text(1050, quarnel::Fixed_Text(Input.Space_Group.HM_Symbol, 20));
    d.Crystal_System = Group_System();
    const int system = System_Number(d.Crystal_System);
    // Every bar and fine check is locked first, so a group whose system is not recognised leaves
    // the dialog with nothing to move when the function returns below.
    for (int p = 0; p < 6; ++p) {
        winkit::Dlg_Enable(Bar_Field[p], false);
        winkit::Dlg_Set_Read_Only(Fine_Field[p], true);
    }
    if (system == 0) return;
    // The ties come before the fields are unlocked, so the held values already obey the system
    // when the user starts to change them.
    Apply_Ties(d.Values, system);
    for (int p = 0; p < 6; ++p) {
        const bool free = Moves(p, system);
        winkit::Dlg_Set_Read_Only(Value_Field[p], !free);
        winkit::Dlg_Enable(Bar_Field[p], free);
        winkit::Dlg_Set_Read_Only(Fine_Field[p], !free);
    }
}

}  // namespace

// Takes the dialog's state into cell 1 and the view: first the space group, then the six values,
// the ties of the system, the cell's metrics, and last the axes as drawn. The bars reach the cell
// through here too, by way of the value fields.
void Dynamiccell_Getdialogvalues() {
    auto& d = Dynamic_Cell;
    // Set_SpaceGroup works on the group in use, so a copy is needed to put back when the symbol is
    // refused.
    const quarnel::SpaceGroup_Record copy = Input.Space_Group;
    const std::string text(quarnel::Trimmed(quarnel::Fixed_Text(winkit::Dlg_Get_Text(1050), 80)));
    const std::string current(quarnel::Trimmed(quarnel::Fixed_Text(Input.Space_Group.HM_Symbol, 20)));
    const auto first = text.find_first_not_of(' ');
    // An empty field or an unchanged symbol skips the rebuilding of the group, which would
    // otherwise be repeated at every step of a bar.
    if (first != std::string::npos && text.substr(first) != current) {
        quarnel::Clear_Symmetry_Error();
        quarnel::Set_SpaceGroup(text.substr(first), Input.Space_Group);
        if (quarnel::Symmetry_Error) {
            quarnel::Report_Error(quarnel::Symmetry_Error_Text.substr(0, 150));
            Input.Space_Group = copy;
        }
    }
    d.Crystal_System = Group_System();
    for (int p = 0; p < 6; ++p) {
        // `v` starts from the held value, and a field that cannot be read leaves that value in
        // place.
        float v = d.Values[p];
        winkit::Dlg_Get_Real(Value_Field[p], v);
        if (winkit::Dlg_Last_Error() == 0) d.Values[p] = v;
    }
    // Applied after the reading, so a tied field cannot break the system: in a cubic group,
    // whatever b and c show, a decides all three lengths.
    Apply_Ties(d.Values, System_Number(d.Crystal_System));
    // A cell the library refuses is neither kept nor drawn: cell 1 and its axes stay.
    quarnel::Cell_Type cell = Input.Cells[0];
    // The error flag is shared, so it is cleared first; a failure left by an earlier call would
    // otherwise be taken for this one.
    quarnel::Clear_Metrics_Error();
    quarnel::Setup_Cell_Metrics(Vec3{{d.Values[0], d.Values[1], d.Values[2]}},
                                Vec3{{d.Values[3], d.Values[4], d.Values[5]}}, cell);
    if (quarnel::Metrics_Error) {
        quarnel::Report_Error(quarnel::Metrics_Error_Text.substr(0, 150));
        return;
    }
    // Recip_Cell_3D has no arguments, so the new cell must be in Input before the call, and the
    // axes and the basis inverse are copied to the view only after it.
    Input.Cells[0] = cell;
    Recip_Cell_3D();
    for (int c = 0; c < Max_Cells; ++c) {
        View.Cell_Axes_Crystal[c] = Cell_Axes[c].Points;
        View.Cell_Axes_Plot[c] = Cell_Axes[c].Points;
    }
    View.Cell1_Basis_Inverse = Cell1_Basis_Inverse;
    // The fresh axes of cell 1 are unturned. Multiplying each by Plot_Rotation brings them into
    // the orientation the picture has now, so the cell changes shape without springing back to its
    // starting position.
    for (int a = 1; a <= 3; ++a) {
        const Vec3 v = View.Cell_Axes_Plot[0][a];
        Vec3 t;
        for (int i = 1; i <= 3; ++i)
            t(i) = View.Plot_Rotation(i, 1) * v(1) + View.Plot_Rotation(i, 2) * v(2) +
                   View.Plot_Rotation(i, 3) * v(3);
        View.Cell_Axes_Plot[0][a] = t;
    }
    // The turned axes replace the unturned copy made in the loop above, so both sets agree for
    // cell 1.
    View.Cell_Axes_Crystal[0] = View.Cell_Axes_Plot[0];
    Write_Cell_Statusbar(Input.Cells[0]);
}

void Dynamic_Cell_Changed(int field) {
    auto& d = Dynamic_Cell;
    if (field == 1050) {
        Dynamiccell_Configdialog();
        Dynamiccell_Getdialogvalues();
        return;
    }
    for (int p = 0; p < 6; ++p) {
        if (field == Bar_Field[p]) {
            int t = 0;
            winkit::Dlg_Get_Integer(Bar_Field[p], t);
            const int system = System_Number(d.Crystal_System);
            if (Moves(p, system)) {
                // The value is reckoned from the base, not from the last value, so steps do not
                // build up: with a base of 10 and a divisor of 100, the bar at 10 gives 11 and at
                // 20 gives 12. With the fine divisor of 1000, 20 gives 10.2.
                d.Values[p] = d.Bases[p] * (1.0f + t / d.Divisors[p]);
                Put_Value(p, d.Values[p]);
                // b, and in the cubic system c, follow a with their bars.
                const int followers = p != 0 ? 0 : system == 7 ? 2 : system >= 4 ? 1 : 0;
                for (int q = 1; q <= followers; ++q) {
                    // The follower copies a's value instead of scaling its own base, so the
                    // lengths stay exactly equal.
                    d.Values[q] = d.Values[0];
                    winkit::Dlg_Put_Integer(Bar_Field[q], t);
                    Put_Value(q, d.Values[q]);
                }
            }
            // This reads the six fields back, so Put_Value must have written them before;
            // otherwise the old numbers would overwrite the new ones.
            Dynamiccell_Getdialogvalues();
            return;
        }
        if (field == Fine_Field[p]) {
            // Switching between coarse and fine makes the present value the new base and returns
            // the bar to 0, so the cell does not jump. From 12, a fine bar at 20 then gives 12.24.
            d.Bases[p] = d.Values[p];
            winkit::Dlg_Put_Integer(Bar_Field[p], 0);
            const bool fine = winkit::Dlg_Get_Check(Fine_Field[p]);
            // A larger divisor makes a step smaller: ten times for a length, twice for an angle.
            d.Divisors[p] = !fine ? 100.0f : p < 3 ? 1000.0f : 200.0f;
            Put_Labels(p, fine);
            return;
        }
    }
}

void Dialog_Dynamic_Cell() {
    winkit::Dialog_Resource r;
    r.number = 115;
    r.title = "Dynamic Change of Unit Cell";
    r.controls.push_back(Make_Control(0, Dialog_Control_Kind::Label, "Space group :", 0, 0));
    r.controls.push_back(Make_Control(1050, Dialog_Control_Kind::Edit, "", 0, 1, 1, 3));
    r.controls.push_back(Make_Control(0, Dialog_Control_Kind::Label, "0%", 1, 3));
    r.controls.push_back(Make_Control(0, Dialog_Control_Kind::Label, "Fine", 1, 5));
    const char* rows[6] = {"a :", "b :", "c :", "alpha :", "beta :", "gamma :"};
    for (int p = 0; p < 6; ++p) {
        // Rows 0 and 1 hold the space group and the headings.
        const int row = p + 2;
        r.controls.push_back(Make_Control(0, Dialog_Control_Kind::Label, rows[p], row, 0));
        r.controls.push_back(Make_Control(Value_Field[p], Dialog_Control_Kind::Real, "", row, 1));
        r.controls.push_back(Make_Control(Left_Label[p], Dialog_Control_Kind::Label, "-100%", row, 2));
        auto bar = Make_Control(Bar_Field[p], Dialog_Control_Kind::Track_Bar, "", row, 3);
        bar.minimum = -50, bar.maximum = 50;
        r.controls.push_back(bar);
        r.controls.push_back(Make_Control(Right_Label[p], Dialog_Control_Kind::Label, "+100%", row, 4));
        r.controls.push_back(Make_Control(Fine_Field[p], Dialog_Control_Kind::Check, "", row, 5));
    }
    r.controls.push_back(Make_Control(2, Dialog_Control_Kind::Button, "Close", 8, 5));
    // The dialog stays open after this function has returned, so its handlers capture nothing
    // local; what they need is kept in Dynamic_Cell, Input and View.
    winkit::Dialog_Handlers h;
    h.opened = [] {
        // The values must be loaded first, because Dynamiccell_Configdialog applies the ties to
        // them.
        Dynamiccell_Initvalues();
        Dynamiccell_Configdialog();
    };
    h.changed = [](int field) {
        Dynamic_Cell_Changed(field);
        // The dialog may be opened from the plane view, which has no picture in space.
        if (View.Mode_3D) Draw_Plot_3D();
        else if (View.Mode_2D) Draw_Plot();
    };
    h.button = [](int button) { return button == 2 || button == 1037; };
    winkit::Show_Modeless_Dialog(r, h);
}

// ---------------------------------------------------------------------------------------------
// The angles between the planes of electron diffraction, and the reciprocal-cell settings

namespace {

constexpr int Planes_Grid = 1043;
constexpr int Plotted_Grid = 1035, Moves_Grid = 1036, Ranges_Grid = 1046;

// The number of rows that may be used as plane indices: never negative, and never beyond the table
// or the list actually allocated. With an empty list it is 0, and the loops over planes do
// nothing.
int Plane_Rows() {
    return std::clamp(Input.Plane_Count, 0, std::min(Max_ED_Planes, Input.Planes.size()));
}

std::string Index_Triple(const IVec3& v) {
    return rt::Format_Text("(3i4)", v(1), v(2), v(3));
}

void Fill_Plane_Texts(int row, const ED_Plane& p, const IVec3& zone) {
    winkit::Dlg_Grid_Put_Text(Planes_Grid, row, 5,
                              "(" + Index_Triple(p.Basis_Indices_1) + ")  (" +
                                  Index_Triple(p.Basis_Indices_2) + ")");
    winkit::Dlg_Grid_Put_Text(Planes_Grid, row, 6, "[" + Index_Triple(zone) + "]");
}

}  // namespace

// Takes ticks and angles from the grid into the planes. Both calls at the end wait until the whole
// grid has been read, so the points are made from one complete set of choices.
void Read_Dialog_ED_Angles() {
    for (int i = 1; i <= Plane_Rows(); ++i) {
        auto& p = Input.Planes(i);
        p.Selected = winkit::Dlg_Grid_Get_Check(Planes_Grid, i, 3);
        // An angle typed in an unticked row is not taken; the plane keeps its former one until it
        // is ticked and read again.
        if (!p.Selected) continue;
        float angle = p.Reference_Angle;
        winkit::Dlg_Grid_Get_Real(Planes_Grid, i, 4, angle);
        if (winkit::Dlg_Last_Error() == 0) p.Reference_Angle = angle;
    }
    Get_Rotmat();
    Gen_Cartesian_ED(Input.Planes, Input.Plane_Count, Input.D_Min, &View.Rotation_Matrix);
}

void ED_Angles_Changed(int field) {
    const int n = Plane_Rows();
    // Testing the box as well as the field means that clearing it leaves the rows alone. Only
    // ticking it selects every plane, and it clears the opposite box so that the two are not on
    // together.
    if (field == 1047 && winkit::Dlg_Get_Check(1047)) {
        winkit::Dlg_Put_Check(1048, false);
        for (int i = 1; i <= n; ++i) winkit::Dlg_Grid_Put_Check(Planes_Grid, i, 3, true);
    }
    if (field == 1048 && winkit::Dlg_Get_Check(1048)) {
        winkit::Dlg_Put_Check(1047, false);
        // If no number can be read, `keep` stays 0, which matches no row, and all planes are
        // unticked.
        int keep = 0;
        winkit::Dlg_Get_Integer(1049, keep);
        for (int i = 1; i <= n; ++i) winkit::Dlg_Grid_Put_Check(Planes_Grid, i, 3, i == keep);
    }
    // Comes last, since it reads back the ticks that the two branches above have just put in the
    // grid.
    if (field == Planes_Grid || field == 1047 || field == 1048) Read_Dialog_ED_Angles();
}

// Searches for the cell and then writes the indices and zone axis of each plane that has a usable
// spot. If the search fails, the grid keeps its texts.
void ED_Calculate_Cell() {
    if (!Search_Shortest_Vectors()) {
        quarnel::Report_Error(" Problem! The unit cell has not been determined! ");
        return;
    }
    for (int i = 1; i <= Plane_Rows(); ++i) {
        const auto& p = Input.Planes(i);
        const int spot = p.U2_Spot;
        // The spot number is checked against the list, which counts from 1, before it is used as
        // an index. A plane with no such spot, or with one outside the limits, keeps what its row
        // already shows.
        if (spot < 1 || spot > Points_3D.In_Limits.size() || !Points_3D.In_Limits(spot)) continue;
        Fill_Plane_Texts(i, p, Input.Zone_Axes(i));
    }
}

void Dialog_ED_Angles() {
    winkit::Dialog_Resource r;
    r.number = 112;
    r.title = "Angles between ED reciprocal planes";
    r.controls.push_back(Make_Control(
        0, Dialog_Control_Kind::Label, "Check box for visualize the plane. Change the angle at your will.", 0, 0, 1, 4));
    r.controls.push_back(Make_Control(1047, Dialog_Control_Kind::Check, "Check All", 1, 0));
    r.controls.push_back(Make_Control(1048, Dialog_Control_Kind::Check, "UnCheck all except plane #", 1, 1));
    auto number = Make_Control(1049, Dialog_Control_Kind::Integer, "", 1, 2);
    number.minimum = 1;
    r.controls.push_back(number);
    r.controls.push_back(Make_Control(0, Dialog_Control_Kind::Label,
                                      "Calculate unit cell and index all the planes", 2, 0, 1, 2));
    r.controls.push_back(Make_Control(1066, Dialog_Control_Kind::Button, "Calculate Cell", 2, 2));
    auto grid = Make_Control(Planes_Grid, Dialog_Control_Kind::Grid, "", 3, 0, 1, 4);
    grid.columns = {{"Label of the Reciprocal Plane", winkit::Cell_Kind::Text, {}},
                    {"Basis Vectors", winkit::Cell_Kind::Text, {}},
                    {"", winkit::Cell_Kind::Check, {}},
                    {"Angle", winkit::Cell_Kind::Text, {}},
                    {"Indices of basis vectors", winkit::Cell_Kind::Text, {}},
                    {"Zone Axis", winkit::Cell_Kind::Text, {}}};
    r.controls.push_back(grid);
    r.controls.push_back(Make_Control(1037, Dialog_Control_Kind::Button, "Exit", 4, 3));
    winkit::Dialog_Handlers h;
    h.opened = [] {
        winkit::Dlg_Put_Integer(1049, 1);
        // The grid gets a numbered row for every plane the table can hold, but only the first
        // Plane_Rows() are filled and read.
        winkit::Dlg_Grid_Rows(Planes_Grid, Max_ED_Planes);
        for (int i = 1; i <= Max_ED_Planes; ++i) winkit::Dlg_Grid_Row_Title(Planes_Grid, i, std::to_string(i));
        for (int i = 1; i <= Plane_Rows(); ++i) {
            const auto& p = Input.Planes(i);
            winkit::Dlg_Grid_Put_Text(Planes_Grid, i, 1, quarnel::Trimmed(quarnel::Fixed_Text(p.Name, 80)));
            winkit::Dlg_Grid_Put_Text(
                Planes_Grid, i, 2,
                rt::Format_Text_Whole("(2f8.4,f8.2)", p.U1_Length, p.U2_Length, p.Angle));
            winkit::Dlg_Grid_Put_Check(Planes_Grid, i, 3, p.Selected);
            winkit::Dlg_Grid_Put_Real(Planes_Grid, i, 4, p.Reference_Angle, "(f8.2)");
        }
    };
    h.changed = [](int field) {
        // The planes must be brought up to date before the drawing uses them.
        ED_Angles_Changed(field);
        Draw_Plot_3D();
    };
    h.button = [](int button) {
        if (button == 1066) {
            ED_Calculate_Cell();
            // False keeps the dialog open, so the indices just written can be seen and the angles
            // changed again.
            return false;
        }
        return button == 1037 || button == 2;
    };
    winkit::Show_Modeless_Dialog(r, h);
}

// The repeats of a reciprocal cell drawn along each axis: as many as the range field takes. A
// range of 2147483647 would ask for more lines than memory holds, and the drawing could not end.
constexpr int Max_Cell_Range = 25;

void Read_Dialog_Recip_Cells() {
    for (int axis = 1; axis <= 3; ++axis)
        for (int row = 1; row <= 2 * std::min(Input.Cell_Count, Max_Cells); ++row) {
            // Odd rows hold the minimum and even rows the maximum: row 4 gives cell index 1 and
            // bound 1, the maximum of cell 2. `held` is a reference, so assigning to it changes
            // the view directly.
            int& held = View.Cell_Ranges[(row - 1) / 2][axis - 1][(row - 1) % 2];
            int value = 0;
            winkit::Dlg_Grid_Get_Integer(Ranges_Grid, row, axis, value);
            if (winkit::Dlg_Last_Error() != 0) continue;
            if (value < -Max_Cell_Range || value > Max_Cell_Range) {
                // The limits are written out in this message, so it has to change together with
                // Max_Cell_Range.
                quarnel::Report_Error("The range " + std::to_string(value) + " in the cell " +
                                      winkit::Dlg_Grid_Cell_Name(Ranges_Grid, row, axis) +
                                      " is beyond -25 to 25 repeats of the cell: it stays " +
                                      std::to_string(held));
                // The field gets the held number back, so the grid shows what is really in force.
                winkit::Dlg_Grid_Put_Integer(Ranges_Grid, row, axis, held);
                continue;
            }
            held = value;
        }
}

// Takes over only the grid that changed. In the two grids of checks cell k is column k of the
// single row, and columns beyond the number of cells have no effect.
void Recip_Cells_Changed(int field) {
    const int n = std::min(Input.Cell_Count, Max_Cells);
    if (field == Plotted_Grid)
        for (int k = 1; k <= n; ++k) View.Cell_Plotted[k - 1] = winkit::Dlg_Grid_Get_Check(Plotted_Grid, 1, k);
    if (field == Moves_Grid)
        for (int k = 1; k <= n; ++k) View.Cell_Moves[k - 1] = winkit::Dlg_Grid_Get_Check(Moves_Grid, 1, k);
    if (field == Ranges_Grid) Read_Dialog_Recip_Cells();
}

void Dialog_Recip_Cells() {
    winkit::Dialog_Resource r;
    r.number = 106;
    r.title = "Reciprocal Cells Settings";
    std::vector<winkit::Grid_Column> six;
    for (int k = 1; k <= 6; ++k) six.push_back({std::to_string(k), winkit::Cell_Kind::Check, {}});
    r.controls.push_back(Make_Control(0, Dialog_Control_Kind::Label, "Plotting Units Cells", 0, 0));
    auto plotted = Make_Control(Plotted_Grid, Dialog_Control_Kind::Grid, "", 1, 0);
    plotted.columns = six;
    r.controls.push_back(plotted);
    r.controls.push_back(Make_Control(0, Dialog_Control_Kind::Label, "Movement Selection", 2, 0));
    auto moves = Make_Control(Moves_Grid, Dialog_Control_Kind::Grid, "", 3, 0);
    moves.columns = six;
    r.controls.push_back(moves);
    auto ranges = Make_Control(Ranges_Grid, Dialog_Control_Kind::Grid, "", 4, 0);
    ranges.columns = {{"X", winkit::Cell_Kind::Text, {}}, {"Y", winkit::Cell_Kind::Text, {}},
                      {"Z", winkit::Cell_Kind::Text, {}}};
    r.controls.push_back(ranges);
    r.controls.push_back(Make_Control(1037, Dialog_Control_Kind::Button, "Exit", 5, 0));
    winkit::Dialog_Handlers h;
    h.opened = [] {
        winkit::Dlg_Grid_Rows(Plotted_Grid, 1);
        winkit::Dlg_Grid_Rows(Moves_Grid, 1);
        for (int k = 1; k <= std::min(Input.Cell_Count, Max_Cells); ++k) {
            winkit::Dlg_Grid_Put_Check(Plotted_Grid, 1, k, View.Cell_Plotted[k - 1]);
            winkit::Dlg_Grid_Put_Check(Moves_Grid, 1, k, View.Cell_Moves[k - 1]);
        }
        // All six range rows are shown whatever the number of cells, with the same row arithmetic
        // as in Read_Dialog_Recip_Cells; the two must stay alike.
        winkit::Dlg_Grid_Rows(Ranges_Grid, 6);
        const char* titles[6] = {"Cell-1 (range) Min", "Max", "Cell-2 (range) Min", "Max",
                                 "Cell-3 (range) Min", "Max"};
        for (int row = 1; row <= 6; ++row) {
            winkit::Dlg_Grid_Row_Title(Ranges_Grid, row, titles[row - 1]);
            for (int axis = 1; axis <= 3; ++axis)
                winkit::Dlg_Grid_Put_Integer(Ranges_Grid, row, axis,
                                             View.Cell_Ranges[(row - 1) / 2][axis - 1][(row - 1) % 2]);
        }
    };
    h.changed = [](int field) {
        Recip_Cells_Changed(field);
        Draw_Plot_3D();
    };
    h.button = [](int button) {
        if (button != 1037 && button != 2) return false;
        // Leaving the dialog switches the reciprocal cells off, and every cell follows the mouse.
        View.Recip_Cells_Dialog_Open = false;
        winkit::Set_Menu_Check(Cmd_Recip_Cell, false);
        View.Show_Recip_Cell = false;
        for (int k = 0; k < std::min(Input.Cell_Count, Max_Cells); ++k) View.Cell_Moves[k] = true;
        return true;
    };
    // Raised before the dialog appears and lowered by its button handler on leaving, so the flag
    // spans the time it is open.
    View.Recip_Cells_Dialog_Open = true;
    winkit::Show_Modeless_Dialog(r, h);
}

}  // namespace lucerno
