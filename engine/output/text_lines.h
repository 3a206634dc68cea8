#pragma once
// The lines of a file built in memory and written in one pass once complete, so that a failed
// write leaves no half-built file behind a success (the CIF report and the powder CIF).

#include <cstddef>
#include <string>
#include <string_view>

#include "numerics/fixed_text.h"

namespace engine {

struct Text_Lines {
    std::string text;
    void line(std::string_view s) {
        text.append(s);
        text.push_back('\n');
    }
    template <typename... L>
    void lines(const L&... l) {
        (line(l), ...);
    }
    // Records each padded to `width` columns.
    template <typename... L>
    void padded(std::size_t width, const L&... l) {
        (line(quarnel::Padded(l, width)), ...);
    }
    // A query record: the data name, blanks up to column `column` - 1 and "?".
    void query(std::string_view name, std::size_t column) {
        std::string s(name);
        if (s.size() < column - 1)
            s.resize(column - 1, ' ');
        else
            s.push_back(' ');
        s.push_back('?');
        line(s);
    }
    void text_query(std::string_view name) { lines(name, "; ?", ";"); }
};

}  // namespace engine
