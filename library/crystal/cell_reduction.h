// Crystal cell: transformation of a cell, the integer matrix between two cells, the primitive
// cell of a centred one, the crystal family of the parameters, the derivatives of the
// crystal-to-orthonormal matrix and the Niggli reduction of a lattice.
//
// A transformation matrix gives the new basis vectors in its rows (a' = M11 a + M12 b + M13 c)
// unless the "IT" convention (columns) is asked for. Result cells are set up in the C frame
// without standard deviations; failures go to `Metrics_Error` and `Metrics_Error_Text`.
//
// Names used elsewhere for what this header declares (name elsewhere: name here):
// - `Niggli_Reduce_Cell` (structure-file formats): `Niggli_Cell_From_Cell`
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "crystal/cell_core.h"
#include "numerics/array.h"

namespace quarnel {

// (A, B, C) = (a.a, b.b, c.c) in the first row, (xi/2, eta/2, zeta/2) = (b.c, a.c, a.b) in the
// second.
using Niggli_Matrix = Mat<float, 2, 3>;
// (A/C, B/C, xi/C, eta/C, zeta/C) of the reduced lattice.
using Niggli_Point = Vec<float, 5>;

// The cell spanned by the rows of m (columns when the mode starts with "IT" or "it"). A
// singular matrix is refused with " Singular transformation matrix".
void Transform_Cell(const Cell_Type& cell, const Mat3& m, Cell_Type& new_cell,
                    std::optional<std::string_view> mode = std::nullopt);

// The first integer matrix with entries from -2 to 2 and determinant 1 (the entries run column
// by column, each upward) that takes the cell to the target parameters within `tol` (summed
// absolute differences of lengths and of angles in degrees). Without one, found is false and
// `trans` holds the last matrix tried.
void Find_Cell_Transformation(const Cell_Type& cell, const Vec3& lengths, const Vec3& angles,
                              Mat3& trans, bool& found, std::optional<float> tol = std::nullopt);

// The primitive cell of the centring named by the first non-blank character (A, B, C, I, R or
// F, either case) and the matrix to it; any other letter copies the cell with the identity.
void Get_Primitive_Cell(std::string_view centring, const Cell_Type& cell, Cell_Type& prim,
                        Mat3& trans);

// The crystal family ("Cubic", ...), its letter ("c", ...) and the crystal system suggested by
// the parameters. Parameters fitting no family give " Error obtaining Crystal Familiy" and blank
// texts. The error state is not cleared on entry.
void Get_Crystal_Family(const Vec3& lengths, const Vec3& angles, std::string& family,
                        std::string& symbol, std::string& system);

// Derivatives of Cr_Orth_cel(i, j) with respect to a, b, c, alpha, beta, gamma (angles per
// radian) into de(i, j, p), in the A frame when the letter starts with 'A' or 'a', else the C
// frame.
void Calc_Orth_Matrix_Derivatives(const Cell_Type& cell, Array<float, 3>& de,
                                  std::optional<std::string_view> cartype = std::nullopt);

// Krivy-Gruber reduction of the lattice in `n`, which receives the last state. On success the
// point, the reduced cell and, with both cell and matrix asked for, the matrix from the input
// lattice to the reduced one (the identity when none with entries from -2 to 2 is found).
void Niggli_Cell_NiggliMat(Niggli_Matrix& n, Niggli_Point* point = nullptr,
                           Cell_Type* cell = nullptr, Mat3* trans = nullptr);

// The six parameters (a, b, c, alpha, beta, gamma) are replaced by the reduced ones.
void Niggli_Reduce_Cell(Vec<float, 6>& params, Niggli_Point* point = nullptr,
                        Cell_Type* cell = nullptr, Mat3* trans = nullptr);

// The parameters are replaced by the reduced ones when no cell is asked for.
void Niggli_Cell_From_Parameters(float& a, float& b, float& c, float& alpha, float& beta,
                                 float& gamma, Niggli_Point* point = nullptr,
                                 Cell_Type* cell = nullptr, Mat3* trans = nullptr);

// The reduced cell goes to `reduced`, or replaces `cell` when none is given.
void Niggli_Cell_From_Cell(Cell_Type& cell, Niggli_Point* point = nullptr,
                           Cell_Type* reduced = nullptr, Mat3* trans = nullptr);

// The reduced cell of the lattice spanned by three Cartesian vectors.
void Niggli_Cell_From_Vectors(const Vec3& u, const Vec3& v, const Vec3& w,
                              Niggli_Point* point = nullptr, Cell_Type* cell = nullptr,
                              Mat3* trans = nullptr);

}  // namespace quarnel
