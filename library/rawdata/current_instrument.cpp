/*
 * Reads an instrument description of keyword lines into the shared record Current_Instrm, keeps
 * the orientation that goes with it, and writes both out again. Read_Current_Instrm passes line
 * after line to treat_keyword, which stores most values straight in the record and leaves the rest
 * in a Reading until the file has ended; Set_Orientation_UB then sets the shared wavelength, UB
 * and inverse together. Numbers pass check_list before the run time's list reader takes them.
 * Update_Current_Instrm_File needs an instrument already set and rewrites the WAVE and UBMAT
 * values of a file, and Set_Default_Instrm fills the record without a file. Failures are reported
 * through Instrm_Data_Error_State, not by return values or exceptions.
 */
#include "rawdata/current_instrument.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "numerics/algebra3d.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"
#include "rawdata/numor_numbers.h"
#include "rawdata/numor_records.h"

namespace quarnel {

namespace {

namespace rt = runtime;

// The line shifted left to its first non-blank character.

bool is_comment(const std::string& adjusted) {
    // The test for an empty line comes first because adjusted[0] is no character of the line when
    // nothing is left after the shift.
    return adjusted.empty() || adjusted[0] == '!' || adjusted[0] == '#';
}

// Keyword (upper case) and value text of a keyword line already shifted left.
void split_keyword(const std::string& adjusted, std::string& keyword, std::string& value) {
    // "WAVE   1.54" gives "WAVE" and "1.54". A line without a blank, such as "UBMAT", is all
    // keyword and has an empty value; substr takes npos as "to the end", so the first cut needs no
    // case of its own.
    const auto blank = adjusted.find(' ');
    keyword = Upper_Case(adjusted.substr(0, blank));
    value = blank == std::string::npos ? std::string()
                                       : std::string(Trimmed_Left(adjusted.substr(blank)));
}

// The carriage return counts as a blank, so a line from a file with CR LF ends is cut into the
// same values as one with LF ends.
bool list_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// The values of a free-format text as the run time's list reader cuts them (blanks or commas
// between them, a comma after a blank or a comma a null, r*value a repeat and r* nulls, '/' the
// end, texts quoted or plain), each checked by the grammar of its item from item `first` on:
// `kinds` holds 'f' for a real, 'i' for an integer, 'a' for a text. A value taken whole is a
// number that the read takes as it stands: 1e, 0x10, NaN or a word in a numeric item, and a
// value the read would cut at a comma (1,5 where the last item is 1), are refused. Gives the
// number of items the text gave, or -1 with the refusal.
long long check_list(std::string_view text, std::string_view kinds, std::size_t first,
                     std::string_view place, std::string_view line, std::string& refusal) {
    // k is the item the next value falls on and i the place in the text. after_value tells whether
    // a value has been met since the last comma, which decides whether the next comma ends that
    // value or stands for a null. last_start is kept for the message about a number with a comma.
    std::size_t i = 0, k = first, last_start = 0;
    bool after_value = false;
    // The loop ends as soon as all the items have a value, so text after them is not looked at:
    // for one real, "1.54 measured" stops after 1.54.
    while (k < kinds.size()) {
        while (i < text.size() && list_blank(text[i])) ++i;
        // Running out of text or meeting '/' is no refusal here. The count returned is just
        // smaller, and the list read that follows decides whether the items are satisfied.
        if (i == text.size() || text[i] == '/') break;
        if (text[i] == ',') {
            ++i;
            // In "1,,3" the first comma closes the 1 and the second finds no value before it, so
            // item 2 is passed over as a null and the 3 falls on item 3.
            if (!after_value) ++k;
            after_value = false;
            continue;
        }
        std::size_t j = i;
        while (j < text.size() && is_digit(text[j])) ++j;
        // Digits are a repeat count only when '*' follows them directly; otherwise i has not moved
        // and the same digits are taken again below as the start of the value.
        long long repeat = 1;
        if (j > i && j < text.size() && text[j] == '*') {
            // At most 12 digits are converted, so the count stays within a long long and
            // std::stoll cannot throw for a long run of digits.
            repeat = std::stoll(std::string(text.substr(i, std::min<std::size_t>(j - i, 12))));
            i = j + 1;
            if (i == text.size() || list_blank(text[i]) || text[i] == ',' || text[i] == '/') {
                // "3*" with nothing behind the star skips three items without a value to check.
                // The count is taken as at least 1, so k moves forward even for "0*".
                k += static_cast<std::size_t>(std::max(repeat, 1LL));
                after_value = true;
                continue;
            }
        }
        last_start = i;
        // A quoted text runs to its closing quote, blanks, commas and slashes included. A doubled
        // quote stands for one quote inside the text and does not end it; without a closing quote
        // the text runs to the end of the line.
        if (text[i] == '\'' || text[i] == '"') {
            const char quote = text[i];
            for (++i; i < text.size(); ++i) {
                if (text[i] != quote) continue;
                if (i + 1 < text.size() && text[i + 1] == quote) {
                    ++i;
                    continue;
                }
                ++i;
                break;
            }
        } else {
            while (i < text.size() && !list_blank(text[i]) && text[i] != ',' && text[i] != '/') ++i;
        }
        const std::string_view value = text.substr(last_start, i - last_start);
        // For "2*0.5" the value checked is "0.5", since last_start lies after the star. Texts have
        // no grammar to fail, and the converted numbers are dropped: this pass only judges, and
        // the list read delivers the values.
        if (kinds[k] != 'a') {
            double real = 0.0;
            int integer = 0;
            refusal = kinds[k] == 'i'
                          ? rawdata_detail::Integer_Refusal(value, {.D_Exponent = true}, integer,
                                                            place, line)
                          : rawdata_detail::Real_Refusal(value, {.D_Exponent = true}, real, place,
                                                         line);
            if (!refusal.empty()) return -1;
        }
        k += static_cast<std::size_t>(std::max(repeat, 1LL));
        after_value = true;
    }
    // The last item read is the first part of a number with a comma (1,5 for one value).
    if (k >= kinds.size() && after_value && i + 1 < text.size() && text[i] == ',' &&
        is_digit(text[i + 1])) {
        // With one real expected, "1,5" leaves the loop with i on the comma. The word is extended
        // to the next blank so that the message shows the whole "1,5" and not just the 1 that
        // would have been read.
        std::size_t end = i + 1;
        while (end < text.size() && !list_blank(text[end])) ++end;
        refusal = Number_Word_Refusal_Text(text.substr(last_start, end - last_start),
                                           Number_Verdict::Not_A_Number, place, line);
        return -1;
    }
    // Nulls and repeats are counted too, and a repeat may carry the count beyond the items left. A
    // blank line gives 0.
    return static_cast<long long>(k - first);
}

// The reader's state of one file: its unit, name, the line read last and the first failure.
struct Instrument_File {
    // Stays -1 until Read_Current_Instrm has asked for a free unit; a negative unit is never
    // opened there.
    int unit = -1;
    std::string name;
    // Counted by next_line, comments and blank lines included, so that a place in a message is the
    // line's number in the file.
    long long line_no = 0;
    std::string line;  // the keyword line being treated
    bool failed = false;

