#include "numerics/widened_records.h"

#include <algorithm>

namespace quarnel {

std::vector<std::string_view> Parted_Words(std::string_view line, std::string_view parting) {
    std::vector<std::string_view> words;
    for (std::size_t i = line.find_first_not_of(parting); i != std::string_view::npos;) {
        const std::size_t j = std::min(line.find_first_of(parting, i), line.size());
        words.push_back(line.substr(i, j - i));
        i = line.find_first_not_of(parting, j);
    }
    return words;
}

bool Record_Texts(std::string_view line, std::span<const Record_Column> columns,
                  std::vector<std::string_view>& texts, std::string_view parting) {
    texts = Parted_Words(line, parting);
    if (texts.size() == columns.size()) return true;
    if (texts.size() > columns.size()) return false;
    for (const std::string_view w : texts) {
        const std::size_t end = static_cast<std::size_t>(w.data() - line.data()) + w.size();
        if (std::none_of(columns.begin(), columns.end(),
                         [&](const Record_Column& c) { return c.at + c.width == end; }))
            return false;
    }
    texts.clear();
    for (const Record_Column& c : columns)
        texts.push_back(c.at < line.size() ? line.substr(c.at, c.width) : std::string_view());
    return true;
}

}  // namespace quarnel
