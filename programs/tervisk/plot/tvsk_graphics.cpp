/*
 * Keeps the main graph's mode, works out the limits of the loaded profiles and paints them into an
 * off-screen surface that is then shown in the drawing pane. Plot_ReMake takes the full path after
 * the set of profiles changes: limits, reflection band, active calculated profile, mode, then
 * plot_graph2d. Redraw_Graph paints again with the limits and mode already in Graph(). Graph(),
 * Store(), XSpace() and Pref() carry the state between the functions, and profiles, regions,
 * phases and points count from 1 there. A mode change records the mode, then enables commands from
 * a table, so exceptions to the table have to be applied after it.
 */
#include "plot/tvsk_graphics.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

#include "base/tvsk_preferences.h"
#include "base/tvsk_setup.h"
#include "base/tvsk_shell.h"
#include "base/tvsk_text.h"
#include "numerics/fixed_text.h"
#include "plot/tvsk_mouse.h"
#include "plot/tvsk_reflection_marks.h"
#include "plot/tvsk_series_views.h"
#include "profiles/tvsk_fitting.h"
#include "profiles/tvsk_store.h"
#include "profiles/tvsk_xspace.h"
#include "winkit/winkit.h"

namespace tervisk {

// Built on the first call and shared from then on; a reference taken from it stays valid until the
// statics are destroyed at exit.
Graph_State& Graph() {
    static Graph_State g;
    return g;
}

namespace {

// Start value of the minimum searches, and negated of the maximum searches, so that the first real
// value replaces it. A search that met nothing leaves minimum above maximum, which
// Calc_Excl_Limits uses as its sign of failure.
constexpr float Largest = std::numeric_limits<float>::max();

// An internal inconsistency that no input can cause.
[[noreturn]] void fault(const char* text) {
    // The text goes to stderr before the message is shown. std::exit then destroys statics such as
    // Graph(), but not the local objects of the functions that led here.
    std::fprintf(stderr, "%s\n", text);
    Show_Error(text);
    std::exit(EXIT_FAILURE);
}

// Menu states of the mode switches: the command, then its state in the modes none, single,
// multi, graph2dcontour, graph3d, graph3dsurf, calculation (1 on, 0 off, -1 left alone).
struct Mode_Row {
    int command;
    // Indexed by the column given to apply_mode_table. Command 40125, for instance, holds 0, 0, 1,
    // 1, 1, 0, -1: on in multi, graph2dcontour and graph3d, off in none, single and graph3dsurf,
    // and in calculation left as it was.
    int state[7];
};
// clang-format off
const Mode_Row Mode_Table[] = {
    {40014, {1, 1, 1, 0, 0, 0, 0}},   {40016, {1, 1, 1, 0, 0, 0, 0}},
    {40015, {1, 1, 1, 0, 0, 0, 0}},   {40157, {1, 1, 1, 0, 0, 0, 0}},
    {40009, {0, 1, 1, 1, 1, 1, 1}},   {40122, {0, 1, 1, 1, 1, 1, 1}},
    {40044, {0, 1, 1, 1, 1, 1, 1}},   {40021, {0, 1, 1, 0, 0, 0, 1}},
    {40027, {0, 0, 0, 1, 1, 1, 0}},   {40028, {0, 0, 1, 1, 0, 1, 0}},
    {40031, {0, 0, 1, 0, 1, 1, 0}},   {40125, {0, 0, 1, 1, 1, 0, -1}},
    {40022, {0, 0, 1, 1, 1, 1, 0}},   {40141, {0, 0, 1, 0, 0, 0, 0}},
    {40149, {0, 1, 1, 0, 0, 0, 0}},   {40124, {0, 1, 1, 0, 0, 0, 0}},
    {40115, {0, 1, 1, 0, 0, 0, 0}},   {40026, {0, 0, 1, 0, 0, 0, 0}},
    {40102, {0, 1, 1, 0, 0, 0, 0}},   {40023, {0, 1, 1, 0, 0, 0, 0}},
    {40025, {0, 1, 1, 0, 0, 0, 0}},   {40037, {0, 1, 1, 0, 0, 0, 0}},
    {40110, {0, 1, 1, 0, 0, 0, 0}},   {40151, {0, 1, 1, 0, 0, 0, 0}},
    {40034, {0, 1, 1, 0, 0, 0, 0}},   {40158, {0, 0, 1, 0, 0, 0, 0}},
    {40100, {0, 0, 1, 0, 0, 0, 0}},   {40101, {0, 0, 1, 0, 0, 0, 0}},
    {40162, {0, 1, 1, 0, 0, 0, 0}},   {40123, {0, 0, 1, 0, 0, 0, 0}},
    {40163, {0, 1, 1, 0, 0, 0, 0}},   {40020, {0, 1, 1, 0, 0, 0, 0}},
    {40090, {0, 1, 1, 0, 0, 0, 0}},
    // The calculation modes need a profile to work on.
    {40095, {0, -1, 0, 0, 0, 0, -1}}, {40099, {0, -1, 0, 0, 0, 0, -1}},
    {40096, {0, -1, -1, -1, -1, -1, -1}}, {40138, {0, -1, -1, -1, -1, -1, -1}},
    {40150, {0, -1, 0, 0, 0, 0, -1}}, {40224, {0, -1, -1, -1, 0, 0, -1}},
    {40154, {0, 1, 1, 0, 0, 0, 0}},   {40105, {0, 1, 1, 0, 0, 0, 0}},
    {40113, {0, 0, 0, 0, 0, 0, 0}},
    // Tools that the workbench does not have: the crystallographic calculator of the Tools menu
    // and the tool-bar buttons 40112, 40143 (the calculator) and 40153 (a CIF viewer).
    {40140, {0, 0, 0, 0, 0, 0, 0}},   {40112, {0, 0, 0, 0, 0, 0, 0}},
    {40143, {0, 0, 0, 0, 0, 0, 0}},   {40153, {0, 0, 0, 0, 0, 0, 0}},
};
// clang-format on
// The X space menu: off with no profile loaded; in the calculation and 3-D modes too, where
// the plot rebuild that follows a change of space cannot run.
const int XSpace_Commands[] = {40042, 40043, 40017, 40089, 40081, 40087, 40088};

// Switched off as a block by Set_Calculation_Mode before the new mode's own commands go on. A
// command added to one of that function's lists belongs here too, otherwise it stays enabled when
// the mode changes.
const int Calculation_Commands[] = {40095, 40099, 40194, 40146, 40150, 40224, 40096,
                                    40097, 40092, 40180, 40147, 40093, 40094, 40138,
                                    40139, 40159, 40148, 40144, 40145, 40002, 40154};

// The column is 0 to 6 in the order of Mode_Row and is not checked. The table goes first and the
// exceptions follow, because a later switch overrides an earlier one.
void apply_mode_table(int column) {
    for (const Mode_Row& r : Mode_Table)
        if (r.state[column] >= 0) Shell_Set_Enabled(r.command, r.state[column] == 1);
    // Columns 1 and 2 leave the X space commands alone here; the single and multi setters call
    // offer_xspace_commands afterwards to settle them from the profiles.
    if (column == 0 || column >= 3)
        for (int c : XSpace_Commands) Shell_Set_Enabled(c, false);
    // Outside a calculation mode its entries are offered wherever there are profiles (profile
    // fitting on one profile alone).
    if (column != 0 && column != 6 && Graph().CalcMode == 0) {
        // The table holds -1 for these commands in the columns concerned, so it leaves them as
        // they were. With CalcMode at 0 they are switched on here; with a calculation under way
        // they keep what Set_Calculation_Mode gave them.
        Shell_Set_Enabled(40096, true);
        Shell_Set_Enabled(40138, true);
        if (column == 1) Shell_Set_Enabled(40095, true);
    }
    // The spectral lines are those of the first profile's wavelengths.
    Offer_Spectral_Line_Commands(column != 0);
}

// The tool bars of a mode: the start bar alone, or a mode bar and the navigation bar.
void show_tool_bars(int bar, bool navigation) {
    for (int b : {30101, 30102, 30103}) winkit::Show_Main_Tool_Bar(std::to_string(b), b == bar);
    winkit::Show_Main_Tool_Bar("30104", navigation);
}

// Records the mode and cancels a pending MoveMode, but touches neither menus nor tool bars; those
// are the caller's job. It overwrites Graph_Mode, so a caller that needs the former mode has to
// read it first.
void set_mode(const std::string& mode) {
    Graph_State& g = Graph();
    g.Graph_Mode = mode;
    g.MoveMode = 0;
    Shell_Set_Status(5, mode);
    winkit::Enable_Pane_Tracking(mode != "none");
}

// A new picture of the main graph, in its drawing units.
void new_picture() {
    // The pixel size follows the pane while the drawing units stay those of Graph(), so drawing
    // code need not know the window's size. The assignment destroys the former surface: a
    // reference to the old picture must not be used after this call.
    Graph_State& g = Graph();
    const winkit::Pane_Size size = Graph_Picture_Size();
    g.Graph_Bitmap = std::make_unique<winkit::Graphics_Surface>(size.width, size.height,
                                                                g.Units_XMax, g.Units_YMax);
}

}  // namespace

// Falls back to 1200 by 800 without a main window, and also when either side of the pane is 10 or
// less: a pane of 1000 by 8 gives 1200 by 800, not a mixture of both.
winkit::Pane_Size Graph_Picture_Size() {
    winkit::Pane_Size size{1200, 800};
    if (winkit::Main_Window_Open()) {
        const winkit::Pane_Size s = winkit::Drawing_Pane_Size();
        if (s.width > 10 && s.height > 10) size = s;
    }
    return size;
}

// Does nothing without a window or a picture, so the drawing functions can end with this call in
// either case and the picture stays in Graph().
void Show_Graph_Bitmap() {
    if (winkit::Main_Window_Open() && Graph().Graph_Bitmap)
        Graph().Graph_Bitmap->Show_In_Drawing_Pane();
}

// Justification comes as a separate argument because the meaning of Position differs between
// texts: for the Y title it codes height and rotation together.
winkit::Text_Look Text_Look_Of(const Text_Setting& t, char justify) {
    winkit::Text_Look l;
    l.colour = t.Colour;
    l.font = t.Font;
    l.style = t.Style;
    l.size = t.Size;
    l.justify = justify;
    return l;
}

winkit::Text_Look Scale_Look_Of(const Scale_Setting& s) {
    winkit::Text_Look l;
    l.colour = s.Colour;
    l.font = s.Font;
    l.style = s.Style;
    l.size = s.Size;
    return l;
}

// 2 is left, 4 is right and anything else is centred. That includes 1, which stands for a text
// that is not drawn; callers test for it before they get here.
char Justify_Of(int position) {
    return position == 2 ? 'L' : position == 4 ? 'R' : 'C';
}

// Leaves Graph_Mode at "calculation" even for mode 0, so a caller that ends a calculation has to
// set the real mode afterwards, as Set_Mode_None and Plot_ReMake do. The mode's own commands
// survive the later table pass because column 6 holds -1 for those of them that have a row.
void Set_Calculation_Mode(int mode) {
    Graph_State& g = Graph();
    // A copy, since set_mode overwrites Graph_Mode below; mode 3 offers 40159 only when it was not
    // entered from the multi mode.
    const std::string before = g.Graph_Mode;
    for (int c : Calculation_Commands) Shell_Set_Enabled(c, false);
    g.CalcMode = mode;
    std::vector<int> on;
    switch (mode) {
        case 0: on = {40095, 40096, 40138}; break;
        case 1: on = {40099, 40194, 40146, 40150, 40224}; break;
        case 2:
            on = {40097, 40092, 40147, 40093, 40094};
            if (Store().PRF_Loaded) on.push_back(40180);
            break;
        case 3:
            on = {40139, 40148, 40144, 40145, 40002};
            if (quarnel::Trimmed(before) != "multi") on.push_back(40159);
            break;
        // Other values, such as the 4 that Redraw_Graph tests for, switch none of the calculation
        // commands on.
        default: break;
    }
    for (int c : on) Shell_Set_Enabled(c, true);
    set_mode("calculation");
    apply_mode_table(6);
    for (int c : XSpace_Commands) Shell_Set_Enabled(c, false);
}

// Starts from calculation mode 0 to clear CalcMode, then replaces the "calculation" mode this
// leaves behind. The table pass comes last because column 0 has to switch off 40095, 40096 and
// 40138, which calculation mode 0 has just enabled.
void Set_Mode_None() {
    Set_Calculation_Mode(0);
    Graph_State& g = Graph();
    set_mode("none");
    XSpace_State& x = XSpace();
    x.xspace = "----";
    x.XAxis_Title.clear();
    x.YAxis_Title.clear();
    x.MixedScatVar = false;
    Profile_Store& s = Store();
    // Only the count is reset; the arrays of the profiles are not released here. Code that loops
    // up to nperfiles then finds nothing to work on.
    s.nperfiles = 0;
    s.PRF_Loaded = false;
    s.ProfilePRFactive = 0;
    // The fit's wavelengths were those of the first profile: the next one brings its own.
    Fitting().Fit_Lambda = {};
    Fitting().Fit_Ka_Ratio = 0.0f;
    g.MoveMode = 0;
    winkit::Enable_Pane_Tracking(false);
    show_tool_bars(30101, false);
    apply_mode_table(0);
}

namespace {

// The x-space commands as the loaded profiles allow them.
void offer_xspace_commands() {
    // With mixed scattering variables neither 2theta nor TOF is offered. Otherwise only the one
    // the first profile was loaded with can be on, and a profile in some third variable leaves
    // both off. MixedScatVar must therefore be up to date before a mode setter runs.
    const Profile_Store& s = Store();
    if (s.nperfiles < 1) return;
    Set_Axis_Titles(XSpace().xspace);
    if (XSpace().MixedScatVar) {
        Shell_Set_Enabled(Cmd_XSpace_2theta, false);
        Shell_Set_Enabled(Cmd_XSpace_TOF, false);
        return;
    }
    const std::string v(quarnel::Trimmed(s.Profiles[1].scat_var));
    Shell_Set_Enabled(Cmd_XSpace_2theta, v == "2theta");
    Shell_Set_Enabled(Cmd_XSpace_TOF, v == "TOF");
}

}  // namespace

void Set_Mode_Single(bool keep_fitting) {
    // The tool bars change only on a real change of mode, so this comparison has to stand before
    // set_mode.
    if (quarnel::Trimmed(Graph().Graph_Mode) != "single") show_tool_bars(30102, true);
    set_mode("single");
    // Callers that come back to the single mode with a fit still in use pass true to keep its
    // data.
    if (!keep_fitting) Clear_Fitting_Data();
    apply_mode_table(1);
    offer_xspace_commands();
}

// Works like the single mode, but leaves the fitting data alone.
void Set_Mode_Multi() {
    if (quarnel::Trimmed(Graph().Graph_Mode) != "multi") show_tool_bars(30103, true);
    set_mode("multi");
    apply_mode_table(2);
    offer_xspace_commands();
}

// This and the two 3-D setters show the multi bar without the navigation bar. Their columns are 3
// and above, so the X space commands go off with the table pass.
void Set_Mode_Graph2DContour() {
    set_mode("graph2dcontour");
    show_tool_bars(30103, false);
    apply_mode_table(3);
}

void Set_Mode_Graph3D() {
    set_mode("graph3d");
    show_tool_bars(30103, false);
    apply_mode_table(4);
}

void Set_Mode_Graph3DSurf() {
    set_mode("graph3dsurf");
    show_tool_bars(30103, false);
    apply_mode_table(5);
}

// Finds the widest range left over all profiles once excluded regions at the ends are cut away. A
// profile from 5 to 120 with regions 0 to 10 and 110 to 200 gives 10 to 110; regions inside the
// range change nothing. The result is false with no profiles or when nothing remains, and xmin and
// xmax then hold values that must not be used.
bool Calc_Excl_Limits(float& xmin, float& xmax) {
    const Profile_Store& s = Store();
    xmin = Largest;
    xmax = -Largest;
    for (int i = 1; i <= s.nperfiles; ++i) {
        const auto& p = s.Profiles[i];
        const auto& e = s.Extras[i];
        float lo = p.xmin, hi = p.xmax;
        // A region that starts at or below zero counts as touching the left end wherever the
        // profile begins; any other has to start at or before the current lower limit.
        for (int k = 1; k <= e.nexcl; ++k)
            if (e.excl_min[k] <= 0.0f || lo >= e.excl_min[k]) lo = std::max(lo, e.excl_max[k]);
        for (int k = 1; k <= e.nexcl; ++k)
            if (hi <= e.excl_max[k]) hi = std::min(hi, e.excl_min[k]);
        xmin = std::min(xmin, lo);
        xmax = std::max(xmax, hi);
    }
    return xmin < xmax;
}

// Sets the X limits only; Plot_ReMake adds those of Y. The plotted range is put back to the full
// range, so a zoom in X is lost.
void Calc_Profiles_Limits() {
    Graph_State& g = Graph();
    const Profile_Store& s = Store();
    g.Xmin_All = Largest;
    g.Xmax_All = -Largest;
    for (int i = 1; i <= s.nperfiles; ++i) {
        const auto& p = s.Profiles[i];
        if (p.npts < 1 || !p.x.allocated()) continue;
        // The first and last points stand for the smallest and largest x, which relies on x
        // running upwards.
        g.Xmin_All = std::min(g.Xmin_All, p.x(1));
        g.Xmax_All = std::max(g.Xmax_All, p.x(p.npts));
    }
    if (Pref().Ignore_Excl_At_Sides) {
        float lo, hi;
        // When the exclusions leave no range, the limits found from the points stay in force.
        if (Calc_Excl_Limits(lo, hi)) {
            g.Xmin_All = lo;
            g.Xmax_All = hi;
        }
    }
    g.Plot_Xmin = g.Xmin_All;
    g.Plot_Xmax = g.Xmax_All;
}

// Rebuilds everything that depends on the set of profiles and then draws. Zoom limits and the
// choice of active profile are derived anew, so code that only needs a repaint should call
// Redraw_Graph.
void Plot_ReMake() {
    Graph_State& g = Graph();
    Profile_Store& s = Store();
    const std::string mode(quarnel::Trimmed(g.Graph_Mode));
    // A series view (contour, stacked or surface) or a calculation mode that a command left
    // for a rebuild (a run or an import that did not start, a profile copied from the Quick
    // View) gives way to the x-y plot of the profiles as they now are, as the rebuild of a
    // single profile ends its calculation mode; the view's grid is of the profiles before. Any
    // other mode here is a fault no input can cause.
    const bool series = mode == "graph2dcontour" || mode == "graph3d" || mode == "graph3dsurf" ||
                        mode == "calculation";
    if (!series && mode != "none" && mode != "single" && mode != "multi")
        fault("Fault /tvsk_graphics/Plot_ReMake/02 mode invalid for this subroutine");
    // Leaves the view or calculation mode before the title screen appears, so that the menus match
    // a workbench without profiles.
    if (series && s.nperfiles == 0) Set_Mode_None();
    if (s.nperfiles == 0) {
        Draw_Title_Screen();
        return;
    }
    Calc_Profiles_Limits();
    g.Ymin_All = Largest;
    g.Ymax_All = -Largest;
    for (int i = 1; i <= s.nperfiles; ++i) {
        g.Ymin_All = std::min(g.Ymin_All, s.Profiles[i].ymin);
        g.Ymax_All = std::max(g.Ymax_All, s.Profiles[i].ymax);
    }
    // The spread of y sets the whole vertical layout. For y from 0 to 1000 the plot runs from -50
    // to 1050 and the reflection band from -140 to 0; with a calculated profile loaded the lower
    // edge drops to -200, so that the band and the difference curve fit in.
    const float r = g.Ymax_All - g.Ymin_All;
    g.Plot_Ymax = g.Ymax_All + 0.05f * r;
    g.Plot_Ymin = g.Ymin_All - 0.05f * r;
    g.First_Pattern = 1;
    g.Last_Pattern = s.nperfiles;
    g.Refl_Band_Height = 0.14f * r;
    g.Refl_Band_Base = g.Ymin_All - 0.14f * r;
    g.Ymin_PRF = g.Ymin_All - r * 0.2f;
    Shell_Set_Enabled(Cmd_Open_Prf, true);
    // Derived afresh on each rebuild; the first profile of kind PRF or MONO becomes the active
    // one. Without such a profile ProfilePRFactive keeps its old value, so PRF_Loaded must be
    // tested before it is used.
    s.PRF_Loaded = false;
    for (int i = 1; i <= s.nperfiles; ++i) {
        const std::string k(quarnel::Trimmed(s.Extras[i].kind));
        if (k == "PRF" || k == "MONO") {
            s.ProfilePRFactive = i;
            s.PRF_Loaded = true;
            break;
        }
    }
    if (s.PRF_Loaded) {
        g.Plot_Ymin = g.Ymin_PRF;
        // The tick tables hold the 16 phases the engine writes at most.
        g.PRF_Nphases = std::min(s.Extras[s.ProfilePRFactive].nphases, Max_Prf_Phases);
        if (g.PRF_Nphases > 0) {
            // The band is divided into 8 steps per phase plus 20; each tick is 7 steps long with 1
            // step between rows. With a height of 140 and two phases a step is about 3.89: phase 1
            // runs from 101.1 down to 73.9 above the band's base and phase 2 from 70 to 42.8.
            g.Tick_Step = g.Refl_Band_Height / static_cast<float>(8 * g.PRF_Nphases + 20);
            for (int p = 1; p <= g.PRF_Nphases; ++p) {
                g.Tick_Top[static_cast<std::size_t>(p)] =
                    g.Refl_Band_Height - static_cast<float>(8 * p + 2) * g.Tick_Step;
                g.Tick_Bottom[static_cast<std::size_t>(p)] =
                    g.Refl_Band_Height - static_cast<float>(8 * p + 9) * g.Tick_Step;
            }
        }
    }
    XSpace_State& x = XSpace();
    // Settled before the mode setters below, because offer_xspace_commands reads it to choose the
    // commands.
    x.MixedScatVar = false;
    for (int i = 1; i <= s.nperfiles; ++i)
        if (quarnel::Trimmed(s.Profiles[i].scat_var) != quarnel::Trimmed(s.Profiles[1].scat_var)) {
            x.MixedScatVar = true;
            break;
        }
    if (s.nperfiles == 1) {
        // Clears CalcMode so that the single mode's table pass can offer the calculation entries
        // again. It also leaves the mode at "calculation", so Set_Mode_Single sees a change and
        // shows its tool bars even if the mode was single before.
        Set_Calculation_Mode(0);
        Set_Mode_Single();
        s.N_Selected_Peaks = 0;
        s.N_Background_Points = 0;
        s.HKLGen_Count = 0;
        // Stands after the mode setters so that nothing they enable overrides it.
        if (s.PRF_Loaded)
            for (int c : {Cmd_Fit_Enable, Cmd_Fit_Disable, Cmd_HKL_Gen}) Shell_Set_Enabled(c, false);
    } else {
        Set_Mode_Multi();
    }
    plot_graph2d(s.nperfiles, g.Plot_Xmin, g.Plot_Xmax, g.Plot_Ymin, g.Plot_Ymax);
}

// Draws the selected ones among profiles 1 to n within the given limits. Later items cover earlier
// ones, so the order matters: background, curves, excluded regions, title and scales, calculated
// layer, frame, legend. Series and segments take data units; texts, rectangles and Units_Line take
// drawing units.
void plot_graph2d(int n, float xmin, float xmax, float ymin, float ymax) {
    Graph_State& g = Graph();
    Profile_Store& s = Store();
    const Plot_Preferences& pr = Pref();
    new_picture();
    winkit::Graphics_Surface& pic = *g.Graph_Bitmap;
    // Keeps the range this picture really shows, which is the caller's choice and need not equal
    // the Plot_ limits.
    g.Last_Xmin = xmin;
    g.Last_Xmax = xmax;
    g.Last_Ymin = ymin;
    g.Last_Ymax = ymax;
    const float ux = g.Units_XMax, uy = g.Units_YMax;
    // Fractions of the picture in the order left, bottom, right, top, with y growing upwards;
    // multiplied by ux and uy they become drawing units.
    const auto& a = g.Plot_Area;
    pic.Clear(pr.G2D_Background);
    pic.Fill_Rectangle(a[0] * ux, a[1] * uy, a[2] * ux, a[3] * uy, pr.G2D_Foreground);
    // The plot area and the data units have to be set before any series is drawn, since they
    // determine where a data point falls.
    pic.Set_Plot_Area(a[0], a[1], a[2], a[3]);
    pic.Set_Data_Units(xmin, xmax, ymin, ymax);
    for (int i = 1; i <= n; ++i) {
        if (!s.Profile_Selected[static_cast<std::size_t>(i)]) continue;
        const auto& p = s.Profiles[i];
        const auto& e = s.Extras[i];
        // Twelve styles are used in rotation: profile 12 takes style 12 and profile 13 style 1
        // again. The legend repeats this formula and must stay in step with it.
        const Curve_Style& c = pr.Curve[static_cast<std::size_t>((i - 1) % 12 + 1)];
        const bool mono = quarnel::Trimmed(e.kind.substr(0, 10)) == "MONO";
        // Besides saving work, this protects the accesses to p.x(1) and p.x(p.npts) further down.
        if (p.npts < 1 || !p.x.allocated() || !p.y.allocated()) continue;
        pic.Marker_Series(p.x.data(), p.y.data(), p.npts, c.Marker_Colour, c.Marker_Type,
                          c.Marker_Size);
        if (mono && p.sigma.allocated()) {
            // The vectors count from 0 while the profile arrays count from 1, hence the j - 1.
            std::vector<float> lo(static_cast<std::size_t>(p.npts)), hi(lo.size());
            for (int j = 1; j <= p.npts; ++j) {
                lo[static_cast<std::size_t>(j - 1)] = p.y(j) - p.sigma(j);
                hi[static_cast<std::size_t>(j - 1)] = p.y(j) + p.sigma(j);
            }
            pic.Error_Bars(p.x.data(), lo.data(), hi.data(), p.npts, c.Line_Colour);
        }
        // A negative line style means markers only. Profiles of kind MONO get no line through
        // their points either, but error bars where sigma is present.
        if (c.Line_Style >= 0 && !mono)
            pic.Line_Series(p.x.data(), p.y.data(), p.npts, c.Line_Colour, c.Line_Style,
                            c.Line_Pitch);
        if (s.Profile_Has_Calc[static_cast<std::size_t>(i)] && p.ycalc.allocated())
            pic.Line_Series(p.x.data(), p.ycalc.data(), p.npts, pr.PRF_Calc_Colour,
                            pr.PRF_Calc_Line_Style, pr.PRF_Calc_Pitch);
        if (pr.Show_Excluded)
            for (int j = 1; j <= e.nexcl; ++j) {
                const float lo = e.excl_min[j], hi = e.excl_max[j];
                // Passes over a region that is reversed, outside the visible range or outside the
                // profile's points.
                if (!(lo <= hi && lo < xmax && hi > xmin && lo <= p.x(p.npts) && p.x(1) <= hi))
                    continue;
                // Become the first and last points inside the region, 0 meaning none found. For x
                // = 1, 2 ... 10 and a region from 3.5 to 6.2 they are 4 and 6, so three points are
                // painted over in the excluded colour. A region holding a single point keeps the
                // normal colours.
                int j1 = 0, j2 = 0;
                for (int k = 1; k <= p.npts && j1 == 0; ++k)
                    if (lo <= p.x(k) && p.x(k) <= hi) j1 = k;
                for (int k = p.npts; k >= 1 && j2 == 0; --k)
                    if (lo <= p.x(k) && p.x(k) <= hi) j2 = k;
                if (j1 == 0 || j2 - j1 + 1 < 2) continue;
                pic.Marker_Series(&p.x(j1), &p.y(j1), j2 - j1 + 1, pr.Excluded_Colour,
                                  c.Marker_Type, c.Marker_Size);
                if (c.Line_Style >= 0 && !mono)
                    pic.Line_Series(&p.x(j1), &p.y(j1), j2 - j1 + 1, pr.Excluded_Colour,
                                    c.Line_Style, c.Line_Pitch);
            }
    }
    // Title.
    const Text_Setting& tt = pr.G2D_Text[1];
    if (tt.Position != 1 && n >= 1) {
        // Taken from the last profile drawn and cut before "CELL:". It is used only when a single
        // profile is drawn and the title in the preferences has fewer than 5 characters; with
        // several profiles the multi title applies, even if empty.
        std::string title = s.Profiles[n].title;
        const std::size_t q = title.find("CELL:");
        if (q != std::string::npos) title.resize(q);
        if (n < 2)
            title = std::string(quarnel::Trimmed(pr.Title_Single)).size() >= 5
                        ? std::string(quarnel::Trimmed(pr.Title_Single))
                        : std::string(quarnel::Trimmed(title));
        else
            title = std::string(quarnel::Trimmed(pr.Title_Multi));
        const double x = Justify_Of(tt.Position) == 'L'   ? a[0] * ux
                         : Justify_Of(tt.Position) == 'R' ? a[2] * ux
                                                          : 0.5 * (a[0] + a[2]) * ux;
        pic.Text(title, x, (a[3] + 0.05) * uy, Text_Look_Of(tt, Justify_Of(tt.Position)));
    }
    pic.X_Scale(Scale_Look_Of(pr.G2D_Scale[1]));
    if (s.PRF_Loaded && pr.Hide_Negative) {
        const double h0 = pic.Units_Y_Of(0.0);
        if (h0 > a[1] * uy) pic.Fill_Rectangle(0, 0.9 * a[1] * uy, a[0] * ux, 0.9 * h0, pr.G2D_Background);
    }
    pic.Y_Scale(Scale_Look_Of(pr.G2D_Scale[2]));
    XSpace_State& xs = XSpace();
    const Text_Setting& ty = pr.G2D_Text[3];
    if (ty.Position != 1) {
        // A legend from the first profile replaces the shared axis title and stays in XSpace()
        // after the drawing. With a calculated profile loaded the title already there is kept.
        if (s.nperfiles >= 1 && !quarnel::Trimmed(s.Profiles[1].legend_y).empty() && !s.PRF_Loaded)
            xs.YAxis_Title = s.Profiles[1].legend_y;
        winkit::Text_Look l = Text_Look_Of(ty, 'C');
        const int pos = ty.Position;  // 2..4 top, 5..7 centre, 8..10 bottom
        const double y = pos <= 4 ? a[3] * uy : pos <= 7 ? 0.5 * (a[1] + a[3]) * uy : a[1] * uy;
        // Position codes height and rotation together: 6 lies in the centre group and gives (6 -
        // 2) % 3 = 1, hence -90 degrees; 2, 5 and 8 stay unrotated.
        const int turn = (pos - 2) % 3;  // vertical, rotated one way, rotated the other
        l.angle = turn == 0 ? 0.0 : turn == 1 ? -90.0 : 90.0;
        pic.Text(std::string(quarnel::Trimmed(xs.YAxis_Title)), 0.06 * ux, y, l);
    }
    const Text_Setting& tx = pr.G2D_Text[2];
    if (tx.Position != 1) {
        const double x = Justify_Of(tx.Position) == 'L'   ? a[0] * ux
                         : Justify_Of(tx.Position) == 'R' ? a[2] * ux
                                                          : 0.5 * (a[0] + a[2]) * ux;
        pic.Text(std::string(quarnel::Trimmed(xs.XAxis_Title)), x, 0.06 * uy,
                 Text_Look_Of(tx, Justify_Of(tx.Position)));
    }
    if (s.PRF_Loaded) {
        const int p = s.ProfilePRFactive;
        // The active profile has to be among the n drawn, so a caller that passes an n below
        // ProfilePRFactive ends the program here.
        if (p < 1) fault("Fault /tvsk_graphics/plot_graph2d/034");
        if (n < p) fault("Fault /tvsk_graphics/plot_graph2d/035");
        const auto& pf = s.Profiles[p];
        const auto& e = s.Extras[p];
        const bool mono = quarnel::Trimmed(e.kind.substr(0, 10)) == "MONO";
        if (s.Show_Ycalc && pf.ycalc.allocated() && pf.npts > 0) {
            if (mono)
                pic.Marker_Series(pf.x.data(), pf.ycalc.data(), pf.npts, pr.PRF_Calc_Colour,
                                  pr.PRF_Calc_Marker_Type, pr.PRF_Calc_Marker_Size);
            else
                pic.Line_Series(pf.x.data(), pf.ycalc.data(), pf.npts, pr.PRF_Calc_Colour,
                                pr.PRF_Calc_Line_Style, pr.PRF_Calc_Pitch);
        }
        if (s.Show_Difference && pf.ycalc.allocated() && pf.npts > 0) {
            // The difference y - ycalc is drawn around the band's base instead of zero: with the
            // base at -140, y = 500 and ycalc = 480 the point lies at -120.
            std::vector<float> d(static_cast<std::size_t>(pf.npts));
            for (int j = 1; j <= pf.npts; ++j)
                d[static_cast<std::size_t>(j - 1)] = g.Refl_Band_Base - pf.ycalc(j) + pf.y(j);
            if (mono)
                pic.Marker_Series(pf.x.data(), d.data(), pf.npts, pr.PRF_Diff_Colour,
                                  pr.PRF_Diff_Marker_Type, pr.PRF_Diff_Marker_Size);
            else
                pic.Line_Series(pf.x.data(), d.data(), pf.npts, pr.PRF_Diff_Colour,
                                pr.PRF_Diff_Line_Style, pr.PRF_Diff_Pitch);
        }
        if (s.Show_Reflections && e.nphases > 0 && e.refl_pos && e.refl_phase) {
            static const int Refl_Colour_Table[20] = {
                0,
                RGB(0, 255, 0),    RGB(255, 0, 0),    RGB(0, 0, 255),   RGB(255, 255, 0),
                RGB(255, 0, 255),  RGB(0, 255, 255),  RGB(0, 0, 0),     RGB(31, 131, 184),
                RGB(0, 0, 191),    RGB(234, 234, 0),  RGB(255, 62, 62), RGB(255, 0, 0),
                RGB(249, 87, 9),   RGB(206, 86, 0),   RGB(28, 209, 67), RGB(179, 21, 0),
                RGB(7, 178, 1),    RGB(41, 130, 0),   RGB(75, 46, 10)};
            const bool distance = quarnel::Trimmed(pf.scat_var) == "Distance";
            for (int r = 1; r <= e.nrefl; ++r) {
                // Keeps the index within the tick tables; a phase number above the maximum falls
                // in the last row.
                const int f = std::clamp((*e.refl_phase)(r), 1, Max_Prf_Phases);
                const float at = (*e.refl_pos)(r);
                // Phase 1 takes the preference's colour and each further phase one of its
                // own, so that their rows can be told apart.
                int colour = Phase_Tick_Colour(f, pr.PRF_Refl_Colour);
                if (distance) {
                    // Yields an index from 1 to 19, so entry 0 of the table is never used: code 23
                    // gives 3, while 20 and negative codes give 1.
                    int c = (*e.refl_code)(r) % 20;
                    if (c <= 0) c = 1;
                    colour = Refl_Colour_Table[c];
                }
                pic.Segment(at, g.Refl_Band_Base + g.Tick_Top[static_cast<std::size_t>(f)], at,
                            g.Refl_Band_Base + g.Tick_Bottom[static_cast<std::size_t>(f)], colour,
                            pr.PRF_Refl_Pitch);
            }
        }
    }
    if (s.View_Target) {
        // The cross follows the drawing units, whereas the two rectangles have fixed corners
        // centred on (600, 400). All of them share one centre only when the units are 1200 by 800.
        pic.Units_Line(0.5 * ux, a[1] * uy, 0.5 * ux, a[3] * uy, 0, 1);
        pic.Units_Line(a[0] * ux, 0.5 * uy, a[2] * ux, 0.5 * uy, 0, 1);
        pic.Outline_Rectangle(500, 320, 700, 480, 0, 1);
        pic.Outline_Rectangle(400, 240, 800, 560, 0, 1);
    }
    // Drawn after the curves so that they do not cover the frame.
    pic.Outline_Rectangle(a[0] * ux, a[1] * uy, a[2] * ux, a[3] * uy, 0, 2);
    const Text_Setting& tl = pr.G2D_Text[4];
    // Rows go down by 0.02 from 0.8, so the 32nd lies at 0.18 of the height; with more files the
    // legend is left out altogether. Unselected profiles still get a row.
    if (tl.Position != 1 && s.nperfiles <= 32) {
        const double x = (tl.Position == 2 ? 0.18 : tl.Position == 3 ? 0.7 : 0.87) * ux;
        for (int m = 1; m <= n; ++m) {
            const Curve_Style& c = pr.Curve[static_cast<std::size_t>((m - 1) % 12 + 1)];
            const double y = (0.8 - 0.02 * (m - 1)) * uy;
            pic.Units_Line(x, y, x + 0.03 * ux, y, c.Line_Colour, 1);
            winkit::Text_Look l = Text_Look_Of(tl, 'L');
            l.colour = c.Line_Colour;
            pic.Text(std::string(quarnel::Trimmed(s.Extras[m].filename)), x + 0.035 * ux, y, l);
        }
    }
    Show_Graph_Bitmap();
}

// Replaces the graph's picture but changes neither the mode nor the limits.
void Draw_Title_Screen() {
    Graph_State& g = Graph();
    new_picture();
    winkit::Graphics_Surface& pic = *g.Graph_Bitmap;
    const Plot_Preferences& pr = Pref();
    pic.Clear(pr.Title_Background);
    const float w = g.Units_XMax, h = g.Units_YMax;
    // Each text centred at half the width, in the fixed-pitch face of the plot's first font,
    // its characters sized as fractions of the picture (the whole picture is the drawing area).
    auto text = [&](const std::string& t, int style, double width, double height, double y) {
        winkit::Text_Look l;
        l.colour = pr.Title_Foreground;
        l.font = 1;
        l.style = style;
        // The size is derived from the height fraction, 0.04 giving 20, and the explicit character
        // width and height are passed along with it.
        l.size = static_cast<int>(height * 500.0);
        l.char_width = width;
        l.char_height = height;
        pic.Text(t, 0.5 * w, y * h, l);
    };
    const Workbench_Setup& ws = Setup();
    text(std::string(quarnel::Trimmed(ws.Program_Name)), 2, 0.05, 0.07, 0.6);
    text(std::string(quarnel::Trimmed(ws.Title_Line1)), 6, 0.02, 0.04, 0.5);
    text(std::string(quarnel::Trimmed(ws.Title_Line2)), 6, 0.02, 0.04, 0.45);
    text(std::string(quarnel::Trimmed(ws.Program_Version)) + "  " +
             std::string(quarnel::Trimmed(ws.Program_Date)),
         2, 0.015, 0.03, 0.2);
    Show_Graph_Bitmap();
}

// The first phase takes the colour given. The others go through the list in turn and start over at
// its end: with nine colours free, phase 2 and phase 11 are both blue.
int Phase_Tick_Colour(int phase, int first) {
    // Dark and saturated colours, readable on the plot's light backgrounds; red is left to
    // the highlighted reflections under the cursor.
    static const int others[] = {RGB(0, 0, 255),  RGB(255, 0, 255), RGB(0, 0, 0),
                                 RGB(249, 87, 9), RGB(0, 160, 160), RGB(128, 0, 128),
                                 RGB(128, 64, 0), RGB(0, 0, 128),   RGB(96, 96, 96)};
    if (phase <= 1) return first;
    // A colour equal to the first phase's is passed over.
    std::vector<int> free;
    for (int c : others)
        if (c != first) free.push_back(c);
    // The list cannot be empty: the nine colours all differ, so at most one is passed over and the
    // remainder is well defined.
    return free[static_cast<std::size_t>(phase - 2) % free.size()];
}

// Repaints without touching limits, mode or selections, so a zoom survives.
void Redraw_Graph() {
    Graph_State& g = Graph();
    const std::string mode(quarnel::Trimmed(g.Graph_Mode));
    if (mode == "none" || Store().nperfiles == 0) {
        Draw_Title_Screen();
        return;
    }
    // A series view that has redrawn itself reports true, and nothing more is to be done.
    if (Redraw_Series_View(mode)) return;
    // The contour and 3-D views keep the picture they have.
    if (mode != "single" && mode != "multi" && mode != "calculation") return;
    // Makes a new picture, so marks laid over the former one on the window have to be put back
    // afterwards.
    plot_graph2d(Store().nperfiles, g.Plot_Xmin, g.Plot_Xmax, g.Plot_Ymin, g.Plot_Ymax);
    // The clicks of the calculation modes and the marks of HKL Gen lie over the picture, on
    // the window.
    if (mode == "calculation" || g.CalcMode == 4) Refresh_Graph();
}

}  // namespace tervisk
