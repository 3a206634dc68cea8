/*
 * Carries a space group over to a new basis and origin and writes such a change as text.
 * Setting_Change_NonConv checks its input, inverts the basis matrix P to Q, and derives in turn
 * the new lattice, the reduced operators, the centre of symmetry, the full operator list and the
 * symbols. The order matters: Set_New_Lattice must succeed before Store_Operators reads the
 * module's lattice count and translations, and the symbols are built from the finished operator
 * texts. Failures are reported through the module error state.
 */
#include "symmetry/symmetry_settings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "numerics/algebra3d.h"
#include "numerics/fixed_text.h"
#include "numerics/math_core.h"
#include "numerics/math_predicates.h"
#include "numerics/runtime_format.h"
#include "numerics/strings_core.h"
#include "numerics/strings_format.h"
#include "symmetry/symmetry_generators.h"
#include "symmetry/symmetry_genhall.h"
#include "symmetry/symmetry_lattice.h"
#include "symmetry/symmetry_texts.h"
#include "tables/pointgroup_lists.h"

namespace quarnel {

namespace {

// Compared with sums over three components, not with single ones, both for calling a vector null
// and for calling two vectors equal.
constexpr float Null_Sum = 0.0002f;
// Applied to the translation of the inversion, which is twice the position of the centre.
constexpr float Centre_At_Origin_Sum = 0.0006f;

Mat3 Product(const Mat3& a, const Mat3& b) {
    Mat3 c;
    for (int j = 1; j <= 3; ++j)
        for (int i = 1; i <= 3; ++i)
            c(i, j) = a(i, 1) * b(1, j) + a(i, 2) * b(2, j) + a(i, 3) * b(3, j);
    return c;
}

// Treats v as a column, so a matrix passed here must hold the images of the axes in its columns.
Vec3 Apply(const Mat3& a, const Vec3& v) {
    Vec3 w;
    for (int i = 1; i <= 3; ++i) w(i) = a(i, 1) * v(1) + a(i, 2) * v(2) + a(i, 3) * v(3);
    return w;
}

Mat3 Real_Of(const IMat3& r) {
    Mat3 a;
    for (int j = 1; j <= 3; ++j)
        for (int i = 1; i <= 3; ++i) a(i, j) = static_cast<float>(r(i, j));
    return a;
}

// A signed sum, so it measures smallness only when no component is negative. Its callers pass
// vectors that have been through Reduce_To_Unit_Cell; on others, opposite components could cancel.
float Component_Sum(const Vec3& v) {
    return v(1) + v(2) + v(3);
}

// The vectors of a list ordered on their first component, so that the test for a near one
// looks only at those whose first component is near: a cell of m lattice points visits m^3
// grid points, each against a list of up to m vectors.
class Near_Index {
  public:
    // Sorts a copy, so later additions to the caller's list are not seen here unless they are also
    // passed to Add.
    explicit Near_Index(const std::vector<Vec3>& list) : sorted_(list) {
        std::sort(sorted_.begin(), sorted_.end(), First_Less);
    }
    // Some listed vector whose components differ from v by less than Null_Sum in all.
    bool Near(const Vec3& v) const {
        // A near vector's first component is within Null_Sum; the window is twice as wide so
        // that the rounding of its ends cannot leave one out.
        auto it = std::lower_bound(sorted_.begin(), sorted_.end(), v(1) - 2.0f * Null_Sum,
                                   [](const Vec3& w, float x) { return w(1) < x; });
        // For a first component of 0.5 the scan covers 0.4996 to 0.5004 and ends at the first
        // vector beyond, which the sorting makes possible.
        for (; it != sorted_.end() && (*it)(1) <= v(1) + 2.0f * Null_Sum; ++it) {
            const Vec3& w = *it;
            if (std::abs(w(1) - v(1)) + std::abs(w(2) - v(2)) + std::abs(w(3) - v(3)) < Null_Sum)
                return true;
        }
        return false;
    }
    // Inserts at the sorted place, since the binary search in Near needs the order kept after each
    // addition.
    void Add(const Vec3& v) {
        sorted_.insert(std::upper_bound(sorted_.begin(), sorted_.end(), v, First_Less), v);
    }

