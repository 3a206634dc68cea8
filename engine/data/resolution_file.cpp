#include "engine/data/resolution_file.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "engine/data/free_numbers.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"

namespace engine {

namespace rt = quarnel::runtime;

namespace {

constexpr int Line_Length = 132;
constexpr int Listing_Unit = 7;

// Lines read from the resolution unit since it was opened, and the file open on it.
int Irf_Line_Number = 0;
std::string Irf_Open_Name;

std::string file_name(int n) {
    return std::string(quarnel::Trimmed(Resolution_File_Names(n)));
}

bool note(std::string_view adjusted) {
    return adjusted.empty() || adjusted[0] == '!' || adjusted[0] == '#';
}

[[noreturn]] void stop_read_error(std::string_view what) {
    const std::string message = " => Error reading the instrumental resolution file " +
                                Irf_Open_Name + ", line " + std::to_string(Irf_Line_Number) + ": " +
                                std::string(what);
    Show_Stop_Warning(message, 1);
    throw Run_Stop(message);
}

std::string trimmed(std::string_view line) {
    return std::string(quarnel::Trimmed_Both(line));
}

// A line the reader takes nothing from, though it is no note: named on the console and in the
// listing, as the run goes on without it.
void passed_over(std::string_view line, std::string_view why) {
    const std::string text = " => Instrumental resolution file " + Irf_Open_Name + ", line " +
                             std::to_string(Irf_Line_Number) + ": " + std::string(why) +
                             "; the line is passed over: " + trimmed(line);
    Write_Message(text);
    if (rt::Unit_Is_Open(Listing_Unit)) rt::Write_Line(Listing_Unit, text);
}

// The characters of the line that stand where a blank was meant (a tab, a form feed, a vertical
// tab, a no-break space) made blanks; a NUL or a carriage return within it, which no line of a
// resolution file holds, stops the run.
void blank_separators(std::string& line) {
    if (const quarnel::Line_Fault fault = quarnel::Blank_Line_Separators(line);
        fault != quarnel::Line_Fault::None)
        stop_read_error("the line " + quarnel::Line_Fault_Description(fault));
}

// Reads the next line, left-adjusted, with blanks where blanks were meant; false at the end of
// the file. A line is 132 characters: one whose text runs past them is refused rather than read
// cut there (blanks past them, a note and the title are harmless).
bool next_line(std::string& line) {
    if (rt::Read_Line(Resolution_Unit, line) != rt::IO_OK) return false;
    ++Irf_Line_Number;
    blank_separators(line);
    const bool beyond =
        line.size() > Line_Length && line.find_first_not_of(' ', Line_Length) != std::string::npos;
    const std::size_t first = line.find_first_not_of(' ');
    line.erase(0, first == std::string::npos ? line.size() : first);
    if (beyond && !note(line))
        stop_read_error("the line runs beyond the " + std::to_string(Line_Length) +
                        " characters of a line of a resolution file");
    return true;
}

bool begins(std::string_view line, std::string_view key) {
    return line.substr(0, key.size()) == key;
}

std::string_view after(std::string_view line, std::size_t n) {
    return n < line.size() ? line.substr(n) : std::string_view{};
}

// A word of the line's values that a read would take for a number but that is none read whole
// (1e, 1.5x, NaN, 1,5 where one value is wanted) stops the run with the file and the line:
// ignored like a word, or read in part, it would leave the instrument another one.
void check_words(std::string_view text, std::string_view kinds, std::string_view line) {
    const std::string refusal = free_numbers::List_Refusal(text, kinds, {}, line);
    if (!refusal.empty()) stop_read_error(refusal);
}

std::string numbers_text(std::size_t n) {
    return std::to_string(n) + (n == 1 ? " number" : " numbers");
}

// The items from `text`, each read whole, or the run stops naming the line: when a word is no
// number read whole, when the text holds fewer values than `what` takes (the instrument would
// keep another value than the file gives), and when a number follows them (a decimal comma,
// read as two numbers, shifts every value after it).
template <class... T>
void read_whole(std::string_view text, std::string_view what, std::string_view line, T&... items) {
    check_words(text, std::string{(std::is_integral_v<T> ? 'i' : 'f')...}, line);
    std::tuple<T...> v{};
    const auto read = [&](auto&... more) {
        return std::apply([&](auto&... e) { return rt::Read_List(text, e..., more...); }, v);
    };
    if (read() != rt::IO_OK)
        stop_read_error(std::string(what) + " takes " + numbers_text(sizeof...(T)) + ": " +
                        trimmed(line));
    std::string next;
    {
        std::tuple<T...> kept = v;
        const int status = read(next);
        v = kept;
        if (status == rt::IO_OK && free_numbers::Taken_For_Number(next))
            stop_read_error(
                std::string(what) + " takes " + numbers_text(sizeof...(T)) + ", and " + next +
                " follows them (a decimal comma reads as two numbers): " + trimmed(line));
    }
    std::tie(items...) = v;
}

// The keyword's values from the text right after it.
template <class... T>
void values(std::string_view line, std::string_view key, T&... items) {
    read_whole(after(line, key.size()), "the " + std::string(key) + " line", line, items...);
}

// One word of up to 6 characters after the keyword, which it takes; the run stops when there is
// none, or, unless a value may follow it, when a number follows it.
std::string word_after(std::string_view line, std::string_view key, bool value_follows = false) {
    std::string w, next;
    if (rt::Read_List(after(line, key.size()), w) != rt::IO_OK || w.empty())
        stop_read_error("the " + std::string(key) + " line takes a word: " + trimmed(line));
    if (!value_follows && rt::Read_List(after(line, key.size()), w, next) == rt::IO_OK &&
        free_numbers::Taken_For_Number(next))
        stop_read_error("the " + std::string(key) +
                        " line takes a word and no number: " + trimmed(line));
    return w.substr(0, 6);
}

bool first_is(std::string_view word, std::size_t k, std::string_view lower,
              std::string_view upper = {}) {
    const std::string_view head = word.substr(0, k);
    return head == lower || (!upper.empty() && head == upper);
}

void set_job_word(int n, std::string_view line, std::string_view word, bool time_of_flight) {
    std::int32_t& job = Pattern_Block.Job(n);
    if (const std::optional<int> given = Resolution_Job_Word(word, job, time_of_flight)) {
        job = *given;
        return;
    }
    stop_read_error(std::string("the word of the JOBT line begins with none of ") +
                    (time_of_flight ? "TOF and TOFC" : "XR, XRC, NEUT and NEUC") +
                    " (in capitals or in small letters): " + trimmed(line));
}

// The words of a text parted by blanks.
std::vector<std::string_view> blank_words(std::string_view text) {
    std::vector<std::string_view> words;
    for (std::size_t b = text.find_first_not_of(' '); b != std::string_view::npos;) {
        const std::size_t e = std::min(text.find(' ', b), text.size());
        words.push_back(text.substr(b, e - b));
        b = text.find_first_not_of(' ', e);
    }
    return words;
}

// The real right after the first occurrence of `lower` in the line (of `upper` when `lower`
// does not occur); false when there is none there. A number further on, which the read there
// would leave (GEOM synchrotron 0.91: its value is read right after the letters sync), stops
// the run.
bool value_after_word(std::string_view line, std::string_view lower, std::string_view upper,
                      float& value) {
    std::size_t at = line.find(lower);
    std::size_t len = lower.size();
    if (at == std::string_view::npos) {
        at = line.find(upper);
        len = upper.size();
    }
    const std::string_view text =
        at == std::string_view::npos ? std::string_view{} : after(line, at + len);
    const std::vector<std::string_view> words = blank_words(text);
    if (!words.empty() && free_numbers::Taken_For_Number(words[0])) {
        read_whole(text, "the GEOM line", line, value);
        return true;
    }
    for (const std::string_view w : words)
        if (free_numbers::Taken_For_Number(w))
            stop_read_error("the number " + std::string(w) +
                            " of the GEOM line is not read: a geometry's value stands right "
                            "after its letters SYNC, PSD or TRMF (GEOM SYNC 0.91): " +
                            trimmed(line));
    return false;
}

void set_geometry(int n, std::string_view line) {
    auto& pb = Pattern_Block;
    auto& ir = Instrument_Resolution;
    const std::string word = word_after(line, "GEOM", true);
    const std::optional<int> code = Resolution_Geometry_Word(word);
    if (!code)
        stop_read_error(
            "the word of the GEOM line begins with none of BRAG, DEBY, SYNC, PSD, "
            "TRMB and TRMF (in capitals or in small letters): " +
            trimmed(line));
    pb.Ilo(n) = *code;
    float v = 0.0f;
    switch (*code) {
        case 3:
            if (value_after_word(line, "sync", "SYNC", v)) {
                pb.Rpolarz(n) = v;
                ir.Irf_Rpolarz(n) = true;
            }
            break;
        case 1:
            if (value_after_word(line, "psd", "PSD", v)) pb.PSD(n) = v;
            break;
        case 4:
            if (value_after_word(line, "trmf", "TRMF", v)) pb.PSD(n) = v;
            break;
        default:
            // The geometries that take no value: a number after their word is read by nothing.
            word_after(line, "GEOM");
            break;
    }
}

void read_wave(int n, std::string_view line) {
    float l1 = 0.0f, l2 = 0.0f, ratio = 0.0f;
    values(line, "WAVE", l1, l2, ratio);
    // As the programs' instrument lines are judged: a wavelength above 0, and a second one (where
    // there is one) within a tenth of the first, as the two lines of a tube are; anything else
    // tells of a decimal comma (1,5406 is 1 and 5406) or of numbers run together.
    const bool second = l2 == 0.0f ? ratio == 0.0f : std::fabs(l2 - l1) <= 0.1f * l1;
    if (!(l1 > 0.0f) || !second)
        stop_read_error(
            "the wavelengths of a WAVE line are one above 0 and a second (where the "
            "ratio is not 0) within a tenth of it: " +
            trimmed(line));
    auto& pb = Pattern_Block;
    pb.Lambda(1, n) = l1;
    pb.Lambda(2, n) = l2;
    pb.Lambda_Weights(1, n) = 1.0f;
    pb.Lambda_Weights(2, n) = ratio;
    Instrument_Resolution.Irf_Wave(n) = true;
}

void read_s2enrg(int n, std::string_view line) {
    auto& ir = Instrument_Resolution;
    float e1 = 0.0f, e2 = 0.0f, zero = 0.0f;
    values(line, "S2ENRG", e1, e2, zero);
    ir.Dtt1_i(n) = e1;
    ir.Dtt2_i(n) = e2;
    ir.Zero_i(n) = zero;
}

constexpr std::string_view Widths_Line = "a line of widths (U V W X Y Z)";

void read_widths(std::string_view line, std::array<float, 6>& v) {
    read_whole(line, Widths_Line, line, v[0], v[1], v[2], v[3], v[4], v[5]);
}

bool begins_as_number(std::string_view line) {
    const std::vector<std::string_view> words = blank_words(line);
    return !words.empty() && free_numbers::Taken_For_Number(words[0]);
}

void store_widths(int n, int wavelength, const std::array<float, 6>& v) {
    auto& ir = Instrument_Resolution;
    ir.U_inst(wavelength, n) = v[0];
    ir.V_inst(wavelength, n) = v[1];
    ir.W_inst(wavelength, n) = v[2];
    ir.X_inst(wavelength, n) = v[3];
    ir.Y_inst(wavelength, n) = v[4];
    ir.Z_inst(wavelength, n) = v[5];
}

void read_constant_wavelength_section(int n) {
    auto& pb = Pattern_Block;
    auto& ir = Instrument_Resolution;
    std::string line;
    while (next_line(line)) {
        float v = 0.0f;
        if (note(line)) continue;
        if (begins(line, "JOBT")) {
            set_job_word(n, line, word_after(line, "JOBT"), false);
        } else if (begins(line, "WAVE")) {
            read_wave(n, line);
        } else if (begins(line, "THRG") || begins(line, "ENRG")) {
            float a = 0.0f, b = 0.0f, c = 0.0f;
            values(line, line.substr(0, 4), a, b, c);
            pb.Thmin(n) = a;
            pb.Step(n) = b;
            pb.Thmax(n) = c;
            ir.Irf_Range(n) = true;
        } else if (begins(line, "S2ENRG")) {
            read_s2enrg(n, line);
        } else if (begins(line, "TWOTH")) {
            values(line, "TWOTH", v);
            ir.TwoThetaBank(n) = v;
        } else if (begins(line, "CTHM")) {
            values(line, "CTHM", v);
            pb.Cthm(n) = v;
            ir.Irf_Cthm(n) = true;
        } else if (begins(line, "RKK")) {
            values(line, "RKK", v);
            pb.Rpolarz(n) = v;
            ir.Irf_Rpolarz(n) = true;
        } else if (begins(line, "GEOM")) {
            set_geometry(n, line);
        } else if (begins(line, "PROF")) {
            std::int32_t npr = 0;
            float shape = 0.0f, x = 0.0f, y = 0.0f;
            values(line, "PROF", npr, shape, x, y);
            pb.Npr(n) = npr;
            if (npr != 7) {
                auto& values_ = Phase_Pattern_Params.Phase_Param_Values;
                for (int k = 1; k <= Phase_Flags.Nph; ++k) {
                    values_(k, phase_slot::Shape1, n) = shape;
                    values_(k, phase_slot::X, n) = x;
                    values_(k, phase_slot::Y, n) = y;
                }
            }
        } else if (begins(line, "ASYM")) {
            float sl = 0.0f, dl = 0.0f;
            values(line, "ASYM", sl, dl);
            ir.Tab_SL(1, n) = sl;
            ir.Tab_DL(1, n) = dl;
            ir.Table_Points(n) = 1;
            ir.Irf_Asym(n) = true;
        } else {
            // A misspelt keyword would be taken for the widths: it is named as what it is.
            if (!begins_as_number(line))
                stop_read_error(
                    "no keyword of a resolution file, nor the six numbers U V W X Y Z of its "
                    "widths: " +
                    trimmed(line));
            std::array<float, 6> first{};
            read_widths(line, first);
            store_widths(n, 1, first);
            // The line after the first widths is consumed whatever it holds: the second
            // wavelength's widths when it begins as a number (then whole), or else nothing, the
            // second wavelength taking the first one's.
            std::array<float, 6> second = first;
            if (next_line(line)) {
                if (begins_as_number(line))
                    read_widths(line, second);
                else if (!note(line))
                    passed_over(line,
                                "no second line of widths U V W X Y Z follows the first, whose "
                                "widths the second wavelength takes");
            }
            store_widths(n, 2, second);
            return;
        }
    }
}

// `count` reals in free format from the next line of the resolution unit on, over as many
// lines as they take; the run stops where they cannot be read whole.
void read_free_values(float* out, int count, const std::string& what) {
    int line_number = Irf_Line_Number;
    const std::string refusal = Read_Free_Resolution_Values(
        [](std::string& line, int& number) {
            if (!next_line(line)) return false;
            number = Irf_Line_Number;
            return true;
        },
        std::span<float>(out, static_cast<std::size_t>(count)), what, line_number);
    if (refusal.empty()) return;
    Irf_Line_Number = line_number;
    stop_read_error(refusal);
}

// The count of a table or list: from 0 to the table's 400 rows.
int table_count(std::int32_t count, std::string_view line) {
    if (count < 0) stop_read_error("the count of a table is below 0: " + trimmed(line));
    if (count > Max_Table_Points)
        stop_read_error("a table of more than " + std::to_string(Max_Table_Points) + " rows");
    return count;
}

void read_lookup_section(int n, int res) {
    auto& ir = Instrument_Resolution;
    std::string line;
    for (;;) {
        if (!next_line(line)) stop_read_error("the lookup table is missing");
        if (note(line)) continue;
        if (begins(line, "WAVE")) {
            read_wave(n, line);
            continue;
        }
        if (res == 4 && begins(line, "S2ENRG")) {
            read_s2enrg(n, line);
            continue;
        }
        std::int32_t count = 0;
        read_whole(line, "the count line of the lookup table", line, count);
        ir.Table_Points(n) = table_count(count, line);
        const int columns = res == 8 ? 5 : 3;
        std::array<float, 5 * Max_Table_Points> v{};
        read_free_values(v.data(), columns * count, "the lookup table");
        for (int i = 1; i <= count; ++i) {
            const float* row = v.data() + columns * (i - 1);
            ir.Tab_X(i, n) = row[0];
            ir.Tab_HG(i, n) = row[1];
            ir.Tab_HL(i, n) = row[2];
            if (res == 8) {
                ir.Tab_SL(i, n) = row[3];
                ir.Tab_DL(i, n) = row[4];
            }
        }
        return;
    }
}

void read_row_list(int n, std::string_view line, std::string_view key, bool with_shift) {
    auto& ir = Instrument_Resolution;
    std::int32_t count = 0;
    values(line, key, count);
    ir.Table_Points(n) = table_count(count, line);
    const bool echo = Run_Controls.Debug_Listing && Run_Controls.Debug_Unit > 0;
    if (echo) rt::Write_Line(Run_Controls.Debug_Unit, quarnel::Trimmed(line));
    std::string row;
    const std::string what = "a row of the " + std::string(key) + " list";
    for (int i = 1; i <= count; ++i) {
        if (!next_line(row)) {
            const std::string message =
                with_shift ? " => Error reading the LOOKUP table with items: d-spacing, sigma^2, "
                             "gamma, alpha, beta & Shift"
                           : " => Error reading the LOOKUP table with items: d-spacing, sigma^2, "
                             "gamma, alpha & beta";
            rt::Write_Line(7, message);
            // The table ends with the file: the line after its last one is missing.
            Write_Message(" => Instrumental resolution file " + Irf_Open_Name + ", line " +
                          std::to_string(Irf_Line_Number + 1) + ": the table announced " +
                          std::to_string(count) + " rows");
            Show_Stop_Warning(message, 1);
        }
        if (echo)
            rt::Write_Line(Run_Controls.Debug_Unit,
                           rt::Format_Text("(i8,2x,a)", i, quarnel::Trimmed(row)));
        float x = 0.0f, hg = 0.0f, hl = 0.0f, alpha = 0.0f, beta = 0.0f, shift = 0.0f;
        if (with_shift)
            read_whole(row, what, row, x, hg, hl, alpha, beta, shift);
        else
            read_whole(row, what, row, x, hg, hl, alpha, beta);
        ir.Tab_X(i, n) = x;
        ir.Tab_HG(i, n) = hg;
        ir.Tab_HL(i, n) = hl;
        ir.Tab_Alpha(i, n) = alpha;
        ir.Tab_Beta(i, n) = beta;
        ir.Tab_Shift(i, n) = with_shift ? shift : 0.0f;
    }
    ir.Irf_AlfBet_Table(n) = true;
    ir.Irf_SigGam_Table(n) = true;
    if (with_shift) ir.Irf_Shift_Table(n) = true;
}

// The lists of triplets or pairs: Tab_X and the two (or one) columns given. A list of no rows
// reads no line: the one after it is the section's next line.
void read_free_list(int n, std::string_view line, std::string_view key, Member<float, 2>* c1,
                    Member<float, 2>* c2, Member<bool, 1>& flag) {
    auto& ir = Instrument_Resolution;
    std::int32_t count = 0;
    values(line, key, count);
    ir.Table_Points(n) = table_count(count, line);
    const int columns = c2 ? 3 : 2;
    std::array<float, 3 * Max_Table_Points> v{};
    read_free_values(v.data(), columns * count, "the " + std::string(key) + " list");
    for (int j = 0; j < columns * count; ++j) {
        const int i = j / columns + 1;
        const int c = j % columns;
        if (c == 0) ir.Tab_X(i, n) = v[j];
        if (c == 1) (*c1)(i, n) = v[j];
        if (c == 2) (*c2)(i, n) = v[j];
    }
    if (count > 0) flag(n) = true;
}

void read_time_of_flight_section(int n) {
    auto& pb = Pattern_Block;
    auto& ir = Instrument_Resolution;
    const int res = pb.Res(n);
    std::string line;
    const auto other_types = [&](std::string_view key) {
        passed_over(line, "the " + std::string(key) +
                              " line is read for the resolution types 5 and 6, not for " +
                              std::to_string(res));
    };
    while (next_line(line)) {
        if (begins(line, "END")) return;
        if (note(line)) continue;
        float a = 0.0f, b = 0.0f, c = 0.0f, d = 0.0f, e = 0.0f;
        if (begins(line, "JOBT")) {
            set_job_word(n, line, word_after(line, "JOBT"), true);
        } else if (begins(line, "NPROF") || begins(line, "PROF")) {
            std::int32_t npr = 0;
            read_whole(after(line, 5), begins(line, "NPROF") ? "the NPROF line" : "the PROF line",
                       line, npr);
            pb.Npr(n) = npr;
        } else if (begins(line, "ZD2TOF")) {
            if (res == 5) {
                values(line, "ZD2TOF", a, b, c);
                ir.Zero_i(n) = a;
                ir.Dtt1_i(n) = b;
                ir.Dtt2_i(n) = c;
            } else if (res == 6) {
                values(line, "ZD2TOF", a, b);
                ir.Zero_i(n) = a;
                ir.Dtt1_i(n) = b;
                ir.Dtt2_i(n) = 0.0f;
            } else {
                other_types("ZD2TOF");
            }
        } else if (begins(line, "D2TOF")) {
            if (res == 5) {
                // The 127 columns after the keyword, blanks included.
                const std::string text = quarnel::Padded(after(line, 5).substr(0, 127), 127);
                if (Count_Separated_Items(text) == 3) {
                    values(line, "D2TOF", a, b, c);
                    ir.Dtt1_i(n) = a;
                    ir.Dtt2_i(n) = b;
                    ir.Zero_i(n) = c;
                } else {
                    values(line, "D2TOF", a, b);
                    ir.Dtt1_i(n) = a;
                    ir.Dtt2_i(n) = b;
                }
            } else if (res == 6) {
                pb.Npr(n) = 10;
                values(line, "D2TOF", a);
                ir.Dtt1_i(n) = a;
            } else {
                other_types("D2TOF");
            }
        } else if (begins(line, "TOFRG")) {
            values(line, "TOFRG", a, b, c);
            pb.Thmin(n) = a;
            pb.Step(n) = b;
            pb.Thmax(n) = c;
            ir.Tof_Min_i(n) = a;
            ir.Tof_Max_i(n) = c;
            ir.Irf_Range(n) = true;
        } else if (begins(line, "D2TOT")) {
            values(line, "D2TOT", a, b, c, d);
            ir.Dtt1t_i(n) = a;
            ir.Dtt2t_i(n) = b;
            ir.xcross_i(n) = c;
            ir.wcross_i(n) = d;
        } else if (begins(line, "ZD2TOT")) {
            values(line, "ZD2TOT", a, b, c, d, e);
            ir.Zerot_i(n) = a;
            ir.Dtt1t_i(n) = b;
            ir.Dtt2t_i(n) = c;
            ir.xcross_i(n) = d;
            ir.wcross_i(n) = e;
        } else if (begins(line, "TWOTH")) {
            values(line, "TWOTH", a);
            ir.TwoThetaBank(n) = a;
        } else if (begins(line, "SIGMA")) {
            values(line, "SIGMA", a, b, c);
            ir.Sig2_i(n) = a;
            ir.Sig1_i(n) = b;
            ir.Sig0_i(n) = c;
        } else if (begins(line, "GAMMA")) {
            values(line, "GAMMA", a, b, c);
            ir.Gamma2_i(n) = a;
            ir.Gamma1_i(n) = b;
            ir.Gamma0_i(n) = c;
        } else if (begins(line, "ALFBE")) {
            values(line, "ALFBE", a, b, c, d);
            ir.Alpha0_i(n) = a;
            ir.Beta0_i(n) = b;
            ir.Alpha1_i(n) = c;
            ir.Beta1_i(n) = d;
        } else if (begins(line, "ALFBT")) {
            values(line, "ALFBT", a, b, c, d);
            ir.Alpha0t_i(n) = a;
            ir.Beta0t_i(n) = b;
            ir.Alpha1t_i(n) = c;
            ir.Beta1t_i(n) = d;
        } else if (begins(line, "LIST_SIG_GAM_ALF_BET_SHIFT")) {
            read_row_list(n, line, "LIST_SIG_GAM_ALF_BET_SHIFT", true);
        } else if (begins(line, "LIST_SIG_GAM_ALF_BET")) {
            read_row_list(n, line, "LIST_SIG_GAM_ALF_BET", false);
        } else if (begins(line, "LISTALFBET")) {
            read_free_list(n, line, "LISTALFBET", &ir.Tab_Alpha, &ir.Tab_Beta, ir.Irf_AlfBet_Table);
        } else if (begins(line, "LIST_SHIFT")) {
            read_free_list(n, line, "LIST_SHIFT", &ir.Tab_Shift, nullptr, ir.Irf_Shift_Table);
        } else if (begins(line, "LISTSIGGAM")) {
            read_free_list(n, line, "LISTSIGGAM", &ir.Tab_HG, &ir.Tab_HL, ir.Irf_SigGam_Table);
        } else {
            passed_over(line, "no keyword of a time-of-flight section");
        }
    }
}

void close_resolution_unit() {
    rt::Close_Unit(Resolution_Unit);
    Irf_Unit_Open = false;
    Irf_Open_Name.clear();
}

}  // namespace

std::string Read_Free_Resolution_Values(const std::function<bool(std::string&, int&)>& next,
                                        std::span<float> out, std::string_view what,
                                        int& line_number) {
    const std::size_t count = out.size();
    constexpr std::size_t Repeat_Bound = 100000;
    const std::string takes = std::string(what) + " takes " + numbers_text(count);
    std::string line;
    std::size_t k = 0;
    // The first line of the values with a number written with a decimal comma (1,5), which the
    // read takes for two: where the values then run past the count, that line is the one to
    // mend.
    int comma_line = 0;
    std::string comma_word;
    const auto refusal = [&](const std::string& why) {
        if (comma_line == 0 || comma_line == line_number) return takes + why;
        const std::string later = std::to_string(line_number);
        line_number = comma_line;
        return takes + why + " (on line " + later + "), where " + comma_word +
               " of this line reads as two numbers";
    };
    while (k < count) {
        if (!next(line, line_number))
            return refusal(", and the file ends after " + std::to_string(k) + " of them");
        // A note among the values holds none (a table's column headings after its count).
        if (note(line)) continue;
        std::string_view rest = line;
        for (;;) {
            const std::size_t b = rest.find_first_not_of(" ,");
            if (b == std::string_view::npos) break;
            const std::size_t e = std::min(rest.find_first_of(" ,", b), rest.size());
            const std::string_view item = rest.substr(b, e - b);
            // The blank-parted word the item begins.
            const std::string_view word =
                blank_words(after(line, line.size() - rest.size() + b))[0];
            rest = rest.substr(e);
            if (k == count) {
                if (free_numbers::Taken_For_Number(item))
                    return refusal(", and " + std::string(item) +
                                   " follows them: " + trimmed(line));
                break;
            }
            // r*v: the value v r times.
            std::string_view value_text = item;
            std::size_t repeat = 1;
            const std::size_t star = item.find('*');
            if (star != std::string_view::npos && star > 0 &&
                item.substr(0, star).find_first_not_of("0123456789") == std::string_view::npos) {
                // Its digits alone, leading zeros and all; a count past any table's values is
                // held at a bound past them, and the refusal then gives no count of its own.
                repeat = 0;
                for (const char d : item.substr(0, star))
                    repeat =
                        std::min<std::size_t>(repeat * 10 + std::size_t(d - '0'), Repeat_Bound);
                value_text = item.substr(star + 1);
            }
            if (comma_line == 0 && free_numbers::Decimal_Comma_Word(word)) {
                comma_line = line_number;
                comma_word = std::string(word);
            }
            if (const std::string damaged = free_numbers::List_Refusal(value_text, "f", {}, line);
                !damaged.empty())
                return damaged;
            float v = 0.0f;
            if (repeat < 1 || !free_numbers::Taken_For_Number(value_text) ||
                rt::Read_List(value_text, v) != rt::IO_OK)
                return refusal(", and " + std::string(item) + " is none: " + trimmed(line));
            if (k + repeat > count)
                return refusal(", and " + std::string(item) + " gives " +
                               (repeat == Repeat_Bound ? std::string("far")
                                                       : std::to_string(k + repeat - count)) +
                               " more: " + trimmed(line));
            for (std::size_t r = 0; r < repeat; ++r) out[k++] = v;
        }
    }
    return {};
}

std::optional<int> Resolution_Job_Word(std::string_view word, int job, bool time_of_flight) {
    // The tests run in this order on the word, a later one changing what an earlier one gave.
    bool known = false;
    const auto test = [&](bool hit, int value, bool keep = false) {
        known |= hit;
        if (hit && !keep) job = value;
    };
    if (time_of_flight) {
        test(first_is(word, 3, "tof"), -1);
        test(first_is(word, 3, "TOF"), -1, job == -3);
        test(first_is(word, 4, "tofc", "TOFC"), -3);
    } else {
        test(first_is(word, 4, "neuc", "NEUC"), 3);
        test(first_is(word, 4, "neut"), 1);
        test(first_is(word, 4, "NEUT"), 1, job == 3);
        test(first_is(word, 2, "xr"), 0);
        test(first_is(word, 2, "XR"), 0, job == 2);
        test(first_is(word, 3, "xrc", "XRC"), 2);
    }
    return known ? std::optional<int>(job) : std::nullopt;
}

std::optional<int> Resolution_Geometry_Word(std::string_view word) {
    if (first_is(word, 4, "brag", "BRAG")) return 0;
    if (first_is(word, 4, "deby", "DEBY")) return -2;
    if (first_is(word, 4, "sync", "SYNC")) return 3;
    if (first_is(word, 3, "psd", "PSD")) return 1;
    if (first_is(word, 4, "trmb", "TRMB")) return 2;
    if (first_is(word, 4, "trmf", "TRMF")) return 4;
    return std::nullopt;
}

int Count_Separated_Items(std::string_view text, char separator) {
    const int m = std::min<int>(quarnel::Len_Trim(text), static_cast<int>(text.size()) - 1);
    if (m <= 0) return 0;
    const std::size_t first = text.find_first_not_of(' ');
    std::string copy(first == std::string_view::npos ? std::string_view{} : text.substr(first));
    copy.resize(text.size(), ' ');
    int count = 1;
    for (int i = 0; i < m; ++i)
        if (copy[i] == separator && copy[i + 1] != separator) ++count;
    return count;
}

void Read_Resolution_File(int n) {
    if (n > NPATT) {
        quarnel::Set_Text(Engine_Error_Text,
                          "The external instrumental function can be given only for " +
                              rt::Format_Text("(i3)", NPATT) + " patterns!",
                          Engine_Error_Text_Length);
        Engine_Error = true;
        return;
    }
    // A unit left open for another file is not this pattern's section.
    if (Irf_Unit_Open && (Irf_Open_Name != file_name(n) || !rt::Unit_Is_Open(Resolution_Unit)))
        close_resolution_unit();
    if (!Irf_Unit_Open) {
        Open_Run_File(13, n, 1);
        if (!rt::Unit_Is_Open(Resolution_Unit)) {
            Engine_Error = true;
            return;
        }
        Irf_Open_Name = file_name(n);
        Irf_Line_Number = 0;
        std::string title;
        if (rt::Read_Line(Resolution_Unit, title) != rt::IO_OK)
            stop_read_error("the file has no title line");
        ++Irf_Line_Number;
        // The title is a text the report shows: kept whole, whatever its length.
        blank_separators(title);
        Irf_Title = title;
    }
    auto& ir = Instrument_Resolution;
    for (Member<bool, 1>* flag :
         {&ir.Irf_Wave, &ir.Irf_Cthm, &ir.Irf_Rpolarz, &ir.Irf_Range, &ir.Irf_Asym,
          &ir.Irf_AlfBet_Table, &ir.Irf_SigGam_Table, &ir.Irf_Shift_Table})
        (*flag)(n) = false;

    auto& pb = Pattern_Block;
    const int res = pb.Res(n);
    if (res == 4 || res == 8) {
        read_lookup_section(n, res);
    } else if (pb.Uni(n) == 1) {
        read_time_of_flight_section(n);
    } else {
        read_constant_wavelength_section(n);
    }

    // The next pattern reads on only when it has a resolution file and it is this one.
    const int npatt = Dimensions.Number_of_Patterns;
    if (npatt < 2 || n >= npatt || pb.Res(n + 1) == 0 || file_name(n + 1) != file_name(n)) {
        close_resolution_unit();
    } else {
        Irf_Unit_Open = true;
    }
    if (std::abs(pb.Job(n)) == 1 || std::abs(pb.Job(n)) == 3) pb.Cthm(n) = 0.0f;
}

}  // namespace engine
