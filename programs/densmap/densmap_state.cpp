// The program's three records and their resets.
#include "densmap.h"
#include "frontend/console_io.h"
#include "frontend/file_names.h"
#include "messages/messages.h"
#include "numerics/fixed_text.h"

namespace densmap {

// Puts the shared records Program, Input, Map and Plot back to their start values, with two small
// helpers for file stems and for failures. Reset_Program_State touches just one mark of Plot,
// Cell_Atoms_Ready; the rest is left to Reset_Plot_State, so a full reset needs both calls.
// Neither resets the level styles or the colour set, so those loaded from the settings file stay.
std::string Stem_With_Dot(const std::string& name) {
    return quarnel::frontend::Without_Extension(std::string(quarnel::Trimmed_Both(name))) + ".";
}

// Error_Flag stays up after the report until it is cleared, as Reset_Program_State does.
void Fail(const std::string& message) {
    quarnel::Report_Error(message);
    Program.Error_Flag = true;
}

// Browser_Command and Install_Dir are not cleared here and outlive a reset, while Settings_Dir is
// emptied.
void Reset_Program_State() {
    Map_Program_State& p = Program;
    for (std::string* s : {&p.Work_Dir, &p.Job_Code, &p.Input_File, &p.Atom_File,
                           &p.Reflection_File, &p.Listing_File, &p.Binary_Map_File,
                           &p.Metafile_Name, &p.PostScript_Name, &p.Text_Map_File, &p.Settings_Dir,
                           &p.Input_Source_Text, &p.Input_Source_Written})
        s->clear();
#ifdef _WIN32
    p.OS_Tag = "WIND";
    p.Path_Separator = '\\';
#else
    p.OS_Tag = "UNIX";
    p.Path_Separator = '/';
#endif
    p.Error_Flag = p.Settings_Modified = p.Input_Cancelled = p.Input_Modified = p.Map_Ready = false;
    p.Map_Source = 0;
    Plot.Cell_Atoms_Ready = false;
    Fourier_Map_Input& in = Input;
    in.Input_Title = Default_Title;
    in.Grid_Points = {};
    in.F000 = 0.0f;
    in.Peaks_Number = 0;
    in.List_Option = 0;
    in.Column_Positions = {};
    in.Dist_Min = in.Dist_Max = in.Angle_Dist_Max = 0.0f;
    in.Scale_Factor = 1.0f;
    Map.x_range = Map.y_range = Map.z_range = {};
    Map.grid_step = {};
}

void Reset_Plot_State() {
    Plot_State& s = Plot;
    s.View_Kind = 1;
    s.Level_Count = 20;
    s.Levels_Fixed = s.Levels_Scaled = false;
    s.Legends_On = s.Pointer_On = s.Atoms_On = s.Peaks_On = false;
    s.Plane_Mode = false;
    s.Plane_Offset = 0.0f;
    s.Layer_Sum_On = false;
    s.Layer_Sum_Count = 1;
    // One of the three sum flags is on at the start.
    s.Sum_All = true, s.Sum_Positive = s.Sum_Negative = false;
    s.Iso_Level = 1.5f;
    s.Azimuth = -90.0f;
    s.Elevation = 22.5f;
    s.Section_Axis = 1;
    s.Layer_Index = {1, 1, 1};
    s.Section_Start = {};
    s.Section_Step = {};
    s.Cartesian_Section = {};
    Enlarged.enl_loaded = false;
}

}  // namespace densmap
