/*
 * Builds the text names of a pattern's global parameters from a slot number and a pattern number.
 * Get_Pattern_Param_Name picks a stem by the pattern's Uni value and the slot, joins it to the
 * pattern number and hands the text to Write_Name, which fits it to the caller's length. The
 * format is left in the shared Pattern_Number_Format, which each call overwrites.
 */
#include <string>

#include "engine/setup/param_names.h"
#include "engine/setup/param_names_text.h"
#include "engine/storage/data_model.h"
#include "numerics/runtime_format.h"

namespace engine {

using namespace param_names;

void Set_Number_Pattern_Format(int number, int pattern, std::string& format) {
    // Number 12 in pattern 3 gives "(a,i2,a,i1)"; three digits is the widest number provided for.
    const int width = number < 10 ? 1 : number < 100 ? 2 : 3;
    format = "(a,i" + std::to_string(width) + ",a,i" + std::to_string(pattern <= 9 ? 1 : 2) + ")";
}

namespace {

// Stem, coefficient number, "_pat" and pattern, written with the format of the pair.
std::string Numbered_Name(std::string_view stem, int number, int pattern) {
    Set_Number_Pattern_Format(number, pattern, Pattern_Number_Format);
    return quarnel::runtime::Format_Text(Pattern_Number_Format, stem, number, "_pat", pattern);
}

std::string_view Fixed_Slot_Stem(int slot, bool constant_wavelength) {
    static constexpr std::string_view common[] = {
        "Zero",   "SyCos",  "SySin",   "Ztherm",  "Dtt1t",    "Dtt2t",     "Xcross",
        "Wcross", "Lambda", "P0_mabs", "Cp_mabs", "Tau_mabs", "Lambda_rat"};
    if (!constant_wavelength) {
        if (slot == 2) return "Dtt1";
        if (slot == 3) return "Dtt2";
        if (slot == 9) return "TOF_2Theta";
    }
    // Slots count from 1, so the caller must keep slot within 1 to 13.
    return common[slot - 1];
}

}  // namespace

void Get_Pattern_Param_Name(int slot, int pattern, std::string& name, int length) {
    name.clear();
    Pattern_Number_Format = pattern <= 9 ? "(a,i1)" : "(a,i2)";
    const int uni = pattern >= 1 && pattern <= NPATT ? Pattern_Block.Uni(pattern) : 0;
    std::string text;
    if (uni == 10) {
        if (slot < 1) return;
        if (slot <= 12)
            text = Numbered_Name("Laue_DEff_", slot, pattern);
        else if (slot <= 40)
            text = Numbered_Name("Laue_Abs_", slot - 12, pattern);
        else
            text = Numbered_Name("Laue_flux_", slot - 40, pattern);
    } else if (slot >= 14) {
        // Coefficients count from 0: slot 14 is Bck_0 and slot 17 is Bck_3, which the parser turns
        // back into 14 + 3.
        text = Numbered_Name("Bck_", slot - 14, pattern);
    } else {
        const std::string_view stem = slot < 1 ? "GLB_unknown" : Fixed_Slot_Stem(slot, uni == 0);
        text = quarnel::runtime::Format_Text(Pattern_Number_Format, std::string(stem) + "_pat",
                                             pattern);
    }
    Write_Name(name, length, text);
}

}  // namespace engine
