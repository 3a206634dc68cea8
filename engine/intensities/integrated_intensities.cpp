/*
 * Calculates the intensities of phases refined against integrated data and feeds their
 * observations to the least-squares normal matrix. For each reflection a dispatcher on the phase
 * kind calls the nuclear, magnetic or combined structure-factor routine, which returns an
 * intensity and leaves derivatives in the shared DERIV array. The pattern loop then applies
 * extinction and scale, adds any half-wavelength partner, and accumulates the terms until an
 * observation closes the group. DERIV is reused by each calculation, so it must be cleared before
 * a call and collected before the next. File-level variables carry the magnetic-domain shares from
 * the calculation up to the first-cycle listing, so reflection calls must run one after another.
 */
#include "engine/intensities/integrated_intensities.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "engine/data/integrated_file.h"
#include "engine/intensities/flipping_ratio.h"
#include "engine/intensities/integrated_sets.h"
#include "engine/intensities/observation_weights.h"
#include "engine/intensities/parameter_slots.h"
#include "engine/intensities/sxtal_extinction.h"
#include "engine/io/run_io.h"
#include "engine/rigid_bodies/rigid_groups.h"
#include "engine/storage/data_model.h"
#include "engine/structure/crystal_sf.h"
#include "engine/structure/magnetic_basis_sf.h"
#include "engine/structure/magnetic_sf.h"
#include "engine/structure/modulated_sf.h"
#include "engine/sums/profile_fast_derivs.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"

