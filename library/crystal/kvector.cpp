/*
 * Sorts the operators of a space group by their action on a propagation vector k: those that
 * return k up to a reciprocal lattice vector form G_k, the others are grouped under the arms of
 * the star. Build_K_Little_Group fills the K_Group_Record that the equivalence test within G_k,
 * the conversion to a space group and the listing read, so it has to run first. Its comparisons of
 * vectors all end in one parity test chosen by the lattice letter. Failures go to a shared error
 * state, which a later success does not clear.
 */
#include "crystal/kvector.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "crystal/reflection_records.h"
#include "numerics/fixed_text.h"
#include "numerics/math_core.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "symmetry/symmetry_construct.h"

namespace quarnel {

namespace {

namespace rt = quarnel::runtime;

void Set_Kvector_Error(std::string_view message) {
    Kvector_Error_State.Set(message);
}

// A blank or empty type gives ' ', which matches no case of centring_condition, so no difference
// vector passes for it, not even zero.
char lattice_letter(std::string_view lattice) {
    const std::size_t first = lattice.find_first_not_of(' ');
    if (first == std::string_view::npos) return ' ';
    return static_cast<char>(std::toupper(static_cast<unsigned char>(lattice[first])));
}

// The nearest integer of x modulo 6 (fmod is exact), which keeps every parity and
// divisibility by 3 that the centring conditions ask for, however large x is.
int residue_mod_6(float x) {
    // Six is the least common multiple of the divisors 2 and 3: -7 becomes -1, still odd and still
    // no multiple of 3. The result lies between -5 and 5, so a sum of three cannot overflow.
    return static_cast<int>(std::fmod(std::round(static_cast<double>(x)), 6.0));
}

bool centring_condition(char letter, int q1, int q2, int q3) {
    auto even = [](int n) { return n % 2 == 0; };
    switch (letter) {
        case 'P':
            return true;
        case 'A':
            return even(q2 + q3);
        case 'B':
            return even(q1 + q3);
        case 'C':
            return even(q1 + q2);
        case 'I':
            return even(q1 + q2 + q3);
        case 'R':
            // (1, 0, 1) gives 0 and passes, (1, 0, 0) gives -1 and fails. This matches the
            // centring translation (2/3, 1/3, 1/3), because 2h + k + l and -h + k + l differ by
            // 3h.
            return (-q1 + q2 + q3) % 3 == 0;
        case 'F':
            // All three pair sums are even exactly when the indices have the same parity: (1, 1,
            // 1) passes, (1, 1, 0) fails on its second pair.
            return even(q1 + q2) && even(q1 + q3) && even(q2 + q3);
        default:
            return false;
    }
}

bool is_reciprocal_lattice_vector(const Vec3& d, std::string_view lattice) {
    // This has to come first, because the residues are rounded: a component of 0.5 would otherwise
    // be judged as the index 1.
    if (!Is_Integral_Vector(d)) return false;
    return centring_condition(lattice_letter(lattice), residue_mod_6(d(1)), residue_mod_6(d(2)),
                              residue_mod_6(d(3)));
}

Vec3 negated(const Vec3& v) {
    return Vec3{{-v(1), -v(2), -v(3)}};
}

bool is_finite(const Vec3& v) {
    return std::isfinite(v(1)) && std::isfinite(v(2)) && std::isfinite(v(3));
}

// Code 1 alone counts as acentric, so codes 0 and 2 both double the number of operators examined.
bool is_acentric(const SpaceGroup_Record& G) {
    return G.Centring == 1;
}

// The number of operators examined for the star: the reduced set, and in a centric group also
// its products with the inversion. 0 with the error set when the group cannot give a star.
int operators_to_examine(const SpaceGroup_Record& G) {
    if (G.Centring < 0 || G.Centring > 2) {
        Set_Kvector_Error(" The centrosymmetry code of the space group is not 0, 1 or 2");
        return 0;
    }
    // A centric group with 4 reduced operators needs 8 in its list: 1 to 4 are the reduced set, 5
    // is taken as the inversion and 6 to 8 as its products with the rest.
    const int m = G.Num_Reduced_Ops;
    const int n = is_acentric(G) ? m : 2 * m;
    if (m < 1 || G.Operators.size() < n) {
        Set_Kvector_Error(" The space group has no operators to act on the propagation vector");
        return 0;
    }
    // The work vector of the co-set rows has Max_K_Group_Ops entries, one per arm, and each
    // operator may open an arm, so a longer list must be refused here.
    if (n > Max_K_Group_Ops) {
        Set_Kvector_Error(" The space group has more than 48 operators besides its centring");
        return 0;
    }
    return n;
}

// Places operator l in the co-set table: in G_k, in the column of the arm it maps k onto, or as
// the representative of a new arm. rows(i) is the last row used in column i.
void place_operator(int l, const Vec3& h, const Vec3& k, std::string_view lattice,
                    K_Group_Record& Gk, Vec<int, Max_K_Group_Ops>& rows) {
    // On a P lattice with k = (1/2, 0, 0), the image (-1/2, 0, 0) differs from k by (-1, 0, 0), so
    // its operator joins G_k. The image (0, 1/2, 0) differs by halves and falls through to the
    // arms. Column 1 of the co-set table is G_k itself and uses Ngk as its row counter.
    if (Test_K_Equivalent(h, k, lattice)) {
        ++Gk.Ngk;
        Gk.Gk_Ops(Gk.Ngk) = l;
        Gk.Co_Set(Gk.Ngk, 1) = l;
        return;
    }
    for (int i = 1; i <= Gk.Nk; ++i) {
        if (!Test_K_Equivalent(h, Gk.Star_K(i), lattice)) continue;
        // A new arm starts with its representative in row 1, so the next operator that reaches it
        // takes row 2, then row 3.
        rows(i) = std::max(rows(i), 1) + 1;
        Gk.Co_Set(rows(i), i) = l;
        return;
    }
    ++Gk.Nk;
    Gk.Star_K(Gk.Nk) = h;
    // Representatives fill Gk_Ops backwards from its last entry, arm 1 in the last and arm 2 in
    // the one before, while the members of G_k grow from the front. write_arm uses the same index
    // to find them.
    Gk.Gk_Ops(Max_K_Group_Entries + 1 - Gk.Nk) = l;
    Gk.Co_Set(1, Gk.Nk) = l;
    rows(Gk.Nk) = 1;
}

// ---------------------------------------------------------------------------------------------
// Space group of G_k.

bool in_little_group(const K_Group_Record& Gk, int n) {
    for (int i = 1; i <= Gk.Ngk; ++i)
        if (Gk.Gk_Ops(i) == n) return true;
    return false;
}

// The operators of G_k beyond this number add nothing to the generated group: in a centric G0
// whose inversion belongs to G_k they are products of that inversion with the reduced ones.
// Without the inversion in G_k they are needed, so all examined operators count.
int generator_limit(const K_Group_Record& Gk) {
    const int m = Gk.G0.Num_Reduced_Ops;
    if (is_acentric(Gk.G0)) return m;
    // With 4 reduced operators the limit is 5 when the inversion is in G_k, and 8 when it is not.
    return in_little_group(Gk, m + 1) ? m + 1 : 2 * m;
}

void add_centring_generators(std::string_view letter, std::vector<std::string>& generators) {
    if (letter == "A") generators.push_back("x,y+1/2,z+1/2");
    if (letter == "B") generators.push_back("x+1/2,y,z+1/2");
    if (letter == "C") generators.push_back("x+1/2,y+1/2,z");
    if (letter == "I") generators.push_back("x+1/2,y+1/2,z+1/2");
    if (letter == "F") {
        // Two translations are enough for F: their sum (1, 1/2, 1/2) is the third one, (0, 1/2,
        // 1/2), up to a whole cell edge.
        generators.push_back("x+1/2,y+1/2,z");
        generators.push_back("x+1/2,y,z+1/2");
    }
    if (letter == "R") generators.push_back("x+2/3,y+1/3,z+1/3");
}

// ---------------------------------------------------------------------------------------------
// Listing.

const std::string& operator_text(const SpaceGroup_Record& G, int n) {
    // The function returns a reference, so the empty text has to outlive the call.
    static const std::string none;
    if (n < 1 || n > G.Operator_Texts.size()) return none;
    return G.Operator_Texts(n);
}

IMat3 operator_rotation(const SpaceGroup_Record& G, int n) {
    if (n < 1 || n > G.Operators.size()) return IMat3{};
    return G.Operators(n).Rotation;
}

std::size_t longest_operator_text(const SpaceGroup_Record& G) {
    std::size_t width = 0;
    for (int n = 1; n <= G.Operator_Texts.size(); ++n)
        width = std::max(width, Trimmed(G.Operator_Texts(n)).size());
    return width;
}

std::string arm_label(int i) {
    return Padded("k_" + std::to_string(i), 4);
}

void write_arm(int unit, const K_Group_Record& Gk, int i, std::size_t text_width) {
    const Vec3& k = Gk.Star_K(1);
    const Vec3& arm = Gk.Star_K(i);
    const int representative = Gk.Gk_Ops(Max_K_Group_Entries + 1 - i);
    // For arm 1 the mark means that k itself is equivalent to -K.
    const bool minus_k = Test_K_Equivalent(arm, negated(k), Gk.G0.Lattice_Type);
    rt::Write_Line(unit, "");
    rt::Write_Line(unit, rt::Format_Text_Whole(
                             "(a,a,a,3f8.4,a,i3,a,a)", minus_k ? "  Eqv. -K: " : "           ",
                             arm_label(i), " = (", arm, " )    Op: (", representative, ") ",
                             Trimmed(operator_text(Gk.G0, representative))));
    // Row 1 is the representative already printed in the heading, so the rest begins at row 2; a
    // zero entry ends the column.
    for (int j = 2; j <= Max_K_Group_Ops && Gk.Co_Set(j, i) != 0; ++j) {
        const int n = Gk.Co_Set(j, i);
        // The image is formed from k, not from the arm, so it can differ from the arm in the
        // heading by a reciprocal lattice vector.
        const Vec3 image = Rotate_Reflection_Real(k, operator_rotation(Gk.G0, n));
        // The 49 blanks put "Op:" below that of the heading: 11 for the mark, 4 for the label, 4
        // for " = (", 24 for the three numbers and 6 up to the word.
        rt::Write_Line(
            unit, std::string(49, ' ') +
                      rt::Format_Text_Whole("(a,i3,a,a,a,3f8.4,a)", "Op: (", n, ") ",
                                            Padded(Trimmed(operator_text(Gk.G0, n)), text_width),
                                            "  -> ( ", image, " )"));
    }
}

void write_header(int unit, const K_Group_Record& Gk) {
    rt::Write_Line(unit, "");
    rt::Write_Line(unit, "      PROPAGATION VECTOR GROUP INFORMATION");
    rt::Write_Line(unit, "      ====================================");
    rt::Write_Line(unit, "");
    rt::Write_Line(unit,
                   rt::Format_Text_Whole("(a,3f8.4,a)", " => The input propagation vector is: K=(",
                                         Gk.Star_K(1), " )"));
    rt::Write_Line(unit, Gk.K_Equiv_Minus_K ? " => K .. IS .. equivalent to -K "
                                            : " => K .. IS NOT .. equivalent to -K ");
    rt::Write_Line(unit,
                   " => The operators following the k-vectors constitute the co-set "
                   "decomposition G[Gk]");
    rt::Write_Line(unit,
                   "    The list of equivalent k-vectors are also given on the right of "
                   "operators.     ");
    rt::Write_Line(
        unit, rt::Format_Text_Whole("(a,i3,a)", " => The star of K is formed by the following ",
                                    Gk.Nk, " vectors:"));
    rt::Write_Line(unit, "");
}

void write_little_group(int unit, const K_Group_Record& Gk) {
    rt::Write_Line(unit, "");
    rt::Write_Line(unit, " => G_k has the following symmetry operators: ");
    rt::Write_Line(unit, "");
    for (int i = 1; i <= Gk.Ngk; ++i)
        rt::Write_Line(unit,
                       rt::Format_Text_Whole("(a,i3,a,i3,a,a)", "    ", i, " SYMM(", Gk.Gk_Ops(i),
                                             ") = ", Trimmed(operator_text(Gk.G0, Gk.Gk_Ops(i)))));
}

void write_minus_k_note(int unit) {
    rt::Write_Line(unit, "");
    rt::Write_Line(unit,
                   " => The original space group is non-centrosymmetric and K is not "
                   "equivalent to -K");
    rt::Write_Line(unit,
                   "    If the vector k=-K does not appear within the arm of the K-vector, "
                   "the propagation");
    rt::Write_Line(unit,
                   "    vector k=-K should be included in applications where final vector "
                   "components have ");
    rt::Write_Line(unit, "    to be real values.   ");
    rt::Write_Line(unit, "");
}

}  // namespace

void Clear_Kvector_Error() {
    Kvector_Error_State.Clear();
}

bool Test_K_Equivalent(const Vec3& k1, const Vec3& k2, std::string_view lattice) {
    return is_reciprocal_lattice_vector(Vec3{{k1(1) - k2(1), k1(2) - k2(2), k1(3) - k2(3)}},
                                        lattice);
}

// k and -k differ by 2k. For k = (1/2, 0, 0) this is (1, 0, 0), a reciprocal lattice vector for P
// but not for C or I, where its index sum 1 is odd.
bool Test_K_Minus_K(const Vec3& k, std::string_view lattice) {
    return is_reciprocal_lattice_vector(Vec3{{2.0f * k(1), 2.0f * k(2), 2.0f * k(3)}}, lattice);
}

void Build_K_Little_Group(const Vec3& k, const SpaceGroup_Record& G, K_Group_Record& Gk) {
    // The reset precedes the checks, so a failed build leaves a default record and not the star of
    // an earlier vector.
    Gk = K_Group_Record{};
    if (!is_finite(k)) {
        Set_Kvector_Error(" The propagation vector has a component that is not a finite number");
        return;
    }
    const int n = operators_to_examine(G);
    if (n == 0) return;

    Gk.G0 = G;
    // Operator 1 is taken as the identity and entered by hand as the first member of G_k and the
    // representative of arm 1; the loop below therefore starts at 2.
    Gk.Ngk = 1;
    Gk.Gk_Ops(1) = 1;
    Gk.Gk_Ops(Max_K_Group_Entries) = 1;
    Gk.Nk = 1;
    Gk.Star_K(1) = k;
    const std::string_view lattice = G.Lattice_Type;
    const int m = G.Num_Reduced_Ops;
    // In a centric group operator m + 1 has to be the inversion, which makes the second test the
    // same question about 2k.
    if (is_acentric(G))
        Gk.K_Equiv_Minus_K = Test_K_Minus_K(k, lattice);
    else
        Gk.K_Equiv_Minus_K =
            Test_K_Equivalent(Rotate_Reflection_Real(k, G.Operators(m + 1).Rotation), k, lattice);

    Vec<int, Max_K_Group_Ops> rows;
    // The rising order of l leaves the members of G_k in ascending order, which
    // Set_K_Group_SpaceGroup relies on to stop early.
    for (int l = 2; l <= n; ++l)
        place_operator(l, Rotate_Reflection_Real(k, G.Operators(l).Rotation), k, lattice, Gk, rows);
}

bool Is_K_Equivalent_In_Group(const Vec3& k1, const Vec3& k2, const K_Group_Record& Gk,
                              std::optional<bool> with_minus_k) {
    // The sign change needs the caller's request, a centring code other than 2 and a k equivalent
    // to -k.
    const bool minus_k = with_minus_k.value_or(false) && Gk.G0.Centring != 2 && Gk.K_Equiv_Minus_K;
    for (int i = 1; i <= std::min<int>(Gk.Ngk, Max_K_Group_Ops); ++i) {
        const int n = Gk.Gk_Ops(i);
        if (n < 1 || n > Gk.G0.Operators.size()) continue;
        const Vec3 h = Rotate_Reflection_Real(k1, Gk.G0.Operators(n).Rotation);
        // No lattice letter enters this comparison, unlike the one used to build the star.
        if (Is_Same_Reflection_Real(k2, h)) return true;
        if (minus_k && Is_Same_Reflection_Real(k2, negated(h))) return true;
    }
    return false;
}

void Set_K_Group_SpaceGroup(const K_Group_Record& Gk, SpaceGroup_Record& G) {
    // G is reset before the check, so it does not keep its former group when Gk is refused.
    Reset_SpaceGroup(G);
    if (Gk.Ngk < 1 || Gk.Ngk > Max_K_Group_Ops) {
        Set_Kvector_Error(" The group of the propagation vector has not been built");
        return;
    }
    std::vector<std::string> generators;
    const int limit = generator_limit(Gk);
    // Entry 1 is the identity and generates nothing. Since the numbers ascend, the first one above
    // the limit ends the loop.
    for (int i = 2; i <= Gk.Ngk && Gk.Gk_Ops(i) <= limit; ++i)
        generators.push_back(operator_text(Gk.G0, Gk.Gk_Ops(i)));
    add_centring_generators(Gk.G0.Lattice_Type, generators);
    // A little group of the identity alone on a primitive lattice is P 1.
    if (generators.empty()) generators.push_back("x,y,z");

    const int count = static_cast<int>(generators.size());
    Array<std::string, 1> list(count);
    for (int i = 1; i <= count; ++i) list(i) = generators[i - 1];
    Set_SpaceGroup(" ", G, &list, count, "GEN");
}

void Print_K_Group_Info(const K_Group_Record& Gk, std::optional<int> unit) {
    // Both counts are checked because they serve as bounds for reading the arms, the co-set
    // columns and the operator list.
    if (Gk.Ngk < 1 || Gk.Ngk > Max_K_Group_Ops || Gk.Nk < 1 || Gk.Nk > Max_K_Group_Ops) {
        Set_Kvector_Error(" The group of the propagation vector has not been built");
        return;
    }
    const int u = unit.value_or(6);
    const std::size_t text_width = longest_operator_text(Gk.G0);
    write_header(u, Gk);
    for (int i = 1; i <= Gk.Nk; ++i) write_arm(u, Gk, i, text_width);
    write_little_group(u, Gk);
    if (!Gk.K_Equiv_Minus_K && is_acentric(Gk.G0)) write_minus_k_note(u);
}

}  // namespace quarnel
