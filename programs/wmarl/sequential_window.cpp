/*
 * Runs one refinement after another over a numbered set of data files. The settings come from a
 * command text or, when that is blank, from a dialog; the series then opens its log, finds how the
 * file numbers are padded, and hands the files in turn to Run_One_Job. engine::Message_Unit steers
 * the messages, so it is set to the log for a run and back to the pane for the progress line.
 * engine::Sequential_File_Number goes up with each finished run and Sequential_Failures with each
 * stopped one; the closing lines report both.
 */
#include "sequential_window.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/io/run_io.h"
#include "engine/storage/pattern_block.h"
#include "message_layer.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "run_start.h"
#include "run_state.h"
#include "run_stop.h"
#include "winkit/winkit.h"
#include "winkit/winkit_resource_dialog.h"

namespace wmarl {

namespace fs = std::filesystem;
namespace rt = quarnel::runtime;
using engine::Write_Message;

namespace {

constexpr int Pane_Unit = 6;
constexpr std::size_t Command_Length = 512;

// Writes to the log's unit whatever engine::Message_Unit says, so the log must be open by then.
void log(std::string_view line) {
    rt::Write_Line(engine::Log_File_Unit, line);
}

// "run.xys" gives the code "run" and the extension ".xys"; "run" alone gives "run" and ".dat".
void split_data_word(const std::string& word, Sequential_Settings& s) {
    const auto dot = word.rfind('.');
    if (dot == std::string::npos) {
        s.data_code = word;
        s.extension = ".dat";
    } else {
        s.data_code = word.substr(0, dot);
        s.extension = quarnel::Fixed_Text(word.substr(dot), engine::Data_File_Extension_Length);
    }
}

// The command text as the blank-padded text of 512 characters it stands for: a word that
// runs to its end has no blank after it and is an error.
class Command_Text {
  public:
    explicit Command_Text(std::string_view text) : text_(text.substr(0, Command_Length)) {
        text_.resize(Command_Length, ' ');
        text_ = std::string(quarnel::Trimmed_Left(text_));
    }
    // Needs text_ to begin with a non-blank, as the constructor and this method leave it. After
    // take_character it may begin with a blank, and the word would come back empty: words are
    // taken before characters.
    bool take_word(std::string& word) {
        const auto blank = text_.find(' ');
        if (blank == std::string::npos) return false;
        word = text_.substr(0, blank);
        text_ = std::string(quarnel::Trimmed_Left(text_.substr(blank)));
        return true;
    }
    // Blanks are skipped first, so "y n y" and "yny" read alike. A text that has run out gives a
    // blank, which the caller takes as "no".
    char take_character() {
        text_ = std::string(quarnel::Trimmed_Left(text_));
        if (text_.empty()) return ' ';
        const char c = text_[0];
        text_ = text_.substr(1);
        return c;
    }
    const std::string& rest() const { return text_; }

