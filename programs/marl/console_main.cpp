/*
 * Turns the command line, or an answer typed at a prompt, into a job's code, data name and
 * extension, puts these into the engine's name slots and runs the engine. Run_Console_Main drives
 * it: the arguments are joined into Command_Line, which is then cut up again for a single job or
 * passed on to the sequential mode. Messages follow engine::Message_Unit, which starts as the
 * console and may move to a log, while prompts go straight to the console. An engine::Run_Stop
 * ends the program with an exit status.
 */
#include "console_main.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "engine/cycle/run_job.h"
#include "engine/io/run_io.h"
#include "engine/output/final_listings.h"
#include "engine/storage/engine_dimensions.h"
#include "frontend/program_options.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_system.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"
#include "sequential_mode.h"

namespace marl {

namespace rt = quarnel::runtime;
using engine::Write_Message;

namespace {

// A prompt on the console, whatever Message_Unit holds, and the line typed after it; an ended
// input gives a blank answer.
// The answer whole, without its trailing blanks.
std::string ask_whole(std::string_view prompt) {
    // The prompt has no line end, so it is flushed by hand; otherwise it could still sit in the
    // buffer while the program waits for the answer.
    rt::Write_Text(rt::Console_Output_Unit, prompt);
    rt::Flush_Unit(rt::Console_Output_Unit);
    std::string line;
    if (engine::Read_Console_Line(line) != rt::IO_OK) line.clear();
    return std::string(quarnel::Trimmed(line));
}

std::string ask(std::string_view prompt, std::size_t length) {
    return quarnel::Fixed_Text(ask_whole(prompt), length);
}

// Launchers and scripts written on other systems may hand over arguments with their line end.
std::string without_line_end(std::string arg) {
    while (!arg.empty() && (arg.back() == '\r' || arg.back() == '\n' || arg.back() == ' '))
        arg.pop_back();
    return arg;
}

// Rebuilds Command_Line from nothing. The quotes put round an argument with a blank are what
// job_from_command_line later looks for: the arguments my job and lab become "my job" lab. The
// text is trimmed before each addition, so an empty argument leaves no extra blank between its
// neighbours.
void join_arguments() {
    Command_Line.clear();
    for (int i = 1; i <= rt::Command_Argument_Count(); ++i) {
        std::string arg = without_line_end(rt::Get_Command_Argument(i));
        if (arg.find(' ') != std::string::npos) arg = '"' + arg + '"';
        Command_Line = std::string(
            quarnel::Trimmed_Left(std::string(quarnel::Trimmed(Command_Line)) + " " + arg));
    }
}

// Compares the first three letters in either case, so SEQ, seq and cyc match, and so does a longer
// word that starts with them; a shorter text does not.
bool is_sequential_word(std::string_view text) {
    const std::string first = quarnel::Lower_Case(text.substr(0, 3));
    return first == "seq" || first == "cyc";
}

// Cuts the text between the first two double quotes out of `line`; `line` keeps what follows.
std::string quoted(std::string& line) {
    // With no quote in the line, open is npos and open + 1 wraps to 0, so the second search finds
    // nothing either. That case and a lone quote both clear the line and give an empty text.
    const auto open = line.find('"');
    const auto close = line.find('"', open + 1);
    if (close == std::string::npos) {
        line.clear();
        return {};
    }
    std::string text = line.substr(open + 1, close - open - 1);
    line = std::string(quarnel::Trimmed_Left(line.substr(close + 1)));
    return text;
}

// Cuts the first blank-delimited word out of `line`; `line` keeps the rest.
std::string first_word(std::string& line) {
    // A line that starts with a blank would give an empty word, so the left side is trimmed before
    // the call. Without a blank the whole line is the word and nothing is left.
    const auto blank = line.find(' ');
    std::string word = line.substr(0, blank);
    line = blank == std::string::npos ? std::string() : line.substr(blank + 1);
    return word;
}

// The names of one job: code for the control file, data and extension for the data file. The
// extension keeps its dot and is empty when none was given.
struct Job_Names {
    std::string code, data, extension;
};

Job_Names job_from_command_line(std::string& rest) {
    Job_Names job;
    std::string line = Command_Line;
    if (line.find('"') != std::string::npos) {
        job.code = quoted(line);
        job.data = line.find('"') != std::string::npos ? quoted(line) : first_word(line);
    } else {
        job.code = first_word(line);
        line = std::string(quarnel::Trimmed_Left(line));
        job.data = first_word(line);
    }
    rest = std::string(quarnel::Trimmed_Left(line));
    // The code loses its extension before it stands in for a missing data name, so lab.zid alone
    // gives data lab with an empty extension, not .zid.
    job.code = job.code.substr(0, Extension_Position(job.code));
    if (quarnel::Trimmed(job.data).empty()) job.data = job.code;
    const std::size_t dot = Extension_Position(job.data);
    job.extension = std::string(quarnel::Trimmed(job.data.substr(std::min(dot, job.data.size()))));
    job.data = std::string(quarnel::Trimmed(job.data.substr(0, dot)));
    return job;
}

// Messages go to the log from here on; the banner opens it.
void start_log(const Job_Names& job, const std::string& rest) {
    Log_File_Name = std::string(quarnel::Trimmed(rest)) + ".log";
    // Message_Unit is still the console here, so this banner and the file names are shown there;
    // the second banner goes to the log. If the log cannot be opened, Message_Unit is left alone
    // and the job goes on.
    Write_Banner();
    Write_Message("                       ZID file: " + job.code + ".zid");
    Write_Message("                       DAT file: " + job.data +
                  (job.extension.empty() ? std::string(".dat") : job.extension));
    Write_Message("    Marlinde log-output in file: " + Log_File_Name);
    if (rt::Open_Unit(engine::Log_File_Unit, Log_File_Name,
                      {rt::File_Status::Replace, rt::File_Action::Write,
                       rt::File_Position::Rewind}) != rt::IO_OK) {
        Write_Message(" Error opening the log file " + Log_File_Name +
                      ": the messages stay on the screen");
        return;
    }
    engine::Message_Unit = engine::Log_File_Unit;
    Write_Banner();
}

// Slot 0 takes the control file's code and slot 1 the first data file. The names are tested whole
// beforehand, because the slots have a fixed length and a cut name would point to another file.
void set_job(const Job_Names& job) {
    if (const std::string fault = engine::Run_Names_Fault(job.code, job.data, job.extension);
        !fault.empty())
        engine::Show_Stop_Warning(fault, 1);
    quarnel::Set_Text(engine::Run_File_Names(0), job.code, engine::Run_File_Name_Length);
    quarnel::Set_Text(engine::Run_File_Names(1), job.data, engine::Run_File_Name_Length);
    quarnel::Set_Text(engine::Data_File_Extensions(1), job.extension,
                      engine::Data_File_Extension_Length);
}

void list_job_files() {
    Write_Message(" ");
    Write_Message(" => Data Files : ");
    // The count is held between 1 and Max_File_Patterns, so a count of 0 still lists one data
    // file.
    const int patterns =
        std::clamp(engine::Dimensions.Number_of_Patterns, 1, engine::Max_File_Patterns);
    for (int i = 1; i <= patterns; ++i)
        Write_Message("            - " + std::string(quarnel::Trimmed(engine::Run_File_Names(i))) +
                      std::string(quarnel::Trimmed(engine::Data_File_Extensions(i))));
    Write_Message(" => ZID  File  : " + std::string(quarnel::Trimmed(engine::Run_File_Names(0))));
}

// End_Prompt is switched off since the series has its own pause at the end. The word multi_pattern
// may stand anywhere in Command_Line; when the series was asked for at the code prompt,
// Command_Line is blank and the answer is no.
void start_sequential_mode() {
    engine::Sequential_Mode = 1;
    End_Prompt = false;
    engine::Multi_Pattern_Sequence = Command_Line.find("multi_pattern") != std::string::npos;
}

// The run loop of a job: again with "s", a new job with "a", the end with anything else.
// Returns true when the user asked for another job.
bool run_job_loop(bool interactive) {
    char answer = 's';
    while (answer == 's' || answer == 'S') {
        engine::Run_Job(0);
        // The refined control file takes its place as the run gives its job free; one that
        // could not take it makes the run a failure.
        engine::Stop_If_Control_File_Not_Written();
        list_job_files();
        // A job named by arguments is run once and asks nothing; false then ends the loop in
        // Run_Console_Main.
        if (!interactive) return false;
        rt::Write_Line(rt::Console_Output_Unit, " => Do you want to continue (<cr>=N)? ");
        const std::string reply = ask("         (s:same, a:another problem): ", 512);
        // An ended input comes back as a blank answer too, so it ends the loop instead of running
        // the same job over and over.
        answer = reply.empty() ? ' ' : reply[0];
    }
    return answer == 'a' || answer == 'A';
}

// The version the banner and "marl --version" give.
constexpr std::string_view Version = "(Version 5.60 - Jan2015-ZRN QMT)";

// The answers to "marl --help" (or -h) and "marl --version" (or -V): how to call the program and
// what a run writes, and the version.
constexpr quarnel::frontend::Program_Description Program{
    "marl", Version,
    "Usage: marl [CODE [DATA [LOG | lprompt]]]\n"
    "       marl seq ...            (a sequential series; asks for its settings)\n"
    "       marl --help | --version\n"
    "\n"
    "Refines the job CODE.zid (the control file) against its observed patterns. The data file\n"
    "of a single-pattern job is DATA (CODE.dat by default; .dat, .uxd, .acq, .csv, .udf, .jcp\n"
    "and .xrdml are tried when DATA has no extension); a multi-pattern job names its data files\n"
    "in the control file. A third word LOG sends the messages to LOG.log; \"lprompt\" waits\n"
    "for Enter before the program ends. Without arguments marl asks for the code.\n"
    "\n"
    "A run writes beside the control file:\n"
    "  CODE.out   the listing          CODE.sum   the summary\n"
    "  CODE.prf   observed and calculated patterns for plotting\n"
    "  CODE.zid   the control file with the refined values (Zid 1), or CODE.new beside it;\n"
    "             the previous control file is kept as CODE.bak (older ones as CODE.bak1, ...)\n"
    "  and the further files the control file's output flags ask for.\n"
    "\n"
    "The exit status is 0 after a complete run and 1 when the run stopped or an output file\n"
    "could not be written; Ctrl-C (SIGINT) or SIGTERM ends the run at its next cycle, with the\n"
    "control file unchanged, and the status 130 or 143.\n"};

// The options every program of the suite answers, before any of the run's own work.
std::optional<int> standard_options() {
    std::vector<std::string> args;
    for (int i = 1; i <= rt::Command_Argument_Count(); ++i)
        args.push_back(without_line_end(rt::Get_Command_Argument(i)));
    return quarnel::frontend::Standard_Options(Program, args);
}

int end_program() {
    if (End_Prompt) ask("  ==> Please press <Enter> to finish ...  ", 1);
    Write_Message(" END ");
    return 0;
}

}  // namespace

// Returns the index of the dot, or the length of the name when there is none, so callers can cut
// with substr without a test. A dot ahead of the last separator is ignored: runs.d/lab gives 10,
// its length. With first_dot the earliest dot of the last component counts: lab.a.uxd gives 3 and
// not 5.
std::size_t Extension_Position(std::string_view name, bool first_dot) {
    const auto separator = name.find_last_of(std::string("/") + rt::Path_Separator);
    const std::size_t start = separator == std::string_view::npos ? 0 : separator + 1;
    const auto dot = first_dot ? name.find('.', start) : name.rfind('.');
    return dot == std::string_view::npos || dot < start ? name.size() : dot;
}

void Write_Banner() {
    const std::string stars = "        " + std::string(58, '*');
    Write_Message(stars);
    Write_Message("        ** PROGRAM Marlinde.2k " + std::string(Version) + " **");
    Write_Message(stars);
    Write_Message("                       M U L T I -- P A T T E R N                ");
    Write_Message("            Rietveld, Profile Matching & Integrated Intensity");
    Write_Message("                 Refinement of X-ray and/or Neutron Data");
    const std::string& tag = engine::Operating_System_Tag;
    Write_Message(tag == "WIN"   ? "                 (Multi_Pattern: WindowsConsole-version)"
                  : tag == "LIN" ? "                     (Multi_Pattern: Linux-version)"
                  : tag == "MAC" ? "                     (Multi_Pattern: MacIntosh-version)"
                  : tag == "SOL" ? "                     (Multi_Pattern: Solaris-version)"
                                 : "                     (Multi_Pattern: generic-version)");
    Write_Message(" ");
}

int Run_Console_Main() {
    if (const auto status = standard_options()) return *status;
    try {
        join_arguments();
        // Message_Unit and the system tag are both needed before the first banner: Write_Message
        // follows the one, and Write_Banner picks a line by the other.
        engine::Message_Unit = rt::Console_Output_Unit;
        engine::Operating_System_Tag = engine::Build_Operating_System_Tag();
        const bool interactive = quarnel::Trimmed(Command_Line).empty();
        if (!interactive && is_sequential_word(Command_Line)) {
            start_sequential_mode();
            // Four characters are the three-letter word and its blank: seq lab run 1 5 passes on
            // lab run 1 5. With seq alone the text is empty, and the settings are asked for at the
            // console.
            const std::string arguments = Command_Line.size() > 4 ? Command_Line.substr(4) : "";
            return Run_Sequential_Mode(arguments) ? end_program() : 1;
        }
        bool from_command_line = !interactive;
        for (;;) {
            Job_Names job;
            if (from_command_line) {
                std::string rest;
                job = job_from_command_line(rest);
                if (rest == "lprompt")
                    End_Prompt = true;
                else if (!rest.empty())
                    start_log(job, rest);
                if (rest.empty() || rest == "lprompt") Write_Banner();
            } else {
                Write_Banner();
                job.code = ask_whole("  ==> Give the code of the files (xx for xx.zid): ");
                if (quarnel::Trimmed(job.code).empty())
                    engine::Show_Stop_Warning("  No input file has been provided! ", 1);
            }
            set_job(job);
            // The word may also be typed at the code prompt. Command_Line is blank then, so the
            // series asks for its settings.
            if (is_sequential_word(job.code)) {
                start_sequential_mode();
                return Run_Sequential_Mode(Command_Line) ? end_program() : 1;
            }
            engine::Sequential_Mode = 0;
            engine::Sequential_File_Number = 0;
            if (!run_job_loop(interactive)) break;
            Command_Line.clear();
            from_command_line = false;
        }
        return end_program();
    } catch (const engine::Run_Stop&) {
        // A stop ends the whole program, not just the job. The status is 1 for an ordinary stop;
        // after Ctrl-C or SIGTERM it is 130 or 143, as the help text says.
        return engine::Interrupted_Status(1);
    }
}

}  // namespace marl
