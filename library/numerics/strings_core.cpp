/*
 * Works on text in memory: ASCII case, substring searches, the parts of file names, splitting into
 * words and the cleaning of raw input lines. The searches run on trimmed views of their arguments,
 * and the texts handed back are copies that outlive them. A hand-written line goes first through
 * Blank_Line_Separators, then either to Line_Fault_Text for a refusal or on to a splitter such as
 * Blank_Words, which by itself would not part words at a no-break space. The one state kept
 * between calls is Strings_Error_State, touched here only by the setter and the clearer of the
 * module's error.
 */
#include "numerics/strings_core.h"

#include <algorithm>

#include "numerics/fixed_text.h"
#include "numerics/runtime_units.h"

namespace quarnel {

void Clear_Strings_Error() {
    Strings_Error_State.Clear();
}

void Set_Strings_Error(std::string_view message) {
    Strings_Error_State.Set(message);
}

// Changes A to Z only and asks no locale, so the bytes of UTF-8 or Latin-1 letters pass through
// untouched and the length stays the same.
void Set_Lower_Case(std::string& text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
}

void Set_Upper_Case(std::string& text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - ('a' - 'A'));
}

std::string Lower_Case(std::string_view text) {
    std::string s(text);
    Set_Lower_Case(s);
    return s;
}

std::string Upper_Case(std::string_view text) {
    std::string s(text);
    Set_Upper_Case(s);
    return s;
}

// Only the space character goes; tabs and line ends stay.
std::string Remove_Blanks(std::string_view text) {
    std::string s;
    s.reserve(text.size());
    for (char c : text)
        if (c != ' ') s.push_back(c);
    return s;
}

int Count_Substring(std::string_view text, std::string_view substring) {
    std::string_view t = Trimmed(text), sub = Trimmed(substring);
    // An empty substring is found at every position and would move the search on by zero
    // characters, so the loop below would never end.
    if (sub.empty()) return 0;
    int n = 0;
    for (std::size_t pos = t.find(sub); pos != std::string_view::npos;
         pos = t.find(sub, pos + sub.size()))
        ++n;
    return n;
}

std::string Text_Before_Last(std::string_view text, std::string_view substring) {
    std::string_view t = Trimmed(text), sub = Trimmed(substring);
    std::size_t j = sub.empty() ? std::string_view::npos : t.rfind(sub);
    return std::string(j == std::string_view::npos ? t : t.substr(0, j));
}

void Find_Substring_Positions(std::string_view text, std::string_view substring,
                              Array<int, 1>& positions, int& count) {
    std::string_view t = Trimmed(text), sub = Trimmed(substring);
    count = 0;
    if (sub.empty()) return;
    // The search moves on by one character, not by the substring's length, so "aaaa" searched for
    // "aa" gives 1, 2 and 3.
    for (std::size_t pos = t.find(sub); pos != std::string_view::npos; pos = t.find(sub, pos + 1)) {
        ++count;
        // Counting goes on when the array is full: with room for 2 and 3 matches, count is 3 and
        // two positions are stored. A caller must limit its reading to the array's size. Positions
        // count from 1 in the trimmed text, whatever the array's lower bound.
        if (count <= positions.size())
            positions(positions.lbound() + count - 1) = static_cast<int>(pos) + 1;
    }
}

void Get_File_Base_Name(std::string_view path, std::string_view separator, std::string& name) {
    std::string_view p = Trimmed(path), sep = Trimmed(separator);
    std::size_t j = sep.empty() ? std::string_view::npos : p.rfind(sep);
    name.assign(j == std::string_view::npos ? p : p.substr(j + sep.size()));
}

void Get_File_Directory(std::string_view path, std::string& directory) {
    std::string_view p = Trimmed(path);
    std::size_t j = p.rfind('\\');
    directory.assign(j == std::string_view::npos ? p : p.substr(0, j));
}

// Cuts at the last dot: "a.tar.gz" gives ".gz", or "gz" when with_dot points to false; a null
// with_dot keeps the dot. The name must come without its folder, since a dot there counts too:
// "a.b/garnet" gives ".b/garnet".
void Get_File_Extension(std::string_view file_name, std::string& extension, const bool* with_dot) {
    std::string_view n = Trimmed(file_name);
    std::size_t j = n.rfind('.');
    if (j == std::string_view::npos) {
        extension.clear();
        return;
    }
    bool dot = with_dot == nullptr || *with_dot;
    extension.assign(n.substr(dot ? j : j + 1));
}

// The unit is looked up, not reserved: a second call before a file is opened on it gives the same
// number.
void Find_Free_Unit(int& unit) {
    unit = runtime::First_Free_Unit();
}

bool Same_Text_Sets(const std::vector<std::string>& list_a, int count_a,
                    const std::vector<std::string>& list_b, int count_b) {
    if (count_a != count_b) return false;
    if (count_a <= 0) return true;
    int na = std::min<int>(count_a, static_cast<int>(list_a.size()));
    int nb = std::min<int>(count_b, static_cast<int>(list_b.size()));
    // A count larger than its list makes the answer false instead of reading past the end.
    if (na != count_a || nb != count_b) return false;
    for (int i = 0; i < na; ++i) {
        bool found = false;
        for (int j = 0; j < nb && !found; ++j) found = Same_Text(list_a[i], list_b[j]);
        if (!found) return false;
    }
    return true;
}

