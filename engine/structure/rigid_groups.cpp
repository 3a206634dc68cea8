/*
 * Ends the run through Stop_Not_Available; no argument is read and the result is not written.
 */
#include "engine/structure/rigid_groups.h"

#include "engine/io/run_io.h"

namespace engine {

void Apply_Rigid_Groups(int, int, int, int, int, int, int, const quarnel::Vec3&, float, float&) {
    Stop_Not_Available("The structure factor of rigid groups");
}

}  // namespace engine
