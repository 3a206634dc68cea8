/*
 * Builds the main window and ties the rest of the program to it. Start_Workbench sets defaults,
 * environment and preferences, opens the window and then loads a file named on the command line.
 * From there the window passes menu and tool bar choices to ihand_winroot, which offers them to a
 * chain of handlers and to its own switch until one takes them. Commands act on shared state
 * reached through Setup, Store, Graph and Pref, and many then redraw or remake the plot.
 * Close_Workbench saves the directory and the recent files and ends the event loop.
 */
#include "tvsk_main.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "base/tvsk_preferences.h"
#include "base/tvsk_setup.h"
#include "base/tvsk_shell.h"
#include "base/tvsk_text.h"
#include "fitting/tvsk_calc_modes.h"
#include "fitting/tvsk_peak_commands.h"
#include "fitting/tvsk_peak_files.h"
#include "frontend/file_names.h"
#include "frontend/suite_settings.h"
#include "messages/messages_window.h"
#include "model3d/tvsk_model3d.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"
#include "numerics/strings_numbers.h"
#include "plot/tvsk_generic.h"
#include "plot/tvsk_graphics.h"
#include "plot/tvsk_hardcopy.h"
#include "plot/tvsk_hklgen.h"
#include "plot/tvsk_mouse.h"
#include "plot/tvsk_move_modes.h"
#include "plot/tvsk_pref_dialog.h"
#include "plot/tvsk_quickview.h"
#include "plot/tvsk_reflection_marks.h"
#include "plot/tvsk_series_views.h"
#include "profiles/tvsk_excluded.h"
#include "profiles/tvsk_export.h"
#include "profiles/tvsk_io_files.h"
#include "profiles/tvsk_profile_tools.h"
#include "profiles/tvsk_store.h"
#include "profiles/tvsk_xspace.h"
#include "raw/tvsk_numors.h"
#include "runs/tvsk_pdf.h"
#include "runs/tvsk_runs.h"
#include "tvsk_list_dialogs.h"
#include "tvsk_options_commands.h"
#include "tvsk_profile_dialogs.h"
#include "winkit/winkit.h"
#include "winkit/winkit_resource_dialog.h"

