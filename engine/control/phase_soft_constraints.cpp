/*
 * Reads the soft distance, angle and moment constraints of one phase into the Soft_Constraints
 * tables. Each reader tests its count against the table size before it stores anything, then takes
 * one record per constraint and gives up at the first that cannot be read, which also ends the
 * reading of the kinds after it. Distance and angle records name their atoms, and the names become
 * atom numbers once all records of the kind are stored. The atoms of the phase must therefore be
 * in place beforehand.
 */
#include <array>
#include <span>
#include <string>

#include "engine/control/phase_atom_reading.h"
#include "engine/control/phase_reading.h"
#include "engine/control/phase_records.h"
#include "engine/storage/data_model.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"

namespace engine {

using namespace phase_reading;

namespace {

auto& SC = Soft_Constraints;

// A count of constraints of one kind must fit the table of NCONST entries.
bool Check_Count(int n, int count, std::string_view kind) {
    // A count of zero or less passes too, and the reading loops then make no turn.
    if (count <= NCONST) return true;
    Set_Error(-2, " Too many soft " + std::string(kind) + " constraints for phase" +
                      quarnel::runtime::Format_Text("(i3)", n) + ":" +
                      quarnel::runtime::Format_Text("(i6)", count) +
                      ", maximum:" + quarnel::runtime::Format_Text("(i4)", NCONST));
    return false;
}

// A 4-character name equals a 6-character label only when the label's fifth and sixth
// characters are blanks: atoms with longer labels cannot be named here.
bool Names_Atom(const std::string& name, int atom) {
    return quarnel::Padded(name, 6) == quarnel::Padded(Atom_Arrays.Atom_Label(atom), 6);
}

// Gives each of the `names` atom names of constraints 1..count the number of the first atom of
// phase n that carries it; a name that matches no atom keeps its stored number.
void Resolve_Names(int n, int count, int names, Member<std::string, 3>& name_table,
                   Member<std::int32_t, 3>& atom_table) {
    // Atoms of all phases share one numbering: with Atoms_Before(n) = 10 and Nat(n) = 4 the search
    // covers atoms 11 to 14.
    const int first = Atoms_Before(n) + 1;
    const int last = Atoms_Before(n) + Phase_Flags.Nat(n);
    for (int k = 1; k <= count; ++k) {
        for (int j = 1; j <= names; ++j) {
            for (int atom = first; atom <= last; ++atom) {
                if (Names_Atom(name_table(n, k, j), atom)) {
                    atom_table(n, k, j) = atom;
                    break;
                }
            }
        }
    }
}

bool Read_Distance_Constraints(int n) {
    const int count = Phase_Flags.Dis(n);
    if (!Check_Count(n, count, "distance")) return false;
    for (int k = 1; k <= count; ++k) {
        std::string first, second;
        int itnum = 0;
        std::array<float, 5> v{};
        // The five reals are the three translation components, then the value, then its sigma.
        if (!Read_Record("44ifffff", first, second, itnum, std::span<float>(v))) return false;
        SC.Dist_Atom_Names(n, k, 1) = first;
        SC.Dist_Atom_Names(n, k, 2) = second;
        SC.Dist_ITnum(n, k) = itnum;
        for (int i = 1; i <= 3; ++i) SC.Dist_Translation(n, k, i) = v[i - 1];
        SC.Dist_Value(n, k) = v[3];
        // A sigma below the threshold, zero and negative ones included, is replaced by a larger
        // one: 0 becomes 1.0e-5, while 1.0e-7 is kept as read.
        SC.Dist_Sigma(n, k) = v[4] < 1.0e-8f ? 1.0e-5f : v[4];
    }
    Resolve_Names(n, count, 2, SC.Dist_Atom_Names, SC.Dist_Atoms);
    return true;
}

bool Read_Angle_Constraints(int n) {
    const int count = Phase_Flags.Ang(n);
    if (!Check_Count(n, count, "angle")) return false;
    for (int k = 1; k <= count; ++k) {
        std::array<std::string, 3> names;
        std::array<int, 2> itnum{};
        std::array<float, 8> v{};
        if (!Read_Record("444iiffffffff", names[0], names[1], names[2], std::span<int>(itnum),
                         std::span<float>(v)))
            return false;
        for (int j = 1; j <= 3; ++j) SC.Angle_Atom_Names(n, k, j) = names[j - 1];
        for (int j = 1; j <= 2; ++j) {
            SC.Angle_ITnum(n, k, j) = itnum[j - 1];
            // The translations of both atoms lie one after the other: j = 1 takes v[0] to v[2], j
            // = 2 takes v[3] to v[5], which leaves v[6] for the angle and v[7] for its sigma.
            for (int i = 1; i <= 3; ++i) SC.Angle_Translation(n, k, i, j) = v[3 * (j - 1) + i - 1];
        }
        SC.Angle_Value(n, k) = v[6];
        SC.Angle_Sigma(n, k) = v[7] < 1.0e-7f ? 1.0e-4f : v[7];
    }
    Resolve_Names(n, count, 3, SC.Angle_Atom_Names, SC.Angle_Atoms);
    return true;
}

// These records carry an identifier instead of atom names, so no name lookup follows the loop.
bool Read_Moment_Constraints(int n) {
    const int count = Phase_Flags.Soft_Moment_Count(n);
    if (!Check_Count(n, count, "moment")) return false;
    for (int k = 1; k <= count; ++k) {
        std::string id;
        std::array<float, 2> v{};
        if (!Read_Record("2ff", id, std::span<float>(v))) return false;
        SC.Moment_Id(n, k) = id;
        SC.Moment_Value(n, k) = v[0];
        SC.Moment_Sigma(n, k) = v[1];
    }
    return true;
}

}  // namespace

// The order of the calls is the order in which the records stand in the input.
void Read_Soft_Constraints(int n) {
    if (!Read_Distance_Constraints(n)) return;
    if (!Read_Angle_Constraints(n)) return;
    Read_Moment_Constraints(n);
}

}  // namespace engine
