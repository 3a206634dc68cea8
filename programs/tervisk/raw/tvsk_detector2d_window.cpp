/*
 * Runs the area-detector window from opening to closing and draws what its pane shows: a title
 * screen, the frame image, the reciprocal map or the omega scan. Detector2D_Main opens the window
 * and the numor panel and stays in their loop; the panel's buttons and fields change the shared
 * Detector2D() state, and redraw turns that state into a picture. A drawing replaces the one
 * picture surface and then hands it to the window. Dialog calls act on the selected dialog, so the
 * panel, number 165, is selected again after another dialog has run. Closing passes through leave,
 * which takes the panel and window down and clears the main window's profiles.
 */
#include "raw/tvsk_detector2d_window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/tvsk_preferences.h"
#include "base/tvsk_setup.h"
#include "base/tvsk_shell.h"
#include "messages/messages.h"
#include "numerics/strings_core.h"
#include "plot/tvsk_graphics.h"
#include "profiles/tvsk_store.h"
#include "raw/tvsk_detector2d.h"
#include "raw/tvsk_detector2d_browse.h"
#include "raw/tvsk_reciprocal_volume.h"
#include "raw/tvsk_surface3d.h"
#include "winkit/winkit.h"
#include "winkit/winkit_menu_window.h"
#include "winkit/winkit_resource_dialog.h"
#include "winkit/winkit_services.h"

