// Conditions, state vectors, checks, generator, boundary rule and listings of the annealing
// module.
#include "annealing/annealing_core.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>

#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"
#include "numerics/strings_numbers.h"

namespace quarnel {

// The listing writes a value too wide for its field (a cost, a temperature, a step the job
// gives or the run reaches) in the width it needs: it never holds asterisks.
using runtime::Format_Text_Whole;

namespace annealing_detail {

// Returns exactly n characters, cutting a longer text and filling a shorter one with blanks:
// "chi2" with n = 6 gives "chi2" and two blanks.
std::string Fit(std::string_view s, std::size_t n) {
    std::string out(s.substr(0, std::min(n, s.size())));
    out.resize(n, ' ');
    return out;
}

void Print_Plain_Line(std::string_view text) {
    runtime::Write_Line(6, Trimmed(text));
}

// Sends the line to the console and to the listing on `unit`. If unit is 6, the line appears there
// twice.
void Print_And_List(int unit, std::string_view line) {
    Print_Plain_Line(line);
    runtime::Write_Line(unit, Trimmed(line));
}

}  // namespace annealing_detail

using namespace annealing_detail;

// The setters and checks below return nothing, so a refusal shows only in this shared error state.
// A caller has to test it after each call before using the result.
void Set_Annealing_Error(std::string_view text) {
    Annealing_Error_State.Set(text);
}

namespace {

// Combined multiplicative congruential generator after L'Ecuyer (multipliers 40014 and 40692,
// moduli 2147483563 and 2147483399); one instance for the whole module.
struct Lecuyer_Generator {
    // Neither state may become 0: a zero stays zero under multiplication, and that half of the
    // generator would stop contributing. 64 bits are needed because 40014 * 2147483562 is about
    // 8.6e13.
    std::int64_t s1 = 12345, s2 = 67890;

