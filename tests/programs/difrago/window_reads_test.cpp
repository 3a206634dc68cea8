// The job file difrago opens, in one table: tabs read as the blanks they stand for; a binary
// file or one that holds no job is refused naming the file.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "powder_job.h"
#include "support/console_files.h"
#include "support/window_readers.h"
#include "winkit/winkit.h"

namespace {

namespace wr = window_readers;
using difrago::Powder_Job;

std::string F(float v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.7g", static_cast<double>(v));
    return b;
}

wr::Reading Job_Read(const std::string& file) {
    Powder_Job = difrago::Powder_Job_Record{};
    difrago::Set_Default_Job();
    Powder_Job.Code = "job";
    Powder_Job.Input_File = file;
    wr::Reading r;
    winkit::Set_Message_Box_Responder([&r](const winkit::Message_Box& b) {
        r.said += b.text + "\n";
        return 1;
    });
    difrago::Read_Job_File();
    winkit::Set_Message_Box_Responder(nullptr);
    r.read = Powder_Job.Command_State == 0;
    const auto& c = Powder_Job.Calc;
    const auto& cell = Powder_Job.Cell;
    r.values = "title " + c.Title + "\nradiation " + std::to_string(c.Radiation) + " " +
               F(c.Lambda) + "\nuvwx " + F(c.U) + " " + F(c.V) + " " + F(c.W) + " " + F(c.X) +
               "\npattern " + F(c.Two_Theta_Min) + " " + F(c.Two_Theta_Step) + " " +
               F(c.Two_Theta_Max) + "\nbackground " + F(c.Background) + "\nsizes " +
               F(c.Lorentz_Size) + " " + F(c.Gauss_Size) + "\ncell " + F(cell.Lengths(1)) + " " +
               F(cell.Lengths(2)) + " " + F(cell.Lengths(3)) + " " + F(cell.Angles(1)) + " " +
               F(cell.Angles(2)) + " " + F(cell.Angles(3)) + "\ngroup " +
               Powder_Job.Group.HM_Symbol + "\natoms " +
               std::to_string(Powder_Job.Atoms.Atom_Count) + "\n";
    for (int i = 1; i <= Powder_Job.Atoms.Atom_Count; ++i) {
        const auto& a = Powder_Job.Atoms.Atoms(i);
        r.values += a.Label + " " + F(a.Position(1)) + " " + F(a.Position(2)) + " " +
                    F(a.Position(3)) + " " + F(a.Biso) + " " + F(a.Occ) + "\n";
    }
    return r;
}

const std::string Job =
    "TITLE a strontium job\nCell 3.9 3.9 3.9 90 90 90\nSpgr P m -3 m\nJOBTYPE xrays\n"
    "LAMBDA 1.5406\nUVWX 0.1 -0.1 0.2 0.01\nPATTERN 5 0.025 90\nBACKGD 55\n"
    "SIZE_LG 1000 2000\nAtom Sr Sr 0.5 0.5 0.5 0.44 1.0\nAtom Ti Ti 0 0 0 0.3 1.0\n";

TEST(Difrago_Window_Reads, TheJobFile) {
    wr::Check_Tabs(Job_Read, "job.qkf", Job);
    wr::Check_Refused(Job_Read, "job.qkf", wr::Not_A_Job(Job));
}

// A no-break space, a form feed or a vertical tab reads as a blank; a NUL or a carriage return
// within a line is refused with the file and the line; a misspelt keyword is named with its
// line and word.
TEST(Difrago_Window_Reads, TheJobFileHoldsTheLineRules) {
    wr::Check_Separators(Job_Read, "job.qkf", Job);
    wr::Check_Line_Faults(Job_Read, "job.qkf", Job);
    wr::Check_Misspelt(Job_Read, "job.qkf", Job);
    wr::Check_Keyword_Ends(Job_Read, "job.qkf", Job);
}

// The job file saved with a UTF-8 byte-order mark reads as without it; a line padded to 100 000
// characters reads as the short one, or is refused naming the file and the line.
TEST(Difrago_Window_Reads, A_Byte_Order_Mark_And_A_Long_Line) {
    wr::Check_Mark_And_Long_Line(Job_Read, "job.qkf", Job);
}

}  // namespace
