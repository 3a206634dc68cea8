/*
 * Carries a fit from checked input to written results around the minimisers Run_Lmder and
 * Run_Lmdif. The state-vector drivers enter through Begin_Fit, while LM_Der_Vector makes its own
 * checks and fits the caller's vector in place. Both analytic drivers then share Run_Analytic for
 * the minimisation and deviations and Analytic_Message for the text; LM_Fwd_Diff does this work
 * inline. The minimisers see the model through a guard that turns non-finite output into a
 * negative iflag. Form_Curvature has to run before Invert_Correl_Block, because the inversion
 * replaces what the former leaves in Correl_Matrix.
 */
#include "lsq/lsq_drivers.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "lsq/lsq_minpack.h"
#include "numerics/math_predicates.h"
#include "numerics/runtime_format.h"

namespace quarnel {

namespace {

using lsq_detail::All_Finite;

constexpr std::string_view Start_Not_Finite =
    " => The model returned residuals that are not finite numbers at the starting point";
constexpr std::string_view Jacobian_Not_Finite =
    " => The model returned derivatives that are not finite numbers: the fit was stopped";
constexpr std::string_view Difference_Not_Finite =
    " => The model returned residuals that are not finite numbers in a difference step: the "
    "fit was stopped";
constexpr std::string_view Der_Singular_Text =
    " Singular Matrix at the end of LM_Der for calculating std deviations ...";
// Said in infout when the final matrix is singular but no diagonal element names a parameter.
constexpr std::string_view Singular_Note =
    " Final Singular Matrix!: standard deviations not computed (set to 0)";

// What an analytic-Jacobian fit hands to the closing steps of its driver.
struct Analytic_Result {
    // Stays 0 until Run_Lmder is called; the drivers combine it with stopped_by_guard to recognise
    // a fit that ended at its first evaluation.
    int info = 0;
    float chi0 = 0.0f;
    // When this is true, LSQ_Error_State already holds the text that the driver copies into
    // infout.
    bool stopped_by_guard = false;
    bool singular = false;
    int singular_param = 0;  // first parameter with a diagonal <= 0 in the singular inverse
    // Sized before the first possible return, so a driver can read n elements after any exit; they
    // stay 0 unless the inversion succeeds.
    Array<float, 1> sd;
    Array<float, 1> fvec;
};

// Starting chi-square, Lmder, final chi-square, curvature and deviations on x(1..n).
Analytic_Result Run_Analytic(const LM_Model_Der& model, int m, int n, Array<float, 1>& x,
                             int maxfev, const LM_Conditions& c, float& chi2) {
    Analytic_Result out;
    out.sd = Array<float, 1>(n);
    out.fvec = Array<float, 1>(m);
    Array<float, 2> fjac(m, n);
    int iflag = 1;
    // The starting residuals are evaluated here, ahead of the minimiser, so that they can be
    // checked and turned into chi0 before the fit overwrites fvec.
    model(m, n, x, out.fvec, fjac, iflag);
    // Returning here leaves chi2 at the LM_Big_Chi2 the driver stored beforehand, and info at 0.
    if (!All_Finite(out.fvec.data(), m)) {
        out.stopped_by_guard = true;
        LSQ_Error_State.Set(Start_Not_Finite);
        return out;
    }
    out.chi0 = lsq_detail::Reduced_Chi2(Calc_Euclidean_Length(m, out.fvec), m, n);

    // Wraps the model for the minimiser. It captures `out` by reference, so a stop inside a
    // Jacobian request is still known after Run_Lmder returns.
    const LM_Model_Der guarded = [&](int mm, int nn, Array<float, 1>& at, Array<float, 1>& f,
                                     Array<float, 2>& jm, int& flag_in_out) {
        // Saved before the call because the model may write its own value into the same flag.
        const int asked = flag_in_out;
        model(mm, nn, at, f, jm, flag_in_out);
        // Only Jacobian requests are checked, so residuals of a trial step pass through as they
        // are. A flag the model itself made negative is left alone, which keeps the caller's own
        // stop distinct from a guard stop. The count mm * nn covers fjac exactly, since it is
        // allocated m by n.
        if (asked == 2 && flag_in_out >= 0 && !All_Finite(jm.data(), mm * nn)) {
            flag_in_out = -1;
            out.stopped_by_guard = true;
            LSQ_Error_State.Set(Jacobian_Not_Finite);
        }
    };
    Array<int, 1> ipvt(n);
    lsq_detail::Lm_Counts counts;
    lsq_detail::Run_Lmder(guarded, m, n, x, out.fvec, fjac, c.tol, c.tol, 0.0f, maxfev, 100.0f,
                          c.nprint, out.info, ipvt, counts);
    chi2 = lsq_detail::Reduced_Chi2(Calc_Euclidean_Length(m, out.fvec), m, n);

    // Without a factored Jacobian there is no curvature to report.
    if (!counts.factored || out.stopped_by_guard) return out;
    // The normalised diagonal is set slightly above 1 (1.00001), which damps the matrix a little
    // before it is inverted.
    const Array<float, 1> d = lsq_detail::Form_Curvature(fjac, ipvt, n, 1.00001f);
    out.singular = lsq_detail::Invert_Correl_Block(n);
    if (out.singular) {
        // The search ends at the first non-positive diagonal element. If there is none,
        // singular_param stays 0 and Analytic_Message adds the general note instead of naming a
        // parameter.
        for (int k = 1; k <= n && out.singular_param == 0; ++k)
            if (Correl_Matrix(k, k) <= 0.0f) out.singular_param = k;
        if (out.singular_param != 0) out.info = 0;
        LSQ_Error_State.Set(Der_Singular_Text);
        return out;
    }
    // Replaces the inverse just computed with the more precise one built from the triangular
    // factor. The result can be ignored: on failure Correl_Matrix is unchanged and still holds the
    // first inverse.
    lsq_detail::Correl_From_Factor(fjac, ipvt, n, d);
    // Dividing by d(k) undoes the normalisation, giving the diagonal of the inverse of J^T J. With
    // d(k) = 4 and a correlation element of 1, the deviation is sqrt(1 / 4) = 0.5. The chi-square
    // does not enter.
    for (int k = 1; k <= n; ++k) out.sd(k) = std::sqrt(std::abs(Correl_Matrix(k, k) / d(k)));
    return out;
}

// The outcome message of the analytic drivers.
void Analytic_Message(const Analytic_Result& r, float tol, int maxfev, bool& reached,
                      std::string& infout) {
    // A guard stop takes precedence over whatever info says, so its text cannot be replaced by an
    // outcome line.
    if (r.stopped_by_guard) {
        reached = false;
        infout = LSQ_Error_Text;
        return;
    }
    if (r.singular && r.singular_param != 0)
        infout = runtime::Format_Text("(a,i3)", "Final Singular Matrix!, problem with parameter #",
                                      r.singular_param);
    lsq_detail::Outcome_Message(r.info, r.chi0, tol, maxfev, 5, reached, infout);
    // Appended last, because Outcome_Message may write infout and would then remove the note.
    if (r.singular && r.singular_param == 0) infout += Singular_Note;
}

// A null target means the caller does not want the residuals. A short array is enlarged to m, but
// a longer one keeps its size, so only its first m elements belong to this fit.
void Copy_Residuals(const Array<float, 1>& fvec, int m, Array<float, 1>* residuals) {
    if (residuals == nullptr) return;
    if (residuals->size() < m) residuals->resize(m);
    for (int i = 1; i <= m; ++i) (*residuals)(i) = fvec(i);
}

// The free parameters of a state-vector fit, with what the write-back needs of the start.
struct Selection {
    // x moves during the fit, while x0 and value0 keep the starting point that compressed mode
    // needs to express the result as a change.
    Array<float, 1> x, x0, value0;
};

// The start shared by the state-vector drivers: the error state cleared, the input checked
// (chi2 and infout set when the fit cannot start) and the free parameters selected.
std::optional<Selection> Begin_Fit(int m, LM_Conditions& c, const LM_State_Vector& vs, float& chi2,
                                   std::string& infout) {
    LSQ_Error_State.Clear();
    c.reached = false;
    // Set ahead of the checks so that every refusal below returns this value.
    chi2 = LM_Big_Chi2;
    infout = lsq_detail::Improper_Input_Message(c.nfree, m, c.tol);
    if (!infout.empty()) return std::nullopt;
    infout = lsq_detail::State_Vector_Fault(vs, c.nfree);
    if (!infout.empty()) {
        LSQ_Error_State.Set(infout);
        return std::nullopt;
    }
    // Placed after the checks, so refused input does not trigger the allocation of the two large
    // stores.
    Ensure_LM_Stores();
    Selection s;
    s.x = lsq_detail::Select_Free_Params(vs, c.nfree);
    s.x0 = s.x;
    s.value0 = vs.value;
    return s;
}

}  // namespace

// Fits the selected copy of the free parameters and touches vs only in the write-back, so a stop
// at the starting point leaves the state vector as it was. The evaluation limit is c.ncyc exactly
// as given; the other two drivers raise a small one.
void LM_Der(const LM_Model_Der& model, int m, LM_Conditions& c, LM_State_Vector& vs, float& chi2,
            bool /*flag*/, std::string& infout, Array<float, 1>* residuals) {
    std::optional<Selection> start = Begin_Fit(m, c, vs, chi2, infout);
    if (!start) return;
    const int n = c.nfree;
    Array<float, 1>& x = start->x;

    Analytic_Result r = Run_Analytic(model, m, n, x, c.ncyc, c, chi2);
    if (r.stopped_by_guard && r.info == 0) {  // stopped at the starting point
        infout = LSQ_Error_Text;
        return;
    }
    // Also reached when the guard stopped a later Jacobian: the parameters arrived at so far are
    // written back, with deviations of 0.
    lsq_detail::Write_Back_Free_Params(vs, x, start->x0, start->value0, r.sd);
    Analytic_Message(r, c.tol, c.ncyc, c.reached, infout);
    Copy_Residuals(r.fvec, m, residuals);
}

// Works without a state vector: x(1..n) is both start and result, and x may be longer than n. The
// deviations go to sx.
void LM_Der_Vector(const LM_Model_Der& model, int m, LM_Conditions& c, Array<float, 1>& x,
                   Array<float, 1>& sx, float& chi2, bool /*flag*/, std::string& infout,
                   Array<float, 1>* residuals) {
    LSQ_Error_State.Clear();
    c.reached = false;
    chi2 = LM_Big_Chi2;
    const int n = c.nfree;
    infout = lsq_detail::Improper_Input_Message(n, m, c.tol);
    if (!infout.empty()) return;
    if (x.size() < n) {
        infout =
            "Improper input in LM-optimization: the parameter vector is shorter than the "
            "number of free parameters";
        LSQ_Error_State.Set(infout);
        return;
    }
    Ensure_LM_Stores();
    int maxfev = c.ncyc;
    // A limit below 5 * n is replaced and the new one is stored in c for the caller to see. With n
    // = 3 and ncyc = 10, 10 < 15 gives 100 * 4 = 400.
    if (c.ncyc < 5 * n) {
        maxfev = 100 * (n + 1);
        c.ncyc = maxfev;
    }
    // The model sees the caller's vector itself, so the fit works on it in place.
    Analytic_Result r = Run_Analytic(model, m, n, x, maxfev, c, chi2);
    if (r.stopped_by_guard && r.info == 0) {
        infout = LSQ_Error_Text;
        return;
    }
    // Clearing the whole array first leaves no old deviations beyond element n when sx is longer
    // than the fit needs.
    sx.fill(0.0f);
    if (sx.size() < n) sx.resize(n);
    for (int k = 1; k <= n; ++k) sx(k) = r.sd(k);
    Analytic_Message(r, c.tol, maxfev, c.reached, infout);
    Copy_Residuals(r.fvec, m, residuals);
}

// Follows the same course as the analytic drivers, with the Jacobian estimated from residual
// differences. The deviations come from the inverted correlation block itself, without the
// refinement by Correl_From_Factor.
void LM_Fwd_Diff(const LM_Model_Fwd& model, int m, LM_Conditions& c, LM_State_Vector& vs,
                 float& chi2, std::string& infout, Array<float, 1>* residuals,
                 std::optional<int> lun) {
    using runtime::Write_Formatted;
    std::optional<Selection> start = Begin_Fit(m, c, vs, chi2, infout);
    if (!start) return;
    const int n = c.nfree;
    Array<float, 1>& x = start->x;

    Array<float, 1> fvec(m);
    int iflag = 1;
    model(m, n, x, fvec, iflag);
    if (!All_Finite(fvec.data(), m)) {
        LSQ_Error_State.Set(Start_Not_Finite);
        infout = LSQ_Error_Text;
        return;
    }
    const float chi0 = lsq_detail::Reduced_Chi2(Calc_Euclidean_Length(m, fvec), m, n);

    int maxfev = c.ncyc;
    // Same rule as in LM_Der_Vector with a doubled allowance, since differences cost extra model
    // calls: n = 3 and ncyc = 10 give 200 * 4 = 800.
    if (c.ncyc < 5 * n) {
        maxfev = 200 * (n + 1);
        c.ncyc = maxfev;
    }
    bool stopped_by_guard = false;
    const LM_Model_Fwd guarded = [&](int mm, int nn, Array<float, 1>& at, Array<float, 1>& f,
                                     int& flag_in_out) {
        const int asked = flag_in_out;
        model(mm, nn, at, f, flag_in_out);
        // Here iflag 2 marks a residual evaluation for a difference step. A non-finite value there
        // would enter a Jacobian column, so the fit is stopped; trial steps (iflag 1) are not
        // checked.
        if (asked == 2 && flag_in_out >= 0 && !All_Finite(f.data(), mm)) {
            flag_in_out = -1;
            stopped_by_guard = true;
            LSQ_Error_State.Set(Difference_Not_Finite);
        }
    };
    Array<float, 2> fjac(m, n);
    Array<int, 1> ipvt(n);
    int info = 0;
    lsq_detail::Lm_Counts counts;
    lsq_detail::Run_Lmdif(guarded, m, n, x, fvec, c.tol, c.tol, 0.0f, maxfev, 0.0f, 100.0f,
                          c.nprint, info, fjac, ipvt, counts);
    chi2 = lsq_detail::Reduced_Chi2(Calc_Euclidean_Length(m, fvec), m, n);

    // Lmdif factors the Jacobian right after forming it, so a fit stopped before or inside
    // the first Jacobian has no curvature: its deviations are 0.
    Array<float, 1> sd(n);
    if (counts.factored && !stopped_by_guard) {
        const Array<float, 1> d = lsq_detail::Form_Curvature(fjac, ipvt, n, 1.0001f);
        // This part of the dump has to precede the inversion, which overwrites Correl_Matrix. The
        // loop reads n rows of fjac, which relies on m >= n from the input check.
        if (lun) {
            Write_Formatted(*lun, "(a,i5,a,/)", "  Output pseudo-Jacobian for ", n,
                            " free parameters");
            std::vector<float> row(static_cast<std::size_t>(n));
            for (int i = 1; i <= n; ++i) {
                for (int j = 1; j <= n; ++j) row[static_cast<std::size_t>(j - 1)] = fjac(i, j);
                Write_Formatted(*lun, LM_Diag_Format, row);
            }
            Write_Formatted(*lun, "(/,a,i5,a,/)",
                            "  Diagonal of the calculated Curvature matrix for ", n,
                            " free parameters");
            for (int i = 1; i <= n; ++i) row[static_cast<std::size_t>(i - 1)] = Curv_Matrix(i, i);
            Write_Formatted(*lun, LM_Diag_Format, row);
            const auto [lo, hi] = std::minmax_element(Correl_Matrix.data(),
                                                      Correl_Matrix.data() + Correl_Matrix.size());
            Write_Formatted(*lun, "(a,g14.4)", "  Maxvalue of Correl before inversion: ", *hi);
            Write_Formatted(*lun, "(a,g14.4)", "  Minvalue of Correl before inversion: ", *lo);
        }
        const bool singular = lsq_detail::Invert_Correl_Block(n);
        if (lun) {
            std::vector<float> row(static_cast<std::size_t>(n));
            Write_Formatted(*lun, "(/,a,i5,a,/)",
                            "  Diagonal of the Inverse Correlation matrix for ", n,
                            " free parameters");
            for (int i = 1; i <= n; ++i) row[static_cast<std::size_t>(i - 1)] = Correl_Matrix(i, i);
            Write_Formatted(*lun, LM_Diag_Format, row);
            Write_Formatted(*lun, "(/,a,i5,a,/)", "  Variances for ", n, " free parameters");
            for (int i = 1; i <= n; ++i)
                row[static_cast<std::size_t>(i - 1)] = Correl_Matrix(i, i) / Curv_Matrix(i, i);
            Write_Formatted(*lun, LM_Diag_Format, row);
        }
        // After a good inversion d(k) is the divisor, as it is positive by construction. After a
        // singular one a parameter with no positive curvature gets the marker 99999.9, and the
        // others get a value from whatever the inversion left, which the error text calls dubious.
        for (int k = 1; k <= n; ++k) {
            if (!singular)
                sd(k) = std::sqrt(std::abs(Correl_Matrix(k, k) / d(k)));
            else if (Curv_Matrix(k, k) <= 0.0f)
                sd(k) = 99999.9f;
            else
                sd(k) = std::sqrt(std::abs(Correl_Matrix(k, k) / Curv_Matrix(k, k)));
        }
        if (singular)
            LSQ_Error_State.Set(
                " => Singular Matrix at the end of LM_Der for calculating std deviations ... "
                "provided sigmas are dubious!");
    }
    lsq_detail::Write_Back_Free_Params(vs, x, start->x0, start->value0, sd);
    if (stopped_by_guard) {
        infout = LSQ_Error_Text;
    } else if (!lsq_detail::Outcome_Message(info, chi0, c.tol, maxfev, 4, c.reached, infout)) {
        infout.clear();
    }
    Copy_Residuals(fvec, m, residuals);
}

}  // namespace quarnel
