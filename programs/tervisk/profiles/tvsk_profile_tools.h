#pragma once
// The point-by-point tools of the Calculations menu, without their dialogs: smoothing (the
// five-point filter and the Fourier kernel), sums, averages and differences of profiles, the
// efficiency file and its correction, and the per-profile shifts and multipliers.
//
// Profiles are the store's entries 1..nperfiles. `sigma` holds variances; a profile whose
// variances the openers released (or never had) has none, and the tools then leave them absent
// rather than read them. Refusals leave every profile as it was.

#include <string>
#include <string_view>
#include <vector>

#include "profiles/tvsk_store.h"

namespace tervisk {

// The file both writers of efficiencies create in the working directory.
constexpr std::string_view Efficiency_File_Name = "tervisk-2006.eff";

// --- Smoothing

// Five-point quadratic smoothing in place of n values `stride` elements apart; the first two
// and the last two values stay, and fewer than five values stay as they are.
void Smooth_SavGol5(float* y, int n, std::ptrdiff_t stride = 1);
inline void Smooth_SavGol5(Array<float, 1>& y) {
    if (y.allocated()) Smooth_SavGol5(y.data(), y.extent());
}

// The length of the real transform of the Fourier kernel: the smallest power of two not below
// n + w, so that at least w zero points follow the data.
int Fourier_Transform_Length(int n, float w);
// Low-pass filter of y(1..n) in place with a window of w points: frequency j of the transform
// of length L keeps the weight max(0, 1 - (w j / (2 L))^2). The end values copy their
// neighbours; fewer than three points stay as they are.
void Fourier_Smooth_Kernel(Array<float, 1>& y, int n, float w);

struct Smoothing_Request {
    bool all_profiles = false;    // otherwise the first profile
    bool new_profile = true;      // first profile only: smooth a copy appended to the list
    bool efficiency_file = false;  // Fourier, new profile only: raw over smoothed
    float window = 5.0f;          // Fourier window in points, 1 to 250
};

// The two commands on "OK" of their dialog; errors go to the error box.
void Run_Polynomial_Smoothing(const Smoothing_Request& request);
void Run_Fourier_Smoothing(const Smoothing_Request& request);

// True when the first ten characters of a kind, trailing blanks ignored, equal `name`.
bool Kind_Is(const Profile_Extras& e, std::string_view name);

// --- Arithmetic. Each returns true (failed) with the reason in message, or appends the new
// profile and returns false. Rows of kind PRF or MONO never take part.

// Mode 0 the sum, any other mode the average of the selected profiles, in list order.
bool Sum_Profile_List(const std::vector<int>& selected, int mode, std::string& message);
// Profile a minus profile b.
bool Subtract_Profile_Pair(int a, int b, std::string& message);
// The entry of profile i in the difference lists.
std::string Difference_List_Entry(int i);

// --- Efficiency file and corrections

// Reads at most n entries of an efficiency file into shift(1..n) (0 where not read) and
// eff(1..n) (1 where not read), each number read whole (the reading ends quietly at a word that
// does not begin as a number, or at the file's end); returns false with the message when the
// file cannot be opened or a number is written wrong (naming the word, the line and the file),
// the arrays then 0 and 1 throughout.
bool Read_Efficiency_File(const std::string& path, int n, std::vector<float>& shift,
                          std::vector<float>& eff, std::string& message);
// Shifts and divides every loaded profile by the file's values, point by point. Returns true
// (failed) with the message; false when done.
bool Apply_Efficiency_File(const std::string& path, std::string& message);

// The shifts and multipliers applied so far to each profile number, for the program's life.
struct Applied_Corrections {
    std::vector<float> shift = std::vector<float>(Max_Profiles + 1, 0.0f);       // (1..2000)
    std::vector<float> multiplier = std::vector<float>(Max_Profiles + 1, 1.0f);  // (1..2000)
};
Applied_Corrections& Applied();

// One row of the multiply-shift grid: row i is profile i.
struct Multiply_Shift_Row {
    bool ticked = false;
    float shift = 0.0f;
    float multiplier = 1.0f;
};
// "Apply": returns true (failed) with "ERROR: No profile selected to multiply" when no row is
// ticked; otherwise changes the ticked profiles and returns false.
bool Apply_Multiply_Shift(const std::vector<Multiply_Shift_Row>& rows, std::string& message);
// "Set Y-Multipliers to normalize maxima": target / ymax of each profile (1 where ymax is 0).
void Normalize_Multipliers(std::vector<Multiply_Shift_Row>& rows, float target);
// "Save Shifts/Mult": the efficiency file of profiles 1..rows; false with the message when the
// file cannot be written.
bool Save_Shifts_Multipliers(int rows, std::string& message);

// --- Copies

// "Copy profile": profile 1 and its record appended to the list, titled "Copy of " and profile
// 1's file name, of file name "<copy>" and kind "COPY". False, after the message, when there is
// no profile or the list is full.
bool Copy_First_Profile();

}  // namespace tervisk
