// A piece of the stacked crystal for viewers: the layers of the SEQ commands among the
// structure-viewer command lines stacked with the model's stacking vectors into one P 1 cell,
// written as a structure-viewer file, a CIF and a VESTA project that imports the CIF.
#pragma once

#include <string>

namespace layrex {

// Writes the structure-viewer file on the open unit, then the CIF and the VESTA project of the
// given names (when the stacked crystal has its atom list).
void Write_Stacking_QVS(int unit, const std::string& cif_name, const std::string& vesta_name);

// The VESTA project importing the CIF, for a stacked crystal of `atoms` atoms.
void Write_Stacking_VESTA(const std::string& vesta_name, const std::string& cif_name, int atoms);

}  // namespace layrex
