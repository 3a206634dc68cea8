// The CIF files of the end of a run: the powder-profile CIF of a pattern of 70 000 points and
// 20 000 reflections, and the CIF report of a phase of 200 atoms in P 21/c (written to files in
// a scratch folder of the run's own).

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "bench_scratch.h"
#include "crystal/cell_core.h"
#include "engine/io/run_io.h"
#include "engine/output/cif_report.h"
#include "engine/output/powder_cif.h"
#include "engine/storage/data_model.h"
#include "engine/storage/job_defaults.h"
#include "numerics/runtime_units.h"
#include "symmetry/symmetry_construct.h"

namespace {

using namespace engine;
namespace rt = quarnel::runtime;

constexpr int Points = 70000, Reflections = 20000, Atoms = 200;
constexpr int Message_Sink = 63;

// The files of the run go to a scratch folder of its own.
std::string Scratch(const std::string& name) {
    return bench::Run_Scratch().file(name);
}

// Builds the whole state that the CIF writers read, without a control or data file. The dimensions
// must be set before the allocation, which is sized by them, and the arrays can be filled only
// after it.
void Build_Job() {
    Reset_Job_Defaults();
    Dimensions.Number_of_Patterns = 1;
    Dimensions.MaxPOINT = Points;
    Dimensions.MaxREFLX = Reflections + 1;
    Dimensions.MaxPARAM = 20;
    Dimensions.MaxOVERL = 80;
    // Arrays left by an earlier benchmark of the same process are released first, so each
    // benchmark starts from its own allocation.
    Deallocate_Refinement_Arrays();
    Allocate_Refinement_Arrays();
    Run_File_Names(0) = Scratch("bench_cif_files");
    Run_File_Names(1) = Scratch("bench_cif_files_data");
    rt::Open_Unit(Message_Sink, Scratch("bench_cif_files.msg"),
                  {rt::File_Status::Replace, rt::File_Action::Write});
    // From here the engine's messages go to the scratch file; Finish puts them back on the
    // console.
    Message_Unit = Message_Sink;
    auto& pb = Pattern_Block;
    auto& pf = Phase_Flags;
    pf.Nph = 1;
    pf.Nat(1) = Atoms;
    pf.Phase_Name(1) = "benchmark phase";
    pf.Space_Group_Symbol(1) = "P 1 21/c 1";
    quarnel::Set_SpaceGroup("P 1 21/c 1", pf.Phase_SpaceGroup(1));
    quarnel::Setup_Cell_Metrics(quarnel::Vec3{{10.1f, 11.2f, 12.3f}},
                                quarnel::Vec3{{90.0f, 101.5f, 90.0f}}, pf.Phase_Cell(1), "A");
    pf.Occ_Norm(1) = 1.0f;
    pb.Pattern_Flags(1) = 1;
    pb.NPTS(1) = Points;
    pb.Thmin(1) = 2.0f;
    pb.Step(1) = 0.002f;
    // The last of Points points is Points - 1 steps from the first: 2 + 0.002 * 69 999 = 141.998,
    // in step with the TXV values filled below.
    pb.Thmax(1) = 2.0f + 0.002f * (Points - 1);
    pb.Lambda(1, 1) = 0.4f;
    pb.Phase_Contribution(1, 1) = 1;
    pb.Phase_Refl_Count(1, 1) = Reflections;
    for (int i = 1; i <= 6; ++i) pb.Phase_Pattern_Cell(1, i, 1) = i <= 3 ? 10.0f + i : 90.0f;
    auto& ra = Reflection_Arrays;
    for (int X = 1; X <= Reflections; ++X) {
        // Two indices and a constant are packed into separate bytes, each offset by 128. X = 45
        // gives 45 % 20 = 5, stored as 133, and 45 / 20 % 20 = 2, stored as 130, above a low byte
        // of 129. The codes repeat after 400 reflections.
        ra.IREFS(X, 1) = 134217728 + (X % 20 + 128) * 65536 + (X / 20 % 20 + 128) * 256 + 129;
        // Positions run from about 2.507 to 140.5, inside the pattern's range, while the spacing
        // below falls from 3 to 1.0001, so the list is ordered in both.
        ra.REFS(X, refs_column::profile::Position, 1) = 2.5f + 0.0069f * X;
        ra.REFS(X, refs_column::profile::D_Spacing, 1) = 1.0f + 2.0f / X;
        ra.FF(X, 1) = 100.0f + X % 37;
        ra.FOBS(X, 1) = 99.0f + X % 41;
        ra.MLT(X, 1) = 4;
    }
    auto& pa = Point_Arrays;
    for (int i = 1; i <= Points; ++i) {
        pa.TXV(i, 1) = 2.0f + 0.002f * (i - 1);
        pa.BK(i, 1) = 50.0f;
        // The calculated curve swings between 50 and 130 and so does not dip below the background
        // of 50. The observed one is 2 % higher everywhere, and its variance equals the count, as
        // in counting statistics.
        pa.YC(i, 1) = 90.0f + 40.0f * std::sin(0.01f * i);
        pa.Y(i, 1) = pa.YC(i, 1) * 1.02f;
        pa.VAR(i, 1) = pa.Y(i, 1);
    }
    auto& aa = Atom_Arrays;
    for (int a = 1; a <= Atoms; ++a) {
        aa.Atom_Label(a) = "C" + std::to_string(a);
        aa.Atom_Type(a) = "C";
        // Every fourth atom, 50 of the 200, gets the value 2, so the report meets both kinds; the
        // B11 slots below are filled for all of them.
        aa.N_t(a) = a % 4 == 0 ? 2 : 0;
        aa.Site_Mult(a) = 4;
        aa.Atom_Species(a, 1) = 1;
        // The coordinates are not brought back into the cell: the third one of atom 200 is 0.1 +
        // 0.0037 * 600 = 2.32.
        for (int c = 1; c <= 3; ++c) aa.xl(a, c) = 0.1f + 0.0037f * a * c;
        aa.xl(a, atom_slot::Biso) = 1.2f;
        aa.xl(a, atom_slot::Occ) = 1.0f;
        for (int j = 0; j < 6; ++j) aa.xl(a, atom_slot::B11 + j) = j < 3 ? 0.002f : 0.0001f;
    }
    pb.Scatt_Name(1, 1) = "C";
}

// Must follow each Build_Job: it frees the unit for the next one and turns the messages back to
// the console, so that none is sent to a closed unit.
void Finish() {
    rt::Close_Unit(Message_Sink);
    Message_Unit = rt::Console_Output_Unit;
}

void BM_PowderProfileCif(benchmark::State& state) {
    Build_Job();
    const std::string file = Scratch("bench_cif_files_prof.cif");
    for (auto _ : state) Write_Powder_CIF(file, 1);
    Finish();
}
BENCHMARK(BM_PowderProfileCif)->Unit(benchmark::kMillisecond);

void BM_CifReportOf200Atoms(benchmark::State& state) {
    // Builds the full job again, profile arrays included, so the result does not depend on which
    // benchmarks ran before.
    Build_Job();
    const std::string file = Scratch("bench_cif_files.cif");
    for (auto _ : state) Write_CIF_Report(file, 1, 1);
    Finish();
}
BENCHMARK(BM_CifReportOf200Atoms)->Unit(benchmark::kMillisecond);

}  // namespace
