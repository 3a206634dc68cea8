/*
 * Builds a CIF report of the refined phases as one text in memory and writes it to disk in a
 * single step. Write_CIF_Set picks the files a run gets and calls Write_CIF_Report for each
 * report; that puts together a comment header, a global block, one data block per phase and a
 * closing comment. Each section function appends to the same text, so the order of the calls is
 * the order of the file. The values come from the engine's global arrays, which have to hold the
 * final results before a report is asked for. Items the program has no value for are written with
 * a question mark for the user to fill in.
 */
#include "engine/output/cif_report.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "crystal/atom_cell.h"
#include "crystal/cell_conversions.h"
#include "engine/intensities/reliability_factors.h"
#include "engine/io/listing_fields.h"
#include "engine/io/run_io.h"
#include "engine/output/powder_cif.h"
#include "engine/output/text_lines.h"
#include "engine/output/vesta_file.h"
#include "engine/setup/phase_report.h"
#include "engine/storage/data_model.h"
#include "engine/sums/profile_common.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"
#include "numerics/strings_format.h"
#include "symmetry/symmetry_construct.h"
#include "symmetry/symmetry_texts.h"

namespace engine {

namespace rt = quarnel::runtime;

namespace {

// Unit for the report when its file is not already open on another one; see the end of
// Write_CIF_Report.
constexpr int CIF_Unit = 61;
// 8 pi squared, the factor in B = 8 pi^2 U that turns an isotropic B into the U a CIF expects. A B
// of 0.79 gives a U of about 0.010.
constexpr float Eight_Pi_Sq = 78.95683520871486f;

using Cif_Text = Text_Lines;

// One '#' and 77 '=' make 78 characters, the width of Frame. Both start with '#', so a CIF reader
// takes them as comments.
const std::string Rule = "#" + std::string(77, '=');
const std::string Frame(78, '#');

// A value with its uncertainty in parentheses; alone where the uncertainty is not known (a
// variance that is not positive gives it negative), as the file gives a value without one: a CIF
// number holds digits in its parentheses, and no uncertainty is negative.
std::string value_text(float value, float sigma) {
    std::string t;
    // An unknown deviation goes in as zero, the same as that of a value that was not refined, so
    // both come out as a bare number without parentheses.
    quarnel::Format_Value_Sigma(value, Deviation_Known(sigma) ? sigma : 0.0f, t, 30);
    return std::string(quarnel::Trimmed(t));
}

// A number of the given format, left-adjusted and cut after its last digit.
template <typename T>
std::string number_text(std::string_view format, T value) {
    // A fixed-width format right-adjusts its number, so the leading blanks are cut here: 10 in
    // "(f12.5)" is formatted with four blanks in front and returned as "10.00000".
    const std::string t = rt::Format_Text_Whole(format, value);
    const std::size_t first = t.find_first_not_of(' ');
    // A field of blanks has no first character to cut from, and substr would throw on npos; it
    // gives an empty text instead.
    return first == std::string::npos ? std::string() : std::string(quarnel::Trimmed(t.substr(first)));
}

// Deviation of a refined parameter by its number. Zero or a negative number, or one beyond the
// count of refined parameters, means the quantity was not refined and gives 0. The result can also
// be negative where the deviation is not known, so callers pass it through Deviation_Known or
// value_text before showing it.
float sigma_of(int number) {
    const auto& pa = Parameter_Arrays;
    if (number <= 0 || number > Run_Controls.Num_Refined_Params) return 0.0f;
    return pa.SVALX(number);
}

// Companion of sigma_of with the same range test: a refined quantity is read from the parameter
// list, any other keeps the value stored with its owner.
float value_of(int number, float stored) {
    if (number <= 0 || number > Run_Controls.Num_Refined_Params) return stored;
    return Parameter_Arrays.VALX(number);
}

// ---------------------------------------------------------------------------------------------
// Header, global block and trailer

void header(Cif_Text& out) {
    // Every line of the header is blank or begins with '#', so it adds no data item in front of
    // the first data block.
    out.lines(Frame,
              "###      Marlinde-generated CIF output file  (version: May 2011)           ###",
              "###      Template of CIF submission form for structure report              ###",
              Frame, " ");
    out.lines("# This file has been generated using Marlinde.2k taking one example of ",
              "# structure report provided by Acta Cryst. It is given as a 'template' with ",
              "# filled structural items. Many other items are left unfilled and it is the  ",
              "# responsibility of the user to properly fill or suppress them. In principle ",
              "# all question marks '?' should be replaced by the appropriate text or ",
              "# numerical value depending on the kind of CIF item. ");
    out.line("# See the core CIF dictionary \"cif_core.dic\" of the International Union of "
             "Crystallography (URL: https://www.iucr.org/resources/cif) for details.");
    out.lines(" ", "# Please notify any error or suggestion to: ",
              "#   the maintainers of the Marlinde Suite (its issue tracker)",
              "# Improvements will be progressively added as needed.", " ");
}

// The block data_global holds what belongs to the whole submission, not to one phase. The number
// of patterns matters here just for the way the title is cut.
void global_block(Cif_Text& out, int npatt) {
    out.lines(Rule, " data_global", Rule, " ", "# PROCESSING SUMMARY (IUCr Office Use Only)", " ");
    out.lines("_journal_data_validation_number      ?", " ");
    for (const char* n :
         {"_journal_date_recd_electronic", "_journal_date_to_coeditor",
          "_journal_date_from_coeditor", "_journal_date_accepted", "_journal_date_printers_first",
          "_journal_date_printers_final", "_journal_date_proofs_out", "_journal_date_proofs_in",
          "_journal_coeditor_name", "_journal_coeditor_code"})
        out.query(n, 38);
    // A semicolon in the first column opens a CIF text field and the next one in that column
    // closes it, so the two lines have to stay in pairs and unindented.
    out.lines("_journal_coeditor_notes", "; ?", ";", "_journal_techeditor_code             ?",
              "_journal_techeditor_notes", "; ?", ";");
    for (const char* n :
         {"_journal_coden_ASTM", "_journal_name_full", "_journal_year", "_journal_volume",
          "_journal_issue", "_journal_page_first", "_journal_page_last",
          "_journal_paper_category", "_journal_suppl_publ_number", "_journal_suppl_publ_pages"})
        out.query(n, 38);
    out.lines(" ", Rule, " ", "# 1. SUBMISSION DETAILS", " ");
    out.lines("_publ_contact_author_name            ?  # Name of author for correspondence",
              "_publ_contact_author_address            # Address of author for correspondence",
              "; ?", ";", "_publ_contact_author_email           ?",
              "_publ_contact_author_fax             ?", "_publ_contact_author_phone           ?",
              " ", "_publ_contact_letter", "; ?", ";", " ");
    out.lines("_publ_requested_journal              ?", "_publ_requested_coeditor_name        ?",
              "_publ_requested_category             ?   # Acta C: one of CI/CM/CO/FI/FM/FO", " ",
              " ");
    // The loop has three columns, so each row below must give three values: the name, the
    // explanation and the yes or no. The lines with '#' between the column names and the rows are
    // comments and do not count as values.
    out.lines("# Definition of non standard CIF items (Reliability indices used in MARLINDE) ", " ",
              "loop_ ", "_publ_manuscript_incl_extra_item", "_publ_manuscript_incl_extra_info",
              "_publ_manuscript_incl_extra_defn",
              "#      Name                               Explanation                 Standard?",
              "#     ------                              -----------                 ---------",
              " '_pd_proc_ls_prof_cR_factor'    'Prof. R-factor CORRECTED for background'   no",
              " '_pd_proc_ls_prof_cwR_factor'   'wProf.R-factor CORRECTED for background'   no",
              " '_pd_proc_ls_prof_cwR_expected' 'wProf.Expected CORRECTED for background'   no",
              " '_pd_proc_ls_prof_chi2'         'Chi-square for all considered points'      no",
              " '_pd_proc_ls_prof_echi2'        'Chi-2 for points with Bragg contribution'  no");
    out.lines(Rule, " ", "# 3. TITLE AND AUTHOR LIST", " ");
    // The title line of a control file of several patterns begins with "COMM".
    const std::string& title = Run_Controls.Job_Title;
    std::string shown = title;
    // With several patterns the first four characters are dropped whatever they are; with a single
    // pattern they go when they are "COMM". "COMM Sample A" leaves " Sample A", and a title of
    // four characters or fewer leaves an empty text rather than a substr out of range.
    if (npatt != 1 || title.rfind("COMM", 0) == 0) shown = title.size() > 4 ? title.substr(4) : "";
    // The title is cut to 146 characters. It stands inside a semicolon text field, so the quotes
    // around it are part of the text and an apostrophe in the title does no harm.
    out.lines("_publ_section_title", "; '" + std::string(quarnel::Trimmed(shown.substr(0, 146))) + "'",
              ";", "_publ_section_title_footnote", ";", ";", " ");
    // The author loop has three columns, filled by one row of a question mark and two text fields,
    // which is a complete row for a reader.
    out.lines("# The loop structure below should contain the names and addresses of all ",
              "# authors, in the required order of publication. Repeat as necessary.", " ",
              "loop_", "    _publ_author_name", "    _publ_author_footnote",
              "    _publ_author_address",
              "?                                   #<--'Last name, first name' ", "; ?", ";",
              "; ?", ";", " ");
    out.lines(Rule, " ", "# 4. TEXT", " ");
    out.lines("_publ_section_synopsis", ";  ?", ";", "_publ_section_abstract", "; ?",
              ";          ", "_publ_section_comment", "; ?", ";",
              "_publ_section_exptl_prep      # Details of the preparation of the sample(s)",
              "                              # should be given here. ",
              "; ?", ";");
    for (const char* n : {"_publ_section_exptl_refinement", "_publ_section_references",
                          "_publ_section_figure_captions", "_publ_section_acknowledgements"})
        out.text_query(n);
    out.lines(" ", Rule, " ", Rule,
              "# If more than one structure is reported, the remaining sections should be ",
              "# completed per structure. For each data set, replace the '?' in the",
              "# data_? line below by a unique identifier.");
}

// Closing lines of the file, again all comments or blank, so they add nothing to the last phase
// block.
void trailer(Cif_Text& out) {
    out.lines(" ", "# The following lines are used to test the character set of files sent by     ",
              "# network email or other means. They are not part of the CIF data set.        ",
              "# abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789              ",
              "# !@#$%^&*()_+{}:\"~<>?|\\-=[];'`,./ ");
}

// ---------------------------------------------------------------------------------------------
// Phase block: chemical, crystal and experimental data

struct Block {
    // Phase n and pattern p count from 1. offset is the number of atoms of the phases before this
    // one: the atoms of all phases stand in one list, and those of this phase are offset + 1 to
    // offset + Nat(n).
    int n = 0, p = 0, offset = 0;
    // Chooses between the powder items and the single-crystal items in the sections of the block.
    bool powder = false;
    // Radiation code of the phase in this pattern. Here 4 stands for electrons, 0 and 2 for
    // X-rays, and any other code is treated as neutrons.
    int jtyp = 0;
};

// The codes described by form factors with dispersion terms. Whatever is not in this list takes
// the neutron branch, in the table of atom types as well as in the description of the source.
bool xray_or_electrons(int jtyp) {
    return jtyp == 0 || jtyp == 2 || jtyp == 4;
}

// Writes one row for each scattering species of the phase. The atoms are gone through twice: first
// to see whether there is a species at all, then to write the rows.
void atom_types(Cif_Text& out, const Block& b) {
    const auto& pb = Pattern_Block;
    out.lines("loop_", "    _atom_type_symbol               ");
    const bool xray = xray_or_electrons(b.jtyp);
    if (xray) {
        // The column names set the order in which the rows below give their values: symbol, four
        // pairs a and b, c, the two dispersion terms and the source, 13 in all. A change here
        // needs the same change in the rows.
        for (const char* c : {"a1", "b1", "a2", "b2", "a3", "b3", "a4", "b4"})
            out.line(quarnel::Padded(std::string("    _atom_type_scat_Cromer_Mann_") + c, 35));
        out.lines("    _atom_type_scat_Cromer_Mann_c ", "    _atom_type_scat_dispersion_real ",
                  "    _atom_type_scat_dispersion_imag ", "    _atom_type_scat_source          ");
    } else {
        out.lines("    _atom_type_scat_length_neutron      ", "    _atom_type_scat_source          ");
    }
    // Marks the species already written, since several atoms can share one and a type symbol
    // should have a single row. Species count from 1, hence the extra element.
    std::array<bool, N_SPE + 1> listed{};
    // A loop needs a row: a phase without species gets one of unknown values.
    bool any = false;
    for (int a = b.offset + 1; a <= b.offset + Phase_Flags.Nat(b.n); ++a) {
        const int s = Atom_Arrays.Atom_Species(a, b.p);
        // A species number outside 1 to N_SPE is not in the table. It counts as no species here
        // and is skipped in the second pass, so the two passes must keep the same test.
        any = any || (s >= 1 && s <= N_SPE);
    }
    // The placeholder has as many question marks as the loop has columns, 13 for form factors and
    // 3 for neutrons; a CIF loop needs a whole number of rows.
    if (!any) out.line(xray ? "?  ?  ?  ?  ?  ?  ?  ?  ?  ?  ?  ?  ?" : "?  ?  ?");
    for (int a = b.offset + 1; a <= b.offset + Phase_Flags.Nat(b.n); ++a) {
        const int s = Atom_Arrays.Atom_Species(a, b.p);
        if (s < 1 || s > N_SPE || listed[s]) continue;
        listed[s] = true;
        const std::string symbol = quarnel::Padded(pb.Scatt_Name(s, b.p), 4);
        // Table entries 1 to 8 are the a and b coefficients in turn and entry 9 is c, following
        // the order of the columns above.
        const auto y = [&](int k) { return pb.Scatt_Table_Y(k, s, b.p); };
        if (xray) {
            // One row of the loop is spread over three lines, with 7, 5 and 1 values. A CIF reader
            // counts values and not lines, so the line breaks do not matter but the total of 13
            // does.
            out.line(
                rt::Format_Text_Whole("(a,6f10.5)", symbol, y(1), y(2), y(3), y(4), y(5), y(6)));
            out.line(rt::Format_Text_Whole("(a,5f10.5)", "    ", y(7), y(8), y(9),
                                           pb.Scatt_Value1(s, b.p), pb.Scatt_Value2(s, b.p)));
            // The source has underscores in place of blanks so that it reads as one value without
            // quotes.
            out.line(" International_Tables_for_Crystallography_Vol.C(1991)_Tables_6.1.1.4_and_6.1.1.5");
        } else {
            // The same field that holds the real dispersion term for X-rays is written here as the
            // neutron scattering length. The source is again a single word, which completes the
            // three values of the row.
            out.line(rt::Format_Text_Whole("(a,f10.5,a)", symbol, pb.Scatt_Value1(s, b.p),
                                           " V.F.Sears_Neutron_News_3_26-37_1992"));
        }
    }
}

// Writes the symmetry, the cell and the specimen or crystal items. The numbers in it come from the
// cell of pattern b.p, so reports of different patterns can show different cells for one phase.
void crystal_data(Cif_Text& out, const Block& b) {
    const auto& pf = Phase_Flags;
    const auto& pb = Pattern_Block;
    const auto& spg = pf.Phase_SpaceGroup(b.n);
    // A phase given by its operators alone (a magnetic group) has no system: a data name
    // without its value would end the file for every reader.
    const std::string_view system = quarnel::Trimmed(spg.Crystal_System);
    // An empty system is written as a question mark, the CIF value for unknown.
    out.line(quarnel::Padded("_symmetry_cell_setting", 38) +
             (system.empty() ? std::string("?") : std::string(system)));
    std::string hm, hall;
    Phase_Group_Symbols(b.n, hm, hall);
    // Group symbols hold blanks and need quotes, while a question mark has to stay bare: in quotes
    // it would be an ordinary character string and no longer mean an unknown value.
    const auto quoted = [](const std::string& t) { return t == "?" ? t : "'" + t + "'"; };
    out.line("_symmetry_space_group_name_H-M       " + quoted(hm));
    out.line("_symmetry_space_group_name_Hall      " + quoted(hall));
    out.lines(" ", "loop_", "    _symmetry_equiv_pos_as_xyz   #<--must include 'x,y,z'");
    // The multiplicity can exceed the number of operator texts stored, so the loop stops at the
    // smaller of the two and does not read past the array.
    const int ops = std::min(spg.Multiplicity, spg.Operator_Texts.extent(1));
    for (int k = 1; k <= ops; ++k)
        out.line("'" + std::string(quarnel::Trimmed(spg.Operator_Texts(k))) + "'");
    out.line(" ");

    std::array<std::string, 6> cell;
    for (int i = 1; i <= 6; ++i) {
        // The six cell parameters take consecutive slots from Cell_A, so i = 1 is a and i = 6 is
        // gamma.
        const int k = Phase_Pattern_Params.Phase_Param_Numbers(b.n, phase_slot::Cell_A - 1 + i, b.p);
        const float stored = pb.Phase_Pattern_Cell(b.n, i, b.p);
        // A refined parameter is shown with its value and deviation from the parameter list; a
        // fixed one is shown with the stored cell value and no deviation.
        cell[i - 1] = k > 0 && k <= Run_Controls.Num_Refined_Params
                          ? value_text(Parameter_Arrays.VALX(k), Parameter_Arrays.SVALX(k))
                          : value_text(stored, 0.0f);
    }
    // On hexagonal axes b is a, and the angles are fixed by the lattice.
    const int laue = pf.Laue(b.n);
    // This has to follow the loop above, because it overwrites its results. Copying the text of a
    // gives b the same value and the same uncertainty, and the angles are written again without
    // any, even if a parameter number is attached to them.
    if (laue >= 8 && laue <= 12) {
        cell[1] = cell[0];
        for (int i = 4; i <= 6; ++i) cell[i - 1] = value_text(pb.Phase_Pattern_Cell(b.n, i, b.p), 0.0f);
    }
    const char* names[6] = {"_cell_length_a", "_cell_length_b", "_cell_length_c",
                            "_cell_angle_alpha", "_cell_angle_beta", "_cell_angle_gamma"};
    for (int i = 0; i < 6; ++i) out.line(quarnel::Padded(names[i], 37) + cell[i]);
    // The first entry of Phase_Volume is the volume and the second its variance, which is turned
    // into a deviation first; value_text then leaves the parentheses out when that is not known.
    out.line(quarnel::Padded("_cell_volume", 37) +
             value_text(pb.Phase_Volume(1, b.n, b.p),
                        Deviation_Of_Variance(pb.Phase_Volume(2, b.n, b.p))));
    out.lines(quarnel::Padded("_cell_formula_units_Z", 37) + "?",
              quarnel::Padded("_cell_measurement_temperature", 37) + "?");
    out.text_query("_cell_special_details");
    // The two branches describe different samples: a single crystal by its size, colour and
    // density, a powder by its specimen, mounting and preparation.
    if (!b.powder) {
        for (const char* n : {"_cell_measurement_reflns_used", "_cell_measurement_theta_min",
                              "_cell_measurement_theta_max"})
            out.query(n, 38);
        out.line(" ");
        for (const char* n :
             {"_exptl_crystal_description", "_exptl_crystal_colour", "_exptl_crystal_size_max",
              "_exptl_crystal_size_mid", "_exptl_crystal_size_min", "_exptl_crystal_size_rad",
              "_exptl_crystal_density_diffrn", "_exptl_crystal_density_meas",
              "_exptl_crystal_density_method", "_exptl_crystal_F_000"})
            out.query(n, 38);
    } else {
        const std::string indent(42, ' ');
        out.lines("# The next three fields give the specimen dimensions in mm.  The equatorial",
                  "# plane contains the incident and diffracted beam.", " ",
                  "_pd_spec_size_axial               ?       # perpendicular to ",
                  indent + "# equatorial plane",
                  "_pd_spec_size_equat               ?       # parallel to ",
                  indent + "# scattering vector", indent + "# in transmission",
                  "_pd_spec_size_thick               ?       # parallel to ",
                  indent + "# scattering vector", indent + "# in reflection", " ");
        out.lines("# The next five fields are character fields that describe the specimen.", " ",
                  "_pd_spec_mounting                         # This field should be",
                  indent + "# used to give details of the ", indent + "# container.", "; ?", ";",
                  "_pd_spec_mount_mode               ?       # options are 'reflection'",
                  indent + "# or 'transmission'",
                  "_pd_spec_shape                    ?       # options are 'cylinder' ",
                  indent + "# 'flat_sheet' or 'irregular'",
                  "_pd_char_particle_morphology      ?",
                  "_pd_char_colour                   ?       # use ICDD colour descriptions", " ");
        out.lines("# The following three fields describe the preparation of the specimen.",
                  "# The cooling rate is in K/min.  The pressure at which the sample was ",
                  "# prepared is in kPa.  The temperature of preparation is in K.        ", " ");
        for (const char* n : {"_pd_prep_cool_rate", "_pd_prep_pressure", "_pd_prep_temperature"})
            out.query(n, 35);
    }
    out.lines(" ", "# The next four fields are normally only needed for transmission experiments.",
              " ");
    for (const char* n : {"_exptl_absorpt_coefficient_mu", "_exptl_absorpt_correction_type",
                          "_exptl_absorpt_process_details", "_exptl_absorpt_correction_T_min",
                          "_exptl_absorpt_correction_T_max"})
        out.query(n, 38);
    out.lines(" ", Rule, " ", "# 7. EXPERIMENTAL DATA", " ");
}

// Writes the source, the measurement and the scan. The branches below depend on the radiation
// code, on the unit of the pattern's axis and on powder or single crystal.
void experimental_data(Cif_Text& out, const Block& b) {
    const auto& pb = Pattern_Block;
    const int p = b.p;
    out.text_query("_exptl_special_details");
    if (b.powder)
        out.lines(" ", "# The following item is used to identify the equipment used to record ",
                  "# the powder pattern when the diffractogram was measured at a laboratory ",
                  "# other than the authors' home institution, e.g. when neutron or synchrotron",
                  "# radiation is used.", " ", "_pd_instr_location", "; ?", ";",
                  "_pd_calibration_special_details           # description of the method used",
                  "                                          # to calibrate the instrument",
                  "; ?", ";");
    out.lines(" ", "_diffrn_ambient_temperature          ?");
    // Formed once and used by the branches for electrons, reactor neutrons and synchrotron X-rays.
    // Time of flight has no single wavelength, and the last branch does not write one either.
    const std::string wavelength =
        rt::Format_Text_Whole("(a,f12.5)", "_diffrn_radiation_wavelength      ", pb.Lambda(1, p));
    const int jtyp = b.jtyp;
    // Electrons are tested first because xray_or_electrons is true for them as well; later they
    // would fall into one of the X-ray branches.
    if (jtyp == 4) {
        out.lines("_diffrn_source                   'Electron Microscope' ",
                  "_diffrn_radiation_type           'Electrons' ", wavelength,
                  "_diffrn_source_type  ?  # Put here the type of electron microscope and site");
    } else if (!xray_or_electrons(jtyp) && pb.Uni(p) == 1) {
        // Uni equal to 1 marks a time-of-flight pattern, so neutrons split here into a spallation
        // source and, in the next branch, a reactor.
        out.lines("_diffrn_source           'spallation source'",
                  "_diffrn_source_target     ?  # Put here the type of target ",
                  "_diffrn_radiation_type   'TOF Neutron Diffraction' ",
                  "_diffrn_source_type       ?  # Put here the diffractometer and site ");
    } else if (!xray_or_electrons(jtyp)) {
        out.lines("_diffrn_source           'nuclear reactor' ",
                  "_diffrn_radiation_type   'Constant Wavelength Neutron Diffraction' ",
                  wavelength, "_diffrn_source_type      ?  # Put here the diffractometer and site");
    } else if (pb.Ilo(p) == 3) {
        // The quote is closed so that the item keeps a value of its own.
        out.lines("_diffrn_source          'Synchrotron' ",
                  "_diffrn_radiation_type  '?'  # Put here the name of the beam-line and site ",
                  wavelength);
    } else {
        out.lines(
            "_diffrn_source              ? # Put here: 'rotating-anode X-ray tube' or similar ",
            "_diffrn_radiation_type     'X-ray' ",
            "_diffrn_source_target       ? # Put here the chemical symbol of the anode");
    }
    out.line(" ");
    for (const char* n : {"_diffrn_radiation_monochromator", "_diffrn_measurement_device_type",
                          "_diffrn_measurement_method"})
        out.query(n, 38);
    out.lines("_diffrn_detector_area_resol_mean     ? # Not in version 2.0.1",
              "_diffrn_detector                     ?",
              "_diffrn_detector_type                ? # make or model of detector");
    if (b.powder) {
        out.lines("_pd_meas_scan_method      ?   # options are 'step', 'cont',",
                  "                              # 'tof', 'fixed' or",
                  "                              # 'disp' (= dispersive)",
                  "_pd_meas_special_details", ";  ?", ";", " ",
                  "#  The following four items give details of the measured (not processed)",
                  "#  powder pattern.  Angles are in degrees.", " ");
        // The scan is given as measured: these limits are the stored ones, without the zero shift
        // that refinement_data takes off its own range.
        out.line("_pd_meas_number_of_points         " + number_text("(i6)", pb.NPTS(p)));
        out.line("_pd_meas_2theta_range_min         " + number_text("(f12.5)", pb.Thmin(p)));
        out.line("_pd_meas_2theta_range_max         " + number_text("(f12.5)", pb.Thmax(p)));
        out.line("_pd_meas_2theta_range_inc         " + number_text("(f12.6)", pb.Step(p)));
        // In time of flight the detector stays at a fixed angle, so the angle of the bank is added
        // for such patterns.
        if (pb.Uni(p) == 1) {
            out.lines(" ", "# The following three items are used for time-of-flight measurements only.",
                      " ", "_pd_instr_dist_src/spec           ?",
                      "_pd_instr_dist_spec/detc          ?");
            out.line("_pd_meas_2theta_fixed             " +
                     number_text("(f10.4)", pb.TwoTheta_Bank(p)));
        }
    } else {
        out.line(" ");
        for (const char* n : {"_diffrn_reflns_number", "_diffrn_reflns_av_R_equivalents",
                              "_diffrn_reflns_av_sigmaI/netI", "_diffrn_reflns_theta_min",
                              "_diffrn_reflns_theta_max"})
            out.query(n, 38);
        out.lines("_diffrn_reflns_theta_full            ?   # Not in version 2.0.1",
                  "_diffrn_measured_fraction_theta_max  ?   # Not in version 2.0.1",
                  "_diffrn_measured_fraction_theta_full ?   # Not in version 2.0.1");
        for (const char* n :
             {"_diffrn_reflns_limit_h_min", "_diffrn_reflns_limit_h_max",
              "_diffrn_reflns_limit_k_min", "_diffrn_reflns_limit_k_max",
              "_diffrn_reflns_limit_l_min", "_diffrn_reflns_limit_l_max",
              "_diffrn_reflns_reduction_process"})
            out.query(n, 38);
        out.line(" ");
        for (const char* n : {"_diffrn_standards_number", "_diffrn_standards_interval_count",
                              "_diffrn_standards_interval_time", "_diffrn_standards_decay_%"})
            out.query(n, 38);
        // Three index columns and one row of three question marks, which keeps the loop complete
        // while nothing is known.
        out.lines("loop_", "    _diffrn_standard_refln_index_h", "    _diffrn_standard_refln_index_k",
                  "    _diffrn_standard_refln_index_l", "?   ?   ?");
    }
}

// ---------------------------------------------------------------------------------------------
// Phase block: refinement data, atoms and geometry

// The reflections of phase n that the powder CIF of pattern p lists.
int listed_reflections(int n, int p) {
    const auto& ra = Reflection_Arrays;
    int count = 0;
    // The reflections of all phases stand in one list per pattern, so its length is the sum over
    // the phases. With 40 reflections in phase 1 and 25 in phase 2, 65 entries are searched for
    // either phase.
    for (int m = 1; m <= std::min(Phase_Flags.Nph, NPHT); ++m)
        count += Pattern_Block.Phase_Refl_Count(m, p);
    // The sum is held to the size of the list, so a count larger than the storage cannot lead to a
    // read past its end.
    count = std::min(count, ra.IREFS.extent(1));
    int listed = 0;
    // The phase is packed into the reflection's code and has to be decoded. Reflection_Listed is
    // the second condition, so the number reported agrees with the reflections that are listed and
    // not with all that were generated.
    for (int r = 1; r <= count; ++r)
        if (profile::Decode_Reflection(ra.IREFS(r, p)).phase == n && Reflection_Listed(p, r))
            ++listed;
    return listed;
}

// Writes how the fit went. A powder block is filled from the results of the run, while a
// single-crystal block is mostly a form with question marks.
void refinement_data(Cif_Text& out, const Block& b) {
    const auto& pb = Pattern_Block;
    const int p = b.p;
    out.lines(" ", Rule, " ", "# 8. REFINEMENT DATA", " ");
    out.text_query("_refine_special_details");
    if (b.powder) {
        out.lines(" ", "# Use the next field to give any special details about the fitting of the",
                  "# powder pattern.", " ", "_pd_proc_ls_special_details", "; ?", ";", " ",
                  "# The next three items are given as text.", " ",
                  "_pd_proc_ls_profile_function      ?", "_pd_proc_ls_background_function   ?",
                  "_pd_proc_ls_pref_orient_corr", "; ?", ";");
        Write_Profile_Agreement(out, p, " ");
        out.lines(" ", "#  Items related to LS refinement", " ");
        // The factor is the R_Bragg stored for the phase in this pattern, which Write_Phase_Block
        // sets, so the phase blocks of the listing have to be done before the report.
        out.line(rt::Format_Text_Whole("(a,f12.4)", "_refine_ls_R_I_factor           ",
                                       pb.Phase_R_Bragg(b.n, p)));
        out.line(rt::Format_Text("(a,i12)", "_refine_ls_number_reflns          ",
                                 listed_reflections(b.n, p)));
        // This counts the refined parameters of the whole run, so it is the same number in the
        // block of every phase.
        out.line(rt::Format_Text("(a,i12)", "_refine_ls_number_parameters      ",
                                 Run_Controls.Num_Refined_Params));
        // Sum of the two restraint counts kept for this phase, unlike the parameter count above,
        // which is not split by phase.
        out.line(rt::Format_Text("(a,i12)", "_refine_ls_number_restraints      ",
                                 Phase_Flags.Dis(b.n) + Phase_Flags.Ang(b.n)));
        // The angular items are written for patterns whose axis is 2theta in degrees; a
        // time-of-flight pattern has Uni equal to 1 and goes without them.
        if (pb.Uni(p) == 0) {
            // The limits are positions on the measured scale, and subtracting the zero shift gives
            // true 2theta. A first point at 10.02 with a zero of 0.02 is written as 10.0000.
            const float zero = Global_Params.Global_Param_Values(global_slot::Zero, p);
            // The first and last points outside the excluded regions are the range refined.
            const Listed_Points used = Listed_Point_Range(p);
            // When no point is left in use, first and last point to nothing, so the limits of the
            // whole pattern are taken instead of an element of TXV.
            const float low = used.count > 0 ? Point_Arrays.TXV(used.first, p) : pb.Thmin(p);
            const float high = used.count > 0 ? Point_Arrays.TXV(used.last, p) : pb.Thmax(p);
            out.lines(" ", "# The following four items apply to angular dispersive measurements.",
                      "# 2theta minimum, maximum and increment (in degrees) are for the ",
                      "# intensities used in the refinement.", " ");
            out.line(rt::Format_Text_Whole("(a,f12.4)", "_pd_proc_2theta_range_min          ",
                                           low - zero));
            out.line(rt::Format_Text_Whole("(a,f12.4)", "_pd_proc_2theta_range_max          ",
                                           high - zero));
            out.line(rt::Format_Text_Whole("(a,f12.6)", "_pd_proc_2theta_range_inc          ",
                                           pb.Step(p)));
            out.line(rt::Format_Text_Whole("(a,f12.6)", "_pd_proc_wavelength                ",
                                           pb.Lambda(1, p)));
        }
        out.lines(" ", "_pd_block_diffractogram_id        ?  # The id used for the block containing",
                  "                                     # the powder pattern profile (section 11)",
                  " ", "# Give appropriate details in the next two text fields.", " ",
                  "_pd_proc_info_excluded_regions    ?", "_pd_proc_info_data_reduction      ?");
    } else {
        out.line(" ");
        out.query("_reflns_number_total", 38);
        out.lines("_reflns_number_gt                    ?  # Not in version 2.0.1",
                  "_reflns_threshold_expression         ?  # Not in version 2.0.1", " ");
        // An item name, and whether it is marked as newer than CIF version 2.0.1.
        struct Q {
            const char* name;
            bool later;
        };
        for (const Q q : {Q{"_refine_ls_structure_factor_coef", false},
                          Q{"_refine_ls_matrix_type", false}, Q{"_refine_ls_R_I_factor", false},
                          Q{"_refine_ls_R_Fsqd_factor", false}, Q{"_refine_ls_R_factor_all", false},
                          Q{"_refine_ls_R_factor_gt", true}, Q{"_refine_ls_wR_factor_all", false},
                          Q{"_refine_ls_wR_factor_ref", true},
                          Q{"_refine_ls_goodness_of_fit_all", false},
                          Q{"_refine_ls_goodness_of_fit_ref", true},
                          Q{"_refine_ls_restrained_S_all", false},
                          Q{"_refine_ls_restrained_S_obs", false},
                          Q{"_refine_ls_number_reflns", false},
                          Q{"_refine_ls_number_parameters", false},
                          Q{"_refine_ls_number_restraints", false},
                          Q{"_refine_ls_number_constraints", false},
                          Q{"_refine_ls_hydrogen_treatment", false},
                          Q{"_refine_ls_weighting_scheme", false},
                          Q{"_refine_ls_weighting_details", false},
                          Q{"_refine_ls_shift/su_max", true}, Q{"_refine_ls_shift/su_mean", true},
                          Q{"_refine_diff_density_max", false},
                          Q{"_refine_diff_density_min", false},
                          Q{"_refine_ls_extinction_method", false},
                          Q{"_refine_ls_extinction_coef", false},
                          Q{"_refine_ls_abs_structure_details", false},
                          Q{"_refine_ls_abs_structure_Flack", false},
                          Q{"_refine_ls_abs_structure_Rogers", false}}) {
            // The note follows the question mark after blanks and a '#', so a reader takes it as a
            // comment and the value stays a single question mark.
            std::string s = quarnel::Padded(q.name, 37) + "?";
            if (q.later) s += "   # Not in version 2.0.1";
            out.line(s);
        }
    }
    out.lines(" ", "# The following items are used to identify the programs used.", " ",
              "_computing_data_collection           ?");
    if (!b.powder)
        out.lines("_computing_cell_refinement           ?",
                  "_computing_data_reduction            'REDUMO (QRNL-v.1)'");
    out.lines("_computing_structure_solution        ?", "_computing_structure_refinement      MARLINDE",
              "_computing_molecular_graphics        ?", "_computing_publication_material      ?");
}

// The element a spin-density or form-factor model stands for, from the atom's label.
std::string type_symbol(int a) {
    // The comparison is made in upper case and without trailing blanks, so "Dipo" matches the
    // model name DIPO.
    const std::string typ = quarnel::Upper_Case(quarnel::Trimmed(Atom_Arrays.Atom_Type(a)));
    static const char* const models[] = {"DIPO", "QUAD", "HXAP", "OCTU", "DISP", "MULT", "MPOL"};
    bool model = false;
    for (const char* m : models) model = model || typ == m;
    std::string symbol;
    if (!model) {
        // An ordinary atom type already names the scatterer and is used as it is given.
        symbol = std::string(quarnel::Trimmed(Atom_Arrays.Atom_Type(a)));
    } else {
        // Padding to two characters makes sure that symbol[1] exists for a one-letter label. A
        // digit in that place belongs to the numbering and not to the element, so "O1" becomes "O"
        // followed by a blank.
        symbol = quarnel::Padded(Atom_Arrays.Atom_Label(a), 2);
        if (symbol[1] >= '0' && symbol[1] <= '9') symbol[1] = ' ';
    }
    return quarnel::Padded(symbol, 6);
}

// Displacement parameters of one atom in the form the CIF wants.
struct Adp {
    std::string type;  // "Uiso", "Uani" or "." for an unknown kind
    // u is the isotropic U or, for an anisotropic atom, the equivalent one. su is 0 when nothing
    // was refined and negative when the deviation is not known.
    float u = 0, su = 0;
    // Filled for "Uani" alone, in the order 11, 22, 33, 12, 13, 23; otherwise they keep their
    // initial values.
    quarnel::Vec6 U{}, sU{};
};

// Converts the displacement parameters of atom a of phase n. The code N_t decides the kind: 0, 1
// and 4 are isotropic, 2, 3 and 5 carry a tensor, and any other value gives the type "." for which
// atom_sites writes no number.
Adp adp_of(int a, int n) {
    const auto& aa = Atom_Arrays;
    Adp d;
    const int nt = aa.N_t(a);
    if (nt == 0 || nt == 1 || nt == 4) {
        d.type = "Uiso";
        const int k = aa.xl_Number(a, atom_slot::Biso);
        // B over 8 pi squared: a B of 0.5 gives a U of 0.00633. The deviation is divided by the
        // same positive factor, so a negative one, meaning not known, stays negative.
        d.u = value_of(k, aa.xl(a, atom_slot::Biso)) / Eight_Pi_Sq;
        d.su = sigma_of(k) / Eight_Pi_Sq;
    } else if (nt == 2 || nt == 3 || nt == 5) {
        d.type = "Uani";
        quarnel::Vec6 beta{}, sbeta{};
        bool known = true;
        for (int j = 1; j <= 6; ++j) {
            beta(j) = aa.xl(a, atom_slot::B11 - 1 + j);
            sbeta(j) = sigma_of(aa.xl_Number(a, atom_slot::B11 - 1 + j));
            // One unknown deviation among the six betas is remembered here, because after the
            // conversion it could no longer be told from the others.
            known = known && Deviation_Known(sbeta(j));
        }
        const auto& cell = Phase_Flags.Phase_Cell(n);
        // The conversion works in place, so the betas and their deviations are copied into the
        // result first. It needs the cell of the phase because betas are dimensionless and contain
        // the reciprocal cell lengths.
        d.U = beta;
        d.sU = sbeta;
        quarnel::Convert_Aniso("beta", "u_ij", d.U, d.sU, cell);
        // The equivalent U is formed from the converted tensor, so this call must stay after
        // Convert_Aniso; it also supplies su.
        d.u = quarnel::Calc_Ueq(cell, d.U, d.sU, d.su);
        // The tensor's uncertainties mix those of every beta: none is known where one is not.
        if (!known) {
            // Any negative number serves as the mark for not known; value_text then writes the six
            // components and the equivalent U without parentheses.
            for (int j = 1; j <= 6; ++j) d.sU(j) = -1.0f;
            d.su = -1.0f;
        }
    } else {
        d.type = ".";
    }
    return d;
}

// The uncertainty of coordinate m of an atom of a phase given by symmetry modes: the modes that
// move it, each through its own amplitude.
float mode_sigma(int a, int n, int m) {
    // Without a mode table, or with one that does not reach this phase, no mode can move the atom,
    // and the coordinate is written without an uncertainty.
    if (!Mode_Table.allocated() || n > Mode_Table.extent(2)) return 0.0f;
    const int rows = std::min(Phase_Flags.N_Vector_Modes(n), Mode_Table.extent(1));
    double sum = 0.0;
    bool known = true;
    for (int v = 1; v <= rows; ++v) {
        const Symmetry_Mode_Record& mode = Mode_Table(v, n);
        // A record belongs to an atom by its label, not by its number, so the labels in the mode
        // table must agree with those of the atom list. Records without a mode number are skipped.
        if (mode.Nm < 1 || !quarnel::Same_Text(mode.Atm, Atom_Arrays.Atom_Label(a))) continue;
        const int k = Phase_Pattern_Params.Phase_Param_Numbers(n, Amplitude_Slot(mode.Nm), 1);
        // Number 0 means that the amplitude was not refined, so it adds nothing to the
        // uncertainty.
        if (k == 0) continue;
        // The coordinate is linear in the amplitudes, with V times Coeff as the slope, and the
        // contributions add as squares without correlations. Slopes of 0.5 with deviations of
        // 0.004 and 0.003 give 0.002 and 0.0015, together 0.0025.
        const double t = static_cast<double>(mode.V(m)) * mode.Coeff * sigma_of(k);
        sum += t * t;
        // One unknown amplitude makes the whole sum unknown. The extra -1 in the value returned
        // keeps it negative even when the sum is zero, since 0 would read as not refined.
        known = known && Deviation_Known(sigma_of(k));
    }
    // Not known where an amplitude's deviation is not.
    return static_cast<float>(known ? std::sqrt(sum) : -std::sqrt(sum) - 1.0);
}

// Writes the table of atoms and, when there are atoms with a tensor of kind 2 or 3, a second table
// with the six components.
void atom_sites(Cif_Text& out, const Block& b) {
    const auto& aa = Atom_Arrays;
    const auto& pf = Phase_Flags;
    out.lines(" ", Rule, " ", "# 9. ATOMIC COORDINATES AND DISPLACEMENT PARAMETERS", " ", "loop_",
              "    _atom_site_label", "    _atom_site_fract_x", "    _atom_site_fract_y",
              "    _atom_site_fract_z", "    _atom_site_U_iso_or_equiv",
              "    _atom_site_occupancy", "    _atom_site_adp_type              # Not in version 2.0.1",
              "    _atom_site_type_symbol");
    const int nat = pf.Nat(b.n);
    // The multiplicity of the general position, against which the multiplicity of each site is
    // measured below.
    const float general = static_cast<float>(pf.Phase_SpaceGroup(b.n).Multiplicity);
    const float norm = Phase_Occupancy_Normaliser(b.n);
    // In phases of this kind the atoms move through mode amplitudes, so the uncertainty of a
    // coordinate comes from mode_sigma and not from a parameter number of its own.
    const bool modes = std::abs(pf.Jbt(b.n)) == 6;
    bool aniso = false;
    for (int a = b.offset + 1; a <= b.offset + nat; ++a) {
        std::string row = " " + quarnel::Padded(aa.Atom_Label(a), 6);
        for (int m = 1; m <= 3; ++m) {
            const int k = aa.xl_Number(a, atom_slot::X - 1 + m);
            const float s = modes ? mode_sigma(a, b.n, m) : sigma_of(k);
            row += " " + value_text(aa.xl(a, atom_slot::X - 1 + m), s);
        }
        const Adp d = adp_of(a, b.n);
        row += " " + (d.type == "." ? std::string(".") : value_text(d.u, d.su));
        // q is the share of the general position that the site holds.
        const int mult = aa.Site_Mult(a);
        // A site of multiplicity 4 in a group of 8 has q = 0.5, so a stored occupation of 0.5 with
        // a normaliser of 1 is written as a full site, 1.0. A missing multiplicity gives q = 1 and
        // avoids a division by zero.
        const float q = mult > 0 && general > 0 ? static_cast<float>(mult) / general : 1.0f;
        const int k = aa.xl_Number(a, atom_slot::Occ);
        // Value and deviation are divided by the same two factors, which keeps the relative
        // uncertainty as it was refined.
        row += " " + value_text(aa.xl(a, atom_slot::Occ) / q / norm, sigma_of(k) / q / norm);
        row += " " + d.type + " " + type_symbol(a);
        out.line(row);
        // Decides whether the second loop is written at all. It uses the same kinds as the filter
        // inside that loop, so the loop is not opened without a row.
        aniso = aniso || aa.N_t(a) == 2 || aa.N_t(a) == 3;
    }
    // Eight question marks for the eight columns, so that a phase without atoms still gives a
    // complete loop.
    if (nat <= 0) out.line(" ?  ?  ?  ?  ?  ?  ?  ?");
    if (aniso) {
        out.lines(" ", "loop_", "    _atom_site_aniso_label ");
        // The order of the components must match U(1) to U(6), which the rows write one after the
        // other.
        for (const char* c : {"11", "22", "33", "12", "13", "23"})
            out.line(quarnel::Padded(std::string("    _atom_site_aniso_U_") + c, 27));
        out.line("    _atom_site_aniso_type_symbol");
        for (int a = b.offset + 1; a <= b.offset + nat; ++a) {
            // Isotropic atoms are left out here; they already have their U in the first table.
            if (aa.N_t(a) != 2 && aa.N_t(a) != 3) continue;
            const Adp d = adp_of(a, b.n);
            std::string row = " " + std::string(quarnel::Trimmed(aa.Atom_Label(a)));
            for (int j = 1; j <= 6; ++j) row += " " + value_text(d.U(j), d.sU(j));
            out.line(row + "  " + type_symbol(a));
        }
    }
    out.lines(" ", "# Note: if the displacement parameters were refined anisotropically",
              "# the U matrices should be given as for single-crystal studies.", " ", Rule, " ");
}

// Nothing is computed here, which is why no Block is passed: the section is a form for the user.
// Each loop has one row with as many question marks as it has columns, so adding or removing a
// column needs the same change in its row.
void geometry(Cif_Text& out) {
    out.lines("# 10. DISTANCES AND ANGLES / MOLECULAR GEOMETRY ", " ",
              "_geom_special_details                ?", " ");
    out.lines("loop_", "    _geom_bond_atom_site_label_1  ", "    _geom_bond_atom_site_label_2  ",
              "    _geom_bond_site_symmetry_1    ", "    _geom_bond_site_symmetry_2    ",
              "    _geom_bond_distance           ", "    _geom_bond_publ_flag          ",
              "    ?   ?   ?   ?   ?   ?", " ");
    out.lines("loop_", "    _geom_contact_atom_site_label_1 ", "    _geom_contact_atom_site_label_2 ",
              "    _geom_contact_distance          ", "    _geom_contact_site_symmetry_1   ",
              "    _geom_contact_site_symmetry_2   ", "    _geom_contact_publ_flag         ",
              "    ?   ?   ?   ?   ?   ?", " ");
    out.lines("loop_", "_geom_angle_atom_site_label_1 ", "_geom_angle_atom_site_label_2 ",
              "_geom_angle_atom_site_label_3 ", "_geom_angle_site_symmetry_1   ",
              "_geom_angle_site_symmetry_2   ", "_geom_angle_site_symmetry_3   ",
              "_geom_angle                   ", "_geom_angle_publ_flag         ",
              "?   ?   ?   ?   ?   ?   ?   ?", " ");
    // Four labels, four symmetry codes, the angle and the flag make ten columns, matched by the
    // ten question marks of the row.
    out.line("loop_");
    for (int i = 1; i <= 4; ++i)
        out.line(quarnel::Padded("_geom_torsion_atom_site_label_" + std::to_string(i), 32));
    for (int i = 1; i <= 4; ++i)
        out.line(quarnel::Padded("_geom_torsion_site_symmetry_" + std::to_string(i), 32));
    out.lines(quarnel::Padded("_geom_torsion", 32), quarnel::Padded("_geom_torsion_publ_flag", 32),
              "?   ?   ?   ?   ?   ?   ?   ?   ?   ?", " ");
    out.lines("loop_", "_geom_hbond_atom_site_label_D ", "_geom_hbond_atom_site_label_H ",
              "_geom_hbond_atom_site_label_A ", "_geom_hbond_site_symmetry_D   ",
              "_geom_hbond_site_symmetry_H   ", "_geom_hbond_site_symmetry_A   ",
              "_geom_hbond_distance_DH       ", "_geom_hbond_distance_HA       ",
              "_geom_hbond_distance_DA       ", "_geom_hbond_angle_DHA         ",
              "_geom_hbond_publ_flag         ", "?   ?   ?   ?   ?   ?   ?   ?   ?   ?   ?");
    out.lines(" ", Rule, " ", Rule,
              "# Additional structures (last six sections and associated data_? identifiers) ",
              "# may be added at this point.                                                 ",
              Rule);
}

// Writes one complete data block. taken is shared by the phases of a report and grows with each of
// them.
void phase_block(Cif_Text& out, const Block& b, std::string& taken) {
    const std::string name = CIF_Block_Name(Phase_Flags.Phase_Name(b.n), b.n, taken);
    // The new name is added before the next phase asks for one, with a blank in front as
    // CIF_Block_Name expects when it searches the list.
    taken += " " + name;
    out.lines(" ", "data_" + name);
    out.lines(" ", Rule, " ", "# 5. CHEMICAL DATA", " ");
    out.text_query("_chemical_name_systematic");
    for (const char* n : {"_chemical_name_common", "_chemical_formula_moiety",
                          "_chemical_formula_structural", "_chemical_formula_analytical",
                          "_chemical_formula_iupac", "_chemical_formula_sum",
                          "_chemical_formula_weight", "_chemical_melting_point"})
        out.query(n, 35);
    out.lines("_chemical_compound_source         ?       # for minerals and ",
              "                                          # natural products", " ");
    atom_types(out, b);
    out.lines(" ", Rule, " ",
              b.powder ? "# 6. POWDER SPECIMEN AND CRYSTAL DATA" : "# 6. CRYSTAL DATA", " ");
    crystal_data(out, b);
    experimental_data(out, b);
    refinement_data(out, b);
    atom_sites(out, b);
    geometry(out);
}

}  // namespace

// Gives the two symbols of the group of phase n, each of them either a symbol or "?". What the
// phase already has is kept; the rest is looked for by building the group again from its
// operators.
void Phase_Group_Symbols(int n, std::string& hm, std::string& hall) {
    const auto& spg = Phase_Flags.Phase_SpaceGroup(n);
    const auto known = [](std::string_view t) {
        // A blank symbol and the word UNKNOWN in any case both count as missing.
        const std::string u = quarnel::Upper_Case(quarnel::Trimmed(t));
        return !u.empty() && u != "UNKNOWN";
    };
    hm = std::string(quarnel::Trimmed(spg.HM_Symbol));
    hall = std::string(quarnel::Trimmed(spg.Hall_Symbol));
    // The usual way out for a phase given by its group symbol; the group does not have to be built
    // again.
    if (known(hm) && known(hall)) return;
    // A group given by its operators alone: the tabulated group they generate, when they do;
    // the job's own symmetry state stays as it was.
    // A given list holds neither the centring translations nor, for a phase declared
    // centrosymmetric, the inversion: both join the generators.
    const int ops = std::min(spg.Multiplicity, spg.Operator_Texts.extent(1));
    const int points = std::min(spg.Num_Lattice_Points, spg.Centring_Vectors.extent(1));
    // The inversion is added when the phase is declared centrosymmetric while the group record
    // says otherwise, since the operator list then lacks it.
    const bool inversion = Phase_Flags.Cen(n) == 2 && spg.Centring == 1;
    // Room for every operator, every lattice point and the inversion, and at least one element.
    // Not all of it need be used, so count is what tells how many generators there are.
    quarnel::Array<std::string, 1> generators(std::max(ops + points + 1, 1));
    int count = 0;
    for (int k = 1; k <= ops; ++k) generators(++count) = spg.Operator_Texts(k);
    // Starts at 2 because the first lattice point is the origin, whose translation would be just
    // the identity. Four operators, two lattice points and an inversion thus give 4 + 1 + 1 = 6
    // generators.
    for (int L = 2; L <= points; ++L)
        quarnel::Format_Operator_Text(quarnel::IMat3::identity(), spg.Centring_Vectors(L),
                                      generators(++count));
    if (inversion) generators(++count) = "-x,-y,-z";
    quarnel::SpaceGroup_Record found;
    // Without operators there is nothing to generate from; found stays empty and the missing
    // symbols become "?".
    if (ops > 0) {
        quarnel::Saved_Group_State keep;
        // The error state is put back when this scope ends, so the test of Symmetry_Error has to
        // stay inside it. A group that could not be built is replaced by an empty record, and no
        // half-filled symbol gets out.
        quarnel::Scoped_Restore keep_error(quarnel::Symmetry_Error_State);
        quarnel::Set_SpaceGroup(" ", found, &generators, count, "GEN");
        if (quarnel::Symmetry_Error) found = quarnel::SpaceGroup_Record{};
    }
    // The derived Hall symbol may lead with a blank.
    const auto text = [&known](std::string_view t) {
        const std::size_t first = t.find_first_not_of(' ');
        // known(t) guards the substr: for a blank text first would be npos and substr would throw.
        return known(t) ? std::string(quarnel::Trimmed(t.substr(first))) : std::string("?");
    };
    // A Hall symbol derived for a group the table does not hold may not write translations
    // off the twelfths of the cell: only that of a tabulated group is taken.
    const bool tabulated = known(found.HM_Symbol);
    // Each symbol is replaced only where it is missing, so a symbol given with the phase wins over
    // a derived one.
    if (!known(hm)) hm = text(found.HM_Symbol);
    if (!known(hall)) hall = tabulated ? text(found.Hall_Symbol) : "?";
}

// Turns a phase name into a block name that can follow "data_", where blanks are not allowed.
// taken lists the names in use, separated by blanks.
std::string CIF_Block_Name(std::string_view phase_name, int n, const std::string& taken) {
    // At most 30 characters of the phase name are used; leading blanks are removed in the next
    // step so that they do not turn into underscores.
    std::string name(quarnel::Trimmed(phase_name.substr(0, std::min<std::size_t>(30, phase_name.size()))));
    const std::size_t first = name.find_first_not_of(' ');
    name = first == std::string::npos ? std::string() : name.substr(first);
    // Blanks, tabs, quotes and control characters become underscores, so "La B6" gives "La_B6".
    // The cast to unsigned keeps characters above 127 from looking negative and being replaced as
    // control characters.
    for (char& c : name)
        if (c == ' ' || c == '\t' || c == '\'' || c == '"' || static_cast<unsigned char>(c) < 32)
            c = '_';
    // A phase without a name is called by its number, for example phase_3.
    if (name.empty()) name = "phase_" + std::to_string(n);
    // Block names are compared without regard to case.
    const auto used = [&](const std::string& candidate) {
        // The blanks around both texts make the search match whole names: "Fe" is not found in a
        // list that holds just "Fe_2". This works because a block name itself contains no blanks.
        const std::string key = " " + quarnel::Upper_Case(candidate) + " ";
        return (" " + quarnel::Upper_Case(taken) + " ").find(key) != std::string::npos;
    };
    // A repeated name gets the phase number, so a second phase also called "Fe" becomes "Fe_2".
    // The name global belongs to the first block of the file.
    if (used(name) || quarnel::Upper_Case(name) == "GLOBAL") name += "_" + std::to_string(n);
    return name;
}

// Writes the report of the first `phases` phases in one pattern. Returns false, after a message,
// when the file cannot be opened, written or closed.
bool Write_CIF_Report(std::string_view file_name, int phases, int pattern) {
    const int npatt = Dimensions.Number_of_Patterns;
    Cif_Text out;
    // Room set aside in advance to spare repeated copying while the text grows; it is not a limit
    // on its length.
    out.text.reserve(32768);
    header(out);
    global_block(out, npatt);
    // The global block has used this name already, so no phase may take it.
    std::string taken = "global";
    int offset = 0;
    for (int n = 1; n <= phases; ++n) {
        Block b;
        b.n = n;
        b.p = pattern;
        b.offset = offset;
        // A pattern given as integrated intensities has no measured profile, so it gets the
        // single-crystal form even though Cry is 0.
        b.powder = Run_Controls.Cry == 0 && !Pattern_Block.Int_Flag(pattern);
        b.jtyp = Pattern_Block.Jtyp(n, pattern);
        phase_block(out, b, taken);
        // Moves on to the atoms of the next phase and must come after the block is written. With 3
        // atoms in phase 1 and 5 in phase 2, phase 2 has the offset 3 and the atoms 4 to 8.
        offset += Phase_Flags.Nat(n);
    }
    trailer(out);

    // The file may still be open on some unit. It is then closed and opened again on the same
    // unit, so that one file is not attached to two units.
    const int open_unit = rt::Unit_Of_File(file_name);
    const int unit = open_unit > 0 ? open_unit : CIF_Unit;
    if (open_unit > 0) rt::Close_Unit(open_unit);
    rt::Open_Options how;
    // A report of the same name from an earlier run is replaced. The whole text is ready by now,
    // so the old file is not touched while the new one is being put together.
    how.status = rt::File_Status::Replace;
    how.action = rt::File_Action::Write;
    const std::string name(file_name);
    bool ok = rt::Open_Unit(unit, name, how) == rt::IO_OK;
    if (ok) {
        ok = rt::Write_Text(unit, out.text) == rt::IO_OK;
        // Close_Unit stands before the && so that the unit is released even when writing failed;
        // the earlier failure is still kept in ok.
        ok = rt::Close_Unit(unit) == rt::IO_OK && ok;
    }
    if (!ok) Write_Message(" => Error writing the CIF file: " + name + " " + rt::IO_Message);
    return ok;
}

// Writes the structure files of a finished run: the VESTA file, the reports, and a profile CIF for
// each pattern that has a profile.
void Write_CIF_Set() {
    // Entry 0 of the file names is the code of the run, used for the reports; entry p is the name
    // of pattern p, used for its profile file.
    const std::string code(quarnel::Trimmed(Run_File_Names(0)));
    const int npatt = Dimensions.Number_of_Patterns;
    const int nph = Phase_Flags.Nph;
    const auto powder = [](int p) {
        // Integrated intensities have no profile to list, so such a pattern gets no _prof.cif.
        if (Pattern_Block.Int_Flag(p)) return;
        Write_Powder_CIF(std::string(quarnel::Trimmed(Run_File_Names(p))) + "_prof.cif", p);
    };
    Write_VESTA_File();
    // A single-crystal run has one report, taken from pattern 1, and no profile file.
    if (Run_Controls.Cry != 0) {
        Write_CIF_Report(code + ".cif", nph, 1);
        return;
    }
    // With one pattern the report carries the plain code of the run, without a number.
    if (npatt == 1) {
        Write_CIF_Report(code + ".cif", nph, 1);
        powder(1);
        return;
    }
    // With several patterns each has its own report, since cell, radiation and agreement factors
    // depend on the pattern. A run "job" with two patterns gives job_1.cif and job_2.cif, each
    // with all the phases.
    for (int p = 1; p <= npatt; ++p) {
        powder(p);
        Write_CIF_Report(code + "_" + std::to_string(p) + ".cif", nph, p);
    }
}

}  // namespace engine
