// The control-file writer's frame and job records: the head lines and the records of a
// constant-wavelength job in the one-pattern layout, the target file, the backups, and the
// failures that must leave the old files as they were.

#include "engine/output/zid_writer.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/io/run_io.h"
#include "engine/output/final_listings.h"
#include "engine/storage/data_model.h"
#include "engine/storage/job_defaults.h"
#include "numerics/findfmt.h"
#include "numerics/runtime_units.h"
#include "output_test_support.h"
#include "support/console_files.h"

namespace {

using namespace engine;
namespace fs = std::filesystem;
namespace rt = quarnel::runtime;
using output_test::Lines;

constexpr int Message_Test_Unit = 62;

std::string File_Text(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class Zid_Writer : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = output_test::Test_Folder("zid_writer_");
        // Tests run in any order: nothing is left of an earlier job.
        Deallocate_Refinement_Arrays();
        Reset_Job_Defaults();
        quarnel::FindFMT_Error_Code = 0;
        quarnel::FindFMT_Messages.nlines = 0;
        rt::Open_Options how;
        how.status = rt::File_Status::Replace;
        ASSERT_EQ(rt::Open_Unit(Message_Test_Unit, (dir_ / "messages.txt").string(), how), 0);
        Message_Unit = Message_Test_Unit;
        Sequential_Mode = 0;
        Multi_Pattern_Sequence = false;
        One_Pattern_Job();
    }

