/*
 * Loads the numors of an area detector from a directory and turns their counts into an image, an
 * omega scan or a cross section. The functions share the one state that Detector2D() returns.
 * Setup_Detector_Image has to set the pixel numbers and Scan_Numor_Directory the listing before
 * Read_Detector_Numors can load records. Fill_Detector_Image then builds the image of the current
 * numor, and Line_Cross_Section interpolates in that image. Set_Numor_Geometry has to run before
 * Pixel_HKL, which works with whatever orientation and geometry are current.
 */
#include "raw/tvsk_detector2d.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>

#include "base/tvsk_shell.h"
#include "base/tvsk_text.h"
#include "maps/maps.h"
#include "messages/messages.h"
#include "numerics/fixed_text.h"
#include "numerics/math_sort.h"
#include "numerics/strings_core.h"
#include "numerics/strings_numbers.h"
#include "plot/tvsk_series_views.h"
#include "raw/tvsk_detector2d_browse.h"
#include "rawdata/current_instrument.h"
#include "rawdata/numor_readers.h"
#include "rawdata/sxtal_geometry_detector.h"
#include "rawdata/sxtal_readers.h"
#include "winkit/winkit_resource_dialog.h"

namespace tervisk {

namespace fs = std::filesystem;

namespace {

// A number in a field of the width, right-aligned; asterisks when it does not fit.
std::string field(int value, int width) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%*d", width, value);
    std::string s = buf;
    // snprintf widens the field rather than cut a number, so the length is tested afterwards:
    // 12345678 in a width of 7 comes out as seven asterisks.
    if (static_cast<int>(s.size()) > width) s = std::string(static_cast<std::size_t>(width), '*');
    return s;
}

// The whole name read as an integer (the grammar's, without a plus sign), -1 when it is not one.
int name_number(const std::string& name) {
    int value = 0;
    return quarnel::Integer_Form(name, false, value) == 1 ? value : -1;
}

}  // namespace

Detector2D_State& Detector2D() {
    static Detector2D_State s;
    return s;
}

float Pixel_Count(const quarnel::Sxtal_Numor_Record& numor, int i, int j, int f) {
    // The index runs along a row first: with 32 columns, column 3 of row 2 is entry (2 - 1) * 32 +
    // 3 = 35. No bound is checked here; the callers rely on Read_Detector_Numors, which refuses a
    // record with fewer than Image_Points counts per frame.
    const int nx = Detector2D().Detector_Nx;
    return numor.counts((j - 1) * nx + i, f);
}

void Setup_Detector_Image() {
    Detector2D_State& d = Detector2D();
    // Loaded instrument settings replace the pixel numbers and the name chosen before. This has to
    // come first, because the sizes below are computed from them.
    if (Detector2D_View().Load_Instrument_Settings && quarnel::Current_Instrm_Set) {
        d.Detector_Nx = quarnel::Current_Instrm.horiz_pixels;
        d.Detector_Ny = quarnel::Current_Instrm.vert_pixels;
        d.Detector_Instrument = quarnel::Current_Instrm.name.substr(0, 12);
        Detector2D_View().Instrument_Geometry_Known = true;
    }
    d.Image_Points = d.Detector_Nx * d.Detector_Ny;
    d.Image_Extent = {1.0f, static_cast<float>(d.Detector_Nx), 1.0f,
                      static_cast<float>(d.Detector_Ny)};
    // Without pixels the arrays stay as they were, and Read_Detector_Numors refuses to read while
    // Image_Points is below 1.
    if (d.Image_Points < 1) return;
    d.Image_X_Axis = Array<float, 1>(d.Detector_Nx);
    d.Image_Y_Axis = Array<float, 1>(d.Detector_Ny);
    // The axes hold the pixel numbers themselves, so a plot coordinate rounds directly to a column
    // or row.
    for (int i = 1; i <= d.Detector_Nx; ++i) d.Image_X_Axis(i) = static_cast<float>(i);
    for (int j = 1; j <= d.Detector_Ny; ++j) d.Image_Y_Axis(j) = static_cast<float>(j);
    d.Image_Data = Array<float, 2>(d.Detector_Nx, d.Detector_Ny);
    d.Image_Data.fill(0.0f);
}

