// The job record of wvaloria: reset, the keyword file read and written, and the CIF import.
#include "bv_job.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "formats/formats_loader.h"
#include "formats/formats_qkf.h"
#include "formats/formats_qkf_write.h"
#include "frontend/console_io.h"
#include "frontend/file_names.h"
#include "frontend/keyword_values.h"
#include "frontend/text_bytes.h"
#include "numerics/fixed_text.h"
#include "numerics/kept_lines.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"
#include "numerics/strings_words.h"
#include "numerics/strings_numbers.h"

namespace wvaloria {

namespace rt = quarnel::runtime;
namespace fs = std::filesystem;

namespace {

// The lines that neither the structure reader nor valoria's keywords take, blank and comment
// lines aside, each named as valoria names it (a keyword read from another line in its place
// too): a misspelt keyword would leave its default in force without a word.
std::vector<std::string> Unread_Lines(const quarnel::File_Lines& lines, const std::string& file) {
    const auto own = [](const std::string& line) {
        const std::string upper = quarnel::Upper_Case(quarnel::Trimmed_Both(line)) + "    ";
        for (const char* key : {"TITL", "BVPAR", "QVS_CMD", "BVELPAR", "DMAX", "SOFTBVS", "TOL",
                                "DISTAN", "RESTR", "OUTMAP", "MAP ", "BVEL", "VDIST"})
            if (upper.rfind(key, 0) == 0) return true;
        return false;
    };
    std::vector<std::string> named;
    for (const quarnel::QKF_Unread_Line& u :
         quarnel::QKF_Unread_Lines(lines.Lines, lines.Number_Of_Lines, own)) {
        const std::string word = quarnel::frontend::First_Word(lines.Lines(u.line));
        named.push_back((u.read_from > 0 ? quarnel::frontend::Read_Elsewhere_Text(file, u.line,
                                                                                  word, u.read_from)
                                         : quarnel::frontend::Unread_Line_Text(file, u.line, word))
                            .substr(4));
    }
    return named;
}

std::string From(std::string_view s, std::size_t column) {
    return column - 1 < s.size() ? std::string(s.substr(column - 1)) : std::string();
}

using quarnel::Padded;

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + '\n';
    return text;
}

std::string After_First_Blank(std::string_view s) {
    const std::size_t blank = s.find(' ');
    return blank == std::string_view::npos
               ? std::string()
               : std::string(quarnel::Trimmed_Left(s.substr(blank + 1)));
}

}  // namespace

void Reset_BV_Job() {
    BV_Job_Record& j = BV_Job;
    const int map_kind = j.Map_Kind, ascii = j.Ascii_Map_Output;
    j = BV_Job_Record{};
    j.Map_Kind = map_kind;
    j.Ascii_Map_Output = ascii;
    j.Dmax_Text = New_Dmax_Text;
    j.Tolerance_Text = New_Tolerance_Text;
}

void Take_Job_Name(const std::string& file_name) {
    // The name whole: one cut at a fixed width names another file.
    BV_Job.Job_Path = quarnel::frontend::Without_Extension(file_name);
    BV_Job.Code = quarnel::frontend::File_Name_Part(BV_Job.Job_Path);
}

