#include "engine/storage/atom_arrays.h"

namespace engine {

Engine_Atom_Arrays Atom_Arrays;

void Engine_Atom_Arrays::reset_scalars(Reset_Step step) {
    if (step == Reset_Step::Parameters_Texts) static_cast<Atom_Arrays_Counts&>(*this) = {};
}

}  // namespace engine
