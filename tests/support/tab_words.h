// Test helper for the rule that a tab parts the words of a line as a blank does, as a free-format
// read takes it: on every line of every input of a program's job, each blank written as a tab,
// as a blank and a tab, or as two tabs, the run gives what the same line gives with a blank for
// each of its tabs (the same status, the same outputs apart from lines that change from run to
// run), and with a tab for each blank the good job's status 0.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/console_files.h"
#include "support/number_inventory.h"

namespace tab_words {

// The outputs a run left in the folder, the job's own files aside, without their lines that hold
// one of `changing` (a CPU time, a date).
inline std::map<std::string, std::string> Outputs_Without(
    const number_inventory::Program& p, const std::vector<std::string>& changing) {
    std::map<std::string, std::string> outputs;
    for (const auto& [name, text] : number_inventory::Outputs(p)) {
        std::string kept;
        for (const std::string& line : console_test::Console_Capture::split_lines(text)) {
            bool drop = false;
            for (const std::string& c : changing) drop = drop || line.find(c) != std::string::npos;
            if (!drop) kept += line + "\n";
        }
        outputs[name] = kept;
    }
    return outputs;
}

// Every line of every input file of the good job, as described at the head of this file. The
// folder is the working folder of the test (a number_inventory run's).
inline void Expect_Tabs_As_Blanks(const number_inventory::Program& p,
                                  const std::vector<std::string>& changing) {
    for (const auto& [file, text] : p.job) {
        const std::vector<std::string> lines = console_test::Console_Capture::split_lines(text);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].find(' ') == std::string::npos) continue;
            for (const std::string tab : {"\t", " \t", "\t\t"}) {
                std::string tabbed, blanked;
                for (char c : lines[i]) tabbed += c == ' ' ? tab : std::string(1, c);
                for (char c : tabbed) blanked += c == '\t' ? ' ' : c;
                const auto run = [&](const std::string& line) {
                    std::string edited;
                    for (std::size_t k = 0; k < lines.size(); ++k)
                        edited += (k == i ? line : lines[k]) + "\n";
                    number_inventory::Write_Job(p);
                    console_test::Write_File(file, edited);
                    const number_inventory::Outcome o = p.run();
                    return std::make_pair(o, Outputs_Without(p, changing));
                };
                const auto [with_tabs, tab_outputs] = run(tabbed);
                const auto [with_blanks, blank_outputs] = run(blanked);
                const std::string what = file + ", line " + std::to_string(i + 1) + ": " +
                                         lines[i] +
                                         (tab == "\t"    ? " (a tab for each blank)"
                                          : tab == " \t" ? " (a blank and a tab for each blank)"
                                                         : " (two tabs for each blank)");
                if (tab == "\t") {
                    EXPECT_EQ(with_tabs.status, 0) << what << "\n"
                                                   << number_inventory::Ending(with_tabs.said);
                }
                EXPECT_EQ(with_tabs.status, with_blanks.status)
                    << what << "\n"
                    << number_inventory::Ending(with_tabs.said);
                for (const auto& [name, out] : blank_outputs) {
                    const auto t = tab_outputs.find(name);
                    EXPECT_TRUE(t != tab_outputs.end() && t->second == out) << what << ": " << name;
                }
                EXPECT_EQ(tab_outputs.size(), blank_outputs.size()) << what;
            }
        }
    }
}

}  // namespace tab_words
