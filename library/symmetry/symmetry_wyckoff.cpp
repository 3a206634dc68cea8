#include "symmetry/symmetry_wyckoff.h"

#include <algorithm>

#include "numerics/fixed_text.h"
#include "numerics/math_core.h"
#include "numerics/math_predicates.h"
#include "numerics/math_sort.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "symmetry/symmetry_algebra.h"
#include "symmetry/symmetry_texts.h"

namespace quarnel {

namespace {

constexpr std::string_view Site_Letters = "abcdefghijklmnopqrstuvwxyz";
constexpr int Texts_Per_Row = 3;
constexpr int Text_Columns[Texts_Per_Row] = {30, 50, 70};
constexpr int Row_Width = 70 + static_cast<int>(Point_Text_Length) - 1;
constexpr int Min_Orbit_Texts = 48;

// The order in which the sites are listed, last entry first: stored order, or ascending
// number of point texts.
Array<int, 1> Site_Order(const Wyckoff_Record& Wyckoff, int n, bool by_points) {
    Array<int, 1> index(n), key(n);
    for (int i = 1; i <= n; ++i) {
        index(i) = i;
        key(i) = std::clamp(Wyckoff.Sites(i).Num_Points, 0, Max_Site_Points);
    }
    if (by_points) {
        // The listing changes nothing but the unit, so the sort's error state is put back.
        const Scoped_Restore math_error(Math_Error_State);
        SORT(key, n, index);
    }
    return index;
}

void Put(std::string& line, int column, std::string_view text, std::size_t width) {
    line.replace(static_cast<std::size_t>(column - 1), width, Padded(text, width));
}

void Print_Site(int unit, const Wyckoff_Site_Record& site, char letter) {
    const int points = std::clamp(site.Num_Points, 0, Max_Site_Points);
    const int rows = (points + Texts_Per_Row - 1) / Texts_Per_Row;
    for (int r = 0; r < rows; ++r) {
        std::string line(Row_Width, ' ');
        if (r == 0) {
            Put(line, 5, runtime::Format_Text("(i3)", site.Multiplicity), 3);
            Put(line, 15, std::string(1, letter), 12);
        }
        for (int c = 0; c < Texts_Per_Row; ++c)
            Put(line, Text_Columns[c], site.Point_Texts(Texts_Per_Row * r + c + 1),
                Point_Text_Length);
        runtime::Write_Line(unit, Trimmed(line));
    }
    runtime::Write_Line(unit, " ");
}

// Whether the text is one of the first n texts, trailing blanks ignored.
bool Is_Listed(const Array<std::string, 1>& Texts, int n, std::string_view text) {
    for (int k = 1; k <= n; ++k)
        if (Same_Text(Texts(k), text)) return true;
    return false;
}

// The translation reduced into the cell. A component that rounding leaves just below 1 is
// taken as 0: the text writer would write it as 1, and the same position would then be listed
// twice, once with 1 and once with 0.
Vec3 Cell_Translation(const Vec3& t) {
    Vec3 r = Reduce_To_Unit_Cell(t);
    for (int i = 1; i <= 3; ++i)
        if (1.0f - r(i) <= Math_Tolerance) r(i) = 0.0f;
    return r;
}

// The text of the position with matrix W M and translation t.
std::string Image_Text(const IMat3& W, const Mat3& M, const Vec3& t) {
    Mat3 image;
    for (int j = 1; j <= 3; ++j)
        for (int i = 1; i <= 3; ++i)
            image(i, j) = static_cast<float>(W(i, 1)) * M(1, j) +
                          static_cast<float>(W(i, 2)) * M(2, j) +
                          static_cast<float>(W(i, 3)) * M(3, j);
    std::string text;
    Format_Position_Text(image, t, text, Point_Text_Length);
    return text;
}

}  // namespace

void Print_Special_Positions(const Wyckoff_Record& Wyckoff, std::string_view Symbol,
                             std::optional<int> Unit, std::optional<bool> Sort_By_Points) {
    const int n = std::clamp(Wyckoff.Num_Sites, 0, Max_Wyckoff_Sites);
    if (n == 0) return;
    const int unit = Unit.value_or(runtime::Console_Output_Unit);
    const Array<int, 1> index = Site_Order(Wyckoff, n, Sort_By_Points.value_or(false));
    runtime::Write_Line(unit, "");
    runtime::Write_Line(unit,
                        std::string(" => Special Wyckoff Positions for ").append(Trimmed(Symbol)));
    runtime::Write_Line(unit, " ");
    runtime::Write_Line(
        unit,
        "    Multp     Site        Representative Coordinates (centring translations excluded)");
    for (int p = 1; p <= n; ++p)
        Print_Site(unit, Wyckoff.Sites(index(n - p + 1)), Site_Letters[n - p]);
}

void Build_Orbit_Texts(const SpaceGroup_Record& Spg, std::string_view Position_Text, int& N_Texts,
                       Array<std::string, 1>& Texts) {
    const int lattice_points = std::max(Spg.Num_Lattice_Points, 1);
    const int ops = std::min<int>(Spg.Multiplicity / lattice_points, Spg.Operators.extent());
    const int centrings = std::min<int>(Spg.Num_Lattice_Points, Spg.Centring_Vectors.extent());
    if (Texts.extent() < std::max(Min_Orbit_Texts, ops))
        Texts.resize(std::max(Min_Orbit_Texts, ops));
    Texts.fill(std::string());
    N_Texts = 0;
    if (Trimmed(Position_Text).empty()) return;
    N_Texts = 1;
    Set_Text(Texts(1), std::string(Trimmed_Left(Position_Text)), Point_Text_Length);

    // A position with fixed coordinates has a singular matrix, which the reader reports; the
    // texts are built from what it read all the same.
    IMat3 m;
    Vec3 p;
    Parse_Operator_Text(Position_Text, 1, m, &p);
    Clear_Symmetry_Error();
    Mat3 M;
    for (int j = 1; j <= 3; ++j)
        for (int i = 1; i <= 3; ++i) M(i, j) = static_cast<float>(m(i, j));

    for (int e = 2; e <= ops; ++e) {
        const Sym_Operator_Record& op = Spg.Operators(e);
        const Vec3 t = Cell_Translation(Apply_Operator(op, p));
        const std::string text = Image_Text(op.Rotation, M, t);
        bool repeat = Is_Listed(Texts, N_Texts, text);
        for (int L = 2; L <= centrings && !repeat; ++L) {
            Vec3 tc;
            for (int i = 1; i <= 3; ++i) tc(i) = t(i) + Spg.Centring_Vectors(L)(i);
            repeat = Is_Listed(Texts, N_Texts, Image_Text(op.Rotation, M, Cell_Translation(tc)));
        }
        if (repeat) continue;
        Set_Text(Texts(++N_Texts), std::string(Trimmed_Left(text)), Point_Text_Length);
    }
}

}  // namespace quarnel
