#pragma once
// The workbench's profile store: the list of loaded profiles, each a library pattern record
// with a companion record of what the workbench knows beyond the points (file names, kind,
// the reflections, phases and propagation vectors of a calculated-pattern file, the excluded
// regions), and the record operations on both.
//
// Indices are 1-based: profile i lives in Profiles[i] and Extras[i] for i = 1..nperfiles, and
// keeps its index until Reset. Entries beyond nperfiles are garbage.

#include <optional>
#include <string>
#include <vector>

#include "numerics/array.h"
#include "patterns/diffraction_patterns.h"

namespace tervisk {

using quarnel::Array;
using quarnel::Diffraction_Pattern;

constexpr int Max_Profiles = 2000;
constexpr int Max_Excluded_Regions = 100;
constexpr int Max_Prf_Phases = 16;

// An array that may be unallocated, allocated empty, or allocated with elements: the three
// states the openers and the copies keep apart.
template <class T, int Rank = 1>
using Optional_Array = std::optional<Array<T, Rank>>;

struct Profile_Extras {
    std::string filename;  // without its directory
    std::string filepath;  // directory without the trailing separator; blank when none
    std::string kind;      // "PRF", "MONO", "DATA", "RIETV", "RAW", ...
    std::string format_name;
    int nphases = 0;
    int nrefl = 0;
    Optional_Array<int> nvk;            // (1..nphases)
    Optional_Array<float, 3> vk;        // (1..3, 1..max nvk, 1..nphases)
    Optional_Array<int> refl_code;      // packed code; a pair list's group number
    Optional_Array<int> refl_ivk;       // propagation-vector number, 0 for none
    Optional_Array<int> refl_phase;     // phase (a pair list's file number)
    Optional_Array<float> refl_pos;     // abscissa in the profile's unit
    std::optional<std::vector<std::string>> refl_label;  // 60 characters, 1-based by (i - 1)
    int nexcl = 0;
    std::array<float, Max_Excluded_Regions + 1> excl_min{};  // (1..100)
    std::array<float, Max_Excluded_Regions + 1> excl_max{};
};

// What a packed reflection code holds.
struct Reflection_Code_Fields {
    int h = 0, k = 0, l = 0, wavelength = 0, phase = 0;
};
Reflection_Code_Fields Decode_Reflection_Code(int code);
// The code of h, k, l, a wavelength number and a phase 1 to 16 (phases above 8 negative).
int Pack_Reflection_Code(int h, int k, int l, int wavelength, int phase);

// The two label forms of a reflection; `lambda_gap` is the blanks before "Lambda: " in the
// form with a vector (four in the block layout, two in the column layout).
std::string Reflection_Label(const Reflection_Code_Fields& r, const float* vector,
                             int lambda_gap = 4);

// The list and the state that belongs to the loaded data.
struct Profile_Store {
    std::vector<Diffraction_Pattern> Profiles;  // 0..Max_Profiles + 1; 0 unused
    std::vector<Profile_Extras> Extras;
    int nperfiles = 0;
    int ProfilePRFactive = 0;
    bool PRF_Loaded = false;
    std::vector<bool> Profile_Selected;
    std::vector<bool> Profile_Has_Calc;
    bool Show_Ycalc = true, Show_Difference = true, Show_Reflections = true;
    bool Uniform_Profiles = false;
    bool Raw_Efficiency_Correction = false;
    bool Mouse_Edit_Switches[4] = {false, false, false, false};
    bool View_Target = false;
    float Shift_X = 0.0f, Shift_Y = 0.0f;
    bool QuickView_Open = false;
    bool Detector_Window_Opened = false;
    int N_Background_Points = 0;
    int N_Selected_Peaks = 0;
    int HKLGen_Count = 0;
    Profile_Store();
};

Profile_Store& Store();

// Empties the list and resets the state that belongs to the loaded data.
void Clear_All_Profiles();

// Record operations.
void Clear_Profile(Diffraction_Pattern& pattern);
void Clear_Profile_Extra(Profile_Extras& extras);
void Copy_Profile(const Diffraction_Pattern& source, Diffraction_Pattern& target);
void Copy_Profile_Extra(const Profile_Extras& source, Profile_Extras& target);
void Swap_Profile_Extras(Profile_Extras& a, Profile_Extras& b);
// Re-allocates the per-point arrays to npts, keeping the values.
void Resize_Profile_Arrays(Diffraction_Pattern& pattern);

// The first two abscissa constants: the wavelengths of a 2theta profile, dtt1 and dtt2 of a
// time-of-flight one.
inline float& Abscissa_Const(Diffraction_Pattern& p, int i) { return p.wavelengths(i); }

}  // namespace tervisk
