// The bond-valence configuration: species keys, charges, radii and occupancies; the pair
// parameters from the tables and from user lines; the energy pair parameters and their
// formulas against the published energy-landscape rows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bondvalence/bond_valence_core.h"
#include "bondvalence/bond_valence_params.h"
#include "bondvalence/bv_tables_energy.h"
#include "bondvalence/bv_tables_ions.h"
#include "bondvalence/bv_tables_params.h"
#include "bv_test_support.h"
#include "formats/formats_loader.h"
#include "scattering/scattering_tables_elements.h"
#include "support/number_forms.h"
#include "support/scratch_files.h"

namespace {

using namespace quarnel;
using namespace bv_test;

struct Species_Case {
    const char* name;
    std::vector<Ion> ions;
    std::vector<std::string> species;
    int cations;
    std::vector<int> index;     // species index of every atom
    std::vector<float> radius;  // radius of every species
};

TEST(BvSpecies, KeysChargesAndRadii) {
    const std::vector<Species_Case> cases = {
        {"silicate fluoride",
         {{"Si1", "Si", 4, 0, 0, 0},
          {"O1", "O", -2, 0, 0, 0},
          {"Al1", "Al", 3, 0, 0, 0},
          {"F1", "F", -1, 0, 0, 0},
          {"O2", "O", -2, 0, 0, 0}},
         {"AL+3", "SI+4", "F-1", "O-2"},
         2,
         {2, 4, 1, 3, 4},
         {0.535f, 0.400f, 1.19f, 1.40f}},
        // 2.6 rounds to 3, -0.5 away from zero to -1; symbols in any case give one key; Fe+4
        // has no ionic radius in the element table and takes 0.8.
        {"iron charges",
         {{"Fe1", "Fe", 2.0f, 0, 0, 0},
          {"Fe2", "fe", 3.0f, 0, 0, 0},
          {"Fe3", "FE", 2.6f, 0, 0, 0},
          {"Fe4", "fE", 4.0f, 0, 0, 0},
          {"Cl1", "Cl", -0.5f, 0, 0, 0},
          {"O1", "o", -2, 0, 0, 0}},
         {"FE+2", "FE+3", "FE+4", "CL-1", "O-2"},
         3,
         {1, 2, 2, 3, 4, 5},
         {0.76f, 0.64f, 0.8f, 1.67f, 1.40f}},
    };
    for (const Species_Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bv_Config_List_Record config = Make_Config(c.ions);
        ASSERT_EQ(config.N_Species, static_cast<int>(c.species.size()));
        EXPECT_EQ(config.N_Cations, c.cations);
        EXPECT_EQ(config.N_Anions, config.N_Species - c.cations);
        for (int s = 1; s <= config.N_Species; ++s) {
            EXPECT_EQ(config.Species(s), c.species[static_cast<std::size_t>(s - 1)]);
            EXPECT_NEAR(config.Radius(s), c.radius[static_cast<std::size_t>(s - 1)], 1e-6);
        }
        for (int i = 1; i <= config.Num_Atoms; ++i)
            EXPECT_EQ(config.Atom(i).Indices(1), c.index[static_cast<std::size_t>(i - 1)]) << i;
    }
}

TEST(BvSpecies, RadiusSources) {
    const std::vector<Ion> ions = {{"Li1", "Li", 1, 0, 0, 0}, {"O1", "O", -2, 0, 0, 0}};
    Bv_Config_List_Record config = Make_Config(ions);
    float li = 0, o = 0;
    Lookup_Covalent_Radius("LI", li);
    Lookup_Covalent_Radius("O", o);
    Build_Species_List(config, {}, {}, true);
    EXPECT_FLOAT_EQ(config.Radius(1), li);
    EXPECT_FLOAT_EQ(config.Radius(2), o);
    // The ion-properties table: LI+1 1.31, O-2 1.33; it stays loaded.
    Free_Ion_Properties_Table();
    Build_Species_List(config, {}, {}, true, true);
    EXPECT_FLOAT_EQ(config.Radius(1), 1.31f);
    EXPECT_FLOAT_EQ(config.Radius(2), 1.33f);
    EXPECT_TRUE(Ion_Properties_Table.allocated());
    float r = 0;
    Lookup_Ion_Table_Radius("NA+1", r);
    EXPECT_FLOAT_EQ(r, 1.66f);
    Lookup_Ion_Table_Radius("XX+1", r);
    EXPECT_FLOAT_EQ(r, 1.0f);
}

TEST(BvSpecies, OccupanciesOfTheSites) {
    // Occupancies stored as site fractions of the general multiplicity 8: a full site of
    // multiplicity 4 is 0.5, a half-occupied one of multiplicity 2 is 0.125.
    const std::vector<Ion> ions = {{"A", "Na", 1, 0, 0, 0, 4, 0.5f},
                                   {"B", "Cl", -1, 0.5f, 0, 0, 2, 0.125f},
                                   {"C", "Cl", -1, 0.2f, 0.3f, 0.1f, 8, 0.9f}};
    const Bv_Config_List_Record with = Make_Config(ions, 8);
    EXPECT_FLOAT_EQ(with.Atom(1).Free_Values(1), 1.0f);
    EXPECT_FLOAT_EQ(with.Atom(2).Free_Values(1), 0.5f);
    EXPECT_FLOAT_EQ(with.Atom(3).Free_Values(1), 0.9f);
    EXPECT_FLOAT_EQ(with.N_Atoms_UCell, 4 * 1.0f + 2 * 0.5f + 8 * 0.9f);
    // The half-occupied site first keeps its half, and scales no other site.
    const Bv_Config_List_Record partial_first = Make_Config({ions[1], ions[0], ions[2]}, 8);
    EXPECT_FLOAT_EQ(partial_first.Atom(1).Free_Values(1), 0.5f);
    EXPECT_FLOAT_EQ(partial_first.Atom(2).Free_Values(1), 1.0f);
    EXPECT_FLOAT_EQ(partial_first.Atom(3).Free_Values(1), 0.9f);
    const Bv_Config_List_Record without = Make_Config(ions);
    EXPECT_FLOAT_EQ(without.Atom(2).Free_Values(1), 0.125f);
    EXPECT_FLOAT_EQ(without.N_Atoms_UCell, 4 * 0.5f + 2 * 0.125f + 8 * 0.9f);
}

// Sites all equally partial, as a split-site model or CaF2 with Ca and F at 0.5 gives them: the
// chemical occupancies of a structure file stay as they are; only a list of the control-file
// convention, which may be written at one scale throughout, is taken as that scale.
TEST(BvSpecies, EquallyPartialSitesKeepTheirOccupancy) {
    // F m -3 m, M = 192: Ca on 4a and F on 8c, each half occupied (0.5 m / M).
    const std::vector<Ion> ions = {{"Ca1", "Ca", 2, 0, 0, 0, 4, 0.5f * 4 / 192},
                                   {"F1", "F", -1, 0.25f, 0.25f, 0.25f, 8, 0.5f * 8 / 192}};
    struct Case {
        bool scaled;
        float occupancy;
    };
    for (const Case c : {Case{false, 0.5f}, Case{true, 1.0f}}) {
        SCOPED_TRACE(c.scaled);
        Bv_Config_List_Record config = Make_Config(ions);
        config.Scaled_Occupancies = c.scaled;
        Clear_BondValence_Error();
        Build_Species_List(config, 192);
        ASSERT_FALSE(BondValence_Error) << BondValence_Error_Text;
        EXPECT_FLOAT_EQ(config.Atom(1).Free_Values(1), c.occupancy);
        EXPECT_FLOAT_EQ(config.Atom(2).Free_Values(1), c.occupancy);
        EXPECT_FLOAT_EQ(config.N_Atoms_UCell, 12 * c.occupancy);
    }
}

// The bond-valence occupancies of structures read through the loader into one list, the
// convention copied from the list as the programs copy it: a control-file phase written at
// twice m / M throughout gives full sites (1, 8 atoms in the cell) also when the list held a
// CIF before; a CIF of the same values read after it gives chemical occupancies of 2 (16 atoms).
TEST(BvSpecies, OccupanciesFollowTheConventionOfTheFileRead) {
    const std::string zid = test_support::Scratch_Path("bv_scaled_rock_salt.zid").string();
    const std::string cif = test_support::Scratch_Path("bv_overfull_rock_salt.cif").string();
    std::ofstream(zid) << "rock salt at twice the scale\n!Job Npr Nph Nba\n"
                          "   0   5   1   0   0   0   0   0\n!  Data for PHASE number:   1\nNaCl\n"
                          "!Nat Dis Ang Jbt\n   2   0   0   0\n"
                          "F m -3 m                 <--Space group symbol\n"
                          "!Atom   Typ       X        Y        Z     Biso       Occ     In Fin\n"
                          "Na1    NA+1    0.0  0.0  0.0  0.5   0.04166667   0   0   0    0\n"
                          "                  0.00     0.00     0.00     0.00      0.00\n"
                          "Cl1    CL-1    0.5  0.5  0.5  0.5   0.04166667   0   0   0    0\n"
                          "                  0.00     0.00     0.00     0.00      0.00\n"
                          "!     a          b         c        alpha      beta       gamma\n"
                          "   5.64   5.64   5.64  90.0  90.0  90.0\n";
    std::ofstream(cif) << "data_nacl\n_cell_length_a 5.64\n_cell_length_b 5.64\n"
                          "_cell_length_c 5.64\n_symmetry_space_group_name_H-M 'F m -3 m'\n"
                          "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n"
                          "_atom_site_fract_y\n_atom_site_fract_z\n_atom_site_occupancy\n"
                          "Na1 Na1+ 0 0 0 2.0\nCl1 Cl1- 0.5 0.5 0.5 2.0\n";
    const struct {
        const std::string* file;
        const char* mode;
        float occupancy;
    } reads[] = {{&cif, "CIF", 2.0f}, {&zid, "ZID", 1.0f}, {&cif, "CIF", 2.0f}};
    Cell_Type cell;
    SpaceGroup_Record group;
    Atom_List_Record atoms;
    for (const auto& r : reads) {
        SCOPED_TRACE(r.mode);
        Load_Crystal_Structure(*r.file, cell, group, atoms, r.mode);
        ASSERT_FALSE(Format_Error) << Format_Error_Text;
        Bv_Config_List_Record config;
        Allocate_Bv_Config_List(atoms.Atom_Count, config);
        config.Scaled_Occupancies = atoms.Scaled_Occupancies;
        for (int i = 1; i <= atoms.Atom_Count; ++i) config.Atom(i) = atoms.Atoms(i);
        // A control-file phase carries no charges: the engine gives them.
        config.Atom(1).Charge = 1.0f;
        config.Atom(2).Charge = -1.0f;
        Clear_BondValence_Error();
        Build_Species_List(config, group.Multiplicity);
        ASSERT_FALSE(BondValence_Error) << BondValence_Error_Text;
        for (int i = 1; i <= 2; ++i) EXPECT_FLOAT_EQ(config.Atom(i).Free_Values(1), r.occupancy);
        EXPECT_FLOAT_EQ(config.N_Atoms_UCell, 8.0f * r.occupancy);
    }
    std::remove(zid.c_str());
    std::remove(cif.c_str());
}

TEST(BvSpecies, RefusalsAndLifecycle) {
    Bv_Config_List_Record config =
        Make_Config({{"Na1", "Na", 1, 0, 0, 0}, {"Cl1", "Cl", -1, 0, 0, 0}});
    // A charge of 0.3 stops the build naming the atom; the species list stays.
    config.Atom(2).Charge = 0.3f;
    Build_Species_List(config);
    EXPECT_TRUE(BondValence_Error);
    EXPECT_EQ(BondValence_Error_Text, " The Atom Cl1                 has not charge");
    EXPECT_EQ(config.N_Species, 2);

    // A zero multiplicity cannot scale the occupancies.
    config.Atom(2).Charge = -1.0f;
    config.Atom(2).Mult = 0;
    Clear_BondValence_Error();
    Build_Species_List(config, 4);
    EXPECT_TRUE(BondValence_Error);
    EXPECT_NE(BondValence_Error_Text.find("zero site multiplicity"), std::string::npos);

    // An empty list changes nothing, not even the tolerance.
    Bv_Config_List_Record empty;
    Allocate_Bv_Config_List(0, empty);
    Clear_BondValence_Error();
    Build_Species_List(empty, {}, 35.0f);
    EXPECT_FALSE(BondValence_Error);
    EXPECT_FLOAT_EQ(empty.Tolerance, 20.0f);

    Free_Bv_Config_List(config);
    EXPECT_EQ(config.N_Species, 0);
    Allocate_Bv_Config_List(5, config);
    EXPECT_EQ(config.Atom.size(), 5);
    EXPECT_EQ(config.Num_Atoms, 5);
}

TEST(BvSpecies, MoreThanFiftySpeciesLeaveNoStaleIndex) {
    // 26 cations and 26 anions of one element each: the 51st species is refused.
    std::vector<Ion> ions;
    static const char* symbols[] = {"H",  "He", "Li", "Be", "B",  "C",  "N",  "O",  "F",
                                    "Ne", "Na", "Mg", "Al", "Si", "P",  "S",  "Cl", "Ar",
                                    "K",  "Ca", "Sc", "Ti", "V",  "Cr", "Mn", "Fe"};
    for (const char* s : symbols) ions.push_back({s, s, 1, 0, 0, 0});
    for (const char* s : symbols) ions.push_back({s, s, -1, 0, 0, 0});
    Bv_Config_List_Record config;
    Allocate_Bv_Config_List(static_cast<int>(ions.size()), config);
    for (int i = 1; i <= config.Num_Atoms; ++i) {
        config.Atom(i).Label = ions[static_cast<std::size_t>(i - 1)].label;
        config.Atom(i).Chem_Symbol = ions[static_cast<std::size_t>(i - 1)].symbol;
        config.Atom(i).Charge = ions[static_cast<std::size_t>(i - 1)].charge;
        config.Atom(i).Indices(1) = 7;
    }
    Clear_BondValence_Error();
    Build_Species_List(config);
    EXPECT_TRUE(BondValence_Error);
    EXPECT_NE(BondValence_Error_Text.find("More than 50 different species"), std::string::npos);
    for (int i = 1; i <= config.Num_Atoms; ++i) EXPECT_EQ(config.Atom(i).Indices(1), 0) << i;

    // Exactly fifty are fine.
    config.Num_Atoms = 50;
    Clear_BondValence_Error();
    Build_Species_List(config);
    EXPECT_FALSE(BondValence_Error) << BondValence_Error_Text;
    EXPECT_EQ(config.N_Species, 50);
    for (int i = 1; i <= 50; ++i) EXPECT_GT(config.Atom(i).Indices(1), 0);
}

// Cations FE+3 (both tables) and AG+9 (bond-valence table only), anions O-2 and F-1.
Bv_Config_List_Record Pair_Config() {
    return Make_Config({{"Fe1", "Fe", 3, 0, 0, 0},
                        {"Ag1", "Ag", 9, 0, 0, 0},
                        {"O1", "O", -2, 0, 0, 0},
                        {"F1", "F", -1, 0, 0, 0}});
}

struct Pair_Expect {
    int i, j;
    float d0, b0;
    int ref;
};

void Expect_Pairs(const std::vector<Pair_Expect>& list) {
    for (const Pair_Expect& p : list)
        for (auto [i, j] : {std::pair{p.i, p.j}, std::pair{p.j, p.i}}) {
            EXPECT_FLOAT_EQ(Bvs_Pair_D0(i, j), p.d0) << i << "," << j;
            EXPECT_FLOAT_EQ(Bvs_Pair_B(i, j), p.b0) << i << "," << j;
            EXPECT_EQ(Bv_Pair_Ref(i, j), p.ref) << i << "," << j;
        }
}

TEST(BvPairs, TablesSoftTableAndUserLines) {
    // Species: 1 AG+9, 2 FE+3, 3 F-1, 4 O-2.
    const Bv_Config_List_Record config = Pair_Config();
    ASSERT_EQ(config.Species(1), "AG+9");
    Clear_BondValence_Error();
    Set_Bvs_Pair_Params(config);
    ASSERT_FALSE(BondValence_Error) << BondValence_Error_Text;
    EXPECT_FALSE(Bond_Valence_Table.allocated());  // freed again
    Expect_Pairs({{2, 4, 1.759f, 0.37f, 1}, {2, 3, 1.679f, 0.37f, 1}});
    // Cation-cation and anion-anion cells keep their values after allocation.
    Expect_Pairs({{1, 2, 0.0f, 0.37f, 0}, {3, 4, 0.0f, 0.37f, 0}});

    Set_Bvs_Pair_Params(config, {}, {}, true);
    ASSERT_FALSE(BondValence_Error) << BondValence_Error_Text;
    Expect_Pairs({{2, 4, 1.73154f, 0.39f, 33}, {2, 3, 1.63674f, 0.411f, 34}});
    // AG+9 is not in the soft table: its pairs come from the bond-valence table.
    Load_Bond_Valence_Table();
    const Bond_Valence_Entry& row = Bond_Valence_Table(Find_Bond_Valence_Row("AG+9"));
    Expect_Pairs(
        {{1, 4, row.D0(1), row.B0(1), row.Ref(1)}, {1, 3, row.D0(2), row.B0(2), row.Ref(2)}});
    Free_Bond_Valence_Table();

    // User lines: any case, either order, the same cation twice sets the diagonal.
    const std::vector<std::string> lines = {
        "fe+3 o-2 1.679 0.41", "O-2 Ag+9 \"2.5\" 0.5 extra words", "", "FE+3 FE+3 1.1 0.2"};
    Set_Bvs_User_Params(config, 4, lines);
    ASSERT_FALSE(BondValence_Error) << BondValence_Error_Text;
    Expect_Pairs({{2, 4, 1.679f, 0.41f, 0}, {1, 4, 2.5f, 0.5f, 0}, {2, 2, 1.1f, 0.2f, 0}});
}

TEST(BvPairs, Refusals) {
    const Bv_Config_List_Record config = Pair_Config();
    Set_Bvs_Pair_Params(config);
    struct Case {
        std::string line;
        std::string message;
    };
    std::vector<Case> cases = {
        {"FE+3", "Cation-Anion D0,b parameters must be provided"},
        {"FE+3 O-2 1.70", "Cation-Anion D0,b parameters must be provided"},
        {"CU+2 O-2 1.679 0.37", "The given Cation or Anion cannot be found in the atom list"},
        {"O-2 F-1 1.5 0.37", "One of the given cations is not found in the atom list"},
        {"FE+3 O-2 1.7x 0.37",
         "Wrong number in the Cation-Anion D0,b parameters: FE+3 O-2 1.7x 0.37"},
    };
    // Every damaged form of a number, a decimal comma among them, is a wrong number there: the
    // run time's free-format reader took 1,5 for 1 and NaN for a value.
    for (const std::string& form : number_forms::Damaged)
        cases.push_back({"FE+3 O-2 " + form + " 0.37",
                         "Wrong number in the Cation-Anion D0,b parameters: FE+3 O-2 " + form +
                             " 0.37"});
    for (const Case& c : cases) {
        Clear_BondValence_Error();
        const std::vector<std::string> lines = {"FE+3 F-1 1.5 0.3", c.line};
        Set_Bvs_User_Params(config, 2, lines);
        EXPECT_TRUE(BondValence_Error) << c.line;
        EXPECT_EQ(BondValence_Error_Text, c.message);
        // The line before the failing one stays applied.
        EXPECT_FLOAT_EQ(Bvs_Pair_D0(2, 3), 1.5f);
    }

    Bv_Config_List_Record empty;
    Clear_BondValence_Error();
    Set_Bvs_Pair_Params(empty);
    EXPECT_EQ(BondValence_Error_Text,
              " The number of different species is zero, tables cannot be set");

    // A cation of neither table, without user lines, and then with them.
    const Bv_Config_List_Record odd =
        Make_Config({{"X1", "Xx", 7, 0, 0, 0}, {"O1", "O", -2, 0, 0, 0}});
    Clear_BondValence_Error();
    Set_Bvs_Pair_Params(odd);
    EXPECT_EQ(BondValence_Error_Text, " Cation not found on the internal list: XX+7");
    Clear_BondValence_Error();
    const std::vector<std::string> user = {"XX+7 O-2 2.0 0.35"};
    Set_Bvs_Pair_Params(odd, 1, user);
    EXPECT_FALSE(BondValence_Error) << BondValence_Error_Text;
    EXPECT_FLOAT_EQ(Bvs_Pair_D0(1, 2), 2.0f);
    EXPECT_FLOAT_EQ(Bvs_Pair_B(2, 1), 0.35f);

    // An anion the tables do not know.
    const Bv_Config_List_Record cl7 =
        Make_Config({{"Na1", "Na", 1, 0, 0, 0}, {"X1", "Xe", -1, 0, 0, 0}});
    Clear_BondValence_Error();
    Set_Bvs_Pair_Params(cl7);
    EXPECT_EQ(BondValence_Error_Text, " Anion not found on the internal list: XE-1");
}

// Seven rows of the published energy-landscape set, by key: Nc, R0, D0, Rmin, alpha.
struct Published_Row {
    const char* key;
    const char* ion_key;  // ammonium has another key in the ion-properties table
    float nc, r0, d0, rmin, alpha;
    bool d0_by_formula;
};

TEST(BvelPairs, FormulasAgainstThePublishedRows) {
    // Rmin follows from R0, b = 1/alpha and Nc on every row; D0 does on four rows, while the
    // published D0 of LI+1 is that of a principal quantum number 2 (the ion table has 1) and
    // those of FE+3 and W+6 are sqrt(2) times the d-block formula: the table route copies
    // the published rows as they are.
    const std::vector<Published_Row> rows = {
        {"H+1", "H+1", 1.923f, 0.87045f, 1.8858f, 1.12768f, 2.188184f, true},
        {"LI+1", "LI+1", 5.021f, 1.17096f, 0.98816f, 1.94001f, 1.937984f, false},
        {"C+2", "C+2", 1.0f, 1.41368f, 2.40553f, 1.03098f, 2.409639f, true},
        {"NH4+1", "NH+1", 3.467f, 2.0338f, 0.40537f, 2.45364f, 2.262443f, true},
        {"FE+3", "FE+3", 5.733f, 1.7084f, 1.66681f, 1.86647f, 2.380952f, false},
        {"CS+1", "CS+1", 11.79f, 2.25899f, 0.23307f, 3.13121f, 2.386635f, true},
        {"W+6", "W+6", 5.688f, 1.90641f, 1.84267f, 1.77713f, 2.493766f, false},
    };
    Load_Ion_Properties_Table();
    const Ion_Property_Entry& o = Ion_Properties_Table(Find_Ion_Property_Row("O-2"));
    for (const Published_Row& r : rows) {
        SCOPED_TRACE(r.key);
        const Ion_Property_Entry& c = Ion_Properties_Table(Find_Ion_Property_Row(r.ion_key));
        const float b = 1.0f / r.alpha;
        const float rmin = bond_valence_detail::Bvel_Rmin(r.r0, b, r.nc, c.Oxidation_State,
                                                          c.Softness, o.Softness);
        EXPECT_NEAR(rmin, r.rmin, 1e-4);
        // Rmin by hand, in double precision.
        const double hand = (0.9185 + 0.2285 * std::fabs(double(c.Softness) - o.Softness)) * r.r0 -
                            b * std::log(double(c.Oxidation_State) / r.nc);
        EXPECT_NEAR(hand, r.rmin, 1e-4);
        const float d0 = bond_valence_detail::Bvel_D0(b, r.rmin, c.Oxidation_State,
                                                      o.Oxidation_State, c.Principal_Quantum_Number,
                                                      o.Principal_Quantum_Number, c.Block_Code);
        if (r.d0_by_formula)
            EXPECT_NEAR(d0, r.d0, 1e-4);
        else
            EXPECT_GT(std::fabs(d0 - r.d0), 0.1f);
    }
}

TEST(BvelPairs, TableRouteCopiesTheRow) {
    const Bv_Config_List_Record config =
        Make_Config({{"Li1", "Li", 1, 0, 0, 0}, {"O1", "O", -2, 0, 0, 0}});
    Clear_BondValence_Error();
    Set_Bvel_Pair_Params(config);
    ASSERT_FALSE(BondValence_Error) << BondValence_Error_Text;
    EXPECT_FALSE(Bvel_Table.allocated());
    for (auto [i, j] : {std::pair{1, 2}, std::pair{2, 1}}) {
        EXPECT_FLOAT_EQ(Bvel_Pair_Nc(i, j), 5.021f);
        EXPECT_FLOAT_EQ(Bvel_Pair_R0(i, j), 1.17096f);
        EXPECT_FLOAT_EQ(Bvel_Pair_R_Cutoff(i, j), 5.5f);
        EXPECT_FLOAT_EQ(Bvel_Pair_D0(i, j), 0.98816f);
        EXPECT_FLOAT_EQ(Bvel_Pair_Rmin(i, j), 1.94001f);
        EXPECT_FLOAT_EQ(Bvel_Pair_Alpha(i, j), 1.937984f);
        EXPECT_EQ(Bv_Pair_Ref(i, j), 33);
    }
    EXPECT_FLOAT_EQ(Bvel_Pair_D0(1, 1), 0.0f);
    EXPECT_FLOAT_EQ(Bvel_Pair_D0(2, 2), 0.0f);

    // The table lacks no cation here: user lines for it are not applied.
    const std::vector<std::string> user = {"li+1 o-2 4 1.2 5 1.0 2.0 2.0"};
    Set_Bvel_Pair_Params(config, 1, user);
    EXPECT_FLOAT_EQ(Bvel_Pair_D0(1, 2), 0.98816f);
    // Applied on their own, in either key order and case.
    for (const std::string& line : {std::string("li+1 o-2 4 1.2 5 1.0 2.0 2.1"),
                                    std::string("O-2 Li+1 4 1.2 5 1.0 2.0 2.1")}) {
        Set_Bvel_Pair_Params(config);
        Read_Bvel_User_Params(config, 1, std::vector<std::string>{line});
        ASSERT_FALSE(BondValence_Error) << BondValence_Error_Text;
        EXPECT_FLOAT_EQ(Bvel_Pair_Nc(2, 1), 4.0f);
        EXPECT_FLOAT_EQ(Bvel_Pair_R0(1, 2), 1.2f);
        EXPECT_FLOAT_EQ(Bvel_Pair_R_Cutoff(1, 2), 5.0f);
        EXPECT_FLOAT_EQ(Bvel_Pair_D0(1, 2), 1.0f);
        EXPECT_FLOAT_EQ(Bvel_Pair_Rmin(2, 1), 2.0f);
        EXPECT_FLOAT_EQ(Bvel_Pair_Alpha(1, 2), 2.1f);
        EXPECT_EQ(Bv_Pair_Ref(1, 2), 0);
    }
}

TEST(BvelPairs, SoftRouteCalculatesTheMorseConstants) {
    const Bv_Config_List_Record config =
        Make_Config({{"Ti1", "Ti", 4, 0, 0, 0}, {"O1", "O", -2, 0, 0, 0}});
    Clear_BondValence_Error();
    Set_Bvel_Pair_Params(config, {}, {}, true);
    ASSERT_FALSE(BondValence_Error) << BondValence_Error_Text;
    EXPECT_FALSE(Soft_Bond_Valence_Table.allocated());
    EXPECT_FALSE(Ion_Properties_Table.allocated());
    // TI+4 with O-2: R0 1.72394, b 0.503, Nc 5.98844, cut-off 5.5; softness 0.03569 and
    // 0.14752, principal quantum numbers 4 and 2, d block.
    const double b = 0.503, rmin = (0.9185 + 0.2285 * (0.14752 - 0.03569)) * 1.72394 -
                                   b * std::log(4.0 / 5.98844);
    const double d0 = 14.4 * b * b * std::sqrt(8.0) / (std::sqrt(8.0) * rmin);
    EXPECT_NEAR(Bvel_Pair_Rmin(1, 2), rmin, 1e-5);
    EXPECT_NEAR(Bvel_Pair_D0(2, 1), d0, 1e-5);
    EXPECT_NEAR(Bvel_Pair_Alpha(1, 2), 1.0 / b, 1e-5);
    EXPECT_FLOAT_EQ(Bvel_Pair_Nc(1, 2), 5.98844f);
    EXPECT_FLOAT_EQ(Bvel_Pair_R_Cutoff(1, 2), 5.5f);
    EXPECT_EQ(Bv_Pair_Ref(1, 2), 33);
}

TEST(BvelPairs, Refusals) {
    struct Case {
        const char* name;
        std::vector<Ion> ions;
        bool soft;
        std::vector<std::string> user;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"fluoride on the table route",
         {{"Li1", "Li", 1, 0, 0, 0}, {"F1", "F", -1, 0, 0, 0}},
         false,
         {},
         " Anion not found on the internal list: F-1 "},
        // The published set gives RE+3 no values: the table cannot serve it.
        {"rhenium(III)",
         {{"Re1", "Re", 3, 0, 0, 0}, {"O1", "O", -2, 0, 0, 0}},
         false,
         {},
         " Cation not found on the internal list: RE+3"},
        {"empty soft slot",
         {{"Li1", "Li", 1, 0, 0, 0}, {"P1", "P", -3, 0, 0, 0}},
         true,
         {},
         " Bond-Valence parameters not found for pair: LI+1-P-3 "},
        {"seven words",
         {{"Re1", "Re", 3, 0, 0, 0}, {"O1", "O", -2, 0, 0, 0}},
         false,
         {"RE+3 O-2 6 1.9 5 1.0 2.0"},
         "Cation-Anion {Nc,R0,D0,Rmin,alpha} parameters must be provided"},
        {"two anions",
         {{"Re1", "Re", 3, 0, 0, 0}, {"O1", "O", -2, 0, 0, 0}, {"F1", "F", -1, 0, 0, 0}},
         false,
         {"O-2 F-1 6 1.9 5 1.0 2.0 2.0"},
         "One of the given cations is not found in the atom list"},
        {"unknown ion",
         {{"Re1", "Re", 3, 0, 0, 0}, {"O1", "O", -2, 0, 0, 0}},
         false,
         {"RE+4 O-2 6 1.9 5 1.0 2.0 2.0"},
         "The given Cation or Anion cannot be found in the atom list"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bv_Config_List_Record config = Make_Config(c.ions);
        Clear_BondValence_Error();
        if (c.user.empty())
            Set_Bvel_Pair_Params(config, {}, {}, c.soft);
        else
            Set_Bvel_Pair_Params(config, static_cast<int>(c.user.size()), c.user, c.soft);
        EXPECT_TRUE(BondValence_Error);
        EXPECT_EQ(BondValence_Error_Text, Trimmed(c.message));
    }
    // RE+3 served by a user line; a blank line is skipped.
    const Bv_Config_List_Record re =
        Make_Config({{"Re1", "Re", 3, 0, 0, 0}, {"O1", "O", -2, 0, 0, 0}});
    Clear_BondValence_Error();
    const std::vector<std::string> user = {"", "RE+3 O-2 6 1.9 5 1.0 2.0 2.0"};
    Set_Bvel_Pair_Params(re, 2, user);
    EXPECT_FALSE(BondValence_Error) << BondValence_Error_Text;
    EXPECT_FLOAT_EQ(Bvel_Pair_Rmin(1, 2), 2.0f);
}

}  // namespace
