#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/io/run_io.h"
#include "engine/storage/engine_dimensions.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_system.h"
#include "numerics/runtime_units.h"

namespace engine {

namespace {

namespace rt = quarnel::runtime;

constexpr std::string_view Dimension_File = "marlinde.dim";
constexpr int Dimension_Unit = 99;
constexpr std::size_t Line_Length = 80;

struct Dimension_Key {
    std::int32_t Engine_Dimensions::*field;
    std::int32_t standard;
    std::string_view warning;  // first line; the second names the standard value
    std::string_view adopted;
};

// The keys in the order of their lines; only the position of a line decides its key.
constexpr std::array<Dimension_Key, 4> Keys{{
    {&Engine_Dimensions::MaxPOINT, Standard_MaxPOINT,
     "=>       WARNING: error reading MaxPOINT in file marlinde.dim",
     "                  Standard value MaxPOINT = 70000 adopted"},
    {&Engine_Dimensions::MaxREFLX, Standard_MaxREFLX,
     "=>       WARNING: error reading MaxREFLX  in file marlinde.dim",
     "                  Standard value MaxREFLX = 20000 adopted"},
    {&Engine_Dimensions::MaxPARAM, Standard_MaxPARAM,
     "=>       WARNING: error reading MaxPARAM  in file marlinde.dim",
     "                  Standard value MaxPARAM = 500 adopted"},
    {&Engine_Dimensions::MaxOVERL, Standard_MaxOVERL,
     "=>       WARNING: error reading MaxOVERL  in file marlinde.dim",
     "                  Standard value MaxOVERL = 2024 adopted"},
}};

void Adopt_Standard_Dimensions() {
    for (const Dimension_Key& key : Keys) Dimensions.*key.field = key.standard;
}

// The dimension file's path, or empty when there is none: the working directory first, then
// the installation directory named by MARLINDE.
std::string Locate_Dimension_File() {
    if (rt::File_Exists(Dimension_File)) return std::string(Dimension_File);
    const std::string directory(quarnel::Trimmed(rt::Get_Environment("MARLINDE")));
    if (directory.empty()) return {};
    std::string path = directory;
    const std::string_view tag = quarnel::Trimmed(Operating_System_Tag);
    if (tag == "WIN") {
        if (path.back() != '\\') path += '\\';
    } else if (tag == "LIN" || tag == "SOL" || tag == "MAC") {
        if (path.back() != '/') path += '/';
    }
    path += Dimension_File;
    return rt::File_Exists(path) ? path : std::string();
}

bool Is_Blank(char c) {
    return c == ' ' || c == '\t';
}

// The value of a dimension line: the text strictly between its first "=" and its first "!"
// (within the first 80 columns), read as one optionally signed integer ended by a blank, a
// comma or the end of the text. False when no integer can be read, and for a comma between
// digits (70,000 or 1,5): read up to the comma, that number would size the arrays by another
// one than the line gives, without a word.
bool Read_Dimension_Value(std::string_view line, std::int32_t& value) {
    line = line.substr(0, std::min(line.size(), Line_Length));
    const std::size_t eq = line.find('=');
    const std::size_t bang = line.find('!');
    if (bang == std::string_view::npos) return false;
    const std::size_t first = eq == std::string_view::npos ? 0 : eq + 1;
    if (bang <= first) return false;
    std::string_view text = line.substr(first, bang - first);
    std::size_t i = 0;
    while (i < text.size() && Is_Blank(text[i])) ++i;
    std::size_t end = i;
    while (end < text.size() && !Is_Blank(text[end]) && text[end] != ',') ++end;
    if (end + 1 < text.size() && text[end] == ',' && text[end + 1] >= '0' && text[end + 1] <= '9')
        return false;
    std::string_view item = text.substr(i, end - i);
    if (!item.empty() && item.front() == '+') item.remove_prefix(1);
    if (item.empty()) return false;
    const auto [ptr, ec] = std::from_chars(item.data(), item.data() + item.size(), value);
    return ec == std::errc() && ptr == item.data() + item.size();
}

}  // namespace

void Read_Dimension_File() {
    const std::string path = Locate_Dimension_File();
    if (path.empty()) {
        Adopt_Standard_Dimensions();
        return;
    }
    rt::Open_Options how;
    how.status = rt::File_Status::Old;
    how.action = rt::File_Action::Read;
    if (rt::Open_Unit(Dimension_Unit, path, how) != rt::IO_OK) {
        Write_Message("=>       WARNING: error opening file marlinde.dim");
        Write_Message("                  Standard dimensions are adopted");
        rt::Close_Unit(Dimension_Unit);
        Adopt_Standard_Dimensions();
        return;
    }
    for (const Dimension_Key& key : Keys) {
        std::string line;
        std::int32_t value = 0;
        // A missing line, an unreadable value and a value below 1 (which would give arrays
        // without elements) all take the standard value.
        const bool ok = rt::Read_Line(Dimension_Unit, line) == rt::IO_OK &&
                        Read_Dimension_Value(line, value) && value >= 1;
        if (ok) {
            Dimensions.*key.field = value;
        } else {
            Write_Message(key.warning);
            Write_Message(key.adopted);
            Dimensions.*key.field = key.standard;
        }
    }
    rt::Close_Unit(Dimension_Unit);
}

}  // namespace engine