    // The first failure is kept and later ones are dropped, so the message names the cause and not
    // something that followed from it. Setting `failed` is also what stops the reading loop.
    void fail(std::string_view ending) {
        if (failed) return;
        Instrm_Data_Error_State.Set("Error in file: " + name + std::string(ending));
        failed = true;
    }
    // A value of the line that is none its item can take: the keyword's message, then why.
    void refuse(std::string_view ending, std::string_view refusal) {
        fail(std::string(ending) + ": " + std::string(refusal));
    }
    // Any status but IO_OK ends the reading, so the end of the file and a read error look the same
    // to the callers.
    bool next_line(std::string& text) {
        if (rt::Read_Line(unit, text) != rt::IO_OK) return false;
        ++line_no;
        return true;
    }
    std::string place() const { return rawdata_detail::Line_Place(line_no, ""); }

    // The values of the keyword line, held against `kinds` (check_list) before the run time
    // reads them; false after the failure with `ending`.
    template <class... Items>
    bool read_values(const std::string& value, std::string_view kinds, std::string_view ending,
                     Items&... items) {
        // The check comes before the list read, so a line refused by the check leaves the items as
        // they were. Callers that must test a value before it reaches the record pass local
        // variables.
        std::string refusal;
        if (check_list(value, kinds, 0, place(), line, refusal) < 0) {
            refuse(ending, refusal);
            return false;
        }
        if (rt::Read_List(value, items...) == rt::IO_OK) return true;
        fail(ending);
        return false;
    }

