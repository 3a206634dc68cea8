// The stacking-fault program from its command line: the example job to its listing and
// simulated pattern, the selected-area image, the fcc and random-stacking spectra given through
// the input file, the output names, the restart copy and the failures of bad input.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "layrex.h"
#include "lrx_job.h"
#include "numerics/random_core.h"
#include "numerics/random_discrete.h"
#include "stacking_transfer.h"

namespace layrex_test {
namespace {

namespace fs = std::filesystem;
using console_test::Console_Capture;
using console_test::Read_File;
using console_test::Scratch_Directory;
using console_test::Write_File;

// The path climbs three levels from the test data directory. The test copies the job into its
// scratch directory before running it, because the outputs are named after the input and land
// beside it.
const std::string Example = std::string(TEST_DATA_DIR) + "/../../../examples/layrex/cu_faults.lrx";

// The exit code of one run and the console lines captured during it. Both are copies, so they
// outlive the capture that collected them.
struct Run_Result {
    int code = 0;
    std::vector<std::string> lines;
};

// Runs the program in-process, with `input` standing for what is typed at the console. The capture
// exists before Run_Layrex starts and its lines are copied out before it is destroyed at the
// return. With the default empty input, a prompt meets the end of input at once instead of
// blocking the test. The program's global state is left as the run ended, which the tests below
// read afterwards.
Run_Result Run_Program(const std::vector<std::string>& args, const std::string& input = "") {
    Sfc_Path();
    Console_Capture console(input);
    Run_Result r;
    r.code = Run_Layrex(args);
    r.lines = console.lines();
    return r;
}

// Looks for `text` inside single lines, so it suits messages that carry a varying path, number or
// tail. A text spread over two console lines is not found, and an empty list gives false.
bool Has_Text(const std::vector<std::string>& lines, const std::string& text) {
    for (const auto& l : lines)
        if (l.find(text) != std::string::npos) return true;
    return false;
}

// The .dat file: its two head lines and the counts.
struct Dat_File {
    // The name line is the file name behind an exclamation mark. The range line holds start, step
    // and end in that order, whereas a POWDER line of the input takes start, end and step.
    std::string name_line, range_line;
    std::vector<double> counts;
};

// The two head lines are taken whole before any number is read, so the range values never mix with
// the counts. Reading stops at the first word that is not a number or at the end. A file that
// cannot be opened gives empty lines and no counts, which the size check of the caller then
// catches.
Dat_File Read_Dat(const std::string& name) {
    std::ifstream in(name);
    Dat_File d;
    std::getline(in, d.name_line);
    std::getline(in, d.range_line);
    for (double v; in >> v;) d.counts.push_back(v);
    return d;
}

TEST(Layrex_Program, Example_Job_Writes_Listing_And_Simulated_Pattern) {
    Scratch_Directory scratch;
    fs::copy_file(Example, "cu_faults.lrx");
    const quarnel::runtime::Uniform_Seed seed{12345, 6789};
    // The seed is set directly before the run, because the simulated counts come from the shared
    // generator. The same seed object is used again below to replay the draws.
    quarnel::runtime::Put_Uniform_Seed(seed);
    const auto r = Run_Program({"cu_faults.lrx"});
    ASSERT_EQ(r.code, 0);
    EXPECT_TRUE(Has_Line(r.lines, " => Structure input file read in"));
    EXPECT_TRUE(Has_Line(r.lines, " => Calculating powder diffraction pattern"));
    EXPECT_TRUE(Has_Line(r.lines, " => LAYREX ended normally...."));
    // The console input is no terminal: the end does not wait for Enter.
    EXPECT_EQ(r.lines.back(), " ");
    EXPECT_FALSE(Has_Text(r.lines, "Press <Enter>"));

    const auto listing = console_test::File_Lines("cu_faults1.out");
    EXPECT_TRUE(Has_Line(listing, " Writing input data parameter read in file cu_faults.lrx"));
    EXPECT_TRUE(Has_Text(listing, " => Total CPU-time: "));
    // The echo shows the positions in cell fractions even though the core works in radians.
    EXPECT_TRUE(Has_Text(listing, "    0.0000       0.0000       0.0000      0.50000"));

    const auto dat = Read_Dat("cu_faults1.dat");
    EXPECT_EQ(dat.name_line, "!cu_faults1.dat");
    EXPECT_EQ(dat.range_line, "     30.0000      0.0200    120.0000");
    // From 30 to 120 in steps of 0.02 there are 90 / 0.02 + 1 = 4501 points. The assertion also
    // guards the indexing in the loops that follow.
    ASSERT_EQ(dat.counts.size(), 4501u);
    // The same seed draws the same counts around the core's broadened spectrum.
    quarnel::runtime::Put_Uniform_Seed(seed);
    const auto& S = Stacking_Model;
    // The replay works only if it draws exactly as the run did: one deviate for each point, from
    // the first to the last, with the mean rounded to float. An extra or missing draw would shift
    // the values after it, so the loop stops at the first difference. Broadened_Spectrum still
    // holds the spectrum of the run and counts from 1, while the vector counts from 0.
    for (int i = 1; i <= 4501; ++i) {
        int n = 0;
        quarnel::Poisson_Deviate(
            static_cast<float>(S.Bckg_Level + S.Scale_Factor * Broadened_Spectrum(i)), n);
        ASSERT_EQ(dat.counts[static_cast<std::size_t>(i - 1)], n) << i;
    }
    // The strongest peak is fcc copper's 111: 2 asin(1.5406 / (2 x 3.615 / sqrt 3)) = 43.32.
    std::size_t top = 0;
    // The strict comparison keeps the first of several equal maxima.
    for (std::size_t i = 0; i < dat.counts.size(); ++i)
        if (dat.counts[i] > dat.counts[top]) top = i;
    // Index 666 corresponds to 30 + 0.02 x 666 = 43.32 degrees. The tolerance of 0.1 allows five
    // steps either way, since counting noise can move the highest point off the peak's centre.
    EXPECT_NEAR(30.0 + 0.02 * static_cast<double>(top), 43.32, 0.1);
}

// The same job is run twice. Without REPLACE_FILES the image takes a numbered name, abc1.sadp;
// with it the plain name abc.sadp is used. The size must be the same both times.
TEST(Layrex_Program, Selected_Area_Image_Has_Its_Size_And_Names) {
    Scratch_Directory scratch;
    Lrx_Job job;
    job.calculation = "CALCULATION\nSIMULATION\nSADP 1 2 1 1\n";
    Write_File("abc.lrx", job.Text());
    auto r = Run_Program({"abc.lrx"});
    ASSERT_EQ(r.code, 0);
    ASSERT_TRUE(fs::exists("abc1.sadp"));
    EXPECT_EQ(fs::file_size("abc1.sadp"), 131072u);
    // The keyword is appended to the calculation section, whose text already ends in a line break,
    // so it forms a line of its own.
    job.calculation += "REPLACE_FILES\n";
    Write_File("abc.lrx", job.Text());
    r = Run_Program({"abc.lrx"});
    ASSERT_EQ(r.code, 0);
    EXPECT_TRUE(fs::exists("abc.out"));
    EXPECT_EQ(fs::file_size("abc.sadp"), 131072u);
}

TEST(Layrex_Program, FCC_Through_The_Input_File_Matches_The_Reference) {
    Scratch_Directory scratch;
    Lrx_Job job;
    job.layer = "LAYER 1\nLSYM NONE\nATOM CU 1 0 0 0 0 1\n 0 0 0 0 0\n";
    job.calculation = "CALCULATION\nSIMULATION\nPOWDER 30 122 0.02\n";
    Write_File("fcc.lrx", job.Text());
    const auto r = Run_Program({"fcc.lrx"});
    ASSERT_EQ(r.code, 0);
    EXPECT_TRUE(Has_Line(r.lines, " => The diffraction data fits the point group symmetry '-3M'"));
    // Sharp_Spots is a global that the run leaves behind, so it has to be read before another run
    // can change it.
    EXPECT_TRUE(Sharp_Spots);
    // The capture inside Run_Program ended with its return, so the comparison gets one of its own.
    Console_Capture quiet;
    Expect_Reference_Pattern("fcc");
}

// Runs one random stacking twice, first with the symmetry to be found by the program and then with
// SYMM -1 given. Using a higher symmetry may shorten the calculation but must not change the
// powder spectrum, so the two results have to agree point by point.
TEST(Layrex_Program, Random_Stacking_Finds_Its_Group_And_Matches_Minus_One) {
    Scratch_Directory scratch;
    Lrx_Job job;
    job.instrumental =
        "INSTRUMENTAL\nRADIATION NEUTRON\nWAVELENGTH 1.5406\n"
        "PSEUDO-VOIGT 0.01 -0.005 0.005 0.0 5000 5000\n 0 0 0 0 0 0\n";
    job.structural =
        "STRUCTURAL\nCELL 2.556191 2.556191 2.087121 120\n 0 0 0 0\nSYMM UNKNOWN\n"
        "NLAYERS 2\nLWIDTH INFINITE\n";
    job.layer = "LAYER 1\nLSYM NONE\nATOM CU 1 0 0 0 0 1\n 0 0 0 0 0\nLAYER 2 = 1\n";
    // The LT lines go through the pairs 1-1, 1-2, 2-1, 2-2. The shift depends on the layer being
    // left: +1/3 +2/3 from layer 1 and -1/3 -2/3 from layer 2. The next type is either one with
    // probability 1/2, so the two shifts follow each other at random although both layers have the
    // same atoms. Each row sums to 1/2 + 1/2 = 1.
    job.transitions =
        "TRANSITIONS\nLT 1/2 1/3 2/3 1\n 0 0 0 0\nLT 1/2 1/3 2/3 1\n 0 0 0 0\n"
        "LT 1/2 -1/3 -2/3 1\n 0 0 0 0\nLT 1/2 -1/3 -2/3 1\n 0 0 0 0\n";
    job.calculation = "CALCULATION\nSIMULATION\nPOWDER 20 70 0.02\n";
    Write_File("random.lrx", job.Text());
    auto r = Run_Program({"random.lrx"});
    ASSERT_EQ(r.code, 0);
    // The group name is padded with blanks to twelve characters, and these blanks are part of the
    // expected line.
    EXPECT_TRUE(Has_Line(r.lines, " => Diffraction point symmetry is 6/MMM       "));
    EXPECT_TRUE(Has_Line(r.lines, "    to within a tolerance of one part in    100"));
    // From 20 to 70 in steps of 0.02 there are 50 / 0.02 + 1 = 2501 points.
    const int points = Stacking_Core_Data.Pattern_Point_Count;
    ASSERT_EQ(points, 2501);
    // A copy is needed here, because the second run writes its own result into the same global
    // spectrum.
    const std::vector<double> symmetric(Powder_Spectrum.begin(), Powder_Spectrum.begin() + points);

    // Only the symmetry changes; the other sections stay as they were, so a difference in the
    // spectrum can come from nothing else in the input. With the group given, the line reporting a
    // found symmetry must be absent.
    job.structural =
        "STRUCTURAL\nCELL 2.556191 2.556191 2.087121 120\n 0 0 0 0\nSYMM -1\n"
        "NLAYERS 2\nLWIDTH INFINITE\n";
    Write_File("random.lrx", job.Text());
    r = Run_Program({"random.lrx"});
    ASSERT_EQ(r.code, 0);
    EXPECT_FALSE(Has_Text(r.lines, "Diffraction point symmetry is"));
    double top = 0.0;
    for (double v : symmetric) top = std::max(top, v);
    // Two spectra of zeros would agree trivially, so a positive maximum is required first.
    ASSERT_GT(top, 0.0);
    // The tolerance is a thousandth of the point's own value, but never less than a millionth of
    // the maximum. With a maximum of 1000, a point of 500 may differ by 0.5, while a point of 0.2
    // is treated as 1 and may differ by 0.001. Without this floor, points near zero would be
    // compared more strictly than rounding allows.
    for (int i = 1; i <= points; ++i)
        ASSERT_NEAR(Powder_Spectrum(i), symmetric[i - 1],
                    1e-3 * std::max(symmetric[i - 1], 1e-3 * top))
            << i;
}

TEST(Layrex_Program, Lowest_Symmetry_Found_Gives_One_Line) {
    Scratch_Directory scratch;
    Lrx_Job job;
    // An oblique cell and a layer of two different atoms off every symmetry element.
    job.structural =
        "STRUCTURAL\nCELL 3.1 3.7 2.5 103\n 0 0 0 0\nSYMM UNKNOWN\nNLAYERS 1\n"
        "LWIDTH INFINITE\n";
    job.layer =
        "LAYER 1\nLSYM NONE\nATOM CU 1 0.1 0.2 0.05 0.5 1\n 0 0 0 0 0\n"
        "ATOM O 2 0.6 0.3 0.3 0.5 1\n 0 0 0 0 0\n";
    // The shift 0.23, 0.17 is in a general position too, so the stacking adds no symmetry that the
    // layer lacks.
    job.transitions = "TRANSITIONS\nLT 1 0.23 0.17 1\n 0 0 0 0\n";
    job.calculation = "CALCULATION\nSIMULATION\nPOWDER 20 40 0.1\n";
    Write_File("low.lrx", job.Text());
    const auto r = Run_Program({"low.lrx"});
    ASSERT_EQ(r.code, 0);
    EXPECT_TRUE(Has_Line(r.lines, " => Diffraction point symmetry is -1          "));
    // When only the inversion remains, the tolerance line that follows a higher group, as in the
    // random stacking test, is not printed.
    EXPECT_FALSE(Has_Text(r.lines, "to within a tolerance of one part in"));
}

TEST(Layrex_Program, Numbered_And_Replaced_Output_Names) {
    Scratch_Directory scratch;
    Lrx_Job job;
    job.calculation = "CALCULATION\nSIMULATION\nPOWDER 40 50 0.05\n";
    Write_File("abc.lrx", job.Text());
    // With numbers 1 and 2 taken by listings, the run must use 3. The pattern file follows the
    // listing's number: abc3.dat is expected although abc1.dat would have been free.
    Write_File("abc1.out", "kept\n");
    Write_File("abc2.out", "kept\n");
    ASSERT_EQ(Run_Program({"abc.lrx"}).code, 0);
    EXPECT_TRUE(fs::exists("abc3.out"));
    EXPECT_TRUE(fs::exists("abc3.dat"));
    EXPECT_EQ(Read_File("abc1.out"), "kept\n");

    job.calculation += "REPLACE_FILES\n";
    Write_File("abc.lrx", job.Text());
    // An older listing under the plain name has to exist beforehand, so that the check shows it
    // being overwritten and not merely created.
    Write_File("abc.out", "old\n");
    ASSERT_EQ(Run_Program({"abc.lrx"}).code, 0);
    EXPECT_NE(Read_File("abc.out"), "old\n");
    // The head line names the file as it was really written, without a number here.
    EXPECT_EQ(Read_Dat("abc.dat").name_line, "!abc.dat");
    EXPECT_FALSE(fs::exists("abc4.out"));

    // The code is cut in the file's own name, not at a dot of its directory.
    fs::create_directory("run.d");
    Write_File("run.d/job.lrx", Lrx_Job{}.Text());
    ASSERT_EQ(Run_Program({"run.d/job.lrx"}).code, 0);
    EXPECT_TRUE(fs::exists("run.d/job1.out"));
    EXPECT_TRUE(fs::exists("run.d/job1.dat"));
}

// An input named abc_new.lrx is treated as the continuation of abc.lrx: its text replaces abc.lrx,
// the former text moves to abc.lrx.bak, and the outputs are named after abc and not after abc_new.
TEST(Layrex_Program, Restart_Input_Replaces_The_Job_And_Keeps_A_Backup) {
    Scratch_Directory scratch;
    const std::string restart = Lrx_Job{}.Text();
    // This text is no valid job, so a run that ends with code 0 must have read the restart text
    // instead.
    Write_File("abc.lrx", "the job before the refinement\n");
    Write_File("abc_new.lrx", restart);
    const auto r = Run_Program({"abc_new.lrx"});
    ASSERT_EQ(r.code, 0);
    EXPECT_EQ(Read_File("abc.lrx"), restart);
    EXPECT_EQ(Read_File("abc.lrx.bak"), "the job before the refinement\n");
    EXPECT_TRUE(fs::exists("abc1.out"));
    EXPECT_TRUE(fs::exists("abc1.dat"));
    EXPECT_FALSE(fs::exists("abc_new1.out"));
}

TEST(Layrex_Program, Name_From_The_Console_And_The_Installation_Directory) {
    Scratch_Directory scratch;
    Write_File("job.lrx", Lrx_Job{}.Text());
    // No argument is passed, so the program asks for the name and reads it from the console input.
    auto r = Run_Program({}, "job.lrx\n");
    ASSERT_EQ(r.code, 0);
    EXPECT_TRUE(Has_Text(r.lines, " => Enter the complete name of the structure input file: "));
    const std::string sfc = std::string(LAYREX_SFC_DIR) + "/data.sfc";
    EXPECT_TRUE(Has_Text(r.lines, "'" + sfc + "'"));

    // A directory given with its final separator gives the same file.
    setenv("MARLINDE", (std::string(LAYREX_SFC_DIR) + "/").c_str(), 1);
    {
        // Run_Layrex is called directly, without the call to Sfc_Path that Run_Program makes
        // first, so the run sees the environment exactly as set above. The braces end this capture
        // before the next one begins.
        Console_Capture console;
        ASSERT_EQ(Run_Layrex({"job.lrx"}), 0);
        EXPECT_TRUE(Has_Text(console.lines(), "'" + sfc + "'"));
    }
    // Without the variable the file is looked for in the working directory, beside the program
    // and in its installation's share/marlinde (the test program has none of them).
    unsetenv("MARLINDE");
    {
        Console_Capture console;
        EXPECT_EQ(Run_Layrex({"job.lrx"}), 1);
        EXPECT_TRUE(Has_Text(console.lines(),
                             " => ERROR: the scattering factor file data.sfc cannot be opened"));
        EXPECT_TRUE(Has_Line(console.lines(), " => LAYREX was terminated abnormally!"));
        // Nothing changes between the failing and the succeeding run except this copy into the
        // working directory, which shows that the file is found there with the variable unset.
        fs::copy_file(sfc, "data.sfc");
        ASSERT_EQ(Run_Layrex({"job.lrx"}), 0);
    }
    // An empty console ends the prompt and the final wait alike.
    r = Run_Program({}, "");
    EXPECT_EQ(r.code, 1);
    // The empty name leaves two blanks between "file" and "doesn't" in the message.
    EXPECT_TRUE(Has_Text(r.lines, "ERROR :  The file  doesn't exist"));
}

// Runs a table of faulty inputs, each in an emptied directory, and checks the exit code, the
// messages and which files are left. A job is built from the valid default with one section
// altered, so that the message can be traced to that section.
TEST(Layrex_Program, Bad_Input_Ends_Through_The_End_Message) {
    Scratch_Directory scratch;
    struct Case {
        const char* what;
        std::string file;                // the input file's text; empty: no file at all
        // For a case with `read` set, the last entry must be the reason itself, because it is also
        // compared with the last line of the listing.
        std::vector<std::string> lines;  // console lines (as parts of a line)
        bool read = false;               // the input was read: the listing tells the end
    };
    // A comment stands where the line of refinement codes must follow the CELL line.
    Lrx_Job comment_codes;
    comment_codes.structural =
        "STRUCTURAL\nCELL 2.556 2.556 2.087 120\n! codes\nSYMM -3M\n"
        "NLAYERS 1\nLWIDTH INFINITE\n";
    // The input has a small a, while the message is expected with a capital A.
    Lrx_Job fraction;
    fraction.transitions = "TRANSITIONS\nLT 1 a/3 1/3 1\n 0 0 0 0\n";
    Lrx_Job zero;
    zero.transitions = "TRANSITIONS\nLT 1 2/0 1/3 1\n 0 0 0 0\n";
    Lrx_Job no_section;
    no_section.stacking = "RECURSIVE\nINFINITE\n";
    Lrx_Job no_layer;
    no_layer.layer = "";
    Lrx_Job above_one;
    above_one.structural =
        "STRUCTURAL\nCELL 2.556 2.556 2.087 120\n 0 0 0 0\nSYMM UNKNOWN\nNLAYERS 2\n"
        "LWIDTH INFINITE\n";
    above_one.layer = "LAYER 1\nLSYM NONE\nATOM CU 1 0 0 0 0.5 1\n 0 0 0 0 0\nLAYER 2 = 1\n";
    // The copy takes over the two-layer structure and layer sections; only the transitions differ
    // between the two cases.
    Lrx_Job below_zero = above_one;
    // The first row is 1.05 - 0.05 = 1, so a check of the sum alone would accept it. The first
    // entry out of range is the one reported, here the transition 1 to 1.
    above_one.transitions =
        "TRANSITIONS\nLT 1.05 1/3 2/3 1\n 0 0 0 0\nLT -0.05 1/3 2/3 1\n 0 0 0 0\n"
        "LT 0.5 -1/3 -2/3 1\n 0 0 0 0\nLT 0.5 -1/3 -2/3 1\n 0 0 0 0\n";
    below_zero.transitions =
        "TRANSITIONS\nLT 0.5 1/3 2/3 1\n 0 0 0 0\nLT 0.5 1/3 2/3 1\n 0 0 0 0\n"
        "LT -0.05 -1/3 -2/3 1\n 0 0 0 0\nLT 1.05 -1/3 -2/3 1\n 0 0 0 0\n";
    Lrx_Job unknown_atom;
    unknown_atom.layer = "LAYER 1\nLSYM NONE\nATOM QQ 1 0 0 0 0.5 1.0\n 0 0 0 0 0\n";
    Lrx_Job too_many_points;
    // The range asks for 178.999 / 0.0005 = 357998 steps, well above the limit of 200001.
    too_many_points.calculation = "CALCULATION\nSIMULATION\nPOWDER 0.001 179 0.0005\n";
    const Case cases[] = {
        {"missing file", "", {" => ERROR in job.lrx: ERROR :  The file job.lrx doesn't exist"}},
        {"empty file", "\n", {" => ERROR in job.lrx: ERROR :  The file job.lrx contains nothing"}},
        {"comment as code line",
         comment_codes.Text(),
         {" => ERROR in job.lrx: ERROR reading the refinement codes of the cell parameters",
          " => Section STRUCTURAL, line 10 of job.lrx"}},
        {"unreadable fraction",
         fraction.Text(),
         {" Error reading the numerator of a fraction! -> A",
          " => Section TRANSITIONS, line 22 of job.lrx"}},
        {"zero denominator", zero.Text(), {" Zero denominator in a fraction! -> 2/0"}},
        {"no STACKING keyword",
         no_section.Text(),
         {" => ERROR in job.lrx: ERROR: the STACKING section is missing: no line begins with "
          "STACKING after the LAYER line"}},
        {"no LAYER section",
         no_layer.Text(),
         {" => ERROR in job.lrx: ERROR: the LAYER section is missing: no line begins with LAYER "
          "after the STRUCTURAL line",
          " => Section LAYER of job.lrx"}},
        // Rows that sum to one with entries outside [0, 1].
        {"probability above 1",
         above_one.Text(),
         {" => ERROR in job.lrx: ERROR: the probability 1.05 of the transition from layer 1 to "
          "layer 1 lies outside 0 to 1",
          " => Section TRANSITIONS, line 23 of job.lrx"}},
        {"probability below 0",
         below_zero.Text(),
         {" => ERROR in job.lrx: ERROR: the probability -0.05 of the transition from layer 2 to "
          "layer 1 lies outside 0 to 1",
          " => Section TRANSITIONS, line 27 of job.lrx"}},
        {"atom type not in data.sfc", unknown_atom.Text(), {" => ERROR: Data for atom 'QQ"}, true},
        // A range of more points than the spectrum holds is refused with the input.
        {"spectrum refused",
         too_many_points.Text(),
         {" => ERROR: the 2theta range holds more than 200001 steps, the most that can be "
          "calculated.",
          " => Section CALCULATION, line "}},
    };
    for (const auto& c : cases) {
        // Files of the previous case must go, or the output checks would see them and the
        // numbering would no longer start at job1. Removing a file that does not exist is not an
        // error.
        fs::remove("job.lrx");
        for (const auto& e : fs::directory_iterator(".")) fs::remove(e.path());
        // An empty text writes no file, so the missing-file case needs a second marker for a file
        // that exists but has no content: a single line break stands for that and is written as
        // zero bytes.
        if (!c.file.empty()) Write_File("job.lrx", c.file == "\n" ? "" : c.file);
        const auto r = Run_Program({"job.lrx"});
        EXPECT_EQ(r.code, 1) << c.what;
        for (const auto& l : c.lines) EXPECT_TRUE(Has_Text(r.lines, l)) << c.what << ": " << l;
        EXPECT_TRUE(Has_Line(r.lines, " => LAYREX was terminated abnormally!")) << c.what;
        EXPECT_FALSE(Has_Text(r.lines, "Press <Enter>")) << c.what;
        // An input that cannot be read leaves no output; after the reading the listing holds
        // the banner and is closed with the CPU time and the reason, as the console gave it.
        // No pattern is written.
        EXPECT_EQ(fs::exists("job1.out"), c.read) << c.what;
        if (c.read) {
            const auto listing = console_test::File_Lines("job1.out");
            EXPECT_TRUE(Has_Text(listing, "LAYREX")) << c.what;
            EXPECT_TRUE(Has_Text(listing, " => Total CPU-time: ")) << c.what;
            // Calling back() on an empty vector is undefined, so an empty listing ends the test
            // here.
            ASSERT_FALSE(listing.empty());
            EXPECT_NE(listing.back().find(c.lines.back()), std::string::npos)
                << c.what << ": " << listing.back();
        }
        EXPECT_FALSE(fs::exists("job1.dat")) << c.what;
    }
}

// The files obs.dat and bg.dat are named in the job but never created, and the run still ends with
// code 0. In this mode it prints the message about the mode and finishes without needing the data.
TEST(Layrex_Program, Local_Optimizer_Mode_Only_Reports_Its_Mode) {
    Scratch_Directory scratch;
    Lrx_Job job;
    job.calculation =
        "CALCULATION\nLOCAL_OPTIMIZER SIMPLEX\nMXFUN 100\nEPS 0.1\nIOUT 0\nACC 0.01\n";
    job.experimental = "EXPERIMENTAL\nFILE obs.dat 1 0\nFFORMAT FREE\nBGRINTER bg.dat\n";
    Write_File("job.lrx", job.Text());
    const auto r = Run_Program({"job.lrx"});
    EXPECT_EQ(r.code, 0);
    EXPECT_TRUE(Has_Line(r.lines, " => Problems reading mode "));
    EXPECT_TRUE(Has_Line(r.lines, " => LAYREX ended normally...."));
}

}  // namespace
}  // namespace layrex_test

