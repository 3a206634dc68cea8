/*
 * Prepares the shared state that the intensity sums rely on and stops at the first input that
 * cannot be calculated. OPTIMZ drives it: Set_Pair_Flags comes first, because the later checks and
 * the sampling need to know which layer pairs exist; then come the lateral-width table, THRESH,
 * which samples intensities through PNTINT, and Set_Wedge, which fixes the hk sector for the
 * integration. Results go to globals of the stacking core, and ok carries failure from step to
 * step, so it must be true on entry.
 */
#include "stacking_calculation.h"

#include <cmath>

#include "numerics/runtime_format.h"
#include "stacking_core.h"
#include "stacking_intensity.h"
#include "stacking_symmetry.h"

namespace layrex {

namespace rt = quarnel::runtime;

// Writes the whole part of x as binary digits, bit 10 down to bit 1. For x = 5 bits 3 and 1 are
// set and Highest_Layer_Bit is 3; for x = 0 it stays 0 and the result is still true.
bool BINPOW(float x) {
    int n1 = static_cast<int>(std::trunc(x));
    Highest_Layer_Bit = 0;
    for (int b = 10; b >= 1; --b) {
        const int c = 1 << (b - 1);
        const int q = n1 / c;
        // After each step the rest is below c, so a quotient of 2 or more can occur at bit 10
        // alone: 1023 fits, 1024 / 512 = 2 is refused. A negative number ends in the error branch
        // once its quotient reaches -1.
        if (q == 1) {
            Layer_Count_Bits(b) = 1;
            n1 -= c;
            if (Highest_Layer_Bit == 0) Highest_Layer_Bit = b;
        } else if (q == 0) {
            Layer_Count_Bits(b) = 0;
        } else {
            Write_Console(rt::Format_Text("(a,g8.1)", "  ERROR in BINPOW: Invalid exponent ", x));
            Write_Console(rt::Format_Text("(a,i8)", "  Maximum No. of layers allowed = ", 1022));
            Write_Console(rt::Format_Text("(a,i8)", "  Maximum supported by Lamellon is", 2047));
            Highest_Layer_Bit = 0;
            return false;
        }
    }
    return true;
}

namespace {

// Factor n for layer j stacked on layer i; the following layer is the first of the two indices.
// The order of n is 11, 22, 33, 12, 13, 23.
double C(int n, int j, int i) {
    return Stacking_Core_Data.Uncertainty_Factors(n, j, i);
}

// Each mixed factor must not outweigh its two diagonal ones. With all metric terms 1 and C11 = C22
// = 2, C12 = 2 gives 4 - 4 = 0 and passes, while C12 = 3 gives 4 - 9 = -5 and is refused. Pairs
// that do not exist are skipped, so Pair_Exists must be set before.
bool Check_Uncertainty_Factors() {
    const auto& M = Stacking_Core_Data;
    const auto& R = Reciprocal_Metric;
    for (int i = 1; i <= M.Layer_Type_Count; ++i) {
        for (int j = 1; j <= M.Layer_Type_Count; ++j) {
            if (!Pair_Exists(j, i)) continue;
            const double c11 = C(1, j, i), c22 = C(2, j, i), c33 = C(3, j, i);
            const double c12 = C(4, j, i), c13 = C(5, j, i), c23 = C(6, j, i);
            const char* name = nullptr;
            const char* against = nullptr;
            if (R.aa * R.bb * c11 * c22 - (R.ab_root * c12) * (R.ab_root * c12) < 0.0)
                name = "C12", against = "C11 and C22";
            else if (R.bb * R.cc * c22 * c33 - (R.bc_root * c23) * (R.bc_root * c23) < 0.0)
                name = "C23", against = "C22 and C33";
            else if (R.aa * R.cc * c11 * c33 - (R.ca_root * c13) * (R.ca_root * c13) < 0.0)
                name = "C13", against = "C11 and C33";
            if (name == nullptr) continue;
            Write_Console(std::string(" ERROR: Non-physical interlayer uncertainty factor ") +
                          name);
            Write_Console(" " + rt::Format_Text("(a,i2,a,i2)", "       for stacking from layer ", i,
                                                " to ", j));
            Write_Console(std::string("        It is too large relative to ") + against);
            return false;
        }
    }
    return true;
}

// Averages each factor over the existing pairs and compares the summed deviations with 0.1 percent
// of the mean. The first factor that differs ends the work with the later means not updated, so
// Common_Uncertainty_Factors may be used only while Same_Uncertainty is true. Without any existing
// pair the means are 0 and the flag stays true.
void Set_Common_Uncertainty() {
    const auto& M = Stacking_Core_Data;
    const int n = M.Layer_Type_Count;
    // C11, C22, C33, C12, C23, C13 as positions in the pair's factors.
    constexpr std::array<int, 6> order{1, 2, 3, 4, 6, 5};
    Same_Uncertainty = true;
    for (int f = 1; f <= 6; ++f) {
        double sum = 0.0;
        int count = 0;
        for (int i = 1; i <= n; ++i)
            for (int j = 1; j <= n; ++j)
                if (Pair_Exists(j, i)) sum += std::abs(C(order[f - 1], j, i)), ++count;
        const double mean = count > 0 ? sum / count : 0.0;
        Common_Uncertainty_Factors(f) = mean;
        double dev = 0.0;
        for (int i = 1; i <= n; ++i)
            for (int j = 1; j <= n; ++j)
                if (Pair_Exists(j, i)) dev += std::abs(C(order[f - 1], j, i) - mean);
        if (dev > 0.001 * std::abs(mean)) {
            Same_Uncertainty = false;
            return;
        }
    }
}

// Needs Pair_Exists. A single layer has no neighbour to test, so it passes with
// Same_Layer_Stacking false; the flag becomes true only for two or more layers that are all of one
// type.
bool Check_Explicit_Sequence() {
    const auto& M = Stacking_Core_Data;
    Same_Layer_Stacking = false;
    const int N = std::min(Nearest_Int(M.l_cnt), Max_Sequence_Layers);
    if (!M.Explicit_Stacking) return true;
    // Every position of the sequence must hold a layer type before any intensity is summed.
    if (N < 1) {
        Write_Console(" ERROR: The explicit layer sequence holds no layer.");
        return false;
    }
    for (int m = 1; m <= N; ++m) {
        const int t = M.Layer_Sequence(m);
        if (t >= 1 && t <= M.Layer_Type_Count) continue;
        Write_Console(" " + rt::Format_Text("(a,i4,a)", "ERROR: Position ", m,
                                            " of the layer sequence holds no layer type."));
        return false;
    }
    if (N == 1) return true;
    Same_Layer_Stacking = true;
    for (int m = 2; m <= N; ++m)
        if (M.Layer_Sequence(m) != M.Layer_Sequence(1)) Same_Layer_Stacking = false;
    Write_Console(" Checking for conflicts in layer stackings . . .");
    for (int m = 1; m < N; ++m) {
        const int i = M.Layer_Sequence(m), j = M.Layer_Sequence(m + 1);
        const bool known = i >= 1 && i <= M.Layer_Type_Count && j >= 1 && j <= M.Layer_Type_Count;
        if (known && Pair_Exists(j, i)) continue;
        Write_Console(" " + rt::Format_Text("(a,i2,a,i2)", "ERROR: Layer ", j,
                                            " cannot stack after layer ", i));
        return false;
    }
    return true;
}

// First and last (h, k) direction of the wedge, the number of such wedges in the full circle, and
// the treatment of its edges. Mirror-bounded wedges share both edges with their neighbours, hence
// weight 0.5; in the other rows the end edge repeats the start edge, hence weight 1 and the
// duplicate flag.
struct Wedge_Row {
    double sh, sk, eh, ek, multiplicity, edge_weight;
    bool duplicate;
};

void Set_Wedge() {
    auto& M = Stacking_Core_Data;
    const int code = M.Symmetry_Code;
    // Codes 3 and 1 both give false, so the fallback to -1 below need not set this again.
    Has_L_Mirror = !(code == 1 || code == 3 || code == 5 || code == 6 || code == Symmetry_Axial);
    // Row n serves symmetry code n, and row 12 is a second form of code 3. For 4/MMM on a square
    // cell the wedge from (1,0) to (1,1) spans 45 degrees, and 8 of them fill the circle.
    static constexpr std::array<Wedge_Row, 12> table{{
        {1, 0, 1, 0, 1, 1, true},      // -1
        {1, 0, -1, 0, 2, 1, true},     // 2/M(1)
        {1, 0, -1, 0, 2, 0.5, false},  // 2/M(2) with the mirror about a - c
        {1, 0, 0, 1, 4, 0.5, false},   // MMM
        {1, 0, -1, 1, 3, 1, true},     // -3
        {1, 0, 0, 1, 6, 0.5, false},   // -3M
        {1, 0, 0, 1, 4, 1, true},      // 4/M
        {1, 0, 1, 1, 8, 0.5, false},   // 4/MMM
        {1, 0, 0, 1, 6, 1, true},      // 6/M
        {1, 0, 1, 1, 12, 0.5, false},  // 6/MMM
        {1, 0, 1, 0, 1, 1, true},      // AXIAL
        {0, 1, 0, -1, 2, 0.5, false},  // 2/M(2) with the mirror about b - c
    }};
    int row = code;
    // Code 3 needs exactly one of the two mirrors to place the wedge. With both or neither the
    // symmetry itself is lowered in the shared data, which the angle choice further down reads
    // again.
    if (code == 3) {
        if (H_Mirror && !K_Mirror) {
            row = 3;
        } else if (K_Mirror && !H_Mirror) {
            row = 12;
        } else {
            Write_Console(" => Lamellon is confused about vertical mirrors.");
            Write_Console(" => To be safe, symmetry is being set to -1");
            M.Symmetry_Code = 1;
            M.Point_Group_Symbol = "-1" + std::string(10, ' ');
            row = 1;
        }
    }
    if (row >= 1 && row <= 12) {
        const auto& r = table[row - 1];
        Wedge_Start(1) = r.sh, Wedge_Start(2) = r.sk;
        Wedge_End(1) = r.eh, Wedge_End(2) = r.ek;
        Wedge_Multiplicity = r.multiplicity;
        Wedge_Edge_Weight = r.edge_weight;
        End_Edge_Duplicate = r.duplicate;
    }
    // Start and end directions are equal in these two rows, so computed angles would enclose
    // nothing; the full circle is set directly.
    if (M.Symmetry_Code == 1 || M.Symmetry_Code == Symmetry_Axial) {
        Wedge_Start_Angle = -M.Pi;
        Wedge_End_Angle = M.Pi;
    } else {
        Wedge_Start_Angle = HK_Direction_Angle(Wedge_Start(1), Wedge_Start(2));
        Wedge_End_Angle = HK_Direction_Angle(Wedge_End(1), Wedge_End(2));
    }
}

}  // namespace

double HK_Direction_Angle(double h, double k) {
    const auto& R = Reciprocal_Metric;
    const double S = std::sqrt(R.aa * R.bb - R.ab * R.ab / 4.0);
    return std::atan2(k * S, h * R.aa + k * R.ab / 2.0);
}

void Set_Pair_Flags(bool& ok) {
    const auto& M = Stacking_Core_Data;
    const int n = M.Layer_Type_Count;
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) Pair_Exists(j, i) = M.Transition_Probability(j, i) >= 1.0e-7;

