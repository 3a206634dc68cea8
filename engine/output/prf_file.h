#pragma once
// The calculated-pattern file in block layout (".prf", unit 17): header, observed and calculated
// profile, reflection codes and positions, excluded regions and propagation vectors, read by
// the plotting programs.
//
// Reflection codes (IREFS) carry l + 128, k + 128, h + 128 in bits 0-23, the wavelength in bits
// 24-26 and the phase from bit 27 (phases 9 to 16 as p - 8 with the code negated).

#include <array>
#include <string>

namespace engine {

constexpr int PRF_Unit = 17;

// The first line of every calculated-pattern file: the job title (without a leading "COMM"),
// two blanks, and the cell and space-group symbol of the first phase.
std::string PRF_Title_Line();

// The three values after the wavelengths in the header of pattern n: Zero, SyCos and SySin at
// constant wavelength; for time of flight and energy, Zero plus the resolution file's zero and
// the effective first- and second-order conversion coefficients.
std::array<float, 3> PRF_Shift_Values(int n);

// Writes pattern n on unit 17, which the caller has opened: `nvk_total` propagation vectors of
// the job, `nref` reflections, the zero shift and the largest intensity (which chooses the
// decimals of the intensity blocks).
void Write_PRF_Blocks(int n, int nvk_total, int nref, float zero, float imax);

}  // namespace engine
