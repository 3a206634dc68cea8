/*
 * Closes a fit with text listings that draw on two sources: the shared matrices and free-parameter
 * names the fit leaves behind, and the values the caller passes in. The three listing writers call
 * Ensure_LM_Stores first and then send the correlations through one routine that rescales
 * Correl_Matrix in place, so they have to run after the fit has filled both matrices.
 * Write_Marquardt_Results puts agreement factors ahead of that listing and can add a curve file
 * after it. Separately, Restore_Limited_Params undoes parameter steps that are too large and keeps
 * the caller's vectors and the shared stores in step.
 */
#include "lsq/lsq_reports.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"

namespace quarnel {

namespace {

using runtime::Format_Text;
using runtime::Write_Formatted;

// Turns Correl_Matrix (the inverse of the normalised curvature) into percent correlations and
// lists the pairs above corrmax with their names in fields of `width` characters.
template <class Name_Of>
void Write_Correlations(int unit, int n, int corrmax, const Name_Of& name_of, int width) {
    // Only the upper triangle is computed and then mirrored, so both halves agree. The divisors
    // cancel in the next pass, because each diagonal element is divided by its own Curv_Matrix(i,
    // i) here.
    for (int i = 1; i <= n; ++i) {
        for (int j = i; j <= n; ++j) {
            Correl_Matrix(i, j) /= std::sqrt(Curv_Matrix(i, i) * Curv_Matrix(j, j));
            Correl_Matrix(j, i) = Correl_Matrix(i, j);
        }
    }
    for (int i = 1; i <= n; ++i) {
        // s has to be taken before the inner loop, whose first step (j = i) overwrites the
        // diagonal element with 100. The diagonals further down are still unscaled at that point.
        // With diagonals 4 and 9 and an off-diagonal 3, the result is 100 * (3 / 2) / 3 = 50
        // percent.
        const float s = std::sqrt(Correl_Matrix(i, i));
        for (int j = i; j <= n; ++j) {
            Correl_Matrix(i, j) =
                100.0f * (Correl_Matrix(i, j) / s) / std::sqrt(Correl_Matrix(j, j));
            Correl_Matrix(j, i) = Correl_Matrix(i, j);
        }
    }
    const auto w = static_cast<std::size_t>(width);
    int count = 0;
    for (int i = 1; i < n; ++i) {
        for (int j = i + 1; j <= n; ++j) {
            const float r = Correl_Matrix(i, j);
            // Written as a negated test so that a NaN correlation is passed over as well.
            if (!(r > static_cast<float>(corrmax))) continue;
            ++count;
            // Right-justifies the first name against the ampersand. Cutting to w before the
            // subtraction keeps w - left.size() from wrapping below zero; a name of 4 characters
            // in a width of 10 gets 6 blanks.
            const std::string left(Trimmed(std::string_view(name_of(i)).substr(0, w)));
            Write_Formatted(unit, "(a,i4,a,i2,4a)",
                            "    Correlation:", static_cast<int>(std::lround(std::min(r, 100.0f))),
                            " > ", corrmax,
                            "% for parameters:   ", std::string(w - left.size(), ' ') + left, " & ",
                            Padded(name_of(j), w));
        }
    }
    if (count > 0)
        Write_Formatted(unit, "(/,a,i3,a,i2,a)", " => There are ", count,
                        " values of Correlation > ", corrmax, "%");
    else
        Write_Formatted(unit, "(/,a,i2,a)", " => There is no correlations greater than ", corrmax,
                        "% ");
}

constexpr std::string_view Final_List_Title =
    "      FINAL LIST OF REFINED PARAMETERS AND STANDARD DEVIATIONS";
constexpr std::string_view Final_List_Rule =
    "      --------------------------------------------------------";
constexpr std::string_view Model_List_Header =
    "    #   Parameter name                       No.(Model)         Final-Value   Standard "
    "Deviation";

// The final list by model number, and the final chi-square.
void Write_Model_Parameter_List(float chi2, int unit, const LM_State_Vector& vs) {
    Write_Formatted(unit, "(/,/,a,/,a,/)", Final_List_Title, Final_List_Rule);
    Write_Formatted(unit, "(/,a,/)", Model_List_Header);
    int k = 0;
    // k counts the free parameters and l is the place in the model, so codes 1, 0, 2 print rows 1
    // and 2 with model numbers 1 and 3. Values and deviations come from vs, not from a solution
    // vector.
    for (int l = 1; l <= vs.npar; ++l) {
        if (vs.code(l) == 0) continue;
        ++k;
        Write_Formatted(unit, "(i5,a,i6,2f20.5)", k, "    " + Padded(vs.name(l), LM_Name_Length), l,
                        vs.value(l), vs.sigma(l));
    }
    Write_Formatted(unit, "(/,a,g13.5)", " => Final value of Chi2: ", chi2);
}

}  // namespace

void Write_LM_Final_Info(float chi2, int unit, const LM_Conditions& c, const LM_State_Vector& vs) {
    Ensure_LM_Stores();
    Write_Formatted(unit, "(/,a,/)", " => Correlation Matrix: ");
    Write_Correlations(
        unit, c.nfree, c.corrmax, [](int k) -> const std::string& { return Free_Param_Names(k); },
        LM_Name_Length);
    Write_Model_Parameter_List(chi2, unit, vs);
}

void Write_LM_Final_Info_Vector(float chi2, int unit, const LM_Conditions& c,
                                const Array<float, 1>& x, const Array<float, 1>& sx,
                                const Array<std::string, 1>& names, int name_length) {
    Ensure_LM_Stores();
    const int n = c.nfree;
    // A negative length becomes 0 before it is converted to an unsigned size, where it would turn
    // into a huge width.
    const int width = std::max(name_length, 0);
    Write_Formatted(unit, "(/,a,/)", " => Correlation Matrix: ");
    Write_Correlations(
        unit, n, c.corrmax, [&names](int k) -> const std::string& { return names(k); }, width);
    Write_Formatted(unit, "(/,/,a,/,a,/)", Final_List_Title, Final_List_Rule);
    Write_Formatted(unit, "(/,a,/)",
                    "    Parameter name     No.(LSQ)         Final-Value   Standard Deviation");
    for (int k = 1; k <= n; ++k)
        Write_Formatted(unit, "(a,i6,2f20.5)",
                        "    " + Padded(names(k), static_cast<std::size_t>(width)), k, x(k), sx(k));
    Write_Formatted(unit, "(/,a,g13.5)", " => Final value of Chi2: ", chi2);
}

void Write_Marquardt_Results(float chi2, float lambda, int nobs, const Array<float, 1>& x,
                             const Array<float, 1>& y, const Array<float, 1>& ycalc,
                             const Array<float, 1>& w, int lun, const LM_Conditions& c,
                             const LM_State_Vector& vs, bool want_file) {
    Ensure_LM_Stores();
    // Accumulated in double so that long patterns do not lose small terms; the sums are narrowed
    // to float only for the final ratios.
    double sy = 0.0, sw = 0.0, sa = 0.0;
    for (int i = 1; i <= nobs; ++i) {
        const double d = static_cast<double>(y(i)) - ycalc(i);
        sy += y(i);
        sw += w(i) * d * d;
        sa += std::abs(d);
    }
    const float sum_y = static_cast<float>(sy);
    // All three factors divide by the sum of y, which equals sum w y^2 for weights w = 1/y. That
    // sum has to be positive, and nobs at least c.nfree, for the roots to be real. With y = 100,
    // 200, ycalc = 90, 210 and w = 1/y, Rfact is 100 * 20 / 300 = 6.667 and Rwfact is 100 *
    // sqrt(1.5 / 300) = 7.071.
    const float rfact = 100.0f * static_cast<float>(sa) / sum_y;
    const float rwfact = 100.0f * std::sqrt(static_cast<float>(sw) / sum_y);
    const float rex = 100.0f * std::sqrt(static_cast<float>(nobs - c.nfree) / sum_y);
    Write_Formatted(lun, "(/,1(3(a,f8.3)))", "  Rfact= ", rfact, "   Rwfact= ", rwfact,
                    "   Rex= ", rex);
    Write_Formatted(lun, "(/,a,f16.3)", "  Final value of Marquardt F-Lambda = ", lambda);
    Write_Formatted(lun, "(/,a,/)", " => Correlation Matrix: ");
    Write_Correlations(
        lun, c.nfree, c.corrmax, [](int k) -> const std::string& { return Free_Param_Names(k); },
        LM_Name_Length);
    Write_Model_Parameter_List(chi2, lun, vs);

    if (!want_file) return;
    // Any free unit rather than a fixed one, so that a unit the caller holds open is not hit.
    const int unit = runtime::First_Free_Unit();
    runtime::Open_Options options;
    options.status = runtime::File_Status::Replace;
    options.action = runtime::File_Action::Write;
    // A negative unit means none was free, and the short circuit then skips the open. Either
    // failure only sets the error state; the listing on lun is already written by now.
    if (unit < 0 || runtime::Open_Unit(unit, "LM_fit.xy", options) != runtime::IO_OK) {
        LSQ_Error_State.Set(" => The file LM_fit.xy could not be opened for writing");
        return;
    }
    runtime::Write_Line(unit, "!        X             Y-obs          Y-calc           Sigma");
    for (int i = 1; i <= nobs; ++i) {
        // A point of weight 0 has no finite standard deviation.
        const float sigma =
            w(i) > 0.0f ? std::sqrt(1.0f / w(i)) : std::numeric_limits<float>::infinity();
        Write_Formatted(unit, "(4f16.4)", x(i), y(i), ycalc(i), sigma);
    }
    runtime::Close_Unit(unit);
}

namespace lsq_detail {

// Trims first so that the mark follows the name directly. The mark is appended to the current
// name, so a second call for the same k adds another one, and a name that already fills the field
// loses it to the cut.
void Mark_Held_Back(int k) {
    Set_Text(Free_Param_Names(k), std::string(Trimmed(Free_Param_Names(k))) + "-*", LM_Name_Length);
}

}  // namespace lsq_detail

// Two indices run together: i over the model parameters, k over the free ones. x, sx and
// Free_Param_Names are addressed by k, LM_Param_Shifts and LM_Param_Values by i, and mixing them
// would reset the wrong parameter.
void Restore_Limited_Params(Array<float, 1>& x, Array<float, 1>& sx, bool& restored,
                            const LM_Conditions& c, const LM_State_Vector& vs) {
    const float limit = 0.01f * c.percent;
    restored = false;
    int k = 0;
    for (int i = 1; i <= vs.npar; ++i) {
        if (vs.code(i) == 0) continue;
        ++k;
        const float v = vs.value(i);
        // The magnitude test comes first and guards the division. With percent = 10 and v = 2.0, x
        // = 2.3 is a change of 0.15 and is put back, while x = 2.1 (0.05) stays.
        if (!(std::abs(v) > 1.0e-7f && std::abs(x(k) - v) / std::abs(v) > limit)) continue;
        restored = true;
        x(k) = v;
        // Built from the name in vs rather than from the stored free name, so repeated calls do
        // not pile up marks.
        Set_Text(Free_Param_Names(k), std::string(Trimmed(vs.name(i))) + "-*", LM_Name_Length);
        sx(k) = 0.0f;
        LM_Param_Shifts(i) = 0.0f;
        LM_Param_Values(i) = v;
    }
}

// ndf is not checked here, so the caller has to pass a non-zero count. Residuals of 2 and 1 with
// unit weights and ndf = 2 give 5 / 2 = 2.5.
float Weighted_Chi2(int ndf, int n, const Array<float, 1>& a, const Array<float, 1>& w,
                    const Array<float, 1>& b) {
    float sum = 0.0f;
    for (int i = 1; i <= n; ++i) sum += w(i) * (a(i) - b(i)) * (a(i) - b(i));
    return sum / static_cast<float>(ndf);
}

}  // namespace quarnel
