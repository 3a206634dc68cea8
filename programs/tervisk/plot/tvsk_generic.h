#pragma once
// The generic-graphics window: a window of its own with its own loop that plots data other
// than diffraction profiles, read from generic data files (".gdf", written by hand) and from
// the engine's sequential-results files (".seq"), as poly-line, scatter, histogram, polar and
// pie plots; with printing and export of the plot. It keeps its own curve store.

#include <array>
#include <string>
#include <vector>

#include "numerics/array.h"
#include "winkit/winkit_graphics.h"

namespace tervisk {

constexpr int Max_Generic_Curves = 40;

struct Generic_Store {
    int Gen_Window = 0;
    std::string Gen_Plot_Type = "polyl";
    int Gen_NPlots = 0;
    std::array<int, Max_Generic_Curves + 1> Gen_NPoints{};  // 1..40
    std::array<bool, Max_Generic_Curves + 1> Gen_Legend{}, Gen_ErrBar{}, Gen_Marker{}, Gen_Scatter{};
    std::array<std::string, Max_Generic_Curves + 1> Gen_Label{};
    std::string Gen_Title, Gen_Legend_X, Gen_Legend_Y, Gen_File_Name;
    // (point, curve); allocated by the readers.
    quarnel::Array<float, 2> Gen_X, Gen_Y, Gen_Sigma;
    // What the last drawing drew (the window, a print or an export draw it again).
    winkit::Graphics_Surface Surface{1000, 600};
};
Generic_Store& Generic();

// What the sequential-results reader keeps between a reading and a Reload.
struct Sequential_Lists {
    bool kept = false;
    quarnel::Array<std::string, 1> Lines;
    int NLines = 0;
    std::vector<std::string> Seq_Names;  // 0-based here: entry k - 1 is quantity k
    std::vector<int> Seq_XSel, Seq_YSel, Seq_ErrBar, Seq_Marker, Seq_Legend;
    int Seq_NBlocks = 0, Seq_NPhase = 0;
    std::vector<int> Seq_Blocks;  // first line of each block
};
Sequential_Lists& Sequential();

void Reset_Generic_Graphics();
// 0 when read, 1 when refused (the message has been shown).
int Read_GDF_File(const std::string& file_name);
int Read_SEQ_File(const std::string& file_name, bool new_file);
int Open_Generic_File();

// Drawing into the store's surface (and the window when it is open).
void Draw_Generic_Plot();
void Draw_Generic_Title_Screen();
void Draw_XY_Plot();
void Draw_Histogram_Plot();
void Draw_Polar_Plot();
void Draw_Pie_Chart();

// "ps" or "emf" (written as SVG, the vector format the kit has beside PostScript).
void Export_Generic_Plot(const std::string& kind);
void Print_Generic_Plot();

// Opens the window and runs its loop until it closes; open_now: 1 runs Open at once, 0 starts
// the loop directly, -1 (absent) draws the title screen first.
void Generic_Graphics_Main(int open_now = -1);
// The main window's commands that open it: 40179 (the File menu) and 40155 (the tool bar, with
// the file dialog at once); false for any other.
bool Generic_Window_Command(int command);
// One command of the window; status -1 when it closed the window.
void Generic_Graphics_Command(int command, int& status);

}  // namespace tervisk
