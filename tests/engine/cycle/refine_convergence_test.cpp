// Convergence as a user meets it, through whole runs of real jobs: each example and the PbSO4
// laboratory X-ray job converge at their Rwp or lower, and a second run started from the control
// file the first one wrote finds nothing lower; the same jobs run on every vector path of the
// processor end at the same Rwp and values. Fits that cannot be had never end with "Convergence
// reached" and a normal end.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "engine/cycle/run_cycles.h"
#include "engine/cycle/run_job.h"
#include "engine/intensities/reliability_factors.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "engine/support/run_endings.h"
#include "numerics/vector_path.h"
#include "objective_check.h"
#include "support/console_files.h"
#include "support/run_code.h"

namespace {

namespace fs = std::filesystem;
using namespace engine;

struct Job {
    const char* folder;
    const char* code;
    const char* data;
    float rwp;  // the job's Rwp (per cent, not corrected for background) to reach
    // The cycles to reach it in, with the shipped Ias and with Ias 0: those the step rule of a
    // Marquardt factor moved tenfold took (the line-profile standard's 50 and the time-of-flight
    // job's 40 are their own NCY).
    int cycles, cycles_ias0 = 0;
    // Its best point has peak widths at their floor: the run may end there without claiming
    // convergence, naming them (engine/support/run_endings.h).
    bool floored = false;
};

// The jobs and the Rwp each reached when its refinement was checked against its reference (the
// line-profile standard's: the bar an independent fit, at 5.69 %, sets it).
const Job Jobs[] = {
    {"garnet", "garnet", "garnet.raw", 4.37f, 10},
    {"fap", "fap", "FAP.XRA", 9.21f, 13},
    {"fap", "fap_rigid", "FAP.XRA", 9.22f, 13},
    {"fap", "fap_tls", "FAP.XRA", 9.22f, 13},
    {"fap", "fap_zmatrix", "FAP.XRA", 9.22f, 13},
    {"lamno3", "lamno3", "LaMnO3_50k.gsas", 5.89f, 9},
    {"pbso4", "pbso4_x", "PBSO4.XRA", 10.6f, 33, 33, true},
    {"pbso4", "pbso4_n", "PBSO4.CWN", 4.03f, 9, 9},
    {"lab6", "lab6", "NIST660CBI.gsas", 5.75f, 50, 50},
    // Neutron time of flight, its background polynomial about the middle of the range (Bkpos
    // 116800 microseconds).
    {"nac", "nac_tof2", "PG3_22049.xye", 6.57f, 40, 40},
};

struct Outcome {
    // Converged; shown a minimum where shifts stay large (or ended where no step lowers the sum
    // at floored widths); converged or ended so.
    bool converged = false, minimum = false, settled = false;
    int cycles = 0;
    // Per cycle, whether its point was refused, and the sums the listing gives for each refused
    // point (the trial's and the accepted point's).
    std::vector<bool> refused;
    std::vector<std::string> refusals;
    std::string stop;  // the run's stop, empty after a normal end
    int remakes = 0;   // the times the run made its reflection lists again
    float rwp = 0.0f, chi2 = 0.0f;
    std::vector<float> values, sigmas;  // the refined parameters and their standard deviations
};

// The job copied into the current folder, its control file edited by `edit` (from, to).
void Copy_Job(const Job& job, const std::vector<std::pair<std::string, std::string>>& edits = {}) {
    const fs::path from = fs::path(EXAMPLES_DIR) / job.folder;
    fs::copy_file(from / job.data, job.data, fs::copy_options::overwrite_existing);
    std::string text = console_test::Read_File(from / (std::string(job.code) + ".zid"));
    for (const auto& [a, b] : edits) {
        ASSERT_NE(text.find(a), std::string::npos) << job.code << ": " << a;
        text.replace(text.find(a), a.size(), b);
    }
    console_test::Write_File(std::string(job.code) + ".zid", text);
    fs::remove(std::string(job.code) + ".new");
}

// The edit that sets the job's Ias to 0: the third number, in columns 9 to 12, of the line after
// "!Nph Dum Ias".
std::pair<std::string, std::string> Ias_Zero(const Job& job) {
    const std::string text = console_test::Read_File(fs::path(EXAMPLES_DIR) / job.folder /
                                                     (std::string(job.code) + ".zid"));
    const std::size_t head = text.find("!Nph Dum Ias");
    const std::size_t at = text.find('\n', head) + 1;
    const std::string line = text.substr(at, text.find('\n', at) - at);
    EXPECT_EQ(line.substr(8, 4), "   1") << job.code << ": " << line;
    std::string zero = line;
    zero.replace(8, 4, "   0");
    return {"\n" + line, "\n" + zero};
}

// The control file a run wrote becomes the one of the next run: in place (Zid 1) or beside it.
void Take_Written_File(const std::string& code) {
    if (fs::exists(code + ".new"))
        fs::copy_file(code + ".new", code + ".zid", fs::copy_options::overwrite_existing);
}

// One run of the job in the current folder; the Rwp is that of the summary's R-factors not
// corrected for background.
Outcome Run_Here(console_test::Console_Capture& console, const Job& job) {
    const std::size_t shown = console.text().size();
    Outcome r;
    r.stop = job_test::Run_Code_Stop(job.code);
    const std::string said = console.text().substr(shown);
    r.converged = cycle_test::Converged(said);
    for (std::size_t at = said.find("they are generated again"); at != std::string::npos;
         at = said.find("they are generated again", at + 1))
        ++r.remakes;
    r.settled = cycle_test::Settled(said);
    for (std::size_t at = said.find(">>> CYCLE:"); at != std::string::npos;) {
        const std::size_t next = said.find(">>> CYCLE:", at + 1);
        ++r.cycles;
        r.refused.push_back(said.substr(at, next - at).find(" Step not accepted") !=
                            std::string::npos);
        at = next;
    }
    std::istringstream listing(console_test::Read_File(std::string(job.code) + ".out"));
    for (std::string line; std::getline(listing, line);)
        if (line.rfind(" => Sum{w(yobs-ycal)**2}:", 0) == 0 &&
            line.find(" not below") != std::string::npos)
            r.refusals.push_back(line);
    r.minimum = said.find(" The sum cannot fall further") != std::string::npos ||
                said.find(" the accepted point is a minimum") != std::string::npos ||
                cycle_test::Ended_At_Floored_Widths(said) ||
                cycle_test::Converged_At_Floored_Widths(said);
    r.rwp = Pattern_Reliability[1].All.Rwp;
    r.chi2 = Run_Controls.Global_Chi2;
    for (int j = 1; j <= Run_Controls.Num_Refined_Params; ++j) {
        r.values.push_back(Parameter_Arrays.VALX(j));
        r.sigmas.push_back(Parameter_Arrays.SVALX(j));
    }
    return r;
}

// Every job converges at its Rwp or lower within its cycles, and a second run from the file the
// first one wrote lowers the chi-square by less than 0.5 %: the first run ended at its minimum.
// PbSO4, LaB6 and the time-of-flight NAC do so with the peak windows following the widths (Ias 1,
// as shipped) and with the windows made again only where a width moved (Ias 0), PbSO4 from widths
// a tenth to a third of their refined ones.
TEST(Refine_Convergence, EveryJobConvergesAtItsMinimumAndASecondRunFindsNothingLower) {
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
    std::vector<std::pair<Job, std::vector<std::pair<std::string, std::string>>>> cases;
    for (const Job& job : Jobs) cases.push_back({job, {}});
    for (const Job& job : Jobs)
        if (job.cycles_ias0 > 0) cases.push_back({job, {Ias_Zero(job)}});
    for (const auto& [job, edits] : cases) {
        const std::string what = std::string(job.code) + (edits.empty() ? "" : ", Ias 0");
        Copy_Job(job, edits);
        const Outcome first = Run_Here(console, job);
        ASSERT_EQ(first.stop, "") << what;
        EXPECT_TRUE(job.floored ? first.settled : first.converged) << what;
        // The listing's Rwp, to the two decimals the summary prints.
        EXPECT_LE(first.rwp, job.rwp + 0.005f) << what;
        // At floored widths the run looks across the floor from its best point: a cycle for the
        // small and the full lift of each of U, V and W and one for the three together, and
        // Floor_Branch_Cycles from the lowest, after its first.
        // Where the refined cell changed the reflections, the cycles go on from there as from a
        // start, for a few cycles and a look across the floor again.
        const int look = job.floored ? 3 * 2 + 1 + 1 + Floor_Branch_Cycles : 0;
        EXPECT_LE(first.cycles,
                  (edits.empty() ? job.cycles : job.cycles_ias0) + look + first.remakes * (look + 3))
            << what;
        Take_Written_File(job.code);
        const Outcome second = Run_Here(console, job);
        ASSERT_EQ(second.stop, "") << what;
        EXPECT_GE(second.chi2, first.chi2 * (1.0f - 0.005f)) << what;
    }
}

// The control file with the cell lengths of its first phase's cell record (the line after the
// heading "!     a          b         c") times `factor`.
std::string Cell_Times(std::string text, double factor) {
    const std::size_t head = text.find("\n!     a          b         c");
    EXPECT_NE(head, std::string::npos);
    if (head == std::string::npos) return text;
    const std::size_t at = text.find('\n', head + 1) + 1;
    const std::size_t end = text.find('\n', at);
    std::istringstream words(text.substr(at, end - at));
    double a = 0.0, b = 0.0, c = 0.0;
    std::string rest;
    words >> a >> b >> c;
    std::getline(words, rest);
    char line[64];
    std::snprintf(line, sizeof line, "%10.6f%11.6f%11.6f", a * factor, b * factor, c * factor);
    return text.replace(at, end - at, line + rest);
}

// Starts whose cell is a per cent off, so that the refined cell brings reflections into the range
// of the pattern or takes them out: each run makes its reflections again where they change, and
// ends with the figures that a calculation of the file it wrote gives (its reflection counts and
// chi-square), or far from a fit with the control file as it was.
TEST(Refine_Convergence, StartsWhoseCellChangesTheReflectionsEndAtTheFiguresOfTheirFile) {
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
    const Job jobs[] = {Jobs[0], Jobs[1], Jobs[8]};
    for (const Job& job : jobs)
        for (const double factor : {0.99, 1.01}) {
            const std::string what = std::string(job.code) + ", cell times " + std::to_string(factor);
            SCOPED_TRACE(what);
            Copy_Job(job);
            const std::string code = job.code, start = console_test::Read_File(code + ".zid");
            console_test::Write_File(code + ".zid", Cell_Times(start, factor));
            const std::string started = console_test::Read_File(code + ".zid");
            const Outcome first = Run_Here(console, job);
            if (!first.stop.empty()) {
                EXPECT_EQ(console_test::Read_File(code + ".zid"), started);
                continue;
            }
            // The fluoroapatite a per cent short gains the peaks at its highest angles as it
            // refines and reaches its fit; from other starts this far off a run may claim a
            // minimum of its own, which the end-point check holds to the rule.
            if (std::string(job.code) == "fap" && factor < 1.0) {
                EXPECT_TRUE(first.converged);
                EXPECT_LE(first.rwp, job.rwp + 0.05f);
            }
            std::vector<int> counts;
            for (int f = 1; f <= Phase_Flags.Nph; ++f) counts.push_back(Pattern_Block.Phase_Refl_Count(f, 1));
            // The written file once more, calculated at its point.
            Take_Written_File(code);
            std::string written = console_test::Read_File(code + ".zid");
            const std::size_t ncy = written.find("\n!NCY");
            ASSERT_NE(ncy, std::string::npos);
            const std::size_t at = written.find('\n', ncy + 1) + 1;
            written.replace(at, written.find('\n', at) - at, "   1  0.10  0.00  0.00  0.00  0.00");
            console_test::Write_File(code + ".zid", written);
            const Outcome again = Run_Here(console, job);
            ASSERT_EQ(again.stop, "");
            for (int f = 1; f <= Phase_Flags.Nph; ++f)
                EXPECT_EQ(Pattern_Block.Phase_Refl_Count(f, 1), counts[static_cast<std::size_t>(f - 1)])
                    << "phase " << f;
            EXPECT_NEAR(again.chi2, first.chi2, 5.0e-3f * first.chi2);
        }
}

// The line-profile standard from cells a quarter of a per cent off: its first steps broaden the
// peaks and send U and V far below 0, where every Gaussian width above some 20 degrees stands at
// its floor with a Lorentzian one in its place; a look across the floor that moves the width terms
// together takes the run back to the fit of the shipped start.
TEST(Refine_Convergence, LineProfileStandardFromCellsAQuarterPerCentOffReachesItsFit) {
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
    const Job& lab6 = Jobs[8];
    Copy_Job(lab6);
    const Outcome shipped = Run_Here(console, lab6);
    ASSERT_TRUE(shipped.converged);
    for (const double factor : {0.9975, 1.0025}) {
        SCOPED_TRACE(factor);
        Copy_Job(lab6);
        const std::string zid = std::string(lab6.code) + ".zid";
        console_test::Write_File(zid, Cell_Times(console_test::Read_File(zid), factor));
        const Outcome r = Run_Here(console, lab6);
        EXPECT_TRUE(r.converged);
        EXPECT_LE(r.chi2, 1.005f * shipped.chi2);
    }
}

// The fluoroapatite job (constant wavelength, windows that follow the widths, Thompson-Cox-Hastings
// peaks with the axial asymmetry on the general path) read and set up without a cycle: its
// weighted sum of squares is a function of its point and windows alone (objective_check.h).
TEST(Refine_Convergence, TheSumOfAPointIsTheSameWhateverWasCalculatedBeforeIt) {
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
    const Job& fap = Jobs[1];
    Copy_Job(fap, {{"\n  50  0.10", "\n   0  0.10"}});
    const Outcome r = Run_Here(console, fap);
    ASSERT_EQ(r.stop, "");
    ASSERT_EQ(Run_Controls.Ias, 1);
    cycle_test::Expect_Sum_Is_A_Function_Of_The_Point("constant wavelength, fluoroapatite");
}

// The garnet pattern with its counts edited, field by field of its STD records (eight columns: the
// counter number in three, the count in five): `edit` takes the field's index and count and
// gives the new count.
template <class Edit>
void Edit_Garnet_Counts(Edit edit) {
    const fs::path from = fs::path(EXAMPLES_DIR) / "garnet" / "garnet.raw";
    const std::string text = console_test::Read_File(from);
    std::string out;
    std::size_t at = 0, line = 0, field = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string row = text.substr(at, end - at);
        if (++line > 2) {
            for (std::size_t f = 0; f + 8 <= row.size() || (f < row.size() && row[f] != '\r');
                 f += 8) {
                if (f + 8 > row.size()) break;
                const int count = std::stoi(row.substr(f + 3, 5));
                char cell[6];
                std::snprintf(cell, sizeof cell, "%5d", edit(field++, count));
                row.replace(f + 3, 5, cell);
            }
        }
        out += row;
        if (end < text.size()) out += '\n';
        at = end + 1;
    }
    console_test::Write_File("garnet.raw", out);
}

