/*
 * Holds one constant table of structure file kinds and the lookups on it, by mode or by file
 * extension. Both return a pointer to a table row, or null when nothing matches. The refusal
 * message is built from the same table, so it lists a new row without further change.
 */
#include "formats/formats_kinds.h"

#include <array>

#include "numerics/fixed_text.h"
#include "numerics/strings_core.h"

namespace quarnel {

namespace {

constexpr std::array<std::string_view, 1> CIF_Extensions = {".cif"};
constexpr std::array<std::string_view, 1> ZID_Extensions = {".zid"};
constexpr std::array<std::string_view, 2> SHELX_Extensions = {".ins", ".res"};
constexpr std::array<std::string_view, 1> QKF_Extensions = {".qkf"};

// The rows refer to the extension arrays above without copying them, so those arrays need static
// storage like the table itself.
constexpr std::array<Structure_File_Kind, 4> Kinds = {{
    {Structure_Kind::CIF, "CIF", CIF_Extensions, "CIF"},
    {Structure_Kind::Control_File_Phase, "ZID", ZID_Extensions, "control file"},
    {Structure_Kind::SHELX, "SHX", SHELX_Extensions, "SHELX"},
    {Structure_Kind::QKF, "QKF", QKF_Extensions, "QKF"},
}};

}  // namespace

std::span<const Structure_File_Kind> Structure_File_Kinds() {
    return Kinds;
}

const Structure_File_Kind* Structure_Kind_By_Mode(std::string_view mode) {
    // A longer mode is cut, so " cifx" finds CIF; a shorter one such as "CI" matches no row.
    const std::string code = Upper_Case(Trimmed_Both(mode).substr(0, 3));
    for (const Structure_File_Kind& kind : Kinds)
        if (code == kind.Mode) return &kind;
    return nullptr;
}

const Structure_File_Kind* Structure_Kind_Of_File(std::string_view file_name) {
    const std::string_view name = Trimmed_Both(file_name);
    // The directory is removed before the dot is sought, otherwise "data.v1/model" would yield the
    // extension ".v1/model" instead of none.
    const std::size_t slash = name.find_last_of("/\\");
    const std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
    const std::size_t dot = last.rfind('.');
    if (dot == std::string_view::npos) return nullptr;
    const std::string extension = Lower_Case(last.substr(dot));
    for (const Structure_File_Kind& kind : Kinds)
        for (std::string_view e : kind.Extensions)
            if (extension == e) return &kind;
    return nullptr;
}

std::string Unknown_Structure_Kind(std::string_view what) {
    std::string known;
    for (const Structure_File_Kind& kind : Kinds) {
        known += known.empty() ? "" : ", ";
        known += kind.Name;
        for (std::string_view e : kind.Extensions) known += " " + std::string(e);
    }
    return std::string(Trimmed_Both(what)) + " is no structure file (" + known + ")";
}

}  // namespace quarnel
