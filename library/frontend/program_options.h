// What every program of the suite does with its command line before its own work starts:
// --help (or -h) prints a usage text that says what the program reads and writes, --version
// (or -V) the program's version, an option it does not know is refused; and the one calling
// convention for job files, whose full name or stem may be given.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarnel::frontend {

struct Program_Description {
    std::string_view Name;     // the program's name as it is called
    std::string_view Version;  // the program's version as its banner gives it, or empty
    std::string_view Usage;    // how to call it, what it reads and writes; lines ended by '\n'
};

// The suite's version, printed after the program's own.
inline constexpr std::string_view Suite_Version = "Marlinde Suite 2026.1";

// Answers the options every program knows. `args` are the arguments without the program's
// name. "--help" or "-h" as the first argument prints the usage on the standard output,
// "--version" or "-V" the version line; any other first argument beginning with "--" is refused
// on the error output. Returns the exit status when the program ends here (0 after the usage or
// the version, 1 after a refusal), nothing when it goes on with its work.
std::optional<int> Standard_Options(const Program_Description& program,
                                    const std::vector<std::string>& args);
std::optional<int> Standard_Options(const Program_Description& program, int argc,
                                    const char* const* argv);

// The job's code (the name of its input file without the extension) from an argument that
// gives the input file by its full name or by its stem: the argument without its extension when
// that is one of `extensions` (".red"), else the argument as given. Only the file name's own
// extension counts: "a.b/c.d/job.red" and "a.b/c.d/job" both give "a.b/c.d/job", "job.v2"
// gives "job.v2". Blanks around the argument are dropped.
std::string Job_Code(std::string_view argument, std::initializer_list<std::string_view> extensions);

// The input file's full name from such an argument: the argument when it ends with one of
// `extensions`; else the argument followed by one of them when that file exists (the first that
// does); else the argument itself when it names an existing file or has an extension of its own
// (a full name with another extension); else the argument followed by the first extension.
// The name that is reported missing is thus the one the user most likely meant.
std::string Job_File(std::string_view argument, std::initializer_list<std::string_view> extensions);

}  // namespace quarnel::frontend
