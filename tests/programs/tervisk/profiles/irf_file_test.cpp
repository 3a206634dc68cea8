// The resolution-file reader of the fitting dialogs, its cases as one table, and a file's
// values taken by the constant-wavelength dialog.

#include "profiles/tvsk_fitting.h"
#include "profiles/tvsk_irf_file.h"
#include "programs/tervisk/tervisk_test_support.h"

namespace {

using namespace tervisk;
using tervisk_test::Workbench_Test;

class IRF_File : public Workbench_Test {
  protected:
    int Load(const std::string& text, const std::string& name = "res.irf") {
        console_test::Write_File(Path(name), text);
        int error = 0;
        Load_IRF_File(Path(name), error);
        return error;
    }
};

TEST_F(IRF_File, reader_cases) {
    const IRF_Record& r = IRF_Data();
    ASSERT_EQ(Load("laboratory x-rays\n"
                   "! a comment\n"
                   "# another\n"
                   "JOBT XRAY\n"
                   "WAVE 1.54056 1.54439 0.5\n"
                   "ASYM 0.03 0.02\n"
                   "THRG 10 0.02 120\n"
                   "TOFRG 1000 5 20000\n"
                   "RKK 0.8\n"
                   "SIGMA 1 2\n"
                   "GEOM SYNC  0.95\n"
                   "  0.01 -0.005 0.003 0.001 0.4 0.0\n"
                   "  1 2\n"
                   "  1 2 3\n"
                   "  7\n"),
              0);
    EXPECT_EQ(r.Title, "laboratory x-rays");
    // XRAY is none of the job words: nothing set.
    EXPECT_EQ(r.Job_Type, 0);
    EXPECT_EQ(r.Found[IRF_JOBT], 0);
    EXPECT_EQ(r.Found[IRF_WAVE], 1);
    EXPECT_FLOAT_EQ(r.Wave[1], 1.54439f);
    EXPECT_FLOAT_EQ(r.Asym[0], 0.03f);
    // THRG and TOFRG both found, the later in the range.
    EXPECT_EQ(r.Found[IRF_THRG] + r.Found[IRF_TOFRG], 2);
    EXPECT_FLOAT_EQ(r.Range[2], 20000.0f);
    EXPECT_FLOAT_EQ(r.Rkk, 0.8f);
    // A keyword whose values cannot all be read leaves its flag.
    EXPECT_EQ(r.Found[IRF_SIGMA], 0);
    EXPECT_EQ(r.Geom_Code, 3);
    EXPECT_FLOAT_EQ(r.Geom_Value, 0.95f);
    EXPECT_EQ(r.Found[IRF_SIX], 1);
    EXPECT_EQ(r.Six_Count, 1);
    EXPECT_FLOAT_EQ(r.Six_Table[0][4], 0.4f);
    EXPECT_EQ(r.Three_Count, 1);
    EXPECT_EQ(r.Single_Value, 7);
    // The ireso number of the title decides how many D2TOF values there are.
    ASSERT_EQ(Load("time of flight ireso 6\nJOBT NEUT\nD2TOF 7000.5 -2.5\n"), 0);
    EXPECT_EQ(r.IRESO, 6);
    EXPECT_EQ(r.Job_Type, 3);
    EXPECT_EQ(r.Found[IRF_JOBT], 1);
    EXPECT_FLOAT_EQ(r.D2tof[1], -2.5f);
    ASSERT_EQ(Load("time of flight\nD2TOF 7000.5 -2.5\n"), 0);
    EXPECT_FLOAT_EQ(r.D2tof[0], 7000.5f);
    EXPECT_FLOAT_EQ(r.D2tof[1], 0.0f);
    // A name without a point gets .irf; a missing file and an empty one are errors.
    console_test::Write_File(Path("inst.irf"), "title\nCTHM 0.8\n");
    int error = 0;
    Load_IRF_File(Path("inst"), error);
    EXPECT_EQ(error, 0);
    EXPECT_FLOAT_EQ(r.Cthm, 0.8f);
    Load_IRF_File(Path("none"), error);
    EXPECT_EQ(error, 1);
    EXPECT_NE(boxes.back().find("Error when opening the IRF File: "), std::string::npos);
    EXPECT_EQ(Load("", "empty.irf"), 1);
    EXPECT_NE(boxes.back().find("Error reading IRF File: "), std::string::npos);
}

}  // namespace
