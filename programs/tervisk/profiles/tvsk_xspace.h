#pragma once
// The abscissa spaces: the common space of the loaded profiles, the admission of a new
// profile into it, the axis titles, the conversions between 2theta, TOF, d, Q and s, and the
// wavelength and dtt grids.

#include <string>

#include "profiles/tvsk_store.h"

namespace tervisk {

struct XSpace_State {
    std::string xspace = "----";
    std::string XAxis_Title;
    std::string YAxis_Title;
    bool MixedScatVar = false;
};
XSpace_State& XSpace();

// Returns true when the profile is refused, with the reason in `message`.
bool Check_XSpace_Compatibility(Diffraction_Pattern& profile, Profile_Extras& extras,
                                std::string& message);
void Set_Axis_Titles(const std::string& name, bool prf_marker = false);
// Returns true when refused, with the reason in `message`.
bool Convert_XSpace(const std::string& target, std::string& message);

// Single-profile converters.
void Convert_2theta_To_D(Diffraction_Pattern& p, Profile_Extras& e);
void Convert_TOF_To_D(Diffraction_Pattern& p, Profile_Extras& e);
void Convert_D_To_2theta(Diffraction_Pattern& p, Profile_Extras& e);
void Convert_D_To_TOF(Diffraction_Pattern& p, Profile_Extras& e);
void Convert_D_To_Q(Diffraction_Pattern& p, Profile_Extras& e);
inline void Convert_Q_To_D(Diffraction_Pattern& p, Profile_Extras& e) { Convert_D_To_Q(p, e); }
void Convert_D_To_S(Diffraction_Pattern& p, Profile_Extras& e);
inline void Convert_S_To_D(Diffraction_Pattern& p, Profile_Extras& e) { Convert_D_To_S(p, e); }
void Convert_S_To_Q(Diffraction_Pattern& p, Profile_Extras& e);
void Convert_Q_To_S(Diffraction_Pattern& p, Profile_Extras& e);
void Reverse_Profile_Points(Diffraction_Pattern& p);
// d of a time of flight T: the root of dtt2 d^2 + dtt1 d = T.
float TOF_To_D(float t, float dtt1, float dtt2);

// The grids; they return true when the user left with Cancel.
bool Change_Wavelength();
bool Change_Dtt1Dtt2();

}  // namespace tervisk
