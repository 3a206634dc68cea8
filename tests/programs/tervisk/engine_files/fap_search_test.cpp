// The automatic search on a measured laboratory pattern against the engine's refinement of
// it: the fap example job is refined in-process and writes its calculated-pattern file; the search
// of the observed pattern from 20 to 40 degrees (copper doublets) must find every isolated
// K-alpha1 reflection that stands clearly above the background, and nothing where the
// calculated pattern has no peak.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/cycle/run_job.h"
#include "engine/io/run_io.h"
#include "fitting/tvsk_peak_search.h"
#include "numerics/runtime_units.h"
#include "profiles/tvsk_prf.h"
#include "profiles/tvsk_store.h"
#include "support/console_files.h"

namespace {

namespace fs = std::filesystem;
namespace tv = tervisk;

// The example's control file with Prf 1 (the column layout) and 30 cycles, so that the
// calculated pattern is the refined one.
std::string With_Prf(const fs::path& control) {
    std::ifstream in(control);
    std::ostringstream out;
    std::string line;
    bool options = false, cycles = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (options) {
            std::istringstream fields(line);
            int v[11] = {};
            for (int& x : v) fields >> x;
            v[6] = 1;
            for (int x : v) out << ' ' << x;
            out << '\n';
        } else if (cycles) {
            out << "  30" << line.substr(line.find_first_not_of(' ') + 2) << '\n';
        } else {
            out << line << '\n';
        }
        options = line.rfind("!Ipr Ppl Ioc Ls1", 0) == 0;
        cycles = line.rfind("!NCY", 0) == 0;
    }
    return out.str();
}

TEST(Fap_Search, finds_the_refined_kalpha1_reflections) {
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
    const fs::path job = fs::path(EXAMPLES_DIR) / "fap";
    console_test::Write_File("fap.zid", With_Prf(job / "fap.zid"));
    fs::copy_file(job / "FAP.XRA", "FAP.XRA");
    engine::Run_File_Names(0) = "fap";
    engine::Engine_Error = false;
    engine::Run_Job(0);
    quarnel::runtime::Close_All_Units();
    quarnel::Diffraction_Pattern p;
    tv::Profile_Extras e;
    std::string message;
    ASSERT_TRUE(tv::Read_PRF_File((fs::current_path() / "fap.prf").string(), p, e, message)) << message;
    ASSERT_TRUE(p.bgr_given);

    tv::Search_Settings() = tv::Search_Conditions{};
    tv::Search_Settings().peak_type = 2;
    tv::Search_Result r;
    tv::Find_Peaks_And_Background(p, 20.0f, 40.0f, " ", r);
    tv::Search_Settings() = tv::Search_Conditions{};
    ASSERT_FALSE(tv::Search_State().Search_Error) << tv::Search_State().Search_Error_Text;
    ASSERT_GT(r.Count, 5);

    auto at = [&p](const quarnel::Array<float, 1>& v, float x) {
        int i = 1;
        while (i < p.npts && p.x(i + 1) <= x) ++i;
        return v(i);
    };
    // The K-alpha1 reflections of the range.
    std::vector<float> k1;
    for (int j = 1; j <= e.nrefl; ++j) {
        const float t = (*e.refl_pos)(j);
        if (t >= 20.0f && t <= 40.0f && tv::Decode_Reflection_Code((*e.refl_code)(j)).wavelength == 1)
            k1.push_back(t);
    }
    int checked = 0;
    for (float t : k1) {
        bool alone = true;
        for (float u : k1)
            if (u != t && std::fabs(u - t) < 0.1f) alone = false;
        const float bg = at(p.bgr, t);
        if (!alone || !(at(p.ycalc, t) - bg > 10.0f * std::sqrt(std::max(bg, 1.0f)))) continue;
        ++checked;
        float best = 1e9f;
        for (float f : r.Positions) best = std::min(best, std::fabs(f - t));
        EXPECT_LT(best, 0.02f) << "reflection at " << t;
    }
    EXPECT_GT(checked, 5);
    // Nothing where the calculated pattern has no peak: each peak found stands on a calculated
    // peak at least three standard deviations of the background high.
    for (float f : r.Positions) {
        const float bg = at(p.bgr, f);
        EXPECT_GT(at(p.ycalc, f) - bg, 3.0f * std::sqrt(std::max(bg, 1.0f))) << "peak found at " << f;
    }
}

}  // namespace
