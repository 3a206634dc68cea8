/*
 * Handles the browsing of the numors that have been read: the panel's buttons and fields, the tool
 * bar, the mouse on the picture and the cross section window. The handlers change the shared
 * states of Detector2D() and Detector2D_View(), then refresh the panel and redraw. A numor step
 * goes through look_up and numor_step_tail, a frame step through step_frame. Mouse positions
 * arrive as fractions of the pane and are converted with Image_Limits, which therefore has to
 * match the range drawn. Panel calls work on the selected dialog, so dialog 165 is selected again
 * after another one was in use.
 */
#include "raw/tvsk_detector2d_browse.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <limits>
#include <memory>

#include "base/tvsk_preferences.h"
#include "base/tvsk_text.h"
#include "messages/messages.h"
#include "numerics/fixed_text.h"
#include "numerics/strings_core.h"
#include "plot/tvsk_graphics.h"
#include "plot/tvsk_pref_dialog.h"
#include "raw/tvsk_detector2d.h"
#include "raw/tvsk_detector2d_window.h"
#include "raw/tvsk_reciprocal_volume.h"
#include "raw/tvsk_surface3d.h"
#include "rawdata/current_instrument.h"
#include "rawdata/numor_paths.h"
#include "winkit/winkit_menu_window.h"
#include "winkit/winkit_resource_dialog.h"
#include "winkit/winkit_services.h"

namespace tervisk {

namespace {

using K = winkit::Dialog_Control_Kind;
using winkit::Make_Control;

// Fills with blanks or cuts to exactly n characters, so that names compare as fixed fields: omega
// in 8 becomes omega and three blanks.
std::string padded(std::string s, std::size_t n) {
    s.resize(n, ' ');
    return s;
}

// A number printed in its field, or the field's width of asterisks when it does not fit.
std::string fitted(const char* format, int width, double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, width, value);
    std::string s = buf;
    // The format takes its width as an argument. With one decimal in a width of 5, -1234.5 needs
    // seven characters and becomes five asterisks; an infinity or a NaN does so even where its
    // text would fit.
    if (static_cast<int>(s.size()) > width || !std::isfinite(value))
        s = std::string(static_cast<std::size_t>(width), '*');
    return s;
}

std::string fitted_int(long long value, int width) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%*lld", width, value);
    std::string s = buf;
    if (static_cast<int>(s.size()) > width) s = std::string(static_cast<std::size_t>(width), '*');
    return s;
}

// Guards the access to Detector_Numors(Current_Numor): the index has to lie within the records
// read and also within the list itself. Callers that may run before a read test it first.
bool current_ok() {
    const Detector2D_State& d = Detector2D();
    return d.Current_Numor >= 1 && d.Current_Numor <= d.Detector_Numor_Count &&
           d.Current_Numor <= d.Detector_Numors.extent();
}

void enable(std::initializer_list<int> ids, bool on) {
    for (int id : ids) winkit::Dlg_Enable(id, on);
}

void status(int part, const std::string& text) {
    // Without an open window the text is dropped, so callers need not test for one.
    if (Detector2D_Window() > 0) winkit::Set_Menu_Window_Status(Detector2D_Window(), part, text);
}

// The instruments of the panel's list, with what their choice sets.
struct Instrument_Choice {
    const char* text;
    // Whether pixels can be given an (h, k, l). It opens the search fields, the geometry setup and
    // the (h, k, l) readout.
    bool geometry_known;
};
// The position counts: item k of the instrument list, counted from 1, is entry k - 1 here. A new
// instrument needs the same place in both, and the bound of 8 in Detector2D_Browse_Field_Changed
// has to grow with it.
constexpr Instrument_Choice choices[] = {{"*** Select Instrument ***", false},
                                         {"P6V", true},
                                         {"W7", true},
                                         {"W7new", true},
                                         {"H63", true},
                                         {"J26", true},
                                         {"QUELBAR", false},
                                         {"2D_MATRIX", false}};

// Kept after drawing so that Cross_Section_Picture can hand it out. Each plot replaces it, which
// ends the life of a pointer obtained earlier.
std::unique_ptr<winkit::Graphics_Surface> cross_picture;
constexpr int Cross_Width = 280, Cross_Height = 220;

}  // namespace

Detector2D_View_State& Detector2D_View() {
    static Detector2D_View_State s;
    return s;
}

std::string Reflection_Line(const quarnel::Sxtal_Numor_Record& numor) {
    std::string line;
    // A q-scan shows both ends of its path with one decimal. Other scans show hkl_min alone,
    // rounded to whole numbers in fields of 4: 1, -2, 0 gives (   1  -2   0).
    if (padded(numor.scan_type, 8) == "q-scan  ") {
        line = " => Q-scan: (";
        for (float v : numor.hkl_min) line += fitted("%*.1f", 5, v);
        line += ") --> (";
        for (float v : numor.hkl_max) line += fitted("%*.1f", 5, v);
        line += ")";
    } else {
        line = " ===> hkl: (";
        for (float v : numor.hkl_min) line += fitted_int(std::llround(static_cast<double>(v)), 4);
        line += ")";
    }
    // The line is cut at 132 characters before it is trimmed.
    return std::string(quarnel::Trimmed(line.substr(0, std::min<std::size_t>(line.size(), 132))));
}

std::array<float, 4> Frame_Angles(const quarnel::Sxtal_Numor_Record& numor, int frame) {
    // Stored phi, chi, omega, 2-theta; shown 2-theta, omega, chi, phi.
    float phi = numor.angles[0], chi = numor.angles[1], omega = numor.angles[2],
          two_theta = numor.angles[3];
    auto value = [&](int row) {
        const auto& v = numor.frame_values;
        // A row or frame that the numor does not hold reads as 0 and not past the array.
        if (!v.allocated() || row > v.rows() || frame < 1 || frame > v.cols()) return 0.0f;
        return v(row, frame);
    };
    const std::string type = padded(numor.scan_type, 8);
    // The scanned angle comes from the frame's own values, the others from the numor's fixed
    // angles. Row 4 holds the moving angle of an omega or phi scan; a q-scan moves all four, in
    // rows 4 to 7. Another scan type shows the fixed angles for each frame.
    if (type == "omega   ") {
        omega = value(4);
    } else if (type == "phi     ") {
        phi = value(4);
    } else if (type == "q-scan  ") {
        two_theta = value(4);
        omega = value(5);
        chi = value(6);
        phi = value(7);
    }
    return {two_theta, omega, chi, phi};
}

std::string Angles_Text(const std::array<float, 4>& angles) {
    std::string s;
    for (float a : angles) s += fitted("%*.4f", 12, a);
    return s;
}

std::vector<std::string> Year_Items(int current_year) {
    // Item 1 means no year and item 2 is 1973. search_numor turns an item back into a year with
    // the same first year, so the two have to change together.
    std::vector<std::string> items{"----"};
    for (int y = 1973; y <= current_year; ++y) items.push_back(fitted_int(y, 4));
    return items;
}

