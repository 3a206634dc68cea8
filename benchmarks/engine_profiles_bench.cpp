// Timings of the peak kernels and of the fast structure factor.
//
// The kernels on a whole pattern: 10^4 points from 5 to 125 degrees 2theta and 2000 reflections
// spread as a powder's are (their number growing as sin^3 theta), each with Caglioti and
// Lorentzian widths, walking the points in order as the refinement cycle does; every point takes
// each reflection within 8 FWHM (some 332 000 evaluations in all). Three cases:
// - BM_Pattern_PV_Asymmetric: a call of Calc_Axial_Asym_Profile per point and reflection (value
//   and five derivatives), widths combined by Thompson-Cox-Hastings; below 40 degrees with the
//   axial-divergence asymmetry (S = 0.02, D = 0.03: 114 reflections, some 11 000 evaluations of
//   100 to 1000 quadrature angles, 1.9 million angles in all), above it the symmetric pseudo-Voigt.
//   The geometry of each asymmetric reflection is set up once per pass, as in a cycle.
// - BM_Pattern_PV_Asymmetric_Batch: the same evaluations, the reflections of each point handed
//   over together to Calc_Axial_Asym_Profiles.
// - BM_Pattern_PV_Fast_Nuclear: the shape of the fast nuclear path (profile function 5, mixing
//   Shape1 + X 2theta, width HG), with the Asym1 to Asym4 factor below 40 degrees: value,
//   relative derivatives by width, position and mixing and the two asymmetry sensitivities of
//   each reflection of a point through Calc_PV_Asym_Profiles, the kernel the fast nuclear path
//   calls at every point (its own share, the key match, the cut and the sums, is not timed here).
// The batches take each point's range of covering reflections straight from per-reflection
// arrays, the kernels applying the window, and the outputs are summed so that none is left out
// (those of the fast nuclear shape on 64-byte boundaries and read in vector code built for the
// processor, as the fast paths read theirs).
//
// The structure factor: 1000 reflections of a phase of 20 atoms (half of them anisotropic) with
// 48 operators, with and without the derivatives by every atom's coordinates, displacement and
// occupancy.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/profiles/profile_axial_asym.h"
#include "engine/profiles/profile_kernels.h"
#include "engine/storage/data_model.h"
#include "engine/storage/job_defaults.h"
#include "engine/structure/fast_structure_factor.h"
#include "numerics/vector_path.h"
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

