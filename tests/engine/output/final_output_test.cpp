// The end of a run: the decision to rewrite the control file or to save beside it, the final
// least-squares listings, and the driver's order and conditions.

#include "engine/cycle/final_output.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/io/run_io.h"
#include "engine/output/final_listings.h"
#include "engine/output/zid_writer.h"
#include "engine/storage/data_model.h"
#include "engine/storage/job_defaults.h"
#include "numerics/findfmt.h"
#include "numerics/runtime_units.h"
#include "output_test_support.h"

namespace {

using namespace engine;
namespace fs = std::filesystem;
namespace rt = quarnel::runtime;
using output_test::Lines;

// Unit that stands in for the console: SetUp points Message_Unit at it, so what the engine would
// print ends up in messages.txt and can be compared line by line.
constexpr int Message_Test_Unit = 63;
constexpr int Listing_Unit = 7;

// A file that cannot be opened gives an empty string, the same as an empty file, so tests that
// care whether a file exists ask fs::exists as well.
std::string File_Text(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The engine keeps its state in globals, so the fixture rebuilds that state for each test: a fresh
// folder, default controls, newly allocated arrays, two open units and an existing control file.
class End_Of_Run : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = output_test::Test_Folder("end_of_run_");
        // The defaults come first, so that the controls set below are not overwritten by them.
        Reset_Job_Defaults();
        Run_Controls.Codes_Decoded = false;
        Run_Controls.Accept_Negative = false;
        Dimensions.Number_of_Patterns = 1;
        Dimensions.MaxPOINT = 40;
        Dimensions.MaxREFLX = 40;
        Dimensions.MaxPARAM = 20;
        Dimensions.MaxOVERL = 40;
        // Arrays left from an earlier test are released before new ones are allocated with the
        // dimensions just set.
        Deallocate_Refinement_Arrays();
        Allocate_Refinement_Arrays();
        quarnel::FindFMT_Error_Code = 0;
        Sequential_Mode = 0;
        rt::Open_Options how;
        how.status = rt::File_Status::Replace;
        ASSERT_EQ(rt::Open_Unit(Message_Test_Unit, (dir_ / "messages.txt").string(), how), 0);
        ASSERT_EQ(rt::Open_Unit(Listing_Unit, (dir_ / "job.out").string(), how), 0);
        Message_Unit = Message_Test_Unit;
        Run_File_Names(0) = (dir_ / "job").string();
        Run_Controls.Job_Title = "A job";
        Pattern_Block.Pattern_Flags(1) = 1;
        Pattern_Block.Job(1) = 0;
        // This one line marks the old control file: a test finds it unchanged if nothing was
        // rewritten, while a newly written file starts with the title "A job". The temporary
        // stream closes at the end of the statement, so the text is on disk before the test body
        // runs.
        std::ofstream(dir_ / "job.zid") << "the control file\n";
    }

