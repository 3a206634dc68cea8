#include "ondrel.h"
namespace ondrel {
void Edit_Patterns() {}
void Edit_Phases() {}
std::optional<std::string> Select_CIF_Import_File() { return std::nullopt; }
std::optional<std::string> Select_SHELX_Import_File() { return std::nullopt; }
bool Import_Structure(const std::string&, std::string_view, std::string&) { return false; }
}
