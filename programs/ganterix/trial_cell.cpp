// Evaluation of a trial cell: least-squares refinement with the zero shift, indexing with the
// refined cell, figures of merit, the duplicate test, the listing block and the solution store.
#include <algorithm>
#include <cmath>

#include "ganterix.h"

namespace ganterix {

namespace {

// Refines one candidate cell against the observed lines, indexes again with the result and decides
// whether the cell enters the solution store. Evaluate_Trial_Cell drives a loop: Refine fits the
// lines that have a single candidate reflection, Index_With_Cell rebuilds the level 8 lists, and
// Indexing_Changed sends control back while the assignments still move. The helpers share the
// global ev, reset for each trial, so they rely on the order refinement, indexing, Output_Cell,
// Compute_Figures, Write_Listing_Block. An accepted cell is stored and listed, and if further
// lines were read the same loop runs again over the whole input.
constexpr float rejected = -1000.0f;
// Two edges count as equal in Same_Cell when they differ by less than this, in the unit of the
// cell edges; the angle limit below is in degrees.
constexpr float edge_tolerance = 0.03f;
constexpr float angle_tolerance = 0.15f;

// The cosine of an angle slot (4, 5, 6) of the reciprocal parameters: the indexing asks for
// the same angles for every reflection of a cell, so the last value of each slot is kept.
float Cos_Of(int slot, float degrees) {
    // The start value -1000 lies outside the range of a cell angle, so the first call for a slot
    // computes its cosine. The cache is keyed on the degrees alone and so relies on job.deg_to_rad
    // staying constant.
    static float angle[3] = {-1000, -1000, -1000}, cosine[3] = {0, 0, 0};
    float& a = angle[slot - 4];
    if (a != degrees) {
        a = degrees;
        cosine[slot - 4] = std::cos(degrees * job.deg_to_rad);
    }
    return cosine[slot - 4];
}

// The terms of Q in single precision, each in the order of its products: x^2 p^2 for an index
// x of the reciprocal edge p, and 2 x y p_x p_y cos for a cross term (two_x = 2 x).
float Square_Term(float x, float p) {
    return x * x * p * p;
}
float Cross_Term(float two_x, float y, float p_x, float p_y, float cosine) {
    return two_x * y * p_x * p_y * cosine;
}

}  // namespace

// Q is 1/d squared, built from the reciprocal parameters. The slots depend on the system:
// tetragonal and hexagonal cells keep the second edge in p[2], monoclinic cells their one free
// angle in p[4], triclinic cells three angles in p[4] to p[6]. Cubic example: p[1] = 0.2 and
// reflection 2 1 0 give 5 * 0.04 = 0.2.
float Q_Of(int system, const Cell_Vector& p, int h, int k, int l) {
    const float fh = static_cast<float>(h), fk = static_cast<float>(k), fl = static_cast<float>(l);
    switch (system) {
        case 1:
            return (fh * fh + fk * fk + fl * fl) * p[1] * p[1];
        case 2:
            return (fh * fh + fk * fk) * p[1] * p[1] + fl * fl * p[2] * p[2];
        case 3:
            // The reciprocal axes of a hexagonal cell meet at 60 degrees, so the cross term 2hk
            // cos 60 becomes hk. No 4/3 appears because Convert_Cell puts that factor into p[1].
            return (fh * fh + fh * fk + fk * fk) * p[1] * p[1] + fl * fl * p[2] * p[2];
        case 4:
            return fh * fh * p[1] * p[1] + fk * fk * p[2] * p[2] + fl * fl * p[3] * p[3];
        case 5:
            return Square_Term(fh, p[1]) + Square_Term(fk, p[2]) + Square_Term(fl, p[3]) +
                   Cross_Term(2 * fh, fl, p[1], p[3], Cos_Of(4, p[4]));
        default:
            // Slot 4 is the angle between the second and third edges and so goes with kl, slot 5
            // goes with hl and slot 6 with hk. Q_Derivatives and Enumerate_With_Q use the same
            // pairing and must change together with this line.
            return Square_Term(fh, p[1]) + Square_Term(fk, p[2]) + Square_Term(fl, p[3]) +
                   Cross_Term(2 * fh, fk, p[1], p[2], Cos_Of(6, p[6])) +
                   Cross_Term(2 * fk, fl, p[2], p[3], Cos_Of(4, p[4])) +
                   Cross_Term(2 * fh, fl, p[1], p[3], Cos_Of(5, p[5]));
    }
}

namespace {

// Derivatives of Q with respect to the reciprocal parameters 1..n_parameters.
void Q_Derivatives(int system, const Cell_Vector& p, int h, int k, int l, Cell_Vector& d) {
    // Writes just the slots that the system refines and leaves the rest of d as the caller set
    // them, so Refine passes a zeroed vector. The results carry no weight yet.
    const float fh = static_cast<float>(h), fk = static_cast<float>(k), fl = static_cast<float>(l);
    const float rad = job.deg_to_rad;
    switch (system) {
        case 1:
            d[1] = 2 * p[1] * (fh * fh + fk * fk + fl * fl);
            break;
        case 2:
            d[1] = 2 * p[1] * (fh * fh + fk * fk);
            d[2] = 2 * p[2] * fl * fl;
            break;
        case 3:
            d[1] = 2 * p[1] * (fh * fh + fh * fk + fk * fk);
            d[2] = 2 * p[2] * fl * fl;
            break;
        case 4:
            d[1] = 2 * p[1] * fh * fh;
            d[2] = 2 * p[2] * fk * fk;
            d[3] = 2 * p[3] * fl * fl;
            break;
        case 5: {
            const float c4 = std::cos(p[4] * rad), s4 = std::sin(p[4] * rad);
            d[1] = 2 * p[1] * fh * fh + 2 * fh * fl * p[3] * c4;
            d[2] = 2 * p[2] * fk * fk;
            d[3] = 2 * p[3] * fl * fl + 2 * fh * fl * p[1] * c4;
            // The angles are refined in degrees while sin and cos work in radians, so the chain
            // rule adds the factor rad to the derivative of an angle.
            d[4] = -2 * fh * fl * p[1] * p[3] * s4 * rad;
            break;
        }
        default: {
            const float c4 = std::cos(p[4] * rad), c5 = std::cos(p[5] * rad),
                        c6 = std::cos(p[6] * rad);
            d[1] = 2 * p[1] * fh * fh + 2 * fh * fl * p[3] * c5 + 2 * fh * fk * p[2] * c6;
            d[2] = 2 * p[2] * fk * fk + 2 * fk * fl * p[3] * c4 + 2 * fh * fk * p[1] * c6;
            d[3] = 2 * p[3] * fl * fl + 2 * fh * fl * p[1] * c5 + 2 * fk * fl * p[2] * c4;
            d[4] = -2 * fk * fl * p[2] * p[3] * std::sin(p[4] * rad) * rad;
            d[5] = -2 * fh * fl * p[1] * p[3] * std::sin(p[5] * rad) * rad;
            d[6] = -2 * fh * fk * p[1] * p[2] * std::sin(p[6] * rad) * rad;
            break;
        }
    }
}

// Every reflection of the system within the index limits, in the enumeration order.
template <typename Visit>
void Enumerate(int system, int h_lim, int k_lim, int l_lim, Visit visit) {
    // The ranges keep one reflection out of those that symmetry gives the same Q, so the count of
    // calculated lines is not inflated. The visiting order matters as well: it decides which
    // reflection comes first in a line's list, and Indexing_Changed and the listing both use that
    // first entry.
    switch (system) {
        case 1:
            // Cubic Q does not depend on the order of the indices, so h >= k >= l is enough.
            // Starting h at 1 already leaves out 0 0 0, and k_lim and l_lim play no part.
            for (int h = 1; h <= h_lim; ++h)
                for (int k = 0; k <= h; ++k)
                    for (int l = 0; l <= k; ++l) visit(h, k, l);
            break;
        case 2:
        case 3:
            // Q is symmetric in h and k for both systems, so k stops at h and k_lim is not used.
            // With h_lim = 2 the pairs are 00, 10, 11, 20, 21, 22.
            for (int h = 0; h <= h_lim; ++h)
                for (int k = 0; k <= h; ++k)
                    for (int l = 0; l <= l_lim; ++l)
                        if (h != 0 || k != 0 || l != 0) visit(h, k, l);
            break;
        case 4:
            for (int h = 0; h <= h_lim; ++h)
                for (int k = 0; k <= k_lim; ++k)
                    for (int l = 0; l <= l_lim; ++l)
                        if (h != 0 || k != 0 || l != 0) visit(h, k, l);
            break;
        case 5:
            // The cross term contains h times l, so the sign of l changes Q just when h is not
            // zero. For h = 0 the negative l would repeat the positive ones.
            for (int h = 0; h <= h_lim; ++h)
                for (int k = 0; k <= k_lim; ++k)
                    for (int l = h > 0 ? -l_lim : 0; l <= l_lim; ++l)
                        if (h != 0 || k != 0 || l != 0) visit(h, k, l);
            break;
        default:
            // Reflections h k l and -h -k -l share one Q, so half of the index space is visited: h
            // > 0 with both signs of k and l, then h = 0 with k > 0, then the positive l axis.
            for (int h = 0; h <= h_lim; ++h)
                for (int k = h > 0 ? -k_lim : 0; k <= k_lim; ++k)
                    for (int l = (h > 0 || k > 0) ? -l_lim : 0; l <= l_lim; ++l)
                        if (h != 0 || k != 0 || l != 0) visit(h, k, l);
            break;
    }
}

// Enumerate with the Q of each reflection, the value Q_Of gives: for the monoclinic and
// triclinic systems the terms of h and k are formed once for all l.
template <typename Visit>
void Enumerate_With_Q(int system, const Cell_Vector& p, int h_lim, int k_lim, int l_lim,
                      Visit visit) {
    // For these systems no cross term with an angle exists, so nothing is gained by splitting the
    // sum and the plain enumeration with Q_Of is used.
    if (system < 5) {
        Enumerate(system, h_lim, k_lim, l_lim,
                  [&](int h, int k, int l) { visit(h, k, l, Q_Of(system, p, h, k, l)); });
        return;
    }
    // The angles stay fixed during one enumeration, so their cosines are fetched once ahead of the
    // loops. A monoclinic cell has its single angle in slot 4, and slots 5 and 6 are left unread.
    const float c4 = Cos_Of(4, p[4]);
    const float c5 = system == 6 ? Cos_Of(5, p[5]) : 0.0f,
                c6 = system == 6 ? Cos_Of(6, p[6]) : 0.0f;
    for (int h = 0; h <= h_lim; ++h) {
        const float fh = static_cast<float>(h);
        const float term_h = Square_Term(fh, p[1]);
        const int k_first = system == 6 && h > 0 ? -k_lim : 0;
        for (int k = k_first; k <= k_lim; ++k) {
            const float fk = static_cast<float>(k);
            const float sum_hk = term_h + Square_Term(fk, p[2]);
            // These start values repeat the ranges of Enumerate for systems 5 and 6. A change in
            // one place has to be made in the other, or the counts and the first entries of the
            // lists would differ.
            const int l_first = (system == 5 ? h > 0 : h > 0 || k > 0) ? -l_lim : 0;
            for (int l = l_first; l <= l_lim; ++l) {
                if (h == 0 && k == 0 && l == 0) continue;
                const float fl = static_cast<float>(l);
                // The terms are added in the same left-to-right order as in Q_Of. In single
                // precision another order could round differently and move a reflection across a
                // limit.
                const float q =
                    system == 5
                        ? sum_hk + Square_Term(fl, p[3]) + Cross_Term(2 * fh, fl, p[1], p[3], c4)
                        : sum_hk + Square_Term(fl, p[3]) + Cross_Term(2 * fh, fk, p[1], p[2], c6) +
                              Cross_Term(2 * fk, fl, p[2], p[3], c4) +
                              Cross_Term(2 * fh, fl, p[1], p[3], c5);
                visit(h, k, l, q);
            }
        }
    }
}

// Rounding can push a cosine slightly past 1 or -1, where acos returns NaN. Values within 1e-4 of
// either end are therefore mapped to exactly 0 or pi: 1.00003 gives 0.
float Acs(float x) {
    if (std::fabs(-1 - x) < 1e-4f) return job.pi;
    if (std::fabs(1 - x) < 1e-4f) return 0;
    return std::acos(x);
}

// The working data of one evaluation.
struct Evaluation {
    // The parameter count is 1 for cubic, 2 for tetragonal and hexagonal, 3 for orthorhombic, 4
    // for monoclinic and 6 for triclinic cells. Parameter slots are numbered from 1, as are the
    // lines.
    int system = 0, n_par = 0;
    Cell_Vector p{};       // reciprocal parameters during a refinement (slot n_par+1: Z)
    Cell_Vector direct{};  // direct cell of the previous cycle, then the refined cell
    Cell_Vector sd{};
    float zero = 0;  // Z: shift of theta in radians
    bool all_lines = false;
    bool restored = false;  // all-lines result replaced by the first refinement's
    bool listed_all = false;
    int cycle_counter = 1;
    // The state of each line's list when the last refinement began: its length and its first
    // reflection. Indexing_Changed compares the new lists with these two.
    Line_Array<int> count_before{};
    Line_Array<Hkl> first_before{};
    // The first refinement's result, for the all-lines refinement.
    Cell_Vector saved_p{}, saved_direct{}, saved_sd{};
    float saved_zero = 0;
    // Indexing with the refined cell.
    Line_Array<Hkl> nearest{};
    Line_Array<float> nearest_diff{};
    Line_Array<bool> shared{};
    int unindexed = 0;
    float volume = 0;  // of the refined parameters
};

Evaluation ev;

int Lines_In_Use() {
    // The first pass works with the n_lines lines of the search, the second with everything that
    // was read. Refinement, counting and figures of merit take their range from here, so setting
    // ev.all_lines switches them together.
    return ev.all_lines ? job.n_read : job.n_lines;
}

void Reject() {
    // Takes back the increment of n_found made at the start of the evaluation, so it may run once
    // per trial. A failed Convert has already done the same, which is why callers return at once
    // after it without coming here. store.count is untouched, so a solution stored in the first
    // pass stays in the store.
    trial.result = rejected;
    --store.n_found;
}

// ok means a finished fit; carried means too few lines for a fit, with the cell passed on as it
// came; rejected means that the result and the counter are already set; restored means that the
// all-lines fit failed and the first result is back in place.
enum class Refined { ok, carried, rejected, restored };

void Restore_First_Result() {
    ev.p = ev.saved_p;
    ev.direct = ev.saved_direct;
    ev.sd = ev.saved_sd;
    ev.zero = ev.saved_zero;
    // Tells the driver to skip the test for changed indexing. Without it a change would start the
    // same failing refinement again.
    ev.restored = true;
    listing.Line("    SINGULAR MATRIX: The review of all input data is carried out  ");
    listing.Line("    with the solution found from the first" + Fmt_I(job.n_lines, 3) + " lines");
    listing.Line("");
}

bool Convert(const Cell_Vector& in, Cell_Vector& out) {
    bool diverged = false;
    // A divergence has side effects here: Convert_Cell marks the trial as rejected and lowers
    // n_found. This holds for the trial steps of the Jacobian too.
    Convert_Cell(ev.system, ev.n_par, in, out, trial.result, store.n_found, diverged);
    return !diverged;
}

// Cholesky factorisation and inverse of the n x n normal matrix; false when singular.
bool Invert_Normal_Matrix(int n, std::array<std::array<float, 8>, 8>& a,
                          std::array<std::array<float, 8>, 8>& inverse) {
    std::array<std::array<float, 8>, 8> l{};
    for (int i = 1; i <= n; ++i) {
        // Reads the lower triangle, numbered from 1, and builds the factor l row by row so that a
        // = l l^T. Each entry needs just the entries to its left and the rows above.
        for (int j = 1; j <= i; ++j) {
            float sum = a[i][j];
            for (int k = 1; k < j; ++k) sum -= l[i][k] * l[j][k];
            if (i == j) {
                // The pivot of a positive definite matrix is positive. One at or below 1e-8 means
                // that the lines do not fix some parameter, for example c when the fitted lines
                // all have l = 0, and it also keeps the square root and the divisions below valid.
                if (sum <= 1e-8f) return false;
                l[i][i] = std::sqrt(sum);
            } else {
                l[i][j] = sum / l[j][j];
            }
        }
    }
    // Inverse of the factor, then inverse = L^-T L^-1.
    std::array<std::array<float, 8>, 8> li{};
    // Forward substitution on the triangular factor. Row i needs the finished rows above it, so
    // the loop has to run upwards.
    for (int i = 1; i <= n; ++i) {
        li[i][i] = 1 / l[i][i];
        for (int j = 1; j < i; ++j) {
            float sum = 0;
            for (int k = j; k < i; ++k) sum -= l[i][k] * li[k][j];
            li[i][j] = sum / l[i][i];
        }
    }
    for (int i = 1; i <= n; ++i)
        for (int j = 1; j <= n; ++j) {
            float sum = 0;
            // The inverse factor is zero above its diagonal, so products start at the larger of i
            // and j. The n x n block alone is written, and the caller must not read beyond it.
            for (int k = std::max(i, j); k <= n; ++k) sum += li[k][i] * li[k][j];
            inverse[i][j] = sum;
        }
    return true;
}

// One refinement over lines 1..L from the direct cell in ev.direct.
Refined Refine() {
    const int L = Lines_In_Use();
    const bool refine_zero = job.zero_refine == 1;
    int n = ev.n_par + (refine_zero ? 1 : 0);
    // In the first pass each new refinement starts the shift from zero. The all-lines pass keeps
    // the value reached so far and goes on from there.
    if (refine_zero && !trial.all_lines_pass) ev.zero = 0;
    if (!refine_zero) ev.zero = 0;

    struct Used_Line {
        int h, k, l;
        float q, w, tt;
    };
    std::vector<Used_Line> used;
    used.reserve(L);
    for (int i = 1; i <= L; ++i) {
        const auto& list = candidates.list[8][i];
        ev.count_before[i] = static_cast<int>(list.size());
        ev.first_before[i] = list.empty() ? Hkl{} : list[0];
        // A line with one candidate is unambiguous and can take part in the fit. Lines with none
        // or with several are left out until a better cell settles them. The weight is the inverse
        // of the error in Q.
        if (list.size() == 1)
            used.push_back(
                {list[0].h, list[0].k, list[0].l, job.q_obs[i], 1 / job.q_err[i], job.tt_obs[i]});
    }
    const int m = static_cast<int>(used.size());
    Cell_Vector converted{};
    // The fit needs more lines than unknowns, since the variance later divides by the surplus. An
    // orthorhombic cell with the zero shift has four unknowns and so needs at least five
    // single-candidate lines.
    if (m - n <= 0) {
        // The driver raises n_accepted before this call, so the first cell of a count may pass
        // unrefined while later ones with too few lines are rejected. Common_Exit leaves the count
        // raised for an unrefined cell, which closes this way for those that follow.
        if (!ev.all_lines && trial.n_accepted < 2) {
            trial.unrefined = true;
            if (!Convert(ev.direct, converted)) return Refined::rejected;
            ev.p = converted;
            return Refined::carried;
        }
        if (!ev.all_lines) {
            trial.unrefined = false;
            Reject();
            return Refined::rejected;
        }
        Restore_First_Result();
        return Refined::restored;
    }
    trial.unrefined = false;
    // The start cell goes to reciprocal parameters and back again. The direct cell then carries
    // the rounding of the same conversion that each cycle applies, so the first convergence test
    // compares like with like.
    if (!Convert(ev.direct, converted)) return Refined::rejected;
    for (int s = 1; s <= ev.n_par; ++s) ev.p[s] = converted[s];
    if (!Convert(ev.p, converted)) return Refined::rejected;
    for (int s = 1; s <= ev.n_par; ++s) ev.direct[s] = converted[s];

    // Convergence is judged on the direct cell: 1e-4 for edges and 1e-3 degrees for angles. The
    // slot after the last parameter is then overwritten with the limit of the zero shift, 1e-4
    // degrees expressed in radians.
    std::array<float, 8> tolerance{};
    for (int s = 1; s <= 3; ++s) tolerance[s] = 1e-4f;
    for (int s = 4; s <= 6; ++s) tolerance[s] = 1e-3f;
    tolerance[ev.n_par + 1] = job.deg_to_rad * 1e-4f;

    const float hw = job.half_wavelength, hw2 = hw * hw;
    std::array<std::array<float, 8>, 8> normal{}, inverse{};
    float sum_r2 = 0;
    bool zero_free = refine_zero;
    bool extra_cycle = false;
    int cycles = 0;
    while (true) {
        // Allows 400 cycles before the trial is given up. The closing cycle with the shift held
        // fixed is not counted.
        if (!extra_cycle && ++cycles > 400) {
            Reject();
            return Refined::rejected;
        }
        for (auto& row : normal) row.fill(0);
        std::array<float, 8> rhs{};
        sum_r2 = 0;
        for (const Used_Line& u : used) {
            // The shift belongs to theta, so it enters the two-theta angle twice. The observed Q
            // is recomputed from the shifted angle in each cycle because the shift moves.
            const float t = u.tt * job.deg_to_rad + 2 * ev.zero;
            const float st = std::sin(t / 2) / hw;
            const float qo = st * st;
            Cell_Vector d{};
            Q_Derivatives(ev.system, ev.p, u.h, u.k, u.l, d);
            for (int s = 1; s <= ev.n_par; ++s) d[s] *= u.w;
            float second = 0;
            if (zero_free) {
                // The shift changes the observed Q while the parameters change the calculated one.
                // Both columns are derivatives of calculated minus observed, hence the minus sign:
                // the observed part grows by sin(t) / hw2 per radian of theta.
                d[n] = -u.w * std::sin(t) / hw2;
                second = -u.w * 2 * std::cos(t) / hw2;
            }
            const float r = u.w * (qo - Q_Of(ev.system, ev.p, u.h, u.k, u.l));
            for (int i = 1; i <= n; ++i) {
                for (int j = 1; j <= i; ++j) normal[i][j] += d[i] * d[j];
                rhs[i] += r * d[i];
            }
            if (zero_free) normal[n][n] += r * second;
            sum_r2 += r * r;
        }
        for (int i = 1; i <= n; ++i)
            for (int j = 1; j < i; ++j) normal[j][i] = normal[i][j];
        if (!Invert_Normal_Matrix(n, normal, inverse)) {
            // A singular matrix ends the trial in the first pass. In the all-lines pass a good
            // result already exists, so it is put back instead.
            if (!ev.all_lines) {
                Reject();
                return Refined::rejected;
            }
            Restore_First_Result();
            return Refined::restored;
        }
        std::array<float, 8> shift{};
        for (int i = 1; i <= n; ++i)
            for (int j = 1; j <= n; ++j) shift[i] += inverse[i][j] * rhs[j];
        // Corrections are applied to the reciprocal parameters, in which Q is simplest, and the
        // new direct cell is formed afterwards. If that conversion fails, the trial has diverged.
        for (int s = 1; s <= ev.n_par; ++s) ev.p[s] += shift[s];
        if (zero_free) ev.zero += shift[n];
        if (!Convert(ev.p, converted)) return Refined::rejected;
        bool converged = true;
        for (int s = 1; s <= ev.n_par; ++s) {
            if (std::fabs(converted[s] - ev.direct[s]) > tolerance[s]) converged = false;
            ev.direct[s] = converted[s];
        }
        if (zero_free && std::fabs(shift[n]) > tolerance[n]) converged = false;
        // The closing cycle ends the loop whether or not the cell moved beyond the tolerances
        // again.
        if (extra_cycle) break;
        if (!converged) continue;
        // Once cell and shift have settled, the shift is frozen and one more cycle runs over the
        // cell parameters alone. The inverse matrix left behind then has n_par rows, as the
        // standard deviations below require.
        if (zero_free) {
            zero_free = false;
            n = ev.n_par;
            extra_cycle = true;
            continue;
        }
        break;
    }

    // Standard deviations from the inverse normal matrix through the numerical Jacobian.
    const float variance = sum_r2 / static_cast<float>(m - ev.n_par);
    std::array<std::array<float, 8>, 8> jacobian{};
    for (int i = 1; i <= ev.n_par; ++i) {
        // Moves one reciprocal parameter at a time, converts, and measures how far each direct
        // parameter goes. An edge is stretched by one part in a thousand, so dividing by the step
        // means multiplying by 1000 / p; an angle moves by 0.01 degrees, which gives the factor
        // 100.
        Cell_Vector trial_p = ev.p;
        float scale = 1;
        if (i <= 3) {
            trial_p[i] *= 1.001f;
            scale = 1000 / ev.p[i];
        } else {
            trial_p[i] += 0.01f;
            scale = 100;
        }
        if (!Convert(trial_p, converted)) return Refined::rejected;
        for (int k = 1; k <= ev.n_par; ++k) jacobian[k][i] = (converted[k] - ev.direct[k]) * scale;
    }
    // Propagates the errors as J V J^T and keeps the diagonal. Rounding could leave a tiny
    // negative sum, so it is cut at zero before the root.
    for (int k = 1; k <= ev.n_par; ++k) {
        float sum = 0;
        for (int i = 1; i <= ev.n_par; ++i)
            for (int j = 1; j <= ev.n_par; ++j)
                sum += jacobian[k][i] * inverse[i][j] * jacobian[k][j];
        ev.sd[k] = std::sqrt(std::max(0.0f, variance * sum));
    }
    return Refined::ok;
}

float Two_Z_Degrees() {
    return 2 * ev.zero * job.rad_to_deg;
}

// U: lines without reflection, plus one for each pair of neighbours that share their only one.
void Count_Unindexed() {
    const int L = Lines_In_Use();
    ev.unindexed = 0;
    for (int i = 1; i <= L; ++i) {
        ev.shared[i] = false;
        if (candidates.list[8][i].empty()) ++ev.unindexed;
    }
    // A chain counts once per link: three successive lines with the same single reflection add 2,
    // so together they stand for one indexed line. Neighbours are meant in table order, not in the
    // order of the listing.
    for (int i = 1; i <= L - 1; ++i) {
        const auto& a = candidates.list[8][i];
        const auto& b = candidates.list[8][i + 1];
        if (a.size() == 1 && b.size() == 1 && a[0] == b[0]) {
            ++ev.unindexed;
            ev.shared[i] = ev.shared[i + 1] = true;
        }
    }
}

// Indexes all lines with the refined cell into level 8; counts the unindexed lines.
void Index_With_Cell() {
    const float hw = job.half_wavelength;
    // Reflections beyond the last line of interest plus a margin cannot match and are skipped. The
    // lines after n_lines have their own limit and index ranges.
    const float limit_search = job.q_obs[job.n_search] + job.q_margin;
    const float limit_all =
        job.n_lines < job.n_read ? job.q_obs[job.n_read] + job.q_margin_all : limit_search;
    const float z2 = Two_Z_Degrees();
    // The lists are rebuilt for the whole input even in the first pass, since the all-lines
    // refinement that may follow starts from them without indexing first.
    for (int i = 1; i <= job.n_read; ++i) {
        candidates.list[8][i].clear();
        ev.nearest[i] = Hkl{};
        // A start value wider than real misses, so that the first reflection nearby replaces it. A
        // line with no reflection that close keeps 0 0 0.
        ev.nearest_diff[i] = 89.98f;
    }
    auto pass = [&](int first, int last, int hl, int kl, int ll, float limit) {
        Enumerate_With_Q(ev.system, ev.p, hl, kl, ll, [&](int h, int k, int l, float q) {
            // The sine of theta is sqrt(q) times the half wavelength. A product above 1 has no
            // diffraction angle and would turn asin into NaN; a vanishing q is no usable
            // reflection either.
            if (q > limit || q * hw * hw > 1 || q < 1e-6f) return;
            // The shift is subtracted from the calculated angle, so the comparison is made with
            // the angles as measured. Compute_Figures follows the same convention.
            const float tt = 2 * std::asin(std::sqrt(q) * hw) * job.rad_to_deg - z2;
            for (int i = first; i <= last; ++i) {
                const float e = tt - job.tt_obs[i];
                auto& list = candidates.list[8][i];
                if (std::fabs(e) <= job.err_max) {
                    list.push_back({h, k, l});
                } else if (list.empty() && std::fabs(e) < std::fabs(ev.nearest_diff[i])) {
                    ev.nearest[i] = {h, k, l};
                    ev.nearest_diff[i] = e;
                }
            }
        });
    };
    pass(1, job.n_lines, limits.h_max, limits.k_max, limits.l_max, limit_search);
    if (job.n_read > job.n_lines)
        pass(job.n_lines + 1, job.n_read, limits.h_max_all, limits.k_max_all, limits.l_max_all,
             limit_all);
    Count_Unindexed();
}

bool Indexing_Changed() {
    for (int i = 1; i <= Lines_In_Use(); ++i) {
        const auto& now = candidates.list[8][i];
        if (ev.count_before[i] == 1) {
            // A line that had one reflection counts as changed when it lost it or when another one
            // now comes first. Growing from A to A, B is no change, but B, A is.
            if (now.empty() || !(now[0] == ev.first_before[i])) return true;
        } else if (ev.count_before[i] >= 2 && now.size() == 1) {
            return true;
        }
    }
    return false;
}

// The output cell and the volume of the refined cell.
std::array<float, 7> Output_Cell() {
    const Cell_Vector& d = ev.direct;
    // Slots 0 to 2 hold the edges, 3 to 5 the angles and 6 the volume. Same_Cell, the store and
    // the listing rely on this layout.
    std::array<float, 7> cell{};
    const float rad = job.deg_to_rad;
    switch (ev.system) {
        case 1:
            cell = {d[1], d[1], d[1], 90, 90, 90, d[1] * d[1] * d[1]};
            break;
        case 2:
            cell = {d[1], d[1], d[2], 90, 90, 90, d[1] * d[1] * d[2]};
            break;
        case 3:
            cell = {d[1], d[1], d[2], 90, 90, 120, d[1] * d[1] * d[2] * 0.8660254f};
            break;
        case 4: {
            std::array<float, 3> e{d[1], d[2], d[3]};
            // Sorting the edges gives one form for cells that differ just in the naming of their
            // axes, so the duplicate test can match them. ev.direct keeps the order of the
            // refinement.
            std::sort(e.begin(), e.end());
            cell = {e[0], e[1], e[2], 90, 90, 90, d[1] * d[2] * d[3]};
            break;
        }
        case 5: {
            Reduce_Cell(d[1], d[2], d[3], 90, d[4], 90, cell);
            // The volume is taken from the refined setting and not from the reduced one, so it
            // matches the parameters printed beside it. The early return keeps the last lines from
            // replacing it with cell[6].
            ev.volume = d[1] * d[2] * d[3] * std::sin(d[4] * rad);
            return cell;
        }
        default: {
            // A triclinic cell is known by its Niggli cell, the one setting of its lattice.
            if (!Niggli_Cell(d[1], d[2], d[3], d[4], d[5], d[6], cell))
                Reduce_Cell(d[1], d[2], d[3], d[4], d[5], d[6], cell);
            const float ca = std::cos(d[4] * rad), cb = std::cos(d[5] * rad),
                        cg = std::cos(d[6] * rad);
            ev.volume =
                d[1] * d[2] * d[3] * std::sqrt(1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg);
            return cell;
        }
    }
    ev.volume = cell[6];
    return cell;
}

bool Same_Cell(int s, const std::array<float, 7>& cell) {
    struct Pair {
        float edge, angle;
    };
    // Each edge travels with the angle of the same slot, so sorting by length does not separate
    // them. The crystal system is not compared: a stored tetragonal 5.00, 5.00, 7.00 also matches
    // an orthorhombic 5.00, 5.01, 7.00.
    auto ordered = [](std::array<Pair, 3> p) {
        std::stable_sort(p.begin(), p.end(),
                         [](const Pair& x, const Pair& y) { return x.edge < y.edge; });
        return p;
    };
    const auto S = ordered({Pair{store.a[s], store.alpha[s]}, Pair{store.b[s], store.beta[s]},
                            Pair{store.c[s], store.gamma[s]}});
    const auto T =
        ordered({Pair{cell[0], cell[3]}, Pair{cell[1], cell[4]}, Pair{cell[2], cell[5]}});
    auto edge = [](float x, float y) { return std::fabs(x - y) < edge_tolerance; };
    auto angle = [](float x, float y) { return std::fabs(x - y) < angle_tolerance; };
    auto pair = [&](int i, int j) {
        return edge(S[i].edge, T[j].edge) && angle(S[i].angle, T[j].angle);
    };
    if (pair(0, 0) && pair(1, 1) && pair(2, 2)) return true;
    // Edges that are nearly equal may come out of the sort in either order, which can swap their
    // angles. Which edges agree within the tolerance decides what exchanges are tried below.
    const bool s12 = edge(S[0].edge, S[1].edge), s23 = edge(S[1].edge, S[2].edge),
               s13 = edge(S[0].edge, S[2].edge);
    if (s12 && s23 && s13) {
        if (!(edge(S[0].edge, T[0].edge) && edge(S[1].edge, T[1].edge) &&
              edge(S[2].edge, T[2].edge)))
            return false;
        std::array<int, 3> order{0, 1, 2};
        // With three equal edges the angles may be matched in any of the six orders. The start
        // order 0, 1, 2 is the lowest one, so next_permutation runs through the whole set.
        do {
            if (angle(S[0].angle, T[order[0]].angle) && angle(S[1].angle, T[order[1]].angle) &&
                angle(S[2].angle, T[order[2]].angle))
                return true;
        } while (std::next_permutation(order.begin(), order.end()));
        return false;
    }
    // The shortest edge must match in place, while the two longer ones may be exchanged. The next
    // case does the same for two equal short edges below a longer one.
    if (s23 && !s12 && !s13)
        return pair(0, 0) && ((pair(1, 1) && pair(2, 2)) || (pair(1, 2) && pair(2, 1)));
    if (s12 && !s23 && !s13)
        return pair(2, 2) && ((pair(0, 0) && pair(1, 1)) || (pair(0, 1) && pair(1, 0)));
    return false;
}

// Everything the listing block shows, computed once for the silent pass and the listing.
struct Line_Figures {
    // The vectors run parallel to the line's candidate list, and best is an index into both. A
    // line without candidates leaves them empty.
    bool indexed = false;
    std::vector<float> dc, dd, dtt;  // per reflection
    int best = 0;
    float dq = 0;
};

struct Figures {
    int listed = 0, n = 0, n_calc = 0, n_calc20 = 0;
    float mean_dq = 0, mean_abs_dtt = 0, mean_dtt = 0;
    float m = 0, f = 0, m20 = 0, f20 = 0, abs_dtt20 = 0;
    bool twenty = false;
    // Entry 0 is unused in both vectors, as positions start at 1. The line figures are stored by
    // listing position, whereas the candidate lists and the observed data go by table line.
    std::vector<int> order;  // listing position -> table line
    std::vector<Line_Figures> line;
};

std::vector<int> Listing_Order(int L) {
    std::vector<int> order(L + 1);
    const int r = job.n_search < job.n_lines ? job.n_lines - job.n_search : 0;
    for (int p = 1; p <= L; ++p) {
        if (r == 0 || p > job.n_lines)
            order[p] = p;
        else if (p == 1)
            order[p] = 1;
        else if (p <= r + 1)
            order[p] = job.n_lines - (p - 2);
        else
            order[p] = p - r;
    }
    return order;
}

Figures Compute_Figures() {
    Figures fig;
    const int L = Lines_In_Use();
    fig.listed = L;
    fig.order = Listing_Order(L);
    fig.line.assign(L + 1, Line_Figures{});
    const float hw = job.half_wavelength, rad = job.deg_to_rad, z2 = Two_Z_Degrees();
    float sum_dq = 0, sum_dtt = 0, sum_abs = 0, sum20_dq = 0, sum20_abs = 0;
    int indexed_count = 0, last_indexed = 0, line20 = 0;
    for (int p = 1; p <= L; ++p) {
        const int i = fig.order[p];
        const auto& list = candidates.list[8][i];
        if (list.empty()) continue;
        Line_Figures& lf = fig.line[p];
        lf.indexed = true;
        // The observed Q is taken from the measured angle without the shift. The calculated angle
        // already has the shift removed, so both sides are on the same scale.
        const float so = std::sin(job.tt_obs[i] * rad / 2) / hw;
        const float qo = so * so;
        float best_dq = 100;
        for (std::size_t j = 0; j < list.size(); ++j) {
            const float q = Q_Of(ev.system, ev.p, list[j].h, list[j].k, list[j].l);
            const float tt = 2 * std::asin(std::sqrt(q) * hw) * job.rad_to_deg - z2;
            const float dc = hw / std::sin(tt * rad / 2);
            lf.dc.push_back(dc);
            lf.dd.push_back(1 / std::sqrt(qo) - dc);
            lf.dtt.push_back(job.tt_obs[i] - tt);
            const float dq = std::fabs(qo - 1 / (dc * dc));
            // Among several candidates the one nearest in Q stands for the line in the sums. The
            // listing still shows them all.
            if (dq < best_dq) {
                best_dq = dq;
                lf.best = static_cast<int>(j);
            }
        }
        lf.dq = best_dq;
        sum_dq += best_dq;
        sum_dtt += lf.dtt[lf.best];
        sum_abs += std::fabs(lf.dtt[lf.best]);
        last_indexed = p;
        // The figures for twenty lines use the first twenty indexed lines of the search range.
        // Lines read beyond n_lines do not count towards them.
        if (i <= job.n_lines) {
            ++indexed_count;
            if (indexed_count <= 20) {
                sum20_dq += best_dq;
                sum20_abs += std::fabs(lf.dtt[lf.best]);
                if (indexed_count == 20) line20 = i;
            }
        }
    }
    fig.n = L - ev.unindexed;
    // With nothing indexed the means would divide by zero. The early return leaves n at zero or
    // below, which the driver takes as a reason to reject.
    if (fig.n <= 0 || last_indexed == 0) return fig;
    const float nf = static_cast<float>(fig.n);
    fig.mean_dq = sum_dq / nf;
    fig.mean_abs_dtt = sum_abs / nf;
    fig.mean_dtt = sum_dtt / nf;
    const int last = fig.order[last_indexed];
    const float q_n = job.q_obs[last];
    float limit = q_n + job.q_err[last];
    int hl = limits.h_max, kl = limits.k_max, ll = limits.l_max;
    // The all-lines pass counts calculated reflections with the wider index ranges and up to the
    // same Q limits that the indexing used.
    if (ev.all_lines) {
        hl = limits.h_max_all;
        kl = limits.k_max_all;
        ll = limits.l_max_all;
        limit = job.n_lines < job.n_read ? job.q_obs[job.n_read] + job.q_margin_all
                                         : job.q_obs[job.n_search] + job.q_margin;
    }
    fig.twenty = ev.all_lines && fig.n > 20 && line20 > 0;
    const float limit20 = fig.twenty ? job.q_obs[line20] + job.q_err[line20] : 0;
    Enumerate_With_Q(ev.system, ev.p, hl, kl, ll, [&](int, int, int, float q) {
        if (q >= 0 && q <= limit) ++fig.n_calc;
        if (fig.twenty && q >= 0 && q <= limit20) ++fig.n_calc20;
    });
    // M is Q of the last indexed line over twice the calculated count times the mean error in Q.
    // For Q = 0.25, 25 calculated lines and a mean error of 0.0002 it is 0.25 / 0.01 = 25.
    fig.m = q_n / (2 * static_cast<float>(fig.n_calc) * fig.mean_dq);
    // F is the share of calculated lines that were seen, divided by the mean error in two-theta.
    // Twenty lines seen out of 25, with a mean error of 0.01 degrees, give 20 / 0.25 = 80.
    fig.f = nf / (static_cast<float>(fig.n_calc) * fig.mean_abs_dtt);
    if (fig.twenty) {
        fig.abs_dtt20 = sum20_abs / 20;
        fig.m20 = limit20 / (2 * static_cast<float>(fig.n_calc20) * (sum20_dq / 20));
        fig.f20 = 20 / (static_cast<float>(fig.n_calc20) * fig.abs_dtt20);
    }
    return fig;
}

const char* const system_titles[] = {"",
                                     " C U B I C    S Y S T E M ",
                                     "T E T R A G O N A L   S Y S T E M  ",
                                     "H E X A G O N A L    S Y S T E M ",
                                     "O R T H O R H O M B I C    S Y S T E M ",
                                     "M O N O C L I N I C    S Y S T E M ",
                                     "T R I C L I N I C    S Y S T E M "};
const char* const system_words[] = {"",         "Cubic   ", "Tetrag. ", "Hexag.  ",
                                    "Orthorh.", "Monocl. ", "Tricl.  "};

std::string Hkl_Text(const Hkl& r) {
    return Fmt_I(r.h, 3) + Fmt_I(r.k, 4) + Fmt_I(r.l, 4);
}

// The reference reflection of a neighbouring line for the "*" marks of unindexed lines.
bool Reference_Of(int p, const Figures& fig, Hkl& reference) {
    // Positions follow the listing, and those past either end yield no reference, so the caller
    // may ask for p - 1 and p + 1 freely. A neighbour with several candidates yields none either,
    // as no single reflection stands for it.
    if (p < 1 || p > fig.listed) return false;
    const int i = fig.order[p];
    const auto& list = candidates.list[8][i];
    if (list.empty()) {
        reference = ev.nearest[i];
        return true;
    }
    if (list.size() == 1) {
        reference = list[0];
        return true;
    }
    return false;
}

void Write_Parameter_Lines(const std::array<float, 7>& cell, bool title) {
    const Cell_Vector& d = ev.direct;
    const float v = ev.volume;
    (void)cell;
    if (title) {
        listing.Line("");
        listing.Line(Blanks(20) + system_titles[ev.system]);
    } else if (ev.system == 6) {
        listing.Line("");
    }
    switch (ev.system) {
        case 1:
            listing.Line(Blanks(6) + "DIRECT PARAMETERS :" + Blanks(4) + "A=" + Fmt_F(d[1], 9, 5) +
                         Blanks(4) + "VOLUME=" + Fmt_F(v, 9, 2));
            break;
        case 2:
        case 3:
            listing.Line(Blanks(6) + "DIRECT PARAMETERS :" + Blanks(4) + "A=" + Fmt_F(d[1], 9, 5) +
                         Blanks(2) + "C=" + Fmt_F(d[2], 9, 5) + Blanks(4) +
                         "VOLUME=" + Fmt_F(v, 9, 2));
            break;
        case 4:
            listing.Line(Blanks(2) + "DIRECT PARAMETERS :" + Blanks(4) + "A=" + Fmt_F(d[1], 9, 5) +
                         Blanks(2) + "B=" + Fmt_F(d[2], 9, 5) + Blanks(2) +
                         "C=" + Fmt_F(d[3], 9, 5) + Blanks(3) + "VOLUME=" + Fmt_F(v, 8, 2));
            break;
        case 5:
            listing.Line(Blanks(1) + "DIRECT PARAMETERS :" + Blanks(1) + "A=" + Fmt_F(d[1], 7, 4) +
                         " B=" + Fmt_F(d[2], 7, 4) + " C=" + Fmt_F(d[3], 7, 4) + Blanks(1) +
                         "BETA=" + Fmt_F(d[4], 7, 3) + Blanks(1) +
                         "VOLUME=" + Fmt_F(v, ev.all_lines ? 8 : 7, 2));
            break;
        default:
            listing.Line(Blanks(1) + "DIRECT PARAMETERS AND THEIR STANDARD DEVIATIONS :");
            listing.Line(Blanks(1) + "A=" + Fmt_F(d[1], 7, 4) + " B=" + Fmt_F(d[2], 7, 4) +
                         " C=" + Fmt_F(d[3], 7, 4) + Blanks(2) + "ALP=" + Fmt_F(d[4], 7, 3) +
                         Blanks(1) + "BET=" + Fmt_F(d[5], 7, 3) + " GAM=" + Fmt_F(d[6], 7, 3) +
                         Blanks(1) + "VOL=" + Fmt_F(v, ev.all_lines ? 8 : 7, 2));
            break;
    }
}

void Write_Condensed_Record(const std::array<float, 7>& cell) {
    const Cell_Vector& d = ev.direct;
    // Starts as a cubic cell with right angles; the cases replace just what differs in their
    // system.
    float a = d[1], b = d[1], c = d[1], al = 90, be = 90, ga = 90;
    switch (ev.system) {
        case 2:
            c = d[2];
            break;
        case 3:
            c = d[2];
            ga = 120;
            break;
        case 4:
            b = d[2];
            c = d[3];
            break;
        case 5:
            b = d[2];
            c = d[3];
            be = d[4];
            break;
        case 6:
            // The reduced cell, as the search's own parameters have no setting of their own.
            a = cell[0], b = cell[1], c = cell[2];
            al = cell[3], be = cell[4], ga = cell[5];
            break;
        default:
            break;
    }
    // Begins the record for this solution with Write; Write_Listing_Block completes it with the
    // merits through Line, later in the same first pass.
    ucp.Write(Fmt_F(a, 8, 4) + Fmt_F(b, 8, 4) + Fmt_F(c, 8, 4) + Fmt_F(al, 8, 3) + Fmt_F(be, 8, 3) +
              Fmt_F(ga, 8, 3) + Blanks(4) + system_words[ev.system] + Fmt_F(ev.volume, 11, 2) +
              Blanks(5) + Fmt_F(Two_Z_Degrees(), 8, 4));
}

void Write_Standard_Deviations() {
    // A cell carried without refinement shows zeros here, because the deviations are cleared at
    // the start of a trial and set at the end of a completed fit.
    const Cell_Vector& s = ev.sd;
    switch (ev.system) {
        case 1:
            listing.Line(Blanks(6) + "STANDARD DEVIATIONS :" + Blanks(5) + Fmt_F(s[1], 8, 5));
            break;
        case 2:
            listing.Line(Blanks(6) + "STANDARD DEVIATIONS :" + Blanks(5) + Fmt_F(s[1], 8, 5) +
                         Blanks(5) + Fmt_F(s[2], 8, 5));
            break;
        case 3:
            listing.Line(Blanks(6) + "STANDARD DEVIATIONS :" + Blanks(7) + Fmt_F(s[1], 8, 5) +
                         Blanks(7) + Fmt_F(s[2], 8, 5));
            break;
        case 4:
            listing.Line(Blanks(2) + "STANDARD DEVIATIONS :" + Blanks(5) + Fmt_F(s[1], 8, 5) +
                         Blanks(2) + Fmt_F(s[2], 8, 5) + Blanks(2) + Fmt_F(s[3], 8, 5));
            break;
        case 5:
            listing.Line(Blanks(1) + "STANDARD DEVIATIONS:" + Blanks(2) + Fmt_F(s[1], 7, 4) +
                         Blanks(4) + Fmt_F(s[2], 7, 4) + Blanks(4) + Fmt_F(s[3], 7, 4) + Blanks(7) +
                         Fmt_F(s[4], 7, 3));
            break;
        default:
            listing.Line(Blanks(4) + Fmt_F(s[1], 7, 4) + Blanks(4) + Fmt_F(s[2], 7, 4) + Blanks(4) +
                         Fmt_F(s[3], 7, 4) + Blanks(7) + Fmt_F(s[4], 6, 3) + Blanks(6) +
                         Fmt_F(s[5], 6, 3) + Blanks(6) + Fmt_F(s[6], 6, 3));
            break;
    }
}

void Write_Listing_Block(const std::array<float, 7>& cell, const Figures& fig) {
    const bool first = !ev.all_lines;
    // The driver has already raised store.count, so the byte positions go to the slot of this
    // solution.
    if (first) store.block_start[store.count] = listing.bytes;
    Write_Parameter_Lines(cell, first);
    if (first) Write_Condensed_Record(cell);
    Write_Standard_Deviations();
    if (job.zero_refine == 1) {
        const int indent = ev.system <= 3 ? 6 : (ev.system == 4 ? 2 : 1);
        listing.Line(Blanks(indent) + "REFINED ZERO-POINT SHIFT :" + Fmt_F(Two_Z_Degrees(), 7, 4) +
                     " deg. 2-theta");
    }
    if (ev.system == 5) {
        listing.Line(Blanks(1) + "REDUCED CELL :" + Blanks(1) + "A=" + Fmt_F(cell[0], 7, 4) +
                     " B=" + Fmt_F(cell[1], 7, 4) + " C=" + Fmt_F(cell[2], 7, 4) + Blanks(1) +
                     "BETA=" + Fmt_F(cell[4], 7, 3) + Blanks(1) + "VOLUME=" + Fmt_F(cell[6], 7, 2));
    } else if (ev.system == 6) {
        listing.Line("");
        listing.Line(Blanks(1) + "REDUCED CELL :");
        listing.Line(Blanks(1) + "A=" + Fmt_F(cell[0], 7, 4) + " B=" + Fmt_F(cell[1], 7, 4) +
                     " C=" + Fmt_F(cell[2], 7, 4) + Blanks(2) + "ALP=" + Fmt_F(cell[3], 7, 3) +
                     Blanks(1) + "BET=" + Fmt_F(cell[4], 7, 3) + " GAM=" + Fmt_F(cell[5], 7, 3) +
                     Blanks(1) + "VOL=" + Fmt_F(cell[6], 7, 2));
    }
    if (job.density_mode != 1) {
        listing.Line("");
        listing.Line(Blanks(6) + "NUMBER OF MOLECULES IN THE UNIT CELL :  " + Blanks(7) +
                     "Z=" + Fmt_I(job.z_current, 3));
    }
    listing.Line("");
    listing.Line(Blanks(4) + "H" + Blanks(3) + "K" + Blanks(3) + "L" + Blanks(4) + "DOBS" +
                 Blanks(5) + "DCAL" + Blanks(4) + "DOBS-DCAL" + Blanks(1) + "2TH.OBS" + Blanks(2) +
                 "2TH.CAL" + Blanks(2) + "DIF.2TH.");
    listing.Line("");
    for (int p = 1; p <= fig.listed; ++p) {
        const int i = fig.order[p];
        const auto& list = candidates.list[8][i];
        const Line_Figures& lf = fig.line[p];
        if (!list.empty()) {
            const bool mark = ev.shared[i] && list.size() == 1;
            // The stored difference is observed minus calculated, so subtracting it from the
            // observed angle gives back the calculated one. The stars mark lines that share their
            // single reflection with a neighbour.
            listing.Line((mark ? " *" : "  ") + Hkl_Text(list[0]) + Fmt_F(job.d_obs[i], 10, 5) +
                         Fmt_F(lf.dc[0], 9, 5) + Fmt_F(lf.dd[0], 10, 5) +
                         Fmt_F(job.tt_obs[i], 9, 3) + Fmt_F(job.tt_obs[i] - lf.dtt[0], 9, 3) +
                         Fmt_F(lf.dtt[0], 8, 3) + (mark ? " *" : ""));
            for (std::size_t j = 1; j < list.size(); ++j)
                listing.Line(Blanks(2) + Hkl_Text(list[j]) + Blanks(11) + Fmt_F(lf.dc[j], 8, 5) +
                             Fmt_F(lf.dd[j], 10, 5) + Blanks(10) +
                             Fmt_F(job.tt_obs[i] - lf.dtt[j], 8, 3) + Fmt_F(lf.dtt[j], 8, 3));
        } else {
            Hkl before{}, after{};
            // An unindexed line gets stars when its nearest reflection is also the reflection, or
            // the nearest miss, of the line listed before or after it.
            const bool star = (Reference_Of(p + 1, fig, after) && after == ev.nearest[i]) ||
                              (Reference_Of(p - 1, fig, before) && before == ev.nearest[i]);
            const std::string body = Hkl_Text(ev.nearest[i]) + ")" + Fmt_F(job.d_obs[i], 9, 5) +
                                     Blanks(2) + Repeat('*', 16) + Fmt_F(job.tt_obs[i], 10, 3) +
                                     Blanks(9) + Fmt_F(ev.nearest_diff[i], 8, 3);
            listing.Line(star ? "*(" + body + "*" : " (" + body);
        }
    }
    listing.Line("");
    listing.Line(Blanks(10) + "* NUMBER OF LINES");
    listing.Line(Blanks(15) + ".- LINES INPUT      =" + Fmt_I(fig.listed, 5));
    listing.Line(Blanks(15) + ".- LINES INDEXED    =" + Fmt_I(fig.n, 5));
    listing.Line(Blanks(15) + ".- LINES CALCULATED =" + Fmt_I(fig.n_calc, 5));
    auto discrepancies = [&]() {
        listing.Line(Blanks(10) + "* MEAN ABSOLUTE DISCREPANCIES");
        listing.Line(Blanks(46) + "<Q> =" + Fmt_E(fig.mean_dq, 11, 4));
        listing.Line(Blanks(33) + "<DELTA(2-THETA)> =" + Fmt_E(fig.mean_abs_dtt, 11, 4));
        listing.Line(Blanks(15) +
                     "MAX. ERROR ACCEPTED (DEG. 2-THETA) =" + Fmt_E(job.err_max, 11, 4));
        listing.Line("");
        listing.Line("");
    };
    auto two_figures = [&]() {
        listing.Line(Blanks(10) + "* FIGURES OF MERIT");
        listing.Line(Blanks(17) + "1.- M(" + Fmt_I(fig.n, 3) + ") =" + Fmt_F_Whole(fig.m, 7, 1));
        listing.Line(Blanks(17) + "2.- F(" + Fmt_I(fig.n, 3) + ") =" + Fmt_F_Whole(fig.f, 7, 1) +
                     "(" + Fmt_F(fig.mean_abs_dtt, 7, 4) + "," + Fmt_I(fig.n_calc, 5) + ")");
        listing.Line("");
    };
    if (first) {
        discrepancies();
        two_figures();
        // Closes the block after the first pass. If the all-lines pass is also listed, the end is
        // set again there, so the block then covers both parts.
        store.block_end[store.count] = listing.bytes;
        Report_Cell_Volume(ev.volume, fig.n, fig.m, 0, fig.f, fig.mean_abs_dtt, fig.n_calc);
        ucp.Line(Blanks(1) + Fmt_F_Whole(fig.m, 10, 1) + Blanks(1) + Fmt_F_Whole(fig.f, 10, 1) +
                 Fmt_I(fig.n, 8) + Fmt_I(job.n_search - fig.n, 8));
        return;
    }
    listing.Line(Blanks(10) +
                 "* AVERAGE 2-Theta DIFFERENCE FOR INDEXED LINES =" + Fmt_F(fig.mean_dtt, 7, 4));
    discrepancies();
    if (fig.twenty) {
        listing.Line(Blanks(10) + "* FIGURES OF MERIT");
        listing.Line(Blanks(17) + "1.- M(" + Fmt_I(20, 3) + ") =" + Fmt_F_Whole(fig.m20, 7, 1));
        listing.Line(Blanks(17) + "2.- F(" + Fmt_I(20, 3) + ") =" + Fmt_F_Whole(fig.f20, 7, 1) +
                     "(" + Fmt_F(fig.abs_dtt20, 7, 4) + "," + Fmt_I(fig.n_calc20, 5) + ")");
        listing.Line(Blanks(17) + "3.- F(" + Fmt_I(fig.n, 3) + ") =" + Fmt_F_Whole(fig.f, 7, 1) +
                     "(" + Fmt_F(fig.mean_abs_dtt, 7, 4) + "," + Fmt_I(fig.n_calc, 5) + ")");
        listing.Line("");
    } else {
        two_figures();
    }
    store.block_end[store.count] = listing.bytes;
}

void Common_Exit(bool all_lines_started) {
    // The run gives up its search: the warning, its reason, ends the listing.
    if (store.count == max_solutions) {
        Write_Total_Time();
        Write_References_Block();
        Fail_Run({"", "", Blanks(10) + "W A R N I N G   :",
                  Blanks(6) + "THE NUMBER OF SOLUTIONS FOUND,WITH M(" + Fmt_I(job.n_lines, 2) +
                      ") .GT." + Fmt_F(job.fom_min, 5, 2) + ", IS GREATER THAN " +
                      Fmt_I(max_solutions, 3),
                  Blanks(29) + "THE CALCULATION HAS BEEN STOPPED.",
                  Blanks(29) + "PLEASE, CHECK YOUR INPUT DATA!"});
    }
    // The all-lines pass began but left the loop before its block was written, so the reader is
    // told why the announced part does not follow.
    if (all_lines_started && !ev.listed_all) {
        listing.Line("      The refinement of this solution has been stopped due to a divergence!");
        listing.Line(Blanks(36) + Repeat('-', 9));
        listing.Line("");
    }
    // A rejected trial gives back its place in the count. An unrefined one keeps it, so Refine
    // will not carry the next cell with too few lines.
    if (trial.result == rejected && !trial.unrefined) --trial.n_accepted;
}

}  // namespace

void Convert_Cell(int system, int n_parameters, const Cell_Vector& in, Cell_Vector& out,
                  float& result, int& count, bool& diverged) {
    // The same formulas turn direct into reciprocal parameters and back. Input and output must be
    // different objects, since out[1] is written before in[1] is read again. On failure out is
    // left as it was.
    diverged = false;
    bool bad = false;
    if (n_parameters == 4) {
        // Written as a negated range test so that a NaN angle fails as well.
        bad = !(in[4] > 0 && in[4] < 180);
    } else if (n_parameters == 6) {
        float a = in[4], b = in[5], g = in[6];
        // Reversing one axis turns two of the angles into their supplements, so the first two can
        // be brought to 90 degrees or less. Three angles close to a cell when each is smaller than
        // the sum of the others. For 100, 95, 110 the folding gives 80, 85, 110, which passes.
        if (a > 90) {
            a = 180 - a;
            g = 180 - g;
        }
        if (b > 90) {
            b = 180 - b;
            g = 180 - g;
        }
        bad = g >= a + b || std::fabs(a - b) >= g;
        if (!bad)
            bad = in[4] < 0 || in[4] > 180 || in[5] > 180 || in[6] > 180 || in[5] < 0 || in[6] < 0;
    }
    // The rejection is booked here through the references, so callers must not book it again. The
    // message appears just in the all-lines pass, where the solution is already in the listing.
    if (bad) {
        result = rejected;
        diverged = true;
        --count;
        if (trial.all_lines_pass)
            listing.Line("  Divergence of the program. Calculation Stopped for this solution!");
        return;
    }
    out = in;
    out[1] = 1 / in[1];
    const float rad = job.deg_to_rad;
    switch (system) {
        case 2:
            out[2] = 1 / in[2];
            break;
        case 3:
            // The perpendicular height of the hexagonal base is a times sqrt(3) / 2, and the
            // reciprocal edge is its inverse: a = 5 gives 0.23094. Applied to 0.23094 the same
            // line gives 5 again.
            out[1] = 2 / (in[1] * 1.7320508f);
            out[2] = 1 / in[2];
            break;
        case 4:
            out[2] = 1 / in[2];
            out[3] = 1 / in[3];
            break;
        case 5: {
            const float s = std::sin(in[4] * rad);
            // The spacing along a reciprocal edge is the direct edge times the sine of the angle,
            // hence the extra division. The angle becomes its supplement, whose sine is the same,
            // so the way back is identical.
            out[1] = (1 / in[1]) / s;
            out[2] = 1 / in[2];
            out[3] = (1 / in[3]) / s;
            out[4] = 180 - in[4];
            break;
        }
        case 6: {
            const float sa = std::sin(in[4] * rad), ca = std::cos(in[4] * rad);
            const float sb = std::sin(in[5] * rad), cb = std::cos(in[5] * rad);
            const float sg = std::sin(in[6] * rad), cg = std::cos(in[6] * rad);
            const float w = 1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg;
            const float v = in[1] * in[2] * in[3] * std::sqrt(w);
            // A reciprocal edge is the area of the opposite face over the volume. The angles
            // follow from the cosine rule, with Acs catching values that rounding leaves at the
            // ends of the range.
            out[1] = in[2] * in[3] * sa / v;
            out[2] = in[1] * in[3] * sb / v;
            out[3] = in[1] * in[2] * sg / v;
            const float to_deg = 57.2957763671875f;
            out[4] = Acs((cb * cg - ca) / (sb * sg)) * to_deg;
            out[5] = Acs((ca * cg - cb) / (sa * sg)) * to_deg;
            out[6] = Acs((ca * cb - cg) / (sa * sb)) * to_deg;
            break;
        }
        default:
            break;
    }
}

void Evaluate_Trial_Cell(int system, int n_parameters) {
    // Clears what the previous trial left, including the shift, the deviations and the flags of an
    // all-lines pass.
    ev = Evaluation{};
    ev.system = system;
    ev.n_par = n_parameters;
    ++store.n_found;
    ++trial.n_accepted;
    trial.all_lines_pass = false;
    trial.result = 0;
    // Refinement and counting read level 8, so candidates that the search left in level 7 are
    // copied there first.
    if (trial.final_is_level7)
        for (int i = 1; i <= job.n_lines; ++i) candidates.list[8][i] = candidates.list[7][i];
    if (system == 5) {
        // The division turns the values a sin(beta) and c sin(beta) into the direct edges expected
        // below. It changes the trial itself, so it must happen once per evaluation.
        const float s = std::sin(trial.beta * job.deg_to_rad);
        trial.a /= s;
        trial.c /= s;
    }
    if (system == 6) {
        ev.direct = {0,
                     trial.tri_a,
                     trial.tri_b,
                     trial.tri_c,
                     trial.tri_alpha,
                     trial.tri_beta,
                     trial.tri_gamma,
                     0};
    } else {
        ev.direct[1] = trial.a;
        // Cells with two parameters keep c in slot 2, right behind a. Slots beyond the parameter
        // count are filled as well but are not used by the refinement.
        ev.direct[2] = n_parameters == 2 ? trial.c : trial.b;
        ev.direct[3] = trial.c;
        ev.direct[4] = trial.beta;
    }
    bool all_lines_started = false;
    bool warned = false;
    while (true) {
        const Refined outcome = Refine();
        if (outcome == Refined::rejected) break;
        if (outcome != Refined::carried) {
            // A shift of more than 2 degrees in two-theta is taken as a failed fit, and the trial
            // ends before indexing with it.
            if (std::fabs(Two_Z_Degrees()) > 2.0f) {
                Reject();
                break;
            }
            Index_With_Cell();
            bool to_output = ev.restored;
            if (!to_output) {
                const bool changed = Indexing_Changed();
                if (!ev.all_lines && ev.unindexed >= job.unindexed_limit) {
                    Reject();
                    break;
                }
                if (changed) {
                    // The counter starts at 1, so a pass has at most nine refinements. If the
                    // indexing still changes after the ninth, the cell goes on to the output steps
                    // as it is.
                    if (++ev.cycle_counter < 10) continue;
                }
            }
        } else {
            // Carried unrefined: the indexing of the search stands.
            Count_Unindexed();
        }
        // Output steps.
        const std::array<float, 7> cell = Output_Cell();
        // Skipped in the all-lines pass, since the store then holds this very solution and it
        // would be found to duplicate itself.
        if (!ev.all_lines) {
            bool duplicate = false;
            for (int s = 1; s <= store.count && !duplicate; ++s) duplicate = Same_Cell(s, cell);
            if (duplicate) {
                Reject();
                break;
            }
        }
        const Figures fig = Compute_Figures();
        const float test = fig.twenty ? fig.m20 : fig.m;
        // The negated comparison also rejects a merit that is NaN. With twenty indexed lines in
        // the all-lines pass the merit of those twenty is tested, while the merit over all indexed
        // lines is the one returned.
        if (fig.n <= 0 || !(test > job.fom_min)) {
            Reject();
            break;
        }
        trial.result = fig.m;
        if (!ev.all_lines) {
            ++store.count;
            const int s = store.count;
            store.a[s] = cell[0];
            store.b[s] = cell[1];
            store.c[s] = cell[2];
            store.alpha[s] = cell[3];
            store.beta[s] = cell[4];
            store.gamma[s] = cell[5];
            store.system[s] = system;
            store.merit[s] = fig.m;
            if (trial.unrefined && store.n_found == 1 && !warned) {
                warned = true;
                listing.Line("");
                listing.Line(Blanks(10) + "WARNING ! THE FOLLOWING SOLUTION IS NOT REFINED !");
                listing.Line("");
            }
            if (system == 6) {
                // The triclinic search takes the refined cell back as its reference.
                trial.a = ev.p[1] * ev.p[1];
                trial.b = ev.p[2] * ev.p[2];
                trial.c = ev.p[3] * ev.p[3];
                trial.cross_d =
                    2 * std::sqrt(trial.a * trial.b) * std::cos(ev.p[6] * job.deg_to_rad);
                trial.cross_e =
                    2 * std::sqrt(trial.b * trial.c) * std::cos(ev.p[4] * job.deg_to_rad);
                trial.cross_f =
                    2 * std::sqrt(trial.a * trial.c) * std::cos(ev.p[5] * job.deg_to_rad);
                trial.tri_a = ev.direct[1];
                trial.tri_b = ev.direct[2];
                trial.tri_c = ev.direct[3];
                trial.tri_alpha = ev.direct[4];
                trial.tri_beta = ev.direct[5];
                trial.tri_gamma = ev.direct[6];
            }
        }
        Write_Listing_Block(cell, fig);
        if (ev.all_lines) ev.listed_all = true;
        if (!ev.all_lines && job.n_read != job.n_lines && !trial.unrefined) {
            listing.Line("");
            listing.Line(Blanks(3) + "THE SOLUTION IS NOW USED TO TRY TO INDEX ALL INPUT " +
                         Fmt_I(job.n_read, 3) + " LINES :");
            listing.Line(Blanks(3) + Repeat('=', 62));
            // Saved before the second pass begins, so that Restore_First_Result can return to this
            // state if the larger fit has too few usable lines or a singular matrix.
            ev.saved_p = ev.p;
            ev.saved_direct = ev.direct;
            ev.saved_sd = ev.sd;
            ev.saved_zero = ev.zero;
            // Both flags are needed: this one makes Refine keep the shift and Convert_Cell report
            // a divergence, while ev.all_lines widens the range of lines.
            trial.all_lines_pass = true;
            ev.all_lines = true;
            all_lines_started = true;
            ev.cycle_counter = 1;
            continue;
        }
        // An extended search takes the volume of the latest solution as its limit, even a larger
        // one. Otherwise the limit can just shrink.
        if (job.extended_search != 0)
            job.v_max = ev.volume;
        else
            job.v_max = std::min(job.v_max, ev.volume);
        // An unrefined cell has been listed but does not stay in the store: the next solution
        // reuses its slot, and the caller sees the trial as rejected.
        if (trial.unrefined) {
            --store.count;
            --store.n_found;
            trial.result = rejected;
        }
        break;
    }
    Common_Exit(all_lines_started);
}

}  // namespace ganterix
