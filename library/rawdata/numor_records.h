// The raw-data module: numbered raw files ("numors") of the ZRN neutron instruments in memory.
//
// A numor is held in one of two plain records, a powder record or a single-crystal record: the
// header values of the file and two matrices, the per-frame values (row 1 counting time in
// seconds, row 2 monitor, further rows as the instrument's reader fixes them) and the detector
// counts (one column per frame). Every routine of the module that can fail reports through the
// one error state below; callers test `Instrm_Data_Error` after the call.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "numerics/array.h"
#include "numerics/error_state.h"

namespace quarnel {

inline Error_State Instrm_Data_Error_State;
inline bool& Instrm_Data_Error = Instrm_Data_Error_State.Flag;
inline std::string& Instrm_Data_Error_Text = Instrm_Data_Error_State.Text;

void Clear_Instrm_Data_Error();

// While true the numor readers stop after the header; the load dispatchers set it for the
// length of one reader call.
inline bool Header_Only = false;

// Declared lengths of the records' texts.
constexpr std::size_t Numor_Header_Length = 32;
constexpr std::size_t Numor_Instrument_Length = 12;
constexpr std::size_t Numor_Title_Length = 32;
constexpr std::size_t Numor_Scan_Type_Length = 8;
constexpr std::size_t Numor_File_Name_Length = 512;

struct Powder_Numor_Record {
    int numor = 0;
    int principal_angle = 0;
    int calc_angle_type = 0;
    std::string header;
    std::string instrument;
    std::string title;
    std::string scan_type;
    std::array<float, 5> angles{};  // phi, chi, omega, gamma, psi
    float scan_start = 0.0f;
    float scan_step = 0.0f;
    float scan_width = 0.0f;
    float monitor = 0.0f;
    float time = 0.0f;
    float wavelength = 0.0f;
    float t_setpoint = 0.0f;
    float t_regulation = 0.0f;
    float t_sample = 0.0f;
    float voltmeter = 0.0f;
    float magnetic_field = 0.0f;
    int n_counts = 0;
    int n_frames = 0;
    int n_angles = 0;
    std::array<int, 11> aux_ints{};
    Array<float, 2> frame_values;  // (row, frame)
    Array<float, 2> counts;        // (cell, frame)
};

struct Sxtal_Numor_Record {
    std::string file_name;
    int numor = 0;
    int principal_angle = 0;
    int calc_angle_type = 0;
    std::string header;
    std::string instrument;
    std::string title;
    std::string scan_type;
    std::array<float, 3> hkl_min{};
    std::array<float, 3> hkl_max{};
    std::array<float, 5> angles{};             // phi, chi, omega, gamma, psi
    std::array<std::array<float, 3>, 3> ub{};  // ub[i][j]: row i + 1, column j + 1
    std::array<float, 3> delta_hkl{};
    float scan_start = 0.0f;
    float scan_step = 0.0f;
    float scan_width = 0.0f;
    float preset = 0.0f;
    float wavelength = 0.0f;
    float aux_real_30 = 0.0f;
    float coupling_factor = 0.0f;
    float t_setpoint = 0.0f;
    float t_regulation = 0.0f;
    float t_sample = 0.0f;
    float voltmeter = 0.0f;
    float magnetic_field = 0.0f;
    int n_counts = 0;
    int n_frames = 0;
    int n_angles = 0;
    std::array<int, 11> aux_ints{};
    int n_header_lines = 0;
    int n_frame_lines = 0;
    Array<int, 1> frames_read;
    Array<float, 2> frame_values;  // (row, frame)
    Array<float, 2> counts;        // (pixel, frame)
};

// Lists of numors, records numbered from 1.
using Powder_Numor_List = Array<Powder_Numor_Record, 1>;
using Sxtal_Numor_List = Array<Sxtal_Numor_Record, 1>;

// Clears the record; `n_angles` := n_rows, and with n_frames > 0 the matrices are allocated
// (n_rows x n_frames, n_counts x n_frames, zeros) for the sizes that are positive.
void Init_Powder_Numor(Powder_Numor_Record& record, std::optional<int> n_rows = {},
                       std::optional<int> n_counts = {}, std::optional<int> n_frames = {});
void Init_Sxtal_Numor(Sxtal_Numor_Record& record, std::optional<int> n_rows = {},
                      std::optional<int> n_counts = {}, std::optional<int> n_frames = {});

// A list of max(n, 0) records, each initialised with the sizes (note the order: counts first).
void Create_Powder_Numor_List(int n, std::optional<int> n_counts, std::optional<int> n_rows,
                              std::optional<int> n_frames, Powder_Numor_List& list);
void Create_Sxtal_Numor_List(int n, std::optional<int> n_counts, std::optional<int> n_rows,
                             std::optional<int> n_frames, Sxtal_Numor_List& list);

}  // namespace quarnel
