/*
 * Writes a phase as a QKF structure file, reads that file back as a crystal structure and prints
 * its distances, angles, restraints and, on request, bond-valence sums to a .dis file. The
 * calculation works on what the reader returns and not on the engine's tables, so the file must be
 * complete and closed before it is loaded. Failures before the .dis file is open go to the
 * listing, later ones into the .dis file itself. The library modules report through shared error
 * flags, which are tested after the calls that may set them.
 */
#include "engine/output/bond_valence_run.h"

#include <cstdlib>
#include <string>

#include "bondvalence/bond_valence_core.h"
#include "bondvalence/bond_valence_params.h"
#include "bondvalence/bond_valence_sums.h"
#include "crystal/atom_listing.h"
#include "crystal/atom_records.h"
#include "crystal/cell_files.h"
#include "engine/io/run_io.h"
#include "engine/output/mode_structures.h"
#include "engine/storage/data_model.h"
#include "formats/formats_core.h"
#include "formats/formats_loader.h"
#include "geometry/geometry_core.h"
#include "geometry/geometry_restraints.h"
#include "numerics/fixed_text.h"
#include "numerics/math_core.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "symmetry/symmetry_report.h"

namespace engine {

namespace rt = quarnel::runtime;
using quarnel::Trimmed;

namespace {

constexpr int Out_Unit = 7;
constexpr const char* Error_End = " => PROGRAM VALORIA finished in error!";

// Standard deviation of refined parameter k, or 0 when k is not a parameter number, the table is
// not allocated or k lies past its end. The allocation test must come before the one that asks for
// the bound.
float sigma_of(int k) {
    const auto& sv = Parameter_Arrays.SVALX;
    return k > 0 && sv.is_allocated() && k <= sv.ubound(1) ? sv(k) : 0.0f;
}

// Opens a file for writing in place of an existing one and returns its unit, which the caller has
// to close. Both a lack of free units and a failed opening give -1.
int open_replaced(const std::string& name) {
    const int unit = rt::First_Free_Unit();
    if (unit < 0) return -1;
    rt::Open_Options how;
    how.status = rt::File_Status::Replace;
    how.action = rt::File_Action::Write;
    return rt::Open_Unit(unit, name, how) == rt::IO_OK ? unit : -1;
}

// Writes the QKF file; false when the phase cannot go further (unknown group, file not
// written), with the reason in the listing.
bool write_qkf(int n, const std::string& base) {
    const auto& pf = Phase_Flags;
    const auto& aa = Atom_Arrays;
    const int unit = open_replaced(base + ".qkf");
    if (unit < 0) {
        rt::Write_Line(Out_Unit,
                       " => The file " + base + ".qkf cannot be opened: " + rt::IO_Message);
        return false;
    }
    const auto line = [unit](std::string_view s) { rt::Write_Line(unit, Trimmed(s)); };
    line("!");
    line("Title  QKF-file generated from Marlinde for phase: " +
         std::string(Trimmed(pf.Phase_Name(n))));
    line("!");
    const auto& cell = pf.Phase_Cell(n);
    std::string c = "Cell  ";
    // Lengths and angles are written together with their standard deviations, so that the reader
    // gets the uncertainties as well as the values.
    for (int i = 1; i <= 3; ++i) c += " " + Mode_Value_Text(cell.Lengths(i), cell.Lengths_Std(i));
    for (int i = 1; i <= 3; ++i) c += " " + Mode_Value_Text(cell.Angles(i), cell.Angles_Std(i));
    line(c);
    line("!");
    // Without a known group the reader could not expand the atoms. The file is closed with a note
    // inside, and false keeps the caller from loading it.
    if (pf.Space_Group_Symbol(n).find("unknown") != std::string::npos) {
        line(" Space group unknown! Calculation impossible!");
        line(" In a future release the user-given symmetry operators will be used");
        rt::Close_Unit(unit);
        rt::Write_Line(Out_Unit, "");
        rt::Write_Line(Out_Unit, rt::Format_Text("(a,i3,a)", " => Phase", n,
                                                 ": space group unknown, no distances, angles or"
                                                 " bond-valence sums are calculated"));
        return false;
    }
    line("SpGR  " + std::string(Trimmed(pf.Space_Group_Symbol(n).substr(0, 20))));
    line("!");
    // Atoms of all phases stand in one table, phase after phase. If phases 1 and 2 have 3 and 5
    // atoms, first is 8 and the atoms of phase 3 start at 9.
    int first = 0;
    for (int p = 1; p < n; ++p) first += pf.Nat(p);
    if (pf.Nat(n) > 0) {
        line("!  Atom-strings in the order: Label, Species, x, y, z, Biso, Occ [,2*Spin, charge]");
        for (int a = first + 1; a <= first + pf.Nat(n); ++a) {
            quarnel::Vec3 x{}, sx{};
            for (int k = 1; k <= 3; ++k) {
                x(k) = aa.xl(a, k);
                // xl_Number links a coordinate to its refined parameter; a coordinate with number
                // 0 gets a deviation of 0.
                sx(k) = sigma_of(aa.xl_Number(a, k));
            }
            line(QKF_Atom_Record(n, a, x, sx));
        }
        line("!");
    }
    line("!   valoria instructions ");
    // Jdi 4 leaves out the distance and restraint instructions, in step with the same test in
    // Run_Bond_Valence_Phase.
    if (pf.Jdi(n) != 4) {
        line("DISTANCE ");
        line("RESTRAINTS ");
    }
    line(rt::Format_Text_Whole("(a,2f8.4)", "DMAX ", pf.Max_dst(n), pf.Max_Angle_Dist(n)));
    line(rt::Format_Text_Whole("(a,f8.4)", "TOL  ", pf.Bvs_Tolerance(n)));
    rt::Flush_Unit(unit);
    // The result of closing decides the outcome, because buffered text may fail to reach the disk
    // as late as this. A false result stops the caller from reading an incomplete file.
    const bool written = rt::Close_Unit(unit) == rt::IO_OK;
    if (!written) rt::Write_Line(Out_Unit, " => The file " + base + ".qkf could not be written");
    return written;
}

void write_heading(int dis) {
    const std::string stars = "    " + std::string(71, '*');
    for (const std::string& l :
         {std::string(), std::string(),
          std::string("                      =============================="),
          std::string("                      ====== PROGRAM VALORIA ======"),
          std::string("                      =============================="), stars,
          std::string(
              "    * Distances, angles and Bond-Valence Sums from  *.qkf or *.cif files  *"),
          stars, std::string(),
          std::string("            (QMT - ZRN, version: February 2010, bound to Marlinde )"),
          std::string()})
        rt::Write_Line(dis, l);
}

// Holds the wider comparison tolerance for as long as the object lives. The destructor puts the
// default back, whichever return ends the run of the phase.
struct Tolerance_Scope {
    Tolerance_Scope() { quarnel::Set_Math_Tolerance(0.001f); }
    ~Tolerance_Scope() { quarnel::Reset_Math_Tolerance(); }
};

}  // namespace

// Common stem of the phase's files: the job code abc and phase 2 give abc_2, to which the callers
// add their endings.
std::string Bond_Valence_Base_Name(int n) {
    return std::string(Trimmed(Run_File_Names(0))) + "_" + std::to_string(n);
}

void Run_Bond_Valence_Phase(int n) {
    const auto& pf = Phase_Flags;
    // Declared first so that loading, geometry and bond valences all run under the same tolerance.
    const Tolerance_Scope tolerance;
    const std::string base = Bond_Valence_Base_Name(n);
    const std::string restraints = "QRNL_Restraints_" + std::to_string(n) + ".tpcr";
    // A phase of kind 6 is not written out: its .qkf file must already exist under the base name.
    // For other kinds a failed write has already put its reason in the listing, so nothing more is
    // said here.
    if (std::abs(pf.Jbt(n)) != 6 && !write_qkf(n, base)) return;

    quarnel::Cell_Type cell;
    quarnel::SpaceGroup_Record group;
    quarnel::Atom_List_Record atoms;
    quarnel::File_Lines lines;
    // Besides the structure the loader hands back the text lines of the file, which are echoed
    // into the .dis file below.
    quarnel::Load_Crystal_Structure(base + ".qkf", cell, group, atoms, "QKF", std::nullopt, nullptr,
                                    &lines);
    // The .dis file is not open yet, so the error goes to the message output and the listing. An
    // older .dis file of the phase is left untouched in this case.
    if (quarnel::Format_Error) {
        const std::string text(Trimmed(quarnel::Format_Error_Text));
        Write_Message(text);
        rt::Write_Line(Out_Unit, "");
        rt::Write_Line(Out_Unit, " => " + text);
        rt::Write_Line(Out_Unit, Error_End);
        rt::Write_Line(Out_Unit, "");
        return;
    }
    const int dis = open_replaced(base + ".dis");
    if (dis < 0) {
        rt::Write_Line(Out_Unit, " => Error opening the file: " + base +
                                     ".dis, probably there are two instances of the program running"
                                     " simultaneuously");
        rt::Write_Line(Out_Unit, " => No calculation of distances/angles/BVS have been performed ");
        return;
    }
    // The geometry loops go with the restraints: a run without them leaves no empty CIF file.
    const bool with_restraints = pf.Jdi(n) != 4;
    // -1 stands for no CIF output, whether it was not asked for or could not be opened. The
    // calculation goes on without it in both cases.
    const int cif =
        Run_Controls.Rpa == -1 && with_restraints ? open_replaced(base + "_dis.cif") : -1;

    write_heading(dis);
    rt::Write_Line(dis, "");
    rt::Write_Line(dis, " => Content of the Marlinde generated QKF file: ");
    rt::Write_Line(dis, "");
    for (int i = 1; i <= lines.Number_Of_Lines; ++i)
        rt::Write_Line(dis, "         " + std::string(Trimmed(lines.Lines(i))));
    rt::Write_Line(dis, "");
    rt::Write_Line(dis, rt::Format_Text_Whole("(a,i9,f10.3)", " => PARVAL (Numfile/Temperature): ",
                                              Sequential_File_Number + 1,
                                              Pattern_Block.Sample_Temperature(1)));
    rt::Write_Line(dis, "");
    quarnel::Print_Cell_Metrics(cell, dis);
    quarnel::Print_SpaceGroup_Info(group, dis, true);
    quarnel::Print_Atom_List(atoms, std::nullopt, dis);

    const bool bvs = pf.Bvs_Keyword(n) == "BVS";
    quarnel::Bv_Config_List_Record config;
    // Closes the outputs and releases the configuration list. Both ways out below this point must
    // call it, and it also runs when no bond valences were asked for and the list is still empty.
    const auto finish = [&] {
        rt::Close_Unit(dis);
        if (cif >= 0) rt::Close_Unit(cif);
        quarnel::Free_Bv_Config_List(config);
    };
    if (bvs) {
        // The flag is shared, so an error left by an earlier phase would otherwise be taken for
        // one of this phase.
        quarnel::Clear_BondValence_Error();
        quarnel::Allocate_Bv_Config_List(atoms.Atom_Count, config);
        // The phase's QKF file holds the control file's occupancies, at the control file's scale.
        config.Scaled_Occupancies = true;
        for (int i = 1; i <= atoms.Atom_Count; ++i) config.Atom(i) = atoms.Atoms(i);
        quarnel::Build_Species_List(config, group.Multiplicity, pf.Bvs_Tolerance(n));
        // The pair parameters are looked up from the species list, so this step is skipped when
        // building the list has failed; the test that follows then reports the first error.
        if (!quarnel::BondValence_Error) quarnel::Set_Bvs_Pair_Params(config);
        if (quarnel::BondValence_Error) {
            rt::Write_Line(dis, std::string(Trimmed(quarnel::BondValence_Error_Text)));
            rt::Write_Line(dis, "");
            // A failure while preparing the bond valences ends the phase before any distance is
            // calculated.
            rt::Write_Line(dis, Error_End);
            finish();
            return;
        }
    }

    quarnel::Clear_Geometry_Error();
    if (with_restraints) {
        // The unit number is found here and handed over unopened, together with the name of the
        // restraints file.
        const int unit = rt::First_Free_Unit();
        quarnel::Print_Distances_Restraints(
            pf.Max_dst(n), pf.Max_Angle_Dist(n), cell, group, atoms, dis, unit,
            cif >= 0 ? std::optional<int>(cif) : std::nullopt, restraints);
    } else {
        // Without the restraint arguments the same routine prints to the .dis file alone.
        quarnel::Print_Distances_Restraints(pf.Max_dst(n), pf.Max_Angle_Dist(n), cell, group, atoms,
                                            dis);
    }
    // A geometry error is reported but does not end the phase: the bond-valence sums below are
    // still calculated, since they work from their own configuration list.
    if (quarnel::Geometry_Error) {
        rt::Write_Line(dis, "");
        rt::Write_Line(dis, std::string(Trimmed(quarnel::Geometry_Error_Text)));
        Write_Message(std::string(Trimmed(quarnel::Geometry_Error_Text)));
    }
    if (bvs) {
        quarnel::Calc_BVS(config, dis, std::nullopt, std::nullopt, base);
        if (quarnel::BondValence_Error) {
            rt::Write_Line(dis, "");
            rt::Write_Line(dis, std::string(Trimmed(quarnel::BondValence_Error_Text)));
        }
    }
    finish();
}

}  // namespace engine
