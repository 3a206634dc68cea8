// The diffraction-pattern module: one measured or calculated powder pattern in memory, read from
// the free, instrument and vendor formats by a mode text, written back in three formats, and the
// tools that work on it (backgrounds, peak width, noisy points).
//
// `sigma` always holds the variance of `y`: readers store variances, writers write their square
// roots. Failures set the module's error state; callers test `DiffPattern_Error` after a call.
// Every reader takes a unit open for reading, reads from its position and leaves it open;
// `Read_Pattern_File` is the one routine that opens and closes a pattern file.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "numerics/array.h"
#include "numerics/error_state.h"

namespace quarnel {

inline Error_State DiffPattern_Error_State;
inline bool& DiffPattern_Error = DiffPattern_Error_State.Flag;
inline std::string& DiffPattern_Error_Text = DiffPattern_Error_State.Text;

// Declared lengths of the record's texts.
constexpr std::size_t Pattern_Title_Length = 180;
constexpr std::size_t Pattern_Kind_Length = 20;
constexpr std::size_t Pattern_Legend_Length = 30;
constexpr std::size_t Pattern_Instrument_Length = 20;
constexpr std::size_t Pattern_File_Length = 512;

struct Diffraction_Pattern {
    std::string title;
    std::string data_kind;  // "neutrons_cw", "xrays_cw", "neutrons_tof", ...
    std::string scat_var;   // "2theta", "TOF" or the file's own text
    std::string legend_x;
    std::string legend_y;
    std::string instrument;  // format label and mode, "  3  - M3T"
    std::string file_name;
    std::string file_path;  // up to and including the last separator
    float xmin = 0.0f;
    float xmax = 0.0f;
    float ymin = 0.0f;
    float ymax = 0.0f;
    float scale = 0.0f;
    float monitor = 0.0f;
    float norm_monitor = 0.0f;
    float count_time = 0.0f;
    float step = 0.0f;
    float tsample = 0.0f;
    float tsetting = 0.0f;
    int npts = 0;
    bool constant_step = false;
    bool y_given = false;
    bool ycalc_given = false;
    bool bgr_given = false;
    bool sigma_given = false;
    bool x_allocated = false;
    bool y_allocated = false;
    bool ycalc_allocated = false;
    bool bgr_allocated = false;
    bool sigma_allocated = false;
    bool istat_allocated = false;
    Vec<float, 5> wavelengths{};  // K-alpha1, K-alpha2, ratio K-alpha2/K-alpha1, K-beta, spare
    Array<float, 1> x;
    Array<float, 1> y;
    Array<float, 1> sigma;  // variance of y
    Array<int, 1> istat;    // 1: the point is used
    Array<float, 1> ycalc;
    Array<float, 1> bgr;
    Array<int, 1> nd;  // contributions to the point
};

void Clear_DiffPattern_Error();

// (Re)allocates the seven arrays for npts points (npts := n first when given): zeros, istat 1.
void Allocate_Pattern_Arrays(Diffraction_Pattern& pattern, std::optional<int> n = {});
// Mode "DATA", "DATAS", "RIETV" or "GRAPH" (any case): frees the arrays that mode names.
void Release_Pattern_Arrays(Diffraction_Pattern& pattern, std::string_view mode);

// Reads one pattern by the mode (absent: free format).
void Read_Pattern_File(std::string_view file_name, Diffraction_Pattern& pattern,
                       std::optional<std::string_view> instr = {});

// Readers on an open unit.
void Read_Free_Pattern(int unit, Diffraction_Pattern& pattern);
void Read_XYSigma_Pattern(int unit, Diffraction_Pattern& pattern);
void Read_GSAS_Pattern(int unit, Diffraction_Pattern& pattern,
                       std::optional<std::string_view> tof_text = {});
void Read_UXD_Pattern(int unit, Diffraction_Pattern& pattern);
void Read_CSV_Pattern(int unit, Diffraction_Pattern& pattern);
void Read_UDF_Pattern(int unit, Diffraction_Pattern& pattern);
void Read_JCAMP_Pattern(int unit, Diffraction_Pattern& pattern);
void Read_XRDML_Pattern(int unit, Diffraction_Pattern& pattern);
void Read_M3T_Pattern(int unit, Diffraction_Pattern& pattern);
void Read_B73_Pattern(int unit, Diffraction_Pattern& pattern);
void Read_DMC_Pattern(int unit, Diffraction_Pattern& pattern);
void Read_NLS_Pattern(int unit, Diffraction_Pattern& pattern);
void Read_Pattern_K7R(int unit, Diffraction_Pattern& pattern);
void Read_Pattern_K7R_Old(int unit, Diffraction_Pattern& pattern);
void Read_Time_Variable_Pattern(int unit, Diffraction_Pattern& pattern);

// A raw scan of a two-axis multidetector (5K9, B78): twelve heading lines (line 2 the
// wavelength after its first ":", line 4 the cells' efficiencies, line 5 their angular
// shifts), then for each non-blank line the angle, the counts of the `cells` cells and at most
// one value more, each a number of the grammar in free format (a line that cannot be read so
// refuses the file, naming its line). Each cell becomes one pattern (x the angle less
// the cell's shift, y its counts, divided by its efficiency when `apply_efficiencies`; an
// efficiency of 0 or less is 1; a line 4 or 5 of text that holds no number gives efficiencies 1
// and shifts 0, one whose numbers are damaged refuses the file, naming its line) with scat_var
// "2theta" and both wavelengths of line 2. On failure DiffPattern_Error, its text the message of
// the failing line.
void Read_Raw_TwoAxis_Scan(const std::string& file_name, int cells, bool apply_efficiencies,
                           std::vector<Diffraction_Pattern>& patterns);

// Files of several patterns: mode "ISIS" reads every bank of a multi-bank time-of-flight file
// into patterns(1..n) (n in: room, out: banks read); without a mode only the names are set;
// "XYSIGMA" and "GSAS" read nothing.
void Read_Multiple_Patterns(std::string_view file_name, std::span<Diffraction_Pattern> patterns,
                            int& n, std::optional<std::string_view> mode = {});
void Read_Multibank_Patterns(int unit, std::span<Diffraction_Pattern> patterns, int& n);

// The active patterns interpolated onto one grid covering them all, scaled to a common height
// (norm, or the largest ymax) and averaged point by point.
void Average_Patterns_On_Grid(std::span<const Diffraction_Pattern> patterns, int n,
                              std::span<const bool> active, Diffraction_Pattern& result,
                              std::optional<float> norm = {});

// Writers: each creates or replaces the named file.
void Write_Free_Pattern(std::string_view file_name, const Diffraction_Pattern& pattern);
void Write_Monitor_Pattern(std::string_view file_name, const Diffraction_Pattern& pattern,
                           bool with_sigma = false);
// A point whose `excluded` entry is true is not written; without the mask, only points with
// x >= xmin_written.
void Write_XYSigma_Pattern(std::string_view file_name, const Diffraction_Pattern& pattern,
                           const Array<bool, 1>* excluded = nullptr,
                           std::optional<float> xmin_written = {});

// Backgrounds. The linear form may append a closing point: p and v need room for n + 1.
void Fill_Background_Linear(Diffraction_Pattern& pattern, Array<float, 1>& v, Array<float, 1>& p,
                            int n);
void Fill_Background_Polynomial(Diffraction_Pattern& pattern, float x0, const Array<float, 1>& c,
                                int n);
// Mode "INT" (points joined by lines) or "POL" (polynomial coefficients, origin 50).
void Read_Background_Points(std::string_view file_name, std::string_view mode,
                            Diffraction_Pattern& pattern);
void Estimate_Background_Stripping(Diffraction_Pattern& pattern, int ncycles, int h,
                                   std::optional<float> xlow = {}, std::optional<float> xhigh = {});

// Full width at half maximum of the peak at x0 measured on the points; -1 on failure.
float Get_Peak_FWHM(const Diffraction_Pattern& pattern, float x0, float height, float background,
                    std::optional<float> window = {});

// Replaces isolated spikes by the mean of their neighbours; with report, lists them in
// "NoisyPoints.inf".
void Find_Noisy_Points(Diffraction_Pattern& pattern, int& count, bool report = false);

}  // namespace quarnel
