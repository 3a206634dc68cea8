/*
 * Holds the single set of tables, created on the first call of Fitting, and resets the fitting
 * job's part of it.
 */
#include "profiles/tvsk_fitting.h"

namespace tervisk {

Fitting_Tables& Fitting() {
    static Fitting_Tables t;
    return t;
}

void Clear_Fitting_Data() {
    Fitting_Tables& f = Fitting();
    f.Fit_Cycles = 30;
    f.Fit_Range_Low_X = f.Fit_Range_Low_Y = f.Fit_Range_High_X = f.Fit_Range_High_Y = 0.0f;
    f.Fit_Range_Low_Set = f.Fit_Range_High_Set = false;
    f.Fit_Result_Available = false;
    f.Fit_Peaks_Prepared = false;
    f.N_Fit_Peaks = 0;
    for (Fit_Peak_Record& p : f.Fit_Peaks) {
        p = Fit_Peak_Record{};
        p.Label = " ";
        p.Active = 1;
        // Flags count from 1, so the leading 0 is the unused slot and flags 1 to 3 start set.
        p.Flags = {0, 1, 1, 1, 0, 0, 0};
    }
    f.Fit_Dtt1 = 0.0f;
    f.Fit_Global_Params.fill(0.0f);
    f.Fit_Global_Flags.fill(0);
    f.Fit_Asym_Params.fill(0.0f);
    f.Fit_Asym_Flags.fill(0);
}

}  // namespace tervisk
