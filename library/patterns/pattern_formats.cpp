// The table of pattern file formats and the choice of a format by mode, instrument code or
// file extension.
#include "patterns/pattern_formats.h"

#include <algorithm>
#include <string>
#include <vector>

#include "numerics/strings_core.h"
#include "patterns/pattern_reading.h"

namespace quarnel {

namespace {

using Names = const std::string_view[];
using Codes = const int[];

// The table's rows hold spans over these arrays, so the arrays need static storage. Has_Mode
// compares a mode exactly as given, so an entry in lower case would not match the upper-case modes
// that callers pass.
constexpr Names Free_Modes = {"DEFAULT", "FREEFORMAT"};
constexpr Names Free_Extensions = {".SIM"};
constexpr Codes Free_Codes = {0};
constexpr Names K7R_Old_Modes = {"K7ROLD", "P6VOLD", "OLDK7R", "OLDP6V"};
constexpr Codes K7R_Old_Codes = {1};
constexpr Codes Dated_Cells_Codes = {2};
constexpr Names M3T_Modes = {"M3T", "X52"};
constexpr Codes M3T_Codes = {3};
constexpr Names NLS_Modes = {"NLS"};
constexpr Codes NLS_Codes = {4};
// Codes are compared with their sign: 4 and -4 lead to different rows, while 11 and -11 stand in
// one list and lead to the same row.
constexpr Codes Synchrotron_Codes = {-4};
constexpr Names B73_Modes = {"B73"};
constexpr Codes B73_Codes = {5};
constexpr Names K7R_Modes = {"K7R", "P6V", "5K9", "B76"};
constexpr Codes K7R_Codes = {6};
constexpr Codes Triplet_Codes = {7};
constexpr Names DMC_Modes = {"DMC", "HRPT"};
constexpr Codes DMC_Codes = {8};
constexpr Names UXD_Modes = {"SOCABIM"};
constexpr Names UXD_Extensions = {".UXD"};
constexpr Codes UXD_Codes = {9};
constexpr Names XYSigma_Modes = {"XYSIGMA"};
constexpr Names XYSigma_Extensions = {".XY", ".XYS", ".XYE"};
constexpr Codes XYSigma_Codes = {10};
constexpr Names Time_Variable_Modes = {"TIMEVARIABLE"};
constexpr Codes Time_Variable_Codes = {11, -11};
constexpr Names GSAS_Modes = {"GSAS"};
constexpr Codes GSAS_Codes = {12};
constexpr Names GSAS_TOF_Modes = {"GSASTOF"};
constexpr Names Panalytical_Modes = {"PANALYTICAL"};
constexpr Codes Panalytical_Codes = {13};
// Format_By_Code compares these spellings exactly, so ".cSv" is not found with code 13, though a
// choice by mode or by extension alone takes it. The first entry is also the one that
// Extensions_Of_Mode shows.
constexpr Names CSV_Extensions = {".csv", ".CSV", ".Csv", ".CSv"};
constexpr Names UDF_Extensions = {".udf", ".UDF", ".Udf", ".UDf"};
constexpr Names JCAMP_Extensions = {".jcp", ".JCP", ".Jcp", ".JCp"};
// With its dot this extension is six characters, just the length that Mode_Extension keeps; a
// longer one could not match there.
constexpr Names XRDML_Extensions = {".XRDML", ".xrdml", ".Xrdml", ".XRdml",
                                    ".XRDml", ".XRDMl", ".xrdML"};
constexpr Names Banks_Modes = {"ISIS"};
constexpr Codes Banks_Codes = {14, -14};
constexpr Names Data_File_Search = {".dat", ".uxd", ".acq", ".csv", ".udf", ".jcp", ".xrdml"};

using enum Pattern_Labels;

// Row order matters: where rows share a mode or a code, a lookup without an extension gives the
// first, so PANALYTICAL or 13 alone gives the CSV row. Elsewhere position means nothing, and 11
// stands after 13. A field left out keeps its default, so a row without Modes is never found by
// mode. A second row with an existing mode or code makes every lookup of it that brings a file
// name or an extension depend on the extension.
const Pattern_Format Formats[] = {
    {.Modes = Free_Modes,
     .Extensions = Free_Extensions,
     .Instrument_Codes = Free_Codes,
     .Reader = Read_Free_Pattern,
     .Label = "  0  - ",
     .Data_Kind = "unknown",
     .Labels = Free_Format},
    {.Modes = K7R_Old_Modes,
     .Instrument_Codes = K7R_Old_Codes,
     .Reader = Read_Pattern_K7R_Old,
     .Label = "  1  - ",
     .Data_Kind = "neutrons_cw",
     .Constant_Step = true},
    {.Instrument_Codes = Dated_Cells_Codes, .Reader = Read_Dated_Cells_Pattern},
    {.Modes = M3T_Modes,
     .Instrument_Codes = M3T_Codes,
     .Reader = Read_M3T_Pattern,
     .Label = "  3  - ",
     .Data_Kind = "neutrons_cw",
     .Constant_Step = true},
    {.Modes = NLS_Modes,
     .Instrument_Codes = NLS_Codes,
     .Reader = Read_NLS_Pattern,
     .Label = "  4  - ",
     .Data_Kind = "xrays_cw",
     .Constant_Step = true},
    {.Instrument_Codes = Synchrotron_Codes, .Reader = Read_Synchrotron_Scan_Pattern},
    {.Modes = B73_Modes,
     .Instrument_Codes = B73_Codes,
     .Reader = Read_B73_Pattern,
     .Label = "  5  - ",
     .Data_Kind = "neutrons_cw",
     .Constant_Step = true},
    {.Modes = K7R_Modes,
     .Instrument_Codes = K7R_Codes,
     .Reader = Read_Pattern_K7R,
     .Label = "  6  - ",
     .Data_Kind = "neutrons_cw",
     .Constant_Step = true},
    {.Instrument_Codes = Triplet_Codes, .Reader = Read_Triplet_Pattern},
    {.Modes = DMC_Modes,
     .Instrument_Codes = DMC_Codes,
     .Reader = Read_DMC_Pattern,
     .Label = "  8  - ",
     .Data_Kind = "neutrons_cw",
     .Constant_Step = true},
    {.Modes = UXD_Modes,
     .Extensions = UXD_Extensions,
     .Instrument_Codes = UXD_Codes,
     .Reader = Read_UXD_Pattern,
     .Label = "  9  - ",
     .Data_Kind = "xrays_cw",
     .Constant_Step = true},
    {.Modes = XYSigma_Modes,
     .Extensions = XYSigma_Extensions,
     .Instrument_Codes = XYSigma_Codes,
     .Reader = Read_XYSigma_Pattern,
     .Label = " 10  - ",
     .Data_Kind = "unknown",
     .Labels = XYSigma},
    {.Modes = GSAS_Modes,
     .Instrument_Codes = GSAS_Codes,
     .Reader = Read_GSAS_Pattern,
     .Label = " 12  - ",
     .Data_Kind = "constant_wavelength"},
    {.Modes = GSAS_TOF_Modes,
     .Reader = Read_GSAS_Pattern,
     .Label = " 12  - ",
     .Data_Kind = "neutrons_tof",
     .Labels = Time_Of_Flight,
     .Bank_After_Mode = true,
     .Time_Of_Flight = true},
    {.Modes = Panalytical_Modes,
     .Extensions = CSV_Extensions,
     .Instrument_Codes = Panalytical_Codes,
     .Reader = Read_CSV_Pattern,
     .Label = " 13  - ",
     .Data_Kind = "xrays_cw",
     .Maker = "PANalytical"},
    {.Modes = Panalytical_Modes,
     .Extensions = UDF_Extensions,
     .Instrument_Codes = Panalytical_Codes,
     .Reader = Read_UDF_Pattern,
     .Label = " 13  - ",
     .Data_Kind = "xrays_cw",
     .Maker = "PANalytical"},
    {.Modes = Panalytical_Modes,
     .Extensions = JCAMP_Extensions,
     .Instrument_Codes = Panalytical_Codes,
     .Reader = Read_JCAMP_Pattern,
     .Label = " 13  - ",
     .Data_Kind = "xrays_cw",
     .Maker = "PANalytical"},
    {.Modes = Panalytical_Modes,
     .Extensions = XRDML_Extensions,
     .Instrument_Codes = Panalytical_Codes,
     .Reader = Read_XRDML_Pattern,
     .Label = " 13  - ",
     .Data_Kind = "xrays_cw",
     .Maker = "PANalytical"},
    {.Modes = Time_Variable_Modes,
     .Instrument_Codes = Time_Variable_Codes,
     .Reader = Read_Time_Variable_Pattern,
     .Label = " 11  - ",
     .Data_Kind = "xrays_cw"},
    {.Modes = Banks_Modes,
     .Instrument_Codes = Banks_Codes,
     .Reader = Read_Multibank_Pattern,
     .Label = " 14  - ",
     .Data_Kind = "neutrons_tof",
     .Labels = Banks,
     .Time_Of_Flight = true,
     .Read_Patterns = Read_Multibank_Patterns},
};

// The prefix test applies just to rows with Bank_After_Mode. "GSASTOF2" therefore matches the
// GSASTOF row and not the GSAS row, although it begins with "GSAS" too. What follows the prefix is
// not examined here.
bool Has_Mode(const Pattern_Format& f, std::string_view mode) {
    return std::any_of(f.Modes.begin(), f.Modes.end(), [&](std::string_view m) {
        return mode == m || (f.Bank_After_Mode && mode.starts_with(m));
    });
}

// A row without codes, such as GSASTOF, has an empty span and matches no code.
bool Has_Code(const Pattern_Format& f, int code) {
    return std::find(f.Instrument_Codes.begin(), f.Instrument_Codes.end(), code) !=
           f.Instrument_Codes.end();
}

bool Has_Extension_In_Any_Case(const Pattern_Format& f, std::string_view extension) {
    const std::string wanted = Upper_Case(extension);
    return std::any_of(f.Extensions.begin(), f.Extensions.end(),
                       [&](std::string_view e) { return Upper_Case(e) == wanted; });
}

// The callers need two thresholds from one count: above 0 means that a row exists, above 1 that
// the extension has to decide.
template <class Test>
int Count_Formats(Test&& test) {
    return static_cast<int>(std::count_if(std::begin(Formats), std::end(Formats), test));
}

// The extension of a file name for a choice by mode: from its last "." on, upper case, six
// characters at most.
std::string Mode_Extension(std::string_view file_name) {
    const std::size_t dot = file_name.rfind('.');
    // An empty result equals no listed extension, so a name without a point finds no format when
    // the mode is shared.
    if (dot == std::string_view::npos) return {};
    const std::string ext = Upper_Case(file_name.substr(dot));
    // The cut comes after the dot is found and counts it: ".xrdml2" becomes ".XRDML" and chooses
    // that row.
    return ext.substr(0, std::min<std::size_t>(ext.size(), 6));
}

}  // namespace

// The span views the static table itself, so it stays valid for the whole run and the caller owns
// nothing.
std::span<const Pattern_Format> Pattern_Formats() {
    return Formats;
}

std::span<const std::string_view> Data_File_Search_Extensions() {
    return Data_File_Search;
}

// PANALYTICAL stands in four rows and gives true. An unknown mode counts 0 and gives false, just
// as a mode with a single row does.
bool Mode_Chosen_By_Extension(std::string_view mode) {
    return Count_Formats([&](const Pattern_Format& f) { return Has_Mode(f, mode); }) > 1;
}

const Pattern_Format* Format_By_Mode(std::string_view mode,
                                     std::optional<std::string_view> file_name) {
    // The file name counts only for a shared mode: DMC finds its row whatever the file is called.
    const bool by_extension = file_name && Mode_Chosen_By_Extension(mode);
    const std::string ext = by_extension ? Mode_Extension(*file_name) : std::string();
    // PANALYTICAL with "scan.Xrdml" gives ".XRDML", passes over the CSV, UDF and JCAMP rows and
    // stops at the XRDML row. The pointer leads into the table and must not be deleted.
    for (const Pattern_Format& f : Formats)
        if (Has_Mode(f, mode) && (!by_extension || Has_Extension_In_Any_Case(f, ext))) return &f;
    return nullptr;
}

// PANALYTICAL gives ".CSV, .UDF, .JCP or .XRDML". Each row adds just its first extension, so
// XYSIGMA gives ".XY" alone; a mode whose rows list none gives an empty text.
std::string Extensions_Of_Mode(std::string_view mode) {
    std::vector<std::string> exts;
    for (const Pattern_Format& f : Formats)
        if (Has_Mode(f, mode) && !f.Extensions.empty())
            exts.push_back(Upper_Case(f.Extensions.front()));
    std::string text;
    for (std::size_t k = 0; k < exts.size(); ++k) {
        // The joiner goes before each item but the first. With four items, k = 1 and 2 put a comma
        // and k = 3 the " or ".
        if (k > 0) text += k + 1 == exts.size() ? " or " : ", ";
        text += exts[k];
    }
    return text;
}

bool Known_Instrument_Code(int code) {
    return Count_Formats([&](const Pattern_Format& f) { return Has_Code(f, code); }) > 0;
}

bool Code_Chosen_By_Extension(int code) {
    return Count_Formats([&](const Pattern_Format& f) { return Has_Code(f, code); }) > 1;
}

const Pattern_Format* Format_By_Code(int code, std::optional<std::string_view> extension) {
    // For a code with one row the extension is ignored, so 9 finds its row with ".dat" too; 13
    // with ".dat" finds none.
    const bool by_extension = extension && Code_Chosen_By_Extension(code);
    for (const Pattern_Format& f : Formats) {
        if (!Has_Code(f, code)) continue;
        // The spelling is compared as it stands, unlike in Format_By_Mode, so a new spelling for
        // this caller has to be added to the row's list.
        if (!by_extension ||
            std::find(f.Extensions.begin(), f.Extensions.end(), *extension) != f.Extensions.end())
            return &f;
    }
    return nullptr;
}

// The whole table is walked even after a match, since only the end shows that no second row has
// the extension.
const Pattern_Format* Format_By_Extension(std::string_view extension) {
    const Pattern_Format* found = nullptr;
    for (const Pattern_Format& f : Formats) {
        if (!Has_Extension_In_Any_Case(f, extension)) continue;
        // Several spellings within one row count as one match, because the test is made once per
        // row. Listing an extension in a second row would make this lookup give null for it.
        if (found) return nullptr;
        found = &f;
    }
    return found;
}

}  // namespace quarnel
