// The molecule conversion: each molecule with a frame is placed by its three points, converted
// into all four descriptions, listed and written as rigid-body blocks; one without a frame is
// only converted and listed.
#include <cmath>
#include <string>

#include "crystal/cell_files.h"
#include "frontend/console_io.h"
#include "geometry/geometry_core.h"
#include "geometry/geometry_orientation.h"
#include "molecules/molecule_frames.h"
#include "molecules/molecule_listing.h"
#include "molecules/molecule_zmatrix.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "rigidor.h"

namespace rigidor {

namespace rt = quarnel::runtime;
using quarnel::Molecule_Record;
using quarnel::frontend::Console_Line;

namespace {

void Fragment(std::string_view line) {
    rt::Write_Line(Output_Unit, line);
}

std::string Free_Form(std::string_view text, int i) {
    return " " + std::string(text) + " " + std::to_string(i);
}

// Whether every number of the record that a listing or a block writes is finite.
bool Finite_Record(const Molecule_Record& m) {
    bool finite = true;
    const auto hold = [&](float v) { finite = finite && std::isfinite(v); };
    for (int k = 1; k <= 3; ++k) {
        hold(m.Centre(k));
        hold(m.Orientation(k));
        for (int j = 1; j <= 3; ++j) hold(m.Euler_Matrix(k, j));
    }
    // Only the atoms in use are tested; storage past N_Atoms is never written out.
    for (int i = 1; i <= m.N_Atoms; ++i) {
        for (int k = 1; k <= 3; ++k) hold(m.Atom_Coordinates(k, i));
        hold(m.Biso(i));
        hold(m.Occ(i));
    }
    return finite;
}

// A conversion that gave a number that is not finite (atoms, a cell or a frame that single
// precision cannot carry through it): the molecule is refused, where its listing and blocks
// would hold NaN or Infinity.
bool Refuse_Not_Finite(int i) {
    Console_Line(rt::Format_Text("(a,i2,a)", " => ERROR for Molecule #", i,
                                 ": its conversion gives numbers that are not finite"));
    Console_Line("   " + Molecule_Place(i));
    return false;
}

// Returns nothing, so a molecule without a frame has no influence on the result of the run. Its
// own record serves as the fractional description.
void Convert_Without_Frame(int i) {
    Converter_State& s = State;
    Molecule_Record& mol = s.Molecules(i);
    Console_Line(Free_Form(" => No XYZ_Frame instruction has been given for molecule #", i));
    // Runs stop before the conversion when no cell was accepted.
    Console_Line(Free_Form(" => Transformation to Z-matrix of molecule #", i));
    // Cleared before each conversion, so that the error state tells only of the call that follows.
    quarnel::Clear_Molecule_Error();
    quarnel::Fractional_to_Cartesian(mol, s.Crystal_Cell, &s.Mol_Cartesian);
    quarnel::Clear_Molecule_Error();
    quarnel::Fractional_to_Zmatrix(mol, s.Crystal_Cell, &s.Mol_Zmatrix);
    s.Mol_Fractional = mol;
    quarnel::List_Molecule(s.Mol_Fractional, Output_Unit);
    quarnel::List_Molecule(s.Mol_Cartesian, Output_Unit);
    quarnel::List_Molecule(s.Mol_Zmatrix, Output_Unit);
}

// One conversion with the error state cleared first; the failure index and message when it
// fails.
template <class Call>
void Convert(Call call, int index, int& failed, std::string& failure) {
    // Since each call clears the error state, the global flag ends up describing the last
    // conversion alone. The index and text kept here preserve an earlier failure; a later success
    // leaves them as they are, a later failure replaces them.
    quarnel::Clear_Molecule_Error();
    call();
    if (!quarnel::Molecule_Error) return;
    failed = index;
    failure = std::string(quarnel::Trimmed(quarnel::Molecule_Error_Text));
}

// False when the molecule could not be placed or converted.
bool Convert_With_Frame(int i) {
    Converter_State& s = State;
    Molecule_Record& mol = s.Molecules(i);
    const quarnel::Cell_Type& cell = s.Crystal_Cell;
    float phi = 0, theta = 0, chi = 0;
    quarnel::Mat3 frame{};
    quarnel::Clear_Geometry_Error();
    quarnel::Calc_Frame_Angles(s.XYZ_Frame_P1(i), s.XYZ_Frame_P2(i), s.XYZ_Frame_P3(i),
                               cell.Cr_Orth_cel, phi, theta, chi, &frame, "D");
    if (quarnel::Geometry_Error) {
        // Coinciding or collinear points span no frame: the molecule gets no rigid body.
        const std::string text = rt::Format_Text("(a,i2,a)", " => ERROR for Molecule #", i,
                                                 ": the xyz_frame points coincide or lie on one "
                                                 "line, no rigid body is written");
        Fragment("");
        Fragment(text);
        Console_Line(text);
        return false;
    }
    Fragment("");
    rt::Write_Formatted(Output_Unit, "(a,i2)", " => INPUT MOLECULE #", i);
    Fragment("  Conversion of Fractional coordinates to internal coordinates given P1,P2,P3");
    Fragment("  z//P1-P3, x within the plane (P1-P3,P2-P3), y completes the direct frame ");
    Fragment("");
    Fragment(
        " => Euler Matrix (get_euler_from_fract)                      Input Points       "
        "               Fractional to Cartesian");
    // Row k of the table pairs row k of the frame matrix with point k and row k of the cell's
    // matrix, nine numbers in all.
    const std::array<const quarnel::Vec3*, 3> points{&s.XYZ_Frame_P1(i), &s.XYZ_Frame_P2(i),
                                                     &s.XYZ_Frame_P3(i)};
    for (int k = 1; k <= 3; ++k)
        rt::Write_Formatted_Whole(Output_Unit, "(3(10x,3f10.5))", frame(k, 1), frame(k, 2),
                                  frame(k, 3), *points[k - 1], cell.Cr_Orth_cel(k, 1),
                                  cell.Cr_Orth_cel(k, 2), cell.Cr_Orth_cel(k, 3));
    // The order phi, theta, chi is the one the block writer relies on. Orientation, centre and
    // matrix have to be set before the conversions, which start from this record and copy it.
    mol.Orientation = {phi, theta, chi};
    // The third point is the origin of the molecular frame.
    mol.Centre = s.XYZ_Frame_P3(i);
    // Forms the matrix again from the three angles, in the angle type of the molecule, and
    // replaces the one obtained from the points.
    quarnel::Calc_Euler_Matrix(mol.Angle_Type, phi, theta, chi, frame);
    mol.Euler_Matrix = frame;
    mol.Euler_Matrix_Set = true;
    quarnel::List_Molecule(mol, Output_Unit);

    int failed = 0;
    std::string failure;
    const std::string type = mol.Coordinates_Type;
    // The record of the given type is copied and the other three descriptions are derived. The
    // working records are shared by all molecules and overwritten by the next, so listing and
    // blocks have to be written before this method returns.
    if (type == "F") {
        s.Mol_Fractional = mol;
        Convert([&] { quarnel::Fractional_to_Spherical(mol, cell, &s.Mol_Spherical); }, 2, failed,
                failure);
        // Starts from the spherical record just made, so it has to follow that conversion.
        Convert([&] { quarnel::Spherical_to_Cartesian(s.Mol_Spherical, &s.Mol_Cartesian); }, 3,
                failed, failure);
        Convert([&] { quarnel::Fractional_to_Zmatrix(mol, cell, &s.Mol_Zmatrix); }, 4, failed,
                failure);
    } else if (type == "C") {
        s.Mol_Cartesian = mol;
        Convert([&] { quarnel::Cartesian_to_Spherical(mol, &s.Mol_Spherical); }, 2, failed,
                failure);
        Convert([&] { quarnel::Cartesian_to_Fractional(mol, cell, &s.Mol_Fractional); }, 1, failed,
                failure);
        Convert([&] { quarnel::Cartesian_to_Zmatrix(mol, &s.Mol_Zmatrix); }, 4, failed, failure);
    } else if (type == "S") {
        s.Mol_Spherical = mol;
        Convert([&] { quarnel::Spherical_to_Fractional(mol, cell, &s.Mol_Fractional); }, 1, failed,
                failure);
        Convert([&] { quarnel::Spherical_to_Cartesian(mol, &s.Mol_Cartesian); }, 3, failed,
                failure);
        Convert([&] { quarnel::Spherical_to_ZMatrix(mol, &s.Mol_Zmatrix); }, 4, failed, failure);
    } else {
        // Any type other than F, C or S is taken as a Z-matrix.
        s.Mol_Zmatrix = mol;
        Convert([&] { quarnel::Zmatrix_to_Spherical(mol, &s.Mol_Spherical); }, 2, failed, failure);
        Convert([&] { quarnel::Zmatrix_to_Fractional(mol, cell, &s.Mol_Fractional); }, 1, failed,
                failure);
        Convert([&] { quarnel::Zmatrix_to_Cartesian(mol, &s.Mol_Cartesian); }, 3, failed, failure);
    }
    const std::string head = rt::Format_Text("(a,i2)", " => ERROR for Molecule #", i);
    // True only when the last of the three conversions failed; this message goes to the fragment
    // as well as the console. For type F that is the Z-matrix: a spherical failure followed by a
    // good Z-matrix takes the next branch instead.
    if (quarnel::Molecule_Error) {
        const std::string text(quarnel::Trimmed(quarnel::Molecule_Error_Text));
        Fragment("");
        Fragment(head);
        Fragment("   " + text);
        Fragment("");
        Console_Line("");
        Console_Line(head);
        Console_Line("    " + text);
        Console_Line("   " + Molecule_Place(i));
        Console_Line("");
    } else if (failed != 0) {
        // An earlier conversion failed: the fragment is dropped, and the console says which
        // molecule and why, where the run would end on "finished with errors" alone.
        Console_Line("");
        Console_Line(head);
        Console_Line("    " + failure);
        Console_Line("   " + Molecule_Place(i));
        Console_Line("");
    } else {
        // Reached only when all conversions succeeded. A refusal returns before the output
        // heading, so the fragment then holds the input listing of this molecule but none of its
        // blocks.
        for (const Molecule_Record* m :
             {&mol, &s.Mol_Spherical, &s.Mol_Fractional, &s.Mol_Cartesian, &s.Mol_Zmatrix})
            if (!Finite_Record(*m)) return Refuse_Not_Finite(i);
    }
    Fragment("");
    rt::Write_Formatted(Output_Unit, "(a,i2)", " => OUTPUT MOLECULE #", i);
    // Only the description recorded as failed is left out; the others are still listed, although
    // the method then returns false.
    if (failed != 2) quarnel::List_Molecule(s.Mol_Spherical, Output_Unit);
    if (failed != 1) quarnel::List_Molecule(s.Mol_Fractional, Output_Unit);
    if (failed != 3) quarnel::List_Molecule(s.Mol_Cartesian, Output_Unit);
    if (failed != 4) quarnel::List_Molecule(s.Mol_Zmatrix, Output_Unit);
    Write_Rigid_Body_Block(failed);
    return failed == 0;
}

}  // namespace

std::string Molecule_Place(int i) {
    const Converter_State& s = State;
    std::string place = " (molecule " + std::to_string(i) + " of " + s.Input_File_Name +
                        ": its block from line " + std::to_string(s.Block_Lines(i).Head) +
                        " to line " + std::to_string(s.Block_End(i));
    if (s.XYZ_Frame_Given(i))
        place += ", its xyz_frame at line " + std::to_string(s.XYZ_Frame_Line(i));
    return place + ", the cell at line " + std::to_string(s.Cell_Line) + ")";
}

bool Convert_Molecule_To_Rigid() {
    Converter_State& s = State;
    // The metrics come first in the fragment, ahead of the molecules that use the cell.
    if (s.Cell_Given) quarnel::Print_Cell_Metrics(s.Crystal_Cell, Output_Unit);
    bool converted = true;
    for (int i = 1; i <= s.Molecule_Count; ++i) {
        // The call stands left of && on purpose of order: every molecule is converted even after
        // one has failed. With the operands swapped, the first failure would skip all later
        // frames.
        if (s.XYZ_Frame_Given(i))
            converted = Convert_With_Frame(i) && converted;
        else
            Convert_Without_Frame(i);
    }
    return converted;
}

}  // namespace rigidor
