// The pattern file formats, one row each: the names that choose a format (the modes of
// Read_Pattern_File), the file extensions that choose it, the refinement engine's instrument
// codes, and its reader. Every choice of a reader is made here, whoever chooses: the pattern
// module by mode, the refinement engine by instrument code, the workbench by extension. A new
// format is a row of the table (pattern_formats.cpp) and a reader (pattern_reading.h).
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "patterns/diffraction_patterns.h"

namespace quarnel {

struct Pattern_Reading;

// The labels that a reading by mode writes in the pattern record after the reader.
enum class Pattern_Labels {
    Two_Theta,       // "2theta", "2theta(degrees)", "Intensity (arb. units)"
    Time_Of_Flight,  // "TOF", "TOF(micro-seconds)", "Intensity (arb. units)"
    XYSigma,         // the scattering variable, when blank, by the last abscissa
    Free_Format,     // the free format's own labels, after a reading that succeeded
    Banks,           // a file of time-of-flight banks: "TOF", "TOF (micro-seconds)"
};

struct Pattern_Format {
    // The modes that name the format, in upper case; the first is its name.
    std::span<const std::string_view> Modes = {};
    // The extensions that choose it (with their dot), in the spellings the refinement engine
    // takes; the other callers compare them in any case. Formats that share a mode or an
    // instrument code are told apart by them.
    std::span<const std::string_view> Extensions = {};
    std::span<const int> Instrument_Codes = {};
    // Reads one pattern (one bank of a file of several) on a reading.
    bool (*Reader)(Pattern_Reading&) = nullptr;
    // The record's label, seven characters ("  3  - "), its kind of data and its other labels.
    std::string_view Label = {};
    std::string_view Data_Kind = {};
    Pattern_Labels Labels = Pattern_Labels::Two_Theta;
    // A reading by mode marks the points as on a constant step (else the reader says).
    bool Constant_Step = false;
    // A mode that names it may carry the bank after it ("GSASTOF2": bank 2 of a
    // time-of-flight file).
    bool Bank_After_Mode = false;
    bool Time_Of_Flight = false;
    // A file of several patterns, all of them read into records by this reader (a reading by
    // mode of one pattern does not take the format).
    void (*Read_Patterns)(int unit, std::span<Diffraction_Pattern> patterns, int& n) = nullptr;
    // The maker whose formats an instrument code chooses by extension.
    std::string_view Maker = {};
};

std::span<const Pattern_Format> Pattern_Formats();

// The format of a mode (upper case, trimmed). Formats that share the mode are told apart by the
// extension of the file name (from its last ".", any case, six characters at most), or without
// a name the first of them is given. Null when no format has the mode, or none of those that
// share it has the extension.
const Pattern_Format* Format_By_Mode(std::string_view mode,
                                     std::optional<std::string_view> file_name = {});
// Whether several formats share the mode (and the file's extension chooses among them).
bool Mode_Chosen_By_Extension(std::string_view mode);
// "M1, M2 or M3": the extensions of the formats of a mode, upper case, for a message.
std::string Extensions_Of_Mode(std::string_view mode);

// The format of an instrument code. Formats that share a code are told apart by the
// extension, in one of the spellings of their row, or without one the first of them is given.
// Null when no format has the code, or none of those that share it has the extension.
const Pattern_Format* Format_By_Code(int code, std::optional<std::string_view> extension = {});
// Whether a format has the code, and whether several do (the extension then chooses).
bool Known_Instrument_Code(int code);
bool Code_Chosen_By_Extension(int code);

// The format a file extension alone chooses (any case), for a caller without a mode; null when
// none or several formats have it.
const Pattern_Format* Format_By_Extension(std::string_view extension);

// The extensions under which the refinement engine looks for a pattern's data file named
// without one, in the order it tries them, with their dot and in the spelling it tries:
// ".dat" first, then those of the laboratory formats (and ".acq", which the instrument code
// reads as it reads ".dat").
std::span<const std::string_view> Data_File_Search_Extensions();

}  // namespace quarnel
