#pragma once
// Scratch folders of the benchmarks: each run makes its own under the temporary folder (mkdtemp,
// so that runs side by side, of one benchmark or of several, never share or delete each other's
// files) and removes it at its end.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace bench {

class Scratch_Dir {
  public:
    // A new empty folder named prefix_XXXXXX; a run that cannot make one stops at once with the
    // reason, as it could measure nothing.
    explicit Scratch_Dir(std::string_view prefix) {
        std::string name =
            (std::filesystem::temp_directory_path() / (std::string(prefix) + "_XXXXXX")).string();
        if (::mkdtemp(name.data()) == nullptr) {
            std::fprintf(stderr, "Cannot make a scratch folder %s: %s\n", name.c_str(),
                         std::strerror(errno));
            std::exit(1);
        }
        path_ = name;
    }
    ~Scratch_Dir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    Scratch_Dir(const Scratch_Dir&) = delete;
    Scratch_Dir& operator=(const Scratch_Dir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The path of a file of the folder.
    std::string file(std::string_view name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

// The scratch folder of the whole run, made at its first use and removed when the run ends.
inline const Scratch_Dir& Run_Scratch() {
    static const Scratch_Dir dir("marlinde_bench");
    return dir;
}

}  // namespace bench
