// Reloading the space-group information table, which every space-group construction does first,
// and the generator lookup by symbol.
#include <benchmark/benchmark.h>

#include <string>

#include "tables/spacegroup_tables.h"

namespace {

void BM_Load_SpaceGroup_Table(benchmark::State& state) {
    // Loading once beforehand means that the first timed pass also finds the table in place, so
    // every pass measures a reload.
    quarnel::Load_SpaceGroup_Table();
    for (auto _ : state) {
        quarnel::Load_SpaceGroup_Table();
        benchmark::DoNotOptimize(quarnel::SpaceGroup_Table.data());
    }
}
BENCHMARK(BM_Load_SpaceGroup_Table);

// Freeing the table in each pass makes every load start without it. The release is timed too, so
// the difference from the benchmark above covers both.
void BM_Load_SpaceGroup_Table_After_Free(benchmark::State& state) {
    for (auto _ : state) {
        quarnel::Free_SpaceGroup_Table();
        quarnel::Load_SpaceGroup_Table();
        benchmark::DoNotOptimize(quarnel::SpaceGroup_Table.data());
    }
}
BENCHMARK(BM_Load_SpaceGroup_Table_After_Free);

void BM_Lookup_IT_Generators_By_Symbol(benchmark::State& state) {
    // Kept outside the loop so that its storage can be reused between lookups.
    std::string generators;
    for (auto _ : state) {
        quarnel::Lookup_IT_Generators("I a -3 d", generators);
        benchmark::DoNotOptimize(generators.data());
    }
}
BENCHMARK(BM_Lookup_IT_Generators_By_Symbol);

}  // namespace
