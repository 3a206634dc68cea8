// Read_Phase_Head: the phase name, the COMMANDS block with its keywords, then the flag and
// per-pattern records, the bond-valence records and the space-group line of one phase.

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "engine/control/codes.h"
#include "engine/control/constraints.h"
#include "engine/control/zid_lines.h"
#include "engine/control/zid_reader.h"
#include "engine/control/zid_sections.h"
#include "engine/storage/data_model.h"
#include "numerics/findfmt.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/strings_core.h"
#include "numerics/strings_words.h"
#include "scattering/scattering_tables_elements.h"
#include "symmetry/symmetry_magnetic.h"
#include "symmetry/symmetry_texts.h"

namespace engine {

namespace rt = quarnel::runtime;
using namespace zid;

namespace {

constexpr int Name_Length = 164;
constexpr int Command_Length = 132;

// A command line as written and its upper-case, left-adjusted copy, where the keywords are
// looked for.
struct Command_Line {
    std::string written;
    std::string upper;
    explicit Command_Line(std::string line) : written(std::move(line)) {
        upper = quarnel::Upper_Case(quarnel::Trimmed_Left(written));
    }
    std::size_t find(std::string_view keyword) const { return upper.find(keyword); }
    bool has(std::string_view keyword) const { return find(keyword) != std::string::npos; }
    // The upper-case text after the keyword, from the column after it.
    std::string_view after(std::string_view keyword) const {
        return std::string_view(upper).substr(find(keyword) + keyword.size());
    }
};

std::string_view column_range(std::string_view text, std::size_t first, std::size_t last) {
    if (first > text.size()) return {};
    return text.substr(first - 1, std::min(last, text.size()) - first + 1);
}

// CONTENT: up to sixteen pairs of a chemical symbol and its number in the cell, from column 8 of
// the line as written. A line that cannot be read changes nothing and is not reported.
void read_content(int n, const Command_Line& c) {
    std::string text(column_range(c.written, 8, Command_Length));
    std::string format;
    const int saved_code = quarnel::FindFMT_Error_Code;
    const quarnel::FindFMT_Message_Record saved_messages = quarnel::FindFMT_Messages;
    quarnel::FindFMT(0, text, "2i2i2i2i2i2i2i2i2i2i2i2i2i2i2i2i", format);
    quarnel::Add_FindFMT_Lines(-1);  // a decoded text is no line of the file
    std::array<std::string, N_SPE> symbols;
    std::array<std::int32_t, N_SPE> counts{};
    bool ok = quarnel::FindFMT_Error_Code == 0;
    if (ok) {
        std::array<rt::detail::In_Item, 2 * N_SPE> items;
        for (int k = 0; k < N_SPE; ++k) {
            items[2 * k] = rt::detail::make_in(symbols[k]);
            items[2 * k + 1] = rt::detail::make_in(counts[k]);
        }
        ok = rt::detail::read_text(text, format, items) == rt::IO_OK;
    }
    quarnel::FindFMT_Error_Code = saved_code;
    quarnel::FindFMT_Messages = saved_messages;
    if (!ok) return;
    auto& content = Run_Controls.Cell_Content;
    content.N_Entries = 0;
    for (int k = 1; k <= N_SPE; ++k) {
        content.Symbol(k) = quarnel::Fixed_Text(symbols[k - 1], 2);
        content.Count(k) = counts[k - 1];
        content.Z(k) = 0;
    }
    for (int k = 1; k <= N_SPE && counts[k - 1] != 0; ++k) {
        content.N_Entries = k;
        std::string symbol;
        int z = 0;
        quarnel::Extract_Chem_Symbol(content.Symbol(k), symbol, &z);
        content.Symbol(k) = symbol;
        content.Z(k) = z;
    }
    Phase_Flags.Content_Given(n) = true;
}

// A domain's operator that the parsers could not read whole: taken as the zeros it reads as,
// the domain would hold no moment.
bool magdom_operator_refused(int n, const Command_Line& c, std::string_view fault) {
    if (!quarnel::Symmetry_Error && fault.empty()) return false;
    Set_Error(
        " Error in the operator of a magnetic domain: " + std::string(quarnel::Trimmed(c.written)),
        fault.empty() ? "  " + std::string(quarnel::Trimmed(quarnel::Symmetry_Error_Text))
                      : "  " + std::string(quarnel::Trimmed(fault)),
        "  for phase: " + I_Field(n, 2));
    return true;
}

bool read_magdom(int n, const Command_Line& c, int set, int k) {
    Mag_Domain_Set_Record& s = Phase_Flags.Mag_Domain_Sets(set);
    // A set is filled afresh by the first MAGDOM line of its phase.
    if (k == 1) s = Mag_Domain_Set_Record{};
    Phase_Flags.Mag_Domain_Set(n) = set;
    s.Domain_Count = k;
    if (c.has("TWIN")) s.Twin = true;
    const std::size_t colon = c.upper.find(':');
    const std::size_t end = colon == std::string::npos ? c.upper.size() : colon;
    const bool translation = c.has("MAGDOMT");
    const std::string_view keyword = translation ? "MAGDOMT" : "MAGDOM";
    // The operator after the keyword and its blank, or written against it (MAGDOM-u,-v,w).
    const std::size_t from = quarnel::After_Keyword(c.upper, c.find(keyword) + keyword.size());
    const std::string op(from < end
                             ? std::string_view(c.upper).substr(from, end - from).substr(0, 30)
                             : std::string_view{});
    float phase = 0.0f;
    if (translation) {
        quarnel::Vec3 shift{};
        quarnel::Parse_Operator_Text(op, 1, s.Operators(k), &shift);
        std::string fault = Operator_Text_Fault(op);
        for (int i = 1; i <= 3 && fault.empty(); ++i)
            if (!std::isfinite(shift(i)) || std::fabs(shift(i)) > 1000.0f)
                fault = "a translation that is not a finite number of at most 1000 in magnitude";
        if (magdom_operator_refused(n, c, fault)) return false;
        s.Translations(k) = shift;
        s.Translation = true;
    } else {
        int time_reversal = 0;
        quarnel::Parse_Magnetic_Operator_Text(quarnel::Lower_Case(op), s.Operators(k),
                                              time_reversal);
        if (magdom_operator_refused(
                n, c, quarnel::Symmetry_Error ? std::string() : Moment_Text_Fault(op, phase)))
            return false;
        s.Translations(k) = quarnel::Vec3{};
    }
    if (phase > 0.001f) s.Chirality = true;
    const std::string_view populations = colon == std::string::npos
                                             ? std::string_view{}
                                             : std::string_view(c.upper).substr(colon + 1);
    float& p1 = s.Populations(1, k);
    float& p2 = s.Populations(2, k);
    float& c1 = s.Population_Codes(1, k);
    float& c2 = s.Population_Codes(2, k);
    if (Refused_List_Words(populations, s.Chirality ? "ffff" : "ff", c.written)) return false;
    const int status = s.Chirality ? rt::Read_List(populations, p1, p2, c1, c2)
                                   : rt::Read_List(populations, p1, c1);
    if (status != rt::IO_OK) {
        Set_Error(" Error reading population of magnetic domains. Phase: " + I_Field(n, 3));
        return false;
    }
    // The writer builds the populations anew from those read: a value after them would be lost.
    if (colon != std::string::npos)
        Name_Untaken_List_Values(quarnel::Trimmed_Left(c.written).substr(colon + 1),
                                 s.Chirality ? 4 : 2, quarnel::FindFMT_Line_Number);
    if (Code_Refused(c1) || Code_Refused(c2)) return false;
    return true;
}

// The numbers of a phase's directives (DLIM, the VARY multipliers, SAME), checked on the line
// that holds them: they are applied once the whole file is read.
bool directive_numbers_refused(std::string_view line, bool name_line) {
    const std::string refusal = Directive_Number_Refusal(line, name_line);
    if (refusal.empty()) return false;
    Set_Error(" " + refusal);
    Refused_Line = quarnel::FindFMT_Line_Number;
    return true;
}

bool act_on_command(int n, const Command_Line& c, int set, int& magdom_count) {
    auto& pf = Phase_Flags;
    if (directive_numbers_refused(c.written, false)) return false;
    if (c.has("CONTENT")) read_content(n, c);
    // The pattern number of FILE_HKL is used once the flag records are read; its line is here.
    if (c.upper.starts_with("FILE_HKL") &&
        Refused_List_Words(column_range(c.written, 9, Command_Length), "i", c.written))
        return false;
    if (c.has("NN_GRID")) {
        int g1 = 0, g2 = 0, g3 = 0;
        if (Refused_List_Words(c.after("NN_GRID"), "iii", c.written)) return false;
        if (rt::Read_List(c.after("NN_GRID"), g1, g2, g3) != rt::IO_OK) {
            Set_Error(" Error reading the grid for density map in phase number: " + I_Field(n, 3));
            return false;
        }
        pf.NN_Grid(n, 1) = g1;
        pf.NN_Grid(n, 2) = g2;
        pf.NN_Grid(n, 3) = g3;
    }
    constexpr std::array<std::string_view, 3> layers = {"LAYER_A", "LAYER_B", "LAYER_C"};
    for (int k = 0; k < 3; ++k) {
        if (!c.has(layers[k])) continue;
        pf.Layer_Kind(n) = k + 1;
        int order = 0;
        if (Refused_List_Words(c.after(layers[k]), "i", c.written)) return false;
        if (rt::Read_List(c.after(layers[k]), order) != rt::IO_OK) {
            Set_Error(" Error reading the order of the supercell in layered structure. Phase: " +
                      I_Field(n, 3));
            return false;
        }
        pf.Layer_Order(n) = order;
        return true;
    }
    if (c.has("MAG_MERGE")) {
        pf.Mag_Merge(n) = true;
    } else if (c.has("EFF_MOMENT")) {
        pf.Eff_Moment(n) = true;
    } else if (c.has("SAVE_MAG_STRF")) {
        pf.Save_Mag_Strf(n) = true;
    } else if (c.has("MAGDOM") && set <= Max_Mag_Domain_Sets) {
        return read_magdom(n, c, set, ++magdom_count);
    }
    return true;
}

bool read_commands_block(int n) {
    auto& pf = Phase_Flags;
    std::string line;
    for (;;) {
        const Line_Status status = Read_Own_Line(line, Command_Length);
        if (status != Line_Status::Ok) {
            Set_Error(" Error reading the command lines of Phase: " + I_Field(n, 3));
            return false;
        }
        Echo_Line(line);
        const std::string upper = quarnel::Upper_Case(quarnel::Trimmed_Left(line));
        if (!Comment_Line(upper)) {
            if (upper.substr(0, 8) == "COMMANDS") break;
            Give_Back_Line(true);
            return true;
        }
    }
    int set = 1;
    for (int p = 1; p < n; ++p)
        if (pf.Mag_Domain_Set(p) > 0) set = pf.Mag_Domain_Set(p) + 1;
    int count = 0, magdom_count = 0;
    for (;;) {
        const Line_Status status = Read_Own_Line(line, Line_Length);
        if (status != Line_Status::Ok) {
            Report_Own_Line_Failure(status, "the COMMANDS block of phase" + I_Field(n, 3));
            return false;
        }
        // A command line holds 132 characters (it is kept and written back so): text beyond them
        // would be lost without a word, a value across them read in part.
        if (line.size() > static_cast<std::size_t>(Command_Length) &&
            line.find_first_not_of(" \t\r", Command_Length) != std::string::npos) {
            Set_Error(" A command line of phase" + I_Field(n, 3) + " is longer than " +
                          std::to_string(Command_Length) + " characters",
                      " '" + std::string(quarnel::Trimmed(line.substr(0, 60))) + " ...'",
                      Line_Number_Line(quarnel::FindFMT_Line_Number));
            return false;
        }
        line.resize(std::min(line.size(), static_cast<std::size_t>(Command_Length)));
        Echo_Line(line);
        Command_Line c(line);
        if (c.upper.substr(0, 3) == "END") break;
        if (++count > Max_Command_Lines) continue;
        pf.Phase_Command_Lines(n, count) = quarnel::Fixed_Text(line, Command_Length);
        pf.Phase_Command_Count(n) = count;
        if (!act_on_command(n, c, set, magdom_count)) return false;
    }
    if (count > Max_Command_Lines) {
        Set_Error(" Too many command lines for Phase: " + I_Field(n, 3) +
                  " # limited to: " + I_Field(Max_Command_Lines, 3));
        return false;
    }
    return true;
}

// FILE_HKL k name: the reflection file of a profile-matching phase in pattern k.
void apply_file_hkl_commands(int n) {
    auto& pf = Phase_Flags;
    for (int i = 1; i <= pf.Phase_Command_Count(n); ++i) {
        const std::string& written = pf.Phase_Command_Lines(n, i);
        if (quarnel::Upper_Case(quarnel::Trimmed_Left(written)).substr(0, 8) != "FILE_HKL")
            continue;
        int k = 1;
        if (rt::Read_List(column_range(written, 9, Command_Length), k) != rt::IO_OK) k = 1;
        // A pattern the job does not have names no file.
        if (k < 1 || k > Dimensions.Number_of_Patterns) continue;
        const std::string_view trimmed = quarnel::Trimmed(written);
        const std::size_t blank = trimmed.rfind(' ');
        Pattern_Block.Phase_Hkl_File(n, k) =
            std::string(blank == std::string_view::npos ? trimmed : trimmed.substr(blank + 1));
    }
}

}  // namespace

void Read_Phase_Head(int n, int& Nat) {
    auto& pf = Phase_Flags;
    // What the command lines set is the current file's, not left over from an earlier job.
    pf.Content_Given(n) = false;
    pf.Mag_Merge(n) = false;
    pf.Mag_Domain_Set(n) = 0;
    for (int k = 1; k <= 3; ++k) pf.NN_Grid(n, k) = 0;
    // A phase's name may be blank or begin with "#" (a name taken from a comment of a structure
    // file), and the writer writes it as it is: only "!" lines stand before it as comments.
    const auto bang_line = [](std::string_view l) { return !l.empty() && l[0] == '!'; };
    std::string line;
    if (Read_Own_Line_Skipping(line, Name_Length, false, true, bang_line) != Line_Status::Ok) {
        Set_Error(" Error reading the phase name in ZID file. Phase: " + I_Field(n, 3));
        return;
    }
    pf.Phase_Name(n) = quarnel::Fixed_Text(line, Name_Length);
    if (directive_numbers_refused(pf.Phase_Name(n), true)) return;
    if (!read_commands_block(n)) return;
    if (!Read_Phase_Flag_Records(n)) return;
    if (std::abs(pf.Jbt(n)) == 3) apply_file_hkl_commands(n);
    Nat = pf.Nat(n);
    if (!Read_Bond_Valence_Records(n)) return;
    if (!Read_Space_Group_Line(n)) return;
    pf.Lattice_Factor_Sq(n) = 1;
    pf.Lattice_Factor(n) = 1.0f;
    Read_Phase_Symmetry(n, pf.Space_Group_Symbol(n), NMAGM);
}

}  // namespace engine
