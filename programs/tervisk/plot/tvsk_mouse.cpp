/*
 * Turns mouse events on the drawing pane into zooms, cursor readouts, reflection labels, spectral
 * lines and 3D rotation. Main_Pane_Mouse scales the pane fractions to graphics units, offers the
 * event to the move modes first, and then picks a handler by Graph_Mode. In the 2D and contour
 * handlers a left press starts a band, moves stretch it, and the release converts both ends to
 * plot units and decides between a zoom and a click. The reflection searches pass their result
 * through compare, so that marks are redrawn on a change and not at each move. Bands, found lists
 * and switches live in Mouse(), so a handler depends on the events that came before.
 */
#include "plot/tvsk_mouse.h"

#include <algorithm>
#include <cmath>

#include "base/tvsk_preferences.h"
#include "base/tvsk_shell.h"
#include "base/tvsk_text.h"
#include "numerics/fixed_text.h"
#include "numerics/math_core.h"
#include "numerics/math_predicates.h"
#include "numerics/runtime_format.h"
#include "plot/tvsk_graphics.h"
#include "plot/tvsk_hklgen.h"
#include "plot/tvsk_move_modes.h"
#include "plot/tvsk_reflection_marks.h"
#include "plot/tvsk_series_views.h"
#include "profiles/tvsk_store.h"
#include "winkit/winkit_graphics.h"
#include "winkit/winkit_resource_dialog.h"

