#include "symmetry/symmetry_hallderive.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

#include "numerics/fixed_text.h"
#include "symmetry/symmetry_algebra.h"
#include "symmetry/symmetry_hall.h"
#include "symmetry/symmetry_hm.h"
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
// order n, a, b, c, d, u, v, w taken each time; whatever remains after three is dropped.
std::string Translation_Letters(IVec3 t) {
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
    return letters;
}

int Nint(float x) {
    return static_cast<int>(std::lround(x));
}

struct Matrix_Symbol {
    int Order = 0;
    char Axis = ' ';
    char Direction = ' ';
    std::string Translation;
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

void Fill_From_Row(const SpaceGroup_Table_Entry& e, SpaceGroup_Record& Spg) {
    Spg.Number = e.Group_Number;
    Set_Text(Spg.HM_Symbol, e.HM_Symbol, HM_Symbol_Length);
    Get_Laue_Class_Name(e.Laue_Number, Spg.Laue_Class);
    Get_Point_Group_Name(e.Point_Group_Number, Spg.Point_Group);
    Set_Text(Spg.Setting_Choice, e.Setting_Code, Spg_Setting_Choice_Length);
    for (int k = 1; k <= 6; ++k)
        Spg.Asym_Unit((k - 1) % 3 + 1, (k - 1) / 3 + 1) = static_cast<float>(e.Asu_Limits(k)) / 24;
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

    std::vector<Matrix_Symbol> symbols;
    if (Spg.Centring == 0) {
        IVec3 c;
        for (int i = 1; i <= 3; ++i) c(i) = Nint(24 * Spg.Centre_Position(i));
        symbols.push_back({-1, 'z', ' ', Translation_Letters(Reduce_By_Centring(c, letter))});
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
    if (n_usable == 0) symbols.push_back({1, 'z', ' ', {}});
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
        for (int i = 1; i <= 3; ++i) t(i) = (Nint(12 * op.Translation(i)) + 48) % 12;
        t = Reduce_By_Centring(t, letter);
        std::string chars = Screw_Digit(o, named->Axis, t);
        chars += Translation_Letters(t);
        Set_Text(chars, chars, Translation_Chars);
        bool keep_direction = false;
        if (n_usable != 1 && !Is_Written(count, o, named->Axis, named->Direction, keep_direction))
            continue;
        if (static_cast<int>(symbols.size()) == Max_Matrix_Symbols)
            return Set_Symmetry_Error(" Error in generators");
        symbols.push_back({s, named->Axis, keep_direction ? named->Direction : ' ', chars});
    }

    Prune_Diagonals(symbols);
    Order_Symbols(symbols);
    std::string text = Symbol_Text(lattice_part, symbols);
    Set_Text(text, text, Symbol_Text_Length);

    const int row = Find_Hall_Row(text);
    if (text.empty() || text[0] != '-') text = Fixed_Text(" " + text, Symbol_Text_Length);
    Set_Text(Spg.Hall_Symbol, text, Spg_Hall_Symbol_Length);
    if (row > 0) {
        Fill_From_Row(SpaceGroup_Table(row), Spg);
    } else {
        Spg.HM_Symbol = "Unknown";
        Set_Text(Spg.Setting_Choice, "User-provided generators ", Spg_Setting_Choice_Length);
    }
    if (Hall_Text != nullptr) *Hall_Text = text;
}

}  // namespace quarnel
