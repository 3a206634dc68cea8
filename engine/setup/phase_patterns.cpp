// The parameters of a phase in each pattern it contributes to: the multiple-cell matrix, the
// cell volume, scale factors or profile parameters with shape and preferred orientation, their
// codewords, the cell constraints and metrics, the local frames of model atoms, and the copies
// of the cell's orthogonalisation matrices.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

#include "crystal/cell_conversions.h"
#include "crystal/cell_files.h"
#include "engine/io/run_io.h"
#include "engine/setup/phase_report.h"
#include "engine/setup/phase_steps.h"
#include "engine/setup/setup_listing.h"
#include "engine/setup/setup_services.h"
#include "engine/storage/data_model.h"
#include "numerics/fixed_text.h"
#include "numerics/math_core.h"
#include "numerics/runtime_format.h"
#include "numerics/strings_words.h"

namespace engine {

namespace rt = quarnel::runtime;
using namespace setup_io;

namespace {

// Symbols in the order of the strain model numbers. generalised_strain reads entry |model| - 1, so
// model -2 and model 2 both give " 2/m " and model 14 gives " m3m ". Reordering the entries would
// put wrong Laue classes in the listing.
constexpr std::array<std::string_view, 14> Laue_Labels = {
    " -1  ", " 2/m ", " mmm ", " 4/m ", "4/mmm", " -3 R", "-3m R",
    " -3  ", " -3m1", " -31m", " 6/m ", "6/mmm", " m3  ", " m3m "};

// A phase and pattern pair that turns a slot number into an element of the global parameter
// tables. It holds only the two indices, so copies are cheap and see the same data.
struct Phase_In_Pattern {
    int f, p;
    // V and C return references into the global tables although they are const. Writing through a
    // const Phase_In_Pattern, as parameter_lines does, therefore changes the stored value or
    // codeword for the rest of the program.
    float& V(int slot) const { return Phase_Pattern_Params.Phase_Param_Values(f, slot, p); }
    float& C(int slot) const { return Phase_Pattern_Params.Phase_Param_Codes(f, slot, p); }
    // The cell saved for this phase and pattern, lengths in 1 to 3 and angles in degrees in 4 to
    // 6. It is returned by value, and it is a different store from Phase_Cell(f), which has no
    // pattern index and supplies the matrices and local frames.
    float cell(int k) const { return Pattern_Block.Saved_Cell(f, k, p); }
    // True when the pattern's Irf is 4 or -4 for this phase, or when Cry is 4 for the whole run.
    // It selects scale factors and extinction instead of profile parameters, in the value listing
    // and in the codeword listing alike.
    bool integrated() const {
        return std::abs(Pattern_Block.Irf(f, p)) == 4 || Run_Controls.Cry == 4;
    }
    int npr() const { return Pattern_Block.Phase_Npr(f, p); }
    bool tof() const { return Pattern_Block.Uni(p) == 1; }
};

// One value in the item's field, or, where the field cannot hold it, whole after a blank: the
// lines list the values as given and refined, which no reader bounds.
std::string whole_item(std::string_view item, float value) {
    // Fortran-style formatting fills a field with asterisks when the number is too wide, so one
    // '*' in the result is enough to detect an overflow.
    const std::string text = rt::Format_Text(item, value);
    if (text.find('*') == std::string::npos) return text;
    // The leading blank keeps the wider number apart from the item before it, because slot_range
    // joins items without a separator. Columns to its right shift on that line.
    return " " + rt::Format_Text_Whole(item, value);
}

// Joins count consecutive slots from first into one line of text, taking codewords if codes is
// true and values otherwise. It relies on the listed parameters having adjacent slot numbers, for
// example three slots from U_Lam2 for U2, V2 and W2.
std::string slot_range(const Phase_In_Pattern& pp, std::string_view item, int first, int count,
                       bool codes) {
    std::string text;
    for (int s = first; s < first + count; ++s) text += whole_item(item, codes ? pp.C(s) : pp.V(s));
    return text;
}

// ---------------------------------------------------------------------------------------------
// Values

void scale_and_extinction(const Phase_In_Pattern& pp) {
    // Zero domains means plain scale factors. Any other number means that one overall scale is
    // listed alone and the domain fractions are read from the second scale factor onwards.
    const int domains = Phase_Flags.N_Domains(pp.f);
    const int n = Pattern_Block.Num_ScaleFact(pp.f, pp.p);
    // Formats count scale factors from number from. Numbers beyond Scale_Factor_Count print as 0
    // rather than being looked up, which matters because full rows of six can run past the end:
    // the last row of fractions asks for numbers 20 to 25.
    const auto values = [&](int from, int count) {
        std::string text;
        for (int k = from; k < from + count; ++k)
            text += whole_item(domains == 0 ? "(e14.6)" : "(f8.3)",
                               k <= Scale_Factor_Count ? pp.V(Scale_Factor_Slot(k)) : 0.0f);
        return text;
    };
    if (domains == 0) {
        List("");
        List(" => Scale factors ( 1: 6) : " + values(1, 6));
        // Rows are printed whole, so n only decides how many rows appear. With n = 8 the rows 1 to
        // 6 and 7 to 12 are both listed, including the four values after the eighth.
        if (n > 6) List_Whole_F("(/,a)", " => Scale factors ( 7:12) :" + values(7, 6));
        if (n > 12) List_Whole_F("(/,a)", " => Scale factors (13:18) :" + values(13, 6));
        if (n > 18) List_Whole_F("(/,a)", " => Scale factors (19:24) :" + values(19, 6));
    } else {
        List_Whole_F("(/,a)", " ==> Scale and Domain Fractions:");
        List_Whole_F("(/,a,f8.3)", " => Scale factor : ", pp.V(phase_slot::Scale));
        // Fraction i sits in scale factor i + 1, so the row labelled 1 to 5 reads factors 2 to 6
        // and, in the longer form below, the row labelled 7 to 12 reads factors 8 to 13.
        if (domains <= 6) {
            List_Whole_F("(/,a)", " => Domain Fractions ( 1: 5): " + values(2, 5));
        } else {
            List_Whole_F("(/,a)", " => Domain Fractions ( 1: 6): " + values(2, 6));
            List("                     ( 7:12): " + values(8, 6));
            if (domains > 12) List("                     (13:18): " + values(14, 6));
            if (domains > 18) List("                     (19:24): " + values(20, 6));
        }
    }
    List_Whole_F("(/,a,7f14.4,/,a,6f14.4,/,a,f14.4,/)",
                 " => Extinction  parameters: ", pp.V(phase_slot::Ext1), pp.V(phase_slot::Ext1 + 1),
                 pp.V(phase_slot::Ext1 + 2), pp.V(phase_slot::Ext1 + 3), pp.V(phase_slot::Ext1 + 4),
                 pp.V(phase_slot::Ext1 + 5), pp.V(phase_slot::Ext1 + 6),
                 " => Direct cell parameters: ", pp.cell(1), pp.cell(2), pp.cell(3), pp.cell(4),
                 pp.cell(5), pp.cell(6), " => Lambda/2    parameters: ", pp.V(phase_slot::Lamb1_2));
}

// Lists the profile values in one call. The format text and the argument list are matched purely
// by position, so a parameter added to one must be added at the same place in the other: 30
// numbers for time of flight, 25 otherwise.
void profile_block(const Phase_In_Pattern& pp) {
    if (pp.tof()) {
        List_Whole_F(
            "(/,' => Overall scale factor: ',e14.6,/,' => T.O.F. Extinction parameter: ',f8.4,/,"
            "' => Overall temperature factor: ',f12.5,/,"
            "' => T.O.F. Gaussian variances Sig-2, Sig-1, Sig-0: ',3f12.5,/,"
            "' => T.O.F. <Unused> Xt,Yt parameters: ',2f12.4,/,"
            "' => T.O.F. Gaussian and <unused> Size parameters Z1,Z0  : ',2f12.5,/,"
            "' => T.O.F. Lorentzian FWHM Gam-2, Gam-1, Gam-0: ',3f12.5,/,"
            "' => T.O.F. Lorentzian strain and size parameters (LStr,LSiz): ',2f12.5,/,"
            "' => Direct cell parameters: ',6f9.4,/,"
            "' => Preferred orientation parameters: ',2f8.4,/,"
            "' => T.O.F. Peak shape parameter alpha0,beta0,alpha1,beta1/kappa: ',4f12.5,/,"
            "' => Strain parameters s2,s1,s0: ',3f12.5,/)",
            pp.V(phase_slot::Scale), pp.V(phase_slot::ExtTOF), pp.V(phase_slot::Bover),
            pp.V(phase_slot::Sig_2), pp.V(phase_slot::Sig_1), pp.V(phase_slot::Sig_0),
            pp.V(phase_slot::XTOF), pp.V(phase_slot::YTOF), pp.V(phase_slot::Z1),
            pp.V(phase_slot::Z0), pp.V(phase_slot::Gam_2), pp.V(phase_slot::Gam_1),
            pp.V(phase_slot::Gam_0), pp.V(phase_slot::LStr), pp.V(phase_slot::LSiz), pp.cell(1),
            pp.cell(2), pp.cell(3), pp.cell(4), pp.cell(5), pp.cell(6), pp.V(phase_slot::Pref1),
            pp.V(phase_slot::Pref2), pp.V(phase_slot::Alpha0), pp.V(phase_slot::Beta0),
            pp.V(phase_slot::Alpha1), pp.V(phase_slot::Beta1), pp.V(phase_slot::Str1),
            pp.V(phase_slot::Str2), pp.V(phase_slot::Str3));
    } else {
        List_Whole_F(
            "(/,' => Overall scale factor: ',e14.6,/,' => ETA (p-Voigt) OR M (Pearson VII): ',"
            "f8.4,/,' => Overall temperature factor: ',f12.5,/,' => Halfwidth U,V,W: ',3f12.5,/,"
            "' => X and Y parameters: ',2f12.4,/,' => Direct cell parameters: ',6f9.4,/,"
            "' => Preferred orientation parameters: ',2f8.4,/,"
            "' => Asymmetry parameters     : ',4f12.5,/,' => Strain parameters        : ',3f12.5,"
            "/,' => Size   parameters        : ',2f12.5)",
            pp.V(phase_slot::Scale), pp.V(phase_slot::Shape1), pp.V(phase_slot::Bov),
            pp.V(phase_slot::U), pp.V(phase_slot::V), pp.V(phase_slot::W), pp.V(phase_slot::X),
            pp.V(phase_slot::Y), pp.cell(1), pp.cell(2), pp.cell(3), pp.cell(4), pp.cell(5),
            pp.cell(6), pp.V(phase_slot::Pref1), pp.V(phase_slot::Pref2), pp.V(phase_slot::Asy1),
            pp.V(phase_slot::Asy2), pp.V(phase_slot::Asy3), pp.V(phase_slot::Asy4),
            pp.V(phase_slot::Str1), pp.V(phase_slot::Str2), pp.V(phase_slot::Str3),
            pp.V(phase_slot::GauSiz), pp.V(phase_slot::LorSiz));
    }
}

// Lists the extra shape values that exist only for some profile functions. The profile number npr
// decides what the slots mean, so the tests here must agree with the labels.
void shape_lines(const Phase_In_Pattern& pp) {
    const auto& pb = Pattern_Block;
    const int npr = pp.npr();
    // Profile 10 returns at once, so the lines for the second wavelength below are not reached for
    // it.
    if (npr == 10) {
        List(" => Thermal T.O.F. parameters alpha0t,beta0t,alpha1t,beta1t (Hodges formulation): " +
             slot_range(pp, "(f10.4)", phase_slot::Alph0t, 4, false));
        return;
    }
    if (pb.Ratio_Negative(pp.p) == 1)
        List(" => U2,V2,W2 for lambda(2) :" +
             slot_range(pp, "(f10.5)", phase_slot::U_Lam2, 3, false));
    if (npr == 11) {
        List(" => Split pV right halfwidth parameters Ur,Vr,Wr: " +
             slot_range(pp, "(f10.5)", phase_slot::U_Rght, 3, false));
        List(" => Split pV right EtaR0 and Xr parameters: " +
             slot_range(pp, "(f10.5)", phase_slot::EtaRght0, 2, false));
        // S_L and the slot after it are shared storage. Profile 11 lists them as left and right
        // Par, profile 4 as further shape parameters, and profiles 12 and 7 as S_L and D_L.
        List(" => Left and right Par (FWHM ~ Par/tanT):" +
             slot_range(pp, "(f10.5)", phase_slot::S_L, 2, false));
    }
    if (npr == 4)
        List(" => Further shape parameters :" +
             slot_range(pp, "(f10.5)", phase_slot::S_L, 2, false));
    // Profile 7 takes this line only when the pattern's Uni is 0, while profile 12 takes it for
    // any Uni.
    if (npr == 12 || (npr == 7 && pb.Uni(pp.p) == 0)) {
        List(" => Further shape parameters (S_L and D_L):" +
             slot_range(pp, "(f10.5)", phase_slot::S_L, 2, false));
        List_Whole_F("(a,/,a)", "    S_L is source width/detector distance",
                     "    D_L is detector width/detector distance");
    }
}

void multi_axial_orientation(const Phase_In_Pattern& pp) {
    const auto& pb = Pattern_Block;
    const int axes = pb.naxes(pp.f, pp.p);
    List(" =>  March-Dollase multi-axial model for preferred orientation (naxes, NOrstp)");
    List_Whole_F("(i6,i6)", axes, pb.N_Int_steps(pp.f, pp.p));
    List("!    Pref-hkl           MD-r   Code(MD-r)    Fraction  Code(Fract.)");
    // At most five axes are listed even if naxes is larger; the line above still prints naxes as
    // given.
    for (int d = 1; d <= std::min(axes, 5); ++d) {
        // Two slots belong to an axis, the March-Dollase r followed by its fraction, starting at
        // slot 85. Axis 1 uses 85 and 86, axis 3 uses 89 and 90, and axis 5 uses 93 and 94.
        const int r = 85 + 2 * (d - 1);
        List_Whole_F("(3f6.2,2(f12.4,f9.3))", pb.Pref_Directions(pp.f, 1, d, pp.p),
                     pb.Pref_Directions(pp.f, 2, d, pp.p), pb.Pref_Directions(pp.f, 3, d, pp.p),
                     pp.V(r), pp.C(r), pp.V(r + 1), pp.C(r + 1));
    }
}

// Lists the values and also corrects some of them on the way. The place of a correction relative
// to the listing calls decides whether the listing shows the value as given or as corrected.
void parameter_lines(const Phase_In_Pattern& pp) {
    const int nor = Pattern_Block.Nor(pp.p);
    // For |Jbt| = 2 the scale factor may not be refined, so a nonzero codeword is reported and
    // cleared. This is done before List_Profile_Codewords runs, which then prints the codeword as
    // 0.
    if (std::abs(Phase_Flags.Jbt(pp.f)) == 2 && std::fabs(pp.C(phase_slot::Scale)) >= 1.0e-7f) {
        Write_Message_Num(" Scale factor fixed for phase:", pp.f, 0.0f, 1);
        pp.C(phase_slot::Scale) = 0.0f;
    }
    // Integrated-intensity data end here, so none of the profile corrections below touch their
    // slots.
    if (pp.integrated()) {
        scale_and_extinction(pp);
        return;
    }
    // When Nor is 1 and Pref1 is being refined, with a codeword of at least 0.2 in size, a
    // starting value of 1 within 0.00001 is moved to 0.999. A fixed Pref1 of 1 stays. The change
    // comes before profile_block, so the listing shows 0.999.
    if (nor == 1 && std::fabs(pp.C(phase_slot::Pref1)) >= 0.2f &&
        std::fabs(pp.V(phase_slot::Pref1) - 1.0f) < 1.0e-5f)
        pp.V(phase_slot::Pref1) = 0.999f;
    profile_block(pp);
    if (pp.tof()) List("");
    shape_lines(pp);
    // Profile 7 does not accept negative X or Y. The correction follows profile_block, so the
    // listing keeps the number as given while the stored one changes: X = -0.02 is listed as such
    // and then becomes 0.001, and a positive Y is left alone. The codewords are not altered.
    if (pp.npr() == 7 && (pp.V(phase_slot::X) < 0.0f || pp.V(phase_slot::Y) < 0.0f)) {
        Write_Message(" Input X and/or Y parameters negative!");
        Write_Message("                (value fixed at 0.001)");
        if (pp.V(phase_slot::X) < 0.0f) pp.V(phase_slot::X) = 0.001f;
        if (pp.V(phase_slot::Y) < 0.0f) pp.V(phase_slot::Y) = 0.001f;
    }
    // With Nor 2 or 3 the orientation is described by several axes with their own slots, so values
    // and codewords are listed together here.
    if (nor == 2 || nor == 3) multi_axial_orientation(pp);
}

// ---------------------------------------------------------------------------------------------
// Codewords

void integrated_codewords(const Phase_In_Pattern& pp) {
    const int domains = Phase_Flags.N_Domains(pp.f);
    // The codeword counterpart of the value rows. It stops after scale factor 24, so a row may
    // come out shorter than count instead of being filled with zeros.
    const auto codes = [&](int from, int count) {
        std::string text;
        for (int k = from; k < from + count && k <= 24; ++k)
            text += whole_item("(f8.3)", pp.C(Scale_Factor_Slot(k)));
        return text;
    };
    if (domains == 0) {
        List_Whole_F("(/,a,i2)", " ==> CODEWORDS FOR Scale and Extinction PARAMETERS for Pattern ",
                     pp.p);
        const int n = Pattern_Block.Num_ScaleFact(pp.f, pp.p);
        // Rounds n up to whole rows of six and keeps the result within the four labels: n = 7
        // gives 12 / 6 = 2 rows, n = 0 still gives one row, and n = 30 gives 5, cut to 4.
        const int lines = std::clamp((n + 5) / 6, 1, 4);
        constexpr std::array<std::string_view, 4> labels = {
            " => Scale factors ( 1: 6): ", " => Scale factors ( 7:12): ",
            " => Scale factors (13:18): ", " => Scale factors (19:24): "};
        for (int l = 0; l < lines; ++l)
            List_Whole_F("(/,a)", std::string(labels[l]) + codes(6 * l + 1, 6));
    } else {
        List_Whole_F("(/,a)",
                     " ==> CODEWORDS FOR Scale, Domain Fractons and Extinction PARAMETERS:");
        List_Whole_F("(/,a,f8.3)", " => Scale factor : ", pp.C(phase_slot::Scale));
        // One domain fewer than N_Domains has a fraction slot of its own here, since the first
        // scale factor position is taken by the overall scale listed above.
        const int fractions = domains - 1;
        if (domains <= 6) {
            // The limit of 24 keeps the row index inside the four labels: 24 domains have 23
            // fractions, which need rows 0 to 3. Above it no fraction codewords are printed.
            List_Whole_F("(/,a)", " => Domain Fractions ( 1: 5): " + codes(2, fractions));
        } else if (domains <= 24) {
            constexpr std::array<std::string_view, 4> labels = {
                " => Domain Fractions ( 1: 6): ", "                     ( 7:12): ",
                "                     (13:18): ", "                     (19:24): "};
            // Unlike the value rows, the last row holds only the codewords that remain. With 8
            // domains there are 7 fractions: row 0 prints six from factor 2, and row 1 prints one
            // from factor 8.
            for (int l = 0; 6 * l < fractions; ++l) {
                const std::string line =
                    std::string(labels[l]) + codes(2 + 6 * l, std::min(6, fractions - 6 * l));
                if (l == 0)
                    List_Whole_F("(/,a)", line);
                else
                    List(line);
            }
        }
    }
    List_Whole_F("(/,a,/)", " => Extinction parameters: " +
                                slot_range(pp, "(f8.3)", phase_slot::Ext1, 7, true));
}

void profile_codewords(const Phase_In_Pattern& pp) {
    // Only Str = 0 uses the three ordinary strain parameters. For other settings the
    // constant-wavelength listing prints zeros in their place; the stored codewords stay
    // unchanged, and the time-of-flight listing prints them directly.
    const bool strain = Phase_Flags.Str(pp.f) == 0;
    const float s18 = strain ? pp.C(phase_slot::Str1) : 0.0f,
                s19 = strain ? pp.C(phase_slot::Str2) : 0.0f,
                s20 = strain ? pp.C(phase_slot::Str3) : 0.0f;
    List_Whole_F("(/,a,i3)", " ==> CODEWORDS FOR PROFILE PARAMETERS of PATTERN#", pp.p);
    if (pp.tof()) {
        List_Whole_F(
            "(/,' => Codeword - Overall scale factor: ',e13.6,/,"
            "' => Codeword  - T.O.F. Extinction parameter: ',f8.4,/,"
            "' => Codeword  - Overall temperature factor: ',f12.5,/,"
            "' => Codewords - T.O.F. Gaussian variances Sig-2, Sig-1, Sig-0: ',3f12.5,/,"
            "' => Codewords - T.O.F. <Unused> Xt,Yt parameters: ',2f12.4,/,"
            "' => Codewords - T.O.F. Gaussian and <unused> Size parameters Z1,Z0  : ',2f12.5,/,"
            "' => Codewords - T.O.F. Lorentzian FWHM Gam-2, Gam-1, Gam-0: ',3f12.5,/,"
            "' => Codewords - T.O.F. Lorentzian strain and size parameters (LStr,LSiz): ',"
            "2f12.5,/,' => Codewords - Direct cell parameters: ',6f9.4,/,"
            "' => Codewords - Preferred orientation parameters: ',2f8.4,/,"
            "' => Codewords - T.O.F. Peak shape parameter alpha0,beta0,alpha1,beta1/kappa: ',"
            "4f12.5,/,' => Codewords - Strain parameters s2,s1,s0: ',3f12.5,/)",
            pp.C(phase_slot::Scale), pp.C(phase_slot::ExtTOF), pp.C(phase_slot::Bover),
            pp.C(phase_slot::Sig_2), pp.C(phase_slot::Sig_1), pp.C(phase_slot::Sig_0),
            pp.C(phase_slot::XTOF), pp.C(phase_slot::YTOF), pp.C(phase_slot::Z1),
            pp.C(phase_slot::Z0), pp.C(phase_slot::Gam_2), pp.C(phase_slot::Gam_1),
            pp.C(phase_slot::Gam_0), pp.C(phase_slot::LStr), pp.C(phase_slot::LSiz),
            pp.C(phase_slot::Cell_A), pp.C(phase_slot::Cell_B), pp.C(phase_slot::Cell_C),
            pp.C(phase_slot::Cell_D), pp.C(phase_slot::Cell_E), pp.C(phase_slot::Cell_F),
            pp.C(phase_slot::Pref1), pp.C(phase_slot::Pref2), pp.C(phase_slot::Alpha0),
            pp.C(phase_slot::Beta0), pp.C(phase_slot::Alpha1), pp.C(phase_slot::Beta1),
            pp.C(phase_slot::Str1), pp.C(phase_slot::Str2), pp.C(phase_slot::Str3));
        // The thermal parameters of profile 10 are listed only within the time-of-flight branch,
        // using the same four slots from Alph0t as in shape_lines.
        if (pp.npr() == 10)
            List(" => Codewords - Thermal T.O.F. alpha0t,beta0t,alpha1t,beta1t (Hodges): " +
                 slot_range(pp, "(f10.4)", phase_slot::Alph0t, 4, true));
    } else {
        List_Whole_F(
            "(/,' => Overall scale factor: ',f8.3,/,' => ETA (p-Voigt) OR M (Pearson VII): ',f8.3,"
            "/,' => Overall temperature factor: ',f8.3,/,' => Halfwidth U,V,W: ',3f8.3,/,"
            "' => X and Y parameters: ',2f8.3,/,' => Direct cell parameters: ',6f8.3,/,"
            "' => Preferred orientation parameters: ',2f8.3,/,"
            "' => Asymmetry parameters     : ',4f8.3,/,' => Strain parameters        : ',3f8.3,/,"
            "' => Size   parameters        : ',2f8.3)",
            pp.C(phase_slot::Scale), pp.C(phase_slot::Shape1), pp.C(phase_slot::Bov),
            pp.C(phase_slot::U), pp.C(phase_slot::V), pp.C(phase_slot::W), pp.C(phase_slot::X),
            pp.C(phase_slot::Y), pp.C(phase_slot::Cell_A), pp.C(phase_slot::Cell_B),
            pp.C(phase_slot::Cell_C), pp.C(phase_slot::Cell_D), pp.C(phase_slot::Cell_E),
            pp.C(phase_slot::Cell_F), pp.C(phase_slot::Pref1), pp.C(phase_slot::Pref2),
            pp.C(phase_slot::Asy1), pp.C(phase_slot::Asy2), pp.C(phase_slot::Asy3),
            pp.C(phase_slot::Asy4), s18, s19, s20, pp.C(phase_slot::GauSiz),
            pp.C(phase_slot::LorSiz));
    }
    if (Pattern_Block.Ratio_Negative(pp.p) == 1)
        List(" => CU2,CV2,CW2 for lambda(2) :" +
             slot_range(pp, "(f8.3)", phase_slot::U_Lam2, 3, true));
    if (pp.npr() == 11) {
        List(" => Split pV right halfwidth parameters CUr,CVr,CWr: " +
             slot_range(pp, "(f8.3)", phase_slot::U_Rght, 3, true));
        List(" => Split pV right CEtaR0 and CXr parameters: " +
             slot_range(pp, "(f8.3)", phase_slot::EtaRght0, 2, true));
        List(" => Left and right CPar (FWHM~Par/TanT):" +
             slot_range(pp, "(f8.3)", phase_slot::S_L, 2, true));
    }
    if (pp.npr() == 4)
        List(" => Further shape parameters :" + slot_range(pp, "(f8.3)", phase_slot::S_L, 2, true));
}

// The values and codewords of `count` strain slots from `first`, under their label line.
void strain_group(const Phase_In_Pattern& pp, std::string_view label, int first, int count) {
    List(label);
    // Six items take 13 columns each so that the row is 78 wide; shorter rows use 14. The label
    // lines passed in are spaced to suit these widths.
    const std::string_view item = count == 6 ? "(f13.6)" : "(f14.6)";
    List(slot_range(pp, item, first, count, false));
    List(slot_range(pp, item, first, count, true));
}

// Lists the quartic strain terms S_HKL, whose number depends on the Laue class, in slots from 18
// upwards. The order of names in a label line is the order of the slots, so the two must change
// together.
void generalised_strain(const Phase_In_Pattern& pp) {
    const int model = Phase_Flags.Strain_Model(pp.f);
    // Without a model there are no names to print, so ten slots are listed plainly: 18 to 22 and
    // then 23 to 27, with values above codewords.
    if (model == 0) {
        List_Whole_F("(/,/,a,/,/)", " => Generalized Strain parameters and codes");
        for (const int first : {18, 23}) {
            List(slot_range(pp, "(e14.6)", first, 5, false));
            List(slot_range(pp, "(f14.6)", first, 5, true));
        }
        return;
    }
    // The sign of the model only selects a variant within a class, so the label lookup uses the
    // absolute value. Numbers above 14 get a blank label, and the switch then prints no terms for
    // them.
    const int index = std::abs(model);
    List_Whole_F("(/,/,a,a)", " => Generalized S_HKL Strain parameters and codes for Laue Class ",
                 index <= 14 ? Laue_Labels[index - 1] : std::string_view("     "));
    switch (model) {
        // Model -2 shares its Laue class with model 2 but has its own set of terms. Both fill nine
        // slots, 18 to 26, and the last four carry different names.
        case -2:
            strain_group(
                pp, "        S_400         S_040         S_004         S_220         S_202", 18, 5);
            strain_group(pp, "        S_022         S_112         S_310         S_130", 23, 4);
            break;
        case 1:
            strain_group(pp, "    S_400         S_040         S_004         S_220         S_202",
                         18, 5);
            strain_group(pp, "    S_022         S_211         S_121         S_112         S_301",
                         23, 5);
            strain_group(pp, "    S_301         S_130         S_103         S_013         S_031",
                         28, 5);
            break;
        case 2:
            strain_group(pp, "    S_400         S_040         S_004         S_220         S_202",
                         18, 5);
            strain_group(pp, "        S_022         S_121         S_301         S_103", 23, 4);
            break;
        case 3:
            strain_group(
                pp, "       S_400        S_040        S_004        S_220        S_202        S_022",
                18, 6);
            break;
        // Classes grouped under one label have the same independent terms: here four, in slots 18
        // to 21.
        case 4:
        case 5:
            strain_group(pp, "        S_400         S_004         S_220         S_202", 18, 4);
            break;
        case 6:
        case 7:
            strain_group(pp, "        S_400         S_004         S_112         S_211", 18, 4);
            break;
        case 8:
        case 9:
        case 10:
        case 11:
        case 12:
            strain_group(pp, "        S_400         S_004         S_112", 18, 3);
            break;
        case 13:
        case 14:
            strain_group(pp, "        S_400         S_220", 18, 2);
            break;
        default:
            break;
    }
}

// Handles the additional parameters for two kinds of phase, chosen by |Jbt|: 4 lists TLS values
// with their codewords, and 6 applies the limit on symmetry mode amplitudes. Other kinds print
// nothing.
void further_parameters(const Phase_In_Pattern& pp) {
    const auto& pf = Phase_Flags;
    // Names are read at index 97 + k, so the count is cut to MPAR - 97 to keep the last index at
    // MPAR or below.
    const int furth = std::min(pf.Furth(pp.f), MPAR - 97);
    const int a = std::abs(pf.Jbt(pp.f));
    if (a == 4) {
        List_Whole_F("(/,/,a,/,/)", " => TLS parameters : ");
        for (int k = 1; k <= furth; ++k)
            List_Whole_F("(1(2x,a,f12.4,f12.4))",
                         quarnel::Padded(pf.Phase_Param_Names(pp.f, 97 + k), 14),
                         pp.V(Amplitude_Slot(k)), pp.C(Amplitude_Slot(k)));
    } else if (a == 6) {
        if (pf.Max_Amplitude_Given(pp.f)) {
            const float limit = pf.Max_Amplitude(pp.f);
            List_Whole_F("(a,2f8.4,a)", " => Amplitudes of symmetry modes limited to interval: (",
                         -limit, limit, " )");
            // This changes the stored amplitudes and not just the listing: with a limit of 0.5, a
            // value of -0.8 becomes -0.5 and 0.3 stays. The limit is assumed not to be negative,
            // since the interval runs from -limit to limit.
            for (int k = 1; k <= furth; ++k)
                pp.V(Amplitude_Slot(k)) =
                    std::max(-limit, std::min(limit, pp.V(Amplitude_Slot(k))));
        } else {
            List(" => Amplitudes of symmetry modes not constrained ");
        }
    }
}

}  // namespace

// Prints the codewords first and then the optional groups that list values and codewords together.
// Besides printing it can change data, because further_parameters may limit mode amplitudes.
void List_Profile_Codewords(int f, int p) {
    const auto& pf = Phase_Flags;
    // The test is repeated here although List_Phase_Pattern_Parameters already skips such
    // patterns, so the function can also be called on its own for any pair.
    if (Pattern_Block.Phase_Contribution(f, p) == 0) return;
    const Phase_In_Pattern pp{f, p};
    if (pp.integrated()) {
        integrated_codewords(pp);
    } else {
        profile_codewords(pp);
    }
    if (pf.Strain_Model(f) > 8)
        List_Whole_F("(a,/,a,/,a)", " => Additional strain parameters and codes: ",
                     slot_range(pp, "(e14.5)", phase_slot::Str1 + 3, 5, false),
                     slot_range(pp, "(e14.5)", phase_slot::Str1 + 3, 5, true));
    if (pf.Furth(f) != 0) further_parameters(pp);
    // Str selects the generalised models: 1 gives strain only, 2 gives size only, and 3 or more
    // gives both. With 0 neither block is printed.
    if (pf.Str(f) != 0 && pf.Str(f) != 2) generalised_strain(pp);
    if (pf.Str(f) >= 2) {
        List_Whole_F("(/,/,a,/,/)", " => Generalized Size parameters and codes");
        // The generalised size model takes six consecutive slots starting at LorSiz, a slot that
        // profile_block lists as the second of the two ordinary size parameters.
        List(slot_range(pp, "(e14.6)", phase_slot::LorSiz, 6, false));
        List(slot_range(pp, "(f14.6)", phase_slot::LorSiz, 6, true));
    }
    if (pf.Strain_Model(f) != 0 && pp.npr() >= 7) {
        List(" =>  Lorentzian strain coeff.+ code ");
        List_Whole_F("(2f14.6)", pp.V(phase_slot::LorStr), pp.C(phase_slot::LorStr));
    }
}

void List_Multiple_Cell_Matrix(int f) {
    const auto& t = Phase_Flags.Cell_Transform;
    List(" => Transformation Matrix for Multiple Cell coordinate calculations: ");
    // Jdi only chooses the sentence that explains the convention. The numbers below are printed
    // row by row in the same way for both, so the reader needs this line to know how to apply
    // them.
    List(Phase_Flags.Jdi(f) == 2
             ? "    International Tables convention :   (a',b',c') = (a, b, c) . M "
             : "    Transpose of International Tables convention :   (a',b',c')t = M . (a, b, c)t "
               " ");
    for (int i = 1; i <= 3; ++i)
        List_Whole_F("(3f6.1,f8.5)", t(f, i, 1), t(f, i, 2), t(f, i, 3), t(f, i, 4));
}

namespace {

// Volume of a general cell, a b c sqrt(1 - cos²α - cos²β - cos²γ + 2 cosα cosβ cosγ). With angles
// 90, 90 and 120 the root is of 1 - 0.25 = 0.75, giving 0.866 a b c. The sum is done in double
// precision because its terms nearly cancel for flat cells.
float cell_volume(const Phase_In_Pattern& pp) {
    const double a = pp.cell(1), b = pp.cell(2), c = pp.cell(3);
    const double ca = quarnel::Cos_Deg(static_cast<double>(pp.cell(4)));
    const double cb = quarnel::Cos_Deg(static_cast<double>(pp.cell(5)));
    const double cg = quarnel::Cos_Deg(static_cast<double>(pp.cell(6)));
    const double q = 1.0 - ca * ca - cb * cb - cg * cg + 2.0 * ca * cb * cg;
    // Angles that cannot form a cell, or rounding in a flat one, can make q slightly or clearly
    // negative. Limiting it to 0 gives a volume of 0 instead of a NaN that would spread into later
    // results.
    return static_cast<float>(a * b * c * std::sqrt(std::max(q, 0.0)));
}

// Processes one contributing pair. The flag first marks work that depends on the phase alone and
// so needs doing once, whichever pattern comes first.
void phase_in_pattern(int f, int p, bool first) {
    const Phase_In_Pattern pp{f, p};
    const auto& pb = Pattern_Block;
    List_Whole_F("(/,a,i3)",
                 pp.integrated()
                     ? " =>-------> SCALE FACTORS, EXTINCTION AND CELL PARAMETERS FOR PATTERN:"
                     : " =>-------> PROFILE PARAMETERS FOR PATTERN:",
                 p);
    Pattern_Block.Phase_Volume(1, f, p) = cell_volume(pp);
    const int npr = pp.npr();
    if ((npr == 4 || npr > 7) && pp.tof() && (pb.Iabscor(p) == 2 || pb.Iabscor(p) == 4))
        Set_Cylinder_Absorption(0.5f * Global_Params.Global_Param_Values(global_slot::Lambda, p));
    // Must come before List_Profile_Codewords: it may clear the scale codeword and adjust Pref1, X
    // and Y, and the codeword listing should show the state after that.
    parameter_lines(pp);
    List_Profile_Codewords(f, p);
    if (Phase_Flags.Str(f) <= 1) List_Size_Strain_Models(f, p);
    Report_Peak_Shift_Model(f, p);
    List_Whole_F("(/,a,a)", " => Cell constraints according to Laue symmetry: ",
                 quarnel::Padded(Phase_Flags.Phase_SpaceGroup(f).Laue_Class, 5));
    // Metrics and local frames use Phase_Cell and the atoms, neither of which has a pattern index,
    // so repeating them for later patterns would only duplicate output.
    if (first) {
        quarnel::Print_Cell_Metrics(Phase_Flags.Phase_Cell(f), Listing);
        Set_Up_Local_Frames(f);
    }
    auto& pf = Phase_Flags;
    const auto& cell = pf.Phase_Cell(f);
    // Copies the phase's orthogonalisation matrices into arrays indexed by phase. Phase_Orth_Cr_T
    // receives the transpose, with i and j exchanged on the right. The copy has no pattern index,
    // so later patterns write the same numbers again.
    for (int i = 1; i <= 3; ++i) {
        for (int j = 1; j <= 3; ++j) {
            pf.Phase_Cr_Orth(f, i, j) = cell.Cr_Orth_cel(i, j);
            pf.Phase_Orth_Cr(f, i, j) = cell.Orth_Cr_cel(i, j);
            pf.Phase_Orth_Cr_T(f, i, j) = cell.Orth_Cr_cel(j, i);
        }
    }
}

}  // namespace

void List_Phase_Pattern_Parameters(int f) {
    bool first = true;
    for (int p = 1; p <= Dimensions.Number_of_Patterns; ++p) {
        // The flag first is cleared only after a contributing pattern has been processed. If a
        // phase contributes to patterns 2 and 3 only, pattern 2 does the once-only work; if it
        // contributes to none, that work is not done here.
        if (Pattern_Block.Phase_Contribution(f, p) == 0) continue;
        phase_in_pattern(f, p, first);
        first = false;
    }
}

// ---------------------------------------------------------------------------------------------
// Local frames

namespace {

quarnel::Vec3 cross(const quarnel::Vec3& u, const quarnel::Vec3& v) {
    return quarnel::Vec3{
        {u(2) * v(3) - u(3) * v(2), u(3) * v(1) - u(1) * v(3), u(1) * v(2) - u(2) * v(1)}};
}

float length(const quarnel::Vec3& v) {
    return std::sqrt(v(1) * v(1) + v(2) * v(2) + v(3) * v(3));
}

quarnel::Vec3 scaled(const quarnel::Vec3& v, float s) {
    return quarnel::Vec3{{v(1) * s, v(2) * s, v(3) * s}};
}

}  // namespace

// Turns two directions into a right-handed orthonormal frame. a keeps its direction, c becomes the
// normal to a and b, and b is replaced by the part perpendicular to a. The incoming c is ignored.
// With a = (2,0,0) and b = (1,1,0) the result is a = (1,0,0), b = (0,1,0), c = (0,0,1).
void Build_Local_Frame(quarnel::Vec3& a, quarnel::Vec3& b, quarnel::Vec3& c, int& error) {
    // Failure is assumed until the end, so both early returns report it. Callers must check error
    // before using the vectors, because a may already be normalised and c overwritten when b turns
    // out to be parallel to a.
    error = 1;
    const float la = length(a);
    if (la < 1.0e-7f) return;
    a = scaled(a, 1.0f / la);
    c = cross(a, b);
    const float lc = length(c);
    if (lc < 1.0e-7f) return;
    c = scaled(c, 1.0f / lc);
    // c and a are perpendicular unit vectors, so their product already has length 1 and needs no
    // scaling.
    b = cross(c, a);
    error = 0;
}

// Builds R from a line holding two axis numbers and up to four atom labels, such as "1 2 C1 N1 C1
// O1". The first axis runs from the first atom to the second; the vector from the third atom to
// the fourth fixes the plane of the second axis.
void Set_Local_Axes_Matrix(int offset, int f, std::string_view line, quarnel::Mat3& R) {
    // The points of the last line that named them stay for a label that matches no atom.
    static std::array<quarnel::Vec3, 4> points{};
    // R starts as the unit matrix and is written again only after every check has passed, so
    // falling through to the warning leaves a usable unit matrix.
    R = quarnel::Mat3{};
    for (int i = 1; i <= 3; ++i) R(i, i) = 1.0f;
    quarnel::Array<std::string, 1> words(10);
    int count = 0;
    quarnel::Split_Into_Words(line, words, count);
    int a = 0, b = 0;
    // The axis numbers must be readable, lie between 1 and 3 and differ. Otherwise two columns of
    // R would coincide or an index would leave the matrix.
    const bool axes = count >= 2 && rt::Read_List(words(1), a) == rt::IO_OK &&
                      rt::Read_List(words(2), b) == rt::IO_OK && a >= 1 && a <= 3 && b >= 1 &&
                      b <= 3 && a != b;
    if (axes) {
        const auto& aa = Atom_Arrays;
        for (int j = 0; j < 4; ++j) {
            // Words 3 to 6 are the labels. If the line has fewer, the remaining points also keep
            // what an earlier line stored, or zeros if there was none.
            if (j + 3 > count) break;
            const std::string label = quarnel::Fixed_Text(words(j + 3), 6);
            // Only atoms of this phase are searched, and the first match is taken, so with
            // duplicate labels the later atoms are ignored.
            for (int i = offset + 1; i <= offset + Phase_Flags.Nat(f); ++i) {
                if (quarnel::Trimmed(aa.Atom_Label(i)) != label) continue;
                points[j] = quarnel::Vec3{
                    {aa.xl(i, atom_slot::X), aa.xl(i, atom_slot::Y), aa.xl(i, atom_slot::Z)}};
                break;
            }
        }
        // Atom positions are fractions of the cell edges. Differences must be converted to
        // Cartesian vectors before lengths and cross products mean anything in a cell that is not
        // cubic.
        const auto& m = Phase_Flags.Phase_Cell(f).Cr_Orth_cel;
        const auto to_cartesian = [&m](const quarnel::Vec3& d) {
            quarnel::Vec3 v{};
            for (int i = 1; i <= 3; ++i) v(i) = m(i, 1) * d(1) + m(i, 2) * d(2) + m(i, 3) * d(3);
            return v;
        };
        const auto difference = [](const quarnel::Vec3& u, const quarnel::Vec3& v) {
            return quarnel::Vec3{{u(1) - v(1), u(2) - v(2), u(3) - v(3)}};
        };
        const quarnel::Vec3 v1 = to_cartesian(difference(points[1], points[0]));
        const quarnel::Vec3 v2 = to_cartesian(difference(points[3], points[2]));
        const float l1 = length(v1);
        // Two identical points give no direction, and the next test rejects a second vector that
        // is zero or parallel to the first. Either case leads to the warning below instead of a
        // division by almost zero.
        if (l1 >= 1.0e-7f) {
            const quarnel::Vec3 e1 = scaled(v1, 1.0f / l1);
            const quarnel::Vec3 w = cross(e1, v2);
            const float lw = length(w);
            if (lw >= 1.0e-7f) {
                const quarnel::Vec3 e3 = scaled(w, 1.0f / lw);
                const quarnel::Vec3 e2 = cross(e3, e1);
                // The axis numbers 1, 2 and 3 add up to 6, so this is the one not named: a = 2 and
                // b = 3 give 1.
                const int c = 6 - a - b;
                for (int i = 1; i <= 3; ++i) {
                    R(i, a) = e1(i);
                    R(i, b) = e2(i);
                    R(i, c) = e3(i);
                }
                return;
            }
        }
    }
    List_Whole_F(
        "(/,a)",
        "  => WARNING! The given atom information cannot be used for calculating the rotation "
        "matrix");
    List_Whole_F("(a,/)", "     The input line is:" + std::string(quarnel::Trimmed(line)) +
                              " -> The rotation matrix is fixed to be the unit matrix");
}

// Fills Local_Frame_Matrix for the phase's atoms that have a density model. Phase_Cell(f) and the
// atom coordinates must be set beforehand, since both ways of building the matrix use the cell.
void Set_Up_Local_Frames(int f) {
    auto& aa = Atom_Arrays;
    const auto& cell = Phase_Flags.Phase_Cell(f);
    const int offset = Atom_Offset(f);
    for (int i = offset + 1; i <= offset + Phase_Flags.Nat(f); ++i) {
        const std::string type = quarnel::Fixed_Text(aa.Atom_Type(i), 4);
        if (type != "MULT" && type != "DIPO" && type != "QUAD" && type != "HXAP" && type != "DISP")
            continue;
        // The matrix is stored by model number and not by atom. Atoms that share a number write to
        // the same place, and the last one processed decides its content. Numbers outside 1 to
        // NATS are skipped, which protects the array index.
        const int m = aa.Density_Model_Number(i);
        if (m < 1 || m > NATS) continue;
        quarnel::Mat3 R{};
        // A nonzero flag means the frame is given as a text line of axes and atom labels; zero
        // means it is given as a rotation axis and an angle.
        if (aa.Density_Model_Frame_Flag(m) != 0) {
            Set_Local_Axes_Matrix(offset, f, aa.Density_Model_Frame_Text(m), R);
        } else {
            const quarnel::Vec3 axis{{aa.Density_Model_Axis(1, m), aa.Density_Model_Axis(2, m),
                                      aa.Density_Model_Axis(3, m)}};
            R = quarnel::Calc_Axis_Rotation_Matrix(axis, -aa.Density_Model_Angle(m), cell);
        }
        for (int r = 1; r <= 3; ++r)
            for (int c = 1; c <= 3; ++c) aa.Local_Frame_Matrix(r, c, m) = R(r, c);
        List_Whole_F("(/,4a)", " => Rotation matrix to local cartesian axis for atom: ",
                     quarnel::Padded(aa.Atom_Label(i), 6), "  ",
                     quarnel::Padded(aa.Atom_Type(i), 4));
        List_Whole_F("(3(3f12.4,/))", R(1, 1), R(1, 2), R(1, 3), R(2, 1), R(2, 2), R(2, 3), R(3, 1),
                     R(3, 2), R(3, 3));
    }
}

}  // namespace engine
