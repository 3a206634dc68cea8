// General mathematics: index sort of integer or real keys, counting sort of an index list, sort
// and partition of text arrays, and points spread evenly along a segment of the plane.
//
// Vectors are indexed from 1 (any type with size() and v(i)); the point list is a 2 x m matrix
// stored by columns. SORT clears the module error state at entry; the other routines set it only
// when their arguments do not fit (counts beyond the arrays passed), and never clear it.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "numerics/math_core.h"
#include "numerics/math_linalg.h"

namespace quarnel {

namespace detail {

// Three-way comparison of two texts by their character codes as unsigned bytes, the shorter one
// extended with blanks, as between blank-padded texts of one length.
int Compare_Texts(std::string_view a, std::string_view b);

// One Hoare partition step of texts(lo..hi) around a copy of texts(lo); returns the split point
// s: every text in lo..s-1 is not greater than any text in s..hi.
template <class V>
int Partition_Text_Range(V& texts, int lo, int hi) {
    const std::string x = texts(lo);
    int i = lo - 1;
    int j = hi + 1;
    for (;;) {
        do --j;
        while (Compare_Texts(texts(j), x) > 0);
        do ++i;
        while (Compare_Texts(texts(i), x) < 0);
        if (i >= j) break;
        std::swap(texts(i), texts(j));
    }
    return i == j ? i + 1 : i;
}

// Sorts texts(lo..hi): the smaller part of each split by recursion, the larger one by the loop,
// which bounds the depth by log2(n) and gives the same order as sorting the left part first.
template <class V>
void Sort_Text_Range(V& texts, int lo, int hi) {
    while (hi > lo) {
        const int s = Partition_Text_Range(texts, lo, hi);
        if (s - lo <= hi - s + 1) {
            Sort_Text_Range(texts, lo, s - 1);
            lo = s;
        } else {
            Sort_Text_Range(texts, s, hi);
            hi = s - 1;
        }
    }
}

}  // namespace detail

// Fills index(1..n) so that keys(index(1)) <= keys(index(2)) <= ... (quicksort with
// median-of-three partitioning and straight insertion below eight entries); the keys stay in
// place and equal keys come in no promised order. Clears the error state; a full work stack
// sets it with " NSTACK too small in SORT".
template <class K, class I>
void SORT(const K& keys, int n, I& index) {
    Clear_Math_Error();
    if (n > keys.size() || n > index.size()) {
        Set_Math_Error(" SORT: n larger than the key or index vector");
        return;
    }
    auto key = [&](int m) { return keys(index(m)); };
    auto exchange = [&](int m, int k) { std::swap(index(m), index(k)); };
    constexpr int stack_size = 50;
    std::array<int, stack_size + 1> stack{};
    int top = 0;
    for (int m = 1; m <= n; ++m) index(m) = m;
    int l = 1, r = n;
    for (;;) {
        if (r - l < 7) {
            for (int m = l + 1; m <= r; ++m) {
                const int t = index(m);
                const auto a = keys(t);
                int k = m - 1;
                for (; k >= l && key(k) > a; --k) index(k + 1) = index(k);
                index(k + 1) = t;
            }
            if (top == 0) return;
            r = stack[top--];
            l = stack[top--];
            continue;
        }
        exchange((l + r) / 2, l + 1);
        if (key(r) < key(l + 1)) exchange(l + 1, r);
        if (key(r) < key(l)) exchange(l, r);
        if (key(l) < key(l + 1)) exchange(l, l + 1);
        const int t = index(l);
        const auto a = keys(t);
        int i = l + 1, j = r;
        for (;;) {
            do ++i;
            while (key(i) < a);
            do --j;
            while (key(j) > a);
            if (j < i) break;
            exchange(i, j);
        }
        index(l) = index(j);
        index(j) = t;
        if (top + 2 > stack_size) {
            Set_Math_Error(" NSTACK too small in SORT");
            return;
        }
        // Continue with the smaller part, so that at most about log2(n) parts are pending.
        if (r - i + 1 >= j - l) {
            stack[++top] = i;
            stack[++top] = r;
            r = j - 1;
        } else {
            stack[++top] = l;
            stack[++top] = j - 1;
            l = i;
        }
    }
}

// Sorts the whole array of texts in place into ascending character order.
template <class V>
void Sort_Texts(V& texts) {
    detail::Sort_Text_Range(texts, 1, texts.size());
}

// One Hoare partition step around the first text: afterwards no text before position marker is
// greater than any text from marker on. An empty array sets the error state and gives marker 1.
template <class V>
void Partition_Texts(V& texts, int& marker) {
    if (texts.size() < 1) {
        marker = 1;
        Set_Math_Error(" Partition_Texts: empty array of texts");
        return;
    }
    marker = detail::Partition_Text_Range(texts, 1, texts.size());
}

// Counting sort: output(1..n) receives input(1..n) ordered by ascending keys(input(i)), indices
// with equal keys in their input order. One counter per key value from the smallest to the
// largest key of the whole key vector.
template <class K, class L, class O>
void Sort_Index_By_Key(const K& keys, int n, const L& input, O& output) {
    const int nk = keys.size();
    bool fits = n >= 0 && n <= input.size() && n <= output.size();
    for (int i = 1; fits && i <= n; ++i) fits = input(i) >= 1 && input(i) <= nk;
    if (!fits) {
        Set_Math_Error(
            " Sort_Index_By_Key: list longer than its vectors, or position outside the keys");
        return;
    }
    if (nk == 0) return;
    int lo = keys(1), hi = keys(1);
    for (int k = 2; k <= nk; ++k) {
        lo = std::min(lo, keys(k));
        hi = std::max(hi, keys(k));
    }
    const std::int64_t range = static_cast<std::int64_t>(hi) - lo;
    std::unique_ptr<int[]> count;
    if (range < 2147483647) count.reset(new (std::nothrow) int[range + 1]());
    if (!count) {
        Set_Math_Error(" Sort_Index_By_Key: key range too large for the counters");
        return;
    }
    auto slot = [&](int i) -> int& {
        return count[keys(input(i)) - static_cast<std::int64_t>(lo)];
    };
    for (int i = 1; i <= n; ++i) ++slot(i);
    int below = 0;
    for (std::int64_t v = 0; v <= range; ++v) {
        const int c = count[v];
        count[v] = below;
        below += c;
    }
    for (int i = 1; i <= n; ++i) output(++slot(i)) = input(i);
}

// Fills columns 1..n of the 2 x m matrix points with n points spread evenly from p1 to p2, both
// ends included; every other element is zero. Fewer than two points or ends closer than 1.0e-4
// leave the whole matrix zero.
template <class P1, class P2, class M>
void Points_On_Segment_2D(const P1& p1, const P2& p2, int n, M& points) {
    if (n >= 2 && (points.rows() < 2 || points.cols() < n)) {
        Set_Math_Error(" Points_On_Segment_2D: point array smaller than 2 x n");
        return;
    }
    for (int j = 1; j <= points.cols(); ++j)
        for (int i = 1; i <= points.rows(); ++i) points(i, j) = 0.0f;
    if (n <= 1) return;
    const float x1 = p1(1), y1 = p1(2), x2 = p2(1), y2 = p2(2);
    const float dx = x2 - x1, dy = y2 - y1;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (length <= 1.0e-4f) return;
    points(1, 1) = x1;
    points(2, 1) = y1;
    points(1, n) = x2;
    points(2, n) = y2;
    if (std::abs(dy) <= 1.0e-4f) {
        const float step = std::abs(dx) / static_cast<float>(n - 1);
        for (int k = 2; k <= n - 1; ++k) {
            points(1, k) = x2 > x1 ? points(1, k - 1) + step : points(1, k - 1) - step;
            points(2, k) = points(2, k - 1);
        }
    } else if (std::abs(dx) <= 1.0e-4f) {
        const float step = std::abs(dy) / static_cast<float>(n - 1);
        for (int k = 2; k <= n - 1; ++k) {
            points(2, k) = y2 > y1 ? points(2, k - 1) + step : points(2, k - 1) - step;
            points(1, k) = points(1, k - 1);
        }
    } else {
        // The point at distance r from p1 on the line y = t x + u solves a quadratic in x whose
        // roots are x1 +- r / sqrt(1 + t^2). They are taken in that closed form: the textbook
        // discriminant cancels to rounding noise once the segment lies far from the origin.
        const float t = (-dy) / (-dx);
        const float u = y1 - x1 * t;
        const float root_scale = std::sqrt(t * t + 1.0f);
        for (int j = 1; j <= n - 2; ++j) {
            const float r = length * (static_cast<float>(j) / static_cast<float>(n - 1));
            const float x_plus = x1 + r / root_scale;
            const float x = (x1 <= x_plus && x_plus <= x2) ? x_plus : x1 - r / root_scale;
            points(1, j + 1) = x;
            points(2, j + 1) = t * x + u;
        }
    }
}

}  // namespace quarnel