namespace tervisk {

namespace rt = quarnel::runtime;

// Built on the first call and then shared, so the band, the highlighted lists and the spectral
// switches last from one event to the next.
Mouse_State& Mouse() {
    static Mouse_State m;
    return m;
}

namespace {

using E = winkit::Pane_Event;

// Empty until Set_Calculation_Click fills it, which is why the release handler tests it before the
// call.
Calculation_Click& calculation_click() {
    static Calculation_Click c;
    return c;
}
template <class T>
std::string field(const char* format, T v) {
    return std::string(quarnel::Trimmed(rt::Format_Text(format, v)));
}

// Graphics units to the plot units of a frame whose data run a..b across and c..d up.
void to_plot(float gx, float gy, double a, double b, double c, double d, float& x, float& y) {
    // Nothing is clamped here: a point outside the frame gives a value beyond a..b or c..d, and
    // the callers test for that. With Units_XMax 1, an area from 0.1 to 0.9 and data 10..90, gx =
    // 0.5 gives fx = 0.5 and x = 50, while gx = 0.05 gives fx = -0.0625 and x = 5.
    const Graph_State& g = Graph();
    const auto& p = g.Plot_Area;
    const double fx = (gx / g.Units_XMax - p[0]) / (p[2] - p[0]);
    const double fy = (gy / g.Units_YMax - p[1]) / (p[3] - p[1]);
    x = static_cast<float>(a + fx * (b - a));
    y = static_cast<float>(c + fy * (d - c));
}

// Uses the Last_ limits rather than the Plot_ ones: the handlers overwrite Plot_ to choose a new
// range and copy Last_ back after a plain click.
void to_plot_2d(float gx, float gy, float& x, float& y) {
    const Graph_State& g = Graph();
    to_plot(gx, gy, g.Last_Xmin, g.Last_Xmax, g.Last_Ymin, g.Last_Ymax, x, y);
}

// The band as the pane shows it: an outline over the picture, in the pane's fractions.
void show_band(float x1, float y1, float x2, float y2) {
    const Graph_State& g = Graph();
    // Divides by the unit extents, the reverse of the scaling in Main_Pane_Mouse. The corners are
    // passed in drag order, so x2 may be less than x1.
    winkit::Set_Outline_Rectangle(std::array<double, 4>{x1 / g.Units_XMax, y1 / g.Units_YMax,
                                                        x2 / g.Units_XMax, y2 / g.Units_YMax});
}
void hide_band() { winkit::Set_Outline_Rectangle(std::nullopt); }

// The abscissae of the spectral lines for a cursor abscissa.
std::array<float, 4> spectral_positions(float x) {
    // The cursor abscissa is read as the 2theta of wavelength 1 of profile 1. The four results
    // keep the order of Mouse().spectral_lines and of the colours in draw_spectral_lines; a change
    // of order has to be made in all three.
    const Diffraction_Pattern& p = Store().Profiles[1];
    const float l1 = p.wavelengths(1);
    return {x, Spectral_Line_Position(x, l1, p.wavelengths(2)),
            Spectral_Line_Position(x, l1, p.wavelengths(4)), Spectral_Line_Position(x, l1, L_Alpha1_W)};
}

// The lines drawn over a copy of the graph: yellow, magenta, green and cyan.
void draw_spectral_lines(const std::array<float, 4>& at) {
    const int colours[4] = {RGB(255, 255, 0), RGB(255, 0, 255), RGB(0, 255, 0), RGB(0, 255, 255)};
    std::vector<float> x;
    std::vector<int> c;
    // Position and colour are pushed together, so the two lists stay parallel when lines are
    // switched off. With flags 0 and 2 on, the call gets at[0] in yellow and at[2] in green.
    for (std::size_t k = 0; k < 4; ++k)
        if (Mouse().spectral_lines[k]) {
            x.push_back(at[k]);
            c.push_back(colours[k]);
        }
    Draw_Vertical_Lines(x, c);
}

// The found list against the one now highlighted.
void compare(const std::vector<int>& found, bool& shown, std::vector<int>& previous, bool& redraw,
             bool& clear) {
    // The flags report a change of the display, not the result itself: an empty list sets clear
    // just once, on the call that follows a non-empty one, and both flags stay false while nothing
    // is found.
    redraw = clear = false;
    const int n = static_cast<int>(found.size());
    if (!shown) {
        redraw = n >= 1;
    } else if (n == 0) {
        clear = true;
    } else {
        // Stops at the first difference. From {4, 5} to {4, 6} the second entry differs; from {4}
        // to {4, 5} the index runs past the previous list, which also counts as a change.
        for (int i = 0; i < n && !redraw; ++i)
            redraw = i >= static_cast<int>(previous.size()) ||
                     found[static_cast<std::size_t>(i)] != previous[static_cast<std::size_t>(i)];
    }
    // Stored even when no redraw is due, so that the next call compares with this one.
    shown = n >= 1;
    previous = found;
}

}  // namespace

// Replaces any earlier callback. With an empty one, a click in calculation mode still redraws the
// graph but calls nothing.
void Set_Calculation_Click(Calculation_Click click) { calculation_click() = std::move(click); }

void Offer_Spectral_Line_Commands(bool profile_loaded) {
    const Mouse_State& m = Mouse();
    // With a profile loaded exactly one of Enable and Disable is offered; without one, both are
    // off. The single line items need the spectral mode as well as a profile, while the lines and
    // settings commands need just the profile.
    const bool on = profile_loaded && m.spectral_enabled;
    Shell_Set_Enabled(Spectral_Enable, profile_loaded && !m.spectral_enabled);
    Shell_Set_Enabled(Spectral_Disable, on);
    Shell_Set_Enabled(Spectral_Lines, profile_loaded);
    Shell_Set_Enabled(Spectral_Settings, profile_loaded);
    for (int item : Line_Items) Shell_Set_Enabled(item, on);
}

void Graphics_To_Plot(float gx, float gy, float& x, float& y) { to_plot_2d(gx, gy, x, y); }

float Spectral_Line_Position(float x, float lambda1, float lambda2) {
    // Bragg's law for one spacing d: sin(theta2) = lambda2 / lambda1 * sin(theta1), with x = 2
    // theta1 in degrees. For x = 60 and a wavelength ratio of 0.9, v is 0.45 and the result about
    // 53.49.
    const double v = lambda2 / lambda1 * quarnel::Sin_Deg(x / 2.0);
    // Without a solution the line goes to the end of the 2theta range: x = 120 with a ratio of 1.2
    // gives v of about 1.04. The negated test also catches NaN, which v > 1.0 would let through to
    // asin.
    if (!(std::abs(v) <= 1.0)) return 180.0f;
    return static_cast<float>(2.0 * std::asin(v) * 180.0 / M_PI);
}

// Picks the profile whose point at the bracket index of x lies nearest to y, measured vertically
// and without interpolation. Returns 0 when no profile with points spans x.
int Search_Pointed_Pattern(float x, float y) {
    const Profile_Store& s = Store();
    int k = 0;
    float best = 0;
    for (int i = 1; i <= s.nperfiles; ++i) {
        const auto& p = s.Profiles[i];
        // The point count is stored apart from the arrays, so the smallest of the three keeps the
        // index inside both x and y.
        const int n = std::min({p.npts, p.x.extent(), p.y.extent()});
        if (n < 1 || !(p.xmin <= x && x <= p.xmax)) continue;
        const int j = quarnel::Find_Bracket_Index(p.x, n, x);
        const float d = std::abs(p.y(j) - y);
        // The test k == 0 accepts the first candidate, since best starts at 0 and nothing could be
        // less. The strict comparison leaves a tie with the lower profile number.
        if (k == 0 || d < best) {
            k = i;
            best = d;
        }
    }
    return k;
}

void Search_PRF_Refl(float x, float y, bool& redraw, bool& clear, std::vector<int>& list) {
    Mouse_State& m = Mouse();
    const Graph_State& g = Graph();
    const Profile_Store& s = Store();
    list.clear();
    // Half width of the search window, 2 % of the visible range: with 10..110 on screen d is 2,
    // and a cursor at 50 finds reflections strictly between 48 and 52.
    const double d = 0.02 * (g.Plot_Xmax - g.Plot_Xmin);
    const int p = s.ProfilePRFactive;
    if (p >= 1 && g.PRF_Nphases >= 1) {
        const Profile_Extras& e = s.Extras[p];
        // The band reaches from the top of the first phase's ticks to the bottom of the last
        // one's. Phases are not told apart: a cursor anywhere in the band finds the reflections of
        // all of them.
        const float top = g.Refl_Band_Base + g.Tick_Top[1];
        const float bottom = g.Refl_Band_Base + g.Tick_Bottom[static_cast<std::size_t>(g.PRF_Nphases)];
        const int n = e.refl_pos ? std::min(e.nrefl, e.refl_pos->extent()) : 0;
        if (n >= 1 && g.Plot_Xmin <= x && x <= g.Plot_Xmax && bottom <= y && y <= top)
            for (int j = 1; j <= n && static_cast<int>(list.size()) < Max_Found_Reflections; ++j) {
                const float a = (*e.refl_pos)(j);
                if (x - d < a && a < x + d) list.push_back(j);
            }
    }
    // Called even when the search was skipped, because the empty list is what makes marks
    // disappear once the cursor leaves the band.
    compare(list, m.prf_shown, m.prf_previous, redraw, clear);
}

void Search_HKLGen_Refl(float x, float y, bool& redraw, bool& clear, std::vector<int>& list) {
    Mouse_State& m = Mouse();
    const Graph_State& g = Graph();
    list.clear();
    // Half the width used for the PRF reflections: 1 % of the visible range to either side.
    const double d = 0.01 * (g.Plot_Xmax - g.Plot_Xmin);
    const auto& r = HKLGen().HKLGen_Refl;
    // The count is kept in the store and the list in HKLGen(), so the smaller one bounds the loop.
    const int n = std::min<int>(Store().HKLGen_Count, static_cast<int>(r.size()));
    if (g.Plot_Xmin <= x && x <= g.Plot_Xmax && g.Plot_Ymin <= y && y <= g.Plot_Ymax)
        for (int j = 1; j <= n && static_cast<int>(list.size()) < Max_Found_Reflections; ++j) {
            const HKLGen_Reflection& h = r[static_cast<std::size_t>(j - 1)];
            // The cursor has to be below the top of the mark, so pointing above a low peak does
            // not select it. The list gets 1-based numbers although the vector is 0-based; users
            // subtract 1 again.
            if (x - d < h.Position && h.Position < x + d && y < h.Height) list.push_back(j);
        }
    compare(list, m.hkl_shown, m.hkl_previous, redraw, clear);
}

namespace {

constexpr int Clipboard_Dialog = 128, Clipboard_Field = 1264, Clipboard_Clear = 1266,
              Clipboard_Close = 1267;
// Limits in characters for the newest block and for the whole field. Both cuts take the end of the
// text, so in the field the oldest entries go first.
constexpr std::size_t Block_Limit = 2000, Field_Limit = 10000;
bool clipboard_open = false;

}  // namespace

// Both conditions are needed: the flag alone could outlive the window, and Show_Refl_Clipboard
// relies on this answer to decide whether to build the dialog again.
bool Clipboard_Open() { return clipboard_open && winkit::Dlg_Open(Clipboard_Dialog); }

void Unload_Clipboard_Dialog() {
    if (clipboard_open) winkit::Dlg_Unload(Clipboard_Dialog);
    clipboard_open = false;
}

void Show_Refl_Clipboard(const std::vector<int>& list) {
    if (list.empty()) return;
    const Profile_Store& s = Store();
    const int p = s.ProfilePRFactive;
    // Checked before the dialog is built, so a click without an active PRF profile or its
    // positions opens no empty window.
    if (p < 1 || !s.Extras[p].refl_pos) return;
    const Profile_Extras& e = s.Extras[p];
    if (!Clipboard_Open()) {
        winkit::Dialog_Resource d{Clipboard_Dialog, "Tervisk ClipBoard", {}};
        d.controls.push_back(winkit::Make_Control(
            Clipboard_Field, winkit::Dialog_Control_Kind::Edit, "", 0, 0, 1, 2));
        d.controls.push_back(winkit::Make_Control(
            Clipboard_Clear, winkit::Dialog_Control_Kind::Button, "Clear", 1, 0));
        d.controls.push_back(winkit::Make_Control(
            Clipboard_Close, winkit::Dialog_Control_Kind::Button, "Close", 1, 1));
        winkit::Dialog_Handlers h;
        h.button = [](int b) {
            if (b == Clipboard_Clear) {
                winkit::Dlg_Put_Text(Clipboard_Field, " ");
                return false;
            }
            // The window's close request comes as button 2.
            const bool close = b == Clipboard_Close || b == 2;
            // Cleared on closing, so that the next call of Show_Refl_Clipboard creates the dialog
            // anew.
            if (close) clipboard_open = false;
            return close;
        };
        clipboard_open = true;
        winkit::Show_Modeless_Dialog(d, h);
    }
    // If the dialog cannot be selected the flag is dropped too, and the next click starts over
    // with a new dialog.
    if (!winkit::Dlg_Select(Clipboard_Dialog)) {
        clipboard_open = false;
        return;
    }
    // Read before the field is overwritten below, as the new block goes in front of the older
    // text.
    std::string previous = winkit::Dlg_Get_Text(Clipboard_Field);
    if (previous.size() > Field_Limit) previous.resize(Field_Limit);
    std::string block;
    for (std::size_t i = 1; i <= list.size(); ++i) {
        const int r = list[i - 1];
        // A number outside the positions is skipped but still uses up its i: for {3, 999, 5} and
        // 100 positions the entries are numbered 1 and 3.
        if (r < 1 || r > e.refl_pos->extent()) continue;
        std::string label;
        if (e.refl_label && static_cast<std::size_t>(r - 1) < e.refl_label->size())
            label = std::string(quarnel::Trimmed((*e.refl_label)[static_cast<std::size_t>(r - 1)]));
        // Each entry is put in front, so three reflections read 3, 2, 1 from the top. When the
        // block passes its limit, the cut at the end therefore removes the lowest numbers.
        block = field("(i4)", static_cast<int>(i)) + ") " +
                rt::Format_Text("(f10.4)", (*e.refl_pos)(r)) + label + "\r\n" + block;
        if (block.size() > Block_Limit) block.resize(Block_Limit);
    }
    std::string text = block + "---------" + "\r\n" + previous;
    if (text.size() > Field_Limit) text.resize(Field_Limit);
    winkit::Dlg_Put_Text(Clipboard_Field, text);
}

void MouseMovement_Graph2D(winkit::Pane_Event event, float gx, float gy) {
    Mouse_State& m = Mouse();
    Graph_State& g = Graph();
    Profile_Store& s = Store();
    const Plot_Preferences& pr = Pref();
    const std::string mode(quarnel::Trimmed(g.Graph_Mode));
    const bool calculation = mode == "calculation";
    switch (event) {
        case E::Left_Press: {
            winkit::Enable_Pane_Tracking(true);
            // Marks a drag in progress; moves and the release test it. Start and end are set to
            // the same point, so the outline begins with no extent.
            m.band = 1;
            m.start_x = m.end_x = gx;
            m.start_y = m.end_y = gy;
            if (!m.spectral_enabled) {
                show_band(m.start_x, m.start_y, m.end_x, m.end_y);
            } else {
                float x, y;
                to_plot_2d(gx, gy, x, y);
                m.spectral_at = spectral_positions(x);
                draw_spectral_lines(m.spectral_at);
            }
            return;
        }
        case E::Right_Press: {
            if (calculation) {
                // A margin of 5 % of the full height above and below: data from 0 to 1000 are
                // shown from -50 to 1050. The abscissa gets no margin.
                const float d = 0.05f * (g.Ymax_All - g.Ymin_All);
                g.Plot_Xmin = g.Xmin_All;
                g.Plot_Xmax = g.Xmax_All;
                g.Plot_Ymin = g.Ymin_All - d;
                g.Plot_Ymax = g.Ymax_All + d;
                Redraw_Graph();
            } else {
                Plot_ReMake();
            }
            return;
        }
        case E::Mouse_Move: {
            float x, y;
            to_plot_2d(gx, gy, x, y);
            const bool inside = g.Last_Xmin <= x && x <= g.Last_Xmax && g.Last_Ymin <= y &&
                                y <= g.Last_Ymax;
            // Kept for the release, where a click in calculation mode counts only if the last move
            // was inside the frame.
            m.in_zone = inside;
            if (!inside) {
                for (int part : {2, 3, 4}) Shell_Set_Status(part, " ");
            } else {
                const auto& p1 = s.Profiles[1];
                const int n = std::min(p1.npts, p1.x.extent());
                // The point number refers to profile 1, whichever curve the cursor is near, and is
                // 0 when that profile has no points.
                const int at = n >= 1 ? quarnel::Find_Bracket_Index(p1.x, n, x) : 0;
                Shell_Set_Status(2, " N= " + field("(i6)", at));
                Shell_Set_Status(3, " X= " + field("(f12.4)", x));
                Shell_Set_Status(4, " Y= " + field("(f12.1)", y));
            }
            if (m.band == 1) {
                if (!m.spectral_enabled) {
                    show_band(m.start_x, m.start_y, gx, gy);
                } else {
                    // Outside the frame the lines stay where they were last drawn.
                    if (x < g.Last_Xmin || x > g.Last_Xmax) return;
                    m.spectral_at = spectral_positions(x);
                    draw_spectral_lines(m.spectral_at);
                }
                m.end_x = gx;
                m.end_y = gy;
                // Ends the move here, so no reflection search runs during a drag and its marks
                // cannot disturb the band or the spectral lines.
                return;
            }
            if (pr.PRF_Live_Reflections && s.PRF_Loaded && s.Show_Reflections) {
                bool redraw = false, clear = false;
                Search_PRF_Refl(x, y, redraw, clear, m.prf_found);
                if (clear) {
                    Refresh_Graph();
                } else if (redraw && !m.prf_found.empty()) {
                    const Profile_Extras& e = s.Extras[s.ProfilePRFactive];
                    std::vector<std::string> labels;
                    for (int r : m.prf_found) {
                        std::string l;
                        // A reflection without a label still adds an empty string, so labels stays
                        // parallel to prf_found. The cut at 30 matches the width given to
                        // Draw_Refl_Labels.
                        if (e.refl_label && static_cast<std::size_t>(r - 1) < e.refl_label->size())
                            l = (*e.refl_label)[static_cast<std::size_t>(r - 1)].substr(0, 30);
                        labels.push_back(l);
                    }
                    // Comes before the drawing: the marks lie over the picture, and the former
                    // ones would otherwise remain beside the new.
                    Refresh_Graph();
                    const int n = static_cast<int>(m.prf_found.size());
                    Draw_PRF_Refl_Marks(n, m.prf_found);
                    Draw_Refl_Labels(x, y, n, 30, labels);
                }
            }
            // Sub-mode 4 has its own live search here; sub-modes 1 to 3 act on a click, through
            // the callback in the release branch.
            if (g.CalcMode == 4 && s.HKLGen_Count > 0) {
                bool redraw = false, clear = false;
                Search_HKLGen_Refl(x, y, redraw, clear, m.hkl_found);
                if (clear) {
                    Refresh_Graph();
                } else if (redraw && !m.hkl_found.empty()) {
                    std::vector<std::string> labels;
                    // The search has just filled hkl_found with numbers from 1 to the size of the
                    // vector, so r - 1 needs no check.
                    for (int r : m.hkl_found)
                        labels.push_back(HKLGen().HKLGen_Refl[static_cast<std::size_t>(r - 1)].Label);
                    Refresh_Graph();
                    const int n = static_cast<int>(m.hkl_found.size());
                    Draw_HKLGen_Refl_Marks(n, m.hkl_found);
                    Draw_Refl_Labels(x, y, n, 12, labels);
                }
            }
            return;
        }
        case E::Left_Release: {
            // Ignores a release with no press before it, whose start point would be left over from
            // an earlier drag.
            if (m.band != 1) return;
            m.band = 0;
            // Tracking stays on after the drag whenever a graph is shown, as the cursor readout
            // and the live reflections need the moves.
            winkit::Enable_Pane_Tracking(quarnel::Trimmed(g.Graph_Mode) != "none");
            hide_band();
            if (m.spectral_enabled) {
                Refresh_Graph();
                return;
            }
            m.end_x = gx;
            m.end_y = gy;
            float x0, y0, x1, y1;
            to_plot_2d(m.start_x, m.start_y, x0, y0);
            to_plot_2d(m.end_x, m.end_y, x1, y1);
            // Only the horizontal extent tells a zoom from a click, in abscissa units: from 30.000
            // to 30.001 is a click however far the mouse went vertically. The minima and maxima
            // below let the band be drawn in any direction.
            if (std::abs(x0 - x1) > 0.002f) {
                g.Plot_Xmin = std::min(x0, x1);
                g.Plot_Xmax = std::max(x0, x1);
                g.Plot_Ymin = std::min(y0, y1);
                g.Plot_Ymax = std::max(y0, y1);
                plot_graph2d(s.nperfiles, g.Plot_Xmin, g.Plot_Xmax, g.Plot_Ymin, g.Plot_Ymax);
                if (calculation) Redraw_Graph();
                Refresh_Graph();
                return;
            }
            // A plain click must not change the range, so the limits of the current picture are
            // put back before anything is redrawn.
            g.Plot_Xmin = g.Last_Xmin;
            g.Plot_Xmax = g.Last_Xmax;
            g.Plot_Ymin = g.Last_Ymin;
            g.Plot_Ymax = g.Last_Ymax;
            if (mode == "single" || mode == "multi") {
                if (!pr.PRF_Live_Reflections) {
                    if (g.Graph_Bitmap && winkit::Main_Window_Open())
                        g.Graph_Bitmap->Show_In_Drawing_Pane();
                } else if (!s.PRF_Loaded || !s.Show_Reflections) {
                    plot_graph2d(s.nperfiles, g.Plot_Xmin, g.Plot_Xmax, g.Plot_Ymin, g.Plot_Ymax);
                } else {
                    // Takes the list found by the last move; the release makes no search of its
                    // own.
                    Show_Refl_Clipboard(m.prf_found);
                }
                if (mode == "multi") {
                    // For a click, x0 and y0 are the press position in plot units. The status
                    // shows 0 when no pattern spans that abscissa.
                    const int k = Search_Pointed_Pattern(x0, y0);
                    Shell_Set_Status(2, "Pointed Pattern " + rt::Format_Text("(i4)", k));
                }
                return;
            }
            if (calculation && m.in_zone) {
                const int sub = g.CalcMode;
                if (sub >= 1 && sub <= 3 && calculation_click()) calculation_click()(sub, x0, y0);
                Redraw_Graph();
                Refresh_Graph();
            }
            return;
        }
        default: return;
    }
}

namespace {

void contour_to_plot(float gx, float gy, float& x, float& p) {
    // Takes the axis ranges recorded for the last series view, where the second axis carries the
    // pattern number or the temperature.
    const Series_View_Record& r = Last_Series_View();
    to_plot(gx, gy, r.axis1_min, r.axis1_max, r.axis2_min, r.axis2_max, x, p);
}

// Rounds a positive position to the nearest pattern: 3.4 gives 3 and 3.5 gives 4.
int pattern_of(float p) { return static_cast<int>(p + 0.5f); }

// The profile whose temperature bounds p, among the loaded ones.
int temperature_index(float p) {
    const Profile_Store& s = Store();
    // At least one element, so the array is valid with no profile loaded. The temperatures are
    // entered in store order, without sorting.
    quarnel::Array<float, 1> t(std::max(s.nperfiles, 1));
    for (int i = 1; i <= s.nperfiles; ++i) t(i) = s.Profiles[i].tsample;
    return quarnel::Find_Bracket_Index(t, s.nperfiles, p);
}

void contour_error(const std::string& message) {
    Show_Error("ERROR: " + std::string(quarnel::Trimmed(message)));
}

}  // namespace

void MouseMovement_graph2dcontour(winkit::Pane_Event event, float gx, float gy) {
    Mouse_State& m = Mouse();
    Graph_State& g = Graph();
    Series_View_State& v = Series_Views();
    const int n = Store().nperfiles;
    switch (event) {
        case E::Mouse_Move: {
            float x, p;
            contour_to_plot(gx, gy, x, p);
            if (x < g.Last_Xmin || x > g.Last_Xmax || p < 1.0f || p > static_cast<float>(n)) {
                Shell_Set_Status(3, " ");
                Shell_Set_Status(4, " ");
            } else {
                Shell_Set_Status(3, " X= " + field("(f12.4)", x));
                Shell_Set_Status(4, " Pattern: " + field("(i3)", pattern_of(p)));
            }
            // Outside the test above, so the band keeps following the cursor when it leaves the
            // valid range.
            if (m.contour_band == 1) {
                show_band(m.cstart_x, m.cstart_y, gx, gy);
                m.cend_x = gx;
                m.cend_y = gy;
            }
            return;
        }
        case E::Left_Press:
            winkit::Enable_Pane_Tracking(true);
            m.contour_band = 1;
            m.cstart_x = m.cend_x = gx;
            m.cstart_y = m.cend_y = gy;
            show_band(gx, gy, gx, gy);
            return;
        case E::Right_Press: {
            // Saved before the limits are recalculated, so that they can be restored if the grid
            // for the full range cannot be built. The plot is drawn in either case.
            const float keep_min = g.Plot_Xmin, keep_max = g.Plot_Xmax;
            Calc_Profiles_Limits();
            bool failed = true;
            std::string message;
            Build_Pattern_Grid(g.Xmin_All, g.Xmax_All, 1, n, failed, message);
            if (!failed) {
                g.Plot_Xmin = g.Xmin_All;
                g.Plot_Xmax = g.Xmax_All;
                g.First_Pattern = 1;
                g.Last_Pattern = n;
            } else {
                contour_error(message);
                g.Plot_Xmin = keep_min;
                g.Plot_Xmax = keep_max;
            }
            Plot_Graph2DContour(n, g.Plot_Xmin, g.Plot_Xmax, 1, n);
            return;
        }
        case E::Left_Release: {
            if (m.contour_band != 1) return;
            m.contour_band = 0;
            hide_band();
            m.cend_x = gx;
            m.cend_y = gy;
            float x0, p0, x1, p1;
            contour_to_plot(m.cstart_x, m.cstart_y, x0, p0);
            contour_to_plot(m.cend_x, m.cend_y, x1, p1);
            g.Plot_Xmin = std::min(x0, x1);
            g.Plot_Xmax = std::max(x0, x1);
            int first, last;
            // The axis title decides how p is read: as a pattern number to round, or as a
            // temperature to look up among the profiles.
            if (Grid().Grid_Y_Title.find("Patt") != std::string::npos) {
                first = pattern_of(std::min(p0, p1));
                last = pattern_of(std::max(p0, p1));
            } else {
                // An index below 1 means something different at each end: the first pattern
                // becomes 1, but the last becomes n.
                first = std::max(1, temperature_index(std::min(p0, p1)));
                last = temperature_index(std::max(p0, p1));
                if (last < 1) last = n;
            }
            // A band this narrow is a click: the range just worked out is dropped and the current
            // view drawn again with its own patterns.
            if (std::abs(x0 - x1) <= 0.02f) {
                g.Plot_Xmin = g.Last_Xmin;
                g.Plot_Xmax = g.Last_Xmax;
                g.First_Pattern = v.Contour_First;
                g.Last_Pattern = v.Contour_Last;
                Plot_Graph2DContour(n, g.Plot_Xmin, g.Plot_Xmax, g.First_Pattern, g.Last_Pattern);
                return;
            }
            // Keeps the selection inside the loaded patterns: with n = 20, a drag from 0.2 to 23.4
            // rounds to 0 and 23 and becomes 1 to 20. The abscissa is likewise held within the
            // current picture, so a drag can only narrow it.
            first = std::max(first, 1);
            last = std::min(last, n);
            g.Plot_Xmin = std::max(g.Plot_Xmin, g.Last_Xmin);
            g.Plot_Xmax = std::min(g.Plot_Xmax, g.Last_Xmax);
            g.First_Pattern = first;
            g.Last_Pattern = last;
            bool failed = true;
            std::string message;
            Build_Pattern_Grid(g.Plot_Xmin, g.Plot_Xmax, first, last, failed, message);
            if (failed) {
                contour_error(message);
                // After a failed build the limits go back to those of the last picture, so the
                // plot below does not use a range for which there is no grid.
                g.Plot_Xmin = g.Last_Xmin;
                g.Plot_Xmax = g.Last_Xmax;
                g.First_Pattern = v.Contour_First;
                g.Last_Pattern = v.Contour_Last;
            }
            Plot_Graph2DContour(n, g.Plot_Xmin, g.Plot_Xmax, g.First_Pattern, g.Last_Pattern);
            return;
        }
        default: return;
    }
}

void MouseMovement_graph3d(winkit::Pane_Event event, float gx, float gy) {
    Mouse_State& m = Mouse();
    Series_View_State& v = Series_Views();
    const Graph_State& g = Graph();
    switch (event) {
        case E::Left_Press:
        case E::Right_Press:
            winkit::Enable_Pane_Tracking(true);
            m.dragging = true;
            m.last_x = gx;
            m.last_y = gy;
            return;
        case E::Left_Release: m.dragging = false; return;
        case E::Mouse_Move: {
            if (!m.dragging) return;
            // The view turns one degree per move event, whatever the distance, so the speed
            // depends on the number of events. Rotation stops growing at 180 and falling at -180;
            // elevation does so at 45 and 0.
            if (gx > m.last_x) {
                if (v.View_Rotation < 180.0f) v.View_Rotation += 1.0f;
            } else if (v.View_Rotation > -180.0f) {
                v.View_Rotation -= 1.0f;
            }
            if (gy > m.last_y) {
                if (v.View_Elevation < 45.0f) v.View_Elevation += 1.0f;
            } else if (v.View_Elevation > 0.0f) {
                v.View_Elevation -= 1.0f;
            }
            Shell_Set_Status(3, " Rotation : " + field("(f8.2)", v.View_Rotation));
            Shell_Set_Status(4, " Elevation : " + field("(f8.2)", v.View_Elevation));
            // Becomes the reference for the next event, so the direction comes from the latest
            // step and not from the place of the press.
            m.last_x = gx;
            m.last_y = gy;
            if (quarnel::Trimmed(g.Graph_Mode) == "graph3d")
                Plot_Graph3D(Store().nperfiles, g.Xmin_All, g.Xmax_All, g.Ymin_All, g.Ymax_All,
                             v.View_Rotation, v.View_Elevation);
            else
                Plot_Graph3DSurf(v.View_Rotation, v.View_Elevation);
            return;
        }
        default: return;
    }
}

void Main_Pane_Mouse(winkit::Pane_Event event, double fx, double fy) {
    const Graph_State& g = Graph();
    const float gx = static_cast<float>(fx * g.Units_XMax);
    const float gy = static_cast<float>(fy * g.Units_YMax);
    const std::string mode(quarnel::Trimmed(g.Graph_Mode));
    // A move mode that takes the event ends the handling here; otherwise one drag would both move
    // something and open a zoom band.
    if (Move_Mode_Mouse(event, gx, gy)) return;
    // MoveMode matters for the single and multi graphs only; the calculation graph gets its events
    // regardless. In a mode not named here the event is dropped.
    if (((mode == "single" || mode == "multi") && g.MoveMode == 0) || mode == "calculation")
        MouseMovement_Graph2D(event, gx, gy);
    else if (mode == "graph2dcontour")
        MouseMovement_graph2dcontour(event, gx, gy);
    else if (mode == "graph3d" || mode == "graph3dsurf")
        MouseMovement_graph3d(event, gx, gy);
}

}  // namespace tervisk