    if (M.Recursive_Stacking && !M.Infinite_Stacking) {
        // Written as a negation so that a count that is not a number is refused too.
        if (!(M.l_cnt >= 1.0f)) {
            Write_Console(" ERROR: A finite crystal needs at least one layer.");
            ok = false;
            return;
        }
        // The recursion works with the digits of one more than the layer count, which limits a
        // finite crystal to 1022 layers.
        const float count = M.l_cnt + 1.0f;
        if (!BINPOW(count)) {
            Write_Console(" => ERROR returned by BINPOW to OPTIMZ");
            Write_Console(" " + rt::Format_Text("(a,i6)", "The argument passed was l_cnt+1 = ",
                                                Nearest_Int(M.l_cnt) + 1));
            ok = false;
            return;
        }
        ok = true;
    }

    for (int i = 1; i <= n; ++i) {
        const int u = M.Unique_Layer_Of(i);
        const int m = M.Layer_Atom_Count(u);
        // A layer without atoms has no mean B; leaving here avoids the division by zero.
        if (m <= 0) {
            Layer_Single_B(u) = false;
            continue;
        }
        double mean = 0.0;
        for (int a = 1; a <= m; ++a) mean += M.Atom_B(a, u);
        mean /= m;
        double dev = 0.0;
        for (int a = 1; a <= m; ++a) dev += std::abs(M.Atom_B(a, u) - mean);
        // Mean relative deviation: B values 0.99 and 1.01 give 0.02 / 2 = 0.01, above the limit of
        // 0.001, so they do not count as one B. With a mean of 0 the plain sum is tested.
        if (mean != 0.0) dev /= m * mean;
        Layer_Single_B(u) = std::abs(dev) <= 0.001;
    }

