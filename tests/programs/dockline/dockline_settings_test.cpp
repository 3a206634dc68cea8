// dockline without a window: the settings file tmld.set read and written, the job file of the
// command line, the chosen-file split, and every process start it builds (program and argument
// list, never a shell command line).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "dimension_file.h"
#include "launcher_settings.h"
#include "launching.h"
#include "support/console_files.h"

namespace {

namespace fs = std::filesystem;
using namespace dockline;
using console_test::Read_File;
using console_test::Scratch_Directory;
using console_test::Write_File;
using Words = std::vector<std::string>;

// The environment each Linux test starts from. The home folder is the scratch folder, so no
// settings file of the machine is read, and an empty marlinde means no installation directory is
// set. program_directory is left at its default; a test that needs it sets it before
// Init_Launcher.
Launcher_Environment Linux_Home(const fs::path& home, const std::string& marlinde = "") {
    Launcher_Environment e;
    e.os_tag = "LINU";
    e.home = home.string();
    e.marlinde = marlinde;
    return e;
}

// The part of a Launch that says what is run. The mode, output_window and setting of a Launch are
// not in it, so a test that cares for them checks them on their own.
struct Started {
    std::string program;
    Words arguments;
};
Started Of(const Launch& l) { return {l.program, l.arguments}; }
// Arguments are compared word by word, so a file name with a blank that was split in two does not
// equal the same name kept whole.
bool operator==(const Started& a, const Started& b) {
    return a.program == b.program && a.arguments == b.arguments;
}
// GoogleTest finds this by its name and prints both sides of a failed comparison with it. The
// brackets show where each argument ends: xterm [-e] [my job.sat] is two arguments, not three.
void PrintTo(const Started& s, std::ostream* os) {
    *os << s.program;
    for (const auto& a : s.arguments) *os << " [" << a << "]";
}

// The search path of a test: a folder of its own holding the programs named (empty stand-ins
// that could run), the old path back at the end.
class Search_Path {
  public:
    // The old path is copied before setenv replaces it. The new path is the one folder alone, not
    // a folder put in front, so a real xterm on the machine cannot change what a test finds.
    Search_Path(const fs::path& folder, const std::vector<std::string>& programs)
        : old_(std::getenv("PATH") ? std::getenv("PATH") : "") {
        fs::create_directories(folder);
        for (const auto& p : programs) Runnable_File(folder / p);
        setenv("PATH", folder.c_str(), 1);
    }
    // Runs at the end of the enclosing scope, also when an ASSERT leaves the test early. PATH
    // belongs to the whole process, so without this the next test would search a folder of this
    // one.
    ~Search_Path() { setenv("PATH", old_.c_str(), 1); }
    // Static, so that a test can also place programs in folders that are not on the search path.
    // The parent folders are made first, and the execute permission comes after the writing
    // because a newly written file normally lacks it.
    static void Runnable_File(const fs::path& file) {
        fs::create_directories(file.parent_path());
        Write_File(file, "#!/bin/sh\n");
        fs::permissions(file, fs::perms::owner_all);
    }

