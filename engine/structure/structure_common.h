#pragma once
// What the structure-factor routines share: the derivative condition, the scattering factors
// of the pattern's species, the bookkeeping of derivatives, the operators of a phase and the
// lanes of the inner loops.
//
// The inner loops run over the operators of a phase in blocks of Op_Lanes lanes with one
// accumulator per lane, so that the compiler can run the lanes side by side without changing
// the order of any floating-point sum; exp, sin and cos are the polynomial forms of
// numerics/vector_lanes.h, the same for a plain float and for a lane.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "engine/storage/data_model.h"
#include "numerics/vector_lanes.h"
#include "numerics/vector_path.h"

// On x86-64 the inner loops are also built for AVX2 with FMA and for AVX-512 (whose 32 vector
// registers hold the derivative sums of a block of atoms), and the variant of the path in use is
// taken (QUARNEL_VECTOR_VARIANTS).

namespace engine::sf {

constexpr float Two_Pi = 6.2831855f;
constexpr float Deg_To_Rad = 0.017453292f;
constexpr int Op_Lanes = 8;
// Operators of a phase, padded to whole blocks of lanes.
constexpr int Max_Padded_Ops = ((N_EQ + Op_Lanes - 1) / Op_Lanes) * Op_Lanes;

// Derivatives are formed when parameters are refined, the job is no global search and the
// phase has refined atom parameters.
inline bool Derivatives_Wanted(int iph) {
    return Run_Controls.Num_Refined_Params != 0 && std::abs(Run_Controls.Cry) < 2 &&
           Phase_Flags.Phase_Structure_Fixed(iph) == 0;
}

// DERIV(np) += v for a parameter number within the derivative vector.
inline void Add_Deriv(int np, float v) {
    auto& d = Parameter_Arrays.DERIV;
    if (np >= 1 && np <= d.extent(1)) d(np) += v;
}

// DERIV(np) += v as Add_Deriv, with the vector's place and length taken once for many additions.
class Deriv_Adder {
  public:
    Deriv_Adder()
        : d_(&Parameter_Arrays.DERIV(1) - 1),
          n_(static_cast<unsigned>(Parameter_Arrays.DERIV.extent(1))) {}
    void operator()(int np, float v) const {
        if (static_cast<unsigned>(np) - 1u < n_) d_[np] += v;
    }

  private:
    float* d_;
    unsigned n_;
};

// The 64 slots of the atoms in place: values, multipliers and parameter numbers, addressed
// from the tables' first elements (the atom fastest, so a slot of all atoms is contiguous).
class Atom_Slots {
  public:
    Atom_Slots()
        : v_(&Atom_Arrays.xl(1, 1)),
          code_(&Atom_Arrays.xl_Code(1, 1)),
          number_(&Atom_Arrays.xl_Number(1, 1)),
          stride_(&Atom_Arrays.xl(1, 2) - &Atom_Arrays.xl(1, 1)) {}
    float value(int iat, int slot) const { return v_[at(iat, slot)]; }
    float code(int iat, int slot) const { return code_[at(iat, slot)]; }
    int number(int iat, int slot) const { return number_[at(iat, slot)]; }
    // The slot's multiplier: the slot's value moves by it times its parameter's shift, so the
    // derivative by the parameter is it times the derivative by the value.
    float multiplier(int iat, int slot) const { return code(iat, slot); }

  private:
    std::ptrdiff_t at(int iat, int slot) const { return (iat - 1) + (slot - 1) * stride_; }
    const float* v_;
    const float* code_;
    const std::int32_t* number_;
    std::ptrdiff_t stride_;
};

// The slots of one atom.
class Atom_View {
  public:
    explicit Atom_View(int iat) : Atom_View(Atom_Slots(), iat) {}
    Atom_View(const Atom_Slots& slots, int iat) : slots_(slots), iat_(iat) {}
    float operator[](int slot) const { return slots_.value(iat_, slot); }
    float code(int slot) const { return slots_.code(iat_, slot); }
    int number(int slot) const { return slots_.number(iat_, slot); }
    float multiplier(int slot) const { return slots_.multiplier(iat_, slot); }