namespace layrex_test {
namespace {

// Runs the same refinement first without and then with a POWDER line. The checks read the range
// that each run leaves in the global settings; the exit code is not part of this test.
TEST(Layrex_Program, Refinement_Takes_Its_Range_From_The_Pattern_When_None_Is_Given) {
    Scratch_Directory scratch;
    std::string pattern = "! observed\n   10.0000    0.0500   20.0000\n";
    // The head line asks for (20 - 10) / 0.05 + 1 = 201 values, and exactly that many are written.
    for (int i = 0; i < 201; ++i) pattern += " 100.0";
    Write_File("obs.dat", pattern + "\n");
    Write_File("bg.dat", "! background\n 10 50\n 20 50\n");
    Lrx_Job job;
    // The text has no POWDER line, which makes the program take the range of the pattern. It is
    // kept apart so that the second job can append one.
    const std::string lma = "CALCULATION\nLMA\nCORRMAX 50\nMAXFUN 10\nTOL 1e-4\nNPRINT 0\n";
    job.experimental = "EXPERIMENTAL\nFILE obs.dat 1 0\nFFORMAT FREE\nBGRINTER bg.dat\n";
    job.calculation = lma;
    Write_File("job.lrx", job.Text());
    auto r = Run_Program({"job.lrx"});
    EXPECT_TRUE(Has_Line(r.lines, " => Reading Pattern file=obs.dat"));
    EXPECT_TRUE(Has_Line(r.lines, " => Reading Background file=bg.dat"));
    EXPECT_FLOAT_EQ(Calculation.th2_min_deg, 10.0f);
    EXPECT_FLOAT_EQ(Calculation.th2_max_deg, 20.0f);
    EXPECT_FLOAT_EQ(Calculation.step_deg, 0.05f);
    EXPECT_EQ(Stacking_Core_Data.Pattern_Point_Count, 201);
    // The core steps in theta and in radians: half of the 0.05 degree step in 2theta is 0.025
    // degrees, times Deg.
    EXPECT_NEAR(Stacking_Core_Data.d_theta, 0.025 * Deg, 1e-9);
    // A range of the calculation section is kept.
    job.calculation = lma + "POWDER 12 18 0.1\n";
    Write_File("job.lrx", job.Text());
    r = Run_Program({"job.lrx"});
    EXPECT_FLOAT_EQ(Calculation.th2_min_deg, 12.0f);
    // From 12 to 18 in steps of 0.1 there are 6 / 0.1 + 1 = 61 points, so the pattern's own 201
    // points are not used for the range.
    EXPECT_EQ(Stacking_Core_Data.Pattern_Point_Count, 61);
}

TEST(Background_Patterns, Intensities_On_Any_Lines_And_Reflections_After_Three_Head_Lines) {
    Scratch_Directory scratch;
    Console_Capture console;
    // The reset comes before the settings below, since it would otherwise discard them.
    Reset_Stacking_Program();
    auto& S = Stacking_Model;
    S.N_Bgr_Patterns = 2;
    S.Bgr_Pattern_File(1) = "one.bgr";
    S.Bgr_Pattern_File(2) = "ten.bgr";
    // Only the second pattern gets a reflection file. The first keeps an empty name and must end
    // with a count of zero.
    S.Bgr_Hkl_File(2) = "ten.hkl";
    std::string one = "10 0.5 20\n", ten = "10 0.5 20\n";
    // Both files hold (20 - 10) / 0.5 + 1 = 21 values. The first has one value on a line, the
    // second ten on a line with 121 alone on the last, so the reader cannot depend on the line
    // layout.
    for (int i = 1; i <= 21; ++i) {
        one += std::to_string(i) + "\n";
        ten += std::to_string(100 + i) + (i % 10 == 0 ? "\n" : " ");
    }
    Write_File("one.bgr", one);
    Write_File("ten.bgr", ten + "\n");
    std::string hkl = "head 1\nhead 2\nhead 3\n";
    // Reflection r has the indices 1 0 r and the position 10 + r + 0.25. Row 7 therefore gives 7
    // as its third index, and row 10 the position 20.25.
    for (int r = 1; r <= 10; ++r)
        hkl += "1 0 " + std::to_string(r) + " 2 0.5 " + std::to_string(10 + r) + ".25\n";
    Write_File("ten.hkl", hkl);
    // The matrix is sized before the reading, with one row for each point and one column for each
    // pattern.
    Background_Pattern_Matrix = Array<float, 2>(21, 2);
    ASSERT_TRUE(Read_Background_Patterns());
    EXPECT_FLOAT_EQ(Background_Pattern_Matrix(21, 1), 21.0f);
    // Value 11 of the second file is 100 + 11 = 111, the first on its second line, which checks
    // the step from one line to the next.
    EXPECT_FLOAT_EQ(Background_Pattern_Matrix(11, 2), 111.0f);
    EXPECT_EQ(Bkg_Hkl_Count(1), 0);
    EXPECT_EQ(Bkg_Hkl_Count(2), 10);
    EXPECT_EQ(Bkg_Hkl(3, 7, 2), 7);
    EXPECT_FLOAT_EQ(Bkg_Hkl_Position(10, 2), 20.25f);

    // A short pattern file and a missing hkl file are refused with their names.
    Write_File("ten.bgr", "10 0.5 20\n 1 2 3\n");
    EXPECT_FALSE(Read_Background_Patterns());
    EXPECT_TRUE(Has_Text(console.lines(), "ten.bgr holds fewer than 21 readable intensities"));
    // The complete pattern file is put back first, so that the next refusal can only be due to the
    // missing reflection file.
    Write_File("ten.bgr", ten + "\n");
    std::filesystem::remove("ten.hkl");
    EXPECT_FALSE(Read_Background_Patterns());
    EXPECT_TRUE(Has_Text(console.lines(), "ten.hkl"));
}

}  // namespace
}  // namespace layrex_test
