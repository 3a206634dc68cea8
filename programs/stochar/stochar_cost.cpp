// The general cost function: the state vector put into the structure, the active terms
// recomputed and their weighted sum. A call that moves one parameter recomputes only the
// contributions of that parameter's atom.
#include <algorithm>
#include <cmath>
#include <string>

#include "bondvalence/bond_valence_sums.h"
#include "geometry/geometry_coordination.h"
#include "geometry/geometry_core.h"
#include "refcodes/refcodes_apply.h"
#include "refcodes/refcodes_core.h"
#include "sfactors/structure_factors.h"
#include "stochar.h"
#include "symmetry/symmetry_algebra.h"
#include "symmetry/symmetry_magnetic.h"

namespace stochar {

using namespace quarnel;

namespace {

bool Previous_Call = false;

// Starts from operator 1 and no translation, then lets the code overwrite them. An operator number
// outside the group falls back to 1, but the translation read is still added.
Vec3 Related_Position(int atom, const std::string& code) {
    int op = 1;
    Vec3 t{};
    Parse_Site_Symmetry_Code(code, op, t);
    const int nops = Job.group.Multiplicity;
    if (op < 1 || op > nops) op = 1;
    Vec3 x = Apply_Operator(Job.group.Operators(op), Job.atoms.Atoms(atom).Position);
    for (int i = 1; i <= 3; ++i) x(i) += t(i);
    return x;
}

Vec3 Diff(const Vec3& a, const Vec3& b) {
    Vec3 d;
    for (int i = 1; i <= 3; ++i) d(i) = a(i) - b(i);
    return d;
}

// The dihedral routine is given no cell, so torsion points must be made Cartesian first; distances
// and angles work on fractional coordinates with the cell or its metric.
Vec3 To_Cartesian(const Vec3& x) {
    Vec3 c{};
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) c(i) += Job.cell.Cr_Orth_cel(i, j) * x(j);
    return c;
}

// Only the atom number is compared, not the symmetry code, because a symmetry image moves whenever
// its parent atom does.
template <class Atoms>
bool Involves(const Atoms& atoms, int moved) {
    for (int a : atoms)
        if (a == moved) return true;
    return false;
}

// The deviation in units of sigma, squared: observed 1.54, calculated 1.50 and sigma 0.02 give 2,
// hence a cost of 4. Sigma must not be zero.
float Squared_Residual(float obs, float calc, float sigma) {
    const float r = (obs - calc) / sigma;
    return r * r;
}

// A moved of 0 means recompute every restraint. Otherwise a restraint without the moved atom keeps
// its stored Calc, yet still enters the sum, so the result is the full cost and not a change.
float Distance_Cost(int moved) {
    float c = 0.0f;
    for (int i = 1; i <= Num_Dist_Restraints; ++i) {
        Dist_Restraint_Rec& r = Dist_Restraints(i);
        if (moved == 0 || Involves(r.Atoms, moved))
            r.Calc = Calc_Frac_Distance(Job.atoms.Atoms(r.Atoms(1)).Position,
                                        Related_Position(r.Atoms(2), r.Sym_Code), Job.cell);
        c += Squared_Residual(r.Obs, r.Calc, r.Sigma);
    }
    return c;
}

float Angle_Cost(int moved) {
    float c = 0.0f;
    for (int i = 1; i <= Num_Angle_Restraints; ++i) {
        Angle_Restraint_Rec& r = Angle_Restraints(i);
        if (moved == 0 || Involves(r.Atoms, moved)) {
            // The second atom is the vertex. The first atom has no symmetry code, so code 1
            // belongs to atom 2 and code 2 to atom 3.
            const Vec3 a = Job.atoms.Atoms(r.Atoms(1)).Position;
            const Vec3 b = Related_Position(r.Atoms(2), r.Sym_Codes(1));
            const Vec3 cc = Related_Position(r.Atoms(3), r.Sym_Codes(2));
            r.Calc = Calc_Vector_Angle(Diff(a, b), Diff(cc, b), &Job.cell.GD);
        }
        c += Squared_Residual(r.Obs, r.Calc, r.Sigma);
    }
    return c;
}

void Calc_Torsion_Cost_Of(int moved, float& cost) {
    cost = 0.0f;
    for (int i = 1; i <= Num_Torsion_Restraints; ++i) {
        Torsion_Restraint_Rec& r = Torsion_Restraints(i);
        if (moved == 0 || Involves(r.Atoms, moved)) {
            // The codes are again shifted by one: atom 1 is taken where it stands, and codes 1 to
            // 3 place atoms 2 to 4.
            const Vec3 p1 = To_Cartesian(Job.atoms.Atoms(r.Atoms(1)).Position);
            const Vec3 p2 = To_Cartesian(Related_Position(r.Atoms(2), r.Sym_Codes(1)));
            const Vec3 p3 = To_Cartesian(Related_Position(r.Atoms(3), r.Sym_Codes(2)));
            const Vec3 p4 = To_Cartesian(Related_Position(r.Atoms(4), r.Sym_Codes(3)));
            r.Calc = Calc_Dihedral_Angle(p1, p2, p3, p4);
        }
        cost += Squared_Residual(r.Obs, r.Calc, r.Sigma);
    }
}

// Copies the working positions into the bond-valence configuration's atoms.
void Sync_Bv_Atoms() {
    // Atoms are matched by index, so both lists must keep the same order. Only the position is
    // copied; the other fields of the configuration's atoms stay as they were set.
    for (int a = 1; a <= Cost.bv_config.Num_Atoms; ++a) {
        Atom_Record& b = Cost.bv_config.Atom(a);
        const Atom_Record& w = Job.atoms.Atoms(a);
        b.Position = w.Position;
    }
}

float Anti_Bump_Cost() {
    float c = 0.0f;
    for (int j = 1; j <= Cost.bv_config.Num_Atoms; ++j) {
        const std::string& sj = Cost.bv_config.Atom(j).Chem_Symbol;
        // Symbols are padded or cut to two characters so that a one-letter element compares equal
        // to a relation's species stored with a trailing blank.
        const std::string sj2 = (sj + "  ").substr(0, 2);
        for (int k = 1; k <= Coordination_Arrays.Neighbour_Count(j); ++k) {
            const int nb = Coordination_Arrays.Neighbour_Atom(k, j);
            const std::string sk = (Job.atoms.Atoms(nb).Chem_Symbol + "  ").substr(0, 2);
            const float d = Coordination_Arrays.Neighbour_Distance(k, j);
            for (const Anti_Bump_Relation& l : Cost.bumps) {
                if ((sj2 == l.species1 || sj2 == l.species2) &&
                    (sk == l.species1 || sk == l.species2))
                    c += std::pow(l.dmin / d, static_cast<float>(l.power));
            }
        }
    }
    return c;
}

// Scales the calculated sum to the observed one and returns the summed misfit in percent. With
// squared set, observed 30 and 10 (sum 40) and Fc 4 and 2 give a scale of 40/20 = 2, calculated 32
// and 8, misfit 4 and a result of 10.
float Agreement(bool squared) {
    const Reflection_List_Record& list = Obs.reflections;
    float s = 0.0f;
    for (int r = 1; r <= list.Count; ++r) {
        const float fc = list.Reflections(r).Fc;
        s += squared ? fc * fc : std::fabs(fc);
    }
    // A vanishing calculated sum would make the division blow up, so the scale is then 1. The
    // scale is shared state: Profile_Cost starts from whatever value was left here.
    Cost.scale = s <= 1.0e-7f ? 1.0f : Obs.sum / s;
    float c = 0.0f;
    for (int r = 1; r <= list.Count; ++r) {
        const float fc = list.Reflections(r).Fc;
        c += std::fabs(list.Reflections(r).Fobs - Cost.scale * (squared ? fc * fc : fc));
    }
    return 100.0f * c / Obs.sum;
}

// Term 7: each group's observed intensity against the sum of its members' moduli.
float Group_Agreement() {
    const Reflection_List_Record& list = Obs.reflections;
    float s = 0.0f;
    // The scale is taken over the whole reflection list, including reflections that belong to no
    // group, while the misfit below runs over the groups alone.
    for (int r = 1; r <= list.Count; ++r) s += std::fabs(list.Reflections(r).Fc);
    Cost.scale = s <= 1.0e-7f ? 1.0f : Obs.sum / s;
    float c = 0.0f;
    for (const Obs_Group_Record& g : Obs.groups) {
        float gcalc = 0.0f;
        for (int m : g.members) gcalc += list.Reflections(m).Fc;
        c += std::fabs(g.Gobs - Cost.scale * gcalc);
    }
    return 100.0f * c / Obs.sum;
}

// Terms 10 and 11: the observed profile against the contributions of the reflections' squared
// moduli, scaled to the observed sum.
float Profile_Cost() {
    const Reflection_List_Record& list = Obs.reflections;
    Spr_File_Record& spr = Obs.profile;
    const auto calc = [&](const Spr_File_Point& p) {
        double y = 0.0;
        for (int m = 0; m < int(p.Contrib.size()); ++m) {
            // Contributions are stored for consecutive reflections from NRef1 on: NRef1 = 5 with
            // three entries means reflections 5, 6 and 7. Numbers outside the list add nothing.
            const int r = p.NRef1 + m;
            if (r < 1 || r > list.Count) continue;
            const float fc = list.Reflections(r).Fc;
            y += p.Contrib[m] * Cost.scale * fc * fc;
        }
        return y;
    };
    double b = 0.0;
    for (int i = 0; i < spr.Npoi; ++i) b += calc(spr.Points[i]);
    // The sum already contains the current scale, so the correction multiplies it: scale 2,
    // calculated sum 50 and observed sum 100 give 4. A scale of 0 on entry would make the sum 0
    // and skip this step.
    if (b > 0.0) Cost.scale = static_cast<float>(Cost.scale * spr.Sum_Yobs / b);
    double sum = 0.0;
    for (int i = 0; i < spr.Npoi; ++i) {
        Spr_File_Point& p = spr.Points[i];
        // The lambda reads Cost.scale by reference, so this second pass gives the profile on the
        // corrected scale.
        p.Ycal = static_cast<float>(calc(p));
        const double d = p.Yobs - p.Ycal;
        if (Obs.profile_weighting) {
            // The variance is the point's own Sigma2 unless the mode replaces it: mode 1 uses one
            // mean value for the whole profile.
            double v = p.Sigma2;
            if (Obs.profile_weight_mode == 1) {
                v = spr.Mean_Sigma2;
            } else if (Obs.profile_weight_mode == 2) {
                // Leans two to one towards the calculated value: observed 100 and calculated 85
                // give y = 90, and so a variance of 324 plus Sigma2.
                const double y = (p.Yobs + 2.0 * p.Ycal) / 3.0;
                v = 0.04 * y * y + p.Sigma2;
            }
            sum += d * d / v;
        } else {
            sum += std::fabs(d);
        }
    }
    // Weighted, the result is chi-square per degree of freedom, which needs more points than
    // refined parameters; unweighted, it is the absolute misfit in percent of the observed sum.
    if (Obs.profile_weighting) return static_cast<float>(sum / (spr.Npoi - Num_Refinable));
    return static_cast<float>(100.0 * sum / spr.Sum_Yobs);
}

}  // namespace

