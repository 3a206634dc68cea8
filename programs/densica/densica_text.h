// Small text helpers of densica's readers.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/console_io.h"
#include "numerics/array.h"
#include "numerics/fixed_text.h"
#include "numerics/strings_core.h"
#include "numerics/strings_words.h"

namespace densica::text {

// Letter case and fixed widths come from the library's text routines.
using quarnel::Lower_Case;
using quarnel::Padded;
using quarnel::Upper_Case;

// The most numbers one line gives.
inline constexpr std::size_t Max_Line_Numbers = 20;

// The numbers of the text up to its first word that is not a number.
inline std::vector<float> Numbers(std::string_view t) {
    quarnel::Array<float, 1> reals(static_cast<int>(Max_Line_Numbers));
    quarnel::Array<int, 1> integers(static_cast<int>(Max_Line_Numbers));
    int n = 0;
    quarnel::GETNUM(t, reals, integers, n);
    std::vector<float> v;
    for (int i = 1; i <= n; ++i) v.push_back(reals(i));
    return v;
}

// The first word of the text that is a number but no finite one in single precision (NaN, Inf,
// 1e400), empty when there is none: the readers' number lists would stop at such a word.
inline std::string Non_Finite_Word(std::string_view t) {
    std::string rest(t), word;
    for (quarnel::Cut_First_Word(rest, nullptr, &word); !word.empty();
         quarnel::Cut_First_Word(rest, nullptr, &word))
        if (quarnel::Not_Finite_Number(word)) return word;
    return {};
}

// The number of blank-delimited words of the text.
inline int Word_Count(std::string_view t) {
    std::string rest(t), word;
    int n = 0;
    for (quarnel::Cut_First_Word(rest, nullptr, &word); !word.empty();
         quarnel::Cut_First_Word(rest, nullptr, &word))
        ++n;
    return n;
}

// Cuts the first word off the text (the text is left-adjusted afterwards) and returns it.
inline std::string Cut_Word(std::string& t) {
    std::string word;
    quarnel::Cut_First_Word(t, nullptr, &word);
    return word;
}

}  // namespace densica::text
