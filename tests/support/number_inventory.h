// Test helper for the rule every reader of the suite keeps on numbers: a number is read whole or
// refused. A program's inventory lists every numeric field of every input it reads; the check
// writes each field of a good job with every damaged form of number_forms.h (refused with the
// file and the line, status 1, every output of the run before left byte for byte) and with each
// valid form (read as its plain value), so that a reader refuses the class of a damaged number
// and not only the cases it was shown; and it writes each field's good number across every
// column at which a reader once cut its lines, and beyond them all (read whole). What a
// program's format designs for a field (a keyword that keeps its default, the commas of a list)
// is checked beside its table with Run_With. Check_Extremes (at the end) writes each field with
// the largest and smallest values its reader takes and those just beyond: a run of status 0
// leaves every output whole (no asterisks, no nan or infinity), a value beyond is refused.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "numerics/strings_numbers.h"
#include "support/console_files.h"
#include "support/cut_fields.h"
#include "support/failed_runs.h"
#include "support/number_fields.h"
#include "support/number_forms.h"
#include "support/sanitized_stride.h"

namespace number_inventory {

// What a run of the program gave: its exit status and what it said (console or message).
struct Outcome {
    int status = 0;
    std::string said;
};

// What the format of a field writes beyond a plain number.
enum Form : unsigned {
    Plain = 0,
    Uncertainty = 1,   // an uncertainty in brackets after the number: 1.234(5)
    List = 2,          // one of a free-format list: "1,5" there is two values, checked apart
    Integer = 4,       // a whole number: the valid forms, reals all, are refused
    Fixed = 8,         // a fixed-column field as wide as the good number: each form is written
                       // right-aligned in it (a form wider than the field cannot stand there)
    Placed = 16,       // a field the format reads from its place in the line, not moved there
    Double = 32,       // read in double precision: a value beyond single precision (3.5e38) is
                       // one the field may take
    Either_Kind = 64,  // written as an integer where a real may stand too (Every_Number): the
                       // limits of 32 bits and beyond them end well or are refused
};

// The range of a field for Check_Extremes, where the Field states one: the largest and smallest
// values its reader takes (a run of status 0 with every output whole) and the values just beyond
// them (refused), each as the field is written with it.
struct Extremes {
    std::vector<std::string> taken = {};
    std::vector<std::string> refused = {};
};

// One numeric field of an input of the program.
struct Field {
    std::string file;  // the input file of the job that holds it
    std::string line;  // the line as the good job writes it, "{}" standing for the number
    std::string good;  // the number the good job has there
    unsigned form = Plain;
    // The value the run took for the field, asked after a run that read the field whole; none:
    // the status alone is checked.
    std::function<double()> value = nullptr;
    // The values the field's range takes (a valid form outside is refused as a damaged one
    // is); none: every value.
    std::function<bool(double)> in_range = nullptr;
    // Valid forms of the field in place of number_forms::Valid_Forms, where those lie outside
    // every run the job can make (a cell edge of 0.001 angstrom); each keeps the shapes of
    // the shared list (a point first or last, an exponent, an uncertainty).
    std::vector<number_forms::Valid> valid = {};
    // Forms the format reads by design (a word that keeps the keyword's default): left out of
    // the damaged and the valid ones here and checked beside the table.
    std::vector<std::string> designed = {};
    // The range Check_Extremes writes the field with; none: the extremes of single precision.
    Extremes extremes = {};
};

// A run of a console program in the folder, `typed` its console input: the status `run` gives
// and what the console said.
inline Outcome Console_Run(const std::function<int()>& run, std::string_view typed = "") {
    console_test::Console_Capture console(typed);
    Outcome o;
    o.status = run();
    o.said = console.text();
    return o;
}

// Whether the text holds `words` not followed by a digit (line 7, not line 70).
inline bool Holds(const std::string& text, const std::string& words) {
    for (std::size_t at = text.find(words); at != std::string::npos;
         at = text.find(words, at + 1)) {
        const std::size_t end = at + words.size();
        if (end == text.size() || !std::isdigit(static_cast<unsigned char>(text[end]))) return true;
    }
    return false;
}

// Whether a refusal names the file and the line: "line 7 of job.qkf", or "line 7" and the file
// elsewhere in what the run said.
inline bool Names_Line(const std::string& said, const std::string& file, int line) {
    return Holds(said, "line " + std::to_string(line)) && said.find(file) != std::string::npos;
}

// A program and a good job of it.
struct Program {
    std::map<std::string, std::string> job;  // the job's files by name, in the folder
    std::function<Outcome()> run;            // runs the program on the job in the folder
    // Whether what the run said names the line of the file, by the program's words for it.
    std::function<bool(const std::string& said, const std::string& file, int line)> names =
        Names_Line;
};

// The number as the field holds it: right-aligned in the columns of a fixed-column field.
inline std::string In_Field(const Field& f, std::string_view number) {
    if (!(f.form & Fixed) || number.size() >= f.good.size()) return std::string(number);
    return std::string(f.good.size() - number.size(), ' ') + std::string(number);
}

// Whether the form can be written in the field.
inline bool Fits(const Field& f, std::string_view number) {
    return !(f.form & Fixed) || number.size() <= f.good.size();
}

// The job's file with the line of the field written as `written`; the number (from 1) of that
// line in `line_number`.
inline std::string Written_As(const Program& p, const Field& f, const std::string& written,
                              int* line_number = nullptr) {
    const auto file = p.job.find(f.file);
    EXPECT_NE(file, p.job.end()) << f.file;
    if (file == p.job.end()) return {};
    const std::vector<std::string> lines = console_test::Console_Capture::split_lines(file->second);
    const std::string good = number_fields::Written(f.line, f.good);
    const auto at = std::find(lines.begin(), lines.end(), good);
    EXPECT_NE(at, lines.end()) << "the job's " << f.file << " has no line: " << good;
    if (at == lines.end()) return file->second;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), good), 1) << good;
    if (line_number) *line_number = static_cast<int>(at - lines.begin()) + 1;
    std::string text;
    for (auto l = lines.begin(); l != lines.end(); ++l) text += (l == at ? written : *l) + "\n";
    return text;
}

