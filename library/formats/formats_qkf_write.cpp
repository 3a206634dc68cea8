#include "formats/formats_qkf_write.h"

#include <algorithm>
#include <string>
#include <vector>

#include "crystal/cell_conversions.h"
#include "formats/formats_core.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_format.h"

namespace quarnel {

namespace {

using formats_detail::Fixed_Field;
using formats_detail::Int_Field;
using formats_detail::Right_Field;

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
    std::string text;
    Format_Value_Sigma(value, sigma, text, 30);
    if (static_cast<int>(text.size()) >= width) return text + ' ';
    return Padded(text, static_cast<std::size_t>(width));
}

std::string Six_Values(const Vec6& values, const Vec6& sigmas) {
    std::string out;
    for (int i = 1; i <= 6; ++i) out += Value_Column(values(i), sigmas(i), 14);
    return out;
}

void Put_Atom_Block(const Atom_List_Record& atoms, Unit_Writer& write, const Cell_Type* cell) {
    const int count = std::min(atoms.Atom_Count, atoms.Atoms.size());
    if (count <= 0) {
        write("!  No atoms ...");
        return;
    }
    int width = 4;
    for (int i = 1; i <= count; ++i) width = std::max(width, Len_Trim(atoms.Atoms(i).Label));
    width = std::min(width, static_cast<int>(Atom_Label_Length));
    write("!     " + std::string(static_cast<std::size_t>(width - 3), ' ') +
          "Atom  Type     x/a           y/b           z/c           Biso          Occ           "
          "Spin    Charge    Info");
    for (int i = 1; i <= count; ++i) {
        const Atom_Record& atom = atoms.Atoms(i);
        std::string line = "Atom   " + Right_Field(Trimmed(atom.Label), width + 1) + "  " +
                           Padded(atom.Chem_Symbol, 2) + "   ";
        for (int k = 1; k <= 3; ++k)
            line += Value_Column(atom.Position(k), atom.Position_Std(k), 14);
        line += Value_Column(atom.Biso, atom.Biso_Std, 14);
        line += Value_Column(atom.Occ, atom.Occ_Std, 14);
        line += Fixed_Field(atom.Moment, 8, 2) + Fixed_Field(atom.Charge, 8, 2) + "   # " +
                Padded(atom.Info, Atom_Info_Length);
        write(line);
        if (atom.Thermal_Type != "aniso") continue;
        const std::string type = Padded(atom.Aniso_Type, Aniso_Type_Length);
        if (type == "beta") {
            write("Beta   " + Six_Values(atom.Aniso, atom.Aniso_Std));
            if (cell)
                write("!U_ij  " + Six_Values(Convert_Beta_To_U(atom.Aniso, *cell),
                                             Convert_Beta_To_U(atom.Aniso_Std, *cell)));
        } else if (type == "u_ij") {
            write("U_ij  " + Six_Values(atom.Aniso, atom.Aniso_Std));
            if (cell)
                write("!Beta  " + Six_Values(Convert_U_To_Beta(atom.Aniso, *cell),
                                             Convert_U_To_Beta(atom.Aniso_Std, *cell)));
        } else if (type == "b_ij") {
            // B values read back as such; without this line the atom would return isotropic.
            write("B_ij  " + Six_Values(atom.Aniso, atom.Aniso_Std));
            if (cell)
                write("!Beta  " + Six_Values(Convert_B_To_Beta(atom.Aniso, *cell),
                                             Convert_B_To_Beta(atom.Aniso_Std, *cell)));
        }
    }
}

}  // namespace

void Write_QKF(int unit, const Cell_Type& cell, const SpaceGroup_Record& group,
               const Atom_List_Record& atoms, std::optional<std::string_view> title) {
    Unit_Writer write(unit);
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
    if (!Trimmed(group.HM_Symbol).empty()) {
        write("Spgr  " + Padded(group.HM_Symbol, 20));
    } else {
        // No symbol to name the group by: its operators rebuild it on reading.
        const int n = std::min(group.Multiplicity, group.Operator_Texts.size());
        for (int i = 1; i <= n; ++i)
            write("SYMM  " + std::string(Trimmed(group.Operator_Texts(i))));
    }
    Put_Atom_Block(atoms, write, &cell);
}

void Put_QKF_Atoms(const Atom_List_Record& atoms, int unit, const Cell_Type* cell) {
    Unit_Writer write(unit);
    Put_Atom_Block(atoms, write, cell);
}

}  // namespace quarnel
