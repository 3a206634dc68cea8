#include "engine/structure/fast_structure_factor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "engine/data/data_test_support.h"
#include "engine/profiles/derivative_table.h"
#include "symmetry/symmetry_construct.h"

namespace engine {
namespace {

using cplx = std::complex<double>;
constexpr double Two_Pi = 6.283185307179586;

struct Atom {
    double x, y, z, biso, occ;
    int species;
    std::vector<double> beta{};  // beta11, beta22, beta33, beta12, beta13, beta23
};

class FastStructureFactor : public data_test::Job_Test {
  protected:
    void SetUp() override {
        Job_Test::SetUp();
        // Two species with four-Gaussian form factors, and their dispersion terms.
        const float coeff[2][11] = {
            {5.0f, 2.0f, 2.0f, 10.0f, 1.0f, 0.5f, 0.5f, 30.0f, 0.3f, 0.0f, 11.0f},
            {7.0f, 1.0f, 4.0f, 8.0f, 3.0f, 0.2f, 2.0f, 40.0f, 0.8f, 0.0f, 17.0f}};
        for (int sp = 1; sp <= 2; ++sp) {
            for (int c = 1; c <= 11; ++c)
                Pattern_Block.Scatt_Table_Y(c, sp, 1) = coeff[sp - 1][c - 1];
        }
        Pattern_Block.Scatt_Value1(1, 1) = 0.2f;
        Pattern_Block.Scatt_Value1(2, 1) = -0.4f;
    }
    void Phase(const char* symbol, const std::vector<Atom>& atoms) {
        auto& spg = Phase_Flags.Phase_SpaceGroup(1);
        quarnel::Set_SpaceGroup(symbol, spg);
        atoms_ = atoms;
        for (std::size_t i = 0; i < atoms.size(); ++i) {
            const int a = static_cast<int>(i) + 1;
            const Atom& at = atoms[i];
            Atom_Arrays.xl(a, 1) = static_cast<float>(at.x);
            Atom_Arrays.xl(a, 2) = static_cast<float>(at.y);
            Atom_Arrays.xl(a, 3) = static_cast<float>(at.z);
            Atom_Arrays.xl(a, 4) = static_cast<float>(at.biso);
            Atom_Arrays.xl(a, 5) = static_cast<float>(at.occ);
            Atom_Arrays.N_t(a) = at.beta.empty() ? 0 : 2;
            for (std::size_t q = 0; q < at.beta.size(); ++q)
                Atom_Arrays.xl(a, 13 + static_cast<int>(q)) = static_cast<float>(at.beta[q]);
            Atom_Arrays.Atom_Species(a, 1) = at.species;
        }
        // The operators without the centring, with the factor of the centring; a centre at the
        // origin lets the reduced operators and the cosine sums do, a centre elsewhere counts
        // as acentric with the inverted operators.
        const int L = spg.Num_Lattice_Points;
        centric_ = spg.Centring == 2;
        Phase_Flags.SF_Operator_Count(1) =
            spg.Centring == 0 ? spg.Multiplicity / L : spg.Num_Reduced_Ops;
        Phase_Flags.Centric_Code(1) = centric_ ? 2 : 1;
        Phase_Flags.SF_Mult_Factor(1) = centric_ ? 4 * L * L : L * L;
        Phase_Flags.SF_Part_Factor(1) = 1.0f;
    }
    float Fast(double h, double k, double l, double s2) {
        float F2 = 0.0f;
        Calc_Crystal_SF_Fast(1, 1, 1, Phase_Flags.SF_Operator_Count(1),
                             static_cast<int>(atoms_.size()), 0, Phase_Flags.Centric_Code(1),
                             static_cast<float>(h), static_cast<float>(k), static_cast<float>(l),
                             static_cast<float>(s2), F2);
        return F2;
    }
    double f0(int sp, double s2) const {
        const auto& d = Pattern_Block.Scatt_Table_Y;
        double f = Pattern_Block.Scatt_Value1(sp, 1) + d(9, sp, 1);
        for (int g = 0; g < 4; ++g) f += d(1 + 2 * g, sp, 1) * std::exp(-d(2 + 2 * g, sp, 1) * s2);
        return f;
    }
    // F of h by the direct sum over every operator of the group (its whole P 1 expansion, site
    // duplicates included), with the complex scattering factor f + i f''.
    cplx Direct(double h, double k, double l, double s2) const {
        const auto& spg = Phase_Flags.Phase_SpaceGroup(1);
        cplx F = 0.0;
        for (const Atom& at : atoms_) {
            const cplx f(f0(at.species, s2), Pattern_Block.Scatt_Value2(at.species, 1));
            for (int o = 1; o <= spg.Multiplicity; ++o) {
                const auto& op = spg.Operators(o);
                const double r[3] = {at.x, at.y, at.z}, hv[3] = {h, k, l};
                double phase = 0.0, q = 0.0;
                for (int i = 1; i <= 3; ++i) {
                    double ri = op.Translation(i);
                    for (int j = 1; j <= 3; ++j) ri += op.Rotation(i, j) * r[j - 1];
                    phase += hv[i - 1] * ri;
                }
                if (!at.beta.empty()) {
                    // h' = h R, the indices the anisotropic factor of the operator sees.
                    double hp[3];
                    for (int j = 1; j <= 3; ++j) {
                        hp[j - 1] = 0.0;
                        for (int i = 1; i <= 3; ++i) hp[j - 1] += hv[i - 1] * op.Rotation(i, j);
                    }
                    const auto& b = at.beta;
                    q = b[0] * hp[0] * hp[0] + b[1] * hp[1] * hp[1] + b[2] * hp[2] * hp[2] +
                        2 * (b[3] * hp[0] * hp[1] + b[4] * hp[0] * hp[2] + b[5] * hp[1] * hp[2]);
                }
                F += at.occ * std::exp(-at.biso * s2 - q) * f * std::polar(1.0, Two_Pi * phase);
            }
        }
        return F;
    }
    bool Allowed_By_Centring(int h, int k, int l) const {
        const auto& spg = Phase_Flags.Phase_SpaceGroup(1);
        cplx sum = 0.0;
        for (int c = 1; c <= spg.Num_Lattice_Points; ++c) {
            const auto& t = spg.Centring_Vectors(c);
            sum += std::polar(1.0, Two_Pi * (h * t(1) + k * t(2) + l * t(3)));
        }
        return std::abs(sum) > 0.5;
    }
    std::vector<Atom> atoms_;
    bool centric_ = false;
};

// NaCl type: 4 (f_Na + f_Cl) for even indices, 4 (f_Na - f_Cl) for odd ones (occupancies 1/48
// take out the site duplicates of the operator sum). The fast path sums the reduced operators
// only: the reflections it is given are those the centring allows.
TEST_F(FastStructureFactor, RockSaltClosedForms) {
    Phase("F m -3 m", {{0, 0, 0, 0.0, 1.0 / 48, 1}, {0.5, 0.5, 0.5, 0.0, 1.0 / 48, 2}});
    struct Case {
        int h, k, l;
        int sign;  // 1 even, -1 odd, 0 absent
    };
    for (const Case& c : {Case{2, 0, 0, 1}, Case{2, 2, 0, 1}, Case{1, 1, 1, -1}, Case{3, 1, 1, -1},
                          Case{4, 2, 2, 1}}) {
        const double s2 = (c.h * c.h + c.k * c.k + c.l * c.l) / (4.0 * 5.64 * 5.64);
        const double F = 4.0 * (f0(1, s2) + c.sign * f0(2, s2));
        const double expect = F * F;
        EXPECT_NEAR(Fast(c.h, c.k, c.l, s2), expect, 1.0e-4 * (expect + 1.0)) << c.h << c.k << c.l;
    }
}

// Centric and acentric phases with general positions, displacements and anomalous scattering
// against the direct sum over the whole expansion of the group.
TEST_F(FastStructureFactor, AgreesWithTheDirectSumOverTheExpansion) {
    Pattern_Block.Scatt_Value2(1, 1) = 0.6f;
    Pattern_Block.Scatt_Value2(2, 1) = 1.1f;
    const std::vector<Atom> atoms{
        {0.123, 0.271, 0.388, 0.7, 1.0, 1},
        {0.412, 0.09, 0.655, 1.1, 0.8, 2, {0.004, 0.006, 0.003, 0.001, -0.0005, 0.0008}}};
    for (const char* group : {"P n m a", "P 21 21 21", "C 2/c", "P 63 m c", "I 41/a m d"}) {
        Phase(group, atoms);
        for (const auto& hv :
             std::vector<std::array<int, 3>>{{1, 2, 3}, {2, 0, 1}, {3, 1, 4}, {0, 2, 2}}) {
            if (!Allowed_By_Centring(hv[0], hv[1], hv[2])) continue;
            const double s2 = 0.05;
            const cplx Fp = Direct(hv[0], hv[1], hv[2], s2);
            const cplx Fm = Direct(-hv[0], -hv[1], -hv[2], s2);
            // The Friedel average by default.
            const double avg = 0.5 * (std::norm(Fp) + std::norm(Fm));
            EXPECT_NEAR(Fast(hv[0], hv[1], hv[2], s2), avg, 2.0e-4 * (avg + 1.0))
                << group << " " << hv[0] << hv[1] << hv[2];
            // Without the average (integrated intensities, Friedel mode 0): |F(h)|^2.
            Pattern_Block.Irf(1, 1) = 4;
            Pattern_Block.Friedel_Mode(1, 1) = 0;
            EXPECT_NEAR(Fast(hv[0], hv[1], hv[2], s2), std::norm(Fp),
                        2.0e-4 * (std::norm(Fp) + 1.0))
                << group << " no average";
            Pattern_Block.Irf(1, 1) = 0;
        }
    }
}

// Nineteen atoms over three blocks of the routine's lanes, anisotropic ones among isotropic ones:
// the direct sum, and the derivative by the last atom's position and the betas of one in the
// middle against central differences.
TEST_F(FastStructureFactor, AtomsOverSeveralBlocks) {
    Pattern_Block.Scatt_Value2(2, 1) = 1.1f;
    std::vector<Atom> atoms;
    for (int j = 1; j <= 19; ++j) {
        Atom at{std::fmod(0.137 * j, 1.0),
                std::fmod(0.291 * j + 0.05, 1.0),
                std::fmod(0.0713 * j * j, 1.0),
                0.3 + 0.05 * j,
                1.0 - 0.02 * j,
                1 + j % 2};
        if (j % 3 == 0) at.beta = {0.004, 0.006, 0.003, 0.001, -0.0005, 0.0008};
        atoms.push_back(at);
    }
    Phase("P 21 21 21", atoms);
    const double s2 = 0.05;
    for (const auto& hv : std::vector<std::array<int, 3>>{{1, 2, 3}, {2, 0, 1}, {3, 1, 4}}) {
        const cplx Fp = Direct(hv[0], hv[1], hv[2], s2);
        const cplx Fm = Direct(-hv[0], -hv[1], -hv[2], s2);
        const double avg = 0.5 * (std::norm(Fp) + std::norm(Fm));
        EXPECT_NEAR(Fast(hv[0], hv[1], hv[2], s2), avg, 2.0e-4 * (avg + 1.0));
    }
    Run_Controls.Num_Refined_Params = 3;
    const std::pair<int, int> params[] = {{19, 1}, {9, 13}, {9, 16}};
    for (int k = 1; k <= 3; ++k) {
        Atom_Arrays.xl_Number(params[k - 1].first, params[k - 1].second) = k;
        Atom_Arrays.xl_Code(params[k - 1].first, params[k - 1].second) = 1.0f;
    }
    for (int k = 1; k <= 3; ++k) Parameter_Arrays.DERIV(k) = 0.0f;
    Fast(3, 1, 4, s2);
    std::vector<test::Derivative_Row> rows;
    for (int k = 1; k <= 3; ++k) {
        float& p = Atom_Arrays.xl(params[k - 1].first, params[k - 1].second);
        rows.push_back({"atom " + std::to_string(params[k - 1].first) + " slot " +
                            std::to_string(params[k - 1].second),
                        p, 5.0e-4,
                        [this, &p, s2](double v) {
                            const float saved = p;
                            p = static_cast<float>(v);
                            const double f = Fast(3, 1, 4, s2);
                            p = saved;
                            return f;
                        },
                        Parameter_Arrays.DERIV(k), 1.0});
    }
    test::Check_Derivative_Table(rows);
}

TEST_F(FastStructureFactor, CentricElectronsStoredPartsAndPhases) {
    Phase("P -1", {{0.1, 0.2, 0.3, 0.5, 1.0, 1}});
    // A centric phase has no sine part: BSFA stays 0 and F is real.
    Pattern_Block.Fou(1) = 1;
    const float F2 = Fast(1, 2, 3, 0.1);
    EXPECT_EQ(Reflection_Arrays.BSFA(1, 1), 0.0f);
    const double A = Reflection_Arrays.ASFA(1, 1);
    EXPECT_NEAR(F2, 4.0 * A * A, 1.0e-4 * F2);
    EXPECT_NEAR(Reflection_Arrays.FHASEN(1, 1), A >= 0.0 ? 0.0 : 3.1415927, 1.0e-6);
    // Stored parts added (Irf 3): a stored ASFA of -A cancels the calculated one.
    Pattern_Block.Irf(1, 1) = 3;
    Reflection_Arrays.ASFA(1, 1) = static_cast<float>(-A);
    EXPECT_NEAR(Fast(1, 2, 3, 0.1), 0.0, 1.0e-6 * F2);
    Pattern_Block.Irf(1, 1) = 0;
    // Electrons: an atom whose X-ray factor equals its Z scatters nothing.
    Pattern_Block.Jtyp(1, 1) = 4;
    Pattern_Block.Scatt_Table_Y(11, 1, 1) = static_cast<float>(f0(1, 0.1));
    EXPECT_NEAR(Fast(1, 2, 3, 0.1), 0.0, 1.0e-6);
    // A zero scattering vector is no division by zero.
    Pattern_Block.Scatt_Table_Y(11, 1, 1) = 11.0f;
    EXPECT_TRUE(std::isfinite(Fast(0, 0, 0, 0.0)));
}

// A stored part (Irf 3) is the structure factor of further atoms stored by an earlier
// calculation: with it the result is the Friedel average of the whole cell's direct sum, in an
// acentric and a centric group with anomalous scattering in the calculated atoms (and in the
// stored atom where its mate can carry it, the centric group).
TEST_F(FastStructureFactor, StoredPartsJoinTheFriedelAverageOfTheWholeCell) {
    const std::vector<Atom> further{{0.37, 0.11, 0.29, 0.6, 1.0, 2}};
    const std::vector<Atom> atoms{{0.123, 0.271, 0.388, 0.7, 1.0, 1},
                                  {0.412, 0.09, 0.655, 1.1, 0.8, 1}};
    Pattern_Block.Scatt_Value2(1, 1) = 0.6f;
    for (const char* group : {"P 21 21 21", "P 21/c"}) {
        Phase(group, further);
        Pattern_Block.Scatt_Value2(2, 1) = centric_ ? 1.1f : 0.0f;
        for (const auto& hv : std::vector<std::array<int, 3>>{{1, 2, 3}, {2, -1, 1}, {-3, 1, 2}}) {
            const double s2 = 0.05;
            Phase(group, further);
            Pattern_Block.Irf(1, 1) = 0;
            Fast(hv[0], hv[1], hv[2], s2);
            const cplx Xp = Direct(hv[0], hv[1], hv[2], s2);
            const cplx Xm = Direct(-hv[0], -hv[1], -hv[2], s2);
            Phase(group, atoms);
            Pattern_Block.Irf(1, 1) = 3;
            const cplx Fp = Direct(hv[0], hv[1], hv[2], s2) + Xp;
            const cplx Fm = Direct(-hv[0], -hv[1], -hv[2], s2) + Xm;
            const double avg = 0.5 * (std::norm(Fp) + std::norm(Fm));
            EXPECT_NEAR(Fast(hv[0], hv[1], hv[2], s2), avg, 2.0e-4 * (avg + 1.0))
                << group << " " << hv[0] << hv[1] << hv[2];
            Pattern_Block.Irf(1, 1) = 0;
        }
    }
}

TEST_F(FastStructureFactor, DerivativesAgreeWithFiniteDifferences) {
    Pattern_Block.Scatt_Value2(2, 1) = 1.1f;
    for (bool friedel : {true, false}) {
        for (const char* group : {"P 21/c", "P 21 21 21"}) {
            Phase(
                group,
                {{0.123, 0.271, 0.388, 0.7, 1.0, 1},
                 {0.412, 0.09, 0.655, 1.1, 0.8, 2, {0.004, 0.006, 0.003, 0.001, -0.0005, 0.0008}}});
            Pattern_Block.Irf(1, 1) = friedel ? 0 : 4;
            // Every parameter of both atoms refined, atom 2's coordinates with negative codes.
            Run_Controls.Num_Refined_Params = 20;
            int number = 0;
            std::vector<std::pair<int, int>> params;  // (atom, slot)
            for (int a = 1; a <= 2; ++a) {
                for (int slot : {1, 2, 3, 4, 5, 13, 14, 15, 16, 17, 18}) {
                    if (a == 1 && slot >= 13) continue;
                    Atom_Arrays.xl_Number(a, slot) = ++number;
                    Atom_Arrays.xl_Code(a, slot) = (a == 2 && slot <= 3) ? -1.0f : 1.0f;
                    params.push_back({a, slot});
                }
            }
            for (const auto& hv : std::vector<std::array<int, 3>>{{1, 2, 3}, {3, 1, 4}}) {
                const double s2 = 0.05;
                for (int k = 1; k <= 20; ++k) Parameter_Arrays.DERIV(k) = 0.0f;
                Fast(hv[0], hv[1], hv[2], s2);
                std::vector<float> analytic(number + 1);
                for (int k = 1; k <= number; ++k) analytic[k] = Parameter_Arrays.DERIV(k);
                std::vector<test::Derivative_Row> rows;
                for (int k = 1; k <= number; ++k) {
                    const auto [a, slot] = params[k - 1];
                    float& p = Atom_Arrays.xl(a, slot);
                    // Steps long enough for F^2 (some 1000, in single precision) to change well
                    // beyond its rounding, short enough for the curvature of the terms.
                    const double step = slot <= 3   ? 5.0e-4
                                        : slot == 4 ? 0.05
                                        : slot == 5 ? 0.01
                                                    : 5.0e-4;
                    const double sign = Atom_Arrays.xl_Code(a, slot) < 0.0f ? -1.0 : 1.0;
                    const std::string name = std::string(group) + (friedel ? "" : " no average") +
                                             " atom " + std::to_string(a) + " slot " +
                                             std::to_string(slot);
                    rows.push_back({name, p, step,
                                    [this, &p, hv, s2, sign](double v) {
                                        const float saved = p;
                                        p = static_cast<float>(v);
                                        const double f = sign * Fast(hv[0], hv[1], hv[2], s2);
                                        p = saved;
                                        return f;
                                    },
                                    analytic[k], 1.0});
                }
                test::Check_Derivative_Table(rows);
            }
        }
    }
}

// The atoms' species, kinds, count, parameter numbers and multipliers changed between two calls:
// each call sees the atoms as they are then.
TEST_F(FastStructureFactor, FollowsChangesOfTheAtomsBetweenCalls) {
    Pattern_Block.Scatt_Value2(2, 1) = 1.1f;
    const std::vector<double> beta{0.004, 0.006, 0.003, 0.001, -0.0005, 0.0008};
    Phase("P 21 21 21",
          {{0.123, 0.271, 0.388, 0.7, 1.0, 1}, {0.412, 0.09, 0.655, 1.1, 0.8, 2, beta}});
    const double s2 = 0.05;
    const auto agrees = [&](const char* what) {
        const cplx Fp = Direct(1, 2, 3, s2), Fm = Direct(-1, -2, -3, s2);
        const double avg = 0.5 * (std::norm(Fp) + std::norm(Fm));
        EXPECT_NEAR(Fast(1, 2, 3, s2), avg, 2.0e-4 * (avg + 1.0)) << what;
    };
    agrees("as set");
    atoms_[0].species = 2;
    Atom_Arrays.Atom_Species(1, 1) = 2;
    agrees("other species");
    atoms_[0].beta = beta;
    Atom_Arrays.N_t(1) = 2;
    for (int q = 0; q < 6; ++q) Atom_Arrays.xl(1, 13 + q) = static_cast<float>(beta[q]);
    agrees("anisotropic");
    // An atom of isotropic type has no anisotropic factor, whatever its betas.
    atoms_[1].beta.clear();
    Atom_Arrays.N_t(2) = 0;
    agrees("isotropic again");
    // Two sets of atoms in turn, as the reflections of two phases come: the first atom alone,
    // and both.
    const std::vector<Atom> both = atoms_;
    for (int pass = 0; pass < 2; ++pass) {
        for (std::size_t count : {1, 2}) {
            atoms_.assign(both.begin(), both.begin() + count);
            agrees(count == 1 ? "the first atom" : "both atoms");
        }
    }

    Run_Controls.Num_Refined_Params = 2;
    const auto derivs = [&](float& d1, float& d2) {
        Parameter_Arrays.DERIV(1) = Parameter_Arrays.DERIV(2) = 0.0f;
        Fast(1, 2, 3, s2);
        d1 = Parameter_Arrays.DERIV(1);
        d2 = Parameter_Arrays.DERIV(2);
    };
    float d1, d2;
    Atom_Arrays.xl_Number(1, 1) = 1;
    Atom_Arrays.xl_Code(1, 1) = 1.0f;
    derivs(d1, d2);
    const float d = d1;
    EXPECT_NE(d, 0.0f);
    EXPECT_EQ(d2, 0.0f);
    Atom_Arrays.xl_Code(1, 1) = -1.0f;
    derivs(d1, d2);
    EXPECT_EQ(d1, -d);
    Atom_Arrays.xl_Number(1, 1) = 2;
    derivs(d1, d2);
    EXPECT_EQ(d1, 0.0f);
    EXPECT_EQ(d2, -d);
}

// The last atoms of the arrays: the lanes read no word beyond them, and the next call with the
// same atoms finds the same value.
TEST_F(FastStructureFactor, AtomsAtTheEndOfTheArrays) {
    const std::vector<Atom> atoms{{0.123, 0.271, 0.388, 0.7, 1.0, 1},
                                  {0.412, 0.09, 0.655, 1.1, 0.8, 2, {0.004, 0.006, 0.003, 0, 0, 0}},
                                  {0.7, 0.3, 0.1, 0.4, 0.5, 1}};
    Phase("P 21 21 21", atoms);
    const int offset = NATS - 3;
    for (int i = 0; i < 3; ++i) {
        const int a = offset + 1 + i;
        for (int slot : {1, 2, 3, 4, 5, 13, 14, 15, 16, 17, 18})
            Atom_Arrays.xl(a, slot) = Atom_Arrays.xl(1 + i, slot);
        Atom_Arrays.N_t(a) = Atom_Arrays.N_t(1 + i);
        Atom_Arrays.Atom_Species(a, 1) = Atom_Arrays.Atom_Species(1 + i, 1);
    }
    const cplx Fp = Direct(1, 2, 3, 0.05), Fm = Direct(-1, -2, -3, 0.05);
    const double avg = 0.5 * (std::norm(Fp) + std::norm(Fm));
    for (int call = 0; call < 2; ++call) {
        float F2 = 0.0f;
        Calc_Crystal_SF_Fast(1, 1, 1, Phase_Flags.SF_Operator_Count(1), 3, offset,
                             Phase_Flags.Centric_Code(1), 1.0f, 2.0f, 3.0f, 0.05f, F2);
        EXPECT_NEAR(F2, avg, 2.0e-4 * (avg + 1.0)) << "call " << call;
    }
}

}  // namespace
}  // namespace engine