// The job's file with the line of the field written with `number`.
inline std::string Written(const Program& p, const Field& f, std::string_view number,
                           int* line_number = nullptr) {
    return Written_As(p, f, number_fields::Written(f.line, In_Field(f, number)), line_number);
}

inline void Write_Job(const Program& p) {
    for (const auto& [name, text] : p.job) console_test::Write_File(name, text);
}

// The outputs of the folder, the job's own files left out.
inline std::map<std::string, std::string> Outputs(const Program& p) {
    auto files = failed_runs::Snapshot();
    for (const auto& [name, text] : p.job) files.erase(name);
    return files;
}

// Runs the program on the good job with the field written as `number`.
inline Outcome Run_With(const Program& p, const Field& f, std::string_view number) {
    Write_Job(p);
    console_test::Write_File(f.file, Written(p, f, number));
    return p.run();
}

// The last lines of what a run said, for the message of a case that failed.
inline std::string Ending(const std::string& said, std::size_t count = 4) {
    std::vector<std::string> lines;
    for (const std::string& l : console_test::Console_Capture::split_lines(said))
        if (l.find_first_not_of(' ') != std::string::npos) lines.push_back(l);
    std::string text;
    for (std::size_t i = lines.size() > count ? lines.size() - count : 0; i < lines.size(); ++i)
        text += "    | " + lines[i] + "\n";
    return text;
}

// A damaged number in the field: refused with the file and the line, status 1, no output of
// the run before changed.
inline void Expect_Refused(const Program& p, const Field& f, const std::string& number) {
    int line = 0;
    const std::string text = Written(p, f, number, &line);
    Write_Job(p);
    console_test::Write_File(f.file, text);
    const auto before = Outputs(p);
    const Outcome o = p.run();
    const std::vector<std::string> changed = failed_runs::Differences(before, Outputs(p));
    std::string faults;
    if (o.status != 1) faults += " status " + std::to_string(o.status) + ";";
    if (!p.names(o.said, f.file, line))
        faults += " line " + std::to_string(line) + " of " + f.file + " not named;";
    for (const std::string& name : changed) faults += " " + name + " changed;";
    if (!faults.empty())
        ADD_FAILURE() << f.file << ": " << number_fields::Written(f.line, number) << " ->" << faults
                      << "\n"
                      << Ending(o.said);
}

