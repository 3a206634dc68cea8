#include "formats/formats_shelx_write.h"

#include <algorithm>
#include <string>
#include <vector>

#include "crystal/cell_conversions.h"
#include "formats/formats_core.h"
#include "numerics/fixed_text.h"
#include "numerics/strings_core.h"
#include "numerics/strings_digits.h"
#include "symmetry/symmetry_texts.h"

namespace quarnel {

namespace {

using formats_detail::Fixed_Field;
using formats_detail::Int_Field;

constexpr double Eight_Pi_Squared = 78.95683520871486;

int Lattice_Code(const SpaceGroup_Record& group) {
    int magnitude = 1;
    switch (group.Lattice_Type.empty() ? 'P' : group.Lattice_Type[0]) {
        case 'I':
            magnitude = 2;
            break;
        case 'R':
            magnitude = 3;
            break;
        case 'F':
            magnitude = 4;
            break;
        case 'A':
            magnitude = 5;
            break;
        case 'B':
            magnitude = 6;
            break;
        case 'C':
            magnitude = 7;
            break;
        default:
            break;
    }
    // SHELX knows only the centre at the origin: a centre elsewhere is written with the
    // operators it gives (below), the lattice then taken as acentric.
    return group.Centring == 2 ? magnitude : -magnitude;
}

// The U values of an atom as SHELX takes them: one isotropic U, or U11 .. U23.
Vec6 U_Of(const Atom_Record& atom, const Cell_Type& cell) {
    const std::string type = Padded(atom.Aniso_Type, 4);
    if (type == "beta") return Convert_Beta_To_U(atom.Aniso, cell);
    if (type == "b_ij") return Convert_B_To_U(atom.Aniso);
    return atom.Aniso;
}

// A number in a field of w columns with d decimals, or with every digit it was read with where the
// field would cut them (a coordinate 0.123456); one that fills its whole field (an angle of 100
// degrees or more in F7.3) is kept apart from the one before it, which it would otherwise run
// into.
std::string Number_Field(float value, int w, int d) {
    const std::string text =
        Written_Number_Text(value, "(f" + std::to_string(w) + "." + std::to_string(d) + ")");
    if (static_cast<int>(text.size()) >= w) return ' ' + text;
    return std::string(static_cast<std::size_t>(w) - text.size(), ' ') + text;
}

// The reader takes 80 columns of a line: fields that widened past them close up to one blank
// between words, and where even that is too long the line keeps the fields' own widths.
std::string Within_Columns(const std::string& head, const std::vector<float>& values, int w,
                           int d, std::size_t room) {
    std::string line = head, close = head, cut = head;
    for (float v : values) {
        const std::string field = Number_Field(v, w, d);
        line += field;
        close += ' ' + std::string(Trimmed_Left(field));
        cut += Fixed_Field(v, w, d);
    }
    if (line.size() <= room) return line;
    return close.size() <= room ? close : cut;
}

}  // namespace

void Write_SHELX_Instructions(std::string_view file_name, int mode, std::string_view title,
                              float wavelength, int z, const Cell_Type& cell,
                              const SpaceGroup_Record& group, const Atom_List_Record& atoms) {
    std::string out = "TITL " + std::string(Trimmed(title)) + '\n';
    out += "CELL " + Fixed_Field(wavelength, 8, 5);
    for (int i = 1; i <= 3; ++i) out += Number_Field(cell.Lengths(i), 9, 4);
    for (int i = 1; i <= 3; ++i) out += Number_Field(cell.Angles(i), 7, 3);
    out += "\nZERR " + Int_Field(z, 3) + "     ";
    for (int i = 1; i <= 3; ++i) out += Number_Field(cell.Lengths_Std(i), 8, 4);
    for (int i = 1; i <= 3; ++i) out += Number_Field(cell.Angles_Std(i), 7, 3);
    out += '\n';
    {
        out += "LATT " + Int_Field(Lattice_Code(group), 2) + '\n';
        auto symm = [&out](std::string_view text) {
            out += "SYMM " + Padded(Upper_Case(Trimmed(text)), 50) + '\n';
        };
        const int n_ops = std::min(group.Num_Reduced_Ops, group.Operator_Texts.size());
        for (int i = 2; i <= n_ops; ++i) symm(group.Operator_Texts(i));
        // The operators that LATT cannot give: those of a centre away from the origin (the
        // reduced operators times that inversion follow them in the record) and the centring
        // translations of a lattice that has no code.
        if (group.Centring == 0)
            for (int i = n_ops + 1; i <= std::min(2 * n_ops, group.Operator_Texts.size()); ++i)
                symm(group.Operator_Texts(i));
        if (group.Lattice_Type == "Z") {
            std::string text;
            for (int L = 2; L <= std::min(group.Num_Lattice_Points, group.Centring_Vectors.size());
                 ++L) {
                Format_Operator_Text(IMat3::identity(), group.Centring_Vectors(L), text);
                symm(text);
            }
        }
        const int n_atoms = std::min(atoms.Atom_Count, atoms.Atoms.size());
        // Species in the order the atoms first name them; atom lines refer to them by number.
        std::vector<std::string> species;
        std::vector<int> number(static_cast<std::size_t>(std::max(n_atoms, 0)) + 1, 0);
        if (mode == 2) {
            for (int a = 1; a <= n_atoms; ++a) {
                std::string s(Trimmed(atoms.Atoms(a).Chem_Symbol));
                if (s.empty()) s = Fixed_Text(atoms.Atoms(a).Scatt_Symbol, 2);
                if (s.empty()) s = "C";
                auto it = std::find(species.begin(), species.end(), s);
                if (it == species.end()) it = species.insert(species.end(), s);
                number[static_cast<std::size_t>(a)] = static_cast<int>(it - species.begin()) + 1;
            }
        }
        out += "SFAC ";
        for (std::size_t i = 0; i < species.size(); ++i) out += (i ? " " : "") + species[i];
        out += "\nUNIT \n";
        if (mode == 0) out += "PATT \n";
        if (mode == 1) out += "TREF \n";
        if (mode == 2) {
            out += "L.S. 10\nFVAR 1.0\nWGHT 0.2\nFMAP 2\n";
            for (int a = 1; a <= n_atoms; ++a) {
                const Atom_Record& atom = atoms.Atoms(a);
                const std::string head =
                    Padded(atom.Label, 4) + Int_Field(number[static_cast<std::size_t>(a)], 3);
                std::vector<float> values = {atom.Position(1), atom.Position(2),
                                             atom.Position(3), atom.Occ + 10.0f};
                if (atom.Thermal_Type == "aniso") {
                    const Vec6 u = U_Of(atom, cell);
                    values.insert(values.end(), {u(1), u(2)});
                    out += Within_Columns(head, values, 11, 5, 78) + " =\n" +
                           Within_Columns("    ", {u(3), u(6), u(5), u(4)}, 11, 5, 80);
                } else {
                    values.push_back(static_cast<float>(atom.Biso / Eight_Pi_Squared));
                    out += Within_Columns(head, values, 11, 5, 80);
                }
                out += '\n';
            }
        }
        out += "HKLF 4\nEND \n";
    }
    std::string failure;
    if (!formats_detail::Write_Whole_File(file_name, out, failure)) Set_Format_Error(failure);
}

}  // namespace quarnel
