// Anisotropic displacement codes of an atom from the rotations of its site.
//
// A test tensor with six distinct elements, summed over the stabiliser, shows which coefficients
// the site makes equal, opposite, half of another or zero; a fixed table turns that pattern into
// a relation string (the coefficient each one follows, "0" for none) and six ratios.

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/control/codes_items.h"
#include "engine/control/constraints.h"
#include "engine/control/constraints_detail.h"
#include "numerics/math_predicates.h"
#include "numerics/runtime_format.h"
#include "symmetry/symmetry_orbits.h"

namespace engine {

using namespace constraints_detail;

namespace {

struct Outcome {
    const char* letters;
    float ratios[6];
};

constexpr Outcome Free_Outcome = {"abcdef", {1, 1, 1, 1, 1, 1}};

// The relation of the six coefficients from t = 1000 (B11, B22, B33, B12, B13, B23) of the
// summed test tensor: the first row of the table that applies, within the group that the
// diagonal selects.
Outcome Classify(const long t[6]) {
    const long t11 = t[0], t22 = t[1], t33 = t[2], t12 = t[3], t13 = t[4], t23 = t[5];
    const auto h = [](long v) { return v / 2; };  // exact: t is a multiple of 1000
    if (t11 == t22 && t22 == t33) {
        if (t12 == 0 && t13 == 0 && t23 == 0) return {"aaa000", {1, 1, 1, 0, 0, 0}};
        if (t12 == t13 && t13 == t23) return {"aaaddd", {1, 1, 1, 1, 1, 1}};
        if (t13 == -t12 && t23 == -t12) return {"aaaddd", {1, 1, 1, 1, -1, -1}};
        if (t13 == -t12 && t23 == t12) return {"aaaddd", {1, 1, 1, 1, -1, 1}};
        if (t13 == t12 && t23 == -t12) return {"aaaddd", {1, 1, 1, 1, 1, -1}};
    } else if (t11 == t22) {
        if (t12 == 0 && t13 == 0 && t23 == 0) return {"aac000", {1, 1, 1, 0, 0, 0}};
        if (t13 == t23 && t13 != 0) return {"aacdee", {1, 1, 1, 1, 1, 1}};
        if (t13 == 0 && t23 == 0 && t12 == h(t11)) return {"aaca00", {1, 1, 1, 0.5f, 0, 0}};
        if (t13 == 0 && t23 == 0) return {"aacd00", {1, 1, 1, 1, 0, 0}};
        if (t13 == -t23) return {"aacdee", {1, 1, 1, 1, 1, -1}};
    } else if (t11 == t33) {
        if (t12 == t23 && t12 != 0) return {"abaded", {1, 1, 1, 1, 1, 1}};
        if (t12 == 0 && t23 == 0 && t13 != 0) return {"aba0e0", {1, 1, 1, 0, 1, 0}};
        if (t12 == 0 && t23 == 0) return {"aba000", {1, 1, 1, 0, 0, 0}};
        if (t23 == -t12) return {"abaded", {1, 1, 1, 1, 1, -1}};
    } else if (t22 == t33) {
        if (t12 == t13 && t12 != 0) return {"abbddf", {1, 1, 1, 1, 1, 1}};
        if (t12 == 0 && t13 == 0 && t23 != 0) return {"abb00f", {1, 1, 1, 0, 0, 1}};
        if (t12 == 0 && t13 == 0) return {"abb000", {1, 1, 1, 0, 0, 0}};
        if (t13 == -t12) return {"abbddf", {1, 1, 1, 1, -1, 1}};
    } else {
        if (t12 == 0 && t13 == 0 && t23 != 0) return {"abc00f", {1, 1, 1, 0, 0, 1}};
        if (t12 == 0 && t13 == 0) return {"abc000", {1, 1, 1, 0, 0, 0}};
        if (t13 == 0 && t23 == 0 && t12 == h(t11)) return {"abca00", {1, 1, 1, 0.5f, 0, 0}};
        if (t13 == 0 && t23 == 0 && t12 == h(t22)) return {"abcb00", {1, 1, 1, 0.5f, 0, 0}};
        if (t13 == 0 && t23 == 0) return {"abcd00", {1, 1, 1, 1, 0, 0}};
        if (t12 == 0 && t23 == 0) return {"abc0e0", {1, 1, 1, 0, 1, 0}};
        if (t12 == h(t11) && t13 == 0) return {"abca0f", {1, 1, 1, 0.5f, 0, 1}};
        if (t12 == h(t22) && t23 == 0) return {"abcbe0", {1, 1, 1, 0.5f, 1, 0}};
        if (t12 == h(t22) && t13 == h(t23)) return {"abcbff", {1, 1, 1, 0.5f, 0.5f, 1}};
        if (t12 == h(t11) && t23 == h(t13)) return {"abcaee", {1, 1, 1, 0.5f, 1, 0.5f}};
    }
    return Free_Outcome;
}

}  // namespace

void get_atombet_ctr(const quarnel::Vec3& position, quarnel::Vec<float, 6>& betas,
                     const quarnel::SpaceGroup_Record& spg, int& highest,
                     quarnel::Vec<float, 6>& codes, std::optional<int> stab_order,
                     const quarnel::Array<int, 1>* stab_ops,
                     const quarnel::Array<quarnel::Vec3, 1>* stab_latt,
                     std::optional<int> listing) {
    namespace rt = quarnel::runtime;
    float n[6], m[6];
    float sum = 0.0f;
    for (int i = 0; i < 6; ++i) {
        const codes_detail::Decoded_Code d =
            codes_detail::Decode_Code(codes(i + 1), codes_detail::Absurd_Code_Number);
        n[i] = static_cast<float>(d.number);
        m[i] = d.multiplier;
        if (d.number == 0 && std::fabs(m[i]) > 0.01f) n[i] = static_cast<float>(++highest);
        sum += std::fabs(codes(i + 1));
    }
    // Coefficients that nothing refines are left as they are, symmetric or not.
    if (sum < 0.01f) return;

    static quarnel::Array<int, 1> own_ops(Max_Stabilizer_Entries);
    static quarnel::Array<quarnel::Vec3, 1> own_latt(Max_Stabilizer_Entries);
    int order = 1;
    const quarnel::Array<int, 1>* ops = stab_ops;
    if (stab_order && stab_ops && stab_latt) {
        order = std::min({*stab_order, stab_ops->size(), stab_latt->size()});
    } else {
        quarnel::Find_Site_Stabilizer(quarnel::Reduce_To_Unit_Cell(position), spg, order, own_ops,
                                      own_latt);
        ops = &own_ops;
    }
    order = std::min(order, Max_Stabilizer_Entries);

    // Sum of R B R^T over the stabiliser for the test tensor B (integers throughout).
    const long b[3][3] = {{17, 7, 3}, {7, 13, 5}, {3, 5, 11}};
    long total[3][3];
    std::copy(&b[0][0], &b[0][0] + 9, &total[0][0]);
    for (int k = 2; k <= order; ++k) {
        const int number = (*ops)(ops->lbound() + k - 1);
        if (number < 1 || number > spg.Operators.size()) continue;
        const quarnel::IMat3& r = spg.Operators(number).Rotation;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                long s = 0;
                for (int p = 0; p < 3; ++p)
                    for (int q = 0; q < 3; ++q) s += r(i + 1, p + 1) * b[p][q] * r(j + 1, q + 1);
                total[i][j] += s;
            }
    }
    const long t[6] = {1000 * total[0][0], 1000 * total[1][1], 1000 * total[2][2],
                       1000 * total[0][1], 1000 * total[0][2], 1000 * total[1][2]};
    const Outcome outcome = Classify(t);

