// The input file of lucerno and the files it names: reflections, intensity points,
// electron-diffraction planes and diffractometer angles; the structure factors of the
// reflections.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <numeric>
#include <vector>

#include "crystal/reflection_generation.h"
#include "formats/formats_core.h"
#include "formats/formats_loader.h"
#include "formats/formats_qkf.h"
#include "frontend/console_io.h"
#include "frontend/keyword_values.h"
#include "frontend/text_bytes.h"
#include "lucerno_proc.h"
#include "messages/messages.h"
#include "numerics/fixed_text.h"
#include "numerics/math_core.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"
#include "numerics/strings_files.h"
#include "numerics/strings_numbers.h"
#include "numerics/strings_words.h"
#include "sfactors/structure_factors.h"

namespace lucerno {

namespace rt = quarnel::runtime;
using quarnel::Trimmed;

namespace {

// Sets the error flag and reports the message, once.
bool Fail(std::string_view message) {
    Input.Error = true;
    if (!message.empty()) {
        Write_Listing(std::string(" => ") + std::string(message));
        quarnel::Report_Error(message);
    }
    return Input.Error;
}

// The numbers of a line, read with the library's number reader.
struct Numbers {
    Array<float, 1> reals{Array<float, 1>(20)};
    Array<int, 1> integers{Array<int, 1>(20)};
    int count = 0;
};

// The refusal of the first word of a line that begins as a number does (a digit, a sign, a
// point) but is no number read whole, or one single precision cannot hold (1e, 0x10, 1,5, NaN):
// the number reader would end the line's numbers there and leave the rest unread. Empty when
// every such word is a number. `place` names the line ("line 7 of job.qkf").
// With `all_numbers` (a keyword line whose words after the keyword are all numbers), a word that
// is no number is refused too.
std::string Damaged_Number(std::string_view line, const std::string& place,
                           bool all_numbers = false) {
    std::string rest(line.substr(0, line.find('!'))), word;
    if (all_numbers) quarnel::Cut_First_Word(rest);
    for (quarnel::Cut_First_Word(rest, nullptr, &word); !word.empty();
         quarnel::Cut_First_Word(rest, nullptr, &word)) {
        const quarnel::Number_Reading r = quarnel::Read_Number(word, quarnel::Getnum_Grammar);
        if (r.Verdict == quarnel::Number_Verdict::Not_Finite ||
            (r.Verdict != quarnel::Number_Verdict::Number &&
             (all_numbers || quarnel::frontend::Begins_As_Number(word))))
            return quarnel::Number_Word_Refusal_Text(word, r.Verdict, place, line);
    }
    return {};
}

// False, with the refusal reported, when a line of the file holds a damaged number.
bool Lines_Read_Whole(const Array<std::string, 1>& lines, int n, const std::string& file) {
    for (int i = 1; i <= n; ++i)
        if (const std::string why =
                Damaged_Number(lines(i), "line " + std::to_string(i) + " of " + file);
            !why.empty())
            return !Fail(why);
    return true;
}

Numbers Read_Numbers(std::string_view line) {
    Numbers n;
    quarnel::GETNUM(line, n.reals, n.integers, n.count);
    return n;
}

// The values after the first line, from the top, that holds the keyword.
Numbers Keyword_Values(const Array<std::string, 1>& lines, int n, std::string_view key,
                       int* hit = nullptr, int from = 1) {
    Numbers v;
    int start = from;
    quarnel::Find_Keyword_Values(lines, start, n, key, v.reals, v.integers, v.count);
    if (hit) *hit = start;
    return v;
}

std::string Keyword_Text(const Array<std::string, 1>& lines, int n, std::string_view key) {
    std::string text;
    int start = 1;
    quarnel::Find_Keyword_Text(lines, start, n, key, text);
    return std::string(quarnel::Trimmed_Both(text));
}

// The number of the first line, from `from` on, that holds the keyword; 0 when none does.
int Keyword_Line(const Array<std::string, 1>& lines, int n, std::string_view key, int from = 1) {
    std::string text;
    int start = from;
    quarnel::Find_Keyword_Text(lines, start, n, key, text);
    return !text.empty() || start != from ? start : 0;
}

// "file <name>, line <n>" (the line where known).
std::string Place(const std::string& file, int line) {
    return "file " + file + (line > 0 ? ", line " + std::to_string(line) : std::string());
}

// A message with the place it concerns.
std::string Located(std::string_view message, const std::string& file, int line) {
    const std::string place = Place(file, line);
    const bool sentence = !message.empty() && (message.back() == '!' || message.back() == '.');
    return std::string(message) + (sentence ? " (" + place + ")" : ", " + place);
}

// The lines of a side file (whole, without trailing blanks), with the messages of a missing or
// empty file;
// `named_at` says where the input file names it.
// A file of bytes no text holds: said with its place, where its garbage would be read as lines.
bool Binary_File(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    const auto byte = quarnel::frontend::First_Binary_Byte(text);
    if (byte) Fail(quarnel::frontend::Binary_File_Text(name, *byte));
    return byte.has_value();
}

bool Side_File_Lines(const std::string& name, std::string_view missing_text,
                     const std::string& named_at, Array<std::string, 1>& lines, int& n) {
    if (!rt::File_Exists(name)) {
        Fail(std::string(missing_text) + " (" + name + ", named in the " + named_at + ")");
        return false;
    }
    if (Binary_File(name)) return false;
    quarnel::Count_File_Lines(name, n);
    if (n == 0) {
        Fail("No lines could be read for " + name);
        return false;
    }
    lines = Array<std::string, 1>(n);
    quarnel::Read_File_Lines(name, n, lines);
    // A tab, a form feed, a vertical tab or a no-break space stands where a blank was meant:
    // 1<tab>0<tab>0 is a reflection's indices. A line that holds a NUL or a carriage return
    // within it refuses the file with its place.
    for (int i = 1; i <= n; ++i) {
        if (const std::string fault = quarnel::frontend::Blank_Separators(lines(i), name, i);
            !fault.empty()) {
            Fail(fault.substr(4));
            return false;
        }
        lines(i) = std::string(quarnel::Trimmed(lines(i)));
    }
    return true;
}

// The keywords of the input file that lucerno reads itself, besides the structure's.
constexpr std::string_view Input_Keywords[] = {
    "TITLE",  "CELL",   "D_MIN",  "DMIN",   "WAVE", "LAMBDA",    "DETSAMP",
    "DIFGEOM", "HKLFIL", "REFFIL", "ELDFIL", "ANGFIL", "LAUE", "RADIATION"};

// Names in the listing each line of the input file that neither the structure reader nor a
// keyword of lucerno takes (a misspelt keyword would leave its default in force without a
// word), and a structure keyword read from another line in its place; the detector's block
// runs to the end of the file, its lines its own.
void Name_Unread_Lines(const Array<std::string, 1>& lines, int n, const std::string& file) {
    const auto structure = quarnel::QKF_Line_Readings(lines, n);
    for (int i = 1; i <= n; ++i) {
        const std::string_view text = quarnel::Trimmed_Both(lines(i));
        if (text.empty() || text[0] == '!' || text[0] == '#') continue;
        const std::string word = quarnel::frontend::First_Word(lines(i));
        const std::string upper = quarnel::Upper_Case(word);
        if (upper == "PSD_DATA") return;
        if (std::find(std::begin(Input_Keywords), std::end(Input_Keywords), upper) !=
            std::end(Input_Keywords))
            continue;
        const quarnel::QKF_Line_Reading& reading = structure[std::size_t(i - 1)];
        if (reading.read_from > 0)
            Write_Listing(quarnel::frontend::Read_Elsewhere_Text(file, i, word, reading.read_from));
        else if (!reading.taken)
            Write_Listing(quarnel::frontend::Unread_Line_Text(file, i, word));
    }
}

constexpr const char* Reflection_Missing = "Reflection file not found. Please check it!";

void Read_Psd_Block(const Array<std::string, 1>& lines, int n) {
    auto prepared = [](const std::string& line) {
        return std::string(quarnel::Trimmed(quarnel::Lower_Case(quarnel::Trimmed_Left(line))));
    };
    int i = 1;
    for (; i <= n; ++i) {
        const std::string s = prepared(lines(i));
        if (s.empty() || s[0] == '!' || s[0] == '#') continue;
        if (s == "psd_data") break;
    }
    if (i > n) return;
    Detector_Description& d = Input.Detector;
    d = Detector_Description{"J26", 0.0f, 0.0f, 764.0f, 0.0f, 2.5f, 1.5625f, 640, 256, 3};
    for (++i; i <= n; ++i) {
        const std::string s = prepared(lines(i));
        if (s.empty() || s[0] == '!' || s[0] == '#') continue;
        const std::string as_read(quarnel::Trimmed_Left(lines(i)));
        const std::string columns = as_read.size() > 12 ? as_read.substr(12) : std::string();
        // A damaged value is a read error, which restores the defaults; the listing says so.
        const auto unread = [&](const char* what) {
            Write_Listing(std::string(" => Error reading ") + what + ", line-> " +
                          std::string(Trimmed(as_read)) + " (line " + std::to_string(i) +
                          "): the default values are kept");
        };
        if (s.starts_with("name_inst")) {
            d.Name = quarnel::Fixed_Text(
                std::string(quarnel::Trimmed_Left(as_read.size() > 9 ? as_read.substr(9) : "")),
                12);
        } else if (s.starts_with("nh_nv_pixels")) {
            if (!quarnel::frontend::Damaged_List_Value(columns).empty() ||
                quarnel::frontend::Read_Whole_List(columns, d.Pixels_H, d.Pixels_V) != rt::IO_OK) {
                unread("nh_nv_pixels");
                d.Pixels_H = 640;
                d.Pixels_V = 256;
            }
        } else if (s.starts_with("pixel_mm_hv")) {
            if (!quarnel::frontend::Damaged_List_Value(columns).empty() ||
                quarnel::frontend::Read_Whole_List(columns, d.Pixel_H, d.Pixel_V) != rt::IO_OK) {
                unread("pixel_mm_hv");
                d.Pixel_H = 2.5f;
                d.Pixel_V = 1.5625f;
            }
        }
    }
}

// Whether a line of a side file is a note, which holds no record: blank, or beginning with "!"
// or "#".
bool Note_Line(std::string_view line) {
    const std::string_view text = quarnel::Trimmed_Left(line);
    return text.empty() || text[0] == '!' || text[0] == '#';
}

// Returns false on failure (already reported). `five_last` tells whether the file's last
// reflection held five numbers. Every line but a note is a reflection of five or six numbers,
// its indices whole: a line of another count, kept as a record of zeros, would stand in the list
// as a reflection 0 0 0, and an index 1.5 would be read as 1.
bool Read_Reflection_File(const std::string& name, const std::string& named_at, bool& five_last) {
    Array<std::string, 1> lines;
    int n = 0;
    if (!Side_File_Lines(name, Reflection_Missing, named_at, lines, n)) return false;
    if (!Lines_Read_Whole(lines, n, name)) return false;
    std::vector<int> rows;
    for (int i = 1; i <= n; ++i) {
        if (Note_Line(lines(i))) continue;
        const Numbers v = Read_Numbers(lines(i));
        if (v.count != 5 && v.count != 6)
            return !Fail(Located("The reflection line holds " + std::to_string(v.count) +
                                     (v.count == 1 ? " number" : " numbers") +
                                     ", where a reflection has five (h k l |Fobs| sigma) or six "
                                     "(h k l |Fobs| |Fc| sigma): " +
                                     std::string(quarnel::Trimmed_Both(lines(i))),
                                 name, i));
        for (int k = 1; k <= 3; ++k)
            if (v.reals(k) != static_cast<float>(v.integers(k)))
                return !Fail(
                    Located("An index h, k or l of the reflection is not a whole "
                            "number: " +
                                std::string(quarnel::Trimmed_Both(lines(i))),
                            name, i));
        rows.push_back(i);
    }
    auto& list = Input.Reflections;
    quarnel::Allocate_Reflection_List(list, std::max<int>(static_cast<int>(rows.size()), 1));
    list.Count = static_cast<int>(rows.size());
    five_last = false;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const Numbers v = Read_Numbers(lines(rows[r]));
        auto& record = list.Reflections(static_cast<int>(r) + 1);
        five_last = v.count == 5;
        record.Hkl = IVec3{{v.integers(1), v.integers(2), v.integers(3)}};
        record.Fobs = v.reals(4);
        if (v.count == 5) {
            record.Fc = 0.0f;
            record.SFobs = v.reals(5);
        } else {
            record.Fc = v.reals(5);
            record.SFobs = v.reals(6);
        }
        record.Sinthl = quarnel::Calc_Sinthl(record.Hkl, Input.Cells[0]);
    }
    return true;
}

// Structure factors of the reflections read, or of a list generated to d_min.
bool Calculate_Structure_Factors(bool from_file_five) {
    using namespace quarnel;
    const std::string& rad = Input.Radiation;
    Input.SF_Mode = rad.find("neu") != std::string::npos    ? "NUC"
                    : rad.find("elec") != std::string::npos ? "ELE"
                                                            : "XRA";
    const std::string& mode = Input.SF_Mode;
    if (from_file_five && Input.Reflections.Count > 0) {
        if (mode == "XRA")
            Init_SF_Single_HKL(Input.Atoms, mode, Input.Wavelength);
        else
            Init_SF_Single_HKL(Input.Atoms, mode);
        if (StructureFactor_Error)
            return !Fail(std::string(quarnel::Trimmed_Both(StructureFactor_Error_Text)));
        for (int i = 1; i <= Input.Reflections.Count; ++i) {
            auto& r = Input.Reflections.Reflections(i);
            float value = 0.0f;
            Calc_SF_Single_HKL("S", mode, r.Hkl, r.Sinthl * r.Sinthl, Input.Atoms,
                               Input.Space_Group, value);
            if (StructureFactor_Error)
                return !Fail(std::string(quarnel::Trimmed_Both(StructureFactor_Error_Text)));
            r.Fc = value;
        }
        return true;
    }
    // The sphere of d >= d_min is s = sin(theta)/lambda <= 1/(2 d_min).
    int n = 0;
    Gen_Reflection_List_Limits(Input.Cells[0], Input.Space_Group, 0.0001f, 0.5f / Input.D_Min, n,
                               Input.Reflections);
    if (Reflections_Error) return !Fail(std::string(quarnel::Trimmed_Both(Reflections_Error_Text)));
    Input.Reflections.Count = n;
    if (n == 0) return true;
    Init_SF_Tables(Input.Reflections, Input.Atoms, Input.Space_Group, mode);
    if (StructureFactor_Error)
        return !Fail(std::string(quarnel::Trimmed_Both(StructureFactor_Error_Text)));
    Calc_SF_Reflection_List(Input.Atoms, Input.Space_Group, Input.Reflections, mode);
    if (StructureFactor_Error)
        return !Fail(std::string(quarnel::Trimmed_Both(StructureFactor_Error_Text)));
    return true;
}

bool Read_Intensity_Points(const std::string& name, const std::string& named_at) {
    Array<std::string, 1> lines;
    int n = 0;
    if (!Side_File_Lines(name, Reflection_Missing, named_at, lines, n)) return false;
    if (!Lines_Read_Whole(lines, n, name)) return false;
    int valid = 0;
    for (int i = 1; i <= n; ++i) {
        const int count = Read_Numbers(lines(i)).count;
        if (count == 4) {
            ++valid;
        } else if (!Note_Line(lines(i))) {
            // A line of another count is no point; the file goes on without it, and says so.
            Write_Listing(" => " + Located("The line holds " + std::to_string(count) +
                                               (count == 1 ? " number" : " numbers") +
                                               ", where an intensity point has four (three "
                                               "reciprocal coordinates and the intensity), and is "
                                               "passed over: " +
                                               std::string(quarnel::Trimmed_Both(lines(i))),
                                           name, i));
        }
    }
    if (valid == 0) {
        Fail("No valid reflections information could be read for " + name);
        return false;
    }
    Input.Points = Array<Intensity_Point, 1>(valid);
    Input.Point_Count = valid;
    int k = 0;
    for (int i = 1; i <= n; ++i) {
        const Numbers v = Read_Numbers(lines(i));
        if (v.count != 4) continue;
        auto& p = Input.Points(++k).Values;
        p[0] = v.reals(1);
        p[1] = v.reals(2);
        p[2] = v.reals(3);
        p[6] = v.reals(4);
    }
    return true;
}

// `geometry_at` says where the input file gives the geometry (or names the angle file, when it
// gives none).
bool Read_Angle_File(const std::string& name, const std::string& named_at,
                     const std::string& geometry_at) {
    Array<std::string, 1> lines;
    int n = 0;
    if (!Side_File_Lines(name, Reflection_Missing, named_at, lines, n)) return false;
    if (!Lines_Read_Whole(lines, n, name)) return false;
    Input.Angles = Array<Angle_Point, 1>(n);
    Input.Point_Count = n;
    const int g = Input.Geometry;
    if (g < 0 || g > 5) {
        Fail("Diffractometer Geometry not known! (" + geometry_at + ")");
        return false;
    }
    if (g <= 4) {
        struct Layout {
            int count;
            std::array<int, 6> fields;
            const char* error;
        };
        static const Layout layouts[5] = {
            {3, {3, 4, 5}, "Error reading the angles for (bisecting geometry)"},
            {4, {1, 3, 4, 5}, "Error reading the angles for (4C+0D)"},
            {6, {1, 3, 4, 5, 6, 7}, "Error reading the angles for (4C+2D)"},
            {3, {1, 2, 3}, "Error reading the angles for (NB+0D)"},
            {5, {1, 2, 3, 6, 7}, "Error reading the angles for (NB+2D)"},
        };
        const Layout& l = layouts[g];
        for (int i = 1; i <= n; ++i) {
            const Numbers v = Read_Numbers(lines(i));
            if (v.count != l.count || quarnel::Strings_Error) {
                Fail(Located(l.error, name, i));
                return false;
            }
            for (int k = 0; k < l.count; ++k)
                Input.Angles(i).Values[l.fields[k] - 1] = v.reals(k + 1);
        }
    }
    Input.Angles_Loaded = true;
    return true;
}

}  // namespace

