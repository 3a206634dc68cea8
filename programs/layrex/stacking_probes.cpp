/*
 * Runs console dialogues that read h, k and a place or range of l, check them against the
 * wavelength and evaluate the model there. POINT reports one intensity at a time; Streak_Probe
 * chooses a file name and an integrator for Write_Streak_File, and Interval_Probe chooses an
 * integrator for the single sum of Integrate_L_Interval. The helpers hold the input and geometry
 * rules these dialogues share. Both integrating methods prepare the phases and the matrix of an h,
 * k row before they call the integrator on it.
 */
#include "stacking_probes.h"

#include <cmath>
#include <filesystem>

#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "stacking_core.h"
#include "stacking_intensity.h"
#include "stacking_sadp.h"
#include "stacking_setup.h"

namespace layrex {

namespace rt = quarnel::runtime;

namespace {

// Asks until the answer can be read; false at the end of the input.
template <class... Items>
bool Ask(std::string_view prompt, Items&... items) {
    for (;;) {
        if (!prompt.empty()) Write_Console(prompt);
        std::string line;
        if (rt::Read_Line(Stacking_Core_Data.Input_Unit, line) != rt::IO_OK) return false;
        if (rt::Read_List(line, items...) == rt::IO_OK) return true;
    }
}

// Takes the first nonblank character of the line. Unlike Ask, it does not ask again after an empty
// line but answers with a blank, which POINT treats as a no.
bool Ask_Character(std::string_view prompt, char& answer) {
    Write_Console(prompt);
    std::string line;
    if (rt::Read_Line(Stacking_Core_Data.Input_Unit, line) != rt::IO_OK) return false;
    const auto first = line.find_first_not_of(' ');
    answer = first == std::string::npos ? ' ' : line[first];
    return true;
}

// The largest 1/d**2 that can be reached: sin(theta) = lambda / (2 d) may not exceed 1, so 1/d**2
// may not exceed 4 / lambda**2. A wavelength of 2 gives a limit of 1.
double Limit_Q2() {
    return 4.0 / (Stacking_Core_Data.lambda1 * Stacking_Core_Data.lambda1);
}

// The factor (1 + cos(2 theta)**2) / 2 for an unpolarised beam. A sine of 0.5 means theta = 30
// degrees, cos(2 theta) = 0.5 and a factor of 0.625. The sine is capped at 1 because the middle of
// a step can lie just past the limit tested at the ends of the range, where asin would give NaN.
double Polarisation(int h, int k, double l) {
    const double s = std::min(1.0, 0.5 * Stacking_Core_Data.lambda1 * std::sqrt(Q2_Of(h, k, l)));
    const double c = std::cos(2.0 * std::asin(s));
    return 0.5 * (1.0 + c * c);
}

std::string Complex_Text(std::string_view head, int i, Complex z) {
    return " " + rt::Format_Text("(a,i2,a,g14.7,a,g14.7,a)", head, i, ") = (", z.real(), ",",
                                 z.imag(), ")");
}

// Tests only the row h = k = 0 and the radiation; callers add their own condition on l, since the
// rest of that row is allowed.
bool Electron_Origin(int h, int k) {
    return h == 0 && k == 0 && Stacking_Core_Data.Radiation_Type == Radiation_Electron;
}

}  // namespace

void POINT(bool& ok) {
    const auto& M = Stacking_Core_Data;
    // Places that cannot be measured are asked for again, while the end of the input, a negative
    // 1/d**2 or a failed PNTINT ends the dialogue with ok false.
    for (;;) {
        Write_Console("");
        int h = 0, k = 0;
        double l = 0.0;
        if (!Ask(" Enter h, k, l : ", h, k, l)) {
            ok = false;
            return;
        }
        const double Q2 = Q2_Of(h, k, l);
        if (Q2 < 0.0) {
            Write_Console(" ERROR: In POINT(), 1/d**2 = " + rt::Format_Text("(g12.5)", Q2));
            ok = false;
            return;
        }
        if (Q2 > Limit_Q2()) {
            Write_Console(" " + rt::Format_Text("(2i3,g12.5,a)", h, k, l,
                                                " exceeds 180 degree scattering angle!"));
            Write_Console(" Re-enter. . . ");
            continue;
        }
        // The origin is widened to a small zone: 1/d**2 up to 0.0001 means any d of 100 or more.
        if (Electron_Origin(h, k) && Q2 <= 0.0001) {
            Write_Console(" Cannot integrate across the origin for electron radiation");
            Write_Console(" Re-enter. . .");
            continue;
        }
        const double intensity = PNTINT(h, k, l, ok);
        if (!ok) return;
        const double two_theta = 2.0 * std::asin(std::min(1.0, 0.5 * M.lambda1 * std::sqrt(Q2)));
        Write_Console(" " + rt::Format_Text("(a,g12.5,a)", "2theta = ", two_theta * M.Rad_To_Deg,
                                            " degrees"));
        // With radiation other than electrons, h = k = l = 0 gets this far, and d would then be a
        // division by zero.
        if (Q2 > 0.0)
            Write_Console(" " + rt::Format_Text("(a,g12.5)", "d = ", 1.0 / std::sqrt(Q2)));
        Write_Console(" " + rt::Format_Text("(a,g12.5)", "1/d = ", std::sqrt(Q2)));
        Write_Console("");
        Write_Console(" Layer scattering factors");
        for (int i = 1; i <= M.Layer_Type_Count; ++i)
            Write_Console(Complex_Text("f(", i, Layer_Form_Factors(i)));
        Write_Console("");
        if (M.Recursive_Stacking) {
            Write_Console(" Average scattered wavefunctions");
            for (int i = 1; i <= M.Layer_Type_Count; ++i)
                Write_Console(Complex_Text("psi(", i, Average_Wavefunctions(i)));
        } else {
            Write_Console(" " + rt::Format_Text("(2a,g14.7,a,g14.7,a)", "Crystal wavefunction",
                                                " psi = (", Crystal_Wavefunction.real(), ",",
                                                Crystal_Wavefunction.imag(), ")"));
        }
        Write_Console("");
        Write_Console(" " + rt::Format_Text("(a,2i3,g12.5,a,g14.7)", "Intensity at ", h, k, l,
                                            " = ", intensity));
        char answer = ' ';
        // The input ending here leaves ok as it is, because the point asked for has already been
        // reported in full.
        if (!Ask_Character("Another point? (y/n)", answer)) return;
        if (answer != 'y' && answer != 'Y') return;
    }
}

void Streak_Probe(std::string_view input_name, std::string& file_name, bool& ok) {
    const auto& M = Stacking_Core_Data;
    if (M.Replace_Files) {
        Make_Output_Filename(input_name, file_name, ".str", ok, true);
        if (!ok) return;
    } else {
        file_name = std::string(quarnel::Trimmed(M.Run_Output_Base)) + ".str";
    }
    // A name that is already taken ends the probe before the first question, so no range is typed
    // and no integration is run for a file that would not be written.
    if (std::filesystem::exists(file_name)) {
        Write_Console(" Problems opening output file " + Padded(file_name, 31));
        Write_Console(" " + rt::Format_Text("(a,i5)", "IOSTAT = ", rt::IO_Error_Open));
        ok = false;
        return;
    }
    Write_Console("");
    int choice = 0;
    if (!Ask(" Enter 1 for adaptive quadrature: ", choice)) {
        ok = false;
        return;
    }
    // Any number other than 1 selects the fixed quadrature, so 0 is a valid answer.
    Write_Streak_File(choice == 1 ? AGLQ16 : GLQ16, file_name, ok);
}

void Write_Streak_File(Streak_Integrator integrate, const std::string& file_name, bool& ok) {
    const auto& M = Stacking_Core_Data;
    int h = 0, k = 0;
    double l0 = 0.0, l1 = 0.0, dl = 0.0;
    bool skip_origin = false;
    for (;;) {
        if (!Ask(" => Enter h, k, l0, l1, delta l : ", h, k, l0, l1, dl)) {
            ok = false;
            return;
        }
        // An empty range ends the dialogue with ok unchanged and no file, whereas
        // Integrate_L_Interval asks again.
        if (l0 == l1) {
            Write_Console(" => Illegal input: l0 equals l1");
            return;
        }
        if (dl == 0.0) {
            Write_Console(" => Illegal zero value of dl entered");
            // The default step takes the sign of the range, so the sign tests below are not needed
            // for it: l0 = 0 and l1 = 2 give 0.004, the reverse gives -0.004.
            dl = (l1 - l0) / 500.0;
            Write_Console(" " +
                          rt::Format_Text("(a,f10.5,a)", " => A value of ", dl, " is assumed"));
        } else if (l1 > l0 && dl < 0.0) {
            Write_Console(" => l1 is greater than l0. +ve dl assumed");
            dl = -dl;
        } else if (l0 > l1 && dl > 0.0) {
            Write_Console(" => l0 is greater than l1. -ve dl assumed");
            dl = -dl;
        }
        // A product of zero or less means the range touches or crosses l = 0. The scan still runs;
        // just the steps that touch the origin are left out below.
        skip_origin = Electron_Origin(h, k) && l0 * l1 <= 0.0;
        if (skip_origin) {
            Write_Console(" => Cannot scan the origin with electron radiation");
            Write_Console(" => Origin will be skipped.");
        }
        // Testing the two ends is enough: along a row 1/d**2 is a constant plus a positive
        // multiple of l**2, so its largest value lies at an end. One bad end has all five values
        // entered again.
        bool outside = false;
        for (double end : {l0, l1}) {
            if (Q2_Of(h, k, end) <= Limit_Q2()) continue;
            Write_Console(" " + rt::Format_Text("(2i3,f10.5,a)", h, k, end,
                                                " exceeds 180 degree scattering angle!"));
            outside = true;
        }
        if (!outside) break;
    }
    const std::string word = First_Word(file_name);
    Write_Console(" => Writing streak data to file '" + word + "'. . .");
    // h and k stay fixed along the streak, so the phases and the matrix are prepared once, before
    // the first call of the integrator.
    Calc_HK_Phases(h, k);
    Calc_HK_Matrix(h, k);
    // The file is written once it is complete, beside an older one until then.
    std::string file;
    // Both ends of the range get a line. With l0 = 0, l1 = 1 and dl = 0.25, n is 5 and the lines
    // stand at 0, 0.25, 0.5, 0.75 and 1, each holding the integral from its l to l + dl.
    const int n = Nearest_Int((l1 - l0) / dl + 1.0);
    // Progress is shown about 20 times: 500 steps give a message every 25. A short scan, where the
    // quotient rounds to 0, reports every tenth computed step instead.
    int ps = Nearest_Int((l1 - l0) / (20.0 * dl));
    if (ps < 1) ps = 10;
    int computed = 0;
    for (int j = 0; j < n; ++j) {
        const double l = l0 + j * dl, l_end = l + dl;
        double value = 0.0;
        // A skipped step still gets its line, with the value 0, so the spacing of the file stays
        // even.
        if (!(skip_origin && l * l_end <= 0.0)) {
            if (computed++ % ps == 0)
                Write_Console(" " + rt::Format_Text("(a,f10.5)", " => Reached l = ", l));
            // A downward scan has a negative dl, so the bounds are put in order and the integral
            // keeps its sign in both directions.
            value = integrate(h, k, std::min(l, l_end), std::max(l, l_end), ok);
            if (!ok) {
                Write_Console(" " + rt::Format_Text(
                                        "(a,f10.5)",
                                        " => ERROR encountered in streak integration at l = ", l));
                return;
            }
            if (M.Radiation_Type == Radiation_X_Ray) value *= Polarisation(h, k, l + 0.5 * dl);
        }
        file += rt::Format_Text("(1x,e12.5,a,e14.6)", l, "\t", value) + '\n';
    }
    // Reached only when every step has succeeded; an integration error returns earlier and leaves
    // nothing on disk.
    if (rt::Replace_File(file_name, file) != rt::IO_OK) {
        Write_Console(" => ERROR writing to streak data file '" + word + "': " + rt::IO_Message);
        ok = false;
        return;
    }
    Write_Console(" => Streak data file, '" + word + "' WRITTEN TO DISK.");
}

void Interval_Probe(bool& ok) {
    for (;;) {
        Write_Console("");
        Write_Console(" INTEGRATING INTENSITY IN AN INTERVAL ALONG l. . .");
        int choice = 0;
        if (!Ask(" Enter 1 for adaptive quadrature.", choice)) {
            ok = false;
            return;
        }
        Integrate_L_Interval(choice == 1 ? AGLQ16 : GLQ16, ok);
        if (!ok) return;
        int again = 0;
        if (!Ask(" Enter 1 to integrate another interval.", again)) {
            ok = false;
            return;
        }
        if (again != 1) return;
    }
}

void Integrate_L_Interval(Streak_Integrator integrate, bool& ok) {
    const auto& M = Stacking_Core_Data;
    const auto& R = Reciprocal_Metric;
    // The interval is cut into steps of 0.001 degree in theta rather than in l, so that one
    // polarisation factor can stand for a whole step.
    const double dt = 0.001 * M.Deg_To_Rad;
    int h = 0, k = 0;
    double l0 = 0.0, l1 = 0.0;
    for (;;) {
        if (!Ask(" Enter h, k, l0, l1: ", h, k, l0, l1)) {
            ok = false;
            return;
        }
        if (l0 == l1) {
            Write_Console(" Illegal input: l1 equals l0");
            continue;
        }
        if (Electron_Origin(h, k) && l0 * l1 <= 0.0) {
            Write_Console(" Cannot integrate across the origin for electron radiation");
            Write_Console(" Re-enter. . . ");
            continue;
        }
        bool outside = false;
        for (double end : {l0, l1}) {
            if (Q2_Of(h, k, end) <= Limit_Q2()) continue;
            Write_Console(" " + rt::Format_Text("(2i3,g12.5,a)", h, k, end,
                                                " exceeds 180 degree scattering angle!"));
            outside = true;
        }
        if (!outside) break;
    }
    // Pieces with a lower end of at least 0, by I(h, k, l) = I(-h, -k, -l); an interval that
    // crosses l = 0 downwards is split like one that crosses it upwards.
    struct Piece {
        int h, k;
        double a, b;
    };
    std::array<Piece, 2> pieces{};
    int count = 0;
    const double lo = std::min(l0, l1), hi = std::max(l0, l1);
    // An interval from -3 to -1 becomes 1 to 3 on the row -h, -k. One from -1 to 2 becomes 0 to 1
    // on -h, -k and 0 to 2 on h, k. Bounds of 0 or more are needed because the step ends below
    // come from a square root.
    if (hi <= 0.0) {
        pieces[count++] = {-h, -k, -hi, -lo};
    } else if (lo < 0.0) {
        pieces[count++] = {-h, -k, 0.0, -lo};
        pieces[count++] = {h, k, 0.0, hi};
    } else {
        pieces[count++] = {h, k, lo, hi};
    }
    double sum = 0.0;
    for (int p = 0; p < count; ++p) {
        const auto& piece = pieces[p];
        // The two pieces can lie on different rows, so the set-up is repeated for each piece.
        Calc_HK_Phases(piece.h, piece.k);
        Calc_HK_Matrix(piece.h, piece.k);
        auto theta_of = [&](double l) {
            return std::asin(
                std::min(1.0, 0.5 * M.lambda1 * std::sqrt(Q2_Of(piece.h, piece.k, l))));
        };
        const double ta = theta_of(piece.a), tb = theta_of(piece.b);
        // A width of 2.2 steps gives 3, the last one shortened to 0.2. A width of 2.7 gives 4, and
        // the fourth then runs from b to b and covers nothing. The small subtraction keeps exact
        // halves from rounding up.
        const int steps = Nearest_Int((tb - 1.0e-14 - ta) / dt + 1.0);
        const double Q2hk =
            R.aa * piece.h * piece.h + R.bb * piece.k * piece.k + R.ab * piece.h * piece.k;
        double lower = piece.a;
        for (int i = 0; i < steps; ++i) {
            const double t = ta + i * dt, w = std::min(dt, tb - t);
            const double q = 2.0 * std::sin(t + w) / M.lambda1;
            // Turns the angle at the end of the step back into l. The inner maximum keeps rounding
            // near l = 0 from giving a negative square root, and the outer minimum keeps the step
            // inside the piece.
            const double upper = std::min(piece.b, std::sqrt(std::max(0.0, (q * q - Q2hk) / R.cc)));
            double value = integrate(piece.h, piece.k, lower, std::max(lower, upper), ok);
            if (!ok) return;
            if (M.Radiation_Type == Radiation_X_Ray) {
                const double c = std::cos(2.0 * (t + 0.5 * w));
                value *= 0.5 * (1.0 + c * c);
            }
            sum += value;
            // Each step starts where the one before ended, so the steps join without gaps or
            // overlaps even when rounding puts an upper bound below the lower one.
            lower = std::max(lower, upper);
        }
    }
    Write_Console(" " + rt::Format_Text("(a,g15.8)", "Integrated intensity = ", sum));
}

}  // namespace layrex