// A valid number in the field: the run ends well and took its plain value.
inline void Expect_Read(const Program& p, const Field& f, const number_forms::Valid& v) {
    const Outcome o = Run_With(p, f, v.text);
    const std::string what = f.file + ": " + number_fields::Written(f.line, v.text);
    if (o.status != 0) {
        ADD_FAILURE() << what << " -> status " << o.status << "\n" << Ending(o.said);
        return;
    }
    if (f.value) {
        const double taken = f.value();
        if (!(std::fabs(taken - v.value) <= 1e-6 * std::max(1.0, std::fabs(v.value))))
            ADD_FAILURE() << what << " -> read as " << taken << ", not " << v.value;
    }
}

// The columns at which readers of the suite cut their lines before reading them (an annealing
// or command line at 80, an atom line at 120, keyword lines at 132, text lines at 256): a number
// that begins one column before one of them stands across it. A number from column 300 stands
// beyond every one, within the 512 columns of the narrowest line a reader keeps.
inline const std::vector<std::size_t> Cut_Columns = {80, 120, 132, 256};
inline constexpr std::size_t Beyond_The_Cuts = 300;

// The field's line with its good number from `column` (from 1) on, blanks before it.
inline std::string Moved_To(const Field& f, std::size_t column) {
    const std::size_t at = f.line.find("{}");
    std::string head = f.line.substr(0, at);
    head.resize(std::max(head.size() + 1, column - 1), ' ');
    return head + f.good + f.line.substr(at + 2);
}

// The field's good number moved across each cut and beyond them all: read whole, as it is
// where the good job has it.
inline void Expect_Read_At_Every_Width(const Program& p, const Field& f) {
    std::vector<std::size_t> columns;
    for (std::size_t c : Cut_Columns) columns.push_back(c - 1);
    columns.push_back(Beyond_The_Cuts);
    for (std::size_t column : columns) {
        const std::string line = Moved_To(f, column);
        Write_Job(p);
        console_test::Write_File(f.file, Written_As(p, f, line));
        const Outcome o = p.run();
        const std::string what = f.file + ": the number " + f.good + " from column " +
                                 std::to_string(column) + " of " +
                                 number_fields::Written(f.line, f.good);
        if (o.status != 0) {
            ADD_FAILURE() << what << " -> status " << o.status << "\n" << Ending(o.said);
            continue;
        }
        if (f.value) {
            const double want = std::stod(f.good), taken = f.value();
            if (!(std::fabs(taken - want) <= 1e-6 * std::max(1.0, std::fabs(want))))
                ADD_FAILURE() << what << " -> read as " << taken << ", not " << want;
        }
    }
}

// Runs the whole inventory in a fresh folder whose path holds dots: the good job first (it must
// end well), then every field with every form, and its good number across every cut.
inline void Check_Inventory(const Program& p, const std::vector<Field>& fields) {
    failed_runs::Dotted_Folder folder;
    Write_Job(p);
    const Outcome good = p.run();
    ASSERT_EQ(good.status, 0) << good.said;
    for (const Field& f : fields) {
        for (const std::string& d : number_forms::Damaged)
            if ((d != "1,5" || !(f.form & List)) && Fits(f, d) &&
                std::find(f.designed.begin(), f.designed.end(), d) == f.designed.end())
                Expect_Refused(p, f, d);
        const std::vector<number_forms::Valid>& valid =
            f.valid.empty() ? number_forms::Valid_Forms : f.valid;
        for (const number_forms::Valid& v : valid) {
            if (!Fits(f, v.text) || number_forms::Named_In(v, f.designed)) continue;
            const bool allowed = !(f.form & Integer) &&
                                 (!v.has_uncertainty || (f.form & Uncertainty)) &&
                                 (!f.in_range || f.in_range(v.value));
            if (allowed)
                Expect_Read(p, f, v);
            else
                Expect_Refused(p, f, v.text);
        }
        if (!(f.form & (Fixed | Placed))) Expect_Read_At_Every_Width(p, f);
    }
    Write_Job(p);
}

