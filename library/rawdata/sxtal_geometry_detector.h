// The single-crystal geometry module (conventions in sxtal_geometry_core.h): area-detector
// pixels, their scattering angles (gamma, nu) and their scattering vectors.
//
// A pixel is addressed by column c (horizontal) and row r (vertical), numbered from 0; the
// centre is c0 = (n_columns - 1) / 2, r0 = (n_rows - 1) / 2. On the detector x = (c0 - c)
// pixel_width and z = (r0 - r) pixel_height (z = (r - r0) pixel_height for type 2). Type 1 is
// a cylinder with a horizontal axis (z an arc of radius R), type 2 flat and perpendicular to
// the beam at R, type 3 a cylinder with a vertical axis (x an arc of radius R + y_off).
#pragma once

#include <optional>

#include "numerics/array.h"
#include "rawdata/numor_records.h"

namespace quarnel {

struct Detector_Pixel_Geometry_Record {
    float x_off = 0.0f;
    float z_off = 0.0f;
    float distance = 0.0f;
    float y_off = 0.0f;
    float pixel_width = 0.0f;
    float pixel_height = 0.0f;
    int n_columns = 0;
    int n_rows = 0;
    int detector_type = 0;
};

inline Detector_Pixel_Geometry_Record Detector_Pixel_Geometry;

// A flat time-of-flight detector; its pixel coordinates are signed, from its centre. No routine
// fills it: its user does.
struct Tof_Detector_Geometry_Record {
    float flight_path = 0.0f;
    float distance = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    float x_off = 0.0f;
    float y_off = 0.0f;
    float z_off = 0.0f;
    float time_offset = 0.0f;
    float time_factor = 0.0f;
    int n_columns = 0;
    int n_rows = 0;
};

inline Tof_Detector_Geometry_Record Tof_Detector_Geometry;

// With all six values the record takes them (offsets 0); otherwise it is filled from the
// current instrument (dist_det, cathode_gap, anode_gap, horiz_pixels, vert_pixels, ipsd,
// det_offsets).
void Set_Detector_Geometry(std::optional<float> distance = {},
                           std::optional<float> pixel_width = {},
                           std::optional<float> pixel_height = {},
                           std::optional<int> n_columns = {}, std::optional<int> n_rows = {},
                           std::optional<int> detector_type = {});

// Direction 0 or more: pixel (c, r) to x, z, gamma = gamma0 + the pixel's gamma, and nu.
// Negative: (gamma, nu) to x, z, c, r; code -1 when the pixel is not strictly inside the
// detector (the first and last row and column count as outside).
void Convert_Pixel_Angles(int direction, float gamma0, float& gamma, float& nu, float& x, float& z,
                          float& c, float& r, int& code);
// The type-1 formulas whatever the type; gamma holds the arm angle on entry (direction 0 or
// more); direction negative gives the pixel of the column where X = 0.
void Convert_Pixel_Angles_Central(int direction, float& gamma, float& nu, float& c, float& r,
                                  int& code);

// The scattering vector in the phi-axis frame of pixel (row r, column c) of frame f, with the
// frame's angles by the numor's scan type ("omega", "phi", "q-scan"; any other the numor's own)
// and the current wavelength. A frame or detector type the numor and record cannot serve
// gives the zero vector and, when asked for, code -1.
void Get_Pixel_Z1(int r, int c, int frame, const Sxtal_Numor_Record& numor, Vec3& z1,
                  int* code = nullptr);

// Normal beam (chi = phi = 0): z1 = Omega(omega)^T z4(gamma, nu).
void Get_Z1_From_Angles(float wave, float gamma, float omega, float nu, Vec3& z1);

// Direction 0 or more: pixel (c, r) and time to x, z, gamma, nu and wavelength; negative:
// wavelength, gamma, nu to x, z, c, r and time. Code -1 outside the detector.
void Convert_Tof_Pixel_Angles(int direction, float gamma0, float& wave, float& nu, float& gamma,
                              float& x, float& z, float& c, float& time, float& r, int& code);

}  // namespace quarnel
