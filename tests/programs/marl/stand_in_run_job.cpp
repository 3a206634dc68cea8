/*
 * Plays one engine run through the real input/output layer: it reads the control file, finds the
 * data file of each pattern, writes small result files and rewrites the control file. Names pass
 * in and out through the engine's globals, where entry 0 is the job code and entry i the data file
 * of pattern i, and each chi-square goes to Pattern_Block. Runs and Data_Files record what
 * happened for the tests, until Reset clears them.
 */
#include "stand_in_run_job.h"

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/cycle/run_job.h"
#include "engine/io/run_io.h"
#include "engine/storage/engine_dimensions.h"
#include "engine/storage/pattern_block.h"
#include "engine/storage/phase_flags.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_units.h"

namespace stand_in {

namespace rt = quarnel::runtime;

void Reset() {
    Runs = 0;
    Data_Files.clear();
}

namespace {

// Call it straight after an open: the failure is read from the engine's global flag, which a later
// step could change.
void stop_on_error() {
    if (engine::Engine_Error) engine::Show_Stop_Warning(engine::Engine_Error_Text, 1);
}

// Stops at the first status other than IO_OK, so a read error ends the list just as the end of the
// file does. The unit stays open, and the caller closes it.
std::vector<std::string> read_unit(int unit) {
    std::vector<std::string> lines;
    std::string line;
    while (rt::Read_Line(unit, line) == rt::IO_OK) lines.push_back(line);
    return lines;
}

// The name of pattern i's data file advanced past its last "_": obs_3 becomes obs_4.
std::string advanced(const std::string& name) {
    const auto bar = name.rfind('_');
    if (bar == std::string::npos) return name;
    // Only the digits after the last "_" count: obs_v2_9 becomes obs_v2_10. Leading zeros are
    // lost, so a_01 becomes a_2, and std::stoi throws when no number follows the "_".
    return name.substr(0, bar + 1) + std::to_string(std::stoi(name.substr(bar + 1)) + 1);
}

// The unit must be the one Open_Run_File connects for this nopf; the two are passed as a pair.
// Closing at once leaves a complete file and frees the unit for the next pattern or phase.
void write_result(int nopf, int pattern, int phase, int unit, const std::string& content) {
    engine::Open_Run_File(nopf, pattern, phase);
    stop_on_error();
    rt::Write_Line(unit, content);
    rt::Close_Unit(unit);
}

void ask_for_data_file() {
    const std::string code(quarnel::Trimmed(engine::Run_File_Names(0)));
    engine::Write_Message("==> Give the name of data file (yy for yy.dat)  ");
    engine::Write_Message("                           (yy.uxd, or yy.acq)  ");
    engine::Write_Message("                 (<cr> =" + code + "): ");
    std::string answer;
    engine::Read_Answer(answer, 512);
    if (answer.empty()) {
        engine::Run_File_Names(1) = code;
        engine::Data_File_Extensions(1).clear();
        return;
    }
    // Splits at the first dot: yy.uxd gives yy and .uxd. Without a dot the whole answer is the
    // name and the extension is empty.
    const auto dot = answer.find('.');
    engine::Run_File_Names(1) = answer.substr(0, dot);
    engine::Data_File_Extensions(1) =
        dot == std::string::npos ? std::string() : answer.substr(dot, 6);
}

}  // namespace

}  // namespace stand_in

