#include "formats/formats_qkf_write.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "crystal/cell_conversions.h"
#include "formats/formats_core.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"
#include "numerics/strings_digits.h"
#include "symmetry/symmetry_construct.h"
#include "symmetry/symmetry_texts.h"

namespace quarnel {

namespace {

using formats_detail::Fixed_Field;
using formats_detail::Int_Field;
using formats_detail::Right_Field;

constexpr float Eight_Pi2 = 78.95683f;

// Lines go out one by one; after the first failure the rest is dropped and the error stays.
class Unit_Writer {
  public:
    explicit Unit_Writer(int unit) : unit_(unit) {}
    void operator()(std::string_view line) {
        if (failed_) return;
        if (runtime::Write_Line(unit_, line) != runtime::IO_OK) {
            failed_ = true;
            Set_Format_Error("Error writing the QKF lines on unit " + std::to_string(unit_) + ": " +
                             runtime::IO_Message);
        }
    }

  private:
    int unit_;
    bool failed_ = false;
};

// The value(sigma) text in a column of `width`; a text that fills or overflows the column is
// kept whole with a blank after it, so that the next value stays a separate word.
std::string Value_Column(float value, float sigma, int width) {
    const std::string text = Value_Sigma_Digits(value, sigma);
    if (static_cast<int>(text.size()) >= width) return text + ' ';
    return Padded(text, static_cast<std::size_t>(width));
}

// A number in a column of `width` with `decimals`, or with every digit it was read with where
// the column would cut them; a blank before a text that fills the column keeps it a word.
std::string Number_Column(float value, int width, int decimals) {
    const std::string text = Written_Number_Text(
        value, "(f" + std::to_string(width) + "." + std::to_string(decimals) + ")");
    if (static_cast<int>(text.size()) >= width) return ' ' + text;
    return std::string(static_cast<std::size_t>(width) - text.size(), ' ') + text;
}

std::string Six_Values(const Vec6& values, const Vec6& sigmas) {
    std::string out;
    for (int i = 1; i <= 6; ++i) out += Value_Column(values(i), sigmas(i), 14);
    return out;
}

// The label as one word, its blanks written as underscores: the reader takes the label's word
// and the species after it ('Na 1' of a CIF would read back as label Na of species 1).
std::string Label_Word(std::string_view label) {
    std::string word(Trimmed_Both(label));
    std::replace_if(
        word.begin(), word.end(), [](char c) { return c == ' ' || c == '\t'; }, '_');
    return word;
}

void Put_Atom_Block(const Array<Atom_Record, 1>& list, int n, Unit_Writer& write,
                    const Cell_Type* cell, bool note_empty = true) {
    const int count = std::min(n, list.size());
    if (count <= 0) {
        if (note_empty) write("!  No atoms ...");
        return;
    }
    int width = 4;
    for (int i = 1; i <= count; ++i)
        width = std::max(width, static_cast<int>(Label_Word(list(i).Label).size()));
    width = std::min(width, static_cast<int>(Atom_Label_Length));
    write("!     " + std::string(static_cast<std::size_t>(width - 3), ' ') +
          "Atom  Type     x/a           y/b           z/c           Biso          Occ           "
          "Spin    Charge    Info");
    for (int i = 1; i <= count; ++i) {
        const Atom_Record& atom = list(i);
        std::string line = "Atom   " + Right_Field(Label_Word(atom.Label), width + 1) + "  " +
                           Padded(atom.Chem_Symbol, 2) + "   ";
        for (int k = 1; k <= 3; ++k)
            line += Value_Column(atom.Position(k), atom.Position_Std(k), 14);
        // Beside a tensor the line's B is what the structure factors add to it: a reader that gave
        // the atom its equivalent B as well (a CIF's U_iso_or_equiv, a SHELX Ueq, held in Uequiv)
        // would have it counted twice.
        const bool beside = atom.Thermal_Type == "aniso" && atom.Uequiv != 0.0f;
        line += beside ? Value_Column(atom.Biso - Eight_Pi2 * atom.Uequiv, 0.0f, 14)
                       : Value_Column(atom.Biso, atom.Biso_Std, 14);
        line += Value_Column(atom.Occ, atom.Occ_Std, 14);
        line += Number_Column(atom.Moment, 8, 2) + Number_Column(atom.Charge, 8, 2) + "   # " +
                Padded(atom.Info, Atom_Info_Length);
        write(line);
        if (atom.Thermal_Type != "aniso") continue;
        const std::string type = Padded(atom.Aniso_Type, Aniso_Type_Length);
        if (type != "beta" && type != "u_ij" && type != "b_ij") continue;
        // B values read back as such; without their line the atom would return isotropic.
        write((type == "beta"   ? "Beta   "
               : type == "u_ij" ? "U_ij  "
                                : "B_ij  ") +
              Six_Values(atom.Aniso, atom.Aniso_Std));
        if (!cell) continue;
        // The comment line shows the other form, the uncertainties converted with the values.
        const std::string other = type == "beta" ? "u_ij" : "beta";
        Vec6 values = atom.Aniso, sigmas = atom.Aniso_Std;
        Convert_Aniso(type, other, values, sigmas, *cell);
        write((type == "beta" ? "!U_ij  " : "!Beta  ") + Six_Values(values, sigmas));
    }
}

// A refinement code (multiplier) as an integer where it is one, else with four decimals.
std::string Code_Field(float code) {
    if (code == std::trunc(code) && std::fabs(code) < 1.0e9f)
        return Int_Field(static_cast<long long>(code), 10);
    return Fixed_Field(code, 10, 4);
}

std::string Values_Line(std::initializer_list<float> values, bool codes) {
    std::string line;
    for (float v : values) line += codes ? Code_Field(v) : Number_Column(v, 11, 5);
    return line;
}

void Put_Molecule(const Molecule_Record& m, Unit_Writer& write) {
    write("");
    write("MOLEX  " + Int_Field(m.N_Atoms, 3) + "  " + std::string(Trimmed(m.Molecule_Name)) +
          "  " + Padded(m.Coordinates_Type, 1));
    write(
        "!    Xc         Yc          Zc        Phi        Theta      Chi     TypeAngles "
        "TypeThermal");
    std::string line;
    for (int i = 1; i <= 3; ++i) line += Number_Column(m.Centre(i), 11, 5);
    for (int i = 1; i <= 3; ++i) line += Number_Column(m.Orientation(i), 11, 5);
    write(line + std::string(6, ' ') + Padded(m.Angle_Type, 1) + std::string(10, ' ') +
          Padded(m.Thermal_Type, 3));
    line.clear();
    for (int i = 1; i <= 3; ++i) line += Code_Field(m.Centre_Mult(i));
    for (int i = 1; i <= 3; ++i) line += Code_Field(m.Orientation_Mult(i));
    write(line + "  " + " ! Refinemencodes");
    // The block reader expects each tensor its thermal type names, with a line of codes;
    // without them it would take the atom lines for tensors.
    const std::string thermal = Padded(m.Thermal_Type, 3);
    const Vec6& t = m.T_Tensor;
    const Vec6& tm = m.T_Mult;
    if (thermal[0] == 'T') {
        write(Values_Line({t(1), t(2), t(3), t(4), t(5), t(6)}, false));
        write(Values_Line({tm(1), tm(2), tm(3), tm(4), tm(5), tm(6)}, true));
    }
    const Vec6& l = m.L_Tensor;
    const Vec6& lm = m.L_Mult;
    if (thermal[1] == 'L') {
        write(Values_Line({l(1), l(2), l(3), l(4), l(5), l(6)}, false));
        write(Values_Line({lm(1), lm(2), lm(3), lm(4), lm(5), lm(6)}, true));
    }
    if (thermal[2] == 'S') {
        std::string values, codes;
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) {
                values += Number_Column(m.S_Tensor(i, j), 11, 5);
                codes += Code_Field(m.S_Mult(i, j));
            }
        write(values);
        write(codes);
    }
    const char* header =
        "!Atom   Type      Coor1       Coor2       Coor3   N1  N2  N3      Biso        Occ ";
    switch (m.Coordinates_Type.empty() ? ' ' : m.Coordinates_Type[0]) {
        case 'C':
        case 'c':
            header =
                "!Atom   Type        XC          YC          ZC    N1  N2  N3      Biso        "
                "Occ ";
            break;
        case 'F':
        case 'f':
            header =
                "!Atom   Type        X           Y           Z     N1  N2  N3      Biso        "
                "Occ ";
            break;
        case 'S':
        case 's':
            header =
                "!Atom   Type    distance      Theta       Phi     N1  N2  N3      Biso        "
                "Occ ";
            break;
        case 'Z':
        case 'z':
            header =
                "!Atom   Type    distance  Bond-Angle Torsion-Ang  N1  N2  N3      Biso        "
                "Occ ";
            break;
        default:
            break;
    }
    write(header);
    const int n = std::min({m.N_Atoms, m.Atom_Label.size(), m.Biso.size()});
    for (int i = 1; i <= n; ++i) {
        line = Padded(m.Atom_Label(i), Molecule_Atom_Label_Length) + "  " +
               Padded(m.Atom_Type(i), Molecule_Atom_Type_Length);
        for (int k = 1; k <= 3; ++k) line += Number_Column(m.Atom_Coordinates(k, i), 12, 5);
        for (int k = 1; k <= 3; ++k) line += Int_Field(m.Atom_Conn(k, i), 4);
        write(line + Number_Column(m.Biso(i), 12, 5) + Number_Column(m.Occ(i), 12, 5));
    }
}

// Generators of the group: its reduced operators, the inversion through its centre and its
// centring translations.
std::vector<std::string> Generator_Texts(const SpaceGroup_Record& group) {
    std::vector<std::string> texts;
    const int n = std::min({group.Num_Reduced_Ops, group.Multiplicity, group.Operators.size()});
    for (int i = 1; i <= n; ++i) {
        std::string text;
        Format_Operator_Text(group.Operators(i).Rotation, group.Operators(i).Translation, text);
        texts.push_back(text);
    }
    const IMat3 identity = IMat3::identity();
    IMat3 minus;
    for (int i = 1; i <= 3; ++i) minus(i, i) = -1;
    std::string text;
    if (group.Centring == 0 || group.Centring == 2) {
        Vec3 t;
        if (group.Centring == 0)
            for (int i = 1; i <= 3; ++i) t(i) = 2.0f * group.Centre_Position(i);
        Format_Operator_Text(minus, t, text);
        texts.push_back(text);
    }
    for (int L = 2; L <= std::min(group.Num_Lattice_Points, group.Centring_Vectors.size()); ++L) {
        Format_Operator_Text(identity, group.Centring_Vectors(L), text);
        texts.push_back(text);
    }
    return texts;
}

void Put_Header(Unit_Writer& write, const Cell_Type& cell, const SpaceGroup_Record& group,
                std::optional<std::string_view> title) {
    if (title) write("TITLE " + std::string(Trimmed(*title)));
    write("!  Automatically generated QKF file (Write_QKF)");
    write(
        "!         a               b               c            alpha           beta       "
        "     gamma");
    std::string line = "Cell ";
    for (int i = 1; i <= 3; ++i) line += Value_Column(cell.Lengths(i), cell.Lengths_Std(i), 16);
    for (int i = 1; i <= 3; ++i) line += Value_Column(cell.Angles(i), cell.Angles_Std(i), 16);
    write(line);
    write("!     Space Group # " + Int_Field(group.Number, 3));
    if (Symbol_Builds_Group(group.HM_Symbol, group)) {
        write("Spgr  " + Padded(group.HM_Symbol, 20));
    } else {
        // No symbol builds these operators (a group in another origin, or none of the table):
        // its generators rebuild it exactly on reading.
        write("!  Generators of the space group (no symbol names it in this setting)");
        for (const std::string& text : Generator_Texts(group)) write("GEN  " + text);
    }
}

}  // namespace

