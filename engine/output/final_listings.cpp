// The control-file decision and the final least-squares listings of a run.

#include "engine/output/final_listings.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/io/listing_fields.h"
#include "engine/io/run_io.h"
#include "engine/output/zid_writer.h"
#include "engine/storage/data_model.h"
#include "numerics/findfmt.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"

namespace engine {

namespace rt = quarnel::runtime;

namespace {

// The unit shared by the listings below; none of them opens or closes it.
constexpr int Listing_Unit = 7;

// Gives 0 when the values were never allocated or nothing is refined. Otherwise the count is
// limited to the names stored, so name_of stays in range for 1 to this count.
int refined_count() {
    const auto& pa = Parameter_Arrays;
    const int n = Run_Controls.Num_Refined_Params;
    if (!pa.VALX.is_allocated() || n < 1) return 0;
    return std::min(n, pa.NAMPAR.extent(1));
}

std::string name_of(int i) {
    return quarnel::Padded(Parameter_Arrays.NAMPAR(i), 20);
}

}  // namespace

// With a previous Chi2 of 2.0 the limit is 2.4: a final 2.5 is saved beside, a final 2.3 is not.
// The negated comparison is also true when either value is NaN, so a diverged refinement counts as
// worse.
bool Save_Beside_Control_File(bool refined) {
    const auto& rc = Run_Controls;
    const float factor = 1.2f;
    return std::abs(rc.Cry) < 2 && refined && rc.Zid != 2 &&
           !(factor * rc.Previous_Chi2 > rc.Global_Chi2) && Sequential_Mode == 0;
}

// The decision must come before Zid is set to 2, because it refuses a Zid of 2; the target name
// and the writing come after, so both see the new value. Zid is not restored here.
void Write_Control_File(bool refined) {
    auto& rc = Run_Controls;
    Control_File_Not_Written.clear();
    if (rc.Zid == 0) return;
    const bool beside = Save_Beside_Control_File(refined);
    if (beside) rc.Zid = 2;
    // The error code is global, so an error left by earlier reading would otherwise be taken for a
    // failed write.
    quarnel::FindFMT_Error_Code = 0;
    const std::string target = ZID_Target_File();
    Write_ZID_File();
    if (quarnel::FindFMT_Error_Code != 0) {
        // Remembers the name for Stop_If_Control_File_Not_Written, which raises the stop later.
        // The return below also skips the notice that the parameters were saved.
        Control_File_Not_Written = target;
        const auto& m = quarnel::FindFMT_Messages;
        Write_Message(" => The control file could not be written:");
        for (int k = 1; k <= std::min(m.nlines, 5); ++k) Write_Message(m.lines(k));
        quarnel::FindFMT_Error_Code = 0;
        return;
    }
    if (beside) {
        Write_Message(" W A R N I N G! ");
        Write_Message(
            " Current parameters not saved to the current ZID file: final(Chi2) > "
            "1.2*initial(Chi2) ");
        Write_Message(" Current parameters are saved in a file of extension NEW ");
    }
}

void Stop_If_Control_File_Not_Written() {
    if (Control_File_Not_Written.empty()) return;
    // The name is copied and the global cleared before the warning, so a second call does nothing.
    const std::string file = Control_File_Not_Written;
    Control_File_Not_Written.clear();
    Show_Stop_Warning(" The refined control file was not written: " + file, 1);
}

void Write_Inverse_Matrix_Listing() {
    const int nref = refined_count();
    if (nref <= 1 || Run_Controls.Mat != 3) return;
    const auto& pa = Parameter_Arrays;
    // The count becomes the repeat factor of the row: 12 parameters give 12 fields of g11.3
    // between the row number and the final shift.
    const std::string row_format = "(i4," + rt::Format_Text("(i3)", nref) + "g11.3,g14.3)";
    Write_Listing(Listing_Unit, "(/,a,/)",
                  " ==> Inverse of the LSQ matrix and final list of shifts:");
    std::vector<std::int32_t> columns(nref);
    for (int i = 1; i <= nref; ++i) columns[i - 1] = i;
    // The 4x and i11 match the i4 and g11.3 of the rows, so each number stands over its column.
    Write_Listing(Listing_Unit, "(4x,50i11)", columns);
    std::vector<float> row(nref);
    for (int i = 1; i <= nref; ++i) {
        for (int j = 1; j <= nref; ++j) row[j - 1] = pa.RJAC(i, j);
        Write_Listing(Listing_Unit, row_format, i, row, pa.VX(i));
    }
}

void Write_Correlation_Listing() {
    const int nref = refined_count();
    if (nref <= 1 || Run_Controls.Mat == 0) return;
    const auto& pa = Parameter_Arrays;
    Write_Listing(Listing_Unit, "(/,/,a)", " => Parameters with Correlation greater that 50% ==>");
    // Visits each pair once, with i below j, and leaves out the diagonal.
    for (int i = 1; i < nref; ++i)
        for (int j = i + 1; j <= nref; ++j) {
            const double p = static_cast<double>(pa.RJAC(j, j)) * pa.RJAC(i, i);
            // A parameter whose diagonal term vanished has no correlation to list.
            if (p == 0.0) continue;
            const double s = p < 0.0 ? -1.0 : 1.0;
            // The element is divided by the root of the product of the two diagonal terms:
            // diagonals 4 and 9 with an element of 4.5 give 75 percent. The absolute value keeps
            // the root real when the product is negative.
            const double c = 100.0 * pa.RJAC(i, j) * s / std::sqrt(std::abs(p));
            // Infinities and NaN have no meaningful integer to round to, so they are dropped
            // first.
            if (!std::isfinite(c)) continue;
            const long rounded = std::lround(c);
            // The test uses the rounded percentage: 50.4 becomes 50 and is skipped, 50.6 becomes
            // 51 and is listed.
            if (rounded <= 50) continue;
            Write_Listing(
                Listing_Unit, "(a,a,a,a,i4,a)", " -> Correlation of parameter: ", name_of(i),
                "      with: ", name_of(j) + "  -> ", static_cast<std::int32_t>(rounded), "%");
        }
}

// A Cry of 3 or -3 changes only the heading. With no refined parameters the heading is still
// printed and the list is empty.
void Write_Final_Parameter_List() {
    if (std::abs(Run_Controls.Cry) == 3) {
        const std::string line(87, '-');
        Write_Listing(Listing_Unit, "(/,5x,a)", line);
        Write_Listing(Listing_Unit, "(5x,a)",
                      " SYMBOLIC NAMES AND AVERAGE VALUES AND SIGMA OF PARAMETERS USED IN "
                      "SIMULATED ANNEALING:");
        Write_Listing(Listing_Unit, "(5x,a,/)", line);
    } else {
        const std::string line(65, '-');
        Write_Listing(Listing_Unit, "(/,5x,a)", line);
        Write_Listing(Listing_Unit, "(5x,a)",
                      " SYMBOLIC NAMES AND FINAL VALUES AND SIGMA OF REFINED PARAMETERS:");
        Write_Listing(Listing_Unit, "(5x,a,/)", line);
    }
    const auto& pa = Parameter_Arrays;
    for (int i = 1; i <= refined_count(); ++i)
        Write_Listing(Listing_Unit, "(5x,a,i4,a,a,e18.8,a,e18.8,a)", " ->  Parameter number ", i,
                      " : ", name_of(i), pa.VALX(i), "( +/-", Deviation{pa.SVALX(i)}, " )");
}

}  // namespace engine
