#pragma once
// "HKL Gen": the reflections of a trial cell and space group laid over the profile, in the
// current abscissa space, with a modeless dialog whose sliders change the cell while the marks
// follow. The space group, cell metrics and reflection list come from the library.

#include <array>
#include <string>
#include <vector>

#include "crystal/cell_core.h"

namespace tervisk {

struct HKLGen_Reflection {
    float Position = 0;  // abscissa in the current space
    float Height = 0;    // intensity of profile 1 there: the top of the mark
    std::string Label;   // " h k l"
};

struct HKLGen_State {
    bool HKLGen_Open = false;
    std::string HKLGen_SpaceGroup = "P b m n";
    std::string HKLGen_CrystalSys;
    std::array<float, 6> HKLGen_Cell{5.0f, 5.0f, 5.0f, 90.0f, 90.0f, 90.0f};
    std::array<float, 6> HKLGen_Cell0{5.0f, 5.0f, 5.0f, 90.0f, 90.0f, 90.0f};
    std::array<float, 6> HKLGen_Scale{200.0f, 200.0f, 200.0f, 200.0f, 200.0f, 200.0f};
    quarnel::Cell_Type HKLGen_Cell_Record;
    std::vector<HKLGen_Reflection> HKLGen_Refl;  // 0-based; Store().HKLGen_Count of them
    bool Running = false;                        // started, sliders live
};
HKLGen_State& HKLGen();

// Control numbers of the modeless dialog, per cell parameter a, b, c, alpha, beta, gamma.
struct HKLGen_Controls {
    int value, slider, fine, left_label, right_label;
};
const std::array<HKLGen_Controls, 6>& HKLGen_Dialog_Controls();
constexpr int HKLGen_Dialog = 156, HKLGen_Select_Dialog = 157;
constexpr int HKLGen_Start = 1437, HKLGen_Stop = 1438, HKLGen_Change = 1441;
// The sliders run from -Slider_Range to Slider_Range, so that a full swing matches the end
// labels: +-50 % (scale 200), +-1 % (lengths, Fine) and +-5 % (angles, Fine).
constexpr int HKLGen_Slider_Range = 100;

// The modal dialog 157: space group and, in the 2theta or TOF space, the wavelength or dtt1
// and dtt2 of profile 1.
void Select_HKLGen_SpaceGroup(bool& failed, std::string& message);
// Reads the cell from dialog 156 and generates the reflections of the plot window.
void Calc_HKLGen_Reflections(bool& failed, std::string& message);
// The generation itself, from the six values as typed (a, b, c, alpha, beta, gamma); the
// crystal system decides which of them are read.
void Generate_HKLGen_Reflections(const std::array<float, 6>& typed, bool& failed,
                                 std::string& message);
void Set_HKLGen_CrystalSystem();
void Put_HKLGen_Cell();
void Init_HKLGen_Dialog();
// One message of dialog 156: a button, or a changed control (a slider or a "Fine" box).
void ihand_dlghklgen_button(int button);
void ihand_dlghklgen_change(int control);

// The menu command "HKL Gen".
void HKLGen_Command();
// Closes the modeless dialog without its handlers (Reset).
void Unload_HKLGen_Dialog();

// The text of a reflection's indices: each index after one blank.
std::string HKLGen_Label(int h, int k, int l);

}  // namespace tervisk
