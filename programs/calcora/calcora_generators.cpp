// Options of the Space Groups Menu on groups given by generators: the group and its report, its
// Hall symbol, the comparison of two groups and the symbols of the generators.
#include "calcora.h"
#include "frontend/console_io.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"
#include "numerics/strings_words.h"
#include "symmetry/symmetry_algebra.h"
#include "symmetry/symmetry_construct.h"
#include "symmetry/symmetry_elements.h"
#include "symmetry/symmetry_hallderive.h"
#include "symmetry/symmetry_report.h"
#include "symmetry/symmetry_texts.h"
#include "tables/spacegroup_tables.h"

namespace calcora {

namespace rt = quarnel::runtime;
using quarnel::SpaceGroup_Record;

namespace {

// Neither number is worked out from the title, so a reworded title keeps its old rule until the
// caller changes them: `blanks` indents the rule and `count` is its length. With 1 and 44 the rule
// is one space and 44 equals signs.
void Title(std::string_view title, int blanks, int count) {
    Clear_Screen();
    Show_Title_Block(title, std::string(blanks, ' ') + std::string(count, '='), "     calcora ");
}

// The group of a tabulated symbol, number or Hall symbol, looked up in the table's rows: empty
// (Number 0) when the text names none.
void Group_From_Table(std::string_view answer, SpaceGroup_Record& spg) {
    // The load stands ahead of the three searches below, which all walk the rows of this table.
    quarnel::Load_SpaceGroup_Table();
    const auto& table = quarnel::SpaceGroup_Table;
    quarnel::Array<float, 1> reals(10);
    quarnel::Array<int, 1> integers(10);
    int count = 0;
    // Exactly one number read from the text selects the search by group number; any other count
    // leaves the text to be read as a symbol. So "62" is looked up as number 62.
    quarnel::GETNUM(answer, reals, integers, count);
    if (count == 1) {
        // The first row with the number wins, so a group listed in several settings comes out in
        // the setting listed first. When no row has it, the function returns with `spg` untouched
        // and the symbol searches are not tried.
        for (int i = 1; i <= quarnel::SpaceGroup_Table_Rows; ++i)
            if (table(i).Group_Number == integers(1)) {
                quarnel::Set_SpaceGroup(table(i).HM_Symbol, spg, nullptr, std::nullopt, "HMS");
                return;
            }
        return;
    }
    // A setting suffix in any of its spellings (R -3 c :H, F d -3 m:2) is the builder's to read.
    if (answer.find(':') != std::string_view::npos) {
        quarnel::Set_SpaceGroup(answer, spg, nullptr, std::nullopt, "HMS");
        return;
    }
    // Only the first 12 characters are compared, trimmed and in upper case, against the row's
    // symbol as it is stored. "p n m a" is therefore searched as "P N M A", inner blanks included.
    const std::string hm(quarnel::Trimmed(quarnel::Upper_Case(answer.substr(0, 12))));
    for (int i = 1; i <= quarnel::SpaceGroup_Table_Rows; ++i)
        if (table(i).HM_Symbol == hm) {
            if (table(i).HM_Symbol.find(':') != std::string::npos)
                quarnel::Set_SpaceGroup(table(i).Hall_Symbol, spg, nullptr, std::nullopt, "HAL");
            else
                quarnel::Set_SpaceGroup(table(i).HM_Symbol, spg, nullptr, std::nullopt, "HMS");
            return;
        }
    // Hall symbols come second, so a text that matches both kinds is taken as a Hermann-Mauguin
    // symbol. Here the row is put in upper case as well, which makes the comparison blind to case
    // on both sides. No match leaves `spg` as the caller passed it.
    const std::string hall(quarnel::Trimmed(quarnel::Upper_Case(answer.substr(0, 16))));
    for (int i = 1; i <= quarnel::SpaceGroup_Table_Rows; ++i)
        if (quarnel::Upper_Case(table(i).Hall_Symbol) == hall) {
            quarnel::Set_SpaceGroup(table(i).Hall_Symbol, spg, nullptr, std::nullopt, "HAL");
            return;
        }
}

}  // namespace

// One successful report ends the option. A failed table lookup or a set that builds no group
// starts the dialogue again from the title, while the answer `Zero` goes back to the caller.
void Build_Group_From_Generators() {
    while (!Input_Ended) {
        Title("     Space Group from Generators (Jones Faithful representation)", 1, 67);
        quarnel::Array<std::string, 1> gen;
        int n = 0;
        const Generators_Answer answer = Read_Generators({}, gen, n);
        if (answer == Generators_Answer::Zero) return;
        if (answer == Generators_Answer::Table_Failed) continue;
        // Declared inside the loop so that each attempt fills a fresh record, with nothing left
        // from a set that was refused.
        SpaceGroup_Record spg;
        if (!Build_From_Generators(gen, n, spg)) continue;
        quarnel::Print_SpaceGroup_Info(spg, std::nullopt, true);
        Write_Line(" ");
        Pause();
        return;
    }
}

// The symbol is derived from the finished group and not from the typed operators, so the build has
// to succeed first. As in the option above, one result ends the loop.
void Hall_Symbol_From_Generators() {
    while (!Input_Ended) {
        Title("     Hall Symbol from a set of Generators", 1, 44);
        // Only the symbol prompt is replaced; the other members keep the defaults of
        // `Generator_Prompts`.
        Generator_Prompts prompts;
        prompts.symbol = " Give the number or the space group symbol : ";
        quarnel::Array<std::string, 1> gen;
        int n = 0;
        const Generators_Answer answer = Read_Generators(prompts, gen, n);
        if (answer == Generators_Answer::Zero) return;
        if (answer == Generators_Answer::Table_Failed) continue;
        SpaceGroup_Record spg;
        if (!Build_From_Generators(gen, n, spg)) continue;
        std::string hall;
        quarnel::Derive_Hall_Symbol(spg, &hall);
        Write_Line(" ");
        Write_Line(" " +
                   Listing_Text("(a,a)", "  Calculated Hall Symbol : ", rt::Sized_Text(hall, 16)));
        Write_Line(" ");
        Pause();
        return;
    }
}

// No group is built here: each generator is read and described by itself, so a set need not be
// complete. After the listing the loop asks for another set, and the answer `Zero` or the end of
// the input leaves it.
void Show_Operator_Symbols() {
    while (!Input_Ended) {
        Title("     Derivation symbols for symmetry operations", 1, 50);
        Generator_Prompts prompts;
        prompts.symbol = " Give the space group symbol : ";
        prompts.symbol_width = 12;
        quarnel::Array<std::string, 1> gen;
        int n = 0;
        const Generators_Answer answer = Read_Generators(prompts, gen, n);
        if (answer == Generators_Answer::Zero) return;
        if (answer == Generators_Answer::Table_Failed) continue;
        for (int i = 1; i <= n; ++i) {
            quarnel::IMat3 rotation{};
            quarnel::Vec3 translation{};
            // The operator is taken apart into rotation and translation and written back by the
            // next call, so the "Symbol" line shows it in one uniform spelling, while the
            // "Generator" line repeats the text as it was given.
            quarnel::Parse_Operator_Text(gen(i), 1, rotation, &translation);
            std::string normalised, symbol;
            quarnel::Format_Operator_Text(rotation, translation, normalised, 80);
            Write_Line(" ");
            Write_Line(" Generator: " + std::to_string(i) + "     : " +
                       Listing_Text("(a)", rt::Sized_Text(gen(i), 30)));
            quarnel::Get_Symmetry_Element_Text(gen(i), symbol, 80);
            Write_Line("    Symbol:       " + std::string(quarnel::Trimmed(normalised)) + "   " +
                       std::string(quarnel::Trimmed(symbol)));
        }
        Write_Line(" ");
        Pause();
    }
}

// SET1 is read through the generator dialogue in both modes; the mode decides how SET2 is
// obtained. Each verdict is followed by a new comparison, and a blank option leaves.
void Compare_Two_Groups() {
    while (!Input_Ended) {
        Title("       Comparison of Two Space Groups", 3, 38);
        Write_Line(" [1] Generators <-> Generators");
        Write_Line(" [2] Generators <-> International Tables");
        Write_Line(" ");
        Write_Prompt(" OPTION: ");
        std::string mode;
        if (!Read_Answer(mode, 1) || Is_Blank(mode)) return;
        if (mode != "1" && mode != "2") {
            Write_Line("  Wrong Option");
            continue;
        }
        Write_Line(" ");
        Generator_Prompts first;
        first.yes_no = " Generators from International Tables SET1 ?(Y/[N]): ";
        first.symbol = " Give the space group symbol (SET1)  : ";
        first.symbol_width = 20;
        first.count = " Give the number of generators SET 1 (max 10): ";
        quarnel::Array<std::string, 1> gen;
        int n = 0;
        Generators_Answer answer = Read_Generators(first, gen, n);
        if (answer == Generators_Answer::Zero) return;
        if (answer == Generators_Answer::Table_Failed) continue;
        SpaceGroup_Record spg1, spg2;
        // SET1 has to form a group before SET2 is asked for; otherwise the pass restarts at the
        // option prompt.
        if (!Build_From_Generators(gen, n, spg1)) continue;
        Write_Line(" ");
        if (mode == "1") {
            // Copying the first prompts carries over the symbol width of 20, so only the three
            // texts that name the set are changed.
            Generator_Prompts second = first;
            second.yes_no = " Generators from International Tables SET2 ?(Y/[N]): ";
            second.symbol = " Give the space group symbol (SET2)  : ";
            second.count = " Give the number of generators SET 2 (max 10): ";
            // `gen` and `n` are used again for SET2. From here on SET1 exists only as `spg1`,
            // which is why it is built before this call.
            answer = Read_Generators(second, gen, n);
            if (answer == Generators_Answer::Zero) return;
            if (answer == Generators_Answer::Table_Failed) continue;
            quarnel::Set_SpaceGroup(" ", spg2, &gen, n, "gen");
        } else {
            Write_Prompt(" Space Group SET2 (HM/Hall/Num): ");
            std::string text;
            if (!Read_Answer(text, 80) || Is_Blank(text)) return;
            // Leading blanks and tabs go first because the lookup cuts the text at 12 and 16
            // characters counted from its start; an indented symbol would otherwise lose its end
            // and could not match.
            Group_From_Table(std::string(quarnel::Trimmed_Left(text, quarnel::Blanks_And_Tabs)),
                             spg2);
            // A multiplicity of 0 marks a record that no lookup filled. The pass starts again
            // instead of giving a verdict on an empty group.
            if (spg2.Multiplicity == 0) continue;
        }
        Write_Line(" ");
        // The multiplicity test keeps an empty `spg1` from being called equal, even if the
        // comparison finds two empty records alike.
        Write_Line(quarnel::Is_Same_Group(spg1, spg2) && spg1.Multiplicity > 0
                       ? "   These Space Groups are EQUAL"
                       : "   These Space Groups are NOT EQUAL");
        Write_Line(" ");
        Pause();
    }
}

}  // namespace calcora
