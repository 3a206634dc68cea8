// The profile store and its companion records: packed reflection codes, labels, the record
// operations (clear, copy, exchange) and the list's reset.

#include <gtest/gtest.h>

#include "profiles/tvsk_store.h"

namespace {

using namespace tervisk;

// The code as the engine packs it: the fields of |c| and the phase from bit 27, phases above 8
// as negative codes whose quotient by 2^27 is 8 minus the phase.
int Engine_Code(int h, int k, int l, int wavelength, int phase) {
    // Adding 128 moves each index from -128..127 into an unsigned byte, so a negative index cannot
    // borrow from the field above it. Wavelength starts at bit 24 and has three bits, 0 to 7,
    // before the phase. For (2, 1, 1) the three offsets alone add 8421504, which with 2^24 and
    // 2^27 gives the 159416448 checked below.
    const int fields = (l + 128) | ((k + 128) << 8) | ((h + 128) << 16) | (wavelength << 24);
    // Phase 16 as a positive multiple would be 16 * 2^27 = 2^31, one past the largest int.
    // Negated, it needs only 8 * 2^27 plus the fields.
    return phase <= 8 ? fields + phase * (1 << 27) : -(fields + (phase - 8) * (1 << 27));
}

TEST(Reflection_Codes, DecodeAsTheBitsSay) {
    struct Case {
        int phase, h, k, l, wavelength;
    };
    // The indices sit at the ends of their bytes, 0 and 255, phases 8 and 9 lie on either side of
    // the change of sign, and wavelength 7 fills its three bits, so a carry between neighbouring
    // fields would show.
    const Case cases[] = {{1, -128, 127, 0, 1},  {8, 127, -128, 5, 2},  {9, -128, -128, -128, 1},
                          {10, 127, 127, 127, 3}, {16, -128, 0, 127, 7}, {1, 2, 1, 1, 1}};
    for (const Case& c : cases) {
        const int code = Engine_Code(c.h, c.k, c.l, c.wavelength, c.phase);
        const Reflection_Code_Fields r = Decode_Reflection_Code(code);
        EXPECT_EQ(r.h, c.h) << c.phase;
        EXPECT_EQ(r.k, c.k) << c.phase;
        EXPECT_EQ(r.l, c.l) << c.phase;
        EXPECT_EQ(r.wavelength, c.wavelength) << c.phase;
        EXPECT_EQ(r.phase, c.phase);
        EXPECT_EQ(Pack_Reflection_Code(c.h, c.k, c.l, c.wavelength, c.phase), code);
    }
    // Phase 1, wavelength 1: 65536 h + 256 k + l + 159416448.
    EXPECT_EQ(Pack_Reflection_Code(2, 1, 1, 1, 1), 65536 * 2 + 256 + 1 + 159416448);
    // One whole 2^27 in a negative code means phase 8 + 1 = 9; the rest holds wavelength 1 and the
    // indices (3, -2, 1).
    EXPECT_EQ(Decode_Reflection_Code(-((1 << 27) + (1 << 24) + (3 + 128) * 65536 +
                                       (-2 + 128) * 256 + (1 + 128)))
                  .phase,
              9);
}

TEST(Reflection_Codes, LabelsHaveSixtyCharacters) {
    // The last two values are wavelength 1 and phase 2, in that order, while the label prints the
    // phase first.
    const Reflection_Code_Fields r{1, -2, 3, 1, 2};
    // Without a vector the text takes 30 characters, and blanks fill the other 30.
    EXPECT_EQ(Reflection_Label(r, nullptr),
              std::string(" (  1 -2  3) ph: 2  Lambda:  1").append(30, ' '));
    const float k[3] = {0.5f, 0.0f, 0.25f};
    // With a vector at this setting the text is exactly 60 characters long, so no padding follows.
    EXPECT_EQ(Reflection_Label(r, k, 4),
              " (  1 -2  3) ph: 2, nvk[ 0.5000 0.0000 0.2500]    Lambda:  1");
    EXPECT_EQ(Reflection_Label(r, k, 2).size(), 60u);
}

// Leaves refl_ivk unallocated on purpose of the copy test below, which expects it to stay so.
Profile_Extras Filled_Extras() {
    Profile_Extras e;
    e.filename = "a.prf";
    e.filepath = "/data";
    e.kind = "PRF";
    e.nphases = 1;
    e.nrefl = 2;
    e.nvk.emplace(1);
    e.vk.emplace(3, 0, 1);
    e.refl_code.emplace(2);
    (*e.refl_code)(1) = 7;
    e.refl_phase.emplace(2);
    e.refl_pos.emplace(2);
    (*e.refl_pos)(2) = 33.5f;
    e.refl_label.emplace(2, "x");
    e.nexcl = 1;
    e.excl_min[1] = 1.0f;
    e.excl_max[1] = 5.0f;
    return e;
}

TEST(Companion_Records, CopiesKeepUnallocatedArraysUnallocated) {
    Profile_Extras source;
    source.filename = "b.xy";
    source.refl_code.emplace();  // allocated, empty
    // The target starts full, so anything the copy fails to overwrite or release remains visible.
    Profile_Extras target = Filled_Extras();
    Copy_Profile_Extra(source, target);
    EXPECT_EQ(target.filename, "b.xy");
    EXPECT_TRUE(target.refl_code.has_value());
    EXPECT_EQ(target.refl_code->size(), 0);
    EXPECT_FALSE(target.refl_ivk.has_value());
    EXPECT_FALSE(target.refl_pos.has_value());
    EXPECT_EQ(target.nexcl, 0);
}

TEST(Companion_Records, TwoExchangesRestoreBoth) {
    Profile_Extras a = Filled_Extras(), b;
    b.filename = "other";
    b.nexcl = 2;
    b.excl_min[2] = 9.0f;
    Swap_Profile_Extras(a, b);
    EXPECT_EQ(a.filename, "other");
    EXPECT_EQ(b.filename, "a.prf");
    Swap_Profile_Extras(a, b);
    EXPECT_EQ(a.filename, "a.prf");
    EXPECT_EQ((*a.refl_pos)(2), 33.5f);
    // Square brackets count labels from 0, so this is the second of two, whereas refl_pos(2)
    // counts from 1.
    EXPECT_EQ((*a.refl_label)[1], "x");
    EXPECT_EQ(a.excl_max[1], 5.0f);
    EXPECT_EQ(b.excl_min[2], 9.0f);
    EXPECT_FALSE(b.refl_code.has_value());
}

TEST(Companion_Records, ClearReleasesEverything) {
    Profile_Extras e = Filled_Extras();
    Clear_Profile_Extra(e);
    EXPECT_TRUE(e.filename.empty());
    EXPECT_EQ(e.nrefl, 0);
    EXPECT_FALSE(e.refl_code || e.refl_phase || e.refl_pos || e.refl_label || e.nvk || e.vk);
    EXPECT_EQ(e.excl_max[1], 0.0f);
}

// Store() is shared by the whole program, so the values set here would reach later users if the
// reset missed them.
TEST(Profile_List, ResetSelectsEveryEntryAndEmptiesTheList) {
    Profile_Store& s = Store();
    s.nperfiles = 3;
    s.PRF_Loaded = true;
    s.ProfilePRFactive = 2;
    // Entry 1500 lies far beyond the three profiles counted, so a reset that stopped at nperfiles
    // would leave it false.
    s.Profile_Selected[1500] = false;
    s.Profile_Has_Calc[2] = true;
    s.Show_Ycalc = false;
    s.N_Background_Points = 12;
    s.Profiles[2].npts = 4;
    s.Extras[2].kind = "PRF";
    Clear_All_Profiles();
    EXPECT_EQ(s.nperfiles, 0);
    EXPECT_FALSE(s.PRF_Loaded);
    EXPECT_EQ(s.ProfilePRFactive, 0);
    EXPECT_TRUE(s.Profile_Selected[1500]);
    EXPECT_TRUE(s.Profile_Selected[2000]);
    EXPECT_FALSE(s.Profile_Has_Calc[2]);
    EXPECT_TRUE(s.Show_Ycalc);
    EXPECT_EQ(s.N_Background_Points, 0);
    EXPECT_EQ(s.Profiles[2].npts, 0);
    EXPECT_TRUE(s.Extras[2].kind.empty());
}

}  // namespace

