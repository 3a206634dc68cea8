// The .smb file wirrevo opens is read as irrevo reads it: a job written with tabs for blanks
// (which irrevo runs to its end) gives the window irrevo's values, and so does the same job
// written otherwise; a damaged number, a binary file or one that holds no job is refused naming
// the file (and the line).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "irrevo.h"
#include "numerics/fixed_text.h"
#include "numerics/strings_words.h"
#include "smb_file.h"
#include "support/console_files.h"
#include "support/window_readers.h"

namespace {

namespace wr = window_readers;

std::string F(float v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.7g", static_cast<double>(v));
    return b;
}

std::string Trim(const std::string& text) {
    return std::string(quarnel::Trimmed_Both(text));
}

std::string Atom(const std::string& label, float x, float y, float z) {
    return "atom " + label + " " + F(x) + " " + F(y) + " " + F(z) + "\n";
}

wr::Reading Window_Reads(const std::string& file) {
    // As the window's Open starts from a cleared job.
    wirrevo::Irreps_Job_Data job;
    wirrevo::Clear_Irreps_Data(job);
    std::vector<std::string> notes;
    wr::Reading r;
    // The file as the window's Open reads it.
    std::string text;
    std::vector<std::string> lines;
    if (!wirrevo::Read_Smb_Text(file, text, lines)) {
        r.said = "File does not exist: " + file;
        return r;
    }
    r.read = wirrevo::Read_Smb_Lines(job, lines, file, notes, r.said);
    if (!r.read) return r;
    // The notes, each shown in a box.
    for (const std::string& note : notes) r.said += note + "\n";
    r.values = "title " + Trim(job.Title) + "\ngroup " +
               Trim(quarnel::Single_Blanks(job.Space_Group_Text)) + "\nkvec " + F(job.K_Vector[0]) +
               " " + F(job.K_Vector[1]) + " " + F(job.K_Vector[2]) + " " + Trim(job.BZ_Label) +
               "\n" + (job.Polar == 0 ? "axial" : "polar") +
               (job.Atoms_In_Cell ? " in the cell" : "") + "\n";
    for (int i = 0; i < job.Atom_Count; ++i) {
        const wirrevo::Irreps_Atom& a = job.Atoms[static_cast<std::size_t>(i)];
        r.values += Atom(Trim(a.label), a.x[0], a.x[1], a.x[2]);
    }
    return r;
}

// irrevo's reading of its input: the lines as it keeps them, the check of the whole input that
// its run makes before any output, and each line's values by its own parsers, in the order and
// by the keywords of its reader.
wr::Reading Console_Reads(const std::string& file) {
    irrevo::Reset_Irrevo();
    wr::Reading r;
    if (!irrevo::Read_Input_Lines(file, r.said) || !r.said.empty()) {
        if (r.said.empty()) r.said = "cannot open " + file;
        return r;
    }
    const std::vector<std::string> lines = irrevo::Input_Lines;
    r.said = irrevo::Check_Irreps_Input(lines, file);
    if (!r.said.empty()) return r;
    std::string title, group, kvec, basis = "polar", atoms;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        const std::string key = irrevo::Input_Keyword(line);
        std::string label, why;
        irrevo::Vec3 x;
        if (key == "TITLE") {
            title = line.size() >= 6 ? Trim(line.substr(5)) : std::string();
        } else if (key == "SPGR") {
            group = irrevo::Space_Group_Symbol(line);
        } else if (key == "GEN") {
            group = irrevo::Generator_Text(line);
        } else if (key == "KVEC") {
            EXPECT_TRUE(irrevo::Parse_KVEC_Line(line, x, label, why)) << why;
            kvec = F(x(1)) + " " + F(x(2)) + " " + F(x(3)) + " " + Trim(label);
        } else if (key == "BASIR") {
            basis = line.find("AXI") != std::string::npos ? "axial" : "polar";
            if (line.find("CEL") != std::string::npos) basis += " in the cell";
        } else if (key == "ATOM") {
            EXPECT_TRUE(irrevo::Parse_Atom_Line(line, label, x, why)) << why;
            atoms += Atom(label, x(1), x(2), x(3));
        } else if (key == "SUBL") {
            int n = 0;
            EXPECT_TRUE(irrevo::Parse_Sublattice_Head(line, label, n, why)) << why;
            for (int m = 1; m <= n; ++m) {
                EXPECT_TRUE(irrevo::Parse_Sublattice_Position(lines[++i], x, why)) << why;
                atoms += Atom(label + "_" + std::to_string(m), x(1), x(2), x(3));
            }
        }
    }
    r.read = true;
    r.values = "title " + title + "\ngroup " + Trim(quarnel::Single_Blanks(group)) + "\nkvec " +
               kvec + "\n" + basis + "\n" + atoms;
    return r;
}

