#include "symmetry/symmetry_texts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

#include "numerics/algebra3d.h"
#include "numerics/fixed_text.h"
#include "numerics/math_core.h"
#include "numerics/math_predicates.h"
#include "numerics/strings_core.h"
#include "numerics/strings_expr.h"
#include "numerics/strings_format.h"

namespace quarnel {

namespace {

constexpr float Text_Tolerance = 0.0002f;
constexpr std::size_t Fraction_Width = 6;
constexpr std::size_t Component_Width = 25;
constexpr char Coordinate_Names[3] = {'x', 'y', 'z'};

// A value as a signed fraction in the six columns that the operator writers give it. The texts
// of a group repeat a handful of values, and the search for the fraction is the costly part of
// writing them: the last texts are kept by the bits of the value and of the general tolerance,
// the only things the text depends on.
const std::string& Fraction_Text(float value) {
    struct Entry {
        std::uint32_t value = 0, tolerance = 0;
        bool used = false;
        std::string text;
    };
    thread_local std::array<Entry, 64> kept;
    std::uint32_t v = 0, t = 0;
    std::memcpy(&v, &value, sizeof v);
    std::memcpy(&t, &Math_Tolerance, sizeof t);
    Entry& e = kept[((v ^ (v >> 15) ^ t) * 2654435761u) >> 26];
    if (e.used && e.value == v && e.tolerance == t) return e.text;
    Format_Fraction_2Digit(value, e.text, static_cast<int>(Fraction_Width));
    e.value = v;
    e.tolerance = t;
    e.used = true;
    return e.text;
}

// Column 1, 2, 3 of the coordinate letter x, y, z in either case; 0 for any other character.
int Coordinate_Column(char c) {
    switch (c) {
        case 'x':
        case 'X':
            return 1;
        case 'y':
        case 'Y':
            return 2;
        case 'z':
        case 'Z':
            return 3;
        default:
            return 0;
    }
}

bool Next_Is_Coordinate(std::string_view s, std::size_t pos) {
    for (std::size_t k = pos + 1; k < s.size(); ++k)
        if (s[k] != ' ') return Coordinate_Column(s[k]) > 0;
    return false;
}

bool Fail_Wrong_Operator(std::string_view whole) {
    Set_Symmetry_Error(std::string(" The above operator is wrong: ").append(whole));
    return false;
}

// Reads one component from pos up to and past its separator into row i of the rotation and
// its constant term t. Returns false with the error state set on a character outside the
// notation, or on a constant that is not read whole: a second constant, a fraction without
// numerator or denominator, a point without digits, digits that run into a coefficient (12x,
// 1.5x), two signs in a row or a sign that ends the component. Each of those would otherwise
// stand as another operator than the one written, such as -x+--/2 read as -x.
bool Read_Component(std::string_view s, std::size_t& pos, int i, IMat3& rotation, float& t,
                    bool& something_read, std::string_view whole) {
    enum class Part { None, Integer, Decimal, Denominator };
    Part part = Part::None;
    int sign = 1, multiplier = 1, number_sign = 1;
    // Digits are gathered in double precision, which holds denominators of any length that a
    // text can carry without wrapping around.
    double value = 0.0, place = 0.1, denominator = 0.0;
    bool number_closed = false, number_digits = false, denominator_digits = false;
    char previous = ' ';
    for (; pos < s.size(); ++pos) {
        const char c = s[pos];
        if (c == ',' || c == '*') {
            ++pos;
            break;
        }
        if (c == ' ') continue;
        something_read = true;
        const bool after_sign = previous == '+' || previous == '-';
        const bool after_number = (previous >= '0' && previous <= '9' && part != Part::None) ||
                                  previous == '.' || previous == '/';
        previous = c;
        if (const int j = Coordinate_Column(c); j > 0) {
            if (after_number) return Fail_Wrong_Operator(whole);
            rotation(i, j) = sign * multiplier;
            sign = 1, multiplier = 1;
            number_closed = part != Part::None;
        } else if (c == '+' || c == '-') {
            const bool open_number =
                part != Part::None &&
                (!number_digits || (part == Part::Denominator && !denominator_digits));
            if (after_sign || open_number) return Fail_Wrong_Operator(whole);
            sign = c == '-' ? -1 : 1;
            number_closed = part != Part::None;
        } else if (c >= '0' && c <= '9') {
            const int digit = c - '0';
            if (Next_Is_Coordinate(s, pos)) {
                if (after_number) return Fail_Wrong_Operator(whole);
                multiplier = digit;
                previous = 'm';
                continue;
            }
            if (number_closed) return Fail_Wrong_Operator(whole);
            number_sign = sign;
            if (part == Part::None) part = Part::Integer;
            if (part == Part::Integer) {
                value = 10.0 * value + digit;
                number_digits = true;
            } else if (part == Part::Decimal) {
                value += digit * place;
                place /= 10.0;
                number_digits = true;
            } else {
                denominator = 10.0 * denominator + digit;
                denominator_digits = true;
            }
        } else if (c == '.' || c == '/') {
            const bool again = c == '.' ? part == Part::Decimal || part == Part::Denominator
                                        : part == Part::Denominator;
            if (number_closed || again || (c == '/' && !number_digits))
                return Fail_Wrong_Operator(whole);
            if (part == Part::None) number_sign = sign;
            part = c == '.' ? Part::Decimal : Part::Denominator;
        } else {
            Set_Symmetry_Error(std::string(" Invalid character... ") + c + " in operator string");
            return false;
        }
    }
    if (previous == '+' || previous == '-' || previous == 'm') return Fail_Wrong_Operator(whole);
    if (part != Part::None && !number_digits) return Fail_Wrong_Operator(whole);
    if (part == Part::Denominator) {
        if (denominator == 0.0) return Fail_Wrong_Operator(whole);
        value /= denominator;
    }
    // A number beyond the single-precision range is no translation.
    if (!(std::abs(value) <= std::numeric_limits<float>::max())) return Fail_Wrong_Operator(whole);
    t = static_cast<float>(number_sign * value);
    return true;
}

// Writes component i of the operator at out and returns its length: the coordinate terms (+x,
// -y, +2z) and the translation, the blanks of the integer fields removed and a leading "+"
// dropped. The terms are built in a work text of at most 21 characters, within the 25 the
// component is cut at.
std::size_t Write_Operator_Component(const IMat3& rotation, const Vec3& translation, int i,
                                     char* out) {
    char w[40];
    std::size_t n = 0;
    for (int j = 1; j <= 3; ++j) {
        const int r = rotation(i, j);
        if (r == 1) {
            w[n++] = '+';
        } else if (r == -1) {
            w[n++] = '-';
        } else if (r != 0) {
            if (r > 0) w[n++] = '+';
            char buffer[16];
            const int length = std::snprintf(buffer, sizeof buffer, "%3d", r);
            if (length > 3) {
                std::memcpy(w + n, "***", 3);
            } else {
                std::memcpy(w + n, buffer, 3);
            }
            n += 3;
        } else {
            continue;
        }
        w[n++] = Coordinate_Names[j - 1];
    }
    if (std::abs(translation(i)) > Text_Tolerance) {
        const std::string& f = Fraction_Text(translation(i));
        std::memcpy(w + n, f.data(), f.size());
        n += f.size();
    }
    if (n > Component_Width) n = Component_Width;
    std::size_t m = 0;
    bool first = true;
    for (std::size_t k = 0; k < n; ++k) {
        const char c = w[k];
        if (c == ' ') continue;
        if (first && c == '+') {
            first = false;
            continue;
        }
        first = false;
        out[m++] = c;
    }
    return m;
}

// The text of an operator whose rotation elements are 0, 1 and -1, as the components above
// write it, with its length in n: no term is then cut and no integer field written; false
// for any other rotation. A fraction text holds no blanks.
bool Write_Unit_Operator(const IMat3& rotation, const Vec3& translation, char* out,
                         std::size_t& n) {
    for (int x : rotation.m)
        if (x < -1 || x > 1) return false;
    n = 0;
    for (int i = 1; i <= 3; ++i) {
        const int code = 9 * (rotation(i, 1) + 1) + 3 * (rotation(i, 2) + 1) + rotation(i, 3) + 1;
        const detail::Unit_Terms& terms = detail::Unit_Terms_Table[static_cast<std::size_t>(code)];
        std::memcpy(out + n, terms.text, sizeof terms.text);
        n += terms.length;
        if (std::abs(translation(i)) > Text_Tolerance) {
            const std::string& f = Fraction_Text(translation(i));
            const std::size_t skip = terms.length == 0 && !f.empty() && f[0] == '+' ? 1 : 0;
            std::memcpy(out + n, f.data() + skip, f.size() - skip);
            n += f.size() - skip;
        }
        if (i < 3) out[n++] = ',';
    }
    return true;
}

bool Holds_Coordinate(std::string_view s) {
    return s.find_first_of("xyz") != std::string::npos;
}

// Removes the constant term of a blank-free, lower-case component, in front of its coordinate
// terms (1/2+x, 1/2-x) or behind them (x+1/2, x-1/2).
void Drop_Constant(std::string& c) {
    const std::size_t length = c.size();
    for (char mark : {'+', '-'}) {
        const std::size_t last = c.rfind(mark);
        if (last == std::string::npos) continue;
        if (!Holds_Coordinate(std::string_view(c).substr(last + 1))) {
            c.erase(last);
        } else {
            const std::size_t first = c.find(mark);
            // A leading minus stays with the coordinate term that follows it.
            if (first >= 1 && !Holds_Coordinate(std::string_view(c).substr(0, first)))
                c.erase(0, mark == '+' ? first + 1 : first);
        }
        if (c.size() != length) return;
    }
}

const char* Rotation_Type_Text(int trace, int det) {
    if (det == -1) {
        switch (trace) {
            case -3:
                return "-1";
            case -2:
                return "-6";
            case -1:
                return "-4";
            case 0:
                return "-3";
            case 1:
                return "m or g";
            default:
                return nullptr;
        }
    }
    if (det == 1) {
        switch (trace) {
            case -1:
                return "2 or 21";
            case 0:
                return "3 or 31/32";
            case 1:
                return "4 or 41,42...";
            case 2:
                return "6 or 61,62,...";
            case 3:
                return "1";
            default:
                return nullptr;
        }
    }
    return nullptr;
}

int Nearest_Int(float x) {
    const float r = std::round(x);
    return std::abs(r) < 1.0e6f ? static_cast<int>(r) : 1000000;
}

}  // namespace

std::string_view detail::Fraction_Text_Of(float value) {
    return Fraction_Text(value);
}

void Parse_Operator_Text(std::string_view Text, int Start, IMat3& Rotation, Vec3* Translation,
                         bool Check_Det) {
    Clear_Symmetry_Error();
    const bool check_det = Check_Det;
    Rotation = IMat3{};
    if (Translation) *Translation = Vec3{};
    const std::string_view s = Trimmed(Text);
    std::size_t pos = Start > 1 ? static_cast<std::size_t>(Start - 1) : 0;
    for (int i = 1; i <= 3; ++i) {
        float t = 0.0f;
        bool something_read = false;
        if (pos < s.size() && !Read_Component(s, pos, i, Rotation, t, something_read, Text)) return;
        if (!something_read) {
            Set_Symmetry_Error(" Blank operator field");
            return;
        }
        if (Translation) (*Translation)(i) = t;
    }
    if (check_det && Determinant_3x3(Rotation) == 0) Fail_Wrong_Operator(Text);
}

void Format_Operator_Text(const IMat3& Rotation, const Vec3& Translation, std::string& Text,
                          std::size_t Length) {
    char buffer[3 * Component_Width + 2];
    std::size_t n = 0;
    if (Write_Unit_Operator(Rotation, Translation, buffer, n)) {
        Text.assign(buffer, std::min(n, Length));
        return;
    }
    n = Write_Operator_Component(Rotation, Translation, 1, buffer);
    buffer[n++] = ',';
    n += Write_Operator_Component(Rotation, Translation, 2, buffer + n);
    buffer[n++] = ',';
    n += Write_Operator_Component(Rotation, Translation, 3, buffer + n);
    Text.assign(buffer, std::min(n, Length));
}

void Read_Generator_Text(std::string_view Text, bool& Ok, std::string* Type_Text) {
    Clear_Symmetry_Error();
    Ok = false;
    const std::size_t first = Text.find(','), last = Text.rfind(',');
    std::string_view parts[3];
    if (first == std::string_view::npos) {
        parts[2] = Text;
    } else {
        parts[0] = Text.substr(0, first);
        if (last > first) parts[1] = Text.substr(first + 1, last - first - 1);
        parts[2] = Text.substr(last + 1);
    }
    Mat3 m;
    for (int i = 1; i <= 3; ++i) {
        std::string c = Lower_Case(Remove_Blanks(parts[i - 1]));
        Drop_Constant(c);
        Vec3 row;
        Parse_Linear_Expression(c, row, {'x', 'y', 'z'});
        for (int j = 1; j <= 3; ++j) m(i, j) = row(j);
    }
    float off_integer = 0.0f;
    for (float x : m.m) off_integer += std::abs(std::round(x) - x);
    const float det = Determinant_3x3(m);
    if (Type_Text) {
        if (const char* kind = Rotation_Type_Text(Nearest_Int(Matrix_Trace(m)), Nearest_Int(det)))
            *Type_Text = kind;
        *Type_Text = std::string(Trimmed(*Type_Text)) + "  [undet. loc.]";
    }
    // Written as negated tests so that a matrix with non-finite elements is refused too.
    if (!(off_integer <= Text_Tolerance)) {
        Set_Symmetry_Error("The matrix corresponding to a generator has non-integer values!");
        return;
    }
    if (!(std::abs(std::abs(det) - 1.0f) <= Text_Tolerance)) {
        Set_Symmetry_Error(
            "The matrix corresponding to a generator has a determinant with absolute value "
            "different of 1.0");
        return;
    }
    Ok = true;
}

namespace {

// Appends the term a times the coordinate letter, as written in a position text.
void Append_Position_Term(float a, char letter, bool started, std::string& out) {
    if (std::abs(std::abs(a) - 1.0f) <= Text_Tolerance) {
        if (a < 0)
            out += '-';
        else if (started)
            out += '+';
        out += letter;
        return;
    }
    const std::string& text = Fraction_Text(a);
    std::string_view s = text;
    s.remove_prefix(std::min(s.find_first_not_of(' '), s.size()));
    if (!started && !s.empty() && s[0] == '+') s.remove_prefix(1);
    const std::size_t slash = s.find('/');
    if (slash == std::string_view::npos) {
        out += s;
        out += letter;
        return;
    }
    // The letter stands at the numerator: x/2 for 1/2, 2x/3 for 2/3.
    const std::size_t digits = !s.empty() && (s[0] == '+' || s[0] == '-') ? 1 : 0;
    out += s.substr(0, digits);
    if (s.substr(digits, slash - digits) != "1") out += s.substr(digits, slash - digits);
    out += letter;
    out += s.substr(slash);
}

}  // namespace

void Format_Position_Text(const Mat3& Matrix, const Vec3& Translation, std::string& Text,
                          std::size_t Length) {
    thread_local std::string out;
    out.clear();
    for (int i = 1; i <= 3; ++i) {
        bool started = false;
        for (int j = 1; j <= 3; ++j) {
            const float a = Matrix(i, j);
            if (a == 0.0f) continue;
            Append_Position_Term(a, Coordinate_Names[j - 1], started, out);
            started = true;
        }
        const float t = Translation(i);
        if (!(std::abs(t) <= Text_Tolerance && started)) {
            const std::string& s = Fraction_Text(t);
            const float row_sum =
                std::abs(Matrix(i, 1)) + std::abs(Matrix(i, 2)) + std::abs(Matrix(i, 3));
            const bool drop_plus = row_sum <= 3.0f * Text_Tolerance && !s.empty() && s[0] == '+';
            out.append(s, drop_plus ? 1 : 0);
        }
        if (i < 3) out += ", ";
    }
    if (out.size() > Length) out.resize(Length);
    Text.clear();
    for (char c : out)
        if (c != ' ') Text += c;
}

}  // namespace quarnel