#include "profiles/tvsk_fitting.h"

namespace {

TEST(Fitting_Tables, ClearingGivesTheStartingJobAndKeepsThePeaks) {
    auto& f = tervisk::Fitting();
    f.Selected_Peaks[3].Peak_Position = 12.5f;
    f.Fit_Lambda[1] = 1.54f;
    f.N_Fit_Peaks = 4;
    // Peak 300 is beyond the count of 4, which shows that clearing does not stop at N_Fit_Peaks.
    f.Fit_Peaks[300].Position = 7.0f;
    f.Fit_Peaks[300].Flags[5] = 1;
    f.Fit_Range_High_Set = true;
    f.Fit_Global_Params[6] = 0.3f;
    // The second pass clears tables that are already clear and must give the same state.
    for (int twice = 0; twice < 2; ++twice) {
        tervisk::Clear_Fitting_Data();
        EXPECT_EQ(f.Fit_Cycles, 30);
        EXPECT_EQ(f.N_Fit_Peaks, 0);
        EXPECT_FALSE(f.Fit_Range_High_Set);
        for (int k : {1, 300}) {
            const auto& p = f.Fit_Peaks[static_cast<std::size_t>(k)];
            EXPECT_EQ(p.Active, 1);
            EXPECT_EQ(p.Position, 0.0f);
            EXPECT_EQ(p.Flags[1] + p.Flags[2] + p.Flags[3], 3);
            EXPECT_EQ(p.Flags[4] + p.Flags[5] + p.Flags[6], 0);
        }
        EXPECT_EQ(f.Fit_Global_Params[6], 0.0f);
        EXPECT_EQ(f.Selected_Peaks[3].Peak_Position, 12.5f);
        EXPECT_EQ(f.Fit_Lambda[1], 1.54f);
    }
}

}  // namespace
