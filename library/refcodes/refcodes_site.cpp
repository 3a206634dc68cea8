/*
 * Finds which coordinates and anisotropic betas of an atom its site symmetry leaves free, and
 * rewrites their codes and multipliers to match. Both public functions first number the refined
 * values that have no code yet, then take the stabiliser from the caller or compute it, and go
 * through its operators from entry 2, entry 1 being the identity. For positions, each operator's
 * symmetry element narrows three short texts, which are then turned into links between
 * coordinates. For betas, a test tensor is summed over the operators and the pattern it shows
 * selects a row of relations. The caller's counter advances before the constraints are applied, so
 * numbers given to values later fixed or tied stay used up.
 */
#include "refcodes/refcodes_site.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "symmetry/symmetry_elements.h"
#include "symmetry/symmetry_orbits.h"
#include "symmetry/symmetry_texts.h"

namespace quarnel {

namespace {

// 48 is the largest order a crystallographic point group can have, so it bounds the stabiliser of
// any site.
constexpr int Max_Stabilizer = 48;

// Entries 1 to order are in use; an order below 2 means that no operator but the identity
// constrains the site.
struct Stabilizer {
    int order = 0;
    Array<int, 1> ops{Max_Stabilizer};
    Array<Vec3, 1> latt{Max_Stabilizer};
};

// The stabiliser the caller supplied, cut to 48 entries; without translations (betas) every
// entry gets a zero lattice translation.
void Take_Stabilizer(int order, const Array<int, 1>& operators, const Array<Vec3, 1>* translations,
                     Stabilizer& s) {
    s.order = std::min({order, Max_Stabilizer, operators.size()});
    if (translations) s.order = std::min(s.order, translations->size());
    for (int k = 1; k <= s.order; ++k) {
        // The caller's arrays may start at any lower bound, while the copies start at 1: with a
        // lower bound of 0, entry 1 is read from element 0.
        s.ops(k) = operators(operators.lbound() + k - 1);
        s.latt(k) = translations ? (*translations)(translations->lbound() + k - 1) : Vec3{};
    }
}

bool Has(std::string_view text, std::string_view what) {
    return text.find(what) != std::string_view::npos;
}

// Gives the fixed width of three that the comparisons and Map_Letters depend on: "x" becomes "  x"
// and "-x" becomes " -x". Longer text is cut to its first three characters.
std::string Right_Adjusted3(std::string_view part) {
    std::string t(Trimmed(part.substr(0, std::min<std::size_t>(3, part.size()))));
    if (t.size() < 3) t.insert(0, 3 - t.size(), ' ');
    return t;
}

// One location part as the code-text rules read it: characters other than blank, x, y, z, "-"
// and "2" blanked; a trailing translation "2" or "-" cut; left-adjusted. Empty when the part
// fixes its coordinate.
std::string Clean_Part(std::string_view raw) {
    std::string part(raw.substr(0, std::min<std::size_t>(10, raw.size())));
    for (char& c : part)
        if (c != ' ' && c != 'x' && c != 'y' && c != 'z' && c != '-' && c != '2') c = ' ';
    if (part.find_first_of("xyz") == std::string::npos) return {};
    auto last_nonblank = [&part]() { return part.find_last_not_of(' '); };
    // The "2" has to go before the "-". From "x-1/2" the blanking leaves "x-  2"; removing the 2
    // makes the minus the last character, so it is cut too and "x" remains. A leading factor, as
    // in "2x", is not last and survives.
    std::size_t two = part.find('2');
    if (two != std::string::npos && two == last_nonblank()) part.erase(two);
    std::size_t minus = part.find('-');
    if (minus != std::string::npos && minus == last_nonblank()) part.erase(minus);
    const std::size_t first = part.find_first_not_of(' ');
    return first == std::string::npos ? std::string{} : std::string(Trimmed(part.substr(first)));
}

bool One_Of(const std::string& text, std::initializer_list<const char*> list) {
    for (const char* s : list)
        if (text == s) return true;
    return false;
}

// Renames the coordinate in the last character to the letter of the parameter driving it, so " -x"
// becomes " -a". The text must have at least three characters; one already mapped is left
// unchanged.
void Map_Letters(std::string& text) {
    if (text[2] == 'x') text[2] = 'a';
    if (text[2] == 'y') text[2] = 'b';
    if (text[2] == 'z') text[2] = 'c';
}

// Reads the relations one stabiliser operator puts on the code texts; true when the atom sits
// on the inversion point of a rotoinversion (every coordinate fixed).
bool Read_Operator(const SpaceGroup_Record& group, int op, const Vec3& latt, const Vec3& position,
                   std::string (&texts)[3], std::optional<int> unit, int j) {
    const Sym_Operator_Record& base = group.Operators(op);
    Vec3 t;
    // The element is worked out for the operator combined with its lattice translation, since its
    // location depends on both.
    for (int i = 1; i <= 3; ++i) t(i) = base.Translation(i) + latt(i);
    std::string op_text;
    Format_Operator_Text(base.Rotation, t, op_text, 80);
    std::string element;
    Get_Symmetry_Element_Text(op_text, element, 80);
    // What follows a semicolon is the inversion point. If the atom is not on that point, only the
    // location before the semicolon restricts it.
    const std::size_t semicolon = element.find(';');
    if (semicolon != std::string::npos) {
        IMat3 rot;
        Vec3 point;
        Parse_Operator_Text(std::string_view(element).substr(semicolon + 1), 1, rot, &point, false);
        float sum = 0.0f;
        for (int i = 1; i <= 3; ++i) sum += std::fabs(point(i) - position(i));
        if (sum < 0.001f) {
            // These zeros are final: the tests further down never replace "  0", so operators read
            // afterwards cannot free a coordinate again.
            for (auto& c : texts) c = "  0";
            if (unit)
                runtime::Write_Formatted(*unit, "(a,i2,a,t20,a,t55,a,t90,4a)", "     Operator ", j,
                                         ": ", Trimmed(op_text), Trimmed(element),
                                         "  ssymb:", "  " + texts[0], "  " + texts[1],
                                         "  " + texts[2]);
            return true;
        }
        // Without this cut the third location part, which runs to the end of the text, would take
        // in the point as well.
        element.erase(semicolon);
    }
    // A vector in parentheses has commas of its own, so the search for the location starts after
    // it: in "2 (0,0,1/2) 0,0,z" the parts are 0, 0 and z.
    std::size_t from = 0;
    const std::size_t paren = element.find(')');
    if (paren != std::string::npos) from = paren + 1;
    const std::size_t blank = element.find(' ', from);
    const std::size_t c1 =
        blank == std::string::npos ? std::string::npos : element.find(',', blank);
    const std::size_t c2 = c1 == std::string::npos ? std::string::npos : element.find(',', c1 + 1);
    // If the blank or one of the commas is missing, the parts stay empty and all three coordinates
    // count as fixed.
    std::string parts[3];
    if (blank != std::string::npos && c1 != std::string::npos && c2 != std::string::npos) {
        parts[0] = Clean_Part(std::string_view(element).substr(blank + 1, c1 - blank - 1));
        parts[1] = Clean_Part(std::string_view(element).substr(c1 + 1, c2 - c1 - 1));
        parts[2] = Clean_Part(std::string_view(element).substr(c2 + 1));
    }
    bool fixed[3];
    for (int i = 0; i < 3; ++i) {
        fixed[i] = parts[i].empty();
        if (fixed[i]) texts[i] = "  0";
    }
    // A tie settles a coordinate; a free y or z ("  b", "  c") still takes a tie that a later
    // element of the stabiliser shows (m x,y,0 then m x,-x+1,z: y = -x).
    if (!fixed[0] && !One_Of(texts[0], {"  0", "  a"})) texts[0] = Right_Adjusted3(parts[0]);
    // y is settled once it is fixed or tied to x. An element at x,x,z turns "  y" into "  x",
    // mapped below to "  a", and later operators then leave it alone unless they fix it.
    if (!fixed[1] && !One_Of(texts[1], {"  0", "  a", " -a", " 2a"}))
        texts[1] = Right_Adjusted3(parts[1]);
    // z can be tied to x or to y, so its list of settled texts also holds the forms in b.
    if (!fixed[2] && !One_Of(texts[2], {"  0", "  a", "  b", " 2a", " 2b", " -a", " -b"}))
        texts[2] = Right_Adjusted3(parts[2]);
    // Done after every operator, because the lists of settled texts above and the linking in the
    // caller look for a, b and c.
    for (auto& c : texts) Map_Letters(c);
    if (unit)
        runtime::Write_Formatted(*unit, "(a,i2,a,t20,a,t55,a,t90,4a)", "     Operator ", j, ": ",
                                 Trimmed(op_text), Trimmed(element), "  Ssymb:", "  " + texts[0],
                                 "  " + texts[1], "  " + texts[2]);
    return false;
}

// Links a coordinate (text t, code c, multiplier m) to the one driving it (text td, code cd,
// multiplier md), the letter naming the driver; true when it was linked.
bool Link_To(const std::string& t, const std::string& td, char letter, int cd, float md, int& c,
             float& m) {
    // " -a" also contains the plain letter, so the negative form must be tested first or the sign
    // would be lost.
    const std::string minus = std::string("-") + letter;
    if (Has(t, minus)) {
        c = cd;
        m = -md;
        return true;
    }
    if (t.find(letter) == std::string::npos) return false;
    c = cd;
    // With a driver multiplier of 1, a site x,2x,z gives y the multiplier 2, while at 2x,x,z the
    // factor sits on the driver and y gets 0.5.
    if (Has(t, "2"))
        m = 2.0f * md;
    else if (Has(td, "2"))
        m = 0.5f * md;
    else
        m = md;
    return true;
}

}  // namespace

// On entry a multiplier above 0.001 in size marks a refined coordinate, and a positive code is
// kept. On return, coordinates with the same code share one parameter, and a fixed one has code
// and multiplier 0.
void Get_Site_Position_Codes(const Vec3& position, const SpaceGroup_Record& group, int& counter,
                             IVec3& codes, Vec3& multipliers, std::optional<int> order,
                             const Array<int, 1>* operators, const Array<Vec3, 1>* translations,
                             std::optional<int> unit) {
    for (int i = 1; i <= 3; ++i)
        if (codes(i) <= 0 && std::fabs(multipliers(i)) > 0.001f) codes(i) = ++counter;
    Stabilizer s;
    // The caller's stabiliser is used only when order, operators and translations are all given;
    // otherwise it is computed from the position.
    if (order && operators && translations)
        Take_Stabilizer(*order, *operators, translations, s);
    else
        Find_Site_Stabilizer(position, group, s.order, s.ops, s.latt);
    s.order = std::min(s.order, Max_Stabilizer);
    std::string texts[3] = {"  x", "  y", "  z"};
    if (unit)
        runtime::Write_Formatted(*unit, "(/,a,3f10.5)", " => Atom Position:", position(1),
                                 position(2), position(3));
    // In a general position each coordinate drives itself, so no link is made and the codes stay
    // as numbered.
    if (s.order < 2) {
        texts[0] = "  a";
        texts[1] = "  b";
        texts[2] = "  c";
    } else {
        if (unit)
            runtime::Write_Formatted(*unit, "(a)",
                                     " => List of symmetry element of the stabilizer without "
                                     "identity:");
        // The result can be ignored: after an inversion point has fixed all the coordinates,
        // further operators change nothing.
        for (int j = 2; j <= s.order; ++j)
            Read_Operator(group, s.ops(j), s.latt(j), position, texts, unit, j);
    }
    // Fixed coordinates are cleared before any linking, so a link can only copy codes that are
    // still valid.
    for (int i = 0; i < 3; ++i)
        if (texts[i] == "  0") {
            codes(i + 1) = 0;
            multipliers(i + 1) = 0.0f;
        }
    bool z_linked = false;
    if (Has(texts[0], "a")) {
        // At a site x,-x,z with code 5 and multiplier 1 on x, y receives code 5 and multiplier -1.
        // If x is not refined, y takes over its zero multiplier and loses its code in the last
        // sweep.
        Link_To(texts[1], texts[0], 'a', codes(1), multipliers(1), codes(2), multipliers(2));
        z_linked =
            Link_To(texts[2], texts[0], 'a', codes(1), multipliers(1), codes(3), multipliers(3));
    }
    // y and z tied to each other (0,y,y; x,y,-y) follow y whether or not x is free: left
    // apart they would let a shift move the atom off its site.
    if (!z_linked && !Has(texts[1], "a") && Has(texts[1], "b") && Has(texts[2], "b")) {
        // With texts "  0", "  b", " -b" and y holding code 7 and multiplier 1, z gets code 7 and
        // multiplier -1.
        codes(3) = codes(2);
        if (texts[1] == texts[2])
            multipliers(3) = multipliers(2);
        else if ((texts[1] == "  b" && texts[2] == " -b") ||
                 (texts[1] == " -b" && texts[2] == "  b"))
            multipliers(3) = -multipliers(2);
    }
    // Holds the rule that a zero multiplier goes with a zero code, also where the zero was copied
    // from a driver.
    for (int i = 1; i <= 3; ++i)
        if (std::fabs(multipliers(i)) < 0.001f) codes(i) = 0;
    if (unit) {
        runtime::Write_Formatted(*unit, "(a,3i5)", "     Codes positions: ", codes(1), codes(2),
                                 codes(3));
        runtime::Write_Formatted(*unit, "(a,3f5.1)", "     Multipliers    : ", multipliers(1),
                                 multipliers(2), multipliers(3));
        runtime::Write_Formatted(*unit, "(5a)", "     Codes   string : ( ", texts[0], texts[1],
                                 texts[2], " )");
    }
}

namespace {

// The six letters and six multipliers follow the component order 11, 22, 33, 12, 13, 23. A letter
// gives the driving component by its place in the alphabet, and the multiplier is the ratio to
// that driver.
struct Beta_Row {
    const char* relation;
    float mult[6];
};

// The relation the averaged test tensor shows (T11, T22, T33, T12, T13, T23 as integers).
Beta_Row Beta_Relation(const long (&T)[6]) {
    const long t11 = T[0], t22 = T[1], t33 = T[2], t12 = T[3], t13 = T[4], t23 = T[5];
    // The components are whole sums times 1000, hence even, so the integer division loses nothing:
    // 13000 gives 6500.
    auto half = [](long v) { return v / 2; };
    if (t11 == t22 && t11 == t33) {
        if (t12 == 0 && t13 == 0 && t23 == 0) return {"aaa000", {1, 1, 1, 0, 0, 0}};
        if (t12 == t13 && t12 == t23) return {"aaaddd", {1, 1, 1, 1, 1, 1}};
        if (t13 == -t12 && t23 == -t12) return {"aaaddd", {1, 1, 1, 1, -1, -1}};
        if (t13 == -t12 && t23 == t12) return {"aaaddd", {1, 1, 1, 1, -1, 1}};
        if (t13 == t12 && t23 == -t12) return {"aaaddd", {1, 1, 1, 1, 1, -1}};
    } else if (t11 == t22) {
        if (t12 == 0 && t13 == 0 && t23 == 0) return {"aac000", {1, 1, 1, 0, 0, 0}};
        // The first match wins, so this special case must precede the next row, which accepts any
        // t12. A threefold axis along z with hexagonal axes sums to 46, 46, 33, 23, 0, 0:
        // component 12 is half of 11, and b12 follows b11 with 0.5.
        if (t13 == 0 && t23 == 0 && t12 == half(t11)) return {"aaca00", {1, 1, 1, 0.5f, 0, 0}};
        if (t13 == 0 && t23 == 0) return {"aacd00", {1, 1, 1, 1, 0, 0}};
        if (t13 == t23) return {"aacdee", {1, 1, 1, 1, 1, 1}};
        if (t23 == -t13) return {"aacdee", {1, 1, 1, 1, 1, -1}};
    } else if (t11 == t33) {
        if (t12 == 0 && t23 == 0 && t13 == 0) return {"aba000", {1, 1, 1, 0, 0, 0}};
        if (t12 == 0 && t23 == 0) return {"aba0e0", {1, 1, 1, 0, 1, 0}};
        if (t12 == t23) return {"abaded", {1, 1, 1, 1, 1, 1}};
        if (t23 == -t12) return {"abaded", {1, 1, 1, 1, 1, -1}};
    } else if (t22 == t33) {
        if (t12 == 0 && t13 == 0 && t23 == 0) return {"abb000", {1, 1, 1, 0, 0, 0}};
        if (t12 == 0 && t13 == 0) return {"abb00f", {1, 1, 1, 0, 0, 1}};
        if (t13 == t12) return {"abbddf", {1, 1, 1, 1, 1, 1}};
        if (t13 == -t12) return {"abbddf", {1, 1, 1, 1, -1, 1}};
    } else {
        if (t12 == 0 && t13 == 0 && t23 == 0) return {"abc000", {1, 1, 1, 0, 0, 0}};
        if (t12 == 0 && t13 == 0) return {"abc00f", {1, 1, 1, 0, 0, 1}};
        if (t13 == 0 && t23 == 0 && t12 == half(t11)) return {"abca00", {1, 1, 1, 0.5f, 0, 0}};
        if (t13 == 0 && t23 == 0 && t12 == half(t22)) return {"abcb00", {1, 1, 1, 0.5f, 0, 0}};
        if (t13 == 0 && t23 == 0) return {"abcd00", {1, 1, 1, 1, 0, 0}};
        if (t12 == 0 && t23 == 0) return {"abc0e0", {1, 1, 1, 0, 1, 0}};
        if (t12 == half(t11) && t13 == 0) return {"abca0f", {1, 1, 1, 0.5f, 0, 1}};
        if (t12 == half(t22) && t23 == 0) return {"abcbe0", {1, 1, 1, 0.5f, 1, 0}};
        if (t12 == half(t22) && t13 == half(t23)) return {"abcbff", {1, 1, 1, 0.5f, 0.5f, 1}};
        if (t12 == half(t11) && t23 == half(t13)) return {"abcaee", {1, 1, 1, 0.5f, 1, 0.5f}};
    }
    // A tensor matching none of the patterns is left unconstrained, each component driving itself.
    return {"abcdef", {1, 1, 1, 1, 1, 1}};
}

}  // namespace

void Get_Site_Beta_Codes(const Vec3& position, Vec6& betas, const SpaceGroup_Record& group,
                         int& counter, IVec6& codes, Vec6& multipliers, std::optional<int> order,
                         const Array<int, 1>* operators, std::optional<int> unit) {
    float work[6];
    for (int i = 1; i <= 6; ++i) {
        if (codes(i) <= 0 && std::fabs(multipliers(i)) > 0.01f) codes(i) = ++counter;
        // The codes are carried as floats while ties are resolved and rounded back at the end;
        // single precision holds whole numbers exactly up to 16777216.
        work[i - 1] = static_cast<float>(codes(i));
    }
    Stabilizer s;
    // Translations are not asked for, because a tensor is changed only by the rotation part of an
    // operator.
    if (order && operators)
        Take_Stabilizer(*order, *operators, nullptr, s);
    else
        Find_Site_Stabilizer(position, group, s.order, s.ops, s.latt);
    s.order = std::min(s.order, Max_Stabilizer);

    // The test tensor is symmetric with six different components, so that equal values in the sum
    // come from the symmetry. With the identity alone it matches no special row and gives abcdef.
    const double B[3][3] = {{17, 7, 3}, {7, 13, 5}, {3, 5, 11}};
    double tot[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) tot[i][j] = B[i][j];
    // The sum starts as the tensor itself, which is the identity's share, so the loop begins at 2.
    // Each further operator adds R B R^T. The total is not divided by the order, since only ratios
    // between components matter.
    for (int k = 2; k <= s.order; ++k) {
        const IMat3& R = group.Operators(s.ops(k)).Rotation;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                double sum = 0.0;
                for (int p = 0; p < 3; ++p)
                    for (int q = 0; q < 3; ++q) sum += R(i + 1, p + 1) * B[p][q] * R(j + 1, q + 1);
                tot[i][j] += sum;
            }
    }
    // Rounding to integers lets the patterns be matched with exact comparisons.
    const long T[6] = {std::lround(1000.0 * tot[0][0]), std::lround(1000.0 * tot[1][1]),
                       std::lround(1000.0 * tot[2][2]), std::lround(1000.0 * tot[0][1]),
                       std::lround(1000.0 * tot[0][2]), std::lround(1000.0 * tot[1][2])};
    const Beta_Row row = Beta_Relation(T);
    const std::string relation = row.relation;
    // The incoming multipliers have served their purpose in deciding which components get a code;
    // the row's ratios now replace them.
    for (int i = 1; i <= 6; ++i) multipliers(i) = row.mult[i - 1];
    // Each letter names the component that drives this one ("a" b11 ... "f" b23, "0" none).
    const Vec6 source = betas;
    for (int i = 1; i <= 6; ++i) {
        const char letter = relation[i - 1];
        if (letter == '0') {
            betas(i) = 0.0f;
            continue;
        }
        // In every row a driver carries its own letter, so the loop never changes it and the order
        // does not matter: in abcbff component 5 follows component 6, which comes later. With
        // aaca00 and b11 = 0.02, b22 becomes 0.02 and b12 0.01, both with the code of b11.
        const int driver = letter - 'a' + 1;
        if (driver != i) {
            betas(i) = multipliers(i) * source(driver);
            work[i - 1] = work[driver - 1];
        }
    }
    for (int i = 1; i <= 6; ++i)
        codes(i) = (std::fabs(multipliers(i)) < 0.01f || relation[i - 1] == '0')
                       ? 0
                       : static_cast<int>(std::lround(work[i - 1]));
    if (unit) {
        runtime::Write_Formatted(*unit, "(a,6i5)", "     Codes on Betas       :  ", codes);
        std::string letters[6];
        for (int i = 0; i < 6; ++i) letters[i] = std::string(1, relation[i]);
        runtime::Write_Formatted(*unit, "(a,6(a,1x),6f7.3)",
                                 "     Codes and multipliers:  ", letters, multipliers);
        runtime::Write_Formatted(*unit, "(a)", "     Beta_TOT matrix:  ");
        for (int i = 0; i < 3; ++i)
            runtime::Write_Formatted(*unit, "(a,3f12.4)", std::string(22, ' '), tot[i][0],
                                     tot[i][1], tot[i][2]);
    }
}

}  // namespace quarnel
