// Fixed-column formatting, the counted output files, the console reports and the small text
// routines that several parts of the program share.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frontend/file_names.h"
#include "ganterix.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_units.h"

namespace ganterix {

// A negative or zero count gives an empty string, so callers can pass a computed padding width
// without testing its sign first.
std::string Blanks(int n) {
    return std::string(n > 0 ? n : 0, ' ');
}
std::string Repeat(char c, int n) {
    return std::string(n > 0 ? n : 0, c);
}

// Leading blanks move to the end instead of being dropped, so the length stays the same: "  ab"
// becomes "ab  ". An empty or all-blank text comes back as it was.
std::string Left_Adjust(const std::string& text) {
    std::size_t n = text.find_first_not_of(' ');
    if (n == std::string::npos) return text;
    return text.substr(n) + std::string(n, ' ');
}

// Only the letters A to Z change, whatever the locale; every other byte passes through untouched.
std::string Lower(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
int Nint(float x) {
    return static_cast<int>(std::lround(x));
}

// Right-justifies the number. One that does not fit becomes a full field of asterisks, so the
// columns after it keep their place: 1234 in width 3 gives "***".
std::string Fmt_I(long value, int width) {
    std::string text = std::to_string(value);
    if (static_cast<int>(text.size()) > width) return Repeat('*', width);
    return Blanks(width - static_cast<int>(text.size())) + text;
}

// The width is tested after rounding, so 9.996 with width 4 and 2 decimals becomes "10.00" and
// prints as "****". A value below one can still fit by losing its zero: 0.5 in width 3 with 2
// decimals gives ".50".
std::string Fmt_F(double value, int width, int decimals) {
    if (!std::isfinite(value)) return Repeat('*', width);
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    std::string text = buffer;
    if (static_cast<int>(text.size()) > width) {
        // The optional leading zero goes first, as in every fixed-column listing.
        if (text.rfind("0.", 0) == 0)
            text.erase(0, 1);
        else if (text.rfind("-0.", 0) == 0)
            text.erase(1, 1);
    }
    if (static_cast<int>(text.size()) > width) return Repeat('*', width);
    return Blanks(width - static_cast<int>(text.size())) + text;
}

// Gives up the column width rather than the number: 12345.6 with width 6 and 1 decimal would be
// asterisks in Fmt_F, but comes back here as " 12345.6". Infinities and NaN keep their asterisks.
std::string Fmt_F_Whole(double value, int width, int decimals) {
    const std::string fixed = Fmt_F(value, width, decimals);
    if (!std::isfinite(value) || fixed.find('*') == std::string::npos) return fixed;
    // The largest double has 309 digits before the point, hence a much larger buffer than in
    // Fmt_F.
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, " %.*f", decimals, value);
    return buffer;
}

// Builds a mantissa that starts with "0." and carries all its significant digits after the point.
// With width 10 and 4 decimals, 1234.0 gives "0.1234E+04"; width 9 drops the zero and gives
// ".1234E+04".
std::string Fmt_E(double value, int width, int decimals) {
    if (!std::isfinite(value)) return Repeat('*', width);
    std::string digits;
    int exponent = 0;
    if (value != 0.0) {
        char buffer[64];
        // One digit precedes the point in this format, so decimals - 1 after it makes decimals
        // digits in total. The sign is left out here and put back when the text is assembled.
        std::snprintf(buffer, sizeof buffer, "%.*e", decimals - 1, std::fabs(value));
        // buffer: d.ddd...e+XX
        digits.push_back(buffer[0]);
        const char* p = buffer + 1;
        if (*p == '.') ++p;
        while (*p != 'e') digits.push_back(*p++);
        // Moving the point one place to the left raises the exponent by one: 1.234e+03 becomes
        // 0.1234E+04.
        exponent = std::atoi(p + 1) + 1;
    } else {
        digits = std::string(decimals, '0');
    }
    char exp_text[16];
    std::snprintf(exp_text, sizeof exp_text, "E%c%02d", exponent < 0 ? '-' : '+',
                  std::abs(exponent));
    std::string text = std::string(value < 0 ? "-" : "") + "0." + digits + exp_text;
    if (static_cast<int>(text.size()) > width) {
        // The search steps over a minus sign. The first "0." is the leading zero, since the digits
        // that follow contain no point.
        std::size_t zero = text.find("0.");
        text.erase(zero, 1);
    }
    if (static_cast<int>(text.size()) > width) return Repeat('*', width);
    return Blanks(width - static_cast<int>(text.size())) + text;
}

// Resets the byte count and replaces any existing file of that name. A failure is printed and
// returned; the object then stays closed, and later writes do nothing.
bool Output_File::Open(const std::string& file_name) {
    namespace rt = quarnel::runtime;
    name = file_name;
    bytes = 0;
    rt::Open_Options how;
    how.status = rt::File_Status::Replace;
    how.action = rt::File_Action::Write;
    open = rt::Open_Unit(unit, name, how) == rt::IO_OK;
    if (!open) Print_Line(" => " + quarnel::runtime::IO_Message);
    return open;
}

bool Output_File::Close() {
    // A file that is not open counts as closed successfully, so a second Close returns true
    // without touching the unit.
    const bool whole = !open || quarnel::runtime::Close_Unit(unit) == quarnel::runtime::IO_OK;
    open = false;
    return whole;
}

// Unlike Close, this reports no result. It also clears the open flag, so a later Close does not
// act on the unit again.
void Output_File::Abandon() {
    if (open) quarnel::runtime::Abandon_Unit(unit);
    open = false;
}

// The byte count grows by the length of the text passed on, line ends included when the call comes
// from Line.
void Output_File::Write(const std::string& text) {
    if (!open) return;
    quarnel::runtime::Write_Text(unit, text);
    bytes += static_cast<long>(text.size());
}

void Output_File::Line(const std::string& text) {
    Write(std::string(quarnel::Trimmed(text)) + "\n");
}

// Failure is reported on the console and returned, leaving the caller to decide whether to go on;
// Report_File_Error ends by throwing instead.
bool Write_Text_File(const std::string& name, const std::string& text) {
    namespace rt = quarnel::runtime;
    if (rt::Replace_File(std::string(quarnel::Trimmed(name)), text) == rt::IO_OK) return true;
    Print_Line(" ! ERROR WRITING THE " + std::string(quarnel::Trimmed(name)) + " FILE !");
    Print_Line(" => " + rt::IO_Message);
    return false;
}

// The text is cut to length characters before it is trimmed, and the newline is added afterwards,
// outside that limit.
void Print_Line(const std::string& text, std::size_t length) {
    std::string line(quarnel::Trimmed(text.substr(0, std::min(length, text.size()))));
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
}

void Report_Search_Header(const std::string& name) {
    std::string trimmed(quarnel::Trimmed(name));
    Print_Line("");
    Print_Line(Blanks(18) + "SEARCH OF " + trimmed + " SOLUTION(S)");
    Print_Line("");
    // The 22 covers the fixed words around the name: 10 characters in "SEARCH OF " and 12 in "
    // SOLUTION(S)". Rewording the title means changing this number.
    Print_Line(Blanks(18) + Repeat('*', static_cast<int>(trimmed.size()) + 22));
}

void Report_System_Header(const std::string& name) {
    std::string trimmed(quarnel::Trimmed(name));
    Print_Line(Blanks(8) + trimmed + " SYSTEM");
    // The 7 is the length of " SYSTEM".
    Print_Line(Blanks(8) + Repeat('-', static_cast<int>(trimmed.size()) + 7));
}

void Report_Search_Time(float t, const std::string& name) {
    Print_Line("");
    Print_Line(Blanks(2) + "--- TIME FOR SEARCH DOWN TO " + std::string(quarnel::Trimmed(name)) +
               " SYMMETRY:" + Fmt_F(t, 10, 3) + " SEC.");
    Print_Line("");
}

void Report_Volume_Domain(float lo, float hi) {
    Print_Line("");
    Print_Line("  VOLUME DOMAIN BEING SCANNED :");
    Print_Line(Blanks(2) + Repeat('=', 27));
    Print_Line("");
    Print_Line(Blanks(15) + "LOWER BOUND = " + Fmt_F(lo, 10, 2) + " A**3" + Blanks(5) +
               "HIGHER BOUND = " + Fmt_F(hi, 10, 2) + " A**3");
    Print_Line("");
}

void Report_Iterations(const std::array<int, 8>& counts, int first, int last) {
    Print_Line(Blanks(16) + "ITERATION NUMBER AT EACH DICHOTOMY LEVEL:");
    std::string line;
    // At most seven columns of eight characters are printed. The indices are not checked against
    // the array, so first must not be negative; with first at 0 or 1 the column limit keeps i
    // within the eight entries.
    for (int i = first; i <= last && i - first < 7; ++i) line += Fmt_I(counts[i], 8);
    Print_Line(line);
}

void Report_Monoclinic_Limits(float a, float b, float c) {
    Print_Line("");
    Print_Line("   SEARCH OF MONOCLINIC SOLUTION(S) WITHIN THE LIMITS ON LINEAR PARAMETERS");
    Print_Line(Blanks(3) + Repeat('*', 71));
    Print_Line(Blanks(3) + "(SLIGHT TOLERANCE ACCEPTED): A MAX=" + Fmt_F(a, 7, 3) +
               "   B MAX=" + Fmt_F(b, 7, 3) + "   C MAX=" + Fmt_F(c, 7, 3));
}

void Report_Monoclinic_Extension(float a, float b, float c) {
    Print_Line("");
    Print_Line(Blanks(12) + "====> EXTENSION OF THE SEARCH OF MONOCLINIC SOLUTIONS(S)");
    Print_Line("");
    Print_Line(Blanks(20) + "WITHIN THE LIMITS ON LINEAR PARAMETERS :");
    Print_Line("");
    Print_Line(Blanks(14) + "A MAX =" + Fmt_F(a, 8, 3) + Blanks(6) + "B MAX =" + Fmt_F(b, 8, 3) +
               Blanks(6) + "C MAX =" + Fmt_F(c, 8, 3));
}

// Both figures of merit go through Fmt_F_Whole, so a very large one lengthens the line instead of
// turning into asterisks.
void Report_Cell_Volume(float v, int n, float m, float, float f, float mean, int n_calc) {
    Print_Line(Blanks(2) + "=====>  CELL VOLUME = " + Fmt_F(v, 9, 1) + " A**3" + "   M(" +
               Fmt_I(n, 2) + ")=" + Fmt_F_Whole(m, 6, 1) + "  F(" + Fmt_I(n, 2) + ")=" +
               Fmt_F_Whole(f, 6, 1) + "(" + Fmt_F(mean, 7, 4) + ";" + Fmt_I(n_calc, 3) + ")");
}

// On Linux the forward slash separates too, so that the file part of a path is found there.
void Split_At_Last_Backslash(const std::string& path, std::string& file_name,
                             std::string& directory) {
    std::string trimmed(quarnel::Trimmed(path));
    std::size_t p = trimmed.find_last_of(platform_separator == "/" ? "\\/" : "\\");
    if (p == std::string::npos) {
        directory.clear();
        file_name = trimmed;
    } else {
        // The separator stays with the directory, so joining directory and file name gives back
        // the trimmed path. A path ending in a separator yields an empty file name.
        directory = trimmed.substr(0, p + 1);
        file_name = trimmed.substr(p + 1);
    }
}

// Reads on from the current position of the file, so successive calls continue after the last
// match. The key may occur anywhere in a line. The caller's key is trimmed and lowered in place,
// and the line found is returned left-adjusted and in lower case; without a match, line is left
// alone.
bool Find_Key_Line(std::FILE* file, std::string& key, std::string& line) {
    key = Lower(std::string(quarnel::Trimmed(key)));
    std::string text;
    while (Read_Text_Line(file, text)) {
        text = Left_Adjust(text);
        // The text is already left-adjusted, so an indented comment line is skipped too.
        if (!text.empty() && (text[0] == '!' || text[0] == '#')) continue;
        text = Lower(text);
        if (text.find(key) != std::string::npos) {
            line = text;
            return true;
        }
    }
    return false;
}

// Counts the places where a non-blank follows a blank, plus one for the first item: "1.5  2.0 3"
// gives 3. Only blanks separate, so "1,2" is one item. A blank line also gives 1, and the caller's
// line is left-adjusted in place.
int Count_Line_Items(std::string& line) {
    int count = 1;
    line = Left_Adjust(line);
    std::size_t last = line.find_last_not_of(' ');
    if (last == std::string::npos) return count;
    for (std::size_t i = 1; i <= last; ++i)
        if (line[i] != ' ' && line[i - 1] == ' ') ++count;
    return count;
}

// Does not return: it prints the message and throws Program_Stop. A line number of 0 selects the
// opening error, any other the reading error; line_content may be null.
void Report_File_Error(const std::string& file_name, int line_number,
                       const std::string* line_content) {
    std::string message;
    if (line_number != 0)
        message = " ! ERROR READING THE " + std::string(quarnel::Trimmed(file_name)) +
                  " FILE AT LINE " + Fmt_I(line_number, 2) + "!";
    else
        message = " ! ERROR OPENING THE " + std::string(quarnel::Trimmed(file_name)) + " FILE !";
    if (message.size() > 256) message.resize(256);
    Print_Line(message);
    if (line_content != nullptr)
        Print_Line(" => Line content: " + std::string(quarnel::Trimmed(*line_content)));
    throw Program_Stop{failure_status};
}

// The stem ends before the extension of the file name: a dot in a directory name never cuts it.
std::size_t Stem_Length(const std::string& name) {
    return quarnel::frontend::Without_Extension(std::string(quarnel::Trimmed(name))).size();
}

// Takes the name from the shared job record on each call, so the result follows any change to
// job.input_name.
std::string Job_Stem() {
    return quarnel::frontend::Without_Extension(std::string(quarnel::Trimmed(job.input_name)));
}

}  // namespace ganterix
