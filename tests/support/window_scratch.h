// The scratch folder of a windowed program's test: the window starts other programs by name, so
// the test puts stand-ins for them in a folder first on PATH, and the stand-ins write down the
// arguments they were given for the test to read.
#pragma once

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace window_test {

// `dir` made afresh and made the current directory, its folder "my bin" first on PATH; Leave
// gives back the directory and the PATH of before.
class Scratch_Folder {
  public:
    void Enter(const std::filesystem::path& dir) {
        previous_ = std::filesystem::current_path();
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "my bin");
        std::filesystem::current_path(dir);
        old_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
        setenv("PATH", ((dir / "my bin").string() + ":" + old_path_).c_str(), 1);
    }
    void Leave() {
        setenv("PATH", old_path_.c_str(), 1);
        std::filesystem::current_path(previous_);
    }

  private:
    std::filesystem::path previous_;
    std::string old_path_;
};

// A stand-in program at `stub` that writes the number of its arguments and then each of them, a
// line each, to `record`, and then runs the shell lines `then`.
inline void Write_Argument_Recorder(const std::filesystem::path& stub,
                                    const std::filesystem::path& record,
                                    const std::string& then = "") {
    std::ofstream(stub) << "#!/bin/sh\n{ echo \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; "
                           "done; } > \"" +
                               record.string() + "\"\n" + then;
    std::filesystem::permissions(stub, std::filesystem::perms::owner_all);
}

// The next answer a scripted file dialog gives: the first waiting one, or none (cancelled) when
// no answer waits.
inline std::optional<std::string> Next_Choice(std::deque<std::optional<std::string>>& choices) {
    if (choices.empty()) return std::optional<std::string>();
    auto c = choices.front();
    choices.pop_front();
    return c;
}

// One field of a form set to a text, and the text of the user's file the save should turn from
// `from` into `to` (every other byte staying).
struct Field_Change {
    const char* what;
    int field;
    std::string text;
    std::string from, to;
};

// The text with its first `from` replaced by `to`, as a save should leave a user's file after
// one change; nothing when the text holds no `from`.
inline std::optional<std::string> Replaced(std::string text, const std::string& from,
                                           const std::string& to) {
    const std::size_t at = text.find(from);
    if (at == std::string::npos) return std::nullopt;
    return text.replace(at, from.size(), to);
}

}  // namespace window_test