const std::string Atoms_Job =
    "TITLE Fe on two sites\n"
    "SPGR P 21/c\n"
    "KVEC 0.5 0 0.25 GM\n"
    "BASIR AXIAL CEL\n"
    "ATOM Fe1 Fe 0.1 0.2 0.3\n"
    "ATOM Fe2 Fe -0.25 0.5 0\n";

const std::string Sublattice_Job =
    "TITLE Mn on one sublattice\n"
    "GEN x,y,z; -x,-y,-z\n"
    "KVEC 0 0 0.5 Z\n"
    "BASIR\n"
    "SUBL Mn 2\n"
    "At   0 0.5 0\n"
    "At   -0.5 0 0.25\n";

TEST(Wirrevo_Reads_As_Irrevo, TabsReadAsTheBlanksTheyStandFor) {
    wr::Check_Tabs(Window_Reads, "job.smb", Atoms_Job, Console_Reads);
    wr::Check_Tabs(Window_Reads, "job.smb", Sublattice_Job, Console_Reads);
}

// A no-break space, a form feed or a vertical tab reads as irrevo reads it; a NUL or a
// carriage return within a line is refused with the file and the line; a misspelt keyword is
// named with its line and word, or refused with its line.
TEST(Wirrevo_Reads_As_Irrevo, TheOtherBlanksAndTheLineFaultsReadAsIrrevoReadsThem) {
    for (const std::string& job : {Atoms_Job, Sublattice_Job}) {
        wr::Check_Separators(Window_Reads, "job.smb", job, {.console = Console_Reads});
        wr::Check_Line_Faults(Window_Reads, "job.smb", job);
        // A sublattice's positions are read by their columns, their first word none.
        wr::Check_Misspelt(Window_Reads, "job.smb", job,
                           {.keyword_line = [](int, const std::string& line) {
                               return line.rfind("At ", 0) != 0;
                           }});
        wr::Check_Keyword_Ends(Window_Reads, "job.smb", job,
                               {.keyword_line = [](int, const std::string& line) {
                                   return line.rfind("At ", 0) != 0;
                               }});
    }
}

TEST(Wirrevo_Reads_As_Irrevo, TheSameJobWrittenOtherwiseGivesTheWindowIrrevosValues) {
    wr::Check_Alike(Window_Reads, Console_Reads, "job.smb",
                    {Atoms_Job, Sublattice_Job,
                     // Indented lines, comments, lower-case keywords, a coordinate's sign just
                     // after the columns the front end writes ("At" and its blanks).
                     "! my job\n  TITLE  Fe\n\tspgr P -1\n# the vector\nkvec 0.5,0,0 X\nbasir\n"
                     "SUBL Fe 2\nAt -0.5 0 0\n  At   0.25 -0.125 0\n"});
}

TEST(Wirrevo_Reads_As_Irrevo, ADamagedNumberABinaryFileAndAFileOfNoJobAreRefused) {
    std::vector<wr::Refused_Case> cases = wr::Not_A_Job(Atoms_Job);
    cases.push_back({"a decimal comma in k", "TITLE t\nSPGR P -1\nKVEC\t0,5 0 0 X\n", 3});
    cases.push_back({"a decimal comma in a coordinate",
                     "TITLE t\nSPGR P -1\nKVEC 0 0 0 GM\nATOM\tFe\tFe\t0\t0,5\t0\n", 4});
    cases.push_back({"a position whose first word runs past its columns",
                     "TITLE t\nSPGR P -1\nKVEC 0 0 0 GM\nSUBL Mn 1\nAtom0.5 0 0\n", 5});
    cases.push_back({"three letters", "TIT"});
    wr::Check_Refused(Window_Reads, "job.smb", cases);
}

// A job saved with a UTF-8 byte-order mark, and one of its lines padded to 100 000 characters:
// read as irrevo reads them, the mark as no text, the long line refused naming the file and line.
TEST(Wirrevo_Reads_As_Irrevo, A_Byte_Order_Mark_And_A_Long_Line_Read_As_Irrevo_Reads_Them) {
    for (const std::string& job : {Atoms_Job, Sublattice_Job})
        wr::Check_Mark_And_Long_Line(Window_Reads, "job.smb", job, {.console = Console_Reads});
}

}  // namespace

namespace {

// The window refuses a line longer than irrevo's reader takes, and takes the longest it takes.
TEST(Wirrevo_Reads_As_Irrevo, TheLongestLineIsIrrevos) {
    EXPECT_EQ(wirrevo::Smb_Line_Length, irrevo::Input_Line_Length);
}

}  // namespace
