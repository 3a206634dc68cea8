// lucerno's view state and its defaults, the settings file Lucr.set, the choice of the input
// file, the status bar and the About box.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "frontend/console_io.h"
#include "frontend/suite_settings.h"
#include "lucerno.h"
#include "numerics/fixed_text.h"
#include "numerics/kept_lines.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"
#include "winkit/winkit.h"

namespace lucerno {

namespace fs = std::filesystem;
namespace rt = quarnel::runtime;

namespace {

std::string Environment(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

}  // namespace

void Init_Global_Parameters() {
    Visualiser_View_State& v = View;
    // The data of the input and the lists built from it go first.
    Reset_Input();
    v.Cell_Axes_Crystal = {};
    v.Cell_Axes_Plot = {};
    v.Zoom_3D = 1.0f;
    v.XYZ_Limits = {};
    v.Mode_2D = v.Mode_3D = false;
    v.User_View_Checked = false;
    v.Recip_Cells_Dialog_Open = false;
    v.Show_Absences = v.Show_Observed = false;
    v.Cell_Plotted = {};
    v.Cell_Moves = {true, true, true};
    v.Dragging = false;
    v.Mouse_Rotate_XY = v.Mouse_Rotate_Z = v.Mouse_Translate = v.Mouse_Zoom = false;
    v.Show_Recip_Cell = false;
    v.Grid_Colour = RGB(255, 0, 0);
    v.Point_Colour = RGB(255, 255, 255);
    v.Absence_Colour = RGB(255, 0, 255);
    v.View_Direction = 0;
    v.Layer = {};
    v.Layer_Limits = {};
    v.Pan_X = v.Pan_Y = 0.0f;
    v.Plot_Scale = 1.0f;
    v.Spot_Scale = 0.0f;
    v.Rotation_Matrix = v.Cell1_Basis_Inverse = v.Plot_Rotation = Mat3::identity();
    v.Show_Resolution_Circles = false;
    v.Resolution_Circle_Count = 0;
    const int circle_colours[10] = {RGB(0, 0, 255),     RGB(0, 128, 255), RGB(0, 255, 255),
                                    RGB(128, 255, 128), RGB(0, 255, 64),  RGB(255, 128, 0),
                                    RGB(255, 0, 0),     RGB(255, 255, 0), RGB(0, 0, 0),
                                    RGB(255, 255, 255)};
    for (int i = 0; i < 10; ++i) v.Resolution_Circles[i] = {circle_colours[i], -1.0f};
    v.Intensity_Colours = {RGB(0, 255, 0),     RGB(0, 0, 251),     RGB(23, 23, 255),
                           RGB(62, 62, 255),   RGB(31, 131, 184),  RGB(78, 176, 214),
                           RGB(128, 128, 255), RGB(3, 222, 222),   RGB(103, 254, 213),
                           RGB(10, 245, 169),  RGB(10, 245, 128),  RGB(16, 248, 33),
                           RGB(135, 222, 18),  RGB(199, 247, 53),  RGB(234, 234, 0),
                           RGB(255, 255, 0),   RGB(255, 62, 62),   RGB(255, 60, 60),
                           RGB(255, 0, 0),     RGB(223, 0, 0)};
    v.Intensity_Kind = 0;
    Intensity_Display_Mode = 0;
    v.Contour_Elevation = 22.5f;
    v.Contour_Azimuth = 0.0f;
    v.View_Bitmap = 0;
    v.Cell_Colours = {{{RGB(0, 0, 255), RGB(255, 0, 0), RGB(0, 255, 0)},
                       {RGB(255, 255, 0), RGB(0, 255, 255), RGB(255, 0, 255)},
                       {RGB(0, 0, 191), RGB(0, 0, 251), RGB(3, 222, 222)}}};
}

std::string Settings_Path(bool for_writing) {
    const std::string sep(1, Files.Path_Separator);
    std::string path;
    if (Files.OS_Tag == "WIND") {
        const std::string name = for_writing ? "lucr.set" : "Lucr.set";
        path = quarnel::Trimmed_Both(Files.Install_Dir).empty()
                   ? name
                   : std::string(quarnel::Trimmed_Both(Files.Install_Dir)) + sep + name;
    } else {
        path = Environment("HOME") + sep + ".mlds" + sep + "lucr.set";
    }
    return std::string(quarnel::Trimmed_Both(path));
}

namespace {

// The settings file as it was read, and the writer's text of what was read of it: a save keeps
// the file's other lines (the user's comments) and changes only the directory.
std::string Settings_Read, Settings_Read_Written;

std::string Settings_Text(const std::string& last_directory) {
    return "! Last Working Directory \n  LastDirectory = " +
           std::string(quarnel::Trimmed(last_directory)) + "\n   \n";
}

}  // namespace

void Load_Settings_Lucr() {
    // Paths and the settings' lines are taken whole: one cut at a fixed width names another
    // folder or file.
    Files.Install_Dir = Environment("MARLINDE");
#ifdef _WIN32
    Files.OS_Tag = "WIND";
    Files.Path_Separator = '\\';
#else
    Files.OS_Tag = "UNIX";
    Files.Path_Separator = '/';
#endif
    const std::string path = Settings_Path(false);
    std::error_code ec;
    Files.Startup_Dir = fs::current_path(ec).string();
    std::ifstream file(path, std::ios::binary);
    Settings_Read.assign(std::istreambuf_iterator<char>(file), {});
    // The launcher's lines and values, their tabs, form feeds, vertical tabs and no-break spaces
    // as blanks; a line that holds a NUL or a carriage return within it is said with its place
    // and not read.
    std::vector<std::string> faults;
    for (const std::string& t : quarnel::frontend::Settings_Lines(Settings_Read, path, faults)) {
        if (t.empty()) continue;
        if (quarnel::Lower_Case(t.substr(0, 5)) != "lastd") continue;
        Files.Last_Dir = quarnel::frontend::Settings_Value(t);
        if (!Files.Last_Dir.empty()) fs::current_path(Files.Last_Dir, ec);
    }
    for (const std::string& fault : faults)
        winkit::WMessageBox(winkit::Buttons_OK, winkit::Icon_Exclamation, 1, fault.substr(4),
                            "Warning Message");
    Settings_Read_Written = Settings_Text(Files.Last_Dir);
}

void Save_Settings_Lucr() {
    const std::string path = Settings_Path(true);
    std::error_code ec;
    if (Files.OS_Tag == "UNIX") {
        const fs::path dir = fs::path(path).parent_path();
        if (!dir.empty() && !fs::is_directory(dir, ec)) fs::create_directory(dir, ec);
    }
    Files.Last_Dir = fs::current_path(ec).string();
    const std::string written = Settings_Text(Files.Last_Dir);
    // Over the file read where it is the one written (on Windows the names differ in case only).
    quarnel::Kept_Text_Rules rules;
    rules.key = [](std::string_view line) { return quarnel::Keyword_Key(line, 5); };
    const std::string text =
        Settings_Read.empty()
            ? written
            : quarnel::Merge_Kept_Text(Settings_Read, Settings_Read_Written, written, rules);
    // A settings file that cannot be written stays as it was; the next start finds it.
    if (rt::Replace_File(path, text) == rt::IO_OK) {
        Settings_Read = text;
        Settings_Read_Written = written;
    }
    if (!quarnel::Trimmed_Both(Files.Startup_Dir).empty()) fs::current_path(Files.Startup_Dir, ec);
}

void Select_File() {
    std::error_code ec;
    winkit::File_Dialog dialog;
    dialog.filter = "lucerno Input File|*.qkf|";
    dialog.initial = (fs::current_path(ec) / "*.qkf").string();
    dialog.title = "lucerno Files";
    const auto chosen = winkit::Open_File_Dialog(dialog);
    Files.Input_File.clear();
    if (!chosen) return;
    const std::string path = *chosen;
    const auto sep = path.rfind(Files.Path_Separator);
    // The input file is opened by its name alone, in its own directory.
    if (sep != std::string::npos) {
        const std::string dir = path.substr(0, sep);
        if (!dir.empty()) fs::current_path(dir, ec);
        Files.Input_File = path.substr(sep + 1);
    } else {
        Files.Input_File = path;
    }
}

void Create_Statusbar() {
    // Widths in the kit's units (a twentieth of a pixel), wide enough for the texts.
    winkit::Set_Status_Parts({2400, 7600, 2000, 3000, 800, 2200, -1});
    winkit::Set_Status_Text(1, "Cell Parameters:");
    winkit::Set_Status_Text(3, "Space group:");
    winkit::Set_Status_Text(5, "HKL:");
}

void Write_Cell_Statusbar(const quarnel::Cell_Type& cell) {
    const std::string text =
        rt::Format_Text_Whole("(3f12.4,3f8.2)", cell.Lengths(1), cell.Lengths(2), cell.Lengths(3),
                              cell.Angles(1), cell.Angles(2), cell.Angles(3));
    winkit::Set_Status_Text(2, quarnel::Trimmed(text));
}

void Write_Spgr_Statusbar(const quarnel::SpaceGroup_Record& group) {
    std::string text(quarnel::Trimmed_Both(quarnel::Fixed_Text(group.HM_Symbol, 20)));
    if (text.empty())
        text = std::string(quarnel::Trimmed_Both(quarnel::Fixed_Text(group.Hall_Symbol, 16)));
    if (text.empty()) text = "Unknown";
    winkit::Set_Status_Text(4, text);
}

void Write_HKL_Statusbar(const IVec3& hkl) {
    std::string text;
    for (int i = 1; i <= 3; ++i) {
        if (i > 1) text += "  ";
        text += std::string(quarnel::Trimmed_Both(rt::Format_Text("(i5)", hkl(i))));
    }
    winkit::Set_Status_Text(6, text);
}

void About() {
    winkit::WMessageBox(
        winkit::Buttons_OK, winkit::Icon_Information, 1,
        std::string("lucerno, the reciprocal-space visualiser of the Marlinde Suite\nVersion ") +
            Program_Version + "\n" + std::string(quarnel::Trimmed(Program_Date)),
        "About...");
}

}  // namespace lucerno
