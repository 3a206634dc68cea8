/*
 * Least-squares minimisation by the Levenberg-Marquardt method with a trust region. Lmder1 and
 * Lmdif1 pick the tolerances and call Lmder and Lmdif, which go through Run_Lmder and Run_Lmdif
 * into the shared loop Minimise. Each outer pass there forms a Jacobian and factors it with Qrfac;
 * each inner pass gets a step from Lmpar, which calls Qrsolv, and tries it. The factor stays in
 * fjac between inner passes, so a rejected step costs no new Jacobian. A callback stops the fit by
 * setting iflag negative, and that value comes back in info.
 */
#include "lsq/lsq_minpack.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "numerics/math_predicates.h"
#include "numerics/vector_path.h"

namespace quarnel {

namespace {

// MINPACK's constants of lmder; those of lmpar and qrsolv stand in them, in their real type
// (the smallest positive magnitude, dwarf, is 2^-126 in single precision).
constexpr float epsmch = 1.1920929e-7f;  // 2^-23
constexpr float p1 = 0.1f, p5 = 0.5f, p25 = 0.25f, p75 = 0.75f, p0001 = 1.0e-4f, p05 = 0.05f;

// The long loops over the m rows (Householder reflections, Q^T fvec) are also built for AVX2
// and AVX-512 and the one of the path in use is taken. The products are summed in sixteen
// partial sums, so every variant adds the same products in the same order and gives the same
// result.
constexpr int Lanes = 16;

[[gnu::always_inline]] inline float Dot_Body(const float* __restrict a, const float* __restrict b,
                                             int count) {
    // A count of 35 gives two whole blocks into the partial sums and three products into tail. The
    // tail keeps its own sum, so the grouping depends only on count.
    float part[Lanes] = {};
    int i = 0;
    for (; i + Lanes <= count; i += Lanes)
        for (int l = 0; l < Lanes; ++l) part[l] += a[i + l] * b[i + l];
    float tail = 0.0f;
    for (; i < count; ++i) tail += a[i] * b[i];
    // Folds the upper half onto the lower, 16 to 8 to 4 to 2 to 1, until part[0] holds the total.
    // Changing this order would change the rounding.
    for (int w = Lanes / 2; w >= 1; w /= 2)
        for (int l = 0; l < w; ++l) part[l] += part[l + w];
    return part[0] + tail;
}

QUARNEL_VECTOR_VARIANTS(float, Dot, Dot_Body,
                        (const float* __restrict a, const float* __restrict b, int count),
                        (a, b, count))

// y += s x, in whole blocks of sixteen where it can (the form the compiler runs in lanes).
[[gnu::always_inline]] inline void Axpy_Body(float* __restrict y, const float* __restrict x,
                                             float s, int count) {
    // Both pointers are __restrict, so x and y must not overlap; the callers pass different
    // columns, or a column and a separate work vector.
    int i = 0;
    for (; i + Lanes <= count; i += Lanes)
        for (int l = 0; l < Lanes; ++l) y[i + l] += s * x[i + l];
    for (; i < count; ++i) y[i] += s * x[i];
}

QUARNEL_VECTOR_VARIANTS(void, Axpy, Axpy_Body,
                        (float* __restrict y, const float* __restrict x, float s, int count),
                        (y, x, s, count))

// A stretch of contiguous values as a vector for Calc_Euclidean_Length.
struct Span_View {
    // Borrowed, not owned: the values must outlive the view. Indices run from 1, as in Array,
    // hence the i - 1 below.
    const float* p;
    int n;
    int size() const { return n; }
    float operator()(int i) const { return p[i - 1]; }
};

float Enorm(int n, const float* p) {
    return Calc_Euclidean_Length(n, Span_View{p, n});
}
float Enorm(int n, const Array<float, 1>& v) {
    return Calc_Euclidean_Length(n, v);
}
// In double precision the sum of the squares scaled by the largest component neither overflows
// nor loses the small ones that matter.
double Enorm(int n, const Array<double, 1>& v) {
    double largest = 0.0;
    for (int i = 1; i <= n; ++i) largest = std::max(largest, std::abs(v(i)));
    // An all-zero vector would otherwise divide 0 by 0. For (3, 4) the scaled sum is 0.5625 + 1 =
    // 1.5625, and 4 times its root 1.25 gives 5.
    if (largest == 0.0) return 0.0;
    double sum = 0.0;
    for (int i = 1; i <= n; ++i) sum += (v(i) / largest) * (v(i) / largest);
    return largest * std::sqrt(sum);
}

// Relies on column-major storage without gaps: with 10 rows, column 3 starts at offset 20. The
// cast comes before the product so that a large matrix does not overflow int.
float* Column(Array<float, 2>& a, int j) {
    return a.data() + static_cast<std::ptrdiff_t>(j - 1) * a.rows();
}

// Resizes only on a different size, so work vectors are reused when Lmpar calls Qrsolv repeatedly.
template <class V>
void Size_Vector(V& v, int n) {
    if (v.size() != n) v.resize(n);
}

// The published lmder and lmdif share everything but the Jacobian: `Fcn` evaluates the
// residuals (iflag 1) and prints (iflag 0); `Jac` forms the Jacobian at x into fjac and
// returns the residual evaluations it spent.
template <class Fcn, class Jac>
void Minimise(const Fcn& fcn, const Jac& jac, int m, int n, Array<float, 1>& x,
              Array<float, 1>& fvec, Array<float, 2>& fjac, float ftol, float xtol, float gtol,
              int maxfev, float factor, int nprint, int& info, Array<int, 1>& ipvt,
              lsq_detail::Lm_Counts& counts) {
    // info 0 is what the caller sees when the arguments are refused below.
    info = 0;
    counts = {};
    int& nfev = counts.nfev;
    int& njev = counts.njev;
    int iflag = 0;
    Size_Vector(fvec, std::max(m, 0));
    Size_Vector(ipvt, std::max(n, 0));
    if (fjac.rows() != std::max(m, 0) || fjac.cols() != std::max(n, 0))
        fjac.resize(std::max(m, 0), std::max(n, 0));
    // Every exit passes through here. A negative iflag replaces info, then the callback is called
    // once more with iflag 0 if printing is on, even after refused arguments.
    auto finish = [&] {
        if (iflag < 0) info = iflag;
        iflag = 0;
        if (nprint > 0) fcn(x, fvec, iflag);
    };
    // The tolerances are tested as !(t >= 0) rather than t < 0 so that a NaN is refused too.
    if (n <= 0 || m < n || x.size() < n || !(ftol >= 0.0f) || !(xtol >= 0.0f) || !(gtol >= 0.0f) ||
        maxfev <= 0 || !(factor > 0.0f)) {
        finish();
        return;
    }
    Array<float, 1> diag(n), qtf(n), wa1(n), wa2(n), wa3(n), wa4(m);

    iflag = 1;
    fcn(x, fvec, iflag);
    nfev = 1;
    if (iflag < 0) return finish();
    float fnorm = Enorm(m, fvec);

    // par lives across outer passes: Lmpar takes the last value as its first guess and overwrites
    // it.
    float par = 0.0f, delta = 0.0f, xnorm = 0.0f;
    int iter = 1;
    for (;;) {
        iflag = 2;
        counts.factored = false;  // fjac is overwritten from here until Qrfac has run
        nfev += jac(x, fvec, fjac, iflag);
        ++njev;
        if (iflag < 0) return finish();
        if (nprint > 0) {
            iflag = 0;
            if ((iter - 1) % nprint == 0) fcn(x, fvec, iflag);
            if (iflag < 0) return finish();
        }

        // wa1 receives R's diagonal in pivoted order, wa2 the column norms in the original order.
        // That is why wa2 is read through ipvt below when j counts pivoted columns.
        Qrfac(m, n, fjac, true, ipvt, wa1, wa2);
        counts.factored = true;

        if (iter == 1) {
            for (int j = 1; j <= n; ++j) {
                // A zero column gets scale 1, since Lmpar divides by diag.
                diag(j) = wa2(j) == 0.0f ? 1.0f : wa2(j);
                wa3(j) = diag(j) * x(j);
            }
            xnorm = Enorm(n, wa3);
            // The first step bound is factor times the scaled length of x. A start at the origin
            // has length 0 and would allow no step, so factor itself is used.
            delta = factor * xnorm;
            if (delta == 0.0f) delta = factor;
        }

        // Q^T fvec into qtf, and R's diagonal back into fjac.
        std::copy(fvec.data(), fvec.data() + m, wa4.data());
        for (int j = 1; j <= n; ++j) {
            float* cj = Column(fjac, j);
            // Applies the reflections left in fjac by Qrfac one after another to a copy of fvec.
            // The reflection vector uses the diagonal place, so R's diagonal may go back only
            // after column j has been applied; a zero there marks a column without a reflection.
            if (cj[j - 1] != 0.0f) {
                const float sum = Dot(cj + (j - 1), wa4.data() + (j - 1), m - j + 1);
                const float temp = -sum / cj[j - 1];
                Axpy(wa4.data() + (j - 1), cj + (j - 1), temp, m - j + 1);
            }
            cj[j - 1] = wa1(j);
            qtf(j) = wa4(j);
        }

        // The scaled gradient norm.
        float gnorm = 0.0f;
        // gnorm is the largest cosine between fvec and a Jacobian column. With zero residuals it
        // stays 0, which meets any allowed gtol and ends the fit with info 4, before the divisions
        // by fnorm further down.
        if (fnorm != 0.0f) {
            for (int j = 1; j <= n; ++j) {
                const int l = ipvt(j);
                if (wa2(l) == 0.0f) continue;
                float sum = 0.0f;
                for (int i = 1; i <= j; ++i) sum += fjac(i, j) * (qtf(i) / fnorm);
                gnorm = std::max(gnorm, std::abs(sum / wa2(l)));
            }
        }
        if (gnorm <= gtol) info = 4;
        if (info != 0) return finish();

        // The scales can only grow, so a column whose norm shrinks for a while does not suddenly
        // permit long steps in its parameter.
        for (int j = 1; j <= n; ++j) diag(j) = std::max(diag(j), wa2(j));

        float ratio = 0.0f;
        do {
            // Lmpar solves for +fvec, so the step is its result negated. It leaves the upper
            // triangle of fjac intact, which allows this loop to call it again with a smaller
            // delta.
            Lmpar(n, fjac, ipvt, diag, qtf, delta, par, wa1, wa2);
            for (int j = 1; j <= n; ++j) {
                wa1(j) = -wa1(j);
                wa2(j) = x(j) + wa1(j);
                wa3(j) = diag(j) * wa1(j);
            }
            const float pnorm = Enorm(n, wa3);
            // The first delta was only a guess from x; it is cut to the length of the first real
            // step.
            if (iter == 1) delta = std::min(delta, pnorm);

            iflag = 1;
            fcn(wa2, wa4, iflag);
            ++nfev;
            if (iflag < 0) return finish();
            const float fnorm1 = Enorm(m, wa4);

            // Relative drop in the sum of squares: norms 2 then 1 give 1 - 0.25 = 0.75. A trial
            // norm ten or more times the old one counts as -1 without squaring the quotient, which
            // could overflow.
            float actred = -1.0f;
            if (p1 * fnorm1 < fnorm) actred = 1.0f - (fnorm1 / fnorm) * (fnorm1 / fnorm);

            // Builds R times the permuted step column by column; its length equals that of the
            // Jacobian times the step, because Q does not change lengths.
            for (int j = 1; j <= n; ++j) {
                wa3(j) = 0.0f;
                const float temp = wa1(ipvt(j));
                for (int i = 1; i <= j; ++i) wa3(i) += fjac(i, j) * temp;
            }
            const float temp1 = Enorm(n, wa3) / fnorm;
            const float temp2 = (std::sqrt(par) * pnorm) / fnorm;
            // Drop promised by the linear model, with the par term counted twice; dirder is the
            // matching slope along the step and counts it once. Shares 0.5 and 0.25 give 0.25 +
            // 0.125 = 0.375 and -0.3125.
            const float prered = temp1 * temp1 + temp2 * temp2 / p5;
            const float dirder = -(temp1 * temp1 + temp2 * temp2);
            ratio = prered != 0.0f ? actred / prered : 0.0f;

            // Poor agreement shrinks delta by a factor from 0.1 to 0.5 and raises par to match.
            // With actred -1 and dirder -1 the factor is -0.5 / -1.5, about 0.33, so par triples.
            if (ratio <= p25) {
                float temp = actred >= 0.0f ? p5 : p5 * dirder / (dirder + p5 * actred);
                if (p1 * fnorm1 >= fnorm || temp < p1) temp = p1;
                delta = temp * std::min(delta, pnorm / p1);
                par = par / temp;
            } else if (par == 0.0f || ratio >= p75) {
                // Good agreement, or a full Gauss-Newton step: the bound becomes twice the step
                // length and par is halved. Ratios between 0.25 and 0.75 with a nonzero par change
                // neither.
                delta = pnorm / p5;
                par = p5 * par;
            }

            // Only an accepted step moves x, fvec and fnorm together. After a rejection they still
            // describe the old point, and the loop repeats with the new delta and par.
            if (ratio >= p0001) {
                for (int j = 1; j <= n; ++j) {
                    x(j) = wa2(j);
                    wa2(j) = diag(j) * x(j);
                }
                std::copy(wa4.data(), wa4.data() + m, fvec.data());
                xnorm = Enorm(n, wa2);
                fnorm = fnorm1;
                ++iter;
            }

            // Both the actual and the predicted drop must be small, and the actual one at most
            // twice the predicted, so that a poor model does not pass for convergence.
            const bool small_reduction =
                std::abs(actred) <= ftol && prered <= ftol && p5 * ratio <= 1.0f;
            if (small_reduction) info = 1;
            if (delta <= xtol * xnorm) info = 2;
            if (small_reduction && info == 2) info = 3;
            if (info != 0) return finish();

            // Convergence has been tested first, so it wins over these limits; among them the last
            // one that holds sets info. The count is checked only after a trial, so a difference
            // Jacobian can carry nfev past maxfev.
            if (nfev >= maxfev) info = 5;
            if (std::abs(actred) <= epsmch && prered <= epsmch && p5 * ratio <= 1.0f) info = 6;
            if (delta <= epsmch * xnorm) info = 7;
            if (gnorm <= epsmch) info = 8;
            if (info != 0) return finish();
        } while (ratio < p0001);
    }
}

}  // namespace

// Householder QR with optional column pivoting. On return the strict upper triangle of a holds R,
// the rest holds the reflection vectors, and R's diagonal is in rdiag. acnorm keeps the original
// column order; without pivot, ipvt is sized but not filled.
void Qrfac(int m, int n, Array<float, 2>& a, bool pivot, Array<int, 1>& ipvt,
           Array<float, 1>& rdiag, Array<float, 1>& acnorm) {
    Size_Vector(ipvt, std::max(n, 0));
    Size_Vector(rdiag, std::max(n, 0));
    Size_Vector(acnorm, std::max(n, 0));
    if (m <= 0 || n <= 0) return;
    Array<float, 1> wa(n);
    for (int j = 1; j <= n; ++j) {
        acnorm(j) = Enorm(m, Column(a, j));
        rdiag(j) = acnorm(j);
        wa(j) = rdiag(j);
        if (pivot) ipvt(j) = j;
    }
    const int minmn = std::min(m, n);
    for (int j = 1; j <= minmn; ++j) {
        if (pivot) {
            // Brings the column with the largest remaining norm to place j; on a tie the earlier
            // one stays. Only kmax needs the old rdiag and wa of j, since rdiag(j) is set at the
            // end of the pass.
            int kmax = j;
            for (int k = j; k <= n; ++k)
                if (rdiag(k) > rdiag(kmax)) kmax = k;
            if (kmax != j) {
                std::swap_ranges(Column(a, j), Column(a, j) + m, Column(a, kmax));
                rdiag(kmax) = rdiag(j);
                wa(kmax) = wa(j);
                std::swap(ipvt(j), ipvt(kmax));
            }
        }
        float* aj = Column(a, j) + (j - 1);  // a(j..m, j)
        const int len = m - j + 1;
        float ajnorm = Enorm(len, aj);
        if (ajnorm != 0.0f) {
            // Taking the sign of the leading element makes aj[0] lie between 1 and 2 after the
            // addition, without cancellation, so dividing by it is harmless. Column (3, 4) becomes
            // (1.6, 0.8) and rdiag is -5.
            if (aj[0] < 0.0f) ajnorm = -ajnorm;
            for (int i = 0; i < len; ++i) aj[i] /= ajnorm;
            aj[0] += 1.0f;
            for (int k = j + 1; k <= n; ++k) {
                float* ak = Column(a, k) + (j - 1);
                const float sum = Dot(aj, ak, len);
                Axpy(ak, aj, -(sum / aj[0]), len);
                if (!pivot || rdiag(k) == 0.0f) continue;
                // Updates the remaining norm without a new pass over the rows: norm 5 with leading
                // element 3 leaves 5 * sqrt(1 - 0.36) = 4.
                const float temp = ak[0] / rdiag(k);
                rdiag(k) *= std::sqrt(std::max(0.0f, 1.0f - temp * temp));
                // Repeated updates lose digits by cancellation. Once the norm has fallen to about
                // 0.0015 of the last one computed in full, which wa keeps, it is computed afresh.
                if (p05 * (rdiag(k) / wa(k)) * (rdiag(k) / wa(k)) <= epsmch) {
                    rdiag(k) = Enorm(len - 1, ak + 1);
                    wa(k) = rdiag(k);
                }
            }
        }
        rdiag(j) = -ajnorm;
    }
}

// Solves the least-squares system of R with the diagonal matrix diag appended, without touching
// qtb. On return the strict lower triangle of r holds the transpose of the new triangular factor S
// and sdiag its diagonal; the upper triangle and diagonal of r are as before.
template <class T>
void Qrsolv(int n, Array<T, 2>& r, const Array<int, 1>& ipvt, const Array<T, 1>& diag,
            const Array<T, 1>& qtb, Array<T, 1>& x, Array<T, 1>& sdiag) {
    constexpr T half = T(0.5), quarter = T(0.25);
    if (n <= 0) return;
    Size_Vector(x, n);
    Size_Vector(sdiag, n);
    Array<T, 1> wa(n);
    for (int j = 1; j <= n; ++j) {
        // The rotations work on this mirrored lower half, so R itself survives above the diagonal;
        // only its diagonal needs saving, in x.
        for (int i = j; i <= n; ++i) r(i, j) = r(j, i);
        x(j) = r(j, j);
        wa(j) = qtb(j);
    }
    // Eliminate the diagonal matrix D by Givens rotations, row by row.
    for (int j = 1; j <= n; ++j) {
        const int l = ipvt(j);
        if (diag(l) != T(0)) {
            for (int k = j; k <= n; ++k) sdiag(k) = T(0);
            sdiag(j) = diag(l);
            T qtbpj = 0;
            // Rotating the appended row into row k fills its later elements, so the elimination
            // runs on to column n; qtbpj is the right-hand side of that row, initially 0.
            for (int k = j; k <= n; ++k) {
                if (sdiag(k) == T(0)) continue;
                T sin, cos;
                // Dividing by the larger of the two keeps the quotient at most 1 in size, so its
                // square cannot overflow. For r 3 and sdiag 4, cotan 0.75 gives sin 0.8 and cos
                // 0.6, and the new diagonal is 5.
                if (std::abs(r(k, k)) < std::abs(sdiag(k))) {
                    const T cotan = r(k, k) / sdiag(k);
                    sin = half / std::sqrt(quarter + quarter * cotan * cotan);
                    cos = sin * cotan;
                } else {
                    const T tan = sdiag(k) / r(k, k);
                    cos = half / std::sqrt(quarter + quarter * tan * tan);
                    sin = cos * tan;
                }
                r(k, k) = cos * r(k, k) + sin * sdiag(k);
                const T temp = cos * wa(k) + sin * qtbpj;
                qtbpj = -sin * wa(k) + cos * qtbpj;
                wa(k) = temp;
                for (int i = k + 1; i <= n; ++i) {
                    const T t = cos * r(i, k) + sin * sdiag(i);
                    sdiag(i) = -sin * r(i, k) + cos * sdiag(i);
                    r(i, k) = t;
                }
            }
        }
        // sdiag(j) is final from here on: later rows clear only sdiag from their own index upward.
        sdiag(j) = r(j, j);
        r(j, j) = x(j);
    }
    // Solve the triangular system; a singular system gets a least-squares solution.
    int nsing = n;
    // The first zero on the diagonal cuts the system: with n 3 and sdiag(2) zero, nsing is 1 and
    // the last two unknowns are set to 0, so the loop below never divides by zero.
    for (int j = 1; j <= n; ++j) {
        if (sdiag(j) == T(0) && nsing == n) nsing = j - 1;
        if (nsing < n) wa(j) = T(0);
    }
    for (int j = nsing; j >= 1; --j) {
        T sum = 0;
        for (int i = j + 1; i <= nsing; ++i) sum += r(i, j) * wa(i);
        wa(j) = (wa(j) - sum) / sdiag(j);
    }
    // Undoes the pivoting: unknown j belongs to original column ipvt(j).
    for (int j = 1; j <= n; ++j) x(ipvt(j)) = wa(j);
}

// Finds par so that the step x, scaled by diag, has a length within a tenth of delta, or par 0 if
// the undamped step is short enough. Needs delta above 0 and no zero in diag; par on entry is the
// first guess.
template <class T>
void Lmpar(int n, Array<T, 2>& r, const Array<int, 1>& ipvt, const Array<T, 1>& diag,
           const Array<T, 1>& qtb, T delta, T& par, Array<T, 1>& x, Array<T, 1>& sdiag) {
    constexpr T tenth = T(0.1), p001 = T(0.001), dwarf = std::numeric_limits<T>::min();
    if (n <= 0) return;
    Size_Vector(x, n);
    Size_Vector(sdiag, n);
    Array<T, 1> wa1(n), wa2(n);

    // The Gauss-Newton direction; a rank-deficient R gives a least-squares solution.
    int nsing = n;
    for (int j = 1; j <= n; ++j) {
        wa1(j) = qtb(j);
        if (r(j, j) == T(0) && nsing == n) nsing = j - 1;
        if (nsing < n) wa1(j) = T(0);
    }
    for (int j = nsing; j >= 1; --j) {
        wa1(j) = wa1(j) / r(j, j);
        const T temp = wa1(j);
        for (int i = 1; i <= j - 1; ++i) wa1(i) -= r(i, j) * temp;
    }
    for (int j = 1; j <= n; ++j) x(ipvt(j)) = wa1(j);

    int iter = 0;
    for (int j = 1; j <= n; ++j) wa2(j) = diag(j) * x(j);
    T dxnorm = Enorm(n, wa2);
    T fp = dxnorm - delta;
    // With delta 10 an undamped length up to 11 is accepted. On this return Qrsolv has not run, so
    // sdiag holds no result.
    if (fp <= tenth * delta) {
        par = T(0);
        return;
    }

    // Lower bound parl of the parameter (zero when R is rank-deficient), upper bound paru.
    T parl = 0;
    // fp as a function of par falls and is convex, so a Newton step from par 0 cannot pass the
    // root and gives a lower bound. The slope needs a solve with R, hence the full-rank condition.
    if (nsing >= n) {
        for (int j = 1; j <= n; ++j) {
            const int l = ipvt(j);
            wa1(j) = diag(l) * (wa2(l) / dxnorm);
        }
        for (int j = 1; j <= n; ++j) {
            T sum = 0;
            for (int i = 1; i <= j - 1; ++i) sum += r(i, j) * wa1(i);
            wa1(j) = (wa1(j) - sum) / r(j, j);
        }
        const T temp = Enorm(n, wa1);
        parl = ((fp / delta) / temp) / temp;
    }
    // The length of the scaled gradient over delta bounds par from above, since more damping would
    // make the step shorter than delta.
    for (int j = 1; j <= n; ++j) {
        T sum = 0;
        for (int i = 1; i <= j; ++i) sum += r(i, j) * qtb(i);
        wa1(j) = sum / diag(ipvt(j));
    }
    const T gnorm = Enorm(n, wa1);
    T paru = gnorm / delta;
    if (paru == T(0)) paru = dwarf / std::min(delta, tenth);

    par = std::max(par, parl);
    par = std::min(par, paru);
    if (par == T(0)) par = gnorm / dxnorm;

    for (;;) {
        ++iter;
        // A zero par would stop the damping, so a small positive one replaces it.
        if (par == T(0)) par = std::max(dwarf, p001 * paru);
        // Qrsolv adds the square of its diagonal to the normal equations, so the root of par is
        // passed to add par times diag squared.
        const T temp = std::sqrt(par);
        for (int j = 1; j <= n; ++j) wa1(j) = temp * diag(j);
        Qrsolv(n, r, ipvt, wa1, qtb, x, sdiag);
        for (int j = 1; j <= n; ++j) wa2(j) = diag(j) * x(j);
        dxnorm = Enorm(n, wa2);
        const T fp_old = fp;
        fp = dxnorm - delta;
        // Besides a close fit, this ends the search when the step is already too short with a zero
        // lower bound and still not growing, or after ten rounds; par is then the last value
        // tried.
        if (std::abs(fp) <= tenth * delta || (parl == T(0) && fp <= fp_old && fp_old < T(0)) ||
            iter == 10)
            break;
        // Newton correction.
        for (int j = 1; j <= n; ++j) {
            const int l = ipvt(j);
            wa1(j) = diag(l) * (wa2(l) / dxnorm);
        }
        // Forward solve with S from the last Qrsolv call: its transpose sits below the diagonal of
        // r and its diagonal in sdiag, so no other use of r may come between.
        for (int j = 1; j <= n; ++j) {
            wa1(j) = wa1(j) / sdiag(j);
            const T t = wa1(j);
            for (int i = j + 1; i <= n; ++i) wa1(i) -= r(i, j) * t;
        }
        const T tn = Enorm(n, wa1);
        const T parc = ((fp / delta) / tn) / tn;
        // A step still too long means par was too small and lifts the lower bound; too short a
        // step lowers the upper one.
        if (fp > T(0)) parl = std::max(parl, par);
        if (fp < T(0)) paru = std::min(paru, par);
        par = std::max(parl, par + parc);
    }
}

template void Qrsolv<float>(int, Array<float, 2>&, const Array<int, 1>&, const Array<float, 1>&,
                            const Array<float, 1>&, Array<float, 1>&, Array<float, 1>&);
template void Qrsolv<double>(int, Array<double, 2>&, const Array<int, 1>&, const Array<double, 1>&,
                             const Array<double, 1>&, Array<double, 1>&, Array<double, 1>&);
template void Lmpar<float>(int, Array<float, 2>&, const Array<int, 1>&, const Array<float, 1>&,
                           const Array<float, 1>&, float, float&, Array<float, 1>&,
                           Array<float, 1>&);
template void Lmpar<double>(int, Array<double, 2>&, const Array<int, 1>&, const Array<double, 1>&,
                            const Array<double, 1>&, double, double&, Array<double, 1>&,
                            Array<double, 1>&);

// Forward-difference Jacobian. fvec must hold the residuals at the x passed in, and x is changed
// one element at a time during the call; each column costs one evaluation.
void Fdjac2(const LM_Model_Fwd& fcn, int m, int n, Array<float, 1>& x, const Array<float, 1>& fvec,
            Array<float, 2>& fjac, int& iflag, float epsfcn) {
    LM_Free_Count = n;
    LM_Obs_Count = m;
    if (m <= 0 || n <= 0) return;
    if (fjac.rows() != m || fjac.cols() != n) fjac.resize(m, n);
    Array<float, 1> wa(m);
    // epsfcn is the relative error of the residuals; anything below the rounding unit counts as
    // that unit. With 0, eps is about 3.45e-4, so x = 2 is moved by about 6.9e-4, and x = 0 by eps
    // itself.
    const float eps = std::sqrt(std::max(epsfcn, epsmch));
    for (int j = 1; j <= n; ++j) {
        const float temp = x(j);
        float h = eps * std::abs(temp);
        if (h == 0.0f) h = eps;
        x(j) = temp + h;
        fcn(m, n, x, wa, iflag);
        // Restored before the stop test too, so that a stopped fit returns its last point.
        x(j) = temp;
        if (iflag < 0) return;
        float* cj = Column(fjac, j);
        for (int i = 1; i <= m; ++i) cj[i - 1] = (wa(i) - fvec(i)) / h;
    }
}

namespace lsq_detail {

void Run_Lmder(const LM_Model_Der& fcn, int m, int n, Array<float, 1>& x, Array<float, 1>& fvec,
               Array<float, 2>& fjac, float ftol, float xtol, float gtol, int maxfev, float factor,
               int nprint, int& info, Array<int, 1>& ipvt, Lm_Counts& counts) {
    // The callback receives fjac even when only residuals are wanted. At a trial step it holds the
    // factor that later trials still need, so the callback must write it only when iflag is 2.
    auto eval = [&](Array<float, 1>& at, Array<float, 1>& f, int& iflag) {
        fcn(m, n, at, f, fjac, iflag);
    };
    auto jac = [&](Array<float, 1>& at, Array<float, 1>& f, Array<float, 2>& jm, int& iflag) {
        fcn(m, n, at, f, jm, iflag);
        // No residual evaluation is charged for analytic derivatives; Minimise counts the call in
        // njev.
        return 0;
    };
    Minimise(eval, jac, m, n, x, fvec, fjac, ftol, xtol, gtol, maxfev, factor, nprint, info, ipvt,
             counts);
}

void Run_Lmdif(const LM_Model_Fwd& fcn, int m, int n, Array<float, 1>& x, Array<float, 1>& fvec,
               float ftol, float xtol, float gtol, int maxfev, float epsfcn, float factor,
               int nprint, int& info, Array<float, 2>& fjac, Array<int, 1>& ipvt,
               Lm_Counts& counts) {
    auto eval = [&](Array<float, 1>& at, Array<float, 1>& f, int& iflag) {
        fcn(m, n, at, f, iflag);
    };
    auto jac = [&](Array<float, 1>& at, Array<float, 1>& f, Array<float, 2>& jm, int& iflag) {
        Fdjac2(fcn, m, n, at, f, jm, iflag, epsfcn);
        // One evaluation per parameter goes into nfev and so counts against maxfev.
        return n;
    };
    Minimise(eval, jac, m, n, x, fvec, fjac, ftol, xtol, gtol, maxfev, factor, nprint, info, ipvt,
             counts);
}

}  // namespace lsq_detail

// The mode argument is accepted but has no effect: the scales always come from the column norms.
void Lmder(const LM_Model_Der& fcn, int m, int n, Array<float, 1>& x, Array<float, 1>& fvec,
           Array<float, 2>& fjac, float ftol, float xtol, float gtol, int maxfev, int /*mode*/,
           float factor, int nprint, int& info, int& nfev, int& njev, Array<int, 1>& ipvt) {
    lsq_detail::Lm_Counts counts;
    lsq_detail::Run_Lmder(fcn, m, n, x, fvec, fjac, ftol, xtol, gtol, maxfev, factor, nprint, info,
                          ipvt, counts);
    nfev = counts.nfev;
    njev = counts.njev;
}

void Lmdif(const LM_Model_Fwd& fcn, int m, int n, Array<float, 1>& x, Array<float, 1>& fvec,
           float ftol, float xtol, float gtol, int maxfev, float epsfcn, int /*mode*/, float factor,
           int nprint, int& info, int& nfev, Array<float, 2>& fjac, Array<int, 1>& ipvt) {
    lsq_detail::Lm_Counts counts;
    lsq_detail::Run_Lmdif(fcn, m, n, x, fvec, ftol, xtol, gtol, maxfev, epsfcn, factor, nprint,
                          info, fjac, ipvt, counts);
    // Only nfev is handed back; the Jacobian count stays in the local record.
    nfev = counts.nfev;
}

void Lmder1(const LM_Model_Der& fcn, int m, int n, Array<float, 1>& x, Array<float, 1>& fvec,
            Array<float, 2>& fjac, float tol, int nprint, int& info, Array<int, 1>& ipvt) {
    info = 0;
    // Returns with info 0 before anything is resized or called.
    if (n <= 0 || m < n || !(tol >= 0.0f)) return;
    int nfev = 0, njev = 0;
    // The one tolerance serves both ftol and xtol. With gtol 0 the gradient test passes only for
    // an exactly zero gnorm. Three parameters allow 400 evaluations.
    Lmder(fcn, m, n, x, fvec, fjac, tol, tol, 0.0f, 100 * (n + 1), 1, 100.0f, nprint, info, nfev,
          njev, ipvt);
    // Both codes report a vanishing gradient, so callers of the short form need to know only one.
    if (info == 8) info = 4;
}

void Lmdif1(const LM_Model_Fwd& fcn, int m, int n, Array<float, 1>& x, Array<float, 1>& fvec,
            float tol, int nprint, int& info, Array<int, 1>& ipvt) {
    info = 0;
    if (n <= 0 || m < n || !(tol >= 0.0f)) return;
    int nfev = 0;
    // Work space only: the Jacobian factor is dropped on return, while ipvt goes back to the
    // caller.
    Array<float, 2> fjac(m, n);
    // The limit is twice that of Lmder1, 800 for three parameters, because the differences use up
    // evaluations as well. epsfcn 0 selects the rounding unit in Fdjac2.
    Lmdif(fcn, m, n, x, fvec, tol, tol, 0.0f, 200 * (n + 1), 0.0f, 1, 100.0f, nprint, info, nfev,
          fjac, ipvt);
    if (info == 8) info = 4;
}

}  // namespace quarnel
