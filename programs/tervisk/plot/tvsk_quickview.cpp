/*
 * Keeps a small second window that browses the PRF files of one folder, plots one at a time and
 * can hand the shown profile to the main window. Quick_View_Command opens the window, whose
 * buttons go to ihand_winqvprf and whose pointer events go to the mouse handler; both work on the
 * single Quick_View() state. Choosing a folder fills the file list, and show_file then loads the
 * entry at the one-based Index and draws it. Plots go through Draw_Quick_View_Plot, which records
 * the limits it was given so that later pointer positions can be turned back into data values.
 */
#include "plot/tvsk_quickview.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "base/tvsk_preferences.h"
#include "base/tvsk_setup.h"
#include "base/tvsk_shell.h"
#include "base/tvsk_text.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/strings_core.h"
#include "plot/tvsk_graphics.h"
#include "profiles/tvsk_prf.h"
#include "profiles/tvsk_xspace.h"
#include "winkit/winkit.h"
#include "winkit/winkit_menu_window.h"
#include "winkit/winkit_resource_dialog.h"
#include "winkit/winkit_services.h"

namespace tervisk {

namespace fs = std::filesystem;
namespace rt = quarnel::runtime;

// One state for the whole program, built on the first call. The window handlers capture nothing
// and reach it through here, so there can be only one quick view at a time.
Quick_View_State& Quick_View() {
    static Quick_View_State q;
    return q;
}

namespace {

// Cmd_Quick_View is enabled and disabled in the main shell; the other ids belong to the buttons of
// the quick view window itself.
constexpr int Cmd_Directory = 40127, Cmd_Previous = 40103, Cmd_Next = 40131, Cmd_To_Main = 40126,
              Cmd_Close = 40114, Cmd_Quick_View = 40030;

void enable(int id, bool on) { winkit::Set_Menu_Window_Enabled(Quick_View().Window, id, on); }
void status(int part, const std::string& text) { winkit::Set_Menu_Window_Status(Quick_View().Window, part, text); }

// A fresh surface of the window's present size, but at least 50 by 50, so a window of 30 by 20
// still gets a 50 by 50 surface. Its coordinate units come from the main graph, which lets drawing
// code place things by Units_XMax and Units_YMax whatever the window size.
std::unique_ptr<winkit::Graphics_Surface> new_bitmap() {
    const winkit::Pane_Size size = winkit::Menu_Window_Size(Quick_View().Window);
    const Graph_State& g = Graph();
    return std::make_unique<winkit::Graphics_Surface>(
        std::max(size.width, 50), std::max(size.height, 50), g.Units_XMax, g.Units_YMax);
}

void show_bitmap() {
    Quick_View_State& q = Quick_View();
    if (q.Bitmap) winkit::Show_In_Menu_Window(q.Window, *q.Bitmap);
}

std::string path_of(const std::string& name) {
    return Quick_View().Directory + Setup().Separator + name;
}

// The pointer (fractions of the window) in data units of the last view.
void to_data(double fx, double fy, double& x, double& y) {
    // Inverse of the mapping in draw_band: the plot area edges a[0] and a[2] correspond to the
    // view's xmin and xmax. With an area from 0.1 to 0.9 and a view of 10 to 90, fx = 0.5 gives 10
    // + 0.5 * 80 = 50. Positions outside the area are not clamped and give values beyond the view.
    const Quick_View_State& q = Quick_View();
    const auto& a = Graph().Plot_Area;
    x = q.Last_View[0] + (fx - a[0]) / (a[2] - a[0]) * (q.Last_View[1] - q.Last_View[0]);
    y = q.Last_View[2] + (fy - a[1]) / (a[3] - a[1]) * (q.Last_View[3] - q.Last_View[2]);
}

// Index must lie in 1 .. Files.size() here, since it is not checked; callers set or test it first.
// The read overwrites the shared Profile and Extras, so everything drawn or copied afterwards
// concerns this file.
void show_file() {
    Quick_View_State& q = Quick_View();
    const std::string name = q.Files[static_cast<std::size_t>(q.Index - 1)];
    std::string message;
    Read_PRF_File(path_of(name), q.Profile, q.Extras, message);
    q.Current_File = path_of(name);
    status(1, std::string(quarnel::Trimmed(q.Extras.filepath)) + Setup().Separator +
                  std::string(quarnel::Trimmed(q.Extras.filename)));
    status(2, "( " + std::to_string(q.Index) + " / " +
                  std::string(quarnel::Trimmed_Both(q.Count_Text)) + " )");
    const Diffraction_Pattern& p = q.Profile;
    const float span = p.ymax - p.ymin;
    // A fifth of the intensity span is added below the data to make room for the reflection ticks
    // and the difference curve. Intensities from 0 to 1000 give a view from -200 to 1000.
    q.Full_View = {p.xmin, p.xmax, p.ymin - 0.2f * span, p.ymax};
    q.Current_View = q.Full_View;
    Draw_Quick_View_Plot(q.Current_View[0], q.Current_View[1], q.Current_View[2], q.Current_View[3]);
}

void choose_directory() {
    Quick_View_State& q = Quick_View();
    q.Directory.clear();
    const auto chosen = winkit::Directory_Dialog("Select Directory to Search");
    if (!chosen || quarnel::Trimmed(*chosen).empty()) return;
    // The folder and the names whole: one cut at a fixed width names another.
    q.Directory = std::string(quarnel::Trimmed(*chosen));
    while (q.Directory.size() > 1 && q.Directory.back() == Setup().Separator) q.Directory.pop_back();
    q.Files.clear();
    q.Current_File.clear();
    q.Unreadable.clear();
    std::vector<std::string> listed;
    // With the error code, a folder that cannot be opened gives an empty loop instead of an
    // exception, and ends in the "No PRF file" message below.
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(q.Directory, ec)) {
        const std::string name = entry.path().filename().string();
        std::error_code e2;
        // The extension is compared without regard to case, so "A.PRF" counts; a file named just
        // ".prf" has only four characters and is left out.
        if (entry.is_regular_file(e2) && name.size() > 4 &&
            quarnel::Lower_Case(name.substr(name.size() - 4)) == ".prf")
            listed.push_back(name);
    }
    if (listed.empty()) {
        Show_Error("No PRF file in the selected directory");
        return;
    }
    // The listing in name order; only the first 50 are read.
    std::sort(listed.begin(), listed.end());
    // The order is plain string order, so "a10.prf" comes before "a2.prf", and that decides which
    // files fall beyond the limit.
    if (listed.size() > Max_Quick_View_Files) listed.resize(Max_Quick_View_Files);
    // Every file is read once to know whether it is one the reader takes.
    winkit::Show_Note_Window("Quick View PRF", "Reading " + std::to_string(listed.size()) + " PRF files ...");
    // These reads go into the shared Profile as well, so after the loop it holds whatever was read
    // last; show_file has to read the first file again before it is drawn.
    for (const std::string& name : listed) {
        std::string message;
        if (Read_PRF_File(path_of(name), q.Profile, q.Extras, message))
            q.Files.push_back(name);
        else
            q.Unreadable += std::string(1, CR) + name;
    }
    winkit::Hide_Note_Window();
    show_bitmap();
    if (q.Files.size() < listed.size())
        winkit::WMessageBox(winkit::Buttons_OK, winkit::Icon_Information, 1,
                            std::string("Unknown format files:") + CR + q.Unreadable, "Attention");
    const int n = static_cast<int>(q.Files.size());
    // Two digits are enough for the file limit above; a limit over 99 would need a wider format.
    // show_file trims the padding.
    q.Count_Text = rt::Format_Text("(i2)", n);
    if (n == 0) {
        enable(Cmd_Previous, false);
        enable(Cmd_Next, false);
        // Index 0 means no file: the mouse handler then ignores events and a resize draws the
        // empty page.
        q.Index = 0;
        Show_Error("No valid PRF file in the selected directory");
        return;
    }
    q.Index = 1;
    enable(Cmd_Previous, false);
    enable(Cmd_Next, n >= 2);
    enable(Cmd_To_Main, true);
    show_file();
    // Tracking starts after the first plot is drawn, because the mouse handler converts positions
    // with the limits that drawing records.
    winkit::Track_Menu_Window_Mouse(q.Window, true);
}

void copy_to_main() {
    Quick_View_State& q = Quick_View();
    Profile_Store& st = Store();
    // Only the modes listed here can take a further profile; in any other mode the user gets a
    // warning and the main window stays as it is.
    const std::string mode(quarnel::Trimmed(Graph().Graph_Mode));
    if (mode != "single" && mode != "multi" && mode != "none") {
        winkit::WMessageBox(winkit::Buttons_OK, winkit::Icon_Exclamation, 1,
                            std::string("Unable to add profile to main") + CR +
                                "window in mode 2D contour, 3D, 3D Surf" + CR + "or fitting",
                            "Warning");
        return;
    }
    // The check may convert the profile into the main window's space: it works on a copy.
    Diffraction_Pattern p;
    Profile_Extras e;
    Copy_Profile(q.Profile, p);
    Copy_Profile_Extra(q.Extras, e);
    std::string message;
    // A true result means the profile does not fit the main window, and the message says why.
    // Nothing in the store has been touched yet.
    if (Check_XSpace_Compatibility(p, e, message)) {
        Show_Error(message);
        return;
    }
    // The main window keeps one PRF profile as the active one. When it already has one, the copy
    // may only replace that slot, after a Yes; a No leaves the store unchanged, and no second PRF
    // is added.
    if (st.PRF_Loaded) {
        // Slots are numbered from 1 to nperfiles, so 0 or a number past the count is refused
        // before it is used as an index.
        const int k = st.ProfilePRFactive;
        if (k < 1 || k > st.nperfiles) {
            Show_Error("Fault /tvsk_win_qvprf/ihand_winqvprf/20");
            return;
        }
        const std::string question = std::string("The main window contain a PRF profile:") + CR +
                                     CR + std::string(quarnel::Trimmed(st.Extras[k].filename)) +
                                     CR + CR + "Do you want overwrite this profile?";
        if (winkit::WMessageBox(winkit::Buttons_Yes_No, winkit::Icon_Question, 2, question, "Warning") ==
            winkit::Result_Yes_Or_OK) {
            Copy_Profile(p, st.Profiles[k]);
            Copy_Profile_Extra(e, st.Extras[k]);
            Plot_ReMake();
        }
        return;
    }
    if (st.nperfiles + 1 > Max_Profiles) {
        Show_Error("The maximum number of profiles is reached: the file is not copied");
        return;
    }
    st.PRF_Loaded = true;
    // The raised count is also the index of the new slot: with 2 profiles loaded it becomes 3 and
    // the copy goes to Profiles[3], which then becomes the active PRF.
    st.nperfiles += 1;
    Copy_Profile(p, st.Profiles[st.nperfiles]);
    Copy_Profile_Extra(e, st.Extras[st.nperfiles]);
    st.ProfilePRFactive = st.nperfiles;
    Plot_ReMake();
}

// The plot of the last view again with the rubber band over it, in yellow.
void draw_band() {
    Quick_View_State& q = Quick_View();
    const auto v = q.Last_View;
    // Redrawing the whole plot on a new surface is what removes the band of the previous pointer
    // position; without it the rectangles would pile up.
    Draw_Quick_View_Plot(v[0], v[1], v[2], v[3]);
    const Graph_State& g = Graph();
    const auto& a = g.Plot_Area;
    // From data units to surface units: first the fraction of the window, as in to_data but
    // reversed, then times the surface's unit range.
    auto ux = [&](double x) { return (a[0] + (x - v[0]) / (v[1] - v[0]) * (a[2] - a[0])) * g.Units_XMax; };
    auto uy = [&](double y) { return (a[1] + (y - v[2]) / (v[3] - v[2]) * (a[3] - a[1])) * g.Units_YMax; };
    q.Bitmap->Outline_Rectangle(ux(q.Band_X0), uy(q.Band_Y0), ux(q.Band_X1), uy(q.Band_Y1),
                                RGB(255, 255, 0), 1);
    // The plot call above has already shown the surface, but without the band, so it has to be
    // shown again.
    show_bitmap();
}

void mouse(winkit::Pane_Event e, double fx, double fy) {
    Quick_View_State& q = Quick_View();
    // Without a loaded file there is no view to convert positions with.
    if (q.Files.empty() || q.Index < 1) return;
    double x = 0, y = 0;
    to_data(fx, fy, x, y);
    switch (e) {
        case winkit::Pane_Event::Left_Press:
            q.Band_Active = true;
            // Both corners start at the pressed point, so the band has no extent until the pointer
            // moves.
            q.Band_X0 = q.Band_X1 = x;
            q.Band_Y0 = q.Band_Y1 = y;
            return;
        case winkit::Pane_Event::Mouse_Move: {
            const auto& v = q.Last_View;
            // The read-out is given only inside the plotted limits; over the margins both status
            // fields are emptied.
            q.Read_Out = x >= v[0] && x <= v[1] && y >= v[2] && y <= v[3];
            if (q.Read_Out) {
                status(3, std::string(quarnel::Trimmed(
                              "X= " + std::string(quarnel::Trimmed_Both(
                                          rt::Format_Text("(f12.4)", static_cast<float>(x)))))));
                status(4, "Y= " + std::string(quarnel::Trimmed_Both(
                                      rt::Format_Text("(f12.1)", static_cast<float>(y)))));
            } else {
                status(3, "");
                status(4, "");
            }
            if (q.Band_Active) {
                q.Band_X1 = x;
                q.Band_Y1 = y;
                draw_band();
            }
            return;
        }
        case winkit::Pane_Event::Left_Release:
            // A release without a press seen by this window, such as one begun elsewhere, must not
            // zoom.
            if (!q.Band_Active) return;
            q.Band_Active = false;
            q.Band_X1 = x;
            q.Band_Y1 = y;
            // Only the horizontal extent decides, in data units. A drag from 20.00 to 20.01 counts
            // as a click and merely redraws the last view, which wipes the band; so does a purely
            // vertical drag. From 20 to 25 it zooms.
            if (std::abs(q.Band_X1 - q.Band_X0) > 0.02) {
                // Taking the smaller and larger of each pair lets the user drag in any direction
                // and still gives limits in rising order.
                q.Current_View = {static_cast<float>(std::min(q.Band_X0, q.Band_X1)),
                                  static_cast<float>(std::max(q.Band_X0, q.Band_X1)),
                                  static_cast<float>(std::min(q.Band_Y0, q.Band_Y1)),
                                  static_cast<float>(std::max(q.Band_Y0, q.Band_Y1))};
                Draw_Quick_View_Plot(q.Current_View[0], q.Current_View[1], q.Current_View[2], q.Current_View[3]);
            } else {
                Draw_Quick_View_Plot(q.Last_View[0], q.Last_View[1], q.Last_View[2], q.Last_View[3]);
            }
            return;
        case winkit::Pane_Event::Right_Press:
            // Right press undoes all zooming at once, back to the limits show_file computed; there
            // is no stepwise history.
            q.Current_View = q.Full_View;
            Draw_Quick_View_Plot(q.Current_View[0], q.Current_View[1], q.Current_View[2], q.Current_View[3]);
            return;
        default: return;
    }
}

}  // namespace

