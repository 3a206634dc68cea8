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
        // A step of 0 makes no grid, and a range beyond the report's fields cannot be written.
        {"PATTERN_1\nJOBTYPE X-rays\nPDF_RANGE 0.5 0 1e6\n" + Phase,
         "The step of PDF_RANGE in line 3 of file job.qkf must be above 0"},
        {"PATTERN_1\nJOBTYPE X-rays\nPDF_RANGE 0.5 0.01 1e6\n" + Phase,
         "The values of PDF_RANGE in line 3 of file job.qkf are beyond what the output field "
         "(3f8.3) can hold"},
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

}  // namespace
