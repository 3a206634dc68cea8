// Read_SXtal_Laue_Block: a pattern of integrated intensities from sets of single crystals or
// Laue photographs (Uni 10): its models, intensity files, VARY and FIX lines, and the
// coefficients of the incident spectrum, the absorption and the detector efficiency.

#include <array>
#include <cmath>
#include <string>

#include "engine/control/codes.h"
#include "engine/control/zid_lines.h"
#include "engine/control/zid_reader.h"
#include "engine/control/zid_sections.h"
#include "engine/storage/data_model.h"
#include "engine/storage/record_lines.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_units.h"

namespace engine {

namespace rt = quarnel::runtime;
using namespace zid;

namespace {

// Own lines are cut to this many columns on reading, and file names are stored in fixed texts of
// the same width.
constexpr int Name_Length = 80;
constexpr int Max_Flux_Points = 260;  // slots 41 to 300
constexpr int Efficiency_Free_Slots = 11;
constexpr int Absorption_Coefficients = 12;

// A reference comes back, so the same call reads a slot and fills it, even as a target of
// Read_Record.
float& value(int slot, int t) {
    return Global_Params.Global_Param_Values(slot, t);
}
// The code shares slot and pattern with its value: 0 marks a fixed coefficient, and the VARY
// keywords put 1 for a free one.
float& code(int slot, int t) {
    return Global_Params.Global_Param_Codes(slot, t);
}

// Reads one record into count consecutive slots from first on, as values or as codes. The count
// must be 4 or 6: anything but 4 takes the six-field format, and the buffer holds six numbers.
bool read_slots(int t, int first, int count, bool codes) {
    std::array<float, 6> v{};
    std::span<float> used(v.data(), static_cast<std::size_t>(count));
    if (!Read_Record(count == 4 ? "ffff" : "ffffff", used)) return false;
    for (int k = 0; k < count; ++k) {
        // A refused code stops the loop before it is stored, while the codes ahead of it in the
        // record already stand in their slots.
        if (codes && Code_Refused(v[k])) return false;
        (codes ? code(first + k, t) : value(first + k, t)) = v[k];
    }
    return true;
}

// Lines left-adjusted, skipping those that are then comment lines; every line counted.
Line_Status read_name_line(std::string& line, bool echo) {
    for (;;) {
        const Line_Status status = Read_Own_Line(line, Name_Length);
        if (status != Line_Status::Ok) return status;
        // Blanks go before the comment test, which looks at the first character only, so an
        // indented comment is skipped too. For "  a.int", 7 characters less the 5 left gives 2 to
        // erase.
        line.erase(0, line.size() - quarnel::Trimmed_Left(line).size());
        if (Comment_Line(line)) continue;
        if (echo) Echo_Line(line);
        return Line_Status::Ok;
    }
}

// Both counts later serve as loop bounds and slot indices, so they are checked before any name or
// spectrum point is read.
bool check_counts(int t) {
    const auto& pb = Pattern_Block;
    if (pb.Num_Sets(t) < 1 || pb.Num_Sets(t) > Max_Intensity_Sets) {
        Set_Error(
            "  Number of intensity files (SXtal_Sets or Laue_Sets):" + I_Field(pb.Num_Sets(t), 5) +
                " -> Pattern#" + I_Field(t, 3),
            "  The number of intensity files runs from 1 to" + I_Field(Max_Intensity_Sets, 3));
        return false;
    }
    // Inc_Spect is both a choice and a count: 0 reads nothing, 1 reads coefficients, 2 a histogram
    // file name, and 3 or more is the number of points that follow, at most the slots there are
    // for them.
    if (pb.Inc_Spect(t) < 0 || pb.Inc_Spect(t) > Max_Flux_Points) {
        Set_Error("  Incident spectrum (Inc_Spect.):" + I_Field(pb.Inc_Spect(t), 6) +
                      " -> Pattern#" + I_Field(t, 3),
                  "  Maximum number of histogram points of the incident spectrum:" +
                      I_Field(Max_Flux_Points, 4));
        return false;
    }
    return true;
}

// Takes one name line for each set and checks that its file exists before going on, so the first
// missing file ends the reading with its own name in the message.
bool read_intensity_files(int t) {
    auto& pb = Pattern_Block;
    for (int k = 1; k <= pb.Num_Sets(t); ++k) {
        std::string line;
        if (read_name_line(line, true) != Line_Status::Ok) {
            Set_Error(" Error reading the names of Laue reflections files of pattern " +
                      I_Field(t, 3));
            return false;
        }
        pb.Intensity_File_Names(k, t) = quarnel::Fixed_Text(line, Name_Length);
        const std::string name(quarnel::Trimmed(line));
        if (!rt::File_Exists(name)) {
            Set_Error(" The LAUE reflection file: " + name + " does not exist! -> Pattern#" +
                      I_Field(t, 3));
            return false;
        }
    }
    return true;
}

// Reads on until a line holds the keyword. Each line passed over is warned of, and the end of the
// file ends the search with an error.
bool read_histogram_file_name(int t) {
    std::string line;
    for (;;) {
        if (read_name_line(line, true) != Line_Status::Ok) {
            Set_Error(" Error reading the name of Flux vs. wavelength histogram file of pattern " +
                      I_Field(t, 3));
            return false;
        }
        const std::size_t at = line.find("W_HISTOGRAM");
        if (at == std::string::npos) {
            // The reading looks on for the keyword's line; a line it passes over is said.
            Name_Value_Not_Taken("the line holds no W_HISTOGRAM and the histogram file's name "
                                 "only follows it: the line is not read");
            continue;
        }
        // The 11 is the length of "W_HISTOGRAM"; what follows it, without its outer blanks, is the
        // name. Keyword and name must share the 80 columns kept of the line.
        const std::string name(quarnel::Trimmed_Both(std::string_view(line).substr(at + 11)));
        Pattern_Block.Flux_Histogram_File(t) = name;
        if (!rt::File_Exists(name)) {
            Set_Error(" The F(L) histogram file: " + name + " does not exist! -> Pattern#" +
                      I_Field(t, 3));
            return false;
        }
        return true;
    }
}

bool read_incident_spectrum(int t) {
    auto& pb = Pattern_Block;
    const int kind = pb.Inc_Spect(t);
    if (kind == 1) {
        if (!Read_Record("fff", pb.Lambda_min(t), pb.Lambda_max(t), pb.Lambda_norm(t)))
            return false;
        // Ten records of six coefficients fill flux slots 1 to 60: g = 0 starts at 1, g = 1 at 7
        // and g = 9 at 55. No codes are read here; the flux_ keyword supplies them.
        for (int g = 0; g < 10; ++g)
            if (!read_slots(t, Laue_Flux_Slot(1 + 6 * g), 6, false)) return false;
    } else if (kind == 2) {
        if (!read_histogram_file_name(t)) return false;
    } else if (kind >= 3) {
        // Each point is a line of wavelength, flux and code, with the wavelength kept in Bkg_Pos
        // under the point's number.
        for (int k = 1; k <= kind; ++k)
            if (!Read_Record("fff", pb.Bkg_Pos(k, t), value(Laue_Flux_Slot(k), t),
                             code(Laue_Flux_Slot(k), t)) ||
                Code_Refused(code(Laue_Flux_Slot(k), t)))
                return false;
        // The range comes from the first and last points as they stand in the file, so their order
        // decides which wavelength becomes the minimum.
        pb.Lambda_min(t) = pb.Bkg_Pos(1, t);
        pb.Lambda_max(t) = pb.Bkg_Pos(kind, t);
    }
    return true;
}

// Model 1 reads four values, their four codes and then 24 more values without codes; model 2 reads
// six values and six codes. Other models read nothing, so the records present must match the
// model.
bool read_absorption(int t) {
    const int model = Pattern_Block.Abs_Model(t);
    if (model == 1) {
        if (!read_slots(t, Laue_Abs_Slot(1), 4, false) || !read_slots(t, Laue_Abs_Slot(1), 4, true))
            return false;
        // Four records of six cover slots 17 to 40, ending just below the flux slots, which begin
        // at 41.
        for (int first : {17, 23, 29, 35})
            if (!read_slots(t, first, 6, false)) return false;
    } else if (model == 2) {
        if (!read_slots(t, Laue_Abs_Slot(1), 6, false) || !read_slots(t, Laue_Abs_Slot(1), 6, true))
            return false;
    }
    return true;
}

// Without whatever_held, only codes that are practically zero become 1: a 0.0 is freed, while a
// 21.0 read from the file stays as it is. With it, the codes in the range are overwritten whatever
// they hold.
void set_free(int t, int first, int last, bool whatever_held) {
    for (int s = first; s <= last; ++s) {
        float& c = code(s, t);
        if (whatever_held || std::abs(c) < 0.001f) c = 1.0f;
    }
}

// Both ends are included, and a range whose first slot lies past its last changes nothing.
void set_fixed(int t, int first, int last) {
    for (int s = first; s <= last; ++s) code(s, t) = 0.0f;
}

// The keywords' counts reach only the slots of their own coefficients: eff_ at most 11,
// flux_ at most 260 and abs_ at most 12 coefficients.
void apply_keywords(int t) {
    // VARY is applied before FIX, so a coefficient named by both ends up fixed.
    auto& pb = Pattern_Block;
    int n = 0;
    if (pb.Vary_Flag(t)) {
        const std::string& line = pb.Vary_Line(t);
        if (Keyword_Count(line, "eff_", n))
            set_free(t, Laue_DEff_Slot(1), Laue_DEff_Slot(std::min(n, Efficiency_Free_Slots)),
                     false);
        if (Keyword_Count(line, "flux_", n))
            set_free(t, Laue_Flux_Slot(1), Laue_Flux_Slot(std::min(n, Max_Flux_Points)), false);
        if (Keyword_Count(line, "abs_", n) && n > 0) {
            n = std::min(n, Absorption_Coefficients);
            // The abs_ coefficients form two groups of twelve, 5 to 16 and 17 to 28, and the count
            // applies to both. With abs_3, 5 to 7 and 17 to 19 become free, replacing codes
            // already held.
            set_free(t, Laue_Abs_Slot(5), Laue_Abs_Slot(4 + n), true);
            set_free(t, Laue_Abs_Slot(17), Laue_Abs_Slot(16 + n), true);
        }
        if (Contains(line, "multiphase")) pb.Multiphase_Flag(t) = true;
    }
    if (pb.Fix_Flag(t)) {
        const std::string& line = pb.Fix_Line(t);
        // In a FIX line the number is the first coefficient fixed, not a count: flux_11 leaves the
        // first ten as they are and fixes the rest up to NGL. Numbers out of range are ignored
        // here, where VARY lowers them to the limit.
        if (Keyword_Count(line, "flux_", n) && n >= 1 && n <= Max_Flux_Points)
            set_fixed(t, Laue_Flux_Slot(n), NGL);
        if (Keyword_Count(line, "abs_", n) && n >= 1 && n <= Absorption_Coefficients) {
            // With abs_3, 7 to 16 and 19 to 28 are fixed, so abs_3 in both lines leaves two
            // coefficients free in each group.
            set_fixed(t, Laue_Abs_Slot(4 + n), Laue_Abs_Slot(16));
            set_fixed(t, Laue_Abs_Slot(16 + n), Laue_Abs_Slot(28));
        }
    }
}

// The steps follow the order of the records in the control file, and each moves the reading
// position on, so they can't be swapped. A failing step ends the block, leaving what was read
// before it in place.
bool read_block(int t) {
    auto& pb = Pattern_Block;
    if (!Read_Record("iiiifff", pb.Num_Sets(t), pb.Inc_Spect(t), pb.Abs_Model(t), pb.Det_Eff(t),
                     pb.Thmin(t), pb.Thmax(t), pb.Delta_SinT_Lamb(t)))
        return false;
    // Noted at once, since the next line read moves the count on.
    Record_Lines.Instrument[static_cast<std::size_t>(t)] = quarnel::FindFMT_Line_Number;
    // The sphere of sin(theta)/lambda up to 5 (a d-spacing of 0.1 angstrom) holds the reflections
    // any crystal diffracts; beyond it their count outgrows every table (1e4 overflowed the
    // count of the reflections to generate).
    if (!(pb.Thmax(t) <= 5.0f)) {
        // The negated test also brings a not-a-number here, which a plain "greater than 5" would
        // let pass.
        const int line = quarnel::FindFMT_Line_Number;
        Set_Error(" SinTheta/L(max) of pattern#" + I_Field(t, 3) +
                      " needs to be at most 5 (a d-spacing of 0.1 angstrom)",
                  Line_Number_Line(line));
        // Add_Reading_Place prefers this line to the running count when it names the place of the
        // error.
        Refused_Line = line;
        return false;
    }
    // A step left out, zero or negative becomes 0.01.
    if (pb.Delta_SinT_Lamb(t) <= 1.0e-6f) pb.Delta_SinT_Lamb(t) = 0.01f;
    if (!check_counts(t) || !read_intensity_files(t)) return false;
    Read_Vary_Fix_Lines(t);
    // Read_Vary_Fix_Lines is checked through the shared error code rather than a returned result.
    if (quarnel::FindFMT_Error_Code != 0) return false;
    // Cleared first because spectrum kinds 0 and 2 set no range, and one left from before would
    // otherwise remain.
    pb.Lambda_min(t) = pb.Lambda_max(t) = 0.0f;
    const std::string of = " of pattern " + std::to_string(t);
    const int spectrum = pb.Inc_Spect(t);
    Reading("the incident spectrum" + of +
            (spectrum == 1   ? " (Lambda_min Lambda_max Lambda_norm ...)"
             : spectrum >= 3 ? " (Wavelength Flux Code)"
                             : ""));
    if (!read_incident_spectrum(t)) return false;
    Reading("the absorption coefficients" + of);
    if (!read_absorption(t)) return false;
    Reading("the detector-efficiency coefficients" + of);
    // Twelve efficiency values go to slots 1 to 12 without codes, which come from the eff_
    // keyword.
    if (pb.Det_Eff(t) == 1 && (!read_slots(t, 1, 6, false) || !read_slots(t, 7, 6, false)))
        return false;
    // Applied last, because the spectrum and absorption records store codes of their own and would
    // overwrite what the keywords set.
    apply_keywords(t);
    return true;
}

}  // namespace

// The result is dropped: refusals made through Set_Error stay in FindFMT_Error_Code and its
// messages for the caller to look at.
void Read_SXtal_Laue_Block(int t) {
    read_block(t);
}

}  // namespace engine
