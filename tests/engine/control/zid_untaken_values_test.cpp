// Values a control file holds that its reader does not take: a value after every field of a
// record, a field of the record's layout that the job's profile code or kind of data does not
// read, a list longer than its count. None is passed over without a word: the reader keeps it
// for the rewritten control file, which gives it back as it was read, or names it (the file, the
// line, the value) on the console and in the listing.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/control/zid_reader.h"
#include "engine/output/output_test_support.h"
#include "engine/output/zid_writer.h"
#include "engine/storage/member_probe.h"
#include "numerics/findfmt.h"
#include "zid_field_rows.h"

namespace {

using namespace zid_rows;

// A job of the tree: its control file and the files beside it.
struct Tree_Job {
    std::string name;
    std::string text;
    std::vector<std::pair<std::string, std::string>> files;
};

// Every whole control file of the examples and of the engine's tests, with the files of its
// folder (the phase tests' fragment is no whole file).
std::vector<Tree_Job> Tree_Jobs() {
    std::vector<Tree_Job> jobs;
    const fs::path roots[] = {fs::path(EXAMPLES_DIR),
                              fs::path(TEST_DATA_DIR).parent_path().parent_path()};
    for (const fs::path& root : roots)
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            if (entry.path().extension() != ".zid") continue;
            if (entry.path().parent_path().filename() == "phase") continue;
            Tree_Job job{fs::relative(entry.path(), root.parent_path()).string(),
                         Read_File(entry.path()),
                         {}};
            for (const auto& beside : fs::directory_iterator(entry.path().parent_path()))
                if (beside.is_regular_file() && beside.path() != entry.path())
                    job.files.emplace_back(beside.path().filename().string(),
                                           Read_File(beside.path()));
            jobs.push_back(std::move(job));
        }
    return jobs;
}

// What the reader said of values it did not take.
std::vector<std::string> Untaken_Warnings(const Job_Folder::Reading& r) {
    std::vector<std::string> named;
    for (const std::string& line : r.said)
        if (line.find("Warning!!") != std::string::npos &&
            (line.ends_with(" not read") || line.find(" not read:") != std::string::npos))
            named.push_back(line);
    return named;
}

std::string Joined_Said(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    return text;
}

// The job read as written; a data file the test folder lacks stands there empty, since the
// reader asks only that it is there.
Job_Folder::Reading Read_Whole(const Job_Folder& folder, const std::string& text) {
    Job_Folder::Reading r = folder.Read(text);
    for (int k = 0; k < 80 && r.code == 100; ++k) {
        const std::string& first = r.lines.front();
        const std::string head = " The data file: ", tail = " does not exist!";
        if (!first.starts_with(head) || first.find(tail) == std::string::npos) break;
        folder.Add(first.substr(head.size(), first.find(tail) - head.size()), "");
        r = folder.Read(text);
    }
    return r;
}

// A word that begins as a number does.
bool Value_Word(std::string_view word) {
    std::size_t k = 0;
    if (k < word.size() && (word[k] == '+' || word[k] == '-')) ++k;
    if (k < word.size() && word[k] == '.') ++k;
    return k < word.size() && word[k] >= '0' && word[k] <= '9';
}

bool Remark_Word(std::string_view word) {
    return word.starts_with('!') || word.starts_with('#') || word.starts_with("<-");
}

// The line with `value` after its first run of values (before a remark that follows them, as the
// writer's "<- Betas" or a "# 24c"), or, when it holds none, before its remark or at its end.
std::string With_Value(const std::string& line, const std::string& value) {
    std::size_t end = line.size();
    bool in_run = false;
    for (std::size_t at = 0;;) {
        const std::size_t first = line.find_first_not_of(' ', at);
        if (first == std::string::npos) break;
        const std::size_t last = std::min(line.find(' ', first), line.size());
        const std::string_view word = std::string_view(line).substr(first, last - first);
        const bool number = Value_Word(word);
        if ((in_run && !number) || Remark_Word(word)) {
            end = at;
            break;
        }
        in_run = in_run || number;
        at = last;
    }
    return line.substr(0, end) + " " + value + line.substr(end);
}

bool Data_Line(const std::string& line, std::size_t number) {
    const std::size_t first = line.find_first_not_of(' ');
    return number > 0 && first != std::string::npos && line[first] != '!' && line[first] != '#';
}

// Every job of the tree, as written and as the writer writes it again, is read without a word of
// untaken values; and every data line of the rewritten job with one value more after its own:
// the reader refuses the line, names the value (the job otherwise as read), or takes it, and then
// the rewritten control file gives it back.
TEST(Untaken_Values, EveryDataLineWithAValueMoreNamesItOrKeepsIt) {
    const std::vector<Tree_Job> jobs = Tree_Jobs();
    EXPECT_GE(jobs.size(), 20u);
    const std::string extra = "7.25";
    for (const Tree_Job& job : jobs) {
        SCOPED_TRACE(job.name);
        Job_Folder folder;
        for (const auto& [name, text] : job.files) folder.Add(name, text);
        const Job_Folder::Reading written = Read_Whole(folder, job.text);
        if (written.code != 0) {
            ADD_FAILURE() << "the job reads not as written:\n" << Joined_Lines(written);
            continue;
        }
        EXPECT_EQ(Joined_Said(Untaken_Warnings(written)), "");
        const std::string rewritten = engine::Build_ZID_Text();
        const Job_Folder::Reading again = Read_Whole(folder, rewritten);
        ASSERT_EQ(again.code, 0) << Joined_Lines(again) << "\n" << rewritten;
        EXPECT_EQ(Joined_Said(Untaken_Warnings(again)), "") << rewritten;
        // The lines are those of the job as the writer writes it, whose figures come back at
        // the writer's precision.
        const storage_test::Snapshot as_read = storage_test::Take_Snapshot();
        const std::vector<std::string> lines = Split_Lines(rewritten);
        for (std::size_t n = 0; n < lines.size(); ++n) {
            if (!Data_Line(lines[n], n)) continue;
            std::vector<std::string> one = lines;
            one[n] = With_Value(lines[n], extra);
            const std::string line_name = "line " + std::to_string(n + 1);
            const Job_Folder::Reading r = folder.Read(Joined(one));
            if (r.code != 0) continue;
            const std::vector<std::string> named = Untaken_Warnings(r);
            const std::vector<std::string> changed = output_test::Members_Not_Same(as_read);
            if (!named.empty()) {
                EXPECT_EQ(named.size(), 1u) << Joined_Said(named);
                EXPECT_NE(named.front().find(line_name + ","), std::string::npos)
                    << line_name << ": " << named.front();
                EXPECT_NE(named.front().find(" " + extra), std::string::npos) << named.front();
                std::string members;
                for (const std::string& m : changed) members += " " + m;
                EXPECT_EQ(members, "") << line_name << ": " << lines[n];
                continue;
            }
            if (changed.empty()) {
                ADD_FAILURE() << line_name
                              << ": the value is passed over without a word: " << one[n];
                continue;
            }
            const storage_test::Snapshot taken = storage_test::Take_Snapshot();
            const std::string text = engine::Build_ZID_Text();
            const Job_Folder::Reading back = folder.Read(text);
            ASSERT_EQ(back.code, 0) << Joined_Lines(back) << "\n" << text;
            std::string members;
            for (const std::string& m : output_test::Members_Not_Same(taken)) members += " " + m;
            EXPECT_EQ(members, "") << line_name << ": " << lines[n] << "\n" << text;
        }
    }
}

}  // namespace