  private:
    static bool First_Less(const Vec3& a, const Vec3& b) { return a(1) < b(1); }
    std::vector<Vec3> sorted_;
};

}  // namespace

namespace settings_detail {

// Looks at the first two characters only and accepts them both lower case or both upper case. An
// absent convention, a shorter text or mixed case such as "It" selects the other convention.
bool Is_IT_Convention(std::optional<std::string_view> Matrix_Convention) {
    if (!Matrix_Convention) return false;
    const std::string_view head = Matrix_Convention->substr(0, 2);
    return head == "it" || head == "IT";
}

// The result has the new axes in its columns. Without the IT convention they are given in rows:
// a'=a+b is the row (1,1,0) and becomes column 1 here.
Mat3 Basis_Change_Matrix(const Mat3& Transform_Matrix,
                         std::optional<std::string_view> Matrix_Convention) {
    if (Is_IT_Convention(Matrix_Convention)) return Transform_Matrix;
    Mat3 p;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) p(i, j) = Transform_Matrix(j, i);
    return p;
}

// Checked before any arithmetic, because a NaN makes comparisons such as d > 1 false and would
// pass through the later tests unnoticed.
bool Is_Finite_Setting(const Mat3& Transform_Matrix, const Vec3& New_Origin) {
    for (float x : Transform_Matrix.m)
        if (!std::isfinite(x)) return false;
    for (float x : New_Origin)
        if (!std::isfinite(x)) return false;
    return true;
}

// Computes Q (t - (I - R) O), reduced to the unit cell. For an inversion at the old origin and a
// new origin at (1/4,0,0) on the same axes, the shift is 1/2 in x, and -1/2 reduces to 1/2.
Vec3 New_Translation(const Mat3& Q, const IMat3& R, const Vec3& t, const Vec3& New_Origin) {
    Vec3 w;
    for (int i = 1; i <= 3; ++i) {
        float shift = 0.0f;
        for (int j = 1; j <= 3; ++j)
            shift += (static_cast<float>(i == j) - static_cast<float>(R(i, j))) * New_Origin(j);
        w(i) = t(i) - shift;
    }
    return Reduce_To_Unit_Cell(Apply(Q, w));
}

// Read from right to left: P takes new coordinates to the old basis, R acts there, and Q, the
// inverse of P, brings the result back.
Mat3 New_Rotation(const Mat3& Q, const IMat3& R, const Mat3& P) {
    return Product(Product(Q, Real_Of(R)), P);
}

// A group with a centre needs one operator more than the reduced ones, because Set_New_Centre
// reads the inversion from the place right after them: with 4 reduced operators, at least 5 must
// be stored.
bool Is_Complete_Group(const SpaceGroup_Record& g) {
    const int needed = g.Num_Reduced_Ops + (g.Centring == 1 ? 0 : 1);
    return g.Num_Reduced_Ops >= 1 && g.Operators.size() >= needed &&
           g.Operators.size() >= g.Multiplicity &&
           g.Centring_Vectors.size() >= g.Num_Lattice_Points;
}

// Gathers translations of the old lattice as seen in the new cell from three sources: the old
// centring vectors, the old axes and, for a larger cell, a grid of old lattice points. Null
// vectors are dropped. For a'=2a the old a axis gives (1/2,0,0), and the grid then finds nothing
// new.
std::vector<Vec3> Candidate_Lattice_Translations(const SpaceGroup_Record& Source_Group,
                                                 const Mat3& Q, int Grid_Size) {
    std::vector<Vec3> list;
    // Repeats are left to the completion of the centring vectors.
    const int n_points =
        std::min(Source_Group.Num_Lattice_Points, Source_Group.Centring_Vectors.size());
    for (int L = 2; L <= n_points; ++L) {
        const Vec3 v = Reduce_To_Unit_Cell(Apply(Q, Source_Group.Centring_Vectors(L)));
        if (Component_Sum(v) >= Null_Sum) list.push_back(v);
    }
    for (int l = 1; l <= 3; ++l) {
        // Column l of Q is old axis l on the new basis. It becomes a centring vector when the new
        // cell does not have that axis as a whole lattice translation.
        const Vec3 v = Reduce_To_Unit_Cell(Vec3{{Q(1, l), Q(2, l), Q(3, l)}});
        if (Component_Sum(v) >= Null_Sum) list.push_back(v);
    }
    if (Grid_Size <= 1) return list;
    // A cell m times as large holds m - 1 old lattice points besides its origin, so the grid never
    // has to add more than that.
    const std::size_t stop = list.size() + static_cast<std::size_t>(Grid_Size - 1);
    Near_Index listed(list);
    // Q (i, j, k) row by row as Apply forms it, each column's product taken once per index.
    for (int i = 0; i < Grid_Size; ++i) {
        const float fi = static_cast<float>(i);
        const Vec3 qi{{Q(1, 1) * fi, Q(2, 1) * fi, Q(3, 1) * fi}};
        for (int j = 0; j < Grid_Size; ++j) {
            const float fj = static_cast<float>(j);
            const Vec3 qij{{qi(1) + Q(1, 2) * fj, qi(2) + Q(2, 2) * fj, qi(3) + Q(3, 2) * fj}};
            for (int k = 0; k < Grid_Size; ++k) {
                if (i == 0 && j == 0 && k == 0) continue;
                const float fk = static_cast<float>(k);
                const Vec3 v = Reduce_To_Unit_Cell(
                    Vec3{{qij(1) + Q(1, 3) * fk, qij(2) + Q(2, 3) * fk, qij(3) + Q(3, 3) * fk}});
                if (Component_Sum(v) < Null_Sum || listed.Near(v)) continue;
                list.push_back(v);
                // The index holds its own copy, so each vector added to the list must be added
                // here too, or its repeats would be accepted.
                listed.Add(v);
                // Ends the search once enough points are found, which usually spares much of the
                // cubic loop.
                if (list.size() == stop) return list;
            }
        }
    }
    return list;
}

}  // namespace settings_detail

