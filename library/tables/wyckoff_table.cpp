/*
 * Parses compiled-in lines of the form key|count|texts into rows and finds a row by its
 * Hermann-Mauguin symbol. Parsing happens once, at the first load; each load then copies the kept
 * rows into the shared Wyckoff_Table, which the search reads. A row's index is its place among the
 * accepted lines, not a group number, and 0 means not found.
 */
#include "tables/wyckoff_table.h"

#include <charconv>
#include <cstddef>
#include <system_error>

#include "numerics/fixed_text.h"

extern const char quarnel_data_wyckoff_positions_txt[];
extern const std::size_t quarnel_data_wyckoff_positions_txt_size;

namespace quarnel {

namespace {

// Splits off the part of `rest` before the next `sep` (all of it when there is none).
std::string_view Next_Field(std::string_view& rest, char sep) {
    const std::size_t at = rest.find(sep);
    const std::string_view field = rest.substr(0, at);
    rest = at == std::string_view::npos ? std::string_view() : rest.substr(at + 1);
    return field;
}

// One data line into `row`; an empty result means success, otherwise it says what is wrong.
std::string Parse_Wyckoff_Line(std::string_view line, Wyckoff_Table_Entry& row) {
    const std::string_view key = Trimmed_Both(Next_Field(line, '|'), White_Space);
    const std::string_view count = Trimmed_Both(Next_Field(line, '|'), White_Space);
    const std::string_view texts = line;
    // The two calls above have consumed key and count, so a '|' still present means a fourth
    // field. A line without any '|' ends up with an empty count.
    if (texts.find('|') != std::string_view::npos || count.empty()) return "expected 3 fields";
    if (key.empty() || key.size() > Wyckoff_Symbol_Length) return "bad key";
    int n = -1;
    const auto [end, ec] = std::from_chars(count.data(), count.data() + count.size(), n);
    // The whole field must be a number, so "4x" fails. The upper bound also keeps the index into
    // Representatives in range below.
    if (ec != std::errc() || end != count.data() + count.size() || n < 0 || n > Max_Wyckoff_Orbits)
        return "bad count";
    row = Wyckoff_Table_Entry();
    row.HM_Symbol = std::string(key);
    row.Num_Orbits = n;
    std::string_view rest = texts;
    int k = 0;
    // Trimming before each split makes a run of blanks count as one separator, so no empty text is
    // stored.
    while (!(rest = Trimmed_Both(rest, White_Space)).empty()) {
        const std::string_view text = Next_Field(rest, ' ');
        // Checked before the store: with a count of 2, a third text makes k 3 and the line fails.
        // A single text leaves k at 1 and fails the comparison after the loop.
        if (++k > n || text.size() > Wyckoff_Text_Length) return "bad position texts";
        row.Representatives(k) = std::string(text);
    }
    if (k != n) return "count differs from the number of positions";
    return {};
}

const std::vector<Wyckoff_Table_Entry>& Built_In_Rows() {
    static const std::vector<Wyckoff_Table_Entry> rows = detail::Parse_Wyckoff_Text(
        {quarnel_data_wyckoff_positions_txt, quarnel_data_wyckoff_positions_txt_size});
    return rows;
}

}  // namespace

namespace detail {

std::vector<Wyckoff_Table_Entry> Parse_Wyckoff_Text(std::string_view text, std::string* problem) {
    std::vector<Wyckoff_Table_Entry> rows;
    int line_number = 0;
    bool reported = false;
    while (!text.empty()) {
        const std::string_view line = Next_Field(text, '\n');
        ++line_number;
        if (Trimmed_Both(line, White_Space).empty() ||
            Trimmed_Both(line, White_Space).front() == '#')
            continue;
        Wyckoff_Table_Entry row;
        const std::string why = Parse_Wyckoff_Line(line, row);
        if (why.empty()) {
            // A rejected line leaves no gap: the rows after it move up by one.
            rows.push_back(std::move(row));
        } else if (problem && !reported) {
            *problem = "Wyckoff table line " + std::to_string(line_number) + ": " + why;
            reported = true;
        }
    }
    return rows;
}

}  // namespace detail

void Load_Wyckoff_Table() {
    if (!Wyckoff_Table.allocated()) Wyckoff_Table.resize(Wyckoff_Table_Rows);
    const std::vector<Wyckoff_Table_Entry>& rows = Built_In_Rows();
    for (int k = 1; k <= Wyckoff_Table_Rows; ++k) {
        const std::size_t i = static_cast<std::size_t>(k - 1);
        // Rows beyond the parsed ones are reset to default entries, so a reload leaves no old
        // contents behind.
        Wyckoff_Table(k) = i < rows.size() ? rows[i] : Wyckoff_Table_Entry();
    }
}

void Free_Wyckoff_Table() {
    Wyckoff_Table.release();
}

int Find_Wyckoff_Row(std::string_view hm_symbol) {
    if (Trimmed(hm_symbol).empty() || !Wyckoff_Table.allocated()) return 0;
    // The symbol is cut to the key length before the comparison, so characters beyond
    // Wyckoff_Symbol_Length are ignored. Letter case counts, and of several equal keys the lowest
    // row is returned.
    const std::string_view key = Trimmed(hm_symbol.substr(0, Wyckoff_Symbol_Length));
    for (int k = Wyckoff_Table.lbound(); k <= Wyckoff_Table.ubound(); ++k)
        if (Wyckoff_Table(k).HM_Symbol == key) return k;
    return 0;
}

}  // namespace quarnel
