// The run driver: settings, input, passes of the search schedule, the end of the run and the
// ordered listing.
#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>

#include "ganterix.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_units.h"

namespace ganterix {

namespace {

// The start of the run's clock: elapsed times come from a clock that only goes forward.
std::chrono::steady_clock::time_point run_clock = std::chrono::steady_clock::now();

void Banner() {
    const char* const lines[] = {"",
                                 "       **********************************************",
                                 "       **    Program GANTERIX06 (ver. 10 Nov. 2007)  **",
                                 "       **   POWDER PATTERN INDEXING WITH THE       **",
                                 "       **            DICHOTOMY METHOD              **",
                                 "       **                                          **",
                                 "       **                                          **",
                                 "       **********************************************",
                                 "",
                                 "                         November 2007",
                                 ""};
    for (const char* line : lines) Print_Line(line);
}

// Writes the limits to the listing in one of three layouts. The monoclinic search takes
// precedence, because its table adds the beta range; the other searches named here share a table
// of edges and volumes, and with none of them selected just the volume limits appear. Run_Pass
// calls it in the first pass, after the limits are restored.
void Limits_Block() {
    const std::string title = Blanks(4) + Repeat('-', 3) + "----  PARAMETER LIMITS  ----" +
                              Repeat('-', 4) + Blanks(5) + Repeat('-', 5) +
                              "---  VOLUME LIMITS  ---" + Repeat('-', 6);
    const std::string empty_row =
        Blanks(4) + "|" + Blanks(33) + "|" + Blanks(5) + "|" + Blanks(32) + "|";
    const std::string v_min_row =
        Blanks(2) + "VOLUME MINIMUM =" + Fmt_F(job.v_min, 8, 2) + " A**3 |";
    const std::string v_max_row =
        Blanks(2) + "VOLUME MAXIMUM =" + Fmt_F(job.v_max_input, 8, 2) + " A**3 |";
    const std::string closing = Blanks(4) + Repeat('-', 35) + Blanks(5) + Repeat('-', 34);
    listing.Line("");
    listing.Line(Blanks(21) + Repeat('*', 42));
    if (job.search_monoclinic == 1) {
        listing.Line("");
        listing.Line(title);
        listing.Line(empty_row);
        // The pad evens out the units so that the left cell stays 33 characters wide: 4 + 14 + 8 +
        // 2 + 5 for " A" and 4 + 14 + 8 + 5 + 2 for " Deg.". A longer name or unit needs a smaller
        // pad.
        auto row = [&](const char* name, float value, const char* unit, int pad,
                       const std::string& right) {
            listing.Line(Blanks(4) + "|" + Blanks(4) + name + Fmt_F(value, 8, 2) + unit +
                         Blanks(pad) + "|" + Blanks(5) + "|" + right);
        };
        row("A MAXIMUM    =", job.a_max, " A", 5, Blanks(32) + "|");
        row("B MAXIMUM    =", job.b_max, " A", 5, v_min_row);
        row("C MAXIMUM    =", job.c_max, " A", 5, Blanks(32) + "|");
        row("BETA MINIMUM =", job.beta_min, " Deg.", 2, v_max_row);
        row("BETA MAXIMUM =", job.beta_max, " Deg.", 2, Blanks(32) + "|");
        listing.Line(empty_row);
        listing.Line(closing);
        listing.Line("");
    } else if (job.search_cubic == 1 || job.search_tetragonal == 1 || job.search_hexagonal == 1 ||
               job.search_orthorhombic == 1) {
        listing.Line(title);
        auto edge = [&](const char* name, float value) {
            listing.Line(Blanks(4) + "|" + Blanks(8) + name + Fmt_F(value, 6, 2) + " A" +
                         Blanks(6) + "|" + Blanks(5) + "|" + Blanks(32) + "|");
        };
        auto volume = [&](const std::string& right) {
            listing.Line(Blanks(4) + "|" + Blanks(33) + "|" + Blanks(5) + "|" + right);
        };
        edge("A MAXIMUM =", job.a_max);
        volume(v_min_row);
        edge("B MAXIMUM =", job.b_max);
        volume(v_max_row);
        edge("C MAXIMUM =", job.c_max);
        listing.Line(closing);
        listing.Line("");
    } else {
        listing.Line("");
        listing.Line(Blanks(22) + Repeat('-', 9) + "---  VOLUME LIMITS  ---" + Repeat('-', 8));
        listing.Line(Blanks(22) + "|" + Blanks(3) + " VOLUME MINIMUM =" + Fmt_F(job.v_min, 8, 2) +
                     " A**3" + Blanks(5) + "|");
        listing.Line(Blanks(22) + "|" + Blanks(3) + " VOLUME MAXIMUM =" +
                     Fmt_F(job.v_max_input, 8, 2) + " A**3" + Blanks(5) + "|");
        listing.Line(Blanks(22) + Repeat('-', 40));
        listing.Line("");
    }
    listing.Line(Blanks(30) + "WAVELENGTH =" + Fmt_F(job.wavelength, 9, 6) + " A");
    listing.Line("");
    listing.Line(Blanks(2) + "LOWER FIGURE OF MERIT REQUIRED FOR PRINTED SOLUTION(S) :  M(" +
                 Fmt_I(job.n_lines, 3) + ") = " + Fmt_F(job.fom_min, 5, 1));
    // The sign of n_imp is a switch and its size is the limit: -2 prints as "(-) 2". Run_Pass
    // turns the same sign into unindexed_stepwise.
    const std::string unindexed =
        Blanks(1) + "MAXIMUM NUMBER OF ACCEPTED UNINDEXED LINES AMONG THE FIRST " +
        Fmt_I(job.n_lines, 2) + (job.n_imp < 0 ? " INPUT LINES: (-)" : " INPUT LINES:") +
        Fmt_I(std::abs(job.n_imp), 2);
    listing.Line(unindexed);
    Print_Line(unindexed);
}

void Pass_Boxes(int pass, int passes, bool fallback) {
    if (pass == 1) {
        listing.Line("");
        listing.Line(Blanks(12) + Repeat('*', 60));
        listing.Line(Blanks(12) + "**" + Blanks(56) + "**");
        listing.Line(Blanks(12) + "**  ATTENTION  : VOS DONNEES SONT-ELLES IRREPROCHABLES ?  **");
        listing.Line(Blanks(12) + "**  WARNING    : ARE YOUR DATA IRREPROACHABLE ?           **");
        listing.Line(Blanks(12) + "**" + Blanks(56) + "**");
        listing.Line(Blanks(12) + Repeat('*', 60));
        listing.Line("");
    }
    listing.Line("");
    listing.Line("");
    listing.Line(job.extended_search == 1
                     ? Blanks(2) +
                           "  SELECTED OPTION  =====>  GANTERIX06 WITH EXTENDED (EXHAUSTIVE) SEARCH"
                     : Blanks(2) + "SELECTED OPTION  =====>  GANTERIX04");
    listing.Line("");
    listing.Line("");
    // The fallback pass runs with a zero shift, so it has to be named in the condition for its
    // heading to appear. In that pass the pass number and the total are equal, for example "3
    // (3/3)".
    if (job.zero_shift != 0 || fallback) {
        listing.Line("");
        listing.Line(Blanks(6) + Repeat('=', 71));
        if (fallback) listing.Line(">>>>  NO SOLUTION WITH THE ESTIMATED ZERO-POINT SHIFT:");
        listing.Line(">>>>  SEARCH OF SOLUTIONS WITH A ZERO ERROR ON INPUT DATA =" +
                     Fmt_F(job.zero_shift, 6, 3) + " Deg. 2Theta");
        listing.Line("");
        listing.Line(">>>>    " + Blanks(24) + "Search No. " + Fmt_I(pass, 1) + " (" +
                     Fmt_I(pass, 1) + "/" + Fmt_I(passes, 1) + ")");
        listing.Line(Blanks(6) + Repeat('=', 71));
        listing.Line("");
    }
    if (job.zero_failed) {
        listing.Line("");
        listing.Line("");
        listing.Line("");
        listing.Line(Blanks(10) + "THE SEARCH OF A ZERO-POINT SHIFT IS UNSUCCESSFUL. ");
        listing.Line("");
        listing.Line("");
    }
}

// One search pass: the limits and lines as read, the pass's zero shift applied to the lines, the
// checks, the listing's pass header and the search schedule.
void Run_Pass(const Indexing_Job& saved, int pass, int passes, float shift, bool fallback) {
    // Restored field by field, so the rest of job carries over from the previous pass. A field
    // that a pass modifies and the next must see as read has to be added to this list. Restoring
    // the lines first also keeps the shift of one pass from adding to that of another.
    job.a_max = saved.a_max;
    job.b_max = saved.b_max;
    job.c_max = saved.c_max;
    job.v_min = saved.v_min;
    job.v_max_input = saved.v_max_input;
    job.beta_min = saved.beta_min;
    job.beta_max = saved.beta_max;
    job.eps = saved.eps;
    job.err_max = saved.err_max;
    job.step[1] = saved.step[1];
    job.d_obs = saved.d_obs;
    job.d_err = saved.d_err;
    job.tt_obs = saved.tt_obs;
    job.q_obs = saved.q_obs;
    job.q_err = saved.q_err;
    job.n_search = saved.n_search;
    job.v_estimate = saved.v_estimate;
    trial.final_is_level7 = true;
    trial.unrefined = false;
    job.zero_shift = shift;
    // With a shift of 0 the lines stay as they were converted, which is what the fallback pass
    // relies on.
    if (job.zero_mode != 0 && job.zero_shift != 0) {
        Apply_Zero_Shift(job.zero_shift);
        // A known shift was checked with the input; an estimated one may carry a line beyond
        // what the searches hold.
        for (int i = 1; i <= job.n_read; ++i) {
            const Converted_Line c{job.tt_obs[i], job.d_obs[i], job.d_err[i], job.q_obs[i],
                                   job.q_err[i]};
            // The range is tested in negated form so that a 2-theta that is not a number is
            // rejected too. Line_Out_Of_Range is asked just for lines within the range, and a null
            // pointer from it means no objection.
            const char* why = !(c.tt > 0 && c.tt < 180)
                                  ? "2-theta must be above 0 and below 180 degrees"
                                  : Line_Out_Of_Range(c);
            if (why != nullptr)
                Fail_Run({" ! With the zero-point shift of " +
                          std::string(quarnel::Trimmed(Fmt_F(shift, 10, 4))) +
                          " deg. 2-theta, line " + std::to_string(i) + ": " + why});
        }
    }
    // The empty list adds no message here; the call ends the run with the failure status.
    if (!Check_First_Lines()) Fail_Run({});
    Build_Integer_Lists();
    if (pass == 1) Limits_Block();
    Set_Q_Margins();
    // The density is used when weight, density and its error are all given: 300, 1.5 and 0.02
    // multiply to 9 and select mode 2, while a zero in any of them selects mode 1.
    job.density_mode = job.mol_weight * job.density * job.density_err > 1e-4f ? 2 : 1;
    if (job.density_mode == 2) {
        job.mol_volume = job.mol_weight / 0.602253f;
        // The highest density gives the smallest volume. For a weight of 300 and a density of 1.5
        // +- 0.02, mol_volume is about 498.1 and the bounds are about 327.7 and 336.6. The error
        // has to stay below the density, or the upper bound is no longer a positive number.
        job.vol_per_z_min = job.mol_volume / (job.density + job.density_err);
        job.vol_per_z_max = job.mol_volume / (job.density - job.density_err);
        listing.Line(Blanks(2) + "MOLECULAR WEIGHT =" + Fmt_F(job.mol_weight, 9, 4) + Blanks(2) +
                     "MEASURED DENSITY =" + Fmt_F(job.density, 8, 4) + " +- " +
                     Fmt_F(job.density_err, 7, 4) + " G CM(-3)");
    }
    Pass_Boxes(pass, passes, fallback);
    // At least one line must remain that a solution has to explain; 20 lines with 20 tolerated
    // would let any cell pass.
    if (job.n_lines - job.unindexed_limit <= 0)
        Fail_Run({"  The number of tolerated lines is equal or greater than",
                  "  the number of input lines !!"});
    // Marks how many bytes the listing holds before the search starts. End_Of_Task copies
    // everything up to this mark, unsorted, as the opening of the ordered listing. A later pass
    // overwrites the mark.
    store.listing_start = listing.bytes;
    job.v_max = job.v_max_input;
    // Each level halves the step of the one before: from 0.4 the steps run 0.2, 0.1, 0.05 and so
    // on down to 0.00625 at level 7.
    for (int k = 2; k <= 7; ++k)
        job.step[k] = job.step[1] / std::pow(2.0f, static_cast<float>(k - 1));
    job.unindexed_stepwise = job.n_imp < 0 ? 1 : 0;
    Run_Search_Schedule();
}

// Returns the number of solution lines.
int Show_Condensed_Results() {
    const std::string name = Job_Stem() + ".ucp";
    // A results file that could not be written reads as one without its header.
    std::FILE* file = std::fopen(name.c_str(), "rb");
    Print_Line("");
    // Must match the number of lines Write_Results_Header writes: six, plus the WAVE line when
    // wavelengths were given. A change there without one here would show a header line as a
    // solution or swallow the first solution.
    const int header = job.wave_given ? 7 : 6;
    // Returns false when nothing at all could be read, which includes a file that did not open. An
    // empty line still counts as read, and a last line without a line end is returned as well. The
    // line end itself is dropped.
    auto read_line = [&](std::string& line) {
        line.clear();
        int c;
        bool any = false;
        while (file != nullptr && (c = std::fgetc(file)) != EOF) {
            any = true;
            if (c == '\n') break;
            line.push_back(static_cast<char>(c));
        }
        return any;
    };
    std::string line;
    for (int i = 0; i < header; ++i) {
        if (!read_line(line)) {
            if (file != nullptr) std::fclose(file);
            Print_Line("ERROR IN READING THE " + name + " FILE !");
            throw Program_Stop{failure_status};
        }
    }
    // Each line after the header counts as one solution. The title is printed when the first one
    // turns up, so an empty result shows just the message below. Run uses the count to decide
    // whether the follow-up files are offered.
    int solutions = 0;
    while (read_line(line)) {
        if (solutions == 0) {
            Print_Line(Repeat('=', 125));
            Print_Line("");
            Print_Line(Blanks(20) + " G A N T E R I X 0 4    S O L U T I O N (S)");
            Print_Line("");
            Print_Line(
                "    a(A)    b(A)    c(A)    alfa    beta    gama   symmetry  Volume(A3)   "
                "zero_shift       M(N)       F(N)       N     IMP");
            Print_Line("");
        }
        ++solutions;
        Print_Line(line);
    }
    if (solutions == 0) {
        Print_Line("                ! N O   S O L U T I O N !");
        Print_Line("");
    } else {
        Print_Line("");
        Print_Line("");
        Print_Line(Repeat('=', 125));
        Print_Line("");
    }
    std::fclose(file);
    return solutions;
}

// The head of the condensed results: the names, the instrument, the wavelengths when the
// input gave them, the column titles and the rule.
void Write_Results_Header(const std::string& stem) {
    ucp.Line(" GANTERIX CONDENSED RESULTS: ");
    ucp.Line("   . input  file: " + std::string(quarnel::Trimmed(job.input_name)));
    ucp.Line("   . output file: " + stem + ".ind");
    ucp.Line("   . INSTRM:" + Fmt_I(job.instrument, 3));
    // Show_Condensed_Results skips one header line more when this one is present, so both must
    // test the same flag.
    if (job.wave_given)
        ucp.Line("   . WAVE:  " + (" " + Fmt_F(job.lambda1, 8, 5)) +
                 (" " + Fmt_F(job.lambda2, 8, 5)) + (" " + Fmt_F(job.ratio, 8, 5)));
    ucp.Line(
        "    a(A)    b(A)    c(A)    alfa    beta    gama   symmetry   Volume(A3)  zero_shift "
        "      M(N)       F(N)       N     IMP");
    ucp.Line(Repeat('-', 125));
}

// Carries one job from settings to finished files. Input is read and checked first, then the
// output files are opened, the lines converted, the passes run, and the files closed and
// reordered. A failure on the way leaves by an exception that Main_Dichotomy_Indexing catches, so
// steps placed later are skipped.
void Run() {
    Read_Indexing_Settings();
    Banner();
    Get_Input_File_Name();
    const std::string stem = Job_Stem();
    // A folder opens as a stream too, and would read as an empty file.
    std::FILE* input = quarnel::runtime::File_Exists(std::string(quarnel::Trimmed(job.input_name)))
                           ? std::fopen(std::string(quarnel::Trimmed(job.input_name)).c_str(), "rb")
                           : nullptr;
    if (input == nullptr) Report_File_Error(job.input_name, 0);
    // Closes the input on each way out of Run, including the exceptions thrown by Fail_Run and by
    // the end of the task.
    struct Closer {
        std::FILE* f;
        ~Closer() {
            if (f != nullptr) std::fclose(f);
        }
    } closer{input};
    job.line_counter = 0;
    Print_Line("");
    Print_Line(" . input file        : " + std::string(quarnel::Trimmed(job.input_name)));
    Print_Line(" . output file       : " + stem + ".ind");
    Print_Line("");
    Print_Line(Repeat('-', 80));
    Print_Line("");
    Print_Line("");
    store.count = 0;
    trial.final_is_level7 = true;
    trial.unrefined = false;

    // The inputs are read and checked whole before anything is written.
    Read_Indexing_Input(input);
    // The background points are needed just for a ZID file. They are read when one was asked for,
    // and also when no choice was given, since the question may still be put after the search.
    if (job.instrument >= 0 && (!settings.zid_choice_given || settings.create_ZID_input_file))
        Read_Background_Points(stem);
    // The condensed results first: a listing that cannot be made then leaves nothing behind.
    if (!ucp.Open(stem + ".ucp")) Report_File_Error(stem + ".ucp", 0);
    if (!listing.Open(stem + ".ind")) Report_File_Error(stem + ".ind", 0);
    Write_Results_Header(stem);
    job.half_wavelength = job.wavelength / 2;
    job.step[1] = 0.4f;
    job.q_scale = 1e8f;
    job.n_lines = job.n_search;
    store.n_found = 0;

    listing.Line("1");
    listing.Line(Blanks(7) + Repeat('-', 68));
    listing.Line(Blanks(7) + "| " + job.title + " |");
    listing.Line(Blanks(7) + Repeat('-', 68));
    // Started after the settings and the input have been read, so the reported time leaves out any
    // wait for the user to name a file.
    Start_Run_Clock();
    Convert_Observations();
    const Zero_Plan plan = Plan_Zero_Passes();
    // Has to be set before the first pass, because Pass_Boxes reports an unsuccessful zero search
    // from this flag.
    job.zero_failed = plan.zero_failed;

    // The state every pass starts from: the limits as read and the lines as converted, to which
    // the pass applies its own shift.
    const Indexing_Job saved = job;
    // The first pass takes shift1 and any later one shift2. Solutions of all passes gather in the
    // same store, whose count is not reset between them.
    for (int pass = 1; pass <= plan.n_passes; ++pass)
        Run_Pass(saved, pass, plan.n_passes, pass == 1 ? plan.shift1 : plan.shift2, false);
    // An estimate can come from chance pairs of lines: when the shifts it gave index nothing,
    // the lines are searched once more as they were measured.
    if (job.zero_mode != 0 && !plan.zero_failed && store.count == 0) {
        const int pass = plan.n_passes + 1;
        Run_Pass(saved, pass, pass, 0.0f, true);
        const std::string outcome =
            store.count > 0
                ? " THE SOLUTION(S) WERE FOUND BY SEARCH No. " + Fmt_I(pass, 1) +
                      ", WITH A ZERO ERROR OF 0 ; NONE WITH THE ESTIMATED ZERO-POINT SHIFT"
                : " NO SOLUTION WITH THE ESTIMATED ZERO-POINT SHIFT NOR WITH A ZERO ERROR OF 0";
        listing.Line("");
        listing.Line(outcome);
        listing.Line("");
        Print_Line("");
        Print_Line(outcome);
    }

    Write_Total_Time();
    // The two marks enclose the references block, which End_Of_Task copies as the closing part.
    // The time line is written before the first mark and so lies outside that span.
    store.trailer_start = listing.bytes;
    Write_References_Block();
    store.trailer_end = listing.bytes;
    // Must come before Show_Condensed_Results, which reads the .ucp file back from disk and needs
    // it closed and in place.
    if (!End_Of_Task()) throw Program_Stop{failure_status};
    std::string file_part, directory;
    Split_At_Last_Backslash(job.input_name, file_part, directory);
    Print_Line("");
    Print_Line("");
    Print_Line(Blanks(10) + " >>>>> PLEASE READ THE GANTERIX OUTPUT FILE: " +
               file_part.substr(0, Stem_Length(file_part)) + ".ind" + " <<<<<");
    Print_Line("");
    Print_Line("");
    if (Show_Condensed_Results() > 0) {
        if (job.instrument >= 0) Ask_ZID_Creation(stem);
        Write_Crysfire_Files(stem);
    }
    // Reached just by a run that came to its end; one that stopped with an exception does not
    // write its settings.
    Write_Indexing_Settings();
}

}  // namespace

void Start_Run_Clock() {
    run_clock = std::chrono::steady_clock::now();
}

// Seconds since the last Start_Run_Clock, or since the program's start-up if that was not called.
double Elapsed_Time() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - run_clock).count();
}

