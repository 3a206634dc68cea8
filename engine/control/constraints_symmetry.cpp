// The symmetry constraints of a job, applied once after its control file is read.

#include <cmath>
#include <optional>
#include <string>

#include "engine/control/codes.h"
#include "engine/control/codes_items.h"
#include "engine/control/constraints.h"
#include "engine/control/constraints_detail.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "numerics/findfmt.h"
#include "numerics/fixed_text.h"
#include "numerics/math_core.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"

namespace engine {

using namespace constraints_detail;

namespace {

namespace rt = quarnel::runtime;

// Gives the unit of the listing, or nothing when no unit is free or the file cannot be opened; the
// job then runs on without a listing. An earlier listing of the same name is replaced. The caller
// closes the unit.
std::optional<int> Open_Debug_Listing() {
    const int unit = rt::First_Free_Unit();
    if (unit < 1) return std::nullopt;
    const std::string name = std::string(quarnel::Trimmed(Run_File_Names(0))) + "_debug.inf";
    rt::Open_Options how;
    how.status = rt::File_Status::Replace;
    how.action = rt::File_Action::Write;
    if (rt::Open_Unit(unit, name, how) != rt::IO_OK) return std::nullopt;
    const std::string rule = "    " + std::string(65, '-');
    rt::Write_Line(unit, rule);
    rt::Write_Line(unit, "    Debug symmetry constraints on ZID-file: " +
                             std::string(quarnel::Trimmed(Run_File_Names(0))) + ".zid");
    rt::Write_Line(unit, rule);
    return unit;
}

// A list of propagation vectors that the table of 384 cannot hold, as given or with -k added.
void Report_Too_Many_Vectors(int phase, int count) {
    using quarnel::FindFMT_Messages;
    // The error is only recorded here and the caller carries on; a later phase with too many
    // vectors overwrites the message.
    quarnel::FindFMT_Error_Code = 100;
    FindFMT_Messages.nlines = 1;
    FindFMT_Messages.lines(1) = " Too many propagation vectors in phase: " + std::to_string(phase) +
                                " -> " + std::to_string(count) + " vectors, at most " +
                                std::to_string(N_EQ);
}

// Completes a list of vectors given with a negative Nvk by their opposites -k, which follow the
// same parameters with opposite multipliers.
void Add_Opposite_Vectors(int phase, int& highest, bool number_codes) {
    auto& PF = Phase_Flags;
    const int nvk = PF.Nvk(phase);
    // Tested before anything is written, so a refused list keeps its vectors, codes and count.
    // With room for 384, 192 vectors can be doubled and 193 cannot.
    if (2 * nvk > N_EQ) {
        Report_Too_Many_Vectors(phase, 2 * nvk);
        return;
    }
    for (int i = 1; i <= nvk; ++i) {
        for (int j = 1; j <= 3; ++j) {
            PF.Kvec_Values(phase, j, i + nvk) = -PF.Kvec_Values(phase, j, i);
            float& c = PF.Kvec_Codes(phase, j, i);
            // A non-zero code without a number gets its own new one, component by component, and
            // keeps its multiplier: with highest at 11, a code of 0.5 becomes 120.5 and its
            // opposite -120.5. A zero code stays zero, hence fixed.
            if (number_codes && Has_No_Number(c) && std::fabs(c) > 1.0e-4f) {
                ++highest;
                c = codes_detail::Sign_Of(c) * (std::fabs(c) + 10.0f * static_cast<float>(highest));
            }
            // Copied after the numbering, so that both vectors carry the same parameter number.
            PF.Kvec_Codes(phase, j, i + nvk) = -c;
        }
    }
    // Nvk_Sign is left as it was, so a second call for the same phase would double the list again.
    PF.Nvk(phase) = 2 * nvk;
}

void Phase_Lines(int unit, int phase, int highest) {
    const quarnel::SpaceGroup_Record& spg = Phase_Flags.Phase_SpaceGroup(phase);
    rt::Write_Line(unit, "");
    rt::Write_Line(unit, "");
    rt::Write_Line(unit, rt::Format_Text("(a,i4,4x,a20)",
                                         std::string_view("    Space Group        of phase: "),
                                         phase, spg.HM_Symbol));
    rt::Write_Line(
        unit, rt::Format_Text("(a,i4,a,i3)", std::string_view("    Space Group number of phase: "),
                              phase, std::string_view(" -> "), spg.Number));
    rt::Write_Line(unit,
                   rt::Format_Text("(a,a16)", std::string_view("    Hall Symbol of Space Group : "),
                                   spg.Hall_Symbol));
    rt::Write_Line(
        unit, rt::Format_Text("(a,i4)", std::string_view("    Maximum_Lcode before CELL_const: "),
                              highest));
}

// CELL_const: the six cell codes of the phase in every pattern, after the VARY and FIX cell
// directives, numbered and tied by the Laue class.
void Constrain_Cell_Codes(int phase, const Phase_Directives& d, int& highest) {
    const int laue = Phase_Flags.Laue(phase);
    const char axis = Unique_Axis(Phase_Flags.Phase_SpaceGroup(phase).Setting_Choice);
    auto& codes = Phase_Pattern_Params.Phase_Param_Codes;
    for (int k = 1; k <= codes_detail::Job_Patterns(); ++k) {
        // Pointers into the stored codes, in the order that Tie_Cell_Codes expects; each change
        // below is made in place.
        float* const cell[6] = {
            &codes(phase, phase_slot::Cell_A, k), &codes(phase, phase_slot::Cell_B, k),
            &codes(phase, phase_slot::Cell_C, k), &codes(phase, phase_slot::Cell_D, k),
            &codes(phase, phase_slot::Cell_E, k), &codes(phase, phase_slot::Cell_F, k)};
        // VARY only marks unset codes with 1 and leaves the others alone. FIX comes second, so it
        // wins when both are given.
        if (d.Vary_Cell)
            for (float* c : cell)
                if (Is_Unset(*c)) *c = 1.0f;
        if (d.Fix_Cell)
            for (float* c : cell) *c = 0.0f;
        // Numbered before the tie, which copies the code of a to the equal axes. In class 4 with
        // highest at 7 and a = 1, a becomes 81, b takes 81 too and highest ends at 8. Patterns
        // whose codes have no number each get their own.
        if (Has_No_Number(*cell[0]) && std::fabs(*cell[0]) >= 0.01f)
            *cell[0] = Allot_Number(highest);
        // In the rhombohedral classes alpha is a second free parameter, and the tie hands its code
        // on to beta and gamma.
        if ((laue == 6 || laue == 7) && Has_No_Number(*cell[3]) && std::fabs(*cell[3]) >= 0.01f)
            *cell[3] = Allot_Number(highest);
        Tie_Cell_Codes(laue, axis, cell);
    }
}

}  // namespace

void Set_Symmetry_Constraints(bool debug) {
    auto& RC = Run_Controls;
    auto& PF = Phase_Flags;
    int highest = 0;
    // New numbers are allotted upwards from this value, so it must be known before any phase is
    // treated.
    Max_Codeword_Parameter(highest);
    RC.Highest_Param_Number = highest;
    // This tolerance is shared state that stays in force until the reset at the end; a return in
    // between would leave it changed.
    quarnel::Set_Math_Tolerance(0.001f);
    const std::optional<int> listing = debug ? Open_Debug_Listing() : std::nullopt;
    const bool constrain = RC.Aut_Flag && RC.Cry != 3;

    for (int p = 1; p <= codes_detail::Job_Phases(); ++p) {
        // A reference, not a copy: Build_Phase_Directives raises the same counter for its SAME
        // pairs, and a copy would hand out those numbers twice.
        int& h = RC.Highest_Param_Number;
        if (PF.Nvk(p) > N_EQ) {
            Report_Too_Many_Vectors(p, PF.Nvk(p));
        } else if (quarnel::Trimmed(PF.Nvk_Sign(p)) == "Y") {
            Add_Opposite_Vectors(p, h, RC.Aut_Flag);
        }
        if (listing) Phase_Lines(*listing, p, h);
        // Done for every phase, even when no constraints are applied; DLIM lines of the COMMANDS
        // block are handled in Build_Phase_Directives and so need them.
        Apply_Dlim_Directives(p, PF.Phase_Name(p));
        if (!constrain) continue;

        // Call once per phase: it takes numbers for the SAME pairs and blanks the minus signs in
        // their stored lines.
        const Phase_Directives directives = Build_Phase_Directives(p);
        if (listing) {
            if (directives.Vary_Xyz)
                Listing_Line(listing, rt::Format_Text("(a,f8.4)",
                                                      std::string_view("    Multiplier for xyz: "),
                                                      directives.Xyz_Multiplier));
            if (directives.Vary_B)
                Listing_Line(listing, rt::Format_Text("(a,f8.4)",
                                                      std::string_view("    Multiplier for   b: "),
                                                      directives.B_Multiplier));
        }
        Constrain_Cell_Codes(p, directives, h);
        if (listing)
            Listing_Line(
                listing,
                rt::Format_Text("(a,i4)", std::string_view("    Maximum_Lcode  after CELL_const: "),
                                h));
        // Atom codes are constrained for these kinds of phase only, whatever the sign of Jbt: -6
        // counts as 6.
        const int jbt = std::abs(PF.Jbt(p));
        if (jbt == 0 || jbt == 6 || jbt == 10) {
            Constrain_Phase_Atoms(p, directives, listing);
            if (listing)
                Listing_Line(listing,
                             rt::Format_Text(
                                 "(a,i4)",
                                 std::string_view(
                                     "    Maximum_Lcode after Get_atompos_ctr/get_atombet_ctr: "),
                                 h));
        }
    }
    quarnel::Reset_Math_Tolerance();
    if (listing) rt::Close_Unit(*listing);
}

}  // namespace engine
