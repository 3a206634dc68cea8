// The job's files: the keyword file read (structure through the library's loader, then the
// program's own keywords) and written, and the template job.
#include "powder_job.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <vector>

#include "crystal/structure_checks.h"
#include "formats/formats_core.h"
#include "formats/formats_kinds.h"
#include "formats/formats_loader.h"
#include "formats/formats_qkf.h"
#include "frontend/console_io.h"
#include "frontend/file_names.h"
#include "frontend/keyword_values.h"
#include "frontend/program_options.h"
#include "frontend/text_bytes.h"
#include "frontend/value_words.h"
#include "messages/messages.h"
#include "numerics/fixed_text.h"
#include "numerics/math_core.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"
#include "numerics/strings_digits.h"
#include "numerics/strings_words.h"

namespace difrago {

namespace rt = quarnel::runtime;
using quarnel::Trimmed;

namespace {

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

std::string Instrument_Range_Fault(const Powder_Calc_Block& c) {
    if (!(c.Two_Theta_Max > c.Two_Theta_Min) || !(c.Two_Theta_Step > 0.0f))
        return "The 2Theta range needs Thmax above Thmin and a positive step!";
    if (!(Pattern_Point_Count(c) <= Max_Pattern_Points))
        return "The 2Theta range over its step gives more than 1000000 points!";
    if (!(c.Lambda > 0.0f)) return "The wavelength must be positive!";
    if (!(c.Lorentz_Size > 0.0f) || !(c.Gauss_Size > 0.0f))
        return "The Lorentzian and Gaussian sizes must be positive!";
    return {};
}

std::string Job_Number_Fault(const Powder_Job_Record& job, int* atom,
                             std::vector<std::string>* keys) {
    if (atom) *atom = 0;
    const auto given_by = [keys](std::initializer_list<const char*> k) {
        if (keys) keys->assign(k.begin(), k.end());
    };
    const Powder_Calc_Block& c = job.Calc;
    if (!(c.Lambda > 0.0f)) return {};
    const double stl =
        quarnel::Sin_Deg(std::min((10.0 + c.Two_Theta_Max) * 0.5, 90.0)) / double(c.Lambda);
    const std::string limit =
        "sin(theta)/lambda up to " +
        std::string(quarnel::Trimmed_Both(rt::Format_Text_Whole("(g12.5)", stl)));
    given_by({"LAMBDA", "PATTERN"});
    // The reflections of the sphere, as the calculation sizes its list (in double precision,
    // so that no count overflows).
    double volume = job.Cell.Volume;
    if (job.Supercell_On)
        volume *= double(job.Supercell_Dims(1)) * job.Supercell_Dims(2) * job.Supercell_Dims(3);
    const double count = 4.0 * 3.141592653589793 / 3.0 * volume * 8.0 * 1.05 * stl * stl * stl;
    given_by({"LAMBDA", "PATTERN", "CELL", "SUPCEL"});
    if (!(count <= Max_Reflections))
        return "The wavelength " + quarnel::Shortest_Number_Text(c.Lambda) + " with 2Theta up to " +
               quarnel::Shortest_Number_Text(c.Two_Theta_Max) + " and a cell of " +
               std::string(quarnel::Trimmed_Both(rt::Format_Text_Whole("(g12.5)", volume))) +
               " A^3 give " + limit + " and about " +
               std::string(quarnel::Trimmed_Both(rt::Format_Text_Whole("(g12.5)", count))) +
               " reflections, more than the " +
               std::string(quarnel::Trimmed_Both(rt::Format_Text("(i12)", int(Max_Reflections)))) +
               " a calculation takes";
    // A size's width lambda (180/pi) / size / cos(theta), at the largest theta of the
    // reflections (those of the largest sin(theta)/lambda; 1/cos(theta) at most 1000, beyond
    // which none is summed), beyond a million degrees: the widths' powers in the profile leave
    // the range of a real.
    const double theta = std::min((10.0 + c.Two_Theta_Max) * 0.5, 90.0);
    const double cos_theta = std::max(std::cos(theta * 3.141592653589793 / 180.0), 1.0e-3);
    const double smallest_size = double(c.Lambda) * 57.29577951308232 / (1.0e6 * cos_theta);
    given_by({"SIZE_LG", "LAMBDA"});
    for (const float size : {c.Lorentz_Size, c.Gauss_Size})
        if (size > 0.0f && !(double(size) >= smallest_size))
            return "The size " + quarnel::Shortest_Number_Text(size) + " with the wavelength " +
                   quarnel::Shortest_Number_Text(c.Lambda) +
                   " gives peaks of more than 1000000 degrees, beyond what the profile can sum "
                   "(a size of at least " +
                   std::string(
                       quarnel::Trimmed_Both(rt::Format_Text_Whole("(g12.5)", smallest_size))) +
                   " does not)";
    // The supercell's random shifts, half the box in fractions of a cell edge, beyond a hundred
    // edges: the atoms would leave any cell a structure factor can take.
    if (job.Supercell_On) {
        given_by({"RANDOMB", "CELL"});
        for (int k = 1; k <= 3; ++k) {
            const double edge = job.Cell.Lengths(k);
            if (!(0.5 * std::fabs(double(job.Box_Side)) <= 100.0 * edge))
                return "The box side " + quarnel::Shortest_Number_Text(job.Box_Side) +
                       " of the supercell shifts its atoms by more than a hundred cell edges of " +
                       quarnel::Shortest_Number_Text(job.Cell.Lengths(k));
        }
    }
    for (int i = 1; i <= job.Atoms.Atom_Count; ++i) {
        const float b = job.Atoms.Atoms(i).Biso;
        if (-double(b) * stl * stl <= Max_Debye_Waller_Exponent) continue;
        if (atom) *atom = i;
        given_by({"ATOM", "LAMBDA", "PATTERN"});
        return "The Biso " + quarnel::Shortest_Number_Text(b) + " of atom " +
               std::string(quarnel::Trimmed(job.Atoms.Atoms(i).Label)) +
               " makes its factor exp(-B (sin(theta)/lambda)^2) leave the range of a real at " +
               limit + " (a Biso of at least " +
               std::string(quarnel::Trimmed_Both(rt::Format_Text(
                   "(f12.2)",
                   std::ceil(-Max_Debye_Waller_Exponent / (stl * stl) * 100.0) / 100.0))) +
               " does not)";
    }
    return {};
}

void Set_Default_Job() {
    Powder_Job.Calc = Powder_Calc_Block{};
    Update_Stl_Max();
    Powder_Job.Input_File.clear();
    Powder_Job.Code.clear();
    Powder_Job.Output_File.clear();
    Powder_Job.Work_Directory.clear();
    Powder_Job.Source = Job_File_Source{};
    Powder_Job.Unread_Lines.clear();
    Powder_Job.Command_State = 0;
}

namespace {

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

// The line of the atom with the label among the lines (keyword ATOM, the label its second
// word), from 1; 0 when none is.
int atom_line(const std::vector<std::string>& lines, std::string_view label) {
    constexpr std::string_view blanks = " \t\r";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        const std::size_t key = line.find_first_not_of(blanks);
        const std::size_t gap =
            key == std::string_view::npos ? key : line.find_first_of(blanks, key);
        const std::size_t at =
            gap == std::string_view::npos ? gap : line.find_first_not_of(blanks, gap);
        if (at == std::string_view::npos) continue;
        const std::size_t end = std::min(line.find_first_of(blanks, at), line.size());
        if (quarnel::Upper_Case(std::string(line.substr(key, gap - key))).starts_with("ATOM") &&
            line.substr(at, end - at) == quarnel::Trimmed(label))
            return static_cast<int>(i) + 1;
    }
    return 0;
}

// The program's own keywords, as the reader takes them: the line's first word.
constexpr std::string_view Job_Keywords[] = {"TITLE",   "SUPCEL",  "UVWX",   "REFLIST", "RANDOMB",
                                             "LAMBDA",  "WAVE",    "BACKGD", "JOBTYPE", "RADIATION",
                                             "PATTERN", "SIZE_LG", "POWFILE"};

// The warnings of the lines that neither a keyword of the program nor the structure reader
// takes, blank and comment lines aside.
std::vector<std::string> unread_lines(const std::string& file, const quarnel::File_Lines& lines) {
    const auto own = [](const std::string& line) {
        return std::find(std::begin(Job_Keywords), std::end(Job_Keywords),
                         quarnel::Upper_Case(quarnel::frontend::First_Word(line))) !=
               std::end(Job_Keywords);
    };
    std::vector<std::string> warnings;
    for (const quarnel::QKF_Unread_Line& u :
         quarnel::QKF_Unread_Lines(lines.Lines, lines.Number_Of_Lines, own)) {
        const std::string word = quarnel::frontend::First_Word(lines.Lines(u.line));
        warnings.push_back(
            u.read_from > 0
                ? quarnel::frontend::Read_Elsewhere_Text(file, u.line, word, u.read_from)
                : quarnel::frontend::Unread_Line_Text(file, u.line, word));
    }
    return warnings;
}

std::vector<std::string> lines_of(const quarnel::File_Lines& lines) {
    std::vector<std::string> out;
    for (int i = 1; i <= lines.Number_Of_Lines; ++i) out.push_back(lines.Lines(i));
    return out;
}

std::string Absolute(const std::string& name) {
    std::error_code ec;
    const std::filesystem::path path = std::filesystem::absolute(name, ec);
    return ec ? name : path.lexically_normal().string();
}

// The file's lines as they stand, each with the carriage return it ends with, if any.
std::vector<std::string> Raw_Lines(const std::string& name, bool* byte_order_mark = nullptr) {
    std::ifstream in(name, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // A byte-order mark is no text of the first line: its item is known as without it.
    const bool mark = !lines.empty() && lines[0].starts_with(rt::Utf8_Byte_Order_Mark);
    if (mark) rt::Drop_Byte_Order_Mark(lines[0]);
    if (byte_order_mark) *byte_order_mark = mark;
    return lines;
}

// Whether the file's last character is other than a line end (an empty file has none).
bool Ends_Without_Line_End(const std::string& name) {
    std::ifstream in(name, std::ios::binary | std::ios::ate);
    const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : 0;
    if (size <= 0) return false;
    in.seekg(size - 1);
    char last = '\n';
    in.get(last);
    return last != '\n';
}

// The words of a CIF line: quoted values are one word without their quotes.
std::vector<std::string> cif_words(std::string_view line) {
    std::vector<std::string> words;
    std::size_t at = 0;
    while ((at = line.find_first_not_of(" \t\r", at)) != std::string_view::npos) {
        if (line[at] == '#') break;
        if (line[at] == '\'' || line[at] == '"') {
            const std::size_t end = line.find(line[at], at + 1);
            const std::size_t stop = end == std::string_view::npos ? line.size() : end;
            words.emplace_back(line.substr(at + 1, stop - at - 1));
            at = stop + 1;
            continue;
        }
        const std::size_t end = std::min(line.find_first_of(" \t\r", at), line.size());
        words.emplace_back(line.substr(at, end - at));
        at = end;
    }
    return words;
}

// A CIF number's digits without its uncertainty; empty for an unknown or absent value.
std::string cif_number(std::string word) {
    if (const std::size_t p = word.find('('); p != std::string::npos) word.erase(p);
    return word == "?" || word == "." ? std::string() : word;
}

// The CIF's texts of the cell and of the atom sites' numbers (x, y, z, B, occupancy), in the
// order of the job's items: the digits the file gives each value.
std::vector<Job_File_Item> cif_number_texts(const std::string& name,
                                            const std::vector<Job_File_Item>& items) {
    std::vector<std::string> cell(6);
    std::vector<std::vector<std::string>> sites;
    const char* const cell_tags[6] = {"_cell_length_a",    "_cell_length_b",   "_cell_length_c",
                                      "_cell_angle_alpha", "_cell_angle_beta", "_cell_angle_gamma"};
    // The lines' words; a text field (between lines that start with ';') holds no items.
    std::vector<std::vector<std::string>> lines;
    bool in_text = false;
    for (const std::string& line : Raw_Lines(name)) {
        if (line.starts_with(';')) in_text = !in_text;
        lines.push_back(in_text || line.starts_with(';') ? std::vector<std::string>{}
                                                         : cif_words(line));
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::vector<std::string>& w = lines[i];
        if (w.empty()) continue;
        const std::string tag = quarnel::Lower_Case(w[0]);
        for (int k = 0; k < 6; ++k)
            if (tag == cell_tags[k] && w.size() >= 2)
                cell[static_cast<std::size_t>(k)] = cif_number(w[1]);
        if (tag != "loop_") continue;
        std::vector<std::string> tags;
        std::size_t r = i + 1;
        for (; r < lines.size() && !lines[r].empty() && lines[r][0].starts_with('_'); ++r)
            tags.push_back(quarnel::Lower_Case(lines[r][0]));
        const auto column = [&tags](std::string_view t) {
            const auto at = std::find(tags.begin(), tags.end(), t);
            return at == tags.end() ? -1 : static_cast<int>(at - tags.begin());
        };
        if (column("_atom_site_label") < 0 || column("_atom_site_fract_x") < 0) continue;
        std::vector<std::string> values;
        for (; r < lines.size(); ++r) {
            const std::vector<std::string>& v = lines[r];
            if (!v.empty() && (v[0].starts_with('_') || quarnel::Lower_Case(v[0]) == "loop_" ||
                               quarnel::Lower_Case(v[0]).starts_with("data_")))
                break;
            values.insert(values.end(), v.begin(), v.end());
        }
        const int wanted[6] = {column("_atom_site_label"),          column("_atom_site_fract_x"),
                               column("_atom_site_fract_y"),        column("_atom_site_fract_z"),
                               column("_atom_site_b_iso_or_equiv"), column("_atom_site_occupancy")};
        for (std::size_t at = 0; at + tags.size() <= values.size(); at += tags.size()) {
            std::vector<std::string> site;
            for (int c : wanted)
                site.push_back(c < 0 ? std::string()
                                     : cif_number(values[at + static_cast<std::size_t>(c)]));
            sites.push_back(site);
        }
        i = r - 1;
    }
    std::vector<Job_File_Item> texts;
    std::size_t atom = 0;
    for (const Job_File_Item& i : items) {
        if (i.Key == "CELL") texts.push_back({"CELL", cell, i.Numbers});
        if (i.Key != "ATOM") continue;
        // An atom is the CIF's site of its place in the list when their labels agree.
        std::vector<std::string> numbers(5);
        if (atom < sites.size() && !i.Texts.empty() && sites[atom][0] == i.Texts[0])
            numbers.assign(sites[atom].begin() + 1, sites[atom].end());
        texts.push_back({"ATOM", numbers, i.Numbers});
        ++atom;
    }
    return texts;
}

}  // namespace

std::string Lines_Of_Keys(const std::vector<std::string>& lines,
                          const std::vector<std::string>& keys, const std::string& atom) {
    std::string places;
    const auto name_line = [&](std::size_t i) {
        places += (places.empty() ? ", line " : "; line ") + std::to_string(i + 1) + ": " +
                  std::string(quarnel::Trimmed_Both(lines[i], " \t\r"));
    };
    if (!atom.empty())
        if (const int at = atom_line(lines, atom); at > 0) name_line(std::size_t(at - 1));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string line(quarnel::Trimmed_Both(lines[i], " \t\r"));
        std::string key = quarnel::Upper_Case(line.substr(0, line.find_first_of(" \t")));
        if (key == "WAVE") key = "LAMBDA";
        if (key.starts_with("CELL")) key = "CELL";
        if (key != "ATOM" && std::find(keys.begin(), keys.end(), key) != keys.end()) name_line(i);
    }
    return places;
}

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
    // A binary file's bytes would be read as a structure of garbage, or refused without its
    // name.
    {
        std::ifstream in(name, std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        if (const auto byte = quarnel::frontend::First_Binary_Byte(text)) {
            fail(quarnel::frontend::Binary_File_Text(name, *byte));
            return;
        }
    }
    quarnel::File_Lines lines;
    quarnel::Load_Crystal_Structure(j.Input_File, j.Cell, j.Group, j.Atoms, cif ? "CIF" : "QKF",
                                    std::nullopt, nullptr, &lines);
    // A value written against its keyword (LAMBDA1.5406) is read as if a blank parted them.
    if (!cif)
        for (int i = 1; i <= lines.Number_Of_Lines; ++i)
            quarnel::Part_Glued_Keyword(lines.Lines(i), Job_Keywords);
    // Said before the structure is judged: a misspelt cell or atom is the likely reason of a
    // structure the loader cannot build, and a misspelt keyword would leave its default in force
    // without a word.
    j.Unread_Lines = cif ? std::vector<std::string>{} : unread_lines(name, lines);
    if (!j.Unread_Lines.empty()) {
        std::string text;
        for (const std::string& w : j.Unread_Lines) text += (text.empty() ? "" : "\n") + w;
        quarnel::Report_Info(text);
    }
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
                at = atom_line(lines_of(lines), j.Atoms.Atoms(i).Label);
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
            const std::string line(quarnel::Trimmed_Left(lines.Lines(i)));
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
            // too rather than read as the item's start; a number after the items (a decimal
            // comma reads as two) is refused as well.
            // Each value is a word of the grammar of a number: the run time's list reader takes
            // Fortran's forms too (35d0, 15-1), which no keyword of the job writes.
            auto read = [&](auto&... items) {
                constexpr int count = sizeof...(items);
                const bool integers = key == "SUPCEL";
                if (!quarnel::List_Value_Not_A_Number(rest,
                                                      quarnel::Number_Grammar{.Integer = integers},
                                                      nullptr, integers ? 3 : count)
                         .empty())
                    return false;
                return quarnel::frontend::Read_Whole_List(rest, items...) == rt::IO_OK;
            };
            constexpr float unset = std::numeric_limits<float>::quiet_NaN();
            if (key == "TITLE") {
                c.Title = quarnel::Fixed_Text(quarnel::Trimmed_Left(rest), Job_Title_Length);
            } else if (key == "SUPCEL") {
                int n1 = 0, n2 = 0, n3 = 0;
                std::string flag;
                // The flag after the counts is a word: a number there is a count too many.
                if (!read(n1, n2, n3, flag) || flag.empty() ||
                    quarnel::frontend::Begins_As_Number(flag))
                    return unreadable();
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
                if (!quarnel::frontend::Leading_Numbers(rest, v) || v.empty()) return unreadable();
                if (!(v[0] > 0.0f)) return out_of_range("above 0");
                if (!quarnel::frontend::Wavelength_Extras_Fit(v))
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
                // The name whole: one cut at 80 characters wrote the pattern under another.
                j.Output_File = std::string(quarnel::Trimmed_Both(rest));
                if (j.Output_File.empty()) j.Output_File = Default_Output_File(j);
            }
        }
    }
    // Numbers each of which a field holds may together give no pattern a file can hold (a
    // wavelength of 1e-30, a cell of 1e9 A, a Biso of -1e30): named with the lines that give
    // them (the atom's line first).
    int atom = 0;
    std::vector<std::string> keys;
    if (const std::string fault = Job_Number_Fault(j, &atom, &keys); !fault.empty()) {
        fail(fault + " (the file " + name +
             (cif ? std::string()
                  : Lines_Of_Keys(lines_of(lines), keys,
                                  atom > 0 ? std::string(Trimmed(j.Atoms.Atoms(atom).Label))
                                           : std::string())) +
             ")");
        return;
    }
    j.Command_State = 0;
    std::vector<Job_File_Item> read_items = Job_File_Items(j);
    bool mark = false;
    // A file that names no pattern file has the default one, which the form fills in: the items
    // as read hold it, so that a save adds the line only where the user names another file.
    if (Trimmed(j.Output_File).empty())
        read_items.push_back({"POWFILE", {Default_Output_File(j)}, {}});
    j.Source =
        cif ? Job_File_Source{{}, {}, Absolute(name), cif_number_texts(name, Job_File_Items(j))}
            : Job_File_Source{Raw_Lines(name, &mark), read_items, Absolute(name), {}};
    if (!cif) j.Source.No_Final_Line_End = Ends_Without_Line_End(name);
    j.Source.Byte_Order_Mark = mark;
    Powder_Job = std::move(j);
    Update_Stl_Max();
}

