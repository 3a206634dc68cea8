// The simulation of single-crystal intensities: the generated reflections and their F^2.

#include <gtest/gtest.h>

#include <string>

#include "search_job.h"

namespace {

using namespace search_test;

class Simulation : public Search_Job {};

TEST_F(Simulation, WritesTheIntFile) {
    const std::string t = Simulated();
    EXPECT_FALSE(t.empty());
    std::printf("%s\n", t.substr(0, 800).c_str());
    std::printf("%s\n", console_test::Read_File("sim.out").substr(0, 100).c_str());
}

}  // namespace
