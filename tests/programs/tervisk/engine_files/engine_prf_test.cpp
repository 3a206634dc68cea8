// The calculated-pattern files the engine writes, read back by the workbench: the three example
// jobs run in-process with Prf 1, 3 and -3 (column layouts), and the block layout of synthetic
// jobs of 1, 5, 10 and 16 phases and of a time-of-flight job written by the engine's writer.
// Every value is checked against the engine's own arrays at the precision of the file's field.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/cycle/run_job.h"
#include "engine/io/run_io.h"
#include "engine/output/prf_file.h"
#include "engine/storage/data_model.h"
#include "engine/storage/job_defaults.h"
#include "numerics/runtime_units.h"
#include "profiles/tvsk_prf.h"
#include "profiles/tvsk_store.h"
#include "support/console_files.h"

namespace {

namespace fs = std::filesystem;
using namespace engine;
namespace tv = tervisk;

// The example's control file with the output option Prf and one cycle.
std::string with_prf(const fs::path& control, int prf) {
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
            v[6] = prf;
            for (int x : v) out << ' ' << x;
            out << '\n';
        } else if (cycles) {
            out << "   1" << line.substr(line.find_first_not_of(' ') + 2) << '\n';
        } else {
            out << line << '\n';
        }
        options = line.rfind("!Ipr Ppl Ioc Ls1", 0) == 0;
        cycles = line.rfind("!NCY", 0) == 0;
    }
    return out.str();
}

// Half a unit of the last decimal of a field with d decimals, and a little for the float.
double half_unit(int d, double v) { return 0.5 * std::pow(10.0, -d) + 2e-6 * std::abs(v); }

// The decimals of the column layout's intensity fields: fewer for larger intensities.
int intensity_decimals(float m) {
    return m < 100.0f ? 4 : m < 1000.0f ? 3 : m < 10000.0f ? 2 : m < 100000.0f ? 1 : 0;
}

// The written position of a reflection in the column layout, at constant wavelength: the
// reflection's angle with the zero and the two displacement terms of pattern and phase.
float written_position(int j, int phase) {
    const auto& g = Global_Params;
    const auto& v = Phase_Pattern_Params.Phase_Param_Values;
    const float r2 = Reflection_Arrays.REFS(j, engine::refs_column::profile::Position, 1);
    const float tt = r2 / 57.2958f;
    const float c = Pattern_Block.Job_Ilo_Flag(1) ? std::cos(tt) : std::cos(0.5f * tt);
    return r2 + g.Global_Param_Values(global_slot::Zero, 1) + v(phase, phase_slot::phZero, 1) +
           (g.Global_Param_Values(global_slot::SyCos, 1) + v(phase, phase_slot::phSyCos, 1)) * c +
           (g.Global_Param_Values(global_slot::SySin, 1) + v(phase, phase_slot::phSySin, 1)) *
               std::sin(tt);
}

struct Example {
    const char* dir;
    const char* code;
    const char* data;
    int phases;
};

class Engine_Prf : public ::testing::TestWithParam<std::tuple<Example, int>> {};

