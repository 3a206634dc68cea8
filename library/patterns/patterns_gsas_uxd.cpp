// Readers of GSAS bank files and of Socabim UXD files.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"
#include "numerics/strings_words.h"
#include "patterns/diffraction_patterns.h"
#include "patterns/patterns_detail.h"

namespace quarnel {

namespace pd = patterns_detail;
namespace pn = pattern_numbers;

namespace patterns_detail {

bool Read_Whole_Number(std::string_view text, float& value) {
    const std::string_view word = Trimmed_Both(text, " \t\r");
    if (word.empty()) return false;
    float v = 0.0f;
    if (!pn::Item_Real(word, v) || !std::isfinite(v)) {
        pn::Keep_Refused(word, false);
        return false;
    }
    value = v;
    return true;
}

bool Read_Fixed_Field(std::string_view line, std::size_t start, std::size_t width, float& value,
                      int implied) {
    // A field beyond the end of the line reads as blank, that is 0.
    const std::string_view field =
        start < line.size() ? line.substr(start, std::min(width, line.size() - start)) : "";
    if (Trimmed_Both(field, " \t\r").empty()) {
        value = 0.0f;
        return true;
    }
    if (!Read_Whole_Number(field, value)) return false;
    // Digits without a decimal point or an exponent carry the field's implied decimals.
    if (implied > 0 && field.find_first_of(".eEdD") == std::string_view::npos)
        value /= std::pow(10.0f, static_cast<float>(implied));
    return true;
}

}  // namespace patterns_detail

// ---------------------------------------------------------------------------------------------
// GSAS.

namespace {

constexpr std::string_view Bank_Not_Found = " => Error in the input GSAS-file: BANK not found!";

struct Bank_Line {
    int items = 0;
    std::int32_t ibank = 0, nchan = 0, nrec = 0;
    std::string bintyp;
    std::array<float, 4> coeffs{};
    std::string dattyp = "STD";
};

// The items of columns 5 on, read to the end of the line: an item cut at column 80, the end of
// the format's record, would read as another value (a step of 0.25 as 0.2), and a data type
// past it would leave STD. With strict header values an item is a run of non-blank characters
// and the items that place the points (2, 5, 6) must be numbers; otherwise the words of the
// line are read in free format, one that does not read being 0.
bool Split_Bank_Line(Pattern_Reading& r, std::string_view line, Bank_Line& b) {
    // The numbers of the items present are read whole: a word or a damaged number there is no
    // BANK line of the format.
    auto integer = [&](std::string_view word, std::int32_t& v) {
        return pn::Item_Int(word, v) || pd::Fail_Refused(r, pn::Refused_As(word, true));
    };
    auto real = [&](std::string_view word, float& v) {
        return pn::Item_Real(word, v) || pd::Fail_Refused(r, pn::Refused_As(word, false));
    };
    if (!r.for_refinement) {
        Array<std::string, 1> words(12);
        int count = 0;
        const bool saved = Strings_Error;
        Split_Into_Words(pd::Columns(line, 5, line.size()), words, count);
        Strings_Error = saved;
        auto word = [&](int k) {
            return k <= std::min(count, 12) ? std::string_view(words(k)) : "";
        };
        for (const auto& [k, v] : {std::pair{1, &b.ibank}, {2, &b.nchan}, {3, &b.nrec}})
            if (!word(k).empty() && !integer(word(k), *v)) return false;
        b.bintyp = std::string(word(4).substr(0, std::min<std::size_t>(word(4).size(), 8)));
        for (int k = 0; k < 4; ++k)
            if (!word(5 + k).empty() && !real(word(5 + k), b.coeffs[static_cast<std::size_t>(k)]))
                return false;
        if (count >= 9)
            b.dattyp = std::string(word(9).substr(0, std::min<std::size_t>(word(9).size(), 8)));
        b.items = count;
        return true;
    }
    std::string_view rest = line.size() > 4 ? line.substr(4) : std::string_view{};
    std::array<std::string_view, 9> item{};
    while (!rest.empty()) {
        std::size_t i = 0;
        while (i < rest.size() && (rest[i] == ' ' || rest[i] == '\t' || rest[i] == '\r')) ++i;
        if (i == rest.size()) break;
        std::size_t j = i;
        while (j < rest.size() && rest[j] != ' ' && rest[j] != '\t' && rest[j] != '\r') ++j;
        if (b.items < 9) item[static_cast<std::size_t>(b.items)] = rest.substr(i, j - i);
        ++b.items;
        rest.remove_prefix(j);
    }
    const int used = std::min(b.items, 9);
    auto at = [&](int k) { return item[static_cast<std::size_t>(k - 1)]; };
    // Items the listing alone uses may be absent; those that place the points may not.
    if (used < 2)
        return pd::Fail_At(r, {.fault = Pattern_Fault::Bank_Item_Not_Integer, .count = 2});
    for (const auto& [k, v] : {std::pair{1, &b.ibank}, {2, &b.nchan}, {3, &b.nrec}})
        if (k <= used && !integer(at(k), *v)) return false;
    if (used >= 4) b.bintyp = std::string(at(4).substr(0, 8));
    for (int k = 5; k <= 8; ++k) {
        if (k > used) {
            if (k <= 6)
                return pd::Fail_At(r, {.fault = Pattern_Fault::Bank_Item_Not_Number, .count = k});
            continue;
        }
        if (!real(at(k), b.coeffs[static_cast<std::size_t>(k - 5)])) return false;
    }
    if (used >= 9) b.dattyp = std::string(at(9).substr(0, 8));
    return true;
}

// The BANK line of the bank: the line the reading continues at, else the first BANK line of the
// heading (every heading line listed), then the BANK line of the bank wanted.
bool Find_Bank_Line(Pattern_Reading& r, std::string& line, Bank_Line& b) {
    const int wanted = r.bank_wanted;
    if (r.continued) {
        // The previous bank's data end where this bank's BANK line stands.
        if (pd::Read_Line(r, line) != runtime::IO_OK || !pn::Begins(line, "BANK"))
            return pd::Fail_At(r, Pattern_Fault::No_Bank_Line, Bank_Not_Found);
        return Split_Bank_Line(r, line, b);
    }
    pd::List(r, "");
    pd::List(r, " => Heading of GSAS file:");
    // The BANK line is looked for through the whole heading: files of time-of-flight
    // instruments carry long comment headings before it.
    bool found = false;
    for (int n = 1; !found && pd::Read_Line(r, line) == runtime::IO_OK; ++n) {
        if (n == 1)
            Set_Text(r.pattern->title, line.substr(0, std::min<std::size_t>(line.size(), 80)),
                     Pattern_Title_Length);
        pd::List(r, "    " + std::string(Trimmed(line)));
        found = pn::Begins(line, "BANK");
    }
    if (!found) return pd::Fail_At(r, Pattern_Fault::No_Bank_Line, Bank_Not_Found);
    if (!Split_Bank_Line(r, line, b)) return false;
    while (wanted > 0 && b.ibank != wanted) {
        bool next = false;
        while (pd::Read_Line(r, line) == runtime::IO_OK)
            if (pn::Begins(line, "BANK")) {
                next = true;
                break;
            }
        if (!next)
            return pd::Fail_At(r, {.fault = Pattern_Fault::Bank_Not_Found, .count = wanted},
                               " Error in Intensity file, BANK number: " +
                                   runtime::Format_Text("(i2)", wanted) + " not found!");
        b = Bank_Line{};
        if (!Split_Bank_Line(r, line, b)) return false;
    }
    return true;
}

// The line of the record that ended the data early (the last line, at the end of the file).
int failed_record_line = 0;
// Whether the data ended at a record holding a value past column 80 (its failure set).
bool failed_beyond = false;

// Groups of the data records; a record that fails is stepped back over, so that a following
// bank starts at it. Every record's fields end at column 80: a value that runs on past it, or
// stands beyond it, is one the fields would lose, and fails the record (a following BANK line
// is no record of the bank).
template <class Parse>
int Read_Bank_Records(Pattern_Reading& r, int count, int per_record, Parse&& parse) {
    failed_beyond = false;
    const auto within = [&](std::string_view line, int g, int i) {
        if (g == 0 && line.size() > 80 && !pn::Begins(line, "BANK") &&
            !pd::Check_Beyond_Columns(r, line, 80)) {
            failed_beyond = true;
            return false;
        }
        return parse(line, g, i);
    };
    const int read = pd::Read_Record_Groups(r, count, per_record, within);
    if (read < count) {
        failed_record_line = r.line;
        pd::Backspace_Line(r);
    }
    return read;
}

// Records that go on past the NCHAN points of the BANK line are not part of the bank: writers
// of the format are known to leave a record more than they count. They are passed over up to
// the next BANK line (which a following reading takes) or the end of the file, with one
// warning naming the first of them and how many there are.
void Pass_Over_Records_Beyond(Pattern_Reading& r, int nchan) {
    std::string line;
    int extra = 0, first_extra = 0, status = runtime::IO_OK;
    while ((status = pd::Read_Line(r, line)) == runtime::IO_OK) {
        if (pn::Begins(line, "BANK")) break;
        if (Trimmed(line).empty()) continue;
        if (++extra == 1) first_extra = r.line;
    }
    if (status == runtime::IO_OK) pd::Backspace_Line(r);
    if (extra == 0) return;
    pd::Warn(r, {.notice = Pattern_Notice::Records_Beyond_Bank,
                 .line = first_extra,
                 .count = extra,
                 .expected = nchan});
}

// Data that end before NCHAN points would leave the remaining points undefined: with whole
// blocks they fail, else those points keep their zeros. A record whose field holds a damaged
// number is refused: only text (a next BANK line) ends the data.
bool Require_All_Points(Pattern_Reading& r, int read, int nchan) {
    if (failed_beyond) return false;
    if (read < nchan && pd::Refused_In_Record(failed_record_line))
        return pd::Fail_Refused(r, pn::Last_Refused, failed_record_line);
    if (read < nchan && r.for_refinement)
        return pd::Fail_At(
            r, {.fault = Pattern_Fault::Bank_Records_Short, .read = read, .count = nchan},
            pd::Instr_Text, failed_record_line);
    Pass_Over_Records_Beyond(r, nchan);
    return true;
}

// A binning the data type is not read with.
bool Refuse_Bintyp(Pattern_Reading& r, const Bank_Line& b, std::string_view text) {
    return pd::Fail_At(
        r, {.fault = Pattern_Fault::Binning_Not_Read, .word = b.bintyp, .text = b.dattyp}, text);
}

void Fill_Grid(Pattern_Reading& r, int npts) {
    const Diffraction_Pattern& p = *r.pattern;
    const float xmin = p.xmin, step = p.step;
    for (int i = 1; i <= npts; ++i) r.columns.x(i) = xmin + static_cast<float>(i - 1) * step;
}

bool Read_STD(Pattern_Reading& r, const Bank_Line& b, float fac) {
    Diffraction_Pattern& p = *r.pattern;
    const bool refining = r.for_refinement;
    Pattern_Columns& c = r.columns;
    p.constant_step = true;
    if (!Same_Text(b.bintyp, "CONST"))
        return Refuse_Bintyp(r, b, " => Only BINTYP=CONST is allowed for STD data");
    const int npts = p.npts;
    p.xmin = b.coeffs[0] / fac;
    p.step = b.coeffs[1] / fac;
    p.xmax = p.xmin + static_cast<float>(npts - 1) * p.step;
    std::vector<std::int32_t> counters(refining ? 0 : static_cast<std::size_t>(npts), 1);
    int read = 0;
    if (!r.time_of_flight) {
        // One parser a rule set: the fields of a million points are read without a choice each.
        if (refining)
            read = Read_Bank_Records(r, npts, 10, [&](std::string_view line, int g, int i) {
                return pn::Field_Int(line, 8 * g + 1, 2, c.counters(i)) &&
                       pn::Field_Real(line, 8 * g + 3, 6, 0, c.y(i));
            });
        else
            read = Read_Bank_Records(r, npts, 10, [&](std::string_view line, int g, int i) {
                const std::size_t k = 8 * static_cast<std::size_t>(g);
                return pn::Field_Int(line, 8 * g + 1, 2,
                                     counters[static_cast<std::size_t>(i - 1)]) &&
                       pd::Read_Fixed_Field(line, k + 2, 6, c.y(i));
            });
        // Counters of the points the records do not hold are 0.
        if (!refining) std::fill(counters.begin() + read, counters.end(), 0);
    } else {
        read = Read_Bank_Records(r, npts, 10, [&](std::string_view line, int g, int i) {
            return pd::Field(r, line, 8 * g + 1, 8, 0, c.y(i));
        });
        if (refining)
            for (int i = 1; i <= npts; ++i) c.counters(i) = 1;
    }
    if (!Require_All_Points(r, read, npts)) return false;
    Fill_Grid(r, npts);
    if (!refining) {
        for (int i = 1; i <= npts; ++i) {
            std::int32_t& n = counters[static_cast<std::size_t>(i - 1)];
            if (n == 0) n = 1;
            c.var(i) = std::fabs(c.y(i)) / static_cast<float>(n);
        }
        return true;
    }
    if (!pd::Take_Counts(r, npts)) return false;
    for (int i = 1; i <= npts; ++i) {
        float& y = c.y(i);
        std::int32_t& iww = c.counters(i);
        if (y <= 1.0e-5f) y = 1.0f;
        if (iww == 0) iww = 1;
        if (iww < 0)
            return pd::Fail_At(r, {.fault = Pattern_Fault::Negative_Counter_Number, .count = i});
        c.var(i) = y / static_cast<float>(iww);
    }
    r.var_ratio = 1.0f;
    return true;
}

bool Read_ESD(Pattern_Reading& r, const Bank_Line& b, float fac) {
    Diffraction_Pattern& p = *r.pattern;
    Pattern_Columns& c = r.columns;
    if (!Same_Text(b.bintyp, "CONST")) {
        constexpr std::string_view text = " => Only BINTYP=CONST is allowed for ESD data";
        return Refuse_Bintyp(r, b, text);
    }
    const int npts = p.npts;
    p.xmin = b.coeffs[0] / fac;
    p.constant_step = true;
    p.step = b.coeffs[1] / fac;
    p.xmax = p.xmin + static_cast<float>(npts - 1) * p.step;
    const int read = Read_Bank_Records(r, npts, 5, [&](std::string_view line, int g, int i) {
        return pd::Field(r, line, 16 * g + 1, 8, 0, c.y(i)) &&
               pd::Field(r, line, 16 * g + 9, 8, 0, c.var(i));
    });
    if (!Require_All_Points(r, read, npts)) return false;
    Fill_Grid(r, npts);
    double s = 0.0;
    for (int i = 1; i <= npts; ++i) {
        float& var = c.var(i);
        var = var * var;
        s += var / std::max(c.y(i), 0.001f);
    }
    r.var_ratio = static_cast<float>(s / npts);
    return true;
}

bool Read_ALT(Pattern_Reading& r, const Bank_Line& b) {
    Diffraction_Pattern& p = *r.pattern;
    const bool refining = r.for_refinement;
    Pattern_Columns& c = r.columns;
    const bool ralf = Same_Text(b.bintyp, "RALF");
    if (!ralf && !Same_Text(b.bintyp, "CONST"))
        return Refuse_Bintyp(r, b, " =>  Only BINTYP=RALF or CONST is allowed for ALT data");
    if (ralf) {
        p.constant_step = false;
        pd::List(r, " => Input Data for format RALF are internally modified");
        pd::List(r, " => The format of the triplets TOF,Y,Sigma is read as");
        pd::List(r, "                FMT = 4(F8.0,F7.4,F5.4)");
        pd::List(r, "    The input TOF is divided by 32 and then ");
        pd::List(r, "    Intensities and Standard deviations are trasformed as:");
        pd::List(r, "          Ycorr(i)=1000*Yread(i)/(TOF(i+1)-TOF(i))");
        pd::List(r, "          Scorr(i)=1000*Sread(i)/(TOF(i+1)-TOF(i))");
    } else {
        p.constant_step = true;
    }
    int npts = p.npts;
    // The last point of a RALF bank has no width and is dropped: one point would leave none
    // (a reading for a refinement refuses it before reading its records).
    if (ralf && npts < 2 && refining) return pd::Fail_At(r, Pattern_Fault::Ralf_Bank_Too_Short);
    const int decimals = (refining ? 4 : 0);
    const int read = Read_Bank_Records(r, npts, 4, [&](std::string_view line, int g, int i) {
        const int col = 20 * g + 1;
        return pd::Field(r, line, col, 8, 0, c.x(i)) &&
               pd::Field(r, line, col + 8, 7, decimals, c.y(i)) &&
               pd::Field(r, line, col + 15, 5, decimals, c.var(i));
    });
    if (!Require_All_Points(r, read, npts)) return false;
    for (int i = 1; i <= npts; ++i) c.x(i) /= 32.0f;
    if (ralf && npts < 2)
        return pd::Fail(r, Pattern_Fault::Ralf_Bank_Too_Short,
                        " => An ALT bank of RALF bins needs two points at least");
    double s = 0.0;
    if (ralf) {
        for (int i = 1; i <= npts - 1; ++i) {
            const float d = c.x(i + 1) - c.x(i);
            if (!(d > 0.0f))
                return pd::Fail_At(
                    r, {.fault = Pattern_Fault::Ralf_Positions_Not_Increasing, .count = i},
                    " => ALT positions of a RALF bank must increase");
            float& y = c.y(i);
            y = 1000.0f * y / d;
            const float sigma = 1000.0f * c.var(i) / d;
            c.var(i) = sigma * sigma;
            s += sigma * sigma / std::max(y, 0.001f);
        }
        // The sum of npts - 1 terms is divided by npts, as the format's reference does.
        r.var_ratio = static_cast<float>(s / npts);
        npts -= 1;
        p.npts = npts;
        p.xmin = b.coeffs[0] / 32.0f;
        p.step = b.coeffs[1] / 32.0f;
    } else {
        for (int i = 1; i <= npts; ++i) {
            float& var = c.var(i);
            var = var * var;
            s += var / std::max(c.y(i), 0.001f);
        }
        r.var_ratio = static_cast<float>(s / npts);
        p.xmin = b.coeffs[0];
        p.step = b.coeffs[1];
    }
    p.xmax = c.x(npts);
    return true;
}

// Keeps the points within the abscissa window of the resolution file.
bool Cut_To_Window(Pattern_Reading& r) {
    const float lo = r.window_min, hi = r.window_max;
    if (!(lo > 1.0f && hi > 1.0f)) return true;
    Diffraction_Pattern& p = *r.pattern;
    Pattern_Columns& c = r.columns;
    int k = 0;
    for (int j = 1; j <= p.npts; ++j) {
        const float x = c.x(j);
        if (x < lo) continue;
        if (x > hi) break;
        ++k;
        c.x(k) = x;
        c.y(k) = c.y(j);
        c.var(k) = c.var(j);
    }
    p.npts = k;
    if (k == 0) return pd::Fail_At(r, Pattern_Fault::No_Point_In_Window);
    p.xmin = c.x(1);
    p.xmax = c.x(k);
    return true;
}

}  // namespace

bool Read_GSAS_Pattern(Pattern_Reading& r) {
    Diffraction_Pattern& p = *r.pattern;
    const bool refining = r.for_refinement;
    if (!refining) pd::Zero_Header_Numbers(p);
    std::string line;
    Bank_Line b;
    if (!Find_Bank_Line(r, line, b)) return false;

    pd::List_Formatted(r, "(a,i2)", " => Number of items read in BANK line: ", b.items);
    pd::List_Formatted(r, "(a,3i5)", " -> IBANK,NCHAN,NREC: ", b.ibank, b.nchan, b.nrec);
    pd::List(r, " -> BINTYP          : " + b.bintyp);
    pd::List_Formatted(r, "(a,4f14.3)", " -> COEFFS          : ", b.coeffs[0], b.coeffs[1],
                       b.coeffs[2], b.coeffs[3]);
    pd::List(r, " -> DATTYP          : " + b.dattyp);

    if (refining) {
        // The points are stored as they are read: a bank too large is refused before any.
        if (!pd::Room(r, b.nchan)) return false;
        if (b.nchan < 1) return pd::Fail_At(r, Pattern_Fault::Bank_Without_Points);
        // Points placed by the step of the BANK line would all stand at one position, or run
        // backwards.
        if (Same_Text(b.bintyp, "CONST") && !(b.coeffs[1] > 0.0f))
            return pd::Fail_At(r, Pattern_Fault::Bank_Step_Not_Positive);
    } else if (b.nchan <= 0) {
        return pd::Fail(r, Pattern_Fault::Bank_Without_Points);
    }
    // Up to ten values a record, a short record's fields read as blank.
    if (!pd::Points_Within_Text(r, b.nchan, "BANK line", 10)) return false;
    if (!pd::Reserve(r, b.nchan)) return false;
    p.npts = b.nchan;
    const float fac = r.time_of_flight ? 1.0f : 100.0f;

    bool read = false;
    if (Same_Text(b.dattyp, "STD")) {
        // STD data are not cut to the window.
        read = Read_STD(r, b, fac);
    } else if (Same_Text(b.dattyp, "ESD")) {
        read = Read_ESD(r, b, fac) && Cut_To_Window(r);
    } else if (Same_Text(b.dattyp, "ALT")) {
        read = Read_ALT(r, b) && Cut_To_Window(r);
    } else {
        // Nothing of an unknown data type could be read: the zeros would look like a pattern.
        return pd::Fail_At(r, {.fault = Pattern_Fault::Unknown_Data_Type, .word = b.dattyp},
                           " => GSAS data of type " + std::string(Trimmed(b.dattyp)) +
                               " cannot be read (STD, ESD or ALT)");
    }
    if (read) pd::Set_Extremes(p, r.columns);
    return read;
}

void Read_GSAS_Pattern(int unit, Diffraction_Pattern& pattern,
                       std::optional<std::string_view> tof_text) {
    Clear_DiffPattern_Error();
    Pattern_Reading r = pd::Module_Reading(unit, pattern);
    r.time_of_flight = tof_text.has_value();
    r.bank_wanted = 1;
    if (r.time_of_flight && Trimmed(*tof_text).size() > 3) {
        int b = 1;
        r.bank_wanted = Read_Number(tof_text->substr(3), b) ? b : 1;
    }
    Read_GSAS_Pattern(r);
}

// ---------------------------------------------------------------------------------------------
// Socabim UXD.

namespace {

enum class UXD_Key { None, Data, Start, Step, Time, Count, WL1, WL2, Ratio };

struct UXD_Row {
    std::string_view Key;
    UXD_Key Kind;
    bool Counts = false;
    bool Two_Column = false;
};

constexpr UXD_Row UXD_Keys[] = {
    {"_COUNTS", UXD_Key::Data, true, false},
    {"_CPS", UXD_Key::Data, false, false},
    {"_2THETACOUNTS", UXD_Key::Data, true, true},
    {"_2THETACPS", UXD_Key::Data, false, true},
    {"_2THETA", UXD_Key::Start},
    {"_START", UXD_Key::Start},
    {"_STEPSIZE", UXD_Key::Step},
    {"_STEPTIME", UXD_Key::Time},
    {"_STEPCOUNT", UXD_Key::Count},
    {"_WL1", UXD_Key::WL1},
    {"_WL2", UXD_Key::WL2},
    {"_WLRATIO", UXD_Key::Ratio},
};

constexpr std::string_view UXD_Mode_Error =
    " Error on Socabim UXD Intensity file, check your mode parameter!";
constexpr std::string_view UXD_Instr_Error =
    " Error on Socabim UXD Intensity file, check your instr parameter!";

int Words_Of(std::string_view line) {
    static thread_local Array<std::string, 1> words(30);
    int count = 0;
    const bool saved = Strings_Error;
    Split_Into_Words(line, words, count);
    Strings_Error = saved;
    return count;
}

bool Is_Wavelength(const UXD_Row& row) {
    return row.Kind == UXD_Key::WL1 || row.Kind == UXD_Key::WL2 || row.Kind == UXD_Key::Ratio;
}

// The value after the "=" of a keyword line: `given` false when that text is blank. The value
// must be one number filling its text (a point count a whole one, a step positive); the
// failure names the line and the keyword.
bool UXD_Value(Pattern_Reading& r, const UXD_Row& row, std::string_view text, float& v,
               bool& given) {
    const std::string_view trimmed = Trimmed_Both(text, " \t\r");
    given = !trimmed.empty();
    if (!given) return true;
    // A value must be one number filling its text ("0,015592" is no step of 0), a point count a
    // whole one.
    const pn::Refused_Word refused = pn::Judge_Word(trimmed, row.Kind == UXD_Key::Count);
    if (refused) return pd::Fail_Refused(r, refused);
    pn::Item_Real(trimmed, v);
    if (row.Kind != UXD_Key::Step || v > 0.0f) return true;
    if (r.for_refinement) return pd::Require_Positive_Step(r, "_STEPSIZE", v);
    return pd::Fail_At(r, {.fault = Pattern_Fault::Step_Not_Positive, .word = "_STEPSIZE"},
                       " Error on Socabim UXD Intensity file: line " + std::to_string(r.line) +
                           ", _STEPSIZE must be positive");
}

// Stores one intensity within the room of the columns.
bool UXD_Store(Pattern_Reading& r, int& m, float value) {
    if (r.for_refinement) {
        if (!pd::Room(r, m + 1)) return false;
    } else if (m == r.columns.capacity) {
        return pd::Fail_At(r, {.fault = Pattern_Fault::Too_Many_Points, .count = m + 1},
                           " Error on Socabim UXD Intensity file: more intensities than the " +
                               std::to_string(r.columns.capacity) + " points declared, line " +
                               std::to_string(r.line));
    }
    r.columns.y(++m) = value;
    return true;
}

// A field of separated data: the whole field, its word read whole. A field of text ends the
// data (Line_Outcome::End); a damaged number fails (false).
bool UXD_Field(Pattern_Reading& r, std::string_view field, float& value, bool& ended) {
    ended = false;
    if (pd::Read_Whole_Number(field, value)) return true;
    const std::string_view word = Trimmed_Both(field, " \t\r");
    if (pn::Taken_For_Number(word)) return pd::Fail_Refused(r, pn::Refused_As(word, false));
    ended = true;
    return true;
}

// Outcome of a data line: its intensities stored, the end of the data (the line adds none, or
// those before its failing field), or a failure.
enum class Line_Outcome { Read, End, Failed };

// Blank-separated line, all its values or none. A line of text ends the data; one of numbers
// with a damaged one fails.
Line_Outcome UXD_Blank_Separated(Pattern_Reading& r, std::string_view line, bool angle_column,
                                 int& m) {
    auto store = [&](float v) { return UXD_Store(r, m, v); };
    if (!pd::Check_Record(r, line, pn::Count_Line_Items(line), pn::Record_Words::Data))
        return Line_Outcome::Failed;
    if (r.for_refinement) {
        const int count = pn::Count_Line_Items(line);
        float v = 0.0f;
        std::string_view rest = line, item;
        for (int k = 0; k < count; ++k)
            if (!pn::Next_Item(rest, item) || !pn::Item_Real(item, v)) return Line_Outcome::End;
        rest = line;
        for (int k = 0; k < count; ++k) {
            pn::Next_Item(rest, item);
            pn::Item_Real(item, v);
            if ((k > 0 || !angle_column) && !store(v)) return Line_Outcome::Failed;
        }
        return Line_Outcome::Read;
    }
    if (Words_Of(line) == 0)
        return pd::Fail_At(r, Pattern_Fault::Unreadable_UXD_Record, UXD_Instr_Error),
               Line_Outcome::Failed;
    std::vector<float> values;
    std::size_t p = 0;
    for (;;) {
        const std::size_t b = line.find_first_not_of(' ', p);
        if (b == std::string_view::npos) break;
        const std::size_t e = std::min(line.find(' ', b), line.size());
        float v = 0.0f;
        if (!pd::Read_Whole_Number(line.substr(b, e - b), v)) return Line_Outcome::End;
        values.push_back(v);
        p = e;
    }
    for (std::size_t k = angle_column ? 1 : 0; k < values.size(); ++k)
        if (!store(values[k])) return Line_Outcome::Failed;
    return Line_Outcome::Read;
}

// Separated line: the angle field, then one intensity a field for up to `separators`
// separators and the rest of the line; the first field of text ends the data, the intensities
// before it kept, and a damaged number fails.
Line_Outcome UXD_Separated(Pattern_Reading& r, std::string_view line, bool angle_column,
                           char separator, int separators, int& m) {
    std::string_view rest = line;
    float v = 0.0f;
    bool ended = false;
    auto field = [&](std::string_view text) { return UXD_Field(r, text, v, ended); };
    if (angle_column) {
        const std::size_t at = rest.find(separator);
        if (!field(rest.substr(0, at))) return Line_Outcome::Failed;
        if (ended) return Line_Outcome::End;
        rest = at == std::string_view::npos ? std::string_view{} : rest.substr(at + 1);
    }
    for (int k = 0; k < separators; ++k) {
        const std::size_t at = rest.find(separator);
        if (at == std::string_view::npos) break;
        if (!field(rest.substr(0, at))) return Line_Outcome::Failed;
        if (ended) return Line_Outcome::End;
        if (!UXD_Store(r, m, v)) return Line_Outcome::Failed;
        rest.remove_prefix(at + 1);
    }
    if (!field(rest)) return Line_Outcome::Failed;
    if (ended) return Line_Outcome::End;
    if (!UXD_Store(r, m, v)) return Line_Outcome::Failed;
    return Line_Outcome::Read;
}

// The data block ended on a line that is not data. Blank lines up to the end of the file are
// a normal end; anything else is reported with the count read, and a further range of the
// file (its data keyword) is named too. The lines looked at are stepped back over: a next
// reading of the same file reads on from the line that ended the data.
bool UXD_Report_Early_End(Pattern_Reading& r, std::string& line, int m, int declared) {
    const int at = r.line;
    bool more = !Trimmed(line).empty();
    int further_range = 0, read = 0, status = 0;
    while ((status = pd::Read_Line(r, line)) == runtime::IO_OK) {
        ++read;
        if (!Trimmed(line).empty()) more = true;
        for (const UXD_Row& d : UXD_Keys)
            if (d.Kind == UXD_Key::Data && further_range == 0 && pn::Begins(line, d.Key))
                further_range = r.line;
    }
    pd::Backspace_Lines(r, read, status == runtime::IO_End);
    if (!more) return false;
    pd::Warn(r, {.notice = Pattern_Notice::Data_End_Early,
                 .line = at,
                 .count = m,
                 .expected = declared,
                 .at = further_range});
    return true;
}

}  // namespace

bool Read_UXD_Pattern(Pattern_Reading& r) {
    Diffraction_Pattern& p = *r.pattern;
    const bool refining = r.for_refinement;
    if (!refining) pd::Zero_Header_Numbers(p);
    pd::List(r, "");
    pd::List(r, " => Reading intensity in a UXD file, the heading of the file is written below:");
    pd::List(r, "");
    auto header_failure = [&] {
        return pd::Fail_At(r, Pattern_Fault::Unreadable_UXD_Record, UXD_Mode_Error);
    };
    std::string line;
    const UXD_Row* data = nullptr;
    float step_time = 1.0f;
    bool time_given = false;
    int declared = -1;
    while (!data) {
        if (pd::Read_Line(r, line) != runtime::IO_OK) return header_failure();
        if (refining && line.find("TSAMP") != std::string::npos) {
            float t = 0.0f;
            bool read = false;
            if (!pd::Text_Value(r, pn::Text_After(line, "TSAMP"), t, read, true)) return false;
            if (!read) return pd::Fail_At(r, Pattern_Fault::Unreadable_UXD_Record);
            p.tsample = t;
        }
        pd::List(r, "    " + std::string(Trimmed(line)));
        if (Trimmed(line).empty()) continue;
        const UXD_Row* row = nullptr;
        for (const UXD_Row& k : UXD_Keys)
            if (!row && pn::Begins(line, k.Key) && (!refining || !Is_Wavelength(k))) row = &k;
        if (!row) continue;
        if (row->Kind == UXD_Key::Data) {
            data = row;
            if (line.find('=') != std::string::npos && pd::Read_Line(r, line) != runtime::IO_OK)
                return header_failure();
            break;
        }
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        float v = 0.0f;
        bool given = false;
        if (!UXD_Value(r, *row, std::string_view(line).substr(eq + 1), v, given)) return false;
        if (!given) continue;
        switch (row->Kind) {
            case UXD_Key::Start:
                p.xmin = v;
                break;
            case UXD_Key::Step:
                p.step = v;
                break;
            case UXD_Key::Time:
                step_time = v;
                time_given = true;
                break;
            case UXD_Key::Count:
                p.npts = static_cast<int>(v);
                declared = p.npts;
                if (r.for_refinement && !pd::Room(r, p.npts)) return false;
                break;
            case UXD_Key::WL1:
                p.wavelengths(1) = v;
                break;
            case UXD_Key::WL2:
                p.wavelengths(2) = v;
                break;
            case UXD_Key::Ratio:
                p.wavelengths(3) = v;
                break;
            default:
                break;
        }
    }
    // Count rates: "_2THETACPS" alone (scaled to counts by the step time), or every data
    // keyword of rates (their variance the rate over the step time).
    const bool rates = refining ? data->Key == "_2THETACPS" : !data->Counts;
    // A pattern record is made for the points declared, or for a grid that reaches 160 degrees:
    // the data may end before it, so its room is no more than the rest of the file can hold.
    if (!r.for_refinement && p.npts < 1) {
        const float grid = (160.0f - p.xmin) / p.step + 1.0f;
        p.npts = p.step > 1.0e-6f && std::isfinite(grid) && grid >= 0.5f
                     ? pd::Room_Within_Text(r, std::round(grid))
                     : 0;
        if (p.npts < 1)
            return pd::Fail(r, Pattern_Fault::Unreadable_UXD_Record,
                            " Error in Intensity file, Number of points negative or zero!");
    }
    if (rates && (refining ? !time_given : step_time <= 0.0f))
        return pd::Fail_At(r, Pattern_Fault::Unreadable_UXD_Record,
                           " Error on Socabim UXD Intensity file: count rates need a "
                           "positive _STEPTIME");

    auto read_or_fail = [&] {
        return pd::Read_Line(r, line) == runtime::IO_OK ||
               pd::Fail_At(r, Pattern_Fault::Unreadable_UXD_Record, UXD_Instr_Error);
    };
    if (!refining) {
        // Blank lines before the data, and a line of the data keyword's "=" value, are passed
        // over.
        while (Trimmed(line).empty())
            if (!read_or_fail()) return false;
        if (data->Key != "_CPS" && line.find('=') != std::string::npos) do {
                if (!read_or_fail()) return false;
            } while (Trimmed(line).empty());
    }
    // The record is sized by the declared count before any data are read, and the data end
    // where the file does: a count beyond what the rest of the file holds sizes no more room
    // than the data can take.
    if (!r.for_refinement && declared > 0) p.npts = pd::Room_Within_Text(r, declared);
    if (!r.for_refinement && !pd::Reserve(r, p.npts)) return false;
    if (refining) {
        if (pd::Read_Line(r, line) != runtime::IO_OK)
            return pd::Fail_At(r, Pattern_Fault::Unreadable_UXD_Record);
    } else {
        do {
            if (!read_or_fail()) return false;
        } while (Trimmed(line).empty());
    }
    char separator = ' ';
    int separators = 0;
    for (const char s : {'\t', ';', ','}) {
        if (line.find(s) == std::string::npos) continue;
        separator = s;
        for (const char d : line) separators += d == s ? 1 : 0;
        break;
    }
    if (!refining && separator == ' ' && Words_Of(line) == 0)
        return pd::Fail_At(r, Pattern_Fault::Unreadable_UXD_Record, UXD_Instr_Error);
    pd::Backspace_Line(r);

    int m = 0, last_data_line = r.line;
    bool warned = false;
    while (pd::Read_Line(r, line) == runtime::IO_OK) {
        if (!refining && Trimmed(line).empty()) continue;
        const Line_Outcome outcome =
            separator == ' ' ? UXD_Blank_Separated(r, line, data->Two_Column, m)
                             : UXD_Separated(r, line, data->Two_Column, separator, separators, m);
        if (outcome == Line_Outcome::Failed) return false;
        if (outcome == Line_Outcome::End) {
            warned = UXD_Report_Early_End(r, line, m, declared);
            break;
        }
        last_data_line = r.line;
    }
    if (pd::Interrupted(r)) return false;
    if (!warned && declared >= 0 && m != declared)
        pd::Warn(r, {.notice = Pattern_Notice::Count_Differs_From_Declared,
                     .line = last_data_line,
                     .count = m,
                     .expected = declared});
    Pattern_Columns& c = r.columns;
    p.npts = m;
    p.xmax = p.xmin + static_cast<float>(m - 1) * p.step;
    Fill_Grid(r, m);
    if (refining && rates)
        for (int i = 1; i <= m; ++i) c.y(i) *= step_time;
    for (int i = 1; i <= m; ++i) {
        if (refining)
            c.var(i) = c.y(i) <= 1.0e-5f ? 1.0f : c.y(i);
        else
            c.var(i) = rates ? std::fabs(c.y(i)) / step_time : std::fabs(c.y(i));
    }
    pd::Set_Extremes(p, c);
    return true;
}

void Read_UXD_Pattern(int unit, Diffraction_Pattern& pattern) {
    pd::Read_On_Unit(unit, pattern, Read_UXD_Pattern);
}

}  // namespace quarnel
