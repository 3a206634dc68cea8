// Crystal cell: the cell record, its metric set-up, the metric routines on bare cell parameters
// and the error state of the cell-metrics module.
//
// All reals are single precision and all angles are in degrees. Matrices are indexed (row,
// column) from 1 and stored column by column.
#pragma once

#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "numerics/array.h"
#include "numerics/error_state.h"

namespace quarnel {

// A crystal cell with everything derived from its six parameters. Cartesian frames:
// 'C' (the default): z // c, y in the bc-plane, x = y ^ z (x is then parallel to a*);
// 'A': x // a, y in the ab-plane, z = x ^ y.
struct Cell_Type {
    Vec3 Lengths{};      // a, b, c (angstrom)
    Vec3 Angles{};       // alpha, beta, gamma
    Vec3 Lengths_Std{};  // standard deviations of a, b, c
    Vec3 Angles_Std{};   // standard deviations of the angles
    Vec3 Rec_Lengths{};  // a*, b*, c* (1/angstrom)
    Vec3 Rec_Angles{};   // alpha*, beta*, gamma*
    Mat3 GD{};           // direct metric tensor
    Mat3 GR{};           // reciprocal metric tensor
    Mat3 Cr_Orth_cel{};  // columns: Cartesian components of a, b, c
    Mat3 Orth_Cr_cel{};  // inverse of Cr_Orth_cel
    Mat3 BL_M{};         // Busing-Levy B: Cartesian reciprocal vector = BL_M (h, k, l)
    Mat3 BL_Minv{};      // inverse of BL_M
    float Volume = 0.0f;
    float Rec_Volume = 0.0f;
    std::string Cartesian_Letter = "C";  // one character
};

// Error state of the cell-metrics module.
inline Error_State Metrics_Error_State;
inline bool& Metrics_Error = Metrics_Error_State.Flag;
inline std::string& Metrics_Error_Text = Metrics_Error_State.Text;  // up to 150 characters

void Clear_Metrics_Error();
// Raises the module's error: the flag and the message, cut at 150 characters.
void Set_Metrics_Error(std::string_view text);

// Fills every field of `cell` from the six parameters; angles below 1.0e-5 are taken as 90.
// The standard deviations are kept only when both arrays are given. With a frame letter, its
// first character is stored and 'A' or 'a' selects the A frame. Cells with a length that is not
// positive, an angle not below 180 or angles that span no volume are refused, as are singular
// matrices: " Bad cell parameters ".
void Setup_Cell_Metrics(const Vec3& lengths, const Vec3& angles, Cell_Type& cell,
                        std::optional<std::string_view> cartype = std::nullopt,
                        std::optional<Vec3> std_lengths = std::nullopt,
                        std::optional<Vec3> std_angles = std::nullopt);

// Whether every figure Setup_Cell_Metrics derived for the cell is a finite number (edges and
// reciprocal edges, volumes, metric tensors, the orthonormal and Busing-Levy matrices), the
// volumes and the reciprocal edges above 0 and of full precision. A cell that single precision
// takes but whose metric it cannot hold (an edge of 1e30 gives an a squared beyond it, one of
// 1e13 a volume) makes no distance, angle or reflection.
bool Cell_Metrics_Finite(const Cell_Type& cell);

// The crystal-to-orthonormal matrix of the parameters: the A frame when the letter starts with
// 'A' or 'a', the C frame otherwise.
void Calc_Crystal_To_Orthonormal(const Vec3& lengths, const Vec3& angles, Mat3& cr_orth,
                                 std::optional<std::string_view> cartype = std::nullopt);

// Reciprocal lengths and angles and both volumes of the parameters. Parameters that span no
// volume give zeros and " Bad cell parameters ".
void Calc_Reciprocal_Cell(const Vec3& lengths, const Vec3& angles, Vec3& rec_lengths,
                          Vec3& rec_angles, float& volume, float& rec_volume);

Mat3 Calc_Metric_Tensor(const Vec3& lengths, const Vec3& angles);

// The volume and its standard deviation propagated from those of the parameters. Parameters
// that span no volume give zeros and " Bad cell parameters ".
void Calc_Volume_And_Std(const Vec3& lengths, const Vec3& angles, const Vec3& std_lengths,
                         const Vec3& std_angles, float& volume, float& std_volume);

// The standard deviation of the cell's volume from its stored standard deviations.
float Calc_Volume_Std(const Cell_Type& cell);

namespace cell_detail {

inline constexpr const char* Bad_Cell_Text = " Bad cell parameters ";

// 1 - ca^2 - cb^2 - cg^2 + 2 ca cb cg: the squared volume of the cell of unit edges.
float Unit_Volume_Squared(const Vec3& angles);

// Whether the parameters describe a cell: positive lengths, angles below 180 degrees and a
// positive volume.
bool Is_Possible_Cell(const Vec3& lengths, const Vec3& angles);

inline Vec3 Mat_Vec(const Mat3& m, const Vec3& v) {
    Vec3 r;
    for (int i = 1; i <= 3; ++i) r(i) = m(i, 1) * v(1) + m(i, 2) * v(2) + m(i, 3) * v(3);
    return r;
}

inline Mat3 Mat_Mul(const Mat3& a, const Mat3& b) {
    Mat3 c;
    for (int j = 1; j <= 3; ++j)
        for (int i = 1; i <= 3; ++i)
            c(i, j) = a(i, 1) * b(1, j) + a(i, 2) * b(2, j) + a(i, 3) * b(3, j);
    return c;
}

inline Mat3 Transpose(const Mat3& a) {
    Mat3 t;
    for (int j = 1; j <= 3; ++j)
        for (int i = 1; i <= 3; ++i) t(i, j) = a(j, i);
    return t;
}

inline float Dot(const Vec3& u, const Vec3& v) {
    return u(1) * v(1) + u(2) * v(2) + u(3) * v(3);
}

inline float Norm(const Vec3& v) {
    return std::sqrt(Dot(v, v));
}

inline Vec3 Column(const Mat3& m, int j) {
    return {{m(1, j), m(2, j), m(3, j)}};
}

}  // namespace cell_detail

}  // namespace quarnel
