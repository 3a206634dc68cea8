#pragma once
// The inner loop of the nuclear structure factors: for a block of atoms, the sums over the
// operators of T cos(phi) and T sin(phi), phi = 2 pi (h'.r + h.t), T the anisotropic factor, and
// the sums that their derivatives by the positions and the six betas need. The atoms run in
// lanes (eight side by side) and the operators one after the other, so each lane sums its own
// atom's terms in operator order.

#include "engine/structure/structure_common.h"

namespace engine::sf {

// Atoms of a phase, padded to whole blocks of lanes.
constexpr int Max_Padded_Atoms = ((NATS + Op_Lanes - 1) / Op_Lanes) * Op_Lanes;

// Positions and betas of the atoms of one call, in lanes; the padding lanes of the last block
// hold atoms at the origin, whose sums are formed but never read.
struct Atom_Block {
    int count = 0;
    alignas(32) float x[Max_Padded_Atoms];
    alignas(32) float y[Max_Padded_Atoms];
    alignas(32) float z[Max_Padded_Atoms];
    alignas(32) float beta[6][Max_Padded_Atoms];
    void clear() { count = 0; }
    // Appends an atom; returns its lane.
    int add(const float r[3], const float b[6]) {
        const int lane = count++;
        x[lane] = r[0];
        y[lane] = r[1];
        z[lane] = r[2];
        for (int u = 0; u < 6; ++u) beta[u][lane] = b[u];
        return lane;
    }
    // Fills the padding lanes of the last block.
    int padded();
};

// The sums of each atom of a block, by lane; h'_m the rotated indices, the index products of
// the betas in the order (1,1), (2,2), (3,3), (1,2), (1,3), (2,3).
struct Block_Sums {
    alignas(32) float C[Max_Padded_Atoms];       // sum T cos(phi)
    alignas(32) float S[Max_Padded_Atoms];       // sum T sin(phi)
    alignas(32) float Sh[3][Max_Padded_Atoms];   // sum T sin(phi) h'_m
    alignas(32) float Ch[3][Max_Padded_Atoms];   // sum T cos(phi) h'_m
    alignas(32) float Chh[6][Max_Padded_Atoms];  // sum T cos(phi) h'_u h'_v
    alignas(32) float Shh[6][Max_Padded_Atoms];  // sum T sin(phi) h'_u h'_v
};

// What the sums are formed for: sine sums (acentric phases), the anisotropic factor, the
// position derivative sums and the beta derivative sums. The sums a variant does not form are
// left unset.
struct Sum_Kinds {
    bool acentric = true;
    bool aniso = false;
    bool derivs = false;
    bool beta_derivs = false;
};

// The sums of every atom of `atoms` over the operators of `ops` (its first `count` entries).
void Block_Operator_Sums(const Operator_Lanes& ops, Atom_Block& atoms, const Sum_Kinds& kinds,
                         Block_Sums& out);

// The sums of the atoms in lanes first_lane .. last_lane - 1 (first_lane a multiple of
// Op_Lanes; the last block padded).
void Block_Operator_Sums(const Operator_Lanes& ops, Atom_Block& atoms, const Sum_Kinds& kinds,
                         Block_Sums& out, int first_lane, int last_lane);

// The atoms offset + 1 .. offset + n of one call, atom j in lane j - 1, with what each block of
// lanes needs: the anisotropic factor (some atom has betas, or beta derivatives) and the beta
// derivative sums (some atom of anisotropic type has refined betas), and which lanes hold atoms
// that are summed elsewhere (objects, atoms with an operator range of their own).
struct Phase_Lanes {
    Atom_Block atoms;
    Block_Sums sums;
    int offset = 0;
    int padded = 0;
    bool any_aniso = false;
    bool any_beta_derivs = false;
    bool any_own = false;
    std::uint8_t aniso[Max_Padded_Atoms / Op_Lanes];
    std::uint8_t beta_derivs[Max_Padded_Atoms / Op_Lanes];
    alignas(32) std::int32_t own[Max_Padded_Atoms];  // 1 for a lane summed elsewhere
    // 1 for a lane with an anisotropic factor; 1 for a lane with beta derivatives.
    alignas(32) std::int32_t lane_aniso[Max_Padded_Atoms];
    alignas(32) std::int32_t lane_beta_derivs[Max_Padded_Atoms];
    // After Sort_Iso_First: the atom (0-based after the offset) of each lane.
    bool permuted = false;
    std::int32_t atom_of[Max_Padded_Atoms];
    int count() const { return atoms.count; }
    int atom(int lane) const { return permuted ? atom_of[lane] : lane; }
};

// Fills `lanes` with atoms offset + 1 .. offset + n, their positions from the rows x, y, z when
// given (else their slots 1 to 3). Derivative sums are planned when `derivs` is set; with
// `own_ranges`, atoms of species < 0 or with both In and Fin set are marked as summed elsewhere;
// with `betas_by_type`, only atoms of anisotropic type (N_t > 1) have an anisotropic factor.
void Load_Phase_Lanes(int offset, int n, int ipat, bool derivs, bool own_ranges, bool betas_by_type,
                      const float* x, const float* y, const float* z, Phase_Lanes& lanes);

// Puts the atoms without an anisotropic factor in the first lanes when that leaves fewer blocks
// that need it (lanes without atoms summed elsewhere only).
void Sort_Iso_First(Phase_Lanes& lanes);

// The sums of every lane of `lanes` over the operators of `ops`, each block with the sums it needs.
void Phase_Lane_Sums(const Operator_Lanes& ops, Phase_Lanes& lanes, bool acentric, bool derivs);

// The sums over the lanes 0 .. padded - 1 of the cosine and sine sums weighted by the rows w1
// and w2: C1 = sum C w1, C2 = sum C w2 and, for acentric phases, S1 = sum S w1, S2 = sum S w2
// (else 0). The lanes are added block by block, side by side, then in order.
struct Weighted_Sums {
    float C1 = 0.0f, C2 = 0.0f, S1 = 0.0f, S2 = 0.0f;
};
Weighted_Sums Weighted_Lane_Sums(const Block_Sums& sums, int padded, const float* w1,
                                 const float* w2, bool acentric);

}  // namespace engine::sf
