// The agreement factors of one phase in a pattern of integrated intensities, in the three passes
// of a run (cycle, report, final), with the final pass's listing and reflection files.

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

#include "engine/data/integrated_file.h"
#include "engine/intensities/integrated_factors.h"
#include "engine/intensities/integrated_intensities.h"
#include "engine/intensities/integrated_sets.h"
#include "engine/intensities/merge_reflections.h"
#include "engine/io/listing_fields.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"

namespace engine {

namespace rt = quarnel::runtime;

namespace {

// Compares the observed and calculated integrated intensities of one phase and turns the
// differences into agreement factors, messages and files. RFactors_Integrated drives the work: it
// walks the phase's slots downward, adds up calculated intensities until an observation closes the
// group, and passes accepted groups to Add_Included_Observation. Store_Integrated_Factors then
// converts the sums to percentages and leaves them in the phase's Int_Data record. Two values in
// that record link one call to the next: Sxtal_Chi2 can scale the variances of the next
// evaluation, and Max_Dif_Sig from a report pass sets the limit for the bad-reflection list of the
// final pass. The helpers outside the unnamed namespace also serve the patterns made of sets.
constexpr int Listing = 7, Summary = 8, Fourier_Unit = 9, Hkl_Unit = 10, Prf_Unit = 17,
              Bad_Unit = 77;
// Upper limit on the Fourier records written for one group; the members of a longer group past
// this number get no record.
constexpr int Max_Cluster_Records = 256;

// The refined parameters that act on the phase: its atoms' and its own slots in any pattern,
// with the global ones of a job of one phase.
int phase_parameter_count(int ph) {
    const int npar = Run_Controls.Num_Refined_Params;
    if (npar <= 0) return 0;
    // With a single phase every refined parameter counts, including global ones that no slot of
    // the phase refers to, so the slots need not be searched.
    if (Phase_Flags.Nph <= 1) return npar;
    // One flag per parameter number, so a parameter tied to several slots counts once: slots
    // numbered 3, 3 and 5 give 2. A slot with number 0 is not refined and mark passes over it.
    std::vector<char> found(static_cast<std::size_t>(npar) + 1, 0);
    const auto mark = [&](int n) {
        if (n >= 1 && n <= npar) found[n] = 1;
    };
    for (int p = 1; p <= Dimensions.Number_of_Patterns; ++p)
        for (int s = 1; s <= MPAR; ++s) mark(Phase_Pattern_Params.Phase_Param_Numbers(ph, s, p));
    // The atoms of all phases lie one after another in a single list, so those of phase ph begin
    // after the atoms of the phases before it. With 4 and 3 atoms in phases 1 and 2, the first
    // atom of phase 3 is number 8.
    int atom = 0;
    for (int q = 1; q < ph; ++q) atom += Phase_Flags.Nat(q);
    for (int i = 1; i <= Phase_Flags.Nat(ph) && atom < NATS; ++i) {
        ++atom;
        for (int s = 1; s <= NAT_P; ++s) mark(Atom_Arrays.xl_Number(atom, s));
    }
    return static_cast<int>(std::count(found.begin(), found.end(), 1));
}

using Fourier_Record = Integrated_Fourier_Record;

// Flattens the three complex components into six floats, the real part before the imaginary part,
// in the column order of Magnetic_Heads. A slot outside the Mhv store gives six zeros, so listing
// lines keep their full set of columns.
std::array<float, 6> magnetic_vector(int i) {
    std::array<float, 6> v{};
    if (i < 1 || i > Reflection_Arrays.Mhv.extent(2)) return v;
    for (int c = 1; c <= 3; ++c) {
        v[2 * (c - 1)] = Reflection_Arrays.Mhv(c, i).real();
        v[2 * (c - 1) + 1] = Reflection_Arrays.Mhv(c, i).imag();
    }
    return v;
}

// a_j (M'_j - Q_j D) with M'_j = Mhv_j / a_j, Q = GR (s h), D = s h . M'.
std::array<float, 6> interaction_vector(int i, int ph, const float (&H)[3], float s) {
    std::array<float, 6> v{};
    if (i < 1 || i > Reflection_Arrays.Mhv.extent(2)) return v;
    const quarnel::Cell_Type& cell = Phase_Flags.Phase_Cell(ph);
    std::complex<float> M[3], D = 0.0f;
    float Q[3] = {0, 0, 0};
    for (int j = 0; j < 3; ++j) {
        // A cell length of zero gives a zero component here in place of a division by zero.
        const float a = cell.Lengths(j + 1);
        M[j] = a != 0.0f ? Reflection_Arrays.Mhv(j + 1, i) / a : 0.0f;
        D += s * H[j] * M[j];
        for (int k = 0; k < 3; ++k) Q[j] += cell.GR(j + 1, k + 1) * s * H[k];
    }
    // D needs all three components, so its share can be taken off only after the first loop has
    // ended. Multiplying by the cell length undoes the earlier division, which puts these numbers
    // on the same scale as those of magnetic_vector.
    for (int j = 0; j < 3; ++j) {
        const std::complex<float> w = cell.Lengths(j + 1) * (M[j] - Q[j] * D);
        v[2 * j] = w.real();
        v[2 * j + 1] = w.imag();
    }
    return v;
}

// A record the suite's map calculator and the merge read by their words: each value apart from
// the one before it, and one too wide for its field whole (an observed F that filled its
// columns ran into the value before it, a sigma past fourteen columns was asterisks, which the
// merge could not read). The SHELX records (layout 2) keep their format.
template <class... Args>
void write_apart(std::string_view format, const Args&... items) {
    rt::Write_Line(Fourier_Unit, rt::Format_Text_Whole(format, items...));
}

// The absolute value of fou selects the record layout, and a value with no case writes nothing.
// The order of the columns differs between layouts: 1 and 5 put Fc and the phase before Fo, while
// 4 starts with Fo.
void write_fourier(int fou, const std::vector<Fourier_Record>& records, const std::string& marker,
                   bool flips) {
    const std::string M = "    " + marker;
    for (const Fourier_Record& r : records) {
        // Flipping-ratio records arrive with a sigma of 0. In layout 5 they get 1.0e-6, the
        // smallest nonzero value that the f14.6 field can show.
        const float sF = flips && fou == 5 ? 1.0e-6f : r.sF;
        switch (std::abs(fou)) {
            case 1:
                write_apart("(3i5,4f10.4)", r.h, r.k, r.l, r.Fc, r.phase, r.Fo, sF);
                break;
            case 2:
                rt::Write_Formatted(Fourier_Unit, "(3i4,2f8.2)", r.h, r.k, r.l, r.Fo, sF);
                break;
            case 3:
                write_apart("(3i4,3f10.4,f8.5)", r.h, r.k, r.l, r.A, r.B, r.Fo, r.x);
                break;
            case 4:
                write_apart("(3i4,3f12.4,a)", r.h, r.k, r.l, r.Fo, r.Fc, r.phase, M);
                break;
            case 5:
                write_apart("(3i4,5f14.6,a)", r.h, r.k, r.l, r.Fc, r.phase, r.Fo, sF, r.x, M);
                break;
            case 6: {
                // Records hold the phase in degrees, so it goes back to radians for the cosine and
                // sine. An Fo of 10 with a phase of 90 degrees is written as about 0 and 10.
                const float ph = r.phase / 57.29578f;
                write_apart("(3i4,3f14.6,a)", r.h, r.k, r.l, r.Fo * std::cos(ph),
                            r.Fo * std::sin(ph), sF, M);
                break;
            }
            default:
                break;
        }
    }
}

// The items must come in the order phase number, RF2, RF2w, RF, Chi2; each slash in the format
// starts a new line.
constexpr const char* Others_Block =
    "(' => Phase:',i3/' =>    RF2 -factor : ',g10.3/' =>    RF2w-factor : ',g10.3/ ' =>    RF  "
    "-factor : ',g10.3/' =>    Chi2(Intens): ',g10.3)";
// Groups of overlapped reflections are reported without RF, so this format takes one item fewer
// than Others_Block.
constexpr const char* Cluster_Block =
    "(' => Phase:',i3/' =>    RF2 -factor : ',g10.3/' =>    RF2w-factor : ',g10.3/ ' =>    "
    "Chi2(Intens): ',g10.3)";
// Takes the phase number, then RFlip and RFlipW, then RF2 and RF2w under their R(1-Flip) labels,
// and Chi2 last. The RF2 pair fits those labels because the weighted sum for flipping ratios is
// built from Fobs - 1.
constexpr const char* Flip_Block =
    "(' => Phase:',i3/' =>    RFlip-factor      = 100 x      Sum{ |Flipobs-Flipcalc|}   "
    "/Sum{ |Flipobs|}        = ',g11.4/' =>    RFlipW-factor     = 100 x "
    "SQRT(Sum{w|Flipobs-Flipcalc|^2} /Sum{w|Flipobs|^2})     = ',g11.4/"
    "' =>    R(1-Flip)-factor  = 100 x      Sum{ |Flipobs-Flipcalc|}   /Sum{ |1.0-Flipobs|}    "
    "= ',g11.4/"
    "' =>    R(1-Flip)W-factor = 100 x SQRT(Sum{w|Flipobs-Flipcalc|^2} /Sum{w|1.0-Flipobs|^2}) = "
    "',g11.4/"
    "' =>    Chi2(I+/I-)       =           (Sum{w|Flipobs-Flipcalc|^2})/(N-P)                  = "
    "',g11.4)";

// Titles of the twelve numbers that end a listing line: the six of magnetic_vector, then the six
// of interaction_vector.
const char* const Magnetic_Heads =
    "    RMsFx       IMsFx       RMsFy       IMsFy       RMsFz       IMsFz"
    "         RMiVx       IMiVx       RMiVy       IMiVy       RMiVz       IMiVz";

}  // namespace

void Open_Integrated_Final_Files(int n, int P, bool prf, int fou) {
    if (prf) {
        // Engine_Error is cleared first so that the test after the opening reports a failure of
        // this opening and not one left from earlier work.
        Engine_Error = false;
        Open_Run_File(11, n, -P);
        if (Engine_Error) Show_Stop_Warning(Engine_Error_Text, 1);
        std::string title(quarnel::Trimmed(Run_Controls.Job_Title));
        // The prefix is removed only where it begins the title: "COMM Sample" becomes " Sample",
        // while a title with COMM further on stays whole.
        if (title.rfind("COMM", 0) == 0) title = title.substr(4);
        rt::Write_Line(Prf_Unit, title);
        rt::Write_Line(Prf_Unit,
                       " Sinthet/lamb       Gobs        Gcal      Sigma     DIF/Sigma  h   k "
                       "  l   iv        Additional information            ");
    }
    // |Fou| 2 is a SHELX HKLF 3 file: reflection records only.
    if (std::abs(fou) == 1)
        rt::Write_Formatted(Fourier_Unit, "(a,i3,1x,a)", " Phase no.: ", P,
                            quarnel::Fixed_Text(Phase_Flags.Phase_Name(P), 30));
}

int Phase_Parameter_Count(int ph) {
    return phase_parameter_count(ph);
}

// Passes false for flips, so the sigma of each record is written as it stands, in layout 5 too.
void Write_Fourier_Records(int fou, const std::vector<Integrated_Fourier_Record>& records,
                           const std::string& marker) {
    write_fourier(fou, records, marker, false);
}

// Gives 0 for a denominator that is zero, negative or not a number, and for a quotient that is not
// finite. Callers can therefore pass empty sums or a negative number of degrees of freedom without
// a test of their own: 5/0 gives 0, and so does 5/-2.
float Factor_Ratio(double num, double den) {
    return den > 0.0 && std::isfinite(num / den) ? static_cast<float>(num / den) : 0.0f;
}

Integrated_Scales::Integrated_Scales(int P, int n)
    : P_(P),
      n_(n),
      Nd_(std::clamp(Phase_Flags.N_Domains(P), 0, 24)),
      twin_scale_(Phase_Pattern_Params.Phase_Param_Values(P, 1, n)) {
    // With twin domains, one common scale multiplies domain fractions that add up to 1. The slots
    // hold all fractions but the last, which is what remains: for three domains with 0.5 and 0.3
    // in Scale_Slot(2) and Scale_Slot(3), the third gets 0.2.
    if (Nd_ != 0) {
        float sum = 0.0f;
        for (int e = 1; e < Nd_; ++e) {
            fractions_[e] = Phase_Pattern_Params.Phase_Param_Values(P, Scale_Slot(e + 1), n);
            sum += fractions_[e];
        }
        fractions_[Nd_] = 1.0f - sum;
    }
}

// Takes an observation's code and ignores its sign. Without domains, code -3 reads the value in
// Scale_Slot(3). With domains, the code is also limited to the number of domains and picks the
// fraction: a common scale of 2 and a fraction of 0.2 give 0.4.
float Integrated_Scales::operator()(int c) const {
    c = std::clamp(std::abs(c), 0, 24);
    if (Nd_ != 0) return twin_scale_ * fractions_[std::clamp(c, 0, Nd_)];
    return Phase_Pattern_Params.Phase_Param_Values(P_, Scale_Slot(c), n_);
}

// Adds one accepted observation, where Ic is the calculated total of its whole group. The caller
// must zero the three SumF2w sums of d before the first call, since they grow here. The returned
// delta, q and V let the caller form the weighted difference that it lists.
Integrated_Residual Add_Included_Observation(Integrated_Factor_Sums& sums, Integrated_Phase_Data& d,
                                             int n, int P, int i, double Ic, bool plot,
                                             bool flips) {
    const auto& ra = Reflection_Arrays;
    const float Fo = ra.FOBS(i, n);
    const int iv = ra.IHKL(i, n);
    Integrated_Residual r;
    r.delta = Fo - Ic;
    if (plot) {
        ++sums.points;
        if (sums.points <= Point_Arrays.Y.extent(1)) {
            Point_Arrays.Y(sums.points, n) = Fo;
            Point_Arrays.YC(sums.points, n) = static_cast<float>(Ic);
            Point_Arrays.TXV(sums.points, n) =
                ra.REFS(i, refs_column::integrated::Sin_Theta_Lambda, n);
        }
    }
    // The RF term compares square roots and the RF2 term the intensities themselves: Fo 25 and Ic
    // 16 add 1 to A1 and 9 to A2. A negative Fo counts as 0 under the root, and Ic enters by its
    // absolute value.
    const double a1 = std::abs(std::sqrt(std::max(double(Fo), 0.0)) - std::sqrt(std::abs(Ic)));
    const double a2 = std::abs(r.delta);
    // Each term goes into the totals and also into one of two classes: fundamental reflections,
    // with vector number 0, or satellites.
    sums.A1 += a1;
    sums.A2 += a2;
    (iv == 0 ? sums.A1m : sums.A1s) += a1;
    (iv == 0 ? sums.A2m : sums.A2s) += a2;
    float v = 0.0f;
    Observation_Variance(n, P, i, Fo, static_cast<float>(Ic), v, r.q);
    // Sxtal_Chi2 is the value stored at the end of an earlier evaluation. It must stay fixed while
    // observations are being added, or the terms of one sum would carry different weights. With
    // Rmuc above 0.9, a variance of 4 and a stored chi-square of 2.5 give 10.
    if (Pattern_Block.Rmuc(P, n) > 0.9f && d.Sxtal_Chi2 > 0.1f) v *= d.Sxtal_Chi2;
    // The floor keeps a zero variance from dividing the weighted terms by zero.
    r.V = std::max(double(v), 1.0e-10);
    const double w = r.q * r.delta * r.delta / r.V;
    // A flipping ratio of 1 means no difference between the two beam polarisations, so the
    // reference sum measures the distance from 1. An observed ratio of 1.2 contributes 0.04 and
    // not 1.44.
    const double f2 = flips ? double(Fo - 1.0f) * (Fo - 1.0f) : double(Fo) * Fo;
    sums.W += w;
    // The weighted reference sums are built next to the weighted residuals because both depend on
    // the same q and V. The unweighted SumF and SumF2 are merely read when the factors are formed.
    d.SumF2w += static_cast<float>(r.q * f2 / r.V);
    if (iv == 0) {
        sums.Wm += w;
        d.SumF2w_Main += static_cast<float>(r.q * f2 / r.V);
    } else {
        sums.Ws += w;
        d.SumF2w_Sat += static_cast<float>(r.q * f2 / r.V);
    }
    return r;
}

// Call it once, after the last observation: it replaces Sxtal_Chi2, which the variances of the
// running evaluation may still use. The weighted factor is the root of its ratio, so W = 4 against
// SumF2w = 400 gives 10 percent.
Integrated_Factors Store_Integrated_Factors(const Integrated_Factor_Sums& sums,
                                            Integrated_Phase_Data& d, int n, int P) {
    const float RF2 = 100.0f * Factor_Ratio(sums.A2, d.SumF2);
    const float RF2w = 100.0f * std::sqrt(Factor_Ratio(sums.W, d.SumF2w));
    const float RF = 100.0f * Factor_Ratio(sums.A1, d.SumF);
    // Three observations against five parameters give -2, for which Factor_Ratio returns 0. A
    // stored chi-square of 0 fails the 0.1 test in Add_Included_Observation, so the next
    // evaluation leaves its variances unscaled.
    const int dof = d.Nobs_Int - phase_parameter_count(P);
    d.Sxtal_Chi2 = Factor_Ratio(sums.W, static_cast<double>(dof));
    d.RF2 = RF2;
    d.RF2w = RF2w;
    d.RF = RF;
    Pattern_Block.Phase_R_Bragg(P, n) = RF2;
    return {RF2, RF2w, RF, d.Sxtal_Chi2};
}

Satellite_Factors Satellite_Factors_Of(const Integrated_Factor_Sums& sums,
                                       const Integrated_Phase_Data& d) {
    Satellite_Factors f;
    // A class whose sum of F does not exceed 1 is passed over and its three factors keep their
    // initial values, so a nearly empty class does not produce huge percentages.
    if (d.SumF_Main > 1.0f) {
        f.RFm = 100.0f * Factor_Ratio(sums.A1m, d.SumF_Main);
        f.RF2m = 100.0f * Factor_Ratio(sums.A2m, d.SumF2_Main);
        f.RF2wm = 100.0f * std::sqrt(Factor_Ratio(sums.Wm, d.SumF2w_Main));
    }
    if (d.SumF_Sat > 1.0f) {
        f.RFs = 100.0f * Factor_Ratio(sums.A1s, d.SumF_Sat);
        f.RF2s = 100.0f * Factor_Ratio(sums.A2s, d.SumF2_Sat);
        f.RF2ws = 100.0f * std::sqrt(Factor_Ratio(sums.Ws, d.SumF2w_Sat));
    }
    return f;
}

void Write_Satellite_Factors(const Satellite_Factors& f) {
    // Takes the factors in the order RF2, RF, RF2w, which is the order of the printed labels. The
    // satellite label is padded to the length of the other so that the numbers line up.
    const auto three = [&](const char* what, float a, float b, float c) {
        for (int unit : {Summary, Listing}) {
            rt::Write_Formatted(unit, "(a,g10.3)",
                                std::string(" =>    RF2 - ") + what + " reflections: ", a);
            rt::Write_Formatted(unit, "(a,g10.3)",
                                std::string(" =>    RF  - ") + what + " reflections: ", b);
            rt::Write_Formatted(unit, "(a,g10.3)",
                                std::string(" =>    RF2w- ") + what + " reflections: ", c);
        }
    };
    three("fundamental", f.RF2m, f.RFm, f.RF2wm);
    three("satellite  ", f.RF2s, f.RFs, f.RF2ws);
}

void Write_Integrated_Factor_Heading(int n) {
    const std::string dashes = "     -----------------------------------------------------";
    const std::string head =
        rt::Format_Text("(a,i3)", "     R-Factors and Chi2 for Integrated Intensity Pattern #", n);
    for (int unit : {Listing, Summary}) {
        rt::Write_Line(unit, dashes);
        rt::Write_Line(unit, head);
        rt::Write_Line(unit, dashes);
    }
}

// Sorts the caller's vector in place by s. The sort is stable, so reflections with equal s stay in
// the order in which they were listed. The row format must take five reals, four integers and a
// text.
void Write_Prf_Entries(std::vector<Prf_Entry>& entries, const char* row) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Prf_Entry& a, const Prf_Entry& b) { return a.s < b.s; });
    for (const Prf_Entry& e : entries)
        Write_Listing(Prf_Unit, row, e.s, e.obs, e.calc, e.sig, e.dif, e.h, e.k, e.l, e.iv,
                      std::string(quarnel::Trimmed(e.text)));
}

