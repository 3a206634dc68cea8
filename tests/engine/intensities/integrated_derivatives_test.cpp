// The derivatives that the integrated-intensity pattern loop puts into the normal equations,
// each against a central difference of the calculated intensity: one observation per run, so
// that VX(i) = W (Fo - G) dG/dp_i with W = 1 / sigma^2.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "engine/data/integrated_file.h"
#include "engine/intensities/integrated_intensities.h"
#include "engine/intensities/integrated_sets.h"
#include "engine/storage/data_model.h"
#include "integrated_job.h"

namespace {

using namespace engine;
using namespace integrated_test;

// One refined parameter of a check. The place of a Parameter in the list handed to Check is its
// parameter number, so the list must follow the order of the codes in the job.
struct Parameter {
    const char* name;
    // Gives a reference into the engine's own storage rather than a copy, so that Check can shift
    // the value, recalculate and put it back through the same function.
    std::function<float&()> value;
    // Half the width of the central difference, in the parameter's own units.
    float step;
};

// Compares the VX of one call with intensities recalculated at shifted parameters. A test first
// calls Run to load the job, then sets Observation_Scale, resets the parameters the cycle has
// moved, and calls Check.
class Derivatives : public Integrated_Job {
  protected:
    // G of the single observation, with VX and RJAC of the call.
    float Calculate(int npar, bool twin) {
        // VX and RJAC are zeroed for the npar parameters first, so that what VX holds afterwards
        // comes from this call alone. Check relies on this when it divides VX by the weight and
        // difference of a single observation.
        auto& pa = Parameter_Arrays;
        for (int i = 1; i <= npar; ++i) {
            pa.VX(i) = 0.0f;
            for (int k = 1; k <= npar; ++k) pa.RJAC(i, k) = 0.0f;
        }
        // Cleared before every call, because the parameter values differ from those of the call
        // before and no phase may still count as prepared with the old ones.
        for (int f = 1; f <= NPHT; ++f) Phase_Flags.Phase_Prepared_Flag(f) = 0;
        twin ? Calc_Integrated_Intensities_Twin(1, npar) : Calc_Integrated_Intensities(1, npar);
        // Reflections fill the arrays downwards from the top, so the first line of the .int file
        // is in slot MaxREFLX.
        const int j = Dimensions.MaxREFLX;
        const float s = Observation_Scale();
        return s * Reflection_Arrays.FF(j, 1) * Reflection_Arrays.CORR(j, 1);
    }
    // The factor between FF * CORR and G: the scale, times the domain fraction for a twin. It must
    // read the live parameter values, or the differences would miss the effect of a shifted scale
    // or fraction. It has to be set before Calculate runs, since calling an empty std::function
    // throws.
    std::function<float()> Observation_Scale;

