// The stacking-fault program's profile file read by the workbench: its points and excluded
// region come back as written.

#include <gtest/gtest.h>

#include <string>

#include "numerics/runtime_units.h"
#include "profiles/tvsk_prf.h"
#include "profiles/tvsk_store.h"
#include "stacking_model.h"
#include "stacking_profile.h"
#include "support/console_files.h"

namespace {

TEST(Layrex_Profile_File, ReadsBackInTheWorkbench) {
    console_test::Scratch_Directory scratch;
    console_test::Console_Capture console;
    // The stacking model and the experimental data are program-wide state, so the reset comes
    // first; later it could undo the values set below.
    layrex::Reset_Stacking_Program();
    layrex::Stacking_Model.Lambda1 = 1.5406f;
    layrex::Experimental.N_Excluded = 1;
    // The region 12 to 14 lies inside the points' range, 11 to 18. It is the first element here
    // but comes back at index 1 of the reader's arrays.
    layrex::Experimental.Excluded_Low = {12.0f};
    layrex::Experimental.Excluded_High = {14.0f};
    quarnel::Diffraction_Pattern p;
    quarnel::Allocate_Pattern_Arrays(p, 8);
    p.title = "faulted copper";
    for (int i = 1; i <= 8; ++i) {
        p.x(i) = 10.0f + i;
        p.y(i) = 100.0f + 10.0f * i;
        // Calculated values stay 5 below the observed ones, 105 against 110 at point 1, so swapped
        // columns would fail the checks below.
        p.ycalc(i) = 95.0f + 10.0f * i;
        p.bgr(i) = 5.0f;
    }
    // The smallest observed value, at i = 1.
    p.ymin = 110.0f;
    namespace rt = quarnel::runtime;
    rt::Open_Options o;
    o.status = rt::File_Status::Replace;
    ASSERT_EQ(rt::Open_Unit(25, "cu.prf", o), rt::IO_OK);
    layrex::Write_Average_Cell_PRF(p, 25, 20.0f);
    // Closed before the file is read by name, since records still buffered could be missing from
    // it.
    rt::Close_Unit(25);

    tervisk::Diffraction_Pattern read;
    tervisk::Profile_Extras extras;
    std::string message;
    ASSERT_TRUE(tervisk::Read_PRF_File("cu.prf", read, extras, message)) << message;
    ASSERT_EQ(read.npts, 8);
    for (int i = 1; i <= 8; ++i) {
        EXPECT_FLOAT_EQ(read.x(i), 10.0f + i) << i;
        EXPECT_NEAR(read.y(i), 100.0f + 10.0f * i, 1e-3) << i;
        EXPECT_NEAR(read.ycalc(i), 95.0f + 10.0f * i, 1e-3) << i;
    }
    ASSERT_EQ(extras.nexcl, 1);
    EXPECT_FLOAT_EQ(extras.excl_min[1], 12.0f);
    EXPECT_FLOAT_EQ(extras.excl_max[1], 14.0f);
    // Without an average cell the file lists no reflections.
    EXPECT_EQ(extras.nrefl, 0);
}

}  // namespace
