#include "crystal/atom_listing.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "crystal/cell_conversions.h"
#include "numerics/algebra3d.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"

namespace quarnel {

namespace {

namespace rt = quarnel::runtime;

constexpr double Pi = 3.141592653589793;

void write(int unit, std::string_view line) {
    rt::Write_Line(unit, line);
}

std::string at_column_5(std::string_view text) {
    return "    " + std::string(text);
}

void write_atom_table_header(int unit, int level) {
    if (level == 0) {
        write(unit, at_column_5("Atom      Chem        x/a       y/b       z/c       Biso     Occ"
                                "       Mult"));
        write(unit, at_column_5(std::string(75, '=')));
    } else if (level == 1) {
        write(unit, at_column_5("Atom      Chem        x/a       y/b       z/c       Biso      Occ"
                                "     Moment    Charge   Active   Mult"));
        write(unit, at_column_5(std::string(102, '=')));
    }
}

// The chemical symbol and the numbers overwrite the label from column 16 on.
void write_atom_line(int unit, int level, const Atom_Record& a) {
    std::string line;
    auto label = rt::Sized_Text(a.Label, Atom_Label_Length);
    auto chem = rt::Sized_Text(a.Chem_Symbol, Chem_Symbol_Length);
    // The values are a run's (a coordinate an annealing took to the bound of its range, a
    // refined occupancy): one too wide for its field is written whole, after a blank, and the
    // columns after it move on.
    if (level == 0) {
        line = rt::Format_Text_Whole("(t5,a,t16,a,t21,5f10.4,i9)", label, chem, a.Position, a.Biso,
                                     a.Occ, a.Mult);
    } else {
        line = rt::Format_Text_Whole("(t5,a,t16,a,t21,7f10.4)", label, chem, a.Position, a.Biso,
                                     a.Occ, a.Moment, a.Charge);
        // The active mark stands in column 96, or a blank after a line that reached it.
        line.resize(std::max<std::size_t>(95, line.size() + 1), ' ');
        line += rt::Format_Text("(a,i9)", a.Active ? " " : "-", a.Mult);
    }
    // The information text holds at most 40 characters; a blank one adds nothing.
    const std::string info = Fixed_Text(a.Info, 40);
    if (!info.empty()) line += "  " + info;
    write(unit, line);
}

// The words that name a tensor (columns 1 to 19) and its terms in one line: a blank between
// them where the first term fills its field against the name's last letter (beta62049.851562
// is no word a reader or a person parts); terms that fit keep their columns.
std::string named_terms(std::string name, const std::string& terms) {
    name.resize(19, ' ');
    if (name.back() != ' ' && !terms.empty() && terms.front() != ' ') name += ' ';
    return name + terms;
}

// A tensor of a displacement of 1e5 A**2 and more fills or overflows the f12.6 fields: each
// such term is written whole, apart from the one before it.
void write_tensor_line(int unit, const Atom_Record& a) {
    write(unit,
          named_terms(rt::Format_Text("(t5,a,t16,a)", rt::Sized_Text(a.Label, Atom_Label_Length),
                                      rt::Sized_Text(a.Aniso_Type, Aniso_Type_Length)),
                      rt::Format_Text_Whole("(6f12.6)", a.Aniso)));
}

void write_conversion_line(int unit, std::string_view name, const Vec6& t) {
    write(unit,
          named_terms(rt::Format_Text("(t16,a)", name), rt::Format_Text_Whole("(6f12.6)", t)));
}

// The tensors of the lines that follow the stored one; false for an unknown convention. The
// Beta of the analysis is set only when there is a cell.
bool list_conventions(int unit, const Atom_Record& a, const std::optional<Cell_Type>& cell,
                      Vec6& beta) {
    if (Same_Text(a.Aniso_Type, "beta")) {
        write_tensor_line(unit, a);
        if (cell) {
            write_conversion_line(unit, "U_ij", Convert_Beta_To_U(a.Aniso, *cell));
            write_conversion_line(unit, "B_ij", Convert_Beta_To_B(a.Aniso, *cell));
        }
        beta = a.Aniso;
    } else if (Same_Text(a.Aniso_Type, "u_ij")) {
        write_tensor_line(unit, a);
        write_conversion_line(unit, "B_ij", Convert_U_To_B(a.Aniso));
        if (cell) {
            beta = Convert_U_To_Beta(a.Aniso, *cell);
            write_conversion_line(unit, "Beta", beta);
        }
    } else if (Same_Text(a.Aniso_Type, "b_ij")) {
        write_tensor_line(unit, a);
        write_conversion_line(unit, "U_ij", Convert_B_To_U(a.Aniso));
        if (cell) {
            beta = Convert_B_To_Beta(a.Aniso, *cell);
            write_conversion_line(unit, "Beta", beta);
        }
    } else {
        return false;
    }
    return true;
}

// U in the orthonormal frame, C U* C^T, with U* = Beta / (2 pi^2).
Mat3 orthonormal_u(const Vec6& beta, const Cell_Type& cell) {
    Vec6 s;
    for (int i = 1; i <= 6; ++i) s(i) = static_cast<float>(beta(i) / 2.0 / Pi / Pi);
    Mat3 u = Mat3::from_rows({{s(1), s(4), s(5)}, {s(4), s(2), s(6)}, {s(5), s(6), s(3)}});
    const Mat3& c = cell.Cr_Orth_cel;
    Mat3 cu{}, uc{};
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            for (int k = 1; k <= 3; ++k) cu(i, j) += c(i, k) * u(k, j);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            for (int k = 1; k <= 3; ++k) uc(i, j) += cu(i, k) * c(j, k);
    return uc;
}

void write_principal_axes(int unit, const Vec6& beta, const Cell_Type& cell) {
    Vec3 e;
    Mat3 v;
    Jacobi_Diagonalize_3x3(orthonormal_u(beta, cell), e, v);
    write(unit,
          "               U-Eigen Value(A**2) ----       Eigen vector(Orth. syst.)     R.M.S "
          "(Angstroms)");
    for (int k = 1; k <= 3; ++k) {
        if (e(k) < 0.0f) {
            write(unit, rt::Format_Text_Whole("(t16,f10.5,a,3(1x,f10.5),a)", e(k), "          --- ",
                                              v(1, k), v(2, k), v(3, k),
                                              "   -> Matrix U non-positive definite!"));
        } else {
            write(unit,
                  rt::Format_Text_Whole("(t16,f10.5,a,3(1x,f10.5),a,f14.5)", e(k), "          ---(",
                                        v(1, k), v(2, k), v(3, k), ")", std::sqrt(e(k))));
        }
    }
    // One third of the trace, which the eigenvalues share, through the routine of every other
    // listing and file.
    const float uequiv = Calc_Ueq(cell, Convert_Beta_To_U(beta, cell));
    double bequiv = static_cast<double>(uequiv * 8.0f) * 9.869604401089358;
    write(unit,
          rt::Format_Text_Whole(
              "(a,f8.4)", "               Isotropic temperature factor Uequiv(A**2): ", uequiv));
    write(unit,
          rt::Format_Text_Whole(
              "(a,f8.4)", "               Isotropic temperature factor Bequiv(A**2): ", bequiv));
    write(unit, "");
}

}  // namespace

void Print_Atom_List(const Atom_List_Record& atoms, std::optional<int> level,
                     std::optional<int> unit, const std::optional<Cell_Type>& cell) {
    const int lun = unit.value_or(rt::Console_Output_Unit);
    const int lev = level.value_or(0);
    if (atoms.Atom_Count == 0) {
        write(lun, "");
        write(lun, "  => No atoms provided!");
        write(lun, "");
        return;
    }
    write(lun, "");
    write(lun, "        Atoms information:");
    write(lun, "        ------------------");
    write(lun, "");
    write_atom_table_header(lun, lev);

    // A list whose array was released keeps its count: only the atoms it holds are listed.
    const int n = std::min(atoms.Atom_Count, atoms.Atoms.size());
    bool any_aniso = false;
    for (int i = 1; i <= n; ++i) {
        const Atom_Record& a = atoms.Atoms(i);
        if (Same_Text(a.Thermal_Type, "aniso")) any_aniso = true;
        if (lev == 0 || lev == 1) write_atom_line(lun, lev, a);
    }
    if (!any_aniso) return;

    write(lun, "");
    write(lun, "");
    write(lun, at_column_5("Atom       Type      T_11        T_22        T_33        T_12      "
                           "  T_13        T_23"));
    write(lun, at_column_5(std::string(85, '=')));
    for (int i = 1; i <= n; ++i) {
        const Atom_Record& a = atoms.Atoms(i);
        if (!Same_Text(a.Thermal_Type, "aniso")) continue;
        Vec6 beta{};
        if (list_conventions(lun, a, cell, beta) && cell) write_principal_axes(lun, beta, *cell);
    }
}

}  // namespace quarnel
