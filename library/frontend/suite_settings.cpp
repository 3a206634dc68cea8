/*
 * Cuts a settings text into lines and cleans each one, keeping index and line number in step;
 * Settings_Value then takes the value from a cleaned line.
 */
#include "frontend/suite_settings.h"

#include <algorithm>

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

std::vector<std::string> Settings_Lines(std::string_view text, std::string_view file,
                                        std::vector<std::string>& faults) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        // Without a further line feed the minimum gives the text's end, and the next position lies
        // past it and ends the loop; "a\n" yields one line, not two.
        const std::size_t end = std::min(text.find('\n', at), text.size());
        std::string raw(text.substr(at, end - at));
        at = end + 1;
        // The carriage return of a CR LF end must go before the check, which would otherwise get
        // it as part of the line.
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        const int number = static_cast<int>(lines.size()) + 1;
        if (const std::string fault = Blank_Separators(raw, file, number); !fault.empty()) {
            faults.push_back(fault);
            // The empty entry keeps later lines at their own numbers.
            lines.emplace_back();
            continue;
        }
        lines.push_back(Settings_Line(raw));
    }
    return lines;
}

std::string Settings_Value(std::string_view line) {
    const std::size_t eq = line.find('=');
    return std::string(
        Trimmed_Both(eq == std::string_view::npos ? line : line.substr(eq + 1), " \t"));
}

}  // namespace quarnel::frontend
