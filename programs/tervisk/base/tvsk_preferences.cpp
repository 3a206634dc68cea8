#include "base/tvsk_preferences.h"

namespace tervisk {

Plot_Preferences& Pref() {
    static Plot_Preferences p;
    return p;
}

void Set_Default_Preferences() {
    Plot_Preferences& p = Pref();
    const Plot_Preferences d;
    // The start-up fields: main window and the outside programs.
    Plot_Preferences kept = p;
    p = d;
    p.MainWin_Width = kept.MainWin_Width;
    p.MainWin_Height = kept.MainWin_Height;
    p.Title_Background = kept.Title_Background;
    p.Title_Foreground = kept.Title_Foreground;
    p.MainWin_Flag = kept.MainWin_Flag;
    p.Suite_Path = kept.Suite_Path;
    p.Text_Editor = kept.Text_Editor;
    p.Web_Browser = kept.Web_Browser;
    p.PDF_Reader = kept.PDF_Reader;
    p.CIF_Viewer = kept.CIF_Viewer;
    p.PS_Viewer = kept.PS_Viewer;
    p.Compressor = kept.Compressor;
    p.Engine_Exe = kept.Engine_Exe;
    p.Console_Prefix = kept.Console_Prefix;
    const int colours[6] = {RGB(255, 0, 0),   RGB(0, 0, 255),   RGB(255, 255, 0),
                            RGB(0, 255, 0),   RGB(255, 0, 255), RGB(0, 255, 255)};
    for (int k = 1; k <= 12; ++k) {
        Curve_Style& c = p.Curve[static_cast<std::size_t>(k)];
        c = Curve_Style{};
        c.Line_Colour = c.Marker_Colour = colours[(k - 1) % 6];
    }
    p.G2D_Text[1] = {RGB(128, 0, 64), 3, 1, 1, 20};
    p.G2D_Text[2] = {RGB(0, 64, 128), 3, 1, 1, 15};
    p.G2D_Text[3] = {RGB(0, 64, 128), 7, 1, 1, 15};
    p.G2D_Text[4] = {0, 3, 1, 1, 10};
    p.G2D_Scale[1] = {0, 0, 1, 1, 12};
    p.G2D_Scale[2] = {0, 0, 1, 1, 12};
    p.Contour_Colours = {RGB(214, 214, 214), RGB(255, 255, 202), RGB(50, 50, 235), RGB(235, 50, 50)};
    p.Contour_Palette = {RGB(0, 0, 191),     RGB(0, 0, 251),    RGB(23, 23, 255),
                         RGB(62, 62, 255),   RGB(31, 131, 184), RGB(78, 176, 214),
                         RGB(128, 128, 255), RGB(3, 222, 222),  RGB(103, 254, 213),
                         RGB(10, 245, 169),  RGB(10, 245, 128), RGB(16, 248, 33),
                         RGB(135, 222, 18),  RGB(199, 247, 53), RGB(234, 234, 0),
                         RGB(255, 255, 0),   RGB(255, 62, 62),  RGB(255, 60, 60),
                         RGB(255, 0, 0),     RGB(223, 0, 0)};
    p.Surf_Colours = {RGB(193, 193, 132), RGB(198, 255, 198), RGB(128, 0, 0), RGB(255, 255, 0)};
}

}  // namespace tervisk

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "base/tvsk_setup.h"
#include "base/tvsk_text.h"
#include "frontend/keyword_values.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_numbers.h"

