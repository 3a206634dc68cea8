/*
 * Writes run summaries as fixed-format text from the engine's global run, pattern and phase data.
 * The .sav functions write to a unit that must already be open: the header comes first, and the
 * closing record ends the block and releases the unit. The .seq function opens, fills and closes
 * its own unit in one call, and it changes Rpa so that the next call appends.
 */
#include "engine/output/saved_intensities.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/io/listing_fields.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"

namespace engine {

namespace rt = quarnel::runtime;

namespace {

constexpr int Sav_Unit = 11;
constexpr int Seq_Unit = 35;

}  // namespace

// A title starting with COMM loses those four characters, so "COMM Test" is written as " Test";
// other titles go out whole.
void Write_Sav_Header(int p) {
    const std::string& title = Run_Controls.Job_Title;
    const std::string text = title.compare(0, 4, "COMM") == 0
                                 ? title.substr(std::min<std::size_t>(4, title.size()))
                                 : title;
    Write_Listing(Sav_Unit, "(a)", text);
    Write_Listing(Sav_Unit, "(2i8,f8.2)", Phase_Flags.Nph, Pattern_Block.NUMOR(p),
                  Pattern_Block.Sample_Temperature(p));
}

void Close_Sav_Block() {
    Write_Listing(Sav_Unit, "(i4)", -100);
    rt::Close_Unit(Sav_Unit);
}

void Write_Sequential_Record(const End_Run_Tables& tables, const Weight_Fractions& fractions) {
    auto& rc = Run_Controls;
    const auto& pb = Pattern_Block;
    const std::string name = std::string(quarnel::Trimmed(Run_File_Names(0))) + ".seq";
    rt::Open_Options how;
    // Replacing happens once: Rpa becomes -2 here, so a later record in the same run lands after
    // this one instead of erasing it.
    if (rc.Rpa == -3) {
        how.status = rt::File_Status::Replace;
        rc.Rpa = -2;
    } else {
        how.status = rt::File_Status::Unknown;
        how.position = rt::File_Position::Append;
    }
    if (rt::Open_Unit(Seq_Unit, name, how) != rt::IO_OK) {
        Write_Message(" => Error opening the sequential file: " + name);
        return;
    }
    const int u = Seq_Unit;
    const int npatt = Dimensions.Number_of_Patterns;
    Write_Listing(u, "(a)",
                  "NEW_REFINEMENT       " + std::string(quarnel::Trimmed(Run_File_Names(1))));
    Write_Listing(u, "(a,i5)", "NUMPAR ", rc.Num_Refined_Params);
    Write_Listing(u, "(a,i5)", "N_PATT ", npatt);
    Write_Listing(u, "(a,i5)", "NPHASE ", Phase_Flags.Nph);
    // 25 pairs of temperature and run number a line.
    std::string line = rt::Format_Text("(a,i5)", "PARVAL ", Sequential_File_Number) + "  ";
    for (int p = 1; p <= npatt; ++p) {
        Append_Field(line,
                     rt::Format_Text_Whole("(f10.4,i9)", pb.Sample_Temperature(p), pb.NUMOR(p)));
        // With 30 patterns the first line holds the PARVAL label and 25 pairs, the second the
        // other 5 without a label.
        if (p % 25 == 0 || p == npatt) {
            rt::Write_Line(u, line);
            line.clear();
        }
    }
    // Without patterns the loop never flushes, so the PARVAL line is written here on its own.
    if (npatt == 0) rt::Write_Line(u, line);
    Write_Listing(u, "(a,e17.6)", "GLOBAL_CHI_2 ", rc.Global_Chi2);
    for (int m = 1; m <= std::min(Phase_Flags.Nph, NPHT); ++m) {
        // The tables count phases from 0, hence m - 1; a table with no entry for pattern 1 gives
        // 0.
        const float rb = tables.Bragg_R.size() > 1 ? tables.Bragg_R[1][m - 1] : 0.0f;
        const float rf = tables.RF.size() > 1 ? tables.RF[1][m - 1] : 0.0f;
        Write_Listing(u, "(i6,a,2e18.8)", m, "         R_Bragg(%):", rb, rf);
        Write_Listing(u, "(i6,a,2e18.8)", m, "   Unit_Cell_Volume:", pb.Phase_Volume(1, m, 1),
                      Deviation{Deviation_Of_Variance(pb.Phase_Volume(2, m, 1))});
        Write_Listing(u, "(i6,a,2e18.8)", m, "    Weight_Fraction:", fractions.Fraction[m - 1],
                      Deviation{fractions.Sigma[m - 1]});
    }
    const auto& pa = Parameter_Arrays;
    for (int i = 1; i <= rc.Num_Refined_Params; ++i) {
        // A value of 0.2 with deviation 0.5 exceeds the limit 0.4 and is written as 0 with
        // deviation 0.2. The deviation must be set before the value is cleared.
        float value = pa.VALX(i), dev = pa.SVALX(i);
        // A parameter not determined by the data: 0 with its value as the deviation.
        if (dev > 2.0f * std::fabs(value)) dev = std::fabs(value), value = 0.0f;
        Write_Listing(u, "(i6,a,2e18.8)", i, pa.NAMPAR(i), value, Deviation{dev});
    }
    rt::Close_Unit(Seq_Unit);
}

}  // namespace engine
