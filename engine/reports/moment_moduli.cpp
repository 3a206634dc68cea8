/*
 * Turns the three magnetic slots of an atom into a modulus, or into components along the cell
 * axes, each with a propagated standard deviation. Atom_Moment_Part gathers the value, parameter
 * number and multiplier of each slot. Both conversions then form a gradient and sum it over
 * Moment_Covariance, which reads the refinement's RJAC matrix. A negative variance is carried on
 * as a negative deviation, so the sign reaches the writers as the mark of a deviation that is not
 * known.
 */
#include "engine/reports/moment_moduli.h"

#include <cmath>

#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "numerics/math_core.h"

namespace engine {

namespace {

constexpr float Deg_To_Rad = 0.017453292f;

// The sign of the variance survives the root: -0.04 gives -0.2, where a plain square root would
// give NaN.
float signed_root(float variance) {
    const float s = std::sqrt(std::fabs(variance));
    return variance < 0.0f ? -s : s;
}

// Whether every refined slot of the part has a variance that is not negative: a deviation derived
// from one that has is not known, whatever its propagated variance.
bool variances_known(const Moment_Part& part) {
    // A slot that is not refined has covariance 0, so it cannot make the part unknown.
    for (int k = 0; k < 3; ++k)
        if (Moment_Covariance(part, k, k) < 0.0f) return false;
    return true;
}

// The deviation as the writers take it: negative where it is not known.
float known_or_not(float sigma, bool known) {
    if (known) return sigma;
    // The size is kept and the sign turned, 0.3 to -0.3; a zero has no sign to turn and becomes
    // -1.
    return sigma < 0.0f ? sigma : sigma > 0.0f ? -sigma : -1.0f;
}

bool usable_frame(const quarnel::Cell_Type& cell) {
    for (int i = 1; i <= 3; ++i) {
        // The negated comparison refuses a NaN length along with zero and negative ones.
        if (!(cell.Lengths(i) > 0.0f) || !std::isfinite(cell.Lengths(i))) return false;
        for (int j = 1; j <= 3; ++j)
            if (!std::isfinite(cell.Cr_Orth_cel(i, j)) || !std::isfinite(cell.Orth_Cr_cel(i, j)))
                return false;
    }
    return true;
}

}  // namespace

Moment_Part Atom_Moment_Part(int atom, int first) {
    const auto& at = Atom_Arrays;
    Moment_Part part;
    for (int k = 0; k < 3; ++k) {
        part.value[k] = at.xl(atom, first + k);
        part.number[k] = at.xl_Number(atom, first + k);
        part.multiplier[k] = at.xl_Code(atom, first + k);
    }
    return part;
}

float Moment_Covariance(const Moment_Part& part, int p, int q) {
    const int np = part.number[p], nq = part.number[q];
    const int nfit = Run_Controls.Num_Refined_Params;
    const auto& rjac = Parameter_Arrays.RJAC;
    // Parameter numbers count from 1, so 0 marks a fixed slot; the upper tests keep the read
    // inside RJAC.
    if (np <= 0 || nq <= 0 || np > nfit || nq > nfit || np > rjac.extent(1) || nq > rjac.extent(2))
        return 0.0f;
    return part.multiplier[p] * part.multiplier[q] * rjac(np, nq);
}

Moment_Modulus Modulus_From_Components(const Moment_Part& part, const quarnel::Cell_Type& cell,
                                       const std::array<float, 3>& cosines, bool real_part) {
    const auto& x = part.value;
    const float ca = cosines[0], cb = cosines[1], cg = cosines[2];
    Moment_Modulus r;
    if (usable_frame(cell)) {
        float v[3] = {0.0f, 0.0f, 0.0f};
        // Dividing by the axis length makes each component fractional, which is what the matrix
        // takes to Cartesian axes.
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j)
                v[i - 1] += cell.Cr_Orth_cel(i, j) * (x[j - 1] / cell.Lengths(j));
        r.value = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    } else {
        // Without a frame the metric of the stored cell's angles still gives the length.
        const float m2 = x[0] * x[0] + x[1] * x[1] + x[2] * x[2] + 2.0f * x[0] * x[1] * cg +
                         2.0f * x[0] * x[2] * cb + 2.0f * x[1] * x[2] * ca;
        r.value = std::sqrt(std::max(m2, 0.0f));
    }
    // Half the gradient of the squared modulus, so g / M is the gradient of the modulus M. With
    // right angles and x = (3, 4, 0), g is (3, 4, 0) and M is 5; uncorrelated variances of 0.01
    // give V = 0.25 and a deviation of 0.5 / 5 = 0.1.
    const float g[3] = {x[0] + x[1] * cg + x[2] * cb, x[0] * cg + x[1] + x[2] * ca,
                        x[0] * cb + x[1] * ca + x[2]};
    if (!real_part && r.value < 1.0e-12f) return {};
    float V = 0.0f;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) V += g[i] * g[j] * Moment_Covariance(part, i, j);
    if (real_part && V < 0.0f) Write_Message(" Something is going wrong in magnetic moment!");
    if (r.value < 1.0e-12f) {
        // At a zero moment the modulus has no gradient: its spread is that of the length of the
        // error vector, sum over i, j of G_ij C_ij with the metric G of the cell angles.
        const float G[3][3] = {{1.0f, cg, cb}, {cg, 1.0f, ca}, {cb, ca, 1.0f}};
        float W = 0.0f;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) W += G[i][j] * Moment_Covariance(part, i, j);
        r.value = 0.0f;
        r.sigma = signed_root(W);
    } else {
        r.sigma = signed_root(V) / r.value;
    }
    r.sigma = known_or_not(r.sigma, variances_known(part));
    // Comes after the sign is settled, so a deviation of -1 for an unknown zero is listed as
    // -0.9999.
    if (real_part && std::fabs(r.sigma) > 0.9f) r.sigma = r.sigma < 0.0f ? -0.9999f : 0.9999f;
    return r;
}

