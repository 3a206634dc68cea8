// Files of several patterns (multi-bank time-of-flight files) and the average of several
// patterns on a common grid.
#include <cmath>
#include <string>
#include <vector>

#include "numerics/fixed_text.h"
#include "numerics/math_predicates.h"
#include "numerics/math_splines.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"
#include "patterns/diffraction_patterns.h"
#include "patterns/patterns_detail.h"

namespace quarnel {

namespace pd = patterns_detail;

namespace {

std::string Without_Leading_Blanks(const std::string& line) {
    const std::size_t b = line.find_first_not_of(' ');
    return b == std::string::npos ? std::string() : line.substr(b);
}

// One rule for bank headers in both passes: "BANK" after any leading blanks.
bool Is_Bank_Line(const std::string& line) {
    return Without_Leading_Blanks(line).starts_with("BANK");
}

}  // namespace

void Read_Multibank_Patterns(int unit, std::span<Diffraction_Pattern> patterns, int& n) {
    Clear_DiffPattern_Error();
    float fac = 1000.0f;
    std::vector<int> lines;
    std::string line;
    while (runtime::Read_Line(unit, line) == runtime::IO_OK) {
        if (line.size() > 120) line.resize(120);
        if (Is_Bank_Line(line))
            lines.push_back(0);
        else if (!lines.empty())
            ++lines.back();
    }
    runtime::Rewind_Unit(unit);
    for (Diffraction_Pattern& p : patterns) {
        p.constant_step = false;
        pd::Zero_Header_Numbers(p);
    }
    const int banks = static_cast<int>(lines.size());
    const int room = std::min(n, static_cast<int>(patterns.size()));
    if (room < 1 || room < banks)
        return DiffPattern_Error_State.Set(" Error in Intensity file, wrong number of patterns !");
    n = banks;
    for (int i = 0; i < banks; ++i) {
        if (lines[static_cast<std::size_t>(i)] < 1)
            return DiffPattern_Error_State.Set(" Error in Intensity file: bank " +
                                               std::to_string(i + 1) + " holds no points");
        Allocate_Pattern_Arrays(patterns[static_cast<std::size_t>(i)],
                                lines[static_cast<std::size_t>(i)]);
        if (DiffPattern_Error) return;
    }
    if (banks == 0) return;
    std::string title;
    bool first = true, ralf = false;
    while (runtime::Read_Line(unit, line) == runtime::IO_OK) {
        if (first) title = line.substr(0, std::min<std::size_t>(line.size(), 120));
        first = false;
        if (Is_Bank_Line(line)) {
            ralf = line.find("RALF") != std::string::npos;
            break;
        }
        const std::size_t f = line.find("fac_y");
        if (f != std::string::npos) {
            float v = fac;
            if (pd::Read_Number(std::string_view(line).substr(f + 5), v)) fac = v;
        }
    }
    bool at_next_bank = true;  // the header of bank 1 has just been read
    for (int b = 0; b < banks; ++b) {
        Diffraction_Pattern& p = patterns[static_cast<std::size_t>(b)];
        Set_Text(p.title, title, Pattern_Title_Length);
        const int capacity = lines[static_cast<std::size_t>(b)];
        int m = 0;
        double s = 0.0;
        bool ended = false;  // a zero line ended the points of this bank
        at_next_bank = false;
        while (runtime::Read_Line(unit, line) == runtime::IO_OK) {
            if (Is_Bank_Line(line)) {
                at_next_bank = true;
                break;
            }
            if (ended) continue;  // the rest of a bank after its zero line is passed over
            if (!line.empty() && (line[0] == '!' || line[0] == '#')) continue;
            if (ralf && Trimmed(line).empty()) {
                ended = true;
                continue;
            }
            float x = 0.0f, y = 0.0f, sg = 0.0f;
            if (Trimmed(line).empty() || runtime::Read_List(line, x, y, sg) != runtime::IO_OK)
                return DiffPattern_Error_State.Set(" Error reading an ISIS profile DATA file");
            if (std::fabs(x) < 0.1f && y < 0.1f && sg < 0.1f) {
                ended = true;
                continue;
            }
            if (m == capacity) break;
            ++m;
            p.x(m) = x;
            p.y(m) = fac * y;
            const float v = (fac * sg) * (fac * sg);
            s += v;
            p.sigma(m) = v < 0.1f ? fac : v;
        }
        if (ralf) {
            for (int k = 1; k < m; ++k) {
                const float dx = p.x(k + 1) - p.x(k);
                if (dx <= 0.0f)
                    return DiffPattern_Error_State.Set(
                        " Error reading an ISIS profile DATA file: "
                        "positions of a RALF bank must increase");
                p.y(k) /= dx;
                p.sigma(k) /= dx * dx;
            }
            m = std::max(m - 1, 0);
        }
        p.npts = m;
        if (m < 1)
            return DiffPattern_Error_State.Set(" Error in Intensity file: bank " +
                                               std::to_string(b + 1) + " holds no points");
        p.xmin = p.x(1);
        p.xmax = p.x(m);
        // The mean spacing of the points kept; a single point has none.
        p.step = m > 1 ? (p.x(m) - p.x(1)) / static_cast<float>(m - 1) : 0.0f;
        if (s < 0.1)
            for (int j = 1; j <= m; ++j) p.sigma(j) = std::fabs(p.y(j));
        pd::Set_Extremes(p);
        if (!at_next_bank && b + 1 < banks) break;
    }
}

void Read_Multiple_Patterns(std::string_view file_name, std::span<Diffraction_Pattern> patterns,
                            int& n, std::optional<std::string_view> mode) {
    Clear_DiffPattern_Error();
    const std::string name(Trimmed(file_name));
    if (!runtime::File_Exists(name))
        return DiffPattern_Error_State.Set(" The file " + name + " doesn't exist");
    const int unit = pd::Open_For_Reading(name, " Error opening the file ");
    if (!unit) return;
    const std::size_t slash = name.find_last_of("/\\");
    for (Diffraction_Pattern& p : patterns) {
        Set_Text(p.file_name, slash == std::string::npos ? name : name.substr(slash + 1),
                 Pattern_File_Length);
        p.file_path = slash == std::string::npos ? std::string("./") : name.substr(0, slash + 1);
    }
    if (mode) {
        const std::string m(Trimmed(Upper_Case(*mode)));
        if (m == "ISIS") {
            Read_Multibank_Patterns(unit, patterns, n);
            for (Diffraction_Pattern& p : patterns) {
                p.data_kind = "neutrons_tof";
                p.scat_var = "TOF";
                p.legend_x = "TOF (micro-seconds)";
                p.legend_y = "Intensity (arb. units)";
                Set_Text(p.instrument, " 14  - " + std::string(*mode), Pattern_Instrument_Length);
            }
        } else if (m != "XYSIGMA" && m != "GSAS") {
            DiffPattern_Error_State.Set("Invalid Mode");
        }
    }
    // The file is closed on every way out; a failure to close is said only when nothing else
    // failed before.
    if (runtime::Close_Unit(unit) != runtime::IO_OK && !DiffPattern_Error)
        DiffPattern_Error_State.Set(" Problems closing data file");
}

void Average_Patterns_On_Grid(std::span<const Diffraction_Pattern> patterns, int n,
                              std::span<const bool> active, Diffraction_Pattern& result,
                              std::optional<float> norm) {
    result = Diffraction_Pattern{};
    Clear_DiffPattern_Error();
    const int count =
        std::min({n, static_cast<int>(patterns.size()), static_cast<int>(active.size())});
    if (count <= 0) return;
    // The selected patterns are averaged; the others take no part.
    std::vector<int> used;
    for (int m = 0; m < count; ++m)
        if (active[static_cast<std::size_t>(m)]) used.push_back(m);
    if (used.empty()) return;
    float xmin = 3.4028235e38f, xmax = -3.4028235e38f, step = 3.4028235e38f;
    int nmax = 0;
    for (int m : used) {
        const Diffraction_Pattern& p = patterns[static_cast<std::size_t>(m)];
        xmin = std::min(xmin, p.xmin);
        xmax = std::max(xmax, p.xmax);
        nmax = std::max(nmax, p.npts);
        step = std::min(step, p.step);
    }
    if (nmax < 1)
        return DiffPattern_Error_State.Set("Number of Points in the new Pattern was zero! ");
    if (std::fabs(step) <= 1.0e-5f)
        return DiffPattern_Error_State.Set("Step size in the new Pattern was close to zero! ");
    std::vector<Array<float, 1>> second(used.size());
    for (std::size_t k = 0; k < used.size(); ++k) {
        const Diffraction_Pattern& p = patterns[static_cast<std::size_t>(used[k])];
        second[k].resize(std::max(p.npts, 1));
        if (p.npts >= 2) Setup_Cubic_Spline_Chord(p.x, p.y, p.npts, second[k]);
    }
    const int points = pd::Nint((xmax - xmin) / step) + 1;
    Allocate_Pattern_Arrays(result, points);
    if (DiffPattern_Error) return;
    float P = 0.0f;
    if (norm) {
        P = *norm;
    } else {
        for (int m : used) P = std::max(P, patterns[static_cast<std::size_t>(m)].ymax);
    }
    for (int i = 1; i <= points; ++i) {
        const float x = xmin + static_cast<float>(i - 1) * step;
        result.x(i) = x;
        int c = 0;
        float y = 0.0f, v = 0.0f;
        for (std::size_t k = 0; k < used.size(); ++k) {
            const Diffraction_Pattern& p = patterns[static_cast<std::size_t>(used[k])];
            if (p.npts < 1) continue;
            const int j = Find_Bracket_Index(p.x, p.npts, x);
            float value = p.y(1);
            if (p.npts >= 2) Eval_Cubic_Spline(p.x, p.y, second[k], p.npts, x, value);
            // A pattern without a height keeps its own scale.
            const float scale = p.ymax != 0.0f ? P / p.ymax : 1.0f;
            y += scale * value;
            v += p.sigma(j);
            ++c;
        }
        if (c >= 1) {
            result.y(i) = y / static_cast<float>(c);
            result.sigma(i) = std::fabs(v) / static_cast<float>(c * c);
            result.nd(i) = c;
        } else {
            result.y(i) = 0.0f;
            result.sigma(i) = 1.0f;
            result.nd(i) = 0;
        }
    }
    result.monitor = P;
    result.xmin = xmin;
    result.xmax = xmax;
    result.step = step;
    pd::Set_Extremes(result);
}

}  // namespace quarnel
