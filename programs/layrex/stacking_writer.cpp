// The stacking-fault input file written again with the refined values (from the core) and the
// refinement codes in file form, in the layout the reader takes.
#include "stacking_writer.h"

#include <cmath>
#include <string>

#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "stacking_input.h"
#include "stacking_setup.h"

namespace layrex {

namespace rt = quarnel::runtime;

namespace {

// A number in its field, or in the least width with a blank before it when too wide, so that
// the reader can still read it back.
std::string Field(std::string_view format, double value, std::string_view wide_format) {
    // A number too wide for its format comes back as asterisks, as in Fortran. With (f6.1), 9999.9
    // fits, while 12345.0 needs seven characters, so it is formatted again with (f0.1) and a blank
    // in front.
    std::string text = rt::Format_Text(format, value);
    if (text.find('*') != std::string::npos) text = " " + rt::Format_Text(wide_format, value);
    return text;
}
std::string Int_Field(std::string_view format, int value) {
    // The same fallback for integers: 12345 in (i4) gives asterisks and is replaced by " 12345".
    std::string text = rt::Format_Text(format, value);
    if (text.find('*') != std::string::npos) text = " " + std::to_string(value);
    return text;
}

}  // namespace

// Prints section by section to a unit the caller has already opened. Values the core can change
// come from K, fixed choices such as radiation and broadening kind from S, and codes from the
// refinement tables, usually on the line below their values. It returns false at an unknown
// broadening kind or calculation mode, when the sections before it are already written.
bool Write_Stacking_Input(const Stacking_Model_Record& S, int unit) {
    const auto& K = Stacking_Core_Data;
    const auto& T = Refinement_Tables;
    const auto& R = Reader_Results;
    const auto& C = Calculation;
    const auto& E = Experimental;
    const auto& LC = LM_Conditions_Data;
    // Has to run before the first code is printed. T is a reference, so the lambdas below read the
    // tables as they stand after this call.
    Restore_Refinement_Codes();
    auto line = [&](std::string_view text) { rt::Write_Line(unit, text); };
    auto f = [](std::string_view format, double v) { return rt::Format_Text(format, v); };
    // Slots of Global_Code as used below: 1 scale factor, 2 to 4 aberrations, 5 to 8 u, v, w, x, 9
    // Dg, 10 Dl, 11 to 14 cell, 15 and 16 layer width, 17 number of layers, then the Chebyshev
    // coefficients and after them the background pattern scales. A slot that moves must move here
    // too.
    auto code = [&](std::string_view format, int slot) { return f(format, T.Global_Code(slot)); };

    line("TITLE");
    line(Padded(S.Title, 132));
    line("  ");

    line("INSTRUMENTAL  AND  SIZE  BROADENING");
    line("!type of radiation");
    line(S.Radiation == Radiation_X_Ray     ? " Radiation      X-RAY"
         : S.Radiation == Radiation_Neutron ? " Radiation      NEUTRON"
                                            : " Radiation      ELECTRON");
    line("!               lambda1    lambda2   ratio ");
    line(" Wavelength  " + rt::Format_Text("(3f10.4)", S.Lambda1, S.Lambda2, S.Ratio));
    line("!instrumental aberrations      zero      sycos     sysin");
    // These three are taken from the model, since Copy_Model_To_Core gives the core no copy of
    // them.
    line(" Aberrations               " +
         rt::Format_Text("(3f10.4)", S.zero_shift, S.sycos, S.sysin));
    line(std::string(25, ' ') + code("(f10.2)", 2) + code("(f10.2)", 3) + code("(f10.2)", 4));
    const std::string uvwx = rt::Format_Text("(4f12.6)", K.u, K.v, K.w, K.x);
    const std::string uvwx_codes =
        code("(f12.2)", 5) + code("(f12.2)", 6) + code("(f12.2)", 7) + code("(f12.2)", 8);
    // The size terms printed depend on the kind, but their slots do not: Gaussian writes Dg with
    // slot 9, Lorentzian Dl with slot 10, and pseudo-Voigt both. The values and codes of one case
    // must list the same terms in the same order.
    switch (S.Broadening) {
        case Broadening_Pseudo_Voigt:
            line(
                "!instr. broadening       u           v           w           x         Dg         "
                "Dl");
            line(" Pseudo-Voigt   " + uvwx + f("(f11.2)", K.Dg) + f("(f11.2)", K.Dl) +
                 (S.Trim ? " TRIM" : ""));
            line(std::string(16, ' ') + uvwx_codes + code("(f11.2)", 9) + code("(f11.2)", 10));
            break;
        case Broadening_Gaussian:
            line("!instr. broadening       u           v           w           x         Dg");
            // TRIM keeps a blank before it: joined to the last number, that number would not
            // read back.
            line("    Gaussian    " + uvwx + f("(f11.2)", K.Dg) + (S.Trim ? " TRIM" : ""));
            line(std::string(16, ' ') + uvwx_codes + code("(f11.2)", 9));
            break;
        case Broadening_Lorentzian:
            line("!instr. broadening       u           v           w           x         Dl");
            line("   Lorentzian   " + uvwx + f("(f11.2)", K.Dl) + (S.Trim ? " TRIM" : ""));
            line(std::string(16, ' ') + uvwx_codes + code("(f11.2)", 10));
            break;
        default:
            Write_Console(" ERROR writing *.lxr file: Problem with instrumental parameters!");
            return false;
    }

    line("  ");
    line(" STRUCTURAL  ");
    if (R.Calc_Aver_Cell) {
        line("");
        line("!    Layers to be stacked to calculate the average cell ");
        line("CalcAverCell " + rt::Format_Text("(i2)", R.N_Aver_Vectors));
        // One line, each number with a blank before it, as the reader takes them.
        std::string vectors;
        // Aver_Vectors counts from 0, unlike the 1-based arrays of the model and the core.
        for (int k = 0; k < R.N_Aver_Vectors; ++k)
            vectors += rt::Format_Text("(i4)", R.Aver_Vectors[k]);
        line(vectors);
    }
    if (R.Aver_Cell_Given) {
        line("");
        line("!    Average cell parameters (for Bragg positions in PRF file) ");
        line("AverCell " + rt::Format_Text("(6f12.5)", R.Aver_Cell_Lengths(1),
                                           R.Aver_Cell_Lengths(2), R.Aver_Cell_Lengths(3),
                                           R.Aver_Cell_Angles(1), R.Aver_Cell_Angles(2),
                                           R.Aver_Cell_Angles(3)));
    }
    if (R.SpG_Given) {
        line("");
        line("!    Average Space Group (for Bragg positions in PRF file) ");
        line("SpGR " + std::string(quarnel::Trimmed(R.Aver_SpG_Symbol)));
        line("");
    }
    // The commands are kept whether or not they mention SEQ.
    if (!R.QVS_Commands.empty()) {
        line("");
        line("!    Vistrel commands ");
        line("");
        for (const auto& c : R.QVS_Commands) line("QVS_CMD  " + std::string(quarnel::Trimmed(c)));
        line(" ");
    }
    line("!         a            b            c          gamma ");
    // The core keeps gamma in radians and the file has it in degrees: 2.0944 is written as 120.00.
    line(" Cell  " + rt::Format_Text("(3f12.6,f12.2)", K.cell_a, K.cell_b, K.cell_c,
                                     K.cell_gamma * K.Rad_To_Deg));
    line(std::string(7, ' ') + code("(f12.2)", 11) + code("(f12.2)", 12) + code("(f12.2)", 13) +
         code("(f12.2)", 14));
    line("!Laue symmetry");
    // The tolerance follows the symbol, in percent, so that it is read back.
    line(" Symm  " + Padded(K.Point_Group_Symbol, 12) +
         rt::Format_Text("(f10.4)", 100.0 * K.Symmetry_Tolerance));
    line("!number of layer types");
    line(" NLAYERS  " + rt::Format_Text("(i2)", K.Layer_Type_Count));
    line("!layer width");
    // An infinite width has neither numbers nor codes, so slots 15 and 16 appear just for layers
    // of finite width.
    if (S.Finite_Width) {
        line(" Lwidth" + rt::Format_Text("(2f10.2)", K.Layer_Width_a, K.Layer_Width_b));
        line(code("(f10.2)", 15) + code("(f10.2)", 16));
    } else {
        line(" Lwidth  Infinite");
    }

    // Counts the distinct layers, which index the symmetry and atom arrays, while t counts the
    // layer types. If type 2 equals type 1 and type 3 has its own atoms, d is 1 at type 1, is not
    // advanced at type 2 and becomes 2 at type 3. Distinct layers must therefore be numbered in
    // the order of the types that define them.
    int d = 0;
    for (int t = 1; t <= K.Layer_Type_Count; ++t) {
        line("  ");
        // The size test comes first so that the vector, which counts from 0, is not read past its
        // end.
        const bool own = t <= static_cast<int>(S.Layer_Own.size()) && S.Layer_Own[t - 1];
        if (!own) {
            line(" LAYER" + rt::Format_Text("(i3,a,i3)", t, " =", S.Layer_Equal_To[t - 1]));
            continue;
        }
        ++d;
        // A blank after the keyword also before a two-digit type: LAYER10 is no keyword.
        line(" LAYER" + rt::Format_Text("(i3)", t));
        line("!Layer symmetry   ");
        line(Padded(
            std::string(" LSYM   ") +
                (K.Layer_Symmetry(d) == Layer_Centrosymmetric ? "CentroSymmetric " : "None "),
            80));
        line("");
        line("!Atom name   number   x         y         z         Biso      Occ  ");
        for (int a = 1; a <= S.Layer_Atoms(d); ++a) {
            // The core's coordinates are divided by 2 pi to give cell fractions: a stored 1.5708
            // is written as 0.25000. They must be in that scaled form when this function is
            // called.
            const double tp = K.Two_Pi;
            line(" Atom " + Padded(K.Atom_Name(a, d), 4) +
                 rt::Format_Text("(i9)", K.Atom_Number(a, d)) +
                 rt::Format_Text("(5f10.5)", K.Atom_Position(1, a, d) / tp,
                                 K.Atom_Position(2, a, d) / tp, K.Atom_Position(3, a, d) / tp,
                                 K.Atom_B(a, d), K.Atom_Occupancy(a, d)));
            // The 19 blanks equal the width of " Atom " (6), the name (4) and the number (9), so
            // each code stands in the ten columns under its value: x, y, z, Biso and occupancy.
            std::string codes(19, ' ');
            for (int c = 1; c <= 5; ++c) codes += f("(f10.2)", T.Atom_Code(c, a, d));
            line(codes);
        }
    }

    line("  ");
    line(" STACKING");
    line("!stacking type");
    if (S.Explicit) {
        line(" EXPLICIT ");
        // The first kind that matches is written and the rest are skipped, so a semirandom
        // sequence takes precedence over a specific one, and that over a random one.
        if (K.Semirandom_Sequence) {
            line("!number of layers");
            line(" SEMIRANDOM " + Field("(f6.1)", K.l_cnt, "(f0.1)"));
            line(" SEQ" +
                 rt::Format_Text("(4i5)", S.Seq_From, S.Seq_To, S.Seq_First, S.Seq_Second));
        } else if (S.Specific_Sequence) {
            line(" SPECIFIC");
            // Each type with a blank before it, so that two-digit types are read back.
            const int m = Nearest_Int(S.l_cnt);
            std::string row;
            for (int p = 1; p <= m; ++p) {
                row += rt::Format_Text("(i3)", S.Layer_Sequence(p));
                // A row is closed after 25 types or at the last one: 30 layers give rows of 25 and
                // 5. With exactly 25 both conditions hold at once and a single row is written.
                if (p % 25 == 0 || p == m) {
                    line(row);
                    row.clear();
                }
            }
        } else if (K.Random_Sequence) {
            line("!number of layers");
            line(" RANDOM " + Field("(f6.1)", K.l_cnt, "(f0.1)"));
        }
    } else {
        line(" RECURSIVE");
        line("!number of layers");
        // Only a finite recursive stack has a layer count that can carry a code, in slot 17; the
        // infinite one is a bare keyword.
        if (S.Infinite_Stack) {
            line(" INFINITE");
        } else {
            line(Field("(f6.1)", K.l_cnt, "(f0.1)"));
            line(code("(f6.1)", 17));
        }
    }

    line("  ");
    line(" TRANSITIONS");
    // The model's FW order 11, 22, 33, 12, 31, 23 from the core's 11, 22, 33, 12, 13, 23.
    for (int p = 1; p <= K.Layer_Type_Count; ++p) {
        line("  ");
        line("  ");
        // p is the layer left and q the layer reached, so the arrays are read as (q, p), matching
        // the index order set in Copy_Model_To_Core.
        for (int q = 1; q <= K.Layer_Type_Count; ++q) {
            line("!layer " + rt::Format_Text("(i2,a,i2)", p, " to layer ", q));
            line("LT " + rt::Format_Text("(4f12.6)", K.Transition_Probability(q, p),
                                         K.Stacking_Vector(1, q, p), K.Stacking_Vector(2, q, p),
                                         K.Stacking_Vector(3, q, p)));
            // Codes 1 to 4 belong to the probability and the three vector components, 5 to 10 to
            // the FW terms. The first field is 15 wide rather than 12 to cover the three
            // characters of the "LT " or "FW " keyword, which keeps codes under values.
            line(f("(f15.2)", T.Trans_Code(1, q, p)) + f("(f12.2)", T.Trans_Code(2, q, p)) +
                 f("(f12.2)", T.Trans_Code(3, q, p)) + f("(f12.2)", T.Trans_Code(4, q, p)));
            std::string fw = "FW ";
            for (int c = 1; c <= 6; ++c) fw += f("(f12.6)", K.Uncertainty_Factors(c, q, p));
            line(fw);
            std::string fw_codes = f("(f15.2)", T.Trans_Code(5, q, p));
            for (int c = 6; c <= 10; ++c) fw_codes += f("(f12.2)", T.Trans_Code(c, q, p));
            line(fw_codes);
        }
    }

    line("  ");
    line(" CALCULATION  ");
    switch (C.Calc_Mode) {
        case Calc_Simulation:
            line(" SIMULATION");
            // A powder simulation writes its angular range in degrees with scale and background;
            // any other kind is written as a selected-area pattern with the core's plane and
            // display settings.
            if (K.Simulation_Kind == Kind_Powder) {
                line(
                    " ! Range of powder pattern:th2_min, th2_max, d_theta;   Scale_Factor and "
                    "Background Level");
                line("POWDER" +
                     rt::Format_Text("(3f10.4)", C.th2_min_deg, C.th2_max_deg, C.step_deg) +
                     "    ScaleF " + rt::Format_Text("(e14.5)", S.Scale_Factor) + "   Bckg_Level " +
                     rt::Format_Text_Whole("(f10.4)", S.Bckg_Level));
            } else {
                line(" !Selected Area Diffraction Pattern: i_plane, l_upper, loglin, brightness");
                line("SADP" + rt::Format_Text("(i2,f10.4,i2,f10.4)", K.i_plane, K.l_upper, K.loglin,
                                              K.brightness));
            }
            break;
        case Calc_Local_Optimizer:
            line(" LOCAL_OPTIMIZER   " + Padded(C.Local_Optimizer.Method, 20));
            // The integer settings go through Int_Field because their fields are narrow: an IOUT
            // of -10 does not fit (i2) and would otherwise be written as asterisks.
            line(" MXFUN  " + Int_Field("(i4)", C.Local_Optimizer.MXFUN));
            line(" EPS  " + rt::Format_Text("(f10.4)", C.Local_Optimizer.EPS));
            line(" IOUT  " + Int_Field("(i2)", C.Local_Optimizer.IOUT));
            line(" ACC  " + rt::Format_Text("(f10.7)", C.Local_Optimizer.ACC));
            break;
        case Calc_LMA:
            line(" LMA");
            // The box limit is written only when the fit is constrained; its keyword is left out
            // otherwise.
            if (LC.constr) line(" BOXP    " + rt::Format_Text("(f5.2)", LC.percent));
            line(" Corrmax    " + Int_Field("(i4)", LC.corrmax));
            line(" Maxfun     " + Int_Field("(i4)", LC.ncyc));
            line(" Tol     " + rt::Format_Text("(e14.6)", LC.tol));
            line(" Nprint     " + Int_Field("(i2)", LC.nprint));
            break;
        default:
            Write_Console(" ERROR writing *.lxr file: Problem with calculation section");
            return false;
    }
    if (C.Replace_Files) line(" Replace_Files");

    // A simulation is complete at this point. The experimental section, which also holds the
    // background description, is written for the two refinement modes alone.
    if (C.Calc_Mode != Calc_Local_Optimizer && C.Calc_Mode != Calc_LMA) return true;
    line("  ");
    line(" EXPERIMENTAL");
    line("!Filename                    Scale factor     code");
    line(" File  " + Padded(E.Pattern_File, 20) + rt::Format_Text("(e14.6)", S.Scale_Factor) +
         code("(f9.2)", 1));
    if (E.N_Excluded != 0) {
        line(" Excluded_Regions  " + rt::Format_Text("(i2)", E.N_Excluded));
        for (int r = 0; r < E.N_Excluded; ++r)
            line(rt::Format_Text("(2f10.4)", E.Excluded_Low[r], E.Excluded_High[r]));
    }
    line(" Fformat  " + Padded(E.Pattern_Format, 20));
    if (S.Bgr_Interpolation) {
        line("!Linear interpolation");
        line(" BgrInter    " + Padded(E.Bgr_File, 20));
    }
    // Read outside the Chebyshev branch because the slots of the pattern scales further down are
    // offset by this count, whether or not the polynomial is written.
    const int chebyshev = S.N_Cheb_Coeffs;
    if (S.Bgr_Chebyshev) {
        line("!Polynomial  Number of coefficients");
        line(" BgrCheb          " + rt::Format_Text("(i2)", chebyshev));
        line("!Chebychev Polynomial coefficients");
        std::string values, codes;
        for (int c = 1; c <= chebyshev; ++c) {
            values += f("(f12.5)", S.Cheb_Coeff(c));
            // The coefficients follow slot 17: with six of them they take slots 18 to 23.
            codes += code("(f12.2)", 17 + c);
        }
        line(values);
        line(codes);
    }
    line("!Number of background patterns");
    // The count is written even when it is zero and no pattern lines follow.
    line(" BgrNum " + rt::Format_Text("(i2)", S.N_Bgr_Patterns));
    if (S.Bgr_Patterns) {
        // One pattern with an hkl file is enough for the heading to name that column; patterns
        // without one simply end in blanks there.
        bool hkl = false;
        for (const auto& h : S.Bgr_Hkl_File) hkl = hkl || !quarnel::Trimmed(h).empty();
        line(hkl ? "!Pattern file           Filename      Scale factor     code        hkl-file"
                 : "!Pattern file           Filename      Scale factor     code");
        for (int k = 1; k <= S.N_Bgr_Patterns; ++k) {
            const std::string name(quarnel::Trimmed(S.Bgr_Pattern_File(k)));
            // The name is set to the right in 20 columns, so "bg.dat" gets 14 blanks, and a longer
            // name is written whole. The size test is needed because the subtraction is unsigned
            // and would wrap to a huge blank count. The code slot comes after the coefficients:
            // with six of them, pattern 1 uses slot 24.
            line(" BgrPatt    " + std::string(name.size() < 20 ? 20 - name.size() : 0, ' ') + name +
                 rt::Format_Text("(e18.5)", S.Bgr_Pattern_Scale(k)) +
                 code("(f10.2)", 17 + chebyshev + k) + std::string(4, ' ') +
                 std::string(quarnel::Trimmed(S.Bgr_Hkl_File(k))));
        }
    }
    return true;
}

}  // namespace layrex
