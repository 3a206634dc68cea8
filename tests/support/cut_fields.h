// The asterisks of a number written in part: the lines of an output that hold a fixed field too
// narrow for its number, told from the asterisks of a layout's rules, banners and labels.
#pragma once

#include <cctype>
#include <filesystem>
#include <fstream>
#include <istream>
#include <regex>
#include <string>
#include <vector>

namespace cut_fields {

// Whether a line holds a run of two or more asterisks that no frame of the layout accounts for:
// a single one is a label's (a*=), and so is a run against a letter (A**3); a line of
// asterisks and blanks alone is a rule, and a run against a '!' or a pair between blanks is a
// banner's border (!****  TITLE  ****!, **  WARNING  **, **** TITLE ****); a pair after a
// bracket and before a digit is a power ((yobs-ycal)**2).
inline bool Holds_Cut_Field(const std::string& line) {
    if (line.find_first_not_of("* \r") == std::string::npos) return false;
    // A title between two runs of one length, each apart from it by a blank (**** TITLE ****),
    // after an arrow or blanks.
    static const std::regex title(R"(^\s*(=>\s*)?(\*{2,}) [^*]*[^* ] \2\s*$)");
    if (std::regex_match(line, title)) return false;
    for (std::size_t at = line.find("**"); at != std::string::npos;) {
        std::size_t end = line.find_first_not_of('*', at);
        if (end == std::string::npos) end = line.size();
        const char before = at > 0 ? line[at - 1] : ' ';
        const char after = end < line.size() ? line[end] : ' ';
        const bool border =
            before == '!' || after == '!' ||
            (end - at == 2 && (before == ' ' || before == '\r') && (after == ' ' || after == '\r'));
        const bool label = std::isalpha(static_cast<unsigned char>(before)) ||
                           std::isalpha(static_cast<unsigned char>(after)) ||
                           (end - at == 2 && (before == ')' || before == '}') &&
                            std::isdigit(static_cast<unsigned char>(after)));
        if (!border && !label) return true;
        at = line.find("**", end);
    }
    return false;
}

// The lines of an output that hold the asterisks of a field written in part.
inline std::vector<std::string> Lines_Cut(std::istream& in) {
    std::vector<std::string> cut;
    for (std::string line; std::getline(in, line);)
        if (Holds_Cut_Field(line)) cut.push_back(line);
    return cut;
}

inline std::vector<std::string> Lines_Cut(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Lines_Cut(in);
}

}  // namespace cut_fields
