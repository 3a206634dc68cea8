// A time-of-flight job refined from starts off its fit: fcc nickel at a 150 degree bank whose
// pattern is made here, independently of the engine, as the back-to-back exponentials of a
// moderator convolved numerically with a Thompson-Cox-Hastings pseudo-Voigt, with seeded Poisson
// counts. The Lorentzian width grows with d^2 (Gam-2), so that a start off its fit can send it
// below 0 at every reflection, where it stands at its floor with no derivative. From each start
// the run either reaches the fit that the same data give from the true values, or ends without
// claiming convergence; an ending that speaks of a look across the floor comes after one.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "engine/storage/data_model.h"
#include "round_trip_job.h"
#include "support/console_files.h"

namespace {

using namespace engine;
using cycle_test::Run_Code;

// The values the pattern is made with (the instrument's Zero, Dtt1 and Dtt2, the peak shape's
// alpha and beta, the widths, the cell, the Debye-Waller factor and a flat background).
struct Truth {
    double zero = 1.0, dtt1 = 5000.0, dtt2 = -2.0;
    double alpha0 = 0.0, alpha1 = 0.26, beta0 = 0.027, beta1 = 0.005;
    double sig2 = 2.0, sig1 = 25.0, sig0 = 5.0;
    double gam2 = 3.0, gam1 = 0.0, gam0 = 0.0;
    double a = 3.524, biso = 0.4, background = 150.0;
};

constexpr int Points = 1001;
constexpr double First_Tof = 3500.0, Step = 8.0;

// The pseudo-Voigt of total width H and mixing eta of Thompson, Cox and Hastings.
void Tch(double hg, double hl, double& h, double& eta) {
    const double p = std::pow(hg, 5) + 2.69269 * std::pow(hg, 4) * hl +
                     2.42843 * std::pow(hg, 3) * hl * hl + 4.47163 * hg * hg * std::pow(hl, 3) +
                     0.07842 * hg * std::pow(hl, 4) + std::pow(hl, 5);
    h = std::pow(p, 0.2);
    const double q = hl / h;
    eta = 1.36603 * q - 0.47719 * q * q + 0.11116 * q * q * q;
}

double Pseudo_Voigt(double x, double h, double eta) {
    const double ln2 = std::numbers::ln2;
    const double g = 2.0 / h * std::sqrt(ln2 / std::numbers::pi) * std::exp(-4.0 * ln2 * x * x / (h * h));
    const double l = 2.0 / (std::numbers::pi * h) / (1.0 + 4.0 * x * x / (h * h));
    return eta * l + (1.0 - eta) * g;
}

// The counts of the pattern at its points: every reflection of fcc nickel in range, of intensity
// multiplicity d^4 exp(-B / (2 d^2)) (all of its structure factors alike), its profile the
// numerical convolution of the normalised back-to-back exponentials with the pseudo-Voigt; then
// scaled so that the strongest peak stands some 4000 counts above the background, and drawn
// from Poisson's law with the seed.
std::vector<double> Simulate(const Truth& t, std::uint32_t seed) {
    std::vector<double> peaks(Points, 0.0);
    // Multiplicities by counting every signed permutation of the indices.
    const int top = 8;
    std::vector<std::pair<double, int>> reflections;  // d, multiplicity
    for (int h = 0; h <= top; ++h)
        for (int k = 0; k <= h; ++k)
            for (int l = 0; l <= k; ++l) {
                if (h + k + l == 0) continue;
                const bool fcc = (h % 2 == k % 2) && (k % 2 == l % 2);
                if (!fcc) continue;
                int m = 0;
                for (int x = -top; x <= top; ++x)
                    for (int y = -top; y <= top; ++y)
                        for (int z = -top; z <= top; ++z) {
                            std::array<int, 3> s{std::abs(x), std::abs(y), std::abs(z)};
                            std::sort(s.begin(), s.end());
                            if (s[0] == l && s[1] == k && s[2] == h) ++m;
                        }
                reflections.emplace_back(t.a / std::sqrt(double(h * h + k * k + l * l)), m);
            }
    for (const auto& [d, m] : reflections) {
        const double position = t.zero + t.dtt1 * d + t.dtt2 * d * d;
        if (position < First_Tof - 400.0 || position > First_Tof + Step * (Points - 1) + 400.0)
            continue;
        const double alpha = t.alpha0 + t.alpha1 / d, beta = t.beta0 + t.beta1 / std::pow(d, 4);
        const double sigma2 = t.sig2 * std::pow(d, 4) + t.sig1 * d * d + t.sig0;
        const double hg = std::sqrt(8.0 * std::numbers::ln2 * sigma2);
        const double hl = t.gam2 * d * d + t.gam1 * d + t.gam0;
        double h = 0.0, eta = 0.0;
        Tch(hg, hl, h, eta);
        const double intensity = m * std::pow(d, 4) * std::exp(-t.biso / (2.0 * d * d));
        const double norm = alpha * beta / (alpha + beta);
        const double du = std::min(h / 40.0, 0.1 / std::max(alpha, beta));
        for (int i = 0; i < Points; ++i) {
            const double delta = First_Tof + Step * i - position;
            if (std::fabs(delta) > 40.0 * h + 40.0 / beta) continue;
            double sum = 0.0;
            for (double u = -30.0 / alpha; u <= 40.0 / beta; u += du) {
                const double k = u < 0.0 ? std::exp(alpha * u) : std::exp(-beta * u);
                sum += k * Pseudo_Voigt(delta - u, h, eta);
            }
            peaks[static_cast<std::size_t>(i)] += intensity * norm * sum * du;
        }
    }
    const double highest = *std::max_element(peaks.begin(), peaks.end());
    std::mt19937 random(seed);
    std::vector<double> y(Points);
    for (int i = 0; i < Points; ++i) {
        const double mean = t.background + 4000.0 * peaks[static_cast<std::size_t>(i)] / highest;
        y[static_cast<std::size_t>(i)] = double(std::poisson_distribution<long>(mean)(random));
    }
    return y;
}

// The job: Zero, background, Biso, scale, Sig-1, Gam-2, the cell, Alpha1 and Beta0 refined, or
// none of them (a calculation).
std::string Job(const Truth& t, double scale, bool refined = true) {
    using cycle_test::F;
    const auto c = [refined](const char* code) { return refined ? std::string(code) : std::string("  0.00"); };
    std::string s = "Nickel, time of flight, refined from a start off its fit\n";
    s += "NPATT   1     1  <- Flags for patterns (1:refined, 0: excluded)\nW_PAT   1.0000\n";
    s += "!Nph Dum Ias Nre Cry Opt Aut\n   1   0   0   0   0   0   0\n";
    s += "!Job Npr Nba Nex Nsc Nor Iwg Ilo Res Ste Uni Cor Anm Int\n";
    s += "  -1   9   0   0   0   0   0   0   0   0   1   0   0   0\n";
    s += "!File names of data(patterns) files\nnickel.dat\n";
    s += "!Mat Zid NLI Rpa Sym Sho\n   0   0   0   0   0   0\n";
    s += "!Ipr Ppl Ioc Ls1 Ls2 Ls3 Prf Ins Hkl Fou Ana\n   0   0   0   0   0   0   0  10   0   0   0\n";
    s += "!  Bkpos    Wdt  Iabscor\n 7000.000 8.0000   0\n";
    s += "!NCY  Eps  R_at  R_an  R_pr  R_gl\n  60  0.001 1.00  1.00  1.00  1.00\n";
    s += "!     Thmin       Step       Thmax    PSD    Sent0\n  3500.0000     8.0000 11500.0000   0.000   0.000\n!\n";
    s += (refined ? "       9" : "       0") + std::string("    !Number of refined parameters\n");
    s += "!  Zero    Code    Dtt1    Code    Dtt2    Code  2ThetaBank Code MORE\n";
    s += F(t.zero, "%9.4f") + c(" 21.00") + " 5000.000   0.00 -2.0000    0.00 150.0000   0.00   0\n";
    s += "!   Background coefficients/codes\n";
    s += F(t.background, "%9.3f") + "  0.0000  0.0000   0.0000   0.0000   0.0000\n";
    s += "  " + c(" 81.00") + "    0.00    0.00     0.00     0.00     0.00\n";
    s += "!-------------------------------------------------------------------------------\n";
    s += "Nickel\n!\n!Nat Dis Ang Jbt Isy Str Furth        ATZ     Nvk More\n";
    s += "   1   0   0   0   0   0   0      0.0000   0   0\n";
    s += "!Contributions (0/1) of this phase to the  1 patterns\n 1\n";
    s += "!Irf Npr Jtyp  Nsp_Ref Ph_Shift\n   0   9  -1   0   0\n";
    s += "! Pr1    Pr2    Pr3   Brind.   Rmua   Rmub   Rmuc\n";
    s += "  0.000  0.000  1.000  1.000  0.000  0.000  0.000\n";
    s += "F m -3 m                 <--Space group symbol\n";
    s += "!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes\n";
    s += "Ni1    NI      0.00000  0.00000  0.00000" + F(t.biso, "%8.4f") + "   0.02083   0   0   0    0\n";
    s += "                  0.00     0.00     0.00  " + c(" 71.00") + "     0.00\n";
    s += "!  Scale        Shape1      Bov      Str1      Str2      Str3   Strain-Model\n";
    s += F(scale, "%12.6g") + "  0.0000   0.0000   0.0000   0.0000   0.0000       0\n";
    s += "  " + c(" 11.00") + "        0.000     0.000     0.000     0.000     0.000\n";
    s += "!  Sig-2     Sig-1     Sig-0       X         Y         Z1      GLorsz  Size-Model\n";
    s += F(t.sig2, "%8.4f") + F(t.sig1, "%10.4f") + F(t.sig0, "%10.4f") +
         "    0.0000    0.0000    0.0000    0.0000    0\n";
    s += "    0.00    " + c(" 41.00") + "      0.00      0.00      0.00      0.00      0.00\n";
    s += "!  Gam-2     Gam-1     Gam-0     LStr      LSiz\n";
    s += F(t.gam2, "%8.4f") + F(t.gam1, "%10.4f") + F(t.gam0, "%10.4f") + "    0.0000    0.0000\n";
    s += "  " + c(" 91.00") + "      0.00      0.00      0.00      0.00\n";
    s += "!     a          b         c        alpha      beta       gamma\n";
    s += F(t.a) + F(t.a) + F(t.a) + "  90.000000  90.000000  90.000000\n";
    s += "  " + c(" 31.00") + "   " + c(" 31.00") + "   " + c(" 31.00") + "   0.00000   0.00000   0.00000\n";
    s += "!  Pref1    Pref2    Alph0    Beta0    Alph1    Beta1\n";
    s += "  0.00000  0.00000" + F(t.alpha0, "%9.5f") + F(t.beta0, "%9.5f") + F(t.alpha1, "%9.5f") +
         F(t.beta1, "%9.5f") + "\n";
    s += "     0.00     0.00     0.00   " + c(" 61.00") + "   " + c(" 51.00") + "     0.00\n";
    s += "!  Abs1     Code     Abs2     Code\n  0.00000    0.00  0.00000    0.00\n";
    s += "!  2Th1/TOF1    2Th2/TOF2  Pattern to plot\n  3500.000   11500.000       1\n";
    return s;
}

struct Outcome {
    bool claimed = false;
    double chi2 = 0.0, scale = 0.0;
    std::string console;
};

// The scale that fits the pattern's peaks at the true values: that of a calculation with the
// scale 1, times the least-squares ratio of the observed counts above the background to the
// calculated ones.
double Scale_Of_Truth(const Truth& t, const std::vector<double>& y) {
    console_test::Console_Capture console;
    console_test::Write_File("nickel.zid", Job(t, 1.0, false));
    EXPECT_NO_THROW(Run_Code("nickel"));
    double oc = 0.0, cc = 0.0;
    for (int i = 1; i <= Pattern_Block.NPTS(1); ++i) {
        const double calc = Point_Arrays.YC(i, 1) - Point_Arrays.BK(i, 1);
        oc += (y[static_cast<std::size_t>(i - 1)] - t.background) * calc;
        cc += calc * calc;
    }
    return cc > 0.0 ? oc / cc : 1.0;
}

Outcome Refine(const Truth& start, double scale) {
    console_test::Console_Capture console;
    console_test::Write_File("nickel.zid", Job(start, scale));
    Outcome o;
    EXPECT_NO_THROW(Run_Code("nickel"));
    o.console = console.text();
    o.claimed = o.console.find("Convergence reached") != std::string::npos;
    o.chi2 = Run_Controls.Global_Chi2;
    o.scale = Phase_Pattern_Params.Phase_Param_Values(1, 1, 1);
    return o;
}

TEST(Refine_TOF_Starts, EachStartReachesTheFitOfTheTrueValuesOrClaimsNothing) {
    console_test::Scratch_Directory scratch;
    const Truth truth;
    const std::vector<double> y = Simulate(truth, 20270103u);
    cycle_test::Write_TOF_Data("nickel.dat", "nickel, time of flight, made apart from the engine", y);
    // From the true values: the fit.
    const Outcome fit = Refine(truth, Scale_Of_Truth(truth, y));
    ASSERT_TRUE(fit.claimed) << fit.console;
    // The data are a model's with Poisson noise; the engine's profile is not the simulation's to
    // its last detail (it cuts each peak at its window, the simulation at forty widths): a
    // chi-square near 1, well below that of any start that missed the fit.
    EXPECT_LT(fit.chi2, 2.0);

    // `reach`: the start must reach the fit (a Lorentzian width at its floor everywhere, which
    // only a look across the floor can lift).
    struct Start {
        const char* what;
        double cell = 1.0, sig1 = 1.0, gam2 = 1.0;
        bool reach = false;
    };
    const Start starts[] = {
        {"cell 0.1 % short", 0.999},       {"cell 0.2 % long", 1.002},
        {"cell 0.3 % short", 0.997},       {"cell 0.3 % long", 1.003},
        {"Sig-1 halved", 1.0, 0.5},        {"Sig-1 doubled", 1.0, 2.0},
        {"Gam-2 halved", 1.0, 1.0, 0.5},   {"Gam-2 doubled", 1.0, 1.0, 2.0},
        {"cell 0.2 % long, widths doubled", 1.002, 2.0, 2.0},
        {"Gam-2 below 0, every Lorentzian width at its floor", 1.0, 1.0, -2.6 / 3.0, true},
        {"cell 0.2 % long, Gam-2 below 0", 1.002, 1.0, -2.6 / 3.0, true},
    };
    for (const Start& s : starts) {
        SCOPED_TRACE(s.what);
        Truth t = truth;
        t.a *= s.cell, t.sig1 *= s.sig1, t.gam2 *= s.gam2;
        const Outcome o = Refine(t, fit.scale);
        // A claim only at the fit (the reflections' intensity factors follow the starting cell,
        // which moves the minimum by far less than this).
        if (o.claimed || s.reach) {
            EXPECT_TRUE(o.claimed) << o.console;
            EXPECT_NEAR(o.chi2, fit.chi2, 5.0e-3 * fit.chi2) << o.console;
        }
        // A floor is named as looked across only where a step across it was tried.
        if (o.console.find("no step across the floor lowers the sum") != std::string::npos) {
            EXPECT_NE(o.console.find("a step across it"), std::string::npos) << o.console;
        }
    }
}

}  // namespace
