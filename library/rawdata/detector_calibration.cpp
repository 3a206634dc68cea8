#include "rawdata/detector_calibration.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <vector>

#include "numerics/fixed_text.h"
#include "numerics/math_core.h"
#include "numerics/math_sort.h"
#include "numerics/strings_core.h"
#include "numerics/strings_words.h"
#include "rawdata/numor_records.h"

namespace quarnel {

namespace {

constexpr std::size_t Calibration_Line_Length = 512;

void start_read(Detector_Calibration_Record& calibration) {
    calibration = Detector_Calibration_Record{};
    Clear_Instrm_Data_Error();
}

// The file as lines of at most 512 characters; false when it holds none.
bool read_lines(const std::string& file_name, std::vector<std::string>& lines) {
    lines.clear();
    std::ifstream in(std::string(Trimmed(file_name)), std::ios::binary);
    for (std::string line; in && std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.size() > Calibration_Line_Length) line.resize(Calibration_Line_Length);
        lines.push_back(std::move(line));
    }
    return !lines.empty();
}

// The numbers at the start of a line (a 512-character line holds at most 256 words).
struct Numbers {
    Array<float, 1> reals{Array<float, 1>(300)};
    Array<int, 1> ints{Array<int, 1>(300)};
    int count = 0;
};

Numbers numbers_of(std::string_view line) {
    Numbers n;
    GETNUM(line, n.reals, n.ints, n.count);
    return n;
}

void shape(Detector_Calibration_Record& c, std::string_view name, int detectors, int cells,
           bool active) {
    c.Instrm_Name = name;
    c.Num_Detectors = detectors;
    c.Cells_Per_Detector = cells;
    c.Detector_Position.resize(std::max(detectors, 0));
    c.Cell_Efficiency.resize(std::max(cells, 0), std::max(detectors, 0));
    c.Cell_Active.resize(std::max(cells, 0), std::max(detectors, 0));
    for (int d = 1; d <= detectors; ++d)
        for (int k = 1; k <= cells; ++k) {
            c.Cell_Efficiency(k, d) = 1.0f;
            c.Cell_Active(k, d) = active;
        }
}

void deactivate_negative(Detector_Calibration_Record& c) {
    for (int d = 1; d <= c.Num_Detectors; ++d)
        for (int k = 1; k <= c.Cells_Per_Detector; ++k)
            if (c.Cell_Efficiency(k, d) < 0.0f) c.Cell_Active(k, d) = false;
}

// Fails the read and releases the arrays (the name and sizes stay).
void fail_released(Detector_Calibration_Record& c, std::string_view message) {
    Instrm_Data_Error_State.Set(message);
    c.Detector_Position.release();
    c.Cell_Efficiency.release();
    c.Cell_Active.release();
}

// First line (0-based) holding the word, or -1.
int heading(const std::vector<std::string>& lines, std::string_view word) {
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].find(word) != std::string::npos) return static_cast<int>(i);
    return -1;
}

}  // namespace

void Load_Detector_Calibration(const std::string& file_name, const std::string& instrument,
                               Detector_Calibration_Record& calibration) {
    start_read(calibration);
    const std::string key = Upper_Case(Trimmed(instrument));
    if (key == "K7R")
        Load_Calibration_K7R(file_name, calibration);
    else if (key == "P6V")
        Load_Calibration_P6V(file_name, calibration);
    else if (key == "S9")
        Load_Calibration_S9(file_name, calibration);
    else if (key == "X52")
        Load_Calibration_X52(file_name, calibration);
    else
        Instrm_Data_Error_State.Set(" Problems reading Calibration File for " +
                                    std::string(Trimmed(instrument)) + " Instrument");
}

void Load_Calibration_K7R(const std::string& file_name, Detector_Calibration_Record& calibration) {
    start_read(calibration);
    Calibration_Loaded = false;
    std::vector<std::string> lines;
    if (!read_lines(file_name, lines)) {
        Instrm_Data_Error_State.Set(" Problems reading Calibration File for K7R Instrument");
        return;
    }
    shape(calibration, "K7R", 25, 1, true);
    const Numbers positions = numbers_of(lines.size() >= 2 ? lines[1] : std::string());
    if (positions.count != 25) {
        Instrm_Data_Error_State.Set(" Problems reading Positions of Detectors for K7R Instrument");
        return;
    }
    for (int d = 1; d <= 25; ++d) calibration.Detector_Position(d) = positions.reals(d);
    const Numbers efficiencies = numbers_of(lines.size() >= 3 ? lines[2] : std::string());
    if (efficiencies.count != 25) {
        Instrm_Data_Error_State.Set(
            " Problems reading Efficiency values for Detectors of K7R Instrument");
        return;
    }
    for (int d = 1; d <= 25; ++d) calibration.Cell_Efficiency(1, d) = efficiencies.reals(d);
    deactivate_negative(calibration);
    Calibration_Loaded = true;
}

