// Test helper for the rule every window keeps on the files it opens: a file is read as its
// console program (or the library's reader) reads it. A window's test gives its reading of a
// file as a Reader, which tells whether the window took the file, what it said and what it took
// (its values, one "item value" a line, in words the test chooses), and, where a console program
// reads the same file, that program's reading in the same words. The checks, each over a table
// of texts of the file:
//
// - Check_Tabs: each line of a good file in turn with every run of blanks before and between its
//   words written as a tab, a blank and a tab, and two tabs, then every blank of the file a tab.
//   The window takes each as the console takes the same text, or, where no console program
//   reads the file, as the window takes the text with blanks for its tabs.
// - Check_Alike: texts the console program reads (the same job written otherwise); the window
//   takes each with the console's values.
// - Check_Refused: texts the window must refuse, each naming the file and, where the case gives
//   one, the line: a damaged number, a binary file, a file that holds no job.
// - Check_Separators: the other characters that stand where a blank was meant (a no-break space
//   in UTF-8 and in Latin-1, a form feed, a vertical tab), each in place of every run of blanks
//   before and between the words of each line in turn and after its last word, then in place of
//   every blank of the file: read as the console reads the same text, or as the window reads it
//   with blanks.
// - Check_Line_Faults: a NUL and a carriage return beside the first word of each line and in
//   place of the blanks between its last two words: refused, naming the file and the line.
// - Check_Misspelt: the first two letters of the first word of each keyword line swapped: the
//   window names the file, the line and the word so written (a box, or its message pane), or
//   refuses the line naming the file and the line.
// - Check_Mark_And_Long_Line: the file saved with a UTF-8 byte-order mark, and its first, middle
//   and last lines of words each padded with blanks to 100 000 characters: read as the console
//   reads the same text (a refusal naming the file and the line where it refuses), or, where no
//   console program reads the file, the mark as no text at all and the long line as the short one
//   or refused naming the file and the line.
// - Check_Keyword_Ends: what stands after the first word of each keyword line: its first value
//   written against it (the blanks dropped, where the value begins as a number does:
//   DFIX1.53), read as with a blank there, or the line refused naming the file and the
//   line; each Unicode space (tab_words::Unicode_Spaces) in place of the blanks, read as a
//   blank; a control character (code 1) after it, refused naming the file and the line.
// A window whose reader reads into the job it shows (`Line_Options::keeps_job`) is held to keep
// that job whole through each refusal: the good file is read first, and after the refusal the
// window's values are the good file's.
//
// Every check works in a fresh folder whose path holds dots, with the other files of the job
// (`others`: the files the one read names) written there first.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/console_files.h"
#include "support/failed_runs.h"
#include "support/number_inventory.h"
#include "support/tab_words.h"

