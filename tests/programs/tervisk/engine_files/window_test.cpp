// `tervisk garnet.prf` and `tervisk lamno3.prf` offscreen, on the files the engine writes for
// the example jobs: the plot shows the observed, calculated and difference curves and one tick
// row per phase, read back from the picture's record; the window pictures are kept in the build
// tree (tervisk_garnet.png, tervisk_lamno3.png).

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/cycle/run_job.h"
#include "engine/io/run_io.h"
#include "numerics/runtime_units.h"
#include "plot/tvsk_graphics.h"
#include "profiles/tvsk_prf.h"
#include "profiles/tvsk_store.h"
#include "support/console_files.h"
#include "tvsk_main.h"
#include "winkit/winkit.h"

namespace {

namespace fs = std::filesystem;
namespace tv = tervisk;

// Runs the example job as shipped in the current directory; its .prf is left there.
void Run_Example(const char* dir, const char* code, const char* data) {
    const fs::path job = fs::path(EXAMPLES_DIR) / dir;
    fs::copy_file(job / (std::string(code) + ".zid"), std::string(code) + ".zid");
    fs::copy_file(job / data, data);
    engine::Run_File_Names(0) = code;
    engine::Engine_Error = false;
    engine::Run_Job(0);
    quarnel::runtime::Close_All_Units();
}

class Tervisk_Window : public ::testing::Test {
  protected:
    void SetUp() override {
        setenv("HOME", fs::current_path().string().c_str(), 1);
        unsetenv("MARLINDE");
        winkit::Set_Message_Box_Responder([this](const winkit::Message_Box& b) {
            boxes_.push_back(b.title + ": " + b.text);
            return winkit::Result_Yes_Or_OK;
        });
    }
    void TearDown() override {
        winkit::Close_Main_Window();
        winkit::Set_Message_Box_Responder(nullptr);
    }
    console_test::Console_Capture console_;
    console_test::Scratch_Directory scratch_;
    std::vector<std::string> boxes_;
};

// The line series of the record whose values equal the given ones, or nullptr.
const winkit::Drawn_Curve* Curve_Of(const winkit::Drawn_Picture& r, const float* x, const float* y,
                                    int n) {
    for (const auto& c : r.curves) {
        if (c.markers || static_cast<int>(c.x.size()) != n) continue;
        bool same = true;
        for (int i = 0; i < n && same; ++i) same = c.x[i] == x[i] && c.y[i] == y[i];
        if (same) return &c;
    }
    return nullptr;
}

TEST_F(Tervisk_Window, GarnetShowsItsCurvesAndOneTickRow) {
    Run_Example("garnet", "garnet", "garnet.raw");
    quarnel::Diffraction_Pattern p;
    tv::Profile_Extras e;
    std::string message;
    ASSERT_TRUE(tv::Read_PRF_File("garnet.prf", p, e, message)) << message;

    tv::Start_Workbench({"garnet.prf", "1000", "700"});
    ASSERT_TRUE(winkit::Main_Window_Open());
    EXPECT_EQ(tv::Store().nperfiles, 1);
    EXPECT_EQ(tv::Graph().Graph_Mode, "single");
    EXPECT_EQ(winkit::Status_Text(5), "single");
    ASSERT_TRUE(tv::Graph().Graph_Bitmap);
    const winkit::Drawn_Picture& r = tv::Graph().Graph_Bitmap->Plot_Record();
    const int n = p.npts;
    EXPECT_NE(Curve_Of(r, p.x.data(), p.y.data(), n), nullptr) << "observed";
    const winkit::Drawn_Curve* calc = Curve_Of(r, p.x.data(), p.ycalc.data(), n);
    ASSERT_NE(calc, nullptr) << "calculated";
    EXPECT_EQ(calc->colour, 0);  // black, the default of the calculated curve
    std::vector<float> diff(static_cast<std::size_t>(n));
    const float base = tv::Graph().Refl_Band_Base;
    for (int i = 1; i <= n; ++i) diff[static_cast<std::size_t>(i - 1)] = base - p.ycalc(i) + p.y(i);
    EXPECT_NE(Curve_Of(r, p.x.data(), diff.data(), n), nullptr) << "difference";
    // One tick row: every reflection at its position, from the band's base plus the offsets
    // of phase 1 (10 and 17 steps below the band's top).
    ASSERT_EQ(static_cast<int>(r.segments.size()), e.nrefl);
    const float height = tv::Graph().Refl_Band_Height;
    const float step = height / 28.0f;
    for (int j = 1; j <= e.nrefl; ++j) {
        const auto& s = r.segments[static_cast<std::size_t>(j - 1)];
        EXPECT_EQ(s.x1, (*e.refl_pos)(j));
        EXPECT_EQ(s.x2, (*e.refl_pos)(j));
        EXPECT_NEAR(s.y1, base + height - 10.0f * step, 1e-3 * height);
        EXPECT_NEAR(s.y2, base + height - 17.0f * step, 1e-3 * height);
    }
    EXPECT_FALSE(r.x_ticks.empty());
    EXPECT_FALSE(r.y_ticks.empty());
    EXPECT_TRUE(
        winkit::Save_Main_Window_Picture(std::string(TEST_OUTPUT_DIR) + "/tervisk_garnet.png"));
}

TEST_F(Tervisk_Window, LaMnO3ShowsTwoTickRows) {
    Run_Example("lamno3", "lamno3", "LaMnO3_50k.gsas");
    tv::Start_Workbench({"lamno3.prf"});
    ASSERT_EQ(tv::Store().nperfiles, 1);
    const tv::Profile_Extras& e = tv::Store().Extras[1];
    ASSERT_EQ(e.nphases, 2);
    const winkit::Drawn_Picture& r = tv::Graph().Graph_Bitmap->Plot_Record();
    ASSERT_EQ(static_cast<int>(r.segments.size()), e.nrefl);
    const float base = tv::Graph().Refl_Band_Base, height = tv::Graph().Refl_Band_Height;
    const float step = height / 36.0f;
    int rows[3] = {0, 0, 0};
    for (int j = 1; j <= e.nrefl; ++j) {
        const int phase = (*e.refl_phase)(j);
        ASSERT_TRUE(phase == 1 || phase == 2);
        ++rows[phase];
        const auto& s = r.segments[static_cast<std::size_t>(j - 1)];
        EXPECT_NEAR(s.y1, base + height - (8.0f * phase + 2.0f) * step, 1e-3 * height);
        EXPECT_NEAR(s.y2, base + height - (8.0f * phase + 9.0f) * step, 1e-3 * height);
    }
    EXPECT_GT(rows[1], 0);
    EXPECT_GT(rows[2], 0);
    EXPECT_TRUE(
        winkit::Save_Main_Window_Picture(std::string(TEST_OUTPUT_DIR) + "/tervisk_lamno3.png"));
}

}  // namespace
