// A tab where the user meant a blank: every line of a control file, written with tabs in place
// of the blanks that part its words (a tab alone, blanks and a tab, a tab and blanks, two tabs,
// tabs alone), reads as the same line with blanks. The jobs are every control file of the
// examples and of the engine's tests, with the files beside it, and the jobs of the readers'
// rows (each kind of line the readers take themselves, of operator text and of the sections read
// alone), with phase blocks of every symmetry mode besides: the records read through FindFMT,
// the lines read list-directed, the lines split into words and the lines read by their columns.
// Each form keeps the columns of the line, so the job it gives is compared member by member with
// the job of the file as written. The other characters that stand where a blank was meant (a
// form feed, a vertical tab, a no-break space in UTF-8 or in Latin-1, each as many columns as it
// shows in) read the same way; a NUL or a carriage return within a line is refused with the
// file and the line, whichever reader takes the line.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <regex>
#include <span>
#include <string>
#include <vector>

#include "engine/control/zid_reader.h"
#include "engine/output/output_test_support.h"
#include "engine/storage/member_probe.h"
#include "numerics/findfmt.h"
#include "support/sanitized_stride.h"
#include "zid_field_rows.h"

namespace {

using namespace zid_rows;

// How a run of `n` blanks (before a word) is written with tabs, in as many columns.
struct Tab_Form {
    const char* what;
    std::string (*written)(std::size_t n);
};

const Tab_Form Tab_Forms[] = {
    {"blanks and a tab", [](std::size_t n) { return std::string(n - 1, ' ') + "\t"; }},
    {"a tab and blanks", [](std::size_t n) { return "\t" + std::string(n - 1, ' '); }},
    {"two tabs",
     [](std::size_t n) { return n < 2 ? std::string("\t") : std::string(n - 2, ' ') + "\t\t"; }},
    {"tabs alone", [](std::size_t n) { return std::string(n, '\t'); }},
};

// The other characters that stand where a blank was meant, in as many columns as they show in.
const Tab_Form Other_Separator_Forms[] = {
    {"form feeds alone", [](std::size_t n) { return std::string(n, '\f'); }},
    {"a vertical tab and blanks", [](std::size_t n) { return "\v" + std::string(n - 1, ' '); }},
    {"no-break spaces (UTF-8)",
     [](std::size_t n) {
         std::string s;
         for (std::size_t k = 0; k < n; ++k) s += "\xC2\xA0";
         return s;
     }},
    {"blanks and a no-break space (Latin-1)",
     [](std::size_t n) { return std::string(n - 1, ' ') + "\xA0"; }},
    {"ideographic spaces",
     [](std::size_t n) {
         std::string s;
         for (std::size_t k = 0; k < n; ++k) s += "\xE3\x80\x80";
         return s;
     }},
    // Every other Unicode space, each blank of a run in turn taking the next one.
    {"the other Unicode spaces in turn",
     [](std::size_t n) {
         static const char* const spaces[] = {
             "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82", "\xE2\x80\x83",
             "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
             "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xAF", "\xE2\x81\x9F"};
         std::string s;
         for (std::size_t k = 0; k < n; ++k) s += spaces[k % std::size(spaces)];
         return s;
     }},
};

// The line with every run of blanks before a word written in the form; trailing blanks stay.
std::string With_Tabs(const std::string& line, const Tab_Form& form) {
    std::string out;
    for (std::size_t at = 0; at < line.size();) {
        const std::size_t blanks = line.find_first_not_of(' ', at);
        if (line[at] != ' ') {
            const std::size_t end = std::min(line.find(' ', at), line.size());
            out += line.substr(at, end - at);
            at = end;
        } else if (blanks == std::string::npos) {
            out += line.substr(at);
            at = line.size();
        } else {
            out += form.written(blanks - at);
            at = blanks;
        }
    }
    return out;
}

// A job to read: its control file, the files beside it, and the section reader that reads it
// when it is a fragment.
struct Tab_Job {
    std::string name;
    std::string text;
    std::vector<std::pair<std::string, std::string>> files;
    std::function<void()> section = {};
};

// The phase block of the phase tests' garnet (tests/engine/control/phase): its atom, profile and
// soft-constraint records, read as the phase loop reads them.
void Garnet_Phase_Block() {
    auto& pf = Phase_Flags;
    pf.Nph = 1;
    pf.Nat(1) = 6;
    pf.Dis(1) = 1;
    pf.Laue(1) = 14;
    Pattern_Block.Phase_Contribution(1, 1) = 1;
    Pattern_Block.Phase_Npr(1, 1) = 7;
    engine::Read_Atom_Records(1, 6);
    if (quarnel::FindFMT_Error_Code == 0) engine::Read_Profile_Records(1);
    if (quarnel::FindFMT_Error_Code == 0) engine::Read_Soft_Constraints(1);
}

// Every control file of the examples and of the tests, with the files of its folder (a phase
// block of the phase tests read as its phase).
std::vector<Tab_Job> Tree_Jobs() {
    std::vector<Tab_Job> jobs;
    const fs::path roots[] = {fs::path(EXAMPLES_DIR),
                              fs::path(TEST_DATA_DIR).parent_path().parent_path()};
    for (const fs::path& root : roots)
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            if (entry.path().extension() != ".zid") continue;
            Tab_Job job{fs::relative(entry.path(), root.parent_path()).string(),
                        Read_File(entry.path()),
                        {}};
            if (entry.path().parent_path().filename() == "phase") job.section = Garnet_Phase_Block;
            for (const auto& beside : fs::directory_iterator(entry.path().parent_path()))
                if (beside.is_regular_file() && beside.path() != entry.path())
                    job.files.emplace_back(beside.path().filename().string(),
                                           Read_File(beside.path()));
            jobs.push_back(std::move(job));
        }
    return jobs;
}

