/*
 * Turns the atoms of a configuration into a list of ionic species with a radius each, and gives
 * each atom the index of its species and a bond-valence occupancy. Control runs through
 * Build_Species_List: occupancies first, then the distinct keys, then their sorted order and
 * radii, and last the indices, which can be known only once the order is fixed. Failures are
 * reported through the module's shared error state and an early return, so a caller has to look at
 * that state after a build. The helpers of bond_valence_detail make keys, check indices and open
 * output files for the code that uses the finished list.
 */
#include "bondvalence/bond_valence_core.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "bondvalence/bv_tables_ions.h"
#include "crystal/atom_cell.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"
#include "scattering/scattering_tables_elements.h"

namespace quarnel {

namespace bvd = bond_valence_detail;

void Clear_BondValence_Error() {
    BondValence_Error_State.Clear();
}

void Set_BondValence_Error(std::string_view text) {
    BondValence_Error_State.Set(text);
}

void Allocate_Bv_Config_List(int n, Bv_Config_List_Record& config) {
    config.Num_Atoms = n;
    config.N_Species = config.N_Anions = config.N_Cations = 0;
    config.Tolerance = 20.0f;
    config.N_Atoms_UCell = 0.0f;
    if (!config.Atom.allocated()) config.Atom.resize(std::max(n, 0));
    // An array that was already allocated may be shorter than n, so the loop also stops at its
    // upper bound.
    for (int i = 1; i <= std::min(n, config.Atom.ubound()); ++i) Init_Atom_Site(config.Atom(i));
}

void Free_Bv_Config_List(Bv_Config_List_Record& config) {
    config.Atom.release();
    config.Num_Atoms = config.N_Species = config.N_Anions = config.N_Cations = 0;
}

namespace bond_valence_detail {

// The key takes at most two characters of the symbol, the sign and one digit, with blanks removed
// before padding: "O " with -2 becomes "O-2" and a trailing blank. A single digit is written, so
// the charge must lie within nine; Build_Species_List tests this before it calls here.
std::string Species_Key(std::string_view symbol, int charge) {
    std::string sign_digit = charge > 0 ? "+" : "-";
    sign_digit += static_cast<char>('0' + std::abs(charge));
    return Fixed_Text(Remove_Blanks(std::string(symbol.substr(0, 2)) + sign_digit), Bv_Key_Length);
}

float Bond_Limit_Factor(float tolerance) {
    float t = tolerance / 100.0f;
    // A tolerance of 20 gives 1.2. One of 0.05 gives t = 0.0005, which counts as not set and also
    // ends at 1.2, so a zero tolerance does not mean bare radius sums.
    if (t <= 0.001f) t = 0.2f;
    return 1.0f + t;
}

bool Species_Indices_Valid(const Array<Atom_Record, 1>& atoms, int n, int n_species) {
    for (int i = 1; i <= n; ++i) {
        // Index 0 is what Build_Species_List leaves on atoms without a species, so a list that was
        // refused as too long fails here.
        const int s = atoms(i).Indices(1);
        if (s < 1 || s > n_species) {
            Set_BondValence_Error("The atom " + std::string(Trimmed(atoms(i).Label)) +
                                  " is not in the Species Table");
            return false;
        }
    }
    return true;
}

int Open_Output_File(const std::string& name) {
    namespace rt = runtime;
    const int unit = rt::First_Free_Unit();
    rt::Open_Options write;
    write.status = rt::File_Status::Replace;
    write.action = rt::File_Action::Write;
    if (unit < 0 || rt::Open_Unit(unit, name, write) != rt::IO_OK) {
        Set_BondValence_Error("Error opening the file: " + name);
        return -1;
    }
    return unit;
}

}  // namespace bond_valence_detail

namespace {

// The element of a key and its signed charge ("FE+3" -> "FE", 3); charge 0 without a sign.
void Split_Species_Key(std::string_view key, std::string& symbol, int& charge) {
    // A plus is looked for before a minus, and just one digit after the sign is read. "O-2" has
    // its sign at k = 1, giving the symbol "O" and 2, then negated to -2; a sign without a digit
    // leaves the charge 0.
    std::size_t k = key.find('+');
    if (k == std::string_view::npos) k = key.find('-');
    charge = 0;
    if (k == std::string_view::npos) {
        symbol = std::string(Trimmed(key));
        return;
    }
    symbol = std::string(Trimmed(key.substr(0, k)));
    if (k + 1 < key.size() && key[k + 1] >= '0' && key[k + 1] <= '9') charge = key[k + 1] - '0';
    if (key[k] == '-') charge = -charge;
}

// Bond-valence occupancies and the occupancy-weighted cell content: with the general
// multiplicity, each site's chemical occupancy (by the rule of Occupancy_Normaliser for a list
// whose occupancies may stand at one scale, Scaled_Occupancies); false (with the error) for an
// atom without a site multiplicity to scale by.
bool Set_Bv_Occupancies(Bv_Config_List_Record& config, std::optional<int> multiplicity) {
    float f = 1.0f;
    if (multiplicity) {
        std::vector<Site_Occupancy> sites;
        // The whole list is tested before any occupancy is stored, so a zero multiplicity, which
        // would be a divisor below, leaves the atoms' Free_Values as they were.
        for (int i = 1; i <= config.Num_Atoms; ++i) {
            const Atom_Record& a = config.Atom(i);
            if (a.Mult == 0) {
                Set_BondValence_Error(" The Atom " + Padded(a.Label, 20) +
                                      "has a zero site multiplicity");
                return false;
            }
            sites.push_back({a.Position, a.Occ, a.Mult});
        }
        if (config.Scaled_Occupancies)
            f = 1.0f / Occupancy_Normaliser(sites, static_cast<float>(*multiplicity));
    }
    config.N_Atoms_UCell = 0.0f;
    for (int i = 1; i <= config.Num_Atoms; ++i) {
        Atom_Record& a = config.Atom(i);
        // With a general multiplicity of 8, a site of multiplicity 4 and an occupancy of 0.5, f =
        // 1 gives h = 2 and a chemical occupancy of 1.0; the site then adds 4 x 1.0 = 4 atoms to
        // the cell content.
        const float h = multiplicity
                            ? f * (static_cast<float>(*multiplicity) / static_cast<float>(a.Mult))
                            : 1.0f;
        a.Free_Values(1) = h * a.Occ;
        a.Free_Values(2) = h * a.Occ_Std;
        config.N_Atoms_UCell += static_cast<float>(a.Mult) * a.Free_Values(1);
    }
    return true;
}

float Ion_Table_Radius(std::string_view key) {
    const int row = Find_Ion_Property_Row(key);
    const float r = row > 0 ? Ion_Properties_Table(row).Eff_Radius : 0.0f;
    // A key without a row arrives here as radius 0 and so also becomes 1.0.
    return r < 0.01f ? 1.0f : r;
}

// The ion table counts only together with non_ionic; ion_table alone still leads to the ionic
// branches. A cation whose lookup ends below 0.01 falls back to 0.8, while an anion's radius is
// returned as found.
float Species_Radius(std::string_view key, bool cation, bool non_ionic, bool ion_table) {
    std::string symbol;
    int charge = 0;
    Split_Species_Key(key, symbol, charge);
    float r = 0.0f;
    if (non_ionic && ion_table) {
        r = Ion_Table_Radius(key);
    } else if (non_ionic) {
        Lookup_Covalent_Radius(symbol, r);
    } else if (cation) {
        Lookup_Ionic_Radius(symbol, charge, r);
    } else {
        const int j = Bv_Anion_Index(key);
        // An anion the bond-valence tables do not know takes the covalent radius of its element.
        if (j > 0)
            r = Bv_Anion_Radius[static_cast<std::size_t>(j - 1)];
        else
            Lookup_Covalent_Radius(symbol, r);
    }
    if (cation && r < 0.01f) r = 0.8f;
    return r;
}

}  // namespace

void Build_Species_List(Bv_Config_List_Record& config, std::optional<int> multiplicity,
                        std::optional<float> tolerance, bool non_ionic_radii, bool ion_table) {
    // An empty configuration is left untouched, without an error.
    if (config.Num_Atoms == 0) return;
    if (tolerance) config.Tolerance = *tolerance;
    if (!Set_Bv_Occupancies(config, multiplicity)) return;
    if (ion_table && !Ion_Properties_Table.allocated()) Load_Ion_Properties_Table();

    std::vector<std::string> cations, anions;
    bool too_many = false;
    for (int i = 1; i <= config.Num_Atoms; ++i) {
        const Atom_Record& a = config.Atom(i);
        // The charge is rounded to the nearest integer, so 2.8 counts as 3 and 0.4 as no charge,
        // which is an error. These returns come after the occupancies were stored but before the
        // species list is changed.
        const long q = std::lround(a.Charge);
        if (q == 0) {
            Set_BondValence_Error(" The Atom " + Padded(a.Label, 20) + "has not charge");
            return;
        }
        if (q > 9 || q < -9) {
            Set_BondValence_Error(" The Atom " + Padded(a.Label, 20) + "has a charge beyond nine");
            return;
        }
        const std::string key = bvd::Species_Key(Upper_Case(a.Chem_Symbol), static_cast<int>(q));
        std::vector<std::string>& list = q > 0 ? cations : anions;
        // A known key is skipped before the limit is tested, so further atoms of the fifty species
        // already found are accepted and just a fifty-first species stops the build.
        if (std::find(list.begin(), list.end(), key) != list.end()) continue;
        if (static_cast<int>(cations.size() + anions.size()) == Bv_Max_Species) {
            too_many = true;
            break;
        }
        list.push_back(key);
    }
    if (too_many) {
        // No atom may keep an index into an earlier list, nor get one of a list cut short.
        for (int i = 1; i <= config.Num_Atoms; ++i) config.Atom(i).Indices(1) = 0;
        Set_BondValence_Error(
            " More than 50 different species in the atom list: no species "
            "list can be built");
        return;
    }

    // The groups are sorted apart and joined cations first, so an index up to N_Cations means a
    // cation. Callers rely on this when they loop over cation and anion pairs. With two cations, s
    // = 3 takes anions[0].
    std::sort(cations.begin(), cations.end());
    std::sort(anions.begin(), anions.end());
    config.N_Cations = static_cast<int>(cations.size());
    config.N_Anions = static_cast<int>(anions.size());
    config.N_Species = config.N_Cations + config.N_Anions;
    config.Species.release();
    config.Radius.release();
    config.Species.resize(config.N_Species);
    config.Radius.resize(config.N_Species);
    for (int s = 1; s <= config.N_Species; ++s) {
        const bool cation = s <= config.N_Cations;
        config.Species(s) = cation ? cations[static_cast<std::size_t>(s - 1)]
                                   : anions[static_cast<std::size_t>(s - 1 - config.N_Cations)];
        config.Radius(s) = Species_Radius(config.Species(s), cation, non_ionic_radii, ion_table);
    }

    for (int i = 1; i <= config.Num_Atoms; ++i) {
        Atom_Record& a = config.Atom(i);
        const std::string symbol = Upper_Case(Trimmed(a.Chem_Symbol));
        const int q = static_cast<int>(std::lround(a.Charge));
        // The index is cleared before the search, so an atom that matches no species keeps 0 and
        // not a value from an earlier list. The match compares element and charge taken apart,
        // which makes the padding of the keys irrelevant.
        a.Indices(1) = 0;
        for (int s = 1; s <= config.N_Species; ++s) {
            std::string key_symbol;
            int key_charge = 0;
            Split_Species_Key(config.Species(s), key_symbol, key_charge);
            if (key_symbol == symbol && key_charge == q) {
                a.Indices(1) = s;
                break;
            }
        }
    }
}

void Lookup_Ion_Table_Radius(std::string_view key, float& radius) {
    radius = Ion_Table_Radius(key);
}

}  // namespace quarnel
