// The asterisks of a number written in part: the lines of an output that hold a fixed field too
// narrow for its number, told from the asterisks of a layout's rules, banners and labels; and
// the words of an output that are no number at all (nan, Infinity), which a field written whole
// can hold as well.
//
// A field of three columns or more cut shows as a run of three or more asterisks, which no frame
// of the suite's layouts writes outside its rules, banners and labels. A field of one or two
// columns cut shows as "*" or "**", which layouts write too (a mark of an unindexed line, a
// pair that frames a banner, the symbol of a peak no atom is near): such a run between blanks
// is a cut field where it stands as a label's value (after "=" or ":"), or where another line of
// the same file holds a number in its columns, in a field laid out as the run's is (a field of
// the same record); never where the line has a banner's shape.
#pragma once

#include <cctype>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <istream>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace cut_fields {

namespace detail {

// A word of a line between blanks: its columns [begin, end).
struct Word {
    std::size_t begin = 0, end = 0;
};

inline bool Blank(char c) {
    return c == ' ' || c == '\r' || c == '\t';
}

inline std::vector<Word> Words(const std::string& line) {
    std::vector<Word> words;
    for (std::size_t i = 0; i < line.size();) {
        if (Blank(line[i])) {
            ++i;
            continue;
        }
        Word w{i, i};
        while (w.end < line.size() && !Blank(line[w.end])) ++w.end;
        words.push_back(w);
        i = w.end;
    }
    return words;
}

// A number as a fixed field writes one: sign, digits with a point, an exponent.
inline bool Number_Text(std::string_view w) {
    static const std::regex number(R"([-+]?(\d+\.?\d*|\.\d+)([eEdD][-+]?\d+)?)");
    return std::regex_match(w.begin(), w.end(), number);
}

inline bool Letter(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}

inline bool Bracket(char c) {
    return c == '(' || c == ')' || c == '[' || c == ']' || c == '{' || c == '}';
}

// Whether a frame of the layout accounts for the run [at, end) of the line: a banner's border
// against a '!' (!****  TITLE  ****!), a label against a letter (A**3, a*=, Sk*(j)), a power
// after a bracket ((yobs-ycal)**2), a lone one against a bracket or another sign ((*), ]*,
// 0.5*x) or beside a digit (a product written 1.00000*  0.5).
inline bool Framed(const std::string& line, std::size_t at, std::size_t end) {
    const char before = at > 0 ? line[at - 1] : ' ';
    const char after = end < line.size() ? line[end] : ' ';
    if (before == '!' || after == '!') return true;
    if (Letter(before) || Letter(after)) return true;
    if (end - at == 2 && (before == ')' || before == '}') &&
        std::isdigit(static_cast<unsigned char>(after)))
        return true;
    if (end - at == 1 && !(Blank(before) && Blank(after))) return true;
    return false;
}

// Whether a run of one or two asterisks between blanks frames a banner: the line's first and
// last words are runs of asterisks of one length (*  PROGRAM MODUSEL  *, a frame's sides
// **      **), or, for a pair, the line holds another run of two or more (**  WARNING  **).
inline bool Banner_Side(const std::string& line, const std::vector<Word>& words, std::size_t at,
                        std::size_t end) {
    const auto stars = [&](const Word& w) { return line.find_first_not_of('*', w.begin) >= w.end; };
    if (words.size() >= 2 && stars(words.front()) && stars(words.back()) &&
        words.front().end - words.front().begin == words.back().end - words.back().begin)
        return true;
    if (end - at != 2) return false;
    for (std::size_t i = line.find("**"); i != std::string::npos;) {
        std::size_t e = line.find_first_not_of('*', i);
        if (e == std::string::npos) e = line.size();
        if (i != at) return true;
        i = line.find("**", e);
    }
    return false;
}

// The word of `words` that ends before column `at`, and the one that begins after `end`, as
// their end columns (npos for none).
inline std::size_t End_Before(const std::vector<Word>& words, std::size_t at) {
    std::size_t found = std::string::npos;
    for (const Word& w : words)
        if (w.end <= at) found = w.end;
    return found;
}
inline std::size_t End_After(const std::vector<Word>& words, std::size_t end) {
    for (const Word& w : words)
        if (w.begin >= end) return w.end;
    return std::string::npos;
}

// Whether another line of the file holds a number in the columns of the run [at, end) (a word
// that ends where the run ends and begins within it, as a right-aligned field's number does),
// with the words before and after it ending where the run's neighbours end (or none there, as
// none is beside the run): a field of the same record.
inline bool Number_In_Column(const std::vector<std::string>& lines, std::size_t self,
                             std::size_t at, std::size_t end) {
    const std::vector<Word> own = Words(lines[self]);
    const std::size_t before = End_Before(own, at), after = End_After(own, end);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (k == self || lines[k].size() < end) continue;
        const std::vector<Word> words = Words(lines[k]);
        for (const Word& w : words) {
            if (w.end != end || w.begin < at) continue;
            if (!Number_Text(std::string_view(lines[k]).substr(w.begin, w.end - w.begin))) break;
            if (End_Before(words, w.begin) == before && End_After(words, w.end) == after)
                return true;
            break;
        }
    }
    return false;
}

