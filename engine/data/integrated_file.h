#pragma once
// Integrated-intensity files (.int): the reader that fills a pattern's reflection arrays with
// the observations of one phase (single-crystal F^2 or |F|, flipping ratios, F^2 of a powder or
// a twinned crystal, intensities of powder peak clusters), the per-phase statistics that the
// agreement factors divide by, the small per-reflection formulas it evaluates, and the writer
// of the same format. The reader lives here, beside the other reflection files, because the run
// set-up reads it; the cycle's use of the data is in engine/intensities.
//
// Names used elsewhere for what this header declares (name elsewhere: name here):
// - `Integrated_Intensity_Data`: the reflection arrays (`Reflection_Arrays`, `Point_Arrays.IWW`)
//   of the pattern, filled by `Read_Integrated_Intensities`, and `Int_Data`(phase, pattern)
// - `Nref_Int`, `Nobs_Int`, `SumF2`, ..., `Mean_Variance`, `Sxtal_Chi2`, `RF2`, `Max_Dif_Sig`,
//   `Itypdata`, `iPow`, `Lambda`, `UB_mat`, `Ext_Mosaic`, `Nucl_SF` of a phase in a pattern:
//   `Int_Data(phase, pattern).<name>` (iPow also in `Pattern_Block.iPow`)
// - `Nref_Phase`: `Pattern_Block.Phase_Refl_Count`, which the reader sets to `Nref_Int`
// - `polarp`, `polarm`: `Flip_Polarisation_Plus`, `Flip_Polarisation_Minus`
// - `Lambda2_Partner` (the slot of a half-wavelength partner): `Lambda2_Partner_Slot`

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/storage/engine_limits.h"

namespace engine {

// What the reader and the agreement factors keep of one phase in one pattern.
struct Integrated_Phase_Data {
    int Nref_Int = 0, Nobs_Int = 0, Nobs_Main = 0, Nobs_Sat = 0;
    float SumF2 = 0, SumF2w = 0, SumF = 0;
    float SumF_Main = 0, SumF2_Main = 0, SumF2w_Main = 0;
    float SumF_Sat = 0, SumF2_Sat = 0, SumF2w_Sat = 0;
    float SumR_Flip = 0, SumRw_Flip = 0, Mean_Variance = 0;
    // Header of the file.
    float Lambda = 0;
    int Itypdata = 0, iPow = 0, UB_mat = 0, Ext_Mosaic = 0, Nucl_SF = 0;
    std::string Title;
    // Written by the agreement factors: the chi-square of the last pass (it scales the variances
    // of the next one), RF2, and the largest |Dif/sig| of the last report pass.
    float Sxtal_Chi2 = 0, RF2 = 0, Max_Dif_Sig = 0;
    // The other factors of the last pass, for the reports and the tests.
    float RF2w = 0, RF = 0;
};

// Values read with the flipping-ratio data: the polarisation degrees of the two flipper states
// (each taken as 1 below 1.0e-5) and whether the nuclear structure factors are given with the
// reflections (REFS columns 5 and 6). The last file read sets them.
inline float Flip_Polarisation_Plus = 1.0f;
inline float Flip_Polarisation_Minus = 1.0f;
inline bool Flip_Nuclear_Given = false;

// (phase, pattern), entries 0 unused. The table is large (and holds texts): it is allocated
// once, at its first use, as the engine's other fixed blocks are.
using Integrated_Data_Table =
    std::array<std::array<Integrated_Phase_Data, NPATT + 1>, NPHT + 1>;
Integrated_Data_Table& Integrated_Data();

inline Integrated_Phase_Data& Int_Data(int phase, int pattern) {
    return Integrated_Data()[phase][pattern];
}

// Everything back to its start values (a new job).
void Reset_Integrated_Data();

// The first and last slot of phase `phase` in pattern `pattern` (first >= last: the phase's
// reflections are walked from `first` down to `last`); false when the phase has none.
bool Integrated_Phase_Slots(int pattern, int phase, int& first, int& last);
// The slot below every phase of the pattern where the t-th half-wavelength partner goes.
int Lambda2_Partner_Slot(int pattern, int t);

// The packed reflection code of the reflection arrays: h, k, l + 128 in the three low bytes, the
// wavelength 1 in bit 24, the phase from bit 27; phases 1 to 8 positive, 9 to 16 negative with
// the phase number less 8.
std::int32_t Pack_Integrated_Code(int h, int k, int l, int phase);
void Unpack_Integrated_Code(std::int32_t code, int& h, int& k, int& l);

// Becker-Coppens coefficients of a Gaussian or Lorentzian mosaic for c = cos 2theta.
float BC_Gauss_A(float c);
float BC_Gauss_B(float c);
float BC_Lorentz_A(float c);
float BC_Lorentz_B(float c);
// Lorentz, polarisation and absorption factor of a powder peak cluster, s = sin^2 theta.
float Calc_Cluster_LpA(int Jtyp, float C, float K, float muR, float s, float cos_theta);

// The stop of a bad data file: " => File: " file (", line " n when n > 0) to the listing and
// the screen, then the text through Show_Stop_Warning.
[[noreturn]] void Stop_At_File_Line(const std::string& file, int line, std::string_view text);
// The listing lines of a phase's observations once read: threshold, counts, sums, weighting.
void Write_Integrated_Statistics(int pattern, int phase);

// Reads the .int file of phase `phase` in pattern `pattern` (Open_Run_File option 6). Bad files
// stop the run with a message naming the file and, where known, the line.
void Read_Integrated_Intensities(int pattern, int phase);

// Writes the job's <code>.int file with the calculated values of phase `phase` in pattern
// `pattern` as observations. A file of that name that this run did not write is kept as
// <code>.int.bak first.
void Write_Int_File(int phase, int pattern);
// The first lines of an .int file of phase `phase` in pattern `pattern` on an open unit: the
// job title, the format of the reflection lines, the wavelength and data-kind line (with the
// polarisations and the UB matrix when the phase has one).
void Write_Int_File_Head(int unit, int phase, int pattern);

}  // namespace engine
