// absentia's input: the keyword file, the reflection files in their four layouts and the CIF
// look-ups.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <string_view>

#include "checker_job.h"
#include "frontend/console_io.h"
#include "frontend/keyword_values.h"
#include "frontend/text_bytes.h"
#include "messages/messages.h"
#include "messages/messages_window.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"
#include "numerics/widened_records.h"

namespace absentia {

namespace rt = quarnel::runtime;
using quarnel::Trimmed;

namespace {

// The line from column `first` (from 1) on.
std::string from_column(std::string_view line, std::size_t first) {
    return line.size() < first ? std::string() : std::string(line.substr(first - 1));
}

std::string without_directory(const std::string& name) {
    const std::size_t p = name.find_last_of("/\\");
    return p == std::string::npos ? name : name.substr(p + 1);
}

std::string unquoted(std::string value) {
    value = std::string(quarnel::Trimmed_Both(value, " \t"));
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'')
        value = value.substr(1, value.size() - 2);
    return value;
}

}  // namespace

bool Read_Text_Lines(const std::string& file_name, std::vector<std::string>& lines) {
    lines.clear();
    const int u = rt::First_Free_Unit();
    rt::Open_Options o;
    o.status = rt::File_Status::Old;
    o.action = rt::File_Action::Read;
    if (u < 0 || rt::Open_Unit(u, file_name, o) != rt::IO_OK) return false;
    std::string line;
    int status = 0;
    while ((status = rt::Read_Line(u, line)) == rt::IO_OK) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    rt::Close_Unit(u);
    return status == rt::IO_End;
}

void Set_Checker_Defaults() {
    Checker_Job = Checker_Job_Record{};
}

