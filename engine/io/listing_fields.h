#pragma once
// The listings' records of computed values: a record whose every number fits its field is the
// record of its format, column for column, as the comparisons of runs take it; a record in which
// a number would fill its field with asterisks, or fill it against the digits of the number
// before it (33.4129015.38164, which neither a reader nor a person parts), is written with each
// such number whole, in the width it needs after a blank, so that a run on very large
// observations lists its figures rather than asterisks. A negative number that fills its field
// is parted from the one before by its sign and keeps its columns. The integer that stands for a figure no integer field holds (a
// deviation that is not a number, `Field_Overflow`) keeps its asterisks. A figure that is no
// number at all (the R-factors of a trial point whose calculated pattern overflows, the condition
// of a normal matrix singular in single precision) is written as a word in its field, "overflow"
// or "undefined" as far as the field holds them, for the listings are read by people: a record
// without such a figure is not touched.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <complex>
#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/io/field_integers.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"

namespace engine {

namespace listing_detail {

inline std::ptrdiff_t Asterisks(const std::string& text) {
    return std::count(text.begin(), text.end(), '*');
}

// The item as the test of cut fields takes it: the stand-in of a figure no integer holds as 0,
// so that its asterisks alone do not widen the record.
template <class T>
const T& Measured(const T& item) {
    return item;
}
inline int Measured(const int& item) {
    return item == Field_Overflow || item == -Field_Overflow ? 0 : item;
}

// Whether a word of the text (between blanks) holds two points: only there can two numbers
// with a point stand one against the other.
bool Two_Points_In_A_Word(std::string_view text);

template <class... Args>
bool Cut_Measured(std::string_view format, const Args&... items) {
    std::string fixed, whole;
    quarnel::runtime::Format_Text_Checked(fixed, format, items...);
    const bool stars = fixed.find('*') != std::string::npos;
    if (!stars && !Two_Points_In_A_Word(fixed)) return false;
    quarnel::runtime::Format_Text_Separated(whole, format, items...);
    if (stars) return Asterisks(fixed) != Asterisks(whole);
    return quarnel::runtime::Runs_Together(fixed, whole);
}

// Whether the format writes some number of the items in part, or against the number before it:
// the asterisks of its own text are written alike by both forms, a number cut is asterisks only
// in the fixed form.
template <class... Args>
bool Cut(std::string_view format, const Args&... items) {
    return Cut_Measured(format, Measured(items)...);
}

// Whether an item is, or holds, a real that is no finite number.
template <class T>
bool No_Number(const T& item) {
    if constexpr (std::is_floating_point_v<T>) {
        return !std::isfinite(item);
    } else if constexpr (requires {
                             item.real();
                             item.imag();
                         }) {
        return No_Number(item.real()) || No_Number(item.imag());
    } else if constexpr (requires {
                             std::begin(item);
                             std::end(item);
                         } &&
                         !std::is_convertible_v<const T&, std::string_view>) {
        for (const auto& x : item)
            if (No_Number(x)) return true;
        return false;
    } else {
        return false;
    }
}

// The text with each figure the formatter wrote for a real that is no number ("NaN",
// "Infinity", "-Inf" and the like, standing as a word of the record) replaced by a word that
// fills its field (the figure and the blanks before it, one blank kept after earlier text). It
// is applied only to records that hold such a figure.
std::string Figures_As_Words(std::string text);

}  // namespace listing_detail

// The text of the items through the format, a number its field cannot hold whole.
template <class... Args>
std::string Listing_Text(std::string_view format, const Args&... items) {
    std::string text = listing_detail::Cut(format, items...)
                           ? quarnel::runtime::Format_Text_Whole(format, items...)
                           : quarnel::runtime::Format_Text(format, items...);
    if ((listing_detail::No_Number(items) || ...))
        text = listing_detail::Figures_As_Words(std::move(text));
    return text;
}

// The record with the text of one more field after it (a field written by Listing_Text): a
// blank between them where the field's number would run into the digits or the point that end
// the record, as a record written whole in one piece parts them.
inline void Append_Field(std::string& record, std::string_view field) {
    const auto digit_or_point = [](char c) {
        return c == '.' || std::isdigit(static_cast<unsigned char>(c)) != 0;
    };
    if (!record.empty() && !field.empty() && digit_or_point(record.back()) &&
        digit_or_point(field.front()))
        record += ' ';
    record += field;
}

// The items written on the unit through the format, a number its field cannot hold whole.
template <class... Args>
int Write_Listing(int unit, std::string_view format, const Args&... items) {
    if ((listing_detail::No_Number(items) || ...))
        // The records are the text's lines, as a formatted write puts them out.
        return quarnel::runtime::Write_Line(unit, Listing_Text(format, items...));
    if (listing_detail::Cut(format, items...))
        return quarnel::runtime::Write_Formatted_Whole(unit, format, items...);
    return quarnel::runtime::Write_Formatted(unit, format, items...);
}

}  // namespace engine