// The extremes of every field. A program's inventory test calls it with the table it gives
// Check_Inventory (or a table of its own), in a test of its own:
//
//     TEST(Modusel_Number_Inventory, EveryFieldAtItsExtremesEndsWellOrIsRefused) {
//         inv::Check_Extremes(Job(), Fields());
//     }
//
// Each field of the good job is written with the largest and smallest values its reader takes
// and with those just beyond them, and the program run on the job: where the Field states its
// range (Field::extremes) with that range's values, which must end well, and the values beyond
// it, which must be refused; elsewhere with -3.4e38, 3.4e38, -1.2e-38, 1.2e-38 and -1e-39, 1e-39
// (beyond the smallest of single precision), 1e-300 and 5e-324 (the smallest of double
// precision), -0, and sizes between them at which an output's field or a quantity derived from
// the value overflows (±100, ±1e4, ±1e5, ±1e6, ±1e9, ±1e15, ±1e30, ±1e-6, ±1e-15, 1e-30), which
// may end well or be refused, and ±3.5e38 and ±1e300 (beyond single precision), which must be
// refused but in a field read in double (Double); an integer field with -2147483648 and
// 2147483647, which may end well or be refused, and -2147483649, 2147483648, 2^53 + 1 and 2^63,
// which must be refused (a field that may hold either kind, with all of them, which may end well
// or be refused). A value outside the Field's in_range is refused as one beyond its range. Every
// field is also written with its good value spelled in 30 significant digits (an integer's with
// leading zeros), which is read as that value or refused.
// A fixed-column field is written with what fits in its columns (its widest numbers of nines).
//
// A run that ends well has status 0, took the value written (where the Field asks it), and left
// no field of asterisks of any width and no nan or infinity in any text file it made or changed,
// nor on its console. A refusal has status 1, names the file and the line, and makes or changes
// no output.

// What a value of the extremes must give.
enum class Extreme { Taken, Refused, Either };

struct Extreme_Case {
    std::string text;  // as the field is written with it
    double value;      // what the field takes of it; NaN: not asked
    Extreme expect;
};

// The good number of the field in 30 significant digits: zeros after its digits (a point first
// where it has none), or before an integer's.
inline std::string Thirty_Digits(const std::string& good, bool integer) {
    std::string number(good.substr(good.find_first_not_of(' ')));
    std::string sign;
    if (!number.empty() && (number[0] == '-' || number[0] == '+')) {
        sign = number.substr(0, 1);
        number.erase(0, 1);
    }
    const std::size_t e = number.find_first_of("eEdD");
    std::string exponent = e == std::string::npos ? "" : number.substr(e);
    std::string mantissa = number.substr(0, e);
    auto digits = [&] {
        std::size_t n = 0;
        bool leading = true;
        for (const char c : mantissa) {
            if (!std::isdigit(static_cast<unsigned char>(c))) continue;
            if (c != '0') leading = false;
            if (!leading) ++n;
        }
        return n;
    };
    if (integer) {
        while (mantissa.size() < 30) mantissa.insert(0, "0");
    } else {
        if (mantissa.find('.') == std::string::npos) mantissa += ".";
        // A good value of zero has no significant digit: thirty digits in all.
        const bool zero = digits() == 0;
        while ((zero ? mantissa.size() - 1 : digits()) < 30) mantissa += "0";
    }
    return sign + mantissa + exponent;
}

// Integers a reader of 64 bits would take or wrap: 2^53 + 1, the first that double precision
// cannot hold, and 2^63, one beyond the largest of 64 bits.
inline constexpr const char* Beyond_64_Bits[] = {"9007199254740993", "9223372036854775808"};

