// The operator sums of a block of atoms against their direct summation in double precision: every
// variant of the sums (acentric or not, with the anisotropic factor, the position and the beta
// derivative sums), every count of atoms over one, two and three blocks of lanes (every remainder
// of the lane width), on every vector path, for operator lists of signed permutations and of
// hexagonal rotations, with and without pairs of opposite rotations.

#include "engine/structure/operator_sums.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "engine/structure/structure_test_support.h"
#include "support/vector_paths.h"

namespace {

using namespace engine;
using namespace sf_test;

constexpr double Two_Pi = 6.283185307179586;

// The sums of one atom and the sums of the magnitudes of their terms (their scale for the
// tolerance), in the order of the rows of Block_Sums: C, S, Sh[3], Ch[3], Chh[6], Shh[6].
constexpr int Rows = 20;
struct Reference {
    double sum[Rows] = {};
    double scale[Rows] = {};
};

// Over operators 1 .. nsym of the phase's record: phi = 2 pi (h R r + h t), h' = h R, T the
// anisotropic factor exp(-h' beta h') when `aniso`, else 1.
Reference Direct(int nsym, const Vec3& h, const float r[3], const float b[6], bool aniso) {
    const quarnel::SpaceGroup_Record& g = Phase_Flags.Phase_SpaceGroup(1);
    Reference out;
    for (int k = 1; k <= nsym; ++k) {
        const quarnel::Sym_Operator_Record& op = g.Operators(k);
        double hp[3], t = 0.0;
        for (int m = 1; m <= 3; ++m) {
            hp[m - 1] = 0.0;
            for (int i = 1; i <= 3; ++i) hp[m - 1] += h(i) * op.Rotation(i, m);
        }
        for (int i = 1; i <= 3; ++i) t += h(i) * op.Translation(i);
        const double phi = Two_Pi * (hp[0] * r[0] + hp[1] * r[1] + hp[2] * r[2] + t);
        const double hh[6] = {hp[0] * hp[0], hp[1] * hp[1], hp[2] * hp[2],
                              hp[0] * hp[1], hp[0] * hp[2], hp[1] * hp[2]};
        double q = 0.0;
        for (int u = 0; u < 6; ++u) q += (u < 3 ? 1.0 : 2.0) * b[u] * hh[u];
        const double T = aniso ? std::exp(-q) : 1.0;
        const double c = T * std::cos(phi), s = T * std::sin(phi);
        double term[Rows] = {c, s};
        for (int m = 0; m < 3; ++m) {
            term[2 + m] = s * hp[m];
            term[5 + m] = c * hp[m];
        }
        for (int u = 0; u < 6; ++u) {
            term[8 + u] = c * hh[u];
            term[14 + u] = s * hh[u];
        }
        for (int i = 0; i < Rows; ++i) {
            out.sum[i] += term[i];
            out.scale[i] += std::abs(term[i]);
        }
    }
    return out;
}

const float* Row(const sf::Block_Sums& s, int i) {
    if (i == 0) return s.C;
    if (i == 1) return s.S;
    if (i < 5) return s.Sh[i - 2];
    if (i < 8) return s.Ch[i - 5];
    if (i < 14) return s.Chh[i - 8];
    return s.Shh[i - 14];
}

// The rows a variant forms; the others it leaves as they were.
bool Formed(int i, const sf::Sum_Kinds& k) {
    const bool odd = i == 1 || (i >= 5 && i < 8) || i >= 14;
    if (odd && !k.acentric) return false;
    if (i < 2) return true;
    if (i < 8) return k.derivs;
    return k.derivs && k.beta_derivs;
}

std::string Name(const sf::Sum_Kinds& k) {
    std::string s = k.acentric ? "acentric" : "centric";
    if (k.aniso) s += ", anisotropic";
    if (k.derivs) s += ", derivatives";
    if (k.beta_derivs) s += ", beta derivatives";
    return s;
}

// The first lane of a formed row of the sums of n atoms that differs from the reference (a lane
// beyond the atoms is wrong unless finite: it is weighted by 0), or "".
std::string First_Wrong(const sf::Block_Sums& sums, const sf::Sum_Kinds& k, int n,
                        const std::vector<Reference>& ref) {
    const int padded = (n + sf::Op_Lanes - 1) / sf::Op_Lanes * sf::Op_Lanes;
    for (int i = 0; i < Rows; ++i) {
        if (!Formed(i, k)) continue;
        const float* row = Row(sums, i);
        for (int j = 0; j < padded; ++j) {
            const bool right =
                j < n ? std::abs(row[j] - ref[j].sum[i]) <= 2e-5 * ref[j].scale[i] + 1e-6
                      : std::isfinite(row[j]);
            if (!right)
                return "row " + std::to_string(i) + ", lane " + std::to_string(j) + ": " +
                       std::to_string(row[j]) +
                       (j < n ? " for " + std::to_string(ref[j].sum[i]) : std::string());
        }
    }
    return "";
}

template <std::size_t N>
void Fill_With_NaN(float (&row)[N]) {
    std::fill(row, row + N, std::numeric_limits<float>::quiet_NaN());
}

class Operator_Sums : public Structure_Job {};

TEST_F(Operator_Sums, EveryVariantAndAtomCountAgreesWithTheDirectSum) {
    struct Group {
        const char* symbol;
        Vec3 cell, angles;
        bool every;         // every operator of a lattice point: opposite rotations in pairs
        bool permutations;  // rotations that are signed permutations
    };
    const Group groups[] = {{"P 21 21 21", V(5.1f, 7.3f, 9.7f), V(90, 90, 90), false, true},
                            {"P 63 m c", V(3.2f, 3.2f, 5.2f), V(90, 90, 120), false, false},
                            {"P 1 21/c 1", V(5.5f, 6.1f, 7.9f), V(90, 101, 90), true, true},
                            {"R -3 m", V(4.9f, 4.9f, 13.9f), V(90, 90, 120), true, false}};
    const Vec3 hs[] = {V(1, 2, 3), V(-2, 1, 4)};
    constexpr int Most = 2 * sf::Op_Lanes + 1;
    const float beta[6] = {0.004f, 0.006f, 0.003f, 0.001f, -0.0005f, 0.0008f};
    const float none[6] = {};
    float r[Most][3];
    for (int j = 0; j < Most; ++j) {
        r[j][0] = std::fmod(0.137f * (j + 1), 1.0f);
        r[j][1] = std::fmod(0.291f * (j + 1) + 0.05f, 1.0f);
        r[j][2] = std::fmod(0.0713f * (j + 1) * (j + 1), 1.0f);
    }
    // Every third atom has betas: blocks mix atoms with and without them.
    const auto betas = [&](int j) { return j % 3 == 2 ? beta : none; };
    static sf::Operator_Lanes ops;
    static sf::Atom_Block atoms;
    static sf::Block_Sums sums;
    for (const Group& grp : groups) {
        Set_Phase(1, grp.symbol, grp.cell, grp.angles);
        if (grp.every) Sum_Every_Operator(1);
        const int nsym = Phase_Flags.Nsym(1);
        for (const Vec3& h : hs) {
            for (int kind = 0; kind < 16; ++kind) {
                const sf::Sum_Kinds k{(kind & 1) != 0, (kind & 2) != 0, (kind & 4) != 0,
                                      (kind & 8) != 0};
                // The beta derivative sums take the anisotropic factor with them.
                const bool aniso = k.aniso || (k.derivs && k.beta_derivs);
                std::vector<Reference> ref;
                for (int j = 0; j < Most; ++j)
                    ref.push_back(Direct(nsym, h, r[j], betas(j), aniso));
                for (int n = 1; n <= Most; ++n) {
                    marlinde_test::For_Each_Vector_Path([&] {
                        sf::Fill_Operator_Lanes(1, h, 1, nsym, false, ops);
                        ASSERT_EQ(ops.count, nsym);
                        ASSERT_EQ(ops.permutations, grp.permutations) << grp.symbol;
                        ASSERT_EQ(ops.pairs > 0, grp.every) << grp.symbol;
                        // Whatever the arrays held before, beyond the atoms as well.
                        Fill_With_NaN(atoms.x);
                        Fill_With_NaN(atoms.y);
                        Fill_With_NaN(atoms.z);
                        for (auto& row : atoms.beta) Fill_With_NaN(row);
                        std::memset(&sums, 0xFF, sizeof sums);
                        atoms.clear();
                        for (int j = 0; j < n; ++j) atoms.add(r[j], betas(j));
                        sf::Block_Operator_Sums(ops, atoms, k, sums);
                        const std::string wrong = First_Wrong(sums, k, n, ref);
                        EXPECT_EQ(wrong, "") << grp.symbol << ", " << Name(k) << ", " << n
                                             << " atoms, h " << h(1) << " " << h(2) << " " << h(3);
                    });
                }
            }
        }
    }
}

}  // namespace
