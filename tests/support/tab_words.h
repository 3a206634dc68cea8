// Test helper for the rule every reader of keyword lines keeps on tabs: a tab stands where a
// blank was meant, and parts a keyword from its values and one word from the next as a blank
// does (as a free-format read takes it). A program's test calls
//
//     tab_words::Check_Tabs(p, {"job.sat"});
//
// with a good job of its inventory (number_inventory::Program) and the files of the job that
// are keyword files (not the fixed-column data files, whose columns a tab would move): each
// line of those files in turn has every run of blanks before and between its words written as
// a tab, a blank and a tab, and two tabs, and then every line at once has every blank written
// as a tab; each run must end as the same job with a blank for each tab does, with the same
// outputs (lines of times and dates aside), or be refused with the file and the line.
//
// The other characters that stand where a blank was meant, as a line copied from a web page or a
// document holds them, follow the same rule (Check_Separators): a no-break space (U+00A0, in
// UTF-8 and in Latin-1), a form feed and a vertical tab before and between the words of every
// line. A NUL and a carriage return within a line (a file whose lines end in CR alone) are no
// text of a line: beside the keyword and between two values of every line, they are refused
// with the file and the line (Check_Line_Faults). A misspelt keyword (the first two letters of a
// line's first word swapped) is named with the file, the line and the word, on the console and
// in the listing where the program writes one, or its line refused (Check_Misspelt_Keywords).
// A keyword with its first value written against it (DFIX1.53, the value's blanks dropped), or
// followed by a Unicode space (U+1680, U+2000 to U+200A, U+202F, U+205F, U+3000) where the
// blanks were, reads as the keyword and its value parted by a blank; a control character
// against the keyword, which no text holds, is refused with the file and the line
// (Check_Keyword_Ends).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "support/console_files.h"
#include "support/failed_runs.h"
#include "support/number_inventory.h"
#include "support/sanitized_stride.h"