// Does not return: callers rely on the exception to leave the run, and put no return or cleanup
// after the call. The reason goes to both the screen and the listing.
void Fail_Run(const std::vector<std::string>& reason) {
    for (const std::string& line : reason) {
        Print_Line(line);
        listing.Line(line);
    }
    throw Program_Stop{failure_status};
}

void Write_Total_Time() {
    const std::string line =
        Blanks(2) + "--- T O T A L   CALCULATION TIME : " + Fmt_F(Elapsed_Time(), 10, 3) + " SEC";
    listing.Line(line);
    Print_Line("");
    Print_Line(line);
}

void Write_References_Block() {
    listing.Line("");
    listing.Line(Blanks(8) + "GANTERIX04 : USEFUL REFERENCES");
    listing.Line(Blanks(8) + Repeat('-', 8));
    listing.Line(Blanks(10) + "* D. Louer and M. Louer, J. Appl. Cryst. 5 (1972) 271-275.");
    listing.Line(Blanks(10) + "* D. Louer and R. Vargas, J. Appl. Cryst. 15 (1982) 542-545.");
    listing.Line(Blanks(10) + "* A. Boultif and D. Louer, J. Appl. Cryst. 24 (1991) 987-993.");
}

// Closes the listing and the condensed results, reads the listing back, and writes a second
// listing with the solution blocks sorted by merit. It works from the byte positions noted in
// store during the run. A failure is reported on the screen and returned as false, which Run turns
// into a failed stop.
bool End_Of_Task() {
    const std::string name = std::string(quarnel::Trimmed(job.input_name));
    const std::size_t stem_length = Stem_Length(name);
    if (stem_length < name.size()) {
        // The three characters after the dot become "ord"; a longer extension keeps the rest.
        store.ordered_name = name;
        // Examples: "data.dat" gives "data.ord", "data.powder" gives "data.ordder", and the short
        // "data.x" has its one character replaced and two appended.
        for (std::size_t i = 0; i < 3; ++i) {
            if (stem_length + 1 + i < store.ordered_name.size())
                store.ordered_name[stem_length + 1 + i] = "ord"[i];
            else
                store.ordered_name.push_back("ord"[i]);
        }
    } else {
        store.ordered_name = name + ".ord";
    }
    const std::string listing_name = name.substr(0, stem_length) + ".ind";
    // A listing not written whole leaves the file of an older run in its place: the ordered
    // listing is not made from that.
    if (!listing.Close()) {
        Print_Line("");
        Print_Line(" Error in reading at end of task !");
        Print_Line(" => " + store.ordered_name + " is left as it was: " + listing_name +
                   " could not be written");
        // The condensed results are dropped along with the listing, so that they do not replace
        // those of an older run.
        ucp.Abandon();
        return false;
    }
    // The condensed results go into place before the ordered listing is made: a run that
    // cannot write them leaves the ordered listing as it was.
    if (!ucp.Close()) {
        Print_Line("");
        Print_Line(" ! ERROR WRITING THE " + ucp.name + " FILE !");
        return false;
    }
    // Only a file is read back: a device in the listing's place (a full disk's stand-in)
    // would give bytes without end.
    std::ifstream in;
    if (quarnel::runtime::File_Exists(listing_name)) in.open(listing_name, std::ios::binary);
    // Read in binary, because the stored positions count bytes and a line-end translation would
    // shift them.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && bytes.empty()) {
        Print_Line("");
        Print_Line(" Error in reading at end of task !");
        return false;
    }
    std::string out;
    bool failed_read = false;
    // Bytes p+1..q, counted from 1.
    auto copy = [&](long from, long to) {
        // Both ends are included: copy(3, 5) appends three bytes starting at index 2. A span with
        // its end before its start adds nothing, and one that runs past the file is cut short and
        // remembered as a failed read.
        if (from < 1) from = 1;
        if (to > static_cast<long>(bytes.size())) {
            failed_read = true;
            to = static_cast<long>(bytes.size());
        }
        if (to >= from)
            out.append(bytes, static_cast<std::size_t>(from - 1),
                       static_cast<std::size_t>(to - from + 1));
    };
    std::vector<int> idx(store.count + 1);
    for (int i = 1; i <= store.count; ++i) idx[i] = i;
    // Sorts indices rather than the store, so merits and block positions stay paired. Merits 10,
    // 30, 20 give the order 2, 3, 1. With no solutions or a single one the loops do nothing.
    for (int i = 1; i <= store.count - 1; ++i)
        for (int j = i + 1; j <= store.count; ++j)
            if (store.merit[idx[j]] > store.merit[idx[i]]) std::swap(idx[i], idx[j]);
    copy(1, store.listing_start);
    for (int i = 1; i <= store.count; ++i) {
        // i is the rank printed in the heading, s the place of the solution in the order in which
        // it was stored.
        const int s = idx[i];
        const std::string head =
            "        SOLUTION NUMBER " + Fmt_I(i, 3) + " /" + Fmt_I(store.count, 3) + "\n";
        out += head;
        copy(store.block_start[s], store.block_end[s]);
        out += Blanks(36) + Repeat('-', 9) + "\n\n";
        out += "\n\n ";
    }
    // The closing part without the empty line that opens it (one line-end byte here).
    copy(store.trailer_start + 2, store.trailer_end);
    const bool write_failed =
        quarnel::runtime::Replace_File(store.ordered_name, out) != quarnel::runtime::IO_OK;
    if (failed_read) {
        Print_Line("");
        Print_Line(" Error in reading at end of task !");
        return false;
    }
    if (write_failed) {
        Print_Line("");
        Print_Line(" Error in writing at end of task !");
        Print_Line(" => " + quarnel::runtime::IO_Message);
        return false;
    }
    return true;
}

