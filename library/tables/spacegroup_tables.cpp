#include "tables/spacegroup_tables.h"

#include <charconv>
#include <optional>
#include <vector>

#include "numerics/fixed_text.h"
#include "numerics/strings_core.h"

// The built-in tables, compiled in from data/ (see quarnel_library in cmake/Marlinde.cmake).
extern const char quarnel_data_spacegroup_info_txt[];
extern const std::size_t quarnel_data_spacegroup_info_txt_size;
extern const char quarnel_data_it_generators_txt[];
extern const std::size_t quarnel_data_it_generators_txt_size;

namespace quarnel {

namespace {

constexpr std::string_view Lookup_Failure_Text =
    " Error in the symbol or number of the space group";

// Calls `take(line)` for every line of the text that is neither empty nor a comment.
template <class F>
void For_Each_Data_Line(std::string_view text, F take) {
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        take(line);
    }
}

std::vector<std::string_view> Split_Tabs(std::string_view line) {
    std::vector<std::string_view> fields;
    for (;;) {
        std::size_t tab = line.find('\t');
        fields.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos) return fields;
        line.remove_prefix(tab + 1);
    }
}

std::int32_t To_Int(std::string_view field) {
    std::int32_t value = 0;
    std::from_chars(field.data(), field.data() + field.size(), value);
    return value;
}

// Data line: row, group number, Hermann-Mauguin symbol, Hall symbol, Laue class, point group,
// six asymmetric-unit limits, setting code.
std::vector<SpaceGroup_Table_Entry> Parse_SpaceGroup_Info() {
    std::vector<SpaceGroup_Table_Entry> rows(SpaceGroup_Table_Rows);
    std::string_view text(quarnel_data_spacegroup_info_txt, quarnel_data_spacegroup_info_txt_size);
    For_Each_Data_Line(text, [&rows](std::string_view line) {
        std::vector<std::string_view> f = Split_Tabs(line);
        if (f.size() != 13) return;
        int row = To_Int(f[0]);
        if (row < 1 || row > SpaceGroup_Table_Rows) return;
        SpaceGroup_Table_Entry& e = rows[row - 1];
        e.Group_Number = To_Int(f[1]);
        Set_Text(e.HM_Symbol, f[2], HM_Symbol_Length);
        Set_Text(e.Hall_Symbol, f[3], Hall_Symbol_Length);
        e.Laue_Number = To_Int(f[4]);
        e.Point_Group_Number = To_Int(f[5]);
        for (int k = 1; k <= 6; ++k) e.Asu_Limits(k) = To_Int(f[5 + k]);
        Set_Text(e.Setting_Code, f[12], Setting_Code_Length);
    });
    return rows;
}

// Parsed once; every load copies from here, which keeps the per-construction reload cheap.
const std::vector<SpaceGroup_Table_Entry>& Built_In_SpaceGroup_Rows() {
    static const std::vector<SpaceGroup_Table_Entry> rows = Parse_SpaceGroup_Info();
    return rows;
}

// The group number when the text begins, after leading blanks, with an optionally signed
// decimal integer ended by a blank, a comma, a slash or the end of the text. Digits beyond
// the range of int saturate, which still reads as a number outside 1 to 230.
std::optional<long long> Leading_Integer(std::string_view text) {
    std::size_t i = text.find_first_not_of(' ');
    if (i == std::string_view::npos) return std::nullopt;
    bool negative = false;
    if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
    std::size_t first_digit = i;
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        value = value > 1000000000LL ? value : value * 10 + (text[i] - '0');
    if (i == first_digit) return std::nullopt;
    if (i < text.size() && text[i] != ' ' && text[i] != ',' && text[i] != '/') return std::nullopt;
    return negative ? -value : value;
}

// Columns 12 to 120 of a generator row.
std::string Generator_Text(const std::string& row) {
    return row.size() > 11 ? row.substr(11) : std::string();
}

void Report_Lookup_Failure() {
    Tables_Error_State.Set(Lookup_Failure_Text);
}

}  // namespace

void Load_SpaceGroup_Table() {
    const std::vector<SpaceGroup_Table_Entry>& rows = Built_In_SpaceGroup_Rows();
    if (!SpaceGroup_Table.allocated()) SpaceGroup_Table.resize(SpaceGroup_Table_Rows);
    for (int i = 1; i <= SpaceGroup_Table_Rows; ++i) SpaceGroup_Table(i) = rows[i - 1];
}

void Load_IT_Generator_Table() {
    std::string_view text(quarnel_data_it_generators_txt, quarnel_data_it_generators_txt_size);
    int n = 0;
    For_Each_Data_Line(text, [&n](std::string_view line) {
        if (n < IT_Generator_Table_Rows)
            Set_Text(IT_Generator_Table(++n), line, IT_Generator_Row_Length);
    });
    IT_Generator_Table_Loaded = true;
}

void Lookup_IT_Generators(std::string_view group, std::string& generators) {
    // Only the flag is cleared: the message of an earlier failure stays.
    Tables_Error = false;
    if (!IT_Generator_Table_Loaded) Load_IT_Generator_Table();

    if (std::optional<long long> number = Leading_Integer(group)) {
        if (*number >= 1 && *number <= IT_Generator_Table_Rows) {
            generators = Generator_Text(IT_Generator_Table(static_cast<int>(*number)));
        } else {
            generators = Generator_Text(IT_Generator_Table(1));
            Report_Lookup_Failure();
        }
        return;
    }

    // The symbol field is columns 1 to 10 of a row; a longer given text (trailing blanks aside)
    // can therefore match nothing.
    const std::string symbol = Upper_Case(Trimmed(group));
    for (int i = 1; i <= IT_Generator_Table_Rows && !symbol.empty(); ++i) {
        const std::string& row = IT_Generator_Table(i);
        if (Upper_Case(Trimmed(std::string_view(row).substr(0, 10))) == symbol) {
            generators = Generator_Text(row);
            return;
        }
    }
    Report_Lookup_Failure();
}

void Free_SpaceGroup_Table() {
    SpaceGroup_Table.release();
}

}  // namespace quarnel