// The batches read the reflections' own arrays from the first that covers the point, with room
// behind the last for a whole block of lanes, and leave the window to the kernels.
void BM_Pattern_PV_Asymmetric_Batch(benchmark::State& state) {
    Init_Axial_Asym_Tables();
    const Pattern p = make_pattern(10000, static_cast<int>(state.range(0)));
    const float asy_lim = 40.0f;
    const std::size_t room = p.refl.size() + Batch_Lanes;
    std::vector<float> eta(room), H(room, 1.0f), a1(room, 0.02f), a2(room, 0.03f), x0(room);
    std::unique_ptr<bool[]> use(new bool[room]());
    for (std::size_t j = 0; j < p.refl.size(); ++j) {
        eta[j] = p.refl[j].eta, H[j] = p.refl[j].H, x0[j] = p.refl[j].x0;
        use[j] = x0[j] <= asy_lim;
    }
    std::vector<float> P(room), dx0(room), dH(room), deta(room), da1(room), da2(room);
    Axial_Asym_Peaks peaks;
    peaks.Window2 = 64.0f;
    peaks.P = P.data(), peaks.dP_dx0 = dx0.data(), peaks.dP_dH = dH.data();
    peaks.dP_deta = deta.data(), peaks.dP_dasym1 = da1.data(), peaks.dP_dasym2 = da2.data();
    for (auto _ : state) {
        float sum[8] = {};
        for (std::size_t i = 0; i < p.x.size(); ++i) {
            const int j = p.first[i];
            if (j < 0) continue;
            peaks.Count = p.last[i] - j + 1;
            peaks.Eta = &eta[j], peaks.H = &H[j], peaks.Asym1 = &a1[j], peaks.Asym2 = &a2[j];
            peaks.X0 = &x0[j], peaks.Use_Asym = &use[j];
            Calc_Axial_Asym_Profiles(p.x[i], peaks);
            for (int k = 0; k < peaks.Count; ++k)
                sum[k % 8] += P[k] + dx0[k] + dH[k] + deta[k] + da1[k] + da2[k];
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_Pattern_PV_Asymmetric_Batch)->Arg(2000)->Unit(benchmark::kMillisecond);

// What a caller does with a point's peaks: reads all six outputs of whole blocks of lanes (the
// kernel sets the spare lanes' to 0), in vector code built for the processor, as the point sums
// of the fast paths carry AVX-512 and AVX2 variants beside the plain one.
[[gnu::always_inline]] inline void add_pv_outputs_Body(const PV_Asym_Peaks& peaks, float* sum) {
    float acc[PV_Batch_Lanes];
    for (int l = 0; l < PV_Batch_Lanes; ++l) acc[l] = sum[l];
    const int room = PV_Batch_Room(peaks.Count);
    for (int k = 0; k < room; k += PV_Batch_Lanes) {
        for (int l = 0; l < PV_Batch_Lanes; ++l) {
            const int m = k + l;
            acc[l] += peaks.Value[m] * (1.0f + peaks.Width[m] + peaks.Position[m] +
                                        peaks.Mixing[m] + peaks.Asym_Fa[m] + peaks.Asym_Fb[m]);
        }
    }
    for (int l = 0; l < PV_Batch_Lanes; ++l) sum[l] = acc[l];
}

QUARNEL_VECTOR_VARIANTS(void, add_pv_outputs, add_pv_outputs_Body,
                        (const PV_Asym_Peaks& peaks, float* sum), (peaks, sum))

void BM_Pattern_PV_Fast_Nuclear(benchmark::State& state) {
    const Pattern p = make_pattern(10000, static_cast<int>(state.range(0)));
    const float asy_lim = 40.0f;
    const float asym1 = 0.02f, asym2 = 0.005f, asym3 = 0.01f, asym4 = -0.003f;
    // What the path keeps per reflection: the position, 1 / HG, the mixing, the asymmetry
    // coefficients and whether it lies within the asymmetry range.
    const std::size_t room = p.refl.size() + PV_Batch_Lanes;
    std::vector<float> x0(room), inv_H(room, 1.0f), eta(room), b_a(room), b_b(room);
    std::vector<std::int32_t> in_range(room, 0);
    for (std::size_t j = 0; j < p.refl.size(); ++j) {
        const Reflection& r = p.refl[j];
        const double th = r.x0 * M_PI / 360.0;
        const bool inside = r.x0 <= asy_lim;
        const float t1 = static_cast<float>(std::tan(th)),
                    t2 = static_cast<float>(std::tan(2 * th));
        x0[j] = r.x0, inv_H[j] = 1.0f / r.HG, eta[j] = r.eta5;
        b_a[j] = inside ? asym1 / t1 + asym3 / t2 : 0.0f;
        b_b[j] = inside ? asym2 / t1 + asym4 / t2 : 0.0f;
        in_range[j] = inside ? 1 : 0;
    }
    // The reflections within 8 HG of each point.
    std::vector<int> first(p.x.size(), -1), last(p.x.size(), -2);
    for (std::size_t i = 0; i < p.x.size(); ++i) {
        for (int j = p.first[i]; j >= 0 && j <= p.last[i]; ++j) {
            const float z = (p.x[i] - x0[j]) * inv_H[j];
            if (z * z > 64.0f) continue;
            if (first[i] < 0) first[i] = j;
            last[i] = j;
        }
    }
    // The outputs on 64-byte boundaries, as a caller keeps them: each block's store, and the
    // reads that follow it, then touch one cache line.
    const std::size_t lanes = static_cast<std::size_t>(PV_Batch_Room(static_cast<int>(room)));
    std::vector<float> outputs(6 * lanes + PV_Batch_Lanes);
    void* start = outputs.data();
    std::size_t space = outputs.size() * sizeof(float);
    float* out = static_cast<float*>(std::align(64, 6 * lanes * sizeof(float), start, space));
    PV_Asym_Peaks peaks;
    peaks.Window2 = 64.0f;
    peaks.Value = out, peaks.Width = out + lanes, peaks.Position = out + 2 * lanes;
    peaks.Mixing = out + 3 * lanes, peaks.Asym_Fa = out + 4 * lanes,
    peaks.Asym_Fb = out + 5 * lanes;
    long evaluations = 0;
    for (auto _ : state) {
        float sum[PV_Batch_Lanes] = {};
        evaluations = 0;
        for (std::size_t i = 0; i < p.x.size(); ++i) {
            const int j = first[i];
            if (j < 0) continue;
            peaks.Count = last[i] - j + 1;
            peaks.X = p.x[i];
            peaks.X0 = &x0[j], peaks.Inv_H = &inv_H[j], peaks.Eta = &eta[j];
            peaks.Asym_A = &b_a[j], peaks.Asym_B = &b_b[j], peaks.In_Asym_Range = &in_range[j];
            Calc_PV_Asym_Profiles(peaks);
            add_pv_outputs(peaks, sum);
            evaluations += peaks.Count;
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
