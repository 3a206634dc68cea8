// Building the space-group records of all 612 rows of the space-group table from their
// Hermann-Mauguin symbols, and from their Hall symbols; built again, and built as the first time.
// Building a group from the complete operator list of a structure file.
#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "symmetry/symmetry_construct.h"
#include "symmetry/symmetry_texts.h"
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

// A structure file's complete operator list: the 192 operators of F d -3 m in origin choice 1,
// as written (translations in twelfths), and moved by 1/16 of each edge (t' = t + (I - R) s),
// whose sixteenths form the group exactly in 48ths.
quarnel::Array<std::string, 1> File_Operators(float shift) {
    quarnel::SpaceGroup_Record g;
    quarnel::Set_SpaceGroup("F d -3 m:1", g);
    quarnel::Array<std::string, 1> texts(g.Multiplicity);
    for (int k = 1; k <= g.Multiplicity; ++k) {
        const quarnel::Sym_Operator_Record& op = g.Operators(k);
        quarnel::Vec3 t;
        for (int i = 1; i <= 3; ++i) {
            const int r = op.Rotation(i, 1) + op.Rotation(i, 2) + op.Rotation(i, 3);
            t(i) = op.Translation(i) + shift * static_cast<float>(1 - r);
        }
        quarnel::Format_Operator_Text(op.Rotation, t, texts(k));
    }
    return texts;
}

void Build_From_Operators(benchmark::State& state, float shift) {
    const quarnel::Array<std::string, 1> texts = File_Operators(shift);
    quarnel::SpaceGroup_Record g;
    for (auto _ : state) {
        quarnel::Set_SpaceGroup(" ", g, &texts, texts.size(), "GEN");
        benchmark::DoNotOptimize(g.Multiplicity);
    }
}

void BM_Set_SpaceGroup_192_File_Operators(benchmark::State& state) {
    Build_From_Operators(state, 0.0f);
}
BENCHMARK(BM_Set_SpaceGroup_192_File_Operators)->Unit(benchmark::kMillisecond);

void BM_Set_SpaceGroup_192_File_Operators_Moved_By_A_Sixteenth(benchmark::State& state) {
    Build_From_Operators(state, 1.0f / 16.0f);
}
BENCHMARK(BM_Set_SpaceGroup_192_File_Operators_Moved_By_A_Sixteenth)->Unit(benchmark::kMillisecond);

}  // namespace