void Draw_Quick_View_Empty() {
    Quick_View_State& q = Quick_View();
    q.Bitmap = new_bitmap();
    q.Bitmap->Clear(winkit::Colour_White);
    winkit::Text_Look l;
    l.colour = winkit::Colour_Black;
    l.justify = 'C';
    const Graph_State& g = Graph();
    q.Bitmap->Text("Select the directory to view", 0.5 * g.Units_XMax, 0.5 * g.Units_YMax, l);
    show_bitmap();
}

// Draws the loaded profile within the given limits, from back to front: background, excluded
// regions, observed points, calculated and difference curves, reflection ticks, then scales and
// titles. Later items cover earlier ones, so the order matters.
void Draw_Quick_View_Plot(float xmin, float xmax, float ymin, float ymax) {
    Quick_View_State& q = Quick_View();
    const Plot_Preferences& pr = Pref();
    const Graph_State& g = Graph();
    q.Last_View = {xmin, xmax, ymin, ymax};
    if (!(xmax > xmin)) xmax = xmin + 1;
    if (!(ymax > ymin)) ymax = ymin + 1;
    // Replaces and frees the previous surface, so no reference to the old one may be kept across a
    // call of this method.
    q.Bitmap = new_bitmap();
    winkit::Graphics_Surface& pic = *q.Bitmap;
    const float ux = g.Units_XMax, uy = g.Units_YMax;
    const auto& a = g.Plot_Area;
    pic.Clear(pr.QV_Background);
    pic.Fill_Rectangle(a[0] * ux, a[1] * uy, a[2] * ux, a[3] * uy, pr.QV_Foreground);
    pic.Set_Plot_Area(a[0], a[1], a[2], a[3]);
    // Series and segments below are given in data units and depend on the area and limits set
    // here, while rectangles and texts are placed in surface units, hence their factors ux and uy.
    pic.Set_Data_Units(xmin, xmax, ymin, ymax);
    const Diffraction_Pattern& p = q.Profile;
    const Profile_Extras& e = q.Extras;
    if (pr.QV_Show_Excluded)
        for (int j = 1; j <= e.nexcl; ++j) {
            // Each region is cut to the view before painting. In a view of 20 to 40, a region of
            // 10 to 25 is painted from 20 to 25; one of 50 to 60 gets a right edge left of its
            // left edge and is skipped.
            const double x1 = a[0] * ux + (std::max(e.excl_min[j], xmin) - xmin) / (xmax - xmin) * (a[2] - a[0]) * ux;
            const double x2 = a[0] * ux + (std::min(e.excl_max[j], xmax) - xmin) / (xmax - xmin) * (a[2] - a[0]) * ux;
            if (x2 > x1) pic.Fill_Rectangle(x1, a[1] * uy, x2, a[3] * uy, pr.QV_Excluded_Colour);
        }
    // For this kind the calculated and difference values are drawn as markers, and the observed
    // points are not joined by a line.
    const bool mono =
        quarnel::Trimmed(e.kind.substr(0, std::min<std::size_t>(10, e.kind.size()))) == "MONO";
    const float span = p.ymax - p.ymin;
    // Zero level of the difference curve, below the data: for intensities of 0 to 1000 it lies at
    // -140, inside the -200 that the full view reaches down to.
    const float offset = p.ymin - 0.14f * span;
    if (p.npts > 0 && p.x.allocated() && p.y.allocated()) {
        const Curve_Style& c = pr.Curve[1];
        pic.Marker_Series(p.x.data(), p.y.data(), p.npts, c.Marker_Colour, c.Marker_Type, c.Marker_Size);
        // A negative line style means markers only.
        if (!mono && c.Line_Style >= 0)
            pic.Line_Series(p.x.data(), p.y.data(), p.npts, c.Line_Colour, c.Line_Style, c.Line_Pitch);
        if (p.ycalc.allocated()) {
            if (mono)
                pic.Marker_Series(p.x.data(), p.ycalc.data(), p.npts, pr.PRF_Calc_Colour,
                                  pr.PRF_Calc_Marker_Type, pr.PRF_Calc_Marker_Size);
            else
                pic.Line_Series(p.x.data(), p.ycalc.data(), p.npts, pr.PRF_Calc_Colour,
                                pr.PRF_Calc_Line_Style, pr.PRF_Calc_Pitch);
            std::vector<float> d(static_cast<std::size_t>(p.npts));
            // The profile arrays count from 1 and the vector from 0, hence the shift. Where
            // observed and calculated agree, the curve lies exactly on offset.
            for (int j = 1; j <= p.npts; ++j) d[static_cast<std::size_t>(j - 1)] = p.y(j) - p.ycalc(j) + offset;
            if (mono)
                pic.Marker_Series(p.x.data(), d.data(), p.npts, pr.PRF_Diff_Colour, pr.PRF_Diff_Marker_Type,
                                  pr.PRF_Diff_Marker_Size);
            else
                pic.Line_Series(p.x.data(), d.data(), p.npts, pr.PRF_Diff_Colour, pr.PRF_Diff_Line_Style,
                                pr.PRF_Diff_Pitch);
        }
    }
    if (e.refl_pos && e.refl_phase)
        for (int r = 1; r <= e.nrefl; ++r) {
            const float x = (*e.refl_pos)(r);
            if (!(x > xmin && x < xmax)) continue;
            const int k = (*e.refl_phase)(r);
            // Each phase gets its own row of ticks, one below the other when offset is negative.
            // With offset = -140, phase 1 runs from -42 to -53.9 and phase 2 from -56 to -67.9.
            const double y1 = offset * (0.3 + 0.1 * (k - 1));
            double y2 = offset * (0.385 + 0.1 * (k - 1));
            // A tick that starts at or below the lower limit is dropped; one that only ends there
            // is shortened to the limit.
            if (y1 <= ymin) continue;
            if (y2 <= ymin) y2 = ymin;
            pic.Segment(x, y1, x, y2, winkit::Colour_Green, 1);
        }
    winkit::Text_Look sx;
    sx.colour = pr.G2D_Scale[1].Colour;
    sx.size = pr.G2D_Scale[1].Size;
    pic.X_Scale(sx);
    winkit::Text_Look sy;
    sy.colour = pr.G2D_Scale[2].Colour;
    sy.size = pr.G2D_Scale[2].Size;
    pic.Y_Scale(sy);
    const std::string var(quarnel::Trimmed(p.scat_var));
    std::string xt, yt;
    // Any other variable leaves both axis titles empty.
    if (var == "2theta") xt = "2Theta", yt = "Intensity (arb. units)";
    else if (var == "TOF") xt = "TOF (usec)", yt = "Intensity (arb. units)";
    else if (var == "mono") xt = "Intensity (arb. units)", yt = "Fcalc. - Fobs.";
    winkit::Text_Look l;
    l.colour = pr.G2D_Text[2].Colour;
    pic.Text(xt, 0.5 * (a[0] + a[2]) * ux, 0.04 * uy, l);
    // The same text look is reused, turned upright for the vertical axis; the horizontal title
    // must therefore be drawn before this.
    l.angle = 90;
    l.colour = pr.G2D_Text[3].Colour;
    pic.Text(yt, 0.04 * ux, 0.5 * (a[1] + a[3]) * uy, l);
    show_bitmap();
}