// Peaks as broad as the pattern (U, V, W = 1000, -1000, 1000: a Gaussian width of some 30 degrees
// at the least) in LaMnO3's nuclear phase, the PbSO4 X-ray job and the fluoroapatite: their phases
// explain too little of the counts however the cycles move, and each run ends far from a fit in
// the first cycle whose best sum fell by less than a tenth (each cycle over such peaks costs some
// ten times an ordinary one), status 1 and the control file as it was. Widths thirty times LaMnO3's
// refined ones fall fast enough to go on, and reach the job's fit.
TEST(Refine_Convergence, PeaksAsBroadAsThePatternEndFarFromAFitOnceTheSumSettles) {
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
    const std::string far = " The refinement ended far from a fit: no results were written";
    const std::string broad = "  1000.0000 -1000.0000  1000.0000";
    struct Case {
        const Job& job;
        const char* widths;  // the U, V, W the control file gives
        int cycles;          // the run ends within them
    };
    const Case cases[] = {
        {Jobs[5], "  0.132918 -0.165357  0.100257", 3},
        {Jobs[6], "   0.00110904 -0.00110904 0.00277259", 5},
        {Jobs[1], "  0.001109 -0.001109  0.002773", 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.job.code);
        Copy_Job(c.job, {{c.widths, broad}});
        const std::string zid = std::string(c.job.code) + ".zid";
        const std::string before = console_test::Read_File(zid);
        const Outcome r = Run_Here(console, c.job);
        EXPECT_EQ(r.stop, far);
        EXPECT_FALSE(r.converged);
        EXPECT_LE(r.cycles, c.cycles);
        EXPECT_EQ(console_test::Read_File(zid), before);
    }
    Copy_Job(Jobs[5], {{"  0.132918 -0.165357  0.100257", "  3.987540 -4.960710  3.007710"},
                       {"  0.132918 -0.165357  0.100257", "  3.987540 -4.960710  3.007710"}});
    const Outcome r = Run_Here(console, Jobs[5]);
    EXPECT_EQ(r.stop, "");
    EXPECT_TRUE(r.converged);
    EXPECT_LE(r.rwp, Jobs[5].rwp + 0.005f);
}

