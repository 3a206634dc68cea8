/*
 * Takes lines of numbers apart again when a fixed column layout no longer fits them. Lines are
 * first split into words at parting characters and then before signs that touch a preceding digit
 * or point. Record_Texts and Realigned_Record both compare where those words end with where the
 * layout's fields end. The first hands back the value texts; the second parses a format into items
 * and builds a new line and a matching format. Words are views into the caller's line, and their
 * offsets come from pointer differences, so that line must outlive them.
 */
#include "numerics/widened_records.h"

#include <algorithm>
#include <string>

#include "numerics/fixed_text.h"
#include "numerics/strings_numbers.h"

namespace quarnel {

std::vector<std::string_view> Parted_Words(std::string_view line, std::string_view parting) {
    std::vector<std::string_view> words;
    for (std::size_t i = line.find_first_not_of(parting); i != std::string_view::npos;) {
        // The last word has no parting character after it, so npos is brought down to the line's
        // size; the next search then starts at the end and stops the loop.
        const std::size_t j = std::min(line.find_first_of(parting, i), line.size());
        words.push_back(line.substr(i, j - i));
        i = line.find_first_not_of(parting, j);
    }
    return words;
}

namespace {

// A sign at `i` that follows a digit or a point starts a number of its own: a negative value
// that fills its field stands against the digits before it ("12.3456-100.00000"), while the
// sign of an exponent follows its letter ("1.5E-05").
bool Starts_Parted_Number(std::string_view text, std::size_t i) {
    // The test for 0 comes first because the character before `i` is read below.
    if (i == 0 || (text[i] != '-' && text[i] != '+')) return false;
    const char before = text[i - 1];
    return (before >= '0' && before <= '9') || before == '.';
}

}  // namespace

std::vector<std::string_view> Number_Words(std::string_view line, std::string_view parting) {
    std::vector<std::string_view> words;
    for (const std::string_view word : Parted_Words(line, parting)) {
        std::size_t begin = 0;
        // Starting at 1 keeps a word's own leading sign with it, and no piece is ever empty.
        for (std::size_t i = 1; i < word.size(); ++i)
            if (Starts_Parted_Number(word, i)) {
                words.push_back(word.substr(begin, i - begin));
                begin = i;
            }
        words.push_back(word.substr(begin));
    }
    return words;
}

std::string Signs_Parted(std::string_view line) {
    std::string parted;
    parted.reserve(line.size() + 8);
    for (std::size_t i = 0; i < line.size(); ++i) {
        // A sign already preceded by a blank fails the test, so no second blank is added.
        if (Starts_Parted_Number(line, i)) parted += ' ';
        parted += line[i];
    }
    return parted;
}

bool Record_Texts(std::string_view line, std::span<const Record_Column> columns,
                  std::vector<std::string_view>& texts, std::string_view parting) {
    texts = Number_Words(line, parting);
    if (texts.size() == columns.size()) return true;
    if (texts.size() > columns.size()) return false;
    // Fewer words than columns is accepted only for fields that ran together. With three columns
    // of width 4, "  12 3451234" has words ending at 4 and 12, both field ends, and is cut into "
    // 12", " 345" and "1234".
    for (const std::string_view w : texts) {
        const std::size_t end = static_cast<std::size_t>(w.data() - line.data()) + w.size();
        if (std::none_of(columns.begin(), columns.end(),
                         [&](const Record_Column& c) { return c.at + c.width == end; }))
            return false;
    }
    texts.clear();
    // These texts keep their padding blanks, unlike words. The bound check gives an empty text for
    // a field beyond a short line, where substr could throw.
    for (const Record_Column& c : columns)
        texts.push_back(c.at < line.size() ? line.substr(c.at, c.width) : std::string_view());
    return true;
}

namespace {

// One item of a format: its letter (i, f, e, d, g or x), its width and decimals.
struct Format_Item {
    char letter = 0;
    std::size_t width = 0;
    std::size_t decimals = 0;
    bool has_decimals = false;
};

// Stops after six digits, so the value cannot overflow; a seventh digit stays at `at`, where the
// caller refuses it.
bool Digits(std::string_view text, std::size_t& at, std::size_t& value) {
    const std::size_t begin = at;
    value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - begin < 6)
        value = value * 10 + static_cast<std::size_t>(text[at++] - '0');
    return at > begin;
}

// The items of a format, each repeated by its count; false for any other form.
bool Format_Items(std::string_view format, std::vector<Format_Item>& items) {
    const std::size_t open = format.find_first_not_of(' ');
    const std::size_t close = format.find_last_not_of(' ');
    if (open == std::string_view::npos || format[open] != '(' || format[close] != ')') return false;
    const std::string_view body = format.substr(open + 1, close - open - 1);
    for (const std::string_view piece : Parted_Words(body, ",")) {
        const std::string_view item = Trimmed_Both(piece, " \t");
        std::size_t at = 0, count = 1, width = 0, decimals = 0;
        // Digits leaves 0 when it finds none, so a missing count becomes 1, while a written 0 is
        // refused further down.
        if (!Digits(item, at, count)) count = 1;
        if (at >= item.size()) return false;
        // Setting this bit turns an ASCII capital into its small letter, so "F8.4" and "f8.4" read
        // alike.
        const char letter = static_cast<char>(item[at] | 0x20);
        ++at;
        Format_Item f{letter};
        if (letter == 'x') {
            if (at != item.size()) return false;
            // For X the leading number is a width: "3x" becomes one item three columns wide.
            f.width = count;
            count = 1;
        } else if (letter == 'i' || letter == 'f' || letter == 'e' || letter == 'd' ||
                   letter == 'g') {
            if (!Digits(item, at, width) || width == 0) return false;
            f.width = width;
            if (at < item.size() && item[at] == '.') {
                ++at;
                if (!Digits(item, at, decimals)) return false;
                f.decimals = decimals;
                f.has_decimals = true;
            }
            if (at != item.size() || (letter != 'i' && !f.has_decimals)) return false;
        } else {
            return false;
        }
        // No record of a text file holds more: a format of wider fields is left to itself.
        if (count == 0 || count > 1000 || f.width > 1000) return false;
        items.insert(items.end(), count, f);
    }
    return !items.empty();
}

}  // namespace

