// The keyword file wvaloria opens, in one table: tabs read as the blanks they stand for, with
// the values valoria takes from the same file (its distances, its tolerance, its lists and
// switches); a binary file or one that holds no job is refused naming the file.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bv_job.h"
#include "formats/formats_loader.h"
#include "numerics/strings_core.h"
#include "numerics/strings_numbers.h"
#include "support/console_files.h"
#include "support/window_readers.h"
#include "valoria.h"

namespace {

namespace wr = window_readers;
using wvaloria::BV_Job;

std::string F(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.5g", v);
    return b;
}

// The numbers of a field's text, as the window's form gives them to valoria.
std::string Numbers(const std::string& text) {
    std::string out;
    for (const std::string& w : quarnel::Blank_Words(text)) {
        double v = 0;
        out += " " + (quarnel::Read_Number(w, v) ? F(v) : w);
    }
    return out;
}

wr::Reading Window_Reads(const std::string& file) {
    BV_Job = wvaloria::BV_Job_Record{};
    wvaloria::Reset_BV_Job();
    wvaloria::Take_Job_Name(file);
    wr::Reading r;
    r.read = wvaloria::Read_BV_Job_Lines(r.said);
    const auto& j = BV_Job;
    // The lines not read, which the window shows in a box.
    if (r.read)
        for (const std::string& line : j.Unread_Lines) r.said += line + "\n";
    // valoria takes its title upper-cased.
    r.values = "title " + quarnel::Upper_Case(quarnel::Trimmed_Both(j.Title)) + "\ndmax" +
               Numbers(j.Dmax_Text) + "\ntolerance" + Numbers(j.Tolerance_Text) + "\natoms " +
               std::to_string(j.Atom_Count) + "\nparameters " + std::to_string(j.BV_Param_Count) +
               "\ncommands " + std::to_string(j.QVS_Command_Count) + "\nswitches " +
               (j.Distances_Output ? "d" : "") + (j.Restraints_Output ? "r" : "") +
               (j.Soft_BVS ? "s" : "") + "\n";
    return r;
}

// valoria's own reading of the same file: the structure, then its keywords.
wr::Reading Console_Reads(const std::string& file) {
    auto& s = valoria::Settings;
    s = valoria::Valoria_Settings{};
    s.code = file.substr(0, file.rfind('.'));
    auto& st = valoria::Structure;
    st = valoria::Valoria_Structure{};
    wr::Reading r;
    quarnel::Load_Crystal_Structure(file, st.cell, st.group, st.atoms, "QKF", std::nullopt, nullptr,
                                    &st.lines);
    if (quarnel::Format_Error) {
        r.said = quarnel::Format_Error_Text;
        return r;
    }
    r.read = valoria::Read_Valoria_Keywords(st.lines, r.said);
    r.values = "title " + std::string(quarnel::Trimmed_Both(s.title)) + "\ndmax " + F(s.dmax) +
               " " + F(s.dangl) + "\ntolerance " + F(s.tolerance) + "\natoms " +
               std::to_string(st.atoms.Atom_Count) + "\nparameters " +
               std::to_string(s.bvpar_lines.size()) + "\ncommands " +
               std::to_string(s.qvs_commands.size()) + "\nswitches " + (s.distances ? "d" : "") +
               (s.restraints ? "r" : "") + (s.soft ? "s" : "") + "\n";
    return r;
}

const std::string Job =
    "Title rutile job\nCell 4.5937 4.5937 2.9587 90 90 90\nSpgr P 42/m n m\n"
    "Atom Ti Ti4+ 0 0 0 0.5\nAtom O O2- 0.3048 0.3048 0 0.5\nDMAX 3.2 2.8\nTOL 25\n"
    "BVPAR Ti4+ O2- 1.815 0.37\nQVS_CMD bond Ti O 1.8 2.1\nDISTANCES\nRESTRAINTS\nSOFTBVS\n";

// The job saved with a UTF-8 byte-order mark, and its first, middle and last lines each
// padded to 100 000 characters: read as valoria reads them.
TEST(Wvaloria_Window_Reads, A_Byte_Order_Mark_And_A_Long_Line_Read_As_Valoria_Reads_Them) {
    wr::Check_Mark_And_Long_Line(Window_Reads, "job.qkf", Job, {.console = Console_Reads});
}

TEST(Wvaloria_Window_Reads, TheKeywordFileAsValoriaReadsIt) {
    wr::Check_Tabs(Window_Reads, "job.qkf", Job, Console_Reads);
    wr::Check_Refused(Window_Reads, "job.qkf", wr::Not_A_Job(Job));
}

// A no-break space, a form feed or a vertical tab reads as valoria reads it; a NUL or a carriage
// return within a line is refused with the file and the line; a misspelt keyword is named with
// its line and word.
TEST(Wvaloria_Window_Reads, TheKeywordFileHoldsTheLineRules) {
    wr::Check_Separators(Window_Reads, "job.qkf", Job, {.console = Console_Reads});
    wr::Check_Line_Faults(Window_Reads, "job.qkf", Job);
    wr::Check_Misspelt(Window_Reads, "job.qkf", Job);
    wr::Check_Keyword_Ends(Window_Reads, "job.qkf", Job);
}

}  // namespace
