// The space-group line of a phase: the symbol and its tag, the symbol's clean-up, the check
// against the reflection files of a profile-matching phase, the lattice centring records, and
// the space group when the symbol is enough to build it.

#include <algorithm>
#include <optional>
#include <string>

#include "engine/control/zid_lines.h"
#include "engine/control/zid_sections.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "engine/storage/record_lines.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"
#include "symmetry/symmetry_construct.h"

namespace engine::zid {

namespace rt = quarnel::runtime;

namespace {

constexpr std::size_t Symbol_Length = 20;
constexpr std::size_t Tag_Length = 10;

// Left-adjusted, with every run of blanks inside it reduced to one blank.
std::string cleaned_symbol(std::string_view text) {
    std::string out;
    for (char c : quarnel::Trimmed_Both(text)) {
        if (c == ' ' && !out.empty() && out.back() == ' ') continue;
        out.push_back(c);
    }
    return out;
}

// The second line of each reflection file of a profile-matching phase may name the group
// between ":" and ";"; a file that names another group than the control file wins.
void check_against_reflection_files(int n, std::string& symbol) {
    for (int k = 1; k <= Dimensions.Number_of_Patterns; ++k) {
        const std::string name(quarnel::Trimmed(Pattern_Block.Phase_Hkl_File(n, k)));
        if (name.empty()) continue;
        rt::Open_Options how;
        how.status = rt::File_Status::Old;
        how.action = rt::File_Action::Read;
        if (rt::Open_Unit(Hkl_Check_Unit, name, how) != rt::IO_OK)
            Show_Stop_Warning(" => Error opening the file " + name + " when checking space group",
                              1);
        std::string first, second;
        const bool read = rt::Read_Line(Hkl_Check_Unit, first) == rt::IO_OK &&
                          rt::Read_Line(Hkl_Check_Unit, second) == rt::IO_OK;
        rt::Close_Unit(Hkl_Check_Unit);
        if (!read)
            Show_Stop_Warning(" => Error reading the file " + name + " when checking space group",
                              1);
        quarnel::Set_Text(second, second, 132);
        const std::size_t colon = second.find(':');
        const std::size_t semicolon = second.find(';');
        if (colon == std::string::npos || semicolon == std::string::npos || semicolon <= colon)
            continue;
        const std::string_view between =
            std::string_view(second).substr(colon + 1, semicolon - colon - 1);
        if (Contains(between, quarnel::Trimmed(symbol))) continue;
        symbol = quarnel::Fixed_Text(quarnel::Trimmed_Left(between), Symbol_Length);
    }
}

// Whether the symbol builds a space group, a Hall symbol after its HALL. The library's error state
// is left clear.
bool builds_group(std::string_view symbol) {
    quarnel::SpaceGroup_Record group;
    if (quarnel::Upper_Case(symbol.substr(0, std::min<std::size_t>(4, symbol.size()))) == "HALL")
        quarnel::Set_SpaceGroup(quarnel::Trimmed_Left(symbol.substr(4)), group, nullptr,
                                std::nullopt, "HAL");
    else
        quarnel::Set_SpaceGroup(symbol, group);
    const bool built = !quarnel::Symmetry_Error && group.Multiplicity > 0;
    quarnel::Clear_Symmetry_Error();
    return built;
}

// The symbol of a line whose words run on past the symbol's 20 columns, parted by a long run of
// blanks ("F m -3" and "m" beyond column 20): the text before a "<" or "!" or the writer's tag
// "Magnetic symmetry below", its runs of blanks read as one, when that is a space group of at
// most 20 characters. Otherwise (a remark after the symbol) the first 20 columns hold the
// symbol; an empty text is returned.
std::string symbol_past_its_columns(std::string_view adjusted, std::string_view columns_symbol) {
    if (adjusted.size() <= Symbol_Length) return {};
    std::string_view text = adjusted.substr(0, adjusted.find_first_of("<!"));
    if (const std::size_t tag = text.find(" Magnetic"); tag != std::string_view::npos)
        text = text.substr(0, tag);
    const std::string whole = cleaned_symbol(text);
    if (whole == columns_symbol || whole.size() > Symbol_Length || !builds_group(whole)) return {};
    return whole;
}

// Whether some refined pattern has the phase's reflections generated from its symbol.
bool reflections_from_symbol(int n) {
    for (int k = 1; k <= Dimensions.Number_of_Patterns; ++k) {
        const int irf = Pattern_Block.Irf(n, k);
        if ((irf == 0 || irf == -1) && Pattern_Block.Pattern_Flags(k) == 1) return true;
    }
    return false;
}

bool read_centring_records(int n, std::string_view symbol) {
    auto& pf = Phase_Flags;
    const std::string upper = quarnel::Upper_Case(symbol);
    if (upper.empty() || (upper[0] != 'Z' && upper[0] != 'X')) return true;
    const std::size_t blank = symbol.rfind(' ');
    int count = -1;
    if (blank != std::string_view::npos && Refused_List_Words(symbol.substr(blank), "i", symbol))
        return false;
    if (blank == std::string_view::npos ||
        rt::Read_List(symbol.substr(blank), count) != rt::IO_OK || count < 0 ||
        count > Max_Centring_Vectors - 1) {
        Append_Error("  Error reading the number of lattice centring (anti)translations of phase " +
                     I_Field(n, 2));
        return false;
    }
    pf.N_Centring(n) = count + 1;
    pf.Centring_Vectors(n, 1, 1) = pf.Centring_Vectors(n, 2, 1) = pf.Centring_Vectors(n, 3, 1) = 0;
    pf.Centring_Vectors(n, 4, 1) = 1.0f;
    for (int v = 2; v <= count + 1; ++v)
        if (!Read_Record("ffff", pf.Centring_Vectors(n, 1, v), pf.Centring_Vectors(n, 2, v),
                         pf.Centring_Vectors(n, 3, v), pf.Centring_Vectors(n, 4, v)))
            return false;
    return true;
}

}  // namespace

bool Read_Space_Group_Line(int n) {
    auto& pf = Phase_Flags;
    auto& rc = Run_Controls;
    std::string symbol, tag, line;
    for (;;) {
        if (Read_Own_Line(line) != Line_Status::Ok) {
            Append_Error("  Error reading the space group symbol of phase " + I_Field(n, 2));
            return false;
        }
        const std::string_view adjusted = quarnel::Trimmed_Left(line);
        symbol = quarnel::Fixed_Text(adjusted, Symbol_Length);
        tag = adjusted.size() > Symbol_Length
                  ? std::string(adjusted.substr(Symbol_Length, Tag_Length))
                  : std::string();
        if (!Comment_Line(adjusted)) break;
    }
    const int symbol_line = quarnel::FindFMT_Line_Number;
    Record_Lines.Space_Group[static_cast<std::size_t>(n)] = symbol_line;
    const std::size_t comment = symbol.find('<');
    if (comment != std::string::npos) symbol.resize(comment);
    symbol = cleaned_symbol(symbol);
    if (std::string whole = symbol_past_its_columns(quarnel::Trimmed_Left(line), symbol);
        !whole.empty()) {
        symbol = std::move(whole);
        tag.clear();
    }

    const int jbt = std::abs(pf.Jbt(n));
    if (jbt == 3) check_against_reflection_files(n, symbol);
    pf.Mag_Symbol_Flag(n) = 0;
    if (jbt == 2) {
        rc.Ias = 1;
        if (rc.Dum == 0) rc.Dum = 1;
    } else if (jbt == 10 || jbt == 15) {
        const std::string padded = quarnel::Padded(tag, Tag_Length);
        for (std::size_t i = 0; i < 8; ++i)
            if (padded.compare(i, 3, "Mag") == 0) pf.Mag_Symbol_Flag(n) = 1;
    }

    const int isy = pf.Isy(n);
    // Centring translations are those of this file only: the count survives the job reset.
    pf.N_Centring(n) = 0;
    if (isy == 0) {
        auto& group = pf.Phase_SpaceGroup(n);
        if (quarnel::Upper_Case(symbol.substr(0, 4)) == "HALL") {
            pf.Hall_Flag(n) = 1;
            symbol = quarnel::Fixed_Text(quarnel::Trimmed_Left(std::string_view(symbol).substr(4)),
                                         Symbol_Length);
            quarnel::Set_SpaceGroup(symbol, group, nullptr, std::nullopt, "HAL");
        } else {
            pf.Hall_Flag(n) = 0;
            quarnel::Set_SpaceGroup(symbol, group);
        }
        pf.Nsym(n) = group.Num_Reduced_Ops;
    } else if (isy == 2) {
        if (!read_centring_records(n, symbol)) return false;
    } else {
        pf.Hall_Flag(n) = 2;
    }
    // A phase of given operators takes its reflections from its symbol: one that builds no group
    // would have none, and the run would go on without the phase.
    if (isy != 0 && isy != 2 && reflections_from_symbol(n) && !builds_group(symbol)) {
        Set_Error(" Space Group Symbol " + symbol +
                      " is illegal: reflections cannot be generated!  Phase: " + I_Field(n, 2),
                  " '" + std::string(quarnel::Trimmed(line)) + "'");
        Refused_Line = symbol_line;
        return false;
    }
    pf.Space_Group_Symbol(n) = symbol;
    return true;
}

}  // namespace engine::zid
