// The integrated-intensity cycle routines and the simulations that this build does not have yet:
// each must stop the run with the message naming what is missing, never return a made-up result.

#include "engine/intensities/integrated_sets.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/intensities/flipping_ratio.h"
#include "engine/io/run_io.h"

namespace {

using namespace engine;

TEST(Missing_Routines, EachStopsTheRunNamingWhatIsMissing) {
    const struct {
        const char* name;
        std::function<void()> call;
        std::string what;
    } cases[] = {
        {"Simulate_Sxtal_Intensities", [] { Simulate_Sxtal_Intensities(1); },
         " The simulation of single-crystal intensities"},
        {"Simulate_Flipping_Ratios", [] { Simulate_Flipping_Ratios(1); },
         " The simulation of flipping ratios"},
    };
    for (const auto& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.name << " returned";
        } catch (const Run_Stop& stop) {
            EXPECT_EQ(std::string(stop.what()),
                      c.what + " is not available in this build of the engine")
                << c.name;
        }
    }
}

}  // namespace
