// What a save writes: the user's file back where nothing changed, and only the changed values
// where something did; the mark of a job with changes not saved, and the status bar's clock.

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <sstream>

#include "engine/output/output_test_support.h"
#include "engine/output/zid_writer.h"
#include "engine/storage/member_probe.h"
#include "ondrel_dialogs.h"
#include "ondrel_file_text.h"
#include "ondrel_test_support.h"
#include "winkit/winkit_timer.h"

namespace {

using namespace ondrel;
using console_test::Read_File;
using console_test::Write_File;
using ondrel_test::Editor_Test;
namespace fs = std::filesystem;

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> words_of(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// The example jobs and the control files of the engine's tests, as paths from the source tree.
// The phase block of the phase reader's tests is no whole control file.
std::vector<std::string> control_files() {
    std::vector<std::string> files;
    const fs::path root(SOURCE_DIR);
    for (const char* dir : {"examples", "tests/engine"})
        for (const auto& entry : fs::recursive_directory_iterator(root / dir))
            if (entry.path().extension() == ".zid" && entry.path().filename() != "garnet_phase.zid")
                files.push_back(fs::relative(entry.path(), root).string());
    std::sort(files.begin(), files.end());
    return files;
}

class Unchanged_Save : public Editor_Test, public ::testing::WithParamInterface<std::string> {};

// Opened and saved without a change, every job gives back its file byte for byte (a file
// written by hand as much as one the engine wrote), and the file read is kept as the backup.
TEST_P(Unchanged_Save, GivesBackTheFileByteForByte) {
    const fs::path file = fs::path(SOURCE_DIR) / GetParam();
    for (const auto& entry : fs::directory_iterator(file.parent_path())) {
        if (!entry.is_regular_file()) continue;
        fs::copy_file(entry.path(), entry.path().filename(), fs::copy_options::overwrite_existing);
        // The reader asks only that the data files it is told of exist.
        if (entry.path().extension() == ".zid")
            Write_File(entry.path().stem().string() + ".dat", "");
    }
    for (const char* data :
         {"cw.xy", "tof.dat", "garnet.raw", "FAP.XRA", "nacl.dat", "LaMnO3_50k.gsas",
          "NIST660CBI.gsas"})
        if (!fs::exists(data)) Write_File(data, "");
    const std::string code = file.stem().string();
    const std::string original = Read_File(file);
    Start({code + ".zid"});
    ASSERT_EQ(boxes, std::vector<std::string>{});
    winkit::Trigger_Dialog_Command(40008);
    ASSERT_TRUE(Job_Saved);
    EXPECT_EQ(Read_File(code + ".zid"), original);
    EXPECT_EQ(Read_File(code + ".bak"), original);
}

INSTANTIATE_TEST_SUITE_P(Jobs, Unchanged_Save, ::testing::ValuesIn(control_files()),
                         [](const auto& info) {
                             std::string n = info.param;
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

// One field changed in a dialog of the garnet example changes that value alone in the saved
// file: its other values (Ls2 0 where the reader plots the pattern, Shape1 0 where it keeps
// the smallest width, the Zid the user chose) and every other line stay as the user wrote them.
struct Field_Case {
    const char* name;
    int button;  // of the main dialog
    std::map<int, std::function<void()>> scripts;
    std::string line;  // of the example's file
    std::size_t word;  // the value changed, counted from 0
    double value;
};

void PrintTo(const Field_Case& c, std::ostream* os) {
    *os << c.name;
}

class Field_Change : public Editor_Test, public ::testing::WithParamInterface<Field_Case> {};

TEST_P(Field_Change, ChangesThatValueAlone) {
    const Field_Case& c = GetParam();
    Open("garnet");
    const std::vector<std::string> original = lines_of(Read_File("garnet.zid"));
    const auto at = std::find(original.begin(), original.end(), c.line);
    ASSERT_NE(at, original.end());
    const std::size_t changed = std::size_t(at - original.begin());
    EXPECT_EQ(winkit::Dialog_Status_Text(1), "garnet");

    scripts = c.scripts;
    Editor_Button(c.button);
    EXPECT_TRUE(Job_Modified);
    EXPECT_EQ(winkit::Dialog_Status_Text(1), "garnet (modified)");
    winkit::Trigger_Dialog_Command(40008);
    const storage_test::Snapshot edited = storage_test::Take_Snapshot();
    EXPECT_EQ(winkit::Dialog_Status_Text(1), "garnet");
    EXPECT_FALSE(Job_Modified);

    const std::vector<std::string> saved = lines_of(Read_File("garnet.zid"));
    ASSERT_EQ(saved.size(), original.size());
    for (std::size_t i = 0; i < saved.size(); ++i) {
        if (i == changed) continue;
        EXPECT_EQ(saved[i], original[i]) << "line " << i + 1;
    }
    const std::vector<std::string> was = words_of(original[changed]);
    const std::vector<std::string> now = words_of(saved[changed]);
    ASSERT_EQ(now.size(), was.size()) << saved[changed];
    for (std::size_t k = 0; k < now.size(); ++k) {
        if (k != c.word) {
            EXPECT_EQ(now[k], was[k]) << "word " << k << " of " << saved[changed];
            continue;
        }
        double value = 0.0;
        std::from_chars(now[k].data(), now[k].data() + now[k].size(), value);
        EXPECT_DOUBLE_EQ(value, c.value) << saved[changed];
    }
    // The saved file reads back as the job that was saved.
    ASSERT_TRUE(Load_Job());
    EXPECT_EQ(output_test::Members_Not_Same(edited), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Field_Change,
    ::testing::Values(Field_Case{"Cycles",
                                 1030,
                                 {{104,
                                   [] {
                                       winkit::Dlg_Put_Integer(1045, 30);
                                       winkit::Dlg_Press_Button(1);
                                   }}},
                                 "  50  0.10  1.00  1.00  1.00  1.00",
                                 0,
                                 30},
                      Field_Case{"ReflectionFileBesideLs2",
                                 1008,
                                 {{Output_Dialog,
                                   [] {
                                       winkit::Dlg_Grid_User_Check(1519, 2, 1, true);
                                       winkit::Dlg_Press_Button(1);
                                   }}},
                                 "   0   0   1   0   0   0   1  12   0   0   1",
                                 8,
                                 2},
                      Field_Case{"NewControlFileChosen",
                                 1008,
                                 {{Output_Dialog,
                                   [] {
                                       winkit::Dlg_Put_Combo(1016, 2);
                                       winkit::Dlg_Press_Button(1);
                                   }}},
                                 "   0   1   0   0   0   0",
                                 1,
                                 2},
                      Field_Case{
                          "ScaleBesideShape1",
                          1030,
                          {{104,
                            [] {
                                winkit::Dlg_Press_Button(1271);
                                winkit::Dlg_Press_Button(1);
                            }},
                           {200,
                            [] {
                                winkit::Dlg_Grid_Put_Text(1266, 1, 1, "2.5");
                                winkit::Dlg_Press_Button(1);
                            }}},
                          "  1.0000       0.0000   0.0000   0.0000   0.0000   0.0000       0",
                          0,
                          2.5}),
    [](const auto& info) { return std::string(info.param.name); });

// The garnet example as a user keeps it: a comment line and a blank line of their own, a
// coordinate with more digits than the writer's five and a note after a value. One field changed
// through the Refinement dialog (the cycles) changes that word alone; every other byte stays, and
// the saved file reads back as the job that was saved.
TEST_F(Editor_Test, A_Users_Own_Lines_And_Digits_Stay_When_One_Field_Changes) {
    Copy_Example("garnet");
    std::string user = Read_File("garnet.zid");
    auto replace = [&user](const std::string& from, const std::string& to) {
        const std::size_t at = user.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        user.replace(at, from.size(), to);
    };
    replace("NPATT   1", "! my own note: the D1A run of May\n\nNPATT   1");
    replace("O6     O      -0.03000  0.05000  0.15000",
            "O6     O      -0.0300012 0.0500003 0.15000");
    replace("157.9000   0.000   0.000", "157.9000   0.000   0.000  ! to the last point");
    Write_File("garnet.zid", user);
    Start({"garnet.zid"});
    ASSERT_EQ(boxes, std::vector<std::string>{});
    scripts = {{104, [] {
                    winkit::Dlg_Put_Integer(1045, 30);
                    winkit::Dlg_Press_Button(1);
                }}};
    Editor_Button(1030);
    EXPECT_TRUE(Job_Modified);
    winkit::Trigger_Dialog_Command(40008);
    ASSERT_TRUE(Job_Saved);
    const storage_test::Snapshot edited = storage_test::Take_Snapshot();
    std::string expected = user;
    const std::string cycles = "  50  0.10  1.00  1.00  1.00  1.00";
    expected.replace(expected.find(cycles), cycles.size(), "  30  0.10  1.00  1.00  1.00  1.00");
    EXPECT_EQ(Read_File("garnet.zid"), expected);
    ASSERT_TRUE(Load_Job());
    EXPECT_EQ(output_test::Members_Not_Same(edited), std::vector<std::string>{});
}

// The head line of the global chi-square is the last run's: a job never run has none to write.
TEST_F(Editor_Test, ChiSquareLineOnlyForAJobThatWasRun) {
    Open("garnet");
    EXPECT_EQ(engine::Build_ZID_Text().find("Chi2"), std::string::npos);
    fs::copy_file(fs::path(READER_FIXTURES_DIR) / "minimal_cw.zid", "minimal_cw.zid");
    Write_File("minimal_cw.dat", "");
    Job_Code() = "minimal_cw";
    ASSERT_TRUE(Load_Job());
    EXPECT_NE(
        engine::Build_ZID_Text().find("! Current global Chi2 (Bragg contrib.) =     0.1250E+02"),
        std::string::npos);
}

// The clock of the status bar goes on after the start: each tick of its timer writes the time.
TEST_F(Editor_Test, StatusBarClockTicks) {
    Open("garnet");
    ASSERT_TRUE(winkit::Timer_Running());
    winkit::Set_Dialog_Status_Text(5, "--");
    winkit::Deliver_Timer_Tick();
    EXPECT_TRUE(std::regex_match(winkit::Dialog_Status_Text(5),
                                 std::regex("[ 0-9][0-9]:[ 0-9][0-9]:[ 0-9][0-9]")))
        << winkit::Dialog_Status_Text(5);
    winkit::Trigger_Dialog_Command(40012);
    EXPECT_FALSE(winkit::Timer_Running());
}

// The merge of a save on small texts: the file, the writer's text of the job as read and the
// writer's text of the job now.
struct Merge_Case {
    const char* name;
    std::string read, before, now, saved;
};

void PrintTo(const Merge_Case& c, std::ostream* os) {
    *os << c.name;
}

class Merge : public ::testing::TestWithParam<Merge_Case> {};

TEST_P(Merge, PutsTheChangesIntoTheFile) {
    const Merge_Case& c = GetParam();
    EXPECT_EQ(Merge_Job_Text(c.read, c.before, c.now), c.saved);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Merge,
    ::testing::Values(
        Merge_Case{"NothingChangedGivesTheFile", "T\r\n ! mine\r\n  1   2\r\n", "T\n1 2\n",
                   "T\n1 2\n", "T\r\n ! mine\r\n  1   2\r\n"},
        Merge_Case{"ChangedValueInTheFilesLayout", "T\n! mine\n  1   2   3  !-> 1\n",
                   "T\n!hdr\n 1 2 3\n", "T\n!hdr\n 1 5 3\n", "T\n! mine\n  1   5   3  !-> 1\n"},
        Merge_Case{"WiderValueTakesTheBlanksBeforeIt", "T\n  1   2\n", "T\n1 2\n", "T\n1 12345\n",
                   "T\n  1 12345\n"},
        Merge_Case{"RecordAddedAmongTheFilesLines", "T\n! atoms\nA  1\nB  2\n! end\nE 0\n",
                   "T\nA 1\nB 2\nE 0\n", "T\nA 1\nN 7\nB 2\nE 0\n",
                   "T\n! atoms\nA  1\nN 7\nB  2\n! end\nE 0\n"},
        Merge_Case{"RecordRemoved", "T\n! atoms\nA  1\nB  2\n! end\nE 0\n", "T\nA 1\nB 2\nE 0\n",
                   "T\nA 1\nE 0\n", "T\n! atoms\nA  1\n! end\nE 0\n"},
        Merge_Case{"RecordOfAnotherFormTakesTheWritersLine", "T\n! x\nX 1 2 3 4\nE 0\n",
                   "T\n!hdr\nX 1 2\nE 0\n", "T\n!hdr\nX 5 2\nE 0\n", "T\n! x\n!hdr\nX 5 2\nE 0\n"},
        Merge_Case{"RenamedRecordKeepsItsPlaceAmongTheComments",
                   "T\nA  1\n! c1\n! c2\nName one\n! c3\nB  2\n", "T\nA 1\nName one\nB 2\n",
                   "T\nA 1\nOther two\nB 2\n", "T\nA  1\n! c1\n! c2\nOther two\n! c3\nB  2\n"},
        Merge_Case{"NewTitle", "Old\nA 1\n", "Old\nA 1\n", "New\nA 1\n", "New\nA 1\n"},
        Merge_Case{"NoFinalLineEndKept", "T\nA 1", "T\nA 1\n", "T\nA 3\n", "T\nA 3"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
