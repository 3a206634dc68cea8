// The cases every command that writes a user's file is held to: a file the window read, changed
// once and saved, differs only in the changed lines, with the user's notes, tabs, CRLF ends and
// missing final line end kept; a file of another job at the name is replaced only on the user's
// word (No offers another name, a cancelled choice leaves the file byte for byte); a new name is
// written there, with the program's extension.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace save_table {

// The text's lines without their ends; a last line without one counts too.
inline std::vector<std::string> Lines_Of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

// The text as a user may keep it: `note` after the line `noted` (counted from 0), the blanks
// after the first word of the line `tabbed` one tab, CRLF ends and no end after the last line.
inline std::string Dressed(const std::string& text, std::size_t noted, const std::string& note,
                           std::size_t tabbed) {
    std::vector<std::string> lines = Lines_Of(text);
    if (noted < lines.size()) lines[noted] += note;
    if (tabbed < lines.size()) {
        std::string& l = lines[tabbed];
        const std::size_t first = l.find_first_not_of(' ');
        const std::size_t gap = first == std::string::npos ? first : l.find(' ', first);
        const std::size_t word = gap == std::string::npos ? gap : l.find_first_not_of(' ', gap);
        if (word != std::string::npos) l.replace(gap, word - gap, "\t");
    }
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? "\r\n" : "") + lines[i];
    return out;
}

// The lines (counted from 0) in which two texts of as many lines differ; every line when their
// counts differ.
inline std::vector<std::size_t> Changed_Lines(const std::string& before, const std::string& after) {
    const std::vector<std::string> a = Lines_Of(before), b = Lines_Of(after);
    std::vector<std::size_t> changed;
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i)
        if (a.size() != b.size() || a[i] != b[i]) changed.push_back(i);
    return changed;
}

// Whether the texts end their lines alike (CRLF or LF) and alike end with one or without.
inline bool Same_Line_Ends(const std::string& before, const std::string& after) {
    const bool crlf = before.find("\r\n") != std::string::npos;
    return crlf == (after.find("\r\n") != std::string::npos) && !before.empty() && !after.empty() &&
           (before.back() == '\n') == (after.back() == '\n');
}

// The user's answers to the question before another job's file is replaced.
struct Replace_Case {
    const char* what;
    int answer;                        // 1 Yes, 2 No
    std::optional<std::string> other;  // the name given on No (no extension), none: cancelled
};

inline const std::vector<Replace_Case>& Replace_Cases() {
    static const std::vector<Replace_Case> cases = {
        {"No, cancelled", 2, std::nullopt},
        {"No, another name", 2, "another"},
        {"Yes", 1, std::nullopt},
    };
    return cases;
}

}  // namespace save_table
