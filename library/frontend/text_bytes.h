// Whether a file a program opens holds text at all. A binary file (a picture, a program, a
// packed archive) chosen by mistake gives no keyword a reader knows, or, worse, some of its
// bytes happen to spell one; read as text it would show an empty job as if one had been read.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quarnel::frontend {

// The first byte of a text that no text file holds: a control character other than a tab, a
// line feed, a vertical tab, a form feed or a carriage return (all of which a line of a text
// file may carry), or DEL.
struct Binary_Byte {
    int line = 0;      // from 1
    int column = 0;    // from 1
    std::string code;  // "0x00"
};
std::optional<Binary_Byte> First_Binary_Byte(std::string_view text);

// The refusal of a file that holds such a byte: "The file <file> is not a text file: line 2,
// column 5 holds the byte 0x00".
std::string Binary_File_Text(std::string_view file, const Binary_Byte& byte);

}  // namespace quarnel::frontend
