#pragma once
// The structure factor of a phase built of rigid groups (phase kind 4). Not part of this build
// yet: it stops the run, naming what is missing (Stop_Not_Available).

#include "numerics/array.h"

namespace engine {

// With the arguments of Calc_Crystal_SF; the structure factor into `result`.
void Apply_Rigid_Groups(int ipat, int iref, int iph, int Nsym, int Nat, int offset, int Cen,
                        const quarnel::Vec3& h, float s2, float& result);

}  // namespace engine
