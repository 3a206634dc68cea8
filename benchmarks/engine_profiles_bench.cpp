// Timings of the peak kernels and of the fast structure factor.
//
// The kernels on a whole pattern: 10^4 points from 5 to 125 degrees 2theta and 2000 reflections
// spread as a powder's are (their number growing as sin^3 theta), each with Caglioti and
// Lorentzian widths, walking the points in order as the refinement cycle does; every point takes
// each reflection within 8 FWHM (some 332 000 evaluations in all). Three cases:
// - BM_Pattern_PV_Asymmetric: a call of Calc_Axial_Asym_Profile per point and reflection (value
//   and five derivatives), widths combined by Thompson-Cox-Hastings; below 40 degrees with the
//   axial-divergence asymmetry (S = 0.02, D = 0.03: 114 reflections, some 11 000 evaluations of
//   6 to 1000 quadrature angles, 1.9 million angles in all), above it the symmetric pseudo-Voigt.
//   The geometry of each asymmetric reflection is set up once per pass, as in a cycle.
// - BM_Pattern_PV_Asymmetric_Batch: the same evaluations, the reflections of each point handed
//   over together to Calc_Axial_Asym_Profiles.
// - BM_Pattern_PV_Fast_Nuclear: the shape of the fast nuclear path (profile function 5, mixing
//   Shape1 + X 2theta, width HG), with the Asym1 to Asym4 factor below 40 degrees: value,
//   relative derivatives by width, position and mixing and the two asymmetry sensitivities of
//   each reflection of a point through Calc_PV_Asym_Profiles.
// Each point's reflections are gathered by the window test as a caller would (with the inverse
// widths it keeps), and the outputs are summed so that none is left out.
//
// The structure factor: 1000 reflections of a phase of 20 atoms (half of them anisotropic) with
// 48 operators, with and without the derivatives by every atom's coordinates, displacement and
// occupancy.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/profiles/fast_structure_factor.h"
#include "engine/profiles/profile_axial_asym.h"
#include "engine/profiles/profile_kernels.h"
#include "engine/storage/data_model.h"
#include "engine/storage/job_defaults.h"
#include "symmetry/symmetry_construct.h"

using namespace engine;

