/*
 * Prepares one reflection for the profile sums and obtains its structure value. Setup_Reflection
 * decodes the reflection and fills a Reflection_Setup with the metric, the indices and the
 * quadratic form s; it must succeed before Reflection_Metric_Terms or Reflection_Structure_Value
 * use that record. The structure value comes from a routine chosen by the phase's Jbt, and mixed
 * phases also store their magnetic part separately. Two further helpers describe a
 * constant-wavelength width as a sum of parameter terms and report a width that was fixed.
 */
#include <algorithm>

#include "engine/rigid_bodies/rigid_groups.h"
#include "engine/storage/data_model.h"
#include "engine/structure/crystal_sf.h"
#include "engine/structure/magnetic_basis_sf.h"
#include "engine/structure/magnetic_sf.h"
#include "engine/structure/modulated_sf.h"
#include "engine/sums/profile_common.h"
#include "numerics/runtime_format.h"

namespace engine::profile {

namespace {

// The magnetic value of a reflection of phase p by the phase's kind of magnetic model.
float magnetic_value(int pat, int refl, int p, int nsym, int nat, int offset, int cen,
                     const quarnel::Vec3& x, float s2) {
    // The helix test comes first, so a phase with Hel = 2 takes that routine even when its Isy is
    // -2.
    float v = 0.0f;
    if (Phase_Flags.Hel(p) == 2)
        Calc_Magnetic_SF_Helix(pat, refl, p, nsym, nat, offset, cen, x, s2, v);
    else if (Phase_Flags.Isy(p) == -2)
        Calc_Magnetic_SF_Basis(pat, refl, p, nsym, nat, offset, cen, x, s2, v);
    else
        Calc_Magnetic_SF(pat, refl, p, nsym, nat, offset, cen, x, s2, v);
    return v;
}

// Keeps the magnetic part of a mixed reflection in its row of BK.
void keep_magnetic_part(int pat, int refl, float v) {
    auto& bk = Point_Arrays.BK;
    // The last MaxREFLX rows serve the reflections: with MaxPOINT = 5000 and MaxREFLX = 1000,
    // reflection 3 goes to row 4003. A row or pattern beyond the array is skipped silently.
    const int row = Dimensions.MaxPOINT - Dimensions.MaxREFLX + refl;
    if (row >= 1 && row <= bk.extent(1) && pat <= bk.extent(2)) bk(row, pat) = v;
}

}  // namespace

void Write_Fixed_Width_Line(const char* what, float position, int phase, const char* fix) {
    // Peak_Lines_Quiet is raised by Run_Pattern_Peaks, so its extra pass over the peaks does not
    // print these lines.
    if (Peak_Lines_Quiet) return;
    quarnel::runtime::Write_Formatted_Whole(7, "(a,f10.4,a,i3,a)", what, position,
                                            " for phase no. ", phase, fix);
}

// Lists the parameters a width is linear in, each with its coefficient: Y/cos + X tan for the
// Lorentzian, and U tan^2 + V tan + W + GauSiz/cos^2 for the squared Gaussian, whose first three
// sit in consecutive slots from ws. For tan = 0.5 and cos^2 = 0.8 the Gaussian coefficients are
// 0.25, 0.5, 1 and 1.25.
Floored_Width CW_Floored_Width(int pattern, int phase, int wave, bool lorentzian, float formed,
                               float other, float tan_t, float cos_t, bool right) {
    Floored_Width w{pattern, phase, lorentzian, formed, other};
    // The lower limit on the cosine keeps 1/c and 1/c^2 finite as theta nears 90 degrees.
    const float c = std::max(cos_t, 1.0e-6f);
    if (lorentzian) {
        w.Add_Term(phase_slot::Y, 1.0f / c);
        w.Add_Term(phase_slot::X, tan_t);
        return w;
    }
    const int ws = right ? phase_slot::U_Rght : Width_Slot(wave, pattern);
    w.Add_Term(ws + 2, 1.0f);
    w.Add_Term(ws + 1, tan_t);
    w.signed_slot = ws + 1;
    w.Add_Term(ws, tan_t * tan_t);
    w.Add_Term(phase_slot::GauSiz, 1.0f / (c * c));
    return w;
}

bool Setup_Reflection(int refl, int pat, Reflection_Setup& r) {
    const auto& ra = Reflection_Arrays;
    r = {};
    r.c = Decode_Reflection(ra.IREFS(refl, pat));
    const int p = r.phase = r.c.phase;
    // The phase is checked before any parameter is read with it. On false, r holds just the
    // decoded code and the phase, with the rest reset.
    if (p < 1 || p > NPHT || Pattern_Block.Phase_Contribution(p, pat) == 0) return false;
    const auto v = [&](int s) { return Phase_Value(p, s, pat); };
    r.G(1, 1) = v(phase_slot::Cell_A), r.G(2, 2) = v(phase_slot::Cell_B),
           r.G(3, 3) = v(phase_slot::Cell_C);
    // Only the upper triangle is filled. These elements are full cross-term coefficients, not
    // halves, so the sum for s takes each once: indices 1 1 0 with G(1,1) = G(2,2) = G(1,2) = 0.01
    // give s = 0.03.
    r.G(1, 2) = v(phase_slot::Cell_F), r.G(1, 3) = v(phase_slot::Cell_E),
           r.G(2, 3) = v(phase_slot::Cell_D);
    if (ra.SPEC_REF(refl, pat)) {
        const int s0 = ra.ICOD(refl, pat);
        const int slots = Phase_Pattern_Params.Phase_Param_Values.extent(2);
        // A special reflection reads five consecutive slots from s0, and all five must exist: with
        // 100 slots the last valid start is 96. Otherwise sp and spn keep their reset values.
        if (s0 >= 1 && s0 + 4 <= slots)
            for (int i = 0; i < 5; ++i)
                r.sp[i] = v(s0 + i), r.spn[i] = Phase_Parameter(p, s0 + i, pat);
    }
    r.ivk = std::clamp(ra.IHKL(refl, pat), 0, N_EQ);
    r.x = quarnel::Vec3{{float(r.c.h), float(r.c.k), float(r.c.l)}};
    // For a satellite the propagation vector is added to the integer indices: h = 1 with a
    // component of 0.5 gives x(1) = 1.5. An ivk of 0 leaves them whole.
    if (r.ivk > 0)
        for (int m = 1; m <= 3; ++m) r.x(m) += Phase_Flags.Kvec_Values(p, m, r.ivk);
    const auto& G = r.G;
    const auto& x = r.x;
    r.s = G(1, 1) * x(1) * x(1) + G(2, 2) * x(2) * x(2) + G(3, 3) * x(3) * x(3) +
          G(2, 3) * x(2) * x(3) + G(1, 3) * x(1) * x(3) + G(1, 2) * x(1) * x(2);
    const auto d = [](float v) { return static_cast<double>(v); };
    // The same sum as s with the operands widened before multiplying, so that single-precision
    // rounding of the products does not enter it.
    r.s_exact = d(G(1, 1)) * d(x(1)) * d(x(1)) + d(G(2, 2)) * d(x(2)) * d(x(2)) +
                d(G(3, 3)) * d(x(3)) * d(x(3)) + d(G(2, 3)) * d(x(2)) * d(x(3)) +
                d(G(1, 3)) * d(x(1)) * d(x(3)) + d(G(1, 2)) * d(x(1)) * d(x(2));
    return true;
}

// The first six terms are the derivatives of s by G(1,1), G(2,2), G(3,3), G(2,3), G(1,3) and
// G(1,2), the last three those by the components of x. For indices 1 1 0 the six are 1, 1, 0, 0,
// 0, 1. The order must match the reader's order of cell parameters.
Metric_Terms Reflection_Metric_Terms(const Reflection_Setup& r) {
    const auto& G = r.G;
    const auto& x = r.x;
    return {{x(1) * x(1), x(2) * x(2), x(3) * x(3), x(2) * x(3), x(1) * x(3), x(1) * x(2)},
            {2.0f * G(1, 1) * x(1) + G(1, 2) * x(2) + G(1, 3) * x(3),
             G(2, 3) * x(3) + 2.0f * G(2, 2) * x(2) + G(1, 2) * x(1),
             2.0f * G(3, 3) * x(3) + G(2, 3) * x(2) + G(1, 3) * x(1)}};
}

float Reflection_Structure_Value(int pat, int refl, const Reflection_Setup& r, float s2) {
    const auto& pf = Phase_Flags;
    const int p = r.phase;
    const auto& x = r.x;
    const int nsym = pf.SF_Operator_Count(p), nat = pf.Nat(p), cen = pf.Centric_Code(p);
    const int offset = Atom_Offset(p);
    float v = 0.0f;
    switch (pf.Jbt(p)) {
        case 0:
            Calc_Crystal_SF(pat, refl, p, nsym, nat, offset, cen, x, s2, v);
            return v;
        case 1:
        case -1:
            return magnetic_value(pat, refl, p, nsym, nat, offset, cen, x, s2);
        case 2:
        case -2:
        case 3:
        case -3:
            // No structure model is evaluated for these phases: the value already held for the
            // reflection is returned.
            return Reflection_Arrays.FF(refl, pat);
        case 4:
            Apply_Rigid_Groups(pat, refl, p, nsym, nat, offset, cen, x, s2, v);
            return v;
        case 5:
        case -5:
            Calc_SF_Jbt5(pat, refl, p, nsym, nat, offset, cen,
                         quarnel::IVec3{{r.c.h, r.c.k, r.c.l}}, x, s2, v);
            return v;
        case 6:
        case -6:
            Calc_SF_Jbt6(pat, refl, p, nsym, nat, offset, cen, x, s2, v);
            return v;
        case 10:
        case -10: {
            // Satellites of a mixed phase are purely magnetic. Its fundamental reflections get the
            // crystal value, plus a magnetic one only when the phase has magnetic matrices and no
            // propagation vectors.
            if (r.ivk != 0) return magnetic_value(pat, refl, p, nsym, nat, offset, cen, x, s2);
            Calc_Crystal_SF(pat, refl, p, nsym, nat, offset, cen, x, s2, v);
            if (pf.MagMat(p) >= 1 && pf.Nvk(p) == 0) {
                float m = 0.0f;
                if (pf.Isy(p) == -2)
                    Calc_Magnetic_SF_Basis(pat, refl, p, nsym, nat, offset, cen, x, s2, m);
                else
                    Calc_Magnetic_SF(pat, refl, p, nsym, nat, offset, cen, x, s2, m);
                // Stored before the sum, since the magnetic share cannot be recovered from the
                // total v.
                keep_magnetic_part(pat, refl, m);
                v += m;
            }
            return v;
        }
        case 15:
        case -15: {
            Calc_SF_Jbt15(pat, refl, p, nsym, nat, offset, cen, x, s2, v);
            // Fundamental reflections, with ivk = 0, read the flag of the first vector, as the
            // flags are indexed from 1.
            const int k = std::clamp(r.ivk, 1, N_EQ);
            if (pf.K_Magnetic_Flag(p, k) == 1 && pf.MagMat(p) >= 1) {
                float m = 0.0f;
                Calc_Magnetic_SF(pat, refl, p, nsym, nat, offset, cen, x, s2, m);
                keep_magnetic_part(pat, refl, m);
                v += m;
            }
            return v;
        }
        default:
            return 0.0f;
    }
}

}  // namespace engine::profile