    // Values read in free format from the lines that follow, taking further lines while the
    // values run on; each line's values are held against the items they fall on.
    template <class... Items>
    bool read_following(std::string_view kinds, std::string_view ending, Items&... items) {
        // All lines taken so far are joined in `text` and read again from the first item at each
        // turn, while only the new line is checked, starting at item `given`. For three reals over
        // the lines "0.1 0.2" and "0.3", the first turn gives 2 items and IO_End; the second
        // checks "0.3" as item 3 and reads " 0.1 0.2 0.3".
        std::string text, next;
        std::size_t given = 0;
        for (;;) {
            // The lines are taken as data whatever they hold: comment and blank lines are not
            // skipped here as they are between keywords.
            if (!next_line(next)) break;
            std::string refusal;
            const long long n = check_list(next, kinds, given, place(), next, refusal);
            if (n < 0) {
                refuse(ending, refusal);
                return false;
            }
            given += static_cast<std::size_t>(n);
            text += ' ';
            text += next;
            const int status = rt::Read_List(text, items...);
            if (status == rt::IO_OK) return true;
            // IO_End is the one status that asks for a further line; any other is a failure that
            // more text would not mend.
            if (status != rt::IO_End) break;
        }
        fail(ending);
        return false;
    }
};

// A detector of h x v pixels is held only within the bound.
bool pixels_allowed(int h, int v) {
    // Zero is allowed and gives an empty detector; DET_ALPHAS then reads no rows.
    return h >= 0 && v >= 0 && h <= Max_Detector_Pixels && v <= Max_Detector_Pixels;
}

// Gives each pixel the factor 1. The old array is released before the new one is made, so the two
// are not held at once, and none of the earlier values survive.
void fill_alphas(Instrument_Geometry& g, int h, int v) {
    g.alphas.release();
    g.alphas.resize(h, v);
    g.alphas.fill(1.0f);
}

// What one file may set besides the record's fields.
struct Reading {
    // The size the efficiencies get when no DIM_XY line has been read before they are needed.
    int h_pixels = 32, v_pixels = 32;
    // The motor counts given by this file. They are kept apart from the record's num_ang and
    // num_disp, which may still hold the counts of an earlier instrument, so a limits line cannot
    // lean on those.
    int n_ang = 0, n_disp = 0;
    bool ub_read = false, setting_read = false, alphas_read = false, wave_read = false;
    float wave = 0.0f;
    Mat3 ub;
};

// Reads one motor after another, each starting on a new line: a name, the lower and upper limit
// and the offset. "Omega -10 50 0.5" as the first motor sets limits(1, 1) to -10, limits(1, 2) to
// 50 and offsets(1) to 0.5. The four values go through locals, so a motor that fails leaves its
// own entries alone, while those before it are already stored.
template <int N>
void read_motors(Instrument_File& f, int count, int limit, Vec<std::string, N>& names,
                 Mat<float, N, 2>& limits, Vec<float, N>& offsets, std::string_view missing,
                 std::string_view unreadable) {
    // A count of 0 means that the line with the number of motors has not come yet or gave 0.
    // NUM_ANG must therefore stand before ANG_LIMITS, and NUM_DISP before DISP_LIMITS.
    if (count == 0) return f.fail(missing);
    for (int m = 1; m <= std::min(count, limit); ++m) {
        std::string name;
        float lower = 0.0f, upper = 0.0f, offset = 0.0f;
        if (!f.read_following("afff", unreadable, name, lower, upper, offset)) return;
        names(m) = Fixed_Text(name, Motor_Name_Length);
        limits(m, 1) = lower;
        limits(m, 2) = upper;
        offsets(m) = offset;
    }
}

// A motor count of the file: above the record's room it is refused.
void read_count(Instrument_File& f, const std::string& value, int limit, int& field, int& count,
                std::string_view unreadable, std::string_view too_many) {
    // Read into a local first, so that neither the record nor the count for this file changes when
    // the number is unreadable or too large.
    int n = 0;
    if (!f.read_values(value, "i", unreadable, n)) return;
    if (n > limit) return f.fail(too_many);
    field = n;
    count = n;
}

// A wavelength of the file, which the orientation and the band take, is above 0.
bool wavelength_above_0(Instrument_File& f, float w, std::string_view ending) {
    // Uses refuse, so that the message has the keyword's ending, the place and the line itself. 0
    // is refused as well as negative values.
    if (w > 0.0f) return true;
    f.refuse(ending, "The wavelength in " + f.place() +
                         " is not above 0: " + std::string(Trimmed_Both(f.line)));
    return false;
}

// Carries out one keyword line. Keywords are compared in upper case, as split_keyword gives them,
// and one that matches no branch is passed over without a message. UBMAT, ANG_LIMITS, DISP_LIMITS
// and DET_ALPHAS also take the lines that follow, so the caller's next line is the one after their
// data. Failure is told through f.failed.
void treat_keyword(Instrument_File& f, const std::string& keyword, const std::string& value,
                   Instrument_Geometry& g, Reading& r) {
    if (keyword == "INFO") {
        Set_Text(g.info, value, Instrm_Info_Length);
    } else if (keyword == "NAME") {
        Set_Text(g.name, value, Instrm_Name_Length);
    } else if (keyword == "GEOM") {
        // "3 Laue" gives code 3 and geometry "Laue". With the code alone `blank` is npos, the
        // whole value is the number and the geometry text becomes empty.
        const auto blank = value.find(' ');
        if (!f.read_values(value.substr(0, blank), "i", ", reading the geometry code",
                           g.geom_code))
            return;
        g.geom = blank == std::string::npos
                     ? std::string()
                     : Fixed_Text(Trimmed_Left(value.substr(blank)), Instrm_Geom_Length);
    } else if (keyword == "BLFR") {
        Set_Text(g.bl_frame, value, Instrm_Frame_Length);
    } else if (keyword == "DIST_UNITS") {
        Set_Text(g.dist_units, value, Instrm_Units_Length);
    } else if (keyword == "ANGL_UNITS") {
        Set_Text(g.angl_units, value, Instrm_Units_Length);
    } else if (keyword == "DET_TYPE") {
        // The type is a text of its length; the number after "ipsd" is read whole, wherever
        // it stands.
        g.ipsd = 2;
        // For "Flat_rect ipsd 1" i is 10: the type is the text before it, trimmed to "Flat_rect",
        // and the number is read from the text 4 characters on, just after the word. The search is
        // case-sensitive.
        const auto i = value.find("ipsd");
        g.det_type = std::string(Trimmed(Fixed_Text(value.substr(0, i), Instrm_Det_Type_Length)));
        if (i != std::string::npos)
            f.read_values(value.substr(i + 4), "i", ", reading the type of detector (ipsd)",
                          g.ipsd);
    } else if (keyword == "DIST_DET") {
        f.read_values(value, "f", ", reading the distance sample-detector", g.dist_det);
    } else if (keyword == "WAVE") {
        const char* ending = ", reading the wavelength";
        float w = 0.0f;
        if (!f.read_values(value, "f", ending, w) || !wavelength_above_0(f, w, ending)) return;
        // One wavelength is a band of no width, so both limits take it. Nothing is stored until
        // the value has been read and found above 0.
        g.lambda_min = g.lambda_max = r.wave = w;
        r.wave_read = true;
    } else if (keyword == "WAVE_LIMITS") {
        const char* ending = ", reading the wavelength limits";
        float a = 0.0f, b = 0.0f;
        if (!f.read_values(value, "ff", ending, a, b) || !wavelength_above_0(f, a, ending) ||
            !wavelength_above_0(f, b, ending))
            return;
        if (a > b)
            return f.refuse(ending, "The shortest wavelength in " + f.place() +
                                        " is above the longest: " +
                                        std::string(Trimmed_Both(f.line)));
        g.lambda_min = a;
        g.lambda_max = b;
        r.wave = (b - a) / 2.0f;
        r.wave_read = true;
    } else if (keyword == "DIM_XY") {
        const char* ending = ", reading the dimensions of the detector";
        float hs = 0.0f, vs = 0.0f;
        int hp = 0, vp = 0;
        // Read into locals because the pixel numbers must pass the bound before the record or the
        // size used for the efficiencies takes them.
        if (!f.read_values(value, "ffii", ending, hs, vs, hp, vp)) return;
        if (!pixels_allowed(hp, vp)) return f.fail(ending);
        g.horiz_size = hs;
        g.vert_size = vs;
        g.horiz_pixels = r.h_pixels = hp;
        g.vert_pixels = r.v_pixels = vp;
    } else if (keyword == "GAPS_DET") {
        f.read_values(value, "ff", ", reading the gaps between anodes and between cathodes",
                      g.anode_gap, g.cathode_gap);
    } else if (keyword == "UBMAT") {
        // Each row of the matrix starts on a line of its own. The matrix waits in the Reading,
        // since the WAVE and SETTING lines it is combined with may come later in the file.
        for (int i = 1; i <= 3; ++i)
            if (!f.read_following("fff", ", reading the UB-matrix", r.ub(i, 1), r.ub(i, 2),
                                  r.ub(i, 3)))
                return;
        r.ub_read = true;
    } else if (keyword == "SETTING") {
        // The nine numbers fill the matrix column by column: the first three are s(1, 1), s(2, 1)
        // and s(3, 1), that is, the first vector. write_keyword_form writes them in the same
        // order.
        Mat3& s = g.setting;
        if (!f.read_values(value, "fffffffff", ", reading the setting vectors", s(1, 1), s(2, 1),
                           s(3, 1), s(1, 2), s(2, 2), s(3, 2), s(1, 3), s(2, 3), s(3, 3)))
            return;
        r.setting_read = true;
    } else if (keyword == "NUM_ANG") {
        // The limit passed here and the number in the message text are separate: a change of
        // Max_Angular_Motors needs the text changed with it.
        read_count(f, value, Max_Angular_Motors, g.num_ang, r.n_ang,
                   ", reading the number of angular motors", ", more than 15 angular motors");
    } else if (keyword == "NUM_DISP") {
        read_count(f, value, Max_Displacement_Motors, g.num_disp, r.n_disp,
                   ", reading the number of displacement motors",
                   ", more than 10 displacement motors");
    } else if (keyword == "ANG_LIMITS") {
        read_motors(f, r.n_ang, Max_Angular_Motors, g.ang_names, g.ang_limits, g.ang_offsets,
                    ", Number of angular motors missing!", ", reading the angular limits");
    } else if (keyword == "DISP_LIMITS") {
        read_motors(f, r.n_disp, Max_Displacement_Motors, g.disp_names, g.disp_limits,
                    g.disp_offsets, ", Number of displacement motors missing!",
                    ", reading the displacement limits");
    } else if (keyword == "DET_OFF") {
        f.read_values(value, "fff", ", reading the detector offsets", g.det_offsets(1),
                      g.det_offsets(2), g.det_offsets(3));
    } else if (keyword == "DET_ALPHAS") {
        // The array is sized from the pixels known at this point, so DIM_XY has to stand before
        // DET_ALPHAS for a detector other than 32 x 32.
        fill_alphas(g, r.h_pixels, r.v_pixels);
        if (r.h_pixels > 0 && r.v_pixels > 0) {
            std::vector<float> row(static_cast<std::size_t>(r.v_pixels));
            // One 'f' for each value of a row, so that check_list covers as many items as the list
            // read fills in `row`.
            const std::string kinds(row.size(), 'f');
            for (int i = 1; i <= r.h_pixels; ++i) {
                // One call reads one horizontal index with all its v_pixels values, over as many
                // lines as they need; the next index starts on a new line.
                if (!f.read_following(kinds, ", reading the efficiency of 2D-detector", row))
                    return;
                for (int j = 1; j <= r.v_pixels; ++j) g.alphas(i, j) = row[j - 1];
            }
        }
        r.alphas_read = true;
    }
}

// Sets the values that hold when the file has no line for them. Fields not named here keep what
// the record held until a keyword replaces them. The identity as setting leaves a UB matrix
// unchanged when it is multiplied in.
void reset_for_reading(Instrument_Geometry& g) {
    g.det_offsets = Vec3{};
    g.ang_limits = {};
    g.disp_limits = {};
    g.lambda_min = g.lambda_max = 0.5f;
    g.setting = Mat3::identity();
}

}  // namespace

// "Laue" may stand anywhere in the geometry text but must be spelt so: "LAUE" does not count.
bool Is_Laue_Instrument(const Instrument_Geometry& instrument) {
    return instrument.geom.find("Laue") != std::string::npos;
}

void Read_Current_Instrm(const std::string& file) {
    Instrument_File f;
    f.name = std::string(Trimmed(file));
    f.unit = rt::First_Free_Unit();
    rt::Open_Options options;
    options.status = rt::File_Status::Old;
    options.action = rt::File_Action::Read;
    options.position = rt::File_Position::Rewind;
    // The test of the unit comes first, so no open is tried when no unit is free. Up to here the
    // record is untouched.
    if (f.unit < 0 || rt::Open_Unit(f.unit, f.name, options) != rt::IO_OK) {
        Instrm_Data_Error_State.Set("Error opening the file: " + f.name);
        return;
    }
    Instrument_Geometry& g = Current_Instrm;
    reset_for_reading(g);
    Reading r;
    std::string line, keyword, value;
    // A keyword line is read whole: cut, a value across the cut would be read in part.
    while (!f.failed && f.next_line(line)) {
        // The line as it stands in the file, kept for the messages; the shifted copy is used for
        // cutting it.
        f.line = line;
        const std::string adjusted(Trimmed_Left(line));
        if (is_comment(adjusted)) continue;
        split_keyword(adjusted, keyword, value);
        treat_keyword(f, keyword, value, g, r);
    }
    // Closed before the failure is looked at, so the unit is given back on both ways out.
    rt::Close_Unit(f.unit);
    if (f.failed) return;
    // Checked only after the last line, because WAVE or WAVE_LIMITS may come after UBMAT.
    if (r.ub_read && !r.wave_read) return f.fail(", UB-matrix given without a wavelength");
    if (r.ub_read) {
        if (r.setting_read)
            Set_Orientation_UB(r.wave, r.ub, g.setting);
        else
            Set_Orientation_UB(r.wave, r.ub);
    }
    // A Laue instrument without DET_ALPHAS gets no array of ones here; write_keyword_form, in
    // turn, writes no efficiencies for it.
    if (!r.alphas_read && !Is_Laue_Instrument(g)) fill_alphas(g, r.h_pixels, r.v_pixels);
    // Reached only when no line failed and the UB matrix, if given, had a wavelength.
    // Update_Current_Instrm_File refuses to work until this is set.
    Current_Instrm_Set = true;
}

// Makes `ub` the current orientation, multiplied from the left by the setting when one is given.
// The wavelength, the matrix and its inverse change together, after the matrix has passed the test
// for a singular one; a refused matrix leaves all three as they were.
void Set_Orientation_UB(float wave, const Mat3& ub, const std::optional<Mat3>& setting) {
    Mat3 m = ub;
    Current_Setting = setting.value_or(Mat3::identity());
    if (setting) {
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) {
                float s = 0.0f;
                for (int k = 1; k <= 3; ++k) s += (*setting)(i, k) * ub(k, j);
                m(i, j) = s;
            }
    }
    // The bound is absolute, so it depends on the scale of the matrix: a diagonal of 0.03 has the
    // determinant 2.7e-5 and passes, a diagonal of 0.02 has 8e-6 and is refused.
    if (std::abs(Determinant_3x3(m)) < 1.0e-5f) {
        Instrm_Data_Error_State.Set("Singular UB or Setting Matrix");
        return;
    }
    Current_Wave = wave;
    Current_UB = m;
    Orientation_Set = true;
    Current_UB_Inv = Cofactor_Inverse_3x3(m);
}