  private:
    std::string text_;
};

// The callers have no return after this call: they depend on the stop warning leaving by
// engine::Run_Stop, which Run_Sequential_Mode catches.
void command_error(const Command_Text& t) {
    Write_Message("  ==> Error in command line! cmd_line=" +
                  std::string(quarnel::Trimmed(t.rest())));
    engine::Show_Stop_Warning("Marlinde stopped!", 1);
}

// Takes the command from left to right: "lab run.xys 1 20 y n n n y 5 -temp t.dat" is job lab,
// files run1.xys to run20.xys (if unpadded), PRF and CALC files saved, the count starting at 5 and
// the temperature file t.dat. The count and "-temp" may be left out.
void settings_from_command(const std::string& command, Sequential_Settings& s) {
    Command_Text t(command);
    std::string word;
    if (!t.take_word(s.job)) command_error(t);
    Set_Job_Code(s.job);
    std::error_code ec;
    // A run puts its refined control file in the place of the starting one, so the starting
    // parameters are kept under another name first. A copy that fails does not stop the series.
    fs::copy_file(s.job + ".zid", s.job + "_init_save.zid", fs::copy_options::overwrite_existing,
                  ec);
    if (!t.take_word(word)) command_error(t);
    split_data_word(word, s);
    if (rt::Read_List(t.rest(), s.first, s.last) != rt::IO_OK) command_error(t);
    // Read_List took the two numbers from a copy of the text, so they are still there: two words
    // are dropped to reach the save flags. The numbers must therefore stand as two words with a
    // blank between.
    if (!t.take_word(word) || !t.take_word(word)) command_error(t);
    for (bool* save :
         {&s.saves.prf, &s.saves.hkl, &s.saves.microstructure, &s.saves.dis, &s.save_calc}) {
        const char c = t.take_character();
        *save = c == 'y' || c == 'Y';
    }
    const std::string rest = t.rest();
    // With nothing left, the count keeps the 0 that Run_Sequential_Mode gave it.
    if (!quarnel::Trimmed(rest).empty() &&
        rt::Read_List(rest, engine::Sequential_File_Number) != rt::IO_OK)
        engine::Sequential_File_Number = 0;
    const auto temp = rest.find("-temp");
    if (temp != std::string::npos) {
        engine::Temperature_File_Name = std::string(quarnel::Trimmed_Both(rest.substr(temp + 5)));
        engine::Temperature_File_Switch = true;
    }
}

void write_log_head(const Sequential_Settings& s) {
    log("");
    log("");
    const std::string stars = "   " + std::string(58, '*');
    for (const char* line :
         {stars.c_str(), "   ** PROGRAM Marlinde.2k (Version 5.60 - Jan2015-ZRN QMT) **",
          stars.c_str(), "      Rietveld, Profile Matching & Integrated Intensity",
          "           Refinement of X-ray and/or Neutron Data",
          "        (Multi_Pattern: Windows-version - Sequential mode)"})
        log("     " + std::string(line));
    log("");
    log("                     L O G   F I L E");
    log("");
    log("");
    log(" => Analysis of data files of code: " + std::string(quarnel::Trimmed(s.data_code)));
    log(rt::Format_Text("('    between  numbers ',i4,' and ',i4)", s.first, s.last));
    log(" => The code of the starting *.zid file is:" + std::string(quarnel::Trimmed(s.job)));
}

void write_pane_banner() {
    const std::string stars = "        " + std::string(58, '*');
    for (const std::string& line :
         {std::string(" "), stars,
          std::string("        ** PROGRAM Marlinde.2k (Version 5.60 - Jan2015-ZRN QMT) **"), stars,
          std::string("                       M U L T I -- P A T T E R N                "),
          std::string("            Rietveld, Profile Matching & Integrated Intensity"),
          std::string("                 Refinement of X-ray and/or Neutron Data"),
          std::string("                           Sequential Mode  "), std::string(" ")})
        Write_Message(line);
}

// The pane line of one file: its name (or its number in a multi-pattern series) and the
// chi-square of pattern 1, or why the run stopped.
void write_progress_line(const std::string& file, const std::string& outcome) {
    // Columns count from 1. The file name starts at column 30 and has 30 columns before the
    // outcome, which is put last and goes over a longer name. The multi-pattern head fills columns
    // 6 to 70, hence its outcome at 72.
    std::string line(Command_Length, ' ');
    auto put = [&line](std::size_t column, const std::string& text) {
        line.replace(column - 1, std::min(text.size(), line.size() - column + 1), text);
    };
    if (engine::Multi_Pattern_Sequence) {
        const std::string head = " ## Marlinde processing sequential multi_pattern file number: " +
                                 rt::Format_Text("(i3)", engine::Sequential_File_Number);
        put(6, head);
        put(72, outcome);
    } else {
        put(6, " ## Marlinde processing " + file);
        put(60, outcome);
    }
    Write_Message(line);
}

std::string chi2_outcome() {
    return ": Chi2 = " + rt::Format_Text("(e12.3)", engine::Pattern_Block.Pattern_Chi2(1));
}

// The zero-padding width of the series' numbers, or -1 (reported) when no numbering names an
// existing first file.
int number_width(const Sequential_Settings& s, const std::string& command) {
    // The lower number decides, whichever way the series runs: 12 down to 3 looks for file 3. That
    // file must exist, though later gaps are only skipped. The plain number is tried before any
    // padding, and a multi-pattern series takes 0 without looking for a file.
    const int b = std::min(s.first, s.last);
    const std::string first_name =
        std::string(quarnel::Trimmed(s.data_code)) + engine::Sequential_Number_Text(b, 0);
    if (engine::Multi_Pattern_Sequence || rt::File_Exists(first_name + s.extension)) return 0;
    const int width =
        engine::Padded_Number_Width(std::string(quarnel::Trimmed(s.data_code)), b, s.extension);
    if (width > 0) return width;
    Write_Message("  Command line: " + std::string(quarnel::Trimmed(command)));
    Write_Message("  Initial file name: " + first_name + s.extension);
    Show_Error_Box("Abnormal end... Illegal format of data files' names!: " + first_name);
    return -1;
}

void run_series(const Sequential_Settings& s, const std::string& command) {
    const int direction = s.last < s.first ? -1 : 1;
    // Both ends are counted in either direction: 3 to 7 gives (7 - 3 + 1) / 1 = 5, and 7 to 3
    // gives (3 - 7 - 1) / -1 = 5. The sum is made in 64 bits because the difference of two ints
    // may not fit in an int.
    const std::int64_t steps =
        (static_cast<std::int64_t>(s.last) - s.first + direction) / direction;
    const std::string job(quarnel::Trimmed(s.job));
    const int width = number_width(s, command);
    if (width < 0) return;

    const std::string rule = "    " + std::string(76, '-');
    Write_Message("    ");
    Write_Message(rule);
    Write_Message(
        "    -- Running Marlinde (Version 5.60 - Jan2014-ZRN QMT) in sequential mode ... ");
    Write_Message(rule);
    Write_Message("    ");
    if (!command.empty()) {
        Write_Message("  Command line: " + command);
        Write_Message("    ");
    }
    if (s.save_calc) engine::Save_Calc_File = true;

    for (std::int64_t k = 0; k < steps; ++k) {
        const int n = static_cast<int>(s.first + k * direction);
        const std::string data =
            std::string(quarnel::Trimmed(s.data_code)) + engine::Sequential_Number_Text(n, width);
        Set_Data_File_Name(data);
        Set_Data_File_Ext(s.extension);
        // A number without a file is passed over and counts neither as processed nor as stopped. A
        // multi-pattern job runs without this test.
        if (!engine::Multi_Pattern_Sequence && !rt::File_Exists(data + s.extension)) continue;
        engine::Message_Unit = engine::Log_File_Unit;
        std::string stop;
        const bool done = Run_One_Job(std::nullopt, &stop);
        if (done) {
            // Raised before the progress line, which prints it in a multi-pattern series: from 0,
            // the first finished run shows as 1.
            ++engine::Sequential_File_Number;
        } else {
            ++Sequential_Failures;
            log(" => The run on " + data + s.extension + " stopped: " + stop);
        }
        engine::Message_Unit = Pane_Unit;
        write_progress_line(data + s.extension, done ? chi2_outcome() : ": run stopped: " + stop);
        engine::Message_Unit = engine::Log_File_Unit;
        std::error_code ec;
        // Removed after finished and stopped runs alike, and before the results are copied, so the
        // copies cannot include these two.
        fs::remove(job + ".out", ec);
        fs::remove(job + ".sum", ec);
        // A stopped run leaves no results under its data file's name.
        if (done) engine::Copy_Sequential_Results(job, data, s.saves);
        log(std::string(80, '-'));
        // The answer outlasts the end of the run but is cleared when the next one begins, so it
        // has to be asked here, before the loop goes round. The file in hand is logged and copied
        // by then.
        if (Stop_Asked()) {
            log(" => The series was stopped by the user after " + data + s.extension);
            break;
        }
    }
}

void write_end(const Sequential_Settings& s) {
    // The series leaves the messages going to the log after a run; the closing lines belong in the
    // pane.
    engine::Message_Unit = Pane_Unit;
    if (engine::Sequential_File_Number > 0) {
        engine::Write_Message_Num(" Number of processed files: ", engine::Sequential_File_Number,
                                  0.0f, 1);
        Write_Message(" => Normal end...Details in " + std::string(quarnel::Trimmed(s.job)) +
                      ".log file");
    } else {
        Write_Message(" WARNING!: No file processed! Check the input code for data files! ");
    }
    if (Sequential_Failures > 0)
        engine::Write_Message_Num(" Number of files whose run stopped: ", Sequential_Failures, 0.0f,
                                  1);
}

winkit::Dialog_Control field(int id, winkit::Dialog_Control_Kind kind, const char* text) {
    winkit::Dialog_Control f;
    f.id = id;
    f.kind = kind;
    f.text = text;
    return f;
}

}  // namespace

// The control ids tie the form to the reads below it, so an id must change in both places. The
// settings are emptied before the form is shown, and a cancelled form leaves them so.
bool Sequential_Options_Dialog(Sequential_Settings& settings) {
    using winkit::Dialog_Control_Kind;
    winkit::Dialog_Resource dialog{0, "Marlinde Sequential Options", {}};
    auto& f = dialog.controls;
    f.push_back(field(1010, Dialog_Control_Kind::Group, "Starting ZID File"));
    f.push_back(field(1007, Dialog_Control_Kind::Edit, ""));
    winkit::Dialog_Control browse = field(1002, Dialog_Control_Kind::Browse, "Browse");
    browse.browse = {"Starting ZID File (*.zid)|*.zid|", "", "Select ZID file"};
    browse.browse_target = 1007;
    // The job code carries no extension: "/d/lab.zid" goes into the edit field as "/d/lab".
    browse.browse_result = [](const std::string& path) {
        const auto dot = path.rfind('.');
        return dot == std::string::npos ? path : path.substr(0, dot);
    };
    f.push_back(browse);
    f.push_back(field(1006, Dialog_Control_Kind::Group, "Data File Code"));
    f.push_back(field(1009, Dialog_Control_Kind::Edit, ""));
    f.push_back(field(1011, Dialog_Control_Kind::Edit, "Extension:"));
    f.push_back(field(1014, Dialog_Control_Kind::Integer, "First:"));
    f.push_back(field(1015, Dialog_Control_Kind::Integer, "Last:"));
    f.push_back(field(1016, Dialog_Control_Kind::Group, "Options"));
    f.push_back(field(1017, Dialog_Control_Kind::Check, "Save PRF files"));
    f.push_back(field(1018, Dialog_Control_Kind::Check, "Save HKL files of each phase"));
    f.push_back(field(1019, Dialog_Control_Kind::Check, "Save MIC/STR/SIZ files of each phase"));
    f.push_back(field(1020, Dialog_Control_Kind::Check, "Save DIS files of each phase"));
    f.push_back(field(1001, Dialog_Control_Kind::Check, "Save CALC files"));
    settings = {};
    if (!winkit::Run_Form(dialog)) return false;
    auto text = [&dialog](int id) {
        return std::string(quarnel::Trimmed_Both(winkit::Find_Control(dialog, id)->value));
    };
    auto checked = [&dialog](int id) { return winkit::Find_Control(dialog, id)->checked; };
    settings.job = text(1007);
    settings.data_code = text(1009);
    settings.extension = quarnel::Fixed_Text(text(1011), engine::Data_File_Extension_Length);
    settings.first = winkit::Find_Control(dialog, 1014)->number;
    settings.last = winkit::Find_Control(dialog, 1015)->number;
    // Filled by position: the ids must keep the order of the members, the same order in which the
    // command text gives its flags.
    settings.saves = {checked(1017), checked(1018), checked(1019), checked(1020)};
    settings.save_calc = checked(1001);
    return true;
}

// Clears what an earlier series left before it reads the settings, since the command text may set
// the job code and the count itself. A cancelled form therefore leaves the job code blank.
void Run_Sequential_Mode(const std::string& command) {
    Set_Job_Code("");
    engine::Sequential_File_Number = 0;
    engine::Message_Unit = Pane_Unit;
    Sequential_Failures = 0;
    Sequential_Settings s;
    try {
        if (!quarnel::Trimmed(command).empty()) {
            settings_from_command(command, s);
        } else {
            if (!Sequential_Options_Dialog(s)) {
                Write_Message("  Sequential run of Marlinde cancelled! ");
                return;
            }
            // Only the form needs this here: for a command text, Start_Run has already looked for
            // the same word.
            if (s.data_code.find("multi_pattern") != std::string::npos)
                engine::Multi_Pattern_Sequence = true;
            if (s.extension.empty()) s.extension = ".dat";
            Set_Job_Code(s.job);
        }
    } catch (const engine::Run_Stop&) {
        // A malformed command text ends the series before any run; the window stays usable.
        return;
    }
    // The job code names the log and the control file, so nothing can start without it.
    if (quarnel::Trimmed(s.job).empty()) return;
    // "xys" typed in the form becomes ".xys"; an extension from a command text already has its
    // dot.
    if (s.extension[0] != '.')
        s.extension = quarnel::Fixed_Text("." + s.extension, engine::Data_File_Extension_Length);

    // The log of an earlier series of the same job is replaced.
    if (rt::Open_Unit(engine::Log_File_Unit, std::string(quarnel::Trimmed(s.job)) + ".log",
                      {rt::File_Status::Replace, rt::File_Action::Write}) != rt::IO_OK) {
        Show_Error_Box("! Error opening the log file " + std::string(quarnel::Trimmed(s.job)) +
                       ".log !");
        return;
    }
    engine::Message_Unit = engine::Log_File_Unit;
    write_log_head(s);
    // The banner goes through Write_Message, which follows this unit, so the switch has to come
    // before it.
    engine::Message_Unit = Pane_Unit;
    write_pane_banner();
    run_series(s, std::string(quarnel::Trimmed(command)));
    write_end(s);
    rt::Close_Unit(engine::Log_File_Unit);
}

}  // namespace wmarl