    void TearDown() override {
        rt::Close_Unit(1);
        rt::Close_Unit(Message_Test_Unit);
        Message_Unit = rt::Console_Output_Unit;
        Sequential_Mode = 0;
        Multi_Pattern_Sequence = false;
        Run_File_Names(0).clear();
        Run_File_Names(1).clear();
        Data_File_Extensions(1).clear();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // A constant-wavelength pattern of a job without phases, read from a file without NPATT.
    void One_Pattern_Job() {
        Dimensions.Number_of_Patterns = 1;
        auto& rc = Run_Controls;
        auto& pb = Pattern_Block;
        rc.Job_Title = "COMM Garnet neutron";
        rc.Single_Pattern_Form = true;
        rc.Global_Chi2 = 1.2345f;
        rc.Aut_Flag = true;
        rc.Opt_Flag = false;
        rc.Codes_Decoded = false;
        rc.Accept_Negative = false;
        rc.Mat = 1;
        rc.Zid = 1;
        rc.NCY = 10;
        rc.Eps = 0.1f;
        rc.R_at = rc.R_an = rc.R_pr = rc.R_gl = 1.0f;
        rc.Num_Refined_Params = 12;
        Phase_Flags.Nph = 0;
        Code("CODE");
        Run_File_Names(1) = "garnet_data";
        Data_File_Extensions(1) = ".dat";
        pb.Pattern_Flags(1) = 1;
        pb.Job(1) = 1;
        pb.Npr(1) = 7;
        pb.Nba(1) = 0;
        pb.Ioc(1) = 1;
        pb.Prf(1) = 1;
        pb.Ins(1) = 10;
        pb.Uni(1) = 0;
        pb.Lambda(1, 1) = pb.Lambda(2, 1) = 1.5401f;
        pb.Lambda_Weights(2, 1) = 0.0f;
        pb.Bkpos(1) = 70.0f;
        pb.Wdt(1) = 20.0f;
        pb.Cthm(1) = 0.0f;
        pb.muR(1, 1) = pb.muR(2, 1) = 0.0f;
        pb.AsyLim(1) = 0.0f;
        pb.Rpolarz(1) = 0.0f;
        pb.Iabscor(1) = 1;
        pb.Thmin(1) = 10.0f;
        pb.Step(1) = 0.05f;
        pb.Thmax(1) = 150.0f;
        pb.PSD(1) = pb.Sent0(1) = 0.0f;
        auto& g = Global_Params;
        g.Global_Param_Values(1, 1) = 0.01f;
        g.Global_Param_Codes(1, 1) = 11.0f;
        const float background[6] = {100.0f, -1.0f, 0.5f, 0.0f, 0.0f, 0.0f};
        for (int k = 0; k < 6; ++k) g.Global_Param_Values(14 + k, 1) = background[k];
        g.Global_Param_Codes(14, 1) = 21.0f;
        g.Global_Param_Codes(15, 1) = 31.0f;
    }

    // The job code: a file name in the scratch directory, without extension.
    std::string Code(const std::string& name) {
        Run_File_Names(0) = (dir_ / name).string();
        return Run_File_Names(0);
    }

    std::vector<std::string> Error_Lines() const {
        std::vector<std::string> lines;
        for (int k = 1; k <= quarnel::FindFMT_Messages.nlines; ++k)
            lines.push_back(quarnel::FindFMT_Messages.lines(k));
        return lines;
    }

    fs::path dir_;
};

TEST_F(Zid_Writer, OnePatternConstantWavelengthJobRecords) {
    const std::string code = Run_File_Names(0);
    const std::vector<std::string> expected = {
        "COMM Garnet neutron",
        "! Current global Chi2 (Bragg contrib.) =     0.1235E+01",
        "! Files => DAT-file: garnet_data.dat,  ZID-file: " + code,
        "!Job Npr Nph Nba Nex Nsc Nor Dum Iwg Ilo Ias Res Ste Nre Cry Uni Cor Opt Aut",
        "   1   7   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0   0   1",
        "!",
        "!Ipr Ppl Ioc Mat Zid Ls1 Ls2 Ls3 NLI Prf Ins Rpa Sym Hkl Fou Sho Ana",
        "   0   0   1   1   1   0   0   0   0   1  10   0   0   0   0   0   0",
        "!",
        "! Lambda1  Lambda2    Ratio    Bkpos    Wdt    Cthm     muR   AsyLim   Rpolarz  2nd-muR "
        "-> Patt# 1",
        " 1.540100 1.540100  0.00000   70.000 20.0000  0.0000  0.0000    0.00    0.0000  0.0000",
        "!",
        "!NCY  Eps  R_at  R_an  R_pr  R_gl     Thmin       Step       Thmax    PSD    Sent0",
        " 10  0.10  1.00  1.00  1.00  1.00     10.0000   0.050000   150.0000   0.000   0.000",
        "!",
        "!",
        "      12    !Number of refined parameters",
        "!",
        "!  Zero    Code    SyCos    Code   SySin    Code  Lambda     Code MORE ->Patt# 1",
        "  0.01000   11.0  0.00000    0.0  0.00000    0.0 0.000000    0.00   0",
        "!   Background coefficients/codes  for Pattern#  1  (Polynomial of 6th degree)",
        "     100.000      -1.000       0.500       0.000       0.000       0.000",
        "       21.00       31.00        0.00        0.00        0.00        0.00",
    };
    EXPECT_EQ(Lines(Build_ZID_Text()), expected);
}

TEST_F(Zid_Writer, HeadLinesFollowTheTitleAndTheChi2) {
    // A title that begins with "comm" in lower case takes the multi-pattern layout.
    Run_Controls.Job_Title = "comm garnet";
    Run_Controls.Global_Chi2 = 0.0f;
    std::vector<std::string> lines = Lines(Build_ZID_Text());
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "comm garnet");
    EXPECT_EQ(lines[1], "NPATT      1       1 <- Flags for patterns (1:refined, 0: excluded)");
    EXPECT_FALSE(Run_Controls.Single_Pattern_Form);
}

