#pragma once
// The microstructure file of a phase in a pattern refined against an instrumental resolution
// (Res not 0): <code><n><suffix>.mic on unit 29, with its explanatory header, one line per
// listed reflection that splits the observed widths into instrumental and sample parts and the
// sample part into apparent size (Scherrer) and maximum strain, and at the end the phase's
// average size and strain with their spread over the reflections (a measure of anisotropy).
//
// The end-of-run phase block drives it: Open_Microstructure_File after the listing's phase
// header, Add_Microstructure_Line for each reflection it lists, Close_Microstructure_File after
// the last one (which also asks for the directional files of a phase with |Jvi| 5).

#include <vector>

namespace engine {

// The accumulators of one phase block: the sums that Calc_Reflection_Breadths adds to, the
// counts of reflections that gave a size and a strain, and those sizes and strains themselves,
// from which the averages and their spread are formed (a spread from the single-precision sums
// of squares would be mostly rounding for reflections of nearly one size).
struct Microstructure_Sums {
    float Size = 0.0f, Strain = 0.0f, Size2 = 0.0f, Strain2 = 0.0f;
    int Size_Count = 0, Strain_Count = 0;
    std::vector<double> Sizes, Strains;
    bool Open = false;  // the file of the phase block was opened
};

// The header on the open unit 29: the full header for constant wavelength (Uni 0), the one-line
// note for time of flight (Uni 1), nothing otherwise.
void Write_Microstructure_Header(int phase, int pattern);

// The breadths of reflection X of the pattern (its phase from its code): one line on unit 29
// (the resolution-limited line when the observed Gaussian or Lorentzian width is below the
// instrumental one), the size and strain added to the sums. no_size / no_strain become 1 when
// the reflection gives no size / no strain; the caller counts it otherwise. For time-of-flight
// and energy-dispersive patterns only the resolution test is made: a reflection that passes it
// writes nothing and gives both flags 0. The reflection's size and strain, where it gives them,
// also go to *size and *strain.
void Calc_Reflection_Breadths(int pattern, int X, float Icalc, float Iobs, float& sum_size,
                              float& sum_strain, float& sum_size2, float& sum_strain2, int& no_size,
                              int& no_strain, float* size = nullptr, float* strain = nullptr);

// The contribution of reflection X to point `point` of the calculated profile of pattern p:
// the Berar-Baldinozzi factor (constant wavelength, within the asymmetry range) times the
// reflection's intensity term, its normalised shape at the point and its correction, with the
// position, widths and shape of the profile sums. The profile state is left as the shape set
// it. Time of flight: profile functions 9, 10 and 13; any other gives 0.
void Calc_Point_Contribution_CW(int point, int X, int p, float& value);
void Calc_Point_Contribution_TOF(int point, int X, int p, float& value);

// Opens the file of phase n in pattern p through the run-file layer (option 24) and writes its
// header. A file that cannot be opened is named in a message and the phase goes on without it.
void Open_Microstructure_File(int p, int n, Microstructure_Sums& sums);

// The line of reflection X when the phase's profile function in p is 7, 9, 10 or 13.
void Add_Microstructure_Line(int p, int n, int X, float Icalc, float Iobs,
                             Microstructure_Sums& sums);

// The averages (profile function 7 only), the closing of unit 29, and the directional size and
// strain files when |Jvi| of the phase is 5 and reflections gave a size or a strain.
void Close_Microstructure_File(int p, int n, Microstructure_Sums& sums);

}  // namespace engine
