// Test helper for the readers' rule on numbers: a reader takes a number whole or refuses it,
// naming the line. A number that is not finite (and, in an integer field, one beyond 32 bits), a
// damaged form of a number (1e, -, 0x10, 1,5, 1.5(3)x, a word), and a valid form the field's
// format does not write (an uncertainty where it has none, a fraction in an integer field) or
// whose value lies beyond what the field feeds takes: each is refused with its message, where
// the reader would otherwise take it for no number and fill in a default, leave a line out or
// take the digits before its fault. A table of the numbers of a text: each is written with every
// such form and with the valid forms and a good value in its place, and the reader must refuse
// the first with their messages and read the others as their plain values.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/failed_runs.h"
#include "support/number_forms.h"

namespace number_fields {

// One number of the text: line `line` (from 1) written as `text`, the number in place of "{}"
// (or right-adjusted in the columns of a run of "@", a fixed-column field);
// `good` is a value the reader takes there and `want` what `value` gives of the result then.
template <class Result>
struct Field {
    int line;
    std::string text;
    std::string good;
    double want;
    std::function<double(const Result&)> value;
    bool integer = false;
    bool uncertainty = false;  // the field's format writes an uncertainty in brackets
    // The plain values the field takes (every value when empty): a valid form beyond them is
    // refused for its range.
    std::function<bool(double)> in_range = {};
    // What `value` gives of a plain value read there; when empty, the value scaled as `want`
    // scales `good`.
    std::function<double(double)> read_as = {};
    std::vector<std::string> skip = {};  // forms the field reads by a rule of its own
};

// Why a reader refuses a number of a field.
enum class Refused {
    Not_Finite,      // NaN, Inf, 1e400: a number single precision cannot hold
    Beyond_Integer,  // an integer field's number beyond 32 bits
    Not_A_Number,    // a damaged form, a word, an uncertainty where the field has none
    Not_An_Integer,  // a number that is no integer in an integer field
    Out_Of_Range,    // a number beyond what the field feeds (a cell edge below 0)
};

// The columns of the fixed-column field of a text: its run of "@" (none: the text has "{}").
inline std::pair<std::size_t, std::size_t> Field_Columns(const std::string& text) {
    if (text.find("{}") != std::string::npos) return {std::string::npos, 0};
    const std::size_t b = text.find('@');
    const std::size_t e = std::min(text.find_first_not_of('@', b), text.size());
    return {b, e - b};
}

// Whether the number can stand in the text's field: a form wider than a fixed-column field
// would run into the next one.
inline bool Fits(const std::string& text, std::string_view number) {
    const auto [at, width] = Field_Columns(text);
    return at == std::string::npos || number.size() <= width;
}

// The text with the number in place of "{}", or right-adjusted in its fixed-column field.
inline std::string Written(std::string text, std::string_view number) {
    const auto [at, width] = Field_Columns(text);
    if (at == std::string::npos) {
        text.replace(text.find("{}"), 2, number);
    } else {
        text.replace(at, width, std::string(width - number.size(), ' ') + std::string(number));
    }
    return text;
}

// The message of the readers' refusal, without the prefix of the module: "The number NaN in line
// 7 is not finite: ", "The word 1e in line 7 is not a number: " and the like, and the line
// without its leading blanks. A refusal for the range is each reader's own.
inline std::string Refusal(std::string_view number, int line, std::string_view text, Refused why) {
    const std::size_t first = text.find_first_not_of(' ');
    const std::string what = why == Refused::Not_Finite       ? "number"
                             : why == Refused::Beyond_Integer ? "number"
                                                              : "word";
    const char* fault = why == Refused::Not_Finite ? " is not finite: "
                        : why == Refused::Beyond_Integer
                            ? " is beyond the range of an integer field: "
                        : why == Refused::Not_An_Integer ? " is not an integer: "
                                                         : " is not a number: ";
    return "The " + what + " " + std::string(number) + " in line " + std::to_string(line) + fault +
           std::string(first == std::string_view::npos ? "" : text.substr(first));
}
inline std::string Refusal(std::string_view number, int line, std::string_view text, bool integer) {
    return Refusal(number, line, text, integer ? Refused::Beyond_Integer : Refused::Not_Finite);
}

// The numbers a field is written with, each with why it is refused there (nothing: it is read).
template <class Result>
std::vector<std::pair<std::string, std::optional<Refused>>> Forms_Of(const Field<Result>& f) {
    std::vector<std::pair<std::string, std::optional<Refused>>> forms;
    std::vector<std::string> skipped = f.skip;
    for (const std::string& n : failed_runs::Non_Finite) forms.emplace_back(n, Refused::Not_Finite);
    if (f.integer)
        for (const std::string& n : failed_runs::Beyond_Int)
            forms.emplace_back(n, Refused::Beyond_Integer);
    for (const std::string& n : number_forms::Damaged) {
        const bool not_finite = n == "nan" || n == "inf" || n == "1e400";
        forms.emplace_back(n, not_finite ? Refused::Not_Finite : Refused::Not_A_Number);
    }
    for (const number_forms::Valid& v : number_forms::Valid_Forms) {
        if (number_forms::Named_In(v, f.skip)) skipped.push_back(v.text);
        std::optional<Refused> why;
        if (v.has_uncertainty && !f.uncertainty)
            why = Refused::Not_A_Number;
        else if (f.integer)
            why = Refused::Not_An_Integer;
        else if (f.in_range && !f.in_range(v.value))
            why = Refused::Out_Of_Range;
        forms.emplace_back(v.text, why);
    }
    forms.emplace_back(f.good, std::nullopt);
    std::erase_if(forms, [&](const auto& form) {
        return std::find(skipped.begin(), skipped.end(), form.first) != skipped.end();
    });
    return forms;
}

// Every damaged and valid form, for a field that reads them by a rule of its own.
inline std::vector<std::string> Every_Form() {
    std::vector<std::string> forms = number_forms::Damaged;
    for (const number_forms::Valid& v : number_forms::Valid_Forms) forms.push_back(v.text);
    return forms;
}

// The plain value of a valid form, or of the good value.
inline double Plain_Value(const std::string& number) {
    for (const number_forms::Valid& v : number_forms::Valid_Forms)
        if (v.text == number) return v.value;
    return std::stod(number);
}

// The columns at which readers of the suite cut their lines before reading them (80, 120, 132,
// 180 and 256 characters): a number that begins one column before one stands across the cut; one
// from column 300 stands beyond them all, within the 512 columns of the narrowest line kept.
inline const std::vector<std::size_t> Across_The_Cuts = {79, 119, 131, 179, 255, 300};

// The field's good number moved to each of those columns (blanks before it): read as it is.
template <class Result, class Read>
void Check_Widths(const std::vector<std::string>& base, const Field<Result>& f, Read read) {
    const std::size_t at = f.text.find("{}");
    for (std::size_t column : Across_The_Cuts) {
        std::string head = f.text.substr(0, at);
        head.resize(std::max(head.size() + 1, column - 1), ' ');
        std::vector<std::string> texts = base;
        std::string& line = texts[static_cast<std::size_t>(f.line - 1)];
        line = head + f.good + f.text.substr(at + 2);
        SCOPED_TRACE("the number " + f.good + " from column " + std::to_string(column) + " of " +
                     Written(f.text, f.good));
        Result result{};
        const std::optional<std::string> error = read(texts, result);
        ASSERT_FALSE(error) << *error;
        EXPECT_NEAR(f.value(result), f.want, 1e-6 * std::max(1.0, std::fabs(f.want)));
    }
}

// Reads the base text with every field written with each form of Forms_Of in its place.
// `read(texts, result)` reads the text into the result and gives the reader's error message
// (nullopt when it has none); `expected(number, field, line text, why)` gives the message of a
// refused number.
template <class Result, class Read, class Expected>
void Check_Fields(const std::vector<std::string>& base, const std::vector<Field<Result>>& fields,
                  Read read, Expected expected) {
    for (const Field<Result>& f : fields) {
        const double good = std::stod(f.good);
        for (const auto& [number, why] : Forms_Of(f)) {
            if (!Fits(f.text, number)) continue;
            std::vector<std::string> texts = base;
            std::string& line = texts[static_cast<std::size_t>(f.line - 1)];
            line = Written(f.text, number);
            SCOPED_TRACE(line);
            Result result{};
            const std::optional<std::string> error = read(texts, result);
            if (why) {
                EXPECT_EQ(error.value_or("(no error)"), expected(number, f, line, *why));
                continue;
            }
            ASSERT_FALSE(error) << *error;
            const double plain = Plain_Value(number);
            const double want = f.read_as     ? f.read_as(plain)
                                : good != 0.0 ? f.want * plain / good
                                              : plain;
            EXPECT_NEAR(f.value(result), want, 1e-6 * std::max(1.0, std::fabs(want)));
        }
    }
}

// For a reader of free-format lines (whose numbers stand anywhere in the line): every field's
// good number across each cut and beyond them, read as it is; fixed-column fields are left out.
template <class Result, class Read>
void Check_Fields_Across_The_Cuts(const std::vector<std::string>& base,
                                  const std::vector<Field<Result>>& fields, Read read) {
    for (const Field<Result>& f : fields)
        if (Field_Columns(f.text).first == std::string::npos) Check_Widths(base, f, read);
}

}  // namespace number_fields
