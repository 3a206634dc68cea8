/*
 * Integrates diffracted intensity along l for successive rows of a reciprocal plane and turns the
 * result into a square 16-bit image on disk. Make_SADP settles the output name, runs GETSAD, and
 * runs WRTSAD if that succeeded. GETSAD leaves its result in Powder_Spectrum, Sadp_Row_Length and
 * Sadp_Scale and hands back an adjusted l_upper and last_row, so WRTSAD has to follow with those
 * same values before the spectrum is refilled. Reciprocal_Metric and Stacking_Core_Data must be
 * filled beforehand.
 */
#include "stacking_sadp.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "frontend/file_names.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "stacking_core.h"
#include "stacking_intensity.h"
#include "stacking_setup.h"

namespace layrex {

namespace rt = quarnel::runtime;

namespace {

// Squared reciprocal distance covered when i grows by one in Row_Indices. Plane 3 steps by (1, 1),
// hence + ab; plane 4 steps by (1, -1), hence - ab. An unknown plane gives 0, which GETSAD rejects
// before dividing by it.
double Plane_Metric(int plane) {
    const auto& R = Reciprocal_Metric;
    switch (plane) {
        case 1:
            return R.aa;
        case 2:
            return R.bb;
        case 3:
            return R.aa + R.bb + R.ab;
        case 4:
            return R.aa + R.bb - R.ab;
        default:
            return 0.0;
    }
}

// Must stay in step with Plane_Metric: i = 2 gives (2, 0), (0, 2), (2, 2) and (2, -2) for planes 1
// to 4.
void Row_Indices(int plane, int i, int& h, int& k) {
    h = plane == 2 ? 0 : i;
    k = plane == 1 ? 0 : plane == 2 ? i : plane == 3 ? i : -i;
}

// Adding 1 keeps empty pixels at 0; values of -1 or less, which have no logarithm, become 0 too.
double Log_Value(double v) {
    return 1.0 + v > 0.0 ? std::log(1.0 + v) : 0.0;
}

}  // namespace

void Make_Output_Filename(std::string_view input_name, std::string& output_name,
                          std::string_view extension, bool& ok, std::optional<bool> replace) {
    ok = false;
    // The base is the input without the extension of the file's own name.
    const std::string base =
        quarnel::frontend::Without_Extension(std::string(quarnel::Trimmed(input_name)));
    const std::string ext(quarnel::Trimmed(extension));
    if (replace.value_or(false)) {
        output_name = base + ext;
        ok = true;
        return;
    }
    for (int n = 1; n <= 1000; ++n) {
        const std::string name = n < 1000 ? base + std::to_string(n) + ext : ext;
        std::error_code error;
        // A name whose existence cannot be determined counts as taken.
        if (std::filesystem::exists(name, error) || error) continue;
        output_name = name;
        ok = true;
        return;
    }
    Write_Console(" => No free output file name is left for '" + base + ext +
                  "': every numbered name exists.");
}

// This body clears ok on failure but does not set it, so it should come in true. l_upper is
// changed in place.
void GETSAD(Streak_Integrator integrate, int i_plane, double& l_upper, int& last_row,
            std::string_view input_name, bool& ok) {
    const auto& M = Stacking_Core_Data;
    const auto& R = Reciprocal_Metric;
    const double Qmax2 = 4.0 / (M.lambda1 * M.lambda1);
    const double q2 = R.cc * l_upper * l_upper;
    if (!(q2 > 0.0)) {
        Write_Console(" ERROR: Illegal value in GETSAD: 1/d**2 = " +
                      rt::Format_Text("(g12.5)", q2));
        ok = false;
        return;
    }
    // As 1/d = 2 sin(theta) / lambda, nothing diffracts beyond 2 / lambda. With lambda1 = 1.5 and
    // cc = 0.01 the largest l is 2 / (1.5 * 0.1) = 13.33.
    if (q2 > Qmax2) {
        Write_Console(" Upper bound exceeds 180 degrees!");
        l_upper = 2.0 / (M.lambda1 * std::sqrt(R.cc)) - 1.0e-10;
        Write_Console(" Upper bound reduced to " + rt::Format_Text("(g12.5)", l_upper));
    }
    const double m_plane = Plane_Metric(i_plane);
    if (m_plane == 0.0) {
        Write_Console(" ERROR: Illegal view value in GETSAD" + rt::Format_Text("(i3)", i_plane));
        ok = false;
        return;
    }
    // Takes the rows that fit into the reciprocal distance l_upper spans along c*, which makes the
    // picture square. With cc = 0.01, a plane metric of 0.04 and l_upper = 11 this is 0.5 * 11 =
    // 5.5, cut to 5.
    last_row = static_cast<int>(std::sqrt(R.cc / m_plane) * l_upper);
    const double dl = l_upper / 128.0;
    // l_upper becomes 127.5 dl, so that the intervals are centred on whole multiples of dl: 255 of
    // them from -127.5 dl without the mirror, 128 from -0.5 dl with it.
    l_upper -= dl / 2.0;
    double l0 = 0.0;
    int pixels = 0;
    if (!Has_L_Mirror) {
        l0 = -l_upper;
        Sadp_Row_Length = 256;
        pixels = 255;
        if ((last_row + 1) * 256 > Max_Spectrum_Points) last_row = 780;
    } else {
        l0 = -dl / 2.0;
        Sadp_Row_Length = 128;
        pixels = 128;
        if ((last_row + 1) * 128 > Max_Spectrum_Points) last_row = 1561;
    }
    const int ps = std::max(1, Nearest_Int(l_upper / (20.0 * dl)));
    int count = 0;
    int origin = 0;
    auto& P = Powder_Spectrum;
    const std::string word = First_Word(input_name);
    for (int i = 0; i <= last_row; ++i) {
        int h = 0, k = 0;
        Row_Indices(i_plane, i, h, k);
        Write_Console(" " +
                      rt::Format_Text("(a,i3,a,i3,10x,3a)", "h = ", h, " k = ", k, "'", word, "'"));
        Calc_HK_Phases(h, k);
        Calc_HK_Matrix(h, k);
        // The 255 intervals are one short of a row; this leading zero fills it up to 256 and puts
        // the interval centred on l = 0 at element 129.
        if (!Has_L_Mirror) P(++count) = 0.0;
        for (int j = 0; j < pixels; ++j) {
            const double l = l0 + j * dl, l_end = l + dl;
            double value = 0.0;
            // The undiffracted beam lies here, so nothing is integrated; the element is filled
            // from its neighbours after the loops.
            if (i == 0 && std::abs(l_end) <= dl + 1.0e-10) {
                origin = count + 1;
            } else if (Q2_Of(h, k, l_end) <= Qmax2) {
                value = integrate(h, k, l, l_end, ok);
                if (!ok) {
                    Write_Console(" " + rt::Format_Text("(a,i3,a,i3,a,f10.5)",
                                                        "ERROR in GETSAD at h = ", h, ", k = ", k,
                                                        ", l = ", l));
                    return;
                }
                // Polarization factor at the middle of the interval. For s = 0.5, 2 theta is 60
                // degrees and the factor 0.5 * (1 + 0.25) = 0.625. The cap at 1 keeps asin
                // defined.
                if (M.Radiation_Type == Radiation_X_Ray) {
                    const double s =
                        std::min(1.0, 0.5 * M.lambda1 * std::sqrt(Q2_Of(h, k, l + dl / 2.0)));
                    const double c = std::cos(2.0 * std::asin(s));
                    value *= 0.5 * (1.0 + c * c);
                }
            }
            if (count + 1 > Max_Spectrum_Points) {
                Write_Console(" " +
                              rt::Format_Text("(a,i3,a,i3,a,f10.5)",
                                              "ERROR in GETSAD: spectrum array overflow at h = ", h,
                                              ", k = ", k, ", l = ", l));
                ok = false;
                return;
            }
            P(++count) = value;
            if (j % ps == 0) {
                if (M.loglin == 0)
                    Write_Console(" " + rt::Format_Text("(a,f10.5,a,g12.5)", "l = ", l,
                                                        " log(intensity) = ", Log_Value(value)));
                else
                    Write_Console(" " + rt::Format_Text("(a,f10.5,a,g12.5)", "l = ", l,
                                                        " intensity = ", value));
            }
        }
    }
    if (count < 2) {
        Write_Console(
            " " +
            rt::Format_Text("(a,i3)", "Error in GETSAD: loop counter is too small. cnt = ", count));
        ok = false;
        return;
    }
    if (origin >= 1) {
        const double after = origin < count ? P(origin + 1) : 0.0;
        const double before = origin > 1 ? P(origin - 1) : 0.0;
        P(origin) = 1.0001 * (Has_L_Mirror ? after : std::max(before, after));
    }
    if (M.loglin == 0)
        for (int e = 1; e <= count; ++e) P(e) = Log_Value(P(e));
    double high1 = 0.0, high2 = 0.0;
    const int rows = count / Sadp_Row_Length;
    for (int r = 0; r < rows; ++r) {
        const int base = r * Sadp_Row_Length;
        // Peaks are sought within one row; stopping before the last element keeps e + 1 inside it.
        for (int e = 1; e < Sadp_Row_Length; ++e) {
            const double v = P(base + e);
            const bool peak = e == 1 ? v > P(base + 2) : v > P(base + e - 1) && v > P(base + e + 1);
            if (!peak) continue;
            if (v > high1) {
                high2 = high1;
                high1 = v;
            } else {
                high2 = std::max(high2, v);
            }
        }
    }
    // On the linear scale the second highest peak sets the brightness, and stronger points are cut
    // off in WRTSAD. Peaks of 900 and 400 at brightness 1 give 32766 / 400 = 81.9, so the 900 is
    // capped at 32767. A single peak leaves high2 at 0 and ends in the error below.
    const double top = M.loglin == 0 ? high1 : high2;
    if (!(top > 0.0)) {
        Write_Console(" ERROR in intensity scaling in GETSAD. 'SCALE FACTOR' = " +
                      rt::Format_Text("(g12.5)", top));
        ok = false;
        return;
    }
    Sadp_Scale = (Sadp_Max_Value - 1) * M.brightness / top;
}

void WRTSAD(std::string_view output_name, int i_plane, double l_upper, int last_row, bool& ok) {
    const std::string word = First_Word(output_name);
    Write_Console(" Writing SADP data to file '" + word + "'. . .");
    // The file is written once it is complete, beside an older one until then.
    std::string file;
    // Pixels between neighbouring rows, at the same scale as one pixel per dl along l.
    const double s = (128.0 / l_upper) * std::sqrt(Plane_Metric(i_plane) / Reciprocal_Metric.cc);
    auto value = [&](int i, int e) {
        return std::min(Powder_Spectrum(i * Sadp_Row_Length + e) * Sadp_Scale,
                        static_cast<double>(Sadp_Max_Value));
    };
    auto write_row = [&](int j) {
        // Columns count from 1 with the centre at 129. As p stops at 127, columns 2 to 256 can be
        // filled and column 1 stays 0.
        std::array<double, 257> row{};
        for (int i = 0; i <= last_row; ++i) {
            const int p = Nearest_Int(i * s);
            if (p > 127) continue;
            row[129 + p] = value(i, j + 1);
            row[129 - p] = Has_L_Mirror ? value(i, j + 1) : value(i, Sadp_Row_Length - j);
        }
        std::array<unsigned char, 512> bytes{};
        for (int c = 1; c <= 256; ++c) {
            const int pixel = std::clamp(Nearest_Int(row[c]), 0, 65535);
            bytes[2 * (c - 1)] = static_cast<unsigned char>(pixel >> 8);
            bytes[2 * (c - 1) + 1] = static_cast<unsigned char>(pixel & 0xff);
        }
        file.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    };
    // Rows go out from the highest l down. With the mirror, 128 + 127 rows and one blank row of
    // 512 bytes again make 256.
    if (!Has_L_Mirror) {
        for (int j = 255; j >= 0; --j) write_row(j);
    } else {
        for (int j = 127; j >= 0; --j) write_row(j);
        for (int j = 1; j <= 127; ++j) write_row(j);
        file.append(512, '\0');
    }
    if (quarnel::runtime::Replace_File(output_name, file) != quarnel::runtime::IO_OK) {
        Write_Console(" ERROR: problems writing to binary SADP file: " +
                      quarnel::runtime::IO_Message);
        ok = false;
        return;
    }
    Write_Console(
        " " + rt::Format_Text("(i4,a,i4,a,i2,a)", 256, " x ", 256, " pixels: ", 16, " bits deep."));
    Write_Console(" (Caution: Because of a compiler-dependent issue");
    Write_Console("  the true image width in pixels is found by");
    Write_Console("  dividing the file size in bytes by 512.");
    Write_Console("  The byte-order is big-endian.)");
}

void Make_SADP(std::string_view input_name, std::string& output_name, bool& ok) {
    auto& M = Stacking_Core_Data;
    if (M.Replace_Files) {
        Make_Output_Filename(input_name, output_name, ".sadp", ok, true);
        if (!ok) return;
    } else {
        output_name = std::string(quarnel::Trimmed(M.Run_Output_Base)) + ".sadp";
    }
    Write_Console("");
    Write_Console(" File will be saved in unsigned 16-bit format.");
    int last_row = 0;
    // M.l_upper itself is passed by reference, so the stored bound changes and WRTSAD receives the
    // changed one.
    GETSAD(AGLQ16, M.i_plane, M.l_upper, last_row, input_name, ok);
    if (ok) WRTSAD(output_name, M.i_plane, M.l_upper, last_row, ok);
}

}  // namespace layrex
