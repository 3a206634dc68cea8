// absentia's job and its computing core, without a window: the settings (`Checker_Job`), the
// keyword file that fills them, the observed reflections read from powder, SHELX, free-format
// and CIF files (`Checker_Reflections`), the CIF look-ups of the dialog, and the selection of
// the space groups that the systematic absences allow, with the Info window's text and the
// report `<code>.spg`.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "numerics/array.h"

namespace absentia {

struct Checker_Job_Record {
    std::string Code;             // 40 characters; names the report
    std::string Title;            // 80
    std::string Reflection_File;  // 256
    char Crystal_System = 'M';    // M O T R H C, or ' ' when none was chosen
    char Check_Centred = 'y';     // Y: centred lattices are tested too
    float Threshold = 3.0f;       // percent of the largest intensity
    float N_Sigma = 3.0f;
    float Max_Angle = 40.0f;
    float FWHM_Factor = 1.5f;
    float Wavelength = 0.0f;
    quarnel::Vec3 Cell{};
    quarnel::Vec3 Angles{};
    bool Powder = false;
    bool CIF_Selected = false;
    int Format = 0;  // 0 SHELX, 1 free format, 2 CIF
};

inline Checker_Job_Record Checker_Job;

struct Checker_Reflections_Record {
    int Capacity = 0;
    int Count = 0;
    float Imax = 0.0f;
    quarnel::Array<quarnel::IVec3, 1> Hkl;
    quarnel::Array<float, 1> Intensity, Sigma, Two_Theta, FWHM;
    quarnel::Array<int, 1> Good;
};

inline Checker_Reflections_Record Checker_Reflections;

// One accepted row of the space-group table.
struct Possible_Group {
    int Row = 0;
    int Absences = 0;
    int Positions = 0;  // powder data: distinct reflection positions
};

inline std::vector<Possible_Group> Possible_Groups;

inline constexpr std::string_view Crystal_System_Letters = "MOTRHC";

// The most reflections the powder merit generates for one group: the sphere of the maximum
// angle grows with the cube of 1 over the wavelength and with the cell's volume, and it is
// generated for every group the absences allow.
constexpr double Max_Merit_Reflections = 1.0e6;

// The settings before any keyword file or dialog.
void Set_Checker_Defaults();
// Reads the keyword file into Checker_Job. False, with the message shown, when the file cannot
// be read, a value cannot be read or the crystal system is missing or unknown; the job keeps
// its settings then.
bool Read_Checker_Keywords(const std::string& file_name);

// Room for `capacity` reflections, every value zero.
void Create_Checker_Reflections(Checker_Reflections_Record& table, int capacity);
// Reads the lines of a reflection file in the job's layout (powder, or format 0 SHELX, 1 free
// format, anything else CIF). False, with the message shown, when the file is no text, a line
// that begins as a reflection does cannot be read, or powder data cannot be read at all.
bool Read_Checker_Reflections(const std::vector<std::string>& lines, bool powder, int format,
                              const std::string& file_name, float max_angle, float fwhm_factor,
                              Checker_Reflections_Record& table, std::string& title);
// The number of the line (from 0) that follows the CIF reflection loop's items, or the number of
// lines when there is no "_refln_F_squared_sigma"; cosines tells whether each reflection takes
// a second line of diffracted-beam cosines.
int Locate_CIF_Reflections(const std::vector<std::string>& lines, bool& cosines);
// Key "wave" (the wavelength item) or "symmetry" (the cell setting); other keys leave value.
// With `line`, the number (from 1) of the line the value stands on, 0 when none gave one.
void Get_CIF_Value(const std::vector<std::string>& lines, std::string_view key, std::string& value,
                   int* line = nullptr);
void Get_CIF_Item(const std::vector<std::string>& lines, std::string_view key, std::string& value,
                  bool& found);

// The run: the reflections, the good ones, the groups of the crystal system that no strong good
// reflection contradicts, ranked, in the Info window and in <code>.spg. False, with its message
// shown, when the run could not be made (the job's inputs, the reflection file, too few good
// reflections); the report then holds what was written before.
bool Select_Space_Groups();

// The lines of a text file; false when it cannot be read.
bool Read_Text_Lines(const std::string& file_name, std::vector<std::string>& lines);

}  // namespace absentia
