// Helpers of the tests of the atoms of a cell: atoms from a few fields, and every tabulated
// space-group setting with the multiplicities of its special Wyckoff positions, read from the
// symmetry tests' fixture (International Tables values), with the group built from its
// tabulated generators.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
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

inline Vec3 V(float x, float y, float z) {
    return Vec3{{x, y, z}};
}

// Values of x, y, z that no symmetry relates by accident.
inline const Vec3 Generic{{0.1123f, 0.2457f, 0.3791f}};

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

inline bool Same_Modulo_Cell(const Vec3& a, const Vec3& b, float tol = 1e-4f) {
    for (int i = 1; i <= 3; ++i) {
        const float d = a(i) - b(i);
        if (std::abs(d - std::round(d)) > tol) return false;
    }
    return true;
}

struct Setting {
    std::string key;
    int number = 0;
    std::string change_of_basis;
    int general_multiplicity = 0;
    std::vector<int> multiplicities;
};

inline std::vector<Setting> Read_Settings() {
    std::vector<Setting> settings;
    std::ifstream in(std::string(TEST_DATA_DIR) + "/../symmetry/wyckoff_multiplicities.txt");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        Setting s;
        std::string number, general, mults;
        std::getline(fields, s.key, '|');
        std::getline(fields, number, '|');
        std::getline(fields, s.change_of_basis, '|');
        std::getline(fields, general, '|');
        std::getline(fields, mults);
        s.number = std::stoi(number);
        s.general_multiplicity = std::stoi(general);
        std::istringstream m(mults);
        for (int k; m >> k;) s.multiplicities.push_back(k);
        settings.push_back(s);
    }
    EXPECT_EQ(settings.size(), 273u);
    return settings;
}

// The group of a setting; its lattice is the symmetry module's current one on return.
inline SpaceGroup_Record Group_Of(const Setting& s) {
    namespace tg = quarnel::test_groups;
    static std::map<int, SpaceGroup_Record> standard;
    if (!standard.count(s.number)) standard[s.number] = tg::Tabulated_Group(s.number);
    if (s.change_of_basis.empty())
        return tg::Group_From_Operators(tg::Operators_Of(standard[s.number]), s.key);
    return tg::Group_From_Operators(
        tg::Transformed_Operators(standard[s.number], s.change_of_basis), s.key);
}

}  // namespace atom_test
