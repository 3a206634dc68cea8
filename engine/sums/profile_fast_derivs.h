#pragma once
// The derivative assembly of the fast constant-wavelength paths (calculation modes 1, 5 and 10
// and above): what a reflection's peak routine keeps in its overlap slot, and the routines that
// turn the slot's stored terms into the point's derivatives.
//
// A reflection's terms lie in its slot's column of DERSTO, one per refined parameter, all of one
// reflection together. Most parameters (scale, atoms, preferred orientation) take their term
// times the reflection's share of the point as it is; the profile parameters take it times a
// sensitivity of the peak shape at the point. The peak routine records each of those as an entry
// (parameter, class, its own term), so that parameters sharing a number each keep their own
// sensitivity, and the point loop visits only them beyond one pass over the column.
//
// Names used elsewhere for what this header declares (name elsewhere: name here):
// - `Calc_Peak_Width_Derivs` and `Assign_Profile_Param_Derivs` (the assembly of the fast modes):
//   those two for the class factors, `fast_path::Add_Slot_Derivatives` for the assembly

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>

#include "engine/storage/data_model.h"
#include "engine/sums/slot_store.h"

namespace engine {

namespace fast_path {

// The sensitivity classes of the profile parameters: the fast paths' row of the vocabulary.
using Term = Peak_Rows::Fast;

inline constexpr int Max_Term_Entries = 112;
using Term_Entry = Class_Entry<Term>;

// What every point of a reflection's window uses, kept with its overlap slot.
struct Slot_Terms {
    int refl = 0, pat = 0;  // the reflection they belong to; 0 while the slot holds none
    int phase = 0, npr = 0;
    int entries = 0;
    // The number of the slot's list of (parameter, class) entries among the lists met so far
    // (0: none): reflections with the same list take their entries' shares together.
    int list = 0;
    bool inside = false;    // inside the asymmetry range
    bool combined = false;  // the axial-divergence arguments in the combined convention
    float T = 0.0f;         // corrected peak position
    float T_Low = 0.0f;     // the part of it below T's last place (T + T_Low, in double)
    float H = 0.0f, HG = 0.0f, eta = 0.0f;
    // The reflection's window: it adds to the points from `low` to `high` (Window_Of_Reflection).
    float low = 0.0f, high = 0.0f;
    int asym_order = 0;  // the quadrature order of its asymmetry held with its window
    float inv_H = 0.0f, inv_2HG = 0.0f;  // 1 / H and 1 / (2 HG)
    float I = 0.0f;                      // FF CORR
    float q_factor = 0.0f;               // REFS Intensity_Factor times Scale
    float a1 = 0.0f, a2 = 0.0f;          // the axial-divergence arguments
    // The Berar-Baldinozzi sum is b_a Fa + b_b Fb: Asym1 / tan theta + Asym3 / tan 2theta, and
    // Asym2 / tan theta + Asym4 / tan 2theta.
    float b_a = 0.0f, b_b = 0.0f;
    float tan_t = 0.0f, sqrt_S = 0.0f, xi = 0.0f;
    float dH_dHG = 1.0f, dH_dHL = 0.0f, deta_dHG = 0.0f, deta_dHL = 0.0f;
    // The Gaussian or the Lorentzian width was fixed at Fixed_Width (cw_widths.h): nothing
    // reaches the profile through it (inv_2HG is then 0 too).
    bool hg_fixed = false, hl_fixed = false;
    // By the position P before the zero and displacement terms (per degree): the corrected
    // position, and through the Bragg angle HG^2, HL and the two asymmetry coefficients. The
    // nuclear path leaves the Bragg angle's terms at 0 (its cell and wavelength parameters move
    // the peak alone).
    float dT_dP = 1.0f, dHG2_dP = 0.0f, dHL_dP = 0.0f, db_a_dP = 0.0f, db_b_dP = 0.0f;
    // The same of the instrumental parts of the axial-divergence arguments (the intensity
    // factor's change is a part of the cell's and the wavelength's terms that no class scales).
    float da1_dP = 0.0f, da2_dP = 0.0f;
};

// The entries of a slot, apart from the values every point reads first.
using Slot_Entries = Class_Entries<Term, Max_Term_Entries>;

// The slots' columns of DERSTO again, for the point sums: one after the other from slot 1 on,
// `ld` apart (the refined parameters rounded up to sixteen), each on a 64-byte boundary, so that
// the sums read whole cache lines and a window's columns lie together.
struct Column_Ring {
    float* base = nullptr;  // slot 1
    std::ptrdiff_t ld = 0;
    int slots = 0;
};
inline Column_Ring Columns;

inline const float* Slot_Column(int slot) {
    return Columns.base + (slot - 1) * Columns.ld;
}

// The slots 0 .. MaxOVERL, resized only when MaxOVERL changes.
Slot_Terms& Resize_Fast_Slots(int s);
inline Slot_Terms* Fast_Slot_Data = nullptr;
inline Slot_Entries* Fast_Entry_Data = nullptr;
inline int Fast_Slot_Count = 0;

// Slot s (1 .. MaxOVERL); the slots follow MaxOVERL when it changes.
inline Slot_Terms& Fast_Slot(int s) {
    return s >= 0 && s < Fast_Slot_Count && Fast_Slot_Count == std::max(Dimensions.MaxOVERL, 1) + 1
               ? Fast_Slot_Data[s]
               : Resize_Fast_Slots(s);
}

// The overlap slot of reflection r, (r mod MaxOVERL) + 1, and the slot of reflection r + 1.
inline int Next_Slot(int slot) {
    return slot >= std::max(Dimensions.MaxOVERL, 1) ? 1 : slot + 1;
}

// Clears DERIV, empties slot `slot` and returns it, for the peak routine of reflection refl.
Slot_Terms& Begin_Slot(int slot);

// Adds a reflection's term (its derivative by the slot's value, times the slot's multiplier) to
// DERIV at the slot's parameter (nothing when it is not refined) and keeps it with its class.
void Add_Slot_Term(Slot_Terms& st, Slot_Parameter p, float coeff, Term term, int refined);
// The same for a term of the position through the Bragg angle (class Cell or Bragg_Theta), with
// the intensity factor's change on top, ln_LP per degree of 2theta: that part the point takes as
// it is (the cell's term carries 2 dP).
void Add_Bragg_Term(Slot_Terms& st, Slot_Parameter p, float coeff, Term term, float ln_LP,
                    int refined);

// Copies DERIV(1 .. refined) into the slot's column of DERSTO and of the column ring, and numbers
// the slot's list.
void Store_Slot_Terms(int slot, int refined);

// The entries of list number `list`: their count and first entry; a count of -1 when the number
// is not that of a list in use.
struct Entry_List {
    int count = 0;
    const Term_Entry* entry = nullptr;
};
Entry_List Slot_Entry_List(int list);

// The Berar-Baldinozzi factor of a reflection at a point: A with Fa, Fb and the derivative of
// the bracketed sum by z = Delta / H; held at 1.0e-4 (and then fixed) when 1 - sum <= 0.
struct Asym_Factor {
    float A = 1.0f, Fa = 0.0f, Fb = 0.0f, dsum_dz = 0.0f;
    bool held = false;
};
Asym_Factor Calc_Asym_Factor(const Slot_Terms& st, float z);

// The share of a reflection in the point's derivatives: DERIV(n) += DERSTO(n, slot) q f(n), with
// f by the class of each entry and 1 for every other parameter. The point's reflections are
// gathered and summed into DERIV together by Add_Point_Columns, which every point that took
// reflections calls before it reads DERIV.
using Term_Factors = std::array<float, static_cast<std::size_t>(Term::Count)>;

// The point being summed: the columns of its reflections with their terms, and the entries'
// shares, spread over Point_Spread vectors in turn so that successive reflections adding to the
// same parameter do not wait for each other.
inline constexpr int Point_Spread = 4;
struct Point_Column {
    const float* column;
    float q;
};
struct Point_Sums {
    int columns = 0, capacity = 0, stride = 0;
    bool entries = false;
    Point_Column* column = nullptr;
    float* spread = nullptr;  // Point_Spread rows of `stride`
};
inline Point_Sums Point;

// Makes room for `refined` parameters and the ring's slots (the column ring too); forgets the last
// point's columns.
void Begin_Point(int refined);

// The first and last reflection whose windows reach point `point` of pattern `pat`, unpacked
// from its KR code; `last` is -1 where none does or the point is excluded.
struct Point_Reflections {
    int first = 0, last = -1;
};
inline Point_Reflections Reflections_At_Point(int point, int pat) {
    const int maxr = Dimensions.MaxREFLX;
    const int kr = Point_Arrays.KR(point, pat);
    Point_Reflections r;
    if (kr != maxr && maxr > 0) {
        r.first = kr % maxr;
        r.last = (kr / maxr) % maxr;
        if (r.first == 0 || r.last == 0) r.last = -1;
    }
    return r;
}

// The entries' shares of one reflection (Add_Slot_Derivatives without its column).
inline void Add_Slot_Entries(int slot, float q, const Term_Factors& f, int refined) {
    const Slot_Terms& st = Fast_Slot_Data[slot];
    const Slot_Entries& entries = Fast_Entry_Data[slot];
    float* spread = Point.spread + (Point.columns % Point_Spread) * Point.stride;
    for (int k = 0; k < st.entries; ++k) {
        const Term_Entry& e = entries.entry[static_cast<std::size_t>(k)];
        if (e.number <= refined)
            spread[e.number - 1] += q * e.coeff * (f[static_cast<std::size_t>(e.sens)] - 1.0f);
    }
    Point.entries = Point.entries || st.entries > 0;
}

// The column of one reflection (Add_Slot_Derivatives without its entries).
inline void Add_Slot_Column(int slot, float q) {
    if (Point.columns >= Point.capacity) return;  // more reflections than the ring has slots
    Point.column[Point.columns++] = {Slot_Column(slot), q};
}

inline void Add_Slot_Derivatives(int slot, float q, const Term_Factors& f, int refined) {
    Add_Slot_Entries(slot, q, f, refined);
    Add_Slot_Column(slot, q);
}

// DERIV(1 .. refined) += the sum of q[i] DERSTO(., s_i) over the `count` slots s_i that follow each
// other in the ring from `slot` on, at once (the point's other columns wait for
// Add_Point_Columns).
void Add_Ring_Columns(int slot, const float* q, int count, int refined);

// DERIV(1 .. refined) += the sum of q DERSTO(., slot) over the columns Add_Slot_Derivatives
// received since Begin_Point, and the entries' shares.
void Add_Point_Columns(int refined);

// The point's share of the normal equations with weight w and residual e, from its derivatives
// d[0 .. refined): VX(k) += w e d(k) and, over the upper triangle, RJAC(k, m) += w d(k) d(m).
// While a Normal_Equations_Hold lives, the RJAC share is held back for a few points and added for
// them together; otherwise it is added at once.
void Add_Normal_Equations(const float* d, float w, float e, int refined);
// Adds the points held back to RJAC.
void Flush_Normal_Equations();

// The point loop of a pattern holds the RJAC shares back while it runs; the last hold to end
// (also by a stop of the run) adds what is held.
class Normal_Equations_Hold {
  public:
    Normal_Equations_Hold();
    ~Normal_Equations_Hold();
    Normal_Equations_Hold(const Normal_Equations_Hold&) = delete;
    Normal_Equations_Hold& operator=(const Normal_Equations_Hold&) = delete;
};

}  // namespace fast_path

// The point's derivatives of one reflection for the Thompson-Cox-Hastings peaks of the fast paths
// (profile function 7): the width chain through HG and HL, the axial-divergence outputs of the
// work block, the asymmetry factor. c is the reflection's term at the point (its contribution over
// FF CORR), P the axial profile value. Nothing is added when P A <= 1.0e-10.
void Calc_Peak_Width_Derivs(int pat, int refl, int slot, float c, float P,
                            const fast_path::Asym_Factor& as);

// The same for the pseudo-Voigt peaks of profile function 12 on the fast nuclear path, with the
// axial-divergence outputs of the work block (P the axial profile value): the mixing and the
// Gaussian width as the pseudo-Voigt takes them.
void Assign_Profile_Param_Derivs(int pat, int refl, int slot, float c, float P,
                                 const fast_path::Asym_Factor& as);

}  // namespace engine
