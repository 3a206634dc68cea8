// Test helper for the rule that a console program takes every name whole: a scratch folder whose
// path is longer than the widths names were once cut at (it holds dots, as users' folders
// often do), and the files a run made below a folder, so that a test sees the outputs under
// their whole names and no file of a name cut short.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "numerics/runtime_units.h"

namespace long_names {

namespace fs = std::filesystem;

// A fresh folder below `root`, made current, whose absolute path passes `length` characters
// through components of some seventy characters with dots in them; the previous current folder
// comes back, and the whole tree goes, at the end.
class Long_Folder {
  public:
    explicit Long_Folder(const fs::path& root = fs::temp_directory_path(),
                         std::size_t length = 320) {
        previous_ = fs::current_path();
        top_ = fs::absolute(root) / ("names.v1." + std::to_string(getpid()));
        fs::remove_all(top_);
        path_ = top_ / "jobs.v2";
        for (char c = 'a'; path_.string().size() <= length; ++c)
            path_ /= std::string(60, c) + ".d" + std::string(1, c) + ".v3";
        fs::create_directories(path_);
        fs::current_path(path_);
    }
    ~Long_Folder() {
        std::error_code ec;
        quarnel::runtime::Close_All_Units();
        fs::current_path(previous_, ec);
        fs::remove_all(top_, ec);
    }
    Long_Folder(const Long_Folder&) = delete;
    Long_Folder& operator=(const Long_Folder&) = delete;

    const fs::path& path() const { return path_; }
    const fs::path& top() const { return top_; }
    // The path of a file of the folder, whole.
    std::string file(const std::string& name) const { return (path_ / name).string(); }

  private:
    fs::path previous_, top_, path_;
};

// Every regular file below `folder`, by its absolute path.
inline std::set<std::string> Files_Below(const fs::path& folder) {
    std::set<std::string> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec)) files.insert(it->path().string());
    return files;
}

// The files of `after` that `before` did not hold.
inline std::set<std::string> Made(const std::set<std::string>& before,
                                  const std::set<std::string>& after) {
    std::set<std::string> made;
    for (const std::string& f : after)
        if (!before.contains(f)) made.insert(f);
    return made;
}

}  // namespace long_names
