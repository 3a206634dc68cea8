// A user's file written again over its own lines: what a windowed program saves of a file it
// opened keeps every line, comment and digit that the user did not change.
//
// Three texts tell what changed: the file as read, the program's writer's text of the job as it
// was read, and the writer's text of the job now. The two writer's texts are lined up record by
// record, and so are the file and the first of them; a record of the file whose item did not
// change stays as it stands, one whose values changed keeps its line with only the changed words
// put in (each right-aligned where the file's word stood), one whose item went is dropped, and an
// item that came (or changed where the file does not hold it) is added after the record that
// precedes it in the writer's text. Comment lines, blank lines and the lines the writer does not
// write stay where they are. Equal writer's texts give the file itself, byte for byte.
//
// The pieces are shared with the control-file editor, which lines its records up by their form.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace quarnel {

// A text as lines without their ends, with the end its first line has ("\r\n" or "\n"),
// whether the text ends with one, and whether it starts with a UTF-8 byte-order mark, which is
// no text of its first line (the console programs' reads drop it) and is written again.
struct Text_Lines {
    std::vector<std::string> lines;
    std::string end_of_line = "\n";
    bool ends_with_newline = true;
    bool byte_order_mark = false;
};
Text_Lines Split_Text_Lines(const std::string& text);
// The lines joined again with the text's line ends.
std::string Join_Text_Lines(const std::vector<std::string>& lines, const Text_Lines& form);

// Whether the word is a whole number as the writers write one (a leading '+' allowed).
bool Number_Word(std::string_view word);

// A word of a line: its first character and one past its last.
struct Line_Word {
    std::size_t start, end;
};
// The words of a line (blanks and tabs part them) up to the first of the note marks, which ends
// a record's values ("!" in the suite's keyword files).
std::vector<Line_Word> Record_Words(std::string_view line, const std::vector<std::string>& notes);

// For each element of a, the index of its partner in b in a longest common subsequence of the
// two, or -1. Beyond some millions of cells the middle that a common head and tail leave is not
// lined up (its elements keep -1).
std::vector<int> Line_Up(const std::vector<int>& a, const std::vector<int>& b);

// The file's line of a record with the words in which the writer's two lines of it differ put
// in: a number right-aligned where the file's word stood (blanks before it give a wider one room),
// a word that is no number (a name) in the file's word's place as it is.
// Where the writer's new line holds another number of words, the file's line keeps the words that
// lead the writer's two lines alike and its note, and takes the writer's new words after them; a
// file's line of another number of words than the writer's line of it takes the new line whole.
std::string Merge_Record_Words(const std::string& file, const std::string& before,
                               const std::string& now, const std::vector<std::string>& notes);

struct Kept_Text_Rules {
    // The item of a record line, the same for the file's line of it and the writer's: the keyword
    // as the program's reader knows it, and for an item of which a file holds several, after a
    // blank, its name ("ATOM Fe1"). Records are lined up by their whole keys, then those left
    // over are paired by their kind (the key up to the blank) in their order, so that an atom
    // renamed is the same atom; an item each text holds once is its own partner wherever it
    // stands. Empty for a line that holds no item the program writes.
    std::function<std::string(std::string_view line)> key;
    // A line that belongs to the record before it (an atom's anisotropic line): no record of its
    // own, it goes with that record in the file and is dropped with it. May be empty.
    std::function<bool(std::string_view line)> follows;
    // The first characters of comment lines.
    std::string comment_starts = "!";
    std::vector<std::string> notes = {"!"};
};

// The file `read` with the changes from `written_at_read` to `written_now` put in, in the line
// ends of `read`. The writer's comment lines are never added.
std::string Merge_Kept_Text(const std::string& read, const std::string& written_at_read,
                            const std::string& written_now, const Kept_Text_Rules& rules);

// The numbers of a form's field, some of whose words may still be as the form showed them: a form
// shows values cut to its layout (a cell of 5.1234567 as 5.123457), so each word left as shown
// gives back the value shown whole, and the others what the field was read as (`values`). Words
// are matched where the field and the text shown hold as many words as there are values.
void Keep_Shown_Values(std::string_view field, std::string_view shown,
                       const std::vector<double>& shown_values, std::vector<double>& values);

// The upper-cased first word of a line, cut to `length` characters: the key of the keyword
// files whose reader knows a keyword by its first characters.
std::string Keyword_Key(std::string_view line, std::size_t length);
// The same, followed by a blank and the line's second word, upper-cased, where the key is one of
// `named` (the items a file holds several of, known by their names: "ATOM FE1").
std::string Named_Keyword_Key(std::string_view line, std::size_t length,
                              std::initializer_list<std::string_view> named);

}  // namespace quarnel
