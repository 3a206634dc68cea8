// The average cell and the profile file of a stacking-fault refinement.
#include "stacking_profile.h"

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "crystal/cell_core.h"
#include "crystal/reflection_generation.h"
#include "crystal/reflection_records.h"
#include "numerics/fixed_text.h"
#include "numerics/math_core.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "stacking_setup.h"
#include "stacking_transfer.h"

namespace layrex {

namespace rt = quarnel::runtime;

bool Compute_Average_Cell(int n, const std::vector<int>& list) {
    // The refined cell and stacking vectors are the core's.
    const auto& K = Stacking_Core_Data;
    auto& R = Reader_Results;
    const double a = K.cell_a, b = K.cell_b, c = K.cell_c;
    // The terms between c and the a, b plane stay 0: in the layer cell c is perpendicular to the
    // layer, and a tilt of the average cell comes from the stacking vectors alone.
    float G[3][3] = {};
    G[0][0] = static_cast<float>(a * a);
    G[1][1] = static_cast<float>(b * b);
    G[2][2] = static_cast<float>(c * c);
    G[0][1] = G[1][0] = static_cast<float>(a * b * std::cos(K.cell_gamma));
    float C[3] = {0, 0, 0};
    // n transitions need n + 1 entries; a shorter list ends the sum early instead of reading past
    // its end.
    for (int k = 0; k < n && k + 1 < static_cast<int>(list.size()); ++k) {
        const int from = list[static_cast<std::size_t>(k)],
                  to = list[static_cast<std::size_t>(k) + 1];
        // An entry outside the range of layer types cannot index the stacking vectors, so the
        // transitions on both sides of it are left out.
        if (from < 1 || to < 1 || from > Max_Layer_Types || to > Max_Layer_Types) continue;
        for (int i = 0; i < 3; ++i)
            C[i] =
                static_cast<float>(static_cast<double>(C[i]) + K.Stacking_Vector(i + 1, to, from));
    }
    Write_Console(" => The average c vector is " + rt::Format_Text("(3f12.5)", C[0], C[1], C[2]));
    auto metric = [&](const float* u, const float* v) {
        float sum = 0.0f;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) sum += u[i] * G[i][j] * v[j];
        return sum;
    };
    const float c_length = std::sqrt(metric(C, C));
    // Written as a negation so that a NaN length is refused as well, before the angles divide by
    // it.
    if (!(c_length > 0.0f)) {
        Write_Console(" => The listed stacking vectors add up to zero: no average cell");
        return false;
    }
    const float A[3] = {1, 0, 0}, B[3] = {0, 1, 0};
    R.Aver_Cell_Lengths(1) = static_cast<float>(a);
    R.Aver_Cell_Lengths(2) = static_cast<float>(b);
    R.Aver_Cell_Lengths(3) = c_length;
    R.Aver_Cell_Angles(1) = quarnel::Arccos_Deg(metric(B, C) / (static_cast<float>(b) * c_length));
    R.Aver_Cell_Angles(2) = quarnel::Arccos_Deg(metric(A, C) / (static_cast<float>(a) * c_length));
    R.Aver_Cell_Angles(3) = static_cast<float>(K.cell_gamma * 57.29577951308232);
    return true;
}

