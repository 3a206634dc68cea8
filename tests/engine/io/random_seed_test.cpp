// The seeding of the run time's uniform generator through the engine's layer: a given seed
// gives its own sequence every time, the clock a new one at every call.

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "engine/io/run_io.h"
#include "numerics/random_core.h"

namespace {

std::vector<float> drawn_after(const std::array<int, 2>& seed) {
    engine::Set_Random_Seed(seed);
    std::vector<float> u(16);
    for (float& x : u) x = quarnel::runtime::Uniform_Random();
    return u;
}

TEST(Set_Random_Seed, EqualSeedsGiveEqualSequencesAndTheClockANewOne) {
    EXPECT_EQ(drawn_after({5, 0}), drawn_after({5, 0}));
    EXPECT_EQ(drawn_after({5, 7}), drawn_after({5, 7}));
    EXPECT_NE(drawn_after({5, 0}), drawn_after({6, 0}));
    EXPECT_NE(drawn_after({5, 0}), drawn_after({5, 1}));
    // A first word of 0 takes the clock, whatever the second: two calls in a row differ.
    EXPECT_NE(drawn_after({0, 5}), drawn_after({0, 5}));
    // A seed of one word is that word and 0; none at all is the clock.
    engine::Set_Random_Seed(std::array<int, 1>{5});
    const float one_word = quarnel::runtime::Uniform_Random();
    EXPECT_EQ(one_word, drawn_after({5, 0})[0]);
    engine::Set_Random_Seed({});
    const float clock_first = quarnel::runtime::Uniform_Random();
    EXPECT_GT(clock_first, 0.0f);
    EXPECT_LT(clock_first, 1.0f);
}

}  // namespace
