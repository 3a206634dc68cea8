/*
 * Forms one intensity factor per reflection, stores it in CORR and multiplies the caller's running
 * value by it. The three public routines, one for each kind of data, get the texture factor from
 * one shared function and multiply it by the temperature factor and by what their data needs. When
 * derivatives are wanted, DERIV is first scaled by the whole factor, and only then are the terms
 * of the correction's own parameters added. Those terms are built from the corrected value by
 * dividing out one factor and multiplying by its derivative, so the factors divided out must not
 * be zero.
 */
#include "engine/data/reflections_corrections.h"

#include <algorithm>
#include <cmath>

#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "engine/storage/slot_parameter.h"

namespace engine {

namespace {

using quarnel::Mat3;
using quarnel::Vec3;

constexpr float Two_Pi = 6.2831853f;
constexpr float Pi = 3.1415927f;

enum class Data_Kind { CW, TOF, Energy };

float phase_value(int phase, int slot, int n) {
    return Phase_Pattern_Params.Phase_Param_Values(phase, slot, n);
}
int phase_number(int phase, int slot, int n) {
    return Phase_Pattern_Params.Phase_Param_Numbers(phase, slot, n);
}
float global_value(int slot, int n) {
    return Global_Params.Global_Param_Values(slot, n);
}

// The derivative by the slot's value, times the slot's multiplier, at the slot's parameter.
void add_deriv(Slot_Parameter p, float term) {
    // Parameter number 0 marks a slot that is not refined. Several slots may share one number, so
    // the terms are summed, not assigned.
    if (p.number != 0) Parameter_Arrays.DERIV(p.number) += p.multiplier * term;
}

// h^T GR p with GR in quadratic-form layout.
float bilinear(const Vec3& h, const Mat3& GR, const Vec3& p) {
    float sum = 0.0f;
    for (int i = 1; i <= 3; ++i) sum += GR(i, i) * h(i) * p(i);
    for (int i = 1; i <= 3; ++i) {
        // The element above the diagonal already holds twice the metric term, so the half restores
        // it before both cross products are taken. The lower triangle is not read.
        for (int l = i + 1; l <= 3; ++l) sum += 0.5f * GR(i, l) * (h(i) * p(l) + h(l) * p(i));
    }
    return sum;
}

// cos^2 of the angle between h and direction i of the phase.
float cos2(const Vec3& h, const Mat3& GR, float q2, int phase, int dir, int n) {
    const auto& pd = Pattern_Block.Pref_Directions;
    const Vec3 p{{pd(phase, 1, dir, n), pd(phase, 2, dir, n), pd(phase, 3, dir, n)}};
    const float b = bilinear(h, GR, p);
    // This is a squared cosine only if the fourth stored value is the direction's own squared
    // length in the same metric as q2. Both divisors must be nonzero.
    return b * b / (q2 * pd(phase, 4, dir, n));
}

// March-Dollase value of G at cos^2 c2 and its derivative by G.
struct MD {
    float M, dM;
};
MD march_dollase(float G, float c2) {
    // Rounding can leave c2 slightly above 1; the absolute value keeps this term from going
    // negative.
    const float a = std::fabs(1.0f - c2);
    // G = 1 gives T = 1 and M = 1 for any angle, which means no texture. With G = 0.5, c2 = 1
    // gives T = 0.25 and M = 8, while c2 = 0 gives T = 2 and M of about 0.35. G must not be zero,
    // as it divides here.
    const float T = G * G * c2 + a / G;
    const float M = std::pow(T, -1.5f);
    return {M, -1.5f * M / T * (2.0f * G * c2 - a / (G * G))};
}

// The equivalents h R of the phase's operators over which the texture is averaged.
int equivalent_count(int phase) {
    const quarnel::SpaceGroup_Record& g = Phase_Flags.Phase_SpaceGroup(phase);
    int count = g.Num_Reduced_Ops;
    if (!Phase_Flags.PO_Own_Operators(phase)) {
        // Centring 0 doubles the reduced operators, and another value multiplies them: 4 operators
        // give 8 for centring 0 and 4 for centring 1. The clamp below keeps the index k inside the
        // stored operator list.
        count = g.Centring == 0 ? 2 * g.Num_Reduced_Ops : g.Num_Reduced_Ops * g.Centring;
    }
    return std::clamp(count, 0, g.Operators.size());
}
Vec3 equivalent(const Vec3& h, int phase, int k) {
    const auto& R = Phase_Flags.Phase_SpaceGroup(phase).Operators(k).Rotation;
    Vec3 e;
    // The indices multiply the rotation as a row vector, so the sum runs down the columns of R.
    // Using the transpose would give wrong equivalents wherever R is not symmetric.
    for (int j = 1; j <= 3; ++j) e(j) = h(1) * R(1, j) + h(2) * R(2, j) + h(3) * R(3, j);
    return e;
}

// The texture factor and its derivatives by its parameters: Pref1 and Pref2, or G1 and F of
// each direction.
struct Texture {
    float PO = 1.0f;
    float dG1 = 0.0f, dG2 = 0.0f;
    float dDir_G1[5] = {}, dDir_F[5] = {};
};

Texture texture(Data_Kind kind, int n, int phase, float q2, const Vec3& h, const Mat3& GR,
                float sin_theta) {
    Texture t;
    const int nori = Pattern_Block.Nor(n);
    const float G1 = phase_value(phase, phase_slot::Pref1, n),
                G2 = phase_value(phase, phase_slot::Pref2, n);
    const bool refined = phase_number(phase, phase_slot::Pref1, n) != 0 ||
                         phase_number(phase, phase_slot::Pref2, n) != 0;
    // With both parameters zero and neither refined, the neutral factor 1 with zero derivatives is
    // returned. A refined parameter must go on even at zero, since its derivative is needed.
    // Models 2 and 3 keep their parameters in other slots, so this test says nothing about them,
    // yet for energy data it returns before the model number is checked.
    if (std::fabs(G1) < 1.0e-7f && std::fabs(G2) < 1.0e-7f && !refined &&
        (kind == Data_Kind::Energy || nori < 2)) {
        return t;
    }
    const float threshold = kind == Data_Kind::Energy ? 1.0e-7f : 1.0e-8f;
    if (nori == 0) {
        const float c2 = cos2(h, GR, q2, phase, 1, n);
        // The squared angle in radians between h and the direction, from tan^2 = (1 - c2) / c2.
        // For c2 = 0.25 the tangent squared is 3, the angle pi/3 and a2 about 1.097. Near c2 = 0
        // the quotient would blow up, so the limit (pi/2)^2 is used.
        const float a2 = std::fabs(c2) < threshold
                             ? 2.4674013f
                             : std::pow(std::atan(std::sqrt(std::fabs((1.0f - c2) / c2))), 2.0f);
        const float E = std::exp(G1 * a2);
        // G2 is the untextured fraction: at G2 = 1 the factor is 1 whatever G1 is. The same mixing
        // is used for model 1.
        t.PO = G2 + (1.0f - G2) * E;
        t.dG1 = a2 * (1.0f - G2) * E;
        t.dG2 = 1.0f - E;
        return t;
    }
    if (nori == 1) {
        float M = 0.0f, dM = 0.0f;
        // Energy data use h alone, while the other kinds average over the equivalents, because
        // these can make different angles with the direction.
        const int neq = kind == Data_Kind::Energy ? 1 : equivalent_count(phase);
        for (int k = 1; k <= neq; ++k) {
            const Vec3 e = kind == Data_Kind::Energy ? h : equivalent(h, phase, k);
            const MD md = march_dollase(G1, cos2(e, GR, q2, phase, 1, n));
            M += md.M;
            dM += md.dM;
        }
        if (neq > 0) M /= neq, dM /= neq;
        t.PO = G2 + (1.0f - G2) * M;
        t.dG1 = (1.0f - G2) * dM;
        t.dG2 = 1.0f - M;
        return t;
    }
    if (nori == 2 || nori == 3) {
        if (kind == Data_Kind::Energy) {
            Show_Stop_Warning(
                nori == 2 ? " P.Orient. Model not available " : " Illegal value of NORI  ", 1);
        }
        if (kind == Data_Kind::TOF && nori == 3)
            Show_Stop_Warning(" Illegal value of NORI for TOF ", 1);
        // The per-direction arrays hold five entries, so the number of directions is capped to
        // match.
        const int dirs = std::clamp(Pattern_Block.naxes(phase, n), 0, 5);
        const int neq = equivalent_count(phase);
        // At least one step, because the cone average divides by this number.
        const int steps = std::max(Pattern_Block.N_Int_steps(phase, n), 1);
        const float sin2 = sin_theta * sin_theta;
        float tdir[5] = {};
        t.PO = 0.0f;
        for (int i = 1; i <= dirs; ++i) {
            // Each direction owns two neighbouring slots, G and then its fraction F: direction 1
            // uses offsets 0 and 1 from PO_MDol_1, direction 3 offsets 4 and 5. The derivative
            // code below repeats this layout and must change with it.
            const float G = phase_value(phase, phase_slot::PO_MDol_1 - 2 + 2 * i, n);
            const float F = phase_value(phase, phase_slot::PO_MDol_1 - 1 + 2 * i, n);
            float sum = 0.0f, dsum = 0.0f;
            for (int k = 1; k <= neq; ++k) {
                const float c2 = cos2(equivalent(h, phase, k), GR, q2, phase, i, n);
                if (nori == 2) {
                    const MD md = march_dollase(G, c2);
                    sum += md.M;
                    dsum += md.dM;
                    continue;
                }
                // Cone integration: the March-Dollase term averaged over the azimuths.
                float cs = 0.0f, dcs = 0.0f;
                for (int l = 1; l <= steps; ++l) {
                    const float sp = std::sin(Two_Pi * l / steps);
                    // With sin2 = 0.25, c2 = 0.5 and four steps, sp * sp runs through 1, 0, 1, 0
                    // and psi2 through 0.5, 0.125, 0.5, 0.125.
                    const float psi2 =
                        sin2 * c2 + std::fabs(1.0f - c2) * std::fabs(1.0f - sin2) * sp * sp;
                    const MD md = march_dollase(G, psi2);
                    cs += md.M;
                    dcs += md.dM;
                }
                sum += cs / steps;
                dsum += dcs / steps;
            }
            if (neq > 0) sum /= neq, dsum /= neq;
            tdir[i - 1] = sum;
            t.PO += F * sum;
            t.dDir_G1[i - 1] = F * dsum;
        }
        // The fractions count as if the last were the complement of the others.
        for (int i = 1; i <= dirs; ++i) t.dDir_F[i - 1] = tdir[i - 1] - tdir[dirs - 1];
        return t;
    }
    Show_Stop_Warning(" Illegal value of NORI  ", 1);
    return t;
}

// The derivatives of the value so far now belong to the corrected value.
void scale_derivatives(float corr) {
    // The bound by the array size keeps the loop inside DERIV if more parameters are counted than
    // it holds.
    const int count = std::min(Run_Controls.Num_Refined_Params, Parameter_Arrays.DERIV.size());
    for (int k = 1; k <= count; ++k) Parameter_Arrays.DERIV(k) *= corr;
}

// The terms of the temperature factor and of the refined texture parameters.
void texture_derivatives(Data_Kind kind, int n, int phase, float s2, const Texture& t,
                         float value) {
    // The factor exp(-2 B s2) has the derivative -2 s2 times itself, so the corrected value can be
    // used directly.
    add_deriv(Phase_Slot_Parameter(phase, phase_slot::Bov, n), -2.0f * s2 * value);
    const int nori = Pattern_Block.Nor(n);
    const int dirs = std::clamp(Pattern_Block.naxes(phase, n), 0, 5);
    bool refined = false;
    if (nori <= 1) {
        refined = phase_number(phase, phase_slot::Pref1, n) != 0 ||
                  phase_number(phase, phase_slot::Pref2, n) != 0;
    } else {
        for (int i = 1; i <= dirs; ++i) {
            refined = refined || phase_number(phase, phase_slot::PO_MDol_1 - 2 + 2 * i, n) != 0 ||
                      phase_number(phase, phase_slot::PO_MDol_1 - 1 + 2 * i, n) != 0;
        }
    }
    if (!refined) return;
    // Energy data can get here with model 2 or 3 through the early return in texture, which looks
    // only at Pref1 and Pref2. If a direction's parameter is refined, the run is stopped here.
    const bool has_derivs =
        kind == Data_Kind::Energy ? (nori == 0 || nori == 1) : (nori >= 0 && nori <= 3);
    if (!has_derivs) Show_Stop_Warning(" P.Orient. Model not available ", 1);
    if (nori <= 1) {
        add_deriv(Phase_Slot_Parameter(phase, phase_slot::Pref1, n), t.dG1 * value / t.PO);
        add_deriv(Phase_Slot_Parameter(phase, phase_slot::Pref2, n), t.dG2 * value / t.PO);
        return;
    }
    for (int i = 1; i <= dirs; ++i) {
        add_deriv(Phase_Slot_Parameter(phase, phase_slot::PO_MDol_1 - 2 + 2 * i, n),
                  t.dDir_G1[i - 1] * value / t.PO);
        add_deriv(Phase_Slot_Parameter(phase, phase_slot::PO_MDol_1 - 1 + 2 * i, n),
                  t.dDir_F[i - 1] * value / t.PO);
    }
}

bool wants(int want_derivatives) {
    return want_derivatives != 0 && Run_Controls.Num_Refined_Params != 0;
}

// Time-of-flight absorption by Iabscor at lambda, with its derivatives by TOF_Abs1 and TOF_Abs2.
struct Absorption {
    float A = 1.0f, dA1 = 0.0f, dA2 = 0.0f;
};

// For time of flight the slots S_L and D_L hold the absorption parameters. Only model 1 uses the
// second, so dA2 stays 0 in the others, and an unlisted model leaves A at 1.
Absorption tof_absorption(int n, int phase, float lambda) {
    const float a1 = phase_value(phase, phase_slot::S_L, n),
                a2 = phase_value(phase, phase_slot::D_L, n);
    const auto& k = Run_Controls.Cylinder_Abs_Coeffs;  // k(1) is kappa0
    Absorption r;
    switch (Pattern_Block.Iabscor(n)) {
        case 1: {
            // In double precision: near the switch to the series, 1 - exp(-2x) keeps only a
            // few digits in single precision.
            const double x = double(a1) * lambda + a2;
            double A, dx;
            // A is (1 - exp(-2x)) / (2x). At x = 0.5 it is about 0.632 with a slope of about
            // -0.528. The series also covers x = 0, where the quotient is undefined, and gives A =
            // 1 and slope -1.
            if (x > 0.001) {
                const double e = std::exp(-2.0 * x), em = -std::expm1(-2.0 * x);
                A = em / (2.0 * x);
                dx = (2.0 * x * e - em) / (2.0 * x * x);
            } else {
                A = 1.0 - x + 2.0 * x * x / 3.0;
                dx = -(1.0 - 4.0 * x / 3.0);
            }
            r.A = static_cast<float>(A);
            // x is linear in both parameters, with slope lambda by the first and 1 by the second.
            r.dA1 = static_cast<float>(dx * lambda);
            r.dA2 = static_cast<float>(dx);
            break;
        }
        case 2: {
            const float y = a1 * lambda;
            r.A = std::exp(-(k(2) * y + k(1)) * y);
            r.dA1 = -r.A * (2.0f * k(2) * y + k(1)) * lambda;
            break;
        }
        case 3:
            r.A = std::exp(-a1 * lambda);
            r.dA1 = -lambda * r.A;
            break;
        case 4: {
            const float y = a1 * lambda;
            // At y = 3 the base is 1 and A equals k(7), so the branches join smoothly only if k(7)
            // matches the exponential below at that point.
            if (y >= 3.0f) {
                const float base = 1.0f + (y - 3.0f) * k(8);
                r.A = k(10) + (k(7) - k(10)) / std::pow(base, k(9));
                r.dA1 = -(k(7) - k(10)) * k(9) * k(8) / std::pow(base, k(9) + 1.0f) * lambda;
            } else {
                const float P = ((k(6) * y + k(5)) * y + k(4)) * y + k(3);
                const float dP = (3.0f * k(6) * y + 2.0f * k(5)) * y + k(4);
                r.A = std::exp(-y * P);
                // The exponent is -y P(y), so the product rule gives P + y dP.
                r.dA1 = -r.A * (P + y * dP) * lambda;
            }
            break;
        }
        default:
            break;
    }
    return r;
}

// Time-of-flight extinction and its derivative by ExtTOF.
struct Extinction {
    float X = 1.0f, dX = 0.0f;
};

Extinction tof_extinction(int n, int phase, int ir, float lambda) {
    const float ext = phase_value(phase, phase_slot::Shape1, n);
    const float V = Pattern_Block.Phase_Volume(1, phase, n);
    // Without a cell volume the extinction has no argument; the reflection keeps its intensity.
    if (!(ext > 0.0f) || !(V > 0.0f)) return {};
    const float chain = Reflection_Arrays.FF(ir, n) * (lambda / V) * (lambda / V);
    const float x = ext * chain;
    const float EB = 1.0f / std::sqrt(1.0f + x);
    const float dEB = -0.5f * EB / (1.0f + x);
    float EL, dEL;
    // A power series serves small x and an expansion in 1/x large x. Each branch has its own
    // derivative, which must be changed together with it.
    if (x < 1.0f) {
        EL = 1.0f - x / 2.0f + x * x / 4.0f - 5.0f * x * x * x / 48.0f;
        dEL = -0.5f + x / 2.0f - 5.0f * x * x / 16.0f;
    } else {
        const float y = 1.0f / x;
        const float root = std::sqrt(2.0f * y / Pi);
        const float bracket =
            1.0f - (y / 8.0f + 3.0f * y * y / 128.0f + 15.0f * y * y * y / 1024.0f);
        EL = root * bracket;
        const float dEL_dy = root * (bracket / (2.0f * y) -
                                     (1.0f / 8.0f + 6.0f * y / 128.0f + 45.0f * y * y / 1024.0f));
        // dy/dx = -y^2 turns the slope by y into one by x.
        dEL = dEL_dy * (-y * y);
    }
    const float g = Global_Params.Global_Param_Values(global_slot::Lambda, n);
    // Since lambda = d g and Bragg's law gives lambda = 2 d sin(theta), g is 2 sin(theta) and w is
    // sin^2(theta). For g = 1, w is 0.25 and X is 0.75 EL + 0.25 EB.
    const float w = g * g / 4.0f;
    return {EL + (EB - EL) * w, (dEL + (dEB - dEL) * w) * chain};
}

}  // namespace

void Calc_PO_Correction_CW(int n, int ir, int j, int phase, float q2, float s2, const Vec3& h,
                           const Mat3& GR, float sin_theta, float& value, int want_derivatives) {
    const Texture t = texture(Data_Kind::CW, n, phase, q2, h, GR, sin_theta);
    const auto& pb = Pattern_Block;
    const int ilo = pb.Ilo(n), job = pb.Job(n);
    // Microabsorption applies only when all three settings allow it. The same flag guards its
    // derivatives, so value and derivatives stay consistent.
    const bool microabs = (pb.MORE(n) == 1 || pb.MORE(n) == 3) &&
                          (ilo == 0 || ilo == 3 || ilo == -1 || ilo == -2) &&
                          (job == 0 || job == 2);
    float SR = 1.0f, u = 0.0f;
    if (microabs) {
        u = global_value(global_slot::Tau_mabs, n) / std::sqrt(sin_theta);
        // With P0 = 0.1, Cp = 0.2 and u = 0.5, SR = 1 - 0.1 - 0.2 * 0.25 = 0.85. sin_theta must be
        // positive, as u divides by its root.
        SR = 1.0f - global_value(global_slot::P0_mabs, n) -
             global_value(global_slot::Cp_mabs, n) * u * (1.0f - u);
    }
    const float wj = pb.Lambda_Weights(j, n);
    const float corr =
        std::exp(-2.0f * phase_value(phase, phase_slot::Bov, n) * s2) * t.PO * SR * wj;
    Reflection_Arrays.CORR(ir, n) = corr;
    value *= corr;
    if (!wants(want_derivatives)) return;
    // Scaling has to come before the terms below: they are formed from the corrected value, and
    // scaling them too would apply corr twice.
    scale_derivatives(corr);
    add_deriv(Global_Slot_Parameter(global_slot::Lambda_rat, n), value / wj);
    texture_derivatives(Data_Kind::CW, n, phase, s2, t, value);
    if (microabs) {
        const float v = value / SR;
        add_deriv(Global_Slot_Parameter(global_slot::P0_mabs, n), -v);
        add_deriv(Global_Slot_Parameter(global_slot::Cp_mabs, n), -u * (1.0f - u) * v);
        add_deriv(
            Global_Slot_Parameter(global_slot::Tau_mabs, n),
            -(global_value(global_slot::Cp_mabs, n) * (1.0f - 2.0f * u) / std::sqrt(sin_theta)) *
                v);
    }
}

void Calc_PO_Correction_TOF(int n, int phase, int ir, float q2, float s2, const Vec3& h,
                            const Mat3& GR, float& value, int want_derivatives) {
    // No angle is passed because the cone model, the only one that uses sin_theta, is refused for
    // this kind of data.
    const Texture t = texture(Data_Kind::TOF, n, phase, q2, h, GR, 0.0f);
    const float lambda = Reflection_Arrays.REFS(ir, refs_column::profile::D_Spacing, n) *
                         global_value(global_slot::Lambda, n);
    const Absorption a = tof_absorption(n, phase, lambda);
    const Extinction x = tof_extinction(n, phase, ir, lambda);
    const float corr =
        std::exp(-2.0f * phase_value(phase, phase_slot::Bov, n) * s2) * t.PO * a.A * x.X;
    Reflection_Arrays.CORR(ir, n) = corr;
    value *= corr;
    if (!wants(want_derivatives)) return;
    scale_derivatives(corr);
    texture_derivatives(Data_Kind::TOF, n, phase, s2, t, value);
    add_deriv(Phase_Slot_Parameter(phase, phase_slot::S_L, n), a.dA1 * value / a.A);
    add_deriv(Phase_Slot_Parameter(phase, phase_slot::D_L, n), a.dA2 * value / a.A);
    // Shape1 serves as the extinction parameter here, so its term divides out X, just as the two
    // absorption terms above divide out A.
    add_deriv(Phase_Slot_Parameter(phase, phase_slot::Shape1, n), x.dX * value / x.X);
}

void Calc_PO_Correction_Energy(int n, int ir, int phase, float q2, float s2, const Vec3& h,
                               const Mat3& GR, float& value, int want_derivatives) {
    const Texture t = texture(Data_Kind::Energy, n, phase, q2, h, GR, 0.0f);
    // Only temperature and texture enter for energy data, so no further derivative terms follow
    // the shared ones.
    const float corr = std::exp(-2.0f * phase_value(phase, phase_slot::Bov, n) * s2) * t.PO;
    Reflection_Arrays.CORR(ir, n) = corr;
    value *= corr;
    if (!wants(want_derivatives)) return;
    scale_derivatives(corr);
    texture_derivatives(Data_Kind::Energy, n, phase, s2, t, value);
}

}  // namespace engine