bool Read_Checker_Keywords(const std::string& file_name) {
    std::vector<std::string> lines;
    if (!Read_Text_Lines(file_name, lines)) {
        quarnel::Report_Error("Error opening the file: " + std::string(Trimmed(file_name)));
        return false;
    }
    Checker_Job_Record job = Checker_Job;
    const std::string file(Trimmed(file_name));
    // A binary file whose bytes happen to spell a keyword would give a job of its garbage.
    for (std::size_t n = 0; n < lines.size(); ++n)
        if (const auto byte = quarnel::frontend::First_Binary_Byte(lines[n])) {
            quarnel::Report_Error(quarnel::frontend::Binary_File_Text(
                file, {static_cast<int>(n) + 1, byte->column, byte->code}));
            return false;
        }
    // A tab, a form feed, a vertical tab or a no-break space stands where a blank was meant:
    // SYST<tab>M is the monoclinic system, and a name or a title after a tab does not begin with
    // it. A line that holds a carriage return within it refuses the file with its place.
    for (std::size_t n = 0; n < lines.size(); ++n)
        if (const std::string fault =
                quarnel::frontend::Blank_Separators(lines[n], file, static_cast<int>(n) + 1);
            !fault.empty()) {
            quarnel::Report_Error(fault.substr(4));
            return false;
        }
    // The lines of no key (a misspelt one left its value at the default), named once the job is
    // read.
    std::string unread;
    auto at_line = [&](std::size_t n) {
        return " (the file " + file + ", line " + std::to_string(n + 1) + ")";
    };
    // A file with no line of the job's keys is not a job: taking it would show the defaults as
    // if they had been read.
    bool keyed = false;
    std::size_t system_line = 0;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::string& line = lines[n];
        const std::string key = quarnel::Upper_Case(line.substr(0, 4));
        auto bad_value = [&]() {
            quarnel::Report_Error("Unreadable value of " + key + " in the file " +
                                  std::string(Trimmed(file_name)) + ", line " +
                                  std::to_string(n + 1) + ": " + std::string(Trimmed(line)));
            return false;
        };
        auto first_letter = [&]() {
            const std::string v(quarnel::Trimmed_Both(from_column(line, 5)));
            return v.empty() ? ' ' : quarnel::Upper_Case(v.substr(0, 1))[0];
        };
        auto one_real = [&](float& x) {
            float v = 0.0f;
            if (quarnel::frontend::Read_Whole_List(from_column(line, 5), v) != rt::IO_OK)
                return false;
            x = v;
            return true;
        };
        static constexpr std::string_view keys[] = {"TITL", "FILE", "SYST", "CENT", "THRE",
                                                    "NSIG", "HKL_", "LAMB", "WAVE", "CELL",
                                                    "POWD", "ANGM", "DFWH"};
        if (std::find(std::begin(keys), std::end(keys), key) != std::end(keys))
            keyed = true;
        else if (const std::string_view t = quarnel::Trimmed_Both(line);
                 !t.empty() && t[0] != '!' && t[0] != '#')
            unread += (unread.empty() ? "" : "\n") +
                      quarnel::frontend::Unread_Line_Text(file, static_cast<int>(n) + 1,
                                                          quarnel::frontend::First_Word(line))
                          .substr(4);
        if (key == "TITL") {
            job.Title = quarnel::Fixed_Text(quarnel::Trimmed_Both(from_column(line, 6)), 80);
        } else if (key == "FILE") {
            job.Reflection_File =
                without_directory(std::string(quarnel::Trimmed_Both(from_column(line, 6))));
        } else if (key == "SYST") {
            job.Crystal_System = first_letter();
            system_line = n;
        } else if (key == "CENT") {
            job.Check_Centred = first_letter() == 'N' ? 'N' : 'Y';
        } else if (key == "THRE") {
            if (!one_real(job.Threshold)) return bad_value();
        } else if (key == "NSIG") {
            if (!one_real(job.N_Sigma)) return bad_value();
        } else if (key == "HKL_") {
            int format = 0;
            if (quarnel::frontend::Read_Whole_List(from_column(line, 6), format) != rt::IO_OK)
                return bad_value();
            job.Format = format;
        } else if (key == "LAMB" || key == "WAVE") {
            if (!one_real(job.Wavelength)) return bad_value();
        } else if (key == "CELL") {
            float c[6];
            if (quarnel::frontend::Read_Whole_List(from_column(line, 5), c[0], c[1], c[2], c[3],
                                                   c[4], c[5]) != rt::IO_OK)
                return bad_value();
            job.Cell = quarnel::Vec3{c[0], c[1], c[2]};
            job.Angles = quarnel::Vec3{c[3], c[4], c[5]};
        } else if (key == "POWD") {
            job.Powder = true;
        } else if (key == "ANGM") {
            if (!one_real(job.Max_Angle)) return bad_value();
        } else if (key == "DFWH") {
            if (!one_real(job.FWHM_Factor)) return bad_value();
        }
    }
    if (!keyed) {
        quarnel::Report_Error(
            "The file " + file + " holds no line of a job (TITL, FILE, SYST, CELL, ...)" +
            (lines.empty()
                 ? std::string(": it is empty")
                 : "; its line 1 reads: " + std::string(Trimmed(lines[0].substr(0, 80)))));
        return false;
    }
    if (!unread.empty()) quarnel::Report_Warning(unread);
    if (job.Crystal_System == ' ') {
        quarnel::Show_Warning_Box("Crystallographic system was undefined!" + at_line(system_line));
        return false;
    }
    job.Crystal_System = quarnel::Upper_Case(std::string(1, job.Crystal_System))[0];
    if (Crystal_System_Letters.find(job.Crystal_System) == std::string_view::npos) {
        quarnel::Show_Warning_Box(std::string("Illegal crystal system: ") + job.Crystal_System +
                                  at_line(system_line));
        return false;
    }
    if (job.Check_Centred == ' ') job.Check_Centred = 'Y';
    job.Check_Centred = quarnel::Upper_Case(std::string(1, job.Check_Centred))[0];
    if (job.Check_Centred != 'Y' && job.Check_Centred != 'N') job.Check_Centred = 'Y';
    job.Reflection_File = without_directory(job.Reflection_File);
    Checker_Job = job;
    return true;
}

