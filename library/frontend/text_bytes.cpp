/*
 * Scans a text byte by byte for the first one that marks it as binary, and words the refusal from
 * the position found.
 */
#include "frontend/text_bytes.h"

namespace quarnel::frontend {

std::optional<Binary_Byte> First_Binary_Byte(std::string_view text) {
    int line = 1, column = 0;
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up would be negative and pass for control
        // characters; as unsigned they are accepted.
        const auto b = static_cast<unsigned char>(c);
        ++column;
        if (b == '\n') {
            ++line;
            column = 0;
        } else if ((b < 0x20 && b != '\t' && b != '\v' && b != '\f' && b != '\r') || b == 0x7f) {
            static const char digits[] = "0123456789abcdef";
            // The two halves of the byte index the digits: 31 gives "0x1f".
            return Binary_Byte{line, column, std::string("0x") + digits[b >> 4] + digits[b & 15]};
        }
    }
    return std::nullopt;
}

std::string Binary_File_Text(std::string_view file, const Binary_Byte& byte) {
    return "The file " + std::string(file) + " is not a text file: line " +
           std::to_string(byte.line) + ", column " + std::to_string(byte.column) +
           " holds the byte " + byte.code;
}

}  // namespace quarnel::frontend
