/*
 * Turns menu commands into the state of the three click modes and passes each mouse click to the
 * picker of the mode in use. Calculation_Mode_Command sets the shared switches, the mode number
 * and the status text; Calculation_Mode_Click later reads the same switches, so a command takes
 * effect on the clicks that follow it.
 */
#include "fitting/tvsk_calc_modes.h"

#include "base/tvsk_shell.h"
#include "fitting/tvsk_peak_fit.h"
#include "fitting/tvsk_picks.h"
#include "messages/messages_window.h"
#include "plot/tvsk_graphics.h"
#include "profiles/tvsk_fitting.h"
#include "profiles/tvsk_store.h"
#include "profiles/tvsk_xspace.h"

namespace tervisk {

Calculation_Switches& Calc_Switches() {
    static Calculation_Switches s;
    return s;
}

bool Calculation_Mode_Command(int command) {
    Calculation_Switches& c = Calc_Switches();
    // The way out of all three modes. Fitting leaves with true, peak detection and background with
    // false, and the value goes straight to Set_Mode_Single.
    const auto disable = [](bool keep_fitting) {
        Set_Calculation_Mode(0);
        Set_Mode_Single(keep_fitting);
        Shell_Set_Status(1, "");
        Redraw_Graph();
    };
    switch (command) {
        case 40095:
            // Only the first Enable clears the fitting data. The flag is not lowered in this
            // function, so fitting can be disabled and enabled again without this command clearing
            // it a second time.
            if (!c.Fitting_Enabled_Before) Clear_Fitting_Data();
            c.Fitting_Enabled_Before = true;
            Set_Calculation_Mode(1);
            Shell_Set_Status(1, "Select the range for fitting procedure on two Background points");
            Redraw_Graph();
            return true;
        case 40099:
            if (Shell_Checked(40194)) Shell_Set_Checked(40194, false);
            // Both flags fall before disable redraws the graph, so the redraw already finds no fit
            // result and no loaded PRF.
            Fitting().Fit_Result_Available = false;
            Store().PRF_Loaded = false;
            quarnel::Close_Info_Window();
            disable(true);
            return true;
        case 40096:
            // The mode starts with neither switch on; 40093 or 40094 then chooses one.
            c.Peak_Insert = c.Peak_Delete = false;
            Set_Calculation_Mode(2);
            Shell_Set_Status(1, "Peaks allocation: ");
            Redraw_Graph();
            return true;
        case 40138:
            c.Background_Insert = c.Background_Delete = false;
            Set_Calculation_Mode(3);
            Shell_Set_Status(1, "Background allocation: ");
            Redraw_Graph();
            return true;
        case 40097:
        case 40139:
            disable(false);
            return true;
        case 40093:
            // Insert and delete exclude each other, so each of these commands lowers the other
            // switch as it raises its own.
            c.Peak_Insert = true, c.Peak_Delete = false;
            Shell_Set_Status(1, "Peaks allocation: Insert peak");
            return true;
        case 40094:
            c.Peak_Delete = true, c.Peak_Insert = false;
            Shell_Set_Status(1, "Peaks allocation: Delete peak");
            return true;
        case 40144:
            c.Background_Insert = true, c.Background_Delete = false;
            Shell_Set_Status(1, "Background allocation: Insert point");
            return true;
        case 40145:
            c.Background_Delete = true, c.Background_Insert = false;
            Shell_Set_Status(1, "Background allocation: Delete point");
            return true;
        default:
            return false;
    }
}

void Calculation_Mode_Click(int sub_mode, float x, float y) {
    const Calculation_Switches& c = Calc_Switches();
    switch (sub_mode) {
        case 1:
            // Time-of-flight peaks get no width estimate.
            Pick_Fitting_Point(x, y, XSpace().xspace == "TOF");
            break;
        case 2: Pick_Detected_Peak(x, y, c.Peak_Insert, c.Peak_Delete); break;
        case 3: Pick_Background_Point(x, y, c.Background_Insert, c.Background_Delete); break;
        default: break;
    }
}

}  // namespace tervisk
