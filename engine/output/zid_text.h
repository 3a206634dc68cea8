#pragma once
// The text of an updated control file while it is being built: the record writers append
// their lines here, and the writer's frame puts the whole text on disk at once, so that a
// failure part-way leaves the old file as it was.
//
// Every number goes through Format_Text_Kept: a value too wide for its record's field (a
// diverging B, say) is written in the width it needs, and one that fills its field is set off
// from the number before it by a blank, so that the reader always takes the file back. A real
// whose field's decimals would lose it is written with the digits it needs (more decimals, or an
// exponent where the field is too narrow: a refined W of 2.1634E-05 is no 0.000022), so that the
// next run starts from the values this one ended at and calculates the Chi2 it reported: a
// refined value (Refined_Value) to a twentieth or less of its standard deviation, any other to
// some seven significant digits. A line that begins with "!" is a remark the reader passes over:
// its figures keep the layout's decimals.

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"

namespace engine::zid_out {

// A refined value and its standard deviation (0, negative or not a number: not known), as an
// item of a record.
struct Refined_Value {
    float value = 0.0f;
    float esd = 0.0f;
};

// How far the text of a refined value may read back from it: half a unit in the place of the
// second significant digit of its standard deviation (2.1634(26)E-05 is written to 1E-09),
// never below the default of some seven significant digits; NaN (that default) where the
// deviation is not known.
inline double Allowed_Deviation(float value, float esd) {
    if (!(esd > 0.0f) || !std::isfinite(esd)) return std::numeric_limits<double>::quiet_NaN();
    const double place = std::pow(10.0, std::floor(std::log10(static_cast<double>(esd))) - 1.0);
    return std::max(0.5 * place, quarnel::runtime::Kept_Relative * std::fabs(value));
}

namespace detail {

// The item as the format takes it: the values of refined items.
template <class T>
decltype(auto) plain(const T& x) {
    if constexpr (std::is_same_v<T, Refined_Value>) {
        return x.value;
    } else if constexpr (std::is_same_v<T, std::vector<Refined_Value>>) {
        std::vector<float> v;
        v.reserve(x.size());
        for (const Refined_Value& r : x) v.push_back(r.value);
        return v;
    } else {
        return (x);
    }
}

// What each real of the item may read back as (Allowed_Deviation; NaN: the default).
template <class T>
void add_allowed(const T& x, std::vector<double>& allowed) {
    namespace rd = quarnel::runtime::detail;
    if constexpr (std::is_same_v<T, Refined_Value>) {
        allowed.push_back(Allowed_Deviation(x.value, x.esd));
    } else if constexpr (std::is_same_v<T, std::vector<Refined_Value>>) {
        for (const Refined_Value& r : x) allowed.push_back(Allowed_Deviation(r.value, r.esd));
    } else {
        const rd::Out_Item item = rd::make_out(x);
        std::size_t reals = 0;
        if (item.kind == rd::Elem::F32 || item.kind == rd::Elem::F64) reals = item.count;
        if (item.kind == rd::Elem::C32 || item.kind == rd::Elem::C64) reals = 2 * item.count;
        allowed.insert(allowed.end(), reals, std::numeric_limits<double>::quiet_NaN());
    }
}

// Whether the item is a text that begins with "!": the line it opens is a remark, which the
// reader passes over, and its figures are shown as the layout has them.
template <class T>
bool opens_remark(const T& x) {
    if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        const std::string_view t(x);
        return !t.empty() && t.front() == '!';
    } else {
        return false;
    }
}

template <class First, class... Items>
int format_record(std::string& out, std::vector<double>& allowed, std::string_view format,
                  const First& first, const Items&... items) {
    if (opens_remark(first))
        return quarnel::runtime::Format_Text_Separated(out, format, plain(first), plain(items)...);
    allowed.clear();
    add_allowed(first, allowed);
    (add_allowed(items, allowed), ...);
    return quarnel::runtime::Format_Text_Kept(out, format, allowed, plain(first), plain(items)...);
}

}  // namespace detail

// The items through the format, as a record's numbers are written (see above).
template <class... Items>
std::string Field_Text(std::string_view format, const Items&... items) {
    std::string text;
    std::vector<double> allowed;
    detail::format_record(text, allowed, format, items...);
    return text;
}

class Zid_Text {
  public:
    // One write through the format: its records become lines.
    template <class... Items>
    void put(std::string_view format, const Items&... items) {
        detail::format_record(work_, allowed_, format, items...);
        text_ += work_;
        text_ += '\n';
    }
    // One line as it stands.
    void line(std::string_view text) {
        text_ += text;
        text_ += '\n';
    }
    // One line without its trailing blanks.
    void line_trimmed(std::string_view text) { line(quarnel::Trimmed(text)); }

    const std::string& text() const { return text_; }
    void clear() { text_.clear(); }

  private:
    std::string text_;
    std::string work_;
    std::vector<double> allowed_;
};

}  // namespace engine::zid_out
