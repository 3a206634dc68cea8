/*
 * Completes what a phase needs after its profile parameters: Close_Pattern_Block finishes one
 * phase in one pattern, and Read_Propagation_Vectors reads the vectors of the whole phase. The
 * closing step turns the six cell parameters into the coefficients of the squared reciprocal
 * length and stores them in the same slots, so everything that needs the cell runs before that and
 * every length is computed after it. Special reflections are read last and put their parameters
 * behind the phase's other slots. Failures go through the shared error state, which callers test.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string>

#include "crystal/cell_core.h"
#include "crystal/kvector.h"
#include "engine/control/codes.h"
#include "engine/control/constraints.h"
#include "engine/control/phase_atom_reading.h"
#include "engine/control/phase_profile_reading.h"
#include "engine/control/phase_reading.h"
#include "engine/control/phase_records.h"
#include "engine/storage/data_model.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"

namespace engine {

using namespace phase_reading;

namespace {

namespace rt = quarnel::runtime;

// Q(h, k, l) = A h^2 + B k^2 + C l^2 + D k l + E h l + F h k with the coefficients of slots
// 6-11 of the phase in the pattern: the squared reciprocal length of the direction.
float Squared_Reciprocal_Length(int n, int p, float h, float k, float l) {
    // Valid only once Close_Pattern_Block has replaced the cell parameters in these slots. With A
    // = 0.01, B = 0.04 and F = 0, the direction (1 1 0) gives 0.05.
    auto g = [&](int slot) { return Phase_Pattern_Params.Phase_Param_Values(n, slot, p); };
    return g(phase_slot::Cell_A) * h * h + g(phase_slot::Cell_B) * k * k +
           g(phase_slot::Cell_C) * l * l + g(phase_slot::Cell_D) * k * l +
           g(phase_slot::Cell_E) * h * l + g(phase_slot::Cell_F) * h * k;
}

// Keeps the squared length as a fourth component beside the three indices. These vectors have no
// pattern index, so the value stored is that of the pattern closed last.
void Store_Length(Member<float, 2>& vector, int n, int p) {
    vector(n, 4) = Squared_Reciprocal_Length(n, p, vector(n, 1), vector(n, 2), vector(n, 3));
}

void Store_Direction_Length(int n, int p, int d) {
    auto& dir = Pattern_Block.Pref_Directions;
    dir(n, 4, d, p) =
        Squared_Reciprocal_Length(n, p, dir(n, 1, d, p), dir(n, 2, d, p), dir(n, 3, d, p));
}

// The sign of Jbt doesn't matter here.
bool Is_Moment_Phase(int jbt) {
    const int a = std::abs(jbt);
    return a == 1 || a == 5 || a == 10 || a == 15;
}

}  // namespace

// Reads one record per special reflection: four integers and five pairs of value and codeword. A
// count of zero or less reads nothing, and errors are left for the caller to find with Failed().
void Read_Special_Reflections(int n, int p) {
    const int count = Pattern_Block.Nsp_Ref(n, p);
    if (count <= 0) return;
    if (count > Max_Special_Reflections) {
        Set_Error(-2, " Too many special reflections for phase" + rt::Format_Text("(i3)", n) +
                          " in pattern" + rt::Format_Text("(i3)", p) + ":" +
                          rt::Format_Text("(i6)", count) +
                          ", maximum:" + rt::Format_Text("(i4)", Max_Special_Reflections));
        return;
    }
    int before = 0;
    // A negative count of an earlier phase is taken as none, so it can't pull the slots back into
    // those of another phase.
    for (int q = 1; q < n; ++q) before += std::max(Pattern_Block.Nsp_Ref(q, p), 0);
    // The reflection generation finds the parameters of reflection j of this phase at
    // base + 5 (reflections of the earlier phases) + 5 (j - 1) + 1 .. 5.
    const int base = Phase_Flags.Last_Phase_Slot(n);
    // With a base of 30 and 4 reflections in earlier phases, s is 50; reflection 2 of this phase
    // then uses slots 56 to 60. The test that follows makes sure the last of these slots exists
    // before anything is stored.
    const int s = base + 5 * before;
    if (s + 5 * count > MPAR) {
        Set_Error(-2, " Too many special reflections for phase" + rt::Format_Text("(i3)", n) +
                          " in pattern" + rt::Format_Text("(i3)", p) +
                          ": their parameters end at slot" +
                          rt::Format_Text("(i6)", s + 5 * count) +
                          ", maximum:" + rt::Format_Text("(i5)", MPAR));
        return;
    }
    // The base is stored without the share of the earlier phases, because the reflection
    // generation adds that share itself.
    Phase_Flags.Special_Ref_Slot_Base(n) = base;
    auto& table = Pattern_Block.Special_Reflection_Table;
    for (int j = 1; j <= count; ++j) {
        std::array<int, 4> hklk{};
        std::array<float, 10> v{};
        if (!Read_Record("iiiiffffffffff", std::span<int>(hklk), std::span<float>(v))) return;
        // Values and codewords alternate in v, so pair m = 3 is v[4] and v[5]. All five codewords
        // are checked before any part of this reflection is stored.
        for (int m = 1; m <= 5; ++m)
            if (Code_Refused(v[2 * (m - 1) + 1])) return;
        for (int i = 1; i <= 4; ++i) table(i, j, n, p) = hklk[i - 1];
        const int first = s + 5 * (j - 1);
        for (int m = 1; m <= 5; ++m) {
            Phase_Pattern_Params.Phase_Param_Values(n, first + m, p) = v[2 * (m - 1)];
            Phase_Pattern_Params.Phase_Param_Codes(n, first + m, p) = v[2 * (m - 1) + 1];
        }
    }
}

namespace phase_reading {

// Runs once for each reading of the cell: on entry the slots Cell_A to Cell_F hold three lengths
// and three angles, on return the metric coefficients. A second call without reading the cell
// again would take those coefficients for a cell.
bool Close_Pattern_Block(int n, int p) {
    auto value = [&](int slot) -> float& {
        return Phase_Pattern_Params.Phase_Param_Values(n, slot, p);
    };
    for (int k = 1; k <= 6; ++k) Run_Controls.Work_Cell(k) = value(phase_slot::Cell_A - 1 + k);
    // The constraints go first, so that the beta check, the saved cell and the Laue test below all
    // see the constrained cell.
    Constrain_Phase_Cell(n, p);
    {
        const auto& cell = Run_Controls.Work_Cell;
        quarnel::Cell_Type metrics;
        quarnel::Setup_Cell_Metrics(quarnel::Vec3{{cell(1), cell(2), cell(3)}},
                                    quarnel::Vec3{{cell(4), cell(5), cell(6)}}, metrics, "A");
        if (!Betas_Usable(n, metrics)) return false;
    }
    // The cell itself survives only here, since its slots are about to be overwritten.
    for (int k = 1; k <= 6; ++k) Pattern_Block.Saved_Cell(n, k, p) = Run_Controls.Work_Cell(k);
    const int laue = Phase_Flags.Laue(n);
    // Applies to magnetic kinds of phase whose Laue number is outside 8 to 12. If the angles are
    // 90, 90 and 120, with departures adding up to less than 0.001, and the sixth cell parameter
    // has a codeword, the Laue number becomes 10.
    if (Is_Moment_Phase(Phase_Flags.Jbt(n)) && (laue < 8 || laue > 12)) {
        const auto& cell = Run_Controls.Work_Cell;
        const float off =
            std::abs(cell(4) - 90.0f) + std::abs(cell(5) - 90.0f) + std::abs(cell(6) - 120.0f);
        if (off < 0.001f &&
            std::abs(Phase_Pattern_Params.Phase_Param_Codes(n, phase_slot::Cell_F, p)) > 0.5f)
            Phase_Flags.Laue(n) = 10;
    }
    const auto& g = Run_Controls.Work_Metric;
    // From here on the six slots hold the coefficients that Squared_Reciprocal_Length reads, so
    // the Store_ calls can't be moved above these lines.
    value(phase_slot::Cell_A) = g(1, 1);
    value(phase_slot::Cell_B) = g(2, 2);
    value(phase_slot::Cell_C) = g(3, 3);
    value(phase_slot::Cell_D) = g(2, 3);
    value(phase_slot::Cell_E) = g(1, 3);
    value(phase_slot::Cell_F) = g(1, 2);
    Store_Direction_Length(n, p, 1);
    Store_Length(Phase_Flags.Strain_Axial_Vector, n, p);
    Store_Length(Phase_Flags.Platelet_Vector, n, p);
    Store_Length(Phase_Flags.Shift_Axis, n, p);
    const int nor = Pattern_Block.Nor(p);
    // Preferred direction 1 always gets its length; only when Nor is 2 or 3 are the further axes
    // done, at most five.
    if (nor == 2 || nor == 3)
        for (int d = 1; d <= std::min(Pattern_Block.naxes(n, p), 5); ++d)
            Store_Direction_Length(n, p, d);
    Read_Special_Reflections(n, p);
    return !Failed();
}

namespace {

// The chiral fractions of a magnetic phase follow its vectors under "! Chiral fraction + code";
// any other line belongs to the next reader.
bool Read_Chiral_Fractions(int n) {
    std::string line;
    // A failed read here isn't an error, as the fractions are optional: the flag is cleared and so
    // is the error code, or the next reader would stop.
    if (!Read_Plain_Line(line)) {
        Phase_Flags.Chirality_Flag(n) = false;
        quarnel::FindFMT_Error_Code = 0;
        return true;
    }
    if (line.find("Chiral") == std::string::npos) {
        Phase_Flags.Chirality_Flag(n) = false;
        // The line read ahead belongs to the next reader, which would otherwise start one line too
        // late.
        Give_Back_Line();
        return true;
    }
    // One record of value and codeword for each pattern of the job, not one for the phase.
    for (int p = 1; p <= Dimensions.Number_of_Patterns; ++p) {
        std::array<float, 2> value_code{};
        if (!Read_Reals("ff", value_code) || Code_Refused(value_code[1])) return false;
        Phase_Pattern_Params.Phase_Param_Values(n, phase_slot::Chir_frac, p) = value_code[0];
        Phase_Pattern_Params.Phase_Param_Codes(n, phase_slot::Chir_frac, p) = value_code[1];
    }
    return true;
}

}  // namespace

// Each vector takes two records, its components and then their codewords, and is stored only when
// both are accepted. Phases whose Jbt is not 1 in magnitude are finished after that; the rest go
// on to the chirality test.
bool Read_Propagation_Vectors(int n) {
    const int nvk = Phase_Flags.Nvk(n);
    if (nvk <= 0) return true;
    if (nvk > N_EQ) {
        Set_Error(-2, " Too many propagation vectors for phase" + rt::Format_Text("(i3)", n) +
                          ", maximum:" + rt::Format_Text("(i4)", N_EQ));
        return false;
    }
    for (int k = 1; k <= nvk; ++k) {
        std::array<float, 3> v{}, c{};
        if (!Read_Reals("fff", v)) return false;
        if (!Read_Reals("fff", c) || Code_Refused(c[0]) || Code_Refused(c[1]) || Code_Refused(c[2]))
            return false;
        for (int i = 1; i <= 3; ++i) {
            Phase_Flags.Kvec_Values(n, i, k) = v[i - 1];
            Phase_Flags.Kvec_Codes(n, i, k) = c[i - 1];
        }
    }
    if (std::abs(Phase_Flags.Jbt(n)) != 1) return true;
    Phase_Flags.Chirality_Flag(n) = false;
    const std::string lattice(
        std::string_view(Phase_Flags.Phase_SpaceGroup(n).Lattice_Type).substr(0, 1));
    // One vector that is not equivalent to its negative is enough, so the loop stops there. In a
    // primitive lattice (1/2, 0, 0) is equivalent, as twice it is a lattice vector, while (0.3, 0,
    // 0) is not.
    for (int k = 1; k <= nvk && !Phase_Flags.Chirality_Flag(n); ++k) {
        const quarnel::Vec3 kv{{Phase_Flags.Kvec_Values(n, 1, k), Phase_Flags.Kvec_Values(n, 2, k),
                                Phase_Flags.Kvec_Values(n, 3, k)}};
        if (!quarnel::Test_K_Minus_K(kv, lattice)) Phase_Flags.Chirality_Flag(n) = true;
    }
    if (Phase_Flags.Chirality_Flag(n)) {
        if (nvk == 1 && Phase_Flags.Nvk_Sign(n) != "Y") {
            Set_Error(-2,
                      "  K is not equivalent to -K and you have provided only a single vector: "
                      "put Nvk=-1!");
            return false;
        }
        // This may clear the chirality flag again, when no line of chiral fractions follows the
        // vectors.
        if (!Read_Chiral_Fractions(n)) return false;
    }
    // Only an Irf still at 0 becomes -1; other values given for a pattern are kept.
    for (int p = 1; p <= Dimensions.Number_of_Patterns; ++p)
        if (Pattern_Block.Irf(n, p) == 0) Pattern_Block.Irf(n, p) = -1;
    return true;
}

}  // namespace phase_reading

}  // namespace engine