namespace {

using namespace settings_detail;

constexpr std::string_view Routine_Name = "Setting_Change_NonConv";
constexpr std::size_t Origin_Work_Length = 22;
constexpr std::size_t Centre_Work_Length = 40;
constexpr std::size_t Generator_Text_Length = 60;

// Only shortens; a text within the length comes back without padding, so more can be appended to
// it directly.
std::string Cut(std::string text, std::size_t length) {
    if (text.size() > length) text.resize(length);
    return text;
}

// Every x, y, z becomes a, b, c.
void Letters_To_Axes(std::string& text) {
    for (char& c : text) {
        if (c == 'x') c = 'a';
        if (c == 'y') c = 'b';
        if (c == 'z') c = 'c';
    }
}

Mat3 Negated(Mat3 a) {
    for (float& x : a.m) x = -x;
    return a;
}

bool Rotation_Listed(const std::vector<Real_Sym_Operator_Record>& ops, const Mat3& r) {
    for (const Real_Sym_Operator_Record& op : ops)
        if (Matrices_Equal(op.Rotation, r, 3)) return true;
    return false;
}

// The lattice of the new cell from the candidates; false with the error state set when the
// centring vectors cannot be completed or held.
bool Set_New_Lattice(const SpaceGroup_Record& Source_Group, const Mat3& Q, int Grid_Size,
                     std::string& Letter) {
    const std::vector<Vec3> candidates = Candidate_Lattice_Translations(Source_Group, Q, Grid_Size);
    int n = static_cast<int>(candidates.size());
    // A primitive cell may give no candidates at all; the array still gets one element so that it
    // is never empty.
    Array<Vec3, 1> list(std::max(n, 1));
    for (int k = 1; k <= n; ++k) list(k) = candidates[static_cast<std::size_t>(k - 1)];
    Complete_Centring_Vectors(n, list, Letter);
    // Symmetry_Error must be clear on entry, since an error left from earlier would be taken for a
    // failure of this step. The caller clears it at its start.
    if (Symmetry_Error) return false;
    Make_Centring_Vectors(Letter, n, &list);
    return !Symmetry_Error;
}

// The reduced operators on the new basis, identity first; operators whose new rotation is
// listed already are left out.
std::vector<Real_Sym_Operator_Record> New_Reduced_Operators(const SpaceGroup_Record& Source_Group,
                                                            const Mat3& P, const Mat3& Q,
                                                            const Vec3& New_Origin) {
    std::vector<Real_Sym_Operator_Record> ops;
    // Operator 1 is the identity, which no change of basis or origin alters, so it is copied
    // directly and stays free of rounding.
    ops.push_back(
        {Real_Of(Source_Group.Operators(1).Rotation), Source_Group.Operators(1).Translation});
    for (int k = 2; k <= Source_Group.Num_Reduced_Ops; ++k) {
        const Sym_Operator_Record& op = Source_Group.Operators(k);
        const Mat3 r = New_Rotation(Q, op.Rotation, P);
        // Compares rotations only, so of several operators with equal rotations the first is kept
        // with its translation.
        if (Rotation_Listed(ops, r)) continue;
        ops.push_back({r, New_Translation(Q, op.Rotation, op.Translation, New_Origin)});
    }
    return ops;
}

// Centring, Centre_Position and the factor the centre of symmetry gives the multiplicity.
int Set_New_Centre(const SpaceGroup_Record& Source_Group, const Mat3& Q, const Vec3& New_Origin,
                   NonConv_SpaceGroup_Record& Target_Group) {
    Target_Group.Centring = Source_Group.Centring;
    Target_Group.Centre_Position = Source_Group.Centre_Position;
    // Returns before the inversion is looked up, because a group without a centre has none stored
    // after its reduced operators.
    if (Source_Group.Centring == 1) return 1;
    const Sym_Operator_Record& inversion = Source_Group.Operators(Source_Group.Num_Reduced_Ops + 1);
    const Vec3 t = New_Translation(Q, inversion.Rotation, inversion.Translation, New_Origin);
    // An inversion with translation t has its centre at t/2. With t = (1/2,0,0) the centre lies at
    // (1/4,0,0) and Centring becomes 0; a sum within the limit gives 2. Moving the origin can
    // therefore switch a group between the two.
    if (std::abs(t(1)) + std::abs(t(2)) + std::abs(t(3)) <= Centre_At_Origin_Sum) {
        Target_Group.Centring = 2;
        Target_Group.Centre_Position = Vec3{};
    } else {
        Target_Group.Centring = 0;
        for (int i = 1; i <= 3; ++i) Target_Group.Centre_Position(i) = t(i) / 2.0f;
    }
    return 2;
}

// Operators 1 to N_new, their images by the centre of symmetry, the lattice-translated copies
// and all their texts.
void Store_Operators(const std::vector<Real_Sym_Operator_Record>& reduced, int factor,
                     NonConv_SpaceGroup_Record& Target_Group) {
    const int n_new = static_cast<int>(reduced.size());
    Target_Group.Num_Reduced_Ops = n_new;
    // 4 reduced operators, 2 lattice points and a centre give 4 * 2 * 2 = 16. The factor must
    // agree with Centring, as both the loops below and the array sizes rest on it.
    Target_Group.Multiplicity = n_new * Lattice_Point_Count * factor;
    Target_Group.Operators.resize(Target_Group.Multiplicity);
    Target_Group.Operator_Texts.resize(Target_Group.Multiplicity);
    Target_Group.Centring_Vectors.resize(Lattice_Point_Count);
    for (int L = 1; L <= Lattice_Point_Count; ++L)
        Target_Group.Centring_Vectors(L) = Lattice_Translations(L);
    Target_Group.Num_Lattice_Points = Lattice_Point_Count;

    int count = 0;
    for (const Real_Sym_Operator_Record& op : reduced) Target_Group.Operators(++count) = op;
    if (Target_Group.Centring != 1) {
        Vec3 twice_centre;
        for (int i = 1; i <= 3; ++i) twice_centre(i) = 2.0f * Target_Group.Centre_Position(i);
        for (int j = 1; j <= n_new; ++j) {
            const Real_Sym_Operator_Record& op = Target_Group.Operators(j);
            Vec3 t;
            // The inversion through centre c, applied after (R, t), gives (-R, 2c - t).
            for (int i = 1; i <= 3; ++i) t(i) = twice_centre(i) - op.Translation(i);
            Target_Group.Operators(++count) = {Negated(op.Rotation), Reduce_To_Unit_Cell(t)};
        }
    }
    // Fixed before the copies are made, as count goes on rising. The operator j shifted by lattice
    // vector L ends up at (L - 1) * n_base + j: with 8 base operators, j = 3 and L = 2 give place
    // 11.
    const int n_base = count;
    for (int L = 2; L <= Target_Group.Num_Lattice_Points; ++L)
        for (int j = 1; j <= n_base; ++j) {
            const Real_Sym_Operator_Record& op = Target_Group.Operators(j);
            Vec3 t;
            for (int i = 1; i <= 3; ++i)
                t(i) = op.Translation(i) + Target_Group.Centring_Vectors(L)(i);
            Target_Group.Operators(++count) = {op.Rotation, Reduce_To_Unit_Cell(t)};
        }
    for (int i = 1; i <= Target_Group.Multiplicity; ++i)
        Format_Position_Text(Target_Group.Operators(i).Rotation,
                             Target_Group.Operators(i).Translation, Target_Group.Operator_Texts(i),
                             Operator_Text_Length);
}

std::string Prefixed(std::string_view prefix, std::string_view text, std::size_t length) {
    return Fixed_Text(std::string(prefix).append(Trimmed(text)), length);
}

// Number of the target must be set beforehand. Unchanged axes keep the plain symbol, even when the
// origin moves; otherwise "From:" is put in front, followed by the source spelling for a numbered
// group and by the blank-free one for number 0.
void Set_Symbols(const SpaceGroup_Record& Source_Group, const std::string& blank_free_symbol,
                 bool identity, NonConv_SpaceGroup_Record& Target_Group) {
    Target_Group.Hall_Symbol = Prefixed("From:", Source_Group.Hall_Symbol, Spg_Hall_Symbol_Length);
    Target_Group.HM_Symbol = Prefixed("From:", Source_Group.HM_Symbol, Spg_HM_Symbol_Length);
    if (identity)
        Target_Group.HM_Symbol = Fixed_Text(blank_free_symbol, Spg_HM_Symbol_Length);
    else if (Target_Group.Number == 0)
        Target_Group.HM_Symbol = Prefixed("From:", blank_free_symbol, Spg_HM_Symbol_Length);
}

// The lattice symbol, the inversion when it lies off the origin, and one or two of the
// operators. A group of a single operator has no second one to give.
void Set_Gen_Hall_Symbol(int n_new, NonConv_SpaceGroup_Record& Target_Group) {
    std::vector<std::string> texts;
    const std::string& letter = Target_Group.Lattice_Type;
    switch (Target_Group.Centring) {
        case 0:
            texts.push_back(letter);
            // Place n_new + 1 holds the image of the identity by the centre, that is, the
            // inversion with its translation.
            if (n_new + 1 <= Target_Group.Multiplicity)
                texts.push_back(Target_Group.Operator_Texts(n_new + 1));
            break;
        case 1:
            texts.push_back(letter);
            break;
        default:
            texts.push_back("-" + letter);
            break;
    }
    // More than three reduced operators contribute operators 2 and 3, fewer contribute only
    // operator 2. The bound on Multiplicity in the loop keeps the index within the list.
    const int n_ops = n_new > 3 ? 3 : 2;
    for (int k = 2; k <= std::min(n_ops, Target_Group.Multiplicity); ++k)
        texts.push_back(Fixed_Text(Target_Group.Operator_Texts(k), Generator_Text_Length));
    Build_Gen_Hall_Symbol(texts, static_cast<int>(texts.size()), Target_Group.Gen_Hall_Symbol);
}

}  // namespace

