#pragma once
// The blocks of the profile report that describe a phase's microstructure and the overall
// parameters of integrated intensities, shared by its sources.

#include <string_view>

#include "engine/io/listing_fields.h"
#include "engine/reports/profile_report.h"

namespace engine {

// One phase in one pattern being reported: the value V, slot shift D and standard deviation S
// of each slot.
struct Profile_Context {
    int pattern = 1, phase = 1;
    bool listing = false, final = false;
    const Profile_Slot_Results* results = nullptr;

    float V(int s) const;
    float D(int s) const;
    // The standard deviation of slot s, as the writers take it (not known when negative).
    Deviation S(int s) const;
    bool rpa() const;
};

// Scale factors of an integrated-intensity phase without domains, then its extinction
// parameters: the listing (step A1, A2) or the summary (B1, B2).
void Write_Scale_Factor_Lines(const Profile_Context& c, bool summary, bool with_scales);
// U, V, W of the second wavelength and the further shape or absorption parameters of a profile
// phase: the listing (A3, A4) or the summary (B3, B4).
void Write_Shape_Lines(const Profile_Context& c, bool summary);
// Phase-dependent shifts, multi-axial preferred orientation, additional shifts and strain, size,
// the strain families, the Lorentzian strain mixing, generalized size and special reflections.
void Write_Microstructure_Lines(const Profile_Context& c);

// The multi-axial preferred-orientation check of the pattern and its lines.
void Check_Multiaxial_Orientation(const Profile_Context& c);

// The D2/D4 shift coefficients of the phase's Laue class in the listing.
void Write_Laue_Shift_Lines(const Profile_Context& c, int mods);
// The S_HKL strain coefficients of the phase's Laue class, with their records.
void Write_Laue_Strain_Lines(const Profile_Context& c, int model);

}  // namespace engine
