#pragma once
// The numbers of the free-format lines that the engine's readers take themselves (the control
// file's head, keyword and command lines, the resolution file, the integrated-intensity and
// background files): each is read by the run time's list-directed reader, which takes a word
// in part (1.5x is no number, 1,5 is 1 and 5, NaN is a value), so every word such a read takes
// is first held against the one grammar of a number (numerics/strings_numbers.h), with the
// Fortran D exponent that these files may carry. A word that does not begin as a number does (a
// digit, a sign, a point) is left to the read: where the format designs a default for a value
// that cannot be read, a word keeps it; where it designs an error, the read gives it.

#include <string>
#include <string_view>

#include "numerics/strings_numbers.h"

namespace engine::free_numbers {

// The grammar of an integer ('i') or real (any other kind) item.
quarnel::Number_Grammar Grammar(char kind);

// Whether a read would take the word for a number: it begins as one (a digit, a sign, a point)
// or is a value no field holds (NaN, Inf).
bool Taken_For_Number(std::string_view word);

// Whether the word is a number written with a decimal comma: an optional sign, digits, one
// comma, digits (1,5 or -0,25), which a list-directed read takes for two numbers.
bool Decimal_Comma_Word(std::string_view word);

// The refusal of a word where the line has a number: "The word 1e is not a number: " (or "...
// is not an integer: " in an integer item, "The number NaN is not finite: ", "The number 1e12
// is beyond the range of an integer field: "), with " in " and `place` after the word when the
// place is given, and the trimmed line last.
std::string Refusal(std::string_view word, char kind, std::string_view place,
                    std::string_view line);

// What a list-directed read of the items `kinds` ('i' an integer, 'f' a real, 'a' a word that
// is not checked) from `text` takes that is no number read whole: the refusal of the first such
// word, or an empty text. Items are separated as the read separates them (blanks, commas; a
// slash ends the read; r*v repeats v), and the words after the items the read takes are not
// looked at, nor is anything once an item is a word the read itself cannot take. A text whose
// first kinds.size() blank-separated words are all decimal-comma words (1,5 where one number is
// wanted; "1,5 2,5" for two) is refused too: read as a list it would give other numbers; so is
// a word whose comma joins the last item read to a number the read leaves (1,5 for one value).
std::string List_Refusal(std::string_view text, std::string_view kinds, std::string_view place,
                         std::string_view line);

}  // namespace engine::free_numbers
