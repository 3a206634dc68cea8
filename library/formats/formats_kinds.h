// The kinds of structure file, one row each: the mode that names a kind to the structure loader
// and the file extensions that choose it. Every choice of a structure reader is made here,
// whoever chooses: the loader by mode, a program by the extension of the file it was given. A
// name that no row holds is refused, never read as some other kind.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace quarnel {

enum class Structure_Kind { CIF, Control_File_Phase, SHELX, QKF };

struct Structure_File_Kind {
    Structure_Kind Kind = Structure_Kind::QKF;
    // The loader's mode, three letters in upper case; its first three letters, in any case,
    // name the kind.
    std::string_view Mode = {};
    // The extensions that choose it, with their dot, in lower case; compared in any case.
    std::span<const std::string_view> Extensions = {};
    // The kind's name in messages.
    std::string_view Name = {};
};

std::span<const Structure_File_Kind> Structure_File_Kinds();

// The kind a mode names: its first three letters, without regard to case; null for a mode no
// kind has.
const Structure_File_Kind* Structure_Kind_By_Mode(std::string_view mode);
// The kind the extension of a file name chooses (from the last "." of its last part, any case);
// null for a name whose extension no kind has, or without one.
const Structure_File_Kind* Structure_Kind_Of_File(std::string_view file_name);
// The message that refuses a file or a mode no kind has: "<what> is no structure file (CIF
// .cif, control file .zid, SHELX .ins .res, QKF .qkf)".
std::string Unknown_Structure_Kind(std::string_view what);

}  // namespace quarnel