namespace tervisk {

namespace fs = std::filesystem;

namespace {

// An unset variable reads as an empty string. The value is copied because a later change of the
// environment may overwrite the text that getenv points to.
std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// An empty name is refused first. The error_code form returns false instead of throwing when the
// path cannot be examined.
bool is_directory(const std::string& d) {
    std::error_code ec;
    return !d.empty() && fs::is_directory(d, ec);
}

// Surrounding blanks are ignored. An empty text returns false before v is touched, so a default
// placed there by the caller stays.
bool read_int(const std::string& text, int& v) {
    const std::string t(quarnel::Trimmed_Both(text));
    if (t.empty()) return false;
    return quarnel::Read_Number(t, v);
}

// Lines of a text file; false when it cannot be opened.
bool file_lines(const fs::path& path, std::vector<std::string>& lines) {
    std::ifstream in(path);
    if (!in) return false;
    for (std::string l; std::getline(in, l);) {
        // getline leaves the carriage return of a CR LF line in place, so one is removed here.
        // Lines are appended to the vector, and a caller that reuses it has to clear it first.
        if (!l.empty() && l.back() == '\r') l.pop_back();
        lines.push_back(l);
    }
    return true;
}

// ------------------------------------------------------------------------------------------
// The menu and the tool bars

struct Command_Text {
    // The number that ihand_winroot receives when the entry is chosen.
    int id;
    const char* text;
};

using winkit::Menu_Item;

// Makes one menu from pairs of id and text. An id that is also listed in checkable gives an entry
// that can carry a check mark, which Shell_Set_Checked later sets.
Menu_Item popup(const char* text, std::vector<Command_Text> items, std::vector<int> checkable = {}) {
    Menu_Item m;
    m.text = text;
    for (const Command_Text& c : items) {
        Menu_Item i;
        i.id = c.id;
        i.text = c.text;
        i.checkable = std::find(checkable.begin(), checkable.end(), c.id) != checkable.end();
        m.items.push_back(i);
    }
    return m;
}

// Puts finished menus under one heading, for the menus whose entries open further menus.
Menu_Item submenus(const char* text, std::vector<Menu_Item> items) {
    Menu_Item m;
    m.text = text;
    m.items = std::move(items);
    return m;
}

// A command reaches ihand_winroot as a bare number, so an id added here also needs a handler or a
// case there; a number that nobody takes falls through without effect.
std::vector<Menu_Item> main_menu() {
    // The five numbered Empty entries are placeholders. Refresh_Recent_Menu rewrites their texts
    // once the window is open.
    Menu_Item file = popup(
        "&File", {{40014, "Open Pattern file (*.dat)"},
                  {40016, "Open Rietveld/Profile file (*.prf)"},
                  {40015, "Open Buffer file (*.buf)"},
                  {40157, "Open Raw Data file (VPD: 5k9, b78)"},
                  {40212, "Open Numor File (ZRN)"},
                  {40211, "Open ZRN Instrument + Numors"},
                  {40210, "View Header Numor..."},
                  {40208, "Free Format File (.dat)"},
                  {40209, "XY / XYS Data File (.xys)"},
                  {40009, "Save Buffer file..."},
                  {40044, "Save Graphic into file..."},
                  {40030, "Quick View PRF"},
                  {40169, "Tervisk 2D"},
                  {40179, "Tervisk Generic Graphs"},
                  {40122, "Print..."},
                  {40019, "Reset"},
                  {40038, "1. <Empty>"},
                  {40067, "2. <Empty>"},
                  {40068, "3. <Empty>"},
                  {40069, "4. <Empty>"},
                  {40070, "5. <Empty>"},
                  {40005, "E&xit"}});
    Menu_Item plot = popup("&Plot", {{40021, "Focus"},
                                     {40111, "View target at centre"},
                                     {40027, "Graph 2D"},
                                     {40028, "Graph 3D"},
                                     {40031, "Graph 2D Contour"},
                                     {40125, "Graph 3D Surface"},
                                     {40022, "OpenGL 3D model"}},
                           {40111});
    Menu_Item profiles = popup("P&rofiles", {{40141, "Shift"},
                                             {40149, "Offset/Align"},
                                             {40124, "Scaling X"},
                                             {40115, "Scaling Y"},
                                             {40036, "Focus Profile"},
                                             {40026, "Normalize(Monitor)"},
                                             {40102, "Copy profile"},
                                             {40023, "Show"},
                                             {40025, "Sorting"},
                                             {40037, "Delete"}});
    Menu_Item options = popup("&Options", {{40110, "Select excluded regions"},
                                           {40151, "Insert excluded regions"},
                                           {40034, "Admin excluded regions"},
                                           {40158, "Playing"},
                                           {40033, "Preferences..."}});
    Menu_Item xspace = popup("&X space", {{40042, "2theta"},
                                          {40043, "Time (TOF)"},
                                          {40017, "d-space"},
                                          {40089, "Q-space"},
                                          {40081, "s-space"},
                                          {40087, "Change wavelength"},
                                          {40088, "Change ddt1/dtt2"}},
                             {40042, 40043, 40017, 40089, 40081});
    Menu_Item calc = submenus(
        "&Calculations",
        std::vector<Menu_Item>{
            popup("Profile fitting", {{40095, "Enable"},
                                      {40099, "Disabled"},
                                      {40194, "Auto detection"},
                                      {40224, "Load PIK/NEW file"},
                                      {40146, "Clear all"},
                                      {40150, "Start/Repeat Refinement"}},
                  {40194}),
            popup("Peak detection", {{40096, "Enable"},
                                     {40097, "Disabled"},
                                     {40092, "Auto detection"},
                                     {40180, "Satellites detection"},
                                     {40147, "Clear all"},
                                     {40093, "Insert peak"},
                                     {40094, "Delete peak"},
                                     {40010, "Free Format"},
                                     {40098, "Ganterix Format"},
                                     {40160, "Ito Format"},
                                     {40177, "modusel Format"},
                                     {40191, "Treor Format"}}),
            popup("Background", {{40138, "Enable"},
                                 {40139, "Disabled"},
                                 {40159, "Auto detection"},
                                 {40148, "Clear all"},
                                 {40144, "Insert point"},
                                 {40145, "Delete point"},
                                 {40002, "Save background"}}),
            popup("Smoothing", {{40020, "Fourier filtering"}, {40090, "Polynomial filtering"}}),
        });
    // These entries stand directly in the Calculations menu behind its submenus, so they are
    // appended as single items and not through popup.
    for (const Command_Text& c : std::vector<Command_Text>{{40100, "Summation"},
                                                           {40101, "Difference"},
                                                           {40162, "Multiply Y / Shift X / Normalize"},
                                                           {40123, "Average"},
                                                           {40163, "Apply Eff. Corr."}}) {
        Menu_Item i;
        i.id = c.id;
        i.text = c.text;
        calc.items.push_back(i);
    }
    Menu_Item tools = submenus(
        "&Tools",
        std::vector<Menu_Item>{
            popup("Crystallographic", {{40140, "Crystallographic Calc"}, {40154, "HKL Gen"}}),
            popup("Spectral Lines", {{40220, "Enable"},
                                     {40221, "Disabled"},
                                     {40215, "Spectral lines"},
                                     {40216, "K-alpha1"},
                                     {40217, "K-alpha2"},
                                     {40218, "K-beta"},
                                     {40219, "L-alpha1 (W)"},
                                     {40222, "Settings"}},
                  {40215, 40216, 40217, 40218, 40219}),
        });
    Menu_Item apps = popup("&Ext. Applications", {{40104, "Edit a ZID file"},
                                                  {40135, "Run Marlinde"},
                                                  {40161, "Run Marlinde sequential refinement"},
                                                  {40207, "Run paircurve"},
                                                  {40213, "Prepare a QKF file for paircurve"},
                                                  {40117, "Run ondrel"},
                                                  {40129, "Run wvaloria"},
                                                  {40134, "Run densmap"},
                                                  {40108, "Run Vistrel"},
                                                  {40142, "Run irrevo"},
                                                  {40188, "Run Ganterix"},
                                                  {40193, "Run Treor"},
                                                  {40192, "Run Ito"},
                                                  {40178, "Run modusel"},
                                                  {40197, "Run Numbrex"},
                                                  {40128, "Open Cmd window"},
                                                  {40132, "Explorer"},
                                                  {40107, "Text editor"}});
    Menu_Item help = popup("&Help", {{40082, "Marlinde user's guide (ASCII)"},
                                     {40085, "PDF file"},
                                     {40084, "HTML format"},
                                     {40086, "Vistrel user's guide"},
                                     {40076, "Tervisk-2006 news?"},
                                     {40121, "MLDnews Text Editor"},
                                     {40156, "MLDnews HTML"},
                                     {40130, "Tervisk-2006/Marlinde Web Site"},
                                     {40079, "Download Marlinde Suite"},
                                     {40080, "Download Tervisk-2006"},
                                     {40018, "About"}});
    return {file, plot, profiles, options, xspace, calc, tools, apps, help};
}

// Tool bars: 30101 start, 30102 single, 30103 graph, 30104 navigation.
const std::map<int, std::vector<int>>& tool_bars() {
    // The part after the mode buttons, common to the start, single and graph bars.
    static const std::vector<int> tail = {40104, 40117, 40129, 40134, 40142, 40135, 40016, 40108};
    // Joins head, the common tail, middle and last in that order, so the start bar begins 40014,
    // 40044, 0, 40122, 0 and goes on with 40104 and 40117 from the tail. The head comes by value
    // and is extended in place.
    auto bar = [](std::vector<int> head, std::vector<int> middle, std::vector<int> last) {
        head.insert(head.end(), tail.begin(), tail.end());
        head.insert(head.end(), middle.begin(), middle.end());
        head.insert(head.end(), last.begin(), last.end());
        return head;
    };
    // A 0 in these lists is no command. The code that gathers command ids steps over it, here and
    // in Main_Window_Commands.
    static const std::map<int, std::vector<int>> bars = {
        {30101, bar({40014, 40044, 0, 40122, 0}, {40112, 40161, 40155, 0, 40188, 0, 40140},
                    {40128, 40132, 40107, 0, 40130, 0, 40019, 0, 40005})},
        {30102, bar({40014, 40044, 0, 40122, 0, 40095, 40099, 0, 40096, 40097, 0, 40138, 40139, 0,
                     40110, 0},
                    {40112, 40161, 40155, 0, 40188, 0, 40140},
                    {40128, 40132, 40107, 0, 40130, 0, 40019, 0, 40005})},
        {30103, bar({40014, 40044, 0, 40122, 0, 40027, 40031, 40028, 40125, 40022, 0, 40110, 0},
                    {40153, 40161, 40155, 0, 40188, 0, 40143},
                    {40128, 40132, 40107, 0, 40130, 0, 40019, 0, 40005})},
        {30104, {40133, 40106, 40109, 40116, 0, 40118, 40119, 0, 40136, 40137, 0, 40113, 40105, 0,
                 40021}},
    };
    return bars;
}

// Not every button has an entry; open_main_window gives the others an empty text.
const std::map<int, const char*>& tool_tips() {
    static const std::map<int, const char*> tips = {
        {40005, "Exit Program"},       {40014, "Open Data File"},
        {40016, "Select a PRF file"},  {40019, "Reset program"},
        {40021, "Focus option"},       {40022, "OpenGL 3D model"},
        {40027, "Graphic 2D"},         {40028, "Graphic 3D"},
        {40031, "Graphic 2D contour"}, {40044, "Save Plot to File"},
        {40095, "Profile fitting enabled"},  {40096, "Peak detection enabled"},
        {40097, "Peak detection disabled"},  {40099, "Profile fitting disabled"},
        {40104, "Edit a ZID file"},    {40105, "Shift all profiles graphically"},
        {40106, "Left"},               {40107, "Text editor"},
        {40108, "Run Vistrel"},        {40109, "Right"},
        {40110, "Set a excluded region"}, {40116, "Right"},
        {40118, "Go Up"},              {40119, "Go Down"},
        {40133, "All left"},           {40136, "Contract graph"},
        {40137, "Expand graph"},
        {40155, "View result of sequential refinements"},
    };
    return tips;
}

// Text by command id, filled by collect_texts and open_main_window and read by
// Main_Window_Commands. Being a map, it lists the ids in ascending order and holds each one once.
std::map<int, std::string>& command_texts() {
    static std::map<int, std::string> texts;
    return texts;
}

// Walks the menu tree from the top. An entry with id 0 is not recorded, but the items below it are
// still visited. An id met twice keeps the later text.
void collect_texts(const std::vector<Menu_Item>& items) {
    for (const Menu_Item& i : items) {
        if (i.id != 0) command_texts()[i.id] = i.text;
        collect_texts(i.items);
    }
}

void open_main_window() {
    Workbench_Setup& s = Setup();
    const std::vector<Menu_Item> menu = main_menu();
    // The menu comes before the tool bars, so a command found in both keeps its menu text and the
    // tip does not replace it.
    collect_texts(menu);
    winkit::Main_Window_Handlers h;
    h.command = [](int id) { ihand_winroot(id); };
    // A resize is not passed to the mouse code, and it redraws only when the mode shows that there
    // is a graph. The other pane events go on with their position.
    h.pane = [](winkit::Pane_Event e, double x, double y) {
        if (e == winkit::Pane_Event::Resized && quarnel::Trimmed(Graph().Graph_Mode) != "none")
            Redraw_Graph();
        if (e != winkit::Pane_Event::Resized) Main_Pane_Mouse(e, x, y);
    };
    // Closing the window by its frame takes the same way out as the Exit command, so the directory
    // and the recent files are saved in both cases.
    h.close_request = [] { Close_Workbench(); };
    const std::string title = std::string(quarnel::Trimmed(s.Program_Name)) + " " +
                              std::string(quarnel::Trimmed(s.Program_Version)) + "-2012";
    // The handlers are moved into the window, so they must be complete by now and h is not to be
    // used afterwards.
    winkit::Open_Main_Window(s.Window_Width, s.Window_Height, title, menu, std::move(h));
    for (const auto& [id, buttons] : tool_bars()) {
        std::vector<Menu_Item> items;
        for (int b : buttons) {
            Menu_Item i;
            i.id = b;
            const auto t = tool_tips().find(b);
            i.text = t != tool_tips().end() ? t->second : "";
            // Records a button whose command is in no menu, such as 40155, so that
            // Main_Window_Commands knows it too.
            if (b != 0 && !command_texts().count(b)) command_texts()[b] = i.text;
            items.push_back(i);
        }
        winkit::Add_Main_Tool_Bar(std::to_string(id), items);
    }
    winkit::Set_Status_Parts({4500, 1500, 1500, 1500, -1});
    winkit::Show_Main_Text_Pane(false);
}

// Writes the text to standard error, reports it and ends the process with a failure code.
// std::exit does not destroy the local objects of the calling functions, and Close_Workbench is
// not called on this way out.
[[noreturn]] void fault(const char* text) {
    std::fprintf(stderr, "%s\n", text);
    quarnel::Report_Error(text);
    std::exit(EXIT_FAILURE);
}

// Moves or resizes the plotted window in the graph state through references, then redraws. A step
// sideways is a tenth of the width: 20 to 40 becomes 22 to 42 with 40109 and 18 to 38 with 40106.
void navigate(int command) {
    Graph_State& g = Graph();
    float& x0 = g.Plot_Xmin;
    float& x1 = g.Plot_Xmax;
    float& y0 = g.Plot_Ymin;
    float& y1 = g.Plot_Ymax;
    // Taken before an edge moves, because the jumps to either end still need the old width after
    // one edge has changed.
    const float w = x1 - x0;
    switch (command) {
        case 40106: x0 -= w * 0.1f; x1 -= w * 0.1f; break;
        case 40109: x0 += w * 0.1f; x1 += w * 0.1f; break;
        // The two jumps keep the width. With a window from 20 to 40 and data from 10 to 100, 40133
        // gives 10 to 30 and 40116 gives 80 to 100.
        case 40133: x0 = g.Xmin_All; x1 = g.Xmin_All + w; break;
        case 40116: x1 = g.Xmax_All; x0 = g.Xmax_All - w; break;
        // Both edges move by a twentieth of the height: 0 to 100 becomes -5 to 95 here and 5 to
        // 105 in the next case.
        case 40118: { const float d = (y1 - y0) * 0.05f; y0 -= d; y1 -= d; break; }
        case 40119: { const float d = (y1 - y0) * 0.05f; y0 += d; y1 += d; break; }
        // Each side moves out by a twentieth of the old width, so 20 to 40 becomes 19 to 41. The
        // next case moves both sides in, giving 21 to 39.
        case 40136: x0 -= w * 0.05f; x1 += w * 0.05f; break;
        case 40137: x0 += w * 0.05f; x1 -= w * 0.05f; break;
        default: break;
    }
    const std::string mode(quarnel::Trimmed(g.Graph_Mode));
    // Navigation is permitted in these three modes. In another mode the call ends the program
    // through fault, so these commands must not arrive while no such graph is shown.
    if (mode == "single" || mode == "multi" || mode == "calculation") {
        Redraw_Graph();
        return;
    }
    if (command == 40118 || command == 40119 || command == 40136 || command == 40137)
        fault("/Fault: /tvsk_win_root/ihand_winroot/035 Op. not permitted");
    fault("/Fault: /tvsk_win_root/ihand_winroot/035 Op. not permitted");
}

// Converts the profiles to the scale that the command names and remakes the plot.
void xspace_command(int command) {
    // 2theta and TOF are scales that profiles are loaded with, so with mixed profiles there is no
    // single one to go back to. The other three targets are not held back by this test.
    if ((command == Cmd_XSpace_2theta || command == Cmd_XSpace_TOF) && XSpace().MixedScatVar) {
        Show_Error(std::string("Profiles with different scat_var were loaded.") + CR +
                   "Unable to converter xspace to scar_var of origin.");
        return;
    }
    // The last branch takes what is left over as s-space, so the caller must pass one of the five
    // X space commands, as the switch in ihand_winroot does.
    const std::string target = command == Cmd_XSpace_2theta ? "2theta"
                               : command == Cmd_XSpace_TOF  ? "TOF"
                               : command == Cmd_XSpace_D    ? "d-space"
                               : command == Cmd_XSpace_Q    ? "q-space"
                                                            : "s-space";
    std::string message;
    // A true result means failure, and the message is then shown. The plot is remade in either
    // case.
    if (Convert_XSpace(target, message)) Show_Error(message);
    Plot_ReMake();
}

// Gives the slot from 1 to 5, or 0 for a command that is not a recent file. ihand_winroot uses the
// 0 to go on with its other tests.
int recent_slot(int command) {
    switch (command) {
        case Cmd_Recent_1: return 1;
        case Cmd_Recent_2: return 2;
        case Cmd_Recent_3: return 3;
        case Cmd_Recent_4: return 4;
        case Cmd_Recent_5: return 5;
        default: return 0;
    }
}

// The About box: the program's name, its version and date, and what it is.
void Show_About_Box() {
    using K = winkit::Dialog_Control_Kind;
    const Workbench_Setup& s = Setup();
    winkit::Dialog_Resource about{
        103, "About " + std::string(quarnel::Trimmed(s.Program_Name)), {}};
    about.controls = {
        winkit::Make_Control(1288, K::Picture, "tervisk", 0, 0, 3, 1),
        winkit::Make_Control(1230, K::Label, "", 0, 1),
        winkit::Make_Control(1231, K::Label, "", 1, 1),
        winkit::Make_Control(1232, K::Label,
                             "Powder diffraction workbench of the Marlinde Suite: " +
                                 std::string(quarnel::Trimmed(s.Title_Line1)),
                             2, 1),
        winkit::Make_Control(1, K::Button, "OK", 3, 1),
    };
    winkit::Dialog_Handlers h;
    // The first two labels are created empty and get the program's name, version and date when the
    // dialog opens.
    h.opened = [&s] {
        winkit::Dlg_Put_Text(1230, std::string(quarnel::Trimmed(s.Program_Name)));
        winkit::Dlg_Put_Text(1231, std::string(quarnel::Trimmed(s.Program_Version)) + " " +
                                       std::string(quarnel::Trimmed(s.Program_Date)));
    };
    winkit::Run_Dialog(about, std::move(h));
}

// The texts last given to the recent file entries, by slot from 1; entry 0 is unused.
// Recent_Menu_Text answers from here and does not ask the menu.
std::array<std::string, 6> recent_texts;

}  // namespace

// ------------------------------------------------------------------------------------------
// What the data side asks of the main window

void Shell_Set_Enabled(int command, bool enabled) { winkit::Set_Menu_Enabled(command, enabled); }
void Shell_Set_Checked(int command, bool checked) { winkit::Set_Menu_Check(command, checked); }
bool Shell_Enabled(int command) { return winkit::Menu_Enabled(command); }
bool Shell_Checked(int command) { return winkit::Menu_Checked(command); }
void Shell_Set_Status(int part, std::string_view text) { winkit::Set_Status_Text(part, text); }
void Shell_Reset_Quick_View_Preference() { Pref().QuickView_PRF = true; }
// Names each dialog to close, so a further modeless dialog that has to go with these must be added
// here.
void Shell_Unload_Modeless_Dialogs() {
    Unload_HKLGen_Dialog();
    Unload_Clipboard_Dialog();
}
void Show_Error(std::string_view text) { quarnel::Report_Error(text); }

// Copies the recent list into the menu. It needs the open window, and has to run again after the
// list changes, since the menu holds texts of its own.
void Refresh_Recent_Menu() {
    const int ids[] = {0, Cmd_Recent_1, Cmd_Recent_2, Cmd_Recent_3, Cmd_Recent_4, Cmd_Recent_5};
    for (int i = 1; i <= 5; ++i) {
        const std::string& e = Recent().Recent_Files[static_cast<std::size_t>(i)];
        // A lone "-" marks an unused slot. Slot 2 then reads "2. <Empty>" and is disabled; with a
        // file it reads "2. " and the name, and can be chosen.
        const bool empty = quarnel::Trimmed(e) == "-";
        recent_texts[static_cast<std::size_t>(i)] =
            std::to_string(i) + (empty ? ". <Empty>" : ". " + std::string(quarnel::Trimmed(e)));
        winkit::Set_Menu_Text(ids[i], recent_texts[static_cast<std::size_t>(i)]);
        winkit::Set_Menu_Enabled(ids[i], !empty);
    }
}

// A slot outside 1 to 5 gives an empty string, and so does a slot asked for before
// Refresh_Recent_Menu has run.
std::string Recent_Menu_Text(int slot) {
    return slot >= 1 && slot <= 5 ? recent_texts[static_cast<std::size_t>(slot)] : std::string();
}

// ------------------------------------------------------------------------------------------

void init_configure() {
    Workbench_Setup& s = Setup();
    // Starts the setup afresh, which discards whatever was stored in it. This is why
    // Start_Workbench calls init_configure before it fills in the window size and the directories.
    s = Workbench_Setup{};
    std::error_code ec;
    s.Start_Directory = fs::current_path(ec).string();
    // "tvsp" + the character before the version's last "." + the two after it + ".set".
    const std::string& v = s.Program_Version;
    // A version of 5.20 has its last point at index 1 and gives "tvsp520.set".
    const std::size_t dot = v.rfind('.');
    // There must be one character before the point and two after it; otherwise the file name keeps
    // its initial value.
    if (dot != std::string::npos && dot >= 1 && dot + 2 < v.size())
        s.Preferences_File = "tvsp" + v.substr(dot - 1, 1) + v.substr(dot + 1, 2) + ".set";
    // The list is replaced before its directory is set, as the assignment would wipe the
    // directory.
    Recent() = Recent_List{};
    Recent().Start_Directory = s.Start_Directory;
    // The preferences take their window size and external programs from the setup, so these lines
    // have to follow its reset above.
    Plot_Preferences& p = Pref();
    p.MainWin_Width = s.Default_Width;
    p.MainWin_Height = s.Default_Height;
    p.Title_Background = RGB(130, 200, 130);
    p.Title_Foreground = RGB(0, 0, 255);
    p.MainWin_Flag = true;
    p.Web_Browser = s.Web_Browser;
    p.PDF_Reader = s.PDF_Viewer;
    p.CIF_Viewer = s.CIF_Viewer;
    p.PS_Viewer = s.PS_Viewer;
    p.Text_Editor = s.Text_Editor;
    p.Compressor = s.Archiver;
    p.Console_Prefix = s.Command_Prefix;
    p.Engine_Exe = s.Program_Table[0];
}

// Finds the install and settings directories from the environment, then takes up the last
// directory and the engine's last file from the settings. It may change the current directory of
// the process, so a caller that needs the old one must save it first.
void Init_Workbench_Environment() {
    Workbench_Setup& s = Setup();
    const std::string marlinde = env("MARLINDE");
    // A variable that is unset or names no directory leaves the install directory empty, which
    // ends the function further down.
    s.Install_Directory = is_directory(marlinde) ? marlinde : std::string();
    const std::string home = env("HOME");
    s.Settings_Directory = home.empty() ? std::string() : home + "/.mlds";
    // The settings directory is created on first use. An error is ignored here, and the files
    // looked for later are then simply not found.
    if (!s.Settings_Directory.empty() && !is_directory(s.Settings_Directory)) {
        std::error_code ec;
        fs::create_directories(s.Settings_Directory, ec);
    }
    s.Last_Directory.clear();
    s.Engine_Last_File.clear();
    s.Run_Scratch_Path.clear();
    // Without an install directory no settings file is read, and the three values just cleared
    // stay empty.
    if (s.Install_Directory.empty()) return;
    auto strip = [](std::string& d) {
        // Removes one closing slash but leaves the root directory "/" whole.
        if (d.size() > 1 && d.back() == '/') d.pop_back();
    };
    strip(s.Install_Directory);
    strip(s.Settings_Directory);
    const fs::path settings(s.Settings_Directory);
    std::error_code ec;
    std::vector<std::string> lines;
    // tmld.set is preferred; tervisk.dir is looked at only when the first file does not exist, not
    // when it lacks an entry.
    if (fs::exists(settings / "tmld.set", ec)) {
        std::ifstream in(settings / "tmld.set", std::ios::binary);
        // A file that exists but cannot be opened ends the function, so marlinde.dir is not read
        // either.
        if (!in) return;
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        // The settings' lines and the names they give whole: one cut at a fixed width names
        // another folder or file. Their tabs stand for blanks, as the launcher reads them; a
        // line that holds a NUL or a carriage return within it is said and not read.
        std::vector<std::string> faults;
        for (const std::string& l :
             quarnel::frontend::Settings_Lines(text, (settings / "tmld.set").string(), faults)) {
            if (l.empty()) continue;
            // Five letters are compared without regard to case, so a line that starts with
            // "LastDir" matches as well as "LASTD".
            if (quarnel::Upper_Case(l.substr(0, 5)) != "LASTD") continue;
            // The first matching line decides, even when it has no equals sign and so gives an
            // empty value; the break skips the rest.
            s.Last_Directory =
                l.find('=') == std::string::npos ? "" : quarnel::frontend::Settings_Value(l);
            break;
        }
        // Faults found in the lines are shown without their first four characters. They are held
        // back until the search is done and do not stop it.
        for (const std::string& fault : faults) Show_Error(fault.substr(4));
        // From here on relative names refer to this directory. If it no longer exists, ec takes
        // the error and the process stays where it was.
        if (!s.Last_Directory.empty()) fs::current_path(s.Last_Directory, ec);
    } else if (fs::exists(settings / "tervisk.dir", ec)) {
        if (!file_lines(settings / "tervisk.dir", lines)) return;
        // Only the first line of tervisk.dir counts, and a blank one leaves the current directory
        // alone.
        if (!lines.empty() && !quarnel::Trimmed(lines[0]).empty()) {
            s.Last_Directory = std::string(quarnel::Trimmed(lines[0]));
            fs::current_path(s.Last_Directory, ec);
        }
    }
    // The vector may still hold the lines of tervisk.dir, and file_lines would append to them.
    lines.clear();
    if (fs::exists(settings / "marlinde.dir", ec)) {
        if (!file_lines(settings / "marlinde.dir", lines)) return;
        const std::string one =
            lines.empty() ? "" : std::string(quarnel::Trimmed(lines[0]));
        // The second line names the engine's last file. With a slash in it, it is taken as it
        // stands; otherwise it is joined to the first line without a separator, so "data/" and
        // "run1" give "data/run1" and the first line has to end in a slash.
        const std::string two = lines.size() < 2 ? "" : std::string(quarnel::Trimmed(lines[1]));
        if (two.empty())
            s.Engine_Last_File.clear();
        else if (two.find('/') != std::string::npos)
            s.Engine_Last_File = two;
        else
            s.Engine_Last_File = one + two;
    }
}

// Arguments are the file to open and, optionally, the width and height of the window. The order
// matters: the setup is reset first, the preferences are read before the window because they hold
// its size, and the file is opened last, when there is a window to draw in.
void Start_Workbench(const std::vector<std::string>& arguments) {
    // The clicks of the calculation modes go to their tables.
    Set_Calculation_Click(Calculation_Mode_Click);
    std::string file;
    if (!arguments.empty()) {
        file = arguments[0];
        // Turns one quote at each end into a blank and trims, so a name that arrives in quotes
        // with blanks inside keeps those inner blanks. A lone quote leaves an empty name.
        if (!file.empty() && file[0] == '"') file[0] = ' ';
        const std::size_t last = file.find_last_not_of(' ');
        if (last != std::string::npos && file[last] == '"') file[last] = ' ';
        file = std::string(quarnel::Trimmed_Both(file));
    }
    init_configure();
    Workbench_Setup& s = Setup();
    s.Window_Width = s.Default_Width;
    s.Window_Height = s.Default_Height;
    // The size is taken only when both numbers can be there. A preferences file that reads well
    // replaces it further down.
    if (arguments.size() >= 3) {
        read_int(arguments[1], s.Window_Width);
        read_int(arguments[2], s.Window_Height);
    }
    std::error_code ec;
    // Kept because the next call may change the current directory, while the file name on the
    // command line refers to the one the program was started in.
    const std::string start = fs::current_path(ec).string();
    Init_Workbench_Environment();
    Set_Default_Preferences();
    const std::string home = env("HOME");
    const fs::path pref_file = fs::path(home) / ".mlds" / s.Preferences_File;
    // Without a home directory the preferences count as not found, whatever the path built above
    // points to.
    s.Preferences_Found = !home.empty() && fs::exists(pref_file, ec);
    std::string pref_message;
    bool pref_failed = false;
    if (s.Preferences_Found) {
        // The outcome is kept in pref_failed and reported further down, once the main window is
        // open.
        pref_failed = !Read_Preferences(pref_file.string(), pref_message);
        if (pref_failed) {
            Set_Default_Preferences();
        } else {
            s.Window_Width = Pref().MainWin_Width;
            s.Window_Height = Pref().MainWin_Height;
        }
    } else {
        Set_Default_Preferences();
    }
    open_main_window();
    // The list is read first and then shown, and both come after the window because the menu
    // entries must exist.
    Read_Recent_Files();
    Refresh_Recent_Menu();
    if (pref_failed)
        winkit::WMessageBox(winkit::Buttons_OK, winkit::Icon_Exclamation, 1,
                            std::string("ERROR: loading preferences file.") + CR +
                                std::string(quarnel::Trimmed(pref_message)) + CR +
                                "Default preferences will be used",
                            "Loading preferences file");
    // This box and the one above exclude each other, since a read can only fail when the file was
    // found.
    if (!s.Preferences_Found)
        winkit::WMessageBox(winkit::Buttons_OK, winkit::Icon_Exclamation, 1,
                            std::string("WARNING: No preferences file.") + CR +
                                "Default preferences will be used" + CR +
                                "Go to <Options> menu, click on <Preferences>" + CR +
                                "and then on <Save global preferences>",
                            "Loading preferences file");
    Draw_Title_Screen();
    Clear_All_Profiles();
    Set_Mode_None();
    Draw_Title_Screen();
    // Without a file argument the program is ready, with the title screen showing and no profiles
    // loaded.
    if (file.empty()) return;
    // Goes back to the starting directory so that a relative file name is found where the user
    // gave it.
    fs::current_path(start, ec);
    const std::string extension = quarnel::frontend::File_Extension(file);
    // A name without an extension gives no hint of its format, so it is refused with a message and
    // the program goes on empty.
    if (extension.empty()) {
        winkit::WMessageBox(winkit::Buttons_OK, winkit::Icon_Exclamation, 1,
                            "ERROR: Unknown Data File format", "Tervisk-2006");
        return;
    }
    // The extensions that the open dialog reads by themselves are those of the pattern formats'
    // table: the command line takes the same, so that a file opens here as it opens there.
    const std::string ext(quarnel::Trimmed(quarnel::Lower_Case(extension.substr(0, 7))));
    // The extension is compared in lower case and with its point, so "RUN.PRF" opens as a PRF
    // file.
    if (ext == ".prf") {
        Open_Prf_File(file);
        Plot_ReMake();
    } else if (Is_Pattern_File_Extension(ext)) {
        Open_Pattern_Files(file);
        Plot_ReMake();
    }
}

// Initialises the window library before anything else uses it, and returns what the event loop
// ends with.
int Run_Workbench_Main(int argc, char** argv) {
    winkit::Initialise(argc, argv);
    std::vector<std::string> arguments;
    // Starts at 1 to leave out the program's own name, so that the file to open is argument 0 in
    // Start_Workbench.
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    Start_Workbench(arguments);
    return winkit::Run_Event_Loop();
}

// The common end for the Exit command and the window's close request. It saves first, then closes
// the window and stops the loop, on which Run_Workbench_Main returns.
void Close_Workbench() {
    Workbench_Setup& s = Setup();
    std::error_code ec;
    // Taken at the end because opening files and settings may have changed the directory during
    // the run.
    s.Last_Directory = fs::current_path(ec).string();
    if (!s.Install_Directory.empty()) {
        quarnel::runtime::Replace_File((fs::path(s.Install_Directory) / "tervisk.dir").string(),
                                       std::string(quarnel::Trimmed(s.Last_Directory)) + '\n');
    }
    Write_Recent_Files();
    winkit::Close_Main_Window();
    winkit::Quit_Event_Loop();
}

// Lists the command ids of the menu and the tool bars without repeats: the recorded ones in
// ascending order, then buttons not recorded yet in the order of the bars.
std::vector<int> Main_Window_Commands() {
    // Before the main window has been opened no texts are recorded, so the menu is built here for
    // its ids alone and no window is needed.
    if (command_texts().empty()) collect_texts(main_menu());
    std::vector<int> ids;
    for (const auto& [id, text] : command_texts()) ids.push_back(id);
    for (const auto& [bar, buttons] : tool_bars())
        for (int b : buttons)
            if (b != 0 && std::find(ids.begin(), ids.end(), b) == ids.end()) ids.push_back(b);
    return ids;
}

// Takes a command through the recent files, the handlers of the other modules, the switch and the
// remaining handlers, in that order. The first to accept it ends the call, so a number claimed
// early never reaches a later case.
void ihand_winroot(int command) {
    Profile_Store& st = Store();
    if (const int slot = recent_slot(command); slot != 0) {
        Open_Recent_File(slot);
        Plot_ReMake();
        return;
    }
    // Each handler returns true when the command was its own. The || stops at the first that does,
    // so the ones behind it are not called.
    if (Launch_Command(command) || Export_Command(command) || Generic_Window_Command(command) ||
        Quick_View_Command(command) || Pair_Distribution_Command(command) ||
        Numor_Command(command))
        return;
    if (Options_Command(command) || Move_Mode_Command(command)) return;
    switch (command) {
        case Cmd_Open_Data:
            Open_Pattern_Files("");
            Plot_ReMake();
            return;
        case Cmd_Open_Prf: {
            winkit::File_Dialog d;
            d.title = "Select PRF files to open";
            d.filter = "Input PRF File (*.prf)|*.prf|";
            // A cancelled dialog gives no name and a blank one is ignored; nothing is opened then,
            // but the plot is remade all the same.
            if (const auto name = winkit::Open_File_Dialog(d);
                name && !quarnel::Trimmed(*name).empty())
                Open_Prf_File(*name);
            Plot_ReMake();
            return;
        }
        case Cmd_Open_Buffer:
            Read_Buffer_File("");
            Plot_ReMake();
            return;
        case Cmd_Save_Buffer: Write_Buffer_File(); return;
        // Empties the list, sets the mode to none and only then draws the title screen, as
        // Start_Workbench also does.
        case Cmd_Reset:
            Reset_Shift_Step();
            Clear_All_Profiles();
            Set_Mode_None();
            Draw_Title_Screen();
            return;
        case Cmd_Exit: Close_Workbench(); return;
        case Cmd_View_Target:
            // The flag and the check mark in the menu change together, so that the menu keeps
            // showing the state that is drawn.
            st.View_Target = !st.View_Target;
            Shell_Set_Checked(Cmd_View_Target, st.View_Target);
            Redraw_Graph();
            return;
        // The mode is set before plotting, and the window limits in force are passed on, so a
        // zoomed view is kept.
        case Cmd_Graph_2D:
            Set_Mode_Multi();
            plot_graph2d(st.nperfiles, Graph().Plot_Xmin, Graph().Plot_Xmax, Graph().Plot_Ymin,
                         Graph().Plot_Ymax);
            return;
        case Cmd_XSpace_2theta:
        case Cmd_XSpace_TOF:
        case Cmd_XSpace_D:
        case Cmd_XSpace_Q:
        case Cmd_XSpace_S: xspace_command(command); return;
        case Cmd_Change_Wavelength: Change_Wavelength(); return;
        case Cmd_Preferences: Edit_Preferences(); return;
        case Cmd_Change_Dtt: Change_Dtt1Dtt2(); return;
        case 40106: case 40109: case 40133: case 40116:
        case 40118: case 40119: case 40136: case 40137: navigate(command); return;
        case 40018: Show_About_Box(); return;
        // A copy adds to the list, so with more than one profile the graph goes to the multi mode
        // before it is remade.
        case 40102:
            if (Copy_First_Profile()) {
                if (Store().nperfiles > 1) Set_Mode_Multi();
                Plot_ReMake();
            }
            return;
        // The three enabling commands differ in the mode number, 1 for fitting, 2 for peaks and 3
        // for background, and in the hint on the status line. The disabling commands below set 0.
        case Cmd_Fit_Enable:
            Set_Calculation_Mode(1);
            Shell_Set_Status(1, "Select the range for fitting procedure on two Background points");
            Redraw_Graph();
            return;
        case Cmd_Peaks_Enable:
            Set_Calculation_Mode(2);
            Shell_Set_Status(1, "Peaks allocation: ");
            Redraw_Graph();
            return;
        case Cmd_Background_Enable:
            Set_Calculation_Mode(3);
            Shell_Set_Status(1, "Background allocation: ");
            Redraw_Graph();
            return;
        case Cmd_Fit_Disable:
        case Cmd_Peaks_Disable:
        case Cmd_Background_Disable:
            Set_Calculation_Mode(0);
            Set_Mode_Single(command == Cmd_Fit_Disable);  // profile fitting keeps its tables
            // For peaks and background the hint on the status line is wiped; for fitting it is
            // left.
            if (command != Cmd_Fit_Disable) Shell_Set_Status(1, " ");
            Redraw_Graph();
            return;
        case 40036:
        case 40026: {
            // Both dialogs set failed at once and clear it only at their end, so the start value
            // matters little; the outcome is read after the call.
            bool failed = false;
            std::string message;
            if (command == 40036)
                Focus_Profile_Dialog(failed, message);
            else
                Normalize_Profiles_Monitor(failed, message);
            // Leaving a dialog with Cancel also counts as failed, and its fixed message keeps the
            // error box from appearing.
            if (failed && quarnel::Trimmed(message) != "Cancelled") Show_Error(message);
            if (!failed) {
                // Focusing changes only the plotted window, so a redraw is enough. Normalizing
                // changes the intensities and their bounds, so the plot is remade.
                if (command == 40036)
                    Redraw_Graph();
                else
                    Plot_ReMake();
            }
            return;
        }
        case 40023: ShowProfile_Config(); Redraw_Graph(); return;
        case 40025: Sort_Profiles_Dialog(); Redraw_Graph(); return;
        // The plot is remade even after Cancel, because the dialog does not tell whether a profile
        // was deleted.
        case 40037: Delete_Profiles_Dialog(); Plot_ReMake(); return;
        case 40222: Spectral_Lines_Settings(); return;
        // A status of 0 means that the region was inserted and leads to a redraw. Another status
        // shows its message, unless the user cancelled.
        case 40151: {
            int status = 0;
            std::string message;
            Insert_Excluded_Region(0.0f, 0.0f, status, message);
            if (status != 0 && quarnel::Trimmed(message) != "Cancelled") Show_Error(message);
            if (status == 0) Redraw_Graph();
            return;
        }
        case 40020:
        case 40090:
            if (command == 40020)
                Smooth_Fourier();
            else
                Smooth_Polynomial();
            // With several profiles in the list the graph goes to the multi mode; with one the
            // mode stays as it is.
            if (st.nperfiles > 1) Set_Mode_Multi();
            Plot_ReMake();
            return;
        // These five share one way of reporting: the operation sets failed and message, and the
        // common code below shows the error and remakes the plot.
        case 40100:
        case 40123:
        case 40101:
        case 40162:
        case 40163: {
            bool failed = false;
            std::string message;
            // Sum and average are one function, told apart by its first argument: 0 for the sum, 1
            // for the average.
            if (command == 40100 || command == 40123)
                Sum_Profiles(command == 40100 ? 0 : 1, failed, message);
            else if (command == 40101)
                Subtract_Profiles(failed, message);
            else if (command == 40162)
                Multiply_Shift_Profiles(failed, message);
            else
                Apply_Efficiency_Correction(failed, message);
            if (failed && quarnel::Trimmed(message) != "Cancelled") Show_Error(message);
            // Command 40162 remakes the plot even after a failure; the other four do so only on
            // success.
            if (!failed || command == 40162) {
                // Commands 40162 and 40163 keep the present mode, while the sum, average and
                // difference go to the multi mode when more than one profile is loaded.
                if (st.nperfiles > 1 && command != 40162 && command != 40163) Set_Mode_Multi();
                Plot_ReMake();
            }
            return;
        }
        default: break;
    }
    // What the switch did not take is offered to these handlers, again in order and until one
    // accepts.
    if (Calculation_Mode_Command(command)) return;
    if (Peak_Fit_Command(command) || Peak_File_Command(command)) return;
    if (Series_View_Command(command)) return;
    if (command == Cmd_HKL_Gen) return HKLGen_Command();
    if (command == 40122) return Print_Graph();
    if (command == 40044) return Export_Graph();
    if (command == 40022) return Model3D_Main();
    // The Y range is calculated before the redraw, so that the new picture already uses it.
    if (command == Cmd_Focus) {
        Calc_Focus_YRange();
        Redraw_Graph();
        return;
    }
}

}  // namespace tervisk
