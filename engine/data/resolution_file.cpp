#include "engine/data/resolution_file.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <tuple>
#include <type_traits>

#include "engine/data/free_numbers.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"

namespace engine {

namespace rt = quarnel::runtime;

namespace {

constexpr int Line_Length = 132;

// Lines read from the resolution unit since it was opened, and the file open on it.
int Irf_Line_Number = 0;
std::string Irf_Open_Name;

std::string file_name(int n) {
    return std::string(quarnel::Trimmed(Resolution_File_Names(n)));
}

// Reads the next line, cut to 132 characters and left-adjusted; false at the end of the file.
bool next_line(std::string& line) {
    if (rt::Read_Line(Resolution_Unit, line) != rt::IO_OK) return false;
    ++Irf_Line_Number;
    if (line.size() > Line_Length) line.resize(Line_Length);
    const std::size_t first = line.find_first_not_of(' ');
    line.erase(0, first == std::string::npos ? line.size() : first);
    return true;
}

[[noreturn]] void stop_read_error(std::string_view what) {
    const std::string message = " => Error reading the instrumental resolution file " +
                                Irf_Open_Name + ", line " + std::to_string(Irf_Line_Number) + ": " +
                                std::string(what);
    Show_Stop_Warning(message, 1);
    throw Run_Stop(message);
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

// The keyword's values from the text right after it; false (nothing stored) when they cannot
// all be read.
template <class... T>
bool values(std::string_view line, std::string_view key, T&... items) {
    check_words(after(line, key.size()), std::string{(std::is_integral_v<T> ? 'i' : 'f')...}, line);
    std::tuple<T...> v{};
    const int status =
        std::apply([&](auto&... e) { return rt::Read_List(after(line, key.size()), e...); }, v);
    if (status != rt::IO_OK) return false;
    std::tie(items...) = v;
    return true;
}

// One word of up to 6 characters after the keyword; empty when none.
std::string word_after(std::string_view line, std::string_view key) {
    std::string w;
    if (rt::Read_List(after(line, key.size()), w) != rt::IO_OK) return {};
    return w.substr(0, 6);
}

bool first_is(std::string_view word, std::size_t k, std::string_view lower,
              std::string_view upper = {}) {
    const std::string_view head = word.substr(0, k);
    return head == lower || (!upper.empty() && head == upper);
}

void set_job_word(int n, std::string_view word) {
    std::int32_t& job = Pattern_Block.Job(n);
    if (first_is(word, 4, "neuc", "NEUC")) job = 3;
    if (first_is(word, 4, "neut")) job = 1;
    if (first_is(word, 4, "NEUT") && job != 3) job = 1;
    if (first_is(word, 2, "xr")) job = 0;
    if (first_is(word, 2, "XR") && job != 2) job = 0;
    if (first_is(word, 3, "xrc", "XRC")) job = 2;
}

void set_tof_job_word(int n, std::string_view word) {
    std::int32_t& job = Pattern_Block.Job(n);
    if (first_is(word, 3, "tof")) job = -1;
    if (first_is(word, 3, "TOF") && job != -3) job = -1;
    if (first_is(word, 4, "tofc", "TOFC")) job = -3;
}

// The real right after the first occurrence of `lower` in the line (of `upper` when `lower`
// does not occur); false when there is none.
bool value_after_word(std::string_view line, std::string_view lower, std::string_view upper,
                      float& value) {
    std::size_t at = line.find(lower);
    std::size_t len = lower.size();
    if (at == std::string_view::npos) {
        at = line.find(upper);
        len = upper.size();
    }
    if (at == std::string_view::npos) return false;
    float v = 0.0f;
    check_words(after(line, at + len), "f", line);
    if (rt::Read_List(after(line, at + len), v) != rt::IO_OK) return false;
    value = v;
    return true;
}

void set_geometry(int n, std::string_view line) {
    auto& pb = Pattern_Block;
    auto& ir = Instrument_Resolution;
    const std::string word = word_after(line, "GEOM");
    if (word.empty()) return;
    float v = 0.0f;
    if (first_is(word, 4, "brag", "BRAG")) pb.Ilo(n) = 0;
    if (first_is(word, 4, "deby", "DEBY")) pb.Ilo(n) = -2;
    if (first_is(word, 4, "sync", "SYNC")) {
        pb.Ilo(n) = 3;
        if (value_after_word(line, "sync", "SYNC", v)) {
            pb.Rpolarz(n) = v;
            ir.Irf_Rpolarz(n) = true;
        }
    }
    if (first_is(word, 3, "psd", "PSD")) {
        pb.Ilo(n) = 1;
        if (value_after_word(line, "psd", "PSD", v)) pb.PSD(n) = v;
    }
    if (first_is(word, 4, "trmb", "TRMB")) pb.Ilo(n) = 2;
    if (first_is(word, 4, "trmf", "TRMF")) {
        pb.Ilo(n) = 4;
        if (value_after_word(line, "trmf", "TRMF", v)) pb.PSD(n) = v;
    }
}

bool read_wave(int n, std::string_view line) {
    float l1 = 0.0f, l2 = 0.0f, ratio = 0.0f;
    if (!values(line, "WAVE", l1, l2, ratio)) return false;
    // As the programs' instrument lines are judged: a wavelength above 0, and a second one (where
    // there is one) within a tenth of the first, as the two lines of a tube are; anything else
    // tells of a decimal comma (1,5406 is 1 and 5406) or of numbers run together.
    const bool second = l2 == 0.0f ? ratio == 0.0f : std::fabs(l2 - l1) <= 0.1f * l1;
    if (!(l1 > 0.0f) || !second)
        stop_read_error(
            "the wavelengths of a WAVE line are one above 0 and a second (where the "
            "ratio is not 0) within a tenth of it: " +
            std::string(quarnel::Trimmed(line)));
    auto& pb = Pattern_Block;
    pb.Lambda(1, n) = l1;
    pb.Lambda(2, n) = l2;
    pb.Lambda_Weights(1, n) = 1.0f;
    pb.Lambda_Weights(2, n) = ratio;
    Instrument_Resolution.Irf_Wave(n) = true;
    return true;
}

void read_s2enrg(int n, std::string_view line) {
    auto& ir = Instrument_Resolution;
    float e1 = 0.0f, e2 = 0.0f, zero = 0.0f;
    if (!values(line, "S2ENRG", e1, e2, zero)) return;
    ir.Dtt1_i(n) = e1;
    ir.Dtt2_i(n) = e2;
    ir.Zero_i(n) = zero;
}

bool six_numbers(std::string_view line, std::array<float, 6>& v) {
    check_words(line, "ffffff", line);
    return rt::Read_List(line, v[0], v[1], v[2], v[3], v[4], v[5]) == rt::IO_OK;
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
        if (begins(line, "JOBT")) {
            const std::string word = word_after(line, "JOBT");
            if (!word.empty()) set_job_word(n, word);
        } else if (begins(line, "WAVE")) {
            read_wave(n, line);
        } else if (begins(line, "THRG") || begins(line, "ENRG")) {
            float a = 0.0f, b = 0.0f, c = 0.0f;
            if (values(line, "THRG", a, b, c)) {
                pb.Thmin(n) = a;
                pb.Step(n) = b;
                pb.Thmax(n) = c;
                ir.Irf_Range(n) = true;
            }
        } else if (begins(line, "S2ENRG")) {
            read_s2enrg(n, line);
        } else if (begins(line, "TWOTH")) {
            if (values(line, "TWOTH", v)) ir.TwoThetaBank(n) = v;
        } else if (begins(line, "CTHM")) {
            if (values(line, "CTHM", v)) {
                pb.Cthm(n) = v;
                ir.Irf_Cthm(n) = true;
            }
        } else if (begins(line, "RKK")) {
            if (values(line, "RKK", v)) {
                pb.Rpolarz(n) = v;
                ir.Irf_Rpolarz(n) = true;
            }
        } else if (begins(line, "GEOM")) {
            set_geometry(n, line);
        } else if (begins(line, "PROF")) {
            std::int32_t npr = 0;
            float shape = 0.0f, x = 0.0f, y = 0.0f;
            if (values(line, "PROF", npr, shape, x, y)) {
                pb.Npr(n) = npr;
                if (npr != 7) {
                    auto& values_ = Phase_Pattern_Params.Phase_Param_Values;
                    for (int k = 1; k <= Phase_Flags.Nph; ++k) {
                        values_(k, phase_slot::Shape1, n) = shape;
                        values_(k, phase_slot::X, n) = x;
                        values_(k, phase_slot::Y, n) = y;
                    }
                }
            }
        } else if (begins(line, "ASYM")) {
            float sl = 0.0f, dl = 0.0f;
            if (values(line, "ASYM", sl, dl)) {
                ir.Tab_SL(1, n) = sl;
                ir.Tab_DL(1, n) = dl;
                ir.Table_Points(n) = 1;
                ir.Irf_Asym(n) = true;
            }
        } else if (begins(line, "!") || begins(line, "#")) {
            continue;
        } else {
            std::array<float, 6> first{};
            if (!six_numbers(line, first)) stop_read_error("six numbers U V W X Y Z expected");
            store_widths(n, 1, first);
            std::array<float, 6> second{};
            store_widths(n, 2, next_line(line) && six_numbers(line, second) ? second : first);
            return;
        }
    }
}

// Free-format reals over as many lines of the resolution unit as needed; false when the file
// ends or an item is no number.
bool read_free_values(float* out, int count) {
    std::string line;
    int k = 0;
    while (k < count) {
        if (!next_line(line)) return false;
        std::string_view rest = line;
        while (k < count) {
            const std::size_t b = rest.find_first_not_of(" \t,");
            if (b == std::string_view::npos) break;
            const std::size_t e = rest.find_first_of(" \t,", b);
            const std::string_view item = rest.substr(b, e == std::string_view::npos ? e : e - b);
            check_words(item, "f", line);
            if (rt::Read_List(item, out[k]) != rt::IO_OK) return false;
            ++k;
            rest = e == std::string_view::npos ? std::string_view{} : rest.substr(e);
        }
    }
    return true;
}

// The count of a table or list, within the table's 400 rows.
int table_count(std::int32_t count) {
    if (count > Max_Table_Points)
        stop_read_error("a table of more than " + std::to_string(Max_Table_Points) + " rows");
    return count;
}

void read_lookup_section(int n, int res) {
    auto& ir = Instrument_Resolution;
    std::string line;
    for (;;) {
        if (!next_line(line)) stop_read_error("the lookup table is missing");
        if (begins(line, "!") || begins(line, "#")) continue;
        if (begins(line, "WAVE")) {
            read_wave(n, line);
            continue;
        }
        if (res == 4 && begins(line, "S2ENRG")) {
            read_s2enrg(n, line);
            continue;
        }
        std::int32_t count = 0;
        check_words(line, "i", line);
        if (rt::Read_List(line, count) != rt::IO_OK || count < 0)
            stop_read_error("the count line of the lookup table cannot be read");
        ir.Table_Points(n) = table_count(count);
        const int columns = res == 8 ? 5 : 3;
        std::array<float, 5 * Max_Table_Points> v{};
        if (!read_free_values(v.data(), columns * count))
            stop_read_error("the lookup table cannot be read");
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
    if (!values(line, key, count)) return;
    ir.Table_Points(n) = table_count(count);
    const bool echo = Run_Controls.Debug_Listing && Run_Controls.Debug_Unit > 0;
    if (echo) rt::Write_Line(Run_Controls.Debug_Unit, quarnel::Trimmed(line));
    std::string row;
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
        check_words(row, with_shift ? "ffffff" : "fffff", row);
        const int status = with_shift ? rt::Read_List(row, x, hg, hl, alpha, beta, shift)
                                      : rt::Read_List(row, x, hg, hl, alpha, beta);
        if (status != rt::IO_OK) stop_read_error("a row of the lookup table cannot be read");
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

// The lists of triplets or pairs: Tab_X and the two (or one) columns given.
void read_free_list(int n, std::string_view line, std::string_view key, Member<float, 2>* c1,
                    Member<float, 2>* c2, Member<bool, 1>& flag) {
    auto& ir = Instrument_Resolution;
    std::int32_t count = 0;
    if (!values(line, key, count)) return;
    ir.Table_Points(n) = table_count(count);
    if (count < 1) {
        std::string passed;
        next_line(passed);
        return;
    }
    const int columns = c2 ? 3 : 2;
    std::array<float, 3 * Max_Table_Points> v{};
    v.fill(0.0f);
    // What a failed read took stays: a list read halfway keeps its first values.
    std::string text;
    int k = 0;
    const int total = columns * count;
    bool complete = true;
    while (k < total) {
        if (!next_line(text)) {
            complete = false;
            break;
        }
        std::string_view rest = text;
        bool bad = false;
        while (k < total) {
            const std::size_t b = rest.find_first_not_of(" \t,");
            if (b == std::string_view::npos) break;
            const std::size_t e = rest.find_first_of(" \t,", b);
            const std::string_view item = rest.substr(b, e == std::string_view::npos ? e : e - b);
            check_words(item, "f", text);
            if (rt::Read_List(item, v[k]) != rt::IO_OK) {
                bad = true;
                break;
            }
            ++k;
            rest = e == std::string_view::npos ? std::string_view{} : rest.substr(e);
        }
        if (bad) {
            complete = false;
            break;
        }
    }
    for (int j = 0; j < k; ++j) {
        const int i = j / columns + 1;
        const int c = j % columns;
        if (c == 0) ir.Tab_X(i, n) = v[j];
        if (c == 1) (*c1)(i, n) = v[j];
        if (c == 2) (*c2)(i, n) = v[j];
    }
    if (complete) flag(n) = true;
}

void read_time_of_flight_section(int n) {
    auto& pb = Pattern_Block;
    auto& ir = Instrument_Resolution;
    const int res = pb.Res(n);
    std::string line;
    while (next_line(line)) {
        if (begins(line, "END")) return;
        if (quarnel::Trimmed(line).empty() || begins(line, "!") || begins(line, "#")) continue;
        float a = 0.0f, b = 0.0f, c = 0.0f, d = 0.0f, e = 0.0f;
        if (begins(line, "JOBT")) {
            const std::string word = word_after(line, "JOBT");
            if (!word.empty()) set_tof_job_word(n, word);
        } else if (begins(line, "NPROF") || begins(line, "PROF")) {
            std::int32_t npr = 0;
            check_words(after(line, 5), "i", line);
            if (rt::Read_List(after(line, 5), npr) == rt::IO_OK) pb.Npr(n) = npr;
        } else if (begins(line, "ZD2TOF")) {
            if (res == 5 && values(line, "ZD2TOF", a, b, c)) {
                ir.Zero_i(n) = a;
                ir.Dtt1_i(n) = b;
                ir.Dtt2_i(n) = c;
            } else if (res == 6 && values(line, "ZD2TOF", a, b)) {
                ir.Zero_i(n) = a;
                ir.Dtt1_i(n) = b;
                ir.Dtt2_i(n) = 0.0f;
            }
        } else if (begins(line, "D2TOF")) {
            if (res == 5) {
                // The 127 columns after the keyword, blanks included.
                const std::string text = quarnel::Padded(after(line, 5).substr(0, 127), 127);
                if (Count_Separated_Items(text) == 3) {
                    if (values(line, "D2TOF", a, b, c)) {
                        ir.Dtt1_i(n) = a;
                        ir.Dtt2_i(n) = b;
                        ir.Zero_i(n) = c;
                    }
                } else if (values(line, "D2TOF", a, b)) {
                    ir.Dtt1_i(n) = a;
                    ir.Dtt2_i(n) = b;
                }
            } else if (res == 6) {
                pb.Npr(n) = 10;
                if (values(line, "D2TOF", a)) ir.Dtt1_i(n) = a;
            }
        } else if (begins(line, "TOFRG")) {
            if (values(line, "TOFRG", a, b, c)) {
                pb.Thmin(n) = a;
                pb.Step(n) = b;
                pb.Thmax(n) = c;
                ir.Tof_Min_i(n) = a;
                ir.Tof_Max_i(n) = c;
                ir.Irf_Range(n) = true;
            }
        } else if (begins(line, "D2TOT")) {
            if (values(line, "D2TOT", a, b, c, d)) {
                ir.Dtt1t_i(n) = a;
                ir.Dtt2t_i(n) = b;
                ir.xcross_i(n) = c;
                ir.wcross_i(n) = d;
            }
        } else if (begins(line, "ZD2TOT")) {
            if (values(line, "ZD2TOT", a, b, c, d, e)) {
                ir.Zerot_i(n) = a;
                ir.Dtt1t_i(n) = b;
                ir.Dtt2t_i(n) = c;
                ir.xcross_i(n) = d;
                ir.wcross_i(n) = e;
            }
        } else if (begins(line, "TWOTH")) {
            if (values(line, "TWOTH", a)) ir.TwoThetaBank(n) = a;
        } else if (begins(line, "SIGMA")) {
            if (values(line, "SIGMA", a, b, c)) {
                ir.Sig2_i(n) = a;
                ir.Sig1_i(n) = b;
                ir.Sig0_i(n) = c;
            }
        } else if (begins(line, "GAMMA")) {
            if (values(line, "GAMMA", a, b, c)) {
                ir.Gamma2_i(n) = a;
                ir.Gamma1_i(n) = b;
                ir.Gamma0_i(n) = c;
            }
        } else if (begins(line, "ALFBE")) {
            if (values(line, "ALFBE", a, b, c, d)) {
                ir.Alpha0_i(n) = a;
                ir.Beta0_i(n) = b;
                ir.Alpha1_i(n) = c;
                ir.Beta1_i(n) = d;
            }
        } else if (begins(line, "ALFBT")) {
            if (values(line, "ALFBT", a, b, c, d)) {
                ir.Alpha0t_i(n) = a;
                ir.Beta0t_i(n) = b;
                ir.Alpha1t_i(n) = c;
                ir.Beta1t_i(n) = d;
            }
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
        }
    }
}

void close_resolution_unit() {
    rt::Close_Unit(Resolution_Unit);
    Irf_Unit_Open = false;
    Irf_Open_Name.clear();
}

}  // namespace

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
        quarnel::Set_Text(Irf_Title, title, Line_Length);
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