// The jobs of the readers' rows, each with its first good value: the lines the readers take
// themselves, operator texts and the sections read alone.
std::vector<Tab_Job> Row_Jobs() {
    std::vector<Tab_Job> jobs;
    for (const Field_Row& row : Rows()) {
        if (row.file != "job.zid" && row.file_text.empty()) continue;
        const std::string number = row.good.empty() ? "1" : row.good.front().first;
        Tab_Job job{row.what, row.file == "job.zid" ? With(row.text, number) : row.text, {}};
        for (const std::string& data : row.data) job.files.emplace_back(data, "");
        if (row.file != "job.zid") job.files.emplace_back(row.file, With(row.file_text, number));
        job.section = row.section;
        jobs.push_back(std::move(job));
    }
    return jobs;
}

// Phase blocks of each symmetry mode and of the phase's commands, read alone by the phase-head
// reader (single-pattern flags: Nat Dis Ang Pr1 Pr2 Pr3 Jbt Irf Isy Str Furth ATZ Nvk Npr More).
std::vector<Tab_Job> Phase_Jobs() {
    const auto flags = [](int jbt, int isy) {
        return "1 0 0 0 0 1 " + std::to_string(jbt) + " 0 " + std::to_string(isy) +
               " 0 0 0.0 0 0 0\n";
    };
    const auto phase = [](std::string name, std::string text) {
        return Tab_Job{std::move(name), std::move(text), {}, [] {
                           int nat = 0;
                           engine::Read_Phase_Head(1, nat);
                       }};
    };
    return {
        phase("matrix records", "ph\n" + flags(0, 1) + "P 21/c\n2 1 2 0\n" +
                                    "1 0 0 0.0  0 1 0 0.0  0 0 1 0.0\n"
                                    "-1 0 0 0.0  0 1 0 0.5  0 0 -1 0.5\n"),
        phase("matrix records with moment matrices",
              "ph\n" + flags(1, 1) + "P 21/c\n2 1 2 1\n" +
                  "1 0 0 0.0  0 1 0 0.0  0 0 1 0.0\n1 0 0  0 1 0  0 0 1  0.0\n"
                  "-1 0 0 0.0  0 1 0 0.5  0 0 -1 0.5\n-1 0 0  0 1 0  0 0 -1  0.25\n"),
        phase("operator, displacement and moment lines",
              "ph\n" + flags(15, -1) + "P 2\n2 1 2 1 1\n" +
                  "SYMM x, y, z\n! displacement\nDSYM u,v,w,0.0\nMSYM u,v,w, 0.0\n"
                  "SYMM -x,y,-z\nDSYM -u, v, -w, 0.0\nMSYM u,-v,w,0.0\n"),
        phase("generators", "ph\n" + flags(0, -1) + "P 21/c\n2 1 2 0\n" +
                                "GEN  -x,y+1/2,-z+1/2\nGEN  -x,-y,-z\n"),
        phase("basis functions", "ph\n" + flags(1, -2) +
                                     "P 1\n1 1 1 -1 2\n0 1 0 0 0 0 0 0 0 0 0 0\n"
                                     "SYMM x,y,z\nBASR 1 0 0  0 1 0\nBASI 0 0 1  1 0 0\n"),
        phase("Shubnikov lines", "ph\n" + flags(1, 2) +
                                     "P 2/m\n4 1 2 0\nSHUB x,y,z,+1\nSHUB -x,y,-z -mx,my,-mz\n" +
                                     "SHUB -x,-y,-z  u,v,w  ! extra\nSHUB x,-y,z -1\n"),
        phase("centring translations of a Shubnikov phase",
              "ph\n" + flags(1, 2) + "X 2    <--Lattice symbol\n0.5 0.5 0.0 1\n0.0 0.0 0.5 -1\n" +
                  "1 1 2 0\nSHUB x,y,z,+1\n"),
        phase("Hall symbol", "ph\n" + flags(0, 0) + "HALL -P 2ybc\n"),
        phase("magnetic symmetry below",
              "ph\n" + flags(10, 0) + "P -1                 Magnetic symmetry below\n1 -1\n"),
        phase("commands",
              "ph\nCOMMANDS\nCONTENT Fe 4 O 6\nNN_GRID 16 16 16\nLAYER_A 2\n"
              "MAGDOM -u,-v,w,0.0 : 0.5 1.0\nVARY xyz 1.0\nEND\n" +
                  flags(0, 0) + "F m -3 m\n"),
    };
}

