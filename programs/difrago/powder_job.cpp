// The job's files: the keyword file read (structure through the library's loader, then the
// program's own keywords) and written, and the template job.
#include "powder_job.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <limits>
#include <sstream>
#include <type_traits>
#include <vector>

#include "crystal/structure_checks.h"
#include "formats/formats_core.h"
#include "formats/formats_kinds.h"
#include "formats/formats_loader.h"
#include "frontend/console_io.h"
#include "frontend/file_names.h"
#include "frontend/program_options.h"
#include "messages/messages.h"
#include "numerics/fixed_text.h"
#include "numerics/math_core.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"

namespace difrago {

namespace rt = quarnel::runtime;
using quarnel::Trimmed;

namespace {

// Characters first to last (from 1) of the line; shorter lines give what they hold.
std::string columns(std::string_view line, std::size_t first, std::size_t last) {
    if (line.size() < first) return {};
    return std::string(line.substr(first - 1, last - first + 1));
}

void fail(std::string_view message) {
    quarnel::Report_Error(message);
    Powder_Job.Command_State = 1;
}

}  // namespace

void Update_Stl_Max() {
    Powder_Calc_Block& c = Powder_Job.Calc;
    const double half = std::min((10.0 + c.Two_Theta_Max) * 0.5, 90.0);
    c.Stl_Max = c.Lambda != 0.0f ? static_cast<float>(quarnel::Sin_Deg(half) / c.Lambda) : 0.0f;
}

void Set_Default_Job() {
    Powder_Job.Calc = Powder_Calc_Block{};
    Update_Stl_Max();
    Powder_Job.Input_File.clear();
    Powder_Job.Code.clear();
    Powder_Job.Output_File.clear();
    Powder_Job.Work_Directory.clear();
    Powder_Job.Command_State = 0;
}

namespace {

template <class T>
bool finite(const T& x) {
    if constexpr (std::is_floating_point_v<T>)
        return std::isfinite(x);
    else
        return true;
}

// The loader's message with the file it read, and for a keyword file's cell it could not read,
// the Cell line (or that there is none): without them a user cannot tell what to mend.
std::string loader_message(const std::string& file, const quarnel::File_Lines& lines, bool cif) {
    std::string message(quarnel::Trimmed_Both(quarnel::Format_Error_Text));
    if (message.find(file) != std::string::npos) return message;
    if (cif || message.find("Cell") == std::string::npos)
        return message + " (the file " + file + ")";
    for (int i = 1; i <= lines.Number_Of_Lines; ++i) {
        const std::string line(quarnel::Trimmed_Both(lines.Lines(i)));
        if (quarnel::Upper_Case(line.substr(0, 4)) == "CELL")
            return message + " (the file " + file + ", line " + std::to_string(i) + ": " + line +
                   ")";
    }
    if (lines.Number_Of_Lines < 1) return message + " (the file " + file + " is empty)";
    return message + " (the file " + file + " holds no Cell line; its line 1 reads: " +
           std::string(quarnel::Trimmed_Both(lines.Lines(1))).substr(0, 80) + ")";
}

// The numbers that begin a value text, separated by blanks or commas as a free-format line
// gives them, up to the first word that begins with a letter or "!" (a comment after the
// values). False when a word that begins as a number does (a digit, a sign, a point) is no
// finite number read whole.
bool leading_numbers(std::string_view text, std::vector<float>& values) {
    values.clear();
    std::string s(text);
    std::replace_if(
        s.begin(), s.end(), [](char ch) { return ch == ',' || ch == '\t'; }, ' ');
    std::istringstream words(s);
    for (std::string w; words >> w;) {
        const unsigned char first = static_cast<unsigned char>(w[0]);
        if (!std::isdigit(first) && first != '+' && first != '-' && first != '.') break;
        float x = std::numeric_limits<float>::quiet_NaN();
        if (rt::Read_List(w, x) != rt::IO_OK || !std::isfinite(x)) return false;
        values.push_back(x);
    }
    return true;
}

// Whether the values after the wavelength of a wavelength line are what instrument files give
// there: a second wavelength (within a tenth of the first, as the two lines of a tube are) and
// the ratio of their intensities (0 to 1), or the ratio alone. Anything else tells of a decimal
// comma (LAMBDA 1,5406 is 1 and 5406) or of numbers run together, and the first value is then
// no wavelength either.
bool wavelength_extras_fit(const std::vector<float>& v) {
    const auto ratio = [](float r) { return r >= 0.0f && r <= 1.0f; };
    const auto second = [&](float l) { return std::fabs(l - v[0]) <= 0.1f * v[0]; };
    if (v.size() == 1) return true;
    if (v.size() == 2) return second(v[1]) || ratio(v[1]);
    return v.size() == 3 && second(v[1]) && ratio(v[2]);
}

// The line of the atom with the label among the file's atom lines (keyword ATOM, the label its
// second word), 0 when none is.
int atom_line(const quarnel::File_Lines& lines, std::string_view label) {
    for (int i = 1; i <= lines.Number_Of_Lines; ++i) {
        std::istringstream words(lines.Lines(i));
        std::string key, name;
        words >> key >> name;
        if (quarnel::Upper_Case(key).starts_with("ATOM") && name == quarnel::Trimmed(label))
            return i;
    }
    return 0;
}

}  // namespace

double Pattern_Point_Count(const Powder_Calc_Block& c) {
    return std::floor((static_cast<double>(c.Two_Theta_Max) - c.Two_Theta_Min) / c.Two_Theta_Step +
                      1.02);
}

void Read_Job_File() {
    Powder_Job.Command_State = 0;
    if (Trimmed(Powder_Job.Input_File).empty()) {
        Powder_Job.Command_State = -1;
        return;
    }
    // The file is read into a copy: a file that fails leaves the job as it was.
    Powder_Job_Record j = Powder_Job;
    Powder_Calc_Block& c = j.Calc;
    bool cif = false;
    // The structure by its full name or its stem (the CIF first, as the program looks).
    const std::string given(Trimmed(j.Input_File));
    const std::string name = quarnel::frontend::Job_File(given, {".cif", ".qkf"});
    const quarnel::Structure_File_Kind* kind = quarnel::Structure_Kind_Of_File(name);
    if (quarnel::frontend::File_Extension(given).empty() && !rt::File_Exists(name)) {
        fail("Extention file unknown!");
        return;
    }
    if (kind && kind->Kind == quarnel::Structure_Kind::CIF) {
        cif = true;
    } else if (!kind || kind->Kind != quarnel::Structure_Kind::QKF) {
        fail("Extention file unknown!");
        return;
    }
    j.Input_File = name;
    quarnel::File_Lines lines;
    quarnel::Load_Crystal_Structure(j.Input_File, j.Cell, j.Group, j.Atoms, cif ? "CIF" : "QKF",
                                    std::nullopt, nullptr, &lines);
    if (quarnel::Format_Error) {
        fail(loader_message(name, lines, cif));
        return;
    }
    // Numbers that the loader keeps but no calculation can use (a coordinate of 2147483648).
    if (const std::string fault = quarnel::Structure_Number_Fault(j.Cell, j.Atoms);
        !fault.empty()) {
        int at = 0;
        for (int i = 1; i <= j.Atoms.Atom_Count && at == 0 && !cif; ++i)
            if (fault.starts_with("Atom " + j.Atoms.Atoms(i).Label + ":"))
                at = atom_line(lines, j.Atoms.Atoms(i).Label);
        fail(fault + " (the file " + name +
             (at > 0 ? ", line " + std::to_string(at) + ": " +
                           std::string(quarnel::Trimmed_Both(lines.Lines(at)))
                     : std::string()) +
             ")");
        return;
    }
    if (quarnel::Format_Warning) quarnel::Report_Info(quarnel::Format_Warning_Text);
    if (!cif) {
        for (int i = 1; i <= lines.Number_Of_Lines; ++i) {
            // The keyword is the line's first word, whatever the blanks after it; its values
            // are the rest of the line. Keywords stand anywhere in the file, before the atoms
            // or after them.
            const std::string line(quarnel::Trimmed_Left(columns(lines.Lines(i), 1, 256)));
            const std::size_t end = std::min(line.find_first_of(" \t"), line.size());
            const std::string key = quarnel::Upper_Case(line.substr(0, end));
            const std::string rest = line.substr(end);
            if (key.starts_with("ATOM")) continue;
            // A value that cannot be read refuses the file: taking a default in its place
            // would calculate another job than the file's without a word.
            const std::string place = " in the file " + name + ", line " + std::to_string(i) +
                                      ": " + std::string(quarnel::Trimmed_Both(line));
            auto unreadable = [&] { fail("Unreadable value of " + key + place); };
            auto out_of_range = [&](std::string_view rule) {
                fail("The value of " + key + " is out of range (" + std::string(rule) + ")" +
                     place);
            };
            // Items start as values no field takes, so that a null value (",", "/") is refused
            // too rather than read as the item's start.
            auto read = [&](auto&... items) {
                return rt::Read_List(columns(rest, 1, 80), items...) == rt::IO_OK &&
                       (finite(items) && ...);
            };
            constexpr float unset = std::numeric_limits<float>::quiet_NaN();
            if (key == "TITLE") {
                c.Title = quarnel::Fixed_Text(quarnel::Trimmed_Left(rest), Job_Title_Length);
            } else if (key == "SUPCEL") {
                int n1 = 0, n2 = 0, n3 = 0;
                std::string flag;
                if (!read(n1, n2, n3, flag) || flag.empty()) return unreadable();
                if (n1 < 1 || n2 < 1 || n3 < 1) return out_of_range("each count at least 1");
                j.Supercell_On = true;
                j.Supercell_Dims = quarnel::IVec3{n1, n2, n3};
                if (flag.starts_with("Y")) j.Save_Atom_List = true;
            } else if (key == "UVWX") {
                float u = unset, v = unset, w = unset, x = unset;
                if (!read(u, v, w, x)) return unreadable();
                c.U = u, c.V = v, c.W = w, c.X = x;
            } else if (key == "REFLIST") {
                j.Save_Reflection_List = true;
            } else if (key == "RANDOMB") {
                float box = unset;
                if (!read(box)) return unreadable();
                j.Box_Side = box;
            } else if (key == "LAMBDA" || key == "WAVE") {
                std::vector<float> v;
                if (!leading_numbers(columns(rest, 1, 80), v) || v.empty()) return unreadable();
                if (!(v[0] > 0.0f)) return out_of_range("above 0");
                if (!wavelength_extras_fit(v))
                    return fail("The values of " + key +
                                " after the wavelength are no second wavelength or ratio (a "
                                "wavelength within a tenth of the first, a ratio from 0 to 1; a "
                                "decimal comma reads as two values)" +
                                place);
                c.Lambda = v[0];
            } else if (key == "BACKGD") {
                float background = unset;
                if (!read(background)) return unreadable();
                c.Background = background;
            } else if (key == "JOBTYPE" || key == "RADIATION") {
                const std::string word(quarnel::Trimmed_Left(rest));
                c.Radiation = !word.empty() && (word[0] == 'N' || word[0] == 'n') ? 1 : 0;
            } else if (key == "PATTERN") {
                float first = unset, step = unset, last = unset;
                if (!read(first, step, last)) return unreadable();
                if (!(step > 0.0f) || !(last > first))
                    return out_of_range("a step above 0 and the last angle above the first");
                Powder_Calc_Block range = c;
                range.Two_Theta_Min = first, range.Two_Theta_Step = step,
                range.Two_Theta_Max = last;
                if (!(Pattern_Point_Count(range) <= Max_Pattern_Points))
                    return out_of_range("a step that gives at most 1000000 points");
                c.Two_Theta_Min = first, c.Two_Theta_Step = step, c.Two_Theta_Max = last;
            } else if (key == "SIZE_LG") {
                float lorentz = unset, gauss = unset;
                if (!read(lorentz, gauss)) return unreadable();
                if (!(lorentz > 0.0f) || !(gauss > 0.0f)) return out_of_range("both above 0");
                c.Lorentz_Size = lorentz, c.Gauss_Size = gauss;
            } else if (key == "POWFILE") {
                j.Output_File = quarnel::Fixed_Text(quarnel::Trimmed_Left(rest), 80);
                if (j.Output_File.empty())
                    j.Output_File = std::string(Trimmed(j.Code)) + "_powcalc.dat";
            }
        }
    }
    j.Command_State = 0;
    Powder_Job = std::move(j);
    Update_Stl_Max();
}

namespace {

// The instrument lines that the job file and the template share.
void instrument_lines(int u, bool jobtype) {
    const Powder_Job_Record& j = Powder_Job;
    const Powder_Calc_Block& c = j.Calc;
    if (jobtype) rt::Write_Line(u, c.Radiation == 1 ? "Jobtype   Neutrons" : "Jobtype   X-rays");
    rt::Write_Formatted(u, "(a,f12.5)", "Lambda ", c.Lambda);
    rt::Write_Formatted(u, "(a,4f15.5)", "UVWX ", c.U, c.V, c.W, c.X);
    // Five decimals, so that steps such as 0.025 or 0.0125 read back as they were.
    rt::Write_Formatted(u, "(a,3f12.5)", "Pattern ", c.Two_Theta_Min, c.Two_Theta_Step,
                        c.Two_Theta_Max);
    rt::Write_Formatted(u, "(a,f12.3)", "Backgd ", c.Background);
    rt::Write_Formatted(u, "(a,2f10.2)", "Size_LG ", c.Lorentz_Size, c.Gauss_Size);
}

int open_new(const std::string& path) {
    const int u = rt::First_Free_Unit();
    rt::Open_Options o;
    o.status = rt::File_Status::Replace;
    o.action = rt::File_Action::Write;
    if (u < 0 || rt::Open_Unit(u, path, o) != rt::IO_OK) {
        fail("Error opening the file: " + path);
        return -1;
    }
    return u;
}

}  // namespace

bool Write_Job_Keywords(const std::string& path) {
    const Powder_Job_Record& j = Powder_Job;
    const Powder_Calc_Block& c = j.Calc;
    const int u = open_new(path);
    if (u < 0) return false;
    rt::Write_Line(u, "Title  " + std::string(Trimmed(c.Title)));
    rt::Write_Formatted(u, "(a,3f10.4,3f10.2)", "Cell ", j.Cell.Lengths, j.Cell.Angles);
    rt::Write_Line(u, "Spgr " + std::string(Trimmed(j.Group.HM_Symbol)));
    instrument_lines(u, true);
    if (j.Save_Reflection_List) rt::Write_Line(u, "Reflist ");
    if (j.Supercell_On) {
        rt::Write_Formatted(u, "(a,3i4,a)", "SupCel ", j.Supercell_Dims,
                            j.Save_Atom_List ? "    Y" : "    N");
        rt::Write_Formatted(u, "(a,f12.3)", "RandomB ", j.Box_Side);
    }
    // The data file's name goes with the job, as the template's does.
    if (!Trimmed(j.Output_File).empty())
        rt::Write_Line(u, "POWfile " + std::string(Trimmed(j.Output_File)));
    for (int i = 1; i <= j.Atoms.Atom_Count; ++i) {
        const quarnel::Atom_Record& a = j.Atoms.Atoms(i);
        const std::string chem(Trimmed(a.Chem_Symbol));
        // Occupancies are site fractions such as 1/48: six decimals keep them.
        rt::Write_Formatted(u, "(a,a8,a4,3f14.4,f12.4,f12.6)", "Atom ", a.Label.substr(0, 8),
                            std::string(chem.size() < 4 ? 4 - chem.size() : 0, ' ') + chem,
                            a.Position, a.Biso, a.Occ);
    }
    const bool ok = rt::Close_Unit(u) == rt::IO_OK;
    if (!ok) fail("Error writing the file: " + path);
    return ok;
}

bool Write_Template_Keywords(const std::string& path) {
    Powder_Job_Record& j = Powder_Job;
    j.Input_File = quarnel::frontend::File_Name_Part(path);
    j.Code = quarnel::frontend::File_Extension(j.Input_File).empty()
                 ? std::string()
                 : quarnel::frontend::Without_Extension(j.Input_File);
    j.Output_File = j.Code + "_powcalc.dat";
    const int u = open_new(path);
    if (u < 0) return false;
    rt::Write_Line(u, "Title  Powder diffraction pattern calculation for SrTiO3");
    rt::Write_Line(u, "Cell     3.900   3.900  3.900   90.0  90.0  90.0");
    rt::Write_Line(u, "Spgr  P m -3 m");
    rt::Write_Line(u, "Jobtype   neutrons");
    instrument_lines(u, false);
    rt::Write_Line(u, "POWfile " + j.Output_File);
    rt::Write_Line(u, "Atom   Sr   Sr   0.5000  0.5000  0.5000  0.4400   1.000");
    rt::Write_Line(u, "Atom   Ti   Ti   0.0000  0.0000  0.0000  0.3400   1.000");
    rt::Write_Line(u, "Atom   O    O    0.5000  0.0000  0.0000  0.5300   3.000");
    const bool ok = rt::Close_Unit(u) == rt::IO_OK;
    if (!ok) fail("Error writing the file: " + path);
    return ok;
}

}  // namespace difrago
