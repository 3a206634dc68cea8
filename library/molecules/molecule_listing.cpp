/*
 * Turns records into report text, line by line, on a unit settled once per call. The crystal
 * listing prints the cell and the space group, then hands that same unit to the free-atom and
 * molecule listings, so the parts land on one output. The molecule listing reduces the coordinate
 * type to one capital letter, which picks the type line, the table header and whether a centre is
 * printed. Molecules placed in a crystal get extra lines for position, orientation and tensors,
 * and wider atom rows.
 */
#include "molecules/molecule_listing.h"

#include <array>
#include <cctype>
#include <string>
#include <string_view>

#include "crystal/cell_files.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "symmetry/symmetry_report.h"

namespace quarnel {

namespace {

using runtime::Write_Formatted;
using runtime::Write_Formatted_Whole;
using runtime::Write_Line;

// Twenty-eight blanks, so that a header written after them starts in column 29, where t29 starts
// the atom rows.
const std::string Label_Pad(28, ' ');

// The cast to unsigned char is needed because std::toupper is undefined for a negative char. Lower
// case is accepted here, and an empty text gives a blank, which ends in the default branches
// below.
char Letter_Of(const std::string& text) {
    return text.empty() ? ' '
                        : static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
}

// A place past the end reads as blank, so a Thermal_Type shorter than three characters just leaves
// out the later tensors.
char Char_At(const std::string& text, std::size_t k) {
    return k < text.size() ? text[k] : ' ';
}

std::string_view Type_Line(char letter) {
    switch (letter) {
        case 'C':
            return "            Type of Molecular description: CARTESIAN COORDINATES";
        case 'F':
            return "            Type of Molecular description: FRACTIONAL COORDINATES";
        case 'S':
            return "            Type of Molecular description: SPHERICAL COORDINATES";
        case 'Z':
            return "            Type of Molecular description: Z-MATRIX";
        default:
            return "            Type of Molecular description: UNKNOWN ";
    }
}

// The atom-table header without its Biso and Occ columns.
std::string Header_Of(char letter) {
    switch (letter) {
        case 'C':
            return "Atom    Type        XC          YC          ZC    N1  N2  N3 ";
        case 'F':
            return "Atom    Type        X           Y           Z     N1  N2  N3 ";
        case 'S':
            return "Atom    Type    distance      Theta       Phi     N1  N2  N3 ";
        case 'Z':
            return "Atom    Type    distance  Bond-Angle Torsion-Ang  N1  N2  N3 ";
        default:
            return "Atom    Type      Coor1       Coor2       Coor3   N1  N2  N3 ";
    }
}

void List_Crystal_Part(const Molecule_Record& Mol, int unit) {
    const std::string codes = "                         Refinement codes: ";
    Write_Formatted_Whole(unit, "(a,3f11.5)",
                          "         Fractional coordinates of centre: ", Mol.Centre);
    // The lines labelled as refinement codes hold the real multipliers (the _Mult fields), not the
    // integer _Code numbers.
    Write_Formatted_Whole(unit, "(a,3f11.5)", codes, Mol.Centre_Mult);
    // Same test as in Calc_Euler_Matrix: only a capital E in first place means Euler angles. The
    // two must agree, or the label would misname the angles.
    const bool euler = Mol.Angle_Type.starts_with('E');
    // Pi / 180 in double; an angle of 90 degrees is listed as 1.57080 radians.
    const double to_rad = 0.017453292519943295;
    Write_Formatted_Whole(unit, "(a,3f11.5,a,3f9.5,a)",
                          euler ? "   Orientation EULER angles (alp,bet,gam): "
                                : "   Orientation POLAR angles (PHI,THE,CHI): ",
                          Mol.Orientation, " (radians:", double(Mol.Orientation(1)) * to_rad,
                          double(Mol.Orientation(2)) * to_rad, double(Mol.Orientation(3)) * to_rad,
                          ")");
    Write_Formatted_Whole(unit, "(a,3f11.5)", codes, Mol.Orientation_Mult);
    // Each letter counts only in capitals and at its own place: "T S" lists the T and S tensors,
    // while "S" alone lists none, because its first place is tested for T.
    if (Char_At(Mol.Thermal_Type, 0) == 'T') {
        Write_Formatted_Whole(unit, "(a,6f11.5)",
                              "       T-tensor (T11,T22,T33,T12,T13,T23): ", Mol.T_Tensor);
        Write_Formatted_Whole(unit, "(a,6f11.5)", codes, Mol.T_Mult);
    }
    if (Char_At(Mol.Thermal_Type, 1) == 'L') {
        Write_Formatted_Whole(unit, "(a,6f11.5)",
                              "       L-tensor (L11,L22,L33,L12,L13,L23): ", Mol.L_Tensor);
        Write_Formatted_Whole(unit, "(a,6f11.5)", codes, Mol.L_Mult);
    }
    if (Char_At(Mol.Thermal_Type, 2) == 'S') {
        const char* labels[3] = {"       S-tensor             (S11,S12,S13): ",
                                 "     + Refinement codes     (S21,S22,S23): ",
                                 "                            (S31,S32,S33): "};
        // One line holds a row of S and, five blanks on, the multipliers of the same row, so S has
        // no separate line of codes.
        for (int i = 1; i <= 3; ++i) {
            Write_Formatted_Whole(unit, "(a,3f11.5,5x,3f11.5)", labels[i - 1], Mol.S_Tensor(i, 1),
                                  Mol.S_Tensor(i, 2), Mol.S_Tensor(i, 3), Mol.S_Mult(i, 1),
                                  Mol.S_Mult(i, 2), Mol.S_Mult(i, 3));
        }
    }
}

}  // namespace

void List_Molecule(const Molecule_Record& Mol, std::optional<int> Unit) {
    const int unit = Unit.value_or(runtime::Console_Output_Unit);
    const std::string name(Trimmed(Mol.Molecule_Name));
    const char letter = Letter_Of(Mol.Coordinates_Type);
    Write_Line(unit, "");
    Write_Line(unit, "");
    Write_Line(unit, " =>  MOLECULE of name :  " + name);
    Write_Line(unit, Type_Line(letter));
    Write_Formatted_Whole(unit, "(a,i3)",
                          "                          Number of atoms: ", Mol.N_Atoms);
    if (Mol.In_Crystal) {
        List_Crystal_Part(Mol, unit);
        // The two extra titles belong to the Biso and Occ values that are appended to each atom
        // row under the same condition; change both places together.
        Write_Line(unit, Label_Pad + Header_Of(letter) + "     Biso        Occ ");
    } else {
        Write_Line(unit, Label_Pad + Header_Of(letter));
    }

    const std::string_view left_out = Mol.In_Crystal ? "ZE" : "DU";
    // Summed in double: coordinates that single precision holds may have a sum it cannot.
    std::array<double, 3> sum{};
    // Divisor of the mean. N_Atoms would be too large whenever an atom is left out of the sum.
    int summed = 0;
    for (int i = 1; i <= Mol.N_Atoms; ++i) {
        std::string line = runtime::Format_Text_Whole(
            "(t29,a,2x,a,3f12.5,3i4)", Padded(Mol.Atom_Label(i), Molecule_Atom_Label_Length),
            Padded(Mol.Atom_Type(i), Molecule_Atom_Type_Length), Mol.Atom_Coordinates(1, i),
            Mol.Atom_Coordinates(2, i), Mol.Atom_Coordinates(3, i), Mol.Atom_Conn(1, i),
            Mol.Atom_Conn(2, i), Mol.Atom_Conn(3, i));
        if (Mol.In_Crystal) line += runtime::Format_Text_Whole("(2f12.5)", Mol.Biso(i), Mol.Occ(i));
        Write_Line(unit, line);
        if (Mol.In_Crystal) {
            const float mults[5] = {Mol.Coordinates_Mult(1, i), Mol.Coordinates_Mult(2, i),
                                    Mol.Coordinates_Mult(3, i), Mol.Biso_Mult(i), Mol.Occ_Mult(i)};
            bool any = false;
            // The second line of an atom appears only when one of its five multipliers is larger
            // than 1e-5 in size, so an atom with nothing refined takes a single line. The absolute
            // value lets negative multipliers count too.
            for (float m : mults) any = any || std::abs(m) > 1.0e-5f;
            if (any) {
                Write_Formatted_Whole(unit, "(t41,3f12.5,12x,2f12.5)", mults[0], mults[1], mults[2],
                                      mults[3], mults[4]);
            }
        }
        if (!Same_Text(Mol.Atom_Type(i), left_out)) {
            for (int k = 1; k <= 3; ++k) sum[k - 1] += Mol.Atom_Coordinates(k, i);
            ++summed;
        }
    }

    // Spherical and Z-matrix values are distances and angles, whose mean is not a position, so
    // those types get no centre.
    if (letter == 'C' || letter == 'F') {
        Vec3 centre{};
        // Without a counted atom the centre stays at its initial value and no division by zero
        // happens. Example: x values 0, 1 and 5, the third atom of type DU outside a crystal, give
        // (0 + 1) / 2 = 0.5.
        if (summed > 0) {
            for (int k = 1; k <= 3; ++k)
                centre(k) = static_cast<float>(sum[k - 1] / static_cast<double>(summed));
        }
        Write_Line(unit, "");
        Write_Line(unit, "");
        Write_Formatted_Whole(unit, "(a,a,a,3f10.5)", "  => Geometrical centre of molecule ( ",
                              name, " ):", centre);
    }
    Write_Line(unit, "");
    Write_Line(unit, "  => Euler Matrix of molecule ( " + name + " ):");
    // The stored matrix is printed row by row as it stands; it is not rebuilt from Orientation
    // here.
    for (int i = 1; i <= 3; ++i) {
        Write_Formatted_Whole(unit, "(t29,3f10.5)", Mol.Euler_Matrix(i, 1), Mol.Euler_Matrix(i, 2),
                              Mol.Euler_Matrix(i, 3));
    }
}

void List_Free_Atoms(const Array<Atom_Record, 1>& Atoms, int N, std::optional<int> Unit) {
    const int unit = Unit.value_or(runtime::Console_Output_Unit);
    Write_Line(unit, " ");
    Write_Formatted(unit, "(a,i4)", " => Number of Free Atoms: ", N);
    Write_Line(unit, " ");
    Write_Line(unit,
               "    " + std::string(
                            " Atom      Chem        x/a        y/b        z/c       Occ     Biso"));
    Write_Line(unit, "    " + std::string(68, '='));
    // An N beyond the array is cut to its extent, so no row is read past the end. With N zero or
    // negative only the heading appears.
    const int n = std::min(N, Atoms.extent());
    for (int i = 1; i <= n; ++i) {
        // i counts rows from 1 whatever the lower bound of the array is: with a lower bound of 0,
        // row 1 reads element 0.
        const Atom_Record& a = Atoms(Atoms.lbound() + i - 1);
        Write_Formatted(unit, "(t5,a,t16,a,t21,5f11.4)", Padded(a.Label, 20),
                        Padded(a.Chem_Symbol, 2), a.Position(1), a.Position(2), a.Position(3),
                        a.Occ, a.Biso);
    }
}

void List_Molecular_Crystal(const Molecular_Crystal_Record& Crystal, std::optional<int> Unit) {
    const int unit = Unit.value_or(runtime::Console_Output_Unit);
    Write_Line(unit, "");
    Write_Line(unit, "");
    Write_Line(unit, "      Molecular Crystal Information  ");
    Write_Line(unit, "      ----------------------------- ");
    Write_Line(unit, " ");
    Print_Cell_Metrics(Crystal.Cell, unit);
    Write_Line(unit, " ");
    Write_Line(unit, " ");
    Print_SpaceGroup_Info(Crystal.Space_Group, unit);
    Write_Line(unit, " ");
    if (Crystal.N_Free_Atoms > 0) {
        Write_Line(unit, " ");
        List_Free_Atoms(Crystal.Free_Atoms, Crystal.N_Free_Atoms, unit);
        Write_Line(unit, " ");
    }
    // The molecules are indexed directly from 1, unlike the free atoms above, so this array has to
    // keep a lower bound of 1.
    const int n_mol = std::min(Crystal.N_Molecules, Crystal.Molecules.extent());
    for (int k = 1; k <= n_mol; ++k) {
        Write_Line(unit, " ");
        List_Molecule(Crystal.Molecules(k), unit);
        Write_Line(unit, " ");
    }
}

}  // namespace quarnel
