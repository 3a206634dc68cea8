/*
 * Cuts a compiled-in fixed-width text into one row per space group and finds a transformation text
 * by group number and option code. The text is parsed once, at the first load, into a
 * function-local static vector; every load copies from there into the shared Setting_Equiv_Table,
 * so loading again after a release parses nothing. Lookups read only that shared table and return
 * nullptr until a load has run. The pointer they return refers to a string inside the table, so it
 * must not be used after a release.
 */
#include "tables/setting_equivalence.h"

#include <array>
#include <charconv>
#include <system_error>

#include "numerics/fixed_text.h"

extern const char quarnel_data_setting_equivalence_txt[];
extern const std::size_t quarnel_data_setting_equivalence_txt_size;

namespace quarnel {

namespace {

// Columns of the group number and the blank that follows it on a data line.
constexpr std::size_t Number_Columns = 4;
// Widths in record order, which must also be the member order of Setting_Equiv_Entry, because
// Split_Record fills that aggregate by position. They add up to 6 + 17 + 18 + 32 + 18 = 91, so the
// fields start at offsets 0, 6, 23, 41 and 73.
constexpr std::array<std::size_t, 5> Field_Lengths = {Schoenflies_Symbol_Length,
                                                      ML_Transform_Length, KO_Transform_Length,
                                                      BC_Transform_Length, ZA_Transform_Length};

std::string_view Next_Line(std::string_view& rest) {
    const std::size_t at = rest.find('\n');
    std::string_view line = rest.substr(0, at);
    rest = at == std::string_view::npos ? std::string_view() : rest.substr(at + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

// The group number of a data line, 0 when columns 1 to 3 hold no number.
int Line_Number_Field(std::string_view line) {
    std::string_view digits = line.substr(0, Number_Columns - 1);
    while (!digits.empty() && digits.front() == ' ') digits.remove_prefix(1);
    int n = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    // The number has to reach column 3: "  7" gives 7, but "7  " stops at a blank and gives 0. The
    // caller rejects 0 like any number not above the previous one.
    if (ec != std::errc() || end != digits.data() + digits.size()) return 0;
    return n;
}

Setting_Equiv_Entry Split_Record(std::string_view record) {
    std::array<std::string, 5> f;
    std::size_t at = 0;
    for (std::size_t i = 0; i < f.size(); ++i) {
        // A record may end early, its trailing blanks cut off. The test keeps substr from throwing
        // past the end, and the fields beyond stay empty.
        if (at < record.size()) Set_Text(f[i], record.substr(at), Field_Lengths[i]);
        at += Field_Lengths[i];
    }
    return {f[0], f[1], f[2], f[3], f[4]};
}

const std::vector<Setting_Equiv_Entry>& Built_In_Rows() {
    static const std::vector<Setting_Equiv_Entry> rows = detail::Parse_Setting_Equiv_Text(
        {quarnel_data_setting_equivalence_txt, quarnel_data_setting_equivalence_txt_size});
    return rows;
}

}  // namespace

namespace detail {

std::vector<Setting_Equiv_Entry> Parse_Setting_Equiv_Text(std::string_view text,
                                                          std::string* problem) {
    std::vector<Setting_Equiv_Entry> rows(Setting_Equiv_Rows);
    std::string first;
    const auto note = [&first](std::string why) {
        if (first.empty()) first = std::move(why);
    };
    int line_number = 0;
    int last = 0;
    while (!text.empty()) {
        const std::string_view line = Next_Line(text);
        ++line_number;
        if (Trimmed(line).empty() || line.front() == '#') continue;
        const int n = Line_Number_Field(line);
        const std::string where = "Setting-equivalence table line " + std::to_string(line_number);
        // Numbers must rise strictly, so a repeated group is skipped and its first line stands.
        // The length test comes before the index into column 4.
        if (n <= last || n > Setting_Equiv_Rows || line.size() < Number_Columns ||
            line[Number_Columns - 1] != ' ') {
            note(where + ": bad group number");
        } else if (Trimmed(line).size() > Number_Columns + Setting_Equiv_Entry_Length) {
            note(where + ": record longer than 91 characters");
        } else {
            rows[static_cast<std::size_t>(n - 1)] = Split_Record(line.substr(Number_Columns));
            // Going from group 5 to 7 reports 6 as missing, yet row 7 is still stored.
            for (int missing = last + 1; missing < n; ++missing)
                note("Setting-equivalence table: group " + std::to_string(missing) + " missing");
            last = n;
        }
    }
    if (last < Setting_Equiv_Rows)
        note("Setting-equivalence table: group " + std::to_string(last + 1) + " missing");
    if (problem && !first.empty()) *problem = first;
    return rows;
}

}  // namespace detail

void Load_Setting_Equiv_Table() {
    if (!Setting_Equiv_Table.allocated()) Setting_Equiv_Table.resize(Setting_Equiv_Rows);
    const std::vector<Setting_Equiv_Entry>& rows = Built_In_Rows();
    for (int n = 1; n <= Setting_Equiv_Rows; ++n)
        Setting_Equiv_Table(n) = rows[static_cast<std::size_t>(n - 1)];
}

void Free_Setting_Equiv_Table() {
    Setting_Equiv_Table.release();
}

const std::string* Setting_Equiv_Transform(int number, std::string_view option_code) {
    // The bounds are asked for only once the table is known to be allocated.
    if (!Setting_Equiv_Table.allocated() || number < Setting_Equiv_Table.lbound() ||
        number > Setting_Equiv_Table.ubound())
        return nullptr;
    const Setting_Equiv_Entry& row = Setting_Equiv_Table(number);
    const std::string_view code = Trimmed(option_code);
    if (code == "ML") return &row.ML_Transform;
    if (code == "KO") return &row.KO_Transform;
    if (code == "BC") return &row.BC_Transform;
    if (code == "ZA") return &row.ZA_Transform;
    return nullptr;
}

}  // namespace quarnel
