/*
 * Plays through one run without fitting anything: Run_Job reads keys from the control and data
 * files into a Job, fills the engine's arrays with a made-up pattern, and refine steps through the
 * cycles. Messages, stops and file units go through the engine's own calls, so the front end meets
 * them as in a run. The variables that Reset clears outlive a run, and tests read them afterwards.
 * Values move one way, from the Job into the engine's blocks, and refine then reads the cycle
 * limit and Ls2 back from those blocks, where they can change while it runs.
 */
#include "stand_in_run_job.h"

#include <cmath>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/cycle/run_job.h"
#include "engine/io/run_io.h"
#include "engine/output/final_listings.h"
#include "engine/storage/data_model.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_units.h"

namespace stand_in {

namespace rt = quarnel::runtime;

// Drops the hook as well as the counts, so a callback that captured one test's locals is not
// called during the next.
void Reset() {
    Runs = 0;
    Cycles_Run = 0;
    Data_Files.clear();
    Control_Lines.clear();
    Before_Message = nullptr;
}

namespace {

constexpr int Points = 400;
constexpr int Reflections = 12;

// The hook runs before the text is written, so whatever a test changes there is in place when the
// message goes out.
void say(const std::string& text) {
    if (Before_Message) Before_Message(text);
    engine::Write_Message(text);
}

// The hook gets the text without the number: a test waiting for cycle 2 has to count the calls or
// look at Current_Cycle.
void say(const std::string& text, int number) {
    if (Before_Message) Before_Message(text);
    engine::Write_Message_Num(text, number, 0.0f, 1);
}

// A failed open shows up in Engine_Error, not in a return value, so this has to follow the open it
// guards before the unit is read or written.
void stop_on_error() {
    if (engine::Engine_Error) engine::Show_Stop_Warning(engine::Engine_Error_Text, 1);
}

// Any status other than IO_OK ends the list, and an empty file gives an empty list.
std::vector<std::string> read_unit(int unit) {
    std::vector<std::string> lines;
    std::string line;
    while (rt::Read_Line(unit, line) == rt::IO_OK) lines.push_back(line);
    return lines;
}

// These values hold for every key that neither file names.
struct Job {
    int cycles = 3, ls2 = 4, phases = 2, patterns = 1;
    float temperature = 0.0f, chi2 = 1.5f;
    std::optional<std::string> fail;
    bool unplaced = false;
};

// Only the first word of a line is compared, and unknown words are passed over, so a title or a
// numeric record such as "0 5 0" does no harm. Run_Job calls this twice on one Job: a key in the
// data file replaces the value from the control file.
void read_keys(const std::vector<std::string>& lines, Job& job) {
    for (const auto& line : lines) {
        std::istringstream in(line);
        std::string key;
        in >> key;
        if (key == "cycles") in >> job.cycles;
        if (key == "ls2") in >> job.ls2;
        if (key == "phases") in >> job.phases;
        if (key == "patterns") in >> job.patterns;
        if (key == "temperature") in >> job.temperature;
        if (key == "chi2") in >> job.chi2;
        if (key == "unplaced") job.unplaced = true;
        if (key == "fail") {
            std::string rest;
            // The rest of the line keeps the blank after the key: "fail no data" stores " no
            // data". A bare "fail" stores an empty text, which still counts as a failure because
            // the optional is set.
            std::getline(in, rest);
            job.fail = rest;
        }
    }
}

// Two peaks per phase on a flat background of 100 from 10 to 90 degrees; the calculated
// profile (without background) starts at 60 % of the observed peaks and grows each cycle.
void fill_pattern(const Job& job) {
    using engine::Point_Arrays;
    // A former run in the same process may have left its arrays, so they go first. The limits are
    // set before the new allocation and are one above the highest index the loops below use.
    engine::Deallocate_Refinement_Arrays();
    engine::Dimensions.MaxPOINT = Points + 1;
    engine::Dimensions.MaxREFLX = Reflections + 1;
    engine::Dimensions.MaxPARAM = 20;
    engine::Dimensions.MaxOVERL = 8;
    engine::Allocate_Refinement_Arrays();
    auto& pb = engine::Pattern_Block;
    pb.NPTS(1) = Points;
    pb.Plot_Start(1) = 10.0f;
    pb.Plot_End(1) = 90.0f;
    pb.Uni(1) = 0;
    pb.Ls2(1) = job.ls2;
    pb.Sample_Temperature(1) = job.temperature;
    engine::Phase_Flags.Nph = job.phases;
    int r = 0;
    for (int k = 1; k <= job.phases; ++k) {
        // Integer division: 2 phases get 6 reflections each, 5 phases get 2 each and r ends at 10.
        // With no phases the loop body, and so the division, is not reached.
        pb.Phase_Refl_Count(k, 1) = Reflections / job.phases;
        for (int j = 0; j < Reflections / job.phases; ++j) {
            ++r;
            // r runs on across the phases while k shifts each phase by a degree. With two phases,
            // reflection 1 lies at 22, 6 at 52, 7 at 59 and 12 at 89, all within the plotted
            // range.
            engine::Reflection_Arrays.REFS(r, engine::refs_column::profile::Position, 1) =
                15.0f + 6.0f * r + k;
            engine::Reflection_Arrays.REFS(r, engine::refs_column::profile::D_Spacing, 1) = 2.0f;
            // Puts the phase number above the low 27 bits, which stay zero: phase 2 gives
            // 268435456. The product fits an int up to k = 15.
            engine::Reflection_Arrays.IREFS(r, 1) = k * (1 << 27);
        }
    }
    for (int i = 1; i <= Points; ++i) {
        // Steps of 0.2 degrees: point 1 is at 10.0 and point 400 at 89.8.
        const float x = 10.0f + 0.2f * (i - 1);
        float peaks = 0.0f;
        for (int j = 1; j <= r; ++j) {
            const float d =
                (x - engine::Reflection_Arrays.REFS(j, engine::refs_column::profile::Position, 1)) /
                0.4f;
            peaks += 800.0f * std::exp(-d * d);
        }
        Point_Arrays.TXV(i, 1) = x;
        Point_Arrays.BK(i, 1) = 100.0f;
        Point_Arrays.Y(i, 1) = 100.0f + peaks;
        Point_Arrays.YC(i, 1) = 0.6f * peaks;
    }
}

// The cycles with the engine's messages in the engine's order: the cycle's head, the sums, the
// report (a line on the listing and the chi-square), then the live plot and the request check
// as the first pattern's Ls2 asks for them once the report is written.
void refine(const Job& job) {
    using engine::Point_Arrays;
    // NCY is read again on each pass, so a limit changed during a cycle takes effect at once.
    for (int cycle = 1; cycle <= engine::Run_Controls.NCY; ++cycle) {
        engine::Run_Controls.Current_Cycle = cycle;
        say("   ");
        say(" ===================>>> CYCLE:", cycle);
        say("   ");
        // Closes half of the remaining gap, so the calculated peaks go from 60 % of the observed
        // ones to 80, 90 and 95 % after three cycles.
        for (int i = 1; i <= Points; ++i)
            Point_Arrays.YC(i, 1) +=
                0.5f * (Point_Arrays.Y(i, 1) - Point_Arrays.BK(i, 1) - Point_Arrays.YC(i, 1));
        say(" Solving L.S. equations...");
        say(" Writing results for cycle", cycle);
        rt::Write_Line(7, " => CYCLE No.: " + std::to_string(cycle));
        // Falls with the cycle number: 1.5 gives 1.5, 0.75 and 0.5 over three cycles.
        engine::Pattern_Block.Pattern_Chi2(1) = engine::Run_Controls.Global_Chi2 =
            job.chi2 / static_cast<float>(cycle);
        // The hook is called by hand because say has no form that takes a real number.
        if (Before_Message) Before_Message(" => Global user-weigthed Chi2 (Bragg contrib.): ");
        engine::Write_Message_Num(" => Global user-weigthed Chi2 (Bragg contrib.): ", 0,
                                  engine::Run_Controls.Global_Chi2, 2);
        // Set before the plot and the request check, so a run that ends in either still counts
        // this cycle.
        Cycles_Run = cycle;
        const int ls2 = engine::Pattern_Block.Ls2(1);
        // A copy, so neither call below can alter the loop's own counter.
        int count = cycle;
        if (std::abs(ls2) == 4) engine::Refresh_Live_Plot(count);
        if (ls2 == -4) engine::Check_Run_Request(count);
        // Only a limit below the current cycle counts as a forced end: NCY = 1 during cycle 2
        // gives the messages, while NCY = 2 lets the loop finish without them.
        if (engine::Run_Controls.NCY < count) {
            say(" Termination forced by user at cycle", cycle);
            say(" The program proceeds with final calculations");
            break;
        }
    }
}

}  // namespace

}  // namespace stand_in

