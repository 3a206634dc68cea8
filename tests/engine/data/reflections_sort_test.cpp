#include "engine/data/reflections_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

#include "data_test_support.h"

namespace engine {
namespace {

class ReflectionSort : public data_test::Job_Test {
  protected:
    // Entry i of pattern 1 gets the position keys[i - 1] and, in every other array, a value
    // that names i.
    void Fill(const std::vector<float>& keys) {
        auto& r = Reflection_Arrays;
        for (int i = 1; i <= static_cast<int>(keys.size()); ++i) {
            r.REFS(i, refs_column::profile::Position, 1) = keys[i - 1];
            for (int c : {1, 3, 4, 5, 6}) r.REFS(i, c, 1) = 1000.0f * c + i;
            r.IREFS(i, 1) = i;
            r.MLT(i, 1) = i + 1;
            r.ICOD(i, 1) = i + 2;
            r.IHKL(i, 1) = i % 7;
            r.SPEC_REF(i, 1) = i % 3 == 0;
            r.Code_ph(i, 1) = static_cast<std::int8_t>(i % 100);
            r.extraSXinfo(i, 1) = "x" + std::to_string(i);
            int k = 0;
            for (auto* a : Float_Arrays()) (*a)(i, 1) = 0.25f * i + 10000.0f * ++k;
        }
    }
    // Whether entry `at` holds what Fill gave entry `from`.
    void Expect_Entry(int at, int from, float key) {
        auto& r = Reflection_Arrays;
        ASSERT_EQ(r.IREFS(at, 1), from) << "entry " << at;
        EXPECT_EQ(r.REFS(at, refs_column::profile::Position, 1), key);
        for (int c : {1, 3, 4, 5, 6}) EXPECT_EQ(r.REFS(at, c, 1), 1000.0f * c + from);
        EXPECT_EQ(r.MLT(at, 1), from + 1);
        EXPECT_EQ(r.ICOD(at, 1), from + 2);
        EXPECT_EQ(r.IHKL(at, 1), from % 7);
        EXPECT_EQ(r.SPEC_REF(at, 1), from % 3 == 0);
        EXPECT_EQ(r.Code_ph(at, 1), from % 100);
        EXPECT_EQ(r.extraSXinfo(at, 1), "x" + std::to_string(from));
        int k = 0;
        for (auto* a : Float_Arrays()) EXPECT_EQ((*a)(at, 1), 0.25f * from + 10000.0f * ++k);
    }
    static std::vector<Run_Array<float, 2>*> Float_Arrays() {
        auto& r = Reflection_Arrays;
        return {&r.FF,   &r.FHASEN, &r.HALFL, &r.HALFG, &r.GAM,  &r.GGI,  &r.CCI,  &r.ALFI,
                &r.BETI, &r.SL_I,   &r.DL_I,  &r.ASFA,  &r.BSFA, &r.FOBS, &r.SIGM, &r.CORR};
    }
};

// 1000 entries with many equal positions, in two phases: the phase-2 sort and then the sort
// across phases against std::stable_sort of the keys, every array checked entry by entry.
TEST_F(ReflectionSort, KeepsEveryArrayWithItsReflectionAsAStableSortDoes) {
    std::mt19937 gen(20);
    std::uniform_int_distribution<int> pick(0, 60);
    std::vector<float> keys(1000);
    for (float& k : keys) k = 10.0f + 0.5f * pick(gen);
    Fill(keys);
    Phase_Flags.Nph = 2;
    Pattern_Block.Phase_Refl_Count(1, 1) = 400;
    Pattern_Block.Phase_Refl_Count(2, 1) = 600;

    auto stable_order = [&keys](int first, int last) {
        std::vector<int> order(last - first + 1);
        std::iota(order.begin(), order.end(), first);
        std::stable_sort(order.begin(), order.end(),
                         [&keys](int a, int b) { return keys[a - 1] < keys[b - 1]; });
        return order;
    };
    Sort_Reflections(1, Dimensions.MaxREFLX, 2);
    for (int i = 1; i <= 400; ++i) Expect_Entry(i, i, keys[i - 1]);
    const std::vector<int> second = stable_order(401, 1000);
    for (int i = 0; i < 600; ++i) Expect_Entry(401 + i, second[i], keys[second[i] - 1]);

    Fill(keys);
    Sort_Reflections_Entry(1, Dimensions.MaxREFLX, All_Phases_Code);
    const std::vector<int> all = stable_order(1, 1000);
    for (int i = 0; i < 1000; ++i) Expect_Entry(1 + i, all[i], keys[all[i] - 1]);
}

TEST_F(ReflectionSort, ShortOrderedAndRefusedBlocksStayAsTheyAre) {
    const std::vector<float> keys{5.0f, 3.0f, 1.0f, 2.0f, 2.0f, 9.0f};
    Fill(keys);
    Phase_Flags.Nph = 3;
    Pattern_Block.Phase_Refl_Count(1, 1) = 1;  // one entry
    Pattern_Block.Phase_Refl_Count(2, 1) = 0;  // none
    Pattern_Block.Phase_Refl_Count(3, 1) = 2;  // 3 then 1: out of order
    for (int p : {1, 2}) Sort_Reflections(1, Dimensions.MaxREFLX, p);
    Sort_Reflections(1, 0, 3);                     // no passes allowed
    Sort_Reflections(1, Dimensions.MaxREFLX, 17);  // no such phase
    for (int i = 1; i <= 6; ++i) Expect_Entry(i, i, keys[i - 1]);
    // In order already (1, then 2 and 2): nothing moves, equal keys included.
    Pattern_Block.Phase_Refl_Count(1, 1) = 2;
    Pattern_Block.Phase_Refl_Count(2, 1) = 3;
    Sort_Reflections(1, Dimensions.MaxREFLX, 2);
    for (int i = 1; i <= 6; ++i) Expect_Entry(i, i, keys[i - 1]);
    // A count beyond the arrays sorts what they hold (the 994 empty entries at position 0 go
    // first).
    Pattern_Block.Phase_Refl_Count(1, 1) = 5000;
    Sort_Reflections(1, Dimensions.MaxREFLX, 1);
    Expect_Entry(995, 3, 1.0f);
    Expect_Entry(1000, 6, 9.0f);
}

}  // namespace
}  // namespace engine
