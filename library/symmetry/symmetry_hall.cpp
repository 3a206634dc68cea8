#include "symmetry/symmetry_hall.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "numerics/fixed_text.h"
#include "numerics/strings_core.h"
#include "symmetry/symmetry_algebra.h"
#include "symmetry/symmetry_lattice.h"
#include "symmetry/symmetry_pointgroup.h"

namespace quarnel {

// ---------------------------------------------------------------------------------------------
// Seitz matrices in twelfths.

namespace hall_detail {

Seitz_Matrix Make_Seitz(const IMat3& Rotation, const IVec3& Translation) {
    Seitz_Matrix s;
    for (int i = 1; i <= 3; ++i) {
        for (int j = 1; j <= 3; ++j) s(i, j) = Rotation(i, j);
        s(i, 4) = Translation(i);
    }
    s(4, 4) = 1;
    return s;
}

IMat3 Seitz_Rotation(const Seitz_Matrix& S) {
    IMat3 r;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) r(i, j) = S(i, j);
    return r;
}

IVec3 Seitz_Translation(const Seitz_Matrix& S) {
    return IVec3{{S(1, 4), S(2, 4), S(3, 4)}};
}

IVec3 Mod_Twelve(const IVec3& t) {
    IVec3 r;
    for (int i = 1; i <= 3; ++i) r(i) = ((t(i) % 12) + 12) % 12;
    return r;
}

}  // namespace hall_detail

