// densmap: the windowed front end of the map calculator densica. It edits a map job, writes it
// as the calculator's input file, runs densica on it without a shell and loads the binary map
// that the run wrote, or converts a text density map into one.
//
// The program keeps three records for its whole run: the program state (files, flags), the map
// job (what densica is to compute) and the map (the density it shows). Every routine reports a
// failure through the library's Report_Error and the state's Error_Flag, which callers test
// after each step.
#pragma once

#include <array>
#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

#include "crystal/atom_records.h"
#include "crystal/cell_core.h"
#include "numerics/array.h"
#include "symmetry/symmetry_record.h"

namespace winkit {
class Graphics_Surface;
}

namespace densmap {

inline constexpr const char* Program_Version = "04.06";
inline constexpr const char* Program_Date = "March - 2007";
inline constexpr const char* Default_Title = "****---- densmap Program ----****";
constexpr int Max_Input_Atoms = 800;
constexpr std::size_t File_Name_Width = 150;
// Largest grid division that a map may declare.
constexpr int Max_Grid = 2048;

// Units of the files the program opens.
constexpr int Input_Unit = 21;
constexpr int Binary_Unit = 25;
constexpr int Text_Map_Unit = 28;
constexpr int Export_Unit = 27;

// Command identifiers of the main window.
enum Command : int {
    Cmd_New = 40025,
    Cmd_Open = 40026,
    Cmd_Save = 40027,
    Cmd_Print = 40028,
    Cmd_Exit = 40007,
    Cmd_Edit_Title = 40010,
    Cmd_Edit_Files = 40017,
    Cmd_Edit_Cell = 40013,
    Cmd_Edit_Group = 40014,
    Cmd_Edit_Atoms = 40009,
    Cmd_Edit_Lists = 40019,
    Cmd_Edit_Fourier = 40015,
    Cmd_Edit_Reflections = 40012,
    Cmd_Edit_Peaks = 40020,
    Cmd_Fourier_Program = 40005,
    Cmd_Output_Fourier = 40008,
    Cmd_Plot = 40022,
    Cmd_Help = 40029,
    Cmd_About = 40016,
    Cmd_Quit = 40024,
    Menu_File = 40001,
    Menu_Edit = 40011,
    Menu_Calculations = 40021,
    Menu_Help = 40023,
};

struct Map_Program_State {
    std::string OS_Tag = "UNIX";
    char Path_Separator = '/';
    std::string Install_Dir, Settings_Dir, Browser_Command, Work_Dir, Job_Code, Input_File,
        Atom_File, Reflection_File, Listing_File, Binary_Map_File, Metafile_Name, PostScript_Name,
        Text_Map_File;
    int Viewer_Child = 0;
    bool Settings_Modified = false, Error_Flag = false, Input_Modified = false,
         Input_Cancelled = false, Map_Ready = false;
    int Map_Source = 0;  // 0 .inp, 1 .bin, 2 .asc, 3 .map
    // The input file the job was read from or written last, as it stood, and the writer's text
    // of the job then: a save keeps that file's lines where the job did not change.
    std::string Input_Source_Text, Input_Source_Written;
    // That file, absolute: the one a save replaces without asking (empty for a new job).
    std::string Input_Source_File;
};

struct Fourier_Map_Input {
    std::string Input_Title;
    std::string Spgr_Symbol;
    quarnel::Atom_List_Record Input_Atoms;
    int Map_Kind = 0;  // 1..6
    std::array<int, 3> Grid_Points{};
    float F000 = 0.0f, Scale_Factor = 1.0f;
    float S_Min = 0.0f, S_Max = 0.0f, Sigma_Cut = 0.0f;
    std::array<int, 9> Column_Positions{};  // h, k, l, fo, fc, si, ph, a, b
    int Peaks_Number = 0;
    bool Peaks_Active = false;
    int List_Option = 0;
    float Dist_Min = 0.0f, Dist_Max = 0.0f, Angle_Dist_Max = 0.0f;
    std::array<std::array<float, 3>, 3> Transform_Matrix{};
    bool Binary_Output = false;
};

struct Fourier_Map_Record {
    std::string version;
    // The cell of the map; its lengths and angles are also the job's cell.
    quarnel::Cell_Type cell;
    quarnel::SpaceGroup_Record space_group;
    float rho_min = 0.0f, rho_max = 0.0f;
    std::array<float, 2> x_range{}, y_range{}, z_range{};
    std::array<float, 3> grid_step{};
    float rho_average = 0.0f, rho_sigma = 0.0f;
    quarnel::Array<float, 3> rho, plot_rho;
};

// What the map plot window keeps; the front end sets the parts that loading and the ASCII
// export use, and the colours and levels that the settings file holds.
struct Plot_State {
    int View_Kind = 1;
    int Level_Count = 20;
    bool Levels_Fixed = false, Levels_Scaled = false;
    std::array<float, 2> Level_Range{}, Level_Range_Scaled{};
    bool Legends_On = false, Pointer_On = false, Atoms_On = false, Peaks_On = false;
    bool Plane_Mode = false;
    float Plane_Offset = 0.0f;
    // The plane through three points: the points (fractional) and their texts, the normal in
    // Cartesian ångström, its angles (degrees), the window in the plane frame and the constant.
    std::array<std::array<float, 3>, 3> Plane_Points{};
    std::array<std::string, 3> Plane_Point_Text{};
    std::array<float, 3> Plane_Normal{};
    float Plane_Theta = 0.0f, Plane_Phi = 0.0f, Plane_Constant = 0.0f;
    std::array<float, 4> Plane_Extent{};
    bool Layer_Sum_On = false;
    int Layer_Sum_Count = 1;
    bool Sum_All = true, Sum_Positive = false, Sum_Negative = false;
    std::array<std::array<float, 2>, 20> Layer_Sum_Range{};
    // Derived by each drawing of a section: its frame, values and levels.
    std::array<float, 2> Section_End{};
    float Section_Depth_Start = 0.0f, Section_Depth_End = 0.0f;
    quarnel::Array<float, 2> Section_Values;
    // The first point and the steps of Section_Values in plot units (fractional for a
    // rectangular section, ångström for an oblique one or the plane).
    std::array<float, 2> Values_Origin{}, Values_Step{};
    // An oblique section's corners in Cartesian plot units, and their extent.
    std::array<std::array<float, 2>, 4> Section_Corners{};
    std::array<float, 4> Section_Box{};  // horizontal minimum, maximum, vertical minimum, maximum
    std::array<float, 20> Level_Value{};
    std::array<std::string, 20> Legend_Text{};
    std::array<float, 2> Layer_Sum_Window{};
    // The isosurface: vertices (x, y, z Cartesian about the view centre, group code) 1..count.
    quarnel::Array<float, 2> Display_List;
    int Display_Count = 0;
    std::array<float, 3> View_Centre{};
    std::array<float, 4> View_Box{};  // horizontal minimum, maximum, vertical minimum, maximum
    std::array<float, 9> View_Rotation{1, 0, 0, 0, 1, 0, 0, 0, 1};  // by columns
    // The plot area (fractions of the picture) and its units at the last drawing, and the mouse.
    std::array<double, 4> Plot_Area{0, 0, 1, 1}, Plot_Units{0, 0, 1, 1};
    int Mouse_Button = 0;
    std::array<double, 2> Mouse_Position{};
    bool Iso_Box_On = false;
    std::array<float, 6> Iso_Box{};
    float Iso_Level = 1.5f;
    float Azimuth = -90.0f, Elevation = 22.5f;
    int Section_Axis = 1;
    std::array<int, 3> Layer_Index{1, 1, 1};
    std::array<float, 2> Section_Start{};
    std::array<float, 3> Section_Step{};
    std::array<bool, 3> Cartesian_Section{};
    bool Cell_Atoms_Ready = false;
    quarnel::Atom_List_Record Cell_Atoms;
    int Background_Colour = 0, Foreground_Colour = 0, Colour_Set = 1;
    struct Style {
        int colour = 0, line_type = 0, line_width = 1;
    };
    std::array<Style, 20> Level_Style{};
    std::array<std::array<int, 3>, 20> User_Colours{};
    bool User_Colours_Defined = false;
    // The colours being edited in the colours dialog.
    std::array<std::array<int, 3>, 20> Colour_Picks{};
};

// The job's enlarged structure list (the code's ".enl" file): atoms of the map's atom list moved
// by operators of its space group, with the entries each is bonded to, shown with the isosurface.
struct Enlarged_Entry {
    int atom = 0, neighbour_count = 0;
    std::array<int, 10> neighbours{};
};
struct Enlarged_List {
    bool enl_loaded = false;
    int enl_count = 0;
    quarnel::Array<Enlarged_Entry, 1> enl_entries;
    // Fractional positions and Cartesian ones about the view centre, (3, enl_count).
    quarnel::Array<float, 2> enl_fractional, enl_cartesian;
    std::array<float, 3> enl_centroid{};
};

inline Map_Program_State Program;
inline Fourier_Map_Input Input;
inline Fourier_Map_Record Map;
inline Plot_State Plot;
inline Enlarged_List Enlarged;

// ---------------------------------------------------------------------------------------------
// State (densmap_state.cpp)

void Reset_Program_State();
void Reset_Plot_State();
std::string Stem_With_Dot(const std::string& name);
// Report_Error and Error_Flag.
void Fail(const std::string& message);

// ---------------------------------------------------------------------------------------------
// The map-synthesis input file (densmap_input.cpp)

// The lines of the input file written from the job, one string a line.
std::vector<std::string> Fourier_Input_Lines();
// Asks for the file (and the reflection file when none is named) and writes it.
void Write_Fourier_Input();
// Reads the job from an open input file, from its first line on.
void Read_Fourier_Input(std::istream& in);
// Reads the input file at the path as Read_Fourier_Input does and keeps its text as the source a
// save writes over; false when the file cannot be opened.
bool Read_Fourier_Input_File(const std::string& path);
// The text Write_Fourier_Input writes: the source's lines with the job's changes put in (every
// line, comment and digit the user did not change kept), or the writer's lines for a new job.
std::string Fourier_Input_Save_Text();
std::string Column_Form();

// ---------------------------------------------------------------------------------------------
// Maps (densmap_maps.cpp)

void Load_Binary_Map(bool run_calculator = true);
void Read_Map_Header(int unit);
void Allocate_Map_Arrays();
void Read_Map_Density(int unit);
void Read_Map_Peaks(int unit);
void Open_Ascii_Map_File();
void Build_Plot_Grid();
void Convert_Text_Map_To_Binary();
void Write_Section_Ascii();
// Reads a whole binary map (the Open command's four steps), closing the file in every case.
void Read_Binary_Map_File(const std::string& name);

// ---------------------------------------------------------------------------------------------
// Running the calculator (densmap_run.cpp)

// The program that Run_Fourier_Program starts; "densica", found on the search path.
inline std::string Calculator_Program = "densica";
void Run_Fourier_Program();
void View_Fourier_Output();
// The listing names of an input file: up to its first dot, then "fout" or "out".
std::array<std::string, 2> Listing_Names(const std::string& input_file);

// ---------------------------------------------------------------------------------------------
// Files, settings, banner, main window (densmap_main.cpp, densmap_settings.cpp)

void Check_Fourier_Argument();
void New_Fourier_Input();
void Open_Fourier_File();
void Save_Fourier_Input();
void Print_Fourier_Files();

void Load_Map_Settings();
void Save_Map_Settings(const std::string& variable);
void Remember_Map_Directory(const std::string& mode = "");
std::string Settings_File_Path();

void Draw_Map_Banner();
// "Date: " and the day and month in two columns padded with a blank, the year in four.
std::string Date_Text(int year, int month, int day);
void Show_Map_Help();
void Show_Map_About();

void Start_Map_Front_End();
void Handle_Command(int id);
void Exit_Sequence();
void Open_Plot_Window();
// What the start does with its command line before the event loop: the file named loaded (an
// input run through the calculator first) and its plot window opened, or with no file the
// directory remembered restored.
void Take_Start_Argument(int argc, char** argv);
int Main_Map_Front_End(int argc, char** argv);
// Whether the exit sequence has run (the tests run the program without ending the process).
inline bool Exit_Done = false;

// ---------------------------------------------------------------------------------------------
// The plot window (densmap_plot.cpp, densmap_section.cpp)

enum Plot_Command : int {
    Cmd_Background = 40002,
    Cmd_Foreground = 40003,
    Cmd_Simulation = 40004,
    Cmd_Perspective = 40006,
    Cmd_Pointer = 40030,
    Cmd_Atoms = 40032,
    Cmd_Plot_Exit = 40033,
    Cmd_Orientation = 40034,
    Cmd_Limits = 40035,
    Cmd_Layer_Up = 40036,
    Cmd_Layer_Down = 40037,
    Cmd_Plane = 40038,
    Cmd_Print_View = 40040,
    Cmd_Metafile = 40041,
    Cmd_PostScript = 40042,
    Cmd_Ascii = 40043,
    Cmd_Reset_Graphics = 40044,
    Cmd_Levels = 40047,
    Cmd_Layer_Sum = 40048,
    Cmd_Legends = 40049,
    Cmd_Contour_2D = 40072,
    Cmd_Fill_Contour_2D = 40074,
    Cmd_Contour_3D = 40075,
    Cmd_Isosurface = 40076,
};

// Whether the main window is the plot window; its commands then go to Handle_Plot_Command.
inline bool Plot_Window_Active = false;
// Turns the main window into the plot window on the loaded map and draws the current view.
void Show_Map_Plot();
// A new main window has neither the plot mode nor the plot tool bars.
void Reset_Plot_Window();
void Handle_Plot_Command(int id);
// The pointer in drawing units (0 to 1 from the bottom left of the drawing pane).
void Handle_Plot_Mouse_Move(double ux, double uy);
// A press (button 1 left, 3 right) and a release of a mouse button, in drawing units.
void Handle_Plot_Mouse_Press(int button, double ux, double uy);
void Handle_Plot_Mouse_Release();
void Leave_Map_Plot();
void Redraw_Plot();
// The picture of the last drawing (its record is what the exports write).
winkit::Graphics_Surface& Plot_Bitmap();

// Draws the current section into the plot bitmap and shows it.
void Draw_Section_View();
// Fills Section_Values and the section frame from the plot grid, and the levels.
void Build_Section_Values();
void Compute_Levels(float lo, float hi);
// Density at a point (h, v) of the section in fractional units, bilinear in Section_Values.
float Section_Value_At(float h, float v);
// The packed colour of a palette entry: 0 the background, 120 the foreground, 197..216 the
// levels of the current colour set.
int Palette_Colour(int entry);
std::array<int, 3> Level_Set_Colour(int set, int level);
void Write_Section_Label();
// The atoms (and, when asked, the peaks) near the section, in the plot units of the section.
void Draw_Section_Atoms();
inline std::string Section_Label;
// The layer-sum intervals of a From and To, or a message when they cannot be used.
struct Layer_Sum_Result {
    std::string error;
    std::array<float, 2> window{};
    int count = 0;
    std::array<std::array<float, 2>, 2> ranges{};
};
Layer_Sum_Result Layer_Sum_Intervals(float from, float to);
void Define_Layer_Sum();
// Dialog 101: the plane through three points, with the radius of the window about them.
void Define_Plane_By_Three_Points();
// Adds the 50 x 50 section of the plane (a slab under a layer sum) into Section_Values.
void Build_Rotated_Section();
// The point (p, q, t) of the plane frame in Cartesian ångström, and the reverse turn.
std::array<float, 3> Plane_To_Cartesian(float p, float q, float t);
std::array<float, 3> Cartesian_To_Plane(const std::array<float, 3>& c);
void Define_Levels();
// The colours dialog (112: a built-in set or the user's, picked swatch by swatch) and the
// styles dialog (117: line type and width level by level), opened from the levels dialog.
void Define_Level_Colours();
void Define_Level_Styles();
// Dialog 110: the box of the plot grid; and the plot parameters back to their start values.
void Define_Map_Limits();
void Reset_Graphics_Parameters();
// The isosurface view (densmap_isosurface.cpp).
void Enter_Isosurface_View();
// Builds the surface at avg + Iso_Level sigma over the whole cell or the given fractional box.
void Rebuild_Isosurface(bool in_box);
void Draw_Isosurface_View();
// The enlarged structure list (densmap_enlarged.cpp): read from the job's ".enl" file (a file
// of fewer than two lines changes nothing; a malformed one is reported and changes nothing), its
// Cartesian positions about their centroid with the view box around them, and the view's
// rotation applied to them and to the surface.
void Load_Enlarged_List();
void Refresh_Enlarged_Cartesian();
void Rotate_Enlarged_List();
// Turns of a vector by degrees about the axes, and into and out of the frame of the plane
// (Plane_Theta, Plane_Phi).
std::array<float, 3> Turn_About_X(const std::array<float, 3>& v, double degrees);
std::array<float, 3> Turn_About_Y(const std::array<float, 3>& v, double degrees);
std::array<float, 3> Turn_About_Z(const std::array<float, 3>& v, double degrees);
std::array<float, 3> Turn_About_View_Axes(const std::array<float, 3>& v);
std::array<float, 3> Turn_About_View_Axes_Inverse(const std::array<float, 3>& v);
// The depth colour entry of a vertex: 95 at the nearest depth down to 83 at the farthest.
int Level_Colour_Index(float z, float zmin, float zmax);
// Dialog 120 (the level in sigma) and dialog 121 (the box about a centre).
void Define_Iso_Level();
void Define_Iso_Box();
// The ten commands the isosurface view disables besides the pointer.
inline constexpr int Iso_Disabled_Commands[] = {40034, 40036, 40037, 40048, 40004,
                                                40032, 40043, 40049, 40038, 40003};
// The file an export writes for the name chosen: the name whole, with the export's extension
// (ext, without the dot) where the name has none.
std::string Export_File_Name(const std::string& chosen, const std::string& ext);

// ---------------------------------------------------------------------------------------------
// The input-data dialog (densmap_dialog.cpp)

// The pages by their dialog numbers; Page_Title shows every page with the job's values on the
// first tab.
enum Input_Page : int {
    Page_Title = -1,
    Page_Files = 102,
    Page_Cell = 103,
    Page_Group = 104,
    Page_Lists = 105,
    Page_Fourier = 106,
    Page_Peaks = 109,
    Page_Reflections = 115,
    Page_Atoms = 118
};
// Page 0: every page in its initial state (New); else every page with the job's values, on the
// tab of that page.
void Run_Input_Dialog(int page = 0);

// Cartesian components of a fractional position in the map's cell and back; components within
// 1e-4 of zero are made zero.
std::array<float, 3> Cartesian_Of(const std::array<float, 3>& f);
std::array<float, 3> Fractional_Of(const std::array<float, 3>& c);

}  // namespace densmap