namespace {

// The file as lines without their line ends; `final_end` tells whether the last line had one.
bool load_lines(const std::string& name, std::vector<std::string>& lines, bool& final_end) {
    // Binary mode keeps carriage returns at the ends of the lines, so that write_lines can give
    // back untouched lines byte for byte.
    std::ifstream in(name, std::ios::binary);
    if (!in) return false;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string all = bytes.str();
    lines.clear();
    std::size_t start = 0;
    while (start < all.size()) {
        const auto end = all.find('\n', start);
        // Text after the last line end is a line too: "a\nb" and "a\nb\n" both give two lines and
        // differ only in final_end. An empty file gives no lines and still returns true.
        if (end == std::string::npos) {
            lines.push_back(all.substr(start));
            break;
        }
        lines.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    final_end = !all.empty() && all.back() == '\n';
    return true;
}

// The WAVE line and the UBMAT line (0-based; -1 when absent) as the reader sees them.
void find_update_lines(const std::vector<std::string>& lines, int& wave, int& ubmat) {
    wave = ubmat = -1;
    std::string keyword, value;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        std::string line = lines[n];
        // Without this, "UBMAT" followed by a carriage return would not match the keyword, since
        // split_keyword cuts at a blank only.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::string adjusted(Trimmed_Left(line));
        if (is_comment(adjusted)) continue;
        split_keyword(adjusted, keyword, value);
        if (keyword == "WAVE") wave = static_cast<int>(n);
        if (keyword == "UBMAT") ubmat = static_cast<int>(n);
        if (wave >= 0 && ubmat >= 0) return;
    }
}

// A new text for a line, keeping its carriage return.
void replace_line(std::string& line, std::string text) {
    if (!line.empty() && line.back() == '\r') text += '\r';
    line = std::move(text);
}

// Writes the lines to a temporary file beside the target and then renames it over the target, so a
// failed write leaves the old file in place. The process number in the name keeps two programs
// from sharing one temporary: "a.geom" is written as "a.geom.new1234" by process 1234.
bool write_lines(const std::string& name, const std::vector<std::string>& lines, bool final_end) {
    namespace fs = std::filesystem;
    const fs::path target(name);
    fs::path temporary = target;
    temporary += ".new" + std::to_string(::getpid());
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        for (std::size_t n = 0; n < lines.size(); ++n) {
            out << lines[n];
            // The last line gets a line end only if the file had one when it was loaded.
            if (n + 1 < lines.size() || final_end) out << '\n';
        }
        // Flushed here so that an error such as a full disk shows before the rename. The block
        // then closes the stream, so the rename acts on a finished file.
        out.flush();
        if (!out) {
            std::error_code ec;
            fs::remove(temporary, ec);
            return false;
        }
    }
    std::error_code ec;
    fs::rename(temporary, target, ec);
    if (ec) fs::remove(temporary, ec);
    return !ec;
}

}  // namespace

