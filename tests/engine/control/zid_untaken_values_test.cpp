// Values a control file holds that its reader does not take: a value after every field of a
// record, a field of the record's layout that the job's profile code or kind of data does not
// read, a list longer than its count. None is passed over without a word: the reader keeps it
// for the rewritten control file, which gives it back as it was read, or names it (the file, the
// line, the value) on the console and in the listing.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/control/phase_records.h"
#include "engine/control/zid_lines.h"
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
Job_Folder::Reading With_Data_Files(const Job_Folder& folder,
                                    const std::function<Job_Folder::Reading()>& read) {
    Job_Folder::Reading r = read();
    for (int k = 0; k < 80 && r.code == 100; ++k) {
        const std::string& first = r.lines.front();
        const std::string head = " The data file: ", tail = " does not exist!";
        if (!first.starts_with(head) || first.find(tail) == std::string::npos) break;
        folder.Add(first.substr(head.size(), first.find(tail) - head.size()), "");
        r = read();
    }
    return r;
}
Job_Folder::Reading Read_Whole(const Job_Folder& folder, const std::string& text) {
    return With_Data_Files(folder, [&] { return folder.Read(text); });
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

// ---------------------------------------------------------------------------------------------
// Each kind of value a record holds that the job does not take, in one table

std::string Fixture(const std::string& name) {
    return Read_File(fs::path(TEST_DATA_DIR) / "zid" / name);
}
std::string Example(const std::string& name) {
    return Read_File(fs::path(EXAMPLES_DIR) / name);
}
// A file of the engine's tests.
std::string Test_File(const std::string& name) {
    return Read_File(fs::path(TEST_DATA_DIR).parent_path() / name);
}

// The number of the first line of `text` that begins with `line`.
int Line_Number(const std::string& text, const std::string& line) {
    const std::vector<std::string> lines = Split_Lines(text);
    for (std::size_t n = 0; n < lines.size(); ++n)
        if (lines[n].starts_with(line)) return static_cast<int>(n + 1);
    ADD_FAILURE() << "no line " << line;
    return 0;
}

// A section of a control file read alone, its untaken values named as the end of a file names
// them.
std::function<void()> Section(std::function<void()> read) {
    return [read] {
        read();
        engine::zid::Name_Untaken_Values(quarnel::FindFMT_Error_Code == 0);
    };
}

void Phase_Head() {
    int nat = 0;
    engine::Read_Phase_Head(1, nat);
}

// Flags of a phase of one pattern in the single-pattern form.
std::string Phase_Flags_Line(int jbt, int isy) {
    return "1 0 0 0 0 1 " + std::to_string(jbt) + " 0 " + std::to_string(isy) + " 0 0 0.0 0 0 0\n";
}

// The records after the phases of a job of one pattern without phases.
void After_Phases(int cry, int nre) {
    engine::Phase_Flags.Nph = 0;
    Pattern_Block.Npr(1) = 7;
    Run_Controls.Cry = cry;
    Run_Controls.Nre = nre;
    engine::Read_Global_Params_And_Phases();
}

// An atom of a phase of symmetry modes, its vectors and amplitudes, and its bound line.
std::string Mode_Phase(const std::string& bound) {
    return "Ti1 TI 0 0 0 0.5 1 0 0 0 0\n0 0 0 0 0\nV_MODES 1\n  1 Ti1 GM4- 0.1 0.2 0.3 0.5\n"
           "A_MODES 1 1 0 2\n" +
           bound + "A1_GM4-  0.1 11.0\nNEXT RECORD\n";
}

struct Named_Row {
    std::string what;
    std::string text;   // the job, one of whose lines holds values the job does not take
    std::string line;   // how that line begins
    std::string named;  // what the warning names
    std::function<void()> section = {};  // the reader of a fragment
    std::vector<std::pair<std::string, std::string>> files = {};
};

std::vector<Named_Row> Named_Rows() {
    const std::string cw_tof = Fixture("multi_cw_tof.zid");
    const std::string more = Test_File("output/zid/more_records.zid");
    const std::string lamno3 = Example("lamno3/lamno3.zid");
    const std::string laue_dir = "intensities/laue_sets/";
    const std::string coefficients = "    3.25650     2.66710     3.93620";
    const std::string pattern_2 = "   0   9   0   0   0\n! Pr1";
    // The wavelength record of minimal_cw.zid: 1.540560 1.544390 0.50000, Cthm 0.8000.
    const std::string with_resolution_file =
        Edited(Fixture("minimal_cw.zid"),
               "   0   7   1   0   2   0   0   0   0   0   0   0   0   0   0   0   0   1   1\n",
               "   0   7   1   0   2   0   0   0   0   0   0   1   0   0   0   0   0   1   1\n"
               "! resolution file\n  inst.irf\n");
    const auto resolution = [](const std::string& lines) {
        return "Resolution of the test\n" + lines +
               "THRG 5.0 0.05 130.0\n 0.01 -0.02 0.03 0.001 0.002 0.0\n";
    };
    const std::string sxtal = Test_File("intensities/sxtal_neutron/sxtal.zid");
    const std::string sxtal_flags =
        "   3   0   0 0.0 0.0 1.0   0   4   0   0   0         0.000   0   0   0";
    std::vector<std::pair<std::string, std::string>> laue_files;
    for (const char* f : {"set1.dat", "set2.dat", "set3.dat"})
        laue_files.emplace_back(f, Test_File(laue_dir + f));
    return {
        {"a value after a record's fields (the output flags of pattern 1)",
         Edited(cw_tof, "   0   0   1   0   0   0   1  10   0   0   0\n",
                "   0   0   1   0   0   0   1  10   0   0   0   5\n"),
         "   0   0   1   0   0   0   1  10   0   0   0   5", "the value 5 after"},
        {"a pattern flag after the patterns of the NPATT line",
         Edited(cw_tof, "NPATT   2     1 1  <-", "NPATT   2     1 1 0  <-"), "NPATT",
         "the value 0 after"},
        {"a weight after the patterns of the W_PAT line",
         Edited(cw_tof, "W_PAT   3.0 1.0", "W_PAT   3.0 1.0 2.0"), "W_PAT", "the value 2.0 after"},
        {"a value after the WGHT coefficients and their word",
         Edited(more, "0.3333  refine", "0.3333  refine 0.7"), "WGHT", "the value 0.7 after"},
        {"a contribution after the patterns", Edited(cw_tof, "\n 1 1\n!Irf", "\n 1 1 1\n!Irf"),
         " 1 1 1", "the value 1 after"},
        {"the code of a time-of-flight bank's angle",
         Edited(cw_tof, "   145.000\n", "   145.000   21.00\n"), "   -3.500",
         "the code 21.00 of 2ThetaBank is not read"},
        {"a value after S_L and D_L of code 7",
         Edited(cw_tof, "0.00000  0.00000  0.00000  0.00000\n     0.00",
                "0.00000  0.00000  0.00000  0.00000  0.5\n     0.00"),
         "  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.5",
         "the value 0.5 after"},
        {"a value after the figures of code 7 on the asymmetry record of code 9",
         Edited(cw_tof, "0.03000    0.60000    0.00500\n",
                "0.03000    0.60000    0.00500  0.1 0.2 0.3\n"),
         "  0.00000  0.00000  0.00000    0.03000", "the value 0.3 after"},
        {"a value after the range of a time-of-flight pattern and its PSD and Sent0",
         Edited(cw_tof, "18000.0000   0.000   0.000", "18000.0000   0.000   0.000   4.0"),
         "  2000.0000", "the value 4.0 after"},
        {"the Jtyp of a phase in a pattern, which takes the pattern's Job",
         Edited(cw_tof, "   0   7   0   0   0\n! Pr1", "   0   7   2   0   0\n! Pr1"),
         "   0   7   2", "the Jtyp 2 is not read"},
        {"the Jtyp of the More record of the single-pattern form",
         Edited(sxtal, sxtal_flags,
                sxtal_flags.substr(0, sxtal_flags.size() - 1) +
                    "1\n   0   0   0   0   0   0 1.0 0.0 0.0 0.0   3   0   0   0"),
         "   0   0   0   0   0   0 1.0",
         "the Jtyp 3 is not read",
         {},
         {{"sxtal.int", Test_File("intensities/sxtal_neutron/sxtal.int")}}},
        {"a ratio of the instrument record that the resolution file overrides",
         with_resolution_file,
         " 1.540560",
         "the Ratio 0.50000 is not read: the resolution file gives 0.4",
         {},
         {{"inst.irf", resolution("WAVE 1.54056 1.54439 0.4\nCTHM 0.8\n")}}},
        {"a Cthm of the instrument record that the resolution file overrides",
         with_resolution_file,
         " 1.540560",
         "the Cthm 0.8000 is not read: the resolution file gives 0.7",
         {},
         {{"inst.irf", resolution("WAVE 1.54056 1.54439 0.5\nCTHM 0.7\n")}}},
        {"a geometry of the job record that the resolution file overrides",
         with_resolution_file,
         "   0   7   1   0   2",
         "the job record of pattern 1: the Ilo 0 is not read: the resolution file gives -2",
         {},
         {{"inst.irf", resolution("WAVE 1.54056 1.54439 0.5\nCTHM 0.8\nGEOM DEBYE-SCHERRER\n")}}},
        {"a kind of data of the job record that the resolution file overrides",
         with_resolution_file,
         "   0   7   1   0   2",
         "the job record of pattern 1: the Job 0 is not read: the resolution file gives 1",
         {},
         {{"inst.irf", resolution("JOBT NEUT\nWAVE 1.54056 1.54439 0.5\n")}}},
        {"a bank's angle that the resolution file overrides",
         Edited(Edited(cw_tof, "  -1   9   0   0   0   0   0   0   0   0   1   0   0   0\n",
                       "  -1   9   0   0   0   0   0   0   5   0   1   0   0   0\n"),
                "cw.xy\ntof\n", "cw.xy\ntof\n! resolution file of pattern 2\ntof.irf\n"),
         "   -3.500",
         "the 2ThetaBank 145.000 is not read: the resolution file gives 90",
         {},
         {{"tof.irf", "Backscattering bank\nTWOTH 90.0\n"}}},
        {"the range of a single-crystal pattern",
         Edited(Test_File(laue_dir + "laue.zid"), "0.0000     0.0000     0.0000   0.000   0.000",
                "0.0000     0.0000     0.0000   0.000   0.500"),
         "  20  0.01",
         "the values 0.0000 0.0000 0.0000 0.000 0.500 after",
         {},
         laue_files},
        {"a linear restraint's term after its count",
         Edited(more, "  1.0000  5   1.0000  6", "  1.0000  5   1.0000  6   0.5000  7"),
         "  1.0000  5   1.0000  6", "the values 0.5000 7 after"},
        {"a pair before the coefficients of a scattering factor",
         Edited(more, coefficients, "    0.50000     1.00000     0.00000\n" + coefficients),
         "    0.50000     1.00000", "the values 0.50000 1.00000 0.00000 are not read"},
        {"a value after the plot record",
         Edited(more, "   25.000       110.000       1", "   25.000       110.000       1   2"),
         "   25.000", "the value 2 after"},
        {"a value after a limit's parameter name",
         Edited(more, "0   0  Biso_Na", "0   0  Biso_Na  9"), "   5      0.1000",
         "the value 9 after"},
        {"the propagation vector of an atom of a phase without vectors",
         Edited(lamno3, "Mn   MMN3   1  0 ", "Mn   MMN3   1  1 "), "Mn   MMN3",
         "the propagation vector 1 of atom Mn is not read"},
        {"a code after those a plain atom of rigid bodies takes",
         Edited(Example("fap/fap_rigid.zid"), "0.00     0.00   111.00   121.00     0.00\n",
                "0.00     0.00   111.00   121.00     0.00     5.00\n"),
         "                  0.00     0.00   111.00", "the value 5.00 after"},
        {"codes after those a member of a rigid body takes",
         Edited(Example("fap/fap_rigid.zid"), "0.00     0.00   221.00     0.00\n",
                "0.00     0.00   221.00     0.00   7.0 8.0 9.0\n"),
         "                  0.00     0.00     0.00   221.00", "the values 7.0 8.0 9.0 after"},
        {"a background-profile coefficient after their count",
         Edited(cw_tof, "0.000000    0.00   0\n",
                "0.000000    0.00   2\n   1   0.5000   0.7000\n   0.00\n"),
         "   1   0.5000", "the value 0.7000 after"},
        {"a value after the Monte Carlo record and its seed", "0\n2000 5 100 2 7 9\n", "2000",
         "the value 9 after", Section([] { After_Phases(2, 0); })},
        {"values after ISwap and Var-Real/Imag",
         "12\n3 0 1 0.1 0 a\n! T_ini\n5.0 0.9 -0.2 80 10 1\n! NCyclM\n400 3 0 1 0\n0 3 0 0 5\n",
         "0 3", "the values 0 0 5 after", Section([] { After_Phases(3, 1); })},
        {"a time reversal after the operators",
         "ph\n" + Phase_Flags_Line(10, 0) + "P 1 2/m 1            Mag\n1 -1 1 1\n", "1 -1 1 1",
         "the value 1 after", Section(Phase_Head)},
        {"a value after the population and its code of a magnetic domain, before its TWIN",
         "ph\nCOMMANDS\nMAGDOM -u,-v,w,0.0 : 0.5 1.0 0.25 TWIN\nEND\n" + Phase_Flags_Line(1, 0) +
             "P 1\n",
         "MAGDOM", "the value 0.25 after", Section(Phase_Head)},
        {"values after the populations and codes of a magnetic domain with chirality",
         "ph\nCOMMANDS\nMAGDOM u,-v,-w,0.25 : 0.3 0.7 21.0 0.0 1.0 2.0\nEND\n" +
             Phase_Flags_Line(1, 0) + "P 1\n",
         "MAGDOM", "the values 1.0 2.0 after", Section(Phase_Head)},
        {"a kind of basis function after their count",
         "ph\n" + Phase_Flags_Line(1, -2) +
             "P 1\n1 1 1 1 2\n0 1 1\nSYMM x,y,z\nBASR 1 0 0  0 1 0\n",
         "0 1 1", "the value 1 after", Section(Phase_Head)},
        {"a SASH term after the functions",
         "S1 SASH 0 0 0 0 1 0 0 4 7\n0 0 0 0 0\n1 1 1 1 1 1 1\n0 0 0 0 0 0 0\n"
         "2 2 2 2 2 2 2\n0 0 0 0 0 0 0\nYLMP 1 0.2 0.2 0.2 0.2 0.2 0.2 0.2 0.2 0.2\n"
         "1 0 1 2 -1\n",
         "1 0 1 2 -1", "the values 2 -1 after", Section([] {
             engine::Phase_Flags.Nph = 1;
             engine::Phase_Flags.Nat(1) = 1;
             engine::Read_Atom_Records(1, 1);
         })},
        {"a line the histogram file's reading passes over",
         "1 2 0 0 0.0 0.9 0.01\nlaue.int\nspectrum of the run\nW_HISTOGRAM spectrum.dat\n",
         "spectrum of the run", "holds no W_HISTOGRAM",
         Section([] { engine::Read_SXtal_Laue_Block(1); }),
         {{"laue.int", ""}, {"spectrum.dat", ""}}},
        {"a value after the bound of the mode amplitudes", Mode_Phase("Max_Amplitude 1.5 2.5\n"),
         "Max_Amplitude", "the value 2.5 after", Section([] {
             engine::Phase_Flags.Nph = 1;
             engine::Phase_Flags.Nat(1) = 1;
             engine::Phase_Flags.Jbt(1) = 6;
             engine::Read_Atom_Records(1, 1);
         })},
    };
}

// Each value is named once, with the file and its line, on the console and in the listing.
TEST(Untaken_Values, EachKindOfUntakenValueIsNamedWithItsLine) {
    for (const Named_Row& row : Named_Rows()) {
        SCOPED_TRACE(row.what);
        Job_Folder folder;
        for (const auto& [name, text] : row.files) folder.Add(name, text);
        // The reading with the run's listing open on unit 7, as the run reads.
        const Job_Folder::Reading r = With_Data_Files(folder, [&] {
            return folder.Read_Fragment(row.text, [&] {
                rt::Open_Options how;
                how.status = rt::File_Status::Replace;
                rt::Open_Unit(7, "job.out", how);
                if (row.section)
                    row.section();
                else
                    engine::Read_ZID_File(std::nullopt);
                rt::Close_Unit(7);
            });
        });
        EXPECT_EQ(r.code, 0) << Joined_Lines(r);
        const std::vector<std::string> named = Untaken_Warnings(r);
        if (r.code != 0 || named.size() != 1) {
            ADD_FAILURE() << "named " << named.size() << " times:\n" << Joined_Said(r.said);
            continue;
        }
        const std::string place =
            "job.zid, line " + std::to_string(Line_Number(row.text, row.line)) + ",";
        EXPECT_NE(named.front().find(place), std::string::npos) << place << "\n" << named.front();
        EXPECT_NE(named.front().find(row.named), std::string::npos) << named.front();
        const std::string listing = Read_File("job.out");
        EXPECT_NE(listing.find(named.front().substr(named.front().find("Warning!!"))),
                  std::string::npos)
            << listing;
    }
}

// The words of the line `offset` lines below the first line of `text` that begins with `header`.
std::vector<std::string> Words_Below(const std::string& text, const std::string& header,
                                     int offset) {
    const std::vector<std::string> lines = Split_Lines(text);
    for (std::size_t n = 0; n < lines.size(); ++n) {
        if (!lines[n].starts_with(header)) continue;
        std::vector<std::string> words;
        if (n + offset >= lines.size()) break;
        std::istringstream in(lines[n + static_cast<std::size_t>(offset)]);
        for (std::string w; in >> w;) words.push_back(w);
        return words;
    }
    ADD_FAILURE() << "no line " << header;
    return {};
}

// The text with word `index` (from 0) of the line `offset` lines below `header` replaced.
std::string With_Word(const std::string& text, const std::string& header, int offset,
                      std::size_t index, const std::string& word) {
    std::vector<std::string> lines = Split_Lines(text);
    for (std::size_t n = 0; n + static_cast<std::size_t>(offset) < lines.size(); ++n) {
        if (!lines[n].starts_with(header)) continue;
        std::vector<std::string> words = Words_Below(text, header, offset);
        EXPECT_LT(index, words.size());
        if (index >= words.size()) return text;
        words[index] = word;
        std::string line;
        for (const std::string& w : words) line += "  " + w;
        lines[n + static_cast<std::size_t>(offset)] = line;
        return Joined(lines);
    }
    ADD_FAILURE() << "no line " << header;
    return text;
}

struct Kept_Row {
    std::string what;
    std::string text;  // the job with figures that another profile code or kind of phase reads
    // Where the rewritten control file gives them back: the line `offset` lines below the line
    // beginning with `header`, its words from `first` on.
    std::string header;
    int offset;
    std::size_t first;
    std::vector<double> figures;
    // The rewritten job switched to the code or kind that reads them, and what it reads.
    std::function<std::string(const std::string&)> switched;
    std::function<void()> read;
};

std::vector<Kept_Row> Kept_Rows() {
    const std::string cw_tof = Fixture("multi_cw_tof.zid");
    const auto& pp = engine::Phase_Pattern_Params;
    namespace ps = engine::phase_slot;
    const std::string irf_1 = "!Irf Npr Jtyp  Nsp_Ref Ph_Shift for Pattern#  1";
    const std::string irf_2 = "!Irf Npr Jtyp  Nsp_Ref Ph_Shift for Pattern#  2";
    const std::string cw_asymmetry = "!  Pref1    Pref2      Asy1";
    const std::string tof_asymmetry = "!      Pref1      Pref2        alph0";
    const std::string code_5 = Edited(cw_tof, irf_1 + "\n   0   7", irf_1 + "\n   0   5");
    const std::string cw_line =
        "  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000\n"
        "     0.00     0.00     0.00     0.00     0.00     0.00     0.00     0.00";
    const std::string tof_line =
        "0.03000    0.60000    0.00500\n"
        "     0.00     0.00     0.00       0.00       0.00       0.00";
    const std::string flags = "!Nat Dis Ang Jbt Isy Str Furth        ATZ     Nvk More";
    return {
        {"S_L and D_L under profile code 5",
         Edited(code_5, cw_line,
                "  0.00000  0.00000  0.00000  0.00000  0.00000  0.00000  0.02100  0.01100\n"
                "     0.00     0.00     0.00     0.00     0.00     0.00    71.00    81.00"),
         cw_asymmetry,
         1,
         6,
         {0.021, 0.011},
         [=](const std::string& t) { return With_Word(t, irf_1, 1, 1, "7"); },
         [&pp] {
             EXPECT_FLOAT_EQ(pp.Phase_Param_Values(1, ps::S_L, 1), 0.021f);
             EXPECT_FLOAT_EQ(pp.Phase_Param_Values(1, ps::D_L, 1), 0.011f);
             EXPECT_FLOAT_EQ(pp.Phase_Param_Codes(1, ps::S_L, 1), 71.0f);
             EXPECT_FLOAT_EQ(pp.Phase_Param_Codes(1, ps::D_L, 1), 81.0f);
         }},
        {"the absorption of time of flight under profile code 9",
         Edited(cw_tof, tof_line,
                "0.03000    0.60000    0.00500  0.25000  0.50000\n"
                "     0.00     0.00     0.00       0.00       0.00       0.00    91.00   0.00"),
         tof_asymmetry,
         1,
         6,
         {0.25, 0.5},
         [=](const std::string& t) { return With_Word(t, irf_2, 1, 1, "7"); },
         [&pp] {
             // Code 7 in time of flight keeps them aside too, for the writer.
             EXPECT_FLOAT_EQ(pp.Unused_Slot_Values(1, ps::TOF_Abs1, 2), 0.25f);
             EXPECT_FLOAT_EQ(pp.Unused_Slot_Values(1, ps::TOF_Abs2, 2), 0.5f);
             EXPECT_FLOAT_EQ(pp.Unused_Slot_Codes(1, ps::TOF_Abs1, 2), 91.0f);
         }},
        {"the atom codes of a profile-matching phase",
         // Its reflections are read from their file (Irf 2), as the writer of such a phase
         // has it.
         Edited(Edited(Edited(Edited(cw_tof, flags + "\n   1   0   0   0",
                                     flags + "\n   1   0   0   2"),
                              irf_1 + "\n   0", irf_1 + "\n   2"),
                       irf_2 + "\n   0", irf_2 + "\n   2"),
                "                  0.00     0.00     0.00     0.00     0.00\n!-------> Profile",
                "                 11.00     0.00     0.00    21.00     0.00\n!-------> Profile"),
         "!Atom   Typ",
         2,
         0,
         {11.0, 0.0, 0.0, 21.0, 0.0},
         [=](const std::string& t) { return With_Word(t, flags, 1, 3, "0"); },
         [] {
             EXPECT_FLOAT_EQ(engine::Atom_Arrays.xl_Code(1, engine::atom_slot::X), 11.0f);
             EXPECT_FLOAT_EQ(engine::Atom_Arrays.xl_Code(1, engine::atom_slot::Biso), 21.0f);
         }},
        {"PSD and Sent0 of a time-of-flight range",
         Edited(cw_tof, "18000.0000   0.000   0.000", "18000.0000   0.125   2.500"),
         "!    TOF-min",
         1,
         3,
         {0.125, 2.5},
         [](const std::string& t) { return t; },
         [] {
             EXPECT_FLOAT_EQ(Pattern_Block.PSD(2), 0.125f);
             EXPECT_FLOAT_EQ(Pattern_Block.Sent0(2), 2.5f);
         }},
        {"PSD and Sent0 of an energy-dispersive range",
         Edited(Fixture("energy_nacl.zid"), "45.0000   0.000   0.000", "45.0000   0.250   1.500"),
         "!      Emin",
         1,
         3,
         {0.25, 1.5},
         [](const std::string& t) { return t; },
         [] {
             EXPECT_FLOAT_EQ(Pattern_Block.PSD(1), 0.25f);
             EXPECT_FLOAT_EQ(Pattern_Block.Sent0(1), 1.5f);
         }},
    };
}

// Read, written and read again, the job is the same, the figures no code of its own reads among
// it; the rewritten control file gives them where the file gave them, and switched to the code or
// kind of phase that reads them, it reads them as the user wrote them.
TEST(Untaken_Values, FiguresOfAnotherCodeAreWrittenBackAsRead) {
    for (const Kept_Row& row : Kept_Rows()) {
        SCOPED_TRACE(row.what);
        Job_Folder folder;
        const Job_Folder::Reading first = Read_Whole(folder, row.text);
        ASSERT_EQ(first.code, 0) << Joined_Lines(first);
        EXPECT_EQ(Joined_Said(Untaken_Warnings(first)), "");
        const storage_test::Snapshot read = storage_test::Take_Snapshot();
        const std::string written = engine::Build_ZID_Text();
        const Job_Folder::Reading again = Read_Whole(folder, written);
        ASSERT_EQ(again.code, 0) << Joined_Lines(again) << written;
        EXPECT_EQ(Joined_Said(Untaken_Warnings(again)), "") << written;
        std::string members;
        for (const std::string& m : output_test::Members_Not_Same(read)) members += " " + m;
        EXPECT_EQ(members, "") << written;
        EXPECT_EQ(engine::Build_ZID_Text(), written);
        const std::vector<std::string> words = Words_Below(written, row.header, row.offset);
        EXPECT_GE(words.size(), row.first + row.figures.size()) << written;
        for (std::size_t k = 0; k < row.figures.size() && row.first + k < words.size(); ++k)
            EXPECT_DOUBLE_EQ(std::stod(words[row.first + k]), row.figures[k]) << k << written;
        const std::string switched = row.switched(written);
        const Job_Folder::Reading other = Read_Whole(folder, switched);
        EXPECT_EQ(other.code, 0) << Joined_Lines(other) << switched;
        if (other.code == 0) row.read();
    }
}

// The writer closes the domain fractions of a phase with the last, which the others give (1 less
// their sum), as the seventh figure of a line where six before it fill the line: read back, it
// is taken as such, without a word. Six domains close on the scale's line, twelve and eighteen on
// the last row of six the reader takes after it.
TEST(Untaken_Values, TheClosingDomainFractionIsTakenAsSuch) {
    const std::string sxtal = Test_File("intensities/sxtal_neutron/sxtal.zid");
    const std::string flags =
        "   3   0   0 0.0 0.0 1.0   0   4   0   0   0         0.000   0   0   0";
    const std::string scales =
        "  2.2000  0.0000  0.0000  0.0000  0.0000  0.0000   1\n"
        "   11.00    0.00    0.00    0.00    0.00    0.00\n";
    for (const int domains : {6, 12, 18}) {
        SCOPED_TRACE(std::to_string(domains) + " domains");
        const double fraction = 1.0 / domains;
        const std::string zero_codes = "    0.00    0.00    0.00    0.00    0.00    0.00\n";
        // The user gives every fraction but the last: Dom1 to Dom5 after the scale, then rows of
        // six from Dom6, each row the reader takes (Dom6 up to Dom23) with its codes.
        std::string rows = "  2.2000";
        for (int k = 1; k <= 5; ++k) rows += "  " + std::to_string(fraction);
        rows += "\n   11.00    0.00    0.00    0.00    0.00    0.00\n";
        for (int first = 6; first < domains; first += 6) {
            for (int k = first; k < first + 6; ++k) rows += "  " + std::to_string(fraction);
            rows += "\n" + zero_codes;
        }
        std::string text = Edited(sxtal, flags,
                                  flags.substr(0, flags.size() - 1) + "1\n" +
                                      "   0   0   0   0   0   0 1.0 0.0 0.0 0.0   0   0   0  " +
                                      std::to_string(domains));
        text = Edited(text, scales, rows);
        Job_Folder folder;
        folder.Add("sxtal.int", Test_File("intensities/sxtal_neutron/sxtal.int"));
        const Job_Folder::Reading first = Read_Whole(folder, text);
        ASSERT_EQ(first.code, 0) << Joined_Lines(first) << text;
        EXPECT_EQ(Joined_Said(Untaken_Warnings(first)), "");
        ASSERT_EQ(engine::Phase_Flags.N_Domains(1), domains);
        const std::string written = engine::Build_ZID_Text();
        const Job_Folder::Reading again = Read_Whole(folder, written);
        ASSERT_EQ(again.code, 0) << Joined_Lines(again) << written;
        EXPECT_EQ(Joined_Said(Untaken_Warnings(again)), "") << written;
        // The closing fraction stands where the writer puts it: 1 less the others, as given.
        const std::string last_row = domains == 6    ? "!    Scale"
                                     : domains == 12 ? "!       Dom 6"
                                                     : "!       Dom" + std::to_string(domains - 6);
        const std::vector<std::string> words = Words_Below(written, last_row, 1);
        ASSERT_EQ(words.size(), 7u) << written;
        EXPECT_NEAR(std::stod(words[6]), fraction, 1e-5) << written;
    }
}

}  // namespace
