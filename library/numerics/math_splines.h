// General mathematics: interpolating cubic splines through tabulated curves, the slopes of such a
// spline at the table points, and a repeated seven-point smoothing of a curve.
//
// A curve is x(1..n) strictly ascending with ordinates y(1..n), single precision, in any vector
// type with size() and v(i). The spline is held as its second derivatives y2(1..n). Tables that
// the formulas cannot take (fewer than two points, six for the smoothing, vectors shorter than n,
// abscissae not ascending) set Math_Error and leave the outputs unchanged; the error state is
// never cleared here.
#pragma once

#include <cstddef>
#include <vector>

#include "numerics/math_core.h"
#include "numerics/math_linalg.h"

namespace quarnel {

namespace detail {

template <class X, class Y>
bool Spline_Table_Fits(const X& x, const Y& y, int n) {
    if (n < 2 || x.size() < n || y.size() < n) return false;
    for (int i = 2; i <= n; ++i)
        if (!(x(i) > x(i - 1))) return false;
    return true;
}

// The tridiagonal set-up of the spline: first row from (y2_first, w_first), last row from the
// pair (q, e) of the end condition.
template <class X, class Y, class Y2>
void Solve_Spline(const X& x, const Y& y, int n, float y2_first, float w_first, float q, float e,
                  Y2& y2) {
    std::vector<float> w(static_cast<std::size_t>(n) + 1);
    y2(1) = y2_first;
    w[1] = w_first;
    for (int i = 2; i <= n - 1; ++i) {
        const float sig = (x(i) - x(i - 1)) / (x(i + 1) - x(i - 1));
        const float p = sig * y2(i - 1) + 2.0f;
        y2(i) = (sig - 1.0f) / p;
        const float curvature =
            (y(i + 1) - y(i)) / (x(i + 1) - x(i)) - (y(i) - y(i - 1)) / (x(i) - x(i - 1));
        w[i] = (6.0f * curvature / (x(i + 1) - x(i - 1)) - sig * w[i - 1]) / p;
    }
    y2(n) = (e - q * w[n - 1]) / (q * y2(n - 1) + 1.0f);
    for (int k = n - 1; k >= 1; --k) y2(k) = y2(k) * y2(k + 1) + w[k];
}

// The spline's value at u, the bracketing interval found by bisection; an abscissa outside the
// table takes the cubic of the first or last interval. h receives the interval's width.
template <class X, class Y, class Y2>
float Spline_Value(const X& x, const Y& y, const Y2& y2, int n, float u, float& h) {
    int lo = 1, hi = n;
    while (hi - lo > 1) {
        const int m = (hi + lo) / 2;
        if (x(m) > u)
            hi = m;
        else
            lo = m;
    }
    h = x(hi) - x(lo);
    if (!(h > 0.0f)) return 0.0f;
    const float a = (x(hi) - u) / h;
    const float b = (u - x(lo)) / h;
    return a * y(lo) + b * y(hi) +
           ((a * a * a - a) * y2(lo) + (b * b * b - b) * y2(hi)) * (h * h) / 6.0f;
}

// Applies the given number of seven-point smoothing passes to c(0..n-1).
void Smooth_Passes(std::vector<float>& c, int passes);

}  // namespace detail

// Second derivatives of the cubic spline with end slopes yp1 and ypn; an end slope greater than
// 1.0e30 makes that end natural (second derivative 0).
template <class X, class Y, class Y2>
void Setup_Cubic_Spline(const X& x, const Y& y, int n, float yp1, float ypn, Y2& y2) {
    if (!detail::Spline_Table_Fits(x, y, n) || y2.size() < n) {
        Set_Math_Error(
            " Setup_Cubic_Spline: fewer than two points, vectors shorter than n or abscissae not "
            "ascending");
        return;
    }
    const float h1 = x(2) - x(1), hn = x(n) - x(n - 1);
    const bool natural_first = yp1 > 1.0e30f, natural_last = ypn > 1.0e30f;
    const float w1 = natural_first ? 0.0f : (3.0f / h1) * ((y(2) - y(1)) / h1 - yp1);
    const float q = natural_last ? 0.0f : 0.5f;
    const float e = natural_last ? 0.0f : (3.0f / hn) * (ypn - (y(n) - y(n - 1)) / hn);
    detail::Solve_Spline(x, y, n, natural_first ? 0.0f : -0.5f, w1, q, e, y2);
}

// Second derivatives of the cubic spline whose end slopes are those of the first and last chords.
template <class X, class Y, class Y2>
void Setup_Cubic_Spline_Chord(const X& x, const Y& y, int n, Y2& y2) {
    if (!detail::Spline_Table_Fits(x, y, n) || y2.size() < n) {
        Set_Math_Error(
            " Setup_Cubic_Spline_Chord: fewer than two points, vectors shorter than n or "
            "abscissae not ascending");
        return;
    }
    detail::Solve_Spline(x, y, n, -0.5f, 0.0f, 0.5f, 0.0f, y2);
}

// The value at u of the spline (x, y, y2) over the first n table points.
template <class X, class Y, class Y2>
void Eval_Cubic_Spline(const X& x, const Y& y, const Y2& y2, int n, float u, float& value) {
    float h = 0.0f;
    float v = 0.0f;
    if (n >= 2 && x.size() >= n && y.size() >= n && y2.size() >= n)
        v = detail::Spline_Value(x, y, y2, n, u, h);
    if (!(h > 0.0f)) {
        Set_Math_Error(
            " Eval_Cubic_Spline: fewer than two points, vectors shorter than n or equal "
            "abscissae");
        return;
    }
    value = v;
}

// The slope of the spline at every table point, as the centred difference over one table step
// (the step before the point for the last one).
template <class X, class Y, class Y2, class S>
void Calc_Spline_Slopes(const X& x, const Y& y, int n, const Y2& y2, S& slopes) {
    if (!detail::Spline_Table_Fits(x, y, n) || y2.size() < n || slopes.size() < n) {
        Set_Math_Error(
            " Calc_Spline_Slopes: fewer than two points, vectors shorter than n or abscissae not "
            "ascending");
        return;
    }
    for (int i = 1; i <= n; ++i) {
        const float h = i < n ? x(i + 1) - x(i) : x(n) - x(n - 1);
        float width = 0.0f;
        const float right = detail::Spline_Value(x, y, y2, n, x(i) + 0.5f * h, width);
        const float left = detail::Spline_Value(x, y, y2, n, x(i) - 0.5f * h, width);
        slopes(i) = (right - left) / h;
    }
}

// Applies the given number of seven-point smoothing passes to y(1..n); the result replaces y, or
// goes to the output vector when one is given, y then staying unchanged.
template <class Y, class O = Y>
void Smooth_Curve(Y& y, int n, int passes, O* output = nullptr) {
    if (n < 6 || y.size() < n || (output != nullptr && output->size() < n)) {
        Set_Math_Error(" Smooth_Curve: fewer than six points or vectors shorter than n");
        return;
    }
    if (passes < 1) return;
    std::vector<float> c(static_cast<std::size_t>(n));
    for (int i = 1; i <= n; ++i) c[i - 1] = y(i);
    detail::Smooth_Passes(c, passes);
    for (int i = 1; i <= n; ++i) {
        if (output != nullptr)
            (*output)(i) = c[i - 1];
        else
            y(i) = c[i - 1];
    }
}

}  // namespace quarnel
