// The section of each phase in the listing: heading, structure-plot file, the phase in each
// pattern (data kind, model, profile function, preferred orientation), counts of atoms and
// constraints, symmetry, atoms, cell content, parameters in the patterns, propagation vectors
// and constraints, and the reflections with their scattering data.

#include "engine/setup/phase_report.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "engine/io/run_io.h"
#include "engine/setup/phase_steps.h"
#include "engine/setup/setup_listing.h"
#include "engine/setup/setup_steps.h"
#include "engine/storage/data_model.h"
#include "numerics/fixed_text.h"
#include "numerics/math_core.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "scattering/scattering_tables_elements.h"
#include "symmetry/symmetry_report.h"

namespace engine {

namespace rt = quarnel::runtime;
using namespace setup_io;

namespace {

// One leading blank and 80 dashes, 81 characters in all. The phase heading is printed between two
// of these.
const std::string Rule = " " + std::string(80, '-');

// A line of the listing whose twin in the summary names the phase.
void list_with_phase(std::string_view listing, std::string_view summary, int f) {
    // In the listing the line already stands under the heading of its phase, so it carries no
    // number there. The summary gets no such heading from this code, so its twin ends with f.
    List(listing);
    Sum_F("(a,i2)", summary, f);
}

// Prints nothing when More(f) is 0 or when Jvi(f) has no text here. The sign of Jvi counts for 1
// and 2 but not for 11 and 12: -11 announces the cluster output, while -1 leaves text null.
void structure_plot_line(int f) {
    const auto& pf = Phase_Flags;
    if (pf.More(f) == 0) return;
    const int jvi = pf.Jvi(f);
    const char* text = nullptr;
    if (jvi == 1)
        text = " => Schakal File (*.sch) is output for phase:";
    else if (jvi == 2)
        text = " => STRUPLO File (*.sch) is output for phase:";
    else if (std::abs(jvi) == 11 || std::abs(jvi) == 12)
        text = " => Clusters of overlapped reflections is output for phase:";
    if (text) List_And_Sum_F("(a,i2)", text, f);
}

// Goes to the listing alone; model_lines writes the matching one-line summary entry itself.
void rigid_body_header(int f) {
    List("");
    List("");
    List_F("(a,i2)", " ==>  Rigid Body constraints for phase ", f);
    List("==>   General Rigid-Body-constraints/TLS Subroutine for Rietveld Refinements   <==");
    List("                 See Marlinde Manual for more informations");
    List("                 =========================================");
    List("");
}

// Fixed text for the user-supplied magnetic model (|Jbt| = 5), saying what the atom parameters P6
// to P10 hold. It depends on f for its title alone and leaves the summary to the caller.
void conical_comments(int f) {
    List_F("(a,i3)", " ==> Comments on Magnetic Refinement of phase:", f);
    List("    Magnetic structure factor calculated for a conical");
    List("    structure following the reference:");
    List(" ");
    List("    W. Kaplan, Phys. Rev. 119, 1460 (1960); conical spin structures");
    List(" ");
    List("  -> P6 is the magnetic moment of the atom (in Bohr magnetons)");
    List("  -> P7 is the half-angle cone of the atom (degrees)");
    List("  -> P8 is the magnetic phase of the atom ");
    List("  -> P9    of the first atom correspond to Phi");
    List("  -> P10   of the first atom correspond to Theta");
    List("  (Phi,Theta) are the spherical angles(degrees) of the cone axis");
    List(" ");
    List("   It is recommended to generate the reflections using L-1 as ");
    List("   Space group symbol and use for conical structures the value");
    List("   IRF=0 (Generates satellites+ fundamentals). For a pure helix");
    List("   IFR=-1 (only satellites are generated)");
    List("   L=P,A,B,C,F,I,R is the lattice type -> Primitive or Centered)");
    List("   ");
    List("");
}

// The model lines of phase f in pattern p that do not depend on the kind of data.
void model_lines(int f, int p) {
    // Taken as a mutable reference because this routine also changes the set-up: the
    // integrated-intensity branch resets Str(f). The tests below are independent ifs, not a chain,
    // so one phase can print several model lines.
    auto& pf = Phase_Flags;
    const int jbt = pf.Jbt(f);
    const int a = std::abs(jbt);
    const int irf = Pattern_Block.Irf(f, p);
    // Both signs of Irf mean integrated intensities or flipping ratios as observations and clear
    // Str(f). The value -4 adds the line about partial structure factors read from file.
    if (std::abs(irf) == 4) {
        List_And_Sum_F(
            "(a,i2)",
            " => Integrated intensities or Flipping Ratios as observations for phase: ", f);
        pf.Str(f) = 0;
        if (irf == -4) List_And_Sum("    Partial Structure Factors, Fp=A+iB, read from file");
    }
    if (jbt == 0)
        list_with_phase(" => Crystal Structure Refinement",
                        " => Crystal Structure Refinement for phase:", f);
    const int layer = pf.Layer_Kind(f);
    // The layer kind 1, 2 or 3 picks the axis letter and the coordinate letter by the same index,
    // less one: kind 2 gives "along b: y-coordinates". Other values print nothing, and the range
    // test also keeps the index inside the two literals.
    if (layer >= 1 && layer <= 3) {
        const std::string text = std::string(" => Layered structure along ") + "abc"[layer - 1] +
                                 ": " + "xyz"[layer - 1] +
                                 "-coordinates in Angstroms trasformed to fractional ";
        list_with_phase(text, text + "for phase:", f);
    }
    if (a == 4) {
        List(" => Structural model: Rigid-Body refinement");
        rigid_body_header(f);
        Sum_F("(a,i2)", " => Rigid-Body refinement for phase:", f);
    }
    if (a == 6)
        list_with_phase(
            " => Structural model: Structure refinement in terms of amplitudes of symmetry modes",
            " => Structure refinement in terms of amplitudes of symmetry modes for phase:", f);
    if (jbt == 1)
        list_with_phase(" => Magnetic Structure Refinement",
                        " => Magnetic Structure Refinement for phase:", f);
    if (jbt == -1)
        list_with_phase(" => Magnetic Structure Refinement (Spherical)",
                        " => Magnetic Structure Refinement (Spherical) for phase:", f);
    if (a == 15) List(" => Modulated structure description");
    // A modulated phase (15) gets its own line above and then shares the crystal plus magnetic
    // line with 10. The sign of Jbt selects the wording: -15 prints the modulated line and then
    // the spherical variant, 10 just the plain one.
    if (a == 10 || a == 15) {
        const std::string text =
            jbt < 0 ? " => Crystal+Magnetic(Spherical) Structure or Magnetic Form-Factor Refinement"
                    : " => Crystal+Magnetic Structure or Magnetic Form-Factor Refinement";
        list_with_phase(text, text + " for phase:", f);
    }
    // Hel refines the description of the moments and is tested apart from Jbt, so its lines come
    // in addition to the model line. Values other than 1 and 2 add nothing.
    if (pf.Hel(f) == 1) {
        List(" => Fourier coefficients: S=1/2 (m1 u+ i m2 v), with u.v=0");
        List("    ( -> M3(imag) or Phi(imag) is calculated to satisfy u.v=0 )");
        Sum_F("(a,i2)", " => Fourier coefficients: S=1/2 (m1 u+ i m2 v), with u.v=0", f);
    }
    if (pf.Hel(f) == 2) {
        List(" => Multi Helical structure described in real space");
        List(
            "    Parameters/atom: Mr, Mi, Chi, Phi, Theta, Phase (Chi & Phase should not be "
            "refined simultaneously)");
        List("    Fourier coefficients: Sk=1/2 (Mr u + i Mi v) exp{-2pii Phase}");
        List(
            "    The angles Chi,Phi,Theta correspond to the orientation of the orthonormal frame "
            "(u,v,w)");
        List("    The moment amplitudes Mr and Mi should be equal for a circular enveloppe helix");
        Sum_F("(a,i2)",
              " => Multi Helical structure described in real space: Mr, Mi, Chi, Phi, Theta, "
              "Phase ",
              f);
    }
    if (a == 5) {
        List(" => Magnetic model provided by user");
        conical_comments(f);
        Sum_F("(a,i2)", " => Magnetic model provided by user for phase:", f);
    }
    if (pf.Ter(f) == 1) List(" => Time reversal operations used to describe magnetic symmetry");
}

// The profile-matching lines and the reflection source of phase f in a profile pattern p.
void profile_matching_lines(int f, int p) {
    const int jbt = Phase_Flags.Jbt(f);
    const int a = std::abs(jbt);
    const int irf = Pattern_Block.Irf(f, p);
    if (a == 2) {
        List(" => Profile Matching (fixed scale)");
        List(jbt == 2 ? " => Input data if irf=2: Integrated Intensities"
                      : " => Input data if irf=2: F(H)^2");
        // This flag belongs to the whole run, not to the phase, so one phase with |Jbt| = 2 clears
        // it for all.
        Run_Controls.Profile_Matching_Flag = 0;
        Sum_F("(a,i2)", " => Profile Matching (fixed scale) for phase:", f);
    }
    if (a == 3) {
        List(" => Profile Matching (variable scale)");
        List(jbt == 3 ? " => Input data if irf=2: Integrated Intensities"
                      : " => Input data if irf=2: F(H)^2");
        Sum_F("(a,i2)", " => Profile Matching (variable scale) for phase:", f);
        // With a variable scale the reflections must come with Irf = 2. For example, Jbt = 3 with
        // Irf = 0 is reported as illegal, both as messages and through Show_Stop_Warning.
        if (irf != 2) {
            Write_Message_Num("  Illegal JBT and IRF for phase:", f, 0.0f, 1);
            Write_Message("  If ABS(JBT)=3 then IRF must be = 2");
            Show_Stop_Warning(" Illegal JBT and IRF ", 1);
        }
    }
    if (irf == 3) List(" => Reflection list & partial structure factors read from file");
}

// The populations of domain d with their codes, then the rows of its matrix (with the rows of
// its translation where the set has one).
void domain_lines(int u, const Mag_Domain_Set_Record& set, int d, bool translation) {
    // With chirality a domain has two populations, each with its own code, so both pairs go on the
    // line; without it the second pair is left out.
    if (set.Chirality)
        Line_F(u, "(a,i2,2(a,2f12.4))", "      Matrix of Magnetic Domain #:", d,
               " -> Populations: ", set.Populations(1, d), set.Populations(2, d), "  Codes:",
               set.Population_Codes(1, d), set.Population_Codes(2, d));
    else
        Line_F(u, "(a,i2,2(a,f12.4))", "      Matrix of Magnetic Domain #:", d,
               " -> Population: ", set.Populations(1, d), "  Code:", set.Population_Codes(1, d));
    const auto& m = set.Operators(d);
    // Operator elements are printed as integers, one matrix row per line behind 20 blanks. With
    // translation set, the i-th component of the shift closes row i.
    for (int i = 1; i <= 3; ++i) {
        if (translation)
            Line_F(u, "(a,3i4,f8.4)", std::string(20, ' '), m(i, 1), m(i, 2), m(i, 3),
                   set.Translations(d)(i));
        else
            Line_F(u, "(a,3i4)", std::string(20, ' '), m(i, 1), m(i, 2), m(i, 3));
    }
}

// Maps the phase to its set of magnetic domains. An index outside 1 to Max_Mag_Domain_Sets, such
// as 0, gives a null pointer, which both callers take as "no domains" and return at once.
const Mag_Domain_Set_Record* domain_set(int f) {
    const int set = Phase_Flags.Mag_Domain_Set(f);
    if (set < 1 || set > Max_Mag_Domain_Sets) return nullptr;
    return &Phase_Flags.Mag_Domain_Sets(set);
}

void magnetic_domains(int f) {
    const Mag_Domain_Set_Record* set = domain_set(f);
    if (!set) return;
    List_And_Sum_F("(a,i2)", " => Magnetic Domains read for phase:", f);
    if (set->Chirality) List("    Chirality domains are included for this phase");
    // The count is capped at Max_Mag_Domains so the loop stays within that limit, and a count of 0
    // prints no matrices. Translations are left out here; the contribution file shows them when
    // the set has them.
    for (int d = 1; d <= std::min(set->Domain_Count, Max_Mag_Domains); ++d)
        domain_lines(Listing, *set, d, false);
}

// The file that the first cycle fills with the contributions of each domain.
void domain_contribution_file(int f) {
    const Mag_Domain_Set_Record* set = domain_set(f);
    if (!set) return;
    // Unit 30 is opened with Replace, so an older file of the same name is overwritten. Nothing
    // here closes it: this routine writes the header, and the rows of the first cycle come later.
    constexpr int u = 30;
    const std::string name = std::string(quarnel::Trimmed(Run_File_Names(0))) + "_mdom.hkl";
    if (rt::Open_Unit(u, name, {rt::File_Status::Replace, rt::File_Action::ReadWrite}) !=
        rt::IO_OK)
        Show_Stop_Warning(" => Error opening file: " + name + " Unit:30", 1);
    Line_F(u, "(a,i2)",
           " => Contributions to the square of Magnetic interaction vector of Magnetic Domains "
           "for phase:",
           f);
    Line(u, " => Calculations displayed only for the first cycle");
    std::string heading =
        "  = h      k      l      F2mag                  F2-for each domain                    =";
    if (set->Chirality) {
        Line(u, "  => Chirality domains are included for this phase");
        heading =
            "  = h      k      l      F2mag      F2-for each domain + F2-for each chirality domain "
            "=";
    }
    const int count = std::min(set->Domain_Count, Max_Mag_Domains);
    for (int d = 1; d <= count; ++d) domain_lines(u, *set, d, set->Translation);
    const std::string rule = "  " + std::string(85, '=');
    Line(u, "   ");
    Line(u, rule);
    Line(u, heading);
    Line(u, rule);
    // The labels start after 31 blanks and take 10 columns each, 8 of text and 2 of number. All D
    // labels come first, then all Ch labels: two domains with chirality give 31 + 4 x 10 = 71
    // characters.
    std::string labels(31, ' ');
    for (int d = 1; d <= count; ++d) labels += Listing_Text("(a,i2)", "      D:", d);
    if (set->Chirality)
        for (int d = 1; d <= count; ++d) labels += Listing_Text("(a,i2)", "     Ch:", d);
    Line(u, quarnel::Trimmed(labels));
}

// Runs once for each pattern the phase contributes to, so the model and domain lines repeat under
// each pattern heading. The kind of data is described just when the phase's Jtyp differs from the
// job of the pattern.
void phase_in_pattern(int f, int p) {
    const auto& pb = Pattern_Block;
    List_And_Sum_F("(a,i3)", " =>-------> Pattern#", p);
    if (pb.Jtyp(f, p) != pb.Job(p)) {
        List_And_Sum_F("(a,i2)", " => Different job for phase:", f);
        Describe_Phase_Data_Kind(pb.Jtyp(f, p));
    }
    model_lines(f, p);
    magnetic_domains(f);
    if (pb.Hkl(p) == 10) domain_contribution_file(f);
    if (!pb.Int_Flag(p)) profile_matching_lines(f, p);
    const int npr = pb.Phase_Npr(f, p);
    // The profile function is mentioned when it departs from the pattern's own, and not for
    // integrated-intensity input (|Irf| = 4) or when Cry is 4.
    if (npr != pb.Npr(p) && std::abs(pb.Irf(f, p)) != 4 && Run_Controls.Cry != 4)
        List_And_Sum_F("(a,i4,a,i2)", " => The ", npr,
                       "th profile function was selected for phase no. ", f);
    // Profile functions 7 and 12 need the axial asymmetry tables. This test stands outside the one
    // above because the tables are needed even when the phase uses the pattern's default function.
    if (npr == 12 || npr == 7) Ready_Axial_Asym_Tables();
    List_Whole_F("(a,3f8.4)", " => Preferred orientation vector: ", pb.Pref_Directions(f, 1, 1, p),
                 pb.Pref_Directions(f, 2, 1, p), pb.Pref_Directions(f, 3, 1, p));
}

void counts(int f) {
    const auto& pf = Phase_Flags;
    List_F("(/,a,i2)", " =>-------> Data for PHASE:", f);
    const int a = std::abs(pf.Jbt(f));
    // For |Jbt| of 1 or 5 the third count is the magnetic moment constraints; for other models it
    // is the angle constraints.
    if (a == 1 || a == 5)
        List_F("(a,i4,/,a,i4,/,a,i4)", " => Number of atoms: ", pf.Nat(f),
               " => Number   of   distance    constraints: ", pf.Dis(f),
               " => Number of magnetic moment constraints: ", pf.Soft_Moment_Count(f));
    else
        List_F("(a,i4,/,a,i4,/,a,i4)", " => Number of atoms: ", pf.Nat(f),
               " => Number of distance  constraints: ", pf.Dis(f),
               " => Number of angle     constraints: ", pf.Ang(f));
}

void covalent_radii(int f) {
    const auto& pf = Phase_Flags;
    const int jbt = pf.Jbt(f), a = std::abs(jbt);
    // Radii are looked up for Jbt = 0, for |Jbt| = 4 or 10, and for |Jbt| = 6 when Jdi is 3 or 4.
    // Other phases return with their Covalent_Radius entries untouched.
    if (!(jbt == 0 || a == 4 || a == 10 || (a == 6 && (pf.Jdi(f) == 3 || pf.Jdi(f) == 4)))) return;
    auto& aa = Atom_Arrays;
    const int offset = Atom_Offset(f);
    // Atoms of all phases share one numbering, so with an offset of 5 and three atoms the loop
    // covers 6, 7 and 8.
    for (int i = offset + 1; i <= offset + pf.Nat(f); ++i) {
        const int nt = aa.N_t(i);
        // For N_t of 1, 4 or 5 the search key is the atom's label; otherwise it is its type.
        const std::string& key =
            (nt == 1 || nt == 4 || nt == 5) ? aa.Atom_Label(i) : aa.Atom_Type(i);
        quarnel::Lookup_Covalent_Radius(key, aa.Covalent_Radius(i));
    }
}

}  // namespace

// Writes the section from top to bottom, but the calls do more than print: they look up radii, fix
// symmetry data and set up the scattering of the phase, so their order is not just layout. The
// heading comes first, then a block for each pattern with a nonzero contribution, then what
// belongs to the phase as a whole: counts, symmetry, atoms, cell content, parameters, propagation
// vectors and constraints. The reflections close the section.
void Write_Phase_Section(int f) {
    const auto& pf = Phase_Flags;
    const auto& pb = Pattern_Block;
    List(Rule);
    List_F("(a,i2,/,a,a70)", " => Phase  No.", f, "      ", pf.Phase_Name(f));
    List(Rule);
    structure_plot_line(f);
    for (int p = 1; p <= Dimensions.Number_of_Patterns; ++p)
        if (pb.Phase_Contribution(f, p) != 0) phase_in_pattern(f, p);
    counts(f);

    List_Phase_Symmetry(f, Listing);
    quarnel::Print_SpaceGroup_Info(pf.Phase_SpaceGroup(f), Listing);
    // The heading in the symmetry file is written when Sym is 1, after the listing has received
    // the symmetry of the phase.
    if (Run_Controls.Sym == 1) Write_Symmetry_File_Heading(f);

    const int a = std::abs(pf.Jbt(f));
    // Atoms are skipped for |Jbt| = 3 and for |Jbt| = 2 without atoms. A phase with Jbt = -2 and
    // four atoms is still listed.
    if (a != 3 && !(a == 2 && pf.Nat(f) == 0)) {
        covalent_radii(f);
        // The tolerance is set to 0.001 before the atoms are listed and is not put back here.
        quarnel::Set_Math_Tolerance(0.001f);
        List_Initial_Atoms(f);
    }
    // Either sign of Jdi = 2 marks a phase described in a multiple cell, whose transformation
    // matrix is then listed.
    if (std::abs(pf.Jdi(f)) == 2) List_Multiple_Cell_Matrix(f);
    Report_Cell_Content(f);
    List_Phase_Pattern_Parameters(f);
    Report_Propagation_Vectors(f);
    List_Soft_Constraints(f);
    Set_Up_Phase_Scattering(f);
}

}  // namespace engine
