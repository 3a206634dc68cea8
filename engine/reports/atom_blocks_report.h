#pragma once
// The atom-model blocks of a phase in the cycle report, after its atom table: the atomic
// displacement sets, the anisotropic betas or rigid-body internal coordinates, and the
// form-factor parameters with the moment of spin-density atoms. Each writes, from what the
// cycle step's update left in Atom_Update (reports/update_results.h), the listing (unit 7) and the
// summary (unit 8).

#include <array>

namespace engine {

// The cycle report's state that the blocks share with its atom table.
struct Atom_Block_Context {
    int phase = 1;
    int offset = 0;  // atoms of the phases before it
    bool out = false, final = false;
    std::array<float, 3> coord_factors{1.0f, 1.0f, 1.0f};
    bool beta_mark = false;  // the magnetic phase has an atom with N_t = 3
};

// The three blocks in order, each when its phase qualifies.
void Write_Atom_Model_Blocks(const Atom_Block_Context& c);

// The eigen-analysis of the displacement tensor of one atom (the six betas times 10000, b11,
// b22, b33, b12, b13, b23) in the phase's cell, to the listing.
void Analyse_U_Tensor(int phase, const std::array<float, 6>& betas);

}  // namespace engine
