/*
 * Rates how well a calculated powder pattern fits the observed one and prints the result. A single
 * pass over a pattern's non-excluded points gathers sums in double precision, from which the
 * factors of two sets are formed: all points, and those with Bragg contributions. Results pass
 * between the three public routines through Pattern_Reliability, so the order of calls matters:
 * Calc_Reliability_Factors fills the sums and profile factors, Calc_Expected_RFactors derives
 * degrees of freedom and Chi2 from them, and Write_Reliability_Factors adds the
 * background-corrected expected factor and prints. At the last cycle the first routine also
 * estimates how far serial correlation of the residuals inflates the fit's standard deviations.
 */
#include "engine/intensities/reliability_factors.h"

#include <cmath>

#include "engine/io/listing_fields.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "engine/sums/point_background.h"
#include "engine/sums/profile_common.h"
#include "numerics/math_predicates.h"
#include "numerics/runtime_format.h"

namespace engine {

namespace rt = quarnel::runtime;

namespace {

// Running totals of one point set, kept in double because the Bragg set is later formed as a
// difference of two such totals; narrowing to float comes only in finish.
struct Sums {
    double dev = 0, inv_yc = 0, ydif = 0, resid = 0, ycal = 0, ynet = 0, yobs = 0, wyobs2 = 0,
           wynet2 = 0;
    // r is yo - yc and w is 1 / variance: ydif adds the unweighted |r|, resid the weighted square.
    // A point of weight 0 therefore still counts in ydif, yobs and ynet, but not in the weighted
    // sums.
    void add(double d, double iyc, double r, double w, double yc, double yn, double yo) {
        dev += d;
        inv_yc += iyc;
        ydif += std::fabs(r);
        resid += w * r * r;
        ycal += yc;
        ynet += yn;
        yobs += yo;
        wyobs2 += w * yo * yo;
        wynet2 += w * yn * yn;
    }
};

// The point ranges of the excluded regions of pattern p.
struct Excluded_Ranges {
    int count = 0;
    std::array<int, IEXCL> lo{}, hi{};
    explicit Excluded_Ranges(int p) {
        const auto& pb = Pattern_Block;
        const int npts = pb.NPTS(p);
        // Clamped to the capacity of lo and hi, so a larger or negative Nex cannot run the loops
        // past the arrays.
        count = std::clamp(pb.Nex(p), 0, IEXCL);
        // A limit far beyond the pattern (2147483647) is its end, not an overflowed index.
        for (int k = 0; k < count; ++k) {
            lo[k] = profile::Point_Index_Of(p, npts, pb.Excl_Low(k + 1, p));
            hi[k] = profile::Point_Index_Of(p, npts, pb.Excl_High(k + 1, p));
        }
    }
    bool excluded(int i) const {
        // Both limits belong to the region, and overlapping regions do no harm since the first
        // match decides.
        for (int k = 0; k < count; ++k)
            if (lo[k] <= i && i <= hi[k]) return true;
        return false;
    }
};

// Turns the totals into factors. The _Conv forms divide by sums of the net intensity (observed
// less background) instead of the observed one: with ydif = 50, yobs = 1000 and ynet = 500, Rp is
// 5 % and Rp_Conv 10 %. The background in the denominator thus lowers Rp and Rwp, while the
// residual on top is the same.
void finish(Point_Set_Factors& f, const Sums& s, double dw_numerator) {
    f.SumYdif = static_cast<float>(s.ydif);
    f.Residual = static_cast<float>(s.resid);
    f.SumYcal = static_cast<float>(s.ycal);
    f.SumYobs = static_cast<float>(s.yobs);
    f.SumwYobsSQ = static_cast<float>(s.wyobs2);
    f.SumYnet = static_cast<float>(s.ynet);
    f.SumwYnetSQ = static_cast<float>(s.wynet2);
    f.InvYcal_Sixth = static_cast<float>(s.inv_yc / 6.0);
    f.Deviance = static_cast<float>(2.0 * s.dev);
    f.DW = static_cast<float>(dw_numerator / s.resid);
    f.Rp_Conv = static_cast<float>(100.0 * s.ydif / s.ynet);
    f.Rp = static_cast<float>(100.0 * s.ydif / s.yobs);
    f.Rwp = static_cast<float>(100.0 * std::sqrt(s.resid / s.wyobs2));
    f.Rwp_Conv = static_cast<float>(100.0 * std::sqrt(s.resid / s.wynet2));
}

}  // namespace

// Sums over all points and over those outside the Bragg set, takes the Bragg set as their
// difference, and at the last cycle goes through the Bragg points again for Scor. In other cycles
// rec.Scor keeps the value it had.
void Calc_Reliability_Factors(int p, int cycle, int end_code) {
    const auto& pb = Pattern_Block;
    const auto& pa = Point_Arrays;
    auto& rec = Pattern_Reliability[p];
    const int npts = pb.NPTS(p);
    const int maxr = Dimensions.MaxREFLX;
    Sums all, outside;
    // The Durbin-Watson numerators of both sets: the Bragg set's runs over its own points.
    double dw_all = 0.0, dw_bragg = 0.0;
    const Excluded_Ranges excluded(p);
    if (npts >= 1) {
        int n = 0, nb = 0;
        double d_prev = 0.0, db_prev = 0.0;
        for (int i = 1; i <= npts; ++i) {
            if (excluded.excluded(i)) continue;
            ++n;
            const double b = Get_Point_Background(i, p);
            // YC holds the calculated intensity without background, so the background is added
            // before comparing with the observed value.
            const double yc = b + pa.YC(i, p), yo = pa.Y(i, p), v = pa.VAR(i, p);
            // A point without variance has no weight.
            const double w = v > 0.0 ? 1.0 / v : 0.0;
            const double r = yo - yc, d = r * std::sqrt(w), yn = yo - b;
            // The first point has no predecessor. The points on either side of an excluded region
            // count as neighbours, since d_prev is not reset there.
            if (n > 1) dw_all += (d - d_prev) * (d - d_prev);
            d_prev = d;
            // Half a point's deviance, yo ln(yo / yc) - (yo - yc); finish doubles the sum. For yo
            // = 110 and yc = 100 it is 10.484 - 10 = 0.484. Values near zero give 0, which keeps
            // the logarithm and the quotient finite.
            const double D = (std::fabs(yc) <= 1.0e-10 || std::fabs(yo) <= 1.0e-10)
                                 ? 0.0
                                 : yo * std::log(std::fabs(yo / yc)) - r;
            const double iyc = yc != 0.0 ? 1.0 / yc : 0.0;
            all.add(D, iyc, r, w, yc, yn, yo);
            const int kr = pa.KR(i, p);
            // KR equal to 0 or to MaxREFLX marks a point without Bragg contribution.
            if (kr == 0 || kr == maxr) {
                outside.add(D, iyc, r, w, yc, yn, yo);
            } else {
                // Gathered directly because it cannot be had by subtraction: each term joins two
                // successive Bragg points, which need not be neighbours in the full set.
                if (++nb > 1) dw_bragg += (d - db_prev) * (d - db_prev);
                db_prev = d;
            }
        }
    }
    // The counts come from the pattern block and not from n and nb, which only tell the first
    // point of each set from later ones.
    rec.All.N = pb.Contributing_Points(p);
    rec.Bragg.N = pb.Bragg_Points(p);
    finish(rec.All, all, dw_all);
    Sums bragg = all;
    bragg.dev -= outside.dev;
    bragg.inv_yc -= outside.inv_yc;
    bragg.ydif -= outside.ydif;
    bragg.resid -= outside.resid;
    bragg.ycal -= outside.ycal;
    bragg.ynet -= outside.ynet;
    bragg.yobs -= outside.yobs;
    bragg.wyobs2 -= outside.wyobs2;
    bragg.wynet2 -= outside.wynet2;
    finish(rec.Bragg, bragg, dw_bragg);

    // Scor is worked out and printed only in the last planned cycle or when the caller passes the
    // code that ends the cycles. It must follow the calls of finish, as it divides by the Bragg
    // residual.
    if (cycle != Run_Controls.NCY && end_code != Cycle_End_Code) return;
    // S is the open sum of the current run of residuals of equal sign, and A collects the squares
    // of closed runs. Starting with r_prev = 0 sends the first point to the else branch, where it
    // adds nothing.
    double A = 0.0, S = 0.0, r_prev = 0.0, v_prev = 1.0;
    bool run = false;
    for (int i = 2; i <= npts; ++i) {
        const int kr = pa.KR(i, p);
        if (kr == 0 || kr == maxr || excluded.excluded(i)) continue;
        const double r = pa.Y(i, p) - Get_Point_Background(i, p) - pa.YC(i, p);
        // Unit variance stands in for a missing one, so that the divisions by v and v_prev stay
        // finite.
        const double v = pa.VAR(i, p) > 0.0f ? pa.VAR(i, p) : 1.0;
        if (r_prev * r > 0.0) {
            // The sign change before this run put r_prev alone into S; that sum is closed before
            // the run starts adding up.
            if (!run) {
                A += S * S;
                S = 0.0;
                run = true;
            }
            // Each residual enters one step late, as r_prev. The share t is added linearly and the
            // rest as an independent square: two normalised residuals of 1 give x = 3.545 and t =
            // 0.639, so S grows by 0.639 and A by 0.591. Large residuals bring t near 1, and since
            // S is squared only when the run closes, long runs raise Scor.
            const double u2 = r_prev * r_prev / v_prev;
            const double x = std::sqrt(6.2831855 * (r * r / v + u2));
            const double t = x / (2.0 + x);
            S += std::sqrt(u2) * t;
            A += u2 * (1.0 - t * t);
        } else {
            // A change of sign closes the run and opens a new sum with the previous residual
            // alone. If the signs alternate throughout, A becomes a plain sum of squares like the
            // residual itself, and Scor stays near 1.
            A += S * S;
            S = std::fabs(r_prev) / std::sqrt(v_prev);
            run = false;
        }
        r_prev = r;
        v_prev = v;
    }
    rec.Scor = static_cast<float>(std::sqrt((A + S * S) / rec.Bragg.Residual));
    Write_Listing(8, "(a,f7.4)", " => Scor:", rec.Scor);
    Write_Listing(7, "(/,/,a,f7.4)", "   Standard deviations have to be multiplied by:", rec.Scor);
    Write_Listing(7, "(a)", "   (correlated residuals) See references:");
    Write_Listing(7, "(a)", "   J.F. Berar & P. Lelann, J. Appl. Cryst. 24, 1-5 (1991)");
    Write_Listing(7, "(a,/)",
                  "   J.F. Berar, Acc. in Powder Diffraction II,NIST Sp.Pub. 846, 63(1992)");
}

// Needs Rwp, Deviance and the sums left by Calc_Reliability_Factors.
void Calc_Expected_RFactors(int p) {
    const int patterns = std::max(Dimensions.Number_of_Patterns, 1);
    // Integer division shares the refined parameters evenly among the patterns: 25 parameters over
    // 2 patterns count as 12 for each.
    const int P = Run_Controls.Num_Refined_Params / patterns;
    auto& rec = Pattern_Reliability[p];
    for (Point_Set_Factors* f : {&rec.All, &rec.Bragg}) {
        const float N = static_cast<float>(f->N);
        f->Dof = std::fabs(N - static_cast<float>(P));
        // The observed sum cancels in Rwp / Rexp, so Chi2 equals Residual / Dof. With N = 1000, P
        // = 20 and a residual of 1960, Dof is 980, Chi2 is 2 and N_Sigma_GoF is 1 * sqrt(490) =
        // 22.1.
        f->Rexp = 100.0f * std::sqrt(f->Dof / f->SumwYobsSQ);
        f->Chi2 = (f->Rwp / f->Rexp) * (f->Rwp / f->Rexp);
        f->Dev_Star = f->Deviance / (f->InvYcal_Sixth + f->Dof);
        f->DW_Exp = 2.0f * ((N - 1.0f) / f->Dof - 3.0902f / std::sqrt(N + 2.0f));
        f->N_Sigma_GoF = (f->Chi2 - 1.0f) * std::sqrt(f->Dof * 0.5f);
    }
    Pattern_Block.Pattern_Chi2(p) = rec.All.Chi2;
}

namespace {

// Prints one point set. Unit 7 gets the detailed block when to_listing is set, unit 8 is written
// only when final is set, and the console gets the set of all points at each call but not the
// Bragg set.
void write_set(int p, const Point_Set_Factors& f, bool to_listing, bool final, int P, bool bragg,
               const std::string& tag) {
    // The net sum cancels here as the observed sum does in Chi2, so both agree up to rounding.
    // Rexp_Conv must have been set by the caller.
    const float chi2_conv = (f.Rwp_Conv / f.Rexp_Conv) * (f.Rwp_Conv / f.Rexp_Conv);
    if (to_listing) {
        Write_Listing(7, "(a,2g10.3,a,g10.3,a,f8.4,a,i3)", " => R-Factors: ", f.Rp, f.Rwp,
                      " Chi2:", f.Chi2, " DW-Stat.:", f.DW, "   Patt#:", p);
        Write_Listing(7, "(a,g10.3,26x,f8.4)", " => Expected :          ", f.Rexp, f.DW_Exp);
        Write_Listing(7, "(a,g10.3,a,g11.4)", " => Deviance :", f.Deviance,
                      "     Dev*: ", f.Dev_Star);
        Write_Listing(7, "(a,g9.2,a)",
                      " => GoF-index:", std::sqrt(f.Residual / static_cast<float>(f.N)),
                      "     Sqrt(Residual/N)");
    }
    if (!bragg) {
        Write_Message(Listing_Text("(a,2g10.3,a,g10.3,a,f8.4,a,i3)", " => R-Factors: ", f.Rp, f.Rwp,
                                   " Chi2:", f.Chi2, " DW-Stat.:", f.DW, "   Patt#:", p));
        Write_Message(
            Listing_Text("(a,g10.3,26x,f8.4)", " => Expected :          ", f.Rexp, f.DW_Exp));
    }
    if (!bragg && final) {
        Write_Listing(8, "(/,a,i3,/,/,a,i3,a,i3)",
                      " ==> RELIABILITY FACTORS WITH ALL NON-EXCLUDED POINTS FOR PATTERN:", p,
                      "  => Cycle:", Run_Controls.Current_Cycle, " => MaxCycle:", Run_Controls.NCY);
    }
    if (to_listing) Write_Listing(7, "(a,i5)", " => N-P+C: ", f.N - P);
    if (final) Write_Listing(8, "(a,i5)", " => N-P+C: ", f.N - P);
    if (to_listing) {
        Write_Listing(
            7, "(/,a,/,1x,6g14.4,/)",
            " =>    SumYdif       SumYobs      SumYcal      SumwYobsSQ     Residual    Condition",
            f.SumYdif, f.SumYobs, f.SumYcal, f.SumwYobsSQ, f.Residual,
            Run_Controls.Condition_Number);
        Write_Listing(7, "(/,a,3g10.3,g11.4,/,a,/,a,2g14.4,/)",
                      " => Conventional Rietveld Rp,Rwp,Re and Chi2: ", f.Rp_Conv, f.Rwp_Conv,
                      f.Rexp_Conv, chi2_conv, " => (Values obtained using Ynet, but true sigma(y))",
                      " =>  SumYnet, Sum(w Ynet**2): ", f.SumYnet, f.SumwYnetSQ);
    }
    if (!bragg) {
        Write_Message_Num(" Conventional Rietveld R-factors for Pattern:", p, 0.0f, 1);
        Write_Message(Listing_Text("(a,g10.3,a,g10.3,a,f8.2,a,g10.3)", " => Rp:", f.Rp_Conv,
                                   " Rwp:", f.Rwp_Conv, " Rexp:", f.Rexp_Conv,
                                   "                        Chi2:", chi2_conv));
    }
    if (final) {
        Write_Listing(8, "(a,i3)", " =>  R-factors (not corrected for background) for Pattern:", p);
        Write_Listing(8, "(a,g10.3,a,g10.3,a,f8.2,a,g10.3,a,a,a)", " => Rp:", f.Rp, " Rwp:", f.Rwp,
                      " Rexp:", f.Rexp, " Chi2:", f.Chi2, "  ", tag, " refinement");
        Write_Listing(8, "(a,i3)", " => Conventional Rietveld R-factors for Pattern:", p);
        Write_Listing(8, "(a,g10.3,a,g10.3,a,f8.2,a,g10.3)", " => Rp:", f.Rp_Conv,
                      " Rwp:", f.Rwp_Conv, " Rexp:", f.Rexp_Conv, " Chi2:", chi2_conv);
        Write_Listing(8, "(a,g10.3,a,g11.4)", " => Deviance: ", f.Deviance,
                      "     Dev*  : ", f.Dev_Star);
        Write_Listing(8, "(a,f9.4,a,f10.4)", " => DW-Stat.: ", f.DW, "     DW-exp: ", f.DW_Exp);
    }
    // Keyed records for unit 2, written only when Rpa is positive; the letter A or B in the key
    // tells the set of all points from the Bragg set.
    if (final && Run_Controls.Rpa > 0) {
        const char* keys[3] = {bragg ? "RFBR " : "RFAR ", bragg ? "RFBC " : "RFAC ",
                               bragg ? "DEVB " : "DEVA "};
        Write_Listing(2, "(a,4g11.4)", keys[0], f.Rp, f.Rwp, f.Rexp, f.Chi2);
        Write_Listing(2, "(a,4g11.4,i8)", keys[1], f.Rp_Conv, f.Rwp_Conv, f.Rexp_Conv, chi2_conv,
                      f.N - P);
        Write_Listing(2, "(a,4g11.4)", keys[2], f.Deviance, f.Dev_Star, f.DW, f.DW_Exp);
    }
    // Depends on final alone, so unit 7 receives this line even when to_listing is off.
    if (final) {
        const char* layout = bragg ? "(a,f12.3)" : "(a,f8.3)";
        Write_Listing(7, layout, " => N-sigma of the GoF: ", f.N_Sigma_GoF);
        Write_Listing(8, layout, " => N-sigma of the GoF: ", f.N_Sigma_GoF);
    }
}

}  // namespace

// Requires Dof from Calc_Expected_RFactors. method_tags is indexed by the pattern number itself,
// and its text appears only in the final output.
void Write_Reliability_Factors(int p, bool to_listing, bool final, int /*cycle*/,
                               const std::array<std::string, NPATT + 1>& method_tags) {
    auto& rec = Pattern_Reliability[p];
    // Done for both sets before any printing, because write_set reads Rexp_Conv in its first
    // statement.
    for (Point_Set_Factors* f : {&rec.All, &rec.Bragg})
        f->Rexp_Conv = 100.0f * std::sqrt(f->Dof / f->SumwYnetSQ);
    const int patterns = std::max(Dimensions.Number_of_Patterns, 1);
    const int P = Run_Controls.Num_Refined_Params / patterns;
    if (to_listing)
        Write_Listing(7, "(/,a,i3,/)",
                      " ==> RELIABILITY FACTORS WITH ALL NON-EXCLUDED POINTS FOR PATTERN:", p);
    write_set(p, rec.All, to_listing, final, P, false, method_tags[p]);
    if (to_listing)
        Write_Listing(
            7, "(/,a,i3,/)",
            " ==> RELIABILITY FACTORS FOR POINTS WITH BRAGG CONTRIBUTIONS FOR PATTERN:", p);
    if (final)
        Write_Listing(
            8, "(/,a,i3,/)",
            " ==> RELIABILITY FACTORS FOR POINTS WITH BRAGG CONTRIBUTIONS FOR PATTERN:", p);
    write_set(p, rec.Bragg, to_listing, final, P, true, method_tags[p]);
}

}  // namespace engine