// Fits that cannot be had: a pattern whose counts are 0 but for a tenth of its points, its
// strongest counts overwritten with values near 99 990 on all its records or on some (a corrupted
// file), and LaMnO3 with its cell or its wavelength 2 % off, each for the job's own cycles. None
// ends with "Convergence reached" and a normal end but at the job's own minimum (a cell or a
// wavelength 2 % off may be refined back), none tries a refused step again, and each ends
// once its refused steps have shrunk to what a single's precision resolves (each refusal at least
// halves the step: 24 cycles of the last point it accepted); the first three end far from a fit,
// status 1, their control file as it was.
struct Failed_Fit {
    const char* name;  // of the test
    const char* what;
    int kind;  // 0: zero counts, 1: strongest on all records, 2: on some, 3: lamno3 edited
    const char* from = "";
    const char* to = "";
    int times = 1;  // the records edited (a cell for each of the two phases)
};

const Failed_Fit Failed_Fits[] = {
    {"ZeroCounts", "counts 0 but for a tenth of the points", 0},
    {"StrongestOverwritten", "the strongest counts overwritten", 1},
    {"StrongestOverwrittenOnSome", "the strongest counts overwritten on some records", 2},
    {"CellLong", "cell 2 % long", 3, "  5.732700  7.673810  5.535440",
     "  5.847354  7.827286  5.646149", 2},
    {"CellShort", "cell 2 % short", 3, "  5.732700  7.673810  5.535440",
     "  5.618046  7.520334  5.424731", 2},
    {"WavelengthLong", "wavelength 2 % long", 3, " 1.540300 1.540300", " 1.571106 1.571106"},
    {"WavelengthShort", "wavelength 2 % short", 3, " 1.540300 1.540300", " 1.509494 1.509494"},
};

