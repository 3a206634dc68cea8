#pragma once
// Which constant-wavelength profile shapes an energy-dispersive pattern can take: the set-up
// refuses the others before the cycles, and the energy-dispersive peak parameters stop on them
// with the same words.

#include <string>

namespace engine {

// Profile codes of the constant-wavelength shapes that an energy-dispersive pattern cannot take:
// code 4 places its side peaks at S_L tan(theta) and weighs one by D_L tan(theta), code 12 is
// the axial divergence of a diffractometer scanning 2theta; with a fixed detector angle and a
// spectrum of energies neither has a counterpart.
inline bool Energy_Profile_Code_Refused(int code) {
    return code == 4 || code == 12;
}
// The message that refuses profile code `code` of phase `phase` in pattern `pat`.
inline std::string Energy_Profile_Refusal(int code, int phase, int pat) {
    return " The profile function " + std::to_string(code) + " of phase " +
           std::to_string(phase) + " cannot describe the energy-dispersive pattern " +
           std::to_string(pat) + ": its shape follows the 2theta geometry of a fixed wavelength";
}

}  // namespace engine
