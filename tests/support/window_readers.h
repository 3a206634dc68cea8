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
//
// Every check works in a fresh folder whose path holds dots, with the other files of the job
// (`others`: the files the one read names) written there first.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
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

// Texts that hold no job of any kind: an empty file, a binary file and a good one with a NUL
// byte in its second line (the binary cases name no line).
inline std::vector<Refused_Case> Not_A_Job(const std::string& good) {
    std::string nul = good;
    const std::size_t second = nul.find('\n');
    nul.insert(second == std::string::npos ? nul.size() : second + 1, std::string("\0\x01", 2));
    return {{"an empty file", ""},
            {"a binary file", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\x01\0\xff\xfe", 24)},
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

}  // namespace window_readers
