/*
 * Moves the loaded profiles, the view and the excluded regions on the x-y graph, from typed values
 * or from mouse gestures. Move_Mode_Command takes a menu command and either runs a dialog that
 * changes the profiles at once or sets Graph().MoveMode. While that is non-zero, Move_Mode_Mouse
 * hands the pane's events to the gesture of that mode. The dialogs leave the ticked profiles in
 * Move_Selection, where the manual gestures read them at the end of the drag, so the dialog has to
 * come first. Gestures keep their state in function-local statics, in graphics units except for
 * the plot drag, and convert to plot units to work out a change.
 */
#include "plot/tvsk_move_modes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include "base/tvsk_preferences.h"
#include "base/tvsk_shell.h"
#include "frontend/console_io.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "plot/tvsk_graphics.h"
#include "plot/tvsk_mouse.h"
#include "plot/tvsk_reflection_marks.h"
#include "profiles/tvsk_excluded.h"
#include "profiles/tvsk_store.h"
#include "winkit/winkit_resource_dialog.h"

namespace tervisk {

namespace rt = quarnel::runtime;

namespace {

using E = winkit::Pane_Event;
using K = winkit::Dialog_Control_Kind;
using winkit::Make_Control;

// Longest text passed to the confirmation box. The heading and the shift or equation come first in
// those texts, so a long list of profiles loses file names at its end and not the values to be
// confirmed.
constexpr std::size_t Message_Limit = 500;
// The plot area in graphics units, as the band of the excluded-region selection takes it.
constexpr float Band_Left = 180, Band_Right = 1020, Band_Bottom = 120, Band_Top = 680;
constexpr int Yellow = RGB(255, 255, 0);

// Formats with a Fortran-style edit descriptor and strips the padding of the fixed width, so that
// 1.25 under (f12.4) gives "1.2500" without leading blanks.
std::string number(const char* format, float v) {
    return std::string(quarnel::Trimmed_Both(rt::Format_Text(format, v)));
}

// An index beyond the end of the list counts as not selected. An empty selection, or one made when
// fewer profiles were loaded, therefore leaves the remaining profiles untouched.
bool selected_at(const std::vector<bool>& s, int i) {
    return static_cast<std::size_t>(i) < s.size() && s[static_cast<std::size_t>(i)];
}

// The number of points that can be reached in both arrays, so a count larger than either array
// does not take the loops past its end. Points are numbered from 1.
int points(const Diffraction_Pattern& p) { return std::min({p.npts, p.x.extent(), p.y.extent()}); }

// A range scaled as v' = m v + b, its ends kept in order after a scaling by a negative factor.
void scale_range(float& lo, float& hi, float m, float b) {
    // With m = -1 and b = 10 the range 2..5 becomes 8..5, and the swap stores it as 5..8.
    lo = m * lo + b;
    hi = m * hi + b;
    if (lo > hi) std::swap(lo, hi);
}

// Graphics units to plot units of the last x-y plot, and back.
void to_plot(float gx, float gy, float& x, float& y) { Graphics_To_Plot(gx, gy, x, y); }
// Linear map from the limits of the last plot to the plot area, whose bounds are fractions of the
// pane. With limits 10..110, an area of 0.15..0.85 and 1200 units across, x = 60 gives f = 0.5 and
// so 600. The span of the limits is the divisor, so the two limits must differ.
float graphics_x(float x) {
    const Graph_State& g = Graph();
    const double f = (x - g.Last_Xmin) / static_cast<double>(g.Last_Xmax - g.Last_Xmin);
    return static_cast<float>((g.Plot_Area[0] + f * (g.Plot_Area[2] - g.Plot_Area[0])) * g.Units_XMax);
}
// As graphics_x, with elements 1 and 3 of the plot area, its bottom and top, and the vertical
// units.
float graphics_y(float y) {
    const Graph_State& g = Graph();
    const double f = (y - g.Last_Ymin) / static_cast<double>(g.Last_Ymax - g.Last_Ymin);
    return static_cast<float>((g.Plot_Area[1] + f * (g.Plot_Area[3] - g.Plot_Area[1])) * g.Units_YMax);
}
// Tests against the Last_ limits, those that the conversions above use too, and counts the limits
// themselves as inside.
bool inside_plotted(float x, float y) {
    const Graph_State& g = Graph();
    return g.Last_Xmin <= x && x <= g.Last_Xmax && g.Last_Ymin <= y && y <= g.Last_Ymax;
}

// The read-out of the cursor in status-bar parts 3 and 4 (blank outside the plotted limits).
void read_out(float x, float y) {
    if (!inside_plotted(x, y)) {
        Shell_Set_Status(3, " ");
        Shell_Set_Status(4, " ");
        return;
    }
    Shell_Set_Status(3, " X= " + number("(f12.4)", x));
    Shell_Set_Status(4, " Y= " + number("(f12.1)", y));
}

// The rubber-band graphics are drawn over a fresh copy of the graph, so that drawing them anew
// erases the last ones as exclusive-or drawing would.
void show_lines(const std::vector<std::array<float, 4>>& lines) { Draw_Overlay_Segments(lines, Yellow); }
// Overlay segments are not erased one by one: refreshing the graph takes them all away.
void hide_lines() { Refresh_Graph(); }

// Takes the edges in graphics units and hands them on as fractions of the pane, in the order left,
// bottom, right, top. The height is that of the whole plot area, so the cursor's height does not
// affect the band.
void show_band(float left, float right) {
    const Graph_State& g = Graph();
    winkit::Set_Outline_Rectangle(std::array<double, 4>{left / g.Units_XMax, Band_Bottom / g.Units_YMax,
                                                        right / g.Units_XMax, Band_Top / g.Units_YMax});
}
void hide_band() { winkit::Set_Outline_Rectangle(std::nullopt); }

// The staircase step per profile that the stored data already contain. Shift_Staircase needs it to
// apply just the difference to a new step.
struct Shift_Step {
    float x = 0, y = 0;
};
Shift_Step& shift_step() {
    static Shift_Step s;
    return s;
}

// True on OK alone. The text is cut to the limit before it is shown.
bool confirm(const std::string& text) {
    std::string t = text;
    if (t.size() > Message_Limit) t.resize(Message_Limit);
    return winkit::WMessageBox(winkit::Buttons_OK_Cancel, winkit::Icon_Question, 1, t,
                               "Confirmation") == winkit::Result_Yes_Or_OK;
}

// One file name per line, each ended by CR, for the confirmation texts. Profiles are numbered from
// 1, as in the store.
std::string selected_names(const std::vector<bool>& selected) {
    std::string t;
    const Profile_Store& st = Store();
    for (int i = 1; i <= st.nperfiles; ++i)
        if (selected_at(selected, i))
            t += std::string(
                     quarnel::Trimmed_Both(st.Extras[static_cast<std::size_t>(i)].filename)) +
                 CR;
    return t;
}

// The shared part of the three selection dialogs.
struct Selection_Dialog {
    // The dialog's resource number; the other integers here are control identifiers, apart from
    // the 0 that marks an absent value field.
    int number;
    const char* title;
    int grid;
    std::array<int, 3> fields;  // the value fields (the last 0 for two)
    std::array<const char*, 3> labels;
    int manual_box;
    const char* manual_text;
    const char* nothing_selected;
};

// The values last typed in whichever of the three selection dialogs was used, zeros before the
// first. The dialogs share this one array.
std::array<float, 3>& last_selection_values() {
    static std::array<float, 3> v{};
    return v;
}

// Profiles of kind PRF and MONO cannot be moved through the selection dialogs. The test is applied
// when the grid is filled, by "Select all" and again on OK.
bool selectable(int i) {
    const std::string kind(quarnel::Trimmed_Both(Store().Extras[static_cast<std::size_t>(i)].kind));
    return kind != "PRF" && kind != "MONO";
}

// Runs the dialog; on OK with values typed, `apply` receives them. The profiles change only
// there.
void run_selection(const Selection_Dialog& s, bool& manual, std::vector<bool>& selected,
                   bool& failed, std::string& message,
                   const std::function<bool(const std::array<float, 3>&, std::string&)>& apply) {
    // The result is set to a cancelled failure before the dialog opens, so each way out that does
    // not succeed needs to change the message at most. Move_Mode_Command recognises the word
    // "Cancelled" and shows no error for it.
    Profile_Store& st = Store();
    const int rows = st.nperfiles;
    manual = true;
    failed = true;
    message = "Cancelled";
    winkit::Dialog_Resource d{s.number, s.title, {}};
    auto grid = Make_Control(s.grid, K::Grid, "", 0, 0, 1, 4);
    grid.columns = {{"Filename", winkit::Cell_Kind::Text, {}},
                    {"Type", winkit::Cell_Kind::Text, {}},
                    {"", winkit::Cell_Kind::Check, {}}};
    d.controls.push_back(grid);
    int row = 1;
    for (std::size_t f = 0; f < 3; ++f) {
        // A field identifier of 0 means the dialog has no such value; its row is left out, and the
        // same test guards each later use of the field.
        if (s.fields[f] == 0) continue;
        // The label's identifier is derived from that of its field, 1341 giving 3341, which keeps
        // it apart from the other controls of these dialogs.
        d.controls.push_back(Make_Control(s.fields[f] + 2000, K::Label, s.labels[f], row, 0));
        d.controls.push_back(Make_Control(s.fields[f], K::Real, "", row, 1));
        ++row;
    }
    d.controls.push_back(Make_Control(s.manual_box, K::Check, s.manual_text, row++, 0, 1, 4));
    d.controls.push_back(Make_Control(1332, K::Button, "Select all", row, 0));
    d.controls.push_back(Make_Control(1333, K::Button, "Deselect all", row, 1));
    d.controls.push_back(Make_Control(1, K::Button, "OK", row, 2));
    d.controls.push_back(Make_Control(2, K::Button, "Cancel", row, 3));
    // The value fields can be edited only while the manual box is off, as typed values are not
    // read in manual mode.
    auto enable_fields = [&](bool on) {
        for (int f : s.fields)
            if (f != 0) winkit::Dlg_Enable(f, on);
    };
    // The handlers capture locals and parameters of this function by reference, so they must not
    // be kept or called after it returns.
    winkit::Dialog_Handlers h;
    h.opened = [&] {
        winkit::Dlg_Grid_Rows(s.grid, rows);
        for (int i = 1; i <= rows; ++i) {
            const Profile_Extras& e = st.Extras[static_cast<std::size_t>(i)];
            winkit::Dlg_Grid_Row_Title(s.grid, i, rt::Format_Text("(i4)", i));
            winkit::Dlg_Grid_Put_Text(
                s.grid, i, 1, std::string(quarnel::Trimmed(e.filename, quarnel::Blanks_And_Nuls)));
            winkit::Dlg_Grid_Put_Text(s.grid, i, 2, e.kind.substr(0, std::min<std::size_t>(10, e.kind.size())));
            winkit::Dlg_Grid_Put_Check(s.grid, i, 3, false);
            // The check cell of a profile that may not be moved is disabled, but its row stays, so
            // that row numbers remain equal to profile numbers.
            if (!selectable(i)) winkit::Dlg_Grid_State(s.grid, i, 3, winkit::Cell_Disabled);
        }
        for (int f : s.fields)
            if (f != 0) winkit::Dlg_Put_Real(f, 0.0, "(f12.4)");
        // The dialog opens in manual mode, which agrees with the value given to `manual` above and
        // with the disabled fields.
        winkit::Dlg_Put_Check(s.manual_box, true);
        enable_fields(false);
    };
    h.changed = [&](int id) {
        if (id != s.manual_box) return;
        manual = winkit::Dlg_Get_Check(s.manual_box);
        enable_fields(!manual);
    };
    h.button = [&](int id) {
        if (id == 1332 || id == 1333) {
            // "Deselect all" clears each row, since the first condition is then false; "Select
            // all" ticks the selectable rows alone.
            for (int i = 1; i <= rows; ++i)
                winkit::Dlg_Grid_Put_Check(s.grid, i, 3, id == 1332 && selectable(i));
            return false;
        }
        if (id == 2) return true;
        if (id != 1) return false;
        // One element more than there are rows, so that a profile number can be used as the index;
        // element 0 stays false.
        std::vector<bool> chosen(static_cast<std::size_t>(rows) + 1, false);
        bool any = false;
        for (int i = 1; i <= rows; ++i) {
            chosen[static_cast<std::size_t>(i)] = selectable(i) && winkit::Dlg_Grid_Get_Check(s.grid, i, 3);
            any = any || chosen[static_cast<std::size_t>(i)];
        }
        // Stored before anything is applied, because the functions passed as `apply` read the
        // caller's selection through their own reference. An OK without any tick therefore empties
        // the earlier selection.
        selected = chosen;
        if (!any) {
            message = s.nothing_selected;
            return true;
        }
        manual = winkit::Dlg_Get_Check(s.manual_box);
        // Success in manual mode changes no profile: it tells the caller to start the mouse
        // gesture on the stored selection.
        if (manual) {
            failed = false;
            message.clear();
            return true;
        }
        std::array<float, 3> v{};
        // The first value that cannot be read ends the run as a failure before `apply` is called,
        // so no profile is changed by half-filled fields. An absent third field stays 0.
        for (std::size_t f = 0; f < 3; ++f) {
            if (s.fields[f] == 0) continue;
            winkit::Dlg_Get_Real(s.fields[f], v[f]);
            if (winkit::Dlg_Last_Error() != 0) {
                message = "Some values were undefined";
                return true;
            }
        }
        // Kept before the values are tried, so they are remembered even when `apply` refuses them.
        last_selection_values() = v;
        // `apply` returns true on success and otherwise puts its reason into the message, which is
        // cleared only after a success.
        failed = !apply(v, message);
        if (!failed) message.clear();
        return true;
    };
    winkit::Run_Dialog(d, h);
}

// The drag states of the mouse modes.
struct Drag_Plot {
    // True between a press inside the limits and the release; the position is in plot units.
    bool dragging = false;
    float last_x = 0, last_y = 0;
};
// The band of the excluded-region selection in graphics units. The left edge stays where the
// button was pressed and the right one follows the cursor, so "left" may be the greater of the
// two.
struct Band {
    int state = 0;
    float left = 0, right = 0;
};
// State shared in form by the offset and both scaling gestures, each with its own instance. The
// state is 1 from an accepted press on, and start and end are in graphics units. The last three
// members serve scaling: a pivot has been picked, the side of zero on which the drag began, and
// the marker's position.
struct Line_Drag {
    bool in_zone = false;
    int state = 0;
    float start_x = 0, start_y = 0, end_x = 0, end_y = 0;
    bool pivot = false, press_positive = false;
    float marker = 0;
};
Drag_Plot& drag_plot() {
    static Drag_Plot d;
    return d;
}
Band& band() {
    static Band b;
    return b;
}
Line_Drag& offset_drag() {
    static Line_Drag d;
    return d;
}
Line_Drag& scale_x_drag() {
    static Line_Drag d;
    return d;
}
Line_Drag& scale_y_drag() {
    static Line_Drag d;
    return d;
}

// The band edge of a cursor at graphics x: held at abscissa 0 and at the plotted range.
float band_edge(float gx, float gy) {
    const Graph_State& g = Graph();
    float x, y;
    to_plot(gx, gy, x, y);
    float edge = gx;
    if (x < 0) edge = graphics_x(0.0f);
    else if (x < g.Last_Xmin) edge = Band_Left;
    if (x > g.Last_Xmax) edge = Band_Right;
    return edge;
}

// Leaves the move mode and stops the tracking that a press switched on. The menu items and the
// overlay are left to the caller.
void end_mode() {
    Graph().MoveMode = 0;
    winkit::Enable_Pane_Tracking(false);
}

// The scaling modes share their gesture; the axis says which coordinate is scaled.
struct Scale_Texts {
    // The messages of one axis. `below` is shown when a drag begun at a positive value reaches
    // zero, `above` when one begun at zero or a negative value does.
    const char* select_pivot;
    const char* select_factor;
    const char* below;
    const char* above;
    const char* pivot_error;
    const char* lead;
    const char* unit;
    const char* heading;
};

void mouse_scale(bool along_x, const Scale_Texts& t, E event, float gx, float gy) {
    // Scaling takes two steps in the same mode: a click that sets the pivot flag, then a drag that
    // gives the factor. The flag decides which step a press, move or release belongs to, and it
    // survives between events in the static state of the axis.
    Line_Drag& d = along_x ? scale_x_drag() : scale_y_drag();
    const Graph_State& g = Graph();
    float x, y;
    to_plot(gx, gy, x, y);
    const float along = along_x ? x : y;
    // The drag line and the markers: vertical ones for X, horizontal ones for Y.
    auto marker = [&](float at_g) -> std::array<float, 4> {
        // A marker spans the plot area across the scaled axis. It is built in graphics units and
        // returned in plot units, which the overlay takes.
        float a, b, c, e;
        if (along_x) {
            to_plot(at_g, Band_Bottom, a, b);
            to_plot(at_g, Band_Top, c, e);
        } else {
            to_plot(Band_Left, at_g, a, b);
            to_plot(Band_Right, at_g, c, e);
        }
        return {a, b, c, e};
    };
    // The drag from start to end, converted to plot units at the time of drawing.
    auto line = [&]() -> std::array<float, 4> {
        float a, b, c, e;
        to_plot(d.start_x, d.start_y, a, b);
        to_plot(d.end_x, d.end_y, c, e);
        return {a, b, c, e};
    };
    switch (event) {
        case E::Mouse_Move: {
            // The zone flag is brought up to date by moves alone. Presses and releases rely on it,
            // so the latest move must have been inside the plotted limits for them to count.
            if (!inside_plotted(x, y)) {
                d.in_zone = false;
                Shell_Set_Status(1, "Warning, out of plotting zone.");
                Shell_Set_Status(3, " ");
                Shell_Set_Status(4, " ");
            } else {
                d.in_zone = true;
                Shell_Set_Status(1, d.pivot ? t.select_factor : t.select_pivot);
                read_out(x, y);
            }
            if (d.state == 1 && d.pivot) {
                float end = along_x ? gx : gy;
                // Outside the plotted limits the end of the drag is held at the limits of the
                // graph, so the line does not run out of the plot.
                if (!inside_plotted(x, y)) {
                    end = along_x ? std::clamp(gx, graphics_x(g.Plot_Xmin), graphics_x(g.Plot_Xmax))
                                  : std::clamp(gy, graphics_y(g.Plot_Ymin), graphics_y(g.Plot_Ymax));
                }
                // The end may not cross zero, as the factor would become negative. A drag begun at
                // 20 and taken to -3 is held at 0, and the release then refuses it as lying on the
                // reference.
                if (d.press_positive && along <= 0) {
                    end = along_x ? graphics_x(0.0f) : graphics_y(0.0f);
                    Shell_Set_Status(1, t.below);
                } else if (!d.press_positive && along >= 0) {
                    end = along_x ? graphics_x(0.0f) : graphics_y(0.0f);
                    Shell_Set_Status(1, t.above);
                }
                // The other coordinate is copied from the start, which keeps the drag line
                // parallel to the scaled axis whatever the cursor does across it.
                if (along_x) {
                    d.end_x = end;
                    d.end_y = d.start_y;
                } else {
                    d.end_y = end;
                    d.end_x = d.start_x;
                }
                d.marker = end;
                // All three segments are handed over together, because each drawing starts from a
                // fresh copy of the graph and would lose those drawn before.
                show_lines({line(), marker(end), marker(along_x ? d.start_x : d.start_y)});
            }
            return;
        }
        case E::Left_Press: {
            // A press outside the plotted limits starts nothing, and the state stays as it was.
            if (!d.in_zone) return;
            d.start_x = d.end_x = gx;
            d.start_y = d.end_y = gy;
            winkit::Enable_Pane_Tracking(true);
            d.state = 1;
            // Without a pivot the press is the first half of the picking click; the flag itself is
            // set on release.
            if (!d.pivot) {
                Shell_Set_Status(1, t.select_factor);
                return;
            }
            // Remembers on which side of zero the drag begins, for the test made during the moves.
            // Exactly zero counts as not positive.
            d.press_positive = along > 0;
            d.marker = along_x ? gx : gy;
            show_lines({marker(d.marker)});
            return;
        }
        // The right button abandons the scaling at either step. Clearing the pivot flag matters,
        // since a later use would otherwise begin with the factor.
        case E::Right_Press:
            d.state = 0;
            d.pivot = false;
            Shell_Set_Status(1, " ");
            end_mode();
            hide_lines();
            return;
        case E::Left_Release: {
            if (!d.in_zone || d.state != 1) return;
            d.state = 0;
            if (!d.pivot) {
                // Tracking stops but MoveMode is kept, so that the next press still comes here for
                // the second step.
                winkit::Enable_Pane_Tracking(false);
                d.end_x = gx;
                d.end_y = gy;
                float sx, sy;
                to_plot(d.start_x, d.start_y, sx, sy);
                const float across = along_x ? std::abs(y - sy) : std::abs(x - sx);
                if (across <= 0.02f) {
                    show_lines({marker(along_x ? gx : gy)});
                    d.pivot = true;
                } else {
                    Show_Error(t.pivot_error);
                }
                return;
            }
            d.pivot = false;
            Shell_Set_Status(1, " ");
            // The mode ends before the question is asked, so a refused or unusable scaling also
            // needs the menu command again.
            end_mode();
            hide_lines();
            float sx, sy, ex, ey;
            to_plot(d.start_x, d.start_y, sx, sy);
            to_plot(d.end_x, d.end_y, ex, ey);
            const float from = along_x ? sx : sy, to = along_x ? ex : ey;
            // The ratio of the two positions in plot units: a drag from 20 to 25 gives 1.25. The
            // line applied has no constant term, so zero is the value that stays in place. The
            // division precedes the checks; a zero divisor gives an infinity or NaN, which the
            // test for a finite factor catches.
            const float f = to / from;
            // A drag from or onto the reference (abscissa or intensity 0, within half a
            // graphics unit) gives no usable factor: nothing is scaled rather than writing
            // infinities or zeros into the profiles.
            const float zero = along_x ? graphics_x(0.0f) : graphics_y(0.0f);
            // Nearness to zero is measured in graphics units, so the tolerance on the screen does
            // not depend on the range being shown.
            const float g_from = along_x ? d.start_x : d.start_y, g_to = along_x ? d.end_x : d.end_y;
            if (std::abs(g_from - zero) < 0.5f || std::abs(g_to - zero) < 0.5f || !std::isfinite(f) ||
                f == 0.0f) {
                Show_Error("The pointer lies on the reference point: no scaling factor. Try again!");
                return;
            }
            const std::string equation = std::string(t.lead) + number("(f12.4)", f) + t.unit +
                                         number("(f12.4)", 0.0f);
            // The profiles ticked in the dialog that started this mode.
            const std::vector<bool>& sel = Move_Selection();
            if (confirm(std::string(t.heading) + CR + "to following equation: " + equation + CR +
                        selected_names(sel))) {
                if (along_x)
                    Scale_Profiles_X(sel, f, 0.0f);
                else
                    Scale_Profiles_Y(sel, f, 0.0f);
            }
            Redraw_Graph();
            return;
        }
        default: return;
    }
}

}  // namespace

// Ticks indexed by profile number, with element 0 unused. The list outlives the dialog that fills
// it, so the manual gestures can use it later.
std::vector<bool>& Move_Selection() {
    static std::vector<bool> s;
    return s;
}

// Adds a constant to every point of the selected profiles. The stored extremes are moved by the
// same amounts instead of being searched again, and the excluded regions follow in x so that they
// go on covering the same points.
void Offset_Profiles(const std::vector<bool>& selected, float dx, float dy) {
    Profile_Store& st = Store();
    for (int i = 1; i <= st.nperfiles; ++i) {
        if (!selected_at(selected, i)) continue;
        Diffraction_Pattern& p = st.Profiles[static_cast<std::size_t>(i)];
        Profile_Extras& e = st.Extras[static_cast<std::size_t>(i)];
        const int n = points(p);
        for (int j = 1; j <= n; ++j) {
            p.x(j) += dx;
            p.y(j) += dy;
        }
        p.xmin += dx;
        p.xmax += dx;
        p.ymin += dy;
        p.ymax += dy;
        for (int j = 1; j <= e.nexcl; ++j) {
            e.excl_min[static_cast<std::size_t>(j)] += dx;
            e.excl_max[static_cast<std::size_t>(j)] += dx;
        }
    }
}

// Applies x' = m x + b to the points, the stored range and the excluded regions alike. All three
// have to change together, or the regions would cover other points than before.
void Scale_Profiles_X(const std::vector<bool>& selected, float m, float b) {
    Profile_Store& st = Store();
    for (int i = 1; i <= st.nperfiles; ++i) {
        if (!selected_at(selected, i)) continue;
        Diffraction_Pattern& p = st.Profiles[static_cast<std::size_t>(i)];
        Profile_Extras& e = st.Extras[static_cast<std::size_t>(i)];
        const int n = points(p);
        for (int j = 1; j <= n; ++j) p.x(j) = m * p.x(j) + b;
        scale_range(p.xmin, p.xmax, m, b);
        for (int j = 1; j <= e.nexcl; ++j)
            scale_range(e.excl_min[static_cast<std::size_t>(j)], e.excl_max[static_cast<std::size_t>(j)], m, b);
    }
}

// Excluded regions are ranges of abscissa, so scaling the intensities leaves them alone.
void Scale_Profiles_Y(const std::vector<bool>& selected, float m, float b) {
    Profile_Store& st = Store();
    for (int i = 1; i <= st.nperfiles; ++i) {
        if (!selected_at(selected, i)) continue;
        Diffraction_Pattern& p = st.Profiles[static_cast<std::size_t>(i)];
        const int n = points(p);
        for (int j = 1; j <= n; ++j) p.y(j) = m * p.y(j) + b;
        scale_range(p.ymin, p.ymax, m, b);
    }
}

// Finds the line v' = m v + b that leaves the reference r in place and takes the present value p
// to the new value n. For r = 10, p = 20 and n = 25, m = 1.5 and b = -5: 10 stays 10 and 20
// becomes 25. Returns false when p equals r, with m and b untouched, or when the result is not
// finite.
bool Scaling_Line(float r, float p, float n, float& m, float& b) {
    if (p == r) return false;
    m = (n - r) / (p - r);
    b = r * (p - n) / (p - r);
    return std::isfinite(m) && std::isfinite(b);
}

// Gives profile k a total displacement of (k - 1) steps, so the first stays in place. The
// arguments are the whole step, not an increment: the data already hold the last one, and only the
// difference is added. Going from 0.5 to 0.8 moves profile 3 by 2 * 0.3 = 0.6, and a step of 0
// takes the staircase back, apart from rounding.
void Shift_Staircase(float sx, float sy) {
    Profile_Store& st = Store();
    Shift_Step& last = shift_step();
    for (int k = 1; k <= st.nperfiles; ++k) {
        Diffraction_Pattern& p = st.Profiles[static_cast<std::size_t>(k)];
        Profile_Extras& e = st.Extras[static_cast<std::size_t>(k)];
        const float dx = static_cast<float>(k - 1) * (sx - last.x);
        const float dy = static_cast<float>(k - 1) * (sy - last.y);
        const int n = points(p);
        for (int j = 1; j <= n; ++j) {
            p.x(j) += dx;
            p.y(j) += dy;
        }
        for (int j = 1; j <= e.nexcl; ++j) {
            e.excl_min[static_cast<std::size_t>(j)] += dx;
            e.excl_max[static_cast<std::size_t>(j)] += dx;
        }
        // The extremes are searched anew in the shifted points. Without points there is nothing to
        // start from, and the stored limits are kept.
        if (n >= 1) {
            p.xmin = p.xmax = p.x(1);
            p.ymin = p.ymax = p.y(1);
            for (int j = 2; j <= n; ++j) {
                p.xmin = std::min(p.xmin, p.x(j));
                p.xmax = std::max(p.xmax, p.x(j));
                p.ymin = std::min(p.ymin, p.y(j));
                p.ymax = std::max(p.ymax, p.y(j));
            }
        }
    }
    // Stored after the loop, as every profile needs the difference from the old step.
    last.x = sx;
    last.y = sy;
}

// Forgets the step without moving any profile, so the next shift treats the present data as
// unshifted.
void Reset_Shift_Step() { shift_step() = Shift_Step{}; }
float Last_Shift_X() { return shift_step().x; }
float Last_Shift_Y() { return shift_step().y; }

// Read access to the values kept by run_selection, in the order of the dialog's fields; for the
// offset dialog the third is 0.
const std::array<float, 3>& Last_Selection_Values() {
    return last_selection_values();
}

void Offset_Align_Profiles(bool& manual, std::vector<bool>& selected, bool& failed,
                           std::string& message) {
    const Selection_Dialog s{105, "Offset/Align profiles", 1340, {1341, 1342, 0},
                             {"Offset X", "Offset Y", ""}, 1343, "Align manually from graphic",
                             "No files have been selected for offset/align. Operation cancelled"};
    // The typed offsets need no check between them, so this function accepts whatever could be
    // read. It uses the caller's selection, which run_selection has filled by then.
    run_selection(s, manual, selected, failed, message,
                  [&](const std::array<float, 3>& v, std::string&) {
                      Offset_Profiles(selected, v[0], v[1]);
                      return true;
                  });
}

namespace {

// The scaling dialogs differ in their axis alone: the typed reference, present and new values
// give the line that scales the coordinate, none where the present value is the reference.
void run_scaling(const Selection_Dialog& s, const char* same_as_reference,
                 void (*scale)(const std::vector<bool>&, float, float), bool& manual,
                 std::vector<bool>& selected, bool& failed, std::string& message) {
    run_selection(s, manual, selected, failed, message,
                  [&](const std::array<float, 3>& v, std::string& m) {
                      float a = 0, b = 0;
                      // A refused line leaves the profiles unchanged, and the text put into `m`
                      // becomes the message of the failed run.
                      if (!Scaling_Line(v[0], v[1], v[2], a, b)) {
                          m = same_as_reference;
                          return false;
                      }
                      scale(selected, a, b);
                      return true;
                  });
}

}  // namespace

void Scale_X_Profiles(bool& manual, std::vector<bool>& selected, bool& failed,
                      std::string& message) {
    // The order of the fields, reference, present and new, is the order in which run_scaling
    // passes them to Scaling_Line.
    const Selection_Dialog s{154, "Scaling X profiles", 1416, {1418, 1419, 1420},
                             {"X reference", "Present X", "New X"}, 1417,
                             "Scaling X manually from graphic",
                             "No files have been selected for scaling X. Operation cancelled"};
    run_scaling(s, "Present X equal to X reference: no scaling. Operation cancelled",
                Scale_Profiles_X, manual, selected, failed, message);
}

void Scale_Y_Profiles(bool& manual, std::vector<bool>& selected, bool& failed,
                      std::string& message) {
    const Selection_Dialog s{152, "Scaling Y profiles", 1412, {1413, 1414, 1415},
                             {"Y reference", "Present Y", "New Y"}, 1411,
                             "Scaling Y manually from graphic",
                             "No files have been selected for scaling Y. Operation cancelled"};
    run_scaling(s, "Present Y equal to Y reference: no scaling. Operation cancelled",
                Scale_Profiles_Y, manual, selected, failed, message);
}

void Shift_Profiles(bool& failed, std::string& message) {
    failed = true;
    // The refusal comes before the dialog is opened. Its message differs from "Cancelled", so the
    // command shows it as an error.
    if (Store().PRF_Loaded) {
        message = "Profile PRF in memory. Operation not permitted";
        return;
    }
    message = "Cancelled";
    winkit::Dialog_Resource d{143, "Shift profiles", {}};
    d.controls.push_back(Make_Control(1338, K::Label, "New value", 0, 1));
    d.controls.push_back(Make_Control(1339, K::Label, "Last value", 0, 2));
    d.controls.push_back(Make_Control(1361, K::Label, "X", 1, 0));
    d.controls.push_back(Make_Control(1334, K::Real, "", 1, 1));
    d.controls.push_back(Make_Control(1336, K::Real, "", 1, 2));
    d.controls.push_back(Make_Control(1362, K::Label, "Y", 2, 0));
    d.controls.push_back(Make_Control(1335, K::Real, "", 2, 1));
    d.controls.push_back(Make_Control(1337, K::Real, "", 2, 2));
    d.controls.push_back(Make_Control(1, K::Button, "OK", 3, 1));
    d.controls.push_back(Make_Control(2, K::Button, "Cancel", 3, 2));
    winkit::Dialog_Handlers h;
    // Both columns start with the step in force, the right one read-only for comparison. Pressing
    // OK without a change thus shifts by a difference of zero.
    h.opened = [] {
        const Shift_Step& s = shift_step();
        for (int id : {1334, 1336}) winkit::Dlg_Put_Real(id, s.x, "(f12.4)");
        for (int id : {1335, 1337}) winkit::Dlg_Put_Real(id, s.y, "(f12.4)");
        winkit::Dlg_Set_Read_Only(1336, true);
        winkit::Dlg_Set_Read_Only(1337, true);
    };
    h.button = [&](int id) {
        if (id == 2) return true;
        if (id != 1) return false;
        float sx = 0, sy = 0;
        winkit::Dlg_Get_Real(1334, sx);
        // The outcome of the first read is saved before the second one, after which the error is
        // asked for again. Both values must be good before any profile is moved.
        const bool x_ok = winkit::Dlg_Last_Error() == 0;
        winkit::Dlg_Get_Real(1335, sy);
        if (!x_ok || winkit::Dlg_Last_Error() != 0) {
            message = "Some values were undefined";
            return true;
        }
        Shift_Staircase(sx, sy);
        failed = false;
        message.clear();
        return true;
    };
    winkit::Run_Dialog(d, h);
}

// Pans the view by changing the graph's limits; the profiles themselves are not touched. A release
// ends the drag but not the mode, so further drags are possible until the right button or the
// menu's 40113 ends it.
void MouseMovement_DragPlot(E event, float gx, float gy) {
    Drag_Plot& d = drag_plot();
    Graph_State& g = Graph();
    float x, y;
    to_plot(gx, gy, x, y);
    const bool inside = g.Plot_Xmin < x && x < g.Plot_Xmax && g.Plot_Ymin < y && y < g.Plot_Ymax;
    switch (event) {
        case E::Left_Press:
            if (!inside) return;
            winkit::Enable_Pane_Tracking(true);
            d.dragging = true;
            d.last_x = x;
            d.last_y = y;
            return;
        case E::Right_Press:
            g.MoveMode = 0;
            Shell_Set_Enabled(40113, false);
            Shell_Set_Enabled(40105, true);
            return;
        case E::Left_Release:
            winkit::Enable_Pane_Tracking(false);
            d.dragging = false;
            return;
        case E::Mouse_Move:
            if (inside && d.dragging) {
                // The limits move against the cursor, so the curve goes along with it. From x = 30
                // to 32, dx is -1 and limits of 10..50 become 9..49.
                const float dx = (d.last_x - x) * 0.5f, dy = (d.last_y - y) * 0.5f;
                g.Plot_Xmin += dx;
                g.Plot_Xmax += dx;
                g.Plot_Ymin += dy;
                g.Plot_Ymax += dy;
                Redraw_Graph();
            }
            // Recorded on each move, also outside the limits, so that a drag coming back inside
            // continues from nearby and does not jump by the whole way made outside.
            d.last_x = x;
            d.last_y = y;
            return;
        default: return;
    }
}

void MouseMovement_SelExclReg(E event, float gx, float gy) {
    Band& b = band();
    Profile_Store& st = Store();
    // Common to cancelling and completing. It leaves the band's edges as they are, and the release
    // reads them afterwards.
    auto finish = [&] {
        b.state = 0;
        Shell_Set_Enabled(40110, true);
        end_mode();
        hide_band();
    };
    switch (event) {
        case E::Left_Press:
            winkit::Enable_Pane_Tracking(true);
            b.state = 1;
            b.left = b.right = band_edge(gx, gy);
            show_band(b.left, b.right);
            return;
        case E::Right_Press: finish(); return;
        case E::Mouse_Move: {
            float x, y;
            to_plot(gx, gy, x, y);
            read_out(x, y);
            if (b.state == 1) {
                b.right = band_edge(gx, gy);
                show_band(b.left, b.right);
            }
            return;
        }
        case E::Left_Release: {
            // A release without a press in this mode, such as one after the right button has
            // cancelled the band, adds no region.
            if (b.state != 1) return;
            finish();
            // The height used for the conversion is arbitrary, as only the abscissae of the two
            // edges are wanted.
            float x0, x1, unused;
            to_plot(b.left, Band_Bottom, x0, unused);
            to_plot(b.right, Band_Bottom, x1, unused);
            // With a single profile the region is stored directly; with several,
            // Insert_Excluded_Region takes over, and its "Cancelled" is not reported as an error.
            if (st.nperfiles == 1) {
                Profile_Extras& e = st.Extras[1];
                if (e.nexcl < Max_Excluded_Regions) {
                    // A click without a drag gives no range: nothing is stored.
                    if (x0 != x1) {
                        // Regions are numbered from 1, so the count is raised first and then
                        // serves as the index. The ends are put in order: a band drawn from 40
                        // back to 35 is stored as 35..40.
                        ++e.nexcl;
                        e.excl_min[static_cast<std::size_t>(e.nexcl)] = std::min(x0, x1);
                        e.excl_max[static_cast<std::size_t>(e.nexcl)] = std::max(x0, x1);
                    }
                } else {
                    Show_Error("Profile No " +
                               std::string(quarnel::Trimmed(e.filename, quarnel::Blanks_And_Nuls)) +
                               "has too much number of Excluded Regions");
                }
            } else if (st.nperfiles > 1) {
                int status = 0;
                std::string message;
                Insert_Excluded_Region(x0, x1, status, message);
                if (status != 0 && quarnel::Trimmed_Both(message) != "Cancelled")
                    Show_Error(message);
            }
            if (Pref().Ignore_Excl_At_Sides)
                Plot_ReMake();
            else
                Redraw_Graph();
            return;
        }
        default: return;
    }
}

// A single drag gives the offset in both directions at once, for the profiles ticked in the
// dialog. The release ends the mode whether or not the question is confirmed.
void MouseMovement_OffsetAlign(E event, float gx, float gy) {
    Line_Drag& d = offset_drag();
    const Graph_State& g = Graph();
    float x, y;
    to_plot(gx, gy, x, y);
    auto line = [&]() -> std::vector<std::array<float, 4>> {
        float a, b, c, e;
        to_plot(d.start_x, d.start_y, a, b);
        to_plot(d.end_x, d.end_y, c, e);
        return {{a, b, c, e}};
    };
    switch (event) {
        case E::Mouse_Move:
            read_out(x, y);
            d.in_zone = inside_plotted(x, y);
            if (d.state == 1) {
                // Outside the plotted limits each coordinate is held separately at the graph's
                // limits, so the line still follows the cursor along the edge.
                if (d.in_zone) {
                    d.end_x = gx;
                    d.end_y = gy;
                } else {
                    d.end_x = std::clamp(gx, graphics_x(g.Plot_Xmin), graphics_x(g.Plot_Xmax));
                    d.end_y = std::clamp(gy, graphics_y(g.Plot_Ymin), graphics_y(g.Plot_Ymax));
                }
                show_lines(line());
            }
            return;
        case E::Left_Press:
            if (!d.in_zone) return;
            winkit::Enable_Pane_Tracking(true);
            d.state = 1;
            d.start_x = d.end_x = gx;
            d.start_y = d.end_y = gy;
            show_lines(line());
            return;
        case E::Right_Press:
            d.state = 0;
            end_mode();
            hide_lines();
            return;
        case E::Left_Release: {
            // A press outside the zone was not accepted and left the state at 0, so its release is
            // ignored here.
            if (d.state != 1) return;
            d.state = 0;
            end_mode();
            hide_lines();
            float sx, sy, ex, ey;
            to_plot(d.start_x, d.start_y, sx, sy);
            to_plot(d.end_x, d.end_y, ex, ey);
            // The offset is the difference of the two ends in plot units: a drag from (20, 1000)
            // to (20.5, 1200) moves the profiles by 0.5 and 200.
            const float dx = ex - sx, dy = ey - sy;
            const std::vector<bool>& sel = Move_Selection();
            const std::string text = std::string("The following profiles will be shift to") + CR +
                                     "the relative position: " +
                                     std::string(quarnel::Trimmed(rt::Format_Text("(f8.3)", dx),
                                                                  quarnel::Blanks_And_Nuls)) +
                                     " , " +
                                     std::string(quarnel::Trimmed(rt::Format_Text("(f8.1)", dy),
                                                                  quarnel::Blanks_And_Nuls)) +
                                     CR + selected_names(sel);
            if (confirm(text)) Offset_Profiles(sel, dx, dy);
            Redraw_Graph();
            return;
        }
        default: return;
    }
}

// Supplies the texts for X; the gesture itself is mouse_scale, with its own state for this axis.
void MouseMovement_ScaleX(E event, float gx, float gy) {
    static const Scale_Texts t{"Select pivot reference point to scaling X.",
                               "Select multiply factor to scaling X.",
                               "Warning, X final value can't be lower that X ref selected.",
                               "Warning, X final value can't be upper that X ref selected.",
                               "Error selecting X ref. Try again!",
                               "X' = ",
                               "X ",
                               "The following profiles will be scaling at X according"};
    mouse_scale(true, t, event, gx, gy);
}

void MouseMovement_ScaleY(E event, float gx, float gy) {
    static const Scale_Texts t{"Select pivot reference point to scaling Y.",
                               "Select multiply factor to scaling Y.",
                               "Warning, Y final value can't be lower that Y ref selected.",
                               "Warning, Y final value can't be upper that Y ref selected.",
                               "Error selecting Y ref. Try again!",
                               "Y' = ",
                               "Y ",
                               "The following profiles will be scaling at Y according"};
    mouse_scale(false, t, event, gx, gy);
}

// Returns true when a move mode took the event, and false when none is active, the graph is
// neither "single" nor "multi", or the mode number is unknown. The numbers must agree with those
// set in Move_Mode_Command, where 4 is scaling in Y and 5 scaling in X.
bool Move_Mode_Mouse(E event, float gx, float gy) {
    const Graph_State& g = Graph();
    const std::string mode(quarnel::Trimmed_Both(g.Graph_Mode));
    if (g.MoveMode == 0 || (mode != "single" && mode != "multi")) return false;
    switch (g.MoveMode) {
        case 1: MouseMovement_DragPlot(event, gx, gy); break;
        case 2: MouseMovement_SelExclReg(event, gx, gy); break;
        case 3: MouseMovement_OffsetAlign(event, gx, gy); break;
        case 4: MouseMovement_ScaleY(event, gx, gy); break;
        case 5: MouseMovement_ScaleX(event, gx, gy); break;
        default: return false;
    }
    return true;
}

// Returns true for the commands handled here, even if the operation was cancelled or failed, and
// false for any other.
bool Move_Mode_Command(int command) {
    Graph_State& g = Graph();
    switch (command) {
        case 40105:
            // The items 40105 and 40113 start and stop the plot drag. They are switched as a pair,
            // one greyed while the other is offered.
            g.MoveMode = 1;
            Shell_Set_Enabled(40105, false);
            Shell_Set_Enabled(40113, true);
            return true;
        case 40113:
            g.MoveMode = 0;
            // A drag still under way is dropped as well, so that a later start does not move the
            // limits before a new press.
            drag_plot().dragging = false;
            Shell_Set_Enabled(40113, false);
            Shell_Set_Enabled(40105, true);
            return true;
        case 40110:
            g.MoveMode = 2;
            // Starts without a band left from an earlier use. The item stays greyed until the
            // gesture finishes and enables it again.
            band() = Band{};
            Shell_Set_Enabled(40110, false);
            return true;
        case 40141: {
            bool failed = false;
            std::string message;
            Shift_Profiles(failed, message);
            if (failed && quarnel::Trimmed_Both(message) != "Cancelled") Show_Error(message);
            if (!failed) Plot_ReMake();
            return true;
        }
        case 40149:
        case 40124:
        case 40115: {
            bool manual = false, failed = false;
            std::string message;
            std::vector<bool>& sel = Move_Selection();
            if (command == 40149)
                Offset_Align_Profiles(manual, sel, failed, message);
            else if (command == 40124)
                Scale_X_Profiles(manual, sel, failed, message);
            else
                Scale_Y_Profiles(manual, sel, failed, message);
            // Covers a cancelled dialog, an empty selection, unreadable values and a refused
            // scaling line. In each case the profiles are unchanged and no mode is entered.
            if (failed) {
                if (quarnel::Trimmed_Both(message) != "Cancelled") Show_Error(message);
                return true;
            }
            if (manual) {
                g.MoveMode = command == 40149 ? 3 : command == 40115 ? 4 : 5;
                // All three drag states are cleared, so that neither a pivot nor a held button
                // from an earlier gesture carries over into the new one.
                offset_drag() = Line_Drag{};
                scale_x_drag() = Line_Drag{};
                scale_y_drag() = Line_Drag{};
                return true;
            }
            // Typed values were applied inside the dialog, so the plot has only to be made again
            // from the changed profiles.
            Plot_ReMake();
            return true;
        }
        default: return false;
    }
}

}  // namespace tervisk