  private:
    std::string old_;
};

TEST(Launcher_Settings_File, Defaults_By_System_And_Paths) {
    Scratch_Directory scratch;
    Launcher_Settings s;
    Current_File c;
    // The installation directory is given without a separator at its end and gets one, since the
    // other paths are made by appending to it. The settings file goes under the home folder
    // instead, in .mlds.
    Init_Launcher(s, c, Linux_Home(scratch.path(), "/opt/suite"));
    EXPECT_EQ(s.installation_directory, "/opt/suite/");
    EXPECT_EQ(s.dimension_file, "/opt/suite/marlinde.dim");
    EXPECT_EQ(s.settings_file, scratch.path().string() + "/.mlds/tmld.set");
    EXPECT_EQ(s.help_directory, "/opt/suite/Html/");
    EXPECT_EQ(s.documents_directory, "/opt/suite/Docs/");
    EXPECT_EQ(s.prefix, "xterm -e");
    EXPECT_EQ(s.browser, "firefox");
    EXPECT_EQ(s.terminal, "xterm");
    EXPECT_EQ(s.file_manager, "gnome-open");
    EXPECT_EQ(s.engine, "wmarl");
    EXPECT_EQ(s.behaviour, "Expose");

    Launcher_Environment w;
    w.os_tag = "WIND";
    // The same s and c are used again, so Init_Launcher has to replace what the Linux call left,
    // such as the prefix. With neither home nor marlinde set, the two files become bare names in
    // the current directory.
    Init_Launcher(s, c, w);
    EXPECT_EQ(s.settings_file, "tmld.set");
    EXPECT_EQ(s.dimension_file, "marlinde.dim");
    EXPECT_EQ(s.prefix, "cmd /t:0e /c");
    EXPECT_EQ(s.help_directory, "Help\\");
    Launcher_Environment m;
    m.os_tag = "MACO";
    Init_Launcher(s, c, m);
    EXPECT_EQ(s.editor, "open");
    EXPECT_EQ(s.browser, "open");
    // The first call had set xterm here, so an empty terminal shows that nothing of an earlier
    // system is carried over.
    EXPECT_TRUE(s.terminal.empty());
}

TEST(Launcher_Settings_File, Reading_Edge_Cases) {
    Scratch_Directory scratch;
    const Launcher_Environment env = Linux_Home(scratch.path());
    Launcher_Settings d, s;
    Current_File c;
    // d keeps the untouched defaults. The first block compares s with it to show that keys absent
    // from the text keep their values.
    Init_Launcher(d, c, env);

    // An indented Editor line and a bare, shortened switch.
    Init_Launcher(s, c, env);
    // Read_Settings_Text changes just what its lines name, which is why each block below starts
    // with a new Init_Launcher. The shortened r_ves has to set r_vesta and none of the other
    // switches.
    Read_Settings_Text(s, c, "  Editor = gedit --new-window\nr_ves\n");
    EXPECT_EQ(s.editor, "gedit --new-window");
    EXPECT_TRUE(s.r_vesta);
    EXPECT_FALSE(s.r_densica || s.r_t2006 || s.r_ter || s.r_qvs || s.r_marl);
    EXPECT_EQ(s.prefix, d.prefix);
    EXPECT_EQ(s.browser, d.browser);
    EXPECT_EQ(s.engine, "wmarl");

    // Blank values: Prefix, Browser and Behaviour keep theirs, Editor and VESTA are cleared.
    Init_Launcher(s, c, env);
    // Both are filled first, so that the empty values expected below can only come from the blank
    // lines of the text.
    s.editor = "vi";
    s.vesta = "/x/VESTA";
    Read_Settings_Text(s, c, "Prefix =   \nEditor =\nVESTA=\nBrowser = \nBehaviour =\n");
    EXPECT_EQ(s.prefix, "xterm -e");
    EXPECT_EQ(s.browser, "firefox");
    EXPECT_EQ(s.behaviour, "Expose");
    EXPECT_TRUE(s.editor.empty());
    EXPECT_TRUE(s.vesta.empty());

    // A valued line without "=" gives the whole line; upper-case switches are not seen;
    // comments and unknown keys are ignored; r_marl chooses the console engine.
    Init_Launcher(s, c, env);
    // The last line ends in a carriage return and a line feed, as a file from Windows does; the
    // switch must still be recognised with the carriage return behind it.
    Read_Settings_Text(s, c, "PSViewer gv\nR_VESTA\n! r_densica\nColour = red\nr_marl\r\n");
    EXPECT_EQ(s.ps_viewer, "PSViewer gv");
    EXPECT_FALSE(s.r_vesta);
    EXPECT_FALSE(s.r_densica);
    EXPECT_TRUE(s.r_marl);
    EXPECT_EQ(s.engine, "marl");

    // Four tools: the fourth is ignored; without "Text=" command and label are the same text,
    // the label cut to 20 characters; a line without "=" adds nothing.
    Init_Launcher(s, c, env);
    // The second line has no "=" and uses up no place, so xcalc still becomes the third tool and
    // only the fifth line is one too many. Blanks after "Text=" do not matter: "Text= Plot" gives
    // Plot and "Text=Calc" gives Calc.
    Read_Settings_Text(s, c,
                       "Tools Defined = gnuplot Text= Plot\n"
                       "Tools Defined\n"
                       "Tools Defined = /usr/local/bin/a-rather-long-tool-name\n"
                       "Tools Defined = xcalc Text=Calc\n"
                       "Tools Defined = fourth Text= Four\n");
    // An ASSERT, because the lines below index the list and would read past its end if it were
    // shorter.
    ASSERT_EQ(s.tools.size(), 3u);
    EXPECT_EQ(s.tools[0].command, "gnuplot");
    EXPECT_EQ(s.tools[0].label, "Plot");
    EXPECT_EQ(s.tools[1].command, "/usr/local/bin/a-rather-long-tool-name");
    // The first 20 characters: "/usr/local/bin/" is 15 and "a-rat" the other 5. The command above
    // keeps its full length.
    EXPECT_EQ(s.tools[1].label, "/usr/local/bin/a-rat");
    EXPECT_EQ(s.tools[2].command, "xcalc");
    EXPECT_EQ(s.tools[2].label, "Calc");
}

TEST(Launcher_Settings_File, Written_Without_Tools) {
    Scratch_Directory scratch;
    Launcher_Settings s;
    Current_File c;
    Init_Launcher(s, c, Linux_Home(scratch.path()));
    s.editor = "gedit";
    // No switch is on and no tool is defined, so there are no switch lines and the External
    // Programs section is left out with its heading. Settings with an empty value keep their line,
    // as VESTA does, with the blank after "=".
    const std::string expected =
        "! Behaviour of programs after running Marlinde from the Toolbar\n"
        " \n! External ASCII Editor for the Toolbar\n  Editor = gedit\n"
        " \n! Executable VESTA program\n  VESTA = \n"
        " \n! Browser program version\n  Browser = firefox\n"
        " \n! PDF Viewer program\n  PDFViewer = \n"
        " \n! PS Viewer program version\n  PSViewer = \n"
        " \n! Behaviour of the toolbar (Always on Top - onTop, or Expose)\n  Behaviour = Expose\n"
        " \n! Prefix for launching console programs\n  Prefix = xterm -e\n"
        " \n! Last Working Directory\n  LastDirectory = /data/jobs\n \n";
    // The last directory is an argument of its own and is written as given; /data/jobs need not
    // exist for the text to be built.
    EXPECT_EQ(Settings_Text(s, "/data/jobs"), expected);
}

TEST(Launcher_Settings_File, Full_File_Is_Byte_Identical_After_Read_And_Write) {
    Scratch_Directory scratch;
    fs::create_directories(scratch.path() / ".mlds");
    // The folder named by LastDirectory must exist before Init_Launcher runs, or the start
    // directory would be kept and the written file would differ from the one read.
    fs::create_directories(scratch.path() / "jobs");
    const std::string work = (scratch.path() / "jobs").string();
    // The text has to follow the writer's own layout exactly: order of switches and sections,
    // padding, the line with one blank before each heading, and the final blank line. It uses all
    // six switches and the full three tools, so each optional part is written once. A change to
    // the writer's format needs the same change here.
    const std::string text =
        "! Behaviour of programs after running Marlinde from the Toolbar\n"
        "r_densica     !Run Densica after Marlinde\n"
        "r_qvs         !Run Vistrel after Marlinde\n"
        "r_ter         !Run Tervisk after Marlinde\n"
        "r_t2006       !Run Tervisk -2006 after Marlinde\n"
        "r_vesta       !Run VESTA after Marlinde\n"
        "r_marl        !Run marl (Marlinde console) instead of wmarl\n"
        " \n! External ASCII Editor for the Toolbar\n  Editor = emacs\n"
        " \n! Executable VESTA program\n  VESTA = /opt/VESTA/VESTA\n"
        " \n! Browser program version\n  Browser = /opt/my browser/run\n"
        " \n! PDF Viewer program\n  PDFViewer = evince\n"
        " \n! PS Viewer program version\n  PSViewer = gv\n"
        " \n! Behaviour of the toolbar (Always on Top - onTop, or Expose)\n  Behaviour = onTop\n"
        " \n! Prefix for launching console programs\n  Prefix = konsole --hold -e\n"
        " \n! External Programs\n"
        "  Tools Defined = gnuplot Text= Plot\n"
        "  Tools Defined = xcalc Text= Calculator\n"
        "  Tools Defined = /opt/tools/view Text= Viewer\n"
        " \n! Last Working Directory\n  LastDirectory = " + work + "\n \n";
    const fs::path file = scratch.path() / ".mlds" / "tmld.set";
    Write_File(file, text);
    Launcher_Settings s;
    Current_File c;
    // Init_Launcher reads the settings file by itself when it is there and moves the whole process
    // into LastDirectory, which the next check sees through current_path.
    Init_Launcher(s, c, Linux_Home(scratch.path()));
    EXPECT_EQ(fs::current_path().string(), work);
    // The working directory is held with a separator at its end, while LastDirectory is written
    // without one; the comparison of the bytes below depends on that difference.
    EXPECT_EQ(c.working_directory, work + "/");
    EXPECT_TRUE(s.r_densica && s.r_qvs && s.r_ter && s.r_t2006 && s.r_vesta && s.r_marl);
    EXPECT_EQ(s.prefix, "konsole --hold -e");
    EXPECT_EQ(s.behaviour, "onTop");
    std::string message;
    ASSERT_TRUE(Write_Settings_File(s, message)) << message;
    EXPECT_EQ(Read_File(file), text);
    // No file with the name of the settings file plus ".new" may stay behind after a successful
    // write.
    EXPECT_FALSE(fs::exists(file.string() + ".new"));
}

TEST(Launcher_Settings_File, Writing_Creates_The_Folder_And_Fails_Cleanly) {
    Scratch_Directory scratch;
    Launcher_Settings s;
    Current_File c;
    Init_Launcher(s, c, Linux_Home(scratch.path()));
    std::string message;
    // The test makes no .mlds folder, as on a first start, so the writer has to create it before
    // the file.
    ASSERT_TRUE(Write_Settings_File(s, message));
    EXPECT_TRUE(fs::exists(scratch.path() / ".mlds" / "tmld.set"));
    // A settings path that is a directory cannot be written: a message, no crash.
    s.settings_file = scratch.path().string();
    EXPECT_FALSE(Write_Settings_File(s, message));
    EXPECT_NE(message.find("could not be written"), std::string::npos);
}

TEST(Launcher_Settings_File, Missing_Last_Directory_Keeps_The_Start_Directory) {
    Scratch_Directory scratch;
    fs::create_directories(scratch.path() / ".mlds");
    // The only line of the file names a folder that does not exist. That is no error: the
    // directory stays as it was, here the scratch folder.
    Write_File(scratch.path() / ".mlds" / "tmld.set", "  LastDirectory = /no/such/folder\n");
    Launcher_Settings s;
    Current_File c;
    Init_Launcher(s, c, Linux_Home(scratch.path()));
    // An empty argument list sets no job, so code stays empty, and it must not disturb the
    // directory chosen by Init_Launcher.
    Read_Command_Line_File(s, c, {});
    EXPECT_EQ(fs::current_path(), scratch.path());
    EXPECT_EQ(c.working_directory, scratch.path().string() + "/");
    EXPECT_TRUE(c.code.empty());
}

TEST(Launcher_Command_Line, Job_File_Argument) {
    Scratch_Directory scratch;
    fs::create_directories(scratch.path() / "run one");
    Launcher_Settings s;
    Current_File c;
    Init_Launcher(s, c, Linux_Home(scratch.path()));
    const std::string dir = (scratch.path() / "run one").string() + "/";
    // Only the first argument is taken as the job. Its folder becomes the working directory of
    // both the Current_File and the process, and the blank in "run one" does not split it.
    Read_Command_Line_File(s, c, {dir + "job.zid", "ignored"});
    EXPECT_EQ(c.working_directory, dir);
    EXPECT_EQ(fs::current_path().string() + "/", dir);
    EXPECT_EQ(c.file_name, "job.zid");
    EXPECT_EQ(c.code, "job");
    EXPECT_EQ(c.type, "zid");
    // The stem and the extension of the file name, whatever dots the name or a folder holds;
    // the type keeps its case and at most five characters.
    Read_Command_Line_File(s, c, {"job.old.zid"});
    EXPECT_EQ(c.code, "job.old");
    EXPECT_EQ(c.type, "zid");
    Read_Command_Line_File(s, c, {"job.tooLongType"});
    EXPECT_EQ(c.type, "tooLo");
    // Names without a folder leave the directory of the earlier call in place.
    EXPECT_EQ(c.working_directory, dir);
    Read_Command_Line_File(s, c, {"JOB"});
    EXPECT_EQ(c.code, "JOB");
    // JOB has no dot, so the type is emptied; "tooLo" from the call before must not stay.
    EXPECT_TRUE(c.type.empty());
}

TEST(Launcher_Current_File, Chosen_File_And_Shown_Directory) {
    Current_File c;
    // The separator is passed in, so the split does not depend on the system the test runs on.
    // Unlike the command line, which keeps "zid" as typed, a chosen file gets its type in upper
    // case.
    ASSERT_TRUE(Take_Chosen_File(c, "/data/run.old.zid", '/'));
    EXPECT_EQ(c.working_directory, "/data/");
    EXPECT_EQ(c.code, "run.old");
    EXPECT_EQ(c.type, "ZID");
    // The only dot is in the folder name. It must not be taken for the start of an extension,
    // which would cut both folder and code in the wrong place.
    ASSERT_TRUE(Take_Chosen_File(c, "/data.v2/plain", '/'));
    EXPECT_EQ(c.working_directory, "/data.v2/");
    EXPECT_EQ(c.code, "plain");
    EXPECT_TRUE(c.type.empty());
    // A name without a separator is refused and the Current_File is left alone, so code is still
    // that of the last accepted file.
    EXPECT_FALSE(Take_Chosen_File(c, "noseparator.zid", '/'));
    EXPECT_EQ(c.code, "plain");

    // 73 letters and two separators make 75 characters, the longest directory shown whole.
    const std::string d75 = "/" + std::string(73, 'a') + "/";
    ASSERT_EQ(d75.size(), 75u);
    EXPECT_EQ(Shown_Directory(d75), d75);
    // One character over the limit: 5 in "/1234", 70 letters and the last separator.
    const std::string d76 = "/1234" + std::string(70, 'b') + "/";
    ASSERT_EQ(d76.size(), 76u);
    const std::string shown = Shown_Directory(d76);
    EXPECT_EQ(shown.size(), 75u);
    // The first 5 characters stay, three dots follow, and the text goes on from index 9. Four
    // characters give way to three dots, so 76 becomes 5 + 3 + 67 = 75.
    EXPECT_EQ(shown, "/1234..." + d76.substr(9));
}

TEST(Launcher_Starts, Words_Of_A_Setting) {
    // Blanks separate words, and double quotes hold a word with blanks together and are themselves
    // dropped. Signs with a meaning for a shell, such as ; and $(), are plain characters here
    // because no shell sees them.
    EXPECT_EQ(Split_Words("xterm -e"), (Words{"xterm", "-e"}));
    EXPECT_EQ(Split_Words("  cmd /t:0e /c "), (Words{"cmd", "/t:0e", "/c"}));
    EXPECT_EQ(Split_Words("\"/opt/my editor/ed\" -n"), (Words{"/opt/my editor/ed", "-n"}));
    EXPECT_EQ(Split_Words("a;b $(x)"), (Words{"a;b", "$(x)"}));
    EXPECT_TRUE(Split_Words("   ").empty());
}

TEST(Launcher_Starts, Console_And_Windowed_Programs) {
    Scratch_Directory scratch;
    // The terminal has to be findable, since the prefix is used only where its program is found.
    const Search_Path path(scratch.path() / "bin", {"xterm"});
    Launcher_Settings s;
    Current_File c;
    Init_Launcher(s, c, Linux_Home(scratch.path(), "/opt/suite"));
    // A file name with blanks, a semicolon, a command substitution and quotes. It must come out as
    // one unchanged argument wherever it is used.
    const std::string odd = "my job; $(rm -rf x) \"q\".sat";
    // console chooses between the two ways of starting: with it the words of the prefix come first
    // and the program is taken from the installation directory, without it the program is started
    // directly.
    struct Case {
        std::string name;
        bool console;
        Words args;
        Started expected;
    };
    // The last two rows show how a name with blanks is read. Without quotes the whole trimmed text
    // is the program, so "/opt/my tools/viewer" is not cut at its blank. With quotes the quoted
    // part is the program and the rest becomes arguments, --flag coming before the caller's own.
    const std::vector<Case> cases = {
        {"modusel", true, {"job.sat"}, {"xterm", {"-e", "/opt/suite/modusel", "job.sat"}}},
        {"modusel", true, {}, {"xterm", {"-e", "/opt/suite/modusel"}}},
        {"modusel", true, {odd}, {"xterm", {"-e", "/opt/suite/modusel", odd}}},
        {"ondrel", false, {"job.zid"}, {"ondrel", {"job.zid"}}},
        {"  /opt/my tools/viewer ", false, {odd}, {"/opt/my tools/viewer", {odd}}},
        {"\"/opt/my tools/viewer\" --flag", false, {"a"}, {"/opt/my tools/viewer", {"--flag", "a"}}},
    };
    for (const auto& k : cases) {
        const auto l = Program_Launch(s, k.name, Start_Detached, k.args, k.console);
        ASSERT_TRUE(l) << k.name;
        EXPECT_EQ(Of(*l), k.expected) << k.name;
        EXPECT_EQ(l->mode, Start_Detached);
        EXPECT_FALSE(l->output_window);
        // The launch carries the name of the setting it depends on: the prefix for a console
        // program, nothing for a windowed one started by its name.
        EXPECT_EQ(l->setting, k.console ? "Prefix in Settings" : "") << k.name;
    }
    // A name of blanks only gives no launch at all, whatever the arguments.
    EXPECT_FALSE(Program_Launch(s, "   ", Start_Detached, {"x"}, false));

    // Without a prefix or an installation directory a console program starts by its name, its
    // output shown in the kit's window.
    s.prefix.clear();
    s.installation_directory.clear();
    const auto bare = Program_Launch(s, "layrex", Start_Wait, {"a.lrx"}, true);
    EXPECT_EQ(Of(*bare), (Started{"layrex", {"a.lrx"}}));
    EXPECT_TRUE(bare->output_window);

    // The editor with its own quotes and option; a browser path with blanks unquoted.
    s.editor = "\"/opt/My Ed/ed\" -x";
    // The option from the setting comes first and the file last, as one word in spite of its
    // blanks and quotes.
    EXPECT_EQ(Of(*Editor_Launch(s, odd)), (Started{"/opt/My Ed/ed", {"-x", odd}}));
    EXPECT_EQ(Editor_Launch(s, odd)->setting, "Editor in Settings");
    s.editor.clear();
    // With no editor set there is no fallback program: the result is empty, and the caller has to
    // test it before use. The browser below behaves the same way.
    EXPECT_FALSE(Editor_Launch(s, "a.zid"));
    s.browser = "/opt/my browser/firefox";
    EXPECT_EQ(Of(*Browser_Launch(s, "https://example.org/")),
              (Started{"/opt/my browser/firefox", {"https://example.org/"}}));
    EXPECT_EQ(Browser_Launch(s, "https://example.org/")->setting, "Browser in Settings");
    s.browser.clear();
    EXPECT_FALSE(Browser_Launch(s, "https://example.org/"));
}

TEST(Launcher_Starts, Program_Commands_On_The_Current_File) {
    Scratch_Directory scratch;
    const Search_Path path(scratch.path() / "bin", {"xterm"});
    Launcher_Settings s;
    Current_File c;
    Init_Launcher(s, c, Linux_Home(scratch.path(), "/opt/suite"));
    // Only the code is set, not the type: each command adds the extension its program reads,
    // whatever file was chosen last.
    c.code = "job";
    // A command passes a file only if it exists, so one of each kind is made. The names are
    // relative and land in the scratch folder, the current directory here.
    for (const char* ext : {".red", ".gnx", ".inp", ".sat", ".qkf", ".zid", ".lrx", ".smb"})
        Write_File(std::string("job") + ext, "x\n");
    // refresh is returned beside the launch and does not simply follow the kind of program: each
    // xterm row has it, but so do the windowed wredumo, wvaloria and wirrevo.
    struct Case {
        int command;
        Started expected;
        bool refresh;
    };
    // The numbers are the menu commands, and two of them may share a start, as 40102 and 40008 do.
    // Rows with an empty list are programs started without the current file. Windowed programs
    // keep their bare name because they are found neither on the test's search path nor beside the
    // launcher.
    const std::vector<Case> cases = {
        {40006, {"wredumo", {"job.red"}}, true},
        {40007, {"absentia", {}}, false},
        {40102, {"xterm", {"-e", "/opt/suite/ganterix", "job.gnx"}}, true},
        {40008, {"xterm", {"-e", "/opt/suite/ganterix", "job.gnx"}}, true},
        {40109, {"xterm", {"-e", "/opt/suite/treor90", "job.inp"}}, true},
        {40118, {"xterm", {"-e", "/opt/suite/modusel", "job.sat"}}, true},
        {40120, {"xterm", {"-e", "/opt/suite/stochar", "job.qkf"}}, true},
        {40115, {"3vuvoz", {}}, false},
        {40103, {"ondrel", {"job.zid"}}, false},
        {40119, {"nondrel", {"job.zid"}}, false},
        {40053, {"xterm", {"-e", "/opt/suite/layrex", "job.lrx"}}, true},
        {40105, {"densmap", {"job.inp"}}, false},
        {40101, {"wvaloria", {"job.qkf"}}, true},
        {40110, {"wirrevo", {"job.smb"}}, true},
        {40113, {"obrenta", {}}, false},
        {40067, {"xterm", {"-e", "/opt/suite/calcora", "job.qkf"}}, true},
        {40069, {"symora", {}}, false},
        {40123, {"lucerno", {}}, false},
        {40124, {"difrago", {"job.qkf"}}, false},
    };
    for (const auto& k : cases) {
        const auto p = Program_Of_Command(s, c, k.command);
        // Two things can be absent: the outer value and the launch inside it. Both are tested
        // before the launch is used.
        ASSERT_TRUE(p && p->launch) << k.command;
        EXPECT_EQ(Of(*p->launch), k.expected) << k.command;
        EXPECT_EQ(p->launch->mode, Start_Detached) << k.command;
        EXPECT_EQ(p->refresh, k.refresh) << k.command;
    }
    // densmap falls back on the binary map; a missing file means no argument.
    fs::remove("job.inp");
    Write_File("job.bin", "x");
    // densmap takes job.inp when it is there, as in the table above, and job.bin only once that
    // file is gone.
    EXPECT_EQ(Of(*Program_Of_Command(s, c, 40105)->launch), (Started{"densmap", {"job.bin"}}));
    fs::remove("job.red");
    // The program still starts without its file, only with no argument.
    EXPECT_EQ(Of(*Program_Of_Command(s, c, 40006)->launch), (Started{"wredumo", {}}));
    // On Windows the indexing and TREOR builds are windowed programs.
    s.os_tag = "WIND";
    // Only os_tag was changed; the prefix and the installation directory are still those of Linux.
    // The other program name and the start without xterm therefore follow from os_tag alone.
    EXPECT_EQ(Of(*Program_Of_Command(s, c, 40102)->launch), (Started{"wganterix06", {"job.gnx"}}));
    // External tools: defined ones start their command, undefined ones nothing.
    s.tools = {{"Plot", "gnuplot"}};
    // 40117 stands for the first tool. The label comes first in the braces and the command second,
    // and it is the command that is started.
    EXPECT_EQ(Of(*Program_Of_Command(s, c, 40117)->launch), (Started{"gnuplot", {}}));
    EXPECT_EQ(Program_Of_Command(s, c, 40117)->launch->setting, "Program 1 in Settings");
    // The command is known but its tool is not defined, so the outer value is there and its launch
    // is empty.
    EXPECT_FALSE(Program_Of_Command(s, c, 40112)->launch);
}

// Without the suite's programs on the search path dockline finds them beside itself, in an
// installation's bin folder or in the build's folder of each program; the installation
// directory's console programs come first. The prefix's terminal is used only where it is
// found: else a console program's output goes to the kit's window.
TEST(Launcher_Starts, Programs_Found_Beside_The_Launcher) {
    Scratch_Directory scratch;
    const fs::path root = scratch.path();
    // The search path holds copies of two programs and one of its own.
    const Search_Path path(root / "path.d", {"layrex", "wredumo", "stochar"});
    // Two layouts are built: one bin folder with the programs side by side, and a build tree with
    // a folder for each program, programs/layrex/layrex. layrex also lies in suite and on the
    // search path, so its rows show which place wins. The dots in inst.v2 and build.d belong to
    // folders and must not disturb the search.
    for (const char* p : {"inst.v2/bin/dockline", "inst.v2/bin/wredumo", "inst.v2/bin/modusel",
                          "build.d/programs/dockline/dockline", "build.d/programs/wredumo/wredumo",
                          "build.d/programs/layrex/layrex", "suite/layrex"})
        Search_Path::Runnable_File(root / p);
    struct Case {
        const char* beside;  // dockline's own folder
        const char* installation;
        int command;
        bool console;
        std::string program;
    };
    // layrex comes from suite when that is the installation directory and otherwise from the build
    // tree, never from path.d. stochar exists only in path.d, so the search path is used last. The
    // final row gives an installation directory without a modusel that the test made: the console
    // program still gets the path there, not a bare name.
    const std::vector<Case> cases = {
        {"inst.v2/bin", "", 40006, false, (root / "inst.v2/bin/wredumo").string()},
        {"inst.v2/bin", "", 40118, true, (root / "inst.v2/bin/modusel").string()},
        {"build.d/programs/dockline", "", 40006, false,
         (root / "build.d/programs/wredumo/wredumo").string()},
        {"build.d/programs/dockline", "", 40053, true,
         (root / "build.d/programs/layrex/layrex").string()},
        {"build.d/programs/dockline", "suite", 40053, true, (root / "suite/layrex").string()},
        {"build.d/programs/dockline", "", 40120, true, (root / "path.d/stochar").string()},
        // Found nowhere: the bare name, whose start then says so.
        {"build.d/programs/dockline", "", 40007, false, "absentia"},
        {"build.d/programs/dockline", "/opt/suite", 40118, true, "/opt/suite/modusel"},
    };
    for (const auto& k : cases) {
        // The first character is tested to tell an empty name from a folder; joining an empty name
        // to root would set root itself as the installation directory.
        Launcher_Environment e =
            Linux_Home(root, *k.installation ? (root / k.installation).string() : "");
        if (std::string(k.installation) == "/opt/suite") e.marlinde = "/opt/suite";
        // Has to be set before Init_Launcher, which receives the environment; Program_Of_Command
        // below gets only the settings made from it.
        e.program_directory = (root / k.beside).string();
        Launcher_Settings s;
        Current_File c;
        Init_Launcher(s, c, e);
        const auto p = Program_Of_Command(s, c, k.command);
        ASSERT_TRUE(p && p->launch) << k.command;
        EXPECT_EQ(p->launch->program, k.program) << k.command << " beside " << k.beside;
        // No xterm here: console programs go to the kit's window.
        EXPECT_EQ(p->launch->output_window, k.console) << k.command;
    }
}

TEST(Launcher_Starts, Documents_Of_The_Help_Menu) {
    Scratch_Directory scratch;
    Launcher_Settings s;
    Current_File c;
    Init_Launcher(s, c, Linux_Home(scratch.path(), "/opt/suite"));
    // editor tells whether the document is to be opened in the editor. In the rows below that
    // holds for the .inf and .new texts, and not for the .html, .htm and .pdf files.
    struct Case {
        int command;
        std::string path;
        bool editor;
    };
    // The test creates none of these documents: the path is put together from the command and the
    // directories in the settings without asking for the file. Most lie in Html or Docs, but the
    // ondrel manual has its own folder directly under the installation directory.
    const std::vector<Case> cases = {
        {40074, "/opt/suite/Html/irrevo.html", false},
        {40090, "/opt/suite/Html/vistrel.html", false},
        {40095, "/opt/suite/Docs/tervisk.pdf", false},
        {40049, "/opt/suite/Docs/Flipping_Ratios_in_Marlinde.pdf", false},
        {40015, "/opt/suite/Docs/tilecraf.inf", true},
        {40097, "/opt/suite/Docs/tervisk.new", true},
        {40068, "/opt/suite/Docs/tervisk_news.htm", false},
        {40050, "/opt/suite/ondrel_htman/index.htm", false},
        {40100, "/opt/suite/Docs/calcora.new", true},
        {40072, "/opt/suite/Html/calcora.html", false},
    };
    for (const auto& k : cases) {
        const auto d = Document_Of_Command(s, k.command);
        ASSERT_TRUE(d) << k.command;
        EXPECT_EQ(d->path, k.path);
        EXPECT_EQ(d->in_editor, k.editor);
    }
    // A number that belongs to no document gives an empty result, not a default page.
    EXPECT_FALSE(Document_Of_Command(s, 40104));
}

TEST(Launcher_Refinement, Data_File_Rules) {
    Scratch_Directory scratch;
    // zid is the text of the control file job.zid, and beside names the files put next to it. what
    // is printed when a row fails.
    struct Case {
        const char* what;
        std::string zid;
        std::vector<std::string> beside;
        Data_Rule rule;
    };
    const std::string five = "line 1\nline 2\nline 3\nline 4\nline 5\n";
    const std::vector<Case> cases = {
        {"data file beside", "NPATT 1\n", {"job.xrdml"}, Data_Rule::Found},
        {"integrated intensities", "", {"job.int"}, Data_Rule::Found},
        {"NPATT in line 3", "title\ncomment\n NPATT 2\n", {}, Data_Rule::Not_Needed},
        {"job type -2", "title\n!Job Npr Nph\n -2 0 1\n", {}, Data_Rule::Not_Needed},
        {"job type 1", "title\n!Job Npr Nph\n  1 0 1\n", {}, Data_Rule::Ask},
        {"job line without numbers", "title\n!Job\n  none\n", {}, Data_Rule::Ask},
        // The job type is the line's first value as the engine's list read takes it, held to
        // the grammar of a number: a value run on into a word, or that is no number, is none.
        {"job type with a word run on", "title\n!Job\n3junk 0 1\n", {}, Data_Rule::Ask},
        {"job type in hexadecimal", "title\n!Job\n0x10 0 1\n", {}, Data_Rule::Ask},
        {"job type not a number", "title\n!Job\nnan 0 1\n", {}, Data_Rule::Ask},
        {"job type left null", "title\n!Job\n,3 0\n", {}, Data_Rule::Ask},
        {"job types by commas", "title\n!Job\n2,0,1\n", {}, Data_Rule::Not_Needed},
        {"job type by tabs", "title\n!Job\n\t-3\t0\n", {}, Data_Rule::Not_Needed},
        {"job type with an exponent", "title\n!Job\n1e1 0\n", {}, Data_Rule::Not_Needed},
        {"NPATT beyond column 20", "title\n                    NPATT 2\n", {}, Data_Rule::Ask},
        {"NPATT in line 6", five + "NPATT 2\n", {}, Data_Rule::Ask},
        {"job line in line 6", five + "!Job\n 4\n", {}, Data_Rule::Ask},
        {"empty control file", "", {}, Data_Rule::Ask},
    };
    for (const auto& k : cases) {
        // The folder is emptied before each row, because a job.xrdml or job.int left by an earlier
        // row would turn the later ones into Found.
        for (const auto& f : fs::directory_iterator(scratch.path())) fs::remove(f.path());
        Write_File("job.zid", k.zid);
        for (const auto& b : k.beside) Write_File(b, "1 2 3\n");
        EXPECT_EQ(Refinement_Data_Rule("job"), k.rule) << k.what;
    }
}

TEST(Launcher_Refinement, Engine_Starts) {
    Scratch_Directory scratch;
    const Search_Path path(scratch.path() / "bin", {"xterm"});
    Launcher_Settings s;
    Current_File c;
    Init_Launcher(s, c, Linux_Home(scratch.path(), "/opt/suite"));
    const std::string code = "my \"job\"; $(x)";
    auto l = Engine_Launch(s, code, "");
    // With no data file the windowed engine gets the code alone, not an empty second argument. The
    // result is a plain Launch, so there is no empty case to test.
    EXPECT_EQ(Of(l), (Started{"wmarl", {code}}));
    EXPECT_EQ(l.mode, Start_Wait);
    EXPECT_EQ(Of(Engine_Launch(s, code, "d 1.dat")), (Started{"wmarl", {code, "d 1.dat"}}));
    s.engine = "marl";
    // The console engine takes three arguments, with lprompt in third place. When no data file is
    // given, the code is repeated as the second so that lprompt does not move up.
    EXPECT_EQ(Of(Engine_Launch(s, "job", "")),
              (Started{"xterm", {"-e", "/opt/suite/marl", "job", "job", "lprompt"}}));
    EXPECT_EQ(Of(Engine_Launch(s, "job", "pat.xys")),
              (Started{"xterm", {"-e", "/opt/suite/marl", "job", "pat.xys", "lprompt"}}));
}

TEST(Launcher_Refinement, Follow_Up_Runs_And_Viewers) {
    Scratch_Directory scratch;
    Launcher_Settings s;
    Current_File c;
    Init_Launcher(s, c, Linux_Home(scratch.path(), "/opt/suite"));
    s.vesta = "/opt/VESTA/VESTA";
    // There is job_1.prf but no job.prf, and job.cif lies beside job.vesta, so the checks below
    // show which name each viewer takes. job.qkf and job.inp are missing on purpose until later in
    // the test.
    Write_File("job_1.prf", "x");
    Write_File("job.cif", "x");
    Write_File("job.vesta", "x");
    // A multi-pattern job: both plotters take job_1.prf; VESTA prefers its own project.
    EXPECT_EQ(Of(*Viewer_Launch(s, "job", Viewer::Plot_Workbench, false).launch),
              (Started{"tervisk-2006", {"job_1.prf"}}));
    EXPECT_EQ(Of(*Viewer_Launch(s, "job", Viewer::Older_Plotter, true).launch),
              (Started{"tervisk", {"job_1.prf"}}));
    EXPECT_EQ(Of(*Viewer_Launch(s, "job", Viewer::VESTA, false).launch),
              (Started{"/opt/VESTA/VESTA", {"job.vesta"}}));
    // No structure file: nothing after a refinement, the empty viewer from the menu; the
    // plotters' menu mode gives their message.
    EXPECT_FALSE(Viewer_Launch(s, "job", Viewer::Structure_Viewer, false).launch);
    const auto menu = Viewer_Launch(s, "job", Viewer::Structure_Viewer, true);
    EXPECT_EQ(Of(*menu.launch), (Started{"vistrel", {}}));
    EXPECT_TRUE(menu.error.empty());
    const auto plot = Viewer_Launch(s, "other", Viewer::Plot_Workbench, true);
    // The message and the launch come together: the user is told that no file was found, and the
    // plotter still opens empty.
    EXPECT_EQ(plot.error, "Sorry, good file for Tervisk-2006 not found!");
    EXPECT_EQ(Of(*plot.launch), (Started{"tervisk-2006", {}}));
    s.vesta.clear();
    // Without a path in the settings VESTA cannot start, even from the menu and with job.vesta
    // there.
    EXPECT_FALSE(Viewer_Launch(s, "job", Viewer::VESTA, true).launch);
    s.vesta = "/opt/VESTA/VESTA";

    // Every switch on, no job.inp: densica is left out, the others in their order.
    s.r_densica = s.r_t2006 = s.r_ter = s.r_qvs = s.r_vesta = true;
    Write_File("job.qkf", "x");
    auto runs = Follow_Up_Launches(s, "job");
    // Five switches are on but job.inp is missing, so one run is dropped and the others close up.
    // The size is asserted first because the entries are then read by index.
    ASSERT_EQ(runs.size(), 4u);
    // The order of the starts is fixed in Follow_Up_Launches and is not that of the settings file,
    // which lists r_qvs and r_ter before r_t2006.
    EXPECT_EQ(runs[0].program, "tervisk-2006");
    EXPECT_EQ(runs[1].program, "tervisk");
    EXPECT_EQ(Of(runs[2]), (Started{"vistrel", {"job.qkf"}}));
    EXPECT_EQ(runs[3].program, "/opt/VESTA/VESTA");
    for (const auto& r : runs) EXPECT_EQ(r.mode, Start_Detached);
    Write_File("job.inp", "x");
    runs = Follow_Up_Launches(s, "job");
    ASSERT_EQ(runs.size(), 5u);
    // Once job.inp exists, densica goes in front of the others, and it is the one run with
    // Start_Hidden_Wait; the four viewers were all Start_Detached.
    EXPECT_EQ(Of(runs[0]), (Started{"densica", {"job.inp"}}));
    EXPECT_EQ(runs[0].mode, Start_Hidden_Wait);
    // An empty code means no current job, so nothing is started although every switch is still on.
    EXPECT_TRUE(Follow_Up_Launches(s, "").empty());
}

TEST(Launcher_Starts, Script_Is_One_Argument_Behind_The_Prefix) {
    Scratch_Directory scratch;
    Launcher_Settings s;
    Current_File c;
    Init_Launcher(s, c, Linux_Home(scratch.path()));
    const std::string script = "/home/u/my scripts/run all; $(date).sh";
    {
        // The inner braces end this search path before the next one is made, so the old PATH is
        // back by then and the second object saves the right one.
        const Search_Path path(scratch.path() / "bin", {"xterm"});
        // The whole path of the script is the single word after -e; its blanks, semicolon and
        // $(date) are neither split nor run.
        EXPECT_EQ(Of(*Script_Launch(s, script)), (Started{"xterm", {"-e", script}}));
        EXPECT_FALSE(Script_Launch(s, script)->output_window);
    }
    // Without the prefix's terminal, or without a prefix, the script alone, its output shown
    // in the kit's window.
    const Search_Path path(scratch.path() / "no terminal", {});
    // The first round has a prefix whose terminal is not found, the second has no prefix. Both
    // must give the same start, with the script itself as the program.
    for (const char* prefix : {"xterm -e", ""}) {
        s.prefix = prefix;
        EXPECT_EQ(Of(*Script_Launch(s, script)), (Started{script, {}}));
        EXPECT_TRUE(Script_Launch(s, script)->output_window);
    }
    EXPECT_FALSE(Script_Launch(s, "  "));
}

TEST(Launcher_Dimension_File, Values_Rewritten_In_Place) {
    Scratch_Directory scratch;
    const std::string file =
        "MaxREFLX  = 12345     ! first line, taken as points whatever its key\n"
        "MaxREFLX  = 20000     ! Maximum number of reflections\n"
        "MaxPARAM  =   abc     ! Maximum number of free parameters\n"
        "MaxOVERL  =  2000     ! Maximum number of reflections contributing to a point\n"
        "! a comment line kept\n"
        "shorten   =  0.55     ! window size\n"
        "! after shorten\n";
    // With the 7 lines above these make 42. "! extra 34" is the last of them, at index 7 + 34 =
    // 41, which the final check reads.
    std::string lines_35;
    for (int i = 0; i < 35; ++i) lines_35 += "! extra " + std::to_string(i) + "\n";
    Write_File("marlinde.dim", file + lines_35);
    Dimension_File d;
    std::string message;
    ASSERT_TRUE(Read_Dimension_File("marlinde.dim", d, message));
    EXPECT_EQ(d.values.max_point, 12345);
    EXPECT_EQ(d.values.max_reflx, 20000);
    EXPECT_EQ(d.values.max_param, 300);  // unreadable: its default
    EXPECT_EQ(d.values.max_overl, 2000);
    EXPECT_DOUBLE_EQ(d.values.shorten, 0.55);
    // The order is points, reflections, parameters, overlap and shorten. The values are passed
    // beside d because d supplies the lines they are written into.
    Dimension_Values v{60000, 25000, 400, 3000, 0.8};
    ASSERT_TRUE(Write_Dimension_File("marlinde.dim", d, v, message));
    const auto out = console_test::File_Lines("marlinde.dim");
    ASSERT_EQ(out.size(), 7u + 35u);  // the lines beyond 34 are kept as well
    // The number is set right-aligned in the 7 columns after "=", so 60000 has two blanks before
    // it and 400 four. The blanks behind it are made up so that the comment still begins in column
    // 23, as in the file read.
    EXPECT_EQ(out[0], "MaxREFLX  =  60000    ! first line, taken as points whatever its key");
    EXPECT_EQ(out[1], "MaxREFLX  =  25000    ! Maximum number of reflections");
    EXPECT_EQ(out[2], "MaxPARAM  =    400    ! Maximum number of free parameters");
    EXPECT_EQ(out[3], "MaxOVERL  =   3000    ! Maximum number of reflections contributing to a point");
    EXPECT_EQ(out[4], "! a comment line kept");
    EXPECT_EQ(out[5], "shorten   =  0.800    ! window size");
    EXPECT_EQ(out[6], "! after shorten");
    EXPECT_EQ(out[41], "! extra 34");
}

// Each number of the file is read whole: a damaged one gives the default, as a word does.
TEST(Launcher_Dimension_File, A_Damaged_Number_Gives_The_Default) {
    Scratch_Directory scratch;
    // Each text goes into both an integer field and the real field shorten. 1e400 is a well-formed
    // number but too large for a double, and "1,5" and "12x" begin with digits that must not be
    // taken alone.
    for (const std::string damaged : {"0x10", "nan", "inf", "1e400", "1,5", "1.5", "12x", "+-1"}) {
        SCOPED_TRACE(damaged);
        Write_File("marlinde.dim", "MaxPOINT  = " + damaged +
                                       " ! points\nMaxREFLX  = 100\n"
                                       "MaxPARAM  = 30\nMaxOVERL  = 20\nshorten   = " +
                                       (damaged == "1.5" ? std::string("0.5") : damaged) +
                                       " ! size\n");
        Dimension_File d;
        std::string message;
        // A damaged number is no failure of the reading: it returns true, and the good lines
        // between keep their own values, as the 100 for the reflections shows.
        ASSERT_TRUE(Read_Dimension_File("marlinde.dim", d, message));
        EXPECT_EQ(d.values.max_point, 50000);
        EXPECT_EQ(d.values.max_reflx, 100);
        // 1.5 is damaged only as an integer. As a real number it would be valid, so in that round
        // the file holds 0.5 for shorten and 0.5 is expected; in the others it is the default 0.7.
        EXPECT_DOUBLE_EQ(d.values.shorten, damaged == "1.5" ? 0.5 : 0.7);
    }
    // Valid forms, a note after a blank.
    Write_File("marlinde.dim",
               "MaxPOINT  = +12 ! points\nMaxREFLX  = 100\nMaxPARAM  = 30\nMaxOVERL  = 20\n"
               "shorten   = .25 ! size\n");
    Dimension_File d;
    std::string message;
    ASSERT_TRUE(Read_Dimension_File("marlinde.dim", d, message));
    // A leading plus sign is allowed, and so is a fraction without a digit before the point.
    EXPECT_EQ(d.values.max_point, 12);
    EXPECT_DOUBLE_EQ(d.values.shorten, 0.25);
}

TEST(Launcher_Dimension_File, Short_Or_Missing_File_Gets_The_Default_Lines) {
    Scratch_Directory scratch;
    // Three lines are too few, and then even the readable ones are dropped: max_point becomes
    // 50000, not 1. Four lines are enough, as narrow.dim below shows.
    Write_File("marlinde.dim", "MaxPOINT = 1 !\nMaxREFLX = 2 !\nMaxPARAM = 3 !\n");
    for (const char* path : {"marlinde.dim", "missing.dim"}) {
        Dimension_File d;
        std::string message;
        // A missing file also returns true, so a caller cannot tell from the result that the
        // defaults were used.
        ASSERT_TRUE(Read_Dimension_File(path, d, message));
        EXPECT_EQ(d.values.max_point, 50000);
        EXPECT_DOUBLE_EQ(d.values.shorten, 0.7);
        // Both rounds write to marlinde.dim, also the one that read missing.dim, so the check
        // below looks at one file.
        ASSERT_TRUE(Write_Dimension_File("marlinde.dim", d, d.values, message));
        // Unchanged values end one column further right; shorten as 0.700 in columns 14 to 18.
        EXPECT_EQ(console_test::File_Lines("marlinde.dim"),
                  (Words{"MaxPOINT  =  50000    ! Maximum number of data points per pattern",
                         "MaxREFLX  =  20000    ! Maximum number of reflections",
                         "MaxPARAM  =    300    ! Maximum number of free parameters",
                         "MaxOVERL  =   2000    ! Maximum number of reflections contributing to a point",
                         "shorten   =  0.700    ! Control the size of the window corresponding to "
                         "the wmarl program"}));
        // Spoils the file after the first round. Otherwise the second would find the right lines
        // there even if nothing had been written.
        Write_File("marlinde.dim", "x\n");
    }
    // A line whose field is too narrow for the value is laid out anew, its comment kept.
    Write_File("narrow.dim", "MaxPOINT=5!c\nMaxREFLX=6\nMaxPARAM = 7 ! p\nMaxOVERL = 8 ! o\n");
    Dimension_File d;
    std::string message;
    ASSERT_TRUE(Read_Dimension_File("narrow.dim", d, message));
    EXPECT_EQ(d.values.max_point, 5);
    EXPECT_EQ(d.values.max_reflx, 6);
    // The lines are built in memory and no file is written. 123456789 has nine digits and does not
    // fit into the seven columns of the number.
    const auto lines = Dimension_Lines(d, Dimension_Values{123456789, 6, 7, 8, 0.7});
    EXPECT_EQ(lines[0], "MaxPOINT=123456789  !c");
    // This line had no comment, so the standard one for its key is added. The 6 stands at the end
    // of its seven columns, with two blanks before the comment.
    EXPECT_EQ(lines[1], "MaxREFLX=      6  ! Maximum number of reflections");
    // The file had no shorten line, and none is added: shorten is 0.7 by default when read and is
    // not written out.
    EXPECT_EQ(lines.size(), 4u);
}

}  // namespace
