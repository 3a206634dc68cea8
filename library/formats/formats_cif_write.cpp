/*
 * Builds a whole CIF file as text in memory and hands it to the disk in one step at the end. Two
 * entry points share one line buffer class: one writes a structure, either inside a full
 * submission form or as bare structural data, and the other writes a blank powder-profile block.
 * The helpers append to the buffer they are given, so the order of the calls is the order of the
 * sections in the file. A derived buffer adds the layouts of the form's "?" placeholders. Real
 * values are written for the cell, the group and the atom sites; the other form items are left as
 * "?". A failed save is reported through the module's format error.
 */
#include "formats/formats_cif_write.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "crystal/atom_cell.h"
#include "crystal/cell_conversions.h"
#include "formats/formats_core.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/strings_digits.h"
#include "symmetry/symmetry_construct.h"

namespace quarnel {

namespace {

using formats_detail::Int_Field;

// The factor in B = 8 pi^2 U, which turns the stored isotropic B values into the U values that the
// atom-site loop names. For example, B = 0.5 gives U = 0.5 / 78.9568 = 0.00633.
constexpr double Eight_Pi_Squared = 78.95683520871486;

// The text of one file, gathered line by line. Nothing reaches the disk before Save, so a writer
// that stops halfway leaves no partial file behind. The text can only be appended to, which means
// a section cannot be moved or changed once it has been put.
class Lines {
  public:
    // Adds the line's end itself, so callers pass text without one. Code that takes a Lines
    // reference can then write put("...") whether the object is a plain buffer or a form.
    void operator()(std::string_view line) {
        text_ += line;
        text_ += '\n';
    }
    // A blank line holds one space rather than nothing. Readers of the CIF grammar treat both as
    // white space.
    void Blank() { (*this)(" "); }
    void Separator() {
        (*this)("#=============================================================================");
    }
    // Writes the whole buffer in one call and passes any failure text to the module's error state,
    // with no return value. A caller therefore learns of a failed write from that error. The
    // buffer is left as it was.
    void Save(std::string_view file_name) const {
        std::string failure;
        if (!formats_detail::Write_Whole_File(file_name, text_, failure)) Set_Format_Error(failure);
    }

