// The .sav file of the observed intensities and the .seq record of a sequential series.

#include "engine/output/saved_intensities.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "engine/storage/job_defaults.h"
#include "numerics/runtime_units.h"
#include "output_test_support.h"

namespace {

using namespace engine;
namespace fs = std::filesystem;
namespace rt = quarnel::runtime;
using output_test::Lines;

// Sets up a small one-phase job, calls the writers of the .sav and .seq files, and compares the
// text left on disk line by line with the expected blocks. The writers take most of their input
// from shared globals, so each test fills the arrays and run controls before the call. The fixture
// points the file stem into a folder of its own and afterwards releases the arrays, clears the
// names and deletes the folder.
std::string File_Text(const fs::path& path) {
    return output_test::File_Text(path.string());
}

class Saved_Intensities : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = output_test::Test_Folder("saved_intensities_");
        output_test::Reset_Job(
            {.patterns = 1, .points = 100, .reflections = 50, .params = 20, .overlaps = 40});
        // Name 0 is the stem that job.sav and job.seq are built on; name 1 is printed in the
        // NEW_REFINEMENT line.
        Run_File_Names(0) = (dir_ / "job").string();
        Run_File_Names(1) = "data.dat";
        Phase_Flags.Nph = 1;
    }
    void TearDown() override {
        Deallocate_Refinement_Arrays();
        Run_File_Names(0).clear();
        Run_File_Names(1).clear();
        Sequential_File_Number = 0;
        // The error_code overload keeps a failed removal from throwing out of TearDown.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path dir_;
};

// Two runs append two blocks to .sav, each closed by -100; a title starting with COMM loses
// those four characters.
TEST_F(Saved_Intensities, TwoRunsGiveTwoBlocks) {
    Pattern_Block.NUMOR(1) = 1234;
    Pattern_Block.Sample_Temperature(1) = 295.5f;
    for (const std::string title : {"COMM first run", "second run"}) {
        Run_Controls.Job_Title = title;
        // Each pass opens the file afresh, so the first block survives only if the second open
        // appends.
        Open_Run_File(9, 1, 1);
        ASSERT_FALSE(Engine_Error);
        Write_Sav_Header(1);
        Close_Sav_Block();
        // The unit has to be free again before the next pass opens it.
        EXPECT_FALSE(rt::Unit_Is_Open(11));
    }
    EXPECT_EQ(Lines(File_Text(dir_ / "job.sav")),
              (std::vector<std::string>{" first run", "       1    1234  295.50", "-100",
                                        "second run", "       1    1234  295.50", "-100"}));
}

// Rpa -3 rewrites .seq and turns into -2, which appends; 30 patterns give PARVAL lines of 25
// and 5 pairs; a deviation above twice the value writes 0 with the value as deviation.
TEST_F(Saved_Intensities, SequentialRecordRewrittenThenAppended) {
    // The temporary stream closes at the end of this statement, so the old text is on disk before
    // the writer runs.
    std::ofstream(dir_ / "job.seq") << "an older series\n";
    Dimensions.Number_of_Patterns = 30;
    for (int p = 1; p <= 30; ++p) {
        Pattern_Block.NUMOR(p) = 100 + p;
        Pattern_Block.Sample_Temperature(p) = 10.0f * p;
    }
    Pattern_Block.Phase_Volume(1, 1, 1) = 125.0f;
    // Element 2 is a variance: 0.25 is printed as its square root, 0.5.
    Pattern_Block.Phase_Volume(2, 1, 1) = 0.25f;
    Sequential_File_Number = 7;
    auto& rc = Run_Controls;
    rc.Global_Chi2 = 1.75f;
    rc.Num_Refined_Params = 3;
    auto& pa = Parameter_Arrays;
    const char* names[] = {"Scale_ph1_pat1", "Zero_pat1", "Biso_O1_ph1"};
    // 1.2 exceeds 2 * 0.5, so the first is written as 0 with 0.5; 1.0 only equals the limit and
    // stays. The negative value shows that magnitudes are compared, as 0.1 is above 2 * -2 but
    // below 4.
    const float values[] = {0.5f, 0.5f, -2.0f}, devs[] = {1.2f, 1.0f, 0.1f};
    for (int i = 1; i <= 3; ++i)
        pa.NAMPAR(i) = names[i - 1], pa.VALX(i) = values[i - 1], pa.SVALX(i) = devs[i - 1];
    End_Run_Tables t;
    t.Reset(30);
    t.Bragg_R[1][0] = 4.5f;
    t.RF[1][0] = 3.25f;
    Weight_Fractions w;
    w.Fraction[0] = 100.0f;
    w.Sigma[0] = 0.5f;
    rc.Rpa = -3;
    Write_Sequential_Record(t, w);
    EXPECT_EQ(rc.Rpa, -2);
    const auto first = Lines(File_Text(dir_ / "job.seq"));
    std::string pairs1 = "PARVAL     7  ", pairs2;
    char b[64];
    for (int p = 1; p <= 30; ++p) {
        std::snprintf(b, sizeof b, "%10.4f%9d", 10.0 * p, 100 + p);
        (p <= 25 ? pairs1 : pairs2) += b;
    }
    const std::vector<std::string> block = {
        "NEW_REFINEMENT       data.dat",
        "NUMPAR     3",
        "N_PATT    30",
        "NPHASE     1",
        pairs1,
        pairs2,
        "GLOBAL_CHI_2      0.175000E+01",
        "     1         R_Bragg(%):    0.45000000E+01    0.32500000E+01",
        "     1   Unit_Cell_Volume:    0.12500000E+03    0.50000000E+00",
        "     1    Weight_Fraction:    0.10000000E+03    0.50000000E+00",
        "     1Scale_ph1_pat1    0.00000000E+00    0.50000000E+00",
        "     2Zero_pat1    0.50000000E+00    0.10000000E+01",
        "     3Biso_O1_ph1   -0.20000000E+01    0.10000000E+00"};
    EXPECT_EQ(first, block);
    // Rpa is left at the -2 set by the first call, which is what makes this one append.
    Write_Sequential_Record(t, w);
    std::vector<std::string> twice = block;
    twice.insert(twice.end(), block.begin(), block.end());
    EXPECT_EQ(Lines(File_Text(dir_ / "job.seq")), twice);
}

}  // namespace