namespace {

using hall_detail::Make_Seitz;
using hall_detail::Mod_Twelve;
using hall_detail::Seitz_Rotation;
using hall_detail::Seitz_Translation;

constexpr IVec3 V12(int a, int b, int c) {
    return IVec3{{a, b, c}};
}

// Rotation elements of a product beyond this size cannot belong to a finite group of the
// generators' size; they also keep every product inside the integer range.
constexpr std::int64_t Max_Rotation_Element = 1000000;

bool Same_Rotation(const Seitz_Matrix& a, const Seitz_Matrix& b) {
    for (int j = 1; j <= 3; ++j)
        for (int i = 1; i <= 3; ++i)
            if (a(i, j) != b(i, j)) return false;
    return true;
}

bool Opposite_Rotation(const Seitz_Matrix& a, const Seitz_Matrix& b) {
    for (int j = 1; j <= 3; ++j)
        for (int i = 1; i <= 3; ++i)
            if (a(i, j) != -b(i, j)) return false;
    return true;
}

// a.b with the translation reduced into 0 to 11; false when a rotation element of the product
// is out of range.
bool Seitz_Product(const Seitz_Matrix& a, const Seitz_Matrix& b, Seitz_Matrix& p) {
    // Row 4 of both is (0, 0, 0, 1): the rotation is the 3 x 3 product and the translation
    // R_a t_b + t_a.
    // All elements first and one range test after, which the compiler can keep free of
    // branches; a product out of range is discarded by every caller.
    bool in_range = true;
    for (int i = 1; i <= 3; ++i) {
        const std::int64_t a1 = a(i, 1), a2 = a(i, 2), a3 = a(i, 3);
        for (int j = 1; j <= 3; ++j) {
            const std::int64_t sum = a1 * b(1, j) + a2 * b(2, j) + a3 * b(3, j);
            in_range &= sum <= Max_Rotation_Element && sum >= -Max_Rotation_Element;
            p(i, j) = static_cast<int>(sum);
        }
        const std::int64_t t = a1 * b(1, 4) + a2 * b(2, 4) + a3 * b(3, 4) + a(i, 4);
        p(i, 4) = static_cast<int>(((t % 12) + 12) % 12);
    }
    if (!in_range) return false;
    p(4, 1) = p(4, 2) = p(4, 3) = 0;
    p(4, 4) = 1;
    return true;
}

void Set_Translation(Seitz_Matrix& s, const IVec3& t) {
    for (int i = 1; i <= 3; ++i) s(i, 4) = t(i);
}

IVec3 Minus(const IVec3& a, const IVec3& b) {
    return V12(a(1) - b(1), a(2) - b(2), a(3) - b(3));
}

bool Is_Zero(const IVec3& t) {
    return t(1) == 0 && t(2) == 0 && t(3) == 0;
}

bool All_At_Least(const IVec3& t, const IVec3& c) {
    return t(1) >= c(1) && t(2) >= c(2) && t(3) >= c(3);
}

// The lattice reduction of a translation in twelfths (components in 0 to 11): subtracts the
// centring vector that the letter's rule picks. Subtracted reports whether one was subtracted,
// Skip whether the skip rule of the powers step then holds.
IVec3 Lattice_Reduce(IVec3 t, char letter, std::span<const IVec3> z, bool& subtracted, bool& skip) {
    subtracted = false;
    skip = false;
    auto take = [&](const IVec3& c) {
        t = Minus(t, c);
        subtracted = true;
    };
    switch (letter) {
        case 'A':
            if (t(2) >= 6 && t(3) >= 6) take(V12(0, 6, 6));
            skip = subtracted && t(2) == 0 && t(3) == 0;
            break;
        case 'B':
            if (t(1) >= 6 && t(3) >= 6) take(V12(6, 0, 6));
            skip = subtracted && t(1) == 0 && t(3) == 0;
            break;
        case 'C':
            if (t(1) >= 6 && t(2) >= 6) take(V12(6, 6, 0));
            skip = subtracted && t(1) == 0 && t(2) == 0;
            break;
        case 'I':
            if (All_At_Least(t, V12(6, 6, 6))) take(V12(6, 6, 6));
            skip = subtracted && Is_Zero(t);
            break;
        case 'R':
            if (All_At_Least(t, V12(8, 4, 4)))
                take(V12(8, 4, 4));
            else if (All_At_Least(t, V12(4, 8, 8)))
                take(V12(4, 8, 8));
            skip = subtracted && Is_Zero(t);
            break;
        case 'F':
            if (t(2) >= 6 && t(3) >= 6)
                take(V12(0, 6, 6));
            else if (t(2) >= 6 && t(1) >= 6)
                take(V12(6, 6, 0));
            else if (t(2) < 6 && t(1) >= 6 && t(3) >= 6)
                take(V12(6, 0, 6));
            skip = subtracted && Is_Zero(t);
            break;
        case 'Z':
            for (const IVec3& c : z) {
                if (!All_At_Least(t, c)) continue;
                take(c);
                if (Is_Zero(t)) skip = true;
            }
            break;
        default:
            break;
    }
    return t;
}

// The nine rotation elements of a Seitz matrix in seven bits each, for a quick test of two
// rotations: equal keys are equal rotations; No_Key where an element does not fit.
constexpr std::uint64_t No_Key = ~std::uint64_t{0};

std::uint64_t Rotation_Key(const Seitz_Matrix& s) {
    std::uint64_t key = 0;
    for (int j = 1; j <= 3; ++j)
        for (int i = 1; i <= 3; ++i) {
            const int x = s(i, j);
            if (x < -63 || x > 63) return No_Key;
            key = key << 7 | static_cast<std::uint64_t>(x + 64);
        }
    return key;
}

// The keys of the entries of a table, kept up to date as entries are appended.
struct Table_Keys {
    std::uint64_t key[Max_Table_Operators + 2] = {};
    int n = 0;
    bool all_keyed = true;  // no entry so far is without a key
    void Update(const Operator_Table& table) {
        for (; n < table.N_Entries && n < Max_Table_Operators + 1; ++n) {
            key[n + 1] = Rotation_Key(table.Entries(n + 1));
            all_keyed &= key[n + 1] != No_Key;
        }
    }
    // Whether entry e may have the rotation of key k: always when either has no key.
    bool May_Match(int e, std::uint64_t k) const {
        return e > n || k == No_Key || key[e] == No_Key || key[e] == k;
    }
};

// Whether r equals an entry modulo the lattice: same rotation, translations differing by a
// lattice vector (which includes exact equality).
bool Is_Duplicate(const Seitz_Matrix& r, const Operator_Table& table, char letter,
                  std::span<const IVec3> z, Table_Keys* keys = nullptr) {
    const IVec3 tr = Seitz_Translation(r);
    std::uint64_t k = No_Key;
    if (keys != nullptr) {
        keys->Update(table);
        k = Rotation_Key(r);
        // Equal keys are equal rotations: where every rotation has one, the keys alone pick
        // the entries whose translations are compared.
        if (k != No_Key && keys->all_keyed && keys->n == table.N_Entries) {
            for (int e = 1; e <= table.N_Entries; ++e)
                if (keys->key[e] == k &&
                    hall_detail::Is_Lattice_Vector_12(
                        Mod_Twelve(Minus(tr, Seitz_Translation(table.Entries(e)))), letter, z))
                    return true;
            return false;
        }
    }
    for (int e = 1; e <= table.N_Entries; ++e) {
        const Seitz_Matrix& s = table.Entries(e);
        if (keys != nullptr && !keys->May_Match(e, k)) continue;
        if (!Same_Rotation(r, s)) continue;
        if (hall_detail::Is_Lattice_Vector_12(Mod_Twelve(Minus(tr, Seitz_Translation(s))), letter,
                                              z))
            return true;
    }
    return false;
}

// The order of a rotation for the powers step: rotoinversions count by the order of the group
// they generate.
int Power_Count(const Seitz_Matrix& s) {
    switch (Classify_Rotation(Seitz_Rotation(s))) {
        case 1:
            return 1;
        case 2:
        case -1:
        case -2:
            return 2;
        case 3:
            return 3;
        case 4:
        case -4:
            return 4;
        case 6:
        case -3:
        case -6:
            return 6;
        default:
            return 0;
    }
}

bool Append(Operator_Table& table, const Seitz_Matrix& s) {
    if (table.N_Entries >= Max_Table_Operators) return false;
    table.Entries(++table.N_Entries) = s;
    return true;
}

bool Enter_Powers(Operator_Table& table, char letter, std::span<const IVec3> z) {
    const int n_generators = table.N_Entries;
    for (int g = 2; g <= n_generators; ++g) {
        const Seitz_Matrix generator = table.Entries(g);
        Seitz_Matrix p = Seitz_Matrix::identity();
        const int n = Power_Count(generator);
        for (int j = 1; j <= n - 1; ++j) {
            Seitz_Matrix next;
            if (!Seitz_Product(p, generator, next)) return false;
            p = next;
            if (Is_Duplicate(p, table, letter, z)) continue;
            bool subtracted = false;
            bool skip = false;
            const IVec3 reduced = Lattice_Reduce(Seitz_Translation(p), letter, z, subtracted, skip);
            if (skip) continue;
            Set_Translation(p, reduced);
            if (!Append(table, p)) return false;
        }
    }
    return true;
}

// Seitz_Product of two entries whose rotations have keys: their elements are at most 63 in
// magnitude, so the rotation of the product is in range and fits an int as it is formed.
void Keyed_Seitz_Product(const Seitz_Matrix& a, const Seitz_Matrix& b, Seitz_Matrix& p) {
    for (int i = 1; i <= 3; ++i) {
        const int a1 = a(i, 1), a2 = a(i, 2), a3 = a(i, 3);
        for (int j = 1; j <= 3; ++j) p(i, j) = a1 * b(1, j) + a2 * b(2, j) + a3 * b(3, j);
        const std::int64_t t = std::int64_t{a1} * b(1, 4) + std::int64_t{a2} * b(2, 4) +
                               std::int64_t{a3} * b(3, 4) + a(i, 4);
        p(i, 4) = static_cast<int>(((t % 12) + 12) % 12);
    }
    p(4, 1) = p(4, 2) = p(4, 3) = 0;
    p(4, 4) = 1;
}

// One product entered unless it is a duplicate; false when the table is full.
bool Enter_Product(Operator_Table& table, int i, int k, char letter, std::span<const IVec3> z,
                   bool& appended, Table_Keys& keys) {
    Seitz_Matrix r;
    keys.Update(table);
    if (keys.all_keyed)
        Keyed_Seitz_Product(table.Entries(i), table.Entries(k), r);
    else if (!Seitz_Product(table.Entries(i), table.Entries(k), r))
        return false;
    bool subtracted = false;
    bool skip = false;
    Set_Translation(r, Lattice_Reduce(Seitz_Translation(r), letter, z, subtracted, skip));
    if (Is_Duplicate(r, table, letter, z, &keys)) return true;
    appended = true;
    return Append(table, r);
}

// Passes over the products entry i x entry k with i <= k until one appends nothing; then one
// pass over the products with i > k, which closes the table also where the first passes have
// left a product of a later by an earlier entry out.
// A pair formed in an earlier pass gives nothing new: its product was appended then, or was a
// duplicate of an entry that is still there. So each pass forms only the pairs with an entry
// appended since, which leaves the table and its order as the full passes would.
bool Enter_Products(Operator_Table& table, char letter, std::span<const IVec3> z) {
    Table_Keys keys;
    int formed_upper = 0;  // the pairs i <= k of the first formed_upper entries are formed
    int formed_lower = 0;  // the pairs i > k of the first formed_lower entries are formed
    for (;;) {
        bool appended = false;
        do {
            appended = false;
            const int n = table.N_Entries;
            for (int i = 1; i <= n; ++i)
                for (int k = i <= formed_upper ? formed_upper + 1 : i; k <= n; ++k)
                    if (!Enter_Product(table, i, k, letter, z, appended, keys)) return false;
            formed_upper = n;
        } while (appended);
        const int n = table.N_Entries;
        for (int i = formed_lower + 1 > 2 ? formed_lower + 1 : 2; i <= n; ++i)
            for (int k = 1; k < i; ++k)
                if (!Enter_Product(table, i, k, letter, z, appended, keys)) return false;
        formed_lower = n;
        if (!appended) return true;
    }
}

// Enter_Products for a table whose rotations all have keys, with the entries of a rotation
// found through a small hash of the keys instead of a scan of the table: the same products in
// the same order, so the same table. Unkeyed, with the table untouched, as soon as a product
// has a rotation without a key; the general closure then starts over.
enum class Keyed_Closure { Complete, Full, Unkeyed };

struct Entry_Product {
    int r[9];  // by rows
    IVec3 t;
    std::uint64_t key;
};

class Keyed_Table {
  public:
    using Product_Type = Entry_Product;
    bool Start(const Operator_Table& table) {
        n_ = 0;
        head_.fill(-1);
        for (int e = 1; e <= table.N_Entries; ++e)
            if (!Add(table.Entries(e))) return false;
        return true;
    }
    int Size() const { return n_; }
    // The product of entries i and k (from 0), its translation reduced by the lattice; false
    // when its rotation has no key.
    bool Product(int i, int k, char letter, std::span<const IVec3> z, Entry_Product& p) const {
        const Compact& a = entries_[static_cast<std::size_t>(i)];
        const Compact& b = entries_[static_cast<std::size_t>(k)];
        for (int r = 0; r < 3; ++r) {
            const int a1 = a.r[3 * r], a2 = a.r[3 * r + 1], a3 = a.r[3 * r + 2];
            for (int c = 0; c < 3; ++c)
                p.r[3 * r + c] = a1 * b.r[c] + a2 * b.r[3 + c] + a3 * b.r[6 + c];
            const int t = (a1 * b.t[0] + a2 * b.t[1] + a3 * b.t[2] + a.t[r]) % 12;
            p.t(r + 1) = t < 0 ? t + 12 : t;
        }
        p.key = Key_Of(p.r);
        if (p.key == No_Key) return false;
        bool subtracted = false;
        bool skip = false;
        p.t = Lattice_Reduce(p.t, letter, z, subtracted, skip);
        return true;
    }
    bool Is_Duplicate(const Entry_Product& p, char letter, std::span<const IVec3> z) const {
        for (int e = head_[Bucket(p.key)]; e >= 0; e = next_[static_cast<std::size_t>(e)]) {
            const Compact& c = entries_[static_cast<std::size_t>(e)];
            if (c.key != p.key) continue;
            const IVec3 d{{p.t(1) - c.t[0], p.t(2) - c.t[1], p.t(3) - c.t[2]}};
            if (hall_detail::Is_Lattice_Vector_12(Mod_Twelve(d), letter, z)) return true;
        }
        return false;
    }
    bool Add(const Entry_Product& p) {
        Seitz_Matrix s;
        for (int r = 1; r <= 3; ++r) {
            for (int c = 1; c <= 3; ++c) s(r, c) = p.r[3 * (r - 1) + (c - 1)];
            s(r, 4) = p.t(r);
        }
        s(4, 4) = 1;
        return Add(s);
    }
    const Seitz_Matrix& Matrix(int e) const { return matrices_[static_cast<std::size_t>(e)]; }