std::vector<std::string> Blank_Words(std::string_view text) {
    constexpr std::string_view white = " \t\r\n\v\f";
    std::vector<std::string> words;
    for (std::size_t b = text.find_first_not_of(white); b != std::string_view::npos;) {
        // The last word may run to the end of the text, where find_first_of gives npos; the
        // minimum turns that into the text's size, and the next search from there ends the loop.
        const std::size_t e = std::min(text.find_first_of(white, b), text.size());
        words.emplace_back(text.substr(b, e - b));
        b = text.find_first_not_of(white, e);
    }
    return words;
}

namespace {

// The length of the UTF-8 character that begins at `at` (its lead byte and continuation bytes
// all there and well formed), 0 when the bytes there are none.
std::size_t Utf8_Length(std::string_view text, std::size_t at) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(at);
    // C0 and C1 could only begin overlong forms of ASCII characters, and F5 and above would lie
    // beyond U+10FFFF, so none of them counts as a lead byte.
    const std::size_t n = lead >= 0xC2 && lead <= 0xDF   ? 2
                          : lead >= 0xE0 && lead <= 0xEF ? 3
                          : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                         : 0;
    if (n == 0 || at + n > text.size()) return 0;
    for (std::size_t k = 1; k < n; ++k)
        if ((byte(at + k) & 0xC0) != 0x80) return 0;
    return n;
}

// Whether the UTF-8 character of n bytes at `at` is one of the spaces a document or a web page
// writes where a blank was meant: the no-break space U+00A0, the Ogham space U+1680, the spaces
// of a typesetter's widths U+2000 to U+200A, the narrow no-break space U+202F, the mathematical
// space U+205F and the ideographic space U+3000 (a Japanese or Chinese input method's blank).
bool Unicode_Space(std::string_view text, std::size_t at, std::size_t n) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
    if (n == 2) return byte(0) == 0xC2 && byte(1) == 0xA0;
    if (n != 3) return false;
    const unsigned b0 = byte(0), b1 = byte(1), b2 = byte(2);
    // The bound 0x8A needs no lower partner: Utf8_Length has already made sure that the
    // continuation bytes are 80 to BF. E2 80 8A (U+200A) is a space, E2 80 8B is not.
    return (b0 == 0xE1 && b1 == 0x9A && b2 == 0x80) ||
           (b0 == 0xE2 && b1 == 0x80 && (b2 <= 0x8A || b2 == 0xAF)) ||
           (b0 == 0xE2 && b1 == 0x81 && b2 == 0x9F) || (b0 == 0xE3 && b1 == 0x80 && b2 == 0x80);
}

}  // namespace

// Rebuilds the line, as a space of two or three bytes shrinks to one and shifts what follows.
// Faulty characters are copied, not removed, so the returned fault is the only sign of them. The
// line must come without its line feed: in "a\r\n" the carriage return is not the last character
// and counts as a fault.
Line_Fault Blank_Line_Separators(std::string& line) {
    Line_Fault fault = Line_Fault::None;
    std::string out;
    out.reserve(line.size());
    for (std::size_t i = 0; i < line.size();) {
        const unsigned char c = static_cast<unsigned char>(line[i]);
        if (c == '\t' || c == '\f' || c == '\v') {
            out += ' ';
            ++i;
        } else if (c == '\0' || (c == '\r' && i + 1 < line.size())) {
            // The first NUL or inner carriage return wins over a control character found earlier,
            // and nothing found later replaces it.
            if (fault == Line_Fault::None || fault == Line_Fault::Control)
                fault = c == '\0' ? Line_Fault::Nul : Line_Fault::Carriage_Return;
            out += line[i++];
        } else if ((c < 0x20 && c != '\r' && c != '\n') || c == 0x7F) {
            // Named only where the line holds no NUL and no carriage return, which say more.
            if (fault == Line_Fault::None) fault = Line_Fault::Control;
            out += line[i++];
        } else if (c < 0x80) {
            out += line[i++];
        } else if (const std::size_t n = Utf8_Length(line, i); n > 0) {
            if (Unicode_Space(line, i, n))
                out += ' ';
            else
                out.append(line, i, n);
            i += n;
        } else {
            // A byte that begins no UTF-8 character is taken alone, and the next one is tried
            // afresh. In the Latin-1 bytes E9 A0 31, E9 asks for two continuation bytes but 31 is
            // none, so E9 is copied, A0 becomes a blank and 31 stays.
            out += c == 0xA0 ? ' ' : line[i];
            ++i;
        }
    }
    line = std::move(out);
    return fault;
}

std::string Line_Fault_Description(Line_Fault fault) {
    switch (fault) {
        case Line_Fault::Nul:
            return "holds a NUL character (code 0), which no line of text holds: is it a binary "
                   "file?";
        case Line_Fault::Carriage_Return:
            return "holds a carriage return within the line: are its lines ended by CR alone?";
        // None would land here too and be described as a control character, so a text is asked for
        // only after a fault was found.
        default:
            return "holds a control character, which no line of text holds: is it a binary "
                   "file, or was a key pressed with Ctrl?";
    }
}

std::string Line_Fault_Text(std::string_view file, int line, Line_Fault fault) {
    return " => " + std::string(file) + ", line " + std::to_string(line) + ": " +
           Line_Fault_Description(fault);
}

}  // namespace quarnel
