#include "engine/storage/atom_arrays.h"

namespace engine {

Engine_Atom_Arrays Atom_Arrays;

}  // namespace engine
