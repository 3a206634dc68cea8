/*
 * Checks how get_atombet_ctr makes the six displacement coefficients of an atom, and their codes,
 * obey the symmetry of its site. Site_Of builds small stabilisers from operator texts for cases
 * with known results, while the last test takes space groups and lets the position decide. The
 * components run in the order b11, b22, b33, b12, b13, b23, and the routine changes the values,
 * the codes and the highest parameter number in place. A code is 10 times the parameter number
 * plus the multiplier, so 10.5 means half of parameter 1.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "constraints_test_support.h"
#include "engine/control/constraints.h"
#include "numerics/runtime_units.h"
#include "symmetry/symmetry_adp.h"
#include "symmetry/symmetry_construct.h"
#include "symmetry/symmetry_lattice.h"
#include "symmetry/symmetry_texts.h"

namespace {

using engine::get_atombet_ctr;
using quarnel::Vec3;
using Six = quarnel::Vec<float, 6>;

// Set_SpaceGroup has to run first, because the centring vectors are made from the lattice type it
// stores in the record. The check is an EXPECT because ASSERT cannot be used in a function that
// returns a value.
quarnel::SpaceGroup_Record Group(const char* symbol) {
    quarnel::SpaceGroup_Record spg;
    quarnel::Set_SpaceGroup(symbol, spg);
    EXPECT_FALSE(quarnel::Symmetry_Error) << symbol << ": " << quarnel::Symmetry_Error_Text;
    quarnel::Make_Centring_Vectors(spg.Lattice_Type);
    return spg;
}

// A group of the given operators, as a site stabiliser: (order, operator numbers).
struct Stabiliser {
    quarnel::SpaceGroup_Record spg;
    int order = 0;
    // Holds positions in spg.Operators, of which the first order entries are filled.
    quarnel::Array<int, 1> ops = quarnel::Array<int, 1>(48);
    quarnel::Array<Vec3, 1> latt = quarnel::Array<Vec3, 1>(48);
};

// Operator i of the list becomes entry i of both Operators and ops. The callers list whole groups,
// identity included, since nothing here adds missing products.
Stabiliser Site_Of(std::initializer_list<const char*> texts) {
    Stabiliser s;
    s.spg.Multiplicity = static_cast<int>(texts.size());
    s.spg.Operators.resize(s.spg.Multiplicity);
    for (const char* t : texts) {
        // Counted up before use, because these arrays are indexed from 1.
        ++s.order;
        quarnel::Parse_Operator_Text(t, 1, s.spg.Operators(s.order).Rotation);
        s.ops(s.order) = s.order;
    }
    return s;
}

// The tolerance is absolute. From 16 upward neighbouring floats lie further apart than 1.0e-6, so
// larger codes are in effect compared exactly, while betas may differ by rounding.
void Expect_Six(const Six& got, const Six& expected, const std::string& what) {
    for (int i = 1; i <= 6; ++i) EXPECT_NEAR(got(i), expected(i), 1.0e-6) << what << ", " << i;
}

TEST(Displacement_Constraints, OutcomesOfTheTable) {
    struct Case {
        const char* what;
        Stabiliser site;
        Six codes;
        Six expected_codes;
        int highest_after;
    };
    // Numbers 1 to 6 with multiplier 1, so a resulting code shows which coefficient it came from.
    const Six refined{{11, 21, 31, 41, 51, 61}};
    // A coefficient that follows another takes its number times the symmetry factor: on the
    // three-fold axis b12 is half of b11, so 41 becomes 10.5. A free one gets multiplier 1, as -12
    // turning into 11 shows. On the four-fold axis the numbers 11 to 16 are handed out before the
    // symmetry is applied, so b33 has 13 and highest ends at 16 although two numbers remain in
    // use. If the reference has code 0, its follower gets the bare factor, 1 or 0.5; a follower
    // whose own code is 0 stays at 0.
    const Case cases[] = {
        {"general position", Site_Of({"x,y,z"}), Six{{-12, 21, 31, 41, 51, 61}},
         Six{{11, 21, 31, 41, 51, 61}}, 10},
        {"four-fold axis", Site_Of({"x,y,z", "-y,x,z", "-x,-y,z", "y,-x,z"}),
         Six{{1, 1, 1, 1, 1, 1}}, Six{{111, 111, 131, 0, 0, 0}}, 16},
        {"hexagonal three-fold axis", Site_Of({"x,y,z", "-y,x-y,z", "-x+y,-x,z"}), refined,
         Six{{11, 11, 31, 10.5f, 0, 0}}, 10},
        {"hexagonal two-fold x-y,-y,-z", Site_Of({"x,y,z", "x-y,-y,-z"}), refined,
         Six{{11, 21, 31, 20.5f, 60.5f, 61}}, 10},
        {"two-fold y,x,-z", Site_Of({"x,y,z", "y,x,-z"}), refined, Six{{11, 11, 31, 41, 51, -51}},
         10},
        {"reference with code 0", Site_Of({"x,y,z", "-y,x-y,z", "-x+y,-x,z"}),
         Six{{0, 21, 31, 41, 51, 61}}, Six{{0, 1, 31, 0.5f, 0, 0}}, 10},
        {"refined reference, own code 0", Site_Of({"x,y,z", "-y,x,z", "-x,-y,z", "y,-x,z"}),
         Six{{11, 0, 31, 0, 0, 0}}, Six{{11, 0, 31, 0, 0, 0}}, 10},
    };
    for (const Case& c : cases) {
        // The call changes highest, codes and betas, so each case works on fresh copies.
        int highest = 10;
        Six codes = c.codes;
        Six betas{{1.1f, 2.2f, 3.3f, 0.4f, 0.5f, 0.6f}};
        get_atombet_ctr(Vec3{}, betas, c.site.spg, highest, codes, c.site.order, &c.site.ops,
                        &c.site.latt);
        Expect_Six(codes, c.expected_codes, c.what);
        EXPECT_EQ(highest, c.highest_after) << c.what;
    }
}

TEST(Displacement_Constraints, ValuesFollowTheirReferences) {
    int highest = 10;
    Six betas{{1.1f, 2.2f, 3.3f, 0.4f, 0.5f, 0.6f}};
    Six codes{{1, 1, 1, 1, 1, 1}};
    const Stabiliser four = Site_Of({"x,y,z", "-y,x,z", "-x,-y,z", "y,-x,z"});
    get_atombet_ctr(Vec3{}, betas, four.spg, highest, codes, four.order, &four.ops, &four.latt);
    Expect_Six(betas, Six{{1.1f, 1.1f, 3.3f, 0, 0, 0}}, "four-fold axis");

    // A value follows its reference even when its own code is 0.
    highest = 10;
    betas = Six{{1.1f, 2.2f, 3.3f, 0.4f, 0.5f, 0.6f}};
    codes = Six{{11, 0, 0, 0, 0, 0}};
    const Stabiliser three = Site_Of({"x,y,z", "-y,x-y,z", "-x+y,-x,z"});
    get_atombet_ctr(Vec3{}, betas, three.spg, highest, codes, three.order, &three.ops, &three.latt);
    // b12 becomes 1.1 / 2 = 0.55, and b33, which follows nothing, keeps 3.3. The codes checked
    // next stay 0 for the followers, so tying a value does not start its refinement.
    Expect_Six(betas, Six{{1.1f, 1.1f, 3.3f, 0.55f, 0, 0}}, "three-fold axis");
    Expect_Six(codes, Six{{11, 0, 0, 0, 0, 0}}, "three-fold axis codes");
}

TEST(Displacement_Constraints, UnrefinedCoefficientsAreLeftAlone) {
    const Stabiliser four = Site_Of({"x,y,z", "-y,x,z", "-x,-y,z", "y,-x,z"});
    int highest = 10;
    Six betas{{1.1f, 2.2f, 3.3f, 0.4f, 0.5f, 0.6f}};
    // With six zero codes the routine leaves even values that break the four-fold symmetry, here
    // 1.1 against 2.2.
    Six codes{};
    get_atombet_ctr(Vec3{}, betas, four.spg, highest, codes, four.order, &four.ops, &four.latt);
    Expect_Six(betas, Six{{1.1f, 2.2f, 3.3f, 0.4f, 0.5f, 0.6f}}, "all codes 0");
    // Codes adding up to 0.011: the values are symmetrised, the codes all become 0.
    codes = Six{{0.005f, 0.006f, 0, 0, 0, 0}};
    get_atombet_ctr(Vec3{}, betas, four.spg, highest, codes, four.order, &four.ops, &four.latt);
    Expect_Six(betas, Six{{1.1f, 1.1f, 3.3f, 0, 0, 0}}, "small codes");
    Expect_Six(codes, Six{}, "small codes");
    // Covers both calls: neither of them may hand out a number.
    EXPECT_EQ(highest, 10);
}

TEST(Displacement_Constraints, ListingLines) {
    namespace rt = quarnel::runtime;
    // The process id in the name keeps test processes running at the same time from sharing the
    // file.
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("marlinde_betas_" + std::to_string(::getpid()) + ".inf");
    const int unit = rt::First_Free_Unit();
    rt::Open_Spec spec;
    spec.status = rt::File_Status::Replace;
    ASSERT_EQ(rt::Open_Unit(unit, path.string(), spec), rt::IO_OK);
    const Stabiliser four = Site_Of({"x,y,z", "-y,x,z", "-x,-y,z", "y,-x,z"});
    int highest = 10;
    Six betas{{1.1f, 2.2f, 3.3f, 0.4f, 0.5f, 0.6f}};
    Six codes{{1, 1, 1, 1, 1, 1}};
    get_atombet_ctr(Vec3{}, betas, four.spg, highest, codes, four.order, &four.ops, &four.latt,
                    unit);
    // The unit is closed before the file is read, so that buffered lines have reached it.
    rt::Close_Unit(unit);
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    const std::string blanks(22, ' ');
    // A letter names the free coefficient by its place: b22 shows a because it follows b11, b33
    // shows c as the third, and 0 marks a coefficient forced to zero. The codes listed are those
    // after the constraints, with numbers 11 and 13.
    const std::vector<std::string> expected = {
        "     Codes on Betas       :   111.0000  111.0000  131.0000    0.0000    0.0000    0.0000",
        "     Codes and multipliers:  a a c 0 0 0   1.000  1.000  1.000  0.000  0.000  0.000",
        "     Beta_TOT matrix:  ",
        blanks + "       60.00        0.00        0.00",
        blanks + "        0.00       60.00        0.00",
        blanks + "        0.00        0.00       44.00",
    };
    EXPECT_EQ(lines, expected);
    std::filesystem::remove(path);
}

TEST(Displacement_Constraints, CubicThreeFoldAxesGiveOneCoefficient) {
    // The three-fold axes alone would make the diagonal terms equal and the cross terms equal to
    // each other; the two-fold axes then force the cross terms to 0.
    const Stabiliser t =
        Site_Of({"x,y,z", "z,x,y", "y,z,x", "-x,-y,z", "-x,y,-z", "x,-y,-z", "z,-x,-y", "-z,-x,y",
                 "-z,x,-y", "-y,-z,x", "y,-z,-x", "-y,z,-x"});
    int highest = 0;
    Six betas{{1.1f, 2.2f, 3.3f, 0.4f, 0.5f, 0.6f}};
    Six codes{{11, 21, 31, 41, 51, 61}};
    get_atombet_ctr(Vec3{}, betas, t.spg, highest, codes, t.order, &t.ops, &t.latt);
    Expect_Six(codes, Six{{11, 11, 11, 0, 0, 0}}, "order 12");
}

// At every special position of these groups the constrained tensor is left unchanged by every
// rotation of the site, keeps as many free coefficients as the site allows, and obeys the
// constraints of the library's displacement routine for each rotation.
TEST(Displacement_Constraints, ConstrainedTensorIsInvariantAtEverySite) {
    for (const auto& group : constraints_test::Special_Positions()) {
        const quarnel::SpaceGroup_Record spg = Group(group.symbol);
        for (const Vec3& x : constraints_test::Special_Points(spg, group.sites)) {
            const auto rotations = constraints_test::Site_Rotations(spg, x);
            int highest = 6;
            // Six different values, so that equal ones afterwards come from the constraints and
            // not from the start.
            Six betas{{0.0113f, 0.0127f, 0.0139f, 0.0021f, 0.0033f, 0.0047f}};
            Six codes{{11, 21, 31, 41, 51, 61}};
            // No order or operator list is passed in this call, so x and the group are what
            // describes the site.
            get_atombet_ctr(x, betas, spg, highest, codes);
            const std::string where =
                std::string(group.symbol) + " at " + constraints_test::Point_Text(x);
            double b[6];
            std::set<int> numbers;
            for (int i = 1; i <= 6; ++i) {
                b[i - 1] = betas(i);
                // Cutting off the decimals leaves the parameter number: 60.5 gives 6 and -51 gives
                // 5. Tied coefficients share a number and count once in the set.
                const int n = static_cast<int>(std::fabs(codes(i)) / 10.0f);
                if (n != 0) numbers.insert(n);
            }
            for (const auto& r : rotations) {
                double image[6];
                constraints_test::Rotate_Tensor(r, b, image);
                for (int i = 0; i < 6; ++i) EXPECT_NEAR(image[i], b[i], 1.0e-6) << where;
                quarnel::Aniso_Codes lib_codes;
                quarnel::Aniso_Multipliers lib_mult;
                // For one rotation the library names the reference and factor of each component.
                // lib_codes counts from 1 and b from 0, hence the shift in the index below.
                quarnel::Get_Aniso_Constraints(r, lib_codes, lib_mult);
                for (int k = 1; k <= 6; ++k)
                    EXPECT_NEAR(b[k - 1], lib_mult(k) * b[lib_codes(k) - 1], 1.0e-6)
                        << where << ", library relation of component " << k;
            }
            // A tensor of zeros would also be invariant, so the count of distinct numbers is
            // needed to show that no allowed freedom was lost.
            EXPECT_EQ(static_cast<int>(numbers.size()),
                      constraints_test::Invariant_Tensor_Dimension(rotations))
                << where;
        }
    }
}

}  // namespace
