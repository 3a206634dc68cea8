/*
 * Writes the report of one least-squares cycle to unit 7 when OUT is set, to unit 8 when FINAL is
 * set, and to unit 2 in a final report with Rpa positive. Begin_Cycle_Report must run first: it
 * decides OUT and FINAL and clears the flags and counter that later steps share through
 * Cycle_Report. Phases follow one at a time, each laid out by a plan derived from its Jbt code and
 * filled from the results its atom update left. End_Cycle_Report comes last, because the linear
 * restraints read back stored parameter values and shifts.
 */
#include "engine/reports/cycle_report.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "engine/intensities/reliability_factors.h"
#include "engine/io/field_integers.h"
#include "engine/io/listing_fields.h"
#include "engine/io/run_io.h"
#include "engine/reports/atom_blocks_report.h"
#include "engine/reports/limits_shift.h"
#include "engine/reports/magnetic_report.h"
#include "engine/reports/report_common.h"
#include "engine/reports/restraints_report.h"
#include "engine/reports/update_results.h"
#include "engine/storage/data_model.h"
#include "engine/storage/restraint_results.h"
#include "numerics/runtime_format.h"

namespace engine {

namespace rt = quarnel::runtime;

// Returns zero shift and deviation, with `stored` false, when Report_Refined rejects n. Otherwise
// the shift is worked out first and the store follows, so that the entry under n receives the
// value after its shift.
Slot_Update Update_Refined_Slot(float& value, float multiplier, int n, float relaxation) {
    Slot_Update u;
    if (!Report_Refined(n)) return u;
    const Report_Update r =
        Shift_Report_Value(value, multiplier, n, relaxation, Cycle_Report.Out_Of_Limits);
    u.shift = r.shift;
    u.sigma = r.sigma;
    auto& flags = Cycle_Report.Stored_Param_Flags;
    // Taken before Store_Report_Value receives the flags, so it tells whether this slot is the
    // first to store under n. If two slots share parameter 7, both with positive multipliers, the
    // first gets true and the second false. A negative n turns into a huge unsigned number and
    // fails the size test, so the flags are not indexed with it.
    u.stored = multiplier > 0.0f && static_cast<std::size_t>(n) < flags.size() && !flags[n];
    Store_Report_Value(n, multiplier, value, r, flags);
    return u;
}

// Changes VALX alone; the deviation and shift stored under n stay as they were. Passing the
// `stored` of Slot_Update keeps a slot that merely shares the parameter from overwriting the entry
// made by another slot.
void Follow_Reset(int n, bool stored, float value) {
    if (stored && n > 0 && n <= Run_Controls.Num_Refined_Params) Parameter_Arrays.VALX(n) = value;
}

namespace {

constexpr float Rad_To_Deg = 57.29577951308232f;

}  // namespace

// Works on the absolute value of Jbt except for `spherical`, which needs the sign. Jbt -1 is thus
// both magnetic and spherical, while Jbt 10 is magnetic only if MagMat(u) is nonzero. The order
// matters: `magnetic` and `any_refined` must be settled before the slots and the beta mark are
// derived from them.
Atom_Report_Plan Plan_Atom_Report(int u, int offset) {
    const auto& pf = Phase_Flags;
    Atom_Report_Plan p;
    const int jbt = std::abs(pf.Jbt(u));
    p.magnetic = jbt == 1 || jbt == 5;
    if (jbt == 10 || jbt == 15) p.magnetic = pf.MagMat(u) != 0;
    p.atom_table = jbt != 2 && jbt != 3;
    p.rigid_body = jbt == 4;
    p.spherical = pf.Jbt(u) < 0 && p.magnetic;
    // any_refined becomes true as soon as one pattern has a nonzero flag; the refinement codes of
    // the atoms play no part in it.
    for (int k = 1; k <= Dimensions.Number_of_Patterns; ++k)
        p.any_refined |= Pattern_Block.Pattern_Flags(k) != 0;
    // The condition groups as (not magnetic and any_refined): such a phase has its slots run
    // through Phi, beyond the occupancy, and any other phase stops at Occ.
    p.slots = !p.magnetic && p.any_refined ? rigid_slot::Phi : atom_slot::Occ;
    // For a layer kind of 1 to 3 the coordinate along that axis is printed multiplied by the cell
    // length. With kind 3 and a third length of 20, z = 0.25 appears as 5.0, while x and y keep
    // the factor 1.
    const int layer = pf.Layer_Kind(u);
    if (layer >= 1 && layer <= 3) p.factors[layer - 1] = pf.Phase_Cell(u).Lengths(layer);
    if (p.magnetic)
        for (int i = offset + 1; i <= offset + pf.Nat(u) && i <= NATS; ++i)
            p.beta_mark |= Atom_Arrays.N_t(i) == 3;
    return p;
}

namespace {

// The atoms of phase u, as the cycle step's update left them: their rows in the listing, the
// summary and the parameter file.
void report_atoms(int u, int offset, const Atom_Report_Plan& plan) {
    auto& at = Atom_Arrays;
    auto& st = Cycle_Report;
    namespace rs = rigid_slot;
    const auto& f = plan.factors;
    // Atoms are numbered through all phases, so those of this phase run from offset + 1 to offset
    // + Nat(u), cut at the array limit NATS.
    for (int i = offset + 1; i <= offset + Phase_Flags.Nat(u) && i <= NATS; ++i) {
        // The results table starts again at 0 for each phase: with an offset of 12, atom 13 reads
        // row 0. It must therefore still hold the update of this same phase when the rows are
        // written.
        const Atom_Slot_Results& r = Atom_Update.table[static_cast<std::size_t>(i - offset - 1)];
        auto xl = [&](int s) { return r.value[s]; };
        // These records carry the coordinates and deviations as they are, without the print
        // factors that the listing and the summary apply.
        if (st.FINAL && Run_Controls.Rpa > 0) {
            Write_Listing(2, "(a,a,5f10.5,2i3,i5)", "ATOM ", at.Atom_Label(i), xl(atom_slot::X),
                          xl(atom_slot::Y), xl(atom_slot::Z), xl(atom_slot::Biso),
                          xl(atom_slot::Occ), at.In(i), at.Fin(i), at.Spc(i));
            namespace as = atom_slot;
            Write_Listing(2, "(a,5f10.5)", "SIGM     ", Deviation{r.sigma[as::X]},
                          Deviation{r.sigma[as::Y]}, Deviation{r.sigma[as::Z]},
                          Deviation{r.sigma[as::Biso]}, Deviation{r.sigma[as::Occ]});
        }
        const std::string label = rt::Format_Text("(a4)", at.Atom_Label(i));
        // Only the three coordinates are scaled; Biso and Occ get 1. The same factor goes on
        // value, shift and deviation, so the three figures of a triple stay in one unit.
        auto factor = [&](int s) { return s <= atom_slot::Z ? f[s - atom_slot::X] : 1.0f; };
        // Thet and Phi of a rigid-body atom in degrees when its DEG asks for them.
        const float angle = at.Vek(i) >= 1 ? Rad_To_Deg : 1.0f;
        if (st.OUT) {
            // Five slots of three figures each fill the fifteen fields of the layout below, so the
            // slots from X to Occ must stay consecutive and in the order of the column headings.
            Figures row;
            for (int s = atom_slot::X; s <= atom_slot::Occ; ++s)
                row.add(xl(s) * factor(s), r.shift[s] * factor(s),
                        Deviation{r.sigma[s] * factor(s)});
            Write_Listing(7, "(1x,a,2x,5(3f8.5,1x))", label, row);
            if (plan.rigid_body && plan.any_refined)
                Write_Listing(7, at.Vek(i) >= 1 ? "(1x,8x,2(3f8.3,1x))" : "(1x,8x,2(3f8.5,1x))",
                              xl(rs::Theta) * angle, r.shift[rs::Theta] * angle,
                              Deviation{r.sigma[rs::Theta] * angle}, xl(rs::Phi) * angle,
                              r.shift[rs::Phi] * angle, Deviation{r.sigma[rs::Phi] * angle});
        }
        if (st.FINAL) {
            // Turns a deviation into the integer shown in brackets, counted in units of the last
            // printed decimal. A coordinate has five decimals, so 0.00012 times 100000 gives 12;
            // Biso and Occ have three, so 0.012 times 1000 also gives 12. A change in the decimals
            // of the layout needs the matching change of scale.
            auto sd = [&](int s, float scale, int width) {
                return Esd_Field(Field_Integer(static_cast<double>(r.sigma[s]) * scale * factor(s)),
                                 width);
            };
            Write_Listing(8, "(1x,a,1x,3(f8.5,'(',a4,') '),2(f6.3,'(',a3,') '),i4)", label,
                          xl(atom_slot::X) * f[0], sd(atom_slot::X, 100000.0f, 4),
                          xl(atom_slot::Y) * f[1], sd(atom_slot::Y, 100000.0f, 4),
                          xl(atom_slot::Z) * f[2], sd(atom_slot::Z, 100000.0f, 4),
                          xl(atom_slot::Biso), sd(atom_slot::Biso, 1000.0f, 3), xl(atom_slot::Occ),
                          sd(atom_slot::Occ, 1000.0f, 3), at.Site_Mult(i));
            if (plan.rigid_body) {
                // Joins the conversion to degrees with the three decimals printed for them:
                // 57.29578 times 1000. A deviation of 0.001 radian is 0.0573 degree and gives
                // about 57. Angles left unconverted have five decimals and so take 100000.
                const float scale = at.Vek(i) >= 1 ? 57295.77951308232f : 100000.0f;
                Write_Listing(
                    8, at.Vek(i) >= 1 ? "(a,2(f8.3,a,a4,a))" : "(a,2(f8.5,a,a4,a))", "        ",
                    xl(rs::Theta) * angle, "(",
                    Esd_Field(Field_Integer(static_cast<double>(r.sigma[rs::Theta]) * scale), 4),
                    ") ", xl(rs::Phi) * angle, "(",
                    Esd_Field(Field_Integer(static_cast<double>(r.sigma[rs::Phi]) * scale), 4),
                    ") ");
            }
        }
    }
}

// Writes the headings that report_atoms fills with rows, so it has to run before it.
void phase_banners(int u, const Atom_Report_Plan& plan) {
    const auto& st = Cycle_Report;
    const auto& pf = Phase_Flags;
    const auto& pb = Pattern_Block;
    // The same test guards the call of report_atoms in report_phase; keep the two alike, or
    // headings appear without rows or rows without headings.
    const bool table = plan.atom_table && pf.Nat(u) > 0;
    if (st.OUT) {
        Write_Listing(7, "(' ',87('-'),/,a,i2,a,a70,/,' ',87('-'))", " => Phase ", u,
                      " Name: ", pf.Phase_Name(u));
        if (table && plan.rigid_body)
            Write_Listing(7, "(a,/,/,2a,/,3a,/)",
                          " => New parameters, shifts, and standard deviations",
                          " Atom        x1     dx1     sx1       y2     dy2     sy2       ",
                          "z3     dz3     sz3       b4     db4     sb4     o5     do5     so5",
                          "          Thet7     dP7     sT7     Phi8     dP8     sP8");
        else if (table)
            Write_Listing(7, "(a,/,/,3a,/)", " => New parameters, shifts, and standard deviations",
                          " Atom        x       dx      sx       y       dy      sy       ",
                          "z       dz      sz       B       dB      sB",
                          "      occ.    docc.   socc.");
    }
    if (!st.FINAL) return;
    const std::string dashes(78, '-');
    Write_Listing(8, "(/,a,/,a,i2,1x,a40,a20,/,a,/)", dashes, " => Phase No. ", u, pf.Phase_Name(u),
                  pf.Space_Group_Symbol(u), dashes);
    for (int k = 1; k <= Dimensions.Number_of_Patterns; ++k) {
        if (pb.Pattern_Flags(k) == 0 || pb.Phase_Contribution(u, k) != 1) continue;
        // The suffix "/2" is text added when the two wavelengths differ by more than 1.0e-6; the
        // count itself is printed undivided.
        const bool two = std::fabs(pb.Lambda(1, k) - pb.Lambda(2, k)) > 1.0e-6f;
        Write_Listing(8, "(a,i3,a,i6,a,/)", " =>  No. of reflections for pattern#: ", k, ":",
                      pb.Phase_Refl_Count(u, k), two ? "/2" : "  ");
    }
    if (Run_Controls.Rpa > 0) {
        // The field is one digit wide, so only the last digit of the phase number is written:
        // phase 12 appears as 2.
        Write_Listing(2, "(a,i1,1x,a30)", "PHAS", u % 10, pf.Phase_Name(u));
        Write_Listing(2, "(a,a20)", "SPGR ", pf.Space_Group_Symbol(u));
        Write_Listing(2, "(a,i4)", "NATM ", pf.Nat(u));
        Write_Listing(2, "(a,4i4)", "COND ", pf.Jbt(u), pf.Phase_Atom_Class(u), pf.Str(u),
                      pf.Furth(u));
    }
    if (table && plan.rigid_body) {
        Write_Listing(8, "(/,a,/)", "   ==> ATOM PARAMETERS (Rigid Body description) :");
        Write_Listing(8, "(a)",
                      "  Name      x1      sx1     y2    sy2      z3    sz3     b4  sb4    "
                      "o5   so5   Mult");
        Write_Listing(8, "(a)", "            Thet7   sT7    Phi8   sP8");
    } else if (table) {
        Write_Listing(8, "(/,a,/)", " ==> ATOM PARAMETERS:");
        Write_Listing(8, "(a)",
                      "  Name      x     sx       y     sy       z      sz      B   sB   "
                      "occ. socc.  Mult");
    }
}

// The soft distance and angle restraints of phase u, as the cycle's evaluation left them.
void report_restraints(int u) {
    const auto& pf = Phase_Flags;
    if (pf.Dis(u) == 0 && pf.Ang(u) == 0) return;
    // Static storage keeps these two NCONST-sized arrays off the stack. The loop below overwrites
    // every element on each call, so nothing carries over from one phase to the next, but two
    // calls must not overlap.
    static std::array<float, NCONST> distances{}, angles{};
    for (int r = 1; r <= NCONST; ++r) {
        distances[r - 1] = Restraint_Distances(u, r);
        angles[r - 1] = Restraint_Angles(u, r);
    }
    // Kinds 1 and 2 of the phase's statistics are used here; kind 3 holds the magnetic moments and
    // is read in report_phase.
    auto fit = [&](int kind) {
        const Restraint_Statistics& s = Restraint_Stats[u][kind];
        return Restraint_Fit_Values{s.count, s.mean_weighted_square, s.rms};
    };
    const auto& rc = Run_Controls;
    Write_Restraint_Report(u, Cycle_Report.OUT, Cycle_Report.FINAL, distances, angles, fit(1),
                           fit(2), rc.Global_Chi2, rc.Weighted_SumSq_Total);
}

void report_phase(int u, int offset) {
    auto& st = Cycle_Report;
    const auto& pf = Phase_Flags;
    const Atom_Report_Plan plan = Plan_Atom_Report(u, offset);
    // Each phase overwrites this, so after the phase loop it describes the last phase reported. It
    // is true for an absolute Jbt of 2 or 3, the codes without an atom table.
    st.Last_Phase_Profile_Matching = !plan.atom_table;

    phase_banners(u, plan);
    if (plan.atom_table && pf.Nat(u) > 0) {
        report_atoms(u, offset, plan);
        Atom_Block_Context blocks;
        blocks.phase = u;
        blocks.offset = offset;
        blocks.out = st.OUT;
        blocks.final = st.FINAL;
        blocks.coord_factors = plan.factors;
        blocks.beta_mark = plan.beta_mark;
        Write_Atom_Model_Blocks(blocks);
    }
    report_restraints(u);
    // Independent of the atom table above: a magnetic phase with atoms gets its atom rows and then
    // this report as well.
    if (plan.magnetic) {
        const auto& moments = Restraint_Stats[static_cast<std::size_t>(u)][3];
        const Magnetic_Restraint_Fit fit{moments.count, moments.mean_weighted_square, moments.rms,
                                         Run_Controls.Global_Chi2,
                                         Run_Controls.Weighted_SumSq_Total};
        Write_Magnetic_Report(pf.Nat(u), u, offset, plan.spherical ? 1 : 0, st.OUT, st.FINAL, fit);
    }
}

// Does nothing when there are no linear restraints, which also keeps the division by their number
// below away from zero. The equations go to the listing alone, the closing sums to the listing and
// the summary.
void report_linear_restraints() {
    const auto& rc = Run_Controls;
    auto& st = Cycle_Report;
    const int nli = std::clamp(rc.NLI, 0, N_LINC);
    if (nli < 1) return;
    const auto& pa = Parameter_Arrays;
    if (st.OUT) {
        Write_Listing(7, "(/,/,a,/)",
                      " ==> GENERAL LINEAR RESTRAINTS:   Val-obs  Val-calc   diff/sigm");
        for (int u = 1; u <= nli; ++u) {
            const Linear_Restraint& r = rc.Linear_Restraints(u);
            // A restraint of sigma 0 has no weight in the sums: it is listed with no deviation.
            const float deviation = r.Sigma != 0.0f ? (r.Value - r.Calculated) / r.Sigma : 0.0f;
            Write_Listing(7, "(a,a8,a,2f10.5,f12.5)", "    Indentifier: ", r.Identifier, "      ",
                          r.Value, r.Calculated, deviation);
            std::string line = Listing_Text("(a,i2,a)", "    - Equation#", u, " -> ");
            const int terms = std::clamp(r.N_Terms, 0, 10);
            for (int k = 1; k <= terms; ++k) {
                const int n = r.Param(k);
                // VALX already holds the shifted value, so taking DVX off gives the value before
                // this cycle's shift: 1.25 with a shift of 0.05 prints as 1.20. Parameter numbers
                // outside the refined range print 0.
                const float before =
                    n > 0 && n <= rc.Num_Refined_Params ? pa.VALX(n) - pa.DVX(n) : 0.0f;
                line += Listing_Text("(f10.5,a,f10.5,a)", r.Coeff(k), "*", before, "+");
            }
            // Each term ends with a plus sign, and the last one has to go before the equals sign.
            // With no terms the line ends in a blank and stays whole.
            if (!line.empty() && line.back() == '+') line.pop_back();
            line += Listing_Text("(2(a,f10.5))", " = ", r.Calculated, "        Obs:", r.Value);
            Write_Listing(7, "(a)", line);
        }
    }
    const float LR = rc.Linear_Restraint_Sum, S2 = rc.Weighted_SumSq_Total;
    // LR already contains the factor Chi2, as its printed label says, so dividing it out leaves
    // the weighted sum per restraint. With LR = 12, three restraints and Chi2 = 2 the result is 2.
    const float R1 = LR / static_cast<float>(nli) / rc.Global_Chi2;
    for (int unit : {7, 8}) {
        if ((unit == 7 && !st.OUT) || (unit == 8 && !st.FINAL)) continue;
        Write_Listing(unit, "(/,a,/,a,i3,a,g12.3,4x,a,f12.5,/,a,g12.3,/,a,g12.3)",
                      " => Sum Restraints(linear):", "         Sum{W(Vobs-Vcal)**2}/", nli, " =",
                      R1, " LR/S2 =", LR / S2, "    LR= Chi2*Sum{W(Vobs-Vcal)**2} =", LR,
                      "    S2=      Sum{w(yobs-ycal)**2} =", S2);
    }
}

}  // namespace

void Begin_Cycle_Report(int cycle, int status) {
    auto& st = Cycle_Report;
    const auto& rc = Run_Controls;
    const auto& pb = Pattern_Block;
    const int patterns = Dimensions.Number_of_Patterns;
    const int nfit = std::max(rc.Num_Refined_Params, 0);

    // Reaching cycle NCY makes the report final unless the status is Cycle_Back_Code, whose final
    // report comes separately. The end and final codes make it final in whatever cycle they occur.
    // OUT follows from FINAL, so a final report is listed even when Sho is nonzero.
    st.FINAL = (cycle == rc.NCY && status != Cycle_Back_Code) || status == Cycle_End_Code ||
               status == Cycle_Final_Code;
    st.OUT = st.FINAL || rc.Sho == 0;
    for (auto& tag : st.Pattern_Method_Tags) tag = "L.S.";
    for (int k = 1; k <= patterns; ++k)
        if (pb.Pattern_Flags(k) != 0 && pb.Iwg(k) == 1) st.Pattern_Method_Tags[k] = "M.L.";
    // One flag per parameter number, with element 0 unused so that n can index directly. Clearing
    // them each cycle is what lets the first slot of a parameter store again.
    st.Stored_Param_Flags.assign(static_cast<std::size_t>(nfit) + 1, 0);
    st.Out_Of_Limits = 0;
    if (rc.Nre != 0)
        for (int n = 1; n <= nfit; ++n) Parameter_Arrays.IANA(n) = 0;

    if (st.OUT) Write_Listing(7, "(' ',120('+'),/,/,a,i4)", " => CYCLE No.: ", cycle);
    if (status == Cycle_End_Code) {
        Write_Message(" ");
        Write_Message_Num(" Convergence reached at this CYCLE !!!!: CYCLE No.", cycle, 0.0f, 1);
        Write_Listing(7, "(a,/,a)", " =>  Convergence reached at this CYCLE !!!!",
                      " =>  Parameter shifts set to zero");
    }
    if (st.FINAL) {
        Write_Listing(8, "(/,a,/)", " ==> RESULTS OF REFINEMENT:");
        Write_Listing(8, "(/,a,i4,/)", " => No. of fitted parameters: ", nfit);
    }
    // Skipped for patterns with a zero flag or with Int_Flag set, and for the whole job when Cry
    // is nonzero.
    if (rc.Cry == 0)
        for (int k = 1; k <= patterns; ++k)
            if (pb.Pattern_Flags(k) != 0 && !pb.Int_Flag(k)) Calc_Expected_RFactors(k);
}

// Needs the OUT and FINAL set by Begin_Cycle_Report, and must be called before another phase's
// update replaces the rows of the atom results table.
void Write_Phase_Report(int u, int offset) {
    report_phase(u, offset);
}

void End_Cycle_Report() {
    auto& st = Cycle_Report;
    const auto& rc = Run_Controls;
    const int nfit = std::max(rc.Num_Refined_Params, 0);
    report_linear_restraints();
    if (st.OUT) {
        // The counter is gathered by the slot updates of the whole cycle, so this test is
        // meaningful only after the last of them.
        if (rc.Nre != 0 && st.Out_Of_Limits != 0)
            Report_Out_Of_Limits(st.FINAL, st.Out_Of_Limits, nfit);
        Write_Listing(7, "(/,a,g10.3)",
                      " => Global user-weigthed Chi2 (Bragg contrib.): ", rc.Global_Chi2);
    }
    if (st.FINAL)
        Write_Listing(8, "(/,a,g10.3)",
                      " => Global user-weigthed Chi2 (Bragg contrib.): ", rc.Global_Chi2);
    // Sent in every cycle, whatever OUT and FINAL say, so progress can be followed even when the
    // listing is reduced.
    Write_Message_Num(" => Global user-weigthed Chi2 (Bragg contrib.): ", 0, rc.Global_Chi2, 2);
}

}  // namespace engine
