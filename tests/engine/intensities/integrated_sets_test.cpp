// The integrated-intensity cycle routines that this build does not have yet:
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
    const std::string integrated = " The refinement of integrated intensities";
    const struct {
        const char* name;
        std::function<void()> call;
        std::string what;
    } cases[] = {
        {"Calc_Integrated_Sets", [] { Calc_Integrated_Sets(1, 3); }, integrated},
        {"Calc_Integrated_Sets_Twin", [] { Calc_Integrated_Sets_Twin(1, 3); }, integrated},
        {"RFactors_Integrated_Sets", [] { (void)RFactors_Integrated_Sets(1, 1, 0, 2); },
         integrated},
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
