// Single-configuration annealing and the local optimiser.
#include "annealing/annealing_single.h"

#include <cmath>
#include <vector>

#include "annealing/annealing_steps.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"

namespace quarnel {

using namespace annealing_detail;
// The listing writes a value too wide for its field (a cost, a temperature, a step the job
// gives or the run reaches) in the width it needs: it never holds asterisks.
using runtime::Format_Text_Whole;

namespace annealing_detail {

// Takes a cost change d at temperature t. A change that is not uphill passes without drawing a
// deviate; an uphill one passes with probability exp(-d/t), for example 0.61 for d = 2 and t = 4.
// A NaN change fails both comparisons and is rejected.
bool Metropolis_Accepts(float d, float t) {
    if (d <= 0.0f) return true;
    const float p = d / t;
    // Far uphill the probability is set to exactly 0, which no deviate can fall below. The deviate
    // is still drawn, so the random sequence advances as for any other uphill move.
    const float prob = p > 88.7228f ? 0.0f : std::exp(-p);
    return Annealing_Random() < prob;
}

// Draws a value uniformly within one step on either side of current and brings it back between the
// limits in the way bcond selects.
float Trial_Value(float current, float step, float low, float high, int bcond) {
    float x = current + (2.0f * Annealing_Random() - 1.0f) * step;
    if (bcond == 0) {
        // With bcond 0 a value outside is replaced by a fresh uniform draw over the whole range
        // and is not clipped, so trials do not pile up at the limits. This costs a second deviate.
        if (x < low || x > high) x = low + (high - low) * Annealing_Random();
    } else {
        // Any other bcond is periodic: with limits 0 and 360, 370 becomes 10. A single shift is
        // enough as long as current lies within the limits and the step does not exceed the range.
        const float r = high - low;
        if (x < low) x += r;
        if (x > high) x -= r;
    }
    return x;
}

// Adapts the steps of one configuration to the acceptance of the last temperature, aiming at 40 to
// 60 percent accepted moves per parameter. It returns true, leaving the steps untouched, when all
// of them are already negligible.
bool Corana_Step_Control(int n, int counted, float accept, Anneal_Vec& step,
                         const Anneal_Vec& average, const Anneal_Ivec& accepted,
                         const Anneal_Vec& factor, const Anneal_Vec& low, const Anneal_Vec& high) {
    bool converged = true;
    // Here accept is read as a percentage of the average value: an average of 50 with accept 0.01
    // asks for a step of at most 0.005. A single larger step keeps the run going, and a parameter
    // averaging 0 passes only with a step of 0.
    for (int i = 0; i < n; ++i)
        if (step[i] > std::fabs(average[i] * accept / 100.0f)) converged = false;
    if (converged) return true;
    for (int i = 0; i < n; ++i) {
        // A free parameter is tried once per cycle, so accepted moves over counted cycles is its
        // acceptance ratio.
        const float ratio = static_cast<float>(accepted[i]) / static_cast<float>(counted);
        // With factor 2, a ratio of 0.8 doubles the step (1 + 2 * 0.2 / 0.4 = 2) and a ratio of
        // 0.2 halves it. The extremes 1 and 0 multiply and divide by 3, and ratios from 0.4 to 0.6
        // leave the step alone.
        if (ratio > 0.6f)
            step[i] = step[i] * (1.0f + factor[i] * (ratio - 0.6f) / 0.4f);
        else if (ratio < 0.4f)
            step[i] = step[i] / (1.0f + factor[i] * (0.4f - ratio) / 0.4f);
        // The cap at the full range keeps the single periodic shift of Trial_Value sufficient.
        step[i] = std::min(step[i], high[i] - low[i]);
    }
    return false;
}

// Starts the log afresh, replacing an earlier file of the same name. If no unit is free or the
// file cannot be opened it returns silently, and the annealing goes on without this header.
void Write_Log_Header(std::string_view log_name, const Annealing_Conditions& c, int n,
                      const std::array<std::string, Anneal_Max_Params>& names) {
    const std::string file = std::string(Trimmed(log_name)) + ".anl";
    const int u = runtime::First_Free_Unit();
    runtime::Open_Options o;
    o.status = runtime::File_Status::Replace;
    if (u < 0 || runtime::Open_Unit(u, file, o) != runtime::IO_OK) return;
    runtime::Write_Line(u, "! Simulated Anneling Run with cost function: " +
                               std::string(Trimmed(c.cost_function_name)));
    std::string head = "! NT    Temp  <Cost-val>   %Accpt     <Step>     Cp   ";
    for (int i = 0; i < std::min(n, 26); ++i) head += "  " + names[i];
    runtime::Write_Line(u, head);
    runtime::Close_Unit(u);
}

// Opens, appends and closes for each line, so no unit stays occupied between temperatures. It
// opens an existing file and therefore relies on Write_Log_Header having created it; on failure
// the line is dropped.
void Append_Log_Line(std::string_view log_name, std::string_view line) {
    const std::string file = std::string(Trimmed(log_name)) + ".anl";
    const int u = runtime::First_Free_Unit();
    runtime::Open_Options o;
    o.status = runtime::File_Status::Old;
    o.position = runtime::File_Position::Append;
    if (u < 0 || runtime::Open_Unit(u, file, o) != runtime::IO_OK) return;
    runtime::Write_Line(u, line);
    runtime::Close_Unit(u);
}

// Prints the final result on the console and the listing. The caller supplies the finished
// solution line and the sigmas, because the single and multiple runs word and choose them
// differently.
void Write_Final_Report(int unit, std::string_view solution, int n,
                        const std::array<std::string, Anneal_Max_Params>& names,
                        const Anneal_Vec& best, const Anneal_Vec& sigma) {
    Print_Plain_Line("");
    const std::string best_text =
        " => Best configuration found by Simulated Annealing (Sigma of the last Montecarlo "
        "Cycles):";
    Print_Plain_Line(best_text);
    runtime::Write_Line(unit, "");
    runtime::Write_Line(unit, "     " + best_text);
    runtime::Write_Line(unit, "");
    const std::string sol(Trimmed(solution));
    Print_Plain_Line(sol);
    runtime::Write_Line(unit, "");
    runtime::Write_Line(unit, sol);
    Print_Plain_Line(" -> Configuration parameters :");
    runtime::Write_Line(unit, " -> Configuration parameters :");
    runtime::Write_Line(unit, "");
    for (int i = 0; i < n; ++i)
        Print_And_List(unit,
                       Format_Text_Whole("(i6,2x,a,2f16.5)", i + 1, names[i], best[i], sigma[i]));
}

}  // namespace annealing_detail

// Anneals one vector by single-parameter Metropolis moves. The loop ends after num_temps
// temperatures, or sooner when the mean cost drops below the threshold, the acceptance gets too
// low or the steps become negligible. The result is left in s.BestConf; a failed check prints its
// text and returns before any evaluation.
void Simanneal_Gen(const Annealing_Cost_Function& cost, Annealing_Conditions& c, Annealing_State& s,
                   int unit, std::optional<std::string_view> log_name,
                   const Annealing_Viewer* viewer) {
    Check_Annealing_State(c, s);
    if (Annealing_Error) {
        Print_Plain_Line(Annealing_Error_Text);
        return;
    }
    const int seeds[1] = {c.seed};
    Set_Annealing_Seed(seeds);
    const int n = s.npar;
    if (log_name) Write_Log_Header(*log_name, c, n, s.Name);

    // With nalgor 0 the given steps are ignored and the first moves may span the whole range.
    if (c.nalgor == 0)
        for (int i = 0; i < n; ++i) s.Step[i] = s.High_Lim[i] - s.Low_lim[i];
    Anneal_Vec step_factor;
    step_factor.fill(2.0f);

    // BestConf is input here: it supplies the whole start for initconf 1, and otherwise the
    // parameters whose code is not 1. It must be read before it is overwritten with the starting
    // vector below.
    if (c.initconf == 1) {
        for (int i = 0; i < n; ++i) s.Value[i] = s.BestConf[i];
    } else {
        for (int i = 0; i < n; ++i)
            s.Value[i] = s.Code[i] == 1
                             ? s.Low_lim[i] + Annealing_Random() * (s.High_Lim[i] - s.Low_lim[i])
                             : s.BestConf[i];
    }

    // current keeps the accepted vector, while s.Value is the trial vector passed to the cost
    // function.
    Anneal_Vec current = s.Value;
    float current_cost = 0.0f;
    cost(current, current_cost);
    s.BestConf = current;
    float best_cost = current_cost;
    s.Cost = best_cost;

    const std::string cname(Trimmed(c.cost_function_name));
    runtime::Write_Line(unit, "");
    runtime::Write_Line(
        unit, Fit(" ---- Simulated Annealing to minimize General Cost Functions ----", 256));
    runtime::Write_Line(unit, "     Cost-function name:  " + cname);
    runtime::Write_Line(unit, "");
    Print_Plain_Line("");
    Print_Plain_Line(" ---- Simulated Annealing to minimize General Cost Functions ----");
    Print_Plain_Line("");
    Print_And_List(
        unit, Format_Text_Whole("(a,g16.6)", " => Initial configuration cost: ", current_cost));
    Print_And_List(unit, " => Initial configuration state vector: ");
    for (int i = 0; i < n; ++i)
        Print_And_List(unit, Format_Text_Whole("(i6,a,f16.5)", i + 1, s.Name[i], s.Value[i]));

    // One factor is taken out in advance, since the loop applies anneal before its first cycle;
    // that cycle then runs at T_ini.
    float t = c.T_ini / c.anneal;
    int evaluations = 0;
    Anneal_Ivec accepted{};
    Anneal_Vec average{}, sigma{};
    const int counted = c.nm_cycl - c.num_therm;
    float d_last = 0.0f;
    for (int nt = 1; nt <= c.num_temps; ++nt) {
        t *= c.anneal;
        average.fill(0.0f);
        sigma.fill(0.0f);
        int n_acc = 0;
        float sum_d = 0.0f, sum_ad = 0.0f, sum_d2 = 0.0f, sum_c = 0.0f;
        // The square of a change of 1e19 or more, or of a temperature below 1e-19, leaves single
        // precision: the specific heat is then formed again from sums in double precision, so
        // that it is written as a number, never as Infinity or NaN.
        double wide_d = 0.0, wide_d2 = 0.0;
        for (int mc = 1; mc <= c.nm_cycl; ++mc) {
            for (int i = 0; i < n; ++i) {
                if (s.Code[i] == 0) continue;
                const float x =
                    Trial_Value(current[i], s.Step[i], s.Low_lim[i], s.High_Lim[i], s.BCond[i]);
                s.Value[i] = x;
                float trial = 0.0f;
                cost(s.Value, trial);
                ++evaluations;
                const float d = trial - current_cost;
                d_last = d;
                // On rejection the trial element goes back to its accepted value, so that the next
                // parameter is varied from the current point.
                if (!Metropolis_Accepts(d, t)) {
                    s.Value[i] = current[i];
                    continue;
                }
                current_cost = trial;
                current[i] = x;
                if (trial < best_cost) {
                    best_cost = trial;
                    s.BestConf = current;
                    s.Cost = trial;
                    if (viewer) (*viewer)(s.BestConf, best_cost);
                }
                // Thermalisation cycles can improve the best vector but add nothing to the
                // statistics.
                if (mc > c.num_therm) {
                    ++accepted[i];
                    ++n_acc;
                    sum_d += d;
                    sum_ad += std::fabs(d);
                    sum_d2 += d * d;
                    wide_d += d;
                    wide_d2 += static_cast<double>(d) * d;
                    sum_c += trial;
                }
            }
            // The whole vector is added once per counted cycle, including parameters whose moves
            // were rejected, so the later divisor is counted and not n_acc.
            if (mc > c.num_therm) {
                for (int i = 0; i < n; ++i) {
                    average[i] += current[i];
                    sigma[i] += current[i] * current[i];
                }
            }
        }
        // One artificial sample avoids dividing by zero. The mean cost becomes the current cost,
        // and the variance of the change comes out as d * d - d * d = 0, apart from overflow,
        // which the wide sums handle.
        if (n_acc == 0) {
            n_acc = 1;
            sum_d = d_last;
            sum_ad = std::fabs(d_last);
            sum_d2 = d_last * d_last;
            wide_d = d_last;
            wide_d2 = static_cast<double>(d_last) * d_last;
            sum_c = current_cost;
        }
        const float fn = static_cast<float>(n_acc);
        const float p = 100.0f * fn / static_cast<float>(n * counted);
        // cav is the mean cost after accepted moves and is what the threshold is tested against;
        // aav is the mean size of the accepted changes.
        const float cav = sum_c / fn;
        const float aav = sum_ad / fn;
        const float mean_d = sum_d / fn;
        // The specific heat is the variance of the accepted cost changes over the squared
        // temperature. Changes of 1 and -3 have mean square 5 and mean -1, so the variance is 4,
        // and t = 2 gives 1.
        double cp = (sum_d2 / fn - mean_d * mean_d) / (t * t);
        if (!std::isfinite(static_cast<float>(cp))) {
            const double mean = wide_d / fn;
            cp = (wide_d2 / fn - mean * mean) / (static_cast<double>(t) * t);
        }
        for (int i = 0; i < n; ++i) {
            average[i] /= static_cast<float>(counted);
            // The absolute value guards the square root against a slightly negative variance
            // caused by rounding.
            sigma[i] = std::sqrt(
                std::fabs(sigma[i] / static_cast<float>(counted) - average[i] * average[i]));
        }
        float step_sum = 0.0f;
        for (float v : s.Step) step_sum += v;
        const float mean_step = step_sum / static_cast<float>(n);

        const std::string line =
            Format_Text_Whole("(a,i4,a,f8.3,a,f8.3,a,f10.5,a,g14.7)", " => NT:", nt, " Temp:", t,
                              " (%Acc):", p, "  <Step>:", mean_step, "  <" + cname + ">:", cav);
        Print_Plain_Line(line);
        runtime::Write_Line(unit, "");
        runtime::Write_Line(unit, Trimmed(line));
        runtime::Write_Line(
            unit, Format_Text_Whole("(a,g14.7,a,g14.7,a,i10)", "    Cost-val:", aav, "     Cp:", cp,
                                    "     Num-Cost-Evaluations: ", evaluations));
        runtime::Write_Line(unit, " => Average value of parameters, sigmas and steps:");
        for (int i = 0; i < n; ++i)
            runtime::Write_Line(unit, Format_Text_Whole("(i6,a,3f16.5)", i + 1, s.Name[i],
                                                        average[i], sigma[i], s.Step[i]));
        if (log_name) {
            std::string log = Format_Text_Whole("(i4,5f10.4)", nt, t, cav, p, mean_step, cp);
            for (int i = 0; i < std::min(n, 26); ++i)
                log += Format_Text_Whole("(f10.4)", average[i]);
            Append_Log_Line(*log_name, log);
        }

        // The test uses the mean cost, but the optimiser starts from the best vector. With the
        // default threshold of 0 it takes a negative mean cost to get here.
        if (c.threshold > cav) {
            Print_And_List(unit,
                           Format_Text_Whole("(a,f8.2,a,f8.2)",
                                             " => Local Optimization of the best configuration "
                                             "because <Cost> = ",
                                             cav, " is less than threshold ", c.threshold));
            Local_Optimize(cost, n, s.BestConf, best_cost, s.Low_lim, s.High_Lim, s.BCond);
            Print_And_List(
                unit, Format_Text_Whole(
                          "(a,f8.2)",
                          " => Final configuration locally optimized. Final cost: ", best_cost));
            // The trial vector and both costs are brought in line with the optimised vector, and
            // the viewer is told, before the annealing ends.
            s.Value = s.BestConf;
            current_cost = best_cost;
            s.Cost = best_cost;
            if (viewer) (*viewer)(s.BestConf, best_cost);
            break;
        }
        // Tested before the step control, so the steps listed for the last temperature are also
        // those left in the state. With no accepted move p is still 100 / (n * counted), which
        // accept must reach to stop the run.
        if (p <= c.accept) break;
        if (c.nalgor == 0 || c.nalgor == 1) {
            if (Corana_Step_Control(n, counted, c.accept, s.Step, average, accepted, step_factor,
                                    s.Low_lim, s.High_Lim))
                break;
        }
        // The counts belong to one temperature and are cleared only after the step control has
        // read them.
        accepted.fill(0);
    }

    // Evaluating the best vector last gives the reported cost and leaves a cost function that
    // keeps state at the final solution.
    float final_cost = 0.0f;
    cost(s.BestConf, final_cost);
    Write_Final_Report(
        unit,
        Format_Text_Whole(
            "(a,f16.4,a)",
            " -> Best Solution Cost (before eventual local optimization)=", final_cost, " :: "),
        n, s.Name, s.BestConf, sigma);
}

// Minimises by trying random directions, improving x and f in place. The value of f on entry is
// ignored. At every return x is the best point found and f its cost, because x is changed only
// after a lower cost. No derivatives are needed.
void Local_Optimize(const Annealing_Cost_Function& cost, int n, std::span<float> x, float& f,
                    std::span<const float> low, std::span<const float> high,
                    std::span<const int> bcond) {
    cost(x, f);
    // h is the signed trial length and r_rel the last relative gain. Starting r_rel at 1 keeps the
    // gain test from ending the search before any success.
    float h = 0.001f, r_rel = 1.0f;
    int e = 0, q = 0;
    constexpr int Directions = 100;
    // Row k of the table holds the n deviates of direction k; all 100 rows are drawn anew once
    // they are used up.
    std::vector<float> table(static_cast<std::size_t>(Directions) * n), u(n), y(n);
    auto refill = [&] {
        for (float& v : table) v = Annealing_Random();
    };
    refill();
    int k = 0;
    // Moves to the next usable direction (components shifted to -0.5..0.5 and normalised).
    auto next_direction = [&](bool advance) {
        for (;;) {
            // Only the very first call passes false, in order to use row 0. Later calls, and a
            // retry within this loop, move on by one row.
            if (advance) ++k;
            advance = true;
            if (k >= Directions) {
                refill();
                k = 0;
            }
            float s = 0.0f;
            for (int j = 0; j < n; ++j) {
                u[j] = table[static_cast<std::size_t>(k) * n + j] - 0.5f;
                s += u[j] * u[j];
            }
            // A row of exact 0.5 values gives a zero vector, which cannot be normalised, so the
            // next row is taken.
            if (s == 0.0f) continue;
            const float r = std::sqrt(s);
            for (int j = 0; j < n; ++j) u[j] /= r;
            return;
        }
    };
    // Evaluates the point at distance h along u, after the limits have been applied. It goes into
    // y, so a failed trial leaves x as it was.
    auto trial = [&] {
        for (int j = 0; j < n; ++j) y[j] = x[j] + h * u[j];
        Apply_Boundary_Conditions(n, y, low, high, bcond);
        float g = 0.0f;
        cost(std::span<const float>(y), g);
        ++e;
        return g;
    };
    next_direction(false);
    for (;;) {
        float g = trial();
        // Written as a negated comparison so that a NaN cost counts as a failure. The opposite
        // direction is then tried before u is given up.
        if (!(g < f)) {
            if (e > 10000) return;
            h = -h;
            g = trial();
            if (!(g < f)) {
                if (e > 10000) return;
                // q counts directions that failed both ways since the last halving; a success in
                // between does not reset it. Every second one halves h.
                ++q;
                if (q >= 2) {
                    h /= 2.0f;
                    // Ends once the length or the last relative gain is below 1e-5. Without any
                    // success, h goes from 0.001 to about 7.8e-6 in seven halvings, that is after
                    // 14 directions or 28 trials.
                    if (r_rel < 1.0e-5f || std::fabs(h) < 1.0e-5f) return;
                    q = 0;
                }
                next_direction(true);
                continue;
            }
        }
        // While the cost keeps falling the same direction is followed with doubled length, each
        // time from the point just reached.
        while (g < f) {
            for (int j = 0; j < n; ++j) x[j] = y[j];
            // The gain is relative to the new cost. A new cost of 0 gives infinity, which does not
            // trigger the end test.
            r_rel = (f - g) / std::fabs(g);
            f = g;
            h = 2.0f * h;
            g = trial();
        }
        // The evaluation limit is checked after a failed trial, so a falling sequence is finished
        // first and the count may pass 10000.
        if (e > 10000) return;
        // Halving undoes the doubling of the trial that failed: after successes at 0.001 and 0.002
        // and a failure at 0.004, the next direction starts with 0.002. The sign is dropped as the
        // new direction is random anyway.
        h = std::fabs(h) / 2.0f;
        next_direction(true);
    }
}

}  // namespace quarnel
