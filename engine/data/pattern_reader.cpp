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
#include "engine/storage/record_lines.h"
#include "numerics/findfmt.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_units.h"
#include "patterns/pattern_formats.h"
#include "patterns/pattern_reading.h"

namespace engine {

namespace rt = quarnel::runtime;
using namespace pattern_io;

namespace {

// False when the reader read nothing: an instrument code whose formats are told apart by the
// extension, and an extension none of them has (the pattern keeps what it held).
bool read_by_instrument_code(int n) {
    const int code = Pattern_Block.Ins(n);
    if (!quarnel::Known_Instrument_Code(code)) {
        Write_Message(" => Ins " + std::to_string(code) + " of pattern " + std::to_string(n) +
                      " (data file " + rt::Unit_File_Name(Data_Unit) +
                      ") is no format of data files");
        Show_Stop_Warning(" Invalid INSTR parameter ", 1);
    }
    const std::string_view ext = quarnel::Trimmed(Data_File_Extensions(n));
    const quarnel::Pattern_Format* format = quarnel::Format_By_Code(code, ext);
    if (quarnel::Code_Chosen_By_Extension(code)) {
        List("      Data from " + std::string(quarnel::Format_By_Code(code)->Maker) + " formats");
        List("      Extension:  " + quarnel::Padded(ext, 6));
    }
    if (!format) return false;
    Read_By_Library(n, format->Reader);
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
    if (kept < 2 && pb.NPTS(n) >= 2) {
        // The file holds its points: the job's thinning factor leaves too few of them.
        Write_Message(" => The thinning factor Ste = " + std::to_string(ste) + " of pattern " +
                      std::to_string(n) + " keeps fewer than two of the " +
                      std::to_string(pb.NPTS(n)) + " points of the data file " +
                      rt::Unit_File_Name(Data_Unit));
        const std::string place =
            Control_File_Place(Record_Lines.Job[static_cast<std::size_t>(std::clamp(n, 0, NPATT))],
                               "the job record of pattern " + std::to_string(n));
        if (!place.empty()) Write_Message(place);
        Show_Stop_Warning(" The thinning factor leaves too few points ", 1);
    }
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
