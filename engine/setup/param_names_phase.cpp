#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/setup/param_names.h"
#include "engine/setup/param_names_text.h"
#include "engine/storage/data_model.h"
#include "numerics/fixed_text.h"
#include "numerics/strings_core.h"

namespace engine {

using namespace param_names;

namespace {

// The conditions that choose the stem of a slot: how the phase is seen in the pattern.
struct Phase_In_Pattern {
    bool integrated = false;  // its slots hold scale factors and extinction
    bool domains = false;     // N_Domains not 0
    int uni = 0;
    int npr = 0;
    int nsp_ref = 0;
    int furth = 0;
    int last_slot = 97;
    int mods = 0;
    int reflections_before = 0;  // special reflections of the earlier phases in the pattern
};

Phase_In_Pattern Conditions(int phase, int pattern) {
    Phase_In_Pattern c;
    if (phase < 1 || phase > NPHT || pattern < 1 || pattern > NPATT) return c;
    // The slots hold what the control-file reader put there: scale factors and extinction for
    // every phase it reads in that form, Irf -4 and the jobs of Cry 4 too.
    c.integrated = std::abs(Pattern_Block.Irf(phase, pattern)) == 4 || Run_Controls.Cry == 4;
    c.domains = Phase_Flags.N_Domains(phase) != 0;
    c.uni = Pattern_Block.Uni(pattern);
    c.npr = Pattern_Block.Phase_Npr(phase, pattern);
    c.nsp_ref = Pattern_Block.Nsp_Ref(phase, pattern);
    c.furth = Phase_Flags.Furth(phase);
    c.last_slot = Phase_Flags.Last_Phase_Slot(phase);
    c.mods = Phase_Flags.ModS(phase);
    for (int q = 1; q < phase; ++q)
        c.reflections_before += std::max(Pattern_Block.Nsp_Ref(q, pattern), 0);
    return c;
}

std::string Numbered(std::string_view stem, int k) {
    return std::string(stem) + Plain_Number(k);
}

// Slots 1 to 40 of a phase observed through integrated intensities: scale factors, or domain
// fractions when the phase has domains, and extinction parameters.
std::string Integrated_Stem(int slot, bool domains) {
    if (slot >= 13 && slot <= 19) return Numbered("Ext", slot - 12);
    if (slot == 39) return "Chir_frac";
    int k = 0;  // the scale factor the slot holds
    if (slot >= 1 && slot <= 5) {
        k = slot;
    } else if (slot == 12) {
        k = 6;
    } else if (slot >= 20 && slot <= 34) {
        k = slot - 13;
    } else if (slot >= 36 && slot <= 38) {
        k = slot - 14;
    } else {
        return "Shift3";  // slot 40: only the peak-shift record gives it a code
    }
    if (!domains) return Numbered("Scale", k);
    return k == 1 ? "Scale" : Numbered("Dom_x", k - 1);
}

// The stem of slot 17 of a pattern that is not time of flight: the mixing of the pseudo-Voigt
// shapes, the exponent of the Pearson VII; for the profiles that do not use the slot, whose code
// the reader keeps, the control file's own name of its column.
std::string_view Shape_Stem(int npr) {
    switch (npr) {
        case 4:
        case 5:
        case 11:
        case 12:
            return "EtaPV";
        case 6:
            return "MPears";
        default:
            return "Shape1";
    }
}

// The stems of slots 1 to 40, which depend on how the phase is observed in the pattern. The
// widths and shapes of energy-dispersive (and any other) patterns take the names of those of
// constant wavelength: a refined parameter is named whatever its kind of data.
std::string Low_Slot_Stem(int slot, const Phase_In_Pattern& c) {
    if (slot >= 6 && slot <= 11) {
        static constexpr std::string_view cell[] = {"Cell_A", "Cell_B", "Cell_C",
                                                    "Cell_D", "Cell_E", "Cell_F"};
        return std::string(cell[slot - 6]);
    }
    if (slot == 35) return c.uni == 1 ? "Beta0" : c.integrated ? "x-Lamb1_2" : "Asym2";
    if (c.integrated) return Integrated_Stem(slot, c.domains);
    if (slot >= 20 && slot <= 32) return Numbered("Strain", slot - 17);
    const bool tof = c.uni == 1;
    const bool split = c.npr == 11;
    switch (slot) {
        case 1:
            return "Scale";
        case 2:
            return "Bover";
        case 3:
            return tof ? "Sig-2" : split ? "U-left" : "U-Cagl";
        case 4:
            return tof ? "Sig-1" : split ? "V-left" : "V-Cagl";
        case 5:
            return tof ? "Sig-0" : split ? "W-left" : "W-Cagl";
        case 12:
            return "Or1";
        case 13:
            return "Or2";
        case 14:
            return tof ? "Alpha0" : "Asym1";
        case 15:
            return tof ? "XTOF" : split ? "X-left" : "X-tan";
        case 16:
            return tof ? "YTOF" : split ? "Y-left" : "Y-cos";
        case 17:
            return tof ? "ExtTOF" : std::string(Shape_Stem(c.npr));
        case 18:
            return "Strain1";
        case 19:
            return "Strain2";
        case 33:
            return "LorStr";
        case 34:
            return tof ? "Z1" : "G-Size";
        case 36:
            return tof ? "Alpha1" : "Asym3";
        case 37:
            return tof ? "Beta1" : "Asym4";
        case 38:
            return "Shift1";
        case 39:
            return "Shift2";
        default:  // 40
            return "Shift3";
    }
}

// The stems of slots 41 to 97, which depend on the kind of pattern only.
std::string High_Slot_Stem(int slot, const Phase_In_Pattern& c) {
    const bool tof = c.uni == 1;
    const bool axial = c.npr == 7 || c.npr == 12;
    if (slot >= 52 && slot <= 59) return Numbered("Size", slot - 50);
    if (slot >= 64 && slot <= 84) {
        if (std::abs(c.mods) < 100) return Numbered("Shf", slot - 63);
        return slot <= 69 ? Numbered("D2_Shf", slot - 63) : Numbered("D4_Shf", slot - 69);
    }
    if (slot >= 85 && slot <= 94)
        return slot % 2 == 1 ? Numbered("PO_MDol_", (slot - 83) / 2)
                             : Numbered("PO_Frac_", (slot - 84) / 2);
    switch (slot) {
        case 41:
            return tof ? "TOF_Abs1" : axial ? "SL_asym" : "Shp1";
        case 42:
            return tof ? "TOF_Abs2" : axial ? "DL_asym" : "Shp2";
        case 43:
            return "U-Lam2";
        case 44:
            return "V-Lam2";
        case 45:
            return "W-Lam2";
        case 46:
            return tof ? "Gam-2" : "U-Rght";
        case 47:
            return tof ? "Gam-1" : "V-Rght";
        case 48:
            return tof ? "Gam-0" : "W-Rght";
        case 49:
            return tof ? "LStr" : "EtaRght0";
        case 50:
            return tof ? "LSiz" : "X-Rght";
        case 51:
            return tof ? "Z0" : "L-Size";
        case 60:
            return "Alph0t";
        case 61:
            return "Beta0t";
        case 62:
            return "Alph1t";
        case 63:
            return "Beta1t";
        case 95:
            return "phZero";
        case 96:
            return "phSyCos";
        default:  // 97
            return "phSySin";
    }
}

}  // namespace

void Get_Phase_Param_Name(int phase, int slot, int pattern, std::string& name, int length) {
    name.clear();
    Param_Name_Suffix =
        quarnel::Remove_Blanks("_ph" + Number_Text(phase, 3) + "_pat" + Number_Text(pattern, 3));
    const Phase_In_Pattern c = Conditions(phase, pattern);
    if (slot < 1) {
        Write_Name(name, length, "PAR_unknown" + Param_Name_Suffix);
        return;
    }
    if (slot <= 97) {
        const std::string stem = slot <= 40 ? Low_Slot_Stem(slot, c) : High_Slot_Stem(slot, c);
        if (!stem.empty()) Write_Name(name, length, stem + Param_Name_Suffix);
        return;
    }
    if (c.furth > 0 && slot <= c.last_slot && slot <= MPAR) {
        // Further names are joined to the suffix and cut, without the marker.
        const std::string joined =
            std::string(quarnel::Trimmed(Phase_Flags.Phase_Param_Names(phase, slot))) +
            Param_Name_Suffix;
        name = quarnel::Fixed_Text(joined, static_cast<std::size_t>(std::max(length, 0)));
        return;
    }
    // The special reflections of a phase follow those of the earlier phases in the pattern, as
    // the profile-record reader stores them.
    const int i = slot - c.last_slot - 5 * c.reflections_before;
    if (c.nsp_ref > 0 && i > 0) {
        static constexpr std::string_view stems[] = {"DHG2_ref", "DHLo_ref", "Shft_ref", "DUS1_ref",
                                                     "DYG2_ref"};
        const int g = (i - 1) / 5 + 1;
        const int m = i - 5 * (g - 1);
        Write_Name(name, length, Numbered(stems[m - 1], g) + Param_Name_Suffix);
    }
}

}  // namespace engine
