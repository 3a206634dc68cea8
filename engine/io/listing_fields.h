#pragma once
// The listings' records of computed values: a record whose every number fits its field is the
// record of its format, column for column, as the comparisons of runs take it; a record in which
// a number would fill its field with asterisks, or fill it against the digits of the number
// before it (33.4129015.38164, which neither a reader nor a person parts), is written with each
// such number whole, in the width it needs after a blank, so that a run on very large
// observations lists its figures rather than asterisks. A negative number that fills its field
// is parted from the one before by its sign and keeps its columns. The integer that stands for a
// figure no integer field holds (a deviation that is not a number, `Field_Overflow`) keeps its
// asterisks. A figure that is no number at all (the R-factors of a trial point whose calculated
// pattern overflows, the condition of a normal matrix singular in single precision) is written as a
// word in its field, "overflow" or "undefined" as far as the field holds them, for the listings are
// read by people: a record without such a figure is not touched. A standard deviation of a refined
// parameter, given to the writers as a Deviation (or among the Figures of a record), that stands
// for a variance that is not positive (a normal matrix that is not positive definite gives it
// negative) or that is no number is written "(n/a)" in its field, "n/a" between parentheses of the
// record's own and where the field is narrower: no output shows a negative standard deviation.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <complex>
#include <cstddef>
#include <iterator>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/io/field_integers.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"

namespace engine {

// A standard deviation in a record of the outputs.
struct Deviation {
    float value = 0.0f;
};

// Whether a standard deviation stands for a variance that is positive (or 0) and is a number.
inline bool Deviation_Known(float s) {
    return s >= 0.0f && std::isfinite(s);
}

// The standard deviation of a derived figure from its variance, negative where the variance is:
// the sign tells the writers that it is not available.
inline float Deviation_Of_Variance(double variance) {
    const double s = std::sqrt(std::fabs(variance));
    return static_cast<float>(variance < 0.0 ? -s : s);
}

// The reals of a record, some of them standard deviations, in the order of its fields.
class Figures {
  public:
    template <class... T>
    Figures& add(const T&... x) {
        (add_one(x), ...);
        return *this;
    }
    // Every element of `x` a standard deviation.
    Figures& add_deviations(std::span<const float> x) {
        for (const float s : x) add_one(Deviation{s});
        return *this;
    }
    void clear() {
        values_.clear();
        deviation_.clear();
    }
    std::size_t size() const { return values_.size(); }
    float value(std::size_t i) const { return values_[i]; }
    bool deviation(std::size_t i) const { return deviation_[i] != 0; }