void Scan_Numor_Directory(const std::string& directory, int& smallest, int& largest) {
    Detector2D_State& d = Detector2D();
    d.Directory_Files.clear();
    d.Directory_Numbers.clear();
    std::error_code ec;
    // The error_code forms do not throw: a directory that cannot be opened gives an empty listing
    // and 0 for both limits.
    for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec)) d.Directory_Files.push_back(it->path().filename().string());
    // The order is by characters, not by value, so the name 10 comes before 9. The smallest and
    // largest numbers are therefore searched over the whole list and not taken from its ends.
    std::sort(d.Directory_Files.begin(), d.Directory_Files.end());
    smallest = 0;
    largest = 0;
    bool any = false;
    for (const std::string& name : d.Directory_Files) {
        const int n = name_number(name);
        // Stored for names that are no numbers too, so that both lists keep the same index. Such
        // entries count for neither limit.
        d.Directory_Numbers.push_back(n);
        if (n < 1) continue;
        smallest = any ? std::min(smallest, n) : n;
        largest = any ? std::max(largest, n) : n;
        any = true;
    }
}

// A hit also sets the frame back to 1 and takes over the numor's frame count, so a caller that
// wants another frame sets it afterwards. A miss gives index 0 and leaves the frame alone. Of two
// records with the same number the first is found.
void Find_Numor_Index(int numor, int& index) {
    Detector2D_State& d = Detector2D();
    index = 0;
    for (int i = 1; i <= d.Detector_Numor_Count && i <= d.Detector_Numors.extent(); ++i)
        if (d.Detector_Numors(i).numor == numor) {
            index = i;
            d.Current_Frame = 1;
            d.View_Frame_Count = d.Detector_Numors(i).n_frames;
            return;
        }
}

int Frame_Of_Maximum(const quarnel::Sxtal_Numor_Record& numor) {
    // Starting from minus infinity lets counts of zero or below take part in the comparison.
    float best = -std::numeric_limits<float>::infinity();
    int frame = 1;
    if (!numor.counts.allocated()) return frame;
    // Limited by the frames declared and by the columns held, whichever is less, so a short record
    // is not read past its end.
    for (int f = 1; f <= std::min(numor.n_frames, numor.counts.cols()); ++f)
        for (int p = 1; p <= numor.counts.rows(); ++p)
            if (numor.counts(p, f) > best) {
                best = numor.counts(p, f);
                frame = f;
            }
    return frame;
}

void Load_P6V_Numor(const std::string& file, quarnel::Sxtal_Numor_Record& record) {
    quarnel::Powder_Numor_Record p;
    quarnel::Load_Powder_Numor(file, "P6V", p);
    // Cleared before the error test, so that a failed read leaves an empty record and not the
    // values of an earlier numor. The error flag stays set for the caller to test.
    record = quarnel::Sxtal_Numor_Record{};
    if (quarnel::Instrm_Data_Error) return;
    record.file_name = file;
    record.numor = p.numor;
    record.principal_angle = p.principal_angle;
    record.calc_angle_type = p.calc_angle_type;
    record.header = p.header;
    record.instrument = p.instrument;
    record.title = p.title;
    record.scan_type = p.scan_type;
    record.angles = p.angles;
    record.scan_start = p.scan_start;
    record.scan_step = p.scan_step;
    record.scan_width = p.scan_width;
    record.wavelength = p.wavelength;
    record.t_setpoint = p.t_setpoint;
    record.t_regulation = p.t_regulation;
    record.t_sample = p.t_sample;
    record.voltmeter = p.voltmeter;
    record.magnetic_field = p.magnetic_field;
    record.n_counts = p.n_counts;
    record.n_frames = p.n_frames;
    record.n_angles = p.n_angles;
    record.aux_ints = p.aux_ints;
    // The two arrays are moved, not copied: the powder record is local and ends with this
    // function.
    record.frame_values = std::move(p.frame_values);
    record.counts = std::move(p.counts);
}

