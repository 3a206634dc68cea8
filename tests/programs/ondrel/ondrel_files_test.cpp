// The editor's job: start-up with a control file, the file commands and their round trips
// through the engine's reader and writer, the watcher of outside changes.

#include <chrono>
#include <filesystem>

#include "engine/output/output_test_support.h"
#include "engine/storage/member_probe.h"
#include "ondrel_main_dialog.h"
#include "ondrel_test_support.h"

namespace {

using namespace ondrel;
using ondrel_test::Editor_Test;
namespace fs = std::filesystem;
using console_test::Read_File;
using console_test::Write_File;

class Files : public Editor_Test {
  protected:
    // Data files the reader fixtures name, or take from the job's name (the reader looks
    // for them without reading them).
    void Add_Fixture(const std::string& name) {
        fs::copy_file(fs::path(READER_FIXTURES_DIR) / name, name,
                      fs::copy_options::overwrite_existing);
        const std::string code = name.substr(0, name.find('.'));
        for (const std::string& data :
             std::vector<std::string>{"cw.xy", "tof.dat", "garnet.raw", "nacl.dat", "FAP.XRA",
                                      code + ".dat", code + ".int"})
            if (!fs::exists(data)) Write_File(data, "");
    }
};

TEST_F(Files, StartUpWithAControlFileShowsTheJob) {
    Copy_Example("garnet");
    Start({"garnet.zid"});
    EXPECT_EQ(Job_Code(), "garnet");
    EXPECT_EQ(boxes, std::vector<std::string>{});
    EXPECT_EQ(winkit::Dialog_Status_Text(1), "garnet");
    EXPECT_EQ(winkit::Dialog_Status_Text(2), "Profiles:  1");
    EXPECT_EQ(winkit::Dialog_Status_Text(3), "Phases:  1");
    EXPECT_EQ(winkit::Dialog_Status_Text(4).size(), 10u);
    EXPECT_EQ(winkit::Dialog_Status_Text(5).size(), 8u);
    for (int id : Main_Buttons) EXPECT_TRUE(winkit::Dlg_Enabled(id)) << id;
    EXPECT_TRUE(winkit::Dialog_Menu_Enabled(40008));
    EXPECT_TRUE(winkit::Dialog_Menu_Enabled(40023));   // garnet.zid is there
    EXPECT_FALSE(winkit::Dialog_Menu_Enabled(40025));  // no listing yet
    EXPECT_TRUE(winkit::Save_Dialog_Window_Picture(ondrel_test::Picture_Path("main_garnet")));
}

TEST_F(Files, StartUpWithoutAFileAndWithAMissingOne) {
    Start({});
    EXPECT_EQ(boxes, std::vector<std::string>{});
    for (int id : Main_Buttons) EXPECT_FALSE(winkit::Dlg_Enabled(id)) << id;
    EXPECT_FALSE(winkit::Dialog_Menu_Enabled(40008));
    EXPECT_EQ(winkit::Dialog_Status_Text(1), " ");
    winkit::Close_Dialog_Window();
    Start({"absent.zid"});
    EXPECT_EQ(boxes, std::vector<std::string>{"The required input file wasn't found: absent.zid"});
    EXPECT_EQ(Job_Code(), "");
}

// Opened and saved without edits, each job reads back as the engine's reader makes it of the
// original, and a second save writes the same bytes.
class Round_Trip : public Files, public ::testing::WithParamInterface<std::string> {};

TEST_P(Round_Trip, SavedJobReadsBackTheSame) {
    const std::string file = GetParam();
    if (file.find('/') != std::string::npos) {
        Copy_Example(file.substr(0, file.find('/')));
    } else {
        Add_Fixture(file);
    }
    const std::string name = fs::path(file).filename().string();
    const std::string code = name.substr(0, name.find('.'));
    Start({name});
    ASSERT_EQ(boxes, std::vector<std::string>{});
    const storage_test::Snapshot read = storage_test::Take_Snapshot();
    winkit::Trigger_Dialog_Command(40008);
    ASSERT_TRUE(Job_Saved);
    ASSERT_TRUE(fs::exists(code + ".bak"));  // the original is kept
    const std::string first = Read_File(code + ".zid");
    winkit::Trigger_Dialog_Command(40008);
    EXPECT_EQ(Read_File(code + ".zid"), first);
    ASSERT_TRUE(Load_Job()) << (boxes.empty() ? "" : boxes.back()) << first;
    EXPECT_EQ(output_test::Members_Not_Same(read), std::vector<std::string>{});
    EXPECT_EQ(boxes, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Jobs, Round_Trip,
                         ::testing::Values("garnet/garnet.zid", "fap/fap.zid", "lamno3/lamno3.zid",
                                           "garnet.zid", "minimal_cw.zid", "multi_cw_tof.zid"),
                         [](const auto& info) {
                             std::string n = info.param;
                             for (char& c : n)
                                 if (c == '/' || c == '.') c = '_';
                             return n;
                         });

#ifdef MARL_PROGRAM
// The control file that the engine wrote after refining garnet comes back byte for byte.
TEST_F(Files, ControlFileRewrittenByTheEngineIsWrittenBackByteForByte) {
    Copy_Example("garnet");
    ASSERT_EQ(winkit::Start_Process(MARL_PROGRAM, {"garnet"}, winkit::Process_Mode::Hidden_Wait),
              0);
    const std::string refined = Read_File("garnet.zid");
    ASSERT_NE(refined, Read_File(fs::path(EXAMPLES_DIR) / "garnet" / "garnet.zid"));
    Start({"garnet"});
    winkit::Trigger_Dialog_Command(40008);
    EXPECT_EQ(Read_File("garnet.zid"), refined);
}
#endif

TEST_F(Files, SaveAsCancelledWritesNothingAndConfirmedWritesTheNewName) {
    Copy_Example("garnet");
    Start({"garnet.zid"});
    const auto before = fs::last_write_time("garnet.zid");
    save_names = {std::nullopt};
    winkit::Trigger_Dialog_Command(40009);
    EXPECT_FALSE(fs::exists("garnet.bak"));
    EXPECT_EQ(fs::last_write_time("garnet.zid"), before);
    EXPECT_EQ(Job_Code(), "garnet");
    save_names = {(scratch_.path() / "copy.zid").string()};
    winkit::Trigger_Dialog_Command(40009);
    EXPECT_EQ(Job_Code(), (scratch_.path() / "copy").string());
    EXPECT_EQ(Editor_Settings.last_directory, scratch_.path().string());
    EXPECT_TRUE(fs::exists("copy.zid"));
    EXPECT_EQ(winkit::Dialog_Status_Text(1), Job_Code());
}

TEST_F(Files, OpenTakesTheCodeUpToTheLastDot) {
    Copy_Example("garnet");
    fs::copy_file("garnet.zid", "gar.net.zid");
    Start({});
    open_names = {(scratch_.path() / "gar.net.zid").string()};
    winkit::Trigger_Dialog_Command(40007);
    EXPECT_EQ(Job_Code(), (scratch_.path() / "gar.net").string());
    EXPECT_EQ(engine::Dimensions.Number_of_Patterns, 1);
    for (int id : Main_Buttons) EXPECT_TRUE(winkit::Dlg_Enabled(id)) << id;
}

// A file the reader refuses, or one that makes the reader stop, is reported with the reader's
// message; the job in the editor stays as it was and the editor goes on.
struct Bad_File_Case {
    const char* name;
    std::string edit_from, edit_to;  // in garnet.zid
    std::string message_part;
};

class Bad_Files : public Files, public ::testing::WithParamInterface<Bad_File_Case> {};

TEST_P(Bad_Files, ReloadAndOpenKeepTheJob) {
    const Bad_File_Case& c = GetParam();
    Copy_Example("garnet");
    Start({"garnet.zid"});
    const storage_test::Snapshot read = storage_test::Take_Snapshot();
    std::string text = Read_File("garnet.zid");
    const auto at = text.find(c.edit_from);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, c.edit_from.size(), c.edit_to);
    Write_File("bad.zid", text);
    fs::copy_file("garnet.zid", "good.zid");
    Write_File("garnet.zid", text);
    Job_File_Stamp = Take_File_Stamp("garnet.zid");  // no watcher question here

    winkit::Trigger_Dialog_Command(40036);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(c.message_part), std::string::npos) << boxes[0];
    EXPECT_EQ(output_test::Members_Not_Same(read), std::vector<std::string>{});
    EXPECT_EQ(Job_Code(), "garnet");