void Note_Image_Limits(float x_first, float x_last, float y_first, float y_last) {
    // to_plot, inside and zone work from these limits. If they differed from the range on the
    // screen, the mouse would read and select the wrong pixels.
    Detector2D_View().Image_Limits = {x_first, x_last, y_first, y_last};
}

void Set_Numor_Controls_State(bool enabled) {
    enable({2023, 2017, 2019, 2021, 1585, 2022, 2016, 2018, 2020, 2024, 1586, 1587, 1588, 1641,
            1589, 1596, 1591, 1590},
           enabled);
}

void Show_Numor_Info() {
    if (!current_ok()) return;
    Detector2D_State& d = Detector2D();
    const auto& numor = d.Detector_Numors(d.Current_Numor);
    winkit::Dlg_Put_Text(1587, std::string(quarnel::Trimmed(numor.header)));
    winkit::Dlg_Put_Text(1588, std::string(quarnel::Trimmed(numor.title)));
    winkit::Dlg_Put_Text(1641, Reflection_Line(numor));
    winkit::Dlg_Put_Text(
        1589, std::string(quarnel::Trimmed(Angles_Text(Frame_Angles(numor, d.Current_Frame)))));
    // In the reciprocal view the frame buttons step through the cuts of the grid.
    const Reciprocal_State& rv = Reciprocal();
    // The count follows what the frame buttons step through, so that the highest number shown can
    // also be reached.
    winkit::Dlg_Put_Integer(1596, rv.Reciprocal_View && rv.Volume_Built ? Reciprocal_Axis_Count()
                                                                         : numor.n_frames);
    winkit::Dlg_Put_Real(1591, numor.wavelength, "");
    winkit::Dlg_Put_Text(1590, std::string(quarnel::Trimmed(numor.scan_type)));
    // More than display: this makes the orientation and geometry of the shown numor current, and
    // readout relies on it for (h, k, l). A numor change that skipped this function would leave
    // those of the numor before.
    if (Detector2D_View().Instrument_Geometry_Known) Set_Numor_Geometry(numor);
}

void Update_Frame_Controls() {
    const Detector2D_State& d = Detector2D();
    // The omega scan and the projection have no single frame to step through; the buttons stay as
    // those modes set them.
    if (Detector2D_View().Detector_View_Mode == 1 || d.Projection_View) return;
    // At either end the two buttons that lead further out are disabled, and between the ends all
    // four are enabled.
    if (d.Current_Frame == 1) {
        enable({2022, 2016}, false);
        enable({2018, 2020}, true);
    } else if (d.Current_Frame == d.View_Frame_Count) {
        enable({2022, 2016}, true);
        enable({2018, 2020}, false);
    } else {
        enable({2022, 2016, 2018, 2020}, true);
    }
    winkit::Dlg_Put_Integer(1586, d.Current_Frame);
    // A cut of the reciprocal grid is not a frame: it has no angles of its own.
    if (!current_ok() || (Reciprocal().Reciprocal_View && Reciprocal().Volume_Built)) return;
    const auto& numor = d.Detector_Numors(d.Current_Numor);
    winkit::Dlg_Put_Text(
        1589, std::string(quarnel::Trimmed(Angles_Text(Frame_Angles(numor, d.Current_Frame)))));
}

const winkit::Graphics_Surface* Cross_Section_Picture() {
    return cross_picture.get();
}

namespace {

// The cross section of the image along the last line, for the instruments whose pixels the
// image axes number; for the others the values of the last computation stay.
void calc_cross_section() {
    Detector2D_View_State& v = Detector2D_View();
    const std::string name = Detector2D().Detector_Instrument;
    if (name != "W7" && name != "H63" && name != "W7new") return;
    // No line has been drawn yet, so there is nothing to compute.
    if (!v.Line_Points.allocated()) return;
    Array<float, 2> points;
    // Only the ends of the stored line matter. The points come out the same again and are dropped,
    // while the profile is taken from the image as it is now, after a change of frame or scale for
    // instance.
    v.Line_Profile = Line_Cross_Section(v.Line_Points(1, 1), v.Line_Points(2, 1),
                                        v.Line_Points(1, v.Line_Points.cols()),
                                        v.Line_Points(2, v.Line_Points.cols()), points);
}

winkit::Text_Look small_look(int colour, double height, double angle = 0.0) {
    winkit::Text_Look l;
    l.colour = colour;
    // The height is a fraction of the picture's height, with 6 as the smallest size: 0.04 of 220
    // is 8.8 and gives 9.
    l.size = std::max(6, static_cast<int>(std::lround(height * Cross_Height)));
    l.angle = angle;
    return l;
}

void plot_cross_section() {
    Detector2D_View_State& v = Detector2D_View();
    // A fresh surface for each plot, so nothing of an earlier curve remains. Without a profile it
    // is shown blank.
    cross_picture = std::make_unique<winkit::Graphics_Surface>(Cross_Width, Cross_Height,
                                                               Cross_Width, Cross_Height);
    winkit::Graphics_Surface& pic = *cross_picture;
    pic.Clear(RGB(255, 255, 255));
    const int n = static_cast<int>(v.Line_Profile.size());
    if (n > 0 && v.Line_Points.allocated()) {
        float x0 = v.Line_Points(1, 1), x1 = x0;
        for (int i = 1; i <= v.Line_Points.cols(); ++i) {
            x0 = std::min(x0, v.Line_Points(1, i));
            x1 = std::max(x1, v.Line_Points(1, i));
        }
        // A vertical line has no extent across: it is plotted along its height instead.
        if (x1 - x0 < 1e-4f) {
            x0 = v.Line_Points(2, 1);
            x1 = x0;
            for (int i = 1; i <= v.Line_Points.cols(); ++i) {
                x0 = std::min(x0, v.Line_Points(2, i));
                x1 = std::max(x1, v.Line_Points(2, i));
            }
        }
        // A line without length in either direction would give an axis of zero width, so it gets a
        // width of 1.
        if (x1 - x0 < 1e-4f) x1 = x0 + 1.0f;
        // A tenth is left below the smallest and above the largest value: 10 to 100 is drawn on 9
        // to 110. A profile of zeros gives equal limits, which the next test parts by 1.
        float lo = 0.9f * *std::min_element(v.Line_Profile.begin(), v.Line_Profile.end());
        float hi = 1.1f * *std::max_element(v.Line_Profile.begin(), v.Line_Profile.end());
        if (hi <= lo) hi = lo + 1.0f;
        pic.Set_Plot_Area(0.15, 0.15, 0.9, 0.9);
        pic.Set_Data_Units(x0, x1, lo, hi);
        const int black = RGB(0, 0, 0);
        pic.Text("Cross Section", 0.525 * Cross_Width, 0.94 * Cross_Height,
                 small_look(black, 0.04));
        pic.Text("Pixels", 0.525 * Cross_Width, 0.03 * Cross_Height, small_look(black, 0.04));
        pic.Text("Intensity", 0.04 * Cross_Width, 0.525 * Cross_Height,
                 small_look(black, 0.04, 90.0));
        pic.Outline_Rectangle(0.15 * Cross_Width, 0.15 * Cross_Height, 0.9 * Cross_Width,
                              0.9 * Cross_Height, black, 1);
        pic.X_Scale(small_look(black, 0.035));
        pic.Y_Scale(small_look(black, 0.035));
        std::vector<float> x;
        for (int i = 0; i < n; ++i)
            x.push_back(x0 +
                        (x1 - x0) * static_cast<float>(i) / static_cast<float>(std::max(1, n - 1)));
        pic.Line_Series(x.data(), v.Line_Profile.data(), n, RGB(0, 0, 255), 0, 1);
    }
    // The picture is drawn even without a window; it is only not shown then.
    if (v.CrossSection_Window > 0) winkit::Show_In_Menu_Window(v.CrossSection_Window, pic);
}

void close_cross_section() {
    Detector2D_View_State& v = Detector2D_View();
    if (v.CrossSection_Window > 0) winkit::Close_Menu_Window(v.CrossSection_Window);
    // -1 marks the window as closed, so that a second call does nothing and the redraws leave the
    // section out.
    v.CrossSection_Window = -1;
}

void open_cross_section() {
    Detector2D_View_State& v = Detector2D_View();
    // An open window is used again. The number alone is not enough, since it can outlast its
    // window, so the window itself is asked too.
    if (v.CrossSection_Window > 0 && winkit::Menu_Window_Open(v.CrossSection_Window)) return;
    winkit::Menu_Window_Handlers h;
    h.pane = [](winkit::Pane_Event e, double, double) {
        if (e == winkit::Pane_Event::Right_Press)
            close_cross_section();
        else if (e == winkit::Pane_Event::Resized)
            plot_cross_section();
    };
    // The window's own close request goes through the same function as a right click, so that the
    // stored number is reset in both cases.
    h.close_request = [] { close_cross_section(); };
    v.CrossSection_Window = winkit::Open_Menu_Window("", Cross_Width, Cross_Height, {}, {}, 0, h);
}

}  // namespace

