/*
 * Builds the magnetic structure of one phase as a plain list of positions in an enlarged cell and
 * writes it as CIF text. The propagation vectors decide how often the cell is repeated along each
 * axis, and those repeats together with the lattice centring give a list of translations. Symmetry
 * operators, an inversion where the phase has one, and the translations then spread the atoms over
 * that cell, with the moment phase advanced for each translation. Positions are folded into the
 * new cell and coinciding ones are dropped before the text is gathered in memory, which reaches
 * the disk in a single write at the end.
 */
#include "engine/output/mcif_file.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/io/listing_fields.h"
#include "engine/io/run_io.h"
#include "engine/output/cif_report.h"
#include "engine/output/range_geometry.h"
#include "engine/storage/data_model.h"
#include "engine/structure/magnetic_common.h"
#include "numerics/fixed_text.h"
#include "numerics/math_core.h"
#include "numerics/platform.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_format.h"

namespace engine {

namespace rt = quarnel::runtime;
using quarnel::Vec3;

namespace {

// Upper limit on the translation list. It can be reached: multiples of 8 along all three axes with
// F centring ask for 512 x 4 = 2048 entries.
constexpr int Max_Translations = 800;
constexpr double Two_Pi = 6.283185307179586;

// One generated position with its moment. The position is first in units of the original cell and
// is later rescaled in place to the magnetic cell; `atom` is the index into the atom arrays, and
// `kept` is cleared when an earlier site already occupies the same place.
struct Site {
    Vec3 x{}, m{};
    int atom = 0;
    bool kept = true;
};

// The value alone where its uncertainty is not known (negative), as a CIF gives a value without
// one.
std::string value_text(float v, float s) {
    // Format_Value_Sigma receives 0 in place of an unknown deviation, so the negative marker never
    // reaches the formatter.
    std::string t;
    quarnel::Format_Value_Sigma(v, Deviation_Known(s) ? s : 0.0f, t, 50);
    return std::string(quarnel::Trimmed(t));
}

// A propagation vector as the CIF writes it, "kx,ky,kz": each component as a fraction of two
// digits where it is one, else as its number whole (a component of 1e5, or of a fraction the
// two digits do not reach, is no asterisks).
std::string vector_text(const Vec3& k) {
    // Each component is formatted alone, as the first entry of a vector whose other two are zero,
    // so one that cannot be shown as a fraction does not spoil its neighbours.
    std::string text;
    for (int c = 1; c <= 3; ++c) {
        std::string one;
        quarnel::Format_Fraction_Vector_2Digit(Vec3{{k(c), 0.0f, 0.0f}}, one);
        std::string part(quarnel::Trimmed(one));
        // Drops the leading character and everything from the first comma on: "(1/2,0,0)" gives
        // "1/2".
        part = part.size() >= 2 ? part.substr(1, part.find(',') - 1) : part;
        // Asterisks mean that the number did not fit the fraction field; the component is then
        // written as a plain number.
        if (part.empty() || part.find('*') != std::string::npos)
            part = std::string(quarnel::Trimmed(rt::List_Directed_Text(k(c))));
        text += (c > 1 ? "," : "") + part;
    }
    return text;
}

// Folds a coordinate into the range from 0 up to but not including 1: -0.25 becomes 0.75. A tiny
// negative value can round to exactly 1 after the subtraction, so that case is sent to 0; the
// added zero leaves no negative zero to print.
float reduced(float v) {
    v -= std::floor(v);
    return v >= 1.0f ? 0.0f : v + 0.0f;
}

}  // namespace

// Works in stages that depend on each other: cell multiples, translations, sites in the original
// cell, folding and removal of duplicates, then the text. Only the last stage touches the disk,
// and its success is the return value. `offset` is the number of atoms that stand before those of
// phase n in the shared atom arrays.
bool Write_MCIF_File(int n, int offset) {
    auto& pf = Phase_Flags;
    const auto& aa = Atom_Arrays;
    const std::string name = rt::Format_Text("(a,i2,a)", std::string(quarnel::Trimmed(Run_File_Names(0))), n, ".mcif");
    std::string file;
    // The number is written two characters wide, so a phase below 10 brings a blank into the name;
    // all blanks are removed, including those inside the run name.
    for (char c : name)
        if (c != ' ') file += c;
    // The propagation vectors, each once; with none, the centre of the zone.
    int nk = std::clamp(pf.Nvk(n), 0, N_EQ);
    // With the flag "Y" only the first half of the stored vectors is used: a count of 4 leaves 2.
    if (pf.Nvk_Sign(n) == "Y") nk /= 2;
    // At least one vector is read even when the phase has none. `nk` itself stays 0 then, which
    // later selects the label "GM".
    const int vectors = std::max(nk, 1);
    std::array<int, 4> mult{0, 1, 1, 1};
    for (int v = 1; v <= vectors; ++v)
        for (int c = 1; c <= 3; ++c) {
            const float k = pf.Kvec_Values(n, c, v);
            // Looks for the smallest multiple up to 8 that makes the component a whole number. For
            // a component of 1/3 the products are 1/3, 2/3 and 1, so the axis is tripled; a zero
            // component is whole at m = 1 and leaves the axis as it is.
            for (int m = 1; m <= 8; ++m)
                if (quarnel::Is_Integral(m * k)) {
                    mult[c] = std::max(mult[c], m);
                    break;
                }
        }

    // Translations of the magnetic cell: the cell multiples and the centring vectors.
    std::vector<Vec3> centring;
    const std::string symbol(quarnel::Trimmed(pf.Space_Group_Symbol(n)));
    const char letter = symbol.empty() ? 'P' : symbol[0];
    const float h = 0.5f, t1 = 1.0f / 3.0f, t2 = 2.0f / 3.0f;
    // Extra lattice points of a centred cell, taken from the first letter of the space group
    // symbol. The origin is not listed, because the loop below adds it as its case c = 0. Other
    // letters, and an empty symbol, add nothing.
    switch (letter) {
        case 'A': centring = {Vec3{{0, h, h}}}; break;
        case 'B': centring = {Vec3{{h, 0, h}}}; break;
        case 'C': centring = {Vec3{{h, h, 0}}}; break;
        case 'I': centring = {Vec3{{h, h, h}}}; break;
        case 'R': centring = {Vec3{{t2, t1, t1}}, Vec3{{t1, t2, t2}}}; break;
        case 'F': centring = {Vec3{{h, h, 0}}, Vec3{{h, 0, h}}, Vec3{{0, h, h}}}; break;
        default: break;
    }
    std::vector<Vec3> translations;
    bool bounded = false;
    for (int i = 0; i < mult[1]; ++i)
        for (int j = 0; j < mult[2]; ++j)
            for (int k = 0; k < mult[3]; ++k) {
                const Vec3 base{{float(i), float(j), float(k)}};
                // The case c = 0 comes first, so translations[0] is the zero translation. The site
                // loop relies on this and starts from index 1.
                for (std::size_t c = 0; c <= centring.size(); ++c) {
                    if (static_cast<int>(translations.size()) >= Max_Translations) {
                        bounded = true;
                        // Goes on instead of leaving the loops; the message is written once, after
                        // them.
                        continue;
                    }
                    Vec3 t = base;
                    if (c > 0)
                        for (int q = 1; q <= 3; ++q) t(q) += centring[c - 1](q);
                    translations.push_back(t);
                }
            }
    if (bounded)
        Write_Message(rt::Format_Text("(a,i4,a)", " => Magnetic CIF: only the first", Max_Translations,
                                      " translations of the magnetic cell are used: ") + file);

    // Positions and moments.
    const auto& spg = pf.Phase_SpaceGroup(n);
    const auto& cell = pf.Phase_Cell(n);
    // The phase's own operator count is used when it is positive, otherwise the reduced count of
    // the space group; the cap keeps the index inside the operator table.
    const int nsym = std::min(pf.Nsym(n) > 0 ? pf.Nsym(n) : spg.Num_Reduced_Ops, spg.Operators.extent(1));
    const bool centric = pf.Cen(n) == 2;
    // The moment phase of a translation is taken from the first propagation vector alone.
    const Vec3 k1{{pf.Kvec_Values(n, 1, 1), pf.Kvec_Values(n, 2, 1), pf.Kvec_Values(n, 3, 1)}};
    std::vector<Site> sites;
    const bool basis = pf.Isy(n) == -2;
    // Moments from basis functions: the representations of the earlier phases come first, and
    // the coefficients stand in slots 6-11 and 13-15 (nine at most).
    int rep_offset = 0;
    // MagMat can be negative, so its size is summed. Earlier phases with 2 and -1 give an offset
    // of 3, and set 1 of this phase is then representation 4.
    for (int p = 1; p < n; ++p) rep_offset += std::abs(pf.MagMat(p));
    const int nbas = std::clamp(pf.N_Bas(n), 0, 9);
    for (int a = offset + 1; a <= offset + pf.Nat(n); ++a) {
        // With basis functions, atoms whose N_t is 0 or 2 are left out; without them, all atoms of
        // the phase are taken.
        if (basis && (aa.N_t(a) == 0 || aa.N_t(a) == 2)) continue;
        const Vec3 x{{aa.xl(a, atom_slot::X), aa.xl(a, atom_slot::Y), aa.xl(a, atom_slot::Z)}};
        Vec3 R{{aa.xl(a, moment_slot::Rx), aa.xl(a, moment_slot::Ry), aa.xl(a, moment_slot::Rz)}};
        Vec3 I{{aa.xl(a, moment_slot::Ix), aa.xl(a, moment_slot::Iy), aa.xl(a, moment_slot::Iz)}};
        // With Jbt -1 the stored components are spherical. Both vectors are overwritten with
        // crystal-axis components, which the moment matrices and the output columns use.
        if (pf.Jbt(n) == -1) {
            const Vec3 lengths = cell.Lengths;
            Spherical_to_Cryst(R(1), R(2), R(3), cell.Orth_Cr_cel, lengths, R);
            Spherical_to_Cryst(I(1), I(2), I(3), cell.Orth_Cr_cel, lengths, I);
        }
        // This number has two uses: for a basis-function phase it selects the representation,
        // otherwise the set of moment matrices, where 0 means that the moment is left unrotated.
        const int set = aa.Mag(a);
        for (int s = 1; s <= nsym; ++s) {
            const auto& op = spg.Operators(s);
            quarnel::Mat3 rot{};
            for (int i = 1; i <= 3; ++i)
                for (int j = 1; j <= 3; ++j) rot(i, j) = static_cast<float>(op.Rotation(i, j));
            Vec3 xs{};
            Apply_Symmetry_Op(rot, x, xs, op.Translation, 1);
            mag::RMat3 M{};
            float ph = 0.0f;
            Vec3 re{}, im{};
            if (basis) {
                // S = sum of c_m (BR_m + i BI_m), c_m real or imaginary as the phase declares.
                const int rep = set + rep_offset;
                // The tests on rep and s keep the table lookups in range. When they fail, re and
                // im stay zero and the site gets a zero moment.
                for (int m = 1; m <= nbas && rep >= 1 && rep <= NIREPS && s <= N_EQ; ++m) {
                    const float c = aa.xl(a, basis_slot::Coefficient_Slot(m));
                    const bool imaginary = pf.Basis_Coeff_Kind(n, m) == 1;
                    for (int i = 1; i <= 3; ++i) {
                        const float br = pf.Basis_Real(i, m, rep, s), bi = pf.Basis_Imag(i, m, rep, s);
                        // Product of the coefficient and the complex basis vector. For an
                        // imaginary one, i c (BR + i BI) = -c BI + i c BR, so the two parts change
                        // places and one changes sign.
                        re(i) += imaginary ? -c * bi : c * br;
                        im(i) += imaginary ? c * br : c * bi;
                    }
                }
            } else if (set == 0) {
                for (int i = 0; i < 3; ++i) M[i][i] = 1.0f;
            } else {
                const int code = pf.Mag_Op_Rotation(n, set, s);
                M = mag::Reference_Rotation(code);
                ph = pf.Mag_Op_Phase(n, set, s);
            }
            // Skipped for basis functions, whose re and im are already complete. M counts from 0
            // and the vectors from 1, hence the shifted indices.
            for (int i = 0; i < 3 && !basis; ++i)
                for (int j = 0; j < 3; ++j) {
                    re(i + 1) += M[i][j] * R(j + 1);
                    im(i + 1) += M[i][j] * I(j + 1);
                }
            // MagPh and the operator phase are both in turns and become radians here. A total of
            // 0.25 gives a quarter turn, for which the moment equals the imaginary part.
            const double phi0 =
                Two_Pi * (quarnel::Phase_Within_Turn(aa.xl(a, moment_slot::MagPh)) + ph);
            const auto moment = [&](double phi) {
                Vec3 m{};
                for (int i = 1; i <= 3; ++i)
                    m(i) = static_cast<float>(std::cos(phi) * re(i) + std::sin(phi) * im(i));
                return m;
            };
            const Vec3 minus{{-xs(1), -xs(2), -xs(3)}};
            sites.push_back({xs, moment(phi0), a, true});
            // The inverted position carries the same moment, since a magnetic moment is an axial
            // vector and inversion leaves it unchanged.
            if (centric) sites.push_back({minus, moment(phi0), a, true});
            for (std::size_t t = 1; t < translations.size(); ++t) {
                const Vec3& T = translations[t];
                // Moving by T advances the phase by 2 pi T.k. With k = 1/2 along an axis, one cell
                // along it adds pi and the moment changes sign.
                const double phi = phi0 + Two_Pi * (T(1) * k1(1) + T(2) * k1(2) + T(3) * k1(3));
                sites.push_back({Vec3{{xs(1) + T(1), xs(2) + T(2), xs(3) + T(3)}}, moment(phi), a, true});
                if (centric)
                    sites.push_back(
                        {Vec3{{minus(1) + T(1), minus(2) + T(2), minus(3) + T(3)}}, moment(phi), a, true});
            }
        }
    }
    // Dividing by the multiple turns coordinates of the original cell into those of the magnetic
    // cell: 0.25 in the second cell of a doubled axis is 1.25 / 2 = 0.625. This has to come before
    // the comparison of sites.
    for (auto& s : sites)
        for (int c = 1; c <= 3; ++c) s.x(c) = reduced(s.x(c) / static_cast<float>(mult[c]));
    // Special positions are generated several times. The first site found at a place is kept
    // together with its moment, so the order in which the sites were added decides which one
    // stays. Entries are marked and not erased, which keeps the indices valid for the labels.
    for (std::size_t i = 0; i < sites.size(); ++i) {
        if (!sites[i].kept) continue;
        for (std::size_t j = i + 1; j < sites.size(); ++j)
            if (sites[j].kept && std::fabs(sites[j].x(1) - sites[i].x(1)) +
                                         std::fabs(sites[j].x(2) - sites[i].x(2)) +
                                         std::fabs(sites[j].x(3) - sites[i].x(3)) <=
                                     0.001f)
                sites[j].kept = false;
    }

    std::string out;
    const auto line = [&](std::string_view s) {
        out.append(s);
        out.push_back('\n');
    };
    for (const char* l : {"#  ---------------------------------------------",
                          "#  Magnetic CIF file generated by Marlinde in P1",
                          "#  ---------------------------------------------",
                          "# This is a simple mCIF in P1 in the magnetic unit cell",
                          "# This is valid only for simple commensurate structures",
                          "# (waiting for a more appropriate tool in the future...)"})
        line(l);
    line("# MagCIF file for: " + std::string(quarnel::Trimmed(pf.Phase_Name(n))));
    std::string stamp;
    quarnel::Write_Timestamp(std::nullopt, &stamp);
    line(quarnel::Trimmed(stamp));
    line(" ");
    // The block is named, so that every reader takes it as one.
    std::string block;
    // Takes at most 30 characters of the phase name and replaces blanks, quotes and control
    // characters by underscores: "Fe2 O3" gives data_Fe2_O3.
    for (char c : std::string(quarnel::Trimmed(pf.Phase_Name(n))).substr(0, 30))
        block += c == ' ' || c == '\'' || c == '"' || static_cast<unsigned char>(c) < 32 ? '_' : c;
    line("data_" + (block.empty() ? "magnetic_phase_" + std::to_string(n) : block));
    for (const char* l : {"_citation_journal_abbrev ?", "_citation_journal_volume ?",
                          "_citation_page_first     ?", "_citation_page_last      ?",
                          "_citation_article_id     ?", "_citation_year           ?", "loop_",
                          "_citation_author_name", "?", "",
                          "_atomic_positions_source_database_code_ICSD  ?",
                          "_atomic_positions_source_other    .  ", "", "_Neel_temperature  ?",
                          "_magn_diffrn_temperature  ?", "_exptl_crystal_magnetic_properties_details",
                          ";", ";", "_active_magnetic_irreps_details", ";", ";", " ",
                          "_magnetic_space_group_standard_setting  'no'"})
        line(l);
    // The parent is the group of the phase's own operators; the symbol of its line may only
    // name the lattice its reflections are generated in.
    std::string parent, parent_hall;
    Phase_Group_Symbols(n, parent, parent_hall);
    // A bare question mark is the CIF sign for an unknown value; in quotes it would be read as
    // text, so only a real symbol is quoted.
    line("_parent_space_group.name_H-M  " + (parent == "?" ? parent : "\"" + parent + "\""));
    line("");
    for (const char* l : {"_space_group.magn_number_BNS  ?", "_space_group.magn_name_BNS    ?",
                          "_space_group.magn_number_OG   ?", "_space_group.magn_name_OG     ?", "",
                          "loop_", "_irrep_id", "_irrep_dimension", "_small_irrep_dimension",
                          "_irrep_direction_type", "_irrep_action", "_irrep_modes_number",
                          " ?  ?  ?  ?  ?  ?", ""})
        line(l);
    const char* cell_names[6] = {"_cell_length_a    ", "_cell_length_b    ", "_cell_length_c    ",
                                 "_cell_angle_alpha ", "_cell_angle_beta  ", "_cell_angle_gamma "};
    // The deviation grows with the length: 5.0 with 0.001 becomes 10.0 with 0.002 on a doubled
    // axis. An unknown deviation stays negative and is still left out. The angles below do not
    // change, because the cell is only extended along its own axes.
    for (int i = 1; i <= 3; ++i)
        line(cell_names[i - 1] + value_text(cell.Lengths(i) * mult[i], cell.Lengths_Std(i) * mult[i]));
    for (int i = 1; i <= 3; ++i) line(cell_names[i + 2] + value_text(cell.Angles(i), cell.Angles_Std(i)));
    line("");
    line("loop_");
    line("_magnetic_propagation_vector_seq_id");
    line("_magnetic_propagation_vector_kxkykz");
    for (int v = 1; v <= vectors; ++v) {
        const std::string inner = vector_text(
            Vec3{{pf.Kvec_Values(n, 1, v), pf.Kvec_Values(n, 2, v), pf.Kvec_Values(n, 3, v)}});
        line((nk == 0 ? std::string("GM") : "Kv_" + std::to_string(v)) + "  '" + inner + "'");
    }
    line("");
    // The identity is the only operation given, since the site list already holds the positions
    // made by symmetry.
    for (const char* l : {"loop_", "_space_group_symop.magn_id", "_space_group_symop.magn_operation_xyz",
                          "_space_group_symop.magn_operation_mxmymz", "1   x,y,z,+1  mx,my,mz", "",
                          "loop_", "_atom_site_label", "_atom_site_type_symbol", "_atom_site_fract_x",
                          "_atom_site_fract_y", "_atom_site_fract_z", "_atom_site_occupancy"})
        line(l);
    // Runs parallel to `sites`, dropped entries included, so that the moment loop below repeats
    // the label of the same site.
    std::vector<std::string> labels(sites.size());
    int counter = 0, previous = -1;
    for (std::size_t i = 0; i < sites.size(); ++i) {
        if (!sites[i].kept) continue;
        // Sites of one atom stand together in the list, so a change of atom is enough to restart
        // the numbering: Fe1_1, Fe1_2, then O1_1.
        if (sites[i].atom != previous) counter = 0;
        previous = sites[i].atom;
        ++counter;
        labels[i] = (std::string(quarnel::Trimmed(aa.Atom_Label(sites[i].atom))) + "_" +
                     std::to_string(counter)).substr(0, 8);
        line(rt::Format_Text_Whole("(a8,a6,3f14.5,f8.4)", labels[i],
                                   "  " + quarnel::Padded(aa.Atom_Type(sites[i].atom), 4),
                                   sites[i].x(1), sites[i].x(2), sites[i].x(3), 1.0f));
    }
    for (const char* l : {"", "loop_", "_atom_site_moment_label", "_atom_site_moment_crystalaxis_x",
                          "_atom_site_moment_crystalaxis_y", "_atom_site_moment_crystalaxis_z"})
        line(l);
    for (std::size_t i = 0; i < sites.size(); ++i)
        if (sites[i].kept)
            line(rt::Format_Text_Whole("(a8,3f14.5)", labels[i], sites[i].m(1), sites[i].m(2),
                                       sites[i].m(3)));
    line("");

    // An old file of the same name is replaced. Without a free unit the open is not tried and `ok`
    // is false.
    const int unit = rt::First_Free_Unit();
    rt::Open_Options how;
    how.status = rt::File_Status::Replace;
    how.action = rt::File_Action::Write;
    bool ok = unit > 0 && rt::Open_Unit(unit, file, how) == rt::IO_OK;
    if (ok) {
        ok = rt::Write_Text(unit, out) == rt::IO_OK;
        // The close stands before `&& ok`, so it runs even after a failed write and the unit is
        // released.
        ok = rt::Close_Unit(unit) == rt::IO_OK && ok;
    }
    if (!ok) Write_Message(" => Error writing the magnetic CIF file: " + file + " " + rt::IO_Message);
    return ok;
}

}  // namespace engine
