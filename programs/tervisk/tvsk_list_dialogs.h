#pragma once
// The dialogs that act on the list of loaded profiles as a whole: delete, sort, normalize to
// one monitor, the plotted window, which profiles are shown, and the spectral-line wavelengths.
// The list operations beneath them work without a window.

#include <string>
#include <vector>

namespace tervisk {

// Removes the profiles marked (marked[i] for profile i, 1-based); the others keep their order.
// Every profile marked empties the list and sets the graph mode "none".
void Delete_Marked_Profiles(const std::vector<bool>& marked);
// Reorders the list by key(i) of profile i (1-based), order 1 ascending, 2 descending; equal
// keys keep their order.
void Sort_Profiles(std::vector<float> key, int order);
// Exchanges profiles i and j with their companion records.
void Swap_Profiles(int i, int j);
// The checks of the normalization: false with the message when refused.
bool Check_Normalization(std::string& message);
// The average monitor, at least 1.
float Average_Monitor();
// Multiplies every profile's intensities by m / its monitor (the average when m is below 1).
void Normalize_To_Monitor(float m);
// The row of the tube table whose K-alpha1 lies within 0.01 of lambda (above 0.05), from 1;
// 0 for "User define".
int Preselected_Anode(float lambda);

void Delete_Profiles_Dialog();
void Sort_Profiles_Dialog();
// The keys the last "Apply" of the sorting dialog took, by row from 1 (0 unused).
const std::vector<float>& Last_Sort_Keys();
void Normalize_Profiles_Monitor(bool& failed, std::string& message);
void Focus_Profile_Dialog(bool& failed, std::string& message);
void ShowProfile_Config();
void Spectral_Lines_Settings();

}  // namespace tervisk