    const std::string_view letters = "abcdef";
    for (int i = 0; i < 6; ++i) {
        const char l = outcome.letters[i];
        if (l == '0') {
            betas(i + 1) = 0.0f;
            n[i] = 0.0f;
            continue;
        }
        const std::size_t j = letters.find(l);
        if (static_cast<int>(j) != i) {
            betas(i + 1) = outcome.ratios[i] * betas(static_cast<int>(j) + 1);
            n[i] = n[j];
        }
    }
    // The multiplier becomes the outcome's ratio; a coefficient whose own code was unset stays
    // fixed even when it follows a refined one.
    for (int i = 0; i < 6; ++i) {
        codes(i + 1) = (std::fabs(m[i]) < 0.01f || outcome.letters[i] == '0')
                           ? 0.0f
                           : codes_detail::Build_Code(n[i], outcome.ratios[i]);
    }

    if (listing) {
        Listing_Line(listing,
                     rt::Format_Text("(a,6f10.4)", std::string_view("     Codes on Betas       : "),
                                     codes(1), codes(2), codes(3), codes(4), codes(5), codes(6)));
        std::string line = "     Codes and multipliers:  ";
        for (int i = 0; i < 6; ++i) {
            line += outcome.letters[i];
            line += ' ';
        }
        line += rt::Format_Text("(6f7.3)", outcome.ratios[0], outcome.ratios[1], outcome.ratios[2],
                                outcome.ratios[3], outcome.ratios[4], outcome.ratios[5]);
        Listing_Line(listing, line);
        Listing_Line(listing, "     Beta_TOT matrix:  ");
        for (int i = 0; i < 3; ++i)
            Listing_Line(listing, std::string(22, ' ') +
                                      rt::Format_Text("(3f12.2)", static_cast<float>(total[i][0]),
                                                      static_cast<float>(total[i][1]),
                                                      static_cast<float>(total[i][2])));
    }
}

}  // namespace engine
