// The reader of the stacking-fault input file, section by section, on small input files: what
// each keyword stores, its failures and their messages, and input beyond the model's
// capacities refused with the section and line.
#include <cmath>

#include "lrx_job.h"
#include "numerics/fixed_text.h"
#include "numerics/strings_core.h"

namespace layrex_test {
namespace {

using console_test::Console_Capture;
using console_test::Scratch_Directory;

// The reader's stored message for a job, "" when it reads.
std::string Error_Of(const Lrx_Job& job) {
    // An empty result has two meanings: the job was read, or it failed with a message that was
    // printed and not stored. Cases that expect "" for a failing job therefore need a check of the
    // console or of Read_Job as well.
    return Read_Job(job) ? std::string() : std::string(quarnel::Trimmed(Input_Error_Text));
}

// One job with a single section replaced. The text stands for the whole section, so it has to
// bring its own keyword line.
struct Message_Case {
    const char* what;
    std::string Lrx_Job::*section;
    std::string text;
    std::string message;  // Input_Error_Text, "" when the job reads
};

// Each case starts from a fresh default job, so a fault in one section cannot carry over into the
// next case, and from its own capture of the console.
void Expect_Messages(const std::vector<Message_Case>& cases) {
    for (const auto& c : cases) {
        Console_Capture console;
        Lrx_Job job;
        job.*(c.section) = c.text;
        EXPECT_EQ(Error_Of(job), c.message) << c.what;
    }
}

// Anchors the other tests: they replace one or two sections of this job and rely on the rest being
// readable.
TEST(Lrx_Reader, Default_Job_Reads_And_Fills_The_Model) {
    Console_Capture console;
    Scratch_Directory scratch;
    Lrx_Job job;
    ASSERT_TRUE(Read_Job(job)) << Input_Error_Text;
    const auto& S = Stacking_Model;
    EXPECT_EQ(S.Title, "Test job");
    EXPECT_EQ(S.Radiation, Radiation_X_Ray);
    EXPECT_FLOAT_EQ(S.Lambda1, 1.5406f);
    EXPECT_EQ(S.Broadening, Broadening_Pseudo_Voigt);
    // 120 degrees are kept as radians in the record and as degrees in slot 14.
    EXPECT_NEAR(S.cell_gamma, 2.0943951f, 1e-6);
    // The angle is checked in both places, as 120 * pi / 180 = 2.0943951 in the record and
    // unconverted in the table.
    EXPECT_FLOAT_EQ(Refinement_Tables.Global_Value(14), 120.0f);
    EXPECT_EQ(S.Laue_Code, 6);
    EXPECT_FLOAT_EQ(S.Symm_Tolerance, 0.01f);
    EXPECT_EQ(S.N_Layer_Types, 1);
    EXPECT_EQ(S.N_Distinct_Layers, 1);
    EXPECT_EQ(S.Atom_Name(1, 1), "CU");
    EXPECT_TRUE(S.Recursive && S.Infinite_Stack);
    EXPECT_FLOAT_EQ(S.Trans_Alpha(1, 1), 1.0f);
    EXPECT_NEAR(S.Trans_Vector(1, 1, 1), 2.0 / 3.0, 1e-7);
    EXPECT_EQ(Calculation.Calc_Mode, Calc_Simulation);
    EXPECT_EQ(Stacking_Core_Data.Pattern_Point_Count, 4501);
    EXPECT_FLOAT_EQ(S.Bckg_Level, 100.0f);
    EXPECT_EQ(S.N_Refined, 0);
}

// Calls Read_Stacking_Input directly, since Read_Job works from the text of a job and could not
// give a file that is absent or empty.
TEST(Lrx_Reader, Missing_And_Empty_Files) {
    Console_Capture console;
    Scratch_Directory scratch;
    // Starts as true so that the first check shows that the reader itself clears it.
    bool ok = true;
    // The reader is entered here without Read_Job, so the test puts the program's global state
    // back itself.
    Reset_Stacking_Program();
    Read_Stacking_Input("none.lrx", ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(Input_Error_Text, "ERROR :  The file none.lrx doesn't exist");
    console_test::Write_File("empty.lrx", "");
    Read_Stacking_Input("empty.lrx", ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(Input_Error_Text, "ERROR :  The file empty.lrx contains nothing");
}

// A word is either one real number or a numerator and denominator parted by the first slash: in
// 1/2/3 the denominator is 2/3, which is no number and is refused. Hexadecimal and a bare exponent
// are refused too.
TEST(Lrx_Reader, Real_Or_Fraction) {
    struct Case {
        const char* text;
        float value;
        const char* error;  // nullptr: reads
    };
    const Case cases[] = {
        {"1/3", 0.33333334f, nullptr},
        {"0.25", 0.25f, nullptr},
        {"-2/3", -0.6666667f, nullptr},
        {"a/3", 7.0f, " Error reading the numerator of a fraction! -> a"},
        {"1/b", 7.0f, " Error reading the denominator of a fraction! -> b"},
        {"x", 7.0f, " Error reading a real number!"},
        {"", 7.0f, " Error reading a real number!"},
        {"1/0", 7.0f, " Zero denominator in a fraction! -> 1/0"},
        // Each part read whole by the grammar of a number, however long its word.
        {"0000000000000000000000002/0000000000000000000003", 0.6666667f, nullptr},
        {"0000000000000000000000000.25", 0.25f, nullptr},
        {"1/2/3", 7.0f, " Error reading the denominator of a fraction! -> 2/3"},
        {"1/2x", 7.0f, " Error reading the denominator of a fraction! -> 2x"},
        {"0x10", 7.0f, " Error reading a real number!"},
        {"1.5e", 7.0f, " Error reading a real number!"},
    };
    for (const auto& c : cases) {
        // The error flag and its text are globals, so an error left from the case before would
        // make the next good number look refused.
        quarnel::Clear_Strings_Error();
        // 7 is the result of no valid case, so finding it afterwards shows that a refused word
        // leaves the caller's variable untouched.
        float value = 7.0f;
        Read_Real_Or_Fraction(c.text, value);
        // Compared exactly, so the quotient has to be the nearest float: 1/3 gives 0.33333334.
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(quarnel::Strings_Error, c.error != nullptr) << c.text;
        if (c.error) {
            EXPECT_EQ(std::string(quarnel::Trimmed(quarnel::Strings_Error_Text)), c.error)
                << c.text;
        }
    }
    // The length runs up to the first blank or the end of the text. A leading blank gives 0, so
    // indentation has to be removed before the length is asked for.
    EXPECT_EQ(Get_Word_Length("CELL 2.5"), 4);
    EXPECT_EQ(Get_Word_Length("CELL"), 4);
    EXPECT_EQ(Get_Word_Length(" CELL"), 0);
}

// A section is found by a line that begins with its keyword, searched for after the keyword before
// it. The message therefore names the preceding section, except for TITLE, which has none before
// it.
TEST(Lrx_Reader, Sections_Are_Found_In_Order_And_A_Missing_One_Is_Named_First) {
    Console_Capture console;
    Scratch_Directory scratch;
    Lrx_Job job;
    // The word title stands in this line, but behind a comment sign, so it does not count as the
    // keyword.
    job.title = "! no title keyword\n";
    const std::string no_title = "ERROR: the TITLE section is missing: no line begins with TITLE";
    EXPECT_EQ(Error_Of(job), no_title);
    const auto lines = console.lines();
    // Exactly two lines are printed, the message and its place. The place has no line number here,
    // as the section was not found.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], " => " + no_title);
    EXPECT_EQ(lines[1], " => Section TITLE of job.lrx");
    // A section whose keyword is missing leaves the section before it empty; the keywords
    // after it are not looked for, so the first missing one is named, whatever the next
    // section reader would have missed.
    const struct {
        std::string Lrx_Job::*section;
        const char* key;
        const char* after;
    } missing[] = {{&Lrx_Job::layer, "LAYER", "STRUCTURAL"},
                   {&Lrx_Job::stacking, "STACKING", "LAYER"},
                   {&Lrx_Job::transitions, "TRANSITIONS", "STACKING"},
                   {&Lrx_Job::calculation, "CALCULATION", "TRANSITIONS"}};
    for (const auto& m : missing) {
        // The console goes on collecting over all the cases, so the new message is looked up at
        // the index where the earlier output ended.
        const std::size_t before = console.lines().size();
        job = Lrx_Job{};
        // The section keeps its lines under a first line that is no keyword.
        std::string& section = job.*(m.section);
        // Just the first line is exchanged, which keeps the section's data and its number of
        // lines. The fault is then the lost keyword alone, not missing data.
        section = "! keyword lost\n" + section.substr(section.find('\n') + 1);
        const std::string text = std::string("ERROR: the ") + m.key +
                                 " section is missing: no line begins with " + m.key +
                                 " after the " + m.after + " line";
        EXPECT_EQ(Error_Of(job), text) << m.key;
        const auto shown = console.lines();
        ASSERT_GT(shown.size(), before) << m.key;
        EXPECT_EQ(shown[before], " => " + text) << m.key;
    }

    // A title section without text is no error: the title is simply empty.
    job = Lrx_Job{};
    job.title = "TITLE\n! only a comment\n";
    ASSERT_TRUE(Read_Job(job));
    EXPECT_EQ(Stacking_Model.Title, "");
    // The title is the section's last line, in its own case.
    job.title = "title of the job\n First line\n  Second Line\n{ remark\n";
    ASSERT_TRUE(Read_Job(job));
    EXPECT_EQ(Stacking_Model.Title, "Second Line");
}

// Radiation, wavelength and a peak profile are all required; aberrations are optional. Each
// numeric instruction is followed by a line of refinement codes, one for each of its values.
TEST(Lrx_Reader, Instrumental_Section) {
    Scratch_Directory scratch;
    const auto ins = &Lrx_Job::instrumental;
    // The wavelength is left out of this common head because most cases vary it or place a line
    // between it and the profile.
    const std::string head = "INSTRUMENTAL\nRADIATION X-RAY\n";
    const std::string voigt = "PSEUDO-VOIGT 0.01 -0.005 0.005 0.0 5000 5000\n 0 0 0 0 0 0\n";
    // The code lines are taken strictly: five values with three codes, or a comment where the
    // codes belong, give the message about codes. A profile with too few values gives the message
    // about the instruction itself.
    Expect_Messages({
        {"two wavelengths without a ratio", ins, head + "WAVELENGTH 1.54 1.544\n" + voigt,
         "ERROR reading ratio"},
        {"unreadable wavelength", ins, head + "WAVELENGTH one\n" + voigt,
         "ERROR reading wavelength instruction"},
        {"unknown radiation", ins, "INSTRUMENTAL\nRADIATION PROTON\nWAVELENGTH 1.54\n" + voigt,
         "ERROR reading radiation type"},
        {"no profile", ins, head + "WAVELENGTH 1.54\n",
         "ERROR: Radiation type, wavelength or UVW parameters missing!"},
        {"short profile", ins, head + "WAVELENGTH 1.54\nPSEUDO-VOIGT 0.01 0 0.005 0 5000\n 0\n",
         "ERROR reading Pseudo-Voigt instruction"},
        // A comment is taken as the code line, which it cannot be.
        {"comment in place of codes", ins,
         head + "WAVELENGTH 1.54\nPSEUDO-VOIGT 0.01 0 0.005 0 5000 5000\n! codes\n 0 0 0 0 0 0\n",
         "ERROR reading the refinement codes of the Pseudo-Voigt instruction"},
        {"Lorentzian codes", ins, head + "WAVELENGTH 1.54\nLORENTZIAN 0.01 0 0.005 0 300\n 0 0 0\n",
         "ERROR reading the refinement codes of the Gaussian/Lorentzian instruction"},
        {"aberration codes", ins, head + "WAVELENGTH 1.54\nABERRATIONS 0 0 0\n 0 0\n" + voigt,
         "ERROR reading the refinement codes of the instrumental aberrations"},
    });

    Console_Capture console;
    Lrx_Job job;
    const auto& S = Stacking_Model;
    // The same keywords in lower case. A second wavelength needs the ratio as a third number,
    // whose absence is the first refused case above.
    job.instrumental = "instrumental\nradiation x-ray\nwavelength 1.5406 1.5444 0.5\n" + voigt;
    ASSERT_TRUE(Read_Job(job));
    EXPECT_EQ(S.Radiation, Radiation_X_Ray);
    EXPECT_FLOAT_EQ(S.Lambda2, 1.5444f);
    EXPECT_FLOAT_EQ(S.Ratio, 0.5f);

    // Commas may separate the values here. The Gaussian line carries one size, Dg; Dl is expected
    // at 100000 both in the record and in slot 10 of the table, so the two stay in step.
    job.instrumental = head + "WAVELENGTH 1.54\nGAUSSIAN 0.1, 0, 0.2, 0, 5000 TRIM\n 0 0 0 0 0\n";
    ASSERT_TRUE(Read_Job(job));
    EXPECT_EQ(S.Broadening, Broadening_Gaussian);
    EXPECT_FLOAT_EQ(S.U, 0.1f);
    EXPECT_FLOAT_EQ(S.W, 0.2f);
    EXPECT_FLOAT_EQ(S.Dg, 5000.0f);
    EXPECT_FLOAT_EQ(S.Dl, 100000.0f);
    EXPECT_TRUE(S.Trim);
    EXPECT_FLOAT_EQ(Refinement_Tables.Global_Value(10), 100000.0f);

    // The fifth Lorentzian code is that of Dl (slot 10); Dg keeps no code.
    job.instrumental = head + "WAVELENGTH 1.54\nLORENTZIAN 0.1 0 0.2 0 300\n 0 0 0 0 11\n";
    // Code 11 means parameter number 1 with multiplier 1. It sits fifth on the line, but has to
    // land in slot 10, not in slot 9, or the refinement would vary Dg in place of Dl.
    ASSERT_TRUE(Read_Job(job));
    EXPECT_EQ(S.Broadening, Broadening_Lorentzian);
    EXPECT_FLOAT_EQ(S.Dl, 300.0f);
    EXPECT_FLOAT_EQ(S.Dg, 100000.0f);
    EXPECT_EQ(Refinement_Tables.Global_Param(10), 1);
    EXPECT_EQ(Refinement_Tables.Global_Param(9), 0);
    EXPECT_EQ(Refined_Name(1), "Dl");

    // With all values and all codes zero the aberrations stay off. A single nonzero code turns
    // them on even though the values are still zero, since the refinement may then move them away
    // from zero.
    job.instrumental = head + "WAVELENGTH 1.54\nABERRATIONS 0 0 0\n 0 0 0\n" + voigt;
    ASSERT_TRUE(Read_Job(job));
    EXPECT_FALSE(Reader_Results.Aberrations_On);
    job.instrumental = head + "WAVELENGTH 1.54\nABERRATIONS 0 0 0\n 11 0 0\n" + voigt;
    ASSERT_TRUE(Read_Job(job));
    EXPECT_TRUE(Reader_Results.Aberrations_On);
}

// Cell, diffraction symmetry, number of layer types and layer width are required, and one message
// covers the lack of any of them. Space group, average cell and viewer commands are optional.
TEST(Lrx_Reader, Structural_Section) {
    Scratch_Directory scratch;
    const auto st = &Lrx_Job::structural;
    // The cell line and its four codes, and the two instructions that close the required part; the
    // cases put their own lines between or after them.
    const std::string cell = "STRUCTURAL\nCELL 2.556 2.556 2.087 120\n 0 0 0 0\n";
    const std::string rest = "NLAYERS 1\nLWIDTH INFINITE\n";
    // A single width is refused because the one along b is then missing, and LWIDTH without a word
    // is refused rather than taken as infinite. NLAYERS has two messages, one for zero and one for
    // a number beyond 20.
    Expect_Messages({
        {"SYMM alone", st, cell + "SYMM\n" + rest, "ERROR reading the SYMM instruction"},
        {"SYMM outside the table", st, cell + "SYMM 7/M\n" + rest,
         "ERROR: unknown diffraction symmetry 7/M in the SYMM instruction"},
        {"one width", st, cell + "SYMM -3M\nNLAYERS 1\nLWIDTH 500\n 0 0\n",
         "ERROR reading layer width parameters: width along a or b cannot be zero"},
        {"no width", st, cell + "SYMM -3M\nNLAYERS 1\nLWIDTH\n",
         "ERROR: No parameter in the Layer width instruction: this must be given!"},
        {"zero layer types", st, cell + "SYMM -3M\nNLAYERS 0\nLWIDTH INFINITE\n",
         "ERROR reading number of layer types. It can not be zero."},
        {"too many layer types", st, cell + "SYMM -3M\nNLAYERS 21\nLWIDTH INFINITE\n",
         "ERROR: the number of layer types must be between 1 and 20"},
        {"no cell", st, "STRUCTURAL\nSYMM -3M\n" + rest,
         "ERROR: cell parameters, Laue symmetry, number of layer types, or layers width missing!"},
        {"bad space group", st, cell + "SPGR Q 9 z\nSYMM -3M\n" + rest,
         "Error in space group symbol: Q 9 z"},
        {"blank vector line", st, cell + "SYMM -3M\n" + rest + "CALCAVERCELL 2\n\n1 2\n",
         "ERROR reading the transition vectors for calculating the average cell"},
    });

    // The number after the symbol is a percentage: 5 is stored as 0.05, and without it the
    // tolerance is 0.01. UNKNOWN has the code -1 and may carry a tolerance as well.
    struct Symm_Case {
        const char* line;
        int code;
        float tolerance;
    };
    Console_Capture console;
    Lrx_Job job;
    const auto& S = Stacking_Model;
    for (const auto& c :
         {Symm_Case{"SYMM 2/M(1) 5", 2, 0.05f}, Symm_Case{"SYMM -3M", 6, 0.01f},
          Symm_Case{"symm 6/mmm", 10, 0.01f}, Symm_Case{"SYMM UNKNOWN 2", -1, 0.02f},
          Symm_Case{"SYMM AXIAL", 11, 0.01f}}) {
        job.structural = cell + c.line + "\n" + rest;
        ASSERT_TRUE(Read_Job(job)) << c.line;
        EXPECT_EQ(S.Laue_Code, c.code) << c.line;
        EXPECT_FLOAT_EQ(S.Symm_Tolerance, c.tolerance) << c.line;
    }

    // The optional lines follow the width. The remark after the space group symbol is cut off, and
    // a viewer command containing SEQ sets QVS_Seq. Comment lines before the vectors are skipped,
    // while the blank line in the refused case above is not.
    job.structural = cell + "SYMM -3M\nNLAYERS 1\nLWIDTH 500 800\n 0 0\n" +
                     "SPGR P 63/m m c  ! the average cell\n" +
                     "AVERCELL 2.556 2.556 4.174 90 90 120\n" + "QVS_CMD  BOX -1 1 -1 1 0 SEQ\n" +
                     "CALCAVERCELL 2\n! first\n! second\n 1 2\n";
    ASSERT_TRUE(Read_Job(job)) << Input_Error_Text;
    EXPECT_TRUE(S.Finite_Width);
    EXPECT_FLOAT_EQ(S.diameter_b, 800.0f);
    const auto& R = Reader_Results;
    EXPECT_EQ(R.Aver_SpG_Symbol, "P 63/m m c");
    EXPECT_TRUE(R.SpG_Given);
    EXPECT_TRUE(R.Aver_Cell_Given);
    ASSERT_EQ(R.QVS_Commands.size(), 1u);
    EXPECT_EQ(R.QVS_Commands[0], "BOX -1 1 -1 1 0 SEQ");
    EXPECT_TRUE(R.QVS_Seq);
    // The written vectors 1 2 come back as 1 2 1: the first layer is added at the end, so that the
    // last transition leads back to the start of the cell.
    EXPECT_EQ(R.Aver_Vectors, (std::vector<int>{1, 2, 1}));

    // Codes written after an infinite width are a line of their own: an unknown keyword.
    job.structural = cell + "SYMM -3M\nNLAYERS 1\nLWIDTH INFINITE\n 0 0\n";
    // A second capture, so that the warning is looked for in the output of this reading alone. The
    // unknown keyword is the first word of the line, and the job still reads.
    Console_Capture warned;
    ASSERT_TRUE(Read_Job(job));
    EXPECT_TRUE(Has_Line(warned.lines(), " => WARNING! Unknown keyword: 0"));
}

// The symbol of the average cell's space group and the viewer's commands are read whole: a
// symbol with a run of blanks between its words, cut at 20 characters, named another group
// (F m -3 for F m -3 m), and a command cut at 125 characters lost the end of its SEQ list.
TEST(Lrx_Reader, Symbols_And_Commands_Are_Read_Whole) {
    console_test::Scratch_Directory scratch;
    Lrx_Job job;
    const std::string cell = "STRUCTURAL\nCELL 2.556191 2.556191 2.087121 120\n  0 0 0 0\n";
    // This gives 6 + 60 * 3 = 186 characters, well past 125. The comparison below is with the
    // whole text, so its double blanks have to be kept as well.
    std::string seq = "SEQ 60";
    for (int k = 0; k < 60; ++k) seq += "  1";
    // The three spellings differ in their blanks and in a trailing remark, and the last one has 40
    // blanks in a row. Each has to come out with single blanks.
    for (const std::string& symbol :
         {"F m -3" + std::string(7, ' ') + "m", std::string("F   m   -3   m  ! cubic"),
          "F" + std::string(40, ' ') + "m -3 m"}) {
        job.structural = cell + "SYMM -3M\nNLAYERS 1\nLWIDTH INFINITE\nSPGR " + symbol +
                         "\nQVS_CMD " + seq + "\n";
        ASSERT_TRUE(Read_Job(job)) << symbol << ": " << Input_Error_Text;
        EXPECT_EQ(Reader_Results.Aver_SpG_Symbol, "F m -3 m") << symbol;
        // The number checks the group that was looked up, not just its text: 225 is F m -3 m.
        EXPECT_EQ(Reader_Results.Aver_SpG.Number, 225) << symbol;
        ASSERT_EQ(Reader_Results.QVS_Commands.size(), 1u);
        EXPECT_EQ(Reader_Results.QVS_Commands[0], seq);
    }
}

// A layer is either described in full or declared equal to one described before it. Equal layers
// share one set of atoms, which is why layer types and distinct layers are counted apart.
TEST(Lrx_Reader, Layer_Section) {
    Scratch_Directory scratch;
    Console_Capture console;
    Lrx_Job job;
    const auto& S = Stacking_Model;
    job.structural =
        "STRUCTURAL\nCELL 2.556 2.556 2.087 120\n 0 0 0 0\nSYMM -1\nNLAYERS 3\n"
        "LWIDTH INFINITE\n";
    // Two described layers and a third equal to the first: three types, two distinct layers, and
    // type 3 is mapped to 1.
    job.layer = Own_Layers(2) + "LAYER 3 = 1\n";
    job.transitions = Uniform_Transitions(3);
    ASSERT_TRUE(Read_Job(job)) << Input_Error_Text;
    EXPECT_EQ(S.N_Distinct_Layers, 2);
    EXPECT_EQ(S.Layer_Type_Of(1), 1);
    EXPECT_EQ(S.Layer_Type_Of(2), 2);
    EXPECT_EQ(S.Layer_Type_Of(3), 1);
    // Both lists are compared whole, one entry for each layer type in order. A layer with its own
    // description has 0 in the second list.
    EXPECT_EQ(S.Layer_Own, (std::vector<bool>{true, true, false}));
    EXPECT_EQ(S.Layer_Equal_To, (std::vector<int>{0, 0, 1}));

    // Two LAYER blocks under NLAYERS 3 are refused; the number announced and the number described
    // have to agree.
    job.layer = Own_Layers(2);
    EXPECT_EQ(Error_Of(job), "ERROR with the number of layer types.");
    // A layer equal to itself would have no description at all. This message is printed by the
    // reader, so the test looks for it on the console.
    job.layer = Own_Layers(1) + "LAYER 2 = 2\nLAYER 3 = 1\n";
    EXPECT_FALSE(Read_Job(job));
    EXPECT_TRUE(Has_Line(console.lines(), " Layer 2 cannot be equal to layer 2."));

    job = Lrx_Job{};
    // The atom's name is put in capitals and cut to four characters, copper1 becoming COPP.
    // Coordinates and occupancy may be fractions: 1/2 is stored as 0.5.
    job.layer = "LAYER 1\nLSYM NONE\nATOM copper1 1 1/3 2/3 0.25 0.5 1/2\n 0 0 0 0 0\n";
    ASSERT_TRUE(Read_Job(job));
    EXPECT_EQ(S.Atom_Name(1, 1), "COPP");
    EXPECT_FLOAT_EQ(S.Atom_Pos(1, 1, 1), 0.33333334f);
    EXPECT_FLOAT_EQ(S.Atom_Occ(1, 1), 0.5f);
    EXPECT_FLOAT_EQ(Refinement_Tables.Atom_Value(3, 1, 1), 0.25f);
    job.layer =
        "LAYER 1\nLSYM CENTROSYMMETRIC\nATOM CU 1 0 0 0.1 0.5 1\n 0 0 0 0 0\n"
        "ATOM CU 2 0 0 -0.3 0.5 1\n 0 0 0 0 0\n";
    ASSERT_TRUE(Read_Job(job));
    // The atoms are written at 0.1 and -0.3. Inversion puts copies at -0.1 and 0.3, so the layer
    // reaches from -0.3 to 0.3 and not just up to 0.1. The atom count stays 2, without the copies.
    EXPECT_FLOAT_EQ(S.Layer_Z_High(1), 0.3f);
    EXPECT_FLOAT_EQ(S.Layer_Z_Low(1), -0.3f);
    EXPECT_EQ(S.Max_Layer_Atoms, 2);

    const auto ly = &Lrx_Job::layer;
    // A word after LSYM has to be one of the known symmetries, so CENTRO is refused, but further
    // words after NONE are ignored. The last case refers to a layer that has not been described
    // yet.
    Expect_Messages({
        {"occupancy above 1", ly, "LAYER 1\nLSYM NONE\nATOM CU 1 0 0 0 0.5 1.2\n 0 0 0 0 0\n",
         "ERROR reading atomic parameters. Occupation must be between 0 and 1"},
        {"symmetry word", ly, "LAYER 1\nLSYM CENTRO\nATOM CU 1 0 0 0 0.5 1\n 0 0 0 0 0\n",
         "ERROR: error reading layer symmetry"},
        {"remark after NONE", ly,
         "LAYER 1\nLSYM NONE of any kind\nATOM CU 1 0 0 0 0.5 1\n 0 0 0 0 0\n", ""},
        {"no symmetry", ly, "LAYER 1\nATOM CU 1 0 0 0 0.5 1\n 0 0 0 0 0\n",
         "ERROR: layer symmetry or layer atomic parameters missing!"},
        {"unreadable Biso", ly, "LAYER 1\nLSYM NONE\nATOM CU 1 0 0 0 b 1\n 0 0 0 0 0\n",
         "ERROR reading atomic parameters"},
        {"atom codes", ly, "LAYER 1\nLSYM NONE\nATOM CU 1 0 0 0 0.5 1\n 0 0 0\n",
         "ERROR reading atomic parameters refinement codes"},
        {"first layer equal to a later one", ly, "LAYER 2 = 1\nLSYM NONE\n",
         "ERROR: layer 1 is not defined before this LAYER line"},
    });

    // Failures that print their own text leave the stored message blank.
    struct Printed_Case {
        std::string atom;
        std::string line;
    };
    for (const auto& c : {Printed_Case{"ATOM CU 7 0 0 0 0.5",
                                       " => ERROR reading atomic parameters. "
                                       "Parameter missing in atom 7 from layer   1"},
                          Printed_Case{"ATOM CU 1 a/3 0 0 0.5 1",
                                       " Error reading the numerator of a fraction! -> A"}}) {
        // The first line lacks the occupancy, and the message quotes the number written on it, 7,
        // although it is the layer's first atom. The second quotes the fraction in capitals.
        Console_Capture printed;
        job.layer = "LAYER 1\nLSYM NONE\n" + c.atom + "\n 0 0 0 0 0\n";
        EXPECT_FALSE(Read_Job(job)) << c.atom;
        EXPECT_EQ(std::string(quarnel::Trimmed(Input_Error_Text)), "") << c.atom;
        EXPECT_TRUE(Has_Line(printed.lines(), c.line)) << c.atom;
        EXPECT_EQ(printed.lines().back(), " => Section LAYER, line 16 of job.lrx") << c.atom;
    }
}

// Each case goes one step past a fixed limit and has to stop at the very line that does so. The
// line numbers depend on the lengths of the sections before it, so a line added to the default job
// shifts them.
TEST(Lrx_Reader, Capacities_Are_Refused_With_Section_And_Line) {
    Scratch_Directory scratch;
    Lrx_Job job;
    std::string atoms = "LAYER 1\nLSYM NONE\n";
    for (int a = 1; a <= 201; ++a)
        atoms += "ATOM CU " + std::to_string(a) + " 0 0 0 0.5 1\n 0 0 0 0 0\n";
    std::string sequence = "STACKING\nEXPLICIT\nSPECIFIC\n";
    for (int r = 0; r < 501; ++r) sequence += "1 1 1 1 1 1 1 1 1 1\n";
    std::string commands;
    for (int c = 0; c < 41; ++c) commands += "QVS_CMD BOX\n";
    std::string patterns = "EXPERIMENTAL\nFILE obs.dat 1 0\nFFORMAT FREE\nBGRNUM 16\n";
    for (int p = 0; p < 16; ++p) patterns += "BGRPATT b.dat 1 0\n";
    const std::string lma = "CALCULATION\nLMA\nCORRMAX 50\nMAXFUN 10\nTOL 1e-4\nNPRINT 0\n";
    struct Case {
        const char* what;
        std::string Lrx_Job::*section;
        std::string text;
        std::string message, location;
    };
    const Case cases[] = {
        {"atoms", &Lrx_Job::layer, atoms, "ERROR: more than 200 atoms in layer 1",
         " => Section LAYER, line 416 of job.lrx"},
        {"sequence", &Lrx_Job::stacking, sequence,
         "ERROR: the explicit sequence holds more than 5000 layers",
         " => Section STACKING, line 521 of job.lrx"},
        {"viewer lines", &Lrx_Job::structural, Lrx_Job{}.structural + commands,
         "ERROR: more than 40 QVS_CMD lines", " => Section STRUCTURAL, line 54 of job.lrx"},
        {"Chebyshev coefficients", &Lrx_Job::experimental,
         "EXPERIMENTAL\nFILE obs.dat 1 0\nFFORMAT FREE\nBGRCHEB 25\n 1\n 0\n",
         "ERROR: the number of Chebyshev coefficients must be between 0 and 24",
         " => Section EXPERIMENTAL, line 33 of job.lrx"},
        {"background patterns", &Lrx_Job::experimental, patterns,
         "ERROR: more than 15 background patterns", " => Section EXPERIMENTAL, line 49 of job.lrx"},
        {"excluded regions", &Lrx_Job::experimental,
         "EXPERIMENTAL\nFILE obs.dat 1 0\nEXCLUDED_REGIONS 101\n",
         "ERROR: the number of excluded regions must be between 0 and 100",
         " => Section EXPERIMENTAL, line 32 of job.lrx"},
        {"transitions", &Lrx_Job::transitions, Uniform_Transitions(1) + "LT 1 0 0 1\n 0 0 0 0\n",
         "ERROR: more LT lines than transitions between 1 layer types",
         " => Section TRANSITIONS, line 24 of job.lrx"},
    };
    for (const auto& c : cases) {
        Console_Capture console;
        Lrx_Job j;
        if (c.section == &Lrx_Job::experimental) j.calculation = lma;
        if (c.section == &Lrx_Job::stacking) j.stacking = c.text;
        j.*(c.section) = c.text;
        EXPECT_EQ(Error_Of(j), c.message) << c.what;
        EXPECT_EQ(console.lines().back(), c.location) << c.what;
    }
}

// A recursive crystal is infinite or has a count followed by a code line. An explicit one is
// random, partly fixed by SEQ lines, or written out in full.
TEST(Lrx_Reader, Stacking_Section) {
    Scratch_Directory scratch;
    Console_Capture console;
    const auto& S = Stacking_Model;
    Lrx_Job job;
    // A count of 2000 is treated as infinite, though the table keeps the number itself, while 1022
    // below stays finite.
    job.stacking = "STACKING\nRECURSIVE\n 2000\n 0\n";
    ASSERT_TRUE(Read_Job(job));
    EXPECT_TRUE(S.Infinite_Stack);
    EXPECT_FLOAT_EQ(Refinement_Tables.Global_Value(17), 2000.0f);
    job.stacking = "STACKING\nRECURSIVE\n 1022\n 0\n";
    ASSERT_TRUE(Read_Job(job));
    EXPECT_FALSE(S.Infinite_Stack);
    EXPECT_FLOAT_EQ(S.l_cnt, 1022.0f);
    job.stacking = "STACKING\nRECURSIVE\n! infinite crystal\nINFINITE\n";
    ASSERT_TRUE(Read_Job(job));
    EXPECT_TRUE(S.Infinite_Stack);

    // Two layer types are needed from here on, so the structure, the layers and the transitions
    // have to be changed together.
    job.structural =
        "STRUCTURAL\nCELL 2.556 2.556 2.087 120\n 0 0 0 0\nSYMM -1\nNLAYERS 2\n"
        "LWIDTH INFINITE\n";
    job.layer = Own_Layers(2);
    job.transitions = Uniform_Transitions(2);
    // SEQ 1 5 1 2 repeats the pair 1 2 over positions 1 to 5, giving 1 2 1 2 1; the pair is cut
    // off where the range ends.
    job.stacking = "STACKING\nEXPLICIT\nSEMIRANDOM 100\nSEQ 1 5 1 2\n";
    ASSERT_TRUE(Read_Job(job)) << Input_Error_Text;
    EXPECT_TRUE(S.Semirandom_Sequence);
    EXPECT_TRUE(Stacking_Core_Data.Generate_Sequence);
    EXPECT_FLOAT_EQ(S.l_cnt, 100.0f);
    for (int p = 1; p <= 5; ++p) EXPECT_EQ(S.Layer_Sequence(p), p % 2 == 1 ? 1 : 2);
    // Zero marks a position that no SEQ line has fixed.
    EXPECT_EQ(S.Layer_Sequence(6), 0);

    // The rows may differ in length and are joined: 3 + 4 layers make a count of 7, which is not
    // written anywhere in the file.
    job.stacking = "STACKING\nEXPLICIT\n SPECIFIC\n 1 2 1\n 2 1 2 1\n";
    ASSERT_TRUE(Read_Job(job)) << Input_Error_Text;
    EXPECT_FLOAT_EQ(S.l_cnt, 7.0f);
    const int expected[7] = {1, 2, 1, 2, 1, 2, 1};
    for (int p = 1; p <= 7; ++p) EXPECT_EQ(S.Layer_Sequence(p), expected[p - 1]);

    const auto sk = &Lrx_Job::stacking;
    // These cases run on the default job with its single layer type, so the faults lie in the
    // counts and positions. The lower limit of one layer holds for the recursive, random and
    // semirandom forms alike.
    Expect_Messages({
        {"random without a count", sk, "STACKING\nEXPLICIT\nRANDOM\n",
         "ERROR :  Number of layers is missing"},
        {"neither kind", sk, "STACKING\nEXPLICIT\nORDERED 5\n",
         "ERROR reading explicit layer sequence"},
        {"no stacking", sk, "STACKING\n", "ERROR: layer stacking parameters missing!"},
        {"codes of the count", sk, "STACKING\nRECURSIVE\n 50\n",
         "ERROR reading the refinement codes of the number of layers in the crystal"},
        {"SEQ backwards", sk, "STACKING\nEXPLICIT\nSEMIRANDOM 10\nSEQ 5 1 1 1\n",
         "ERROR: the SEQ line must give positions from 1 to 5000, the first not above the second"},
        // A crystal holds at least one layer: a count below one is refused.
        {"a crystal of half a layer", sk, "STACKING\nRECURSIVE\n 0.5\n 0\n",
         "ERROR: the number of layers in the crystal must be at least 1"},
        {"a crystal of no layer", sk, "STACKING\nRECURSIVE\n 0\n 0\n",
         "ERROR: the number of layers in the crystal must be at least 1"},
        {"a random sequence of half a layer", sk, "STACKING\nEXPLICIT\nRANDOM 0.5\n",
         "ERROR: the number of layers of an explicit sequence must be between 1 and 5000"},
        {"a semirandom sequence of fewer than none", sk,
         "STACKING\nEXPLICIT\nSEMIRANDOM -2\nSEQ 1 5 1 2\n",
         "ERROR: the number of layers of an explicit sequence must be between 1 and 5000"},
    });
}

// LT lines carry no layer numbers, so their order alone tells which pair they belong to. An FW
// line belongs to the LT line before it.
TEST(Lrx_Reader, Transitions_Section) {
    Scratch_Directory scratch;
    const auto& S = Stacking_Model;
    const auto& T = Refinement_Tables;
    Lrx_Job job;
    job.structural =
        "STRUCTURAL\nCELL 2.556 2.556 2.087 120\n 0 0 0 0\nSYMM -1\nNLAYERS 2\n"
        "LWIDTH INFINITE\n";
    job.layer = Own_Layers(2);
    {
        Console_Capture console;
        // Keywords in three different cases. The probabilities from each layer sum to 1, as 0.7 +
        // 0.3 and 0.5 + 0.5, which the reader requires.
        job.transitions =
            "transitions\nLT 0.7 0 0 1\n 0 0 0 0\n"
            "lt 0.3 1/3 2/3 1\n 0 0 0 21\nFW 1 2 3 4 5 6\n 0 0 0 0 0 31\n"
            "Lt 0.5 0 0 1\n 0 0 0\nLT 0.5 0 0 1\n 0 0 0 0\n";
        ASSERT_TRUE(Read_Job(job)) << Input_Error_Text;
        // Pair order: 1->1, 1->2, 2->1, 2->2; the entry of 1->2 is (2, 1).
        EXPECT_FLOAT_EQ(S.Trans_Alpha(2, 1), 0.3f);
        // The first index is the component, the second the layer the step leads to and the third
        // the layer it starts from.
        EXPECT_FLOAT_EQ(S.Trans_Vector(1, 2, 1), 0.33333334f);
        EXPECT_FLOAT_EQ(S.Trans_Vector(3, 2, 1), 1.0f);
        // FW_31 is the sixth term of the model, FW_23 the fifth.
        EXPECT_FLOAT_EQ(S.Trans_FW(4, 2, 1), 4.0f);
        EXPECT_FLOAT_EQ(S.Trans_FW(6, 2, 1), 5.0f);
        EXPECT_FLOAT_EQ(S.Trans_FW(5, 2, 1), 6.0f);
        // The table keeps the order of the file, in slots 5 to 10 after the probability and the
        // three vector components. Slots 9 and 10 thus hold 5 and 6, whereas the model holds these
        // two the other way round.
        EXPECT_FLOAT_EQ(T.Trans_Value(9, 2, 1), 5.0f);
        EXPECT_FLOAT_EQ(T.Trans_Value(10, 2, 1), 6.0f);
        // The pair 1 to 1 has no FW line, so its terms are zero.
        EXPECT_FLOAT_EQ(S.Trans_FW(1, 1, 1), 0.0f);
        // A short LT code line stores what it holds.
        EXPECT_FLOAT_EQ(T.Trans_Code(4, 1, 2), 0.0f);
        // Codes 21 (tz of 1->2) and 31 (FW_23 of 1->2): number 1 is free, so 3 closes the gap.
        EXPECT_EQ(T.Trans_Param(4, 2, 1), 2);
        EXPECT_EQ(T.Trans_Param(10, 2, 1), 1);
        // The digits after the name give the pair as from and to, two digits each, the reverse of
        // the index order.
        EXPECT_EQ(Refined_Name(1), "FW_230102");
        EXPECT_EQ(Refined_Name(2), "tz0102");
    }
    // The lines after the section's keyword, the console lines they must cause and the stored
    // message, which is "" for faults that are just printed.
    struct Case {
        std::string lines;
        std::vector<std::string> printed;
        std::string message;
    };
    // Two sound transitions from layer 2, so that in the cases that use them the fault lies in the
    // lines from layer 1.
    const std::string rest = "LT 0.5 0 0 1\n 0 0 0 0\nLT 0.5 0 0 1\n 0 0 0 0\n";
    // Unlike the GAUSSIAN line, an LT line may not use commas. The sum is checked for each
    // starting layer on its own: 0.7 + 0.2 is reported as 0.90000 for layer 1. An FW line needs
    // six codes.
    const std::vector<Case> cases = {
        {"LT 0.5 a/2 0 1\n 0 0 0 0\nLT 0.5 0 0 1\n 0 0 0 0\n" + rest,
         {" => ERROR reading transition vectors coordinates",
          " Error reading the numerator of a fraction! -> A"},
         ""},
        {"LT 0.5 0 0\n 0 0 0 0\n",
         {" => ERROR reading transition vectors coordinates", " Error reading a real number!"},
         ""},
        {"LT 0.5,0,0,1\n 0 0 0 0\n", {" => ERROR reading transition vectors coordinates"}, ""},
        {"LT x 0 0 1\n 0 0 0 0\n", {" => ERROR reading layer probabilities"}, ""},
        {"LT 0.5 1/0 0 1\n 0 0 0 0\n", {" Zero denominator in a fraction! -> 1/0"}, ""},
        {"LT 0.7 0 0 1\n 0 0 0 0\nLT 0.2 0 0 1\n 0 0 0 0\n" + rest,
         {" => Stacking probabilities from LAYER   1 do not sum  1.", " => The sum is    0.90000"},
         ""},
        {"LT 0.5 0 0 1\n 0 0 0 0\nFW 1 2 3 4 5 6\n 0 0 0 0 0\nLT 0.5 0 0 1\n 0 0 0 0\n" + rest,
         {},
         "ERROR reading fats waller parameters"},
        {"FW 1 2 3 4 5 6\n 0 0 0 0 0 0\n", {}, "ERROR: an FW line comes before the first LT line"},
        // A layer type without LT lines sums to zero.
        {"LT 0.5 0 0 1\n 0 0 0 0\nLT 0.5 0 0 1\n 0 0 0 0\n",
         {" => Stacking probabilities from LAYER   2 do not sum  1.", " => The sum is    0.00000"},
         ""},
    };
    for (const auto& c : cases) {
        Console_Capture console;
        job.transitions = "TRANSITIONS\n" + c.lines;
        // In most cases the expected message is empty, which a good reading would give too; there
        // the printed lines are what proves the refusal.
        EXPECT_EQ(Error_Of(job), c.message) << c.lines;
        const auto lines = console.lines();
        for (const auto& p : c.printed) EXPECT_TRUE(Has_Line(lines, p)) << c.lines << p;
    }
    // 0.99995 is one within the tolerance.
    Console_Capture console;
    // The same check that refuses 0.9 above has to let this sum pass, so that probabilities
    // rounded in the file are not refused.
    job.transitions = "TRANSITIONS\nLT 0.49995 0 0 1\n 0 0 0 0\nLT 0.5 0 0 1\n 0 0 0 0\n" + rest;
    EXPECT_TRUE(Read_Job(job));
    // Without a CALCULATION keyword no transition is read: the missing keyword is named.
    job.calculation.clear();
    EXPECT_FALSE(Read_Job(job));
    EXPECT_FALSE(
        Has_Line(console.lines(), " => Stacking probabilities from LAYER   1 do not sum  1."));
    EXPECT_EQ(std::string(quarnel::Trimmed(Input_Error_Text)),
              "ERROR: the CALCULATION section is missing: no line begins "
              "with CALCULATION after the TRANSITIONS line");
}

// The section holds either a simulation, of a powder pattern or a diffraction plane, or one of two
// refinement methods, each with its own set of required lines.
TEST(Lrx_Reader, Calculation_Section) {
    Scratch_Directory scratch;
    const auto& K = Stacking_Core_Data;
    const auto& S = Stacking_Model;
    Lrx_Job job;
    {
        Console_Capture console;
        job.calculation = "CALCULATION\nSIMULATION\nPOWDER 5 120 0.02 SCALEF 2.5 BCKG_LEVEL 50\n";
        ASSERT_TRUE(Read_Job(job));
        // Both ends are counted: (120 - 5) / 0.02 + 1 = 5751.
        EXPECT_EQ(K.Pattern_Point_Count, 5751);
        EXPECT_FLOAT_EQ(S.Scale_Factor, 2.5f);
        EXPECT_FLOAT_EQ(S.Bckg_Level, 50.0f);
        EXPECT_NEAR(K.th2_min, 5.0 * Deg, 1e-15);
        // The core works in theta and radians, so the step of 0.02 degrees in 2theta becomes 0.01
        // degrees here.
        EXPECT_NEAR(K.d_theta, 0.01 * Deg, 1e-15);
        EXPECT_TRUE(Has_Line(console.lines(),
                             " => 2Theta max, 2Theta min, stepsize: 120.00   5.00   0.02"));
        // An upper end of exactly 180 is accepted but stored just below it. The console line shows
        // 180.00 and, with two decimals, the step 0.005 as 0.01, so the stored values are checked
        // apart from it.
        job.calculation = "CALCULATION\nSIMULATION\nPOWDER 10 180 0.005\nREPLACE_FILES\n";
        ASSERT_TRUE(Read_Job(job));
        EXPECT_FLOAT_EQ(Calculation.th2_max_deg, 179.9999f);
        EXPECT_FLOAT_EQ(Calculation.step_deg, 0.005f);
        // SCALEF is absent this time, so the factor is 1 again and the 2.5 of the reading before
        // does not remain.
        EXPECT_FLOAT_EQ(S.Scale_Factor, 1.0f);
        EXPECT_TRUE(Calculation.Replace_Files);
        EXPECT_TRUE(Has_Line(console.lines(),
                             " => 2Theta max, 2Theta min, stepsize: 180.00  10.00   0.01"));
        // The four numbers are the plane, the upper limit of l, the kind of intensity scale and
        // the brightness, in this order.
        job.calculation = "CALCULATION\nSIMULATION\nSADP 2 3.5 1 2.0\n";
        ASSERT_TRUE(Read_Job(job));
        EXPECT_EQ(K.Simulation_Kind, Kind_SADP);
        EXPECT_EQ(K.i_plane, 2);
        EXPECT_DOUBLE_EQ(K.l_upper, 3.5);
        EXPECT_EQ(K.loglin, 1);
        EXPECT_DOUBLE_EQ(K.brightness, 2.0);
    }

    struct Case {
        std::string lines;
        std::string printed;  // the console line of a failing check
        std::string message;
    };
    // One message for every block that ends before it is complete, whether a line is absent,
    // misspelt or out of place.
    const std::string missing = "ERROR:  calculation parameters missing!";
    // The range checks print their text and store none. Zero for the upper end is reported as
    // such, not as a minimum above the maximum. NPRINT directly after LMA gives the missing
    // message although all values are there: it has to close the block. LOCAL_OPTIMIZER without
    // ACC is incomplete too.
    const std::vector<Case> cases = {
        {"SIMULATION\nPOWDER 190 200 0.1\n", " => ERROR: 2theta min exceeds 180 degrees.", ""},
        {"SIMULATION\nPOWDER -1 20 0.1\n", " => ERROR: 2theta min is negative.", ""},
        {"SIMULATION\nPOWDER 10 180.5 0.1\n", " => ERROR: 2theta max exceeds 180 degrees.", ""},
        {"SIMULATION\nPOWDER 10 0 0.1\n", " => ERROR: Negative (or zero) value for 2theta max.",
         ""},
        {"SIMULATION\nPOWDER 10 20 0\n",
         " => ERROR: Negative (or zero) value for 2theta increment.", ""},
        {"SIMULATION\nPOWDER 10 10 0.1\n", " => ERROR: 2theta min is larger than 2theta max.", ""},
        {"SIMULATION\nPOWDER 10 20 15\n",
         " => ERROR: 2theta increment is larger than 2theta max - 2theta min.", ""},
        {"SIMULATION\nPOWDER 10 20\n", "", "ERROR reading 2theta ranges"},
        {"SIMULATION\nSADP 5 2 1 1\n", " => ERROR: Illegal reciprocal plane choice", ""},
        {"SIMULATION\nSADP 1 2 2 1\n", " => ERROR: Illegal intensity scaling type.", ""},
        {"SIMULATION\nSADP 1 2 1 0\n", " => ERROR: Illegal value for brightness. Must be positive",
         ""},
        {"SIMULATION\nSADP 1 2\n", "", "ERROR reading SADP parameters"},
        {"SIMULATION\n", "", missing},
        {"SIMULATION\nPOWDR 10 20 0.1\n", "", missing},
        {"LMA\nNPRINT 1\nCORRMAX 60\nMAXFUN 100\nTOL 1e-4\n", "", missing},
        {"LMA\nCORRMAX 60\nMAXFUN 100\nNPRINT 1\n", "", missing},
        {"LMA\nCORRMAX sixty\n", "", "ERROR reading corrmax"},
        {"LOCAL_OPTIMIZER SIMPLEX\nMXFUN 100\nEPS 0.1\nIOUT 0\n", "", missing},
        {"LOCAL_OPTIMIZER SIMPLEX\nMXFUN many\n", "",
         "ERROR reading max no of function evaluations. Recommended 20 * no of parameters to "
         "refine"},
    };
    for (const auto& c : cases) {
        Console_Capture console;
        job.calculation = "CALCULATION\n" + c.lines;
        EXPECT_EQ(Error_Of(job), c.message) << c.lines;
        if (!c.printed.empty()) {
            EXPECT_TRUE(Has_Line(console.lines(), c.printed)) << c.lines;
        }
    }

    Console_Capture console;
    // The refinement jobs below are given a measured pattern and a background to go with the LMA
    // block.
    const std::string experimental =
        "EXPERIMENTAL\nFILE obs.dat 1 0\nFFORMAT FREE\nBGRINTER bg.dat\n";
    job.experimental = experimental;
    job.calculation = "CALCULATION\nLMA\nCORRMAX 60\nMAXFUN 100\nTOL 1e-4\nNPRINT 1\n";
    ASSERT_TRUE(Read_Job(job)) << Input_Error_Text;
    EXPECT_EQ(Calculation.Calc_Mode, Calc_LMA);
    EXPECT_EQ(LM_Conditions_Data.corrmax, 60);
    EXPECT_EQ(LM_Conditions_Data.ncyc, 100);
    EXPECT_FLOAT_EQ(LM_Conditions_Data.tol, 1e-4f);
    EXPECT_EQ(LM_Conditions_Data.nprint, 1);
    // A refinement without any code is allowed: it reads, with a warning.
    EXPECT_TRUE(Has_Line(console.lines(), " => WARNING: No parameters are being refined!"));
    // The LMA line resets what comes before it.
    job.calculation = "CALCULATION\nCORRMAX 60\nLMA\nMAXFUN 100\nTOL 1e-4\nCORRMAX 70\nNPRINT 1\n";
    ASSERT_TRUE(Read_Job(job));
    EXPECT_EQ(LM_Conditions_Data.corrmax, 70);
    job.calculation = "CALCULATION\nCORRMAX 60\nLMA\nMAXFUN 100\nTOL 1e-4\nNPRINT 1\n";
    ASSERT_TRUE(Read_Job(job));
    EXPECT_EQ(LM_Conditions_Data.corrmax, 50);
    // Without an LMA line the block completes but the mode stays a simulation.
    job.calculation = "CALCULATION\nCORRMAX 60\nMAXFUN 100\nTOL 1e-4\nNPRINT 1\n";
    ASSERT_TRUE(Read_Job(job));
    EXPECT_EQ(Calculation.Calc_Mode, Calc_Simulation);
    // The quotes keep the two words of the method together. IOUT may come before ACC, and with ACC
    // present the block is complete.
    job.calculation =
        "CALCULATION\nLOCAL_OPTIMIZER \"SIMPLEX METHOD\"\nMXFUN 100\nEPS 0.1\nIOUT 0\n"
        "ACC 0.01\n";
    ASSERT_TRUE(Read_Job(job)) << Input_Error_Text;
    EXPECT_EQ(Calculation.Calc_Mode, Calc_Local_Optimizer);
    EXPECT_EQ(Calculation.Local_Optimizer.Method, "SIMPLEX METHOD");
}

// Besides the data file, the section describes a background made of Chebyshev coefficients and
// scaled patterns. Both add slots to the global table, so their places depend on how many of each
// there are.
TEST(Lrx_Reader, Experimental_Section) {
    Scratch_Directory scratch;
    const auto& S = Stacking_Model;
    const auto& T = Refinement_Tables;
    Lrx_Job job;
    // The section's keyword is put at the end of this text, so the experimental text below can
    // start with an indented FILE line.
    job.calculation = "CALCULATION\nLMA\nCORRMAX 50\nMAXFUN 10\nTOL 1e-4\nNPRINT 0\nEXPERIMENTAL\n";
    {
        Console_Capture console;
        // A comment may stand between BGRCHEB and its coefficients. The codes 11, 21 and 31 fall
        // on the scale, the second coefficient and the second pattern.
        job.experimental =
            "  FILE Obs.dat 2.5 11\nFFORMAT free\nBGRCHEB 3\n! coefficients\n"
            " 10 1 0.5\n 0 21 0\nBGRNUM 3\nBGRPATT Amorph.dat 0.3 0 amorph.hkl\n"
            "BGRPATT glass.dat 0.1 31\nEXCLUDED_REGIONS 2\n 10 12\n 50 51\n";
        ASSERT_TRUE(Read_Job(job)) << Input_Error_Text;
        // File names keep their case, since the file system may tell them apart, while the format
        // word is put in capitals.
        EXPECT_EQ(Experimental.Pattern_File, "Obs.dat");
        EXPECT_EQ(Experimental.Pattern_Format, "FREE");
        EXPECT_FLOAT_EQ(S.Scale_Factor, 2.5f);
        // 17 fixed slots, 3 coefficients in 18 to 20 and 2 pattern scales in 21 and 22.
        EXPECT_EQ(T.N_Global, 22);
        // BGRNUM announces 3 patterns, but the number kept is that of the BGRPATT lines found.
        EXPECT_EQ(S.N_Bgr_Patterns, 2);
        EXPECT_EQ(S.Bgr_Pattern_File(1), "Amorph.dat");
        EXPECT_EQ(S.Bgr_Hkl_File(1), "amorph.hkl");
        EXPECT_EQ(S.Bgr_Hkl_File(2), "");
        EXPECT_FLOAT_EQ(T.Global_Value(19), 1.0f);
        EXPECT_FLOAT_EQ(T.Global_Value(21), 0.3f);
        EXPECT_FLOAT_EQ(T.Global_Value(22), 0.1f);
        EXPECT_EQ(Experimental.N_Excluded, 2);
        // This array counts from 0, so index 1 is the second region, 50 to 51.
        EXPECT_FLOAT_EQ(Experimental.Excluded_High[1], 51.0f);
        // Scale, the second coefficient and the second pattern's scale are refined.
        EXPECT_EQ(S.N_Refined, 3);
        EXPECT_EQ(Refined_Name(1), "Scale_Factor");
        EXPECT_EQ(Refined_Name(2), "ChebCoeff_02");
        EXPECT_EQ(Refined_Name(3), "Bkg_Scale_02");
        EXPECT_EQ(LM_State_Data.npar, 3);
        // What is left of code 21 is its multiplier, 1; the parameter number has been split off.
        EXPECT_EQ(LM_State_Data.code(2), 1);
        EXPECT_FLOAT_EQ(LM_State_Data.value(1), 2.5f);
        const auto lines = console.lines();
        EXPECT_TRUE(Has_Line(lines, " => Reading background pattern #  1"));
        EXPECT_TRUE(Has_Line(lines,
                             " => The background pattern and hkl files have been successfully "
                             "read: Amorph.dat amorph.hkl"));
        EXPECT_TRUE(Has_Line(lines, " => No hkl file was found for background pattern #  2"));
        EXPECT_TRUE(Has_Line(lines,
                             " => The background pattern file has been successfully read: "
                             "glass.dat"));
    }
    const std::string head = "EXPERIMENTAL\nFILE obs.dat 1 0\nFFORMAT FREE\n";
    const std::string missing =
        "ERROR: file details, file format, background file name or background calculation missing!";
    const auto ex = &Lrx_Job::experimental;
    const std::string lma = "CALCULATION\nLMA\nCORRMAX 50\nMAXFUN 10\nTOL 1e-4\nNPRINT 0\n";
    // Here a comment before the list is an error: it is taken as the first excluded region. BGRNUM
    // without a BGRPATT line leaves the background undescribed and gives the general message.
    std::vector<Message_Case> cases = {
        {"regions after a comment", ex,
         head + "BGRINTER b.dat\nEXCLUDED_REGIONS 2\n! low high\n 1 2\n",
         "ERROR reading the excluded region number   1"},
        {"no pattern line", ex, head + "BGRNUM 1\n", missing},
        {"no format", ex, "EXPERIMENTAL\nFILE obs.dat 1 0\nBGRINTER b.dat\n", missing},
        {"file line", ex, "EXPERIMENTAL\nFILE obs.dat one\n", "ERROR reading file instruction"},
        {"Chebyshev codes", ex, head + "BGRCHEB 2\n 1 2\n 0\n",
         "ERROR reading background Chebychev instruction"},
        {"pattern line", ex, head + "BGRNUM 1\nBGRPATT b.dat\n",
         "ERROR reading background pattern instruction"},
    };
    // Expect_Messages is not used because these jobs need the refinement block as well, so two
    // sections have to be replaced.
    for (auto& c : cases) {
        Console_Capture console;
        Lrx_Job j;
        j.calculation = lma;
        j.experimental = c.text;
        EXPECT_EQ(Error_Of(j), c.message) << c.what;
    }
}

// A code packs a parameter number and a multiplier: 21 is number 2 with 1, 20.5 is number 2 with
// 0.5, and the sign goes to the multiplier. Slots with the same number share a parameter. Codes
// without a number, such as 1, receive free ones, and gaps are closed: 11 and 51 give numbers 1
// and 2. A code of 0.0005 refines nothing.
TEST(Refinement_Codes, Numbering_Table) {
    struct Case {
        std::vector<float> codes;  // on the global slots 1, 2, ...
        std::vector<int> params;
        std::vector<float> multipliers;
        int N;
    };
    const Case cases[] = {
        {{21, 20.5f}, {1, 1}, {1, 0.5f}, 1},
        {{-31}, {1}, {-1}, 1},
        {{10}, {1}, {0}, 1},
        {{11, 41, 1}, {1, 3, 2}, {1, 1, 1}, 3},
        {{11, 51}, {1, 2}, {1, 1}, 2},
        {{0.0005f}, {0}, {0.0005f}, 0},
        {{11, 1, 1}, {1, 2, 3}, {1, 1, 1}, 3},
        {{2, -3.5f}, {1, 2}, {1, -2.5f}, 2},
        {{31, 21, 0, 11}, {3, 2, 0, 1}, {1, 1, 0, 1}, 3},
    };
    for (const auto& c : cases) {
        Reset_Stacking_Program();
        auto& T = Refinement_Tables;
        // No file is read here, so the count of global slots is set by hand.
        T.N_Global = 17;
        for (std::size_t k = 0; k < c.codes.size(); ++k)
            T.Global_Code(static_cast<int>(k) + 1) = c.codes[k];
        // The call replaces each code by its multiplier, which is why the codes are written anew
        // for each case and why a second call would number the multipliers as if they were codes.
        const int N = Number_Refinement_Codes();
        EXPECT_EQ(N, c.N) << c.codes[0];
        for (std::size_t k = 0; k < c.codes.size(); ++k) {
            EXPECT_EQ(T.Global_Param(static_cast<int>(k) + 1), c.params[k])
                << c.codes[0] << " " << k;
            EXPECT_FLOAT_EQ(T.Global_Code(static_cast<int>(k) + 1), c.multipliers[k])
                << c.codes[0] << " " << k;
        }
    }
}

// Follows the numbers from the cell through the atoms to the transitions, where a wrong order
// would tie a parameter to another quantity without any error.
TEST(Refinement_Codes, Numbers_Follow_The_Traversal_And_Name_Each_Quantity) {
    Scratch_Directory scratch;
    Console_Capture console;
    Lrx_Job job;
    job.structural =
        "STRUCTURAL\nCELL 2.556 2.556 2.087 120\n 1 1 0 0\nSYMM -1\nNLAYERS 2\n"
        "LWIDTH INFINITE\n";
    // Layer 2 is a copy of layer 1, so it brings no atom parameters of its own and every atom name
    // ends in 01.
    job.layer =
        "LAYER 1\nLSYM NONE\nATOM CU 1 0 0 0 0.5 1\n 0 0 1 0 0\nATOM CU 2 0 0 0.5 0.5 1\n"
        " 0 0 0 0 -51\nLAYER 2 = 1\n";
    job.transitions =
        "TRANSITIONS\nLT 0.7 0 0 1\n 1 0 0 0\nLT 0.3 0 0 1\n -1 0 0 0\n"
        "LT 0.5 0 0 1\n 0 0 0 0\nLT 0.5 0 0 1\n 0 0 0 0\n";
    ASSERT_TRUE(Read_Job(job)) << Input_Error_Text;
    // Codes 1 1 on cell_a, cell_b; 1 on pos_z of atom 1; -51 on Occ of atom 2; 1 and -1 on the
    // alphas from layer 1: the free numbers 1 to 4 in traversal order, then 6 past the 5 written.
    const auto& S = Stacking_Model;
    // Numbers 1 to 4 fill the gap below the written 5, so no number is left unused and the highest
    // equals the count.
    ASSERT_EQ(S.N_Refined, 6);
    const char* names[6] = {"cell_a", "cell_b", "pos_z0101", "alpha0101", "Occ0201", "alpha0102"};
    const int params[6] = {1, 2, 3, 4, 5, 6};
    for (int k = 1; k <= 6; ++k) {
        EXPECT_EQ(Refined_Name(k), names[k - 1]);
        EXPECT_EQ(S.Refined_Param(k), params[k - 1]) << names[k - 1];
    }
    EXPECT_FLOAT_EQ(S.Refined_Mult(5), -1.0f);
    EXPECT_FLOAT_EQ(S.Refined_Mult(6), -1.0f);
    // The value is the quantity as written in the file. For parameter 5 it is the occupancy 1.0
    // although its multiplier is -1, so the sign is not applied to it.
    EXPECT_FLOAT_EQ(S.Param_Value(4), 0.7f);
    EXPECT_FLOAT_EQ(S.Param_Value(5), 1.0f);
}

}  // namespace
}  // namespace layrex_test
