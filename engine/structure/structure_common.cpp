/*
 * Supplies scattering factors by species and, for one reflection, the rotated indices and phases
 * of a list of symmetry operators. The operator part has two stages: what depends on the operators
 * alone is built once and kept in a small cache, then Fill_Operator_Lanes combines it with the
 * indices in blocks of Op_Lanes. Cached sets hold a copy of their source operators and are rebuilt
 * when the phase's record differs. Operators are reordered so that inverse pairs come first, and
 * callers have to read the lanes in that order.
 */
#include "engine/structure/structure_common.h"

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/structure/user_scattering.h"
#include "numerics/vector_lanes.h"

namespace engine::sf {

float Magnetic_Atom_Form_Factor(int ipat, int n, float s2) {
    const int sp = std::abs(n);
    // A species outside the table contributes no magnetic scattering, whereas the nuclear
    // counterpart below falls back to 1.
    if (!Species_In_Table(sp)) return 0.0f;
    const int nsc = Pattern_Block.Nsc(ipat);
    // A negative Nsc means that species 1 to -Nsc are tabulated by the user: with Nsc = -2,
    // species 2 is interpolated and species 3 uses the coefficients. For s2 = 0.04 the abscissa
    // passed on is 400.
    if (nsc < 0 && sp <= -nsc) {
        float f = 1.0f;
        Interpolate_Scatt_Factor(ipat, 2000.0f * std::sqrt(s2), sp, f);
        return f;
    }
    return Seven_Coefficient_Value(sp, ipat, s2);
}

void Nuclear_Scattering_Factor(int ipat, int iph, int sp, float s2, float& f, float& fpp) {
    f = 1.0f;
    fpp = 0.0f;
    // Zero and the negative numbers of objects leave here with f = 1 and f'' = 0, so the object's
    // own form factor is not multiplied by a chemical one.
    if (sp <= 0 || !Species_In_Table(sp)) return;
    const float dfp = Pattern_Block.Scatt_Value1(sp, ipat);
    fpp = Pattern_Block.Scatt_Value2(sp, ipat);
    const int nsc = Pattern_Block.Nsc(ipat);
    // A user species without table points falls through to the Gaussian coefficients. One with
    // points returns early, so its tabulated values get f' added but no Mott-Bethe conversion.
    if (nsc < 0 && sp <= -nsc && Pattern_Block.Scatt_Table_Count(sp, ipat) >= 1) {
        float t = 1.0f;
        Interpolate_Scatt_Factor(ipat, 2000.0f * std::sqrt(s2), sp, t);
        f = t + dfp;
        return;
    }
    f = Gaussian_Form_Factor(sp, ipat, s2) + dfp;
    if (std::abs(Pattern_Block.Jtyp(iph, ipat)) == 4)
        f = Mott_Bethe(Species_Value(11, sp, ipat), f, s2);
}

int Operators_In_Record(int iph) {
    return Phase_Flags.Phase_SpaceGroup(iph).Operators.size();
}

namespace {

// The parts of an operator list that do not depend on the reflection: the rotations and
// translations as reals (lanes of padded operators), and the permutation form. Kept for the last
// few lists in use, each with a copy of the operators it was made from to tell when the phase's
// record has changed.
struct Operator_Set {
    // These four values and the copied operators together identify a set; Find_Set reuses it only
    // if all of them match.
    int iph = 0, first = 0, last = 0;
    bool identity_first = false;
    std::vector<quarnel::Sym_Operator_Record> source;
    int count = 0, padded = 0;
    // Stored by matrix element first and operator second, so that one load takes the same element
    // of eight operators; the alignment is that of a 32-byte register.
    alignas(32) float R[9][Max_Padded_Ops];
    alignas(32) float T[3][Max_Padded_Ops];
    bool permutations = false;
    // Permutation form: rotated index m equals sign[m] times the original index number index[m].
    // It has meaning only when permutations is true.
    int index[3][Max_Padded_Ops];
    float sign[3][Max_Padded_Ops];
    std::uint32_t factor_rows[Max_Padded_Ops][6];
    int pairs = 0;
};

constexpr int Kept_Sets = 4;
// Filled in rotation: next_set names the slot to be overwritten next, without regard to how
// recently it was used.
std::array<Operator_Set, Kept_Sets> kept_sets;
int next_set = 0;

bool Same_Source(const Operator_Set& set, const quarnel::Sym_Operator_Record* ops, int n) {
    // Lengths are compared first, and an empty list counts as equal without calling memcmp,
    // because Find_Set passes a null pointer for it. Any differing byte merely causes a rebuild.
    return static_cast<int>(set.source.size()) == n &&
           (n == 0 ||
            std::memcmp(set.source.data(), ops, n * sizeof(quarnel::Sym_Operator_Record)) == 0);
}

// Puts each operator whose rotation is minus that of an earlier one right after it: the first
// `pairs` pairs of the list are (R, t), (-R, t'). The order of the source list is kept otherwise.
void Pair_Inverse_Operators(Operator_Set& set) {
    const int n = set.count;
    std::array<int, Max_Padded_Ops> order{}, partner{};
    partner.fill(-1);
    int pairs = 0;
    for (int k = 0; k < n; ++k) {
        if (partner[k] >= 0) continue;
        for (int k2 = k + 1; k2 < n; ++k2) {
            if (partner[k2] >= 0) continue;
            bool opposite = true;
            // The comparison is on floats, where 0 equals -0, so zero elements do not prevent a
            // match.
            for (int e = 0; e < 9 && opposite; ++e) opposite = set.R[e][k2] == -set.R[e][k];
            if (!opposite) continue;
            partner[k] = k2;
            partner[k2] = k;
            // For rotations A, B, -A, -B this gives the order 0, 2, 1, 3 and two pairs.
            order[2 * pairs] = k;
            order[2 * pairs + 1] = k2;
            ++pairs;
            break;
        }
    }
    // Operators without a partner follow the pairs, so an identity at the head of the source list
    // moves back if it has none.
    int next = 2 * pairs;
    for (int k = 0; k < n; ++k)
        if (partner[k] < 0) order[next++] = k;
    // The columns are permuted in place, so the values are read from a copy; otherwise a column
    // could be overwritten before it is moved.
    const Operator_Set old = set;
    for (int k = 0; k < n; ++k) {
        const int from = order[k];
        for (int e = 0; e < 9; ++e) set.R[e][k] = old.R[e][from];
        for (int i = 0; i < 3; ++i) set.T[i][k] = old.T[i][from];
        for (int m = 0; m < 3; ++m) {
            set.index[m][k] = old.index[m][from];
            set.sign[m][k] = old.sign[m][from];
        }
    }
    set.pairs = pairs;
}

void Build_Set(Operator_Set& set, int iph, const quarnel::Sym_Operator_Record* ops, int first,
               int last, bool identity_first) {
    const int start = std::max(first, 1);
    const int n = std::max(0, last - start + 1);
    set.iph = iph;
    set.first = first;
    set.last = last;
    set.identity_first = identity_first;
    set.source.assign(ops, ops + n);
    set.count = n;
    // Rounds up to whole blocks: 12 operators give 16 lanes. The extra lanes hold zero matrices
    // and translations, whose cosine is still 1, so sums over operators have to respect count.
    set.padded = ((n + Op_Lanes - 1) / Op_Lanes) * Op_Lanes;
    int valid = 1;
    for (int k = 0; k < set.padded; ++k) {
        const bool real = k < n;
        // Operator number first is replaced by the identity without translation when asked for;
        // elements 0, 4 and 8 are its diagonal.
        const bool identity = real && identity_first && start + k == first;
        const int* r = real ? ops[k].Rotation.m.data() : nullptr;
        for (int e = 0; e < 9; ++e) {
            const int v = !real ? 0 : identity ? (e % 4 == 0) : r[e];
            set.R[e][k] = static_cast<float>(v);
        }
        for (int i = 0; i < 3; ++i) {
            set.T[i][k] = real && !identity ? ops[k].Translation.v[i] : 0.0f;
        }
        if (!real) continue;
        for (int m = 0; m < 3; ++m) {
            // Column m of the rotation: exactly one entry of +1 or -1.
            const int c0 = static_cast<int>(set.R[3 * m][k]);
            const int c1 = static_cast<int>(set.R[3 * m + 1][k]);
            const int c2 = static_cast<int>(set.R[3 * m + 2][k]);
            // A single column that is not one signed unit, such as (1, -1, 0) of a hexagonal
            // rotation with squares summing to 2, rules out the permutation form for the whole
            // list.
            valid &= (c0 * c0 + c1 * c1 + c2 * c2 == 1) & (std::abs(c0 + c1 + c2) == 1);
            // The column (0, 0, -1) gives index 2 and sign -1.
            set.index[m][k] = (c1 != 0) + 2 * (c2 != 0);
            set.sign[m][k] = static_cast<float>(c0 + c1 + c2);
        }
    }
    set.permutations = valid != 0;
    Pair_Inverse_Operators(set);
    // Has to follow the pairing, which moves index and sign but not these offsets. For index 2 and
    // m = 0 the row is 6: the first offset is 48, the second 120 for a plus sign or 192 for a
    // minus sign.
    for (int k = 0; k < n; ++k) {
        for (int m = 0; m < 3; ++m) {
            const int row = 3 * set.index[m][k] + m;
            set.factor_rows[k][2 * m] = Op_Lanes * row;
            set.factor_rows[k][2 * m + 1] = Op_Lanes * ((set.sign[m][k] < 0.0f ? 18 : 9) + row);
        }
    }
}

const Operator_Set& Find_Set(int iph, int first, int last, bool identity_first) {
    const auto& ops = Phase_Flags.Phase_SpaceGroup(iph).Operators;
    // Limits the range to the operators that exist and to N_EQ of them, the most that may be
    // stored. A range that ends before it starts gives an empty set.
    last = std::min({last, ops.size(), std::max(first, 1) + N_EQ - 1});
    const int start = std::max(first, 1);
    const int n = std::max(0, last - start + 1);
    const quarnel::Sym_Operator_Record* src = n > 0 ? ops.data() + (start - 1) : nullptr;
    for (const Operator_Set& set : kept_sets) {
        if (set.iph == iph && set.first == first && set.last == last &&
            set.identity_first == identity_first && Same_Source(set, src, n)) {
            return set;
        }
    }
    // The returned reference points into the cache and stays valid only until its slot is built
    // again, so it is for immediate use.
    Operator_Set& set = kept_sets[next_set];
    next_set = (next_set + 1) % Kept_Sets;
    Build_Set(set, iph, src, first, last, identity_first);
    return set;
}

}  // namespace

[[gnu::always_inline]] inline void Fill_Operator_Lanes_Body(int iph, const quarnel::Vec3& h,
                                                            int first, int last,
                                                            bool identity_first,
                                                            Operator_Lanes& lanes) {
    using namespace quarnel::lanes;
    const Operator_Set& set = Find_Set(iph, first, last, identity_first);
    const float h1 = h.v[0], h2 = h.v[1], h3 = h.v[2];
    lanes.h[0] = h1;
    lanes.h[1] = h2;
    lanes.h[2] = h3;
    lanes.count = set.count;
    lanes.padded = set.padded;
    // h'_m = sum_i h_i R(i, m); R(i, m) is element 3 (m - 1) + i - 1 of the columns.
    for (int k = 0; k < set.padded; k += Op_Lanes) {
        const auto row = [&](const float(&r)[Max_Padded_Ops]) __attribute__((always_inline)) {
            return load(r + k);
        };
        const Float8 r1 = h1 * row(set.R[0]) + h2 * row(set.R[1]) + h3 * row(set.R[2]);
        const Float8 r2 = h1 * row(set.R[3]) + h2 * row(set.R[4]) + h3 * row(set.R[5]);
        const Float8 r3 = h1 * row(set.R[6]) + h2 * row(set.R[7]) + h3 * row(set.R[8]);
        store(lanes.h1 + k, r1);
        store(lanes.h2 + k, r2);
        store(lanes.h3 + k, r3);
        // Squares first, then doubled cross products in the order 12, 13, 23: multiplied by the
        // six elements of a symmetric tensor in that order they sum to its quadratic form.
        store(lanes.quad[0] + k, r1 * r1);
        store(lanes.quad[1] + k, r2 * r2);
        store(lanes.quad[2] + k, r3 * r3);
        store(lanes.quad[3] + k, 2.0f * r1 * r2);
        store(lanes.quad[4] + k, 2.0f * r1 * r3);
        store(lanes.quad[5] + k, 2.0f * r2 * r3);
        // The phase h.t is in cycles, as sin_cos_cycles expects; a translation of 1/2 along the
        // first axis with h1 = 1 gives 0.5, hence cosine -1.
        const Float8 tau = h1 * row(set.T[0]) + h2 * row(set.T[1]) + h3 * row(set.T[2]);
        store(lanes.tau + k, tau);
        Float8 s, c;
        sin_cos_cycles(tau, s, c);
        store(lanes.sin_tau + k, s);
        store(lanes.cos_tau + k, c);
    }
    // For a pair (R, t), (-R, t') and a = 2 pi h'.x, the cosines sum to cos a (c + c2) + sin a (s2
    // - sn), and the sines to cos a (sn + s2) + sin a (c - c2). One sine and cosine of a thus
    // serve both operators. Results are stored at the even index of the pair only.
    for (int k = 0; k < 2 * set.pairs; k += 2) {
        const float c = lanes.cos_tau[k], sn = lanes.sin_tau[k];
        const float c2 = lanes.cos_tau[k + 1], s2 = lanes.sin_tau[k + 1];
        lanes.pair_c[k] = c + c2;
        lanes.pair_s[k] = s2 - sn;
        lanes.pair_sum_s[k] = sn + s2;
        lanes.pair_dif_c[k] = c - c2;
    }
    lanes.permutations = set.permutations;
    lanes.pairs = set.pairs;
    // Without the permutation form the offsets are not written, so a reader has to test the flag
    // before using them.
    if (set.permutations) {
        std::memcpy(lanes.factor_rows, set.factor_rows, set.count * sizeof set.factor_rows[0]);
    }
}

QUARNEL_VECTOR_VARIANTS(void, Fill_Operator_Lanes, Fill_Operator_Lanes_Body,
                        (int iph, const quarnel::Vec3& h, int first, int last, bool identity_first,
                         Operator_Lanes& lanes),
                        (iph, h, first, last, identity_first, lanes))

}  // namespace engine::sf