// What a reading of the job gave: the reader's code and lines, and the job it left.
struct Read_Job_State {
    Job_Folder::Reading reading;
    storage_test::Snapshot job;
};

Read_Job_State Read_Tab_Job(const Job_Folder& folder, const Tab_Job& job, const std::string& text) {
    Read_Job_State r;
    r.reading = job.section ? folder.Read_Fragment(text, job.section) : folder.Read(text);
    r.job = storage_test::Take_Snapshot();
    return r;
}

// The faults of the reading with tabs against the reading as written.
std::string Not_Same(const Read_Job_State& written, const Job_Folder::Reading& tabs) {
    if (tabs.code != written.reading.code || tabs.lines != written.reading.lines)
        return "read as:\n" + Joined_Lines(tabs) + "\nnot as:\n" + Joined_Lines(written.reading);
    std::string members;
    for (const std::string& m : output_test::Members_Not_Same(written.job)) members += " " + m;
    return members.empty() ? std::string() : "other members:" + members;
}

// Each job with each form on every line at once, and where it reads otherwise, line by line to
// name the line.
void Expect_Tabs_Read_As_Blanks(const std::vector<Tab_Job>& jobs,
                                std::span<const Tab_Form> forms = Tab_Forms) {
    for (const Tab_Job& job : jobs) {
        SCOPED_TRACE(job.name);
        Job_Folder folder;
        for (const auto& [name, text] : job.files) folder.Add(name, text);
        Read_Job_State written = Read_Tab_Job(folder, job, job.text);
        // A data file that a test writes itself stands here empty: the reader asks only that
        // it is there.
        for (int k = 0; k < 80 && written.reading.code == 100; ++k) {
            const std::string& first = written.reading.lines.front();
            const std::string head = " The data file: ", tail = " does not exist!";
            if (!first.starts_with(head) || first.find(tail) == std::string::npos) break;
            folder.Add(first.substr(head.size(), first.find(tail) - head.size()), "");
            written = Read_Tab_Job(folder, job, job.text);
        }
        if (written.reading.code != 0) {
            ADD_FAILURE() << "the job reads not as written:\n" << Joined_Lines(written.reading);
            continue;
        }
        const std::vector<std::string> lines = Split_Lines(job.text);
        for (const Tab_Form& form : forms) {
            SCOPED_TRACE(form.what);
            std::vector<std::string> tabbed;
            for (const std::string& l : lines) tabbed.push_back(With_Tabs(l, form));
            const Job_Folder::Reading whole = Read_Tab_Job(folder, job, Joined(tabbed)).reading;
            if (Not_Same(written, whole).empty()) continue;
            for (std::size_t n = 0; n < lines.size(); ++n) {
                if (tabbed[n] == lines[n]) continue;
                std::vector<std::string> one = lines;
                one[n] = tabbed[n];
                const std::string faults =
                    Not_Same(written, Read_Tab_Job(folder, job, Joined(one)).reading);
                EXPECT_EQ(faults, "") << "line " << n + 1 << ": " << lines[n];
            }
        }
    }
}

