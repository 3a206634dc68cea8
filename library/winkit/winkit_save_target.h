#pragma once
// The file a save writes, asked about where it would replace a file the job was not read from:
// a user's own file of another job beside the one imported, a name typed without its extension
// that then names another file.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "winkit/winkit.h"

namespace winkit {

// Whether writing `path` replaces a file that is not `own` (the file the job was read from or
// last saved to; empty for a job of no file): `path` exists and is another file.
bool Replaces_Other_File(const std::string& path, const std::string& own);

// The question before such a file is replaced; `source` names the file the job came from.
std::string Replace_Question(const std::string& path, const std::string& source);

// The file to write for `path`: `path` itself where it replaces nothing but `own` or the user
// says Yes; on No another name from the save dialog (see Choose_Save_Name); nothing when that is
// cancelled, and nothing is written then.
std::optional<std::string> Save_Target(const std::string& path, const std::string& own,
                                       const File_Dialog& dialog, std::string_view extension,
                                       const std::string& source = {});

// The name chosen in the save dialog, given `extension` (".qkf") when the name has none; where
// that name is an existing file other than `own`, the user is asked whether to replace it, and
// No shows the dialog again. Nothing when the dialog is cancelled.
std::optional<std::string> Choose_Save_Name(const File_Dialog& dialog, std::string_view extension,
                                            const std::string& own);

// The file an export writes: `name_of` the name chosen in the save dialog (the export's own
// extension given it). Where that file, or one written beside it with an extension of `beside`
// (".mtl"), exists, the user is asked whether to replace it, and No shows the dialog again: the
// dialog's own question is of the name typed, not of the files written. Nothing when cancelled.
// The question before an existing file is replaced by an export or a print, whose files are
// the user's to name.
std::string Replace_Existing_Question(const std::string& path);

std::optional<std::string> Choose_Export_Name(
    const File_Dialog& dialog, const std::function<std::string(const std::string&)>& name_of,
    const std::vector<std::string>& beside = {});

// The file an export of a fixed name (a picture named after the input) writes: `path` itself
// where no file is there, where it is one of `written` (the files the window wrote itself), or
// where the user says Yes to replacing it; on No the name chosen in the save dialog, as
// Choose_Export_Name gives it; nothing when that is cancelled, and nothing is written then.
std::optional<std::string> Export_Target(
    const std::string& path, const std::vector<std::string>& written, const File_Dialog& dialog,
    const std::function<std::string(const std::string&)>& name_of);

}  // namespace winkit