  private:
    struct Compact {
        int r[9];  // by rows
        int t[3];
        std::uint64_t key;
    };
    // The key of Rotation_Key: the elements column by column, one range test for all.
    static std::uint64_t Key_Of(const int* r) {
        std::uint64_t key = 0;
        unsigned out_of_range = 0;
        for (int c = 0; c < 3; ++c)
            for (int row = 0; row < 3; ++row) {
                const unsigned x = static_cast<unsigned>(r[3 * row + c] + 64);
                out_of_range |= x - 1u > 126u;  // elements -63 to 63 give 1 to 127
                key = key << 7 | x;
            }
        return out_of_range != 0 ? No_Key : key;
    }
    static std::size_t Bucket(std::uint64_t key) {
        return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> 58);
    }
    bool Add(const Seitz_Matrix& s) {
        const std::uint64_t key = Rotation_Key(s);
        if (key == No_Key || n_ >= Max_Table_Operators) return false;
        Compact& c = entries_[static_cast<std::size_t>(n_)];
        for (int r = 1; r <= 3; ++r) {
            for (int col = 1; col <= 3; ++col) c.r[3 * (r - 1) + (col - 1)] = s(r, col);
            c.t[r - 1] = s(r, 4);
        }
        c.key = key;
        matrices_[static_cast<std::size_t>(n_)] = s;
        const std::size_t b = Bucket(key);
        next_[static_cast<std::size_t>(n_)] = head_[b];
        head_[b] = n_;
        ++n_;
        return true;
    }
    int n_ = 0;
    std::array<int, 64> head_{};
    std::array<int, Max_Table_Operators> next_{};
    std::array<Compact, Max_Table_Operators> entries_{};
    std::array<Seitz_Matrix, Max_Table_Operators> matrices_{};
};

