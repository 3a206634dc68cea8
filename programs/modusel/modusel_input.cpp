// The start of modusel, the satellite input file and the head of the result file.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <string_view>

#include "frontend/console_io.h"
#include "frontend/file_names.h"
#include "frontend/keyword_values.h"
#include "frontend/program_options.h"
#include "modusel.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_system.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_words.h"
#include "symmetry/symmetry_construct.h"

namespace modusel {

namespace rt = quarnel::runtime;

void File(std::string_view line) {
    rt::Write_Line(Result_Unit, line);
}

void Both(std::string_view line) {
    File(line);
    Console_Line(line);
}

namespace {

namespace fe = quarnel::frontend;

// The line of the input file that a reading error concerns; 0 for the file as a whole.
std::size_t Error_Line = 0;

// The lines of the CWTOL or TOFTOL line in force and of the HARMONIC line (0: none read yet).
std::size_t Mode_Line = 0, Harmonic_Line = 0;

std::size_t List_Value_Line(std::size_t i) {
    return i < Input.Value_Lines.size() ? Input.Value_Lines[i] : 0;
}

// Where a list's conversion took its wavelength or dtt1 and its tolerance from, for the
// refusal of a value that they make unusable: the line to mend may be that one.
std::string Mode_Place() {
    if (Mode_Line == 0) return "";
    return ", with the " + std::string(Input.TOF ? "dtt1" : "wavelength") +
           " and the tolerance of line " + std::to_string(Mode_Line);
}

std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// Positive edges and angles that span a volume.
bool Possible_Cell(const std::array<float, 6>& c) {
    if (!(c[0] > 0.0f && c[1] > 0.0f && c[2] > 0.0f)) return false;
    const double ca = std::cos(c[3] * 0.017453292), cb = std::cos(c[4] * 0.017453292),
                 cg = std::cos(c[5] * 0.017453292);
    return 1.0 - ca * ca - cb * cb - cg * cg + 2.0 * ca * cb * cg > 1.0e-6;
}

bool Fail(std::string_view message) {
    Console_Line(message);
    return false;
}

// False, with the message, unless every value of the keyword is a finite number.
bool Finite(const float* v, std::size_t n, const std::string& kw, const std::string& rest) {
    for (std::size_t i = 0; i < n; ++i)
        if (!std::isfinite(v[i]))
            return Fail(" => The values of " + kw +
                        " must be finite numbers: " + std::string(quarnel::Trimmed(rest)));
    return true;
}

// A number beyond the range of its item is refused, where an unreadable one takes the default.
bool Beyond_Range(int status, const std::string& kw, const std::string& rest) {
    if (status != rt::IO_Error_Overflow) return false;
    Fail(" => A value of " + kw + " is out of range: " + std::string(quarnel::Trimmed(rest)));
    return true;
}

// The lattice of an SPGR line: a lattice letter alone, as the workbench writes it, or a space
// group (a Hermann-Mauguin or Hall symbol, or a number) read by the library, which refuses
// what is no symbol at all.
bool Read_Lattice_Type(const std::string& value, std::size_t line) {
    static constexpr std::string_view letters = "PRFICAB";
    const std::size_t first = value.find_first_not_of(' ');
    const std::string symbol = first == std::string::npos
                                   ? std::string()
                                   : std::string(quarnel::Trimmed(value.substr(first)));
    const std::string where =
        ", line " + std::to_string(line) + " of " + std::string(quarnel::Trimmed(Input_File_Name));
    const std::size_t letter = symbol.size() == 1
                                   ? letters.find(static_cast<char>(std::toupper(symbol[0])))
                                   : letters.npos;
    if (letter != std::string_view::npos) {
        Input.Lattice_Type = static_cast<int>(letter) + 1;
        return true;
    }
    if (symbol.empty()) return Fail(" => SPGR without a space-group symbol" + where);
    quarnel::SpaceGroup_Record group;
    quarnel::Symmetry_Error_State.Clear();
    quarnel::Set_SpaceGroup(symbol, group);
    const std::size_t t =
        group.Lattice_Type.empty() ? std::string_view::npos : letters.find(group.Lattice_Type[0]);
    if (quarnel::Symmetry_Error || t == std::string_view::npos)
        return Fail(" => The space group " + symbol + " of SPGR cannot be read" + where +
                    (quarnel::Symmetry_Error
                         ? ":" + std::string(quarnel::Trimmed(quarnel::Symmetry_Error_Text))
                         : ""));
    Input.Lattice_Type = static_cast<int>(t) + 1;
    return true;
}

// Converts a read value of a list in the current mode.
void Convert(const std::string& list, float v, float& s, float& x, float& err) {
    const Satellite_Search_Input& in = Input;
    const float lam = in.Lambda, t = in.Tolerance, dtt1 = in.Dtt1;
    auto from_dstar = [&](float st) {
        s = st;
        if (in.TOF) {
            x = dtt1 / s;
            err = t * s * s / dtt1;
        } else {
            x = 2.0f * std::asin(lam * s / 2.0f) / 0.017453292f;
            err = t * 0.008726646f * std::sqrt(4.0f - (lam * s) * (lam * s)) / lam;
        }
    };
    if (list == "2THETA_LIST") {
        s = 2.0f * std::sin(v * 0.008726646f) / lam;
        x = v;
        err = t * 0.017453292f * std::cos(v * 0.008726646f) / lam;
    } else if (list == "D*_LIST") {
        from_dstar(v);
    } else if (list == "Q_LIST") {
        from_dstar(v / 6.2831855f);
    } else if (list == "D_LIST") {
        from_dstar(1.0f / v);
    } else {
        s = dtt1 / v;
        x = v;
        err = t * dtt1 / (v * v);
    }
}

bool Read_List_Block(const std::vector<std::string>& lines, std::size_t at, const std::string& kw,
                     const std::string& rest) {
    Satellite_Search_Input& in = Input;
    int n = 0;
    if (fe::Read_Whole_List(rest, n) != rt::IO_OK)
        return Fail(" => Error reading the number of observation in " + kw);
    if (n < 1 || n > Max_Satellites)
        return Fail(" => The number of observations in " + kw + " must be between 1 and 80");
    in.List_Given = true;
    std::vector<float> v(static_cast<std::size_t>(n));
    for (int i = 1; i <= n; ++i) {
        Error_Line = at + static_cast<std::size_t>(i) + 1;
        if (at + static_cast<std::size_t>(i) >= lines.size())
            return Fail(" => The list " + kw + " ends before its " + std::to_string(n) + " values");
        float x = 0.0f;
        const std::string& value_line = lines[at + static_cast<std::size_t>(i)];
        if (rt::Read_List(value_line, x) != rt::IO_OK)
            return Fail(" => Error reading value " + std::to_string(i) + " of " + kw);
        if (!Finite(&x, 1, kw, value_line)) return false;
        // One value to a line, or the three of a peak as the workbench writes its list (the
        // position, the peak's intensity and its background): another count of numbers (a
        // decimal comma reads as two) is none the list takes.
        float peak[3] = {};
        if (fe::Read_Whole_List(value_line, x) != rt::IO_OK &&
            fe::Read_Whole_List(value_line, peak[0], peak[1], peak[2]) != rt::IO_OK)
            return Fail(" => Value " + std::to_string(i) + " of " + kw +
                        " is followed by a number: one value to a line, or a peak's position, "
                        "intensity and background (a decimal comma reads as two)");
        v[static_cast<std::size_t>(i - 1)] = x;
    }
    const bool increasing_s = kw == "2THETA_LIST" || kw == "D*_LIST" || kw == "Q_LIST";
    const bool reversed =
        (increasing_s && v.front() > v.back()) || (!increasing_s && v.back() > v.front());
    if (reversed) std::reverse(v.begin(), v.end());
    in.Mode_Line = Mode_Line;
    in.Value_Lines.clear();
    for (std::size_t i = 0; i < v.size(); ++i)
        in.Value_Lines.push_back(at + (reversed ? v.size() - i : i + 1) + 1);
    in.N = n;
    in.Value = v;
    in.S.assign(v.size(), 0.0f);
    in.X.assign(v.size(), 0.0f);
    in.Error.assign(v.size(), 0.0f);
    for (std::size_t i = 0; i < v.size(); ++i) {
        Convert(kw, v[i], in.S[i], in.X[i], in.Error[i]);
        // A position the wavelength cannot reach, a d of zero, a time of flight without dtt1:
        // nothing could be compared with it, and the expected R-factor would not be a number.
        if (!(in.S[i] > 0.0f) || !std::isfinite(in.S[i]) || !std::isfinite(in.X[i]) ||
            !std::isfinite(in.Error[i])) {
            // The value lines were reversed for an order that ends with the largest S.
            const std::size_t read_as = reversed ? v.size() - i : i + 1;
            Error_Line = at + read_as + 1;
            return Fail(
                " => Value " + std::to_string(read_as) + " of " + kw +
                " gives no position d* that can be compared (d* = " +
                std::string(quarnel::Trimmed(rt::Format_Text("(g14.6)", in.S[i]))) + ", with " +
                (in.TOF ? "dtt1 = " +
                              std::string(quarnel::Trimmed(rt::Format_Text("(g14.6)", in.Dtt1)))
                        : "lambda = " + std::string(quarnel::Trimmed(
                                            rt::Format_Text("(g14.6)", in.Lambda)))) +
                ")" + Mode_Place());
        }
    }
    return true;
}

// The harmonic of a vector of the search (the grid's, within K_RANGE, or a special one, whose
// components lie within 1) is a finite vector: an order that takes it beyond single precision
// is refused with the HARMONIC line.
bool Harmonic_Vectors_Finite() {
    const Satellite_Search_Input& in = Input;
    if (in.Harmonic == 0) return true;
    float k = 1.0f;
    if (!in.Commensurate)
        for (const float r : in.K_Range) k = std::max(k, std::fabs(r));
    const float n = std::fabs(static_cast<float>(in.Harmonic));
    if (std::isfinite(n * k)) return true;
    Error_Line = Harmonic_Line;
    return Fail(" => The HARMONIC order " + std::to_string(in.Harmonic) +
                " gives harmonics of the vectors searched beyond single precision");
}

bool Interpret(const std::vector<std::string>& lines) {
    Satellite_Search_Input& in = Input;
    Mode_Line = Harmonic_Line = 0;
    // The value lines of a list are its own: no keyword is looked for in them.
    std::size_t after_values = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        Error_Line = i + 1;
        std::string line = Upper(lines[i]);
        const std::size_t first = line.find_first_not_of(' ');
        if (first == std::string::npos) continue;
        line = line.substr(first);
        // A value written against its keyword (CWTOL1.5406) is read as if a blank parted them.
        static const char* const valued[] = {
            "TITLE",   "SPGR",  "CELL",        "CWTOL",   "TOFTOL", "NSOL",   "HARMONIC",
            "K_RANGE", "K_DIV", "2THETA_LIST", "D*_LIST", "Q_LIST", "D_LIST", "TOF_LIST"};
        if (i >= after_values) quarnel::Part_Glued_Keyword(line, valued);
        const std::size_t blank = line.find(' ');
        const std::string word = line.substr(0, blank);
        const std::string kw = word.substr(0, std::min<std::size_t>(word.size(), 15));
        const std::string rest =
            blank == std::string::npos ? std::string() : line.substr(blank + 1);
        if (kw == "TITLE") {
            in.Title = std::string(quarnel::Trimmed(rest));
        } else if (kw == "SPGR") {
            // Hall symbols are read in their own letter case.
            const std::string own = lines[i].substr(lines[i].find_first_not_of(' '));
            const std::size_t end = own.find(' ');
            if (!Read_Lattice_Type(end == std::string::npos ? std::string() : own.substr(end + 1),
                                   i + 1))
                return false;
        } else if (kw == "CELL") {
            std::vector<float> c(6);
            if (rt::Read_List(rest, c) != rt::IO_OK)
                return Fail(" => Error reading the cell parameters");
            if (!Finite(c.data(), c.size(), kw, rest)) return false;
            if (fe::Read_Whole_List(rest, c) != rt::IO_OK)
                return Fail(
                    " => A number follows the six cell parameters (a decimal comma reads "
                    "as two)");
            std::copy(c.begin(), c.end(), in.Cell.begin());
            if (!Possible_Cell(in.Cell))
                return Fail(" => The cell parameters span no volume: " +
                            std::string(quarnel::Trimmed(rest)));
            in.Cell_Given = true;
            in.Cell_Line = i + 1;
        } else if (kw == "CWTOL" || kw == "TOFTOL") {
            const bool cw = kw == "CWTOL";
            float a = 0.0f, t = 0.0f;
            const int both = rt::Read_List(rest, a, t);
            if (Beyond_Range(both, kw, rest)) return false;
            if (both != rt::IO_OK) {
                if (rt::Read_List(rest, a) != rt::IO_OK)
                    return Fail(" => Error reading the values of " + kw);
                t = cw ? 0.3f : 20.0f;
            }
            const float values[2] = {a, t};
            if (!Finite(values, 2, kw, rest)) return false;
            if (both == rt::IO_OK && fe::Read_Whole_List(rest, a, t) != rt::IO_OK)
                return Fail(" => A number follows the values of " + kw +
                            " (a decimal comma reads as two)");
            if (!(a > 0.0f) || !(t > 0.0f))
                return Fail(" => The " + std::string(cw ? "wavelength" : "dtt1") +
                            " and the tolerance of " + kw +
                            " must be positive: " + std::string(quarnel::Trimmed(rest)));
            (cw ? in.Lambda : in.Dtt1) = a;
            in.Tolerance = t;
            in.CW = cw;
            in.TOF = !cw;
            Mode_Line = i + 1;
        } else if (kw == "NSOL") {
            int n = 10;
            const int st = rt::Read_List(rest, n);
            if (Beyond_Range(st, kw, rest)) return false;
            // A value that is there but no count (NaN, 1e39, a word) is refused: taking the
            // default for it would list another number of solutions than asked for.
            if (st > 0)
                return Fail(" => The number of solutions NSOL must be a whole number: " +
                            std::string(quarnel::Trimmed(rest)));
            if (st != rt::IO_OK) n = 10;
            if (st == rt::IO_OK && fe::Read_Whole_List(rest, n) != rt::IO_OK)
                return Fail(" => A number follows the number of solutions NSOL");
            if (n < 1 || n > Max_Solutions)
                return Fail(" => The number of solutions NSOL must be between 1 and 6000");
            in.NSOL = n;
        } else if (kw == "HARMONIC") {
            if (fe::Read_Whole_List(rest, in.Harmonic) != rt::IO_OK)
                return Fail(" => Error reading the HARMONIC value");
            Harmonic_Line = i + 1;
        } else if (kw == "K_COMMENSURATE") {
            in.Commensurate = true;
        } else if (kw == "K_RANGE") {
            std::vector<float> r(6);
            if (rt::Read_List(rest, r) != rt::IO_OK)
                return Fail(" => Error reading the k-vectors range values");
            if (!Finite(r.data(), r.size(), kw, rest)) return false;
            if (fe::Read_Whole_List(rest, r) != rt::IO_OK)
                return Fail(" => A number follows the k-vectors range values");
            std::copy(r.begin(), r.end(), in.K_Range.begin());
        } else if (kw == "K_DIV") {
            std::vector<int> d(3);
            if (fe::Read_Whole_List(rest, d) != rt::IO_OK)
                return Fail(" => Error reading number of divisions of k-vector ranges");
            if (*std::min_element(d.begin(), d.end()) < 1)
                return Fail(" => The numbers of divisions of K_DIV must be at least 1");
            // The grid's points are counted in an int.
            const double points = (d[0] + 1.0) * (d[1] + 1.0) * (d[2] + 1.0);
            if (points > static_cast<double>(Max_Grid_Points))
                return Fail(" => The grid of K_DIV " + std::string(quarnel::Trimmed(rest)) +
                            " has more than " + std::to_string(Max_Grid_Points) + " points");
            std::copy(d.begin(), d.end(), in.K_Div.begin());
        } else if (kw == "LONG-OUTPUT") {
            in.Long_Output = true;
            in.Short_Output = false;
        } else if (kw == "SHORT-OUTPUT") {
            in.Long_Output = false;
            in.Short_Output = true;
        } else if (kw == "NO-OUTPUT") {
            in.Long_Output = in.Short_Output = false;
        } else if (kw == "2THETA_LIST" || kw == "D*_LIST" || kw == "Q_LIST" || kw == "D_LIST" ||
                   kw == "TOF_LIST") {
            if (!Read_List_Block(lines, i, kw, rest)) return false;
            after_values = i + static_cast<std::size_t>(in.N) + 1;
        } else if (i >= after_values && line[0] != '!') {
            // A line whose first word is no keyword is left, as the format has it, but named:
            // a misspelt keyword would otherwise leave its default in force without a word.
            const std::string warning =
                fe::Unread_Line_Text(quarnel::Trimmed(Input_File_Name), static_cast<int>(i) + 1,
                                     fe::First_Word(lines[i]));
            Console_Line(warning);
            in.Unread_Lines.push_back(warning);
        }
    }
    Error_Line = 0;
    return Harmonic_Vectors_Finite();
}

void Write_Head() {
    const Satellite_Search_Input& in = Input;
    File("");
    File("");
    File("   *********************************************");
    File("   *            PROGRAM MODUSEL               *");
    File("   *********************************************");
    File("   Marlinde Suite: propagation-vector search from satellite positions");
    File("");
    for (const std::string& warning : in.Unread_Lines) File(warning);
    File(" => Title: " + in.Title);
    File(" => NO. of observations:" + rt::Format_Text_Whole("(i5)", in.N));
    if (in.CW)
        File(" => Angular tolerance (degrees 2theta):" + rt::Format_Text_Whole("(f8.4)", in.Tolerance));
    if (in.TOF)
        File(" => TOF tolerance (micro-seconds):" + rt::Format_Text_Whole("(f12.4)", in.Tolerance));
    const auto& c = in.Cell;
    File(" => Cell parameters");
    File(rt::Format_Text_Whole("('              a=',f10.4,'    b=',f10.4,'      c=',f10.4)", c[0], c[1],
                         c[2]));
    File(rt::Format_Text_Whole("('          alpha=',f10.4,' beta=',f10.4,'  gamma=',f10.4)", c[3], c[4],
                         c[5]));
    if (in.CW) File("     Wavelength=" + rt::Format_Text_Whole("(f8.5)", in.Lambda));
    if (in.TOF) File("     TOF = dtt1 * d,  dtt1=" + rt::Format_Text_Whole("(f12.3)", in.Dtt1));
    File("");
    File(" => Number of solutions to be retained: " + rt::Format_Text_Whole("(i2)", in.NSOL));
    File(" => Input superstructure reflections:");
    File("");
    if (in.CW) {
        File("     2*Theta      Dstar      Error(Dstar)");
        for (int i = 0; i < in.N; ++i)
            File(rt::Format_Text_Whole("(5x,f7.3,4x,f7.4,4x,f7.4,i5)", in.X[static_cast<std::size_t>(i)],
                                 in.S[static_cast<std::size_t>(i)],
                                 in.Error[static_cast<std::size_t>(i)], i + 1));
    } else {
        File("             TOF       Dstar      Error(Dstar)");
        for (int i = 0; i < in.N; ++i)
            File(rt::Format_Text_Whole("(5x,f12.3,4x,f7.4,4x,f7.4,i5)", in.X[static_cast<std::size_t>(i)],
                                 in.S[static_cast<std::size_t>(i)],
                                 in.Error[static_cast<std::size_t>(i)], i + 1));
    }
    File("");
    File(" => The R_factor used below is defined as:");
    File("    R_factor= Sum[abs{Sobs-Scal(closest)}/Sobs]");
    File("    S=2sin(Theta)/Lambda=1/d");
    File("    (where the sum is extended to" + rt::Format_Text_Whole("(i3)", in.N) + " terms)");
    // An R-factor the run computes, written whole: a list whose errors are large beside its
    // values gives one of any size.
    Both(" => The expected maximum R-factor for a solution is: " +
         rt::Format_Text_Whole("(f10.4)", in.Rexp));
    File("");
    File(" => Lattice = " + rt::Format_Text_Whole("(i2)", in.Lattice_Type) +
         " => Harmonic index = " + rt::Format_Text_Whole("(i2)", in.Harmonic));
    static const char* lattices[7] = {
        " => Primitive lattice",  " => Rhombohedral lattice on hexagonal indices",
        " => F-Centered lattice", " => I-Centered lattice",
        " => C-Centered lattice", " => A-Centered lattice",
        " => B-Centered lattice"};
    File(lattices[in.Lattice_Type - 1]);
    if (!in.Commensurate) {
        const auto& r = in.K_Range;
        File("");
        File(" => Propagation vector to be searched between:");
        File("     (Kxmin, Kxmax) =  (" + rt::Format_Text_Whole("(2f8.4)", r[0], r[1]) + ")");
        File("     (Kymin, Kymax) =  (" + rt::Format_Text_Whole("(2f8.4)", r[2], r[3]) + ")");
        File("     (Kzmin, Kzmax) =  (" + rt::Format_Text_Whole("(2f8.4)", r[4], r[5]) + ")");
        File("");
    }
    Both("");
    Both(" => Writing partial results ...");
    Both("");
}

}  // namespace

