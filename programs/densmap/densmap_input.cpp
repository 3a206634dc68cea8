// The map-synthesis input file: the exact lines written from the job, and the reader of such a
// file back into the job.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <istream>
#include <iterator>
#include <sstream>

#include "crystal/atom_records.h"
#include "densmap.h"
#include "frontend/file_names.h"
#include "frontend/keyword_values.h"
#include "frontend/text_bytes.h"
#include "messages/messages.h"
#include "numerics/fixed_text.h"
#include "numerics/kept_lines.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_digits.h"
#include "numerics/strings_words.h"
#include "scattering/scattering_tables_elements.h"
#include "winkit/winkit.h"
#include "winkit/winkit_save_target.h"

namespace densmap {

namespace rt = quarnel::runtime;

namespace {

constexpr std::array<const char*, 9> Column_Codes = {"h ", "k ", "l ", "fo", "fc",
                                                     "si", "ph", "a ", "b "};

std::string Padded(const std::string& text, std::size_t width) {
    std::string t = text.substr(0, std::min(text.size(), width));
    t.resize(width, ' ');
    return t;
}

// The text padded with blanks to `width`, never cut: a name or a symbol cut to the layout's
// width would name another file or group.
std::string Padded_Whole(const std::string& text, std::size_t width) {
    return text.size() < width ? text + std::string(width - text.size(), ' ') : text;
}

std::string Kind_Line(int kind) {
    switch (kind) {
        case 1:
            return " Fourier fobs";
        case 2:
            return " Fourier fcalc";
        case 3:
            return " Fourier difference";
        case 4:
            return " Fourier patterson fosq";
        case 5:
            return " Fourier patterson fcsq";
        case 6:
            return " Fourier aabb";
        default:
            return {};
    }
}

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string Upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

// A directive line cut into words, kept both as typed and in lower case (file names keep the
// case they were typed in; keywords are compared in lower case).
struct Words {
    std::string typed, lower;  // what is left of the line, left-adjusted
    std::string Next(std::string* typed_word = nullptr) {
        const auto start = typed.find_first_not_of(' ');
        if (start == std::string::npos) {
            typed.clear(), lower.clear();
            if (typed_word) typed_word->clear();
            return {};
        }
        auto end = typed.find(' ', start);
        if (end == std::string::npos) end = typed.size();
        const std::string word = lower.substr(start, end - start);
        if (typed_word) *typed_word = typed.substr(start, end - start);
        typed.erase(0, end), lower.erase(0, end);
        const auto rest = typed.find_first_not_of(' ');
        typed.erase(0, rest == std::string::npos ? typed.size() : rest);
        lower.erase(0, rest == std::string::npos ? lower.size() : rest);
        return word;
    }
};

struct Numbers {
    quarnel::Array<float, 1> reals{quarnel::Array<float, 1>(20)};
    quarnel::Array<int, 1> integers{quarnel::Array<int, 1>(20)};
    int count = 0;
    explicit Numbers(const std::string& text) { quarnel::GETNUM(text, reals, integers, count); }
};

std::string Key4(const std::string& word) {
    return Padded(word, 4);
}

// Numbers in fields of the layout, each with every digit it holds where the layout would cut it,
// and after a blank where it fills its field: densica reads the words of the line, and
// 6.0000100.0000 would be one word to it.
std::string Fields(const char* format, std::initializer_list<float> values) {
    std::string out;
    for (float v : values) {
        const std::string field = quarnel::Layout_Number_Field(v, format);
        if (!out.empty() && !field.empty() && field[0] != ' ' && out.back() != ' ') out += ' ';
        out += field;
    }
    return out;
}

// The line with the fields after it, a blank between where a value that fills its field would
// touch the text before.
std::string Then(const std::string& line, const std::string& fields) {
    if (!line.empty() && !fields.empty() && fields[0] != ' ' && line.back() != ' ')
        return line + ' ' + fields;
    return line + fields;
}

}  // namespace

std::string Column_Form() {
    std::string form;
    bool any = false;
    for (int i = 1; i <= 9; ++i)
        for (std::size_t c = 0; c < Column_Codes.size(); ++c)
            if (Input.Column_Positions[c] == i) {
                any = true;
                const std::string code = Column_Codes[c];
                form += code[1] == ' ' ? code : code + " ";
            }
    if (!any) return "h k l fo fc phase";
    return std::string(quarnel::Trimmed_Both(form));
}

namespace {

std::string Joined_Input_Lines() {
    std::string text;
    for (const std::string& line : Fourier_Input_Lines()) text += line + '\n';
    return text;
}

}  // namespace

std::vector<std::string> Fourier_Input_Lines() {
    const Fourier_Map_Input& in = Input;
    const Map_Program_State& p = Program;
    const auto& cell = Map.cell;
    std::vector<std::string> out;
    auto add = [&](const std::string& s) { out.push_back(s); };
    add(" !---- Title ----!");
    add(" Title  " + Padded(in.Input_Title, 80));
    add(" ");
    add(" !---- Cell Parameters ----!");
    add(Then(" Cell " + Fields("(f8.4)", {cell.Lengths(1), cell.Lengths(2), cell.Lengths(3)}),
             Fields("(f8.2)", {cell.Angles(1), cell.Angles(2), cell.Angles(3)})));
    add(" ");
    add(" !---- Space Group ----!");
    add(" Spgr " + Padded_Whole(in.Spgr_Symbol, 20));
    add(" ");
    if (!quarnel::Trimmed_Both(p.Atom_File).empty()) {
        add(" !---- Atoms file ----!");
        add(" File atom " + Padded_Whole(p.Atom_File, 150));
        add(" ");
    } else if (in.Input_Atoms.Atom_Count > 0) {
        add(" !---- Atoms list ----!");
        for (int i = 1; i <= in.Input_Atoms.Atom_Count; ++i) {
            const auto& a = in.Input_Atoms.Atoms(i);
            std::string line =
                Then(" Atom  " + Padded(a.Label, 4),
                     Fields("(f8.4)", {a.Position(1), a.Position(2), a.Position(3)}));
            if (a.Occ > 0.0f) line = Then(line, Fields("(f8.3)", {a.Occ}));
            add(line);
        }
        add(" ");
    }
    add(" !---- Fourier Calculations ----!");
    if (in.Map_Kind >= 1 && in.Map_Kind <= 6) add(Kind_Line(in.Map_Kind));
    if (in.Grid_Points[0] >= 1 && in.Grid_Points[1] >= 1 && in.Grid_Points[2] >= 1)
        add(" Grid " + rt::Format_Text_Whole("(3i4)", in.Grid_Points[0], in.Grid_Points[1],
                                             in.Grid_Points[2]));
    add(" F000 " + Fields("(f10.4)", {in.F000, in.Scale_Factor}));
    if (std::fabs(in.S_Min) > 1.0e-4f || std::fabs(in.S_Max) > 1.0e-4f)
        add(" Reflec Srange " + Fields("(f10.4)", {in.S_Min, in.S_Max}));
    if (std::fabs(in.Sigma_Cut) > 1.0e-4f)
        add(" Reflec Sigma " + Fields("(f10.4)", {in.Sigma_Cut}));
    add(" ");
    add(" !---- Files Information ----!");
    add(" File fou " + std::string(quarnel::Trimmed_Both(p.Reflection_File)));
    add(" File bin ");
    add(" Form " + Column_Form());
    add(" ");
    if (in.List_Option != 0) add(" !---- Additional List ----!");
    if (in.List_Option == 1 || in.List_Option == 3) add(" List atom");
    if (in.List_Option == 2 || in.List_Option == 3)
        add(" List dist " + Fields("(f7.3)", {in.Dist_Min, in.Dist_Max, in.Angle_Dist_Max}));
    if (in.List_Option != 0) add(" ");
    if (in.Peaks_Number != 0) {
        add(" !---- Search Peaks ----!");
        add(" Scan " + rt::Format_Text_Whole("(i6)", in.Peaks_Number));
        add(" ");
    }
    add(" !---- End of Directives ----!");
    add(" End ");
    return out;
}

namespace {

std::string absolute_path(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path a = std::filesystem::absolute(path, ec);
    return ec ? path : a.lexically_normal().string();
}

}  // namespace

void Write_Fourier_Input() {
    Map_Program_State& p = Program;
    p.Input_Cancelled = false;
    std::string proposed;
    if (p.Map_Source == 0)
        proposed = p.Input_File;
    else if (p.Map_Source == 1)
        proposed = Stem_With_Dot(p.Binary_Map_File) + "inp";
    else
        proposed = p.Input_File;
    // A dialog for saving: a new job's name is taken, and an existing file other than the one
    // the job was read from is replaced only when the user says so.
    const auto chosen =
        winkit::Choose_Save_Name({"Fourier Input File|*.inp|",
                                  std::string(quarnel::Trimmed_Both(proposed)), "Save Input Data"},
                                 ".inp", p.Input_Source_File);
    if (!chosen) {
        p.Input_Cancelled = true;
        p.Input_Modified = false;
        return;
    }
    p.Input_File = std::string(quarnel::Trimmed_Both(*chosen));
    if (quarnel::frontend::File_Extension(p.Input_File).empty()) p.Input_File += ".inp";
    if (quarnel::Trimmed_Both(p.Reflection_File).empty()) {
        const auto fou = winkit::Open_File_Dialog(
            {"Fourier Reflections File|*.fou|", "", "Load Reflections File"});
        if (fou) {
            p.Reflection_File = std::string(quarnel::Trimmed_Both(*fou));
            if (quarnel::frontend::File_Extension(p.Reflection_File).empty())
                p.Reflection_File += ".fou";
        }
    }
    const std::string text = Fourier_Input_Save_Text();
    if (quarnel::runtime::Replace_File(p.Input_File, text) != quarnel::runtime::IO_OK) {
        Fail("Cannot write the input file " + std::string(quarnel::Trimmed_Both(p.Input_File)));
        return;
    }
    p.Input_Source_Text = text;
    p.Input_Source_Written = Joined_Input_Lines();
    p.Input_Source_File = absolute_path(p.Input_File);
}

std::string Fourier_Input_Save_Text() {
    const Map_Program_State& p = Program;
    const std::string now = Joined_Input_Lines();
    if (p.Input_Source_Text.empty()) return now;
    // The directives by their first four letters, as the reader knows them, and those of which a
    // file holds several by the word after them (File fou, List dist, an atom's label).
    quarnel::Kept_Text_Rules rules;
    rules.key = [](std::string_view line) {
        return quarnel::Named_Keyword_Key(line, 4, {"FILE", "LIST", "REFL", "ATOM"});
    };
    return quarnel::Merge_Kept_Text(p.Input_Source_Text, p.Input_Source_Written, now, rules);
}

bool Read_Fourier_Input_File(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    const std::string text{std::istreambuf_iterator<char>(file), {}};
    Map_Program_State& p = Program;
    // A binary file's bytes would be read as directives of garbage.
    if (const auto byte = quarnel::frontend::First_Binary_Byte(text)) {
        quarnel::Report_Error(quarnel::frontend::Binary_File_Text(path, *byte));
        p.Error_Flag = true;
        return true;
    }
    // The lines as the calculator reads them: a UTF-8 byte-order mark is no text of the first,
    // and a line beyond the keyword lines' limit is refused with its place.
    std::string_view lines = text;
    if (lines.starts_with(quarnel::runtime::Utf8_Byte_Order_Mark))
        lines.remove_prefix(quarnel::runtime::Utf8_Byte_Order_Mark.size());
    int number = 0;
    for (std::size_t at = 0; at < lines.size();) {
        std::size_t end = lines.find('\n', at);
        if (end == std::string_view::npos) end = lines.size();
        std::string_view line = lines.substr(at, end - at);
        if (line.ends_with('\r')) line.remove_suffix(1);
        ++number;
        if (line.size() > quarnel::frontend::Keyword_Line_Limit) {
            const std::string refusal = quarnel::frontend::Overlong_Line_Text(path, number);
            quarnel::Report_Error(refusal.starts_with(" => ") ? refusal.substr(4) : refusal);
            p.Error_Flag = true;
            return true;
        }
        at = end + 1;
    }
    std::istringstream in{std::string(lines)};
    Read_Fourier_Input(in);
    p.Input_Source_Text = p.Error_Flag ? std::string() : text;
    p.Input_Source_Written = p.Error_Flag ? std::string() : Joined_Input_Lines();
    p.Input_Source_File = p.Error_Flag ? std::string() : absolute_path(path);
    return true;
}

void Read_Fourier_Input(std::istream& in) {
    Map_Program_State& p = Program;
    Fourier_Map_Input& job = Input;
    p.Error_Flag = false;
    Map.cell.Lengths = {};
    Map.cell.Angles = {};
    job.Spgr_Symbol.clear();
    job.Map_Kind = 1;
    job.Grid_Points = {};
    job.F000 = 0.0f;
    job.Scale_Factor = 1.0f;
    job.S_Min = job.S_Max = job.Sigma_Cut = 0.0f;
    job.Column_Positions = {};
    job.Peaks_Number = 0;
    job.Peaks_Active = false;
    job.List_Option = 0;
    job.Dist_Min = job.Dist_Max = job.Angle_Dist_Max = 0.0f;
    job.Binary_Output = false;
    p.Reflection_File.clear();
    p.Atom_File.clear();
    p.Binary_Map_File.clear();

    std::vector<quarnel::Atom_Record> atoms;
    // The line read last, for the message of a directive that cannot be read.
    int line_number = 0;
    std::string last_line;
    auto error = [&]() {
        p.Error_Flag = true;
        quarnel::Report_Error("A directive of the input file cannot be read (file " +
                              std::string(quarnel::Trimmed_Both(p.Input_File)) + ", line " +
                              std::to_string(line_number) + ": " +
                              std::string(quarnel::Trimmed_Both(last_line)) + ")");
    };
    auto next_line = [&](std::string& line) -> bool {
        if (!std::getline(in, line)) {
            if (in.bad()) {
                quarnel::Report_Error("Reading instructions on Input File");
                p.Error_Flag = true;
            }
            return false;
        }
        ++line_number;
        if (line_number == 1) quarnel::runtime::Drop_Byte_Order_Mark(line);
        last_line = line;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The calculator refuses a line beyond its limit: read here, it would be a job the
        // calculator does not run.
        if (line.size() > quarnel::frontend::Keyword_Line_Limit) {
            p.Error_Flag = true;
            quarnel::Report_Error(quarnel::frontend::Overlong_Line_Text(
                                      std::string(quarnel::Trimmed_Both(p.Input_File)), line_number)
                                      .substr(4));
            return false;
        }
        // A tab, a form feed, a vertical tab or a no-break space parts words as a blank does; a
        // NUL or a carriage return within the line is no text of a directive.
        if (const std::string fault = quarnel::frontend::Blank_Separators(
                line, std::string(quarnel::Trimmed_Both(p.Input_File)), line_number);
            !fault.empty()) {
            p.Error_Flag = true;
            quarnel::Report_Error(fault.substr(4));
            return false;
        }
        return true;
    };
    // Reads a continuation line of a matrix, which must hold exactly three numbers.
    auto matrix_row = [&](int row) -> bool {
        std::string line;
        if (!next_line(line)) return false;
        const Numbers n(line);
        if (n.count != 3) return false;
        for (int c = 0; c < 3; ++c) job.Transform_Matrix[row][c] = n.reals(c + 1);
        return true;
    };

    std::string raw;
    bool stop = false;
    bool directive = false;
    while (!stop && next_line(raw)) {
        const auto first = raw.find_first_not_of(' ');
        if (first == std::string::npos || raw[first] == '!') continue;
        static constexpr std::string_view directives[] = {"titl", "cell", "f000", "spgr", "atom",
                                                          "four", "tran", "refl", "grid", "form",
                                                          "file", "scan", "list", "end "};
        // A value written against its directive (f000112.5) is read as if a blank parted them,
        // as the calculator reads it.
        quarnel::Part_Glued_Keyword(raw, directives);
        Words w{raw.substr(first), Lower(raw.substr(first))};
        const std::string key = Key4(w.lower);
        directive = directive || std::find(std::begin(directives), std::end(directives), key) !=
                                     std::end(directives);
        w.Next();
        // A word of a numeric directive that begins as a number does (a digit, a sign, a point)
        // but is no number read whole, or one single precision cannot hold, would end the
        // directive's numbers there and leave the rest unread.
        if (key == "cell" || key == "f000" || key == "atom" || key == "tran" || key == "refl" ||
            key == "grid" || key == "scan" || key == "list") {
            std::string rest = w.lower, word;
            bool damaged = false;
            for (quarnel::Cut_First_Word(rest, nullptr, &word); !word.empty() && word[0] != '!';
                 quarnel::Cut_First_Word(rest, nullptr, &word))
                damaged = damaged || quarnel::Not_Finite_Number(word) ||
                          (quarnel::frontend::Begins_As_Number(word) &&
                           !quarnel::Is_Number(word, quarnel::Getnum_Grammar));
            if (damaged) {
                error();
                break;
            }
        }
        if (key == "titl") {
            job.Input_Title = w.lower.empty() ? " !****  Fourier Maps Calculations Program ****!"
                                              : w.lower.substr(0, 80);
        } else if (key == "cell") {
            // The calculator takes six numbers or refuses the line: the job would be shown
            // without a cell it never runs.
            const Numbers n(w.lower);
            if (n.count != 6) {
                error();
                break;
            }
            for (int i = 0; i < 3; ++i) {
                Map.cell.Lengths(i + 1) = n.reals(i + 1);
                Map.cell.Angles(i + 1) = n.reals(i + 4);
            }
        } else if (key == "f000") {
            // At most two numbers and no word among them (a comment after "!" aside), as the
            // calculator takes them.
            const Numbers n(w.lower);
            std::string values = w.lower.substr(0, w.lower.find('!')), word;
            int words = 0;
            for (quarnel::Cut_First_Word(values, nullptr, &word); !word.empty();
                 quarnel::Cut_First_Word(values, nullptr, &word))
                ++words;
            if (n.count > 2 || n.count < words) {
                error();
                break;
            }
            if (n.count == 0) job.F000 = 0.0f;
            if (n.count == 1 || n.count == 2) job.F000 = n.reals(1);
            if (n.count == 2) job.Scale_Factor = n.reals(2);
        } else if (key == "spgr") {
            // The symbol whole, a run of blanks as one: cut at 12 characters, F m -3 with a run
            // of blanks before its m was read as F m -3, another group.
            job.Spgr_Symbol = Upper(Padded_Whole(quarnel::Single_Blanks(w.lower), 20));
        } else if (key == "atom") {
            std::string label = w.Next();
            label = label.substr(0, std::min<std::size_t>(4, label.size()));
            if (Numbers(label).count >= 1) {
                error();
                break;
            }
            const Numbers n(w.lower);
            if (n.count < 3) {
                error();
                break;
            }
            if (atoms.size() < static_cast<std::size_t>(Max_Input_Atoms)) {
                quarnel::Atom_Record a;
                quarnel::Init_Atom_Site(a);
                a.Label = label;
                quarnel::Extract_Chem_Symbol(label, a.Chem_Symbol);
                a.Active = true;
                for (int i = 0; i < 3; ++i) a.Position(i + 1) = n.reals(i + 1);
                a.Occ = n.count == 4 ? n.reals(4) : 0.0f;
                atoms.push_back(a);
            }
        } else if (key == "four") {
            const std::string kind = Key4(w.Next());
            if (kind == "fobs")
                job.Map_Kind = 1;
            else if (kind == "fcal")
                job.Map_Kind = 2;
            else if (kind == "diff")
                job.Map_Kind = 3;
            else if (kind == "aabb" || kind == "user")
                job.Map_Kind = 6;
            else if (kind == "patt") {
                const std::string sq = Key4(w.Next());
                if (sq == "fosq")
                    job.Map_Kind = 4;
                else if (sq == "fcsq")
                    job.Map_Kind = 5;
                else {
                    error();
                    break;
                }
            } else {
                // A kind the calculator does not know stops its run; shown, the job would keep
                // another kind than its file gives.
                error();
                break;
            }
        } else if (key == "tran") {
            if (Key4(w.Next()) == "matr") {
                const Numbers n(w.lower);
                bool ok = true;
                if (n.count == 9) {
                    for (int i = 0; i < 9; ++i) job.Transform_Matrix[i / 3][i % 3] = n.reals(i + 1);
                } else if (n.count == 3) {
                    for (int c = 0; c < 3; ++c) job.Transform_Matrix[0][c] = n.reals(c + 1);
                    ok = matrix_row(1) && matrix_row(2);
                } else if (n.count == 0) {
                    ok = matrix_row(0) && matrix_row(1) && matrix_row(2);
                } else {
                    ok = false;
                }
                if (!ok) {
                    error();
                    break;
                }
            }
        } else if (key == "refl") {
            const std::string sub = Key4(w.Next());
            const Numbers n(w.lower);
            if (sub == "sran") {
                if (n.count != 2) {
                    error();
                    break;
                }
                job.S_Min = std::min(n.reals(1), n.reals(2));
                job.S_Max = std::max(n.reals(1), n.reals(2));
            } else if (sub == "smax" || sub == "smin" || sub == "sigm") {
                if (n.count != 1) {
                    error();
                    break;
                }
                (sub == "smax"   ? job.S_Max
                 : sub == "smin" ? job.S_Min
                                 : job.Sigma_Cut) = n.reals(1);
            } else {
                error();
                break;
            }
        } else if (key == "grid") {
            const Numbers n(w.lower);
            // A grid is a whole number of divisions: 1.5 would be taken for 1.
            bool whole = n.count == 3;
            for (int i = 1; i <= n.count && whole; ++i)
                whole = n.reals(i) == static_cast<float>(n.integers(i));
            if (!whole) {
                error();
                break;
            }
            for (int i = 0; i < 3; ++i) job.Grid_Points[i] = n.integers(i + 1);
        } else if (key == "form") {
            quarnel::Array<std::string, 1> words(15);
            int count = 0;
            quarnel::Split_Into_Words(w.lower, words, count);
            if (count <= 0) {
                error();
                break;
            }
            job.Column_Positions = {};
            for (int j = 1; j <= count; ++j) {
                const std::string head = Padded(words(j), 2);
                for (std::size_t c = 0; c < Column_Codes.size(); ++c)
                    if (head == Column_Codes[c]) job.Column_Positions[c] = j;
            }
        } else if (key == "file") {
            const std::string sub = Key4(w.Next());
            std::string name;
            if (sub == "bin ") {
                job.Binary_Output = true;
                w.Next(&name);
                if (!name.empty()) {
                    p.Binary_Map_File = name;
                    if (quarnel::frontend::File_Extension(name).empty())
                        p.Binary_Map_File += ".bin";
                }
            } else if (sub == "fou ") {
                w.Next(&name);
                p.Reflection_File = name;
            } else if (sub == "atom") {
                w.Next(&name);
                p.Atom_File = name;
            } else {
                error();
                break;
            }
        } else if (key == "scan") {
            const Numbers n(w.lower);
            if (n.count != 1 || n.reals(1) != static_cast<float>(n.integers(1))) {
                error();
                break;
            }
            job.Peaks_Number = n.integers(1);
            job.Peaks_Active = true;
        } else if (key == "list") {
            const std::string sub = Key4(w.Next());
            if (sub == "atom") {
                job.List_Option = job.List_Option <= 1 ? 1 : 3;
            } else if (sub == "dist") {
                job.List_Option = (job.List_Option == 0 || job.List_Option == 2) ? 2 : 3;
                const Numbers n(w.lower);
                if (n.count == 2) {
                    job.Dist_Min = std::min(n.reals(1), n.reals(2));
                    job.Dist_Max = job.Angle_Dist_Max = std::max(n.reals(1), n.reals(2));
                } else if (n.count == 3) {
                    job.Dist_Min = std::min(n.reals(1), n.reals(2));
                    job.Dist_Max = std::max(n.reals(1), n.reals(2));
                    job.Angle_Dist_Max = n.reals(3);
                } else if (n.count != 0) {
                    error();
                    break;
                }
            } else {
                error();
                break;
            }
        } else if (key == "end ") {
            stop = true;
        } else {
            // The calculator stops at a directive it does not know: shown, the job would hold
            // what a misspelt directive was meant to give as its default.
            error();
            break;
        }
    }
    // A text of another kind gives no directive: taken, it would show the defaults as a job.
    if (!directive && !p.Error_Flag) {
        p.Error_Flag = true;
        quarnel::Report_Error("The file " + std::string(quarnel::Trimmed_Both(p.Input_File)) +
                              " holds no directive of the calculator's input (Title, Cell, "
                              "Spgr, Atom, Fourier, ...)");
    }
    if (!atoms.empty()) {
        quarnel::Allocate_Atom_List(static_cast<int>(atoms.size()), job.Input_Atoms);
        job.Input_Atoms.Atom_Count = static_cast<int>(atoms.size());
        for (std::size_t i = 0; i < atoms.size(); ++i)
            job.Input_Atoms.Atoms(static_cast<int>(i) + 1) = atoms[i];
    }
}

}  // namespace densmap