// Leaves the unit open for the caller's lines; Close_Integrated_Final_Files closes it. The formula
// and column titles are passed in because the two kinds of pattern list different quantities.
void Open_Bad_Reflections_File(const std::string& code, rt::File_Status status,
                               const std::string& formula, const std::string& columns) {
    rt::Open_Unit(Bad_Unit, code + "_bad_refl.hkl", {status, rt::File_Action::Write});
    rt::Write_Line(Bad_Unit, "  LIST OF REFLECTIONS WITH DELTA/SIGMA > 0.60*max(DELTA/SIGMA)");
    rt::Write_Line(Bad_Unit, "  ------------------------------------------------------------");
    rt::Write_Line(Bad_Unit, "  => ZID-file:" + code + ".zid");
    rt::Write_Line(Bad_Unit, formula);
    rt::Write_Line(Bad_Unit, columns);
}

// Shares a group's observed intensity among its members in proportion to their calculated values:
// every member has the same ratio r of observed to calculated F. If a group observed at 90 was
// calculated at 40, r is 1.5, and a member with F2 = 16 gets Fc = 4 and Fo = 6.
Integrated_Fourier_Record Cluster_Fourier_Record(int j, int n, double r, double t, double sc) {
    const auto& ra = Reflection_Arrays;
    int h = 0, k = 0, l = 0;
    Unpack_Integrated_Code(ra.IREFS(j, n), h, k, l);
    const float Fc = std::sqrt(std::max(ra.FF(j, n), 0.0f));
    const float Fo = static_cast<float>(r * Fc);
    // Sigma is at least a thousandth of Fo. With t = 0.05, r = 1.5 and sc = 0.5 it is 0.15; with
    // sc = 0 only the floor applies, which avoids the division.
    const float sF =
        std::max(0.001f * Fo, sc != 0.0 ? static_cast<float>(std::abs(t * r / sc)) : 0.0f);
    const float phase = ra.FHASEN(j, n) * 57.29578f;
    return {h,
            k,
            l,
            Fc,
            phase,
            Fo,
            sF,
            ra.ASFA(j, n),
            ra.BSFA(j, n),
            ra.REFS(j, refs_column::integrated::Sin_Theta_Lambda, n)};
}

