/*
 * Adds soft restraints to the normal equations as extra observations: linear relations between
 * parameters, distances, angles and magnetic moments. The Calc_ functions return a value with its
 * derivatives, the Apply_ functions turn restraints into terms by refined parameter, and
 * add_observation accumulates these in VX and RJAC. A weight is chi2 divided by the squared sigma.
 * The sums are added to what the arrays already hold, so each Apply_ function must run once per
 * set of equations, before they are solved.
 */
#include "engine/cycle/lsq_restraints.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "numerics/fixed_text.h"
#include "numerics/math_core.h"
#include "symmetry/symmetry_reference.h"

namespace engine {

namespace {

// Adds one observation of value c, observed o, weight w and derivatives g (by refined
// parameter, gathered in `numbers`) to the normal equations.
void add_observation(float w, float deviation, const int* numbers, const float* g, int terms) {
    auto& pa = Parameter_Arrays;
    const int nfit = Run_Controls.Num_Refined_Params;
    for (int a = 0; a < terms; ++a) {
        const int p = numbers[a];
        if (p < 1 || p > nfit || g[a] == 0.0f) continue;
        // The deviation is observed minus calculated; with the opposite sign the solution would
        // move away from the observed value.
        pa.VX(p) += w * deviation * g[a];
        for (int b = 0; b < terms; ++b) {
            const int q = numbers[b];
            // Only the upper triangle, q >= p, is filled. Two terms 1 and 2 on the same parameter
            // with weight 1 add 1 + 2 + 2 + 4 = 9, the square of 3.
            if (q < p || q > nfit || g[b] == 0.0f) continue;
            // Summed over every ordered pair of terms: a parameter carried by several terms
            // gets the square of its total derivative.
            pa.RJAC(p, q) += w * g[a] * g[b];
        }
    }
}

// The position of atom `atom` moved by the signed reference rotation `code` and translation t.
quarnel::Vec3 moved(int atom, int code, const float t[3], quarnel::Mat3& R) {
    // R is handed back as well as the position, because the derivatives need it later. A code of 0
    // or beyond 36 in size falls to the identity, with the sign still applied: -40 gives an
    // inversion.
    const auto& at = Atom_Arrays;
    R = quarnel::Mat3{};
    const int c = std::abs(code);
    const int sign = code < 0 ? -1 : 1;
    if (c >= 1 && c <= 36) {
        const auto& r = quarnel::Ref_Rotation_Matrices(c);
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) R(i, j) = static_cast<float>(sign * r(i, j));
    } else {
        for (int i = 1; i <= 3; ++i) R(i, i) = static_cast<float>(sign);
    }
    quarnel::Vec3 x{};
    for (int i = 1; i <= 3; ++i) {
        float s = t[i - 1];
        for (int j = 1; j <= 3; ++j) s += R(i, j) * at.xl(atom, atom_slot::X + j - 1);
        x(i) = s;
    }
    return x;
}

struct Metric {
    float len[3], ca, cb, cg;
};
Metric metric_of(int ph) {
    const auto& cell = Phase_Flags.Phase_Cell(ph);
    return {{cell.Lengths(1), cell.Lengths(2), cell.Lengths(3)},
            quarnel::Cos_Deg(cell.Angles(1)),
            quarnel::Cos_Deg(cell.Angles(2)),
            quarnel::Cos_Deg(cell.Angles(3))};
}

// G D for a difference vector D already scaled to lengths.
quarnel::Vec3 metric_times(const Metric& m, const quarnel::Vec3& D) {
    // The dot product of D with this result is the squared length: D = (3, 4, 0) with a gamma of
    // 90 degrees gives (3, 4, 0) and 25.
    return quarnel::Vec3{{D(1) + D(2) * m.cg + D(3) * m.cb, D(2) + D(1) * m.cg + D(3) * m.ca,
                          D(3) + D(2) * m.ca + D(1) * m.cb}};
}

// Gathers the coordinate derivatives of up to three atoms into parameter terms.
int gather(const int* atoms, int natoms, const std::array<float, 9>& d, int* numbers, float* g) {
    const auto& at = Atom_Arrays;
    int terms = 0;
    for (int a = 0; a < natoms; ++a)
        for (int c = 1; c <= 3; ++c) {
            const int s = atom_slot::X + c - 1;
            const int num = at.xl_Number(atoms[a], s);
            if (num == 0) continue;
            numbers[terms] = num;
            // The code carries the coordinate derivative over to the refined parameter: a
            // derivative of 2 with a code of 0.5 becomes 1. Coordinates that share a number stay
            // separate terms, which add_observation combines.
            g[terms] = d[3 * a + c - 1] * at.xl_Code(atoms[a], s);
            ++terms;
        }
    return terms;
}

bool carries_moment(int iat) {
    const int n_type = Atom_Arrays.N_t(iat);
    return n_type != 0 && n_type != 2;
}

// A moment restraint applies to the atoms whose chemical type begins with its two characters.
bool moment_code_matches(const std::string& code, const std::string& type) {
    return quarnel::Padded(type, 2).compare(0, 2, quarnel::Padded(code, 2), 0, 2) == 0;
}

void apply_moment_restraints(int ph, int offset, float chi2) {
    const auto& sc = Soft_Constraints;
    const auto& at = Atom_Arrays;
    const int count = std::clamp(Phase_Flags.Soft_Moment_Count(ph), 0, NCONST);
    double sw = 0.0, s2 = 0.0;
    int used = 0;
    for (int j = 1; j <= Phase_Flags.Nat(ph) && count > 0; ++j) {
        const int iat = offset + j;
        if (iat < 1 || iat > NATS) break;
        if (!carries_moment(iat)) continue;
        for (int k = 1; k <= count; ++k) {
            // One atom may match several restraints and one restraint several atoms; each match is
            // an observation of its own and enters the statistics separately.
            if (!moment_code_matches(sc.Moment_Id(ph, k), at.Atom_Type(iat))) continue;
            const Restraint_Value v = Calc_Restraint_Moment(ph, iat);
            const float sig = sc.Moment_Sigma(ph, k);
            // A sigma of 0 gives weight 0: the restraint pulls nothing but is still counted and
            // enters the rms. With chi2 4 and sigma 0.02 the weight is 10000.
            const float w = sig != 0.0f ? chi2 / (sig * sig) : 0.0f;
            const float dev = sc.Moment_Value(ph, k) - v.value;
            int numbers[3];
            float g[3];
            int terms = 0;
            for (int c = 0; c < 3; ++c) {
                const int num = at.xl_Number(iat, moment_slot::Rx + c);
                if (num == 0) continue;
                numbers[terms] = num;
                g[terms] = v.d[c] * at.xl_Code(iat, moment_slot::Rx + c);
                ++terms;
            }
            add_observation(w, dev, numbers, g, terms);
            sw += w * dev * dev;
            s2 += dev * dev;
            ++used;
        }
    }
    // Kind 3 is the moments; Apply_Distance_Angle_Restraints fills 1 with distances and 2 with
    // angles. The entry is written even when nothing was used, so no figures of an earlier cycle
    // remain.
    Restraint_Statistics& st = Restraint_Stats[ph][3];
    st.count = used;
    st.mean_weighted_square = used > 0 ? static_cast<float>(sw / used) : 0.0f;
    st.rms = used > 0 ? static_cast<float>(std::sqrt(s2 / used)) : 0.0f;
}

}  // namespace