// The closure of Keyed_Table for a table whose rotations are all signed permutations, as those
// of every group but the trigonal and hexagonal ones are: a rotation is a permutation of the
// coordinates with their signs, its products take a few look-ups and its number indexes the
// entries of that rotation directly. Products of signed permutations are signed permutations.
struct Permutation_Product {
    int p[3];  // row i of the rotation is s[i] times unit row p[i]
    int s[3];
    IVec3 t;
    int number;
};

class Permutation_Table {
  public:
    using Product_Type = Permutation_Product;
    bool Start(const Operator_Table& table) {
        n_ = 0;
        head_.fill(-1);
        for (int e = 1; e <= table.N_Entries; ++e) {
            const Seitz_Matrix& m = table.Entries(e);
            Permutation_Product p;
            for (int i = 0; i < 3; ++i) {
                int count = 0;
                for (int j = 0; j < 3; ++j) {
                    const int x = m(i + 1, j + 1);
                    if (x == 0) continue;
                    if (x != 1 && x != -1) return false;
                    ++count;
                    p.p[i] = j;
                    p.s[i] = x;
                }
                // Products reduce their translations by one period at most.
                if (count != 1 || m(i + 1, 4) < 0 || m(i + 1, 4) > 11) return false;
                p.t(i + 1) = m(i + 1, 4);
            }
            // A signed permutation has one element in each column too.
            if (p.p[0] == p.p[1] || p.p[0] == p.p[2] || p.p[1] == p.p[2]) return false;
            p.number = Number_Of(p);
            if (!Add(p)) return false;
        }
        return true;
    }
    int Size() const { return n_; }
    bool Product(int i, int k, char letter, std::span<const IVec3> z,
                 Permutation_Product& c) const {
        const Permutation_Product& a = entries_[static_cast<std::size_t>(i)];
        const Permutation_Product& b = entries_[static_cast<std::size_t>(k)];
        for (int r = 0; r < 3; ++r) {
            const int q = a.p[r];
            c.p[r] = b.p[q];
            c.s[r] = a.s[r] * b.s[q];
            int t = a.s[r] * b.t(q + 1) + a.t(r + 1);  // -11 to 22
            t = t < 0 ? t + 12 : t >= 12 ? t - 12 : t;
            c.t(r + 1) = t;
        }
        c.number = Number_Of(c);
        // A primitive lattice reduces nothing.
        if (letter != 'P') {
            bool subtracted = false;
            bool skip = false;
            c.t = Lattice_Reduce(c.t, letter, z, subtracted, skip);
        }
        return true;
    }
    bool Is_Duplicate(const Permutation_Product& c, char letter, std::span<const IVec3> z) const {
        for (int e = head_[static_cast<std::size_t>(c.number)]; e >= 0;
             e = next_[static_cast<std::size_t>(e)]) {
            const IVec3& te = entries_[static_cast<std::size_t>(e)].t;
            // Translations are in 0 to 11: on a primitive lattice they must be equal.
            if (letter == 'P') {
                if (c.t == te) return true;
                continue;
            }
            const IVec3 d{{c.t(1) - te(1), c.t(2) - te(2), c.t(3) - te(3)}};
            if (hall_detail::Is_Lattice_Vector_12(Mod_Twelve(d), letter, z)) return true;
        }
        return false;
    }
    bool Add(const Permutation_Product& c) {
        if (n_ >= Max_Table_Operators) return false;
        entries_[static_cast<std::size_t>(n_)] = c;
        next_[static_cast<std::size_t>(n_)] = head_[static_cast<std::size_t>(c.number)];
        head_[static_cast<std::size_t>(c.number)] = n_;
        ++n_;
        return true;
    }
    Seitz_Matrix Matrix(int e) const {
        const Permutation_Product& c = entries_[static_cast<std::size_t>(e)];
        Seitz_Matrix m;
        for (int r = 0; r < 3; ++r) {
            m(r + 1, c.p[r] + 1) = c.s[r];
            m(r + 1, 4) = c.t(r + 1);
        }
        m(4, 4) = 1;
        return m;
    }

  private:
    // Rows 1 and 2 fix the permutation; the signs give three bits.
    static int Number_Of(const Permutation_Product& c) {
        return ((3 * c.p[0] + c.p[1]) << 3) | (c.s[0] < 0 ? 4 : 0) | (c.s[1] < 0 ? 2 : 0) |
               (c.s[2] < 0 ? 1 : 0);
    }
    int n_ = 0;
    std::array<int, 72> head_{};
    std::array<int, Max_Table_Operators> next_{};
    std::array<Permutation_Product, Max_Table_Operators> entries_{};
};