    // Takes all analytic derivatives at the unshifted model, then shifts one parameter at a time
    // by its step to either side and compares. The observation must differ from G, since VX is
    // divided by W (Fo - G).
    void Check(const std::vector<Parameter>& params, bool twin) {
        const int n = static_cast<int>(params.size());
        const int j = Dimensions.MaxREFLX;
        const float G = Calculate(n, twin);
        const double Fo = Reflection_Arrays.FOBS(j, 1), sigma = Reflection_Arrays.SIGM(j, 1);
        const double W_delta = (Fo - G) / (sigma * sigma);
        std::vector<double> analytic(n);
        // Copied out before the loop, because each later Calculate overwrites VX with the
        // derivatives of a shifted model.
        for (int i = 1; i <= n; ++i) analytic[i - 1] = Parameter_Arrays.VX(i) / W_delta;
        for (int i = 1; i <= n; ++i) {
            const Parameter& p = params[i - 1];
            const float v = p.value();
            p.value() = v + p.step;
            const double up = Calculate(n, twin);
            p.value() = v - p.step;
            const double down = Calculate(n, twin);
            // Put back from the saved v, not by adding the step again, so that no rounding is left
            // over and the next parameter is tested at the same model.
            p.value() = v;
            // For Scale1 at 2.5 with step 0.01 this is (G(2.51) - G(2.49)) / 0.02.
            const double numeric = (up - down) / (2.0 * p.step);
            // The tolerance is 0.1 % of the derivative where it is larger than 1 in size, and
            // 0.001 absolute below that, so a derivative of zero can be tested too.
            EXPECT_NEAR(analytic[i - 1], numeric, 1.0e-3 * std::max(1.0, std::abs(numeric)))
                << p.name;
        }
    }
};

// Six parameters of different kinds in an untwinned phase. The codes number them: 11 is the scale,
// 21 the extinction, 31 x of Fe1, 41 its B11, 51 z of O1 and 61 its isotropic B. Fe1 has a further
// pair of lines for its anisotropic values and their codes, O1 has none.
TEST_F(Derivatives, XrayAtomsScaleAndExtinction) {
    Job_Spec j;
    j.job = 0;
    j.npar = 6;
    Phase_Spec& p = j.phases[0];
    p.group = "P 21 21 21";
    p.cell = "  5.100000  6.200000  7.300000  90.000000  90.000000  90.000000";
    p.nat = 2;
    p.atoms =
        "Fe1    FE      0.12000  0.23000  0.34000  0.0000   1.00000   0   0   2    0\n"
        "                 31.00     0.00     0.00     0.00     0.00\n"
        "  0.00600  0.00400  0.00300  0.00100 -0.00050  0.00080\n"
        "    41.00     0.00     0.00     0.00     0.00     0.00\n"
        "O1     O       0.41000  0.05000  0.77000  0.8000   1.00000   0   0   0    0\n"
        "                  0.00     0.00    51.00    61.00     0.00\n";
    p.scale = 2.5f;
    p.scale_code = 11.0f;
    p.extinction = "  0.5000  0.0000  0.0000  0.0000  0.0000  0.0000  0.0000   1";
    p.extinction_codes = "   21.00    0.00    0.00    0.00    0.00    0.00    0.00";
    // With Fo = 900 and sigma = 30 the weight is 1/900, so VX(i) is (900 - G) / 900 times the
    // derivative.
    ASSERT_EQ(Run(j, {Int_Text("(3i4,2f13.4,i3,3f8.4)", "  1.5406   0   0",
                               {"   1   2   3     900.0000      30.0000  1"})}),
              "");
    // Without domains the scale is the only factor outside FF and CORR; extinction acts through
    // CORR.
    Observation_Scale = [] { return Phase_Pattern_Params.Phase_Param_Values(1, 1, 1); };
    auto& pp = Phase_Pattern_Params.Phase_Param_Values;
    auto& x = Atom_Arrays.xl;
    // Back to the model of the file (the run's cycle moved it).
    pp(1, 1, 1) = 2.5f;
    pp(1, phase_slot::Ext1, 1) = 0.5f;
    x(1, 1) = 0.12f;
    x(1, atom_slot::B11) = 0.006f;
    x(2, 3) = 0.77f;
    x(2, 4) = 0.8f;
    // Same order as the codes 11 to 61. The step of 0.001 keeps B11, at 0.006, positive on both
    // sides.
    Check({{"Scale1", [&]() -> float& { return pp(1, 1, 1); }, 0.01f},
           {"Ext1", [&]() -> float& { return pp(1, phase_slot::Ext1, 1); }, 0.01f},
           {"X_Fe1", [&]() -> float& { return x(1, 1); }, 1.0e-3f},
           {"B11_Fe1", [&]() -> float& { return x(1, atom_slot::B11); }, 1.0e-3f},
           {"Z_O1", [&]() -> float& { return x(2, 3); }, 1.0e-3f},
           {"Biso_O1", [&]() -> float& { return x(2, 4); }, 0.01f}},
          false);
}

// Runs the twin routine on one reflection of domain 3 and then on one of domain 2. Only the
// fractions of the first two domains are stored, in slots 2 and 3 beside the scale; that of the
// third follows as one minus their sum.
TEST_F(Derivatives, TwinScaleAndFractionsOfEachDomain) {
    // Three domains with fractions 0.5, 0.3 (refined) and 0.2 (the rest): a reflection of
    // domain 3 moves both refined fractions, one of domain 2 only its own.
    for (const int domain : {3, 2}) {
        Job_Spec j;
        j.npar = 3;
        Phase_Spec& p = j.phases[0];
        p.domains = 3;
        p.scale = 2.5f;
        p.scale_code = 11.0f;
        p.more_scales = "  0.5000  0.3000  0.0000  0.0000  0.0000";
        p.more_codes = "   21.00   31.00    0.00    0.00    0.00";
        p.atoms =
            "Fe1    FE      0.12000  0.23000  0.34000  0.4000   1.00000   0   0   0    0\n"
            "                  0.00     0.00     0.00     0.00     0.00\n";
        // The run needs a reflection of each domain; the derivatives are taken of the first
        // alone, the others then set below their threshold.
        const int other = domain == 3 ? 2 : 3;
        // The reflection under test is the first line, so that it lands in slot MaxREFLX, where
        // Calculate and Check look for it. The other two follow in the slots just below.
        ASSERT_EQ(
            Run(j, {Int_Text("(3i4,2f13.4,i3,3f8.4)", "  0.8400   0   0",
                             {"   1   2   3       9.0000       0.5000  " + std::to_string(domain),
                              "   1   2   3       5.0000       0.5000  " + std::to_string(other),
                              "   1   2   3       4.0000       0.5000  1"})}),
            "");
        // Done after Run, which fills FOBS from the file. If these two still counted, VX would sum
        // three observations and could not be divided by the weight of one.
        Reflection_Arrays.FOBS(Dimensions.MaxREFLX - 1, 1) = -1.0f;
        Reflection_Arrays.FOBS(Dimensions.MaxREFLX - 2, 1) = -1.0f;
        auto& pp = Phase_Pattern_Params.Phase_Param_Values;
        pp(1, 1, 1) = 2.5f;
        pp(1, 2, 1) = 0.5f;
        pp(1, 3, 1) = 0.3f;
        // Reads pp at each call, so shifted values take effect. At the start the factor is 2.5 *
        // 0.2 = 0.5 for domain 3 and 2.5 * 0.3 = 0.75 for domain 2; with the second fraction at
        // 0.31 they become 0.475 and 0.775.
        Observation_Scale = [&pp, domain] {
            const float f2 = pp(1, 2, 1), f3 = pp(1, 3, 1);
            return pp(1, 1, 1) * (domain == 2 ? f3 : 1.0f - f2 - f3);
        };
        Check({{"Scale1", [&]() -> float& { return pp(1, 1, 1); }, 0.01f},
               {"Fraction 1", [&]() -> float& { return pp(1, 2, 1); }, 0.01f},
               {"Fraction 2", [&]() -> float& { return pp(1, 3, 1); }, 0.01f}},
              true);
    }
}

}  // namespace

