#include "symmetry/symmetry_hallderive.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "numerics/error_state.h"
#include "numerics/fixed_text.h"
#include "symmetry/symmetry_algebra.h"
#include "symmetry/symmetry_hall.h"
#include "symmetry/symmetry_hm.h"
#include "symmetry/symmetry_lattice.h"
#include "tables/spacegroup_tables.h"

namespace quarnel {

namespace {

constexpr int Max_Matrix_Symbols = 4;
constexpr std::size_t Symbol_Text_Length = 20;
constexpr std::size_t Translation_Chars = 3;
constexpr char Prime = '\'';
constexpr char Double_Prime = '"';

// A rotation that a matrix symbol can name: its order, axis symbol and, for the face-diagonal
// axes, the principal axis whose diagonal it is.
struct Named_Rotation {
    int Order;
    char Axis;
    char Direction;
    IMat3 Rotation;
};

// The 19 named rotations of orders 2, 3, 4 and 6, in the order in which they are tried.
std::vector<Named_Rotation> Build_Named_Rotations() {
    struct Key {
        int order;
        char axis;
        char direction;
    };
    constexpr Key keys[] = {
        {2, 'x', ' '},          {2, 'y', ' '},   {2, 'z', ' '},          {2, Prime, 'x'},
        {2, Prime, 'y'},        {2, Prime, 'z'}, {2, Double_Prime, 'x'}, {2, Double_Prime, 'y'},
        {2, Double_Prime, 'z'}, {3, 'x', ' '},   {3, 'y', ' '},          {3, 'z', ' '},
        {3, '*', ' '},          {4, 'x', ' '},   {4, 'y', ' '},          {4, 'z', ' '},
        {6, 'x', ' '},          {6, 'y', ' '},   {6, 'z', ' '},
    };
    std::vector<Named_Rotation> named;
    for (const Key& k : keys) {
        Named_Rotation n{k.order, k.axis, k.direction, IMat3{}};
        // The first axis only matters for the face diagonals, whose direction it is.
        const char first_axis = k.direction == ' ' ? 'z' : k.direction;
        Hall_Reference_Rotation(k.order, k.axis, first_axis, n.Rotation);
        named.push_back(n);
    }
    return named;
}

const std::vector<Named_Rotation>& Named_Rotations() {
    static const std::vector<Named_Rotation> named = Build_Named_Rotations();
    return named;
}

IMat3 Negative(const IMat3& R) {
    IMat3 m;
    for (int j = 1; j <= 3; ++j)
        for (int i = 1; i <= 3; ++i) m(i, j) = -R(i, j);
    return m;
}

// The named rotation equal to R (Sign 1) or to -R (Sign -1) among those of Order (any order
// when Order is 0); null when there is none.
const Named_Rotation* Find_Named(const IMat3& R, int Sign, int Order) {
    const IMat3 target = Sign > 0 ? R : Negative(R);
    for (const Named_Rotation& n : Named_Rotations())
        if ((Order == 0 || n.Order == Order) && n.Rotation == target) return &n;
    return nullptr;
}

bool Is_Usable(const IMat3& R) {
    return Find_Named(R, 1, 0) != nullptr || Find_Named(R, -1, 0) != nullptr;
}

// Centring vectors in twelfths, in the order in which the reduction tries them.
std::vector<IVec3> Centring_Twelfths(char Letter) {
    switch (Letter) {
        case 'A':
            return {IVec3{{0, 6, 6}}};
        case 'B':
            return {IVec3{{6, 0, 6}}};
        case 'C':
            return {IVec3{{6, 6, 0}}};
        case 'I':
            return {IVec3{{6, 6, 6}}};
        case 'R':
            return {IVec3{{8, 4, 4}}, IVec3{{4, 8, 8}}};
        case 'F':
            return {IVec3{{6, 6, 0}}, IVec3{{6, 0, 6}}, IVec3{{0, 6, 6}}};
        default:
            return {};
    }
}

int Component_Sum(const IVec3& t) {
    return t(1) + t(2) + t(3);
}

// Replaces t by the translation of least component sum among t and its candidates modulo the
// centring vectors; every candidate is formed from t as given.
IVec3 Reduce_By_Centring(const IVec3& t, char Letter) {
    IVec3 current = t;
    for (const IVec3& g : Centring_Twelfths(Letter)) {
        IVec3 candidate;
        for (int i = 1; i <= 3; ++i) candidate(i) = (t(i) - g(i) + 48) % 12;
        if (Component_Sum(candidate) < Component_Sum(current)) current = candidate;
    }
    return current;
}

// Up to three translation letters whose vectors add up to t, the first fitting symbol of the
// order n, a, b, c, d, u, v, w taken each time; whatever remains after three is dropped, and
// Exact is then cleared.
std::string Translation_Letters(IVec3 t, bool& Exact) {
    constexpr std::string_view order = "nabcduvw";
    std::string letters;
    for (int pass = 1; pass <= 3; ++pass) {
        if (t == IVec3{}) break;
        for (char symbol : order) {
            IVec3 v;
            for (int k = 1; k <= Hall_Translation_Symbols.size(); ++k)
                if (Hall_Translation_Symbols(k).Symbol == symbol)
                    v = Hall_Translation_Symbols(k).Vector;
            const IVec3 rest{{t(1) - v(1), t(2) - v(2), t(3) - v(3)}};
            if (rest(1) >= 0 && rest(2) >= 0 && rest(3) >= 0) {
                letters += symbol;
                t = rest;
                break;
            }
        }
    }
    if (t != IVec3{}) Exact = false;
    return letters;
}

int Nint(float x) {
    return static_cast<int>(std::lround(x));
}

// n times x to the nearest integer; Exact is cleared when n x is not close to one.
int Nearest_Multiple(float x, int n, bool& Exact) {
    const int k = Nint(n * x);
    if (std::abs(n * x - static_cast<float>(k)) > n * Operator_Tolerance) Exact = false;
    return k;
}

bool Is_Lattice_Twelfths(const IVec3& t, char Letter) {
    IVec3 r;
    for (int i = 1; i <= 3; ++i) r(i) = ((t(i) % 12) + 12) % 12;
    if (r == IVec3{}) return true;
    for (const IVec3& g : Centring_Twelfths(Letter))
        if (r == g) return true;
    return false;
}

struct Matrix_Symbol {
    int Order = 0;
    char Axis = ' ';
    char Direction = ' ';
    std::string Translation;
    IVec3 Twelfths;  // the operator's translation, reduced by the centring
};

bool Is_Diagonal_Axis(char axis) {
    return axis == Prime || axis == Double_Prime;
}

// Replaces an axial translation of a 3- or 6-fold axis by its screw digit; the digit is the
// first translation character and the axial component becomes 0.
std::string Screw_Digit(int Order, char Axis, IVec3& t) {
    if ((Order != 3 && Order != 6) || Axis < 'x' || Axis > 'z') return {};
    const int a = Axis - 'x' + 1;
    for (int i = 1; i <= 3; ++i)
        if (i != a && t(i) != 0) return {};
    static constexpr std::array<std::pair<int, char>, 2> three{{{4, '1'}, {8, '2'}}};
    static constexpr std::array<std::pair<int, char>, 4> six{
        {{2, '1'}, {4, '2'}, {8, '4'}, {10, '5'}}};
    auto pick = [&](const auto& list) -> std::string {
        for (const auto& [twelfths, digit] : list)
            if (t(a) == twelfths) {
                t(a) = 0;
                return std::string(1, digit);
            }
        return {};
    };
    return Order == 3 ? pick(three) : pick(six);
}

// Whether a matrix symbol is written for an operator of absolute order o on Axis, given the
// counts c[1..6] of the usable operators; Keep_Direction tells whether a diagonal axis keeps
// its direction.
bool Is_Written(const std::array<int, 7>& c, int o, char Axis, char Direction,
                bool& Keep_Direction) {
    Keep_Direction = false;
    if (c[6] > 0 && o == 6 && Axis == 'z') return true;
    if (c[6] > 0 && o == 2 && Is_Diagonal_Axis(Axis) && Direction == 'z') {
        Keep_Direction = true;
        return true;
    }
    if (c[4] > 0 && ((o == 4 && Axis == 'z') || (o == 3 && Axis == '*') || (o == 2 && Axis == 'x')))
        return true;
    if (c[4] == 0 && c[3] > 0 &&
        ((o == 3 && (Axis == 'z' || Axis == '*')) ||
         (o == 2 && (Axis == 'z' || Axis == 'x' || Is_Diagonal_Axis(Axis))))) {
        Keep_Direction = true;
        return true;
    }
    return c[2] > 0 && c[3] == 0 && c[4] == 0 && c[6] == 0 && o == 2 &&
           (Axis == 'z' || Axis == 'x');
}

int Abs_Order(const Matrix_Symbol& m) {
    return std::abs(m.Order);
}

// Removes one of a prime and a double-prime diagonal axis when both are written: the double
// prime when the prime lies across z, the prime otherwise.
void Prune_Diagonals(std::vector<Matrix_Symbol>& symbols) {
    if (symbols.size() < 2) return;
    int last_prime = -1, last_double = -1;
    for (int k = 0; k < static_cast<int>(symbols.size()); ++k) {
        if (symbols[k].Axis == Prime) last_prime = k;
        if (symbols[k].Axis == Double_Prime) last_double = k;
    }
    if (last_prime < 0 || last_double < 0) return;
    const int removed = symbols[last_prime].Direction == 'z' ? last_double : last_prime;
    symbols.erase(symbols.begin() + removed);
}

void Move_To(std::vector<Matrix_Symbol>& s, int from, int to) {
    Matrix_Symbol m = s[from];
    s.erase(s.begin() + from);
    s.insert(s.begin() + to, m);
}

// Puts the matrix symbols into the order of Hall's notation.
void Order_Symbols(std::vector<Matrix_Symbol>& s) {
    auto pair_rule = [&s] {
        if (Abs_Order(s[0]) < Abs_Order(s[1]) ||
            (Abs_Order(s[0]) == Abs_Order(s[1]) && s[1].Axis == 'z'))
            std::swap(s[0], s[1]);
    };
    auto is_1_or_3 = [&s](int k) { return Abs_Order(s[k]) == 1 || Abs_Order(s[k]) == 3; };
    switch (s.size()) {
        case 2:
            pair_rule();
            break;
        case 3:
            if (is_1_or_3(0)) Move_To(s, 0, 2);
            if (is_1_or_3(1)) std::swap(s[1], s[2]);
            pair_rule();
            break;
        case 4:
            if (Abs_Order(s[0]) == 1) Move_To(s, 0, 3);
            if (Abs_Order(s[1]) == 1) Move_To(s, 1, 3);
            if (Abs_Order(s[2]) == 1) std::swap(s[2], s[3]);
            if (Abs_Order(s[0]) == 3) Move_To(s, 0, 2);
            if (Abs_Order(s[1]) == 3) std::swap(s[1], s[2]);
            pair_rule();
            break;
        default:
            break;
    }
}

// Whether the axis of symbol k (0-based) is written or implied by its place.
bool Axis_Written(const std::vector<Matrix_Symbol>& s, int k) {
    const Matrix_Symbol& m = s[k];
    switch (k) {
        case 0:
            return m.Axis != 'z';
        case 1: {
            const int first = Abs_Order(s[0]);
            if (Abs_Order(m) == 1) return false;
            if (Abs_Order(m) != 2) return true;
            if (first == 2 || first == 4) return m.Axis != 'x';
            if (first == 3 || first == 6) return m.Axis != Prime;
            return first != 1;
        }
        case 2:
            return Abs_Order(m) != 3 && Abs_Order(m) != 1;
        default:
            return false;
    }
}

std::string Symbol_Text(const std::string& lattice_part, const std::vector<Matrix_Symbol>& s) {
    std::string text = lattice_part;
    for (int k = 0; k < static_cast<int>(s.size()); ++k) {
        text += ' ';
        if (s[k].Order < 0) text += '-';
        text += static_cast<char>('0' + Abs_Order(s[k]));
        if (Axis_Written(s, k)) text += s[k].Axis;
        text += Trimmed(s[k].Translation);
    }
    // With the inversion at the origin an improper matrix symbol names the same operators as
    // its proper form, so the last minus sign goes. Without it, a minus sign is the only mark
    // of a mirror and must stay (P -2 -2 is not P -2 2).
    if (text[0] == '-' && std::count(text.begin(), text.end(), '-') > 1)
        text.erase(text.rfind('-'), 1);
    return text;
}

// The first table row whose Hall symbol is the first 16 characters of the text; 0 for none.
int Find_Hall_Row(std::string_view text) {
    const std::string_view key = Trimmed(text.substr(0, std::min(text.size(), Hall_Symbol_Length)));
    for (int row = 1; row <= SpaceGroup_Table.size(); ++row)
        if (Same_Text(SpaceGroup_Table(row).Hall_Symbol, key)) return row;
    return 0;
}

// Order of each point group and whether it holds the inversion, in Point_Group_Names order.
struct Point_Group_Class {
    int order;
    bool centric;
};
constexpr Point_Group_Class Point_Group_Classes[] = {
    {1, false}, {2, true},   {2, false},  {2, false},  {4, true},   {4, false}, {4, false},
    {4, false}, {4, false},  {8, true},   {4, false},  {4, false},  {8, true},  {8, false},
    {8, false}, {8, false},  {8, false},  {16, true},  {3, false},  {6, true},  {6, false},
    {6, false}, {12, true},  {6, false},  {6, false},  {12, true},  {6, false}, {6, false},
    {12, true}, {12, false}, {12, false}, {12, false}, {12, false}, {24, true}, {12, false},
    {24, true}, {24, false}, {24, false}, {48, true},  {24, true},  {48, true},
};

// Whether the row can hold the group: the derived symbol names only the operators that a
// matrix symbol can name, so a group with others would be taken for one of its subgroups. The
// reduced list holds the point-group order, halved for a centrosymmetric class.
bool Row_Fits(const SpaceGroup_Table_Entry& e, int n_reduced, bool centric) {
    const int k = e.Point_Group_Number;
    if (k < 1 || k > static_cast<int>(std::size(Point_Group_Classes))) return false;
    const Point_Group_Class& c = Point_Group_Classes[k - 1];
    return c.centric == centric && c.order / (c.centric ? 2 : 1) == n_reduced;
}

void Fill_From_Row(const SpaceGroup_Table_Entry& e, SpaceGroup_Record& Spg) {
    Spg.Number = e.Group_Number;
    Set_Text(Spg.HM_Symbol, e.HM_Symbol, HM_Symbol_Length);
    Get_Laue_Class_Name(e.Laue_Number, Spg.Laue_Class);
    Get_Point_Group_Name(e.Point_Group_Number, Spg.Point_Group);
    Set_Text(Spg.Setting_Choice, e.Setting_Code, Spg_Setting_Choice_Length);
    for (int k = 1; k <= 6; ++k)
        Spg.Asym_Unit((k - 1) % 3 + 1, (k - 1) / 3 + 1) = static_cast<float>(e.Asu_Limits(k)) / 24;
}

// ---------------------------------------------------------------------------------------------
// Identification by the operator set itself, for groups whose derived symbol misses the table:
// the symbol depends on which coset representatives the list holds and on its order, while the
// group does not.

// One operator modulo the lattice: the nine rotation elements row by row, then the translation
// in twelfths as the least of its lattice-equivalent forms.
using Coset_Key = std::array<int, 12>;

// A group modulo the lattice translations: its lattice letter and its sorted cosets.
struct Group_Key {
    char Letter = ' ';
    std::vector<Coset_Key> Cosets;
};

Coset_Key Make_Coset(const IMat3& R, const IVec3& t, char Letter) {
    IVec3 least;
    for (int i = 1; i <= 3; ++i) least(i) = ((t(i) % 12) + 12) % 12;
    for (const IVec3& g : Centring_Twelfths(Letter)) {
        IVec3 other;
        for (int i = 1; i <= 3; ++i) other(i) = ((t(i) - g(i)) % 12 + 12) % 12;
        if (std::lexicographical_compare(other.begin(), other.end(), least.begin(), least.end()))
            least = other;
    }
    Coset_Key key;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) key[static_cast<std::size_t>(3 * (i - 1) + j - 1)] = R(i, j);
    for (int i = 1; i <= 3; ++i) key[static_cast<std::size_t>(8 + i)] = least(i);
    return key;
}

// The key of the group of N reduced operators (Op(k) gives rotation and translation) with the
// centring code Centring (0 centre at Centre, 1 none, 2 centre at the origin) and the lattice
// Letter; nullopt for a lattice the table does not use or a translation off the grid of
// twelfths, which no table group has.
template <class Op_At>
std::optional<Group_Key> Key_Of_Group(int N, Op_At Op, int Centring, const Vec3& Centre,
                                      char Letter) {
    if (Letter == ' ' || std::string_view("PABCIRF").find(Letter) == std::string_view::npos)
        return std::nullopt;
    bool exact = true;
    IVec3 inversion;  // twice the centre, in twelfths
    if (Centring == 0)
        for (int i = 1; i <= 3; ++i) inversion(i) = Nearest_Multiple(Centre(i), 24, exact);
    Group_Key key{Letter, {}};
    for (int k = 1; k <= N; ++k) {
        const auto& [R, T] = Op(k);
        IVec3 t;
        for (int i = 1; i <= 3; ++i) t(i) = Nearest_Multiple(T(i), 12, exact);
        key.Cosets.push_back(Make_Coset(R, t, Letter));
        if (Centring == 0 || Centring == 2) {
            IVec3 u;
            for (int i = 1; i <= 3; ++i) u(i) = inversion(i) - t(i);
            key.Cosets.push_back(Make_Coset(Negative(R), u, Letter));
        }
    }
    if (!exact) return std::nullopt;
    std::sort(key.Cosets.begin(), key.Cosets.end());
    return key;
}

// The keys of the groups of all table rows, built once from their Hall symbols. Reading a
// symbol replaces the current lattice and the error state, which belong to the caller.
const std::vector<std::optional<Group_Key>>& Table_Group_Keys() {
    static const std::vector<std::optional<Group_Key>> keys = [] {
        const Saved_Lattice lattice;
        const Scoped_Restore error(Symmetry_Error_State);
        std::vector<std::optional<Group_Key>> list;
        Rotation_List rotations(Max_Table_Operators);
        Translation_List translations(Max_Table_Operators);
        for (int row = 1; row <= SpaceGroup_Table.size(); ++row) {
            int system = 0, centric = 0, lattice = 0, n = 0, generators = 0;
            std::string bravais;
            Vec3 centre;
            Read_Hall_Symbol(system, centric, lattice, n, rotations, translations, bravais, centre,
                             generators, SpaceGroup_Table(row).Hall_Symbol);
            if (Symmetry_Error || lattice < 1 || lattice > 7) {
                list.emplace_back();
                continue;
            }
            auto op = [&](int k) {
                return std::pair<const IMat3&, const Vec3&>(rotations(k), translations(k));
            };
            list.push_back(Key_Of_Group(n, op, centric, centre, "PABCIRF"[lattice - 1]));
        }
        return list;
    }();
    return keys;
}

// The key of the record's group: its first N operators with its centre and lattice.
std::optional<Group_Key> Record_Key(const SpaceGroup_Record& Spg, int N, char Letter) {
    auto op = [&Spg](int k) {
        const Sym_Operator_Record& o = Spg.Operators(k);
        return std::pair<const IMat3&, const Vec3&>(o.Rotation, o.Translation);
    };
    return Key_Of_Group(N, op, Spg.Centring, Spg.Centre_Position, Letter);
}

// The key of the group that a Hall symbol builds; nullopt when it cannot be read. Reading it
// replaces the current lattice and the error state, which belong to the caller.
std::optional<Group_Key> Key_Of_Hall_Symbol(std::string_view text) {
    const Saved_Lattice lattice;
    const Scoped_Restore error(Symmetry_Error_State);
    Rotation_List rotations(Max_Table_Operators);
    Translation_List translations(Max_Table_Operators);
    int system = 0, centric = 0, index = 0, n = 0, generators = 0;
    std::string bravais;
    Vec3 centre;
    Read_Hall_Symbol(system, centric, index, n, rotations, translations, bravais, centre,
                     generators, text);
    if (Symmetry_Error || index < 1 || index > 7) return std::nullopt;
    auto op = [&](int k) {
        return std::pair<const IMat3&, const Vec3&>(rotations(k), translations(k));
    };
    return Key_Of_Group(n, op, centric, centre, "PABCIRF"[index - 1]);
}

// Whether the group of a symbol holds every operator of the keyed list: then the operators
// that the symbol's matrix symbols name generate no more than the list's group, so that for a
// complete list the two are one group.
bool Builds_Operators(const std::optional<Group_Key>& symbol, const Group_Key& key) {
    return symbol && symbol->Letter == key.Letter &&
           std::includes(symbol->Cosets.begin(), symbol->Cosets.end(), key.Cosets.begin(),
                         key.Cosets.end());
}

// The first table row whose group is the keyed group modulo the lattice translations; 0 for
// none.
int Find_Group_Row(const Group_Key& key) {
    const std::vector<std::optional<Group_Key>>& table = Table_Group_Keys();
    for (std::size_t r = 0; r < table.size(); ++r)
        if (table[r] && table[r]->Letter == key.Letter && table[r]->Cosets == key.Cosets)
            return static_cast<int>(r) + 1;
    return 0;
}

// The rotations of a key's cosets, sorted: groups that differ only in their origin have the
// same.
std::vector<std::array<int, 9>> Rotations_Of(const Group_Key& key) {
    std::vector<std::array<int, 9>> list;
    for (const Coset_Key& c : key.Cosets) {
        std::array<int, 9> r;
        std::copy(c.begin(), c.begin() + 9, r.begin());
        list.push_back(r);
    }
    std::sort(list.begin(), list.end());
    return list;
}

// The key of a group moved to the origin shift s (twelfths): each operator (R, t) becomes
// (R, t + (I - R) s), as a shift written after a Hall symbol moves its operators.
Group_Key Shifted_Key(const Group_Key& key, const IVec3& s) {
    Group_Key moved{key.Letter, {}};
    for (const Coset_Key& c : key.Cosets) {
        IMat3 R;
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) R(i, j) = c[static_cast<std::size_t>(3 * (i - 1) + j - 1)];
        IVec3 t;
        for (int i = 1; i <= 3; ++i) {
            int rs = 0;
            for (int j = 1; j <= 3; ++j) rs += R(i, j) * s(j);
            t(i) = c[static_cast<std::size_t>(8 + i)] + s(i) - rs;
        }
        moved.Cosets.push_back(Make_Coset(R, t, key.Letter));
    }
    std::sort(moved.Cosets.begin(), moved.Cosets.end());
    return moved;
}

