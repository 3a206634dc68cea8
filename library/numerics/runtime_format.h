// Formatted input and output with the edit descriptors of the classic scientific run time.
//
// A format text is a parenthesised list of edit descriptors, e.g. "(a,i5,2f10.4,/,3(1x,e12.4))".
// Letters may be of either case; blanks outside quoted literals are ignored (but a number does
// not run on across a blank), and blanks around the outer parentheses are allowed. Supported:
//   data:      iW iW.m  fW.d  eW.d eW.dEe  dW.d  esW.d esW.dEe  enW.d enW.dEe  gW gW.d gW.dEe
//              a aW  lW   (W = 0 for i, f, e, es, en: minimal width on output; a0 = a)
//   control:   nX  tN  tlN  trN  /  r/  :  'text' "text" (doubled quote inside)  nHtext
//              s sp ss (plus sign)  kP (scale factor)  bn bz (blanks null or zero on input)
//   groups:    r(...) nested; a repeat count r in front of a data descriptor or a group.
// Commas between descriptors may be left out where the text stays unambiguous ("1pe12.4").
// Not supported (a format error): G0, B, O, Z, DC, DP, RN..RP, DT, and quoted or H texts in
// input formats. Limits: counts and widths up to 10^6, groups nested 32 deep, a group without
// data descriptors unrolled to at most 10^7 steps, record positions up to 16 Mi columns.
//
// Output (Format_Text) follows the classic rules: a field that does not fit is W asterisks;
// reals are rounded from their exact binary value, ties to even; a negative value keeps its
// sign even when it rounds to zero ("-0.00"); the zero before the point of F and E output is
// written only when the width leaves room for it; exponents of three digits drop the letter
// ("0.1234+100"), larger ones give asterisks; G chooses F or E form by the magnitude. Records
// are separated by '/', by reversion, and joined with '\n' in the result. Items: integers, float,
// double, bool, texts (std::string, std::string_view, const char*, char), std::complex<float or
// double> (two reals), and ranges expanded element by element in storage order (std::vector,
// std::array, built-in arrays, quarnel::Array, Vec, Mat).
//
// Texts without a declared length (std::string and the like, held without trailing blanks) are
// padded on the right to W by aW, or cut to their leftmost W characters. A text with a declared
// length L (Sized_Text) behaves as the classic fixed-length text: aW with W > L writes W - L
// blanks and then the text padded to L; on input aW with W > L keeps the rightmost L characters.
//
// Input (Read_Formatted) reads fixed columns: blanks in numeric fields are ignored (bn, the
// default) or zeros (bz), an all-blank field is zero, a real field without a point takes d
// implied decimals, a field reaching past the end of the record ends with it (so bz does not
// turn the missing columns into zeros), Inf, Infinity and NaN are accepted, a number beyond the
// range of its item (1e400; 1e39 for a single-precision item) is an IO_Error_Overflow and one
// below it reads as zero. Text items read
// with plain a take the rest of the record; texts are stored without trailing blanks. After
// the last item, the format goes on up to its next data descriptor, so a '/' there still moves
// to the next record (IO_End when there is none).
// Read_List reads free-format values: blanks or commas separate, ",," is a null value (item
// unchanged), r*value and r* repeat, '/' ends the read, texts may be quoted or plain, logicals
// are T, F, .true., .false. and the like.
//
// Errors: every routine returns an I/O status of the same family as the numbered units
// (runtime_units.h): IO_OK (0) on success, IO_End (-1) when the records (or, for Read_List, the
// values) end before the items, a positive IO_Error_ value on failure, with a one-line text in
// IO_Message. Nothing throws. After a failure the items already read keep their new values and
// the later ones are unchanged; Format_Text returns the text written up to the failing item.
//
// Parsed formats are cached per thread, so a format repeated over many listing lines is parsed
// once. Formats of I, F and E fields (no scale factor, sign mode or tab) with numbers for items
// take a shorter road that writes the same text; format_items_general is the yardstick.
#pragma once

#include <array>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "numerics/runtime_units.h"