void Write_Listing(std::string_view line) {
    rt::Write_Line(rt::Console_Output_Unit, line);
    if (Listing_Hook) Listing_Hook(line);
}

int Nint(double x) {
    return static_cast<int>(std::lround(x));
}

void Reset_Input() {
    Visualiser_Input fresh;
    fresh.Input_File = Input.Input_File;
    Input = std::move(fresh);
    Input.Wavelength = 0.0f;
    Plane_Points = Plane_Point_List{};
    Points_3D = Point_Set{};
    Cell_Axes = {};
    Cell1_Basis_Inverse = Mat3::identity();
    Ranges = Index_Ranges{};
    Drawing_Scale = 0.0f;
}

bool Read_Input_File() {
    using namespace quarnel;
    Input.Error = false;
    Input.Angles_Loaded = false;
    Input.ED_Loaded = false;
    for (const char* line : {"", "-------------------------------------------------",
                             "-----  Output screen of the program lucerno  -----",
                             "-------------------------------------------------", ""})
        Write_Listing(line);
    const std::string name(quarnel::Trimmed_Both(Input.Input_File));
    if (name.empty()) return Fail("");
    if (rt::File_Exists(name) && Binary_File(name)) return Input.Error;

    File_Lines file;
    Load_Crystal_Structure(name, Input.Cells[0], Input.Space_Group, Input.Atoms, "QKF",
                           std::nullopt, nullptr, &file);
    const bool structure_failed = Format_Error;
    const std::string structure_message(quarnel::Trimmed_Both(Format_Error_Text));
    const Array<std::string, 1>& lines = file.Lines;
    const int n = file.Number_Of_Lines;
    // Said before the structure is judged: a misspelt cell or group is the likely reason of a
    // structure the reader cannot build.
    Name_Unread_Lines(lines, n, name);

    // The numbers of the visualiser's keywords are read whole.
    for (int i = 1; i <= n; ++i) {
        const std::string key = quarnel::Upper_Case(
            quarnel::Trimmed_Left(lines(i)).substr(0, quarnel::Trimmed_Left(lines(i)).find(' ')));
        if (key == "CELL" || key == "D_MIN" || key == "DMIN" || key == "WAVE" || key == "LAMBDA" ||
            key == "DETSAMP" || key == "DIFGEOM")
            if (const std::string why = Damaged_Number(
                    lines(i), "line " + std::to_string(i) + " of " + name, key == "CELL");
                !why.empty())
                return Fail(why);
    }
    Input.Cell_Count = 0;
    for (int from = 1; from <= n && Input.Cell_Count < Max_Cells;) {
        int hit = from;
        const Numbers v = Keyword_Values(lines, n, "CELL", &hit, from);
        if (v.count == 0) break;
        if (v.count != 6)
            return Fail(Located("The number of items for defining the Cell Parameters is wrong",
                                name, Keyword_Line(lines, n, "CELL", from)));
        ++Input.Cell_Count;
        if (Input.Cell_Count > 1) {
            Setup_Cell_Metrics(Vec3{{v.reals(1), v.reals(2), v.reals(3)}},
                               Vec3{{v.reals(4), v.reals(5), v.reals(6)}},
                               Input.Cells[Input.Cell_Count - 1]);
            if (Metrics_Error)
                return Fail(Located(quarnel::Trimmed_Both(Metrics_Error_Text), name, hit));
        }
        if (hit >= n) break;
        from = hit + 1;
    }
    if (Input.Cell_Count == 0) Input.Cell_Count = 1;
    // A structure the reader could not take (a missing file, an unknown space group) leaves
    // nothing sound to compute from.
    if (structure_failed) return Fail(structure_message + " (" + name + ")");
    Input.Title = Fixed_Text(Keyword_Text(lines, n, "TITLE"), 80);

    if (quarnel::Trimmed_Both(Input.Space_Group.Laue_Class).empty())
        Input.Laue_Class = Fixed_Text(Keyword_Text(lines, n, "LAUE"), 5);
    Input.Radiation = Fixed_Text(Lower_Case(Keyword_Text(lines, n, "RADIATION")), 10);

    // Where a keyword stands in the input file, for its messages.
    const auto at = [&](std::string_view key) { return Keyword_Line(lines, n, key); };
    Input.D_Min = 1.0f;
    Input.D_Max = 50.0f;
    std::string_view d_key = "D_MIN";
    Numbers v = Keyword_Values(lines, n, d_key);
    if (v.count == 0) v = Keyword_Values(lines, n, d_key = "DMIN");
    if (v.count > 0) Input.D_Min = v.reals(1);
    if (!(Input.D_Min > 0.0f))
        return Fail(Located("The minimum d-spacing (D_MIN) must be positive", name, at(d_key)));
    for (int i = 0; i < 3; ++i) {
        Input.Limits[i] = -1.0f / Input.D_Min;
        Input.Limits[i + 3] = 1.0f / Input.D_Min;
    }

    Input.Wavelength = 1.54056f;
    v = Keyword_Values(lines, n, "WAVE");
    if (v.count > 1) return Fail(Located("Error reading the Wavelength", name, at("WAVE")));
    if (v.count == 1) {
        Input.Wavelength = v.reals(1);
    } else {
        v = Keyword_Values(lines, n, "LAMBDA");
        if (v.count > 0) Input.Wavelength = v.reals(1);
    }

    Read_Psd_Block(lines, n);

    // The side files are named in the input file: "file <name>, line <n>".
    const auto named_at = [&](std::string_view key) { return Place(name, at(key)); };
    const std::string hkl_file = Keyword_Text(lines, n, "HKLFIL");
    bool five_last = false;
    if (!hkl_file.empty() && !Read_Reflection_File(hkl_file, named_at("HKLFIL"), five_last))
        return Input.Error;

    if (Input.Atoms.Atom_Count > 0 && !Calculate_Structure_Factors(five_last && !hkl_file.empty()))
        return Input.Error;

    const std::string point_file = Keyword_Text(lines, n, "REFFIL");
    if (!point_file.empty() && !Read_Intensity_Points(point_file, named_at("REFFIL")))
        return Input.Error;

    Input.Detector_Distance = 0.0f;
    v = Keyword_Values(lines, n, "DETSAMP");
    if (v.count > 1)
        return Fail(
            Located("Error reading the Distance between Detector and Sample", name, at("DETSAMP")));
    if (v.count == 1) Input.Detector_Distance = v.reals(1);
    Input.Geometry = -1;
    v = Keyword_Values(lines, n, "DIFGEOM");
    // The geometry is a code, a whole number.
    if (v.count > 1 || (v.count == 1 && v.reals(1) != static_cast<float>(v.integers(1))))
        return Fail(Located("Error reading the Diffractometer Geometry", name, at("DIFGEOM")));
    if (v.count == 1) Input.Geometry = v.integers(1);

    const std::string ed_file = Keyword_Text(lines, n, "ELDFIL");
    if (!ed_file.empty()) {
        if (!rt::File_Exists(ed_file))
            return Fail("Electron diffraction file not found. Please check it! (" + ed_file +
                        ", named in the " + named_at("ELDFIL") + ")");
        rt::Open_Options options;
        options.status = rt::File_Status::Old;
        options.action = rt::File_Action::Read;
        if (rt::Open_Unit(ED_Unit, ed_file, options) != rt::IO_OK)
            return Fail("The file " + ed_file + " cannot be opened (named in the " +
                        named_at("ELDFIL") + ")");
        Read_Input_ED(ED_Unit);
        rt::Close_Unit(ED_Unit);
        if (Input.Error) return Input.Error;
        Write_Listing(" => List of processed Electron Diffraction reciprocal experimental planes");
        Write_Listing("   u1-Module    u2-Module (u1^u2)Angle    Ref.Angle    Cent.Type");
        for (int i = 1; i <= Input.Plane_Count; ++i) {
            const ED_Plane& p = Input.Planes(i);
            Write_Listing(rt::Format_Text_Whole("(4f13.4,tr10,a)", p.U1_Length, p.U2_Length,
                                                p.Angle, p.Reference_Angle, p.Centring_Letter));
        }
        Input.ED_Loaded = true;
        Input.Geometry = 5;
    }

    const std::string angle_file = Keyword_Text(lines, n, "ANGFIL");
    if (!angle_file.empty() &&
        !Read_Angle_File(angle_file, named_at("ANGFIL"),
                         at("DIFGEOM") > 0
                             ? named_at("DIFGEOM")
                             : Place(name, 0) + ": no DIFGEOM line for the angle file"))
        return Input.Error;
    return Input.Error;
}