// Used when another numor or frame is shown: the section and the surface were made from the
// picture before.
void Close_Companion_Windows() {
    close_cross_section();
    Close_Surface3D_Window();
}

void Redraw_Detector_Views() {
    // The image comes first, because the section is interpolated from Image_Data.
    Redraw_Detector_Image();
    Detector2D_View_State& v = Detector2D_View();
    if (v.Companion_Plot_Kind == 1 && v.CrossSection_Window > 0) {
        calc_cross_section();
        plot_cross_section();
    }
}

namespace {

// The common end of every numor step: the number shown, the frame of its maximum, the
// fields, and the picture.
void numor_step_tail() {
    Detector2D_State& d = Detector2D();
    winkit::Dlg_Put_Integer(1585, d.Current_Numor_Number);
    // look_up has left the frame at 1. The frame of the maximum has to be set before the calls
    // below, which show its number and its angles.
    if (current_ok()) d.Current_Frame = Frame_Of_Maximum(d.Detector_Numors(d.Current_Numor));
    Update_Frame_Controls();
    Show_Numor_Info();
    // Closed before the redraw, which then finds no section window and does not compute a section
    // that is about to vanish.
    Close_Companion_Windows();
    Redraw_Detector_Views();
}

// Looks the number up without losing the numor shown when it is not in the list.
bool look_up(int number) {
    Detector2D_State& d = Detector2D();
    // Find_Numor_Index writes 0 into its index before it searches. A local one keeps Current_Numor
    // valid when the number is missing.
    int index = 0;
    const int frame = d.Current_Frame, frames = d.View_Frame_Count;
    Find_Numor_Index(number, index);
    if (index < 1) {
        d.Current_Frame = frame;
        d.View_Frame_Count = frames;
        return false;
    }
    d.Current_Numor = index;
    d.Current_Numor_Number = number;
    return true;
}

const char* const Not_Loaded =
    "Searched Numor is not loaded in the list, change the range and re-start reading!";

void step_first_or_last(bool first) {
    Detector2D_State& d = Detector2D();
    // The end of the range need not have a file: the nearest numor of the list inward is shown.
    const int from = first ? d.Read_First_Numor : d.Read_Last_Numor;
    const int step = first ? 1 : -1;
    // With a range of 100 to 110 and no files below 103, the first button lands on 103. If no
    // number of the range is in the list, the numor shown stays.
    for (int n = from; first ? n <= d.Read_Last_Numor : n >= d.Read_First_Numor; n += step)
        if (look_up(n)) break;
    enable({2023, 2017}, !first);
    enable({2019, 2021}, first);
    numor_step_tail();
}

// Walks down one number at a time past gaps and gives up after 11 misses: from 120 it tries 119
// down to 109. The number is held at the start of the range, so near that end the same number is
// tried again until it is found or the misses run out.
void step_previous() {
    Detector2D_State& d = Detector2D();
    int n = std::max(d.Current_Numor_Number - 1, d.Read_First_Numor);
    int failed = 0;
    while (!look_up(n)) {
        if (++failed >= 11) {
            // The numor shown stays: the range's first number need not be in the list.
            quarnel::Report_Error(Not_Loaded);
            break;
        }
        n = std::max(n - 1, d.Read_First_Numor);
    }
    if (d.Current_Numor_Number == d.Read_First_Numor) {
        enable({2023, 2017}, false);
        enable({2019, 2021}, true);
    }
    if (d.Current_Numor_Number == d.Read_Last_Numor - 1) enable({2019, 2021, 2017, 2023}, true);
    numor_step_tail();
}

void step_next() {
    Detector2D_State& d = Detector2D();
    // Ends at the last number of the range: past the last numor of the list no file follows.
    bool found = false;
    for (int n = d.Current_Numor_Number + 1; n <= d.Read_Last_Numor; ++n)
        if ((found = look_up(n))) break;
    // The numor shown stays current; the steps after this still refresh its fields and return it
    // to the frame of its maximum.
    if (!found) quarnel::Report_Error(Not_Loaded);
    if (d.Current_Numor_Number == d.Read_Last_Numor) {
        enable({2019, 2021}, false);
        enable({2017, 2023}, true);
    }
    if (d.Current_Numor_Number == d.Read_First_Numor + 1) enable({2023, 2017, 2019, 2021}, true);
    numor_step_tail();
}

// The first largest cell of the volume, L outermost and H innermost; its index along the
// viewing axis is the cut to show.
int Cut_Of_Maximum() {
    const Reciprocal_State& rv = Reciprocal();
    const auto& v = rv.Reciprocal_Volume;
    // Minus infinity lets cells of zero or below win, and the strict comparison keeps the first of
    // equal cells. An empty volume gives cut 1.
    float best = -std::numeric_limits<float>::infinity();
    std::array<int, 3> at{1, 1, 1};
    for (int l = 1; l <= v.extent(3); ++l)
        for (int k = 1; k <= v.extent(2); ++k)
            for (int h = 1; h <= v.extent(1); ++h)
                if (v(h, k, l) > best) best = v(h, k, l), at = {h, k, l};
    return rv.View_Along_L ? at[2] : rv.View_Along_K ? at[1] : at[0];
}

void step_frame(int button) {
    Detector2D_State& d = Detector2D();
    if (!current_ok()) return;
    // At least 1, so that the limits below give a valid frame even when no frame count has been
    // set.
    const int n = std::max(1, d.View_Frame_Count);
    // A reference: each line below changes Current_Frame itself. The steps are held within 1 and
    // n, so a press at either end changes nothing.
    int& f = d.Current_Frame;
    if (button == 2022) f = 1;
    if (button == 2016) f = std::max(f - 1, 1);
    if (button == 2018) f = std::min(f + 1, n);
    if (button == 2020) f = n;
    if (button == 2024) {
        const Reciprocal_State& rv = Reciprocal();
        // In the reciprocal view the frame number means a cut of the grid, so the maximum is
        // searched in the volume and not in the numor's counts.
        f = rv.Reciprocal_View && rv.Volume_Built ? Cut_Of_Maximum()
                                                  : Frame_Of_Maximum(d.Detector_Numors(d.Current_Numor));
    }
    Update_Frame_Controls();
    Close_Companion_Windows();
    Redraw_Detector_Views();
}

// The radio group of the viewing axis into the view flags; no choice changes nothing.
void read_view_axis() {
    Reciprocal_State& rv = Reciprocal();
    const bool h = winkit::Dlg_Get_Check(1649), k = winkit::Dlg_Get_Check(1650),
               l = winkit::Dlg_Get_Check(1651);
    if (!h && !k && !l) return;
    // At most one flag ends up set; should several buttons be on, L goes before K and K before H.
    // Cut_Of_Maximum tests them in the same order.
    rv.View_Along_H = h && !k && !l;
    rv.View_Along_K = k && !l;
    rv.View_Along_L = l;
}

void accept_view() {
    Detector2D_State& d = Detector2D();
    // The axis has to be read before the count, since the number of cuts is that of the axis
    // viewed along.
    read_view_axis();
    d.View_Frame_Count = Reciprocal_Axis_Count();
    d.Current_Frame = 1;
    winkit::Dlg_Put_Integer(1586, 1);
    winkit::Dlg_Put_Integer(1596, d.View_Frame_Count);
    if (d.Projection_View) {
        enable({2022, 2016, 2018, 2020, 2024}, false);
    } else {
        winkit::Dlg_Enable(2022, true);
        winkit::Dlg_Enable(2016, false);
        enable({2018, 2020, 2024}, true);
    }
    Redraw_Detector_Views();
}

void toggle_projection() {
    Detector2D_State& d = Detector2D();
    d.Projection_View = !d.Projection_View;
    const bool reciprocal = Reciprocal().Reciprocal_View && Reciprocal().Volume_Built;
    // Read while the view changes, so that an axis chosen without Accept View takes effect here
    // too.
    if (reciprocal) read_view_axis();
    d.Current_Frame = 1;
    if (d.Projection_View) {
        // The sum is a single picture, so the panel counts one frame. Fill_Detector_Image goes by
        // the numor's own n_frames and still adds up all of them.
        d.View_Frame_Count = 1;
        winkit::Dlg_Put_Integer(1586, 1);
        winkit::Dlg_Put_Integer(1596, 1);
        enable({2022, 2016, 2018, 2020}, false);
    } else {
        // Back to single pictures: the cuts of the grid, else the frames of the current numor, or
        // 0 when none is loaded.
        d.View_Frame_Count = reciprocal     ? Reciprocal_Axis_Count()
                             : current_ok() ? d.Detector_Numors(d.Current_Numor).n_frames
                                            : 0;
        winkit::Dlg_Put_Integer(1586, 1);
        winkit::Dlg_Put_Integer(1596, d.View_Frame_Count);
        winkit::Dlg_Enable(2022, true);
        winkit::Dlg_Enable(2016, false);
        enable({2018, 2020, 2024}, true);
    }
    Redraw_Detector_Views();
}

void open_preferences() {
    // Graph_Mode is set as a field of 20 characters before the preferences open.
    Graph().Graph_Mode = padded("graph_2dcontour", 20);
    Edit_Preferences();
    // The preferences are a dialog of their own; the panel has to be selected again before its
    // fields can be used.
    winkit::Dlg_Select(165);
    if (Detector2D().Image_Shown) Redraw_Detector_Views();
}

// Scans the data directory into the listing, showing its smallest and largest numor; the read
// range is proposed unless it is to be kept.
void scan_directory(bool keep) {
    Detector2D_State& d = Detector2D();
    if (quarnel::Trimmed(d.Detector_Data_Directory).empty()) return;
    int lo = 0, hi = 0;
    Scan_Numor_Directory(std::string(quarnel::Trimmed(d.Detector_Data_Directory)), lo, hi);
    winkit::Dlg_Put_Integer(1580, lo);
    winkit::Dlg_Put_Integer(1581, hi);
    // Without any numor, or when the range is to be kept, only the two limits of the directory are
    // updated.
    if (hi < 1 || keep) return;
    // "to" proposes the file in the middle of the listing; the largest numor when that one
    // is no numor (or the listing holds a single file).
    const std::size_t middle = d.Directory_Files.size() / 2;
    int to = hi;
    // With 9 files the middle is 4 and the fourth file is proposed. The test against the smallest
    // numor, which is at least 1 here, rejects the -1 of a name that is no number.
    if (middle >= 1 && d.Directory_Numbers[middle - 1] >= lo) to = d.Directory_Numbers[middle - 1];
    winkit::Dlg_Put_Integer(1582, lo);
    winkit::Dlg_Put_Integer(1583, to);
}

}  // namespace

