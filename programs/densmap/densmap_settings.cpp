// The settings file densmap.set (colours and line styles of the contour levels, the browser),
// the directory memory, and the shell of the plot window that a loaded map opens.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "densmap.h"
#include "frontend/console_io.h"
#include "frontend/keyword_values.h"
#include "frontend/suite_settings.h"
#include "messages/messages_window.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_numbers.h"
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

// The integers of a line of the settings file, each word read whole by the integer form of the
// grammar of a number. `damaged` holds the first word that is none (12,5, 0x10, 1.5, junk): read
// as GETNUM reads, its digits would give a colour or a style, or end the line's values there.
struct Line_Numbers {
    std::vector<int> integers;
    std::string damaged;
    int count() const { return static_cast<int>(integers.size()); }
    int value(int k) const { return k <= count() ? integers[static_cast<std::size_t>(k - 1)] : 0; }
};

Line_Numbers Numbers_Of(const std::string& line) {
    Line_Numbers n;
    std::string rest(quarnel::Trimmed_Both(line, " \t")), word;
    // A comment line among the levels gives no values, as a blank one.
    if (!rest.empty() && rest[0] == '!') return n;
    for (quarnel::Cut_First_Word(rest, nullptr, &word); !word.empty();
         quarnel::Cut_First_Word(rest, nullptr, &word)) {
        int v = 0;
        if (!quarnel::Read_Number(word, v)) {
            n.damaged = word;
            return n;
        }
        n.integers.push_back(v);
    }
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
    const std::string path = Settings_File_Path();
    std::ifstream in(path);
    if (!in) return;
    std::string line;
    int number = 0;
    // A tab, a form feed, a vertical tab or a no-break space parts the values as a blank does.
    // A line that holds a NUL or a carriage return within it ends the reading there, as a
    // damaged number does, and is said with its place.
    auto next = [&]() {
        if (!std::getline(in, line)) return false;
        ++number;
        // A file saved with a byte-order mark reads as without it.
        if (number == 1) quarnel::runtime::Drop_Byte_Order_Mark(line);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (const std::string fault = quarnel::frontend::Blank_Separators(line, path, number);
            !fault.empty()) {
            quarnel::Report_Error(fault.substr(4));
            return false;
        }
        return true;
    };
    auto data_line = [&]() {
        while (next()) {
            line = std::string(quarnel::Trimmed_Left(line));
            if (!line.empty() && line[0] != '!') return true;
        }
        return false;
    };
    // A damaged number ends the reading there, as a read error does: the values read before it
    // stay, and the user is told which line of the file to mend.
    auto damaged = [&](const Line_Numbers& n) {
        if (n.damaged.empty()) return false;
        quarnel::Report_Error(quarnel::Number_Word_Refusal_Text(
            n.damaged,
            quarnel::Read_Number(n.damaged, quarnel::Number_Grammar{.Integer = true}).Verdict,
            "line " + std::to_string(number) + " of " + path,
            std::string(quarnel::Trimmed_Both(line)), true));
        return true;
    };
    if (!data_line()) return;
    {
        const auto n = Numbers_Of(line);
        if (damaged(n)) return;
        s.Background_Colour = n.value(1);
        s.Foreground_Colour = n.value(2);
    }
    if (!data_line()) return;
    const int set_line = number;
    if (const auto n = Numbers_Of(line); damaged(n))
        return;
    else if (n.count() == 1)
        s.Colour_Set = n.value(1);
    if (s.Colour_Set >= 1 && s.Colour_Set <= 3) {
        for (int i = 0; i < 20; ++i) {
            if (!next()) return;
            const auto n = Numbers_Of(line);
            if (damaged(n)) return;
            if (s.Colour_Set == 3) {
                const int rgb = n.value(1);
                s.User_Colours[i] = {rgb & 255, (rgb >> 8) & 255, (rgb >> 16) & 255};
                s.User_Colours_Defined = true;
                s.Level_Style[i].line_type = n.value(2);
                s.Level_Style[i].line_width = n.value(3);
            } else {
                s.Level_Style[i].line_type = n.value(1);
                s.Level_Style[i].line_width = n.value(2);
            }
        }
    }
    // After the levels, the browser's line; any other line but a blank or a comment is one the
    // reader takes nothing from, a misspelt key, and is named.
    int browser_line = 0;
    bool levels_named = false;
    while (next()) {
        line = std::string(quarnel::Trimmed_Left(line));
        if (line.empty() || line[0] == '!') continue;
        const std::string word = quarnel::frontend::First_Word(line);
        // Levels after a colour set that takes none are said once, with the set's line.
        if (quarnel::frontend::Begins_As_Number(word)) {
            if (!levels_named)
                quarnel::Report_Warning(path + ", line " + std::to_string(set_line) +
                                        ": the colour set " + std::to_string(s.Colour_Set) +
                                        " is none of 1, 2 and 3; the levels after it are not "
                                        "read");
            levels_named = true;
            continue;
        }
        if (line.compare(0, 4, "Brow") != 0) {
            quarnel::Report_Warning(
                quarnel::frontend::Unread_Line_Text(path, number, word).substr(4));
            continue;
        }
        if (browser_line > 0) {
            quarnel::Report_Warning(
                quarnel::frontend::Read_Elsewhere_Text(path, number, word, browser_line).substr(4));
            continue;
        }
        browser_line = number;
        const auto eq = line.find('=');
        if (eq != std::string::npos) {
            std::string b(quarnel::Trimmed_Left(line.substr(eq + 1)));
            b.erase(b.find_last_not_of(' ') + 1);
            Program.Browser_Command = b;
        }
    }
}

void Save_Map_Settings(const std::string&) {
    const Plot_State& s = Plot;
    std::error_code ec;
    fs::create_directories(Environment("HOME") + "/.mlds", ec);
    // Each number in its field, one too wide for it whole: asterisks would be a damaged number,
    // which the next start refuses, losing every setting after it.
    std::ostringstream out;
    out << "!---- Background /Foreground ----!\n";
    out << rt::Format_Text_Whole("(2i20)", s.Background_Colour, s.Foreground_Colour) << '\n';
    out << "!---- Levels ----!\n";
    out << rt::Format_Text_Whole("(i3)", s.Colour_Set) << '\n';
    for (int i = 0; i < 20 && s.Colour_Set >= 1 && s.Colour_Set <= 3; ++i) {
        const auto& st = s.Level_Style[i];
        if (s.Colour_Set == 3) {
            const auto& c = s.User_Colours[i];
            out << rt::Format_Text_Whole("(i15,2i5)", c[0] + 256 * c[1] + 65536 * c[2],
                                         st.line_type, st.line_width)
                << '\n';
        } else {
            out << rt::Format_Text_Whole("(2i5)", st.line_type, st.line_width) << '\n';
        }
    }
    // Padded to the layout's 150 characters, never cut: a command cut there starts another one.
    std::string browser = Program.Browser_Command;
    if (browser.size() < 150) browser.resize(150, ' ');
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
    if (std::ifstream in(launcher, std::ios::binary); in) {
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        // Its lines as the launcher reads them; one that holds a NUL or a carriage return
        // within it is said with its place and not read.
        std::vector<std::string> faults;
        const std::vector<std::string> lines =
            quarnel::frontend::Settings_Lines(text, launcher, faults);
        for (const std::string& fault : faults) quarnel::Report_Error(fault.substr(4));
        for (const std::string& l : lines) {
            if (l.find("LastD") == std::string::npos || l.find('=') == std::string::npos) continue;
            const std::string dir = quarnel::frontend::Settings_Value(l);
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
