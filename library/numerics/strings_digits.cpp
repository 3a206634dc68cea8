#include "numerics/strings_digits.h"

#include <charconv>
#include <cmath>
#include <string>

#include "numerics/array.h"
#include "numerics/error_state.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"
#include "numerics/strings_format.h"
#include "numerics/strings_words.h"

namespace quarnel {

namespace {

// The number of a text: the part before an uncertainty in brackets, without blanks around it.
std::string_view Number_Part(std::string_view text) {
    return Trimmed_Both(text.substr(0, std::min(text.find('('), text.size())));
}

template <class T>
bool Nearest_Reads_As(std::string_view number, T value) {
    if (!number.empty() && number.front() == '+') number.remove_prefix(1);
    T nearest{};
    const auto [end, error] =
        std::from_chars(number.data(), number.data() + number.size(), nearest);
    return error == std::errc() && end == number.data() + number.size() && nearest == value;
}

template <class T>
bool List_Reads_As(std::string_view number, T value) {
    // The run time's message belongs to the transfer its caller made last.
    const Scoped_Restore keep(runtime::IO_Message);
    T listed{};
    return runtime::Read_List(number, listed) == runtime::IO_OK && listed == value;
}

bool Word_Reads_As(std::string_view text, float value) {
    const Scoped_Restore keep(Strings_Error_State);
    const Scoped_Restore keep_word(Strings_Non_Finite_Word);
    Array<float, 1> values(2), sigmas(2);
    int count = 0;
    Get_Numbers_With_Sigma(text, values, sigmas, count);
    return !Strings_Error && count == 1 && values(1) == value;
}

template <class T>
std::string Chars(T value, std::chars_format form, int precision) {
    char text[512];
    const auto end = std::to_chars(text, text + sizeof text, value, form, precision).ptr;
    return std::string(text, end);
}

template <class T>
std::string Shortest(T value) {
    if (!std::isfinite(value)) return runtime::List_Directed_Text(value);
    if (value == 0) return "0";
    const double size = std::fabs(static_cast<double>(value));
    if (size >= 1.0e-5 && size < 1.0e9) {
        for (int d = 0; d <= 30; ++d) {
            std::string text = Chars(static_cast<double>(value), std::chars_format::fixed, d);
            if (Text_Reads_As(text, value)) return text;
        }
    } else {
        for (int p = 0; p <= 20; ++p) {
            std::string text = Chars(static_cast<double>(value), std::chars_format::scientific, p);
            if (Text_Reads_As(text, value)) return text;
        }
    }
    // The nearest real's shortest text always reads back.
    char text[64];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

template <class T>
std::string Layout_Text(T value, std::string_view format) {
    std::string text(Trimmed_Both(runtime::Format_Text(format, value)));
    return Text_Reads_As(text, value) ? text : Shortest(value);
}

// The decimals of a fixed-point text.
int Decimals_Of(std::string_view text) {
    const std::size_t dot = text.find('.');
    return dot == std::string_view::npos ? 0 : static_cast<int>(text.size() - dot - 1);
}

// Whether the value (and its uncertainty) still holds the digits a file gave it: a number read
// from a text keeps the few digits written, one computed from others (a beta from a U, an
// uncertainty carried through a conversion, m/M) fills the digits of its precision.
bool Holds_Written_Digits(float value, float sigma, bool no_sigma) {
    if (no_sigma) return Significant_Digits(value) <= 7;
    // A value written with its uncertainty has the decimals of the uncertainty, or fewer where
    // it ends in zeros (0.1200(5)).
    return Significant_Digits(sigma) <= 4 && Shortest_Decimals(value) <= Shortest_Decimals(sigma);
}

}  // namespace

bool Text_Reads_As(std::string_view text, float value) {
    const std::string_view number = Number_Part(text);
    if (number.empty()) return false;
    return Nearest_Reads_As(number, value) || List_Reads_As(number, value) ||
           Word_Reads_As(number, value);
}

bool Text_Reads_As(std::string_view text, double value) {
    const std::string_view number = Number_Part(text);
    if (number.empty()) return false;
    return Nearest_Reads_As(number, value) || List_Reads_As(number, value);
}

std::string Shortest_Number_Text(float value) {
    return Shortest(value);
}

std::string Shortest_Number_Text(double value) {
    return Shortest(value);
}

int Shortest_Decimals(float value) {
    if (!std::isfinite(value) || value == 0.0f) return 0;
    for (int d = 0; d <= 60; ++d)
        if (Text_Reads_As(Chars(static_cast<double>(value), std::chars_format::fixed, d), value))
            return d;
    return Decimals_Of(Chars(value, std::chars_format::fixed, 60));
}

int Significant_Digits(float value) {
    if (!std::isfinite(value) || value == 0.0f) return 1;
    // Counted on the fixed-point text, as the writers write it: the word reader takes a text
    // with an exponent by another path, which may land on another real.
    const std::string text =
        Chars(static_cast<double>(value), std::chars_format::fixed, Shortest_Decimals(value));
    const std::size_t first = text.find_first_of("123456789");
    if (first == std::string::npos) return 1;
    int digits = 0;
    for (std::size_t i = first; i < text.size(); ++i)
        if (text[i] >= '0' && text[i] <= '9') ++digits;
    // Zeros that end an integer's text hold no digit of its own (1200 has two).
    if (text.find('.') == std::string::npos)
        for (std::size_t i = text.size(); i-- > first && text[i] == '0';) --digits;
    return digits;
}

std::string Layout_Number_Text(float value, std::string_view format) {
    return Layout_Text(value, format);
}

std::string Layout_Number_Text(double value, std::string_view format) {
    return Layout_Text(value, format);
}

std::string Layout_Number_Field(float value, std::string_view format) {
    const std::string field = runtime::Format_Text(format, value);
    const std::string text = Layout_Text(value, format);
    return text == Trimmed_Both(field) ? field : " " + text;
}

std::string Written_Number_Text(float value, std::string_view format) {
    std::string text(Trimmed_Both(runtime::Format_Text(format, value)));
    if (Text_Reads_As(text, value) || !std::isfinite(value)) return text;
    if (text.find('*') == std::string::npos && !Holds_Written_Digits(value, 0.0f, true))
        return text;
    return Shortest(value);
}

std::string Value_Sigma_Digits(float value, float sigma) {
    std::string text;
    Format_Value_Sigma(value, sigma, text, 30);
    const bool no_sigma = !(std::fabs(sigma) >= 1.0e-7f);
    const bool usual = text.find('*') == std::string::npos;
    if (!std::isfinite(value)) return text;
    if (usual && no_sigma && Text_Reads_As(text, value)) return text;
    if (usual && !Holds_Written_Digits(value, sigma, no_sigma)) return text;
    const int d = no_sigma ? Shortest_Decimals(value)
                           : std::max(Shortest_Decimals(value), Shortest_Decimals(sigma));
    text = Chars(static_cast<double>(value), std::chars_format::fixed, d);
    if (!no_sigma) {
        const double digits = std::round(std::fabs(static_cast<double>(sigma)) * std::pow(10.0, d));
        text += "(" + Chars(digits, std::chars_format::fixed, 0) + ")";
    }
    return text.front() == '-' ? text : " " + text;
}

}  // namespace quarnel
