// The Monte Carlo search for a starting structure: NCyclM random configurations of the limited
// parameters of each phase with integrated intensities, rated by RF2 over the phase's first
// Num_Ref reflections; the best ones kept in the ranked store, the best of all re-rated on every
// reflection and left in the model. A job whose Cry is -2 calls it a grid search and samples
// at random all the same.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/data/integrated_file.h"
#include "engine/intensities/integrated_intensities.h"
#include "engine/intensities/sxtal_extinction.h"
#include "engine/io/run_io.h"
#include "engine/optimisation/annealing_tables.h"
#include "engine/optimisation/configuration_store.h"
#include "engine/optimisation/global_search.h"
#include "engine/optimisation/solutions_file.h"
#include "engine/storage/data_model.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"

namespace engine {

namespace {

namespace rt = quarnel::runtime;

// Every rank gets this cost before a phase is searched, so the first finite RF2 lies below it and
// takes rank 1. A rank still holding it at the end was never filled.
constexpr float Empty_Cost = 9.9999e24f;

// Writes to whichever of units 7 and 8 is open and skips the other, so callers need no test of
// their own.
void both_units(const std::string& line) {
    for (int u : {7, 8})
        if (rt::Unit_Is_Open(u)) rt::Write_Line(u, line);
}

// RF2 of the model's configuration over the slots last down to first, with the scale it used.
float evaluate(int pat, int v, int offset, int last, int first, float sumIo, float& scale) {
    auto& ra = Reflection_Arrays;
    auto& pf = Phase_Flags;
    // Each configuration is a new model: what the structure factors prepare once per model (the
    // moments, the modes) is prepared again from it.
    pf.Phase_Prepared_Flag(v) = 0;
    pf.Modes_Prepared_Flag(v) = 0;
    const Reciprocal_Metric m = Phase_Reciprocal_Metric(pat, v);
    const float lambda0 = Int_Data(v, pat).Lambda;
    double sumIc = 0;
    // The first pass fills FF for every used slot and sums the calculated intensity. The scale
    // needs that whole sum, so the differences have to wait for a second pass over the same slots.
    for (int r = last; r >= first; --r) {
        if (ra.ICOD(r, pat) == 0) continue;
        float H[3];
        Slot_Indices(pat, v, r, H);
        const float s2 = Metric_S2(m, H[0], H[1], H[2]);
        int h = 0, k = 0, l = 0;
        Unpack_Integrated_Code(ra.IREFS(r, pat), h, k, l);
        const quarnel::Vec3 HV{{H[0], H[1], H[2]}};
        float F2 = 0.0f;
        Calc_Integrated_Reflection(pat, r, v, pf.Nsym(v), pf.Nat(v), offset, pf.Cen(v),
                                   quarnel::IVec3{{h, k, l}}, HV, s2, F2);
        ra.FF(r, pat) = F2;
        const float lambda = Pattern_Block.Jtyp(v, pat) == -1
                                 ? ra.REFS(r, refs_column::integrated::Wavelength, pat)
                                 : lambda0;
        Calc_Sxtal_Extinction(pat, r, v, HV, s2, lambda);
        sumIc += double(Phase_Pattern_Params.Phase_Param_Values(
                     v, Scale_Slot(std::abs(ra.ICOD(r, pat))), pat)) *
                 F2 * ra.CORR(r, pat);
    }
    // The scale brings the calculated total to the observed one: sumIo 500 against sumIc 250 gives
    // 2. It stays 1 when Nscalef is 0 or nothing was calculated, which also avoids a division by
    // zero.
    scale = Run_Controls.Nscalef != 0 && sumIc > 0 ? static_cast<float>(sumIo / sumIc) : 1.0f;
    const float rmub = Pattern_Block.Rmub(v, pat);
    double S = 0, D = 0;
    for (int r = last; r >= first; --r) {
        if (ra.ICOD(r, pat) == 0) continue;
        S +=
            double(scale) *
            Phase_Pattern_Params.Phase_Param_Values(v, Scale_Slot(std::abs(ra.ICOD(r, pat))), pat) *
            ra.CORR(r, pat) * ra.FF(r, pat);
        // S gathers scaled intensity until a slot whose observation reaches Rmub sigmas, and only
        // there is a difference taken. With calculated 30 in a slot that fails the test and 20 in
        // the next, which passes with FOBS 60, D grows by |60 - 50| = 10. The walk from last to
        // first therefore decides which slots are summed together and must stay the same in both
        // passes.
        if (ra.FOBS(r, pat) >= rmub * ra.SIGM(r, pat)) {
            D += std::abs(ra.FOBS(r, pat) - S);
            S = 0;
        }
    }
    return sumIo > 0 ? static_cast<float>(100.0 * D / sumIo) : 0.0f;
}

// Reads the ranks as the search left them, so it must run before another phase resets the costs.
void final_listing(int v) {
    const auto& rc = Run_Controls;
    const auto& pa = Parameter_Arrays;
    Write_Message(" ");
    const std::string text = "     => BEST STARTING CONFIGURATIONS FOR PHASE:";
    Write_Message_Num(text, v, 0.0f, 1);
    both_units("");
    both_units("     " + std::string(quarnel::Trimmed(text)) + rt::Format_Text_Whole("(i3)", v));
    both_units("");
    std::string line = " -> Configuration parameters (       reflections):";
    // Position 30 is just after the opening bracket; the six blanks there take the i6 number, and
    // the seventh keeps it apart from the word that follows.
    line.replace(30, 6, rt::Format_Text_Whole("(i6)", rc.Num_Ref));
    Write_Message(line);
    both_units(quarnel::Padded(line, 80));
    both_units("");
    for (int s = 1; s <= std::clamp(rc.Nsolu, 0, Stored_Solutions); ++s) {
        const std::string sol = " Sol#:" + rt::Format_Text_Whole("(i2)", s) +
                                " RF2=" + rt::Format_Text_Whole("(f8.3)", Solution_Costs[s]) +
                                " :: ";
        Write_Message(" ");
        Write_Message(sol);
        both_units("");
        both_units(sol);
        // The table counts lines of the limits list, while SOLUC is indexed by parameter number,
        // so ILI translates m first.
        for (const std::string& l :
             Parameter_Table_Lines(false, {[&](int m) { return pa.SOLUC(pa.ILI(m), s); }})) {
            Write_Message(l);
            both_units(l);
        }
    }
}

}  // namespace

void Run_Montecarlo_Search(int pat) {
    auto& rc = Run_Controls;
    const auto& pf = Phase_Flags;
    Check_Search_Settings(pat, false);
    // Seeded once, ahead of the phase loop, so a second phase does not start again from the same
    // seeds.
    Set_Random_Seed(std::span<const int>(rc.Annealing_Seeds.data(), 8));
    const std::string title = rc.Cry == -2
                                  ? " **** GRID SEARCH FOR STARTING CONFIGURATION ****"
                                  : " **** MONTECARLO SEARCH FOR STARTING CONFIGURATION ****";
    int offset = 0;
    // The offset grows in the loop header, by the Nat of the phase just left, so the phases
    // skipped with continue still move it past their atoms.
    for (int v = 1; v <= pf.Nph; offset += pf.Nat(v), ++v) {
        const Integrated_Phase_Data& d = Int_Data(v, pat);
        int last = 0, lowest = 0;
        const bool any = Integrated_Phase_Slots(pat, v, last, lowest);
        // Zero asks for all the reflections of the phase, and a request above their number is cut
        // to it.
        if (rc.Num_Ref == 0 || rc.Num_Ref > d.Nref_Int) rc.Num_Ref = d.Nref_Int;
        if (std::abs(Pattern_Block.Irf(v, pat)) != 4) continue;
        if (!any) {
            Show_Stop_Warning(rt::Format_Text_Whole("(a,i3,a)", " Phase", v,
                                                    " has no reflections: it is not searched"),
                              0);
            continue;
        }
        const int Nat = pf.Nat(v);
        // With last = 500 and Num_Ref = 100 the draws are rated over slots 401 to 500; the lower
        // end never falls below slot 1.
        int first = std::max(last - rc.Num_Ref, 0) + 1;
        const auto& ra = Reflection_Arrays;
        float sumIo = 0;
        // The sigma test is the one evaluate applies before it takes a difference, so the divisor
        // of RF2 is built from observations that also enter its numerator.
        for (int r = last; r >= first; --r)
            if (ra.FOBS(r, pat) >= Pattern_Block.Rmub(v, pat) * ra.SIGM(r, pat) &&
                ra.FOBS(r, pat) > 0)
                sumIo += ra.FOBS(r, pat);
        // Written as a negated comparison so that a NaN sum is turned away along with zero.
        if (!(sumIo > 0.0f)) {
            Show_Stop_Warning(
                rt::Format_Text_Whole("(a,i3,a)", " Phase", v,
                                      ": the observations used sum to zero, no RF2 can "
                                      "be formed; the phase is not searched"),
                0);
            continue;
        }
        // The store is shared by all phases. Without this reset, the low costs of the phase before
        // would keep the new phase's configurations out.
        for (int k = 1; k <= std::clamp(rc.Nsolu, 0, Stored_Solutions); ++k)
            Solution_Costs[k] = Empty_Cost;
        int stored = 0, best_count = 0;
        float scale = 1.0f;
        rc.Current_Cycle = rc.NCyclM < 1 ? 0 : 1;
        for (int c = 1; c <= rc.NCyclM; ++c) {
            Check_Interrupt();
            if (c > 1) ++rc.Current_Cycle;
            Draw_Random_Configuration(pat, v, offset, Nat);
            const float rf2 = evaluate(pat, v, offset, last, first, sumIo, scale);
            // A run of a single cycle only reports its RF2. Nothing is stored, so the load after
            // the loop is skipped and the drawn configuration stays in the model.
            if (rc.NCyclM <= 1) {
                Write_Message(" ");
                Write_Message(" => RF2-Factor for the best solution (all reflections): " +
                              rt::Format_Text_Whole("(f8.3)", rf2));
                Write_Message(" ");
                continue;
            }
            if (rc.Nsolu <= 0) continue;
            int k = 0;
            // Finds the first rank with a strictly higher cost. With 12.1, 15.4 and an empty rank,
            // an RF2 of 13.0 enters at rank 2; one equal to 12.1 also goes to rank 2, behind the
            // earlier one.
            for (int r = 1; r <= std::min(rc.Nsolu, Stored_Solutions); ++r)
                if (Solution_Costs[r] > rf2) {
                    k = r;
                    break;
                }
            if (k == 0) continue;
            ++best_count;
            // The title comes back with entries 1, 5, 9 and so on.
            if (best_count % 4 == 1) {
                Write_Message(" ");
                Write_Message(title);
                Write_Message(" ");
            }
            Write_Message(" ");
            Write_Message(" => RF2-Factor for the best" + rt::Format_Text_Whole("(i2)", k) +
                          "th solution: " + rt::Format_Text_Whole("(f8.3)", rf2));
            // The entry is taken from the model itself, so it has to be made before the next draw
            // overwrites the configuration.
            List_Configuration(pat, k, c, v, offset, Nat, rf2, 1);
            ++stored;
        }
        // With nothing stored the model keeps the configuration it has.
        if (stored > 0) Load_Configuration(pat, v, offset, Nat);
        // Widens the range to the whole phase. Slots are handed out downwards from MaxREFLX: with
        // MaxREFLX = 1000 and phases of 200 and 300 reflections, the second begins at 1000 - 500 +
        // 1 = 501. The upper end, last, is unchanged.
        first = std::max(
                    Dimensions.MaxREFLX -
                        [&] {
                            int cum = 0;
                            for (int i = 1; i <= v; ++i) cum += Int_Data(i, pat).Nref_Int;
                            return cum;
                        }(),
                    0) +
                1;
        final_listing(v);
        ++rc.Current_Cycle;
        // The observed total is now SumF2 of the phase, since sumIo covers only the slots used for
        // the draws.
        const float rf2 = evaluate(pat, v, offset, last, first, d.SumF2, scale);
        Write_Message(" ");
        Write_Message(" => RF2-Factor for the best solution (all reflections): " +
                      rt::Format_Text_Whole("(f8.3)", rf2));
        Write_Message(" ");
        Int_Data(v, pat).RF2 = rf2;
        // Multiplies the scale just found into the phase's own values, so that later calculations
        // start from the level at which this RF2 was formed.
        if (rc.Nscalef != 0)
            for (int slot : {1, 2, 3, 4, 5, 12})
                Phase_Pattern_Params.Phase_Param_Values(v, slot, pat) *= scale;
    }
    // Called once, after the last phase, when each searched phase has its best configuration
    // loaded.
    Write_Solutions_File(pat);
}

}  // namespace engine
