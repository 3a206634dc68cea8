// Stage 3 of a densica run: the atom file, the reflection file, the sin(theta)/lambda limits
// and the grid of the map.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "crystal/reflection_equivalence.h"
#include "crystal/reflection_records.h"
#include "densica.h"
#include "densica_text.h"
#include "frontend/keyword_values.h"
#include "numerics/fixed_text.h"
#include "numerics/math_core.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/widened_records.h"
#include "scattering/scattering_tables_elements.h"
#include "symmetry/symmetry_orbits.h"

namespace densica {

namespace rt = quarnel::runtime;
using namespace text;

namespace {

// The atom file replaces the atoms of the directives. False after a failure.
bool Read_Atom_File() {
    auto& list = State.Atoms;
    list.Atom_Count = 0;
    if (!rt::Unit_Is_Open(Atom_Unit)) {
        Fail("Reading the Atom File...");
        return false;
    }
    std::string line;
    for (int number = 1;; ++number) {
        const int status = rt::Read_Line(Atom_Unit, line);
        if (status == rt::IO_End) break;
        if (status != rt::IO_OK) {
            Fail("Reading the Atom File...");
            return false;
        }
        if (const std::string fault =
                quarnel::frontend::Blank_Separators(line, State.Atom_File, number);
            !fault.empty()) {
            Fail(fault);
            return false;
        }
        const std::string place = " (the atom file " + State.Atom_File + ", line " +
                                  std::to_string(number) + ": " +
                                  std::string(quarnel::Trimmed_Both(line)) + ")";
        std::string rest = line;
        std::string label = Cut_Word(rest);
        if (label.size() > 10) label.resize(10);
        if (!Numbers(label).empty()) {
            Fail("Name of the atom not found" + place);
            return false;
        }
        if (!Non_Finite_Word(rest).empty()) {
            Fail("Not a finite number in the atom file" + place);
            return false;
        }
        // The rest of the line is the coordinates and the occupancy: a word among them (1e,
        // 0x10, abc) is no number of the atom.
        const std::vector<float> v = Numbers(rest);
        if (v.size() < 3 || static_cast<int>(v.size()) < Word_Count(rest)) {
            Fail("In coordinates of the atom" + place);
            return false;
        }
        if (const std::string fault = Position_Fault(v); !fault.empty()) {
            Fail("Coordinates of the atom: " + fault + place);
            return false;
        }
        Append_Atom(label, v, "You have exceeded the maximum number of atoms");
    }
    rt::Close_Unit(Atom_Unit);
    State.Atom_Given = true;
    return true;
}

// The column of the layout that lies furthest along the line, and at least the fifth: a line
// must hold every number its layout takes.
int Last_Column(const Column_Layout& c) {
    return std::max({5, c.h, c.k, c.l, c.fo, c.fc, c.si, c.ph, c.a, c.b});
}

// A line that begins with a word but reads as a reflection after it (abc 0 1 3 2 0, -- 1 0 5 4
// 0), or whose first word begins as a number does (1O 0 4 4 0, -1x 0 0 4, a digit with a byte
// of another encoding glued to it): a reflection whose first number is garbled, not a heading.
// A heading begins with a letter or a mark (h k l fo, Phase no.: 1, ------).
bool Garbled_Reflection(std::string_view line, const Column_Layout& c) {
    std::string rest(line);
    const std::string first = Cut_Word(rest);
    const auto digit = [&first](std::size_t at) {
        return at < first.size() && std::isdigit(static_cast<unsigned char>(first[at]));
    };
    const std::size_t sign = first.starts_with('+') || first.starts_with('-') ? 1 : 0;
    if (digit(0) || digit(sign) || (first.size() > sign && first[sign] == '.' && digit(sign + 1)))
        return true;
    const std::vector<float> v = Numbers(rest);
    return static_cast<int>(v.size()) == Word_Count(rest) &&
           static_cast<int>(v.size()) >= Last_Column(c) - 1;
}

float Column(const std::vector<float>& v, int column) {
    return column >= 1 && column <= static_cast<int>(v.size()) ? v[column - 1] : 0.0f;
}

// The reflection lines of unit 23. False after a failure.
bool Read_Reflection_Lines(const Column_Layout& c) {
    Densica_State& s = State;
    std::string line;
    int short_lines = 0, data_lines = 0, line_number = 0, end_line = 0;
    auto failed = [](std::string_view message) {
        Fail(message);
        rt::Close_Unit(Reflection_Unit);
        return false;
    };
    for (;;) {
        const int status = rt::Read_Line(Reflection_Unit, line);
        if (status == rt::IO_End) break;
        if (status != rt::IO_OK) return failed("In the Reflections File");
        ++line_number;
        if (line.size() > quarnel::frontend::Keyword_Line_Limit)
            return failed(quarnel::frontend::Overlong_Line_Text(s.Reflection_File, line_number));
        if (const std::string fault =
                quarnel::frontend::Blank_Separators(line, s.Reflection_File, line_number);
            !fault.empty())
            return failed(fault);
        if (!line.empty() && (line[0] == '!' || line[0] == '#')) continue;
        // Of a file with several phase blocks only the first is read.
        if (data_lines > 5 && line.find("Phase") != std::string::npos) break;
        ++data_lines;
        const std::string place = " in the Reflections File " + s.Reflection_File + ", line " +
                                  std::to_string(line_number) + ": " +
                                  std::string(quarnel::Trimmed_Both(line));
        if (!Non_Finite_Word(line).empty()) return failed("Not a finite number" + place);
        // A negative value that filled its field stands against the digits before it.
        const std::string parted = quarnel::Signs_Parted(line);
        const std::vector<float> v = Numbers(parted);
        // A heading begins with a word and stands before the first reflection; a line that
        // begins with a number is a reflection, and one that cannot be read whole would give a
        // map of other data than the file's.
        if (v.empty()) {
            if (Garbled_Reflection(line, c))
                return failed("A reflection whose first number cannot be read" + place);
            const bool among = !s.Reflections.empty() && Word_Count(line) > 0;
            // The head of the next phase block ends the first.
            if (among && line.find("Phase") != std::string::npos) break;
            if (++short_lines > 3) return failed("In the Reflections File...");
            if (among)
                return failed(
                    "A line of words among the reflections (headings stand before "
                    "the first reflection)" +
                    place);
            continue;
        }
        if (static_cast<int>(v.size()) < Word_Count(parted) && v.size() < Max_Line_Numbers)
            return failed("A word that is not a number" + place);
        const int n = static_cast<int>(v.size());
        const bool end_mark = n >= std::max({c.h, c.k, c.l}) && Column(v, c.h) == 0.0f &&
                              Column(v, c.k) == 0.0f && Column(v, c.l) == 0.0f;
        if (end_mark) {
            end_line = line_number;
            break;
        }
        if (n < Last_Column(c))
            return failed("Fewer numbers than the columns of the reflection" + place);
        for (const int column : {c.h, c.k, c.l}) {
            if (std::abs(Column(v, column)) > static_cast<float>(Max_Listed_Index))
                return failed("An index beyond +/-" + std::to_string(Max_Listed_Index) +
                              ", more than the listing writes" + place);
            // An index written as a real that is no whole number (1.5, 1.E-3) would stand for
            // the reflection its digits before the point name.
            if (Column(v, column) != std::trunc(Column(v, column)))
                return failed("An index that is no whole number" + place);
        }
        Fourier_Reflection r;
        r.Hkl = quarnel::IVec3{{static_cast<int>(Column(v, c.h)), static_cast<int>(Column(v, c.k)),
                                static_cast<int>(Column(v, c.l))}};
        if (r.Hkl(1) == 0 && r.Hkl(2) == 0 && r.Hkl(3) == 0) {
            end_line = line_number;
            break;
        }
        r.Fo = Column(v, c.fo);
        r.Fc = Column(v, c.fc);
        r.Sigma = Column(v, c.si);
        float phase = Column(v, c.ph);
        r.A = Column(v, c.a);
        r.B = Column(v, c.b);
        if (c.fc == 0 && (r.A != 0.0f || r.B != 0.0f)) r.Fc = std::sqrt(r.A * r.A + r.B * r.B);
        if (c.ph == 0 && std::fabs(r.A) > 0.0f) phase = quarnel::Arctan2_Deg(r.B, r.A);
        if (s.Signed_Fo) {
            phase = r.Fo < 0.0f ? 180.0f : 0.0f;
            r.Fo = std::fabs(r.Fo);
            r.Fc = r.Fo;
        }
        if (static_cast<int>(s.Reflections.size()) >= Max_Reflections) {
            Inform("You have more than " + std::to_string(Max_Reflections) + " reflections");
            break;
        }
        r.Line = line_number;
        r.S = quarnel::Calc_Sinthl(r.Hkl, s.Cell);
        r.Mult = quarnel::Calc_Reflection_Multiplicity(r.Hkl, s.Group, false);
        r.Weight = 1.0f;
        phase = std::fmod(phase + 3600.0f, 360.0f);
        r.Phase = phase < 0.0f ? phase + 360.0f : phase;
        s.Reflections.push_back(r);
    }
    rt::Close_Unit(Reflection_Unit);
    // A map of no reflection is no map of the data.
    if (s.Reflections.empty()) {
        Fail("No reflection read from the Reflections File " + s.Reflection_File +
             (end_line > 0 ? ": its line " + std::to_string(end_line) +
                                 " reads as the indices 0 0 0 that end the list"
                           : std::string()));
        return false;
    }
    return true;
}

void Set_Limits() {
    Densica_State& s = State;
    std::array<int, 6>& lim = s.Index_Limits;
    lim.fill(0);
    float data_min = 0.0f, data_max = 0.0f;
    if (!s.Reflections.empty()) {
        lim = {std::numeric_limits<int>::max(), std::numeric_limits<int>::min(),
               std::numeric_limits<int>::max(), std::numeric_limits<int>::min(),
               std::numeric_limits<int>::max(), std::numeric_limits<int>::min()};
        data_min = std::numeric_limits<float>::max();
        data_max = -data_min;
        for (const Fourier_Reflection& r : s.Reflections) {
            for (int i = 0; i < 3; ++i) {
                lim[2 * i] = std::min(lim[2 * i], r.Hkl(i + 1));
                lim[2 * i + 1] = std::max(lim[2 * i + 1], r.Hkl(i + 1));
            }
            data_min = std::min(data_min, r.S);
            data_max = std::max(data_max, r.S);
        }
    }
    if (!s.Refl_Given) {
        s.Smin = data_min;
        s.Smax = data_max;
    } else {
        s.Smin = s.Smin_Given ? std::max(s.Smin, data_min) : data_min;
        s.Smax = s.Smax_Given ? std::min(s.Smax, data_max) : data_max;
    }
}

// The smallest power of two from 8 up that is at least n; n itself above 2^20.
int Power_Of_Two(int n) {
    for (int p = 8; p <= (1 << 20); p *= 2)
        if (p >= n) return p;
    return n;
}

// The largest |h|, |k|, |l| over the reflections read and every equivalent the synthesis
// places: in a hexagonal group the equivalents of (h k l) reach |h + k|, beyond the indices
// of the file, and a grid that holds only the file's would fold them onto other reflections.
std::array<int, 3> Index_Reach() {
    const Densica_State& s = State;
    std::array<int, 3> lim{};
    for (int i = 0; i < 3; ++i)
        lim[i] = std::max(std::abs(s.Index_Limits[2 * i]), std::abs(s.Index_Limits[2 * i + 1]));
    for (const Fourier_Reflection& r : s.Reflections)
        for (int j = 1; j <= s.Group.Multiplicity; ++j) {
            const quarnel::IMat3& R = s.Group.Operators(j).Rotation;
            for (int c = 1; c <= 3; ++c) {
                const int m = r.Hkl(1) * R(1, c) + r.Hkl(2) * R(2, c) + r.Hkl(3) * R(3, c);
                lim[c - 1] = std::max(lim[c - 1], std::abs(m));
            }
        }
    return lim;
}

// What made a grid too large: the reflection whose indices (or their equivalents) reach
// farthest along an axis the indices sized, with its line, or else the cell's edges.
std::string Grid_Cause(const std::array<int, 3>& lim, const std::array<bool, 3>& by_index) {
    const Densica_State& s = State;
    for (const Fourier_Reflection& r : s.Reflections)
        for (int j = 1; j <= s.Group.Multiplicity; ++j) {
            const quarnel::IMat3& R = s.Group.Operators(j).Rotation;
            for (int c = 1; c <= 3; ++c) {
                const int m = r.Hkl(1) * R(1, c) + r.Hkl(2) * R(2, c) + r.Hkl(3) * R(3, c);
                if (by_index[c - 1] && std::abs(m) == lim[c - 1])
                    return " (the indices of the Reflections File " + s.Reflection_File +
                           ", line " + std::to_string(r.Line) + ", reach " +
                           std::to_string(lim[c - 1]) + ")";
            }
        }
    return " (the cell of the input file " + s.Input_File + ", a quarter of an angstrom a step)";
}

void Set_Grid() {
    Densica_State& s = State;
    const std::array<int, 3> lim = Index_Reach();
    bool automatic = !s.Grid_Given;
    if (s.Grid_Given)
        for (int i = 0; i < 3; ++i)
            if (s.Grid_Request[i] <= 2 * lim[i]) automatic = true;
    if (s.Grid_Given && automatic) Inform("Modifying your Grid dimensions: Grid > 2 H max");
    std::array<bool, 3> by_index{};
    for (int i = 0; i < 3; ++i) {
        int n = s.Grid_Request[i];
        if (automatic) {
            // A quarter of an angstrom per step; a cell edge beyond any grid ends at the limit,
            // which the size check below refuses.
            const double want = std::round(static_cast<double>(s.Cell.Lengths(i + 1)) / 0.25);
            n = want > Max_Grid_Axis ? Max_Grid_Axis + 1 : static_cast<int>(want);
            if (n <= 2 * lim[i]) {
                n = 2 * lim[i] + 1;
                by_index[static_cast<std::size_t>(i)] = true;
            }
        }
        s.Grid[i] = Power_Of_Two(n);
    }
    const long long points = static_cast<long long>(s.Grid[0]) * s.Grid[1] * s.Grid[2];
    if (points > Max_Grid_Points)
        Fail("The grid of " + std::to_string(s.Grid[0]) + " x " + std::to_string(s.Grid[1]) +
             " x " + std::to_string(s.Grid[2]) + " points is larger than the largest the " +
             "program can hold: " + std::to_string(Max_Grid_Points) + " points" +
             Grid_Cause(lim, by_index));
}

}  // namespace

void Read_Fourier_Reflections() {
    Densica_State& s = State;
    if (!s.Cell_Given) return Fail("You must provide cell parameters");
    if (!s.Spgr_Given) return Fail("You must provide the symbol of the Space Group");
    if ((s.File_State == 2 || s.File_State == 3) && !Read_Atom_File()) return;
    for (int i = 1; i <= s.Atoms.Atom_Count; ++i) {
        quarnel::Atom_Record& a = s.Atoms.Atoms(i);
        a.Occ = quarnel::Calc_Site_Occupancy_Factor(a.Position, s.Group);
    }
    if (!s.Four_Given) return Fail("You need give the type of Fourier synthesis");
    if (s.Mem_Import) return;
    if (s.File_State == 0 || s.File_State == 2) return Fail("You must provide a Reflections File");
    // A `file fou` without a name: no reflection file was opened.
    if (!s.Reflection_Name_Given || !rt::Unit_Is_Open(Reflection_Unit))
        return Fail("In the Reflections File");
    const Column_Layout c = s.Form_Given ? s.Columns : Column_Layout{1, 2, 3, 4, 5, 0, 6, 0, 0};
    if (c.h == 0 || c.k == 0 || c.l == 0) {
        rt::Close_Unit(Reflection_Unit);
        return Fail("No defined HKL-index");
    }
    if (!Read_Reflection_Lines(c)) return;
    Set_Limits();
    Set_Grid();
}

}  // namespace densica
