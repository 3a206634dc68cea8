// The files dockline opens, each in one table: its settings file tmld.set (whose lines the
// workbench, the Fourier front end and the bond-valence front end read through the same reading
// of the library's), and the engine's dimension file. A binary file is refused naming it; a value
// of the dimension file that is no number is named with its line where the dialog shows its
// default.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dimension_file.h"
#include "engine/storage/engine_dimensions.h"
#include "launcher_settings.h"
#include "support/console_files.h"
#include "support/window_readers.h"

namespace {

namespace wr = window_readers;
using namespace dockline;

// The settings every reader of the file takes, as dockline takes them.
wr::Reading Dockline_Reads(const std::string& file) {
    Launcher_Settings s;
    Current_File c;
    std::vector<std::string> notes;
    Read_Settings_Text(s, c, console_test::Read_File(file), file, &notes);
    wr::Reading r;
    for (const std::string& n : notes) r.said += n + "\n";
    // The file is read whatever it holds: a line of what no text holds is said, and not read.
    r.read = r.said.find("NUL") == std::string::npos &&
             r.said.find("carriage return") == std::string::npos &&
             r.said.find("control character") == std::string::npos;
    r.values = "LastD " + s.last_directory + "\nVESTA " + s.vesta + "\nBrows " + s.browser +
               "\nEdito " + s.editor + "\nPrefi " + s.prefix + "\nr_marl " +
               (s.r_marl ? "yes" : "no") + "\n";
    for (const External_Tool& t : s.tools) r.values += "tool " + t.command + " | " + t.label + "\n";
    return r;
}

// The folder does not exist, so that the reading changes no test's working folder.
const std::string Settings =
    "! Behaviour of programs after running Marlinde from the Toolbar\n"
    "r_marl        !Run marl (Marlinde console) instead of wmarl\n"
    " \n"
    "! Executable VESTA program\n"
    "  VESTA = /opt/vesta/VESTA\n"
    "  Browser = firefox\n"
    "  Editor = gedit\n"
    "  Prefix = xterm -e\n"
    "  Tools Defined = /usr/bin/xmgrace Text= Grace\n"
    "! Last Working Directory\n"
    "  LastDirectory = /no such folder.v1/job\n";

TEST(Dockline_Window_Reads, TheSettingsFileAsEveryProgramReadsIt) {
    wr::Check_Tabs(Dockline_Reads, "tmld.set", Settings);
}

// A no-break space, a form feed or a vertical tab reads as a blank; a line that holds a NUL or a
// carriage return within it is named with the file and the line and not read; so is a line of
// no key (a misspelt one left its setting at the default).
TEST(Dockline_Window_Reads, TheSettingsFileHoldsTheLineRules) {
    wr::Check_Separators(Dockline_Reads, "tmld.set", Settings);
    wr::Check_Line_Faults(Dockline_Reads, "tmld.set", Settings);
    wr::Check_Misspelt(Dockline_Reads, "tmld.set", Settings);
    wr::Check_Keyword_Ends(Dockline_Reads, "tmld.set", Settings);
}

wr::Reading Dimensions_Read(const std::string& file) {
    Dimension_File d;
    std::vector<std::string> notes;
    wr::Reading r;
    r.read = Read_Dimension_File(file, d, r.said, &notes);
    for (const std::string& n : notes) r.said += n + "\n";
    const Dimension_Values& v = d.values;
    r.values = std::to_string(v.max_point) + " " + std::to_string(v.max_reflx) + " " +
               std::to_string(v.max_param) + " " + std::to_string(v.max_overl) + " " +
               std::to_string(v.shorten) + "\n";
    return r;
}

const std::string Dimensions =
    "MaxPOINT  = 60000     ! Maximum number of data points per pattern\n"
    "MaxREFLX  = 25000     ! Maximum number of reflections\n"
    "MaxPARAM  =   400     ! Maximum number of free parameters\n"
    "MaxOVERL  =  2100     ! Maximum number of reflections contributing to a point\n"
    "shorten   =  0.6      ! Control the size of the window corresponding to the wmarl program\n";

TEST(Dockline_Window_Reads, TheDimensionFile) {
    wr::Check_Tabs(Dimensions_Read, "marlinde.dim", Dimensions);
    wr::Check_Separators(Dimensions_Read, "marlinde.dim", Dimensions);
    wr::Check_Line_Faults(Dimensions_Read, "marlinde.dim", Dimensions);
    wr::Check_Refused(Dimensions_Read, "marlinde.dim",
                      {wr::Not_A_Job(Dimensions)[1], wr::Not_A_Job(Dimensions)[2]});
    // A value that is no number: the default shown, the line named.
    failed_runs::Dotted_Folder folder;
    const std::vector<std::pair<std::string, int>> damaged = {
        {"MaxREFLX  = 25,000   ! Maximum number of reflections", 2},
        {"MaxPARAM  =   4e     ! Maximum number of free parameters", 3},
        {"shorten   =  0,6     ! Control the size", 5}};
    for (const auto& [line, number] : damaged) {
        std::vector<std::string> lines = console_test::Console_Capture::split_lines(Dimensions);
        lines[static_cast<std::size_t>(number - 1)] = line;
        std::string text;
        for (const std::string& l : lines) text += l + "\n";
        const wr::Reading r = wr::detail::Read_Text(Dimensions_Read, "marlinde.dim", text);
        EXPECT_TRUE(r.read) << line;
        EXPECT_TRUE(number_inventory::Names_Line(r.said, "marlinde.dim", number))
            << line << " -> " << r.said;
    }
}

// The engine's reading of the dimension file, as marl reads it from the working folder: the four
// maxima both programs take.
wr::Reading Marl_Dimensions_Read(const std::string& file) {
    EXPECT_EQ(file, "marlinde.dim");
    console_test::Console_Capture console;
    engine::Read_Dimension_File();
    wr::Reading r;
    r.said = console.text();
    r.read = true;
    const auto& d = engine::Dimensions;
    r.values = std::to_string(d.MaxPOINT) + " " + std::to_string(d.MaxREFLX) + " " +
               std::to_string(d.MaxPARAM) + " " + std::to_string(d.MaxOVERL) + "\n";
    return r;
}

// The settings file saved with a UTF-8 byte-order mark reads as without it, and a line padded to
// 100 000 characters as the short one, or is refused naming the file and the line; the
// dimension file so saved is read as marl reads it.
TEST(Dockline_Window_Reads, A_Byte_Order_Mark_And_A_Long_Line) {
    wr::Check_Mark_And_Long_Line(Dockline_Reads, "tmld.set", Settings);
    const wr::Reader maxima = [](const std::string& file) {
        wr::Reading r = Dimensions_Read(file);
        r.values = r.values.substr(0, r.values.rfind(' ')) + "\n";
        return r;
    };
    wr::Check_Mark_And_Long_Line(maxima, "marlinde.dim", Dimensions,
                                 {.console = Marl_Dimensions_Read});
}

}  // namespace
