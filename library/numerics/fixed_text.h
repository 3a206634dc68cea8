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

// The trims of the suite, each in one place: `Trimmed` takes characters off the end of a text,
// `Trimmed_Left` off its start, `Trimmed_Both` off both. Blanks (code 32) alone by default;
// the other characters a trim takes are named in its call by one of the sets below.

// Blanks and tabs, as a typed answer or a hand-written line may hold them.
inline constexpr std::string_view Blanks_And_Tabs = " \t";
// The white space of a line: blanks, tabs, carriage returns and line feeds.
inline constexpr std::string_view White_Space = " \t\r\n";
// The padding of a field that a binary record or a C string filled: blanks and NULs.
inline constexpr std::string_view Blanks_And_Nuls{" \0", 2};

// The text without its trailing blanks.
inline std::string_view Trimmed(std::string_view s) {
    std::size_t n = s.size();
    while (n > 0 && s[n - 1] == ' ') --n;
    return s.substr(0, n);
}
// The text without its trailing characters of `chars`.
inline std::string_view Trimmed(std::string_view s, std::string_view chars) {
    const std::size_t last = s.find_last_not_of(chars);
    return last == std::string_view::npos ? std::string_view() : s.substr(0, last + 1);
}

// The text without its leading blanks (or characters of `chars`); its end stays as it is.
inline std::string_view Trimmed_Left(std::string_view s, std::string_view chars = " ") {
    const std::size_t first = s.find_first_not_of(chars);
    return first == std::string_view::npos ? std::string_view() : s.substr(first);
}

// The text without its leading and trailing blanks (or characters of `chars`).
inline std::string_view Trimmed_Both(std::string_view s, std::string_view chars = " ") {
    return Trimmed(Trimmed_Left(s, chars), chars);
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

// The words of a text, one blank between each two: a run of blanks or tabs is one blank, and
// none stands around the words. What a symbol's width is counted on (F m -3 with seven blanks
// before its m is F m -3 m), so that a cut to a record's width takes the words and not blanks.
inline std::string Single_Blanks(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size();) {
        if (s[i] == ' ' || s[i] == '\t') {
            while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
            if (!out.empty() && i < s.size()) out += ' ';
            continue;
        }
        out += s[i++];
    }
    return out;
}

// Equality of two texts with trailing blanks ignored, as between blank-padded fixed texts.
inline bool Same_Text(std::string_view a, std::string_view b) {
    return Trimmed(a) == Trimmed(b);
}

}  // namespace quarnel
