// Reading a pattern file on an open unit: one reader per format, under either of two sets of
// rules. The pattern module's own (Read_Pattern_File and the readers it calls) fill a pattern
// record; the refinement engine's (Engine_Rules) fill the engine's point columns, list what
// they read, need every block whole and name the line of each failure. Where the two differ on
// one format, the difference is a rule of Pattern_Rules, named by what it does.
//
// A reader takes a Pattern_Reading: the unit with the count of its lines, the header values the
// caller knows (a format that does not give one keeps it), where the points go, the state a
// file of several patterns carries from one reading to the next, and the report through which
// the reader lists its reading and leaves its caller the choices that are the caller's. It
// returns false on failure, with DiffPattern_Error set and the failure's place and texts in
// `failure`.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "numerics/array.h"
#include "patterns/diffraction_patterns.h"

namespace quarnel {

struct Pattern_Reading;

// The engine's texts of a record that cannot be read and of a number beyond the range of reals.
constexpr std::string_view Intensity_File_Error =
    " Error on Intensity file, check your instr parameter! ";
constexpr std::string_view Beyond_Range_Text =
    " => A number of the data line is beyond the range of real numbers";

// What a reader says while it reads, and what it leaves its caller to decide. Every member does
// nothing (or goes on) by default: the pattern module's own readers use none of it.
class Pattern_Read_Report {
  public:
    virtual ~Pattern_Read_Report() = default;
    // A line of the reading's listing (headings, titles, the values the header gives) and of
    // its summary.
    virtual void List(std::string_view) {}
    virtual void Summary(std::string_view) {}
    // Something the reader met and went on after, with the line it stands on.
    virtual void Warn(std::string_view, int) {}
    // The reading came to where the format's header record is complete (the numor, bank and
    // temperature of `reading`); a numor file adds seven values and a text.
    virtual void Header_Record(const Pattern_Reading&, std::span<const float> = {},
                               std::string_view = {}) {}
    // Asked before each line: false ends the reading (its caller was asked to stop).
    virtual bool Go_On() { return true; }
    // Asked where no count of the pattern is above zero (1e-5), before a rule makes such counts
    // 1 and before any result of them: false refuses the pattern.
    virtual bool Take_Without_Counts() { return true; }
    // Asked when every standard deviation of an X,Y,sigma file is zero: false refuses it;
    // taken, its variances are its counts.
    virtual bool Take_Zero_Sigmas() { return true; }
};

// Whether one of the counts is above zero: above 1e-5, the readers' zero. A value that is no
// number counts as one, for the check of finite values to name it.
bool Some_Count_Above_Zero(std::span<const float> counts);

// Why a reading failed, and what its caller is to say: lines said before the place of the
// failure, the place, lines said after it, and the text the reading ends with (also in
// DiffPattern_Error_Text, cut to its length).
struct Pattern_Read_Failure {
    enum class Refusal {
        None,
        Interrupted,      // Go_On said no
        No_Counts,        // Take_Without_Counts said no
        Zero_Sigmas,      // Take_Zero_Sigmas said no
        Too_Many_Points,  // `points` do not fit the columns
    };
    // A line of the file, or the pattern's lines from its first to `line`.
    enum class Place { None, Line, Pattern_Lines };
    std::vector<std::string> notes;
    Place place = Place::None;
    int line = 0;
    std::vector<std::string> details;
    std::string stop;
    Refusal refusal = Refusal::None;
    int points = 0;
};

// A column of points from position 1; `size` positions (checked with the arrays' bounds).
template <class T>
struct Point_Column {
    T* values = nullptr;
    int size = 0;
    T& operator()(int i) const {
#ifdef QUARNEL_BOUNDS_CHECK
        if (i < 1 || i > size) detail::array_bounds_failure(1, i, 1, size);
#endif
        return values[i - 1];
    }
    T* begin() const {
        return values;
    }
};

// Where a reader puts the points: the caller's columns, or those a reader allocates in the
// pattern record (counters then go to a column of the reading's own, kept by the engine's
// counter rules alone).
struct Pattern_Columns {
    Point_Column<float> x, y, var, ycalc;
    Point_Column<std::int32_t> counters;
    int capacity = 0;  // the points they take
};

// What a file of several patterns carries from one reading to the next: its multipliers, its
// binning, its title and instrument, the re-sampling of its points.
struct Pattern_File_State {
    float fac_x = 1.0f;  // multipliers of the abscissae, and of intensities and deviations
    float fac_y = 1.0f;
    bool ralf_binning = false;  // the multi-bank file has RALF binning
    std::string title;          // 132 characters each
    std::string instrument;
    int interp_mode = 0;  // 0 none, 1 interpolate to interp_step, 2 already on that step
    float interp_step = 0.0f;
};

// The rules of a reading where the pattern module and the refinement engine read a format
// differently, each named by what it does. Module_Rules and Engine_Rules hold the two sets.
struct Pattern_Rules {
    // Numbers read as the engine's fast parser reads them: exponents with D or Q, a signed
    // exponent without a letter, a line of values as a free-format read of its items; the
    // module reads each value as the C library does.
    bool fortran_numbers = false;
    // Blocks the pattern needs are whole: a block that ends early, a record cut short and
    // values left over in its last record fail, naming the line and how many were read.
    bool whole_blocks = false;
    // Failures are said in the engine's words, each naming its line (" Error on Intensity
    // file, check your instr parameter! " for a record that cannot be read), with the notes the
    // engine lists (further XRDML scans, the numor heading); lines are taken whole, not cut to
    // the module's record length.
    bool engine_texts = false;
    // The variance of a count is the count as read (after the rules below); otherwise its
    // magnitude, so that a background-subtracted file keeps positive variances.
    bool variance_is_count = false;
    // A count of 1e-5 or less in a counter format is 1, and so is its variance.
    bool zero_counts_become_one = false;
    // A count of 1e-5 or less of a laboratory format (UXD, PANalytical) keeps its value and
    // weighs as one of variance 1.
    bool zero_counts_weigh_one = false;
    // Header values that place the points must be there and read as numbers (the failure names
    // the line and the value); otherwise a value that does not read is passed over.
    bool strict_header_values = false;
    // The temperatures, scale and monitor a file does not give are 0 (else they keep the
    // caller's values).
    bool clear_header_numbers = false;
    // Implied decimals of the intensity and standard deviation of GSAS ALT records (F7.d, F5.d).
    int alt_decimals = 0;
    // A heading line that holds "TSAMP" gives the sample temperature (the number after it,
    // which must read).
    bool tsamp_keyword = false;
    // The UXD keys _WL1, _WL2 and _WLRATIO give the wavelengths (else they are passed over).
    bool wavelength_keys = false;
    // Of the UXD data keywords only "_2THETACPS" gives count rates, made counts by the step
    // time; otherwise "_CPS" and "_2THETACPS" give rates whose variance is their magnitude over
    // the step time.
    bool cps_are_counts = false;
    // A blank line ends the data block of a UXD file (else blank lines are passed over).
    bool blank_lines_end_data = false;
    // The range of a counter format (first, step, last) stands alone on its line, without
    // decimal commas and with a positive step; otherwise it is read in free format over as
    // many lines as it takes, and any step but zero goes.
    bool range_line_alone = false;
    // Standard deviations of the NLS layout carry one implied decimal (F8.1): digits without a
    // point are tenths.
    bool sigma_tenths = false;
    // An NLS count of 1e-5 or less (after the first point) takes the count before it.
    bool zero_counts_repeat_previous = false;
    // The module's free format: keys in comment lines, up to seven lines of text before the
    // range (the first the title), the range's words read by GETNUM and its count the nearest
    // integer, at least 11 points; otherwise the engine's: a range line found among the first
    // eight lines after the comments, its count rounded down after adding 1.5.
    bool titled_free_format = false;
};

inline constexpr Pattern_Rules Module_Rules{
    .clear_header_numbers = true, .wavelength_keys = true, .titled_free_format = true};
inline constexpr Pattern_Rules Engine_Rules{.fortran_numbers = true,
                                            .whole_blocks = true,
                                            .engine_texts = true,
                                            .variance_is_count = true,
                                            .zero_counts_become_one = true,
                                            .zero_counts_weigh_one = true,
                                            .strict_header_values = true,
                                            .alt_decimals = 4,
                                            .tsamp_keyword = true,
                                            .cps_are_counts = true,
                                            .blank_lines_end_data = true,
                                            .range_line_alone = true,
                                            .sigma_tenths = true,
                                            .zero_counts_repeat_previous = true};

struct Pattern_Reading {
    int unit = 0;
    // Lines taken from the unit since it was opened (stepping back counts down): failures name
    // their line by it. A caller of several readings of one file keeps it between them.
    int line = 0;
    // The line this reading began on (the lines of a refused pattern are named from it).
    int first_line = 1;
    // The reading before this one stopped where this one begins (banks of one file).
    bool continued = false;
    const Pattern_Rules* rules = &Module_Rules;
    // The header: a value the format does not give keeps what the caller put there.
    Diffraction_Pattern* pattern = nullptr;
    int numor = 0;
    int bank = 0;
    float var_ratio = 1.0f;  // the mean ratio of variance to intensity
    // The abscissa window of a resolution file (a limit of 1 or less is none); positions in
    // microseconds of time of flight.
    float window_min = 0.0f;
    float window_max = 0.0f;
    bool time_of_flight = false;
    // The points: the caller's columns, or the pattern record's arrays (its counters in a column
    // of the reading's own).
    bool caller_columns = false;
    Pattern_Columns columns;
    std::vector<std::int32_t> counter_store;
    Pattern_File_State file;
    Pattern_Read_Report* report = nullptr;
    Pattern_Read_Failure failure;
};

// Readers of one pattern of each format from the unit's position, by the rules of the reading.
// The pattern module's readers of the same names on a unit (diffraction_patterns.h) read by
// Module_Rules, except that of X,Y,sigma files, whose reader here reads by the engine's rules
// alone (the module's own reader of them is apart).
bool Read_Free_Pattern(Pattern_Reading& r);
bool Read_XYSigma_Pattern(Pattern_Reading& r);
// The bank `wanted` of the file, or (0) the bank whose BANK line the reading stands at.
bool Read_GSAS_Pattern(Pattern_Reading& r, int wanted);
bool Read_UXD_Pattern(Pattern_Reading& r);
bool Read_CSV_Pattern(Pattern_Reading& r);
bool Read_UDF_Pattern(Pattern_Reading& r);
bool Read_JCAMP_Pattern(Pattern_Reading& r);
bool Read_XRDML_Pattern(Pattern_Reading& r);
bool Read_M3T_Pattern(Pattern_Reading& r);
bool Read_B73_Pattern(Pattern_Reading& r);
bool Read_DMC_Pattern(Pattern_Reading& r);
bool Read_NLS_Pattern(Pattern_Reading& r);
bool Read_Pattern_K7R(Pattern_Reading& r);
bool Read_Pattern_K7R_Old(Pattern_Reading& r);
bool Read_Time_Variable_Pattern(Pattern_Reading& r);
// One bank of a multi-bank time-of-flight file: its heading first, unless the reading
// continues the file.
bool Read_Multibank_Pattern(Pattern_Reading& r);
// Formats the engine alone reads: the dated layout of 400 cells, (position, intensity,
// standard deviation) triplets, dated synchrotron scans.
bool Read_Dated_Cells_Pattern(Pattern_Reading& r);
bool Read_Triplet_Pattern(Pattern_Reading& r);
bool Read_Synchrotron_Scan_Pattern(Pattern_Reading& r);

}  // namespace quarnel