bool Read_Satellite_File() {
    Input = Satellite_Search_Input{};
    Error_Line = 0;
    const std::string& name = Input_File_Name;
    if (!rt::File_Exists(name) || rt::Directory_Exists(name))
        return Fail(" => Warning! ... File: " + std::string(quarnel::Trimmed(name)) +
                    ", not found! ");
    const int unit = rt::First_Free_Unit();
    rt::Open_Options o;
    o.status = rt::File_Status::Old;
    o.action = rt::File_Action::Read;
    if (unit < 0 || rt::Open_Unit(unit, name, o) != rt::IO_OK)
        return Fail(" => Warning! ... File: " + std::string(quarnel::Trimmed(name)) +
                    ", not found! ");
    std::vector<std::string> lines;
    std::string line;
    while (rt::Read_Line(unit, line) == rt::IO_OK) {
        // A line is read whole: cut, a number across the cut would be read in part.
        if (line.size() > fe::Keyword_Line_Limit) {
            rt::Close_Unit(unit);
            Error_Line = lines.size() + 1;
            return Fail(fe::Overlong_Line_Text(std::string(quarnel::Trimmed(name)),
                                               static_cast<int>(lines.size()) + 1));
        }
        if (const std::string fault = fe::Blank_Separators(line, quarnel::Trimmed(name),
                                                           static_cast<int>(lines.size()) + 1);
            !fault.empty()) {
            rt::Close_Unit(unit);
            Error_Line = lines.size() + 1;
            return Fail(fault);
        }
        lines.push_back(line);
    }
    rt::Close_Unit(unit);
    if (lines.empty())
        return Fail(" => The file " + std::string(quarnel::Trimmed(name)) + " contains nothing");
    if (!Interpret(lines)) return false;
    if (!Input.Cell_Given) return Fail(" => No unit cell parameters have been provided!");
    if (!Input.List_Given)
        return Fail(" => No list of satellite peak positions has been provided!");
    double r = 0.0, largest = -1.0;
    std::size_t worst = 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(Input.N); ++i) {
        const double term = Input.Error[i] / Input.S[i];
        r += term;
        if (term > largest) largest = term, worst = i;
    }
    Input.Rexp = static_cast<float>(100.0 * r);
    // A list whose errors (with the tolerance) outweigh its values by so much that the sum has
    // no value single precision holds gives no R-factor a solution could be rated by.
    if (!std::isfinite(Input.Rexp)) {
        Error_Line = List_Value_Line(worst);
        return Fail(
            " => The values of the list (with the tolerance) give no finite expected "
            "R-factor: the error of a value is far larger than the value" +
            Mode_Place());
    }
    Input.Threshold = 2.0f * Input.Rexp;
    return true;
}

