#pragma once
// The Laue classes of the three hkl-dependent models whose coefficients depend on the class:
// the quartic strain form, the spherical-harmonic size model and the general shift
// formulation. Each entry is a list entry of the pages, the model code the job stores, and the
// coefficient names in the order of the job's slots.

#include <string>
#include <vector>

namespace ondrel {

struct Laue_Class_Entry {
    std::string text;  // the list entry
    int code = 0;
    std::vector<std::string> names;
    int second_order = 0;  // shift table: how many of the names are second-order coefficients
};

// The entries in list order, without the blank last entry of the pages' lists.
const std::vector<Laue_Class_Entry>& Strain_Laue_Classes();
const std::vector<Laue_Class_Entry>& Size_Harmonic_Classes();
const std::vector<Laue_Class_Entry>& Shift_Laue_Classes();

// The first entry (from 1) of the code in the table, 0 when it has none.
int Laue_Entry_Of(const std::vector<Laue_Class_Entry>& table, int code);
// The list texts with the blank entry the pages end their lists with.
std::vector<std::string> Laue_List_Items(const std::vector<Laue_Class_Entry>& table, bool blank);

// The grids of the current dialog prepared for a class: column count, headers and (for the
// quartic and harmonic lists) the list entry. A code outside the table changes nothing.
void Label_Strain_Laue_Grid(int code);
void Label_Size_Harmonic_Grid(int code);
void Label_Shift_Laue_Grid(int code);

}  // namespace ondrel
