#pragma once
// What the tests of the peak fits share: a fixture that works in the scratch directory and
// clears the fitting tables afterwards (with a variant that starts from an empty fitting job),
// profile 1 from given points, and the start of a fitting job's tables.

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tervisk_test_support.h"
#include "tvsk_fitting.h"
#include "tvsk_peak_fit.h"

namespace tervisk_test {

// The fits write their report and parameter files beside the data file and in the current
// directory: both are the scratch directory.
class Fit_Test : public Workbench_Test {
  protected:
    void SetUp() override {
        Workbench_Test::SetUp();
        old_ = std::filesystem::current_path();
        std::filesystem::current_path(scratch.path());
    }
    void TearDown() override {
        std::filesystem::current_path(old_);
        tervisk::Clear_Fitting_Data();
        Workbench_Test::TearDown();
    }
    std::filesystem::path old_;
};

// The tests of the fitting dialogs and peak commands start, besides, from an empty fitting job
// with the default conditions of the least squares and its peaks not taken from a search.
class Fitting_Test : public Fit_Test {
  protected:
    void SetUp() override {
        Fit_Test::SetUp();
        tervisk::Clear_Fitting_Data();
        tervisk::Peak_Fit().Fit_Conditions = quarnel::LM_Conditions{};
        tervisk::Peak_Fit().Peaks_From_Search = false;
    }
};

// Profile 1 from the given points (variance = counts, at least 1), a data profile.
inline quarnel::Diffraction_Pattern& Put_Fit_Profile(const std::vector<float>& x,
                                                     const std::vector<float>& y,
                                                     const std::string& scat_var,
                                                     const std::string& title) {
    tervisk::Profile_Store& s = tervisk::Store();
    s.nperfiles = 1;
    quarnel::Diffraction_Pattern& p = s.Profiles[1];
    tervisk::Clear_Profile(p);
    quarnel::Allocate_Pattern_Arrays(p, static_cast<int>(x.size()));
    for (int i = 1; i <= p.npts; ++i) {
        p.x(i) = x[static_cast<std::size_t>(i - 1)];
        p.y(i) = y[static_cast<std::size_t>(i - 1)];
        p.sigma(i) = std::max(p.y(i), 1.0f);
    }
    p.scat_var = scat_var;
    p.title = title;
    s.Extras[1].kind = "DATA";
    return p;
}

// The fitting tables cleared for a new job: the background nodes (abscissa, height), all
// refined, spanning the fitting range; `npeaks` peaks to fit, none selected on the plot.
inline void Start_Fit_Job(const std::vector<std::pair<float, float>>& nodes, int npeaks) {
    tervisk::Clear_Fitting_Data();
    tervisk::Fitting_Tables& t = tervisk::Fitting();
    tervisk::Peak_Fit_Data& d = tervisk::Peak_Fit();
    d.Fit_Conditions = quarnel::LM_Conditions{};
    for (std::size_t i = 0; i < nodes.size(); ++i)
        t.Background_Points[i + 1] = {nodes[i].first, nodes[i].second};
    tervisk::Store().N_Background_Points = static_cast<int>(nodes.size());
    tervisk::Store().N_Selected_Peaks = 0;
    d.N_Fit_Background = static_cast<int>(nodes.size());
    d.Background_Codes.fill(1);
    t.Fit_Range_Low_X = nodes.front().first;
    t.Fit_Range_High_X = nodes.back().first;
    t.N_Fit_Peaks = npeaks;
}

}  // namespace tervisk_test
