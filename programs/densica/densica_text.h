// Small text helpers of densica's readers.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "numerics/array.h"
#include "numerics/strings_words.h"

namespace densica::text {

inline std::string Trimmed(std::string_view t) {
    const std::size_t first = t.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    return std::string(t.substr(first, t.find_last_not_of(' ') - first + 1));
}

inline std::string Left_Adjusted(std::string_view t) {
    const std::size_t first = t.find_first_not_of(' ');
    return first == std::string_view::npos ? std::string() : std::string(t.substr(first));
}

inline std::string Lower(std::string t) {
    for (char& c : t)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return t;
}

inline std::string Upper(std::string t) {
    for (char& c : t)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return t;
}

// The first n characters, padded with blanks to n.
inline std::string Head(std::string_view t, std::size_t n) {
    std::string s(t.substr(0, std::min(t.size(), n)));
    s.resize(n, ' ');
    return s;
}

// The numbers of the text up to its first word that is not a number.
inline std::vector<float> Numbers(std::string_view t) {
    quarnel::Array<float, 1> reals(20);
    quarnel::Array<int, 1> integers(20);
    int n = 0;
    quarnel::GETNUM(t, reals, integers, n);
    std::vector<float> v;
    for (int i = 1; i <= n; ++i) v.push_back(reals(i));
    return v;
}

// Cuts the first word off the text (the text is left-adjusted afterwards) and returns it.
inline std::string Cut_Word(std::string& t) {
    std::string word;
    quarnel::Cut_First_Word(t, nullptr, &word);
    return word;
}

}  // namespace densica::text
