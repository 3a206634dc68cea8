#pragma once
// The tables the calculation modes share: the selected peaks, the background points and the
// profile-fitting job, 300 entries each.

#include <array>
#include <string>

namespace tervisk {

constexpr int Max_Table_Entries = 300;

struct Selected_Peak {
    float Peak_Position = 0, Peak_Intensity = 0, Peak_Background = 0;
};

struct Background_Point {
    float Position = 0, Value = 0;
};

struct Fit_Peak_Record {
    std::string Label;
    float Position = 0, Intensity = 0;
    bool Pointed = false;
    float Alpha_Shift = 0, Beta_Shift = 0, Width_Shift = 0, Eta_Shift = 0;
    // The whole width a fit formed the stored height with (0: the height came from elsewhere
    // and turns into an intensity with the width shift).
    float Fitted_FWHM = 0;
    bool Width_Marked = false;
    int Active = 0;
    std::array<int, 7> Flags{};  // 1..6
};

struct Fitting_Tables {
    std::array<Selected_Peak, Max_Table_Entries + 1> Selected_Peaks{};  // 1..300
    std::array<Background_Point, Max_Table_Entries + 1> Background_Points{};
    int N_Fit_Peaks = 0;
    std::array<Fit_Peak_Record, Max_Table_Entries + 1> Fit_Peaks{};
    int Fit_Cycles = 0;
    float Fit_Range_Low_X = 0, Fit_Range_Low_Y = 0, Fit_Range_High_X = 0, Fit_Range_High_Y = 0;
    bool Fit_Range_Low_Set = false, Fit_Range_High_Set = false;
    std::array<float, 7> Fit_Global_Params{};  // 1..6
    std::array<int, 7> Fit_Global_Flags{};
    std::array<float, 3> Fit_Asym_Params{};  // 1..2
    std::array<int, 3> Fit_Asym_Flags{};
    float Fit_Dtt1 = 0;
    std::array<float, 3> Fit_Lambda{};  // 1..2
    float Fit_Ka_Ratio = 0;
    int Fit_Ka_Ratio_Flag = 0;
    bool Fit_Peaks_Prepared = false;
    bool Fit_Result_Available = false;
};
Fitting_Tables& Fitting();

// The fitting job back to its starting values; the selected peaks, background points,
// wavelengths and intensity ratio stay.
void Clear_Fitting_Data();

}  // namespace tervisk
