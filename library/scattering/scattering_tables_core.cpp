/*
 * Cuts a built-in table text into rows of fields and turns single fields into numbers, strings or
 * short lists. A loader calls Read_Table_Text first, checks the result with Check_Table_Shape, and
 * then picks fields by zero-based index through the typed readers. The rows hold views into the
 * text and the table name, so both must outlive them. Any mismatch ends in Table_Text_Failure,
 * which aborts, so callers have no error value to test.
 */
#include "scattering/scattering_tables_core.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>
#include <type_traits>

namespace quarnel::scattering_detail {

namespace {

// Lines are cut at '\n' alone, so counting '\r' as a blank keeps it out of the last field of a
// line that ends in CR LF.
bool Is_Blank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

std::vector<std::string_view> Split_Fields(std::string_view name, int line, std::string_view s) {
    std::vector<std::string_view> fields;
    std::size_t i = 0;
    while (i < s.size()) {
        if (Is_Blank(s[i])) {
            ++i;
            continue;
        }
        // The closing quote must be followed by a blank or the line end: "a b" gives one field
        // with its inner blank, "" gives an empty field, and "a"b stops the program. There is no
        // escape for a quote inside.
        if (s[i] == '"') {
            const std::size_t end = s.find('"', i + 1);
            if (end == std::string_view::npos || (end + 1 < s.size() && !Is_Blank(s[end + 1])))
                Table_Text_Failure(name, line, "badly quoted field");
            fields.push_back(s.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        // A quote that is not the first character of a field is an ordinary character here.
        std::size_t end = i;
        while (end < s.size() && !Is_Blank(s[end])) ++end;
        fields.push_back(s.substr(i, end - i));
        i = end;
    }
    return fields;
}

std::string_view Field(const Table_Row& row, int i) {
    if (i < 0 || i >= static_cast<int>(row.fields.size()))
        Table_Text_Failure(row.table, row.line, "missing field");
    return row.fields[static_cast<std::size_t>(i)];
}

template <class T>
T Number(const Table_Row& row, std::string_view text) {
    T value{};
    // from_chars takes no leading blank or plus sign and ignores the locale. Comparing the end
    // pointer rejects leftovers, so "1.5" read as an int stops at the dot and fails; a value out
    // of range fails through ec.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        Table_Text_Failure(row.table, row.line, "not a number: " + std::string(text));
    if constexpr (std::is_floating_point_v<T>) {
        // from_chars accepts "inf" and "nan" for floating types, so these need a test of their
        // own.
        if (!std::isfinite(value))
            Table_Text_Failure(row.table, row.line, "not a finite number: " + std::string(text));
    }
    return value;
}

}  // namespace

std::vector<Table_Row> Read_Table_Text(std::string_view name, std::string_view text) {
    std::vector<Table_Row> rows;
    int line = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view s = text.substr(pos, end - pos);
        // For a last line without '\n' this puts pos one past the size, which ends the loop; a
        // final '\n' adds no extra row.
        pos = end + 1;
        // Skipped lines are counted too, so the number in a failure message matches the text.
        ++line;
        const std::size_t first = s.find_first_not_of(" \t\r");
        if (first == std::string_view::npos || s[first] == '#') continue;
        rows.push_back(Table_Row{name, line, Split_Fields(name, line, s)});
    }
    return rows;
}

void Table_Text_Failure(std::string_view table, int line, std::string_view what) {
    // The views need not end in a zero byte, so their lengths are passed as precisions.
    std::fprintf(stderr, "Built-in table %.*s, line %d: %.*s\n", static_cast<int>(table.size()),
                 table.data(), line, static_cast<int>(what.size()), what.data());
    std::abort();
}

void Check_Table_Shape(std::string_view name, const std::vector<Table_Row>& rows, int count,
                       int fields) {
    // A wrong row count has no line of its own; the message names the last row read, or 0 when
    // there is none.
    if (static_cast<int>(rows.size()) != count)
        Table_Text_Failure(
            name, rows.empty() ? 0 : rows.back().line,
            std::to_string(rows.size()) + " rows instead of " + std::to_string(count));
    for (const Table_Row& row : rows)
        if (static_cast<int>(row.fields.size()) != fields)
            Table_Text_Failure(
                name, row.line,
                std::to_string(row.fields.size()) + " fields instead of " + std::to_string(fields));
}

float Real_Field(const Table_Row& row, int i) {
    return Number<float>(row, Field(row, i));
}

int Integer_Field(const Table_Row& row, int i) {
    return Number<int>(row, Field(row, i));
}

std::string Text_Field(const Table_Row& row, int i, std::size_t max_length) {
    const std::string_view text = Field(row, i);
    if (text.size() > max_length)
        Table_Text_Failure(row.table, row.line, "text too long: " + std::string(text));
    return std::string(text);
}

template <class T, int N>
int List_Field(const Table_Row& row, int i, Vec<T, N>& values) {
    // Clearing first sets the slots past the end of the list to 0, whatever the row held before a
    // reload.
    values = Vec<T, N>{};
    std::string_view text = Field(row, i);
    if (text == "-") return 0;
    // "2,3" stores 2 at n = 1, then 3 at n = 2, and returns 2. A trailing comma leaves an empty
    // piece, which fails as a number.
    for (int n = 1;; ++n) {
        if (n > N) Table_Text_Failure(row.table, row.line, "list too long");
        const std::size_t comma = text.find(',');
        values(n) = Number<T>(row, text.substr(0, comma));
        if (comma == std::string_view::npos) return n;
        text.remove_prefix(comma + 1);
    }
}

// The template body is in this source, so other sources can link just the instantiations listed
// here.
template int List_Field<int, 5>(const Table_Row&, int, Vec<int, 5>&);
template int List_Field<float, 5>(const Table_Row&, int, Vec<float, 5>&);

}  // namespace quarnel::scattering_detail
