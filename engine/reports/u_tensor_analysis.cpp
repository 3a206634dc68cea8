// The principal axes of an atom's anisotropic displacement, to the listing after its betas.

#include <algorithm>
#include <cmath>

#include "crystal/cell_conversions.h"
#include "engine/io/listing_fields.h"
#include "engine/reports/atom_blocks_report.h"
#include "engine/storage/data_model.h"
#include "numerics/algebra3d.h"
#include "numerics/math_core.h"
#include "numerics/runtime_format.h"

namespace engine {

// Takes the betas scaled by 10^4 in the order 11, 22, 33, 12, 13, 23. Principal values and
// directions come from diagonalising U in the orthonormal frame; the equivalent factors are formed
// separately from the betas.
void Analyse_U_Tensor(int phase, const std::array<float, 6>& betas) {
    namespace rt = quarnel::runtime;
    if (phase < 1 || phase > NPHT) return;
    const quarnel::Cell_Type& cell = Phase_Flags.Phase_Cell(phase);
    const quarnel::Mat3& M = cell.Cr_Orth_cel;
    constexpr float Two_Pi_Sq = 19.7392088f;
    // beta = 2 pi^2 M^-1 U M^-T in the orthonormal frame, so U = M beta M^T / (2 pi^2); still
    // scaled by 10^4 until the eigenvalues are taken.
    quarnel::Mat3 B{};
    B(1, 1) = betas[0], B(2, 2) = betas[1], B(3, 3) = betas[2];
    B(1, 2) = B(2, 1) = betas[3];
    B(1, 3) = B(3, 1) = betas[4];
    B(2, 3) = B(3, 2) = betas[5];
    quarnel::Mat3 U{};
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
            // Element (i, j) of M beta M^T, summed over both inner indices; the division by 2 pi^2
            // is made term by term.
            float sum = 0.0f;
            for (int k = 1; k <= 3; ++k)
                for (int l = 1; l <= 3; ++l) sum += M(i, k) * B(k, l) / Two_Pi_Sq * M(j, l);
            U(i, j) = sum;
        }
    quarnel::Vec3 lambda{};
    quarnel::Mat3 e{};
    quarnel::Jacobi_Diagonalize_3x3(U, lambda, e);
    // Removes the 10^4 of the input, so 126.0 becomes 0.0126 square angstroms. The eigenvectors do
    // not depend on this scale.
    for (int i = 1; i <= 3; ++i) lambda(i) *= 0.0001f;

    Write_Listing(7, "(/,a)", "    U-Eigen Value (A**2) ----      Eigen vector(Orth. syst.)");
    for (int i = 1; i <= 3; ++i)
        Write_Listing(7, "(5x,f10.5,a,3(1x,f10.5))", lambda(i), "          ----", e(1, i), e(2, i),
                      e(3, i));
    bool positive = true;
    for (int i = 1; i <= 3; ++i)
        if (lambda(i) < 0.0f) {
            positive = false;
            Write_Listing(7, "(/,a)", "   -> Matrix U non-positive definite! ");
        }
    // One third of the trace, which the eigenvalues share, through the routine of every other
    // listing and file.
    quarnel::Vec6 beta{};
    // This route starts from the raw betas again, so it needs the same scaling of its own.
    for (int k = 1; k <= 6; ++k) beta(k) = betas[static_cast<std::size_t>(k - 1)] * 0.0001f;
    const float u_equiv = quarnel::Calc_Ueq(cell, quarnel::Convert_Beta_To_U(beta, cell));
    Write_Listing(7, "(/,a,f8.4)", "    Isotropic temperature factor Uequiv(A**2): ", u_equiv);
    // B = 8 pi^2 U: a u_equiv of 0.01 gives about 0.79.
    Write_Listing(7, "(a,f8.4,/)", "    Isotropic temperature factor Bequiv(A**2): ",
                  8.0f * 9.869604401089358f * u_equiv);
    // A negative eigenvalue has no real square root, so the table of amplitudes is left out; a
    // zero one passes and gives an amplitude of 0.
    if (!positive) return;
    Write_Listing(7, "(a)", "     R.M.S. in ANGSTROMS ------       Angles with A, B, C");
    for (int i = 1; i <= 3; ++i) {
        float angle[3];
        for (int j = 1; j <= 3; ++j) {
            // Column j of M is cell axis j in the orthonormal frame. Its dot product with unit
            // eigenvector i, divided by the axis length, is the cosine of the angle between them.
            // A zero length leaves the cosine at 0, which prints as 90 degrees.
            const float length = cell.Lengths(j);
            float c = 0.0f;
            if (length > 0.0f)
                for (int k = 1; k <= 3; ++k) c += e(k, i) * M(k, j) / length;
            // Rounding can push the cosine of a parallel axis just past 1, outside the domain of
            // the arccosine.
            angle[j - 1] = quarnel::Arccos_Deg(std::clamp(c, -1.0f, 1.0f));
        }
        Write_Listing(7, "(5x,f10.5,a,3(1x,f10.3))", std::sqrt(lambda(i)), "          ----",
                      angle[0], angle[1], angle[2]);
    }
    Write_Listing(7, "(a)", " ");
}

}  // namespace engine
