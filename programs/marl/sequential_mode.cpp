/*
 * Refines a numbered series of data files, each run starting from the control file the previous
 * one refined. Run_Sequential_Mode takes the settings from the argument text or, when that is
 * blank, from the console; it then opens the log, saves the starting control file, finds out how
 * the file numbers are written and goes through the numbers in run_series. The job code travels in
 * the engine's name slot 0, the data code in Data_Code_Base, and the numbers and extension in
 * Series. Engine messages go to the log, while prompts and progress are written straight to the
 * console.
 */
#include "sequential_mode.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "console_main.h"
#include "engine/cycle/run_job.h"
#include "engine/io/run_io.h"
#include "engine/output/final_listings.h"
#include "engine/output/sequential_files.h"
#include "engine/storage/pattern_block.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"

namespace marl {

namespace fs = std::filesystem;
namespace rt = quarnel::runtime;

namespace {

constexpr int Screen = rt::Console_Output_Unit;

void screen(std::string_view line) {
    rt::Write_Line(Screen, line);
}

void log(std::string_view line) {
    rt::Write_Line(engine::Log_File_Unit, line);
}

// An answer typed after a prompt that stays on its line; nothing when the input has ended.
std::optional<std::string> ask(std::string_view prompt) {
    rt::Write_Text(Screen, prompt);
    rt::Flush_Unit(Screen);
    std::string line;
    if (engine::Read_Console_Line(line) != rt::IO_OK) return std::nullopt;
    return line;
}

void wait_for_enter(std::string_view prompt) {
    screen(prompt);
    rt::Flush_Unit(Screen);
    std::string line;
    engine::Read_Console_Line(line);
}

// The settings of a series, from the argument text or from the console.
struct Series {
    // first may be greater than last; run_series then counts down.
    int first = 0, last = 0;
    std::string extension;
};

// Splits at the first dot of the last path component: lab.uxd gives the base lab and the extension
// .uxd, and lab alone gets .dat. The number later goes between the two, as in lab12.uxd.
void split_data_code(const std::string& data_code, Series& series) {
    const std::size_t dot = Extension_Position(data_code, true);
    Data_Code_Base = std::string(quarnel::Trimmed(data_code.substr(0, dot)));
    series.extension =
        dot < data_code.size() ? std::string(quarnel::Trimmed(data_code.substr(dot))) : ".dat";
}

// The job's code and the series' data names whole: a name the run cannot hold is refused
// before any run, where a cut one would have read or written another file. The numbers of the
// series add at most eleven characters to the data code.
bool names_held(const std::string& code, const Series& series) {
    // An int takes at most ten digits and a sign, which makes eleven; the base may use what is
    // left of the name length. The test reads Data_Code_Base, so split_data_code has to come
    // first.
    constexpr std::size_t number_width = 11;
    constexpr std::size_t base_limit = engine::Run_File_Name_Length - number_width;
    std::string fault = engine::Run_Names_Fault(code, Data_Code_Base, series.extension);
    if (fault.empty() && Data_Code_Base.size() > base_limit)
        fault = " => The code of the data files " + Data_Code_Base + " is longer than the " +
                std::to_string(base_limit) +
                " characters the names of a series hold: give it a shorter path";
    if (fault.empty()) return true;
    screen(fault);
    return false;
}

// The argument text as the blank-padded text it stands for: a word always ends at a blank.
class Argument_Text {
  public:
    // The padding puts a blank after the last word, so that take_word can cut it out like the
    // others. A text of Command_Line_Length or more is left as it is.
    explicit Argument_Text(std::string_view text) : text_(text) {
        if (text_.size() < Command_Line_Length) text_.resize(Command_Line_Length, ' ');
    }
    // The characters before the first blank; the text then starts at that blank, left-adjusted.
    bool take_word(std::string& word) {
        // Fails when no blank is left, which is how a missing word shows: after the last word the
        // rest is all blanks and trims down to nothing.
        const auto blank = text_.find(' ');
        if (blank == std::string::npos) return false;
        word = text_.substr(0, blank);
        text_ = std::string(quarnel::Trimmed_Left(text_.substr(blank)));
        return true;
    }
    void drop_word() {
        std::string word;
        take_word(word);
    }
    bool holds_blank() const { return text_.find(' ') != std::string::npos; }
    bool blank() const { return quarnel::Trimmed(text_).empty(); }
    char first() const { return text_.empty() ? ' ' : text_[0]; }
    void drop_first() {
        text_ = std::string(
            quarnel::Trimmed_Left(text_.substr(std::min<std::size_t>(1, text_.size()))));
    }
    const std::string& text() const { return text_; }