// The values Check_Extremes writes the field with.
inline std::vector<Extreme_Case> Extreme_Cases(const Field& f) {
    const double not_asked = std::nan("");
    std::vector<Extreme_Case> cases;
    const bool integer = f.form & Integer;
    const auto add = [&](const std::string& text, double value, Extreme expect) {
        if (!Fits(f, text)) return;
        if (expect != Extreme::Refused && f.in_range && !std::isnan(value) && !f.in_range(value))
            expect = Extreme::Refused;
        cases.push_back({text, value, expect});
    };
    const auto value_of = [&](const std::string& text) {
        char* end = nullptr;
        const double v = std::strtod(text.c_str(), &end);
        return end != text.c_str() && *end == '\0' ? v : not_asked;
    };
    if (!f.extremes.taken.empty() || !f.extremes.refused.empty()) {
        for (const std::string& t : f.extremes.taken) add(t, value_of(t), Extreme::Taken);
        for (const std::string& t : f.extremes.refused)
            cases.push_back({t, value_of(t), Extreme::Refused});
    } else if (integer) {
        add("-2147483648", -2147483648.0, Extreme::Either);
        add("2147483647", 2147483647.0, Extreme::Either);
        add("-2147483649", not_asked, Extreme::Refused);
        add("2147483648", not_asked, Extreme::Refused);
        for (const char* t : Beyond_64_Bits) add(t, not_asked, Extreme::Refused);
    } else {
        for (const char* t : {"-3.4e38", "3.4e38", "-1.2e-38", "1.2e-38", "-1e-39", "1e-39"})
            add(t, value_of(t), Extreme::Either);
        // Between them, the sizes at which a fixed field of the outputs or a result computed
        // from the value first fails: 1e5 fills the fields of six decimals that a displacement
        // is written in, and 1e30 is a value whose square (a metric, a distance squared) or
        // product with an ordinary number is beyond single precision.
        for (const char* t :
             {"-100",  "100",  "-1e4",  "1e4",  "-1e5",  "1e5",  "-1e6",   "1e6",   "-1e9",  "1e9",
              "-1e15", "1e15", "-1e30", "1e30", "-1e-6", "1e-6", "-1e-15", "1e-15", "1e-30", "-0"})
            add(t, value_of(t), Extreme::Either);
        // Below the smallest of double precision too: a field of single precision takes them
        // as 0 or refuses them.
        for (const char* t : {"1e-300", "5e-324"})
            add(t, (f.form & Double) ? value_of(t) : not_asked, Extreme::Either);
        const Extreme beyond = (f.form & Double) ? Extreme::Either : Extreme::Refused;
        add("-3.5e38", -3.5e38, beyond);
        add("3.5e38", 3.5e38, beyond);
        add("-1e300", -1e300, beyond);
        add("1e300", 1e300, beyond);
    }
    if ((f.form & Either_Kind) && f.extremes.taken.empty() && f.extremes.refused.empty()) {
        for (const char* t : {"-2147483648", "2147483647", "-2147483649", "2147483648"})
            add(t, value_of(t), Extreme::Either);
        for (const char* t : Beyond_64_Bits) add(t, value_of(t), Extreme::Either);
    }
    if (f.form & Fixed) {
        // The widest numbers the columns hold: nines (a field of implied decimals reads them
        // as its own value, not asked).
        const std::size_t w = f.good.size();
        add(std::string(w, '9'), not_asked, Extreme::Either);
        if (w > 1) add("-" + std::string(w - 1, '9'), not_asked, Extreme::Either);
    }
    const std::string thirty = Thirty_Digits(f.good, integer);
    if (Fits(f, thirty)) {
        cases.push_back({thirty, value_of(f.good), Extreme::Either});
    } else if (f.form & Fixed) {
        // As many digits as the columns hold.
        std::string widest = thirty.substr(0, f.good.size());
        if (integer) widest = thirty.substr(thirty.size() - f.good.size());
        cases.push_back({widest, value_of(f.good), Extreme::Either});
    }
    return cases;
}

// The faults of what a run of status 0 wrote: the lines of its text outputs made or changed
// (`changed`, in the snapshot `after`) and of its console that hold a field of asterisks or a
// word of no number.
inline std::string Unsound_Outputs(const std::map<std::string, std::string>& after,
                                   const std::vector<std::string>& changed,
                                   const std::string& said) {
    std::string faults;
    const auto report = [&](const std::string& where, const std::string& text) {
        const std::vector<std::string> lines = cut_fields::Lines_Unsound(text);
        for (std::size_t k = 0; k < lines.size() && k < 3; ++k)
            faults += "\n    " + where + ": " + lines[k];
        if (lines.size() > 3)
            faults += "\n    " + where + ": and " + std::to_string(lines.size() - 3) + " more";
    };
    for (const std::string& name : changed) {
        const auto file = after.find(name);
        if (file == after.end() || !cut_fields::Is_Text(file->second)) continue;
        report(name, file->second);
    }
    report("console", said);
    return faults;
}

