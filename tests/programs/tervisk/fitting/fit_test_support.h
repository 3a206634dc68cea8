#pragma once
// What the tests of the peak fits share: a fixture that works in the scratch directory and
// clears the fitting tables afterwards (with a variant that starts from an empty fitting job),
// profile 1 from given points, and the start of a fitting job's tables.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "fitting/tvsk_peak_fit.h"
#include "fitting/tvsk_pik_file.h"
#include "messages/messages_window.h"
#include "profiles/tvsk_fitting.h"
#include "programs/tervisk/tervisk_test_support.h"
#include "support/console_files.h"
#include "winkit/winkit.h"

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

// The values a fit stores back, equal in two copies of the fitting tables.
inline void Expect_Same_Fit_Values(const tervisk::Fitting_Tables& a,
                                   const tervisk::Fitting_Tables& b) {
    EXPECT_EQ(a.Fit_Result_Available, b.Fit_Result_Available);
    EXPECT_EQ(a.Fit_Global_Params, b.Fit_Global_Params);
    EXPECT_EQ(a.Fit_Asym_Params, b.Fit_Asym_Params);
    EXPECT_EQ(a.Fit_Ka_Ratio, b.Fit_Ka_Ratio);
    EXPECT_EQ(a.Fit_Range_Low_Y, b.Fit_Range_Low_Y);
    EXPECT_EQ(a.Fit_Range_High_Y, b.Fit_Range_High_Y);
    for (std::size_t k = 1; k <= 4; ++k) {
        const tervisk::Fit_Peak_Record &p = a.Fit_Peaks[k], &q = b.Fit_Peaks[k];
        EXPECT_EQ(p.Position, q.Position) << "peak " << k;
        EXPECT_EQ(p.Intensity, q.Intensity) << "peak " << k;
        EXPECT_EQ(p.Width_Shift, q.Width_Shift) << "peak " << k;
        EXPECT_EQ(p.Eta_Shift, q.Eta_Shift) << "peak " << k;
        EXPECT_EQ(p.Alpha_Shift, q.Alpha_Shift) << "peak " << k;
        EXPECT_EQ(p.Fitted_FWHM, q.Fitted_FWHM) << "peak " << k;
        EXPECT_EQ(a.Background_Points[k].Value, b.Background_Points[k].Value) << "node " << k;
    }
}

// A fit that is refused (`refused_before`: before it runs) or not kept: its message box holds
// every expected text, the fitting tables are as they were, and the fitted curve is not
// put into the profile. A fit that ran writes its parameter file with the starting values,
// which reads back; a refused one writes none.
inline void Expect_Fit_Not_Kept(const std::vector<std::string>& boxes,
                                const std::vector<std::string>& texts,
                                const tervisk::Fitting_Tables& before, bool refused_before,
                                const std::string& pik, const std::vector<float>& positions) {
    const std::string head = refused_before ? "The fit was not started" : "The fit was not kept";
    const auto box = std::find_if(boxes.begin(), boxes.end(), [&](const std::string& b) {
        return b.find(head) != std::string::npos;
    });
    ASSERT_NE(box, boxes.end()) << "no box \"" << head << "\"";
    if (refused_before) {
        EXPECT_EQ(boxes.size(), 1u) << "a refused fit asks and reports nothing else";
    }
    for (const std::string& t : texts)
        EXPECT_NE(box->find(t), std::string::npos) << "no \"" << t << "\" in: " << *box;
    Expect_Same_Fit_Values(tervisk::Fitting(), before);
    EXPECT_FALSE(tervisk::Store().Profiles[1].ycalc_given);
    if (refused_before) {
        EXPECT_FALSE(std::filesystem::exists(pik));
        return;
    }
    ASSERT_TRUE(std::filesystem::exists(pik));
    const tervisk::Fitting_Tables fitted = tervisk::Fitting();
    bool error = false;
    tervisk::Read_PIK_File(pik, error);
    ASSERT_FALSE(error) << console_test::Read_File(pik);
    for (std::size_t k = 0; k < positions.size(); ++k)
        EXPECT_NEAR(tervisk::Fitting().Fit_Peaks[k + 1].Position, positions[k],
                    1e-4f * std::fabs(positions[k]))
            << console_test::Read_File(pik);
    tervisk::Fitting() = fitted;
}

}  // namespace tervisk_test
