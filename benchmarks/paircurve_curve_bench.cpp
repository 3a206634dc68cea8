// G(r) of a 3 x 3 x 3 super-cell of LaMnO3 (540 atoms) up to 30 angstroms at 0.01 angstrom.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "bench_scratch.h"
#include "numerics/runtime_units.h"
#include "pdf_model.h"

namespace {

void BM_LaMnO3_Super_Cell_Curve(benchmark::State& state) {
    namespace fs = std::filesystem;
    const bench::Scratch_Dir dir("marlinde_paircurve_bench");
    const fs::path old = fs::current_path();
    fs::current_path(dir.path());
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before Read_PDF_Input opens it. A named stream would need an explicit close here.
    std::ofstream("lamno3.qkf") << "PATTERN_1 1.0\nJOBTYPE neutrons\nPDF_RANGE 0.5 0.01 30.0\n"
                                   "PHASE_1 1.0\nCELL 5.7327 7.67381 5.53544 90 90 90\n"
                                   "SPGR P n m a\nATOM La1 La 0.0482 0.25 -0.00784 0.17 0.5\n"
                                   "ATOM Mn2 Mn 0.0 0.0 0.5 0.18 0.5\n"
                                   "ATOM O3 O 0.48775 0.25 0.07436 0.26 0.5\n"
                                   "ATOM O4 O 0.3053 0.03865 0.72484 0.30 1.0\nSUPCEL 3 3 3 N\n";
    quarnel::runtime::Open_Unit(paircurve::Job.Report_Unit, "lamno3_pdf.out");
    paircurve::Read_PDF_Input("lamno3", "QKF");
    paircurve::Set_Radiation_Weights();
    paircurve::PDF_Pattern& p = paircurve::Job.Patterns[0];
    // Rounding to the nearest integer keeps a quotient such as 2949.999 from losing a step: (30.0
    // - 0.5) / 0.01 gives 2950 steps, hence 2951 points with both ends counted.
    const int n = paircurve::Nint((p.Rmax - p.Rmin) / p.Rstep) + 1;
    paircurve::Allocate_PDF_Pattern(p, n);
    // Each r comes from its index, not from repeated addition of the step, so rounding errors do
    // not build up along the curve.
    for (int k = 0; k < n; ++k)
        p.R[static_cast<std::size_t>(k)] = p.Rmin + static_cast<float>(k) * p.Rstep;
    paircurve::Job.Phases[0].Pairs_Wanted = true;
    for (auto _ : state) {
        paircurve::Compute_PDF_Curve(1, 1, p);
        benchmark::DoNotOptimize(p.Gcalc.data());
    }
    // A check on the input: the four sites give 4 + 4 + 4 + 8 = 20 atoms per cell in P n m a, and
    // 27 cells make 540.
    state.counters["atoms"] = paircurve::Job.Phase_Super_Cell_Atoms[0].Atom_Count;
    quarnel::runtime::Close_All_Units();
    fs::current_path(old);
}
BENCHMARK(BM_LaMnO3_Super_Cell_Curve)->Unit(benchmark::kMillisecond);

}  // namespace
