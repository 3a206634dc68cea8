/*
 * Converts between operator notation and numbers: moment operators become a signed integer matrix
 * with a time-reversal integer, and site codes are turned into an operator number with a
 * translation and back. The operator reader splits its text at the last comma, then carries one
 * position through three components of the left part, each filling a matrix row. The site-code
 * reader and writer share one digit offset, so they must change together. The readers report
 * trouble through the module error state, while the writer puts asterisks where a value does not
 * fit.
 */
#include "symmetry/symmetry_magnetic.h"

#include <cmath>

#include "numerics/algebra3d.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/strings_core.h"
#include "numerics/strings_words.h"
#include "symmetry/symmetry_record.h"

namespace quarnel {

namespace {

constexpr std::size_t Site_Code_Length = 20;
// A shift is stored as one digit per axis, so 5 means no shift and 0 to 9 cover -5 to 4; the
// reader subtracts this offset and the writer adds it.
constexpr int Translation_Offset = 5;

// One integer in free format; false when the text does not begin with one.
bool Read_Integer(std::string_view text, int& value) {
    // A failed read leaves the caller's preset value untouched, because the number goes into a
    // local first.
    int v = 0;
    if (runtime::Read_List(text, v) != runtime::IO_OK) return false;
    value = v;
    return true;
}

int Moment_Column(char c) {
    switch (c) {
        case 'u':
            return 1;
        case 'v':
            return 2;
        case 'w':
            return 3;
        default:
            return 0;
    }
}

// Reads component k from pos up to and past its separator. False with the error state set on
// a character outside the notation or a component without content.
bool Read_Moment_Component(std::string_view part, std::size_t& pos, int k, IMat3& rotation,
                           std::string_view whole) {
    // A sign waits here for the next letter and then falls back to plus: u-v stores 1 in column 1
    // and -1 in column 2 of row k.
    int sign = 1;
    bool content = false;
    while (pos < part.size()) {
        const char c = part[pos++];
        if (c == ' ') continue;
        if (c == ',' || c == '*') break;
        if (c == '+' || c == '-') {
            sign = c == '+' ? 1 : -1;
            content = true;
        } else if (const int column = Moment_Column(c); column > 0) {
            rotation(k, column) = sign;
            sign = 1;
            content = true;
        } else {
            Set_Symmetry_Error(
                std::string(" Invalid character... ").append(1, c).append(" in Sym. Op."));
            return false;
        }
    }
    if (!content) Set_Symmetry_Error(std::string(" Blank operator field ").append(whole));
    return content;
}

bool Starts_With(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

void Fail_Site_Code(std::string_view text) {
    Set_Symmetry_Error(std::string(" Wrong site symmetry code: ").append(text));
}

}  // namespace

void Parse_Magnetic_Operator_Text(std::string_view Text, IMat3& Rotation, int& Time_Reversal,
                                  std::optional<bool> Check_Det) {
    Clear_Symmetry_Error();
    const std::string whole(Trimmed(Text));
    const std::string copy = Lower_Case(Trimmed_Both(Text));
    // For u,-v,w,-1 the split leaves u,-v,w as the rotation and -1 as the time reversal. Without a
    // comma the rotation part stays empty and the first component is reported as blank.
    const std::size_t last_comma = copy.rfind(',');
    Time_Reversal = 0;
    std::string_view rotation_part;
    if (last_comma != std::string::npos) {
        Read_Integer(std::string_view(copy).substr(last_comma + 1), Time_Reversal);
        rotation_part = std::string_view(copy).substr(0, last_comma);
    }
    Rotation = IMat3{};
    // The components after the keyword and its blank; a component written against the keyword
    // (msym-u,v,w) keeps its sign.
    std::size_t pos =
        Starts_With(copy, "msym") || Starts_With(copy, "dsym") ? After_Keyword(copy, 4) : 0;
    for (int k = 1; k <= 3; ++k)
        if (!Read_Moment_Component(rotation_part, pos, k, Rotation, whole)) return;
    if (Check_Det.value_or(false) && Determinant_3x3(Rotation) == 0)
        Set_Symmetry_Error(std::string(" The above operator is wrong ").append(whole));
}

void Parse_Site_Symmetry_Code(std::string_view Text, int& Operator, Vec3& Translation) {
    Clear_Symmetry_Error();
    Operator = 1;
    Translation = Vec3{};
    const std::string s = Fixed_Text(Trimmed_Both(Text), Site_Code_Length);
    if (s.empty()) return;
    const std::size_t underscore = s.find('_');
    const std::size_t dot = s.find('.');
    const std::size_t from = underscore == std::string::npos ? 0 : underscore + 1;
    const std::size_t to = dot == std::string::npos ? s.size() : dot;
    // A label alone (no underscore, no point) names the atom itself.
    const bool label_only = underscore == std::string::npos && dot == std::string::npos;
    int number = 0;
    // A point before the underscore puts to below from, and the unsigned difference would wrap, so
    // that order is tested first. In O1_2.556 the field runs from 3 to 4 and gives 2.
    if (to < from || !Read_Integer(std::string_view(s).substr(from, to - from), number)) {
        if (!label_only) Fail_Site_Code(s);
        return;
    }
    if (number < 1) {
        Fail_Site_Code(s);
        return;
    }
    Operator = number;
    if (dot == std::string::npos) return;
    int c = 0;
    if (!Read_Integer(std::string_view(s).substr(dot + 1), c)) {
        Fail_Site_Code(s);
        return;
    }
    // Integer division splits the digits: 556 gives 5, 5 and 6, hence the shift (0, 0, 1).
    Translation = Vec3{{static_cast<float>(c / 100 - Translation_Offset),
                        static_cast<float>((c % 100) / 10 - Translation_Offset),
                        static_cast<float>(c % 10 - Translation_Offset)}};
}

void Format_Site_Symmetry_Code(int Operator, const Vec3& Translation, std::string& Text) {
    Text.clear();
    if (Operator < 1) return;
    Text = "_" + (Operator > 999 ? std::string("***") : std::to_string(Operator));
    std::string digits;
    bool shifted = false;
    for (int i = 1; i <= 3; ++i) {
        // A small negative component rounds to -0.0, which still compares equal to zero and counts
        // as no shift.
        const double r = std::round(static_cast<double>(Translation(i)));
        if (r != 0.0) shifted = true;
        const double d = r + Translation_Offset;
        // The range is tested on the double before the cast, so a huge or NaN component yields an
        // asterisk instead of an undefined conversion.
        digits += d >= 0.0 && d <= 9.0 ? static_cast<char>('0' + static_cast<int>(d)) : '*';
    }
    if (shifted)
        Text += "." + digits;
    else if (Text == "_1")
        Text.clear();
}

}  // namespace quarnel
