/*
 * Carries the reduced operators of a space group into a new setting as coordinate texts, filters
 * them and generates a group from the survivors. The filtering runs in two passes: the first takes
 * its translation window from the crystal system named in the source, the second from the system
 * that the surviving rotations show. The generator list has a fixed order, centring first, then
 * operators, then the inversion, and the build drops entries from its end. The steps share the
 * module error state, which similar_SG lowers at the start and the lattice search reads. The
 * finished record is named through its Hall symbol and checked against the group which that symbol
 * generates.
 */
#include "symmetry/symmetry_similar.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "numerics/algebra3d.h"
#include "numerics/fixed_text.h"
#include "numerics/math_core.h"
#include "numerics/strings_core.h"
#include "symmetry/symmetry_algebra.h"
#include "symmetry/symmetry_construct.h"
#include "symmetry/symmetry_elements.h"
#include "symmetry/symmetry_generators.h"
#include "symmetry/symmetry_hallderive.h"
#include "symmetry/symmetry_lattice.h"
#include "symmetry/symmetry_pointgroup.h"
#include "symmetry/symmetry_settings.h"
#include "symmetry/symmetry_texts.h"

namespace quarnel {

namespace {

using namespace settings_detail;

constexpr std::string_view Routine_Name = "similar_SG";
constexpr std::size_t Generator_Text_Length = 40;
constexpr std::size_t Element_Work_Length = 40;

// Translation components c in [0, 1) that a crystal system accepts: c <= 0 or lower <= c <=
// upper. The sixths are those of single precision, the precision of the components.
struct Window {
    double lower, upper;
    // Compares without tolerance, both bounds included. Halves takes 0 and exactly 0.5 but refuses
    // 0.25; Sixths takes the whole range between its bounds, so 0.4 passes as well.
    bool Accepts(float c) const {
        const double x = c;
        return x <= 0.0 || (lower <= x && x <= upper);
    }
    bool Accepts(const Vec3& t) const { return Accepts(t(1)) && Accepts(t(2)) && Accepts(t(3)); }
};

constexpr Window Whole{0.0, 1.0};
constexpr Window Halves{0.5, 0.5};
constexpr Window Quarters{0.25, 0.75};
constexpr Window Sixths{static_cast<double>(1.0f / 6.0f), static_cast<double>(5.0f / 6.0f)};

// Works on the name stored in the source record, cut and trimmed so that blank padding does not
// matter; the comparison is case-sensitive. The F lattice gets quarters because orthorhombic
// groups with diamond glides, such as Fdd2, have translations of 1/4. An unknown name falls back
// to Halves.
Window Window_Of_Name(std::string_view system, char letter) {
    const std::string_view name = Trimmed(system.substr(0, Spg_Crystal_System_Length));
    if (name == "Triclinic") return Whole;
    if (name == "Monoclinic") return Halves;
    if (name == "Orthorhombic") return letter == 'F' ? Quarters : Halves;
    if (name == "Tetragonal" || name == "Cubic") return Quarters;
    if (name == "Rhombohedral" || name == "Hexagonal" || name == "Trigonal") return Sixths;
    return Halves;
}

// The same choice by system number, for the second pass. A number outside 1 to 7 gives Whole,
// unlike the Halves of an unknown name, so no translation in [0, 1) is refused then.
Window Window_Of_Number(int system, char letter) {
    switch (system) {
        case 1:
            return Whole;
        case 2:
            return Halves;
        case 3:
            return letter == 'F' ? Quarters : Halves;
        case 4:
        case 7:
            return Quarters;
        case 5:
        case 6:
            return Sixths;
        default:
            return Whole;
    }
}

// Only generators are listed, not all centring vectors. For F the third vector follows from the
// sum (1/2,1/2,0) + (1/2,0,1/2) = (1,1/2,1/2), which is (0,1/2,1/2) in the cell; for R, doubling
// (2/3,1/3,1/3) gives (1/3,2/3,2/3). P and any letter not listed add nothing.
std::vector<std::string> Centring_Generators(char letter) {
    switch (letter) {
        case 'A':
            return {"x,y+1/2,z+1/2"};
        case 'B':
            return {"x+1/2,y,z+1/2"};
        case 'C':
            return {"x+1/2,y+1/2,z"};
        case 'I':
            return {"x+1/2,y+1/2,z+1/2"};
        case 'F':
            return {"x+1/2,y+1/2,z", "x+1/2,y,z+1/2"};
        case 'R':
            return {"x+2/3,y+1/3,z+1/3"};
        default:
            return {};
    }
}

// The lattice letter of the new cell from its candidate translations; false with the error
// state set when they cannot be completed. An unconventional set is named by the conventional
// centrings found among its translations.
bool Search_Lattice_Letter(const SpaceGroup_Record& Source_Group, const Mat3& Q, int Grid_Size,
                           std::string& Letter) {
    const std::vector<Vec3> candidates = Candidate_Lattice_Translations(Source_Group, Q, Grid_Size);
    int n = static_cast<int>(candidates.size());
    // The array keeps at least one element even without candidates; n carries the true count.
    Array<Vec3, 1> list(std::max(n, 1));
    for (int k = 1; k <= n; ++k) list(k) = candidates[static_cast<std::size_t>(k - 1)];
    Complete_Centring_Vectors(n, list, Letter);
    // Relies on similar_SG having lowered the flag beforehand: an error left from an earlier call
    // would end the search here.
    if (Symmetry_Error) return false;
    // Any letter but Z is final. Z marks the unconventional set that still needs a name, which is
    // P when no vectors are left.
    if (Letter != "Z") return true;
    if (n == 0)
        Letter = "P";
    else
        Lattice_Letter_From_Vectors(n, list, Letter);
    return true;
}

// Integral rotation with every entry -1, 0 or 1.
bool Is_Conventional_Rotation(const Mat3& r) {
    // Rounding here only bounds the size of the entries: 2.0 is refused, but 1.4 rounds to 1 and
    // gets through, so the integrality test below is needed too.
    for (float x : r.m)
        if (std::abs(std::lround(x)) > 1) return false;
    return Is_Integral_Matrix(r);
}

// Meant for matrices that passed Is_Conventional_Rotation. Rounding matters because the real
// product may give 0.9999999, which a plain cast would turn into 0.
IMat3 Rounded(const Mat3& r) {
    IMat3 n;
    for (int j = 1; j <= 3; ++j)
        for (int i = 1; i <= 3; ++i) n(i, j) = static_cast<int>(std::lround(r(i, j)));
    return n;
}

std::string Operator_Text(const IMat3& r, const Vec3& t) {
    std::string text;
    Format_Operator_Text(r, t, text, Generator_Text_Length);
    return text;
}

// First pass: the transformed reduced operators of conventional rotation whose translations
// pass the window, appended to the list.
void Add_Transformed_Generators(const SpaceGroup_Record& Source_Group, const Mat3& P, const Mat3& Q,
                                const Vec3& New_Origin, const Window& window,
                                std::vector<std::string>& generators) {
    // Starts after the identity and stops at the reduced operators. The lattice copies and the
    // centric images beyond them are not carried over one by one: the centring generators and
    // Add_Inversion stand for them.
    for (int k = 2; k <= Source_Group.Num_Reduced_Ops; ++k) {
        const Sym_Operator_Record& op = Source_Group.Operators(k);
        const Mat3 r = New_Rotation(Q, op.Rotation, P);
        if (!Is_Conventional_Rotation(r)) continue;
        const Vec3 t = New_Translation(Q, op.Rotation, op.Translation, New_Origin);
        if (window.Accepts(t)) generators.push_back(Operator_Text(Rounded(r), t));
    }
}

// Reads the rotations back from the texts, so the centring generators take part as identity
// rotations. Texts count from 0 and rotations from 1, hence the shift.
int Crystal_System_Of_Texts(const std::vector<std::string>& generators) {
    Rotation_List rotations(std::max(static_cast<int>(generators.size()), 1));
    for (std::size_t k = 0; k < generators.size(); ++k)
        Parse_Operator_Text(generators[k], 1, rotations(static_cast<int>(k) + 1));
    int system = 0;
    std::string family;
    Classify_Crystal_System(static_cast<int>(generators.size()), rotations, system, family);
    return system;
}

bool Contains_Any(std::string_view part, std::string_view letters) {
    return part.find_first_of(letters) != std::string_view::npos;
}

// Whether the coordinate expressions mix the axes that the crystal system keeps apart.
bool Mixes_Axes(std::string_view text, int system) {
    const std::size_t first = text.find(','), last = text.rfind(',');
    if (first == std::string_view::npos) return false;
    const std::string_view x = text.substr(0, first);
    const std::string_view y = text.substr(first, last - first + 1);
    const std::string_view z = text.substr(last);
    if (system >= 1 && system <= 3)
        return Contains_Any(x, "yz") || Contains_Any(y, "xz") || Contains_Any(z, "xy");
    if (system >= 4 && system <= 6)
        return Contains_Any(text.substr(0, last), "z") || Contains_Any(z, "xy");
    return false;
}

// Second pass: drops the texts whose translations fail the window or whose expressions mix
// axes, keeping the order of the others.
void Keep_Conventional_Texts(const Window& window, int system,
                             std::vector<std::string>& generators) {
    std::vector<std::string> kept;
    // The centring texts go through the same filter as the operators: "x+2/3,y+1/3,z+1/3" passes
    // Sixths but not Halves.
    for (const std::string& text : generators) {
        IMat3 r;
        Vec3 t;
        Parse_Operator_Text(text, 1, r, &t);
        if (!window.Accepts(t) || Mixes_Axes(text, system)) continue;
        kept.push_back(text);
    }
    generators = std::move(kept);
}

void Add_Inversion(const SpaceGroup_Record& Source_Group, const Mat3& Q, const Vec3& New_Origin,
                   const std::string& letter, const Window& window,
                   std::vector<std::string>& generators) {
    // A Centring of 1 means no centre of symmetry. Otherwise the inversion is the operator right
    // after the reduced ones, whose presence Is_Complete_Group has checked in similar_SG.
    if (Source_Group.Centring == 1) return;
    const Sym_Operator_Record& inversion = Source_Group.Operators(Source_Group.Num_Reduced_Ops + 1);
    // Only the translation has to be transformed, since Q (-I) P = -I on any basis. It becomes Q
    // (t - 2 origin): with an unchanged basis, t = 0 and the origin at (1/4,0,0), the result is
    // -1/2, reduced to 1/2 along x.
    Vec3 t = New_Translation(Q, inversion.Rotation, inversion.Translation, New_Origin);
    // An inversion shifted by a lattice vector generates the same group with the centring as one
    // at the origin, so it is written as "-x,-y,-z". Without this step, the window could refuse it
    // for its translation alone.
    if (Test_Lattice_Vector(t, letter)) t = Vec3{};
    if (window.Accepts(t)) generators.push_back(Operator_Text(inversion.Rotation, t));
}

// Whether an operator of the group is a pure translation that its lattice does not hold.
bool Has_Foreign_Translation(const SpaceGroup_Record& g) {
    for (int i = 1; i <= g.Multiplicity; ++i) {
        std::string symbol;
        Get_Symmetry_Element(g.Operators(i).Rotation, g.Operators(i).Translation, symbol,
                             Element_Work_Length);
        const std::size_t start = symbol.find_first_not_of(' ');
        // An element symbol that begins with t denotes a pure translation; blank symbols are
        // passed over.
        if (start == std::string::npos || symbol[start] != 't') continue;
        if (!Test_Lattice_Vector(g.Operators(i).Translation, g.Lattice_Type)) return true;
    }
    return false;
}

// Generates the group, dropping the last generator for as long as the group holds a
// translation that is no lattice translation. The construction takes no empty list of
// generators; the identity stands for it.
void Build_Group(std::vector<std::string> generators, SpaceGroup_Record& Target_Group) {
    // Ends at the latest when the list is empty, as each round removes one generator. The
    // inversion, if present, goes first and the centring last; the group of the empty list is
    // accepted without the test.
    for (;;) {
        const int n = static_cast<int>(generators.size());
        Array<std::string, 1> gen(std::max(n, 1));
        // Placeholder for the empty list; the loop below overwrites it as soon as there is one
        // generator.
        gen(1) = "x,y,z";
        for (int k = 1; k <= n; ++k) gen(k) = generators[static_cast<std::size_t>(k - 1)];
        Set_SpaceGroup("  ", Target_Group, &gen, std::max(n, 1), "GEN");
        if (generators.empty() || !Has_Foreign_Translation(Target_Group)) return;
        generators.pop_back();
    }
}

}  // namespace

namespace settings_detail {

void Confirm_Table_Identity(SpaceGroup_Record& Spg) {
    // A record without a table number or without operators claims no table row, so it is left as
    // it is.
    if (Spg.Number <= 0 || Spg.Multiplicity <= 0) return;
    // The comparison changes nothing but the record: the group state and the error state of
    // the caller are put back.
    const Saved_Group_State group_state;
    const Scoped_Restore error(Symmetry_Error_State);
    SpaceGroup_Record row;
    Set_SpaceGroup(Spg.Hall_Symbol, row, nullptr, std::nullopt, "HAL");
    // A Hall symbol that cannot be built counts as a mismatch. The flag has to be read here, while
    // the scope lasts, because leaving the function puts the caller's error state back.
    const bool same = !Symmetry_Error && Is_Same_Group(row, Spg);
    if (!same) {
        Spg.Number = 0;
        Spg.HM_Symbol = "Unknown";
        Spg.Setting_Choice = "User-";
        Derive_Laue_And_Point_Group(Spg, Spg.Laue_Class, Spg.Point_Group);
        // The fresh matrix sets the lower limits in column 1 to 0; the loop sets the upper limits
        // in column 2 to 1.
        Spg.Asym_Unit = Mat<float, 3, 2>{};
        for (int i = 1; i <= 3; ++i) Spg.Asym_Unit(i, 2) = 1.0f;
        Spg.Wyckoff_Info = Wyckoff_Record{};
    }
}

}  // namespace settings_detail

void similar_SG(const Mat3& Transform_Matrix, const Vec3& New_Origin,
                const SpaceGroup_Record& Source_Group, SpaceGroup_Record& Target_Group,
                std::optional<std::string_view> Matrix_Convention,
                std::optional<std::string_view> Imposed_Lattice) {
    // Source_Group must be a different record from Target_Group, because this reset comes before
    // the first read of the source.
    Reset_SpaceGroup(Target_Group);
    Symmetry_Error = false;
    const std::string routine(Routine_Name);
    if (!Is_Finite_Setting(Transform_Matrix, New_Origin)) {
        Set_Symmetry_Error("Change of setting holds no numbers on: " + routine);
        return;
    }
    if (!Is_Complete_Group(Source_Group)) {
        Set_Symmetry_Error("Incomplete space group on: " + routine);
        return;
    }
    std::string text;
    Format_Transformation_Text(Transform_Matrix, New_Origin, text, Matrix_Convention,
                               Similar_Transformation_Text_Length);
    const std::string symbol = Fixed_Text(Remove_Blanks(Source_Group.HM_Symbol), 80);
    const std::string system = Source_Group.Crystal_System;
    const Mat3 P = Basis_Change_Matrix(Transform_Matrix, Matrix_Convention);
    // Truncated, not rounded: a volume ratio just below an integer searches the smaller grid.
    const float d = Determinant_3x3(Transform_Matrix);

    Mat3 Q;
    int fail = 0;
    Invert_3x3_With_Flag(P, Q, fail);
    if (fail != 0) {
        Set_Symmetry_Error("Inversion Matrix Failed on: " + routine);
        return;
    }
    if (d > static_cast<float>(Max_Grid_Size)) {
        Set_Symmetry_Error("New cell too large (more than 192 lattice points) on: " + routine);
        return;
    }
    // A ratio of 2.0 gives a grid of 2 and so at most one extra translation, while 1.9999 gives 1,
    // which adds none. The limit checked above also keeps the conversion to int in range.
    const int grid = d > 1.0f ? static_cast<int>(d) : 1;

    std::string letter;
    // An imposed letter replaces the search and is not compared with the translations of the new
    // cell.
    if (Imposed_Lattice)
        letter = Padded(*Imposed_Lattice, 1);
    else if (!Search_Lattice_Letter(Source_Group, Q, grid, letter))
        return;
    const char letter_char = letter[0];

    std::vector<std::string> generators = Centring_Generators(letter_char);
    Add_Transformed_Generators(Source_Group, P, Q, New_Origin, Window_Of_Name(system, letter_char),
                               generators);
    // Needs the first pass complete, as the system is judged from the operators that survived it,
    // before the inversion joins the list.
    const int new_system = Crystal_System_Of_Texts(generators);
    const Window window = Window_Of_Number(new_system, letter_char);
    Keep_Conventional_Texts(window, new_system, generators);
    Add_Inversion(Source_Group, Q, New_Origin, letter, window, generators);

    Build_Group(std::move(generators), Target_Group);
    std::string from = "From(" + symbol + ")";
    if (Imposed_Lattice) from += " Lat:" + std::string(Trimmed(*Imposed_Lattice));
    // Set before the Hall symbol is derived, so that a symbol found in the table can replace it.
    Set_Text(Target_Group.HM_Symbol, from, Spg_HM_Symbol_Length);
    // A group that could not be built has no operators to name.
    if (Target_Group.Multiplicity > 0) {
        // The order matters: the identity check reads the Hall symbol and table number that the
        // derivation leaves in the record.
        Derive_Hall_Symbol(Target_Group);
        Confirm_Table_Identity(Target_Group);
    }
    Set_Text(Target_Group.Setting_Type, text, Spg_Setting_Type_Length);
}

}  // namespace quarnel
