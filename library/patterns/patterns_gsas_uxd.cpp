// Readers of GSAS bank files and of Socabim UXD files.
#include <charconv>
#include <cmath>
#include <string>
#include <vector>

#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"
#include "numerics/strings_words.h"
#include "patterns/diffraction_patterns.h"
#include "patterns/patterns_detail.h"

namespace quarnel {

namespace pd = patterns_detail;

namespace patterns_detail {

bool Read_Whole_Number(std::string_view text, float& value) {
    text = Trimmed(text);
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    float v = 0.0f;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) return false;
    value = v;
    return true;
}

bool Read_Fixed_Field(std::string_view line, std::size_t start, std::size_t width, float& value,
                      int implied) {
    // A field beyond the end of the line reads as blank, that is 0.
    const std::string_view field =
        start < line.size() ? line.substr(start, std::min(width, line.size() - start)) : "";
    if (Trimmed(field).empty()) {
        value = 0.0f;
        return true;
    }
    if (!Read_Whole_Number(field, value)) return false;
    // Digits without a decimal point or an exponent carry the field's implied decimals.
    if (implied > 0 && field.find_first_of(".eEdD") == std::string_view::npos)
        value /= std::pow(10.0f, static_cast<float>(implied));
    return true;
}

int Read_Groups(int unit, int groups, int per_line, std::span<const std::size_t> widths,
                std::span<float*> columns, bool* bad_field) {
    std::string line;
    int got = 0;
    if (bad_field) *bad_field = false;
    while (got < groups) {
        if (runtime::Read_Line(unit, line) != runtime::IO_OK) return got;
        std::size_t pos = 0;
        for (int g = 0; g < per_line && got < groups; ++g) {
            for (std::size_t f = 0; f < widths.size(); ++f) {
                float v = 0.0f;
                if (!Read_Fixed_Field(line, pos, widths[f], v)) {
                    runtime::Backspace_Unit(unit);
                    if (bad_field) *bad_field = true;
                    return got;
                }
                columns[f][got] = v;
                pos += widths[f];
            }
            ++got;
        }
    }
    return got;
}

}  // namespace patterns_detail

// ---------------------------------------------------------------------------------------------
// GSAS.

namespace {

struct Bank_Line {
    int bank = 0, channels = 0, records = 0;
    std::string bintyp, type = "STD";
    float bcoef[4] = {};
};

Bank_Line Read_Bank_Line(std::string_view line) {
    Bank_Line b;
    Array<std::string, 1> words(12);
    int count = 0;
    const bool saved = Strings_Error;
    Split_Into_Words(pd::Columns(line, 5, 80), words, count);
    Strings_Error = saved;
    auto word = [&](int k) { return k <= std::min(count, 12) ? std::string_view(words(k)) : ""; };
    pd::Read_Number(word(1), b.bank);
    pd::Read_Number(word(2), b.channels);
    pd::Read_Number(word(3), b.records);
    b.bintyp = std::string(word(4).substr(0, std::min<std::size_t>(word(4).size(), 8)));
    for (int k = 0; k < 4; ++k) pd::Read_Number(word(5 + k), b.bcoef[k]);
    if (count >= 9)
        b.type = std::string(word(9).substr(0, std::min<std::size_t>(word(9).size(), 8)));
    return b;
}

}  // namespace