void Scan_Numor_Directory_Fields(bool keep) {
    scan_directory(keep);
}

namespace {

void search_numor() {
    Detector2D_State& d = Detector2D();
    int numor = 0;
    winkit::Dlg_Get_Integer(1620, numor);
    const int year_item = winkit::Dlg_Get_Combo(1626);
    int year = -1;
    if (year_item > 1) {
        // The year's last two digits, as the list shows the year chosen.
        year = (1973 + year_item - 2) % 100;
    }
    const int cycle_item = winkit::Dlg_Get_Combo(1627);
    // Item 8 is the dashes at the end of the list and means no cycle, as does an empty selection.
    const int cycle = cycle_item == 8 || cycle_item < 1 ? -1 : cycle_item;
    const char* const ask = "Please, Select a Year and the Reactor cycle on the respective list!!";
    // Year and cycle go together: one without the other is refused, and with neither the numor is
    // searched by its number alone.
    if ((year < 0 && cycle >= 0) || (year >= 0 && (year == 0 || cycle < 1))) {
        quarnel::Report_Info(ask);
        return;
    }
    quarnel::Set_Numor_Data_Paths();
    std::string path;
    // An error left from an earlier read must not be taken for one of this search.
    quarnel::Clear_Instrm_Data_Error();
    winkit::Set_Busy_Cursor(true);
    if (year >= 0)
        quarnel::Locate_Numor_File(numor, std::string(quarnel::Trimmed(d.Detector_Instrument)),
                                   path, year, cycle);
    else
        quarnel::Locate_Numor_File(numor, std::string(quarnel::Trimmed(d.Detector_Instrument)),
                                   path);
    winkit::Set_Busy_Cursor(false);
    // An empty path means that the numor was not found. The three fields go back to their starting
    // values: 1, no year, no cycle.
    if (quarnel::Trimmed(path).empty()) {
        quarnel::Clear_Instrm_Data_Error();
        quarnel::Report_Error("Given Numor not found! Please check it!");
        winkit::Dlg_Put_Integer(1620, 1);
        winkit::Dlg_Put_Combo(1626, 1);
        winkit::Dlg_Put_Combo(1627, 8);
        return;
    }
    // Both kinds of separator are accepted, and the directory keeps its last one. A path without
    // any gives an empty directory, which scan_directory leaves unscanned.
    const std::size_t slash = path.find_last_of("/\\");
    d.Detector_Data_Directory =
        slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    quarnel::Set_Instrument_Work_Dir(d.Detector_Data_Directory);
    winkit::Dlg_Put_Text(1579, std::string(quarnel::Trimmed(d.Detector_Data_Directory)));
    winkit::Set_Busy_Cursor(true);
    // The range is kept during the scan because the two lines below set it to the numor found, as
    // first and last.
    scan_directory(true);
    winkit::Set_Busy_Cursor(false);
    winkit::Dlg_Put_Integer(1582, numor);
    winkit::Dlg_Put_Integer(1583, numor);
}

void choose_instrument_file() {
    winkit::File_Dialog dialog;
    dialog.title = "Open instrument file";
    dialog.filter = "all files|*.*|";
    const auto file = winkit::Open_File_Dialog(dialog);
    // Cancel leaves the current instrument as it is.
    if (!file) return;
    // Cleared first, so that the test after the read speaks of this file alone.
    quarnel::Clear_Instrm_Data_Error();
    quarnel::Read_Current_Instrm(*file);
    if (!quarnel::Instrm_Data_Error) {
        winkit::Dlg_Put_Text(1657, std::string(quarnel::Trimmed(*file)));
        return;
    }
    quarnel::Report_Error(std::string(quarnel::Trimmed(quarnel::Instrm_Data_Error_Text)));
    // Cleared once reported: code that tests the flag later would otherwise take this failure for
    // its own.
    quarnel::Clear_Instrm_Data_Error();
}

}  // namespace