    // Units are closed before their folder is removed, and Message_Unit goes back to the console
    // because unit 63 is no longer open. The error_code form of remove_all keeps a failed removal
    // from throwing.
    void TearDown() override {
        rt::Close_Unit(Listing_Unit);
        rt::Close_Unit(Message_Test_Unit);
        Message_Unit = rt::Console_Output_Unit;
        Sequential_Mode = 0;
        Deallocate_Refinement_Arrays();
        Run_File_Names(0).clear();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    std::vector<std::string> Messages() {
        // The unit is still open while the file is read through a second stream, so buffered lines
        // must be flushed first.
        rt::Flush_Unit(Message_Test_Unit);
        return Lines(File_Text(dir_ / "messages.txt"));
    }

    // Reads the file from its start on each call, so a second call in one test also returns the
    // lines of the first.
    std::vector<std::string> Listing() {
        rt::Flush_Unit(Listing_Unit);
        return Lines(File_Text(dir_ / "job.out"));
    }

    void Chi2(float initial, float final_chi2) {
        Run_Controls.Previous_Chi2 = initial;
        Run_Controls.Global_Chi2 = final_chi2;
    }

    // Four refined parameters; the inverse matrix gives the correlations 60 % (1, 2), -95 %
    // (1, 3), 50.5 % (2, 3), 50.4 % (2, 4), 5 % (1, 4) and 2 % (3, 4).
    void Four_Parameters() {
        auto& pa = Parameter_Arrays;
        Run_Controls.Num_Refined_Params = 4;
        const char* names[] = {"Scale_ph1_pat1", "Zero_pat1", "U_ph1_pat1", "V_ph1_pat1"};
        const float valx[] = {1.5f, -0.0125f, 0.25f, -3.0e-5f};
        const float svalx[] = {0.02f, 0.0004f, 1.0e-3f, 2.5e-6f};
        const float vx[] = {0.1f, -0.02f, 0.003f, 1000.0f};
        // A correlation is the term divided by the root of the product of its two diagonal terms:
        // for (1, 2), 6 / sqrt(4 x 25) = 0.6, or 60 %. The values 12.625 and 12.6 over 25 lie on
        // either side of the rounding step at 50.5 %.
        const float m[4][4] = {{4.0f, 6.0f, -9.5f, 0.5f},
                               {6.0f, 25.0f, 12.625f, 12.6f},
                               {-9.5f, 12.625f, 25.0f, 0.5f},
                               {0.5f, 12.6f, 0.5f, 25.0f}};
        for (int i = 1; i <= 4; ++i) {
            pa.NAMPAR(i) = names[i - 1];
            pa.VALX(i) = valx[i - 1];
            pa.SVALX(i) = svalx[i - 1];
            pa.VX(i) = vx[i - 1];
            // RJAC is filled directly with the inverse matrix, as the listings expect to find it
            // at the end of a run.
            for (int j = 1; j <= 4; ++j) pa.RJAC(i, j) = m[i - 1][j - 1];
        }
    }

    fs::path dir_;
};

TEST_F(End_Of_Run, FinalChi2OfOnePointTwoTimesTheInitialSavesBeside) {
    struct Case {
        float initial, final_chi2;
        bool beside;
    };
    // 1.2 x 10 is 12 in single precision: equality saves beside.
    for (const Case& c : {Case{10.0f, 12.0f, true}, Case{10.0f, 11.99f, false},
                          Case{1.0e8f, 5.0e7f, false}, Case{10.0f, 30.0f, true}}) {
        // Set again for each case, so that no case depends on what an earlier one left behind.
        Run_Controls.Zid = 1;
        Chi2(c.initial, c.final_chi2);
        EXPECT_EQ(Save_Beside_Control_File(true), c.beside) << c.initial << " " << c.final_chi2;
    }
    // With a final value three times the initial one, the ratio alone would save beside; each
    // false below therefore comes from the single condition changed before it.
    Chi2(10.0f, 30.0f);
    // Calculated patterns, annealing and sequential runs never save beside.
    EXPECT_FALSE(Save_Beside_Control_File(false));
    Run_Controls.Cry = 3;
    EXPECT_FALSE(Save_Beside_Control_File(true));
    // Annealing is switched off again so that the sequential mode is tested alone.
    Run_Controls.Cry = 0;
    Sequential_Mode = 1;
    EXPECT_FALSE(Save_Beside_Control_File(true));
}

TEST_F(End_Of_Run, AWorseFitGoesToNewWithThreeMessages) {
    Chi2(10.0f, 12.0f);
    Run_Controls.Zid = 1;
    Write_Control_File(true);
    // Zid changes from 1 to 2 to record that the parameters went to the .new file.
    EXPECT_EQ(Run_Controls.Zid, 2);
    EXPECT_EQ(File_Text(dir_ / "job.zid"), "the control file\n");
    ASSERT_TRUE(fs::exists(dir_ / "job.new"));
    EXPECT_EQ(Lines(File_Text(dir_ / "job.new"))[0], "A job");
    // The console's message routine puts " => " before each text.
    const std::vector<std::string> expected = {
        " =>  W A R N I N G!",
        " =>  Current parameters not saved to the current ZID file: final(Chi2) > "
        "1.2*initial(Chi2)",
        " =>  Current parameters are saved in a file of extension NEW"};
    EXPECT_EQ(Messages(), expected);
}

TEST_F(End_Of_Run, ABetterFitRewritesTheControlFileKeepingABackup) {
    // Just under the limit of 1.2 x 10 = 12, so a slightly worse chi2 still rewrites the control
    // file.
    Chi2(10.0f, 11.99f);
    Run_Controls.Zid = 1;
    Write_Control_File(true);
    EXPECT_EQ(Run_Controls.Zid, 1);
    EXPECT_EQ(Lines(File_Text(dir_ / "job.zid"))[0], "A job");
    EXPECT_EQ(File_Text(dir_ / "job.bak"), "the control file\n");
    EXPECT_FALSE(fs::exists(dir_ / "job.new"));
    // The note about the backup belongs in the listing, not among the console messages.
    EXPECT_TRUE(Messages().empty());
    const std::vector<std::string> listing = Listing();
    ASSERT_EQ(listing.size(), 1u);
    EXPECT_EQ(listing[0], " => The previous " + (dir_ / "job.zid").string() +
                              " is kept as: " + (dir_ / "job.bak").string());
}

TEST_F(End_Of_Run, AbnormalCyclesAndZidZeroWriteNoControlFile) {
    Run_Controls.Zid = 1;
    // Zid is 1 here, so the abnormal end alone must stop the writing; the second half clears this
    // flag and lets Zid 0 be the only reason.
    Run_Controls.Cycles_Ended_Abnormally = true;
    Final_Output(NPHT);
    EXPECT_EQ(File_Text(dir_ / "job.zid"), "the control file\n");
    EXPECT_FALSE(fs::exists(dir_ / "job.bak"));
    EXPECT_TRUE(Listing().empty());
    Run_Controls.Cycles_Ended_Abnormally = false;
    Run_Controls.Zid = 0;
    Final_Output(NPHT);
    EXPECT_EQ(File_Text(dir_ / "job.zid"), "the control file\n");
    EXPECT_FALSE(fs::exists(dir_ / "job.new"));
}

TEST_F(End_Of_Run, InverseMatrixCorrelationsAndFinalParameters) {
    Four_Parameters();
    Run_Controls.Mat = 3;
    Write_Inverse_Matrix_Listing();
    Write_Correlation_Listing();
    Write_Final_Parameter_List();
    const std::string dashes(65, '-');
    // Only pairs (1, 2) and (2, 3) are listed. The percentage is rounded before it is compared
    // with 50: 50.5 becomes 51 and is listed, 50.4 becomes 50 and is not. The -95 % pair is left
    // out because the sign counts. Values such as 0.39999999E-03 are the single-precision
    // neighbours of the decimal inputs.
    const std::vector<std::string> expected = {
        "",
        " ==> Inverse of the LSQ matrix and final list of shifts:",
        "",
        "              1          2          3          4",
        "   1   4.00       6.00      -9.50      0.500         0.100    ",
        "   2   6.00       25.0       12.6       12.6        -0.200E-01",
        "   3  -9.50       12.6       25.0      0.500         0.300E-02",
        "   4  0.500       12.6      0.500       25.0         0.100E+04",
        "",
        "",
        " => Parameters with Correlation greater that 50% ==>",
        " -> Correlation of parameter: Scale_ph1_pat1            with: Zero_pat1             ->   "
        "60%",
        " -> Correlation of parameter: Zero_pat1                 with: U_ph1_pat1            ->   "
        "51%",
        "",
        "     " + dashes,
        "      SYMBOLIC NAMES AND FINAL VALUES AND SIGMA OF REFINED PARAMETERS:",
        "     " + dashes,
        "",
        "      ->  Parameter number    1 : Scale_ph1_pat1          0.15000000E+01( +/-    "
        "0.20000000E-01 )",
        "      ->  Parameter number    2 : Zero_pat1              -0.12500000E-01( +/-    "
        "0.39999999E-03 )",
        "      ->  Parameter number    3 : U_ph1_pat1              0.25000000E+00( +/-    "
        "0.10000000E-02 )",
        "      ->  Parameter number    4 : V_ph1_pat1             -0.29999999E-04( +/-    "
        "0.24999999E-05 )",
    };
    EXPECT_EQ(Listing(), expected);
}

TEST_F(End_Of_Run, MatOneListsCorrelationsOnlyAndOneParameterNeither) {
    Four_Parameters();
    Run_Controls.Mat = 1;
    Write_Inverse_Matrix_Listing();
    Write_Correlation_Listing();
    std::vector<std::string> listing = Listing();
    // Two blank lines, the heading and two pairs; an inverse matrix would come first and push the
    // heading away from index 2.
    ASSERT_EQ(listing.size(), 5u);
    EXPECT_EQ(listing[2], " => Parameters with Correlation greater that 50% ==>");
    Run_Controls.Num_Refined_Params = 1;
    Run_Controls.Mat = 3;
    Write_Inverse_Matrix_Listing();
    Write_Correlation_Listing();
    // Still the five lines from before: one parameter has no pair to correlate, so neither routine
    // adds anything even with Mat 3.
    EXPECT_EQ(Listing().size(), 5u);
}

TEST_F(End_Of_Run, AnnealingHeadingOfTheFinalList) {
    Run_Controls.Cry = 3;
    // With no parameters the list is reduced to its heading and closing blank line, which isolates
    // the annealing text and its longer rule of 87 dashes.
    Run_Controls.Num_Refined_Params = 0;
    Write_Final_Parameter_List();
    const std::string dashes(87, '-');
    const std::vector<std::string> expected = {
        "", "     " + dashes,
        "      SYMBOLIC NAMES AND AVERAGE VALUES AND SIGMA OF PARAMETERS USED IN SIMULATED "
        "ANNEALING:",
        "     " + dashes, ""};
    EXPECT_EQ(Listing(), expected);
}

// A parameter whose diagonal term vanished has no correlation: nothing is listed for it, and
// nothing is divided by zero.
TEST_F(End_Of_Run, AVanishedDiagonalTermListsNoCorrelation) {
    Four_Parameters();
    Run_Controls.Mat = 1;
    // Both pairs that would be listed, (1, 2) and (2, 3), involve parameter 2. The remaining pairs
    // stand at -95 %, 5 % and 2 %, so only two blank lines and the heading are left.
    Parameter_Arrays.RJAC(2, 2) = 0.0f;
    Write_Correlation_Listing();
    const std::vector<std::string> listing = Listing();
    ASSERT_EQ(listing.size(), 3u);
    EXPECT_EQ(listing[2], " => Parameters with Correlation greater that 50% ==>");
}

// A control file that cannot be written is reported, and the run goes on with the old file.
TEST_F(End_Of_Run, AControlFileThatCannotBeWrittenIsReported) {
    Chi2(10.0f, 5.0f);
    Run_Controls.Zid = 1;
    // A directory occupying this name makes it impossible to open a file there for writing, which
    // forces the failure while job.zid itself stays intact.
    fs::create_directories(dir_ / "job.zid.part");
    Write_Control_File(true);
    EXPECT_EQ(File_Text(dir_ / "job.zid"), "the control file\n");
    const std::vector<std::string> messages = Messages();
    // Only the first two messages are fixed; further lines may follow them.
    ASSERT_GE(messages.size(), 2u);
    EXPECT_EQ(messages[0], " => The control file could not be written:");
    EXPECT_EQ(messages[1], " => Error opening file: " + (dir_ / "job.zid").string());
    // The error code is 0 again after the report, so later code that checks it does not take this
    // failure for its own.
    EXPECT_EQ(quarnel::FindFMT_Error_Code, 0);
}

}  // namespace
