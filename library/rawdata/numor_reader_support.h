// What the numor readers share: the lines of the numor being read and the block reads on them,
// with the rule by which a block read ends a reader. Only the readers' sources include it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "rawdata/numor_blocks.h"

namespace quarnel::rawdata_detail {

inline constexpr int K_R = 1, K_A = 2, K_F = 4, K_I = 5, K_J = 6;

// The lines of the numor being read; released by the guard on every return of a reader.
inline Numor_Lines Lines;

struct Lines_Guard {
    ~Lines_Guard() {
        Lines.release();
        Numor_Lines_File.clear();
        Numor_Lines_Offset = 0;
    }
};

// Columns from .. to (from 1) of a text, blank-padded.
std::string cols(const std::string& text, int from, int to);
// The header text of A block 1: columns 5-14, three blanks, columns 15-32.
std::string header_of(const std::string& a1);
// The first n characters, trailing blanks removed.
std::string cut(std::string_view s, std::size_t n);

// The file as lines with its blocks counted; false (and the message followed by the file
// name) when the file cannot be read.
bool open_numor(const std::string& file, std::string_view file_message);
// After a block read: true when the reader must stop. A block occurrence that the file does not
// have reads as empty; any other failure of the block reader ends the read.
bool block_failed(int first);
int first_of(int kind, int occurrence);
int last_of(int kind, int occurrence);

bool read_r(int& numor);
bool read_a(int occurrence, int& n_chars, std::string& text, std::size_t length);
// Reads F, I or J block `occurrence`; a block with values but fewer than `needed` is an error.
bool read_values(int kind, int occurrence, int needed, const std::string& file);

// The k-th value of the F or I block read last.
float F(int k);
int I(int k);

// A matrix of rows x columns that the held lines cannot hold is refused before it is
// allocated: every value of a numor takes at least one column of a line. The sizes come from
// the header's counts, so they are summed in 64 bits (n_angles + 3 of a count of 2^31 - 1).
bool fits_file(std::int64_t rows, std::int64_t columns);
// max(n + extra, 0) of a header count, summed in 64 bits.
std::int64_t rows_of(int n, int extra);

// The dispatchers' key of an instrument name: leading blanks dropped, capitals, four characters.
std::string instrument_key(const std::string& instrument);
inline constexpr const char* Compressed_Numor_Text =
    " Numor file is compressed. Please uncompress the numor before to use this routine";

// A frame number as written in messages: no blanks.
std::string left_int(int n);

}  // namespace quarnel::rawdata_detail
