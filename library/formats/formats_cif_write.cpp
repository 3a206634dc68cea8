#include "formats/formats_cif_write.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "crystal/cell_conversions.h"
#include "formats/formats_core.h"
#include "numerics/fixed_text.h"
#include "numerics/strings_format.h"

namespace quarnel {

namespace {

using formats_detail::Fixed_Field;
using formats_detail::Int_Field;

constexpr double Eight_Pi_Squared = 78.95683520871486;

class Lines {
  public:
    void operator()(std::string_view line) {
        text_ += line;
        text_ += '\n';
    }
    void Blank() { (*this)(" "); }
    void Separator() {
        (*this)("#=============================================================================");
    }
    void Save(std::string_view file_name) const {
        std::string failure;
        if (!formats_detail::Write_Whole_File(file_name, text_, failure))
            Set_Format_Error(failure);
    }

  private:
    std::string text_;
};

std::string Sigma_Text(float value, float sigma) {
    std::string text;
    Format_Value_Sigma(value, sigma, text, 30);
    return std::string(Trimmed(text));
}

// The character-set test line: "# " and the 32 punctuation characters, then a blank.
const char* const Punctuation_Line = "# !@#$%^&*()_+{}:\"~<>?|\\-=[];'`,./ ";

// Data-block name: the title without trailing blanks, every blank an underscore, since a CIF
// block name is one word.
std::string Block_Name(std::string_view title) {
    std::string name(Trimmed(title));
    if (name.empty()) return "?";
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
}

struct Site_U {
    Vec6 u{}, u_std{};
    std::string iso, adp_type;
};

Site_U Displacement_Of(const Atom_Record& atom, const Cell_Type& cell) {
    Site_U d;
    if (atom.Thermal_Type == "isotr") {
        const float u = static_cast<float>(atom.Biso / Eight_Pi_Squared);
        const float s = static_cast<float>(atom.Biso_Std / Eight_Pi_Squared);
        d.iso = Sigma_Text(u, s);
        d.adp_type = "Uiso";
    } else if (atom.Thermal_Type == "aniso") {
        const std::string type = Padded(atom.Aniso_Type, 4);
        if (type == "beta") {
            d.u = Convert_Beta_To_U(atom.Aniso, cell);
            d.u_std = Convert_Beta_To_U(atom.Aniso_Std, cell);
        } else if (type == "b_ij") {
            d.u = Convert_B_To_U(atom.Aniso);
            d.u_std = Convert_B_To_U(atom.Aniso_Std);
        } else {
            d.u = atom.Aniso;
            d.u_std = atom.Aniso_Std;
        }
        // The mean of U11, U22 and U33 is the equivalent U only in an orthogonal cell.
        const float s = (std::fabs(d.u_std(1)) + std::fabs(d.u_std(2)) + std::fabs(d.u_std(3))) /
                        3.0f;
        d.iso = Sigma_Text(Calc_Ueq(cell, d.u), s);
        d.adp_type = "Uani";
    } else {
        d.iso = "?";
        d.adp_type = ".";
    }
    return d;
}

std::string Scattering_Symbol(const Atom_Record& atom) {
    // A blank symbol would leave the row a column short.
    if (Trimmed(atom.Scatt_Symbol).empty()) return "?   ";
    return Padded(atom.Scatt_Symbol, 4);
}

void Put_Symmetry_And_Cell(Lines& put, const Cell_Type& cell, const SpaceGroup_Record& group) {
    put(Padded("_symmetry_cell_setting", 37) + "?");
    put("_symmetry_space_group_name_H-M       '" + std::string(Trimmed(group.HM_Symbol)) + "'");
    put("_symmetry_space_group_name_Hall      '" + std::string(Trimmed(group.Hall_Symbol)) +
        "'");
    put.Blank();
    put("loop_");
    put("    _symmetry_equiv_pos_as_xyz   #<--must include 'x,y,z'");
    const int n = std::min(group.Multiplicity, group.Operator_Texts.size());
    for (int i = 1; i <= n; ++i) put("'" + std::string(Trimmed(group.Operator_Texts(i))) + "'");
    put.Blank();
    const char* const length_names[] = {"_cell_length_a", "_cell_length_b", "_cell_length_c"};
    const char* const angle_names[] = {"_cell_angle_alpha", "_cell_angle_beta",
                                       "_cell_angle_gamma"};
    for (int i = 1; i <= 3; ++i)
        put(Padded(length_names[i - 1], 37) +
            formats_detail::Left_Adjusted(Sigma_Text(cell.Lengths(i), cell.Lengths_Std(i))));
    for (int i = 1; i <= 3; ++i)
        put(Padded(angle_names[i - 1], 37) +
            formats_detail::Left_Adjusted(Sigma_Text(cell.Angles(i), cell.Angles_Std(i))));
    put(Padded("_cell_volume", 31) + Fixed_Field(cell.Volume, 14, 4));
}

void Put_Atom_Sites(Lines& put, const Cell_Type& cell, const SpaceGroup_Record& group,
                    const Atom_List_Record& atoms) {
    put.Blank();
    put.Separator();
    put.Blank();
    put("# 9. ATOMIC COORDINATES AND DISPLACEMENT PARAMETERS");
    put.Blank();
    put("loop_");
    for (const char* name : {"_atom_site_label", "_atom_site_fract_x", "_atom_site_fract_y",
                             "_atom_site_fract_z", "_atom_site_U_iso_or_equiv",
                             "_atom_site_occupancy"})
        put(std::string("    ") + name);
    put(Padded("    _atom_site_adp_type", 37) + "# Not in version 2.0.1");
    put("    _atom_site_type_symbol");

    const int n = std::min(atoms.Atom_Count, atoms.Atoms.size());
    // Occupancies per site relative to the first site, which two coinciding first atoms share.
    std::vector<float> occ(static_cast<std::size_t>(std::max(n, 0)) + 1),
        occ_std(occ.size());
    const float general = static_cast<float>(group.Multiplicity);
    for (int i = 1; i <= n; ++i) {
        const Atom_Record& a = atoms.Atoms(i);
        // Without multiplicities the ratio M/m is unknown: the occupancy stands as given.
        const float ratio = a.Mult >= 1 && general >= 1.0f
                                ? general / static_cast<float>(a.Mult)
                                : 1.0f;
        occ[static_cast<std::size_t>(i)] = a.Occ * ratio;
        occ_std[static_cast<std::size_t>(i)] = a.Occ_Std * ratio;
    }
    if (n >= 1) {
        float scale = occ[1];
        if (n >= 2) {
            const Vec3& p = atoms.Atoms(1).Position;
            const Vec3& q = atoms.Atoms(2).Position;
            if (std::fabs(p(1) - q(1)) + std::fabs(p(2) - q(2)) + std::fabs(p(3) - q(3)) <
                0.001f)
                scale += occ[2];
        }
        // A scale that is not positive would turn the uncertainties negative: none is applied.
        if (!(scale > 0.0f)) scale = 1.0f;
        for (int i = 1; i <= n; ++i) {
            occ[static_cast<std::size_t>(i)] /= scale;
            occ_std[static_cast<std::size_t>(i)] /= scale;
        }
    }

    std::vector<std::string> aniso_rows;
    for (int i = 1; i <= n; ++i) {
        const Atom_Record& a = atoms.Atoms(i);
        const Site_U d = Displacement_Of(a, cell);
        std::string row = " " + std::string(Trimmed(a.Label));
        for (int k = 1; k <= 3; ++k) row += " " + Sigma_Text(a.Position(k), a.Position_Std(k));
        row += " " + d.iso;
        row += " " + Sigma_Text(occ[static_cast<std::size_t>(i)],
                                occ_std[static_cast<std::size_t>(i)]);
        put(Fixed_Text(row, 132) + " " + d.adp_type + " " + Scattering_Symbol(a));
        if (a.Thermal_Type != "aniso") continue;
        std::string aniso = " " + std::string(Trimmed(a.Label));
        for (int k = 1; k <= 6; ++k) aniso += " " + Sigma_Text(d.u(k), d.u_std(k));
        aniso_rows.push_back(Fixed_Text(aniso, 132) + "  " + Scattering_Symbol(a));
    }
    if (aniso_rows.empty()) return;
    put.Blank();
    put("loop_");
    for (const char* name : {"_atom_site_aniso_label", "_atom_site_aniso_U_11",
                             "_atom_site_aniso_U_22", "_atom_site_aniso_U_33",
                             "_atom_site_aniso_U_12", "_atom_site_aniso_U_13",
                             "_atom_site_aniso_U_23"})
        put("    " + Padded(name, 23));
    put("    _atom_site_aniso_type_symbol");
    for (const std::string& row : aniso_rows) put(row);
}

}  // namespace

void Write_CIF_Submission_Form(std::string_view file_name, int form_code, std::string_view title,
                               const Cell_Type& cell, const SpaceGroup_Record& group,
                               const Atom_List_Record& atoms) {
    Lines put;
    const std::string banner(66, '#');
    put(banner);
    put("###    CIF file from Quarnel, contains only structural data    ###");
    put(banner);
    put.Blank();
    put("data_" + Block_Name(title));
    put.Blank();
    put.Blank();
    put.Separator();
    put.Blank();
    if (form_code == 2) put("# 6. CRYSTAL DATA");
    put.Blank();
    Put_Symmetry_And_Cell(put, cell, group);
    Put_Atom_Sites(put, cell, group, atoms);
    put.Save(file_name);
}

void Write_CIF_Profile_Block(std::string_view file_name, int block_number) {
    Lines put;
    put("data_profile");
    put.Blank();
    put(block_number != 0 ? "_pd_block_id       " + Int_Field(block_number, 3)
                          : std::string("_pd_block_id      ?"));
    put.Blank();
    put("loop_");
    put("_pd_proc_point_id");
    put("_pd_proc_2theta_corrected             # one of ");
    put("_pd_proc_energy_incident              # these ");
    put("_pd_proc_d_spacing                    # three");
    put("_pd_proc_intensity_net");
    put("_pd_calc_intensity_net ");
    put("_pd_proc_ls_weight      ");
    put("?     ?     ?     ?     ?     ?     ?");
    put.Blank();
    put("# The following lines are used to test the character set of files sent by     ");
    put("# network email or other means. They are not part of the CIF data set.        ");
    put("# abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789              ");
    put(Punctuation_Line);
    put.Save(file_name);
}

}  // namespace quarnel