namespace {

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

// The text of a number of an item: the file's own text where it gives this value, else the
// layout's (`format`), else, where that would cut it, every digit the value needs.
std::string number_text(float v, const char* format, const std::string* file_text) {
    if (file_text && quarnel::Text_Reads_As(*file_text, v)) return *file_text;
    return quarnel::Written_Number_Text(v, format);
}

// The integer of an item in the layout's i`width`, or the file's own text of it.
std::string integer_text(float v, int width, const std::string* file_text) {
    if (file_text && quarnel::Text_Reads_As(*file_text, v)) return *file_text;
    return std::string(quarnel::Trimmed_Both(
        rt::Format_Text("(i" + std::to_string(width) + ")", static_cast<int>(v))));
}

// A field right-aligned in `width` columns, with a blank before it when it fills them.
std::string in_columns(const std::string& text, std::size_t width) {
    return std::string(text.size() < width ? width - text.size() : 1, ' ') + text;
}

std::vector<std::string> words_of(std::string_view line) {
    std::vector<std::string> words;
    std::size_t at = 0;
    while ((at = line.find_first_not_of(" \t\r", at)) != std::string_view::npos) {
        const std::size_t end = std::min(line.find_first_of(" \t\r", at), line.size());
        words.emplace_back(line.substr(at, end - at));
        at = end;
    }
    return words;
}

struct Number_Layout {
    const char* format;
    std::size_t width;
};

// The line of an item in the writer's layout. With the file's line of the item, each number that
// kept its value keeps the file's text of it.
std::string item_line(const Job_File_Item& item, const std::string* file_line,
                      const Job_File_Item* read = nullptr) {
    const std::vector<std::string> words =
        file_line ? words_of(*file_line) : std::vector<std::string>{};
    // The file's numbers of the item: after the keyword, and for an atom after its label and
    // species too.
    const std::size_t skip = item.Key == "ATOM" ? 3 : 1;
    auto file_number = [&](std::size_t k) {
        return skip + k < words.size() ? &words[skip + k] : nullptr;
    };
    auto numbers = [&](const std::vector<Number_Layout>& layout) {
        std::string out;
        for (std::size_t k = 0; k < layout.size(); ++k) {
            const float v = item.Numbers.at(k);
            std::string text;
            if (read && k < read->Texts.size() && k < read->Numbers.size()) {
                // The CIF's digits of a value it gave; a value it did not give, computed from
                // one it did, in the layout alone, as the form shows it.
                const std::string& given = read->Texts[k];
                if (!given.empty())
                    text = number_text(v, layout[k].format, &given);
                else if (v == read->Numbers[k])
                    text = std::string(quarnel::Trimmed_Both(rt::Format_Text(layout[k].format, v)));
            }
            if (text.empty()) text = number_text(v, layout[k].format, file_number(k));
            out += in_columns(text, layout[k].width);
        }
        return out;
    };
    const std::string text = item.Texts.empty() ? std::string() : item.Texts[0];
    const Number_Layout f10_4{"(f10.4)", 10}, f10_2{"(f10.2)", 10}, f12_5{"(f12.5)", 12},
        f15_5{"(f15.5)", 15}, f12_3{"(f12.3)", 12}, f14_4{"(f14.4)", 14}, f12_4{"(f12.4)", 12},
        f12_6{"(f12.6)", 12};
    const std::string& key = item.Key;
    if (key == "TITLE") return "Title  " + text;
    if (key == "CELL") return "Cell " + numbers({f10_4, f10_4, f10_4, f10_2, f10_2, f10_2});
    if (key == "SPGR") return "Spgr " + text;
    if (key == "JOBTYPE") return "Jobtype   " + text;
    if (key == "LAMBDA") return "Lambda " + numbers({f12_5});
    if (key == "UVWX") return "UVWX " + numbers({f15_5, f15_5, f15_5, f15_5});
    // Five decimals, so that steps such as 0.025 or 0.0125 read back as they were.
    if (key == "PATTERN") return "Pattern " + numbers({f12_5, f12_5, f12_5});
    if (key == "BACKGD") return "Backgd " + numbers({f12_3});
    if (key == "SIZE_LG") return "Size_LG " + numbers({f10_2, f10_2});
    if (key == "REFLIST") return "Reflist ";
    if (key == "SUPCEL") {
        std::string out = "SupCel ";
        for (std::size_t k = 0; k < 3; ++k)
            out += in_columns(integer_text(item.Numbers.at(k), 4, file_number(k)), 4);
        return out + "    " + text;
    }
    if (key == "RANDOMB") return "RandomB " + numbers({f12_3});
    if (key == "POWFILE") return "POWfile " + text;
    // An atom: its label cut to eight characters, its chemical symbol right-aligned in four.
    // Occupancies are site fractions such as 1/48: six decimals keep them.
    const std::string label = text.substr(0, std::min<std::size_t>(text.size(), 8));
    const std::string chem = item.Texts.size() > 1 ? item.Texts[1] : std::string();
    return "Atom " + label + std::string(8 - label.size(), ' ') +
           std::string(chem.size() < 4 ? 4 - chem.size() : 0, ' ') + chem +
           numbers({f14_4, f14_4, f14_4, f12_4, f12_6});
}

// The item a line of the file holds, by its first word as the readers take it (empty for a line
// the writer does not edit). The structure's lines count only in the file's first phase, the
// one the loader reads.
std::string item_key_of(std::string_view line, bool structure) {
    const std::vector<std::string> words = words_of(line);
    if (words.empty()) return {};
    const std::string word = quarnel::Upper_Case(words[0]);
    if (word == "RADIATION") return "JOBTYPE";
    if (word == "WAVE") return "LAMBDA";
    for (const char* key : {"TITLE", "JOBTYPE", "LAMBDA", "UVWX", "PATTERN", "BACKGD", "SIZE_LG",
                            "REFLIST", "SUPCEL", "RANDOMB", "POWFILE"})
        if (word == key) return key;
    if (!structure) return {};
    if (word.starts_with("CELL")) return "CELL";
    if (word.starts_with("SPGR") || word.starts_with("SPACEG")) return "SPGR";
    if (word.starts_with("ATOM")) return "ATOM";
    return {};
}

// An atom's anisotropic line, which follows its atom line.
bool aniso_line(std::string_view line) {
    const std::vector<std::string> words = words_of(line);
    if (words.empty()) return false;
    const std::string word = quarnel::Upper_Case(words[0]);
    return word.starts_with("U_IJ") || word.starts_with("B_IJ") || word.starts_with("BETA");
}

// The lines of the job's file: those of the file it came from where they stand, edited where its
// items changed, and the items the file lacked that changed (after its last item, else before
// its first atom; new atoms after its last).
std::vector<std::string> merged_lines(const Job_File_Source& source,
                                      const std::vector<Job_File_Item>& items) {
    std::vector<const Job_File_Item*> atoms_now, atoms_then;
    for (const Job_File_Item& i : items)
        if (i.Key == "ATOM") atoms_now.push_back(&i);
    for (const Job_File_Item& i : source.Items)
        if (i.Key == "ATOM") atoms_then.push_back(&i);
    auto find = [](const std::vector<Job_File_Item>& list, const std::string& key) {
        const auto at = std::find_if(list.begin(), list.end(),
                                     [&](const Job_File_Item& i) { return i.Key == key; });
        return at == list.end() ? nullptr : &*at;
    };
    // A file whose lines end in CR LF keeps that end on the lines written anew.
    const bool crlf = !source.Lines.empty() && source.Lines[0].ends_with('\r');
    const std::string end = crlf ? "\r" : "";
    std::vector<std::string> out;
    std::vector<std::string> placed;
    std::size_t atom = 0;
    std::optional<std::size_t> first_atom, after_atoms, after_items;
    int phases = 0;
    bool dropped_atom = false, after_atom = false;
    for (const std::string& line : source.Lines) {
        const std::vector<std::string> words = words_of(line);
        if (!words.empty() && quarnel::Upper_Case(words[0]).starts_with("PHASE_")) ++phases;
        const std::string key = item_key_of(line, phases < 2);
        if (key.empty()) {
            const bool aniso = after_atom && aniso_line(line);
            after_atom = false;
            if (aniso && dropped_atom) continue;
            out.push_back(line);
            if (aniso) after_atoms = out.size();
            continue;
        }
        after_atom = key == "ATOM";
        if (key == "ATOM") {
            if (!first_atom) first_atom = out.size();
            dropped_atom = atom >= atoms_now.size();
            if (!dropped_atom) {
                const Job_File_Item& now = *atoms_now[atom];
                const bool same = atom < atoms_then.size() && *atoms_then[atom] == now;
                out.push_back(same ? line : item_line(now, &line) + end);
                after_atoms = out.size();
            }
            ++atom;
            continue;
        }
        const Job_File_Item* now = find(items, key);
        if (!now) continue;
        const Job_File_Item* then = find(source.Items, key);
        out.push_back(then && *then == *now ? line : item_line(*now, &line) + end);
        after_items = out.size();
        placed.push_back(key);
    }
    std::vector<std::string> atom_lines, other_lines;
    for (std::size_t k = atom; k < atoms_now.size(); ++k)
        atom_lines.push_back(item_line(*atoms_now[k], nullptr) + end);
    // An item the file lacks is written once it differs from what the job held as the file was
    // read (a list switched on, a value entered): one left alone stays out, as it was.
    for (const Job_File_Item& i : items) {
        if (i.Key == "ATOM" || std::find(placed.begin(), placed.end(), i.Key) != placed.end())
            continue;
        const Job_File_Item* then = find(source.Items, i.Key);
        if (!then || *then != i) other_lines.push_back(item_line(i, nullptr) + end);
    }
    const std::size_t atoms_at = after_atoms.value_or(out.size());
    const std::size_t items_at = after_items.value_or(first_atom.value_or(out.size()));
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(atoms_at), atom_lines.begin(),
               atom_lines.end());
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(
                                 items_at <= atoms_at ? items_at : items_at + atom_lines.size()),
               other_lines.begin(), other_lines.end());
    return out;
}

}  // namespace