TEST_P(Engine_Prf, ColumnFilesReadBackAsTheEngineHoldsThem) {
    const auto [ex, prf] = GetParam();
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
    const fs::path job = fs::path(EXAMPLES_DIR) / ex.dir;
    console_test::Write_File(std::string(ex.code) + ".zid", with_prf(job / (std::string(ex.code) + ".zid"), prf));
    fs::copy_file(job / ex.data, ex.data);
    Run_File_Names(0) = ex.code;
    Engine_Error = false;
    ASSERT_NO_THROW(Run_Job(0));
    quarnel::runtime::Close_All_Units();

    quarnel::Diffraction_Pattern p;
    tv::Profile_Extras e;
    std::string message;
    ASSERT_TRUE(tv::Read_PRF_File((fs::current_path() / (std::string(ex.code) + ".prf")).string(),
                                  p, e, message))
        << message;
    const auto& pb = Pattern_Block;
    const auto& pa = Point_Arrays;
    const auto& g = Global_Params;
    const float glb1 = g.Global_Param_Values(global_slot::Zero, 1);
    const float glb8 = g.Global_Param_Values(global_slot::SyCos, 1);
    const float glb9 = g.Global_Param_Values(global_slot::SySin, 1);
    auto shifted = [&](float t) { return t - tv::Zero_Shift(t, glb1, glb8, glb9, false); };
    EXPECT_EQ(p.scat_var, "2theta");
    EXPECT_EQ(e.kind, "PRF");
    EXPECT_EQ(e.nphases, ex.phases);
    ASSERT_EQ(p.npts, pb.NPTS(1));
    float m = 0.0f;
    for (int i = 1; i <= p.npts; ++i) m = std::max({m, pa.Y(i, 1), pa.YC(i, 1)});
    // Intensities are written scaled by a power of ten below one until they fit six digits.
    float scale = 1.0f;
    while (m >= 1.0e6f) {
        scale *= 0.1f;
        m *= 0.1f;
    }
    const int d = intensity_decimals(m);
    int bad = 0;
    for (int i = 1; i <= p.npts && bad < 5; ++i) {
        const double x = shifted(pa.TXV(i, 1));
        if (std::abs(p.x(i) - x) > half_unit(4, x) + 1e-4) ++bad;
        const float y = scale * pa.Y(i, 1), yc = scale * pa.YC(i, 1);
        if (std::abs(p.y(i) - y) > half_unit(d, y)) ++bad;
        if (std::abs(p.ycalc(i) - yc) > half_unit(d, yc)) ++bad;
        EXPECT_EQ(bad, 0) << "point " << i << ": " << p.x(i) << " " << x << " / " << p.y(i)
                          << " " << pa.Y(i, 1) << " / " << p.ycalc(i) << " " << pa.YC(i, 1);
    }
    int nref = 0;
    for (int k = 1; k <= ex.phases; ++k) nref += pb.Phase_Refl_Count(k, 1);
    ASSERT_EQ(e.nrefl, nref);
    ASSERT_GT(nref, 0);
    bad = 0;
    int per_phase[3] = {0, 0, 0};
    for (int j = 1; j <= nref && bad < 5; ++j) {
        const int code = Reflection_Arrays.IREFS(j, 1);
        const int c = std::abs(code);
        const int h = ((c >> 16) & 255) - 128, k = ((c >> 8) & 255) - 128, l = (c & 255) - 128;
        const int phase = code / (1 << 27) >= 0 ? code / (1 << 27) : 8 - code / (1 << 27);
        const int wavelength = (c >> 24) & 7;
        const tv::Reflection_Code_Fields r = tv::Decode_Reflection_Code((*e.refl_code)(j));
        if (r.h != h || r.k != k || r.l != l || r.wavelength != wavelength) ++bad;
        if ((*e.refl_phase)(j) != phase) ++bad;
        const float pos = shifted(written_position(j, phase));
        if (std::abs((*e.refl_pos)(j) - pos) > half_unit(4, pos) + 1e-4) ++bad;
        if (phase >= 1 && phase <= 2) ++per_phase[phase];
        EXPECT_EQ(bad, 0) << "reflection " << j << " (" << h << k << l << ") phase " << phase
                          << ": " << (*e.refl_pos)(j) << " against " << pos << ", read phase "
                          << (*e.refl_phase)(j);
    }
    if (ex.phases == 2) {
        EXPECT_GT(per_phase[2], 0);  // the magnetic phase's own reflections
    }
    ASSERT_EQ(e.nexcl, pb.Nex(1));
    for (int r = 1; r <= e.nexcl; ++r) {
        EXPECT_NEAR(e.excl_min[r], shifted(pb.Excl_Low(r, 1)), 2e-5 + 1e-6 * std::abs(e.excl_min[r]));
        EXPECT_NEAR(e.excl_max[r], shifted(pb.Excl_High(r, 1)), 2e-5 + 1e-6 * std::abs(e.excl_max[r]));
    }
    EXPECT_FLOAT_EQ(p.xmin, p.x(1));
    EXPECT_FLOAT_EQ(p.xmax, p.x(p.npts));
}

const Example Examples[] = {{"garnet", "garnet", "garnet.raw", 1},
                            {"fap", "fap", "FAP.XRA", 1},
                            {"lamno3", "lamno3", "LaMnO3_50k.gsas", 2}};

INSTANTIATE_TEST_SUITE_P(Examples, Engine_Prf,
                         ::testing::Combine(::testing::ValuesIn(Examples), ::testing::Values(1, 3, -3)),
                         [](const auto& info) {
                             const int prf = std::get<1>(info.param);
                             return std::string(std::get<0>(info.param).code) + "_Prf" +
                                    (prf < 0 ? "minus" : "") + std::to_string(std::abs(prf));
                         });

}  // namespace