Moment_Components Components_From_Spherical(const Moment_Part& part,
                                            const quarnel::Cell_Type& cell) {
    Moment_Components c;
    if (!usable_frame(cell)) return c;
    const float r = part.value[0];
    const float phi = quarnel::Degrees_Within_Turn(part.value[1]) * Deg_To_Rad,
                theta = quarnel::Degrees_Within_Turn(part.value[2]) * Deg_To_Rad;
    const float st = std::sin(theta), ct = std::cos(theta), sp = std::sin(phi), cp = std::cos(phi);
    const float w[3] = {r * st * cp, r * st * sp, r * ct};
    // Derivatives of the Cartesian vector by phi and theta, per radian.
    const float wphi[3] = {-r * st * sp, r * st * cp, 0.0f};
    const float wtheta[3] = {r * ct * cp, r * ct * sp, -r * st};
    for (int i = 1; i <= 3; ++i) {
        float m = 0.0f, dphi = 0.0f, dtheta = 0.0f;
        for (int j = 1; j <= 3; ++j) {
            m += cell.Orth_Cr_cel(i, j) * w[j - 1];
            dphi += cell.Orth_Cr_cel(i, j) * wphi[j - 1];
            dtheta += cell.Orth_Cr_cel(i, j) * wtheta[j - 1];
        }
        const float L = cell.Lengths(i);
        m *= L;
        // The component is proportional to the modulus, so its derivative is m / r, set to 0 where
        // r is too small to divide by. The angles are refined in degrees, hence the factor on the
        // other two.
        const float d[3] = {std::fabs(r) >= 1.0e-12f ? m / r : 0.0f, L * dphi * Deg_To_Rad,
                            L * dtheta * Deg_To_Rad};
        float V = 0.0f;
        for (int p = 0; p < 3; ++p)
            for (int q = 0; q < 3; ++q) V += d[p] * d[q] * Moment_Covariance(part, p, q);
        c.value[i - 1] = m;
        c.sigma[i - 1] = known_or_not(signed_root(V), variances_known(part));
    }
    return c;
}

}  // namespace engine