  private:
    void add_one(float x) {
        values_.push_back(x);
        deviation_.push_back(0);
    }
    void add_one(Deviation d) {
        values_.push_back(d.value);
        deviation_.push_back(1);
    }
    std::vector<float> values_;
    std::vector<unsigned char> deviation_;
};

// Every element of `x` a standard deviation, as the figures of a record.
inline Figures Deviations(std::span<const float> x) {
    return Figures().add_deviations(x);
}

namespace listing_detail {

// The word a figure that is no number takes, by what it stands for.
enum class Figure_Word : unsigned char { Undefined, Overflow, Not_Available };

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

// Whether a word of the text (between blanks) holds two points: two numbers with a point can
// stand one against the other only there.
bool Two_Points_In_A_Word(std::string_view text);

// Whether an item is, or holds, an integer: an integer that fills its field runs into the
// digits before it without a point to show it (958260089 1092477816 as 9582600891092477816).
template <class T>
constexpr bool Holds_Integer() {
    if constexpr (std::is_integral_v<T>) {
        return !std::is_same_v<T, bool> && !std::is_same_v<T, char>;
    } else if constexpr (requires(const T& item) {
                             std::begin(item);
                             std::end(item);
                         } &&
                         !std::is_convertible_v<const T&, std::string_view>) {
        return Holds_Integer<
            std::remove_cvref_t<decltype(*std::begin(std::declval<const T&>()))>>();
    } else {
        return false;
    }
}

template <class... Args>
bool Cut_Measured(std::string_view format, const Args&... items) {
    std::string fixed, whole;
    quarnel::runtime::Format_Text_Checked(fixed, format, items...);
    const bool stars = fixed.find('*') != std::string::npos;
    constexpr bool integers = (Holds_Integer<Args>() || ...);
    if (!stars && !integers && !Two_Points_In_A_Word(fixed)) return false;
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
// fills its field (the figure and the blanks before it, one blank kept after earlier text). The
// k-th such figure takes words[k] where it is given, otherwise the word its spelling tells. It
// is applied only to records that hold such a figure.
std::string Figures_As_Words(std::string text, std::span<const Figure_Word> words = {});

template <class T>
inline constexpr bool Holds_Deviations = std::is_same_v<T, Deviation> || std::is_same_v<T, Figures>;

// The item as the formatter takes it: a standard deviation as its figure, or as no number where
// it is not known.
template <class T>
const T& Plain(const T& item) {
    return item;
}
inline float Plain(const Deviation& d) {
    return Deviation_Known(d.value) ? d.value : std::numeric_limits<float>::quiet_NaN();
}
inline std::vector<float> Plain(const Figures& f) {
    std::vector<float> v(f.size());
    for (std::size_t i = 0; i < f.size(); ++i)
        v[i] = f.deviation(i) ? Plain(Deviation{f.value(i)}) : f.value(i);
    return v;
}

inline void Add_Word(float x, std::vector<Figure_Word>& words) {
    if (!std::isfinite(x))
        words.push_back(std::isnan(x) ? Figure_Word::Undefined : Figure_Word::Overflow);
}

// The words of the item's figures that are no numbers, in the order the formatter writes them.
template <class T>
void Add_Words(const T& item, std::vector<Figure_Word>& words) {
    if constexpr (std::is_same_v<T, Deviation>) {
        if (!Deviation_Known(item.value)) words.push_back(Figure_Word::Not_Available);
    } else if constexpr (std::is_same_v<T, Figures>) {
        for (std::size_t i = 0; i < item.size(); ++i) {
            if (item.deviation(i))
                Add_Words(Deviation{item.value(i)}, words);
            else
                Add_Word(item.value(i), words);
        }
    } else if constexpr (std::is_floating_point_v<T>) {
        Add_Word(static_cast<float>(item), words);
    } else if constexpr (requires {
                             item.real();
                             item.imag();
                         }) {
        Add_Words(item.real(), words);
        Add_Words(item.imag(), words);
    } else if constexpr (requires {
                             std::begin(item);
                             std::end(item);
                         } &&
                         !std::is_convertible_v<const T&, std::string_view>) {
        for (const auto& x : item) Add_Words(x, words);
    }
}

// The text of plain items, with `words` for its figures that are no numbers.
template <class... Args>
std::string Plain_Text(std::string_view format, std::span<const Figure_Word> words,
                       const Args&... items) {
    std::string text = Cut(format, items...) ? quarnel::runtime::Format_Text_Whole(format, items...)
                                             : quarnel::runtime::Format_Text(format, items...);
    if ((No_Number(items) || ...)) text = Figures_As_Words(std::move(text), words);
    return text;
}

template <class... Args>
int Write_Plain(int unit, std::string_view format, std::span<const Figure_Word> words,
                const Args&... items) {
    if ((No_Number(items) || ...))
        // The records are the text's lines, as a formatted write puts them out.
        return quarnel::runtime::Write_Line(unit, Plain_Text(format, words, items...));
    if (Cut(format, items...))
        return quarnel::runtime::Write_Formatted_Whole(unit, format, items...);
    return quarnel::runtime::Write_Formatted(unit, format, items...);
}

template <class... Args>
std::vector<Figure_Word> Words_Of(const Args&... items) {
    std::vector<Figure_Word> words;
    (Add_Words(items, words), ...);
    return words;
}

}  // namespace listing_detail

// The text of the items through the format, a number its field cannot hold whole.
template <class... Args>
std::string Listing_Text(std::string_view format, const Args&... items) {
    if constexpr ((listing_detail::Holds_Deviations<Args> || ...))
        return listing_detail::Plain_Text(format, listing_detail::Words_Of(items...),
                                          listing_detail::Plain(items)...);
    else
        return listing_detail::Plain_Text(format, {}, items...);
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
    if constexpr ((listing_detail::Holds_Deviations<Args> || ...))
        return listing_detail::Write_Plain(unit, format, listing_detail::Words_Of(items...),
                                           listing_detail::Plain(items)...);
    else
        return listing_detail::Write_Plain(unit, format, {}, items...);
}

}  // namespace engine
