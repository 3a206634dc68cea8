#pragma once
// What the tests of the peak fits share: each runs in the scratch directory, where the fits
// write their files, from an empty fitting job with the default conditions of the
// least-squares and its peaks not taken from a search; the job is cleared again after it.

#include <filesystem>

#include "tervisk_test_support.h"
#include "tvsk_fitting.h"
#include "tvsk_peak_fit.h"

namespace tervisk_test {

class Fitting_Test : public Workbench_Test {
  protected:
    void SetUp() override {
        Workbench_Test::SetUp();
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(scratch.path());
        tervisk::Clear_Fitting_Data();
        tervisk::Peak_Fit().Fit_Conditions = quarnel::LM_Conditions{};
        tervisk::Peak_Fit().Peaks_From_Search = false;
    }
    void TearDown() override {
        std::filesystem::current_path(old_);
        tervisk::Clear_Fitting_Data();
        Workbench_Test::TearDown();
    }
    std::filesystem::path old_;
};

}  // namespace tervisk_test
