#include "engine/cycle/rfactors_bragg.h"

#include <cmath>
#include <cstdlib>

#include "engine/intensities/integrated_sets.h"
#include "engine/io/run_io.h"
#include "engine/profiles/profile_axial_asym.h"
#include "engine/profiles/profile_kernels.h"
#include "engine/storage/data_model.h"
#include "engine/sums/point_background.h"
#include "numerics/math_predicates.h"
#include "numerics/runtime_format.h"

namespace engine {

namespace rt = quarnel::runtime;

namespace {

struct Abscissa {
    int n;
    int size() const { return Pattern_Block.NPTS(n); }
    float operator()(int i) const { return Point_Arrays.TXV(i, n); }
};

int decoded_phase(std::int32_t code) {
    const int q = code / 134217728;
    return q >= 0 ? q : 8 - q;
}

int point_index(int n, float x) {
    const auto& pb = Pattern_Block;
    if (pb.Constant_Step(n) != 0 && pb.Step(n) != 0.0f)
        return static_cast<int>((x - pb.Thmin(n)) / pb.Step(n) + 1.5f);
    return quarnel::Find_Bracket_Index(Abscissa{n}, pb.NPTS(n), x);
}

}  // namespace

void Calc_Bragg_R_Factors(int listing, int /*option*/) {
    const auto& pb = Pattern_Block;
    const auto& pp = Phase_Pattern_Params;
    const auto& pa = Point_Arrays;
    auto& r = Reflection_Arrays;
    const bool to_listing = (listing & 1) != 0;
    const int maxr = Dimensions.MaxREFLX;
    for (int n = 1; n <= Dimensions.Number_of_Patterns; ++n) {
        if (pb.Pattern_Flags(n) != 0 && (pb.Int_Flag(n) || Run_Controls.Cry != 0) &&
            pb.Uni(n) != 10)
            for (int ph = 1; ph <= Phase_Flags.Nph; ++ph)
                if ((pb.Phase_Contribution(ph, n) == 1 && std::abs(pb.Irf(ph, n)) == 4) ||
                    Run_Controls.Cry == 4)
                    RFactors_Integrated(n, ph, 0, Run_Controls.Current_Cycle);
        if (pb.W_PAT(n) == 0.0f || pb.Pattern_Flags(n) == 0 || pb.Int_Flag(n)) continue;
        if (pb.Uni(n) != 0) continue;  // the time-of-flight and energy windows are not built here
        if (to_listing) rt::Write_Formatted(7, "(/,a,i3)", " => ---------> Pattern#", n);
        Write_Message_Num(" => ---------> Pattern#", n, 0.0f, 1);
        const int npts = pb.NPTS(n);
        const float threshold = 1.0e-6f * Run_Controls.YMAX(n);
        int nref = 0;
        for (int ph = 1; ph <= Phase_Flags.Nph; ++ph) nref += pb.Phase_Refl_Count(ph, n);
        nref = std::min(nref, maxr);
        auto g = [&](int s) { return Global_Params.Global_Param_Values(s, n); };
        for (int ph = 1; ph <= Phase_Flags.Nph; ++ph) {
            if (pb.Phase_Contribution(ph, n) != 1) continue;
            const int npr = pb.Phase_Npr(ph, n);
            auto v = [&](int s) { return pp.Phase_Param_Values(ph, s, n); };
            double SB = 0, SI = 0, SF = 0, SR = 0;
            for (int j = 1; j <= nref; ++j) {
                if (decoded_phase(r.IREFS(j, n)) != ph) continue;
                const float H = r.REFS(j, 1, n), tt = r.REFS(j, 2, n);
                if (!(H > 0.0f)) continue;
                const float half = pb.Wdt(n) * H;
                const float th = tt / 114.59155f;
                const float cosf = pb.Job_Ilo_Flag(n) ? std::cos(2.0f * th) : std::cos(th);
                const float T =
                    tt + g(global_slot::Zero) +
                    (g(global_slot::SyCos) + v(phase_slot::phSyCos)) * cosf +
                    (g(global_slot::SySin) + v(phase_slot::phSySin)) * std::sin(2.0f * th) +
                    v(phase_slot::phZero);
                bool excluded = false;
                for (int k = 1; k <= std::min(pb.Nex(n), IEXCL); ++k)
                    excluded |= T >= pb.Excl_Low(k, n) - half && T <= pb.Excl_High(k, n) + half;
                if (excluded) continue;
                const int first = std::max(1, std::min(point_index(n, T - half), npts));
                const int last = std::min(point_index(n, T + half), npts);
                const bool asym = tt <= pb.AsyLim(n);
                const float tann = std::tan(th), tann2 = std::tan(2.0f * th);
                const float eta = npr == 7 ? r.GAM(j, n)
                                           : v(phase_slot::Shape1) + v(phase_slot::X) * tt +
                                                 v(phase_slot::LorStr) * H;
                const float sl = v(phase_slot::S_L) + r.SL_I(j, n),
                            dl = v(phase_slot::D_L) + r.DL_I(j, n);
                double P = 0, Q = 0;
                for (int i = first; i <= last; ++i) {
                    const int kr = pa.KR(i, n);
                    if (kr == 0 || kr == maxr) continue;
                    const float x = pa.TXV(i, n), delta = x - T;
                    const float x2 = delta * delta / (H * H);
                    if (x2 > pb.Wdt(n) * pb.Wdt(n)) continue;
                    float omega;
                    if (npr == 7 || npr == 12) {
                        float d1, d2, d3, d4, d5;
                        Calc_Axial_Asym_Profile(eta, H, sl, dl, x, T, d1, d2, d3, d4, d5, omega,
                                                asym, false);
                    } else {
                        omega = Calc_PV_Shape(eta, x2) / H;
                        if (asym) {
                            const float z = delta / H, Fa = 2.0f * z * std::exp(-z * z),
                                        Fb = Fa * (4.0f * z * z - 3.0f);
                            float a = 1.0f -
                                      (v(phase_slot::Asy1) * Fa + v(phase_slot::Asy2) * Fb) / tann -
                                      (v(phase_slot::Asy3) * Fa + v(phase_slot::Asy4) * Fb) / tann2;
                            if (a <= 0.0f) a = 1.0e-4f;
                            omega *= a;
                        }
                    }
                    // The last point takes the interval of the one before it.
                    const float step = i < npts ? pa.TXV(i + 1, n) - x : x - pa.TXV(i - 1, n);
                    const double w = omega * step;
                    P += w;
                    if (std::fabs(pa.YC(i, n)) > threshold)
                        Q += w * (pa.Y(i, n) - Get_Point_Background(i, n)) / pa.YC(i, n);
                    else
                        Q += w;
                }
                const double A = v(phase_slot::Scale) * r.FF(j, n) * r.CORR(j, n) * r.REFS(j, 3, n);
                double Icalc = A * P;
                const double Iobs = std::max(1.0e-8, A * Q);
                double ratio = 1.0;
                if (Icalc <= 1.0e-8)
                    Icalc = 1.0e-8;
                else
                    ratio = Iobs / Icalc;
                const double f = r.REFS(j, 3, n) * v(phase_slot::Scale);
                const double Fobs = std::sqrt(std::fabs(Iobs / f)),
                             Fcalc = std::sqrt(std::fabs(Icalc / f));
                SI += Iobs;
                SB += std::fabs(Iobs - Icalc);
                SF += Fobs;
                SR += std::fabs(Fobs - Fcalc);
                if (std::abs(Phase_Flags.Jbt(ph)) == 2) r.FF(j, n) *= static_cast<float>(ratio);
            }
            const float RB = static_cast<float>(100.0 * SB / std::max(1.0, SI));
            const float RF = static_cast<float>(100.0 * SR / std::max(1.0, SF));
            Pattern_Block.Phase_R_Bragg(ph, n) = RB;
            Pattern_Block.Phase_RF(ph, n) = RF;
            Pattern_Block.Phase_Sum_Iobs(ph, n) = static_cast<float>(SI);
            const int jbt = std::abs(Phase_Flags.Jbt(ph));
            if (to_listing) rt::Write_Formatted(7, "(a,i3)", " => Phase:", ph);
            Write_Message_Num(" => Phase:", ph, 0.0f, 1);
            if (jbt == 1 || jbt == 5) {
                if (to_listing) rt::Write_Formatted(7, "(a,f10.3)", " => Magnetic R-factor:", RB);
                Write_Message_Num(" => Magnetic R-factor:", 0, RB, 2);
            } else {
                if (to_listing) {
                    rt::Write_Formatted(7, "(a,f10.3)", " =>    Bragg R-factor:", RB);
                    rt::Write_Formatted(7, "(a,f10.3)", " =>    RF-factor     :", RF);
                }
                Write_Message_Num(" =>    Bragg R-factor:", 0, RB, 2);
                Write_Message_Num(" =>    RF-factor     :", 0, RF, 2);
            }
        }
    }
}

}  // namespace engine