// Replaces the wavelength and the UB matrix in the file and makes them the current orientation.
// All checks and the backup come before the first change, so a file without the needed lines is
// left alone and gets no backup.
void Update_Current_Instrm_File(const std::string& file, const Mat3& ub, float wave) {
    const std::string name(Trimmed(file));
    if (!Current_Instrm_Set) {
        Instrm_Data_Error_State.Set(
            " Current Instrument not set! (call subroutine: Read_Current_Instrm) ");
        return;
    }
    std::vector<std::string> lines;
    bool final_end = false;
    const bool loaded = load_lines(name, lines, final_end);
    if (!loaded || lines.empty()) {
        Instrm_Data_Error_State.Set("Error opening the file: " + name + " => ZERO lines found!");
        return;
    }
    int wave_line = -1, ub_line = -1;
    find_update_lines(lines, wave_line, ub_line);
    std::string missing;
    if (wave_line < 0)
        missing = ", no WAVE line to update";
    else if (ub_line < 0)
        missing = ", no UBMAT line to update";
    else if (ub_line + 3 >= static_cast<int>(lines.size()))
        missing = ", fewer than three lines after UBMAT";
    if (!missing.empty()) {
        Instrm_Data_Error_State.Set("Error updating the file: " + name + missing);
        return;
    }
    std::error_code ec;
    // The copy is made while the file still has its old contents, and it replaces the backup of an
    // earlier update.
    std::filesystem::copy_file(name, name + ".bak",
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (ec) {
        Instrm_Data_Error_State.Set("Error opening the backup file: " + name + ".bak");
        return;
    }
    std::string& w = lines[static_cast<std::size_t>(wave_line)];
    // The line's leading blanks and the keyword as it is spelt are kept, and everything after the
    // keyword is replaced. "WAVE 0.71" with 1.54 becomes "WAVE", a blank and "   1.54000". When no
    // blank follows the keyword, `end` is npos and the minimum cuts at the end of the line, before
    // a carriage return, which replace_line adds again.
    const auto start = w.find_first_not_of(' ');
    const auto end = w.find(' ', start);
    const std::string head = w.substr(0, std::min(end, w.size() - (w.back() == '\r' ? 1 : 0)));
    replace_line(w, head + " " + rt::Format_Text("(f10.5)", wave));
    for (int i = 1; i <= 3; ++i)
        replace_line(lines[static_cast<std::size_t>(ub_line + i)],
                     rt::Format_Text("(3f12.7)", ub(i, 1), ub(i, 2), ub(i, 3)));
    // The file receives `ub` as given, while the orientation in memory also takes the setting of
    // the record, as happens when a file with a SETTING line is read.
    Set_Orientation_UB(wave, ub, Current_Instrm.setting);
    if (!write_lines(name, lines, final_end))
        Instrm_Data_Error_State.Set("Error updating the file: " + name);
}

namespace {

// Pairs the output unit with the two forms of line that both writers use: a finished text, or a
// formatted real between a label and a tail.
struct Listing {
    int unit;
    void line(const std::string& text) const { rt::Write_Line(unit, text); }
    void real(const std::string& label, float v, const std::string& format,
              const std::string& tail = "") const {
        line(label + rt::Format_Text(format, v) + tail);
    }
};

template <int N>
void motor_lines(const Listing& o, int count, const Vec<std::string, N>& names,
                 const Mat<float, N, 2>& limits, const Vec<float, N>& offsets,
                 const std::string& lead, const std::string& format) {
    // The count is held to the size of the arrays, so a record with a larger number does not index
    // past them.
    for (int m = 1; m <= std::min(count, N); ++m)
        o.line(lead + Padded(names(m), Motor_Name_Length) +
               rt::Format_Text(format, limits(m, 1), limits(m, 2), offsets(m)));
}

void write_listing(const Listing& o, const Instrument_Geometry& g) {
    const std::string dash = " " + std::string(75, '-');
    // Holds the leading blank itself, so it can be appended to a number as the tail of `real`.
    const std::string unit = " " + Padded(g.dist_units, Instrm_Units_Length);
    o.line(dash);
    o.line(" ---   INFORMATION ABOUT THE CURRENT INSTRUMENT AND ORIENTATION MATRIX   ---");
    o.line(dash);
    o.line(" ");
    o.line("        INFO: " + Padded(g.info, Instrm_Info_Length));
    o.line("        NAME: " + Padded(g.name, Instrm_Name_Length));
    o.line("        GEOM: " + Padded(g.geom, Instrm_Geom_Length));
    o.line("    BL_FRAME: " + Padded(g.bl_frame, Instrm_Frame_Length));
    o.line("  DIST_UNITS: " + Padded(g.dist_units, Instrm_Units_Length));
    o.line("  ANGL_UNITS: " + Padded(g.angl_units, Instrm_Units_Length));
    o.line("    DET_TYPE: " + Padded(g.det_type, Instrm_Det_Type_Length));
    o.real("  DIST_SDETR: ", g.dist_det, "(f8.3)", unit);
    if (Is_Laue_Instrument(g)) {
        o.real("  LAMBDA_MIN: ", g.lambda_min, "(f8.3)", " Angstroms");
        o.real("  LAMBDA_MAX: ", g.lambda_max, "(f8.3)", " Angstroms");
    }
    o.real("  HORIZ_SIZE: ", g.horiz_size, "(f8.3)", unit);
    o.real("   VERT_SIZE: ", g.vert_size, "(f8.3)", unit);
    o.real("   ANODE_GAP: ", g.anode_gap, "(f8.3)", unit);
    o.real(" CATHODE_GAP: ", g.cathode_gap, "(f8.3)", unit);
    o.line("  HORIZ_PXEL: " + rt::Format_Text("(i5)", g.horiz_pixels));
    o.line("   VERT_PXEL: " + rt::Format_Text("(i5)", g.vert_pixels));
    if (g.num_ang > 0) {
        o.line("  NUMBER_ANG: " + rt::Format_Text("(i5)", g.num_ang));
        o.line("  Names of Angular Motors, Limits (Min-Max) and Offsets:   ");
        motor_lines(o, g.num_ang, g.ang_names, g.ang_limits, g.ang_offsets, std::string(9, ' '),
                    "(3f9.3)");
    }
    if (g.num_disp > 0) {
        o.line("  NUMBER_DISP: " + rt::Format_Text("(i5)", g.num_disp));
        o.line("  Names of Displacement Motors, Limits (Min-Max) and Offsets:   ");
        motor_lines(o, g.num_disp, g.disp_names, g.disp_limits, g.disp_offsets, std::string(9, ' '),
                    "(3f9.3)");
    }
    o.line("  DET_OFFSET: " +
           rt::Format_Text("(3f8.2)", g.det_offsets(1), g.det_offsets(2), g.det_offsets(3)));
    const char* labels[3] = {"   e1_COMPNT: ", "   e2_COMPNT: ", "   e3_COMPNT: "};
    // Each line shows one column of the setting matrix, that is, one vector, and not one row.
    for (int j = 1; j <= 3; ++j)
        o.line(labels[j - 1] +
               rt::Format_Text("(3f8.3)", g.setting(1, j), g.setting(2, j), g.setting(3, j)));
    o.line(" ");
    o.line("       ORIENTATION MATRIX  UB                       INVERSE OF UB-MATRIX");
    o.line(dash);
    o.line(" ");
    // Row i of UB and row i of its inverse share a line. Both come from the shared orientation,
    // not from the record passed in.
    for (int i = 1; i <= 3; ++i)
        o.line("  " +
               rt::Format_Text("(3f11.6)", Current_UB(i, 1), Current_UB(i, 2), Current_UB(i, 3)) +
               std::string(8, ' ') +
               rt::Format_Text("(3f11.5)", Current_UB_Inv(i, 1), Current_UB_Inv(i, 2),
                               Current_UB_Inv(i, 3)));
    o.line(" ");
    // A Laue instrument has its band printed further up instead of a single wavelength.
    if (!Is_Laue_Instrument(g)) o.real("  WAVELENGTH:", Current_Wave, "(f8.4)", " angstroms");
}

void write_keyword_form(const Listing& o, const Instrument_Geometry& g) {
    const bool laue = Is_Laue_Instrument(g);
    o.line("INFO " + Padded(g.info, Instrm_Info_Length));
    o.line("NAME " + g.name);
    o.line("GEOM " + rt::Format_Text("(i3)", g.geom_code) + "  " + g.geom);
    o.line("BLFR " + g.bl_frame);
    o.line("DIST_UNITS " + g.dist_units);
    o.line("ANGL_UNITS " + g.angl_units);
    // The word "ipsd" must stand between the type and the number, because the DET_TYPE branch of
    // treat_keyword finds the number by it.
    o.line("DET_TYPE " + std::string(Trimmed(g.det_type)) + " ipsd " +
           rt::Format_Text("(i3)", g.ipsd));
    o.real("DIST_DET ", g.dist_det, "(f8.3)");
    if (laue) {
        o.real("LAMBDA_MIN: ", g.lambda_min, "(f8.3)");
        o.real("LAMBDA_MAX: ", g.lambda_max, "(f8.3)");
    }
    o.line("DIM_XY " + rt::Format_Text("(2f8.3,2i5)", g.horiz_size, g.vert_size, g.horiz_pixels,
                                       g.vert_pixels));
    o.line("GAPS_DET " + rt::Format_Text("(2f8.4)", g.anode_gap, g.cathode_gap));
    o.real("WAVE ", Current_Wave, "(f8.5)");
    if (!laue) {
        o.line("UBMAT");
        for (int i = 1; i <= 3; ++i)
            o.line(
                rt::Format_Text("(3f14.9)", Current_UB(i, 1), Current_UB(i, 2), Current_UB(i, 3)));
    }
    const Mat3& s = g.setting;
    o.line("SETTING " + rt::Format_Text("(9f6.1)", s(1, 1), s(2, 1), s(3, 1), s(1, 2), s(2, 2),
                                        s(3, 2), s(1, 3), s(2, 3), s(3, 3)));
    // The counts are written before the limits because read_motors refuses limits whose count has
    // not been read.
    o.line("NUM_ANG  " + rt::Format_Text("(i4)", g.num_ang));
    o.line("NUM_DISP " + rt::Format_Text("(i4)", g.num_disp));
    if (g.num_ang >= 1) {
        o.line("ANG_LIMITS");
        motor_lines(o, g.num_ang, g.ang_names, g.ang_limits, g.ang_offsets, std::string(6, ' '),
                    "(2f8.2,f10.4)");
    }
    if (g.num_disp >= 1) {
        o.line("DISP_LIMITS");
        motor_lines(o, g.num_disp, g.disp_names, g.disp_limits, g.disp_offsets, std::string(6, ' '),
                    "(2f8.2,f10.4)");
    }
    o.line("DET_OFF " +
           rt::Format_Text("(3f10.4)", g.det_offsets(1), g.det_offsets(2), g.det_offsets(3)));
    const int h = g.horiz_pixels, v = g.vert_pixels;
    // The efficiencies come last, so leaving here drops nothing else. They are written for
    // detectors other than Laue with at most 512 pixels each way.
    if (laue || h > 512 || v > 512) return;
    o.line("DET_ALPHAS");
    // The repeat count is built into the format: 32 vertical pixels give "(   32f8.4)", which puts
    // a whole row on one line.
    const std::string format = "(" + rt::Format_Text("(i5)", v) + "f8.4)";
    // A negative pixel number would turn into a huge size in the conversion; it gives an empty row
    // instead.
    std::vector<float> row(static_cast<std::size_t>(std::max(v, 0)));
    // The array may be missing or smaller than the pixel numbers of the record. Ones are then
    // written, the same values that fill_alphas gives.
    const bool held = g.alphas.allocated() && g.alphas.extent(1) >= h && g.alphas.extent(2) >= v;
    for (int i = 1; i <= h; ++i) {
        for (int j = 1; j <= v; ++j) row[j - 1] = held ? g.alphas(i, j) : 1.0f;
        o.line(rt::Format_Text(format, row));
    }
}

}  // namespace

void Write_Current_Instrm(int unit, std::optional<bool> keyword_form) {
    const Listing o{unit};
    if (keyword_form)
        write_keyword_form(o, Current_Instrm);
    else
        write_listing(o, Current_Instrm);
}

void Set_Default_Instrm(std::optional<bool> laue,
                        std::optional<std::array<float, 2>> lambda_limits) {
    // The names, limits and offsets of all motors are cleared first, because only the motors in
    // use are set below.
    Instrument_Geometry& g = Current_Instrm;
    g.det_offsets = Vec3{};
    g.disp_offsets = {};
    g.disp_limits = {};
    g.ang_limits = {};
    g.ang_offsets = {};
    g.ang_names = {};
    g.disp_names = {};
    g.setting = Mat3::identity();
    float wave = 0.0f;
    if (laue) {
        g.info = "Default Laue diffractrometer";
        g.name = "LaueDiff";
        g.geom = "Laue";
        // The limits of the caller are used for the Laue instrument only; without them the band is
        // 0.7 to 5.5.
        const std::array<float, 2> limits =
            lambda_limits.value_or(std::array<float, 2>{0.7f, 5.5f});
        g.lambda_min = limits[0];
        g.lambda_max = limits[1];
        g.geom_code = 3;
        wave = 2.0f;
        g.horiz_pixels = 2560;
        g.vert_pixels = 1980;
        g.horiz_size = 256.0f;
        g.vert_size = 198.0f;
        g.anode_gap = g.cathode_gap = 0.0f;
        g.ang_names(1) = "Gamma";
        g.ang_limits(1, 1) = 2.0f;
        g.ang_limits(1, 2) = 175.0f;
    } else {
        g.info = "Default 4-cercles diffractrometer";
        g.name = "4C-Diff";
        g.geom = Fixed_Text("4C-Diff High-Chi, Eulerian cradle", Instrm_Geom_Length);
        g.geom_code = 2;
        wave = 0.71f;
        g.horiz_pixels = g.vert_pixels = 32;
        g.horiz_size = g.vert_size = 64.0f;
        g.anode_gap = g.cathode_gap = 2.0f;
        g.ang_names(1) = "2Theta";
        g.ang_limits(1, 1) = 2.0f;
        g.ang_limits(1, 2) = 130.0f;
    }
    g.dist_det = 488.0f;
    g.angl_units = "deg";
    g.bl_frame = "z-up";
    g.dist_units = "mm";
    g.det_type = "Flat_rect";
    g.ipsd = 2;
    // Motor 1 was set in the branch above, as Gamma or 2Theta; motors 2 to 4 are the same for both
    // instruments and follow in the loop, where m = 2 takes entry 0, Omega from 1 to 49.
    g.num_ang = 4;
    g.num_disp = 0;
    const char* names[3] = {"Omega", "Chi", "Phi"};
    const float limits[3][2] = {{1.0f, 49.0f}, {77.0f, 202.0f}, {-180.0f, 180.0f}};
    for (int m = 2; m <= 4; ++m) {
        g.ang_names(m) = names[m - 2];
        g.ang_limits(m, 1) = limits[m - 2][0];
        g.ang_limits(m, 2) = limits[m - 2][1];
    }
    // Has to come after the branches, which set the pixel numbers. The Laue plate of 2560 x 1980
    // gives 5,068,800 values.
    fill_alphas(g, g.horiz_pixels, g.vert_pixels);
    // The determinant of this matrix is about 0.0043, well above the bound of 1.0e-5 in
    // Set_Orientation_UB, so the call below takes it. No setting is passed, which makes the
    // current one the identity, like g.setting above.
    const Mat3 ub = Mat3::from_rows({{-0.0989455f, 0.0045075f, -0.1588914f},
                                     {0.0671905f, -0.1487497f, -0.0460609f},
                                     {-0.1005396f, -0.0642365f, 0.0607861f}});
    Set_Orientation_UB(wave, ub);
    Current_Instrm_Set = true;
}

}  // namespace quarnel