void Write_QKF(int unit, const Molecular_Crystal_Record& crystal,
               std::optional<std::string_view> title) {
    Unit_Writer write(unit);
    Put_Header(write, crystal.Cell, crystal.Space_Group, title);
    Put_QKF_Molecular_Crystal(crystal, unit);
}

void Put_QKF_Atoms(const Molecular_Crystal_Record& crystal, int unit) {
    Unit_Writer write(unit);
    Put_Atom_Block(crystal.Free_Atoms, crystal.N_Free_Atoms, write, &crystal.Cell);
}

void Put_QKF_Molecular_Crystal(const Molecular_Crystal_Record& crystal, int unit) {
    Unit_Writer write(unit);
    Put_Atom_Block(crystal.Free_Atoms, crystal.N_Free_Atoms, write, &crystal.Cell, false);
    for (int i = 1; i <= std::min(crystal.N_Molecules, crystal.Molecules.size()); ++i)
        Put_Molecule(crystal.Molecules(i), write);
}

void Write_QKF(int unit, const Cell_Type& cell, const SpaceGroup_Record& group,
               const Atom_List_Record& atoms, std::optional<std::string_view> title) {
    Unit_Writer write(unit);
    Put_Header(write, cell, group, title);
    Put_Atom_Block(atoms.Atoms, atoms.Atom_Count, write, &cell);
}

void Put_QKF_Atoms(const Atom_List_Record& atoms, int unit, const Cell_Type* cell) {
    Unit_Writer write(unit);
    Put_Atom_Block(atoms.Atoms, atoms.Atom_Count, write, cell);
}

}  // namespace quarnel
