#include "profiles/tvsk_irf_file.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string_view>

#include "base/tvsk_numbers.h"
#include "base/tvsk_shell.h"
#include "frontend/keyword_values.h"
#include "frontend/program_options.h"
#include "messages/messages_window.h"
#include "numerics/array.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"
#include "numerics/strings_numbers.h"
#include "numerics/strings_words.h"

namespace tervisk {

namespace rt = quarnel::runtime;

IRF_Record& IRF_Data() {
    static IRF_Record r;
    return r;
}

namespace {

// The next line, its tabs, form feeds, vertical tabs and no-break spaces as blanks; `fault`
// tells of a NUL or a carriage return within it, which no line of the file holds.
bool Next_Line(std::FILE* f, std::string& line, quarnel::Line_Fault& fault) {
    line.clear();
    int c = 0;
    bool any = false;
    while ((c = std::fgetc(f)) != EOF) {
        any = true;
        if (c == '\n') break;
        line.push_back(static_cast<char>(c));
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    fault = quarnel::Blank_Line_Separators(line);
    return any;
}

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The rest of the line from a column (1-based).
std::string From(const std::string& line, int column) {
    return static_cast<int>(line.size()) >= column ? line.substr(static_cast<std::size_t>(column - 1)) : std::string();
}

template <std::size_t N>
bool Read_Reals(const std::string& text, std::array<float, N>& out, std::size_t count) {
    std::array<float, N> v = out;
    int status = rt::IO_OK;
    switch (count) {
        case 1: status = rt::Read_List(text, v[0]); break;
        case 2: status = rt::Read_List(text, v[0], v[1]); break;
        case 3: status = rt::Read_List(text, v[0], v[1], v[2]); break;
        default: status = rt::Read_List(text, v[0], v[1], v[2], v[3]); break;
    }
    if (status != rt::IO_OK) return false;
    for (std::size_t i = 0; i < count; ++i)
        if (!std::isfinite(v[i])) return false;
    out = v;
    return true;
}

// Whether the values of a keyword line are read whole: no word among them that begins as a
// number does (a digit, a sign, a point) but is none (1e, 0x10, 1,5) or is not finite, and, where
// the free-format reader takes its items, no number after them (a decimal comma reads as two).
// A line of words where the numbers stand is no number at all: its keyword is not found.
bool Values_Read_Whole(const std::string& text, std::size_t count) {
    std::string rest = text, word;
    for (quarnel::Cut_First_Word(rest, nullptr, &word); !word.empty() && word[0] != '!';
         quarnel::Cut_First_Word(rest, nullptr, &word))
        if (quarnel::Not_Finite_Number(word) || (quarnel::frontend::Begins_As_Number(word) &&
                                                 !quarnel::Is_Number(word, {.D_Exponent = true})))
            return false;
    std::vector<float> v(count);
    return rt::Read_List(text, v) != rt::IO_OK ||
           quarnel::frontend::Read_Whole_List(text, v) == rt::IO_OK;
}

// The numbers of a line of bare numbers, blank-separated, as far as they go: a word that does
// not begin as a number ends them (a count the tables do not take); false, with that word, at
// one that begins as a number but is none read whole (0x10, 1e, 1,5).
bool Bare_Numbers(const std::string& text, std::vector<float>& values, std::string& damaged) {
    values.clear();
    for (const std::string& w : Blank_Words(text)) {
        float v = 0.0f;
        if (quarnel::Read_Number(w, v)) {
            values.push_back(v);
            continue;
        }
        if (!quarnel::frontend::Begins_As_Number(w) && !quarnel::Not_Finite_Number(w)) return true;
        damaged = w;
        return false;
    }
    return true;
}

std::string First_Word(const std::string& text) {
    const std::string t(quarnel::Trimmed_Left(text));
    const std::size_t e = t.find(' ');
    return e == std::string::npos ? t : t.substr(0, e);
}

}  // namespace

void Load_IRF_File(const std::string& name, int& error) {
    IRF_Record& r = IRF_Data();
    r = IRF_Record{};
    error = 0;
    const std::string path = quarnel::frontend::Job_File(name, {".irf"});
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!f) {
        Show_Error("Error when opening the IRF File: " + path);
        error = 1;
        return;
    }
    std::string line;
    quarnel::Line_Fault fault = quarnel::Line_Fault::None;
    // A line that holds what no text holds refuses the file with its place.
    const auto refuse_line = [&](int number) {
        Show_Error(quarnel::Line_Fault_Text(path, number, fault).substr(4));
        r = IRF_Record{};
        error = 1;
    };
    if (!Next_Line(f.get(), line, fault)) {
        Show_Error("Error reading IRF File: " + path);
        error = 1;
        return;
    }
    if (fault != quarnel::Line_Fault::None) return refuse_line(1);
    // A file saved with a byte-order mark reads as without it, as the engine reads it; the
    // blanks after the title are none of it.
    quarnel::runtime::Drop_Byte_Order_Mark(line);
    r.Title = std::string(quarnel::Trimmed_Both(line)).substr(0, 150);
    const auto refuse = [&](const std::string& word, int number, const std::string& text) {
        Show_Error("The number " + word + " cannot be read whole in the IRF File " + path +
                   ", line " + std::to_string(number) + ": " +
                   std::string(quarnel::Trimmed_Both(text)));
        // A failed reading leaves the record as the start of a reading makes it.
        r = IRF_Record{};
        error = 1;
    };
    if (const std::size_t at = r.Title.find("ireso"); at != std::string::npos) {
        std::string rest = r.Title.substr(at);
        quarnel::Cut_First_Word(rest);
        // One number after the word, an integer read whole.
        std::vector<float> v;
        std::string damaged;
        if (!Bare_Numbers(rest, v, damaged)) return refuse(damaged, 1, line);
        const std::vector<std::string> words = Blank_Words(rest);
        if (v.size() == 1 && !quarnel::Read_Number(words.front(), r.IRESO))
            return refuse(words.front(), 1, line);
    }
    int number = 1;
    while (Next_Line(f.get(), line, fault)) {
        ++number;
        if (fault != quarnel::Line_Fault::None) return refuse_line(number);
        line = std::string(quarnel::Trimmed_Left(line));
        if (line.empty() || line[0] == '!' || line[0] == '#') continue;
        // A value written against its keyword (WAVE1.5406) is read as if a blank parted them,
        // as the engine reads it from the column after the keyword.
        static const char* const keywords[] = {"JOBT",  "PROF",  "THRG",  "TOFRG", "WAVE",  "CTHM",
                                               "RKK",   "ASYM",  "TWOTH", "D2TOT", "SIGMA", "GAMMA",
                                               "ALFBE", "ALFBT", "D2TOF", "GEOM"};
        quarnel::Part_Glued_Keyword(line, keywords);
        std::string key = Upper(line.substr(0, std::min<std::size_t>(5, line.size())));
        if (const std::size_t b = key.find(' '); b != std::string::npos) key = key.substr(0, b);
        // The keywords of numbers and how many each holds, the column its values start in (D2TOF
        // holds two, of which the file's ireso may take one).
        static const struct {
            const char* key;
            int column;
            std::size_t count;
        } numeric[] = {{"PROF", 5, 4},  {"THRG", 5, 3},  {"TOFRG", 6, 3}, {"WAVE", 5, 3},
                       {"CTHM", 5, 1},  {"RKK", 4, 1},   {"ASYM", 5, 2},  {"TWOTH", 6, 1},
                       {"D2TOT", 6, 4}, {"SIGMA", 6, 3}, {"GAMMA", 6, 3}, {"ALFBE", 6, 4},
                       {"ALFBT", 6, 4}, {"D2TOF", 6, 2}};
        for (const auto& k : numeric)
            if (key == k.key && !Values_Read_Whole(From(line, k.column), k.count)) {
                Show_Error("A value of " + key + " cannot be read whole in the IRF File " + path +
                           ", line " + std::to_string(number) + ": " + line);
                r = IRF_Record{};
                error = 1;
                return;
            }
        auto flag = [&r](IRF_Flag k, bool ok) {
            if (ok) r.Found[k] = 1;
        };
        if (key == "JOBT") {
            const std::string w = Upper(First_Word(From(line, 5)).substr(0, 4));
            const std::string w4 = w + std::string(4 - std::min<std::size_t>(4, w.size()), ' ');
            bool matched = true;
            if (w4.substr(0, 3) == "XR ") r.Job_Type = 1;
            else if (w4.substr(0, 3) == "XRC") r.Job_Type = 2;
            else if (w4 == "NEUT") r.Job_Type = 3;
            else if (w4 == "NEUC") r.Job_Type = 4;
            else if (w4.substr(0, 4) == "TOF ") r.Job_Type = 5;
            else if (w4 == "TOFC") r.Job_Type = 6;
            else matched = false;
            flag(IRF_JOBT, matched || r.Job_Type != 0);
        } else if (key == "PROF") {
            int code = 0;
            float a = 0, b = 0, c = 0;
            const bool ok = rt::Read_List(From(line, 5), code, a, b, c) == rt::IO_OK &&
                            std::isfinite(a) && std::isfinite(b) && std::isfinite(c);
            if (ok) r.Prof_Code = code, r.Prof_Params = {a, b, c};
            flag(IRF_PROF, ok);
        } else if (key == "THRG") {
            flag(IRF_THRG, Read_Reals(From(line, 5), r.Range, 3));
        } else if (key == "TOFRG") {
            flag(IRF_TOFRG, Read_Reals(From(line, 6), r.Range, 3));
        } else if (key == "WAVE") {
            flag(IRF_WAVE, Read_Reals(From(line, 5), r.Wave, 3));
        } else if (key == "GEOM") {
            const std::string w = Upper(First_Word(From(line, 5)).substr(0, 4));
            if (!w.empty()) {
                if (w == "BRAG") r.Geom_Code = 1;
                else if (w == "DEBY") r.Geom_Code = 2;
                else if (w == "SYNC") r.Geom_Code = 3;
                else if (w.rfind("DSP", 0) == 0) r.Geom_Code = 4;
                else if (w == "TRMB") r.Geom_Code = 5;
                else if (w == "TRMF") r.Geom_Code = 6;
                const int col = r.Geom_Code == 4 ? 10 : 11;
                if (r.Geom_Code >= 3 && r.Geom_Code <= 5) {
                    std::array<float, 1> v{r.Geom_Value};
                    if (Read_Reals(From(line, col), v, 1)) r.Geom_Value = v[0];
                }
                r.Found[IRF_GEOM] = 1;
            }
        } else if (key == "CTHM") {
            std::array<float, 1> v{};
            if (Read_Reals(From(line, 5), v, 1)) r.Cthm = v[0], r.Found[IRF_CTHM] = 1;
        } else if (key == "RKK") {
            std::array<float, 1> v{};
            if (Read_Reals(From(line, 4), v, 1)) r.Rkk = v[0], r.Found[IRF_RKK] = 1;
        } else if (key == "ASYM") {
            flag(IRF_ASYM, Read_Reals(From(line, 5), r.Asym, 2));
        } else if (key == "D2TOF") {
            flag(IRF_D2TOF, Read_Reals(From(line, 6), r.D2tof, r.IRESO == 6 ? 2 : 1));
        } else if (key == "TWOTH") {
            std::array<float, 1> v{};
            if (Read_Reals(From(line, 6), v, 1)) r.Twoth = v[0], r.Found[IRF_TWOTH] = 1;
        } else if (key == "D2TOT") {
            flag(IRF_D2TOT, Read_Reals(From(line, 6), r.D2tot, 4));
        } else if (key == "SIGMA") {
            flag(IRF_SIGMA, Read_Reals(From(line, 6), r.Sigma, 3));
        } else if (key == "GAMMA") {
            flag(IRF_GAMMA, Read_Reals(From(line, 6), r.Gamma, 3));
        } else if (key == "ALFBE") {
            flag(IRF_ALFBE, Read_Reals(From(line, 6), r.Alfbe, 4));
        } else if (key == "ALFBT") {
            flag(IRF_ALFBT, Read_Reals(From(line, 6), r.Alfbt, 4));
        } else {
            // A line of bare numbers, each read whole; one written wrong is refused with its
            // line, as a keyword's are.
            std::vector<float> v;
            std::string damaged;
            if (!Bare_Numbers(line, v, damaged)) return refuse(damaged, number, line);
            // A line that begins with a word that is no keyword of a resolution file (a
            // misspelt one) gives nothing, and is named; the engine's keywords that the fitting
            // takes nothing from are its reader's.
            static constexpr std::string_view engine_keys[] = {
                "ENRG", "S2ENRG", "LIST_SHIFT", "LISTSIGGAM", "LISTALFBET",
                "NPROF", "ZD2TOF", "ZD2TOT",    "PSD",        "END"};
            const std::string word = First_Word(line);
            if (v.empty() && std::find(std::begin(engine_keys), std::end(engine_keys),
                                       Upper(word)) == std::end(engine_keys))
                quarnel::Report_Warning(
                    quarnel::frontend::Unread_Line_Text(path, number, word).substr(4));
            const std::size_t n = v.size();
            if (n == 1) {
                // The integer of the number, its digits before the point.
                r.Single_Value = static_cast<int>(v[0]);
            } else if (n == 3 && r.Three_Count < 60) {
                for (std::size_t i = 0; i < 3; ++i)
                    r.Three_Table[static_cast<std::size_t>(r.Three_Count)][i] = v[i];
                ++r.Three_Count;
            } else if (n == 6) {
                // Rows beyond the table's two are counted but not kept.
                if (r.Six_Count < 2)
                    for (std::size_t i = 0; i < 6; ++i)
                        r.Six_Table[static_cast<std::size_t>(r.Six_Count)][i] = v[i];
                ++r.Six_Count;
                r.Found[IRF_SIX] = 1;
            }
        }
    }
}

}  // namespace tervisk
