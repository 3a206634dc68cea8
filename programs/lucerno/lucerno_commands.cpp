// lucerno's commands: Open, Close, the text editor, Print, the exports, Exit, About and the
// cell search, and the redraws after a setting changed.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "frontend/file_names.h"
#include "lucerno.h"
#include "messages/messages.h"
#include "numerics/fixed_text.h"
#include "winkit/winkit.h"
#include "winkit/winkit_postscript.h"
#include "winkit/winkit_print.h"
#include "winkit/winkit_save_target.h"
#include "winkit/winkit_toolbar.h"

namespace lucerno {

namespace {

void Enable(std::initializer_list<int> ids, bool on) {
    for (int id : ids) winkit::Set_Menu_Enabled(id, on);
}

std::string File_Text(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void Open_Editor(const std::string& name) {
    const int handle = winkit::Open_Text_Window("lucerno ASCII Editor", 700, 500, true, false);
    winkit::Set_Text_Window_Text(handle, File_Text(name));
}

// The stem of the exports: the input file without its extension, in the working directory.
std::string Export_Stem(const std::string& input) {
    return quarnel::frontend::Without_Extension(quarnel::Trimmed(input));
}

std::vector<winkit::Tool_Bar_Button> Bar_2D() {
    using B = winkit::Tool_Bar_Button;
    return {B{Cmd_View_A, "a*", "View in a*", true},
            B{Cmd_View_B, "b*", "View in b*", true},
            B{Cmd_View_C, "c*", "View in c*", true},
            B{},
            B{Cmd_View_User, "uvw", "View on User choice", true},
            B{},
            B{Cmd_Up, "Up", "Up direction", false},
            B{Cmd_Down, "Down", "Down direction", false},
            B{},
            B{Cmd_Resolution_Switch, "Res", "Activate the resolution circles", true},
            B{},
            B{Cmd_Observed, "Obs", "Observed reflections", true},
            B{Cmd_Absences, "Abs", "Show the systematic absences", true},
            B{},
            B{Cmd_Recip_Cell, "Cell", "Plot reciprocal cell", true}};
}

std::vector<winkit::Tool_Bar_Button> Bar_3D() {
    using B = winkit::Tool_Bar_Button;
    return {B{Cmd_Observed, "Obs", "Observed reflections", true},
            B{Cmd_Recip_Cell, "Cell", "Plot reciprocal cell", true},
            B{},
            B{Cmd_Rotate_XY, "XY", "Rotation on X or Y axis", true},
            B{Cmd_Rotate_Z, "Z", "Rotation on Z axis", true},
            B{},
            B{Cmd_Translate, "Move", "Translation", true},
            B{Cmd_New_Centre, "Centre", "Locate new center", true},
            B{},
            B{Cmd_Zoom, "Zoom", "Zoom", true}};
}

}  // namespace

void Show_Tool_Bar_2D() {
    winkit::Set_Tool_Bar(2, {});
    winkit::Set_Tool_Bar(2, Bar_2D());
}

void Show_Tool_Bar_3D() {
    winkit::Set_Tool_Bar(2, {});
    winkit::Set_Tool_Bar(2, Bar_3D());
}

void Set_File_Commands_Enabled(bool on) {
    Enable({Cmd_Edit_Input, Cmd_Export_PostScript, Cmd_Export_Metafile}, on);
    // The planes' angles belong to an electron-diffraction input alone.
    if (!on) winkit::Set_Menu_Enabled(Cmd_ED_Angles, false);
}

void Open_Command() {
    // A cancelled choice leaves the file shown as it was, with its name for the editor; so does
    // a file refused: the job, the plane file's settings, the name and the folder stay those of
    // the file shown, where the refused file's cells and limits were left for the next command.
    const std::string shown = Files.Input_File;
    const Visualiser_Input kept_input = Input;
    const ED_Settings kept_settings = ED_Setting;
    std::error_code ec;
    const std::filesystem::path kept_folder = std::filesystem::current_path(ec);
    Select_File();
    if (quarnel::Trimmed(Files.Input_File).empty()) {
        Files.Input_File = shown;
        return;
    }
    Input.Input_File = Files.Input_File;
    if (Read_Input_File()) {
        Input = kept_input;
        ED_Setting = kept_settings;
        Files.Input_File = shown;
        if (!kept_folder.empty()) std::filesystem::current_path(kept_folder, ec);
        return;
    }
    Set_File_Commands_Enabled(true);
    View.Export_Base_Name = Export_Stem(Files.Input_File);
    for (int a = 0; a < 3; ++a) View.XYZ_Limits[a] = {Input.Limits[a], Input.Limits[a + 3]};
    if (Input.Geometry == -1) {
        Enable({Cmd_Close, Cmd_Print, Cmd_View_2D, Cmd_View_3D}, true);
        winkit::Set_Menu_Check(Cmd_View_2D, true);
        winkit::Set_Tool_Bar(2, Bar_2D());
        winkit::Set_Menu_Check(Cmd_View_C, true);
        winkit::Set_Menu_Enabled(Cmd_ED_Angles, false);
        Write_Cell_Statusbar(Input.Cells[0]);
        Write_Spgr_Statusbar(Input.Space_Group);
        View.Mode_2D = true;
        View.Plane_U1 = Vec3{{1, 0, 0}};
        View.Plane_U2 = Vec3{{0, 1, 0}};
        View.View_Direction = 3;
        View.User_View_Checked = false;
        List_Reflec_Plane(View.Plane_U1, View.Plane_U2, Input.D_Min);
        View.Spot_Scale = Drawing_Scale;
        if (Input.Error) return;
        Reflec_Obs_Limits();
        for (int d = 0; d < 4; ++d) {
            View.Layer_Limits[d] = Ranges.Limits[d];
            View.Layer[d] = Ranges.Start[d];
        }
        Set_Scale_Limits();
        // The plane view follows the pointer for the indices in the status bar.
        winkit::Enable_Pane_Tracking(true);
        if (Input.Reflections.Count > 0) {
            View.Show_Observed = true;
            winkit::Set_Menu_Check(Cmd_Observed, true);
            winkit::Set_Menu_Check(Cmd_I_Obs, true);
        }
        Draw_Plot();
        return;
    }
    Enable({Cmd_Close, Cmd_Print}, true);
    winkit::Set_Menu_Enabled(Cmd_View_2D, false);
    winkit::Set_Menu_Enabled(Cmd_View_3D, true);
    winkit::Set_Menu_Check(Cmd_View_3D, true);
    View.Mode_2D = false;
    View.Mode_3D = true;
    winkit::Set_Tool_Bar(2, {});
    winkit::Set_Tool_Bar(2, Bar_3D());
    View.Mouse_Rotate_XY = true;
    winkit::Set_Menu_Check(Cmd_Rotate_XY, true);
    Write_Cell_Statusbar(Input.Cells[0]);
    Write_Spgr_Statusbar(Input.Space_Group);
    if (Input.ED_Loaded) {
        View.Show_Observed = true;
        winkit::Set_Menu_Enabled(Cmd_ED_Angles, true);
        Gen_Cartesian_ED(Input.Planes, Input.Plane_Count, Input.D_Min);
    } else {
        Reflec_Ang_3D();
    }
    Recip_Cell_3D();
    for (int c = 0; c < Max_Cells; ++c) {
        View.Cell_Axes_Crystal[c] = Cell_Axes[c].Points;
        View.Cell_Axes_Plot[c] = Cell_Axes[c].Points;
    }
    View.Cell1_Basis_Inverse = Cell1_Basis_Inverse;
    Set_Scale_Limits();
    Create_View_Bitmap();
    if (Input.Reflections.Count > 0) {
        View.Show_Observed = true;
        winkit::Set_Menu_Check(Cmd_Observed, true);
        winkit::Set_Menu_Check(Cmd_I_Obs, true);
    }
    Draw_Plot_3D();
}

void Close_Command() {
    Files.Input_File.clear();
    View.Export_Base_Name.clear();
    Enable({Cmd_Close, Cmd_Print}, false);
    Set_File_Commands_Enabled(false);
    for (int id : {Cmd_View_2D, Cmd_View_3D}) {
        winkit::Set_Menu_Check(id, false);
        winkit::Set_Menu_Enabled(id, false);
    }
    winkit::Set_Tool_Bar(2, {});
    for (int part : {2, 4, 6}) winkit::Set_Status_Text(part, " ");
    Destroy_View_Bitmap();
    winkit::Enable_Pane_Tracking(false);
    Init_Display();
    Init_Global_Parameters();
    Write_Logo_Lucerno();
}

namespace {

// Print and the exports render the view the window shows: the plane plot drawn afresh, or the
// view in space as it stands (a plane plot at the scale of the view in space would be neither,
// and would take the window's picture).
void Draw_Shown_Plot() {
    if (View.Mode_2D) Draw_Plot();
}

}  // namespace

void Export_Plot(bool postscript) {
    // Without an input there is no plot to render, and the start picture stays.
    const std::string stem(quarnel::Trimmed(View.Export_Base_Name));
    if (stem.empty()) return;
    // The file is named after the input, not by the user: one already there that this window
    // did not write is the user's, and replaced only on their word (No offers another name).
    static std::vector<std::string> written;
    const std::string extension = postscript ? ".ps" : ".svg";
    winkit::File_Dialog d;
    d.title = postscript ? "Export Plot to PostScript File" : "Export Plot to SVG File";
    d.filter = postscript ? "PostScript File|*.ps|" : "SVG File|*.svg|";
    d.initial = stem + extension;
    const auto name =
        winkit::Export_Target(stem + extension, written, d, [&](const std::string& typed) {
            return quarnel::frontend::With_Extension(std::string(quarnel::Trimmed(typed)),
                                                     extension);
        });
    if (!name) return;
    Draw_Shown_Plot();
    std::string message;
    const bool ok = postscript ? winkit::Write_PostScript(Surface, *name, message)
                               : winkit::Write_SVG(Surface, *name, message);
    if (!ok) {
        quarnel::Report_Error(message);
        return;
    }
    std::error_code ec;
    written.push_back(std::filesystem::absolute(*name, ec).string());
}

void Print_Plot() {
    // On a printer or into a PDF file.
    Draw_Shown_Plot();
    const std::string stem(quarnel::Trimmed(View.Export_Base_Name));
    winkit::Print_Graphics(Surface, stem.empty() ? std::string("lucerno") : stem);
}

void Redo_Plot_2D() {
    const Vec3 u = View.Plane_U1, v = View.Plane_U2;
    List_Reflec_Plane(u, v, Input.D_Min);
    View.Spot_Scale = Drawing_Scale;
    if (Input.Error) return;
    Set_Scale_Limits();
    Draw_Plot();
}

void Redo_Plot_3D() {
    Get_Rotmat();
    if (Input.ED_Loaded)
        Gen_Cartesian_ED(Input.Planes, Input.Plane_Count, Input.D_Min, &View.Rotation_Matrix);
    else if (Input.Angles_Loaded)
        Reflec_Ang_3D(&View.Rotation_Matrix);
    else {
        Use_Intensity_Kind();
        List_Reflec_3D();
    }
    Set_Scale_Limits();
    Destroy_View_Bitmap();
    Create_View_Bitmap();
    Draw_Plot_3D();
}

void Evento_Menu(int command) {
    View.Exit_Requested = false;
    switch (command) {
        case Cmd_Open:
            Open_Command();
            break;
        case Cmd_Close:
            Close_Command();
            break;
        case Cmd_Edit_Input:
            if (!std::string(quarnel::Trimmed(Files.Input_File)).empty())
                Open_Editor(std::string(quarnel::Trimmed(Files.Input_File)));
            break;
        case Cmd_Edit_Any_File: {
            winkit::File_Dialog dialog{"All files|*.*|", Files.Editor_File, "Editing-a-File"};
            const auto chosen = winkit::Open_File_Dialog(dialog);
            if (chosen && !chosen->empty()) {
                Files.Editor_File = *chosen;
                Open_Editor(*chosen);
            }
            break;
        }
        case Cmd_Print:
            Print_Plot();
            break;
        case Cmd_Export_PostScript:
            Export_Plot(true);
            break;
        case Cmd_Export_Metafile:
            Export_Plot(false);
            break;
        case Cmd_Exit:
            View.Exit_Requested = true;
            break;
        case Cmd_About:
            About();
            break;
        case Cmd_Determine_Cell:
            Search_Shortest_Vectors();
            break;
        default:
            Evento_View_Command(command);
            break;
    }
}

}  // namespace lucerno