    if (!Check_Uncertainty_Factors()) {
        ok = false;
        return;
    }

    // Pairs that never occur are included, so one nonzero factor on such a pair is enough to clear
    // No_Uncertainty.
    No_Uncertainty = true;
    for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= n; ++j) {
            bool zero = true;
            for (int f = 1; f <= 6; ++f) zero = zero && C(f, j, i) == 0.0;
            Pair_Without_Uncertainty(j, i) = zero;
            No_Uncertainty = No_Uncertainty && zero;
        }
    }
    Set_Common_Uncertainty();

    // With an inversion centre the sine parts of a layer's form factor cancel; one layer without
    // it clears the shortcut for the whole model.
    Real_Form_Factors = true;
    for (int u = 1; u <= M.Unique_Layer_Count; ++u)
        Real_Form_Factors = Real_Form_Factors && M.Layer_Symmetry(u) == Layer_Centrosymmetric;

    if (!Check_Explicit_Sequence()) ok = false;
}

void THRESH(bool& ok) {
    auto& M = Stacking_Core_Data;
    const auto& R = Reciprocal_Metric;
    const double saved_lambda = M.lambda1;
    Trial_Count = 25;
    // The limit is 45 degrees in 2theta, and q is the matching largest value of wavelength times
    // reciprocal length, about 0.765.
    Sampling_Angle = M.Pi / 4.0;
    const double q = 2.0 * std::sin(Sampling_Angle / 2.0);
    // With positive finite values each halving below doubles the quotients, so the loop ends; with
    // one that is not a number it never would.
    if (!(R.aa > 0.0 && R.bb > 0.0 && R.cc > 0.0 && std::isfinite(R.aa + R.bb + R.cc) &&
          M.lambda1 > 0.0)) {
        Write_Console(" Illegal cell parameters or wavelength in THRESH.");
        ok = false;
        return;
    }
    // The bounds are formed in double precision: with cell edges far apart one of them grows
    // beyond any int while the wavelength is halved for the other.
    double hb = 0.0, kb = 0.0;
    // Shortens the wavelength until h and k can both reach 2. For a* = 0.4 and wavelength 1.54 the
    // bound is 1; at 0.77 it is 2. From here on every return has to put saved_lambda back.
    for (;;) {
        hb = std::trunc(q / (M.lambda1 * std::sqrt(R.aa)));
        kb = std::trunc(q / (M.lambda1 * std::sqrt(R.bb)));
        if (hb >= 2.0 && kb >= 2.0) break;
        M.lambda1 *= 0.5;
    }
    Sampling_Bounds.H_Bound = static_cast<int>(std::min(hb, 10.0));
    Sampling_Bounds.K_Bound = static_cast<int>(std::min(kb, 10.0));
    Sampling_Bounds.L_Bound =
        static_cast<int>(std::min(std::trunc(q / (M.lambda1 * std::sqrt(R.cc))), 10.0));

    // Starting from the same seed on each call keeps the threshold repeatable.
    int seed = -1;
    double sum = 0.0;
    for (int trial = 1, draws = 0; trial <= Trial_Count;) {
        const double r1 = Subtractive_Deviate(seed);
        const double r2 = Subtractive_Deviate(seed);
        const double r3 = Subtractive_Deviate(seed);
        const int h = static_cast<int>((Sampling_Bounds.H_Bound + 1) * r1);
        const int k = static_cast<int>((Sampling_Bounds.K_Bound + 1) * r2);
        const double l = Sampling_Bounds.L_Bound * r3;
        // A point beyond the angle is drawn again without using up a trial; draws counts the
        // misses in a row and bounds the search.
        if (Two_Theta_Of(h, k, l) > Sampling_Angle) {
            if (++draws > Max_Sampling_Draws) {
                M.lambda1 = saved_lambda;
                return Sampling_Failure(ok);
            }
            continue;
        }
        draws = 0;
        bool point_ok = true;
        sum += PNTINT(h, k, l, point_ok);
        if (!point_ok) {
            Write_Console(" ERROR in intensity calculation in THRESH");
            Write_Console(
                " " + rt::Format_Text("(a,i3,a,i3,a,f7.2)", "   at h,k,l = ", h, ",", k, ",", l));
            ok = false;
            M.lambda1 = saved_lambda;
            return;
        }
        ++trial;
    }
    Intensity_Threshold = 1.0e-5 * sum / Trial_Count;
    M.lambda1 = saved_lambda;
}

