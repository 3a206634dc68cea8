#include "rawdata/detector_calibration.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <vector>

#include "numerics/fixed_text.h"
#include "numerics/math_core.h"
#include "numerics/math_sort.h"
#include "numerics/strings_core.h"
#include "numerics/strings_words.h"
#include "rawdata/numor_numbers.h"
#include "rawdata/numor_records.h"

namespace quarnel {

namespace {

void start_read(Detector_Calibration_Record& calibration) {
    calibration = Detector_Calibration_Record{};
    Clear_Instrm_Data_Error();
}

// The file as lines, each whole: 25 numbers in the 18-digit form that numerical tools write by
// default pass 512 characters, and a line cut there would end in a number cut short. A line
// holding more numbers than its format takes is refused with its place (more_numbers).
bool read_lines(const std::string& file_name, std::vector<std::string>& lines) {
    lines.clear();
    std::ifstream in(std::string(Trimmed(file_name)), std::ios::binary);
    for (std::string line; in && std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
    }
    return !lines.empty();
}

// The numbers at the start of a line; a line of more than the arrays hold is one of more
// numbers than any format of these files takes.
struct Numbers {
    Array<float, 1> reals{Array<float, 1>(300)};
    Array<int, 1> ints{Array<int, 1>(300)};
    int count = 0;
};

// The lines of a calibration file with its name, for the numbers read from them.
struct Calibration_Lines {
    std::string file;
    std::vector<std::string> lines;
};

// The numbers of line l (from 0) as GETNUM reads them, up to its first word that is no number.
// The first `fields` words are the numbers the line's format holds: each is read whole (the
// fields marked 'i' in `kinds` as integers), and one that is none fails the read with `head`,
// the word and the line, where GETNUM would end the line there and leave a shorter count.
bool numbers_of(const Calibration_Lines& c, int l, std::string_view text, int fields,
                std::string_view kinds, std::string_view head, Numbers& n) {
    GETNUM(text, n.reals, n.ints, n.count);
    const std::string& line = c.lines[static_cast<std::size_t>(l)];
    const std::string place = rawdata_detail::Line_Place(l + 1, c.file);
    std::string rest(text), word;
    for (int k = 0; k < fields; ++k) {
        Cut_First_Word(rest, nullptr, &word);
        if (word.empty()) break;
        double real = 0.0;
        int integer = 0;
        const std::string refusal =
            k < static_cast<int>(kinds.size()) && kinds[k] == 'i'
                ? rawdata_detail::Integer_Refusal(word, Getnum_Grammar, integer, place, line)
                : rawdata_detail::Real_Refusal(word, Getnum_Grammar, real, place, line);
        if (!refusal.empty()) {
            Instrm_Data_Error_State.Set(std::string(head) + ": " + refusal);
            return false;
        }
    }
    return true;
}

// A value of line l beyond what it feeds: `head` with the place and the line.
void refuse_line(const Calibration_Lines& c, int l, std::string_view head) {
    Instrm_Data_Error_State.Set(std::string(head) + " in " +
                                rawdata_detail::Line_Place(l + 1, c.file) + ": " +
                                std::string(Trimmed_Both(c.lines[static_cast<std::size_t>(l)])));
}

// Whether line l holds more numbers than the `most` its format takes, refused with `head` and
// its place: the values beyond them would be left unread.
bool more_numbers(const Calibration_Lines& c, int l, const Numbers& n, int most,
                  std::string_view head) {
    if (n.count <= most) return false;
    refuse_line(c, l, head);
    return true;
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

// Releases the arrays of a failed read (the name and sizes stay).
void release_arrays(Detector_Calibration_Record& c) {
    c.Detector_Position.release();
    c.Cell_Efficiency.release();
    c.Cell_Active.release();
}

// Fails the read and releases the arrays.
void fail_released(Detector_Calibration_Record& c, std::string_view message) {
    Instrm_Data_Error_State.Set(message);
    release_arrays(c);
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

// The file's lines, or the instrument's message when it holds none.
bool start_lines(const std::string& file_name, std::string_view instrument, Calibration_Lines& c) {
    c.file = std::string(Trimmed(file_name));
    if (read_lines(file_name, c.lines)) return true;
    Instrm_Data_Error_State.Set(" Problems reading Calibration File for " + std::string(instrument) +
                                " Instrument");
    return false;
}

void Load_Calibration_K7R(const std::string& file_name, Detector_Calibration_Record& calibration) {
    start_read(calibration);
    Calibration_Loaded = false;
    Calibration_Lines lines;
    if (!start_lines(file_name, "K7R", lines)) return;
    shape(calibration, "K7R", 25, 1, true);
    // Lines 2 and 3, each of 25 numbers; a file without them gives no numbers.
    const auto line_of = [&](int l, std::string_view head, Numbers& n) {
        if (l >= static_cast<int>(lines.lines.size())) return true;
        return numbers_of(lines, l, lines.lines[static_cast<std::size_t>(l)], 25, "", head, n);
    };
    const char* positions_error = " Problems reading Positions of Detectors for K7R Instrument";
    Numbers positions;
    if (!line_of(1, positions_error, positions) ||
        more_numbers(lines, 1, positions, 25, positions_error))
        return;
    if (positions.count != 25) {
        Instrm_Data_Error_State.Set(positions_error);
        return;
    }
    for (int d = 1; d <= 25; ++d) calibration.Detector_Position(d) = positions.reals(d);
    const char* efficiency_error =
        " Problems reading Efficiency values for Detectors of K7R Instrument";
    Numbers efficiencies;
    if (!line_of(2, efficiency_error, efficiencies) ||
        more_numbers(lines, 2, efficiencies, 25, efficiency_error))
        return;
    if (efficiencies.count != 25) {
        Instrm_Data_Error_State.Set(efficiency_error);
        return;
    }
    for (int d = 1; d <= 25; ++d) calibration.Cell_Efficiency(1, d) = efficiencies.reals(d);
    deactivate_negative(calibration);
    Calibration_Loaded = true;
}

void Load_Calibration_P6V(const std::string& file_name, Detector_Calibration_Record& calibration) {
    start_read(calibration);
    Calibration_Loaded = false;
    Calibration_Lines file;
    if (!start_lines(file_name, "P6V", file)) return;
    const std::vector<std::string>& lines = file.lines;
    auto& c = calibration;
    shape(c, "P6V", 128, 128, false);
    const int n_lines = static_cast<int>(lines.size());
    Numbers n;

    const char* angles_error = " Problems reading Angles positions for Detectors in P6V Instrument";
    int h = heading(lines, "angles");
    if (h < 0) return fail_released(c, angles_error);
    for (int l = h + 1, done = 0; l < n_lines && done < 128; ++l) {
        if (!numbers_of(file, l, lines[l], 6, "", angles_error, n) ||
            more_numbers(file, l, n, 6, angles_error))
            return release_arrays(c);
        if (n.count < 1 || done + n.count > 128) return fail_released(c, angles_error);
        for (int k = 1; k <= n.count; ++k) c.Detector_Position(++done) = n.reals(k);
    }

    const char* zones_error = " Problems reading active zones for Detectors in P6V Instrument";
    h = heading(lines, "zones");
    if (h < 0)
        return fail_released(c, " Problems reading Zones values for Detectors in P6V Instrument");
    for (int l = h + 1, k = 0; l < n_lines && k < 128; ++l, k += 2) {
        if (!numbers_of(file, l, lines[l], 4, "iiii", zones_error, n) ||
            more_numbers(file, l, n, 4, zones_error))
            return release_arrays(c);
        if (n.count != 4) return fail_released(c, zones_error);
        const int a = n.ints(1), b = n.ints(2), cc = n.ints(3), d = n.ints(4);
        if (a <= 0 || b > 128 || cc <= 128 || d > 256) {
            refuse_line(file, l, zones_error);
            return release_arrays(c);
        }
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
        if (!numbers_of(file, l, lines[l], 6, "", effic_error, n) ||
            more_numbers(file, l, n, 6, effic_error))
            return release_arrays(c);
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
    Calibration_Lines file;
    if (!start_lines(file_name, "S9", file)) return;
    const std::vector<std::string>& lines = file.lines;
    auto& c = calibration;
    shape(c, "S9", 9, 64, true);
    const int n_lines = static_cast<int>(lines.size());
    // A line is left-adjusted and read whole: its numbers may reach beyond column 80.
    auto usable = [](const std::string& line, std::string& out) {
        out = std::string(Trimmed_Both(line));
        return !out.empty() && out.front() != '#';
    };
    std::string line;
    Numbers n;
    const char* angles_error = " Problems reading Angles positions for Detectors in S9 Instrument";
    int h = heading(lines, "angles");
    if (h < 0) return fail_released(c, angles_error);
    for (int l = h + 1, done = 0; l < n_lines && done < 9; ++l) {
        if (!usable(lines[l], line)) continue;
        if (!numbers_of(file, l, line, 2, "", angles_error, n) ||
            more_numbers(file, l, n, 2, angles_error))
            return release_arrays(c);
        if (n.count != 2) return fail_released(c, angles_error);
        c.Detector_Position(++done) = n.reals(2);
    }
    const char* effic_error =
        " Problems reading Efficiencies values for Detectors in S9 Instrument";
    h = heading(lines, "effic");
    if (h < 0) return fail_released(c, effic_error);
    for (int l = h + 1; l < n_lines; ++l) {
        if (!usable(lines[l], line)) continue;
        if (!numbers_of(file, l, line, 3, "ii", effic_error, n) ||
            more_numbers(file, l, n, 3, effic_error))
            return release_arrays(c);
        if (n.count != 3) return fail_released(c, effic_error);
        const int d = n.ints(1), cell = n.ints(2);
        if (d < 1 || d > 9 || cell < 1 || cell > 64) {
            refuse_line(file, l, effic_error);
            return release_arrays(c);
        }
        c.Cell_Efficiency(cell, d) = n.reals(3);
    }
    deactivate_negative(c);
    Calibration_Loaded = true;
}

namespace {

// The free-format reals of an X52 file, read on from a line and a column: blanks, commas and
// line ends between them.
struct Free_Reals {
    const std::vector<std::string>& lines;
    std::size_t line = 1, column = 0;
    std::size_t start = 0;  // where the value read last begins

    // The next value; false at the end of the file (nothing set) or, with the refusal after
    // `head`, at a word that is no number.
    bool next(float& value, std::string_view head) {
        const auto delimiter = [](char ch) { return ch == ' ' || ch == ',' || ch == '\t'; };
        for (; line < lines.size(); ++line, column = 0) {
            const std::string& text = lines[line];
            while (column < text.size() && delimiter(text[column])) ++column;
            if (column == text.size()) continue;
            start = column;
            while (column < text.size() && !delimiter(text[column])) ++column;
            double x = 0.0;
            const std::string refusal = rawdata_detail::Real_Refusal(
                std::string_view(text).substr(start, column - start), {.D_Exponent = true}, x,
                rawdata_detail::Line_Place(static_cast<long long>(line) + 1, ""), text);
            if (!refusal.empty()) {
                Instrm_Data_Error_State.Set(std::string(head) + ": " + refusal);
                return false;
            }
            value = static_cast<float>(x);
            return true;
        }
        return false;
    }

    // False, with the refusal after `head`, when the value read last is the first part of a
    // number with a comma (1,5 as the last value of the list), whose rest the list would leave.
    bool whole(std::string_view head) const {
        if (line >= lines.size()) return true;
        const std::string& text = lines[line];
        if (column + 1 >= text.size() || text[column] != ',' || text[column + 1] < '0' ||
            text[column + 1] > '9')
            return true;
        std::size_t end = column + 1;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t') ++end;
        Instrm_Data_Error_State.Set(
            std::string(head) + ": " +
            Number_Word_Refusal_Text(std::string_view(text).substr(start, end - start),
                                     Number_Verdict::Not_A_Number,
                                     rawdata_detail::Line_Place(static_cast<long long>(line) + 1, ""),
                                     text));
        return false;
    }
};

}  // namespace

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
    std::vector<std::string> lines;
    std::int64_t bytes = 0;
    for (std::string line; std::getline(in, line);) {
        bytes += static_cast<std::int64_t>(line.size()) + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
    }
    // The first line is read whole: a count cut at a width would read as a smaller one.
    const std::string first = lines.empty() ? std::string() : lines.front();
    const auto open = first.find('(');
    const std::size_t from = open == std::string::npos ? 0 : open + 1;
    const auto close = first.find(')');
    const std::string inner =
        close != std::string::npos && close > from ? first.substr(from, close - from) : "";
    const std::string count_error =
        " Problem reading the number of points of the X52 detector in calibration file: " + name;
    const std::string_view digits = Trimmed_Both(inner);
    int count = 0;
    if (digits.empty()) {
        Instrm_Data_Error_State.Set(count_error);
        return;
    }
    // The count is read whole, and its cells must fit in the file: a position and an efficiency
    // of a character and a separator each.
    if (const std::string refusal =
            rawdata_detail::Integer_Refusal(digits, {}, count, "line 1", first);
        !refusal.empty()) {
        Instrm_Data_Error_State.Set(count_error + ": " + refusal);
        return;
    }
    if (count < 0 || 4 * static_cast<std::int64_t>(count) - 1 > bytes) {
        Instrm_Data_Error_State.Set(count_error);
        return;
    }
    auto& c = calibration;
    shape(c, "X52", count, 1, true);
    X52_Cell_Order.resize(count);
    Free_Reals reals{lines};
    const std::string positions_error =
        " Problem reading cell positions of X52 detector in calibration file: " + name;
    for (int k = 1; k <= count; ++k) {
        if (!reals.next(c.Detector_Position(k), positions_error)) {
            if (!Instrm_Data_Error) Instrm_Data_Error_State.Set(positions_error);
            return;
        }
    }
    if (count > 0 && !reals.whole(positions_error)) return;
    // The efficiencies begin on the line after the last position.
    if (count > 0) {
        ++reals.line;
        reals.column = 0;
    }
    const std::string efficiencies_error =
        " Problem reading efficiencies of X52 detector in calibration file: " + name;
    for (int k = 1; k <= count; ++k) {
        if (!reals.next(c.Cell_Efficiency(1, k), efficiencies_error)) {
            if (!Instrm_Data_Error) Instrm_Data_Error_State.Set(efficiencies_error);
            return;
        }
    }
    if (count > 0 && !reals.whole(efficiencies_error)) return;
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