// The Hall symbol of a table row moved by the origin shift s, in twelfths, added to the
// row's own shift: each component as the digit of least magnitude, such as (1 -1 0). Empty
// when the shift comes to nothing or the symbol would not fit the 16 characters that are read.
std::string Shifted_Hall_Symbol(std::string_view row_symbol, IVec3 s) {
    std::string base(Trimmed(row_symbol));
    if (const std::size_t paren = base.find('('); paren != std::string::npos) {
        int n = 0, sign = 1;
        for (char c : base.substr(paren + 1)) {
            if (c == '-') sign = -1;
            if (c < '0' || c > '9' || n == 3) continue;
            s(++n) += sign * (c - '0');
            sign = 1;
        }
        base = std::string(Trimmed(base.substr(0, paren)));
    }
    std::string shift;
    bool moved = false;
    for (int i = 1; i <= 3; ++i) {
        int c = ((s(i) % 12) + 12) % 12;
        if (c > 6) c -= 12;
        moved = moved || c != 0;
        shift += (i > 1 ? " " : "") + std::to_string(c);
    }
    const std::string text = base + " (" + shift + ")";
    if (!moved || text.size() > Hall_Symbol_Length) return {};
    return text;
}

// The first table row whose group, moved to some origin in twelfths, is the keyed group, with
// the shortest symbol that names it so; 0 for none.
int Find_Shifted_Row(const Group_Key& key, std::string& symbol) {
    const std::vector<std::optional<Group_Key>>& table = Table_Group_Keys();
    const std::vector<std::array<int, 9>> rotations = Rotations_Of(key);
    for (std::size_t r = 0; r < table.size(); ++r) {
        if (!table[r] || table[r]->Letter != key.Letter ||
            table[r]->Cosets.size() != key.Cosets.size() || Rotations_Of(*table[r]) != rotations)
            continue;
        symbol.clear();
        for (int a = 0; a < 12; ++a)
            for (int b = 0; b < 12; ++b)
                for (int c = 0; c < 12; ++c) {
                    const IVec3 s{{a, b, c}};
                    if (Shifted_Key(*table[r], s).Cosets != key.Cosets) continue;
                    const std::string text = Shifted_Hall_Symbol(
                        SpaceGroup_Table(static_cast<int>(r) + 1).Hall_Symbol, s);
                    if (!text.empty() && (symbol.empty() || text.size() < symbol.size()))
                        symbol = text;
                }
        if (!symbol.empty()) return static_cast<int>(r) + 1;
    }
    return 0;
}

}  // namespace

