/*
 * Sums the powder spectrum by stepping theta along the rows h, k and integrating the intensity
 * over the piece of l each step covers. GETSPC drives it: L_STEP first sets Sharp_Spots, which
 * puts AGLQ16 in place of the caller's integrator; each integral then takes the angular factor and
 * wedge weights and goes into Powder_Spectrum, spread over neighbouring points for finite layers.
 * GLQ16 fills Node_L, from which APPR_F fills Node_Form_Factors. These arrays and
 * Row_Width_Constant are shared state, so two integrations must not run at once, and a row's
 * phases, matrix and width constant are set before its steps.
 */
#include "stacking_spectrum.h"

#include <cmath>
#include <string>

#include "numerics/runtime_format.h"
#include "stacking_core.h"
#include "stacking_intensity.h"

namespace layrex {

namespace rt = quarnel::runtime;

namespace {

constexpr int Nodes = 16;
// Limit on the right halves AGLQ16 may have waiting at one time; every split of an interval adds
// one.
constexpr int Stack_Entries = 66;

// Form factors of every layer type at the 16 nodes of the current interval, ascending l.
std::array<Form_Factors, Nodes + 1> Node_Form_Factors;
// Ascending l of the nodes, with entry 0 unused. GLQ16 has to fill it before APPR_F runs, since
// APPR_F takes its abscissas from here.
std::array<double, Nodes + 1> Node_L;

double Row_Width_Constant = 0.0;  // ffw of the current row

// A cycle names its starting layer again at the end, so it has one transition fewer than entries:
// {1, 2, 1} gives two terms, one for 1 to 2 and one for 2 to 1.
std::string Cycle_Text(const std::vector<int>& cycle) {
    std::string s;
    for (std::size_t t = 0; t + 1 < cycle.size(); ++t)
        s += rt::Format_Text("(a,i2,a,i2,a)", t == 0 ? "Rz(" : " + Rz(", cycle[t], ",",
                             cycle[t + 1], ")");
    return s + " = 0.0";
}

// Running result over all the paths L_STEP tries. A value of 0 in first means that no path has
// been accepted yet, which is unambiguous because Examine_Cycle rejects a path whose sum is 0
// before storing it.
struct Cycle_Search {
    double first = 0.0;
    bool commensurate = true;
    bool found = false;
};

// Examines one closed path of transitions; false when it is non-physical.
bool Examine_Cycle(const std::vector<int>& cycle, Cycle_Search& state, bool& ok) {
    const auto& M = Stacking_Core_Data;
    double t = 0.0;
    for (std::size_t n = 0; n + 1 < cycle.size(); ++n) {
        // A path with a forbidden transition cannot occur, so it is passed over without setting
        // found; L_STEP then goes on to longer paths if nothing else turns up.
        if (!Pair_Exists(cycle[n + 1], cycle[n])) return true;
        t += M.Stacking_Vector(3, cycle[n + 1], cycle[n]);
    }
    // A closed path that climbs by nothing would put layers back at the same height, so it ends
    // the calculation instead of counting as a period.
    if (t == 0.0) {
        Write_Console(cycle.size() == 2 ? " L_STEP: Non-physical z-component of stacking vector."
                                        : " L_STEP:Non-physical z-components of stacking vectors");
        Write_Console(" " + Cycle_Text(cycle));
        ok = false;
        return false;
    }
    if (state.first == 0.0) {
        state.first = t;
    } else {
        // Later paths must be whole multiples of the first to within one part in a thousand. With
        // a first path of 2.0, one of 6.0 gives r = 3 and fits, while one of 3.0 gives r = 1.5 and
        // clears commensurate. A negative r fails as well, because the right-hand side is then
        // negative.
        const double r = t / state.first;
        if (!(std::abs(Nearest_Int(r) - r) <= 0.001 * r)) state.commensurate = false;
    }
    state.found = true;
    return true;
}

// Angular factor for the middle of a theta step: 1 / (sin theta sin 2 theta), times 1 + cos^2 2
// theta for X-rays only. It diverges at theta = 0, so the caller must pass an angle above it. ok
// is only ever cleared here, never set.
double Lorentz_Polarisation(double x, double theta_c, bool& ok) {
    const double denominator = std::sin(theta_c) * std::sin(2.0 * theta_c);
    switch (Stacking_Core_Data.Radiation_Type) {
        case Radiation_X_Ray: {
            const double c = std::cos(2.0 * theta_c);
            return 2.0 * x * (1.0 + c * c) / denominator;
        }
        case Radiation_Neutron:
        case Radiation_Electron:
            return 2.0 * x / denominator;
        default:
            Write_Console(" ERROR: Radiation type is undefined in GETSPC");
            ok = false;
            return 0.0;
    }
}

// Solves Q^2 = Q2hk + cc l^2 for l at the given theta. The clamp to 0 covers angles at the very
// start of a row, where rounding can make the difference slightly negative.
double L_At_Theta(double theta, double Q2hk) {
    const auto& M = Stacking_Core_Data;
    const double q = 2.0 * std::sin(theta) / M.lambda1;
    return std::sqrt(std::max(0.0, (q * q - Q2hk) / Reciprocal_Metric.cc));
}

}  // namespace

// Tries closed paths of one, two, three and then four different layers, and moves to a longer
// length only while no shorter path has been found. Spots count as sharp when at least one path
// exists and all those examined are multiples of the first.
void L_STEP(bool& ok) {
    const int n = Stacking_Core_Data.Layer_Type_Count;
    Cycle_Search state;
    auto go = [&](std::vector<int> cycle) {
        // Once a path has failed or proved incommensurate the answer is settled, so the remaining
        // calls return at once.
        if (!ok || !state.commensurate) return;
        Examine_Cycle(cycle, state, ok);
    };
    for (int i = 1; i <= n; ++i) go({i, i});
    if (!state.found && n >= 2)
        for (int i = 1; i <= n; ++i)
            for (int j = i + 1; j <= n; ++j) go({i, j, i});
    if (!state.found && n >= 3)
        for (int i = 1; i <= n; ++i)
            for (int j = i + 1; j <= n; ++j)
                for (int k = j + 1; k <= n; ++k) {
                    // Three layers can be closed into a ring in two directions, and four layers in
                    // the six orders below; the starting layer is fixed because a rotation of the
                    // ring gives the same sum.
                    go({i, j, k, i});
                    go({i, k, j, i});
                }
    if (!state.found && n >= 4)
        for (int i = 1; i <= n; ++i)
            for (int j = i + 1; j <= n; ++j)
                for (int k = j + 1; k <= n; ++k)
                    for (int l = k + 1; l <= n; ++l) {
                        go({i, j, k, l, i});
                        go({i, j, l, k, i});
                        go({i, k, j, l, i});
                        go({i, k, l, j, i});
                        go({i, l, j, k, i});
                        go({i, l, k, j, i});
                    }
    Sharp_Spots = state.found && state.commensurate;
}

// Neville's polynomial interpolation through n points, with y the value at x and dy the last
// correction added. The work arrays count from 1 and hold 11 entries, so n may be at most 10,
// while xa and ya count from 0. ok is only cleared, so the caller sets it to true first.
void POLINT(const double* xa, const Complex* ya, int n, double x, Complex& y, Complex& dy,
            bool& ok) {
    std::array<Complex, 11> c{}, d{};
    int ns = 1;
    double dif = std::abs(x - xa[0]);
    for (int i = 1; i <= n; ++i) {
        const double dift = std::abs(x - xa[i - 1]);
        if (dift < dif) ns = i, dif = dift;
        c[i] = ya[i - 1];
        d[i] = ya[i - 1];
    }
    y = ya[ns - 1];
    ns = ns - 1;
    for (int m = 1; m <= n - 1; ++m) {
        for (int i = 1; i <= n - m; ++i) {
            const double ho = xa[i - 1] - x;
            const double hp = xa[i + m - 1] - x;
            const Complex w = c[i + 1] - d[i];
            // Two equal abscissas would divide by zero; GLQ16 avoids calling this way by testing
            // its three sample nodes first.
            if (ho - hp == 0.0) {
                Write_Console(" ERROR: Zero denominator in POLINT.");
                ok = false;
                return;
            }
            const Complex den = w / (ho - hp);
            d[i] = hp * den;
            c[i] = ho * den;
        }
        // Picks the correction that keeps the path through the tableau centred on the nearest
        // point. For n = 3 with the middle point nearest, ns starts at 1: the first pass takes
        // d[1] and lowers ns to 0, the second takes c[1].
        if (2 * ns < n - m) {
            dy = c[ns + 1];
        } else {
            dy = d[ns];
            ns = ns - 1;
        }
        y += dy;
    }
}

// Calculates the form factors exactly at nodes 1, 8 and 16 and fits a parabola through them for
// the other 13, which saves most of the form-factor work of an interval. Node_L must already hold
// the interval's nodes, with these three distinct.
void APPR_F(int h, int k, bool& ok) {
    const int n = Stacking_Core_Data.Layer_Type_Count;
    constexpr std::array<int, 3> samples{1, 8, 16};
    std::array<double, 3> xa{};
    std::array<std::array<Complex, 3>, Max_Layer_Types + 1> ya{};
    for (int s = 0; s < 3; ++s) {
        const int node = samples[s];
        Calc_Layer_Form_Factors(Node_Form_Factors[node], Q2_Of(h, k, Node_L[node]), Node_L[node]);
        xa[s] = Node_L[node];
        for (int i = 1; i <= n; ++i) ya[i][s] = Node_Form_Factors[node](i);
    }
    for (int node = 1; node <= Nodes; ++node) {
        if (node == 1 || node == 8 || node == 16) continue;
        for (int i = 1; i <= n; ++i) {
            Complex y, dy;
            bool fit = true;
            POLINT(xa.data(), ya[i].data(), 3, Node_L[node], y, dy, fit);
            if (!fit) {
                Write_Console(" POLINT returned an error to APPR_F.");
                ok = false;
                return;
            }
            Node_Form_Factors[node](i) = y;
        }
    }
}

// Integral of the intensity from a to b by the 16-point Gauss-Legendre rule. Unlike the helpers it
// calls, it assigns ok on every way out, so a failure left in ok by an earlier call does not
// persist.
double GLQ16(int h, int k, double a, double b, bool& ok) {
    const auto& M = Stacking_Core_Data;
    auto interval_line = [&]() {
        Write_Console(" " + rt::Format_Text("(a,i4,a,i4,a,g12.5,a,g12.5)", "h = ", h, ", k = ", k,
                                            ", l0 = ", a, ", l1 = ", b));
    };
    if (b < a) {
        Write_Console(" GLQ16: Illegal integration interval!");
        interval_line();
        ok = false;
        return 0.0;
    }
    if (b == a) {
        ok = true;
        return 0.0;
    }
    const double c = 0.5 * (a + b), w = 0.5 * (b - a);
    // Places the nodes in mirrored pairs around the centre so that Node_L ascends. For a = 0 and b
    // = 2, i = 1 gives node 8 at about 0.905 and node 9 at 1.095, and i = 8 gives nodes 1 and 16
    // at about 0.011 and 1.989.
    for (int i = 1; i <= 8; ++i) {
        Node_L[9 - i] = c - GL16_Abscissas[i - 1] * w;
        Node_L[8 + i] = c + GL16_Abscissas[i - 1] * w;
    }
    // In a very narrow interval the sample nodes can round to the same number, which POLINT cannot
    // handle. The form factors hardly vary there, so one set serves all the nodes.
    if (Node_L[1] == Node_L[8] || Node_L[8] == Node_L[16] || Node_L[1] == Node_L[16]) {
        Calc_Layer_Form_Factors(Node_Form_Factors[1], Q2_Of(h, k, Node_L[1]), Node_L[1]);
        for (int node = 2; node <= Nodes; ++node) Node_Form_Factors[node] = Node_Form_Factors[1];
    } else {
        bool fit = true;
        APPR_F(h, k, fit);
        if (!fit) {
            Write_Console(" GLQ16: ERROR returned from APPR_F");
            interval_line();
            ok = false;
            return 0.0;
        }
    }
    std::array<double, Nodes + 1> I{};
    bool all = true;
    for (int node = 1; node <= Nodes; ++node) {
        bool point = true;
        I[node] = M.Recursive_Stacking ? INTENS(Node_Form_Factors[node], h, k, Node_L[node], point)
                                       : INTEN2(Node_Form_Factors[node], h, k, Node_L[node], point);
        all = all && point;
    }
    ok = all;
    double sum = 0.0;
    // The eight weights sum to 1 and each serves two nodes, so the factor w restores the interval
    // length: a constant intensity of 5 over l from 0 to 2 gives 1 * (2 * 5) = 10.
    for (int i = 1; i <= 8; ++i) sum += GL16_Weights[i - 1] * (I[9 - i] + I[8 + i]);
    return w * sum;
}

// Adaptive version of GLQ16: an interval is halved until its two halves together agree with the
// estimate for the whole. The left half is followed at once and the right half waits on a stack
// with its estimate, so each round costs two new integrations.
double AGLQ16(int h, int k, double a, double b, bool& ok) {
    auto failure = [&](double l1, double l2) {
        Write_Console(" GLQ16 returned an error to AGLQ16.");
        Write_Console("   " + rt::Format_Text("(a,i3,a,i3,a,g12.5,a,g12.5)", "at: h = ", h,
                                              " k = ", k, " l1 = ", l1, " l2 = ", l2));
        return 0.0;
    };
    double whole = GLQ16(h, k, a, b, ok);
    if (!ok) return failure(a, b);
    struct Pending {
        double hi, lo, whole;
    };
    std::array<Pending, Stack_Entries> stack{};
    int depth = 0;
    double lo = a, hi = b, sum = 0.0;
    for (;;) {
        const double mid = 0.5 * (lo + hi);
        const double left = GLQ16(h, k, lo, mid, ok);
        if (!ok) return failure(lo, mid);
        const double right = GLQ16(h, k, mid, hi, ok);
        if (!ok) return failure(lo, mid);
        const double s = left + right;
        // The tolerance is 0.0005 absolute while the sum is below 1 in size and relative above
        // that; a sum of 100 may differ by 0.05.
        if (std::abs(s - whole) > std::max(0.0005, 0.0005 * std::abs(s))) {
            if (depth == Stack_Entries) {
                Write_Console(" Stack overflow in AGLQ16.");
                return 0.0;
            }
            // The fields go in as hi, lo, whole, so this saves the right half from mid to hi, with
            // its integral as the estimate to test later.
            stack[depth++] = {hi, mid, right};
            hi = mid;
            whole = left;
            continue;
        }
        sum += s;
        if (depth == 0) return sum;
        const Pending top = stack[--depth];
        hi = top.hi;
        lo = top.lo;
        whole = top.whole;
    }
}

// Records an end of an integration interval as a Bragg position when l lies within 0.01 of a whole
// number: 2.995 is stored as l = 3, while 2.98 is passed over. Each h, k, l goes in once, since
// neighbouring steps can both fall close to the same spot.
void Add_Bragg_Position(int h, int k, double l) {
    const int L = Nearest_Int(l);
    if (!(std::abs(L - l) < 0.01)) return;
    auto& list = Bragg_Position_List;
    for (int n = 0; n < list.Count; ++n) {
        const auto& p = list.Positions[n];
        if (p.h == h && p.k == k && p.l == L) return;
    }
    if (list.Count >= list.Capacity) {
        if (!list.Overflow)
            Write_Console(
                " Bragg_Position_List is full: further Bragg positions are not recorded.");
        list.Overflow = true;
        return;
    }
    const auto& M = Stacking_Core_Data;
    // The angle is taken at the rounded L, not at l. Rounding can push sin theta just past 1 at
    // the limit of reach, where asin would give no number.
    const double s = std::min(1.0, 0.5 * M.lambda1 * std::sqrt(Q2_Of(h, k, L)));
    list.Positions[list.Count++] = {h, k, L, static_cast<float>(2.0 * M.Rad_To_Deg * std::asin(s))};
}

// Spreads the intensity x of point m over its neighbours, scaled so that the shape sums to x.
// Broadened_Spectrum is only scratch space for the unscaled shape. Strong 0, 0 intensities get a
// tail towards higher angles; all others get the symmetric Width_Profile.
void Add_Finite_Width_Broadening(int h, int k, double l0, double l1, double x, int m, int n_max) {
    const auto& M = Stacking_Core_Data;
    auto& B = Broadened_Spectrum;
    auto& S = Powder_Spectrum;
    n_max = std::min(n_max, Max_Spectrum_Points);
    if (h == 0 && k == 0 && x > 10.0 * Intensity_Threshold) {
        double r = M.Layer_Width_a / M.Layer_Width_b;
        if (r > 1.0) r = 1.0 / r;
        const double W = Width_Constant;
        const double q = (l0 + l1) * M.d_theta / (M.lambda1 * M.cell_c * W * W);
        double total = 0.0;
        int last = 0;
        constexpr int Step_Limit = 10000000;
        for (int i = 1; i <= Step_Limit; ++i) {
            const double p = 1.0 / (q * i + 1.0);
            const double v = p * ((1.0 - r) * p * std::sqrt(static_cast<double>(i)) + r);
            // Only the upper end is tested here, so m must be at least 1. Parts beyond n_max still
            // count in total, so intensity that falls outside the range is lost and not squeezed
            // into the last points.
            if (m + i - 1 <= n_max) B(m + i - 1) = v;
            total += v;
            last = i;
            if (v < 1.0e-5) break;
        }
        x /= total;
        for (int i = 1; i <= last && m + i - 1 <= n_max; ++i) S(m + i - 1) += B(m + i - 1) * x;
        return;
    }
    const double lm = 0.5 * (l0 + l1);
    const double g = Row_Width_Constant / std::sqrt(Q2_Of(h, k, lm));
    const double s = Width_Profile_Step;
    // Number of profile entries that one theta step spans. With no usable width, 201 lies past the
    // profile's end, the loop below stops at j = 1, and the whole of x stays at point m.
    const double spacing = g > 0.0 && s > 0.0 ? M.d_theta / (g * s) : 201.0;
    if (m >= 1 && m <= n_max) B(m) = 1.0;
    double total = 1.0;
    int last = 0;
    for (int j = 1;; ++j) {
        const double z = j * spacing;
        const int i = static_cast<int>(z);
        if (i >= 100) break;
        // Linear interpolation in the profile table: z = 2.25 takes 0.75 of entry 2 and 0.25 of
        // entry 3. Stopping at i = 100 keeps i + 1 at 100 or less.
        const double value = (1.0 - (z - i)) * Width_Profile[i] + (z - i) * Width_Profile[i + 1];
        if (m + j <= n_max) B(m + j) = value;
        if (m - j >= 1) B(m - j) = value;
        total += 2.0 * value;
        last = j;
    }
    x /= total;
    if (m >= 1 && m <= n_max) S(m) += B(m) * x;
    for (int j = 1; j <= last; ++j) {
        if (m + j <= n_max) S(m + j) += B(m + j) * x;
        if (m - j >= 1) S(m - j) += B(m - j) * x;
    }
}

// The rows in range fill the ellipse aa h^2 + bb k^2 + ab h k <= Q_max^2, whose furthest points
// give the bounds. With aa = bb = 0.04, ab = 0 and Q_max = 1.1, t is 27.5 and both bounds are 5.
// They stay doubles because an extreme cell can exceed the range of int.
bool Streak_Row_Bounds(double& h_max, double& k_max, double& Q_max) {
    const auto& M = Stacking_Core_Data;
    const auto& R = Reciprocal_Metric;
    Q_max = 2.0 * std::sin(0.5 * M.th2_max) / M.lambda1;
    const double D = 4.0 * R.aa * R.bb - R.ab * R.ab;
    if (!(D > 0.0)) return false;
    const double t = 2.0 * Q_max / std::sqrt(D);
    h_max = std::trunc(std::sqrt(R.bb) * t);
    k_max = std::trunc(std::sqrt(R.aa) * t);
    return true;
}

bool Streak_Work_Bounded(std::string& why) {
    const auto& M = Stacking_Core_Data;
    const auto& R = Reciprocal_Metric;
    double h_max = 0.0, k_max = 0.0, Q_max = 0.0;
    if (!Streak_Row_Bounds(h_max, k_max, Q_max)) return true;  // GETSPC refuses the cell
    const double rows = (2.0 * h_max + 1.0) * (2.0 * k_max + 1.0);
    // d_theta is a step of theta while the limits are in 2 theta, hence the half.
    const double points =
        M.d_theta > 0.0 ? std::max(1.0, 0.5 * (M.th2_max - M.th2_min) / M.d_theta) : 1.0;
    // The reach along l of the longest streak: each step of it costs the more integration
    // intervals the more it holds.
    const double l_reach = R.cc > 0.0 ? Q_max / std::sqrt(R.cc) : 0.0;
    // For example, bounds of 5 and 5 give 121 rows; with 4000 points and l up to 45 the work is
    // 121 * 4000 * 1.1 = 532400, well under the limit.
    const double work = rows * points * (1.0 + l_reach / 450.0);
    if (work <= Max_Streak_Work) return true;
    const auto number = [](double x) {
        // Larger values would not fit a long long, so they are written in exponent form.
        if (x < 1.0e15) return std::to_string(static_cast<long long>(std::round(x)));
        const std::string t = rt::Format_Text("(es10.2)", x);
        return t.substr(t.find_first_not_of(' '));
    };
    why = "the streak integration (" + number(rows) + " rows, " + number(points) +
          " points, l up to " + number(l_reach) + ") is beyond what a run can calculate";
    return false;
}

// Fills Powder_Spectrum and Bragg_Position_List from the core's model, false on the first error
// with the spectrum then incomplete. It may also enlarge d_theta in the core data, and later users
// of the step see the new value.
bool GETSPC(Streak_Integrator integrate) {
    auto& M = Stacking_Core_Data;
    const auto& R = Reciprocal_Metric;
    const double theta_max = 0.5 * M.th2_max, theta_min = 0.5 * M.th2_min;
    if (!(M.d_theta > 0.0) || !(theta_max > theta_min)) {
        Write_Console(" Illegal angular range or step in GETSPC.");
        return false;
    }
    int n = static_cast<int>((theta_max - theta_min) / M.d_theta + 1.0);
    if (n > Max_Spectrum_Points) {
        // Widens the step so that the range just fills the array. The message gives it doubled, as
        // a step of 2 theta in degrees.
        M.d_theta = (theta_max - theta_min) / (Max_Spectrum_Points - 1);
        n = static_cast<int>((theta_max - theta_min) / M.d_theta + 1.0);
        Write_Console("");
        Write_Console(" " + rt::Format_Text("(a,g14.6)",
                                            "d_theta is too small and has been adjusted to ",
                                            2.0 * M.d_theta * M.Rad_To_Deg));
    }
    n = std::min(n, Max_Spectrum_Points);
    Powder_Spectrum.fill(0.0);
    bool ok = true;
    // Must come before the integrator is chosen below, since that choice reads Sharp_Spots.
    L_STEP(ok);
    if (!ok) return false;
    double h_bound = 0.0, k_bound = 0.0, Q_max = 0.0;
    if (!Streak_Row_Bounds(h_bound, k_bound, Q_max)) {
        Write_Console(" Illegal cell parameters in GETSPC.");
        Write_Console(" " + rt::Format_Text("(a,g14.6)",
                                            "4*a0*b0-d0*d0 = ", 4.0 * R.aa * R.bb - R.ab * R.ab));
        return false;
    }
    const int h_max = static_cast<int>(h_bound);
    const int k_max = static_cast<int>(k_bound);
    auto& list = Bragg_Position_List;
    list = {};
    list.Capacity = 80 * (2 * h_max + 1) * (2 * k_max + 1);
    list.Positions.assign(static_cast<std::size_t>(list.Capacity), Bragg_Position{});
    const double Q2_max = Q_max * Q_max;
    const double q_min = 2.0 * std::sin(theta_min) / M.lambda1;
    const double Q2_min = q_min * q_min;
    const double theta_top = theta_max - 1.0e-10;
    const bool all_rows = M.Symmetry_Code == 1;
    const Streak_Integrator integrator = Sharp_Spots ? AGLQ16 : integrate;
    const double S = std::sqrt(R.aa * R.bb - R.ab * R.ab / 4.0);

    for (int h = -h_max; h <= h_max; ++h) {
        for (int k = -k_max; k <= k_max; ++k) {
            const double Q2hk = R.aa * h * h + R.bb * k * k + R.ab * h * k;
            if (Q2hk > Q2_max) continue;
            const bool origin_row = h == 0 && k == 0;
            // Azimuth of the row in the h, k plane, measured from the h axis; with aa = bb and ab
            // = 0 the row 1, 1 lies at 45 degrees. The row 0, 0 has no direction, so it is given
            // the start angle to count as inside the wedge.
            const double x =
                origin_row ? Wedge_Start_Angle : std::atan2(k * S, h * R.aa + k * R.ab / 2.0);
            const double xs = Wedge_Start_Angle, xe = Wedge_End_Angle;
            // The product is negative between the two edges and positive outside them, and the
            // margin of 0.001 keeps rows on an edge. Symmetry code 1 drops no row by its angle.
            if ((xs - x) * (xe - x) > 0.001) {
                if (!all_rows) continue;
            } else if (End_Edge_Duplicate && xe - x <= 0.001) {
                if (!all_rows) continue;
            } else if (M.Symmetry_Code == Symmetry_Axial && !origin_row) {
                continue;
            }
            const bool on_edge = std::abs(x - xs) <= 0.001 || std::abs(x - xe) <= 0.001;

            Calc_HK_Phases(h, k);
            Calc_HK_Matrix(h, k);
            if (M.Finite_Width) {
                const double sg = std::sin(M.Pi - M.cell_gamma), cg = std::cos(M.Pi - M.cell_gamma);
                const double ta = (h + k * cg) / (M.Layer_Width_a * sg), tb = k / M.Layer_Width_b;
                Row_Width_Constant = 0.25 * M.lambda1 * std::sqrt(R.aa * ta * ta + R.bb * tb * tb);
            }

            double l = 0.0, theta_lo = 0.0;
            if (origin_row) {
                // The row 0, 0 would begin at theta = 0, where the angular factor diverges, so it
                // starts one step in unless theta_min is higher.
                theta_lo = std::max(theta_min, std::min(M.d_theta, theta_max));
                const double q = 2.0 * std::sin(theta_lo) / M.lambda1;
                l = std::sqrt(q * q / R.cc);
            } else {
                const double theta_0 = std::asin(std::min(1.0, 0.5 * M.lambda1 * std::sqrt(Q2hk)));
                // A row begins at l = 0, at the angle theta_0, unless the range starts later; then
                // l is the point where the row enters the range.
                if (theta_min > theta_0) {
                    l = std::sqrt(std::max(0.0, (Q2_min - Q2hk) / R.cc));
                    theta_lo =
                        std::asin(std::min(1.0, 0.5 * M.lambda1 * std::sqrt(Q2hk + R.cc * l * l)));
                } else {
                    theta_lo = theta_0;
                }
            }
            // The loop below tests only the upper end of each step, so the row's first l is tested
            // here; otherwise a spot at l = 0 would be missed.
            Add_Bragg_Position(h, k, l);
            // Rows start at their own angle, not on the grid: a start 3.4 steps above theta_min
            // goes to point 4, and each further step moves one point up.
            int m = static_cast<int>((theta_lo - theta_min) / M.d_theta) + 1;
            const int steps = Nearest_Int((theta_top - theta_lo) / M.d_theta + 1.0);
            for (int j = 0; j < steps; ++j) {
                const double theta = theta_lo + j * M.d_theta;
                // Cuts a step that would pass theta_max: a row reaching 10.4 steps gets 11, the
                // last 0.4 of a step wide.
                const double dtheta = std::min(M.d_theta, theta_max - theta);
                const double l0 = l;
                // The new l becomes l0 of the next step, so the intervals join without gap or
                // overlap.
                l = L_At_Theta(theta + dtheta, Q2hk);
                double value = integrator(h, k, l0, l, ok);
                if (!ok) {
                    Write_Console(" GLQ16 returned error in GETSPC.");
                    return false;
                }
                value = Lorentz_Polarisation(value, theta + 0.5 * dtheta, ok);
                if (!ok) return false;
                // The row 0, 0 lies on the axis and is its own image, so it takes neither weight.
                // Other rows stand for their equivalents outside the wedge, with a separate weight
                // on its edges.
                if (!origin_row) {
                    value *= Wedge_Multiplicity;
                    if (on_edge) value *= Wedge_Edge_Weight;
                }
                Add_Bragg_Position(h, k, l);
                if (M.Finite_Width)
                    Add_Finite_Width_Broadening(h, k, l0, l, value, m, n);
                else if (m >= 1 && m <= Max_Spectrum_Points)
                    Powder_Spectrum(m) += value;
                ++m;
            }
        }
    }
    return true;
}

}  // namespace layrex
