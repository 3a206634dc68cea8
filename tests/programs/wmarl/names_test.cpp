// Every way a folder or a line reaches the windowed engine, longer than any width it once cut it
// at (the installation folder and the working folder at 512 characters, the run-request folder
// at 256, the sequential command at 512): each is taken whole, so that the folder entered, the
// settings read and written and the requests watched are the ones named. A data file whose path
// or extension the run's records cannot hold is refused naming it, where the run read a file of
// a name cut short.

#include <functional>

#include "run_request.h"
#include "window_test_support.h"

namespace wmarl_test {

// The cases below are lambdas, not members of the fixture, so the members they use are made public
// here to be reached through a Names reference.
class Names : public Window_Test {
  public:
    using Window_Test::boxes;
    using Window_Test::choices;
    using Window_Test::dir;
    // A folder whose path is longer than 512 characters, with dots in it.
    fs::path deep;
    void SetUp() override {
        Window_Test::SetUp();
        deep = dir / "deep.v1";
        // Each folder name has 102 characters, 103 with its separator, so the six add 618 to the
        // path: beyond 512 in all, while each single name stays within what a file system takes.
        for (const char c : {'a', 'b', 'd', 'e', 'f', 'g'}) deep /= std::string(100, c) + ".d";
        fs::create_directories(deep);
    }
    void TearDown() override {
        // The environment belongs to the whole process, so a value left here would redirect the
        // request file of later tests.
        unsetenv("MARLINDE");
        Window_Test::TearDown();
    }
    // Writes a control file and a data file of the same name, so that a run finds its data without
    // asking for it.
    void job_in_deep(const std::string& code) {
        std::ofstream(deep / (code + ".zid"))
            << "stand-in job " << code << "\n  0  5  0\ncycles 1\n";
        std::ofstream(deep / (code + ".dat")) << "chi2 1.5\n";
    }
};

struct Name_Case {
    const char* what;
    std::function<void(Names&)> run;
};

// Runs each case from the same cleared state. A box still there at the end of a case fails it, so
// a case that expects a box checks it and then clears it.
TEST_F(Names, EveryFolderAndLineIsTakenWhole) {
    const std::vector<Name_Case> cases = {
        {"the run-request folder of MARLINDE",
         [](Names& t) {
             setenv("MARLINDE", t.deep.c_str(), 1);
             EXPECT_EQ(wmarl::Run_Request_File_Name(), (t.deep / "marlinde.tmp").string());
         }},
        {"the installation folder of HOME, its last-directory file read and written",
         [](Names& t) {
             fs::create_directories(t.dir / "jobs.v2");
             // The first line of this file is the folder to enter and the second the job code, the
             // form in which Run writes it in the next case.
             std::ofstream(t.deep / ".marlinde_dir") << (t.dir / "jobs.v2").string() << "\nold\n";
             setenv("HOME", t.deep.c_str(), 1);
             wmarl::Start_Up({});
             EXPECT_EQ(wmarl::Install_Directory, t.deep.string() + "/");
             EXPECT_EQ(fs::current_path(), t.dir / "jobs.v2");
             // The loop does not reset HOME, and the next case looks for the last-directory file
             // in dir, so it is set back here.
             setenv("HOME", t.dir.c_str(), 1);
         }},
        {"a control file on the command line in a deep folder",
         [](Names& t) {
             t.job_in_deep("mno");
             wmarl::Start_Up({(t.deep / "mno.zid").string()});
             EXPECT_EQ(wmarl::Work_Directory, t.deep.string() + "/");
             EXPECT_EQ(fs::current_path(), t.deep);
             EXPECT_EQ(wmarl::Job_Code(), "mno");
             EXPECT_EQ(stand_in::Runs, 1);
             // Run writes the folder whole, and the next start enters it.
             wmarl::Handle_Command(wmarl::Menu_Run);
             EXPECT_EQ(Window_Test::read(t.dir / ".marlinde_dir"), t.deep.string() + "/\nmno\n");
             winkit::Close_Main_Window();
             // Leaves the deep folder first, so that only the last-directory file can bring the
             // next start back into it.
             fs::current_path(t.dir);
             wmarl::Start_Up({});
             EXPECT_EQ(fs::current_path(), t.deep);
         }},
        {"a control file chosen in a deep folder, its data file beside it",
         [](Names& t) {
             t.job_in_deep("f");
             wmarl::Start_Up({});
             t.choices.push_back((t.deep / "f.zid").string());
             wmarl::Handle_Command(wmarl::Menu_Load);
             EXPECT_EQ(stand_in::Runs, 1);
             EXPECT_EQ(wmarl::Work_Directory, t.deep.string() + "/");
             EXPECT_EQ(fs::current_path(), t.deep);
             // The run gets the bare name because its folder has been entered, which is why a data
             // file in this deep folder fits here while a full path to it is refused below.
             EXPECT_EQ(stand_in::Data_Files, std::vector<std::string>{"f.dat"});
         }},
        {"a data file chosen whose path the run cannot hold, refused naming it",
         [](Names& t) {
             t.job_in_deep("f");
             // With no f.dat beside the control file, Load has to ask for a data file; the second
             // choice queued below answers that.
             fs::rename(t.deep / "f.dat", t.deep / "scan7.xy");
             wmarl::Start_Up({});
             t.choices.push_back((t.deep / "f.zid").string());
             t.choices.push_back((t.deep / "scan7.xy").string());
             wmarl::Handle_Command(wmarl::Menu_Load);
             EXPECT_EQ(stand_in::Runs, 0);
             ASSERT_EQ(t.boxes.size(), 1u);
             EXPECT_EQ(t.boxes[0].text, "! The name of the data file " +
                                            (t.deep / "scan7.xy").string() +
                                            " is longer than the 512 characters a run holds: "
                                            "give it a shorter path !");
             t.boxes.clear();
         }},
        {"a data file on the command line whose path the run cannot hold, refused naming it",
         [](Names& t) {
             t.job_in_deep("f");
             // The rename replaces the scan7.xy that the case before left in the deep folder.
             fs::rename(t.deep / "f.dat", t.deep / "scan7.xy");
             wmarl::Start_Up({(t.deep / "f.zid").string(), (t.deep / "scan7.xy").string()});
             EXPECT_EQ(stand_in::Runs, 0);
             ASSERT_EQ(t.boxes.size(), 1u);
             // A search backwards from position 0 can match only at the start, so this compares
             // just the beginning of the text.
             EXPECT_EQ(t.boxes[0].text.rfind("! The name of the data file " +
                                                 (t.deep / "scan7.xy").string() + " is longer",
                                             0),
                       0u);
             t.boxes.clear();
         }},
        {"a data file chosen whose extension the run cannot hold, refused naming it",
         [](Names& t) {
             t.job_in_deep("f");
             // Moved to the short folder so that the path fits and only the extension is at fault:
             // ".backup" has 7 characters with its dot, one more than the 6 held.
             fs::rename(t.deep / "f.dat", t.dir / "scan7.backup");
             wmarl::Start_Up({});
             t.choices.push_back((t.deep / "f.zid").string());
             t.choices.push_back((t.dir / "scan7.backup").string());
             wmarl::Handle_Command(wmarl::Menu_Load);
             EXPECT_EQ(stand_in::Runs, 0);
             ASSERT_EQ(t.boxes.size(), 1u);
             EXPECT_EQ(t.boxes[0].text, "! The extension .backup of the data file " +
                                            (t.dir / "scan7.backup").string() +
                                            " is longer than the 6 characters a run holds: "
                                            "rename the file !");
             t.boxes.clear();
         }},
        {"a sequential command of more than 512 characters",
         [](Names& t) {
             const std::string file = (t.deep / "series.zid").string();
             wmarl::Start_Up({"seq", file, "multi_pattern"});
             // The leading "seq" is dropped and the other words are joined by single blanks.
             EXPECT_EQ(wmarl::Sequential_Command, file + " multi_pattern");
             EXPECT_TRUE(engine::Multi_Pattern_Sequence);
             // The series' control file is not there: the run stops, saying so.
             t.boxes.clear();
         }},
    };
    for (const Name_Case& c : cases) {
        SCOPED_TRACE(c.what);
        winkit::Close_Main_Window();
        // The case before may have left the process in another folder, and relative names would
        // then resolve there.
        fs::current_path(dir);
        // A file left by an earlier case would send the next start into that case's folder.
        fs::remove(dir / ".marlinde_dir");
        unsetenv("MARLINDE");
        stand_in::Reset();
        boxes.clear();
        choices.clear();
        // These globals survive closing the window, so they are reset by hand for each case.
        wmarl::Work_Directory.clear();
        engine::Sequential_Mode = 0;
        engine::Multi_Pattern_Sequence = false;
        c.run(*this);
        // The text after << is evaluated only when the check fails, so front() is never called on
        // an empty list.
        EXPECT_TRUE(boxes.empty()) << boxes.front().text;
    }
}

}  // namespace wmarl_test
