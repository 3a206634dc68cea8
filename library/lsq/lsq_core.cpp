/*
 * Supplies the steps around a Levenberg-Marquardt fit: checking the input, gathering the free
 * parameters into a vector, writing the refined values back, and turning the factored Jacobian
 * into curvature and correlation matrices. Select_Free_Params and Write_Back_Free_Params must
 * number the free parameters alike, and State_Vector_Fault tests the codes they depend on.
 * Form_Curvature has to run before either inversion routine, because it fills the shared
 * Correl_Matrix and returns the scale factors. The shared matrices have a fixed size, of which
 * only the leading n by n block is used.
 */
#include "lsq/lsq_core.h"

#include <cmath>
#include <vector>

#include "numerics/math_linalg.h"
#include "numerics/math_predicates.h"
#include "numerics/runtime_format.h"

namespace quarnel {

// Allocates on first use only; later calls keep the contents, so entries outside the current n by
// n block may date from an earlier fit.
void Ensure_LM_Stores() {
    if (Curv_Matrix.size() == 0) Curv_Matrix.resize(LM_Max_Params, LM_Max_Params);
    if (Correl_Matrix.size() == 0) Correl_Matrix.resize(LM_Max_Params, LM_Max_Params);
}

namespace lsq_detail {

// Divides the squared norm by the degrees of freedom, taken as at least 1 so that m = n does not
// divide by zero: norm 10 with m = 25 and n = 5 gives 100 / 20 = 5. From 1e5 upwards the norm
// itself is returned, unsquared.
float Reduced_Chi2(float norm, int m, int n) {
    if (norm < 1.0e5f) return norm * norm / static_cast<float>(std::max(1, m - n));
    return norm;
}

// An empty string means the input is accepted. The limit on n also keeps later indexing inside the
// shared matrices.
std::string Improper_Input_Message(int n, int m, float tol) {
    // A NaN tolerance passes no test of the minimiser and would run the fit to its call limit.
    if (n > 0 && m >= n && tol >= 0.0f && n <= LM_Max_Params) return {};
    return runtime::Format_Text("(2a,i5,a,i5,a,f10.7)",
                                "Improper input parameters in LM-optimization (n,m,tol):",
                                " nb of free (refined) parameters: ", n,
                                ", number of observations: ", m, ", tolerance: ", tol);
}

// Returns an empty string when the codes fit n free parameters. The parameter count is tested
// first because the loops below index by it; n must not be negative.
std::string State_Vector_Fault(const LM_State_Vector& vs, int n) {
    const std::string head = "Improper state vector in LM-optimization: ";
    if (vs.npar < 0 || vs.npar > LM_Max_Params)
        return head + "number of model parameters " + std::to_string(vs.npar) + " outside 0.." +
               std::to_string(LM_Max_Params);
    if (!vs.compressed) {
        int count = 0;
        for (int i = 1; i <= vs.npar; ++i)
            if (vs.code(i) != 0) ++count;
        // Select_Free_Params creates one entry of x per nonzero code, so a larger count would run
        // past the end of x and a smaller one would leave entries unset.
        if (count != n)
            return head + std::to_string(count) + " refined codes for " + std::to_string(n) +
                   " free parameters";
        return {};
    }
    // Slot 0 takes the fixed parameters, whose code is 0. Several parameters may share a code, but
    // each number from 1 to n must occur: with n = 2 the codes 1, 0, 2, 1 pass, while 1, 0, 1 fail
    // because 2 is unnamed.
    std::vector<bool> named(static_cast<std::size_t>(n) + 1, false);
    for (int i = 1; i <= vs.npar; ++i) {
        const int k = vs.code(i);
        if (k < 0 || k > n)
            return head + "code " + std::to_string(k) + " of parameter " + std::to_string(i) +
                   " outside 0.." + std::to_string(n);
        named[static_cast<std::size_t>(k)] = true;
    }
    for (int k = 1; k <= n; ++k)
        if (!named[static_cast<std::size_t>(k)])
            return head + "free parameter " + std::to_string(k) + " is named by no code";
    return {};
}

// Builds the starting vector and, as a side effect, fills Free_Param_Names in the same order. In
// compressed form the first parameter carrying code k supplies the value and name; otherwise the
// nonzero codes are simply counted off.
Array<float, 1> Select_Free_Params(const LM_State_Vector& vs, int n) {
    Array<float, 1> x(n);
    if (vs.compressed) {
        for (int k = 1; k <= n; ++k) {
            for (int i = 1; i <= vs.npar; ++i) {
                if (vs.code(i) != k) continue;
                x(k) = vs.value(i);
                Set_Text(Free_Param_Names(k), vs.name(i), LM_Name_Length);
                break;
            }
        }
        return x;
    }
    int k = 0;
    for (int i = 1; i <= vs.npar; ++i) {
        if (vs.code(i) == 0) continue;
        ++k;
        x(k) = vs.value(i);
        Set_Text(Free_Param_Names(k), vs.name(i), LM_Name_Length);
    }
    return x;
}

void Write_Back_Free_Params(LM_State_Vector& vs, const Array<float, 1>& x,
                            const Array<float, 1>& x0, const Array<float, 1>& value0,
                            const Array<float, 1>& sd) {
    int k = 0;
    for (int i = 1; i <= vs.npar; ++i) {
        // A fixed parameter keeps its value and loses any earlier standard deviation.
        if (vs.code(i) == 0) {
            vs.sigma(i) = 0.0f;
            continue;
        }
        if (vs.compressed) {
            k = vs.code(i);
            // Tied parameters move by the shift of their free parameter times their own
            // multiplier. With value0 2.0, multiplier 0.5 and x going from 1.0 to 1.4, the value
            // becomes 2.2. Starting from value0 rather than the current value keeps repeated calls
            // from adding up shifts.
            vs.value(i) = value0(i) + vs.multiplier(i) * (x(k) - x0(k));
            vs.sigma(i) = vs.multiplier(i) * sd(k);
        } else {
            ++k;
            vs.value(i) = x(k);
            vs.sigma(i) = sd(k);
        }
    }
}

// The factorisation with column pivoting gives J P = Q R, so the product of J transposed and J
// follows from R alone. Returns the diagonal used for scaling, which Correl_From_Factor needs.
Array<float, 1> Form_Curvature(const Array<float, 2>& fjac, const Array<int, 1>& ipvt, int n,
                               float diagonal) {
    Ensure_LM_Stores();
    const Array<float, 2> r = Get_Upper_Triangle(fjac, n);
    // (R^T R)(a, b) belongs at (ipvt(a), ipvt(b)) of the curvature in the order of x.
    for (int b = 1; b <= n; ++b) {
        for (int a = 1; a <= b; ++a) {
            float sum = 0.0f;
            // R is upper triangular, so terms beyond k = a vanish when a <= b.
            for (int k = 1; k <= a; ++k) sum += r(k, a) * r(k, b);
            Curv_Matrix(ipvt(a), ipvt(b)) = sum;
            Curv_Matrix(ipvt(b), ipvt(a)) = sum;
        }
    }
    Array<float, 1> d(n);
    // A parameter without influence on the residuals has a zero diagonal; 1 in its place avoids a
    // division by zero. Elsewhere the scaling gives unit diagonals: curvatures 4 and 9 with 3
    // between them yield 3 / 6 = 0.5.
    for (int k = 1; k <= n; ++k) d(k) = Curv_Matrix(k, k) > 0.0f ? Curv_Matrix(k, k) : 1.0f;
    for (int k = 1; k <= n; ++k)
        for (int i = 1; i <= n; ++i)
            Correl_Matrix(i, k) = Curv_Matrix(i, k) / std::sqrt(d(i) * d(k));
    // The caller sets the diagonal, which replaces the computed one before any inversion.
    for (int k = 1; k <= n; ++k) Correl_Matrix(k, k) = diagonal;
    return d;
}

// Works on an n by n copy because the shared matrix is larger than the block in use. True means
// singular, the opposite sense to Correl_From_Factor; the block is copied back in either case, so
// test the result before using Correl_Matrix.
bool Invert_Correl_Block(int n) {
    Array<float, 2> block(n, n);
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i) block(i, j) = Correl_Matrix(i, j);
    bool singular = false;
    Invert_Matrix_LU(block, block, singular);
    for (int j = 1; j <= n; ++j)
        for (int i = 1; i <= n; ++i) Correl_Matrix(i, j) = block(i, j);
    return singular;
}

// Overwrites Correl_Matrix with the inverse of the scaled curvature, taken directly from R,
// without inverting the product. The diagonal given to Form_Curvature plays no part here. A zero
// on R's diagonal returns false before anything is written.
bool Correl_From_Factor(const Array<float, 2>& fjac, const Array<int, 1>& ipvt, int n,
                        const Array<float, 1>& d) {
    for (int j = 1; j <= n; ++j)
        if (fjac(j, j) == 0.0f) return false;
    Array<float, 2> t(n, n);  // R^-1, upper triangular
    for (int j = 1; j <= n; ++j) {
        t(j, j) = 1.0f / fjac(j, j);
        // Goes upwards because each entry needs those below it in the same column. For R with rows
        // (2, 1) and (0, 4), t(2,2) is 0.25 and t(1,2) is -(1 * 0.25) / 2 = -0.125.
        for (int i = j - 1; i >= 1; --i) {
            float sum = 0.0f;
            for (int k = i + 1; k <= j; ++k) sum += fjac(i, k) * t(k, j);
            t(i, j) = -sum / fjac(i, i);
        }
    }
    for (int b = 1; b <= n; ++b) {
        for (int a = 1; a <= b; ++a) {
            float sum = 0.0f;
            // Starts at b because t(b, k) is zero left of the diagonal; those entries are never
            // assigned and must not be read.
            for (int k = b; k <= n; ++k) sum += t(a, k) * t(b, k);
            const int i = ipvt(a), j = ipvt(b);
            // Undoes the pivoting and applies the scale factors: inverting a matrix that was
            // divided by sqrt(d(i) d(j)) multiplies its inverse by the same root.
            Correl_Matrix(i, j) = sum * std::sqrt(d(i) * d(j));
            Correl_Matrix(j, i) = Correl_Matrix(i, j);
        }
    }
    return true;
}

// The return value tells whether info was recognised and infout written; reached tells whether the
// fit converged. blanks34 pads the messages for 3, 4 and 8 and must not be negative, since it
// becomes an unsigned length.
bool Outcome_Message(int info, float chi0, float tol, int maxfev, int blanks34, bool& reached,
                     std::string& infout) {
    using runtime::Format_Text;
    const std::string reached34 =
        std::string(static_cast<std::size_t>(blanks34), ' ') + "Convergence reached: ";
    switch (info) {
        case 1:
            infout = Format_Text("(a,f12.5,a,e12.5)", "Initial Chi2:", chi0,
                                 "     Convergence reached: The relative error in the sum of "
                                 "squares is at most ",
                                 tol);
            reached = true;
            return true;
        case 2:
            infout = Format_Text("(a,f12.5,a,e12.5)", "Initial Chi2:", chi0,
                                 "     Convergence reached: The relative error between x and "
                                 "the solution is at most ",
                                 tol);
            reached = true;
            return true;
        case 3:
            infout = Format_Text("(a,f12.5,a,e12.5)", "Initial Chi2:", chi0,
                                 reached34 +
                                     "The relative error in the sum of squares and the "
                                     "difference between x and the solution are both at most ",
                                 tol);
            reached = true;
            return true;
        case 4:
        case 8:
            infout = Format_Text("(a,f12.5,a)", "Initial Chi2:", chi0,
                                 reached34 +
                                     "Residuals vector is orthogonal to the columns of the "
                                     "Jacobian to machine precision");
            reached = true;
            return true;
        case 5:
            infout = Format_Text("(a,i6)",
                                 "Convergence NOT reached: Number of calls to model function "
                                 "with iflag=1 has reached ",
                                 maxfev);
            reached = false;
            return true;
        case 6:
            infout = Format_Text("(a,e12.5,a)", "Convergence NOT reached: Provided tolerance ", tol,
                                 " is too small! No further reduction in the sum of squares is "
                                 "possible");
            reached = false;
            return true;
        case 7:
            infout = Format_Text("(a,e12.5,a)", "Convergence NOT reached: Provided tolerance ", tol,
                                 " is too small! No further improvement in the approximate "
                                 "solution x is possible");
            reached = false;
            return true;
        // infout keeps its former content here, so the caller has to supply the text.
        default:
            reached = false;
            return false;
    }
}

bool All_Finite(const float* v, int count) {
    // v * 0 is 0 for every finite v and NaN otherwise; sixteen partial sums let the loop run
    // in vector lanes, since a Jacobian is checked at every iteration.
    constexpr int lanes = 16;
    // A NaN stays in its partial sum whatever is added later, and it compares unequal to 0. For 35
    // values the first loop takes 32 and the second adds the last 3 to part[0]; a count of 0
    // returns true. Compiler options that assume there are no NaNs would defeat the test.
    float part[lanes] = {};
    int i = 0;
    for (; i + lanes <= count; i += lanes)
        for (int l = 0; l < lanes; ++l) part[l] += v[i + l] * 0.0f;
    for (; i < count; ++i) part[0] += v[i] * 0.0f;
    for (float p : part)
        if (p != 0.0f) return false;
    return true;
}

}  // namespace lsq_detail
}  // namespace quarnel