void Apply_Linear_Restraints(float chi2) {
    auto& rc = Run_Controls;
    const auto& pa = Parameter_Arrays;
    const int nfit = rc.Num_Refined_Params;
    double sum = 0.0;
    for (int i = 1; i <= std::clamp(rc.NLI, 0, N_LINC); ++i) {
        Linear_Restraint& r = rc.Linear_Restraints(i);
        const float w = r.Sigma != 0.0f ? chi2 / (r.Sigma * r.Sigma) : 0.0f;
        const int terms = std::clamp(r.N_Terms, 0, 10);
        double c = 0.0;
        int numbers[10];
        float g[10];
        for (int j = 1; j <= terms; ++j) {
            const int p = r.Param(j);
            numbers[j - 1] = p;
            g[j - 1] = r.Coeff(j);
            // Must apply the same limits as add_observation, or the calculated value would include
            // parameters the equations cannot move. Parameters 0.3 and 0.6 with coefficients 1 and
            // a target of 1 give a deviation of 0.1.
            if (p >= 1 && p <= nfit) c += r.Coeff(j) * pa.VALX(p);
        }
        r.Calculated = static_cast<float>(c);
        const float d = r.Value - r.Calculated;
        add_observation(w, d, numbers, g, terms);
        sum += w * d * d;
    }
    rc.Linear_Restraint_Sum = static_cast<float>(sum);
}