bool Read_Detector_Numors(int first, int last, const std::function<void(int)>& progress) {
    Detector2D_State& d = Detector2D();
    d.Read_First_Numor = first;
    d.Read_Last_Numor = last;
    const int count = last - first + 1;
    if (count <= 0) {
        quarnel::Report_Info("No Numors for allocating are present!!!");
        return false;
    }
    if (d.Image_Points < 1) {
        quarnel::Report_Info("Pixels by Frame is zero!!!");
        return false;
    }
    // One slot for each number of the range: 100 to 109 gives ten. Numbers without a file leave
    // slots at the end unused, and k counts the filled ones.
    quarnel::Create_Sxtal_Numor_List(count, 0, 0, 0, d.Detector_Numors);
    int k = 0;
    bool failed = false;
    std::string dir(quarnel::Trimmed(d.Detector_Data_Directory));
    if (!dir.empty() && dir.back() != '/') dir += '/';
    // The test on k keeps the list from overflowing when several file names read as the same
    // number.
    for (std::size_t e = 0; e < d.Directory_Files.size() && k < count; ++e) {
        const int n = d.Directory_Numbers[e];
        if (n < 1 || n < first || n > last) continue;
        ++k;
        if (quarnel::Trimmed(d.Detector_Instrument) == "P6V")
            Load_P6V_Numor(dir + d.Directory_Files[e], d.Detector_Numors(k));
        else
            quarnel::Load_Sxtal_Numor(dir + d.Directory_Files[e],
                                      std::string(quarnel::Trimmed(d.Detector_Instrument)),
                                      d.Detector_Numors(k));
        // Called before the tests below, so a file that is then refused has been counted in the
        // progress too.
        if (progress) progress(k);
        if (quarnel::Instrm_Data_Error) {
            quarnel::Report_Info(std::string(quarnel::Trimmed(quarnel::Instrm_Data_Error_Text)));
            failed = true;
            break;
        }
        // A numor whose frames do not fill the detector cannot be shown: refused here, so
        // that no image ever reads past its counts.
        const auto& r = d.Detector_Numors(k);
        if (!r.counts.allocated() || r.counts.rows() < d.Image_Points ||
            r.counts.cols() < r.n_frames || r.n_frames < 1) {
            quarnel::Report_Info("The numor file " + dir + d.Directory_Files[e] + " holds " +
                                 std::to_string(r.counts.allocated() ? r.counts.rows() : 0) +
                                 " counts per frame, the detector has " +
                                 std::to_string(d.Image_Points) + " pixels");
            failed = true;
            break;
        }
    }
    if (failed) --k;  // the failed record is not kept
    if (!failed) d.Numors_Read = true;
    // The first record in name order becomes the current numor; 0 stands for none.
    d.Current_Numor_Number = k >= 1 ? d.Detector_Numors(1).numor : 0;
    d.Detector_Numor_Count = k;
    // The listing serves one read only. The directory has to be scanned again before the next one.
    d.Directory_Files.clear();
    d.Directory_Numbers.clear();
    if (failed) return false;
    Find_Numor_Index(d.Current_Numor_Number, d.Current_Numor);
    if (d.Current_Numor <= 0) return false;
    // Has to follow Find_Numor_Index, which sets the frame to 1: the numor opens on the frame with
    // its largest count.
    d.Current_Frame = Frame_Of_Maximum(d.Detector_Numors(d.Current_Numor));
    return true;
}

void Apply_Intensity_Scale(Array<float, 2>& image, int scale) {
    if (scale == 0 || !image.allocated()) return;
    for (int j = 1; j <= image.cols(); ++j)
        for (int i = 1; i <= image.rows(); ++i) {
            float& v = image(i, j);
            // Natural logarithm, with values under 1 set to 0 so that none turns negative: 100
            // becomes about 4.6 and 0.5 becomes 0. The image is changed in place, so a second call
            // would scale it twice.
            if (scale == 1) v = v >= 1.0f ? std::log(v) : 0.0f;
            else if (scale == 2) v = v > 0.0f ? std::sqrt(v) : 0.0f;
        }
}

void Fill_Detector_Image() {
    Detector2D_State& d = Detector2D();
    if (d.Current_Numor < 1 || d.Current_Numor > d.Detector_Numor_Count) return;
    const auto& numor = d.Detector_Numors(d.Current_Numor);
    d.Detector_Plot_Title = d.Projection_View
                                ? "2D contour plot of projection for all frames"
                                : "2D contour plot, Numor: " + field(numor.numor, 7) +
                                      "  Frame: " + field(d.Current_Frame, 3);
    // The loops below index the image by the detector's columns and rows, so an image of another
    // size is made anew first.
    if (!d.Image_Data.allocated() || d.Image_Data.rows() != d.Detector_Nx ||
        d.Image_Data.cols() != d.Detector_Ny)
        Setup_Detector_Image();
    d.Image_Data.fill(0.0f);
    // The projection adds up frames 1 to n_frames; a single frame goes through the same loop once.
    const int f0 = d.Projection_View ? 1 : d.Current_Frame;
    const int f1 = d.Projection_View ? numor.n_frames : d.Current_Frame;
    for (int f = f0; f <= f1; ++f)
        for (int j = 1; j <= d.Detector_Ny; ++j)
            for (int i = 1; i <= d.Detector_Nx; ++i) d.Image_Data(i, j) += Pixel_Count(numor, i, j, f);
    // Scaled after the sum: on the square root scale, counts of 9 and 16 in two frames give 5 and
    // not 3 + 4.
    Apply_Intensity_Scale(d.Image_Data, d.Intensity_Scale);
    // Detector2D_Pane_Event ignores the mouse until this is set.
    d.Image_Shown = true;
}