// Settles the average cell first, because the tick marks depend on it, then writes the title, the
// header with the counts, the excluded ranges, one line for each point and last the ticks. The
// order of the ticks has to follow the order of the counts in the header.
void Write_Average_Cell_PRF(const quarnel::Diffraction_Pattern& pattern, int unit,
                            float two_theta_max) {
    const auto& S = Stacking_Model;
    auto& R = Reader_Results;
    const auto& E = Experimental;
    if (R.Calc_Aver_Cell) {
        Write_Console(" => Calculating average cell ... ");
        if (Compute_Average_Cell(R.N_Aver_Vectors, R.Aver_Vectors)) {
            quarnel::Setup_Cell_Metrics(R.Aver_Cell_Lengths, R.Aver_Cell_Angles, R.Aver_Cell);
            Write_Console(" => The average cell is:");
            const auto& L = R.Aver_Cell.Lengths;
            const auto& G = R.Aver_Cell.Angles;
            Write_Console(rt::Format_Text("(a,f12.5,a,f12.5,a,f12.5)", "    a=    ", L(1),
                                          "    b=   ", L(2), "   c=    ", L(3)));
            Write_Console(rt::Format_Text("(a,f12.5,a,f12.5,a,f12.5)", "    alpha=", G(1),
                                          "    beta=", G(2), "   gamma=", G(3)));
        } else {
            // Dropping the request keeps the block below from using a cell that was not built;
            // ticks are then listed only if a cell was given.
            R.Calc_Aver_Cell = false;
        }
    }

    // The list is shared and outlives the call, so a second profile would otherwise repeat the
    // ticks of the first.
    Average_Bragg_List.clear();
    if ((R.Calc_Aver_Cell || R.Aver_Cell_Given) && R.SpG_Given) {
        Write_Console(" => Writing Bragg positions ... ");
        // Upper limit of sin(theta) / lambda, with a margin of 2 degrees in 2theta. A limit of 88
        // gives sin(45 degrees) / Lambda1.
        const float smax = static_cast<float>(quarnel::Sin_Deg((two_theta_max + 2.0f) * 0.5f) /
                                              static_cast<double>(S.Lambda1));
        const int estimate =
            std::max(1, quarnel::Estimate_Reflection_Count(smax, R.Aver_Cell.Volume, std::nullopt,
                                                           R.Aver_SpG.Multiplicity));
        // The estimate is a hint: a full array is made larger until the list fits.
        int room = estimate + 16;
        Array<quarnel::Reflection_Short_Record, 1> reflections;
        int count = 0;
        for (;;) {
            reflections = Array<quarnel::Reflection_Short_Record, 1>(room);
            quarnel::Gen_Reflections_Sorted(R.Aver_Cell, R.Aver_SpG, true, 0.0f, smax, "s", count,
                                            reflections);
            // A count equal to the room may mean that the list was cut off, so just a count below
            // it is accepted at once. The second test stops the growth when reflections keep
            // filling the array.
            if (count < room || room > (1 << 24)) break;
            room *= 4;
        }
        for (int r = 1; r <= count; ++r) {
            const auto& ref = reflections(r);
            Average_Bragg_Position p;
            // The zero shift is added here, so these positions are already on the scale of the
            // observed pattern when the ticks are written.
            p.Two_Theta = static_cast<float>(
                S.zero_shift +
                2.0 * quarnel::Arcsin_Deg(static_cast<double>(ref.Sinthl) * S.Lambda1));
            p.h = ref.Hkl(1), p.k = ref.Hkl(2), p.l = ref.Hkl(3);
            Average_Bragg_List.push_back(p);
        }
    }

    const int m = pattern.npts;
    float ymax = -std::numeric_limits<float>::max();
    for (int i = 1; i <= m; ++i) ymax = std::max({ymax, pattern.y(i), pattern.ycalc(i)});
    float s = 1.0f, M = ymax;
    // Brings the largest value below a million so that it fits its column: 2.5e7 is divided by ten
    // twice, which leaves M = 2.5e5 and s = 0.01. All curves are multiplied by the same s.
    while (M >= 1.0e6f) {
        s *= 0.1f;
        M *= 0.1f;
    }
    // Decimals are given up as the values grow, so the width of eight is kept: a maximum of 850 is
    // written with three decimals, one of 45000 with one.
    const char* format = M < 100.0f      ? "(f12.4,4(a,f8.4))"
                         : M < 1000.0f   ? "(f12.4,4(a,f8.3))"
                         : M < 10000.0f  ? "(f12.4,4(a,f8.2))"
                         : M < 100000.0f ? "(f12.4,4(a,f8.1))"
                                         : "(f12.4,4(a,f8.0))";
    // Offsets for the plot: the difference curve is lowered by a quarter of the maximum, and each
    // further row of ticks by a sixteenth. M = 16000 gives D0 = 4000 and T = 1000.
    const float D0 = 0.25f * M;
    const float B0 = 0.25f * s * pattern.ymin;
    const int T = static_cast<int>(0.0625f * M);

    struct Phase {
        int count = 0, pattern = 0;
    };
    // The average cell is phase 1 even when it has no reflections, so the background patterns
    // begin at phase 2, on which the tick loop at the end relies.
    std::vector<Phase> phases{{static_cast<int>(Average_Bragg_List.size()), 0}};
    if (S.Bgr_Patterns)
        for (int j = 1; j <= S.N_Bgr_Patterns; ++j)
            if (!quarnel::Trimmed(S.Bgr_Hkl_File(j)).empty() && Bkg_Hkl_Count.size() >= j)
                phases.push_back({Bkg_Hkl_Count(j), j});
    const int np = static_cast<int>(phases.size());

    rt::Write_Line(unit, quarnel::Trimmed(pattern.title));
    // The workbench reads these lines by their words: each number is written whole, apart from
    // the one before it.
    rt::Write_Line(unit, rt::Format_Text_Whole("(i3,i7,5f12.5,i5)", np, m, S.Lambda1, S.Lambda2,
                                               0.0f, 0.0f, 0.0f, 0));
    // Writes the counts of phases `from` to `to`, then zeros, and on the last line the number of
    // excluded ranges. Two phases with 35 and 12 reflections and one excluded range give 35 12 0 0
    // 1; ten phases take a line of eight counts and eight zeros, then a line for phases 9 and 10.
    auto counts_line = [&](int from, int to, bool last) {
        std::vector<int> counts;
        for (int p = from; p <= to; ++p) counts.push_back(phases[p - 1].count);
        const int zeros = last ? to - from + 1 : 8;
        for (int z = 0; z < zeros; ++z) counts.push_back(0);
        if (last) counts.push_back(E.N_Excluded);
        rt::Write_Line(unit, rt::Format_Text_Whole("(100i6)", counts));
    };
    if (np <= 8) {
        counts_line(1, np, true);
    } else {
        counts_line(1, 8, false);
        counts_line(9, np, true);
    }
    for (int r = 0; r < E.N_Excluded; ++r)
        rt::Write_Line(unit,
                       rt::Format_Text_Whole("(2f14.5)", E.Excluded_Low[r], E.Excluded_High[r]));
    const std::string tab = "\t";
    rt::Write_Line(unit, " 2Theta" + tab + "Yobs" + tab + "Ycal" + tab + "Yobs-Ycal" + tab +
                             "Backg" + tab + "Posr" + tab + "(hkl)" + tab + "K");
    // A pattern whose background array is absent or too short is written with a background of 0.
    const bool has_bgr = pattern.bgr.size() >= m;
    for (int i = 1; i <= m; ++i) {
        const float x = pattern.x(i);
        bool excluded = false;
        for (int r = 0; r < E.N_Excluded && !excluded; ++r)
            excluded = E.Excluded_Low[r] <= x && x <= E.Excluded_High[r];
        // Inside an excluded range, whose limits count as excluded, the difference is set to 0, so
        // its curve runs flat at -D0 there.
        const float d = excluded ? 0.0f : s * (pattern.y(i) - pattern.ycalc(i));
        const float bg = has_bgr ? pattern.bgr(i) : 0.0f;
        // A difference of a model far from the pattern (down to -1.25 times the largest count)
        // is written whole, apart from its neighbours, rather than as asterisks.
        rt::Write_Line(
            unit, rt::Format_Text_Whole(format, x, tab, s * pattern.y(i), tab, s * pattern.ycalc(i),
                                        tab, d - D0, tab, s * bg - B0));
    }
    // Fills the four curve columns of a tick line, so that the tick level lands in the Posr
    // column.
    const std::string blanks =
        tab + "        " + tab + "        " + tab + "        " + tab + "        " + tab;
    auto tick = [&](float position, int level, int h, int k, int l) {
        rt::Write_Line(unit, rt::Format_Text_Whole("(f12.4,a,i8,a,3i3,a,2i3)", position, blanks,
                                                   level, tab + "(", h, k, l, ")" + tab, 0, 1));
    };
    for (const auto& b : Average_Bragg_List) tick(b.Two_Theta, 0, b.h, b.k, b.l);
    // These positions are stored without the zero shift, unlike those of Average_Bragg_List, so it
    // is added here. Phase p is drawn p - 1 rows below the average cell, and its stored pattern
    // number j finds the reflections, because patterns without a file have no phase.
    for (int p = 2; p <= np; ++p) {
        const int j = phases[p - 1].pattern;
        for (int r = 1; r <= Bkg_Hkl_Count(j); ++r)
            tick(S.zero_shift + Bkg_Hkl_Position(r, j), -(p - 1) * T, Bkg_Hkl(1, r, j),
                 Bkg_Hkl(2, r, j), Bkg_Hkl(3, r, j));
    }
}

}  // namespace layrex
