/*
 * Checks the summing of numors into one diffraction pattern against synthetic records whose counts
 * follow simple formulas, so each expected intensity, variance and number of contributions can be
 * worked out by hand. Small builders fill the records, a mask selects the active ones, and the
 * summing routines write the pattern. Success or failure is reported through the globals
 * Instrm_Data_Error and Instrm_Data_Error_Text, which is why they are examined right after a call,
 * before the next one. Several tests go on changing the same list or pattern between calls, so the
 * order of their statements matters.
 */
#include "rawdata/numor_sums.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "rawdata/detector_calibration.h"

namespace {

using namespace quarnel;

// Indices run from 1 to n, as in the other Array loops here; index 0 is not an element.
Array<bool, 1> all_active(int n) {
    Array<bool, 1> a(n);
    for (int i = 1; i <= n; ++i) a(i) = true;
    return a;
}

// A K7R numor of 13 frames from 150 to 156 degrees, 25 counters 6 degrees apart, whose counts
// are the straight line 1000 + 2 x of the counter's angle x.
Powder_Numor_Record k7r_line(int numor) {
    Powder_Numor_Record r;
    Init_Powder_Numor(r, 4, 25, 13);
    r.numor = numor;
    r.instrument = "K7R";
    r.title = "Line";
    r.header = "h";
    r.n_angles = 2;
    r.wavelength = 1.5f;
    r.t_sample = 10.0f;
    for (int f = 1; f <= 13; ++f) {
        // Row 1 holds the frame's time, row 2 its monitor (501 to 513) and row 3 the angle of
        // counter 1.
        r.frame_values(1, f) = 2.0f;
        r.frame_values(2, f) = 500.0f + f;
        r.frame_values(3, f) = 150.0f + 0.5f * (f - 1);
        for (int i = 1; i <= 25; ++i) {
            // Counter 25 in frame 1 stands at 150 - 144 = 6 degrees and counter 1 in frame 13 at
            // 156, so counts run from 1012 to 1312, the ymin and ymax expected later.
            const float x = r.frame_values(3, f) - 6.0f * (i - 1);
            r.counts(i, f) = 1000.0f + 2.0f * x;
        }
    }
    // Must stay 13 frames times 2.0; three such numors give the count time of 78 expected by the
    // merge test.
    r.time = 26.0f;
    return r;
}

TEST(NumorSums, K7RSplineMergeOfIdenticalNumors) {
    const int n = 3;
    Powder_Numor_List list(n);
    for (int k = 1; k <= n; ++k) list(k) = k7r_line(54320 + k);
    Diffraction_Pattern p;
    Sum_Active_Numors(list, n, all_active(n), p);
    ASSERT_FALSE(Instrm_Data_Error) << Instrm_Data_Error_Text;
    EXPECT_FLOAT_EQ(p.xmin, 6.0f);
    EXPECT_FLOAT_EQ(p.xmax, 156.0f);
    EXPECT_FLOAT_EQ(p.step, 0.5f);
    // (156 - 6) / 0.5 + 1 = 301 points, both ends included.
    ASSERT_EQ(p.npts, 301);
    EXPECT_EQ(p.instrument, "K7R");
    EXPECT_FLOAT_EQ(p.monitor, 501.0f);  // first frame of the first numor
    EXPECT_FLOAT_EQ(p.count_time, 78.0f);
    EXPECT_FLOAT_EQ(p.wavelengths(1), 1.5f);
    EXPECT_EQ(p.data_kind, "neutrons_cw");
    EXPECT_EQ(p.title, "Line, Instr: K7R, Header:h  Numors added from   54321 to   54323");
    for (int i = 1; i <= p.npts; ++i) {
        const float x = 6.0f + 0.5f * (i - 1);
        ASSERT_FLOAT_EQ(p.x(i), x);
        // The chord spline reproduces the straight line; each numor adds the same curves, so
        // the variance is the intensity over the number of contributions.
        EXPECT_NEAR(p.y(i), 1000.0f + 2.0f * x, 2e-3f) << x;
        // Each counter sweeps 6 degrees, so neighbours share just their end angle. At x = 12
        // counter 25 in its last frame meets counter 24 in its first, giving 3 * 2 = 6
        // contributions; at 12.5 there are 3. The outer ends 6 and 156 have no neighbour.
        // Comparing fmod with zero is exact because multiples of 0.5 have no rounding error in
        // float.
        const int per_numor = std::fmod(x - 6.0f, 6.0f) == 0.0f && x > 6.0f && x < 156.0f ? 2 : 1;
        EXPECT_EQ(p.nd(i), n * per_numor) << x;
        // The field sigma holds a variance, not a standard deviation: at x = 12 it is 1024 / 6,
        // about 170.7.
        EXPECT_NEAR(p.sigma(i), p.y(i) / p.nd(i), 1e-3f) << x;
    }
    EXPECT_NEAR(p.ymin, 1012.0f, 2e-3f);
    EXPECT_NEAR(p.ymax, 1312.0f, 2e-3f);
}

TEST(NumorSums, K7RWithCalibration) {
    Powder_Numor_List list(1);
    list(1) = k7r_line(7);
    // A reference into the list, so the counts and the zero monitor written through r below reach
    // the summing calls.
    Powder_Numor_Record& r = list(1);
    Detector_Calibration_Record cal;
    cal.Num_Detectors = 25;
    cal.Cells_Per_Detector = 1;
    cal.Detector_Position.resize(25);
    cal.Cell_Efficiency.resize(1, 25);
    cal.Cell_Active.resize(1, 25);
    // Counter 1 offset by -0.25; counter i further by -6 (i - 1); efficiency 0.5 + 0.05 i.
    cal.Detector_Position(1) = -0.25f;
    for (int i = 1; i <= 25; ++i) {
        if (i > 1) cal.Detector_Position(i) = -6.0f * (i - 1);
        cal.Cell_Efficiency(1, i) = 0.5f + 0.05f * i;
        cal.Cell_Active(1, i) = i != 25;
    }
    // Counts such that the normalised values v * c / (monitor * E) are 3 x + 40, v = 2000.
    for (int f = 1; f <= 13; ++f)
        for (int i = 1; i <= 25; ++i) {
            // The offset of counter 1 applies to the others too: counter 2 in frame 1 stands at
            // 150 - 0.25 - 6 = 143.75.
            const float x = r.frame_values(3, f) - 0.25f - 6.0f * (i - 1);
            r.counts(i, f) =
                (3.0f * x + 40.0f) * r.frame_values(2, f) * cal.Cell_Efficiency(1, i) / 2000.0f;
        }
    Diffraction_Pattern p;
    Sum_K7R_Numors(list, 1, all_active(1), p, 2000.0f, &cal);
    ASSERT_FALSE(Instrm_Data_Error) << Instrm_Data_Error_Text;
    // Counter 25 is out: the range starts with counter 24.
    EXPECT_FLOAT_EQ(p.xmin, 150.0f - 0.25f - 138.0f);
    EXPECT_FLOAT_EQ(p.xmax, 155.75f);
    for (int i = 1; i <= p.npts; ++i) {
        EXPECT_NEAR(p.y(i), 3.0f * p.x(i) + 40.0f, 2e-3f);
        // Points where two counters meet mix two efficiencies and are left out. Elsewhere k
        // follows from the distance to the upper end: x = 149.5 gives 6.25 / 6, rounded up to
        // counter 2. The max covers x = 155.75, where the quotient is 0.
        if (p.nd(i) == 1) {
            // Inside counter k alone: weight 1 / E(k).
            const int k = std::max(1, static_cast<int>(std::ceil((155.75f - p.x(i)) / 6.0f)));
            EXPECT_NEAR(p.sigma(i), p.y(i) / cal.Cell_Efficiency(1, k), 1e-2f) << p.x(i);
        }
    }
    // A frame monitor of zero cannot be normalised.
    r.frame_values(2, 4) = 0.0f;
    Sum_K7R_Numors(list, 1, all_active(1), p, 2000.0f, &cal);
    EXPECT_TRUE(Instrm_Data_Error);
}

Powder_Numor_Record s9_numor(float monitor) {
    Powder_Numor_Record r;
    Init_Powder_Numor(r, 9, 64, 9);
    r.n_angles = 0;
    r.numor = 900;
    // The leading blank and lower case are deliberate input: the pattern must still report "S9".
    r.instrument = " s9";
    r.monitor = monitor;
    r.time = 60.0f;
    r.frame_values(3, 1) = 10.0f;
    for (int b = 1; b <= 9; ++b)
        for (int m = 1; m <= 64; ++m)
            r.counts(m, b) = 100.0f + 10.0f + 15.0f * (b - 1) + 0.125f * (m - 1);
    return r;
}

TEST(NumorSums, S9GridAndBanks) {
    Powder_Numor_List list(2);
    list(1) = s9_numor(5000.0f);
    list(2) = s9_numor(5000.0f);
    Array<bool, 1> first_only{true, false};
    Diffraction_Pattern p;
    Sum_Active_Numors(list, 2, first_only, p);
    ASSERT_FALSE(Instrm_Data_Error) << Instrm_Data_Error_Text;
    EXPECT_FLOAT_EQ(p.xmin, 10.0f);
    EXPECT_FLOAT_EQ(p.xmax, 137.875f);
    // 127.875 / 0.125 + 1 = 1024 points, the gaps between banks included.
    ASSERT_EQ(p.npts, 1024);
    EXPECT_EQ(p.instrument, "S9");
    for (int i = 1; i <= p.npts; ++i) {
        const float x = p.x(i);
        const float in_bank = std::fmod(x - 10.0f, 15.0f);
        if (in_bank <= 7.875f) {
            EXPECT_NEAR(p.y(i), 100.0f + x, 1e-3f) << x;
            EXPECT_EQ(p.nd(i), 1);
            EXPECT_NEAR(p.sigma(i), p.y(i), 1e-3f);  // weight v / monitor = 1
        } else {
            // A grid point that no cell reaches keeps intensity 0 with a variance of 1, so nd is
            // what tells it from a measured zero.
            EXPECT_EQ(p.y(i), 0.0f) << x;
            EXPECT_EQ(p.sigma(i), 1.0f);
            EXPECT_EQ(p.nd(i), 0);
        }
    }
    // Bank 3 only: the grid spans all banks, only 40..47.875 holds counts.
    Sum_S9_Numors(list, 2, first_only, p, std::nullopt, 3);
    EXPECT_EQ(p.npts, 1024);
    for (int i = 1; i <= p.npts; ++i)
        EXPECT_EQ(p.nd(i) > 0, p.x(i) >= 40.0f && p.x(i) <= 47.875f) << p.x(i);
    // Bank 10 is beyond the nine that exist, so nothing is added and the intensities stay 0.
    Sum_S9_Numors(list, 2, first_only, p, std::nullopt, 10);
    EXPECT_EQ(p.ymax, 0.0f);
    // A second numor of half the monitor is scaled to the first: same intensity, variance
    // (1 + 2) y / 4.
    list(2).monitor = 2500.0f;
    for (int b = 1; b <= 9; ++b)
        for (int m = 1; m <= 64; ++m) list(2).counts(m, b) *= 0.5f;
    Sum_S9_Numors(list, 2, all_active(2), p);
    ASSERT_FALSE(Instrm_Data_Error);
    EXPECT_NEAR(p.y(1), 110.0f, 1e-3f);
    // The second numor counts 55, scaled by 2 to 110 with variance 55 * 4 = 220. Averaging the two
    // gives (110 + 220) / 4 = 82.5.
    EXPECT_NEAR(p.sigma(1), 3.0f * 110.0f / 4.0f, 1e-3f);
    list(2).monitor = 0.0f;
    Sum_S9_Numors(list, 2, all_active(2), p);
    EXPECT_TRUE(Instrm_Data_Error);
}

Powder_Numor_Record x52_numor(int numor, float wavelength, float monitor, float time) {
    Powder_Numor_Record r;
    Init_Powder_Numor(r, 0, 4, 2);
    r.numor = numor;
    r.instrument = "X52";
    r.title = "Si";
    r.wavelength = wavelength;
    r.scan_start = 2.0f;
    r.scan_step = 0.1f;
    r.monitor = monitor;
    r.time = time;
    for (int c = 1; c <= 4; ++c) {
        r.counts(c, 1) = 10.0f * c;
        r.counts(c, 2) = 999.0f;  // other frames are never added
    }
    return r;
}

TEST(NumorSums, CellByCell) {
    Powder_Numor_List list(3);
    list(1) = x52_numor(11, 1.28f, 100.0f, 40.0f);
    // A wavelength 0.05 away from the others is still accepted, whereas the 1.48 set further down,
    // 0.20 away, is refused.
    list(2) = x52_numor(12, 1.33f, 100.0f, 40.0f);
    list(3) = x52_numor(13, 1.28f, 100.0f, 40.0f);
    Diffraction_Pattern p;
    // A negative norm means a counting time, here 60 s; a positive one, as in the last call of
    // this test, means a monitor.
    Sum_Active_Numors(list, 3, all_active(3), p, -60.0f);
    ASSERT_FALSE(Instrm_Data_Error) << Instrm_Data_Error_Text;
    ASSERT_EQ(p.npts, 4);
    // Summed counts 30 c over 120 s, scaled to 60 s: halved, variance quartered.
    for (int c = 1; c <= 4; ++c) {
        EXPECT_FLOAT_EQ(p.x(c), 2.0f + 0.1f * (c - 1));
        EXPECT_FLOAT_EQ(p.y(c), 15.0f * c);
        EXPECT_FLOAT_EQ(p.sigma(c), 30.0f * c / 4.0f);
        EXPECT_EQ(p.nd(c), 1);
    }
    EXPECT_FLOAT_EQ(p.count_time, 120.0f);
    EXPECT_FLOAT_EQ(p.monitor, 300.0f);
    // The monitor sum of 300 is scaled by the same factor 60 / 120 as the counts.
    EXPECT_FLOAT_EQ(p.norm_monitor, 150.0f);
    EXPECT_EQ(p.title, "Si, Instr: X52, Header:  Numors added from      11 to      13");
    // A norm of zero is not an error; it scales everything to zero.
    Sum_Active_Numors(list, 3, all_active(3), p, 0.0f);
    EXPECT_EQ(p.ymax, 0.0f);
    EXPECT_EQ(p.norm_monitor, 0.0f);

    list(2).wavelength = 1.48f;
    Sum_Active_Numors(list, 3, all_active(3), p);
    EXPECT_EQ(Instrm_Data_Error_Text,
              "Impossible to add the numors selected. Not all Numors have the same Wavelength!");
    EXPECT_EQ(p.npts, 0);
    EXPECT_EQ(p.title, "  Numors added from      11 to      13");  // blank, then the note
    // Only active numors are compared, so masking out the odd wavelength makes the same list
    // summable again.
    Array<bool, 1> skip_second{true, false, true};
    Sum_Active_Numors(list, 3, skip_second, p);
    EXPECT_FALSE(Instrm_Data_Error);

    // Calibrated positions in the cell order.
    Detector_Calibration_Record cal;
    cal.Num_Detectors = 4;
    cal.Cells_Per_Detector = 1;
    cal.Detector_Position = Array<float, 1>{0.3f, 0.1f, 0.4f, 0.2f};
    cal.Cell_Efficiency.resize(1, 4);
    cal.Cell_Active.resize(1, 4);
    for (int c = 1; c <= 4; ++c) cal.Cell_Efficiency(1, c) = 2.0f;
    // Lists the cells by ascending position: cell 2 at 0.1, 4 at 0.2, 1 at 0.3, 3 at 0.4. This is
    // a global, so it stays in force until released below.
    X52_Cell_Order = Array<int, 1>{2, 4, 1, 3};
    Sum_Active_Numors(list, 3, skip_second, p, std::nullopt, std::nullopt, &cal, true, true);
    ASSERT_FALSE(Instrm_Data_Error) << Instrm_Data_Error_Text;
    // xmin remains the scan start, while the first point lies at 2.0 + 0.1.
    EXPECT_FLOAT_EQ(p.xmin, 2.0f);
    EXPECT_FLOAT_EQ(p.x(1), 2.1f);
    EXPECT_FLOAT_EQ(p.y(1), 20.0f);  // cell 2, two numors of 20 divided by efficiency 2
    EXPECT_FLOAT_EQ(p.x(4), 2.4f);
    // The last point is cell 3: two numors of 30 divided by efficiency 2.
    EXPECT_FLOAT_EQ(p.y(4), 30.0f);
    X52_Cell_Order.release();
    Sum_Active_Numors(list, 3, skip_second, p, std::nullopt, std::nullopt, &cal, true);
    EXPECT_TRUE(Instrm_Data_Error);
    list(1).monitor = 0.0f;
    list(3).monitor = 0.0f;
    Sum_Active_Numors(list, 3, skip_second, p, 100.0f);
    EXPECT_TRUE(Instrm_Data_Error);
}

TEST(NumorSums, CellByCellAddsEveryCellOfEveryWidth) {
    // Each cell's sum is the single-precision sum of the active numors in their order, whatever
    // the number of cells, and a numor with more rows than the first adds only the first's cells.
    for (int cells : {1, 7, 8, 9, 15, 16, 17, 1600, 1603}) {
        // The widths lie around multiples of 8, so cells left over after whole groups of eight
        // would show if they were skipped.
        SCOPED_TRACE(std::to_string(cells) + " cells");
        Powder_Numor_List list;
        Create_Powder_Numor_List(5, cells, 0, 1, list);
        for (int k = 1; k <= 5; ++k) {
            list(k).instrument = "X52";
            list(k).monitor = 10.0f * k;
            list(k).time = 1.5f;
            for (int c = 1; c <= cells; ++c)
                list(k).counts(c, 1) = 0.1f * static_cast<float>(k * 7919 % 13) + 0.37f * c;
        }
        // Initialising again clears the earlier fields, so the instrument has to be set once more,
        // and the monitor stays 0 as the final check expects.
        Init_Powder_Numor(list(4), 0, cells + 5, 1);
        list(4).instrument = "X52";
        // Near 1e6 a float resolves only steps of 0.0625, so adding the numors in another order
        // could change the rounded sum, which is compared exactly.
        for (int c = 1; c <= cells + 5; ++c) list(4).counts(c, 1) = 1.0e6f + c;
        Array<bool, 1> active = all_active(5);
        active(2) = false;
        Powder_Numor_Record sum;
        Add_Powder_Numors(list, 5, active, sum);
        ASSERT_FALSE(Instrm_Data_Error) << Instrm_Data_Error_Text;
        ASSERT_EQ(sum.counts.rows(), cells);
        for (int c = 1; c <= cells; ++c) {
            float want = 0.0f;
            for (int k : {1, 3, 4, 5}) want += list(k).counts(c, 1);
            ASSERT_EQ(sum.counts(c, 1), want) << "cell " << c;
        }
        EXPECT_FLOAT_EQ(sum.monitor, 10.0f + 30.0f + 0.0f + 50.0f);
    }
}

TEST(NumorSums, ListChecks) {
    Powder_Numor_List list(2);
    list(1) = x52_numor(1, 1.0f, 1.0f, 1.0f);
    list(2) = x52_numor(2, 1.0f, 1.0f, 1.0f);
    Diffraction_Pattern p;
    p.title = "old";
    Sum_Active_Numors(list, 0, all_active(2), p);
    EXPECT_EQ(Instrm_Data_Error_Text, " Number of Numors in the List was zero!");
    // The old title is gone even though the sum failed: the pattern is reset before the error is
    // reported.
    EXPECT_EQ(p.title, "");
    Sum_Active_Numors(list, 2, Array<bool, 1>{false, false}, p);
    EXPECT_EQ(Instrm_Data_Error_Text, " Number of active Numors in the List was zero!");
    list(1).instrument = "   ";
    Sum_Active_Numors(list, 2, all_active(2), p);
    EXPECT_EQ(Instrm_Data_Error_Text, " The Instrument name for the first active numor was empty!");
    list(1).instrument = "P6V";
    Sum_Active_Numors(list, 2, all_active(2), p);
    // No error and yet no points: a caller has to look at npts as well as the error flag.
    EXPECT_FALSE(Instrm_Data_Error);
    EXPECT_EQ(p.npts, 0);
    EXPECT_EQ(p.title, "  Numors added from       1 to       2");
}

}  // namespace
