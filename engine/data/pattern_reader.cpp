#include "engine/data/pattern_reader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include "engine/data/pattern_common.h"
#include "engine/data/pattern_formats.h"
#include "engine/data/pattern_gsas.h"
#include "engine/data/pattern_panalytical.h"
#include "engine/data/pattern_uxd.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "numerics/findfmt.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_units.h"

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
        Read_Xcelerator_CSV_Data(n);
    } else if (extension_is(ext, {".udf", ".UDF", ".Udf", ".UDf"})) {
        Read_UDF_Data(n);
    } else if (extension_is(ext, {".jcp", ".JCP", ".Jcp", ".JCp"})) {
        Read_JCP_Data(n);
    } else if (extension_is(
                   ext, {".XRDML", ".xrdml", ".Xrdml", ".XRdml", ".XRDml", ".XRDMl", ".xrdML"})) {
        Read_XRDML_Data(n);
    } else {
        return false;
    }
    return true;
}

// False when the reader read nothing.
bool read_by_instrument_code(int n) {
    auto& pb = Pattern_Block;
    switch (pb.Ins(n)) {
        case 0:
            Read_Free_Range_Data(n);
            break;
        case 1:
            Read_Counter_Pairs_Data(n);
            break;
        case 2:
            Read_Dated_Cells_Data(n);
            break;
        case 3:
            Read_Numor_Data(n);
            break;
        case 4:
            Read_Sigma_Line_Data(n);
            break;
        case -4:
            Read_Synchrotron_Scan_Data(n);
            break;
        case 5:
            Read_Monitor_Data(n);
            break;
        case 6:
            Read_Summed_Detector_Data(n);
            break;
        case 7:
            Read_Triplet_Data(n);
            break;
        case 8:
            Read_Sigma_Block_Data(n);
            break;
        case 9: {
            Read_UXD_Data(n);
            const float thmin = pb.Thmin(n), step = pb.Step(n);
            for (int i = 1; i <= pb.NPTS(n); ++i)
                Point_Arrays.TXV(i, n) = thmin + static_cast<float>(i - 1) * step;
            break;
        }
        case 10:
            Read_XY_Sigma_Data(n);
            break;
        case 11:
        case -11:
            Read_Variable_Time_Data(n);
            break;
        case 12:
            Read_GSAS_Data(n);
            break;
        case 13:
            return read_panalytical(n);
        case 14:
        case -14:
            Read_Multibank_TOF_Data(n);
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
    if (npatt < 2 || n >= npatt || !next_pattern_shares_file(n)) {
        rt::Close_Unit(Data_Unit);
        Data_Unit_Kept = false;
    } else {
        Data_Unit_Kept = true;
    }

    // The extra abscissa needs two points, and the thinning must leave two.
    const int ste = pb.Ste(n);
    const int kept = ste >= 2 ? pb.NPTS(n) / ste : pb.NPTS(n);
    if (kept < 2) Stop_Bad_Intensity_File();
    Check_Point_Count(pb.NPTS(n));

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

namespace pattern_io {

void Write_DATT_Record(int n) {
    if (Run_Controls.Rpa <= 0) return;
    rt::Write_Line(Rpa_Unit, rt::Format_Text("(a,i8,i4,f12.2)", "DATT ", Pattern_Block.NUMOR(n),
                                             DATA_BANK, Pattern_Block.Sample_Temperature(n)));
}

}  // namespace pattern_io

}  // namespace engine
