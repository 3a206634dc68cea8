// The file a save writes, with the question before another job's file is replaced.

#include "winkit/winkit_save_target.h"

#include <filesystem>

#include "winkit/winkit_services.h"

namespace winkit {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view Title = "Saving the job";

// Looks at the last path component alone, so a dot in a folder name does not count. Neither does a
// dot that begins or ends the name: "a.b/job", ".job" and "job." have no extension, "job.qkf" has
// one.
bool has_extension(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    return dot != std::string::npos && dot > 0 && dot + 1 < name.size();
}

bool replace_confirmed(const std::string& path, const std::string& source) {
    return WMessageBox(Buttons_Yes_No, Icon_Question, 2, Replace_Question(path, source), Title) ==
           Result_Yes_Or_OK;
}

}  // namespace

bool Replaces_Other_File(const std::string& path, const std::string& own) {
    // The overloads taking an error code make a failed query give an answer here instead of an
    // exception.
    std::error_code ec;
    if (!fs::exists(path, ec)) return false;
    if (own.empty()) return true;
    // With both on disk the files themselves are compared, so another spelling of the path, or a
    // link to the job's file, still counts as its own.
    if (fs::exists(own, ec)) return !fs::equivalent(own, path, ec);
    // Here `own` is not on disk, so only names can be compared: made absolute and collapsed,
    // "gone/../job.qkf" matches "job.qkf".
    return fs::absolute(path, ec).lexically_normal() != fs::absolute(own, ec).lexically_normal();
}

std::string Replace_Question(const std::string& path, const std::string& source) {
    return "The file " + path + " holds another job than the one shown" +
           (source.empty() ? std::string() : " (read from " + source + ")") +
           ". Replace it? No saves the job under another name.";
}

std::optional<std::string> Save_Target(const std::string& path, const std::string& own,
                                       const File_Dialog& dialog, std::string_view extension,
                                       const std::string& source) {
    // The order matters: the question appears only when another file would be replaced. A No falls
    // through to the dialog.
    if (!Replaces_Other_File(path, own) || replace_confirmed(path, source)) return path;
    return Choose_Save_Name(dialog, extension, own);
}

std::optional<std::string> Choose_Save_Name(const File_Dialog& dialog, std::string_view extension,
                                            const std::string& own) {
    for (;;) {
        // The question is this one's, not the dialog's: the job's own file is saved again
        // without one, and a name given the extension is asked about as the file it makes.
        const std::optional<std::string> chosen = Save_File_Dialog(dialog, false);
        // An empty name or one of spaces alone ends the loop just as a cancel does.
        if (!chosen || chosen->find_first_not_of(' ') == std::string::npos) return std::nullopt;
        // The extension is added, not exchanged: with ".qkf", "job" becomes "job.qkf" while
        // "job.txt" stays as typed.
        const std::string name = extension.empty() || has_extension(*chosen)
                                     ? *chosen
                                     : *chosen + std::string(extension);
        if (!Replaces_Other_File(name, own) || replace_confirmed(name, {})) return name;
    }
}

std::optional<std::string> Choose_Export_Name(
    const File_Dialog& dialog, const std::function<std::string(const std::string&)>& name_of,
    const std::vector<std::string>& beside) {
    for (;;) {
        const std::optional<std::string> chosen = Save_File_Dialog(dialog, false);
        if (!chosen || chosen->find_first_not_of(' ') == std::string::npos) return std::nullopt;
        const std::string name = name_of(*chosen);
        // The first file found in the way, the export itself before those beside it; empty means
        // that nothing would be replaced.
        std::string existing;
        std::error_code ec;
        if (fs::exists(name, ec)) existing = name;
        for (const std::string& extension : beside) {
            if (!existing.empty()) break;
            // The last extension is exchanged: for "part.obj" and ".mtl" the file looked for is
            // "part.mtl".
            const std::string other = fs::path(name).replace_extension(extension).string();
            if (fs::exists(other, ec)) existing = other;
        }
        if (existing.empty() ||
            WMessageBox(Buttons_Yes_No, Icon_Question, 2, Replace_Existing_Question(existing),
                        dialog.title) == Result_Yes_Or_OK)
            return name;
    }
}

std::string Replace_Existing_Question(const std::string& path) {
    return "The file " + path + " exists already. Replace it?";
}

std::optional<std::string> Export_Target(
    const std::string& path, const std::vector<std::string>& written, const File_Dialog& dialog,
    const std::function<std::string(const std::string&)>& name_of) {
    std::error_code ec;
    if (!fs::exists(path, ec)) return path;
    // Compared as files, not as strings. An entry that has since been deleted compares as false
    // and is passed over.
    for (const std::string& w : written)
        if (fs::equivalent(w, path, ec)) return path;
    if (WMessageBox(Buttons_Yes_No, Icon_Question, 2,
                    Replace_Existing_Question(path) + " No saves it under another name.",
                    dialog.title) == Result_Yes_Or_OK)
        return path;
    // No `beside` list is handed on, so only the chosen file itself is checked there.
    return Choose_Export_Name(dialog, name_of);
}

}  // namespace winkit
