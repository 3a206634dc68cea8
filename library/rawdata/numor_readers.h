// Reading powder numors: the load dispatcher and one reader per powder instrument (K7R, M3T,
// P6V, S9, X52), plus the X52 reader into named value lists.
//
// Every reader loads the whole file as 80-character lines, checks its block layout, reads the
// header blocks and, unless `Header_Only` is set, the counts. A block that is present but cannot
// be read, and a header block holding fewer values than the reader takes from it, stop the
// reader with an error; a block occurrence the file does not have reads as an empty block, so
// that the reader's own message tells what is missing.
#pragma once

#include <optional>
#include <string>

#include "numerics/array.h"
#include "rawdata/numor_records.h"

namespace quarnel {

// The instrument (leading blanks dropped, capitals, first four characters) picks the reader;
// a compressed name (".Z" in the file name) is refused. Blank file or instrument: no read, no
// error.
void Load_Powder_Numor(const std::string& file, const std::string& instrument,
                       Powder_Numor_Record& record, std::optional<bool> header_only = {});

void Read_Powder_Numor_K7R(const std::string& file, Powder_Numor_Record& record);
void Read_Powder_Numor_M3T(const std::string& file, Powder_Numor_Record& record);
void Read_Powder_Numor_P6V(const std::string& file, Powder_Numor_Record& record);
void Read_Powder_Numor_S9(const std::string& file, Powder_Numor_Record& record);
void Read_Powder_Numor_X52(const std::string& file, Powder_Numor_Record& record);

// A list of named values: `count` entries, names of 40 characters.
template <class T>
struct Named_Value_List {
    int count = 0;
    Array<std::string, 1> names;
    Array<T, 1> values;
};

struct Numor_Lists_Record {
    int numor = 0;
    std::string head_text_1;  // 14 characters
    std::string head_text_2;  // 20 characters
    std::string head_text_3;  // 80 characters
    Named_Value_List<std::string> header_list;
    Named_Value_List<float> f1_list, f2_list, f3_list, f4_list;
    Named_Value_List<int> spare_list_1;
    Named_Value_List<float> f5_list, f6_list;
    Named_Value_List<int> counts_list;
    Named_Value_List<float> spare_list_2;
};

void Read_Numor_Lists_X52(const std::string& file, Numor_Lists_Record& record);

// The numor number as six digits with leading zeros (asterisks above 999999 or below 0).
std::string Numor_Six_Digits(int numor);

}  // namespace quarnel