// The field written with one value of its extremes, and what the run gave held to the rule.
inline void Expect_Extreme(const Program& p, const Field& f, const Extreme_Case& c) {
    if (c.expect == Extreme::Refused) {
        Expect_Refused(p, f, c.text);
        return;
    }
    int line = 0;
    const std::string text = Written(p, f, c.text, &line);
    Write_Job(p);
    console_test::Write_File(f.file, text);
    const auto before = Outputs(p);
    const Outcome o = p.run();
    const auto after = Outputs(p);
    const std::vector<std::string> changed = failed_runs::Differences(before, after);
    const std::string what = f.file + ": " + number_fields::Written(f.line, In_Field(f, c.text));
    if (o.status == 0) {
        std::string faults = Unsound_Outputs(after, changed, o.said);
        if (f.value && !std::isnan(c.value)) {
            const double taken = f.value();
            if (!(std::fabs(taken - c.value) <= 1e-6 * std::max(std::fabs(c.value), 1e-300)))
                faults += "\n    read as " + std::to_string(taken) + ", not " + c.text;
        }
        if (!faults.empty()) ADD_FAILURE() << what << " -> status 0, but" << faults;
        return;
    }
    if (o.status == 1 && c.expect == Extreme::Either) {
        std::string faults;
        if (!p.names(o.said, f.file, line))
            faults += " line " + std::to_string(line) + " of " + f.file + " not named;";
        for (const std::string& name : changed) faults += " " + name + " changed;";
        if (!faults.empty())
            ADD_FAILURE() << what << " -> refused, but" << faults << "\n" << Ending(o.said);
        return;
    }
    ADD_FAILURE() << what << " -> status " << o.status
                  << (c.expect == Extreme::Taken ? ", where its range takes it" : "") << "\n"
                  << Ending(o.said);
}

// Runs the extremes of every field in a fresh folder whose path holds dots: the good job first
// (it must end well, its outputs whole), then each field with each value of Extreme_Cases.
// Under the sanitizers a run costs some twenty times what it costs in the release build, and the
// extremes of every field of a large job would outlast a test's time: there they take every
// Sanitized_Field_Stride-th field only. The release build takes every one; the sanitizers watch
// the readers' memory and arithmetic, which those fields reach as well.
inline constexpr std::size_t Sanitized_Field_Stride = sanitized_stride::Sanitized_Stride;

// One part of a large job's fields, that the parts of one check run side by side as tests of
// their own: of the fields the whole check takes (under the sanitizers every
// Sanitized_Field_Stride-th), those whose place among them is `part` counted by `parts`, so
// that the parts together take the same fields as the whole.
struct Field_Part {
    std::size_t part = 0, parts = 1;
};

inline void Check_Extremes(const Program& p, const std::vector<Field>& fields,
                           Field_Part share = {}) {
    failed_runs::Dotted_Folder folder;
    Write_Job(p);
    const Outcome good = p.run();
    ASSERT_EQ(good.status, 0) << good.said;
    const auto outputs = Outputs(p);
    std::vector<std::string> made;
    for (const auto& [name, bytes] : outputs) made.push_back(name);
    const std::string faults = Unsound_Outputs(outputs, made, good.said);
    EXPECT_TRUE(faults.empty()) << "the good job ->" << faults;
    const std::size_t parts = std::max<std::size_t>(share.parts, 1);
    for (std::size_t k = 0; k < fields.size(); k += Sanitized_Field_Stride) {
        if ((k / Sanitized_Field_Stride) % parts != share.part) continue;
        for (const Extreme_Case& c : Extreme_Cases(fields[k])) Expect_Extreme(p, fields[k], c);
    }
    Write_Job(p);
}