void Read_GSAS_Pattern(int unit, Diffraction_Pattern& pattern,
                       std::optional<std::string_view> tof_text) {
    Clear_DiffPattern_Error();
    pd::Zero_Header_Numbers(pattern);
    const bool tof = tof_text.has_value();
    const float f = tof ? 1.0f : 100.0f;
    int wanted = 1;
    if (tof && Trimmed(*tof_text).size() > 3) {
        int b = 1;
        wanted = pd::Read_Number(tof_text->substr(3), b) ? b : 1;
    }
    std::string line;
    bool found = false;
    // The BANK line is looked for through the whole header: files of time-of-flight
    // instruments carry long comment headers before it.
    for (int n = 1; !found; ++n) {
        if (runtime::Read_Line(unit, line) != runtime::IO_OK) break;
        if (n == 1)
            Set_Text(pattern.title, line.substr(0, std::min<std::size_t>(line.size(), 80)),
                     Pattern_Title_Length);
        found = line.starts_with("BANK");
    }
    if (!found) {
        DiffPattern_Error_State.Set(" => Error in the input GSAS-file: BANK not found!");
        return;
    }
    Bank_Line bank = Read_Bank_Line(line);
    while (bank.bank != wanted) {
        bool next = false;
        while (runtime::Read_Line(unit, line) == runtime::IO_OK)
            if (line.starts_with("BANK")) {
                next = true;
                break;
            }
        if (!next) {
            DiffPattern_Error_State.Set(" Error in Intensity file, BANK number: " +
                                        runtime::Format_Text("(i2)", wanted) + " not found!");
            return;
        }
        bank = Read_Bank_Line(line);
    }
    if (bank.channels <= 0) {
        DiffPattern_Error_State.Set(" Error in Intensity file, check your instr parameter!");
        return;
    }
    Allocate_Pattern_Arrays(pattern, bank.channels);
    if (DiffPattern_Error) return;
    const int n = pattern.npts;
    const std::string bintyp(Trimmed(bank.bintyp)), type(Trimmed(bank.type));
    auto fill_x = [&] {
        for (int i = 1; i <= n; ++i)
            pattern.x(i) = pattern.xmin + static_cast<float>(i - 1) * pattern.step;
    };
    std::vector<float> counts(static_cast<std::size_t>(n), 0.0f);
    if (type == "STD") {
        pattern.constant_step = true;
        if (bintyp != "CONST") {
            DiffPattern_Error_State.Set(" => Only BINTYP=CONST is allowed for STD data");
            return;
        }
        pattern.xmin = bank.bcoef[0] / f;
        pattern.step = bank.bcoef[1] / f;
        pattern.xmax = pattern.xmin + pattern.step * static_cast<float>(n - 1);
        if (tof) {
            const std::size_t w[] = {8};
            float* cols[] = {pattern.y.data()};
            pd::Read_Groups(unit, n, 10, w, cols);
            std::fill(counts.begin(), counts.end(), 1.0f);
        } else {
            const std::size_t w[] = {2, 6};
            float* cols[] = {counts.data(), pattern.y.data()};
            pd::Read_Groups(unit, n, 10, w, cols);
        }
        fill_x();
        for (int i = 1; i <= n; ++i) {
            float& c = counts[static_cast<std::size_t>(i - 1)];
            if (c == 0.0f) c = 1.0f;
            pattern.sigma(i) = std::fabs(pattern.y(i)) / c;
        }
    } else if (type == "ESD") {
        if (bintyp != "CONST") {
            DiffPattern_Error_State.Set(" => Only BINTYP=CONST is allowed for ESD data");
            return;
        }
        pattern.xmin = bank.bcoef[0] / f;
        pattern.step = bank.bcoef[1] / f;
        pattern.constant_step = true;
        pattern.xmax = pattern.xmin + pattern.step * static_cast<float>(n - 1);
        const std::size_t w[] = {8, 8};
        float* cols[] = {pattern.y.data(), pattern.sigma.data()};
        pd::Read_Groups(unit, n, 5, w, cols);
        for (int i = 1; i <= n; ++i) pattern.sigma(i) *= pattern.sigma(i);
        fill_x();
    } else if (type == "ALT") {
        if (bintyp != "RALF" && bintyp != "CONST") {
            DiffPattern_Error_State.Set(" =>  Only BINTYP=RALF or CONST is allowed for ALT data");
            return;
        }
        const std::size_t w[] = {8, 7, 5};
        float* cols[] = {pattern.x.data(), pattern.y.data(), pattern.sigma.data()};
        pd::Read_Groups(unit, n, 4, w, cols);
        for (int i = 1; i <= n; ++i) pattern.x(i) /= 32.0f;
        if (bintyp == "RALF") {
            pattern.constant_step = false;
            if (n < 2) {
                DiffPattern_Error_State.Set(
                    " => An ALT bank of RALF bins needs two points at least");
                return;
            }
            for (int i = 1; i < n; ++i) {
                const float d = pattern.x(i + 1) - pattern.x(i);
                if (d <= 0.0f) {
                    DiffPattern_Error_State.Set(" => ALT positions of a RALF bank must increase");
                    return;
                }
                pattern.y(i) = pattern.y(i) * 1000.0f / d;
                const float s = pattern.sigma(i) * 1000.0f / d;
                pattern.sigma(i) = s * s;
            }
            pattern.npts = n - 1;
            pattern.xmin = bank.bcoef[0] / 32.0f;
            pattern.step = bank.bcoef[1] / 32.0f;
            pattern.xmax = pattern.x(pattern.npts);
        } else {
            pattern.constant_step = true;
            for (int i = 1; i <= n; ++i) pattern.sigma(i) *= pattern.sigma(i);
            pattern.xmin = bank.bcoef[0];
            pattern.step = bank.bcoef[1];
            pattern.xmax = pattern.x(n);
        }
    } else {
        // Nothing of an unknown data type could be read: the zeros would look like a pattern.
        DiffPattern_Error_State.Set(" => GSAS data of type " + type +
                                    " cannot be read (STD, ESD or ALT)");
        return;
    }
    pd::Set_Extremes(pattern);
}

