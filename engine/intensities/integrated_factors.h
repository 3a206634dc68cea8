#pragma once
// The pieces that the agreement factors of single integrated reflections (rfactors_integrated.cpp)
// and of the sets of data type 10 (set_intensities.cpp) share: the multiplier of each reflection
// code, the sums over the included observations and the factors made of them, and the final
// pass's .prf rows, bad-reflection file, Fourier records of a group and closing of the files.

#include <array>
#include <string>
#include <vector>

#include "engine/data/integrated_file.h"
#include "engine/intensities/integrated_intensities.h"
#include "numerics/runtime_units.h"

namespace engine {

// num / den, or 0 where the denominator is empty: a factor whose denominator is empty is 0.
float Factor_Ratio(double num, double den);

// The multiplier of each reflection code of phase P in pattern n: the scale of its code or, for
// a twinned phase, the twin scale times the fraction of the code's domain (the last domain takes
// what the others leave).
class Integrated_Scales {
  public:
    Integrated_Scales(int P, int n);
    float operator()(int code) const;

  private:
    int P_, n_, Nd_;
    float twin_scale_;
    std::array<float, 25> fractions_{};
};

// What the factors of a phase add up over its included observations, in all and apart for the
// fundamental (m) and the satellite (s) reflections, with the points of the live plot.
struct Integrated_Factor_Sums {
    double A1 = 0, A2 = 0, W = 0, A1m = 0, A2m = 0, Wm = 0, A1s = 0, A2s = 0, Ws = 0;
    int points = 0;
};

// The residual of one observation with the variance and weight factor the fit gives it.
struct Integrated_Residual {
    double delta = 0.0, V = 1.0e20;
    float q = 1.0f;
};

// Adds observation i of phase P in pattern n, which the fit includes, against the calculated
// Ic of its group: its point of the live plot (when plot is set), its |F| and F^2 residuals and
// its weighted squares to the sums, its weighted F^2 (of 1 - ratio for flipping ratios) to d's.
// The rating weighs each residual as the fit does.
Integrated_Residual Add_Included_Observation(Integrated_Factor_Sums& sums, Integrated_Phase_Data& d,
                                             int n, int P, int i, double Ic, bool plot, bool flips);

// The factors RF2, RF2w, RF and the chi-square of the sums, kept in d and as the phase's Bragg R.
struct Integrated_Factors {
    float RF2, RF2w, RF, chi2;
};
Integrated_Factors Store_Integrated_Factors(const Integrated_Factor_Sums& sums,
                                            Integrated_Phase_Data& d, int n, int P);

// The factors of the fundamental and of the satellite reflections apart, each 0 while the sum
// of |F| of its kind is not above 1.
struct Satellite_Factors {
    float RF2m = 0, RFm = 0, RF2wm = 0, RF2s = 0, RFs = 0, RF2ws = 0;
};
Satellite_Factors Satellite_Factors_Of(const Integrated_Factor_Sums& sums,
                                       const Integrated_Phase_Data& d);
// Their lines, fundamental then satellite, to the summary and the listing.
void Write_Satellite_Factors(const Satellite_Factors& f);

// The three heading lines of the final pass's factors of pattern n, to the listing and the
// summary.
void Write_Integrated_Factor_Heading(int n);

// One line of the .prf file of integrated intensities.
struct Prf_Entry {
    int h, k, l, iv;
    float s, obs, calc, sig, dif;
    std::string text;
};
// Writes the entries, sorted by sin(theta)/lambda, in the row layout given.
void Write_Prf_Entries(std::vector<Prf_Entry>& entries, const char* row);

// Opens <code>_bad_refl.hkl with its heading: the formula of the calculated intensity and the
// column heads.
void Open_Bad_Reflections_File(const std::string& code, quarnel::runtime::File_Status status,
                               const std::string& formula, const std::string& columns);

// The Fourier record of member j of a group in pattern n: its observed F is r times its
// calculated one, with r the group's ratio of observed to calculated, t its sigma / (2 Fo) and
// sc the member's multiplier times its correction.
Integrated_Fourier_Record Cluster_Fourier_Record(int j, int n, double r, double t, double sc);

// The end of the final pass of phase P in pattern n: the Fourier file merged and closed after the
// last phase (layout 5), the bad-reflection and .prf files closed, and the merged intensities of
// a magnetic phase with MAG_MERGE written.
void Close_Integrated_Final_Files(int n, int P, bool prf, int fou);

}  // namespace engine