void Open_Quick_View_PRF() {
    Quick_View_State& q = Quick_View();
    auto b = [](int id, const char* tip) {
        winkit::Menu_Item i;
        i.id = id;
        i.text = tip;
        return i;
    };
    winkit::Menu_Window_Handlers h;
    h.command = [](int id) { ihand_winqvprf(id); };
    h.pane = [](winkit::Pane_Event e, double x, double y) {
        Quick_View_State& qv = Quick_View();
        // The surface has the size of the window, so a resize needs a new drawing. Using
        // Current_View keeps the zoom the user had chosen.
        if (e == winkit::Pane_Event::Resized) {
            if (!qv.Files.empty() && qv.Index >= 1)
                Draw_Quick_View_Plot(qv.Current_View[0], qv.Current_View[1], qv.Current_View[2], qv.Current_View[3]);
            else
                Draw_Quick_View_Empty();
            return;
        }
        mouse(e, x, y);
    };
    h.close_request = [] { Close_Quick_View(true); };
    // The handle must be stored before the calls below, since enable and the drawing code find the
    // window through it.
    q.Window = winkit::Open_Menu_Window(
        "Quick View PRF Window", 400, 300, {},
        {b(Cmd_Directory, "Select the directory to view"), b(0, ""), b(Cmd_Previous, "Previous PRF file"),
         b(Cmd_Next, "Next PRF file"), b(0, ""), b(Cmd_To_Main, "Set PRF file to Main Window"), b(0, ""),
         b(Cmd_Close, "Close QuickView PRF window")},
        4, h);
    // Nothing can be stepped through or copied until a folder has been read; choose_directory
    // switches these buttons on.
    enable(Cmd_Previous, false);
    enable(Cmd_Next, false);
    enable(Cmd_To_Main, false);
    Draw_Quick_View_Empty();
}