bool Replaces_Other_File(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return false;
    const std::string& own = Powder_Job.Source.File;
    if (own.empty()) return true;
    if (std::filesystem::exists(own, ec)) return !std::filesystem::equivalent(own, path, ec);
    return Absolute(path) != own;
}

std::vector<Job_File_Item> Job_File_Items(const Powder_Job_Record& j) {
    const Powder_Calc_Block& c = j.Calc;
    auto text = [](std::string_view t) { return std::string(quarnel::Trimmed_Both(t)); };
    std::vector<Job_File_Item> items = {
        {"TITLE", {text(c.Title)}, {}},
        {"CELL",
         {},
         {j.Cell.Lengths(1), j.Cell.Lengths(2), j.Cell.Lengths(3), j.Cell.Angles(1),
          j.Cell.Angles(2), j.Cell.Angles(3)}},
        {"SPGR", {text(j.Group.HM_Symbol)}, {}},
        {"JOBTYPE", {c.Radiation == 1 ? "Neutrons" : "X-rays"}, {}},
        {"LAMBDA", {}, {c.Lambda}},
        {"UVWX", {}, {c.U, c.V, c.W, c.X}},
        {"PATTERN", {}, {c.Two_Theta_Min, c.Two_Theta_Step, c.Two_Theta_Max}},
        {"BACKGD", {}, {c.Background}},
        {"SIZE_LG", {}, {c.Lorentz_Size, c.Gauss_Size}},
    };
    if (j.Save_Reflection_List) items.push_back({"REFLIST", {}, {}});
    if (j.Supercell_On) {
        items.push_back(
            {"SUPCEL",
             {j.Save_Atom_List ? "Y" : "N"},
             {static_cast<float>(j.Supercell_Dims(1)), static_cast<float>(j.Supercell_Dims(2)),
              static_cast<float>(j.Supercell_Dims(3))}});
        items.push_back({"RANDOMB", {}, {j.Box_Side}});
    }
    // The data file's name goes with the job, as the template's does.
    if (!Trimmed(j.Output_File).empty()) items.push_back({"POWFILE", {text(j.Output_File)}, {}});
    for (int i = 1; i <= j.Atoms.Atom_Count; ++i) {
        const quarnel::Atom_Record& a = j.Atoms.Atoms(i);
        items.push_back({"ATOM",
                         {text(a.Label), text(a.Chem_Symbol)},
                         {a.Position(1), a.Position(2), a.Position(3), a.Biso, a.Occ}});
    }
    return items;
}