void Format_Transformation_Text(const Mat3& Transform_Matrix, const Vec3& New_Origin,
                                std::string& Transform_Text,
                                std::optional<std::string_view> Matrix_Convention,
                                std::size_t Length) {
    // The text needs each new axis as a row, so it is the IT form that is transposed here, the
    // opposite of Basis_Change_Matrix.
    Mat3 rows = Transform_Matrix;
    if (Is_IT_Convention(Matrix_Convention))
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) rows(i, j) = Transform_Matrix(j, i);
    std::string text;
    Format_Position_Text(rows, Vec3{}, text, Length);
    // The first comma separates a' from b' and the last one b' from c'. A text "x+y,y,z" becomes
    // "a'=x+y, b'=y,z", then "a'=x+y, b'=y, c'=z", and with the letters changed "a'=a+b, b'=b,
    // c'=c".
    if (const std::size_t i = text.find(','); i != std::string::npos)
        text = Cut("a'=" + text.substr(0, i + 1) + " b'=" + text.substr(i + 1), Length);
    if (const std::size_t j = text.rfind(','); j != std::string::npos)
        text = Cut(text.substr(0, j + 1) + " c'=" + text.substr(j + 1), Length);
    Letters_To_Axes(text);
    std::string origin;
    Format_Fraction_Vector_2Digit(New_Origin, origin, static_cast<int>(Origin_Work_Length));
    text = std::string(Trimmed(text)) + "  -> Origin: " + std::string(Trimmed(origin));
    Transform_Text = Fixed_Text(text, Length);
}