// Each case a test of its own, so that they run side by side.
class Fits_That_Cannot_Be_Had : public ::testing::TestWithParam<Failed_Fit> {};

TEST_P(Fits_That_Cannot_Be_Had, NeverEndConverged) {
    const Failed_Fit& c = GetParam();
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
    const std::string far = " The refinement ended far from a fit: no results were written";
    const Job& job = c.kind == 3 ? Jobs[5] : Jobs[0];
    if (c.kind == 3) {
        // The job's own 50 cycles, as a user runs it.
        const std::vector<std::pair<std::string, std::string>> edits(
            static_cast<std::size_t>(c.times), {c.from, c.to});
        Copy_Job(job, edits);
    } else {
        Copy_Job(job);
        // The garnet pattern's 58 strongest counts, strongest first.
        std::vector<std::pair<int, int>> counts;
        Edit_Garnet_Counts([&](std::size_t i, int count) {
            counts.push_back({count, static_cast<int>(i)});
            return count;
        });
        std::sort(counts.rbegin(), counts.rend());
        counts.resize(58);
        const auto strongest = [&](std::size_t i, bool some) {
            for (std::size_t k = 0; k < counts.size(); ++k)
                if (counts[k].second == static_cast<int>(i) && (!some || (i / 10) % 3 == 0))
                    return 99990 - static_cast<int>(k);
            return -1;
        };
        Edit_Garnet_Counts([&](std::size_t i, int count) {
            if (c.kind == 0) return i % 10 == 0 ? count : 0;
            const int s = strongest(i, c.kind == 2);
            return s > 0 ? s : count;
        });
    }
    const std::string zid = std::string(job.code) + ".zid";
    const std::string before = console_test::Read_File(zid);
    fs::remove(std::string(job.code) + ".bak");
    const Outcome r = Run_Here(console, job);
    if (c.kind == 3 && r.converged && r.stop.empty()) {
        // The cell's error may be refined away, and the wavelength's taken up by the cell: a run
        // that converges does so at the job's own minimum, its Rwp within 2 % of the job's (the
        // windows of Ias 0, made for widths up to 1 % from the last ones, cut its peaks a little
        // otherwise), never at a point where the cell, the zero and the displacement terms share
        // the error.
        EXPECT_LE(r.rwp, 1.02f * job.rwp) << c.what;
    } else {
        EXPECT_FALSE(r.converged && r.stop.empty()) << c.what;
    }
    // No refused step is tried again: the refusals of one accepted point solve its equations
    // again with factors that only grow, and a step is a function of its factor.
    std::string accepted;
    double factor = -1.0;
    for (const std::string& line : r.refusals) {
        const std::size_t below = line.find(" not below"), of = line.find(" of the last");
        const std::size_t at = line.find("Marquardt factor");
        if (at == std::string::npos) continue;
        const std::string point = line.substr(below, of - below);
        const double f = std::stod(line.substr(at + 16));
        if (point == accepted) {
            EXPECT_GT(f, factor) << c.what << ": " << line;
        }
        accepted = point, factor = f;
    }
    // The run ends within 24 cycles of the last point it accepted: its refused steps, each at
    // most half the one before, change no parameter of a single's 24 bits after that many.
    int trailing = 0;
    for (auto k = r.refused.rbegin(); k != r.refused.rend() && *k; ++k) ++trailing;
    EXPECT_LE(trailing, 24) << c.what;
    if (c.kind == 3) return;
    EXPECT_EQ(r.stop, far) << c.what;
    EXPECT_EQ(console_test::Read_File(zid), before) << c.what;
    EXPECT_FALSE(fs::exists(std::string(job.code) + ".bak")) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Refine_Convergence, Fits_That_Cannot_Be_Had,
                         ::testing::ValuesIn(Failed_Fits),
                         [](const auto& info) { return std::string(info.param.name); });

