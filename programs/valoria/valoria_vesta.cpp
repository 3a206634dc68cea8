// The VESTA project of a map run: the structure from <code>_gen.cif, the map's grid, and the
// bounds, bonds and polyhedra of the viewer commands.
#include <algorithm>

#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"
#include "valoria.h"

namespace valoria {

namespace rt = quarnel::runtime;

namespace {

// The command padded to its 80 characters, as the lists hold it.
std::string Padded80(std::string_view command) {
    return quarnel::Padded(command, 80);
}

// The text after `key` and the one blank that follows it.
std::string After_Key(const std::string& command, std::size_t key_at, std::size_t key_length) {
    // The start is held to the size because substr throws when it lies past the end; a key that
    // ends the command then gives an empty text.
    const std::size_t from = std::min(command.size(), key_at + key_length + 1);
    return command.substr(from);
}

}  // namespace

// Writes CODE_str.vesta over any older one and returns without a message when no unit is free or
// the file cannot be opened. The structure and the grid are named in it, not checked for.
void Write_BV_VESTA_Project(const Valoria_Settings& s, int atom_count) {
    const std::string code(quarnel::Trimmed_Both(s.code));
    const int unit = rt::First_Free_Unit();
    rt::Open_Options out;
    out.status = rt::File_Status::Replace;
    out.action = rt::File_Action::Write;
    if (unit < 0 || rt::Open_Unit(unit, code + "_str.vesta", out) != rt::IO_OK) return;
    auto put = [unit](std::string_view line) { rt::Write_Line(unit, line); };
    put("#VESTA_FORMAT_VERSION 3.1.9");
    put(" ");
    put(" ");
    put("CRYSTAL");
    put("TITLE");
    // The stored title without its first four characters, as the program always wrote it.
    const std::string title = s.title.size() > 4 ? s.title.substr(4) : std::string();
    put(std::string(quarnel::Trimmed("  " + title)));
    put(" ");
    put("IMPORT_STRUCTURE");
    put(code + "_gen.cif");
    put(" ");
    put("IMPORT_DENSITY 1");
    put("+1.000000E+000 " + code + (s.bvs_map ? "_bvs.pgrid" : "_bvel.pgrid"));
    put(" ");
    put("BOUND");
    std::string bound;
    for (const std::string& command : s.qvs_commands) {
        const std::string padded = Padded80(command);
        // The search runs on an upper-case copy and its position is used in the padded text, so
        // BOX is found in either case. The first command that holds it gives the bounds.
        const std::size_t at = quarnel::Upper_Case(padded).find("BOX");
        if (at == std::string::npos) continue;
        bound = padded.substr(at + 3);
        break;
    }
    bound = std::string(quarnel::Trimmed(bound));
    // With no BOX command, or one with nothing after the key, the bounds run from -0.1 to 1.1
    // along each axis.
    put(bound.empty() ? "    -0.1      1.1      -0.1      1.1      -0.1     1.1 " : bound);
    put("  0   0   0   0  0");
    put("SBOND");
    std::vector<std::string> bonds, polyhedra;
    // This limit holds for bonds and polyhedra separately; a negative atom count becomes 0 and
    // drops both.
    const std::size_t bound_count = static_cast<std::size_t>(std::max(atom_count, 0));
    for (const std::string& command : s.qvs_commands) {
        const std::string padded = Padded80(command);
        const std::string upper = quarnel::Upper_Case(padded);
        if (const std::size_t at = upper.find("CONN"); at != std::string::npos) {
            if (bonds.size() >= bound_count) continue;
            const std::string rest = After_Key(padded, at, 4);
            const std::size_t blank = rest.find(' ');
            // CONN Fe O 0 2.5 splits into Fe and O 0 2.5. A one-letter species is filled to two
            // characters, so the rest starts in column 8 either way.
            std::string first = rest.substr(0, std::min<std::size_t>(blank, 2));
            first.resize(2, ' ');
            const std::string tail = blank == std::string::npos ? "" : rest.substr(blank + 1);
            bonds.push_back(Padded80(first + "     " + tail));
        } else if (const std::size_t p = upper.find("POLY"); p != std::string::npos) {
            if (polyhedra.size() >= bound_count) continue;
            std::string species = After_Key(padded, p, 4).substr(0, 2);
            polyhedra.push_back(std::string(quarnel::Trimmed(species)));
        }
    }
    for (std::size_t i = 0; i < bonds.size(); ++i) {
        const std::string& entry = bonds[i];
        // The first species is taken without its filling blank, since the POLY species were
        // trimmed too and must compare equal. A match puts 1 in the third of the five closing
        // numbers.
        const std::string first = std::string(
            quarnel::Trimmed(entry.substr(0, std::min<std::size_t>(entry.find(' '), 2))));
        const bool h = std::find(polyhedra.begin(), polyhedra.end(), first) != polyhedra.end();
        put(rt::Format_Text("(i3)", static_cast<int>(i + 1)) + "  " +
            std::string(quarnel::Trimmed(entry)) + rt::Format_Text("(5i3)", 0, 1, h ? 1 : 0, 0, 1));
    }
    put("  0 0 0 0");
    put(" ");
    put("STYLE");
    put("MODEL   2  1  0");
    put("SURFS   0  1  1");
    put("SECTS  96  0");
    put(std::string("POLYS  ") + (polyhedra.empty() ? "0" : "1"));
    rt::Close_Unit(unit);
}

}  // namespace valoria