namespace window_readers {

// What a reading of a file gave.
struct Reading {
    bool read = false;   // the file was taken
    std::string said;    // what the reader said (a box, a refusal, a note)
    std::string values;  // what it took, one "item value" a line
};

// Reads the file of the name given, in the working folder.
using Reader = std::function<Reading(const std::string& file)>;

// A text that the window must refuse: with the line (from 1) it must name, or 0 where naming the
// file is enough (a binary file, one that holds no job).
struct Refused_Case {
    std::string what;
    std::string text;
    int line = 0;
};

// The first bytes of an image: a file no text holds (its NULs within the literal's length).
inline std::string Binary_Bytes() {
    static constexpr char bytes[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\x01\0\xff\xfe";
    return std::string(bytes, sizeof bytes - 1);
}

// Texts that hold no job of any kind: an empty file, a binary file and a good one with a NUL
// byte in its second line (the binary cases name no line).
inline std::vector<Refused_Case> Not_A_Job(const std::string& good) {
    std::string nul = good;
    const std::size_t second = nul.find('\n');
    nul.insert(second == std::string::npos ? nul.size() : second + 1, std::string("\0\x01", 2));
    return {{"an empty file", ""},
            {"a binary file", Binary_Bytes()},
            {"a NUL byte in line 2", nul}};
}

// The other files of a job, by name.
using Files = std::map<std::string, std::string>;

namespace detail {

inline void Write_Others(const Files& others) {
    for (const auto& [name, text] : others) console_test::Write_File(name, text);
}

inline Reading Read_Text(const Reader& reader, const std::string& file, const std::string& text) {
    console_test::Write_File(file, text);
    return reader(file);
}

// The reading `got` is the reading `want`: both took the file with the same values, or both
// refused it (the window naming the file).
inline void Expect_Same(const Reading& want, const Reading& got, const std::string& file,
                        const std::string& what) {
    if (want.read && !got.read) {
        ADD_FAILURE() << what << " -> refused, where it reads as: \n"
                      << want.values << "  said: " << got.said;
        return;
    }
    if (!want.read && got.read) {
        ADD_FAILURE() << what << " -> read, where it is refused: " << want.said;
        return;
    }
    if (want.read)
        EXPECT_EQ(got.values, want.values) << what;
    else
        EXPECT_NE(got.said.find(file), std::string::npos) << what << " -> " << got.said;
}

}  // namespace detail

// The tab cases of the good text of `file`, against `console` where one reads the file.
inline void Check_Tabs(const Reader& window, const std::string& file, const std::string& good,
                       const Reader& console = nullptr, const Files& others = {}) {
    failed_runs::Dotted_Folder folder;
    detail::Write_Others(others);
    const Reading first = detail::Read_Text(window, file, good);
    ASSERT_TRUE(first.read) << file << ": " << first.said;
    const auto expected = [&](const std::string& tabbed) {
        if (console) return detail::Read_Text(console, file, tabbed);
        std::string blanked = tabbed;
        std::replace(blanked.begin(), blanked.end(), '\t', ' ');
        return detail::Read_Text(window, file, blanked);
    };
    const std::vector<std::string> lines = console_test::Console_Capture::split_lines(good);
    for (std::size_t k = 0; k < lines.size(); ++k)
        for (const std::string tab : {"\t", " \t", "\t\t"}) {
            const std::string line = tab_words::detail::Tabbed(lines[k], tab);
            if (line == lines[k]) continue;
            std::string text;
            for (std::size_t j = 0; j < lines.size(); ++j)
                text += (j == k ? line : lines[j]) + "\n";
            const Reading want = expected(text);
            detail::Expect_Same(want, detail::Read_Text(window, file, text), file,
                                file + ", line " + std::to_string(k + 1) + " as \"" + line + "\"");
        }
    std::string every = good;
    std::replace(every.begin(), every.end(), ' ', '\t');
    const Reading want = expected(every);
    detail::Expect_Same(want, detail::Read_Text(window, file, every), file,
                        file + " with every blank a tab");
}

// Texts of `file` that the console program reads: the window reads each alike.
inline void Check_Alike(const Reader& window, const Reader& console, const std::string& file,
                        const std::vector<std::string>& texts) {
    failed_runs::Dotted_Folder folder;
    for (const std::string& text : texts) {
        const Reading want = detail::Read_Text(console, file, text);
        EXPECT_TRUE(want.read) << "the console refuses:\n" << text << "\n" << want.said;
        detail::Expect_Same(want, detail::Read_Text(window, file, text), file,
                            file + " written as:\n" + text);
    }
}

// Texts of `file` that the window refuses, each naming the file and the case's line.
inline void Check_Refused(const Reader& window, const std::string& file,
                          const std::vector<Refused_Case>& cases, const Files& others = {}) {
    failed_runs::Dotted_Folder folder;
    detail::Write_Others(others);
    for (const Refused_Case& c : cases) {
        const Reading got = detail::Read_Text(window, file, c.text);
        if (got.read) {
            ADD_FAILURE() << file << ", " << c.what << " -> read as:\n" << got.values;
            continue;
        }
        const bool named = c.line > 0 ? number_inventory::Names_Line(got.said, file, c.line)
                                      : got.said.find(file) != std::string::npos;
        EXPECT_TRUE(named) << file << ", " << c.what << " -> said: " << got.said;
    }
}

// What the line checks take besides the window's reader, the file and its good text.
struct Line_Options {
    // The console program's reading of the same file, against which the separators are held;
    // none: the window's own reading of the text with blanks.
    Reader console = nullptr;
    Files others = {};
    // The reader reads into the window's job: a refused file leaves the values of the file read
    // before it.
    bool keeps_job = false;
    // Whether the line (from 1) is one whose first word is a keyword, which a misspelling of it
    // must name; none: every line whose first word begins with a letter.
    std::function<bool(int line, const std::string& text)> keyword_line = nullptr;
};

namespace detail {

inline std::string Joined(const std::vector<std::string>& lines, std::size_t k,
                          const std::string& instead) {
    std::string text;
    for (std::size_t j = 0; j < lines.size(); ++j) text += (j == k ? instead : lines[j]) + "\n";
    return text;
}

// The text read after the good one, where the window keeps its job: a refusal must leave the
// good reading's values.
inline Reading Read_After_Good(const Reader& reader, const std::string& file,
                               const std::string& good, const std::string& text,
                               const Line_Options& options, const Reading& first) {
    if (!options.keeps_job) return Read_Text(reader, file, text);
    const Reading again = Read_Text(reader, file, good);
    EXPECT_EQ(again.values, first.values) << file << ": the good file read again";
    return Read_Text(reader, file, text);
}

inline void Expect_Kept(const Reading& got, const Reading& first, const Line_Options& options,
                        const std::string& what) {
    if (options.keeps_job && !got.read) {
        EXPECT_EQ(got.values, first.values) << what << " -> refused, but the job changed";
    }
}

}  // namespace detail

// Each character of tab_words::Separators in place of each run of blanks before and between the
// words of every line, and after its last word, then in place of every blank of the file: the
// window reads each as the console does, or as it reads the text with blanks.
inline void Check_Separators(const Reader& window, const std::string& file, const std::string& good,
                             const Line_Options& options = {}) {
    failed_runs::Dotted_Folder folder;
    detail::Write_Others(options.others);
    const Reading first = detail::Read_Text(window, file, good);
    ASSERT_TRUE(first.read) << file << ": " << first.said;
    const std::vector<std::string> lines = console_test::Console_Capture::split_lines(good);
    const auto expected = [&](const std::string& text, const std::string& blanked) {
        return options.console ? detail::Read_Text(options.console, file, text)
                               : detail::Read_Text(window, file, blanked);
    };
    for (std::size_t k = 0; k < lines.size(); ++k) {
        if (lines[k].find_first_not_of(' ') == std::string::npos) continue;
        const std::string trimmed = lines[k].substr(0, lines[k].find_last_not_of(' ') + 1);
        for (const auto& [what, separator] : tab_words::Separators) {
            const std::string where = file + ", line " + std::to_string(k + 1) + " with " + what;
            const std::string written = tab_words::detail::Tabbed(lines[k], separator);
            if (written != lines[k]) {
                const std::string text = detail::Joined(lines, k, written);
                const Reading want = expected(
                    text, detail::Joined(lines, k, tab_words::detail::Tabbed(lines[k], " ")));
                detail::Expect_Same(want, detail::Read_Text(window, file, text), file, where);
            }
            const std::string text = detail::Joined(lines, k, trimmed + separator);
            const Reading want = expected(text, detail::Joined(lines, k, trimmed + " "));
            detail::Expect_Same(want, detail::Read_Text(window, file, text), file,
                                where + " after its last word");
        }
    }
    for (const auto& [what, separator] : tab_words::Separators) {
        std::string every;
        for (const char c : good) every += c == ' ' ? separator : std::string(1, c);
        detail::Expect_Same(expected(every, good), detail::Read_Text(window, file, every), file,
                            file + " with every blank " + what);
    }
}

// A NUL, and a carriage return, right after the first word of each line (a NUL at the end of a
// line of one word; a carriage return there is the line's end) and in place of the blanks
// between its last two words: each refused naming the file and the line.
inline void Check_Line_Faults(const Reader& window, const std::string& file,
                              const std::string& good, const Line_Options& options = {}) {
    failed_runs::Dotted_Folder folder;
    detail::Write_Others(options.others);
    const Reading first = detail::Read_Text(window, file, good);
    ASSERT_TRUE(first.read) << file << ": " << first.said;
    const std::vector<std::string> lines = console_test::Console_Capture::split_lines(good);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const std::string& line = lines[k];
        const auto [at, end] = tab_words::detail::First_Word_Span(line);
        if (at == std::string::npos) continue;
        const std::size_t last = line.find_last_not_of(' ');
        const std::size_t gap_end = line.find_last_of(' ', last);
        std::vector<std::pair<std::string, std::string>> cases;
        for (const auto& [what, c] : {std::pair<const char*, char>{"a NUL", '\0'},
                                      std::pair<const char*, char>{"a carriage return", '\r'}}) {
            const std::string mark(1, c);
            if (end < line.size() || c == '\0')
                cases.push_back({std::string(what) + " beside its first word",
                                 line.substr(0, end) + mark + line.substr(end)});
            if (gap_end != std::string::npos && gap_end >= end) {
                const std::size_t gap = line.find_last_not_of(' ', gap_end) + 1;
                cases.push_back({std::string(what) + " between its last two words",
                                 line.substr(0, gap) + mark + line.substr(gap_end + 1)});
            }
        }
        for (const auto& [what, written] : cases) {
            const std::string where = file + ", line " + std::to_string(k + 1) + " with " + what;
            const Reading got = detail::Read_After_Good(
                window, file, good, detail::Joined(lines, k, written), options, first);
            if (got.read) {
                ADD_FAILURE() << where << " -> read as:\n" << got.values;
                continue;
            }
            EXPECT_TRUE(number_inventory::Names_Line(got.said, file, static_cast<int>(k) + 1))
                << where << " -> said: " << got.said;
            detail::Expect_Kept(got, first, options, where);
        }
    }
}

// The first two letters of the first word of each keyword line swapped: the window names the
// file, the line and the word so written, or refuses the line naming the file and the line.
inline void Check_Misspelt(const Reader& window, const std::string& file, const std::string& good,
                           const Line_Options& options = {}) {
    failed_runs::Dotted_Folder folder;
    detail::Write_Others(options.others);
    const Reading first = detail::Read_Text(window, file, good);
    ASSERT_TRUE(first.read) << file << ": " << first.said;
    for (const std::string& l : console_test::Console_Capture::split_lines(first.said))
        EXPECT_EQ(l.find("no keyword"), std::string::npos)
            << file << ": the good file warns: " << l;
    const std::vector<std::string> lines = console_test::Console_Capture::split_lines(good);
    int named = 0;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const std::string& line = lines[k];
        const auto [at, end] = tab_words::detail::First_Word_Span(line);
        if (at == std::string::npos || end - at < 2 ||
            !std::isalpha(static_cast<unsigned char>(line[at])) || line[at] == line[at + 1])
            continue;
        const int number = static_cast<int>(k) + 1;
        if (options.keyword_line && !options.keyword_line(number, line)) continue;
        std::string misspelt = line;
        std::swap(misspelt[at], misspelt[at + 1]);
        const std::string word = misspelt.substr(at, end - at);
        const std::string where =
            file + ", line " + std::to_string(number) + " as \"" + misspelt + "\"";
        const Reading got = detail::Read_After_Good(
            window, file, good, detail::Joined(lines, k, misspelt), options, first);
        ++named;
        if (!number_inventory::Names_Line(got.said, file, number) ||
            (got.read && got.said.find(word) == std::string::npos)) {
            ADD_FAILURE() << where << " -> " << (got.read ? "read" : "refused")
                          << " without naming the line and its word; said: " << got.said;
            continue;
        }
        detail::Expect_Kept(got, first, options, where);
    }
    EXPECT_GT(named, 0) << file << ": no keyword line";
}

