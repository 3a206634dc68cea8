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

// The reader's whole control files, and those of the writer's own tests (zid/ beside them).
std::string Fixture(const std::string& name) {
    const std::string own = std::string(TEST_DATA_DIR) + "/zid/" + name;
    if (std::ifstream(own).good()) return Text_Of(own);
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

// The reals of a whole file that the reader derives others from, or that the file does not
// carry as read, kept as they are where every other real of the file takes extreme values: the
// pattern weights (made fractions of their sum, which the file gives with three decimals), the
// scan range and the reference position of the background (taken within the range), the
// Brindley coefficient (1 for none), the bank angle of a time-of-flight pattern (an angle of the
// half turn), the cells (the reciprocal metric is formed from them, and the cell written from
// it), the steps of the limits (written only for an annealing job) and a tiny WGHT coefficient
// (the weighting record is compared exactly, and its four decimals write it as zero).
bool Derived_From(const output_test::Extreme_Place& at) {
    const auto has = [&](std::string_view s) {
        return at.header.find(s) != std::string_view::npos;
    };
    if (at.header.empty() || at.line.starts_with("W_PAT")) return true;
    if (has("Nph Dum Ias") || has("Thmin") || has("TOF-min") || has("Emin")) return true;
    if ((has("Lambda1") || has("Bkpos")) && at.row == 1) return true;
    if (has("Brind.") && at.word == 4) return true;
    if (has("2ThetaBank") && at.word == 7) return true;
    if (has("Limits for selected") && at.word == 4) return true;
    if (at.line.starts_with("WGHT") && at.value == "1.5e-7") return true;
    return has("#Cell Info") && at.row == 1;
}

// The job read, written with every real extreme (but those of Derived_From, and the codewords,
// which the reader holds to the parameter tables), read: written and read again, it is the same
// job.
void Extreme_Roundtrip() {
    const std::string extreme =
        output_test::Extreme_Reals_Codes_Kept(Build_ZID_Text(), Derived_From, Read_Job);
    ASSERT_EQ(Read_Job(extreme), "") << extreme;
    const storage_test::Snapshot read = storage_test::Take_Snapshot();
    const std::string written = Build_ZID_Text();
    ASSERT_EQ(Read_Job(written), "") << written;
    EXPECT_EQ(Members_Not_Same(read), std::vector<std::string>{}) << written;
    EXPECT_EQ(Build_ZID_Text(), written);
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

// The same job with every real of its records too wide for its field, filling it, tiny or
// negative: written, it reads back as the same job.
TEST_P(File_Roundtrip, ExtremeValuesAreWrittenSoThatTheyReadBack) {
    zid_test::Message_Capture messages;
    ASSERT_EQ(Read_Job(Fixture(GetParam())), "");
    Extreme_Roundtrip();
}

INSTANTIATE_TEST_SUITE_P(Fixtures, File_Roundtrip,
                         ::testing::Values("garnet.zid", "minimal_cw.zid", "multi_cw_tof.zid",
                                           "more_records.zid"),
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

// The records of the searches and of the single-crystal calculation, on the job of the records
// the other files leave out, with its Cry set and the records' values in place: every real of
// theirs extreme, written and read back.
TEST_F(File_Roundtrip_Layout, ExtremeValuesOfTheSearchAndSingleCrystalRecords) {
    for (int cry : {2, 3, 4}) {
        SCOPED_TRACE("Cry " + std::to_string(cry));
        zid_test::Message_Capture messages;
        ASSERT_EQ(Read_Job(Fixture("more_records.zid")), "");
        auto& rc = Run_Controls;
        // What the reader makes of a job of such a Cry: integrated intensities, no background.
        rc.Cry = cry;
        Pattern_Block.Int_Flag(1) = true;
        Pattern_Block.Nba(1) = Pattern_Block.Nex(1) = 0;
        if (cry == 4) Pattern_Block.Job(1) = 2, rc.Nre = 0;
        rc.T_ini = 0.5f, rc.Anneal = 0.9f, rc.Accept = 0.25f;
        rc.NumTemps = 100, rc.NumThCyc = 5, rc.InitConf = 1;
        rc.NCyclM = 200, rc.Nsolu = 1, rc.Num_Ref = 300, rc.NAlgor = 2;
        Phase_Flags.SX_Lambda(1) = 0.84f;
        Phase_Flags.UB_Given(1) = true;
        for (int i = 1; i <= 3; ++i) Phase_Flags.UB_Matrix(1, i, i) = 0.1f * i;
        const std::string job = Build_ZID_Text();
        ASSERT_EQ(Read_Job(job), "") << job;
        Extreme_Roundtrip();
    }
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

TEST_P(Example_Roundtrip, ExtremeValuesAreWrittenSoThatTheyReadBack) {
    zid_test::Message_Capture messages;
    ASSERT_EQ(Read_Job(Text_Of(std::string(EXAMPLES_DIR) + "/" + GetParam())), "");
    Extreme_Roundtrip();
}

INSTANTIATE_TEST_SUITE_P(Examples, Example_Roundtrip,
                         ::testing::Values("fap/fap.zid", "garnet/garnet.zid", "fap/fap_rigid.zid",
                                           "fap/fap_tls.zid", "fap/fap_zmatrix.zid"),
                         [](const auto& info) {
                             std::string n = info.param;
                             n = n.substr(n.find('/') + 1);
                             return n.substr(0, n.find('.'));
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
