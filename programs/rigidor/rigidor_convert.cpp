// The molecule conversion: each molecule with a frame is placed by its three points, converted
// into all four descriptions, listed and written as rigid-body blocks; one without a frame is
// only converted and listed.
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

void Convert_Without_Frame(int i) {
    Converter_State& s = State;
    Molecule_Record& mol = s.Molecules(i);
    Console_Line(Free_Form(" => No XYZ_Frame instruction has been given for molecule #", i));
    // Runs stop before the conversion when no cell was accepted.
    Console_Line(Free_Form(" => Transformation to Z-matrix of molecule #", i));
    quarnel::Clear_Molecule_Error();
    quarnel::Fractional_to_Cartesian(mol, s.Crystal_Cell, &s.Mol_Cartesian);
    quarnel::Clear_Molecule_Error();
    quarnel::Fractional_to_Zmatrix(mol, s.Crystal_Cell, &s.Mol_Zmatrix);
    s.Mol_Fractional = mol;
    quarnel::List_Molecule(s.Mol_Fractional, Output_Unit);
    quarnel::List_Molecule(s.Mol_Cartesian, Output_Unit);
    quarnel::List_Molecule(s.Mol_Zmatrix, Output_Unit);
}

// One conversion with the error state cleared first; the failure index when it fails.
template <class Call>
void Convert(Call call, int index, int& failed) {
    quarnel::Clear_Molecule_Error();
    call();
    if (quarnel::Molecule_Error) failed = index;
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
    const std::array<const quarnel::Vec3*, 3> points{&s.XYZ_Frame_P1(i), &s.XYZ_Frame_P2(i),
                                                     &s.XYZ_Frame_P3(i)};
    for (int k = 1; k <= 3; ++k)
        rt::Write_Formatted(Output_Unit, "(3(10x,3f10.5))", frame(k, 1), frame(k, 2), frame(k, 3),
                            *points[k - 1], cell.Cr_Orth_cel(k, 1), cell.Cr_Orth_cel(k, 2),
                            cell.Cr_Orth_cel(k, 3));
    mol.Orientation = {phi, theta, chi};
    mol.Centre = s.XYZ_Frame_P3(i);
    quarnel::Calc_Euler_Matrix(mol.Angle_Type, phi, theta, chi, frame);
    mol.Euler_Matrix = frame;
    mol.Euler_Matrix_Set = true;
    quarnel::List_Molecule(mol, Output_Unit);

    int failed = 0;
    const std::string type = mol.Coordinates_Type;
    if (type == "F") {
        s.Mol_Fractional = mol;
        Convert([&] { quarnel::Fractional_to_Spherical(mol, cell, &s.Mol_Spherical); }, 2, failed);
        Convert([&] { quarnel::Spherical_to_Cartesian(s.Mol_Spherical, &s.Mol_Cartesian); }, 3,
                failed);
        Convert([&] { quarnel::Fractional_to_Zmatrix(mol, cell, &s.Mol_Zmatrix); }, 4, failed);
    } else if (type == "C") {
        s.Mol_Cartesian = mol;
        Convert([&] { quarnel::Cartesian_to_Spherical(mol, &s.Mol_Spherical); }, 2, failed);
        Convert([&] { quarnel::Cartesian_to_Fractional(mol, cell, &s.Mol_Fractional); }, 1, failed);
        Convert([&] { quarnel::Cartesian_to_Zmatrix(mol, &s.Mol_Zmatrix); }, 4, failed);
    } else if (type == "S") {
        s.Mol_Spherical = mol;
        Convert([&] { quarnel::Spherical_to_Fractional(mol, cell, &s.Mol_Fractional); }, 1, failed);
        Convert([&] { quarnel::Spherical_to_Cartesian(mol, &s.Mol_Cartesian); }, 3, failed);
        Convert([&] { quarnel::Spherical_to_ZMatrix(mol, &s.Mol_Zmatrix); }, 4, failed);
    } else {
        s.Mol_Zmatrix = mol;
        Convert([&] { quarnel::Zmatrix_to_Spherical(mol, &s.Mol_Spherical); }, 2, failed);
        Convert([&] { quarnel::Zmatrix_to_Fractional(mol, cell, &s.Mol_Fractional); }, 1, failed);
        Convert([&] { quarnel::Zmatrix_to_Cartesian(mol, &s.Mol_Cartesian); }, 3, failed);
    }
    if (quarnel::Molecule_Error) {
        const std::string text(quarnel::Trimmed(quarnel::Molecule_Error_Text));
        const std::string head = rt::Format_Text("(a,i2)", " => ERROR for Molecule #", i);
        Fragment("");
        Fragment(head);
        Fragment("   " + text);
        Fragment("");
        Console_Line("");
        Console_Line(head);
        Console_Line("    " + text);
        Console_Line("");
    }
    Fragment("");
    rt::Write_Formatted(Output_Unit, "(a,i2)", " => OUTPUT MOLECULE #", i);
    if (failed != 2) quarnel::List_Molecule(s.Mol_Spherical, Output_Unit);
    if (failed != 1) quarnel::List_Molecule(s.Mol_Fractional, Output_Unit);
    if (failed != 3) quarnel::List_Molecule(s.Mol_Cartesian, Output_Unit);
    if (failed != 4) quarnel::List_Molecule(s.Mol_Zmatrix, Output_Unit);
    Write_Rigid_Body_Block(failed);
    return failed == 0;
}

}  // namespace

bool Convert_Molecule_To_Rigid() {
    Converter_State& s = State;
    if (s.Cell_Given) quarnel::Print_Cell_Metrics(s.Crystal_Cell, Output_Unit);
    bool converted = true;
    for (int i = 1; i <= s.Molecule_Count; ++i) {
        if (s.XYZ_Frame_Given(i))
            converted = Convert_With_Frame(i) && converted;
        else
            Convert_Without_Frame(i);
    }
    return converted;
}

}  // namespace rigidor
