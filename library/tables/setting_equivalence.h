// Setting-equivalence table: for each of the 230 space groups its Schoenflies symbol and the
// coordinate transformations from the standard setting (option code "IT") to the settings of
// four other tabulations, option codes "ML", "KO", "BC" and "ZA".
//
// A transformation text such as "-z,x,-y+1/4" gives each coordinate in the tabulation's
// setting as a function of the standard coordinates. Each field keeps its stored form: in the
// KO, BC and ZA fields a text is preceded by one blank unless it begins with a minus sign
// (KO of groups 38 to 41 and 57 keep the blank before their minus sign); trailing blanks are
// not held. The rows are compiled in from data/setting_equivalence.txt.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "numerics/array.h"

namespace quarnel {

constexpr int Setting_Equiv_Rows = 230;
constexpr std::size_t Schoenflies_Symbol_Length = 6;
constexpr std::size_t ML_Transform_Length = 17;
constexpr std::size_t KO_Transform_Length = 18;
constexpr std::size_t BC_Transform_Length = 32;
constexpr std::size_t ZA_Transform_Length = 18;
// The fixed-width record: the five fields side by side.
constexpr std::size_t Setting_Equiv_Entry_Length = 91;

struct Setting_Equiv_Entry {
    std::string Schoenflies_Symbol;  // such as "C1_2h", "T1", "O10_h"
    std::string ML_Transform;
    std::string KO_Transform;
    std::string BC_Transform;
    std::string ZA_Transform;

    friend bool operator==(const Setting_Equiv_Entry&, const Setting_Equiv_Entry&) = default;
};

// Row n belongs to space group n; unallocated before the first load and after a release.
inline Array<Setting_Equiv_Entry, 1> Setting_Equiv_Table;

// Allocates the table when it is unallocated and writes all 230 rows. No error path.
void Load_Setting_Equiv_Table();

// Returns the table to the unallocated state; harmless when it is unallocated already.
void Free_Setting_Equiv_Table();

// The stored transformation field of group `number` for the option code "ML", "KO", "BC" or
// "ZA"; nullptr for any other code (the standard setting "IT" has no field), for a number
// outside 1 to 230 and while the table is not loaded.
const std::string* Setting_Equiv_Transform(int number, std::string_view option_code);

namespace detail {
// Reads the table's text form: the group number in columns 1 to 3, a blank, then the
// 91-column record ('#' starts a comment line). The result always has 230 entries, entry
// n - 1 for group n. A line that is too long, or whose number is not above the previous one
// and within 1 to 230, is skipped, and a group without a line stays blank; the first problem
// goes to `problem` when given.
std::vector<Setting_Equiv_Entry> Parse_Setting_Equiv_Text(std::string_view text,
                                                          std::string* problem = nullptr);
}  // namespace detail

}  // namespace quarnel
