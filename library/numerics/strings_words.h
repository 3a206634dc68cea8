// Word and number scanner of the strings module: cutting words off a line, splitting it into
// words (a double-quoted group is one word), reading its words as numbers, numbers with a
// standard uncertainty in brackets, separator positions outside quotes, and substring
// replacement.
//
// The only word separator is the blank (code 32): tabs and commas belong to words. Output
// arrays are Array<T, 1>, numbered from their lower bound (1 unless the caller chose another);
// their size is the capacity a routine may fill.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "numerics/array.h"
#include "numerics/strings_numbers.h"

namespace quarnel {

// The grammar of the words GETNUM reads (no leading plus sign, no D exponent, no uncertainty),
// and that of Get_Numbers_With_Sigma's words (GETNUM's, with an uncertainty in brackets): the
// readers on them test a word by the same rule.
inline constexpr Number_Grammar Getnum_Grammar{.Plus_Sign = false};
inline constexpr Number_Grammar Sigma_Grammar{.Uncertainty = true, .Plus_Sign = false};

// Takes the first blank-delimited word off the text, which is left-adjusted afterwards.
// rest_length is the trimmed length of what is left; word_length the length of the word.
void Cut_First_Word(std::string& text, int* rest_length = nullptr, std::string* word = nullptr,
                    int* word_length = nullptr);

// The length of the keyword in `word`, the first word of a keyword line, whose first `matched`
// characters the reader took for its keyword (its first four letters, or the whole of a shorter
// keyword): `matched` when what follows them begins as a number does (a digit, a sign, a point:
// DFIX1.53, f000-2.5, SYMM-x), the line's first value written against the keyword, read as if
// a blank parted them; the word whole otherwise, as it goes on spelling the keyword (SPGR in
// Spgroup, TITL in Title, as files write the keywords whole) or ends it with a mark of its own
// (Cell: 5.64, Title: garnet).
std::size_t Keyword_Length(std::string_view word, std::size_t matched);

// Whether `word` is the keyword `keyword` as the readers that compare the first `letters`
// characters of a line's first word take it (case aside): its first min(letters, length of the
// keyword) characters are the keyword's, and a keyword shorter than that ends the word or has a
// value glued to it (TOL20 is TOL, TOLX is no TOL).
// The first word of `text` is the one looked at (a line may be given whole).
bool Is_Keyword_Word(std::string_view text, std::string_view keyword, std::size_t letters = 4);

// For a reader that takes a keyword's values from the column after the one that parts them
// from it (a blank, or a mark: msym:u,v,w): the place they begin, `keyword_end` (the place after
// the keyword) and one more, or `keyword_end` itself where what stands there begins as a number
// does, a value written against the keyword (MSYM-u,v,w,0.0, MAGDOM-u), which keeps its first
// character.
std::size_t After_Keyword(std::string_view text, std::size_t keyword_end);

// Cut_First_Word for a keyword line whose first `matched` characters the reader took for its
// keyword: the keyword off the text (Keyword_Length), a value glued to it kept as the first word
// of what is left.
void Cut_Keyword(std::string& text, std::size_t matched, std::string* keyword = nullptr);

// For a reader that takes the first word of a line whole and looks it up among its keywords:
// the line with a blank put between the keyword and a value written against it, where the
// first word is none of `keywords` but begins with one (the longest, letter case aside) that
// something beginning as a number follows (Keyword_Length: PDF_RANGE0.5, K_DIV4, WARN0.25): the
// reader then takes the two as it takes them parted by a blank. A word that goes on otherwise is
// left as written (a misspelling the reader names). True when a blank was put.
bool Part_Glued_Keyword(std::string& line, const std::vector<std::string_view>& keywords);
template <class Keywords>
bool Part_Glued_Keyword(std::string& line, const Keywords& keywords) {
    std::vector<std::string_view> views;
    for (const auto& k : keywords) views.emplace_back(k);
    return Part_Glued_Keyword(line, views);
}

// The words of the line in DIRE(1..count). A double-quoted group is one word, without its
// quotes and with its inner blanks; an empty quoted group ends the scan like the line's end.
// Errors: "Non balanced quotes!" and "Dimension of DIRE exceeded" (DIRE then full).
void Split_Into_Words(std::string_view line, Array<std::string, 1>& DIRE, int& count);

// Reads every word of the line as a number: reals(k) its value, integers(k) the integer
// formed by its digits before the point (without the exponent). Numbers read before a failing
// word are kept. Only digits, ".", "-", "E" (either case) and "+" right after the first "E"
// are accepted, and each word must be a number of the grammar of strings_numbers.h (without a
// leading plus sign): 0.1.5, 1..5, 1E, 1E-, E5, - and . alone are no numbers. An integer image
// beyond the 32-bit range is held at its largest magnitude (Integer_Image_Overflows). A word that
// is a number single precision cannot hold (NaN, Inf, 1e400) stops the reading as any failing word
// does, and is kept in Strings_Non_Finite_Word.
void GETNUM(std::string_view line, Array<float, 1>& reals, Array<int, 1>& integers, int& count);

// Reads words such as 1.234(5) as value 1.234 and standard uncertainty 0.005 (1.5E2(3) as 150
// and 30: the last decimal of the mantissa, scaled by the exponent); a word without brackets
// has uncertainty 0. The value is a number of GETNUM's grammar, the uncertainty digits in
// brackets that end the word; one with text after its closing bracket, or other than digits in
// its brackets, is no number (its value is counted, as for an uncertainty that is none). Errors:
// "Blank line", "Wrong format using Standard values", "Bad format", and for a value or an
// uncertainty that is a number single precision cannot hold, the error of GETNUM with
// Strings_Non_Finite_Word.
void Get_Numbers_With_Sigma(std::string_view line, Array<float, 1>& values, Array<float, 1>& sigmas,
                            int& count);

// True when the word is a number, as the run time's free-format reader reads one, that single
// precision cannot hold: NaN, Inf or Infinity (either sign, any case), or a magnitude beyond
// the largest single-precision number (1e400, 1e39, 1d400). Such a word is a number that is
// not finite, not a word that is no number at all.
bool Not_Finite_Number(std::string_view word);

// The word, as written, at which the last call of GETNUM or Get_Numbers_With_Sigma (also
// through the keyword searches of strings_files.h) stopped because it is such a number; empty
// when the call stopped at no such word. Every one of those calls clears it first, so a reader
// that takes a number line through them learns here that the line holds a number it cannot
// use, rather than a shorter count alone. Strings_Error then holds
// "Not a finite number in single precision: " followed by the word.
inline std::string Strings_Non_Finite_Word;

// The message of a reader that refuses a number it cannot hold: "The number NaN in line 7 of
// job.qkf is not finite: " followed by the text of the line (`place` names the line, or is
// empty), or, for a number read into an integer field, "... is beyond the range of an integer
// field: ". The line's text comes last, where a cut of the message shortens it.
std::string Number_Refusal_Text(std::string_view word, std::string_view place,
                                std::string_view text, bool integer = false);
// The message of a reader that refuses a word standing where its line has a number: "The word x
// in line 7 of job.qkf is not a number: " followed by the text of the line, as above.
std::string Word_Refusal_Text(std::string_view word, std::string_view place, std::string_view text);

// True when GETNUM's integer image of a number holds its largest magnitude, 2147483647: the
// digits before the point reach beyond what a 32-bit integer field takes (the image itself
// counts as beyond, being the value every longer digit string is held at).
inline bool Integer_Image_Overflows(int image) {
    return image == 2147483647 || image == -2147483647;
}

// Positions of the separator character in the trimmed text, passing over double-quoted
// stretches. Only as many positions as `positions` holds are stored; `count` is the number
// found.
void Find_Separators(std::string_view text, char separator, Array<int, 1>& positions, int& count);

// Replaces every occurrence of the substring (taken at its exact length) by the replacement.
// When the replacement does not contain the substring, occurrences that a replacement forms
// with its neighbours are replaced too; when it does, each occurrence of the original text is
// replaced once, and blanks ending the pieces between occurrences and ending the replacement
// are dropped. `message` is blank, or holds a warning when the replacement had to be stopped.
void Replace_Substring(std::string& text, std::string_view substring, std::string_view replacement,
                       std::string& message);

}  // namespace quarnel