// ---------------------------------------------------------------------------------------------
// The electron-diffraction plane file

namespace {

// One plane line; false when it does not read as a plane. `place` names the file and line for
// the listing.
bool Read_Plane_Line(const std::string& line, int number, float& running_reference, ED_Plane& plane,
                     const std::string& place) {
    const auto bang = line.find('!');
    const std::string numbers = bang == std::string::npos ? line : line.substr(0, bang);
    plane.Name = bang == std::string::npos
                     ? rt::Format_Text("(a,i3)", " Input plane number: ", number)
                     : quarnel::Fixed_Text(line.substr(bang + 1), 80);
    // A damaged number makes no plane: read in part, 1+5 would be a length of 100000. The line
    // ends the block, as a line that cannot be read does, and the listing names it.
    if (const std::string word = quarnel::frontend::Damaged_List_Value(numbers); !word.empty()) {
        Write_Listing(" => The plane line holds " + word + ", which is not a number, line-> " +
                      std::string(Trimmed(line)) + place);
        return false;
    }
    float u1 = 0.0f, u2 = 0.0f, angle = 0.0f, reference = 0.0f;
    std::string letter;
    if (rt::Read_List(numbers, u1, u2, angle, reference, letter) == rt::IO_OK) {
        running_reference = reference;
    } else if (u1 = u2 = angle = reference = 0.0f, letter = "P";
               rt::Read_List(numbers, u1, u2, angle, reference) == rt::IO_OK) {
        running_reference = reference;
    } else {
        running_reference += 10.0f;
        reference = running_reference;
        u1 = u2 = angle = 0.0f;
        if (rt::Read_List(numbers, u1, u2, angle) != rt::IO_OK) return false;
    }
    letter = letter.empty() ? std::string("P") : letter.substr(0, 1);
    plane.Reference_Angle = reference;
    plane.Selected = true;
    if (letter == "C" || letter == "c") {
        plane.U1_Length = 2.0f * u1;
        plane.U2_Length = std::sqrt(u1 * u1 + u2 * u2);
        plane.Angle = static_cast<float>(std::atan2(u2, u1) * quarnel::Rad_To_Deg);
        plane.Centring_Letter = "P";
    } else if (letter == "L" || letter == "l") {
        plane.U1_Length = 2.0f * u1;
        plane.U2_Length = u2;
        plane.Angle = angle;
        plane.Centring_Letter = "P";
    } else {
        // Planes of any other letter keep the lengths as written, taken as primitive; the
        // letter stays so that the listing shows it.
        plane.U1_Length = u1;
        plane.U2_Length = u2;
        plane.Angle = angle;
        plane.Centring_Letter = letter;
        if (letter != "P" && letter != "p")
            Write_Listing(" => Unknown centring letter " + letter + " of plane " +
                          std::to_string(number) + ": its lengths are taken as primitive" + place);
    }
    return true;
}

}  // namespace

