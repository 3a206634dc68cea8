// Reading the Hall symbols of all 612 settings of the space-group table into their reduced
// operator lists, as every construction of a tabulated group does once.
#include <benchmark/benchmark.h>

#include <string>

#include "symmetry/symmetry_hall.h"
#include "tables/spacegroup_tables.h"

namespace {

void BM_Read_All_Hall_Symbols(benchmark::State& state) {
    quarnel::Load_SpaceGroup_Table();
    quarnel::Rotation_List rotations(quarnel::Max_Table_Operators);
    quarnel::Translation_List translations(quarnel::Max_Table_Operators);
    std::string bravais;
    quarnel::Vec3 centre;
    int system = 0, centric = 0, ibravl = 0, n_ops = 0, n_generators = 0;
    for (auto _ : state) {
        for (int row = 1; row <= quarnel::SpaceGroup_Table_Rows; ++row) {
            quarnel::Read_Hall_Symbol(system, centric, ibravl, n_ops, rotations, translations,
                                      bravais, centre, n_generators,
                                      quarnel::SpaceGroup_Table(row).Hall_Symbol);
            benchmark::DoNotOptimize(n_ops);
        }
    }
    state.SetItemsProcessed(state.iterations() * quarnel::SpaceGroup_Table_Rows);
}
BENCHMARK(BM_Read_All_Hall_Symbols)->Unit(benchmark::kMillisecond);

}  // namespace