template <class Table>
Keyed_Closure Close_Products(Operator_Table& table, char letter, std::span<const IVec3> z) {
    Table t;
    if (!t.Start(table)) return Keyed_Closure::Unkeyed;
    bool full = false;
    // One product entered unless it is a duplicate; false when the table is full or the
    // product has no key (full tells which).
    auto enter = [&](int i, int k, bool& appended) {
        typename Table::Product_Type p;
        if (!t.Product(i - 1, k - 1, letter, z, p)) return false;
        if (t.Is_Duplicate(p, letter, z)) return true;
        appended = true;
        if (t.Size() >= Max_Table_Operators) {
            full = true;
            return false;
        }
        return t.Add(p);
    };
    int formed_upper = 0;
    int formed_lower = 0;
    Keyed_Closure result = Keyed_Closure::Complete;
    for (bool done = false; !done;) {
        bool appended = false;
        bool stopped = false;
        do {
            appended = false;
            const int n = t.Size();
            for (int i = 1; i <= n && !stopped; ++i)
                for (int k = i <= formed_upper ? formed_upper + 1 : i; k <= n && !stopped; ++k)
                    stopped = !enter(i, k, appended);
            formed_upper = n;
        } while (appended && !stopped);
        if (!stopped) {
            const int n = t.Size();
            for (int i = formed_lower + 1 > 2 ? formed_lower + 1 : 2; i <= n && !stopped; ++i)
                for (int k = 1; k < i && !stopped; ++k) stopped = !enter(i, k, appended);
            formed_lower = n;
        }
        if (stopped) {
            result = full ? Keyed_Closure::Full : Keyed_Closure::Unkeyed;
            done = true;
        } else {
            done = !appended;
        }
    }
    if (result == Keyed_Closure::Unkeyed) return result;
    // A full table keeps what was appended before, as the general closure leaves it.
    for (int e = table.N_Entries + 1; e <= t.Size(); ++e) table.Entries(e) = t.Matrix(e - 1);
    table.N_Entries = t.Size();
    return result;
}

// The centring vectors of a lattice letter in twelfths, origin not included.
std::vector<IVec3> Centring_12(char letter, std::span<const IVec3> z) {
    switch (letter) {
        case 'A':
            return {V12(0, 6, 6)};
        case 'B':
            return {V12(6, 0, 6)};
        case 'C':
            return {V12(6, 6, 0)};
        case 'I':
            return {V12(6, 6, 6)};
        case 'R':
            return {V12(8, 4, 4), V12(4, 8, 8)};
        case 'F':
            return {V12(0, 6, 6), V12(6, 0, 6), V12(6, 6, 0)};
        case 'Z':
            return std::vector<IVec3>(z.begin(), z.end());
        default:
            return {};
    }
}

// Whether every rotation of the table maps the lattice onto itself, as the rotations of a space
// group do; otherwise the group would hold translations the lattice lacks.
bool Keeps_Lattice(const Operator_Table& table, char letter, std::span<const IVec3> z) {
    const std::vector<IVec3> centring = Centring_12(letter, z);
    for (int e = 1; e <= table.N_Entries; ++e) {
        const Seitz_Matrix& s = table.Entries(e);
        for (const IVec3& c : centring) {
            IVec3 image;
            for (int i = 1; i <= 3; ++i)
                image(i) = s(i, 1) * c(1) + s(i, 2) * c(2) + s(i, 3) * c(3);
            if (!hall_detail::Is_Lattice_Vector_12(Mod_Twelve(image), letter, z)) return false;
        }
    }
    return true;
}

}  // namespace

namespace hall_detail {

bool Is_Lattice_Vector_12(const IVec3& x, char Letter, std::span<const IVec3> Z_Centring) {
    if (Is_Zero(x)) return true;
    switch (Letter) {
        case 'A':
            return x == V12(0, 6, 6);
        case 'B':
            return x == V12(6, 0, 6);
        case 'C':
            return x == V12(6, 6, 0);
        case 'I':
            return x == V12(6, 6, 6);
        case 'R':
            return x == V12(8, 4, 4) || x == V12(4, 8, 8);
        case 'F':
            return x == V12(0, 6, 6) || x == V12(6, 0, 6) || x == V12(6, 6, 0);
        case 'Z':
            for (const IVec3& c : Z_Centring)
                if (x == Mod_Twelve(c)) return true;
            return false;
        default:
            return false;
    }
}

bool Select_Reduced_Operators(const Operator_Table& Table, char Letter,
                              std::span<const IVec3> Z_Centring, int& Centric_Code,
                              IVec3& Inversion_12, Vec<int, Max_Table_Operators>& Kept,
                              int& N_Kept) {
    N_Kept = 0;
    const int n = Table.N_Entries;
    for (int i = 1; i <= n; ++i)
        for (int j = i + 1; j <= n; ++j)
            if (Same_Rotation(Table.Entries(i), Table.Entries(j))) return false;
    if (!Keeps_Lattice(Table, Letter, Z_Centring)) return false;

    const Seitz_Matrix identity = Seitz_Matrix::identity();
    int inversion = 0;
    for (int j = 1; j <= n && inversion == 0; ++j)
        if (Opposite_Rotation(Table.Entries(j), identity)) inversion = j;

    if (inversion > 0) {
        // The table holds both halves of a centrosymmetric group: keep the first of each pair.
        const IVec3 s = Seitz_Translation(Table.Entries(inversion));
        if (Centric_Code != 1) {
            if (!Is_Lattice_Vector_12(Mod_Twelve(Minus(s, Inversion_12)), Letter, Z_Centring))
                return false;
        } else {
            Inversion_12 = s;
            Centric_Code = Is_Lattice_Vector_12(Mod_Twelve(s), Letter, Z_Centring) ? 2 : 0;
        }
        for (int j = 1; j <= n; ++j) {
            bool paired = false;
            for (int k = 1; k <= N_Kept && !paired; ++k)
                paired = Opposite_Rotation(Table.Entries(j), Table.Entries(Kept(k)));
            if (!paired) Kept(++N_Kept) = j;
        }
        return true;
    }

    if (Centric_Code != 1) {
        // The inversion (-1, s) maps operator (R, t) to (R, s - R s - t): it must be (R, t)
        // again modulo the lattice, or the centre would add operators the table lacks.
        for (int j = 1; j <= n; ++j) {
            const Seitz_Matrix& e = Table.Entries(j);
            IVec3 v;
            for (int i = 1; i <= 3; ++i) {
                int rs = 0;
                for (int k = 1; k <= 3; ++k) rs += e(i, k) * Inversion_12(k);
                v(i) = Inversion_12(i) - rs - 2 * e(i, 4);
            }
            if (!Is_Lattice_Vector_12(Mod_Twelve(v), Letter, Z_Centring)) return false;
        }
    }
    for (int j = 1; j <= n; ++j) Kept(++N_Kept) = j;
    return true;
}

}  // namespace hall_detail