namespace {

// A twinned crystal with extinction: F^2 simulated from a known model (scale 2.5, domain
// fractions 0.5, 0.3 and 0.2, Shelx extinction 3) by the engine itself, written as an .int
// file, and refined back from a displaced start.
class Twin_Round_Trip : public Integrated_Job {};

// Builds both jobs of the round trip. With npar = 0 all codes are zero and the model is only
// calculated; otherwise the codes 11 to 51 number the scale, two fractions, extinction and x of
// Fe1, so npar must then be 5.
Job_Spec Twin_Job(float scale, float f1, float f2, float ext, float x, int npar) {
    Job_Spec j;
    j.npar = npar;
    j.ncy = 20;
    Phase_Spec& p = j.phases[0];
    p.group = "P 21 21 21";
    p.cell = "  5.100000  6.200000  7.300000  90.000000  90.000000  90.000000";
    p.nat = 2;
    char atoms[400];
    // Both choices for the code are five characters long, so the columns after it stay in place.
    std::snprintf(atoms, sizeof atoms,
                  "Fe1    FE      %7.5f  0.23000  0.34000  0.5000   1.00000   0   0   0    0\n"
                  "                 %s     0.00     0.00     0.00     0.00\n"
                  "O1     O       0.41000  0.05000  0.77000  0.8000   1.00000   0   0   0    0\n"
                  "                  0.00     0.00     0.00     0.00     0.00\n",
                  x, npar != 0 ? "51.00" : " 0.00");
    p.atoms = atoms;
    p.domains = 3;
    p.scale = scale;
    p.scale_code = npar != 0 ? 11.0f : 0.0f;
    char scales[64];
    std::snprintf(scales, sizeof scales, "%8.4f%8.4f  0.0000  0.0000  0.0000", f1, f2);
    p.more_scales = scales;
    p.more_codes = npar != 0 ? "   21.00   31.00    0.00    0.00    0.00"
                             : "    0.00    0.00    0.00    0.00    0.00";
    char extinction[96];
    std::snprintf(extinction, sizeof extinction,
                  "%8.4f  0.0000  0.0000  0.0000  0.0000  0.0000  0.0000   1", ext);
    p.extinction = extinction;
    if (npar != 0) p.extinction_codes = "   41.00    0.00    0.00    0.00    0.00    0.00    0.00";
    return j;
}

// Calculates the true model on placeholder data, turns FF and CORR into observed intensities, and
// refines those from a displaced start. The parameters must return to the values that made the
// data.
TEST_F(Twin_Round_Trip, ScaleFractionsExtinctionAndAPositionComeBack) {
    // Every reflection of a small list measured in each of the three domains.
    std::vector<std::string> lines;
    const int hkl[][3] = {{0, 1, 1}, {1, 0, 1}, {1, 1, 0}, {1, 1, 1}, {2, 1, 0}, {0, 2, 1},
                          {1, 2, 1}, {2, 1, 1}, {1, 1, 2}, {2, 2, 1}, {1, 2, 2}, {3, 1, 1},
                          {1, 3, 1}, {2, 0, 2}, {0, 2, 2}, {1, 0, 3}, {2, 3, 1}, {3, 2, 1}};
    char line[64];
    for (const auto& r : hkl)
        for (int d = 1; d <= 3; ++d) {
            // The values of 1.0 are placeholders: the first run is needed only for FF and CORR,
            // which come from the model. The fields match the format line, three of 4 columns, two
            // of 13 and one of 3.
            std::snprintf(line, sizeof line, "%4d%4d%4d%13.4f%13.4f%3d", r[0], r[1], r[2], 1.0, 1.0,
                          d);
            lines.push_back(line);
        }
    const std::string format = "(3i4,2f13.4,i3,3f8.4)", header = "  0.8400   0   0";
    ASSERT_EQ(Run(Twin_Job(2.5f, 0.5f, 0.3f, 3.0f, 0.12f, 0), {Int_Text(format, header, lines)}),
              "");
    // The true model's intensities, observed with sigma 1 % + 0.01.
    const float fraction[4] = {0.0f, 0.5f, 0.3f, 0.2f};
    std::vector<std::string> observed;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        // Line k of the file, counted from 0, is in slot MaxREFLX - k. The arrays must be read
        // before the second Run replaces them.
        const int i = Dimensions.MaxREFLX - static_cast<int>(k);
        const int d = Reflection_Arrays.ICOD(i, 1);
        const double G =
            2.5 * fraction[d] * Reflection_Arrays.FF(i, 1) * Reflection_Arrays.CORR(i, 1);
        // The first 12 characters are the three indices, kept as written. The constant 0.01 keeps
        // sigma above zero for a very weak reflection.
        std::snprintf(line, sizeof line, "%s%13.4f%13.4f%3d", lines[k].substr(0, 12).c_str(), G,
                      0.01 * G + 0.01, d);
        observed.push_back(line);
    }
    // Extinction must matter for the test to see it.
    float least = 1.0f;
    for (std::size_t k = 0; k < lines.size(); ++k)
        least = std::min(least, Reflection_Arrays.CORR(Dimensions.MaxREFLX - int(k), 1));
    EXPECT_LT(least, 0.95f);
    // Every refined value starts off its true one. The start fractions 0.45 and 0.35 still leave
    // 0.2 for the third domain, so the error lies in how the first two share the rest.
    ASSERT_EQ(
        Run(Twin_Job(2.2f, 0.45f, 0.35f, 2.5f, 0.125f, 5), {Int_Text(format, header, observed)}),
        "");
    const auto& pp = Phase_Pattern_Params.Phase_Param_Values;
    EXPECT_NEAR(pp(1, 1, 1), 2.5f, 2.5e-4f);
    EXPECT_NEAR(pp(1, 2, 1), 0.5f, 1.0e-4f);
    EXPECT_NEAR(pp(1, 3, 1), 0.3f, 1.0e-4f);
    EXPECT_NEAR(pp(1, phase_slot::Ext1, 1), 3.0f, 3.0e-4f);
    EXPECT_NEAR(Atom_Arrays.xl(1, 1), 0.12f, 1.0e-5f);
}

}  // namespace

