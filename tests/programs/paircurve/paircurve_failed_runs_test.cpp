// A run that fails leaves every file it found as it was: after a good run of a job in a folder
// whose path holds dots, each kind of bad input, and each number that is not finite or out of
// range in any numeric keyword, ends with status 1 and leaves every output byte for byte. And
// the observed-file keyword, whose file this program never reads, says so.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pdf_model.h"
#include "support/console_files.h"

namespace {

using console_test::Folder_Files;
using console_test::Read_File;
using console_test::Write_File;

const std::string Pattern = "PATTERN_1\nJOBTYPE X-rays\nPDF_RANGE 0.5 0.01 6.0\n";
const std::string Phase =
    "PHASE_1\nCELL 3.524 3.524 3.524 90 90 90\nSPGR F m -3 m\nATOM Ni1 Ni 0 0 0 0.3 1.0\n"
    "SUPCEL 1 1 1 N\n";

int Run_Pdf(const std::string& qkf, std::string* console = nullptr) {
    Write_File("job.qkf", qkf);
    console_test::Console_Capture capture("\n");
    const int status = paircurve::Main_PDF_Calculator({"job"});
    if (console) *console = capture.text();
    return status;
}

TEST(Paircurve_Failed_Runs, BadInputAfterAGoodRunLeavesTheOutputsAsTheyWere) {
    console_test::Scratch_Directory dir("try.v2/job.d");
    ASSERT_EQ(Run_Pdf(Pattern + Phase), 0);
    for (const char* output : {"job_pdf.out", "job_pairs.lst", "job.xys", "job.prf"})
        ASSERT_TRUE(std::filesystem::exists(output)) << output;
    const struct {
        std::string qkf;
        const char* message;
    } cases[] = {
        {"PATTERN_1\nJOBTYPE X-rays\nPDF_RANGE NaN 0.01 6.0\n" + Phase,
         "The value NAN in line 3 of file job.qkf is not a finite number"},
        {"PATTERN_1\nJOBTYPE X-rays\nPDF_RANGE 0.5 0.01 1e400\n" + Phase, "The value 1E400"},
        {Pattern + "PHASE_1\nCELL 3.524 3.524 3.524 90 90 90\nSPGR F m -3 m\n"
                   "ATOM Ni1 Ni 0 0 0 0.3 1.0\nSUPCEL 2147483648 1 1 N\n",
         "The value 2147483648"},
        {Pattern + "PHASE_1\nCELL 3.524 3.524 3.524 90 90 90\nSPGR F m -3 m\n"
                   "ATOM Ni1 Ni 0 0 0 0.3 1.0\nSUPCEL 20 20 20 N\n",
         "holds more than 1023 atoms"},
        {"PATTERN_1\nJOBTYPE X-rays\nPDF_RANGE 0.5 0.0001 9999\n" + Phase,
         "holds more points than the largest curve, 10000000"},
        // A step of 0 makes no grid; pairs out to a million angstrom reach across more cells
        // than the run can go through.
        {"PATTERN_1\nJOBTYPE X-rays\nPDF_RANGE 0.5 0 1e6\n" + Phase,
         "The step of PDF_RANGE in line 3 of file job.qkf must be above 0"},
        {"PATTERN_1\nJOBTYPE X-rays\nPDF_RANGE 0.5 10 1e6\n" + Phase,
         "more lattice translations than the program can go through"},
        // A step is the distance between two points of the curve and the width within which
        // the pair list joins distances: one beyond the range (4.3e5 made an int of five
        // thousand times it, beyond any) has no meaning. An Rmax below 1.01 is the range to 20.
        {"PATTERN_1\nJOBTYPE X-rays\nPDF_RANGE 0.5 430000 6.0\n" + Phase,
         " => The step of the r range of the first pattern is larger than the range from Rmin "
         "to Rmax\n    line 3 of job.qkf: PDF_RANGE 0.5 430000 6.0"},
        {"PATTERN_1\nJOBTYPE X-rays\nPDF_RANGE 0.5 5.5001 6.0\n" + Phase,
         "line 3 of job.qkf: PDF_RANGE 0.5 5.5001 6.0"},
        {"PATTERN_1\nJOBTYPE X-rays\nPDF_RANGE 0.5 3e38 6.0\n" + Phase,
         "line 3 of job.qkf: PDF_RANGE 0.5 3e38 6.0"},
        {"PATTERN_1\nJOBTYPE X-rays\nPDF_RANGE 0.5 19.6 1.0\n" + Phase,
         "line 3 of job.qkf: PDF_RANGE 0.5 19.6 1.0"},
        {Pattern + "PHASE_1\nCELL 3.524 NaN 3.524 90 90 90\nSPGR F m -3 m\n"
                   "ATOM Ni1 Ni 0 0 0 0.3 1.0\nSUPCEL 1 1 1 N\n",
         "The structure of phase 1 cannot be read"},
        {Pattern + "PHASE_1\nCELL 3.524 3.524 3.524 90 90 90\nSPGR F m -3 m\n"
                   "ATOM Ni1 Ni 0 0 0 NaN 1.0\nSUPCEL 1 1 1 N\n",
         "The number NaN in line 7 of job.qkf is not finite"},
        // A cell edge of a million angstrom: its pairs reach across more translations than any
        // run can go through.
        {Pattern + "PHASE_1\nCELL 1e6 5 5 90 90 90\nSPGR P 1\nATOM Ni1 Ni 0 0 0 0.3 1.0\n"
                   "ATOM Ni2 Ni 0.5 0 0 0.3 1.0\nSUPCEL 1 1 1 N\n",
         "more lattice translations than the program can go through"},
    };
    for (const auto& c : cases) {
        const auto before = Folder_Files();
        std::string console;
        EXPECT_EQ(Run_Pdf(c.qkf, &console), 1) << c.qkf;
        EXPECT_NE(console.find(c.message), std::string::npos) << c.qkf << "\n" << console;
        auto after = Folder_Files();
        after["job.qkf"] = before.at("job.qkf");
        EXPECT_EQ(after, before) << c.qkf;
    }
    // A step as large as the range is a curve of its two ends.
    std::string console;
    EXPECT_EQ(Run_Pdf("PATTERN_1\nJOBTYPE X-rays\nPDF_RANGE 0.5 5.5 6.0\n" + Phase, &console), 0)
        << console;
}

// Every numeric keyword of the pattern and phase blocks, with each value that no run can use.
TEST(Paircurve_Failed_Runs, NumbersThatCannotBeUsedAreRefusedAtReading) {
    const std::vector<std::string> bad = {"NaN", "Inf", "-Inf", "1e400"};
    const std::vector<std::string> pattern_lines = {"PDF_RANGE @ 0.01 6.0",
                                                    "PDF_RANGE 0.5 @ 6.0",
                                                    "PDF_RANGE 0.5 0.01 @",
                                                    "SCALE_FACTOR @",
                                                    "DAMP @",
                                                    "BROAD @",
                                                    "QMAX @",
                                                    "MODIF 0.95 @ 0",
                                                    "PATTERN_1 @"};
    const std::vector<std::string> phase_lines = {"DNS @", "RCUT @", "SRATIO @", "DELTAS 0 @",
                                                  "PHASE_1 @"};
    console_test::Scratch_Directory dir("try.v2/job.d");
    auto refused = [](const std::string& qkf, const std::string& label) {
        std::string console;
        EXPECT_EQ(Run_Pdf(qkf, &console), 1) << label << "\n" << console;
        EXPECT_NE(console.find("of file job.qkf is not a finite number"), std::string::npos)
            << label << "\n"
            << console;
        for (const auto& [name, bytes] : Folder_Files()) EXPECT_EQ(name, "job.qkf") << label;
    };
    auto with = [](std::string line, const std::string& v) {
        line.replace(line.find('@'), 1, v);
        return line;
    };
    for (const std::string& line : pattern_lines)
        for (const std::string& v : bad) {
            const std::string l = with(line, v);
            const bool opens = l.rfind("PATTERN_1", 0) == 0;
            refused((opens ? l + "\nJOBTYPE X-rays\n" : Pattern + l + "\n") + Phase, l);
        }
    for (const std::string& line : phase_lines)
        for (const std::string& v : bad) {
            const std::string l = with(line, v);
            const bool opens = l.rfind("PHASE_1", 0) == 0;
            refused(Pattern +
                        (opens ? l + "\n" + Phase.substr(Phase.find('\n') + 1) : Phase + l + "\n"),
                    l);
        }
    for (const std::string v : {"2147483648", "-2147483649"})
        refused(Pattern + Phase.substr(0, Phase.find("SUPCEL")) + "SUPCEL 1 " + v + " 1 N\n", v);
}

// The program calculates curves only: a PDFGETFILE keyword gets a warning that its file is not
// read, whether it exists or not, and the comparison file's observed column says that it holds
// the calculation.
TEST(Paircurve_Observed, TheObservedFileIsNotReadAndTheRunSaysSo) {
    console_test::Scratch_Directory dir("try.v2/job.d");
    std::string console;
    ASSERT_EQ(Run_Pdf(Pattern + "PDFGETFILE obs.dat\n" + Phase, &console), 0) << console;
    const std::string warning =
        " => Warning! The observed PDF file 'obs.dat' (PDFGETFILE) is not read: this program "
        "calculates the PDF only";
    EXPECT_NE(console.find(warning), std::string::npos) << console;
    EXPECT_NE(Read_File("job_pdf.out").find(warning), std::string::npos);
    EXPECT_EQ(Read_File("job_pdf.out").find("are taken from"), std::string::npos);
    const std::string prf = Read_File("job.prf");
    EXPECT_NE(prf.find("# R           Gobs(R)=Gcalc Sigma(Gobs)    Gcalc(R)"), std::string::npos);
}

// A value with which no curve can be made stops the run after a good one with status 1, naming
// the lines that made it so, and leaves every output as it was.
TEST(Paircurve_Failed_Runs, AValueNoCurveCanBeMadeWithIsNamedWithItsLines) {
    console_test::Scratch_Directory dir("try.v2/job.d");
    ASSERT_EQ(Run_Pdf(Pattern + Phase), 0);
    const std::string atom = "ATOM Ni1 Ni 0 0 0 0.3 1.0";
    const auto with = [](std::string text, const std::string& from, const std::string& to) {
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const std::string two = Pattern + Phase + "PHASE_2\nCELL 3.4e38 3.524 3.524 90 90 90\n" +
                            "SPGR F m -3 m\nATOM Ni2 Ni 0 0 0 0.3 1.0\n";
    const struct {
        std::string qkf;
        std::vector<std::string> said;
    } cases[] = {
        // Rmin above Rmax leaves the grid without a point.
        {with(Pattern, "0.5 0.01 6.0", "100 0.01 6.0") + Phase,
         {"holds no point (Rmax below Rmin)\n    line 3 of job.qkf: PDF_RANGE 100 0.01 6.0"}},
        {with(Pattern + Phase, "SUPCEL 1 1 1 N", "SUPCEL 1 2147483647 1 N"),
         {"at most 1023 can be paired\n    line 8 of job.qkf: SUPCEL 1 2147483647 1 N"}},
        // A symbol whose digits name no rotation.
        {with(Pattern + Phase, "SPGR F m -3 m", "SPGR F m 1e4 m"),
         {"could not be built", "\n    line 6 of job.qkf: SPGR F m 1e4 m"}},
        // The cell of a later phase, which gives no curve but is listed.
        {two,
         {"The cell of phase 2 has a metric single precision cannot hold",
          "\n    line 10 of job.qkf: CELL 3.4e38 3.524 3.524 90 90 90"}},
        // A width of pairs beyond single precision: the atom's line and the lines of the
        // pattern and the phase that widen its pairs.
        {Pattern + "BROAD 3.4e38\n" + Phase,
         {"The pairs of atom Ni1 of phase 1 get a width beyond single precision",
          "\n    line 8 of job.qkf: ATOM Ni1 Ni 0 0 0 0.3 1.0",
          "\n    line 4 of job.qkf: BROAD 3.4e38"}},
        // A width so narrow that its Gaussian has no finite height.
        {Pattern + Phase + "RCUT 5\nSRATIO 1e-39\n",
         {"too narrow for a Gaussian of finite height",
          "\n    line 7 of job.qkf: ATOM Ni1 Ni 0 0 0 0.3 1.0",
          "\n    line 10 of job.qkf: SRATIO 1e-39"}},
        // Two atoms, the second with an anisotropic line that no width can come of.
        {with(Pattern + Phase, atom,
              atom + "\nATOM Ni2 Ni 0.5 0.5 0.5 0.3 1.0\nU_IJ 3.4e38 0.01 0.01 0 0 0"),
         {"The pairs of atoms", "\n    line 9 of job.qkf: U_IJ 3.4e38 0.01 0.01 0 0 0"}},
        // An occupancy that gives no finite number of atoms in the cell (the formula's count
        // was Infinity), and one whose peaks sum beyond single precision.
        {with(Pattern + Phase, atom, atom + "\nATOM Ni2 Ni 0.5 0.5 0.5 0.3 3.4e38"),
         {"The occupancy of atom Ni2 of phase 1, scaled so that the first atom's is its "
          "multiplicity over the group's, gives no finite number of atoms in the cell",
          "\n    line 8 of job.qkf: ATOM Ni2 Ni 0.5 0.5 0.5 0.3 3.4e38"}},
        {with(Pattern + Phase, atom, atom + "\nATOM Ni2 Ni 0.5 0.5 0.5 0.3 1e30"),
         {"the occupancy of atom Ni2 is far beyond one",
          "\n    line 8 of job.qkf: ATOM Ni2 Ni 0.5 0.5 0.5 0.3 1e30"}},
        // A scale and a density that single precision cannot carry through the curve.
        {Pattern + "SCALE_FACTOR 3.4e38\n" + Phase,
         {"The curve of phase 1 has values beyond single precision",
          "\n    line 4 of job.qkf: SCALE_FACTOR 3.4e38"}},
        {Pattern + "QMAX 25\n" + Phase + "DNS 3.4e38\n",
         {"The curve of phase 1 has values beyond single precision",
          "\n    line 4 of job.qkf: QMAX 25", "\n    line 10 of job.qkf: DNS 3.4e38"}},
    };
    for (const auto& c : cases) {
        const auto before = Folder_Files();
        std::string console;
        EXPECT_EQ(Run_Pdf(c.qkf, &console), 1) << c.qkf;
        for (const std::string& said : c.said)
            EXPECT_NE(console.find(said), std::string::npos) << c.qkf << "\n" << console;
        auto after = Folder_Files();
        after["job.qkf"] = before.at("job.qkf");
        EXPECT_EQ(after, before) << c.qkf;
    }
}

}  // namespace