Table_Completion Complete_Operator_Table(Operator_Table& Table, char Lattice_Letter,
                                         bool Powers_Step, std::span<const IVec3> Z_Centring) {
    if (Powers_Step && !Enter_Powers(Table, Lattice_Letter, Z_Centring))
        return Table_Completion::Full_In_Powers;
    for (auto close : {&Close_Products<Permutation_Table>, &Close_Products<Keyed_Table>}) {
        switch (close(Table, Lattice_Letter, Z_Centring)) {
            case Keyed_Closure::Complete:
                return Table_Completion::Complete;
            case Keyed_Closure::Full:
                return Table_Completion::Full_In_Products;
            case Keyed_Closure::Unkeyed:
                break;
        }
    }
    if (!Enter_Products(Table, Lattice_Letter, Z_Centring))
        return Table_Completion::Full_In_Products;
    return Table_Completion::Complete;
}

// ---------------------------------------------------------------------------------------------
// The rotations of the matrix symbols.

namespace {

IMat3 Rows(int a11, int a12, int a13, int a21, int a22, int a23, int a31, int a32, int a33) {
    return IMat3::from_rows({{a11, a12, a13}, {a21, a22, a23}, {a31, a32, a33}});
}

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool Is_Principal(char c) {
    return c == 'x' || c == 'y' || c == 'z';
}

}  // namespace

bool Hall_Reference_Rotation(int Order, char Axis, char First_Axis, IMat3& Rotation) {
    const char axis = Lower(Axis);
    const char first = Lower(First_Axis);
    switch (Order) {
        case 1:
            if (!Is_Principal(axis)) return false;
            Rotation = IMat3::identity();
            return true;
        case 2:
            switch (axis) {
                case 'x':
                    Rotation = Rows(1, 0, 0, 0, -1, 0, 0, 0, -1);
                    return true;
                case 'y':
                    Rotation = Rows(-1, 0, 0, 0, 1, 0, 0, 0, -1);
                    return true;
                case 'z':
                    Rotation = Rows(-1, 0, 0, 0, -1, 0, 0, 0, 1);
                    return true;
                case '\'':
                    if (first == 'x')
                        Rotation = Rows(-1, 0, 0, 0, 0, -1, 0, -1, 0);
                    else if (first == 'y')
                        Rotation = Rows(0, 0, -1, 0, -1, 0, -1, 0, 0);
                    else if (first == 'z' || first == '*')
                        Rotation = Rows(0, -1, 0, -1, 0, 0, 0, 0, -1);
                    else
                        return false;
                    return true;
                case '"':
                    if (first == 'x')
                        Rotation = Rows(-1, 0, 0, 0, 0, 1, 0, 1, 0);
                    else if (first == 'y')
                        Rotation = Rows(0, 0, 1, 0, -1, 0, 1, 0, 0);
                    else if (first == 'z')
                        Rotation = Rows(0, 1, 0, 1, 0, 0, 0, 0, -1);
                    else
                        return false;
                    return true;
                default:
                    return false;
            }
        case 3:
            switch (axis) {
                case 'x':
                    Rotation = Rows(1, 0, 0, 0, 0, -1, 0, 1, -1);
                    return true;
                case 'y':
                    Rotation = Rows(-1, 0, 1, 0, 1, 0, -1, 0, 0);
                    return true;
                case 'z':
                    Rotation = Rows(0, -1, 0, 1, -1, 0, 0, 0, 1);
                    return true;
                case '*':
                    Rotation = Rows(0, 0, 1, 1, 0, 0, 0, 1, 0);
                    return true;
                default:
                    return false;
            }
        case 4:
            switch (axis) {
                case 'x':
                    Rotation = Rows(1, 0, 0, 0, 0, -1, 0, 1, 0);
                    return true;
                case 'y':
                    Rotation = Rows(0, 0, 1, 0, 1, 0, -1, 0, 0);
                    return true;
                case 'z':
                    Rotation = Rows(0, -1, 0, 1, 0, 0, 0, 0, 1);
                    return true;
                default:
                    return false;
            }
        case 6:
            switch (axis) {
                case 'x':
                    Rotation = Rows(1, 0, 0, 0, 1, -1, 0, 1, 0);
                    return true;
                case 'y':
                    Rotation = Rows(0, 0, 1, 0, 1, 0, -1, 0, 1);
                    return true;
                case 'z':
                    Rotation = Rows(1, -1, 0, 1, 0, 0, 0, 0, 1);
                    return true;
                default:
                    return false;
            }
        default:
            return false;
    }
}

// ---------------------------------------------------------------------------------------------
// Reading a Hall symbol.

namespace {

constexpr std::size_t Hall_Read_Length = 16;
constexpr int Max_Matrix_Symbols = 4;
constexpr std::string_view Hall_Lattice_Letters = "PABCIRF";

struct Matrix_Symbol {
    int Order = 0;
    bool Improper = false;
    char Axis = ' ';
    IVec3 Translation;  // twelfths
    IMat3 Rotation;
};

// What the text of a Hall symbol says, before the group is generated.
struct Hall_Parts {
    char Letter = ' ';
    bool Centric = false;
    IVec3 Inversion;  // translation of the inversion, twelfths
    int N_Symbols = 0;
    Vec<Matrix_Symbol, Max_Matrix_Symbols> Symbols;
};

class Hall_Reader {
  public:
    explicit Hall_Reader(std::string_view text) : text_(text) {}

    // The symbol's parts; false with the module error set when the text is malformed.
    bool Read(Hall_Parts& parts);
    // The symbol as read, without its leading and trailing blanks.
    const std::string& Text() const { return text_; }

