// Whole control files of the reader's tests read, written by the control-file writer and read
// again: the same data model, member by member, and the same text when written again.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/control/zid_reader.h"
#include "engine/control/zid_test_support.h"
#include "engine/io/run_io.h"
#include "engine/output/zid_writer.h"
#include "engine/storage/data_model.h"
#include "numerics/findfmt.h"
#include "output_test_support.h"

namespace {

using namespace engine;
using output_test::Members_Not_Same;

std::string Fixture(const std::string& name) {
    std::ifstream in(std::string(TEST_DATA_DIR) + "/../control/zid/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Read_Job(const std::string& text) {
    zid_test::Control_File file(text);
    for (const char* name : {"cw.xy", "tof.dat", "garnet.raw", "nacl.dat"}) file.Add(name, "");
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

}  // namespace