// The longest line the program's reader of the field takes whole (`limit` characters, the
// keyword lines' 2048): the field's good number moved to the end of a line of exactly that
// length is read whole, and one more column on, the line is refused with the file and the line
// and `words` (its text for the refusal of a line too long), status 1, no output changed, where
// a reader that cut the line would take what stood before the cut.
inline void Check_Line_Limit(const Program& p, const std::vector<Field>& fields, std::size_t limit,
                             const std::string& words) {
    failed_runs::Dotted_Folder folder;
    Write_Job(p);
    ASSERT_EQ(p.run().status, 0);
    for (const Field& f : fields) {
        const std::size_t tail = f.line.size() - f.line.find("{}") - 2;
        const std::size_t last = limit - f.good.size() - tail + 1;
        const std::string within = Moved_To(f, last), beyond = Moved_To(f, last + 1);
        ASSERT_EQ(within.size(), limit) << f.line;
        Write_Job(p);
        console_test::Write_File(f.file, Written_As(p, f, within));
        const Outcome o = p.run();
        EXPECT_EQ(o.status, 0) << f.file << ": " << f.line << " with " << f.good
                               << " ending a line of " << limit << " characters\n"
                               << Ending(o.said);
        if (o.status == 0 && f.value) {
            const double want = std::stod(f.good), taken = f.value();
            EXPECT_NEAR(taken, want, 1e-6 * std::max(1.0, std::fabs(want))) << f.line;
        }
        int line = 0;
        const std::string text = Written_As(p, f, beyond, &line);
        Write_Job(p);
        console_test::Write_File(f.file, text);
        const auto before = Outputs(p);
        const Outcome refused = p.run();
        EXPECT_EQ(refused.status, 1) << f.line << " in a line of " << limit + 1 << " characters";
        EXPECT_TRUE(p.names(refused.said, f.file, line) &&
                    refused.said.find(words) != std::string::npos)
            << f.line << " in a line of " << limit + 1 << " characters\n"
            << Ending(refused.said);
        EXPECT_EQ(failed_runs::Differences(before, Outputs(p)), std::vector<std::string>{})
            << f.line;
    }
    Write_Job(p);
}

// A field for every number of every line of the job's file (a word of the grammar's numbers,
// between blanks or commas), in the order of the file: the inventory of a file whose every
// number its reader reads. A word of digits alone may stand for an integer or a real
// (Either_Kind); a line the file holds more than once is left to its first field's reader (the
// field is found by its line). With Fixed, each number is the fixed-column field that ends
// where it does, from the end of the word before it. `fields` given for a line and a number
// of it (the same line text) replace those made here, so that a field keeps its range.
inline std::vector<Field> Every_Number(const Program& p, const std::string& file,
                                       unsigned form = Plain,
                                       const std::vector<Field>& fields = {}) {
    std::vector<Field> every;
    const auto job = p.job.find(file);
    EXPECT_NE(job, p.job.end()) << file;
    if (job == p.job.end()) return every;
    const std::vector<std::string> lines = console_test::Console_Capture::split_lines(job->second);
    for (const std::string& line : lines) {
        if (std::count(lines.begin(), lines.end(), line) != 1) continue;
        const auto separator = [](char c) { return c == ' ' || c == ',' || c == '\t'; };
        for (std::size_t at = 0, previous_end = 0; at < line.size();) {
            if (separator(line[at])) {
                ++at;
                continue;
            }
            std::size_t end = at;
            while (end < line.size() && !separator(line[end])) ++end;
            const std::string word = line.substr(at, end - at);
            if (quarnel::Is_Number(word, {.Uncertainty = true, .Single = false})) {
                const std::size_t from = (form & Fixed) ? previous_end : at;
                Field f{file, line.substr(0, from) + "{}" + line.substr(end),
                        line.substr(from, end - from), form};
                if (!(form & Fixed) && word.find_first_not_of("0123456789") == std::string::npos)
                    f.form |= Either_Kind;
                const auto given = std::find_if(fields.begin(), fields.end(), [&](const Field& g) {
                    return g.file == f.file && number_fields::Written(g.line, g.good) == line &&
                           g.line.find("{}") == f.line.find("{}");
                });
                every.push_back(given != fields.end() ? *given : f);
            }
            previous_end = end;
            at = end;
        }
    }
    return every;
}

}  // namespace number_inventory
