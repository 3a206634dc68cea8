#include "engine/data/pattern_reader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include "engine/data/pattern_common.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "numerics/findfmt.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_units.h"
#include "patterns/pattern_reading.h"

namespace engine {

namespace rt = quarnel::runtime;
using namespace pattern_io;

namespace {

bool extension_is(std::string_view ext, std::initializer_list<std::string_view> spellings) {
    return std::find(spellings.begin(), spellings.end(), ext) != spellings.end();
}

// False when the extension is none of the spellings read: the pattern then keeps what it held.
bool read_panalytical(int n) {
    const std::string_view ext = quarnel::Trimmed(Data_File_Extensions(n));
    List("      Data from PANalytical formats");
    List("      Extension:  " + quarnel::Padded(ext, 6));
    if (extension_is(ext, {".csv", ".CSV", ".Csv", ".CSv"})) {
        Read_By_Library(n, quarnel::Read_CSV_Pattern);
    } else if (extension_is(ext, {".udf", ".UDF", ".Udf", ".UDf"})) {
        Read_By_Library(n, quarnel::Read_UDF_Pattern);
    } else if (extension_is(ext, {".jcp", ".JCP", ".Jcp", ".JCp"})) {
        Read_By_Library(n, quarnel::Read_JCAMP_Pattern);
    } else if (extension_is(
                   ext, {".XRDML", ".xrdml", ".Xrdml", ".XRdml", ".XRDml", ".XRDMl", ".xrdML"})) {
        Read_By_Library(n, quarnel::Read_XRDML_Pattern);
    } else {
        return false;
    }
    return true;
}

// False when the reader read nothing. Each instrument code is one format of the pattern
// module, read on the data unit under the engine's rules.
bool read_by_instrument_code(int n) {
    auto& pb = Pattern_Block;
    switch (pb.Ins(n)) {
        case 0:  // range line (or BANK line) and free-format intensities
            Read_By_Library(n, quarnel::Read_Free_Pattern);
            break;
        case 1:  // range line, then ten (counters, counts) pairs a line
            Read_By_Library(n, quarnel::Read_Pattern_K7R_Old);
            break;
        case 2:  // dated header and 400 cells at a step of 0.2
            Read_By_Library(n, quarnel::Read_Dated_Cells_Pattern);
            break;
        case 3:  // numor file
            Read_By_Library(n, quarnel::Read_M3T_Pattern);
            break;
        case 4:  // alternating lines of ten intensities and ten standard deviations
            Read_By_Library(n, quarnel::Read_NLS_Pattern);
            break;
        case -4:  // dated synchrotron scans, dead-time corrected and monitor normalised
            Read_By_Library(n, quarnel::Read_Synchrotron_Scan_Pattern);
            break;
        case 5:  // heading, parameter line with monitors, optional standard deviations
            Read_By_Library(n, quarnel::Read_B73_Pattern);
            break;
        case 6:  // summed detectors with monitors, up to the end mark -1000
            Read_By_Library(n, quarnel::Read_Pattern_K7R);
            break;
        case 7:  // (position, intensity, standard deviation) triplets
            Read_By_Library(n, quarnel::Read_Triplet_Pattern);
            break;
        case 8:  // two heading lines, range, blocks of intensities and of deviations
            Read_By_Library(n, quarnel::Read_DMC_Pattern);
            break;
        case 9: {  // Socabim UXD
            Read_By_Library(n, quarnel::Read_UXD_Pattern);
            const float thmin = pb.Thmin(n), step = pb.Step(n);
            for (int i = 1; i <= pb.NPTS(n); ++i)
                Point_Arrays.TXV(i, n) = thmin + static_cast<float>(i - 1) * step;
            break;
        }
        case 10:  // X, Y, sigma lines with the optional XYDATA heading
            Read_By_Library(n, quarnel::Read_XYSigma_Pattern);
            break;
        case 11:
        case -11:  // variable counting time
            Read_By_Library(n, quarnel::Read_Time_Variable_Pattern);
            break;
        case 12:  // GSAS: the bank of a pattern is the next one of its file
            Read_By_Library(
                n, [](quarnel::Pattern_Reading& r) { return quarnel::Read_GSAS_Pattern(r, 0); });
            break;
        case 13:  // PANalytical and Philips, by the extension
            return read_panalytical(n);
        case 14:
        case -14:  // multi-bank time-of-flight files, one bank a pattern
            Read_By_Library(n, quarnel::Read_Multibank_Pattern);
            break;
        default:
            Write_Message(" => Ins " + std::to_string(pb.Ins(n)) + " of pattern " +
                          std::to_string(n) + " (data file " + rt::Unit_File_Name(Data_Unit) +
                          ") is no format of data files");
            Show_Stop_Warning(" Invalid INSTR parameter ", 1);
    }
    return true;
}

// A pattern read whole that cannot be refined: no count above zero, or points placed by a
// step that is not positive (they would stand at one position or run backwards).
void require_refinable_pattern(int n) {
    const auto& pb = Pattern_Block;
    Require_Some_Count(n, pb.NPTS(n));
    if (pb.Constant_Step(n) == 1 && !(pb.Step(n) > 0.0f))
        Stop_At_Pattern_Lines(" => The step of pattern " + std::to_string(n) + " is not positive");
}

// Whether pattern n + 1 names the data file of pattern n (name and extension).
bool next_pattern_shares_file(int n) {
    auto full_name = [](int k) {
        return std::string(quarnel::Trimmed(Run_File_Names(k))) +
               std::string(quarnel::Trimmed(Data_File_Extensions(k)));
    };
    return full_name(n + 1) == full_name(n);
}

}  // namespace

void Reset_Pattern_Reader() {
    if (Data_Unit_Kept) rt::Close_Unit(Data_Unit);
    Data_Unit_Kept = false;
    DATA_BANK = 0;
    fac_x = 1.0f;
    fac_y = 1.0f;
    Ralf_Binning = false;
    Data_File_Title.clear();
    Data_Instrument_Name.clear();
    Interp_Mode = 0;
    Interp_Step = 0.0f;
    Data_Line_Number = 0;
}

void Read_Pattern_Data(int n) {
    auto& pb = Pattern_Block;
    pb.Constant_Step(n) = 1;
    pb.VAR_RATIO(n) = 1.0f;
    if (!Data_Unit_Kept || !rt::Unit_Is_Open(Data_Unit)) {
        Data_Unit_Kept = false;
        quarnel::Reset_FindFMT();
        Open_Run_File(5, n, 1);
        if (!rt::Unit_Is_Open(Data_Unit)) Show_Stop_Warning(Engine_Error_Text, 1);
        Data_Line_Number = 0;
    }
    List("");
    List(" => Reading Intensity data  =>>");
    List("");
    auto& iww = Point_Arrays.IWW;
    for (int i = 1; i <= Dimensions.MaxPOINT; ++i) iww(i, n) = 1;

    Pattern_First_Line = Data_Line_Number + 1;
    if (read_by_instrument_code(n)) require_refinable_pattern(n);
    Finish_Pattern_Data(n);
}

namespace {

// A number beyond the range of reals (1e400 in a data file) must not enter the refinement as
// infinity, whichever reader took it.
void require_finite_points(int n) {
    const auto& pa = Point_Arrays;
    const int npts = std::min(Pattern_Block.NPTS(n), Dimensions.MaxPOINT);
    for (int i = 1; i <= npts; ++i) {
        if (std::isfinite(pa.TXV(i, n)) && std::isfinite(pa.Y(i, n)) && std::isfinite(pa.VAR(i, n)))
            continue;
        Write_Message(" Data file: " + rt::Unit_File_Name(Data_Unit) + ", point " +
                      std::to_string(i) + " of pattern " + std::to_string(n));
        Show_Stop_Warning(" => A number of the data file is beyond the range of real numbers", 1);
    }
}

}  // namespace

void Finish_Pattern_Data(int n) {
    auto& pb = Pattern_Block;
    auto& pa = Point_Arrays;
    const int npatt = Dimensions.Number_of_Patterns;
    require_finite_points(n);
    // The extra abscissa needs two points, and the thinning must leave two. Both stops name the
    // data file, so they come before it is closed.
    const int ste = pb.Ste(n);
    const int kept = ste >= 2 ? pb.NPTS(n) / ste : pb.NPTS(n);
    if (kept < 2) Stop_Bad_Intensity_File();
    Check_Point_Count(pb.NPTS(n));
    if (npatt < 2 || n >= npatt || !next_pattern_shares_file(n)) {
        rt::Close_Unit(Data_Unit);
        Data_Unit_Kept = false;
    } else {
        Data_Unit_Kept = true;
    }

    if (ste >= 2) {
        pb.NPTS(n) = kept;
        pb.Step(n) = static_cast<float>(ste) * pb.Step(n);
        pb.Thmax(n) = pb.Thmin(n) + static_cast<float>(kept - 1) * pb.Step(n);
        for (int i = 2; i <= kept; ++i) {
            const int k = 1 + (i - 1) * ste;
            pa.Y(i, n) = pa.Y(k, n);
            pa.VAR(i, n) = pa.VAR(k, n);
            pa.IWW(i, n) = pa.IWW(k, n);
            pa.TXV(i, n) = pa.TXV(k, n);
        }
    }

    const int max_point = Dimensions.MaxPOINT;
    float ymax = -std::numeric_limits<float>::max();
    for (int i = 1; i <= max_point; ++i) ymax = std::max(ymax, pa.Y(i, n));
    Run_Controls.YMAX(n) = ymax;
    for (int i = 1; i <= max_point; ++i) pa.YC(i, n) = 0.0f;

    const int npts = pb.NPTS(n);
    pa.TXV(npts + 1, n) = 2.0f * pa.TXV(npts, n) - pa.TXV(npts - 1, n);
}

}  // namespace engine