  private:
    std::string text_;
};

// A value read with its digits keeps them (0.48775(25)); a computed one has the usual rounding.
std::string Sigma_Text(float value, float sigma) {
    return std::string(Trimmed(Value_Sigma_Digits(value, sigma)));
}

// The character-set test line: "# " and the 32 punctuation characters, then a blank.
const char* const Punctuation_Line = "# !@#$%^&*()_+{}:\"~<>?|\\-=[];'`,./ ";

// Data-block name: the title without trailing blanks, every blank an underscore, since a CIF
// block name is one word.
std::string Block_Name(std::string_view title) {
    // Only the trailing blanks go before the replacement, so those inside the title become
    // underscores: "Fe2 O3  " gives Fe2_O3 and the line data_Fe2_O3. Replacing first would turn
    // the trailing blanks into underscores that no trim could remove.
    std::string name(Trimmed(title));
    // A title of blanks only gives "?", so the block line reads data_?, the same placeholder that
    // the form's own instructions tell the author to replace.
    if (name.empty()) return "?";
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
}

// The displacement of one atom in the form the two loops need. The iso and adp_type texts go into
// the atom-site row, while u and u_std feed the aniso row. The numbers stay zero unless the atom
// is anisotropic, and only then are they read.
struct Site_U {
    Vec6 u{}, u_std{};
    std::string iso, adp_type;
};

// Chooses by the atom's Thermal_Type among three cases: B turned into U, a tensor turned into U_ij
// with its equivalent U, or no displacement known. Each case fills both iso and adp_type, because
// each atom-site row needs a value in these two columns.
Site_U Displacement_Of(const Atom_Record& atom, const Cell_Type& cell) {
    Site_U d;
    if (atom.Thermal_Type == "isotr") {
        // The division is done in double, since the constant is a double, and is rounded to float
        // once. The uncertainty is divided by the same factor, as U is linear in B.
        const float u = static_cast<float>(atom.Biso / Eight_Pi_Squared);
        const float s = static_cast<float>(atom.Biso_Std / Eight_Pi_Squared);
        d.iso = Sigma_Text(u, s);
        d.adp_type = "Uiso";
    } else if (atom.Thermal_Type == "aniso") {
        // The tensor and its uncertainties are copied first because the conversion works on the
        // variables it is given. The atom record is const and keeps its own convention.
        d.u = atom.Aniso;
        d.u_std = atom.Aniso_Std;
        // This must come before the equivalent U is computed and before the aniso row is written,
        // since both use d.u as U_ij. A tensor left in the atom's own convention would be printed
        // under the U_11 to U_23 names with wrong values.
        Convert_Aniso(atom.Aniso_Type, "u_ij", d.u, d.u_std, cell);
        float s = 0.0f;
        const float ueq = Calc_Ueq(cell, d.u, d.u_std, s);
        d.iso = Sigma_Text(ueq, s);
        d.adp_type = "Uani";
    } else {
        // "?" stands for an unknown value and "." for one that does not apply. Left empty, they
        // would shift the later values of the row into the wrong columns.
        d.iso = "?";
        d.adp_type = ".";
    }
    return d;
}

// Gives the last column of the atom-site rows and of the aniso rows alike, so one atom carries the
// same symbol in both loops.
std::string Scattering_Symbol(const Atom_Record& atom) {
    // A blank symbol would leave the row a column short.
    if (Trimmed(atom.Scatt_Symbol).empty()) return "?   ";
    return Padded(atom.Scatt_Symbol, 4);
}

// Writes the group and then the cell, with the values of the single items starting in column 38.
// The operators are what define the group here; the two symbols are added only where they agree
// with them.
void Put_Symmetry_And_Cell(Lines& put, const Cell_Type& cell, const SpaceGroup_Record& group) {
    put(Padded("_symmetry_cell_setting", 37) + "?");
    // A symbol that does not build exactly these operators (a group in another origin) would
    // give the next reader another group: the operator loop alone names it then.
    auto symbol = [&group](std::string_view text) {
        // The quotes are needed because these symbols hold blanks: R -3 m without them would be
        // read as three values. The "?" is written bare, since a quoted '?' would be an ordinary
        // text value and not the mark for unknown.
        return Symbol_Builds_Group(text, group) ? "'" + std::string(Trimmed(text)) + "'"
                                                : std::string("?");
    };
    put("_symmetry_space_group_name_H-M       " + symbol(group.HM_Symbol));
    put("_symmetry_space_group_name_Hall      " +
        symbol(std::string(Trimmed_Both(group.Hall_Symbol))));
    put.Blank();
    put("loop_");
    put("    _symmetry_equiv_pos_as_xyz   #<--must include 'x,y,z'");
    // Takes the smaller of the stated multiplicity and the number of texts held, so the loop
    // cannot read past the array. With a multiplicity of 192 and 48 stored texts, 48 operators are
    // written.
    const int n = std::min(group.Multiplicity, group.Operator_Texts.size());
    for (int i = 1; i <= n; ++i) put("'" + std::string(Trimmed(group.Operator_Texts(i))) + "'");
    put.Blank();
    // These C arrays count from 0 while the cell's vectors count from 1, hence the i - 1 in the
    // two loops below.
    const char* const length_names[] = {"_cell_length_a", "_cell_length_b", "_cell_length_c"};
    const char* const angle_names[] = {"_cell_angle_alpha", "_cell_angle_beta",
                                       "_cell_angle_gamma"};
    for (int i = 1; i <= 3; ++i)
        put(Padded(length_names[i - 1], 37) +
            std::string(Trimmed_Both(Sigma_Text(cell.Lengths(i), cell.Lengths_Std(i)))));
    for (int i = 1; i <= 3; ++i)
        put(Padded(angle_names[i - 1], 37) +
            std::string(Trimmed_Both(Sigma_Text(cell.Angles(i), cell.Angles_Std(i)))));
    // A volume too wide for its 14 columns is written whole: a CIF reader takes any width.
    std::string volume;
    // The field is right-justified in 14 columns after a name padded to 31. A volume of 160.5
    // becomes 160.5000 behind six blanks and so starts in column 38, in line with the cell values
    // above it.
    runtime::Format_Text_Separated(volume, "(f14.4)", cell.Volume);
    put(Padded("_cell_volume", 31) + volume);
}

// Writes the atom-site loop and, where at least one atom is anisotropic, the aniso loop after it.
// Occupancies need a first pass over all atoms for their common scale. The second pass writes the
// site rows and sets the aniso rows aside, because the rows of one loop cannot be interrupted by
// those of another.
void Put_Atom_Sites(Lines& put, const Cell_Type& cell, const SpaceGroup_Record& group,
                    const Atom_List_Record& atoms) {
    put.Blank();
    put.Separator();
    put.Blank();
    put("# 9. ATOMIC COORDINATES AND DISPLACEMENT PARAMETERS");
    put.Blank();
    put("loop_");
    // These six names and the two after them fix the order of the columns. The rows built below
    // must give the values in just this order: label, x, y, z, U, occupancy, displacement type,
    // type symbol. A name added or moved here needs the same change in the row.
    for (const char* name :
         {"_atom_site_label", "_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z",
          "_atom_site_U_iso_or_equiv", "_atom_site_occupancy"})
        put(std::string("    ") + name);
    put(Padded("    _atom_site_adp_type", 37) + "# Not in version 2.0.1");
    put("    _atom_site_type_symbol");

    // Bounded by the array as well as by the stated count. The two vectors below have one place
    // more than n, so that index i serves atom i directly and place 0 stays unused; the max with 0
    // keeps a negative count from turning into a huge size.
    const int n = std::min(atoms.Atom_Count, atoms.Atoms.size());
    // The chemical occupancy of each site, and its uncertainty.
    std::vector<float> occ(static_cast<std::size_t>(std::max(n, 0)) + 1), occ_std(occ.size());
    std::vector<Site_Occupancy> sites;
    // The multiplicity of the general position, M in the ratio M/m used below. It is a float so
    // that the ratio is not cut to an integer.
    const float general = static_cast<float>(group.Multiplicity);
    for (int i = 1; i <= n; ++i) {
        const Atom_Record& a = atoms.Atoms(i);
        sites.push_back({a.Position, a.Occ, a.Mult});
    }
    // One scale holds for all sites, so it has to be known before the first occupancy is computed.
    // When the list is not marked as scaled, the divisor is 1 and only the multiplicity ratio
    // acts.
    const float scale = atoms.Scaled_Occupancies ? Occupancy_Normaliser(sites, general) : 1.0f;
    for (int i = 1; i <= n; ++i) {
        const Atom_Record& a = atoms.Atoms(i);
        // Without multiplicities the ratio M/m is unknown: the occupancy stands as given.
        const float ratio =
            a.Mult >= 1 && general >= 1.0f ? general / static_cast<float>(a.Mult) : 1.0f;
        // The stored occupancy carries the factor m/M of the site, which the ratio takes out. For
        // a site of multiplicity 4 in a group of 192, the ratio is 48, and a stored 0.0208333
        // gives an occupancy of 1 with a scale of 1.
        occ[static_cast<std::size_t>(i)] = a.Occ * ratio / scale;
        // The same factor as for the value, so the relative uncertainty is unchanged: in a site
        // with ratio 48 and scale 1, a stored 0.001 becomes 0.048.
        occ_std[static_cast<std::size_t>(i)] = a.Occ_Std * ratio / scale;
    }

    // Holds the finished aniso rows until the atom-site loop is complete. They keep the order of
    // the atoms.
    std::vector<std::string> aniso_rows;
    for (int i = 1; i <= n; ++i) {
        const Atom_Record& a = atoms.Atoms(i);
        const Site_U d = Displacement_Of(a, cell);
        std::string row = " " + std::string(Trimmed(a.Label));
        for (int k = 1; k <= 3; ++k) row += " " + Sigma_Text(a.Position(k), a.Position_Std(k));
        row += " " + d.iso;
        row += " " +
               Sigma_Text(occ[static_cast<std::size_t>(i)], occ_std[static_cast<std::size_t>(i)]);
        // The first part is set to 132 columns, so the displacement type starts in column 134 on
        // each row, however many digits the values before it have.
        put(Fixed_Text(row, 132) + " " + d.adp_type + " " + Scattering_Symbol(a));
        if (a.Thermal_Type != "aniso") continue;
        // The label is trimmed just as in the atom-site row, because a reader joins the two rows
        // of an atom by their labels.
        std::string aniso = " " + std::string(Trimmed(a.Label));
        // Components 1 to 6 are U_11, U_22, U_33, U_12, U_13 and U_23, the order of the names in
        // the loop header below. Component 4 is therefore U_12 and not U_23.
        for (int k = 1; k <= 6; ++k) aniso += " " + Sigma_Text(d.u(k), d.u_std(k));
        aniso_rows.push_back(Fixed_Text(aniso, 132) + "  " + Scattering_Symbol(a));
    }
    // With no anisotropic atom the header is left out too, since a CIF loop must have at least one
    // row of values after its names.
    if (aniso_rows.empty()) return;
    put.Blank();
    put("loop_");
    for (const char* name :
         {"_atom_site_aniso_label", "_atom_site_aniso_U_11", "_atom_site_aniso_U_22",
          "_atom_site_aniso_U_33", "_atom_site_aniso_U_12", "_atom_site_aniso_U_13",
          "_atom_site_aniso_U_23"})
        put("    " + Padded(name, 23));
    put("    _atom_site_aniso_type_symbol");
    for (const std::string& row : aniso_rows) put(row);
}

}  // namespace

namespace {

// Items of the submission forms. The "?" of a placeholder stands in column 38 (column 35 for
// the short items); a comment stands three blanks after it unless a column is given, and a
// comment of several lines continues under its first "#".
class Form_Lines : public Lines {
  public:
    // This overload serves names without a comment. A braced list as second argument selects the
    // other one, so Item(n, 34) sets a width and Item(n, {"# ..."}) adds a comment.
    void Item(std::string_view name, std::size_t width = 37) { (*this)(Padded(name, width) + "?"); }
    void Short(std::string_view name) { Item(name, 34); }
    void Item(std::string_view name, std::initializer_list<std::string_view> comment,
              std::size_t width = 37, std::size_t column = 0) {
        std::string line = Padded(name, width) + "?";
        // With width 34 and column 43, the "?" is in column 35, the line is padded to 42
        // characters and "#" lands in column 43. Without a column, the default width gives 37 + 1
        // + 3 = 41 characters and "#" in column 42. The length of this line is then the indent of
        // the further comment lines.
        line = column ? Padded(line, column - 1) : line + "   ";
        const std::size_t indent = line.size();
        bool first = true;
        // The item itself goes out together with its first comment, so the list must hold at least
        // one entry; an empty list would write no line at all.
        for (std::string_view c : comment) {
            (*this)((first ? line : std::string(indent, ' ')) + std::string(c));
            first = false;
        }
    }
    // A CIF text field opens and closes with ";" as the first character of a line, so the body
    // must begin with one and neither line may be indented.
    void Text(std::string_view name, std::string_view body = "; ?") {
        (*this)(name);
        (*this)(body);
        (*this)(";");
    }
    void Comment(std::initializer_list<std::string_view> lines) {
        for (std::string_view c : lines) (*this)(c);
    }
    void Break() {
        Blank();
        Separator();
        Blank();
    }
    void Items(std::initializer_list<std::string_view> names) {
        for (std::string_view n : names) Item(n);
    }
    void Shorts(std::initializer_list<std::string_view> names) {
        for (std::string_view n : names) Short(n);
    }
    // A loop of placeholder names (indented by `indent`, left-justified in `width`) and its row.
    void Loop(std::initializer_list<std::string_view> names, std::size_t indent, std::size_t width,
              std::string_view row) {
        (*this)("loop_");
        // The blanks that the padding adds are trimmed off again, so each line ends with its name.
        // A width of 0 skips the padding. The row is written as given: the caller must supply as
        // many values as there are names, or a multiple of that.
        for (std::string_view n : names)
            (*this)(
                Trimmed(std::string(indent, ' ') + (width ? Padded(n, width) : std::string(n))));
        (*this)(row);
    }
};

constexpr std::string_view Not_201 = "# Not in version 2.0.1";

// Writes the block data_global with the items that concern the submission as a whole, sections 1
// to 4. It ends with the note on repeating the later sections, so the data_ line of the structure
// has to follow it.
void Put_Global_Block(Form_Lines& put) {
    put.Separator();
    put("data_global");
    put.Separator();
    put.Blank();
    put("# PROCESSING SUMMARY (IUCr Office Use Only)");
    put.Blank();
    put.Item("_journal_data_validation_number");
    put.Blank();
    put.Items({"_journal_date_recd_electronic", "_journal_date_to_coeditor",
               "_journal_date_from_coeditor", "_journal_date_accepted",
               "_journal_date_printers_first", "_journal_date_printers_final",
               "_journal_date_proofs_out", "_journal_date_proofs_in", "_journal_coeditor_name",
               "_journal_coeditor_code"});
    put.Text("_journal_coeditor_notes");
    put.Item("_journal_techeditor_code");
    put.Text("_journal_techeditor_notes");
    put.Items({"_journal_coden_ASTM", "_journal_name_full", "_journal_year", "_journal_volume",
               "_journal_issue", "_journal_page_first", "_journal_page_last",
               "_journal_paper_category", "_journal_suppl_publ_number",
               "_journal_suppl_publ_pages"});
    put.Break();

    put("# 1. SUBMISSION DETAILS");
    put.Blank();
    put.Item("_publ_contact_author_name", {"# Name of author for correspondence"});
    // Written by hand rather than through Text, which has no place for a comment after the name.
    put(Padded("_publ_contact_author_address", 41) + "# Address of author for correspondence");
    put("; ?");
    put(";");
    put.Items(
        {"_publ_contact_author_email", "_publ_contact_author_fax", "_publ_contact_author_phone"});
    put.Blank();
    put.Text("_publ_contact_letter");
    put.Blank();
    put.Items({"_publ_requested_journal", "_publ_requested_coeditor_name"});
    put.Item("_publ_requested_category", {"# Acta C: one of CI/CM/CO/FI/FM/FO"});
    put("#==============================================================================");
    put.Blank();

    put("# 3. TITLE AND AUTHOR LIST");
    put.Blank();
    put.Text("_publ_section_title");
    // An empty text field: the first ";" opens it and the second closes it, with no "?" between.
    put("_publ_section_title_footnote");
    put(";");
    put(";");
    put.Blank();
    put.Comment({"# The loop structure below should contain the names and addresses of all",
                 "# authors, in the required order of publication. Repeat as necessary."});
    put.Blank();
    // The row of three values is spread over several lines. The "?" here is the author's name, and
    // the two text fields put after the call are the footnote and the address.
    put.Loop({"_publ_author_name", "_publ_author_footnote", "_publ_author_address"}, 4, 0,
             Padded("?", 36) + "#<--'Last name, first name' ");
    put("; ?");
    put(";");
    put("; ?");
    put(";");
    put.Break();

    put("# 4. TEXT");
    put.Blank();
    put.Text("_publ_section_synopsis", ";  ?");
    put("_publ_section_abstract");
    put("; ?");
    put(";          ");
    put.Text("_publ_section_comment");
    put(Padded("_publ_section_exptl_prep", 30) + "# Details of the preparation of the sample(s)");
    put(Padded("; ?", 30) + "# should be given here.");
    put(";");
    for (std::string_view name :
         {"_publ_section_exptl_refinement", "_publ_section_references",
          "_publ_section_figure_captions", "_publ_section_acknowledgements"})
        put.Text(name);
    put.Break();
    put.Separator();
    put.Comment({"# If more than one structure is reported, the remaining sections should be",
                 "# completed per structure. For each data set, replace the '?' in the",
                 "# data_? line below by a unique identifier."});
}

void Put_Chemical_Data(Form_Lines& put) {
    put.Break();
    put("# 5. CHEMICAL DATA");
    put.Blank();
    put.Text("_chemical_name_systematic");
    put.Shorts({"_chemical_name_common", "_chemical_formula_moiety", "_chemical_formula_structural",
                "_chemical_formula_analytical", "_chemical_formula_iupac", "_chemical_formula_sum",
                "_chemical_formula_weight", "_chemical_melting_point"});
    put.Item("_chemical_compound_source", {"# for minerals and", "# natural products"}, 34, 43);
    put.Blank();
    // Written out here because the last name carries a comment, which Loop cannot add to a single
    // name. The row has six "?" for the five names of the list and this last one.
    put("loop_");
    for (std::string_view n :
         {"_atom_type_symbol", "_atom_type_description", "_atom_type_scat_dispersion_real",
          "_atom_type_scat_dispersion_imag", "_atom_type_scat_source"})
        put(Trimmed("    " + Padded(n, 32)));
    put(Padded("    _atom_type_scat_length_neutron", 41) + "# include if applicable");
    put("    ?    ?    ?    ?    ?      ?    ");
}

// Continues section 6 right after the cell, so it has no heading of its own. Code 0 adds the
// single-crystal items and code 1 the powder specimen; the first items and the absorption items
// are common to both.
void Put_Specimen(Form_Lines& put, int form_code) {
    put.Items({"_cell_formula_units_Z", "_cell_measurement_temperature"});
    put.Text("_cell_special_details");
    if (form_code == 0) {
        put.Items({"_cell_measurement_reflns_used", "_cell_measurement_theta_min",
                   "_cell_measurement_theta_max"});
        put.Blank();
        put.Items({"_exptl_crystal_description", "_exptl_crystal_colour", "_exptl_crystal_size_max",
                   "_exptl_crystal_size_mid", "_exptl_crystal_size_min", "_exptl_crystal_size_rad",
                   "_exptl_crystal_density_diffrn", "_exptl_crystal_density_meas",
                   "_exptl_crystal_density_method", "_exptl_crystal_F_000"});
    }
    if (form_code == 1) {
        put.Comment({"# The next three fields give the specimen dimensions in mm.  The equatorial",
                     "# plane contains the incident and diffracted beam."});
        put.Blank();
        put.Item("_pd_spec_size_axial", {"# perpendicular to", "# equatorial plane"}, 34, 43);
        put.Item("_pd_spec_size_equat",
                 {"# parallel to", "# scattering vector", "# in transmission"}, 34, 43);
        put.Item("_pd_spec_size_thick", {"# parallel to", "# scattering vector", "# in reflection"},
                 34, 43);
        put.Blank();
        put.Comment({"# The next five fields are character fields that describe the specimen."});
        put.Blank();
        put(Padded("_pd_spec_mounting", 42) + "# This field should be");
        put(Padded("; ?", 42) + "# used to give details of the");
        put(Padded(";", 42) + "# container.");
        put.Item("_pd_spec_mount_mode", {"# options are 'reflection'", "# or 'transmission'"}, 34,
                 43);
        put.Item("_pd_spec_shape", {"# options are 'cylinder'", "# 'flat_sheet' or 'irregular'"},
                 34, 43);
        put.Short("_pd_char_particle_morphology");
        put.Item("_pd_char_colour", {"# use ICDD colour descriptions"}, 34, 43);
        put.Blank();
        put.Comment({"# The following three fields describe the preparation of the specimen.",
                     "# The cooling rate is in K/min.  The pressure at which the sample was",
                     "# prepared is in kPa.  The temperature of preparation is in K."});
        put.Blank();
        put.Shorts({"_pd_prep_cool_rate", "_pd_prep_pressure", "_pd_prep_temperature"});
    }
    put.Blank();
    put.Comment({"# The next four fields are normally only needed for transmission experiments."});
    put.Blank();
    put.Items({"_exptl_absorpt_coefficient_mu", "_exptl_absorpt_correction_type",
               "_exptl_absorpt_process_details", "_exptl_absorpt_correction_T_min",
               "_exptl_absorpt_correction_T_max"});
}

// Writes sections 7 and 8. Each has common items with insertions that depend on the form: code 1
// brings the powder measurement and profile items, code 0 the reflection counts, limits and
// standards.
void Put_Experiment_And_Refinement(Form_Lines& put, int form_code) {
    put.Break();
    put("# 7. EXPERIMENTAL DATA");
    put.Blank();
    put.Text("_exptl_special_details");
    if (form_code == 1) {
        put.Blank();
        put.Comment({"# The following item is used to identify the equipment used to record",
                     "# the powder pattern when the diffractogram was measured at a laboratory",
                     "# other than the authors' home institution, e.g. when neutron or",
                     "# synchrotron radiation is used."});
        put.Blank();
        put.Text("_pd_instr_location");
        put(Padded("_pd_calibration_special_details", 42) + "# description of the method used");
        put(Padded("; ?", 42) + "# to calibrate the instrument");
        put(";");
    }
    put.Blank();
    put.Items({"_diffrn_ambient_temperature", "_diffrn_radiation_type",
               "_diffrn_radiation_wavelength", "_diffrn_radiation_source", "_diffrn_source",
               "_diffrn_source_target", "_diffrn_source_type"});
    put.Blank();
    put.Items({"_diffrn_radiation_monochromator", "_diffrn_measurement_device_type",
               "_diffrn_measurement_method"});
    put.Item("_diffrn_detector_area_resol_mean", {Not_201});
    put.Item("_diffrn_detector");
    put.Item("_diffrn_detector_type", {"# make or model of detector"});
    if (form_code == 1) {
        put.Item("_pd_meas_scan_method", {"# options are 'step', 'cont',", "# 'tof', 'fixed' or",
                                          "# 'disp' (= dispersive)"});
        put.Text("_pd_meas_special_details", ";  ?");
        put.Blank();
        put.Comment({"# The following four items give details of the measured (not processed)",
                     "# powder pattern.  Angles are in degrees."});
        put.Blank();
        put.Shorts({"_pd_meas_number_of_points", "_pd_meas_2theta_range_min",
                    "_pd_meas_2theta_range_max", "_pd_meas_2theta_range_inc"});
        put.Blank();
        put.Comment({"# The following three items are used for time-of-flight measurements only."});
        put.Blank();
        put.Shorts(
            {"_pd_instr_dist_src/spec", "_pd_instr_dist_spec/detc", "_pd_meas_2theta_fixed"});
    }
    if (form_code == 0) {
        put.Blank();
        put.Items({"_diffrn_reflns_number", "_diffrn_reflns_av_R_equivalents",
                   "_diffrn_reflns_av_sigmaI/netI", "_diffrn_reflns_theta_min",
                   "_diffrn_reflns_theta_max"});
        for (std::string_view n :
             {"_diffrn_reflns_theta_full", "_diffrn_measured_fraction_theta_max",
              "_diffrn_measured_fraction_theta_full"})
            put.Item(n, {Not_201});
        put.Items({"_diffrn_reflns_limit_h_min", "_diffrn_reflns_limit_h_max",
                   "_diffrn_reflns_limit_k_min", "_diffrn_reflns_limit_k_max",
                   "_diffrn_reflns_limit_l_min", "_diffrn_reflns_limit_l_max",
                   "_diffrn_reflns_reduction_process"});
        put.Blank();
        put.Items({"_diffrn_standards_number", "_diffrn_standards_interval_count",
                   "_diffrn_standards_interval_time", "_diffrn_standards_decay_%"});
        // Indent and width are both 0, so the names start in column 1 without padding. The three
        // "?" answer the three indices.
        put.Loop({"_diffrn_standard_refln_index_h", "_diffrn_standard_refln_index_k",
                  "_diffrn_standard_refln_index_l"},
                 0, 0, "?   ?   ?");
    }

    put.Break();
    put("# 8. REFINEMENT DATA");
    put.Blank();
    put.Text("_refine_special_details");
    if (form_code == 1) {
        put.Blank();
        put.Comment({"# Use the next field to give any special details about the fitting of the",
                     "# powder pattern."});
        put.Blank();
        put.Text("_pd_proc_ls_special_details");
        put.Blank();
        put.Comment({"# The next three items are given as text."});
        put.Blank();
        put.Shorts({"_pd_proc_ls_profile_function", "_pd_proc_ls_background_function"});
        put.Text("_pd_proc_ls_pref_orient_corr");
        put.Blank();
        put.Shorts({"_pd_proc_ls_prof_R_factor", "_pd_proc_ls_prof_wR_factor",
                    "_pd_proc_ls_prof_wR_expected"});
        put.Blank();
        put.Comment({"# The following four items apply to angular dispersive measurements.",
                     "# 2theta minimum, maximum and increment (in degrees) are for the",
                     "# intensities used in the refinement."});
        put.Blank();
        put.Shorts({"_pd_proc_2theta_range_min", "_pd_proc_2theta_range_max",
                    "_pd_proc_2theta_range_inc", "_pd_proc_wavelength"});
        put.Blank();
        put.Item("_pd_block_diffractogram_id",
                 {"# The id used for the block containing",
                  "# the powder pattern profile (section 11)."},
                 34, 38);
        put.Blank();
        put.Comment({"# Give appropriate details in the next two text fields."});
        put.Blank();
        put.Shorts({"_pd_proc_info_excluded_regions", "_pd_proc_info_data_reduction"});
    }
    if (form_code == 0) {
        put.Blank();
        put.Item("_reflns_number_total");
        put.Item("_reflns_number_gt", {Not_201}, 37, 41);
        put.Item("_reflns_threshold_expression", {Not_201}, 37, 41);
    }
    put.Blank();
    for (std::string_view n : {"_refine_ls_structure_factor_coef",
                               "_refine_ls_matrix_type",
                               "_refine_ls_R_I_factor",
                               "_refine_ls_R_Fsqd_factor",
                               "_refine_ls_R_factor_all",
                               "_refine_ls_R_factor_gt",
                               "_refine_ls_wR_factor_all",
                               "_refine_ls_wR_factor_ref",
                               "_refine_ls_goodness_of_fit_all",
                               "_refine_ls_goodness_of_fit_ref",
                               "_refine_ls_restrained_S_all",
                               "_refine_ls_restrained_S_obs",
                               "_refine_ls_number_reflns",
                               "_refine_ls_number_parameters",
                               "_refine_ls_number_restraints",
                               "_refine_ls_number_constraints",
                               "_refine_ls_hydrogen_treatment",
                               "_refine_ls_weighting_scheme",
                               "_refine_ls_weighting_details",
                               "_refine_ls_shift/su_max",
                               "_refine_ls_shift/su_mean",
                               "_refine_diff_density_max",
                               "_refine_diff_density_min",
                               "_refine_ls_extinction_method",
                               "_refine_ls_extinction_coef",
                               "_refine_ls_abs_structure_details",
                               "_refine_ls_abs_structure_Flack",
                               "_refine_ls_abs_structure_Rogers"}) {
        // n is a string_view, so these tests compare characters and not pointers. A name spelled
        // differently here and in the list above would lose its version comment without any error.
        const bool newer = n == "_refine_ls_R_factor_gt" || n == "_refine_ls_wR_factor_ref" ||
                           n == "_refine_ls_goodness_of_fit_ref" ||
                           n == "_refine_ls_shift/su_max" || n == "_refine_ls_shift/su_mean";
        if (newer)
            put.Item(n, {Not_201});
        else
            put.Item(n);
    }
    put.Blank();
    put.Comment({"# The following items are used to identify the programs used."});
    put.Blank();
    put.Items({"_computing_data_collection", "_computing_cell_refinement",
               "_computing_data_reduction", "_computing_structure_solution",
               "_computing_structure_refinement", "_computing_molecular_graphics",
               "_computing_publication_material"});
}

// The opening note belongs to the displacement parameters of section 9, so this must be called
// directly after the atom sites. It then writes the geometry loops of section 10 and the closing
// character-set lines.
void Put_Geometry_And_End(Form_Lines& put) {
    put.Blank();
    put.Comment({"# Note: if the displacement parameters were refined anisotropically",
                 "# the U matrices should be given as for single-crystal studies."});
    put.Break();
    put("# 10. MOLECULAR GEOMETRY");
    put.Blank();
    put.Item("_geom_special_details");
    put.Blank();
    put.Loop({"_geom_bond_atom_site_label_1", "_geom_bond_atom_site_label_2",
              "_geom_bond_site_symmetry_1", "_geom_bond_site_symmetry_2", "_geom_bond_distance",
              "_geom_bond_publ_flag"},
             4, 30, "    ?   ?   ?   ?   ?   ?");
    put.Blank();
    put.Loop({"_geom_contact_atom_site_label_1", "_geom_contact_atom_site_label_2",
              "_geom_contact_distance", "_geom_contact_site_symmetry_1",
              "_geom_contact_site_symmetry_2", "_geom_contact_publ_flag"},
             4, 32, "    ?   ?   ?   ?   ?   ?");
    put.Blank();
    // Eight names and eight "?". The torsion loop below has ten of each and the hydrogen-bond loop
    // eleven; a name added to one of them needs another "?" in its row.
    put.Loop({"_geom_angle_atom_site_label_1", "_geom_angle_atom_site_label_2",
              "_geom_angle_atom_site_label_3", "_geom_angle_site_symmetry_1",
              "_geom_angle_site_symmetry_2", "_geom_angle_site_symmetry_3", "_geom_angle",
              "_geom_angle_publ_flag"},
             0, 30, "?   ?   ?   ?   ?   ?   ?   ?");
    put.Blank();
    put.Loop({"_geom_torsion_atom_site_label_1", "_geom_torsion_atom_site_label_2",
              "_geom_torsion_atom_site_label_3", "_geom_torsion_atom_site_label_4",
              "_geom_torsion_site_symmetry_1", "_geom_torsion_site_symmetry_2",
              "_geom_torsion_site_symmetry_3", "_geom_torsion_site_symmetry_4", "_geom_torsion",
              "_geom_torsion_publ_flag"},
             0, 32, "?   ?   ?   ?   ?   ?   ?   ?   ?   ?");
    put.Blank();
    put.Loop({"_geom_hbond_atom_site_label_D", "_geom_hbond_atom_site_label_H",
              "_geom_hbond_atom_site_label_A", "_geom_hbond_site_symmetry_D",
              "_geom_hbond_site_symmetry_H", "_geom_hbond_site_symmetry_A",
              "_geom_hbond_distance_DH", "_geom_hbond_distance_HA", "_geom_hbond_distance_DA",
              "_geom_hbond_angle_DHA", "_geom_hbond_publ_flag"},
             0, 30, "?   ?   ?   ?   ?   ?   ?   ?   ?   ?   ?");
    put.Break();
    put.Separator();
    put.Comment({"# Additional structures (last six sections and associated data_? identifiers)",
                 "# may be added at this point."});
    put.Separator();
    put.Blank();
    put.Comment({"# The following lines are used to test the character set of files sent by",
                 "# network email or other means. They are not part of the CIF data set."});
    put("# abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789              ");
    put(Punctuation_Line);
}

}  // namespace

// Codes 0 and 1 give the whole form, for a single-crystal and a powder study; from 2 on only the
// structural data are written. In both cases the cell, the group and the atoms come from the same
// two helpers, so the structural part does not depend on the form around it.
void Write_CIF_Submission_Form(std::string_view file_name, int form_code, std::string_view title,
                               const Cell_Type& cell, const SpaceGroup_Record& group,
                               const Atom_List_Record& atoms) {
    Form_Lines put;
    const bool whole_form = form_code < 2;
    if (form_code == 0) {
        const std::string banner(78, '#');
        put(banner);
        put("###    CIF submission form for molecular structure report (Acta Cryst. C)  ###");
        put(banner);
        put.Blank();
    }
    if (whole_form) {
        Put_Global_Block(put);
    } else {
        const std::string banner(66, '#');
        put(banner);
        put("###    CIF file from Quarnel, contains only structural data    ###");
        put(banner);
    }
    put.Blank();
    // Opens the structure's own data block. It must come before the first item of the structure,
    // which would otherwise fall into data_global or, in the short file, into no block.
    put("data_" + Block_Name(title));
    put.Blank();
    if (whole_form) Put_Chemical_Data(put);
    put.Break();
    if (form_code == 0 || form_code == 2) put("# 6. CRYSTAL DATA");
    if (form_code == 1) put("# 6. POWDER SPECIMEN AND CRYSTAL DATA");
    put.Blank();
    Put_Symmetry_And_Cell(put, cell, group);
    if (whole_form) {
        Put_Specimen(put, form_code);
        Put_Experiment_And_Refinement(put, form_code);
    }
    // Section 9 stands between the refinement data and the geometry, which is why the whole form
    // is tested again after it instead of being handled in one branch.
    Put_Atom_Sites(put, cell, group, atoms);
    if (whole_form) Put_Geometry_And_End(put);
    // The single write, after the last section has been put; a line added later would not be in
    // the file.
    put.Save(file_name);
}

// Writes a template for the powder pattern as a data block in a file of its own. It has no points
// yet: one row of seven "?" stands under the seven column names. The comments beside the 2theta,
// energy and d-spacing names tell the author to keep one of the three.
void Write_CIF_Profile_Block(std::string_view file_name, int block_number) {
    Lines put;
    put("data_profile");
    put.Blank();
    // Block number 0 means that no id is known and gives "?". Another number is written as the id
    // in a field of three columns.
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
