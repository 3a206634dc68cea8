// ganterix: powder indexing by successive dichotomy. The shared records of one run and the
// routines of its modules. Everything is single precision; of the library only the front end
// (the command line, the console, the trimmed texts) and the run time's files are used.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "frontend/console_io.h"
#include "frontend/program_options.h"
#include "numerics/strings_core.h"

namespace ganterix {

inline constexpr quarnel::frontend::Program_Description Program{
    "ganterix", "(GANTERIX06, ver. 10 Nov. 2007)",
    "Usage: ganterix [INPUT]\n"
    "       ganterix --help | --version\n"
    "\n"
    "Indexes a powder pattern by successive dichotomy from the line positions of INPUT (its\n"
    "full name, or its stem for INPUT.gnx); without an argument the name is asked for. The\n"
    "settings file ganterix04.ini (in the working folder, or where MARLINDE points) chooses\n"
    "the further files; it is written again at the end of a run.\n"
    "\n"
    "Writes: STEM.ind   the listing            STEM.ucp   the condensed results\n"
    "        STEM.ord   the listing ordered by figure of merit\n"
    "        STEM_N.zid, STEM_N_expo.in, STEM_N.cry, STEM_ganterix_cell.sum   when the\n"
    "        settings ask for control files, EXPO inputs or Crysfire files\n"
    "        (STEM is INPUT without its extension)\n"
    "\n"
    "The exit status is 0 after a complete run and 1 when the run stopped (an input that\n"
    "cannot be read or holds numbers beyond their limits, too few lines, an experimental\n"
    "error too large, more than 100 solutions) or an output could not be written. A run\n"
    "that stopped leaves the files it found as they were, but for a listing begun once the\n"
    "input was read: it ends with the reason.\n"};

constexpr int max_lines = 150;
constexpr int max_search_lines = 50;
constexpr int max_solutions = 100;
constexpr int max_zero_pairs = 104;
constexpr int hkl_levels = 8;

template <typename T>
using Line_Array = std::array<T, max_lines + 1>;  // indexed by line number 1..150

// The one job record of a run.
struct Indexing_Job {
    std::string input_name;
    std::string title;
    int instrument = -99;
    float lambda1 = 0, lambda2 = 0, ratio = 0;
    bool wave_given = false;
    int line_counter = 0;

    int n_search = 0;
    int data_kind = 0;
    int search_cubic = 0, search_tetragonal = 0, search_hexagonal = 0;
    int search_orthorhombic = 0, search_monoclinic = 0, search_triclinic = 0;
    float a_max = 0, b_max = 0, c_max = 0, v_min = 0, v_max_input = 0;
    float beta_min = 0, beta_max = 0;
    float wavelength = 0;
    float mol_weight = 0, density = 0, density_err = 0;
    float eps = 0;
    float fom_min = 0;
    int n_imp = 0;
    int unindexed_limit = 0, unindexed_limit_max = 0, unindexed_stepwise = 0;
    float zero_search = 0;
    int zero_mode = 0;
    bool zero_failed = false;
    int zero_refine = 0;
    int extended_search = 0;
    int extra_columns = 0;
    int density_mode = 1;

    Line_Array<float> d_obs{}, d_err{}, tt_obs{}, q_obs{}, q_err{};
    Line_Array<std::int32_t> iq_obs{}, iq_err{};
    float q_scale = 1e8f;
    int n_read = 0;
    int n_lines = 0;
    float err_max = 0;
    Line_Array<float> column3{}, column4{}, raw_position{};
    int raw_count = 0;
    int first_line_flag = 1;
    float q_margin = 0, q_margin_all = 0;
    float v_estimate = 0;