// A UTF-8 byte-order mark before the first line, and the first, middle and last lines of words in
// turn padded with blanks to 100 000 characters: the window reads each as the console does (where
// it refuses, naming the file and the line), or without a console the mark as nothing and the long
// line as the short one or refused naming the file and the line.
inline void Check_Mark_And_Long_Line(const Reader& window, const std::string& file,
                                     const std::string& good, const Line_Options& options = {}) {
    constexpr std::size_t Long_Line = 100000;
    failed_runs::Dotted_Folder folder;
    detail::Write_Others(options.others);
    const Reading first = detail::Read_Text(window, file, good);
    ASSERT_TRUE(first.read) << file << ": " << first.said;
    const std::string marked = "\xEF\xBB\xBF" + good;
    const std::string what = file + " saved with a byte-order mark";
    if (options.console) {
        const Reading want = detail::Read_Text(options.console, file, marked);
        EXPECT_TRUE(want.read) << what << ": the console refuses it: " << want.said;
        detail::Expect_Same(
            want, detail::Read_After_Good(window, file, good, marked, options, first), file, what);
    } else {
        const Reading got = detail::Read_After_Good(window, file, good, marked, options, first);
        EXPECT_TRUE(got.read) << what << " -> refused: " << got.said;
        if (got.read) {
            EXPECT_EQ(got.values, first.values) << what;
        }
    }
    const std::vector<std::string> lines = console_test::Console_Capture::split_lines(good);
    std::vector<std::size_t> worded, padded;
    for (std::size_t k = 0; k < lines.size(); ++k)
        if (lines[k].find_first_not_of(' ') != std::string::npos) worded.push_back(k);
    if (!worded.empty()) padded.push_back(worded.front());
    if (worded.size() > 2) padded.push_back(worded[worded.size() / 2]);
    if (worded.size() > 1) padded.push_back(worded.back());
    for (const std::size_t k : padded) {
        const int number = static_cast<int>(k) + 1;
        std::string line = lines[k];
        line.resize(std::max(line.size(), Long_Line), ' ');
        const std::string text = detail::Joined(lines, k, line);
        const std::string where =
            file + ", line " + std::to_string(number) + " padded to 100 000 characters";
        const Reading got = detail::Read_After_Good(window, file, good, text, options, first);
        detail::Expect_Kept(got, first, options, where);
        const Reading want =
            options.console ? detail::Read_Text(options.console, file, text) : first;
        if (!options.console && !got.read) {
            EXPECT_TRUE(number_inventory::Names_Line(got.said, file, number))
                << where << " -> said: " << got.said;
            continue;
        }
        detail::Expect_Same(want, got, file, where);
        if (!want.read && !got.read) {
            EXPECT_TRUE(number_inventory::Names_Line(got.said, file, number))
                << where << " -> said: " << got.said;
        }
    }
}

