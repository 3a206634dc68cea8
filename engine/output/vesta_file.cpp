/*
 * Assembles a viewer project in memory from the run's file code, the job title and the texts
 * attached to phase 1 and its atoms, then writes it in one pass. The atom texts are scanned first,
 * collecting bond rules and polyhedron centres, because a rule's polyhedron flag depends on the
 * centres of all the atoms. Structure and density are not copied: the project names the files that
 * hold them. The result tells whether opening, writing and closing all succeeded.
 */
#include "engine/output/vesta_file.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"

namespace engine {

namespace rt = quarnel::runtime;

namespace {

// The text as typed after the directive, or nothing when the text does not hold it.
bool after_directive(const std::string& text, std::string_view directive, std::string& rest) {
    // The search runs on an upper-case copy but the cut is made in the original, so "conn Fe O" is
    // found and "Fe" keeps its case. The first occurrence counts, wherever it stands in the text,
    // and rest is left alone when there is none.
    const std::size_t at = quarnel::Upper_Case(text).find(directive);
    if (at == std::string::npos) return false;
    rest = text.substr(at + directive.size());
    return true;
}

// "Fe O 0.0 2.3" as "Fe  O   0.0 2.3": the first symbol in two columns, the second with the
// blank that ends it, and the limits.
std::string bond_rule(const std::string& after_conn) {
    const std::string s(quarnel::Trimmed_Left(after_conn));
    // Taking the smaller of the find result and the size turns "no blank found" into the end of
    // the text, so a rule with missing parts yields empty pieces and substr does not throw.
    const std::size_t end1 = std::min(s.find(' '), s.size());
    // Two columns for the first symbol put the second at the same place each time: "O Fe 0 2"
    // becomes "O   Fe   0 2".
    const std::string a1 = quarnel::Padded(s.substr(0, end1), 2);
    const std::string rest(quarnel::Trimmed_Left(s.substr(end1)));
    const std::size_t end2 = std::min(rest.find(' '), rest.size());
    const std::string a2 = rest.substr(0, end2);
    const std::string limits(quarnel::Trimmed_Left(rest.substr(end2)));
    return (a1 + "  " + a2 + " " + "  " + limits).substr(0, 80);
}

}  // namespace

bool Write_VESTA_File() {
    const std::string code(quarnel::Trimmed(Run_File_Names(0)));
    const auto& pf = Phase_Flags;
    const auto& aa = Atom_Arrays;
    std::string out;
    const auto line = [&](std::string_view s) {
        out.append(s);
        out.push_back('\n');
    };
    line("#VESTA_FORMAT_VERSION 3.1.9");
    line(" ");
    line(" ");
    line("CRYSTAL");
    line("TITLE");
    const std::string& title = Run_Controls.Job_Title;
    line("  " + std::string(quarnel::Trimmed(std::string_view(title).substr(0, std::min<std::size_t>(146, title.size())))));
    line(" ");
    line("IMPORT_STRUCTURE");
    // A run of several profile patterns writes one report per pattern: the viewer takes the first.
    const bool per_pattern = Run_Controls.Cry == 0 && Dimensions.Number_of_Patterns > 1;
    line(code + (per_pattern ? "_1.cif" : ".cif"));
    line(" ");
    line("IMPORT_DENSITY 1");
    // The density grid's name depends on the type of phase 1: type 2 takes the "_dens" ending, and
    // any other type, or a run without phases, the plain one.
    line("+1.000000E+000 " + code + (pf.Nph >= 1 && pf.itypd(1) == 2 ? "_dens.pgrid" : ".pgrid"));
    line(" ");
    line("BOUND");
    std::string box;
    if (pf.Nph >= 1 && after_directive(pf.Cell_Info_Text(1), "BOX", box)) line(box);
    else line("    -0.1      1.1      -0.1      1.1      -0.1     1.1 ");
    line("  0   0   0   0  0");
    line("SBOND");
    const int nat = pf.Nph >= 1 ? pf.Nat(1) : 0;
    // One centre per atom of phase 1; it stays empty for an atom without POLY.
    std::vector<std::string> rules, centres(static_cast<std::size_t>(std::max(nat, 0)));
    bool polyhedra = false;
    // Phase 1's atoms come first in the shared arrays, so no offset is needed. CONN and POLY are
    // looked for separately, and one text may give both.
    for (int a = 1; a <= nat; ++a) {
        const std::string& text = aa.Atom_Comment(a);
        if (quarnel::Trimmed(text).empty()) continue;
        std::string rest;
        if (after_directive(text, "CONN", rest)) rules.push_back(bond_rule(rest));
        if (after_directive(text, "POLY", rest)) {
            centres[static_cast<std::size_t>(a - 1)] =
                std::string(quarnel::Trimmed_Left(rest)).substr(0, 2);
            polyhedra = true;
        }
    }
    for (std::size_t j = 0; j < rules.size(); ++j) {
        const std::string first(quarnel::Trimmed(rules[j].substr(0, 2)));
        // The flag becomes 1 when the rule's first symbol is also a polyhedron centre, with case
        // respected. Given an atom with "POLY Fe", the rule "Fe  O   0.0 2.3" is written as number
        // 1 with the flags 0 1 1 0 1. The test for an empty symbol keeps a blank rule from
        // matching the atoms that have no centre.
        int p = 0;
        for (const auto& c : centres)
            if (!first.empty() && quarnel::Trimmed(c) == first) p = 1;
        line(rt::Format_Text("(i3,a,5i3)", static_cast<int>(j + 1),
                             "  " + std::string(quarnel::Trimmed(rules[j])), 0, 1, p, 0, 1));
    }
    line("  0 0 0 0");
    line(" ");
    line("STYLE");
    line("MODEL   2  1  0");
    line("SURFS   0  1  1");
    line("SECTS  96  0");
    // One POLY text is enough to switch polyhedra on, whether or not a bond rule starts from that
    // centre.
    line(rt::Format_Text("(a,i1)", "POLYS  ", polyhedra ? 1 : 0));

    const std::string name = code + ".vesta";
    const int unit = rt::First_Free_Unit();
    rt::Open_Options how;
    how.status = rt::File_Status::Replace;
    how.action = rt::File_Action::Write;
    bool ok = unit > 0 && rt::Open_Unit(unit, name, how) == rt::IO_OK;
    if (ok) {
        ok = rt::Write_Text(unit, out) == rt::IO_OK;
        // The close stands first in the condition so that it runs even after a failed write; the
        // other order would leave the unit open. A failed close also makes the result false.
        ok = rt::Close_Unit(unit) == rt::IO_OK && ok;
    }
    if (!ok) Write_Message(" => Error writing the VESTA file: " + name + " " + rt::IO_Message);
    return ok;
}

}  // namespace engine