void Create_Checker_Reflections(Checker_Reflections_Record& t, int capacity) {
    t = Checker_Reflections_Record{};
    t.Capacity = capacity;
    t.Hkl = quarnel::Array<quarnel::IVec3, 1>(capacity);
    t.Intensity = quarnel::Array<float, 1>(capacity);
    t.Sigma = quarnel::Array<float, 1>(capacity);
    t.Two_Theta = quarnel::Array<float, 1>(capacity);
    t.FWHM = quarnel::Array<float, 1>(capacity);
    t.Good = quarnel::Array<int, 1>(capacity);
}

int Locate_CIF_Reflections(const std::vector<std::string>& lines, bool& cosines) {
    cosines = false;
    std::size_t n = 0;
    while (n < lines.size() && !lines[n].substr(0, 128).starts_with("_refln_F_squared_sigma")) ++n;
    if (n == lines.size()) return static_cast<int>(n);
    ++n;
    while (n < lines.size() && lines[n].starts_with("_")) {
        const std::string item(Trimmed(std::string_view(lines[n]).substr(0, 128)));
        if (item == "_refln_nonius_diffracted_cos_cstar" ||
            item == "_nonius_refln_diffracted_cos_cstar")
            cosines = true;
        ++n;
    }
    return static_cast<int>(n);
}

void Get_CIF_Value(const std::vector<std::string>& lines, std::string_view key, std::string& value,
                   int* line_number) {
    const std::string k = quarnel::Lower_Case(Trimmed(key));
    if (k != "wave" && k != "symmetry") return;
    const std::string item =
        k == "wave" ? "_diffrn_radiation_wavelength" : "_symmetry_cell_setting";
    value.clear();
    if (line_number) *line_number = 0;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::string line(quarnel::Trimmed_Both(lines[n], " \t"));
        // The item's whole name: _diffrn_radiation_wavelength_id is another item.
        if (!line.starts_with(item) ||
            (line.size() > item.size() && line[item.size()] != ' ' && line[item.size()] != '\t'))
            continue;
        std::string v = unquoted(line.substr(item.size()));
        if (v.empty() || v.front() == '?') v.clear();
        if (line_number && !v.empty()) *line_number = static_cast<int>(n) + 1;
        if (v.empty() && k == "wave" && n + 1 < lines.size()) {
            // A loop that lists the wavelength item, then its identifier, then the data line.
            const std::string next =
                quarnel::Lower_Case(quarnel::Trimmed_Both(lines[n + 1].substr(0, 64)));
            if (next.starts_with("_diffrn_radiation_wavelength_id") && n + 2 < lines.size()) {
                std::string data(quarnel::Trimmed_Both(lines[n + 2]));
                if (!data.empty() && data.front() == '\'') {
                    const std::size_t end = data.find('\'', 1);
                    v = data.substr(1, end == std::string::npos ? std::string::npos : end - 1);
                } else {
                    v = data.substr(0, data.find_first_of(" \t"));
                }
                if (line_number && !v.empty()) *line_number = static_cast<int>(n) + 3;
            }
        }
        value = v;
        return;
    }
}

void Get_CIF_Item(const std::vector<std::string>& lines, std::string_view key, std::string& value,
                  bool& found) {
    found = false;
    const std::string_view k = Trimmed(key);
    for (const std::string& raw : lines) {
        const std::string line(quarnel::Trimmed_Both(raw));
        if (!line.starts_with(k)) continue;
        std::string v = unquoted(line.substr(k.size()));
        if (v.empty() || v.front() == '?') return;
        value = v;
        found = true;
        return;
    }
}

namespace {

// The first blank-separated word of the line that holds a decimal comma: one comma between two
// digits and no decimal point (50,5). Read in free format it would be two numbers, 50 and 5,
// and the values after it shifted by one; empty when the line holds none. Commas that part
// values (1,2,3, 50.5, 2 or 1,2,3,50,2) are no decimal commas.
std::string Decimal_Comma_Word(std::string_view line) {
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
        const std::size_t end = std::min(line.find_first_of(" \t", at), line.size());
        const std::string_view word = line.substr(at, end - at);
        at = end;
        const std::size_t comma = word.find(',');
        if (comma == std::string_view::npos || comma == 0 || comma + 1 >= word.size() ||
            word.find(',', comma + 1) != std::string_view::npos ||
            word.find('.') != std::string_view::npos)
            continue;
        const auto digit = [&word](std::size_t i) {
            return std::isdigit(static_cast<unsigned char>(word[i])) != 0;
        };
        if (digit(comma - 1) && digit(comma + 1)) return std::string(word);
    }
    return {};
}