void Setting_Change_NonConv(const Mat3& Transform_Matrix, const Vec3& New_Origin,
                            const SpaceGroup_Record& Source_Group,
                            NonConv_SpaceGroup_Record& Target_Group,
                            std::optional<std::string_view> Matrix_Convention) {
    // The target is reset first and not filled until the last check has passed, so every error
    // return leaves it in its reset state.
    Reset_SpaceGroup(Target_Group);
    Clear_Symmetry_Error();
    if (!Is_Finite_Setting(Transform_Matrix, New_Origin)) {
        Set_Symmetry_Error(
            std::string("Change of setting holds no numbers on: ").append(Routine_Name));
        return;
    }
    if (!Is_Complete_Group(Source_Group)) {
        Set_Symmetry_Error(std::string("Incomplete space group on: ").append(Routine_Name));
        return;
    }
    std::string text;
    Format_Transformation_Text(Transform_Matrix, New_Origin, text, Matrix_Convention);
    const std::string symbol = Fixed_Text(Remove_Blanks(Source_Group.HM_Symbol), 80);
    const Mat3 P = Basis_Change_Matrix(Transform_Matrix, Matrix_Convention);

    const bool identity = Matrices_Equal(P, Mat3::identity(), 3);
    // The determinant is the same for a matrix and its transpose, so the convention plays no part
    // here.
    const float d = Determinant_3x3(Transform_Matrix);
    text =
        Fixed_Text(std::string(Trimmed(text)) + " det: " + runtime::Format_Text_Whole("(f6.2)", d),
                   Transformation_Text_Length);

    Mat3 Q;
    int fail = 0;
    Invert_3x3_With_Flag(P, Q, fail);
    if (fail != 0) {
        Set_Symmetry_Error(std::string("Inversion Matrix Failed on: ").append(Routine_Name));
        return;
    }
    // The search grid spans the volume ratio of the two cells.
    const long grid = d > 1.0f ? std::lround(d) : 1;
    // Tested before the value is narrowed to int, and it also bounds the grid search, whose work
    // grows with the cube of this number.
    if (grid > Max_Grid_Size) {
        Set_Symmetry_Error(std::string("New cell too large (more than 192 lattice points) on: ")
                               .append(Routine_Name));
        return;
    }
    std::string letter;
    if (!Set_New_Lattice(Source_Group, Q, static_cast<int>(grid), letter)) return;
    Target_Group.Lattice_Type = letter;
    Target_Group.Lattice_Symbol =
        Padded(Source_Group.Lattice_Symbol, 1) + Fixed_Text(letter, Spg_Lattice_Type_Length);

    const std::vector<Real_Sym_Operator_Record> reduced =
        New_Reduced_Operators(Source_Group, P, Q, New_Origin);
    // Must precede Store_Operators, which reads Centring and Centre_Position to form the images by
    // the centre.
    const int factor = Set_New_Centre(Source_Group, Q, New_Origin, Target_Group);
    Store_Operators(reduced, factor, Target_Group);

    Target_Group.Crystal_System = Source_Group.Crystal_System;
    Set_Text(Target_Group.Setting_Type, text, Spg_Setting_Type_Length);
    Target_Group.Bravais_Lattice =
        Fixed_Text(Centring_Descriptions(Lattice_Index), Spg_Bravais_Lattice_Length);
    if (Target_Group.Centring == 1) {
        Target_Group.Centre_Text = "Acentric";
    } else {
        std::string position;
        Format_Fraction_Vector_2Digit(Target_Group.Centre_Position, position,
                                      static_cast<int>(Centre_Work_Length));
        Set_Text(Target_Group.Centre_Text, "Centric, -1 at " + std::string(Trimmed(position)),
                 Spg_Centre_Text_Length);
    }
    // A change of axes or origin leaves the point group and Laue class as they are, so these are
    // copied. Number has to be in place before Set_Symbols tests it.
    Target_Group.Num_Generators = Source_Group.Num_Generators;
    Target_Group.Point_Group = Source_Group.Point_Group;
    Target_Group.Laue_Class = Source_Group.Laue_Class;
    Target_Group.Number = Source_Group.Number;

    Set_Symbols(Source_Group, symbol, identity, Target_Group);
    // Comes last because it draws on the lattice letter, Centring and the operator texts of the
    // finished target.
    Set_Gen_Hall_Symbol(static_cast<int>(reduced.size()), Target_Group);
}

}  // namespace quarnel
