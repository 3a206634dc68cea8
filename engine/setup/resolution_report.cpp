/*
 * Writes the instrumental resolution of one pattern to the listing, with the values taken from the
 * shared Instrument_Resolution at the index of the pattern. Write_Resolution_Report prints the
 * file name, title and function number, then hands over to one of three blocks: lookup tables,
 * time of flight, or the remaining modes. The helpers build their text and pass it to one output
 * routine. The report is not purely output: where a time of flight table replaces coefficients,
 * table_lines sets those coefficients to zero, so code that runs later sees the changed values.
 */
#include "engine/setup/resolution_report.h"

#include <string>
#include <string_view>

#include "engine/data/resolution_file.h"
#include "engine/io/listing_fields.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"

namespace engine {

namespace rt = quarnel::runtime;

namespace {

// The output unit of the whole report; it is used in one place, by line.
constexpr int Listing = 7;

void line(std::string_view text) {
    rt::Write_Line(Listing, text);
}

template <class... Args>
void formatted(std::string_view format, const Args&... items) {
    line(Listing_Text(format, items...));
}

// The zero and the two energy coefficients stand under each other, with the formula on the middle
// line between two bars. The coefficients called StE1 and StE2 here are the fields Dtt1_i and
// Dtt2_i, which the time of flight block prints under their own names.
void energy_lines(int n, std::string_view formula) {
    const auto& ir = Instrument_Resolution;
    line(" => The resolution function is for Energy Dispersive mode");
    formatted("(a,f10.5,a)", " =>    Zero-inst: ", ir.Zero_i(n), " |");
    formatted("(a,f10.5,a)", " =>    StE1-inst: ", ir.Dtt1_i(n), formula);
    formatted("(a,f10.5,a)", " =>    StE2-inst: ", ir.Dtt2_i(n), " |");
}

// Called for functions 4 and 8 alone, so the else branch is function 8, which adds the S_L and D_L
// columns. The first column holds two-theta or energy; in energy mode the conversion formula is
// written before the table. A table without points leaves just its heading.
void lookup_block(int n, int res) {
    const auto& ir = Instrument_Resolution;
    if (Pattern_Block.Uni(n) == 2)
        energy_lines(n, "  > En(k)= Zero-inst + StE1-inst * S + StE2-inst * S^2");
    line("");
    if (res == 4) {
        line("   2-Theta/Energy    Gaussian-HW   Lorentzian-HW");
        line("");
        for (int i = 1; i <= ir.Table_Points(n); ++i)
            formatted("(f12.4,4x,f12.6,3x,f12.6)", ir.Tab_X(i, n), ir.Tab_HG(i, n),
                      ir.Tab_HL(i, n));
    } else {
        line("   2-Theta/Energy    Gaussian-HW   Lorentzian-HW      S_L(ins)    D_L(ins)");
        line("");
        for (int i = 1; i <= ir.Table_Points(n); ++i)
            formatted("(f12.4,2x,4(2x,f12.6))", ir.Tab_X(i, n), ir.Tab_HG(i, n), ir.Tab_HL(i, n),
                      ir.Tab_SL(i, n), ir.Tab_DL(i, n));
    }
    line(" ");
}

// For function 5 this must run before table_lines, which may set these six coefficients to zero;
// the listing then still shows the values as they were before.
void sigma_gamma_lines(int n) {
    const auto& ir = Instrument_Resolution;
    line("");
    line("        Sig2_i        Sig1_i        Sig0_i");
    formatted("(3f14.5)", ir.Sig2_i(n), ir.Sig1_i(n), ir.Sig0_i(n));
    line("");
    line("      Gamma2_i      Gamma1_i      Gamma0_i");
    formatted("(3f14.5)", ir.Gamma2_i(n), ir.Gamma1_i(n), ir.Gamma0_i(n));
}

// Serves function 6 directly and function 5 through table_lines when neither table is present.
void alpha_beta_lines(int n) {
    const auto& ir = Instrument_Resolution;
    line("");
    line("      Alpha0_i       Beta0_i       Alpha1_i      Beta1_i");
    formatted("(4f14.5)", ir.Alpha0_i(n), ir.Beta0_i(n), ir.Alpha1_i(n), ir.Beta1_i(n));
    line("");
}

// The list holds pointers to the arrays, so the loop changes the stored coefficients themselves,
// and just the element of pattern n; other patterns keep theirs.
void zero_sigma_gamma(int n) {
    auto& ir = Instrument_Resolution;
    for (Member<float, 1>* c :
         {&ir.Sig2_i, &ir.Sig1_i, &ir.Sig0_i, &ir.Gamma2_i, &ir.Gamma1_i, &ir.Gamma0_i})
        (*c)(n) = 0.0f;
}

void zero_alpha_beta(int n) {
    auto& ir = Instrument_Resolution;
    for (Member<float, 1>* c : {&ir.Alpha0_i, &ir.Beta0_i, &ir.Alpha1_i, &ir.Beta1_i})
        (*c)(n) = 0.0f;
}

// Chooses the table from two flags and clears the coefficients it replaces: with an alpha and beta
// table alone, sigma and gamma stay as they are, and the other way round.
void table_lines(int n) {
    auto& ir = Instrument_Resolution;
    const int rows = ir.Table_Points(n);
    // The case of both tables has to be tested first, because each of the single tests below would
    // also be true for it and would print and clear just half.
    if (ir.Irf_AlfBet_Table(n) && ir.Irf_SigGam_Table(n)) {
        zero_sigma_gamma(n);
        zero_alpha_beta(n);
        line("");
        line("      Variation of sigma, gamma, alpha, beta and shift parameters with d-spacing:");
        line(
            "          d-spacing           Sigma          Gamma           Alpha           Beta"
            "       Shift(us)");
        for (int i = 1; i <= rows; ++i)
            formatted("(f19.5,5(2x,f14.6))", ir.Tab_X(i, n), ir.Tab_HG(i, n), ir.Tab_HL(i, n),
                      ir.Tab_Alpha(i, n), ir.Tab_Beta(i, n), ir.Tab_Shift(i, n));
        line(" ");
        line(
            "  The instrumental coefficients: sig_i,gamma_i, alpha_i and beta_i have been put "
            "to zero! ");
        line(
            "  The calculation of the instrumental parameters are done by interpolating the "
            "above  values for each reflection");
    } else if (ir.Irf_AlfBet_Table(n)) {
        zero_alpha_beta(n);
        line("");
        line("      Variation of alpha and beta decay parameters with d-spacing:");
        line("          d-spacing          Alpha            Beta");
        for (int i = 1; i <= rows; ++i)
            formatted("(f19.5,2(2x,f14.6))", ir.Tab_X(i, n), ir.Tab_Alpha(i, n), ir.Tab_Beta(i, n));
        line(" ");
        line(
            "  The instrumental coefficients: Alfa0_i, Beta0_i, Alfa1_i & Beta1_i have been put "
            "to zero! ");
        line(
            "  The calculation of the instrumental Alpha and Beta are done by interpolating the "
            "above  values for each reflection");
    } else if (ir.Irf_SigGam_Table(n)) {
        zero_sigma_gamma(n);
        line("");
        line("      Variation of Sigma and Gamma FWHM parameters with d-spacing:");
        line("          d-spacing          Sigma            Gamma");
        // Tab_HG and Tab_HL hold sigma and gamma against d-spacing here, whereas lookup_block
        // prints the same arrays as half-widths against two-theta or energy.
        for (int i = 1; i <= rows; ++i)
            formatted("(f19.5,2(2x,f14.6))", ir.Tab_X(i, n), ir.Tab_HG(i, n), ir.Tab_HL(i, n));
        line(" ");
        line("  The instrumental coefficients: sig_i and gamma_i have been put to zero! ");
        line(
            "  The calculation of the instrumental Sigma and Gamma are done by interpolating the "
            "above  values for each reflection");
    } else {
        // With no table the coefficients remain in use, so they are printed and not cleared.
        alpha_beta_lines(n);
    }
}

void time_of_flight_block(int n, int res) {
    const auto& ir = Instrument_Resolution;
    const int npr = Pattern_Block.Npr(n);
    if (res == 5) {
        line("");
        line("        Dtt1_i       Dtt2_i     TwoThetaBank      Zero_i");
        formatted("(4f14.5)", ir.Dtt1_i(n), ir.Dtt2_i(n), ir.TwoThetaBank(n), ir.Zero_i(n));
        sigma_gamma_lines(n);
        if (npr == 13) {
            line("");
            line("      Alpha0_i       Beta0_i       Alpha1_i      Kappa_i");
        }
        // Profile 7 ends after sigma and gamma: no alpha, beta or table is listed, and nothing is
        // set to zero.
        if (npr != 7) table_lines(n);
    } else if (res == 6) {
        line("");
        line("        Dtt1_i  TwoThetaBank");
        formatted("(2f14.5)", ir.Dtt1_i(n), ir.TwoThetaBank(n));
        line("");
        line("       Dtt1t_i       Dtt2t_i      xcross_i      wcross_i");
        formatted("(4f14.5)", ir.Dtt1t_i(n), ir.Dtt2t_i(n), ir.xcross_i(n), ir.wcross_i(n));
        sigma_gamma_lines(n);
        alpha_beta_lines(n);
        line("");
        line("     Alpha0t_i      Beta0t_i     Alpha1t_i      Beta1t_i");
        formatted("(4f14.5)", ir.Alpha0t_i(n), ir.Beta0t_i(n), ir.Alpha1t_i(n), ir.Beta1t_i(n));
        line("");
    }
    // The range does not depend on the function number and follows whichever parameters were
    // written above.
    if (ir.Irf_Range(n)) {
        line("");
        formatted("(a,f12.2,a,f12.2,a)", "  => Time of flight limited to the range: [",
                  ir.Tof_Min_i(n), " , ", ir.Tof_Max_i(n), "] microseconds");
    }
}

// Takes the patterns that are neither lookup tables nor time of flight. Energy mode also comes
// here and gets its conversion formula and the meaning of the width parameters before the common
// table.
void constant_wavelength_block(int n, int res) {
    const auto& ir = Instrument_Resolution;
    if (Pattern_Block.Uni(n) == 2) {
        energy_lines(n, "  > En = Zero-inst + StE1_inst * S + StE2_inst * S^2");
        line("    The U,V,W parameters correspond to HG^2 = U * En^2 + V * En + W");
        line("    The X,Y,Z parameters correspond to HL = X * En + Y  (Z is not used)");
        if (Pattern_Block.Npr(n) == 7)
            line("    Strains affect U and Sizes affect W in energy space");
    }
    line("");
    if (res == -1) {
        line("   U-inst    V-inst     W-inst     Eta-inst    X-inst   ");
        for (int w = 1; w <= 2; ++w)
            formatted("(5f11.5)", ir.U_inst(w, n), ir.V_inst(w, n), ir.W_inst(w, n),
                      ir.X_inst(w, n), ir.Y_inst(w, n));
    } else {
        line("     U-inst     V-inst     W-inst     X-inst     Y-inst     Z-inst");
        // Two rows are written, one for each value of the first index; the second index is the
        // pattern.
        for (int w = 1; w <= 2; ++w)
            formatted("(6f11.5)", ir.U_inst(w, n), ir.V_inst(w, n), ir.W_inst(w, n),
                      ir.X_inst(w, n), ir.Y_inst(w, n), ir.Z_inst(w, n));
    }
    line("");
}

}  // namespace

void Write_Resolution_Report(int n) {
    const auto& pb = Pattern_Block;
    const int res = pb.Res(n);
    line(" => Instrumental Resolution read from file: " +
         std::string(quarnel::Trimmed(Resolution_File_Names(n))));
    line(" => Title of data: " + std::string(quarnel::Trimmed(Irf_Title)));
    line("");
    formatted("(a,i4,a,i4)", " => The resolution function is IRESOL:", res,
              " for profile function #", pb.Npr(n));
    line("    Input resolution parameters:");
    // The function number is tested before the mode, so function 8 goes to the lookup block even
    // when Uni is 1. Of the rest, Uni 1 means time of flight.
    if (res == 4 || res == 8) {
        lookup_block(n, res);
    } else if (pb.Uni(n) == 1) {
        time_of_flight_block(n, res);
    } else {
        constant_wavelength_block(n, res);
    }
}

}  // namespace engine
