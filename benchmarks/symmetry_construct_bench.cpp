// Building the space-group records of all 612 rows of the space-group table from their
// Hermann-Mauguin symbols, and from their Hall symbols; built again, and built as the first time.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "symmetry/symmetry_construct.h"
#include "tables/spacegroup_tables.h"

namespace {

std::vector<std::string> Table_Symbols(bool hall) {
    quarnel::Load_SpaceGroup_Table();
    std::vector<std::string> symbols;
    for (int row = 1; row <= quarnel::SpaceGroup_Table_Rows; ++row) {
        const quarnel::SpaceGroup_Table_Entry& e = quarnel::SpaceGroup_Table(row);
        symbols.push_back(hall ? e.Hall_Symbol : e.HM_Symbol);
    }
    return symbols;
}

// With first_builds, what was kept from the builds of one pass is dropped before the next, so
// that every pass builds each group as a program does that builds it once.
void Build_All(benchmark::State& state, bool hall, bool first_builds = false) {
    const std::vector<std::string> symbols = Table_Symbols(hall);
    const std::optional<std::string_view> mode =
        hall ? std::optional<std::string_view>("HAL") : std::nullopt;
    quarnel::SpaceGroup_Record g;
    for (auto _ : state) {
        if (first_builds) {
            state.PauseTiming();
            quarnel::detail::Drop_Kept_Group_Texts();
            state.ResumeTiming();
        }
        for (const std::string& s : symbols) {
            quarnel::Set_SpaceGroup(s, g, nullptr, std::nullopt, mode);
            benchmark::DoNotOptimize(g.Multiplicity);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long>(symbols.size()));
}

void BM_Set_SpaceGroup_All_HM_Symbols(benchmark::State& state) {
    Build_All(state, false);
}
BENCHMARK(BM_Set_SpaceGroup_All_HM_Symbols)->Unit(benchmark::kMillisecond);

void BM_Set_SpaceGroup_All_Hall_Symbols(benchmark::State& state) {
    Build_All(state, true);
}
BENCHMARK(BM_Set_SpaceGroup_All_Hall_Symbols)->Unit(benchmark::kMillisecond);

void BM_Set_SpaceGroup_All_HM_Symbols_First_Build(benchmark::State& state) {
    Build_All(state, false, true);
}
BENCHMARK(BM_Set_SpaceGroup_All_HM_Symbols_First_Build)->Unit(benchmark::kMillisecond);

void BM_Set_SpaceGroup_All_Hall_Symbols_First_Build(benchmark::State& state) {
    Build_All(state, true, true);
}
BENCHMARK(BM_Set_SpaceGroup_All_Hall_Symbols_First_Build)->Unit(benchmark::kMillisecond);

}  // namespace
