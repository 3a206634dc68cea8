#pragma once
// The preferences of the workbench: the look of its plots and the outside programs it starts,
// one record with one instance.

#include <array>
#include <string>

namespace tervisk {

constexpr int RGB(int r, int g, int b) { return r + 256 * g + 65536 * b; }

struct Curve_Style {
    int Line_Colour = 0;
    int Line_Style = 0;
    int Line_Pitch = 1;
    int Marker_Colour = 0;
    int Marker_Type = 2;
    int Marker_Size = 5;
    bool Match_Colour = true;
};

struct Text_Setting {
    int Colour = 0, Position = 3, Font = 1, Style = 1, Size = 12;
};

struct Scale_Setting {
    int Format = 0, Colour = 0, Font = 1, Style = 1, Size = 12;
};

struct Plot_Preferences {
    // Main window (set at start-up).
    int MainWin_Width = 800;
    int MainWin_Height = 500;
    int Title_Background = RGB(130, 200, 130);
    int Title_Foreground = RGB(0, 0, 255);
    bool MainWin_Flag = true;
    // Environment.
    bool Always_Save_Context = false;
    bool Use_Internal_Editor = true;
    std::string Suite_Path, Text_Editor, Web_Browser, PDF_Reader, CIF_Viewer, PS_Viewer,
        Compressor, Engine_Exe, Console_Prefix;
    // Profile curves.
    std::array<Curve_Style, 13> Curve{};  // 1..12
    // 2-D graph.
    std::string Title_Single = " ";
    std::string Title_Multi = "Plot multi file";
    int G2D_Background = RGB(150, 200, 150);
    int G2D_Foreground = RGB(235, 235, 235);
    int Excluded_Colour = RGB(192, 192, 192);
    bool Show_Excluded = true;
    std::array<Text_Setting, 5> G2D_Text{};    // 1 title, 2 x label, 3 y label, 4 legend
    std::array<Scale_Setting, 3> G2D_Scale{};  // 1 x, 2 y
    // PRF display.
    int PRF_Calc_Colour = 0, PRF_Calc_Line_Style = 0, PRF_Calc_Pitch = 1, PRF_Calc_Marker_Type = 2,
        PRF_Calc_Marker_Size = 5;
    int PRF_Diff_Colour = RGB(0, 0, 255), PRF_Diff_Line_Style = 0, PRF_Diff_Pitch = 1,
        PRF_Diff_Marker_Type = 2, PRF_Diff_Marker_Size = 5;
    int PRF_Refl_Colour = RGB(0, 128, 0), PRF_Refl_Pitch = 1;
    bool PRF_Live_Reflections = false;
    bool Ignore_Excl_At_Sides = false;
    bool Excluded_Match = true;
    bool Hide_Negative = true;
    bool QuickView_PRF = true;
    // 2-D contour, 3-D view and surface, Quick View.
    std::string Contour_Title = "Plot 2D contour multi file";
    std::array<int, 4> Contour_Colours{};
    int Contour_Type = 1, Contour_Levels = 20, Contour_Granularity = 30;
    std::array<int, 20> Contour_Palette{};
    std::string G3D_Title = "Plot 3D multi file";
    int G3D_Background = RGB(220, 200, 253);
    std::string Surf_Title = "Plot 3D surface multi file";
    std::array<int, 4> Surf_Colours{};
    int Surf_Type = 1;
    int QV_Background = RGB(164, 202, 246), QV_Foreground = RGB(255, 255, 255);
    bool QV_Show_Excluded = true;
    int QV_Excluded_Colour = RGB(192, 192, 192);
};

Plot_Preferences& Pref();
// The drawing fields back to their defaults; the start-up fields stay.
void Set_Default_Preferences();

}  // namespace tervisk

namespace tervisk {

// The preferences file: its full name for the copy "local" or "global" (the one file in
// HOME/.mlds on Linux and macOS, the directory made when missing).
std::string Preferences_File_Name(const std::string& where);
// Both return true on success; on failure `message` holds the reason.
bool Write_Preferences(const std::string& where, std::string& message);
bool Read_Preferences(const std::string& file, std::string& message);

}  // namespace tervisk