std::string Numbers_Refusal(std::string_view text, std::string_view name, int count,
                            bool uncertainty) {
    const std::string whole(quarnel::Trimmed_Both(text, " \t"));
    const std::string field(name);
    if (whole.empty()) return "The field " + field + " holds no number";
    // The values between separators: a run of blanks, or one comma with blanks around it or
    // not. A comma with no blank beside it where other values stand apart by blanks alone is a
    // decimal comma (5,5 7), and so is any comma in a field of one number.
    std::vector<std::string> values(1);
    bool blank_apart = false, bare_comma = false, after_comma = false;
    for (std::size_t i = 0; i < whole.size(); ++i) {
        const char c = whole[i];
        if (c == ' ' || c == '\t' || c == ',') {
            std::size_t end = i;
            bool comma = false;
            while (end < whole.size() && (whole[end] == ' ' || whole[end] == '\t' ||
                                          (whole[end] == ',' && !comma))) {
                comma = comma || whole[end] == ',';
                ++end;
            }
            if (comma && end - i == 1) bare_comma = true;
            if (!comma) blank_apart = true;
            if (values.back().empty())
                return "The field " + field + " holds an empty value: " + whole;
            values.emplace_back();
            after_comma = comma;
            i = end - 1;
        } else {
            values.back() += c;
            after_comma = false;
        }
    }
    if (values.back().empty() || after_comma)
        return "The field " + field + " holds an empty value: " + whole;
    for (const std::string& v : values) {
        const quarnel::Number_Reading r =
            quarnel::Read_Number(v, quarnel::Number_Grammar{.Uncertainty = uncertainty});
        if (r.Verdict != quarnel::Number_Verdict::Number)
            return quarnel::Number_Word_Refusal_Text(v, r.Verdict, "the field " + field, whole);
    }
    if (bare_comma && (count == 1 || blank_apart))
        return "The field " + field + " holds a decimal comma, or a comma where blanks part its " +
               "numbers: " + whole;
    if (static_cast<int>(values.size()) != count)
        return "The field " + field + " holds " + std::to_string(values.size()) +
               " numbers where it takes " + std::to_string(count) + ": " + whole;
    return {};
}