TEST(Tabs, EveryLineOfTheTreesControlFilesReadsAsWithBlanks) {
    const std::vector<Tab_Job> jobs = Tree_Jobs();
    EXPECT_GE(jobs.size(), 20u);
    Expect_Tabs_Read_As_Blanks(jobs);
}

TEST(Tabs, EveryLineOfTheReadersRowsReadsAsWithBlanks) {
    Expect_Tabs_Read_As_Blanks(Row_Jobs());
}

TEST(Tabs, EveryLineOfThePhaseBlocksOfEachSymmetryModeReadsAsWithBlanks) {
    Expect_Tabs_Read_As_Blanks(Phase_Jobs());
}

TEST(Tabs, EveryLineOfTheTreesControlFilesReadsWithItsOtherSeparatorsAsWithBlanks) {
    Expect_Tabs_Read_As_Blanks(Tree_Jobs(), Other_Separator_Forms);
}

TEST(Tabs, EveryLineOfTheReadersRowsReadsWithItsOtherSeparatorsAsWithBlanks) {
    Expect_Tabs_Read_As_Blanks(Row_Jobs(), Other_Separator_Forms);
}

TEST(Tabs, EveryLineOfThePhaseBlocksReadsWithItsOtherSeparatorsAsWithBlanks) {
    Expect_Tabs_Read_As_Blanks(Phase_Jobs(), Other_Separator_Forms);
}

// A NUL before the first word of a line, a carriage return between its words (of a file whose
// lines end in CR alone) and a control character against its first word refuse the file naming
// the line, on every line of the control files of the examples: the records read through
// FindFMT, the lines the readers take themselves, comment lines too.
TEST(Tabs, ANulOrACarriageReturnWithinALineIsRefusedWithItsLine) {
    int read = 0;
    for (const Tab_Job& job : Tree_Jobs()) {
        if (job.section || !job.name.starts_with("examples")) continue;
        SCOPED_TRACE(job.name);
        Job_Folder folder;
        for (const auto& [name, text] : job.files) folder.Add(name, text);
        if (folder.Read(job.text).code != 0) continue;
        ++read;
        const std::vector<std::string> lines = Split_Lines(job.text);
        for (std::size_t n = 0; n < lines.size(); n += sanitized_stride::Sanitized_Stride) {
            const std::size_t first = lines[n].find_first_not_of(' ');
            if (first == std::string::npos) continue;
            const std::size_t gap = lines[n].find(' ', first);
            std::vector<std::string> forms = {lines[n].substr(0, first) + std::string(1, '\0') +
                                              lines[n].substr(first)};
            if (gap != std::string::npos)
                forms.push_back(lines[n].substr(0, gap) + "\r" + lines[n].substr(gap));
            // A control character against the line's first word (a keyword, a label, a number).
            const std::size_t word_end = std::min(gap, lines[n].size());
            forms.push_back(lines[n].substr(0, word_end) + "\x01" + lines[n].substr(word_end));
            for (const std::string& form : forms) {
                std::vector<std::string> one = lines;
                one[n] = form;
                const Job_Folder::Reading r = folder.Read(Joined(one));
                const std::string said = Joined_Lines(r);
                EXPECT_NE(r.code, 0) << "line " << n + 1 << ": " << lines[n];
                EXPECT_TRUE(said.find("line " + std::to_string(n + 1)) != std::string::npos &&
                            said.find("job.zid") != std::string::npos)
                    << "line " << n + 1 << ": " << lines[n] << "\n"
                    << said;
            }
        }
    }
    EXPECT_GE(read, 3);
}