namespace tervisk {

namespace {

std::string padded(const std::string& s, std::size_t n) {
    std::string t = s.substr(0, n);
    t.resize(n, ' ');
    return t;
}

// A program's name and options padded to the layout's width, never cut: one cut there starts
// another program.
std::string padded_whole(const std::string& s, std::size_t n) {
    return s.size() < n ? s + std::string(n - s.size(), ' ') : s;
}

std::string ints(const std::vector<int>& v, int width) {
    std::string out;
    char field[32];
    for (int x : v) {
        std::snprintf(field, sizeof field, "%*d", width, x);
        out += field;
    }
    return out;
}

std::string logicals(const std::vector<bool>& v) {
    std::string out;
    for (bool b : v) out += b ? "  T" : "  F";
    return out;
}

// Fields of fixed widths on one line; blanks (or a short line) read as 0 and false.
class Field_Line {
  public:
    explicit Field_Line(const std::string& line) : line_(line) {}
    bool integer(int width, int& v) {
        const std::string f = take(width);
        std::size_t a = f.find_first_not_of(' ');
        if (a == std::string::npos) {
            v = 0;
            return true;
        }
        const std::size_t b = f.find_last_not_of(' ');
        return quarnel::Integer_Form(std::string_view(f).substr(a, b + 1 - a), true, v) == 1;
    }
    bool logical(bool& v) {
        const std::string f = take(3);
        const std::size_t a = f.find_first_not_of(' ');
        if (a == std::string::npos) {
            v = false;
            return true;
        }
        const char c = f[a];
        if (c == 'T' || c == 't' || c == 'F' || c == 'f') {
            v = c == 'T' || c == 't';
            return true;
        }
        return false;
    }

