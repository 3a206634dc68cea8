// Interim definitions of routines that other engine folders own and have not delivered yet, so
// that the engine programs link and a run reaches them. Each is weak: the owner's definition
// replaces it as soon as it is part of the build, and this file then loses its entry. Those that
// cannot do their work here stop the run with a message that says so.

#include <cstdlib>
#include <string>

#include "engine/cycle/run_services.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"

#define MARLINDE_INTERIM __attribute__((weak))

namespace engine {

namespace {

[[noreturn]] void not_available(const char* what) {
    Show_Stop_Warning(std::string(" ") + what + " is not available in this build of the engine", 1);
    std::abort();  // Show_Stop_Warning with a stop flag does not return
}

}  // namespace

MARLINDE_INTERIM void Apply_Rigid_Groups(int, int, int, int, int, int, int, const quarnel::Vec3&,
                                         float, float&) {
    not_available("The structure factor of rigid groups");
}
MARLINDE_INTERIM void Calc_Integrated_Sets(int, int) {
    not_available("The refinement of integrated intensities");
}
MARLINDE_INTERIM void Calc_Integrated_Sets_Twin(int, int) {
    not_available("The refinement of integrated intensities");
}
MARLINDE_INTERIM void Calc_Integrated_Intensities(int, int) {
    not_available("The refinement of integrated intensities");
}
MARLINDE_INTERIM void Calc_Integrated_Intensities_Twin(int, int) {
    not_available("The refinement of integrated intensities");
}
MARLINDE_INTERIM void Simulate_Flipping_Ratios(int) {
    not_available("The simulation of flipping ratios");
}
MARLINDE_INTERIM void Simulate_Sxtal_Intensities(int) {
    not_available("The simulation of single-crystal intensities");
}
MARLINDE_INTERIM float RFactors_Integrated(int, int, int, int) {
    not_available("The refinement of integrated intensities");
}
MARLINDE_INTERIM float RFactors_Integrated_Sets(int, int, int, int) {
    not_available("The refinement of integrated intensities");
}

}  // namespace engine