std::string Decimal_Comma_Text(std::string_view word) {
    return "the word " + std::string(word) + " holds a decimal comma, which reads as two numbers";
}

}  // namespace

bool Read_Checker_Reflections(const std::vector<std::string>& lines, bool powder, int format,
                              const std::string& file_name, float max_angle, float fwhm_factor,
                              Checker_Reflections_Record& t, std::string& title) {
    t.Count = 0;
    t.Imax = 0.0f;
    // Read as reflections, a binary file gives none, or some of its garbage.
    for (std::size_t n = 0; n < lines.size(); ++n)
        if (const auto byte = quarnel::frontend::First_Binary_Byte(lines[n])) {
            quarnel::Report_Error(quarnel::frontend::Binary_File_Text(
                Trimmed(file_name), {static_cast<int>(n) + 1, byte->column, byte->code}));
            return false;
        }
    // A line that begins as a reflection does (with a number) but cannot be read whole in its
    // layout is refused with its place: ending the list there would drop it and every
    // reflection after it without a word.
    auto unreadable = [&](std::size_t n, std::string_view why = {}) {
        quarnel::Report_Error("The line cannot be read as a reflection (the file " +
                              std::string(Trimmed(file_name)) + ", line " + std::to_string(n + 1) +
                              ": " + std::string(Trimmed(lines[n])) + ")" +
                              (why.empty() ? std::string() : ": " + std::string(why)));
        return false;
    };
    auto begins_as_reflection = [&](std::size_t n) {
        const std::string first =
            std::string(quarnel::Trimmed_Left(lines[n]))
                .substr(0, std::string(quarnel::Trimmed_Left(lines[n])).find_first_of(" ,"));
        return quarnel::frontend::Begins_As_Number(first);
    };
    auto store = [&](const quarnel::IVec3& h, float i, float s, float tth, float fw) {
        const int n = ++t.Count;
        t.Hkl(n) = h;
        t.Intensity(n) = i;
        t.Sigma(n) = s;
        t.Two_Theta(n) = tth;
        t.FWHM(n) = fw;
    };
    if (powder) {
        if (!lines.empty()) title = quarnel::Fixed_Text(lines[0], 80);
        int m = 0;
        const std::string name(Trimmed(file_name));
        const std::string line_2 =
            lines.size() < 2 ? std::string() : std::string(Trimmed(lines[1]));
        if (lines.size() < 2 || rt::Read_List(lines[1], m) != rt::IO_OK) {
            quarnel::Report_Error(
                "Error reading the number of reflections in file " + name +
                (lines.size() < 2 ? ": it ends at line 1" : ", line 2: " + line_2));
            return false;
        }
        if (m < 5) {
            quarnel::Report_Error("The number of reflections read " +
                                  rt::Format_Text_Whole("(i2)", m) + " is too low! (the file " +
                                  name + ", line 2: " + line_2 + ")");
            return false;
        }
        for (int i = 1; i <= m && t.Count < t.Capacity; ++i) {
            const std::size_t n = std::size_t(i) + 1;
            if (n >= lines.size()) break;
            int h = 0, k = 0, l = 0, unused = 0;
            float inten = 0, sig = 0, tth = 0, fw = 0;
            // Read in free format: the numbers after the eight values are passed over.
            // A negative value that filled its field stands against the digits before it.
            if (rt::Read_List(quarnel::Signs_Parted(lines[n]), h, k, l, unused, inten, sig, tth,
                              fw) != rt::IO_OK ||
                !std::isfinite(inten) || !std::isfinite(sig) || !std::isfinite(tth) ||
                !std::isfinite(fw))
                return unreadable(n);
            if (const std::string word = Decimal_Comma_Word(lines[n]); !word.empty())
                return unreadable(n, Decimal_Comma_Text(word));
            t.Imax = std::max(t.Imax, inten);
            if (tth > max_angle + fwhm_factor * fw) break;
            store(quarnel::IVec3{h, k, l}, inten, sig, tth, fw);
        }
        return true;
    }
    if (format == 0 || format == 1) {
        for (std::size_t n = 0; n < lines.size(); ++n) {
            const std::string& line = lines[n];
            if (t.Count >= t.Capacity) break;
            int h = 0, k = 0, l = 0;
            float inten = 0, sig = 0;
            if (format == 0) {
                // A record whose values a writer moved past their fields is read by its numbers.
                std::string record = line, wide = "(3i4,2f8.2)";
                std::size_t width = 0;
                quarnel::Realigned_Record(line, "(3i4,2f8.2)", record, wide, width);
                if (rt::Read_Formatted(record, wide, h, k, l, inten, sig) != rt::IO_OK ||
                    !std::isfinite(inten) || !std::isfinite(sig)) {
                    if (begins_as_reflection(n)) return unreadable(n);
                    break;
                }
            } else {
                if (Trimmed(line).empty()) continue;
                // Read in free format: what follows the five values (a batch number, as many
                // reflection files write) is passed over.
                if (rt::Read_List(quarnel::Signs_Parted(line), h, k, l, inten, sig) !=
                        rt::IO_OK ||
                    !std::isfinite(inten) || !std::isfinite(sig)) {
                    if (begins_as_reflection(n)) return unreadable(n);
                    break;
                }
                if (const std::string word = Decimal_Comma_Word(line); !word.empty())
                    return unreadable(n, Decimal_Comma_Text(word));
            }
            store(quarnel::IVec3{h, k, l}, inten, sig, 0.0f, 0.0f);
            t.Imax = std::max(t.Imax, inten);
        }
        return true;
    }
    bool cosines = false;
    std::size_t n = static_cast<std::size_t>(Locate_CIF_Reflections(lines, cosines));
    // The loop's data names: one that holds a character no data name holds (a byte-order mark
    // or a line separator glued to it) is no name the layout can be told by, and a cosine
    // column missed would read each reflection's second line as a reflection.
    for (std::size_t m = n; m > 0 && lines[m - 1].starts_with("_"); --m) {
        const std::string_view line = lines[m - 1];
        const std::string_view name =
            line.substr(0, std::min(line.find_first_of(" \t"), line.size()));
        for (std::size_t i = 0; i < name.size(); ++i)
            if (const unsigned char u = static_cast<unsigned char>(name[i]);
                u >= 0x7F || u < 0x20) {
                static constexpr char hex[] = "0123456789ABCDEF";
                quarnel::Report_Error(
                    std::string("The data name holds a character that no data name holds (the "
                                "byte 0x") +
                    hex[u >> 4] + hex[u & 15] + " at column " + std::to_string(i + 1) +
                    "; the file " + std::string(Trimmed(file_name)) + ", line " +
                    std::to_string(m) + ": " + std::string(Trimmed(line)) + ")");
                return false;
            }
    }
    const char* layout = cosines ? "(i4,2i5,2f9.5)" : "(i4,2i5,2f9.2)";
    while (n < lines.size() && t.Count < t.Capacity) {
        int h = 0, k = 0, l = 0;
        float inten = 0, sig = 0;
        if (rt::Read_Formatted(lines[n], layout, h, k, l, inten, sig) != rt::IO_OK ||
            !std::isfinite(inten) || !std::isfinite(sig)) {
            if (begins_as_reflection(n)) return unreadable(n);
            break;
        }
        ++n;
        if (h == 0 && k == 0 && l == 0) break;
        if (cosines) {
            t.Imax = std::max(t.Imax, inten);
            if (n >= lines.size()) break;
            ++n;
        }
        store(quarnel::IVec3{h, k, l}, inten, sig, 0.0f, 0.0f);
        t.Imax = std::max(t.Imax, inten);
    }
    return true;
}

}  // namespace absentia