// The cases of tab_words::Check_Keyword_Ends in the window: each line whose first word begins
// with a letter (a keyword line as options.keyword_line has it) with a control character after
// its first word, each Unicode space in place of the blanks after it, and its next word written
// against it where that word begins as a number does (a digit, a sign, a point).
inline void Check_Keyword_Ends(const Reader& window, const std::string& file,
                               const std::string& good, const Line_Options& options = {}) {
    failed_runs::Dotted_Folder folder;
    detail::Write_Others(options.others);
    const Reading first = detail::Read_Text(window, file, good);
    ASSERT_TRUE(first.read) << file << ": " << first.said;
    const std::vector<std::string> lines = console_test::Console_Capture::split_lines(good);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const std::string& line = lines[k];
        const auto [at, end] = tab_words::detail::First_Word_Span(line);
        if (at == std::string::npos || !std::isalpha(static_cast<unsigned char>(line[at])))
            continue;
        const int number = static_cast<int>(k) + 1;
        if (options.keyword_line && !options.keyword_line(number, line)) continue;
        const std::string where = file + ", line " + std::to_string(number) + " with ";
        const Reading control = detail::Read_After_Good(
            window, file, good,
            detail::Joined(lines, k, line.substr(0, end) + "\x01" + line.substr(end)), options,
            first);
        if (control.read)
            ADD_FAILURE() << where << "a control character after its keyword -> read as:\n"
                          << control.values;
        else
            EXPECT_TRUE(number_inventory::Names_Line(control.said, file, number))
                << where << "a control character after its keyword -> said: " << control.said;
        detail::Expect_Kept(control, first, options, where + "a control character");
        const std::size_t next = line.find_first_not_of(' ', end);
        if (next == std::string::npos) continue;
        const std::string one = line.substr(0, end) + " " + line.substr(next);
        const Reading want =
            one == line ? first : detail::Read_Text(window, file, detail::Joined(lines, k, one));
        for (const auto& [what, space] : tab_words::Unicode_Spaces) {
            const std::string text =
                detail::Joined(lines, k, line.substr(0, end) + space + line.substr(next));
            detail::Expect_Same(want, detail::Read_Text(window, file, text), file,
                                where + what + " after its keyword");
        }
        const unsigned char c = static_cast<unsigned char>(line[next]);
        if (!std::isdigit(c) && c != '+' && c != '-' && c != '.') continue;
        const std::string glued = line.substr(0, end) + line.substr(next);
        const Reading got = detail::Read_After_Good(
            window, file, good, detail::Joined(lines, k, glued), options, first);
        const std::string what = where + "its first value against its keyword: \"" + glued + "\"";
        if (!got.read && want.read && number_inventory::Names_Line(got.said, file, number)) {
            detail::Expect_Kept(got, first, options, what);
            continue;
        }
        detail::Expect_Same(want, got, file, what);
    }
}

}  // namespace window_readers
