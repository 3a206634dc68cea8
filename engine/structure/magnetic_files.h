#pragma once
// The end-of-run files of a phase's structure factors: the magnetic structure-factor file
// (job code + "_ph" + phase + ".mstf": per reflection the magnetic structure-factor vector and
// the magnetic interaction vector, written for pattern 1 when the phase carries SAVE_MAG_STRF)
// and the phase reflection list (option 10 of the run files, unit 16: merged reflections with
// observed and calculated squared structure factors and their RF2 agreement factor).

namespace engine {

// The reflection code's indices, phase and wavelength number (1 or 2).
struct Reflection_Code {
    int h = 0, k = 0, l = 0;
    int phase = 0;
    int wavelength = 0;
};
Reflection_Code Decode_Reflection_Code(int code);

void Write_Magnetic_SF_File(int ipat, int nref, int iph);

}  // namespace engine