// Returns true when the button was one of these and has been handled. False tells the caller that
// the button belongs elsewhere.
bool Detector2D_Browse_Button(int button) {
    switch (button) {
        case 2023:
            step_first_or_last(true);
            return true;
        case 2021:
            step_first_or_last(false);
            return true;
        case 2017:
            step_previous();
            return true;
        case 2019:
            step_next();
            return true;
        case 2022:
        case 2016:
        case 2018:
        case 2020:
        case 2024:
            step_frame(button);
            return true;
        case 1653:
            toggle_projection();
            return true;
        case 1652:
            accept_view();
            return true;
        case 1597:
            open_preferences();
            return true;
        case 1628:
            search_numor();
            return true;
        case 1658:
            choose_instrument_file();
            return true;
        default:
            return false;
    }
}

bool Read_Numors_With_Progress(int first, int last) {
    Detector2D_State& d = Detector2D();
    const int count = last - first + 1;
    // The same conditions under which Read_Detector_Numors refuses at once; no progress dialog
    // opens for a read that will not start.
    const bool shown = count > 0 && d.Image_Points >= 1;
    winkit::Set_Busy_Cursor(true);
    if (shown) {
        winkit::Dialog_Resource r;
        r.number = 166;
        r.title = "Reading Numors...";
        winkit::Dialog_Control bar = Make_Control(1595, K::Progress, "", 0, 0, 1, 3);
        bar.minimum = 1;
        // The bar is scaled to the numbers in the range but counts files, so a range with gaps
        // ends before its right edge.
        bar.maximum = std::max(1, count);
        r.controls = {bar, Make_Control(0, K::Label, "0%", 1, 0),
                      Make_Control(0, K::Label, "50%", 1, 1),
                      Make_Control(0, K::Label, "100%", 1, 2)};
        winkit::Show_Modeless_Dialog(r, {});
    }
    const bool ok = Read_Detector_Numors(first, last, [](int k) {
        // The fields below belong to dialog 166, which has to be the selected one; if it is gone,
        // the reading goes on without a bar.
        if (!winkit::Dlg_Select(166)) return;
        winkit::Dlg_Put_Integer(1595, k);
        winkit::Dlg_Refresh();
    });
    if (shown) winkit::Dlg_Unload(166);
    // The panel is selected again before returning, because the callers go on to fill its fields.
    winkit::Dlg_Select(165);
    winkit::Set_Busy_Cursor(false);
    return ok;
}

void After_Numors_Read() {
    Detector2D_State& d = Detector2D();
    // Control 1592 is a lamp: green once the numors are read, red when the panel opens or the
    // range changes.
    winkit::Dlg_Set_Colour(1592, RGB(0, 255, 0));
    Set_Numor_Controls_State(true);
    winkit::Dlg_Put_Integer(1585, d.Current_Numor_Number);
    // The first numor read is the current one, so there is nothing before it to step to. The two
    // frame buttons are set again by Update_Frame_Controls, which knows the actual frame and so
    // has to come after this.
    enable({2023, 2017, 2022, 2016}, false);
    winkit::Dlg_Put_Integer(1586, d.Current_Frame);
    enable({1648, 1653, 1654, 1649, 1650, 1651, 1652}, true);
    Set_Tool_Bar_Checks();
    Update_Frame_Controls();
    // Also makes the numor's geometry current, which the (h, k, l) readout needs from the first
    // mouse move on.
    Show_Numor_Info();
}

