// Every numeric field of paircurve's keyword file in one table: the pattern block's keywords,
// the phase block's keywords and its structure (cell, atoms). The keywords keep their defaults
// when their values cannot be read, as the format designs; every other damaged form of a
// number (not finite, a number left after the values, a damaged number of the structure) is
// refused with the file and the line, status 1, every output of the run before left as it was,
// and each valid form is read as its plain value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf_model.h"
#include "support/number_inventory.h"
#include "support/tab_words.h"

namespace {

namespace inv = number_inventory;
using inv::Field;
using paircurve::Job;

inv::Outcome Run_Paircurve() {
    return inv::Console_Run([] { return paircurve::Main_PDF_Calculator({"job"}); }, "\n");
}

// The words that are no numbers, with the forms of an uncertainty that no keyword takes: each
// keeps the keyword's default.
const std::vector<std::string> Unreadable = {
    "1e", "1e-", "-", ".", "0x10", "+-1", "0.1.5", "1..5", "1.5(3)x", "abc", "1.234(5)", ".5(12)"};

const std::string Nickel =
    "PATTERN_1\nJOBTYPE X-rays\nPDF_RANGE 0.5 0.01 6.0\nSCALE_FACTOR 1.0\nDAMP 0.01\n"
    "BROAD 0.01\nQMAX 25\nMODIF 0.95 10.0 0.0\n"
    "PHASE_1 1.0\nCELL 3.524 3.524 3.524 90 90 90\nSPGR F m -3 m\n"
    "ATOM Ni1 Ni 0 0 0 0.3 1.0\nSUPCEL 1 1 1 N\nDNS 8.9\nRCUT 5.0\nSRATIO 1.0\n"
    "DELTAS 0.1 0.2\n";

inv::Program Nickel_Job(const std::string& text = Nickel) {
    inv::Program p;
    p.job = {{"job.qkf", text}};
    p.run = Run_Paircurve;
    return p;
}

// A tab between the words of a line reads as the blank it stands for, in every line of the
// file (JOBTYPE<tab>X-rays was an unknown radiation, PDF_RANGE<tab>... an unknown keyword).
// The nickel job with a title and a pairs file besides.
inv::Program Every_Line_Job() {
    std::string text = Nickel;
    text.replace(text.find("SUPCEL 1 1 1 N"), 14, "SUPCEL 1 1 1 N\nPAIRFILE job_pairs.lst");
    text.replace(text.find("PATTERN_1"), 9, "TITLE nickel at room temperature\nPATTERN_1");
    return Nickel_Job(text);
}

TEST(Paircurve_Number_Inventory, ATabReadsAsTheBlankItStandsFor) {
    tab_words::Check_Tabs(Every_Line_Job(), {"job.qkf"});
}

// So do a no-break space, a form feed and a vertical tab (JOBTYPE and a no-break space left
// the radiation as it was, PDF_RANGE and one gave 1991 points for 551), and a NUL or a carriage
// return within a line is refused with it.
TEST(Paircurve_Number_Inventory, NoBreakSpacesFormFeedsAndVerticalTabsReadAsBlanks) {
    tab_words::Check_Separators(Every_Line_Job(), {"job.qkf"});
}

TEST(Paircurve_Number_Inventory, ANulOrACarriageReturnWithinALineIsRefusedWithItsLine) {
    tab_words::Check_Line_Faults(Every_Line_Job(), {"job.qkf"});
}

// A misspelt keyword, of the program's or of the structure's, is named on the console and in
// the report with its line.
TEST(Paircurve_Number_Inventory, AMisspeltKeywordIsNamedWithItsLine) {
    tab_words::Check_Misspelt_Keywords(Every_Line_Job(), {"job.qkf"}, {.listing = "job_pdf.out"});
}

// A keyword with its first value against it (the blanks after it dropped) or a Unicode space
// after it reads as the keyword and its value, or its line is refused; a control character
// against it is refused with its line.
TEST(Paircurve_Number_Inventory, AValueAgainstItsKeywordIsReadWhole) {
    tab_words::Check_Keyword_Ends(Every_Line_Job(), {"job.qkf"});
}

// A cell line written after another word is the structure's, as its reader takes it, and is
// not named; the cell's own line after such a line is named as read from it.
TEST(Paircurve_Number_Inventory, TheStructuresLinesAreNamedAsItsReaderTakesThem) {
    tab_words::Check_Structure_Lines(Every_Line_Job(), "job.qkf", {.listing = "job_pdf.out"});
}

// The space group's symbol with a long run of blanks between its words, or tabs, gives the
// group of its plain form, where it was cut at 20 columns.
TEST(Paircurve_Number_Inventory, ASymbolWithRunsOfBlanksIsReadWhole) {
    std::vector<std::string> variants;
    for (const std::string written :
         {"SPGR F m -3       m", "SPGR F m -3                   m", "SPGR\tF\tm\t-3\tm"}) {
        std::string text = Nickel;
        text.replace(text.find("SPGR F m -3 m"), 13, written);
        variants.push_back(text);
    }
    tab_words::Check_Same_As_Good(Nickel_Job(), "job.qkf", variants);
}

TEST(Paircurve_Number_Inventory, EveryNumericFieldIsReadWholeOrRefused) {
    inv::Program p = Nickel_Job();
    const auto& pattern = [] { return Job.Patterns[0]; };
    const auto& phase = [] { return Job.Phases[0]; };
    const std::vector<number_forms::Valid> positive = {
        {"1.", 1.0, false}, {"1.5E0", 1.5, false}, {".75", 0.75, false}};
    const std::vector<number_forms::Valid> edges = {{"3.524(2)", 3.524, true},
                                                    {"3.5", 3.5, false},
                                                    {"3.524E0", 3.524, false},
                                                    {"-.5", -0.5, false}};
    const std::vector<Field> fields = {
        {"job.qkf",
         "PDF_RANGE {} 0.01 6.0",
         "0.5",
         inv::Plain,
         [&] { return pattern().Rmin; },
         nullptr,
         {{".5", 0.5, false}, {"1.E0", 1.0, false}, {"0.25", 0.25, false}},
         Unreadable},
        {"job.qkf",
         "PDF_RANGE 0.5 0.01 {}",
         "6.0",
         inv::Plain,
         [&] { return pattern().Rmax; },
         nullptr,
         {{"6.", 6.0, false}, {"5.E0", 5.0, false}, {"+4.5", 4.5, false}},
         Unreadable},
        {"job.qkf", "SCALE_FACTOR {}", "1.0", inv::Plain, [&] { return pattern().Scalef; }, nullptr,
         positive, Unreadable},
        {"job.qkf",
         "DAMP {}",
         "0.01",
         inv::Plain,
         [&] { return pattern().Qdamp; },
         nullptr,
         {},
         Unreadable},
        {"job.qkf",
         "BROAD {}",
         "0.01",
         inv::Plain,
         [&] { return pattern().Qbroad; },
         nullptr,
         {},
         Unreadable},
        {"job.qkf",
         "QMAX {}",
         "25",
         inv::Plain,
         [&] { return pattern().Qmax; },
         nullptr,
         {{"25.", 25.0, false}, {"2.E1", 20.0, false}, {"+30", 30.0, false}},
         Unreadable},
        {"job.qkf",
         "MODIF 0.95 10.0 {}",
         "0.0",
         inv::Plain,
         [&] { return pattern().Modif[2]; },
         nullptr,
         {},
         Unreadable},
        {"job.qkf", "PHASE_1 {}", "1.0", inv::Plain, nullptr, nullptr, positive, Unreadable},
        // A SUPCEL line that cannot be read leaves the phase without a super-cell, which stops
        // the run naming the line.
        {"job.qkf", "SUPCEL 1 {} 1 N", "1", inv::Integer},
        {"job.qkf", "DNS {}", "8.9", inv::Plain, [&] { return phase().Density; }, nullptr, positive,
         Unreadable},
        {"job.qkf", "RCUT {}", "5.0", inv::Plain, [&] { return phase().Rcut; }, nullptr, positive,
         Unreadable},
        {"job.qkf", "SRATIO {}", "1.0", inv::Plain, [&] { return phase().Sratio; }, nullptr,
         positive, Unreadable},
        {"job.qkf",
         "DELTAS 0.1 {}",
         "0.2",
         inv::Plain,
         [&] { return phase().Delta2; },
         nullptr,
         {},
         Unreadable},
        // The structure: a cell or an atom that cannot be read is refused with its line.
        {"job.qkf", "CELL {} 3.524 3.524 90 90 90", "3.524", inv::Uncertainty, nullptr,
         [](double v) { return v > 0; }, edges},
        {"job.qkf", "ATOM Ni1 Ni 0 0 0 {} 1.0", "0.3", inv::Uncertainty},
    };
    inv::Check_Inventory(p, fields);
}

// The numbers of the atom line at the largest and smallest values its reader takes and just
// beyond: a run that ends well writes every field of its curves, its report and its list of
// pairs whole (a B of 1e15 wrote the pairs' widths as asterisks, and its Gaussians reached
// points beyond an int, undefined behaviour), and a B whose pairs have no finite width is
// refused with the atom's line.
TEST(Paircurve_Number_Inventory, TheAtomsNumbersAtTheirExtremesEndWellOrAreRefused) {
    std::string text = Nickel;
    text.replace(text.find("SUPCEL 1 1 1 N"), 14, "SUPCEL 1 1 1 N\nPAIRFILE job_pairs.lst");
    const inv::Program p = Nickel_Job(text);
    std::vector<Field> atom;
    for (const Field& f : inv::Every_Number(p, "job.qkf"))
        if (f.line.rfind("ATOM", 0) == 0) atom.push_back(f);
    inv::Check_Extremes(p, atom);
}

// Two patterns (neutrons, then X-rays) and two phases, the first of four anisotropic atoms
// whose formula the run counts from them: the lines of a job the nickel one
// does not hold, and blocks that are read and reported but give no curve.
const std::string Two_Phases =
    "TITLE  LaMnO3 and nickel, two patterns\n"
    "PATTERN_1 2.0\nJOBTYPE neutrons\nPDF_RANGE 1.0 0.02 6.0\nSCALE_FACTOR 1.5\nDAMP 0.02\n"
    "BROAD 0.005\nQMAX 30\n"
    "PATTERN_2 3.0\nRADIATION X-rays\nPDF_RANGE 1.5 0.05 7.0\nMODIF 0.9 8.0 1.0\n"
    "PHASE_1 0.7\nTITLE LaMnO3\nCELL 5.7327 7.67381 5.53544 90 90 90\nSPGR P n m a\n"
    "ATOM La1 La 0.0482 0.25 -0.00784 0.17 0.5\nU_IJ 0.0030 0.0020 0.0025 0.0 0.0004 0.0\n"
    "ATOM Mn2 Mn 0.0 0.0 0.5 0.18 0.5\nU_IJ 0.0025 0.0022 0.0020 0.0003 -0.0002 0.0001\n"
    "ATOM O3 O 0.48775 0.25 0.07436 0.26 0.5\nU_IJ 0.0040 0.0030 0.0035 0.0 -0.0005 0.0\n"
    "ATOM O4 O 0.3053 0.03865 0.72484 0.30 1.0\n"
    "U_IJ 0.0045 0.0038 0.0030 0.0006 0.0004 -0.0003\n"
    "SUPCEL 1 1 1 N\nRCUT 3.0\nSRATIO 0.8\nDELTAS 0.05 0.1\n"
    "PHASE_2 0.3\nTITLE nickel\nCELL 3.524 3.524 3.524 90 90 90\nSPGR F m -3 m\n"
    "ATOM Ni1 Ni 0 0 0 0.3 1.0\nSUPCEL 2 2 2 N\nDNS 8.9\n";

// Every number of every line of both jobs at the largest and smallest values its reader takes
// and just beyond: a run that ends well writes its listing, its curve, its comparison file and
// its pairs whole and finite (a concentration of 1e4 was "*****", a scale of 1e4 asterisks and
// one of 3.4e38 NaN in the curves, a step of 1e-6 a count of points of asterisks), and a value
// the run cannot be made with is refused naming its line (an r range of no point, a super-cell
// too large, the digits of a symbol, a width no Gaussian can have, a curve beyond single
// precision).
TEST(Paircurve_Number_Inventory, EveryFieldAtItsExtremesEndsWellOrIsRefused) {
    std::string text = Nickel;
    text.replace(text.find("SUPCEL 1 1 1 N"), 14, "SUPCEL 1 1 1 N\nPAIRFILE job_pairs.lst");
    const inv::Program p = Nickel_Job(text);
    inv::Check_Extremes(p, inv::Every_Number(p, "job.qkf"));
    const inv::Program two = Nickel_Job(Two_Phases);
    // SUPCEL takes whole numbers: a real there leaves the line unread, as the format designs
    // (a phase without a super-cell gives no curve, which only the first phase must).
    std::vector<Field> supcel;
    for (const std::string n : {"{} 2 2 N", "2 {} 2 N", "2 2 {} N"})
        supcel.push_back({"job.qkf", "SUPCEL " + n, "2", inv::Integer});
    inv::Check_Extremes(two, inv::Every_Number(two, "job.qkf", inv::Plain, supcel));
}

}  // namespace