TEST_F(Zid_Writer, ZidTwoWritesBesideTheControlFileAndKeepsAnOlderNewFile) {
    const std::string code = Code("run.job 1");
    std::ofstream(code + ".zid") << "the control file\n";
    std::ofstream(code + ".new") << "an older new file\n";
    Run_Controls.Zid = 2;
    Write_ZID_File();
    ASSERT_EQ(quarnel::FindFMT_Error_Code, 0) << Error_Lines()[0];
    EXPECT_EQ(File_Text(code + ".zid"), "the control file\n");
    EXPECT_EQ(File_Text(code + ".new"), Build_ZID_Text());
    EXPECT_EQ(File_Text(code + ".new.bak"), "an older new file\n");
    EXPECT_FALSE(fs::exists(code + ".new.part"));
}

TEST_F(Zid_Writer, ZidOneReplacesTheControlFileAndKeepsItAsBak) {
    const std::string code = Code("garnet");
    std::ofstream(code + ".zid") << "old line 1\nold line 2\nold line 3\n";
    Write_ZID_File();
    ASSERT_EQ(quarnel::FindFMT_Error_Code, 0) << Error_Lines()[0];
    EXPECT_EQ(File_Text(code + ".zid"), Build_ZID_Text());
    EXPECT_EQ(File_Text(code + ".bak"), "old line 1\nold line 2\nold line 3\n");
}

// Run after run the backups move up a number: the user's starting file is still there after
// six runs, and only then goes.
TEST_F(Zid_Writer, EveryRunKeepsTheBackupsBeforeItNumbered) {
    const std::string code = Code("garnet");
    std::ofstream(code + ".zid") << "the user's file\n";
    const std::string refined = Build_ZID_Text();
    for (int run = 1; run <= 6; ++run) {
        Write_ZID_File();
        ASSERT_EQ(quarnel::FindFMT_Error_Code, 0) << Error_Lines()[0];
        // After run r the starting file is the backup r - 1 runs old.
        const std::string oldest =
            run == 1 ? code + ".bak" : code + ".bak" + std::to_string(run - 1);
        EXPECT_EQ(File_Text(oldest), "the user's file\n") << run;
        EXPECT_FALSE(fs::exists(code + ".bak" + std::to_string(run))) << run;
    }
    EXPECT_EQ(File_Text(code + ".bak"), refined);
    Write_ZID_File();
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(File_Text(code + ".bak" + std::to_string(k)), refined);
    EXPECT_FALSE(fs::exists(code + ".bak6"));
}

// A control file reached through a symbolic link is rewritten where it lies, with its mode.
TEST_F(Zid_Writer, ALinkedControlFileIsRewrittenInPlaceWithItsMode) {
    const std::string code = Code("garnet");
    fs::create_directories(dir_ / "jobs");
    const fs::path real = dir_ / "jobs" / "shared.zid";
    std::ofstream(real) << "the shared file\n";
    fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink(real, code + ".zid");
    Write_ZID_File();
    ASSERT_EQ(quarnel::FindFMT_Error_Code, 0) << Error_Lines()[0];
    EXPECT_TRUE(fs::is_symlink(code + ".zid"));
    EXPECT_EQ(fs::read_symlink(code + ".zid"), real);
    EXPECT_EQ(File_Text(real), Build_ZID_Text());
    EXPECT_EQ(fs::status(real).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(File_Text(code + ".bak"), "the shared file\n");
    EXPECT_FALSE(fs::exists(real.string() + ".part"));
}

// The file beside the control file that the text goes through cannot be created (a directory
// stands in its place): nothing is replaced, nothing is kept.
TEST_F(Zid_Writer, AFailedOpeningLeavesTheOldControlFile) {
    const std::string code = Code("garnet");
    std::ofstream(code + ".zid") << "old control file\n";
    fs::create_directories(code + ".zid.part");
    Run_Controls.Zid = 1;
    Write_ZID_File();
    EXPECT_EQ(quarnel::FindFMT_Error_Code, 100);
    ASSERT_GE(quarnel::FindFMT_Messages.nlines, 1);
    EXPECT_EQ(Error_Lines()[0], "Error opening file: " + code + ".zid");
    EXPECT_EQ(File_Text(code + ".zid"), "old control file\n");
    EXPECT_FALSE(fs::exists(code + ".bak"));
}

TEST_F(Zid_Writer, NewFileInADirectoryThatDoesNotExist) {
    Run_File_Names(0) = (dir_ / "no such dir" / "x.y").string();
    Run_Controls.Zid = 2;
    Write_ZID_File();
    EXPECT_EQ(quarnel::FindFMT_Error_Code, 100);
    ASSERT_GE(quarnel::FindFMT_Messages.nlines, 1);
    EXPECT_EQ(Error_Lines()[0], "Error opening file: " + Run_File_Names(0) + ".new");
}

// A full disk: the text cannot be put on disk, the control file stays as it was.
TEST_F(Zid_Writer, ADiskFullWritingLeavesTheOldControlFile) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    const std::string code = Code("full");
    std::ofstream(code + ".zid") << "old control file\n";
    fs::create_symlink("/dev/full", code + ".zid.part");
    Write_ZID_File();
    EXPECT_EQ(quarnel::FindFMT_Error_Code, 100);
    ASSERT_GE(quarnel::FindFMT_Messages.nlines, 1);
    EXPECT_EQ(Error_Lines()[0], "Error writing file: " + code + ".zid");
    EXPECT_EQ(File_Text(code + ".zid"), "old control file\n");
}