void Close_Integrated_Final_Files(int n, int P, bool prf, int fou) {
    // In layout 5 the records of successive phases go to one unit, so merging waits for the last
    // phase. The merge is handed the unit number and has to run before the unit is closed.
    if (fou == 5 && Run_Controls.Cry != 0 && P == Phase_Flags.Nph &&
        rt::Unit_Is_Open(Fourier_Unit)) {
        Merge_Reflections(Fourier_Unit, 1);
        rt::Close_Unit(Fourier_Unit);
    }
    if (rt::Unit_Is_Open(Bad_Unit)) rt::Close_Unit(Bad_Unit);
    if (prf) rt::Close_Unit(Prf_Unit);
    const int jbt = std::abs(Phase_Flags.Jbt(P));
    if ((jbt == 1 || jbt == 5) && Phase_Flags.Mag_Merge(P)) {
        float rf = 0.0f;
        Write_Merged_Intensities(n, P, rf);
    }
}

// Option 0 is the report after a cycle and option 1 the final pass with its files; another value
// still computes and stores the factors but prints none of them. The result is the chi-square of
// the phase.
float RFactors_Integrated(int pat, int ph, int option, int cycle) {
    auto& ra = Reflection_Arrays;
    auto& pb = Pattern_Block;
    const auto& pf = Phase_Flags;
    const auto& rc = Run_Controls;
    const int n = pat, P = ph;
    Integrated_Phase_Data& d = Int_Data(P, n);
    const bool final_pass = option == 1, report = option == 0;
    const bool flips = d.Itypdata == 2;
    const bool clusters = std::abs(d.iPow) >= 2;
    const bool vectors = pf.Nvk(P) != 0;
    const int fou = pb.Fou(n);
    const bool prf = final_pass && pb.Prf(n) != 0;
    const std::string code(quarnel::Trimmed(Run_File_Names(0)));

    const Integrated_Scales scale_of(P, n);
    const float c35 = Phase_Pattern_Params.Phase_Param_Values(P, phase_slot::Lamb1_2, n);
    // A refined half-wavelength coefficient switches the contribution on even while its value is
    // 0; a fixed one must exceed 1.0e-4.
    const bool half =
        Phase_Pattern_Params.Phase_Param_Numbers(P, phase_slot::Lamb1_2, n) != 0 || c35 > 1.0e-4f;

    // These sums are rebuilt with the weights of this call. Without the reset they would grow from
    // cycle to cycle and RF2w would shrink.
    d.SumF2w = d.SumF2w_Main = d.SumF2w_Sat = 0.0f;
    Integrated_Factor_Sums sums;
    double Ic = 0.0;
    int first_member = 0, t = 0;
    // Reset in the report pass alone, because the final pass reads the largest difference as a
    // limit while it is still writing lines.
    if (report) d.Max_Dif_Sig = 0.0f;
    const bool plot = pb.Ls2(n) == 4 && pb.Ipr(n) >= 0;
    std::vector<Prf_Entry> entries;
    std::vector<Fourier_Record> records;

    if (final_pass) {
        Open_Integrated_Final_Files(n, P, prf, fou);
        if (d.iPow == 2) {
            rt::Write_Line(Listing, " => Ical= scale*j*LP*Corr*F2  (C.W.)");
            rt::Write_Line(Listing,
                           std::string("   h   k   l ivk   Mult       Iobs         Ical       "
                                       "Ical(mag)      Dif/sig        F2cal(Nuc+Mag)        jLP  "
                                       "   Sinthet/lamb") +
                               Magnetic_Heads);
        } else if (d.iPow == -2) {
            rt::Write_Line(Listing, " => Ical=  j*F2  (T.O.F.)");
            rt::Write_Line(Listing,
                           std::string("   h   k   l ivk   Mult       Iobs         Ical       "
                                       "Ical(mag)      Dif/sig        F2cal(Nuc+Mag)        j    "
                                       "  Sinthet/lamb") +
                               Magnetic_Heads);
        } else if (flips) {
            rt::Write_Line(Listing, " => Flipping Ratios (I+/I-):");
            rt::Write_Line(Listing,
                           "   h   k   l ivk   cod  (I+/I-)obs  (I+/I-)cal    Dif/sig      "
                           "Nucl(A)     Nucl(B)      Mag(A)      Mag(B)   Extinction(y)     "
                           "Sinthet/lamb    q2=sin^2(alpha)");
            if (pb.Hkl(n) == 2) {
                Engine_Error = false;
                if (!rt::Unit_Is_Open(Hkl_Unit)) Open_Run_File(8, n, 1);
                if (!Engine_Error) {
                    rt::Write_Line(Hkl_Unit, " => Flipping Ratios (I+/I-):");
                    rt::Write_Line(Hkl_Unit,
                                   "   h   k   l   cod  (I+/I-)obs  (I+/I-)cal    Dif/sig      "
                                   "Nucl(A)     Nucl(B)      Mag(A)      Mag(B)   Extinction(y)  "
                                   "   Sinthet/lamb    q2=sin^2(alpha)");
                }
            }
        } else {
            rt::Write_Line(Listing, " => F2cal= scale*Corr*F2");
            rt::Write_Line(Listing,
                           std::string("   h   k   l ivk   cod      F2obs         F2cal      "
                                       "F2cal(mag)     Dif/sig   Extinction(y)      Sinthet/lamb "
                                       " Lambda/2-Contr") +
                               Magnetic_Heads);
        }
        // With Cry equal to 4 the observations are overwritten by calculated values below, so
        // there are no differences worth listing.
        if (rc.Cry != 4)
            Open_Bad_Reflections_File(
                code, rt::File_Status::Replace, "  => F2cal= scale*Corr*F2",
                "   h   k   l ivk   cod      F2obs         F2cal       Dif/sig   ");
    }

    int first = 0, last = 0;
    const bool any = Integrated_Phase_Slots(n, P, first, last);
    // Slots are visited from the highest index down, and a group's members come before the
    // observation that closes it. For iPow not 0, observations of -1, -1 and 50 with calculated
    // values 10, 15 and 20 form one group, in which 45 is compared with 50.
    for (int i = first; any && i >= last; --i) {
        int h = 0, k = 0, l = 0;
        Unpack_Integrated_Code(ra.IREFS(i, n), h, k, l);
        const int iv = ra.IHKL(i, n);
        float H[3] = {float(h), float(k), float(l)};
        // Only the vector H moves by the propagation vector; the listed h, k, l stay the integers
        // of the fundamental reflection.
        if (iv > 0)
            for (int c = 0; c < 3; ++c) H[c] += pf.Kvec_Values(P, c + 1, iv);
        const int cod = ra.ICOD(i, n);
        float s = scale_of(cod);
        std::string marker = "     ";
        double Icalc = 0.0, L2 = 0.0, mag = 0.0;
        // Code 0 excludes an observation unless a half-wavelength contribution is present. In that
        // case its intensity is still calculated, with the scale number from IWW, but the code
        // keeps it out of the sums further down.
        const bool excluded_code = cod == 0 && !half;
        if (cod == 0 && half) s = scale_of(Point_Arrays.IWW(i, n));
        if (excluded_code) {
            marker = " Excl";
        } else {
            if (half) {
                // Counts the observations in the order of the walk, since the partner's slot is
                // looked up by this number. It must advance even when no partner is found, or all
                // later observations would get the wrong one.
                ++t;
                const int j = Lambda2_Partner_Slot(n, t);
                if (j >= 1) L2 = double(s) * c35 * ra.CORR(j, n) * ra.FF(j, n);
            }
            // For flipping ratios FF already holds the calculated ratio, so neither the scale nor
            // the correction is applied to it.
            const float corr = flips ? 1.0f : ra.CORR(i, n);
            Icalc = (flips ? 1.0 : double(s)) * corr * ra.FF(i, n) + L2;
            mag = double(s) * Magnetic_Store(i, n) * corr;
        }
        if (rc.Cry == 4 && !excluded_code) ra.FOBS(i, n) = static_cast<float>(Icalc);
        Ic += Icalc;
        const auto mvec = magnetic_vector(i);
        const auto ivec =
            interaction_vector(i, P, H, ra.REFS(i, refs_column::integrated::Sin_Theta_Lambda, n));
        // A negative observation marks a member of a group that is still open, and its calculated
        // value stays in Ic. This holds for iPow other than 0; for iPow 0 a negative value is
        // treated as an ordinary observation.
        if (ra.FOBS(i, n) < 0.0f && d.iPow != 0) {
            if (first_member == 0) first_member = i;
            if (final_pass) {
                const std::string extra(quarnel::Trimmed(ra.extraSXinfo(i, n)));
                if (std::abs(d.iPow) == 2)
                    Write_Listing(
                        Listing,
                        "(4i4,i6,13x,f13.4,f14.4,20x,2f14.4,f14.5,2x,6f12.5,2x,6f12.5,2x,a)", h, k,
                        l, iv, ra.MLT(i, n), float(Icalc), float(mag), ra.FF(i, n), ra.CORR(i, n),
                        ra.REFS(i, refs_column::integrated::Sin_Theta_Lambda, n), mvec, ivec,
                        "  " + extra);
                else
                    Write_Listing(
                        Listing,
                        "(4i4,i6,13x,f13.4,f14.4,14x,f12.5,a,2f14.5,2x,6f12.5,2x,6f12.5,2x,a)", h,
                        k, l, iv, cod, float(Icalc), float(mag), ra.CORR(i, n), marker,
                        ra.REFS(i, refs_column::integrated::Sin_Theta_Lambda, n), float(L2), mvec,
                        ivec, "  " + extra);
            }
            continue;
        }
        const float Fo = ra.FOBS(i, n), sig = ra.SIGM(i, n);
        Integrated_Residual res;
        marker = " Excl";
        // An observation that fails this test stays out of the sums but is still listed, marked
        // Excl. With Rmub = 3 and sigma = 4, an Fo of 10 lies below 12 and is left out.
        if (Fo >= pb.Rmub(P, n) * sig && cod != 0) {
            res = Add_Included_Observation(sums, d, n, P, i, Ic, plot, flips);
            marker = "     ";
        }
        // The sign shows whether the observation lies above or below the calculation; for an
        // accepted one, the square is the term that was added to the weighted sum.
        float dif = static_cast<float>(std::sqrt(res.q / res.V) * res.delta);
        if (report && std::abs(dif) > d.Max_Dif_Sig) d.Max_Dif_Sig = std::abs(dif);
        if (final_pass) {
            if (prf && marker == "     ")
                entries.push_back(
                    {h, k, l, iv, ra.REFS(i, refs_column::integrated::Sin_Theta_Lambda, n), Fo,
                     flips ? ra.FF(i, n) : static_cast<float>(Ic), sig, dif,
                     quarnel::Fixed_Text(quarnel::Trimmed("  " + std::string(quarnel::Trimmed(
                                                                     ra.extraSXinfo(i, n)))),
                                         60)});
            bool bad_line = false;
            // The patterns of overlapped reflections take two lines here: the closing reflection's
            // own calculated values, then the observed and calculated totals of the group with the
            // difference.
            if (d.iPow == 1) {
                Write_Listing(Listing,
                              "(4i4,i6,13x,f13.4,f14.4,14x,f12.5,a,2f14.5,2x,6f12.5,2x,6f12.5)", h,
                              k, l, iv, cod, float(Icalc), float(mag), ra.CORR(i, n), marker,
                              ra.REFS(i, refs_column::integrated::Sin_Theta_Lambda, n), float(L2),
                              mvec, ivec);
                Write_Listing(Listing, "(22x,2f13.4,14x,f14.4)", Fo, float(Ic), dif);
            } else if (std::abs(d.iPow) == 2) {
                Write_Listing(
                    Listing, "(4i4,i6,13x,f13.4,f14.4,20x,2f14.4,f14.5,2x,6f12.5,2x,6f12.5)", h, k,
                    l, iv, ra.MLT(i, n), float(Icalc), float(mag), ra.FF(i, n), ra.CORR(i, n),
                    ra.REFS(i, refs_column::integrated::Sin_Theta_Lambda, n), mvec, ivec);
                Write_Listing(Listing, "(22x,2f13.4,14x,f14.4,a)", Fo, float(Ic), dif, marker);
            } else if (flips) {
                // For flipping ratios the listed difference is divided by the plain sigma and
                // replaces the weighted one; a sigma of 0 gives 0.
                dif = sig != 0.0f ? (Fo - ra.FF(i, n)) / sig : 0.0f;
                Write_Listing(
                    Listing, "(4i4,i6,9f12.4,a,2f14.5)", h, k, l, iv, cod, Fo, ra.FF(i, n), dif,
                    ra.GGI(i, n), ra.CCI(i, n), ra.ASFA(i, n), ra.BSFA(i, n), ra.CORR(i, n), marker,
                    ra.REFS(i, refs_column::integrated::Sin_Theta_Lambda, n), ra.GAM(i, n));
                if (pb.Hkl(n) == 2 && rt::Unit_Is_Open(Hkl_Unit))
                    Write_Listing(Hkl_Unit, "(3i4,i6,9f12.4,a,2f14.5)", h, k, l, cod, Fo,
                                  ra.FF(i, n), dif, ra.GGI(i, n), ra.CCI(i, n), ra.ASFA(i, n),
                                  ra.BSFA(i, n), ra.CORR(i, n), marker,
                                  ra.REFS(i, refs_column::integrated::Sin_Theta_Lambda, n),
                                  ra.GAM(i, n));
                bad_line = true;
            } else {
                Write_Listing(Listing, "(4i4,i6,2f13.4,2f14.4,f12.5,a,2f14.5,2x,6f12.5,2x,6f12.5)",
                              h, k, l, iv, cod, Fo, float(Icalc), float(mag), dif, ra.CORR(i, n),
                              marker, ra.REFS(i, refs_column::integrated::Sin_Theta_Lambda, n),
                              float(L2), mvec, ivec);
                bad_line = true;
            }
            // The limit comes from the last report pass: with a largest difference of 5, lines
            // beyond 3 in absolute value are copied to the list.
            if (bad_line && rc.Cry != 4 && std::abs(dif) > 0.60f * d.Max_Dif_Sig)
                rt::Write_Formatted_Whole(Bad_Unit, "(4i4,i6,2f13.4,f14.4)", h, k, l, iv, cod, Fo,
                                          float(Icalc), dif);
            if (fou != 0 && rc.Cry != 0) {
                records.clear();
                if (flips) {
                    const float A = ra.ASFA(i, n), B = ra.BSFA(i, n);
                    const float F = std::sqrt(A * A + B * B);
                    records.push_back({h, k, l, F, ra.FHASEN(i, n) * 57.29578f, F, 0.0f, A, B,
                                       ra.REFS(i, refs_column::integrated::Sin_Theta_Lambda, n)});
                } else {
                    // Ratio of observed to calculated F for the whole group. It is 1 when nothing
                    // was calculated, so that Fo equals Fc, and a negative Fo counts as 0.
                    const double r = Ic > 0.0 ? std::sqrt(std::max(double(Fo), 0.0) / Ic) : 1.0;
                    const double tt = Fo != 0.0f ? sig / (2.0 * Fo) : 0.0;
                    // Without earlier members the loop covers this slot alone; otherwise it runs
                    // from the first member down to the closing observation.
                    const int from = first_member != 0 ? first_member : i;
                    for (int j = from; j >= i; --j) {
                        if (ra.ICOD(j, n) == 0) continue;
                        if (static_cast<int>(records.size()) >= Max_Cluster_Records) break;
                        const double sc = scale_of(ra.ICOD(j, n)) * ra.CORR(j, n);
                        records.push_back(Cluster_Fourier_Record(j, n, r, tt, sc));
                    }
                }
                write_fourier(fou, records, marker, flips);
            }
        }
        // Both are reset for accepted and rejected observations alike, so a rejected group leaves
        // nothing behind for the next one.
        Ic = 0.0;
        first_member = 0;
    }

    if (prf)
        Write_Prf_Entries(entries, flips ? "(f12.5,4f12.6,3i4,i5,a)" : "(f12.5,4f12.2,3i4,i5,a)");
    if (plot && n == rc.Plot_Pattern) {
        pb.NPTS(n) = sums.points;
        Refresh_Live_Plot(cycle);
    }
    if (final_pass) {
        Close_Integrated_Final_Files(n, P, prf, fou);
        if (flips && pb.Hkl(n) == 2 && rt::Unit_Is_Open(Hkl_Unit)) rt::Close_Unit(Hkl_Unit);
    }

    const Integrated_Factors factors = Store_Integrated_Factors(sums, d, n, P);
    const float RF2 = factors.RF2, RF2w = factors.RF2w, RF = factors.RF, chi2 = factors.chi2;
    float RFlip = 0.0f, RFlipW = 0.0f;
    if (flips) {
        // The reference sums count as at least 1, which limits the factor when they are small: a
        // residual sum of 2 over 0.5 gives 200 and not 400.
        RFlip = 100.0f * Factor_Ratio(sums.A2, std::max(1.0f, d.SumR_Flip));
        RFlipW = 100.0f * std::sqrt(Factor_Ratio(sums.W, std::max(1.0f, d.SumRw_Flip)));
    }
    const Satellite_Factors sat = vectors ? Satellite_Factors_Of(sums, d) : Satellite_Factors{};
    // Overlapped groups are tested before flipping ratios, in the same order as for the screen
    // messages below, so both outputs show the same set of factors.
    const auto block = [&](int unit) {
        if (clusters)
            rt::Write_Formatted(unit, Cluster_Block, P, RF2, RF2w, chi2);
        else if (flips)
            rt::Write_Formatted(unit, Flip_Block, P, RFlip, RFlipW, RF2, RF2w, chi2);
        else
            rt::Write_Formatted(unit, Others_Block, P, RF2, RF2w, RF, chi2);
    };
    if (report) {
        Write_Message_Num(" => Phase:", P, 0.0f, 1);
        if (clusters) {
            Write_Message_Num(" =>    RF2 -factor : ", 0, RF2, 2);
            Write_Message_Num(" =>    RF2w-factor : ", 0, RF2w, 2);
            Write_Message_Num(" =>    Chi2(Intens): ", 0, chi2, 2);
        } else if (flips) {
            Write_Message_Num(" =>    R(Flip)   -factor : ", 0, RFlip, 2);
            Write_Message_Num(" =>    R(Flip)W  -factor : ", 0, RFlipW, 2);
            Write_Message_Num(" =>    R(1-Flip) -factor : ", 0, RF2, 2);
            Write_Message_Num(" =>    R(1-Flip)W-factor : ", 0, RF2w, 2);
            Write_Message_Num(" =>    Chi2(I+/I-)       : ", 0, chi2, 2);
        } else {
            Write_Message_Num(" =>    RF2 -factor : ", 0, RF2, 2);
            Write_Message_Num(" =>    RF2w-factor : ", 0, RF2w, 2);
            Write_Message_Num(" =>    RF  -factor : ", 0, RF, 2);
            Write_Message_Num(" =>    Chi2(Intens): ", 0, chi2, 2);
            if (vectors) {
                Write_Message_Num(" => RF2-satellites : ", 0, sat.RF2s, 2);
                Write_Message_Num(" => RF -satellites : ", 0, sat.RFs, 2);
            }
        }
        block(Listing);
    } else if (final_pass) {
        rt::Write_Line(Listing, " ");
        Write_Integrated_Factor_Heading(n);
        block(Summary);
        block(Listing);
        if (vectors && !clusters && !flips) Write_Satellite_Factors(sat);
    }
    // This has to follow the loop, which has by then put calculated values in place of the
    // observations.
    if (rc.Cry == 4) Write_Int_File(P, n);
    return chi2;
}

}  // namespace engine
