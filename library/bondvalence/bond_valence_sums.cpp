/*
 * Judges how well a structure obeys the bond-valence rule: each bond gets s = exp((d0 - d) / B0),
 * an atom's occupancy-weighted s are added up, and the sum is compared with the magnitude of its
 * charge. Calc_BVS turns this into a listing, a summary file and four instability indices; the two
 * cost routines reduce it to one number and a repulsion term. Both paths read the shared pair
 * matrices and Coordination_Arrays, which must already be filled for the same configuration.
 * Inputs_Usable checks that before any sum starts, so the loops behind it index and divide without
 * further tests.
 */
#include "bondvalence/bond_valence_sums.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "bondvalence/bond_valence_params.h"
#include "bondvalence/bv_tables_core.h"
#include "geometry/geometry_coordination.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"

namespace quarnel {

namespace bvd = bond_valence_detail;
namespace rt = runtime;

namespace {

constexpr std::string_view No_Atoms_Text = " The number of atoms is zero: no bond-valence sums";

// What decides whether neighbour k of atom i is a bond, and its parameters.
struct Bond_Test {
    // Held by reference, so the configuration must outlive the test object; the users here build
    // it on the stack for one pass.
    const Bv_Config_List_Record& config;
    float factor;  // 1 + tolerance

    int Species(int atom) const { return config.Atom(atom).Indices(1); }
    int Sign(int atom) const { return bvd::Charge_Sign(config.Atom(atom).Charge); }
    float Radius_Sum(int i, int j) const {
        return config.Radius(Species(i)) + config.Radius(Species(j));
    }
    // Opposite charge signs and a distance within the enlarged radius sum, the limit itself
    // included. With radii 0.73 and 1.40 and a factor of 1.2 the limit is 2.13 * 1.2 = 2.556, so a
    // neighbour at 2.50 is a bond and one at 2.60 is not.
    bool Bonded(int i, int j, float d) const {
        return Sign(i) != Sign(j) && d <= Radius_Sum(i, j) * factor;
    }
};

// The inputs of the sums and costs can be used together: atoms, cell content, species, pair
// arrays and coordination arrays of this configuration, and no bonded pair with parameters
// and a zero B0. Otherwise the module's error says what is wrong.
bool Inputs_Usable(const Bv_Config_List_Record& config) {
    if (config.Num_Atoms < 1) {
        Set_BondValence_Error(No_Atoms_Text);
        return false;
    }
    // Written as a negated comparison so that a NaN is refused along with zero and negative
    // values; the indices and costs divide by this number.
    if (!(config.N_Atoms_UCell > 0.0f)) {
        Set_BondValence_Error(
            " N_Atoms_UCell is zero: the bond-valence deviations cannot be normalised");
        return false;
    }
    // Must come before the neighbour loop: Bond_Test uses the species numbers as indices into the
    // radii, and the B0 test below reads the pair matrices.
    if (!bvd::Species_Indices_Valid(config) || !bvd::Bvs_Pairs_Set_For(config)) return false;
    const Coordination_Record& ca = Coordination_Arrays;
    if (ca.Atom_Count != config.Num_Atoms) {
        Set_BondValence_Error(" The coordination arrays do not belong to the configuration");
        return false;
    }
    const Bond_Test test{config, bvd::Bond_Limit_Factor(config.Tolerance)};
    for (int i = 1; i <= config.Num_Atoms; ++i) {
        for (int k = 1; k <= ca.Neighbour_Count(i); ++k) {
            const int j = ca.Neighbour_Atom(k, i);
            // Tested for every listed neighbour, bonded or not, because the sums and costs look up
            // the atom record of each one before deciding what it is.
            if (j < 1 || j > config.Num_Atoms) {
                Set_BondValence_Error(
                    " The coordination arrays do not belong to the configuration");
                return false;
            }
            // A zero B0 matters only where it would be a divisor, so pairs that are not bonded
            // here, or have no d0, may keep one without stopping the calculation.
            if (!test.Bonded(i, j, ca.Neighbour_Distance(k, i))) continue;
            const int c = test.Species(i), a = test.Species(j);
            if (Bvs_Pair_D0(c, a) != 0.0f && Bvs_Pair_B(c, a) == 0.0f) {
                Set_BondValence_Error(" B0 is zero for the pair " +
                                      std::string(Trimmed(config.Species(c))) + "-" +
                                      std::string(Trimmed(config.Species(a))) +
                                      ": no bond valence can be calculated");
                return false;
            }
        }
    }
    return true;
}

// A pair with parameters: d0 of 0 is the tables' mark of a pair they have none for.
bool Has_Parameters(int c, int a) {
    return Bvs_Pair_D0(c, a) != 0.0f;
}

// The caller must have ruled out a missing d0 and a zero B0. With d0 = 1.679, B0 = 0.37 and d =
// 1.95 the result is exp(-0.732) = 0.481; at d = d0 it is exactly 1, and shorter bonds give more.
float Bond_Valence(int c, int a, float d) {
    return std::exp((Bvs_Pair_D0(c, a) - d) / Bvs_Pair_B(c, a));
}

// Rounds halves away from zero, for negative values too, unlike Sigma_Units, which turns -1.2 into
// 0 where this gives -1.
int Rounded(float x) {
    return static_cast<int>(std::lround(x));
}

// Integer part of x + 0.5, as the listing rounds its standard deviations.
int Sigma_Units(float x) {
    return static_cast<int>(x + 0.5f);
}

void Write_Pair_Block(const Bv_Config_List_Record& config, int lun) {
    // Relies on the species list holding the cations first, 1 to N_Cations, and the anions after
    // them; parameters set for two cations are therefore not listed.
    for (int c = 1; c <= config.N_Cations; ++c)
        for (int a = config.N_Cations + 1; a <= config.N_Species; ++a) {
            const int ref = Bv_Pair_Ref(c, a);
            // The reference number is checked against the list before use, so one outside it
            // prints as "Unknown" instead of reading past the end.
            const std::string_view reference =
                ref >= 0 && ref < Bv_Num_References
                    ? Bv_Reference_List[static_cast<std::size_t>(ref)]
                    : std::string_view("Unknown");
            rt::Write_Formatted_Whole(lun, "(a,i3,a,a4,a,i3,a,a4,a,f6.3,a,f6.3,a,a)", "   Type", c,
                                      ": ", config.Species(c), " with type", a, ": ",
                                      config.Species(a), " d0=", Bvs_Pair_D0(c, a),
                                      "    B0=", Bvs_Pair_B(c, a),
                                      "   => Reference: ", Trimmed(reference));
            rt::Write_Formatted_Whole(lun, "(a,a,a,f6.3,a,a,a,a,f6.3,a)",
                                      "   Cation (Eff. radius): ", Padded(config.Species(c), 4),
                                      "(", config.Radius(c), ")   ",
                                      "   Anion  (Eff. radius): ", Padded(config.Species(a), 4),
                                      "(", config.Radius(a), ")");
            rt::Write_Line(lun, "");
        }
}

const std::string Dash_Line = "    " + std::string(67, '-');

// Entry n of this table, of Index_Unit and of the gii array built in Calc_BVS belong together; a
// change of order must be made in all three.
constexpr std::string_view Index_Text[4] = {
    " =>  Old Global Instability Index (  GII=SQRT{SUM{|BVS-abs(q)|^2}/Num_Atoms} ) =",
    " =>  Normalized   GII(a)=       SUM {|BVS-abs(q)|  *mult}       /N_Atoms_UCell =",
    " =>  Normalized   GII(b)=       SUM {|BVS-abs(q)|  *mult/abs(q)}/N_Atoms_UCell =",
    " =>  Normalized   GII(c)= SQRT{ SUM {|BVS-abs(q)|^2*mult}       /N_Atoms_UCell}="};
constexpr std::string_view Index_Unit[4] = {" /100", " /100", " %", " /100"};

void Write_Indices(int unit, const float gii[4]) {
    for (int n = 0; n < 4; ++n)
        rt::Write_Formatted_Whole(unit, "(a,f7.2,a)", Index_Text[n], gii[n], Index_Unit[n]);
}

void Write_Notes(int lun) {
    for (std::string_view line :
         {"", " => Lines concerning predicted average distances and single",
          "    bond-valence values, as well as the deviations from the",
          "    Equal Valence Rule,  apply only to those central atoms",
          "    having N coordination-atoms of the same chemical species. ",
          "    (The term 'single bond-valence' refers to the valence value",
          "    of a single bond for a regular polyhedron, so S=Valence/N)", "", "",
          " => The Old Global Instability Index (GII) is calculated with the atoms of the "
          "asymetric unit (Num_Atoms).",
          "    The normalized GII(a,b,c) below are calculated using the sum over asymmetric unit "
          "but multiplying ",
          "    differences by the multiplicity of the site. N_Atoms_UCell is the total number of "
          "atoms in the ",
          "    conventional unit cell. In all cases the result of the different expressions is "
          "multiplied by 100.0",
          ""})
        rt::Write_Line(lun, line);
}

// The summary file on a free unit; -1 with the module's error when it cannot be created.
int Open_Summary(std::optional<std::string_view> file_code) {
    const std::string name =
        file_code ? std::string(Trimmed(*file_code)) + "_sum.bvs" : std::string("summary.bvs");
    const int unit = bvd::Open_Output_File(name);
    // The callers write to the summary only when the unit is positive, so a file that cannot be
    // created costs the summary but not the main listing.
    if (unit < 0) return -1;
    rt::Write_Line(unit, "  Subroutine Calc_BVS (QMT-VPD, version: March-2005)");
    if (file_code)
        rt::Write_Line(unit, "  Title: Summary of Bond-Valence calculations for file: " +
                                 std::string(Trimmed(*file_code)) + ".qkf");
    else
        rt::Write_Line(unit, "  Title: Summary of Bond-Valence calculations ");
    rt::Write_Line(unit,
                   "   Atom      Coord  D_aver Sigm   Distort(x10-4)    Valence    BVSum(Sigma)");
    return unit;
}

// Instability sums over the atoms: r1^2, w |r1|, w %dev, w r1^2.
struct Instability_Sums {
    float r1_squared = 0, weighted_abs = 0, weighted_percent = 0, weighted_squared = 0;
};

// Works in two passes over the neighbours of atom i: the first prints each bond and gathers the
// sums, the second needs the finished average distance for the distortion. The atom's deviations
// are then added to gii, which Calc_BVS turns into indices after the last atom.
void Atom_Sums(const Bv_Config_List_Record& config, const Bond_Test& test, int i, int lun,
               int summary, Instability_Sums& gii) {
    const Coordination_Record& ca = Coordination_Arrays;
    const Atom_Record& atom = config.Atom(i);
    const int c = test.Species(i);
    rt::Write_Line(lun, "");
    rt::Write_Line(lun, "");
    rt::Write_Line(lun, Dash_Line);
    rt::Write_Formatted_Whole(
        lun, "(a,a4,a,f6.3,a,i3,a)", " => Bond-valence and coordination of atom: ", atom.Label,
        " occupancy: ", atom.Free_Values(1), "(", Sigma_Units(atom.Free_Values(2) * 1000.0f), ")");
    rt::Write_Line(lun, Dash_Line);
    rt::Write_Line(lun, "");

    int n = 0, last = 0;
    float occ_sum = 0, d_sum = 0, sd2_sum = 0, v_sum = 0, v2_sum = 0, sv2_sum = 0;
    for (int k = 1; k <= ca.Neighbour_Count(i); ++k) {
        const int j = ca.Neighbour_Atom(k, i);
        const float d = ca.Neighbour_Distance(k, i);
        if (!test.Bonded(i, j, d)) continue;
        const int a = test.Species(j);
        const Atom_Record& other = config.Atom(j);
        // Left out before n is raised, so a pair without parameters affects neither the
        // coordination number nor the averages; it leaves just the warning in the listing.
        if (!Has_Parameters(c, a)) {
            rt::Write_Formatted_Whole(
                lun, "(a,a4,a,a4,a,f8.4,a,a,a,a,a)", " (", atom.Label, ")-(", other.Label, ") :", d,
                "  => Warning!! no bond-valence parameters ", "for the pair ", config.Species(c),
                "-", config.Species(a) + ": bond not counted");
            continue;
        }
        const float sd = ca.Neighbour_Distance_Sigma(k, i);
        const float occ = other.Free_Values(1);
        ++n;
        occ_sum += occ;
        d_sum += d;
        sd2_sum += sd * sd;
        const float s = Bond_Valence(c, a, d);
        const float v = occ * s;
        // Error propagation of the exponential: ds/dd = -s / B0, so sigma(s) = s * sigma(d) / B0,
        // scaled by the neighbour's occupancy. For s = 0.481, sigma(d) = 0.005 and B0 = 0.37 and
        // full occupancy this gives 0.0065, printed as 6 or 7 units of the third decimal.
        const float sv = occ * s * sd / Bvs_Pair_B(c, a);
        v_sum += v;
        v2_sum += v * v;
        sv2_sum += sv * sv;
        // Kept for the predicted distance below, which takes its d0 and B0 from the last counted
        // neighbour and so has a meaning only when all of them are one species.
        last = a;
        rt::Write_Formatted_Whole(lun, "(a,a4,a,a4,a,f8.4,a,i4,a,f6.3,a,i3,a)", " (", atom.Label,
                                  ")-(", other.Label, ") :", d, "(", Rounded(sd * 10000.0f), ")  ",
                                  v, "(", Rounded(sv * 1000.0f), ")");
    }
    // Returning here avoids the divisions by n. Such an atom adds nothing to the instability sums
    // and gets no summary row, whereas the divisors in Calc_BVS stay the same; Cost_Pass instead
    // counts it with its whole charge as deviation.
    if (n == 0) {
        rt::Write_Line(lun,
                       "  => Warning!! atom: " + Padded(atom.Label, 20) + " is non-coordinated");
        rt::Write_Line(lun, "     Increase the tolerance factor for ionic radii");
        return;
    }
    const float q = atom.Charge;
    const float fn = static_cast<float>(n);
    const float d_av = d_sum / fn;
    // Standard deviation of the mean, taking the distances as independent, in units of the fourth
    // decimal. Four bonds with 0.002 each give sqrt(4 * 0.000004) / 4 = 0.001, printed as 10.
    const int d_sigma = Sigma_Units(std::sqrt(sd2_sum) / fn * 10000.0f);
    // (<d^2> / <d>^2 - 1) as the mean squared deviation from <d> over <d>^2, which keeps the
    // digits that the difference of two nearly equal ratios loses in single precision.
    float spread = 0.0f;
    // The filter must select the same neighbours as the first pass, since spread is divided by the
    // n counted there.
    for (int k = 1; k <= ca.Neighbour_Count(i); ++k) {
        const int j = ca.Neighbour_Atom(k, i);
        const float d = ca.Neighbour_Distance(k, i);
        if (test.Bonded(i, j, d) && Has_Parameters(c, test.Species(j)))
            spread += (d - d_av) * (d - d_av);
    }
    // Distances of 1.9, 1.9, 2.0 and 2.0 average 1.95; spread is 4 * 0.0025 = 0.01, and 0.01 / 4 /
    // 3.8025 * 10000 gives a distortion of about 6.57.
    const float distortion = spread / fn / (d_av * d_av) * 10000.0f;
    const int v_sigma = Sigma_Units(std::sqrt(sv2_sum) * 1000.0f);
    // Positive when the atom is overbonded, negative when it is underbonded; the sign shows in the
    // listing and drops out of the instability sums.
    const float r1 = v_sum - std::fabs(q);
    const float percent = std::fabs(r1 / q) * 100.0f;
    // The mean square minus the squared mean can come out slightly below zero by rounding when all
    // valences are equal; fabs keeps the square root from yielding a NaN.
    const float r2 = std::sqrt(std::fabs(v2_sum / fn - (v_sum / fn) * (v_sum / fn)));
    // With no occupied bonded neighbour there is no single bond valence to speak of.
    const float single = occ_sum > 0.0f ? std::fabs(q) / occ_sum : 0.0f;
    // Inverts the bond-valence formula: d = d0 - B0 * ln(s). A charge of 2 shared by four fully
    // occupied neighbours gives s = 0.5, and with d0 = 1.679 and B0 = 0.37 a distance of 1.679 +
    // 0.256 = 1.935. The test on single keeps the logarithm away from zero.
    const float predicted =
        single > 0.0f ? Bvs_Pair_D0(c, last) - Bvs_Pair_B(c, last) * std::log(single) : 0.0f;
    // Multiplicity times occupancy weights the atom for sums over the whole cell, matching the
    // divisor N_Atoms_UCell; r1_squared stays unweighted because it is divided by Num_Atoms.
    const float w = static_cast<float>(atom.Mult) * atom.Free_Values(1);
    gii.r1_squared += r1 * r1;
    gii.weighted_abs += w * std::fabs(r1);
    gii.weighted_percent += w * percent;
    gii.weighted_squared += w * r1 * r1;

    // The sums and deviations follow from the structure and have no bound a reader could hold
    // them to: one too wide for its field is written whole.
    rt::Write_Line(lun, "");
    rt::Write_Formatted_Whole(lun, "(a,i5,a,f5.2,a,a4)", " Coordination number: ", n,
                              "      Eff.Coor. number: ", occ_sum, "  for atom: ", atom.Label);
    rt::Write_Formatted_Whole(lun, "(a,f8.4,a,i4,a,f8.3,a)", " Average distance  :", d_av, "(",
                              d_sigma, ")  Distortion:  ", distortion, " xE-04");
    rt::Write_Formatted_Whole(lun, "(a,f8.4,a,f6.3)", " Predicted distance:", predicted,
                              "        Single bond-valence S=", single);
    rt::Write_Formatted_Whole(lun, "(a,f8.3)",
                              "                                      Valence: ", q);
    rt::Write_Formatted_Whole(lun, "(a,f8.3,a,i3,a)",
                              "                                         Sums: ", v_sum, "(",
                              v_sigma, ")");
    rt::Write_Formatted_Whole(lun, "(a,2f8.3)",
                              " Deviation from the Valence Sum Rule (r1,%dev):", r1, percent);
    rt::Write_Line(lun, " {r1=Sumj(sij)-Vi, %dev=100abs(r1)/Vi} ");
    rt::Write_Formatted_Whole(lun, "(a,f8.3)",
                              " Deviation from the Equal Valence Rule    (r2):", r2);
    rt::Write_Line(lun, " {r2=<sij-<sij>>rms}");
    if (summary > 0)
        rt::Write_Formatted_Whole(summary, "(4x,a4,4x,f6.2,f8.4,a,i4,a,f14.3,2f12.3,a,i3,a)",
                                  atom.Label, occ_sum, d_av, "(", d_sigma, ")", distortion, q,
                                  v_sum, "(", v_sigma, ")");
}

}  // namespace

// The caller must pass a non-zero b0. Only the error of the distance enters sigma_s; d0 and b0 are
// taken as exact.
void Calc_Bond_Valence(float d0, float b0, float d, float sigma_d, float& s, float& sigma_s) {
    s = std::exp((d0 - d) / b0);
    sigma_s = s * sigma_d / b0;
}

void Calc_BVS(const Bv_Config_List_Record& config, int lun, std::optional<int> n_user_lines,
              std::optional<std::span<const std::string>> user_lines,
              std::optional<std::string_view> file_code) {
    Clear_BondValence_Error();
    if (config.Num_Atoms < 1) {
        Set_BondValence_Error(No_Atoms_Text);
        return;
    }
    // Comes before the user lines are applied, because those write into pair matrices that must
    // already be allocated. The values they set remain in the shared matrices after this call, so
    // later cost calculations use them too.
    if (!bvd::Bvs_Pairs_Set_For(config)) return;
    // The user's lines prevail over the tables; an error they raise is left for the caller
    // while the listing goes on.
    if (n_user_lines && user_lines) Set_Bvs_User_Params(config, *n_user_lines, *user_lines);
    // Set aside so that the input check starts with a clear error state. If the check fails, its
    // own message is the one the caller sees; if it passes, the user-line error is put back.
    const Error_State user_error = BondValence_Error_State;
    Clear_BondValence_Error();
    if (!Inputs_Usable(config)) return;
    BondValence_Error_State = user_error;

    for (std::string_view line : {"", "  ------------------------------------------------",
                                  "  {--- BOND-VALENCE AND POLYHEDRA DISTORTIONS ---}",
                                  "  ------------------------------------------------", ""})
        rt::Write_Line(lun, line);
    rt::Write_Line(lun,
                   " Bond-Valence parameters (d0,B0) for Zachariasen formula:  s= exp{(d0-d)/B0}");
    rt::Write_Line(lun, n_user_lines ? "   (read from external conditions)"
                                     : "   (data read from internal table)");
    rt::Write_Line(lun, "");
    Write_Pair_Block(config, lun);

    const int summary = Open_Summary(file_code);
    const Bond_Test test{config, bvd::Bond_Limit_Factor(config.Tolerance)};
    Instability_Sums sums;
    for (int i = 1; i <= config.Num_Atoms; ++i) Atom_Sums(config, test, i, lun, summary, sums);

    // Scaled by 100 for printing, except the third, whose percentages already contain that factor.
    // Two atoms with r1 of 0.1 and -0.1 give a first index of 100 * sqrt(0.02 / 2) = 10.
    const float gii[4] = {
        100.0f * std::sqrt(sums.r1_squared / static_cast<float>(config.Num_Atoms)),
        100.0f * sums.weighted_abs / config.N_Atoms_UCell,
        sums.weighted_percent / config.N_Atoms_UCell,
        100.0f * std::sqrt(sums.weighted_squared / config.N_Atoms_UCell)};
    Write_Notes(lun);
    Write_Indices(lun, gii);
    if (summary > 0) {
        Write_Indices(summary, gii);
        rt::Flush_Unit(summary);
        rt::Close_Unit(summary);
    }
}

namespace {

// One pass of the costs over the atoms: weighted |r| and r^2 sums and the repulsion.
struct Cost_Sums {
    float s1 = 0, s2 = 0, repulsion = 0;
};

// Reaches the 18th power in five multiplications, as x^8 * x^8 * x^2, which counts because it runs
// for every like-charged neighbour in each cost evaluation.
float Power_18(float x) {
    const float x2 = x * x, x4 = x2 * x2, x8 = x4 * x4;
    return x8 * x8 * x2;
}

// Shared by both cost routines, which differ in the repulsion formula passed as like_term and in
// whether marked atoms are skipped. The configuration is not const because each visited atom has
// its effective coordination stored. Inputs_Usable must have succeeded first.
template <class Like_Term>
Cost_Sums Cost_Pass(Bv_Config_List_Record& config, bool skip_marked, Like_Term like_term) {
    const Coordination_Record& ca = Coordination_Arrays;
    const Bond_Test test{config, bvd::Bond_Limit_Factor(config.Tolerance)};
    Cost_Sums sums;
    for (int i = 1; i <= config.Num_Atoms; ++i) {
        Atom_Record& atom = config.Atom(i);
        // A marked atom is skipped as a centre only: it still counts as a neighbour of the others,
        // and its stored coordination keeps its earlier value.
        if (skip_marked && atom.Free_Values(5) > 0.01f) continue;
        const int c = test.Species(i);
        float v = 0, n_eff = 0;
        for (int k = 1; k <= ca.Neighbour_Count(i); ++k) {
            const int j = ca.Neighbour_Atom(k, i);
            const float d = ca.Neighbour_Distance(k, i);
            // Like-charged neighbours go to the repulsion at whatever distance they are listed,
            // without the bond limit, and carry no occupancy or multiplicity weight.
            if (test.Sign(i) == test.Sign(j)) {
                sums.repulsion +=
                    like_term(atom.Charge, config.Atom(j).Charge, test.Radius_Sum(i, j), d);
                continue;
            }
            if (!test.Bonded(i, j, d)) continue;
            const int a = test.Species(j);
            if (!Has_Parameters(c, a)) continue;
            const float occ = config.Atom(j).Free_Values(1);
            v += occ * Bond_Valence(c, a, d);
            n_eff += occ;
        }
        atom.Free_Values(3) = n_eff;
        // An atom with no counted bond has v = 0, so its full charge enters as deviation and the
        // cost pushes towards giving it neighbours.
        const float r = v - std::fabs(atom.Charge);
        const float w = static_cast<float>(atom.Mult) * atom.Free_Values(1);
        sums.s1 += w * std::fabs(r);
        sums.s2 += w * r * r;
    }
    return sums;
}

}  // namespace

void Calc_Bvs_Cost(Bv_Config_List_Record& config, float& cost, float* repulsion, bool rms_form) {
    // Zeroed first so that the outputs are defined when the inputs are refused. A cost of 0 may
    // thus mean a refusal as well as a perfect structure; the module error tells them apart.
    cost = 0.0f;
    if (repulsion) *repulsion = 0.0f;
    if (!Inputs_Usable(config)) return;
    // The factor 0.8 lets like ions come closer before the term grows: at a distance equal to the
    // radius sum it is 0.8^18 = 0.018, and it reaches 1 at 0.8 of that sum.
    const Cost_Sums sums = Cost_Pass(config, true, [](float, float, float radii, float d) {
        return Power_18(0.8f * radii / d);
    });
    cost = rms_form ? 100.0f * std::sqrt(sums.s2 / config.N_Atoms_UCell)
                    : 100.0f * sums.s1 / config.N_Atoms_UCell;
    if (repulsion) *repulsion = sums.repulsion;
}

void Calc_Bvs_Repulsion_Cost(Bv_Config_List_Record& config, float& cost, float& repulsion) {
    cost = 0.0f;
    repulsion = 0.0f;
    if (!Inputs_Usable(config)) return;
    // Adds a Coulomb-like term, positive because the charges have the same sign, to an unscaled
    // steep term that is already 1 at the radius sum. Marked atoms are included here, and the cost
    // uses the absolute deviations.
    const Cost_Sums sums = Cost_Pass(config, false, [](float qi, float qj, float radii, float d) {
        return qi * qj / d + Power_18(radii / d);
    });
    cost = 100.0f * sums.s1 / config.N_Atoms_UCell;
    repulsion = sums.repulsion;
}

}  // namespace quarnel
