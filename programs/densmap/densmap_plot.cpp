// The plot window: the main window with the two plot tool bars in place of the main menu, the
// commands that change the view, the dialogs of the levels and the layer sums, and the exports
// of the picture. The kit delivers the window's events to the program's handlers, so the plot
// window is a mode of the main window that Leave_Map_Plot ends.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "densmap.h"
#include "messages/messages.h"
#include "messages/messages_window.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "winkit/winkit.h"
#include "winkit/winkit_colour.h"
#include "winkit/winkit_graphics.h"
#include "winkit/winkit_postscript.h"
#include "winkit/winkit_print.h"
#include "winkit/winkit_resource_dialog.h"
#include "winkit/winkit_save_target.h"

namespace densmap {

namespace {

// Drives the plot view as a mode of the main window. Show_Map_Plot saves and disables main-menu
// commands, puts up the tool bars and draws; Leave_Map_Plot undoes this. In between,
// Handle_Plot_Command takes a command id, changes the shared Plot state (or, for the limits, Map)
// and in most cases ends in Redraw_Plot, which picks the section or isosurface drawing from
// Plot.View_Kind. Export and Print_View redraw first and then hand on the surface from
// Plot_Bitmap, except for the text export, which writes the section without a picture. The dialogs
// store accepted values before they redraw.
constexpr const char* Bar_1 = "Plot Tools";
constexpr const char* Bar_2 = "Plot Settings";
// True once the bars have been handed to the main window; from then on they are only shown and
// hidden, so a second opening does not add them twice.
bool Bars_Added = false;

// The main-window commands the plot window takes away, and their states before it opened.
constexpr int Main_Commands[] = {Menu_File,          Menu_Edit, Menu_Calculations,
                                 Menu_Help,          Cmd_Plot,  Cmd_Quit,
                                 Cmd_Output_Fourier, Cmd_Save,  Cmd_Print,
                                 Cmd_Fourier_Program};
// Runs parallel to Main_Commands, index for index. Show_Map_Plot fills it and Leave_Map_Plot reads
// it, so the values mean something only between those two calls.
bool Main_States[std::size(Main_Commands)];

// Turns pairs of id and tip into menu items, the tip serving as both the text and the status line.
std::vector<winkit::Menu_Item> Buttons(std::initializer_list<std::pair<int, const char*>> list) {
    std::vector<winkit::Menu_Item> out;
    for (const auto& [id, tip] : list) {
        winkit::Menu_Item m;
        m.id = id;
        m.text = tip;
        m.status = tip;
        // These are the commands whose check mark is set elsewhere through Set_Menu_Check. A new
        // on/off button has to be listed here as well as in the code that keeps its mark.
        m.checkable = id == Cmd_Contour_2D || id == Cmd_Fill_Contour_2D || id == Cmd_Contour_3D ||
                      id == Cmd_Isosurface || id == Cmd_Pointer || id == Cmd_Atoms ||
                      id == Cmd_Legends;
        out.push_back(m);
    }
    return out;
}

// The first call builds both bars; later calls show the ones that Leave_Map_Plot hid.
// Reset_Plot_Window clears the flag, so the call after it builds them again.
void Add_Plot_Tool_Bars() {
    if (Bars_Added) {
        winkit::Show_Main_Tool_Bar(Bar_1, true);
        winkit::Show_Main_Tool_Bar(Bar_2, true);
        return;
    }
    Bars_Added = true;
    winkit::Add_Main_Tool_Bar(
        Bar_1, Buttons({{Cmd_Contour_2D, "Contour 2D"},
                        {Cmd_Fill_Contour_2D, "Fill Contour 2D"},
                        {Cmd_Contour_3D, "Contour 3D"},
                        {Cmd_Isosurface, "Isosurface"},
                        {0, ""},
                        {Cmd_Orientation, "X, Y, Z Perspective"},
                        {Cmd_Layer_Up, "Actual Layer +1"},
                        {Cmd_Layer_Down, "Actual Layer -1"},
                        {Cmd_Layer_Sum, "Adding layers to one"},
                        {Cmd_Simulation, "Simulation Show"},
                        {0, ""},
                        {Cmd_Pointer, "Activate the Pointer"},
                        {Cmd_Atoms, "Activate the Atoms Representation"},
                        {0, ""},
                        {Cmd_Print_View, "Print the actual view"},
                        {Cmd_Metafile, "Create a Windows Metafile of the actual vision"},
                        {Cmd_PostScript, "Create a Postscript File of the actual vision"},
                        {Cmd_Ascii, "Create an ASCII File of the actual vision"},
                        {0, ""},
                        {Cmd_Reset_Graphics, "Initialize all graphics parameters"},
                        {0, ""},
                        {Cmd_Plot_Exit, "Exit on Graphics part"}}));
    winkit::Add_Main_Tool_Bar(Bar_2, Buttons({{Cmd_Limits, "Limits of the Fourier Map"},
                                              {Cmd_Plane, "Defining a Plane"},
                                              {Cmd_Levels, "Defining Levels on Maps"},
                                              {Cmd_Perspective, "Defining Perspective of Graphics"},
                                              {0, ""},
                                              {Cmd_Legends, "On/OFF Legends"},
                                              {0, ""},
                                              {Cmd_Background, "Background colours"},
                                              {Cmd_Foreground, "Foreground Colours"}}));
}

void Check_View_Kind() {
    // The order is the numbering of Plot.View_Kind less one: index 2, Contour 3D, is kind 3.
    // Reordering the list would check the wrong button.
    const int kinds[] = {Cmd_Contour_2D, Cmd_Fill_Contour_2D, Cmd_Contour_3D, Cmd_Isosurface};
    for (int i = 0; i < 4; ++i) winkit::Set_Menu_Check(kinds[i], Plot.View_Kind == i + 1);
}

// Gives the index, from 0, of the axis the layers are stacked along, used for both Layer_Index and
// Grid_Points. Section_Axis runs from 1 to 3, so axis 1 gives 2, axis 2 gives 0 and axis 3 gives
// 1.
int Layer_Axis() {
    // c for sections of axis 1, a for 2, b for 3.
    return Plot.Section_Axis == 2 ? 0 : (Plot.Section_Axis == 3 ? 1 : 2);
}

// Asks for a file name and writes the current view in the form the command id selects. The name
// accepted is kept, so the next export of that kind offers it again; a cancelled dialog leaves
// without writing.
void Export(int id) {
    Map_Program_State& p = Program;
    const char* ext = id == Cmd_Ascii ? "asc" : (id == Cmd_PostScript ? "ps" : "wmf");
    std::string& stored =
        id == Cmd_Ascii ? p.Text_Map_File : (id == Cmd_PostScript ? p.PostScript_Name : p.Metafile_Name);
    // The text export names its own file; the job's text map keeps its name. The name chosen
    // is the job's: another job (or a new start) offers its own code again.
    static std::string Text_Export_Name, Text_Export_Job;
    // Must run before the name is used: the statics outlive a job, and without this test the name
    // chosen for the previous job would be offered for the new one.
    if (Text_Export_Job != p.Job_Code) Text_Export_Name.clear();
    Text_Export_Job = p.Job_Code;
    // A reference, so the default below and the user's choice are both stored where the next call
    // finds them. For job code abc and the text export the default is abc.asc; with a blank code
    // it is densmap.asc.
    std::string& name = id == Cmd_Ascii ? Text_Export_Name : stored;
    if (quarnel::Trimmed_Both(name).empty())
        name = quarnel::Trimmed_Both(p.Job_Code).empty()
                   ? std::string("densmap.") + ext
                   : std::string(quarnel::Trimmed_Both(p.Job_Code)) + "." + ext;
    // A save dialog: the file is one the user names, new or another job's, and one that is
    // there already is replaced only on their word.
    const auto chosen = winkit::Choose_Export_Name(
        {std::string("Fourier Graphic File|*.") + ext + "|",
         std::string(quarnel::Trimmed_Both(name)), "Graphics File"},
        [ext](const std::string& typed) { return Export_File_Name(typed, ext); });
    if (!chosen) return;
    name = *chosen;
    std::string message;
    bool ok = true;
    if (id == Cmd_Ascii) {
        // Write_Section_Ascii takes no name as an argument, so the chosen one is lent to it
        // through Program.Text_Map_File and the job's own name is put back straight after. A
        // return added between the two would leave the job's text map pointing at the export.
        const std::string job_text_map = p.Text_Map_File;
        p.Text_Map_File = name;
        p.Error_Flag = false;
        Write_Section_Ascii();
        p.Text_Map_File = job_text_map;
        return;
    }
    // The picture is taken from the shared surface, so it is drawn afresh to match the present
    // state before it is written.
    Redraw_Plot();
    if (id == Cmd_PostScript)
        ok = winkit::Write_PostScript(Plot_Bitmap(), name, message);
    else
        ok = winkit::Write_SVG(Plot_Bitmap(), name, message);
    // The writer's own message is preferred; the general one with the file name covers a failure
    // that gave none.
    if (!ok) Fail(message.empty() ? "Error writing " + name : message);
}

// Redraws first, as Export does, then prints the shared surface. A false result with the message
// "Cancelled" is the user's choice and raises no error box; that text is compared literally, so it
// has to stay the same as the kit's.
void Print_View() {
    std::string message;
    Redraw_Plot();
    // The kit's print dialog, or a PDF file where no printer is set up.
    if (!winkit::Print_Picture(Plot_Bitmap(), "densmap", message) && message != "Cancelled")
        Fail(message);
}

}  // namespace

// Forgets the plot window without touching the menu, the titles or the bars, unlike
// Leave_Map_Plot. Afterwards Leave_Map_Plot does nothing until the plot is shown again, and the
// next opening adds the bars anew.
void Reset_Plot_Window() {
    Plot_Window_Active = false;
    Bars_Added = false;
}

// One surface of 800 by 600, made on the first call and kept until the program ends. Callers get a
// reference to the same object, so what one draws the next one reads.
winkit::Graphics_Surface& Plot_Bitmap() {
    static winkit::Graphics_Surface surface(800, 600);
    return surface;
}

std::string Export_File_Name(const std::string& chosen, const std::string& ext) {
    const std::string name(quarnel::Trimmed_Both(chosen));
    // The name is written whole, dots and all: one cut at its first dot wrote another file than
    // the one named (run.1.ps as run.ps, over another run's picture). Only a file's own name of
    // no extension is given the export's; a folder's dots are none of it.
    const auto slash = name.find_last_of("/\\");
    // Index of the first character of the file's own name. In a.b/run it is 4 while the last dot
    // is at 1, so that dot belongs to the folder and the result is a.b/run.ps for the extension
    // ps.
    const auto start = slash == std::string::npos ? 0 : slash + 1;
    const auto dot = name.rfind('.');
    // An extension needs a character before the dot and one after it within the file's own name:
    // run.1 is kept as typed, while .run and run become .run.ps and run.ps.
    const bool has_extension = dot != std::string::npos && dot > start && dot + 1 < name.size();
    return has_extension ? name : name + "." + ext;
}

// Opens the plot mode. With no plot grid allocated it returns before anything is changed, so the
// main menu stays usable.
void Show_Map_Plot() {
    if (!Map.plot_rho.allocated()) return;
    // Each state is read before the command is disabled. This must run while the plot is closed:
    // run again while it is open, it would record the commands as disabled, and Leave_Map_Plot
    // would restore that for the ones it keeps.
    for (std::size_t i = 0; i < std::size(Main_Commands); ++i) {
        Main_States[i] = winkit::Menu_Enabled(Main_Commands[i]);
        winkit::Set_Menu_Enabled(Main_Commands[i], false);
    }
    Plot_Window_Active = true;
    Add_Plot_Tool_Bars();
    winkit::Set_Main_Window_Title("densmap Program: " + Input.Input_Title.substr(0, 80));
    winkit::Set_Menu_Enabled(Cmd_Perspective, false);
    for (int id : {Cmd_Contour_2D, Cmd_Fill_Contour_2D, Cmd_Contour_3D, Cmd_Isosurface, Cmd_Pointer,
                   Cmd_Atoms, Cmd_Legends})
        winkit::Set_Menu_Enabled(id, true);
    // Plot outlives the window, so the check marks are set from its flags at each opening rather
    // than assumed to be off.
    Check_View_Kind();
    winkit::Set_Menu_Check(Cmd_Pointer, Plot.Pointer_On);
    winkit::Set_Menu_Check(Cmd_Atoms, Plot.Atoms_On);
    winkit::Set_Menu_Check(Cmd_Legends, Plot.Legends_On);
    // Both colours return to these values at each opening; a colour picked with the colour
    // commands lasts only until then.
    Plot.Background_Colour = 0;
    Plot.Foreground_Colour = 16777215;
    if (Plot.View_Kind == 4) {
        // The surface is built again for the map now loaded.
        Plot.View_Kind = 1;
        return Enter_Isosurface_View();
    }
    Redraw_Plot();
}

// The one place that chooses how to draw: kind 4 is the isosurface, and the other kinds go to the
// section drawing. It reads Plot as it stands, so state has to be complete before the call.
void Redraw_Plot() {
    if (Plot.View_Kind == 4)
        Draw_Isosurface_View();
    else
        Draw_Section_View();
}

// Closes the plot mode, and does nothing if it is not open, so the saved menu states are never
// applied before they have been taken.
void Leave_Map_Plot() {
    if (!Plot_Window_Active) return;
    Plot_Window_Active = false;
    // The list is freed and its ready flag cleared together; a flag left set would promise atoms
    // that are gone.
    quarnel::Free_Atom_List(Plot.Cell_Atoms);
    Plot.Cell_Atoms_Ready = false;
    Plot.Pointer_On = false;
    winkit::Enable_Pane_Tracking(false);
    winkit::Show_Main_Tool_Bar(Bar_1, false);
    winkit::Show_Main_Tool_Bar(Bar_2, false);
    // Every command of the main menu comes back enabled but five that keep their states.
    for (std::size_t i = 0; i < std::size(Main_Commands); ++i) {
        const int id = Main_Commands[i];
        // These five may have been disabled for a reason of their own before the plot opened, so
        // they get their saved state back instead of being enabled.
        const bool kept = id == Menu_Edit || id == Cmd_Plot || id == Cmd_Save || id == Cmd_Print ||
                          id == Cmd_Fourier_Program;
        winkit::Set_Menu_Enabled(id, kept ? Main_States[i] : true);
    }
    winkit::Set_Main_Window_Title("densmap Program");
    winkit::Set_Status_Text(1, std::string(14, ' '));
    Draw_Map_Banner();
}

// Turns the two typed bounds into one or two ranges inside the cell, 0 to 1, using the period of
// 1. The window keeps the interval as one piece, and count tells how many ranges are in use. The
// bounds may come in either order. On a refusal only error is set, so the caller must test it
// before using the rest.
Layer_Sum_Result Layer_Sum_Intervals(float a, float b) {
    Layer_Sum_Result r;
    if (a >= 0 && b >= 0) {
        // Both bounds lie beyond the first cell, so each drops its whole part: 1.25 and 1.75
        // become 0.25 and 0.75.
        if (a > 1 && b > 1) a -= std::trunc(a), b -= std::trunc(b);
        const float lo = std::min(a, b), hi = std::max(a, b);
        r.window = {lo, hi};
        // The interval crosses the upper cell face and is split there: 0.75 to 1.25 gives 0.75 to
        // 1 and 0 to 0.25.
        if (hi > 1) {
            r.count = 2;
            r.ranges = {{{lo, 1.0f}, {0.0f, hi - std::trunc(hi)}}};
        } else {
            r.count = 1;
            r.ranges[0] = {lo, hi};
        }
    } else if (a < 0 && b < 0) {
        // Both bounds are negative and move up by one cell: -0.5 and -0.25 become 0.5 and 0.75, a
        // single range.
        r.window = {a + 1, b + 1};
        r.count = 1;
        r.ranges[0] = {std::min(a, b) + 1, std::max(a, b) + 1};
    } else {
        // One bound is negative and the other is not, so the interval crosses 0. From -0.25 to
        // 0.25 gives 0 to 0.25 and, one cell up, 0.75 to 1, while the window stays -0.25 to 0.25.
        const float lo = std::min(a, b), hi = std::max(a, b);
        if (hi - lo > 2) return r.error = "Interval exceedes 2 units", r;
        if (hi > 1) return r.error = "Upper conditions exceedes the unit", r;
        r.window = {a, b};
        r.count = 2;
        r.ranges = {{{0.0f, hi}, {lo + 1, 1.0f}}};
    }
    return r;
}

// Reads the bounds and the kind of sum, has Layer_Sum_Intervals split them, and stores the result
// only once everything is accepted. Cancelling is not neutral here: it switches the sum off.
void Define_Layer_Sum() {
    Plot_State& s = Plot;
    winkit::Dialog_Resource d;
    d.title = "Adding Layers";
    winkit::Dialog_Control f;
    f.id = 1115, f.kind = winkit::Dialog_Control_Kind::Edit, f.text = "From:", f.value = "0.0000";
    d.controls.push_back(f);
    f.id = 1173, f.text = "To:", f.value = "1.0000";
    d.controls.push_back(f);
    // The control is cleared before it is reused, so the text fields' value does not carry over
    // into the integer field.
    f = {};
    f.id = 1098, f.kind = winkit::Dialog_Control_Kind::Integer;
    f.text = "Sum All (1), Sum Positive (2), Sum Negative (3)";
    f.number = 1, f.minimum = 1, f.maximum = 3;
    d.controls.push_back(f);
    if (!winkit::Run_Form(d)) {
        s.Layer_Sum_On = false;
        s.Layer_Sum_Count = 1;
        return;
    }
    float a = 0, b = 0;
    // The bounds are limited before they are split, because Layer_Sum_Intervals moves negative
    // values up by one cell only: -1 becomes 0, but anything lower would still be negative.
    if (!winkit::Form_Get_Real(d, 1115, a) || !winkit::Form_Get_Real(d, 1173, b) || a < -1.0f ||
        a > 1.999f || b < -1.0f || b > 1.999f)
        return quarnel::Show_Info_Box("From and To must be numbers from -1.0 to 1.999");
    const int kind = winkit::Find_Control(d, 1098)->number;
    // Layers refused leave the sum in force, or none, as it was: the next redraw sums what it
    // summed before.
    const Layer_Sum_Result r = Layer_Sum_Intervals(a, b);
    if (!r.error.empty()) return quarnel::Report_Error(r.error);
    // Exactly one of the three flags ends up true, since the field is limited to 1, 2 or 3.
    s.Sum_All = kind == 1, s.Sum_Positive = kind == 2, s.Sum_Negative = kind == 3;
    s.Layer_Sum_On = true;
    s.Layer_Sum_Window = r.window;
    s.Layer_Sum_Count = r.count;
    s.Layer_Sum_Range = {};
    s.Layer_Sum_Range[0] = r.ranges[0];
    s.Layer_Sum_Range[1] = r.ranges[1];
    Redraw_Plot();
}

// Edits the number of levels and their range, as densities or as multiples of sigma. Both ranges
// are stored as densities; the sigma form exists only in the fields. The handlers write into Plot
// when OK is accepted, and another way out puts the earlier values back.
void Define_Levels() {
    Plot_State& s = Plot;
    // The count and flags are copied at the start, for the restore after the dialog.
    const int count = s.Level_Count;
    const bool scaled = s.Levels_Scaled, fixed = s.Levels_Fixed;
    // Until the user has fixed a range, it follows the data: the lowest and highest value of the
    // plot grid, worked out again at each opening.
    if (!s.Levels_Fixed) {
        float lo = 3.4028235e38f, hi = -3.4028235e38f;
        if (Map.plot_rho.allocated() && Map.plot_rho.size() > 0) {
            const auto* p = Map.plot_rho.data();
            const auto [mn, mx] = std::minmax_element(p, p + Map.plot_rho.size());
            lo = *mn, hi = *mx;
        }
        s.Level_Range = {lo, hi};
        s.Level_Range_Scaled = {lo, hi};
    }
    // Copied after the automatic range has been set, so a cancelled dialog keeps the range found
    // for the present grid.
    const auto range = s.Level_Range, range_scaled = s.Level_Range_Scaled;
    // A sigma of zero is replaced by 1, since the values shown are divided by it.
    const float sigma = Map.rho_sigma != 0 ? Map.rho_sigma : 1.0f;

    constexpr int Count_Field = 1088, Density_Radio = 1179, Sigma_Radio = 1180, Min_Field = 1089,
                  Max_Field = 1090, Increment_Field = 1183, Colours_Button = 1243,
                  Style_Button = 1244;
    using K = winkit::Dialog_Control_Kind;
    winkit::Dialog_Resource r;
    r.number = 114;
    r.title = "Level Density";
    r.controls.push_back(winkit::Make_Control(0, K::Label, "N\u00ba Levels", 0, 0));
    auto number = winkit::Make_Control(Count_Field, K::Integer, "", 0, 1);
    number.minimum = 1, number.maximum = 20;
    r.controls.push_back(number);
    auto density = winkit::Make_Control(Density_Radio, K::Radio, "Density Values", 1, 0);
    // Both radio buttons carry the same group number, which ties them together as alternatives.
    density.group = Density_Radio;
    r.controls.push_back(density);
    auto sigmas = winkit::Make_Control(Sigma_Radio, K::Radio, "Sigma Values", 1, 1);
    sigmas.group = Density_Radio;
    r.controls.push_back(sigmas);
    r.controls.push_back(winkit::Make_Control(0, K::Label, "Minimum:", 2, 0));
    r.controls.push_back(winkit::Make_Control(Min_Field, K::Real, "", 2, 1));
    r.controls.push_back(winkit::Make_Control(0, K::Label, "Maximum:", 3, 0));
    r.controls.push_back(winkit::Make_Control(Max_Field, K::Real, "", 3, 1));
    r.controls.push_back(winkit::Make_Control(0, K::Label, "Increment:", 4, 0));
    r.controls.push_back(winkit::Make_Control(Increment_Field, K::Real, "", 4, 1));
    r.controls.push_back(winkit::Make_Control(Colours_Button, K::Button, "Colours", 5, 0));
    r.controls.push_back(winkit::Make_Control(Style_Button, K::Button, "Style", 5, 1));
    r.controls.push_back(winkit::Make_Control(1, K::Button, "OK", 6, 0));
    r.controls.push_back(winkit::Make_Control(2, K::Button, "Cancel", 6, 1));

    // The stored values of one kind of range, whatever was typed over them.
    auto show = [&](bool in_sigma) {
        // A stored range is divided by sigma for display and multiplied by it again on OK: with
        // sigma 0.5, a stored 1.0 is shown as 2 and a typed 2 is stored as 1.0.
        const std::array<float, 2> v =
            in_sigma ? std::array<float, 2>{s.Level_Range_Scaled[0] / sigma,
                                            s.Level_Range_Scaled[1] / sigma}
                     : s.Level_Range;
        winkit::Dlg_Put_Integer(Count_Field, s.Level_Count);
        winkit::Dlg_Put_Real(Min_Field, v[0], "(g14.6)");
        winkit::Dlg_Put_Real(Max_Field, v[1], "(g14.6)");
        // The width of the range over the number of levels: 0 to 2 with 10 levels shows 0.2. The
        // lower limit of 1 keeps the division from meeting a zero count.
        winkit::Dlg_Put_Real(Increment_Field,
                             std::abs(v[1] - v[0]) / static_cast<float>(std::max(s.Level_Count, 1)),
                             "(g14.6)");
    };
    int radio = 0;  // the kind of range shown: 1 density, 2 sigma
    winkit::Dialog_Handlers h;
    h.opened = [&] {
        winkit::Dlg_Put_Check(s.Levels_Scaled ? Sigma_Radio : Density_Radio, true);
        radio = s.Levels_Scaled ? 2 : 1;
        show(s.Levels_Scaled);
        // The increment follows from the other fields and is not read back on OK, so it is not
        // open to typing.
        winkit::Dlg_Set_Read_Only(Increment_Field, true);
        // Line styles are drawn by the contour lines of the plain 2-D view only.
        winkit::Dlg_Enable(Style_Button, s.View_Kind == 1);
    };
    h.changed = [&](int id) {
        // Only a real switch between the two kinds refills the fields. Refilling for the kind
        // already shown would wipe out what the user has just typed.
        if ((id != Density_Radio && id != Sigma_Radio) || radio == (id == Sigma_Radio ? 2 : 1))
            return;
        radio = id == Sigma_Radio ? 2 : 1;
        show(radio == 2);
    };
    // Handles the buttons by id. False keeps the dialog open, as after the colour and style
    // dialogs or unreadable numbers; true ends it, for OK and Cancel alike, and the result of
    // Run_Dialog tells them apart.
    h.button = [&](int id) {
        if (id == Colours_Button) {
            Define_Level_Colours();
            return false;
        }
        if (id == Style_Button) {
            Define_Level_Styles();
            return false;
        }
        if (id == 2) return true;
        if (id != 1) return false;
        float lo = 0, hi = 0;
        winkit::Dlg_Get_Real(Min_Field, lo);
        // The error state is that of the last read, so it is tested after each field; a single
        // test at the end could miss an unreadable minimum.
        bool readable = winkit::Dlg_Last_Error() == 0;
        winkit::Dlg_Get_Real(Max_Field, hi);
        readable = readable && winkit::Dlg_Last_Error() == 0;
        if (!readable) {
            quarnel::Show_Info_Box("Minimum and Maximum must be numbers");
            return false;
        }
        int n = s.Level_Count;
        winkit::Dlg_Get_Integer(Count_Field, n);
        // Held to 1 to 20 here too, the same limits the field is given.
        s.Level_Count = std::clamp(n, 1, 20);
        if (winkit::Dlg_Get_Check(Sigma_Radio)) {
            s.Level_Range_Scaled = {lo * sigma, hi * sigma};
            s.Levels_Scaled = true;
        } else {
            s.Level_Range = {lo, hi};
            s.Levels_Scaled = false;
        }
        // From now on the range no longer follows the data, until Reset_Graphics_Parameters clears
        // the flag.
        s.Levels_Fixed = true;
        return true;
    };
    // Anything but OK restores the count, the flags and both ranges. Choices made in the colour
    // and style dialogs are not part of this restore, and the plot is redrawn in either case.
    if (winkit::Run_Dialog(r, std::move(h)) != 1) {
        s.Level_Count = count, s.Levels_Scaled = scaled, s.Levels_Fixed = fixed;
        s.Level_Range = range, s.Level_Range_Scaled = range_scaled;
    }
    Redraw_Plot();
}

void Define_Map_Limits() {
    Plot_State& s = Plot;
    Fourier_Map_Record& m = Map;
    // Done before the dialog opens, so the layers go back to the first and the sum goes off even
    // when the limits are then cancelled.
    s.Layer_Index = {1, 1, 1};
    s.Layer_Sum_On = false, s.Layer_Sum_Count = 1;
    winkit::Dialog_Resource d;
    d.title = "Limits of the Fourier Map";
    const int ids[6] = {1101, 1102, 1103, 1104, 1105, 1106};
    const char* labels[6] = {"X min:", "X max:", "Y min:", "Y max:", "Z min:", "Z max:"};
    const float values[6] = {m.x_range[0], m.x_range[1], m.y_range[0],
                             m.y_range[1], m.z_range[0], m.z_range[1]};
    for (int i = 0; i < 6; ++i) {
        winkit::Dialog_Control f;
        f.id = ids[i], f.kind = winkit::Dialog_Control_Kind::Edit, f.text = labels[i];
        f.value = quarnel::runtime::Format_Text("(f8.3)", values[i]);
        d.controls.push_back(f);
    }
    if (winkit::Run_Form(d)) {
        // The six numbers are read into a local array and reach the map only if each one is
        // readable and within -1 to 2; a refusal leaves the limits in force whole.
        float v[6];
        bool ok = true;
        for (int i = 0; i < 6 && ok; ++i)
            ok = winkit::Form_Get_Real(d, ids[i], v[i]) && v[i] >= -1.0f && v[i] <= 2.0f;
        if (!ok) {
            quarnel::Show_Info_Box("The limits must be numbers from -1 to 2");
        } else {
            m.x_range = {v[0], v[1]}, m.y_range = {v[2], v[3]}, m.z_range = {v[4], v[5]};
            const std::array<float, 2>* r[3] = {&m.x_range, &m.y_range, &m.z_range};
            for (int a = 0; a < 3; ++a) {
                // The step divides the range by the cell's divisions: 0 to 1 on 50 gives 0.02, and
                // 0 to 0.5 gives 0.01. A range of no width would give a zero step, so 1 is used
                // instead.
                float step = std::abs((*r[a])[1] - (*r[a])[0]) / std::max(Input.Grid_Points[a], 1);
                m.grid_step[a] = step <= 1e-4f ? 1.0f : step;
            }
            // Called once the new ranges and steps are all in place, and before the redraw.
            Build_Plot_Grid();
        }
    }
    Redraw_Plot();
}

// Puts the view settings back to their starting values but keeps the kind of view. The isosurface
// takes a short way out; the section views also get their commands, angles and full cell back.
void Reset_Graphics_Parameters() {
    Plot_State& s = Plot;
    Fourier_Map_Record& m = Map;
    s.Layer_Sum_On = false, s.Atoms_On = false, s.Layer_Sum_Count = 1;
    s.Layer_Index = {1, 1, 1};
    s.Legends_On = false, s.Plane_Mode = false, s.Levels_Fixed = false;
    s.Sum_All = true, s.Sum_Positive = false, s.Sum_Negative = false;
    // In the isosurface view the box is switched off and the surface rebuilt before it is drawn.
    // The return skips the steps below, so the map limits and viewing angles stay as they are.
    if (s.View_Kind == 4) {
        s.Iso_Box_On = false;
        if (Enlarged.enl_loaded) Refresh_Enlarged_Cartesian();
        Rebuild_Isosurface(false);
        return Draw_Isosurface_View();
    }
    for (int id : {Cmd_Orientation, Cmd_Layer_Up, Cmd_Layer_Down, Cmd_Layer_Sum, Cmd_Simulation,
                   Cmd_Pointer, Cmd_Atoms, Cmd_Ascii})
        winkit::Set_Menu_Enabled(id, true);
    winkit::Set_Menu_Check(Cmd_Atoms, false);
    winkit::Set_Menu_Check(Cmd_Legends, false);
    // The 3-D contour view has pane tracking switched on when it is entered, whatever the
    // pointer's state, so tracking is left alone there.
    if (s.View_Kind != 3) {
        // Without the mouse messages the read-out is off as well, and says so.
        winkit::Enable_Pane_Tracking(false);
        s.Pointer_On = false;
        winkit::Set_Menu_Check(Cmd_Pointer, false);
    }
    s.Azimuth = -90.0f, s.Elevation = 22.5f;
    auto whole = [](const std::array<float, 2>& r) {
        return std::abs(r[0]) <= 1e-4f && std::abs(r[1] - 1.0f) <= 1e-4f;
    };
    // The grid is rebuilt only when some axis does not already span 0 to 1 within 1e-4, which
    // saves the work when the limits were never changed.
    if (!whole(m.x_range) || !whole(m.y_range) || !whole(m.z_range)) {
        m.x_range = m.y_range = m.z_range = {0.0f, 1.0f};
        for (int a = 0; a < 3; ++a) {
            const float step = 1.0f / std::max(Input.Grid_Points[a], 1);
            m.grid_step[a] = step <= 1e-4f ? 1.0f : step;
        }
        Build_Plot_Grid();
    }
    Redraw_Plot();
}

// Changes the state for one tool-bar command. Ids it does not know are ignored, so it can be
// handed any command.
void Handle_Plot_Command(int id) {
    Plot_State& s = Plot;
    const auto& g = Input.Grid_Points;
    switch (id) {
        case Cmd_Contour_2D:
        case Cmd_Fill_Contour_2D:
        case Cmd_Contour_3D: {
            const int kind = id == Cmd_Contour_2D ? 1 : (id == Cmd_Fill_Contour_2D ? 2 : 3);
            // Choosing the view already shown changes nothing but still sets the four check marks
            // again, so the button stays checked.
            if (kind == s.View_Kind) return Check_View_Kind();
            // Leaving the isosurface gives back the commands listed in Iso_Disabled_Commands and
            // drops the box. Tracking returns to the pointer's own setting for the 2-D kinds.
            if (s.View_Kind == 4) {
                if (kind < 3) winkit::Enable_Pane_Tracking(s.Pointer_On);
                for (int c : Iso_Disabled_Commands) winkit::Set_Menu_Enabled(c, true);
                s.Iso_Box_On = false;
            }
            // The 3-D view keeps tracking on for itself, so going back to 2-D sets it to what the
            // pointer command last asked for.
            if (s.View_Kind == 3 && kind < 3) winkit::Enable_Pane_Tracking(s.Pointer_On);
            s.View_Kind = kind;
            Check_View_Kind();
            winkit::Set_Menu_Enabled(Cmd_Pointer, kind < 3);
            if (kind == 3) winkit::Enable_Pane_Tracking(true);
            return Redraw_Plot();
        }
        case Cmd_Orientation:
            s.Layer_Sum_On = false, s.Plane_Mode = false, s.Layer_Sum_Count = 1;
            s.Sum_All = true, s.Sum_Positive = false, s.Sum_Negative = false;
            // Steps the axis round 1, 2, 3 and back to 1.
            s.Section_Axis = 1 + (s.Section_Axis % 3);
            return Redraw_Plot();
        case Cmd_Layer_Up:
        case Cmd_Layer_Down: {
            s.Layer_Sum_On = false, s.Layer_Sum_Count = 1;
            const int up = id == Cmd_Layer_Up ? 1 : -1;
            if (s.Plane_Mode) {
                s.Plane_Offset += 0.1f * up;
            } else {
                int& k = s.Layer_Index[Layer_Axis()];
                // With g divisions there are g + 1 layers, both end faces included: 40 divisions
                // allow layers 1 to 41. Stepping past either end stays on the last one.
                k = std::clamp(k + up, 1, g[Layer_Axis()] + 1);
            }
            return Redraw_Plot();
        }
        case Cmd_Simulation: {
            s.Layer_Sum_On = false, s.Layer_Sum_Count = 1, s.Legends_On = false;
            if (s.Plane_Mode) {
                const float start = s.Plane_Offset;
                // Sweeps the plane through 21 positions, from 1.0 below the starting offset to 1.0
                // above it. Each offset is worked out from the saved start, so rounding does not
                // build up, and the start is put back afterwards.
                for (int k = -10; k <= 10; ++k) {
                    s.Plane_Offset = start + 0.1f * k;
                    Redraw_Plot();
                    winkit::Process_Paint_Events();
                }
                s.Plane_Offset = start;
            } else {
                for (int layer = 1; layer <= g[Layer_Axis()] + 1; ++layer) {
                    s.Layer_Index[Layer_Axis()] = layer;
                    Redraw_Plot();
                    // Lets the window paint each layer before the next is drawn; otherwise the
                    // loop would hold the painting up until it ended.
                    winkit::Process_Paint_Events();
                }
            }
            return;
        }
        case Cmd_Pointer:
            s.Pointer_On = !s.Pointer_On;
            winkit::Set_Menu_Check(Cmd_Pointer, s.Pointer_On);
            winkit::Enable_Pane_Tracking(s.Pointer_On);
            // The 3-D contour command is available only while both the pointer and the atoms are
            // off, so each of the two commands looks at the other's flag before enabling it.
            if (!s.Atoms_On) winkit::Set_Menu_Enabled(Cmd_Contour_3D, !s.Pointer_On);
            return;
        case Cmd_Atoms:
            if (!s.Atoms_On) {
                if (!s.Pointer_On) winkit::Set_Menu_Enabled(Cmd_Contour_3D, false);
                winkit::WMessageBox(winkit::Buttons_Yes_No, 0, 2,
                                    "Do you want plot also Peaks? ", "Showing Peaks");
                // The answer is fetched right after the box closes, as the result belongs to the
                // last box shown.
                s.Peaks_On = winkit::Last_Box_Result() == winkit::Result_Yes_Or_OK;
                s.Atoms_On = true;
            } else {
                if (!s.Pointer_On) winkit::Set_Menu_Enabled(Cmd_Contour_3D, true);
                s.Atoms_On = false;
            }
            winkit::Set_Menu_Check(Cmd_Atoms, s.Atoms_On);
            return Redraw_Plot();
        case Cmd_Legends:
            s.Legends_On = !s.Legends_On;
            winkit::Set_Menu_Check(Cmd_Legends, s.Legends_On);
            return Redraw_Plot();
        case Cmd_Isosurface:
            return Enter_Isosurface_View();
        case Cmd_Levels:
            return s.View_Kind == 4 ? Define_Iso_Level() : Define_Levels();
        case Cmd_Limits:
            return s.View_Kind == 4 ? Define_Iso_Box() : Define_Map_Limits();
        case Cmd_Reset_Graphics:
            return Reset_Graphics_Parameters();
        case Cmd_Layer_Sum:
            return Define_Layer_Sum();
        case Cmd_Plane:
            return Define_Plane_By_Three_Points();
        case Cmd_Ascii:
        case Cmd_PostScript:
        case Cmd_Metafile:
            return Export(id);
        case Cmd_Print_View:
            return Print_View();
        case Cmd_Plot_Exit:
            return Leave_Map_Plot();
        case Cmd_Background:
        case Cmd_Foreground: {
            // A reference to the chosen setting, so the one assignment below serves both commands.
            // A cancelled choice leaves the colour alone and skips the redraw.
            int& colour = id == Cmd_Background ? s.Background_Colour : s.Foreground_Colour;
            const auto chosen = winkit::Select_Colour(colour);
            if (!chosen) return;
            colour = *chosen;
            return Redraw_Plot();
        }
        default:
            return;
    }
}

}  // namespace densmap
