// Test helper for the readers' rule on numbers: a reader refuses a number it takes that is not
// finite (and, in an integer field, one beyond 32 bits), naming the line, where it would
// otherwise take it for no number and fill in a default or leave a line out. A table of the
// numbers of a text: each is written with every such number and with a good value in its
// place, and the reader must refuse the first with its message and read the second.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/failed_runs.h"

namespace number_fields {

// One number of the text: line `line` (from 1) written as `text`, the number in place of "{}";
// `good` is a value the reader takes there and `want` what `value` gives of the result then.
template <class Result>
struct Field {
    int line;
    std::string text;
    std::string good;
    double want;
    std::function<double(const Result&)> value;
    bool integer = false;
};

// The text with the number in place of "{}".
inline std::string Written(std::string text, std::string_view number) {
    text.replace(text.find("{}"), 2, number);
    return text;
}

// The message of the readers' refusal, without the prefix of the module: "The number NaN in line
// 7 is not finite: " and the line without its leading blanks.
inline std::string Refusal(std::string_view number, int line, std::string_view text, bool integer) {
    const std::size_t first = text.find_first_not_of(' ');
    return "The number " + std::string(number) + " in line " + std::to_string(line) +
           (integer ? " is beyond the range of an integer field: " : " is not finite: ") +
           std::string(first == std::string_view::npos ? "" : text.substr(first));
}

// Reads the base text with every field written with each number it must refuse and with its
// good value. `read(texts, result)` reads the text into the result and gives the reader's
// error message (nullopt when it has none); `expected(number, field, line text, beyond)` gives
// the message of a refused number, `beyond` telling a number beyond 32 bits from one that is
// not finite.
template <class Result, class Read, class Expected>
void Check_Fields(const std::vector<std::string>& base, const std::vector<Field<Result>>& fields,
                  Read read, Expected expected) {
    for (const Field<Result>& f : fields) {
        std::vector<std::string> numbers = failed_runs::Non_Finite;
        if (f.integer)
            numbers.insert(numbers.end(), failed_runs::Beyond_Int.begin(),
                           failed_runs::Beyond_Int.end());
        numbers.push_back(f.good);
        for (const std::string& number : numbers) {
            std::vector<std::string> texts = base;
            std::string& line = texts[static_cast<std::size_t>(f.line - 1)];
            line = Written(f.text, number);
            SCOPED_TRACE(line);
            Result result{};
            const std::optional<std::string> error = read(texts, result);
            if (number != f.good) {
                const bool beyond = number.find_first_not_of("-0123456789") == std::string::npos;
                EXPECT_EQ(error.value_or("(no error)"), expected(number, f, line, beyond));
                continue;
            }
            ASSERT_FALSE(error) << *error;
            EXPECT_NEAR(f.value(result), f.want, 1e-6 * std::fabs(f.want));
        }
    }
}

}  // namespace number_fields