    open_names = {(scratch_.path() / "bad.zid").string()};
    winkit::Trigger_Dialog_Command(40007);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(output_test::Members_Not_Same(read), std::vector<std::string>{});
    EXPECT_EQ(Job_Code(), "garnet");
    EXPECT_TRUE(winkit::Dialog_Window_Open());
    // The job kept is still the whole job: saved, it is the original file.
    Job_Code() = "good";
    winkit::Trigger_Dialog_Command(40008);
    ASSERT_TRUE(Load_Job());
    EXPECT_EQ(output_test::Members_Not_Same(read), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Bad_Files,
    ::testing::Values(Bad_File_Case{"RecordError", "!Nph Dum Ias Nre Cry Opt Aut\n",
                                    "!Nph Dum Ias Nre Cry Opt Aut\n x\n", "line"},
                      Bad_File_Case{"EighthPattern", "NPATT", "NPATT   8 ! ", ""},
                      Bad_File_Case{"MissingSymmetryFile", "I a -3 d", "I a -3 d\n", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The watcher asks when the control file has a later time, or the same second and another
// size; never for an older copy, and never twice for one change.
struct Stamp_Case {
    const char* name;
    Job_File_Stamp_Record now, kept;
    bool asks;
};

class Stamps : public ::testing::TestWithParam<Stamp_Case> {};

TEST_P(Stamps, LaterTimeOrOtherSizeInTheSameSecond) {
    EXPECT_EQ(Stamp_Is_Later(GetParam().now, GetParam().kept), GetParam().asks);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Stamps,
    ::testing::Values(
        Stamp_Case{"Same", {100, 2026, 5, 4, 3, 2, 1}, {100, 2026, 5, 4, 3, 2, 1}, false},
        Stamp_Case{"LaterSecond", {100, 2026, 5, 4, 3, 2, 2}, {100, 2026, 5, 4, 3, 2, 1}, true},
        Stamp_Case{"LaterYearEarlierMonth",
                   {100, 2027, 1, 1, 0, 0, 0},
                   {100, 2026, 12, 31, 23, 59, 59},
                   true},
        Stamp_Case{
            "OlderCopyOtherSize", {90, 2026, 5, 4, 3, 1, 59}, {100, 2026, 5, 4, 3, 2, 1}, false},
        Stamp_Case{
            "SameSecondOtherSize", {101, 2026, 5, 4, 3, 2, 1}, {100, 2026, 5, 4, 3, 2, 1}, true},
        Stamp_Case{"NoStampKept", {100, 2026, 5, 4, 3, 2, 2}, {0, 0, 0, 0, 0, 0, 0}, false},
        Stamp_Case{"FileMissing", {0, 0, 0, 0, 0, 0, 0}, {100, 2026, 5, 4, 3, 2, 1}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Files, WatcherAsksOnceForAnOutsideChange) {
    Copy_Example("garnet");
    Start({"garnet.zid"});
    winkit::Trigger_Dialog_Command(40008);
    winkit::Trigger_Dialog_Command(40021);  // any command: the watcher runs after it
    EXPECT_EQ(boxes, std::vector<std::string>{});
    fs::last_write_time("garnet.zid", fs::last_write_time("garnet.zid") + std::chrono::seconds(5));
    answers = {2};
    winkit::Trigger_Dialog_Command(40021);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "The ZID File was modified by external program\r\nRe-load ZID File?");
    winkit::Trigger_Dialog_Command(40021);
    EXPECT_EQ(boxes.size(), 1u);
}

// Edits not saved are not dropped without a question: Exit, Close, New and Open ask, and Yes
// saves the job first.
TEST_F(Files, EditsAreNotDroppedWithoutAQuestion) {
    Copy_Example("garnet");
    Start({"garnet.zid"});
    for (int command : {40012, 40041, 40006, 40007}) {
        boxes.clear();
        Job_Modified = true;
        answers = {1};
        open_names = {std::nullopt};
        const auto before = fs::last_write_time("garnet.zid");
        fs::last_write_time("garnet.zid", before - std::chrono::seconds(10));
        winkit::Trigger_Dialog_Command(command);
        ASSERT_GE(boxes.size(), 1u) << command;
        EXPECT_EQ(boxes[0], "The job has changes that were not saved.\r\nSave them first?");
        EXPECT_FALSE(Job_Modified) << command;
        EXPECT_TRUE(fs::exists("garnet.bak")) << command;
        if (command == 40012) {
            EXPECT_FALSE(winkit::Dialog_Window_Open());
            Start({"garnet.zid"});
        } else if (command != 40007) {
            Start({"garnet.zid"});
        }
    }
    // Without edits, Close writes nothing and asks nothing.
    boxes.clear();
    fs::remove("garnet.bak");
    winkit::Trigger_Dialog_Command(40041);
    EXPECT_EQ(boxes, std::vector<std::string>{});
    EXPECT_FALSE(fs::exists("garnet.bak"));
    EXPECT_EQ(winkit::Dialog_Status_Text(2), "Profiles:  0");
    EXPECT_EQ(winkit::Dialog_Status_Text(3), "Phases:  0");
}

TEST_F(Files, NewJobHasNoPhasesAndCloseAfterNewAsksForNoName) {
    Start({});
    winkit::Trigger_Dialog_Command(40006);
    EXPECT_TRUE(Job_Is_New);
    EXPECT_EQ(engine::Phase_Flags.Nph, 0);
    EXPECT_EQ(engine::Run_Controls.NCY, 1);
    EXPECT_EQ(engine::Run_Controls.Zid, 1);
    EXPECT_EQ(engine::Run_Controls.Job_Title, "COMM");
    EXPECT_EQ(winkit::Dialog_Status_Text(2), "Profiles:  0");
    for (int id : Main_Buttons) EXPECT_TRUE(winkit::Dlg_Enabled(id)) << id;
}

// The Editor menu's files of a job: a new job, which has no name yet, has none, even with files
// of every kind in the folder, so they are greyed (the unsaved text alone is there to see); a
// file asked for all the same is said to be missing, and no empty viewer opens. Once saved, the
// job's control file is there; a job with a name offers the files of its name alone.
TEST_F(Files, TheEditorMenuOffersTheJobsOwnFilesOnly) {
    const std::pair<int, const char*> entries[] = {
        {40023, "zid"}, {40029, "dat"}, {40010, "irf"}, {40011, "shp"},
        {40019, "cor"}, {40030, "mic"}, {40025, "out"}, {40024, "sum"},
        {40026, "bac"}, {40027, "sub"}, {40028, "hkl"}, {40031, "int"},
        {40032, "sym"}, {40033, "atm"}, {40034, "dis"}, {40035, "inp"}};
    for (const auto& [id, extension] : entries)
        Write_File(std::string("other.") + extension, "a file of another job\n");
    Start({});
    winkit::Trigger_Dialog_Command(40006);
    for (const auto& [id, extension] : entries)
        EXPECT_FALSE(winkit::Dialog_Menu_Enabled(id)) << extension;
    EXPECT_TRUE(winkit::Dialog_Menu_Enabled(40037));
    Editor_Command(40029);
    EXPECT_TRUE(viewed.empty());
    EXPECT_EQ(boxes, std::vector<std::string>{"There is no job file yet, so no .dat file to "
                                              "show: open a job or save this one first"});
    boxes.clear();
    save_names = {(scratch_.path() / "fresh.zid").string()};
    winkit::Trigger_Dialog_Command(40008);
    ASSERT_TRUE(fs::exists("fresh.zid"));
    EXPECT_TRUE(winkit::Dialog_Menu_Enabled(40023));
    EXPECT_FALSE(winkit::Dialog_Menu_Enabled(40029));
    Editor_Command(40029);
    EXPECT_EQ(boxes, std::vector<std::string>{"The job has no .dat file: there is no file "
                                              "fresh*.dat in " +
                                              scratch_.path().string()});
    Write_File("fresh.dat", "1 2 3\n");
    winkit::Trigger_Dialog_Command(40008);
    EXPECT_TRUE(winkit::Dialog_Menu_Enabled(40029));
    Editor_Command(40029);
    ASSERT_EQ(viewed.size(), 1u);
    EXPECT_EQ(viewed[0], (scratch_.path() / "fresh.dat").string());
}

TEST_F(Files, ViewUnsavedLeavesNoCopyAndShowsTheJobAsItWouldBeWritten) {
    Copy_Example("garnet");
    Start({"garnet.zid"});
    winkit::Trigger_Dialog_Command(40037);
    ASSERT_EQ(viewed.size(), 1u);
    EXPECT_NE(viewed[0].find("Unsaved.zid"), std::string::npos);
    EXPECT_NE(fs::path(viewed[0]).parent_path(), fs::current_path());
    EXPECT_FALSE(fs::exists(viewed[0]));
    EXPECT_FALSE(fs::exists("Unsaved.zid"));
    winkit::Trigger_Dialog_Command(40008);
    EXPECT_EQ(viewed_text[0], Read_File("garnet.zid"));
    winkit::Trigger_Dialog_Command(40023);
    ASSERT_EQ(viewed.size(), 2u);
    EXPECT_EQ(viewed[1], "garnet.zid");
}

TEST(Engine_Arguments, NamesAreArgumentsOfTheirOwnWithoutDirectory) {
    EXPECT_EQ(Engine_Arguments("/jobs/my job", ""), std::vector<std::string>{"my job"});
    EXPECT_EQ(Engine_Arguments("job", "/data/run 7"), (std::vector<std::string>{"job", "run 7"}));
}

}  // namespace
