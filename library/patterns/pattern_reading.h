// Reading a pattern file on an open unit: one reader per format, for the pattern module's
// record or for the observations of a refinement (the engine's point columns). What differs
// between the two is what the caller is: where the points go and what they are for
// (`for_refinement`), and whether the reading is listed (`report`).
//
// A reader takes a Pattern_Reading: the unit with the count of its lines, the header values the
// caller knows (a format that does not give one keeps it), where the points go, the state a
// file of several patterns carries from one reading to the next, and the report through which
// the reader lists its reading and leaves its caller the choices that are the caller's. It
// returns false on failure, with what was wrong and where in `failure` (for the caller to say
// in its own words) and DiffPattern_Error set with the pattern module's text of it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "numerics/array.h"
#include "patterns/diffraction_patterns.h"
#include "patterns/pattern_numbers.h"

namespace quarnel {

struct Pattern_Reading;
struct Pattern_Warning;

// What a reader says while it reads, and what it leaves its caller to decide. Every member does
// nothing (or goes on) by default: the pattern module's own readers use none of it.
class Pattern_Read_Report {
  public:
    virtual ~Pattern_Read_Report() = default;
    // A line of the reading's listing (headings, titles, the values the header gives) and of
    // its summary.
    virtual void List(std::string_view) {}
    virtual void Summary(std::string_view) {}
    // Something the reader met and went on after.
    virtual void Warn(const Pattern_Warning&) {}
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

// What ended a reading. A reader says what it found and where; its caller words it.
enum class Pattern_Fault {
    None,
    // The caller's choices: the report said no.
    Interrupted,  // Go_On
    No_Counts,    // Take_Without_Counts
    Zero_Sigmas,  // Take_Zero_Sigmas
    // `count` points do not fit the caller's columns.
    Too_Many_Points,
    // `count` points given or implied at `line` (clamped to the largest int), more than the
    // rest of the file can hold (`read` of them at most): refused before anything is sized.
    Points_Beyond_Text,
    // A record that cannot be read.
    Unreadable_Record,
    // A block of `values` ended after `read` of its `count` values (the end of the file, a
    // record cut short, an item that is no number), or its last record holds values beyond
    // the `count` it takes.
    Short_Block,
    Values_Left_Over,
    // A number beyond the range of reals.
    Beyond_Range,
    // A word where the line has a number that is no number read whole (`refused`: the word,
    // why, and whether the field is an integer; `text` the line).
    Not_A_Number,
    // A line the free-format reader cannot read; its report in `details`.
    Unreadable_Free_Line,
    // The header value of keyword `word` is not one number filling its text `text`.
    Value_Not_Number,
    // The step of keyword `word` ("BANK": of the BANK line) is not positive.
    Step_Not_Positive,
    // The range line (first, step, last) is written with decimal commas.
    Range_With_Commas,
    // The point count of the parameter line (`count`) and that of its range (`read`) differ.
    Count_Differs_From_Range,
    // The file ends before the line that gives the range.
    No_Range_Line,
    // Point `count` carries a negative number of counters.
    Negative_Counters,
    // Point `count` has no counting time.
    Zero_Time,
    // The scan gives no date code that places its columns.
    Unknown_Date_Code,
    // Free format: the file ends before the range or BANK line; the BANK line cannot be read.
    End_Before_Range,
    Unreadable_Bank_Line,
    // GSAS: no BANK line; bank `count` not found; item `count` of the BANK line is not an
    // integer (2) or not a number (5, 6); the BANK line gives no points, or a step that is not
    // positive; binning `word` is not
    // read with data type `text`; the records hold `read` of the `count` points; point `count`
    // has a negative counter number; a RALF bank of fewer than two points; RALF positions that
    // do not increase at point `count`; no point within the resolution file's window; data
    // type `word` is none of STD, ESD and ALT.
    No_Bank_Line,
    Bank_Not_Found,
    Bank_Item_Not_Integer,
    Bank_Item_Not_Number,
    Bank_Without_Points,
    Bank_Step_Not_Positive,
    Binning_Not_Read,
    Bank_Records_Short,
    Negative_Counter_Number,
    Ralf_Bank_Too_Short,
    Ralf_Positions_Not_Increasing,
    No_Point_In_Window,
    Unknown_Data_Type,
    // Socabim UXD: a record, keyword value or data line that cannot be read; a _STEPCOUNT that
    // is not a whole number.
    Unreadable_UXD_Record,
    Count_Not_Whole,
    // Laboratory exports: the file ends before its data (`word`: "CSV", "UDF", "JCP"), a data
    // line cannot be read, the data block of a UDF file ends early, the angle range of a CSV
    // file cannot be read.
    Export_Ends_Early,
    Unreadable_Export_Line,
    Export_Block_Ends_Early,
    Unreadable_Angle_Range,
    // XRDML: element `word` (by its local name) not found, its content `text` not one number;
    // intensities that cannot be read.
    Element_Not_Found,
    Element_Not_Number,
    Unreadable_Intensities,
    // Multi-bank time-of-flight files: a keyword value that cannot be read, no BANK line, RALF
    // times that do not increase.
    Unreadable_Keyword_Value,
    No_First_Bank_Line,
    Ralf_Times_Not_Increasing,
    // X,Y,sigma files: the file ends before its first line, within its heading, within its six
    // comment lines or before its first data line; a TEMP line that cannot be read; numbers
    // written with decimal commas; a line of fewer than two numbers; positions that do not
    // increase (`x` after `previous`; `commas` when the line holds commas); points to
    // re-sample whose positions do not increase.
    Empty_File,
    End_Within_Heading,
    End_Within_Comments,
    End_Before_Data,
    Unreadable_Temperature_Line,
    Decimal_Commas,
    Too_Few_Numbers,
    Positions_Not_Increasing,
    Resampling_Not_Increasing,
    // A record of fixed fields holds the value `word` past column `count`, where its fields
    // end (`text` the line).
    Value_Beyond_Columns,
};

// The values of a block, as a failure names them.
enum class Pattern_Values {
    Intensities,
    Standard_Deviations,
    Counter_Pairs,
    Time_Count_Pairs,
    Triplets,
    Cells
};

// The failure of a reading: what was wrong, where, and what the file held there. The pattern
// module's own text of it is in DiffPattern_Error_Text.
struct Pattern_Read_Failure {
    Pattern_Fault fault = Pattern_Fault::None;
    // The line the failure stands at (0: none named); the last line read for a failure of the
    // pattern as a whole.
    int line = 0;
    // A number of that line was refused as beyond the range of reals.
    bool beyond_range = false;
    Pattern_Values values = Pattern_Values::Intensities;
    int read = 0;
    int count = 0;
    std::string word{};
    std::string text{};
    float x = 0.0f;
    float previous = 0.0f;
    bool commas = false;
    std::vector<std::string> details{};
    pattern_numbers::Refused_Word refused{};
};

// What a reader met and went on after.
enum class Pattern_Notice {
    // GSAS: `count` records follow the `expected` points of the BANK line, the first at `line`.
    Records_Beyond_Bank,
    // UXD: the data end at `line` after `count` intensities, `expected` declared (-1: none);
    // a further range begins at line `at` (0: none).
    Data_End_Early,
    // UXD: `count` intensities read, `expected` declared; `line` the last data line.
    Count_Differs_From_Declared,
    // X,Y,sigma: the last line holds one number only and is dropped.
    Last_Line_Dropped,
    // XRDML: the file holds `count` scans; the first (at `line`) is read.
    Several_Scans,
};

struct Pattern_Warning {
    Pattern_Notice notice{};
    int line = 0;
    int count = 0;
    int expected = 0;
    int at = 0;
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
// pattern record (which keeps no counters).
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

struct Pattern_Reading {
    int unit = 0;
    // Lines taken from the unit since it was opened (stepping back counts down): failures name
    // their line by it. A caller of several readings of one file keeps it between them.
    int line = 0;
    // The line this reading began on (the lines of a refused pattern are named from it).
    int first_line = 1;
    // The reading before this one stopped where this one begins (banks of one file).
    bool continued = false;
    // The header: a value the format does not give keeps what the caller put there.
    Diffraction_Pattern* pattern = nullptr;
    int numor = 0;
    int bank = 0;
    // The bank of a file of banks to read; 0: the bank whose BANK line the reading stands at or
    // finds first.
    int bank_wanted = 0;
    float var_ratio = 1.0f;  // the mean ratio of variance to intensity
    // The abscissa window of a resolution file (a limit of 1 or less is none); positions in
    // microseconds of time of flight.
    float window_min = 0.0f;
    float window_max = 0.0f;
    bool time_of_flight = false;
    // What the points are for. A refinement's observations (the refinement engine's) go to the
    // caller's columns, and each format is read as the instrument codes describe it; otherwise
    // the points go to the pattern record's arrays, read as the pattern module describes the
    // format. Where the two descriptions differ, the reading for a refinement
    // - reads a line of values as a free-format read of its items, and its lines whole (both
    //   readings take each number whole by the grammar, with D exponents);
    // - needs whole what places or weighs a point: blocks that end early, records cut short and
    //   values left over fail, naming the line and how many were read; header values that
    //   place the points must read as numbers; a range line (first, step, last) stands alone on
    //   its line, without decimal commas, with a positive step;
    // - takes counts as weights: the variance of a count is the count as read, and a count of
    //   1e-5 or less becomes weighable by its format's rule (1 for the counter formats, a
    //   weight of one for the laboratory ones, the count before it for NLS); count rates
    //   become counts;
    // - keeps the caller's header values (temperatures, scale, monitor) where the file gives
    //   none, takes the sample temperature of a heading's "TSAMP", and no wavelengths;
    // - reads a few layouts as the instrument codes give them: the free format's range line
    //   among eight lines (not the titled heading), the implied decimals of GSAS ALT
    //   intensities and deviations (F7.4, F5.4) and of NLS deviations (F8.1), UXD data that a
    //   blank line ends.
    bool for_refinement = false;
    Pattern_Columns columns;
    Pattern_File_State file;
    Pattern_Read_Report* report = nullptr;
    Pattern_Read_Failure failure;
};

// Readers of one pattern of each format from the unit's position. The pattern module's readers
// of the same names on a unit (diffraction_patterns.h) are these, reading into the record.
bool Read_Free_Pattern(Pattern_Reading& r);
bool Read_XYSigma_Pattern(Pattern_Reading& r);
bool Read_GSAS_Pattern(Pattern_Reading& r);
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