void Load_Calibration_P6V(const std::string& file_name, Detector_Calibration_Record& calibration) {
    start_read(calibration);
    Calibration_Loaded = false;
    std::vector<std::string> lines;
    if (!read_lines(file_name, lines)) {
        Instrm_Data_Error_State.Set(" Problems reading Calibration File for P6V Instrument");
        return;
    }
    auto& c = calibration;
    shape(c, "P6V", 128, 128, false);
    const int n_lines = static_cast<int>(lines.size());

    const char* angles_error = " Problems reading Angles positions for Detectors in P6V Instrument";
    int h = heading(lines, "angles");
    if (h < 0) return fail_released(c, angles_error);
    for (int l = h + 1, done = 0; l < n_lines && done < 128; ++l) {
        const Numbers n = numbers_of(lines[l]);
        if (n.count < 1 || n.count > 6 || done + n.count > 128)
            return fail_released(c, angles_error);
        for (int k = 1; k <= n.count; ++k) c.Detector_Position(++done) = n.reals(k);
    }

    const char* zones_error = " Problems reading active zones for Detectors in P6V Instrument";
    h = heading(lines, "zones");
    if (h < 0)
        return fail_released(c, " Problems reading Zones values for Detectors in P6V Instrument");
    for (int l = h + 1, k = 0; l < n_lines && k < 128; ++l, k += 2) {
        const Numbers n = numbers_of(lines[l]);
        if (n.count != 4) return fail_released(c, zones_error);
        const int a = n.ints(1), b = n.ints(2), cc = n.ints(3), d = n.ints(4);
        if (a <= 0 || b > 128 || cc <= 128 || d > 256) return fail_released(c, zones_error);
        for (int cell = a; cell <= b; ++cell) c.Cell_Active(cell, k + 1) = true;
        for (int cell = 257 - d; cell <= 257 - cc; ++cell) c.Cell_Active(cell, k + 2) = true;
    }

    const char* effic_error =
        " Problems reading Efficiencies values for Detectors in P6V Instrument";
    h = heading(lines, "efficiencies");
    if (h < 0) return fail_released(c, effic_error);
    std::vector<float> row(128, 1.0f);
    int filled = 0;
    for (int l = h + 1, d = 0; l < n_lines && d < 128; ++l) {
        const Numbers n = numbers_of(lines[l]);
        if ((n.count != 6 && n.count != 2) || filled + n.count > 128)
            return fail_released(c, effic_error);
        for (int k = 1; k <= n.count; ++k) row[filled++] = n.reals(k);
        if (n.count == 2) {
            ++d;
            for (int cell = 1; cell <= 128; ++cell)
                c.Cell_Efficiency(cell, d) = d % 2 == 1 ? row[cell - 1] : row[128 - cell];
            std::fill(row.begin(), row.end(), 1.0f);
            filled = 0;
        }
    }
    deactivate_negative(c);
    Calibration_Loaded = true;
}

