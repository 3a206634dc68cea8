/*
 * Judges a finished refinement pattern by pattern and writes the findings to the summary (unit 8),
 * with short tagged lines on unit 2 when Rpa is positive. Write_Refinement_Analyses picks the
 * patterns and gathers their figures, then Write_Refinement_Analysis runs the steps for one of
 * them. The Form_, Classify_ and Survey_ steps fill one shared Analysis record, later steps
 * reading what earlier ones left there, and the List_ functions print from it. Refinement_Verdict
 * finally turns a few of those figures into message numbers that List_Verdict_Row prints.
 */
#include "engine/reports/refinement_analysis.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "engine/intensities/reliability_factors.h"
#include "engine/io/listing_fields.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "engine/storage/instrument_resolution.h"
#include "numerics/math_core.h"
#include "numerics/math_predicates.h"
#include "numerics/random_discrete.h"
#include "numerics/runtime_format.h"

namespace engine {

namespace rt = quarnel::runtime;

namespace {

constexpr double Levels[3] = {1.0, 0.5, 0.25};

// Presents one pattern's column of TXV as a callable sequence, so that the bracket search can read
// the abscissae in place. The index passed in is the 1-based point number.
struct Abscissa {
    int v;
    int size() const { return Pattern_Block.NPTS(v); }
    float operator()(int i) const { return Point_Arrays.TXV(i, v); }
};

// Gives the point number nearest to t for a constant step, and the bracket index otherwise. With a
// constant step the result is not limited to 1..npts: an exclusion limit outside the data must
// stay outside, so a caller that reads a point with it has to clamp it first.
int point_index(int v, float t) {
    const auto& pb = Pattern_Block;
    const int npts = std::clamp(pb.NPTS(v), 0, Point_Arrays.TXV.extent(1));
    if (npts < 1) return 1;
    if (pb.Constant_Step(v) == 1 && pb.Step(v) != 0.0f) {
        // Of the 1.5, 1 makes the index 1-based and 0.5 turns the truncation of the cast into
        // rounding. With Thmin 10, Step 0.02 and t 10.04 this is 2 + 1.5 = 3.5, so point 3.
        const float x = (t - pb.Thmin(v)) / pb.Step(v) + 1.5f;
        if (!std::isfinite(x)) return 1;
        // Converting a float beyond the range of int is undefined, so the value is limited before
        // the cast.
        return static_cast<int>(std::clamp(x, -1.0e9f, 1.0e9f));
    }
    return quarnel::Find_Bracket_Index(Abscissa{v}, npts, t);
}

// The phase number sits in the bits from 2^27 upwards of the reflection code. The division
// truncates towards zero, and a negative quotient stands for the numbers after 8: a quotient of 3
// is phase 3, while -1 gives 8 + 1 = 9.
int phase_of_code(int z) {
    const int q = z / 134217728;
    return q < 0 ? 8 - q : q;
}
// The kind is the three-bit field just below the phase, from 2^24. The absolute value makes it
// read the same in a negative code: 2 * 134217728 + 16777216 gives phase 2 and kind 1.
int kind_of_code(int z) {
    return (std::abs(z) / 16777216) % 8;
}

// Position of reflection r with the zero shift and the correction terms of the pattern's abscissa
// added to the value stored in REFS. The survey compares these positions with the exclusion limits
// and with each other, so both sides of a comparison must come from here.
float corrected_position(int v, int r, int k) {
    const auto& pb = Pattern_Block;
    const auto& gp = Global_Params;
    const float p = Reflection_Arrays.REFS(r, refs_column::profile::Position, v),
                d = Reflection_Arrays.REFS(r, refs_column::profile::D_Spacing, v);
    const float zero = gp.Global_Param_Values(global_slot::Zero, v);
    switch (pb.Uni(v)) {
        case 1:
            return p + zero + pb.Dtt2_Total(v) * d * d + Instrument_Resolution.Zero_i(v);
        case 2:
            return p + zero + (d != 0.0f ? pb.Dtt2_Total(v) / (d * d) : 0.0f);
        default: {
            const auto& pp = Phase_Pattern_Params;
            // The phase number comes from a decoded reflection code and may lie outside the
            // tables; such a reflection gets the pattern's corrections without any phase terms.
            const bool own = k >= 1 && k <= NPHT;
            const float zph = own ? pp.Phase_Param_Values(k, phase_slot::phZero, v) : 0.0f;
            const float cph = own ? pp.Phase_Param_Values(k, phase_slot::phSyCos, v) : 0.0f;
            const float sph = own ? pp.Phase_Param_Values(k, phase_slot::phSySin, v) : 0.0f;
            // The cosine term takes the full angle p when Job_Ilo_Flag is set and half of it
            // otherwise, while the sine term below uses the full angle in both cases.
            const float c = pb.Job_Ilo_Flag(v) ? quarnel::Cos_Deg(p) : quarnel::Cos_Deg(0.5f * p);
            return p + zero + (gp.Global_Param_Values(global_slot::SyCos, v) + cph) * c + zph +
                   (gp.Global_Param_Values(global_slot::SySin, v) + sph) * quarnel::Sin_Deg(p);
        }
    }
}

// Both ends belong to the range, and a NaN in any argument gives false.
bool value_in_range(float x, float lo, float hi) {
    return lo <= x && x <= hi;
}

// Guards against a denominator of exactly zero, so that an empty sum or an unset wavelength shows
// up as 0 in the listing instead of an infinity.
float ratio_or_zero(float a, float b) {
    return b != 0.0f ? a / b : 0.0f;
}

}  // namespace

Analysis_Figures Pattern_Analysis_Figures(int p) {
    Analysis_Figures f;
    if (p < 1 || p > NPATT) return f;
    const Pattern_Reliability_Record& r = Pattern_Reliability[p];
    f.Rp = r.All.Rp;
    f.cRp = r.All.Rp_Conv;
    f.Rp_Denominator = r.All.SumYobs;
    f.cRp_Denominator = r.All.SumYnet;
    f.Chi2_Reduced = r.All.Chi2;
    f.Bragg_Points = r.Bragg.N;
    f.Chi2_Bragg = r.Bragg.Residual;
    f.Scor = r.Scor;
    // A margin of 1 widens each excluded region by Wdt times the reflection's FWHM on both sides
    // in the survey.
    f.Exclusion_Margin = 1.0f;
    return f;
}

namespace {

// Job values -1, 0 and 1 pass the test, provided Int_Flag is off and Ana is set.
bool analysed(int p) {
    const auto& pb = Pattern_Block;
    return !pb.Int_Flag(p) && std::abs(pb.Job(p)) < 2 && pb.Ana(p) != 0;
}

}  // namespace

// Tells whether at least one pattern will be analysed. Write_Refinement_Analyses starts with the
// same test, so a run with no refined parameters, or with Cry set, writes nothing.
bool Refinement_Analyses_Wanted() {
    const auto& rc = Run_Controls;
    if (rc.Cry != 0 || rc.Num_Refined_Params == 0) return false;
    for (int p = 1; p <= Dimensions.Number_of_Patterns; ++p)
        if (analysed(p)) return true;
    return false;
}

void Write_Refinement_Analyses(const std::vector<Phase_Values>& phase_chi2) {
    if (!Refinement_Analyses_Wanted()) return;
    const auto& pb = Pattern_Block;
    const int nph = std::clamp(Phase_Flags.Nph, 0, NPHT);
    for (int p = 1; p <= Dimensions.Number_of_Patterns; ++p) {
        if (!analysed(p)) continue;
        // These are fresh copies for each pattern because the analysis overwrites the intensity
        // sums with phase fractions; the sums in Pattern_Block stay as they are.
        Phase_Values chi2{}, bragg{}, rf{}, sum_iobs{};
        // phase_chi2 is indexed by the pattern number itself. A pattern beyond its end keeps
        // zeros.
        if (p < static_cast<int>(phase_chi2.size())) chi2 = phase_chi2[p];
        for (int k = 1; k <= nph; ++k) {
            // Phase_Values counts phases from 0, the tables of the engine from 1.
            bragg[k - 1] = pb.Phase_R_Bragg(k, p);
            rf[k - 1] = pb.Phase_RF(k, p);
            sum_iobs[k - 1] = pb.Phase_Sum_Iobs(k, p);
        }
        Write_Refinement_Analysis(p, Phase_Flags.Nph, Run_Controls.Num_Refined_Params, chi2, bragg,
                                  rf, sum_iobs, Pattern_Analysis_Figures(p));
    }
}

// Collects message numbers in the order they are to be printed. w is the weight of the warnings:
// it silences the favourable verdicts as it grows. For chi2r 2.5, bragg_r 4, eclectic 6 and no
// other trouble, w is 0 and g is 10, so the result is row 10 alone.
std::vector<int> Refinement_Verdict(float chi2r, float bragg_r, float eclectic, int distinct,
                                    bool orientation_job1) {
    std::vector<int> rows;
    // One parameter shared between distinct kinds already brings w to 4, enough for row 7 and the
    // early return below.
    int w = 4 * distinct;
    if (chi2r < 0.9f) rows.push_back(1), ++w;
    if (orientation_job1) rows.push_back(2), ++w;
    // g grades a fit with a low Bragg factor and c one with a high factor; at most one of them
    // becomes nonzero, and both stay 0 when chi2r is above 10.
    int g = 0, c = 0;
    if (chi2r > 10.0f) {
        if (bragg_r >= 8.0f) {
            rows.push_back(5);
            ++w;
        } else {
            // A high chi-square with a Bragg factor below 8 points at the profile rather than the
            // structure, so it adds no weight to w. For chi2r 12 and bragg_r 6 the rows are 3 and
            // 4, provided nothing else is wrong.
            rows.push_back(3);
            if (bragg_r > 5.0f) rows.push_back(4);
        }
    } else if (bragg_r < 5.0f) {
        g = chi2r < 3.0f ? 10 : chi2r > 3.0f ? 5 : 1;
    } else if (bragg_r < 8.0f) {
        g = 1;
    } else if (bragg_r < 15.0f) {
        c = chi2r < 3.0f ? 5 : 1;
    } else {
        c = 1;
    }
    if (eclectic < 4.0f) rows.push_back(6), ++w;
    if (w >= 4) {
        rows.push_back(7);
        return rows;
    }
    // A weight of 2 or 3 leaves the warnings without a closing verdict. With a weight of 1 the
    // lesser verdicts still appear, but row 10 needs a weight of 0.
    if (w < 2) {
        if (g == 1) rows.push_back(8);
        if (g == 5) rows.push_back(9);
        if (w == 0 && g == 10) rows.push_back(10);
        if (c == 1) rows.push_back(11);
        if (c == 5) rows.push_back(12);
    }
    return rows;
}

namespace {

// What the steps of the analysis of one pattern find, and the listing writes.
struct Analysis {
    // The counts are limited to the table sizes when the record is set up, so the steps can loop
    // to them directly. maxr divides the point codes and must never be 0.
    int v = 0, nph = 0, npar = 0, npts = 0, nex = 0, maxr = 1;
    bool rpa = false;
    // Borrowed from the caller of Write_Refinement_Analysis; the record must not outlive that
    // call.
    const Analysis_Figures* fig = nullptr;
    // Phase fractions, the sharpest reflection's FWHM and position of each phase, and the
    // weighted average Bragg and RF factors.
    std::array<float, NPHT + 1> x{}, B{}, Pos{};
    float RB = 0.0f, RF = 0.0f;
    // The residuals of four regions, and the expected Rp.
    double U[4] = {0, 0, 0, 0};
    float expRp = 0.0f, expcRp = 0.0f, ratio_rp = 0.0f;
    // The class of each refined parameter, its occurrences, and those in another class.
    std::vector<int> cls, total, other;
    // Per phase, indexed from 1: refined intensity parameters, refined profile parameters and
    // independent reflections.
    std::array<int, NPHT + 1> nintdp{}, nprofp{}, nref{};
    int n_glob = 0, n_prof = 0, n_int = 0;
    bool po_flag = false;
    // The effective numbers of reflections at the three levels, of all and of each phase.
    double E[3] = {0, 0, 0}, sumH = 0.0;
    std::array<std::array<double, 3>, NPHT + 1> enref{};
    // first and last are row numbers in the reflection table, in table order; 0 means that no
    // independent reflection was found.
    int n_ind = 0, first = 0, last = 0;
    float Hav = 0.0f, per_step = 0.0f;
    float optimistic = 0.0f, pessimistic = 0.0f, eclectic = 0.0f;
};

bool In_List(const Analysis& a, int k) {
    return Pattern_Block.Irf(k, a.v) != 4;
}

// 1. Phase fractions and weighted R-factors.
void Form_Phase_Fractions(Analysis& a, const Phase_Values& phase_bragg_r,
                          const Phase_Values& phase_rf, Phase_Values& intensity) {
    // Turns the intensity sums of the listed phases into fractions of their total and weights the
    // R-factors with them. Sums of 300 and 100 give 0.75 and 0.25, so Bragg factors of 4 and 8
    // average to 5.
    auto& x = a.x;
    float T = 0.0f;
    for (int k = 1; k <= a.nph; ++k)
        if (In_List(a, k)) T += intensity[k - 1];
    for (int k = 1; k <= a.nph; ++k) {
        if (!In_List(a, k)) {
            x[k] = intensity[k - 1];
            continue;
        }
        // A starting width larger than that of a real peak, so that the survey replaces it with
        // the first FWHM below it. It must be set before the survey runs.
        a.B[k] = 1000.0f;
        x[k] = ratio_or_zero(intensity[k - 1], T);
        // The fraction goes back into the caller's array, which therefore no longer holds the sums
        // after this step.
        intensity[k - 1] = x[k];
        a.RB += x[k] * phase_bragg_r[k - 1];
        a.RF += x[k] * phase_rf[k - 1];
    }
}

// 2, 3. Expected Rp and the residuals of four regions.
void Form_Expected_Rp(Analysis& a, const std::array<int, 2>& seed) {
    // Estimates the Rp that counting noise alone would give: for each used point a Poisson count
    // is drawn around the observed intensity, and the absolute deviations are summed in S. The
    // same pass sums observed minus calculated, with sign, in U.
    const auto& pb = Pattern_Block;
    const auto& pa = Point_Arrays;
    const int v = a.v, npts = a.npts, nex = a.nex, maxr = a.maxr;
    // Seeding here makes the draws, and so the expected Rp, repeatable for the same data and seed.
    Set_Random_Seed(seed);
    const int q = npts / 4;
    // The limits are turned into point numbers once, ahead of the loop. Element 0 is unused, so
    // that e can run from 1.
    std::vector<std::array<int, 2>> excl(static_cast<std::size_t>(nex) + 1);
    for (int e = 1; e <= nex; ++e)
        excl[e] = {point_index(v, pb.Excl_Low(e, v)), point_index(v, pb.Excl_High(e, v))};
    double S = 0.0;
    double* U = a.U;
    for (int m = 1; m <= npts; ++m) {
        const int kr = pa.KR(m, v);
        // Points with a zero reflection code count only when the profile is used at all points. A
        // code equal to maxr is skipped in either case.
        if (!(pb.Profile_All_Points(v) || kr != 0) || kr == maxr) continue;
        bool excluded = false;
        for (int e = 1; e <= nex && !excluded; ++e) excluded = excl[e][0] <= m && m <= excl[e][1];
        if (excluded) continue;
        const float y = pa.Y(m, v), var = pa.VAR(m, v);
        // r scales the intensity to equivalent counts. For y 200 and variance 50, r is 4: the draw
        // is around 800 counts with a deviation of about 28.3, and dividing by 4 gives 7.07, the
        // square root of 50.
        float r = var != 0.0f ? y / var : 1.0f;
        // Written as a negated comparison so that a NaN fails it as well. Such a point, like one
        // with a tiny or negative ratio, is treated as plain counts.
        if (!(r >= 0.0001f) || !std::isfinite(r)) r = 1.0f;
        int n = 0;
        quarnel::Poisson_Deviate(y * r, n);
        S += std::fabs(y - static_cast<float>(n) / r);
        // The points left over by the division fall in the last region: with 10 points q is 2, and
        // point 9 would give 4 but is held at 3. Fewer than four points make q 0 and go to region
        // 3 together.
        const int region = q == 0 ? 3 : std::min((m - 1) / q, 3);
        U[region] += y - pa.YC(m, v);
    }
    a.expRp = ratio_or_zero(100.0f * static_cast<float>(S), a.fig->Rp_Denominator);
    a.expcRp = ratio_or_zero(100.0f * static_cast<float>(S), a.fig->cRp_Denominator);
    a.ratio_rp = ratio_or_zero(a.fig->Rp, a.expRp);
}

// 4. Classes of the refined parameters and their occurrences.
void Classify_Parameters(Analysis& a) {
    // Gives every refined parameter one class: 1 global, 2 profile, 3 propagation vector, 4
    // intensity. The first pass settles the classes; the second counts the slots that carry each
    // parameter and those of a class other than its own. A parameter in one global slot and one
    // profile slot gets class 1, total 2 and other 1.
    const auto& pf = Phase_Flags;
    const auto& at = Atom_Arrays;
    const auto& pp = Phase_Pattern_Params;
    const auto& gp = Global_Params;
    const int v = a.v, nph = a.nph, npar = a.npar;
    auto& cls = a.cls;
    auto& total = a.total;
    auto& other = a.other;
    // Sized before the early return below, because the correlation listing indexes these arrays up
    // to npar even when there are no phases. Class 0 marks a parameter not met yet.
    cls.assign(static_cast<std::size_t>(npar) + 1, 0);
    total.assign(cls.size(), 0);
    other.assign(cls.size(), 0);
    // Running offset of each phase's atoms in the common atom table: with 3 and 5 atoms the
    // entries for phases 1, 2 and 3 are 0, 3 and 8. The loop writes element nph + 1, hence the
    // extra size.
    std::vector<int> atoms_before(static_cast<std::size_t>(nph) + 2, 0);
    for (int k = 1; k <= nph; ++k) atoms_before[k + 1] = atoms_before[k] + pf.Nat(k);
    auto nat_of = [&](int k) { return std::clamp(pf.Nat(k), 0, NATS - atoms_before[k]); };
    auto nvk_of = [&](int k) { return std::clamp(pf.Nvk(k), 0, N_EQ); };
    if (nph <= 0) return;
    // One pass over the slots in the order of the rules: the first slot that carries a
    // parameter decides its class.
    auto classify = [&](int W, int kind, int k) {
        // Slot numbers outside 1..npar carry no refined parameter. Skipping a parameter that
        // already has a class keeps the counters at one per parameter, however many slots share
        // it.
        if (W < 1 || W > npar || cls[W] != 0) return;
        // Kind 5 marks the preferred orientation slots 12 and 13. It is stored as class 4, since
        // orientation changes intensities, and is told apart only through po_flag.
        cls[W] = kind == 5 ? 4 : kind;
        if (kind == 1) ++a.n_glob;
        if (kind == 2 || kind == 3) ++a.n_prof, ++a.nprofp[k];
        if (kind == 4 || kind == 5) ++a.n_int, ++a.nintdp[k];
        if (kind == 5) a.po_flag = true;
    };
    // The order global, profile, vector, atom decides the class of a shared parameter; changing it
    // would change n_glob, n_prof and n_int.
    for (int s = 1; s <= NGL; ++s) classify(gp.Global_Param_Numbers(s, v), 1, 0);
    for (int k = 1; k <= nph; ++k) {
        for (int s = 1; s <= MPAR; ++s)
            classify(pp.Phase_Param_Numbers(k, s, v), s == 12 || s == 13 ? 5 : 2, k);
        for (int j = 1; j <= nvk_of(k); ++j)
            for (int comp = 1; comp <= 3; ++comp) classify(pf.Kvec_Numbers(k, comp, j), 3, k);
        for (int i = 1; i <= nat_of(k); ++i)
            for (int s = 1; s <= NAT_P; ++s) classify(at.xl_Number(atoms_before[k] + i, s), 4, k);
    }
    auto count = [&](int n, int kind) {
        if (n < 1 || n > npar) return;
        ++total[n];
        if (kind != cls[n]) ++other[n];
    };
    for (int s = 1; s <= NGL; ++s) count(gp.Global_Param_Numbers(s, v), 1);
    for (int k = 1; k <= nph; ++k) {
        // Slots 12 and 13 are compared as class 4 here, the value the first pass stored for them;
        // passing 5 would report each as a correlation between distinct kinds.
        for (int s = 1; s <= MPAR; ++s)
            count(pp.Phase_Param_Numbers(k, s, v), s == 12 || s == 13 ? 4 : 2);
        for (int j = 1; j <= nvk_of(k); ++j)
            for (int comp = 1; comp <= 3; ++comp) count(pf.Kvec_Numbers(k, comp, j), 3);
        for (int i = 1; i <= nat_of(k); ++i)
            for (int s = 1; s <= NAT_P; ++s) count(at.xl_Number(atoms_before[k] + i, s), 4);
    }
}

// 5. Reflection survey.
void Survey_Reflections(Analysis& a) {
    // Counts the independent reflections and how many of them the resolution really separates.
    // Each reflection adds its phase fraction, divided by the summed fractions of the reflections
    // within p times its FWHM. This needs the fractions in x and the starting widths in B.
    const auto& pb = Pattern_Block;
    const auto& pf = Phase_Flags;
    const auto& pa = Point_Arrays;
    const auto& ra = Reflection_Arrays;
    const int v = a.v, nph = a.nph, npts = a.npts, nex = a.nex, maxr = a.maxr;
    int nr = 0;
    for (int k = 1; k <= nph; ++k)
        if (!pf.Phase_Out_Of_Refinement(k)) nr += pb.Phase_Refl_Count(k, v);
    nr = std::clamp(nr, 0, ra.IREFS.extent(1));
    const float margin = pb.Wdt(v) * a.fig->Exclusion_Margin;
    // A code may name a phase outside the list; its reflections then carry no weight.
    auto x_of = [&](int k) { return k >= 1 && k <= nph ? a.x[k] : 0.0f; };
    for (int r = 1; r <= nr; ++r) {
        const int z = ra.IREFS(r, v);
        const int kr = phase_of_code(z);
        const float P = corrected_position(v, r, kr);
        const float H = ra.REFS(r, refs_column::profile::FWHM, v);
        const float t = margin * H;
        bool excluded = false;
        // The region grows by t on both sides, so a peak centred just outside is dropped too if
        // its width reaches in. With Wdt 4 and an FWHM of 0.2 that is 0.8 on each side.
        for (int e = 1; e <= nex && !excluded; ++e)
            excluded = pb.Excl_Low(e, v) - t <= P && P <= pb.Excl_High(e, v) + t;
        if (excluded || kind_of_code(z) != 1) continue;
        ++a.n_ind;
        a.sumH += H;
        if (a.first == 0) a.first = r;
        a.last = r;
        // Keeps the narrowest reflection of the phase. The position kept is the one stored in the
        // table, without the corrections added in P.
        if (kr >= 1 && kr <= nph && a.B[kr] > H)
            a.B[kr] = H, a.Pos[kr] = ra.REFS(r, refs_column::profile::Position, v);
        // The nearest point may lie outside the data, so it is clamped before KR is read. The
        // inner max keeps the bounds of the clamp in order when there are no points.
        const int m = std::clamp(point_index(v, P), 1, std::max(npts, 1));
        const int code = npts >= 1 ? pa.KR(m, v) : 0;
        // The code of a point packs the first and last reflection that reach it as first + maxr *
        // last: with maxr 1000, 25012 means reflections 12 to 25. A code of 0 leaves the loop
        // empty.
        const int j1 = std::max(code % maxr, 1);
        const int j2 = std::min({(code / maxr) % maxr, maxr, nr});
        double A[3] = {0, 0, 0}, Sp[3] = {0, 0, 0};
        for (int j = j1; j <= j2; ++j) {
            const int zj = ra.IREFS(j, v);
            if (kind_of_code(zj) != 1) continue;
            const int kj = phase_of_code(zj);
            const float Pj = corrected_position(v, j, kj);
            for (int p = 0; p < 3; ++p) {
                const float h = static_cast<float>(Levels[p]) * H;
                if (!value_in_range(Pj, P - h, P + h)) continue;
                // A sums the neighbours of every phase for the pattern's count, Sp those of the
                // same phase for the phase's own. The reflection itself is included when it lies
                // between j1 and j2.
                A[p] += x_of(kj);
                if (kj == kr) Sp[p] += x_of(kj);
            }
        }
        for (int p = 0; p < 3; ++p) {
            // The floor of 1 stops an isolated reflection from counting more than its fraction and
            // avoids a division by zero. In a single-phase pattern x is 1, so three reflections in
            // one window add 1/3 each.
            a.E[p] += x_of(kr) / std::max(A[p], 1.0);
            if (kr >= 1 && kr <= nph) a.enref[kr][p] += x_of(kr) / std::max(Sp[p], 1.0);
        }
        if (kr >= 1 && kr <= nph) ++a.nref[kr];
    }
}

// 6, 8. The average FWHM, and the ratios of effective reflections to intensity parameters.
void Form_Averages(Analysis& a) {
    // Runs after the classification and the survey, whose n_int, n_ind, sumH and E it combines.
    const auto& pb = Pattern_Block;
    const auto& pa = Point_Arrays;
    const int v = a.v, npts = a.npts;
    a.Hav = a.n_ind > 0 ? static_cast<float>(a.sumH / a.n_ind) : 0.0f;
    // per_step is the average FWHM in steps. Without a constant step the mean step is used: 1001
    // points over a span of 100 and an FWHM of 0.2 give 0.2 * 1000 / 100 = 2.
    if (pb.Constant_Step(v) == 1)
        a.per_step = ratio_or_zero(a.Hav, pb.Step(v));
    else if (npts >= 2)
        a.per_step =
            ratio_or_zero(a.Hav * static_cast<float>(npts - 1), pa.TXV(npts, v) - pa.TXV(1, v));
    // At least 1, so with no refined intensity parameters the ratios equal the effective numbers
    // of reflections.
    const float nint_param = static_cast<float>(std::max(a.n_int, 1));
    // The narrowest window finds the fewest neighbours and so gives the largest count, hence the
    // optimistic view.
    a.optimistic = static_cast<float>(a.E[2]) / nint_param;
    a.pessimistic = static_cast<float>(a.E[0]) / nint_param;
    a.eclectic = static_cast<float>(a.E[1]) / nint_param;
}

// 7. The range of the reflections: the position of reflection r and what it gives in s, d,
// sin theta / lambda and Q.
struct Range {
    float P = 0, s = 0, D = 0, stl = 0, Q = 0;
};
Range Range_Of(int v, int r) {
    const auto& pb = Pattern_Block;
    Range g;
    // Row 0 means the survey found no reflection; the listing then shows zeros.
    if (r == 0) return g;
    g.P = Reflection_Arrays.REFS(r, refs_column::profile::Position, v);
    const float dtt1 = pb.Dtt1_Total(v);
    // s is 1/d. It comes from d = P / dtt1 for Uni 1, from s = P / dtt1 for Uni 2, and otherwise
    // from Bragg's law, with P as 2theta. For 60 degrees and a wavelength of 1.5, s is 0.6667, d
    // 1.5, sin theta / lambda 0.3333 and Q 4.189.
    g.s = pb.Uni(v) == 1   ? ratio_or_zero(dtt1, g.P)
          : pb.Uni(v) == 2 ? ratio_or_zero(g.P, dtt1)
                           : ratio_or_zero(2.0f * quarnel::Sin_Deg(0.5f * g.P), pb.Lambda(1, v));
    g.D = ratio_or_zero(1.0f, g.s);
    g.stl = ratio_or_zero(0.5f, g.D);
    // The factor is 4 pi, from Q = 4 pi sin(theta) / lambda.
    g.Q = 12.566371f * g.stl;
    return g;
}

void List_Global_Indicators(const Analysis& a) {
    const Analysis_Figures& fig = *a.fig;
    const auto& E = a.E;
    const Range rf = Range_Of(a.v, a.first), rl = Range_Of(a.v, a.last);
    const char* rule = "       ----------------------------------------------------";
    Write_Listing(8, "(/,/,a)", rule);
    Write_Listing(8, "(a,i2,a)", "       -    ANALYSIS OF THE REFINEMENT FOR PATTERN # ", a.v,
                  "   -");
    Write_Listing(8, "(a,/,/)", rule);
    Write_Listing(8, "(a,/)", " => GLOBAL INDICATORS:");
    Write_Listing(8, "(a)", "    The first and last reflections appears at:");
    Write_Listing(8, "(a,2f14.3)", "    2theta(degrees)/T.O.F(microsecs)/Energy(KeV) => ", rf.P,
                  rl.P);
    Write_Listing(8, "(a,2f10.4)", "    s (angstroms-1) => ", rf.s, rl.s);
    Write_Listing(8, "(a,2f10.4)", "    D (angstroms  ) => ", rf.D, rl.D);
    Write_Listing(8, "(a,2f10.4)", "    sin(theta/lamb) => ", rf.stl, rl.stl);
    Write_Listing(8, "(a,2f10.4,/)", "    Q (angstroms-1) => ", rf.Q, rl.Q);
    Write_Listing(8, "(2(a,f8.4))", "    The average FWHM is: ", a.Hav,
                  "  Fwhm(av)/step = ", a.per_step);
    const double* U = a.U;
    // The regions are summed in double, because large residuals of opposite sign cancel, and are
    // narrowed just for the output.
    const float Uf[4] = {float(U[0]), float(U[1]), float(U[2]), float(U[3])};
    Write_Listing(8, "(/,a,4f11.2,a,/,a,f11.2,/)", " => Sum(Yiobs-Yical): ", Uf, " <- Four regions",
                  "            Total ->  ", static_cast<float>(U[0] + U[1] + U[2] + U[3]));
    Write_Listing(8, "(a,f8.2,a,f8.2)", "  Expected Rp (background uncorrected): ", a.expRp,
                  " Observed-> ", fig.Rp);
    Write_Listing(8, "(a,f8.2,a,f8.2)", "  Expected cRp(background   corrected): ", a.expcRp,
                  " Observed-> ", fig.cRp);
    Write_Listing(8, "(a,f8.2)", "  -> Ratio Rp/Exp=cRp/cExp: ", a.ratio_rp);
    Write_Listing(8, "(a,f8.2)", "  Weighted Average Bragg R-factor: ", a.RB);
    Write_Listing(8, "(a,f8.2)", "  Weighted Average      RF-factor: ", a.RF);
    Write_Listing(8, "(a,f8.2,/)", "  Reduced Chi-square : ", fig.Chi2_Reduced);
    Write_Listing(8, "(a,i6)", " => Total number of \"independent\" reflections: ", a.n_ind);
    Write_Listing(8, "(a,/,3(a,f6.1,/))",
                  "    Effective number (account for resolution) of reflections: ",
                  "                      at level p=1.00  :", float(E[0]),
                  "                      at level p=0.50  :", float(E[1]),
                  "                      at level p=0.25  :", float(E[2]));
    Write_Listing(8, "(a,/,a,/,a,/,/,a,/,/,a,/)",
                  "    A reflection contributes as x/(x+nearest), where \"x\"  ",
                  "    is the fraction of the total area of the current phase and ",
                  "   \"nearest\" is the number of adjacent reflections verifying the formula:",
                  "    Postn-p*FWHM <= Postn(adjacent) <= Postn+p*FWHM ",
                  "   \"nearest\" is weighted by the corresponding \"x(s)\" ");
    Write_Listing(8, "(3(a,i6,/),a)",
                  " =>             Number of global  refined parameters: ", a.n_glob,
                  "                Number of profile refined parameters: ", a.n_prof,
                  "    Number of intensity-affecting refined parameters: ", a.n_int,
                  "      (Preferred orientation belongs to this class)   ");
    Write_Listing(8, "(/,a,3(/,a,f6.1))",
                  " => (Effective Number of reflections)/(Number of intensity parameters)= refni",
                  "      Ratio ( Optimistic view,p=0.25): ", a.optimistic,
                  "      Ratio (Pessimistic view,p=1.00): ", a.pessimistic,
                  "      Ratio (   Eclectic view,p=0.50): ", a.eclectic);
    // The tagged lines give the three levels from p=1 to p=0.25, so SOLV runs pessimistic,
    // eclectic, optimistic, unlike the summary lines above.
    if (a.rpa) {
        Write_Listing(2, "(a,2f8.3)", "EXRP ", a.expRp, a.ratio_rp);
        Write_Listing(2, "(a,i5,3f8.2)", "REFL ", a.n_ind, float(E[0]), float(E[1]), float(E[2]));
        Write_Listing(2, "(a,3i5)", "REFP ", a.n_glob, a.n_prof, a.n_int);
        Write_Listing(2, "(a,3f8.2)", "SOLV ", a.pessimistic, a.eclectic, a.optimistic);
    }
}

// Stricter than In_List: the phase must also contribute to this pattern.
bool Listed(const Analysis& a, int k) {
    return Pattern_Block.Phase_Contribution(k, a.v) != 0 && In_List(a, k);
}

void List_Phase_Indicators(const Analysis& a) {
    const auto& pb = Pattern_Block;
    const auto& pf = Phase_Flags;
    const int v = a.v, nph = a.nph;
    Write_Listing(8, "(/,a,/)", " => PHASE DEPENDENT INDICATORS:");
    Write_Listing(8, "(a)", " => Positions and FWHM of the sharpest reflection");
    Write_Listing(8, "(/,a,/)", "     Phase  2Theta/TOF  FWHM     Q       DQ      Delta   Dd/d(%)");
    for (int k = 1; k <= nph; ++k) {
        if (!Listed(a, k)) continue;
        const float H = a.B[k], pos = a.Pos[k], l1 = pb.Lambda(1, v), dtt1 = pb.Dtt1_Total(v);
        float Q = 0.0f, DQ = 0.0f, dd = 0.0f;
        if (pb.Uni(v) == 0) {
            const float th = 0.5f * pos;
            Q = ratio_or_zero(12.566371f * quarnel::Sin_Deg(th), l1);
            // DQ is the derivative of Q times the FWHM. H is a width in 2theta degrees, so theta
            // changes by H / 2 * pi / 180, and 4 pi * pi / 360 gives the factor 0.1096622.
            DQ = ratio_or_zero(0.1096622f * H * quarnel::Cos_Deg(th), l1);
            dd = ratio_or_zero(100.0f * DQ, Q);
        } else if (pb.Uni(v) == 1 || pb.Uni(v) == 2) {
            Q = pb.Uni(v) == 1 ? ratio_or_zero(6.2831855f * dtt1, pos)
                               : ratio_or_zero(6.2831855f * pos, dtt1);
            // Q is proportional to the position or to its inverse, so its relative width equals H
            // / pos in both cases and DQ follows from it.
            dd = ratio_or_zero(100.0f * H, pos);
            DQ = ratio_or_zero(H * Q, pos);
        }
        const float N = static_cast<float>(pf.Phase_SpaceGroup(k).Multiplicity);
        // A shell of thickness dQ holds V Q^2 dQ / (2 pi^2) reciprocal lattice points. With N of
        // them per independent reflection the mean spacing is 2 pi^2 N / (V Q^2): for N 8, V 1000
        // and Q 2 that is 157.9 / 4000 = 0.0395.
        const float delta = ratio_or_zero(19.739208f * N, pb.Phase_Volume(1, k, v) * Q * Q);
        Write_Listing(8, "(i8,2x,f9.2,f9.4,f9.4,2f9.5,f7.3)", k, pos, H, Q, DQ, delta, dd);
    }
    Write_Listing(8, "(/,a,/,a,/)", "   Q ,DQ(FWHM in Q-space) and Delta are given in 1/angstroms",
                  " Delta is the expected step between consecutive reflections at Q");
    Write_Listing(8, "(a)", " Phase    %Cont  Nintdp  Nprofp   Nref      Enref(Effective)");
    Write_Listing(8, "(a)", "                                         R:p=1  R:p=1/2  R:p=1/4");
    for (int k = 1; k <= nph; ++k) {
        if (!Listed(a, k)) continue;
        const auto& enref = a.enref;
        const float n = static_cast<float>(std::max(a.nintdp[k], 1));
        Write_Listing(8, "(1x,i5,f8.2,3i8,3f8.2)", k, 100.0f * a.x[k], a.nintdp[k], a.nprofp[k],
                      a.nref[k], float(enref[k][0]), float(enref[k][1]), float(enref[k][2]));
        Write_Listing(8, "(38x,3f8.2)", float(enref[k][0]) / n, float(enref[k][1]) / n,
                      float(enref[k][2]) / n);
    }
    Write_Listing(8, "(7(a,/))",
                  "  Where:", "  %Cont: percentage of the total integrated intensity (100x)",
                  " Nintdp: Number of intensity-affecting refined parameters",
                  " Nprofp: Number of profile refined parameters",
                  "   Nref: Number \"independent\" contributing reflections",
                  "  Enref: Effective Number of reflections for each p-value",
                  "R:p=1/n: Ratio Enref(Effective)/Nintdp");
}

// Derives factors by which the standard deviations could be multiplied, from the chi-square of the
// integrated intensities and from the profile sampling. It reads the effective numbers of the
// survey and the per_step of the averages.
void List_Standard_Deviations(const Analysis& a, const Phase_Values& phase_chi2) {
    const auto& pb = Pattern_Block;
    const Analysis_Figures& fig = *a.fig;
    const int v = a.v, nph = a.nph;
    const auto& enref = a.enref;
    Write_Listing(8, "(/,a,/)", " => ANALYSIS OF STANDARD DEVIATIONS");
    std::array<std::array<float, 3>, NPHT + 1> chi2k{};
    for (int k = 1; k <= nph; ++k) {
        if (!Listed(a, k)) continue;
        std::array<float, 3> dof{};
        // The degrees of freedom are the effective reflections less the intensity parameters, but
        // at least 1. With 12 parameters, 40 reflections leave 28, while 5 leave 1 and the
        // chi-square stays undivided.
        for (int p = 0; p < 3; ++p) {
            dof[p] =
                std::max(static_cast<float>(enref[k][p]) - static_cast<float>(a.nintdp[k]), 1.0f);
            chi2k[k][p] = phase_chi2[k - 1] / dof[p];
        }
        Write_Listing(8, "(a,i2,a,3f8.2)", "    Phase: ", k,
                      " Degrees of freedom for p=1, 1/2, 1/4: ", dof);
        Write_Listing(8, "(a,a,3f8.2)", "             ",
                      " Chi2 based on integrated intensities: ", chi2k[k]);
    }
    // The integer part is kept as a real: the chi-square sum of a diverged fit goes far beyond
    // the integers, and its Scott factors then fill their fields with asterisks.
    const float NS =
        std::trunc(static_cast<float>(a.n_glob - fig.Bragg_Points + a.n_prof) + fig.Chi2_Bragg);
    // The absolute value keeps the square root below defined when there are more intensity
    // parameters than effective reflections. For NS 200, E 60 and n_int 10 the factor is 200 / 50
    // + 1 = 5.
    std::array<float, 3> scott{};
    for (int p = 0; p < 3; ++p)
        scott[p] = std::fabs(
            ratio_or_zero(NS, static_cast<float>(a.E[p]) - static_cast<float>(a.n_int)) + 1.0f);
    Write_Listing(8, "(a,a,3f8.2)", "             ",
                  " Calculated with Scott'S FORMULA     : ", scott);
    Write_Listing(8, "(/,a,/,a,/,a,/,a)",
                  " => Standard deviations concern the PRECISION of parameters and",
                  "    represent ACCURACY only if there is no systematic errors",
                  "    A better estimate of the accuracy of structural parameters",
                  "    is obtained multiplying sigmas by the parameter SCOR");
    Write_Listing(8, "(a,f8.4,a)", " -> SCOR = ", fig.Scor, " { Berar'S FORMULA}");
    // The square root of the number of steps in the average FWHM: four steps per FWHM give 2. A
    // negative per_step is raised to 0 first.
    Write_Listing(8, "(a,f8.4,a)", " -> SCOR = ", std::sqrt(std::max(a.per_step, 0.0f)),
                  " {Pawley'S FORMULA}");
    if (a.rpa) Write_Listing(2, "(a,f10.4)", "SCOR ", fig.Scor);
    Write_Listing(8, "(a)", " -> Application of modified Scott'S FORMULA");
    // Square root of the ratio to the reduced chi-square: a value of 8 against 2 gives 2. A zero
    // chi-square gives 0.
    auto scor = [&](float value) {
        return fig.Chi2_Reduced != 0.0f ? std::sqrt(std::fabs(value / fig.Chi2_Reduced)) : 0.0f;
    };
    for (int k = 1; k <= nph; ++k) {
        if (!In_List(a, k)) continue;
        std::array<float, 3> s{};
        for (int p = 0; p < 3; ++p)
            s[p] = scor(pb.Phase_Contribution(k, v) != 0 ? chi2k[k][p]
                                                         : static_cast<float>(enref[k][p]));
        Write_Listing(8, "(a,3f8.4)", "    SCOR(p=1,1/2,1/4) = ", s);
        if (a.rpa) Write_Listing(2, "(a,i1,2x,3f8.2)", "SCOR", k, s);
    }
    Write_Listing(8, "(a,3f8.4)", "    SCOR(expected Si) = ", scor(scott[0]), scor(scott[1]),
                  scor(scott[2]));
    Write_Listing(8, "(a,/,a)", "   Warning! Do not take into account Scott'S SCOR",
                  "            These indicators are under test....");
}

// The number of parameters correlated across kinds, listed with those that appear more than
// once.
int List_Correlated_Parameters(const Analysis& a) {
    // A parameter shared by two atoms counts as correlated only; one shared between classes also
    // gets the second warning. The returned number is that of the second sort, which the verdict
    // weights by 4.
    Write_Listing(8, "(/,a,/)", " => ANALYSIS OF CORRELATED PARAMETERS ");
    int correlated = 0, distinct = 0;
    for (int W = 1; W <= a.npar; ++W)
        if (a.total[W] > 1) {
            Write_Listing(8, "(a,i4,a,i4,a)", "  -> The parameter: ", W, " appears", a.total[W],
                          " times");
            ++correlated;
        }
    Write_Listing(8, "(a,i4,/)", "  -> The number of correlated parameters is :", correlated);
    for (int W = 1; W <= a.npar; ++W)
        if (a.other[W] > 0) {
            Write_Listing(8, "(a,i4,a)", " => WARNING!!!  Parameter: ", W,
                          " -> correlation of distinct kind");
            ++distinct;
        }
    return distinct;
}

// The row numbers are those Refinement_Verdict pushes, so a new message needs a case here and a
// rule there. A number without a case prints nothing.
void List_Verdict_Row(int row) {
    switch (row) {
        case 1:
            Write_Listing(8, "(a,/,a,/,a,/,a)", " => WARNING!:",
                          "  Reduced Chi-square  TOO LOW, probably the standard deviations",
                          "  of the data are not correct and/or you are using an excessive",
                          "  number of parameters");
            break;
        case 2:
            Write_Listing(8, "(a,/,a)", " => WARNING!:",
                          "  Are you really dealing with a preferred orientation problem?");
            break;
        case 3:
            Write_Listing(8, "(a,/,a,/,a)", " => WARNING!:",
                          "  Reduced Chi-square  TOO HIGH, the model is probably good but",
                          "  the residuals are dominated by systematic errors in profile.");
            break;
        // Continues the warning of row 3, which is always pushed just before it, and so has no
        // heading of its own.
        case 4:
            Write_Listing(8, "(a)", "  Try to improve the peak shape model!");
            break;
        case 5:
            Write_Listing(8, "(a,/,a,/,a)",
                          " => WARNING!:", "  Reduced Chi-square and average R-Bragg are TOO HIGH",
                          "  the model should be improved  ");
            break;
        case 6:
            Write_Listing(8, "(a,/,a)", " => WARNING!:",
                          "  Eclectic-view-ratio is TOO LOW (<4), if there is no constraint",
                          "  your intensity-affecting parameters could be rather inaccurate !");
            break;
        case 7:
            Write_Listing(8, "(a)", " => Please, check carefully what are you doing!");
            break;
        case 8:
            Write_Listing(8, "(a)", " => Your refinement could still be improved!");
            break;
        case 9:
            Write_Listing(8, "(a)", " => Your refinement seems to be rather good!");
            break;
        case 10:
            Write_Listing(8, "(a)", " => Your refinement seems to be very good!");
            break;
        case 11:
            Write_Listing(8, "(a,/,a)",
                          " => Your Chi-square is NOT HIGH but the model could be improved",
                          "    if the statistic is good enough!");
            break;
        case 12:
            Write_Listing(8, "(a,/,a)",
                          " => Chi-square is LOW but the HIGH R-Bragg factor can be due to",
                          "    a bad structural model and/or a rather poor statistic");
            break;
    }
}

}  // namespace

void Write_Refinement_Analysis(int v, int nph, int npar, const Phase_Values& phase_chi2,
                               const Phase_Values& phase_bragg_r, const Phase_Values& phase_rf,
                               Phase_Values& intensity, const Analysis_Figures& fig,
                               const std::array<int, 2>& seed) {
    const auto& pb = Pattern_Block;
    Analysis a;
    a.v = v;
    a.nph = std::clamp(nph, 0, NPHT);
    a.npar = std::max(npar, 0);
    // At least 1, since the survey divides the point codes by it and takes remainders.
    a.maxr = std::max(Dimensions.MaxREFLX, 1);
    a.npts = std::clamp(pb.NPTS(v), 0, Point_Arrays.TXV.extent(1));
    a.nex = std::clamp(pb.Nex(v), 0, IEXCL);
    a.rpa = Run_Controls.Rpa > 0;
    a.fig = &fig;

    // The order matters: the survey needs the fractions and starting widths of the first step, and
    // the averages need the parameter counts and the reflection sums.
    Form_Phase_Fractions(a, phase_bragg_r, phase_rf, intensity);
    Form_Expected_Rp(a, seed);
    Classify_Parameters(a);
    Survey_Reflections(a);
    Form_Averages(a);

    List_Global_Indicators(a);
    List_Phase_Indicators(a);
    List_Standard_Deviations(a, phase_chi2);
    // The verdict needs the number this listing returns, so the correlation section comes before
    // it.
    const int distinct = List_Correlated_Parameters(a);
    // The verdict takes the fraction-weighted Bragg factor rather than that of a single phase. The
    // orientation warning requires a refined parameter classified from slot 12 or 13 and a Job of
    // 1 or -1.
    for (int row : Refinement_Verdict(fig.Chi2_Reduced, a.RB, a.eclectic, distinct,
                                      a.po_flag && std::abs(pb.Job(v)) == 1))
        List_Verdict_Row(row);
}

}  // namespace engine
