/*
 * Converts between lattice letters and centring translations in both directions, resting on one
 * constant table of conventional centrings. Make_Centring_Vectors copies a table row, or the
 * caller's list for Z, into the shared current-lattice variables. Test_Lattice_Vector goes back to
 * the table for the conventional letters and reads those shared variables only for "Z", so its
 * answer for "Z" depends on the latest Make_Centring_Vectors call. Lattice_Letter_From_Centring
 * leaves the shared state alone and compares in integer twelfths instead of floats.
 */
#include "symmetry/symmetry_lattice.h"

#include <cmath>

#include "numerics/fixed_text.h"
#include "numerics/math_core.h"
#include "symmetry/symmetry_record.h"

namespace quarnel {

namespace {

constexpr float Third = 1.0f / 3.0f;
constexpr float Two_Thirds = 2.0f / 3.0f;

// Centring translations after the origin, by lattice index 1 (P) to 7 (F).
struct Centring_Set {
    // Number of entries of t in use; the origin is not counted, so P has 0 and F has 3.
    int count;
    Vec3 t[3];
};
// Row order must agree with Conventional_Index and Lattice_Letters, since all three are joined by
// index - 1.
constexpr Centring_Set Conventional_Centring[7] = {
    {0, {}},
    {1, {Vec3{{0, 0.5f, 0.5f}}}},
    {1, {Vec3{{0.5f, 0, 0.5f}}}},
    {1, {Vec3{{0.5f, 0.5f, 0}}}},
    {1, {Vec3{{0.5f, 0.5f, 0.5f}}}},
    {2, {Vec3{{Two_Thirds, Third, Third}}, Vec3{{Third, Two_Thirds, Two_Thirds}}}},
    {3, {Vec3{{0.5f, 0.5f, 0}}, Vec3{{0.5f, 0, 0.5f}}, Vec3{{0, 0.5f, 0.5f}}}},
};

// Lattice index 1 to 7 of a conventional letter in either case; 0 otherwise.
int Conventional_Index(char c) {
    switch (c) {
        case 'P':
        case 'p':
            return 1;
        case 'A':
        case 'a':
            return 2;
        case 'B':
        case 'b':
            return 3;
        case 'C':
        case 'c':
            return 4;
        case 'I':
        case 'i':
            return 5;
        case 'R':
        case 'r':
            return 6;
        case 'F':
        case 'f':
            return 7;
        default:
            return 0;
    }
}

// The order of t and v does not matter, because a difference is integral exactly when its negative
// is.
bool Differs_By_Lattice_Vector(const Vec3& t, const Vec3& v) {
    Vec3 d;
    for (int i = 1; i <= 3; ++i) d(i) = t(i) - v(i);
    return Is_Integral_Vector(d);
}

// Relies on the caller having already written the origin into column 1; only the count is cut back
// to it here.
void Fail_With_Origin_Only(char letter_read, std::string_view message) {
    Lattice_Point_Count = 1;
    Lattice_Letter.assign(1, letter_read);
    Set_Symmetry_Error(message);
}

}  // namespace

namespace detail {

IVec3 In_Twelfths(const Vec3& t) {
    IVec3 r;
    for (int i = 1; i <= 3; ++i) {
        // A half becomes 6 and the thirds 4 and 8, so a rounded 0.333 (3.996) still gives 4.
        const float x = std::round(12.0f * t(i));
        // Far or non-finite components become a value that matches no centring translation.
        r(i) = std::abs(x) < 1.0e6f ? static_cast<int>(x) : 1000000;
    }
    return r;
}

// Compares exactly, without folding into the cell: a component of 1 arrives as 12 and does not
// count as 0, so (1, 1/2, 1/2) gives 0 rather than A.
int Centring_Index_Of_Twelfths(const IVec3& t) {
    const auto is = [&t](int a, int b, int c) { return t(1) == a && t(2) == b && t(3) == c; };
    if (is(0, 6, 6)) return 2;
    if (is(6, 0, 6)) return 3;
    if (is(6, 6, 0)) return 4;
    if (is(6, 6, 6)) return 5;
    if (is(8, 4, 4) || is(4, 8, 8)) return 6;
    return 0;
}

}  // namespace detail

void Make_Centring_Vectors(std::string_view Symbol, std::optional<int> N_Centring,
                           const Array<Vec3, 1>* Centring_List) {
    Clear_Symmetry_Error();
    // Stays blank when Symbol is empty or holds only blanks and "-", which then ends in the
    // wrong-symbol error.
    char letter = ' ';
    for (char c : Trimmed(Symbol))
        if (c != ' ' && c != '-') {
            letter = c;
            break;
        }
    // The origin is set before the letter is judged, so every failing exit below finds it in
    // place.
    Lattice_Point_Count = 1;
    Lattice_Translations(1) = Vec3{};

    if (const int index = Conventional_Index(letter); index > 0) {
        const Centring_Set& set = Conventional_Centring[index - 1];
        Lattice_Letter.assign(1, Lattice_Letters[index - 1]);
        Lattice_Index = index;
        Lattice_Point_Count = set.count + 1;
        // Table entries count from 0 and lattice columns from 1, with column 1 taken by the
        // origin, hence j + 2.
        for (int j = 0; j < set.count; ++j) Lattice_Translations(j + 2) = set.t[j];
        return;
    }
    if (letter != 'Z' && letter != 'z' && letter != 'X' && letter != 'x') {
        Fail_With_Origin_Only(letter, std::string("Wrong Lattice Symbol ") + letter);
        return;
    }
    const int n = N_Centring ? *N_Centring : 0;
    // The null test must come before size() is read.
    if (!N_Centring || !Centring_List || n > Centring_List->size()) {
        Fail_With_Origin_Only(letter, "Unconventional Lattice Symbol Z needs centring vectors");
        return;
    }
    // One of the Max_Lattice_Points columns belongs to the origin.
    if (n > Max_Lattice_Points - 1) {
        Fail_With_Origin_Only(letter,
                              "Unconventional Lattice Symbol Z: more than 191 centring "
                              "vectors");
        return;
    }
    Lattice_Letter = "Z";
    Lattice_Index = 8;
    // A zero or negative count passes the checks above and gives the origin alone, as the copy
    // loop then does not run.
    Lattice_Point_Count = std::max(n, 0) + 1;
    for (int j = 1; j <= n; ++j) Lattice_Translations(j + 1) = (*Centring_List)(j);
}

bool Test_Lattice_Vector(const Vec3& V, std::string_view Letter) {
    if (Is_Integral_Vector(V)) return true;
    const std::string_view letter = Trimmed(Letter);
    if (letter.size() != 1) return false;
    const int index = Conventional_Index(letter[0]);
    // P (index 1) has no centring translations, so the integral test above has already settled it.
    if (index > 1) {
        const Centring_Set& set = Conventional_Centring[index - 1];
        for (int j = 0; j < set.count; ++j)
            if (Differs_By_Lattice_Vector(set.t[j], V)) return true;
        return false;
    }
    if (letter[0] == 'Z')
        for (int j = 2; j <= Lattice_Point_Count; ++j)
            if (Differs_By_Lattice_Vector(Lattice_Translations(j), V)) return true;
    return false;
}

void Lattice_Letter_From_Centring(int N_Centring, const Array<Vec3, 1>& Centring_List,
                                  std::string& Letter) {
    // The largest conventional set, that of F, has three translations.
    if (N_Centring >= 4) {
        Letter = "Z";
        return;
    }
    bool raised[7] = {};  // by lattice index - 1: P A B C I R
    for (int k = 1; k <= std::min(N_Centring, Centring_List.size()); ++k) {
        const int index = detail::Centring_Index_Of_Twelfths(detail::In_Twelfths(Centring_List(k)));
        if (index == 0) {
            Letter = "Z";
            return;
        }
        // Flags rather than counts, so duplicates and the second R translation change nothing.
        raised[index - 1] = true;
    }
    // Two different face centrings imply the third: (0, 1/2, 1/2) + (1/2, 0, 1/2) is (1/2, 1/2, 0)
    // up to a lattice vector. A list with only two of them is therefore already F.
    if (raised[1] + raised[2] + raised[3] >= 2) {
        Letter = "F";
        return;
    }
    // With no flag raised, as for an empty list, this remains 1 and the letter is P.
    int last = 1;
    for (int index = 2; index <= 6; ++index)
        if (raised[index - 1]) last = index;
    Letter.assign(1, Lattice_Letters[last - 1]);
}

}  // namespace quarnel
