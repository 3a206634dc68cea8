// Observed structure-factor moduli for the agreement terms, their resolution cut and the
// agreement listing.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <numeric>
#include <string>
#include <type_traits>
#include <vector>

#include "crystal/reflection_equivalence.h"
#include "frontend/keyword_values.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"
#include "numerics/strings_numbers.h"
#include "stochar.h"

namespace stochar {

using namespace quarnel;
// The listing writes a value too wide for its field (a cost, a temperature, a step the job
// gives or the run reaches) in the width it needs: it never holds asterisks.
using runtime::Format_Text_Whole;

namespace {

struct Raw_Reflection {
    IVec3 hkl{};
    float f = 0.0f, sigma = 0.0f, s = 0.0f, two_theta = 0.0f;
};

// The free-format values of the lines from `line` on: whole records may span lines.
class Value_Stream {
  public:
    Value_Stream(const std::vector<std::string>& lines, std::size_t first)
        : lines_(lines), line_(first) {}
    bool next(std::string& word) {
        if (!skip()) return false;
        const std::string& l = lines_[line_];
        const auto b = l.find_first_not_of(" ,\t\r", pos_);
        auto e = l.find_first_of(" ,\t\r", b);
        // A negative number that filled its fixed field (-999-999 -12.5-100.0000) begins at
        // its sign, against the digits of the number before it.
        for (auto i = b + 1; i < std::min(e, l.size()); ++i)
            if ((l[i] == '-' || l[i] == '+') &&
                (std::isdigit(static_cast<unsigned char>(l[i - 1])) || l[i - 1] == '.')) {
                e = i;
                break;
            }
        word = l.substr(b, e == std::string::npos ? std::string::npos : e - b);
        pos_ = e == std::string::npos ? l.size() : e;
        word_line_ = line_ + 1;
        return true;
    }
    // The next value, read whole by the grammar of a number (h, k and l as integers).
    template <class T>
    bool read(T& x) {
        std::string w;
        return next(w) && Read_Number(w, x);
    }
    // The record read from `first` (the line of its first value) ends its line: the values
    // after its last one on that line are further columns of the file, none of the next
    // record's. False when the record ran on into a later line and ends inside it: the numbers
    // left on that line would be lost.
    bool end_record(std::size_t first) {
        if (line_ >= lines_.size()) return true;
        const bool rest = lines_[line_].find_first_not_of(" ,\t\r", pos_) != std::string::npos;
        pos_ = lines_[line_].size();
        return !rest || line() == first;
    }
    // No value is left: the records ended with the file.
    bool at_end() { return !skip(); }
    // The line (from 1) of the next value.
    std::size_t next_line() {
        skip();
        return line_ + 1;
    }
    // The line (from 1) of the last value taken, or of the next one.
    std::size_t line() const { return word_line_ ? word_line_ : line_ + 1; }

