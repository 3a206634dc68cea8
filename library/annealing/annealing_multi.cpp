// Multi-configuration annealing, plain and with local optimisation.
#include "annealing/annealing_multi.h"

#include <cmath>
#include <limits>

#include "annealing/annealing_single.h"
#include "annealing/annealing_steps.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"

namespace quarnel {

using namespace annealing_detail;
// The listing writes a value too wide for its field (a cost, a temperature, a step the job
// gives or the run reaches) in the width it needs: it never holds asterisks.
using runtime::Format_Text_Whole;

namespace {

using Columns = std::array<Anneal_Vec, Anneal_Max_Configs>;

// Shared by the plain and the local-optimisation entry points. At each temperature it first moves
// the live configurations by Metropolis steps, then forms their statistics, then marks converged,
// stalled, duplicate or optimised ones in dead, and last adapts the steps. It returns early, with
// the error text on the console, when the check fails, and then no cost is evaluated.
void Run_Multi(const Annealing_Cost_Function& cost, Annealing_Conditions& c,
               Annealing_Multi_State& s, int unit, std::optional<std::string_view> log_name,
               const Annealing_Viewer* viewer, bool local_opt) {
    Check_Annealing_Multi_State(c, s);
    if (Annealing_Error) {
        Print_Plain_Line(Annealing_Error_Text);
        return;
    }
    const int seeds[1] = {c.seed};
    Set_Annealing_Seed(seeds);
    const int n = s.npar, m = s.num_conf;
    if (log_name) Write_Log_Header(*log_name, c, n, s.Name);

    // Half the mean parameter range is the size the mean step must fall below before a
    // configuration can count as stalled. Ranges of 1 and 3 give 0.5 * 4 / 2 = 1.
    float range_sum = 0.0f;
    for (int i = 0; i < n; ++i) range_sum += s.High_Lim[i] - s.Low_lim[i];
    float reference_step = 0.5f * range_sum / static_cast<float>(n);
    // With nalgor 0 the steps given in the state are overwritten by the full ranges. Other values
    // keep the given steps and raise the stall limit fourfold, from 1 to 4 in the example above.
    if (c.nalgor == 0) {
        for (int j = 0; j < m; ++j)
            for (int i = 0; i < n; ++i) s.Step[j][i] = s.High_Lim[i] - s.Low_lim[i];
    } else {
        reference_step *= 4.0f;
    }
    Anneal_Vec step_factor;
    step_factor.fill(2.0f);
    // current holds the last accepted vectors, while s.Value serves as the trial vectors handed to
    // the cost function. Outside a trial the two agree for a live configuration.
    Columns current{}, average{}, sigma{};
    std::array<bool, Anneal_Max_Configs> dead{};
    std::array<std::array<int, Anneal_Max_Params>, Anneal_Max_Configs> accepted{};
    std::array<float, Anneal_Max_Configs> current_cost{}, trial_cost{}, average_cost{}, window{};
    std::array<int, Anneal_Max_Configs> accepted_count{};

    // With initconf 1 all configurations start at BestConf. Otherwise parameters of code 1 start
    // at random within their limits and the others still take their value from BestConf, so
    // BestConf must be filled in either case.
    for (int j = 0; j < m; ++j)
        for (int i = 0; i < n; ++i) {
            float v = s.BestConf[i];
            if (c.initconf != 1 && s.Code[i] == 1)
                v = s.Low_lim[i] + (s.High_Lim[i] - s.Low_lim[i]) * Annealing_Random();
            s.Value[j][i] = current[j][i] = v;
        }
    // The strict comparison lets the lowest index win a tie. If no cost compares below infinity,
    // configuration 1 stands as the best and its cost is read after the loop.
    int best_index = 0;
    float best_cost = std::numeric_limits<float>::infinity();
    for (int j = 0; j < m; ++j) {
        cost(current[j], current_cost[j]);
        if (current_cost[j] < best_cost) best_cost = current_cost[j], best_index = j;
    }
    s.BestConf = current[best_index];
    if (m > 0) best_cost = current_cost[best_index];

    const std::string cname(Trimmed(c.cost_function_name));
    const std::string banner =
        " ---- MultiConfiguration Simulated Annealing to minimize General Cost Functions ----";
    runtime::Write_Line(unit, "");
    runtime::Write_Line(unit, Fit(banner, 256));
    runtime::Write_Line(unit, "     Cost-function name:  " + cname);
    runtime::Write_Line(unit, "");
    Print_Plain_Line("");
    Print_Plain_Line(banner);
    Print_Plain_Line("");
    for (int j = 0; j < m; ++j)
        Print_And_List(unit, Format_Text_Whole("(a,i2,a,g12.5)", " => Initial configuration cost(",
                                               j + 1, "): ", current_cost[j]));
    Print_And_List(unit, " => Initial Best configuration state vector: ");
    for (int i = 0; i < n; ++i)
        Print_And_List(unit, Format_Text_Whole("(i6,a,f16.5)", i + 1, s.Name[i], s.BestConf[i]));

    // Cost, vector and index of the best must change together, since the report and the sigma
    // choice go by best_index. They are set before the viewer is called, so it sees the new best.
    auto improve = [&](int j, const Anneal_Vec& v, float cst) {
        best_cost = cst;
        s.BestConf = v;
        best_index = j;
        if (viewer) (*viewer)(s.BestConf, best_cost);
    };
    auto kill_line = [&](std::string_view text) { Print_And_List(unit, text); };

    // The first num_therm cycles of each temperature let the system settle and stay out of the
    // statistics. With nm_cycl 20 and num_therm 5, 15 cycles are counted.
    const int counted = c.nm_cycl - c.num_therm;
    // Divided once beforehand because the loop multiplies by anneal at its top. The first
    // temperature is thus T_ini: 5 / 0.9 * 0.9 = 5.
    float t = c.T_ini / c.anneal;
    int evaluations = 0;
    for (int nt = 1; nt <= c.num_temps; ++nt) {
        accepted_count.fill(0);
        average_cost.fill(0.0f);
        for (auto& col : average) col.fill(0.0f);
        for (auto& col : sigma) col.fill(0.0f);
        t *= c.anneal;
        const std::string head =
            Format_Text_Whole("(a,f9.5,a,i5,a,i8)", "  => New Temp:", t, "  NT: ", nt,
                              "       Number of function evaluations:", evaluations);
        Print_Plain_Line(head);
        runtime::Write_Line(unit, "");
        runtime::Write_Line(unit, Trimmed(head));

        for (int j = 0; j < m; ++j) {
            // A dead configuration is no longer moved, but its last vector and cost stay in the
            // state for the caller.
            if (dead[j]) continue;
            for (int mc = 1; mc <= c.nm_cycl; ++mc) {
                for (int i = 0; i < n; ++i) {
                    if (s.Code[i] == 0) continue;
                    const float x = Trial_Value(current[j][i], s.Step[j][i], s.Low_lim[i],
                                                s.High_Lim[i], s.BCond[i]);
                    // One parameter changes at a time, so the trial vector differs from current[j]
                    // in this element alone. A rejected move must put the old value back, or the
                    // next parameter would be tried from a point that was not accepted.
                    s.Value[j][i] = x;
                    cost(s.Value[j], trial_cost[j]);
                    ++evaluations;
                    if (!Metropolis_Accepts(trial_cost[j] - current_cost[j], t)) {
                        s.Value[j][i] = current[j][i];
                        continue;
                    }
                    current_cost[j] = trial_cost[j];
                    current[j][i] = x;
                    // The best is also followed during the thermalisation cycles; just the
                    // acceptance counts and sums wait for mc > num_therm.
                    if (trial_cost[j] < best_cost) improve(j, current[j], trial_cost[j]);
                    if (mc > c.num_therm) {
                        ++accepted[j][i];
                        ++accepted_count[j];
                        average_cost[j] += trial_cost[j];
                    }
                }
                // Each counted cycle adds the vector once, whether or not its moves were accepted.
                // The parameter averages are therefore divided by counted, while the cost average
                // is divided by the number of accepted moves.
                if (mc > c.num_therm)
                    for (int i = 0; i < n; ++i) {
                        average[j][i] += current[j][i];
                        sigma[j][i] += current[j][i] * current[j][i];
                    }
            }
        }
        for (int j = 0; j < m; ++j) s.Cost[j] = current_cost[j];

        // At temperatures 4, 8, 12 and so on window holds the sum of the three preceding average
        // costs, and the division turns it into their mean for the stall test.
        const bool fourth = nt % 4 == 0;
        if (fourth)
            for (float& w : window) w /= 3.0f;
        // The optimiser works in place on the averaged vector and evaluates its cost afresh, so
        // the mean cost passed in is replaced by the cost of the optimised vector itself.
        auto optimise = [&](int j) {
            Local_Optimize(cost, n, average[j], average_cost[j], s.Low_lim, s.High_Lim, s.BCond);
            s.Value[j] = average[j];
            s.Cost[j] = current_cost[j] = average_cost[j];
        };
        auto best_check = [&](int j) {
            if (best_cost > average_cost[j]) {
                Print_And_List(unit, " => It becomes the best configuration for the moment!");
                s.BestSigma = sigma[j];
                improve(j, average[j], average_cost[j]);
            }
        };
        // The statistics of every live configuration come before the reports and the tests,
        // so that the equality test compares averages with averages.
        std::array<float, Anneal_Max_Configs> p_acc{}, mean_steps{};
        for (int j = 0; j < m; ++j) {
            if (dead[j]) continue;
            // Without an accepted move the count is set to 1 to keep the division defined, and the
            // current cost stands for the average. The percentage is then 100 / (n * counted) and
            // not zero: 1 percent for n = 2 and counted = 50.
            if (accepted_count[j] == 0) {
                accepted_count[j] = 1;
                average_cost[j] = current_cost[j];
            }
            p_acc[j] =
                100.0f * static_cast<float>(accepted_count[j]) / static_cast<float>(n * counted);
            average_cost[j] /= static_cast<float>(accepted_count[j]);
            for (int i = 0; i < n; ++i) {
                average[j][i] /= static_cast<float>(counted);
                // This is the square root of the mean square less the squared mean. Rounding can
                // make that difference slightly negative when a parameter hardly moves, hence the
                // absolute value.
                sigma[j][i] = std::sqrt(std::fabs(sigma[j][i] / static_cast<float>(counted) -
                                                  average[j][i] * average[j][i]));
            }
            float step_sum = 0.0f;
            for (int i = 0; i < n; ++i) step_sum += s.Step[j][i];
            mean_steps[j] = step_sum / static_cast<float>(n);
        }
        for (int j = 0; j < m; ++j) {
            if (dead[j]) continue;
            const float p = p_acc[j];
            const float mean_step = mean_steps[j];
            // Taken while the best configuration is still live, because sigma is cleared at every
            // temperature and is not filled again for a dead one.
            if (local_opt && j == best_index) s.BestSigma = sigma[j];
            Print_And_List(
                unit, Format_Text_Whole("(a,i4,a,f8.3,a,i2,a,f8.3,a,g14.7,a,g14.7)",
                                        "     Conf:", j + 1, "  (%Acc):", p, "  <Step(", j + 1,
                                        ")>:", mean_step, "  <" + cname + ">:", average_cost[j],
                                        "  -> Current Cost:", current_cost[j]));
            runtime::Write_Line(
                unit, Format_Text_Whole("(a,i10)", "     Num-Cost-Evaluations: ", evaluations));
            // Marking the configuration dead here does not end its turn: the stall and equality
            // tests below still run for it in this pass, whereas the threshold test skips it.
            if (c.accept >= p) {
                dead[j] = true;
                kill_line(Format_Text_Whole("(a,i3,a)", " => Configuration #", j + 1,
                                            " converged => dead in the algorithm!"));
            }
            // A configuration stalls when its average cost lies within 0.2 of the mean of the last
            // three temperatures and its steps have shrunk below the reference. Averages of 3.0,
            // 3.1 and 2.9 give 3.0, so a present value of 2.9 passes the cost part.
            if (fourth && std::fabs(window[j] - average_cost[j]) < 0.2f &&
                reference_step > mean_step) {
                dead[j] = true;
                if (local_opt) {
                    optimise(j);
                    kill_line(Format_Text_Whole(
                        "(a,i3,a,f8.2)", " => Configuration #", j + 1,
                        " do not change anymore => dead in the algorithm after local "
                        "optimization! Final cost: ",
                        average_cost[j]));
                    best_check(j);
                } else {
                    kill_line(
                        Format_Text_Whole("(a,i3,a)", " => Configuration #", j + 1,
                                          " do not change anymore => dead in the algorithm!"));
                }
            }
            // Only later configurations are compared, so the lower index of an equal pair is the
            // one kept. The summed distance must be below 0.2 and below half the summed sigmas: a
            // distance of 0.07 with sigmas adding up to 0.30 gives 0.07 < 0.15, and k dies.
            for (int k = j + 1; k < m; ++k) {
                if (dead[k]) continue;
                float d1 = 0.0f, d2 = 0.0f;
                for (int i = 0; i < n; ++i) {
                    d1 += std::fabs(average[k][i] - average[j][i]);
                    d2 += sigma[k][i] + sigma[j][i];
                }
                d2 *= 0.5f;
                if (d1 < std::min(0.2f, d2)) {
                    dead[k] = true;
                    kill_line(Format_Text_Whole("(a,i3,a,i3)", " => Configuration #", k + 1,
                                                " dead, because it is equal to Configuration #",
                                                j + 1));
                }
            }
            // average_cost is the mean over accepted moves, not the cost of the mean vector.
            // Configurations that died above are left out, so none is optimised twice.
            if (local_opt && c.threshold > average_cost[j] && !dead[j]) {
                Print_And_List(
                    unit,
                    Format_Text_Whole("(a,i3,a,f8.2)", " => Local Optimization of Configuration #",
                                      j + 1, "   Average Cost: ", average_cost[j]));
                // If the last accepted point is cheaper than the mean cost, the search starts from
                // that point and not from the averaged vector.
                if (average_cost[j] > current_cost[j]) {
                    average_cost[j] = current_cost[j];
                    average[j] = current[j];
                }
                optimise(j);
                dead[j] = true;
                kill_line(Format_Text_Whole(
                    "(a,i3,a,f8.2)", " => Configuration #", j + 1,
                    " dead, because it has been locally optimized (cost < Threshold). "
                    "Final cost: ",
                    average_cost[j]));
                best_check(j);
            }
        }
        if (log_name) {
            std::string log = Format_Text_Whole("(i4,2f10.4)", nt, t, best_cost);
            for (int i = 0; i < std::min(n, 29); ++i)
                log += Format_Text_Whole("(f10.4)", s.BestConf[i]);
            Append_Log_Line(*log_name, log);
        }
        // When every configuration is dead the remaining temperatures would change nothing, so the
        // loop ends before num_temps.
        bool any_live = false;
        for (int j = 0; j < m; ++j) any_live = any_live || !dead[j];
        if (!any_live) {
            Print_And_List(unit, " => Convergence reached, look the list of configurations");
            break;
        }
        // Other nalgor values leave the steps constant for the whole run.
        if (c.nalgor == 0 || c.nalgor == 1) {
            for (int j = 0; j < m; ++j) {
                if (dead[j]) continue;
                if (Corana_Step_Control(n, counted, c.accept, s.Step[j], average[j], accepted[j],
                                        step_factor, s.Low_lim, s.High_Lim))
                    break;
            }
        }
        // The step control divides these counts by the cycles of one temperature, so they must
        // start again from zero at the next.
        for (auto& a : accepted) a.fill(0);
        // After a fourth temperature the mean just used is dropped. After the other three the new
        // averages are added to build the next one.
        if (fourth)
            window.fill(0.0f);
        else
            for (int j = 0; j < Anneal_Max_Configs; ++j) window[j] += average_cost[j];
    }

    // The best vector is evaluated once more to report its cost. As the cost function may keep
    // state, this also makes the best vector the last one it has seen.
    cost(s.BestConf, best_cost);
    Write_Final_Report(
        unit,
        local_opt
            ? Format_Text_Whole("(a,f16.4,a,i2)",
                                " -> Best Solution Cost (before eventual local optimization) = ",
                                best_cost, " :: from configuration: ", best_index + 1)
            : Format_Text_Whole("(a,f16.4,a)",
                                " -> Best Solution Cost (before eventual local optimization)= ",
                                best_cost, " :: "),
        n, s.Name, s.BestConf, local_opt ? s.BestSigma : sigma[best_index]);
}

}  // namespace

// Runs without the local optimiser, so c.threshold has no effect here.
void SimAnneal_MultiConf(const Annealing_Cost_Function& cost, Annealing_Conditions& c,
                         Annealing_Multi_State& state, int unit,
                         std::optional<std::string_view> log_name, const Annealing_Viewer* viewer) {
    Run_Multi(cost, c, state, unit, log_name, viewer, false);
}

// Here stalled configurations, and those whose average cost falls below c.threshold, are refined
// by Local_Optimize before they are left dead.
void SimAnneal_MultiConf_LocalOpt(const Annealing_Cost_Function& cost, Annealing_Conditions& c,
                                  Annealing_Multi_State& state, int unit,
                                  std::optional<std::string_view> log_name,
                                  const Annealing_Viewer* viewer) {
    Run_Multi(cost, c, state, unit, log_name, viewer, true);
}

}  // namespace quarnel