bool Realigned_Record(std::string_view line, std::string_view format, std::string& record,
                      std::string& wide_format, std::size_t& width) {
    std::vector<Format_Item> items;
    if (!Format_Items(format, items)) return false;
    // The columns of the value fields, and the format's width.
    std::vector<Record_Column> columns;
    std::size_t at = 0;
    for (const Format_Item& f : items) {
        // An X item moves the position on but holds no value, so it gets no column.
        if (f.letter != 'x') columns.push_back({at, f.width});
        at += f.width;
    }
    const std::size_t format_width = at;
    const std::vector<std::string_view> words = Number_Words(line);
    const auto end_of = [&](std::string_view w) {
        return static_cast<std::size_t>(w.data() - line.data()) + w.size();
    };
    const auto begin_of = [&](std::string_view w) {
        return static_cast<std::size_t>(w.data() - line.data());
    };
    // As the format reads it: every word within the fields ends where a field ends.
    bool standing = true;
    for (const std::string_view w : words) {
        // Text after the last field has no column to meet and must not count as misplaced.
        if (begin_of(w) >= format_width) break;
        if (std::none_of(columns.begin(), columns.end(),
                         [&](const Record_Column& c) { return c.at + c.width == end_of(w); }))
            standing = false;
    }
    if (standing || columns.empty()) return false;
    const std::size_t values = std::min(words.size(), columns.size());
    // The outputs are still untouched here, so a word that is no number leaves them as they were.
    for (std::size_t k = 0; k < values; ++k) {
        double v = 0.0;
        if (!Read_Number(words[k], v, {.D_Exponent = true})) return false;
    }
    std::string text, wide = "(";
    std::size_t k = 0;
    for (const Format_Item& f : items) {
        // X items can be dropped because each rebuilt field begins with at least one blank.
        if (f.letter == 'x') continue;
        const std::string_view w = k < values ? words[k] : std::string_view();
        ++k;
        // With "(i3,2f8.4)" and the words 12, 1234.5678 and 2.0000, the widths become 3, 10 and 8,
        // giving "(i3,f10.4,f8.4)" and a width of 21. A field without a word is left blank at its
        // own width.
        const std::size_t w_width = std::max(f.width, w.size() + 1);
        text.append(w_width - w.size(), ' ');
        text.append(w);
        if (wide.size() > 1) wide += ',';
        wide += f.letter;
        wide += std::to_string(w_width);
        if (f.has_decimals) wide += '.' + std::to_string(f.decimals);
    }
    wide += ')';
    // Measured before the trailing text is added, so it covers the fields alone.
    const std::size_t new_width = text.size();
    if (words.size() > values) {
        text += ' ';
        text.append(line.substr(begin_of(words[values])));
    }
    // Assigned only after the last read of `line` and `format`, so `record` may be the string that
    // `line` views.
    record = std::move(text);
    wide_format = std::move(wide);
    width = new_width;
    return true;
}

}  // namespace quarnel
