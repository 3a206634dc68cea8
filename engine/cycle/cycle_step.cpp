/*
 * Runs the end of a cycle in a fixed order: phases, then pattern globals, then R-factors and
 * filtered backgrounds. Each update comes before the report section that prints it. Cycle_Report
 * carries the state between the steps, and Begin_Cycle_Report must come first because the code
 * after it reads its flags.
 */
#include "engine/cycle/cycle_step.h"

#include <algorithm>
#include <cmath>

#include "engine/cycle/rfactors_bragg.h"
#include "engine/reports/cycle_report.h"
#include "engine/storage/data_model.h"
#include "engine/sums/background_fourier.h"

namespace engine {

void Write_Cycle_Report(int cycle, int status) {
    const auto& st = Cycle_Report;
    const auto& rc = Run_Controls;
    const auto& pb = Pattern_Block;
    const auto& pf = Phase_Flags;
    const int patterns = Dimensions.Number_of_Patterns;

    Begin_Cycle_Report(cycle, status);
    if (st.FINAL && Before_Final_Report != nullptr) Before_Final_Report(rc.Num_Refined_Params);
    int offset = 0;
    for (int u = 1; u <= pf.Nph; ++u) {
        if (!pf.Phase_Out_Of_Refinement(u)) {
            Update_Atom_Slots(u, offset);
            Write_Phase_Report(u, offset);
            for (int k = 1; k <= patterns; ++k)
                if (pb.Pattern_Flags(k) != 0 && pb.Phase_Contribution(u, k) == 1)
                    Write_Profile_Report(k, u);
        }
        // Skipped phases count too, because their atoms still occupy rows of the shared table.
        offset += pf.Nat(u);
    }
    for (int p = 1; p <= patterns; ++p)
        if (pb.Pattern_Flags(p) != 0 && (!pb.Int_Flag(p) || pb.Uni(p) == 10)) {
            Update_Pattern_Global_Slots(p);
            Report_Pattern_Globals(p, cycle);
        }
    End_Cycle_Report();

    if (!(rc.Opt_Flag && !st.Last_Phase_Profile_Matching))
        Calc_Bragg_R_Factors(st.OUT ? 1 : 0, cycle);
    if (rc.Cry == 0)
        for (int p = 1; p <= patterns; ++p) {
            const bool fourier = pb.Nba(p) == 2 && pb.Nba_Sign(p) == -1;
            if (pb.Pattern_Flags(p) == 0 || pb.Int_Flag(p) || !fourier) continue;
            // Computed in 64 bits so that the product cannot overflow before the clamp; a window
            // of 50 and 1000 points give 4200.
            const long long window = std::llround(pb.Fourier_Filtering_Window(p));
            const long long size = 4 * (window + pb.NPTS(p));
            Calc_Fourier_Background(p, static_cast<int>(std::clamp(size, 0LL, 1LL << 30)));
        }
}

}  // namespace engine
