// The block format shared by every numor file, and one reader per block kind.
//
// A numor is a sequence of 80-character lines made of blocks. A block begins with a mark line
// whose columns 1 to 10 hold ten equal capital letters naming its kind, in the fixed order
// R, A, S, F, I, J, V (kinds 1 to 7), and ends on the line before the next mark or on the last
// line. Block kinds R to J have a count line of 8-column integer fields, then their text lines,
// then data lines: A 80 characters each, F five reals of 16 columns (8 implied decimals), I ten
// integers of 8 columns, J eight integers of 10 columns. A V block is free text.
//
// The tables and value lists below are single copies, overwritten by every call. Every block
// reader clears `Instrm_Data_Error` when it starts and sets it when the block cannot be read
// as its count line says (a bad mark, lines missing, a field that is not a number). Each field
// is cut out by its columns (so that fields written edge to edge stay apart) and then read whole
// by the grammar of a number: a count or integer field as an integer, a real field with the
// Fortran D exponent the format may carry; a blank field is 0. A field that is no number of its
// kind (1e, 0x10, +-1, 1.5 in an integer field, NaN, a word) is refused naming its line and the
// file (`Numor_Lines_File`), and a count is held against the lines before anything is allocated.
// The fields of a count line and of an F, I or J data line fill the format's 80 columns; text
// beyond column 80 of such a line (other than blanks or a carriage return) would be a value lost,
// and is refused naming the line. Text lines, character data and V blocks keep their 80 columns.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "numerics/array.h"

namespace quarnel {

using Numor_Lines = Array<std::string, 1>;

constexpr int Numor_Line_Length = 80;
constexpr int N_Block_Kinds = 7;
inline constexpr std::array<char, N_Block_Kinds> Block_Kind_Letters = {'R', 'A', 'S', 'F',
                                                                       'I', 'J', 'V'};

inline std::array<int, N_Block_Kinds> Block_Counts{};
// The file the lines handed to the block readers come from, and the number in it of the line
// before the first one held (the J26 reader holds one frame at a time): the place a refusal
// names. The readers set them while they read a numor; blank, the refusal names the line alone.
inline std::string Numor_Lines_File;
inline int Numor_Lines_Offset = 0;
// (kind, occurrence, end): end 1 the mark line, 2 the block's last line; 0 where there is none.
inline Array<int, 3> Block_Positions;
inline Numor_Lines Block_Text_Lines;
inline int N_Block_Text_Lines = 0;
inline Array<int, 1> Block_Int_Values;
inline int N_Block_Int_Values = 0;
inline Array<float, 1> Block_Real_Values;
inline int N_Block_Real_Values = 0;

// Kind 1 to 7 of a mark line, 0 for any other line.
int Numor_Block_Kind(const std::string& line);
// `Block_Positions` with 0 for an occurrence or kind beyond the table.
int Block_Position(int kind, int occurrence, int end);

void Count_Numor_Blocks(const Numor_Lines& lines, int n_lines);
void Locate_Numor_Blocks(const Numor_Lines& lines, int n_lines);

void Read_Numor_Block_R(const Numor_Lines& lines, int first, int last, int& numor, int& third);
// The character data joined line by line (each followed by a line feed), cut to text_length.
void Read_Numor_Block_A(const Numor_Lines& lines, int first, int last, int& n_chars,
                        std::string& text, std::size_t text_length = Numor_Line_Length);
void Read_Numor_Block_S(const Numor_Lines& lines, int first, int last, int& s1, int& s2, int& s3,
                        int& s4, int& s6);
void Read_Numor_Block_F(const Numor_Lines& lines, int first, int last);
void Read_Numor_Block_I(const Numor_Lines& lines, int first, int last);
void Read_Numor_Block_J(const Numor_Lines& lines, int first, int last);
void Read_Numor_Block_V(const Numor_Lines& lines, int first, int last);

// One line of a numor file as the block readers hold it (its line feed taken off): a carriage
// return at its end dropped, a shorter line padded to 80 characters; a longer one cut to 80 when
// nothing but blanks and tabs stands beyond column 80, and otherwise kept up to its last
// character that is no blank, so that a block reader can refuse it where it holds fields.
void Hold_Numor_Line(std::string_view line, std::string& held);

// The file as lines held by Hold_Numor_Line, a byte-order mark at its start dropped. False when
// the file cannot be opened, holds no line or holds a zero byte.
bool Load_Numor_Lines(const std::string& file, Numor_Lines& lines);

}  // namespace quarnel
