// Observation preparation, the line checks and the zero-point shift estimation.
#include <cmath>

#include "ganterix.h"

namespace ganterix {

namespace {

float Volume_Estimate() {
    const int n = job.n_search;
    const float d = job.d_obs[n];
    return 0.6f * d * d * d / (1.0f / static_cast<float>(n) - 0.0052f);
}

}  // namespace

// Brings one reading to 2-theta, d and Q with their windows. Angles are in degrees, rad converts
// them and hw is half the wavelength, so Bragg's law reads d = hw / sin(theta).
Converted_Line Convert_Line(int data_kind, float x, float e, float hw, float rad) {
    Converted_Line c;
    switch (data_kind) {
        case 1:
            c.tt = 2 * x;
            c.d = hw / std::sin(x * rad);
            // The derivative of Bragg's law: an error in theta changes d by d * error /
            // tan(theta). For hw = 0.77, theta = 30 and an error of 0.01 degrees, d = 1.54 with a
            // window of 0.00047.
            c.d_err = c.d * (e * rad) / std::tan(x * rad);
            break;
        case 2:
            c.tt = x;
            c.d = hw / std::sin(x / 2 * rad);
            c.d_err = c.d * (e / 2 * rad) / std::tan(x / 2 * rad);
            break;
        case 3:
            c.d = x;
            c.d_err = e;
            // A d below hw has no diffraction angle, and asin then yields NaN.
            c.tt = 2 * std::asin(hw / c.d) / rad;
            break;
        default:
            c.q = x;
            c.q_err = e;
            c.d = 1 / std::sqrt(x);
            // From Q = 1 / d^2, a window e in Q corresponds to d * e / (2Q) in d. The early return
            // keeps Q and its window exactly as read instead of recomputing them.
            c.d_err = c.d * e / (2 * x);
            c.tt = 2 * std::asin(hw / c.d) / rad;
            return c;
    }
    c.q = 1 / (c.d * c.d);
    c.q_err = 2 * c.d_err / (c.d * c.d * c.d);
    return c;
}

// Returns null for a usable line, otherwise the message. The conditions are negated as a whole so
// that a NaN, which fails every comparison, is rejected too.
const char* Line_Out_Of_Range(const Converted_Line& c) {
    if (!(c.d > 0 && c.d < 1000)) return "d must be below 1000 A";
    if (!(c.d_err >= 0 && c.d_err < c.d)) return "the window of d must be smaller than d";
    // The sum is formed in double and must stay below the largest signed 32-bit value after
    // scaling by 1e8, since Build_Integer_Lists stores Q as 32-bit integers.
    if (!(std::isfinite(c.q) && std::isfinite(c.q_err) &&
          (static_cast<double>(c.q) + c.q_err) * 1e8 < 2147483647.0))
        return "Q with its window must be below 21.47 A**-2 (d above 0.216 A)";
    return nullptr;
}

// The window of d stays that of the line as converted.
Converted_Line Shifted_Line(const Converted_Line& line, float shift, float hw, float rad) {
    // Only the angle and the window of d are taken from the given line; d, Q and the window of Q
    // are worked out again. The shift is in degrees of 2-theta.
    Converted_Line c = line;
    c.tt = line.tt + shift;
    c.d = hw / std::sin(c.tt / 2 * rad);
    c.q = 1 / (c.d * c.d);
    c.q_err = 2 * c.d_err / (c.d * c.d * c.d);
    return c;
}

// On entry d_obs and d_err hold the readings in the input unit, and on return they hold d. The
// listing must therefore come before the conversion, and a second call would convert converted
// values.
void Convert_Observations() {
    listing.Line("");
    listing.Line(Blanks(36) + "INPUT DATA");
    listing.Line(Blanks(36) + Repeat('*', 10));
    static const char* const names[] = {"", "THETA", "2-THETA", "D VALUES", "Q VALUES"};
    static const int name_pad[] = {0, 15, 14, 14, 14};
    static const int error_pad[] = {0, 43, 42, 41, 41};
    const int kind = job.data_kind;
    listing.Line(Blanks(12) + "EXPERIMENTAL" + Blanks(35) + "EXPERIMENTAL");
    listing.Line(Blanks(name_pad[kind]) + names[kind] + Blanks(error_pad[kind]) + "ERROR");
    listing.Line("");
    for (int i = 1; i <= job.n_search; ++i) {
        if (kind == 3)
            listing.Line(Blanks(11) + Fmt_F(job.d_obs[i], 10, 4) + Blanks(37) +
                         Fmt_F(job.d_err[i], 10, 4));
        else
            listing.Line(Blanks(11) + Fmt_F(job.d_obs[i], 10, 3) + Blanks(36) +
                         Fmt_F(job.d_err[i], 10, 3));
    }
    const float hw = job.half_wavelength, rad = job.deg_to_rad;
    // Goes through all lines read, whereas the listing above stops at n_search.
    for (int i = 1; i <= job.n_read; ++i) {
        const Converted_Line c = Convert_Line(kind, job.d_obs[i], job.d_err[i], hw, rad);
        job.tt_obs[i] = c.tt;
        job.d_obs[i] = c.d;
        job.d_err[i] = c.d_err;
        job.q_obs[i] = c.q;
        job.q_err[i] = c.q_err;
    }
    job.v_estimate = Volume_Estimate();
}

// The shifted angles are written back, so successive shifts add up. Integer lists and Q margins
// derive from these arrays and have to be built again after a shift.
void Apply_Zero_Shift(float shift) {
    const float hw = job.half_wavelength, rad = job.deg_to_rad;
    for (int i = 1; i <= job.n_read; ++i) {
        Converted_Line c;
        c.tt = job.tt_obs[i];
        c.d_err = job.d_err[i];
        c = Shifted_Line(c, shift, hw, rad);
        job.tt_obs[i] = c.tt;
        job.d_obs[i] = c.d;
        job.q_obs[i] = c.q;
        job.q_err[i] = c.q_err;
    }
    job.v_estimate = Volume_Estimate();
}

bool Check_First_Lines() {
    job.first_line_flag = 1;
    bool removed_with_two = false;
    for (int k = 1; k <= 2; ++k) {
        while (job.n_search >= 1) {
            const float r = static_cast<float>(k) * job.d_obs[1] / job.d_obs[2];
            const int n = Nint(r);
            // n = 1 means two nearly equal spacings rather than orders. Otherwise the pair matches
            // if the difference is below the sum of the windows, each multiplied by its order.
            if (n == 1 ||
                std::fabs(static_cast<float>(n) * job.d_obs[2] -
                          static_cast<float>(k) * job.d_obs[1]) >=
                    static_cast<float>(k) * job.d_err[1] + static_cast<float>(n) * job.d_err[2])
                break;
            const int last = job.n_search;
            if (last == 1) {
                job.n_search = 0;
                break;
            }
            const float d = job.d_obs[2], tt = job.tt_obs[2], de = job.d_err[2];
            const float q = job.q_obs[2], qe = job.q_err[2];
            for (int i = 2; i < last; ++i) {
                job.d_obs[i] = job.d_obs[i + 1];
                job.tt_obs[i] = job.tt_obs[i + 1];
                job.d_err[i] = job.d_err[i + 1];
                job.q_obs[i] = job.q_obs[i + 1];
                job.q_err[i] = job.q_err[i + 1];
            }
            job.d_obs[last] = d;
            job.tt_obs[last] = tt;
            job.d_err[last] = de;
            job.q_obs[last] = q;
            job.q_err[last] = qe;
            job.n_search = last - 1;
            // A removal in the k = 2 round clears first_line_flag; removals with k = 1 leave it at
            // 1.
            if (k == 2 && !removed_with_two) {
                removed_with_two = true;
                job.first_line_flag = 0;
            }
        }
        if (job.n_search == 0) break;
    }
    if (job.n_search == 0) {
        listing.Line("  EXPERIMENTAL ERROR TOO LARGE !");
        Print_Line(" EXPERIMENTAL ERROR TOO LARGE !");
        return false;
    }
    return true;
}

void Build_Integer_Lists() {
    for (int i = 1; i <= job.n_read; ++i) {
        // Fractions are cut off. The lists copy the present order and values, so they must follow
        // any reordering or shift of the lines.
        job.iq_obs[i] = static_cast<std::int32_t>(job.q_scale * job.q_obs[i]);
        job.iq_err[i] = static_cast<std::int32_t>(job.q_scale * job.q_err[i]);
    }
}

void Set_Q_Margins() {
    const float rad = job.deg_to_rad;
    const int n = job.n_search, m = job.n_read;
    // The error in Q from an error in theta is 2Q * error / tan(theta). For Q = 0.25, theta = 30
    // and err_max = 0.03 degrees the margin is 0.00045.
    job.q_margin = 2 * job.q_obs[n] * job.err_max * rad / std::tan(job.tt_obs[n] / 2 * rad);
    job.q_margin_all = 2 * job.q_obs[m] * job.err_max * rad / std::tan(job.tt_obs[m] / 2 * rad);
}

namespace {

struct Zero_Pair {
    // All in radians: z is the correction to add to 2-theta, while the other two are observed
    // theta angles, theta_j belonging to the higher order.
    float z, theta_i, theta_j;
};

struct Zero_Group {
    // A size of 0 means that no usable group was found; the mean is in radians.
    int size = 0;
    float mean = 0;
};

// Finds the largest set of pairs that agree on a shift. An unmarked pair acts as seed and claims
// the later unmarked ones within the tolerance; on equal sizes the earlier seed is kept. Fewer
// than two agreeing pairs give an empty group.
Zero_Group Group_Zero_Pairs(const std::vector<Zero_Pair>& pairs, float tolerance) {
    const int count = static_cast<int>(pairs.size());
    std::vector<bool> marked(count, false);
    int best = -1, best_size = 0;
    for (int k = 0; k < count - 1; ++k) {
        if (marked[k]) continue;
        int size = 1;
        marked[k] = true;
        for (int m = k + 1; m < count; ++m) {
            if (!marked[m] && std::fabs(pairs[m].z - pairs[k].z) < tolerance) {
                marked[m] = true;
                ++size;
            }
        }
        if (size > best_size) {
            best_size = size;
            best = k;
        }
    }
    Zero_Group group;
    if (best_size < 2) return group;
    std::vector<Zero_Pair> members{pairs[best]};
    for (int m = best + 1; m < count; ++m)
        if (std::fabs(pairs[m].z - pairs[best].z) < tolerance) members.push_back(pairs[m]);
    float sum = 0;
    for (int i = 0; i < best_size; ++i) sum += members[i].z;
    group.size = best_size;
    group.mean = sum / static_cast<float>(best_size);
    // Validation: a member whose orders do not come out integral with the mean is dropped.
    for (int i = 0; i < best_size && group.size >= 2; ++i) {
        const Zero_Pair& p = members[i];
        const float z = group.mean;
        // With the mean shift applied, the ratio of the sines is the order and should be a whole
        // number.
        const float q = std::sin(p.theta_j + z / 2) / std::sin(p.theta_i + z / 2);
        if (std::fabs(q - static_cast<float>(Nint(q))) > 0.009f) {
            // Takes the dropped value out of the mean: 3 members with mean 0.02 losing 0.05 leave
            // (0.06 - 0.05) / 2 = 0.005. Later members are tested against the new mean. The loop
            // needs at least two members, so the divisor cannot be zero.
            group.mean = (group.mean * static_cast<float>(group.size) - p.z) /
                         static_cast<float>(group.size - 1);
            --group.size;
        }
    }
    if (group.size < 2) group.size = 0;
    return group;
}

}  // namespace

// Decides which zero shifts to try: mode 0 keeps the default plan, mode 2 takes the given shift,
// and other modes estimate it from pairs of lines that look like orders of one another.
Zero_Plan Plan_Zero_Passes() {
    Zero_Plan plan;
    if (job.zero_mode == 0) return plan;
    if (job.zero_mode == 2) {
        plan.shift1 = job.zero_search;
        return plan;
    }
    const float rad = job.deg_to_rad;
    // This sets the grouping tolerance. If err_max is 0.015 or less the tolerance is not positive,
    // nothing groups and the plan reports failure.
    const float e = job.err_max - 0.015f;
    std::vector<Zero_Pair> negative, positive;
    int s = 1;
    while (s <= job.n_read && job.tt_obs[s] <= 0) ++s;
    for (int i = s; i <= job.n_read - 1; ++i) {
        for (int j = i + 1; j <= job.n_read; ++j) {
            const float r = job.d_obs[i] / job.d_obs[j];
            const int n = Nint(r);
            if (n < 2) continue;
            const float ti = job.tt_obs[i] / 2 * rad, tj = job.tt_obs[j] / 2 * rad;
            const float ci = 1 / std::tan(ti), cj = 1 / std::tan(tj);
            const float nf = static_cast<float>(n);
            // Allowed deviation of the ratio from n. The first part covers the reading errors of
            // both lines, the second a common displacement of 0.05 degrees in theta, whose effect
            // on the ratio grows with the difference of the cotangents.
            const float tol = rad * nf * ((ci + cj) * 0.5f * job.err_max + (ci - cj) * 0.05f);
            if (std::fabs(nf - r) > tol) continue;
            // Solves sin(tj + z/2) = n sin(ti + z/2) for z. Observed theta of 9.95 and 20.272
            // degrees with n = 2 give z = 0.1 degrees, since 10 and 20.322 fulfil the relation.
            // Shifts within 1e-4 rad of zero enter neither list.
            const float z = 2 * std::atan((std::sin(tj) - nf * std::sin(ti)) /
                                          (nf * std::cos(ti) - std::cos(tj)));
            // Further pairs beyond the lists' room are not collected.
            if (z < -1e-4f && static_cast<int>(negative.size()) < max_zero_pairs)
                negative.push_back({z, ti, tj});
            else if (z > 1e-4f && static_cast<int>(positive.size()) < max_zero_pairs)
                positive.push_back({z, ti, tj});
        }
    }
    const float t = 2 * e * rad;
    Zero_Group minus = Group_Zero_Pairs(negative, t), plus = Group_Zero_Pairs(positive, t);
    const int nm = minus.size, np = plus.size;
    // Back to degrees, the unit in which shifts are applied.
    const float zm = minus.mean / rad, zp = plus.mean / rad;
    // One sign wins alone if its group is larger by more than two or the other has no group. Sizes
    // 5 and 2 give one pass; 4 and 2 give two passes, the larger group first and the negative one
    // on a tie.
    if (nm >= 2 && (nm > np + 2 || np < 2)) {
        plan.shift1 = zm;
    } else if (nm >= 2 && np >= 2 && np > nm + 2) {
        plan.shift1 = zp;
    } else if (nm >= 2 && np >= 2) {
        plan.n_passes = 2;
        plan.shift1 = nm >= np ? zm : zp;
        plan.shift2 = nm >= np ? zp : zm;
    } else if (np >= 2) {
        plan.shift1 = zp;
    } else {
        plan.zero_failed = true;
    }
    return plan;
}

}  // namespace ganterix
