/*
 * Moves whole configurations between the model and the ranked table SOLUC, draws random ones, and
 * lays out parameter tables as text. Storing keeps one value per searched parameter, that of its
 * first slot. Loading and drawing write through one shared routine, which sets that first slot and
 * shifts the tied ones by the change, so the ties must already hold in the model beforehand. IANA
 * and SHF serve as working storage and are overwritten on the way.
 */
#include "engine/optimisation/configuration_store.h"

#include <algorithm>

#include "engine/io/run_io.h"
#include "engine/optimisation/annealing_tables.h"
#include "engine/storage/data_model.h"
#include "numerics/fixed_text.h"
#include "numerics/random_core.h"
#include "numerics/runtime_format.h"

namespace engine {

namespace {

namespace rt = quarnel::runtime;

int npar() {
    return std::clamp(Run_Controls.Num_Refined_Params, 0, Parameter_Arrays.IANA.extent(1));
}

// The range test comes first so that NUMPAR is never indexed with the number of a slot that
// carries no parameter.
bool searched(int v) {
    return v >= 1 && v <= npar() && Parameter_Arrays.NUMPAR(v) != 0;
}

// The propagation rule: the first slot of n takes value(n), every later one moves by its
// multiplier times the change of the first.
template <class Value>
void propagate(int pat, int ph, int offset, int Nat, bool domains, Value value) {
    auto& pa = Parameter_Arrays;
    // Cleared before each walk, since a mark left from an earlier one would make a first slot be
    // shifted instead of set.
    for (int i = 1; i <= npar(); ++i) pa.IANA(i) = 0;
    auto apply = [&](int n, float& slot, float multiplier) {
        if (!searched(n)) return;
        if (pa.IANA(n) == 0) {
            // Called once per parameter, which matters for a random draw: tied slots must follow a
            // single deviate, not draw their own.
            const float x = value(n);
            pa.SHF(n) = x - slot;
            pa.IANA(n) = 1;
            slot = x;
        } else {
            // If the first slot went from 0.1 to 0.3, SHF is 0.2, and a slot at 0.4 with
            // multiplier 0.5 becomes 0.5.
            slot += multiplier * pa.SHF(n);
        }
    };
    for (int a = offset + 1; a <= offset + Nat; ++a)
        for (int s = 1; s <= NAT_P; ++s)
            apply(Atom_Arrays.xl_Number(a, s), Atom_Arrays.xl(a, s), Atom_Arrays.xl_Code(a, s));
    // A phase number below 1 asks for the atoms alone; pat is not used before this point.
    if (ph < 1) return;
    auto& pp = Phase_Pattern_Params;
    for (int s = 1; s <= MPAR; ++s)
        apply(pp.Phase_Param_Numbers(ph, s, pat), pp.Phase_Param_Values(ph, s, pat),
              pp.Phase_Param_Codes(ph, s, pat));
    if (!domains) return;
    if (Mag_Domain_Set_Record* ds = Phase_Domain_Set(ph))
        for (int d = 1; d <= std::clamp(ds->Domain_Count, 0, Max_Mag_Domains); ++d)
            for (int w = 1; w <= 2; ++w)
                apply(static_cast<int>(ds->Population_Numbers(w, d)), ds->Populations(w, d),
                      ds->Population_Codes(w, d));
}

}  // namespace

void Draw_Random_Configuration(int pat, int ph, int offset, int Nat) {
    const auto& pa = Parameter_Arrays;
    // Limits 2 and 6 with a deviate of 0.25 give 3. Deviates are handed out in slot order, so
    // changing the walk changes the configuration drawn from a given random sequence. Domain
    // populations are left untouched.
    propagate(pat, ph, offset, Nat, false, [&](int n) {
        return pa.VLIM1(n) + (pa.VLIM2(n) - pa.VLIM1(n)) * rt::Uniform_Random();
    });
}

void List_Configuration(int pat, int k, int config, int ph, int offset, int Nat, float cost,
                        int list) {
    auto& pa = Parameter_Arrays;
    const int nsolu = std::clamp(Run_Controls.Nsolu, 0, Stored_Solutions);
    // Rank 1 is written even when no solution is to be kept: the best configuration is loaded
    // from it at the end of a search.
    if (k < 1 || k > std::max(nsolu, 1)) return;
    const int np = npar();
    for (int i = 1; i <= np; ++i) pa.IANA(i) = 0;
    // Runs from the worst rank upwards so that no entry is overwritten before it is copied. With
    // nsolu = 4 and k = 2, rank 3 goes to 4 and 2 to 3, the old rank 4 drops out, and rank 2 is
    // free for the new solution.
    for (int s = nsolu; s >= k + 1; --s) {
        Solution_Costs[s] = Solution_Costs[s - 1];
        for (int i = 1; i <= np; ++i) pa.SOLUC(i, s) = pa.SOLUC(i, s - 1);
    }
    Solution_Costs[k] = cost;
    auto take = [&](int n, float value) {
        // Only the first slot's value is stored; the tied slots are rebuilt from their multipliers
        // on loading.
        if (!searched(n) || pa.IANA(n) != 0) return;
        pa.SOLUC(n, k) = value;
        pa.IANA(n) = 1;
    };
    for (int a = offset + 1; a <= offset + Nat; ++a)
        for (int s = 1; s <= NAT_P; ++s) take(Atom_Arrays.xl_Number(a, s), Atom_Arrays.xl(a, s));
    const auto& pp = Phase_Pattern_Params;
    for (int s = 1; s <= MPAR; ++s)
        take(pp.Phase_Param_Numbers(ph, s, pat), pp.Phase_Param_Values(ph, s, pat));
    if (const Mag_Domain_Set_Record* ds = Phase_Domain_Set(ph))
        for (int d = 1; d <= std::clamp(ds->Domain_Count, 0, Max_Mag_Domains); ++d)
            for (int w = 1; w <= 2; ++w)
                take(static_cast<int>(ds->Population_Numbers(w, d)), ds->Populations(w, d));
    if (list == 0) return;
    if (config != 1) Write_Message_Num(" -> Parameters of configuration no.: ", config, 0.0f, 1);
    for (const std::string& line :
         Parameter_Table_Lines(false, {[&](int m) { return pa.SOLUC(pa.ILI(m), k); }}))
        Write_Message(line);
}

void Load_Configuration(int pat, int ph, int offset, int Nat) {
    propagate(pat, ph, offset, Nat, true, [](int n) { return Parameter_Arrays.SOLUC(n, 1); });
}

void Load_Configuration_Atoms(int s, int offset, int Nat) {
    // Phase 0 ends the walk after the atoms, which makes pattern 1 a mere filler. The rank s
    // indexes SOLUC unchecked, so it has to be one that was stored.
    propagate(1, 0, offset, Nat, false, [s](int n) { return Parameter_Arrays.SOLUC(n, s); });
}

std::vector<std::string> Parameter_Table_Lines(bool names,
                                               const std::vector<std::function<float(int)>>& rows) {
    const auto& pa = Parameter_Arrays;
    const int t = Run_Controls.Nre;
    std::vector<std::string> lines;
    // Each block holds up to eight columns, matching the repeat count of the formats: ten
    // parameters give columns 1 to 8, then 9 and 10.
    for (int g = 0; g <= t / 8; ++g) {
        const int first = 8 * g + 1, last = std::min(t, 8 * g + 8);
        std::string nm = "  ";
        std::vector<int> numbers;
        for (int m = first; m <= last; ++m) {
            nm += " " + quarnel::Padded(pa.NAMPAR(pa.ILI(m)), 8);
            numbers.push_back(pa.ILI(m));
        }
        if (names) lines.push_back(nm);
        // A row's values are a search's (a parameter within limits the user gives, a mean, a
        // sigma, a step): each row is written in one record, a value too wide for its field
        // whole and apart from the one before it.
        lines.push_back(rt::Format_Text_Whole("(2x,8i9)", numbers));
        for (const auto& row : rows) {
            std::vector<float> values;
            for (int m = first; m <= last; ++m) values.push_back(row(m));
            lines.push_back(rt::Format_Text_Whole("(2x,8f9.4)", values));
        }
    }
    return lines;
}

}  // namespace engine