namespace engine {

void Run_Job(int mode, std::optional<int>) {
    using namespace stand_in;
    // Counted before any file is opened, so a run that stops at once is still seen.
    ++Runs;
    // The real run clears the error state with the job's defaults before it reads the job.
    Engine_Error = false;
    Engine_Error_Text.clear();
    Write_Cpu_Time(1);
    Open_Run_File(mode == 1 ? -1 : 1, 1, 1);
    stop_on_error();
    Open_Run_File(2, 1, 1);
    stop_on_error();
    say(" => Reading control file *.ZID ...");
    Control_Lines = read_unit(1);
    rt::Close_Unit(1);
    Job job;
    read_keys(Control_Lines, job);
    Dimensions.Number_of_Patterns = job.patterns;
    // Decided from the control file alone: a "patterns" key in the data file is read too late to
    // change this.
    if (job.patterns > 1) Open_Run_File(1000, 1, 1);

    Open_Run_File(5, 1, 1);
    stop_on_error();
    // What was opened as file 5 is read from unit 4, just as file 11 below is written on unit 17:
    // the two numberings differ.
    const std::vector<std::string> data = read_unit(4);
    rt::Close_Unit(4);
    // Recorded before the failure check, so a run stopped by "fail" still lists its data file.
    Data_Files.push_back(std::string(quarnel::Trimmed(Run_File_Names(1))) +
                         std::string(quarnel::Trimmed(Data_File_Extensions(1))));
    read_keys(data, job);
    // A "fail" from either file takes effect here, after both are read and before the first cycle.
    if (job.fail) Show_Stop_Warning(*job.fail, 1);
    rt::Write_Line(7, " => Data file: " + Data_Files.back());

    fill_pattern(job);
    engine::Run_Controls.NCY = job.cycles;
    engine::Pattern_Block.Job(1) = 0;
    refine(job);
    say(" ");
    say(" => Final calculations and output files");

    Open_Run_File(11, 1, 1);
    stop_on_error();
    rt::Write_Line(17, "profile of " + Data_Files.back());
    rt::Close_Unit(17);
    Write_Cpu_Time(2);
    rt::Close_Unit(7);
    rt::Close_Unit(8);
    // The refined control file could not take its place as the job was given free: the run
    // leaves its name to the front end.
    if (job.unplaced)
        Control_File_Not_Written = std::string(quarnel::Trimmed(Run_File_Names(0))) + ".zid";
}

}  // namespace engine