// Only the second atom is moved by symmetry. The derivatives lie three to an atom, d[0..2] for the
// first and d[3..5] for the second, the layout gather expects.
Restraint_Value Calc_Restraint_Distance(int ph, int k) {
    const auto& sc = Soft_Constraints;
    const int a1 = sc.Dist_Atoms(ph, k, 1), a2 = sc.Dist_Atoms(ph, k, 2);
    const float t[3] = {sc.Dist_Translation(ph, k, 1), sc.Dist_Translation(ph, k, 2),
                        sc.Dist_Translation(ph, k, 3)};
    quarnel::Mat3 R;
    const quarnel::Vec3 x2 = moved(a2, sc.Dist_ITnum(ph, k), t, R);
    const Metric m = metric_of(ph);
    quarnel::Vec3 D;
    for (int i = 1; i <= 3; ++i)
        D(i) = (Atom_Arrays.xl(a1, atom_slot::X + i - 1) - x2(i)) * m.len[i - 1];
    const quarnel::Vec3 u = metric_times(m, D);
    Restraint_Value r;
    r.value = std::sqrt(D(1) * u(1) + D(2) * u(2) + D(3) * u(3));
    // Coinciding atoms leave no direction to move along, and the division below would be by zero.
    if (r.value == 0.0f) return r;
    float au[3];
    for (int i = 0; i < 3; ++i) au[i] = m.len[i] * u(i + 1) / r.value;
    for (int i = 0; i < 3; ++i) {
        r.d[i] = au[i];
        // x2' = R x2 + t, and R already carries the sign of the code.
        float s = 0.0f;
        // Coordinate j of the moved atom depends on coordinate i through R(j, i), so the chain
        // rule sums over the first index, the transpose of R. The minus below comes from the
        // difference x1 - x2.
        for (int j = 0; j < 3; ++j) s += R(j + 1, i + 1) * au[j];
        r.d[3 + i] = -s;
    }
    return r;
}

// The angle is at the second atom; the first stays in place and the other two are moved. The
// derivatives run d[0..2], d[3..5] and d[6..8] in that atom order.
Restraint_Value Calc_Restraint_Angle(int ph, int k) {
    const auto& sc = Soft_Constraints;
    const int a1 = sc.Angle_Atoms(ph, k, 1), a2 = sc.Angle_Atoms(ph, k, 2),
              a3 = sc.Angle_Atoms(ph, k, 3);
    float t2[3], t3[3];
    for (int i = 0; i < 3; ++i) {
        t2[i] = sc.Angle_Translation(ph, k, i + 1, 1);
        t3[i] = sc.Angle_Translation(ph, k, i + 1, 2);
    }
    quarnel::Mat3 R2, R3;
    const quarnel::Vec3 x2 = moved(a2, sc.Angle_ITnum(ph, k, 1), t2, R2);
    const quarnel::Vec3 x3 = moved(a3, sc.Angle_ITnum(ph, k, 2), t3, R3);
    const Metric m = metric_of(ph);
    quarnel::Vec3 U, V;
    for (int i = 1; i <= 3; ++i) {
        U(i) = (Atom_Arrays.xl(a1, atom_slot::X + i - 1) - x2(i)) * m.len[i - 1];
        V(i) = (x3(i) - x2(i)) * m.len[i - 1];
    }
    const quarnel::Vec3 GU = metric_times(m, U), GV = metric_times(m, V);
    const float uv = U(1) * GV(1) + U(2) * GV(2) + U(3) * GV(3);
    const float uu = U(1) * GU(1) + U(2) * GU(2) + U(3) * GU(3);
    const float vv = V(1) * GV(1) + V(2) * GV(2) + V(3) * GV(3);
    Restraint_Value r;
    if (uu <= 0.0f || vv <= 0.0f) return r;
    const float nu = std::sqrt(uu), nv = std::sqrt(vv);
    const float c = uv / (nu * nv);
    if (c >= 1.0f) return r;  // 0 degrees: no derivative
    // At 180 degrees the sine in the denominator of f is 0, so the value is returned without
    // derivatives. Rounding can also push c slightly past -1, where acos would give no number.
    if (c <= -1.0f) {
        r.value = 180.0f;
        return r;
    }
    r.value = std::acos(c) * 57.29578f;
    // dc/dU = (GV - c (nv/nu) GU) / (nu nv), likewise for V; dtheta/dc in degrees.
    const float f = -57.29578f / std::sqrt(1.0f - c * c);
    float dU[3], dV[3];
    for (int i = 0; i < 3; ++i) {
        dU[i] = f * (GV(i + 1) / (nu * nv) - c * GU(i + 1) / uu) * m.len[i];
        dV[i] = f * (GU(i + 1) / (nu * nv) - c * GV(i + 1) / vv) * m.len[i];
    }
    for (int i = 0; i < 3; ++i) {
        r.d[i] = dU[i];
        float s2 = 0.0f, s3 = 0.0f;
        for (int j = 0; j < 3; ++j) {
            // The vertex enters both U and V with a minus sign, so it takes the negative sum of
            // the two derivatives; the third atom enters V alone.
            s2 += R2(j + 1, i + 1) * (dU[j] + dV[j]);
            s3 += R3(j + 1, i + 1) * dV[j];
        }
        r.d[3 + i] = -s2;
        r.d[6 + i] = s3;
    }
    return r;
}

