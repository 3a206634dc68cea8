// The settings file densmap.set (colours and line styles of the contour levels, the browser),
// the directory memory, and the shell of the plot window that a loaded map opens.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "densmap.h"
#include "frontend/console_io.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_words.h"
#include "winkit/winkit.h"

namespace densmap {

namespace fs = std::filesystem;
namespace rt = quarnel::runtime;

namespace {

std::string Environment(const char* name) {
    const char* v = std::getenv(name);
    if (!v) return {};
    std::string s = v;
    s.erase(0, s.find_first_not_of(' ') == std::string::npos ? s.size() : s.find_first_not_of(' '));
    return s;
}

struct Line_Numbers {
    quarnel::Array<float, 1> reals{quarnel::Array<float, 1>(20)};
    quarnel::Array<int, 1> integers{quarnel::Array<int, 1>(20)};
    int count = 0;
};

Line_Numbers Numbers_Of(const std::string& line) {
    Line_Numbers n;
    quarnel::GETNUM(line, n.reals, n.integers, n.count);
    return n;
}

}  // namespace

std::string Settings_File_Path() {
    return Environment("HOME") + "/.mlds/densmap.set";
}

void Load_Map_Settings() {
    Plot_State& s = Plot;
    s.Colour_Set = 1;
    for (int i = 0; i < 20; ++i) s.Level_Style[i] = {196 + i + 1, 0, 1};
    Program.Settings_Dir = Environment("HOME");
    Program.Install_Dir = Environment("MARLINDE");
    std::ifstream in(Settings_File_Path());
    if (!in) return;
    std::string line;
    auto data_line = [&]() {
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            line = std::string(quarnel::Trimmed_Left(line));
            if (!line.empty() && line[0] != '!') return true;
        }
        return false;
    };
    if (!data_line()) return;
    {
        const auto n = Numbers_Of(line);
        s.Background_Colour = n.count >= 1 ? n.integers(1) : 0;
        s.Foreground_Colour = n.count >= 2 ? n.integers(2) : 0;
    }
    if (!data_line()) return;
    if (const auto n = Numbers_Of(line); n.count == 1) s.Colour_Set = n.integers(1);
    if (s.Colour_Set >= 1 && s.Colour_Set <= 3) {
        for (int i = 0; i < 20; ++i) {
            if (!std::getline(in, line)) return;
            const auto n = Numbers_Of(std::string(quarnel::Trimmed_Left(line)));
            auto value = [&](int k) { return n.count >= k ? n.integers(k) : 0; };
            if (s.Colour_Set == 3) {
                const int rgb = value(1);
                s.User_Colours[i] = {rgb & 255, (rgb >> 8) & 255, (rgb >> 16) & 255};
                s.User_Colours_Defined = true;
                s.Level_Style[i].line_type = value(2);
                s.Level_Style[i].line_width = value(3);
            } else {
                s.Level_Style[i].line_type = value(1);
                s.Level_Style[i].line_width = value(2);
            }
        }
    }
    while (std::getline(in, line)) {
        line = std::string(quarnel::Trimmed_Left(line));
        if (line.compare(0, 4, "Brow") == 0) {
            const auto eq = line.find('=');
            if (eq != std::string::npos) {
                std::string b(quarnel::Trimmed_Left(line.substr(eq + 1)));
                b.erase(b.find_last_not_of(' ') + 1);
                Program.Browser_Command = b;
            }
            break;
        }
    }
}

void Save_Map_Settings(const std::string&) {
    const Plot_State& s = Plot;
    std::error_code ec;
    fs::create_directories(Environment("HOME") + "/.mlds", ec);
    std::ostringstream out;
    out << "!---- Background /Foreground ----!\n";
    out << rt::Format_Text("(2i20)", s.Background_Colour, s.Foreground_Colour) << '\n';
    out << "!---- Levels ----!\n";
    out << rt::Format_Text("(i3)", s.Colour_Set) << '\n';
    for (int i = 0; i < 20 && s.Colour_Set >= 1 && s.Colour_Set <= 3; ++i) {
        const auto& st = s.Level_Style[i];
        if (s.Colour_Set == 3) {
            const auto& c = s.User_Colours[i];
            out << rt::Format_Text("(i15,2i5)", c[0] + 256 * c[1] + 65536 * c[2], st.line_type,
                                   st.line_width)
                << '\n';
        } else {
            out << rt::Format_Text("(2i5)", st.line_type, st.line_width) << '\n';
        }
    }
    std::string browser = Program.Browser_Command;
    browser.resize(150, ' ');
    out << "!---- Browser for Linux version ----!\n";
    out << "  Browser = " << browser << '\n';
    out << " \n";
    // Settings that cannot be written stay as they were: the next start reads the old ones.
    rt::Replace_File(Settings_File_Path(), out.str());
}

void Remember_Map_Directory(const std::string& mode) {
    const std::string home = Environment("HOME");
    const std::string own = home + "/.densmap_dir";
    const std::string launcher = home + "/.mlds/tmld.set";
    const std::string m(quarnel::Trimmed_Left(mode));
    std::error_code ec;
    if (!m.empty() && std::tolower(static_cast<unsigned char>(m[0])) == 'w') {
        rt::Replace_File(own, fs::current_path(ec).string() + '\n');
        return;
    }
    std::string line;
    if (std::ifstream in(launcher); in) {
        while (std::getline(in, line)) {
            if (line.find("LastD") == std::string::npos) continue;
            const auto eq = line.find('=');
            if (eq == std::string::npos) continue;
            std::string dir(quarnel::Trimmed_Left(line.substr(eq + 1)));
            dir.erase(dir.find_last_not_of(" \r") + 1);
            if (dir.empty()) continue;
            Program.Work_Dir = dir;
            fs::current_path(dir, ec);
            return;
        }
        return;
    }
    if (std::ifstream in(own); in && std::getline(in, line)) {
        line = std::string(quarnel::Trimmed_Left(line));
        line.erase(line.find_last_not_of(" \r") + 1);
        if (line.empty()) return;
        Program.Work_Dir = line;
        fs::current_path(line, ec);
    }
}

// The plot window on the loaded map.
void Open_Plot_Window() {
    const auto& g = Input.Grid_Points;
    if (!Map.plot_rho.allocated() || g[0] < 1 || g[1] < 1 || g[2] < 1) return;
    Show_Map_Plot();
}

}  // namespace densmap
