#include "frontend/suite_settings.h"

#include "frontend/keyword_values.h"
#include "numerics/fixed_text.h"

namespace quarnel::frontend {

std::string Settings_Line(std::string_view raw) {
    if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
    // A tab stands where a blank was meant, as in every keyword line of the suite.
    std::string text(raw);
    Blank_Tabs(text);
    const std::string_view line = Trimmed_Both(text);
    if (line.empty() || line.front() == '!') return {};
    return std::string(line);
}

std::string Settings_Value(std::string_view line) {
    const std::size_t eq = line.find('=');
    return std::string(
        Trimmed_Both(eq == std::string_view::npos ? line : line.substr(eq + 1), " \t"));
}

}  // namespace quarnel::frontend
