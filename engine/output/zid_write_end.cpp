// The close of each phase block (propagation vectors, chiral fractions, soft constraints) and the
// records after the phases: parameter limits, the global-optimisation records, the
// single-crystal record, the linear restraints and the pattern to plot.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/output/zid_write_steps.h"
#include "engine/storage/data_model.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"

namespace engine::zid_out {

namespace {

// The control-file editor's build (the engine built for 7 patterns) writes the first annealing
// record in its own layout.
constexpr bool Editor_Build = NPATT == 7;

int npatt() {
    return Dimensions.Number_of_Patterns;
}

// Writes two lines for each vector: the three components, then their codes. To find a deviation,
// the parameter number is turned into a code of ten times the number plus a multiplier of 1, so
// parameter 7 is looked up as 71.
void write_propagation_vectors(Zid_Text& out, int n) {
    const auto& pf = Phase_Flags;
    if (pf.Nvk(n) == 0) return;
    out.line("! Propagation vectors: ");
    // The sign of the count is dropped, and N_EQ bounds the reads from the vector arrays.
    const int count = std::min(std::abs(Written_Nvk(n)), N_EQ);
    for (int l = 1; l <= count; ++l) {
        // The components are refined by parameter number with a multiplier of their own; the
        // deviation is the parameter's.
        const auto k = [&](int c) {
            return Refined_Value{
                pf.Kvec_Values(n, c, l),
                Code_Deviation(10.0f * static_cast<float>(pf.Kvec_Numbers(n, c, l)) + 1.0f)};
        };
        out.put("(3f12.7,10x,a,i2)", k(1), k(2), k(3), "Propagation Vector ", l);
        out.put("(3f12.6)", pf.Kvec_Codes(n, 1, l), pf.Kvec_Codes(n, 2, l), pf.Kvec_Codes(n, 3, l));
    }
}

// The fraction belongs to the phase and the pattern together, so a phase with the flag set writes
// one remark and one record for every pattern.
void write_chiral_fractions(Zid_Text& out, int n) {
    if (!Phase_Flags.Chirality_Flag(n)) return;
    const auto& pp = Phase_Pattern_Params;
    for (int m = 1; m <= npatt(); ++m) {
        out.line("! Chiral fraction + code");
        out.put("(2f14.5)",
                Refined(pp.Phase_Param_Values(n, phase_slot::Chir_frac, m),
                        pp.Phase_Param_Codes(n, phase_slot::Chir_frac, m)),
                pp.Phase_Param_Codes(n, phase_slot::Chir_frac, m));
    }
}

// Atom names are printed with a bare "a", so padding to four keeps the columns after a short name
// in place.
std::string label4(const std::string& name) {
    return quarnel::Padded(name, 4);
}

void write_soft_constraints(Zid_Text& out, int n) {
    const auto& pf = Phase_Flags;
    const auto& sc = Soft_Constraints;
    // Here and for the angles and moments below, the count is brought into 0 to NCONST before it
    // bounds the reads. The heading depends on the count as stored.
    const int dis = std::clamp<int>(pf.Dis(n), 0, NCONST);
    if (pf.Dis(n) != 0) {
        out.line("! Soft distance constraints:");
        for (int k = 1; k <= dis; ++k)
            out.put("(2(a,1x),i3,5(1x,f10.5))", label4(sc.Dist_Atom_Names(n, k, 1)),
                    label4(sc.Dist_Atom_Names(n, k, 2)), sc.Dist_ITnum(n, k),
                    sc.Dist_Translation(n, k, 1), sc.Dist_Translation(n, k, 2),
                    sc.Dist_Translation(n, k, 3), sc.Dist_Value(n, k), sc.Dist_Sigma(n, k));
    }
    const int ang = std::clamp<int>(pf.Ang(n), 0, NCONST);
    if (pf.Ang(n) != 0) {
        out.line("! Soft angle constraints:");
        // The two translations of an angle go out one after the other, each as its three
        // components; the last index tells them apart.
        for (int k = 1; k <= ang; ++k)
            out.put("(3(a,1x),i3,i4,2(1x,3f7.4),f7.2,f5.2)", label4(sc.Angle_Atom_Names(n, k, 1)),
                    label4(sc.Angle_Atom_Names(n, k, 2)), label4(sc.Angle_Atom_Names(n, k, 3)),
                    sc.Angle_ITnum(n, k, 1), sc.Angle_ITnum(n, k, 2),
                    sc.Angle_Translation(n, k, 1, 1), sc.Angle_Translation(n, k, 2, 1),
                    sc.Angle_Translation(n, k, 3, 1), sc.Angle_Translation(n, k, 1, 2),
                    sc.Angle_Translation(n, k, 2, 2), sc.Angle_Translation(n, k, 3, 2),
                    sc.Angle_Value(n, k), sc.Angle_Sigma(n, k));
    }
    const int mom = std::clamp<int>(pf.Soft_Moment_Count(n), 0, NCONST);
    if (pf.Soft_Moment_Count(n) != 0) {
        out.line("! Soft moment constraints:");
        for (int k = 1; k <= mom; ++k)
            out.put("(a2,f8.3,f8.5)", quarnel::Padded(sc.Moment_Id(n, k), 2), sc.Moment_Value(n, k),
                    sc.Moment_Sigma(n, k));
    }
}

// The limit entries name parameters by number; a number outside the arrays has no limits to
// write and is given as zero limits.
float limit_of(const Run_Array<float, 1>& limits, int k) {
    return limits.is_allocated() && k >= 1 && k <= limits.extent(1) ? limits(k) : 0.0f;
}

// A number without a name gives twenty blanks, the same width as a real name, so the record can
// still be written.
std::string name_of(int k) {
    const auto& names = Parameter_Arrays.NAMPAR;
    if (!names.is_allocated() || k < 1 || k > names.extent(1)) return std::string(20, ' ');
    return quarnel::Padded(names(k), 20);
}

// The set-up turned the limits of cell parameters into limits of the reciprocal-metric terms
// that the refinement varies; the file gets the direct-cell limits back from the phases' stored
// table. Where cell parameters share a number (b and gamma follow a in a hexagonal cell), the
// first of them names the limits.
void refresh_cell_limits(int entries) {
    auto& pa = Parameter_Arrays;
    const auto& pf = Phase_Flags;
    for (int p = 1; p <= Dimensions.Number_of_Patterns; ++p) {
        // Patterns whose flag is 0 take no part in the search for matching parameter numbers.
        if (Pattern_Block.Pattern_Flags(p) == 0) continue;
        for (int f = 1; f <= pf.Nph; ++f) {
            if (!pf.Cell_Limit_Stored(f)) continue;
            for (int g = 1; g <= entries; ++g) {
                // Entry g of the list names parameter k, and both limit arrays are indexed by k.
                // The checks against both extents come before the stores below.
                const int k = pa.ILI(g);
                if (k < 1 || k > pa.VLIM1.extent(1) || k > pa.VLIM2.extent(1)) continue;
                // Slots 6 to 11 are the six cell parameters, and the table holds a lower and upper
                // limit for each as neighbours: slot 6 uses places 1 and 2, slot 8 places 5 and 6,
                // slot 11 places 11 and 12. The break ends the search at the first match within a
                // phase; a later phase or pattern with the same number overwrites the pair.
                for (int s = 6; s <= 11; ++s) {
                    if (Phase_Pattern_Params.Phase_Param_Numbers(f, s, p) != k) continue;
                    pa.VLIM1(k) = pf.Cell_Limit_Table(f, 2 * (s - 6) + 1);
                    pa.VLIM2(k) = pf.Cell_Limit_Table(f, 2 * (s - 6) + 2);
                    break;
                }
            }
        }
    }
}

// Writes one record for each listed parameter. The direct-cell limits must be restored before the
// loops, which read the arrays; the restored values stay in VLIM1 and VLIM2 afterwards.
void write_limits(Zid_Text& out) {
    auto& rc = Run_Controls;
    auto& pa = Parameter_Arrays;
    if (rc.Nre == 0 || !pa.ILI.is_allocated()) return;
    const int entries = std::min(rc.Nre, pa.ILI.extent(1));
    if (pa.VLIM1.is_allocated() && pa.VLIM2.is_allocated()) refresh_cell_limits(entries);
    // For these values of Cry the step and the boundary condition are written as plain zeros.
    // Otherwise the record carries the entry's own DVX and JPOUT.
    if (rc.Cry >= -2 && rc.Cry <= 2) {
        out.line("! Limits for selected parameters :");
        for (int g = 1; g <= entries; ++g) {
            const int k = pa.ILI(g);
            out.put("(i4,3f12.4,i4,2x,a)", k, limit_of(pa.VLIM1, k), limit_of(pa.VLIM2, k), 0.0f, 0,
                    name_of(k));
        }
        return;
    }
    out.line("! Limits for selected parameters (+ steps & BoundCond for SA):");
    for (int g = 1; g <= entries; ++g) {
        // Limits and names go by parameter number k, but VX, DVX and JPOUT by entry g. Where VX
        // exceeds 0.01 the step is stored back as negative with a magnitude of at least 0.001:
        // 0.0004 becomes -0.001, and -0.05 stays -0.05.
        const int k = pa.ILI(g);
        // A step already made negative by an earlier writing keeps its size.
        if (pa.VX(g) > 0.01f) pa.DVX(g) = -std::max(std::abs(pa.DVX(g)), 0.001f);
        out.put("(i4,3f12.4,i4,2x,a)", k, limit_of(pa.VLIM1, k), limit_of(pa.VLIM2, k), pa.DVX(g),
                pa.JPOUT(g), name_of(k));
    }
}

void write_annealing_records(Zid_Text& out) {
    auto& rc = Run_Controls;
    // This change of sign is undone after the layouts below, so no path between the two may leave
    // the function, or the engine would go on with a negative Accept.
    if (rc.Accept_Negative) rc.Accept = -rc.Accept;
    // A seed of 0 leaves its column out of both heading and record, in either layout.
    const std::int32_t seed = rc.Annealing_Seeds(1);
    if (Editor_Build) {
        if (seed != 0) {
            out.line("! T_ini   Anneal  Accept NumTemps NumThCyc InitConf  Seed_Random");
            out.put("(3f8.3,3i9,i13)", rc.T_ini, rc.Anneal, rc.Accept, rc.NumTemps, rc.NumThCyc,
                    rc.InitConf, seed);
        } else {
            out.line("! T_ini   Anneal  Accept NumTemps NumThCyc InitConf");
            out.put("(3f8.3,3i9)", rc.T_ini, rc.Anneal, rc.Accept, rc.NumTemps, rc.NumThCyc,
                    rc.InitConf);
        }
    } else if (seed != 0) {
        out.line("!  T_ini    Anneal   Accept  NumTemps NumThCyc InitConf  Seed_Random");
        out.put("(f9.5,f9.4,f9.5,3i9,i13)", rc.T_ini, rc.Anneal, rc.Accept, rc.NumTemps,
                rc.NumThCyc, rc.InitConf, seed);
    } else {
        out.line("!  T_ini    Anneal   Accept  NumTemps NumThCyc InitConf");
        out.put("(f9.5,f9.4,f9.5,3i9)", rc.T_ini, rc.Anneal, rc.Accept, rc.NumTemps, rc.NumThCyc,
                rc.InitConf);
    }
    // The file shows Accept with its sign; the engine keeps working with its magnitude.
    if (rc.Accept_Negative) rc.Accept = -rc.Accept;
    out.line("! NCyclM   Nsolu Num_Ref Nscalef  NAlgor");
    out.put("(5i8)", rc.NCyclM, rc.Nsolu, rc.Num_Ref, rc.Nscalef, rc.NAlgor);
    out.line("! ISwap     Var-Real/Imag");
    out.put("(2i8)", rc.ISwap, rc.Var_Real_Imag);
    // The coefficients follow only when the first phase has Isy -2. At most twelve are read, and
    // the format puts two on a line, so five of them take three lines.
    if (rc.Var_Real_Imag != 0 && Phase_Flags.Nph >= 1 && Phase_Flags.Isy(1) == -2) {
        out.line("! Coefficients for Real/Imag switch");
        std::vector<std::int32_t> c;
        for (int k = 1; k <= std::clamp(rc.Var_Real_Imag, 0, 12); ++k)
            c.push_back(rc.Real_Imag_Switch_Coeffs(k));
        out.put("(2i8)", c);
    }
}

void write_single_crystal_record(Zid_Text& out) {
    const auto& pf = Phase_Flags;
    const auto& rc = Run_Controls;
    out.line("! Parameters for Single X-tal calculations");
    out.line("! Lambda   itypd    ipow    Polarp    Polarm  UB_mat");
    // The last number of the record, 1 or 0, says whether the matrix lines follow, so it and the
    // early return must rest on the same flag. The matrix goes out row by row, and all values are
    // those of phase 1.
    const bool ub = pf.UB_Given(1);
    out.put("(f8.4,2i8,2f10.5,i5)", pf.SX_Lambda(1), pf.itypd(1), pf.ipow(1), rc.Polarp, rc.Polarm,
            ub ? 1 : 0);
    if (!ub) return;
    out.line("! UB_matrix");
    for (int i = 1; i <= 3; ++i)
        out.put("(3f12.6)", pf.UB_Matrix(1, i, 1), pf.UB_Matrix(1, i, 2), pf.UB_Matrix(1, i, 3));
}

void write_linear_restraints(Zid_Text& out) {
    const auto& rc = Run_Controls;
    if (rc.NLI < 1) return;
    out.put("(a,i2,a)", "!  Set of ", rc.NLI, " linear restraints:");
    out.line("!  Identifier, number of coeff., value, sigma / List of coeff & Parameters ");
    // The count is limited to N_LINC, which bounds the reads from the stored restraints.
    for (int i = 1; i <= std::min(rc.NLI, N_LINC); ++i) {
        const Linear_Restraint& r = rc.Linear_Restraints(i);
        out.put("(a,i3,2f16.6,a,f16.6)", quarnel::Padded(r.Identifier, 8), r.N_Terms, r.Value,
                r.Sigma, "          -> Current calculated value: ", r.Calculated);
        // One record of the format (10(f8.4,i3,1x)): the blank of 1x between the pairs, none
        // after the last.
        std::string pairs;
        // At most ten pairs are written. Each takes 8 + 3 columns when its numbers fit, so two
        // pairs with the blank between them make 23.
        for (int k = 1; k <= std::clamp(r.N_Terms, 0, 10); ++k) {
            if (k > 1) pairs += ' ';
            pairs += Field_Text("(f8.4,i3)", r.Coeff(k), r.Param(k));
        }
        out.line(pairs);
    }
}

void write_plot_record(Zid_Text& out) {
    const auto& pb = Pattern_Block;
    const int p = Run_Controls.Plot_Pattern;
    // The range check comes first because the pattern number is used as an index right after it.
    // The record is then written only if Rpa is 2 or the magnitude of the pattern's Ls2 is 4.
    if (p < 1 || p > npatt()) return;
    if (Run_Controls.Rpa != 2 && std::abs(pb.Ls2(p)) != 4) return;
    out.line("!  2Th1/TOF1    2Th2/TOF2  Pattern to plot");
    out.put("(2f12.3,i8)", pb.Plot_Start(p), pb.Plot_End(p), p);
}

}  // namespace

// Called for one phase at a time; each of the three parts decides from the phase's own counts or
// flag whether it writes anything.
void Write_Phase_Closing_Records(Zid_Text& out, int n) {
    write_propagation_vectors(out, n);
    write_chiral_fractions(out, n);
    write_soft_constraints(out, n);
}

// The limits come first, then the search records that Cry calls for: 2 and -2 get the short
// configuration record, 3 and -3 the annealing records, other values none. A seed other than 0 is
// added as a fifth number to the short record, whose heading stays the same.
void Write_Limit_And_Search_Records(Zid_Text& out) {
    write_limits(out);
    auto& rc = Run_Controls;
    if (rc.Cry == 2 || rc.Cry == -2) {
        out.line("! Nconfg   Nsolu  Num_Ref  Nscalef");
        if (rc.Annealing_Seeds(1) != 0)
            out.put("(5i8)", rc.NCyclM, rc.Nsolu, rc.Num_Ref, rc.Nscalef, rc.Annealing_Seeds(1));
        else
            out.put("(4i8)", rc.NCyclM, rc.Nsolu, rc.Num_Ref, rc.Nscalef);
    } else if (rc.Cry == 3 || rc.Cry == -3) {
        write_annealing_records(out);
    }
}

// The single-crystal record is tied to Cry equal to 4 exactly, so -4 does not write it. The other
// two parts test their own conditions and may add nothing.
void Write_Final_Records(Zid_Text& out) {
    if (Run_Controls.Cry == 4) write_single_crystal_record(out);
    write_linear_restraints(out);
    write_plot_record(out);
}

}  // namespace engine::zid_out
