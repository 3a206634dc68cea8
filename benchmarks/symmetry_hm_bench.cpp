// Reading the Hermann-Mauguin symbols of all 612 rows of the space-group table (the rows with an
// origin-choice or axes suffix are refused after their checks).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "symmetry/symmetry_hm.h"
#include "tables/spacegroup_tables.h"

namespace {

void BM_Read_HM_Symbol_All_Table_Rows(benchmark::State& state) {
    quarnel::Load_SpaceGroup_Table();
    std::vector<std::string> symbols;
    for (int row = 1; row <= quarnel::SpaceGroup_Table_Rows; ++row)
        symbols.push_back(quarnel::SpaceGroup_Table(row).HM_Symbol);
    int system = 0, centric = 0, ibravl = 0, n_ops = 0;
    quarnel::Rotation_List rotations(24);
    quarnel::Translation_List translations(24);
    std::string bravais;
    for (auto _ : state) {
        for (const std::string& s : symbols) {
            quarnel::Read_HM_Symbol(system, centric, ibravl, n_ops, rotations, translations,
                                    bravais, s);
            benchmark::DoNotOptimize(n_ops);
            benchmark::DoNotOptimize(translations.data());
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(symbols.size()));
}
BENCHMARK(BM_Read_HM_Symbol_All_Table_Rows);

}  // namespace
