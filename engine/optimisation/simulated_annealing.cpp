// The simulated annealing of the phases of a job against their integrated intensities or the
// points of a profile contribution file: Metropolis moves of one parameter at a time under a
// falling temperature, Corana's step control, the traces by temperature and by cycle, and the
// reports of the initial and the best configurations.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/control/phase_records.h"
#include "engine/data/integrated_file.h"
#include "engine/io/run_io.h"
#include "engine/optimisation/annealing_cost.h"
#include "engine/optimisation/annealing_tables.h"
#include "engine/optimisation/configuration_store.h"
#include "engine/optimisation/global_search.h"
#include "engine/optimisation/search_files.h"
#include "engine/optimisation/solutions_file.h"
#include "engine/storage/data_model.h"
#include "engine/structure/magnetic_sf.h"
#include "numerics/fixed_text.h"
#include "numerics/random_core.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"

namespace engine {

namespace {

namespace rt = quarnel::runtime;

// Units of the two traces, opened once per run and shared by its phases: a line per temperature
// goes to the first, a line per cycle to the second.
constexpr int Anl_Unit = 71, Cfg_Unit = 72;
// Cost given to the places of the solution list before a phase is searched, far above a real
// R-factor, so that costs of an earlier phase do not carry over.
constexpr float Empty_Cost = 9.9999e34f;

// A line to the message window, the listing and the summary.
void report(const std::string& line) {
    Write_Message(line);
    // Units 7 and 8 are tested one by one, so a closed one is skipped and the other still gets the
    // line.
    for (int u : {7, 8})
        if (rt::Unit_Is_Open(u)) rt::Write_Line(u, line);
}
void list_only(const std::string& line) {
    for (int u : {7, 8})
        if (rt::Unit_Is_Open(u)) rt::Write_Line(u, line);
}

// m counts the searched parameters from 1 to t; ILI turns it into the parameter number under which
// names, limits and values are held.
std::string name8(int m) {
    return quarnel::Padded(Parameter_Arrays.NAMPAR(Parameter_Arrays.ILI(m)), 8);
}

// The limit of 46 names must match the limit used when the values of a trace record are collected,
// or the headings and columns part.
std::string trace_names(int t) {
    std::string s;
    for (int m = 1; m <= std::min(t, 46); ++m) s += "  " + name8(m);
    return s;
}

// The six characters from position 30, just after the bracket, are overwritten with the count, so
// 120 reflections gives "(   120 reflections):". A change to the wording before the bracket must
// move that position too.
std::string configuration_line() {
    std::string line = " -> Configuration parameters (       reflections):";
    line.replace(30, 6, rt::Format_Text_Whole("(i6)", Run_Controls.Num_Ref));
    return line;
}

// A trace that cannot be created ends the run by an exception, after the warning has been shown.
void open_trace(int unit, const std::string& name) {
    rt::Open_Options o;
    o.status = rt::File_Status::Replace;
    o.action = rt::File_Action::Write;
    if (rt::Open_Unit(unit, name, o) != 0) {
        const std::string text = " The file " + name + " cannot be created";
        Show_Stop_Warning(text, 1);
        throw Run_Stop(text);
    }
}

// State of the search of one phase. The vectors have t + 1 elements and are used from 1, like the
// parameter arrays. The reflections in use are the slots low to high; low_all is the first slot of
// the phase. x is the accepted configuration, S and Q sum x and its square over the counted
// cycles, acc counts accepted moves at the current temperature and c is the factor handed to
// Corana_Step.
struct Phase_Search {
    int pat = 1, ph = 1, offset = 0, Nat = 0, t = 0;
    int high = 0, low_all = 0, low = 0;
    float sumFo = 0;
    std::vector<float> x, step, c, S, Q;
    std::vector<int> acc;
};

// The lower slot and the sum of observations are arguments, not read from s, because the last
// evaluation of a phase takes all its reflections while the moves use only s.low to s.high.
float cost(const Phase_Search& s, int low, float sum, bool plot = false) {
    return SA_Cost_Function(s.pat, s.ph, s.offset, s.high, low, sum, plot);
}

// Fills s.x with the starting values. With InitConf 1 these are the values the model holds now;
// otherwise unflagged parameters are drawn uniformly between their limits and also set in the
// model, so that s.x and the model agree before the first cost.
void initial_configuration(Phase_Search& s) {
    const auto& rc = Run_Controls;
    auto& pa = Parameter_Arrays;
    if (rc.InitConf == 1) {
        Gather_Parameter_Values(s.pat, s.ph, s.offset, s.Nat);
        for (int m = 1; m <= s.t; ++m) s.x[m] = pa.DVX(pa.ILI(m));
        return;
    }
    // Domain populations are drawn together, so that they keep their sum of one.
    if (Mag_Domain_Set_Record* ds = Phase_Domain_Set(s.ph)) {
        std::vector<int> flagged;
        // A parameter counts as flagged when its VX is above 0.01; in a phase with domains the
        // flagged ones are taken as populations.
        for (int m = 1; m <= s.t; ++m)
            if (pa.VX(m) > 0.01f) flagged.push_back(m);
        if (!flagged.empty()) {
            const int k = static_cast<int>(flagged.size());
            std::vector<float> v(k + 1);
            double sum = 0;
            // One draw more than there are flagged parameters: the extra one is for the last
            // domain and borrows the limits of the last flagged parameter. With one flagged
            // parameter, limits 0 to 1 and draws 0.6 and 0.2, division by the sum 0.8 gives 0.75
            // and 0.25.
            for (int i = 0; i <= k; ++i) {
                const int n = pa.ILI(flagged[std::min(i, k - 1)]);
                v[i] = pa.VLIM1(n) + rt::Uniform_Random() * (pa.VLIM2(n) - pa.VLIM1(n));
                sum += v[i];
            }
            if (sum > 0)
                for (float& e : v) e = static_cast<float>(e / sum);
            const int nd = std::clamp(ds->Domain_Count, 0, Max_Mag_Domains);
            for (int i = 0; i < k; ++i) {
                const int n = pa.ILI(flagged[i]);
                // The parameter number is looked up in both populations of every domain, so
                // populations sharing one number receive the same value.
                for (int d = 1; d <= nd; ++d)
                    for (int w = 1; w <= 2; ++w)
                        if (static_cast<int>(ds->Population_Numbers(w, d)) == n)
                            ds->Populations(w, d) = v[i];
                s.x[flagged[i]] = v[i];
            }
            // The remaining share goes to the last domain, to its second population when the set
            // has chirality and to its first otherwise.
            if (nd >= 1) (ds->Chirality ? ds->Populations(2, nd) : ds->Populations(1, nd)) = v[k];
        }
    }
    // The populations are already in place here, so the gathered values include them.
    Gather_Parameter_Values(s.pat, s.ph, s.offset, s.Nat);
    for (int m = 1; m <= s.t; ++m) {
        const int n = pa.ILI(m);
        if (pa.VX(m) < 0.01f) {
            s.x[m] = pa.VLIM1(n) + rt::Uniform_Random() * (pa.VLIM2(n) - pa.VLIM1(n));
            Set_Parameter_Value(s.pat, s.ph, s.offset, s.Nat, n, s.x[m]);
        } else if (!Phase_Domain_Set(s.ph)) {
            // Without domains a flagged parameter keeps its current value.
            s.x[m] = pa.DVX(n);
        }
    }
}

void initial_report(const Phase_Search& s, float Ec, const std::string& title) {
    Write_Message(" ");
    Write_Message(title);
    list_only("");
    list_only(title);
    list_only("");
    Write_Message(" ");
    report(" => Initial configuration cost: " + rt::Format_Text_Whole("(f8.2)", Ec));
    report(" => Initial configuration state vector: ");
    for (const std::string& l : Parameter_Table_Lines(true, {[&](int m) { return s.x[m]; }}))
        report(l);
}

// Lists the stored solutions of the phase from SOLUC and Solution_Costs. It must run before the
// next phase is searched, since that resets the costs.
void best_report(const Phase_Search& s, const std::string& label) {
    const auto& rc = Run_Controls;
    const auto& pa = Parameter_Arrays;
    Write_Message(std::string(64, ' '));
    const std::string text = "BEST CONFIGURATIONS FOUND BY Simulated Annealing FOR PHASE:";
    Write_Message_Num(text, s.ph, 0.0f, 1);
    list_only("");
    list_only("     " + text + rt::Format_Text_Whole("(i3)", s.ph));
    list_only("");
    report(configuration_line());
    list_only("");
    for (int k = 1; k <= std::clamp(rc.Nsolu, 0, Stored_Solutions); ++k) {
        const std::string line = " Sol#:" + rt::Format_Text_Whole("(i2)", k) + " " +
                                 std::string(quarnel::Trimmed(label)) + ": " +
                                 rt::Format_Text_Whole("(f8.3)", Solution_Costs[k]) + " :: ";
        Write_Message("   ");
        Write_Message(line);
        list_only("");
        list_only(line);
        for (const std::string& l :
             Parameter_Table_Lines(true, {[&](int m) { return pa.SOLUC(pa.ILI(m), k); }}))
            report(l);
    }
}

// Reports one temperature: the long summary goes to the message window as well, the table of
// averages, sigmas and steps only to the listing units. The steps are those used at this
// temperature, as the call comes before they are adapted.
void temperature_report(const Phase_Search& s, int NT, float T, float accpt, float mstep,
                        const std::string& label, float meanE, float absdE, float Cp, long nEval,
                        const std::vector<float>& mean, const std::vector<float>& sigma) {
    const std::string l1 =
        rt::Format_Text_Whole("(a,i4,a,f8.4,a,f8.4,a,f8.4,a,a,a,f8.4)", " => NT:", NT, " Temp:", T,
                              " (%Acc):", accpt, "  <Step>:", mstep, "  ", label, ":", meanE);
    // The evaluation count is a long but is printed as an int, so it is capped at the largest
    // 32-bit value and cannot turn negative.
    const std::string l2 = rt::Format_Text_Whole(
        "(a,f10.4,a,g14.5,a,i10)", "   Abs|R-F|:", absdE, "     Cp:", Cp,
        "     Num-RF-Evaluations: ", static_cast<int>(std::min<long>(nEval, 2147483647L)));
    Write_Message(l1);
    list_only("");
    list_only(l1);
    report(l2);
    list_only(" => Average value of parameters, sigmas and steps:");
    for (const std::string& l : Parameter_Table_Lines(
             true, {[&](int m) { return mean[m]; }, [&](int m) { return sigma[m]; },
                    [&](int m) { return s.step[m]; }}))
        list_only(l);
}

// One line of the trace: its values are the run's, which no reader bounds, and are written in one
// record so that a value wider than its field stands apart from the one before it.
void write_record(int unit, int NT, const std::vector<float>& values) {
    rt::Write_Line(unit, rt::Format_Text_Whole("(i4,100f10.4)", NT, values));
}

}  // namespace

void Run_Simulated_Annealing(int pat, int t) {
    auto& rc = Run_Controls;
    auto& pa = Parameter_Arrays;
    const auto& pb = Pattern_Block;
    auto& pf = Phase_Flags;
    Check_Search_Settings(pat, true);
    // t is the upper index of loops over ILI, so it is held within the extent of that array.
    t = std::clamp(t, 0, pa.ILI.extent(1));
    // Seeding comes before any draw, so equal seeds and input give the same sequence of trial
    // moves.
    Set_Random_Seed(std::span<const int>(rc.Annealing_Seeds.data(), 8));
    const bool profile = pb.Ipr(pat) == -1 || pb.Ipr(pat) == -2;
    std::string label = profile ? "<Rp-Factor(y)> " : "<R-factor(F2)> ";
    const std::string code(quarnel::Trimmed(Run_File_Names(0)));
    const int ls2 = pb.Ls2(pat);
    if (ls2 == 6) Open_Structure_Frames(code + ".snl");
    open_trace(Anl_Unit, code + ".anl");
    open_trace(Cfg_Unit, code + ".cfg");
    rt::Write_Line(Anl_Unit, Annealing_Trace_Title);
    rt::Write_Line(Cfg_Unit, Annealing_Trace_Title);
    const std::string title = " **** SIMULATED ANNEALING SEARCH FOR STARTING CONFIGURATION ****";
    std::vector<float> last_steps;
    // Switches that are rarely taken stay as they are for the rest of the run.
    bool switches_frozen = false;
    int offset = 0;
    // The offset is advanced in the loop header, before ph is raised, so a phase left by continue
    // still moves it on by its own atoms. With 5 and 3 atoms, phases 1, 2 and 3 have offsets 0, 5
    // and 8.
    for (int ph = 1; ph <= pf.Nph; offset += pf.Nat(ph), ++ph) {
        const Integrated_Phase_Data& d = Int_Data(ph, pat);
        if (d.Itypdata == 2) label = "<R-factor(Flip)";
        // Tested last, so this label wins over the flipping-ratio one.
        if (rc.Accept_Negative) label = "<Chi-squared>  ";
        if (std::abs(pb.Irf(ph, pat)) != 4) continue;
        Phase_Search s;
        s.pat = pat;
        s.ph = ph;
        s.offset = offset;
        s.Nat = pf.Nat(ph);
        s.t = t;
        const std::string pname = quarnel::Fixed_Text(pf.Phase_Name(ph), 30);
        for (int u : {Anl_Unit, Cfg_Unit})
            rt::Write_Line(u, "! " + std::string(quarnel::Trimmed(pname)));
        rt::Write_Line(Anl_Unit,
                       "! NT    Temp  <R-Factor>   %Accpt     <Step>     Cp   " + trace_names(t));
        rt::Write_Line(Cfg_Unit, "! NT    Temp   R-optimum" + trace_names(t));
        if (ls2 == 6) Write_Structure_Frames_Head(pat, ph);
        if (!Integrated_Phase_Slots(pat, ph, s.high, s.low_all)) {
            Show_Stop_Warning(rt::Format_Text_Whole("(a,i3,a)", " Phase", ph,
                                                    " has no reflections: it is not searched"),
                              0);
            continue;
        }
        Build_Atom_Reflection_Tables(pat, ph, offset, s.high, s.low_all,
                                     Phase_Reciprocal_Metric(pat, ph));
        // Zero, or more than the phase has, means all its reflections. The count is written back
        // to Run_Controls, where the heading of the best configurations reads it.
        if (rc.Num_Ref == 0 || rc.Num_Ref > d.Nref_Int) rc.Num_Ref = d.Nref_Int;
        // The reflections used are the last Num_Ref slots: with high 500 and Num_Ref 100 they are
        // 401 to 500.
        s.low = s.high - rc.Num_Ref + 1;
        rc.Current_Cycle = 0;
        const auto& ra = Reflection_Arrays;
        // Only positive observations of at least Rmub sigmas enter the sum used to scale the cost.
        for (int i = s.high; i >= s.low; --i)
            if (ra.FOBS(i, pat) >= pb.Rmub(ph, pat) * ra.SIGM(i, pat) && ra.FOBS(i, pat) > 0)
                s.sumFo += ra.FOBS(i, pat);
        // Written as a negated comparison so that a sum that is not a number is refused as well as
        // zero. Profile data have their own test below, and Accept_Negative passes both.
        if (!profile && !rc.Accept_Negative && !(s.sumFo > 0.0f)) {
            Show_Stop_Warning(
                rt::Format_Text_Whole("(a,i3,a)", " Phase", ph,
                                      ": the observations used sum to zero, no R-factor "
                                      "can be formed; the phase is not searched"),
                0);
            continue;
        }
        if (profile && !(Spr_Profile_Data.Sum_Yobs > 0.0f) && !rc.Accept_Negative) {
            Show_Stop_Warning(" The points of the profile file sum to zero: no search", 0);
            continue;
        }
        if (rc.Nsolu > 0)
            for (int k = 1; k <= rc.Nsolu; ++k) Solution_Costs[k] = Empty_Cost;
        s.x.assign(t + 1, 0.0f);
        s.step.assign(t + 1, 0.0f);
        s.c.assign(t + 1, 2.0f);
        s.S.assign(t + 1, 0.0f);
        s.Q.assign(t + 1, 0.0f);
        s.acc.assign(t + 1, 0);
        for (int m = 1; m <= t; ++m) {
            const int n = pa.ILI(m);
            // For NAlgor 0 an unflagged parameter starts with a step as wide as its whole range;
            // otherwise the step comes from DVX.
            s.step[m] = rc.NAlgor != 0 || pa.VX(m) > 0.01f ? pa.DVX(m) : pa.VLIM2(n) - pa.VLIM1(n);
        }
        initial_configuration(s);
        // The location tables must be filled before the first move, because SA_Apply_Move finds
        // through them what a parameter changes.
        if (!Locate_Parameter_Slots(pat, ph, s.Nat, offset, t, Parameter_Locations))
            throw Run_Stop(" The location tables of the search are full ");
        // The cycle number is raised before each new configuration is evaluated; the later call
        // that only draws the plot leaves it alone.
        ++rc.Current_Cycle;
        float Ec = cost(s, s.low, s.sumFo), Eb = Ec;
        List_Configuration(pat, 1, 1, ph, offset, s.Nat, Ec, 0);
        initial_report(s, Ec, title);

        // The first NumThCyc cycles at each temperature only let the system settle and stay out of
        // the statistics. With 60 cycles, 10 of them for settling, and 8 parameters, 50 cycles are
        // counted and N is 400 moves.
        const int counted = rc.NCyclM - rc.NumThCyc;
        const float N = static_cast<float>(counted) * t;
        // Divided once beforehand because the loop multiplies on entry, so the first temperature
        // is T_ini itself: 5.0 with a factor of 0.9 runs 5.0, 4.5, 4.05.
        float T = rc.T_ini / rc.Anneal;
        long nEval = 0;
        for (int NT = 1; NT <= rc.NumTemps; ++NT) {
            T *= rc.Anneal;
            std::fill(s.S.begin(), s.S.end(), 0.0f);
            std::fill(s.Q.begin(), s.Q.end(), 0.0f);
            int nAcc = 0, nSwapAcc = 0;
            double sumE = 0, sumAbs = 0, sumD = 0, sumD2 = 0;
            float lastD = 0;
            for (int cyc = 1; cyc <= rc.NCyclM; ++cyc) {
                Check_Interrupt();
                int cursor = t;
                for (int m = 1; m <= t; ++m) {
                    const int n = pa.ILI(m);
                    const float lo = pa.VLIM1(n), hi = pa.VLIM2(n);
                    // The shift is uniform within plus or minus one step: at x 0.5 with step 0.2,
                    // a random number of 0.75 proposes 0.6. Bounded_Trial then applies the limits
                    // in the way JPOUT selects.
                    float xt =
                        Bounded_Trial(s.x[m] + (2.0f * rt::Uniform_Random() - 1.0f) * s.step[m], lo,
                                      hi, pa.JPOUT(m));
                    float shift = xt - s.x[m];
                    // SA_Apply_Move takes the cursor by reference, so its position is kept to let
                    // a rejected move be undone from the same place.
                    const int before = cursor;
                    bool reduced = false;
                    SA_Apply_Move(pat, ph, m, cursor, Parameter_Locations, shift, reduced);
                    // When the move reports a reduced shift, the trial value is formed again from
                    // it, so that s.x records what was really applied.
                    if (reduced) xt = s.x[m] + shift;
                    ++rc.Current_Cycle;
                    ++nEval;
                    const float Et = cost(s, s.low, s.sumFo);
                    const float dE = Et - Ec;
                    lastD = dE;
                    // Moves that lower the cost or leave it equal are accepted without a random
                    // number; one is drawn only for a rise. Changing this order would change the
                    // sequence of all later draws.
                    if (dE > 0.0f && !Metropolis_Accepts(dE, T, rt::Uniform_Random())) {
                        cursor = before;
                        // The model was changed in place, so rejection applies the opposite shift;
                        // Ec and s.x were not touched yet and stay valid.
                        float back = -shift;
                        SA_Apply_Move(pat, ph, m, cursor, Parameter_Locations, back, reduced);
                        continue;
                    }
                    Ec = Et;
                    s.x[m] = xt;
                    // Only a cost strictly below the best of this phase is handed to the solution
                    // list.
                    if (Eb > Ec) {
                        Eb = Ec;
                        List_Configuration(pat, 1, static_cast<int>(nEval), ph, offset, s.Nat, Ec,
                                           0);
                    }
                    // Statistics begin after the settling cycles. The count in acc also steers the
                    // next step size, so it must cover the same cycles as counted.
                    if (cyc > rc.NumThCyc) {
                        ++s.acc[m];
                        ++nAcc;
                        sumAbs += std::abs(dE);
                        sumE += Et;
                        sumD += dE;
                        sumD2 += double(dE) * dE;
                    }
                }
                std::vector<float> rec{T, Ec};
                for (int m = 1; m <= std::min(t, 46); ++m) rec.push_back(s.x[m]);
                write_record(Cfg_Unit, NT, rec);
                if (ls2 == 4 || ls2 == 5) Write_Running_Structure(pat, ph, offset);
                if (ls2 == 6) Write_Structure_Frame(pat, ph, offset);
                if (cyc > rc.NumThCyc)
                    for (int m = 1; m <= t; ++m) {
                        // Added once per counted cycle whether or not the parameter moved, so a
                        // value that stays long weighs more in the mean.
                        s.S[m] += s.x[m];
                        s.Q[m] += s.x[m] * s.x[m];
                    }
                // The real/imaginary switches of the listed basis-function coefficients.
                for (int k = 1; k <= std::min(rc.Var_Real_Imag, 12) && !switches_frozen; ++k) {
                    // Entries outside 1 to NBASIS are passed over without using a random number.
                    const int coeff = rc.Real_Imag_Switch_Coeffs(k);
                    if (coeff < 1 || coeff > NBASIS) continue;
                    std::int32_t& sw = pf.Basis_Coeff_Kind(ph, coeff);
                    const std::int32_t old = sw;
                    // The draw may give the value the switch already has; the configuration is
                    // evaluated all the same.
                    sw = rt::Uniform_Random() < 0.5f ? 0 : 1;
                    ++rc.Current_Cycle;
                    ++nEval;
                    const float Et = cost(s, s.low, s.sumFo);
                    const float dE = Et - Ec;
                    lastD = dE;
                    if (dE > 0.0f && !Metropolis_Accepts(dE, T, rt::Uniform_Random())) {
                        // sw refers to the phase's own flag, so putting the old value back is the
                        // whole undo.
                        sw = old;
                        continue;
                    }
                    Ec = Et;
                    if (Eb > Ec) {
                        Eb = Ec;
                        List_Configuration(pat, 1, static_cast<int>(nEval), ph, offset, s.Nat, Ec,
                                           0);
                    }
                    if (cyc > rc.NumThCyc) {
                        ++nSwapAcc;
                        ++nAcc;
                        sumAbs += std::abs(dE);
                        sumE += Et;
                        sumD += dE;
                        sumD2 += double(dE) * dE;
                    }
                }
            }
            const float accpt = 100.0f * nAcc / N;
            // With N 400, 19 accepted switches make 4.75 % and freeze them; 20 make 5 % and do
            // not.
            if (rc.Var_Real_Imag > 0 && 100.0f * nSwapAcc / N < 5.0f) switches_frozen = true;
            double divisor = nAcc;
            float meanE = Ec;
            // With nothing accepted, the last trial stands in with a divisor of 1, which avoids a
            // division by zero and makes Cp zero; the mean cost is then the current one.
            if (nAcc == 0) {
                sumAbs = std::abs(lastD);
                sumD = lastD;
                sumD2 = double(lastD) * lastD;
                divisor = 1;
            } else {
                meanE = static_cast<float>(sumE / nAcc);
            }
            // Variance of the accepted cost changes over T squared. Changes of 0.2 and -0.4 have
            // mean square 0.1 and mean -0.1, so the variance is 0.09 and Cp at T 0.5 is 0.36.
            const float Cp = static_cast<float>(
                (sumD2 / divisor - (sumD / divisor) * (sumD / divisor)) / (double(T) * T));
            const float absdE = static_cast<float>(sumAbs / divisor);
            std::vector<float> mean(t + 1, 0.0f), sigma(t + 1, 0.0f);
            float mstep = 0;
            for (int m = 1; m <= t; ++m) {
                mean[m] = s.S[m] / counted;
                // Mean square less squared mean: values 1 and 3 in two cycles give 5 - 4 and a
                // sigma of 1. The absolute value keeps a tiny negative rounding result out of the
                // root.
                sigma[m] = std::sqrt(std::abs(s.Q[m] / counted - mean[m] * mean[m]));
                mstep += s.step[m];
                pa.VALX(pa.ILI(m)) = mean[m];
                pa.SVALX(pa.ILI(m)) = sigma[m];
            }
            mstep /= t;
            temperature_report(s, NT, T, accpt, mstep, label, meanE, absdE, Cp, nEval, mean, sigma);
            std::vector<float> rec{T, meanE, accpt, mstep, Cp};
            for (int m = 1; m <= std::min(t, 46); ++m) rec.push_back(mean[m]);
            write_record(Anl_Unit, NT, rec);
            if (ls2 == 4) {
                // Evaluated again with the plot argument set, for the plot refreshed next; the
                // returned cost is not used.
                cost(s, s.low, s.sumFo, true);
                Refresh_Live_Plot(NT);
            }
            // The search of the phase ends when the acceptance percentage falls to Accept or, for
            // NAlgor 0 and 1, when the mean step is below it. The break waits until the steps have
            // been adapted, so the steps kept afterwards are the adapted ones.
            bool stop = accpt <= rc.Accept;
            if ((rc.NAlgor == 0 || rc.NAlgor == 1) && rc.Accept > mstep) stop = true;
            if (rc.NAlgor == 0 || rc.NAlgor == 1)
                for (int m = 1; m <= t; ++m) {
                    const int n = pa.ILI(m);
                    // The acceptance ratio of the parameter, such as 30 of 50 counted cycles or
                    // 0.6, sets its new step; the full range between the limits is passed along.
                    s.step[m] = Corana_Step(s.step[m], float(s.acc[m]) / counted, s.c[m],
                                            pa.VLIM2(n) - pa.VLIM1(n));
                }
            if (Mag_Domain_Set_Record* ds = Phase_Domain_Set(ph)) {
                const int nd = std::clamp(ds->Domain_Count, 0, Max_Mag_Domains);
                double sum = 0;
                for (int dd = 1; dd <= nd; ++dd)
                    sum += ds->Populations(1, dd) + ds->Populations(2, dd);
                if (sum > 0)
                    for (int dd = 1; dd <= nd; ++dd)
                        for (int w = 1; w <= 2; ++w)
                            ds->Populations(w, dd) =
                                static_cast<float>(ds->Populations(w, dd) / sum);
            }
            std::fill(s.acc.begin(), s.acc.end(), 0);
            if (stop) break;
        }
        // The model still holds the last accepted configuration, so the stored one is loaded
        // before the final cost. That cost runs from low_all with SumF2, over all reflections of
        // the phase.
        Load_Configuration(pat, ph, offset, s.Nat);
        ++rc.Current_Cycle;
        Int_Data(ph, pat).RF2 = cost(s, s.low_all, d.SumF2);
        best_report(s, label);
        if (pf.Jbt(ph) < 0) Write_Moment_Fourier_Coeffs(pat, ph, offset);
        last_steps = s.step;
    }
    // The steps of the last phase searched go back to DVX, where a search with NAlgor other than 0
    // takes its starting steps. If no phase was searched the vector is empty and DVX keeps its
    // values.
    for (int m = 1; m < static_cast<int>(last_steps.size()); ++m) pa.DVX(m) = last_steps[m];
    rt::Close_Unit(Anl_Unit);
    rt::Close_Unit(Cfg_Unit);
    Close_Structure_Frames();
    Write_Solutions_File(pat);
    if (profile) {
        for (int i = 0; i < 2; ++i) list_only("");
        list_only(std::string(92, '-'));
        list_only(
            "--- OBSERVED AND CALCULATED PROFILE FOR THE BEST CONFIGURATION USING SIMULATED "
            "ANNEALING ---");
        list_only(std::string(92, '-'));
        for (int i = 0; i < 2; ++i) list_only("");
        // Observed and calculated values are kept without background, so it is added to both here
        // and also printed as the last column.
        for (const Spr_Point& p : Spr_Profile_Data.Points)
            list_only(rt::Format_Text_Whole("(4f14.5)", p.Abscissa, p.Yobs + p.Background,
                                            p.Ycal + p.Background, p.Background));
    }
}

}  // namespace engine