// Makes the next call recompute everything. Needed after the atoms, restraints or reflections are
// changed from elsewhere, since a one-atom call would otherwise reuse results of the old ones.
void Reset_Cost_Function() {
    Previous_Call = false;
}

void Calc_Total_Cost(std::span<const float> v, float& cost) {
    // A vector shorter than the parameter list leaves the remaining parameter values as they are.
    const int np = std::min(Num_Refinable, static_cast<int>(v.size()));
    int changed = 0, moved_param = 0;
    // Starting below zero makes the first parameter win even when nothing has shifted, so
    // moved_param stays 0 only when there are no parameters.
    float largest = -1.0f;
    for (int i = 1; i <= np; ++i) {
        Param_Shift(i) = v[i - 1] - Param_Value(i);
        Param_Value(i) = v[i - 1];
        const float a = std::fabs(Param_Shift(i));
        // Shifts up to 1e-5 count as unmoved. Shifts of 0, 0.02 and 0 give changed = 1 and
        // moved_param = 2; no change, or two and more, leads to the full path.
        if (a > 1.0e-5f) ++changed;
        if (a > largest) {
            largest = a;
            moved_param = i;
        }
    }
    // The one-atom path leans on tables and neighbour arrays left by an earlier call, so the
    // first call always takes the full path.
    const bool one_atom = changed == 1 && Previous_Call;
    Previous_Call = true;
    // Stays 0 on the full path, which the restraint terms read as a request to recompute all of
    // them.
    int moved = 0;
    if (one_atom) {
        moved = Param_Atom(moved_param);
        Apply_State_To_Atoms(Job.atoms);
    } else {
        Apply_State_To_Atoms(Job.atoms, "V");
    }
    // A moved occupancy or displacement parameter changes the temperature-factor columns, not
    // the positional ones.
    const std::string& pname = Param_Name(std::max(moved_param, 1));
    const char* sf_mode =
        (pname.starts_with("B_") || pname.starts_with("Occ_") || pname.starts_with("Bns_")) ? "TH"
                                                                                            : "CO";

    cost = 0.0f;
    bool coordination_done = false;
    auto refresh_sf = [&] {
        if (one_atom) {
            const int list[1] = {moved};
            Update_SF_For_Atom(Obs.reflections, Job.atoms, Job.group, list, 1, sf_mode,
                               Cost.radiation);
        } else {
            Calc_SF_Reflection_List(Job.atoms, Job.group, Obs.reflections, Cost.radiation,
                                    Given_Wavelength());
        }
    };
    auto refresh_coordination = [&] {
        // Several terms need the neighbour arrays; the flag lets the first of them fill the arrays
        // and spares the others the work within this call.
        if (coordination_done) return;
        coordination_done = true;
        if (one_atom)
            Fill_Coordination_Partial(moved, Cost.coord_max, Cost.coord_dmax, Job.cell, Job.group,
                                      Job.atoms);
        else
            Fill_Coordination_Arrays(Cost.coord_max, Cost.coord_dmax, Job.cell, Job.group,
                                     Job.atoms);
        Sync_Bv_Atoms();
    };
    for (int k = 0; k < Num_Cost_Terms; ++k) {
        // An inactive term adds nothing and is skipped before its case is reached.
        if (!Cost.active[k]) continue;
        switch (k) {
            case 0:
            case 1:
                refresh_sf();
                Cost.value[k] = Agreement(k == 0);
                break;
            case 2:
                Cost.value[k] = Distance_Cost(moved);
                break;
            case 3:
                Cost.value[k] = Angle_Cost(moved);
                break;
            case 4:
                Calc_Torsion_Cost_Of(moved, Cost.value[k]);
                break;
            case 5:
                refresh_coordination();
                Calc_Bvs_Cost(Cost.bv_config, Cost.value[5]);
                break;
            case 6:
                refresh_coordination();
                Calc_Bvs_Repulsion_Cost(Cost.bv_config, Cost.value[5], Cost.value[6]);
                // The repulsion call fills the values of terms 5 and 6 together, but the line
                // after the switch adds only term k, so the weighted share of term 5 is added
                // here.
                cost += Cost.weight[5] * Cost.value[5];
                break;
            case 7:
                refresh_sf();
                Cost.value[k] = Group_Agreement();
                break;
            case 8: {
                float c = 0.0f;
                for (int a = 1; a <= Cost.bv_config.Num_Atoms; ++a) {
                    const Atom_Record& at = Cost.bv_config.Atom(a);
                    const float e = at.Free_Values(Coord_Expected_Slot);
                    // Atoms with an expected coordination below 0.001 are left out. An expected 6
                    // against a calculated 5.5 adds 0.5 before the normalisation.
                    if (e >= 0.001f) c += std::fabs(e - at.Free_Values(Coord_Calc_Slot));
                }
                Cost.value[8] = Cost.coord_norm * c;
                break;
            }
            case 9:
                refresh_coordination();
                Cost.value[9] = Anti_Bump_Cost();
                break;
            case 10:
            case 11:
                refresh_sf();
                Cost.value[k] = Profile_Cost();
                break;
            default:
                break;
        }
        cost += Cost.weight[k] * Cost.value[k];
    }
}

}  // namespace stochar
