// The reader of the stacking-fault input file (`.lrx`): eight sections in a fixed order, keyword
// lines read from an upper-case copy, each line of refinable values followed by its code line.
// The driver loads the file, finds the sections, calls their readers in order, numbers the
// refinement codes and lists the refined quantities.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/console_io.h"
#include "stacking_model.h"

namespace layrex {

void Read_Stacking_Input(std::string_view file_name, bool& ok);
void Load_Stacking_File(std::string_view file_name, bool& ok);
void Find_Section_Lines();
void Read_Stacking_Title(bool& ok);

// A real or a fraction n/m; on failure the strings module's error is set and value unchanged.
void Read_Real_Or_Fraction(std::string_view text, float& value);

// The largest an atom's coordinate or a stacking vector's component may be, in cells: one that
// far stands in no layer and makes its phase factors lose every digit.
inline constexpr float Coordinate_Limit = 1000.0f;

void Read_Instrumental_Section(bool& ok);
void Read_Structural_Section(bool& ok);
void Read_Layer_Section(bool& ok);
void Read_Stacking_Section(bool& ok);
void Read_Transitions_Section(bool& ok);
void Read_Calculation_Section(bool& ok);
void Read_Experimental_Section(bool& ok);

// Turns the codes of the refinement tables into parameter numbers 1 .. N and multipliers;
// returns N.
int Number_Refinement_Codes();
// The two steps of the numbering: codes into numbers and multipliers (returns the largest
// number), then the numbers for codes without one and the closing of gaps (count: the largest
// number in, the number of parameters out).
int Split_Refinement_Codes();
void Assign_Parameter_Numbers(int& count);
// Numbers and multipliers back into file codes s (10 p + |m|).
void Restore_Refinement_Codes();
// Lists the quantities that carry parameter numbers 1 .. n (their values, multipliers and
// names) and the parameter values; false, with the reader's error set, beyond the capacity.
bool Build_Refined_List(int n);

// ---- shared by the section readers
// The keyword line split: false for a blank or comment line. The keyword is the first word of
// the upper-case line (25 characters at most), rest what follows it, left-adjusted.
bool Split_Keyword_Line(std::string_view file_line, std::string& keyword, std::string& rest);
// File line n (blank beyond the file), with its leading blanks removed.
std::string Input_Line_Left(int n);
// The first word of file line n, as a warning names it.
std::string Input_Line_Word(int n);
// File line n in its own case after its first `skip` characters, or after its first word
// (the keyword), left-adjusted.
std::string Own_Case_After(int n, std::size_t skip);
std::string Own_Case_Rest(int n);
// Sets the reader's error with its message and the line it concerns.
void Set_Input_Error(std::string_view message, int line);
// Notes the line of a failure whose message was printed instead of stored.
void Note_Failing_Line(int line);
// Reads `count` codes from line n into the slots `first`, `first + 1`, ... of the global codes
// (`slots` gives them one by one when not consecutive); false when they cannot be read.
bool Read_Global_Codes(int n, const int* slots, int count);
// Whether every code gives a parameter number the refinement holds (at most 3000); false, with
// the reader's error naming line n, for one beyond.
bool Codes_In_Range(const std::vector<float>& codes, int n);
// First and last line of section s (1 .. 8) as the keywords place them.
void Section_Range(int s, int& first, int& last);
// Refuses the input at the first line of section s (2 .. 8) whose keyword is `keyword` (at the
// section's own line when there is none): sets the reader's error and names the section and the
// line on the console, as the section readers do.
void Refuse_Input_Keyword(int section, std::string_view keyword, const std::string& message);
// The first line of section s (1 .. 8) whose keyword is `keyword` (0 when none), and its place
// as the program names it: " => Section <name>, line <n> of <file>".
int Keyword_Line(int section, std::string_view keyword);
std::string Keyword_Location(int section, std::string_view keyword);
// The program's own view of the line for messages: " => Section <name>, line <n> of <file>".
std::string Location_Text();
inline std::string Input_File_Name;
// A keyword line of the file that no section reader takes, or a word of a line that its reader
// does not take (a misspelt keyword), named on the console as the reader passes it: " =>
// WARNING! Unknown keyword: <word>" and " => Section <name>, line <n> of <file>, not read". The
// warnings are kept for the head of the listing, which is opened once the input is read.
void Warn_Unknown_Keyword(int line, std::string_view word);
inline std::vector<std::string> Unknown_Keyword_Warnings;
// The same for each word of a keyword line's rest after its first `values` words that holds none
// of `keywords` (the words a line takes after its values, each with a number after it).
void Warn_Unknown_Words(int line, std::string_view rest, std::size_t values,
                        std::initializer_list<std::string_view> keywords);

}  // namespace layrex