namespace engine {

namespace {

using quarnel::IVec3;
using quarnel::Vec3;

using namespace parameter_slots;

// The magnetic structure-factor routine a phase takes: helices (Hel 2), basis functions
// (Isy -2) or moments given atom by atom. The last two have fast forms that read the magnetic
// form factors from the atom-by-reflection table.
enum class Magnetic_Routine { Helix, Basis, Moments };

// The helix test comes first and wins over basis functions. Without with_helix, as for the
// fundamental reflections of kind 10, a phase with Hel 2 goes on to the Isy test and takes basis
// functions or moments.
Magnetic_Routine magnetic_routine(int ph, bool with_helix) {
    if (with_helix && Phase_Flags.Hel(ph) == 2) return Magnetic_Routine::Helix;
    if (Phase_Flags.Isy(ph) == -2) return Magnetic_Routine::Basis;
    return Magnetic_Routine::Moments;
}

// The arguments of one structure-factor call, bundled so that the domain and chirality loops can
// repeat it with different options. H is a reference, so the vector must outlive the Call.
struct Call {
    int pat, j, ph, Nsym, Nat, offset, Cen;
    const Vec3& H;
    float s2;
    // The highest slot of the atom-by-reflection table the fast forms read, or 0 for the
    // refinement forms.
    int table_top = 0;
};

float magnetic_call(const Call& c, Magnetic_Routine routine, const Magnetic_SF_Options& opt) {
    float r = 0.0f;
    // Helices have no table form here: for them table_top is ignored and the same routine serves
    // both entry points.
    const bool table = c.table_top >= 1;
    switch (routine) {
        case Magnetic_Routine::Helix:
            Calc_Magnetic_SF_Helix(c.pat, c.j, c.ph, c.Nsym, c.Nat, c.offset, c.Cen, c.H, c.s2, r,
                                   opt);
            break;
        case Magnetic_Routine::Basis:
            if (table)
                Calc_Magnetic_SF_SA(c.pat, c.table_top, c.j, c.ph, c.Nsym, c.Nat, c.offset, c.Cen,
                                    c.H, c.s2, r, opt);
            else
                Calc_Magnetic_SF_Basis(c.pat, c.j, c.ph, c.Nsym, c.Nat, c.offset, c.Cen, c.H, c.s2,
                                       r, opt);
            break;
        case Magnetic_Routine::Moments:
            if (table)
                Calc_Moment_SF_SA(c.pat, c.table_top, c.j, c.ph, c.Nsym, c.Nat, c.offset, c.Cen,
                                  c.H, c.s2, r, opt);
            else
                Calc_Magnetic_SF(c.pat, c.j, c.ph, c.Nsym, c.Nat, c.offset, c.Cen, c.H, c.s2, r,
                                 opt);
            break;
    }
    return r;
}

// The intensities of each magnetic domain (then of each opposite-chirality domain) of the last
// call that summed a domain set, for the magnetic-domain list of the first cycle.
std::vector<float> Domain_Values;
// Tells domain values of the present reflection from none at all: kinds and branches that do not
// sum a domain set through full_magnetic leave it false, and the listing then stops after the
// magnetic total.
bool Domain_Values_Set = false;
constexpr int Domain_List_Unit = 30;

// The magnetic part with chirality mixing and magnetic domains.
float full_magnetic(const Call& c, Magnetic_Routine routine, bool domains) {
    const auto& pf = Phase_Flags;
    const int set = domains ? pf.Mag_Domain_Set(c.ph) : 0;
    // A set number outside 1 to Max_Mag_Domain_Sets means no domains. Chirality is then a
    // two-state mixture with fraction x of the reversed form: with I1 = 80, I2 = 40 and x = 0.25
    // the result is 70, and the derivative by x is I2 - I1 = -40.
    if (set < 1 || set > Max_Mag_Domain_Sets) {
        if (!pf.Chirality_Flag(c.ph)) return magnetic_call(c, routine, {});
        const float I1 = magnetic_call(c, routine, {});
        Magnetic_SF_Options opposite;
        opposite.reverse_imaginary = true;
        const float I2 = magnetic_call(c, routine, opposite);
        const float x = slot_value(c.ph, phase_slot::Chir_frac, c.pat);
        const int n = slot_number(c.ph, phase_slot::Chir_frac, c.pat);
        if (valid_number(n)) deriv(n) += I2 - I1;
        return (1.0f - x) * I1 + x * I2;
    }
    const Mag_Domain_Set_Record& ds = pf.Mag_Domain_Sets(set);
    // The count is limited to the size of the arrays, which are indexed from 1. With a count of 0
    // the loops do not run and the result is 0.
    const int nd = std::clamp(ds.Domain_Count, 0, Max_Mag_Domains);
    std::array<float, Max_Mag_Domains + 1> I{}, Ic{};
    float sum = 0.0f;
    for (int k = 1; k <= nd; ++k) {
        Magnetic_SF_Options opt;
        opt.domain = ds.Operators(k);
        if (ds.Twin) opt.domain_kind = 'T';
        // Translations are passed on for the moment routine alone; basis functions and helices
        // ignore those of the set.
        if (ds.Translation && routine == Magnetic_Routine::Moments) opt.translation = ds.Translations(k);
        I[k] = magnetic_call(c, routine, opt);
        sum += ds.Populations(1, k) * I[k];
        if (ds.Chirality) {
            opt.reverse_imaginary = true;
            Ic[k] = magnetic_call(c, routine, opt);
            sum += ds.Populations(2, k) * Ic[k];
        }
    }
    Domain_Values.assign(I.begin() + 1, I.begin() + 1 + nd);
    if (ds.Chirality)
        Domain_Values.insert(Domain_Values.end(), Ic.begin() + 1, Ic.begin() + 1 + nd);
    Domain_Values_Set = true;
    // The last population counts as what the others leave, so raising population k lowers the last
    // one equally and the derivative is a difference. Two domains of 100 and 60 give 40 for the
    // first. With chirality the dependent one is the opposite-chirality part of the last domain,
    // hence Ic[nd]. The sum above takes the stored populations as they stand and does not
    // renormalise them.
    for (int k = 1; k <= nd; ++k) {
        const int n1 = static_cast<int>(ds.Population_Numbers(1, k));
        const int n2 = static_cast<int>(ds.Population_Numbers(2, k));
        if (!ds.Chirality) {
            if (k < nd && valid_number(n1)) deriv(n1) += I[k] - I[nd];
        } else {
            if (valid_number(n1)) deriv(n1) += I[k] - Ic[nd];
            if (valid_number(n2)) deriv(n2) += Ic[k] - Ic[nd];
        }
    }
    return sum;
}

// Clears DERIV over the refined parameters.
void clear_deriv(int npar) {
    for (int i = 1; i <= npar; ++i) deriv(i) = 0.0f;
}

// Returns (sin(theta)/lambda)^2, which is 1/(4 d^2). The cross terms carry no factor 2, so D, E
// and F must already contain it. For A = B = C = 1/16 and the others 0, reflection 2 0 0 has 1/d^2
// = 0.25 and gives 0.0625.
float s_squared(const float (&M)[6], const Vec3& H) {
    // M = (A, B, C, D, E, F): 1/d^2 = A h^2 + B k^2 + C l^2 + D kl + E hl + F hk.
    return 0.25f * (M[0] * H(1) * H(1) + M[1] * H(2) * H(2) + M[2] * H(3) * H(3) +
                    M[3] * H(2) * H(3) + M[4] * H(1) * H(3) + M[5] * H(1) * H(2));
}

// The multipliers of one phase: the plain scale of each code, or the twin scale times the
// domain fractions, and where their derivatives go.
struct Multipliers {
    // Without twinning the flag is all that is used, and scales are looked up by code at each
    // call. The fraction arrays are indexed by domain from 1, entry 0 unused.
    bool twin = false;
    int domains = 0;
    float S1 = 1.0f;
    int nS = 0;
    std::array<float, 25> fraction{};
    std::array<int, 25> fraction_number{};
};

Multipliers phase_multipliers(int ph, int pat, bool twin) {
    Multipliers m;
    m.twin = twin;
    if (!twin) return m;
    // The twin scale takes the slot of code 1, so the fraction of domain d sits in the slot of
    // code d + 1. The last domain has no slot: fractions 0.5 and 0.3 leave 0.2 for the third. Its
    // parameter number stays 0, so it is not refined by itself.
    m.domains = std::clamp(Phase_Flags.N_Domains(ph), 1, 24);
    m.S1 = slot_value(ph, Scale_Slot(1), pat);
    m.nS = slot_number(ph, Scale_Slot(1), pat);
    float others = 0.0f;
    for (int d = 1; d < m.domains; ++d) {
        m.fraction[d] = slot_value(ph, Scale_Slot(d + 1), pat);
        m.fraction_number[d] = slot_number(ph, Scale_Slot(d + 1), pat);
        others += m.fraction[d];
    }
    m.fraction[m.domains] = 1.0f - others;
    m.fraction_number[m.domains] = 0;
    return m;
}

float multiplier(const Multipliers& m, int ph, int pat, int code) {
    // The sign of a code is dropped and its size limited to 24. In a twin, code 0 counts as domain
    // 1 and a code beyond the number of domains as the last one.
    code = std::clamp(std::abs(code), 0, 24);
    if (!m.twin) return slot_value(ph, Scale_Slot(code), pat);
    return m.S1 * m.fraction[std::clamp(code, 1, m.domains)];
}

// The scale (or twin) derivatives of a term of intensity I under code `code`.
void scale_derivatives(const Multipliers& m, int ph, int pat, int code, float I) {
    code = std::clamp(std::abs(code), 0, 24);
    if (!m.twin) {
        const int n = slot_number(ph, Scale_Slot(code), pat);
        if (valid_number(n)) deriv(n) = I;
        return;
    }
    const int d = std::clamp(code, 1, m.domains);
    if (valid_number(m.nS)) deriv(m.nS) = m.fraction[d] * I;
    if (d == m.domains) {
        for (int e = 1; e < m.domains; ++e)
            if (valid_number(m.fraction_number[e])) deriv(m.fraction_number[e]) -= m.S1 * I;
    } else if (valid_number(m.fraction_number[d])) {
        deriv(m.fraction_number[d]) += m.S1 * I;
    }
}

// The extinction of slot j, with the structural derivatives of FF (all but those of the
// extinction parameters, which the correction sets) carried through the correction's own
// dependence on FF.
void extinction_call(int pat, int j, int q, const Vec3& H, float s2, float lambda, float F,
                     int npar, const std::array<int, 7>& ext_numbers) {
    // The corrected intensity is F * y(F), and its derivative is y * dF * (1 + F * dln(y)/dF).
    // Only the bracket is applied here; the caller multiplies by y, the CORR of the slot. With F =
    // 100 and a slope of -0.002 the factor is 0.8.
    Calc_Sxtal_Extinction(pat, j, q, H, s2, lambda);
    const float k = 1.0f + F * Extinction_Log_Slope;
    if (k == 1.0f) return;
    for (int i = 1; i <= npar; ++i) {
        if (std::find(ext_numbers.begin(), ext_numbers.end(), i) != ext_numbers.end()) continue;
        deriv(i) *= k;
    }
}

void integrated_pattern(int pat, int npar, bool twin) {
    auto& ra = Reflection_Arrays;
    auto& pa = Parameter_Arrays;
    const auto& pb = Pattern_Block;
    const auto& pf = Phase_Flags;
    // Limits the parameter count to the smallest extent of the arrays it indexes, so that the
    // loops over DERIV and the matrix stay within bounds.
    npar = std::clamp(
        npar, 0,
        std::min({pa.DERIV.extent(1), pa.VX.extent(1), pa.RJAC.extent(1), pa.RJAC.extent(2)}));
    // The group accumulator, indexed from 1 like the parameters.
    std::vector<float> acc(static_cast<std::size_t>(npar) + 1, 0.0f);
    // The normal matrix takes the observations in groups, as the profile points do.
    fast_path::Normal_Equations_Hold hold;
    int offset = 0;
    // The offset of a phase's atoms is the sum of the atom counts before it. It is advanced in the
    // loop header, before q, so that phases skipped by continue are counted too.
    for (int q = 1; q <= pf.Nph; offset += pf.Nat(q), ++q) {
        if (std::abs(pb.Irf(q, pat)) != 4) continue;
        int first = 0, last = 0;
        if (!Integrated_Phase_Slots(pat, q, first, last)) continue;
        const Integrated_Phase_Data& d = Int_Data(q, pat);
        float M[6];
        for (int k = 0; k < 6; ++k) M[k] = slot_value(q, phase_slot::Cell_A + k, pat);
        const float c = slot_value(q, phase_slot::Lamb1_2, pat);
        const int nc = slot_number(q, phase_slot::Lamb1_2, pat);
        // A half-wavelength fraction that is refined but now zero still needs the partner's
        // intensity, since its derivative is that intensity.
        const bool half = nc != 0 || c > 1.0e-4f;
        const bool flips = std::abs(pf.Jbt(q)) == 10 && d.Itypdata == 2;
        const bool clusters = d.iPow != 0;
        const Multipliers mult = phase_multipliers(q, pat, twin);
        const int Nsym = pf.Nsym(q), Nat = pf.Nat(q), Cen = pf.Cen(q);
        const float rmub = pb.Rmub(q, pat);
        std::array<int, 7> ext_numbers{};
        for (int e = 0; e < 7; ++e) ext_numbers[e] = slot_number(q, phase_slot::Ext1 + e, pat);
        // Each phase starts with an empty group, so members left without a closing observation do
        // not spill into the next phase.
        std::fill(acc.begin(), acc.end(), 0.0f);
        double G = 0.0;
        int t = 0;
        for (int j = first; j >= last; --j) {
            int h = 0, k = 0, l = 0;
            Unpack_Integrated_Code(ra.IREFS(j, pat), h, k, l);
            Vec3 H{{float(h), float(k), float(l)}};
            const int iv = ra.IHKL(j, pat);
            // A satellite is calculated at H plus its propagation vector, while ih keeps the
            // integer indices of the parent reflection.
            if (iv > 0)
                for (int a = 1; a <= 3; ++a) H(a) += pf.Kvec_Values(q, a, iv);
            const float s2 = s_squared(M, H);
            const IVec3 ih{{h, k, l}};
            clear_deriv(npar);
            double main = 0.0, partner = 0.0;
            float s = 0.0f;
            const int code = ra.ICOD(j, pat);
            const float lambda = pb.Jtyp(q, pat) == -1
                                     ? ra.REFS(j, refs_column::integrated::Wavelength, pat)
                                     : d.Lambda;
            // Code 0 marks a slot with no contribution at the main wavelength. Its FF is 0, and a
            // partner, if there is one, takes its multiplier from the code in IWW.
            if (code != 0) {
                float F = 0.0f;
                Calc_Integrated_Reflection(pat, j, q, Nsym, Nat, offset, Cen, ih, H, s2, F);
                // FF is stored before the extinction call, which is handed the slot and not the
                // intensity.
                ra.FF(j, pat) = F;
                // A flipping ratio has no scale, and its extinction is already inside R, so both
                // multipliers are 1 and no scale derivative is set.
                if (flips) {
                    ra.CORR(j, pat) = 1.0f;
                    s = 1.0f;
                } else {
                    s = multiplier(mult, q, pat, code);
                    extinction_call(pat, j, q, H, s2, lambda, F, npar, ext_numbers);
                    for (int i = 1; i <= npar; ++i) deriv(i) *= s;
                    scale_derivatives(mult, q, pat, code, F);
                }
                const float corr = ra.CORR(j, pat);
                for (int i = 1; i <= npar; ++i) acc[i] += deriv(i) * corr;
                main = double(s) * F * corr;
            } else {
                ra.FF(j, pat) = 0.0f;
                ra.CORR(j, pat) = 1.0f;
                if (half) s = multiplier(mult, q, pat, Point_Arrays.IWW(j, pat));
            }
            const int iww = Point_Arrays.IWW(j, pat);
            if (half && iww != 0) {
                // Partners are found by counting the reflections with a nonzero IWW in the order
                // of this loop, so a change of that order, or a skipped count, would pair later
                // reflections with the wrong slots.
                ++t;
                const int jp = Lambda2_Partner_Slot(pat, t);
                if (jp >= 1) {
                    // Doubling H, propagation vector included, makes s2 four times as large. With
                    // half the wavelength this is the same scattering angle, which is why both
                    // contributions fall on one observation.
                    const Vec3 H2{{2 * H(1), 2 * H(2), 2 * H(3)}};
                    const IVec3 ih2{{2 * h, 2 * k, 2 * l}};
                    const float s2h = s_squared(M, H2);
                    // The main term's derivatives are already in acc, so DERIV can be cleared and
                    // reused for the partner.
                    clear_deriv(npar);
                    float F2 = 0.0f;
                    Calc_Integrated_Reflection(pat, j, q, Nsym, Nat, offset, Cen, ih2, H2, s2h, F2);
                    ra.FF(jp, pat) = F2;
                    extinction_call(pat, jp, q, H2, s2h, 0.5f * lambda, F2, npar, ext_numbers);
                    for (int i = 1; i <= npar; ++i) deriv(i) *= s;
                    scale_derivatives(mult, q, pat, code != 0 ? code : iww, F2);
                    const float corr2 = ra.CORR(jp, pat);
                    for (int i = 1; i <= npar; ++i) acc[i] += deriv(i) * corr2 * c;
                    // The partner enters as c * s * F2 * corr2, so the derivative by the fraction
                    // c is the same product without c.
                    if (nc >= 1 && nc <= npar) acc[nc] += F2 * s * corr2;
                    partner = double(s) * c * F2 * corr2;
                }
            }
            G += main + partner;
            const float Fo = ra.FOBS(j, pat), sig = ra.SIGM(j, pat);
            // A slot below Rmub sigmas closes no observation. In cluster data a negative value
            // keeps the sums running: members with -1, -1 and 250 are fitted as one observation of
            // 250 against the sum of all three. Otherwise the group is discarded; with Rmub 3 and
            // sigma 5, a value of 12 is left out. The member that carries the observed value must
            // come last in loop order.
            if (Fo < rmub * sig) {
                // Negative values mark the members of a powder cluster; in single-crystal data
                // they are observations like the others, here below the threshold.
                if (!(clusters && Fo < 0.0f)) {
                    std::fill(acc.begin(), acc.end(), 0.0f);
                    G = 0.0;
                }
                continue;
            }
            float V = 0.0f, Q = 1.0f;
            // The variance may depend on the calculated value, so it is taken once G holds the
            // whole group. Sigma and sin(theta)/lambda are those of the closing slot.
            Observation_Variance(pat, q, j, Fo, static_cast<float>(G), V, Q);
            if (pb.Rmuc(q, pat) > 0.9f && d.Sxtal_Chi2 > 0.1f) V *= d.Sxtal_Chi2;
            // The floor keeps the weight finite where the scheme gives a variance of zero.
            V = std::max(V, 1.0e-10f);
            const double W = double(Q) * pb.Rmua(q, pat) * pb.W_PAT(pat) / V;
            // The accumulator is indexed from 1, so the first parameter is at data() + 1. The
            // group enters the matrix as one residual, Fo minus the summed intensity.
            fast_path::Add_Normal_Equations(acc.data() + 1, static_cast<float>(W),
                                            static_cast<float>(Fo - G), npar);
            std::fill(acc.begin(), acc.end(), 0.0f);
            G = 0.0;
        }
    }
    // Written after all phases, so one message serves the pass however many reflections raise the
    // flag.
    if (Extinction_Warning) Write_Message(Extinction_Warning_Text);
}

}  // namespace

// Code 0, and any negative code passed in directly, falls back to slot 1; codes above 24 share the
// slot of 24. Callers that accept signed codes take the absolute value first.
int Scale_Slot(int c) {
    c = std::clamp(c, 0, 24);
    return c == 0 ? 1 : Scale_Factor_Slot(c);
}

// The magnetic parts occupy the last MaxREFLX entries of BK: with MaxPOINT 1000 and MaxREFLX 200,
// slot 1 is entry 801 and slot 200 is entry 1000. j must lie within 1 to MaxREFLX, and other data
// in BK must stay below this tail.
float& Magnetic_Store(int j, int pat) {
    return Point_Arrays.BK(Dimensions.MaxPOINT - Dimensions.MaxREFLX + j, pat);
}

void Observation_Variance(int pat, int ph, int slot, float Fo, float G, float& V, float& q) {
    const auto& ra = Reflection_Arrays;
    const float sig = ra.SIGM(slot, pat);
    const Observation_Weight<float> w =
        Scheme_Weight<float>(Pattern_Block.Iwg(pat), Point_Arrays.WGHT(pat),
                             {Fo, G, sig * sig, Int_Data(ph, pat).Mean_Variance,
                              ra.REFS(slot, refs_column::integrated::Sin_Theta_Lambda, pat)},
                             Fit_Weighting);
    V = w.V;
    q = w.q;
}

namespace {

// The magnetic part of the call, kept in the slot's magnetic store.
bool Magnetic_Written = false;
// Values go through here rather than straight to Magnetic_Store, so that the listing knows the
// slot was filled by the present call and does not print an older value.
void store_magnetic(int slot, int pat, float value) {
    Magnetic_Store(slot, pat) = value;
    Magnetic_Written = true;
}

void integrated_reflection(int pat, int slot, int ph, int Nsym, int Nat, int offset, int Cen,
                           const quarnel::IVec3& ih, const quarnel::Vec3& H, float s2,
                           float& result, int table_top) {
    const auto& pf = Phase_Flags;
    const auto& ra = Reflection_Arrays;
    const Call c{pat, slot, ph, Nsym, Nat, offset, Cen, H, s2, table_top};
    const int jbt = pf.Jbt(ph);
    const int iv = ra.IHKL(slot, pat);
    // The result is set to 0 first, so an unknown phase kind contributes nothing.
    result = 0.0f;
    switch (jbt) {
        case 0:
            Calc_Crystal_SF(pat, slot, ph, Nsym, Nat, offset, Cen, H, s2, result);
            return;
        case 4:
            Apply_Rigid_Groups(pat, slot, ph, Nsym, Nat, offset, Cen, H, s2, result);
            return;
        case 5:
        case -5:
            Calc_SF_Jbt5(pat, slot, ph, Nsym, Nat, offset, Cen, ih, H, s2, result);
            store_magnetic(slot, pat, result);
            return;
        case 6:
        case -6:
            Calc_SF_Jbt6(pat, slot, ph, Nsym, Nat, offset, Cen, H, s2, result);
            return;
        case 1:
        case -1:
            result = full_magnetic(c, magnetic_routine(ph, true), true);
            store_magnetic(slot, pat, result);
            return;
        case 10:
        case -10: {
            if (Int_Data(ph, pat).Itypdata == 2) {
                Calc_Flip_Ratio_SF(pat, slot, ph, Nsym, Nat, offset, Cen, H, s2, result);
                return;
            }
            // A fundamental reflection adds nuclear and magnetic intensities. The nuclear part is
            // skipped when neither the main nor the half-wavelength code is positive. Satellites
            // fall through to the purely magnetic calculation below.
            if (iv == 0) {
                float nuclear = 0.0f;
                if (ra.ICOD(slot, pat) >= 1 || Point_Arrays.IWW(slot, pat) >= 1)
                    Calc_Crystal_SF(pat, slot, ph, Nsym, Nat, offset, Cen, H, s2, nuclear);
                float magnetic = 0.0f;
                if ((pf.MagMat(ph) >= 1 && pf.Nvk(ph) == 0) || pf.Mag_Symbol_Flag(ph) != 0) {
                    const Magnetic_Routine routine = magnetic_routine(ph, false);
                    const int set = pf.Mag_Domain_Set(ph);
                    if (set < 1 || set > Max_Mag_Domain_Sets) {
                        magnetic = magnetic_call(c, routine, {});
                    } else {
                        const Mag_Domain_Set_Record& ds = pf.Mag_Domain_Sets(set);
                        // Fundamental reflections use the first population of each domain, without
                        // opposite-chirality parts or population derivatives, unlike
                        // full_magnetic.
                        for (int k = 1; k <= std::clamp(ds.Domain_Count, 0, Max_Mag_Domains); ++k) {
                            Magnetic_SF_Options opt;
                            opt.domain = ds.Operators(k);
                            if (ds.Translation && routine == Magnetic_Routine::Moments)
                                opt.translation = ds.Translations(k);
                            magnetic += ds.Populations(1, k) * magnetic_call(c, routine, opt);
                        }
                    }
                    store_magnetic(slot, pat, magnetic);
                }
                result = nuclear + magnetic;
                return;
            }
            result = full_magnetic(c, magnetic_routine(ph, true), true);
            store_magnetic(slot, pat, result);
            return;
        }
        case 15:
        case -15: {
            float nuclear = 0.0f;
            Calc_SF_Jbt15(pat, slot, ph, Nsym, Nat, offset, Cen, H, s2, nuclear);
            float magnetic = 0.0f;
            // The flag is kept by propagation vector, numbered from 1, so a fundamental reflection
            // with iv 0 reads the entry of the first vector.
            if (pf.K_Magnetic_Flag(ph, std::clamp(iv, 1, N_EQ)) == 1 && pf.MagMat(ph) > 0) {
                magnetic = full_magnetic(c, Magnetic_Routine::Moments, false);
                store_magnetic(slot, pat, magnetic);
            }
            result = nuclear + magnetic;
            return;
        }
        default:
            return;
    }
}

}  // namespace

namespace {

void integrated_reflection_listed(int pat, int slot, int ph, int Nsym, int Nat, int offset,
                                  int Cen, const quarnel::IVec3& ih, const quarnel::Vec3& H,
                                  float s2, float& result, int table_top) {
    // Resets what the previous reflection left, so that the list cannot show its domains or
    // magnetic part for this one.
    Domain_Values.clear();
    Domain_Values_Set = false;
    Magnetic_Written = false;
    integrated_reflection(pat, slot, ph, Nsym, Nat, offset, Cen, ih, H, s2, result, table_top);
    const int set = Phase_Flags.Mag_Domain_Set(ph);
    // The first cycle lists the share of every magnetic domain.
    if (set >= 1 && set <= Max_Mag_Domain_Sets && Pattern_Block.Hkl(pat) == 10 &&
        Run_Controls.Current_Cycle == 1 && quarnel::runtime::Unit_Is_Open(Domain_List_Unit)) {
        // A row holds the three indices with any propagation vector added, the magnetic total (0
        // if none was stored), then the domains, those of opposite chirality last.
        std::vector<float> values{H(1), H(2), H(3),
                                  Magnetic_Written ? Magnetic_Store(slot, pat) : 0.0f};
        if (Domain_Values_Set)
            values.insert(values.end(), Domain_Values.begin(), Domain_Values.end());
        quarnel::runtime::Write_Formatted(Domain_List_Unit, "(3f7.2,48f10.4)", values);
    }
}

}  // namespace

void Calc_Integrated_Reflection(int pat, int slot, int ph, int Nsym, int Nat, int offset, int Cen,
                                const quarnel::IVec3& ih, const quarnel::Vec3& H, float s2,
                                float& result) {
    // A table top of 0 selects the refinement forms of the magnetic routines.
    integrated_reflection_listed(pat, slot, ph, Nsym, Nat, offset, Cen, ih, H, s2, result, 0);
}

void Calc_Integrated_Reflection_From_Table(int pat, int top, int slot, int ph, int Nsym, int Nat,
                                           int offset, int Cen, const quarnel::IVec3& ih,
                                           const quarnel::Vec3& H, float s2, float& result) {
    // The top is raised to at least 1, because 0 would switch back to the refinement forms.
    integrated_reflection_listed(pat, slot, ph, Nsym, Nat, offset, Cen, ih, H, s2, result,
                                 std::max(top, 1));
}

void Calc_Integrated_Intensities(int pat, int nref) {
    integrated_pattern(pat, nref, false);
}

void Calc_Integrated_Intensities_Twin(int pat, int nref) {
    integrated_pattern(pat, nref, true);
}

}  // namespace engine
