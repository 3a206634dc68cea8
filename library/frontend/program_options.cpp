/*
 * Answers the common options from a program's first argument, and turns a job argument into a stem
 * or a file name. The argc form of Standard_Options copies its arguments and hands them to the
 * vector form, which looks at the first one alone and returns an exit status or nothing. Job_Code
 * works on the text only, while Job_File also asks the disk which name exists.
 */
#include "frontend/program_options.h"

#include <cstdio>

#include "frontend/file_names.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_units.h"

namespace quarnel::frontend {

namespace {

bool listed(std::string_view extension, std::initializer_list<std::string_view> extensions) {
    // A stem has no extension, so it counts as unlisted even if the list holds an empty entry.
    if (extension.empty()) return false;
    for (std::string_view e : extensions)
        if (e == extension) return true;
    return false;
}

void print(std::FILE* stream, std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stream);
    if (!text.empty() && text.back() != '\n') std::fputc('\n', stream);
    // Flushing here brings a write error to light before the callers test ferror for their exit
    // status.
    std::fflush(stream);
}

}  // namespace

std::optional<int> Standard_Options(const Program_Description& program,
                                    const std::vector<std::string>& args) {
    if (args.empty()) return std::nullopt;
    const std::string_view first = Trimmed_Both(args.front());
    if (first == "--help" || first == "-h") {
        print(stdout, program.Usage);
        return std::ferror(stdout) ? 1 : 0;
    }
    if (first == "--version" || first == "-V") {
        const std::string own =
            program.Version.empty() ? std::string() : " " + std::string(program.Version);
        print(stdout, std::string(program.Name) + own + " (" + std::string(Suite_Version) + ")");
        return std::ferror(stdout) ? 1 : 0;
    }
    // Only a double dash is refused; a first argument such as "-x" falls through to the program.
    if (first.substr(0, 2) == "--") {
        print(stderr, " => Unknown option: " + std::string(first) + " (see " +
                          std::string(program.Name) + " --help)");
        return 1;
    }
    return std::nullopt;
}

std::optional<int> Standard_Options(const Program_Description& program, int argc,
                                    const char* const* argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return Standard_Options(program, args);
}

std::string Job_Code(std::string_view argument,
                     std::initializer_list<std::string_view> extensions) {
    const std::string_view name = Trimmed_Both(argument);
    if (listed(File_Extension(name), extensions)) return Without_Extension(name);
    return std::string(name);
}

std::string Job_File(std::string_view argument,
                     std::initializer_list<std::string_view> extensions) {
    const std::string name(Trimmed_Both(argument));
    if (extensions.size() == 0 || listed(File_Extension(name), extensions)) return name;
    for (std::string_view e : extensions)
        if (runtime::File_Exists(name + std::string(e))) return name + std::string(e);
    // With ".red" listed, "job.v2" first tries "job.v2.red"; if that is absent, "job.v2" is
    // returned whether it exists or not.
    if (runtime::File_Exists(name) || !File_Extension(name).empty()) return name;
    return name + std::string(*extensions.begin());
}

}  // namespace quarnel::frontend