bool Read_BV_Job_Lines(std::string& message, bool* taken) {
    if (taken) *taken = false;
    message.clear();
    if (quarnel::Trimmed(BV_Job.Job_Path).empty()) {
        if (taken) *taken = true;
        return true;
    }
    const std::string file = std::string(quarnel::Trimmed(BV_Job.Job_Path)) + ".qkf";
    if (!rt::File_Exists(file)) {
        message = std::string(Missing_Job_File) + ": " + file;
        return false;
    }
    // A binary file's bytes would be read as a structure of garbage, or refused without its
    // name.
    {
        std::ifstream in(file, std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), {}};
        if (const auto byte = quarnel::frontend::First_Binary_Byte(text)) {
            message = quarnel::frontend::Binary_File_Text(file, *byte);
            return false;
        }
    }
    // Read into a copy: a file that is refused leaves the job as it was.
    BV_Job_Record j = BV_Job;
    j.Lines = quarnel::File_Lines{};
    j.Atoms = quarnel::Atom_List_Record{};
    quarnel::Load_Crystal_Structure(std::string(quarnel::Trimmed(j.Code)) + ".qkf", j.Cell, j.Group,
                                    j.Atoms, "QKF", std::nullopt, nullptr, &j.Lines);
    // Named before the structure is judged: a misspelt cell or atom is the likely reason of a
    // structure the loader cannot build.
    j.Unread_Lines = Unread_Lines(j.Lines, std::string(quarnel::Trimmed(j.Code)) + ".qkf");
    if (quarnel::Format_Error || j.Atoms.Atom_Count <= 0) {
        message = !quarnel::Trimmed(quarnel::Format_Error_Text).empty()
                      ? std::string(quarnel::Trimmed(quarnel::Format_Error_Text))
                      : "The number of atoms is zero!, Check the CIF file ";
        for (const std::string& unread : j.Unread_Lines) message += "\n" + unread;
        return false;
    }
    j.Atom_Count = j.Atoms.Atom_Count;
    j.Atom_Lines.assign(static_cast<std::size_t>(j.Atom_Count), std::string());
    std::vector<std::string> params, commands;
    std::size_t atoms = 0;
    const std::string read_file = std::string(quarnel::Trimmed(j.Code)) + ".qkf";
    for (int i = 1; i <= j.Lines.Number_Of_Lines; ++i) {
        std::string line(quarnel::Trimmed_Left(quarnel::Trimmed(j.Lines.Lines(i))));
        // A value written against its keyword (TOL25) is read as if a blank parted them, as
        // valoria reads it from the column after the keyword.
        static constexpr std::string_view valued[] = {"DMAX", "TOL"};
        quarnel::Part_Glued_Keyword(line, valued);
        auto unreadable = [&](const char* key) {
            message = std::string("Unreadable value of ") + key + " in the file " + read_file +
                      ", line " + std::to_string(i) + ": " + line;
            return false;
        };
        // Blanks after the line let a keyword end where it does; the line is kept whole, and so
        // is every line the form shows (atoms, parameters, commands): one cut at a fixed width
        // showed an atom without its occupancy, and saved it so once its cell was edited.
        const std::string key =
            quarnel::Upper_Case(Padded(line, std::max<std::size_t>(140, line.size())));
        const std::string head = key.substr(0, 4);
        if (head == "TITL") {
            j.Title = quarnel::Fixed_Text(quarnel::Trimmed_Left(From(line, 6)), 80);
        } else if (head == "CELL") {
            j.Cell_Text = std::string(quarnel::Trimmed_Both(From(key, 5)));
        } else if (head == "SPGR") {
            j.Space_Group = std::string(quarnel::Trimmed_Both(From(line, 6)));
        } else if (head == "ATOM") {
            if (atoms < j.Atom_Lines.size())
                j.Atom_Lines[atoms++] = std::string(quarnel::Trimmed_Left(From(line, 5)));
        } else if (head == "BVPA") {
            params.push_back(After_First_Blank(std::string(quarnel::Trimmed(key))));
        } else if (head == "QVS_") {
            commands.push_back(After_First_Blank(line));
        } else if (head == "DMAX") {
            // The form's layouts (2F6.3, F8.3) are kept where a value fits them; one that does
            // not is shown whole, for the user to see and valoria to judge, never as asterisks.
            float dmax = 0.0f, dangl = 0.0f;
            if (quarnel::frontend::Read_Whole_List(From(key, 5), dmax, dangl) != rt::IO_OK)
                return unreadable("DMAX");
            j.Dmax_Text = rt::Format_Text_Whole("(2f6.3)", dmax, dangl);
        } else if (head == "TOL ") {
            float tol = 0.0f;
            if (quarnel::frontend::Read_Whole_List(From(key, 4), tol) != rt::IO_OK)
                return unreadable("TOL");
            j.Tolerance_Text = rt::Format_Text_Whole("(f8.3)", tol);
        } else if (head == "DIST") {
            j.Distances_Output = true;
        } else if (head == "REST") {
            j.Restraints_Output = true;
        } else if (head == "SOFT") {
            j.Soft_BVS = true;
        } else if (head == "MAP ") {
            j.Map_Kind = 1;
            j.Map_Text = std::string(quarnel::Trimmed_Both(From(line, 5)));
        } else if (head == "OUTM") {
            j.Ascii_Map_Output = key.find("DENS") != std::string::npos ? 3 : 2;
        } else if (head == "BVEL") {
            j.Map_Kind = 2;
            j.Map_Text = std::string(quarnel::Trimmed_Both(From(line, 6)));
        }
    }
    // The form holds 15 entries of each list: a longer list is cut there, and said so.
    for (auto [list, key] : {std::pair{&params, "BVPARM"}, std::pair{&commands, "QVS_CMD"}})
        if (list->size() > Max_List_Entries) {
            list->resize(Max_List_Entries);
            message = "More than 15 " + std::string(key) + " lines in " +
                      std::string(quarnel::Trimmed(j.Code)) + ".qkf: only the first 15 are kept";
        }
    j.BV_Param_Lines = params;
    j.BV_Param_Count = static_cast<int>(params.size());
    j.QVS_Command_Lines = commands;
    j.QVS_Command_Count = static_cast<int>(commands.size());
    std::ifstream raw(read_file, std::ios::binary);
    j.Source_Text.assign(std::istreambuf_iterator<char>(raw), {});
    // The writer's text of the job as the form takes it: a file of no map kind is a job without
    // a map, and one of no text-map output writes none.
    BV_Job_Record as_taken = j;
    if (as_taken.Map_Kind == 0) as_taken.Map_Kind = 3;
    if (as_taken.Ascii_Map_Output == 0) as_taken.Ascii_Map_Output = 1;
    j.Source_Written = Joined(BV_Job_File_Lines(as_taken));
    BV_Job = j;
    if (taken) *taken = true;
    return message.empty();
}

