// Bond-valence parameter tables: the ion-properties table.
//
// One row of atomic and ionic properties per ion, 183 rows in a fixed order that is neither
// alphabetical nor by atomic number (the pseudo-ions "NH+1", ammonium, and "DU-1", a dummy
// anion, close it). The energy-landscape calculations read the charge, block, principal quantum
// number, radius and softness; the other fields are carried as table data.
//
// Names used elsewhere for what this header declares (name elsewhere: name here):
// - `Key`, `Charge`, `Pqn`, `Block`, `Radius` of an ion-properties row:
//   `Ion_Property_Entry::Ion_Key`, `Oxidation_State`, `Principal_Quantum_Number`, `Block_Code`,
//   `Eff_Radius`
#pragma once

#include <string>
#include <string_view>

#include "numerics/array.h"

namespace quarnel {

struct Ion_Property_Entry {
    int Atomic_Number = 0;             // -1 on the pseudo-ions "NH+1" and "DU-1"
    std::string Ion_Key;               // up to 4 characters: "LI+1", "O-2", "AR-0"
    int Oxidation_State = 0;           // the signed charge of the key
    int Common_Oxidation_State = 0;    // one per element, the same on all its rows
    float Atomic_Mass = 0.0f;          // atomic mass units
    int Principal_Quantum_Number = 0;  // the period, but 1 on "LI+1" and "B+3", 4 on "NH+1"
    int Periodic_Group = 0;            // eight-column numbering; 0 lanthanides and actinides
    int Block_Code = 0;                // 0 hydrogen and pseudo-ions, 1 main group, 2 d, 3 f
    float Eff_Radius = 0.0f;           // angstrom
    float Softness = 0.0f;             // absolute softness, 1/eV; 0.99999 where none is known
};

constexpr int Ion_Properties_Rows = 183;

inline Array<Ion_Property_Entry, 1> Ion_Properties_Table;

// Creates the table when it is absent, then writes all its rows with their built-in values.
void Load_Ion_Properties_Table();
// Releases the table when it is present.
void Free_Ion_Properties_Table();

// The first row whose Ion_Key equals `key`.
int Find_Ion_Property_Row(std::string_view key);

}  // namespace quarnel
