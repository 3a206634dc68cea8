// Every numeric field of difrago's job file in one table: the structure (cell, atoms) and the
// program's keywords (the wavelength, UVWX, the pattern's range, the background, the sizes, the
// random box, the super-cell). Each damaged form of a number is refused with the file and the
// line (the job in the window stays as it was and no file changes); each valid form is read as
// its plain value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "powder_job.h"
#include "support/number_inventory_window.h"
#include "support/tab_words.h"

namespace {

namespace inv = number_inventory;
using difrago::Powder_Job;
using inv::Field;

// Reads the job file as the window's Open does: status 1 when the reader refused it, with what
// its message box said.
inv::Outcome Read_Job() {
    return inv::Boxed_Run([] {
        Powder_Job = difrago::Powder_Job_Record{};
        difrago::Set_Default_Job();
        Powder_Job.Code = "job";
        Powder_Job.Input_File = "job.qkf";
        difrago::Read_Job_File();
        return Powder_Job.Command_State == 0 ? 0 : 1;
    });
}

// Reads the job file, then calculates its pattern as Pattern Calculation does: status 1 when
// either refused it, and the pattern file and listing are the run's outputs.
inv::Outcome Read_And_Calculate() {
    return inv::Boxed_Run([] {
        Powder_Job = difrago::Powder_Job_Record{};
        difrago::Set_Default_Job();
        Powder_Job.Code = "job";
        Powder_Job.Input_File = "job.qkf";
        difrago::Read_Job_File();
        if (Powder_Job.Command_State != 0) return 1;
        // The pattern file's name as the form gives it to a job without POWFILE.
        Powder_Job.Output_File = "job_powcalc.dat";
        difrago::Set_Supercell_Seed(17);
        return difrago::Calculate_Powder_Pattern() ? 0 : 1;
    });
}

const char* const Inventory_Job =
    "TITLE inventory\nCell 3.9 3.9 3.9 90 90 90\nSpgr P m -3 m\nJOBTYPE xrays\n"
    "LAMBDA 1.5406\nUVWX 0.1 -0.1 0.2 0.01\nPATTERN 5 0.025 90\nBACKGD 55\n"
    "SIZE_LG 1000 2000\nRANDOMB 0.3\nSUPCEL 2 2 2 N\nAtom Sr Sr 0.5 0.5 0.5 0.44 1.0\n";

// Every field at the largest and smallest values the reader takes and just beyond: a job that is
// read and calculated writes its pattern file and listing whole (no asterisks, no NaN), and one
// refused, by the reader or by the calculation, names the line of the field and writes nothing.
TEST(Difrago_Number_Inventory, EveryFieldAtItsExtremesEndsWellOrIsRefused) {
    inv::Program p;
    p.job = {{"job.qkf", Inventory_Job}};
    p.run = Read_And_Calculate;
    const std::vector<Field> fields = {
        {"job.qkf", "Cell {} 3.9 3.9 90 90 90", "3.9"},
        {"job.qkf", "Cell 3.9 3.9 3.9 {} 90 90", "90"},
        {"job.qkf", "Atom Sr Sr 0.5 {} 0.5 0.44 1.0", "0.5"},
        {"job.qkf", "Atom Sr Sr 0.5 0.5 0.5 {} 1.0", "0.44"},
        {"job.qkf", "Atom Sr Sr 0.5 0.5 0.5 0.44 {}", "1.0"},
        {"job.qkf", "LAMBDA {}", "1.5406"},
        {"job.qkf", "UVWX {} -0.1 0.2 0.01", "0.1"},
        {"job.qkf", "UVWX 0.1 -0.1 0.2 {}", "0.01"},
        {"job.qkf", "PATTERN {} 0.025 90", "5"},
        {"job.qkf", "PATTERN 5 {} 90", "0.025"},
        {"job.qkf", "PATTERN 5 0.025 {}", "90"},
        {"job.qkf", "BACKGD {}", "55"},
        {"job.qkf", "SIZE_LG {} 2000", "1000"},
        {"job.qkf", "RANDOMB {}", "0.3"},
        {"job.qkf", "SUPCEL {} 2 2 N", "2", inv::Integer},
    };
    inv::Check_Extremes(p, fields);
}

TEST(Difrago_Number_Inventory, EveryNumericFieldOfTheJobFileIsReadWholeOrRefused) {
    inv::Program p;
    p.job = {{"job.qkf", Inventory_Job}};
    p.run = Read_Job;
    const auto& c = [] { return Powder_Job.Calc; };
    const auto positive = [](double v) { return v > 0; };
    const std::vector<number_forms::Valid> edges = {
        {"3.9(1)", 3.9, true}, {"3.", 3.0, false}, {"3.9E0", 3.9, false}, {"-.5", -0.5, false}};
    const std::vector<Field> fields = {
        {"job.qkf", "Cell {} 3.9 3.9 90 90 90", "3.9", inv::Uncertainty,
         [] { return Powder_Job.Cell.Lengths(1); }, positive, edges},
        {"job.qkf", "Atom Sr Sr 0.5 {} 0.5 0.44 1.0", "0.5", inv::Uncertainty,
         [] { return Powder_Job.Atoms.Atoms(1).Position(2); }},
        // A wavelength of 0.001 A asks for some 1e13 reflections of this cell, which no
        // calculation takes: the exponent's form at 1 A.
        {"job.qkf",
         "LAMBDA {}",
         "1.5406",
         inv::Plain,
         [&] { return c().Lambda; },
         positive,
         {{"1.5406(1)", 1.5406, true},
          {"-.5", -0.5, false},
          {"-5.000000000000000000e-01", -0.5, false},
          {"1.E0", 1.0, false},
          {".5(12)", 0.5, true}}},
        {"job.qkf", "UVWX 0.1 -0.1 {} 0.01", "0.2", inv::Plain, [&] { return c().W; }},
        {"job.qkf",
         "PATTERN 5 {} 90",
         "0.025",
         inv::Plain,
         [&] { return c().Two_Theta_Step; },
         positive,
         {{".025", 0.025, false}, {"2.5E-2", 0.025, false}, {"0.05", 0.05, false}}},
        {"job.qkf",
         "PATTERN 5 0.025 {}",
         "90",
         inv::Plain,
         [&] { return c().Two_Theta_Max; },
         [](double v) { return v > 5; },
         {{"90.", 90.0, false}, {"1.2E2", 120.0, false}, {"+80", 80.0, false}}},
        {"job.qkf", "BACKGD {}", "55", inv::Plain, [&] { return c().Background; }},
        {"job.qkf", "SIZE_LG {} 2000", "1000", inv::Plain, [&] { return c().Lorentz_Size; },
         positive},
        {"job.qkf", "RANDOMB {}", "0.3", inv::Plain, [] { return Powder_Job.Box_Side; }},
        {"job.qkf", "SUPCEL 2 {} 2 N", "2", inv::Integer},
    };
    inv::Check_Inventory(p, fields);
}

// The job with a keyword on each line whose default differs from its value (neutrons where
// X-rays are the default, a wavelength other than 1.56), read and calculated.
inv::Program Every_Keyword_Job() {
    inv::Program p;
    p.job = {{"job.qkf",
              "TITLE every keyword\nCell 3.9 3.9 3.9 90 90 90\nSpgr P m -3 m\nJOBTYPE neutrons\n"
              "LAMBDA 1.5406\nUVWX 0.1 -0.1 0.2 0.01\nPATTERN 5 0.025 90\nBACKGD 55\n"
              "SIZE_LG 1000 2000\nREFLIST\nAtom Sr Sr 0.5 0.5 0.5 0.44 1.0\n"
              "Atom Ti Ti 0 0 0 0.34 1.0\n"}};
    p.run = Read_And_Calculate;
    return p;
}

// A no-break space, a form feed or a vertical tab between the words of a line reads as the
// blank it stands for (JOBTYPE and a no-break space before xrays, LAMBDA and one before 1.5406,
// were no keywords: a pattern of the radiation and the wavelength of the job before), and a
// NUL or a carriage return within a line is refused with it.
TEST(Difrago_Number_Inventory, NoBreakSpacesFormFeedsAndVerticalTabsReadAsBlanks) {
    tab_words::Check_Separators(Every_Keyword_Job(), {"job.qkf"});
}

TEST(Difrago_Number_Inventory, ANulOrACarriageReturnWithinALineIsRefusedWithItsLine) {
    tab_words::Check_Line_Faults(Every_Keyword_Job(), {"job.qkf"});
}

// A misspelt keyword (JOBTYP xrays), the program's or the structure's, is named in the box of
// the reading and in the listing with its line and word.
TEST(Difrago_Number_Inventory, AMisspeltKeywordIsNamedWithItsLine) {
    tab_words::Check_Misspelt_Keywords(Every_Keyword_Job(), {"job.qkf"}, {.listing = "job.powder"});
}

// A keyword with its first value against it (the blanks after it dropped) or a Unicode space
// after it reads as the keyword and its value, or its line is refused; a control character
// against it is refused with its line.
TEST(Difrago_Number_Inventory, AValueAgainstItsKeywordIsReadWhole) {
    tab_words::Check_Keyword_Ends(Every_Keyword_Job(), {"job.qkf"});
}

// A cell line written after another word is the structure's, as its reader takes it, and is
// not named; the cell's own line after such a line is named as read from it.
TEST(Difrago_Number_Inventory, TheStructuresLinesAreNamedAsItsReaderTakesThem) {
    tab_words::Check_Structure_Lines(Every_Keyword_Job(), "job.qkf", {.listing = "job.powder"});
}

}  // namespace