// The refined control file of a run waits, written whole, for the end of the run (its job
// locked). When it cannot take its place then, the run learns it (Control_File_Not_Written),
// the message names the file, and the control file, every backup and the folder are as they
// were: the moves made before the step that failed are undone and nothing of the writer's is
// left. With the fault gone, the next run places its file and moves the backups on.
TEST_F(Zid_Writer, AControlFileThatCannotTakeItsPlaceLeavesEveryFileAsItWas) {
    const std::string code = Code("garnet");
    struct Case {
        const char* what;
        int backups;  // garnet.bak, .bak1, ... of the user's, before the run
        std::function<void()> fault;  // done while the run goes on, after the file is written
        std::string failed;           // the failure's first message line
    };
    const auto directory = [](const std::string& name) {
        fs::create_directories(name);
        std::ofstream(fs::path(name) / "kept") << "a file of the directory\n";
    };
    const bool root = ::geteuid() == 0;
    const Case cases[] = {
        {"the oldest backup's name is held by a directory", 5,
         [&] { directory(code + ".bak5"); }, "Error keeping an older copy " + code + ".bak4"},
        {"an older backup's name is held by a directory", 6,
         [&] {
             fs::remove(code + ".bak1");
             directory(code + ".bak1");
         },
         "Error keeping an older copy " + code + ".bak"},
        {"the control file's name is taken by a directory meanwhile", 6,
         [&] {
             fs::remove(code + ".zid");
             directory(code + ".zid");
         },
         "Error writing file: " + code + ".zid"},
        {"the folder takes nothing more (read-only)", 3,
         [&] { fs::permissions(dir_, fs::perms::owner_write, fs::perm_options::remove); },
         "Error keeping an older copy " + code + ".bak2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Root writes into a read-only folder.
        if (root && std::string(c.what).find("read-only") != std::string::npos) continue;
        for (const auto& e : fs::directory_iterator(dir_))
            if (e.path().filename() != "messages.txt") fs::remove_all(e.path());
        std::ofstream(code + ".zid") << "the user's file\n";
        for (int k = 0; k < c.backups; ++k)
            std::ofstream(code + ".bak" + (k == 0 ? "" : std::to_string(k)))
                << "backup " << k << "\n";
        rt::Clear_Failed_Output_Files();
        std::string lock_file, refusal;
        ASSERT_TRUE(Lock_Job(code, lock_file, refusal)) << refusal;
        Control_File_Not_Written.clear();
        ASSERT_TRUE(Write_ZID_Text(Build_ZID_Text(), code + ".zid")) << Error_Lines()[0];
        c.fault();
        // As the run found the folder, without what the writer put there for the end.
        std::map<std::string, std::string> before = console_test::Folder_Files(dir_, true);
        std::erase_if(before, [](const auto& entry) {
            return entry.first == "messages.txt" || entry.first == "garnet.lock" ||
                   entry.first == "garnet.zid.part" || entry.first.rfind(".garnet.bak.", 0) == 0;
        });
        rt::Flush_Unit(Message_Test_Unit);
        const std::size_t said_before = File_Text(dir_ / "messages.txt").size();
        Unlock_Job();
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
        EXPECT_EQ(Control_File_Not_Written, code + ".zid");
        std::map<std::string, std::string> after = console_test::Folder_Files(dir_, true);
        after.erase("messages.txt");
        EXPECT_EQ(after, before);
        rt::Flush_Unit(Message_Test_Unit);
        const std::string said = File_Text(dir_ / "messages.txt").substr(said_before);
        EXPECT_EQ(said.rfind(" => The control file could not be written:\n => " + c.failed + "\n", 0),
                  0u)
            << said;
        quarnel::FindFMT_Error_Code = 0;
    }
    // Without a fault the same run places its file, and the oldest backup goes.
    for (const auto& e : fs::directory_iterator(dir_))
        if (e.path().filename() != "messages.txt") fs::remove_all(e.path());
    std::ofstream(code + ".zid") << "the user's file\n";
    for (int k = 0; k < 6; ++k)
        std::ofstream(code + ".bak" + (k == 0 ? "" : std::to_string(k))) << "backup " << k << "\n";
    std::string lock_file, refusal;
    ASSERT_TRUE(Lock_Job(code, lock_file, refusal)) << refusal;
    Control_File_Not_Written.clear();
    ASSERT_TRUE(Write_ZID_Text(Build_ZID_Text(), code + ".zid"));
    Unlock_Job();
    EXPECT_EQ(Control_File_Not_Written, "");
    std::map<std::string, std::string> after = console_test::Folder_Files(dir_, true);
    after.erase("messages.txt");
    const std::map<std::string, std::string> placed = {
        {"garnet.zid", Build_ZID_Text()}, {"garnet.bak", "the user's file\n"},
        {"garnet.bak1", "backup 0\n"},    {"garnet.bak2", "backup 1\n"},
        {"garnet.bak3", "backup 2\n"},    {"garnet.bak4", "backup 3\n"},
        {"garnet.bak5", "backup 4\n"}};
    EXPECT_EQ(after, placed);
}

// Two patterns, the second excluded; automatic numbering with a profile-matching phase whose
// Irf is 0 in pattern 2; Rpa -3; a negative Nba; weights for pattern 1; a sequential
// multi-pattern series, whose data files advance to the next numbers.
TEST_F(Zid_Writer, MultiPatternJobRecords) {
    auto& pb = Pattern_Block;
    auto& rc = Run_Controls;
    Dimensions.Number_of_Patterns = 2;
    rc.Job_Title = "Two patterns";
    rc.Mat = 0;
    rc.Rpa = -3;
    Phase_Flags.Nph = 1;
    Phase_Flags.Jbt(1) = 2;
    pb.Irf(1, 1) = 2;
    pb.Irf(1, 2) = 0;
    pb.Pattern_Flags(2) = 0;
    pb.W_PAT(1) = 1.0f;
    pb.W_PAT(2) = 0.5f;
    pb.Nba(1) = 4;
    pb.Nba_Sign(1) = -1;
    pb.Iwg(1) = 3;
    pb.Npr(2) = 7;
    pb.Ioc(1) = pb.Prf(1) = pb.Ins(1) = 0;
    pb.Job(2) = pb.Ioc(2) = pb.Prf(2) = 0;
    Run_File_Names(1) = "scan_009";
    Run_File_Names(2) = "scan_99";
    Data_File_Extensions(2) = ".dat";
    Sequential_Mode = 1;
    Multi_Pattern_Sequence = true;
    WGHT_Record weights;
    weights.Refine = true;
    Dimensions.MaxPOINT = Dimensions.MaxREFLX = Dimensions.MaxOVERL = 10;
    Dimensions.MaxPARAM = 20;
    Allocate_Refinement_Arrays();
    Point_Arrays.WGHT(1) = weights;
    const std::vector<std::string> lines = Lines(Build_ZID_Text());
    Deallocate_Refinement_Arrays();
    Run_File_Names(2).clear();
    Data_File_Extensions(2).clear();
    const std::vector<std::string> expected = {
        "Two patterns",
        "! Current global Chi2 (Bragg contrib.) =     0.1235E+01",
        "NPATT      2       1 0 <- Flags for patterns (1:refined, 0: excluded)",
        "W_PAT   1.000 0.500",
        "!Nph Dum Ias Nre Cry Opt Aut",
        "   1   0   0   0   0   0   0",
        "!Job Npr Nba Nex Nsc Nor Iwg Ilo Res Ste Uni Cor Anm Int",
        "   1   7  -4   0   0   0   3   0   0   0   0   0   0   0  !-> Patt#: 1",
        "   0   7   0   0   0   0   0   0   0   0   0   0   0   0  !-> Patt#: 2",
        "!",
        "WGHT    0.2000   0.0000   0.0000   0.0000   0.0000 0.3333333  refine",
        "!File names of data(patterns) files",
        "scan_10.dat",
        "scan_100.dat",
        "!",
        "!Mat Zid NLI Rpa Sym Sho",
        "   0   1   0  -2   0   0",
        "!Ipr Ppl Ioc Ls1 Ls2 Ls3 Prf Ins Hkl Fou Ana",
        "   0   0   0   0   0   0   0   0   0   0   0  !-> Patt#: 1",
        "   0   0   0   0   0   0   0   0   0   0   0  !-> Patt#: 2",
        "!",
    };
    ASSERT_GE(lines.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + expected.size()), expected);
    EXPECT_EQ(Run_File_Names(1), "scan_10");
    EXPECT_EQ(pb.Nba(1), -4);
    EXPECT_EQ(rc.Num_Refined_Params, 0);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "       0    !Number of refined parameters"),
              lines.end());
    // The phase takes Irf 2 in the pattern it contributes to (none here: no record).
    EXPECT_EQ(pb.Irf(1, 2), 0);
}