// A keyword line (its first word of capitals and underscores: DLIM, WGHT, NN_GRID, GEN, SYMM)
// with the next word, which begins as a number does (a digit, a sign, a point),
// written against it: the line reads as with one blank there, the values from the column after
// the keyword; or the file is refused naming the line.
void Expect_Glued_Values_Read_Whole(const std::vector<Tab_Job>& jobs) {
    for (const Tab_Job& job : jobs) {
        SCOPED_TRACE(job.name);
        Job_Folder folder;
        for (const auto& [name, text] : job.files) folder.Add(name, text);
        if (Read_Tab_Job(folder, job, job.text).reading.code != 0) continue;
        const std::vector<std::string> lines = Split_Lines(job.text);
        for (std::size_t n = 0; n < lines.size(); ++n) {
            const std::string& line = lines[n];
            const std::size_t first = line.find_first_not_of(' ');
            if (first == std::string::npos) continue;
            const std::size_t end = std::min(line.find(' ', first), line.size());
            const std::size_t next = line.find_first_not_of(' ', end);
            if (end - first < 2 || next == std::string::npos ||
                !std::all_of(line.begin() + first, line.begin() + end, [](char c) {
                    return std::isupper(static_cast<unsigned char>(c)) || c == '_';
                }))
                continue;
            const unsigned char c = static_cast<unsigned char>(line[next]);
            if (!std::isdigit(c) && c != '+' && c != '-' && c != '.') continue;
            std::vector<std::string> one = lines, glued = lines;
            one[n] = line.substr(0, end) + " " + line.substr(next);
            glued[n] = line.substr(0, end) + line.substr(next);
            const Read_Job_State blank = Read_Tab_Job(folder, job, Joined(one));
            const Job_Folder::Reading r = Read_Tab_Job(folder, job, Joined(glued)).reading;
            const std::string said = Joined_Lines(r);
            // A record FindFMT reads, refused in its words ("at line:      3").
            const std::regex place("line:? *" + std::to_string(n + 1) + "\\b");
            if (r.code != 0 && blank.reading.code == 0 && std::regex_search(said, place)) continue;
            // The lines the job keeps as written (a phase's commands and symmetry lines) hold
            // the line as it stands.
            std::string faults = Not_Same(blank, r);
            faults = std::regex_replace(
                faults, std::regex(R"( (Phase_Command_Lines|Phase_Symmetry_Lines) at \d+)"), "");
            if (faults == "other members:") faults.clear();
            EXPECT_EQ(faults, "") << "line " << n + 1 << ": " << glued[n];
        }
    }
}

TEST(Tabs, AValueAgainstItsKeywordReadsAsWithABlank) {
    Expect_Glued_Values_Read_Whole(Tree_Jobs());
    Expect_Glued_Values_Read_Whole(Row_Jobs());
    Expect_Glued_Values_Read_Whole(Phase_Jobs());
}

// The example of the user: garnet's NCY line with a blank and a tab, or two tabs, after the
// number of cycles read as with blanks (Eps 0.10, the relaxation factors 1.00), and a line of
// blanks and tabs between two records as a blank line.
TEST(Tabs, GarnetsCycleRecordWithATabKeepsEachValueInItsField) {
    for (const std::string& line : {std::string("  50 \t0.10  1.00  1.00  1.00  1.00"),
                                    std::string("  50\t\t0.10\t\t1.00\t1.00  1.00  1.00"),
                                    std::string("  50  0.10  1.00  1.00  1.00  1.00\n \t \t")}) {
        SCOPED_TRACE(line);
        Job_Folder folder;
        folder.Add("garnet.raw", "");
        const Job_Folder::Reading r =
            folder.Read(Edited(Read_File(fs::path(EXAMPLES_DIR) / "garnet" / "garnet.zid"),
                               "  50  0.10  1.00  1.00  1.00  1.00", line));
        ASSERT_EQ(r.code, 0) << Joined_Lines(r);
        EXPECT_EQ(Run_Controls.NCY, 50);
        EXPECT_FLOAT_EQ(Run_Controls.Eps, 0.10f);
        EXPECT_FLOAT_EQ(Run_Controls.R_at, 1.0f);
        EXPECT_FLOAT_EQ(Run_Controls.R_gl, 1.0f);
    }
}

}  // namespace