namespace {

struct Reflection {
    float x0, H, eta, inv_H, HG, eta5;
};

struct Pattern {
    std::vector<float> x;
    std::vector<Reflection> refl;
    std::vector<int> first, last;  // covering reflections of each point
};

Pattern make_pattern(int points, int reflections) {
    Pattern p;
    const float lo = 5.0f, hi = 125.0f, wdt = 8.0f;
    for (int i = 0; i < points; ++i) p.x.push_back(lo + (hi - lo) * i / (points - 1));
    const double s_lo = std::sin(lo * M_PI / 360.0), s_hi = std::sin(hi * M_PI / 360.0);
    for (int j = 0; j < reflections; ++j) {
        const double u = (j + 0.5) / reflections;
        const double s =
            std::cbrt(s_lo * s_lo * s_lo + u * (s_hi * s_hi * s_hi - s_lo * s_lo * s_lo));
        const double th = std::asin(s);
        const float t = static_cast<float>(std::tan(th)), c = static_cast<float>(std::cos(th));
        const float hg = std::sqrt(0.01f * t * t - 0.005f * t + 0.005f);
        const float hl = 0.02f * t + 0.01f / c;
        Reflection r{static_cast<float>(2.0 * th * 180.0 / M_PI), 0.0f, 0.0f, 0.0f, hg, 0.0f};
        Calc_TCH_Width_Eta(hg, hl, r.H, r.eta);
        r.inv_H = 1.0f / r.H;
        r.eta5 = 0.3f + 0.002f * r.x0;
        p.refl.push_back(r);
    }
    for (float x : p.x) {
        int f = -1, l = -2;
        for (int j = 0; j < reflections; ++j) {
            if (std::fabs(x - p.refl[j].x0) <= wdt * p.refl[j].H) {
                if (f < 0) f = j;
                l = j;
            }
        }
        p.first.push_back(f);
        p.last.push_back(l);
    }
    return p;
}

void BM_Pattern_PV_Asymmetric(benchmark::State& state) {
    Init_Axial_Asym_Tables();
    const Pattern p = make_pattern(10000, static_cast<int>(state.range(0)));
    const float asy_lim = 40.0f, wdt2 = 64.0f;
    long evaluations = 0;
    for (auto _ : state) {
        float sum = 0.0f;
        evaluations = 0;
        for (std::size_t i = 0; i < p.x.size(); ++i) {
            const float x = p.x[i];
            for (int j = p.first[i]; j <= p.last[i]; ++j) {
                const Reflection& r = p.refl[j];
                const float d = (x - r.x0) / r.H;
                if (d * d > wdt2) continue;
                float dx0, dH, deta, da1, da2, P;
                Calc_Axial_Asym_Profile(r.eta, r.H, 0.02f, 0.03f, x, r.x0, dx0, dH, deta, da1, da2,
                                        P, r.x0 <= asy_lim, false);
                sum += P + dx0 + dH + deta + da1 + da2;
                ++evaluations;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["evaluations"] = static_cast<double>(evaluations);
}
BENCHMARK(BM_Pattern_PV_Asymmetric)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_Pattern_PV_Asymmetric_Batch(benchmark::State& state) {
    Init_Axial_Asym_Tables();
    const Pattern p = make_pattern(10000, static_cast<int>(state.range(0)));
    const float asy_lim = 40.0f, wdt2 = 64.0f;
    const std::size_t most = Batch_Room(static_cast<int>(p.refl.size()));
    std::vector<float> eta(most), H(most), a1(most, 0.02f), a2(most, 0.03f), x0(most);
    std::unique_ptr<bool[]> use(new bool[most]);
    std::vector<float> P(most), dx0(most), dH(most), deta(most), da1(most), da2(most);
    Axial_Asym_Peaks peaks;
    peaks.Eta = eta.data(), peaks.H = H.data(), peaks.Asym1 = a1.data(), peaks.Asym2 = a2.data();
    peaks.X0 = x0.data(), peaks.Use_Asym = use.get();
    peaks.P = P.data(), peaks.dP_dx0 = dx0.data(), peaks.dP_dH = dH.data();
    peaks.dP_deta = deta.data(), peaks.dP_dasym1 = da1.data(), peaks.dP_dasym2 = da2.data();
    long evaluations = 0;
    for (auto _ : state) {
        float sum = 0.0f;
        evaluations = 0;
        for (std::size_t i = 0; i < p.x.size(); ++i) {
            const float x = p.x[i];
            int n = 0;
            for (int j = p.first[i]; j <= p.last[i]; ++j) {
                const Reflection& r = p.refl[j];
                const float d = (x - r.x0) * r.inv_H;
                if (d * d > wdt2) continue;
                eta[n] = r.eta, H[n] = r.H, x0[n] = r.x0, use[n] = r.x0 <= asy_lim;
                ++n;
            }
            peaks.Count = n;
            Calc_Axial_Asym_Profiles(x, peaks);
            for (int k = 0; k < n; ++k) sum += P[k] + dx0[k] + dH[k] + deta[k] + da1[k] + da2[k];
            evaluations += n;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["evaluations"] = static_cast<double>(evaluations);
}
BENCHMARK(BM_Pattern_PV_Asymmetric_Batch)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_Pattern_PV_Fast_Nuclear(benchmark::State& state) {
    const Pattern p = make_pattern(10000, static_cast<int>(state.range(0)));
    const float asy_lim = 40.0f, wdt2 = 64.0f;
    const float asym1 = 0.02f, asym2 = 0.005f, asym3 = 0.01f, asym4 = -0.003f;
    // What the path keeps per reflection: 1 / HG and the asymmetry coefficients.
    std::vector<float> inv_HG, coef_a, coef_b;
    for (const Reflection& r : p.refl) {
        const double th = r.x0 * M_PI / 360.0;
        const bool inside = r.x0 <= asy_lim;
        const float t1 = static_cast<float>(std::tan(th)),
                    t2 = static_cast<float>(std::tan(2 * th));
        inv_HG.push_back(1.0f / r.HG);
        coef_a.push_back(inside ? asym1 / t1 + asym3 / t2 : 0.0f);
        coef_b.push_back(inside ? asym2 / t1 + asym4 / t2 : 0.0f);
    }
    const std::size_t most = PV_Batch_Room(static_cast<int>(p.refl.size()));
    std::vector<float> delta(most), inv_H(most), eta(most), b_a(most), b_b(most);
    std::vector<float> value(most), width(most), position(most), mixing(most), fa(most), fb(most);
    PV_Asym_Peaks peaks;
    peaks.Delta = delta.data(), peaks.Inv_H = inv_H.data(), peaks.Eta = eta.data();
    peaks.Asym_A = b_a.data(), peaks.Asym_B = b_b.data();
    peaks.Value = value.data(), peaks.Width = width.data(), peaks.Position = position.data();
    peaks.Mixing = mixing.data(), peaks.Asym_Fa = fa.data(), peaks.Asym_Fb = fb.data();
    long evaluations = 0;
    for (auto _ : state) {
        float sum = 0.0f;
        evaluations = 0;
        for (std::size_t i = 0; i < p.x.size(); ++i) {
            const float x = p.x[i];
            int n = 0;
            for (int j = p.first[i]; j <= p.last[i]; ++j) {
                const Reflection& r = p.refl[j];
                const float d = x - r.x0, z = d * inv_HG[j];
                if (z * z > wdt2) continue;
                delta[n] = d, inv_H[n] = inv_HG[j], eta[n] = r.eta5;
                b_a[n] = coef_a[j], b_b[n] = coef_b[j];
                ++n;
            }
            peaks.Count = n;
            Calc_PV_Asym_Profiles(peaks);
            for (int k = 0; k < n; ++k) {
                sum += value[k] * (1.0f + width[k] + position[k] + mixing[k] + fa[k] + fb[k]);
            }
            evaluations += n;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["evaluations"] = static_cast<double>(evaluations);
}
BENCHMARK(BM_Pattern_PV_Fast_Nuclear)->Arg(2000)->Unit(benchmark::kMillisecond);

struct SF_Reflection {
    float h, k, l, s2;
};

std::vector<SF_Reflection> sf_job(bool derivatives) {
    Dimensions = {1, 100, 1000, 200, 64};
    Deallocate_Refinement_Arrays();
    Allocate_Refinement_Arrays();
    Reset_Job_Defaults();
    quarnel::Set_SpaceGroup("P m -3 m", Phase_Flags.Phase_SpaceGroup(1));
    Phase_Flags.SF_Mult_Factor(1) = 1;
    Phase_Flags.SF_Part_Factor(1) = 1.0f;
    const float coeff[11] = {5.0f, 2.0f, 2.0f, 10.0f, 1.0f, 0.5f, 0.5f, 30.0f, 0.3f, 0.0f, 11.0f};
    for (int c = 1; c <= 11; ++c) Pattern_Block.Scatt_Table_Y(c, 1, 1) = coeff[c - 1];
    Run_Controls.Num_Refined_Params = derivatives ? 100 : 0;
    for (int a = 1; a <= 20; ++a) {
        for (int c = 1; c <= 3; ++c) Atom_Arrays.xl(a, c) = std::fmod(0.137f * a * c + 0.05f, 1.0f);
        Atom_Arrays.xl(a, 4) = 0.5f;
        Atom_Arrays.xl(a, 5) = 1.0f;
        Atom_Arrays.N_t(a) = a % 2 == 0 ? 2 : 0;
        for (int q = 13; q <= 15; ++q) Atom_Arrays.xl(a, q) = 0.004f;
        Atom_Arrays.Atom_Species(a, 1) = 1;
        for (int slot = 1; slot <= 5; ++slot) {
            Atom_Arrays.xl_Number(a, slot) = derivatives ? 5 * (a - 1) + slot : 0;
            Atom_Arrays.xl_Code(a, slot) = 1.0f;
        }
    }
    std::vector<SF_Reflection> refl;
    const float a = 12.0f;
    for (int h = 0; refl.size() < 1000; ++h) {
        for (int k = 0; k <= h && refl.size() < 1000; ++k) {
            for (int l = 0; l <= k && refl.size() < 1000; ++l) {
                if (h + k + l == 0) continue;
                refl.push_back(
                    {float(h), float(k), float(l), (h * h + k * k + l * l) / (4 * a * a)});
            }
        }
    }
    return refl;
}

void BM_Fast_Structure_Factor(benchmark::State& state) {
    const bool derivatives = state.range(0) != 0;
    const std::vector<SF_Reflection> refl = sf_job(derivatives);
    for (auto _ : state) {
        float sum = 0.0f;
        for (std::size_t j = 0; j < refl.size(); ++j) {
            float F2;
            const SF_Reflection& r = refl[j];
            Calc_Crystal_SF_Fast(1, static_cast<int>(j) + 1, 1, 48, 20, 0, 1, r.h, r.k, r.l, r.s2,
                                 F2);
            sum += F2;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_Fast_Structure_Factor)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