  private:
    bool Fail(std::string_view reason) {
        Set_Symmetry_Error(std::string(reason) + ": " + text_);
        return false;
    }
    bool Read_Centre(std::size_t body_limit, std::size_t& body_end, Hall_Parts& parts);
    bool Read_Matrix_Symbol(std::string_view symbol, int number, Hall_Parts& parts);
    bool Read_Translation_Char(char c, Matrix_Symbol& m);
    bool Read_Origin_Shift(std::string_view shift, IVec3& v);

    std::string text_;
};

// Axes are held as read from the upper-cased text: X, Y, Z, *, the prime and double prime.
char Default_Axis(int number, int order, const Hall_Parts& parts) {
    switch (number) {
        case 1:
            return 'Z';
        case 2: {
            const int first = parts.Symbols(1).Order;
            return (order == 2 && (first == 3 || first == 6)) ? '\'' : 'X';
        }
        case 3:
            return order == 3 ? '*' : 'X';
        default:
            return 'X';
    }
}

bool Is_Axis_Char(char c) {
    return c == 'X' || c == 'Y' || c == 'Z' || c == '\'' || c == '"' || c == '*';
}

bool Hall_Reader::Read(Hall_Parts& parts) {
    const std::size_t first = text_.find_first_not_of(' ');
    text_ = first == std::string::npos ? std::string() : text_.substr(first);
    text_ = std::string(Trimmed(text_));

    std::size_t letter_at = 0;
    const std::size_t paren = text_.find('(');
    std::size_t body_limit = std::min(paren, text_.size());
    while (body_limit > 0 && text_[body_limit - 1] == ' ') --body_limit;
    std::size_t body_end = body_limit;
    if (!text_.empty() && text_[0] == '-') {
        parts.Centric = true;
        letter_at = 1;
    } else if (!Read_Centre(body_limit, body_end, parts)) {
        return false;
    }

    parts.Letter = letter_at < text_.size() ? text_[letter_at] : ' ';
    if (parts.Letter == ' ' || Hall_Lattice_Letters.find(parts.Letter) == std::string_view::npos) {
        Set_Symmetry_Error(" IBRAVL is Equal Zero");
        return false;
    }
    if (letter_at + 1 < body_end && text_[letter_at + 1] != ' ')
        return Fail(" A blank must follow the lattice letter in the Hall symbol");

    std::size_t at = letter_at + 2;
    int number = 0;
    while (at < body_end) {
        std::size_t end = text_.find(' ', at);
        if (end == std::string::npos || end > body_end) end = body_end;
        if (!Read_Matrix_Symbol(std::string_view(text_).substr(at, end - at), ++number, parts))
            return false;
        at = end + 1;
    }

    if (paren != std::string::npos) {
        IVec3 v;
        if (!Read_Origin_Shift(std::string_view(text_).substr(paren), v)) return false;
        for (int k = 1; k <= parts.N_Symbols; ++k) {
            Matrix_Symbol& m = parts.Symbols(k);
            for (int i = 1; i <= 3; ++i) {
                int rv = 0;
                for (int j = 1; j <= 3; ++j) rv += m.Rotation(i, j) * v(j);
                m.Translation(i) += v(i) - rv;
            }
        }
        if (parts.Centric)
            for (int i = 1; i <= 3; ++i) parts.Inversion(i) += 2 * v(i);
    }
    parts.Inversion = Mod_Twelve(parts.Inversion);
    return true;
}

// A centre of symmetry written as "-1" and translation letters, such as "-1n": the last "-1"
// before any origin shift. The matrix symbols then end before it.
bool Hall_Reader::Read_Centre(std::size_t body_limit, std::size_t& body_end, Hall_Parts& parts) {
    const std::size_t q = std::string_view(text_).substr(0, body_limit).rfind("-1");
    if (q == std::string::npos) return true;
    if (q < 2 || text_[q - 1] != ' ')
        return Fail(" The centre of symmetry must be a separate part of the Hall symbol");
    for (std::size_t i = q + 2; i < body_limit; ++i) {
        int k = 1;
        while (k <= 8 && Hall_Translation_Symbols(k).Symbol != Lower(text_[i])) ++k;
        if (k > 8) return Fail(" Wrong translation of the centre of symmetry in the Hall symbol");
        for (int c = 1; c <= 3; ++c) parts.Inversion(c) += Hall_Translation_Symbols(k).Vector(c);
    }
    parts.Centric = true;
    body_end = q - 1;
    return true;
}

bool Hall_Reader::Read_Matrix_Symbol(std::string_view symbol, int number, Hall_Parts& parts) {
    if (number > Max_Matrix_Symbols)
        return Fail(" More than four matrix symbols in the Hall symbol");
    Matrix_Symbol m;
    std::size_t at = 0;
    if (!symbol.empty() && symbol[0] == '-') {
        m.Improper = true;
        at = 1;
    }
    const char order = at < symbol.size() ? symbol[at] : ' ';
    if (order != '1' && order != '2' && order != '3' && order != '4' && order != '6')
        return Fail(" Wrong rotation order in the Hall symbol");
    m.Order = order - '0';

    const std::string_view rest = symbol.substr(at + 1);
    if (rest.empty()) m.Axis = Default_Axis(number, m.Order, parts);
    for (char c : rest) {
        if (Is_Axis_Char(c)) {
            m.Axis = c;
            continue;
        }
        if (m.Order == 1) return Fail(" A one-fold matrix symbol takes no translation");
        if (m.Axis == ' ') m.Axis = Default_Axis(number, m.Order, parts);
        if (!Read_Translation_Char(c, m)) return false;
    }

    const char first_axis = number == 1 ? m.Axis : parts.Symbols(1).Axis;
    if (!Hall_Reference_Rotation(m.Order, m.Axis, first_axis, m.Rotation))
        return Fail(" Wrong axis for the rotation order in the Hall symbol");
    if (m.Improper)
        for (int j = 1; j <= 3; ++j)
            for (int i = 1; i <= 3; ++i) m.Rotation(i, j) = -m.Rotation(i, j);
    parts.Symbols(number) = m;
    parts.N_Symbols = number;
    return true;
}

// A translation letter adds its vector; a screw digit replaces the translation by its share of
// a lattice period along the axis, and letters after it add to that.
bool Hall_Reader::Read_Translation_Char(char c, Matrix_Symbol& m) {
    for (int k = 1; k <= 8; ++k) {
        if (Hall_Translation_Symbols(k).Symbol != Lower(c)) continue;
        for (int i = 1; i <= 3; ++i) m.Translation(i) += Hall_Translation_Symbols(k).Vector(i);
        return true;
    }
    if (c < '1' || c > '5') return Fail(" Wrong character in a matrix symbol of the Hall symbol");
    const int d = c - '0';
    if (m.Order != 3 && m.Order != 4 && m.Order != 6)
        return Fail(" A screw digit needs a rotation order of 3, 4 or 6 in the Hall symbol");
    if (d >= m.Order) return Fail(" Wrong screw digit for the rotation order in the Hall symbol");
    const int axis = m.Axis == 'X' ? 1 : m.Axis == 'Y' ? 2 : m.Axis == 'Z' ? 3 : 0;
    if (axis == 0) return Fail(" A screw digit needs the axis x, y or z in the Hall symbol");
    m.Translation = IVec3{};
    m.Translation(axis) = m.Order == 6 ? 2 * d : 12 * d / m.Order;
    return true;
}

// "(a b c)" in twelfths: each digit is one component, a minus sign negates the next one.
bool Hall_Reader::Read_Origin_Shift(std::string_view shift, IVec3& v) {
    if (shift.size() < 2 || shift.back() != ')')
        return Fail(" The origin shift of the Hall symbol must end with )");
    v = IVec3{};
    int n = 0;
    int sign = 1;
    for (char c : shift.substr(1, shift.size() - 2)) {
        if (c == ' ') continue;
        if (c == '-') {
            sign = -1;
            continue;
        }
        if (c < '0' || c > '9')
            return Fail(" Wrong character in the origin shift of the Hall symbol");
        if (++n > 3) return Fail(" More than three components in the origin shift");
        v(n) = sign * (c - '0');
        sign = 1;
    }
    if (n != 3) return Fail(" The origin shift of the Hall symbol needs three components");
    return true;
}

template <class List>
void Ensure_Entries(List& list, int n) {
    if (list.extent() < n) list.resize(n);
}

}  // namespace