std::vector<std::string> BV_Job_File_Lines(const BV_Job_Record& j) {
    std::vector<std::string> out;
    auto entry = [](const std::vector<std::string>& list, int i) {
        return i < static_cast<int>(list.size())
                   ? std::string(quarnel::Trimmed(list[std::size_t(i)]))
                   : std::string();
    };
    out.push_back(std::string(quarnel::Trimmed("Title " + j.Title)));
    out.push_back("!   Unit cell parameters:  a, b, c, Alpha, Beta, Gamma");
    out.push_back(std::string(quarnel::Trimmed("Cell  " + j.Cell_Text)));
    out.push_back("!     Space Group");
    out.push_back(std::string(quarnel::Trimmed("Spgr  " + j.Space_Group)));
    if (j.Atom_Count > 0) {
        out.push_back(
            "!  Atom-strings in the order: Label, Species, x, y, z, Biso, Occ [,2*Spin, charge]");
        for (int i = 0; i < j.Atom_Count; ++i) out.push_back("Atom " + entry(j.Atom_Lines, i));
    }
    out.push_back("!   valoria instructions ");
    if (j.Map_Kind == 3) {
        if (j.Distances_Output) out.push_back("DISTANCE ");
        if (j.Restraints_Output) out.push_back("RESTRAINTS ");
    }
    if (j.Map_Kind == 1) {
        out.push_back("SOFTBVS");
        out.push_back(
            "!   Nx, Ny, Nz, Species, Dmax, Delta(v.u.): Nominal+/-Delta values are output in the "
            "map and used for fractional volume estimation");
        out.push_back(std::string(quarnel::Trimmed("MAP " + j.Map_Text)));
    } else if (j.Map_Kind == 2) {
        if (j.Soft_BVS) out.push_back("SOFTBVS");
        out.push_back(
            "!   Nx, Ny, Nz, Species, Dmax, Delta(eV): Values within Emin+delta are counted for "
            "fractional volume estimation");
        out.push_back(std::string(quarnel::Trimmed("BVEL " + j.Map_Text)));
    }
    if (j.Ascii_Map_Output == 2) out.push_back("OUTMAP");
    if (j.Ascii_Map_Output == 3) out.push_back("OUTMAP DENS");
    for (int i = 0; i < j.BV_Param_Count; ++i)
        out.push_back("BVPARM " + entry(j.BV_Param_Lines, i));
    if (j.Map_Kind == 3) {
        out.push_back(std::string(quarnel::Trimmed("DMAX " + j.Dmax_Text)));
        out.push_back(std::string(quarnel::Trimmed("TOL  " + j.Tolerance_Text)));
    }
    for (int i = 0; i < j.QVS_Command_Count; ++i)
        out.push_back("QVS_CMD " + entry(j.QVS_Command_Lines, i));
    return out;
}

bool Write_Lines_Whole(const std::string& path, const std::vector<std::string>& lines) {
    return rt::Replace_File(path, Joined(lines)) == rt::IO_OK;
}

std::string BV_Job_Save_Text(const BV_Job_Record& j) {
    const std::string now = Joined(BV_Job_File_Lines(j));
    if (j.Source_Text.empty()) return now;
    quarnel::Kept_Text_Rules rules;
    rules.key = [](std::string_view line) { return quarnel::Named_Keyword_Key(line, 4, {"ATOM"}); };
    return quarnel::Merge_Kept_Text(j.Source_Text, j.Source_Written, now, rules);
}

bool Write_BV_Job_File(std::string& message) {
    BV_Job_Record& j = BV_Job;
    const std::string name = std::string(quarnel::Trimmed(j.Code)) + ".qkf";
    message.clear();
    const std::string text = BV_Job_Save_Text(j);
    if (rt::Replace_File(name, text) == rt::IO_OK) {
        j.Source_Text = text;
        j.Source_Written = Joined(BV_Job_File_Lines(j));
        return true;
    }
    message = "The file " + name + " cannot be written";
    return false;
}