  private:
    bool skip() {
        for (;;) {
            if (line_ >= lines_.size()) return false;
            if (lines_[line_].find_first_not_of(" ,\t\r", pos_) != std::string::npos) return true;
            ++line_;
            pos_ = 0;
        }
    }
    const std::vector<std::string>& lines_;
    std::size_t line_;
    std::size_t pos_ = 0;
    std::size_t word_line_ = 0;
};

// An observed value and its sigma the agreement terms can sum: beyond 1e15 in magnitude their
// sums over the reflections, and the squares of the F2 term, leave single precision.
constexpr float Largest_Observation = 1.0e15f;
const char* const Observation_Beyond =
    "Observed value or sigma beyond 1e15 in magnitude, more than the agreement's sums hold";

bool Observation_Fits(float value, float sigma) {
    return std::fabs(value) <= Largest_Observation && std::fabs(sigma) <= Largest_Observation;
}

// A record of an observation file the run cannot use: the error state names it.
void Bad_Record(const std::string& file, std::size_t line, std::string_view what) {
    Obs.error = true;
    Obs.error_text = "  " + std::string(what) + ": line " + std::to_string(line) + " of " + file;
}

// The lines of an observation file, read on a free unit named on the console; false (with the
// error state set) when it cannot be opened.
bool Read_Observation_Lines(const std::string& file, std::vector<std::string>& lines) {
    const int unit = runtime::First_Free_Unit();
    runtime::Write_Line(6, "  Logical unit " + runtime::List_Directed_Text(unit));
    runtime::Open_Options o;
    o.status = runtime::File_Status::Old;
    o.action = runtime::File_Action::Read;
    if (runtime::Open_Unit(unit, file, o) != runtime::IO_OK) {
        Obs.error = true;
        Obs.error_text = "  Error opening the file: " + file;
        return false;
    }
    std::string line;
    while (runtime::Read_Line(unit, line) == runtime::IO_OK) {
        // A tab, a form feed, a vertical tab or a no-break space parts the values as a blank
        // does; a NUL or a carriage return within the line is no text of an observation file.
        if (const Line_Fault fault = Blank_Line_Separators(line); fault != Line_Fault::None) {
            runtime::Close_Unit(unit);
            Bad_Record(file, lines.size() + 1, "The line " + Line_Fault_Description(fault));
            return false;
        }
        lines.push_back(line);
    }
    runtime::Close_Unit(unit);
    return true;
}

// The wavelength on the third header line of an integrated-intensity file.
bool Read_Header_Wavelength(const std::string& file, const std::vector<std::string>& lines) {
    // Every value of the line is a number read whole, the two after the wavelength too.
    if (lines.size() < 3 || !frontend::Word_Cut_By_Slash(lines[2]).empty() ||
        !List_Value_Not_A_Number(lines[2]).empty() ||
        runtime::Read_List(lines[2], Obs.wavelength) != 0 || !std::isfinite(Obs.wavelength) ||
        !(Obs.wavelength > 0.0f)) {
        Bad_Record(file, 3, "Error reading the wavelength (a number above 0) in the header");
        return false;
    }
    return true;
}

}  // namespace

void Read_Observed_Reflections(const std::string& file, const Cell_Type& cell,
                               const SpaceGroup_Record& group, bool friedel,
                               Reflection_List_Record& list) {
    Allocate_Reflection_List(list);
    std::vector<std::string> lines;
    if (!Read_Observation_Lines(file, lines)) return;
    Obs.is_int = file.find(".int") != std::string::npos;
    std::vector<Raw_Reflection> refl;
    if (Obs.is_int) {
        if (!Read_Header_Wavelength(file, lines)) return;
        Value_Stream in(lines, 3);
        while (!in.at_end()) {
            Raw_Reflection r;
            const std::size_t first = in.next_line();
            float unused = 0.0f;
            if (!(in.read(r.hkl(1)) && in.read(r.hkl(2)) && in.read(r.hkl(3)) && in.read(r.f) &&
                  in.read(r.sigma) && in.read(unused) && in.read(unused) && in.read(unused) &&
                  in.read(r.two_theta)))
                return Bad_Record(file, in.line(),
                                  "Reflection that cannot be read (h k l, I, sigma, three values "
                                  "and 2theta, all finite)");
            if (!in.end_record(first))
                return Bad_Record(
                    file, in.line(),
                    "Reflection that begins on one line and ends inside a later one, whose "
                    "other numbers would be lost");
            if (r.sigma < 0.0f || !(r.two_theta > 0.0f && r.two_theta < 180.0f))
                return Bad_Record(file, in.line(),
                                  "Reflection with a negative sigma or a 2theta outside (0, 180)");
            if (!Observation_Fits(r.f, r.sigma))
                return Bad_Record(file, in.line(), Observation_Beyond);
            if (r.f < 0.0f) r.f = 1.0e-5f;
            r.s = std::sin(r.two_theta * 0.5f * 3.14159265f / 180.0f) / Obs.wavelength;
            refl.push_back(r);
        }
    } else {
        Value_Stream in(lines, 0);
        while (!in.at_end()) {
            Raw_Reflection r;
            const std::size_t first = in.next_line();
            if (!(in.read(r.hkl(1)) && in.read(r.hkl(2)) && in.read(r.hkl(3)) && in.read(r.f) &&
                  in.read(r.sigma)))
                return Bad_Record(file, in.line(),
                                  "Reflection that cannot be read (h k l, |F| and sigma, all "
                                  "finite)");
            if (!in.end_record(first))
                return Bad_Record(
                    file, in.line(),
                    "Reflection that begins on one line and ends inside a later one, whose "
                    "other numbers would be lost");
            if (r.sigma < 0.0f)
                return Bad_Record(file, in.line(), "Reflection with a negative sigma");
            if (!Observation_Fits(r.f, r.sigma))
                return Bad_Record(file, in.line(), Observation_Beyond);
            r.s = Calc_Sinthl(r.hkl, cell);
            refl.push_back(r);
        }
        std::stable_sort(
            refl.begin(), refl.end(),
            [](const Raw_Reflection& a, const Raw_Reflection& b) { return a.s < b.s; });
    }
    const int n = static_cast<int>(refl.size());
    Allocate_Reflection_List(list, n);
    list.Count = n;
    Obs.sum = 0.0f;
    Obs.two_theta.clear();
    if (Obs.is_int)
        for (const Raw_Reflection& r : refl) Obs.two_theta.push_back(r.two_theta);
    for (int i = 1; i <= n; ++i) {
        Reflection_Record& r = list.Reflections(i);
        r.Hkl = refl[i - 1].hkl;
        r.Mult = Calc_Reflection_Multiplicity(r.Hkl, group, friedel);
        r.Fobs = refl[i - 1].f;
        r.SFobs = refl[i - 1].sigma;
        r.Sinthl = refl[i - 1].s;
        Obs.sum += std::fabs(r.Fobs);
    }
}

void Read_Observed_Groups(const std::string& file, const Cell_Type& cell,
                          const SpaceGroup_Record& group, bool friedel,
                          std::vector<Obs_Group_Record>& groups, Reflection_List_Record& list) {
    groups.clear();
    Allocate_Reflection_List(list);
    std::vector<std::string> lines;
    if (!Read_Observation_Lines(file, lines)) return;
    Obs.is_int = file.find(".int") != std::string::npos || file.find(".INT") != std::string::npos;
    std::size_t first = 0;
    if (Obs.is_int) {
        if (!Read_Header_Wavelength(file, lines)) return;
        first = 3;
    }
    Value_Stream in(lines, first);
    while (!in.at_end()) {
        Obs_Group_Record g;
        bool closed = false;
        while (!in.at_end()) {
            IVec3 hkl{};
            const std::size_t first = in.next_line();
            float intensity = 0.0f, sigma = 0.0f, extra = 0.0f;
            if (!(in.read(hkl(1)) && in.read(hkl(2)) && in.read(hkl(3)) && in.read(intensity) &&
                  in.read(sigma) && in.read(extra)))
                return Bad_Record(file, in.line(),
                                  "Observation that cannot be read (h k l, I, sigma and one more "
                                  "value, all finite)");
            if (!in.end_record(first))
                return Bad_Record(
                    file, in.line(),
                    "Observation that begins on one line and ends inside a later one, whose "
                    "other numbers would be lost");
            if (sigma < 0.0f)
                return Bad_Record(file, in.line(), "Observation with a negative sigma");
            if (!Observation_Fits(intensity, sigma))
                return Bad_Record(file, in.line(), Observation_Beyond);
            g.indices.push_back(hkl);
            g.extra.push_back(extra);
            if (intensity > 0.0f) {
                g.Gobs = intensity;
                g.SGobs = sigma;
                closed = true;
                break;
            }
        }
        // A group still open at the end of the file is dropped.
        if (!closed) break;
        g.members.assign(g.indices.size(), 0);
        groups.push_back(std::move(g));
    }
    Obs.sum = 0.0f;
    for (const Obs_Group_Record& g : groups) Obs.sum += g.Gobs;

    struct Member {
        int group, index;
        float s;
    };
    std::vector<Member> members;
    for (int g = 0; g < int(groups.size()); ++g)
        for (int m = 0; m < int(groups[g].indices.size()); ++m)
            members.push_back({g, m, Calc_Sinthl(groups[g].indices[m], cell)});
    std::stable_sort(members.begin(), members.end(),
                     [](const Member& a, const Member& b) { return a.s < b.s; });
    // Runs of equivalent members become one reflection each, that of the run's first member.
    std::vector<const Member*> starts;
    for (const Member& m : members) {
        const IVec3& hkl = groups[m.group].indices[m.index];
        if (starts.empty() ||
            !Are_Equivalent_Reflections(groups[starts.back()->group].indices[starts.back()->index],
                                        hkl, group, friedel))
            starts.push_back(&m);
        groups[m.group].members[m.index] = int(starts.size());
    }
    const int n = int(starts.size());
    Allocate_Reflection_List(list, n);
    list.Count = n;
    for (int i = 1; i <= n; ++i) {
        Reflection_Record& r = list.Reflections(i);
        r.Hkl = groups[starts[i - 1]->group].indices[starts[i - 1]->index];
        r.Mult = Calc_Reflection_Multiplicity(r.Hkl, group, friedel);
        r.Sinthl = starts[i - 1]->s;
    }
}

std::string Spr_File_Path(const std::string& name) {
    const std::size_t slash = name.find_last_of('/');
    const bool extension =
        name.find('.', slash == std::string::npos ? 0 : slash + 1) != std::string::npos;
    return extension ? name : name + ".spr";
}

void Read_Spr_File(const std::string& name) {
    const std::string path = Spr_File_Path(name);
    const Spr_Read_Result read = Read_Spr_Contents(path, Obs.cut_count, Obs.profile);
    if (read == Spr_Read_Result::Bad_Line)
        return Bad_Record(path, static_cast<std::size_t>(Obs.profile.Fault_Line),
                          "The line " + Line_Fault_Description(Obs.profile.Fault));
    if (read == Spr_Read_Result::Bad_Header)
        return Bad_Record(path, 2,
                          "Header of the profile file that cannot be read (the points, the "
                          "reflections and the unit)");
    if (read != Spr_Read_Result::Read) {
        Obs.error = true;
        Obs.error_text = " Error reading the profile intensity file: " + name;
        return;
    }
    if (Obs.profile.Npoi_Announced < 1 || Obs.profile.Neff < 1)
        return Bad_Record(path, 2,
                          "Header of the profile file whose points or reflections are not 1 or "
                          "more");
    // A point or contributions that cannot be read would be taken as zeros: the profile is
    // refused with the line.
    if (!Obs.profile.Unreadable_File_Lines.empty())
        return Bad_Record(path, static_cast<std::size_t>(Obs.profile.Unreadable_File_Lines.front()),
                          "Point of the profile or its contributions that cannot be read (a word "
                          "that is no number, a value that is not finite)");
    for (const Spr_File_Point& point : Obs.profile.Points) {
        if (!Observation_Fits(point.Yobs, point.Sigma2) ||
            !Observation_Fits(point.Ycal, point.Background))
            return Bad_Record(path, static_cast<std::size_t>(point.Line), Observation_Beyond);
        if (point.Sigma2 < 0.0f)
            return Bad_Record(path, static_cast<std::size_t>(point.Line),
                              "Point of the profile with a variance below 0");
    }
}

void Apply_Resolution_Cut(float dmin, bool groups) {
    const float limit = 0.5f / dmin * 1.01f;
    Reflection_List_Record& list = Obs.reflections;
    for (int j = 1; j <= list.Count; ++j) {
        if (list.Reflections(j).Sinthl > limit) {
            list.Count = j;
            Obs.cut_count = j;
            break;
        }
    }
    Obs.sum = 0.0f;
    if (groups) {
        // The groups come in the order of the file; the first one reaching past the list ends
        // them.
        std::size_t kept = 0;
        while (kept < Obs.groups.size() && !Obs.groups[kept].members.empty() &&
               Obs.groups[kept].members.back() <= list.Count)
            ++kept;
        Obs.groups.resize(kept);
        for (const Obs_Group_Record& g : Obs.groups) Obs.sum += g.Gobs;
        return;
    }
    for (int j = 1; j <= list.Count; ++j) Obs.sum += std::fabs(list.Reflections(j).Fobs);
}

namespace {

void Write_Agreement_Heading(int unit, const std::string& radiation, std::string_view what) {
    auto w = [unit](std::string_view s) { runtime::Write_Line(unit, s); };
    w("");
    w("");
    const bool neutrons = radiation == "NUC" || radiation == "nuc";
    const std::string title = "    " + std::string(what) + (neutrons ? "(NEUTRONS)" : "(X-RAYS)");
    w(title);
    w("    " + std::string(title.size() - 4, '='));
    w("");
}

}  // namespace

void Write_Reflection_Agreement(int unit, const Reflection_List_Record& list,
                                const std::string& radiation) {
    auto w = [unit](std::string_view s) { runtime::Write_Line(unit, s); };
    Write_Agreement_Heading(unit, radiation, "LIST OF REFLECTIONS AND STRUCTURE FACTORS");
    w("   H   K   L   Mult  SinTh/Lda    |Fobs|      SFobs        |Fc|       Delta     "
      "Delta/Sigma");
    w("");
    const float s = Cost.scale;
    float sum_delta = 0.0f, sum_fo = 0.0f;
    for (int i = 1; i <= list.Count; ++i) {
        const Reflection_Record& r = list.Reflections(i);
        const float delta = r.Fobs - s * r.Fc;
        sum_delta += std::fabs(delta);
        sum_fo += r.Fobs;
        w(Format_Text_Whole("(3i4,i5,6f12.5)", r.Hkl(1), r.Hkl(2), r.Hkl(3), r.Mult, r.Sinthl,
                            r.Fobs / s, r.SFobs, r.Fc, delta, delta / std::max(r.SFobs, 0.0001f)));
    }
    w(Format_Text_Whole("(a,f12.5)", "  =>  R-Factor(%) (Sum {|Fo-Fc|}/Sum{|Fo|} = ",
                        sum_fo != 0.0f ? 100.0f * sum_delta / sum_fo : 0.0f));
}

void Write_Group_Agreement(int unit, const std::vector<Obs_Group_Record>& groups,
                           const Reflection_List_Record& list, const std::string& radiation) {
    auto w = [unit](std::string_view s) { runtime::Write_Line(unit, s); };
    Write_Agreement_Heading(unit, radiation,
                            "LIST OF OBSERVATIONS Gobs=Sum{|Fo|} AND STRUCTURE FACTORS");
    w("   H   K   L   Mult  SinTh/Lda  |Gobs|/Sc    SGobs/Sc      |Fc|       Delta    "
      "Delta/Sigma");
    w("");
    float sum_fc = 0.0f;
    for (int i = 1; i <= list.Count; ++i) sum_fc += std::fabs(list.Reflections(i).Fc);
    const float s = sum_fc <= 1.0e-7f ? 1.0f : Obs.sum / sum_fc;
    Cost.scale = s;
    float sum_delta = 0.0f, sum_gobs = 0.0f;
    for (const Obs_Group_Record& g : groups) {
        float gc = 0.0f;
        for (int m : g.members) {
            const Reflection_Record& r = list.Reflections(m);
            w(Format_Text_Whole("(3i4,i5,f12.5,24x,f12.5)", r.Hkl(1), r.Hkl(2), r.Hkl(3), r.Mult,
                                r.Sinthl, r.Fc));
            gc += r.Fc;
        }
        const float delta = g.Gobs / s - gc;
        sum_delta += std::fabs(delta);
        sum_gobs += g.Gobs / s;
        w(Format_Text_Whole("(29x,5f12.5)", g.Gobs / s, g.SGobs / s, gc, delta,
                            delta / std::max(g.SGobs / s, 0.0001f)));
    }
    w(Format_Text_Whole("(a,f12.5)", "  =>  R-Factor(%) (Sum {|Gobs-Sum{|Fc|}}/Sum{Gobs} = ",
                        sum_gobs != 0.0f ? 100.0f * sum_delta / sum_gobs : 0.0f));
}

}  // namespace stochar