// The annealing records show Accept with the sign it was read with; the engine keeps working
// with its magnitude, so that a second writing shows the same.
TEST_F(Zid_Writer, AnnealingRecordsKeepTheSignOfAccept) {
    auto& rc = Run_Controls;
    rc.Cry = 3;
    rc.T_ini = 0.5f;
    rc.Anneal = 0.9f;
    rc.Accept = 0.25f;
    rc.Accept_Negative = true;
    rc.NumTemps = 100;
    rc.NumThCyc = 5;
    rc.InitConf = 1;
    rc.NCyclM = 200;
    rc.Nsolu = 1;
    rc.Num_Ref = 300;
    rc.Nscalef = 0;
    rc.NAlgor = 2;
    const std::string text = Build_ZID_Text();
    const std::vector<std::string> lines = Lines(text);
    const auto at = std::find(lines.begin(), lines.end(),
                              "!  T_ini    Anneal   Accept  NumTemps NumThCyc InitConf");
    ASSERT_NE(at, lines.end());
    ASSERT_GE(lines.end() - at, 6);
    EXPECT_EQ(at[1], "  0.50000   0.9000 -0.25000      100        5        1");
    EXPECT_EQ(at[2], "! NCyclM   Nsolu Num_Ref Nscalef  NAlgor");
    EXPECT_EQ(at[3], "     200       1     300       0       2");
    EXPECT_EQ(at[4], "! ISwap     Var-Real/Imag");
    EXPECT_EQ(at[5], "       0       0");
    EXPECT_FLOAT_EQ(rc.Accept, 0.25f);
    EXPECT_EQ(Build_ZID_Text(), text);
}