  private:
    Atom_Slots slots_;
    int iat_;
};

// One symmetry image of an atom for the reflection hkl: the indices h R, the phase
// 2 pi (h R x + h t) and the anisotropic temperature factor exp(-(h R) beta (h R)^T) with
// beta = (b11, b22, b33, b12, b13, b23) from the atom's slots B11 to B23.
struct Atom_Image {
    float hp[3];
    double phase;
    float temperature;
};

template <class Hkl, class Operator>
Atom_Image Image_Of_Atom(const Hkl& hkl, const Operator& op, const Atom_View& P,
                         const float (&beta)[6]) {
    constexpr double Pi = 3.141592653589793;
    Atom_Image a;
    for (int m = 1; m <= 3; ++m)
        a.hp[m - 1] =
            hkl(1) * op.Rotation(1, m) + hkl(2) * op.Rotation(2, m) + hkl(3) * op.Rotation(3, m);
    const float* hp = a.hp;
    a.phase =
        2.0 * Pi *
        (hp[0] * P[atom_slot::X] + hp[1] * P[atom_slot::Y] + hp[2] * P[atom_slot::Z] +
         hkl(1) * op.Translation(1) + hkl(2) * op.Translation(2) + hkl(3) * op.Translation(3));
    a.temperature = std::exp(-(beta[0] * hp[0] * hp[0] + beta[1] * hp[1] * hp[1] +
                               beta[2] * hp[2] * hp[2] + 2 * beta[3] * hp[0] * hp[1] +
                               2 * beta[4] * hp[0] * hp[2] + 2 * beta[5] * hp[1] * hp[2]));
    return a;
}

// The multiplier of a slot of an atom (Atom_Slots::multiplier).
inline float Slot_Multiplier(int iat, int slot) {
    return Atom_Arrays.xl_Code(iat, slot);
}

inline bool Species_In_Table(int sp) {
    return sp >= 1 && sp <= N_SPE;
}

// Value k of species sp of pattern ipat.
inline float Species_Value(int k, int sp, int ipat) {
    return Pattern_Block.Scatt_Table_Y(k, sp, ipat);
}

// c + a1 exp(-b1 s2) + ... + a4 exp(-b4 s2) of an X-ray species (its f' not included).
inline float Gaussian_Form_Factor(int sp, int ipat, float s2) {
    const auto& y = Pattern_Block.Scatt_Table_Y;
    return y(9, sp, ipat) + y(1, sp, ipat) * std::exp(-y(2, sp, ipat) * s2) +
           y(3, sp, ipat) * std::exp(-y(4, sp, ipat) * s2) +
           y(5, sp, ipat) * std::exp(-y(6, sp, ipat) * s2) +
           y(7, sp, ipat) * std::exp(-y(8, sp, ipat) * s2);
}

// A exp(-a s2) + B exp(-b s2) + C exp(-c s2) + D from values first..first+6 of a species.
inline float Seven_Coefficient_Value(int sp, int ipat, float s2, int first = 1) {
    const auto& y = Pattern_Block.Scatt_Table_Y;
    return y(first, sp, ipat) * std::exp(-y(first + 1, sp, ipat) * s2) +
           y(first + 2, sp, ipat) * std::exp(-y(first + 3, sp, ipat) * s2) +
           y(first + 4, sp, ipat) * std::exp(-y(first + 5, sp, ipat) * s2) + y(first + 6, sp, ipat);
}

// The Mott-Bethe electron factor of a species of atomic number z from its X-ray factor fx. The
// reflection lists give s2 > 0; a zero s2 is taken as 1.0e-12 rather than divided by.
inline float Mott_Bethe(float z, float fx, float s2) {
    return (z - fx) * 0.023934f / std::max(s2, 1.0e-12f);
}

// The atoms of the phases before iph.
inline int Atom_Offset(int iph) {
    int offset = 0;
    for (int p = 1; p < iph; ++p) offset += Phase_Flags.Nat(p);
    return offset;
}

// The nuclear (X-ray, neutron or electron) scattering factor f and the anomalous part f'' of
// species sp in pattern ipat for phase iph: f = 1, f'' = 0 for sp <= 0 (no species, or an
// object whose form factor carries the scattering); the user table at 2000 s (plus f') when the
// pattern's Nsc is negative and sp <= |Nsc| has points; else the Gaussian coefficients plus f',
// turned into the Mott-Bethe electron factor when |Jtyp| is 4.
void Nuclear_Scattering_Factor(int ipat, int iph, int sp, float s2, float& f, float& fpp);

// Magnetic form factor of an atom whose magnetic species is n (negative for the refinable
// kinds) in pattern ipat: the user table at x = 2000 sqrt(s2) when the pattern's Nsc is negative
// and |n| <= |Nsc|, else the seven <j0> coefficients. 0 for an atom without species.
float Magnetic_Atom_Form_Factor(int ipat, int n, float s2);

// ---------------------------------------------------------------------------------------------
// Operators of a phase for one reflection.

// Rows of the table of factors exp(2 pi i h_i r_m) of a block of atoms: the real parts, the
// imaginary parts and the imaginary parts negated (the factors of -h_i), row 3 i + m of each.
constexpr int Factor_Rows = 27;

// The rotated indices h' = h R and the translation phases h.t (in cycles), in lanes of the
// operators in use.
struct Operator_Lanes {
    int count = 0;   // operators in use
    int padded = 0;  // count rounded up to whole blocks of lanes
    alignas(32) float h1[Max_Padded_Ops];
    alignas(32) float h2[Max_Padded_Ops];
    alignas(32) float h3[Max_Padded_Ops];
    alignas(32) float tau[Max_Padded_Ops];
    // The products of the rotated indices in the order of the betas, (1,1), (2,2), (3,3), (1,2),
    // (1,3), (2,3), the cross terms doubled: the coefficients of the quadratic form h'.beta.h'.
    alignas(32) float quad[6][Max_Padded_Ops];
    // When every rotation is a signed permutation (all but the hexagonal settings), h'_m is
    // +-h_i for one i and exp(2 pi i h'.r) is the product over m of exp(+-2 pi i h_i r_m): for
    // each operator the rows of the real and imaginary parts of its three factors.
    bool permutations = false;
    // The first `pairs` pairs of operators are (R, t), (-R, t'): h'.r of the second is minus that
    // of the first, and the anisotropic factor is the same.
    int pairs = 0;
    float h[3] = {0.0f, 0.0f, 0.0f};  // the indices before rotation
    // The places (row times Op_Lanes) in the table of factors of a block of atoms.
    std::uint32_t factor_rows[Max_Padded_Ops][6];
    // cos and sin of 2 pi h.t of every operator.
    alignas(32) float cos_tau[Max_Padded_Ops];
    alignas(32) float sin_tau[Max_Padded_Ops];
    // For the pair k, k + 1 (at k): with c, s and c2, s2 the cosines and sines of its two
    // translations, c + c2, s2 - s, s + s2 and c - c2. A factor u of the first operator gives
    // u exp(2 pi i h.t) + conj(u) exp(2 pi i h.t2) = ur (c + c2) + ui (s2 - s)
    // + i (ur (s + s2) + ui (c - c2)), and the difference of the two ur (c - c2) - ui (s + s2)
    // + i (ui (c + c2) - ur (s2 - s)).
    alignas(32) float pair_c[Max_Padded_Ops];
    alignas(32) float pair_s[Max_Padded_Ops];
    alignas(32) float pair_sum_s[Max_Padded_Ops];
    alignas(32) float pair_dif_c[Max_Padded_Ops];
};

// Fills the lanes with the operators `first` .. `last` of the phase's space-group record,
// operator `first` replaced by the identity when `identity_first` is set (0 translation).
void Fill_Operator_Lanes(int iph, const quarnel::Vec3& h, int first, int last, bool identity_first,
                         Operator_Lanes& lanes);

// The number of operators the phase's record holds.
int Operators_In_Record(int iph);

}  // namespace engine::sf
