/*
 * Writes one phase's cell, symmetry and atoms as text records for a drawing program, in one of two
 * layouts. The entry function at the end opens the run file, works out where the phase's atoms
 * start in the arrays that the phases share, hands that offset to the writer chosen by Jvi and
 * closes the unit. Both writers only read the shared phase and atom storage and emit each record
 * as they reach it, so the order of their statements is the order of the file.
 */
#include "engine/output/structure_plot.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "engine/io/listing_fields.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"

namespace engine {

namespace rt = quarnel::runtime;

namespace {

constexpr int Sch_Unit = 18;

// The cast matters because isdigit needs a value that fits an unsigned char; a plain char may be
// negative.
bool is_digit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// The lattice letter of the phase: the first character of its symbol that is neither blank nor
// "-".
char lattice_letter(int n) {
    // A symbol "-F d 3 m" gives F, and "r -3 c" gives R because the letter is raised to upper
    // case. A symbol with nothing but blanks and minus signs falls back to P, for which no
    // centring record is written.
    for (char c : Phase_Flags.Space_Group_Symbol(n))
        if (c != ' ' && c != '-') return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return 'P';
}

void schakal(int u, int n, int offset) {
    const auto& pf = Phase_Flags;
    const auto& aa = Atom_Arrays;
    const auto& cell = pf.Phase_Cell(n);
    const auto& spg = pf.Phase_SpaceGroup(n);
    rt::Write_Line(u, "TITL " + quarnel::Padded(pf.Phase_Name(n), 70));
    rt::Write_Line(u, "Remark: " + quarnel::Padded(pf.Space_Group_Symbol(n), 20));
    Write_Listing(u, "(a,6f10.4)", "CELL ", cell.Lengths(1), cell.Lengths(2), cell.Lengths(3),
                  cell.Angles(1), cell.Angles(2), cell.Angles(3));
    for (int a = offset + 1; a <= offset + pf.Nat(n); ++a)
        Write_Listing(u, "(a,1x,a,1x,3f10.5)", "ATOM", quarnel::Padded(aa.Atom_Label(a), 6),
                      aa.xl(a, atom_slot::X), aa.xl(a, atom_slot::Y), aa.xl(a, atom_slot::Z));
    // A phase without its own operator count takes the reduced count of its space group. The cap
    // keeps the loop inside the stored operators.
    const int nsym = std::min(pf.Nsym(n) > 0 ? pf.Nsym(n) : spg.Num_Reduced_Ops,
                              spg.Operators.extent(1));
    for (int i = 1; i <= nsym; ++i) {
        const auto& op = spg.Operators(i);
        std::string line = "SYMM ";
        // Each row takes 24 columns, 12 for the translation and 4 for each of the three rotation
        // terms, so a record is 5 + 72 = 77 characters long.
        for (int r = 1; r <= 3; ++r)
            line += rt::Format_Text("(f12.6,3i4)", op.Translation(r), op.Rotation(r, 1),
                                    op.Rotation(r, 2), op.Rotation(r, 3));
        rt::Write_Line(u, line);
    }
    if (pf.Cen(n) == 2) rt::Write_Line(u, "DUPL  1-X,1-Y,1-Z");
    const char* A = "X, 1/2+Y, 1/2+Z    ";
    const char* B = "1/2+X, Y, 1/2+Z    ";
    const char* C = "1/2+X, 1/2+Y, Z    ";
    // The centring translations become duplication records. F needs all three face centrings, R
    // the two translations of the hexagonal axes, and P adds nothing.
    switch (lattice_letter(n)) {
        case 'A': rt::Write_Line(u, std::string("DUPL ") + A); break;
        case 'B': rt::Write_Line(u, std::string("DUPL ") + B); break;
        case 'C': rt::Write_Line(u, std::string("DUPL ") + C); break;
        case 'I': rt::Write_Line(u, "DUPL 1/2+X, 1/2+Y, 1/2+Z"); break;
        case 'R':
            rt::Write_Line(u, "DUPL 1/3+X, 2/3+Y, 2/3+Z");
            rt::Write_Line(u, "DUPL 2/3+X, 1/3+Y, 1/3+Z");
            break;
        case 'F':
            for (const char* t : {A, B, C}) rt::Write_Line(u, std::string("DUPL ") + t);
            break;
        default: break;
    }
    rt::Write_Line(u, "BOX    0.05  0.05  0.05");
    rt::Write_Line(u, "ADD");
    rt::Write_Line(u, "END");
}

void struplo(int u, int n, int offset) {
    const auto& pf = Phase_Flags;
    const auto& aa = Atom_Arrays;
    const auto& cell = pf.Phase_Cell(n);
    // The title ends with the phase's own lattice letter.
    rt::Write_Line(u, "TITL " + quarnel::Padded(pf.Phase_Name(n), 70) + "   " +
                          std::string(1, lattice_letter(n)));
    Write_Listing(u, "(a,6f10.4)", "CELL ", cell.Lengths(1), cell.Lengths(2), cell.Lengths(3),
                  cell.Angles(1), cell.Angles(2), cell.Angles(3));
    rt::Write_Line(u, "SPGR " + quarnel::Padded(pf.Space_Group_Symbol(n), 20));
    for (const char* r : {"FORM 4", "VIEW 1 0 0", "XYZR  -0.2 1.2 -0.2 1.2 -0.20 1.20",
                          "OCTA 90 10 2.1 0.1", "TETR 109 10 1.7 0.36", "SHAD -1 ",
                          "BZRR 3.25 !Put here the correct information", "PARA 1 1 1 1 1 1 1 3.3",
                          "END"})
        rt::Write_Line(u, r);
    for (int a = offset + 1; a <= offset + pf.Nat(n); ++a) {
        // Padding to four columns lets label[1] and label[2] be read even for a one-letter label.
        // "O12" splits into "O" and "12 ", "Fe1" into "Fe" and "1 ", and a bare "Fe" gets the
        // number " 1". Element, blank and number fill five columns in each case, so the
        // coordinates line up.
        const std::string label = quarnel::Padded(aa.Atom_Label(a), 4);
        std::string element, number;
        if (is_digit(label[1])) {
            element = label.substr(0, 1);
            number = label.substr(1, 3);
        } else {
            element = label.substr(0, 2);
            number = is_digit(label[2]) ? label.substr(2, 2) : std::string(" 1");
        }
        Write_Listing(u, "(a,1x,a,3f10.5)", element, number, aa.xl(a, atom_slot::X),
                      aa.xl(a, atom_slot::Y), aa.xl(a, atom_slot::Z));
    }
}

}  // namespace

void Write_Structure_Plot_Input(int n) {
    Open_Run_File(15, 1, n);
    // The error flag is shared, so it is cleared once reported; left set, it could be taken for a
    // failure of a later step.
    if (Engine_Error) {
        Write_Message(Engine_Error_Text);
        Engine_Error = false;
        return;
    }
    int offset = 0;
    // With 5 atoms in phase 1 and 3 in phase 2, phase 2 gets offset 5 and its writer reads atoms 6
    // to 8.
    for (int k = 1; k < n; ++k) offset += Phase_Flags.Nat(k);
    if (Phase_Flags.Jvi(n) == 1) schakal(Sch_Unit, n, offset);
    if (Phase_Flags.Jvi(n) == 2) struplo(Sch_Unit, n, offset);
    rt::Close_Unit(Sch_Unit);
}

}  // namespace engine
