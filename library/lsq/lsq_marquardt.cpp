/*
 * Fits a model by Marquardt cycles, each of which solves damped normal equations and raises lambda
 * until the chi-square no longer exceeds its starting value. Run_Cycle holds the algorithm once
 * and reaches the model through Plain_Eval or State_Eval, depending on whether the caller works
 * with a plain vector or a state vector. The two fit routines repeat cycles, judge each one, apply
 * the optional limit on changes, list the result and then move the state vector. Values, shifts,
 * names and matrices pass between these steps and the reports through module data, so one fit at a
 * time can run.
 */
#include "lsq/lsq_marquardt.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "lsq/lsq_reports.h"
#include "numerics/math_linalg.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"

namespace quarnel {

namespace {

using runtime::Format_Text;
using runtime::Write_Formatted;

// What one cycle hands back beyond its arguments.
struct Cycle_Outcome {
    // True only when a trial passed the chi-square test; a deviations-only cycle and a failed one
    // leave it false.
    bool accepted = false;
    bool reached_deviations = false;  // the standard deviations were formed
    // Has the size of the incoming vector, which may exceed the number of free parameters; it is
    // empty if the cycle failed before its first trial.
    Array<float, 1> trial;            // the last trial values (the current ones without a step)
};

// Takes the position among the free parameters, not the model parameter number, and looks the name
// up under that position.
void Singular_Message(int l) {
    LSQ_Error_State.Set(Format_Text("(a,i5,a,a)",
                                    " => Singular matrix!!, problem with parameter no.:", l, " -> ",
                                    std::string(Trimmed(Free_Param_Names(l)))));
}

// One Marquardt cycle over a model seen through `eval`: eval.load(p) makes p the free values
// of the following eval.point(i, yv, der) calls; eval.refused() follows a refused trial.
template <class Eval>
Cycle_Outcome Run_Cycle(Eval& eval, const Array<float, 1>& x, const Array<float, 1>& y,
                        Array<float, 1>& w, int nobs, const LM_Conditions& c,
                        const Array<float, 1>& a, Array<float, 1>& sa, float& lambda,
                        Array<float, 1>& ycalc, float& chi2, int& ifail, int& ntrials) {
    // On return ifail is 0 for success, 1 when the trials ran out and 2 when the input or matrix
    // could not be used. The exits with 2 leave chi2, sa and lambda untouched; the caller's vector
    // `a` is const here, so taking over an accepted step is left to the wrapper.
    LSQ_Error_State.Clear();
    Cycle_Outcome out;
    const int n = c.nfree;
    ifail = 0;
    ntrials = 0;
    // Requiring nobs > n also keeps the degrees of freedom at 1 or more, so the later division by
    // dof is defined.
    if (n <= 0 || n > LM_Max_Params || nobs <= n) {
        LSQ_Error_State.Set(
            " => Marquardt cycle: the observations must outnumber the free parameters (at least "
            "one free parameter)");
        ifail = 2;
        return out;
    }
    // From lambda = 0.001 the trial limit of 20 is met at lambda near 1e16, while with 40 the test
    // on lambda ends the loop first, by the 25th trial at 1e21.
    const int max_trials = nobs <= 2000 ? 40 : 20;
    Ensure_LM_Stores();
    Curv_Matrix.fill(0.0f);
    Array<float, 2>& alpha = Curv_Matrix;
    Array<float, 1> beta(n), der(n);

    eval.load(a);
    for (int i = 1; i <= nobs; ++i) {
        // `der` is reused for every point without being cleared, so the model has to set each free
        // derivative, zeros included.
        eval.point(i, x(i), ycalc(i), &der);
        // With this weighting a point whose calculated value is 0 keeps its previous weight.
        // Weights change only in this pass, so the trials below are compared with chi2_0 under
        // identical weights.
        if (c.weight == 1 && ycalc(i) != 0.0f) w(i) = 1.0f / ycalc(i);
        const float dy = (y(i) - ycalc(i)) * w(i);
        for (int l = 1; l <= n; ++l) {
            beta(l) += dy * der(l);
            const float wl = der(l) * w(i);
            // Only the lower triangle is summed; it is mirrored once all points are in, which
            // saves nearly half the work per point.
            for (int m = 1; m <= l; ++m) alpha(l, m) += wl * der(m);
        }
    }
    for (int l = 1; l <= n; ++l) {
        // A diagonal this small means the parameter has practically no effect on any weighted
        // point. Leaving here also protects the square roots and divisions by alpha(l, l) below.
        if (alpha(l, l) < 1.0e-30f) {
            Singular_Message(l);
            ifail = 2;
            return out;
        }
    }
    for (int l = 1; l <= n; ++l)
        for (int m = 1; m < l; ++m) alpha(m, l) = alpha(l, m);

    const float dof = static_cast<float>(nobs - n);
    // Reads ycalc at the time of the call, so it gives the chi-square of whichever parameters were
    // evaluated last.
    auto reduced_chi2 = [&] {
        float sum = 0.0f;
        for (int i = 1; i <= nobs; ++i) sum += w(i) * (y(i) - ycalc(i)) * (y(i) - ycalc(i));
        return sum / dof;
    };
    const float chi2_0 = reduced_chi2();

    // Starts as a full copy of `a`, so a cycle that makes no step still returns usable values.
    out.trial = Array<float, 1>(a.size());
    for (int l = 1; l <= a.size(); ++l) out.trial(l) = a(l);
    Array<float, 2> scaled(n, n);
    int t = 1;
    for (;;) {
        ntrials = t;
        // The matrix is rebuilt from alpha in every trial because the inversion overwrites it.
        // Scaling by the diagonal makes parameters of very different size comparable and lets one
        // lambda damp them all alike.
        for (int m = 1; m <= n; ++m)
            for (int l = 1; l <= n; ++l)
                scaled(l, m) = alpha(l, m) / std::sqrt(alpha(l, l) * alpha(m, m));
        for (int l = 1; l <= n; ++l) scaled(l, l) = 1.0f + lambda;
        bool singular = false;
        // Input and output are the same array; from here on `scaled` holds the inverse of the
        // damped matrix.
        Invert_Matrix_LU(scaled, scaled, singular);
        for (int m = 1; m <= n; ++m)
            for (int l = 1; l <= n; ++l) Correl_Matrix(l, m) = scaled(l, m);
        if (singular) {
            // Name the first parameter whose pivot vanished, else the smallest pivot.
            int p = 0;
            // Negative elements also fall below the threshold and count as vanished, since the
            // comparison is signed; the fallback compares magnitudes.
            for (int l = 1; l <= n && p == 0; ++l)
                if (scaled(l, l) < 1.0e-20f) p = l;
            if (p == 0) {
                p = 1;
                for (int l = 2; l <= n; ++l)
                    if (std::abs(scaled(l, l)) < std::abs(scaled(p, p))) p = l;
            }
            Singular_Message(p);
            ifail = 2;
            return out;
        }
        // A lambda of practically 0 asks for deviations only: no step is tried, ycalc stays at the
        // current parameters, and the inverse is free of damping.
        if (lambda < 1.0e-20f) {
            chi2 = chi2_0;
            break;
        }
        for (int l = 1; l <= n; ++l) {
            float step = 0.0f;
            // Both square roots undo the scaling. For one parameter with alpha = 4 and beta = 2,
            // lambda = 0.001 gives (1 / 1.001) * 2 / 4, about 0.4995, and lambda = 1 gives 0.25: a
            // larger lambda shortens the step.
            for (int m = 1; m <= n; ++m)
                step += scaled(l, m) * beta(m) / std::sqrt(alpha(l, l) * alpha(m, m));
            out.trial(l) = a(l) + step;
        }
        eval.load(out.trial);
        // No derivatives are requested, as a trial needs only the chi-square. This overwrites
        // ycalc, which after a failed cycle therefore belongs to the last refused trial.
        for (int i = 1; i <= nobs; ++i) eval.point(i, x(i), ycalc(i), nullptr);
        chi2 = reduced_chi2();
        // Tested ahead of acceptance, so a trial that reaches either limit ends with ifail 1
        // whatever its chi-square.
        if (t == max_trials || lambda > 1.0e20f) {
            ifail = 1;
            break;
        }
        // A chi-square that is NaN fails this comparison and is refused like a worse one, so the
        // next trial is made with a shorter step.
        if (chi2 <= chi2_0) {
            out.accepted = true;
            break;
        }
        eval.refused();
        lambda *= 10.0f;
        ++t;
    }
    if (sa.size() < n) sa.resize(n);
    // The inverse still contains the lambda of the last trial, so these deviations are those of
    // the damped matrix; only lambda = 0 gives undamped ones.
    for (int l = 1; l <= n; ++l) sa(l) = std::sqrt(std::abs(scaled(l, l) / alpha(l, l)));
    out.reached_deviations = true;
    // One success at the first trial takes lambda from 0.001 to 0.0001; one refusal before it
    // (0.01) brings it back to 0.001 for the next cycle.
    lambda /= 10.0f;
    return out;
}

// Passes the parameter vector straight to the model. `values` only borrows the vector given to
// load, so that vector has to outlive the point calls that follow.
struct Plain_Eval {
    const Marquardt_Model& model;
    const Array<float, 1>* values = nullptr;
    void load(const Array<float, 1>& p) { values = &p; }
    void point(int i, float xv, float& yv, Array<float, 1>* der) { model(i, xv, yv, *values, der); }
    void refused() {}
};

// The free parameters of a state vector in order of the model parameters.
std::vector<int> Free_Indices(const LM_State_Vector& vs) {
    // Any nonzero code counts as free and its number does not affect the order: codes 2, 0, 1 give
    // the indices 1 and 3.
    std::vector<int> free;
    for (int j = 1; j <= vs.npar; ++j)
        if (vs.code(j) != 0) free.push_back(j);
    return free;
}

// Translates between free-parameter positions and model parameter numbers. The model works on
// Marquardt_State_Copy, so trial values never reach the caller's vs during a cycle.
struct State_Eval {
    const Marquardt_Model_State& model;
    const LM_State_Vector& vs;
    std::vector<int> free;
    void load(const Array<float, 1>& p) {
        for (std::size_t k = 0; k < free.size(); ++k)
            Marquardt_State_Copy.value(free[k]) = p(static_cast<int>(k) + 1);
    }
    // The derivatives come back inside the state copy under model parameter numbers and are
    // gathered into free order here.
    void point(int i, float xv, float& yv, Array<float, 1>* der) {
        model(i, xv, yv, Marquardt_State_Copy, der != nullptr);
        if (der == nullptr) return;
        for (std::size_t k = 0; k < free.size() && static_cast<int>(k) < der->size(); ++k)
            (*der)(static_cast<int>(k) + 1) = Marquardt_State_Copy.derivative(free[k]);
    }
    // Resets the whole copy, not just the free values, so changes the model made to it during a
    // refused trial are dropped; the next load puts the new trial values in.
    void refused() { Marquardt_State_Copy = vs; }
};

}  // namespace

void Marquardt_Cycle(const Marquardt_Model& model, const Array<float, 1>& x,
                     const Array<float, 1>& y, Array<float, 1>& w, int nobs, const LM_Conditions& c,
                     Array<float, 1>& a, Array<float, 1>& sa, float& lambda, Array<float, 1>& ycalc,
                     float& chi2, int& ifail, int& ntrials) {
    Plain_Eval eval{model};
    const Cycle_Outcome out =
        Run_Cycle(eval, x, y, w, nobs, c, a, sa, lambda, ycalc, chi2, ifail, ntrials);
    // Without acceptance `a` keeps the values the cycle began with, though sa may have been
    // renewed.
    if (out.accepted)
        for (int l = 1; l <= c.nfree; ++l) a(l) = out.trial(l);
}

void Marquardt_Cycle_State(const Marquardt_Model_State& model, Marquardt_Data& data,
                           const LM_Conditions& c, LM_State_Vector& vs, float& lambda, float& chi2,
                           int& ifail, int& ntrials) {
    // Has to come before the cycle: load writes only the free values, so the fixed ones must
    // already be in the copy.
    Marquardt_State_Copy = vs;
    State_Eval eval{model, vs, Free_Indices(vs)};
    // At least one element is allocated even when nfree is 0, which leaves it to Run_Cycle to
    // refuse that case with its message.
    Array<float, 1> a(std::max(c.nfree, 1)), sa(std::max(c.nfree, 1));
    for (std::size_t k = 0; k < eval.free.size() && static_cast<int>(k) < a.size(); ++k)
        a(static_cast<int>(k) + 1) = vs.value(eval.free[k]);
    const Cycle_Outcome out = Run_Cycle(eval, data.x, data.y, data.w, data.nobs, c, a, sa, lambda,
                                        data.ycalc, chi2, ifail, ntrials);
    // A cycle that ended with ifail 2 leaves vs and the module values and shifts as they were.
    if (!out.reached_deviations) return;
    int k = 0;
    for (int j = 1; j <= vs.npar; ++j) {
        if (vs.code(j) == 0) {
            vs.sigma(j) = 0.0f;
            // Taken from the copy rather than from vs, so a value the model itself changed in a
            // fixed parameter is carried on.
            LM_Param_Values(j) = Marquardt_State_Copy.value(j);
            LM_Param_Shifts(j) = 0.0f;
            continue;
        }
        ++k;
        LM_Param_Values(j) = out.trial(k);
        LM_Param_Shifts(j) = out.trial(k) - vs.value(j);
        if (out.accepted) vs.sigma(j) = sa(k);
    }
}

// Expects vs.value to hold the values from before the cycle, so it has to be called before the
// state vector is moved; old value plus change then equals the new value.
void Write_Marquardt_Cycle(int cycle, int lun, float chi2, const LM_State_Vector& vs) {
    Write_Formatted(lun, "(/,/,a,i5,a,f14.6)", " => Cycle No.:", cycle, "  Chi2 =", chi2);
    Write_Formatted(lun, "(/,/,a,/)",
                    "              Name-Par       No.      Old-Value          Change        "
                    "New-Value         Sigma        Change/Sigma");
    int k = 0;
    for (int j = 1; j <= vs.npar; ++j) {
        if (vs.code(j) == 0) continue;
        ++k;
        const std::string text = " " + std::string(Trimmed(Free_Param_Names(k)));
        // A deviation of practically 0, as for a parameter held at its old value, prints a ratio
        // of 0 instead of dividing by it.
        const float ratio = vs.sigma(j) > 1.0e-36f ? LM_Param_Shifts(j) / vs.sigma(j) : 0.0f;
        Write_Formatted(lun, "(a25,i6,a,5f16.6)",
                        runtime::Sized_Text(text, static_cast<int>(text.size())), j, " ",
                        vs.value(j), LM_Param_Shifts(j), LM_Param_Values(j), vs.sigma(j), ratio);
    }
}

namespace {

// The lines of a fit go to the caller's list when there is one, else to standard output.
struct Fit_Lines {
    std::vector<std::string>* infout;
    // The next free slot of the list. Existing elements are reused first, and the list grows only
    // when they run out.
    int count = 0;
    // to_console matters only when there is no list; a line always goes into a list that exists.
    void add(const std::string& line, bool to_console = true) {
        if (infout != nullptr) {
            if (static_cast<int>(infout->size()) <= count) infout->resize(count + 1);
            (*infout)[static_cast<std::size_t>(count)] = Trimmed(line);
            ++count;
        } else if (to_console) {
            runtime::Write_Line(runtime::Console_Output_Unit, Trimmed(line));
        }
    }
};

void Write_Heading(int lun, int ncyc, int nobs) {
    const std::string rule = " -------------------------------------------------";
    Write_Formatted(lun, "(/,a)", rule);
    Write_Formatted(lun, "(a,i3,a)", " => Marquardt Least Squares Fitting for ", ncyc, " cycles");
    Write_Formatted(lun, "(a,/)", rule);
    Write_Formatted(lun, "(a,i6)", " => Number of observations   : ", nobs);
}

void Write_Free_Count(int lun, int nfree, const Array<float, 1>& x, int nobs) {
    Write_Formatted(lun, "(a,i6)", " => Number of free parameters: ", nfree);
    const float first = nobs >= 1 ? x(1) : 0.0f, last = nobs >= 1 ? x(nobs) : 0.0f;
    Write_Formatted(lun, "(2(a,f12.4),a)", " => Range of variable X      : (", first, ",", last,
                    ")");
}

bool Converged(float chi2, float chi2old, float limit_percent) {
    // The change is in percent of the new chi-square, so a limit of 1.0e-4 is a relative change of
    // 1.0e-6. From 2.000001 to 2.0 it is about 5.0e-5 and passes.
    return std::abs(chi2 - chi2old) * 100.0f / chi2 < limit_percent;
}

void Write_Cycle_Line(Fit_Lines& lines, int cycle, float chi2, float lambda, int ntrials) {
    Set_Text(Marquardt_Cycle_Line,
             Format_Text("(a,i5,2(a,f14.6),a,i3)", " => Cycle No.:", cycle, "  Chi2 =", chi2,
                         "  Marquardt-Lambda: ", lambda, "  Ntrials: ", ntrials),
             180);
    lines.add(Marquardt_Cycle_Line);
}

void Write_Limit_Message(int lun, float percent) {
    Write_Formatted(
        lun, "(/,a,/,a,i2,a)", " => Some parameters have been restored to their initial value ",
        "    because of local divergence (change > ", static_cast<int>(std::lround(percent)), "%)");
    Write_Formatted(lun, "(a,/)", "    Look at the above list for parameters having a '*'");
}

// The advice and the curvature diagonal after a fit whose lambda ran away; `first` is the
// line that opens it on lun.
void Write_Not_Converged_Advice(int lun, const std::string& first, int nfree) {
    Write_Formatted(lun, "(/,a)", first);
    Write_Formatted(lun, "(a)", "    If Chi2 is reasonably low, you may have reached the minimum");
    Write_Formatted(lun, "(a)", "    within the precision of the machine.                       ");
    Write_Formatted(lun, "(a)", "    Otherwise, look at the output file to search for the reason ");
    Write_Formatted(lun, "(a,/)",
                    "    of anomalous behaviour and try to start from new parameters");
    Write_Formatted(lun, "(/,a,/)", " =>  Diagonal elements of LSQ-matrix before inversion");
    // Shows Curv_Matrix as the last cycle left it, undamped and unscaled, so a very small element
    // points to a parameter the data hardly determine.
    for (int k = 1; k <= nfree; ++k) {
        const std::string text = "    " + std::string(Trimmed(Free_Param_Names(k))) + "  (";
        Write_Formatted(lun, "(a30,i3,a,i3,a,f16.6)",
                        runtime::Sized_Text(text, static_cast<int>(text.size())), k, ",", k, ")",
                        Curv_Matrix(k, k));
    }
}

constexpr std::string_view Converged_Text =
    " => Convergence reached! : Chi2(old)-Chi2(new) < 0.000001 * Chi2(old)";
constexpr std::string_view Converged_Failed_Step_Text =
    " => Convergence reached! : Chi2(old)-Chi2(new) < 0.00001 * Chi2(old)";

enum class Verdict { Go_On, Failed, Converged };

// What the fit loop does after a cycle: stop at a failure or at convergence, else go on with
// this cycle's chi-square as the old one.
Verdict Judge_Cycle(int ifail, float chi2, float& chi2old, LM_Conditions& c) {
    // A failure is tested first because its chi-square may be that of a refused trial, or left
    // from an earlier cycle, and must not count as convergence here.
    if (ifail != 0) return Verdict::Failed;
    if (Converged(chi2, chi2old, 1.0e-4f)) {
        c.reached = true;
        return Verdict::Converged;
    }
    chi2old = chi2;
    c.reached = false;
    return Verdict::Go_On;
}

// The cycle line, the cycle listing (up to 50 cycles) and the move of the state vector.
void End_Cycle(Fit_Lines& lines, int lun, int cycle, float chi2, float lambda, int ntrials,
               const LM_Conditions& c, LM_State_Vector& vs) {
    // The listing shows old and new values side by side, so the copy into vs.value comes last.
    // That copy covers fixed parameters too, which is why each caller fills LM_Param_Values for
    // all of them.
    Write_Cycle_Line(lines, cycle, chi2, lambda, ntrials);
    if (c.ncyc <= 50) Write_Marquardt_Cycle(cycle, lun, chi2, vs);
    for (int j = 1; j <= vs.npar; ++j) vs.value(j) = LM_Param_Values(j);
}

// The percent limit on the changes of one cycle: current(k, j) is the new value of the k-th
// free parameter (model parameter j), hold(k, j, v) puts it back to v.
template <class Current, class Hold>
void Apply_Limit(const LM_Conditions& c, const LM_State_Vector& vs, int lun, Current current,
                 Hold hold) {
    // Runs after the new values and shifts are stored and before End_Cycle lists and moves them,
    // so a held parameter appears with a change of 0.
    bool held = false;
    const float limit = c.percent / 100.0f;
    int k = 0;
    for (int j = 1; j <= vs.npar; ++j) {
        if (vs.code(j) == 0) continue;
        ++k;
        const float v = vs.value(j);
        // An excessive change is undone entirely, not cut to the limit: at 20 percent, a move from
        // 10 to 13 (0.3 > 0.2) returns to 10, while 11.5 stays. Old values within 1.0e-7 of zero
        // are exempt, as a relative change says little there.
        if (!(std::abs(v) > 1.0e-7f && std::abs(current(k, j) - v) / std::abs(v) > limit)) continue;
        held = true;
        hold(k, j, v);
        lsq_detail::Mark_Held_Back(k);
    }
    if (held) Write_Limit_Message(lun, c.percent);
}

// The converged and failed ends of a fit; `not_converged` writes the lines of a failure that
// is no convergence.
template <class Not_Converged>
void Finish_Fit(Fit_Lines& lines, int lun, bool failed, int ifail, float chi2, float chi2old,
                LM_Conditions& c, Not_Converged not_converged) {
    // Three endings are told apart: convergence, failure, and cycles used up, which is neither and
    // writes nothing.
    if (c.reached && !failed) {
        lines.add(std::string(Converged_Text));
        Write_Formatted(lun, "(/,a,/)", Converged_Text);
        return;
    }
    if (!failed) return;
    // For ifail 1 the line is kept off the console, because one of the messages below follows and
    // tells the outcome.
    lines.add(Format_Text("(a,i3,a)", " => IFAIL /= 0 : ", ifail,
                          " " + std::string(Trimmed(LSQ_Error_Text))),
              ifail != 1);
    // Running out of trials this close to the previous chi-square (a relative 1.0e-5) counts as
    // having arrived at the minimum. If the first cycle fails, chi2old is still 1.0e30, so the
    // test cannot pass. Setting c.reached makes the caller run its closing cycle.
    if (ifail == 1 && std::abs(chi2 - chi2old) * 100.0f / chi2 <= 0.001f) {
        c.reached = true;
        lines.add(std::string(Converged_Failed_Step_Text));
        Write_Formatted(lun, "(/,a,/)", Converged_Failed_Step_Text);
        return;
    }
    not_converged();
}

}  // namespace

// Keeps the free values in Marquardt_Free_Values, reloads them from vs before each cycle and
// returns them to vs afterwards. c.nfree is recounted from the codes, so what the caller put there
// is ignored.
void Marquardt_Fit(const Marquardt_Model& model, const Array<float, 1>& x, const Array<float, 1>& y,
                   Array<float, 1>& w, Array<float, 1>& ycalc, int nobs, LM_Conditions& c,
                   LM_State_Vector& vs, int lun, float& chi2, std::vector<std::string>* infout) {
    LSQ_Error_State.Clear();
    float lambda = 0.001f;
    c.reached = false;
    Write_Heading(lun, c.ncyc, nobs);
    int count = 0;
    for (int j = 1; j <= vs.npar; ++j) {
        if (vs.code(j) == 0) continue;
        // Names are filed under the code, while the cycle and the listing look them up by
        // position; the two agree when the codes number the free parameters 1, 2, 3 in model
        // order.
        if (vs.code(j) >= 1 && vs.code(j) <= LM_Max_Params)
            Set_Text(Free_Param_Names(vs.code(j)), vs.name(j), LM_Name_Length);
        ++count;
    }
    c.nfree = count;
    Write_Free_Count(lun, c.nfree, x, nobs);
    if (infout != nullptr) std::fill(infout->begin(), infout->end(), std::string());
    Fit_Lines lines{infout};

    // So large that the first cycle cannot pass as converged, since there is no earlier chi-square
    // to compare with.
    float chi2old = 1.0e30f;
    int ifail = 0, ntrials = 0, cycle = 0;
    bool failed = false;
    for (cycle = 1; cycle <= c.ncyc; ++cycle) {
        int k = 0;
        for (int j = 1; j <= vs.npar; ++j)
            if (vs.code(j) != 0) Marquardt_Free_Values(++k) = vs.value(j);
        Marquardt_Cycle(model, x, y, w, nobs, c, Marquardt_Free_Values, Marquardt_Free_Sigmas,
                        lambda, ycalc, chi2, ifail, ntrials);
        const Verdict verdict = Judge_Cycle(ifail, chi2, chi2old, c);
        // Leaves the loop before End_Cycle, so the step of a converging cycle is not yet in vs; it
        // is still held in Marquardt_Free_Values.
        if (verdict != Verdict::Go_On) {
            failed = verdict == Verdict::Failed;
            break;
        }
        k = 0;
        for (int j = 1; j <= vs.npar; ++j) {
            if (vs.code(j) == 0) {
                vs.sigma(j) = 0.0f;
                LM_Param_Shifts(j) = 0.0f;
                LM_Param_Values(j) = vs.value(j);
                continue;
            }
            ++k;
            LM_Param_Values(j) = Marquardt_Free_Values(k);
            vs.sigma(j) = Marquardt_Free_Sigmas(k);
            LM_Param_Shifts(j) = Marquardt_Free_Values(k) - vs.value(j);
        }
        if (c.constr) {
            Apply_Limit(
                c, vs, lun, [](int k, int) -> float& { return Marquardt_Free_Values(k); },
                [](int k, int j, float v) {
                    // The free value is restored along with the module value, so both stores agree
                    // when the cycle is listed.
                    Marquardt_Free_Values(k) = v;
                    Marquardt_Free_Sigmas(k) = 0.0f;
                    LM_Param_Values(j) = v;
                    LM_Param_Shifts(j) = 0.0f;
                });
        }
        End_Cycle(lines, lun, cycle, chi2, lambda, ntrials, c, vs);
    }

    Finish_Fit(lines, lun, failed, ifail, chi2, chi2old, c, [&] {
        lines.add(
            " => Marquardt convergence not reached (F-lambda increased too much, see output "
            "file).");
        Write_Not_Converged_Advice(
            lun, " => Marquardt convergence not reached (F-lambda increased too much).", c.nfree);
    });

    if (c.reached) {
        // A zero lambda makes the cycle compute the deviations and Correl_Matrix without damping
        // at the final values, and no further step is taken.
        lambda = 0.0f;
        Marquardt_Cycle(model, x, y, w, nobs, c, Marquardt_Free_Values, Marquardt_Free_Sigmas,
                        lambda, ycalc, chi2, ifail, ntrials);
        int k = 0;
        for (int j = 1; j <= vs.npar; ++j) {
            if (vs.code(j) == 0) {
                vs.sigma(j) = 0.0f;
                LM_Param_Values(j) = vs.value(j);
                LM_Param_Shifts(j) = 0.0f;
                continue;
            }
            ++k;
            Set_Text(Free_Param_Names(k), vs.name(j), LM_Name_Length);
            LM_Param_Values(j) = Marquardt_Free_Values(k);
            vs.sigma(j) = Marquardt_Free_Sigmas(k);
            // The shift has to be formed before vs.value is overwritten on the next line; it
            // records the last accepted step, which the loop had not yet moved.
            LM_Param_Shifts(j) = Marquardt_Free_Values(k) - vs.value(j);
            vs.value(j) = Marquardt_Free_Values(k);
        }
    }
    Write_Marquardt_Results(chi2, lambda, nobs, x, y, ycalc, w, lun, c, vs);
}

// Has the same loop as Marquardt_Fit, but each cycle stores its values and shifts in the module
// data itself, so the limit acts on LM_Param_Values by model parameter number.
void Marquardt_Fit_State(const Marquardt_Model_State& model, Marquardt_Data& data, LM_Conditions& c,
                         LM_State_Vector& vs, int lun, float& chi2,
                         std::vector<std::string>* infout) {
    LSQ_Error_State.Clear();
    float lambda = 0.001f;
    c.reached = false;
    const int nobs = data.nobs;
    Write_Heading(lun, c.ncyc, nobs);
    int count = 0;
    for (int j = 1; j <= vs.npar; ++j)
        if (vs.code(j) != 0) Set_Text(Free_Param_Names(++count), vs.name(j), LM_Name_Length);
    c.nfree = count;
    Write_Free_Count(lun, c.nfree, data.x, nobs);
    if (infout != nullptr) std::fill(infout->begin(), infout->end(), std::string());
    Fit_Lines lines{infout};

    float chi2old = 1.0e30f;
    int ifail = 0, ntrials = 0, cycle = 0;
    bool failed = false;
    for (cycle = 1; cycle <= c.ncyc; ++cycle) {
        Marquardt_Cycle_State(model, data, c, vs, lambda, chi2, ifail, ntrials);
        const Verdict verdict = Judge_Cycle(ifail, chi2, chi2old, c);
        if (verdict != Verdict::Go_On) {
            failed = verdict == Verdict::Failed;
            break;
        }
        if (c.constr) {
            Apply_Limit(
                c, vs, lun, [](int, int j) -> float& { return LM_Param_Values(j); },
                [](int, int j, float v) {
                    LM_Param_Values(j) = v;
                    LM_Param_Shifts(j) = 0.0f;
                });
        }
        End_Cycle(lines, lun, cycle, chi2, lambda, ntrials, c, vs);
    }

    Finish_Fit(lines, lun, failed, ifail, chi2, chi2old, c, [&] {
        // After a failure ycalc may hold a refused trial, so the curve and its chi-square are
        // computed again from the values in vs before they are reported.
        for (int i = 1; i <= nobs; ++i) model(i, data.x(i), data.ycalc(i), vs, false);
        float sum = 0.0f;
        for (int i = 1; i <= nobs; ++i)
            sum += data.w(i) * (data.y(i) - data.ycalc(i)) * (data.y(i) - data.ycalc(i));
        chi2 = sum / static_cast<float>(nobs - c.nfree);
        const std::string line = Format_Text(
            "(a,i5,2(a,f14.6),a,i3)", " => Marquardt convergence not reached! Cycle No.:", cycle,
            "  Last Chi2 =", chi2, "  Marquardt-Lambda: ", lambda, "  Ntrials: ", ntrials);
        lines.add(line);
        Write_Not_Converged_Advice(lun, std::string(Trimmed(line)), c.nfree);
    });

    if (c.reached) {
        // Recomputes the curve, the chi-square and the undamped inverse at the values now in vs,
        // so that the report describes one consistent point.
        lambda = 0.0f;
        Marquardt_Cycle_State(model, data, c, vs, lambda, chi2, ifail, ntrials);
    }
    Write_Marquardt_Results(chi2, lambda, nobs, data.x, data.y, data.ycalc, data.w, lun, c, vs);
}

}  // namespace quarnel