std::string Imported_Job_File(const std::string& chosen) {
    return quarnel::frontend::File_Name_Part(quarnel::frontend::Without_Extension(chosen)) +
           "_qkf.qkf";
}

namespace {

// A CIF gives ionic charges only where its type symbols or oxidation numbers do; the sums need
// one for every atom. The keyword file is read back as valoria will read it, so that the atoms
// named are the ones valoria would refuse.
std::string Missing_Charges_Notice(const std::string& qkf) {
    quarnel::Cell_Type cell;
    quarnel::SpaceGroup_Record group;
    quarnel::Atom_List_Record atoms;
    quarnel::Load_Crystal_Structure(qkf, cell, group, atoms, "QKF");
    if (quarnel::Format_Error) return {};
    std::string missing;
    int count = 0;
    for (int i = 1; i <= atoms.Atom_Count; ++i)
        if (std::fabs(atoms.Atoms(i).Charge) <= 0.001f) {
            missing += (count++ ? ", " : "") + std::string(quarnel::Trimmed(atoms.Atoms(i).Label));
        }
    if (count == 0) return {};
    return "The CIF file gives no ionic charge for " + missing + " (" + std::to_string(count) +
           " of " + std::to_string(atoms.Atom_Count) +
           " atoms). Bond-valence sums need the charge of every atom: give it in the atom's "
           "species in " +
           qkf +
           " (for example Ti+4 or O-2) before running valoria, or in the CIF file's type "
           "symbols (Ti4+, O2-) or oxidation numbers before importing it again.";
}

}  // namespace

bool Import_BV_CIF_File(const std::string& chosen, std::string& message) {
    BV_Job_Record& j = BV_Job;
    message.clear();
    Take_Job_Name(chosen);
    const std::string code(quarnel::Trimmed(j.Code));
    j.Atoms = quarnel::Atom_List_Record{};
    quarnel::Load_Crystal_Structure(code + ".cif", j.Cell, j.Group, j.Atoms, "CIF");
    // Named before the structure is judged: a misspelt cell or atom is the likely reason of a
    // structure the loader cannot build.
    j.Unread_Lines = Unread_Lines(j.Lines, std::string(quarnel::Trimmed(j.Code)) + ".qkf");
    if (quarnel::Format_Error || j.Atoms.Atom_Count <= 0) {
        message = !quarnel::Trimmed(quarnel::Format_Error_Text).empty()
                      ? std::string(quarnel::Trimmed(quarnel::Format_Error_Text))
                      : "The number of atoms is zero!, Check the CIF file ";
        for (const std::string& unread : j.Unread_Lines) message += "\n" + unread;
        return false;
    }
    j.Atom_Count = j.Atoms.Atom_Count;
    // The structure lines come from the library's writer on a unit: the file is assembled on a
    // scratch name and renamed over <code>_qkf.qkf once complete.
    const std::string name = code + "_qkf.qkf";
    const std::string scratch = name + ".part";
    const int unit = rt::First_Free_Unit();
    rt::Open_Options out;
    out.status = rt::File_Status::Replace;
    out.action = rt::File_Action::Write;
    bool ok = unit > 0 && rt::Open_Unit(unit, scratch, out) == rt::IO_OK;
    if (ok) {
        ok = rt::Write_Line(unit, "Title   QKF-file imported from CIF-file:" + code + ".cif") ==
             rt::IO_OK;
        quarnel::Write_QKF(unit, j.Cell, j.Group, j.Atoms);
        ok = ok && rt::Write_Line(unit, "DISTANCE") == rt::IO_OK &&
             rt::Write_Line(unit, "DMAX   3.200  0.000") == rt::IO_OK &&
             rt::Flush_Unit(unit) == rt::IO_OK;
        rt::Close_Unit(unit);
    }
    std::error_code ec;
    if (ok) fs::rename(scratch, name, ec);
    if (!ok || ec) {
        fs::remove(scratch, ec);
        message = "The file " + name + " cannot be written";
        return false;
    }
    j.Code = code + "_qkf";
    j.Job_Path = j.Code;
    message = Missing_Charges_Notice(name);
    return true;
}

}  // namespace wvaloria