std::string Default_Output_File(const Powder_Job_Record& job) {
    return std::string(Trimmed(job.Code)) + "_powcalc.dat";
}

bool Write_Job_Keywords(const std::string& path) {
    Powder_Job_Record& j = Powder_Job;
    const std::vector<Job_File_Item> items = Job_File_Items(j);
    std::vector<std::string> lines;
    if (j.Source.Lines.empty()) {
        // Of a job read from a CIF, the items in their order of the read as the CIF gave them.
        std::size_t next = 0;
        for (const Job_File_Item& i : items) {
            const std::vector<Job_File_Item>& r = j.Source.Read_Numbers;
            const Job_File_Item* read = nullptr;
            if (i.Key == "CELL" || i.Key == "ATOM") {
                while (next < r.size() && r[next].Key != i.Key) ++next;
                if (next < r.size()) read = &r[next++];
            }
            lines.push_back(item_line(i, nullptr, read));
        }
    } else {
        lines = merged_lines(j.Source, items);
    }
    // A file the user ended without a line end is written so again, and one saved with a
    // byte-order mark keeps it.
    const bool no_final_end = !j.Source.Lines.empty() && j.Source.No_Final_Line_End;
    const bool mark = !j.Source.Lines.empty() && j.Source.Byte_Order_Mark;
    const int u = open_new(path);
    if (u < 0) return false;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const std::string line =
            mark && k == 0 ? std::string(rt::Utf8_Byte_Order_Mark) + lines[k] : lines[k];
        if (no_final_end && k + 1 == lines.size())
            rt::Write_Text(u, line);
        else
            rt::Write_Line(u, line);
    }
    const bool ok = rt::Close_Unit(u) == rt::IO_OK;
    if (!ok) {
        fail("Error writing the file: " + path);
        return false;
    }
    j.Source = Job_File_Source{lines, items, Absolute(path), {}};
    j.Source.No_Final_Line_End = no_final_end;
    j.Source.Byte_Order_Mark = mark;
    return true;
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
    // The instrument lines of the job, as the job's own file writes them.
    for (const Job_File_Item& i : Job_File_Items(j))
        if (i.Key == "LAMBDA" || i.Key == "UVWX" || i.Key == "PATTERN" || i.Key == "BACKGD" ||
            i.Key == "SIZE_LG")
            rt::Write_Line(u, item_line(i, nullptr));
    rt::Write_Line(u, "POWfile " + j.Output_File);
    rt::Write_Line(u, "Atom   Sr   Sr   0.5000  0.5000  0.5000  0.4400   1.000");
    rt::Write_Line(u, "Atom   Ti   Ti   0.0000  0.0000  0.0000  0.3400   1.000");
    rt::Write_Line(u, "Atom   O    O    0.5000  0.0000  0.0000  0.5300   3.000");
    const bool ok = rt::Close_Unit(u) == rt::IO_OK;
    if (!ok) fail("Error writing the file: " + path);
    return ok;
}

}  // namespace difrago