// Whether the line `self` of the file holds the asterisks of a field written in part.
inline bool Cut_In(const std::vector<std::string>& lines, std::size_t self) {
    const std::string& line = lines[self];
    if (line.find('*') == std::string::npos) return false;
    // A line of asterisks and blanks alone is a rule.
    if (line.find_first_not_of("* \r") == std::string::npos) return false;
    // A title between two runs of one length, each apart from it by a blank (**** TITLE ****),
    // after an arrow or blanks.
    static const std::regex title(R"(^\s*(=>\s*)?(\*{2,}) [^*]*[^* ] \2\s*$)");
    if (std::regex_match(line, title)) return false;
    // A message's head (**** WARNING: ..., **** The Program Will Stop Here.).
    static const std::regex head(R"(^\s*\*{2,} [A-Z][^*]*$)");
    if (std::regex_match(line, head)) return false;
    const std::vector<Word> words = Words(line);
    for (std::size_t at = line.find('*'); at != std::string::npos;) {
        std::size_t end = line.find_first_not_of('*', at);
        if (end == std::string::npos) end = line.size();
        const std::size_t run = end - at;
        const bool alone =
            (at == 0 || Blank(line[at - 1])) && (end == line.size() || Blank(line[end]));
        if (!Framed(line, at, end)) {
            if (run >= 3 || !alone) return true;
            // One or two columns between blanks: a field only by the evidence of the file.
            const bool banner = Banner_Side(line, words, at, end);
            // The symbol of a peak that no atom is near, after its label Pk_<k>.
            const std::size_t label = End_Before(words, at);
            bool peak = false;
            for (const Word& w : words)
                if (w.end == label && line.compare(w.begin, 3, "Pk_") == 0) peak = true;
            // The value of a label (Harmonic index = **, Cycles: *).
            const bool value =
                label != std::string::npos && (line[label - 1] == '=' || line[label - 1] == ':');
            if (!banner && !peak && (value || Number_In_Column(lines, self, at, end))) return true;
        }
        at = line.find('*', end);
    }
    return false;
}

}  // namespace detail

// Whether the line holds asterisks that no frame of the layout accounts for, by the line alone
// (a cut field of one or two columns in a table needs the other lines of its file, Lines_Cut):
// a run of three or more, a pair against a sign, or one or two as a label's value. A single one
// is a label's (a*=) or a product's sign, and so is a run against a letter (A**3); a line of
// asterisks and blanks alone is a rule, and a run against a '!' or one framing a banner is its
// border (!****  TITLE  ****!, **  WARNING  **, **** TITLE ****, **** WARNING: ...); a pair
// after a bracket and before a digit is a power ((yobs-ycal)**2).
inline bool Holds_Cut_Field(const std::string& line) {
    return detail::Cut_In({line}, 0);
}

// The lines of a file that hold the asterisks of a field written in part, of any width.
inline std::vector<std::string> Lines_Cut(const std::vector<std::string>& lines) {
    std::vector<std::string> cut;
    for (std::size_t k = 0; k < lines.size(); ++k)
        if (detail::Cut_In(lines, k)) cut.push_back(lines[k]);
    return cut;
}

inline std::vector<std::string> Lines_Cut(std::istream& in) {
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return Lines_Cut(lines);
}

inline std::vector<std::string> Lines_Cut(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Lines_Cut(in);
}