void Derive_Hall_Symbol(SpaceGroup_Record& Spg, std::string* Hall_Text) {
    const int n = std::min(Spg.Num_Reduced_Ops, Spg.Operators.size());
    if (n > Max_Table_Operators) return Set_Symmetry_Error(" Error in generators");
    if (!SpaceGroup_Table.allocated()) Load_SpaceGroup_Table();
    std::vector<Sym_Operator_Record> work;
    for (int k = 1; k <= n; ++k) work.push_back(Spg.Operators(k));
    const char letter = Spg.Lattice_Type.empty() ? ' ' : Spg.Lattice_Type[0];

    std::string lattice_part;
    if (Spg.Centring == 2)
        lattice_part = "-" + Spg.Lattice_Type;
    else if (Spg.Centring == 0 || Spg.Centring == 1)
        lattice_part = Spg.Lattice_Type;

    // Cleared when the symbol cannot name the operators exactly (translations off the grid of
    // twelfths or beyond what three letters can write); the table then is not searched.
    bool exact = true;
    std::vector<Matrix_Symbol> symbols;
    if (Spg.Centring == 0) {
        IVec3 c;
        for (int i = 1; i <= 3; ++i) c(i) = Nearest_Multiple(Spg.Centre_Position(i), 24, exact);
        c = Reduce_By_Centring(c, letter);
        symbols.push_back({-1, 'z', ' ', Translation_Letters(c, exact), c});
    }

    // Gather the usable operators at the front of the work list by decreasing order.
    std::array<int, 7> count{};
    for (const Sym_Operator_Record& op : work)
        if (Is_Usable(op.Rotation)) ++count[std::abs(Classify_Rotation(op.Rotation))];
    int n_usable = 0;
    for (int order = 6; order >= 1; --order) {
        if (count[order] == 0) continue;
        for (auto& op : work)
            if (Is_Usable(op.Rotation) && std::abs(Classify_Rotation(op.Rotation)) == order)
                std::swap(op, work[n_usable++]);
    }
    if (n_usable == 0) symbols.push_back({1, 'z', ' ', {}, {}});
    // The 3-fold operators of a group with a 6-fold axis are implied by it.
    if (count[6] != 0) count[3] = 0;

    for (int k = 0; k < n_usable; ++k) {
        const Sym_Operator_Record& op = work[k];
        const int s = Classify_Rotation(op.Rotation);
        const int o = std::abs(s);
        if (count[o] == 0) continue;
        const Named_Rotation* named = Find_Named(op.Rotation, s > 0 ? 1 : -1, o);
        if (named == nullptr) continue;
        IVec3 t;
        for (int i = 1; i <= 3; ++i)
            t(i) = (Nearest_Multiple(op.Translation(i), 12, exact) + 48) % 12;
        t = Reduce_By_Centring(t, letter);
        const IVec3 reduced = t;
        std::string chars = Screw_Digit(o, named->Axis, t);
        chars += Translation_Letters(t, exact);
        Set_Text(chars, chars, Translation_Chars);
        bool keep_direction = false;
        if (n_usable != 1 && !Is_Written(count, o, named->Axis, named->Direction, keep_direction))
            continue;
        if (static_cast<int>(symbols.size()) == Max_Matrix_Symbols)
            return Set_Symmetry_Error(" Error in generators");
        symbols.push_back(
            {s, named->Axis, keep_direction ? named->Direction : ' ', chars, reduced});
    }

    Prune_Diagonals(symbols);
    Order_Symbols(symbols);
    // The text drops the minus sign of the last improper symbol when the inversion is at the
    // origin; its proper partner has the opposite translation, the same only up to the lattice
    // when twice the translation is a lattice vector.
    if (lattice_part.starts_with('-'))
        for (auto m = symbols.rbegin(); m != symbols.rend(); ++m)
            if (m->Order < 0) {
                IVec3 twice;
                for (int i = 1; i <= 3; ++i) twice(i) = 2 * m->Twelfths(i);
                if (!Is_Lattice_Twelfths(twice, letter)) exact = false;
                break;
            }
    std::string text = Symbol_Text(lattice_part, symbols);
    Set_Text(text, text, Symbol_Text_Length);

    // A symbol is given only where it builds exactly these operators: the derived one, a
    // table row's, or a table row's moved to the group's origin.
    const std::optional<Group_Key> key = Record_Key(Spg, n, letter);
    const bool rebuilds = exact && key && Builds_Operators(Key_Of_Hall_Symbol(text), *key);
    int row = rebuilds ? Find_Hall_Row(text) : 0;
    if (row > 0 && !Row_Fits(SpaceGroup_Table(row), n, Spg.Centring == 0 || Spg.Centring == 2))
        row = 0;
    const bool by_operators = row == 0;
    bool shifted = false;
    if (by_operators && key) {
        row = Find_Group_Row(*key);
        if (row > 0) {
            text = Fixed_Text(SpaceGroup_Table(row).Hall_Symbol, Symbol_Text_Length);
        } else if (std::string moved; !rebuilds && (row = Find_Shifted_Row(*key, moved)) > 0) {
            text = moved;
            shifted = true;
        }
    }
    if (row == 0 && !rebuilds) text.clear();
    const std::string whole(Trimmed(text));
    if (!text.empty() && text[0] != '-') text = Fixed_Text(" " + text, Symbol_Text_Length);
    Set_Text(Spg.Hall_Symbol, text, Spg_Hall_Symbol_Length);
    // A symbol of the full 16 characters (one with an origin shift) would lose its last
    // character to the leading blank; the record keeps it whole instead.
    if (by_operators && row > 0 && whole.size() == Spg_Hall_Symbol_Length && text[0] == ' ')
        Spg.Hall_Symbol = whole;
    if (row > 0) {
        const Mat<float, 3, 2> asym = Spg.Asym_Unit;
        Fill_From_Row(SpaceGroup_Table(row), Spg);
        // The row's symbol and asymmetric unit belong to the row's origin, not to this one.
        if (shifted) {
            Spg.HM_Symbol = "Unknown";
            Spg.Asym_Unit = asym;
        }
    } else {
        Spg.HM_Symbol = "Unknown";
        Set_Text(Spg.Setting_Choice, "User-provided generators ", Spg_Setting_Choice_Length);
    }
    if (Hall_Text != nullptr) *Hall_Text = text;
}

}  // namespace quarnel