void Set_Numor_Geometry(const quarnel::Sxtal_Numor_Record& numor) {
    const Detector2D_State& d = Detector2D();
    // has_orientation in the browsing code chooses between the two matrices in the same way; a
    // change here has to be made there too.
    const auto& ub = d.User_UB_Given ? d.User_UB : numor.ub;
    quarnel::Mat3 m;
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c)
            m(r, c) = ub[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c - 1)];
    quarnel::Set_Orientation_UB(numor.wavelength, m);
    // With loaded instrument settings the table of names below is not consulted.
    if (Detector2D_View().Load_Instrument_Settings) {
        quarnel::Set_Detector_Geometry();
        return;
    }
    // Names are compared exactly. W7 with 128 columns is treated as W7new, and a name that is not
    // listed gets the last geometry.
    const std::string name = d.Detector_Instrument;
    if (name == "w7new" || name == "W7NEW" || name == "W7new" ||
        (name == "W7" && d.Detector_Nx == 128))
        quarnel::Set_Detector_Geometry(488.0f, 1.0f, 1.0f, 128, 128, 2);
    else if (name == "j26" || name == "J26")
        quarnel::Set_Detector_Geometry(760.0f, 2.5f, 1.56f, 640, 256, 3);
    else
        quarnel::Set_Detector_Geometry(488.0f, 2.0f, 2.0f, 32, 32, 2);
}

std::array<float, 3> Pixel_HKL(const quarnel::Sxtal_Numor_Record& numor, int i, int j, int f) {
    quarnel::Vec3 z1{};
    // The row goes in before the column, the reverse of this function's own order.
    quarnel::Get_Pixel_Z1(j - 1, i - 1, f, numor, z1);
    std::array<float, 3> hkl{};
    // The inverse of the current UB matrix times the vector z1 gives h, k and l.
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c)
            hkl[static_cast<std::size_t>(r - 1)] += quarnel::Current_UB_Inv(r, c) * z1(c);
    return hkl;
}

std::vector<float> Omega_Scan(const quarnel::Sxtal_Numor_Record& numor, int n, int scale) {
    std::vector<float> v;
    for (int f = 1; f <= n; ++f) {
        float c = 0.0f;
        // A frame without values counts as 0, so the result keeps its n entries and entry f - 1
        // belongs to frame f.
        if (numor.frame_values.allocated() && numor.frame_values.rows() >= 3 &&
            f <= numor.frame_values.cols())
            c = numor.frame_values(3, f);
        // Unlike on the image scale, counts between 0 and 1 keep their negative logarithm here:
        // 0.5 gives about -0.69.
        if (scale == 1) c = c > 0.0f ? std::log(c) : 0.0f;
        else if (scale == 2) c = c > 0.0f ? std::sqrt(c) : 0.0f;
        v.push_back(c);
    }
    return v;
}

