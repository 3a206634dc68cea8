#pragma once
// What the data side and the plot ask of the main window: its command numbers, menu states,
// status-bar parts and the refresh of the recent-file items. Each call does nothing while no
// main window is open, so that the data side runs and is tested without one.

#include <string>
#include <string_view>

namespace tervisk {

// Command numbers of the main window's menu and tool bars.
enum Command : int {
    Cmd_Save_Background = 40002,
    Cmd_Exit = 40005,
    Cmd_Save_Buffer = 40009,
    Cmd_Open_Data = 40014,
    Cmd_Open_Buffer = 40015,
    Cmd_Open_Prf = 40016,
    Cmd_XSpace_D = 40017,
    Cmd_About = 40018,
    Cmd_Reset = 40019,
    Cmd_Focus = 40021,
    Cmd_Graph_2D = 40027,
    Cmd_Graph_3D = 40028,
    Cmd_Graph_Contour = 40031,
    Cmd_Preferences = 40033,
    Cmd_Recent_1 = 40038,
    Cmd_XSpace_2theta = 40042,
    Cmd_XSpace_TOF = 40043,
    Cmd_Recent_2 = 40067,
    Cmd_Recent_3 = 40068,
    Cmd_Recent_4 = 40069,
    Cmd_Recent_5 = 40070,
    Cmd_XSpace_S = 40081,
    Cmd_Change_Wavelength = 40087,
    Cmd_Change_Dtt = 40088,
    Cmd_XSpace_Q = 40089,
    Cmd_Fit_Enable = 40095,
    Cmd_Peaks_Enable = 40096,
    Cmd_Peaks_Disable = 40097,
    Cmd_Fit_Disable = 40099,
    Cmd_View_Target = 40111,
    Cmd_Graph_3D_Surface = 40125,
    Cmd_Background_Enable = 40138,
    Cmd_Background_Disable = 40139,
    Cmd_HKL_Gen = 40154,
};

void Shell_Set_Enabled(int command, bool enabled);
void Shell_Set_Checked(int command, bool checked);
inline void Shell_Uncheck_Command(int command) { Shell_Set_Checked(command, false); }
bool Shell_Enabled(int command);
bool Shell_Checked(int command);
void Shell_Set_Status(int part, std::string_view text);
// The five recent-file items of the File menu from the recent-file list.
void Refresh_Recent_Menu();
// The Quick View PRF setting of the preferences back to true.
void Shell_Reset_Quick_View_Preference();
// The modeless HKL Gen and clipboard dialogs are unloaded when they are loaded.
void Shell_Unload_Modeless_Dialogs();
// The library's error box.
void Show_Error(std::string_view text);
// The text of the recent-file item of slot i (1..5) as Refresh_Recent_Menu last set it.
std::string Recent_Menu_Text(int slot);

// The character that joins the lines of a message.
constexpr char CR = '\r';

}  // namespace tervisk
