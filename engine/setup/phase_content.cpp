// The content of the unit cell of a phase: the normalisation of its site occupations, the
// coordinates of layered structures, the mass of each atom, ATZ for quantitative analysis, the
// chemical content with the normalised occupations, and the density.

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "crystal/atom_cell.h"
#include "engine/control/phase_records.h"
#include "engine/io/run_io.h"
#include "engine/setup/phase_report.h"
#include "engine/setup/phase_steps.h"
#include "engine/setup/setup_listing.h"
#include "engine/storage/data_model.h"
#include "numerics/fixed_text.h"
#include "numerics/math_core.h"
#include "numerics/runtime_format.h"
#include "numerics/strings_core.h"
#include "scattering/scattering_tables_elements.h"
#include "symmetry/symmetry_orbits.h"

namespace engine {

namespace rt = quarnel::runtime;
using namespace setup_io;

namespace {

// Converts a mass in atomic mass units per cubic angstrom into g/cm3.
constexpr float Mass_Density_Factor = 1.66058f;

// The chemical element of an atom, two upper-case characters (a second character that is not a
// letter becomes a blank), and the weight of its mass.
void element_of(int atom, std::string& symbol, float& weight) {
    const auto& aa = Atom_Arrays;
    // Padding to four characters keeps the substr calls below in range even when the species is
    // blank or a single letter.
    const std::string species = quarnel::Padded(aa.Atom_Type(atom), 4);
    weight = 1.0f;
    switch (aa.N_t(atom)) {
        case 1:
            // Here the element sits in the second and third characters, so a species "MFE3" gives
            // "FE".
            symbol = species.substr(1, 2);
            break;
        case 4:
            symbol = quarnel::Padded(aa.Atom_Label(atom), 2);
            // The mass is scaled by the atom's own second form-factor slot; with the species
            // "MULT" the weight stays at 1.
            if (quarnel::Trimmed(species) != "MULT") weight = aa.xl(atom, Form_Factor_Slot(2));
            break;
        default:
            symbol = species.substr(0, 2);
            break;
    }
    symbol = quarnel::Upper_Case(symbol);
    // Upper-casing has to come first because only 'A' to 'Z' pass this test: "Fe" ends as "FE",
    // while a label "O1" ends as "O ".
    if (symbol[1] < 'A' || symbol[1] > 'Z') symbol[1] = ' ';
}

// Needs at least one atom, since the average divides by n; Report_Cell_Content checks that before
// calling. The occupations and site multiplicities are read as they stand on entry, because
// List_Atom_Masses refills them only later in the same report.
void occupation_check(int f) {
    const int offset = Atom_Offset(f);
    const int n = Phase_Flags.Nat(f);
    const auto& s = Normalised_Occupations;
    bool first_full = false;
    const float q = Phase_Occupancy_Normaliser(f, &first_full);
    Phase_Flags.Occ_Norm(f) = q;
    float sum = 0.0f;
    for (int i = offset + 1; i <= offset + n; ++i) sum += s(i);
    const float average = sum / static_cast<float>(n);
    // The note holds only where the occupancies were scaled by the first site's.
    if (first_full)
        List_F("(/,a,/,a,/,a)", " => IT IS ASSUMED THAT THE FIRST GIVEN SITE IS FULLY OCCUPIED ",
               "    OR THE FIRST AND SECOND ATOMS ARE IN THE SAME SITE WITH TOTAL FULL OCCUPATION",
               "  (If this is not the case, change the order of atoms to obtain correct values for "
               "the content of the unit cell)");
    // The decision rests on the average over the atoms, not on each site: 1.0 and 0.5 average 0.75
    // and give the partial-occupation line. An average between the two limits prints neither line.
    if (average < 0.99999988f)
        List("    The phase contains sites partially occupied");
    else if (average >= 1.0f)
        List_Whole_F("(a,f8.4)",
                     "    The given occupation factors have been obtained mutiplying m/M by ", q);
}

// Coordinates given in angstrom along the layer direction become fractional.
void layered_coordinates(int f) {
    // Kinds 1, 2 and 3 select the x, y or z coordinate and the matching cell length; any other
    // kind leaves the atoms alone. The division is done in place, so a second pass over the same
    // atoms would divide again. With d = 3 and a length of 12.5, a z of 2.5 becomes 0.2.
    const int d = Phase_Flags.Layer_Kind(f);
    if (d < 1 || d > 3) return;
    const float length = Phase_Flags.Phase_Cell(f).Lengths(d);
    if (length == 0.0f) return;
    auto& aa = Atom_Arrays;
    const int offset = Atom_Offset(f);
    const bool rigid = std::abs(Phase_Flags.Jbt(f)) == 4;
    for (int i = offset + 1; i <= offset + Phase_Flags.Nat(f); ++i) {
        if (rigid) {
            // In a rigid phase the coordinate is taken from the slots starting at X0, and only for
            // atoms whose label passes Is_Index_One.
            if (Is_Index_One(aa.Atom_Label(i))) aa.xl(i, rigid_slot::X0 + d - 1) /= length;
        } else {
            aa.xl(i, atom_slot::X + d - 1) /= length;
        }
    }
}

void choose_atz(int f, float computed) {
    // This is a reference into Phase_Flags, so the assignment in the else branch replaces the
    // stored value of the phase.
    auto& atz = Phase_Flags.ATZ(f);
    // A given value below 2 counts as not supplied, and outside Sequential_Mode 0 even a larger
    // one is replaced by the computed value.
    if (atz >= 2.0f && Sequential_Mode == 0) {
        List_F("(2(a,f14.2))", " => The given value of ATZ is", atz,
               " the program has calculated: ", computed);
        List(
            "    The value of ATZ given in the input ZID file will be used for quantitative "
            "analysis");
    } else {
        atz = computed;
        List_F("(a,f10.2)", " => The suggested value of ATZ is", atz);
        List("    This value will be used for quantitative analysis and ouput to the ZID/NEW file");
    }
}

// Ten entries a line, each line led by five blanks; " + " or ":" between entries, blanks after
// the last.
void content_lines(int f) {
    // Must run after List_Atom_Masses, which fills both arrays read here. A site of multiplicity 4
    // with a normalised occupation of 1 is listed as 4.0000 atoms per cell.
    const auto& aa = Atom_Arrays;
    const auto& s = Normalised_Occupations;
    const int offset = Atom_Offset(f);
    const int n = Phase_Flags.Nat(f);
    List(" => The chemical content of the unit cell is: ");
    std::string line = "     ";
    for (int k = 1; k <= n; ++k) {
        const int i = offset + k;
        line += Listing_Text("(f8.4,a,a,a)", static_cast<float>(aa.Site_Mult(i)) * s(i), " ",
                             quarnel::Padded(aa.Atom_Type(i), 4), k == n ? "   " : " + ");
        // One test covers full lines and the last short one: 12 atoms give lines of 10 and 2, and
        // exactly 10 atoms give a single line with no empty one after it.
        if (k % 10 == 0 || k == n) {
            List(line);
            line = "     ";
        }
    }
    List(" => The normalized site occupation numbers in % are: ");
    // The line starts empty here because the format of each entry already brings its own five
    // blanks.
    line.clear();
    for (int k = 1; k <= n; ++k) {
        const int i = offset + k;
        line += Listing_Text("(5x,f8.4,a,a,a)", 100.0f * s(i), " ",
                             quarnel::Padded(aa.Atom_Label(i), 6), k == n ? "   " : " : ");
        if (k % 10 == 0 || k == n) {
            List(line);
            line.clear();
        }
    }
}

}  // namespace

// Besides returning the two sums, this refills Site_Mult, the normalised occupations and Occ_Norm
// of the phase, whether or not anything is listed. A phase without atoms returns zeros and leaves
// those stores untouched. The parameter List hides the listing function of that name, so output in
// here goes through List_F.
void List_Atom_Masses(int f, float& Mass_Sum, float& ATZ, bool List) {
    Mass_Sum = 0.0f;
    ATZ = 0.0f;
    const int n = Phase_Flags.Nat(f);
    if (n <= 0) return;
    auto& aa = Atom_Arrays;
    auto& s = Normalised_Occupations;
    const int offset = Atom_Offset(f);
    const auto& spg = Phase_Flags.Phase_SpaceGroup(f);
    const float general = static_cast<float>(spg.Multiplicity);
    const auto position = [&](int i) {
        return quarnel::Vec3{
            {aa.xl(i, atom_slot::X), aa.xl(i, atom_slot::Y), aa.xl(i, atom_slot::Z)}};
    };
    // All multiplicities are set in a loop of their own because the normaliser below reads those
    // of the whole phase at once.
    for (int i = offset + 1; i <= offset + n; ++i)
        aa.Site_Mult(i) = quarnel::Calc_Site_Multiplicity(position(i), spg);
    const float norm = Phase_Occupancy_Normaliser(f);
    Phase_Flags.Occ_Norm(f) = norm;
    // Summed in double so that many small contributions do not lose digits against a large total.
    double mass_sum = 0.0;
    for (int i = offset + 1; i <= offset + n; ++i) {
        const int m = aa.Site_Mult(i);
        // With a general multiplicity of 8, a site multiplicity of 4, a given occupancy of 0.5 and
        // a norm of 1, the result is 0.5 * 8 / 4 = 1, a full site. A multiplicity of zero skips
        // the division, and such an atom then adds nothing to the mass.
        s(i) = (m > 0 ? aa.xl(i, atom_slot::Occ) * general / static_cast<float>(m)
                      : aa.xl(i, atom_slot::Occ)) /
               norm;
        std::string symbol;
        float weight = 1.0f;
        element_of(i, symbol, weight);
        float atomic_weight = 0.0f;
        quarnel::Lookup_Atomic_Weight(symbol, atomic_weight);
        const float mass = weight * atomic_weight;
        mass_sum += static_cast<double>(mass) * m * s(i);
        if (List)
            List_F("(5a,f10.4)", "      -> Atom: ", quarnel::Padded(aa.Atom_Type(i), 4),
                   ",  Chemical element: ", symbol, "  Atomic Mass: ", mass);
    }
    Mass_Sum = static_cast<float>(mass_sum);
    // For a norm of 0.5 and a cell mass of 200 this gives 50.
    ATZ = norm * norm * Mass_Sum;
}

// Site_Mult must already hold the multiplicities of the phase. Sites are passed in atom order,
// which matters because the first one can set the scale; first_full is handed through to report
// that case.
float Phase_Occupancy_Normaliser(int f, bool* first_full) {
    const auto& aa = Atom_Arrays;
    const int offset = Atom_Offset(f);
    std::vector<quarnel::Site_Occupancy> sites;
    for (int i = offset + 1; i <= offset + Phase_Flags.Nat(f); ++i)
        sites.push_back({quarnel::Vec3{{aa.xl(i, atom_slot::X), aa.xl(i, atom_slot::Y),
                                        aa.xl(i, atom_slot::Z)}},
                         aa.xl(i, atom_slot::Occ), aa.Site_Mult(i)});
    return quarnel::Occupancy_Normaliser(
        sites, static_cast<float>(Phase_Flags.Phase_SpaceGroup(f).Multiplicity), first_full);
}

void Report_Cell_Content(int f) {
    const int jbt = Phase_Flags.Jbt(f);
    const int a = std::abs(jbt);
    // A phase without atoms has no content to report.
    if ((jbt == 0 || a == 4 || a == 6 || a == 10) && Phase_Flags.Nat(f) > 0) {
        occupation_check(f);
        // Comes before the masses because the site multiplicities there are worked out from the
        // coordinates, which must be fractional by then.
        layered_coordinates(f);
        float mass = 0.0f, atz = 0.0f;
        List_Atom_Masses(f, mass, atz, true);
        choose_atz(f, atz);
        content_lines(f);
        const float volume = Phase_Flags.Phase_Cell(f).Volume;
        if (volume > 0.0f) {
            // A cell mass of 240 in a volume of 160 cubic angstrom gives 240 * 1.66058 / 160,
            // about 2.491 g/cm3.
            const float density = mass * Mass_Density_Factor / volume;
            // Computed from the occupancies and the cell as given: written whole.
            List_Whole_F("(a,f8.3,a)",
                         " => The density (volumic mass) of the compound is: ", density, " g/cm3");
            quarnel::runtime::Write_Formatted_Whole(Summary, "(a,i2,a,f8.3,a)",
                                                    " => The density (volumic mass) of phase", f,
                                                    " is: ", density, " g/cm3");
        } else {
            Write_Message_Num(" Warning!!, no cell volume: no density for phase:", f, 0.0f, 1);
        }
    }
    // Stands outside the condition, so the tolerance is reset for skipped phases as well.
    quarnel::Reset_Math_Tolerance();
}

}  // namespace engine
