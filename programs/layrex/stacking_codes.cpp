// Refinement codes of the stacking-fault input: a code 10 p + m gives parameter p with
// multiplier m. The numbering gives codes without a number one of their own and closes the
// gaps, so that the parameters run from 1 to N; the list of refined quantities follows from it.
#include <algorithm>
#include <cmath>
#include <vector>

#include "numerics/runtime_format.h"
#include "stacking_input.h"

namespace layrex {

namespace rt = quarnel::runtime;

namespace {

// Points into Refinement_Tables, so a write through an entry changes the model's codes directly.
struct Code_Entry {
    float* code;
    short* param;
};

// Every code in traversal order: the global slots, the atoms (layer by layer, five each), the
// transitions (preceding type, then following type, ten each).
std::vector<Code_Entry> Code_Entries() {
    // This order also decides which codes get the lower new numbers in Assign_Parameter_Numbers.
    auto& S = Stacking_Model;
    auto& T = Refinement_Tables;
    std::vector<Code_Entry> entries;
    for (int s = 1; s <= T.N_Global; ++s)
        entries.push_back({&T.Global_Code(s), &T.Global_Param(s)});
    for (int l = 1; l <= S.N_Distinct_Layers; ++l)
        for (int a = 1; a <= S.Layer_Atoms(l); ++a)
            for (int t = 1; t <= 5; ++t)
                entries.push_back({&T.Atom_Code(t, a, l), &T.Atom_Param(t, a, l)});
    for (int p = 1; p <= S.N_Layer_Types; ++p)
        for (int q = 1; q <= S.N_Layer_Types; ++q)
            for (int t = 1; t <= 10; ++t)
                entries.push_back({&T.Trans_Code(t, q, p), &T.Trans_Param(t, q, p)});
    return entries;
}

// Atom numbers above 99 keep all their digits.
std::string Two_Digits(int n) {
    return n < 100 ? rt::Format_Text("(i2.2)", n) : std::to_string(n);
}

// The positions must follow the item index t of the atom and transition tables, since names are
// looked up with t - 1.
const char* const Atom_Items[5] = {"pos_x", "pos_y", "pos_z", "Biso", "Occ"};
const char* const Transition_Items[10] = {"alpha", "tx",    "ty",    "tz",    "FW_11",
                                          "FW_22", "FW_33", "FW_12", "FW_31", "FW_23"};

}  // namespace

// Returns the largest number found. The sign stays with the multiplier: 21 becomes parameter 2
// with 1, and -35 becomes parameter 3 with -5. A code below 10 in size gets parameter 0 and is
// left as it is. A second run without restoring would wipe the numbers, as only the multipliers
// are left to split.
int Split_Refinement_Codes() {
    int P = 0;
    for (const auto& e : Code_Entries()) {
        const float c = *e.code;
        const int p = static_cast<int>(std::abs(c) / 10.0f);
        *e.param = static_cast<short>(p);
        const float s = c >= 0.0f ? 1.0f : -1.0f;
        *e.code = s * (std::abs(c) - 10.0f * static_cast<float>(p));
        P = std::max(P, p);
    }
    return P;
}

// Takes the largest written number in count and returns the final one there. Example: numbers 1
// and 4 are in use and one code of 1.0 has none. The gaps are 2 and 3; the new code takes 2, three
// numbers remain, and 4 moves down to 3, so count becomes 3.
void Assign_Parameter_Numbers(int& count) {
    const auto entries = Code_Entries();
    const int P = count;
    std::vector<int> carriers(static_cast<std::size_t>(P) + 1, 0);
    for (const auto& e : entries)
        if (*e.param > 0) ++carriers[static_cast<std::size_t>(*e.param)];
    std::vector<int> free_numbers;
    int used = 0;
    for (int h = 1; h <= P; ++h) {
        if (carriers[static_cast<std::size_t>(h)] == 0) {
            free_numbers.push_back(h);
        } else {
            ++used;
        }
    }

    std::size_t taken = 0;
    int numbered = 0;
    int beyond = P;  // the numbers given past the largest one written
    for (const auto& e : entries) {
        if (*e.param != 0) continue;
        float m = *e.code;
        // A multiplier this small means that the quantity is not refined, so it gets no number.
        if (std::abs(m) <= 0.001f) continue;
        const float s = m >= 0.0f ? 1.0f : -1.0f;
        // An unnumbered code above 1 in size carries its multiplier on top of 1: 1.5 becomes 0.5
        // and -1.25 becomes -0.25, while 1.0 stays 1.0.
        if (std::abs(m) > 1.001f) m = s * (std::abs(m) - 1.0f);
        *e.code = m;
        *e.param =
            static_cast<short>(taken < free_numbers.size() ? free_numbers[taken++] : ++beyond);
        ++numbered;
    }

    int N = 0;
    const std::size_t remaining = free_numbers.size() - taken;
    if (remaining > 0) {
        N = used + numbered;
        // Gaps are left, so the highest numbers move into the lowest gaps. All quantities sharing
        // a number move together, which keeps their tie, and a number nobody carries uses up no
        // gap.
        for (int t = P; t > N && taken < free_numbers.size(); --t) {
            bool carried = false;
            for (const auto& e : entries)
                if (*e.param == t) {
                    *e.param = static_cast<short>(free_numbers[taken]);
                    carried = true;
                }
            if (carried) ++taken;
        }
    } else {
        N = std::max(P, beyond);
    }
    count = N;
}

int Number_Refinement_Codes() {
    // All codes are tested before the first is changed, so after -1 the tables are as they were.
    // The test must come before the split, which narrows numbers to short; its negated form also
    // refuses a code that is not a number.
    for (const auto& e : Code_Entries()) {
        if (!(std::abs(*e.code) < 10.0f * (quarnel::LM_Max_Params + 1))) {
            Set_Input_Error("ERROR: a refinement code gives a parameter number above 3000", 0);
            return -1;
        }
    }
    int count = Split_Refinement_Codes();
    Assign_Parameter_Numbers(count);
    return count;
}

// Reverses the split with the numbers as they now stand: parameter 3 with multiplier -0.5 becomes
// -30.5. Gaps closed in between therefore show in the restored codes.
void Restore_Refinement_Codes() {
    for (const auto& e : Code_Entries()) {
        const float m = *e.code;
        const float s = m < 0.0f ? -1.0f : 1.0f;
        *e.code = s * (10.0f * static_cast<float>(*e.param) + std::abs(m));
    }
}

// Lists the quantities by parameter number, and within one number globals, then atoms, then
// transitions. Tied quantities get a row each with the same p.
bool Build_Refined_List(int n) {
    auto& S = Stacking_Model;
    auto& T = Refinement_Tables;
    int count = 0;
    bool full = false;
    Refined_Target.clear();
    auto append = [&](float value, int p, float mult, const std::string& name,
                      const Refined_Target_Record& target) {
        if (count >= Max_Refined) {
            full = true;
            return;
        }
        ++count;
        // Targets count from 0 and the other lists from 1, so row count belongs to
        // Refined_Target[count - 1].
        Refined_Target.push_back(target);
        S.Refined_Value(count) = value;
        S.Refined_Param(count) = p;
        S.Refined_Mult(count) = mult;
        Refined_Name(count) = name;
        // For tied quantities the last one appended gives the parameter its value and name.
        S.Param_Value(p) = value;
        LM_State_Data.name(p) = name;
    };
    const int K = S.N_Cheb_Coeffs;
    for (int p = 1; p <= n && !full; ++p) {
        for (int s = 1; s <= T.N_Global; ++s) {
            if (T.Global_Param(s) != p) continue;
            std::string name;
            // Slots run through the 17 fixed names, the K Chebyshev coefficients and then the
            // background scales: with K = 6, slot 18 is ChebCoeff_01 and slot 24 is Bkg_Scale_01.
            if (s <= 17) {
                name = Global_Slot_Names[s - 1];
            } else if (s <= 17 + K) {
                name = "ChebCoeff_" + Two_Digits(s - 17);
            } else {
                name = "Bkg_Scale_" + Two_Digits(s - 17 - K);
            }
            Refined_Target_Record target;
            target.slot = s;
            append(T.Global_Value(s), p, T.Global_Code(s), name, target);
        }
        for (int l = 1; l <= S.N_Distinct_Layers; ++l)
            for (int a = 1; a <= S.Layer_Atoms(l); ++a)
                for (int t = 1; t <= 5; ++t)
                    if (T.Atom_Param(t, a, l) == p) {
                        Refined_Target_Record target;
                        target.kind = Refined_Target_Record::Atom;
                        target.item = t, target.atom = a, target.layer = l;
                        // Atom number, then layer: x of atom 3 in layer 2 is pos_x0302.
                        append(T.Atom_Value(t, a, l), p, T.Atom_Code(t, a, l),
                               Atom_Items[t - 1] + Two_Digits(a) + Two_Digits(l), target);
                    }
        for (int j = 1; j <= S.N_Layer_Types; ++j)
            for (int i = 1; i <= S.N_Layer_Types; ++i)
                for (int t = 1; t <= 10; ++t)
                    if (T.Trans_Param(t, i, j) == p) {
                        Refined_Target_Record target;
                        target.kind = Refined_Target_Record::Transition;
                        target.item = t, target.following = i, target.preceding = j;
                        // The name puts the preceding layer first although the tables index the
                        // following one first: tx from layer 1 to 2 is tx0102.
                        append(T.Trans_Value(t, i, j), p, T.Trans_Code(t, i, j),
                               Transition_Items[t - 1] + Two_Digits(j) + Two_Digits(i), target);
                    }
    }
    // N_Refined keeps its former value here, though the first rows are already overwritten.
    if (full) {
        Set_Input_Error("ERROR: more than 300 refined quantities", 0);
        return false;
    }
    S.N_Refined = count;
    return true;
}

}  // namespace layrex