// A data file whose name has no number after its last "_" stays as it is, with a message.
TEST_F(Zid_Writer, ASequentialNameWithoutNumberStays) {
    Dimensions.Number_of_Patterns = 1;
    Run_Controls.Job_Title = "Series";
    Run_File_Names(1) = "../runs_a/scan";
    Sequential_Mode = 1;
    Multi_Pattern_Sequence = true;
    const std::vector<std::string> lines = Lines(Build_ZID_Text());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "../runs_a/scan.dat"), lines.end());
    EXPECT_EQ(Run_File_Names(1), "../runs_a/scan");
}

// A run that read its control file from code + ".new" rewrites that file (kept as
// code.new.bak); the ".zid" file and its backup stay as they are.
TEST_F(Zid_Writer, ZidOneRewritesTheFileTheRunRead) {
    const std::string code = Code("garnet");
    std::ofstream(code + ".zid") << "the zid file\n";
    std::ofstream(code + ".bak") << "an older backup\n";
    std::ofstream(code + ".new") << "the file read\n";
    rt::Open_Options how;
    how.status = rt::File_Status::Old;
    how.action = rt::File_Action::Read;
    ASSERT_EQ(rt::Open_Unit(1, code + ".new", how), 0);
    Write_ZID_File();
    ASSERT_EQ(quarnel::FindFMT_Error_Code, 0) << Error_Lines()[0];
    EXPECT_EQ(File_Text(code + ".new"), Build_ZID_Text());
    EXPECT_EQ(File_Text(code + ".new.bak"), "the file read\n");
    EXPECT_EQ(File_Text(code + ".zid"), "the zid file\n");
    EXPECT_EQ(File_Text(code + ".bak"), "an older backup\n");
}