// ---------------------------------------------------------------------------------------------
// Socabim UXD.

namespace {

enum class UXD_Key { None, Data, Start, Step, Time, Count, WL1, WL2, Ratio };

struct UXD_Row {
    std::string_view Key;
    UXD_Key Kind;
    bool Counts = false;
    bool Two_Column = false;
};

constexpr UXD_Row UXD_Keys[] = {
    {"_COUNTS", UXD_Key::Data, true, false},
    {"_CPS", UXD_Key::Data, false, false},
    {"_2THETACOUNTS", UXD_Key::Data, true, true},
    {"_2THETACPS", UXD_Key::Data, false, true},
    {"_2THETA", UXD_Key::Start},
    {"_START", UXD_Key::Start},
    {"_STEPSIZE", UXD_Key::Step},
    {"_STEPTIME", UXD_Key::Time},
    {"_STEPCOUNT", UXD_Key::Count},
    {"_WL1", UXD_Key::WL1},
    {"_WL2", UXD_Key::WL2},
    {"_WLRATIO", UXD_Key::Ratio},
};

constexpr std::string_view UXD_Mode_Error =
    " Error on Socabim UXD Intensity file, check your mode parameter!";
constexpr std::string_view UXD_Instr_Error =
    " Error on Socabim UXD Intensity file, check your instr parameter!";

int Words_Of(std::string_view line) {
    static thread_local Array<std::string, 1> words(30);
    int count = 0;
    const bool saved = Strings_Error;
    Split_Into_Words(line, words, count);
    Strings_Error = saved;
    return count;
}

}  // namespace

