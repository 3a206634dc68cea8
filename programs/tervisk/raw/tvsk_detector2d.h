#pragma once
// The area-detector side of the workbench without its window: the numors of a single-crystal
// area-detector instrument read from a data directory, the detector image of one frame or of
// the sum of a numor's frames, its intensity scale and title, and the levels of the custom
// contour fill. The window shows what these leave in the module data.

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "numerics/array.h"
#include "rawdata/numor_records.h"

namespace tervisk {

using quarnel::Array;

struct Detector2D_State {
    std::string Detector_Instrument;  // 12 characters
    int Detector_Nx = 0, Detector_Ny = 0;
    int Image_Points = 0;
    std::array<float, 4> Image_Extent{};  // x first, x last, y first, y last
    Array<float, 2> Image_Data;           // (column, row)
    Array<float, 1> Image_X_Axis, Image_Y_Axis;
    std::string Detector_Data_Directory;
    quarnel::Sxtal_Numor_List Detector_Numors;
    int Detector_Numor_Count = 0;
    int Read_First_Numor = 0, Read_Last_Numor = 0;
    bool Numors_Read = false;
    int Current_Numor = 0;
    int Current_Numor_Number = 0;
    int Current_Frame = 0;
    int View_Frame_Count = 0;
    bool Projection_View = false;
    int Intensity_Scale = 0;  // 0 linear, 1 logarithmic, 2 square root
    std::string Detector_Plot_Title;
    bool Image_Shown = false;
    bool User_UB_Given = false;
    std::array<std::array<float, 3>, 3> User_UB{};  // User_UB[i][j]: row i + 1, column j + 1
    // The directory listing: names and their numbers (-1 when a name is not an integer).
    std::vector<std::string> Directory_Files;
    std::vector<int> Directory_Numbers;
};
Detector2D_State& Detector2D();

// Count of pixel (column i, row j), both from 1, of frame f: rows of Detector_Nx pixels, as
// the numor readers fill a frame.
float Pixel_Count(const quarnel::Sxtal_Numor_Record& numor, int i, int j, int f);

// Sizes the image for the instrument's Detector_Nx by Detector_Ny pixels.
void Setup_Detector_Image();
// Lists the data directory: its files in name order; the smallest and largest numor.
void Scan_Numor_Directory(const std::string& directory, int& smallest, int& largest);
// Reads the listed numors of first..last into Detector_Numors; false when nothing is shown
// (a message has then been given). `progress` hears the count of files read so far.
// A numor of the powder instrument P6V, whose area detector the window shows frame by frame:
// the powder reader's record carried over into a single-crystal one without a UB matrix.
void Load_P6V_Numor(const std::string& file, quarnel::Sxtal_Numor_Record& record);
bool Read_Detector_Numors(int first, int last, const std::function<void(int)>& progress = {});
void Find_Numor_Index(int numor, int& index);
// The frame of the largest count of the numor (the first one in frame order).
int Frame_Of_Maximum(const quarnel::Sxtal_Numor_Record& numor);

void Apply_Intensity_Scale(Array<float, 2>& image, int scale);
// The pixel view's image of the current numor: one frame or the sum of all, scaled, and its
// title.
void Fill_Detector_Image();

// The orientation (the user's UB when given, else the numor's) and the detector geometry of the
// instrument made current for the numor's pixels.
void Set_Numor_Geometry(const quarnel::Sxtal_Numor_Record& numor);
// (h, k, l) of pixel (column i, row j), both from 1, of frame f under the current geometry.
// The raw-data module numbers pixels from 0, so they are passed one less.
std::array<float, 3> Pixel_HKL(const quarnel::Sxtal_Numor_Record& numor, int i, int j, int f);

// The omega scan: the counts of frames 1..n of the numor (row 3 of its frame values) on the
// intensity scale (1 logarithmic, 2 square root, else linear); empty for n < 1.
std::vector<float> Omega_Scan(const quarnel::Sxtal_Numor_Record& numor, int n, int scale);
// The cross section: 50 points evenly spaced from (x0, y0) to (x1, y1), both ends included, in
// `points`, and the image interpolated bilinearly at each. A point lands on its own pixel's
// value where it lies on one.
std::vector<float> Line_Cross_Section(float x0, float y0, float x1, float y1,
                                      Array<float, 2>& points);

// The three rows of a UB matrix typed or pasted as text (rows split at the first and the last
// line end, three numbers each, blanks or commas between, each read whole): each row typed
// replaces that row of User_UB, an empty one keeps it, and the matrix counts as given once the
// third is read. False (with the message shown, naming the row and what it holds, and User_UB
// as it was) when a row holds anything but three numbers or the third is empty.
bool Read_User_UB_Text(const std::string& text);
// The rows of a UB matrix as the dialog shows them: 3F10.6 each, on lines of their own.
std::string UB_Text(const std::array<std::array<float, 3>, 3>& ub);

// The custom fill: levels and granularity brought into their bounds, the levels from zmin up
// to zmax and the labels of the key.
struct Custom_Contour {
    int levels = 0;
    int granularity = 0;
    std::vector<float> values;
    std::vector<std::string> labels;
};
Custom_Contour Custom_Contour_Levels(float zmin, float zmax, int levels, int granularity);

}  // namespace tervisk