namespace quarnel::runtime {

// Failures of formatted transfers, after those of the units.
constexpr int IO_Error_Format = 6;     // format text not valid, or not usable for the transfer
constexpr int IO_Error_Item = 7;       // an item does not suit its edit descriptor
constexpr int IO_Error_Value = 8;      // bad character or value in an input field
constexpr int IO_Error_Overflow = 9;   // numeric input out of the item's range
constexpr int IO_Error_Position = 10;  // a record position beyond 16 Mi columns

// A text with a declared length, for the classic fixed-length text rules of aW.
struct Sized_Text_Ref {
    std::string_view text;
    int len;
};
struct Sized_Text_Var {
    std::string* text;
    int len;
};
inline Sized_Text_Ref Sized_Text(std::string_view text, int len) {
    return {text, len};
}
inline Sized_Text_Var Sized_Text(std::string& text, int len) {
    return {&text, len};
}

namespace detail {

enum class Elem : std::uint8_t {
    I8,
    I16,
    I32,
    I64,
    U8,
    U16,
    U32,
    U64,
    F32,
    F64,
    C32,
    C64,
    Bool,
    Bool_Vector,
    Char,
    Text,      // one text: `data` holds its characters, `len` of them
    Str,       // elements of type std::string
    Str_View,  // elements of type std::string_view
    C_Str,     // elements of type const char*
    Sized,     // one text with a declared length: output from `data`/`len`, input to std::string*
    None
};

struct Out_Item {
    Elem kind;
    int declared = -1;  // declared length of a Sized or Char text
    const void* data = nullptr;
    std::size_t count = 0;  // elements
    std::size_t len = 0;    // characters of a Text or Sized item
};

struct In_Item {
    Elem kind;
    int declared = -1;
    void* data = nullptr;
    std::size_t count = 0;
};

// Source of input records: next() gives 0 and the next record, IO_End when there is none,
// or a unit's failure status.
struct Record_Source {
    int (*next)(void* context, std::string_view& record);
    void* context;
};

int format_items(std::string& out, std::string_view format, std::span<const Out_Item> items);
// The same transfer through the general editing alone, never by the shorter road of plain lists
// of numbers: the yardstick that road is checked against.
int format_items_general(std::string& out, std::string_view format,
                         std::span<const Out_Item> items);
// The same transfer for a free-format reader (Format_Text_Separated).
int format_items_separated(std::string& out, std::string_view format,
                           std::span<const Out_Item> items);
// The same with the digits of the reals kept (Format_Text_Kept).
int format_items_kept(std::string& out, std::string_view format, std::span<const Out_Item> items,
                      std::span<const double> allowed);
int read_items(const Record_Source& source, std::string_view format,
               std::span<const In_Item> items);
int read_text(std::string_view text, std::string_view format, std::span<const In_Item> items);
int read_records(std::span<const std::string> records, std::string_view format,
                 std::span<const In_Item> items);
int read_list(std::string_view text, std::span<const In_Item> items);
int write_unit(int unit, std::string_view format, std::span<const Out_Item> items);
int read_unit(int unit, std::string_view format, std::span<const In_Item> items);

template <class>
inline constexpr bool always_false = false;

template <class T>
constexpr Elem elem_of() {
    using U = std::remove_cv_t<T>;
    if constexpr (std::is_same_v<U, bool>) {
        return Elem::Bool;
    } else if constexpr (std::is_same_v<U, char>) {
        return Elem::Char;
    } else if constexpr (std::is_integral_v<U>) {
        constexpr bool s = std::is_signed_v<U>;
        if constexpr (sizeof(U) == 1)
            return s ? Elem::I8 : Elem::U8;
        else if constexpr (sizeof(U) == 2)
            return s ? Elem::I16 : Elem::U16;
        else if constexpr (sizeof(U) == 4)
            return s ? Elem::I32 : Elem::U32;
        else if constexpr (sizeof(U) == 8)
            return s ? Elem::I64 : Elem::U64;
        else
            return Elem::None;
    } else if constexpr (std::is_same_v<U, float>) {
        return Elem::F32;
    } else if constexpr (std::is_same_v<U, double>) {
        return Elem::F64;
    } else if constexpr (std::is_same_v<U, std::complex<float>>) {
        return Elem::C32;
    } else if constexpr (std::is_same_v<U, std::complex<double>>) {
        return Elem::C64;
    } else if constexpr (std::is_same_v<U, std::string>) {
        return Elem::Str;
    } else if constexpr (std::is_same_v<U, std::string_view>) {
        return Elem::Str_View;
    } else if constexpr (std::is_same_v<U, const char*> || std::is_same_v<U, char*>) {
        return Elem::C_Str;
    } else {
        return Elem::None;
    }
}

template <class T>
concept Contiguous_Items = requires(T& x) {
    x.data();
    x.size();
};

template <class T>
Out_Item make_out(const T& x) {
    using U = std::remove_cv_t<T>;
    if constexpr (std::is_array_v<U>) {
        using E = std::remove_cv_t<std::remove_extent_t<U>>;
        constexpr std::size_t n = std::extent_v<U>;
        if constexpr (std::is_same_v<E, char>) {
            std::size_t len = 0;
            while (len < n && x[len] != '\0') ++len;
            return {Elem::Text, -1, x, 1, len};
        } else {
            static_assert(elem_of<E>() != Elem::None, "unsupported element type of an item");
            return {elem_of<E>(), -1, x, n, 0};
        }
    } else if constexpr (std::is_same_v<U, std::string> || std::is_same_v<U, std::string_view>) {
        return {Elem::Text, -1, x.data(), 1, x.size()};
    } else if constexpr (std::is_same_v<U, const char*> || std::is_same_v<U, char*>) {
        return {Elem::Text, -1, x, 1, x ? std::strlen(x) : 0};
    } else if constexpr (std::is_same_v<U, Sized_Text_Ref>) {
        return {Elem::Sized, x.len, x.text.data(), 1, x.text.size()};
    } else if constexpr (std::is_same_v<U, Sized_Text_Var>) {
        return {Elem::Sized, x.len, x.text->data(), 1, x.text->size()};
    } else if constexpr (std::is_same_v<U, std::vector<bool>>) {
        return {Elem::Bool_Vector, -1, &x, x.size(), 0};
    } else if constexpr (elem_of<U>() != Elem::None) {
        return {elem_of<U>(), -1, &x, 1, 0};
    } else if constexpr (Contiguous_Items<const U>) {
        using E = std::remove_cvref_t<decltype(*x.data())>;
        static_assert(elem_of<E>() != Elem::None, "unsupported element type of an item");
        return {elem_of<E>(), -1, x.data(), static_cast<std::size_t>(x.size()), 0};
    } else {
        static_assert(always_false<U>, "unsupported item type for formatted output");
    }
}

template <class E>
constexpr bool readable_elem() {
    constexpr Elem k = elem_of<E>();
    return k != Elem::None && k != Elem::Str_View && k != Elem::C_Str;
}

template <class T>
In_Item make_in(T& x) {
    using U = std::remove_cv_t<T>;
    static_assert(!std::is_const_v<T>, "items to read must be modifiable");
    if constexpr (std::is_same_v<U, Sized_Text_Var>) {
        return {Elem::Sized, x.len, x.text, 1};
    } else if constexpr (std::is_array_v<U>) {
        using E = std::remove_extent_t<U>;
        static_assert(readable_elem<E>() && !std::is_same_v<E, char>,
                      "unsupported element type of an item to read");
        return {elem_of<E>(), -1, x, std::extent_v<U>};
    } else if constexpr (std::is_same_v<U, char>) {
        return {Elem::Char, 1, &x, 1};
    } else if constexpr (readable_elem<U>()) {
        return {elem_of<U>(), -1, &x, 1};
    } else if constexpr (Contiguous_Items<U> && !std::is_same_v<U, std::string_view>) {
        using E = std::remove_reference_t<decltype(*x.data())>;
        static_assert(!std::is_const_v<E> && readable_elem<E>(),
                      "unsupported element type of an item to read");
        return {elem_of<E>(), elem_of<E>() == Elem::Char ? 1 : -1, x.data(),
                static_cast<std::size_t>(x.size())};
    } else {
        static_assert(always_false<U>, "unsupported item type for formatted input");
    }
}

template <class... Args>
constexpr bool readable_args() {
    return ((std::is_lvalue_reference_v<Args> ||
             std::is_same_v<std::remove_cvref_t<Args>, Sized_Text_Var>)&&...);
}

}  // namespace detail

// Writes the items through the format into `out` (replacing its content); returns the iostat.
template <class... Args>
int Format_Text_Checked(std::string& out, std::string_view format, const Args&... items) {
    const std::array<detail::Out_Item, sizeof...(Args)> list{detail::make_out(items)...};
    return detail::format_items(out, format, list);
}

// Writes the items as Format_Text_Checked does, for a text that a free-format reader takes
// back: a number (I, F, E, D, ES, EN or G field) too wide for its field is written in the width
// it needs instead of asterisks, and a number whose field it fills and which would follow a
// digit or a point gets one blank before it. Where every number fits with a blank or other
// text before it, the text is that of Format_Text_Checked.
template <class... Args>
int Format_Text_Separated(std::string& out, std::string_view format, const Args&... items) {
    const std::array<detail::Out_Item, sizeof...(Args)> list{detail::make_out(items)...};
    return detail::format_items_separated(out, format, list);
}

// What Format_Text_Kept allows a real by default: a millionth of its value, so that it reads
// back to some seven significant digits.
constexpr double Kept_Relative = 1.0e-6;

// Writes the items as Format_Text_Separated does, for a file whose values a later run takes
// back as the values themselves: a real of an F, E, D, ES, EN or G field whose text would read
// back farther from it than the writer allows (`allowed`, one entry per real in the order they
// are written; beyond the list or NaN: Kept_Relative of the value; an integer field takes none)
// is written with the fewest significant digits that read back within that, in F form with more
// decimals where that fits the field (F fields only), else in exponent form ("2.1634E-05"),
// padded to the field's width where it fits and as wide as it needs where not. A real that the
// field's text gives back well enough is written as Format_Text_Separated writes it, so that a
// line of such values is the record's layout as given.
template <class... Args>
int Format_Text_Kept(std::string& out, std::string_view format, std::span<const double> allowed,
                     const Args&... items) {
    const std::array<detail::Out_Item, sizeof...(Args)> list{detail::make_out(items)...};
    return detail::format_items_kept(out, format, list, allowed);
}

// The items written as Format_Text_Separated writes them: for a listing of values a run
// computes, which no reader bounds, so that none is written as asterisks.
template <class... Args>
std::string Format_Text_Whole(std::string_view format, const Args&... items) {
    std::string out;
    Format_Text_Separated(out, format, items...);
    return out;
}

// The items written through the format; after a failure, the text written before it.
template <class... Args>
std::string Format_Text(std::string_view format, const Args&... items) {
    std::string out;
    Format_Text_Checked(out, format, items...);
    return out;
}

// Whether every item fills its field of the format whole: false when a field that cannot
// hold its value would be written as asterisks. A reader tests the values it takes against the
// fields that write them, so that it refuses a value no output can hold where it reads it,
// with its line, rather than let an output carry it in part.
template <class... Args>
bool Fields_Hold(std::string_view format, const Args&... items) {
    std::string out;
    return Format_Text_Checked(out, format, items...) == 0 && out.find('*') == std::string::npos;
}

// Whether the whole text of a record (`whole`, as Format_Text_Whole writes it, no number cut)
// parts two numbers that its fixed text (`fixed`) runs together: a blank it puts before a
// number that does not begin with a sign. A negative number that fills its field is parted from
// the digits before by its sign, as the layouts of columns have it.
bool Runs_Together(std::string_view fixed, std::string_view whole);

// Whether the format writes the items as Format_Text_Whole writes them: every number fits its
// field and none fills it against the digits or the point before it. A writer of a long table
// tests its extreme values with it and keeps the plain road where they stand apart.
template <class... Args>
bool Fields_Part(std::string_view format, const Args&... items) {
    std::string fixed, whole;
    return Format_Text_Checked(fixed, format, items...) == 0 &&
           Format_Text_Separated(whole, format, items...) == 0 && fixed == whole;
}

// Writes the items through the format on a numbered unit, one line per record. After a
// failure the records written before it are on the unit.
template <class... Args>
int Write_Formatted(int unit, std::string_view format, const Args&... items) {
    const std::array<detail::Out_Item, sizeof...(Args)> list{detail::make_out(items)...};
    return detail::write_unit(unit, format, list);
}

// Writes the items on a numbered unit as Write_Formatted does, each number too wide for its
// field in the width it needs (as Format_Text_Separated writes it): for a listing of values a
// run computes, which no reader bounds, so that none is written as asterisks.
template <class... Args>
int Write_Formatted_Whole(int unit, std::string_view format, const Args&... items) {
    std::string text;
    const int status = Format_Text_Separated(text, format, items...);
    for (std::size_t start = 0;;) {
        const std::size_t end = text.find('\n', start);
        const std::string_view record =
            std::string_view(text).substr(start, end == std::string::npos ? end : end - start);
        const std::array<detail::Out_Item, 1> line{detail::make_out(record)};
        const int written = detail::write_unit(unit, "(a)", line);
        if (written != 0) return written;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return status;
}

// Reads the items from the next record of a numbered unit ('/' and reversion read further
// records).
template <class... Args>
int Read_Formatted(int unit, std::string_view format, Args&&... items) {
    static_assert(detail::readable_args<Args...>(), "items to read must be variables");
    const std::array<detail::In_Item, sizeof...(Args)> list{detail::make_in(items)...};
    return detail::read_unit(unit, format, list);
}

// Reads the items from a record (several records when the text holds '\n' separators).
template <class... Args>
int Read_Formatted(std::string_view record, std::string_view format, Args&&... items) {
    static_assert(detail::readable_args<Args...>(), "items to read must be variables");
    const std::array<detail::In_Item, sizeof...(Args)> list{detail::make_in(items)...};
    return detail::read_text(record, format, list);
}

// Reads the items from consecutive records, '/' and reversion moving to the next one.
template <class... Args>
int Read_Formatted(std::span<const std::string> records, std::string_view format, Args&&... items) {
    static_assert(detail::readable_args<Args...>(), "items to read must be variables");
    const std::array<detail::In_Item, sizeof...(Args)> list{detail::make_in(items)...};
    return detail::read_records(records, format, list);
}

// Reads the items in free format (list-directed) from a text.
template <class... Args>
int Read_List(std::string_view text, Args&&... items) {
    static_assert(detail::readable_args<Args...>(), "items to read must be variables");
    const std::array<detail::In_Item, sizeof...(Args)> list{detail::make_in(items)...};
    return detail::read_list(text, list);
}

// F editing (Fw.d, d from 0 to 9) of each value x[j] into the w columns at out + j * stride, as
// a format's F field writes it, for columns of numbers laid out by the caller. False at the
// first value that needs the general editing (not finite, more digits than 32 bits hold, too
// wide for its field), with the fields before it written; the caller then writes the values
// through a format.
bool Format_F_Fields(char* out, std::size_t stride, int w, int d, std::span<const float> x);

// The run time's free-form (list-directed) output text of a number, without surrounding blanks.
// Reals carry 9 significant digits in single and 17 in double precision: in fixed form for
// 0.1 <= |x| < 10^digits ("12.3450003", "0.500000000", "1234567.00"), in exponent form
// otherwise ("9.99999978E-03"); zero is "0.00000000" (or "0.0000000000000000").
std::string List_Directed_Text(float x);
std::string List_Directed_Text(double x);
std::string List_Directed_Text(long long x);
inline std::string List_Directed_Text(int x) {
    return List_Directed_Text(static_cast<long long>(x));
}

}  // namespace quarnel::runtime
