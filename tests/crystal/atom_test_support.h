// Helpers of the tests of the atoms of a cell: atoms from a few fields, and every tabulated
// space-group setting with the multiplicities of its special Wyckoff positions, read from the
// symmetry tests' fixture (International Tables values), with the group built from its
// tabulated generators.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "crystal/atom_records.h"
#include "support/test_groups.h"
#include "symmetry/symmetry_record.h"

namespace atom_test {

using quarnel::Atom_Record;
using quarnel::SpaceGroup_Record;
using quarnel::Vec3;

using quarnel::test_groups::Generic;
using quarnel::test_groups::Group_Of;
using quarnel::test_groups::Same_Modulo_Cell;
using quarnel::test_groups::Setting;
using quarnel::test_groups::V;

inline Atom_Record Atom(std::string_view label, const Vec3& x, float occ = 1.0f) {
    Atom_Record a;
    a.Label = label;
    a.Chem_Symbol = label.substr(0, 2);
    a.Position = x;
    a.Occ = occ;
    a.Mult = 7;  // a value the routines must keep on the first entry
    return a;
}

inline quarnel::Atom_List_Record List(const std::vector<Atom_Record>& atoms) {
    quarnel::Atom_List_Record list;
    quarnel::Allocate_Atom_List(static_cast<int>(atoms.size()), list);
    for (int i = 1; i <= list.Atom_Count; ++i) list.Atoms(i) = atoms[i - 1];
    return list;
}

// Every setting of the fixture, each line read.
inline std::vector<Setting> Read_Settings() {
    std::vector<Setting> settings = quarnel::test_groups::Read_Settings();
    EXPECT_EQ(settings.size(), 273u);
    return settings;
}

}  // namespace atom_test
