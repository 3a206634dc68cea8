// What either search refuses before it starts: settings it cannot run with, limits it cannot
// draw from, parameters that no slot of a searched phase carries, phase kinds it cannot cost.
// Each stops the run with a message naming the fault, so that a search never divides by zero,
// loops without end or moves a value nowhere.

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/io/run_io.h"
#include "engine/optimisation/annealing_cost.h"
#include "engine/optimisation/configuration_store.h"
#include "engine/optimisation/global_search.h"
#include "engine/storage/data_model.h"
#include "numerics/runtime_format.h"

namespace engine {

namespace {

namespace rt = quarnel::runtime;

[[noreturn]] void refuse(const std::string& text) {
    Show_Stop_Warning(text, 1);
    throw Run_Stop(text);
}

bool carried_by_phase(int pat, int ph, int offset, int v) {
    for (int a = offset + 1; a <= offset + Phase_Flags.Nat(ph); ++a)
        for (int s = 1; s <= NAT_P; ++s)
            if (Atom_Arrays.xl_Number(a, s) == v) return true;
    for (int s = 1; s <= MPAR; ++s)
        if (Phase_Pattern_Params.Phase_Param_Numbers(ph, s, pat) == v) return true;
    if (const Mag_Domain_Set_Record* ds = Phase_Domain_Set(ph))
        for (int d = 1; d <= std::clamp(ds->Domain_Count, 0, Max_Mag_Domains); ++d)
            for (int w = 1; w <= 2; ++w)
                if (static_cast<int>(ds->Population_Numbers(w, d)) == v) return true;
    return false;
}

}  // namespace

void Check_Search_Settings(int pat, bool annealing) {
    const auto& rc = Run_Controls;
    const auto& pa = Parameter_Arrays;
    if (rc.Nsolu > Stored_Solutions)
        refuse(" The number of solutions to keep (Nsolu =" + rt::Format_Text("(i4)", rc.Nsolu) +
               ") is above 10, the size of the store of configurations");
    if (rc.Nre < 1) refuse(" The limits list is empty: the search has no parameter to vary (Nre = 0)");
    if (annealing) {
        if (!(rc.T_ini > 0.0f))
            refuse(" The initial temperature of the annealing (T_ini) must be above 0");
        if (!(rc.Anneal > 0.0f && rc.Anneal < 1.0f))
            refuse(" The annealing factor (Anneal) must lie between 0 and 1");
        if (rc.NCyclM <= rc.NumThCyc)
            refuse(" The cycles per temperature (NCyclM =" + rt::Format_Text("(i6)", rc.NCyclM) +
                   ") must exceed the thermalisation cycles (NumThCyc =" +
                   rt::Format_Text("(i6)", rc.NumThCyc) + ")");
    }
    for (int m = 1; m <= rc.Nre; ++m) {
        const int v = pa.ILI(m);
        const std::string line = " Limits line" + rt::Format_Text("(i4)", m) + ", parameter" +
                                 rt::Format_Text("(i5)", v) + ": ";
        if (pa.VLIM1(v) > pa.VLIM2(v))
            refuse(line + "the lower limit is above the upper limit");
        if (!(pa.VLIM2(v) > pa.VLIM1(v)) && !(annealing && pa.VX(m) > 0.01f))
            refuse(line + "the limits leave no range to search");
        if (annealing && (rc.NAlgor != 0 || pa.VX(m) > 0.01f) && !(pa.DVX(m) > 0.0f))
            refuse(line + "the step is zero");
        bool found = false;
        int offset = 0;
        for (int ph = 1; ph <= Phase_Flags.Nph; offset += Phase_Flags.Nat(ph), ++ph)
            if (std::abs(Pattern_Block.Irf(ph, pat)) == 4 && carried_by_phase(pat, ph, offset, v))
                found = true;
        if (!found)
            refuse(line + "no searched phase of the job carries this parameter");
    }
    for (int ph = 1; ph <= Phase_Flags.Nph; ++ph) {
        if (std::abs(Pattern_Block.Irf(ph, pat)) != 4) continue;
        const char* why = "";
        // The Monte Carlo search rates rigid groups through the refinement's own routine.
        if (!annealing && Phase_Flags.Jbt(ph) == 4) continue;
        if (!Search_Can_Cost_Phase(ph, why))
            refuse(std::string(why) + rt::Format_Text("(a,i3)", " (phase", ph) + ")");
    }
}

}  // namespace engine
