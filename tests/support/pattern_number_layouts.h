// The numbers of the observed-pattern files that the pattern module reads for other programs and
// the engine reads for a refinement: one small file of every layout, and every numeric field of
// it, with what each reader keeps of a value read there. The inventories of the two
// (tests/patterns, tests/engine/data) write each field with every damaged and valid form of a
// number (support/number_forms.h) through number_fields::Check_Fields.
//
// A field is the line with "{}" where the number stands (blank- or comma-separated values), or
// with a run of "@" over the columns of a fixed-column field (the number right-adjusted in
// them). The values a field keeps are worked out by hand from the formats' rules.
#pragma once

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "support/number_fields.h"

namespace pattern_layouts {

// What of the reading a field's value shows.
enum class Shown {
    // A slot with this value still proves that the layout reads with each plain form in the field.
    // It only gives up comparing a kept number, as for the bank number of a BANK line or the angle
    // column of a UXD file.
    Nothing,  // a value only listed or not kept: the reading is checked to succeed
    Xmin,
    Step,
    Xmax,
    Npts,
    Tsample,
    // Points count from 1, as `point` does: the eleventh intensity of the free format is point 11,
    // not 10.
    X,  // x, y and variance of point `point`
    Y,
    Var,
    Monitor,     // the pattern module's record
    // The record's wavelengths are numbered by the slots below: 1 and 2 are the two K-alpha lines,
    // 3 is their ratio and 4 is K-beta, which the XRDML layout alone gives.
    Wavelength,  // the record's wavelength `point`
};

// How one of the two readers meets a field: whether it reads it, what it keeps of a plain value
// (the value itself by default), and the forms it reads by a rule of its own (a word where the
// format designs a default, the end of the data or the skipping of a line; valid forms that
// move the points beyond what the file holds).
struct Use {
    // False means that this reader takes no number from the field, though the other one may: TSAMP
    // on a comment line of the free format is the pattern module's, TSAMP on its range line the
    // engine's.
    bool reads = true;
    // Left empty, it stands for the value itself. Calling an empty std::function throws
    // std::bad_function_call, so code that uses a slot must test it first.
    std::function<double(double)> keeps = {};
    // These are written forms, not values: "-.5" names that spelling and says nothing of "-0.5". A
    // form belongs here only when the reader has a reason of the format to treat it apart, since
    // listing it takes it out of the common rule.
    std::vector<std::string> skip = {};
};
// Names `reads` alone; `keeps` and `skip` stay empty. It is given per reader, so a slot may pair
// it with a full Use for the other one.
inline const Use Not_Read{.reads = false};

// The slots below are written by position, not by member name. A new member therefore goes at the
// end with a default; put in the middle, it would shift the values of each slot that writes past
// it. The defaults let a plain field stop at `shown` or `point`.
struct Number_Slot {
    // With_Word_In finds a field by this exact text, so renaming one here means renaming it where
    // a test asks for it.
    std::string what;
    // Counts from 1, as an editor shows the file. With_Word_In subtracts 1 to index `lines`, so 0
    // would wrap to a huge index.
    int line;
    // The whole line, not the field alone, because it takes the place of the layout's line. Apart
    // from the field it has to agree with that line, or a test would change two things at once.
    std::string text;
    // The valid number that stands in the field in the layout's own lines. In a fixed-column field
    // it may be shorter than the run of "@": "100.0" in eight columns is written as "   100.0".
    std::string good;
    Shown shown = Shown::Nothing;
    // For Shown::Wavelength this picks the wavelength, ratio or K-beta; for the values of the
    // whole range, such as Xmin or Npts, it stays at 1.
    int point = 1;
    // Set for fields that hold whole numbers: point counts, bank numbers, counters, numors and
    // switches.
    bool integer = false;
    // The pattern module's side of the field; the next member is the engine's. A slot that gives
    // neither says that both read the number and keep it unchanged. Where the layout's `mode` is
    // empty this member is only the default and tells nothing, so `mode` has to be looked at
    // first.
    Use library = {};
    Use engine = {};
};

// A file of one layout: the pattern module's mode and the engine's instrument code (0: none),
// its name (the PANalytical formats are chosen by the extension) and lines.
struct Pattern_Layout {
    // The layout's name for messages and for With_Word_In, which compares it exactly.
    std::string format;
    std::string mode;  // empty: the pattern module reads no such file
    int code = 0;
    // This flag, not the code, tells whether the engine reads the file: the free formats have code
    // 0 and are read by it, while the titled free format, also code 0, is not.
    bool engine = true;
    int job = 0;  // the engine's Job of the pattern (negative: time of flight)
    std::string file;
    // The undamaged file. Its range, point count and data lines agree with one another, so that a
    // reading fails for the field under test and not for the rest; a changed range needs its data
    // changed too.
    std::vector<std::string> lines;
    std::vector<Number_Slot> slots;
};

// Valid forms that move the points of a layout beyond what its file holds (a range, a step, a
// point count): the readers refuse them for what they are, not for their grammar.
inline const std::vector<std::string> Valid_Plain = {"-.5", "1.E-3"};
// A text that no number rule accepts. Slots list it in `skip` where a word at that place has a
// meaning, such as the start of a heading line.
inline const std::string Word = "abc";

// Takes the list by value, so the shared constant stays as it is: With_Word(Valid_Plain) gives
// "-.5", "1.E-3" and "abc", and Valid_Plain still holds two forms.
inline std::vector<std::string> With_Word(std::vector<std::string> forms) {
    forms.push_back(Word);
    return forms;
}

// Counter formats of the engine take a count of 1e-5 or less as 1.
inline double Count_Or_One(double v) {
    // The limit itself counts as too small: 1e-5 gives 1, and so do 0 and -0.5, while 1e-3 is
    // kept. This differs from the fields below that raise a small intensity to 1e-5 instead of 1.
    return v <= 1e-5 ? 1.0 : v;
}
// Turns a deviation into the variance a point keeps: 10 gives 100. The sign is lost, so -0.5 gives
// 0.25.
inline double Squared(double v) {
    return v * v;
}
// The variance of a count over its counters (none is one counter).
inline Use per_counter(double count) {
    // `count` is the fixed count that stands beside the counters field in the slot's line. With a
    // count of 100, 2 counters give 50, and 0 or -1 gives 100 over 1. The lambda holds the count
    // by value because it outlives this call.
    return {.keeps = [count](double n) { return count / (n < 1.0 ? 1.0 : n); }};
}

// Builds the whole table anew for each call and returns it by value, so a caller can change its
// copy freely. The functions stored in `keeps` run after this function has returned: they must
// capture nothing or capture by value. The helpers that capture by reference are used only while
// the table is built and must not be stored in it.
inline std::vector<Pattern_Layout> Layouts() {
    // For a range given as first, step and last, the data must fill what it spans. From 10.0 to
    // 15.0 by 0.5 are the 11 values the free format file holds; a step of 1.E-3 would ask for
    // 5001, and a step of -.5 leads away from the last value.
    const Use range_slot{.skip = Valid_Plain};
    // The pattern module keeps the same counts as written, so slots give this Use on the engine's
    // side only.
    const Use count_engine{.keeps = Count_Or_One};
    // Used where the deviation is squared with no floor; the fields with a smallest variance have
    // functions of their own further down.
    const Use squared{.keeps = Squared};
    // Excuses the word and nothing else: the other damaged forms in such a field still have to be
    // refused, and -.5 and 1.E-3 still have to be read and kept.
    const Use designed_word{.skip = {Word}};
    // Three forms are set apart for two reasons: the two valid ones because the data no longer
    // fill the range, the word because it turns the line into text.
    const Use heading_range{.skip = With_Word(Valid_Plain)};
    // A word that begins a record is a line of text, which ends the records of a GSAS bank.
    const Use text_line{.skip = {Word}};
    // The helper strings and lambdas are declared just before the layouts that need them, so
    // moving a block means moving its helpers with it.
    std::vector<Pattern_Layout> layouts;

    // Free format: a range line (the engine's, with TSAMP) or a BANK line, then intensities.
    layouts.push_back(
        {"free format, range line",
         "DEFAULT",
         0,
         true,
         0,
         "free.dat",
         {"! free format TSAMP 12.5", "10.0 0.5 15.0 TSAMP 295.5", "1 2 3 4 5 6 7 8 9 10 11"},
         {
             {"TSAMP of a comment line", 1, "! free format TSAMP {}", "12.5", Shown::Tsample, 1,
              false, designed_word, Not_Read},
             // A line that begins with a word is a heading line of text.
             {"range first", 2, "{} 0.5 15.0 TSAMP 295.5", "10.0", Shown::Xmin, 1, false,
              heading_range, heading_range},
             {"range step", 2, "10.0 {} 15.0 TSAMP 295.5", "0.5", Shown::Step, 1, false,
              heading_range, heading_range},
             {"range last", 2, "10.0 0.5 {} TSAMP 295.5", "15.0", Shown::Xmax, 1, false,
              heading_range, heading_range},
             {"TSAMP of the range line", 2, "10.0 0.5 15.0 TSAMP {}", "295.5", Shown::Tsample, 1,
              false, Not_Read, designed_word},
             {"intensity", 3, "{} 2 3 4 5 6 7 8 9 10 11", "1", Shown::Y},
             {"last intensity", 3, "1 2 3 4 5 6 7 8 9 10 {}", "11", Shown::Y, 11},
         }});
    // The BANK line of the free format: bank and points in columns 5 to 41, first value and
    // step in columns 47 to 90; each value here in a field of 16 columns.
    const std::string field(16, '@');
    // Called with plain values it gives the file's line, and with `field` in one place the slot's
    // text. Both come from the same columns, so they cannot drift apart.
    auto bank_line = [](const std::string& b, const std::string& n, const std::string& f,
                        const std::string& s) {
        // Right-adjusts in 16 columns; `field` is already 16 long and gets no padding. The
        // argument must not be longer, since the unsigned subtraction would wrap and the string
        // constructor would throw.
        auto col = [](const std::string& v) { return std::string(16 - v.size(), ' ') + v; };
        // The columns, counted from 1: the bank in 5 to 20, the points in 22 to 37, the first
        // value in 47 to 62 and the step in 64 to 79. The nine blanks put the first value at
        // column 47, where the second part of the line begins.
        return "BANK" + col(b) + " " + col(n) + std::string(9, ' ') + col(f) + " " + col(s);
    };
    // The line gives the count itself: 11 points from 10.0 by 0.5 end at 15.0. The first value may
    // therefore be -.5 or 1.E-3, which moves the points without changing how many intensities are
    // needed, and its slot needs no skip.
    layouts.push_back(
        {"free format, BANK line",
         "DEFAULT",
         0,
         true,
         0,
         "bank.dat",
         {bank_line("1", "11", "10.0", "0.5"), "1 2 3 4 5 6 7 8 9 10 11"},
         {
             {"bank number", 1, bank_line(field, "11", "10.0", "0.5"), "1", Shown::Nothing, 1,
              true},
             {"points", 1, bank_line("1", field, "10.0", "0.5"), "11", Shown::Npts, 1, true},
             {"first", 1, bank_line("1", "11", field, "0.5"), "10.0", Shown::Xmin},
             {"step", 1, bank_line("1", "11", "10.0", field), "0.5", Shown::Step, 1, false,
              range_slot, range_slot},
             {"intensity", 2, "1 2 3 4 {} 6 7 8 9 10 11", "5", Shown::Y, 5},
         }});

    // X,Y,sigma with the XYDATA heading.
    layouts.push_back(
        {"X,Y,sigma",
         "XYSIGMA",
         10,
         true,
         0,
         "points.xy",
         {"XYDATA", "TITLE xy test", "INTER 1.0 1.0 0 0.02", "TEMP 295.0", "heading 5", "heading 6",
          "10.00 100 10", "10.02 200 20", "10.04 300 30"},
         {
             {"INTER x multiplier",
              3,
              "INTER {} 1.0 0 0.02",
              "1.0",
              Shown::X,
              1,
              false,
              {.keeps = [](double v) { return v <= 0 ? 10.0 : 10.0 * v; }},
              {.keeps = [](double v) { return v <= 0 ? 10.0 : 10.0 * v; }}},
             {"INTER y multiplier",
              3,
              "INTER 1.0 {} 0 0.02",
              "1.0",
              Shown::Y,
              1,
              false,
              {.keeps = [](double v) { return v <= 0 ? 100.0 : 100.0 * v; }},
              {.keeps = [](double v) { return v <= 0 ? 100.0 : 100.0 * v; }}},
             {"INTER interpolation code", 3, "INTER 1.0 1.0 {} 0.02", "0", Shown::Nothing, 1, true},
             {"INTER interpolation step", 3, "INTER 1.0 1.0 0 {}", "0.02", Shown::Nothing},
             {"TEMP", 4, "TEMP {}", "295.0", Shown::Tsample, 1, false, designed_word},
             // The engine takes the lines after the heading up to the first that begins with two
             // numbers for more heading.
             {"position", 7, "{} 100 10", "10.00", Shown::X, 1, false, {}, designed_word},
             {"intensity",
              8,
              "10.02 {} 20",
              "200",
              Shown::Y,
              2,
              false,
              {},
              {.keeps = [](double v) { return v < 1e-5 ? 1e-5 : v; }}},
             {"standard deviation",
              9,
              "10.04 300 {}",
              "30",
              Shown::Var,
              3,
              false,
              {.keeps =
                   [](double v) {
                       // Squared in single precision, so the expected value carries the same
                       // rounding as a float product: 30 gives 900.
                       const float s2 = static_cast<float>(v) * static_cast<float>(v);
                       // The floor is on the square, not on the deviation. 0 gives a variance of
                       // 1, while 1.E-3 squares to about 1e-6, which is not below the limit and is
                       // kept. The other branch being a double, the result is a double in both
                       // cases.
                       return s2 < 1e-6f ? 1.0 : s2;
                   }},
              {.keeps =
                   [](double v) {
                       // The same product as on the module's side; the two readers differ only in
                       // the floor that follows.
                       const float s2 = static_cast<float>(v) * static_cast<float>(v);
                       // The engine's floor is ten times higher, so 1.E-3 parts the readers: its
                       // square of about 1e-6 becomes 1 here and is kept by the pattern module.
                       // The two functions cannot be merged.
                       return s2 < 1e-5f ? 1.0 : s2;
                   }}},
         }});
    // X,Y,sigma without heading: the engine takes TSAMP from its comment lines.
    layouts.push_back(
        {"X,Y,sigma, comments",
         "XYSIGMA",
         10,
         true,
         0,
         "comments.xy",
         {"xy comments", "comment TSAMP 12.5", "10.0 100 10", "10.1 200 20", "10.2 300 30"},
         {
             {"TSAMP of a comment", 2, "comment TSAMP {}", "12.5", Shown::Tsample, 1, false,
              Not_Read, designed_word},
             // A line of three numbers after the comments is the first point; one that begins
             // with a word is a comment (the engine's: decimal commas are refused as such).
             {"first position",
              3,
              "{} 100 10",
              "10.0",
              Shown::X,
              1,
              false,
              designed_word,
              {.skip = {"1,5", Word}}},
         }});
    // The pattern module's free format with a title line before its range.
    layouts.push_back({"free format, titled",
                       "DEFAULT",
                       0,
                       false,
                       0,
                       "titled.dat",
                       {"sample title TSAMP 4.5", "10.0 0.5 15.0", "1 2 3 4 5 6 7 8 9 10 11"},
                       {
                           {"TSAMP of a title line", 1, "sample title TSAMP {}", "4.5",
                            Shown::Tsample, 1, false, designed_word, Not_Read},
                       }});

    // GSAS banks.
    const std::string bank = "BANK 1 3 1 CONST 1000.0 2.0 0 0 STD";
    // Three cells of eight columns, each a counter number in two columns and a count in six. The
    // second cell, 2 counters and 200, has a variance of 200 / 2 = 100.
    const std::string std_record = " 1   100 2   200 1   300";
    // The CONST bank gives its range in hundredths of a degree: 1000.0 is kept as 10.0 and the
    // step 2.0 as 0.02.
    const Use by_hundred{.keeps = [](double v) { return v / 100.0; }};
    // NCHAN fixes the number of points, so the start of the range takes negative and small values
    // without a skip. For the step, -.5 is set apart on the engine's side only; the pattern module
    // is held to keeping -0.005. The counters and the count of the first cell are tested as
    // separate fields because one changes the variance and the other the intensity.
    layouts.push_back(
        {"GSAS STD",
         "GSAS",
         12,
         true,
         0,
         "std.gsa",
         {"gsas std", bank, std_record},
         {
             {"IBANK", 2, "BANK {} 3 1 CONST 1000.0 2.0 0 0 STD", "1", Shown::Nothing, 1, true},
             {"NCHAN", 2, "BANK 1 {} 1 CONST 1000.0 2.0 0 0 STD", "3", Shown::Npts, 1, true},
             {"NREC", 2, "BANK 1 3 {} CONST 1000.0 2.0 0 0 STD", "1", Shown::Nothing, 1, true},
             {"BCOEF 1", 2, "BANK 1 3 1 CONST {} 2.0 0 0 STD", "1000.0", Shown::Xmin, 1, false,
              by_hundred, by_hundred},
             {"BCOEF 2",
              2,
              "BANK 1 3 1 CONST 1000.0 {} 0 0 STD",
              "2.0",
              Shown::Step,
              1,
              false,
              {.keeps = [](double v) { return v / 100.0; }},
              {.keeps = [](double v) { return v / 100.0; }, .skip = {"-.5"}}},
             {"BCOEF 3", 2, "BANK 1 3 1 CONST 1000.0 2.0 {} 0 STD", "0", Shown::Nothing},
             {"BCOEF 4", 2, "BANK 1 3 1 CONST 1000.0 2.0 0 {} STD", "0", Shown::Nothing},
             {"counters", 3, "@@   100 2   200 1   300", " 1", Shown::Var, 1, true,
              per_counter(100), per_counter(100)},
             {"count",
              3,
              " 1@@@@@@ 2   200 1   300",
              "   100",
              Shown::Y,
              1,
              false,
              {},
              count_engine},
             {"last count",
              3,
              " 1   100 2   200 1@@@@@@",
              "   300",
              Shown::Y,
              3,
              false,
              {},
              count_engine},
         }});
    // Here each point has an intensity and a deviation of eight columns each, with no counters, so
    // the variance is the squared deviation: 10.0 gives 100. A word in either field ends the bank
    // for both readers, hence text_line on both sides. The BANK line's fields are tested with the
    // STD layout and not again here.
    layouts.push_back(
        {"GSAS ESD",
         "GSAS",
         12,
         true,
         0,
         "esd.gsa",
         {"gsas esd", "BANK 1 2 1 CONST 1000.0 2.0 0 0 ESD", "   100.0    10.0   200.0    20.0"},
         {
             {"intensity", 3, "@@@@@@@@    10.0   200.0    20.0", "100.0", Shown::Y, 1, false,
              text_line, text_line},
             {"deviation", 3, "   100.0@@@@@@@@   200.0    20.0", "10.0", Shown::Var, 1, false,
              squared, squared},
         }});
    // Positions in an ALT record are in 32nds: 32000 is kept as 1000 and 32064 as 1002, which
    // agrees with the bank's start of 1000.0 and step of 2.0.
    const Use by_32{.keeps = [](double v) { return v / 32.0; }};
    // A point takes 8, 7 and 5 columns: "   32000", " 4.0000" and "0.200". The last two touch with
    // no blank between them, so "4.00000.200" is two numbers and only the columns can part them. A
    // change of one width would move a digit into the neighbouring field.
    layouts.push_back(
        {"GSAS ALT",
         "GSAS",
         12,
         true,
         0,
         "alt.gsa",
         {"gsas alt", "BANK 1 2 1 CONST 1000.0 2.0 0 0 ALT",
          "   32000 4.00000.200   32064 4.00000.200"},
         {
             {"position",
              3,
              "@@@@@@@@ 4.00000.200   32064 4.00000.200",
              "32000",
              Shown::X,
              1,
              false,
              {.keeps = by_32.keeps, .skip = {Word}},
              {.keeps = by_32.keeps, .skip = {Word}}},
             {"intensity", 3, "   32000@@@@@@@0.200   32064 4.00000.200", "4.00000", Shown::Y},
             {"deviation", 3, "   32000 4.0000@@@@@   32064 4.00000.200", "0.200", Shown::Var, 1,
              false, squared, squared},
         }});
    // A time-of-flight bank of STD type has intensities of eight columns without counter numbers,
    // so the line that reads as counters and counts in the constant-wavelength file is two plain
    // values here. The engine again takes small counts as 1, which the module does not; a negative
    // job marks the pattern as time of flight.
    layouts.push_back({"GSAS STD time of flight",
                       "GSASTOF",
                       12,
                       true,
                       -1,
                       "tof.gsa",
                       {"gsas tof", "BANK 1 2 1 CONST 1000.0 2.0 0 0 STD", "  100.00  200.00"},
                       {
                           {"intensity",
                            3,
                            "@@@@@@@@  200.00",
                            "100.00",
                            Shown::Y,
                            1,
                            false,
                            text_line,
                            {.keeps = Count_Or_One, .skip = {Word}}},
                       }});

    // Socabim UXD: keyword values, blank-separated counts, separated two-column counts.
    layouts.push_back(
        {"UXD",
         "SOCABIM",
         9,
         true,
         0,
         "scan.uxd",
         {"; UXD test TSAMP 300", "_WL1=1.5406", "_WL2=1.5444", "_WLRATIO=0.5", "_START=10.0",
          "_STEPSIZE=0.02", "_STEPTIME=2.0", "_STEPCOUNT=6", "_COUNTS", "5 7 9", "11 13 15"},
         {
             {"TSAMP", 1, "; UXD test TSAMP {}", "300", Shown::Tsample, 1, false, Not_Read},
             {"_WL1", 2, "_WL1={}", "1.5406", Shown::Wavelength, 1, false, {}, Not_Read},
             {"_WL2", 3, "_WL2={}", "1.5444", Shown::Wavelength, 2, false, {}, Not_Read},
             {"_WLRATIO", 4, "_WLRATIO={}", "0.5", Shown::Wavelength, 3, false, {}, Not_Read},
             {"_START", 5, "_START={}", "10.0", Shown::Xmin},
             {"_STEPSIZE",
              6,
              "_STEPSIZE={}",
              "0.02",
              Shown::Step,
              1,
              false,
              {.skip = {"-.5"}},
              {.skip = {"-.5"}}},
             {"_STEPTIME", 7, "_STEPTIME={}", "2.0", Shown::Nothing},
             {"_STEPCOUNT", 8, "_STEPCOUNT={}", "6", Shown::Npts, 1, true},
             // The first data line chooses the separator; the next one is read by it.
             {"count", 11, "{} 13 15", "11", Shown::Y, 4, false, designed_word, designed_word},
             {"last count", 11, "11 13 {}", "15", Shown::Y, 6},
         }});
    // The angles are checked for their grammar only, as the points follow from _START and
    // _STEPSIZE. _STEPTIME matters here: the rate 7 at a step time of 2.0 is 14 counts for the
    // engine, while the pattern module keeps 7. The factor 2.0 in the engine's function is that
    // step time and must change with it.
    layouts.push_back(
        {"UXD two columns",
         "SOCABIM",
         9,
         true,
         0,
         "columns.uxd",
         {"_START=10.0", "_STEPSIZE=0.02", "_STEPTIME=2.0", "_2THETACPS", "10.00;5", "10.02;7"},
         {
             {"angle", 5, "{};5", "10.00", Shown::Nothing, 1, false, designed_word, designed_word},
             // Count rates: the engine takes counts, the rate times the step time.
             {"rate",
              6,
              "10.02;{}",
              "7",
              Shown::Y,
              2,
              false,
              designed_word,
              {.keeps = [](double v) { return 2.0 * v; }, .skip = {Word}}},
         }});

    // PANalytical and Philips exports.
    const Use list_field{.skip = {"1,5"}};
    // Used for the wavelengths and their ratio on the engine's side, where a word is excused. In
    // the JCAMP-DX layout the module has no such exception, so the same word in ALPHA1 counts
    // against the module and not against the engine.
    const Use listed_engine{.skip = {Word}};
    // With commas between the values, "1,5" is two numbers and not one with a decimal comma: as
    // the first angle it gives "Data angle range,1,5,10.4". The slots for the range and the data
    // lines skip it for that reason. The file states its size twice over, by 10.0 to 10.4 in steps
    // of 0.2 and by "No. of points,3", and holds three data lines to match.
    layouts.push_back({"Xcelerator CSV",
                       "PANALYTICAL",
                       13,
                       true,
                       0,
                       "scan.csv",
                       {"Title 1,csv test", "K-Alpha1 wavelength,1.5406",
                        "K-Alpha2 wavelength,1.5444", "Ratio K-Alpha2/K-Alpha1,0.5",
                        "Data angle range,10.0,10.4", "Scan step size,0.2", "No. of points,3",
                        "[Scan points]", "Angle,Intensity", "10.0,100", "10.2,200", "10.4,300"},
                       {
                           {"K-Alpha1", 2, "K-Alpha1 wavelength,{}", "1.5406", Shown::Wavelength, 1,
                            false, designed_word, listed_engine},
                           {"K-Alpha2", 3, "K-Alpha2 wavelength,{}", "1.5444", Shown::Wavelength, 2,
                            false, designed_word, listed_engine},
                           {"ratio", 4, "Ratio K-Alpha2/K-Alpha1,{}", "0.5", Shown::Wavelength, 3,
                            false, designed_word, listed_engine},
                           {"angle range first",
                            5,
                            "Data angle range,{},10.4",
                            "10.0",
                            Shown::Xmin,
                            1,
                            false,
                            {.skip = {"1,5", Word}},
                            list_field},
                           {"angle range last",
                            5,
                            "Data angle range,10.0,{}",
                            "10.4",
                            Shown::Xmax,
                            1,
                            false,
                            {.skip = {"1,5", Word}},
                            list_field},
                           {"step", 6, "Scan step size,{}", "0.2", Shown::Step, 1, false,
                            designed_word, designed_word},
                           {"points", 7, "No. of points,{}", "3", Shown::Npts, 1, true,
                            designed_word, designed_word},
                           {"angle",
                            10,
                            "{},100",
                            "10.0",
                            Shown::X,
                            1,
                            false,
                            {.skip = {"1,5", Word}},
                            {.skip = {"1,5", Word}}},
                           {"intensity",
                            11,
                            "10.2,{}",
                            "200",
                            Shown::Y,
                            2,
                            false,
                            {.skip = {"1,5", Word}},
                            {.skip = {"1,5", Word}}},
                           {"last intensity",
                            12,
                            "10.4,{}",
                            "300",
                            Shown::Y,
                            3,
                            false,
                            {.skip = {"1,5", Word}},
                            {.skip = {"1,5", Word}}},
                       }});
    // No line gives the number of points: it follows from the range, 10.0 to 10.1 by 0.02, which
    // are the six values after RawScan. Hence -.5 and 1.E-3 are set apart for the range and the
    // step: a first angle of -.5 would ask for 531 values. The intensity is a field of eight
    // columns that ends before its comma.
    layouts.push_back({"UDF",
                       "PANALYTICAL",
                       13,
                       true,
                       0,
                       "scan.udf",
                       {"SampleIdent,test sample ,/", "LabdaAlpha1,          1.54060,/",
                        "LabdaAlpha2,          1.54443,/", "RatioAlpha21,0.50000,/",
                        "DataAngleRange,10.0,10.1,/", "ScanStepSize,0.02,/", "RawScan",
                        "      10,      20,      30,      40,      50,      60"},
                       {
                           {"LabdaAlpha1", 2, "LabdaAlpha1,          {},/", "1.54060",
                            Shown::Wavelength, 1, false, designed_word, listed_engine},
                           {"LabdaAlpha2", 3, "LabdaAlpha2,          {},/", "1.54443",
                            Shown::Wavelength, 2, false, designed_word, listed_engine},
                           {"RatioAlpha21", 4, "RatioAlpha21,{},/", "0.50000", Shown::Wavelength, 3,
                            false, designed_word, listed_engine},
                           {"angle range first",
                            5,
                            "DataAngleRange,{},10.1,/",
                            "10.0",
                            Shown::Xmin,
                            1,
                            false,
                            {.skip = {"-.5", "1.E-3", "1,5", Word}},
                            {.skip = {"-.5", "1.E-3", "1,5", Word}}},
                           {"angle range last",
                            5,
                            "DataAngleRange,10.0,{},/",
                            "10.1",
                            Shown::Xmax,
                            1,
                            false,
                            {.skip = {"-.5", "1.E-3", "1,5", Word}},
                            {.skip = {"-.5", "1.E-3", "1,5", Word}}},
                           {"step",
                            6,
                            "ScanStepSize,{},/",
                            "0.02",
                            Shown::Step,
                            1,
                            false,
                            {.skip = {"-.5", "1.E-3", Word}},
                            {.skip = {"-.5", "1.E-3", Word}}},
                           {"intensity", 8, "@@@@@@@@,      20,      30,      40,      50,      60",
                            "10", Shown::Y},
                       }});
    // The heading tells the range in two ways that have to agree: 10.0 to 10.08 by 0.02, and five
    // points. The data line starts with a position in nine columns, followed by five intensities,
    // the first of them in twelve. The module's side has no exceptions at all in this layout, so a
    // word is an error there in each field, while the engine excuses it in the heading's numbers.
    layouts.push_back(
        {"JCAMP-DX",
         "PANALYTICAL",
         13,
         true,
         0,
         "scan.jcp",
         {"## TITLE= test scan", "##$WAVELENGTH ALPHA1= 1.5406", "##$WAVELENGTH ALPHA2= 1.5444",
          "##$INTENSITY RATIO ALPHA2/ALPHA1= 0.5", "## FIRSTX= 10.0", "## LASTX= 10.08",
          "## DELTAX= 0.02", "## NPOINTS= 5", "## XYDATA= X++<Y..Y>",
          "   10.000     100.000    101.000    102.000    103.000    104.000", "## END="},
         {
             {"ALPHA1",
              2,
              "##$WAVELENGTH ALPHA1= {}",
              "1.5406",
              Shown::Wavelength,
              1,
              false,
              {},
              listed_engine},
             {"ALPHA2",
              3,
              "##$WAVELENGTH ALPHA2= {}",
              "1.5444",
              Shown::Wavelength,
              2,
              false,
              {},
              listed_engine},
             {"ratio",
              4,
              "##$INTENSITY RATIO ALPHA2/ALPHA1= {}",
              "0.5",
              Shown::Wavelength,
              3,
              false,
              {},
              listed_engine},
             {"FIRSTX", 5, "## FIRSTX= {}", "10.0", Shown::Xmin, 1, false, {}, designed_word},
             {"LASTX", 6, "## LASTX= {}", "10.08", Shown::Xmax, 1, false, {}, designed_word},
             {"DELTAX",
              7,
              "## DELTAX= {}",
              "0.02",
              Shown::Step,
              1,
              false,
              {},
              {.skip = {"-.5", Word}}},
             {"NPOINTS", 8, "## NPOINTS= {}", "5", Shown::Npts, 1, true, {}, designed_word},
             {"position", 10, "@@@@@@@@@     100.000    101.000    102.000    103.000    104.000",
              "10.000", Shown::X},
             {"intensity", 10, "   10.000@@@@@@@@@@@@    101.000    102.000    103.000    104.000",
              "100.000", Shown::Y},
         }});
    // The file has no step: five intensities from 10.0 to 12.0 lie (12.0 - 10.0) / 4 = 0.5 apart.
    // An end of -.5 or 1.E-3 lies before the start and would make the step negative, so the
    // engine's side skips both. A start of -.5 still gives a positive step, 12.5 / 4 = 3.125, and
    // needs no skip.
    layouts.push_back(
        {"XRDML",
         "PANALYTICAL",
         13,
         true,
         0,
         "scan.xrdml",
         {"<?xml version=\"1.0\"?>", "<xrdMeasurements>",
          "<kAlpha1 unit=\"Angstrom\">1.5406</kAlpha1>",
          "<kAlpha2 unit=\"Angstrom\">1.5444</kAlpha2>", "<kBeta unit=\"Angstrom\">1.3922</kBeta>",
          "<ratioKAlpha2KAlpha1>0.5</ratioKAlpha2KAlpha1>",
          "<positions axis=\"2Theta\" unit=\"deg\">", "<startPosition>10.0</startPosition>",
          "<endPosition>12.0</endPosition>", "</positions>",
          "<intensities unit=\"counts\">5 6 7 8 9</intensities>", "</xrdMeasurements>"},
         {
             {"kAlpha1",
              3,
              "<kAlpha1 unit=\"Angstrom\">{}</kAlpha1>",
              "1.5406",
              Shown::Wavelength,
              1,
              false,
              {},
              Not_Read},
             {"kAlpha2",
              4,
              "<kAlpha2 unit=\"Angstrom\">{}</kAlpha2>",
              "1.5444",
              Shown::Wavelength,
              2,
              false,
              {},
              Not_Read},
             {"kBeta",
              5,
              "<kBeta unit=\"Angstrom\">{}</kBeta>",
              "1.3922",
              Shown::Wavelength,
              4,
              false,
              {},
              Not_Read},
             {"ratio",
              6,
              "<ratioKAlpha2KAlpha1>{}</ratioKAlpha2KAlpha1>",
              "0.5",
              Shown::Wavelength,
              3,
              false,
              {},
              Not_Read},
             {"start", 8, "<startPosition>{}</startPosition>", "10.0", Shown::Xmin},
             {"end",
              9,
              "<endPosition>{}</endPosition>",
              "12.0",
              Shown::Xmax,
              1,
              false,
              {},
              range_slot},
             {"intensity", 11, "<intensities unit=\"counts\">5 6 {} 8 9</intensities>", "7",
              Shown::Y, 3},
         }});

    // The numor layout of M3T and X52 (code 3): the pattern module reads fewer of its values.
    const std::string numor_values =
        "            1        2   10.000    4.000    5.000    6.000    7.000    8.000    0.100"
        "    9.000   11.000    4.200";
    // Gives the line of twelve values with value `k` (from 1 to 12) replaced by its field. The
    // copy matters, as the lambda refers to the shared line and is called once per slot.
    auto numor_value = [&](int k) {
        std::string t = numor_values;
        // Value 1 starts at offset 0 and value 2 at 13; from value 3 on, each starts nine columns
        // after the one before. The step, value 9, is at 23 + 9 * 6 = 77. A `k` past 12 would
        // start beyond the end of the line, where replace throws.
        const std::size_t at = k == 1 ? 0 : k == 2 ? 13 : 23 + 9 * static_cast<std::size_t>(k - 3);
        // From value 3 on, the field is eight of the nine columns. The column before it stays
        // blank, so a number that fills its field does not run into the one on its left.
        const std::size_t width = k == 1 ? 13 : k == 2 ? 9 : 8;
        t.replace(at, width, std::string(width, '@'));
        return t;
    };
    // Ten cells of ten columns, a counter number in two and a count in eight, for the "  10
    // points" of the line above them. Each cell has 2 counters and 200, so the variance is 100.
    // The slots cut this string at columns 2 and 10 and rely on those widths.
    const std::string pairs =
        " 2     200 2     200 2     200 2     200 2     200 2     200 2     200 2     200 2     200"
        " 2     200";
    // The start, the step and the temperature are values 3, 9 and 12 of the long line. The values
    // marked Not_Read for the module are still read by the engine, so a damaged number there is an
    // error for one reader only. The two integers of the third line take a word on the module's
    // side but not on the engine's.
    layouts.push_back(
        {"numor (M3T)",
         "M3T",
         3,
         true,
         0,
         "numor.dat",
         {"    1", " sample name       D1B 1987 title", "1 5678", numor_values, "  10 points",
          pairs, "         7"},
         {
             {"Nset", 1, "@@@@@", "    1", Shown::Nothing, 1, true, Not_Read},
             {"first integer", 3, "{} 5678", "1", Shown::Nothing, 1, true, designed_word},
             {"numor", 3, "1 {}", "5678", Shown::Nothing, 1, true, designed_word},
             {"monitor", 4, numor_value(1), "1", Shown::Nothing},
             {"value 2", 4, numor_value(2), "2", Shown::Nothing, 1, false, Not_Read},
             {"start", 4, numor_value(3), "10.000", Shown::Xmin},
             {"value 4", 4, numor_value(4), "4.000", Shown::Nothing, 1, false, Not_Read},
             {"value 8", 4, numor_value(8), "8.000", Shown::Nothing, 1, false, Not_Read},
             {"step", 4, numor_value(9), "0.100", Shown::Step, 1, false, {}, {.skip = {"-.5"}}},
             {"value 10", 4, numor_value(10), "9.000", Shown::Nothing},
             {"value 11", 4, numor_value(11), "11.000", Shown::Nothing},
             {"temperature", 4, numor_value(12), "4.200", Shown::Tsample},
             {"points", 5, "@@@@ points", "  10", Shown::Npts, 1, true},
             {"counters", 6, "@@" + pairs.substr(2), " 2", Shown::Var, 1, true, per_counter(200),
              per_counter(200)},
             {"count",
              6,
              " 2@@@@@@@@" + pairs.substr(10),
              "     200",
              Shown::Y,
              1,
              false,
              {},
              count_engine},
             {"bank", 7, "@@@@@@@@@@", "         7", Shown::Nothing, 1, true, Not_Read},
         }});

    // B73 (code 5): a header line of six values, the range, intensities, deviations.
    const std::string monitors = "5 295.0 290.0 0 100000 50000";
    // Without deviations the variances are the counts times the ratio of the monitors, when
    // both exceed 1.
    const Use first_monitor{
        .keeps = [](double v) { return v > 1.0 ? 100.0 * v / 50000.0 : 100.0; }};
    // The mirror of the function above, with the other monitor held at 100000: the file's 50000
    // gives 100 * 100000 / 50000 = 200, as the first function does for 100000. At 1 or below the
    // ratio is dropped and the variance is the count, 100, which also keeps 0 from being a
    // divisor.
    const Use second_monitor{
        .keeps = [](double v) { return v > 1.0 ? 100.0 * 100000.0 / v : 100.0; }};
    // The sigma switch is 0, so the file ends after the intensities and the variances come from
    // the monitors. The five points are given by the header and again by 10.0 to 10.4 by 0.1,
    // which is why the range's valid forms are set apart.
    layouts.push_back(
        {"B73",
         "B73",
         5,
         true,
         0,
         "b73.dat",
         {"b73 title", "line two", "line three", "! comment", monitors, "10.0 0.1 10.4",
          "100 200 300 400 500"},
         {
             {"points", 5, "{} 295.0 290.0 0 100000 50000", "5", Shown::Npts, 1, true},
             {"sample temperature", 5, "5 {} 290.0 0 100000 50000", "295.0", Shown::Tsample},
             {"set temperature", 5, "5 295.0 {} 0 100000 50000", "290.0", Shown::Nothing},
             {"sigma switch", 5, "5 295.0 290.0 {} 100000 50000", "0", Shown::Nothing, 1, true},
             {"first monitor", 5, "5 295.0 290.0 0 {} 50000", "100000", Shown::Var, 1, false,
              first_monitor, first_monitor},
             {"second monitor", 5, "5 295.0 290.0 0 100000 {}", "50000", Shown::Var, 1, false,
              second_monitor, second_monitor},
             {"range first", 6, "{} 0.1 10.4", "10.0", Shown::Xmin, 1, false, range_slot,
              range_slot},
             {"range step", 6, "10.0 {} 10.4", "0.1", Shown::Step, 1, false, range_slot,
              range_slot},
             {"range last", 6, "10.0 0.1 {}", "10.4", Shown::Xmax, 1, false, range_slot,
              range_slot},
             {"intensity", 7, "100 {} 300 400 500", "200", Shown::Y, 2},
         }});
    // Both readers share one floor in this format, unlike for X,Y,sigma, where the engine's is
    // higher. A deviation of 30 gives 900, and 0 gives 1.
    const Use sigma_var{.keeps = [](double v) {
        const float s2 = static_cast<float>(v) * static_cast<float>(v);
        // The comparison is between floats, so the limit is rounded in the same way as the square;
        // 1.E-3 comes out just above it and is kept.
        return s2 < 1e-6f ? 1.0 : s2;
    }};
    // The same file with the switch at 1, which calls for the line of deviations. It has one slot,
    // for what the switch adds; the monitors no longer decide the variance.
    layouts.push_back(
        {"B73 with deviations",
         "B73",
         5,
         true,
         0,
         "b73s.dat",
         {"b73 title", "line two", "line three", "5 295.0 290.0 1 100000 50000", "10.0 0.1 10.4",
          "100 200 300 400 500", "10 20 30 40 50"},
         {
             {"deviation", 7, "10 20 {} 40 50", "30", Shown::Var, 3, false, sigma_var, sigma_var},
         }});

    // DMC and HRPT (code 8): two heading lines, the range, blocks of ten values of 8 columns.
    auto block_line = [](const std::string& value, int k) {
        // `k` counts from 0 while a slot's point counts from 1, so block_line(field, 1) is tested
        // as point 2. `value` has to be eight columns wide, or the values after it leave their
        // columns.
        std::string line;
        for (int j = 0; j < 10; ++j) line += j == k ? value : "     " + std::string("100");
        return line;
    };
    // The same block with 10 as the filler, for the deviations.
    auto sigma_line = [](const std::string& value, int k) {
        std::string line;
        for (int j = 0; j < 10; ++j) line += j == k ? value : std::string("      10");
        return line;
    };
    // 10.0 to 19.5 by 0.5 are 20 points, so two lines of ten intensities are followed by two of
    // deviations. The tested deviation is the last cell of the last line, point 10 + 10 = 20,
    // which a reader reaches only if it has counted both blocks rightly.
    layouts.push_back(
        {"DMC",
         "DMC",
         8,
         true,
         0,
         "dmc.dat",
         {"dmc title TSAMP 1.5", "second line", "10.0 0.5 19.5", block_line("     100", 0),
          block_line("     100", 0), sigma_line("      10", 0), sigma_line("      10", 0)},
         {
             {"TSAMP", 1, "dmc title TSAMP {}", "1.5", Shown::Tsample, 1, false, Not_Read},
             {"range first", 3, "{} 0.5 19.5", "10.0", Shown::Xmin, 1, false, range_slot,
              range_slot},
             {"range step", 3, "10.0 {} 19.5", "0.5", Shown::Step, 1, false, range_slot,
              range_slot},
             {"range last", 3, "10.0 0.5 {}", "19.5", Shown::Xmax, 1, false, range_slot,
              range_slot},
             {"intensity", 4, block_line("@@@@@@@@", 1), "     100", Shown::Y, 2},
             {"deviation", 7, sigma_line("@@@@@@@@", 9), "      10", Shown::Var, 20, false, squared,
              squared},
         }});

    // NLS (code 4): the range after comments, then lines of intensities and of deviations; a
    // deviation below 1e-5 is 1 from the second point on.
    const Use nls_var{.keeps = [](double v) {
        // The floor is on the deviation before squaring, not on the square as for X,Y,sigma: 1.E-3
        // is above 1e-5 and gives about 1e-6, while -.5 is below it and gives 1, not 0.25.
        const float s = static_cast<float>(v) < 1e-5f ? 1.0f : static_cast<float>(v);
        // The cast widens the first factor, so the product is formed in double from a value
        // already rounded to float.
        return static_cast<double>(s) * s;
    }};
    // The tested deviation is the second one because the floor holds only from the second point
    // on; a slot for the first would need another function. A word in place of the first intensity
    // is excused for the engine alone.
    layouts.push_back({"NLS",
                       "NLS",
                       4,
                       true,
                       0,
                       "nls.dat",
                       {"! nls test", "10.0 0.1 10.4", "    100.    200.    300.    400.    500.",
                        "     10.     20.     30.     40.     50."},
                       {
                           {"range first", 2, "{} 0.1 10.4", "10.0", Shown::Xmin, 1, false,
                            range_slot, range_slot},
                           {"range step", 2, "10.0 {} 10.4", "0.1", Shown::Step, 1, false,
                            range_slot, range_slot},
                           {"range last", 2, "10.0 0.1 {}", "10.4", Shown::Xmax, 1, false,
                            range_slot, range_slot},
                           {"intensity",
                            3,
                            "@@@@@@@@    200.    300.    400.    500.",
                            "    100.",
                            Shown::Y,
                            1,
                            false,
                            {},
                            text_line},
                           {"deviation", 4, "     10.@@@@@@@@     30.     40.     50.", "     20.",
                            Shown::Var, 2, false, nls_var, nls_var},
                       }});

    // The summed detectors with title (K7R, code 6) and without (old K7R, code 1).
    const std::string k7r_pairs =
        " 1   100 1   100 1   100 1   100 1   100 1   100 1   100 1   "
        "100 1   100 1   100";
    // The first monitor scales the variance and the second divides it. With the second at 1000, a
    // first monitor of 2000 gives 100 * 2000 / 1000 = 200.
    const Use per_monitor{.keeps = [](double v) { return 100.0 * v / 1000.0; }};
    // With the first monitor at 2000, a second of 1000 gives 200 again, and one below 1, zero
    // included, leaves the plain count of 100. The limit is below 1 here, where the B73 functions
    // ask for more than 1.
    const Use by_monitor{.keeps = [](double v) { return v < 1.0 ? 100.0 : 100.0 * 2000.0 / v; }};
    // The counters are tested against 200 and not 100, because the monitors have already doubled
    // the variance of the first point: one counter gives 200, two give 100. The heading has a
    // start and a step but no last value and no point count, so only the step's -.5 is set apart
    // and the start has no skip.
    layouts.push_back(
        {"K7R",
         "K7R",
         6,
         true,
         0,
         "k7r.dat",
         {"k7r title TSAMP 4.5", "                   0.100", "  10.000", "    2000    1000",
          k7r_pairs, k7r_pairs, " 1 -1000" + k7r_pairs.substr(8)},
         {
             {"TSAMP", 1, "k7r title TSAMP {}", "4.5", Shown::Tsample, 1, false, Not_Read},
             {"step",
              2,
              std::string(16, ' ') + "@@@@@@@@",
              "   0.100",
              Shown::Step,
              1,
              false,
              {.skip = {"-.5"}},
              {.skip = {"-.5"}}},
             {"start", 3, "@@@@@@@@", "  10.000", Shown::Xmin},
             {"first monitor", 4, "@@@@@@@@    1000", "    2000", Shown::Var, 1, false, per_monitor,
              per_monitor},
             {"second monitor", 4, "    2000@@@@@@@@", "    1000", Shown::Var, 1, false, by_monitor,
              by_monitor},
             {"counters", 5, "@@" + k7r_pairs.substr(2), " 1", Shown::Var, 1, true,
              per_counter(200), per_counter(200)},
             {"count",
              5,
              " 1@@@@@@" + k7r_pairs.substr(8),
              "   100",
              Shown::Y,
              1,
              false,
              {},
              count_engine},
         }});
    // One range line and ten cells, for 10.0 to 10.9 by 0.1. There are no monitors, so the
    // counters divide the plain count of 100. The count slot takes the second cell, whose six
    // columns follow the first ten of the line.
    layouts.push_back({"old K7R",
                       "K7ROLD",
                       1,
                       true,
                       0,
                       "old.dat",
                       {"10.0 0.1 10.9", k7r_pairs},
                       {
                           {"range first", 1, "{} 0.1 10.9", "10.0", Shown::Xmin, 1, false,
                            range_slot, range_slot},
                           {"range step", 1, "10.0 {} 10.9", "0.1", Shown::Step, 1, false,
                            range_slot, range_slot},
                           {"range last", 1, "10.0 0.1 {}", "10.9", Shown::Xmax, 1, false,
                            range_slot, range_slot},
                           {"counters", 2, "@@" + k7r_pairs.substr(2), " 1", Shown::Var, 1, true,
                            per_counter(100), per_counter(100)},
                           {"count",
                            2,
                            " 1   100 1@@@@@@" + k7r_pairs.substr(16),
                            "   100",
                            Shown::Y,
                            2,
                            false,
                            {},
                            count_engine},
                       }});

    // Variable counting time (code 11): pairs of a time and a count, normalised to the mean time.
    const std::string times = "     1       100     2       200     1       100     2       200";
    // Four pairs of a time in six columns and a count in ten. The mean time is (1 + 2 + 1 + 2) / 4
    // = 1.5, so the first count of 100 over time 1 is kept as 150. A changed first time moves the
    // mean as well: with 2 it is (2 + 5) / 4 = 1.75, and the intensity 100 * 1.75 / 2 = 87.5. The
    // 5 is the sum of the other three times.
    layouts.push_back(
        {"variable time",
         "TIMEVARIABLE",
         11,
         true,
         0,
         "time.dat",
         {"variable time TSAMP 10.0", "h2", "h3", "h4", "10.0 0.1 10.3", times},
         {
             {"TSAMP", 1, "variable time TSAMP {}", "10.0", Shown::Tsample, 1, false, Not_Read},
             {"range first", 5, "{} 0.1 10.3", "10.0", Shown::Xmin, 1, false, range_slot,
              range_slot},
             {"range step", 5, "10.0 {} 10.3", "0.1", Shown::Step, 1, false, range_slot,
              range_slot},
             {"range last", 5, "10.0 0.1 {}", "10.3", Shown::Xmax, 1, false, range_slot,
              range_slot},
             {"time",
              6,
              "@@@@@@" + times.substr(6),
              "     1",
              Shown::Y,
              1,
              false,
              {.keeps = [](double v) { return 100.0 * ((v + 5.0) / 4.0) / v; }, .skip = {"-.5"}},
              {.keeps = [](double v) { return 100.0 * ((v + 5.0) / 4.0) / v; },
               .skip = {"-.5", Word}}},
             {"count",
              6,
              "     1@@@@@@@@@@" + times.substr(16),
              "       100",
              Shown::Y,
              1,
              false,
              {.keeps = [](double v) { return 1.5 * v; }},
              {.keeps = [](double v) { return 1.5 * v; }}},
         }});

    // Multi-bank time-of-flight files (ISIS; code 14): the heading's keywords, then a point a
    // line. The pattern module reads them as a file of several patterns.
    const Use by_fac{.keeps = [](double v) { return 2.0 * v; }};
    // The 2.0 is the first intensity of `bank_points`, which fac_y multiplies. Unlike the module,
    // the engine raises a product below 1e-5 to that limit: a factor of 0 gives 1e-5 here and 0
    // there.
    const Use by_fac_y{.keeps = [](double v) { return 2.0 * v < 1e-5 ? 1e-5 : 2.0 * v; }};
    // One bank of three points, each a position, an intensity and a deviation. The functions and
    // slots of the multi-bank layouts take their numbers from these lines, so a change here
    // reaches them too.
    const std::vector<std::string> bank_points = {"BANK 1 3", "1000.0 2.0 0.5", "1010.0 3.0 0.5",
                                                  "1020.0 4.0 0.5"};
    auto with_points = [&](std::vector<std::string> heading) {
        heading.insert(heading.end(), bank_points.begin(), bank_points.end());
        return heading;
    };
    // The heading and the points share one file, so the slot for each column takes a different
    // point: the position from the first, the intensity from the second and the deviation from the
    // third.
    layouts.push_back(
        {"multi-bank",
         "ISIS",
         14,
         true,
         -1,
         "banks.dat",
         with_points({"ISIS test file T=295.0K", "Instrument: HRPD", "Run number : HRPD54321",
                      "fac_y 1.0"}),
         {
             {"T= of the title", 1, "ISIS test file T={}K", "295.0", Shown::Tsample, 1, false,
              Not_Read, designed_word},
             {"run number", 3, "Run number : HRPD{}", "54321", Shown::Nothing, 1, true, Not_Read},
             // Every count would be negative: no count above zero to refine.
             {"fac_y",
              4,
              "fac_y {}",
              "1.0",
              Shown::Y,
              1,
              false,
              {.keeps = by_fac.keeps, .skip = {Word}},
              {.keeps = by_fac_y.keeps, .skip = {"-.5"}}},
             // The engine's reader of free-format lines stops at a line of text.
             {"position", 6, "{} 2.0 0.5", "1000.0", Shown::X, 1, false, {}, designed_word},
             {"intensity",
              7,
              "1010.0 {} 0.5",
              "3.0",
              Shown::Y,
              2,
              false,
              {},
              {.keeps = [](double v) { return v < 1e-5 ? 1e-5 : v; }}},
             {"deviation",
              8,
              "1020.0 4.0 {}",
              "0.5",
              Shown::Var,
              3,
              false,
              {.keeps =
                   [](double v) {
                       // Squared as a float, like the other deviations: 0.5 gives 0.25.
                       const float s2 = static_cast<float>(v) * static_cast<float>(v);
                       // The module's floor is much higher in this format: 0.5 gives 0.25 and is
                       // kept, but 0.3 gives about 0.09 and becomes 1.
                       return s2 < 0.1f ? 1.0 : s2;
                   }},
              {.keeps =
                   [](double v) {
                       const float s2 = static_cast<float>(v) * static_cast<float>(v);
                       // The engine keeps its floor of 1e-5, so a deviation of 0.3 stays at about
                       // 0.09 where the module takes 1.
                       return s2 < 1e-5f ? 1.0 : s2;
                   }}},
         }});
    // One slot only, for the other way to give the temperature; the bank is there so that the file
    // can be read to its end. A word after TEMP2 is not excused, as it is after TSAMP in the next
    // layout.
    layouts.push_back({"multi-bank, TEMP2",
                       "",
                       14,
                       true,
                       -1,
                       "temp2.dat",
                       with_points({"ISIS test file", "TEMP2 290.0"}),
                       {{"TEMP2", 2, "TEMP2 {}", "290.0", Shown::Tsample}}});
    // Here the keyword stands on a line of its own in the heading, and a word after it is excused
    // like after TSAMP in the other formats.
    layouts.push_back(
        {"multi-bank, TSAMP",
         "",
         14,
         true,
         -1,
         "tsamp.dat",
         with_points({"ISIS test file", "TSAMP 12.5"}),
         {{"TSAMP", 2, "TSAMP {}", "12.5", Shown::Tsample, 1, false, {}, designed_word}}});

    // Formats the engine alone reads: the dated layout of 400 cells (code 2), triplets of
    // position, intensity and deviation (code 7), dated synchrotron scans (code -4).
    std::vector<std::string> cells = {"12-MAR-87 day", "title one", "5 1234", "title two",
                                      "title three"};
    // `first` fills the seven columns at the start of the line and each count takes six more.
    // Called with an empty first part it gives the tail of a line, which the count slot uses.
    auto cell_line = [](const std::string& first, int counts) {
        std::string line = first;
        for (int k = 0; k < counts; ++k) line += "   100";
        return line;
    };
    // The sixth line: the starting angle and the first ten counts.
    cells.push_back(cell_line("  5.500", 10));
    for (int line = 7; line <= 45; ++line) cells.push_back(cell_line("  100.0", 9) + "     0");
    layouts.push_back(
        {"dated cells",
         "",
         2,
         true,
         0,
         "cells.dat",
         cells,
         {
             {"IO", 3, "{} 1234", "5", Shown::Nothing, 1, true},
             {"numor", 3, "5 {}", "1234", Shown::Tsample, 1, true},
             {"starting angle",
              6,
              cell_line("@@@@@@@", 10),
              "  5.500",
              Shown::Xmin,
              1,
              false,
              {},
              {.keeps = [](double v) { return 2.0 * v; }}},
             {"count", 6, "  5.500   100@@@@@@" + cell_line("", 8), "   100", Shown::Y, 2},
             {"first count of a line", 7, cell_line("@@@@@@@", 9) + "     0", "  100.0", Shown::Y,
              11},
         }});
    // Two triplets on one line, in fields of 7, 8 and 5 columns with a blank before the second and
    // the third. The variance is half the square of the deviation, so 10.0 gives 50 and not the
    // 100 of the other formats.
    layouts.push_back(
        {"triplets",
         "",
         7,
         true,
         0,
         "triplets.dat",
         {"    2   300 triplet file", "  10.00    100.0  10.0  10.05    200.0  20.0"},
         {
             {"points", 1, "@@@@@   300 triplet file", "    2", Shown::Npts, 1, true},
             {"temperature", 1, "    2 @@@@@ triplet file", "  300", Shown::Tsample},
             {"position",
              2,
              "@@@@@@@    100.0  10.0  10.05    200.0  20.0",
              "  10.00",
              Shown::X,
              1,
              false,
              {},
              {.skip = {Word}}},
             {"intensity", 2, "  10.00 @@@@@@@@  10.0  10.05    200.0  20.0", "   100.0", Shown::Y},
             {"deviation",
              2,
              "  10.00    100.0 @@@@@  10.05    200.0  20.0",
              " 10.0",
              Shown::Var,
              1,
              false,
              {},
              {.keeps = [](double v) { return 0.5 * v * v; }}},
         }});
    // One scan of three points: N counts over time T and monitor M, normalised to M0 and
    // corrected for the counters' dead time.
    auto scan_intensity = [](double n, double t, double m, double m0) {
        // The rate `r` is corrected by a factor that shrinks as the rate grows. 1000 counts in
        // time 1 give f = 0.9975379 and, with equal monitors, an intensity of about 1002.47.
        const double r = n / t, f = 1.0 - 2.4621e-06 * r;
        // Scaled by the reference monitor over the point's own: doubling `m0` doubles the
        // intensity, and doubling `m` halves it.
        const double y = (r / f) * m0 / m;
        // Tests the magnitude, so a zero count gives 1, while a clearly negative intensity is kept
        // as it is.
        return std::fabs(y) < 0.01 ? 1.0 : y;
    };
    // Six fields of eight columns. The first three are the range, 10.00 to 10.20 by 0.10, for the
    // three point lines of the file; the fourth is the counting time.
    const std::string scan = "   10.00    0.10   10.20    1.00    0.00    0.00";
    // The counts end in column 31 and the monitor in column 39. The slots below rebuild this line
    // from 24 blanks and two fields of seven columns, so the blanks here have to stay as they are.
    const std::string point = "                           1000    1000";
    // `k` counts from 0 here, unlike in numor_value: 0 is the first angle and 3 the counting time.
    auto scan_field = [&](int k) {
        std::string t = scan;
        t.replace(8 * static_cast<std::size_t>(k), 8, std::string(8, '@'));
        return t;
    };
    // Each function puts the tested value in its own place among the arguments and the file's
    // numbers in the others, so a change to the scan or point lines has to be made there too. A
    // counting time of 1.E-3 would mean a rate of 1,000,000 and a correction factor of 1 - 2.4621,
    // below zero, so the valid forms are skipped there.
    layouts.push_back(
        {"synchrotron scans",
         "",
         -4,
         true,
         0,
         "scans.dat",
         {"OCT85 one scan of a test sample", "       1    1000         0", scan, point, point,
          point},
         {
             {"scans", 2, "@@@@@@@@    1000         0", "       1", Shown::Nothing, 1, true},
             {"reference monitor",
              2,
              "       1@@@@@@@@         0",
              "    1000",
              Shown::Y,
              1,
              false,
              {},
              {.keeps = [scan_intensity](double v) { return scan_intensity(1000, 1, 1000, v); },
               .skip = {"-.5"}}},
             {"first angle", 3, scan_field(0), "   10.00", Shown::Xmin, 1, false, {}, range_slot},
             {"counting time",
              3,
              scan_field(3),
              "    1.00",
              Shown::Y,
              1,
              false,
              {},
              {.keeps = [scan_intensity](double v) { return scan_intensity(1000, v, 1000, 1000); },
               .skip = Valid_Plain}},
             {"counts",
              4,
              std::string(24, ' ') + "@@@@@@@    1000",
              "   1000",
              Shown::Y,
              1,
              false,
              {},
              {.keeps = [scan_intensity](double v) { return scan_intensity(v, 1, 1000, 1000); },
               .skip = {"-.5"}}},
             {"monitor",
              4,
              std::string(24, ' ') + "   1000 @@@@@@@",
              "   1000",
              Shown::Y,
              1,
              false,
              {},
              {.keeps = [scan_intensity](double v) { return scan_intensity(1000, 1, v, 1000); }}},
         }});
    return layouts;
}

// Calls `read(layout, lines)` for each layout of `format` with a word in its field `what`;
// returns whether there is such a field.
template <class Read>
bool With_Word_In(const std::string& format, const std::string& what, Read read) {
    // Stays false when no layout or field has the names asked for. A caller has to check the
    // result, or a misspelt name would pass as a test that ran nothing.
    bool found = false;
    // The table returned by value lives until the loop ends, so the references to its layouts and
    // slots hold while `read` runs. A `read` that keeps its arguments for later has to copy them.
    for (const Pattern_Layout& layout : Layouts()) {
        if (layout.format != format) continue;
        for (const Number_Slot& s : layout.slots) {
            if (s.what != what) continue;
            // A fresh copy for each field, so the word stands in one place only and the layout
            // handed on beside it still has its undamaged lines.
            std::vector<std::string> lines = layout.lines;
            // Replaces the whole line by the slot's text with the word in its field; slot lines
            // count from 1 and the vector from 0.
            lines[static_cast<std::size_t>(s.line - 1)] = number_fields::Written(s.text, Word);
            // Whatever `read` returns is dropped, so it has to make its own checks.
            read(layout, lines);
            found = true;
        }
    }
    return found;
}

}  // namespace pattern_layouts
