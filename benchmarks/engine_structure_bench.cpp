// Nuclear structure factors with their derivatives: 2000 reflections of a phase of 30 atoms
// summed over 48 operators (the 48 operators of the point group of I a -3 d, taken acentric),
// every position, Biso and occupancy refined; and the same with anisotropic atoms.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "crystal/cell_core.h"
#include "engine/storage/data_model.h"
#include "engine/storage/job_defaults.h"
#include "engine/storage/run_arrays.h"
#include "engine/structure/crystal_sf.h"
#include "symmetry/symmetry_construct.h"

namespace {

using namespace engine;

// Times one structure-factor call per reflection for a phase of independent atoms, isotropic or
// anisotropic, with or without derivatives. Make_Job fills the engine's global blocks and returns
// the reflections; Run then adjusts the refined-parameter count if needed and passes over the list
// once per iteration.
constexpr int Reflections = 2000;
constexpr int Atoms = 30;

struct Job {
    std::vector<quarnel::Vec3> h;
    std::vector<float> s2;
};

Job Make_Job(bool aniso) {
    Deallocate_Refinement_Arrays();
    Reset_Job_Defaults();
    // Room for 1320 parameters. The isotropic job numbers 5 per atom (150 in all), the anisotropic
    // one 11 per atom (330).
    Dimensions = {1, 1000, Reflections, 4 * Atoms * 11, 8};
    Allocate_Refinement_Arrays();
    Phase_Flags.Nph = 1;
    quarnel::Set_SpaceGroup("I a -3 d", Phase_Flags.Phase_SpaceGroup(1));
    Phase_Flags.Nsym(1) = 48;
    Phase_Flags.Cen(1) = 1;
    Phase_Flags.Lattice_Factor(1) = 2.0f;
    // The square of the lattice factor above; the two have to change together.
    Phase_Flags.Lattice_Factor_Sq(1) = 4;
    quarnel::Setup_Cell_Metrics(quarnel::Vec3{{12.376f, 12.376f, 12.376f}},
                                quarnel::Vec3{{90, 90, 90}}, Phase_Flags.Phase_Cell(1));
    Pattern_Block.Jtyp(1, 1) = 1;
    for (int j = 1; j <= 3; ++j) {
        Pattern_Block.Scatt_Value1(j, 1) = 0.5f + 0.2f * j;
    }
    Phase_Flags.Nat(1) = Atoms;
    int np = 0;
    for (int i = 1; i <= Atoms; ++i) {
        // fmod folds the spread-out positions into the cell, from 0 up to but not including 1:
        // atom 10 gets x = 0.37 from 1.37.
        Atom_Arrays.xl(i, 1) = std::fmod(0.0137f * i * i, 1.0f);
        Atom_Arrays.xl(i, 2) = std::fmod(0.2113f * i, 1.0f);
        Atom_Arrays.xl(i, 3) = std::fmod(0.0771f * i + 0.3f, 1.0f);
        Atom_Arrays.xl(i, 4) = 0.3f + 0.01f * i;
        Atom_Arrays.xl(i, 5) = 1.0f;
        Atom_Arrays.Atom_Species(i, 1) = 1 + i % 3;
        const int last = aniso ? 18 : 5;
        for (int s = 1; s <= last; ++s) {
            // Slots 6 to 12 are passed over without using up a number, so the numbering stays
            // consecutive: in the anisotropic job slot 5 of atom 1 is parameter 5 and slot 13 is
            // parameter 6.
            if (s > 5 && s < 13) continue;
            Atom_Arrays.xl_Number(i, s) = ++np;
            Atom_Arrays.xl_Code(i, s) = 1.0f;
        }
        if (aniso) {
            Atom_Arrays.N_t(i) = 2;
            for (int s = 13; s <= 15; ++s) Atom_Arrays.xl(i, s) = 0.001f;
            Atom_Arrays.xl(i, 16) = 0.0002f;
        }
    }
    Run_Controls.Num_Refined_Params = np;
    Job job;
    const quarnel::Mat3& G = Phase_Flags.Phase_Cell(1).GR;
    // Only h >= k >= l is listed, one of each set of permuted indices. Up to h = 30 there are 2735
    // candidates that pass the test below, so the list fills to 2000, within h = 27.
    for (int h = 0; h <= 30 && static_cast<int>(job.h.size()) < Reflections; ++h)
        for (int k = 0; k <= h && static_cast<int>(job.h.size()) < Reflections; ++k)
            for (int l = 0; l <= k && static_cast<int>(job.h.size()) < Reflections; ++l) {
                // Odd sums are absent for a body-centred lattice, and 0 0 0 is no reflection. The
                // first one kept is 1 1 0.
                if ((h + k + l) % 2 != 0 || h + k + l == 0) continue;
                const quarnel::Vec3 v{{float(h), float(k), float(l)}};
                job.h.push_back(v);
                // The cell is cubic, so one element of the metric serves all three indices: 1 1 0
                // gives 2 / (4 * 12.376^2), about 0.00326.
                job.s2.push_back(G(1, 1) * (h * h + k * k + l * l) / 4.0f);
            }
    return job;
}

void Run(benchmark::State& state, bool aniso, bool derivatives = true) {
    const Job job = Make_Job(aniso);
    // Make_Job has just stored np here, so the zero must come after it. The atoms stay the same,
    // which keeps the two isotropic timings comparable.
    if (!derivatives) Run_Controls.Num_Refined_Params = 0;
    for (auto _ : state) {
        for (std::size_t r = 0; r < job.h.size(); ++r) {
            Parameter_Arrays.DERIV.fill(0.0f);
            float result = 0.0f;
            Calc_Crystal_SF(1, static_cast<int>(r) + 1, 1, 48, Atoms, 0, 1, job.h[r], job.s2[r],
                            result);
            benchmark::DoNotOptimize(result);
        }
    }
    state.counters["reflections"] = static_cast<double>(job.h.size());
}

void BM_Nuclear_SF_With_Derivatives(benchmark::State& state) {
    Run(state, false);
}
void BM_Nuclear_SF_Anisotropic_With_Derivatives(benchmark::State& state) {
    Run(state, true);
}

void BM_Nuclear_SF_Without_Derivatives(benchmark::State& state) {
    Run(state, false, false);
}

BENCHMARK(BM_Nuclear_SF_With_Derivatives)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Nuclear_SF_Without_Derivatives)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Nuclear_SF_Anisotropic_With_Derivatives)->Unit(benchmark::kMillisecond);

}  // namespace