void Load_Calibration_S9(const std::string& file_name, Detector_Calibration_Record& calibration) {
    start_read(calibration);
    Calibration_Loaded = false;
    std::vector<std::string> lines;
    if (!read_lines(file_name, lines)) {
        Instrm_Data_Error_State.Set(" Problems reading Calibration File for S9 Instrument");
        return;
    }
    auto& c = calibration;
    shape(c, "S9", 9, 64, true);
    const int n_lines = static_cast<int>(lines.size());
    auto usable = [](const std::string& line, std::string& out) {
        const auto lead = line.find_first_not_of(' ');
        out = lead == std::string::npos ? std::string() : line.substr(lead, 80);
        out = std::string(Trimmed(out));
        return !out.empty() && out.front() != '#';
    };
    std::string line;
    const char* angles_error = " Problems reading Angles positions for Detectors in S9 Instrument";
    int h = heading(lines, "angles");
    if (h < 0) return fail_released(c, angles_error);
    for (int l = h + 1, done = 0; l < n_lines && done < 9; ++l) {
        if (!usable(lines[l], line)) continue;
        const Numbers n = numbers_of(line);
        if (n.count != 2) return fail_released(c, angles_error);
        c.Detector_Position(++done) = n.reals(2);
    }
    const char* effic_error =
        " Problems reading Efficiencies values for Detectors in S9 Instrument";
    h = heading(lines, "effic");
    if (h < 0) return fail_released(c, effic_error);
    for (int l = h + 1; l < n_lines; ++l) {
        if (!usable(lines[l], line)) continue;
        const Numbers n = numbers_of(line);
        if (n.count != 3) return fail_released(c, effic_error);
        const int d = n.ints(1), cell = n.ints(2);
        if (d < 1 || d > 9 || cell < 1 || cell > 64) return fail_released(c, effic_error);
        c.Cell_Efficiency(cell, d) = n.reals(3);
    }
    deactivate_negative(c);
    Calibration_Loaded = true;
}

void Load_Calibration_X52(const std::string& file_name, Detector_Calibration_Record& calibration) {
    start_read(calibration);
    Calibration_Loaded = false;
    X52_Cell_Order.release();
    const std::string name(Trimmed(file_name));
    std::ifstream in(name, std::ios::binary);
    if (!in) {
        Instrm_Data_Error_State.Set(" Problems reading Calibration File: " + name +
                                    ", for X52 Instrument");
        return;
    }
    std::string first;
    std::getline(in, first);
    if (first.size() > 160) first.resize(160);
    const auto open = first.find('(');
    const std::size_t from = open == std::string::npos ? 0 : open + 1;
    const auto close = first.find(')');
    const std::string inner =
        close != std::string::npos && close > from ? first.substr(from, close - from) : "";
    std::string_view digits = Trimmed(inner);
    while (!digits.empty() && digits.front() == ' ') digits.remove_prefix(1);
    int count = 0;
    auto [p, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
    // The whole of the count's text must be the number, and the cells must fit in the file.
    if (digits.empty() || ec != std::errc() || p != digits.data() + digits.size() || count < 0 ||
        count > 10000000) {
        Instrm_Data_Error_State.Set(
            " Problem reading the number of points of the X52 detector in calibration file: " +
            name);
        return;
    }
    auto& c = calibration;
    shape(c, "X52", count, 1, true);
    X52_Cell_Order.resize(count);
    // Free-format reals separated by blanks, commas or line ends; `ended` tells whether the
    // last one closed its line.
    bool ended = false;
    auto delimiter = [](char ch) {
        return ch == ' ' || ch == ',' || ch == '\n' || ch == '\r' || ch == '\t';
    };
    auto read_reals = [&](auto&& store) {
        for (int k = 1; k <= count; ++k) {
            std::string word;
            char ch = 0;
            while (in.get(ch) && delimiter(ch)) {
            }
            if (!in) return false;
            word += ch;
            ended = true;
            while (in.get(ch)) {
                if (delimiter(ch)) {
                    ended = ch == '\n';
                    break;
                }
                word += ch;
            }
            float v = 0.0f;
            auto [q, e] = std::from_chars(word.data(), word.data() + word.size(), v);
            if (e != std::errc() || q != word.data() + word.size()) return false;
            store(k, v);
        }
        return true;
    };
    if (!read_reals([&](int k, float v) { c.Detector_Position(k) = v; })) {
        Instrm_Data_Error_State.Set(
            " Problem reading cell positions of X52 detector in calibration file: " + name);
        return;
    }
    // The efficiencies begin on the line after the last position.
    if (count > 0 && !ended) {
        std::string rest;
        std::getline(in, rest);
    }
    if (!read_reals([&](int k, float v) { c.Cell_Efficiency(1, k) = v; })) {
        Instrm_Data_Error_State.Set(
            " Problem reading efficiencies of X52 detector in calibration file: " + name);
        return;
    }
    SORT(c.Detector_Position, count, X52_Cell_Order);
    for (int k = 1; k <= count; ++k) {
        float& e = c.Cell_Efficiency(1, k);
        if (e <= 0.0f)
            c.Cell_Active(1, k) = false;
        else
            e = 1.0f / e;
    }
    Calibration_Loaded = true;
}

}  // namespace quarnel