namespace {

// Powder peak clusters (constant wavelength with their Lorentz-polarisation and multiplicity
// factor, time of flight without): intensities simulated from a known model by the engine, the
// clusters' members marked by negative values, refined back from a displaced start.
class Cluster_Round_Trip : public Integrated_Job {};

// As for the twin, npar = 0 only calculates; otherwise the codes 11, 21 and 31 refine the scale, x
// and isotropic B of Fe1, and npar must be 3.
Job_Spec Cluster_Job(float scale, float x, float B, int npar) {
    Job_Spec j;
    j.npar = npar;
    j.ncy = 20;
    Phase_Spec& p = j.phases[0];
    p.group = "P 21 21 21";
    p.cell = "  5.100000  6.200000  7.300000  90.000000  90.000000  90.000000";
    p.nat = 2;
    char atoms[400];
    std::snprintf(atoms, sizeof atoms,
                  "Fe1    FE      %7.5f  0.23000  0.34000  %6.4f   1.00000   0   0   0    0\n"
                  "                 %s     0.00     0.00    %s     0.00\n"
                  "O1     O       0.41000  0.05000  0.77000  0.8000   1.00000   0   0   0    0\n"
                  "                  0.00     0.00     0.00     0.00     0.00\n",
                  x, B, npar != 0 ? "21.00" : " 0.00", npar != 0 ? "31.00" : " 0.00");
    p.atoms = atoms;
    p.scale = scale;
    p.scale_code = npar != 0 ? 11.0f : 0.0f;
    return j;
}

// Does the round trip once for each kind of cluster. The 22 reflections form 12 clusters, so 12
// observations determine the three parameters.
TEST_F(Cluster_Round_Trip, ConstantWavelengthAndTimeOfFlightClustersComeBack) {
    const int hkl[][3] = {{0, 1, 1}, {1, 0, 1}, {1, 1, 0}, {1, 1, 1}, {2, 1, 0}, {0, 2, 1},
                          {1, 2, 1}, {2, 1, 1}, {1, 1, 2}, {2, 2, 1}, {1, 2, 2}, {3, 1, 1},
                          {1, 3, 1}, {2, 0, 2}, {0, 2, 2}, {1, 0, 3}, {2, 3, 1}, {3, 2, 1},
                          {0, 1, 3}, {3, 0, 1}, {1, 3, 2}, {2, 2, 2}};
    // Clusters of one, two and three reflections in turn.
    const int sizes[] = {1, 2, 3};
    for (const int ipow : {2, -2}) {
        const std::string header = ipow == 2 ? "  0.8400   0   2" : "  0.8400   0  -2";
        std::vector<std::string> lines;
        char line[64];
        for (const auto& r : hkl) {
            std::snprintf(line, sizeof line, "%4d%4d%4d%13.4f%13.4f%3d", r[0], r[1], r[2], 1.0, 1.0,
                          1);
            lines.push_back(line);
        }
        const std::string format = "(3i4,2f13.4,i3,3f8.4)";
        // All placeholder values are positive here, so each reflection is a cluster of its own and
        // gets its own FF and CORR.
        ASSERT_EQ(Run(Cluster_Job(2.5f, 0.12f, 0.5f, 0), {Int_Text(format, header, lines)}), "");
        std::vector<std::string> observed;
        std::size_t k = 0;
        for (int c = 0; k < lines.size(); ++c) {
            // The last cluster takes what is left: after 21 reflections the turn is at size three,
            // but only one remains.
            const int n = std::min<int>(sizes[c % 3], static_cast<int>(lines.size() - k));
            double sum = 0.0;
            for (int m = 0; m < n; ++m) {
                const int i = Dimensions.MaxREFLX - static_cast<int>(k + m);
                sum += 2.5 * Reflection_Arrays.FF(i, 1) * Reflection_Arrays.CORR(i, 1);
            }
            for (int m = 0; m < n; ++m) {
                // Only the last member carries the sum and its sigma; those before it get -1,
                // which joins them to the following line. A cluster of three is written as -1, -1,
                // sum.
                const bool closing = m == n - 1;
                std::snprintf(line, sizeof line, "%s%13.4f%13.4f%3d",
                              lines[k + m].substr(0, 12).c_str(), closing ? sum : -1.0,
                              closing ? 0.01 * sum + 0.01 : 1.0, 1);
                observed.push_back(line);
            }
            k += static_cast<std::size_t>(n);
        }
        // Cluster_Job sets no extinction, so a CORR other than 1 shows that the
        // constant-wavelength factor is in the simulated sums.
        if (ipow == 2) {
            EXPECT_NE(Reflection_Arrays.CORR(Dimensions.MaxREFLX, 1), 1.0f);
        }
        ASSERT_EQ(Run(Cluster_Job(2.2f, 0.125f, 0.7f, 3), {Int_Text(format, header, observed)}),
                  "");
        EXPECT_NEAR(Phase_Pattern_Params.Phase_Param_Values(1, 1, 1), 2.5f, 2.5e-4f) << ipow;
        EXPECT_NEAR(Atom_Arrays.xl(1, 1), 0.12f, 1.0e-5f) << ipow;
        // B is held to 0.001, a wider margin than the 0.00001 allowed for x.
        EXPECT_NEAR(Atom_Arrays.xl(1, 4), 0.5f, 1.0e-3f) << ipow;
        EXPECT_LT(Int_Data(1, 1).RF2, 0.01f) << ipow;
    }
}

}  // namespace
