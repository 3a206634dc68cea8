// irrevo: the operators of the little group as augmented matrices with translations in
// twenty-fourths of the cell, and the irreducible representations of Zak's construction.
#pragma once

#include <complex>
#include <string>
#include <vector>

#include "irrevo.h"

namespace irrevo {

struct Augmented_Operator {
    IMat3 R = IMat3::identity();
    quarnel::IVec3 t;  // in 1/24 of the cell edges, never reduced
};

// Product (rotation R1 R2, translation R1 t2 + t1) and exact inverse.
Augmented_Operator operator*(const Augmented_Operator& a, const Augmented_Operator& b);
Augmented_Operator Inverse(const Augmented_Operator& a);
Augmented_Operator To_Augmented(const IMat3& R, const Vec3& t);
std::string Augmented_Text(const Augmented_Operator& a, std::size_t length);
// k . (t_a - t_b) in turns.
double K_Phase_Turns(const Vec3& k, const Augmented_Operator& a, const Augmented_Operator& b);

struct Complex_Matrix {
    int dim = 0;
    std::vector<std::complex<double>> v;
    Complex_Matrix() = default;
    explicit Complex_Matrix(int d) : dim(d), v(static_cast<std::size_t>(d * d), 0.0) {}
    std::complex<double>& operator()(int r, int c) {
        return v[static_cast<std::size_t>((r - 1) * dim + c - 1)];
    }
    const std::complex<double>& operator()(int r, int c) const {
        return v[static_cast<std::size_t>((r - 1) * dim + c - 1)];
    }
};

// One irrep: its matrices for the elements at positions 1 .. order (M[0] unused).
struct Zak_Irrep {
    int dim = 1;
    std::vector<Complex_Matrix> M;
};

// Whether k R - k is a vector of the reciprocal lattice of the centred cell named by the
// two-letter lattice symbol.
bool Is_In_Little_Group(const Vec3& k, const IMat3& R, const std::string& lattice_symbol);

// The elements of G_k among the coset representatives of G, in the order of a composition
// series by generators (entry 0 of generator_positions is 1, entry j the position of generator
// j); candidates is the order G_k must have. False when the series cannot be built.
bool Little_Group_Series(const Vec3& k, const quarnel::SpaceGroup_Record& G,
                         std::vector<Augmented_Operator>& elements,
                         std::vector<int>& generator_positions, int& candidates);

// The irreducible representations of the group of `elements` along the series. False when a
// step has an index other than 2 or 3, a conjugate or an intertwining matrix is not found, or
// the squares of the dimensions do not add up to the order.
bool Build_Little_Group_Irreps(const Vec3& k, const std::vector<int>& generator_positions,
                               const std::vector<Augmented_Operator>& elements, int order,
                               std::vector<Zak_Irrep>& irreps);

}  // namespace irrevo
