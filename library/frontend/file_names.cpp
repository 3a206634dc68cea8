/*
 * Cuts paths as plain text at two positions, the start of the file name and the dot of its
 * extension, and looks for data files in a fixed order of folders. The functions that cut share
 * these positions, so Without_Extension and File_Extension joined give the path back, as do
 * Folder_Part and File_Name_Part. Searches for programs go straight to the runtime.
 */
#include "frontend/file_names.h"

#include <filesystem>

#include "numerics/fixed_text.h"
#include "numerics/runtime_system.h"

namespace quarnel::frontend {

namespace fs = std::filesystem;

namespace {

// Where the file name starts: after the last separator of either kind, since names written on
// other systems come with backslashes.
std::size_t name_start(std::string_view path) {
    const std::size_t separator = path.find_last_of("/\\");
    return separator == std::string_view::npos ? 0 : separator + 1;
}

// Position of the extension's dot, or the path's length when the file name has none.
std::size_t extension_start(std::string_view path) {
    const std::size_t start = name_start(path);
    const std::string extension = fs::path(std::string(path.substr(start))).extension().string();
    // The extension is the tail of the path, so its length gives the dot's place: "a.b/job.red"
    // gives 11 - 4 = 7.
    return path.size() - extension.size();
}

bool holds_file(const fs::path& folder, std::string_view name) {
    std::error_code ec;
    // An empty folder is refused, since joined with the name it would mean the working folder. The
    // error code keeps a failed lookup from throwing; it then counts as not held.
    return !folder.empty() && fs::is_regular_file(folder / std::string(name), ec);
}

}  // namespace

std::string File_Extension(std::string_view path) {
    return std::string(path.substr(extension_start(path)));
}

std::string Without_Extension(std::string_view path) {
    return std::string(path.substr(0, extension_start(path)));
}

std::string With_Extension(std::string_view path, std::string_view extension) {
    return Without_Extension(path) + std::string(extension);
}

std::string File_Name_Part(std::string_view path) {
    return std::string(path.substr(name_start(path)));
}

std::string Folder_Part(std::string_view path) {
    return std::string(path.substr(0, name_start(path)));
}

std::string Find_Program_Data_File(std::string_view name) {
    const fs::path chosen(std::string(Trimmed(runtime::Get_Environment("MARLINDE"))));
    if (holds_file(chosen, name)) return (chosen / std::string(name)).string();
    if (holds_file(".", name)) return std::string(name);
    const fs::path executable(runtime::Executable_Directory());
    // For an executable in /opt/x/bin the second folder is /opt/x/share/marlinde.
    for (const fs::path& folder : {executable, executable.parent_path() / "share" / "marlinde"})
        if (holds_file(folder, name)) return (folder / std::string(name)).string();
    return {};
}

std::string Find_Program_On_Path(std::string_view name) {
    return runtime::Find_Program_On_Path(name);
}

std::string Find_Suite_Program(std::string_view name, const std::string& own_folder) {
    return runtime::Find_Suite_Program(name, own_folder);
}

}  // namespace quarnel::frontend