namespace {

// A setting's value read whole: one number of the grammar (the list reader would take 1,5 for 1
// and 1+5 for 100000), nothing after it but words.
template <class T>
bool Whole_Value(const std::string& value, T& x) {
    T v = x;
    if (!quarnel::frontend::Damaged_List_Value(value).empty() ||
        quarnel::frontend::Read_Whole_List(value, v) != rt::IO_OK)
        return false;
    x = v;
    return true;
}

}  // namespace

void Read_Input_ED(int unit) {
    ED_Settings& s = ED_Setting;
    // A new file starts from an empty plane list; the settings keep their values.
    Input.Plane_Count = 0;
    Input.Planes = Array<ED_Plane, 1>(Max_ED_Planes);
    // The messages name the file and the line they concern.
    const std::string file = rt::Unit_File_Name(unit);
    int number = 0;
    const auto place = [&] { return " (" + Place(file, number) + ")"; };
    std::string raw;
    // A tab, a form feed, a vertical tab or a no-break space stands where a blank was meant:
    // camera_constant<tab>2 is the setting and its value. A line that holds a NUL or a carriage
    // return within it refuses the file with its place.
    const auto next = [&] {
        if (rt::Read_Line(unit, raw) != rt::IO_OK) return false;
        ++number;
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        if (const std::string fault = quarnel::frontend::Blank_Separators(raw, file, number);
            !fault.empty()) {
            Fail(fault.substr(4));
            return false;
        }
        return true;
    };
    bool ended = false;
    // The line of each plane read, by its number, for the messages of the checks after the
    // reading.
    std::vector<std::pair<int, std::string>> plane_lines;
    while (!ended && next()) {
        // The line whole: a setting or a plane cut at a fixed width would be read in part. A
        // value written against its setting (camera_constant2.0) is read as if a blank parted
        // them.
        static constexpr std::string_view settings[] = {
            "max_unindexed", "camera_constant", "angular_tolerance", "reciprocal_length_tolerance"};
        quarnel::Part_Glued_Keyword(raw, settings);
        const std::string line = raw;
        const std::string t = quarnel::Lower_Case(quarnel::Trimmed_Left(line));
        if (Trimmed(t).empty() || t[0] == '!' || t[0] == '#') continue;
        const auto blank = t.find(' ');
        const std::string key = t.substr(0, blank);
        const std::string value = blank == std::string::npos ? std::string() : t.substr(blank);
        auto bad = [&](const char* what) {
            Write_Listing(std::string(" => Error reading ") + what + ", line-> " +
                          std::string(Trimmed(line)) + place());
        };
        if (key == "max_unindexed") {
            if (!Whole_Value(value, s.Max_Unindexed)) {
                bad("max_unindexed");
                s.Max_Unindexed = 0;
            }
        } else if (key == "camera_constant") {
            // A scale of the lengths: one of 0 or below leaves no plane a length.
            if (!Whole_Value(value, s.Camera_Constant) || !(s.Camera_Constant > 0.0f) ||
                !std::isfinite(s.Camera_Constant)) {
                bad("camera_constant");
                s.Camera_Constant = 1.0f;
            }
        } else if (key == "angular_tolerance") {
            if (!Whole_Value(value, s.Angular_Tolerance)) {
                bad("angular_tolerance");
                s.Angular_Tolerance = 3.0f;
            }
        } else if (key == "reciprocal_length_tolerance") {
            if (!Whole_Value(value, s.Reciprocal_Length_Tolerance)) {
                bad("reciprocal_length_tolerance");
                s.Reciprocal_Length_Tolerance = 0.002f;
            }
        } else if (key == "end_reciprocal_bases") {
            ended = true;
        } else if (key != "reciprocal_bases") {
            // A line of no setting (a misspelt one) gives nothing, and is named.
            Write_Listing(quarnel::frontend::Unread_Line_Text(
                file, number, quarnel::frontend::First_Word(line)));
        } else {
            Input.Plane_Count = 0;
            plane_lines.clear();
            float running = -10.0f;
            while (true) {
                if (!next()) {
                    ended = true;
                    break;
                }
                const std::string plane_line = raw;
                const int plane_number = Input.Plane_Count + 1;
                ED_Plane plane;
                if (!Read_Plane_Line(plane_line, plane_number, running, plane, place())) break;
                // A length of zero spans no lattice (and would be divided by later).
                if (!(plane.U1_Length > 0.0f) || !(plane.U2_Length > 0.0f)) {
                    Write_Listing(
                        " => Plane with a reciprocal length that is not positive "
                        "refused, line-> " +
                        std::string(Trimmed(plane_line)) + place());
                    continue;
                }
                Input.Planes(plane_number) = plane;
                Input.Plane_Count = plane_number;
                plane_lines.push_back({number, std::string(Trimmed(plane_line))});
                if (Input.Plane_Count == Max_ED_Planes) break;
            }
        }
    }
    // The lengths scaled; a plane whose lengths or angles are no finite numbers, or which spans
    // more spots within the input's d_min than the view may hold, is refused as the planes of
    // no length are, its line named.
    int n = 0;
    for (int i = 1; i <= Input.Plane_Count; ++i) {
        ED_Plane p = Input.Planes(i);
        p.U1_Length *= s.Camera_Constant;
        p.U2_Length *= s.Camera_Constant;
        const std::pair<int, std::string>& line = plane_lines[std::size_t(i - 1)];
        const auto refused = [&](const std::string& why) {
            Write_Listing(" => Plane " + why + " refused, line-> " + line.second + " (" +
                          Place(file, line.first) + ")");
        };
        if (!std::isfinite(p.U1_Length) || !std::isfinite(p.U2_Length) || !std::isfinite(p.Angle) ||
            !std::isfinite(p.Reference_Angle)) {
            refused("with a length or an angle that is no finite number");
            continue;
        }
        if (Input.D_Min > 0.0f && ED_Plane_Spots(p, Input.D_Min) > Max_Plane_Spots) {
            refused("spanning more than " + std::to_string(int(Max_Plane_Spots)) +
                    " spots within d_min");
            continue;
        }
        Input.Planes(++n) = p;
    }
    Input.Plane_Count = n;
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 1);
    std::sort(order.begin(), order.end(),
              [](int a, int b) { return Input.Planes(a).U1_Length < Input.Planes(b).U1_Length; });
    int run = n > 0 ? 1 : 0;
    while (run < n && std::abs(Input.Planes(order[run]).U1_Length -
                               Input.Planes(order[run - 1]).U1_Length) < 1.0e-5f)
        ++run;
    std::sort(order.begin(), order.begin() + run,
              [](int a, int b) { return Input.Planes(a).U2_Length < Input.Planes(b).U2_Length; });
    Array<ED_Plane, 1> sorted(Max_ED_Planes);
    for (int i = 1; i <= n; ++i) {
        sorted(i) = Input.Planes(order[i - 1]);
        sorted(i).Selected = true;
    }
    Input.Planes = std::move(sorted);
}

}  // namespace lucerno
