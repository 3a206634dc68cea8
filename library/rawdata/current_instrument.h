// The current instrument: one description of the diffractometer in use (detector, motors and
// their limits, units, wavelength band) and the orientation of the crystal on it (wavelength,
// setting matrix times UB and its inverse). It is read from a keyword text file, written back
// as a listing or in that keyword form, filled with a built-in default, and a refined
// wavelength and UB matrix can be written into the file in place, keeping a backup.
//
// The keyword file: one keyword per line (any case), its values after the first blank; lines
// that are empty or begin with "!" or "#" are comments. UBMAT, ANG_LIMITS, DISP_LIMITS and
// DET_ALPHAS take their values from the lines that follow them, and those values may run on
// over further lines. Failures go to the module's error state (`Instrm_Data_Error`). Before
// the run time's list reader takes a line's values, each value it would take for a number is
// read whole by the grammar of a number (integers where the field is one): a damaged value (1e,
// 0x10, NaN, a word), or 1,5 where its 5 would be left beyond the last value, is refused with
// the keyword's message, the word and the line. A wavelength (WAVE, both WAVE_LIMITS) must be
// above 0, the shortest limit not above the longest.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "numerics/array.h"

namespace quarnel {

constexpr int Max_Angular_Motors = 15;
constexpr int Max_Displacement_Motors = 10;
// Largest number of detector pixels along either direction; more is refused as unreadable.
constexpr int Max_Detector_Pixels = 8192;

constexpr std::size_t Instrm_Info_Length = 80;
constexpr std::size_t Instrm_Name_Length = 12;
constexpr std::size_t Instrm_Geom_Length = 15;
constexpr std::size_t Instrm_Frame_Length = 6;
constexpr std::size_t Instrm_Units_Length = 4;
constexpr std::size_t Instrm_Det_Type_Length = 30;
constexpr std::size_t Motor_Name_Length = 12;

struct Instrument_Geometry {
    std::string info;
    std::string name;
    std::string geom;  // "Laue" anywhere in it (with that case) marks a Laue instrument
    std::string bl_frame = "z-up";
    std::string dist_units = "mm";
    std::string angl_units = "deg";
    std::string det_type = "Flat_rect";
    float dist_det = 0.0f;
    float lambda_min = 0.0f;
    float lambda_max = 0.0f;
    float vert_size = 0.0f;
    float horiz_size = 0.0f;
    float anode_gap = 0.0f;
    float cathode_gap = 0.0f;
    int vert_pixels = 0;
    int horiz_pixels = 0;
    int geom_code = 0;
    int ipsd = 0;
    Mat3 setting = Mat3::identity();  // columns e1, e2, e3
    int num_ang = 0;
    Vec<std::string, Max_Angular_Motors> ang_names;
    Mat<float, Max_Angular_Motors, 2> ang_limits;  // (motor, 1 lower / 2 upper)
    Vec<float, Max_Angular_Motors> ang_offsets;
    int num_disp = 0;
    Vec<std::string, Max_Displacement_Motors> disp_names;
    Mat<float, Max_Displacement_Motors, 2> disp_limits;
    Vec<float, Max_Displacement_Motors> disp_offsets;
    Vec3 det_offsets;
    Array<float, 2> alphas;  // (horizontal pixel, vertical pixel); 1 means no correction
};

inline Instrument_Geometry Current_Instrm;
inline bool Current_Instrm_Set = false;

// The orientation: `Current_UB` is the setting matrix times UB.
inline bool Orientation_Set = false;
inline float Current_Wave = 0.0f;
inline Mat3 Current_UB;
inline Mat3 Current_UB_Inv;
inline Mat3 Current_Setting = Mat3::identity();

bool Is_Laue_Instrument(const Instrument_Geometry& instrument);

// Fills `Current_Instrm` from the file, sets the orientation when the file holds a UBMAT and
// marks the instrument set. Keyword lines are taken to their first 120 characters; the value
// lines that follow UBMAT, ANG_LIMITS, DISP_LIMITS and DET_ALPHAS are read whole. DET_ALPHAS
// holds `horiz_pixels` rows of `vert_pixels` values, row i being alphas(i, 1 .. vert_pixels)
// (for a square detector: row i holds alphas(i, 1 .. n)). The text " ipsd n" of DET_TYPE goes
// to `ipsd`, not into `det_type`, and GEOM keeps 15 characters after its code, so that the
// keyword form reads back as written. A UBMAT needs a WAVE or WAVE_LIMITS line in the file.
void Read_Current_Instrm(const std::string& file);

// M = setting x ub (ub alone without a setting matrix); refused when |det M| < 1e-5 with
// "Singular UB or Setting Matrix", the former orientation kept (but `Current_Setting` new).
void Set_Orientation_UB(float wave, const Mat3& ub, const std::optional<Mat3>& setting = {});

// Writes wave and ub (without the setting matrix) into the WAVE line and the three lines after
// UBMAT of the file, after copying the file byte for byte to the file name followed by ".bak",
// and makes them the current orientation (with the instrument's setting matrix). Every other
// line is kept as it was; the new file is written beside the old one and renamed over it. A
// file without a WAVE or a UBMAT line, or with fewer than three lines after UBMAT, is refused
// and left untouched, backup included.
void Update_Current_Instrm_File(const std::string& file, const Mat3& ub, float wave);

// The current instrument and orientation on the unit: a labelled listing, or, when
// `keyword_form` is given (whatever its value), the lines of an instrument file.
void Write_Current_Instrm(int unit, std::optional<bool> keyword_form = {});

// The built-in Laue diffractometer when `laue` is given (whatever its value), else the
// four-circle one; `lambda_limits` (shortest, longest) serve the Laue default only.
void Set_Default_Instrm(std::optional<bool> laue = {},
                        std::optional<std::array<float, 2>> lambda_limits = {});

}  // namespace quarnel