Restraint_Value Calc_Restraint_Moment(int ph, int iat) {
    const auto& at = Atom_Arrays;
    Restraint_Value r;
    const int jbt = Phase_Flags.Jbt(ph);
    // Jbt 1, 10 and 15 hold three components along the cell axes, the rest a modulus in one slot,
    // whose derivative by itself is 1.
    if (jbt != 1 && jbt != 10 && jbt != 15) {
        // The other kinds give the modulus itself first.
        r.value = at.xl(iat, spherical_slot::Rm);
        r.d[0] = 1.0f;
        return r;
    }
    const Metric m = metric_of(ph);
    const quarnel::Vec3 M{
        {at.xl(iat, moment_slot::Rx), at.xl(iat, moment_slot::Ry), at.xl(iat, moment_slot::Rz)}};
    // The components are already in units of the moment, so they are not scaled by the cell
    // lengths. (3, 4, 0) at right angles gives 5, with derivatives 0.6, 0.8 and 0.
    const quarnel::Vec3 gm = metric_times(m, M);
    r.value = std::sqrt(std::max(M(1) * gm(1) + M(2) * gm(2) + M(3) * gm(3), 0.0f));
    // A zero moment has no direction to move along: the restraint only counts in that cycle.
    if (r.value == 0.0f) return r;
    for (int c = 0; c < 3; ++c) r.d[c] = gm(c + 1) / r.value;
    return r;
}

void Apply_Distance_Angle_Restraints(float chi2) {
    const auto& pf = Phase_Flags;
    const auto& sc = Soft_Constraints;
    int offset = 0;
    for (int ph = 1; ph <= pf.Nph; ++ph) {
        for (int kind = 1; kind <= 2; ++kind) {
            const int count = std::clamp(kind == 1 ? pf.Dis(ph) : pf.Ang(ph), 0, NCONST);
            double sw = 0.0, s2 = 0.0;
            int used = 0;
            for (int k = 1; k <= count; ++k) {
                int atoms[3];
                const int natoms = kind == 1 ? 2 : 3;
                bool missing = false;
                for (int a = 0; a < natoms; ++a) {
                    atoms[a] =
                        kind == 1 ? sc.Dist_Atoms(ph, k, a + 1) : sc.Angle_Atoms(ph, k, a + 1);
                    // One atom number of 0 drops the whole restraint with a message, before it can
                    // index an atom or enter the statistics.
                    missing |= atoms[a] == 0;
                }
                if (missing) {
                    Write_Message_Num(kind == 1 ? " => Warning distance constraint: "
                                                : " => Warning angle constraint: ",
                                      k, 0.0f, 1);
                    Write_Message(" not applied!");
                    continue;
                }
                const Restraint_Value v =
                    kind == 1 ? Calc_Restraint_Distance(ph, k) : Calc_Restraint_Angle(ph, k);
                const float obs = kind == 1 ? sc.Dist_Value(ph, k) : sc.Angle_Value(ph, k);
                const float sig = kind == 1 ? sc.Dist_Sigma(ph, k) : sc.Angle_Sigma(ph, k);
                const float w = sig != 0.0f ? chi2 / (sig * sig) : 0.0f;
                const float dev = obs - v.value;
                int numbers[9];
                float g[9];
                const int terms = gather(atoms, natoms, v.d, numbers, g);
                add_observation(w, dev, numbers, g, terms);
                sw += w * dev * dev;
                s2 += dev * dev;
                ++used;
                (kind == 1 ? Restraint_Distances : Restraint_Angles)(ph, k) = v.value;
            }
            Restraint_Statistics& st = Restraint_Stats[ph][kind];
            st.count = used;
            st.mean_weighted_square = used > 0 ? static_cast<float>(sw / used) : 0.0f;
            st.rms = used > 0 ? static_cast<float>(std::sqrt(s2 / used)) : 0.0f;
        }
        apply_moment_restraints(ph, offset, chi2);
        // Has to advance for every phase, with restraints or without, since the atoms of all
        // phases share one numbering and the moments of the next phase start here.
        offset += pf.Nat(ph);
    }
}

}  // namespace engine