void OPTIMZ(std::string_view infile, bool& ok) {
    (void)infile;
    auto& M = Stacking_Core_Data;
    Set_Pair_Flags(ok);
    if (!ok) return;

    if (M.Finite_Width) {
        Width_Profile_Step = 0.10571428571428572;
        Width_Profile[0] = 1.0;
        for (int k = 1; k <= 100; ++k) {
            const double x = k * Width_Profile_Step;
            // The curve passes into its own tangent at x = 7, where both forms give 0.02 with
            // slope -0.0056. The line reaches 0 at x = 148 / 14, which is the last entry, k = 100.
            Width_Profile[k] = x <= 7.0 ? 1.0 / (1.0 + x * x) : 0.0004 * (148.0 - 14.0 * x);
        }
        const double sg = std::sin(M.Pi - M.cell_gamma);
        // Combines the reciprocal widths across the two directions, with the a width taken
        // perpendicular to b; neither width may be 0.
        Width_Constant = std::sqrt(1.0 / ((M.Layer_Width_a * sg) * (M.Layer_Width_a * sg)) +
                                   1.0 / (M.Layer_Width_b * M.Layer_Width_b));
    }

    THRESH(ok);
    if (!ok) return;
    if (M.Symmetry_Code == Symmetry_Axial) Write_Console(" => Axial integration only selected.");
    Set_Wedge();
}

}  // namespace layrex
