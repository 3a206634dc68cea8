// Text editing and text-number conversions of the pair distribution function module. A text is
// a fixed-length buffer: the std::string's size is its length, and a routine that changes a
// text in place keeps that size, padding with blanks and losing what does not fit.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "frontend/console_io.h"
#include "numerics/fixed_text.h"

namespace paircurve {

// Leading blanks moved to the end.
void Left_Adjust(std::string& text);

// The key copy of a keyword line: left-adjusted, in capitals, cut to `length` characters.
std::string Key_Copy(std::string_view line, std::size_t length);

void Compact_Text(std::string& text);
void Remove_White_Space(std::string& text);
void Keep_Letters_Only(std::string& text);
void Shift_Text(std::string& text, int n);
void Insert_Text(std::string& text, std::string_view insertion, int position);
void Delete_Substring(std::string& text, std::string_view substring);
void Delete_All_Substrings(std::string& text, std::string_view substring);
std::string Upper_Case_Unquoted(std::string_view text);
std::string Lower_Case_Unquoted(std::string_view text);
// The position (1-based) of the bracket matching the one at `position`; the result is written
// only when a match is found; failures go to the console.
void Find_Matching_Delimiter(std::string_view text, int position, int& result);
void Split_At_First_Delimiter(std::string& text, std::string_view delimiters, std::string& before,
                              char* separator = nullptr);
void Remove_Backslashes(std::string& text);
// The next line of the unit that is neither blank nor a comment, its trailing comment cut off;
// the unit's read status (0, or the end or error status).
int Read_Significant_Line(int unit, std::string& line);
bool Is_Letter(char c);
bool Is_Digit(char c);

// Status 0 when a value was stored; 3 for an exponent letter without a final digit; 15 for a
// value outside the target's range; otherwise the free-format read's status.
constexpr int Text_Status_Exponent = 3;
constexpr int Text_Status_Range = 15;
int Text_To_Double(std::string_view text, double& value);
int Text_To_Single(std::string_view text, float& value);
int Text_To_Int64(std::string_view text, std::int64_t& value);
int Text_To_Int32(std::string_view text, std::int32_t& value);

// The value written into the whole text (its size) with one edit descriptor ("f8.3", "i5",
// "e12.4"), then left-adjusted.
void Number_To_Text_Double(double value, std::string& text, std::string_view format);
void Number_To_Text_Single(float value, std::string& text, std::string_view format);
void Number_To_Text_Int64(std::int64_t value, std::string& text, std::string_view format);
void Number_To_Text_Int32(std::int32_t value, std::string& text, std::string_view format);
void Write_Name_Value_Double(int unit, std::string_view name, double value,
                             std::string_view format);
void Write_Name_Value_Single(int unit, std::string_view name, float value, std::string_view format);
void Write_Name_Value_Int64(int unit, std::string_view name, std::int64_t value,
                            std::string_view format);
void Write_Name_Value_Int32(int unit, std::string_view name, std::int32_t value,
                            std::string_view format);
void Trim_Zeros(std::string& number);

}  // namespace paircurve
