// The run of valoria: the input, the listing <code>.bvs, distances, the charge check, and the
// bond-valence sums or the one map, with the closing lines on the console and in the listing.
#include <algorithm>
#include <cmath>
#include <optional>
#include <span>

#include "bondvalence/bond_valence_maps.h"
#include "bondvalence/bond_valence_params.h"
#include "bondvalence/bond_valence_sums.h"
#include "crystal/atom_listing.h"
#include "crystal/cell_files.h"
#include "crystal/structure_checks.h"
#include "formats/formats_cif_write.h"
#include "formats/formats_kinds.h"
#include "formats/formats_loader.h"
#include "formats/formats_qkf_write.h"
#include "frontend/console_io.h"
#include "geometry/geometry_coordination.h"
#include "geometry/geometry_core.h"
#include "geometry/geometry_restraints.h"
#include "numerics/fixed_text.h"
#include "numerics/math_core.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_system.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"
#include "numerics/strings_words.h"
#include "symmetry/symmetry_report.h"
#include "valoria.h"

namespace valoria {

namespace rt = quarnel::runtime;
using quarnel::frontend::Console_Line;

namespace {

const std::string Error_End = " => PROGRAM VALORIA finished in error!";
const std::string Normal_End = " => Normal End of: PROGRAM VALORIA ";

std::string F(float value, std::string_view format = "(f10.4)") {
    return rt::Format_Text(format, value);
}

void Listing(std::string_view line) {
    rt::Write_Line(Listing_Unit, line);
}

void Both(std::string_view line) {
    Console_Line(line);
    Listing(line);
}

void Write_Framed_Banner(int unit) {
    rt::Write_Line(unit, "");
    rt::Write_Line(unit, "");
    for (const std::string& line : Banner_Lines()) rt::Write_Line(unit, line);
    rt::Write_Line(unit, "");
}

// The code from the keyboard; false on an empty answer.
bool Ask_For_Code(std::string& code) {
    rt::Write_Text(Console_Unit, " => Code of the file xx.qkf(cif) (give xx): ");
    rt::Flush_Unit(Console_Unit);
    std::string line;
    if (rt::Read_Line(rt::Console_Input_Unit, line) != rt::IO_OK) return false;
    code = line;
    return !quarnel::Trimmed_Both(code).empty();
}

// QKF_file.qkf from the structure of a CIF input.
void Write_QKF_From_CIF(const std::string& code) {
    rt::Open_Options out;
    out.status = rt::File_Status::Replace;
    out.action = rt::File_Action::Write;
    if (rt::Open_Unit(Qkf_Unit, "QKF_file.qkf", out) != rt::IO_OK) {
        Console_Line(" => The file QKF_file.qkf cannot be written");
        return;
    }
    rt::Write_Line(Qkf_Unit, "Title  QKF-file generated from CIF file: " + code + ".cif");
    quarnel::Write_QKF(Qkf_Unit, Structure.cell, Structure.group, Structure.atoms);
    rt::Close_Unit(Qkf_Unit);
    Console_Line(" => A QKF-file has been generated from CIF -> QKF_file.qkf");
    Console_Line("    This file may be used to add instructions for VALORIA");
}

// The atoms whose occupancy puts more than one atom on each point of their site: occupancy x
// M / m above 1 (M the general multiplicity, m the site's), beyond the rounding of five
// decimals. A keyword file written with Occ 1.0 on special positions reads so: its sites are
// then taken at the scale of its first one, which the user should know.
std::vector<std::string> Crowded_Site_Warnings() {
    std::vector<std::string> lines;
    const quarnel::Atom_List_Record& atoms = Structure.atoms;
    const int general = Structure.group.Multiplicity;
    for (int i = 1; i <= atoms.Atom_Count; ++i) {
        const quarnel::Atom_Record& a = atoms.Atoms(i);
        if (a.Mult < 1 || general < 1) continue;
        const float ratio = static_cast<float>(general) / static_cast<float>(a.Mult);
        const float per_point = a.Occ * ratio;
        if (!(per_point - 1.0f > 0.5e-5f * ratio + 1.0e-6f)) continue;
        lines.push_back(" => Warning: atom " + std::string(quarnel::Trimmed_Both(a.Label)) +
                        " has occupancy " + F(a.Occ, "(f0.5)") + " on a site of multiplicity " +
                        std::to_string(a.Mult) + " (of " + std::to_string(general) +
                        "): " + F(per_point, "(f0.3)") + " atoms on each point of the site");
    }
    return lines;
}

// The line of the file whose first word begins with `keyword` (4 letters, any case) and whose
// second word is `label` (any, when empty), as ": line N of <file>: <line>"; " of <file>" when
// there is none.
std::string Place_Of(std::string_view keyword, const std::string& label, const std::string& file) {
    for (int l = 1; l <= Structure.lines.Number_Of_Lines; ++l) {
        std::string rest(quarnel::Trimmed_Both(Structure.lines.Lines(l))), word;
        quarnel::Cut_First_Word(rest, nullptr, &word);
        if (quarnel::Upper_Case(word.substr(0, 4)) != keyword) continue;
        quarnel::Cut_First_Word(rest, nullptr, &word);
        if (!label.empty() && word.substr(0, 5) != label) continue;
        return ": line " + std::to_string(l) + " of " + file + ": " +
               std::string(quarnel::Trimmed_Both(Structure.lines.Lines(l)));
    }
    return " of " + file;
}

// The lines of a CIF whose first word begins with `prefix` (each "_cell_length_" or
// "_cell_angle_" item) or, with `whole`, is the word itself (an atom's row by its label), each
// as "line N: <line>" on a line of its own.
std::string Cif_Lines(std::string_view prefix, bool whole) {
    std::string places;
    for (int l = 1; l <= Structure.lines.Number_Of_Lines; ++l) {
        std::string rest(quarnel::Trimmed_Both(Structure.lines.Lines(l))), word;
        quarnel::Cut_First_Word(rest, nullptr, &word);
        if (whole ? word != prefix : word.rfind(prefix, 0) != 0) continue;
        places += "\n    line " + std::to_string(l) + ": " +
                  std::string(quarnel::Trimmed_Both(Structure.lines.Lines(l)));
    }
    return places;
}

// Where the cell stands in the input: its CELL line, or the six items of a CIF.
std::string Cell_Place(const std::string& file) {
    if (Settings.input_kind == Input_Kind::QKF) return Place_Of("CELL", "", file);
    return ": the lines of " + file + Cif_Lines("_cell_length_", false) +
           Cif_Lines("_cell_angle_", false);
}

// Where the atom of the label stands: its ATOM line, or its row of a CIF's loop.
std::string Atom_Place(const std::string& label, const std::string& file) {
    if (Settings.input_kind == Input_Kind::QKF) return Place_Of("ATOM", label, file);
    const std::string lines = Cif_Lines(label, true);
    return lines.empty() ? " of " + file : ": the line of " + file + lines;
}

// A cell whose volume or reciprocal single precision cannot hold (edges of 1e13 or more): its
// metric, the distances and the listing's cell would be Infinity and NaN. "" when it can be
// used.
std::string Unusable_Cell(const std::string& file) {
    const quarnel::Cell_Type& c = Structure.cell;
    bool usable = std::isfinite(c.Volume) && c.Volume > 0.0f && std::isfinite(c.Rec_Volume) &&
                  c.Rec_Volume > 0.0f;
    for (int i = 1; i <= 3; ++i)
        usable = usable && std::isfinite(c.Rec_Lengths(i)) && c.Rec_Lengths(i) > 0.0f;
    if (usable) return {};
    return " => The cell's volume or its reciprocal is beyond single precision" + Cell_Place(file);
}

// The first atom whose occupancy puts no finite number of atoms on each point of its site, or
// more than Max_Site_Occupancy (or whose charge times it has no finite value), named with its
// line of the file; "" when none.
std::string Unusable_Occupancy(const std::string& file) {
    const quarnel::Atom_List_Record& atoms = Structure.atoms;
    const int general = Structure.group.Multiplicity;
    for (int i = 1; i <= atoms.Atom_Count; ++i) {
        const quarnel::Atom_Record& a = atoms.Atoms(i);
        const float ratio = a.Mult >= 1 && general >= 1
                                ? static_cast<float>(general) / static_cast<float>(a.Mult)
                                : 1.0f;
        if (std::fabs(a.Occ * ratio) <= Max_Site_Occupancy &&
            std::isfinite(a.Occ * a.Charge * ratio))
            continue;
        const std::string label(quarnel::Trimmed_Both(a.Label));
        return " => The occupancy of atom " + label +
               " puts no finite number of atoms on its site, or more than 1e15 on each of its "
               "points" +
               Atom_Place(label, file);
    }
    return {};
}

// Whether every atom carries a charge.
bool Charges_Present() {
    const quarnel::Atom_List_Record& atoms = Structure.atoms;
    for (int i = 1; i <= atoms.Atom_Count; ++i)
        if (std::fabs(atoms.Atoms(i).Charge) <= 0.001f) return false;
    return true;
}

// The charge report; false when an atom carries no charge.
bool Check_Charges() {
    const quarnel::Atom_List_Record& atoms = Structure.atoms;
    if (!Charges_Present()) return false;
    double positive = 0.0, negative = 0.0;
    for (int i = 1; i <= atoms.Atom_Count; ++i) {
        const quarnel::Atom_Record& a = atoms.Atoms(i);
        const double term = static_cast<double>(a.Charge) * a.Occ;
        (a.Charge > 0.0f ? positive : negative) += term;
    }
    const double q = positive + negative;
    Listing("");
    // Sums of the run, written whole: occupancies far above 1 give charges of any size.
    const auto whole = [](double v) { return rt::Format_Text_Whole("(f10.4)", float(v)); };
    Listing(" => Weighted positive charge of the asymmetric unit: " + whole(positive));
    Listing(" => Weighted negative charge of the asymmetric unit: " + whole(negative));
    // A total of exactly 0.1 counts as satisfied, whatever the rounding of the sum.
    if (std::fabs(q) > 0.1 + 1.0e-5)
        Listing(" => WARNING!! Electro-neutrality is not satisfied (q > 0.1), total charge: " +
                whole(q));
    else
        Listing(" => Electro-neutrality satisfied (q <= 0.1), total charge: " + whole(q));
    return true;
}

void Write_Bvel_Parameters(const quarnel::Bv_Config_List_Record& config) {
    Listing("");
    Listing(
        " Bond-Valence Energy parameters (D0,Rmin,alpha) for Morse Potential:  "
        "D0*[{exp(alpha(dmin-d))-1}^2-1]");
    Listing(
        "   (data read from internal table, provided by the user or calculated from softBVS "
        "parameters)");
    Listing("");
    if (Settings.soft) {
        Listing(" Morse parameters D0 and Rmin calculated from softBVS parameters");
        Listing("");
    }
    for (int i = 1; i <= config.N_Cations; ++i)
        for (int j = config.N_Cations + 1; j <= config.N_Species; ++j) {
            Listing(rt::Format_Text("('   Type',i3,': ',a4,' with type',i3,': ',a4)", i,
                                    config.Species(i), j, config.Species(j)));
            Listing(rt::Format_Text("('    D0  =',f9.5,'       Rmin =',f9.5,'  Alpha =',f9.5)",
                                    quarnel::Bvel_Pair_D0(i, j), quarnel::Bvel_Pair_Rmin(i, j),
                                    quarnel::Bvel_Pair_Alpha(i, j)));
            const int ref = quarnel::Bv_Pair_Ref(i, j);
            const std::string reference =
                ref >= 0 && ref < quarnel::Bv_Num_References
                    ? std::string(quarnel::Trimmed_Both(
                          quarnel::Bv_Reference_List[static_cast<std::size_t>(ref)]))
                    : std::string("Unknown");
            Listing(rt::Format_Text("('  Av. Coord.=',f9.5,'    R0  =',f9.5,'   R-cutoff =',f9.5)",
                                    quarnel::Bvel_Pair_Nc(i, j), quarnel::Bvel_Pair_R0(i, j),
                                    quarnel::Bvel_Pair_R_Cutoff(i, j)) +
                    "   => Reference: " + reference);
            Listing(rt::Format_Text(
                "('   Cation (Eff. radius): ',a4,'(',f6.3,')   ',"
                "'   Anion  (Eff. radius): ',a4,'(',f6.3,')')",
                config.Species(i), config.Radius(i), config.Species(j), config.Radius(j)));
            Listing("");
        }
}

// A job the run cannot use: the message, the end line, and no file written.
void Refuse_Job(std::string_view message) {
    Console_Line("");
    Console_Line(message);
    Console_Line(Error_End);
    Console_Line("");
}

std::span<const std::string> Lines_Of(const std::vector<std::string>& list) {
    return std::span<const std::string>(list);
}

// The configuration of the bond-valence routines, its species and pair parameters, set up before
// the listing is opened: a species or a pair the tables do not know stops the run before it
// writes. False after the message on the console.
bool Prepare_Bond_Valence(quarnel::Bv_Config_List_Record& config) {
    const Valoria_Settings& s = Settings;
    const quarnel::Atom_List_Record& atoms = Structure.atoms;
    const bool map = s.bvs_map || s.bvel_map;
    const bool charges = Charges_Present();
    quarnel::Clear_BondValence_Error();
    if (!(charges || s.bond_distributions || map)) return true;
    const int n = atoms.Atom_Count + (map ? 1 : 0);
    quarnel::Allocate_Bv_Config_List(n, config);
    config.Scaled_Occupancies = atoms.Scaled_Occupancies;
    for (int i = 1; i <= atoms.Atom_Count; ++i) config.Atom(i) = atoms.Atoms(i);
    if (map) {
        quarnel::Atom_Record& ion = config.Atom(n);
        ion.Label = s.test_ion;
        ion.Chem_Symbol = s.test_symbol;
        ion.Scatt_Symbol = s.test_ion;
        ion.Charge = s.test_charge;
        // A general position with no occupancy: the species list needs a site multiplicity,
        // and the test ion adds nothing to the cell's content.
        ion.Mult = Structure.group.Multiplicity;
        ion.Occ = 0.0f;
    }
    if (s.bvel_map)
        quarnel::Build_Species_List(config, Structure.group.Multiplicity, s.tolerance, true,
                                    s.soft);
    else
        quarnel::Build_Species_List(config, Structure.group.Multiplicity, s.tolerance);
    if (quarnel::BondValence_Error) {
        Refuse_Job("    Species on list: " +
                   std::string(quarnel::Trimmed_Both(quarnel::BondValence_Error_Text)));
        return false;
    }
    if (!charges) return true;
    if (s.bvel_map) {
        if (s.user_bvel)
            quarnel::Set_Bvel_Pair_Params(config, int(s.bvelpar_lines.size()),
                                          Lines_Of(s.bvelpar_lines), s.soft);
        else
            quarnel::Set_Bvel_Pair_Params(config, std::nullopt, std::nullopt, s.soft);
        // The user's lines stand for their pairs, over what the tables hold.
        if (!quarnel::BondValence_Error && s.user_bvel)
            quarnel::Read_Bvel_User_Params(config, int(s.bvelpar_lines.size()),
                                           Lines_Of(s.bvelpar_lines));
    } else {
        if (s.user_bvs)
            quarnel::Set_Bvs_Pair_Params(config, int(s.bvpar_lines.size()), Lines_Of(s.bvpar_lines),
                                         s.soft);
        else
            quarnel::Set_Bvs_Pair_Params(config, std::nullopt, std::nullopt, s.soft);
        if (!quarnel::BondValence_Error && s.user_bvs)
            quarnel::Set_Bvs_User_Params(config, int(s.bvpar_lines.size()),
                                         Lines_Of(s.bvpar_lines));
    }
    if (quarnel::BondValence_Error) {
        Refuse_Job("    Setting Table: " +
                   std::string(quarnel::Trimmed_Both(quarnel::BondValence_Error_Text)));
        return false;
    }
    return true;
}

// The structure and the work its keywords ask for, checked before the listing is opened: atoms
// to work on, numbers that can be used, neighbour lists and a map of a size the run can hold.
// False after the message on the console.
bool Check_Job(const std::string& file) {
    const Valoria_Settings& s = Settings;
    const quarnel::Atom_List_Record& atoms = Structure.atoms;
    auto refuse = [&](const std::string& message, int line) {
        Refuse_Job(message + "\n    " +
                   (line > 0 ? "line " + std::to_string(line) + " of " + file + ": " +
                                   std::string(quarnel::Trimmed(Structure.lines.Lines(line)))
                             : file));
        return false;
    };
    if (atoms.Atom_Count < 1) return refuse(" => The structure has no atoms to work on", 0);
    if (const std::string fault = quarnel::Structure_Number_Fault(Structure.cell, atoms);
        !fault.empty()) {
        // The fault of an atom begins "Atom <label>: ", and the rest is the cell's.
        const std::size_t colon = fault.find(": ");
        const std::string place = fault.rfind("Atom ", 0) == 0 && colon != std::string::npos
                                      ? Atom_Place(fault.substr(5, colon - 5), file)
                                      : Cell_Place(file);
        Refuse_Job(" => " + fault + place);
        return false;
    }
    // The neighbour lists of the distances grow with the cube of dmax.
    int slots = 0;
    quarnel::Clear_Geometry_Error();
    quarnel::Allocate_Coordination_Arrays(atoms, Structure.group.Multiplicity, s.dmax, slots);
    if (quarnel::Geometry_Error)
        return refuse(" => " + std::string(quarnel::Trimmed_Both(quarnel::Geometry_Error_Text)) +
                          " (dmax " + F(s.dmax, "(f0.3)") + ")",
                      s.dmax_line);
    // A map line that could not be read falls back to a grid and a cutoff, but a map needs its
    // test ion.
    if ((s.bvs_map || s.bvel_map) && quarnel::Trimmed_Both(s.test_ion).empty())
        return refuse(" => The map needs a test ion: MAP or BVEL Nx Ny Nz species Dmax [delta]",
                      s.map_line);
    if (s.bvs_map || s.bvel_map) {
        const double cell_atoms =
            static_cast<double>(atoms.Atom_Count) * std::max(1, Structure.group.Multiplicity);
        const double sphere = 4.0 / 3.0 * 3.141592653589793 * std::pow(double(s.drmax), 3.0);
        const double pairs = static_cast<double>(s.na) * s.nb * s.nc * cell_atoms * sphere /
                             std::max(double(Structure.cell.Volume), 1.0e-30);
        if (!(pairs <= Max_Map_Pairs))
            return refuse(" => The map would add up " + rt::Format_Text("(es9.2)", pairs) +
                              " pairs of grid points and atoms, more than " +
                              rt::Format_Text("(es8.1)", Max_Map_Pairs) +
                              ": give fewer divisions or a smaller cutoff",
                          s.map_line);
    }
    return true;
}

// What Run_With_Listing returns for a run refused for its input: the caller keeps no file.
constexpr int Input_Refused = -1;

// Whether the map was refused for energies single precision cannot hold: those come from the
// numbers of the input (the Morse parameters of the user's BVELPAR lines, the map's cutoff),
// so the run is refused with their lines, as a number it cannot use is, and leaves no file.
bool Refused_Energies(const std::string& file) {
    if (!quarnel::BondValence_Error ||
        quarnel::Trimmed_Both(quarnel::BondValence_Error_Text) !=
            quarnel::Trimmed_Both(quarnel::Bvel_Energy_Not_Finite_Text))
        return false;
    const Valoria_Settings& s = Settings;
    std::string message = " =>" + std::string(quarnel::Bvel_Energy_Not_Finite_Text);
    std::vector<int> lines = s.bvelpar_line_numbers;
    if (s.map_line > 0) lines.push_back(s.map_line);
    for (const int line : lines)
        message += "\n    line " + std::to_string(line) + " of " + file + ": " +
                   std::string(quarnel::Trimmed(Structure.lines.Lines(line)));
    Refuse_Job(message);
    return true;
}

// The run once the listing is open; the exit status, or Input_Refused.
int Run_With_Listing(double cpu_start, quarnel::Bv_Config_List_Record& config) {
    Valoria_Settings& s = Settings;
    const std::string code(quarnel::Trimmed_Both(s.code));
    const quarnel::Atom_List_Record& atoms = Structure.atoms;
    const bool map = s.bvs_map || s.bvel_map;
    int status = 0;
    std::string reason;

    Write_Framed_Banner(Listing_Unit);
    Listing(" ");
    Listing("");
    if (s.input_kind == Input_Kind::CIF) {
        Listing(" => Data obtained from CIF file: " + code + ".cif");
        Listing("");
        Write_QKF_From_CIF(code);
    } else {
        Listing(" => Content of the input file: ");
        Listing("");
        for (int i = 1; i <= Structure.lines.Number_Of_Lines; ++i)
            Listing(std::string(10, ' ') + std::string(quarnel::Trimmed(Structure.lines.Lines(i))));
        if (!s.unread_lines.empty()) Listing("");
        for (const std::string& warning : s.unread_lines) Listing(warning);
    }
    Listing(" ");
    Listing("");
    quarnel::Print_Cell_Metrics(Structure.cell, Listing_Unit);
    quarnel::Print_SpaceGroup_Info(Structure.group, Listing_Unit, true);
    quarnel::Print_Atom_List(atoms, std::nullopt, Listing_Unit);
    if (const std::vector<std::string> crowded = Crowded_Site_Warnings(); !crowded.empty()) {
        Listing("");
        for (const std::string& line : crowded) Listing(line);
    }

    const bool charges = Check_Charges();

    if (s.input_kind == Input_Kind::QKF)
        quarnel::Write_CIF_Submission_Form(code + "_gen.cif", 2, s.title, Structure.cell,
                                           Structure.group, atoms);

    quarnel::Clear_Geometry_Error();
    if (s.restraints)
        quarnel::Print_Distances_Restraints(s.dmax, s.dangl, Structure.cell, Structure.group, atoms,
                                            Listing_Unit, Restraints_Unit);
    else if (s.distances)
        quarnel::Print_Distances_Restraints(s.dmax, s.dangl, Structure.cell, Structure.group, atoms,
                                            Listing_Unit);
    else
        quarnel::Print_Distances_Restraints(s.dmax, s.dangl, Structure.cell, Structure.group,
                                            atoms);
    if (quarnel::Geometry_Error) {
        Listing("");
        Listing(quarnel::Geometry_Error_Text);
        Console_Line("");
        Console_Line(quarnel::Geometry_Error_Text);
        return 1;
    }

    if (s.bond_distributions) Print_Bond_Distributions(atoms, s.dmax, Listing_Unit);

    if (s.bond_distributions)
        Print_Polyhedra_Distortion(config, Structure.group, Structure.cell, Listing_Unit);

    bool map_written = false, summary_written = false;
    const std::string& ion = s.test_ion;
    if (charges) {
        if (s.bvel_map) {
            Listing("");
            Listing("    ---------------------------------------------------");
            Listing("       Calculation of Bond-Valence Energy Landscape Map");
            Listing("    ---------------------------------------------------");
            Listing("");
            Write_Bvel_Parameters(config);
        }
        const float cell_volume = Structure.cell.Volume;
        if (s.bvs_map) {
            Listing("");
            Listing("    ----------------------------------------------------------");
            Listing("       Calculation of Bond-Valence Map with softBVS parameters");
            Listing("    ----------------------------------------------------------");
            Listing("");
            Listing("");
            Listing(" => Global distance cutoff:" + F(s.drmax) + " angstroms");
            if (s.delta > 0.001f) {
                float volume = 0.0f;
                quarnel::Build_Bvs_Map(config, Structure.group, Structure.cell, code, s.na, s.nb,
                                       s.nc, ion, s.drmax, s.delta, &volume);
                if (!quarnel::BondValence_Error) {
                    Listing(" => Delta (Output for valence +/- delta):" + F(s.delta) +
                            " valence units");
                    Listing(" => Available volume for ion mobility in the unit cell:" + F(volume) +
                            " angstroms^3");
                    Listing(" => Volume  fraction for ion mobility in the unit cell:" +
                            F(100.0f * volume / cell_volume, "(f10.2)") + " %");
                }
            } else {
                quarnel::Build_Bvs_Map(config, Structure.group, Structure.cell, code, s.na, s.nb,
                                       s.nc, ion, s.drmax);
            }
            map_written = !quarnel::BondValence_Error;
        } else if (s.bvel_map) {
            Listing("");
            Listing(" => Global distance cutoff:" + F(s.drmax) + " angstroms");
            const std::optional<bool> layout =
                s.map_output ? std::optional<bool>(s.map_dens_layout) : std::nullopt;
            if (s.delta > 0.01f) {
                float volume = 0.0f, emin = 0.0f;
                int pixels = 0;
                quarnel::Build_Bvel_Map(config, Structure.group, Structure.cell, code, s.na, s.nb,
                                        s.nc, ion, s.drmax, s.delta, &volume, &emin, &pixels,
                                        layout);
                if (!quarnel::BondValence_Error) {
                    Listing("");
                    Listing(" => Value of Delta (for volume calculation) :" + F(s.delta) + " eV");
                    Listing(" => Available volume for ion mobility in the unit cell:" + F(volume) +
                            " angstroms^3");
                    Listing(" => Volume  fraction for ion mobility in the unit cell:" +
                            F(100.0f * volume / cell_volume, "(f10.2)") + " %");
                    // The energies follow from the parameters and the structure, with no bound
                    // a reader could hold them to: written whole.
                    Listing(" => Minum Energy (in eV):" + rt::Format_Text_Whole("(f10.4)", emin));
                    Listing(" => Number of pixels with Emin < Energy < Emin+Delta: " +
                            rt::Format_Text("(i8)", pixels));
                }
            } else {
                quarnel::Build_Bvel_Map(config, Structure.group, Structure.cell, code, s.na, s.nb,
                                        s.nc, ion, s.drmax, std::nullopt, nullptr, nullptr, nullptr,
                                        layout);
            }
            if (Refused_Energies(code + ".qkf")) {
                quarnel::Free_Bv_Config_List(config);
                return Input_Refused;
            }
            map_written = !quarnel::BondValence_Error;
        } else {
            quarnel::Calc_BVS(config, Listing_Unit, std::nullopt, std::nullopt, s.code);
            summary_written = !quarnel::BondValence_Error;
        }
    } else {
        // Not a failure: the distances and the structure's CIF are what a structure without
        // charges (an organic one) is run for.
        const std::string note =
            " => Bond-Valence calculations impossible: ionic charges must be provided!";
        Listing("");
        Listing(note);
        Console_Line("");
        Console_Line(note);
    }

    if (quarnel::BondValence_Error) {
        reason = quarnel::BondValence_Error_Text;
        Listing("");
        Listing(reason);
        Console_Line("");
        Console_Line(reason);
        status = 1;
    }

    // The summary goes to the console from the file itself.
    if (s.input_kind == Input_Kind::QKF && charges && !map && summary_written) {
        // Through a unit: the summary is still held, and only the units see it.
        rt::Open_Options in;
        in.status = rt::File_Status::Old;
        in.action = rt::File_Action::Read;
        const int unit = rt::First_Free_Unit();
        if (unit > 0 && rt::Open_Unit(unit, code + "_sum.bvs", in) == rt::IO_OK) {
            for (std::string line; rt::Read_Line(unit, line) == rt::IO_OK;) Console_Line(line);
            rt::Close_Unit(unit);
        }
    }

    Console_Line("");
    Console_Line(status == 0 ? Normal_End : Error_End);
    Console_Line(" => Global results in File: " + code + ".bvs");
    if (charges) {
        if (s.bvs_map) {
            if (map_written) Both(" => Bond Valence Map in File: " + code + ".map");
        } else if (s.bvel_map) {
            if (map_written) {
                Both(" => Bond Valence Energy Landscape in File: " + code + "_bvel.pgrid");
                if (s.map_output)
                    Both(" => Bond Valence Energy Landscape in File: " + code + ".map");
            }
        } else if (summary_written) {
            Both(" => Summary of BVS in File: " + code + "_sum.bvs");
        }
    }
    // A project is written only around a grid that was.
    if (map_written) {
        Write_BV_VESTA_Project(s, atoms.Atom_Count);
        Both(" => VESTA File: " + code + "_str.vesta");
    }
    Listing("");
    Listing(status == 0 ? Normal_End : Error_End);
    // The listing of a run that failed ends with the reason, as the console gave it.
    if (status != 0) {
        Listing("");
        Listing(reason);
    }
    const std::string cpu =
        " => CPU-time: " + F(static_cast<float>(rt::Cpu_Time() - cpu_start), "(f8.4)") + " seconds";
    Both(cpu);
    quarnel::Free_Bv_Config_List(config);
    return status;
}

}  // namespace

int Run_Valoria(const std::vector<std::string>& args) {
    Settings = Valoria_Settings{};
    Structure = Valoria_Structure{};
    Valoria_Settings& s = Settings;
    if (!args.empty()) s.code = Code_From_Argument(args[0]);
    Write_Framed_Banner(Console_Unit);
    Console_Line("");
    quarnel::Set_Math_Tolerance(0.001f);
    // No code, no run: an empty answer or an ended input end it at once, leaving no file.
    if (args.empty() && !Ask_For_Code(s.code)) return 1;
    const double cpu_start = rt::Cpu_Time();

    const std::string code(quarnel::Trimmed_Both(s.code));
    if (!code.empty() && rt::File_Exists(code + ".qkf")) {
        s.input_kind = Input_Kind::QKF;
    } else if (!code.empty() && rt::File_Exists(code + ".cif")) {
        s.input_kind = Input_Kind::CIF;
    } else {
        Console_Line(" File: " + code + ".qkf (or .cif) does not exist!");
        return 1;
    }
    const bool qkf = s.input_kind == Input_Kind::QKF;
    const std::string input = code + (qkf ? ".qkf" : ".cif");
    quarnel::Load_Crystal_Structure(input, Structure.cell, Structure.group, Structure.atoms,
                                    quarnel::Structure_Kind_Of_File(input)->Mode, std::nullopt,
                                    nullptr, &Structure.lines);
    // Named before the structure is judged: a misspelt cell or atom is the likely reason of a
    // structure the loader cannot build.
    if (qkf) Name_Unread_Lines(Structure.lines, input);
    if (quarnel::Format_Error) {
        Console_Line(std::string(quarnel::Trimmed_Both(quarnel::Format_Error_Text)));
        Console_Line(" => Input file: " + code + (qkf ? ".qkf" : ".cif"));
        Console_Line("");
        Console_Line(Error_End);
        return 1;
    }
    if (quarnel::Format_Warning)
        Console_Line(std::string(quarnel::Trimmed_Both(quarnel::Format_Warning_Text)));
    if (const std::string fault = Unusable_Cell(input); !fault.empty()) {
        Console_Line(fault);
        Console_Line("");
        Console_Line(Error_End);
        return 1;
    }
    if (const std::string fault = Unusable_Occupancy(input); !fault.empty()) {
        Console_Line(fault);
        Console_Line("");
        Console_Line(Error_End);
        return 1;
    }
    for (const std::string& line : Crowded_Site_Warnings()) Console_Line(line);
    // The keywords write nothing; they are read before the listing is opened so that a job they
    // refuse leaves no files behind.
    if (qkf) {
        std::string error;
        if (!Read_Valoria_Keywords(Structure.lines, error)) {
            Console_Line(error);
            Console_Line("");
            Console_Line(Error_End);
            return 1;
        }
    } else {
        s.distances = true;
    }
    quarnel::Bv_Config_List_Record config;
    if (!Check_Job(code + (qkf ? ".qkf" : ".cif")) || !Prepare_Bond_Valence(config)) return 1;
    // The outputs are held until the run has completed: a run that fails leaves the files of an
    // earlier run as they were.
    quarnel::frontend::Hold_Run_Outputs(code);

    rt::Open_Options out;
    out.status = rt::File_Status::Replace;
    out.action = rt::File_Action::Write;
    if (rt::Open_Unit(Listing_Unit, code + ".bvs", out) != rt::IO_OK) {
        Console_Line(" => The listing " + code + ".bvs cannot be written");
        Console_Line(Error_End);
        rt::Discard_Outputs();
        return 1;
    }
    const int status = Run_With_Listing(cpu_start, config);
    rt::Close_Unit(Listing_Unit);
    if (status == 0) return rt::Commit_Outputs() == rt::IO_OK ? 0 : 1;
    if (status == Input_Refused) {
        rt::Discard_Outputs();
        return 1;
    }
    // A run that failed once its listing was open keeps the listing, which ends with the reason,
    // and the keyword file made from a CIF, which the listing tells the user to complete.
    rt::Commit_Output(code + ".bvs");
    if (s.input_kind == Input_Kind::CIF) rt::Commit_Output("QKF_file.qkf");
    rt::Discard_Outputs();
    return status;
}

}  // namespace valoria