namespace tervisk {

namespace {

constexpr int Picture_Width = 1000, Picture_Height = 650;
constexpr double Units_X = 1000.0, Units_Y = 650.0;

// While this is 0, show and status do nothing; while it is positive, Detector2D_Main does not open
// a second window.
int window = 0;
std::unique_ptr<winkit::Graphics_Surface> picture;

// One entry of the instrument list: the text goes to the combo and the status bar, the name to
// Detector_Instrument. Two entries may share a name and differ in size, as the two for W7 do; nx
// and ny are 0 where the table gives no size.
struct Instrument_Item {
    const char* text;
    const char* name;
    int nx, ny;
};
// The order here is the order of combo 1577: panel_opened fills it from this table and
// field_changed looks its 1-based choice up in it, so choice 3 is the 32 by 32 W7.
const std::vector<Instrument_Item>& instruments() {
    static const std::vector<Instrument_Item> t = {
        {"*** Select Instrument ***", "", 0, 0}, {"P6V", "P6V", 3200, 128},
        {"W7", "W7", 32, 32},                    {"W7new", "W7", 128, 128},
        {"H63", "H63", 32, 32},                  {"J26", "J26", 640, 256},
        {"QUELBAR", "QUELBAR", 0, 0},            {"2D_MATRIX", "2DMatrix", 0, 0}};
    return t;
}

// Mixes two colours channel by channel, t being the share of b. Outside 0 to 1 it is clamped,
// which keeps each channel within 0 to 255; halfway between 0 and 255 a channel becomes 128.
int blend(int a, int b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    auto ch = [&](int shift) {
        const int ca = (a >> shift) & 255, cb = (b >> shift) & 255;
        return static_cast<int>(std::lround(ca + (cb - ca) * t)) << shift;
    };
    return ch(0) | ch(8) | ch(16);
}

// Text sizes are fractions of the picture's height, so 0.04 gives 26; the floor of 6 keeps a very
// small fraction legible, 0.005 giving 3.25 and then 6.
winkit::Text_Look look(int colour, double size, char justify = 'C', double angle = 0.0) {
    winkit::Text_Look l;
    l.colour = colour;
    l.size = std::max(6, static_cast<int>(std::lround(size * Picture_Height)));
    l.justify = justify;
    l.angle = angle;
    return l;
}

// Without an open window the picture is still made and kept, and only its display is skipped.
void show() {
    if (window > 0 && picture) winkit::Show_In_Menu_Window(window, *picture);
}

void title_screen() {
    picture =
        std::make_unique<winkit::Graphics_Surface>(Picture_Width, Picture_Height, Units_X, Units_Y);
    picture->Clear(RGB(255, 255, 255));
    const int blue = RGB(0, 0, 255);
    const Workbench_Setup& s = Setup();
    picture->Text(s.Program_Name, 0.5 * Units_X, 0.6 * Units_Y, look(blue, 0.07));
    picture->Text("2D/3D Image Visualisation of 2D-detectors", 0.5 * Units_X, 0.5 * Units_Y,
                  look(blue, 0.04));
    picture->Text(std::string(quarnel::Trimmed(s.Program_Version)) + "  " +
                      std::string(quarnel::Trimmed(s.Program_Date)),
                  0.5 * Units_X, 0.2 * Units_Y, look(blue, 0.03));
    show();
}

void status(int part, const std::string& text) {
    if (window > 0) winkit::Set_Menu_Window_Status(window, part, text);
}

// Writes to the selected dialog, which must be the numor panel.
void show_numor_fields() {
    const Detector2D_State& d = Detector2D();
    winkit::Dlg_Put_Integer(1585, d.Current_Numor_Number);
    winkit::Dlg_Put_Integer(1586, d.Current_Frame);
}

// A reference into the shared view state, not a copy: a mode set through Detector2D_View()
// elsewhere is seen by the next redraw.
int& view_mode = Detector2D_View().Detector_View_Mode;  // 0 the frame image, 1 the omega scan

// Plots one value per frame against the frame numbers 1 to n. It indexes the current numor
// directly, so a numor must be current; redraw tests that first.
void plot_omega_scan() {
    Detector2D_State& d = Detector2D();
    const std::vector<float> v =
        Omega_Scan(d.Detector_Numors(d.Current_Numor), d.View_Frame_Count, d.Intensity_Scale);
    picture =
        std::make_unique<winkit::Graphics_Surface>(Picture_Width, Picture_Height, Units_X, Units_Y);
    winkit::Graphics_Surface& pic = *picture;
    pic.Clear(RGB(255, 255, 255));
    const int n = static_cast<int>(v.size());
    // The axis leaves a tenth of room at both ends: values from 100 to 200 give 90 to 220. Without
    // values it stays 0 to 1, and a scan of zeros gets 1 added to hi so that the axis has a
    // length.
    float lo = 0.0f, hi = 1.0f;
    if (n > 0) {
        lo = 0.9f * *std::min_element(v.begin(), v.end());
        hi = 1.1f * *std::max_element(v.begin(), v.end());
        if (hi <= lo) hi = lo + 1.0f;
    }
    pic.Set_Plot_Area(0.1, 0.1, 0.9, 0.9);
    // The x axis runs at least to 2; a scan of one frame would otherwise start and end at 1.
    pic.Set_Data_Units(1.0, std::max(2, n), lo, hi);
    Note_Image_Limits(1.0f, static_cast<float>(std::max(2, n)), lo, hi);
    const int black = RGB(0, 0, 0);
    pic.Text("Omega Scan", 0.5 * Units_X, 0.94 * Units_Y, look(black, 0.04));
    pic.Text("Frames", 0.5 * Units_X, 0.03 * Units_Y, look(black, 0.04));
    pic.Text("Intensity", 0.03 * Units_X, 0.5 * Units_Y, look(black, 0.04, 'C', 90.0));
    pic.X_Scale(look(black, 0.02));
    pic.Y_Scale(look(black, 0.02));
    std::vector<float> x;
    for (int f = 1; f <= n; ++f) x.push_back(static_cast<float>(f));
    if (n > 0) pic.Line_Series(x.data(), v.data(), n, RGB(0, 0, 255), 0, 2);
    pic.Outline_Rectangle(0.1 * Units_X, 0.1 * Units_Y, 0.9 * Units_X, 0.9 * Units_Y, black, 2);
    d.Image_Shown = true;
    show();
}

// Chooses the drawing from the state, first match first: no numor, omega scan, reciprocal map,
// detector frame. The tool bar's check marks are set before the choice, so they are right on each
// of the early returns too.
void redraw() {
    Set_Tool_Bar_Checks();
    Detector2D_State& d = Detector2D();
    if (d.Current_Numor < 1) {
        title_screen();
        return;
    }
    if (view_mode == 1) {
        plot_omega_scan();
        return;
    }
    // Choosing the reciprocal view is not enough: until its volume is built, the detector image
    // below is drawn.
    if (Reciprocal().Reciprocal_View && Reciprocal().Volume_Built) {
        Build_Reciprocal_Map_Image();
        Draw_Detector_Frame(d.Image_Extent[0], d.Image_Extent[1], d.Image_Extent[2], d.Image_Extent[3]);
        return;
    }
    // The geometry is set for the current numor before the image is filled, as the last one set
    // may belong to another numor.
    Set_Numor_Geometry(d.Detector_Numors(d.Current_Numor));
    Fill_Detector_Image();
    Draw_Detector_Frame(d.Image_Extent[0], d.Image_Extent[1], d.Image_Extent[2], d.Image_Extent[3]);
}

// Handles the instrument and view combos here and then passes the change on to the browsing code
// as well. Only an instrument choice outside the table ends it early, with the instrument left as
// it was.
void field_changed(int id) {
    Detector2D_State& d = Detector2D();
    if (id == 1577) {
        const int k = winkit::Dlg_Get_Combo(1577);
        if (k < 1 || k > static_cast<int>(instruments().size())) return;
        const Instrument_Item& it = instruments()[static_cast<std::size_t>(k - 1)];
        // Name and size are stored before Setup_Detector_Image, which gets no arguments and can
        // find the new choice only in the shared state.
        d.Detector_Instrument = it.name;
        d.Detector_Nx = it.nx;
        d.Detector_Ny = it.ny;
        Setup_Detector_Image();
        status(1, std::string("Instrument: ") + it.text);
    }
    if (id == 1648) {
        Choose_Detector_View(winkit::Dlg_Get_Combo(1648));
        show_numor_fields();
        if (d.Current_Numor >= 1) redraw();
    }
    Detector2D_Browse_Field_Changed(id);
}

// Fills the combos before choosing an entry in them. The first entry of 1648, "Detector Space",
// agrees with the Reciprocal_View that Detector2D_Main has just set to false.
void panel_opened() {
    winkit::Dlg_Set_Combo_Items(1577, [] {
        std::vector<std::string> v;
        for (const auto& it : instruments()) v.push_back(it.text);
        return v;
    }());
    winkit::Dlg_Put_Combo(1577, 1);
    winkit::Dlg_Set_Combo_Items(1648, {"Detector Space", "Reciprocal Space"});
    winkit::Dlg_Put_Combo(1648, 1);
    winkit::Dlg_Put_Text(1579, Detector2D().Detector_Data_Directory);
    Numor_Panel_Opened();
}

// The numbers tie the panel to the handlers: 165 is used by Dlg_Select and Dlg_Unload, the control
// numbers by field_changed and Detector2D_Button_Pressed. A control renumbered here must be
// renumbered there.
winkit::Dialog_Resource panel() {
    using K = winkit::Dialog_Control_Kind;
    using winkit::Make_Control;
    winkit::Dialog_Resource r;
    r.number = 165;
    r.title = "Numors";
    r.controls = {Make_Control(0, K::Label, "Instrument Selection", 0, 0),
                  Make_Control(1577, K::Combo, "", 0, 1, 1, 2),
                  Make_Control(0, K::Label, "Data Directory", 1, 0),
                  Make_Control(1579, K::Edit, "", 1, 1),
                  Make_Control(1578, K::Button, "...", 1, 2),
                  Make_Control(0, K::Label, "Numor initial:", 2, 0),
                  Make_Control(1580, K::Integer, "", 2, 1),
                  Make_Control(0, K::Label, "Numor final:", 3, 0),
                  Make_Control(1581, K::Integer, "", 3, 1),
                  Make_Control(0, K::Label, "Read Numors from:", 4, 0),
                  Make_Control(1582, K::Integer, "", 4, 1),
                  Make_Control(0, K::Label, "to:", 5, 0),
                  Make_Control(1583, K::Integer, "", 5, 1),
                  Make_Control(1584, K::Button, "Read", 6, 0),
                  Make_Control(0, K::Label, "Display Numor", 7, 0),
                  Make_Control(1585, K::Integer, "", 7, 1),
                  Make_Control(0, K::Label, "Display Frames", 8, 0),
                  Make_Control(1586, K::Integer, "", 8, 1),
                  Make_Control(2022, K::Button, "<<", 9, 0),
                  Make_Control(2016, K::Button, "<", 9, 1),
                  Make_Control(2018, K::Button, ">", 9, 2),
                  Make_Control(2020, K::Button, ">>", 9, 3),
                  Make_Control(1654, K::Button, "Read UB-matrix", 10, 0),
                  Make_Control(0, K::Label, "View", 11, 0),
                  Make_Control(1648, K::Combo, "", 11, 1, 1, 2)};
    Add_Numor_Panel_Controls(r.controls);
    return r;
}

// Takes down the companion windows and the panel before the window itself, then gives the main
// window back empty: profiles cleared, mode none, title drawn.
void leave() {
    Detector2D_State& d = Detector2D();
    Close_Companion_Windows();
    winkit::Dlg_Unload(165);
    quarnel::Report_Info(" Leaving 2D mode");
    if (window > 0) winkit::Close_Menu_Window(window);
    // Detector2D_Main looks at this after its loop and calls leave only if the window is still
    // open, so the closing steps run once.
    window = 0;
    (void)d;
    Refresh_Recent_Menu();
    Clear_All_Profiles();
    Set_Mode_None();
    Draw_Title_Screen();
}

}  // namespace

int Detector2D_Window() { return window; }

void Redraw_Detector_Image() { redraw(); }

// The surface belongs to this module and is destroyed by the next drawing, so the pointer must not
// be kept across one.
const winkit::Graphics_Surface* Detector2D_Picture() {
    return picture.get();
}

// Draws the part of Image_Data between the limits: finds its columns and rows, scales colours to
// the smallest and largest value in it, colours one cell per value and lays scales and labels
// around. Contour types 1 and 2 draw level lines, 3 two colours, 4 a gradient and 5 the palette.
void Draw_Detector_Frame(float x_first, float x_last, float y_first, float y_last) {
    Detector2D_State& d = Detector2D();
    Plot_Preferences& pr = Pref();
    picture =
        std::make_unique<winkit::Graphics_Surface>(Picture_Width, Picture_Height, Units_X, Units_Y);
    winkit::Graphics_Surface& pic = *picture;
    // Columns and rows between the limits: pixels, or grid values in the reciprocal view.
    const Image_Window part = Image_Index_Window(x_first, x_last, y_first, y_last);
    // Both ends belong to the part, hence the + 1 in the counts of columns and rows below.
    const int c0 = part.c0, c1 = part.c1, r0 = part.r0, r1 = part.r1;
    const double b = 0.1, top = 0.9;
    const double left = b, right = 1.0 - b;
    pic.Clear(pr.Contour_Colours[0]);
    pic.Fill_Rectangle(left * Units_X, b * Units_Y, right * Units_X, top * Units_Y, pr.Contour_Colours[1]);
    pic.Set_Plot_Area(left, b, right, top);
    pic.Set_Data_Units(x_first, x_last, y_first, y_last);
    Note_Image_Limits(x_first, x_last, y_first, y_last);
    // The extremes are sought in the visible part alone, so a zoom spreads the colours over what
    // it shows. They start from the first cell, since starting from 0 would stretch the range of
    // an image with no value near it.
    float zmin = 0.0f, zmax = 0.0f;
    if (d.Image_Data.allocated()) {
        zmin = zmax = d.Image_Data(c0, r0);
        for (int j = r0; j <= r1; ++j)
            for (int i = c0; i <= c1; ++i) {
                zmin = std::min(zmin, d.Image_Data(i, j));
                zmax = std::max(zmax, d.Image_Data(i, j));
            }
    }
    const int nc = c1 - c0 + 1, nr = r1 - r0 + 1;
    const int type = pr.Contour_Type;
    // A flat image gets a span of 1, which avoids a division by zero and puts all its cells at the
    // lowest level.
    const double span = zmax > zmin ? zmax - zmin : 1.0;
    // A type outside 1 to 5 leaves this at 0: no cells are drawn, only the frame, scales and
    // labels.
    int n_levels = 0;
    if (type == 1 || type == 2) n_levels = 10;
    if (type == 3 || type == 4) n_levels = 2;
    if (type == 5) {
        // The levels and granularity that come back are stored in the preferences, so the next
        // drawing starts from them.
        const Custom_Contour k = Custom_Contour_Levels(zmin, zmax, pr.Contour_Levels, pr.Contour_Granularity);
        pr.Contour_Levels = k.levels;
        pr.Contour_Granularity = k.granularity;
        n_levels = k.levels;
    }
    if (d.Image_Data.allocated() && n_levels > 0) {
        // With zmin 0, zmax 100 and 10 levels, 37 falls in level 3; the maximum would give 10 and
        // is clamped to 9, the last level.
        auto level_of = [&](float v) {
            return std::clamp(static_cast<int>((v - zmin) / span * n_levels), 0, n_levels - 1);
        };
        std::vector<int> cells(static_cast<std::size_t>(nc) * static_cast<std::size_t>(nr));
        for (int j = 0; j < nr; ++j)
            for (int i = 0; i < nc; ++i) {
                const float v = d.Image_Data(c0 + i, r0 + j);
                const double t = (v - zmin) / span;
                int colour = pr.Contour_Colours[1];
                if (type == 4) colour = blend(pr.Contour_Colours[2], pr.Contour_Colours[3], t);
                else if (type == 3) colour = t < 0.5 ? pr.Contour_Colours[2] : pr.Contour_Colours[3];
                else if (type == 5) colour = pr.Contour_Palette[static_cast<std::size_t>(level_of(v))];
                else {
                    // Lines where a level passes between a pixel and its right or upper neighbour.
                    const int l = level_of(v);
                    // Looking only right and up marks one side of each boundary: in a row with
                    // levels 3, 3, 4 the second cell is coloured and the third is not. The limits
                    // on i and j keep the comparison inside the visible part.
                    const bool edge =
                        (i + 1 < nc && level_of(d.Image_Data(c0 + i + 1, r0 + j)) != l) ||
                        (j + 1 < nr && level_of(d.Image_Data(c0 + i, r0 + j + 1)) != l);
                    if (edge) colour = l == 0 ? pr.Contour_Colours[2]
                                       : l == 1 ? pr.Contour_Colours[3] : RGB(0, 0, 0);
                }
                // Cells are stored row after row, starting with row r0.
                cells[static_cast<std::size_t>(j) * static_cast<std::size_t>(nc) + static_cast<std::size_t>(i)] = colour;
            }
        // The block of cells is placed by the corners that came with its columns and rows, not by
        // the limits passed in.
        double ux1 = 0, uy1 = 0, ux2 = 0, uy2 = 0;
        pic.Data_To_Units(part.edges[0], part.edges[1], ux1, uy1);
        pic.Data_To_Units(part.edges[2], part.edges[3], ux2, uy2);
        pic.Put_Cells(ux1, uy1, ux2, uy2, nc, nr, cells.data());
    }
    const int black = RGB(0, 0, 0);
    pic.Text(std::string(quarnel::Trimmed(d.Detector_Plot_Title)), 0.5 * Units_X, 0.94 * Units_Y,
             look(black, 0.03));
    pic.Text(Image_X_Label(), 0.5 * Units_X, 0.03 * Units_Y, look(black, 0.025));
    pic.Text(Image_Y_Label(), 0.03 * Units_X, 0.5 * Units_Y, look(black, 0.025, 'C', 90.0));
    pic.X_Scale(look(black, 0.02));
    pic.Y_Scale(look(black, 0.02));
    // Drawn after the cells, which would otherwise cover the inner half of the line.
    pic.Outline_Rectangle(left * Units_X, b * Units_Y, right * Units_X, top * Units_Y, black, 2);
    d.Image_Shown = true;
    show();
}

// Runs dialog 181 over the panel. The text is turned into the matrix by Read_User_UB_Text when OK
// is pressed; Cancel leaves without reading the field.
void Edit_User_UB() {
    Detector2D_State& d = Detector2D();
    using K = winkit::Dialog_Control_Kind;
    using winkit::Make_Control;
    // The matrix is three lines, typed or pasted: a multi-line field.
    winkit::Dialog_Control text_area = Make_Control(1655, K::Text_Area, "", 2, 0, 1, 2);
    text_area.maximum = 256;
    winkit::Dialog_Resource r;
    r.number = 181;
    r.title = "Reading UB-Matrix";
    r.controls = {
        Make_Control(0, K::Label, "Busing-Levy UB-matrix (you may paste the matrix from an editor)",
                     0, 0, 1, 2),
        Make_Control(0, K::Label,
                     "The components of a*, b* and c* with respect to Cartesian axes are the "
                     "columns of the matrix",
                     1, 0, 1, 2),
        text_area, Make_Control(1, K::Button, "OK", 3, 0),
        Make_Control(2, K::Button, "Cancel", 3, 1)};
    winkit::Dialog_Handlers h;
    h.opened = [&] {
        // A matrix given by the user comes before the one of the current numor; with neither, the
        // field stays blank.
        if (d.User_UB_Given)
            winkit::Dlg_Put_Text(1655, UB_Text(d.User_UB));
        else if (d.Numors_Read && d.Current_Numor >= 1 && d.Current_Numor <= d.Detector_Numor_Count)
            winkit::Dlg_Put_Text(1655, UB_Text(d.Detector_Numors(d.Current_Numor).ub));
    };
    h.button = [&](int id) {
        // A matrix refused keeps the dialog open with what was typed, to be mended.
        if (id == 1) return Read_User_UB_Text(winkit::Dlg_Get_Text(1655));
        return id == 2;
    };
    winkit::Run_Dialog(r, h);
    winkit::Dlg_Select(165);
}

// Serves the directory, read and UB-matrix buttons and hands the others to the browsing code. The
// panel is selected first because each branch reads or writes its fields.
void Detector2D_Button_Pressed(int button) {
    Detector2D_State& d = Detector2D();
    winkit::Dlg_Select(165);
    switch (button) {
        case 1578: {
            // The typed directory is taken before the dialog opens, so cancelling keeps it; the
            // directory is then listed in both cases.
            d.Detector_Data_Directory = winkit::Dlg_Get_Text(1579);
            const auto dir = winkit::Directory_Dialog("Select Data Directory");
            if (dir) d.Detector_Data_Directory = *dir;
            winkit::Dlg_Put_Text(1579, d.Detector_Data_Directory);
            Scan_Numor_Directory_Fields(false);
            return;
        }
        case 1584: {
            int first = 0, last = 0;
            winkit::Dlg_Get_Integer(1582, first);
            winkit::Dlg_Get_Integer(1583, last);
            d.Detector_Data_Directory = winkit::Dlg_Get_Text(1579);
            // The files are listed here only if no listing exists yet; lo and hi are not used
            // afterwards.
            if (d.Directory_Files.empty()) {
                int lo = 0, hi = 0;
                Scan_Numor_Directory(d.Detector_Data_Directory, lo, hi);
            }
            // When nothing was read to show, the panel and the picture stay as they were.
            if (!Read_Numors_With_Progress(first, last)) return;
            After_Numors_Read();
            show_numor_fields();
            redraw();
            return;
        }
        case 1654: Edit_User_UB(); return;
        default: Detector2D_Browse_Button(button); return;
    }
}

// Asks about loaded profiles before touching any state, so a No changes nothing. Then it resets
// the view, opens window and panel, and returns only when the loop has ended.
void Detector2D_Main() {
    if (window > 0) return;
    if (Store().nperfiles > 0) {
        if (winkit::WMessageBox(winkit::Buttons_Yes_No, winkit::Icon_Question, 1,
                                "The loaded profiles are removed when the 2D window closes. "
                                "Open it?",
                                "Tervisk 2D") != winkit::Result_Yes_Or_OK)
            return;
    }
    Detector2D_State& d = Detector2D();
    // With no current numor the drawing is the title screen, and mouse events on the pane are
    // dropped until one is shown.
    d.Current_Numor = 0;
    d.Image_Shown = false;
    Reciprocal().Reciprocal_View = false;  // the panel opens at "Detector Space"
    view_mode = 0;
    const std::vector<winkit::Menu_Item> tools = Detector2D_Tool_Bar();
    winkit::Menu_Window_Handlers h;
    h.command = [](int id) { Detector2D_Toolbar_Command(id); };
    h.pane = [](winkit::Pane_Event e, double x, double y) {
        Detector2D_State& s = Detector2D();
        if (e == winkit::Pane_Event::Resized) {
            // The frame comes back as last drawn, zoom included.
            const auto l = Detector2D_View().Image_Limits;
            // The limits start as zeros, so the test of l[1] against l[0] rejects limits no
            // drawing has noted. An omega scan goes through redraw, which computes its axes again.
            if (s.Image_Shown && view_mode == 0 && s.Current_Numor >= 1 && l[1] > l[0])
                Draw_Detector_Frame(l[0], l[1], l[2], l[3]);
            else if (s.Image_Shown) redraw();
            else title_screen();
            return;
        }
        if (s.Current_Numor < 1) return;
        Detector2D_Pane_Event(e, x, y);
    };
    h.close_request = [] { leave(); };
    // The handle must be stored before title_screen, whose display step is skipped while window is
    // 0.
    window = winkit::Open_Menu_Window("Graphics in 2D", Picture_Width, Picture_Height, {}, tools, 4, h);
    title_screen();
    winkit::Dialog_Handlers ph;
    ph.opened = panel_opened;
    ph.button = [](int id) {
        Detector2D_Button_Pressed(id);
        // False keeps the panel open whichever button was pressed; leave is what unloads it.
        return false;
    };
    ph.changed = field_changed;
    winkit::Show_Modeless_Dialog(panel(), ph);
    winkit::Run_Menu_Window_Loop(window);
    // Covers a loop that ended without a close request; after one, window is already 0.
    if (window > 0) leave();
}

}  // namespace tervisk