// Whether the line holds a word that names no number where one was written: nan, -nan, NaN,
// nan(0x...), inf, -Inf, Infinity, INF, as the C and C++ run times write a value that is not
// finite. The word stands alone (not inside another, as in "information" or "job.inf").
inline bool Holds_Non_Finite(const std::string& line) {
    // The pattern is searched only in a line that holds "nan" or "inf" in some case: most lines
    // of a long output hold neither, and the search of every line would cost seconds.
    const auto holds = [&](std::string_view letters) {
        for (std::size_t at = 0; at + letters.size() <= line.size(); ++at) {
            std::size_t k = 0;
            while (k < letters.size() &&
                   std::tolower(static_cast<unsigned char>(line[at + k])) == letters[k])
                ++k;
            if (k == letters.size()) return true;
        }
        return false;
    };
    if (!holds("nan") && !holds("inf")) return false;
    // A figure written whole may stand against a number beside it (Infinity2.8e14): a digit
    // next to the word does not make it another word, a letter does.
    static const std::regex word(
        R"((^|[^A-Za-z_.])[-+]?(nan|inf|infinity)(\([^)]*\))?($|[^A-Za-z_]))", std::regex::icase);
    return std::regex_search(line, word);
}

namespace detail {

inline bool Digit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// The end of a number with a point as a fixed field writes one (sign, digits and a point, an
// exponent) that begins at `at`; npos where none begins there.
inline std::size_t Pointed_Number_End(const std::string& line, std::size_t at) {
    std::size_t i = at;
    if (i < line.size() && (line[i] == '-' || line[i] == '+')) ++i;
    const std::size_t first = i;
    while (i < line.size() && Digit(line[i])) ++i;
    if (i >= line.size() || line[i] != '.') return std::string::npos;
    ++i;
    while (i < line.size() && Digit(line[i])) ++i;
    if (i - first < 2) return std::string::npos;
    if (i < line.size() && std::string_view("eEdD").find(line[i]) != std::string_view::npos) {
        std::size_t e = i + 1;
        if (e < line.size() && (line[e] == '-' || line[e] == '+')) ++e;
        if (e < line.size() && Digit(line[e])) {
            while (e < line.size() && Digit(line[e])) ++e;
            i = e;
        }
    }
    return i;
}

inline bool Word_Character(char c) {
    return Letter(c) || Digit(c) || c == '_' || c == '.';
}

// Whether a date or a release's number begins at column `at`: three groups of one to four
// digits parted by single points, and no more (8.8.89, 12.03.2024, 3.5.4). Numbers run
// together hold a group of more digits: the decimals of the first and the digits of the next.
inline bool Date_Like(const std::string& line, std::size_t at) {
    std::size_t i = at;
    for (int group = 0; group < 3; ++group) {
        const std::size_t begin = i;
        while (i < line.size() && Digit(line[i])) ++i;
        if (i == begin || i - begin > 4) return false;
        if (group < 2) {
            if (i >= line.size() || line[i] != '.') return false;
            ++i;
        }
    }
    return i == line.size() || !Word_Character(line[i]);
}

}  // namespace detail

// Whether the line holds numbers run together: two or more numbers with a point written one
// against the other, the later ones without a sign, where a number that filled its field or ran
// past it left no blank before the next (0.00688921807.375000), which neither a reader nor a
// person parts as they were written. A sign between them parts them (0.78713-0.00247, a
// negative number filling its fixed field), as the layouts of columns write them.
inline bool Holds_Run_Together(const std::string& line) {
    for (std::size_t at = 0; at < line.size(); ++at) {
        if (at > 0 && detail::Word_Character(line[at - 1])) continue;
        // A date or a release's number (8.8.89, 12.03.2024, 3.5.4) is a name, not numbers.
        if (detail::Date_Like(line, at)) continue;
        std::size_t end = detail::Pointed_Number_End(line, at);
        if (end == std::string::npos) continue;
        int numbers = 1;
        for (std::size_t next; end < line.size() && line[end] != '-' && line[end] != '+' &&
                               (next = detail::Pointed_Number_End(line, end)) != std::string::npos;
             end = next)
            ++numbers;
        if (numbers >= 2 && (end == line.size() || !detail::Word_Character(line[end]))) return true;
    }
    return false;
}

// The lines of a text that hold a word of no number, numbers run together, or the asterisks of
// a field written in part: what no output of a run of status 0 may hold.
inline std::vector<std::string> Lines_Unsound(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    std::vector<std::string> unsound;
    for (std::size_t k = 0; k < lines.size(); ++k)
        if (Holds_Non_Finite(lines[k]) || Holds_Run_Together(lines[k]) || detail::Cut_In(lines, k))
            unsound.push_back(lines[k]);
    return unsound;
}

// Whether the bytes are those of a text file (no NUL, few control characters): a binary file (a
// map of floats) holds asterisks and letters by chance.
inline bool Is_Text(std::string_view bytes) {
    std::size_t control = 0;
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u == 0) return false;
        if (u < 32 && c != '\n' && c != '\r' && c != '\t' && c != '\f') ++control;
    }
    return control * 100 <= bytes.size();
}

}  // namespace cut_fields
