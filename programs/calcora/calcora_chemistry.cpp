// The Chemical Information menu: elements of the library's table by symbol or atomic number.
#include "calcora.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"
#include "numerics/strings_words.h"
#include "scattering/scattering_tables_elements.h"

namespace calcora {

namespace rt = quarnel::runtime;

namespace {

// The oxidation states, three columns each, after 20 blanks are filled from the left.
std::string Oxidation_Text(const quarnel::Element_Table_Entry& e) {
    // Five three-column fields take 15 characters, so the resize to 20 pads and never cuts. A zero
    // state is skipped without leaving a gap: 2, 0, 3, 0, 0 gives "  2  3" and then blanks.
    std::string text;
    for (int i = 1; i <= 5; ++i)
        if (e.Oxidation_States(i) != 0) text += Listing_Text("(i3)", e.Oxidation_States(i));
    text.resize(20, ' ');
    return text;
}

// The flag by_number changes the layout and not the values: the weight gets five decimals after a
// lookup by number and four after one by symbol.
void Show_Element(const quarnel::Element_Table_Entry& e, bool by_number) {
    const int u = rt::Console_Output_Unit;
    std::string name = e.Name, symbol = e.Symbol;
    name.resize(12, ' ');
    symbol.resize(2, ' ');
    Write_Line(" ");
    Write_Line(" ");
    Write_Listing(u, "(5x,a,a)", "            Name: ", name);
    Write_Listing(u, "(5x,a,a)", "          Symbol: ", symbol);
    Write_Listing(u, "(5x,a,i3)", "   Atomic Number: ", e.Z);
    Write_Listing(u, by_number ? "(5x,a,f10.5)" : "(5x,a,f8.4)",
                  "   Atomic Weight: ", e.Atomic_Weight);
    // In the layout by symbol the two skipped columns and the six of the number add up to the
    // eight of the weight field, so the right edges line up.
    const char* radius = by_number ? "(5x,a,f6.3)" : "(5x,a,2x,f6.3)";
    Write_Listing(u, radius, " Covalent Radius: ", e.Covalent_Radius);
    Write_Listing(u, radius, "    Waals Radius: ", e.VdW_Radius);
    Write_Listing(u, "(5x,a,a)", "Oxidation States: ", Oxidation_Text(e));
    Write_Line(" ");
    Write_Line(" ");
}

// Each pass serves one lookup; a blank answer or the end of input returns to the menu.
void Lookup_Element() {
    while (!Input_Ended) {
        Clear_Screen();
        Show_Title_Block("     International Chemical Table ", " " + std::string(36, '='));
        Write_Prompt(" => Enter chemical symbol or atomic number of the Element: ");
        std::string answer;
        if (!Read_Answer(answer, 20) || Is_Blank(answer)) return;
        answer = std::string(quarnel::Trimmed_Left(answer, quarnel::Blanks_And_Tabs));
        quarnel::Array<float, 1> reals(20);
        quarnel::Array<int, 1> integers(20);
        int count = 0;
        quarnel::GETNUM(answer, reals, integers, count);
        const auto& table = quarnel::Element_Table;
        // Key and table symbol are both padded to two characters, so "c" becomes "C " and can
        // equal a one-letter symbol. The table's symbol is compared as stored, without a change of
        // case.
        std::string key = quarnel::Upper_Case(answer.substr(0, 2));
        key.resize(2, ' ');
        for (int i = 1; i <= table.size(); ++i) {
            std::string symbol = table(i).Symbol;
            symbol.resize(2, ' ');
            // Exactly one number in the answer selects by atomic number; any other count compares
            // symbols.
            if (count == 1 ? table(i).Z == integers(1) : symbol == key) {
                Show_Element(table(i), count == 1);
                break;
            }
        }
        // The next pass clears the screen, so the entry has to be held here until the user has
        // read it.
        Pause();
    }
}

}  // namespace

void Chemical_Information_Menu() {
    while (!Input_Ended) {
        Clear_Screen();
        Show_Title_Block("            Chemical Information ", "        " + std::string(28, '='));
        for (std::string_view line : {" [0] Back...", " ", " [1] International Table", " "})
            Write_Line(line);
        const std::string option = Read_Menu_Option();
        if (option.empty() || option == "0") return;
        if (option == "1") {
            // The table must be loaded before the lookup, which reads it directly.
            quarnel::Load_Element_Table();
            Lookup_Element();
        }
    }
}

}  // namespace calcora
