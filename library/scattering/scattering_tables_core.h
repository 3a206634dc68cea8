// Chemical and scattering data tables: the reader of their built-in texts.
//
// The tables of this module (elements, anomalous dispersion, X-ray and magnetic form factors)
// are plain texts under data/, compiled in. Each loader reads its text afresh: one row per line,
// fields separated by blanks, a field in double quotes may hold nothing, lines that are blank
// or start with '#' are skipped. The tables keep no error flag: a built-in text that does not
// read as its table is a defect of the build, and stops the program with a message naming the
// text and line, as a failed allocation would.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "numerics/array.h"

namespace quarnel::scattering_detail {

// One row of a built-in table text: its line number and its fields.
struct Table_Row {
    std::string_view table;
    int line = 0;
    std::vector<std::string_view> fields;
};

// The rows of the text `text` of table `name`; stops on an unterminated quoted field.
std::vector<Table_Row> Read_Table_Text(std::string_view name, std::string_view text);

[[noreturn]] void Table_Text_Failure(std::string_view table, int line, std::string_view what);

// Stops unless there are exactly `count` rows, each of `fields` fields.
void Check_Table_Shape(std::string_view name, const std::vector<Table_Row>& rows, int count,
                       int fields);

float Real_Field(const Table_Row& row, int i);
int Integer_Field(const Table_Row& row, int i);
// The text of field i, which must not be longer than max_length.
std::string Text_Field(const Table_Row& row, int i, std::size_t max_length);

// Field i as a comma-separated list of at most N values ("-" for none), the other elements 0;
// returns the number of values.
template <class T, int N>
int List_Field(const Table_Row& row, int i, Vec<T, N>& values);

}  // namespace quarnel::scattering_detail
