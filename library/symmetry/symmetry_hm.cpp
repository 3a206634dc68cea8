/*
 * Turns a spaced Hermann-Mauguin symbol into a list of rotations and translations, and looks up
 * class names and table rows by number or by loosely written symbol. The reader splits the text
 * into a lattice letter and up to three direction parts, picks the crystal family from the digits,
 * checks the characters, and lets one builder per family fill the operator lists. Entry 1 is the
 * identity; a group with an inversion lists only half its operators and reports the rest through
 * the centric code. Translations are folded into the cell only at the end, so builders may leave
 * sums of one or more. Failures are reported through the module error state, which the public
 * checks, lookups of names and the reader clear on entry.
 */
#include "symmetry/symmetry_hm.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "numerics/fixed_text.h"
#include "numerics/math_predicates.h"
#include "numerics/strings_core.h"
#include "symmetry/symmetry_lattice.h"
#include "tables/spacegroup_tables.h"

namespace quarnel {

namespace {

constexpr std::string_view Lattice_Chars = "PABCFIR";
constexpr int Lattice_IBRAVL[] = {1, 2, 3, 4, 7, 5, 6};  // by position in Lattice_Chars
constexpr std::string_view Axis_Digits = "123456";
constexpr std::string_view Plane_Letters = "ABCDMN";
constexpr std::string_view Allowed_Chars = "123456ABCDMNP/- ";
constexpr std::size_t Symbol_Length = 20;
// The longest list a builder makes: 4 twofold entries times 3 cyclic permutations times 2 for the
// second generator of a cubic group.
constexpr int Cleared_Ops = 24;
constexpr float Tolerance = 0.0002f;

enum Family { Triclinic = 1, Monoclinic, Orthorhombic, Tetragonal, Hexagonal_Family, Cubic };

bool Is_One_Of(std::string_view set, char c) {
    return c != '\0' && set.find(c) != std::string_view::npos;
}
bool Is_Axis_Digit(char c) {
    return Is_One_Of(Axis_Digits, c);
}
bool Is_Plane_Letter(char c) {
    return Is_One_Of(Plane_Letters, c);
}
bool Near(float x, float y) {
    return std::abs(x - y) <= Tolerance;
}

// Working state of one call of the reader.
struct HM_Work {
    std::string Symbol;  // left-justified, upper case, at most 20 characters
    char Lattice = ' ';
    // Indexed from 1 as d(direction, position); unused places hold a blank, which the builders
    // test for.
    HM_Direction_Table d = Blank_HM_Direction_Table();
    int nd = 0;  // number of direction parts read, 0 to 3
    // 1 until a "/", a leading "-" or a symbol made of planes shows an inversion, then 0. The
    // centric code is 2 minus this flag, so 1 without a centre and 2 with one.
    int Acentric_Flag = 1;
    int Family = 0;
    IMat3 M;  // second generator
    Vec3 r;
};

// The operator lists as the reader fills them.
struct Op_Lists {
    Rotation_List& R;
    Translation_List& t;

