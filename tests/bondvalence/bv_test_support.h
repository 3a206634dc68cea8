// Helpers of the bond-valence tests: configurations built from plain ion lists, the
// coordination arrays filled from them, and the lines of a written file or listing.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "bondvalence/bond_valence_core.h"
#include "bondvalence/bond_valence_params.h"
#include "geometry/geometry_coordination.h"
#include "geometry/geometry_core.h"
#include "geometry/geometry_restraints.h"
#include "geometry/geometry_test_support.h"
#include "support/scratch_files.h"

namespace bv_test {

using namespace quarnel;
using geometry_test::Make_Cell;
using geometry_test::Make_Group;
using geometry_test::Params;

struct Ion {
    const char* label;
    const char* symbol;
    float charge;
    double x, y, z;
    int mult = 1;
    float occ = 1.0f;
};

// The configuration of the ions with its species list.
inline Bv_Config_List_Record Make_Config(const std::vector<Ion>& ions,
                                         std::optional<int> multiplicity = {},
                                         std::optional<float> tolerance = {}) {
    Bv_Config_List_Record config;
    Allocate_Bv_Config_List(static_cast<int>(ions.size()), config);
    for (int i = 1; i <= config.Num_Atoms; ++i) {
        const Ion& ion = ions[static_cast<std::size_t>(i - 1)];
        Atom_Record& a = config.Atom(i);
        a.Label = ion.label;
        a.Chem_Symbol = ion.symbol;
        a.Scatt_Symbol = ion.symbol;
        a.Charge = ion.charge;
        a.Position = {{float(ion.x), float(ion.y), float(ion.z)}};
        a.Mult = ion.mult;
        a.Occ = ion.occ;
    }
    Clear_BondValence_Error();
    Build_Species_List(config, multiplicity, tolerance);
    EXPECT_FALSE(BondValence_Error) << BondValence_Error_Text;
    return config;
}

inline Atom_List_Record Atoms_Of(const Bv_Config_List_Record& config) {
    Atom_List_Record atoms;
    Allocate_Atom_List(config.Num_Atoms, atoms);
    for (int i = 1; i <= config.Num_Atoms; ++i) atoms.Atoms(i) = config.Atom(i);
    return atoms;
}

// Fills the coordination arrays as the bond-valence callers do, through the listing of
// distances with standard deviations, no unit given.
inline void Fill_Coordination(const Bv_Config_List_Record& config, const Cell_Type& cell,
                              const SpaceGroup_Record& group, float dmax) {
    Clear_Geometry_Error();
    Print_Distances_Restraints(dmax, 0.0f, cell, group, Atoms_Of(config));
    ASSERT_FALSE(Geometry_Error) << Geometry_Error_Text;
}

// Pair parameters of the user lines over those of the tables.
inline void Set_User_Pairs(const Bv_Config_List_Record& config,
                           const std::vector<std::string>& lines) {
    Clear_BondValence_Error();
    Set_Bvs_Pair_Params(config, static_cast<int>(lines.size()), std::span(lines));
    ASSERT_FALSE(BondValence_Error) << BondValence_Error_Text;
    Set_Bvs_User_Params(config, static_cast<int>(lines.size()), std::span(lines));
    ASSERT_FALSE(BondValence_Error) << BondValence_Error_Text;
}

inline std::vector<std::string> File_Lines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

inline std::string Scratch(const std::string& name) {
    return quarnel::test_support::Scratch_Path(name).string();
}

// A listing unit on a scratch file; its lines after Close_Listing.
struct Listing {
    std::string path;
    int unit = 0;
    explicit Listing(const std::string& name) : path(Scratch(name)) {
        unit = runtime::First_Free_Unit();
        EXPECT_EQ(geometry_test::Open_For_Writing(unit, path), 0);
    }
    std::vector<std::string> Close_Lines() {
        runtime::Close_Unit(unit);
        return File_Lines(path);
    }
};

}  // namespace bv_test