// The state of a run lives in globals, so a second run in the same process would otherwise inherit
// solutions, candidates and settings from the first. New global state that a run changes belongs
// here too.
void Reset_Run_State() {
    job = Indexing_Job{};
    for (auto& level : candidates.list)
        for (auto& line : level) line.clear();
    candidates.unindexed.fill(0);
    limits = Search_Limits{};
    trial = Trial_Cell{};
    store = Solution_Store{};
    settings = Indexing_Settings{};
    solution = Solution_Record{};
    background = Background_Points{};
    irf = IRF_Parameters_Record{};
    irf_read = false;
    user_uvw.fill(0);
    uvw_found = false;
    listing.Abandon();
    ucp.Abandon();
    // The marks in store are taken from these counters, so they have to start at zero together
    // with the new files.
    listing.bytes = ucp.bytes = 0;
}

// Runs one job and returns its status instead of ending the process. Program_Stop is the one
// exception caught here; others pass on to the caller.
int Main_Dichotomy_Indexing(const std::vector<std::string>& arguments) {
    Reset_Run_State();
    command_arguments = arguments;
    int status = 0;
    try {
        Run();
    } catch (const Program_Stop& stop) {
        // A stop may also carry status 0; the condensed results are then kept and closed below
        // like those of a full run.
        status = stop.status;
        // A run that fails leaves the condensed results as they were; its listing, begun once
        // the inputs were read, ends with the reason.
        if (status != 0) ucp.Abandon();
    }
    // After a full run End_Of_Task has already closed both files; these calls matter for a run
    // that stopped before it. Their results do not change the status.
    listing.Close();
    ucp.Close();
    std::fflush(stdout);
    return status;
}

}  // namespace ganterix