    // Entry k becomes (R_A, t_A) * entry g, entry g applied first.
    void Set_Product(int k, const IMat3& RA, const Vec3& tA, int g) {
        // The product is gathered in locals and stored last, so entry k may be entry g itself. Its
        // translation is t_A + R_A t_g and is not reduced here.
        IMat3 R_new;
        Vec3 t_new = tA;
        for (int i = 1; i <= 3; ++i) {
            for (int j = 1; j <= 3; ++j) {
                int s = 0;
                for (int m = 1; m <= 3; ++m) s += RA(i, m) * R(g)(m, j);
                R_new(i, j) = s;
                t_new(i) += static_cast<float>(RA(i, j)) * t(g)(j);
            }
        }
        R(k) = R_new;
        t(k) = t_new;
    }
    // Entries first+1 to last become the successive powers of entry first (entry first - 1 is
    // the identity).
    void Set_Powers(int first, int last) {
        // Copies, so that the generator does not depend on list entries while the list is written.
        // With first = 2, last = 4 and a z translation of 1/4, entries 3 and 4 get 1/2 and 3/4.
        const IMat3 G = R(first);
        const Vec3 tG = t(first);
        for (int k = first + 1; k <= last; ++k) Set_Product(k, G, tG, k - 1);
    }
};

IMat3 Rows(std::initializer_list<std::initializer_list<int>> rows) {
    return IMat3::from_rows(rows);
}

IMat3 Negated(IMat3 a) {
    for (int& x : a.m) x = -x;
    return a;
}

// The identity with element (u, u) negated, times s.
IMat3 Axis_Matrix(int u, int s) {
    // u = 2 gives diag(1,-1,1), the mirror normal to b, for s = 1, and diag(-1,1,-1), the twofold
    // axis along b, for s = -1.
    IMat3 a = IMat3::identity();
    a(u, u) = -1;
    return s < 0 ? Negated(a) : a;
}

// ---------------------------------------------------------------------------------------------
// Splitting and family.

std::string Symbol_Copy(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    // The length limit counts from the first non-blank character, so leading blanks do not use up
    // the symbol's 20 places.
    std::string s(Trimmed(text.substr(first, Symbol_Length)));
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Reads the lattice letter and distributes the rest over the three directions. A part keeps its
// first three characters and its last one; a fourth part overwrites the third. False when the
// symbol does not begin with a lattice letter.
bool Split_Symbol(HM_Work& w, int& IBRAVL) {
    bool previous_non_blank = false;
    bool lattice_read = false;
    int k = 0;
    for (char c : w.Symbol) {
        if (c == ' ') {
            previous_non_blank = false;
            k = 0;
        } else if (!lattice_read) {
            // The lattice letter need not be followed by a blank: the flag for a running part
            // stays false after it, so "P21/c" and "P 21/c" split alike.
            const std::size_t L = Lattice_Chars.find(c);
            if (L == std::string_view::npos) return false;
            w.Lattice = c;
            IBRAVL = Lattice_IBRAVL[L];
            lattice_read = true;
        } else {
            // Only blanks separate the directions. "P 21/c" therefore gives one part, "21/C", and
            // nd = 1.
            if (!previous_non_blank) w.nd = std::min(w.nd + 1, 3);
            k = std::min(k + 1, 4);
            w.d(w.nd, k) = c;
            if (c == '/') w.Acentric_Flag = 0;
            previous_non_blank = true;
        }
    }
    return lattice_read;
}

void Set_Family(HM_Work& w, int family, int system, char letter, int& System_Number,
                std::string& Bravais_Symbol) {
    w.Family = family;
    System_Number = system;
    // System 6 takes P whatever the lattice letter, while system 5 keeps the letter: R -3 c gives
    // "hR".
    Bravais_Symbol = {letter, system == 6 ? 'P' : w.Lattice};
}

void Decide_Family(HM_Work& w, int& System_Number, std::string& Bravais_Symbol) {
    // The pairs are (direction, position), and their order decides the family. A 3 opening the
    // second direction must win before the first is looked at, or P 42 3 2 would be tetragonal.
    // Going by position before later characters makes P 43 tetragonal and P 63 hexagonal, because
    // the screw digit 3 is never reached. P -3 m 1 and P m -3 m are settled at position 2, behind
    // the minus sign.
    constexpr std::pair<int, int> Order[] = {{2, 1}, {1, 1}, {2, 2}, {1, 2},
                                             {2, 3}, {1, 3}, {2, 4}, {1, 4}};
    for (auto [j, k] : Order) {
        const char c = w.d(j, k);
        if (j == 2 && c == '3') return Set_Family(w, Cubic, 7, 'c', System_Number, Bravais_Symbol);
        if (j != 1) continue;
        if (c == '3') return Set_Family(w, Hexagonal_Family, 5, 'h', System_Number, Bravais_Symbol);
        if (c == '6') return Set_Family(w, Hexagonal_Family, 6, 'h', System_Number, Bravais_Symbol);
        if (c == '4') return Set_Family(w, Tetragonal, 4, 't', System_Number, Bravais_Symbol);
    }
    // A lone -3, -4 or -6 has already been taken by the loop, so what begins with "-" or 1 here is
    // triclinic.
    if (w.nd <= 1) {
        if (w.d(1, 1) == '1' || w.d(1, 1) == '-')
            return Set_Family(w, Triclinic, 1, 'a', System_Number, Bravais_Symbol);
        Set_Family(w, Monoclinic, 2, 'm', System_Number, Bravais_Symbol);
        // The short symbol names the b axis: P 21/c is P 1 21/c 1.
        for (int k = 1; k <= 4; ++k) {
            w.d(2, k) = w.d(1, k);
            w.d(1, k) = ' ';
        }
        w.d(1, 1) = '1';
        w.d(3, 1) = '1';
        return;
    }
    // With two of three directions equal to 1, at least one of them is among the first two, so the
    // third needs no test.
    if (w.d(1, 1) == '1' || w.d(2, 1) == '1')
        return Set_Family(w, Monoclinic, 2, 'm', System_Number, Bravais_Symbol);
    Set_Family(w, Orthorhombic, 3, 'o', System_Number, Bravais_Symbol);
}

// The direction of the monoclinic axis: the last whose part does not begin with 1; 0 for none.
int Unique_Direction(const HM_Work& w) {
    int u = 0;
    for (int j = 1; j <= 3; ++j)
        if (w.d(j, 1) != '1') u = j;
    return u;
}

// What the direction table cannot show: characters of a part beyond its fourth that the split
// dropped (an origin-choice suffix such as ":1" after a long part) and a monoclinic symbol
// without a unique axis.
bool Check_Whole_Symbol(const HM_Work& w, std::string_view HM_Text) {
    for (std::size_t i = 1; i < w.Symbol.size(); ++i) {
        if (!Is_One_Of(Allowed_Chars, w.Symbol[i])) {
            Set_Symmetry_Error(" The symbol: " + std::string(1, w.Symbol[i]) + " is not allowed");
            return false;
        }
    }
    // P 1 1 1 ends here: it counts as monoclinic, yet no direction differs from 1, and the builder
    // would index direction 0.
    if (w.Family == Monoclinic && Unique_Direction(w) == 0) {
        Set_Symmetry_Error(" Wrong space-group symbol: " + std::string(HM_Text));
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Operators by family.

void Build_Triclinic(HM_Work& w, int& N_Ops) {
    N_Ops = 1;
    // The inversion is not listed as an operator: P -1 still has one entry, the identity, and only
    // the flag tells it from P 1.
    if (w.d(1, 1) == '-') w.Acentric_Flag = 0;
}

// Adds one operator to the identity: a twofold axis when the unique direction begins with 2,
// otherwise a mirror. In 2/m types the axis is listed and the plane follows from the inversion. P
// 21/c, moved to direction 2, gives diag(-1,1,-1) with 1/2 along b from the screw digit and 1/2
// along c from the glide letter: -x, y+1/2, -z+1/2.
void Build_Monoclinic(HM_Work& w, int& N_Ops, Op_Lists& ops) {
    N_Ops = 2;
    const int u = Unique_Direction(w);
    ops.R(2) = Axis_Matrix(u, w.d(u, 1) == '2' ? -1 : 1);
    Vec3& t = ops.t(2);
    for (int j = 1; j <= 3; ++j) {
        if (w.d(j, 1) == '2' && w.d(j, 2) == '1') t(j) = 0.5f;
        for (int k = 1; k <= 4; ++k) {
            const char c = w.d(j, k);
            // The letter's place in the alphabet is the component that gets the half: A is 1, B is
            // 2, C is 3.
            if (c == 'A' || c == 'B' || c == 'C') t(c - 'A' + 1) = 0.5f;
            if (c == 'N')
                for (int i = 1; i <= 3; ++i)
                    if (i != j) t(i) = 0.5f;
        }
    }
}

// The sign tells an axis (+1) from a mirror (-1). This holds only for diagonal matrices, which are
// the only ones the orthorhombic builder makes.
int Determinant_Of_Diagonal(const IMat3& a) {
    return a(1, 1) * a(2, 2) * a(3, 3);
}

// Screw and glide translations of an acentric orthorhombic group, made consistent.
void Orthorhombic_Acentric(const HM_Work& w, Op_Lists& ops) {
    auto t = [&](int op, int c) -> float& { return ops.t(op)(c); };
    int axis = 0;  // the direction of the twofold axis of an mm2 type
    bool has_mirror = false;
    // Operator j + 1 belongs to direction j, entry 1 being the identity. In an mm2 type just one
    // direction has a positive determinant, and that is the axis.
    for (int j = 1; j <= 3; ++j) {
        if (Determinant_Of_Diagonal(ops.R(j + 1)) < 0)
            has_mirror = true;
        else if (axis == 0)
            axis = j;
    }
    if (has_mirror) {
        const bool m_then_n = (w.d(1, 1) == 'M' && w.d(2, 1) == 'N') ||
                              (w.d(2, 1) == 'M' && w.d(3, 1) == 'N') ||
                              (w.d(3, 1) == 'M' && w.d(1, 1) == 'N');
        constexpr int Op_Of_Component[] = {0, 4, 2, 3};
        for (int c = 1; c <= 3; ++c) {
            // The product of the three operators is the identity, so each component of their
            // translations must add up to a whole number; signs do not matter for halves. A sum of
            // 1/2 means that the letters leave a translation out.
            const float sum = t(2, c) + t(3, c) + t(4, c);
            if (Near(sum, 0.0f) || Near(sum, 1.0f)) continue;
            if (m_then_n) {
                // P m n 21: the x components add up to 1/2, so operator 4 gains 1/2 along x and
                // the axis becomes -x+1/2, -y, z+1/2.
                t(Op_Of_Component[c], c) = 0.5f;
            } else {
                // Both planes get the half and the axis keeps its place at the origin. For P n a
                // 21 the planes end with (1/2,1/2,1/2) and (1/2,1/2,0), the axis with (0,0,1/2).
                for (int j = 1; j <= 3; ++j)
                    if (j != axis) t(j + 1, c) = 0.5f;
            }
        }
        return;
    }
    // Without mirrors only screw digits set translations, so S is half the number of screw axes.
    // The added halves place the axes so that the three operators close as a group.
    const float S = t(2, 1) + t(3, 2) + t(4, 3);
    if (Near(S, 1.5f)) {
        // Three screws, as in P 21 21 21: the translations become (1/2,1/2,0), (0,1/2,1/2) and
        // (1/2,0,1/2).
        t(2, 2) = t(3, 3) = t(4, 1) = 0.5f;
    } else if (Near(S, 1.0f)) {
        int screws[2] = {0, 0};
        int n = 0;
        for (int j = 1; j <= 3 && n < 2; ++j)
            if (Near(t(j + 1, j), 0.5f)) screws[n++] = j;
        const int j = screws[0];
        const int k = screws[1];
        // P 21 21 2 has screws 1 and 2, so operators 2 and 3 both become (1/2,1/2,0) and the plain
        // twofold axis stays at the origin.
        t(j + 1, k) = 0.5f;
        t(k + 1, j) = 0.5f;
    } else if (Near(S, 0.5f)) {
        for (int j = 1; j <= 3; ++j) {
            if (!Near(t(j + 1, j), 0.5f)) continue;
            // The direction before the screw, cyclically, takes the same half: in P 2 2 21
            // operator 3 gains 1/2 along z, matching operator 4.
            const int preceding = j == 1 ? 3 : j - 1;
            t(preceding + 1, j) = 0.5f;
            break;
        }
    }
}

// The sum of two translation components, a whole turn counting as none.
float Screw_Sum(float a, float b) {
    // Two halves add up to a lattice translation, so 1/2 + 1/2 gives 0.
    const float s = a + b;
    return Near(s, 1.0f) ? 0.0f : s;
}

// Moves the origin of a centred, centrosymmetric orthorhombic group onto a centre of symmetry
// where the letters alone put it elsewhere.
void Orthorhombic_Origin_Shift(const HM_Work& w, Op_Lists& ops) {
    IVec3 Mirror_Flags;
    for (int j = 1; j <= 3; ++j)
        for (int k = 1; k <= 4; ++k)
            if (w.d(j, k) == 'M') Mirror_Flags(j) = 1;
    const int nm = Mirror_Flags(1) + Mirror_Flags(2) + Mirror_Flags(3);
    Vec3 Origin_Shift{{0.25f, 0.25f, 0.25f}};
    if (w.Lattice == 'I') {
        if (nm != 2) return;
    } else {
        // A, B or C gives direction 1, 2 or 3. Any other letter would index outside the vectors,
        // so the caller must have sent P, F and R away before.
        const int normal = w.Lattice - 'A' + 1;
        if (nm == 0 || nm == 3 || Mirror_Flags(normal) == 1) return;
        Origin_Shift(normal) = 0.0f;
    }
    for (int op = 1; op <= 4; ++op) {
        Vec3& t = ops.t(op);
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j)
                t(i) += static_cast<float>((i == j ? 1 : 0) - ops.R(op)(i, j)) * Origin_Shift(j);
        t = Reduce_To_Unit_Cell(t);
    }
}

void Build_Orthorhombic(HM_Work& w, int& N_Ops, Op_Lists& ops) {
    N_Ops = 4;
    // Becomes 1 when some direction begins with 2 and stays -1 when all are planes, as in P n m a,
    // which then has an inversion.
    int s0 = -1;
    for (int j = 1; j <= 3; ++j)
        if (w.d(j, 1) == '2') s0 = 1;
    if (s0 < 0) w.Acentric_Flag = 0;
    bool diamond = false;
    for (int j = 1; j <= 3; ++j) {
        const int sj = w.d(j, 1) == '2' ? -1 : 1;
        // A plane in an mm2 type (s0 = 1, sj = 1) gives a mirror. In a symbol of planes alone s0 =
        // -1 turns it into the twofold axis along j, which is the mirror times the inversion; its
        // half translations serve both, because -1/2 and 1/2 differ by a lattice translation.
        ops.R(j + 1) = Axis_Matrix(j, s0 * sj);
        Vec3& t = ops.t(j + 1);
        // m1 and m2 are the two directions other than j, in cyclic order: 2 and 3 for j = 1, 3 and
        // 1 for j = 2, 1 and 2 for j = 3.
        const int m1 = j + 1 > 3 ? j - 2 : j + 1;
        const int m2 = 6 - j - m1;
        if (w.d(j, 1) == '2' && w.d(j, 2) == '1') t(j) = 0.5f;
        for (int k = 1; k <= 4; ++k) {
            const char c = w.d(j, k);
            if (c == 'A' || c == 'B' || c == 'C') t(c - 'A' + 1) = 0.5f;
            if (c == 'N') t(m1) = t(m2) = 0.5f;
            if (c == 'D') {
                diamond = true;
                if (w.Acentric_Flag == 1)
                    t(1) = t(2) = t(3) = 0.25f;
                else
                    t(m1) = t(m2) = 0.25f;
            }
        }
    }
    // The completion below works in halves and must not touch diamond glides: in F d d 2 each
    // component adds up to 1/4 + 1/4 = 1/2, which it would take for a missing translation.
    if (diamond) return;
    if (w.Acentric_Flag == 1) return Orthorhombic_Acentric(w, ops);
    Vec3& t2 = ops.t(2);
    Vec3& t3 = ops.t(3);
    Vec3& t4 = ops.t(4);
    // Each axis gets the component along itself from the other two operators, which the plane
    // letters do not give. In P n m a the letters leave (0,1/2,1/2), (0,0,0) and (1/2,0,0); these
    // lines make them (1/2,1/2,1/2), (0,1/2,0) and (1/2,0,1/2).
    t2(1) = Screw_Sum(t3(1), t4(1));
    t3(2) = Screw_Sum(t2(2), t4(2));
    t4(3) = Screw_Sum(t2(3), t3(3));
    // The origin moves only for the lattices with a centred face or body; an R lattice with an
    // orthorhombic symbol is no group, and has no face to measure the shift from.
    if (w.Lattice == 'P' || w.Lattice == 'F' || w.Lattice == 'R') return;
    Orthorhombic_Origin_Shift(w, ops);
}

bool Is_Screw_Digit(char c) {
    return c == '1' || c == '2' || c == '3';
}

// The translation of the fourfold generator.
Vec3 Fourfold_Translation(const HM_Work& w) {
    const auto& d = w.d;
    Vec3 t;
    // The screw digit counts quarters of c: 41 gives 1/4, 42 gives 1/2, 43 gives 3/4.
    if (Is_Screw_Digit(d(1, 2))) t(3) = static_cast<float>(d(1, 2) - '0') / 4.0f;
    // The letter N stands at position 3 after a plain 4 and at position 4 after a screw axis, and
    // the half goes to a different component when the symbol has one part: P 4/n gives (1/2,0,0),
    // P 42/n gives (0,1/2,1/2).
    if (d(1, 3) == 'N' || (d(1, 4) == 'N' && w.nd == 3)) t(1) = 0.5f;
    if (d(1, 4) == 'N' && w.nd == 1) t(2) = 0.5f;
    if (d(1, 2) == '1' && w.Lattice == 'I') {
        if (w.Acentric_Flag == 1) {
            t(2) = 0.5f;
        } else {
            // The origin lies on an inversion centre here: I 41/a takes (3/4,1/4,1/4), the
            // three-part symbols (1/4,3/4,1/4). The return keeps the rule below from replacing
            // these quarters.
            t(1) = w.nd == 1 ? 0.75f : 0.25f;
            t(2) = w.nd == 1 ? 0.25f : 0.75f;
            return t;
        }
    }
    // Moves the fourfold axis off the origin in types such as P 41 21 2, which gets (1/2,1/2,1/4),
    // and P 42 n m, which gets (1/2,1/2,1/2).
    if (d(2, 2) == '1' || (d(1, 4) != 'N' && d(2, 1) == 'N' && d(3, 1) == 'M')) t(1) = t(2) = 0.5f;
    return t;
}

// Chooses the operator that doubles the four powers of the fourfold axis. Symbols with a centre,
// and those whose second direction is a plane, use the mirror x to -x; 4 2 2 types use the
// diagonal twofold axis, and types with 2 only in the second direction use the axis along a.
void Tetragonal_Second_Generator(HM_Work& w) {
    const auto& d = w.d;
    if (w.Acentric_Flag == 0) {
        w.M = Rows({{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
        if (d(2, 1) == 'C' || d(2, 1) == 'N') w.r(3) = 0.5f;
        if (d(2, 1) == 'B' || d(2, 1) == 'N') w.r(1) = w.r(2) = 0.5f;
        // Added, not assigned, since B or N may have put 1/2 there already: P 4/n b m reaches
        // (1,1/2,0), which the final folding turns into (0,1/2,0).
        if (d(1, 3) == 'N' || d(1, 4) == 'N') w.r(1) += 0.5f;
    } else if (d(2, 1) == '2' && d(3, 1) == '2') {
        w.M = Rows({{0, 1, 0}, {1, 0, 0}, {0, 0, -1}});
        // The screw moves the diagonal axis along c by the complement of its quarters: P 41 2 2
        // gives 3/4 and P 43 2 2 gives 1/4.
        if (d(2, 2) == ' ' && w.Lattice != 'I' && Is_Screw_Digit(d(1, 2)))
            w.r(3) = static_cast<float>('4' - d(1, 2)) / 4.0f;
    } else if (d(2, 1) == '2') {
        w.M = Rows({{1, 0, 0}, {0, -1, 0}, {0, 0, -1}});
        if (d(3, 1) == 'C') w.r(3) = 0.5f;
        if (d(3, 1) == 'D') {
            w.r(3) = 0.25f;
            w.r(2) = 0.5f;
        }
        if (d(2, 2) == '1') w.r(1) = w.r(2) = 0.5f;
    } else {
        w.M = Rows({{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
        if (d(2, 1) == 'C' || d(2, 1) == 'N') w.r(3) = 0.5f;
        if (d(2, 1) == 'N' || d(2, 1) == 'B') w.r(1) = w.r(2) = 0.5f;
    }
}

// Entries f + 1 to 2f become the second generator times entries 1 to f.
void Apply_Second_Generator(const HM_Work& w, int f, Op_Lists& ops) {
    for (int g = 1; g <= f; ++g) ops.Set_Product(f + g, w.M, w.r, g);
}

void Build_Tetragonal(HM_Work& w, int& N_Ops, Op_Lists& ops) {
    N_Ops = w.nd == 3 ? 8 : 4;
    const IMat3 Fourfold = Rows({{0, -1, 0}, {1, 0, 0}, {0, 0, 1}});
    if (w.d(1, 1) == '-') {
        // The translation stays zero, which puts the fixed point of -4 at the origin; its powers
        // then have no translation either.
        ops.R(2) = Negated(Fourfold);
    } else {
        ops.R(2) = Fourfold;
        ops.t(2) = Fourfold_Translation(w);
    }
    ops.Set_Powers(2, 4);
    if (w.nd == 1) return;
    Tetragonal_Second_Generator(w);
    Apply_Second_Generator(w, 4, ops);
}

// The operators of the principal axis (three or six) and its screw translation along z.
int Hexagonal_First_Part(HM_Work& w, Op_Lists& ops, float& screw) {
    const auto& d = w.d;
    screw = 0.0f;
    if (d(1, 1) == '6') {
        ops.R(2) = Rows({{1, -1, 0}, {1, 0, 0}, {0, 0, 1}});
        // The screw digit counts sixths of c, so 63 gives 1/2. The powers collect multiples of it
        // that may pass 1 until they are folded.
        if (d(1, 2) >= '1' && d(1, 2) <= '5') screw = static_cast<float>(d(1, 2) - '0') / 6.0f;
        ops.t(2)(3) = screw;
        ops.Set_Powers(2, 6);
        return 6;
    }
    ops.R(2) = Rows({{0, -1, 0}, {1, -1, 0}, {0, 0, 1}});
    if (d(1, 1) == '3' && d(1, 2) == '1') screw = 1.0f / 3.0f;
    if (d(1, 1) == '3' && d(1, 2) == '2') screw = 2.0f / 3.0f;
    ops.t(2)(3) = screw;
    ops.Set_Powers(2, 3);
    // The inversion of -3 goes into the flag, and the list keeps the three rotations.
    if (d(1, 1) == '-' && d(1, 2) == '3') w.Acentric_Flag = 0;
    if (d(1, 1) == '-' && d(1, 2) == '6') {
        // -6 is built as the threefold rotations followed by their products with the mirror normal
        // to c, not as powers of one generator. A C in a later direction lifts this mirror to z =
        // 1/4, hence the half.
        const IMat3 Z = Rows({{1, 0, 0}, {0, 1, 0}, {0, 0, -1}});
        Vec3 tZ;
        if (w.nd >= 2 && (d(2, 1) == 'C' || d(3, 1) == 'C')) tZ(3) = 0.5f;
        for (int g = 1; g <= 3; ++g) ops.Set_Product(3 + g, Z, tZ, g);
        return 6;
    }
    return 3;
}

float Into_Cell(float x) {
    return x - std::floor(x);
}

void Build_Hexagonal(HM_Work& w, int& N_Ops, Op_Lists& ops) {
    const auto& d = w.d;
    float screw = 0.0f;
    const int f = Hexagonal_First_Part(w, ops, screw);
    N_Ops = f;
    if (w.nd == 1) return;
    N_Ops = 2 * f;
    // Which of the two later directions holds the 1 decides between the two settings of the second
    // generator, so P 3 1 2 and P 3 2 1 give different groups.
    if (d(2, 1) == '1' && d(3, 1) == '2') {
        w.M = Rows({{0, -1, 0}, {-1, 0, 0}, {0, 0, -1}});
        // The horizontal axis is lifted by twice the screw translation: P 31 1 2 gives 2/3, and P
        // 32 1 2 gives 4/3, which folds to 1/3.
        w.r(3) = Into_Cell(2.0f * screw);
    } else if (d(2, 1) == '1') {
        w.M = Rows({{0, 1, 0}, {1, 0, 0}, {0, 0, 1}});
        if (d(3, 1) == 'C') w.r(3) = 0.5f;
    } else if (d(2, 1) == '2') {
        w.M = Rows({{0, 1, 0}, {1, 0, 0}, {0, 0, -1}});
        // In P 31 2 1 the axis along this direction passes through the origin, so it takes no
        // translation; P 61 2 2 takes 2/6 = 1/3.
        const bool threefold_screw = d(1, 1) == '3' && (d(1, 2) == '1' || d(1, 2) == '2');
        if (!threefold_screw) w.r(3) = Into_Cell(2.0f * screw);
    } else {
        w.M = Rows({{0, -1, 0}, {-1, 0, 0}, {0, 0, 1}});
        if (d(2, 1) == 'C') w.r(3) = 0.5f;
    }
    Apply_Second_Generator(w, f, ops);
}

void Build_Cubic(HM_Work& w, int& N_Ops, Op_Lists& ops) {
    const auto& d = w.d;
    N_Ops = w.nd == 3 ? 24 : 12;
    // A symbol that opens with a plane letter has an inversion; 4/m forms were already marked by
    // their slash.
    if (d(1, 1) != '2' && d(1, 1) != '4' && d(1, 1) != '-') w.Acentric_Flag = 0;
    for (int j = 1; j <= 3; ++j) ops.R(j + 1) = Axis_Matrix(j, -1);
    float glide = 0.0f;
    if (d(1, 1) == 'N') glide = 0.5f;
    if (d(1, 1) == 'D') glide = 0.25f;
    // The glide goes to the two components across each axis: P n -3 gives (0,1/2,1/2) for the
    // first, F d -3 gives (0,1/4,1/4).
    for (int j = 1; j <= 3; ++j)
        for (int i = 1; i <= 3; ++i) ops.t(j + 1)(i) = i == j ? 0.0f : glide;
    const bool screw_1_or_3 = d(1, 2) == '1' || d(1, 2) == '3';
    // Types such as P 21 3, P a -3 and I -4 3 d need three twofold screws that do not intersect.
    // An F lattice is left out because these vectors are among its centring translations, and
    // replacing the quarters of F d -3 by them would lose the glide.
    if (w.Lattice != 'F' && (d(1, 1) == 'A' || d(3, 1) == 'D' || screw_1_or_3)) {
        ops.t(2) = Vec3{{0.5f, 0.5f, 0.0f}};
        ops.t(3) = Vec3{{0.0f, 0.5f, 0.5f}};
        ops.t(4) = Vec3{{0.5f, 0.0f, 0.5f}};
    }
    const IMat3 C = Rows({{0, 1, 0}, {0, 0, 1}, {1, 0, 0}});
    const IMat3 C2 = Rows({{0, 0, 1}, {1, 0, 0}, {0, 1, 0}});
    // The cyclic permutations y,z,x and z,x,y carry the first four entries into 5 to 8 and 9 to
    // 12, so entries 2 to 4 must be final by now.
    for (int g = 1; g <= 4; ++g) {
        ops.Set_Product(4 + g, C, Vec3{}, g);
        ops.Set_Product(8 + g, C2, Vec3{}, g);
    }
    if (N_Ops == 12) return;
    w.M = d(3, 1) == '2' ? Rows({{0, 1, 0}, {1, 0, 0}, {0, 0, -1}})
                         : Rows({{0, 1, 0}, {1, 0, 0}, {0, 0, 1}});
    // The tests go from general to special and later ones overwrite earlier ones, so their order
    // matters. P 41 3 2 first gets (1/4,1/4,1/4) and then 3/4 in x; P 43 3 2 ends with
    // (1/4,3/4,3/4).
    if (d(3, 1) == 'C') w.r(3) = 0.5f;
    if (d(3, 1) == 'N' || d(1, 2) == '2') w.r = Vec3{{0.5f, 0.5f, 0.5f}};
    if (d(3, 1) == 'D' || screw_1_or_3) w.r = Vec3{{0.25f, 0.25f, 0.25f}};
    if (d(1, 2) == '1' && w.Lattice == 'P') w.r(1) = 0.75f;
    if (d(1, 2) == '1' && w.Lattice == 'I') w.r(2) = w.r(3) = 0.75f;
    if (d(1, 2) == '3' && w.Lattice == 'P') w.r(2) = w.r(3) = 0.75f;
    Apply_Second_Generator(w, 12, ops);
}

void Check_Character_Classes(const HM_Direction_Table& d) {
    for (int j = 1; j <= 3; ++j) {
        for (int k = 1; k <= 4; ++k) {
            const char c = d(j, k);
            if (!Is_One_Of(Allowed_Chars, c))
                return Set_Symmetry_Error(" The symbol: " + std::string(1, c) + " is not allowed");
            // Only the opening digit is an axis order; a 5 in second place is a screw digit, as in
            // 65.
            if (k == 1 && c == '5') return Set_Symmetry_Error(" The fivefold axis is not allowed");
        }
    }
}

void Check_Character_Order(const HM_Direction_Table& d) {
    for (int j = 1; j <= 3; ++j) {
        for (int k = 1; k <= 4; ++k) {
            const char c = d(j, k);
            if (c == ' ') continue;
            // Blanks were skipped above, so only real characters count as repeated: "22" fails,
            // two unused places do not.
            for (int l = k + 1; l <= 4; ++l)
                if (d(j, l) == c)
                    return Set_Symmetry_Error(
                        " The symbol: " + std::string(1, c) +
                        " has been repeated within the same symmetry direction");
            if (k == 4) continue;
            const char n = d(j, k + 1);
            // An axis and a plane need a slash between them: "2/M" passes, "2M" does not.
            if (Is_Axis_Digit(c) && Is_Plane_Letter(n))
                return Set_Symmetry_Error(
                    " A rotation axis cannot be immediately followed by a plane\r"
                    " within the same symmetry direction");
            if (Is_Plane_Letter(c) && Is_Axis_Digit(n))
                return Set_Symmetry_Error(
                    " A mirror plane cannot be immediately followed by a rotation axis\r"
                    " within the same symmetry direction");
        }
    }
}

void Check_Planes_And_Screws(const HM_Direction_Table& d) {
    for (int j = 1; j <= 3; ++j) {
        int planes = 0;
        for (int k = 1; k <= 4; ++k)
            if (Is_Plane_Letter(d(j, k))) ++planes;
        if (planes > 1)
            return Set_Symmetry_Error(
                " There is more than one plane within the same symmetry direction");
    }
    for (int j = 1; j <= 3; ++j) {
        int digits = 0;
        for (int k = 1; k <= 4; ++k)
            if (Is_Axis_Digit(d(j, k))) ++digits;
        // A screw digit must be smaller than the axis order: 21 passes, 23 is refused. Equal
        // digits have already failed the repetition check.
        if (digits > 1 && d(j, 1) < d(j, 2))
            return Set_Symmetry_Error(" Screw axis: " + std::string{d(j, 1), ' ', d(j, 2)} +
                                      " not allowed");
    }
}

}  // namespace

HM_Direction_Table Blank_HM_Direction_Table() {
    HM_Direction_Table d;
    d.m.fill(' ');
    return d;
}

// The checks run from single characters to combinations and stop at the first failure, so the
// error state holds the message of the earliest rule broken. The state is cleared first and is the
// only result.
void Check_HM_Symbol(const HM_Direction_Table& Direction_Chars) {
    Clear_Symmetry_Error();
    Check_Character_Classes(Direction_Chars);
    if (!Symmetry_Error) Check_Character_Order(Direction_Chars);
    if (!Symmetry_Error) Check_Planes_And_Screws(Direction_Chars);
}

void Fold_Translations(int N, int Acentric_Flag, Translation_List& Translations,
                       int* Centric_Code) {
    // N is used as the last index, not as a count from the lower bound, and is cut to the size of
    // the list.
    const int last = std::min(N, Translations.ubound());
    for (int k = Translations.lbound(); k <= last; ++k)
        Translations(k) = Reduce_To_Unit_Cell(Translations(k));
    if (Centric_Code != nullptr) *Centric_Code = 2 - Acentric_Flag;
}

// On a wrong lattice letter or an empty symbol only IBRAVL (0), N_Ops (1) and the lists (identity,
// then cleared entries) are set. When a later check fails, the system, the lattice number and the
// Bravais symbol have been written too, but Centric_Code has not. Callers must look at the error
// state before using the results.
void Read_HM_Symbol(int& System_Number, int& Centric_Code, int& IBRAVL, int& N_Ops,
                    Rotation_List& Rotations, Translation_List& Translations,
                    std::string& Bravais_Symbol, std::string_view HM_Text) {
    // Lists that begin at 1 and are long enough keep their size, so entries beyond 24 in a longer
    // list retain their old contents.
    if (Rotations.lbound() != 1 || Rotations.extent() < Cleared_Ops) Rotations.resize(Cleared_Ops);
    if (Translations.lbound() != 1 || Translations.extent() < Cleared_Ops)
        Translations.resize(Cleared_Ops);
    N_Ops = 1;
    IBRAVL = 0;
    for (int k = 1; k <= Cleared_Ops; ++k) {
        Rotations(k) = IMat3{};
        Translations(k) = Vec3{};
    }
    Rotations(1) = IMat3::identity();
    Clear_Symmetry_Error();

    HM_Work w;
    w.Symbol = Symbol_Copy(HM_Text);
    // A lattice letter alone names no group; an empty text none at all.
    if (!Split_Symbol(w, IBRAVL) || w.nd == 0) {
        IBRAVL = 0;
        return Set_Symmetry_Error(" Wrong space-group symbol: " + std::string(HM_Text));
    }
    // Comes before the check because it moves a one-part monoclinic symbol into the second
    // direction, and the check reads the table in that final form.
    Decide_Family(w, System_Number, Bravais_Symbol);
    Check_HM_Symbol(w.d);
    if (Symmetry_Error || !Check_Whole_Symbol(w, HM_Text)) return;

    // Done only after the checks, so a refused symbol does not reach the centring vectors.
    Make_Centring_Vectors(std::string(1, w.Lattice));
    Op_Lists ops{Rotations, Translations};
    switch (w.Family) {
        case Triclinic:
            Build_Triclinic(w, N_Ops);
            break;
        case Monoclinic:
            Build_Monoclinic(w, N_Ops, ops);
            break;
        case Orthorhombic:
            Build_Orthorhombic(w, N_Ops, ops);
            break;
        case Tetragonal:
            Build_Tetragonal(w, N_Ops, ops);
            break;
        case Hexagonal_Family:
            Build_Hexagonal(w, N_Ops, ops);
            break;
        default:
            Build_Cubic(w, N_Ops, ops);
            break;
    }
    Fold_Translations(N_Ops, w.Acentric_Flag, Translations, &Centric_Code);
}

void Get_Laue_Class_Name(int Laue_Class_Number, std::string& Group_Name) {
    Clear_Symmetry_Error();
    // A number out of range leaves Group_Name as it was and sets the error state.
    if (Laue_Class_Number < 1 || Laue_Class_Number > Laue_Class_Names.size())
        return Set_Symmetry_Error(" Laue Number Incorrect");
    Group_Name = Laue_Class_Names(Laue_Class_Number);
}

void Get_Point_Group_Name(int Point_Group_Number, std::string& Group_Name) {
    Clear_Symmetry_Error();
    if (Point_Group_Number < 1 || Point_Group_Number > Point_Group_Names.size())
        return Set_Symmetry_Error(" Point Group Number Incorrect");
    Group_Name = Point_Group_Names(Point_Group_Number);
}

// Compares without regard to case, and lets the text leave out blanks of the spaced symbol or
// write screw digits with an underscore: "p2_1/c" matches "P 21/c". A blank in the text must have
// one in the spaced symbol, so "P 2 1/c" does not match.
bool HM_Symbol_Written_As(std::string_view Spaced, std::string_view Text) {
    const std::size_t first = Text.find_first_not_of(' ');
    if (first == std::string_view::npos) return false;
    const std::string text = Upper_Case(Trimmed(Text.substr(first)));
    const std::string spaced = Upper_Case(Trimmed(Spaced));
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    std::size_t i = 0;  // next character of spaced
    char previous = '\0';
    for (const char c : text) {
        if (c == ' ') {
            if (previous == ' ') continue;
            if (i >= spaced.size() || spaced[i] != ' ') return false;
            ++i;
        } else if (c == '_') {
            // The underscore uses up no character of the spaced symbol; it must stand between two
            // digits, the second being the next one expected.
            if (!digit(previous) || i >= spaced.size() || !digit(spaced[i])) return false;
        } else {
            // A blank of the table left out.
            if (i < spaced.size() && spaced[i] == ' ' && previous != ' ') ++i;
            if (i >= spaced.size() || spaced[i] != c) return false;
            ++i;
        }
        previous = c;
    }
    // The whole spaced symbol must be used up, otherwise "P 21" would match "P 21 21 21".
    return i == spaced.size();
}

int Find_Written_HM_Row(std::string_view Text) {
    // The table is not loaded here: -1 means either that it is absent or that no row matches. When
    // several rows match, the lowest is returned.
    if (!SpaceGroup_Table.allocated()) return -1;
    for (int row = 1; row <= SpaceGroup_Table.size(); ++row)
        if (HM_Symbol_Written_As(SpaceGroup_Table(row).HM_Symbol, Text)) return row;
    return -1;
}

}  // namespace quarnel