// The jobs run once on each vector path the processor has: the same Rwp within half the last digit
// the summary prints. Runs that end by the shift test on both paths end with every refined value within a
// tenth of its standard deviation of the widest path's; a run shown a minimum where its shifts
// stay large ends on the flat bottom the fall test allows, its chi-square within 0.5 % of the
// other's (the second-run test's measure of one minimum), its values within half a standard
// deviation.
TEST(Refine_Convergence, EveryVectorPathEndsAtTheSameFit) {
    using quarnel::detail::Vector_Path;
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
    const int widest = static_cast<int>(quarnel::detail::Widest_Vector_Path());
    const Vector_Path chosen = quarnel::detail::Vector_Path_Limit;
    for (const Job& job : Jobs) {
        std::vector<Outcome> runs;
        for (int path = widest; path >= 0; --path) {
            quarnel::detail::Vector_Path_Limit = static_cast<Vector_Path>(path);
            Copy_Job(job);
            runs.push_back(Run_Here(console, job));
        }
        quarnel::detail::Vector_Path_Limit = chosen;
        const Outcome& top = runs.front();
        ASSERT_EQ(top.stop, "") << job.code;
        for (std::size_t k = 1; k < runs.size(); ++k) {
            const Outcome& r = runs[k];
            const std::string what = std::string(job.code) + ", path " + std::to_string(widest - k);
            ASSERT_EQ(r.stop, "") << what;
            if (job.floored) {
                EXPECT_TRUE(r.settled && top.settled) << what;
            } else {
                EXPECT_TRUE(r.converged && top.converged) << what;
            }
            // Within half the last digit the summary prints: two paths a few 1e-6 apart may round
            // to two sides of it.
            EXPECT_NEAR(r.rwp, top.rwp, 0.005f) << what;
            const bool by_shifts = !r.minimum && !top.minimum;
            if (!by_shifts) {
                EXPECT_NEAR(r.chi2, top.chi2, 0.005f * top.chi2) << what;
            }
            const float part = by_shifts ? 0.1f : 0.5f;
            ASSERT_EQ(r.values.size(), top.values.size()) << what;
            for (std::size_t j = 0; j < r.values.size(); ++j)
                EXPECT_LE(std::fabs(r.values[j] - top.values[j]), part * top.sigmas[j] + 1.0e-6f)
                    << what << ", parameter " << j + 1 << (by_shifts ? "" : " (a minimum)");
        }
    }
}

}  // namespace
