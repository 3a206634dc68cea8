/*
 * Loads the element table and answers queries by chemical symbol. The value lookups share one
 * path: Lookup_Key shapes the symbol, Find_Row scans the table and loads it when it is not
 * allocated, and Lookup copies out the chosen member. The ionic radius and the atomic number of a
 * label go through Find_Row as well. Free_Element_Table may be called between lookups, since the
 * next one loads the table again, but a row pointer must not be kept across it.
 */
#include "scattering/scattering_tables_elements.h"

#include <cstddef>

#include "numerics/fixed_text.h"
#include "numerics/strings_core.h"
#include "scattering/scattering_tables_core.h"

extern const char quarnel_data_elements_txt[];
extern const std::size_t quarnel_data_elements_txt_size;

namespace quarnel {

namespace sd = scattering_detail;

namespace {

constexpr float Covalent_Radius_Miss = 1.4f;

void Fill_Row(const sd::Table_Row& row, Element_Table_Entry& e) {
    e.Symbol = sd::Text_Field(row, 0, Element_Symbol_Length);
    e.Name = sd::Text_Field(row, 1, Element_Name_Length);
    e.Z = sd::Integer_Field(row, 2);
    e.Atomic_Weight = sd::Real_Field(row, 3);
    e.Covalent_Radius = sd::Real_Field(row, 4);
    e.VdW_Radius = sd::Real_Field(row, 5);
    e.Atomic_Volume = sd::Real_Field(row, 6);
    // Both calls fill their own member of e, so the order in which they run does not matter.
    // Comparing the counts keeps the slots paired: "2,3" needs two radii, and "-" needs "-".
    if (sd::List_Field(row, 7, e.Oxidation_States) != sd::List_Field(row, 8, e.Ionic_Radii))
        sd::Table_Text_Failure(row.table, row.line, "one ionic radius per oxidation state wanted");
    e.Fermi_Length = sd::Real_Field(row, 9);
    e.Incoherent_Cross_Section = sd::Real_Field(row, 10);
    e.Absorption_Cross_Section = sd::Real_Field(row, 11);
}

// The two-character key of a lookup; with `blank_non_letter`, a second character that is not
// a capital letter after the case change becomes a blank, so "O2", "o-" and "O_" read as "O".
std::string Lookup_Key(std::string_view symbol, bool blank_non_letter) {
    // Padding to two characters makes key[1] exist even for an empty or one-letter symbol.
    std::string key = Upper_Case(Padded(symbol, 2));
    if (blank_non_letter && (key[1] < 'A' || key[1] > 'Z')) key[1] = ' ';
    return key;
}

// The first row whose symbol equals the key in both characters; loads the table if needed.
const Element_Table_Entry* Find_Row(const std::string& key) {
    if (!Element_Table.allocated()) Load_Element_Table();
    // Stored symbols are padded like the key, so "H" matches "H " but not the start of "HE". The
    // scan returns the first match.
    for (int n = 1; n <= Element_Table_Rows; ++n)
        if (Padded(Element_Table(n).Symbol, 2) == key) return &Element_Table(n);
    return nullptr;
}

void Lookup(std::string_view symbol, float& value, float Element_Table_Entry::*field, float miss,
            bool blank_non_letter) {
    // Writing the miss value first means the caller's old value never survives a failed lookup.
    value = miss;
    if (const Element_Table_Entry* row = Find_Row(Lookup_Key(symbol, blank_non_letter)))
        value = row->*field;
}

}  // namespace

void Load_Element_Table() {
    constexpr std::string_view name = "elements.txt";
    const auto rows =
        sd::Read_Table_Text(name, {quarnel_data_elements_txt, quarnel_data_elements_txt_size});
    sd::Check_Table_Shape(name, rows, Element_Table_Rows, 12);
    if (!Element_Table.allocated()) Element_Table.resize(Element_Table_Rows);
    for (int n = 1; n <= Element_Table_Rows; ++n)
        Fill_Row(rows[static_cast<std::size_t>(n - 1)], Element_Table(n));
}

void Free_Element_Table() {
    Element_Table.release();
}

void Lookup_Atomic_Weight(std::string_view symbol, float& value) {
    // With false the second character stays in the key as given, so "O2" is searched as "O2" and
    // not as oxygen.
    Lookup(symbol, value, &Element_Table_Entry::Atomic_Weight, 0.0f, false);
}

void Lookup_Atomic_Volume(std::string_view symbol, float& value) {
    Lookup(symbol, value, &Element_Table_Entry::Atomic_Volume, 0.0f, false);
}

void Lookup_Covalent_Radius(std::string_view symbol, float& value) {
    Lookup(symbol, value, &Element_Table_Entry::Covalent_Radius, Covalent_Radius_Miss, true);
}

void Lookup_Scattering_Length(std::string_view symbol, float& value) {
    Lookup(symbol, value, &Element_Table_Entry::Fermi_Length, 0.0f, true);
}

void Lookup_Incoherent_Cross_Section(std::string_view symbol, float& value) {
    Lookup(symbol, value, &Element_Table_Entry::Incoherent_Cross_Section, 0.0f, true);
}

void Lookup_Absorption_Cross_Section(std::string_view symbol, float& value) {
    Lookup(symbol, value, &Element_Table_Entry::Absorption_Cross_Section, 0.0f, true);
}

void Lookup_Ionic_Radius(std::string_view symbol, int state, float& radius) {
    radius = 0.0f;
    const Element_Table_Entry* row = Find_Row(Lookup_Key(symbol, true));
    if (!row) return;
    // Unused slots hold state 0 and radius 0, so state 0 on a row that does not list it still
    // yields 0.0.
    for (int j = 1; j <= 5; ++j)
        if (row->Oxidation_States(j) == state) {
            radius = row->Ionic_Radii(j);
            return;
        }
}

void Extract_Chem_Symbol(std::string_view label, std::string& symbol, int* z) {
    const std::size_t first = label.find_first_not_of(' ');
    // substr throws when its start lies past the end, so a label that is empty or all blanks is
    // replaced by an empty text.
    std::string two = Padded(first == std::string_view::npos ? "" : label.substr(first), 2);
    // digits, charge signs and a dot after the first letter belong to the label, not the symbol
    if (std::string_view("1234567890+-.").find(two[1]) != std::string_view::npos) two[1] = ' ';
    // The symbol is handed out with a small second letter, unlike the table's capitals: "CL-" is
    // cut to "CL" and becomes "Cl".
    two = Upper_Case(two.substr(0, 1)) + Lower_Case(two.substr(1, 1));
    Set_Text(symbol, two, Element_Symbol_Length);
    // Without z the table is not touched, so a call for the symbol alone never loads it.
    if (z == nullptr) return;
    // The key goes back to capitals and two characters, the form Find_Row compares.
    if (const Element_Table_Entry* row = Find_Row(Upper_Case(Padded(symbol, 2)))) *z = row->Z;
}

}  // namespace quarnel