void Add_Numor_Panel_Controls(std::vector<winkit::Dialog_Control>& controls) {
    const auto view_radio = [](int id, const char* text, int row, int column) {
        auto c = Make_Control(id, K::Radio, text, row, column);
        // The three buttons share one group number, that of the first, so that choosing one view
        // clears the others.
        c.group = 1649;
        return c;
    };
    const int r = 12;  // below the rows of the panel itself
    // The numbers tie the controls to the code here: each button's number is a case in
    // Detector2D_Browse_Button, and the fields are filled by Show_Numor_Info and the steps. A
    // number changed here has to change there as well.
    const std::vector<winkit::Dialog_Control> more = {
        Make_Control(1656, K::Check, "Load instrument settings", r, 0, 1, 2),
        Make_Control(1657, K::Edit, "", r, 2),
        Make_Control(1658, K::Button, "...", r, 3),
        Make_Control(0, K::Label, "Searching by Numor (ZRN)", r + 1, 0, 1, 2),
        Make_Control(0, K::Label, "Numor:", r + 2, 0),
        Make_Control(1620, K::Integer, "", r + 2, 1),
        Make_Control(0, K::Label, "Year:", r + 2, 2),
        Make_Control(1626, K::Combo, "", r + 2, 3),
        Make_Control(0, K::Label, "Cycle:", r + 3, 0),
        Make_Control(1627, K::Combo, "", r + 3, 1),
        Make_Control(1628, K::Button, "Search", r + 3, 2),
        Make_Control(1592, K::Label, "  ", r + 4, 0),
        Make_Control(2023, K::Button, "|<", r + 5, 0),
        Make_Control(2017, K::Button, "<-", r + 5, 1),
        Make_Control(2019, K::Button, "->", r + 5, 2),
        Make_Control(2021, K::Button, ">|", r + 5, 3),
        Make_Control(2024, K::Button, "^", r + 6, 0),
        Make_Control(1653, K::Button, "Projection", r + 6, 1),
        Make_Control(1597, K::Button, "Preferences", r + 6, 2),
        view_radio(1649, "H-View", r + 7, 0),
        view_radio(1650, "K-View", r + 7, 1),
        view_radio(1651, "L-View", r + 7, 2),
        Make_Control(1652, K::Button, "Accept View", r + 7, 3),
        Make_Control(0, K::Label, "Numor Information", r + 8, 0, 1, 2),
        Make_Control(0, K::Label, "Header:", r + 9, 0),
        Make_Control(1587, K::Edit, "", r + 9, 1, 1, 3),
        Make_Control(0, K::Label, "Title:", r + 10, 0),
        Make_Control(1588, K::Edit, "", r + 10, 1, 1, 3),
        Make_Control(0, K::Label, "Reflection:", r + 11, 0),
        Make_Control(1641, K::Edit, "", r + 11, 1, 1, 3),
        Make_Control(0, K::Label, "Angles:", r + 12, 0),
        Make_Control(1589, K::Edit, "", r + 12, 1, 1, 3),
        Make_Control(0, K::Label, "N. Frames:", r + 13, 0),
        Make_Control(1596, K::Integer, "", r + 13, 1),
        Make_Control(0, K::Label, "Wavelength:", r + 13, 2),
        Make_Control(1591, K::Real, "", r + 13, 3),
        Make_Control(0, K::Label, "Scan Type:", r + 14, 0),
        Make_Control(1590, K::Edit, "", r + 14, 1)};
    controls.insert(controls.end(), more.begin(), more.end());
}

void Numor_Panel_Opened() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
#if defined(_WIN32)
    // The two platforms take the arguments of the reentrant call in opposite order.
    localtime_s(&tm, &now);
#else
    localtime_r(&now, &tm);
#endif
    winkit::Dlg_Set_Combo_Items(1626, Year_Items(tm.tm_year + 1900));
    winkit::Dlg_Put_Combo(1626, 1);
    winkit::Dlg_Set_Combo_Items(1627, {"1", "2", "3", "4", "5", "6", "7", "---"});
    winkit::Dlg_Put_Combo(1627, 8);
    winkit::Dlg_Set_Colour(1592, RGB(255, 0, 0));
    winkit::Dlg_Put_Check(1656, Detector2D_View().Load_Instrument_Settings);
    enable({1657, 1658}, Detector2D_View().Load_Instrument_Settings);
    // The search fields open once an instrument with known geometry is chosen, the projection and
    // view buttons after a read.
    enable({1620, 1626, 1627, 1628, 1653, 1649, 1650, 1651, 1652}, false);
    // L is the view a new panel starts with, so read_view_axis finds a choice.
    winkit::Dlg_Put_Check(1651, true);
    Set_Numor_Controls_State(false);
    Detector2D_View_State& v = Detector2D_View();
    // Each opening of the panel starts with the plain contour plot on a linear scale, without
    // companion plot or drag.
    Detector2D().Intensity_Scale = 0;
    v.Detector_View_Mode = 0;
    v.Companion_Plot_Kind = 0;
    v.Selection_Shape = 0;
    v.Drag_Active = 0;
    v.CrossSection_Window = -1;
}

void Detector2D_Browse_Field_Changed(int id) {
    Detector2D_View_State& v = Detector2D_View();
    if (id == 1656) {
        v.Load_Instrument_Settings = winkit::Dlg_Get_Check(1656);
        enable({1657, 1658}, v.Load_Instrument_Settings);
    } else if (id == 1577) {
        const int k = winkit::Dlg_Get_Combo(1577);
        // Known either from the table or because settings of an instrument have been loaded. The
        // bounds are tested first, so no selection does not index the table.
        v.Instrument_Geometry_Known = (k >= 1 && k <= 8 && choices[k - 1].geometry_known) ||
                                      (v.Load_Instrument_Settings && quarnel::Current_Instrm_Set);
        if (v.Instrument_Geometry_Known) enable({1620, 1626, 1627, 1628, 1579, 1578}, true);
    } else if (id == 1582 || id == 1583) {
        // The numor shown no longer belongs to the range chosen.
        winkit::Dlg_Set_Colour(1592, RGB(255, 0, 0));
        winkit::Dlg_Enable(1584, true);
        // Read_Detector_Numors empties the listing after a read, so it is filled again for the new
        // range. Keeping the range matters: otherwise the proposal would overwrite the number just
        // typed.
        scan_directory(true);
        // The stepping buttons stay off until the new range has been read.
        Set_Numor_Controls_State(false);
    }
}

std::vector<winkit::Menu_Item> Detector2D_Tool_Bar() {
    std::vector<winkit::Menu_Item> tools;
    for (const auto& [id, text] :
         std::vector<std::pair<int, const char*>>{{40189, "Contour Plot"},
                                                  {40190, "Omega Scan"},
                                                  {0, ""},
                                                  {40181, "Cross Section Plot"},
                                                  {40182, "3D Plot"},
                                                  {0, ""},
                                                  {40183, "Linear intensity scale"},
                                                  {40184, "Root square intensity scale"},
                                                  {40185, "Logarithimic intensity scale"},
                                                  {0, ""},
                                                  {40186, "rectangle select"},
                                                  {40187, "line select"}}) {
        winkit::Menu_Item m;
        m.id = id;
        m.text = text;
        // An entry with number 0 is a gap between groups of buttons and carries no mark.
        m.checkable = id != 0;
        tools.push_back(m);
    }
    return tools;
}

