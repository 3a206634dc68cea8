// Automatic numbering of the decoded codes, rebuilding of codewords, and the phases whose
// structure is not refined.

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <vector>

#include "engine/control/codes.h"
#include "engine/control/codes_items.h"
#include "engine/storage/data_model.h"
#include "numerics/findfmt.h"
#include "numerics/runtime_format.h"

namespace engine {

using namespace codes_detail;

namespace {

// Calls f(value, multiplier, number) in the order of the automatic numbering: the global slots
// pattern by pattern; then for each phase its slots pattern by pattern, its propagation vectors,
// its domain populations and its atoms.
template <class F>
void For_Items_In_Numbering_Order(F&& f) {
    const int nph = Job_Phases();
    const int npat = Job_Patterns();
    auto& G = Global_Params;
    for (int k = 1; k <= npat; ++k)
        for (int s = 1; s <= NGL; ++s)
            f(G.Global_Param_Values(s, k), G.Global_Param_Codes(s, k),
              G.Global_Param_Numbers(s, k));
    auto& P = Phase_Pattern_Params;
    auto& PF = Phase_Flags;
    auto& A = Atom_Arrays;
    bool set_seen[Max_Mag_Domain_Sets + 1] = {};
    for (int p = 1; p <= nph; ++p) {
        for (int k = 1; k <= npat; ++k)
            for (int s = 1; s <= MPAR; ++s)
                f(P.Phase_Param_Values(p, s, k), P.Phase_Param_Codes(p, s, k),
                  P.Phase_Param_Numbers(p, s, k));
        for (int v = 1; v <= Phase_Kvec_Count(p); ++v)
            for (int j = 1; j <= 3; ++j)
                f(PF.Kvec_Values(p, j, v), PF.Kvec_Codes(p, j, v), PF.Kvec_Numbers(p, j, v));
        if (Mag_Domain_Set_Record* set = Phase_Domain_Set(p);
            set != nullptr && !set_seen[PF.Mag_Domain_Set(p)]) {
            set_seen[PF.Mag_Domain_Set(p)] = true;
            for (int d = 1; d <= Domain_Count(*set); ++d)
                for (int i = 1; i <= 2; ++i)
                    f(set->Populations(i, d), set->Population_Codes(i, d),
                      set->Population_Numbers(i, d));
        }
        const int first = Atoms_Before(p) + 1;
        const int last = first + Phase_Atom_Count(p) - 1;
        for (int a = first; a <= last; ++a)
            for (int s = 1; s <= NAT_P; ++s) f(A.xl(a, s), A.xl_Code(a, s), A.xl_Number(a, s));
    }
}

// The parameter number of a cell; the domain populations hold theirs as reals.
template <class Number>
int Number_Of(const Number& n) {
    if constexpr (std::is_floating_point_v<Number>) {
        return static_cast<int>(std::min(std::fabs(n), static_cast<float>(Absurd_Code_Number)));
    } else {
        return n;
    }
}

void Set_Start_Value(int number, float value) {
    auto& valx = Parameter_Arrays.VALX;
    if (valx.allocated() && number >= valx.lbound() && number <= valx.ubound())
        valx(number) = value;
}

void Report_Numbering_Overflow() {
    using quarnel::FindFMT_Messages;
    quarnel::FindFMT_Error_Code = 100;
    FindFMT_Messages.nlines = 2;
    FindFMT_Messages.lines(1) = "   Automatic numbering needs more parameters than allowed";
    FindFMT_Messages.lines(2) = "    The maximum number of parameters is: " +
                                quarnel::runtime::List_Directed_Text(Dimensions.MaxPARAM);
}

}  // namespace

void Auto_Number_Codes(int highest) {
    const int h = std::max(highest, 0);
    // Items per number 1..h, and the numbers that no item holds, in increasing order.
    std::vector<int> count(static_cast<std::size_t>(h) + 1, 0);
    For_Every_Item([&](float&, float&, auto& number) {
        const int n = Number_Of(number);
        if (n >= 1 && n <= h) ++count[n];
    });
    std::vector<int> free_numbers;
    int used = 0;
    for (int j = 1; j <= h; ++j) {
        if (count[j] > 0) {
            ++used;
        } else {
            free_numbers.push_back(j);
        }
    }

    std::size_t next_free = 0;
    int top = h;
    int numbered = 0;
    bool overflow = false;
    For_Items_In_Numbering_Order([&](float& value, float& m, auto& number) {
        if (overflow || !(std::fabs(m) > 0.001f) || number != 0) return;
        const bool reuse = next_free < free_numbers.size();
        const int n = reuse ? free_numbers[next_free] : top + 1;
        // The parameter tables end at MaxPARAM: a number beyond it would index past them.
        if (n > Dimensions.MaxPARAM) {
            overflow = true;
            return;
        }
        if (reuse) {
            ++next_free;
            ++count[n];
        } else {
            top = n;
        }
        if (std::fabs(m) > 1.001f) m = Sign_Of(m) * (std::fabs(m) - 1.0f);
        number = static_cast<std::remove_reference_t<decltype(number)>>(n);
        Set_Start_Value(n, value);
        ++numbered;
    });
    if (overflow) Report_Numbering_Overflow();

    auto& RC = Run_Controls;
    if (next_free >= free_numbers.size()) {
        RC.Num_Refined_Params = top;
        return;
    }
    RC.Num_Refined_Params = used + numbered;
    if (RC.Num_Refined_Params >= h) return;
    // Compaction: the numbers above Num_Refined_Params move, highest first, to the free numbers
    // left, lowest first. Those all lie at or below Num_Refined_Params, so no number moves twice
    // and one pass over the items can apply the whole map.
    std::vector<int> new_number(static_cast<std::size_t>(h) + 1, 0);
    std::size_t f = next_free;
    for (int t = h; t > RC.Num_Refined_Params && f < free_numbers.size(); --t) {
        if (count[t] == 0) continue;
        new_number[t] = free_numbers[f++];
    }
    For_Items_In_Numbering_Order([&](float& value, float& m, auto& number) {
        const int n = Number_Of(number);
        if (n <= RC.Num_Refined_Params || n > h || new_number[n] == 0) return;
        number = static_cast<std::remove_reference_t<decltype(number)>>(new_number[n]);
        if (m > 0.0f) Set_Start_Value(new_number[n], value);
    });
}

void Copy_Atom_Codes() {
    const bool aut = Run_Controls.Aut_Flag;
    For_Every_Item([&](float&, float& code, auto& number) {
        const float n = static_cast<float>(number);
        // Without automatic numbering a fixed item loses its multiplier; with it the multiplier
        // stays, so that the next decoding numbers the item again.
        code = (!aut && n == 0.0f) ? 0.0f : Build_Code(n, code);
    });
    Run_Controls.Codes_Decoded = false;
}

void Flag_Phases_Without_Codes() {
    auto& PF = Phase_Flags;
    auto& A = Atom_Arrays;
    for (int p = 1; p <= Job_Phases(); ++p) {
        bool refined = false;
        const int first = Atoms_Before(p) + 1;
        const int last = first + Phase_Atom_Count(p) - 1;
        for (int s = 1; s <= NAT_P && !refined; ++s)
            for (int a = first; a <= last && !refined; ++a) refined = A.xl_Number(a, s) != 0;
        const int jbt = std::abs(PF.Jbt(p));
        if (!refined && (jbt == 4 || jbt == 6)) {
            const int last_slot = std::min(97 + std::max<int>(PF.Furth(p), 0), MPAR);
            for (int s = 98; s <= last_slot && !refined; ++s)
                refined = Phase_Pattern_Params.Phase_Param_Numbers(p, s, 1) != 0;
        }
        // A logical word of the phase records: true is -1, and its bit 0 is what the
        // structure-factor code tests.
        if (!refined) PF.Phase_Structure_Fixed(p) = -1;
    }
}

}  // namespace engine
