/*
 * Answers each import request with no file chosen and no structure imported.
 */
#include "ondrel.h"
namespace ondrel {
std::optional<std::string> Select_CIF_Import_File() { return std::nullopt; }
std::optional<std::string> Select_SHELX_Import_File() { return std::nullopt; }
bool Import_Structure(const std::string&, std::string_view, std::string&) { return false; }
}
