// The suite's settings file tmld.set: the launcher writes and reads it, and the workbench, the
// Fourier front end and the bond-valence front end read settings of it too. One reading of its
// lines and values for all of them, so that a line the launcher takes is taken alike.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quarnel::frontend {

// A line of the file as the launcher reads it: its tabs made blanks, without its line end and the
// blanks around it. Empty for a blank line and for a comment (a line that begins with "!").
std::string Settings_Line(std::string_view raw);

// The lines of a settings file's text (its line ends LF or CR LF), each as Settings_Line reads
// it, element k - 1 for line k. A line that holds a NUL or a carriage return within it is no
// setting: it reads as empty, and its refusal (" => <file>, line <n>: ...") is added to
// `faults`, for the program to show.
std::vector<std::string> Settings_Lines(std::string_view text, std::string_view file,
                                        std::vector<std::string>& faults);

// The value of such a line: what follows its first "=", without the blanks and tabs around it
// (whole: a program or a folder cut at a width names another); the whole line where it holds no
// "=".
std::string Settings_Value(std::string_view line);

}  // namespace quarnel::frontend
