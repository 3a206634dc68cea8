// The profile parameters of a phase in a pattern after the cycle's solution: the slot update
// with the resets of unphysical widths and shapes, the scale, extinction, absorption and
// orientation resets, the propagation vectors and the cell rebuilt from the refined metric.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <span>

#include "engine/cycle/cycle_step.h"
#include "engine/cycle/lsq_cell.h"
#include "engine/io/listing_fields.h"
#include "engine/io/run_io.h"
#include "engine/reports/cycle_report.h"
#include "engine/reports/limits_shift.h"
#include "engine/reports/profile_report.h"
#include "engine/reports/report_common.h"
#include "engine/storage/data_model.h"
#include "numerics/math_core.h"
#include "numerics/runtime_format.h"

namespace engine {

namespace rt = quarnel::runtime;

namespace {

// A reset writes its line to the listing whether or not the cycle's listing is written.
void reset_line(std::string_view text) {
    Write_Message(text);
    Write_Listing(7, "(a)", text);
}

// One pending reset. A slot of 0 means that no rule applied, so the value stands as shifted. A
// sigma of 1.0 goes with a value fixed to a small positive number, and 0.0 with a return to the
// value before the cycle.
struct Slot_Reset {
    int slot;
    float new_value;  // < -1e30: the value before this cycle
    float sigma;
    const char* text;
};

// Which slots made the store of their parameter, for the resets that follow it.
std::array<char, MPAR + 1> Slot_Stored{};

}  // namespace

// The ranges of the resets below: Step A's (Update_Profile_Slots, not for a parameter with limits
// of its own) and Step C's (Finish_Profile_Update).
Kept_Range Profile_Slot_Range(int n, int phase, int s) {
    const auto& pb = Pattern_Block;
    const auto& rc = Run_Controls;
    const int npr = pb.Phase_Npr(phase, n), uni = pb.Uni(n);
    const int num = Phase_Pattern_Params.Phase_Param_Numbers(phase, s, n);
    Kept_Range r;
    // The tests on num come before the lookup, so NUMPAR is read only for a number from 1 to
    // Num_Refined_Params. An unrefined slot (number 0) counts as having no limits of its own.
    const bool own_limits = rc.Nre != 0 && num >= 1 && num <= rc.Num_Refined_Params &&
                            Parameter_Arrays.NUMPAR(num) != 0;
    if (!own_limits) {
        // The lower bounds here repeat the conditions under which Update_Profile_Slots resets a
        // negative value. The two lists have to change together, or a step could be allowed into a
        // range that the update then undoes.
        if ((npr == 7 || npr == 4) && (s == 15 || s == 33 || s == 16)) r.Low = 0.0f;
        if (uni == 1 &&
            ((s == 41 && pb.Iabscor(n) == 4) || ((s == 47 || s == 4) && pb.Res(n) == 0)))
            r.Low = 0.0f;
    }
    if (std::abs(pb.Irf(phase, n)) == 4) {
        for (int k = 1; k <= Scale_Factor_Count; ++k)
            if (s == Scale_Factor_Slot(k)) r.Low = 0.0f;
        // With |Irf| 4 Finish_Profile_Update tests the scale factors and nothing else, so the
        // bounds below do not apply to such a phase.
        return r;
    }
    if (s == phase_slot::Scale) r.Low = 0.0f;
    if (uni == 1 && s == phase_slot::ExtTOF) r.Low = 0.0f;
    if (uni == 1 && pb.Iabscor(n) == 4 && s == phase_slot::TOF_Abs1) r.Low = 0.0f;
    // This replaces the whole range, the upper end included, because Step C resets this slot both
    // below 0 and above 1.
    if (s == phase_slot::Pref2) r = {0.0f, 1.0f};
    if (pb.Nor(n) == 1 && s == phase_slot::Pref1) r.Low = 0.0f;
    return r;
}

Step_Range Profile_Step_Range(int n, int phase, int s) {
    const auto& pb = Pattern_Block;
    Step_Range r{Profile_Slot_Range(n, phase, s)};
    const int npr = pb.Phase_Npr(phase, n);
    // The axial-divergence edge concerns only patterns with Uni 0 and shapes 7 or 12. Other slots
    // and patterns keep the plain reset range, with the Growth that Step_Range starts with.
    if (pb.Uni(n) != 0 || (npr != 7 && npr != 12) || (s != phase_slot::S_L && s != phase_slot::D_L))
        return r;
    const float edge = Axial_Ratio_Edge(n, s);
    // A D/L that stands below the edge is read as the difference of the combined convention,
    // where S/L and D/L have their meaning whatever the slot's sign: no range is kept there.
    if (s == phase_slot::D_L && Phase_Pattern_Params.Phase_Param_Values(phase, s, n) < edge)
        return r;
    // The stricter of the two lower bounds holds. With a reset bound of 0 and an edge of 0.02, the
    // slot is kept at 0.02 or above.
    r.range.Low = std::max(r.range.Low, edge);
    r.Growth = Axial_Ratio_Growth;
    return r;
}

float Axial_Ratio_Edge(int n, int s) {
    // The smallest instrumental term of the pattern's reflections (none above 0): the slot keeps
    // every reflection's ratio above the edge.
    const auto& pb = Pattern_Block;
    const auto& ra = Reflection_Arrays;
    // The reflections of all phases stand in one list per pattern, so the counts are added over
    // the phases. The sum is then capped at the size of the array.
    int count = 0;
    for (int p = 1; p <= Phase_Flags.Nph; ++p) count += pb.Phase_Refl_Count(p, n);
    count = std::min(count, ra.SL_I.extent(1));
    float instrumental = 0.0f;
    for (int j = 1; j <= count; ++j)
        instrumental = std::min(instrumental, s == phase_slot::S_L ? ra.SL_I(j, n) : ra.DL_I(j, n));
    // The slot adds to each reflection's instrumental term, so the edge is the negative of the
    // smallest one. If the smallest S/L term is -0.02, the edge is 0.02, and a slot at 0.02 brings
    // that reflection to exactly 0. D/L is held a further Axial_Ratio_Separate away.
    return s == phase_slot::D_L ? -instrumental + Axial_Ratio_Separate : -instrumental;
}

// Applies the solved shifts to the slots of one phase in one pattern, then bounds the mode
// amplitudes. It also refills Slot_Stored, which Finish_Profile_Update reads, so that call has to
// follow for the same phase and pattern before another update overwrites the flags.
void Update_Profile_Slots(int n, int phase) {
    auto& pp = Phase_Pattern_Params;
    auto& st = Cycle_Report;
    const auto& pb = Pattern_Block;
    const auto& rc = Run_Controls;
    const int npr = pb.Phase_Npr(phase, n);
    const int uni = pb.Uni(n);
    auto& stored = Slot_Stored;
    stored.fill(0);

    // Step A.
    for (int s = 1; s <= MPAR; ++s) {
        // Both are references into the model arrays: the shift, the resets and the halved
        // multiplier take effect there at once.
        float& value = pp.Phase_Param_Values(phase, s, n);
        float& mult = pp.Phase_Param_Codes(phase, s, n);
        const int num = pp.Phase_Param_Numbers(phase, s, n);
        // An unrefined slot gets zeros, so that the report does not show the figures of the phase
        // or pattern handled before it.
        if (num == 0) {
            st.Slot_Shift[s] = st.Slot_Sigma[s] = 0.0f;
            continue;
        }
        // The store comes after the reset: its entry is the value in use.
        const float before = value;
        // Shift and sigma are worked out with the multiplier as it stands before a reset can halve
        // it. With R_pr 0.5, a multiplier of 1 and a solved VX of 0.04, the slot moves by 0.02.
        Slot_Update up;
        up.sigma = Report_Sigma(num, mult);
        up.shift = rc.R_pr * mult * Parameter_Arrays.VX(num);
        const bool limited = rc.Nre != 0 && num <= rc.Num_Refined_Params;
        if (limited)
            Apply_Limited_Shift(value, up.shift, mult, num, st.Out_Of_Limits);
        else
            value += up.shift;
        // Only a parameter that has limits of its own is spared the resets.
        if (!(limited && Parameter_Arrays.NUMPAR(num) != 0)) {
            Slot_Reset reset{0, 0.0f, 0.0f, nullptr};
            if ((npr == 7 || npr == 4) && value < 0.0f) {
                if (s == 15)
                    reset = {15, 0.0001f, 1.0f,
                             " WARNING, parameter X < 0, fixed to 0.0001: Multiplier divided by 2"};
                if (s == 33)
                    reset = {33, 0.00001f, 1.0f,
                             " WARNING, parameter L_Aniso_Strain < 0, fixed to 0.00001: Multiplier "
                             "divided by 2"};
                if (s == 16)
                    reset = {16, 0.0001f, 1.0f,
                             " WARNING, parameter Y < 0, fixed to 0.0001: Multiplier divided by 2"};
            }
            // The rules for Uni 1 are tried only if no shape rule has matched, so a slot gets at
            // most one reset and its multiplier is halved once.
            if (reset.slot == 0 && uni == 1 && value < 0.0f) {
                if (s == 41 && pb.Iabscor(n) == 4)
                    reset = {41, 0.0001f, 1.0f,
                             " WARNING, Absorption parameter < 0, fixed to 0.0001: Multiplier "
                             "divided by 2"};
                if (s == 47 && pb.Res(n) == 0)
                    reset = {47, -1.0e38f, 0.0f,
                             " WARNING, Lorentzian gamma-1 < 0, fixed to previous value: "
                             "Multiplier divided by 2"};
                if (s == 4 && pb.Res(n) == 0)
                    reset = {4, -1.0e38f, 0.0f,
                             " WARNING, Gaussian sigma-1 < 0, fixed to previous value: "
                             "Multiplier divided by 2"};
            }
            if (reset.slot != 0) {
                // Slot 47 going from 0.3 by a shift of -0.5 reaches -0.2 and returns to 0.3, while
                // its multiplier drops from 1 to 0.5. The same solution in the next cycle would
                // move it by -0.25, to 0.05. The reported shift stays -0.5, the step that was
                // asked for, not the distance moved.
                value = reset.new_value < -1.0e30f ? before : reset.new_value;
                up.sigma = reset.sigma;
                mult *= 0.5f;
                reset_line(reset.text);
            }
        }
        // Several slots may share one parameter number. The first one with a positive multiplier
        // writes the parameter's value, deviation and shift, and the flag keeps later slots from
        // overwriting them.
        if (num <= rc.Num_Refined_Params && mult > 0.0f && !st.Stored_Param_Flags[num]) {
            st.Stored_Param_Flags[num] = 1;
            Parameter_Arrays.VALX(num) = value;
            Parameter_Arrays.SVALX(num) = up.sigma;
            Parameter_Arrays.DVX(num) = up.shift;
            // Remembered per slot, because a later reset should reach the parameter's stored value
            // only through the slot that supplied it.
            stored[s] = 1;
        }
        st.Slot_Shift[s] = up.shift;
        st.Slot_Sigma[s] = up.sigma;
    }

    // Step B, visited by the amplitudes of the first pattern only: symmetry-mode amplitudes
    // within the phase's bound.
    const auto& pf = Phase_Flags;
    if (n == 1 && pf.Max_Amplitude_Given(phase)) {
        const float bound = pf.Max_Amplitude(phase);
        for (int i = 1; i <= pf.Furth(phase) && Amplitude_Slot(i) <= MPAR; ++i) {
            float& value = pp.Phase_Param_Values(phase, Amplitude_Slot(i), n);
            // With a bound of 0.5, an amplitude of -0.7 becomes -0.5. Unlike the resets above,
            // this leaves the multiplier alone and writes no line.
            value = std::min(bound, std::max(-bound, value));
            Follow_Reset(pp.Phase_Param_Numbers(phase, Amplitude_Slot(i), n),
                         stored[Amplitude_Slot(i)], value);
        }
    }
}

// Completes the update after the head of the report is written: last resets, propagation vectors,
// then the cell and what is derived from it. The scale's deviation in Slot_Sigma[1] still has to
// be the one Update_Profile_Slots left, since the scale variance is formed from it.
void Finish_Profile_Update(int n, int phase) {
    auto& pp = Phase_Pattern_Params;
    auto& st = Cycle_Report;
    const auto& pb = Pattern_Block;
    const auto& rc = Run_Controls;
    const auto& pf = Phase_Flags;
    const int uni = pb.Uni(n);
    const auto& stored = Slot_Stored;

    // Step C.
    auto reset_slot = [&](int s, float value, std::string_view listing) {
        // The value in the model, the multiplier for later cycles and the stored parameter value
        // are changed together. The deviation and shift already recorded for the slot are not
        // touched.
        pp.Phase_Param_Values(phase, s, n) = value;
        pp.Phase_Param_Codes(phase, s, n) *= 0.5f;
        Follow_Reset(pp.Phase_Param_Numbers(phase, s, n), stored[s], value);
        Write_Listing(7, "(a)", listing);
    };
    // Reads the model afresh at each call, so a test that follows a reset sees the reset value.
    auto v = [&](int s) { return pp.Phase_Param_Values(phase, s, n); };
    if (std::abs(pb.Irf(phase, n)) == 4) {
        for (int k = 1; k <= Scale_Factor_Count; ++k) {
            const int s = Scale_Factor_Slot(k);
            if (v(s) >= 0.0f) continue;
            // The number shown is the slot itself, except that slot 12 is shown as 6.
            Write_Message_Num(" WARNING, Negative Scale factor number:",
                              s <= 5    ? s
                              : s == 12 ? 6
                                        : s,
                              0.0f, 1);
            Write_Message(
                " Program is fixing SCALE to 1.E-10 and dividing by 2 the multiplier of shifts");
            reset_slot(s, 1.0e-10f,
                       " WARNING, Scale factor <0, fixed to 1.E-10: Multiplier divided by 2");
        }
    } else {
        if (v(phase_slot::Scale) < 0.0f) {
            Write_Message_Num(" WARNING, Negative Scale factor for phase:", phase, 0.0f, 1);
            Write_Message(
                " Program is fixing SCALE to 1.E-10 and dividing by 2 the multiplier of shifts");
            reset_slot(phase_slot::Scale, 1.0e-10f,
                       " WARNING, Scale factor <0, fixed to 1.E-10: Multiplier divided by 2");
        }
        if (uni == 1 && v(phase_slot::ExtTOF) < 0.0f) {
            Write_Message_Num(" WARNING, Negative Extinction for phase:", phase, 0.0f, 1);
            Write_Message(
                " Program is fixing Extinction to 0.0001 and dividing by 2 the multiplier of "
                "shifts");
            reset_slot(phase_slot::ExtTOF, 0.0001f,
                       " WARNING, Extinction <0, fixed to 0.0001: Multiplier divided by 2");
        }
        if (uni == 1 && pb.Iabscor(n) == 4 && v(phase_slot::TOF_Abs1) < 0.0f) {
            Write_Message(
                " WARNING, Absorption parameter < 0, fixed to 0.0001: Multiplier divided by 2");
            reset_slot(phase_slot::TOF_Abs1, 0.0001f,
                       " WARNING, Absorption <0, fixed to 0.0001: Multiplier divided by 2");
        }
        if (v(phase_slot::Pref2) < 0.0f) {
            const char* t =
                " WARNING, Pref. Or. parameter < 0, fixed to 0.0: Multiplier divided by 2";
            Write_Message(t);
            reset_slot(phase_slot::Pref2, 0.0f, t);
        }
        // A negative fraction was set to 0 just above and cannot pass this test as well, so one
        // call halves the multiplier at most once for this slot.
        if (v(phase_slot::Pref2) > 1.0f) {
            const char* t =
                " WARNING, Fraction Pref. Or. parameter > 1, fixed to 1.0: Multiplier divided by 2";
            Write_Message(t);
            reset_slot(phase_slot::Pref2, 1.0f, t);
        }
        if (pb.Nor(n) == 1 && v(phase_slot::Pref1) < 0.0f) {
            const char* t =
                " WARNING, M-D Pref. Or. parameter < 0, fixed to 1.0: Multiplier divided by 2";
            Write_Message(t);
            reset_slot(phase_slot::Pref1, 1.0f, t);
        }
    }

    // Step D: propagation vectors, when they are refined in this pattern. Their standard
    // deviation is that of the parameter itself, whatever the multiplier.
    auto& pfm = Phase_Flags;
    // N_EQ caps the vectors handled, and Write_Profile_Report sizes its spans with the same cap.
    for (int k = 1; k <= std::min(pfm.Nvk(phase), N_EQ); ++k)
        for (int c = 1; c <= 3; ++c) {
            // The components are laid out vector after vector from index 0: component 1 of vector
            // 2 lands at 3 * 1 + 1 - 1 = 3.
            const std::size_t i = static_cast<std::size_t>(3 * (k - 1) + c - 1);
            // Cleared before the test, so that an unrefined component reports no shift instead of
            // one left by another phase.
            st.Kvec_Shift[i] = st.Kvec_Sigma[i] = 0.0f;
            const int num = pfm.Kvec_Numbers(phase, c, k);
            if (!Report_Refined(num)) continue;
            const float m = pfm.Kvec_Codes(phase, c, k);
            const Report_Update up =
                Shift_Report_Value(pfm.Kvec_Values(phase, c, k), m, num, rc.R_pr, st.Out_Of_Limits);
            // The shift is the one applied with the multiplier, but the deviation is recomputed
            // with a multiplier of 1.
            const Report_Update recorded{up.shift, Report_Sigma(num, 1.0f)};
            Store_Report_Value(num, m, pfm.Kvec_Values(phase, c, k), recorded,
                               st.Stored_Param_Flags);
            st.Kvec_Shift[i] = recorded.shift;
            st.Kvec_Sigma[i] = recorded.sigma;
        }

    // Step E: the cell from the refined metric.
    quarnel::Mat<float, 6, 6> M{};
    quarnel::Vec<float, 6> cell{};
    // Gives the cell as lengths and angles. The diagonal of M is used below as standard
    // deviations, not variances: it is stored directly in SVALX and squared where a variance is
    // needed.
    Get_Param_Covariance(n, M, cell, phase);
    // Single-precision values near 90 lie about 7.6e-6 apart, so the tolerance covers two or three
    // rounding steps. Snapping gives right angles, and 120 below, their exact value before the
    // metrics are built from them.
    for (int i = 4; i <= 6; ++i)
        if (std::fabs(cell(i) - 90.0f) <= 2.0e-5f) cell(i) = 90.0f;
    for (int i = 4; i <= 6; ++i)
        if (std::fabs(cell(i) - 120.0f) <= 2.0e-5f) cell(i) = 120.0f;
    auto& pbm = Pattern_Block;
    for (int i = 1; i <= 6; ++i) {
        // The difference must be taken before Saved_Cell is overwritten on the next line. It
        // replaces the shifts that Step A recorded for slots 6 to 11, so the report shows changes
        // of the cell itself.
        st.Slot_Shift[5 + i] = cell(i) - pbm.Saved_Cell(phase, i, n);
        pbm.Saved_Cell(phase, i, n) = cell(i);
        pbm.Phase_Pattern_Cell(phase, i, n) = cell(i);
    }
    const int laue = pf.Laue(phase);
    const bool hexagonal_axes = laue >= 8 && laue <= 12;
    for (int i = 1; i <= 6; ++i) {
        const int num = pp.Phase_Param_Numbers(phase, phase_slot::Cell_A - 1 + i, n);
        if (num <= 0 || num > rc.Num_Refined_Params) continue;
        // On hexagonal axes only a and c are stored as parameter values; b and the angles are not
        // independent there.
        if (hexagonal_axes && i != 1 && i != 3) continue;
        Parameter_Arrays.VALX(num) = cell(i);
        Parameter_Arrays.SVALX(num) = M(i, i);
    }
    const float ca = quarnel::Cos_Deg(cell(4)), cb = quarnel::Cos_Deg(cell(5)),
                cg = quarnel::Cos_Deg(cell(6));
    // The max keeps rounding from putting a negative number under the root. For a = b = 5, c = 10
    // and angles 90, 90, 120 the root is sqrt(1 - 0.25) = 0.866 and the volume about 216.5.
    const float volume =
        cell(1) * cell(2) * cell(3) *
        std::sqrt(std::max(0.0f, 1.0f - ca * ca - cb * cb - cg * cg + 2.0f * ca * cb * cg));
    float rel = 0.0f;
    bool lengths_known = true;
    for (int i = 1; i <= 3; ++i) {
        // Sums the relative variances of the lengths. Three lengths of 10 with deviations of 0.001
        // give 3e-8, which for a volume of 1000 makes a volume variance of 0.03.
        rel += M(i, i) * M(i, i) / (cell(i) * cell(i));
        lengths_known = lengths_known && M(i, i) >= 0.0f;
    }
    // The variances keep the sign of a deviation that is not known (negative), so that those
    // derived from them (the volume's, the weight fractions') are not shown either.
    const float scale_variance = st.Slot_Sigma[1] * st.Slot_Sigma[1];
    pbm.Phase_Volume(1, phase, n) = volume;
    pbm.Phase_Volume(2, phase, n) = (lengths_known ? 1.0f : -1.0f) * rel * volume * volume;
    pbm.Phase_Volume(3, phase, n) = st.Slot_Sigma[1] >= 0.0f ? scale_variance : -scale_variance;

    auto& pfw = Phase_Flags;
    quarnel::Cell_Type& rec = pfw.Phase_Cell(phase);
    // Must come before the copies below, which take the orthogonalisation matrices from rec.
    quarnel::Setup_Cell_Metrics(quarnel::Vec3{{cell(1), cell(2), cell(3)}},
                                quarnel::Vec3{{cell(4), cell(5), cell(6)}}, rec, "A");
    for (int i = 1; i <= 3; ++i) {
        rec.Lengths_Std(i) = M(i, i);
        rec.Angles_Std(i) = hexagonal_axes ? 0.0f : M(3 + i, 3 + i);
    }
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
            pfw.Phase_Cr_Orth(phase, i, j) = rec.Cr_Orth_cel(i, j);
            pfw.Phase_Orth_Cr(phase, i, j) = rec.Orth_Cr_cel(i, j);
            // The swapped indices store the transpose.
            pfw.Phase_Orth_Cr_T(phase, i, j) = rec.Orth_Cr_cel(j, i);
        }
}

}  // namespace engine

namespace engine {

// Alternates updating and writing. The head is written once the slots have their shifts, and the
// body only after the late resets, the propagation vectors and the cell are final. The spans view
// the arrays in Cycle_Report, so the body sees the vector shifts that Finish_Profile_Update fills
// in after the spans were made.
void Write_Profile_Report(int pattern, int phase) {
    auto& st = Cycle_Report;
    // The clamp also keeps a negative count from becoming a huge span length.
    const int nvk = std::clamp(Phase_Flags.Nvk(phase), 0, N_EQ);
    const Profile_Slot_Results results{
        st.Slot_Shift, st.Slot_Sigma,
        std::span<const float>(st.Kvec_Shift.data(), static_cast<std::size_t>(3 * nvk)),
        std::span<const float>(st.Kvec_Sigma.data(), static_cast<std::size_t>(3 * nvk))};
    Update_Profile_Slots(pattern, phase);
    Write_Profile_Head(pattern, phase, st.OUT, st.FINAL, results);
    Finish_Profile_Update(pattern, phase);
    Write_Profile_Body(pattern, phase, st.OUT, st.FINAL, results);
}

}  // namespace engine
