// Whole control files of the reader's tests read, written by the control-file writer and read
// again: the same data model, member by member, and the same text when written again.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/control/codes.h"
#include "engine/control/zid_reader.h"
#include "engine/control/zid_test_support.h"
#include "engine/io/run_io.h"
#include "engine/output/zid_writer.h"
#include "engine/setup/phase_report.h"
#include "engine/storage/data_model.h"
#include "numerics/findfmt.h"
#include "output_test_support.h"
#include "point_jobs.h"
#include "support/console_files.h"

namespace {

using namespace engine;
using output_test::Members_Not_Same;

std::string Text_Of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Fixture(const std::string& name) {
    return Text_Of(std::string(TEST_DATA_DIR) + "/../control/zid/" + name);
}

std::string Read_Job(const std::string& text) {
    zid_test::Control_File file(text);
    for (const char* name : {"cw.xy", "tof.dat", "garnet.raw", "nacl.dat", "FAP.XRA"})
        file.Add(name, "");
    Run_File_Names(1) = "nacl";
    Data_File_Extensions(1) = ".dat";
    Read_ZID_File();
    std::string errors;
    for (const auto& line : zid_test::Reader_Messages()) errors += line + "\n";
    return quarnel::FindFMT_Error_Code == 0
               ? std::string()
               : errors + "(code " + std::to_string(quarnel::FindFMT_Error_Code) + ")";
}

// The reader allocates the run-time arrays of its dimension file; they go with the test.
class File_Roundtrip_Layout : public ::testing::Test {
  protected:
    void TearDown() override { Deallocate_Refinement_Arrays(); }
};

class File_Roundtrip : public File_Roundtrip_Layout,
                       public ::testing::WithParamInterface<std::string> {};

TEST_P(File_Roundtrip, WrittenAndReadAgainIsTheSameJob) {
    zid_test::Message_Capture messages;
    ASSERT_EQ(Read_Job(Fixture(GetParam())), "");
    const storage_test::Snapshot read = storage_test::Take_Snapshot();
    const std::string written = Build_ZID_Text();
    ASSERT_EQ(Read_Job(written), "") << written;
    EXPECT_EQ(Members_Not_Same(read), std::vector<std::string>{}) << written;
    EXPECT_EQ(Build_ZID_Text(), written);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, File_Roundtrip,
                         ::testing::Values("garnet.zid", "minimal_cw.zid", "multi_cw_tof.zid"),
                         [](const auto& info) {
                             std::string n = info.param;
                             return n.substr(0, n.find('.'));
                         });

// The windowed engine and the editor read one job after another in one process: a job read after
// a run is the job read fresh, and is written as such, although the run left its own codes
// decoded (parameter numbers and multipliers in place of codewords).
TEST_F(File_Roundtrip_Layout, AJobReadAfterARunIsTheJobReadFresh) {
    const std::string text = Fixture("garnet.zid");
    storage_test::Snapshot fresh;
    std::string fresh_text;
    {
        zid_test::Message_Capture messages;
        ASSERT_EQ(Read_Job(text), "");
        fresh = storage_test::Take_Snapshot();
        fresh_text = Build_ZID_Text();
    }
    {
        console_test::Console_Capture console;
        console_test::Scratch_Directory scratch;
        point_jobs::Job job;
        job.phases = {point_jobs::NaCl};
        point_jobs::Run(job);
    }
    ASSERT_TRUE(Run_Controls.Codes_Decoded);
    zid_test::Message_Capture messages;
    ASSERT_EQ(Read_Job(text), "");
    EXPECT_EQ(Members_Not_Same(fresh), std::vector<std::string>{});
    EXPECT_EQ(Build_ZID_Text(), fresh_text);
}

// A one-pattern file whose title begins with "COMM" keeps the one-pattern layout.
TEST_F(File_Roundtrip_Layout, OnePatternLayoutOfACommTitle) {
    zid_test::Message_Capture messages;
    std::string text = Fixture("minimal_cw.zid");
    text = "COMM " + text;
    ASSERT_EQ(Read_Job(text), "");
    const storage_test::Snapshot read = storage_test::Take_Snapshot();
    const std::string written = Build_ZID_Text();
    EXPECT_NE(written.find("! Files => DAT-file: nacl.dat,  ZID-file: job"), std::string::npos)
        << written;
    ASSERT_EQ(Read_Job(written), "") << written;
    EXPECT_EQ(Members_Not_Same(read), std::vector<std::string>{}) << written;
    EXPECT_EQ(Build_ZID_Text(), written);
}

// The example jobs, among them a hexagonal cell whose a and c are refined and whose gamma is
// fixed at 120 degrees (its metric term follows a's code inside the engine).
class Example_Roundtrip : public File_Roundtrip_Layout,
                          public ::testing::WithParamInterface<std::string> {};

TEST_P(Example_Roundtrip, WrittenAndReadAgainIsTheSameJob) {
    zid_test::Message_Capture messages;
    ASSERT_EQ(Read_Job(Text_Of(std::string(EXAMPLES_DIR) + "/" + GetParam())), "");
    const storage_test::Snapshot read = storage_test::Take_Snapshot();
    const std::string written = Build_ZID_Text();
    ASSERT_EQ(Read_Job(written), "") << written;
    EXPECT_EQ(Members_Not_Same(read), std::vector<std::string>{}) << written;
    EXPECT_EQ(Build_ZID_Text(), written);
}

INSTANTIATE_TEST_SUITE_P(Examples, Example_Roundtrip,
                         ::testing::Values("fap/fap.zid", "garnet/garnet.zid"),
                         [](const auto& info) {
                             std::string n = info.param;
                             return n.substr(0, n.find('/'));
                         });

// The set-up turns the limits of cell parameters into limits of the reciprocal-metric terms the
// cycles vary; the file written after the run has the direct-cell limits again, a's limits for
// the number that b and the hexagonal gamma share with a, and reads back as the job first read.
TEST_F(File_Roundtrip_Layout, LimitedCellParametersAreWrittenAsDirectCellLimits) {
    zid_test::Message_Capture messages;
    std::string text = Text_Of(std::string(EXAMPLES_DIR) + "/fap/fap.zid");
    const std::string flags = "!Nph Dum Ias Nre Cry Opt Aut\n   1   0   1   0";
    const std::string plot = "!  2Th1/TOF1";
    ASSERT_NE(text.find(flags), std::string::npos);
    ASSERT_NE(text.find(plot), std::string::npos);
    text.replace(text.find(flags), flags.size(), "!Nph Dum Ias Nre Cry Opt Aut\n   1   0   1   2");
    text.insert(text.find(plot),
                "! Limits for selected parameters :\n"
                "  33      9.3000      9.4000      0.0000   0  Cell_A\n"
                "  34      6.8000      6.9000      0.0000   0  Cell_C\n");
    ASSERT_EQ(Read_Job(text), "");
    const storage_test::Snapshot read = storage_test::Take_Snapshot();
    Decode_Codewords();
    ASSERT_TRUE(Convert_Cell_Limits());
    EXPECT_NEAR(Parameter_Arrays.VLIM2(33), 4.0 / (3.0 * 9.3 * 9.3), 1e-7);
    const std::string written = Build_ZID_Text();
    const std::vector<std::string> lines = output_test::Lines(written);
    const auto at = std::find(lines.begin(), lines.end(), "! Limits for selected parameters :");
    ASSERT_NE(at, lines.end());
    ASSERT_GE(lines.end() - at, 3);
    EXPECT_EQ(at[1].substr(0, 46), "  33      9.3000      9.4000      0.0000   0  ");
    EXPECT_EQ(at[2].substr(0, 46), "  34      6.8000      6.9000      0.0000   0  ");
    ASSERT_EQ(Read_Job(written), "") << written;
    EXPECT_EQ(Members_Not_Same(read), std::vector<std::string>{}) << written;
}

}  // namespace
