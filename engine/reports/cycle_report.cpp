#include "engine/reports/cycle_report.h"

#include <cmath>
#include <cstdlib>

#include "engine/cycle/lsq_restraints.h"
#include "engine/cycle/rfactors_bragg.h"
#include "engine/intensities/reliability_factors.h"
#include "engine/io/run_io.h"
#include "engine/reports/limits_shift.h"
#include "engine/reports/magnetic_report.h"
#include "engine/storage/data_model.h"
#include "numerics/runtime_format.h"

namespace engine {

namespace rt = quarnel::runtime;

Slot_Update Update_Refined_Slot(float& value, float multiplier, int n, float relaxation) {
    Slot_Update u;
    if (n == 0) return u;
    auto& pa = Parameter_Arrays;
    const int nfit = Run_Controls.Num_Refined_Params;
    if (n < 0 || n > nfit) return u;
    u.sigma = std::fabs(std::sqrt(std::fabs(pa.RJAC(n, n))) * multiplier);
    u.shift = relaxation * multiplier * pa.VX(n);
    if (Run_Controls.Nre != 0)
        Apply_Limited_Shift(value, u.shift, multiplier, n, Cycle_Report.Out_Of_Limits);
    else
        value += u.shift;
    auto& flags = Cycle_Report.Stored_Param_Flags;
    if (multiplier > 0.0f && !flags[n]) {
        flags[n] = 1;
        pa.VALX(n) = value;
        pa.SVALX(n) = u.sigma;
        pa.DVX(n) = u.shift;
        u.stored = true;
    }
    return u;
}

void Follow_Reset(int n, bool stored, float value) {
    if (stored && n > 0 && n <= Run_Controls.Num_Refined_Params) Parameter_Arrays.VALX(n) = value;
}

namespace {

// The atoms of phase u: slots 1 to `slots` updated, their rows in the listing and the summary.
void report_atoms(int u, int offset, int slots) {
    auto& at = Atom_Arrays;
    auto& st = Cycle_Report;
    const auto& pf = Phase_Flags;
    const auto& cell = pf.Phase_Cell(u);
    float factor[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    const int layer = pf.Layer_Kind(u);
    if (layer >= 1 && layer <= 3) factor[layer] = cell.Lengths(layer);
    for (int i = offset + 1; i <= offset + pf.Nat(u); ++i) {
        for (int s = 1; s <= slots; ++s) {
            const Slot_Update up = Update_Refined_Slot(at.xl(i, s), at.xl_Code(i, s),
                                                       at.xl_Number(i, s), Run_Controls.R_at);
            st.Slot_Shift[s] = up.shift;
            st.Slot_Sigma[s] = up.sigma >= 1.0f ? 0.999999f : up.sigma;
        }
        if (st.FINAL && Run_Controls.Rpa > 0) {
            rt::Write_Formatted(2, "(a,a,5f10.5,2i3,i5)", "ATOM ", at.Atom_Label(i), at.xl(i, 1),
                                at.xl(i, 2), at.xl(i, 3), at.xl(i, 4), at.xl(i, 5), at.In(i),
                                at.Fin(i), at.Spc(i));
            rt::Write_Formatted(2, "(a,5f10.5)", "SIGM     ", st.Slot_Sigma[1], st.Slot_Sigma[2],
                                st.Slot_Sigma[3], st.Slot_Sigma[4], st.Slot_Sigma[5]);
        }
        const std::string label = rt::Format_Text("(a4)", at.Atom_Label(i));
        if (st.OUT) {
            float row[15];
            for (int s = 1; s <= 5; ++s) {
                const float f = s <= 3 ? factor[s] : 1.0f;
                row[3 * (s - 1)] = at.xl(i, s) * f;
                row[3 * (s - 1) + 1] = st.Slot_Shift[s] * f;
                row[3 * (s - 1) + 2] = st.Slot_Sigma[s] * f;
            }
            rt::Write_Formatted(7, "(1x,a,2x,5(3f8.5,1x))", label, row);
        }
        if (st.FINAL) {
            auto sd = [&](int s, float scale) {
                const float f = s <= 3 ? factor[s] : 1.0f;
                return static_cast<int>(st.Slot_Sigma[s] * scale * f);
            };
            rt::Write_Formatted(8, "(1x,a,1x,3(f8.5,'(',i4,') '),2(f6.3,'(',i3,') '),i4)", label,
                                at.xl(i, 1) * factor[1], sd(1, 100000.0f), at.xl(i, 2) * factor[2],
                                sd(2, 100000.0f), at.xl(i, 3) * factor[3], sd(3, 100000.0f),
                                at.xl(i, 4), sd(4, 1000.0f), at.xl(i, 5), sd(5, 1000.0f),
                                at.Site_Mult(i));
        }
    }
}

void report_phase(int u, int offset) {
    auto& st = Cycle_Report;
    const auto& pf = Phase_Flags;
    const auto& pb = Pattern_Block;
    const int jbt = std::abs(pf.Jbt(u));
    bool magnetic = jbt == 1 || jbt == 5;
    if (jbt == 10 || jbt == 15) magnetic = pf.MagMat(u) != 0;
    const bool atom_table = jbt != 2 && jbt != 3;
    bool any_refined = false;
    for (int k = 1; k <= Dimensions.Number_of_Patterns; ++k)
        any_refined |= pb.Pattern_Flags(k) != 0;
    const int slots = !magnetic && any_refined ? 8 : 5;
    st.Last_Phase_Profile_Matching = !atom_table;

    if (st.OUT) {
        rt::Write_Formatted(7, "(' ',87('-'),/,a,i2,a,a70,/,' ',87('-'))", " => Phase ", u,
                            " Name: ", pf.Phase_Name(u));
        if (atom_table && pf.Nat(u) > 0)
            rt::Write_Formatted(
                7, "(a,/,/,3a,/)", " => New parameters, shifts, and standard deviations",
                " Atom        x       dx      sx       y       dy      sy       ",
                "z       dz      sz       B       dB      sB", "      occ.    docc.   socc.");
    }
    if (st.FINAL) {
        const std::string dashes(78, '-');
        rt::Write_Formatted(8, "(/,a,/,a,i2,1x,a40,a20,/,a,/)", dashes, " => Phase No. ", u,
                            pf.Phase_Name(u), pf.Space_Group_Symbol(u), dashes);
        for (int k = 1; k <= Dimensions.Number_of_Patterns; ++k) {
            if (pb.Pattern_Flags(k) == 0 || pb.Phase_Contribution(u, k) != 1) continue;
            const bool two = std::fabs(pb.Lambda(1, k) - pb.Lambda(2, k)) > 1.0e-6f;
            rt::Write_Formatted(8, "(a,i3,a,i6,a,/)", " =>  No. of reflections for pattern#: ", k,
                                ":", pb.Phase_Refl_Count(u, k), two ? "/2" : "  ");
        }
        if (Run_Controls.Rpa > 0) {
            rt::Write_Formatted(2, "(a,i1,1x,a30)", "PHAS", u % 10, pf.Phase_Name(u));
            rt::Write_Formatted(2, "(a,a20)", "SPGR ", pf.Space_Group_Symbol(u));
            rt::Write_Formatted(2, "(a,i4)", "NATM ", pf.Nat(u));
        }
        if (atom_table && pf.Nat(u) > 0) {
            rt::Write_Formatted(8, "(/,a,/)", " ==> ATOM PARAMETERS:");
            rt::Write_Formatted(8, "(a)",
                                "  Name      x     sx       y     sy       z      sz      B   sB   "
                                "occ. socc.  Mult");
        }
    }
    if (atom_table && pf.Nat(u) > 0) report_atoms(u, offset, slots);
    if (magnetic) {
        const auto& moments = Restraint_Stats[static_cast<std::size_t>(u)][3];
        const Magnetic_Restraint_Fit fit{moments.count, moments.mean_weighted_square, moments.rms,
                                         Run_Controls.Global_Chi2,
                                         Run_Controls.Weighted_SumSq_Total};
        Write_Magnetic_Report(pf.Nat(u), u, offset, st.Out_Of_Limits, pf.Jbt(u) < 0 ? 1 : 0, st.OUT,
                              st.FINAL, st.Stored_Param_Flags, fit);
    }
    for (int k = 1; k <= Dimensions.Number_of_Patterns; ++k)
        if (pb.Pattern_Flags(k) != 0 && pb.Phase_Contribution(u, k) == 1)
            Update_Profile_Params(k, u);
}

void report_linear_restraints() {
    const auto& rc = Run_Controls;
    auto& st = Cycle_Report;
    const int nli = std::clamp(rc.NLI, 0, N_LINC);
    if (nli < 1) return;
    const auto& pa = Parameter_Arrays;
    if (st.OUT) {
        rt::Write_Formatted(7, "(/,/,a,/)",
                            " ==> GENERAL LINEAR RESTRAINTS:   Val-obs  Val-calc   diff/sigm");
        for (int u = 1; u <= nli; ++u) {
            const Linear_Restraint& r = rc.Linear_Restraints(u);
            rt::Write_Formatted(7, "(a,a8,a,2f10.5,f12.5)", "    Indentifier: ", r.Identifier,
                                "      ", r.Value, r.Calculated,
                                (r.Value - r.Calculated) / r.Sigma);
            std::string line = rt::Format_Text("(a,i2,a)", "    - Equation#", u, " -> ");
            const int terms = std::clamp(r.N_Terms, 0, 10);
            for (int k = 1; k <= terms; ++k) {
                const int n = r.Param(k);
                const float before =
                    n > 0 && n <= rc.Num_Refined_Params ? pa.VALX(n) - pa.DVX(n) : 0.0f;
                line += rt::Format_Text("(f10.5,a,f10.5,a)", r.Coeff(k), "*", before, "+");
            }
            if (!line.empty() && line.back() == '+') line.pop_back();
            line += rt::Format_Text("(2(a,f10.5))", " = ", r.Calculated, "        Obs:", r.Value);
            rt::Write_Formatted(7, "(a)", line);
        }
    }
    const float LR = rc.Linear_Restraint_Sum, S2 = rc.Weighted_SumSq_Total;
    const float R1 = LR / static_cast<float>(nli) / rc.Global_Chi2;
    for (int unit : {7, 8}) {
        if ((unit == 7 && !st.OUT) || (unit == 8 && !st.FINAL)) continue;
        rt::Write_Formatted(unit, "(/,a,/,a,i3,a,g12.3,4x,a,f12.5,/,a,g12.3,/,a,g12.3)",
                            " => Sum Restraints(linear):", "         Sum{W(Vobs-Vcal)**2}/", nli,
                            " =", R1, " LR/S2 =", LR / S2,
                            "    LR= Chi2*Sum{W(Vobs-Vcal)**2} =", LR,
                            "    S2=      Sum{w(yobs-ycal)**2} =", S2);
    }
}

}  // namespace

void Write_Cycle_Report(int cycle, int status) {
    auto& st = Cycle_Report;
    const auto& rc = Run_Controls;
    const auto& pb = Pattern_Block;
    const auto& pf = Phase_Flags;
    const int patterns = Dimensions.Number_of_Patterns;
    const int nfit = std::max(rc.Num_Refined_Params, 0);

    st.FINAL = cycle == rc.NCY || status == Cycle_End_Code;
    st.OUT = st.FINAL || rc.Sho == 0;
    for (auto& tag : st.Pattern_Method_Tags) tag = "L.S.";
    for (int k = 1; k <= patterns; ++k)
        if (pb.Pattern_Flags(k) != 0 && pb.Iwg(k) == 1) st.Pattern_Method_Tags[k] = "M.L.";
    st.Stored_Param_Flags.assign(static_cast<std::size_t>(nfit) + 1, 0);
    st.Out_Of_Limits = 0;
    if (rc.Nre != 0)
        for (int n = 1; n <= nfit; ++n) Parameter_Arrays.IANA(n) = 0;

    if (st.OUT) rt::Write_Formatted(7, "(' ',120('+'),/,/,a,i4)", " => CYCLE No.: ", cycle);
    if (status == Cycle_End_Code) {
        Write_Message(" ");
        Write_Message_Num(" Convergence reached at this CYCLE !!!!: CYCLE No.", cycle, 0.0f, 1);
        rt::Write_Formatted(7, "(a,/,a)", " =>  Convergence reached at this CYCLE !!!!",
                            " =>  Parameter shifts set to zero");
    }
    if (st.FINAL) {
        rt::Write_Formatted(8, "(/,a,/)", " ==> RESULTS OF REFINEMENT:");
        rt::Write_Formatted(8, "(/,a,i4,/)", " => No. of fitted parameters: ", nfit);
    }
    if (rc.Cry == 0)
        for (int k = 1; k <= patterns; ++k)
            if (pb.Pattern_Flags(k) != 0 && !pb.Int_Flag(k)) Calc_Expected_RFactors(k);

    int offset = 0;
    for (int u = 1; u <= pf.Nph; ++u) {
        if (!pf.Phase_Out_Of_Refinement(u)) report_phase(u, offset);
        offset += pf.Nat(u);
    }
    for (int p = 1; p <= patterns; ++p)
        if (pb.Pattern_Flags(p) != 0 && (!pb.Int_Flag(p) || pb.Uni(p) == 10))
            Report_Pattern_Globals(p, cycle);

    report_linear_restraints();
    if (st.OUT) {
        if (rc.Nre != 0 && st.Out_Of_Limits != 0)
            Report_Out_Of_Limits(st.FINAL, st.Out_Of_Limits, nfit);
        rt::Write_Formatted(7, "(/,a,g10.3)",
                            " => Global user-weigthed Chi2 (Bragg contrib.): ", rc.Global_Chi2);
    }
    if (st.FINAL)
        rt::Write_Formatted(8, "(/,a,g10.3)",
                            " => Global user-weigthed Chi2 (Bragg contrib.): ", rc.Global_Chi2);
    Write_Message_Num(" => Global user-weigthed Chi2 (Bragg contrib.): ", 0, rc.Global_Chi2, 2);
    if (!(rc.Opt_Flag && !st.Last_Phase_Profile_Matching))
        Calc_Bragg_R_Factors(st.OUT ? 1 : 0, cycle);
}

}  // namespace engine
