// A profile-matching phase that keeps its atoms starts from the squared structure factors of its
// model: the garnet example made a profile-matching job (atoms and scale fixed) holds, right after
// the set-up, the F^2 that the Rietveld job of the same model computes in its first cycle, and
// refines from there to a fit close to the Rietveld one.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "engine/control/zid_reader.h"
#include "engine/cycle/run_job.h"
#include "engine/intensities/reliability_factors.h"
#include "engine/io/run_io.h"
#include "engine/rigid_bodies/rigid_groups.h"
#include "engine/setup/run_setup.h"
#include "engine/storage/data_model.h"
#include "numerics/runtime_units.h"
#include "support/console_files.h"

namespace {

namespace fs = std::filesystem;
using namespace engine;

void Replace(std::string& text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

// The atoms' code lines of the shipped garnet job.
const char* const Atom_Codes[] = {"                  0.00     0.00     0.00   151.00     0.00",
                                  "                  0.00     0.00     0.00   171.00   161.00",
                                  "                  0.00     0.00     0.00   171.00  -161.00",
                                  "                  0.00     0.00     0.00   191.00   181.00",
                                  "                  0.00     0.00     0.00   191.00  -181.00",
                                  "                201.00   211.00   221.00   231.00     0.00"};
const char* const No_Atom_Codes = "                  0.00     0.00     0.00     0.00     0.00";

std::string Shipped_Job() {
    return console_test::Read_File(fs::path(EXAMPLES_DIR) / "garnet" / "garnet.zid");
}

// The shipped garnet job with every refinement code zeroed: its one cycle computes the starting
// model, which is what the first cycle of the refining job computes.
std::string Fixed_Rietveld_Job() {
    std::string text = Shipped_Job();
    Replace(text, "      23    !Number of refined parameters",
            "       0    !Number of refined parameters");
    Replace(text, "  50  0.10", "   1  0.10");
    Replace(text, "  0.0000   11.00  0.0000   21.00  0.0000   31.00",
            "  0.0000    0.00  0.0000    0.00  0.0000    0.00");
    Replace(text, "   41.00    51.00    61.00    71.00    81.00    91.00",
            "    0.00     0.00     0.00     0.00     0.00     0.00");
    for (const char* codes : Atom_Codes) Replace(text, codes, No_Atom_Codes);
    Replace(text, "   101.00000     0.000", "     0.00000     0.000");
    Replace(text, "   111.000    121.000   131.000", "     0.000      0.000     0.000");
    Replace(text, "  141.00000  141.00000  141.00000", "    0.00000    0.00000    0.00000");
    return text;
}

// The shipped job with phase 1 in profile matching: atoms and scale fixed, the other codes
// renumbered to close the holes.
std::string Profile_Matching_Job() {
    std::string text = Shipped_Job();
    Replace(text, "      23    !Number of refined parameters",
            "      13    !Number of refined parameters");
    Replace(text, "   6   0   0   0   0   0   0      0.0000   0   0",
            "   6   0   0   2   0   0   0      0.0000   0   1\n"
            "!Jvi Jdi Hel Sol Mom Ter  N_Domains\n"
            "  11   0   0   0   0   0      0");
    for (const char* codes : Atom_Codes) Replace(text, codes, No_Atom_Codes);
    // The scale is held at that of the refined Rietveld job, as a user keeps a refined model's.
    Replace(text, "  1.0000       0.0000   0.0000", "  0.016726     0.0000   0.0000");
    Replace(text, "   101.00000     0.000", "     0.00000     0.000");
    Replace(text, "   111.000    121.000   131.000", "   101.000    111.000   121.000");
    Replace(text, "  141.00000  141.00000  141.00000", "  131.00000  131.00000  131.00000");
    return text;
}

struct Reflection_Values {
    std::vector<std::int32_t> code;
    std::vector<float> F2;
};

Reflection_Values Phase_Reflections() {
    Reflection_Values v;
    const int count = Pattern_Block.Phase_Refl_Count(1, 1);
    for (int j = 1; j <= count; ++j) {
        v.code.push_back(Reflection_Arrays.IREFS(j, 1));
        v.F2.push_back(Reflection_Arrays.FF(j, 1));
    }
    return v;
}

void Write_Job(const std::string& text) {
    console_test::Write_File("garnet.zid", text);
    if (!fs::exists("garnet.raw"))
        fs::copy_file(fs::path(EXAMPLES_DIR) / "garnet" / "garnet.raw", "garnet.raw");
    Run_File_Names(0) = "garnet";
    Engine_Error = false;
}

// The run's first steps, up to the end of the set-up, as the run sequence takes them.
void Set_Up_Only() {
    Open_Run_File(1, 1, 0);
    Open_Run_File(2, 1, 0);
    Read_ZID_File();
    Set_Phase_SF_Factors();
    Reset_Rigid_Groups();
    Set_Up_Run();
    quarnel::runtime::Close_Unit(7);
    quarnel::runtime::Close_Unit(8);
}

TEST(Profile_Matching_Atoms, StartsFromTheModelsStructureFactorsAndRefines) {
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;

    Write_Job(Fixed_Rietveld_Job());
    ASSERT_NO_THROW(Run_Job(0));
    const Reflection_Values rietveld = Phase_Reflections();
    ASSERT_GT(rietveld.code.size(), 50u);

    Write_Job(Profile_Matching_Job());
    ASSERT_NO_THROW(Set_Up_Only());
    ASSERT_FALSE(Engine_Error);
    const Reflection_Values start = Phase_Reflections();
    // The refined job's range takes a reflection or two more at its ends than the fixed one's:
    // the values are compared reflection by reflection, by code.
    float largest = 0.0f;
    for (float f : rietveld.F2) largest = std::max(largest, f);
    ASSERT_GT(largest, 1.0f);
    int compared = 0;
    for (std::size_t j = 0; j < start.code.size(); ++j) {
        const auto at = std::find(rietveld.code.begin(), rietveld.code.end(), start.code[j]);
        if (at == rietveld.code.end()) continue;
        ++compared;
        const float expected = rietveld.F2[at - rietveld.code.begin()];
        EXPECT_NEAR(start.F2[j], expected, 1.0e-5f * largest + 1.0e-4f * expected)
            << "reflection " << j + 1;
    }
    EXPECT_GE(compared, static_cast<int>(start.code.size()) - 4);

    Write_Job(Profile_Matching_Job());
    ASSERT_NO_THROW(Run_Job(0));
    EXPECT_NE(console.text().find("Convergence reached at this CYCLE"), std::string::npos);
    // Within a few tenths of the refined Rietveld job's 5.2 %; a phase left at zero intensities
    // fits nothing but the background.
    EXPECT_LT(Pattern_Reliability[1].All.Rwp, 6.5f);
    const std::string intensities = console_test::Read_File("garnet1_cltr.int");
    int strong = 0;
    std::istringstream lines(intensities);
    std::string line;
    for (int n = 0; std::getline(lines, line); ++n) {
        if (n < 3) continue;
        std::istringstream words(line);
        int h, k, l;
        float value;
        if (words >> h >> k >> l >> value && value > 100.0f) ++strong;
    }
    EXPECT_GT(strong, 20);
}

}  // namespace
