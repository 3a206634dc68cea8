/*
 * Identifies the symmetry class of an operator list by counting its rotations of each kind, and
 * finds the lattice letter and inversion centre from the translations. Where two settings of a
 * point group share the same counts, the first operator of a telling kind is located among
 * reference rotations to choose between them. The lattice derivation depends on its order: pure
 * translations give the letter, the letter sets the current lattice, then inversions and rotation
 * counts complete the result. The symbol lookups are separate table searches, and failures of the
 * derivations go to the module error state.
 */
#include "symmetry/symmetry_pointgroup.h"

#include <algorithm>

#include "numerics/fixed_text.h"
#include "symmetry/symmetry_lattice.h"
#include "symmetry/symmetry_reference.h"
#include "tables/spacegroup_tables.h"

namespace quarnel {

namespace {

// The first five characters of the text after its leading blanks.
std::string_view Name_Field(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return Trimmed(text.substr(first, 5));
}

template <class Names>
int Row_Of_Name(std::string_view text, const Names& names) {
    const std::string_view name = Name_Field(text);
    if (name.empty()) return 0;
    for (int r = 1; r <= names.size(); ++r)
        if (names(r) == name) return r;
    return 0;
}

}  // namespace

int Find_Laue_Index(std::string_view Text) {
    const int row = Row_Of_Name(Text, Laue_Class_Names);
    // Rows 15 and 16 are further spellings of classes 13 and 14, so they fold back onto those
    // numbers.
    return row == 15 ? 13 : row == 16 ? 14 : row;
}

int Find_Point_Group_Index(std::string_view Text) {
    const int row = Row_Of_Name(Text, Point_Group_Names);
    return row == 40 ? 36 : row == 41 ? 39 : row;
}

namespace detail {

void Report_Axes_Rotation_Wrong() {
    Set_Symmetry_Error(" Axes rotation wrong");
}

void Crystal_System_Of_Counts(const Rotation_Kind_Counts& c, int& System, std::string& Letter) {
    // A kind and its inverted form are summed, so proper and improper operators count alike. The
    // order of the tests matters: a hexagonal group also has two three-folds, and the tetragonal
    // group 4 has a single two-fold, so the higher symmetry must be tested first.
    const auto pair = [&c](int k) { return c[k] + c[-k]; };
    if (pair(3) == 8) {
        System = 7, Letter = "c";
    } else if (pair(6) == 2) {
        System = 6, Letter = "h";
    } else if (pair(3) == 2) {
        System = 5, Letter = "h";
    } else if (pair(4) == 2) {
        System = 4, Letter = "t";
    } else if (pair(2) == 3) {
        System = 3, Letter = "o";
    } else if (pair(2) == 1) {
        System = 2, Letter = "m";
    } else {
        System = 1, Letter = "a";
    }
}

}  // namespace detail

namespace {

// The signed reference position, over the range, of the first reduced operator whose rotation
// is of the kind; 0 when there is none or it is not in the range (then with the error state).
int First_Of_Kind(const SpaceGroup_Record& spg, int n, int kind, int first, int last,
                  bool* exists = nullptr) {
    for (int k = 1; k <= n; ++k) {
        const IMat3& r = spg.Operators(k).Rotation;
        if (Classify_Rotation(r) != kind) continue;
        // Set before the lookup, so a caller can tell an absent kind from one that is present but
        // not located; both return 0.
        if (exists) *exists = true;
        int p = 0;
        Find_Ref_Rotation(r, first, last, p);
        return p;
    }
    if (exists) *exists = false;
    return 0;
}

// The two-fold axes of the 6/mmm references: 31, 32, 33 along [110], [100] and [010]; 34, 35,
// 36 along [1-10], [120] and [210]. Any axis of a set tells the setting, whichever the operator
// list happens to give first.
bool Is_Axial_Axis(int p) {
    return p >= 31 && p <= 33;
}
bool Is_Diagonal_Axis(int p) {
    return p >= 34 && p <= 36;
}
// Mirrors normal to a or b are minus the two-folds 4 and 3 of the m-3m references; those normal
// to [110] and [1-10] are minus 13 and 14.
bool Is_Mirror_Normal_To_Axis(int p) {
    return p == -3 || p == -4;
}

struct Laue_And_Point_Group {
    std::string laue, point_group;
};

// Trigonal groups on hexagonal axes: the setting follows from the first two-fold axis or
// mirror, located among the 6/mmm references.
Laue_And_Point_Group Trigonal_On_Hexagonal_Axes(const SpaceGroup_Record& spg, int n,
                                                const detail::Rotation_Kind_Counts& c,
                                                bool acentric) {
    if (acentric && c[2] == 3) {
        if (Is_Diagonal_Axis(First_Of_Kind(spg, n, 2, 25, 36))) return {"-31m", "312"};
        return {"-3m", "32"};
    }
    if (acentric && c[-2] == 3) {
        // Mirrors come back as negative positions, so the sign is turned before the axis test: -34
        // becomes 34, a diagonal axis, and the group is 31m.
        if (Is_Diagonal_Axis(-First_Of_Kind(spg, n, -2, 25, 36))) return {"-31m", "31m"};
        return {"-3m", "3m"};
    }
    if (acentric) return {};
    bool has_mirror = false;
    const int p = First_Of_Kind(spg, n, -2, 25, 36, &has_mirror);
    if (!has_mirror) return {};
    return Is_Diagonal_Axis(-p) ? Laue_And_Point_Group{"-31m", "-31m"}
                                : Laue_And_Point_Group{"-3m", "-3m"};
}

Laue_And_Point_Group Classify_Counts(const SpaceGroup_Record& spg, int n,
                                     const detail::Rotation_Kind_Counts& c) {
    int total = 0;
    // The identity is counted too, so total is the number of reduced operators: group 23 has 1 + 3
    // + 8 = 12.
    for (int x : c.by_code) total += x;
    const bool acentric = spg.Centring == 1;
    const auto pair = [&c](int k) { return c[k] + c[-k]; };
    // With a centre of symmetry the point group equals the Laue class, so the acentric candidate
    // is used only when the group is acentric.
    const auto pick = [acentric](const char* laue, std::string acentric_group) {
        return Laue_And_Point_Group{laue, acentric ? acentric_group : std::string(laue)};
    };

    if (pair(3) == 8) {
        if (total == 12) return pick("m-3", "23");
        if (total == 24) return pick("m-3m", c[4] == 6 ? "432" : c[-4] == 6 ? "-43m" : "");
        return {};
    }
    if (pair(6) == 2) {
        if (total == 6) return pick("6/m", c[6] == 2 ? "6" : c[-6] == 2 ? "-6" : "");
        if (total != 12) return {};
        std::string group;
        // The two settings with a -6 axis have equal counts, so the direction of a two-fold
        // decides between them. Without -6, group 622 shows 7 two-folds, one along the main axis
        // and six across it, while 6mm shows six mirrors.
        if (c[-6] == 2)
            group = Is_Axial_Axis(First_Of_Kind(spg, n, 2, 25, 36)) ? "-62m" : "-6m2";
        else if (c[6] == 2)
            group = c[2] == 7 ? "622" : c[-2] == 6 ? "6mm" : "";
        return pick("6/mmm", group);
    }
    if (pair(3) == 2) {
        if (total == 3) return pick("-3", "3");
        if (total != 6) return {};
        if (spg.Hexagonal) return Trigonal_On_Hexagonal_Axes(spg, n, c, acentric);
        return pick("-3m", c[2] == 3 ? "32" : c[-2] == 3 ? "3m" : "");
    }
    if (pair(4) == 2) {
        if (total == 4) return pick("4/m", c[4] == 2 ? "4" : c[-4] == 2 ? "-4" : "");
        if (total != 8) return {};
        std::string group;
        // Here the direction of a mirror decides between the two -4 settings. Without -4, group
        // 422 shows 5 two-folds, one along the main axis and four across it, while 4mm shows four
        // mirrors.
        if (c[-4] == 2)
            group = Is_Mirror_Normal_To_Axis(First_Of_Kind(spg, n, -2, 1, 24)) ? "-4m2" : "-42m";
        else if (c[4] == 2)
            group = c[2] == 5 ? "422" : c[-2] == 4 ? "4mm" : "";
        return pick("4/mmm", group);
    }
    if (pair(2) == 3) {
        std::string group;
        if (c[2] == 3) {
            group = "222";
        } else if (c[-2] == 2) {
            // The single two-fold names the unique axis: reference 4 lies along a and gives 2mm, 3
            // lies along b and gives m2m, and any other result is read as mm2.
            const int p = First_Of_Kind(spg, n, 2, 1, 24);
            group = p == 4 ? "2mm" : p == 3 ? "m2m" : "mm2";
        }
        return pick("mmm", group);
    }
    if (pair(2) == 1) return pick("2/m", c[2] == 1 ? "2" : c[-2] == 1 ? "m" : "");
    if (total == 1) return pick("-1", "1");
    return {};
}

}  // namespace

void Derive_Laue_And_Point_Group(const SpaceGroup_Record& Spg, std::string& Laue_Class,
                                 std::string& Point_Group) {
    Laue_Class.clear();
    Point_Group.clear();
    Clear_Symmetry_Error();
    const int n = std::min(Spg.Num_Reduced_Ops, Spg.Operators.size());
    if (n <= 0) {
        Set_Symmetry_Error(" No symmetry operators are given");
        return;
    }
    detail::Rotation_Kind_Counts counts;
    for (int k = 1; k <= n; ++k) {
        const int code = Classify_Rotation(Spg.Operators(k).Rotation);
        // One unclassifiable rotation ends the work before a symbol is assigned, so both outputs
        // stay blank as cleared above.
        if (code == 0) {
            Set_Symmetry_Error(" Rotation Not Determined");
            return;
        }
        ++counts[code];
    }
    const Laue_And_Point_Group result = Classify_Counts(Spg, n, counts);
    Laue_Class = result.laue;
    Point_Group = result.point_group;
}

void Lattice_Letter_From_Vectors(int N, const Array<Vec3, 1>& Vectors, std::string& Letter) {
    bool raised[7] = {};  // by lattice index - 1: P A B C I R F
    for (int k = 1; k <= std::min(N, Vectors.size()); ++k)
        if (const int index = detail::Centring_Index_Of_Twelfths(detail::In_Twelfths(Vectors(k))))
            raised[index - 1] = true;
    // Two face centrings imply the third, since (0, 1/2, 1/2) + (1/2, 0, 1/2) = (1/2, 1/2, 0), and
    // all three together are F.
    if (raised[1] + raised[2] + raised[3] >= 2) {
        raised[1] = raised[2] = raised[3] = raised[4] = false;
        raised[6] = true;
    }
    int last = 1;
    for (int index = 2; index <= 7; ++index)
        if (raised[index - 1]) last = index;
    Letter.assign(1, Lattice_Letters[last - 1]);
}

namespace {

constexpr int Max_Pure_Translations = 11;

bool Is_Zero_In_Twelfths(const Vec3& t) {
    return detail::In_Twelfths(t) == IVec3{};
}

}  // namespace

void Derive_Lattice_Type(int& System_Number, int& Centric_Code, int& Lattice_Index_Out, int N_Ops,
                         const Rotation_List& Rotations, const Translation_List& Translations,
                         std::string& Bravais_Symbol, Vec3& Centre, std::string& Letter,
                         std::optional<std::string_view> Given_Letter) {
    System_Number = 0;
    Centric_Code = 1;
    Lattice_Index_Out = 0;
    Bravais_Symbol.clear();
    Centre = Vec3{};
    Letter.clear();
    if (Given_Letter) {
        // A given P counts as no letter at all, so a centring found among the operators can still
        // replace it.
        const std::string_view given = Trimmed(*Given_Letter).substr(0, 1);
        if (given != "P" && given != "p") Letter = given;
    }
    const int n = std::min({N_Ops, Rotations.size(), Translations.size()});
    const IMat3 identity = IMat3::identity();

    // The pure translations, and which conventional centring each one is.
    Vec<Vec3, Max_Pure_Translations> kept;
    int n_pure = 0;
    bool raised[8] = {};  // by lattice index - 1: P A B C I R F Z
    for (int k = 1; k <= n; ++k) {
        if (Rotations(k) != identity || Is_Zero_In_Twelfths(Translations(k))) continue;
        // Translations beyond the capacity are not stored, yet they still raise their flag below
        // and so take part in choosing the letter.
        if (n_pure < Max_Pure_Translations) kept(++n_pure) = Translations(k);
        const int index = detail::Centring_Index_Of_Twelfths(detail::In_Twelfths(Translations(k)));
        // A pure translation that matches no conventional centring raises the last slot, Z, which
        // outranks the others when the letter is chosen.
        raised[index == 0 ? 7 : index - 1] = true;
    }
    if (Letter.empty()) {
        int index = 1;
        if (raised[7]) {
            index = 8;
        } else if (raised[1] + raised[2] + raised[3] >= 2) {
            index = 7;
        } else {
            for (int i = 2; i <= 6; ++i)
                if (raised[i - 1]) index = i;
        }
        Letter.assign(1, Lattice_Letters[index - 1]);
        Lattice_Index_Out = index;
    }
    Array<Vec3, 1> pure(n_pure);
    for (int k = 1; k <= n_pure; ++k) pure(k) = kept(k);
    // The letter must be settled before this call, because it goes in with the vectors to set the
    // current lattice.
    Make_Centring_Vectors(Letter, n_pure, &pure);

    for (int k = 1; k <= n; ++k) {
        const IMat3& r = Rotations(k);
        bool inversion = true;
        for (int i = 0; i < 9; ++i) inversion = inversion && r.m[i] == -identity.m[i];
        // An inversion at the origin settles the code; its images under the centring
        // translations, listed later, are centres too but do not move it off the origin.
        if (!inversion || Centric_Code == 2) continue;
        if (Is_Zero_In_Twelfths(Translations(k))) {
            Centric_Code = 2;
            Centre = Vec3{};
        } else {
            Centric_Code = 0;
            // An inversion with translation t sends x to t - x, which leaves t/2 fixed: t = (1/2,
            // 0, 0) puts the centre at (1/4, 0, 0). Of several centres off the origin, the last
            // one listed stays.
            for (int i = 1; i <= 3; ++i) Centre(i) = 0.5f * Translations(k)(i);
        }
    }

    std::string family;
    // A rotation that cannot be classified leaves both outputs alone, so the number keeps its 0
    // and a blank holds the family's place in the symbol.
    Classify_Crystal_System(n, Rotations, System_Number, family);
    std::string symbol = family.empty() ? std::string(" ") : family.substr(0, 1);
    symbol += Lattice_Index_Out > 0 ? Lattice_Letters[Lattice_Index_Out - 1] : ' ';
    Set_Text(Bravais_Symbol, symbol, Spg_Lattice_Symbol_Length);
}

}  // namespace quarnel