namespace tab_words {

namespace detail {

// The line with each run of blanks before and between its words (not those after the last)
// written as `tab`.
inline std::string Tabbed(const std::string& line, const std::string& tab) {
    const std::size_t last = line.find_last_not_of(' ');
    if (last == std::string::npos) return line;
    std::string out;
    for (std::size_t i = 0; i <= last;) {
        if (line[i] != ' ') {
            out += line[i++];
            continue;
        }
        while (line[i] == ' ') ++i;
        out += tab;
    }
    return out + line.substr(last + 1);
}

// What an output says, line by line, with the lines of times and dates left out (a second run
// takes another time; ganterix's listing writes its T O T A L   CALCULATION TIME).
inline std::vector<std::string> Steady(const std::string& text) {
    static const std::regex clock(R"(CPU|[Tt]ime|TIME|[Dd]ate|DATE|\d\d?:\d\d|\d{4}-\d\d-\d\d)");
    std::vector<std::string> lines;
    for (const std::string& l : console_test::Console_Capture::split_lines(text)) {
        if (std::regex_search(l, clock)) continue;
        lines.push_back(l);
    }
    return lines;
}

inline std::map<std::string, std::vector<std::string>> Steady_Outputs(
    const number_inventory::Program& p) {
    std::map<std::string, std::vector<std::string>> steady;
    for (const auto& [name, bytes] : number_inventory::Outputs(p)) steady[name] = Steady(bytes);
    return steady;
}

// A run of the job with `file` holding `text`: its status, what it said and its outputs.
struct Run {
    int status = 0;
    std::string said;
    std::map<std::string, std::vector<std::string>> outputs;
};

inline Run Run_With(const number_inventory::Program& p, const std::string& file,
                    const std::string& text) {
    for (const auto& [name, bytes] : number_inventory::Outputs(p)) std::filesystem::remove(name);
    number_inventory::Write_Job(p);
    console_test::Write_File(file, text);
    const number_inventory::Outcome o = p.run();
    return {o.status, o.said, Steady_Outputs(p)};
}

// The run `got` ended as `want` did: the same status and the same outputs, or, where `want` is
// none (a refusal allowed in its place), a refusal that names the file and the line `line`.
inline void Expect_As(const number_inventory::Program& p, const Run& want, const Run& got,
                      const std::string& file, int line, const std::string& what);

// The outputs without the lines that echo one of `echoes` (a line of the input that the two
// jobs write otherwise, which a listing copies).
inline Run Without_Echoes(Run r, const std::vector<std::string>& echoes) {
    for (auto& [name, lines] : r.outputs)
        std::erase_if(lines, [&](const std::string& l) {
            const std::size_t b = l.find_first_not_of(' '), e = l.find_last_not_of(" \r");
            const std::string trimmed = b == std::string::npos ? "" : l.substr(b, e - b + 1);
            return std::find(echoes.begin(), echoes.end(), trimmed) != echoes.end();
        });
    return r;
}

inline void Expect_As(const number_inventory::Program& p, const Run& want, const Run& got,
                      const std::string& file, int line, const std::string& what) {
    if (got.status == 1 && line > 0 && want.status == 0 && p.names(got.said, file, line) &&
        got.outputs.empty())
        return;
    if (got.status != want.status) {
        ADD_FAILURE() << what << " -> status " << got.status << " where the blanks give "
                      << want.status << "\n"
                      << number_inventory::Ending(got.said);
        return;
    }
    EXPECT_EQ(got.outputs.size(), want.outputs.size()) << what;
    for (const auto& [name, lines] : want.outputs) {
        const auto it = got.outputs.find(name);
        if (it == got.outputs.end()) {
            ADD_FAILURE() << what << " -> no " << name;
            continue;
        }
        if (it->second == lines) continue;
        std::size_t k = 0;
        while (k < lines.size() && k < it->second.size() && lines[k] == it->second[k]) ++k;
        ADD_FAILURE() << what << " -> " << name << " differs from its line " << k + 1 << ":\n    "
                      << (k < it->second.size() ? it->second[k] : "(no line)") << "\n    where "
                      << (k < lines.size() ? lines[k] : "(no line)");
    }
}

}  // namespace detail

// Runs the tab cases of the keyword files `files` of the job in a fresh folder whose path holds
// dots; the good job first.
inline void Check_Tabs(const number_inventory::Program& p, const std::vector<std::string>& files) {
    failed_runs::Dotted_Folder folder;
    for (const std::string& file : files) {
        const auto job = p.job.find(file);
        ASSERT_NE(job, p.job.end()) << file;
        const detail::Run good = detail::Run_With(p, file, job->second);
        ASSERT_EQ(good.status, 0) << good.said;
        const std::vector<std::string> lines =
            console_test::Console_Capture::split_lines(job->second);
        for (std::size_t k = 0; k < lines.size(); ++k) {
            for (const std::string tab : {"\t", " \t", "\t\t"}) {
                const std::string tabbed = detail::Tabbed(lines[k], tab);
                if (tabbed == lines[k]) continue;
                std::string blanked = tabbed;
                std::replace(blanked.begin(), blanked.end(), '\t', ' ');
                std::string with_tabs, with_blanks;
                for (std::size_t j = 0; j < lines.size(); ++j) {
                    with_tabs += (j == k ? tabbed : lines[j]) + "\n";
                    with_blanks += (j == k ? blanked : lines[j]) + "\n";
                }
                const detail::Run want =
                    blanked == lines[k] ? good : detail::Run_With(p, file, with_blanks);
                detail::Expect_As(
                    p, want, detail::Run_With(p, file, with_tabs), file, static_cast<int>(k) + 1,
                    file + ", line " + std::to_string(k + 1) + " as \"" + tabbed + "\"");
            }
        }
        std::string every = job->second;
        std::replace(every.begin(), every.end(), ' ', '\t');
        detail::Expect_As(p, good, detail::Run_With(p, file, every), file, 0,
                          file + " with every blank a tab");
    }
    number_inventory::Write_Job(p);
}

// Each text of `variants` in place of the job's `file` (the same job written otherwise: a
// symbol with a long run of blanks between its words) gives the good job's outputs, the lines
// that copy the input's lines aside; the good job first, in a fresh folder whose path holds
// dots.
inline void Check_Same_As_Good(const number_inventory::Program& p, const std::string& file,
                               const std::vector<std::string>& variants) {
    failed_runs::Dotted_Folder folder;
    const auto job = p.job.find(file);
    ASSERT_NE(job, p.job.end()) << file;
    const detail::Run good = detail::Run_With(p, file, job->second);
    ASSERT_EQ(good.status, 0) << good.said;
    const std::vector<std::string> lines = console_test::Console_Capture::split_lines(job->second);
    for (const std::string& text : variants) {
        const std::vector<std::string> other = console_test::Console_Capture::split_lines(text);
        std::vector<std::string> echoes;
        for (std::string l : other)
            if (std::find(lines.begin(), lines.end(), l) == lines.end()) {
                echoes.push_back(l);
                // As a listing copies it, its tabs read as blanks.
                std::replace(l.begin(), l.end(), '\t', ' ');
                echoes.push_back(l);
            }
        for (const std::string& l : lines)
            if (std::find(other.begin(), other.end(), l) == other.end()) echoes.push_back(l);
        detail::Expect_As(p, detail::Without_Echoes(good, echoes),
                          detail::Without_Echoes(detail::Run_With(p, file, text), echoes), file, 0,
                          file + " written as:\n" + text);
    }
    number_inventory::Write_Job(p);
}

// The characters of Check_Separators, each standing for a run of blanks.
inline const std::vector<std::pair<std::string, std::string>> Separators = {
    {"a no-break space (UTF-8)", "\xC2\xA0"},
    {"a no-break space (Latin-1)", "\xA0"},
    {"a form feed", "\f"},
    {"a vertical tab", "\v"},
};

// What a check of the lines of a job's keyword files takes besides the program and the files.
struct Line_Options {
    // The output that is the program's listing, which holds a warning as the console does
    // (job.out, or job1.out of a program that numbers its outputs); empty for a program that
    // writes none.
    std::string listing = {};
    // Whether the line (from 1) of the file is one whose first word is a keyword, which a
    // misspelling of it must name; none: every line whose first word begins with a letter. A
    // free text (a title line, a heading of data) and a line read by its columns are none.
    std::function<bool(const std::string& file, int line, const std::string& text)> keyword_line =
        nullptr;
};

namespace detail {

inline std::string Joined(const std::vector<std::string>& lines, std::size_t k,
                          const std::string& instead) {
    std::string text;
    for (std::size_t j = 0; j < lines.size(); ++j) text += (j == k ? instead : lines[j]) + "\n";
    return text;
}

// The warnings a good job must not give, the texts of a line a reader passes by: the lines of
// what it said that hold them.
inline std::string Warnings(const std::string& said) {
    std::string warnings;
    for (const std::string& l : console_test::Console_Capture::split_lines(said))
        if (l.find("is no keyword here") != std::string::npos ||
            l.find("Unknown keyword") != std::string::npos)
            warnings += "\n    | " + l;
    return warnings;
}

inline Run Good_Run(const number_inventory::Program& p, const std::string& file) {
    const auto job = p.job.find(file);
    EXPECT_NE(job, p.job.end()) << file;
    if (job == p.job.end()) return {1, "", {}};
    const Run good = Run_With(p, file, job->second);
    EXPECT_EQ(good.status, 0) << good.said;
    EXPECT_EQ(Warnings(good.said), "") << "the good job warns";
    return good;
}

// The place of the first word of the line and its end, npos for a line of blanks.
inline std::pair<std::size_t, std::size_t> First_Word_Span(const std::string& line) {
    const std::size_t at = line.find_first_not_of(' ');
    if (at == std::string::npos) return {at, at};
    return {at, std::min(line.find(' ', at), line.size())};
}

// The job with the line written `text` refused: status 1, the file and the line named, no
// output of the run before changed.
inline void Expect_Line_Refused(const number_inventory::Program& p, const std::string& file,
                                const std::vector<std::string>& lines, std::size_t k,
                                const std::string& text, const std::string& what) {
    number_inventory::Write_Job(p);
    console_test::Write_File(file, Joined(lines, k, text));
    const auto before = number_inventory::Outputs(p);
    const number_inventory::Outcome o = p.run();
    std::string faults;
    if (o.status != 1) faults += " status " + std::to_string(o.status) + ";";
    if (!p.names(o.said, file, static_cast<int>(k) + 1)) faults += " the line not named;";
    for (const std::string& name : failed_runs::Differences(before, number_inventory::Outputs(p)))
        faults += " " + name + " changed;";
    if (!faults.empty())
        ADD_FAILURE() << file << ", line " << k + 1 << " with " << what << " ->" << faults << "\n"
                      << number_inventory::Ending(o.said);
}

}  // namespace detail

// Every run of blanks before and between the words of each line of the keyword files written as
// each character of Separators, and each character after the line's last word (a keyword alone
// followed by one, K_COMMENSURATE and a no-break space), then every blank of a file at once:
// each run must end as the same job with a blank for each character does, or be refused with
// the file and the line. A job of many lines is checked in parts that run side by side as tests
// of their own: of the lines the whole check takes, those whose place among them is `part`
// counted by `parts`, the whole file's blanks in the first part.
struct Line_Share {
    std::size_t part = 0, parts = 1;
};

inline void Check_Separators(const number_inventory::Program& p,
                             const std::vector<std::string>& files, Line_Share share = {}) {
    const std::size_t parts = std::max<std::size_t>(share.parts, 1);
    failed_runs::Dotted_Folder folder;
    for (const std::string& file : files) {
        const detail::Run good = detail::Good_Run(p, file);
        if (good.status != 0) continue;
        const std::vector<std::string> lines =
            console_test::Console_Capture::split_lines(p.job.at(file));
        for (std::size_t k = 0; k < lines.size(); k += sanitized_stride::Sanitized_Stride) {
            if ((k / sanitized_stride::Sanitized_Stride) % parts != share.part) continue;
            if (lines[k].find_first_not_of(' ') == std::string::npos) continue;
            const std::string blanked = detail::Tabbed(lines[k], " ");
            const detail::Run want =
                blanked == lines[k] ? good
                                    : detail::Run_With(p, file, detail::Joined(lines, k, blanked));
            const std::string trimmed = lines[k].substr(0, lines[k].find_last_not_of(' ') + 1);
            const detail::Run want_end =
                detail::Run_With(p, file, detail::Joined(lines, k, trimmed + " "));
            const std::string where = file + ", line " + std::to_string(k + 1) + " with ";
            // Under the sanitizers each line takes one of the characters, in turn.
            for (std::size_t s = 0; s < Separators.size(); ++s) {
                if (sanitized_stride::Sanitized_Stride > 1 &&
                    s != (k / sanitized_stride::Sanitized_Stride) % Separators.size())
                    continue;
                const auto& [what, separator] = Separators[s];
                const std::string written = detail::Tabbed(lines[k], separator);
                if (written != lines[k])
                    detail::Expect_As(p, want,
                                      detail::Run_With(p, file, detail::Joined(lines, k, written)),
                                      file, static_cast<int>(k) + 1, where + what);
                detail::Expect_As(
                    p, want_end,
                    detail::Run_With(p, file, detail::Joined(lines, k, trimmed + separator)), file,
                    static_cast<int>(k) + 1, where + what + " after its last word");
            }
        }
        for (const auto& [what, separator] : Separators) {
            if (share.part != 0) break;
            std::string every;
            for (const char c : p.job.at(file)) every += c == ' ' ? separator : std::string(1, c);
            detail::Expect_As(p, good, detail::Run_With(p, file, every), file, 0,
                              file + " with every blank " + what);
        }
    }
    number_inventory::Write_Job(p);
}

// A NUL, and a carriage return, right after the first word of each line of the files (at its
// end for a line of one word: a carriage return there is the line's end) and in place of the
// last run of blanks between two of its words: each refused with the file and the line.
inline void Check_Line_Faults(const number_inventory::Program& p,
                              const std::vector<std::string>& files) {
    failed_runs::Dotted_Folder folder;
    for (const std::string& file : files) {
        if (detail::Good_Run(p, file).status != 0) continue;
        const std::vector<std::string> lines =
            console_test::Console_Capture::split_lines(p.job.at(file));
        for (std::size_t k = 0; k < lines.size(); k += sanitized_stride::Sanitized_Stride) {
            const std::string& line = lines[k];
            const auto [at, end] = detail::First_Word_Span(line);
            if (at == std::string::npos) continue;
            const std::size_t last = line.find_last_not_of(' ');
            const std::size_t gap_end = line.find_last_of(' ', last);
            for (const auto& [what, c] :
                 {std::pair<const char*, char>{"a NUL", '\0'},
                  std::pair<const char*, char>{"a carriage return", '\r'}}) {
                const std::string mark(1, c);
                if (end < line.size() || c == '\0')
                    detail::Expect_Line_Refused(p, file, lines, k,
                                                line.substr(0, end) + mark + line.substr(end),
                                                std::string(what) + " beside its first word");
                if (gap_end != std::string::npos && gap_end >= end) {
                    const std::size_t gap = line.find_last_not_of(' ', gap_end) + 1;
                    detail::Expect_Line_Refused(
                        p, file, lines, k, line.substr(0, gap) + mark + line.substr(gap_end + 1),
                        std::string(what) + " between its last two words");
                }
            }
        }
    }
    number_inventory::Write_Job(p);
}

// The Unicode spaces a document or a web page writes where a blank was meant, besides the
// no-break space of Separators.
inline const std::vector<std::pair<std::string, std::string>> Unicode_Spaces = [] {
    std::vector<std::pair<std::string, std::string>> spaces = {{"U+1680", "\xE1\x9A\x80"},
                                                               {"U+202F", "\xE2\x80\xAF"},
                                                               {"U+205F", "\xE2\x81\x9F"},
                                                               {"U+3000", "\xE3\x80\x80"}};
    for (int k = 0; k <= 10; ++k) {
        const char code[] = {'\xE2', '\x80', static_cast<char>(0x80 + k), '\0'};
        spaces.push_back({std::string("U+200") + "0123456789A"[k], code});
    }
    return spaces;
}();

// What stands after the first word of each keyword line of the files (as Line_Options'
// keyword_line takes them; a line of one word aside), tried on each line in turn:
// - the blanks after it dropped, where the next word begins as a number does (a digit, a
//   sign, a point: DFIX1.53, Cell5.64): the value is read whole, the run
//   ends as the good job, the lines that copy the line aside, or the line is refused;
// - the blanks after it written as the Unicode spaces (the ideographic space and a third of
//   the others in turn on each line, all of them over the lines of a file): as the line with
//   one blank there;
// - a control character (code 1) right after it: the line refused with the file and the line.
inline void Check_Keyword_Ends(const number_inventory::Program& p,
                               const std::vector<std::string>& files,
                               const Line_Options& options = {}) {
    failed_runs::Dotted_Folder folder;
    for (const std::string& file : files) {
        const detail::Run good = detail::Good_Run(p, file);
        if (good.status != 0) continue;
        const std::vector<std::string> lines =
            console_test::Console_Capture::split_lines(p.job.at(file));
        for (std::size_t k = 0; k < lines.size(); k += sanitized_stride::Sanitized_Stride) {
            const std::string& line = lines[k];
            const auto [at, end] = detail::First_Word_Span(line);
            if (at == std::string::npos || !std::isalpha(static_cast<unsigned char>(line[at])))
                continue;
            const int number = static_cast<int>(k) + 1;
            if (options.keyword_line && !options.keyword_line(file, number, line)) continue;
            const std::size_t next = line.find_first_not_of(' ', end);
            const std::string where = file + ", line " + std::to_string(number) + " with ";
            detail::Expect_Line_Refused(p, file, lines, k,
                                        line.substr(0, end) + "\x01" + line.substr(end),
                                        "a control character after its keyword");
            if (next == std::string::npos) continue;
            const std::string one = line.substr(0, end) + " " + line.substr(next);
            const detail::Run want =
                one == line ? good : detail::Run_With(p, file, detail::Joined(lines, k, one));
            // Each line takes the ideographic space and a third of the others in turn, the lines
            // of a file all of them (under the sanitizers one a line).
            for (std::size_t s = 0; s < Unicode_Spaces.size(); ++s) {
                const std::size_t turn = k / sanitized_stride::Sanitized_Stride;
                if (sanitized_stride::Sanitized_Stride > 1 ? s != turn % Unicode_Spaces.size()
                                                           : Unicode_Spaces[s].first != "U+3000" &&
                                                                 s % 3 != turn % 3)
                    continue;
                const auto& [what, space] = Unicode_Spaces[s];
                const std::string written = line.substr(0, end) + space + line.substr(next);
                detail::Expect_As(p, want,
                                  detail::Run_With(p, file, detail::Joined(lines, k, written)),
                                  file, number, where + what + " after its keyword");
            }
            const unsigned char first = static_cast<unsigned char>(line[next]);
            if (!std::isdigit(first) && first != '+' && first != '-' && first != '.') continue;
            const std::string glued = line.substr(0, end) + line.substr(next);
            const std::vector<std::string> echoes = {
                line.substr(at, line.find_last_not_of(' ') + 1 - at),
                glued.substr(at, glued.find_last_not_of(' ') + 1 - at),
                one.substr(at, one.find_last_not_of(' ') + 1 - at)};
            detail::Expect_As(
                p, detail::Without_Echoes(want, echoes),
                detail::Without_Echoes(detail::Run_With(p, file, detail::Joined(lines, k, glued)),
                                       echoes),
                file, number, where + "its first value against its keyword: \"" + glued + "\"");
        }
    }
    number_inventory::Write_Job(p);
}

// The first two letters of the first word of each keyword line of the files swapped: the run
// names the file, the line and the word so written on its console (and in its listing), its
// status 0, or refuses the line with the file and the line.
inline void Check_Misspelt_Keywords(const number_inventory::Program& p,
                                    const std::vector<std::string>& files,
                                    const Line_Options& options = {}) {
    failed_runs::Dotted_Folder folder;
    for (const std::string& file : files) {
        if (detail::Good_Run(p, file).status != 0) continue;
        const std::vector<std::string> lines =
            console_test::Console_Capture::split_lines(p.job.at(file));
        for (std::size_t k = 0; k < lines.size(); k += sanitized_stride::Sanitized_Stride) {
            const std::string& line = lines[k];
            const auto [at, end] = detail::First_Word_Span(line);
            if (at == std::string::npos || end - at < 2 ||
                !std::isalpha(static_cast<unsigned char>(line[at])) || line[at] == line[at + 1])
                continue;
            const int number = static_cast<int>(k) + 1;
            if (options.keyword_line && !options.keyword_line(file, number, line)) continue;
            std::string misspelt = line;
            std::swap(misspelt[at], misspelt[at + 1]);
            const std::string word = misspelt.substr(at, end - at);
            number_inventory::Write_Job(p);
            console_test::Write_File(file, detail::Joined(lines, k, misspelt));
            const auto before = number_inventory::Outputs(p);
            const number_inventory::Outcome o = p.run();
            const auto after = number_inventory::Outputs(p);
            const std::string what =
                file + ", line " + std::to_string(number) + " as \"" + misspelt + "\"";
            if (o.status == 1) {
                if (!p.names(o.said, file, number) ||
                    !failed_runs::Differences(before, after).empty())
                    ADD_FAILURE() << what << " -> refused, but not naming the line or with an "
                                  << "output changed\n"
                                  << number_inventory::Ending(o.said);
                continue;
            }
            if (o.status != 0) {
                ADD_FAILURE() << what << " -> status " << o.status << "\n"
                              << number_inventory::Ending(o.said);
                continue;
            }
            const auto names = [&](const std::string& text) {
                return p.names(text, file, number) && text.find(word) != std::string::npos;
            };
            if (!names(o.said))
                ADD_FAILURE() << what << " -> status 0 without a word of the line on the console\n"
                              << number_inventory::Ending(o.said);
            if (options.listing.empty()) continue;
            const std::filesystem::path listing(options.listing);
            const std::regex numbered(std::regex_replace(listing.stem().string(),
                                                         std::regex(R"([.^$|()\[\]{}*+?\\])"),
                                                         R"(\$&)") +
                                      "[0-9]*" + "\\" + listing.extension().string());
            bool held = false;
            for (const auto& [name, bytes] : after)
                held = held || (std::regex_match(name, numbered) && names(bytes));
            if (!held)
                ADD_FAILURE() << what << " -> status 0 without a word of the line in "
                              << options.listing;
        }
    }
    number_inventory::Write_Job(p);
}

// The structure's cell line of a QKF job (its first word cell) written after another word, "my
// cell 5 5 5 90 90 90": the structure reader finds its keyword anywhere in a line, so the run
// ends as the good job does and no warning names the line. Then that line written before the
// cell's own: the cell is read from it, and the cell's own line is named as not read, with the
// line it is read from, on the console and in the listing; the run goes on.
inline void Check_Structure_Lines(const number_inventory::Program& p, const std::string& file,
                                  const Line_Options& options = {}) {
    failed_runs::Dotted_Folder folder;
    const detail::Run good = detail::Good_Run(p, file);
    if (good.status != 0) return;
    const std::vector<std::string> lines =
        console_test::Console_Capture::split_lines(p.job.at(file));
    std::size_t k = 0;
    while (k < lines.size() && !std::regex_search(lines[k], std::regex(R"(^\s*[Cc][Ee][Ll][Ll])")))
        ++k;
    ASSERT_LT(k, lines.size()) << file << " holds no cell line";
    const std::string written = "my " + lines[k].substr(lines[k].find_first_not_of(' '));
    const detail::Run after_word = detail::Run_With(p, file, detail::Joined(lines, k, written));
    EXPECT_EQ(detail::Warnings(after_word.said), "") << "\"" << written << "\" is named";
    detail::Expect_As(p, detail::Without_Echoes(good, {lines[k], written}),
                      detail::Without_Echoes(after_word, {lines[k], written}), file, 0,
                      file + ", line " + std::to_string(k + 1) + " as \"" + written + "\"");

    std::vector<std::string> two = lines;
    two.insert(two.begin() + static_cast<std::ptrdiff_t>(k), written);
    std::string text;
    for (const std::string& l : two) text += l + "\n";
    number_inventory::Write_Job(p);
    console_test::Write_File(file, text);
    const number_inventory::Outcome o = p.run();
    const std::string from = "is read from line " + std::to_string(k + 1);
    const auto names = [&](const std::string& said) {
        return p.names(said, file, static_cast<int>(k) + 2) && said.find(from) != std::string::npos;
    };
    EXPECT_EQ(o.status, 0) << number_inventory::Ending(o.said);
    EXPECT_TRUE(names(o.said)) << "the cell's own line after \"" << written << "\" is not named\n"
                               << number_inventory::Ending(o.said);
    if (!options.listing.empty()) {
        bool held = false;
        for (const auto& [name, bytes] : number_inventory::Outputs(p))
            held = held || (name == options.listing && names(bytes));
        EXPECT_TRUE(held) << "the cell's own line is not named in " << options.listing;
    }
    number_inventory::Write_Job(p);
}

}  // namespace tab_words