    // Maps any pair into the allowed states, 1 to 2147483562 and 1 to 2147483398, so a seed of 0
    // gives state 1. The sign is dropped: 7 and -7 start the same sequence.
    void seed(std::int64_t a, std::int64_t b) {
        s1 = 1 + std::llabs(a) % 2147483562;
        s2 = 1 + std::llabs(b) % 2147483398;
    }
    // Advances both states and combines them by their difference. From the starting states 12345
    // and 67890 they become 493972830 and 615096481; the difference -121123651 is below 1, so
    // 2147483562 is added, z is 2026359911 and the result about 0.9436.
    float next() {
        for (;;) {
            s1 = (40014 * s1) % 2147483563;
            s2 = (40692 * s2) % 2147483399;
            std::int64_t z = s1 - s2;
            if (z < 1) z += 2147483562;
            const float r = static_cast<float>(static_cast<double>(z) * 4.656613057e-10);
            // Both ends are excluded. A z close to the modulus rounds to 1.0f when narrowed to
            // float, and the loop then draws again instead of returning it.
            if (r > 0.0f && r < 1.0f) return r;
        }
    }
};

// The states live here between calls, so a run repeats only with the same seed and the same order
// of draws.
Lecuyer_Generator Generator;

// The text after the key, from 1-based column `col` (empty when the text is shorter).
std::string_view From_Column(std::string_view text, std::size_t col) {
    // Column 8 is index 7, the first character after a seven-letter key. The size test comes first
    // because substr throws when its start lies beyond the end.
    return col - 1 < text.size() ? text.substr(col - 1) : std::string_view();
}

// Cutting to 15 characters first keeps 15 - t.size() from going below zero. "Occ_1" comes back
// with ten blanks before it, which is why the listings strip the left side before they shorten a
// name.
std::string Right_Justify(std::string_view name) {
    const std::string f = Fit(name, 15);
    const std::string t(Trimmed(f));
    return std::string(15 - t.size(), ' ') + t;
}

// Serves the single and the multi-configuration state alike, since it touches only members both
// have: npar, the names, the limits and the codes. Values that make a run impossible are refused
// before anything is changed; the others are replaced by defaults in place.
template <class State>
void Check_State(Annealing_Conditions& c, State& state) {
    if (state.npar == 0) {
        Set_Annealing_Error(
            " Zero parameters for the vector state: PROVIDE a number > 0 for variable: NPAR");
        return;
    }
    if (c.nm_cycl < 2) {
        Set_Annealing_Error(
            " Too small value for the number of MCcycles/Temp : PROVIDE a number > 1 "
            "for variable: NM_CYCL");
        return;
    }
    // With no counted cycle left the statistics of a temperature would divide by zero.
    if (c.num_therm >= c.nm_cycl) {
        Set_Annealing_Error(" Too many thermalization cycles: num_therm must be below NM_CYCL");
        return;
    }
    // Reaching this point clears the error flag and text, including one left by an earlier step.
    // Errors from reading the conditions or filling the state must therefore be tested before this
    // check is called.
    Annealing_Error = false;
    Annealing_Error_Text.clear();
    if (c.num_temps < 1) c.num_temps = 1;
    // A negative count passes the comparison with nm_cycl above, so it is raised to 0 here.
    if (c.num_therm < 0) c.num_therm = 0;
    if (c.initconf < 0) c.initconf = 0;
    if (c.nalgor < 0) c.nalgor = 0;
    // A factor of 0.001 or less, zero and negative ones included, is replaced by 0.9; larger
    // factors are kept as given.
    if (c.anneal <= 0.001f) c.anneal = 0.9f;
    if (c.T_ini <= 0.0f) c.T_ini = 5.0f;
    if (c.accept <= 0.0f) c.accept = 0.01f;
    if (Trimmed(c.cost_function_name).empty()) c.cost_function_name = "Unnamed Cost_function";
    for (int i = 0; i < state.npar; ++i) {
        if (Trimmed(state.Name[i]).empty()) state.Name[i] = "Par_" + std::to_string(i + 1);
        // Limits that coincide leave the parameter no range to move in, so its code becomes 0
        // whatever the caller gave. The tolerance is absolute: for limits near 1 it amounts to
        // equality in float.
        if (std::fabs(state.Low_lim[i] - state.High_Lim[i]) < 1.0e-12f) state.Code[i] = 0;
    }
}

}  // namespace

// An empty list or a first seed of 0 takes the clock, so such a run cannot be repeated from its
// input. One seed serves both states: {7} sets both to 8. A second seed of 0 is accepted and gives
// state 1.
void Set_Annealing_Seed(std::span<const int> seeds) {
    if (seeds.empty() || seeds[0] == 0) {
        const auto t = std::chrono::system_clock::now().time_since_epoch().count();
        Generator.seed(t, t / 7 + 1);
        return;
    }
    Generator.seed(seeds[0], seeds.size() > 1 ? seeds[1] : seeds[0]);
}

float Annealing_Random() {
    return Generator.next();
}

// Compares just the first seven characters, in capitals, so "Threshold 25" counts as a condition
// line. The key must start in column 1; a leading blank or a shorter line gives false.
bool Annealing_Condition_Line(std::string_view line) {
    const std::string k7 = Upper_Case(line.substr(0, std::min<std::size_t>(7, line.size())));
    for (const char* k :
         {"SIM_ANN", "COSTNAM", "THRESHO", "TEMPARM", "ALGOR_T", "SEEDVAL", "INITCON"})
        if (k7 == k) return true;
    return false;
}

// Finds the SIM_ANN line, then reads the keyed lines after it to the end of the file, in any
// order; lines with other keys are passed over. TEMPARM and ALGOR_T are required, the rest
// optional. The conditions are reset first, so after an error c holds defaults and whatever was
// read before it, not the caller's old values.
void Set_Annealing_Conditions(const File_Lines& lines, Annealing_Conditions& c) {
    c = Annealing_Conditions{};
    int start = 0;
    for (int i = 1; i <= lines.Number_Of_Lines; ++i) {
        // Unlike the keys after it, this one is compared as stored, so it has to be in capitals
        // and start in column 1.
        if (std::string_view(lines.Lines(i)).starts_with("SIM_ANN")) {
            start = i;
            break;
        }
    }
    if (start == 0) {
        Set_Annealing_Error(" => No Simulated Annealing conditions in input file ");
        return;
    }
    bool temparm = false, algor = false, failed = false, seed_refused = false;
    // A value of a condition line is a number read whole: a damaged one (1e, -, 0x10) or one that
    // is not finite stops the reading with the line, where the condition would take its default
    // or the line be read as a failed one without saying why.
    const auto refused = [&](int i, std::string_view values, int count) {
        Number_Verdict verdict = Number_Verdict::Number;
        const std::string word = List_Value_Not_A_Number(values, {}, &verdict, count);
        if (word.empty()) return false;
        Set_Annealing_Error(" => " + Number_Word_Refusal_Text(word, verdict,
                                                              "line " + std::to_string(i),
                                                              lines.Lines(i)));
        return true;
    };
    for (int i = start + 1; i <= lines.Number_Of_Lines && !failed; ++i) {
        const std::string& stored = lines.Lines(i);
        const std::string key = Upper_Case(stored);
        const std::string_view k7 =
            std::string_view(key).substr(0, std::min<std::size_t>(7, key.size()));
        // How many leading values of the line must be proper numbers; 0 skips the test. THRESHO is
        // read from column 10, behind the nine letters of THRESHOLD, the others from column 8.
        const int values = k7 == "THRESHO" ? 1 : k7 == "TEMPARM" ? 3 : k7 == "ALGOR_T" ? 5 : 0;
        if (values > 0 && refused(i, From_Column(stored, k7 == "THRESHO" ? 10 : 8), values)) return;
        if (k7 == "COSTNAM") {
            const auto bang = key.find('!');
            std::string_view name = From_Column(stored, 8);
            // The name starts at index 7, so bang - 7 is its length up to the comment mark. In
            // "COSTNAM chi2 ! note" the mark is at index 13, which leaves six characters that trim
            // to "chi2". A mark inside the key gives an empty name, which Check_State later
            // replaces.
            if (bang != std::string::npos) name = name.substr(0, bang >= 7 ? bang - 7 : 0);
            c.cost_function_name = Fit(Trimmed_Both(name), 60);
        } else if (k7 == "THRESHO") {
            float t = 0.0f;
            if (runtime::Read_List(From_Column(key, 10), t) == 0)
                c.threshold = t;
            else
                c.threshold = 25.0f;
        } else if (k7 == "TEMPARM") {
            // Read_List returns 0 on success. A failure ends the loop, so the lines after it are
            // not read and temparm stays false, which leads to the message at the end.
            if (runtime::Read_List(From_Column(key, 8), c.T_ini, c.anneal, c.num_temps) != 0)
                failed = true;
            else
                temparm = true;
        } else if (k7 == "ALGOR_T") {
            if (runtime::Read_List(From_Column(key, 8), c.nalgor, c.num_conf, c.nm_cycl,
                                   c.num_therm, c.accept) != 0)
                failed = true;
            else
                algor = true;
        } else if (k7 == "SEEDVAL") {
            // A seed that cannot be read must not fall back to the clock: the run could not
            // be repeated, and nothing would say so.
            if (runtime::Read_List(From_Column(key, 8), c.seed) != 0) {
                // Zero would mean the clock to Set_Annealing_Seed, so the error set next is what
                // tells a refused seed from a chosen 0.
                c.seed = 0;
                Set_Annealing_Error(
                    " => The seed is not a whole number of at most 10 digits (Error in line: "
                    "SEEDVAL seed)");
                seed_refused = failed = true;
            }
        } else if (k7 == "INITCON") {
            const std::string word(Trimmed_Left(From_Column(key, 8)));
            // Any word that does not begin with RAN, a missing one included, asks for the given
            // configuration.
            if (!word.starts_with("RAN")) c.initconf = 1;
        }
    }
    // Leaves before the test for required lines. The refused seed ended the loop early, so TEMPARM
    // or ALGOR_T may simply not have been reached, and the message about them would hide the real
    // cause.
    if (seed_refused) return;
    if (!(temparm && algor)) {
        if (!temparm)
            Set_Annealing_Error(
                " => Unable to set Simulated Annealing conditions (Error in line: "
                "TemParM T_ini anneal num_temps num_therm)");
        else
            Set_Annealing_Error(
                " => Unable to set Simulated Annealing conditions (Error in line: "
                "Algor_T  nalgor  num_conf  nm_cycl   num_therm)");
    }
}

// bcond, limits, names and values must each hold at least n entries, and codes either none or n;
// the lengths are not tested. A refused n leaves the state as it was, while n = 0 is accepted here
// and refused later by Check_State.
void Set_Annealing_State(int n, std::span<const int> bcond, std::span<const Anneal_Limits> limits,
                         std::span<const std::string> names, std::span<const float> values,
                         Annealing_State& state, std::span<const int> codes) {
    if (n > Anneal_Max_Params || n < 0) {
        Set_Annealing_Error(Format_Text_Whole(
            "(a,i4,a)", " => Too many parameters! Simulated Anneling module limited to ",
            Anneal_Max_Params, " parameters"));
        return;
    }
    // The whole state is wiped before the copying, so the spans passed in must not point into this
    // same state.
    state = Annealing_State{};
    // Without a codes list each parameter keeps code 1.
    state.Code.fill(1);
    state.npar = n;
    for (int i = 0; i < n; ++i) {
        state.BCond[i] = bcond[i];
        state.Low_lim[i] = limits[i].low;
        state.High_Lim[i] = limits[i].high;
        state.Step[i] = limits[i].step;
        state.Value[i] = values[i];
        state.BestConf[i] = values[i];
        state.Name[i] = Right_Justify(names[i]);
        if (!codes.empty()) state.Code[i] = codes[i];
    }
}

// Like Set_Annealing_State, with the same demands on the spans, but each of the m configurations
// starts from the same values and steps. Both n and m are checked before the state is reset, so a
// refusal leaves it untouched.
void Set_Annealing_Multi_State(int n, int m, std::span<const int> bcond,
                               std::span<const Anneal_Limits> limits,
                               std::span<const std::string> names, std::span<const float> values,
                               Annealing_Multi_State& state, std::span<const int> codes) {
    if (n > Anneal_Max_Params || n < 0) {
        Set_Annealing_Error(Format_Text_Whole(
            "(a,i4,a)", " => Too many parameters! Simulated Anneling module limited to ",
            Anneal_Max_Params, " parameters"));
        return;
    }
    // The per-configuration arrays hold 30 columns.
    if (m > Anneal_Max_Configs || m < 1) {
        Set_Annealing_Error(
            Format_Text_Whole("(a,i4,a)",
                              " => Wrong number of configurations! Simulated Anneling module "
                              "limited to ",
                              Anneal_Max_Configs, " configurations"));
        return;
    }
    state = Annealing_Multi_State{};
    state.Code.fill(1);
    state.npar = n;
    state.num_conf = m;
    for (int i = 0; i < n; ++i) {
        state.BCond[i] = bcond[i];
        state.Low_lim[i] = limits[i].low;
        state.High_Lim[i] = limits[i].high;
        // Step and Value are indexed by configuration first, then parameter; limits, codes, names
        // and BestConf exist once for all configurations.
        for (int j = 0; j < m; ++j) {
            state.Step[j][i] = limits[i].step;
            state.Value[j][i] = values[i];
        }
        state.BestConf[i] = values[i];
        state.Name[i] = Right_Justify(names[i]);
        if (!codes.empty()) state.Code[i] = codes[i];
    }
}

void Check_Annealing_State(Annealing_Conditions& c, Annealing_State& state) {
    Check_State(c, state);
}

void Check_Annealing_Multi_State(Annealing_Conditions& c, Annealing_Multi_State& state) {
    Check_State(c, state);
}

// Brings the first n values back between their limits, in place. Code 0 stops a value at the limit
// it crossed; any other code treats the range as a period.
void Apply_Boundary_Conditions(int n, std::span<float> x, std::span<const float> low,
                               std::span<const float> high, std::span<const int> bcond) {
    for (int i = 0; i < n; ++i) {
        if (bcond[i] == 0) {
            x[i] = std::min(high[i], std::max(low[i], x[i]));
        } else {
            // With limits 0 and 360, 370 becomes 10 and -20 becomes 340. Only one period is added
            // or taken off, so a value must lie less than one range outside: 800 would become 440.
            // A value equal to a limit stays.
            const float r = high[i] - low[i];
            if (x[i] < low[i]) x[i] += r;
            if (x[i] > high[i]) x[i] -= r;
        }
    }
}

// Lists the conditions as they stand, so call it after Check_Annealing_Conditions-style defaults
// have been filled in by the state check if the listing is to show the values in use.
void Write_Annealing_Conditions(int unit, const Annealing_Conditions& c) {
    auto w = [unit](std::string_view s) { runtime::Write_Line(unit, s); };
    w("");
    w("     ====================================");
    w("     =  SIMULATED ANNEALING CONDITIONS  =");
    w("     ====================================");
    w("");
    w(" =>               Cost Function name: " + std::string(Trimmed(c.cost_function_name)));
    w(Format_Text_Whole("(a,f8.3)", " =>              Initial Temperature: ", c.T_ini));
    w(Format_Text_Whole("(a,f8.3)", " =>                 Annealing Factor: ", c.anneal));
    w(Format_Text_Whole("(a,i4)", " =>   Maximum number of Temperatures: ", c.num_temps));
    w(c.nalgor == 0 || c.nalgor == 1 ? " => Corana's variable step algorithm  "
                                     : " => Const. step conventional algorithm ");
    w(Format_Text_Whole("(a,i4)", " =>  Number of Montecarlo cycles/Temp: ", c.nm_cycl));
    w(Format_Text_Whole("(a,i4)", " =>   Number of thermalization cycles: ", c.num_therm));
    // The threshold is listed only when there are at least two configurations.
    if (c.num_conf < 2) {
        w(" => Conventional SAnn single configuration ");
    } else {
        w(Format_Text_Whole("(a,i8)", " => Number of paralell configurations: ", c.num_conf));
        w(Format_Text_Whole("(a,f8.3)", " =>   Cost threshold for good configs: ", c.threshold));
    }
    // Zero is listed as the clock, matching Set_Annealing_Seed. Seeds of up to seven digits fit
    // eight columns with their sign; longer ones get eleven, enough for -2147483648.
    if (c.seed == 0)
        w(" => Random Seed selected from system clock ");
    else
        w(Format_Text_Whole(c.seed >= -9999999 && c.seed <= 9999999 ? "(a,i8)" : "(a,i11)",
                            " =>     Initial Seed selected by user: ", c.seed));
    w(c.initconf == 0 ? " =>    Initial random configuration "
                      : " =>    Initial configuration as given  ");
}

void Write_Annealing_State(int unit, const Annealing_State& s, std::string_view title) {
    auto w = [unit](std::string_view t) { runtime::Write_Line(unit, t); };
    w("");
    w("     =================================================");
    w("     => SIMULATED ANNEALING STATE VECTOR: " + std::string(Trimmed(title)));
    w("     =================================================");
    w("");
    w("   Num    Name       Value     Low_lim    High_Lim    BCond      Step    Code   BestConf");
    // Names are stored right-justified in 15 columns, so the blanks on the left go first; cutting
    // "Occ_1" to 8 as stored would print only blanks.
    for (int i = 0; i < s.npar; ++i) {
        w(Format_Text_Whole("(i6,3x,a8,3f12.5,i7,f12.5,i7,f12.5)", i + 1,
                            Fit(Trimmed_Left(s.Name[i]), 8), s.Value[i], s.Low_lim[i],
                            s.High_Lim[i], s.BCond[i], s.Step[i], s.Code[i], s.BestConf[i]));
    }
}

// Writes one row per parameter, with a value and step pair added for each configuration, so the
// rows grow with num_conf.
void Write_Annealing_Multi_State(int unit, const Annealing_Multi_State& s, std::string_view title,
                                 bool with_costs) {
    auto w = [unit](std::string_view t) { runtime::Write_Line(unit, t); };
    w("");
    w("     =========================================================");
    w("     => SIMULATED ANNEALING MULTI-STATE VECTOR: " + std::string(Trimmed(title)));
    w("     =========================================================");
    w("");
    // The fixed heading is 69 characters wide, as is the fixed part of a row, and each
    // configuration adds 24 to both: 22 of text and 2 digits above two fields of 12. Change
    // heading and formats together.
    std::string head = "   Num           Name     Low_lim    High_Lim  BCond Code    BestConf";
    for (int j = 0; j < s.num_conf; ++j)
        head += Format_Text_Whole("(a,i2)", "      Value&Step Conf#", j + 1);
    w(head);
    for (int i = 0; i < s.npar; ++i) {
        std::string line = Format_Text_Whole("(i6,3x,a12,2f12.5,2i6,f12.5)", i + 1,
                                             Fit(Trimmed_Left(s.Name[i]), 12), s.Low_lim[i],
                                             s.High_Lim[i], s.BCond[i], s.Code[i], s.BestConf[i]);
        for (int j = 0; j < s.num_conf; ++j)
            line += Format_Text_Whole("(2f12.5)", s.Value[j][i], s.Step[j][i]);
        w(line);
    }
    // Costs are numbered from 1 as in the heading, so Cost[0] belongs to Conf# 1.
    if (with_costs) {
        w("");
        w("  ==> Cost Function values of the different configurations");
        w("");
        std::string line;
        for (int j = 0; j < s.num_conf; ++j)
            line += Format_Text_Whole("(a,i2,a,f10.4)", "      Cost#", j + 1, ":", s.Cost[j]);
        w(line);
    }
}

}  // namespace quarnel
