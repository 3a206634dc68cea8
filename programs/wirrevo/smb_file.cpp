#include "smb_file.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "frontend/console_io.h"
#include "frontend/keyword_values.h"
#include "numerics/fixed_text.h"
#include "numerics/kept_lines.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"
#include "numerics/strings_digits.h"
#include "numerics/strings_words.h"
#include "wirrevo_database.h"

namespace wirrevo {

namespace rt = quarnel::runtime;

namespace {

using quarnel::Padded;

// Numbers in fields of the layout's width, each with every digit it holds where the layout
// would cut it.
std::string Fields(const float* x, int n, const char* format) {
    std::string out;
    for (int i = 0; i < n; ++i) out += quarnel::Layout_Number_Field(x[i], format);
    return out;
}

std::string Coordinates(const std::array<float, 3>& x) {
    return Fields(x.data(), 3, "(f9.5)");
}

std::string Keyword_Of(std::string_view line) {
    const std::string key = quarnel::Keyword_Key(line, 4);
    return key == "GEN" ? std::string("SPGR") : key;
}

bool Full_Group_Line(std::string_view line) {
    const std::string word = quarnel::Keyword_Key(line, 13);
    const std::string_view t = quarnel::Trimmed_Both(line);
    return word == "FULL_GROUP_IR" || word.starts_with("SG_SYMM:") || word.starts_with("IRREPR#") ||
           t.starts_with("! Put the number of operators, irreps and dimensions") ||
           t.starts_with("! Warning! The writing of the Irreps from the database");
}

// The lines of a .smb file as its reader knows them: the keyword by its first four characters
// (SPGR and GEN alike), an atom by its label, a sublattice by its name.
quarnel::Kept_Text_Rules Smb_Rules() {
    quarnel::Kept_Text_Rules rules;
    rules.key = [](std::string_view line) {
        const std::string key = quarnel::Named_Keyword_Key(line, 4, {"ATOM", "SUBL"});
        return key == "GEN" ? std::string("SPGR") : key;
    };
    return rules;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + '\n';
    return text;
}

std::string Plain_Text(const Irreps_Job_Data& job) {
    std::vector<std::string> lines = Smb_Head_Lines(job);
    for (const std::string& l : Smb_Tail_Lines(job)) lines.push_back(l);
    return Joined(lines);
}

// The numbers GETNUM reads from the text.
std::vector<float> Numbers(std::string_view text) {
    quarnel::Array<float, 1> reals(40);
    quarnel::Array<int, 1> integers(40);
    int count = 0;
    quarnel::GETNUM(text, reals, integers, count);
    std::vector<float> v;
    for (int i = 1; i <= std::min(count, 40); ++i) v.push_back(reals(i));
    return v;
}

// A byte that no text file holds: a control character other than a tab, a vertical tab, a form
// feed or the carriage return of a line's end (each of which its reader takes as a blank, or
// refuses with its line).
bool Not_Text_Byte(char c) {
    const auto b = static_cast<unsigned char>(c);
    return (b < 0x20 && b != '\t' && b != '\v' && b != '\f' && b != '\r') || b == 0x7f;
}

std::string Byte_Code(char c) {
    static const char digits[] = "0123456789abcdef";
    const auto b = static_cast<unsigned char>(c);
    return std::string("0x") + digits[b >> 4] + digits[b & 15];
}

// Three reals of a free-format list (blanks or commas between them), as irrevo reads the vector
// and a sublattice's positions: each read whole by the grammar of a number and none after them.
// A "/" ends such a list, with the values after it left as they were (1/2 would read as 1).
bool List_Triple(const std::string& text, std::vector<float>& x) {
    if (text.find('/') != std::string::npos || !quarnel::frontend::Damaged_List_Value(text).empty())
        return false;
    std::vector<float> v(3, 0.0f);
    if (quarnel::frontend::Read_Whole_List(text, v) != rt::IO_OK) return false;
    x = v;
    return true;
}

// The text of a line from `column` (from 1) on, as irrevo takes the values of a sublattice's
// position: a word that begins before the column and goes on past it is read whole from where it
// begins (At -0.5 would otherwise lose its sign, At 1.5 read .5); when that word is the line's
// first, the values run into the word before them and the line cannot be read (false).
bool Values_From_Column(const std::string& line, std::size_t column, std::string& text) {
    std::size_t from = column - 1;
    if (from >= 1 && from < line.size() && line[from - 1] != ' ' && line[from] != ' ') {
        const std::size_t blank = line.rfind(' ', from - 1);
        if (blank == std::string::npos) return false;
        from = blank + 1;
    }
    text = from < line.size() ? line.substr(from) : std::string();
    return true;
}

std::string Group_Name(const std::string& label) {
    const auto cut = label.find('_');
    // A label without "_" is its own group: an empty name could not be read back.
    return std::string(
        quarnel::Trimmed_Both(cut == std::string::npos ? label : label.substr(0, cut)));
}

}  // namespace

void Clear_Irreps_Data(Irreps_Job_Data& job) {
    job.Input_Invalid = false;
    job.Title.clear();
    job.Space_Group_Text.clear();
    job.BZ_Label = "  ";
    job.Polar = 1;
    job.Atoms_In_Cell = false;
    job.K_Vector = {0, 0, 0};
    job.Code_Path.clear();
    job.Codefil.clear();
    job.Working_Directory.clear();
    job.Atom_Count = 0;
    for (Irreps_Atom& a : job.Atoms) a = Irreps_Atom{};
}

std::vector<std::string> Smb_Head_Lines(const Irreps_Job_Data& job) {
    const std::string group(quarnel::Trimmed_Both(job.Space_Group_Text));
    return {"TITLE " + std::string(quarnel::Trimmed_Both(job.Title)),
            (group.find(',') != std::string::npos ? "GEN  " : "SPGR  ") + group};
}

std::vector<std::string> Smb_Tail_Lines(const Irreps_Job_Data& job) {
    std::vector<std::string> lines;
    lines.push_back("KVEC " + Fields(job.K_Vector.data(), 3, "(f8.4)") + " " +
                    Padded(job.BZ_Label, 2));
    lines.push_back(std::string("BASIR") + (job.Polar == 0 ? " AXIAL" : "") +
                    (job.Atoms_In_Cell ? " CEL" : ""));
    const int n = std::clamp(job.Atom_Count, 0, Max_Irreps_Atoms);
    if (!job.Explicit_Sublattices) {
        for (int i = 0; i < n; ++i) {
            const Irreps_Atom& a = job.Atoms[static_cast<std::size_t>(i)];
            lines.push_back("ATOM " + Padded(a.label, 4) + " " + Padded(a.label, 4) +
                            Coordinates(a.x));
        }
        return lines;
    }
    // Groups of contiguous atoms of one name, each announced by its SUBL line.
    for (int first = 0; first < n;) {
        const std::string name = Group_Name(job.Atoms[static_cast<std::size_t>(first)].label);
        int last = first;
        while (last + 1 < n && Group_Name(job.Atoms[static_cast<std::size_t>(last + 1)].label) == name)
            ++last;
        lines.push_back("SUBL " + Padded(name, 4) + rt::Format_Text("(i6)", last - first + 1));
        for (int i = first; i <= last; ++i)
            lines.push_back("At   " + Coordinates(job.Atoms[static_cast<std::size_t>(i)].x));
        first = last + 1;
    }
    return lines;
}

std::string Without_Full_Group_Block(const std::string& text) {
    quarnel::Text_Lines t = quarnel::Split_Text_Lines(text);
    std::vector<std::string> kept;
    for (std::string& line : t.lines)
        if (!Full_Group_Line(line)) kept.push_back(std::move(line));
    return quarnel::Join_Text_Lines(kept, t);
}

std::vector<std::string> Smb_Save_Lines(const Smb_File_Source& source,
                                        const Irreps_Job_Data& job) {
    if (source.text.empty()) {
        std::vector<std::string> lines = Smb_Head_Lines(job);
        for (const std::string& l : Smb_Tail_Lines(job)) lines.push_back(l);
        return lines;
    }
    const std::string merged =
        quarnel::Merge_Kept_Text(Without_Full_Group_Block(source.text), Plain_Text(source.job),
                                 Plain_Text(job), Smb_Rules());
    const quarnel::Text_Lines t = quarnel::Split_Text_Lines(merged);
    std::vector<std::string> lines = t.lines;
    // A file whose lines end in CR LF keeps them, and one saved with a byte-order mark keeps it.
    if (t.end_of_line == "\r\n")
        for (std::string& l : lines) l += '\r';
    if (t.byte_order_mark && !lines.empty()) lines[0].insert(0, rt::Utf8_Byte_Order_Mark);
    return lines;
}

bool Write_Smb_File(Irreps_Job_Data& job, const std::string& path, std::string& message,
                    Smb_File_Source* source) {
    const int unit = rt::First_Free_Unit();
    rt::Open_Options out;
    out.status = rt::File_Status::Replace;
    out.action = rt::File_Action::Write;
    if (unit < 0 || rt::Open_Unit(unit, path, out) != rt::IO_OK) {
        message = "The file " + path + " could not be written";
        return false;
    }
    rt::Clear_Failed_Output_Files();
    std::string database_message;
    const std::vector<std::string> lines = Smb_Save_Lines(source ? *source : Smb_File_Source{}, job);
    // The database's block goes before the KVEC line, as the reader takes it.
    const auto kvec = std::find_if(lines.begin(), lines.end(),
                                   [](const std::string& l) { return Keyword_Of(l) == "KVEC"; });
    for (auto l = lines.begin(); l != kvec; ++l) rt::Write_Line(unit, *l);
    if (job.Use_PIR_Database) {
        bool ok = false;
        const std::string directory =
            std::string(quarnel::Trimmed_Both(job.Installation_Directory)) +
            std::string(1, job.Path_Separator);
        Write_Full_Group_IR(unit, directory, job.Space_Group_Text,
                            {job.K_Vector[0], job.K_Vector[1], job.K_Vector[2]},
                            job.Database_Loaded, ok);
        if (!ok) {
            rt::Write_Line(
                unit, "! Warning! The writing of the Irreps from the database PIR_data failed! ");
            database_message = "The file " + path +
                               " is written without the full representations: " +
                               std::string(quarnel::Trimmed(PIR_Error_State.Text));
        }
    }
    for (auto l = kvec; l != lines.end(); ++l) rt::Write_Line(unit, *l);
    rt::Close_Unit(unit);
    if (!rt::Failed_Output_Files().empty()) {
        message = "The file " + path + " could not be written whole";
        return false;
    }
    message = database_message;
    if (source) {
        std::string text;
        for (const std::string& l : lines) text += l + '\n';
        *source = Smb_File_Source{text, job};
    }
    return true;
}

bool Read_Smb_Text(const std::string& name, std::string& text, std::vector<std::string>& lines) {
    std::ifstream in(name, std::ios::binary);
    if (!in) return false;
    text.assign(std::istreambuf_iterator<char>(in), {});
    lines = quarnel::Split_Text_Lines(text).lines;
    return true;
}

bool Read_Smb_Lines(Irreps_Job_Data& kept, const std::vector<std::string>& file_lines,
                    std::string_view file_name, std::vector<std::string>& notes,
                    std::string& refusal) {
    // Read into a copy, so that a refused file leaves the job as it was.
    Irreps_Job_Data job = kept;
    job.Atom_Count = 0;
    job.Use_PIR_Database = false;
    const std::string file(file_name);
    std::vector<std::string> lines = file_lines;
    auto where = [&](std::size_t i) { return file + ", line " + std::to_string(i + 1); };
    auto refuse = [&](std::size_t i, const std::string& why) {
        refusal = where(i) + ": " + why + ": " + std::string(quarnel::Trimmed_Both(lines[i]));
        return false;
    };
    // The numbers of a text read whole: a word among them that begins as a number does (a
    // digit, a sign, a point) but is none (1e, 0x10, 1,5) or one single precision cannot hold
    // would end them there, and the rest would not be read.
    auto whole = [](std::string_view text) {
        std::string rest(text), word;
        for (quarnel::Cut_First_Word(rest, nullptr, &word); !word.empty();
             quarnel::Cut_First_Word(rest, nullptr, &word))
            if (quarnel::Not_Finite_Number(word) ||
                (quarnel::frontend::Begins_As_Number(word) &&
                 !quarnel::Is_Number(word, quarnel::Getnum_Grammar)))
                return false;
        return true;
    };
    // A line longer than irrevo's reader takes is refused as irrevo refuses it: cut, a value
    // across the cut would be read in part, and the job shown would be one irrevo does not run.
    for (std::size_t i = 0; i < file_lines.size(); ++i)
        if (file_lines[i].size() > static_cast<std::size_t>(Smb_Line_Length)) {
            refusal = where(i) + ": longer than " + std::to_string(Smb_Line_Length) +
                      " characters";
            return false;
        }
    // A binary file, or a text of another kind, holds no job: taken, it would show an empty
    // form as if it had been read.
    for (std::size_t i = 0; i < file_lines.size(); ++i)
        for (std::size_t c = 0; c < file_lines[i].size(); ++c)
            if (Not_Text_Byte(file_lines[i][c])) {
                refusal = where(i) + ": the file is not a text file (the byte " +
                          Byte_Code(file_lines[i][c]) + " at column " + std::to_string(c + 1) + ")";
                return false;
            }
    // The lines as irrevo keeps them: a tab, a form feed, a vertical tab or a no-break space
    // stands where a blank was meant (KVEC<tab>0.5 is the keyword KVEC and its vector), and each
    // line is left-adjusted, so that the columns of a sublattice's position count from its first
    // word as irrevo counts them. A line that holds a carriage return within it is refused with
    // its place.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (const std::string fault = quarnel::frontend::Blank_Separators(
                lines[i], file, static_cast<int>(i) + 1);
            !fault.empty()) {
            refusal = fault.substr(4);
            return false;
        }
        lines[i].erase(0, lines[i].find_first_not_of(' '));
    }
    const bool keyed = std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
        const std::string_view t = quarnel::Trimmed_Left(l);
        const std::string key =
            quarnel::Upper_Case(std::string(t.substr(0, std::min<std::size_t>(t.size(), 4))));
        return key == "TITL" || key == "SPGR" || key == "GEN " || key == "LITT" || key == "FULL" ||
               key == "KVEC" || key == "BASI" || key == "ATOM" || key == "SUBL";
    });
    if (!keyed) {
        refusal = "The file " + file + " holds no line of an irreps job (TITLE, SPGR, KVEC, " +
                  "BASIR, ATOM, ...)" +
                  (lines.empty() ? std::string(": it is empty")
                                 : "; its line 1 reads: " +
                                       std::string(quarnel::Trimmed_Both(lines[0].substr(
                                           0, std::min<std::size_t>(lines[0].size(), 80)))));
        return false;
    }
    bool told_full = false;
    auto add_atom = [&](const std::string& label, const std::vector<float>& x, std::size_t i) {
        if (job.Atom_Count >= Max_Irreps_Atoms) {
            if (!told_full)
                notes.push_back(where(i) + ": only " + std::to_string(Max_Irreps_Atoms) +
                                " atoms are kept; the others are skipped");
            told_full = true;
            return;
        }
        Irreps_Atom& a = job.Atoms[static_cast<std::size_t>(job.Atom_Count++)];
        a.label = label.substr(0, std::min<std::size_t>(label.size(), 4));
        if (a.label.size() < label.size())
            notes.push_back(where(i) + ": the label " + label + " is cut to " + a.label +
                            " (labels have four characters)");
        a.x = {x[0], x[1], x[2]};
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string line = lines[i];
        line.erase(0, line.find_first_not_of(' '));
        const std::string key = quarnel::Upper_Case(line.substr(0, std::min<std::size_t>(line.size(), 4)));
        if (key == "TITL") {
            quarnel::Cut_First_Word(line);
            job.Title = line;
        } else if (key == "SPGR" || key == "GEN ") {
            quarnel::Cut_First_Word(line);
            job.Space_Group_Text = line;
        } else if (key == "LITT" || key == "FULL") {
            job.Use_PIR_Database = true;
        } else if (key == "KVEC") {
            quarnel::Cut_First_Word(line);
            std::string rest(quarnel::Trimmed_Both(line));
            const auto cut = rest.find_last_of(' ');
            const std::string label = cut == std::string::npos ? rest : rest.substr(cut + 1);
            const std::string numbers =
                cut == std::string::npos ? std::string() : rest.substr(0, cut);
            std::vector<float> k;
            if (!List_Triple(numbers, k))
                return refuse(i, "the KVEC line needs the three components of k and the label "
                                 "of its point");
            job.BZ_Label = label.substr(0, std::min<std::size_t>(label.size(), 2));
            job.K_Vector = {k[0], k[1], k[2]};
        } else if (key == "BASI") {
            job.Polar = line.find("AXIAL") != std::string::npos ? 0 : 1;
            job.Atoms_In_Cell = line.find("CEL") != std::string::npos;
        } else if (key == "ATOM") {
            job.Explicit_Sublattices = false;
            quarnel::Cut_First_Word(line);
            std::string label, skipped;
            quarnel::Cut_First_Word(line, nullptr, &label);
            quarnel::Cut_First_Word(line, nullptr, &skipped);
            const std::vector<float> x = Numbers(line);
            if (x.size() != 3 || !whole(line))
                return refuse(i, "the ATOM line needs a label, a second word and three "
                                 "coordinates");
            add_atom(label, x, i);
        } else if (key == "SUBL") {
            job.Explicit_Sublattices = true;
            quarnel::Cut_First_Word(line);
            std::string name;
            quarnel::Cut_First_Word(line, nullptr, &name);
            name = std::string(
                quarnel::Trimmed_Both(name.substr(0, std::min<std::size_t>(name.size(), 4))));
            quarnel::Array<float, 1> reals(40);
            quarnel::Array<int, 1> integers(40);
            int count = 0;
            quarnel::GETNUM(line, reals, integers, count);
            // The count of the block's atoms is a whole number.
            if (!whole(line) || count < 1 || reals(1) != static_cast<float>(integers(1)))
                return refuse(i, "the SUBL line needs a name and the number of its atoms");
            const int n = count >= 1 ? std::max(integers(1), 0) : 0;
            for (int m = 1; m <= n; ++m) {
                if (i + 1 >= lines.size()) {
                    refusal = where(i) + ": the sublattice " + name + " announces " +
                              std::to_string(n) + " atoms; the file ends after " +
                              std::to_string(m - 1);
                    return false;
                }
                ++i;
                std::string numbers;
                std::vector<float> x;
                if (!Values_From_Column(lines[i], 5, numbers) || !List_Triple(numbers, x))
                    return refuse(i, "an atom of the sublattice " + name +
                                         " needs three coordinates");
                add_atom(name + "_" + std::to_string(m), x, i);
            }
        } else if (!line.empty() && line[0] != '!' && line[0] != '#') {
            // A line whose first word is no keyword gives nothing, as irrevo has it, but is
            // named: a misspelt keyword would leave its item as it was without a word.
            notes.push_back(quarnel::frontend::Unread_Line_Text(
                                file, static_cast<int>(i) + 1, quarnel::frontend::First_Word(line))
                                .substr(4));
        }
    }
    kept = job;
    return true;
}

}  // namespace wirrevo
