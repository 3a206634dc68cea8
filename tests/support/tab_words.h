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
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "support/console_files.h"
#include "support/failed_runs.h"
#include "support/number_inventory.h"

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
// takes another time).
inline std::vector<std::string> Steady(const std::string& text) {
    static const std::regex clock(R"(CPU|[Tt]ime|[Dd]ate|\d\d?:\d\d|\d{4}-\d\d-\d\d)");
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

}  // namespace tab_words
