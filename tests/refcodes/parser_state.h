// Test helpers of the refinement-code parser: a fresh module state, small atom lists, groups by
// symbol and directive lines in a File_Lines record.
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "crystal/atom_records.h"
#include "formats/formats_core.h"
#include "refcodes/refcodes_core.h"
#include "symmetry/symmetry_construct.h"
#include "symmetry/symmetry_record.h"

namespace quarnel::refcodes_test {

// The vector allocated for n entries, every counter 0, no restraint lists, no error.
inline void Reset_Parser(int n) {
    Num_Refinable = 0;
    Num_Constraints = 0;
    Allocate_Refinable_Vectors(n);
    Allocate_Restraint_Lists(File_Lines{});
    Clear_Code_Parser_Error();
}

struct Atom_Place {
    const char* label;
    float x, y, z;
};

inline Atom_List_Record Atoms(std::initializer_list<Atom_Place> places) {
    Atom_List_Record list;
    Allocate_Atom_List(static_cast<int>(places.size()), list);
    int i = 0;
    for (const Atom_Place& s : places) {
        Atom_Record& a = list.Atoms(++i);
        a.Label = s.label;
        a.Position = Vec3{{s.x, s.y, s.z}};
        a.Biso = 0.5f + 0.1f * i;
        a.Occ = 1.0f - 0.05f * i;
        a.Aniso = Vec6{{0.011f, 0.013f, 0.017f, 0.002f, 0.003f, 0.005f}};
    }
    return list;
}

inline SpaceGroup_Record Group(const char* symbol) {
    SpaceGroup_Record g;
    Set_SpaceGroup(symbol, g);
    EXPECT_GT(g.Multiplicity, 0) << symbol;
    return g;
}

inline File_Lines Lines(std::initializer_list<std::string> texts) {
    File_Lines f;
    f.Number_Of_Lines = static_cast<int>(texts.size());
    f.Lines.resize(f.Number_Of_Lines);
    int i = 0;
    for (const std::string& t : texts) f.Lines(++i) = t;
    return f;
}

}  // namespace quarnel::refcodes_test