void Set_Tool_Bar_Checks() {
    const int w = Detector2D_Window();
    if (w <= 0) return;
    const Detector2D_View_State& v = Detector2D_View();
    const int scale = Detector2D().Intensity_Scale;
    winkit::Set_Menu_Window_Checked(w, 40189, v.Detector_View_Mode == 0);
    winkit::Set_Menu_Window_Checked(w, 40190, v.Detector_View_Mode == 1);
    winkit::Set_Menu_Window_Checked(w, 40181, v.Companion_Plot_Kind == 1);
    winkit::Set_Menu_Window_Checked(w, 40182, v.Companion_Plot_Kind == 2);
    // A scale other than 1 or 2 counts as linear, in agreement with Apply_Intensity_Scale, which
    // leaves the values alone then.
    winkit::Set_Menu_Window_Checked(w, 40183, scale != 1 && scale != 2);
    winkit::Set_Menu_Window_Checked(w, 40184, scale == 2);
    winkit::Set_Menu_Window_Checked(w, 40185, scale == 1);
    winkit::Set_Menu_Window_Checked(w, 40186, v.Selection_Shape == 0);
    winkit::Set_Menu_Window_Checked(w, 40187, v.Selection_Shape == 1);
}

void Detector2D_Toolbar_Command(int id) {
    Detector2D_State& d = Detector2D();
    Detector2D_View_State& v = Detector2D_View();
    // Selects the panel for the calls below and tells whether it is there. Without it the modes
    // and the picture still change, only the fields are left out.
    const bool has_panel = winkit::Dlg_Select(165);
    switch (id) {
        case 40181:
        case 40182: {
            // The omega scan is a curve, not an image; no section or surface can be cut from it.
            if (v.Detector_View_Mode == 1) break;
            const int kind = id == 40181 ? 1 : 2;
            // Choosing another kind switches to it, and pressing the active one again switches it
            // off and closes its window. A section is drawn with a line, a surface with a
            // rectangle.
            if (v.Companion_Plot_Kind != kind) {
                v.Companion_Plot_Kind = kind;
                v.Selection_Shape = kind == 1 ? 1 : 0;
            } else {
                v.Companion_Plot_Kind = 0;
                v.Selection_Shape = 0;
                if (kind == 1) close_cross_section();
                else Close_Surface3D_Window();
            }
            break;
        }
        case 40183:
        case 40184:
        case 40185:
            // The buttons stand in the order linear, square root, logarithm, while the scale
            // numbers are 0, 2 and 1.
            d.Intensity_Scale = id == 40183 ? 0 : id == 40184 ? 2 : 1;
            Set_Tool_Bar_Checks();
            Redraw_Detector_Views();
            break;
        case 40189:
            v.Detector_View_Mode = 0;
            v.Companion_Plot_Kind = 0;
            v.Selection_Shape = 0;
            if (current_ok())
                d.Current_Frame = Frame_Of_Maximum(d.Detector_Numors(d.Current_Numor));
            if (has_panel) {
                Update_Frame_Controls();
                enable({1586, 2024}, true);
                Show_Numor_Info();
            }
            Set_Tool_Bar_Checks();
            Redraw_Detector_Views();
            break;
        case 40190:
            v.Detector_View_Mode = 1;
            v.Companion_Plot_Kind = 0;
            v.Selection_Shape = 0;
            if (has_panel) {
                // The frame number goes to 1 and its buttons are disabled, since the scan shows
                // all frames in one curve.
                d.Current_Frame = 1;
                winkit::Dlg_Put_Integer(1586, 1);
                enable({2022, 2016, 2018, 2020, 2024, 1586}, false);
            }
            Set_Tool_Bar_Checks();
            Redraw_Detector_Views();
            break;
        default:
            break;
    }
    // The marks show the modes, whatever the button's own toggle made of its mark.
    Set_Tool_Bar_Checks();
}

namespace {

// Pane fractions to the plot's data units, through the plot area the drawings use.
void to_plot(double x, double y, float& px, float& py) {
    const auto& l = Detector2D_View().Image_Limits;
    // The plot takes the pane from 0.1 to 0.9 in both directions. With limits 1 to 32, a position
    // of 0.1 gives 1, 0.5 gives 16.5 and 0.9 gives 32. The margins give values outside the limits,
    // which inside then rejects.
    px = static_cast<float>(l[0] + (x - 0.1) / 0.8 * (l[1] - l[0]));
    py = static_cast<float>(l[2] + (y - 0.1) / 0.8 * (l[3] - l[2]));
}

bool inside(float px, float py) {
    const auto& l = Detector2D_View().Image_Limits;
    // Both borders belong to the picture. The test needs limits in rising order.
    return l[0] <= px && px <= l[1] && l[2] <= py && py <= l[3];
}

// The rubber band over the picture shown, from the drag's start to its end.
void show_band(bool with_band) {
    const winkit::Graphics_Surface* base = Detector2D_Picture();
    const int w = Detector2D_Window();
    if (!base || w <= 0) return;
    // The band was drawn on a copy, so showing the untouched picture again removes it.
    if (!with_band) {
        winkit::Show_In_Menu_Window(w, *base);
        return;
    }
    const Detector2D_View_State& v = Detector2D_View();
    winkit::Graphics_Surface band(static_cast<int>(std::lround(base->Units_Width())),
                                  static_cast<int>(std::lround(base->Units_Height())),
                                  base->Units_Width(), base->Units_Height());
    // Each mouse move starts from a new copy; otherwise the bands of earlier positions would pile
    // up.
    band.Copy_From(*base);
    const double W = base->Units_Width(), H = base->Units_Height();
    // The drag is stored in fractions of the pane and scaled to the picture's units here.
    const double x1 = v.Drag_Points[0] * W, y1 = v.Drag_Points[1] * H;
    const double x2 = v.Drag_Points[2] * W, y2 = v.Drag_Points[3] * H;
    const int yellow = RGB(255, 255, 0);
    if (v.Selection_Shape == 1)
        band.Units_Line(x1, y1, x2, y2, yellow, 2);
    else
        band.Outline_Rectangle(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2),
                               std::max(y1, y2), yellow, 2);
    winkit::Show_In_Menu_Window(w, band);
}