  private:
    std::string text_;
};

bool command_line_error(const Argument_Text& t) {
    screen("  ==> Error in command line! cmd_line=" + std::string(quarnel::Trimmed(t.text())));
    return false;
}

bool is_yes(char c) {
    return c == 'y' || c == 'Y';
}

// Reads the code, the data code, the first and last number and then optional letters. For lab run
// 1 5 ynnnn n the numbers are 1 to 5, the PRF files are saved and the end does not wait for Enter.
bool settings_from_arguments(std::string_view arguments, Series& series) {
    Argument_Text t(arguments);
    std::string code, data_code;
    if (!t.take_word(code)) return command_line_error(t);
    quarnel::Set_Text(engine::Run_File_Names(0), code, engine::Run_File_Name_Length);
    if (!t.take_word(data_code)) return command_line_error(t);
    quarnel::Set_Text(engine::Run_File_Names(1), data_code, engine::Run_File_Name_Length);
    // Reads the two numbers without taking them off the text; the two drop_word calls below do
    // that.
    if (rt::Read_List(t.text(), series.first, series.last) != rt::IO_OK)
        return command_line_error(t);
    split_data_code(data_code, series);
    if (!names_held(code, series)) return false;

    t.drop_word();
    if (!t.holds_blank()) return true;
    t.drop_word();
    // Each flag takes one character, and drop_first also skips the blanks after it, so ynnnn and y
    // n n n n mean the same. A letter other than y, or a text that has run out, leaves the flag as
    // it was.
    for (bool* save : {&Save_PRF_Files, &Save_HKL_Files, &Save_Microstructure_Files,
                       &Save_DIS_Files, &engine::Save_Calc_File}) {
        if (is_yes(t.first())) *save = true;
        t.drop_first();
    }
    if (!t.blank()) {
        if (t.first() == 'n' || t.first() == 'N') Wait_At_End = false;
        t.drop_first();
    }
    // Anything here that is not a number, such as -temp, counts as 0. run_series counts on from
    // this value.
    if (!t.blank() && rt::Read_List(t.text(), engine::Sequential_File_Number) != rt::IO_OK)
        engine::Sequential_File_Number = 0;
    // The file name is all the text after -temp, inner blanks included, so this option comes last.
    // The search covers what the letters above have left over, so they have to be given before it.
    const auto temp = t.text().find("-temp");
    if (temp != std::string::npos) {
        engine::Temperature_File_Name =
            std::string(quarnel::Trimmed_Both(t.text().substr(temp + 5)));
        engine::Temperature_File_Switch = true;
    }
    return true;
}

// An integer typed at a prompt; asked again after anything else, nothing at the end of input.
std::optional<int> ask_number(std::string_view prompt) {
    // An ended input has to leave the loop, as asking again would not bring a number.
    for (;;) {
        const auto answer = ask(prompt);
        if (!answer) return std::nullopt;
        int value = 0;
        if (rt::Read_List(*answer, value) == rt::IO_OK) return value;
        screen(" => Not a whole number: " + std::string(quarnel::Trimmed(*answer)));
    }
}

// Fills the same name slots and Series as settings_from_arguments, but asks about four save flags;
// the calc file, the wait at the end, the starting count and the temperature file keep their
// values.
bool settings_from_console(Series& series) {
    const auto code = ask("  ==> Code of the starting *.zid file (xx for xx.zid): ");
    if (!code || quarnel::Trimmed(*code).empty()) {
        screen("  No input file has been provided! ");
        return false;
    }
    const std::string job(quarnel::Trimmed_Both(*code));
    quarnel::Set_Text(engine::Run_File_Names(0), job, engine::Run_File_Name_Length);
    screen("  ==> Give the code of data files (yy for yynnn.dat,uxd,acq)  ");
    std::string shown = job;
    if (shown.size() < 17) shown.resize(17, ' ');
    const auto data = ask("                               (<cr> =" + shown + "): ");
    if (!data) return false;
    const std::string data_code =
        quarnel::Trimmed(*data).empty() ? job : std::string(quarnel::Trimmed_Both(*data));
    quarnel::Set_Text(engine::Run_File_Names(1), data_code, engine::Run_File_Name_Length);
    // The prompt speaks of yynnn.dat: the data code is split as in the argument text.
    split_data_code(data_code, series);
    if (!names_held(job, series)) return false;
    const auto first = ask_number("  ==> Number of the starting *.dat file: ");
    if (!first) return false;
    const auto last = ask_number("  ==> Number of the     last *.dat file: ");
    if (!last) return false;
    series.first = *first;
    series.last = *last;
    const std::pair<const char*, bool*> questions[] = {
        {"  ==> Do you want to save PRF files (<cr>=n)?: ", &Save_PRF_Files},
        {"  ==> Do you want to save HKL files of each phase (<cr>=n)?: ", &Save_HKL_Files},
        {"  ==> Do you want to save MIC/STR/SIZ files of each phase (<cr>=n)?: ",
         &Save_Microstructure_Files},
        {"  ==> Do you want to save DIS files of each phase (<cr>=n)?: ", &Save_DIS_Files},
    };
    // An empty line or an ended input means no; the loop switches flags on and does not clear one.
    for (const auto& [prompt, save] : questions) {
        const auto answer = ask(prompt);
        if (answer && !answer->empty() && is_yes((*answer)[0])) *save = true;
    }
    return true;
}

std::string_view log_system_line() {
    const std::string& tag = engine::Operating_System_Tag;
    return tag == "WIN"   ? "           (WindowsConsole-version - Sequential mode)"
           : tag == "LIN" ? "            (LinuxConsole-version - Sequential mode)"
           : tag == "MAC" ? "           (MacOS Console-version - Sequential mode)"
                          : "                (Console-version - Sequential mode)";
}

void write_log_head(const Series& series, const std::string& job) {
    const std::string stars = "   " + std::string(58, '*');
    log("");
    log("");
    for (std::string_view line :
         {std::string_view(stars),
          std::string_view("   ** PROGRAM Marlinde.2k (Version 5.60 - "
                           "Jan2015-ZRN QMT) **"),
          std::string_view(stars),
          std::string_view("                  M U L T I -- P A T T E R N                "),
          std::string_view("       Rietveld, Profile Matching & Integrated Intensity"),
          std::string_view("            Refinement of X-ray and/or Neutron Data"),
          log_system_line()})
        log("     " + std::string(line));
    log("");
    log("                       L O G   F I L E");
    log("");
    log("");
    log(" => Analysis of data files of code: " + Data_Code_Base);
    log(rt::Format_Text("('    between  numbers ',i4,' and ',i4)", series.first, series.last));
    log(" => The code of the starting *.zid file is:" + job);
}

// The previous version of a file that is about to be replaced, kept beside it.
void keep_previous(const fs::path& file) {
    // An error is left in ec, so a failed rename does not stop the series. rename replaces an
    // existing .bak, so one earlier version is kept.
    std::error_code ec;
    if (fs::is_regular_file(file, ec)) fs::rename(file, fs::path(file.string() + ".bak"), ec);
}

// The starting control file as it was before the series; each run rewrites the control file.
void keep_starting_control_file(const std::string& job) {
    const std::string control = job + ".zid";
    const std::string saved = job + "_init_save.zid";
    std::error_code ec;
    if (!fs::is_regular_file(control, ec)) return;
    // copy_file does not overwrite by default, so the copy would fail if an earlier series had
    // left its saved file here; that file is moved to .bak first.
    keep_previous(saved);
    if (fs::copy_file(control, saved, ec))
        log(" => The starting control file is kept as: " + saved);
}

// The width of zero-padded numbers that names an existing file of number m: 0 for natural
// numbering, -1 when no numbering fits.
int choose_number_width(int m, const std::string& extension) {
    const std::string base(quarnel::Trimmed(Data_Code_Base));
    // With base lab, number 1 and .dat, an existing lab1.dat gives 0; if it is missing, padded
    // forms such as lab001.dat are tried. A multi-pattern series takes 0 without such a file, as
    // run_series does not look for one either.
    if (rt::File_Exists(base + engine::Sequential_Number_Text(m, 0) + extension) ||
        engine::Multi_Pattern_Sequence)
        return 0;
    return engine::Padded_Number_Width(base, m, extension);
}

std::string chi2_text() {
    return rt::Format_Text("(g12.3)", engine::Pattern_Block.Pattern_Chi2(1));
}

void write_progress_line(const std::string& data_file) {
    std::string line;
    if (engine::Multi_Pattern_Sequence) {
        line = "      ## Marlinde processing sequential multi_pattern file number: " +
               rt::Format_Text("(i3)", engine::Sequential_File_Number) + " : Chi2 = ";
    } else {
        line = quarnel::Padded("      ## Marlinde processing " + data_file, 59) + ": Chi2 = ";
    }
    screen(std::string(quarnel::Trimmed(line + chi2_text())));
}

void run_series(const Series& series, const std::string& job, int width) {
    // The series may run downwards: 5 to 3 gives step -1, count 3 and the numbers 5, 4, 3.
    const int step = series.last >= series.first ? 1 : -1;
    // Counted in 64 bits because last - first can leave the range of int; counting k also avoids
    // stepping an int past its limit when last is the largest value.
    const std::int64_t count = std::abs(static_cast<std::int64_t>(series.last) - series.first) + 1;
    const std::string base(quarnel::Trimmed(Data_Code_Base));
    for (std::int64_t k = 0; k < count; ++k) {
        const int n = static_cast<int>(series.first + k * step);
        const std::string data = base + engine::Sequential_Number_Text(n, width);
        quarnel::Set_Text(engine::Run_File_Names(1), data, engine::Run_File_Name_Length);
        // A gap in the numbers is passed over without being counted and does not end the series. A
        // multi-pattern job names its data files in the control file, so the test is left out
        // there.
        if (!engine::Multi_Pattern_Sequence && !rt::File_Exists(data + series.extension)) continue;
        quarnel::Set_Text(engine::Data_File_Extensions(1), series.extension,
                          engine::Data_File_Extension_Length);
        try {
            engine::Run_Job(0);
            // The next run starts from this one's refined control file: one that could not
            // take its place ends the series, as a run that stops does.
            engine::Stop_If_Control_File_Not_Written();
        } catch (const engine::Run_Stop& stop) {
            // The run's messages went to the log: the screen says why the series ends there.
            screen(" => The series stopped at " + data + series.extension + ": " +
                   std::string(quarnel::Trimmed_Both(stop.what())));
            if (!engine::Control_File_Not_Written.empty())
                screen(" => The refined control file was not written: " +
                       engine::Control_File_Not_Written);
            screen(" => Details in " + job + ".log");
            // Passed on to Run_Console_Main, which turns it into the exit status. The stopped
            // run's .out and .sum stay, as the removal below is not reached.
            throw;
        }
        ++engine::Sequential_File_Number;
        write_progress_line(data + series.extension);
        std::error_code ec;
        // The listing and summary carry the job code, not the data name, and are dropped after
        // each completed run; a missing file is no error here. The copying below has to come
        // before the next run, which works under the same job code.
        fs::remove(job + ".out", ec);
        fs::remove(job + ".sum", ec);
        engine::Copy_Sequential_Results(
            job, data, {Save_PRF_Files, Save_HKL_Files, Save_Microstructure_Files, Save_DIS_Files});
        log(std::string(80, '-'));
    }
}

void write_end(const std::string& job) {
    screen("");
    screen("");
    screen("    ");
    if (engine::Sequential_File_Number == 0)
        screen(" => No file processed! Check the input code for data files! ");
    screen(
        rt::Format_Text("(' => Number of processed files: ',i5)", engine::Sequential_File_Number));
    screen(" => Normal end...Details in " + job + ".log file");
    // An n after the five save letters of the argument text clears Wait_At_End, which lets a
    // script go through without a key press.
    if (Wait_At_End) wait_for_enter(" => Press <Enter> to close this session ....");
}

}  // namespace

bool Run_Sequential_Mode(std::string_view arguments) {
    // These resets come before the settings, which fill the name slots and may set
    // Sequential_File_Number; done later they would wipe out what was read.
    engine::Run_File_Names(0).clear();
    engine::Message_Unit = engine::Log_File_Unit;
    engine::Data_File_Extensions(1).clear();
    engine::Sequential_File_Number = 0;
    Series series;
    const bool settled = quarnel::Trimmed(arguments).empty()
                             ? settings_from_console(series)
                             : settings_from_arguments(arguments, series);
    if (!settled) return false;
    const std::string job(quarnel::Trimmed(engine::Run_File_Names(0)));

    if (rt::Open_Unit(engine::Log_File_Unit, job + ".log",
                      {rt::File_Status::Unknown, rt::File_Action::Write}) != rt::IO_OK) {
        screen(" => Error opening file: " + job + ".log Unit:34");
        return false;
    }
    write_log_head(series, job);
    // Comes after the log is open, because it reports there, and before the first run, which
    // rewrites the control file.
    keep_starting_control_file(job);
    screen(" ");
    screen("");

    // The lowest number is the one tested, so outside multi-pattern mode its file has to exist. It
    // also shows padding best: in a series from 9 to 12, 09 differs from 9, while 12 looks the
    // same at width 2 as without padding.
    const int width = choose_number_width(std::min(series.first, series.last), series.extension);
    if (width < 0) {
        screen(" => Abnormal end... Illegal format of names of data files! ");
        wait_for_enter(" => Press <Enter> to close this session ....");
        return true;
    }
    const std::string rule = "    " + std::string(76, '-');
    screen("");
    screen(rule);
    screen("    -- Running Marlinde (Version 5.60 - Jan2014-ZRN QMT) in sequential mode ... ");
    screen(rule);
    screen("");

    run_series(series, job, width);
    write_end(job);
    return true;
}

}  // namespace marl
