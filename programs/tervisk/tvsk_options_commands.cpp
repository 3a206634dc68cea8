#include "tvsk_options_commands.h"

#include "base/tvsk_shell.h"
#include "plot/tvsk_graphics.h"
#include "plot/tvsk_mouse.h"
#include "plot/tvsk_playing.h"
#include "profiles/tvsk_store.h"
#include "tvsk_excluded_admin.h"
#include "tvsk_list_dialogs.h"

namespace tervisk {

bool Options_Command(int command) {
    Mouse_State& m = Mouse();
    switch (command) {
        case 40158:
            Play_Profiles();
            Redraw_Graph();
            return true;
        case 40034:
            Admin_Excluded_Regions();
            Plot_ReMake();
            return true;
        case Spectral_Enable: {
            m.spectral_enabled = true;
            Shell_Set_Enabled(Spectral_Enable, false);
            Shell_Set_Enabled(Spectral_Disable, true);
            // The items show the switches the marks follow.
            for (std::size_t k = 0; k < 4; ++k) {
                Shell_Set_Enabled(Line_Items[k], true);
                Shell_Set_Checked(Line_Items[k], m.spectral_lines[k]);
            }
            Shell_Set_Checked(Spectral_Lines, true);
            const Diffraction_Pattern& p = Store().Profiles[1];
            if (p.wavelengths(1) < 0.1f || p.wavelengths(2) < 0.1f || p.wavelengths(4) < 0.1f)
                Spectral_Lines_Settings();
            return true;
        }
        case Spectral_Disable:
            m.spectral_enabled = false;
            Shell_Set_Enabled(Spectral_Enable, true);
            Shell_Set_Enabled(Spectral_Disable, false);
            for (int item : Line_Items) {
                Shell_Set_Checked(item, false);
                Shell_Set_Enabled(item, false);
            }
            Shell_Set_Checked(Spectral_Lines, false);
            return true;
        default: break;
    }
    // The item that shows whether the lines are on turns them on or off.
    if (command == Spectral_Lines) return Options_Command(m.spectral_enabled ? Spectral_Disable : Spectral_Enable);
    // The switch decides, not the item's mark: the menu has turned the mark already when the
    // user chose the item.
    for (std::size_t k = 0; k < 4; ++k)
        if (command == Line_Items[k]) {
            m.spectral_lines[k] = !m.spectral_lines[k];
            Shell_Set_Checked(command, m.spectral_lines[k]);
            return true;
        }
    return false;
}

}  // namespace tervisk