namespace engine {

void Run_Job(int mode, std::optional<int>) {
    using namespace stand_in;
    Write_Cpu_Time(1);
    Open_Run_File(mode == 1 ? -1 : 1, 1, 1);
    stop_on_error();
    Open_Run_File(2, 1, 1);
    stop_on_error();
    rt::Write_Line(7, " => ZID file code: " + std::string(quarnel::Trimmed(Run_File_Names(0))));
    Write_Message(" => Reading control file *.ZID ...");
    // Read whole and closed here, as the same file is opened for writing at the end, which empties
    // it while its lines are still needed.
    std::vector<std::string> control = read_unit(1);
    rt::Close_Unit(1);

    int patterns = 1, phases = 1;
    std::vector<std::pair<std::string, std::string>> data_names;
    for (const auto& line : control) {
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "patterns") words >> patterns;
        if (key == "phases") words >> phases;
        // Matches data1, data2 and so on by prefix. The order of the lines decides the pattern,
        // not the digit in the key.
        if (key.rfind("data", 0) == 0) {
            std::string name, extension;
            words >> name >> extension;
            data_names.emplace_back(name, extension);
        }
    }
    Dimensions.Number_of_Patterns = patterns;
    Phase_Flags.Nph = phases;
    // A multi-pattern series takes its names from the control file even with one pattern. The
    // lookup uses at(), which throws when there are fewer data lines than patterns.
    const bool from_control = patterns > 1 || Multi_Pattern_Sequence;
    if (from_control) {
        for (int i = 1; i <= patterns; ++i) {
            Run_File_Names(i) = data_names.at(i - 1).first;
            Data_File_Extensions(i) = data_names.at(i - 1).second;
        }
    } else if (quarnel::Trimmed(Run_File_Names(1)).empty()) {
        ask_for_data_file();
    }
    if (patterns > 1) Open_Run_File(1000, 1, 1);

    for (int i = 1; i <= patterns; ++i) {
        Open_Run_File(5, i, 1);
        stop_on_error();
        // Cleared first, so that a data file without a chi2 line gives 0 and not the value of an
        // earlier run.
        Pattern_Block.Pattern_Chi2(i) = 0.0f;
        for (const auto& line : read_unit(4)) {
            std::istringstream words(line);
            std::string key;
            words >> key;
            if (key == "chi2") words >> Pattern_Block.Pattern_Chi2(i);
        }
        rt::Close_Unit(4);
        const std::string data = std::string(quarnel::Trimmed(Run_File_Names(i))) +
                                 std::string(quarnel::Trimmed(Data_File_Extensions(i)));
        // Pattern 1 alone is recorded, so the list has one entry for each run, however many
        // patterns it has.
        if (i == 1) Data_Files.push_back(data);
        rt::Write_Line(7, " => Data file: " + data);
        write_result(11, i, 1, 17, "prf of " + data);
        for (int p = 1; p <= phases; ++p)
            write_result(10, i, p, 16, "hkl " + std::to_string(p) + " of " + data);
    }
    const std::string code(quarnel::Trimmed(Run_File_Names(0)));
    const std::string data(quarnel::Trimmed(Run_File_Names(1)));
    for (int p = 1; p <= phases; ++p) {
        const std::string ph = std::to_string(p);
        write_result(24, 1, p, 29, "mic " + ph + " of " + data);
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the next step.
        std::ofstream(code + "_strain_" + ph + ".str") << "str " << ph << " of " << data << "\n";
        std::ofstream(code + "_size_" + ph + ".siz") << "siz " << ph << " of " << data << "\n";
        std::ofstream(code + "_" + ph + ".dis") << "dis " << ph << " of " << data << "\n";
    }

    // The end-of-run output rewrites the control file.
    std::ofstream zid(code + ".zid");
    for (const auto& line : control) {
        // In a series "data1 a_1 .dat" is written back as "data1 a_2 .dat", which is how the next
        // run comes to its files. Otherwise the line is kept as it was.
        if (Multi_Pattern_Sequence && Sequential_Mode == 1 && line.rfind("data", 0) == 0) {
            std::istringstream words(line);
            std::string key, name, extension;
            words >> key >> name >> extension;
            zid << key << " " << advanced(name) << " " << extension << "\n";
        } else {
            zid << line << "\n";
        }
    }
    // Earlier "refined" lines are copied back with the rest, so they add up to a history of the
    // series.
    zid << "refined " << std::string(quarnel::Trimmed(Run_File_Names(1))) << "\n";
    ++Runs;
    Write_Cpu_Time(2);
    rt::Close_Unit(7);
    rt::Close_Unit(8);
}

}  // namespace engine