    float pi = 3.1415927f, deg_to_rad = 0.017453292f, rad_to_deg = 57.295776f;
    float half_wavelength = 0;
    std::array<float, 8> step{};  // 1..7
    float v_max = 0;
    float v_shell_lo = 0, v_shell_hi = 0;
    float zero_shift = 0;
    int z_current = 0;
    float edge_min = 0;
    float mono_a_limit = 0, prev_a_max = 0, prev_b_max = 0, prev_c_max = 0;
    int mono_full_pass = 1;
    float vol_per_z_min = 0, vol_per_z_max = 0, mol_volume = 0;
};

struct Hkl {
    std::int32_t h = 0, k = 0, l = 0;
    bool operator==(const Hkl&) const = default;
};

// Candidate index lists per dichotomy level (1..7) and the evaluation's working indexing (8).
// A line's list grows as needed, so no candidate is ever dropped.
struct Hkl_Candidates {
    std::array<Line_Array<std::vector<Hkl>>, hkl_levels + 1> list;
    std::array<int, hkl_levels + 1> unindexed{};
};

struct Search_Limits {
    int h_max5 = 0, h_max = 0, h_max_all = 0;
    int k_max5 = 0, k_max = 0, k_max_all = 0;
    int l_max5 = 0, l_max = 0, l_max_all = 0;
};

struct Trial_Cell {
    float a = 0, b = 0, c = 0, beta = 0;
    float cross_d = 0, cross_e = 0, cross_f = 0;
    float tri_a = 0, tri_b = 0, tri_c = 0, tri_alpha = 0, tri_beta = 0, tri_gamma = 0;
    bool final_is_level7 = true;
    int n_accepted = 0;
    float result = -1000.0f;
    bool unrefined = false;
    bool all_lines_pass = false;
};

struct Solution_Store {
    int count = 0;
    int n_found = 0;
    std::array<float, max_solutions + 1> a{}, b{}, c{}, alpha{}, beta{}, gamma{}, merit{};
    std::array<int, max_solutions + 1> system{};
    std::array<long, max_solutions + 1> block_start{}, block_end{};
    long listing_start = 0, trailer_start = 0, trailer_end = 0;
    std::string ordered_name;
};

struct Indexing_Settings {
    std::string settings_path;
    bool create_ZID_input_file = true;
    bool zid_choice_given = false;
    std::string irf_file;
    bool create_CRY_input_file = true;
    bool create_expo_input_file = false;
    std::string space_group, structure, cell_content;
};

struct Zero_Plan {
    int n_passes = 1;
    float shift1 = 0, shift2 = 0;
    bool zero_failed = false;
};

// One solution line of the condensed-results file as read back at the end of a run.
struct Solution_Record {
    std::array<float, 6> cell{};  // a, b, c (A), alpha, beta, gamma (degrees)
    std::string system;           // the crystal-system word of the line
    std::string laue_symbol;      // the Laue-class space-group symbol of that system
    float zero_shift = 0;
};

// The instrument profile of the control files: kind -1 takes everything from the resolution
// file, 1 to 5 with the radiation from the instrument menu.
struct Instrument_Profile {
    int kind = 1;
    bool neutron = false;
};

struct Background_Points {
    std::vector<float> two_theta, intensity;
    int Nba = 0;
    bool present = false;
};

struct IRF_Parameters_Record {
    int job_type = 0;
    float thmin = 0, step = 0, thmax = 0, cthm = 0;
    int geometry = 0;
    float geometry_value = 0;
    int profile = 0;
    std::array<float, 3> profile_values{}, asym{}, wave{};
    std::array<float, 6> resolution{};
};

// The numbers one control file carries, named after the control file's columns.
struct ZID_Values {
    int Job = 0, Npr = 0, Nph = 1, Nba = 0, Nex = 2, Ilo = 0, Prf = 3, Ins = 0, NCY = 10;
    float Thmin = 0, Step = 0, Thmax = 0, PSD = 0, lambda1 = 0, lambda2 = 0, Ratio = 0;
    float Bkpos = 40.0f, Wdt = 0, Cthm = 0, muR = 0, AsyLim = 0, Scale = 0, Shape1 = 0;
    float U = 0, V = 0, W = 0, X = 0, Y = 0, Asy3 = 0, Asy4 = 0;
    std::array<float, 2> LowT{0.0f, 0.0f}, HighT{0.0f, 180.0f};
};

// The end of the program: every stop of the run unwinds to the driver, which closes the files
// and returns the status: 0 for the normal end, failure_status for a run ended by bad input or
// an error.
constexpr int failure_status = 1;
struct Program_Stop {
    int status = 0;
};

// A text output file that counts the bytes written, for the listing positions of the ordered
// listing. It is written on a numbered unit of the run time, so that it takes the place of an
// older file only once it is complete.
struct Output_File {
    int unit = 0;
    bool open = false;
    long bytes = 0;
    std::string name;
    explicit Output_File(int number) : unit(number) {}
    bool Open(const std::string& file_name);  // false when the file cannot be made
    bool Close();                             // false when the file could not be written whole
    void Abandon();                           // closed, the older file left as it was
    void Write(const std::string& text);      // no line end
    void Line(const std::string& text);       // text without trailing blanks, then the line end
};

inline Indexing_Job job;
inline Hkl_Candidates candidates;
inline Search_Limits limits;
inline Trial_Cell trial;
inline Solution_Store store;
inline Indexing_Settings settings;
inline Output_File listing{8};  // stem + ".ind"
inline Output_File ucp{22};     // stem + ".ucp"
inline Solution_Record solution;
inline Background_Points background;
inline IRF_Parameters_Record irf;
inline bool irf_read = false;
inline std::array<float, 3> user_uvw{};
inline bool uvw_found = false;
inline std::vector<std::string> command_arguments;  // arguments after the program name
inline std::string platform_separator = "/";

// Resets every shared record before a run (the tests start several runs in one process).
void Reset_Run_State();

// Fixed-column formatting (Iw, Fw.d, Ew.d, nX) and the text helpers.
std::string Fmt_I(long value, int width);
std::string Fmt_F(double value, int width, int decimals);
// A value the run computes (a figure of merit), which no reader bounds: as Fmt_F where it fits
// its field, else whole after one blank, where Fmt_F writes asterisks.
std::string Fmt_F_Whole(double value, int width, int decimals);
std::string Fmt_E(double value, int width, int decimals);
std::string Blanks(int n);
std::string Repeat(char c, int n);
std::string Left_Adjust(const std::string& text);
std::string Lower(const std::string& text);
int Nint(float x);  // nearest integer, halves away from zero

// Console reports.
void Print_Line(const std::string& text);
void Report_Search_Header(const std::string& name);
void Report_System_Header(const std::string& name);
void Report_Search_Time(float t, const std::string& name);
void Report_Volume_Domain(float lo, float hi);
void Report_Iterations(const std::array<int, 8>& counts, int first, int last);
void Report_Monoclinic_Limits(float a, float b, float c);
void Report_Monoclinic_Extension(float a, float b, float c);
void Report_Cell_Volume(float v, int n, float m, float unused, float f, float mean, int n_calc);

// Text and file-error routines.
void Split_At_Last_Backslash(const std::string& path, std::string& file_name,
                             std::string& directory);
// The first line that holds the key, lower-cased; `as_written` receives it in its own case.
bool Find_Key_Line(std::FILE* file, std::string& key, std::string& line,
                   std::string* as_written = nullptr);
int Count_Line_Items(std::string& line);
[[noreturn]] void Report_File_Error(const std::string& file_name, int line_number,
                                    const std::string* line_content = nullptr);
// A whole text file written at once; false after " ! ERROR WRITING THE <name> FILE !" and the
// reason on the console, the older file then left as it was.
bool Write_Text_File(const std::string& name, const std::string& text);
std::string Job_Stem();
std::size_t Stem_Length(const std::string& name);

// Free-format reading: a text line (whole, without its line end or a byte-order mark), the
// blank- or comma-separated items of a line up to a "!" comment, and numbers of an item.
bool Read_Text_Line(std::FILE* file, std::string& line, quarnel::Line_Fault* fault = nullptr);
std::vector<std::string> Free_Format_Items(const std::string& line);
bool Parse_Real(const std::string& text, float& value);
bool Parse_Integer(const std::string& text, int& value);

// A number of the input file and what it may hold.
struct Input_Number {
    static constexpr int wave_line = 1;         // the "! WAVE:" line
    static constexpr int observation_line = 6;  // every observation line
    const char* name;                           // as the workbench's comments name it
    int line;  // 2..5 for the value lines L2..L5, wave_line or observation_line
    int item;  // its place on the line: on L5 in its seven-item form, on an observation line
               // with an error of its own and two extra columns
    bool integer;
    double low, high;  // its limits, each taken or not
    bool low_open, high_open;
    bool takes_default;  // a value at most 1e-5 stands for the default
    const char* rule;    // what the message says it must be
    bool Accepts(double value) const;
};
const std::vector<Input_Number>& Input_Numbers();

// Input file and settings file.
void Get_Input_File_Name();
void Read_Indexing_Input(std::FILE* input);
void Read_Observation_Lines(std::FILE* input);
void Sort_Observations();
void Read_Indexing_Settings();
void Parse_Indexing_Settings();
[[noreturn]] void Write_Indexing_Settings();

// Why a converted line lies beyond what the searches hold (d, its window, Q with its window in
// scaled 32-bit integers), or null.
struct Converted_Line;
const char* Line_Out_Of_Range(const Converted_Line& line);
// Observation preparation and the zero-point passes: a line's 2-theta, d and Q with their
// windows from its position and error in the unit of the input, and again with a zero shift.
struct Converted_Line {
    float tt = 0, d = 0, d_err = 0, q = 0, q_err = 0;
};
Converted_Line Convert_Line(int data_kind, float x, float e, float half_wavelength, float rad);
Converted_Line Shifted_Line(const Converted_Line& line, float shift, float half_wavelength,
                            float rad);
void Convert_Observations();
void Apply_Zero_Shift(float shift);
bool Check_First_Lines();  // false: no line is left
void Build_Integer_Lists();
void Set_Q_Margins();
Zero_Plan Plan_Zero_Passes();

// Search schedule and searches.
void Run_Search_Schedule();
void Search_Cubic(float a_start, float a_max, int n_a);
void Search_Tetragonal_Hexagonal(float a_start, int n_a, int n_c, int kind);
void Search_Orthorhombic(float a_start, float b_start, float c_start, int n_a, int n_b, int n_c);
void Search_Monoclinic(float a_start, int n_a, int n_b, float c_start, int n_c, float beta_max,
                       float beta_min, float b_start);
void Search_Triclinic(float& v_lo, float& v_hi);

// What the searches share: Q windows as scaled integers, the separator after an accepted cell
// and the report of the seven level counters.
using Q_Int = std::int64_t;
inline bool Fits_Window(Q_Int q_min, Q_Int q_max, int i) {
    return job.iq_obs[i] >= q_min - job.iq_err[i] && job.iq_obs[i] <= q_max + job.iq_err[i];
}
void Write_Solution_Separator();
void Report_Level_Counts(const std::array<int, 8>& iterations);

// Evaluation of a trial cell and the reduced cell.
void Evaluate_Trial_Cell(int system, int n_parameters);
using Cell_Vector = std::array<float, 8>;  // slots 1..7
// Q = 1/d^2 of (h k l) from the reciprocal parameters of the system (a*, b*, c* and the
// reciprocal angles in degrees, in the slots the refinement gives them).
float Q_Of(int system, const Cell_Vector& p, int h, int k, int l);
void Convert_Cell(int system, int n_parameters, const Cell_Vector& in, Cell_Vector& out,
                  float& result, int& count, bool& diverged);
void Reduce_Cell(float a, float b, float c, float alpha, float beta, float gamma,
                 std::array<float, 7>& reduced);  // A', B', C', alpha', beta', gamma', V
// The Niggli cell of the lattice, in the same layout; false (and `reduced` untouched) when the
// reduction does not settle.
bool Niggli_Cell(float a, float b, float c, float alpha, float beta, float gamma,
                 std::array<float, 7>& reduced);

// The files written per solution at the end of a run, and the background points they take,
// read with the input.
void Read_Background_Points(const std::string& stem);
void Ask_ZID_Creation(const std::string& stem);
void Laue_Symbol_Of_System(const std::string& word, std::string& symbol);
void Read_IRF_Parameters();
void Write_ZID_Solutions(const std::string& file_name, const Instrument_Profile& profile);
void Write_EXPO_Input(const std::string& file_name, const Instrument_Profile& profile);
void Write_Crysfire_Files(const std::string& base_name);
std::string Fmt_G12_5(float value);

// Run driver and the end of the task.
void Start_Run_Clock();
double Elapsed_Time();    // seconds since Start_Run_Clock
void Write_Total_Time();  // on the listing and the console
// A run that has read its inputs and gives up: the lines of the reason on the console and at
// the end of the listing, which is kept; the other outputs stay as they were.
[[noreturn]] void Fail_Run(const std::vector<std::string>& reason);
// The end of the files of a complete run: the listing and the condensed results go into
// place, then the ordered listing is made from the listing; false, with the files after the
// first that could not be written whole left as they were, when one of them fails.
bool End_Of_Task();
void Write_References_Block();
int Main_Dichotomy_Indexing(const std::vector<std::string>& arguments);

}  // namespace ganterix
