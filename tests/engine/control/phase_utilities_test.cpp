// The label predicates of the reader and the profile-intensity file reader.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/control/phase_records.h"
#include "phase_test_support.h"

namespace {

using namespace engine;
using phase_test::Phase_Fixture;

// A label counts as zero when it has no digits or its number is 0, so blanks and plain names like
// Cen pass. X10 guards against judging by the last digit alone: it ends in 0 but its number is 10.
TEST(Phase_Utilities, ZeroCodeTexts) {
    const struct {
        const char* text;
        bool zero;
    } table[] = {{"O", true},  {"", true},    {"      ", true}, {"O1", false},
                 {"O0", true}, {"Cen", true}, {"X10", false},   {"Fe2  ", false}};
    for (const auto& c : table) EXPECT_EQ(Is_Zero_Code_Text(c.text), c.zero) << c.text;
}

// The number after the letters must be exactly 1: C01 passes with its leading zero and C1 with
// trailing blanks, while C10 and C12 only start with a 1 and C1x has a letter after it.
TEST(Phase_Utilities, IndexOneTexts) {
    const struct {
        const char* text;
        bool one;
    } table[] = {{"C1", true},   {"Fe1", true},  {"CA1", true},  {"C1    ", true}, {"C01", true},
                 {"C12", false}, {"C10", false}, {"CAB", false}, {"C1x", false},   {"C", false},
                 {"O", false},   {"Fe2", false}, {"", false}};
    for (const auto& c : table) EXPECT_EQ(Is_Index_One(c.text), c.one) << c.text;
}

class Spr_File : public Phase_Fixture {
  protected:
    // If the data file cannot be opened, this returns an empty string without failing, so the
    // trouble shows up only in the caller's later checks.
    std::string Fixture_Text() {
        std::ifstream in(std::string(TEST_DATA_DIR) + "/phase/profile.spr");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

// Four points in the file; the fourth reaches reflection 25, beyond the job's limit, which a
// limit of 0 takes from the header (Neff 20).
TEST_F(Spr_File, ReadsThePointsUpToTheReflectionLimit) {
    const std::string path = Write_File("run5.spr", Fixture_Text());
    Run_Controls.Num_Ref = 0;
    // Dropping the last four characters removes ".spr", so the read succeeds only if the reader
    // adds the extension itself.
    Read_Spr_File(path.substr(0, path.size() - 4));
    ASSERT_EQ(quarnel::FindFMT_Error_Code, 0);
    const Spr_Profile_Record& spr = Spr_Profile_Data;
    EXPECT_EQ(Run_Controls.Num_Ref, 20);
    EXPECT_EQ(spr.Neff, 20);
    EXPECT_EQ(spr.X_Unit, "0");
    ASSERT_EQ(spr.Npoi, 3);
    // These are assertions, not expectations, because the lines below index Points and would run
    // past its end if points were missing.
    ASSERT_EQ(spr.Points.size(), 3u);
    const Spr_Point& p1 = spr.Points[0];
    EXPECT_FLOAT_EQ(p1.Yobs, 100.0f);
    EXPECT_FLOAT_EQ(p1.Sigma2, 25.0f);
    EXPECT_FLOAT_EQ(p1.Ycal, 98.0f);
    EXPECT_FLOAT_EQ(p1.Background, 10.0f);
    EXPECT_FLOAT_EQ(p1.Abscissa, 20.0f);
    EXPECT_EQ(p1.N_Contrib, 3);
    // Positions counted from the end of the reflection list (MaxREFLX 20000).
    EXPECT_EQ(p1.NRef1_Pos, 20000);
    // Three contributions take three consecutive places counting down: 20000, 19999, 19998.
    EXPECT_EQ(p1.NRef2_Pos, 19998);
    EXPECT_EQ(p1.Contrib, (std::vector<float>{0.5f, 1.25f, 0.25f}));
    const Spr_Point& p2 = spr.Points[1];
    ASSERT_EQ(p2.N_Contrib, 10);
    ASSERT_EQ(p2.Contrib.size(), 10u);
    // The tolerance absorbs float rounding, since 0.1f * (k + 1) need not equal the value parsed
    // from the decimal text.
    for (int k = 0; k < 10; ++k) EXPECT_NEAR(p2.Contrib[k], 0.1f * (k + 1), 1e-6f) << k;
    EXPECT_EQ(spr.Points[2].Contrib, std::vector<float>{2.0f});
    EXPECT_FLOAT_EQ(spr.Sum_Yobs, 600.0f);
    // The fourth point's variance is in the sum, and the mean divides by the header's 4.
    EXPECT_FLOAT_EQ(spr.Mean_Sigma2, (25.0f + 36.0f + 49.0f + 64.0f) / 4.0f);
}

TEST_F(Spr_File, AGivenLimitEndsThePointsEarlier) {
    // A name that already has an extension, here .dat, is opened as it stands.
    const std::string path = Write_File("run5.dat", Fixture_Text());
    Run_Controls.Num_Ref = 10;
    Read_Spr_File(path);
    ASSERT_EQ(quarnel::FindFMT_Error_Code, 0);
    // A nonzero limit is kept and not replaced by the header's 20; only the first point lies
    // within 10.
    EXPECT_EQ(Run_Controls.Num_Ref, 10);
    EXPECT_EQ(Spr_Profile_Data.Npoi, 1);
}

// The dot in jobs.v2 belongs to a directory, so run6 still counts as having no extension and gets
// ".spr".
TEST_F(Spr_File, DotsInDirectoryNamesAreNoExtension) {
    std::filesystem::create_directories(dir_ / "jobs.v2");
    Write_File("jobs.v2/run6.spr", Fixture_Text());
    Read_Spr_File((dir_ / "jobs.v2" / "run6").string());
    ASSERT_EQ(quarnel::FindFMT_Error_Code, 0);
    EXPECT_EQ(Spr_Profile_Data.Npoi, 3);
}

TEST_F(Spr_File, MissingFileIsAnError) {
    const std::string name = (dir_ / "absent").string();
    // The trailing blanks must be trimmed before the extension is added, as the expected message
    // shows the name directly followed by ".spr".
    Read_Spr_File(name + "   ");
    EXPECT_EQ(quarnel::FindFMT_Error_Code, 100);
    EXPECT_EQ(Error_Lines(), std::vector<std::string>{
                                 " Error reading the profile intensity file: " + name + ".spr"});
}

// A point line that cannot be read is reported and leaves its point empty; the reading goes on.
TEST_F(Spr_File, AnUnreadablePointLineIsReported) {
    // The letter o in 2o0.000 spoils the second point's line, while the contribution line after it
    // stays readable.
    const std::string path = Write_File(
        "bad.spr",
        "!\n     2    20     2theta\n!\n!\n"
        "     1    10     1     1     100.000      25.000      98.000      10.000      20.000\n"
        "                              0.5000\n"
        "     2    11     1     1     2o0.000      36.000     190.000      11.000      20.020\n"
        "                              0.7500\n");
    Run_Controls.Num_Ref = 0;
    Read_Spr_File(path);
    // A bad point line gives only a warning on the message unit; the error code is kept for
    // failures such as a missing file or a bad header.
    ASSERT_EQ(quarnel::FindFMT_Error_Code, 0);
    EXPECT_EQ(Spr_Profile_Data.X_Unit, "2theta");
    ASSERT_EQ(Spr_Profile_Data.Npoi, 2);
    ASSERT_EQ(Spr_Profile_Data.Points.size(), 2u);
    EXPECT_FLOAT_EQ(Spr_Profile_Data.Points[1].Yobs, 0.0f);
    // The contribution line is still consumed for the failed point, so 0.75 lands in its own point
    // and the reading stays in step.
    EXPECT_EQ(Spr_Profile_Data.Points[1].Contrib, std::vector<float>{0.75f});
    EXPECT_FLOAT_EQ(Spr_Profile_Data.Sum_Yobs, 100.0f);
    EXPECT_EQ(Messages(), std::vector<std::string>{" =>  Warning!!, unreadable point line 2 in "
                                                   "the profile intensity file: " +
                                                   path});
    // A header without its counts is an error.
    const std::string headless = Write_File("headless.spr", "!\n no counts here\n");
    Read_Spr_File(headless);
    EXPECT_EQ(quarnel::FindFMT_Error_Code, 100);
    EXPECT_EQ(Error_Lines(),
              std::vector<std::string>{" Error reading the header of the profile intensity file: " +
                                       headless});
}

TEST_F(Spr_File, ATruncatedFileKeepsThePointsItHolds) {
    std::string text = Fixture_Text();
    // The cut falls just before the third point's line, leaving two whole points under a header
    // that announces four. The searched text must match the data file's column spacing exactly: if
    // it is not found, resize gets npos and throws.
    text.resize(text.find("     3    12"));
    const std::string path = Write_File("short.spr", text);
    Run_Controls.Num_Ref = 0;
    Read_Spr_File(path);
    ASSERT_EQ(quarnel::FindFMT_Error_Code, 0);
    // Running out of lines is no error, and the count follows the points actually read, not the
    // header.
    EXPECT_EQ(Spr_Profile_Data.Npoi, 2);
    EXPECT_EQ(Spr_Profile_Data.Points.size(), 2u);
}

}  // namespace