void Read_UXD_Pattern(int unit, Diffraction_Pattern& pattern) {
    Clear_DiffPattern_Error();
    pd::Zero_Header_Numbers(pattern);
    std::string line;
    const UXD_Row* data = nullptr;
    float step_time = 1.0f;
    int line_number = 0;
    auto read = [&] {
        const bool ok = runtime::Read_Line(unit, line) == runtime::IO_OK;
        if (ok) {
            ++line_number;
            if (line.size() > 132) line.resize(132);
        }
        return ok;
    };
    while (!data) {
        if (!read()) return DiffPattern_Error_State.Set(UXD_Mode_Error);
        if (Trimmed(line).empty()) continue;
        const UXD_Row* row = nullptr;
        for (const UXD_Row& r : UXD_Keys)
            if (!row && line.starts_with(r.Key)) row = &r;
        if (!row) continue;
        if (row->Kind == UXD_Key::Data) {
            data = row;
            if (line.find('=') != std::string::npos && !read())
                return DiffPattern_Error_State.Set(UXD_Mode_Error);
            break;
        }
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string_view text = Trimmed(std::string_view(line).substr(eq + 1));
        if (text.empty()) continue;
        float v = 0.0f;
        // A value must be one number filling its text: "0,015592" is no step of 0.
        if (!pd::Read_Whole_Number(text, v) ||
            (row->Kind == UXD_Key::Count && v != std::floor(v))) {
            DiffPattern_Error_State.Set(" Error on Socabim UXD Intensity file: line " +
                                        std::to_string(line_number) + ", " + std::string(row->Key) +
                                        " does not read as a number: " + std::string(text));
            return;
        }
        switch (row->Kind) {
            case UXD_Key::Start:
                pattern.xmin = v;
                break;
            case UXD_Key::Step:
                if (v <= 0.0f)
                    return DiffPattern_Error_State.Set(
                        " Error on Socabim UXD Intensity file: line " +
                        std::to_string(line_number) + ", _STEPSIZE must be positive");
                pattern.step = v;
                break;
            case UXD_Key::Time:
                step_time = v;
                break;
            case UXD_Key::Count:
                pattern.npts = static_cast<int>(v);
                break;
            case UXD_Key::WL1:
                pattern.wavelengths(1) = v;
                break;
            case UXD_Key::WL2:
                pattern.wavelengths(2) = v;
                break;
            case UXD_Key::Ratio:
                pattern.wavelengths(3) = v;
                break;
            default:
                break;
        }
    }
    if (pattern.npts < 1) {
        if (pattern.step > 1.0e-6f)
            pattern.npts = pd::Nint((160.0f - pattern.xmin) / pattern.step + 1.0f);
        if (pattern.npts < 1)
            return DiffPattern_Error_State.Set(
                " Error in Intensity file, Number of points negative or zero!");
    }
    if (!data->Counts && step_time <= 0.0f)
        return DiffPattern_Error_State.Set(
            " Error on Socabim UXD Intensity file: count rates need a positive _STEPTIME");
    while (Trimmed(line).empty())
        if (!read()) return DiffPattern_Error_State.Set(UXD_Instr_Error);
    if (data->Key != "_CPS" && line.find('=') != std::string::npos) do {
            if (!read()) return DiffPattern_Error_State.Set(UXD_Instr_Error);
        } while (Trimmed(line).empty());
    Allocate_Pattern_Arrays(pattern);
    if (DiffPattern_Error) return;
    do {
        if (!read()) return DiffPattern_Error_State.Set(UXD_Instr_Error);
    } while (Trimmed(line).empty());
    char separator = 0;
    for (char c : {'\t', ';', ','})
        if (!separator && line.find(c) != std::string::npos) separator = c;
    int separators = 0;
    if (separator) {
        for (char c : line) separators += c == separator;
    } else if (Words_Of(line) == 0) {
        return DiffPattern_Error_State.Set(UXD_Instr_Error);
    }
    const int room = pattern.npts;
    int n = 0;
    bool more = true;
    // The first data line is the one just read.
    bool first = true;
    auto store = [&](float v) {
        if (n == room) {
            DiffPattern_Error_State.Set(
                " Error on Socabim UXD Intensity file: more intensities than "
                "the " +
                std::to_string(room) + " points declared, line " + std::to_string(line_number));
            return false;
        }
        pattern.y(++n) = v;
        return true;
    };
    while (more) {
        if (!first && !read()) break;
        first = false;
        if (Trimmed(line).empty()) continue;
        std::string_view rest = line;
        if (!separator) {
            if (Words_Of(line) == 0) return DiffPattern_Error_State.Set(UXD_Instr_Error);
            std::vector<float> values;
            bool good = true;
            std::size_t p = 0;
            while (good) {
                const std::size_t b = rest.find_first_not_of(' ', p);
                if (b == std::string_view::npos) break;
                const std::size_t e = std::min(rest.find(' ', b), rest.size());
                float v = 0.0f;
                good = pd::Read_Whole_Number(rest.substr(b, e - b), v);
                if (good) values.push_back(v);
                p = e;
            }
            if (!good) break;
            for (std::size_t k = data->Two_Column ? 1 : 0; k < values.size(); ++k)
                if (!store(values[k])) return;
            continue;
        }
        auto next_field = [&](std::string_view& text) {
            const std::size_t s = text.find(separator);
            const std::string_view field = text.substr(0, s);
            text = s == std::string_view::npos ? std::string_view() : text.substr(s + 1);
            return field;
        };
        if (data->Two_Column) next_field(rest);
        int used = 0;
        while (more && rest.find(separator) != std::string_view::npos && used < separators) {
            float v = 0.0f;
            if (!pd::Read_Whole_Number(next_field(rest), v)) {
                more = false;
                break;
            }
            if (!store(v)) return;
            ++used;
        }
        if (!more) break;
        float v = 0.0f;
        if (!pd::Read_Whole_Number(rest, v)) break;
        if (!store(v)) return;
    }
    pattern.npts = n;
    pattern.xmax = pattern.xmin + static_cast<float>(n - 1) * pattern.step;
    for (int i = 1; i <= n; ++i) {
        pattern.x(i) = pattern.xmin + static_cast<float>(i - 1) * pattern.step;
        pattern.sigma(i) =
            data->Counts ? std::fabs(pattern.y(i)) : std::fabs(pattern.y(i)) / step_time;
    }
    pd::Set_Extremes(pattern);
}

}  // namespace quarnel