void Read_Hall_Symbol(int& System_Number, int& Centric_Code, int& IBRAVL, int& N_Ops,
                      Rotation_List& Rotations, Translation_List& Translations,
                      std::string& Bravais_Symbol, Vec3& Centre, int& N_Generators,
                      std::string_view Hall_Text) {
    Clear_Symmetry_Error();
    System_Number = 0;
    Centric_Code = 1;
    IBRAVL = 0;
    N_Ops = 0;
    Ensure_Entries(Rotations, Max_Table_Operators);
    Ensure_Entries(Translations, Max_Table_Operators);
    Rotations.fill(IMat3{});
    Translations.fill(Vec3{});
    Bravais_Symbol.clear();
    Centre = Vec3{};
    N_Generators = 1;

    std::string text(Hall_Text.substr(0, Hall_Read_Length));
    Set_Upper_Case(text);
    Hall_Parts parts;
    Hall_Reader reader(text);
    if (!reader.Read(parts)) return;

    IBRAVL = static_cast<int>(Hall_Lattice_Letters.find(parts.Letter)) + 1;
    if (parts.Centric) {
        // An inversion translated by a centring vector is the inversion at the origin followed
        // by that centring translation.
        const bool at_origin = hall_detail::Is_Lattice_Vector_12(parts.Inversion, parts.Letter, {});
        Centric_Code = at_origin ? 2 : 0;
        if (!at_origin)
            for (int i = 1; i <= 3; ++i) Centre(i) = static_cast<float>(parts.Inversion(i)) / 24.0f;
    }

    Operator_Table table;
    table.Entries(1) = Seitz_Matrix::identity();
    table.N_Entries = 1;
    const bool lone_identity = parts.N_Symbols == 1 && parts.Symbols(1).Order == 1;
    for (int k = 1; k <= parts.N_Symbols && !lone_identity; ++k)
        table.Entries(++table.N_Entries) =
            Make_Seitz(parts.Symbols(k).Rotation, Mod_Twelve(parts.Symbols(k).Translation));
    N_Generators = parts.N_Symbols;
    if (Complete_Operator_Table(table, parts.Letter, false) != Table_Completion::Complete) {
        Set_Symmetry_Error(" Dimension of Table exceeded (II)");
        return;
    }

    Vec<int, Max_Table_Operators> kept;
    int n_kept = 0;
    int centric = Centric_Code;
    IVec3 inversion = parts.Inversion;
    if (!hall_detail::Select_Reduced_Operators(table, parts.Letter, {}, centric, inversion, kept,
                                               n_kept)) {
        Set_Symmetry_Error(" The Hall symbol does not describe a space group: " + reader.Text());
        return;
    }
    if (centric != Centric_Code) {  // an inversion among the products
        Centric_Code = centric;
        for (int i = 1; i <= 3; ++i) Centre(i) = static_cast<float>(inversion(i)) / 24.0f;
    }

    N_Ops = n_kept;
    for (int j = 1; j <= N_Ops; ++j) {
        const Seitz_Matrix& s = table.Entries(kept(j));
        Rotations(j) = Seitz_Rotation(s);
        for (int i = 1; i <= 3; ++i) Translations(j)(i) = static_cast<float>(s(i, 4)) / 12.0f;
    }
    std::string family;
    Classify_Crystal_System(N_Ops, Rotations, System_Number, family);
    Bravais_Symbol = family.substr(0, 1) + parts.Letter;
    Make_Centring_Vectors(std::string(1, parts.Letter));
}

}  // namespace quarnel
