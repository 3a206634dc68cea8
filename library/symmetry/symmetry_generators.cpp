#include "symmetry/symmetry_generators.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "numerics/algebra3d.h"
#include "numerics/math_predicates.h"
#include "symmetry/symmetry_algebra.h"
#include "symmetry/symmetry_hall.h"
#include "symmetry/symmetry_lattice.h"
#include "symmetry/symmetry_pointgroup.h"

namespace quarnel {

namespace {

using hall_detail::Make_Seitz;
using hall_detail::Mod_Twelve;

constexpr float Null_Sum = 0.0006f;    // vectors match when their differences add up to less
constexpr float Almost_One = 0.9994f;  // a formed component above this is taken as a whole cell
constexpr int Max_Centring_Vectors = Max_Lattice_Points - 1;
// Beyond these, translations and rotation elements are no crystallographic values and would
// leave the integer range of the arithmetic in twelfths.
constexpr float Max_Translation = 1.0e6f;
constexpr int Max_Rotation_Element = 1000;

const IMat3 Identity = IMat3::identity();

IMat3 Negated(const IMat3& r) {
    IMat3 m;
    for (int j = 1; j <= 3; ++j)
        for (int i = 1; i <= 3; ++i) m(i, j) = -r(i, j);
    return m;
}

using detail::In_Twelfths;

bool Is_Zero(const IVec3& t) {
    return t(1) == 0 && t(2) == 0 && t(3) == 0;
}

// Each component into [0, 1), components just below a whole cell taken as 0.
Vec3 Into_Cell(const Vec3& t) {
    Vec3 r;
    for (int i = 1; i <= 3; ++i) {
        float c = t(i) - std::floor(t(i));
        if (c >= Almost_One) c = 0.0f;
        r(i) = c;
    }
    return r;
}

bool Is_Null(const Vec3& v) {
    return std::abs(v(1)) + std::abs(v(2)) + std::abs(v(3)) < Null_Sum;
}

bool Vectors_Match(const Vec3& a, const Vec3& b) {
    return std::abs(a(1) - b(1)) + std::abs(a(2) - b(2)) + std::abs(a(3) - b(3)) < Null_Sum;
}

template <class List>
void Grow(List& list, int n) {
    if (list.extent() >= n) return;
    List larger(n);
    for (int k = 1; k <= list.extent(); ++k) larger(k) = list(k);
    list = std::move(larger);
}

// ---------------------------------------------------------------------------------------------
// Centring vectors.

constexpr float Third = 1.0f / 3.0f;
constexpr float Two_Thirds = 2.0f / 3.0f;
const Vec3 I_Vector{{0.5f, 0.5f, 0.5f}};
const Vec3 A_Vector{{0.0f, 0.5f, 0.5f}};
const Vec3 B_Vector{{0.5f, 0.0f, 0.5f}};
const Vec3 C_Vector{{0.5f, 0.5f, 0.0f}};
const Vec3 R_Vectors[2] = {Vec3{{Two_Thirds, Third, Third}}, Vec3{{Third, Two_Thirds, Two_Thirds}}};

// The largest multiple of a vector the closure forms: the nearest integer to 1/c of its
// components; none can be needed beyond the room of the list.
int Multiplier_Bound(const Vec3& v) {
    int bound = 0;
    for (int i = 1; i <= 3; ++i) {
        const long b = std::abs(v(i)) > Null_Sum ? std::lround(1.0 / v(i)) : 0;
        bound = std::max(bound, static_cast<int>(std::min<long>(b, Max_Centring_Vectors)));
    }
    return bound;
}

bool Matches_One_Of(const std::vector<Vec3>& v, std::initializer_list<Vec3> refs) {
    for (const Vec3& x : v) {
        bool found = false;
        for (const Vec3& r : refs) found = found || Vectors_Match(x, r);
        if (!found) return false;
    }
    return true;
}

std::string Letter_Of_Vectors(const std::vector<Vec3>& v) {
    switch (v.size()) {
        case 0:
            return "P";
        case 1:
            if (Vectors_Match(v[0], I_Vector)) return "I";
            if (Vectors_Match(v[0], A_Vector)) return "A";
            if (Vectors_Match(v[0], B_Vector)) return "B";
            if (Vectors_Match(v[0], C_Vector)) return "C";
            return "Z";
        case 2:
            return Matches_One_Of(v, {R_Vectors[0], R_Vectors[1]}) ? "R" : "Z";
        case 3:
            return Matches_One_Of(v, {A_Vector, B_Vector, C_Vector}) ? "F" : "Z";
        default:
            return "Z";
    }
}

bool Is_Known(const Vec3& w, const std::vector<Vec3>& v) {
    for (const Vec3& x : v)
        if (Vectors_Match(w, x)) return true;
    return false;
}

// The lattice the vectors generate modulo whole cells, the origin left out, built coset by
// coset: each vector not yet reached adds the cosets of its multiples. Each new vector is
// compared once with those found, so the cost stays within the square of the room even for
// vectors such as (0, 1/189, 0) whose multiples fill it. False when the lattice outgrows the
// room; the vectors found so far are then in lattice.
bool Generated_Lattice(const std::vector<Vec3>& v, std::vector<Vec3>& lattice) {
    lattice.clear();
    for (const Vec3& g : v) {
        if (Is_Null(g) || Is_Known(g, lattice)) continue;
        std::vector<Vec3> group = lattice;
        group.push_back(Vec3{});
        for (int m = 1;; ++m) {
            Vec3 x;
            for (int i = 1; i <= 3; ++i) x(i) = static_cast<float>(m) * g(i);
            x = Into_Cell(x);
            if (Is_Null(x) || Is_Known(x, lattice)) break;
            for (const Vec3& h : group) {
                Vec3 w;
                for (int i = 1; i <= 3; ++i) w(i) = h(i) + x(i);
                w = Into_Cell(w);
                if (Is_Null(w) || Is_Known(w, lattice)) continue;
                if (static_cast<int>(lattice.size()) >= Max_Centring_Vectors) return false;
                lattice.push_back(w);
            }
        }
    }
    return true;
}

// Appends the new ones of l v_j + m v_k modulo 1 (l, m from 0 to the bounds). Stops when the
// list holds the whole lattice (complete) or the work budget is spent; false then.
bool Enter_Multiples(std::size_t j, std::size_t k, std::vector<Vec3>& v, std::vector<int>& bound,
                     std::size_t complete, long& budget, bool& added) {
    const Vec3 vj = v[j];
    const Vec3 vk = v[k];
    const int bj = bound[j];
    const int bk = bound[k];
    for (int l = 0; l <= bj; ++l) {
        for (int m = 0; m <= bk; ++m) {
            if (v.size() >= complete || --budget < 0) return false;
            Vec3 w;
            for (int i = 1; i <= 3; ++i)
                w(i) = static_cast<float>(l) * vj(i) + static_cast<float>(m) * vk(i);
            w = Reduce_To_Unit_Cell(w);
            if (Is_Null(w) || w(1) > Almost_One || w(2) > Almost_One || w(3) > Almost_One) continue;
            if (Is_Known(w, v)) continue;
            v.push_back(w);
            bound.push_back(Multiplier_Bound(w));
            added = true;
        }
    }
    return true;
}

// Closes the list under sums modulo 1, pass by pass until a pass adds nothing. A pair met in an
// earlier pass is not formed again: all it gives is in the list already. The passes only order
// the vectors: the lattice they close to is found first, so they end as soon as the list holds
// all of it, and should the passes not reach it within a bounded number of sums, the lattice
// is taken in the order it was found. False when the lattice outgrows the room of the list,
// which then holds the vectors found up to that point.
bool Close_Under_Sums(std::vector<Vec3>& v) {
    std::vector<Vec3> lattice;
    if (!Generated_Lattice(v, lattice)) {
        v = lattice;
        return false;
    }
    constexpr long Max_Sums = 20000;
    long budget = Max_Sums;
    std::vector<int> bound;
    for (const Vec3& x : v) bound.push_back(Multiplier_Bound(x));
    std::vector<std::size_t> done;  // done[j]: pairs (j, k) with k below it have been formed
    bool added = true;
    while (added && v.size() < lattice.size()) {
        added = false;
        const std::size_t n_pass = v.size();
        done.resize(n_pass, 0);
        for (std::size_t j = 0; j < n_pass; ++j) {
            const std::size_t n_j = v.size();
            for (std::size_t k = std::max(j, done[j]); k < n_j; ++k)
                if (!Enter_Multiples(j, k, v, bound, lattice.size(), budget, added)) {
                    if (budget < 0) v = lattice;
                    return true;
                }
            done[j] = n_j;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// The steps of Build_Group_From_Generators.

bool Check_Generators(int n, const Rotation_List& rotations, const Translation_List& translations) {
    if (n > rotations.extent() || n > translations.extent()) {
        Set_Symmetry_Error(" The generator arrays hold fewer generators than given");
        return false;
    }
    for (int k = 1; k <= n; ++k) {
        const IMat3& r = rotations(k);
        bool small = true;
        for (int e : r.m) small = small && std::abs(e) <= Max_Rotation_Element;
        std::int64_t det = 0;
        if (small) {
            auto a = [&](int i, int j) { return static_cast<std::int64_t>(r(i, j)); };
            det = a(1, 1) * (a(2, 2) * a(3, 3) - a(2, 3) * a(3, 2)) -
                  a(1, 2) * (a(2, 1) * a(3, 3) - a(2, 3) * a(3, 1)) +
                  a(1, 3) * (a(2, 1) * a(3, 2) - a(2, 2) * a(3, 1));
        }
        if (det != 1 && det != -1) {
            Set_Symmetry_Error(" The rotation of generator " + std::to_string(k) +
                               " is no symmetry operation (determinant not +1 or -1)");
            return false;
        }
        for (int i = 1; i <= 3; ++i) {
            if (!(std::abs(translations(k)(i)) < Max_Translation)) {
                Set_Symmetry_Error(" The translation of generator " + std::to_string(k) +
                                   " is out of range");
                return false;
            }
        }
    }
    return true;
}

bool Is_Usable_Pair_Member(const IMat3& r) {
    return r != IMat3{} && r != Identity && r != Negated(Identity);
}

// A later generator with the rotation of an earlier one, or with minus it, gives nothing new
// but the pure translation or the inversion that the two imply.
void Resolve_Redundant_Pairs(int n, Rotation_List& rot, Translation_List& tr) {
    for (int i = 1; i <= n; ++i) {
        if (!Is_Usable_Pair_Member(rot(i))) continue;
        for (int j = i + 1; j <= n; ++j) {
            if (!Is_Usable_Pair_Member(rot(j))) continue;
            Vec3 d;
            if (rot(j) == rot(i)) {
                for (int c = 1; c <= 3; ++c) d(c) = tr(j)(c) - tr(i)(c);
                if (Is_Zero(Mod_Twelve(In_Twelfths(d)))) {
                    rot(j) = IMat3{};
                } else {
                    rot(j) = Identity;
                    tr(j) = Into_Cell(d);
                }
            } else if (rot(j) == Negated(rot(i))) {
                for (int c = 1; c <= 3; ++c) d(c) = tr(i)(c) + tr(j)(c);
                rot(j) = Negated(Identity);
                tr(j) = Into_Cell(d);
            }
        }
    }
}

// The lattice implied by the pure translations among the generators.
struct Found_Lattice {
    char Letter = 'P';
    std::vector<Vec3> Vectors;  // centring vectors, origin not included
    std::vector<IVec3> Z_12;    // the same in twelfths, for a Z lattice
};

std::vector<Vec3> Conventional_Vectors(char letter) {
    switch (letter) {
        case 'A':
            return {A_Vector};
        case 'B':
            return {B_Vector};
        case 'C':
            return {C_Vector};
        case 'I':
            return {I_Vector};
        case 'R':
            return {R_Vectors[0], R_Vectors[1]};
        case 'F':
            return {C_Vector, B_Vector, A_Vector};
        default:
            return {};
    }
}

bool Collect_Lattice(int n, Rotation_List& rot, const Translation_List& tr, Found_Lattice& lat) {
    std::vector<Vec3> pure;
    std::vector<IVec3> pure_12;
    bool raised[8] = {};  // by lattice index - 1: P A B C I R F Z
    for (int k = 1; k <= n; ++k) {
        if (rot(k) != Identity) continue;
        rot(k) = IMat3{};
        const IVec3 t12 = Mod_Twelve(In_Twelfths(tr(k)));
        if (Is_Zero(t12)) continue;
        const int index = detail::Centring_Index_Of_Twelfths(t12);
        raised[index == 0 ? 7 : index - 1] = true;
        bool known = false;
        for (const IVec3& p : pure_12) known = known || p == t12;
        if (known) continue;
        if (static_cast<int>(pure.size()) >= Max_Centring_Vectors) {
            Set_Symmetry_Error(" More than 191 centring translations among the generators");
            return false;
        }
        pure.push_back(Into_Cell(tr(k)));
        pure_12.push_back(t12);
    }
    const int faces = raised[1] + raised[2] + raised[3];
    // Body centring with a face centring, or rhombohedral with any other, gives translations
    // that no conventional lattice has.
    if (raised[5] && (faces > 0 || raised[4])) raised[7] = true;
    if (raised[4] && faces > 0) raised[7] = true;

    if (raised[7]) {
        int count = static_cast<int>(pure.size());
        Array<Vec3, 1> list(count);
        for (int k = 1; k <= count; ++k) list(k) = pure[static_cast<std::size_t>(k - 1)];
        std::string letter;
        Complete_Centring_Vectors(count, list, letter);
        if (Symmetry_Error) return false;
        lat.Letter = letter[0];
        for (int k = 1; k <= count; ++k) {
            lat.Vectors.push_back(list(k));
            lat.Z_12.push_back(Mod_Twelve(In_Twelfths(list(k))));
        }
        return true;
    }
    lat.Letter = faces >= 2 ? 'F' : 'P';
    for (int i = 2; i <= 6 && faces < 2; ++i)
        if (raised[i - 1]) lat.Letter = Lattice_Letters[static_cast<std::size_t>(i - 1)];
    lat.Vectors = Conventional_Vectors(lat.Letter);
    return true;
}

// The inversions among the generators give the centre of symmetry; two of them must differ
// by a lattice translation.
bool Collect_Inversions(int n, Rotation_List& rot, const Translation_List& tr,
                        const Found_Lattice& lat, int& centric_code, Vec3& centre,
                        IVec3& inversion_12) {
    const IMat3 minus_identity = Negated(Identity);
    bool first = true;
    IVec3 first_12;
    for (int k = 1; k <= n; ++k) {
        if (rot(k) != minus_identity) continue;
        rot(k) = IMat3{};
        const IVec3 t12 = Mod_Twelve(In_Twelfths(tr(k)));
        if (first) {
            first_12 = t12;
            first = false;
        } else if (!hall_detail::Is_Lattice_Vector_12(
                       Mod_Twelve(IVec3{
                           {t12(1) - first_12(1), t12(2) - first_12(2), t12(3) - first_12(3)}}),
                       lat.Letter, lat.Z_12)) {
            Set_Symmetry_Error(
                " Two inversions among the generators imply a translation that is "
                "no lattice translation");
            return false;
        }
        // An inversion translated by a centring vector is the inversion at the origin.
        if (hall_detail::Is_Lattice_Vector_12(t12, lat.Letter, lat.Z_12)) {
            centric_code = 2;
            centre = Vec3{};
            inversion_12 = t12;
        } else if (centric_code != 2) {
            centric_code = 0;
            for (int i = 1; i <= 3; ++i) centre(i) = 0.5f * tr(k)(i);
            inversion_12 = t12;
        }
    }
    return true;
}

// Moves the generators not marked for removal (zero rotation) to the front, in order.
int Remove_Marked(int n, Rotation_List& rot, Translation_List& tr) {
    int kept = 0;
    for (int k = 1; k <= n; ++k) {
        if (rot(k) == IMat3{}) continue;
        ++kept;
        rot(kept) = rot(k);
        tr(kept) = tr(k);
    }
    return kept;
}

// The identity, then the generators as Seitz matrices. With an inversion (translation in
// twelfths), each rotoinversion enters as its product with that inversion: a rotation.
void Fill_Table(Operator_Table& table, int n, const Rotation_List& rot, const Translation_List& tr,
                const IVec3* inversion_12) {
    table.Entries(1) = Seitz_Matrix::identity();
    table.N_Entries = 1;
    for (int k = 1; k <= n; ++k) {
        IMat3 r = rot(k);
        IVec3 t = Mod_Twelve(In_Twelfths(tr(k)));
        if (inversion_12 != nullptr && Determinant_3x3(r) < 0) {
            const IVec3& s = *inversion_12;
            r = Negated(r);
            for (int i = 1; i <= 3; ++i) t(i) = s(i) - t(i);
            t = Mod_Twelve(t);
        }
        table.Entries(++table.N_Entries) = Make_Seitz(r, t);
    }
}

// An entry of the table whose rotation is the inversion; its translation in twelfths.
bool Inversion_In_Table(const Operator_Table& table, IVec3& translation_12) {
    const IMat3 minus_identity = Negated(Identity);
    for (int k = 1; k <= table.N_Entries; ++k) {
        if (hall_detail::Seitz_Rotation(table.Entries(k)) != minus_identity) continue;
        for (int i = 1; i <= 3; ++i) translation_12(i) = table.Entries(k)(i, 4);
        translation_12 = Mod_Twelve(translation_12);
        return true;
    }
    return false;
}

void Set_Centring_Outputs(const Found_Lattice& lat, int* n_centring, Array<Vec3, 1>* list) {
    if (n_centring == nullptr || list == nullptr) return;
    *n_centring = static_cast<int>(lat.Vectors.size());
    list->resize(*n_centring);
    for (int k = 1; k <= *n_centring; ++k)
        (*list)(k) = lat.Vectors[static_cast<std::size_t>(k - 1)];
}

// The lattice found as the outputs and the current lattice; false when it cannot be set.
bool Take_Lattice(const Found_Lattice& lattice, std::string& Lattice_Letter_Text, int& IBRAVL,
                  int* N_Centring, Array<Vec3, 1>* Centring_List) {
    Lattice_Letter_Text.assign(1, lattice.Letter);
    IBRAVL = static_cast<int>(Lattice_Letters.find(lattice.Letter)) + 1;
    Set_Centring_Outputs(lattice, N_Centring, Centring_List);
    const int n_centring = static_cast<int>(lattice.Vectors.size());
    Array<Vec3, 1> centring(n_centring);
    for (int k = 1; k <= n_centring; ++k)
        centring(k) = lattice.Vectors[static_cast<std::size_t>(k - 1)];
    Make_Centring_Vectors(Lattice_Letter_Text, n_centring, &centring);
    return !Symmetry_Error;
}

// ---------------------------------------------------------------------------------------------
// Generators whose translations lie off the grid of twelfths (an origin moved by 1/16 gives
// eighths; a file may write fifths): the group is formed exactly, in units of the least common
// denominator of the translations, so that no operator is moved to the nearest twelfth.

constexpr int Max_Denominator = 720;
constexpr int Max_Exact_Operators = Max_Lattice_Points * 48;

// Twelfths are recognised within the operator tolerance, as files write them (0.3333); finer
// fractions only as written, as fractions or as exact decimals (0.0625), since a coarse test
// would find some fine fraction near any number.
constexpr double Fine_Fraction_Tolerance = 2.0e-5;

// The least multiple of 12 up to Max_Denominator whose fractions hold every translation; 0
// when there is none.
int Translation_Denominator(int n, const Translation_List& tr) {
    for (int d = 12; d <= Max_Denominator; d += 12) {
        const double tolerance =
            d == 12 ? static_cast<double>(Operator_Tolerance) : Fine_Fraction_Tolerance;
        bool fits = true;
        for (int k = 1; k <= n && fits; ++k)
            for (int i = 1; i <= 3 && fits; ++i) {
                const double x = static_cast<double>(tr(k)(i)) * d;
                fits = std::abs(x - std::round(x)) <= d * tolerance;
            }
        if (fits) return d;
    }
    return 0;
}

struct Exact_Operator {
    IMat3 r;
    IVec3 t;  // in units of 1/d, 0 to d - 1
};

using Exact_Key = std::array<int, 12>;

Exact_Key Key_Of(const Exact_Operator& op) {
    Exact_Key key;
    for (int k = 0; k < 9; ++k)
        key[static_cast<std::size_t>(k)] = op.r.m[static_cast<std::size_t>(k)];
    for (int i = 1; i <= 3; ++i) key[static_cast<std::size_t>(8 + i)] = op.t(i);
    return key;
}

int Modulo(long long x, int d) {
    const long long r = x % d;
    return static_cast<int>(r < 0 ? r + d : r);
}

// a.b modulo whole cells; false when a rotation element outgrows any crystallographic size.
bool Exact_Product(const Exact_Operator& a, const Exact_Operator& b, int d, Exact_Operator& p) {
    for (int i = 1; i <= 3; ++i) {
        long long t = a.t(i);
        for (int j = 1; j <= 3; ++j) {
            long long sum = 0;
            for (int k = 1; k <= 3; ++k) sum += static_cast<long long>(a.r(i, k)) * b.r(k, j);
            if (sum > Max_Rotation_Element || sum < -Max_Rotation_Element) return false;
            p.r(i, j) = static_cast<int>(sum);
            t += static_cast<long long>(a.r(i, j)) * b.t(j);
        }
        p.t(i) = Modulo(t, d);
    }
    return true;
}

// The whole group of the generators modulo whole cells, identity first, then each generator
// that adds to what the earlier ones give and the products it brings, in the order found.
// Kept counts the generators that add a rotation (pure translations and inversions excluded,
// as the clean-up of the general path drops them). False, with the module error set, when the
// group grows beyond what a space group holds.
bool Exact_Closure(int n, const Rotation_List& rot, const Translation_List& tr, int d,
                   std::vector<Exact_Operator>& group, int& kept) {
    std::map<Exact_Key, int> index;
    std::vector<Exact_Operator> generators;
    auto add = [&](const Exact_Operator& op) {
        if (!index.emplace(Key_Of(op), static_cast<int>(group.size())).second) return true;
        if (static_cast<int>(group.size()) >= Max_Exact_Operators) {
            char count[8];
            std::snprintf(count, sizeof count, "%5d", Max_Table_Operators + 1);
            Set_Symmetry_Error(std::string(" Dimension of Table exceeded (II): ") + count);
            return false;
        }
        group.push_back(op);
        return true;
    };
    group.clear();
    kept = 0;
    if (!add(Exact_Operator{Identity, IVec3{}})) return false;
    for (int g = 1; g <= n; ++g) {
        Exact_Operator op{rot(g), IVec3{}};
        for (int i = 1; i <= 3; ++i)
            op.t(i) = Modulo(std::llround(static_cast<double>(tr(g)(i)) * d), d);
        if (index.count(Key_Of(op)) != 0) continue;
        if (op.r != Identity && op.r != Negated(Identity)) ++kept;
        generators.push_back(op);
        // Every element times every generator: the products of the elements found before by
        // the earlier generators are there already, but the new ones need all of them.
        for (std::size_t e = 0; e < group.size(); ++e) {
            for (const Exact_Operator& h : generators) {
                Exact_Operator p;
                if (!Exact_Product(group[e], h, d, p)) {
                    char count[8];
                    std::snprintf(count, sizeof count, "%5d", Max_Table_Operators + 1);
                    Set_Symmetry_Error(std::string(" Dimension of Table exceeded (II): ") + count);
                    return false;
                }
                if (!add(p)) return false;
            }
        }
    }
    return true;
}

// Build_Group_From_Generators for translations in units of 1/d: the group is closed exactly,
// then its pure translations give the lattice, an inversion the centre, and the first operator
// of each rotation (one of each pair R, -R in a centrosymmetric group) the reduced list, with
// the translation the generators gave it.
void Build_Exact_Group(int d, int& System_Number, int& Centric_Code, int& IBRAVL, int& N_Ops,
                       Rotation_List& Rotations, Translation_List& Translations,
                       std::string& Bravais_Symbol, Vec3& Centre, int& N_Generators,
                       std::string& Lattice_Letter_Text, int* N_Centring,
                       Array<Vec3, 1>* Centring_List) {
    std::vector<Exact_Operator> group;
    int kept = 0;
    if (!Exact_Closure(N_Ops, Rotations, Translations, d, group, kept)) return;
    auto fraction = [d](const IVec3& t) {
        Vec3 v;
        for (int i = 1; i <= 3; ++i) v(i) = static_cast<float>(t(i)) / static_cast<float>(d);
        return v;
    };
    Found_Lattice lattice;
    std::vector<IMat3> rotations;
    std::vector<const Exact_Operator*> first;
    const Exact_Operator* inversion = nullptr;
    bool inversion_at_origin = false;
    for (const Exact_Operator& op : group) {
        if (op.r == Identity && op.t != IVec3{}) lattice.Vectors.push_back(fraction(op.t));
        if (op.r == Negated(Identity)) {
            if (inversion == nullptr) inversion = &op;
            inversion_at_origin = inversion_at_origin || op.t == IVec3{};
        }
        if (std::find(rotations.begin(), rotations.end(), op.r) != rotations.end()) continue;
        rotations.push_back(op.r);
        first.push_back(&op);
    }
    if (static_cast<int>(lattice.Vectors.size()) > Max_Centring_Vectors) {
        Set_Symmetry_Error(" More than 191 centring translations among the generators");
        return;
    }
    lattice.Letter = Letter_Of_Vectors(lattice.Vectors)[0];
    if (inversion != nullptr) {
        Centric_Code = inversion_at_origin ? 2 : 0;
        if (!inversion_at_origin)
            for (int i = 1; i <= 3; ++i)
                Centre(i) = static_cast<float>(inversion->t(i)) / static_cast<float>(2 * d);
    }
    std::vector<const Exact_Operator*> reduced;
    for (const Exact_Operator* op : first) {
        bool paired = false;
        for (const Exact_Operator* k : reduced)
            paired = paired || (inversion != nullptr && k->r == Negated(op->r));
        if (!paired) reduced.push_back(op);
    }
    if (static_cast<int>(reduced.size()) > Max_Table_Operators) {
        Set_Symmetry_Error(" Dimension of Table exceeded (I)");
        return;
    }

    if (!Take_Lattice(lattice, Lattice_Letter_Text, IBRAVL, N_Centring, Centring_List)) return;

    N_Generators = kept;
    N_Ops = static_cast<int>(reduced.size());
    Grow(Rotations, N_Ops);
    Grow(Translations, N_Ops);
    for (int j = 1; j <= N_Ops; ++j) {
        Rotations(j) = reduced[static_cast<std::size_t>(j - 1)]->r;
        Translations(j) = fraction(reduced[static_cast<std::size_t>(j - 1)]->t);
    }
    std::string family;
    Classify_Crystal_System(N_Ops, Rotations, System_Number, family);
    Bravais_Symbol = family.substr(0, 1) + lattice.Letter;
}

}  // namespace

void Complete_Centring_Vectors(int& N_Vectors, Array<Vec3, 1>& Vectors,
                               std::string& Lattice_Letter_Out) {
    Lattice_Letter_Out = "P";
    const int n = std::min(N_Vectors, Vectors.extent());
    if (n <= 0) {
        N_Vectors = 0;
        return;
    }
    std::vector<Vec3> v;
    for (int k = 1; k <= n; ++k) {
        for (int i = 1; i <= 3; ++i) {
            if (std::isfinite(Vectors(k)(i))) continue;
            Set_Symmetry_Error(" A centring vector holds a component that is no number");
            N_Vectors = 0;
            return;
        }
        v.push_back(Into_Cell(Vectors(k)));
    }
    for (std::size_t j = 0; j + 1 < v.size(); ++j) {
        if (Is_Null(v[j])) continue;
        for (std::size_t k = j + 1; k < v.size(); ++k)
            if (Vectors_Match(v[k], v[j])) v[k] = Vec3{};
    }
    std::vector<Vec3> kept;
    for (const Vec3& x : v)
        if (!Is_Null(x)) kept.push_back(x);

    const bool closed = Close_Under_Sums(kept);
    N_Vectors = static_cast<int>(kept.size());
    Grow(Vectors, N_Vectors);
    for (int k = 1; k <= N_Vectors; ++k) Vectors(k) = kept[static_cast<std::size_t>(k - 1)];
    Lattice_Letter_Out = Letter_Of_Vectors(kept);
    if (!closed) Set_Symmetry_Error(" The centring vectors do not close within 191 vectors");
}

void Build_Group_From_Generators(int& System_Number, int& Centric_Code, int& IBRAVL, int& N_Ops,
                                 Rotation_List& Rotations, Translation_List& Translations,
                                 std::string& Bravais_Symbol, Vec3& Centre, int& N_Generators,
                                 std::string& Lattice_Letter_Text, int* N_Centring,
                                 Array<Vec3, 1>* Centring_List) {
    Clear_Symmetry_Error();
    System_Number = 0;
    Centric_Code = 1;
    IBRAVL = 0;
    Centre = Vec3{};
    Bravais_Symbol.clear();
    Lattice_Letter_Text.clear();
    Lattice_Point_Count = 0;
    Lattice_Translations = {};
    if (Centring_List != nullptr && Centring_List->allocated()) Centring_List->release();

    int n = std::max(N_Ops, 0);
    if (!Check_Generators(n, Rotations, Translations)) return;
    Grow(Rotations, Max_Table_Operators);
    Grow(Translations, Max_Table_Operators);
    const int denominator = Translation_Denominator(n, Translations);
    if (denominator == 0) {
        Set_Symmetry_Error(
            " A translation of the generators is no fraction of the cell with a "
            "denominator up to " +
            std::to_string(Max_Denominator));
        return;
    }
    if (denominator != 12) {
        N_Ops = n;
        Build_Exact_Group(denominator, System_Number, Centric_Code, IBRAVL, N_Ops, Rotations,
                          Translations, Bravais_Symbol, Centre, N_Generators, Lattice_Letter_Text,
                          N_Centring, Centring_List);
        if (Symmetry_Error) N_Ops = std::max(n, 0);
        return;
    }

    Resolve_Redundant_Pairs(n, Rotations, Translations);
    Found_Lattice lattice;
    if (!Collect_Lattice(n, Rotations, Translations, lattice)) return;
    if (!Take_Lattice(lattice, Lattice_Letter_Text, IBRAVL, N_Centring, Centring_List)) return;

    IVec3 inversion_12;
    if (!Collect_Inversions(n, Rotations, Translations, lattice, Centric_Code, Centre,
                            inversion_12))
        return;
    n = Remove_Marked(n, Rotations, Translations);
    N_Generators = n;

    if (n + 1 > Max_Table_Operators) {
        Set_Symmetry_Error(" Dimension of Table exceeded (I)");
        return;
    }
    Operator_Table table;
    Fill_Table(table, n, Rotations, Translations, nullptr);
    if (n > 0) {
        Table_Completion done = Complete_Operator_Table(table, lattice.Letter, true, lattice.Z_12);
        // Generators that mix rotations with rotoinversions fill the table with both halves of
        // a centrosymmetric group, which for the cubic groups is more than it holds. Taken
        // modulo the known centre they give the half it is meant to hold. A table that fits
        // is kept as it is, with the operators in the order the generators gave them.
        // Without an inversion among the generators, one that the products formed (a -3 with
        // a four-fold, say) serves the same way.
        int found_code = Centric_Code;
        IVec3 found_12 = inversion_12;
        if (done != Table_Completion::Complete && Centric_Code == 1 &&
            Inversion_In_Table(table, found_12))
            found_code =
                hall_detail::Is_Lattice_Vector_12(found_12, lattice.Letter, lattice.Z_12) ? 2 : 0;
        if (done != Table_Completion::Complete && found_code != 1) {
            Operator_Table half;
            Fill_Table(half, n, Rotations, Translations, &found_12);
            if (Complete_Operator_Table(half, lattice.Letter, true, lattice.Z_12) ==
                Table_Completion::Complete) {
                table = half;
                done = Table_Completion::Complete;
                if (Centric_Code == 1) {
                    Centric_Code = found_code;
                    inversion_12 = found_12;
                    for (int i = 1; i <= 3; ++i)
                        Centre(i) = static_cast<float>(inversion_12(i)) / 24.0f;
                }
            }
        }
        switch (done) {
            case Table_Completion::Full_In_Powers:
                Set_Symmetry_Error(" Dimension of Table exceeded (I)");
                return;
            case Table_Completion::Full_In_Products: {
                char count[8];
                std::snprintf(count, sizeof count, "%5d", Max_Table_Operators + 1);
                Set_Symmetry_Error(std::string(" Dimension of Table exceeded (II): ") + count);
                return;
            }
            case Table_Completion::Complete:
                break;
        }
    }

    Vec<int, Max_Table_Operators> kept;
    int n_kept = 0;
    const int centric_before = Centric_Code;
    if (!hall_detail::Select_Reduced_Operators(table, lattice.Letter, lattice.Z_12, Centric_Code,
                                               inversion_12, kept, n_kept)) {
        Set_Symmetry_Error(std::string(" The generators do not form a space group with the "
                                       "lattice ") +
                           lattice.Letter);
        Centric_Code = centric_before;
        return;
    }
    if (centric_before == 1 && Centric_Code == 0)
        for (int i = 1; i <= 3; ++i) Centre(i) = static_cast<float>(inversion_12(i)) / 24.0f;

    N_Ops = n_kept;
    for (int j = 1; j <= N_Ops; ++j) {
        const Seitz_Matrix& s = table.Entries(kept(j));
        Rotations(j) = hall_detail::Seitz_Rotation(s);
        for (int i = 1; i <= 3; ++i) Translations(j)(i) = static_cast<float>(s(i, 4)) / 12.0f;
    }
    std::string family;
    Classify_Crystal_System(N_Ops, Rotations, System_Number, family);
    Bravais_Symbol = family.substr(0, 1) + lattice.Letter;
}

}  // namespace quarnel
