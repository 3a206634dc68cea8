// The resolution lines a constant-wavelength fit appends to its _pf.irf, read by the engine's
// resolution-file reader as a lookup table (IRES 8): positions, Gaussian and Lorentzian
// widths and the two asymmetry values, row by row.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/data/resolution_file.h"
#include "engine/profiles/profile_axial_asym.h"
#include "engine/support/reader_job.h"
#include "fitting/tvsk_cw_fit.h"
#include "fitting/tvsk_peak_fit.h"
#include "profiles/tvsk_fitting.h"
#include "profiles/tvsk_store.h"
#include "winkit/winkit.h"

namespace {

namespace tv = tervisk;

class Pf_Irf : public reader_test::Reader_Job {};

TEST_F(Pf_Irf, resolution_lines_read_as_a_lookup_table) {
    winkit::Set_Message_Box_Responder([](const winkit::Message_Box&) { return winkit::Result_Yes_Or_OK; });
    // A noiseless profile of two doublets drawn by the model itself, fitted with the
    // resolution lines asked for.
    tv::Clear_Fitting_Data();
    tv::Fitting_Tables& t = tv::Fitting();
    tv::Peak_Fit_Data& d = tv::Peak_Fit();
    d.Fit_Conditions = quarnel::LM_Conditions{};
    d.N_Fit_Background = 2;
    d.Background_Codes.fill(1);
    t.Background_Points[1] = {40.0f, 100.0f};
    t.Background_Points[2] = {44.0f, 100.0f};
    t.Fit_Range_Low_X = 40.0f;
    t.Fit_Range_High_X = 44.0f;
    t.N_Fit_Peaks = 2;
    // The two doublets are made unlike each other, the first with a width shift and the second
    // with an eta shift, so the two resolution rows come from peaks of different shape. These
    // arrays count from 0 while Fit_Peaks counts from 1, hence k - 1 below.
    const float pos[2] = {41.0f, 43.0f}, dg[2] = {0.01f, 0.0f}, de[2] = {0.0f, 0.1f};
    for (int k = 1; k <= 2; ++k) {
        tv::Fit_Peak_Record& p = t.Fit_Peaks[static_cast<std::size_t>(k)];
        p.Position = pos[k - 1], p.Intensity = 8000.0f, p.Width_Shift = dg[k - 1], p.Eta_Shift = de[k - 1];
        p.Active = 1;
        p.Flags = {0, 1, 1, 1, 1, 0, 0};
    }
    t.Fit_Global_Params = {0.0f, 0.0f, 0.0f, 0.0025f, 0.0f, 0.4f, 0.0f};
    t.Fit_Asym_Params = {0.0f, 0.02f, 0.01f};
    t.Fit_Ka_Ratio = 0.5f;
    // Slot 0 is filler, the wavelengths sit at 1 and 2. By Bragg's law the second one puts a
    // partner about 0.11 degrees above the line at 41.
    t.Fit_Lambda = {0.0f, 1.5406f, 1.5444f};
    t.Fit_Cycles = 20;
    d.Intensities_Integrated = true;
    d.Fit_Jobt = 1;
    // The axial tables are shared by the whole process, so they are built only if no earlier test
    // has done it, and before the first profile is calculated.
    if (!engine::Axial_Tables_Ready) engine::Init_Axial_Asym_Tables();
    tv::Load_CW_Vector();
    tv::CW_Switches() = {true, false};
    tv::Profile_Store& s = tv::Store();
    s.nperfiles = 1;
    tv::Diffraction_Pattern& p = s.Profiles[1];
    tv::Clear_Profile(p);
    // 201 points in steps of 0.02 run from 40 to 40 + 200 * 0.02 = 44, exactly the fit range set
    // above.
    quarnel::Allocate_Pattern_Arrays(p, 201);
    auto truth = d.Fit_State;
    for (int i = 1; i <= 201; ++i) {
        p.x(i) = 40.0f + 0.02f * static_cast<float>(i - 1);
        tv::Calc_CW_Profile(i, p.x(i), p.y(i), truth, false);
        // Calc_CW_Profile has just stored p.y(i), so this line must follow it; sigma takes the
        // intensity itself, not its square root.
        p.sigma(i) = p.y(i);
    }
    p.title = "two doublets";
    d.Make_IRF = true;
    const std::string data = Write_Scratch("res.dat", "").string();
    int failure = 0;
    tv::Fit_CW_Peaks(data, p, failure);
    ASSERT_EQ(failure, 0);
    d.Make_IRF = false;
    winkit::Set_Message_Box_Responder(nullptr);

    // Dropping the four characters of ".dat" turns res.dat into res_pf.irf, beside the data file.
    const std::string irf = data.substr(0, data.size() - 4) + "_pf.irf";
    std::ifstream in(irf);
    ASSERT_TRUE(in) << irf;
    std::string line;
    std::getline(in, line);
    std::getline(in, line);
    std::vector<std::array<double, 5>> rows;
    // Two heading lines are skipped before this loop. A row is kept only when all five numbers
    // were read, so the end of the file adds no partial row; one row per doublet is expected, not
    // one per wavelength.
    for (std::array<double, 5> r{}; in >> r[0] >> r[1] >> r[2] >> r[3] >> r[4];) rows.push_back(r);
    ASSERT_EQ(rows.size(), 2u);

    engine::Resolution_File_Names(1) = irf;
    // The table format has to be selected for pattern 1 before the reader is called for it.
    engine::Pattern_Block.Res(1) = 8;
    engine::Pattern_Block.Uni(1) = 0;
    engine::Read_Resolution_File(1);
    ASSERT_FALSE(engine::Engine_Error) << engine::Engine_Error_Text;
    const auto& ir = engine::Instrument_Resolution;
    ASSERT_EQ(ir.Table_Points(1), 2);
    for (int i = 1; i <= 2; ++i) {
        const auto& r = rows[static_cast<std::size_t>(i - 1)];
        EXPECT_NEAR(ir.Tab_X(i, 1), r[0], 1e-6);
        EXPECT_NEAR(ir.Tab_HG(i, 1), r[1], 1e-6);
        EXPECT_NEAR(ir.Tab_HL(i, 1), r[2], 1e-6);
        EXPECT_NEAR(ir.Tab_SL(i, 1), r[3], 1e-6);
        EXPECT_NEAR(ir.Tab_DL(i, 1), r[4], 1e-6);
        // Without these two checks, widths of zero in both the file and the table would pass the
        // comparisons above.
        EXPECT_GT(r[1], 0.0);
        EXPECT_GT(r[2], 0.0);
    }
}

}  // namespace