void zone(float sx, float sy, float px, float py) {
    Detector2D_View_State& v = Detector2D_View();
    const Detector2D_State& d = Detector2D();
    const auto& l = v.Image_Limits;
    // A click, or a drag almost without width, selects no zone and keeps the range now shown.
    if (std::fabs(px - sx) <= 0.02f) {
        v.Zoom_Limits = l;
        return;
    }
    // The drag may go either way and past the border: from 20 to 5 gives 5 to 20, and the limits
    // cut off what lies outside.
    v.Zoom_Limits[0] = std::max(std::min(px, sx), l[0]);
    v.Zoom_Limits[1] = std::min(std::max(px, sx), l[1]);
    // Vertically the whole image is open to the zone, not only the part shown.
    v.Zoom_Limits[2] = std::max(std::min(py, sy), d.Image_Extent[2]);
    v.Zoom_Limits[3] = std::min(std::max(py, sy), d.Image_Extent[3]);
}

// A numor without a UB matrix (P6V's, or one whose matrix is singular) has no (h, k, l): the
// orientation in force would belong to another numor.
bool has_orientation(const quarnel::Sxtal_Numor_Record& numor) {
    const Detector2D_State& d = Detector2D();
    // The same choice as in Set_Numor_Geometry, so that the matrix tested is the one in force. A
    // matrix given by the user lends its orientation to numors that have none.
    const auto& m = d.User_UB_Given ? d.User_UB : numor.ub;
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    return std::fabs(det) >= 1e-5;
}

void readout(float px, float py) {
    const Detector2D_State& d = Detector2D();
    const Detector2D_View_State& v = Detector2D_View();
    if (!inside(px, py)) {
        // Outside the plot the old values would be misleading, so all four parts are blanked.
        for (int part = 1; part <= 4; ++part) status(part, " ");
        return;
    }
    char buf[96];
    // In the omega scan the axes are frame and intensity, so the coordinates themselves are the
    // readout.
    if (v.Detector_View_Mode == 1) {
        std::snprintf(buf, sizeof buf, " Numor= %8d", d.Current_Numor_Number);
        status(1, buf);
        std::snprintf(buf, sizeof buf, " Frame= %4ld", std::lround(px));
        status(2, buf);
        std::snprintf(buf, sizeof buf, " Int= %10.2f", static_cast<double>(py));
        status(3, buf);
        return;
    }
    if (Reciprocal().Reciprocal_View && Reciprocal().Volume_Built) {
        const auto parts = Reciprocal_Readout(px, py);
        for (int part = 1; part <= 4; ++part) status(part, parts[static_cast<std::size_t>(part - 1)]);
        return;
    }
    std::snprintf(buf, sizeof buf, " X= %10.4f", static_cast<double>(px));
    status(3, buf);
    std::snprintf(buf, sizeof buf, " Y= %10.4f", static_cast<double>(py));
    status(4, buf);
    if (!d.Image_Data.allocated()) return;
    // The nearest pixel counts: 5.4 reads pixel 5 and 5.5 reads pixel 6. The clamp keeps the index
    // valid when the limits reach past the image.
    const int ix = std::clamp(static_cast<int>(std::lround(px)), 1, d.Image_Data.rows());
    const int iy = std::clamp(static_cast<int>(std::lround(py)), 1, d.Image_Data.cols());
    // Read from the image as filled, so the number is on the chosen intensity scale and not the
    // raw count.
    std::snprintf(buf, sizeof buf, " Int= %10.2f", static_cast<double>(d.Image_Data(ix, iy)));
    status(2, buf);
    // Three conditions for (h, k, l): a known geometry, a loaded numor and an invertible matrix.
    // If one fails, this part of the status bar keeps its text.
    if (v.Instrument_Geometry_Known && current_ok() &&
        has_orientation(d.Detector_Numors(d.Current_Numor))) {
        const auto hkl = Pixel_HKL(d.Detector_Numors(d.Current_Numor), ix, iy, d.Current_Frame);
        std::snprintf(buf, sizeof buf, " Last (h,k,l)-real :%10.3f%10.3f%10.3f",
                      static_cast<double>(hkl[0]), static_cast<double>(hkl[1]),
                      static_cast<double>(hkl[2]));
        status(1, buf);
    }
}

}  // namespace

void Detector2D_Pane_Event(winkit::Pane_Event event, double x, double y) {
    Detector2D_State& d = Detector2D();
    Detector2D_View_State& v = Detector2D_View();
    // Before the first image there are no limits to convert with.
    if (!d.Image_Shown) return;
    float px = 0, py = 0;
    to_plot(x, y, px, py);
    switch (event) {
        case winkit::Pane_Event::Left_Press:
            // A drag can start only inside the plot, so its first point is a valid one.
            if (!inside(px, py)) return;
            v.Drag_Active = 1;
            v.Drag_Points = {x, y, x, y};
            show_band(true);
            return;
        case winkit::Pane_Event::Mouse_Move:
            if (v.Drag_Active == 1) {
                v.Drag_Points[2] = x;
                v.Drag_Points[3] = y;
                show_band(true);
            }
            readout(px, py);
            return;
        case winkit::Pane_Event::Left_Release: {
            // A release without a drag begun here is ignored.
            if (v.Drag_Active != 1) return;
            v.Drag_Active = 0;
            // The band goes away before the position is tested, so a release outside the plot
            // leaves no band behind and has no other effect.
            show_band(false);
            if (!inside(px, py)) return;
            float sx = 0, sy = 0;
            to_plot(v.Drag_Points[0], v.Drag_Points[1], sx, sy);
            if (v.Detector_View_Mode == 1) {
                // A drag selects nothing on the omega scan; the curve is drawn anew as it was.
                Redraw_Detector_Image();
                return;
            }
            if (v.Companion_Plot_Kind == 1) {
                Array<float, 2> points;
                // Called for the points alone; the profile is computed by calc_cross_section,
                // which starts from the line stored here.
                Line_Cross_Section(sx, sy, px, py, points);
                v.Line_Points = points;
                // Opened before the plot is made, so that plot_cross_section has a window to show
                // it in.
                open_cross_section();
                const auto limits = v.Image_Limits;
                // Redrawn with the limits in force, so a zoom chosen before survives the new line.
                Draw_Detector_Frame(limits[0], limits[1], limits[2], limits[3]);
                calc_cross_section();
                plot_cross_section();
                return;
            }
            // Sets Zoom_Limits, which the surface and the zoomed image below both use.
            zone(sx, sy, px, py);
            // The zone's surface opens in its window; the image stays as it is.
            if (v.Companion_Plot_Kind == 2) {
                Open_Surface3D_Window();
                Plot_Zone_Surface3D(v.Zoom_Limits);
                return;
            }
            Draw_Detector_Frame(v.Zoom_Limits[0], v.Zoom_Limits[1], v.Zoom_Limits[2],
                                v.Zoom_Limits[3]);
            return;
        }
        case winkit::Pane_Event::Right_Press:
            v.Zoom_Limits = d.Image_Extent;  // the whole image: all pixels, or the grid
            Draw_Detector_Frame(v.Zoom_Limits[0], v.Zoom_Limits[1], v.Zoom_Limits[2],
                                v.Zoom_Limits[3]);
            return;
        default:
            return;
    }
}

}  // namespace tervisk
