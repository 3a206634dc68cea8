// Helpers for the fixed-length texts of the library's records and messages.
//
// A text is held in a std::string without trailing blanks. Where a record or message gives a
// text a fixed length, assignment cuts it to that length; comparisons ignore trailing blanks;
// padding to the declared length appears only when a text is written in a fixed-column layout.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quarnel {

// The text without its trailing blanks (code 32 only).
inline std::string_view Trimmed(std::string_view s) {
    std::size_t n = s.size();
    while (n > 0 && s[n - 1] == ' ') --n;
    return s.substr(0, n);
}

// Trimmed length: the position of the last character that is not a blank, 0 when all blank.
inline int Len_Trim(std::string_view s) {
    return static_cast<int>(Trimmed(s).size());
}

// Assigns `src` to a text of declared length `n`: cut at n characters, trailing blanks dropped.
inline void Set_Text(std::string& dst, std::string_view src, std::size_t n) {
    dst.assign(Trimmed(src.substr(0, n)));
}

inline std::string Fixed_Text(std::string_view src, std::size_t n) {
    return std::string(Trimmed(src.substr(0, n)));
}

// The text padded with blanks (or cut) to exactly n characters, for fixed-column output.
inline std::string Padded(std::string_view s, std::size_t n) {
    std::string out(s.substr(0, n));
    out.resize(n, ' ');
    return out;
}

// Equality of two texts with trailing blanks ignored, as between blank-padded fixed texts.
inline bool Same_Text(std::string_view a, std::string_view b) {
    return Trimmed(a) == Trimmed(b);
}

// Length of every module error message.
constexpr std::size_t Error_Text_Length = 150;

}  // namespace quarnel
