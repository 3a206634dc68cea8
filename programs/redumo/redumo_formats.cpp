// The reflection file in its ten layouts, the treatment of the indices while reading and the
// ordering of the observations by angle 1.
#include <algorithm>
#include <cmath>
#include <numeric>

#include "crystal/reflection_records.h"
#include "frontend/keyword_values.h"
#include "numerics/fixed_text.h"
#include "numerics/math_core.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "redumo.h"

namespace redumo {

namespace rt = quarnel::runtime;

namespace {

bool Next_Line(std::string& line) {
    if (rt::Read_Line(Reflection_Unit, line) != rt::IO_OK) return false;
    State.Last_Line = line;
    ++State.Reflection_Line;
    return true;
}

std::string Reflection_Place(int line) {
    return "file " + std::string(quarnel::Trimmed(State.Settings.Input_File_Name)) + ", line " +
           std::to_string(line);
}

// The next line of a free-format list, whose blanks part its numbers: a tab, a form feed, a
// vertical tab or a no-break space stands where a blank was meant (the fixed-column layouts
// keep their columns as the file has them).
bool Next_Free_Line(std::string& line) {
    if (!Next_Line(line)) return false;
    if (const std::string fault = quarnel::frontend::Blank_Separators(
            line, quarnel::Trimmed(State.Settings.Input_File_Name), State.Reflection_Line);
        !fault.empty())
        Stop(fault);
    return true;
}

std::string Last_Line_Text() {
    return std::string(quarnel::Trimmed(State.Last_Line));
}

// A line that cannot be read in its layout (a word where a number belongs, a number beyond
// what its field can hold) is refused with its place: ending the list there would drop it and
// every reflection after it unnoticed.
bool Read_Ok(int status) {
    if (status == rt::IO_Error_Overflow)
        Stop(" => A number is out of range in " + Reflection_Place(State.Reflection_Line) + ": " +
             Last_Line_Text());
    if (status > 0)
        Stop(" => The line cannot be read as a reflection in " +
             Reflection_Place(State.Reflection_Line) + ": " + Last_Line_Text());
    return status == rt::IO_OK;
}

// The number of values of a free-format text: words separated by blanks or commas.
int Free_Value_Count(std::string_view text) {
    int n = 0;
    bool in_value = false;
    for (const char ch : text) {
        const bool separator = ch == ' ' || ch == ',' || ch == '\t';
        if (!separator && !in_value) ++n;
        in_value = !separator;
    }
    return n;
}

// Every value of an observation is a finite number.
void Check_Finite_Observation(const Observation& o, int line) {
    const float values[] = {o.H(1),     o.H(2),     o.H(3),     o.Intensity, o.Sigma,
                            o.Angle[0], o.Angle[1], o.Angle[2], o.Angle[3],  o.Lambda,
                            o.Twotheta, o.Absorpt,  o.Tbar};
    Check_Finite(values, static_cast<int>(std::size(values)),
                 "the reflection of " + Reflection_Place(line) + ": " +
                     std::string(quarnel::Trimmed(State.Last_Line)));
}

// The indices of an observation, as treated, fit the integrated-intensity file, and so do its
// intensity and sigma as scaled: that file writes them in fields of fourteen (of ten for
// flipping ratios), which an average of equivalents does not exceed; a file read in its own
// layout is written back in it.
void Check_Observation(const Observation& o, int line) {
    Check_Finite_Observation(o, line);
    const Reduction_Settings& s = State.Settings;
    const float scale = s.Scale_Given ? s.Scale : 1.0f;
    if (s.Format_Code != 7 && !rt::Fields_Hold(s.Format_Code == 8 ? "(2f10.6)" : "(2f14.4)",
                                               o.Intensity * scale, o.Sigma * scale))
        Stop(" => The intensity or sigma of the reflection in " + Reflection_Place(line) +
             (s.Scale_Given ? ", times the SCALE," : "") +
             " is beyond the fields of the integrated-intensity file: " + Last_Line_Text());
    // The integrated-intensity file writes the angles in f8.2 (a SXD file keeps its own
    // layout).
    if (s.Format_Code != 7 &&
        !rt::Fields_Hold("(4f8.2)", o.Angle[0], o.Angle[1], o.Angle[2], o.Angle[3]))
        Stop(" => An angle of the reflection in " + Reflection_Place(line) +
             " is beyond the f8.2 fields of the integrated-intensity file: " + Last_Line_Text());
    for (int i = 1; i <= 3; ++i)
        if (std::abs(o.H(i)) > static_cast<float>(Max_Index))
            Stop(
                " => The indices of the reflection in " + Reflection_Place(line) +
                " are beyond +/-" + std::to_string(Max_Index) + ": " +
                std::string(quarnel::Trimmed(rt::Format_Text("(3g14.6)", o.H(1), o.H(2), o.H(3)))));
}

// A file read in its own layout is written back in it: the values of its line, the intensity
// and sigma as scaled, must fit the fields they were read from (an average of equivalents does
// not exceed them), or the integrated-intensity file would hold them as asterisks.
void Check_Own_Layout(const Observation& o, int h, int k, int l, int line) {
    Check_Finite_Observation(o, line);
    const Reduction_Settings& s = State.Settings;
    const float scale = s.Scale_Given ? s.Scale : 1.0f;
    const std::string& layout = State.File_Format;
    const bool hold =
        s.K_Given ? rt::Fields_Hold(layout, h, k, l, o.Ivk, o.Intensity * scale, o.Sigma * scale,
                                    o.Cod, o.Lambda, o.Twotheta, o.Absorpt, o.Tbar)
                  : rt::Fields_Hold(layout, h, k, l, o.Intensity * scale, o.Sigma * scale, o.Cod,
                                    o.Lambda, o.Twotheta, o.Absorpt, o.Tbar);
    if (!hold)
        Stop(" => A value of the reflection in " + Reflection_Place(line) +
             (s.Scale_Given ? ", the intensity and sigma times the SCALE," : "") +
             " is beyond the fields of its own layout, in which the integrated-intensity file "
             "writes it: " +
             Last_Line_Text());
}

void Check_Cell_And_Wavelength(bool need_wave) {
    const Reduction_Settings& s = State.Settings;
    if (!s.Cell_Given) Stop(" => UNIT CELL not GIVEN! Modify your input file.");
    if (need_wave && !s.Wavelength_Given) Stop(" => WAVELENGTH not GIVEN! Modify your input file.");
}

// Stores the observation that begins on the line; a full table stops the run.
void Store(const Observation& o, int line) {
    Check_Observation(o, line);
    Observation_Table& t = State.Obs;
    if (t.N >= Max_Observations)
        Stop(" => Too many reflections in file " + State.Settings.Input_File_Name +
             ": the limit is 400000");
    t.Rows.push_back(o);
    t.N = static_cast<int>(t.Rows.size());
}

// Index treatment of real indices; false when the observation is dropped.
bool Treat_Real_Indices(Vec3& h, bool satellites_allowed) {
    const Reduction_Settings& s = State.Settings;
    if (quarnel::Is_Integral_Vector(h)) {
        h = s.T_Given ? Mat_Vec(s.T, h) : Rounded(h);
        return true;
    }
    if (s.K_Given && satellites_allowed) {
        State.Settings.Satellites_Read = true;
        return true;
    }
    if (!s.T_Given) {
        Console_Line(" => Removed reflection (non-integer): " +
                     rt::Format_Text("(3f8.3)", h(1), h(2), h(3)));
        return false;
    }
    h = Mat_Vec(s.T, h);
    return true;
}

void Treat_Integer_Indices(Vec3& h) {
    if (State.Settings.T_Given) h = Mat_Vec(State.Settings.T, h);
}

void Limit_Intensity(Observation& o, bool small_limits) {
    if (small_limits) {
        if (o.Intensity < 0.0001f) o.Intensity = 0.0001f;
        if (o.Sigma < 0.00001f) o.Sigma = std::sqrt(o.Intensity);
    } else {
        if (o.Intensity <= 0.0f) o.Intensity = 0.001f;
        if (o.Sigma <= 0.0f) o.Sigma = 0.004f;
    }
}

// The free-format list: five numbers that may run over lines. An observation that the end of
// the file cuts short, or one that ends inside a later line, leaving numbers of that line
// unread, is refused with its lines: either way reflections of the file would be lost.
bool Read_Free_Observation(Observation& o) {
    std::string text, line;
    if (!Next_Free_Line(line)) return false;
    const int first = State.Reflection_Line;
    text = line;
    for (;;) {
        // A "/" ends a free-format record: the values after it would keep what they held.
        if (line.find('/') != std::string::npos)
            Stop(" => The line cannot be read as a reflection in " +
                 Reflection_Place(State.Reflection_Line) + ": " + Last_Line_Text());
        std::vector<float> v(5);
        const int st = rt::Read_List(text, v);
        Read_Ok(st);
        if (st == rt::IO_OK) {
            if (State.Reflection_Line > first && Free_Value_Count(text) > 5)
                Stop(" => The reflection that begins in " + Reflection_Place(first) +
                     " ends inside line " + std::to_string(State.Reflection_Line) +
                     ", whose other numbers would be lost: " + Last_Line_Text());
            o.H = {{v[0], v[1], v[2]}};
            o.Intensity = v[3];
            o.Sigma = v[4];
            return true;
        }
        if (!Next_Free_Line(line)) {
            if (Free_Value_Count(text) == 0) return false;
            Stop(" => The reflection that begins in " + Reflection_Place(first) +
                 " is cut short by the end of the file: " +
                 std::string(quarnel::Trimmed_Both(text)));
        }
        text += ' ' + line;
    }
}

// The layout of code 5, from the decimal points of the first line.
std::string Code5_Layout(const std::string& first) {
    const std::string def = "(i6,3f6.2,f8.0,f4.0,4f8.2)";
    if (first.size() >= 10 && first[9] == '.') return def;
    const std::size_t p0 = first.find('.');
    if (p0 == std::string::npos) return def;
    const std::size_t p1 = first.find('.', p0 + 1);
    if (p1 == std::string::npos) return def;
    const int p = static_cast<int>(p0) + 1;
    const int w = static_cast<int>(p1 - p0);
    const int d = w - (p - 6);
    if (d < 0 || d > 9 || w > 99) return def;
    const std::string layout =
        "(i6,3f" + std::to_string(w) + "." + std::to_string(d) + ",2f10.2,4f8.2)";
    std::string shown = layout;
    shown.resize(50, ' ');
    Console_Line("=> Will use format " + shown);
    return layout;
}

void Two_Theta(Observation& o) {
    const Reduction_Settings& s = State.Settings;
    const float st = quarnel::Calc_Sinthl_Real(o.H, s.Cell);
    o.Angle[0] = 2.0f * quarnel::Arcsin_Deg(s.Wavelength * st);
}

void Read_Fixed(int code) {
    const Reduction_Settings& s = State.Settings;
    const bool recompute = code == 2 || code == 8 || (s.Cell_Given && s.Wavelength_Given);
    std::string layout;
    switch (code) {
        case 2:
            layout = "(i6,3f7.3,2f10.2,3f8.2)";
            break;
        case 4:
            layout = "(i6,3i4,2f10.2,4f8.2)";
            break;
        case 6:
            layout = "(i4,3f6.2,2f10.2,4f8.2)";
            break;
        case 8:
            layout = "(i8,6f8.3,2f10.2)";
            break;
        case 9:
            layout = "(i6,3f10.4,2f10.2,4f8.2)";
            break;
        default:
            break;
    }
    std::string line;
    if (code == 5) {
        if (!Next_Line(line)) return;
        layout = Code5_Layout(line);
        rt::Rewind_Unit(Reflection_Unit);
        // Read again from its first line, which a refusal names as line 1.
        State.Reflection_Line = 0;
    }
    while (Next_Line(line)) {
        const int first_line = State.Reflection_Line;
        Observation o;
        float a[4] = {0, 0, 0, 0};
        int st = 0;
        if (code == 4) {
            int h = 0, k = 0, l = 0;
            st = rt::Read_Formatted(line, layout, o.Numor, h, k, l, o.Intensity, o.Sigma, a[0],
                                    a[1], a[2], a[3]);
            if (!Read_Ok(st) || o.Numor == 0) break;
            o.H = {{float(h), float(k), float(l)}};
        } else if (code == 2) {
            st = rt::Read_Formatted(line, layout, o.Numor, o.H(1), o.H(2), o.H(3), o.Intensity,
                                    o.Sigma, a[1], a[2], a[3]);
            if (!Read_Ok(st)) break;
            std::string second;
            Next_Line(second);
        } else if (code == 8) {
            // omega, gamma, nu are angles 2, 4 and 3.
            st = rt::Read_Formatted(line, layout, o.Numor, o.H(1), o.H(2), o.H(3), a[1], a[3], a[2],
                                    o.Intensity, o.Sigma);
            if (!Read_Ok(st)) break;
        } else {
            st = rt::Read_Formatted(line, layout, o.Numor, o.H(1), o.H(2), o.H(3), o.Intensity,
                                    o.Sigma, a[0], a[1], a[2], a[3]);
            if (!Read_Ok(st)) break;
        }
        std::copy(a, a + 4, o.Angle);
        Check_Finite_Observation(o, first_line);
        if (code == 4)
            Treat_Integer_Indices(o.H);
        else if (!Treat_Real_Indices(o.H, code != 8))
            continue;
        if (recompute) Two_Theta(o);
        Limit_Intensity(o, false);
        Store(o, first_line);
    }
}

void Read_Shelx_Or_Free(int code) {
    const Reduction_Settings& s = State.Settings;
    (void)s;
    for (;;) {
        Observation o;
        if (code == 0) {
            std::string line;
            if (!Next_Line(line)) break;
            int h = 0, k = 0, l = 0;
            if (!Read_Ok(rt::Read_Formatted(line, "(3i4,2f8.2)", h, k, l, o.Intensity, o.Sigma)) ||
                (h == 0 && k == 0 && l == 0))
                break;
            o.H = {{float(h), float(k), float(l)}};
            Treat_Integer_Indices(o.H);
        } else {
            if (!Read_Free_Observation(o)) break;
            Check_Finite_Observation(o, State.Reflection_Line);
            if (!Treat_Real_Indices(o.H, true)) continue;
        }
        Two_Theta(o);
        Limit_Intensity(o, true);
        Store(o, State.Reflection_Line);
    }
}

void Read_Int_File() {
    Reduction_Settings& s = State.Settings;
    std::string line;
    if (!Next_Line(line)) return;
    if (!Next_Line(line)) return;
    State.File_Format =
        std::string(quarnel::Trimmed(line.substr(0, std::min<std::size_t>(line.size(), 132))));
    if (!Next_Line(line)) return;
    float wave = 0.0f;
    if (Read_Ok(rt::Read_List(line, wave))) {
        if (!std::isfinite(wave) || wave <= 0.0f)
            Stop(" => The wavelength in " + Reflection_Place(State.Reflection_Line) +
                 " is not a positive number: " + std::string(quarnel::Trimmed(line)));
        // The head of the integrated-intensity file writes it as the WAVE keyword's is written.
        if (!rt::Fields_Hold("(f9.5)", wave))
            Stop(" => The wavelength in " + Reflection_Place(State.Reflection_Line) +
                 " is beyond what the output field (f9.5) can hold: " +
                 std::string(quarnel::Trimmed(line)));
        s.Wavelength = wave;
    }
    const bool recompute = s.Cell_Given && s.Wavelength_Given;
    while (Next_Line(line)) {
        Observation o;
        int h = 0, k = 0, l = 0, code = 0;
        if (!Read_Ok(rt::Read_Formatted(line, State.File_Format, h, k, l, o.Intensity, o.Sigma,
                                        code, o.Angle[0], o.Angle[1], o.Angle[2], o.Angle[3])))
            break;
        o.H = {{float(h), float(k), float(l)}};
        Treat_Integer_Indices(o.H);
        if (recompute) Two_Theta(o);
        Limit_Intensity(o, false);
        Store(o, State.Reflection_Line);
    }
}

void Read_Sxd_File() {
    const Reduction_Settings& s = State.Settings;
    if (s.K_Given) State.Settings.Satellites_Read = true;
    std::string line;
    bool found = false;
    while (Next_Line(line)) {
        rt::Write_Line(Int_Unit, line);
        if (!line.empty() && line[0] == '(') {
            found = true;
            break;
        }
    }
    if (!found) return;
    State.File_Format =
        std::string(quarnel::Trimmed(line.substr(0, std::min<std::size_t>(line.size(), 50))));
    if (!Next_Line(line)) return;
    rt::Write_Line(Int_Unit, line);
    if (s.K_Given) {
        if (!Next_Line(line)) return;
        rt::Write_Line(Int_Unit, line);
        int nk = 0;
        Read_Ok(rt::Read_List(line, nk));
        if (nk > Max_File_K_Vectors)
            Stop(" => Too many propagation vectors in " + Reflection_Place(State.Reflection_Line) +
                 ": the limit is 48: " + Last_Line_Text());
        if (nk < 0)
            Stop(" => The number of propagation vectors in " +
                 Reflection_Place(State.Reflection_Line) + " is below 0: " + Last_Line_Text());
        for (int i = 0; i < nk; ++i) {
            Vec3 k{};
            if (Next_Line(line)) {
                rt::Write_Line(Int_Unit, line);
                std::vector<float> v(4);
                if (Read_Ok(rt::Read_List(line, v))) k = {{v[1], v[2], v[3]}};
                const float kv[] = {k(1), k(2), k(3)};
                Check_Finite(kv, 3, "the vector of " + Reflection_Place(State.Reflection_Line));
                // A propagation vector of the file is held to the fields of the KVEC keyword's.
                if (!rt::Fields_Hold("(3f8.4)", k(1), k(2), k(3)))
                    Stop(" => The propagation vector in " +
                         Reflection_Place(State.Reflection_Line) +
                         " is beyond what the output field (3f8.4) can hold: " + Last_Line_Text());
            }
            State.File_K_Vectors.push_back(k);
        }
    }
    while (Next_Line(line)) {
        if (!line.empty() && (line[0] == '#' || line[0] == '!')) {
            rt::Write_Line(Int_Unit, line);
            continue;
        }
        Observation o;
        int h = 0, k = 0, l = 0;
        int st = 0;
        if (s.K_Given)
            st = rt::Read_Formatted(line, State.File_Format, h, k, l, o.Ivk, o.Intensity, o.Sigma,
                                    o.Cod, o.Lambda, o.Twotheta, o.Absorpt, o.Tbar);
        else
            st = rt::Read_Formatted(line, State.File_Format, h, k, l, o.Intensity, o.Sigma, o.Cod,
                                    o.Lambda, o.Twotheta, o.Absorpt, o.Tbar);
        if (!Read_Ok(st) || (h == 0 && k == 0 && l == 0 && (!s.K_Given || o.Ivk == 0))) break;
        Check_Own_Layout(o, h, k, l, State.Reflection_Line);
        o.H = {{float(h), float(k), float(l)}};
        if (s.K_Given && o.Ivk >= 1 && o.Ivk <= static_cast<int>(State.File_K_Vectors.size())) {
            const Vec3& kv = State.File_K_Vectors[static_cast<std::size_t>(o.Ivk - 1)];
            for (int i = 1; i <= 3; ++i) o.H(i) += kv(i);
        }
        Treat_Integer_Indices(o.H);
        o.Angle[0] = quarnel::Calc_Sinthl_Real(o.H, s.Cell);
        Limit_Intensity(o, true);
        Store(o, State.Reflection_Line);
    }
}

}  // namespace

void Read_Observations() {
    const int code = State.Settings.Format_Code;
    if (code == 0 || code == 1 || code == 2 || code == 8) Check_Cell_And_Wavelength(true);
    if (code == 7) Check_Cell_And_Wavelength(false);
    State.Obs.Rows.reserve(1024);
    switch (code) {
        case 0:
        case 1:
            Read_Shelx_Or_Free(code);
            break;
        case 3:
            Read_Int_File();
            break;
        case 7:
            Read_Sxd_File();
            break;
        case 2:
        case 4:
        case 5:
        case 6:
        case 8:
        case 9:
            Read_Fixed(code);
            break;
        default:
            break;
    }
}

void Order_Observations() {
    Observation_Table& t = State.Obs;
    std::vector<int> index(static_cast<std::size_t>(t.N));
    std::iota(index.begin(), index.end(), 0);
    std::stable_sort(index.begin(), index.end(), [&](int a, int b) {
        return t.Rows[static_cast<std::size_t>(a)].Angle[0] <
               t.Rows[static_cast<std::size_t>(b)].Angle[0];
    });
    std::vector<Observation> sorted;
    sorted.reserve(index.size());
    for (int i : index) sorted.push_back(t.Rows[static_cast<std::size_t>(i)]);
    t.Rows = std::move(sorted);
}

}  // namespace redumo
