#include "engine/cycle/profile_fast_derivs.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/cycle/profile_common.h"
#include "engine/profiles/profile_kernels.h"
#include "engine/profiles/profile_work_block.h"
#include "engine/profiles/vector_math.h"
#include "engine/storage/data_model.h"

namespace engine {

namespace fast_profile {

namespace {

std::vector<Slot_Terms> Slots;

// The blocks of eight below are what GCC and Clang run side by side at -O2; on x86-64 a clone for
// AVX2 is chosen at load time where the processor has it (both do the same operations in the
// same order).
#if defined(__x86_64__) && defined(__has_attribute)
#if __has_attribute(target_clones)
#define MARLINDE_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#endif
#endif
#ifndef MARLINDE_VECTOR_CLONES
#define MARLINDE_VECTOR_CLONES
#endif

// y[0 .. n) += a x[0 .. n).
MARLINDE_VECTOR_CLONES
void add_scaled(float* __restrict y, const float* __restrict x, float a, int n) {
    int i = 0;
    for (; i + 8 <= n; i += 8)
        for (int j = 0; j < 8; ++j) y[i + j] += a * x[i + j];
    for (; i < n; ++i) y[i] += a * x[i];
}

// Over the upper triangle, column by column (each column's rows lie together): with sparse
// derivatives only the rows and columns of the non-zero ones.
MARLINDE_VECTOR_CLONES
void add_upper(float* __restrict rjac, std::ptrdiff_t ld, const float* __restrict d, float w,
               int n) {
    for (int c = 0; c < n; ++c) {
        const float wc = w * d[c];
        if (wc == 0.0f) continue;
        add_scaled(rjac + c * ld, d, wc, c + 1);
    }
}

}  // namespace

void Add_Scaled(float* y, const float* x, float a, int n) {
    add_scaled(y, x, a, n);
}

void Add_Normal_Equations(float w, float e, int refined) {
    auto& pa = Parameter_Arrays;
    if (refined <= 0) return;
    const float* d = pa.DERIV.data();
    float* vx = pa.VX.data();
    float* rjac = pa.RJAC.data();
    const std::ptrdiff_t ld = pa.RJAC.extent(1);
    // The columns of the non-zero derivatives; the list keeps its room from point to point.
    static std::vector<int> nonzero;
    if (static_cast<int>(nonzero.size()) < refined)
        nonzero.resize(static_cast<std::size_t>(refined));
    int count = 0;
    for (int k = 0; k < refined; ++k) {
        if (d[k] == 0.0f) continue;
        vx[k] += e * (w * d[k]);
        nonzero[static_cast<std::size_t>(count++)] = k;
    }
    if (count * 2 > refined) {
        add_upper(rjac, ld, d, w, refined);
        return;
    }
    for (int b = 0; b < count; ++b) {
        const int c = nonzero[static_cast<std::size_t>(b)];
        const float wc = w * d[c];
        float* col = rjac + c * ld;
        for (int a = 0; a <= b; ++a) {
            const int r = nonzero[static_cast<std::size_t>(a)];
            col[r] += wc * d[r];
        }
    }
}

Slot_Terms& Fast_Slot(int s) {
    const std::size_t need = static_cast<std::size_t>(std::max(Dimensions.MaxOVERL, 1)) + 1;
    if (Slots.size() != need) Slots.assign(need, {});
    return Slots[static_cast<std::size_t>(std::clamp(s, 0, static_cast<int>(need) - 1))];
}

Slot_Terms& Begin_Slot(int slot) {
    auto& deriv = Parameter_Arrays.DERIV;
    std::fill(deriv.data(), deriv.data() + deriv.size(), 0.0f);
    Slot_Terms& st = Fast_Slot(slot);
    st.refl = 0;
    st.entries = 0;
    return st;
}

void Add_Slot_Term(Slot_Terms& st, int number, float coeff, Term term, int refined) {
    if (number <= 0 || number > refined) return;
    Parameter_Arrays.DERIV(number) += coeff;
    if (term != Term::Unit && st.entries < Max_Term_Entries)
        st.entry[static_cast<std::size_t>(st.entries++)] = {number - 1, term, coeff};
}

void Store_Slot_Terms(int slot, int refined) {
    const float* d = Parameter_Arrays.DERIV.data();
    std::copy(d, d + refined, &Overlap_Arrays.DERSTO(1, slot));
}

Asym_Factor Calc_Asym_Factor(const Slot_Terms& st, float z) {
    Asym_Factor a;
    const float e = vector_math::exp_minus(z * z, 87.0f);
    a.Fa = 2.0f * z * e;
    a.Fb = a.Fa * (4.0f * z * z - 3.0f);
    const float dFa = 2.0f * e * (1.0f - 2.0f * z * z);
    const float dFb = dFa * (4.0f * z * z - 3.0f) + a.Fa * 8.0f * z;
    a.A = 1.0f - (st.b_a * a.Fa + st.b_b * a.Fb);
    a.dsum_dz = st.b_a * dFa + st.b_b * dFb;
    if (!(a.A > 0.0f)) {
        a.A = 1.0e-4f;
        a.held = true;
        a.dsum_dz = 0.0f;
    }
    return a;
}

void Add_Slot_Derivatives(int slot, float q, const Term_Factors& f, int refined) {
    const Slot_Terms& st = Fast_Slot(slot);
    float* D = Parameter_Arrays.DERIV.data();
    const float* row = &Overlap_Arrays.DERSTO(1, slot);
    add_scaled(D, row, q, refined);
    for (int k = 0; k < st.entries; ++k) {
        const Term_Entry& e = st.entry[static_cast<std::size_t>(k)];
        D[e.index] += q * e.coeff * (f[static_cast<std::size_t>(e.term)] - 1.0f);
    }
}

}  // namespace fast_profile

namespace {

using namespace fast_profile;

// The relative derivatives of a reflection's contribution at the point: by its width, its
// position, its mixing and the two axial-divergence arguments.
struct Relative {
    float H = 0.0f, x0 = 0.0f, eta = 0.0f, S = 0.0f, D = 0.0f;
};

// The Berar-Baldinozzi factor's own share, through z = Delta / H.
void add_asymmetry(const Slot_Terms& st, const Asym_Factor& as, Relative& r) {
    if (!st.inside || as.held) return;
    const float k = as.dsum_dz / (as.A * st.H);
    r.x0 += k;
    r.H += k * Profile_Work.Delta / st.H;
}

Relative axial_relative(float P) {
    const auto& w = Profile_Work;
    return {w.dP_dH / P, w.dP_dx0 / P, w.dP_deta / P, w.dP_dasym1 / P, w.dP_dasym2 / P};
}

// Every class but those of the widths; theta is the relative derivative through the widths'
// dependence on the Bragg angle, per degree of P.
void common_factors(const Slot_Terms& st, const Relative& r, const Asym_Factor& as, float theta,
                    Term_Factors& f) {
    const auto at = [&f](Term t) -> float& { return f[static_cast<std::size_t>(t)]; };
    const bool moving = st.inside && !as.held;
    at(Term::Unit) = 1.0f;
    at(Term::Position) = r.x0;
    at(Term::Bragg) = r.x0 * st.dT_dP;
    if (moving) theta -= (st.db_a_dP * as.Fa + st.db_b_dP * as.Fb) / as.A;
    at(Term::Bragg_Theta) = at(Term::Bragg) + theta;
    at(Term::Cell) = 0.5f * at(Term::Bragg_Theta);
    at(Term::Asym_A) = moving ? as.Fa / as.A : 0.0f;
    at(Term::Asym_B) = moving ? as.Fb / as.A : 0.0f;
    at(Term::Axial_S) = r.S;
    at(Term::Axial_D) = r.D;
    at(Term::Mixing) = r.eta;
}

}  // namespace

void Calc_Peak_Width_Derivs(int /*pat*/, int /*refl*/, int slot, float c, float P,
                            const Asym_Factor& as) {
    if (!(P * as.A > 1.0e-10f)) return;
    const Slot_Terms& st = Fast_Slot(slot);
    Relative r = axial_relative(P);
    add_asymmetry(st, as, r);
    // The mixing follows the widths: eta(HL / H).
    const float g = st.HG > 0.0f ? (r.H * st.dH_dHG + r.eta * st.deta_dHG) / st.HG : 0.0f;
    const float l = r.H * st.dH_dHL + r.eta * st.deta_dHL;
    Term_Factors f{};
    common_factors(st, r, as, 0.5f * g * st.dHG2_dP + l * st.dHL_dP, f);
    const auto at = [&f](Term t) -> float& { return f[static_cast<std::size_t>(t)]; };
    const float xi = st.xi;
    at(Term::Width) = 0.5f * g;
    at(Term::Lorentz) = l;
    at(Term::Lorentz_Tan) = l * st.tan_t;
    at(Term::Strain) =
        (st.sqrt_S > 0.0f ? xi * l / st.sqrt_S : 0.0f) + (1.0f - xi) * (1.0f - xi) * st.tan_t * g;
    at(Term::LorStr) = l + (xi - 1.0f) * st.sqrt_S * st.tan_t * g;
    Add_Slot_Derivatives(slot, c, f, profile::Refined_Count());
}

void Assign_Profile_Param_Derivs(int /*pat*/, int /*refl*/, int slot, float c, float P,
                                 const Asym_Factor& as) {
    if (!(P * as.A > 1.0e-10f)) return;
    const Slot_Terms& st = Fast_Slot(slot);
    Relative r;
    if (st.npr == 5) {
        const float H = st.H, delta = Profile_Work.Delta;
        const float x2 = (delta / H) * (delta / H);
        const float ratio = Profile_Work.PV_Deriv_Ratio;
        r.H = (2.0f * ratio * x2 - 1.0f) / H;
        r.x0 = ratio * 2.0f * delta / (H * H);
        r.eta = Calc_PV_Eta_Deriv(x2) / P;
    } else {
        r = axial_relative(P);
    }
    add_asymmetry(st, as, r);
    const float width = st.HG > 0.0f ? r.H / (2.0f * st.HG) : 0.0f;
    Term_Factors f{};
    common_factors(st, r, as, width * st.dHG2_dP, f);
    f[static_cast<std::size_t>(Term::Width)] = width;
    Add_Slot_Derivatives(slot, c, f, profile::Refined_Count());
}

}  // namespace engine