void ihand_winqvprf(int command) {
    Quick_View_State& q = Quick_View();
    const int n = static_cast<int>(q.Files.size());
    switch (command) {
        case Cmd_Directory: choose_directory(); return;
        case Cmd_Previous:
            // The range is tested here as well as by the disabled buttons, so Index cannot step
            // below 1 or, in the next case, past the number of files.
            if (q.Index <= 1) return;
            // Having moved back, there is a later file again, so Next becomes available whatever
            // it was before.
            enable(Cmd_Next, true);
            --q.Index;
            enable(Cmd_Previous, q.Index > 1);
            show_file();
            return;
        case Cmd_Next:
            if (q.Index >= n) return;
            enable(Cmd_Previous, true);
            ++q.Index;
            enable(Cmd_Next, q.Index < n);
            show_file();
            return;
        case Cmd_To_Main: copy_to_main(); return;
        case Cmd_Close: Close_Quick_View(false); return;
        default: return;
    }
}

// Undoes what Quick_View_Command did: the shell command is available again and the open flag is
// cleared. The argument has no effect, so the Close button and the window's own close request act
// alike. The file list and the loaded profile stay in the state.
void Close_Quick_View(bool close_request) {
    Quick_View_State& q = Quick_View();
    (void)close_request;
    Shell_Set_Enabled(Cmd_Quick_View, true);
    winkit::Close_Menu_Window(q.Window);
    q.Window = 0;
    Store().QuickView_Open = false;
}

// Tells the caller whether the command was this one; true also comes back when the window is
// already open and nothing is done.
bool Quick_View_Command(int command) {
    if (command != Cmd_Quick_View) return false;
    // The flag alone is not enough: if it is set but the window no longer exists, a new one is
    // opened.
    if (Store().QuickView_Open && winkit::Menu_Window_Open(Quick_View().Window)) return true;
    Shell_Set_Enabled(Cmd_Quick_View, false);
    Store().QuickView_Open = true;
    Open_Quick_View_PRF();
    return true;
}

}  // namespace tervisk