// The limits of an annealing job: an entry marked by VX takes a negative step of at least
// 0.001, and keeps it when the job is written again.
TEST_F(Zid_Writer, AnnealingLimitsTakeNegativeSteps) {
    auto& rc = Run_Controls;
    rc.Cry = 3;
    rc.Nre = 3;
    Dimensions.MaxPOINT = Dimensions.MaxREFLX = Dimensions.MaxOVERL = 10;
    Dimensions.MaxPARAM = 20;
    Allocate_Refinement_Arrays();
    auto& pa = Parameter_Arrays;
    const float steps[] = {0.2f, 0.0005f, 0.3f}, marks[] = {0.5f, 0.5f, 0.0f};
    for (int g = 1; g <= 3; ++g) {
        pa.ILI(g) = g + 1;
        pa.VLIM1(g + 1) = 0.1f * g;
        pa.VLIM2(g + 1) = 0.9f;
        pa.DVX(g) = steps[g - 1];
        pa.VX(g) = marks[g - 1];
        pa.JPOUT(g) = g - 1;
        pa.NAMPAR(g + 1) = "Par" + std::to_string(g);
    }
    const std::vector<std::string> expected = {
        "! Limits for selected parameters (+ steps & BoundCond for SA):",
        "   2      0.1000      0.9000     -0.2000   0  Par1                ",
        "   3      0.2000      0.9000     -0.0010   1  Par2                ",
        "   4      0.3000      0.9000      0.3000   2  Par3                ",
    };
    for (int writing = 1; writing <= 2; ++writing) {
        const std::vector<std::string> lines = Lines(Build_ZID_Text());
        const auto at = std::find(lines.begin(), lines.end(), expected[0]);
        ASSERT_NE(at, lines.end());
        ASSERT_GE(lines.end() - at, 4);
        EXPECT_EQ(std::vector<std::string>(at, at + 4), expected) << "writing " << writing;
    }
    Deallocate_Refinement_Arrays();
}

}  // namespace
