// The function the cycles minimise is a function of the point and its peak windows alone: a job
// that a run has read and set up (with no cycle, so that its state is the job's) calculated at
// its point, then at other points in other orders, with the caches of the peak routines cold or
// warm and with windows made at other points in between, gives the point the same weighted sum of
// squares every time, to 1e-12 of it (in practice bit for bit).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/cycle/model_snapshot.h"
#include "engine/cycle/run_cycles.h"
#include "engine/profiles/profile_axial_asym.h"
#include "engine/storage/data_model.h"
#include "engine/sums/fast_profile_nuclear.h"
#include "engine/sums/profile_cw.h"
#include "engine/sums/profile_overlap.h"

namespace cycle_test {

// The point of the job with every value of the model moved by a part of itself that differs
// from value to value (from -3 to 3 times `part`): another point of the same job.
inline engine::Model_Snapshot Moved_Point(const engine::Model_Snapshot& point, double part) {
    engine::Model_Snapshot moved = point;
    for (std::size_t k = 0; k < moved.values.size(); ++k)
        moved.values[k] *= static_cast<float>(1.0 + part * static_cast<double>(k % 7) - 3.0 * part);
    return moved;
}

inline void Expect_Sum_Is_A_Function_Of_The_Point(const std::string& job) {
    using namespace engine;
    const int n = Run_Controls.Num_Refined_Params;
    bool negative = false;
    const auto sum_at = [&](const Model_Snapshot& point, bool make_windows) {
        Restore_Model_Snapshot(point);
        Calculate_Patterns(1, n, make_windows, negative);
        return Weighted_Sum_Of_Squares();
    };
    Model_Snapshot start;
    Take_Model_Snapshot(start);
    // The windows made for the start from its own widths: it is calculated, then its windows are
    // made from what that calculation left.
    sum_at(start, true);
    const double first = sum_at(start, true);
    const Peak_Windows windows = Current_Peak_Windows();
    ASSERT_TRUE(std::isfinite(first) && first > 0.0) << job;
    const auto expect_first = [&](double sum, const std::string& what) {
        EXPECT_NEAR(sum, first, 1.0e-12 * first) << job << ": " << what;
    };
    expect_first(sum_at(start, false), "calculated again");
    const Model_Snapshot a = Moved_Point(start, 2.0e-4), b = Moved_Point(start, -5.0e-4);
    // Other points before it, in two orders, in the start's windows.
    EXPECT_NE(sum_at(a, false), first) << job;
    EXPECT_NE(sum_at(b, false), first) << job;
    expect_first(sum_at(start, false), "after two other points");
    sum_at(b, false);
    sum_at(a, false);
    expect_first(sum_at(start, false), "after them in the other order");
    // The caches of the peak routines cold: the slots of the reflections and the saved geometries
    // of the axial asymmetry forgotten.
    profile::Forget_CW_Reflections();
    Forget_Nuclear_Reflections();
    for (Axial_Geometry_Key& key : Axial_Asym_Cache.Key) key.Valid = false;
    expect_first(sum_at(start, false), "with the caches cold");
    // Windows made at another point in between, then made again for the start.
    sum_at(a, true);
    sum_at(a, true);
    sum_at(start, false);
    sum_at(start, true);
    EXPECT_TRUE(Current_Peak_Windows() == windows) << job << ": the windows made again";
    expect_first(sum_at(start, false), "in the windows made again for it");
    // Windows made for the point's own peaks, found before its points are calculated (as the
    // cycles make them with Ias 1): the windows made last, whatever point they were made for,
    // leave no trace, and the peaks found first are those the point's calculation finds.
    const auto in_own_windows = [&](const Model_Snapshot& point) {
        Restore_Model_Snapshot(point);
        Calculate_Patterns(1, n, false, negative, [] {
            for (int p = 1; p <= Dimensions.Number_of_Patterns; ++p)
                if (!Pattern_Block.Int_Flag(p))
                    Set_Contributing_Reflections(p, Pattern_Block.NPTS(p));
        });
        return Weighted_Sum_Of_Squares();
    };
    sum_at(a, true);
    sum_at(a, true);
    expect_first(in_own_windows(start), "in windows made for its own peaks after another point's");
    EXPECT_TRUE(Current_Peak_Windows() == windows) << job << ": the windows made for its peaks";
    sum_at(b, true);
    in_own_windows(a);
    expect_first(in_own_windows(start), "in windows made for its own peaks, from another point");
    Restore_Model_Snapshot(start);
}

}  // namespace cycle_test