int Main_Propagation_Vector_Search(const std::vector<std::string>& args) {
    fe::Write_Banner(rt::Console_Output_Unit,
                     {"   *******************************************",
                      "   *            PROGRAM MODUSEL             *",
                      "   *******************************************",
                      "   Marlinde Suite: propagation-vector search from satellite positions"},
                     2, 1);
    const std::string arg =
        args.empty() ? std::string() : std::string(quarnel::Trimmed_Both(args.front()));
    if (!arg.empty()) {
        Input_File_Name = fe::Job_File(arg, {".sat"});
        Result_File_Name = fe::With_Extension(Input_File_Name, ".kup");
    } else {
        fe::Console_Prompt(" => Name of the  input file: ");
        std::string answer = fe::Console_Answer().value_or("");
        Input_File_Name = answer.empty() ? "modusel.sat" : answer;
        fe::Console_Prompt(" => Name of the output file: ");
        answer = fe::Console_Answer().value_or("");
        Result_File_Name = answer.empty() ? "modusel.kup" : answer;
    }
    const double start = rt::Cpu_Time();
    int status = 0;
    rt::Open_Options o;
    o.status = rt::File_Status::Replace;
    o.action = rt::File_Action::Write;
    // The result file is made only for an input that could be read.
    if (!Read_Satellite_File()) {
        Console_Line(" => Some errors have been found in " +
                     std::string(quarnel::Trimmed(Input_File_Name)) +
                     (Error_Line > 0 ? ", line " + std::to_string(Error_Line) : std::string()));
        status = 1;
    } else if (rt::Open_Unit(Result_Unit, Result_File_Name, o) != rt::IO_OK) {
        Console_Line(" => The result file " + Result_File_Name +
                     " cannot be opened: " + rt::IO_Message);
        status = 1;
    } else {
        Write_Head();
        if (!Search_K_Vector()) {
            // The search could not be made: the result file of an earlier run stays as it was.
            rt::Abandon_Unit(Result_Unit);
            status = 1;
        }
    }
    if (status == 0) {
        const double t = rt::Cpu_Time() - start;
        const std::string block[6] = {
            "",
            "                  Total CPU-Time ",
            "",
            "             CPU-seconds: " + rt::Format_Text_Whole("(f14.2)", t),
            "             CPU-minutes: " + rt::Format_Text_Whole("(f14.2)", t / 60),
            "             CPU-hours  : " + rt::Format_Text_Whole("(f14.2)", t / 3600)};
        for (const std::string& l : block) Console_Line(l);
        for (const std::string& l : block) File(l);
    }
    if (rt::Unit_Is_Open(Result_Unit)) rt::Close_Unit(Result_Unit);
    Console_Line("");
    fe::Pause_At_End(" => Press <enter> to finish ");
    return status;
}

}  // namespace modusel