  private:
    std::string take(int width) {
        std::string f = at_ < line_.size() ? line_.substr(at_, static_cast<std::size_t>(width)) : "";
        at_ += static_cast<std::size_t>(width);
        return f;
    }
    std::string line_;
    std::size_t at_ = 0;
};

}  // namespace

std::string Preferences_File_Name(const std::string& where) {
    namespace fs = std::filesystem;
    const char* home = std::getenv("HOME");
    const fs::path dir = fs::path(home ? home : "") / ".mlds";
    (void)where;  // one file on this system, whichever copy is named
    std::error_code ec;
    if (!fs::is_directory(dir, ec)) fs::create_directories(dir, ec);
    return (dir / Setup().Preferences_File).string();
}

bool Write_Preferences(const std::string& where, std::string& message) {
    const Plot_Preferences& p = Pref();
    quarnel::runtime::Whole_File out(Preferences_File_Name(where));
    const Workbench_Setup& s = Setup();
    out << "<<<<< Preferences setting file (do not edit and modify) >>>>>\n";
    out << std::string(quarnel::Trimmed(s.Program_Name)) << ' '
        << std::string(quarnel::Trimmed(s.Program_Version)) << ' '
        << std::string(quarnel::Trimmed(s.Program_Date)) << '\n';
    out << "<-- Main window Preferences -->\n";
    out << ints({p.MainWin_Width, p.MainWin_Height}, 5) << ints({p.Title_Background, p.Title_Foreground}, 10)
        << logicals({p.MainWin_Flag}) << '\n';
    out << "<-- Environment Preferences -->\n";
    out << logicals({p.Always_Save_Context, p.Use_Internal_Editor}) << '\n';
    out << std::string(quarnel::Trimmed(p.Suite_Path)) << '\n';
    for (const std::string* t : {&p.Text_Editor, &p.Web_Browser, &p.PDF_Reader, &p.CIF_Viewer,
                                 &p.PS_Viewer, &p.Compressor})
        out << padded_whole(*t, 200) << '\n';
    out << std::string(quarnel::Trimmed(p.Engine_Exe)) << '\n'
        << std::string(quarnel::Trimmed(p.Console_Prefix)) << '\n';
    out << "<-- Profile Data Preferences -->\n";
    for (int k = 1; k <= 12; ++k) {
        const Curve_Style& c = p.Curve[static_cast<std::size_t>(k)];
        out << ints({c.Line_Colour, c.Line_Style, c.Line_Pitch, c.Marker_Colour, c.Marker_Type,
                     c.Marker_Size},
                    10)
            << logicals({c.Match_Colour}) << '\n';
    }
    out << "<-- Graph 2D Preferences -->\n";
    out << padded(p.Title_Single, 50) << '\n' << padded(p.Title_Multi, 50) << '\n';
    out << ints({p.G2D_Background, p.G2D_Foreground, p.Excluded_Colour}, 10)
        << logicals({p.Show_Excluded}) << '\n';
    for (int t = 1; t <= 3; ++t) {
        const Text_Setting& x = p.G2D_Text[static_cast<std::size_t>(t)];
        out << ints({x.Colour, x.Position, x.Font, x.Style, x.Size}, 10) << '\n';
    }
    const Text_Setting& legend = p.G2D_Text[4];
    out << ints({legend.Position, legend.Font, legend.Style, legend.Size}, 10) << '\n';
    for (int k = 1; k <= 2; ++k) {
        const Scale_Setting& x = p.G2D_Scale[static_cast<std::size_t>(k)];
        out << ints({x.Colour, x.Format, x.Font, x.Style, x.Size}, 10) << '\n';
    }
    out << "<-- Preferences Profile PRF-->\n";
    out << ints({p.PRF_Calc_Colour, p.PRF_Calc_Line_Style, p.PRF_Calc_Pitch, p.PRF_Calc_Marker_Type,
                 p.PRF_Calc_Marker_Size},
                10)
        << '\n';
    out << ints({p.PRF_Diff_Colour, p.PRF_Diff_Line_Style, p.PRF_Diff_Pitch, p.PRF_Diff_Marker_Type,
                 p.PRF_Diff_Marker_Size},
                10)
        << '\n';
    out << ints({p.PRF_Refl_Colour, p.PRF_Refl_Pitch}, 10) << logicals({p.PRF_Live_Reflections}) << '\n';
    out << ints({p.Excluded_Colour}, 10)
        << logicals({p.Show_Excluded, p.Ignore_Excl_At_Sides, p.Excluded_Match, p.Hide_Negative}) << '\n';
    out << "<-- Graph 2D Contour Preferences -->\n";
    out << padded(p.Contour_Title, 120) << '\n';
    out << ints(std::vector<int>(p.Contour_Colours.begin(), p.Contour_Colours.end()), 10) << '\n';
    out << ints({p.Contour_Type, p.Contour_Levels, p.Contour_Granularity}, 10) << '\n';
    out << ints(std::vector<int>(p.Contour_Palette.begin(), p.Contour_Palette.end()), 10) << '\n';
    out << "<-- Graph 3D Preferences -->\n";
    out << padded(p.G3D_Title, 50) << '\n' << ints({p.G3D_Background}, 10) << '\n';
    out << "<-- Graph 3D Surface Preferences -->\n";
    out << padded(p.Surf_Title, 50) << '\n';
    out << ints(std::vector<int>(p.Surf_Colours.begin(), p.Surf_Colours.end()), 10) << '\n';
    out << ints({p.Surf_Type}, 10) << '\n';
    out << "<-- QuickView PRF Preferences -->\n";
    out << ints({p.QV_Background, p.QV_Foreground}, 10) << '\n';
    out << logicals({p.QV_Show_Excluded}) << '\n';
    out << ints({p.QV_Excluded_Colour}, 10) << '\n';
    if (!out.Close()) {
        message = "Unable to write setting file";
        return false;
    }
    return true;
}

bool Read_Preferences(const std::string& file, std::string& message) {
    std::ifstream in(file);
    if (!in) {
        message = "Unable to read setting file" + Reader_Place(file, 0, false);
        return false;
    }
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        // Tabs, form feeds, vertical tabs and no-break spaces are blanks; a line that holds a
        // NUL or a carriage return within it refuses the file, whose settings stay as they were.
        if (const std::string fault =
                quarnel::frontend::Blank_Separators(l, file, static_cast<int>(lines.size()) + 1);
            !fault.empty()) {
            message = fault.substr(4);
            return false;
        }
        lines.push_back(l);
    }
    std::size_t next = 0;
    std::string line;
    // Whether the last line asked for was beyond the end: the message then says where the file
    // ended, else which line it could not take.
    bool at_end = false;
    auto get = [&]() {
        at_end = next >= lines.size();
        if (at_end) return false;
        line = lines[next++];
        return true;
    };
    auto fail = [&](const char* text) {
        message = text + Reader_Place(file, static_cast<int>(at_end ? lines.size() : next), at_end);
        return false;
    };
    Plot_Preferences& p = Pref();
    auto text_of = [&](std::string& field, std::size_t length) {
        field = std::string(quarnel::Trimmed(line.substr(0, length)));
        if (field.empty() && !line.empty()) field = " ";
    };
    if (!get()) return fail("Error reading line 1 of header");
    if (!get()) return fail("Error reading line 2 of header");
    if (!get()) return fail("Error reading line 1 of main window preferences values");
    {
        if (!get()) return fail("Error reading main window preferences values");
        Field_Line f(line);
        if (!(f.integer(5, p.MainWin_Width) && f.integer(5, p.MainWin_Height) &&
              f.integer(10, p.Title_Background) && f.integer(10, p.Title_Foreground) &&
              f.logical(p.MainWin_Flag)))
            return fail("Error reading main window preferences values");
    }
    if (!get()) return fail("Error reading title section environment");
    const char* env_error = "Error reading environment preferences values";
    {
        if (!get()) return fail(env_error);
        Field_Line f(line);
        if (!(f.logical(p.Always_Save_Context) && f.logical(p.Use_Internal_Editor))) return fail(env_error);
    }
    if (!get()) return fail(env_error);
    // The paths and programs whole: one cut at a fixed width names another.
    p.Suite_Path = std::string(quarnel::Trimmed(line));
    for (std::string* t : {&p.Text_Editor, &p.Web_Browser, &p.PDF_Reader, &p.CIF_Viewer,
                           &p.PS_Viewer, &p.Compressor}) {
        if (!get()) return fail(env_error);
        *t = std::string(quarnel::Trimmed(line));
    }
    // Files of older versions lack the engine and console-prefix lines.
    if (!get()) return fail(env_error);
    if (line.find("marl") != std::string::npos)
        p.Engine_Exe = std::string(quarnel::Trimmed(line));
    else
        --next;
    if (!get()) return fail(env_error);
    if (line.find('<') != std::string::npos)
        --next;
    else if (!quarnel::Trimmed(line).empty())
        p.Console_Prefix = std::string(quarnel::Trimmed(line));
    if (!get()) return fail("Error reading title section profiles data");
    for (int k = 1; k <= 12; ++k) {
        Curve_Style& c = p.Curve[static_cast<std::size_t>(k)];
        if (!get()) return fail("Error reading setting of profiles data");
        Field_Line f(line);
        if (!(f.integer(10, c.Line_Colour) && f.integer(10, c.Line_Style) &&
              f.integer(10, c.Line_Pitch) && f.integer(10, c.Marker_Colour) &&
              f.integer(10, c.Marker_Type) && f.integer(10, c.Marker_Size) &&
              f.logical(c.Match_Colour)))
            return fail("Error reading setting of profiles data");
    }
    if (!get()) return fail("Error reading title section graphic 2D");
    const char* g2d = "Error reading graphic 2D preferences values";
    if (!get()) return fail(g2d);
    text_of(p.Title_Single, 50);
    if (!get()) return fail(g2d);
    text_of(p.Title_Multi, 50);
    {
        if (!get()) return fail(g2d);
        Field_Line f(line);
        if (!(f.integer(10, p.G2D_Background) && f.integer(10, p.G2D_Foreground) &&
              f.integer(10, p.Excluded_Colour) && f.logical(p.Show_Excluded)))
            return fail(g2d);
    }
    for (int t = 1; t <= 4; ++t) {
        Text_Setting& x = p.G2D_Text[static_cast<std::size_t>(t)];
        if (!get()) return fail(g2d);
        Field_Line f(line);
        if (t < 4 && !f.integer(10, x.Colour)) return fail(g2d);
        if (!(f.integer(10, x.Position) && f.integer(10, x.Font) && f.integer(10, x.Style) &&
              f.integer(10, x.Size)))
            return fail(g2d);
    }
    for (int k = 1; k <= 2; ++k) {
        Scale_Setting& x = p.G2D_Scale[static_cast<std::size_t>(k)];
        if (!get()) return fail(g2d);
        Field_Line f(line);
        if (!(f.integer(10, x.Colour) && f.integer(10, x.Format) && f.integer(10, x.Font) &&
              f.integer(10, x.Style) && f.integer(10, x.Size)))
            return fail(g2d);
    }
    const char* prf = "Error reading PRF preferences values";
    if (!get()) return fail(prf);
    {
        if (!get()) return fail(prf);
        Field_Line f(line);
        if (!(f.integer(10, p.PRF_Calc_Colour) && f.integer(10, p.PRF_Calc_Line_Style) &&
              f.integer(10, p.PRF_Calc_Pitch) && f.integer(10, p.PRF_Calc_Marker_Type) &&
              f.integer(10, p.PRF_Calc_Marker_Size)))
            return fail(prf);
    }
    {
        if (!get()) return fail(prf);
        Field_Line f(line);
        if (!(f.integer(10, p.PRF_Diff_Colour) && f.integer(10, p.PRF_Diff_Line_Style) &&
              f.integer(10, p.PRF_Diff_Pitch) && f.integer(10, p.PRF_Diff_Marker_Type) &&
              f.integer(10, p.PRF_Diff_Marker_Size)))
            return fail(prf);
    }
    {
        if (!get()) return fail(prf);
        Field_Line f(line);
        if (!(f.integer(10, p.PRF_Refl_Colour) && f.integer(10, p.PRF_Refl_Pitch) &&
              f.logical(p.PRF_Live_Reflections)))
            return fail(prf);
    }
    {
        if (!get()) return fail(prf);
        Field_Line f(line);
        if (!(f.integer(10, p.Excluded_Colour) && f.logical(p.Show_Excluded) &&
              f.logical(p.Ignore_Excl_At_Sides) && f.logical(p.Excluded_Match) &&
              f.logical(p.Hide_Negative)))
            return fail(prf);
    }
    const char* contour = "Error reading graphic 2D contour preferences values";
    if (!get()) return fail(contour);
    if (!get()) return fail(contour);
    text_of(p.Contour_Title, 120);
    auto int_list = [&](int* v, int count, const char* error) {
        if (!get()) return fail(error);
        Field_Line f(line);
        for (int i = 0; i < count; ++i)
            if (!f.integer(10, v[i])) return fail(error);
        return true;
    };
    if (!int_list(p.Contour_Colours.data(), 4, contour)) return false;
    {
        int v[3];
        if (!int_list(v, 3, contour)) return false;
        p.Contour_Type = v[0];
        p.Contour_Levels = v[1];
        p.Contour_Granularity = v[2];
    }
    if (!int_list(p.Contour_Palette.data(), 20, contour)) return false;
    const char* g3d = "Error reading graphic 3D preferences values";
    if (!get()) return fail(g3d);
    if (!get()) return fail(g3d);
    text_of(p.G3D_Title, 50);
    if (!int_list(&p.G3D_Background, 1, g3d)) return false;
    const char* surf = "Error reading graphic 3D Surface preferences values";
    if (!get()) return fail(surf);
    if (!get()) return fail(surf);
    text_of(p.Surf_Title, 50);
    if (!int_list(p.Surf_Colours.data(), 4, surf)) return false;
    if (!int_list(&p.Surf_Type, 1, surf)) return false;
    const char* qv = "Error reading QuickView preferences values";
    if (!get()) return fail(qv);
    {
        int v[2];
        if (!int_list(v, 2, qv)) return false;
        p.QV_Background = v[0];
        p.QV_Foreground = v[1];
    }
    {
        if (!get()) return fail(qv);
        Field_Line f(line);
        if (!f.logical(p.QV_Show_Excluded)) return fail(qv);
    }
    return int_list(&p.QV_Excluded_Colour, 1, qv);
}

}  // namespace tervisk
