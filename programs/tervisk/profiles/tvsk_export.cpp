/*
 * Turns the first selected profile into a pattern file when Export_Command receives one of its two
 * menu commands. The free-format path asks for a name, resamples the intensities at a constant
 * step and writes start, step and end ahead of the values. The XYDATA path asks for the window and
 * background before the name, then writes the stored points themselves, without resampling. The
 * writers hand back a message on failure, which the command functions show. The stored profile is
 * only read; the window last accepted is the one state kept here.
 */
#include "profiles/tvsk_export.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>

#include "base/tvsk_shell.h"
#include "base/tvsk_text.h"
#include "frontend/file_names.h"
#include "numerics/fixed_text.h"
#include "numerics/math_core.h"
#include "numerics/math_splines.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"
#include "winkit/winkit.h"
#include "winkit/winkit_resource_dialog.h"
#include "winkit/winkit_services.h"

namespace tervisk {

namespace fs = std::filesystem;
namespace rt = quarnel::runtime;

namespace {

// The first selected profile; 0 when none is.
int first_selected() {
    const Profile_Store& st = Store();
    // Profiles count from 1, which leaves 0 free to mean none. The size test covers a selection
    // table shorter than the profile list.
    for (int i = 1; i <= st.nperfiles; ++i)
        if (i < static_cast<int>(st.Profile_Selected.size()) && st.Profile_Selected[i]) return i;
    return 0;
}

std::optional<std::string> ask_name(const std::string& filter, const std::string& extension,
                                    const std::string& overwrite_title) {
    winkit::File_Dialog d;
    d.title = "Export Pattern File";
    d.filter = filter;
    // The question is the program's, of the file written (the name given its extension): the
    // dialog's own would ask a second time, of the name typed.
    auto name = winkit::Save_File_Dialog(d, false);
    if (!name || quarnel::Trimmed(*name).empty()) return std::nullopt;
    std::string n(quarnel::Trimmed(*name));
    // Only a dot in the file's own name counts, not one in a directory.
    if (quarnel::frontend::File_Extension(n).empty()) n += extension;
    // With the error code, a path that cannot be examined counts as not existing instead of
    // throwing.
    std::error_code ec;
    if (fs::exists(n, ec) &&
        winkit::WMessageBox(winkit::Buttons_Yes_No, winkit::Icon_Question, 1,
                            std::string("The file exist,") + CR + "Do you want overwrite it?",
                            overwrite_title) != winkit::Result_Yes_Or_OK)
        return std::nullopt;
    return n;
}

// Shared by Ask_XYS_Window, which sets it, and Last_XYS_Window, which reads it; all zeros until a
// form is accepted.
XYS_Window& last_window() {
    static XYS_Window w;
    return w;
}

}  // namespace

bool Equidistant_Grid(const Diffraction_Pattern& p, std::vector<float>& grid, float& step,
                      std::string& message) {
    grid.clear();
    // Two points are the least that give a step: the division below is by n - 1.
    if (p.npts < 2) {
        message = "Number of Points to Save was Wrong!";
        return false;
    }
    const int n = p.npts;
    // For example 101 points from 10 to 20 give a step of 0.1.
    step = (p.xmax - p.xmin) / static_cast<float>(n - 1);
    quarnel::Array<float, 1> y2(n);
    // Math_Error is a global flag, so an error left by earlier work must be cleared or it would
    // stop this loop at once.
    quarnel::Clear_Math_Error();
    quarnel::Setup_Cubic_Spline_Chord(p.x, p.y, n, y2);
    for (int k = 1; k <= n && !quarnel::Math_Error; ++k) {
        float v = 0.0f;
        // Each abscissa is computed from xmin, not by adding steps up, so rounding errors do not
        // accumulate along the grid.
        quarnel::Eval_Cubic_Spline(p.x, p.y, y2, n, p.xmin + static_cast<float>(k - 1) * step, v);
        grid.push_back(v);
    }
    if (quarnel::Math_Error) {
        message = "The abscissae of the profile do not ascend: no equidistant grid";
        // The flag is cleared once reported, and the partly filled grid is emptied, so neither
        // reaches later code.
        quarnel::Clear_Math_Error();
        grid.clear();
        return false;
    }
    return true;
}

// Keeps the largest value to seven characters, leaving a blank in its field of eight: 99 gives
// 99.0000, 999 gives 999.000 and 9999 gives 9999.00. The choice is made on the rounded value, so
// 99.6 counts as 100 and gets three decimals.
int DAT_Decimals(float largest) {
    const long m = std::lround(largest);
    if (m < 0) return 1;
    if (m <= 99) return 4;
    if (m <= 999) return 3;
    if (m <= 9999) return 2;
    return 1;
}

bool Write_DAT_Pattern(const Diffraction_Pattern& p, const std::string& name, std::string& message) {
    std::vector<float> grid;
    float step = 0.0f;
    if (!Equidistant_Grid(p, grid, step, message)) return false;
    // The grid is not empty here, since Equidistant_Grid succeeds only with two or more points.
    float largest = grid.front();
    for (float v : grid) largest = std::max(largest, v);
    const std::string line_format = "(10F8." + std::to_string(DAT_Decimals(largest)) + ")";
    std::string body;
    // The pattern module reads the values by their words: one too wide for its field of eight
    // is written whole and one that fills it gets a blank before it, so that no two run together.
    // A value that is no number has no form a reader takes.
    for (std::size_t first = 0; first < grid.size(); first += 10) {
        const std::vector<float> line(
            grid.begin() + static_cast<std::ptrdiff_t>(first),
            grid.begin() + static_cast<std::ptrdiff_t>(std::min(first + 10, grid.size())));
        // The whole body is formed before the output is opened, so a refused value returns without
        // starting a file.
        for (const float v : line)
            if (!std::isfinite(v)) {
                message = "The intensity " +
                          std::string(quarnel::Trimmed_Both(rt::Format_Text("(G14.6)", v))) +
                          " is not a number: " + name + " is not written";
                return false;
            }
        body += rt::Format_Text_Whole(line_format, line) + '\n';
    }
    rt::Whole_File out(name);
    out << rt::Format_Text_Whole("(3(1X,F14.6))", p.xmin, step, p.xmax) << "  "
        << std::string(quarnel::Trimmed(p.title)).substr(0, 180) << '\n'
        << body;
    if (!out.Close()) {
        message = "Unable to write Free Format Pattern File!";
        return false;
    }
    return true;
}

bool Write_XYS_Pattern(const Diffraction_Pattern& p, const std::string& name, float xmin,
                       float xmax, float a, float b, std::string& message) {
    rt::Whole_File out(name);
    const std::string var = std::string(quarnel::Trimmed(p.scat_var)).substr(0, 20);
    out << "XYDATA\n"
        << "TITLE: " << std::string(quarnel::Trimmed(p.title)) << '\n'
        << "! File saved from Tervisk-2006\n"
        << "! File name: " << std::string(quarnel::Trimmed(name)) << '\n'
        << "! Scattering variable: " << var << '\n'
        << "! " << var << "     Intensity\n";
    for (int i = 1; i <= p.npts; ++i) {
        // Both window limits are inclusive.
        const float x = p.x(i);
        if (x < xmin || x > xmax) continue;
        // The stored sigma is treated as a variance: 25 is written as 5. A negative one is taken
        // as 0 to keep the root defined, and a point without one gets 0.
        const float s = p.sigma.size() >= i ? std::sqrt(std::max(0.0f, p.sigma(i))) : 0.0f;
        // The background is evaluated at the point's own abscissa: with A = 2, B = 10 and x = 30,
        // an intensity of 120 is written as 50.
        out << rt::Format_Text_Whole("(F14.4,2X,2F16.4)", x, p.y(i) - (a * x + b), s) << '\n';
    }
    if (!out.Close()) {
        message = "Unable to write XY Pattern File!";
        return false;
    }
    return true;
}

void Write_DAT_File() {
    const auto name = ask_name("Free Pattern File Format (Instrm=0) (*.dat)|*.dat|", ".dat",
                               "Overwrite DAT file?");
    if (!name) return;
    const int i = first_selected();
    std::string message;
    if (i == 0) {
        Show_Error("No profile is selected: nothing to export");
        return;
    }
    if (!Write_DAT_Pattern(Store().Profiles[i], *name, message)) Show_Error(message);
}

bool Ask_XYS_Window(const Diffraction_Pattern& p, XYS_Window& window) {
    winkit::Dialog_Resource d;
    d.title = "Export Data as *.xys";
    struct Put {
        int id;
        const char* label;
        const char* name;  // as the kit's refusals name the field
        float value;
        std::string text;
    };
    // The order here fixes that of values and of the XYS_Window fields filled from it at the end.
    std::vector<Put> put = {{1674, "Xmin =", "Xmin", p.xmin, {}},
                            {1681, "Xmax =", "Xmax", p.xmax, {}},
                            {1685, "A =", "A", 0.0f, {}},
                            {1686, "B =", "B", 0.0f, {}}};
    auto field = [](Put& f) {
        winkit::Dialog_Control c;
        c.id = f.id;
        c.kind = winkit::Dialog_Control_Kind::Edit;
        c.text = f.label;
        // The text shown is kept in the entry as well, so that an untouched field can be
        // recognised after the form closes.
        f.text = std::string(quarnel::Trimmed_Both(rt::Format_Text("(F12.4)", f.value)));
        c.value = f.text;
        return c;
    };
    winkit::Dialog_Control group;
    group.kind = winkit::Dialog_Control_Kind::Group;
    group.text = "Subtract a linear background: Backg=  A  *  X  +  B";
    d.controls = {field(put[0]), field(put[1]), group, field(put[2]), field(put[3])};
    float values[4] = {};
    // Repeats until all four fields are good or the form is cancelled. Checking stops at the first
    // bad field, so one message appears per round.
    for (;;) {
        if (!winkit::Run_Form(d)) return false;
        bool good = true;
        for (std::size_t k = 0; k < put.size() && good; ++k) {
            const std::string t(quarnel::Trimmed_Both(winkit::Find_Control(d, put[k].id)->value));
            // A field that still shows the limit put there gives the limit itself: its four
            // decimals would leave out an end point whose abscissa has more.
            if (t == put[k].text) {
                values[k] = put[k].value;
                continue;
            }
            // An empty field is said here; a damaged number the kit refuses, naming the field.
            if (t.empty())
                Show_Error("No number is given in the field " + std::string(put[k].name));
            good = !t.empty() && winkit::Form_Get_Real(d, put[k].id, values[k]);
        }
        if (good) break;
    }
    // Set only after every field was read, so a cancelled form leaves both the caller's window and
    // the remembered one unchanged.
    window = {values[0], values[1], values[2], values[3]};
    last_window() = window;
    return true;
}

const XYS_Window& Last_XYS_Window() {
    return last_window();
}

void Write_XYS_File() {
    // The profile is needed before any dialog, because its limits fill the form.
    const int i = first_selected();
    if (i == 0) {
        Show_Error("No profile is selected: nothing to export");
        return;
    }
    const Diffraction_Pattern& p = Store().Profiles[i];
    XYS_Window w;
    if (!Ask_XYS_Window(p, w)) return;
    const auto name = ask_name("XY Pattern File Format (*.xys)|*.xys|", ".xys", "Overwrite XY file?");
    if (!name) return;
    std::string message;
    if (!Write_XYS_Pattern(p, *name, w.xmin, w.xmax, w.a, w.b, message)) Show_Error(message);
}

// True means the command belongs to this module, even if the user cancelled or the export failed.
bool Export_Command(int command) {
    if (command == 40208) {
        Write_DAT_File();
        return true;
    }
    if (command == 40209) {
        Write_XYS_File();
        return true;
    }
    return false;
}

}  // namespace tervisk