std::vector<float> Line_Cross_Section(float x0, float y0, float x1, float y1,
                                      Array<float, 2>& points) {
    const Detector2D_State& d = Detector2D();
    constexpr int n = 50;
    points = Array<float, 2>(2, n);
    quarnel::Points_On_Segment_2D(quarnel::Vec<float, 2>{x0, y0}, quarnel::Vec<float, 2>{x1, y1},
                                  n, points);
    std::vector<float> profile(n, 0.0f);
    const auto& ax = d.Image_X_Axis;
    const auto& ay = d.Image_Y_Axis;
    // The points are filled by now, so a caller that wants only them gets them without an image;
    // the profile is then 50 zeros.
    if (!d.Image_Data.allocated() || ax.extent() < 2 || ay.extent() < 2) return profile;
    // The cell holding a value and the offset within it, by the cell's own width, so that a
    // point on an axis value takes that value's pixel whole.
    auto cell = [](const Array<float, 1>& axis, float v, int& k, float& t) {
        const int last = axis.extent() - 1;
        // A value beyond the end of the axis matches no cell and stays in this last one, where the
        // clamped offset of 1 gives it the last pixel.
        k = last;
        // The first cell that holds the value wins. On an axis 1, 2, 3 and so on, 5 falls in cell
        // 4 with offset 1, and 5.25 in cell 5 with offset 0.25.
        for (int j = 1; j <= last; ++j)
            if (axis(j) <= v && v <= axis(j + 1)) {
                k = j;
                break;
            }
        // A value before the axis matched no cell either; in the first cell its offset clamps to
        // 0, which gives the first pixel.
        if (v < axis(1)) k = 1;
        const float w = axis(k + 1) - axis(k);
        t = w != 0.0f ? std::clamp((v - axis(k)) / w, 0.0f, 1.0f) : 0.0f;
    };
    for (int i = 1; i <= n; ++i) {
        int ix = 1, iy = 1;
        float fx = 0.0f, fy = 0.0f;
        cell(ax, points(1, i), ix, fx);
        cell(ay, points(2, i), iy, fy);
        const auto& I = d.Image_Data;
        // The four corners go in with the row changing first. The values are those of the image as
        // filled, already on its intensity scale.
        profile[static_cast<std::size_t>(i - 1)] = quarnel::Interpolate_Bilinear(
            fx, fy, I(ix, iy), I(ix, iy + 1), I(ix + 1, iy), I(ix + 1, iy + 1));
    }
    return profile;
}

bool Read_User_UB_Text(const std::string& text) {
    Detector2D_State& d = Detector2D();
    // With a single line end both positions are the same: the two lines become rows 1 and 3, and
    // row 2 stays empty.
    const std::size_t i1 = text.find('\n');
    const std::size_t i2 = text.rfind('\n');
    std::array<std::string, 3> rows;
    if (i1 == std::string::npos) {
        rows[2] = text;
    } else {
        rows[0] = text.substr(0, i1);
        rows[1] = i2 > i1 ? text.substr(i1 + 1, i2 - i1 - 1) : "";
        rows[2] = text.substr(i2 + 1);
    }
    // Three numbers a row, each read whole; a row left empty keeps its values (a matrix pasted
    // as one line gives the third). A row that holds anything else is refused, naming the row,
    // and no row of the matrix changes: a matrix with one row typed and another kept would be
    // no one's.
    std::array<std::array<float, 3>, 3> ub = d.User_UB;
    std::array<bool, 3> read{};
    for (std::size_t r = 0; r < 3; ++r) {
        std::string t = rows[r];
        // Lines that end in CR and LF leave the CR at the end of a row, where it is no part of a
        // number.
        std::erase(t, '\r');
        if (quarnel::Trimmed_Both(t, " \t").empty()) continue;
        std::array<float, 3> row = ub[r];
        const std::string fault =
            winkit::Field_Numbers_Refusal(t, "UB-matrix (row " + std::to_string(r + 1) + ")", row);
        if (!fault.empty()) {
            quarnel::Report_Info(" Error reading the UB-Matrix" + std::string(1, CR) + fault);
            return false;
        }
        ub[r] = row;
        read[r] = true;
    }
    if (!read[2]) {
        quarnel::Report_Info(" Error reading the UB-Matrix");
        return false;
    }
    // The rows were collected in a copy, so User_UB changes here at once or not at all.
    d.User_UB = ub;
    d.User_UB_Given = true;
    return true;
}

std::string UB_Text(const std::array<std::array<float, 3>, 3>& ub) {
    std::string t;
    for (std::size_t r = 0; r < 3; ++r) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%10.6f%10.6f%10.6f", static_cast<double>(ub[r][0]),
                      static_cast<double>(ub[r][1]), static_cast<double>(ub[r][2]));
        t += buf;
        // No line end follows the last row: Read_User_UB_Text splits at the first and the last one
        // and would otherwise find an empty third row.
        if (r < 2) t += '\n';
    }
    return t;
}

Custom_Contour Custom_Contour_Levels(float zmin, float zmax, int levels, int granularity) {
    Custom_Contour c;
    c.granularity = Contour_Granularity_Of(granularity);
    c.levels = Contour_Level_Count(levels);
    // Counting from 1 leaves out zmin and ends on zmax: 0 to 100 in 4 levels gives 25, 50, 75 and
    // 100. The bounded count is used, which can differ from the one asked for.
    for (int i = 1; i <= c.levels; ++i)
        c.values.push_back(zmin + static_cast<float>(i) * (zmax - zmin) / static_cast<float>(c.levels));
    c.labels = Contour_Key_Labels(c.levels);
    return c;
}

}  // namespace tervisk
