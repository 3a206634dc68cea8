#pragma once
// The listings' records of computed values: a record whose every number fits its field is the
// record of its format, column for column, as the comparisons of runs take it; a record in which
// a number would fill its field with asterisks is written with each such number whole, in the
// width it needs after a blank, so that a run on very large observations lists its figures
// rather than asterisks. The integer that stands for a figure no integer field holds (a
// deviation that is not a number, `Field_Overflow`) keeps its asterisks.

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "engine/io/field_integers.h"
#include "numerics/runtime_format.h"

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

template <class... Args>
bool Cut_Measured(std::string_view format, const Args&... items) {
    std::string fixed, whole;
    quarnel::runtime::Format_Text_Checked(fixed, format, items...);
    if (fixed.find('*') == std::string::npos) return false;
    quarnel::runtime::Format_Text_Separated(whole, format, items...);
    return Asterisks(fixed) != Asterisks(whole);
}

// Whether the format writes some number of the items in part: the asterisks of its own text are
// written alike by both forms, a number cut is asterisks only in the fixed form.
template <class... Args>
bool Cut(std::string_view format, const Args&... items) {
    return Cut_Measured(format, Measured(items)...);
}

}  // namespace listing_detail

// The items written on the unit through the format, a number its field cannot hold whole.
template <class... Args>
int Write_Listing(int unit, std::string_view format, const Args&... items) {
    if (listing_detail::Cut(format, items...))
        return quarnel::runtime::Write_Formatted_Whole(unit, format, items...);
    return quarnel::runtime::Write_Formatted(unit, format, items...);
}

// The text of the items through the format, a number its field cannot hold whole.
template <class... Args>
std::string Listing_Text(std::string_view format, const Args&... items) {
    if (listing_detail::Cut(format, items...))
        return quarnel::runtime::Format_Text_Whole(format, items...);
    return quarnel::runtime::Format_Text(format, items...);
}

}  // namespace engine
