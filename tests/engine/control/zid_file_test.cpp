// Whole control files through Read_ZID_File: the two forms, the head and pattern records, the
// fields each record fills, the values the reader derives between records, the plot record,
// and the reader's errors and limits as a table of small broken files.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/control/zid_reader.h"
#include "engine/data/pattern_reader.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "numerics/findfmt.h"
#include "support/console_files.h"
#include "support/text_edits.h"
#include "zid_test_support.h"

namespace {

using engine::Dimensions;
using engine::Global_Params;
using engine::Pattern_Block;
using engine::Phase_Flags;
using engine::Run_Controls;
using zid_test::Control_File;
using zid_test::Reader_Messages;

// The line number of the line that starts with `text` (after a line end), as the reader's
// place line writes it: right-aligned in six columns.
std::string Line_Of(const std::string& file, const std::string& text) {
    // The line end is part of the search, so the text must begin a line other than the first and
    // must occur in the file. Callers pass text they know stands there, such as the second data
    // file name.
    const std::size_t at = file.find("\n" + text);
    const auto n =
        std::count(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(at), '\n') + 2;
    const std::string digits = std::to_string(n);
    return std::string(6 - digits.size(), ' ') + digits;
}

// Binary mode keeps the bytes as stored, so line ends are not translated and the edits match the
// fixture text exactly. A file that cannot be opened gives an empty string here and no error.
std::string Fixture(const std::string& name) {
    std::ifstream in(std::string(TEST_DATA_DIR) + "/zid/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

using test_support::Edited;

// A job read from a control file in a scratch directory. The single-pattern form takes its
// data file from the front end, as the console program gives it.
class Job {
  public:
    // The data files are created empty, since reading the control file needs them to exist but
    // takes nothing from their contents. A test passes its own list when its control file names
    // other files or when a name must be missing.
    explicit Job(const std::string& text, std::optional<int> plot_request = std::nullopt,
                 const std::vector<std::string>& data_files = {"cw.xy", "tof.dat"})
        : file_(text) {
        for (const std::string& name : data_files) file_.Add(name, "");
        // A name set here keeps the single-pattern form from prompting on the console. No nacl.dat
        // is created, and those reads still succeed, so the reader does not look for this file.
        // The multi-pattern form replaces the name with the one in the control file.
        engine::Run_File_Names(1) = "nacl";
        engine::Data_File_Extensions(1) = ".dat";
        plot_request_ = plot_request;
    }
    // Reading is a separate step from construction so that a test can first add resolution files
    // through file() or change the global run settings. The results go to the engine's global
    // blocks, which the tests then read directly.
    void Read() { engine::Read_ZID_File(plot_request_); }
    const Control_File& file() const { return file_; }
    std::vector<std::string> messages() { return messages_.lines(); }

  private:
    // Members are destroyed in reverse order, so the message capture ends before the control file
    // goes. The capture therefore spans the whole read.
    Control_File file_;
    zid_test::Message_Capture messages_;
    std::optional<int> plot_request_;
};

void Expect_Read(const std::string& context = "") {
    const auto lines = Reader_Messages();
    // A failed ASSERT leaves this helper but not the test that called it, so the checks after it
    // still run and may report further failures. The first reader message is added to show why the
    // read stopped.
    ASSERT_EQ(quarnel::FindFMT_Error_Code, 0) << context << (lines.empty() ? "" : lines[0]);
}

// Slots seen in these tests: 9 holds a value derived from the bank angle, 13 the wavelength ratio,
// and from 14 on the background, so coefficient or point n is in slot 13 + n. The second index is
// the pattern.
float Value(int slot, int t = 1) {
    return Global_Params.Global_Param_Values(slot, t);
}
// Codes sit at the same slot and pattern as their values, so Code(15) belongs to Value(15). A code
// of 0 means that the parameter is not refined.
float Code(int slot, int t = 1) {
    return Global_Params.Global_Param_Codes(slot, t);
}

// ---------------------------------------------------------------------------------------------
// The single-pattern form

TEST(Read_ZID_File, SinglePatternFileFillsEveryRecordField) {
    const std::string text = Fixture("minimal_cw.zid");
    Job job(text);
    job.Read();
    Expect_Read();
    // The last line number reached must equal the number of lines in the file. This shows that the
    // reader took every record, where a skipped or extra record could still leave plausible
    // values.
    EXPECT_EQ(quarnel::FindFMT_Line_Number, zid_test::Line_Count(text));
    const auto& rc = Run_Controls;
    const auto& pb = Pattern_Block;
    EXPECT_EQ(rc.Job_Title, "NaCl test, Cu K-alpha X-rays, two atoms");
    EXPECT_EQ(rc.Previous_Chi2, 12.5f);
    EXPECT_TRUE(rc.Single_Pattern_Form);
    EXPECT_EQ(Dimensions.Number_of_Patterns, 1);
    // Weights are scaled to sum to 1 over the refined patterns, so a lone pattern gets exactly 1.
    EXPECT_EQ(pb.W_PAT(1), 1.0f);
    // Job record and output flags.
    EXPECT_EQ(pb.Job(1), 0);
    EXPECT_EQ(pb.Npr(1), 7);
    EXPECT_EQ(Phase_Flags.Nph, 1);
    EXPECT_EQ(pb.Nex(1), 2);
    EXPECT_TRUE(rc.Opt_Flag);
    EXPECT_TRUE(rc.Aut_Flag);
    EXPECT_FALSE(pb.Job_Ilo_Flag(1));
    EXPECT_EQ(pb.Prf(1), 3);
    EXPECT_EQ(pb.Ins(1), 10);
    EXPECT_EQ(rc.Rpa, 1);
    EXPECT_EQ(rc.Sym, 1);
    EXPECT_EQ(pb.Ana(1), 1);
    // Instrument record.
    EXPECT_EQ(pb.Lambda(1, 1), 1.54056f);
    EXPECT_EQ(pb.Lambda(2, 1), 1.54439f);
    EXPECT_EQ(pb.Lambda_Weights(1, 1), 1.0f);
    EXPECT_EQ(pb.Lambda_Weights(2, 1), 0.5f);
    EXPECT_EQ(pb.Ratio_Negative(1), 0);
    EXPECT_EQ(pb.Bkpos(1), 60.0f);
    EXPECT_EQ(pb.Wdt(1), 10.0f);
    EXPECT_EQ(pb.Cthm(1), 0.8f);
    EXPECT_EQ(pb.AsyLim(1), 45.0f);
    // The absorption field of this record is 0, and the reader still chooses 2. The negative value
    // in InstrumentRecordRepairs gives 4, so the sign of the field makes the choice.
    EXPECT_EQ(pb.Iabscor(1), 2);
    // Cycle and range record, excluded regions.
    EXPECT_EQ(rc.NCY, 15);
    EXPECT_EQ(rc.Eps, 0.2f);
    EXPECT_EQ(rc.R_at, 0.8f);
    EXPECT_EQ(rc.R_gl, 0.5f);
    EXPECT_EQ(pb.Thmin(1), 20.0f);
    EXPECT_EQ(pb.Step(1), 0.02f);
    EXPECT_EQ(pb.Thmax(1), 120.0f);
    // The indices are region first, then pattern. Region 1 ends at 20 and region 2 runs from 118
    // to 180, while Thmin and Thmax stay at 20 and 120: reading the excluded regions does not
    // shorten the range.
    EXPECT_EQ(pb.Excl_High(1, 1), 20.0f);
    EXPECT_EQ(pb.Excl_Low(2, 1), 118.0f);
    EXPECT_EQ(pb.Excl_High(2, 1), 180.0f);
    // Global parameters.
    EXPECT_EQ(rc.Num_Refined_Params, 14);
    EXPECT_EQ(Value(1), -0.012f);
    EXPECT_EQ(Code(1), 11.0f);
    // The second background coefficient, -3.1, lands in slot 15, and the code of the third, 41.00,
    // in slot 16. Checking neighbours in this way would expose a shift by one slot.
    EXPECT_EQ(Value(15), -3.1f);
    EXPECT_EQ(Code(16), 41.0f);
    // The phase head.
    EXPECT_EQ(Phase_Flags.Phase_Name(1), "NaCl");
    EXPECT_EQ(Phase_Flags.Nat(1), 2);
    EXPECT_EQ(Phase_Flags.ATZ(1), 233.77f);
    EXPECT_EQ(Phase_Flags.Space_Group_Symbol(1), "F m -3 m");
    EXPECT_EQ(Phase_Flags.Nsym(1), 24);
    EXPECT_EQ(Phase_Flags.Lattice_Factor(1), 8.0f);
    EXPECT_EQ(pb.Phase_Npr(1, 1), 7);
    // The atom and profile records of the phase readers.
    EXPECT_EQ(engine::Atom_Arrays.Atom_Label(2), "Cl");
    // The first index is the atom and the second the place in its record, so both checks read the
    // fourth entry, once as a value of atom 2 and once as a code of atom 1.
    EXPECT_EQ(engine::Atom_Arrays.xl(2, 4), 0.9f);
    EXPECT_EQ(engine::Atom_Arrays.xl_Code(1, 4), 51.0f);
    EXPECT_EQ(engine::Phase_Pattern_Params.Phase_Param_Values(1, 1, 1), 2.5f);
    EXPECT_EQ(engine::Phase_Pattern_Params.Phase_Param_Values(1, 16, 1), 0.03f);
    // The plot record, and the live plot of pattern 1.
    EXPECT_EQ(rc.Plot_Pattern, 1);
    EXPECT_EQ(pb.Plot_Start(1), 25.0f);
    EXPECT_EQ(pb.Plot_End(1), 110.0f);
    // The output flags record holds 1 in its fifth field. The reader raises it to 4 for the
    // pattern that is plotted, so the value checked here is derived and not copied.
    EXPECT_EQ(pb.Ls2(1), 4);
    EXPECT_EQ(rc.Divergence_Test, 1);
}

TEST(Read_ZID_File, TheSinglePatternFormAsksForItsDataFile) {
    struct Case {
        std::string answer;
        std::string name, extension;
    };
    // The extension starts at the last dot of the file name proper, so the dot in
    // "../runs.2024/si" splits nothing. An empty answer takes the control file's own name, job.
    // The long case stays inside both limits: 8 + 500 = 508 characters of name against 512, and
    // ".xrdml" with its dot is exactly 6.
    const Case cases[] = {
        {"\n", "job", ""},
        {"abc.xy\n", "abc", ".xy"},
        {"../runs.2024/si.uxd\n", "../runs.2024/si", ".uxd"},
        {"../runs.2024/si\n", "../runs.2024/si", ""},
        {"runs.v2/" + std::string(500, 's') + ".xrdml\n", "runs.v2/" + std::string(500, 's'),
         ".xrdml"},
    };
    for (const Case& c : cases) {
        Control_File file(Fixture("minimal_cw.zid"));
        zid_test::Message_Capture messages;
        // An empty name for pattern 1 is what makes the reader ask. This must come after the
        // control file is set up and before the read.
        engine::Run_File_Names(1).clear();
        {
            // The inner block ends the console capture before the checks run, so their output goes
            // to the real console. The typed answer is available for this one read.
            const console_test::Console_Capture typed(c.answer);
            engine::Read_ZID_File();
        }
        Expect_Read(c.answer);
        EXPECT_EQ(engine::Run_File_Names(1), c.name) << c.answer;
        EXPECT_EQ(engine::Data_File_Extensions(1), c.extension) << c.answer;
        EXPECT_EQ(messages.lines(),
                  (std::vector<std::string>{"==> Give the name of data file (yy for yy.dat)",
                                            " => " + std::string(27, ' ') + "(yy.uxd, or yy.acq)",
                                            " => " + std::string(17, ' ') + "(<cr> =job):"}));
    }
}

// A data file name typed at the prompt that the run cannot hold is refused, naming it, where the
// answer was cut to 512 characters and its extension to 6 (another file read).
TEST(Read_ZID_File, ADataFileNameTheRunCannotHoldIsRefusedAtThePrompt) {
    // One character more than the limit. The ".dat" added below is split off before the length is
    // tested, so the name alone has to exceed 512.
    const std::string long_name(513, 'n');
    const struct {
        std::string answer, message;
    } cases[] = {
        {long_name + ".dat\n", " => The name of the data file " + long_name +
                                   " is longer than the 512 characters a run holds: give it a "
                                   "shorter path"},
        {"obs.xrdml12\n",
         " => The extension of the data file obs, .xrdml12 is longer than the "
         "6 characters a run holds: rename the file"},
    };
    for (const auto& c : cases) {
        Control_File file(Fixture("minimal_cw.zid"));
        zid_test::Message_Capture messages;
        engine::Run_File_Names(1).clear();
        {
            const console_test::Console_Capture typed(c.answer);
            // A name typed at the prompt has no line in the control file to point at, so the
            // refusal is thrown as a Run_Stop. The same fault inside a control file sets error
            // code 100 and adds a place line, as the ".gsas_raw" case in the error table shows.
            EXPECT_THROW(engine::Read_ZID_File(), engine::Run_Stop);
        }
        // Calling back() on an empty list is undefined, so this check has to leave the test first.
        ASSERT_FALSE(messages.lines().empty());
        EXPECT_EQ(messages.lines().back(), c.message);
        // The refused name must not be stored, not even in part, or a later step could open a
        // different file.
        EXPECT_EQ(engine::Run_File_Names(1), "");
    }
}

// ---------------------------------------------------------------------------------------------
// The multi-pattern form

TEST(Read_ZID_File, MultiPatternFileOfConstantWavelengthAndTimeOfFlight) {
    const std::string text = Fixture("multi_cw_tof.zid");
    Job job(text);
    job.Read();
    Expect_Read();
    EXPECT_EQ(quarnel::FindFMT_Line_Number, zid_test::Line_Count(text));
    const auto& pb = Pattern_Block;
    EXPECT_FALSE(Run_Controls.Single_Pattern_Form);
    EXPECT_EQ(Dimensions.Number_of_Patterns, 2);
    // The W_PAT line gives 3.0 and 1.0. Their sum is 4, so the stored weights are 3/4 and 1/4.
    EXPECT_EQ(pb.W_PAT(1), 0.75f);
    EXPECT_EQ(pb.W_PAT(2), 0.25f);
    EXPECT_EQ(engine::Run_File_Names(1), "cw");
    EXPECT_EQ(engine::Data_File_Extensions(1), ".xy");
    // The control file says just "tof". The reader tries extensions until a file exists, and the
    // tof.dat made by Job settles it as ".dat".
    EXPECT_EQ(engine::Run_File_Names(2), "tof");
    EXPECT_EQ(engine::Data_File_Extensions(2), ".dat");
    EXPECT_FALSE(pb.Job_Ilo_Flag(2));  // Job -1 is neither 1 nor 3
    // Pattern 1: a negative ratio gives its own half widths of the second wavelength.
    EXPECT_EQ(pb.Lambda_Weights(2, 1), 0.5f);
    EXPECT_EQ(pb.Ratio_Negative(1), 1);
    EXPECT_EQ(pb.Iabscor(1), 2);
    EXPECT_EQ(pb.muR(1, 1), 0.3f);
    EXPECT_EQ(pb.muR(2, 1), 0.3f);
    EXPECT_EQ(pb.Cthm(1), 0.7998f);
    // Pattern 2, time of flight: neutral wavelengths, Prf 3, its range and bank angle.
    EXPECT_EQ(pb.Lambda(1, 2), 1.0f);
    EXPECT_EQ(pb.Lambda_Weights(2, 2), 1.0f);
    EXPECT_EQ(pb.Prf(2), 3);
    EXPECT_EQ(pb.Npr(2), 9);
    EXPECT_EQ(pb.Bkpos(2), 5000.0f);
    EXPECT_EQ(pb.Thmax(2), 18000.0f);
    EXPECT_EQ(pb.Step(2), 5.0f);
    EXPECT_EQ(pb.TwoTheta_Bank(2), 145.0f);
    // The slot is derived from the bank angle as 2 sin(angle / 2): for 145 degrees that is 2
    // sin(72.5°), about 1.9074. The sum is done here in double precision and stored as float,
    // hence the tolerance.
    EXPECT_NEAR(Value(9, 2), 2 * std::sin(72.5 * std::acos(-1.0) / 180), 1e-5);
    // With no resolution file the total is the value of the record itself.
    // TimeOfFlightResolutionFileGivesConversionAndBank covers the case where a file adds to it.
    EXPECT_EQ(pb.Dtt1_Total(2), 6500.0f);
    // The phase contributes to both, each with its own profile function.
    EXPECT_EQ(pb.Phase_Contribution(1, 2), 1);
    EXPECT_EQ(pb.Phase_Npr(1, 2), 9);
    // The phase takes over the job type of its pattern, -1 for time of flight.
    EXPECT_EQ(pb.Jtyp(1, 2), -1);
    // No plot record: pattern 1 is plotted over its range.
    EXPECT_EQ(Run_Controls.Plot_Pattern, 1);
    EXPECT_EQ(pb.Plot_Start(1), 10.0f);
    EXPECT_EQ(pb.Plot_End(1), 140.0f);
}

TEST(Read_ZID_File, PatternWeightsByFlagAndWeightLine) {
    struct Case {
        std::string npatt, wpat;
        float w1, w2;
    };
    // Each weight is divided by the sum over the refined patterns. With flags 1 1 that is 3/4 and
    // 1/4. With flags 1 0 the sum is 3 alone, so the weights become 3/3 = 1 and 1/3, and the
    // unrefined pattern keeps a weight that is not zero. When the weights cannot be read, each
    // counts as 1 and two patterns share 0.5 each.
    const Case cases[] = {
        {"NPATT   2     1 1", "W_PAT   3.0 1.0", 0.75f, 0.25f},
        {"NPATT   2     1 0", "W_PAT   3.0 1.0", 1.0f, 1.0f / 3.0f},
        // Flags before column 15 are not read: both patterns refined.
        {"NPATT 2 1 0", "W_PAT   3.0 1.0", 0.75f, 0.25f},
        // Too few weights, or text: every weight 1.
        {"NPATT   2     1 1", "W_PAT   3.0", 0.5f, 0.5f},
        {"npatt   2     1 1", "W_PAT   three one", 0.5f, 0.5f},
    };
    for (const Case& c : cases) {
        // The whole NPATT line is replaced, its trailing remark included, because the columns of
        // the flags matter. One case writes the keyword in lower case, which is accepted; mixed
        // case is not, as the error table shows.
        std::string text =
            Edited(Fixture("multi_cw_tof.zid"),
                   "NPATT   2     1 1  <- Flags for patterns (1:refined, 0: excluded)", c.npatt);
        text = Edited(text, "W_PAT   3.0 1.0", c.wpat);
        Job job(text);
        job.Read();
        Expect_Read(c.npatt);
        // A third has no exact float value, and the reader may round it differently from the
        // division in the table, so the weights are compared within a tolerance.
        EXPECT_NEAR(Pattern_Block.W_PAT(1), c.w1, 1e-6) << c.npatt << " / " << c.wpat;
        EXPECT_NEAR(Pattern_Block.W_PAT(2), c.w2, 1e-6) << c.npatt << " / " << c.wpat;
    }
}

TEST(Read_ZID_File, DataFileNamesOfTheMultiPatternForm) {
    struct Case {
        std::string line;
        std::vector<std::string> files;
        std::string name, extension;
    };
    // A name without an extension is tried as .dat and then as .int. When neither exists, the
    // message names the .int file, as the "missing" case in the error table shows. A name with an
    // extension is taken as written.
    const Case cases[] = {
        {"tof", {"tof.dat"}, "tof", ".dat"},
        {"tof", {"tof.int"}, "tof", ".int"},
        // A dot in a directory name stays in the name.
        {"run.2/tof.gss", {"run.2/tof.gss"}, "run.2/tof", ".gss"},
        {"run.2/tof", {"run.2/tof.dat"}, "run.2/tof", ".dat"},
    };
    for (const Case& c : cases) {
        Control_File file(
            Edited(Fixture("multi_cw_tof.zid"), "cw.xy\ntof\n", "cw.xy\n" + c.line + "\n"));
        // The directory has to exist before the loop below can write files such as run.2/tof.dat
        // into it. It is made for every case, also those that do not use it.
        std::filesystem::create_directory(file.path() / "run.2");
        file.Add("cw.xy", "");
        for (const auto& f : c.files) file.Add(f, "");
        zid_test::Message_Capture messages;
        engine::Read_ZID_File();
        Expect_Read(c.line);
        EXPECT_EQ(engine::Run_File_Names(2), c.name);
        EXPECT_EQ(engine::Data_File_Extensions(2), c.extension);
    }
}

TEST(Read_ZID_File, SequentialModeUsesTheStepsDataFileAndItsOutputFlags) {
    // Only step_007.dat is created here. The control file still names cw.xy and tof, so the read
    // could not succeed if those names were looked up.
    Job job(Edited(Fixture("multi_cw_tof.zid"), "   0   1   0   0   0   0\n!Ipr",
                   "   1   1   0  -1   1   0\n!Ipr"),
            std::nullopt, {"step_007.dat"});
    // These globals must be set after the Job is built, since its constructor writes "nacl" as the
    // name of pattern 1, and before Read, which uses them.
    engine::Sequential_Mode = 1;
    engine::Multi_Pattern_Sequence = false;
    engine::Run_File_Names(1) = "step_007";
    engine::Data_File_Extensions(1) = ".dat";
    job.Read();
    // Reset directly after the read and before any check, so that a failing check cannot leave
    // later tests in this process in sequential mode.
    engine::Sequential_Mode = 0;
    Expect_Read();
    // The step's file is used for pattern 2 as well, in place of the "tof" in the control file,
    // because the patterns are not marked as a sequence of their own.
    EXPECT_EQ(engine::Run_File_Names(2), "step_007");
    EXPECT_EQ(engine::Data_File_Extensions(2), ".dat");
    // None of the six flags written above is -2, so this value is derived by the reader in
    // sequential mode and not copied from the record.
    EXPECT_EQ(Run_Controls.Rpa, -2);
    EXPECT_EQ(Run_Controls.Mat, 0);
    EXPECT_EQ(Run_Controls.Sho, 1);
    EXPECT_EQ(Pattern_Block.Ioc(2), 1);
}

TEST(Read_ZID_File, WeightingLinesOfBothPatternsAfterTheJobRecords) {
    // The 3 in the seventh field of each job record is what makes the reader expect WGHT lines.
    // They follow after both job records, in pattern order, with comment lines allowed between
    // them.
    std::string text = Edited(Fixture("multi_cw_tof.zid"),
                              "   0   7   0   0   0   0   0   0   0   0   0   0   0   0\n"
                              "  -1   9   0   0   0   0   0   0   0   0   1   0   0   0\n",
                              "   0   7   0   0   0   0   3   0   0   0   0   0   0   0\n"
                              "  -1   9   0   0   0   0   3   0   0   0   1   0   0   0\n"
                              "! weighting of pattern 1\n"
                              "WGHT   0.5  0.1  0.0  0.0  0.0  0.3  refine\n"
                              "wght   0.6  0.0  0.0  0.0  0.0  0.4  fixed\n"
                              "! weighting of pattern 2\n"
                              "Wght   bad\n");
    Job job(text);
    job.Read();
    Expect_Read();
    const auto& w = engine::Point_Arrays.WGHT;
    // Pattern 1 has two lines. The coefficients come from the second, 0.6 and 0.4, while the
    // refine flag set by the first stays on: the word "fixed" does not clear it.
    EXPECT_TRUE(w(1).Refine);
    EXPECT_EQ(w(1).Coefficients(1), 0.6f);
    EXPECT_EQ(w(1).Coefficients(6), 0.4f);
    // A line that cannot be read gives the multi-pattern defaults.
    EXPECT_FALSE(w(2).Refine);
    EXPECT_EQ(w(2).Coefficients(1), 0.2f);
    EXPECT_EQ(w(2).Coefficients(6), 0.33333334f);
    EXPECT_EQ(quarnel::FindFMT_Line_Number, zid_test::Line_Count(text));
}

TEST(Read_ZID_File, ProfileIntensityFileNames) {
    // A first field of -2 says that a file name follows on the next line that is not a comment.
    // With -1 no name follows and the control file's own name, job, is used. Reading a name after
    // -1 would take the next record for it.
    std::string text = Edited(Fixture("multi_cw_tof.zid"),
                              "   0   0   1   0   0   0   1  10   0   0   0\n"
                              "   0   0   1   0   4   0   1  10   0   0   0\n",
                              "  -2   0   1   0   0   0   1  10   0   0   0\n"
                              "! its .spr file\n   first.spr\n"
                              "  -1   0   1   0   4   0   1  10   0   0   0\n");
    Job job(text);
    job.Read();
    Expect_Read();
    EXPECT_EQ(Pattern_Block.Spr_File_Name(1), "first.spr");
    EXPECT_EQ(Pattern_Block.Spr_File_Name(2), "job");
}

TEST(Read_ZID_File, LivePlotRequestAndThePlotRecord) {
    // Pattern 2 plotted by the plot record; Ls2 0 everywhere in the file.
    const std::string text =
        Edited(Fixture("multi_cw_tof.zid"), "   0   0   1   0   4   0   1  10   0   0   0\n",
               "   0   0   1   0   0   0   1  10   0   0   0\n") +
        "!  2Th1/TOF1    2Th2/TOF2  Pattern to plot\n  3000.0  9000.0  2\n";
    // The same file is read without and with a front-end request for pattern 1. The plot record
    // asks for pattern 2 in both runs, so this shows that the two requests add up and do not
    // replace each other.
    for (std::optional<int> request : {std::optional<int>{}, std::optional<int>{1}}) {
        Job job(text, request);
        job.Read();
        Expect_Read();
        EXPECT_EQ(Run_Controls.Plot_Pattern, 2);
        EXPECT_EQ(Pattern_Block.Plot_Start(2), 3000.0f);
        EXPECT_EQ(Pattern_Block.Plot_End(2), 9000.0f);
        EXPECT_EQ(Pattern_Block.Ls2(2), 4);
        // Pattern 1 has Ls2 0 in the file and is not the one in the plot record, so a 4 here can
        // come from the request alone.
        EXPECT_EQ(Pattern_Block.Ls2(1), request ? 4 : 0);
    }
    // A plot record naming a pattern the job does not have is no request.
    Job job(Edited(Fixture("minimal_cw.zid"), "110.000       1", "110.000       5"));
    job.Read();
    Expect_Read();
    EXPECT_EQ(Run_Controls.Plot_Pattern, 1);
    // The limits of the rejected record, 25 and 110, are dropped together with its pattern number.
    // The plot falls back to pattern 1 over its full range, 20 to 120.
    EXPECT_EQ(Pattern_Block.Plot_Start(1), 20.0f);
    EXPECT_EQ(Pattern_Block.Plot_End(1), 120.0f);
}

// ---------------------------------------------------------------------------------------------
// Instrument, background and scattering-factor records

TEST(Read_ZID_File, InstrumentRecordRepairs) {
    struct Case {
        std::string record;
        float weight2, mur, mur2, wdt;
        int negative, iabscor;
    };
    // In the first case the second absorption value is 0 and takes the first, 0.3. In the second,
    // -1.2 is stored as 1.2 and its sign becomes code 4, the given 0.7 is kept, and the width 2.0
    // is raised to the minimum of 3.0. In the third, 0.00005 is not copied to the second value,
    // which stays 0.
    const Case cases[] = {
        {" 1.5406 1.5444  0.5  60.0  8.0  0.8  0.3  45.0  0.0  0.0", 0.5f, 0.3f, 0.3f, 8.0f, 0, 2},
        {" 1.5406 1.5444  0.5  60.0  2.0  0.8 -1.2  45.0  0.0  0.7", 0.5f, 1.2f, 0.7f, 3.0f, 0, 4},
        {" 1.5406 1.5444  0.0  60.0  8.0  0.8  0.00005  45.0  0.0  0.0", 0.0f, 0.00005f, 0.0f, 8.0f,
         0, 2},
    };
    const std::string record =
        " 1.540560 1.544390  0.50000   60.000 10.0000  0.8000  0.0000   45.00    0.0000  0.0000";
    for (const Case& c : cases) {
        // The edit replaces the one record between the output flags and the cycle record, so any
        // difference in the results comes from the instrument values alone.
        Job job(Edited(Fixture("minimal_cw.zid"), record, c.record));
        job.Read();
        Expect_Read(c.record);
        const auto& pb = Pattern_Block;
        EXPECT_EQ(pb.Lambda_Weights(2, 1), c.weight2) << c.record;
        EXPECT_EQ(pb.Ratio_Negative(1), c.negative) << c.record;
        EXPECT_EQ(pb.muR(1, 1), c.mur) << c.record;
        EXPECT_EQ(pb.muR(2, 1), c.mur2) << c.record;
        EXPECT_EQ(pb.Wdt(1), c.wdt) << c.record;
        EXPECT_EQ(pb.Iabscor(1), c.iabscor) << c.record;
    }
}

// A phase of one atom read in the scale-factor form of the profile records (|Irf| 4 or Cry 4).
const std::string Integrated_Phase =
    "Fe\n   1   0   0 0.0 0.0 1.0   0   0   0   0   0   0.0   0   0   0\n"
    "I m -3 m\n"
    "Fe  FE  0.0 0.0 0.0 0.3 0.02083 0 0 0 0\n 0 0 0 0 0\n"
    "  1.0 0 0 0 0 0 1\n  11.0 0 0 0 0 0\n"
    "  0 0 0 0 0 0 0 0\n  0 0 0 0 0 0 0\n"
    "  2.87 2.87 2.87 90 90 90\n  0 0 0 0 0 0\n"
    "  0 0 0 0 0\n  0 0 0 0 0\n";

TEST(Read_ZID_File, SinglePatternLaueFileIsReadAsIntegratedIntensities) {
    // The data are named per phase, by "fe.int" on the line after the pattern's own limits, and
    // not by the run's data file name. That is why the Job is given this one file.
    const std::string text =
        "Single-crystal sets\n"
        "   1   0   1   0   0   0   0   0   0   0   0   0   0   0   0  10   0   0   0\n"
        "   0   0   1   0   1   0   0   0   0   1   0   0   0   0   0   0   0\n"
        "   1   0   0   0  0.0  0.8  0.01\nfe.int\n"
        "  10  0.10  1.00  1.00  1.00  1.00  0.0 0.0 0.0 0.0 0.0\n"
        "   0\n" +
        Integrated_Phase;
    Job job(text, std::nullopt, {"fe.int"});
    job.Read();
    Expect_Read();
    EXPECT_EQ(Run_Controls.Cry, 1);
    EXPECT_TRUE(Pattern_Block.Int_Flag(1));
    // No record in the text above holds a 4. The reader sets it, and the phase's profile records
    // are then read in the scale-factor form, which is how Integrated_Phase is written.
    EXPECT_EQ(Pattern_Block.Irf(1, 1), 4);
    EXPECT_EQ(Pattern_Block.Intensity_File_Names(1, 1), "fe.int");
    // The range fields of the cycle record are not stored for such a pattern.
    EXPECT_EQ(Pattern_Block.Thmax(1), 0.8f);
    EXPECT_EQ(engine::Phase_Pattern_Params.Phase_Param_Codes(1, 1, 1), 11.0f);
}

TEST(Read_ZID_File, SingleCrystalCalculationJob) {
    // This form goes straight from the output flags to the cycle record, with no instrument line
    // between them. One further line follows the phase and supplies the wavelength 0.84 and the
    // polarisation value 0.9 checked below.
    const std::string text =
        "Calculation of single-crystal intensities\n"
        "   0   0   3   0   0   0   0   0   0   0   0   0   0   4   4   0   0   0   0\n"
        "   0   0   1   0   1   0   0   0   0   1   0   0   0   0   0   0   0\n"
        "   1  0.10  1.00  1.00  1.00  1.00  0.01 0.001 0.5 0.0 0.0\n"
        "   5\n" +
        Integrated_Phase + "  0.84 1 0 0.9 0.1 0\n";
    Job job(text);
    job.Read();
    Expect_Read();
    // The job record asks for 3 phases and a job type of 0, and a later line for 5 refined
    // parameters. For such a calculation the reader forces these to 1, 2 and 0, whatever the file
    // says.
    EXPECT_EQ(Phase_Flags.Nph, 1);
    EXPECT_EQ(Pattern_Block.Job(1), 2);
    EXPECT_EQ(Run_Controls.Nre, 0);
    EXPECT_EQ(Run_Controls.Num_Refined_Params, 0);
    EXPECT_EQ(Pattern_Block.Lambda_Weights(2, 1), 1.0f);
    EXPECT_EQ(Phase_Flags.SX_Lambda(1), 0.84f);
    EXPECT_EQ(Run_Controls.Polarp, 0.9f);
}

TEST(Read_ZID_File, ResolutionFileValuesWinOverTheRecord) {
    const std::string job_record =
        "   0   7   1   0   2   0   0   0   0   0   0   0   0   0   0   0   0   1   1\n";
    std::string text =
        Edited(Fixture("minimal_cw.zid"), job_record,
               "   0   7   1   0   2   0   0   0   0   0   0   1   0   0   0   0   0   1   1\n"
               "! resolution file\n  inst.irf\n");
    Job job(text);
    // The file must be added after the Job has made its scratch directory and before Read, which
    // stops with an error when it does not exist.
    job.file().Add("inst.irf",
                   "Resolution of the test\nWAVE 1.8 1.81 0.4\nCTHM 0.5\n"
                   "THRG 5.0 0.05 130.0\n 0.01 -0.02 0.03 0.001 0.002 0.0\n");
    job.Read();
    Expect_Read();
    EXPECT_EQ(engine::Resolution_File_Names(1), "inst.irf");
    const auto& pb = Pattern_Block;
    // The instrument record of the control file says 1.54056, 1.54439, 0.5 and 0.8. All four are
    // overridden by the WAVE and CTHM lines, although the record is read as well.
    EXPECT_EQ(pb.Lambda(1, 1), 1.8f);
    EXPECT_EQ(pb.Lambda(2, 1), 1.81f);
    EXPECT_EQ(pb.Lambda_Weights(2, 1), 0.4f);
    EXPECT_EQ(pb.Cthm(1), 0.5f);
    // Below a resolution file the range takes the larger of the record's and the file's values.
    EXPECT_EQ(pb.Thmin(1), 20.0f);
    EXPECT_EQ(pb.Step(1), 0.05f);
    EXPECT_EQ(pb.Thmax(1), 130.0f);
}

// The conversion constants and the bank angle of a time-of-flight pattern come from its
// resolution file (read before the zero record), added to the record's shifts.
TEST(Read_ZID_File, TimeOfFlightResolutionFileGivesConversionAndBank) {
    // The ninth field becomes 5 for pattern 2 and stays 0 for pattern 1, so a single resolution
    // file name is expected after the data file names.
    std::string text = Edited(Fixture("multi_cw_tof.zid"),
                              "  -1   9   0   0   0   0   0   0   0   0   1   0   0   0\n",
                              "  -1   9   0   0   0   0   0   0   5   0   1   0   0   0\n");
    text = Edited(text, "cw.xy\ntof\n", "cw.xy\ntof\n! resolution file of pattern 2\ntof.irf\n");
    // The record's 6500 becomes 5, since with a resolution file this field is a shift and no
    // longer the whole constant.
    text = Edited(text, "   -3.500    0.00  6500.000    0.00    -1.500    0.00   145.000",
                  "   -3.500    0.00     5.000    0.00    -1.500    0.00   145.000");
    Job job(text);
    job.file().Add("tof.irf", "Backscattering bank\nTWOTH 90.0\nD2TOF 7000.0 -2.0\n");
    job.Read();
    Expect_Read();
    const auto& pb = Pattern_Block;
    // The file gives 7000 and -2.0 and the record 5 and -1.5, so the totals are 7005 and -3.5. The
    // bank angle is not summed: the file's 90 replaces the record's 145, and slot 9 follows as 2
    // sin(45°), the square root of 2.
    EXPECT_EQ(pb.Dtt1_Total(2), 7005.0f);
    EXPECT_EQ(pb.Dtt2_Total(2), -3.5f);
    EXPECT_EQ(pb.TwoTheta_Bank(2), 90.0f);
    EXPECT_NEAR(Value(9, 2), std::sqrt(2.0), 1e-5);
}

TEST(Read_ZID_File, CycleRecordMinimums) {
    // The record asks for 0 cycles and a convergence limit of 0.0005. They are raised to the
    // smallest values the reader accepts, 1 and 0.01.
    Job job(Edited(Fixture("minimal_cw.zid"), "  15  0.20  0.80", "   0  0.0005  0.80"));
    job.Read();
    Expect_Read();
    EXPECT_EQ(Run_Controls.NCY, 1);
    EXPECT_EQ(Run_Controls.Eps, 0.01f);
}

TEST(Read_ZID_File, RatioRefinedFromTheVaryLine) {
    const std::string record =
        " 1.540560 1.544390  0.50000   60.000 10.0000  0.8000  0.0000   45.00    0.0000  0.0000\n";
    Job job(Edited(Fixture("minimal_cw.zid"), record, record + "VARY ratio\n"));
    job.Read();
    Expect_Read();
    // The ratio of the instrument record is copied into slot 13 so that it can be refined like any
    // other global parameter. The VARY line marks it with code 1.
    EXPECT_EQ(Value(13), 0.5f);
    EXPECT_EQ(Code(13), 1.0f);
}

// The minimal file with background points (Nba given) and VARY/FIX lines.
std::string With_Background_Points(int nba, const std::string& points, const std::string& lines) {
    // The sign takes one of the blanks, so a one-digit count fills four columns either way: "   6"
    // or "  -6". The count must match the number of lines in points, or the records after them are
    // read out of step.
    std::string text = Edited(
        Fixture("minimal_cw.zid"), "   0   7   1   0   2   0",
        "   0   7   1" + std::string(nba < 0 ? "  " : "   ") + std::to_string(nba) + "   2   0");
    const std::string record =
        " 1.540560 1.544390  0.50000   60.000 10.0000  0.8000  0.0000   45.00    0.0000  0.0000\n";
    // VARY and FIX lines belong directly after the instrument record, and the points just before
    // the excluded regions. Both places follow the order in which the reader takes the records.
    text = Edited(text, record, record + lines);
    text = Edited(text, "! Excluded regions", points + "! Excluded regions");
    // Models given by points have no coefficients among the global parameters.
    return Edited(text,
                  "   105.2     -3.1      0.4      0.0      0.0      0.0\n"
                  "   21.00    31.00    41.00     0.00     0.00     0.00\n",
                  "");
}

TEST(Read_ZID_File, BackgroundPointsAndTheirKeywords) {
    const std::string points =
        "  20.0  110.0  0.0\n  40.0  120.0  0.0\n  60.0  130.0  31.0\n"
        "  80.0  125.0  0.02\n 100.0  115.0  0.0\n 118.0  105.0  0.0\n";
    {
        // Six points fill slots 14 to 19, so point 2 at 40.0 with height 120 is Value(15).
        Job job(With_Background_Points(6, points, "VARY backgd\n"));
        job.Read();
        Expect_Read();
        EXPECT_EQ(Pattern_Block.Bkg_Pos(3, 1), 60.0f);
        EXPECT_EQ(Value(15), 120.0f);
        // Points 1 and 6 lie at the limits of the excluded regions: their codes stay.
        EXPECT_EQ(Code(14), 0.0f);
        // VARY gives code 1 to points 2, 4 and 5, also to point 4, whose record says 0.02. Point 3
        // keeps the 31 that was written for it.
        EXPECT_EQ(Code(15), 1.0f);
        EXPECT_EQ(Code(16), 31.0f);
        EXPECT_EQ(Code(17), 1.0f);
        EXPECT_EQ(Code(19), 0.0f);
        EXPECT_TRUE(Pattern_Block.Background_Refined(1));
    }
    {
        // A negative count still means six points, with the sign stored apart as -1. FIX comes
        // after VARY and clears every code, including the 31 in the file, so the order of the two
        // lines decides the result.
        Job job(With_Background_Points(-6, points, "VARY backgd\nFIX backgd\n"));
        job.Read();
        Expect_Read();
        EXPECT_EQ(Pattern_Block.Nba(1), 6);
        EXPECT_EQ(Pattern_Block.Nba_Sign(1), -1);
        for (int s = 14; s <= 19; ++s) EXPECT_EQ(Code(s), 0.0f) << s;
        EXPECT_FALSE(Pattern_Block.Background_Refined(1));
    }
}

TEST(Read_ZID_File, AdditionalScatteringFactors) {
    std::string table;
    // These 59 rows, from 0.01 to 0.59, fill a table completely and are not followed by a -100.0
    // line. The shorter tables below need that line as their end. If the reader expected it here
    // too, it would take the "O-2" entry for table data.
    for (int j = 1; j <= 59; ++j)
        table += "  " + std::to_string(0.01 * j) + "  " + std::to_string(10 - 0.1 * j) + "\n";
    const std::string entries =
        "! Additional scattering factors for Pattern#  1\n"
        "MN+3  0.2 0.0  1\n" +
        table +
        "O-2   0.1 0.0  1\n 0.00 3.5\n -100.0\n"
        "Fe3   0.0 0.0  0\n 0.00 26.0\n -100.0\n";
    // The sixth field counts the entries. The minus sign announces tables of points, while the
    // positive count in ScatteringCoefficientsWithExtraPairs announces coefficients.
    std::string text =
        Edited(Fixture("minimal_cw.zid"), "   0   7   1   0   2   0", "   0   7   1   0   2  -3");
    text = Edited(text, "!\n      14    !Number", entries + "!\n      14    !Number");
    Job job(text);
    job.Read();
    Expect_Read();
    const auto& pb = Pattern_Block;
    EXPECT_EQ(pb.Scatt_Name(1, 1), "MN+3");
    EXPECT_EQ(pb.Scatt_Table_Count(1, 1), 59);
    EXPECT_EQ(pb.Scatt_Table_X(59, 1, 1), 0.59f);
    // One row was given, and the closing -100.0 is not counted as a point.
    EXPECT_EQ(pb.Scatt_Table_Count(2, 1), 1);
    EXPECT_EQ(pb.Scatt_Table_Y(1, 2, 1), 3.5f);
    // X-rays (Job 0): a type-0 entry is named in lower case and has its table too.
    EXPECT_EQ(pb.Scatt_Name(3, 1), "fe3");
    EXPECT_EQ(pb.Scatt_Table_Y(1, 3, 1), 26.0f);
}

TEST(Read_ZID_File, ScatteringCoefficientsWithExtraPairs) {
    const std::string entries =
        "! Additional scattering factors for Pattern#  1\n"
        "MO    0.0 0.0  1\n 1.0 2.0 0.0 0 0 0 0 0 0\n 3.0 4.0 0.0 0 0 0 0 0 0\n"
        " 1 2 3 4 5 6 7 8 9\n"
        "O     5.8 0.0  0\n";
    // Two things change in the job record: the count becomes 2 and the job type becomes 1. The job
    // type decides how the type-0 entry "O" is read, as one line here and with a table for X-rays.
    std::string text =
        Edited(Fixture("minimal_cw.zid"), "   0   7   1   0   2   0", "   1   7   1   0   2   2");
    text = Edited(text, "!\n      14    !Number", entries + "!\n      14    !Number");
    Job job(text);
    job.Read();
    Expect_Read();
    const auto& pb = Pattern_Block;
    // The second pair comes from the second line after the name, "3.0 4.0". The lines of extra
    // pairs are told apart from the nine coefficients that follow, which are kept in order in the
    // same array that holds tables in the other form.
    EXPECT_EQ(pb.Scatt_Extra_Pairs(1, 2, 1), 3.0f);
    EXPECT_EQ(pb.Scatt_Extra_Pairs(2, 2, 1), 4.0f);
    EXPECT_EQ(pb.Scatt_Table_Y(3, 1, 1), 3.0f);
    EXPECT_EQ(pb.Scatt_Table_Y(9, 1, 1), 9.0f);
    // Neutrons (Job 1): a type-0 entry is one line, its name as written.
    EXPECT_EQ(pb.Scatt_Name(2, 1), "O");
    EXPECT_EQ(pb.Scatt_Value1(2, 1), 5.8f);
}

// ---------------------------------------------------------------------------------------------
// Files written with CR LF and tabs, a debug listing, and a second job in the same process

TEST(Read_ZID_File, LineEndsAndTabsChangeNothing) {
    std::string crlf;
    // A carriage return goes in front of every line end, including those of comment lines and of
    // the last line.
    for (char c : Fixture("minimal_cw.zid")) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    // The tabs are put in after the conversion. The edited text lies within one line, so the
    // carriage returns do not keep it from being found.
    crlf = Edited(crlf, "  15  0.20  0.80  0.70", "  15\t0.20\t0.80\t0.70");
    Job job(crlf);
    job.Read();
    Expect_Read();
    EXPECT_EQ(Run_Controls.Job_Title, "NaCl test, Cu K-alpha X-rays, two atoms");
    EXPECT_EQ(Run_Controls.R_an, 0.7f);
    // These checks pick values at or near the end of their lines. The title and the space group
    // symbol matter most, since they are text and a carriage return left on them would make the
    // comparison fail.
    EXPECT_EQ(Pattern_Block.Excl_High(2, 1), 180.0f);
    EXPECT_EQ(Phase_Flags.Space_Group_Symbol(1), "F m -3 m");
    EXPECT_EQ(Pattern_Block.Plot_End(1), 110.0f);
}

TEST(Read_ZID_File, DebugListingStartsWithTheTitle) {
    // The word in the title switches the listing on. It is not removed, so it appears in the
    // listing's first line as well.
    Job job(Edited(Fixture("minimal_cw.zid"), "two atoms", "two atoms  PRINT_zid"));
    job.Read();
    Expect_Read();
    EXPECT_TRUE(Run_Controls.Debug_Listing);
    std::ifstream listing(job.file().path() / "debug_ZID.lst");
    std::string first, second;
    std::getline(listing, first);
    std::getline(listing, second);
    EXPECT_EQ(first, "NaCl test, Cu K-alpha X-rays, two atoms  PRINT_zid");
    EXPECT_EQ(second, "! Current global Chi2 (Bragg contrib.) =      12.5");
    // The unit must be closed when the read ends, or a second job in the same process would find
    // it still in use.
    EXPECT_FALSE(quarnel::runtime::Unit_Is_Open(111));
}

TEST(Read_ZID_File, ASecondFileKeepsNothingOfTheFirst) {
    {
        // The first file fills pattern 2 with values the second file has no records for. The block
        // ends this Job, but the global blocks outlive it, so it is the next read that has to
        // clear them.
        Job first(Fixture("multi_cw_tof.zid"));
        first.Read();
        Expect_Read();
    }
    Job second(Fixture("minimal_cw.zid"));
    second.Read();
    Expect_Read();
    EXPECT_EQ(Dimensions.Number_of_Patterns, 1);
    EXPECT_EQ(Pattern_Block.Phase_Contribution(1, 2), 0);
    EXPECT_EQ(Pattern_Block.Lambda(1, 2), 0.0f);
    EXPECT_EQ(Pattern_Block.TwoTheta_Bank(2), 0.0f);
    // The reset value of an unused pattern's job type is 2 and not 0. Reading the first file had
    // left -1 here.
    EXPECT_EQ(Pattern_Block.Job(2), 2);
    EXPECT_EQ(Phase_Flags.Phase_Name(1), "NaCl");
    EXPECT_EQ(Value(9, 2), 0.0f);
}

// ---------------------------------------------------------------------------------------------
// Errors and limits, one fault each

TEST(Read_ZID_File_Errors, MessagesOfTheReader) {
    const std::string single = Fixture("minimal_cw.zid");
    const std::string multi = Fixture("multi_cw_tof.zid");
    // The edits of this record keep its width. An offset found in the unedited file therefore
    // still cuts the edited text at the same place, which the case with the missing resolution
    // file name relies on.
    const std::string job_record =
        "   0   7   1   0   2   0   0   0   0   0   0   0   0   0   0   0   0   1   1";
    struct Case {
        std::string text;
        int code;
        std::vector<std::string> lines;
    };
    // Code -2 is an empty file, -1 an early end of the file, 100 a fault found by the reader's own
    // checks and 7 a bad character in a numeric field. The limits are tested one above the
    // maximum: 278 background points for 277, 31 regions for 30, 17 phases for 16, 81 patterns for
    // 80. The case with code 0 shows that a single zero weight is allowed as long as the sum is
    // not zero.
    const Case cases[] = {
        {"", -2, {"  Error reading the *.ZID at the first line"}},
        {"title only\n! and a comment\n",
         -1,
         {" End of file while reading the head of the file",
          " => Please check your input file at line:      3 !"}},
        {Edited(multi, "cw.xy\ntof\n", "cw.xy\nnone.xy\n"),
         100,
         {" The data file: none.xy does not exist! -> Pattern#  2"}},
        {Edited(multi, "cw.xy\ntof\n", "cw.xy\nmissing\n"),
         100,
         {" The data file: missing.int does not exist! -> Pattern#  2"}},
        {Edited(single, job_record + "\n",
                "   0   7   1   0   2   0   0   0   0   0   0   1   0   0   0   0   0   1   1\n"
                "gone.irf\n"),
         100,
         {" The IRF file: gone.irf does not exist! -> Pattern#  1"}},
        {Edited(single, job_record + "\n!\n!Ipr",
                "   0   7   1   0   2   0   0   0   0   0   0   1   0   0   0   0   0   1   1\n"
                "!\n!Ipr")
             .substr(0, single.find("!Ipr") + 4),
         100,
         {" Error reading the name of resolution file of pattern   1"}},
        {Edited(single, job_record,
                "   0   7   1 278   2   0   0   0   0   0   0   0   0   0   0   0   0   1   1"),
         100,
         {"         Number of backg. points/pattern: 278",
          " Maximum Number of backg. points/pattern: 277", " Too many background points"}},
        {Edited(single, job_record,
                "   0   7   1   0  31   0   0   0   0   0   0   0   0   0   0   0   0   1   1"),
         100,
         {"          Number of excl. regions/pattern:   31",
          "  Maximum number of excl. regions/pattern:   30", " Too many excluded regions"}},
        {Edited(single, job_record,
                "   0   7  17   0   2   0   0   0   0   0   0   0   0   0   0   0   0   1   1"),
         100,
         {"            Number of phases:  17", "    Maximum number of phases:  16",
          " Too many phases"}},
        {Edited(single, job_record,
                "   0   7   1   0   2  17   0   0   0   0   0   0   0   0   0   0   0   1   1"),
         100,
         {"    Number of additional scattering factors:  17  -> Pattern#  1",
          "   Maximum number of additional scattering factors:  16",
          " Too many scattering factor entries"}},
        {Edited(multi, "NPATT   2     1 1", "NPATT  81     1 1"),
         100,
         {"             Number of patterns:  81", "     Maximum number of patterns:  80",
          " Too many patterns"}},
        {Edited(multi, "NPATT   2     1 1", "NPATT  two    1 1"),
         100,
         {" Error reading the number of patterns on the NPATT line",
          " => Please check your input file at line:      3 !"}},
        {Edited(multi, "NPATT   2     1 1", "NPATT   2     0 0"),
         100,
         {" The weights (W_PAT) of the refined patterns sum to zero: no pattern can be weighted",
          " => Please check your input file at line:      4 !"}},
        {Edited(multi, "W_PAT   3.0 1.0", "W_PAT   0.0 1.0\n"), 0, {}},
        // An NPATT line in mixed case is the 19-integer job record of the single-pattern form.
        {Edited(multi, "NPATT   2", "Npatt   2"),
         7,
         {" FindFMT: invalid character in a numeric field !",
          " 'Npatt   2     1 1  <- Flags for patterns (1:refined, 0: excluded)'", "  ^----",
          " => Please check your input file at line:      3 !"}},
        // A file that ends after the scattering factors stops at the refined-parameters record.
        {single.substr(0, single.find("!\n      14")),
         -1,
         {" => Unexpected end of the control file"}},
        {multi.substr(0, multi.find("   0   0   1   0   4   0   1  10")) +
             "  -2   0   1   0   4   0   1  10   0   0   0\n! no name follows\n",
         100,
         {" Error reading the name of *.spr file of pattern   2"}},
        // A data file's extension the run cannot hold: a cut one read another file.
        {Edited(multi, "cw.xy\ntof\n", "cw.xy\ntof.gsas_raw\n"),
         100,
         {" => The extension of the data file tof, .gsas_raw is longer than the 6 characters a "
          "run holds: rename the file",
          " => Please check your input file at line: " + Line_Of(multi, "tof\n") + " !"}},
    };
    for (const Case& c : cases) {
        // Each case gets a new Job, so the messages compared below belong to this read alone. Read
        // returns normally after an error, and the fault is seen in the error code.
        Job job(c.text);
        job.Read();
        EXPECT_EQ(quarnel::FindFMT_Error_Code, c.code) << c.text.substr(0, 200);
        EXPECT_EQ(zid_test::Reader_Messages_Before_Place(), c.lines) << c.text.substr(0, 200);
    }
}

// A data file name left blank is refused with its line, for the first pattern and a later
// one: the next record is not taken for the name. Comment lines before the name still are.
TEST(Read_ZID_File_Errors, ABlankDataFileNameIsRefusedWithItsLine) {
    const std::string multi = Fixture("multi_cw_tof.zid");
    const std::size_t names = multi.find("cw.xy\ntof\n");
    // The offset is used to build an iterator below, so a missing match has to end the test here.
    ASSERT_NE(names, std::string::npos);
    // This offset points at the first character of the name and not at the line end before it, so
    // the count needs + 1, where Line_Of needs + 2.
    const int first_line =
        static_cast<int>(std::count(multi.begin(), multi.begin() + names, '\n')) + 1;
    // The expected line is that of the blank name itself. With two comment lines in front it is
    // first_line + 2, so skipped comments still count. A line of three blanks counts as empty too.
    const struct {
        std::string replaced;
        int pattern, line;
    } cases[] = {
        {"\ntof\n", 1, first_line},
        {"   \ntof\n", 1, first_line},
        {"cw.xy\n\ntof\n", 2, first_line + 1},
        {"! the data files\n# and a note\n\ntof\n", 1, first_line + 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.replaced);
        Job job(Edited(multi, "cw.xy\ntof\n", c.replaced));
        job.Read();
        EXPECT_EQ(quarnel::FindFMT_Error_Code, 100);
        const std::string line = std::to_string(c.line);
        EXPECT_EQ(zid_test::Reader_Messages_Before_Place(),
                  (std::vector<std::string>{
                      " The data file name of pattern#  " + std::to_string(c.pattern) + " is blank",
                      " => Please check your input file at line: " +
                          std::string(6 - line.size(), ' ') + line + " !"}));
    }
    // The counterpart that must succeed: comments starting with ! or # before either name are
    // skipped and both files are found.
    Job commented(Edited(multi, "cw.xy\ntof\n", "! the data files\ncw.xy\n# pattern 2\ntof\n"));
    commented.Read();
    Expect_Read();
}

TEST(Read_ZID_File_Errors, TheRunStopsWithTheReadersLines) {
    // The single-pattern data file comes from the front end; the output flags record is cut.
    const std::string single = Fixture("minimal_cw.zid");
    // The cut falls just before the output flags record. The constructor has already supplied a
    // data file name, so the reader does not wait at the prompt and runs into the end of the file.
    Job job(single.substr(0, single.find("   0   0   1   0   1   0   0   0")));
    job.Read();
    EXPECT_EQ(quarnel::FindFMT_Error_Code, -1);
    EXPECT_EQ(zid_test::Reader_Messages_Before_Place(),
              std::vector<std::string>{" => Unexpected end of the control file"});
}

TEST(Read_ZID_File, GarnetJob) {
    Job job(Fixture("garnet.zid"), std::nullopt, {"garnet.raw"});
    job.Read();
    Expect_Read();
    const auto& pb = Pattern_Block;
    // The names set by the Job constructor, nacl and .dat, are replaced, so this file carries its
    // data file name itself even though it describes one pattern.
    EXPECT_EQ(engine::Run_File_Names(1), "garnet");
    EXPECT_EQ(engine::Data_File_Extensions(1), ".raw");
    EXPECT_EQ(pb.Job(1), 1);
    EXPECT_EQ(pb.Ins(1), 12);
    EXPECT_EQ(pb.Lambda(1, 1), 1.909f);
    EXPECT_EQ(pb.Lambda_Weights(2, 1), 0.0f);
    EXPECT_EQ(pb.Thmin(1), 24.0f);
    EXPECT_EQ(pb.Thmax(1), 157.9f);
    EXPECT_EQ(Run_Controls.Num_Refined_Params, 23);
    EXPECT_EQ(Phase_Flags.Nat(1), 6);
    EXPECT_EQ(Phase_Flags.Nsym(1), 24);
    EXPECT_EQ(Phase_Flags.Lattice_Factor(1), 4.0f);
    EXPECT_EQ(engine::Atom_Arrays.Atom_Label(6), "O6");
    EXPECT_EQ(engine::Atom_Arrays.xl(6, 1), -0.03f);
    // Codes keep their sign, so a negative one must come through unchanged.
    EXPECT_EQ(engine::Atom_Arrays.xl_Code(3, 5), -161.0f);
    EXPECT_EQ(Run_Controls.Plot_Pattern, 1);
    EXPECT_EQ(pb.Plot_End(1), 157.9f);
}

// The job and its data as the run will take them: the pattern reader finds the file the
// control file names and reads it with the instrument code it gives.
TEST(Read_ZID_File, GarnetJobReadsItsData) {
    Control_File file(Fixture("garnet.zid"));
    // The limits must leave room for the data: 2679 points against the 3000 given here.
    file.Add("marlinde.dim",
             "MaxPOINT  =  3000\nMaxREFLX  =  1000\nMaxPARAM  =   300\nMaxOVERL  =   100\n");
    // The real data are copied, since the empty file used in GarnetJob is enough for the control
    // file but holds no points to read.
    std::filesystem::copy_file(std::filesystem::path(EXAMPLES_DIR) / "garnet" / "garnet.raw",
                               file.path() / "garnet.raw");
    zid_test::Message_Capture messages;
    engine::Read_ZID_File();
    Expect_Read();
    quarnel::runtime::Open_Options scratch;
    scratch.status = quarnel::runtime::File_Status::Scratch;
    quarnel::runtime::Open_Unit(7, "", scratch);
    // The pattern reader runs after the control file is read, because the file name, the
    // instrument code and the range it needs are taken from the global blocks filled there. Unit 7
    // is opened before it as a scratch file.
    engine::Reset_Pattern_Reader();
    engine::Read_Pattern_Data(1);
    const auto& pb = Pattern_Block;
    // The range from 24.0 to 157.9 in steps of 0.05 has 133.9 / 0.05 = 2678 intervals and so 2679
    // points. The first and last positions below confirm both ends.
    EXPECT_EQ(pb.NPTS(1), 2679);
    EXPECT_NEAR(engine::Point_Arrays.TXV(1, 1), 24.0f, 1e-4f);
    EXPECT_NEAR(engine::Point_Arrays.TXV(2679, 1), 157.9f, 1e-4f);
    EXPECT_NEAR(pb.Thmax(1), 157.9f, 1e-4f);
    // A point well inside the data, at 24.0 + 955 × 0.05 = 71.75, shows that the counts stay in
    // step with the positions and are not shifted by a header line or a dropped value.
    EXPECT_EQ(engine::Point_Arrays.Y(956, 1), 2664.0f);
}

}  // namespace
