// The search for the propagation vector: parent points, the special vectors, the grid, the
// list of the best trials and the report.
#include <algorithm>
#include <cmath>

#include "modusel.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"

namespace modusel {

namespace rt = quarnel::runtime;

namespace {

// H, Q and E are exact in binary, while T1 and T2 are thirds rounded to five decimals, so a trial
// at T1 lies about 0.000003 below one third.
constexpr float H = 0.5f, Q = 0.25f, E = 0.125f, T1 = 0.33333f, T2 = 0.66667f;

}  // namespace

// Rows are tried from top to bottom and referred to by a number starting at 1, with 0 kept for "no
// row", so the order decides which of two equal trials comes first. The loop in Search_K_Vector
// and its console message carry the count 90 as a literal and must change along with the array.
const std::array<std::array<float, 3>, 90> Special_K_Table = {{
    {0, 0, 0},    {H, 0, 0},    {0, H, 0},   {0, 0, H},    {H, H, 0},    {H, 0, H},    {0, H, H},
    {H, H, H},    {Q, 0, 0},    {0, Q, 0},   {0, 0, Q},    {Q, Q, 0},    {Q, 0, Q},    {0, Q, Q},
    {Q, Q, Q},    {H, Q, Q},    {Q, H, Q},   {Q, Q, H},    {H, H, Q},    {Q, H, H},    {H, Q, H},
    {H, 0, Q},    {0, H, Q},    {H, Q, 0},   {0, Q, H},    {Q, 0, H},    {Q, H, 0},    {1.5f, 0, 0},
    {0, 1.5f, 0}, {0, 0, 1.5f}, {1, 0, 0},   {0, 1, 0},    {0, 0, 1},    {T1, 0, 0},   {0, T1, 0},
    {0, 0, T1},   {T1, T1, 0},  {T1, 0, T1}, {0, T1, T1},  {T1, T1, T1}, {T1, T2, 0},  {T2, T1, 0},
    {T2, T2, 0},  {T2, 0, T2},  {0, T2, T2}, {T2, T1, T2}, {T2, T2, T1}, {T1, T2, T2}, {E, 0, 0},
    {0, E, 0},    {0, 0, E},    {E, E, 0},   {E, 0, E},    {0, E, E},    {E, E, E},    {E, Q, 0},
    {E, 0, Q},    {0, E, Q},    {Q, E, 0},   {Q, 0, E},    {0, Q, E},    {Q, Q, E},    {Q, E, Q},
    {E, Q, Q},    {E, Q, E},    {E, E, Q},   {0, H, E},    {H, 0, E},    {H, E, 0},    {0, E, H},
    {E, 0, H},    {E, H, 0},    {E, H, H},   {H, E, H},    {H, H, E},    {H, E, E},    {E, H, E},
    {E, E, H},    {T1, H, 0},   {T1, 0, H},  {0, T1, H},   {H, T1, 0},   {H, 0, T1},   {0, H, T1},
    {H, T1, H},   {H, H, T1},   {T1, H, H},  {T1, H, T1},  {T1, T1, H},  {H, T1, T1},
}};

namespace {

float Cos_Deg(float a) {
    return std::cos(a * 0.017453292f);
}
float Sin_Deg(float a) {
    return std::sin(a * 0.017453292f);
}

// Fills G with the reciprocal metric of the cell: the squares of the three reciprocal axes in g[0]
// to g[2], then their dot products for the pairs (1,2), (1,3) and (2,3). The angles are in
// degrees. For a cubic cell of edge 10, d is 1, g[0] to g[2] are 0.01 and the products are
// practically 0, so parent (1,0,0) with k = 0 lies at 0.1.
void Set_Metric() {
    const auto& c = Input.Cell;
    const float ca = Cos_Deg(c[3]), cb = Cos_Deg(c[4]), cg = Cos_Deg(c[5]);
    const float sa = Sin_Deg(c[3]), sb = Sin_Deg(c[4]), sg = Sin_Deg(c[5]);
    const float d = 1.0f - ca * ca - cb * cb - cg * cg + 2.0f * ca * cb * cg;
    auto& g = Search.G;
    g[0] = sa * sa / (c[0] * c[0] * d);
    g[1] = sb * sb / (c[1] * c[1] * d);
    g[2] = sg * sg / (c[2] * c[2] * d);
    g[3] = (ca * cb - cg) / (c[0] * c[1] * d);
    g[4] = (ca * cg - cb) / (c[0] * c[2] * d);
    g[5] = (cb * cg - ca) / (c[1] * c[2] * d);
}

// Says whether the lattice centring permits a parent. The remainder is compared with zero only, so
// negative indices need no special care although C++ gives them negative remainders: with type 2,
// (1,0,-2) sums to -3 and is kept. If (h,k,l) passes, (-h,-k,-l) passes too, and (0,0,0) passes
// for every type.
bool Lattice_Allows(int h, int k, int l) {
    switch (Input.Lattice_Type) {
        case 2:
            return (-h + k + l) % 3 == 0;
        case 3:
            return (h + k) % 2 == 0 && (k + l) % 2 == 0;
        case 4:
            return (h + k + l) % 2 == 0;
        case 5:
            return (h + k) % 2 == 0;
        case 6:
            return (k + l) % 2 == 0;
        case 7:
            return (h + l) % 2 == 0;
        default:
            return true;
    }
}

// The index limits and the parents; false when there are more than the positions can hold.
bool Generate_Parents(int& hmax, int& kmax, int& lmax) {
    const auto& c = Input.Cell;
    const float ca = Cos_Deg(c[3]), cb = Cos_Deg(c[4]), cg = Cos_Deg(c[5]);
    const float sa = Sin_Deg(c[3]), sb = Sin_Deg(c[4]), sg = Sin_Deg(c[5]);
    const float d = 1.0f - ca * ca - cb * cb - cg * cg + 2.0f * ca * cb * cg;
    const float v = c[0] * c[1] * c[2] * std::sqrt(d);
    // The last observed value is taken as the largest, so S has to be in rising order and N at
    // least 1.
    const float r = Input.S[static_cast<std::size_t>(Input.N - 1)];
    // The quotient is the cosine of a reciprocal angle and the root gives its sine: 1 when all
    // cell angles are 90 degrees. The absolute value keeps a rounding error just below zero from
    // turning the root into a NaN.
    const float sas = std::sqrt(std::abs(1.0f - std::pow((cb * cg - ca) / (sb * sg), 2.0f)));
    const float sbs = std::sqrt(std::abs(1.0f - std::pow((ca * cg - cb) / (sa * sg), 2.0f)));
    const float sgs = std::sqrt(std::abs(1.0f - std::pow((ca * cb - cg) / (sa * sb), 2.0f)));
    const float a = c[1] * c[2] * sg / v, b = c[0] * c[2] * sb / v, cc = c[0] * c[1] * sa / v;
    const float limits[3] = {std::max(r * sgs / a, r * sbs / a), std::max(r * sas / b, r * sgs / b),
                             std::max(r * sas / cc, r * sbs / cc)};
    // Beyond this the box holds more parents than any limit (and the indices no integer).
    for (float x : limits)
        if (!(std::abs(x) < 1.0e5f)) return false;
    // The conversion cuts the fraction off: a limit of 3.9 gives 3, and the loop then runs over
    // the seven values -3 to 3. When the test above refuses the cell, the caller's own values of
    // the three limits stay as they were.
    hmax = static_cast<int>(limits[0]);
    kmax = static_cast<int>(limits[1]);
    lmax = static_cast<int>(limits[2]);
    // With a harmonic each parent takes two places in Positions, one for each order, so a separate
    // limit applies.
    const int limit = Input.Harmonic != 0 ? Max_Parents_Harmonic : Max_Parents;
    Search.Parents.clear();
    for (int h = -hmax; h <= hmax; ++h)
        for (int k = -kmax; k <= kmax; ++k)
            for (int l = -lmax; l <= lmax; ++l) {
                if (!Lattice_Allows(h, k, l)) continue;
                // Tested before the parent is added, so a list of exactly `limit` parents is still
                // accepted. On a refusal Parents keeps the ones found so far, and the caller must
                // give up the search.
                if (static_cast<int>(Search.Parents.size()) >= limit) return false;
                Search.Parents.push_back({h, k, l});
            }
    return true;
}

// Writes the length 1/d of (parent - order * k) for every parent, starting at `offset`: parent i
// goes to place offset + i, which is the numbering Report later undoes. It needs G and Parents
// filled and Positions already sized, as nothing here checks the bounds.
void Compute_Positions(const std::array<float, 3>& k, int order, std::size_t offset) {
    const auto& g = Search.G;
    const float kx = static_cast<float>(order) * k[0], ky = static_cast<float>(order) * k[1],
                kz = static_cast<float>(order) * k[2];
    const std::size_t n = Search.Parents.size();
    float* out = Search.Positions.data() + offset;
    const std::array<int, 3>* p = Search.Parents.data();
    for (std::size_t i = 0; i < n; ++i) {
        // Only the difference is computed. The parents include the negative of each member, and (p
        // + k) is as long as (-p - k), so the sums are covered as well.
        const float u = static_cast<float>(p[i][0]) - kx, v = static_cast<float>(p[i][1]) - ky,
                    w = static_cast<float>(p[i][2]) - kz;
        out[i] = std::sqrt(g[0] * u * u + g[1] * v * v + g[2] * w * w + 2.0f * g[3] * u * v +
                           2.0f * g[4] * u * w + 2.0f * g[5] * v * w);
    }
}

std::string K_Text(const std::array<float, 3>& k, const char* f) {
    return rt::Format_Text_Whole(f, k[0], k[1], k[2]);
}

// Copies the working arrays of the trial that has just become the best. The next trial overwrites
// them, so this has to happen before another Compute_Positions or Match_Satellites call; Report
// reads the copies.
void Remember_Best() {
    Search.Best.Counts = Search.Counts;
    Search.Best.Candidates = Search.Candidates;
    Search.Best.Positions = Search.Positions;
}

// Writes the outcome from the solution list and the copies in Best. The list goes to both console
// and file, the table of satellites to the file only.
void Report() {
    const Satellite_Search_Input& in = Input;
    Search_State& s = Search;
    // A tolerance wide enough accepts trials whose R-factor is above every place of the
    // solution list: none is kept, and there is no best solution to list.
    if (s.Accepted == 0 || s.Best.Counts.empty()) {
        Both(" => No solution found within the given tolerance: Error <" +
             rt::Format_Text_Whole("(f12.4)", in.Tolerance));
        return;
    }
    Both("");
    Both(" => List of the best " + rt::Format_Text_Whole("(i2)", in.NSOL) + " solutions for " +
         rt::Format_Text_Whole("(i2)", in.N) + " satellites");
    Both("");
    Both("       Kx          Ky          Kz         R-factor ");
    for (const Solution_Entry& e : s.Solution_List) {
        // Insert_Solution places entries in rising order of R, so the first one above 29 ends the
        // listing.
        if (e.R > 29.0f) break;
        const std::string line = rt::Format_Text_Whole("(3f12.6,f14.6)", e.K[0], e.K[1], e.K[2], e.R);
        Console_Line(line);
        File(line);
    }
    // Special_Row counts from 1, hence the subtraction; 0 means no special vector was recorded.
    if (s.Special_Row != 0) {
        const auto& k = Special_K_Table[static_cast<std::size_t>(s.Special_Row - 1)];
        Both("");
        Both(" => A probable solution is the special kvector ks =(" + K_Text(k, "(3f8.4)") + ")");
        Both(" => The corresponding R-factor is: " + rt::Format_Text_Whole("(f12.4)", s.Special_R));
        Both("");
    }
    // The front entry and the copies in Best are set together by Insert_Solution, so this vector
    // belongs to the counts and positions used below.
    const auto& k1 = s.Solution_List.front().K;
    File("");
    File(" => List of satellites (hkl)+(Kx,Ky,Kz) for the best solution:");
    File("");
    File(
        rt::Format_Text_Whole("(4x,'       Kx=',f7.4,4x,'Ky=',f7.4,4x,'Kz=',f7.4)", k1[0], k1[1], k1[2]));
    File("");
    if (in.CW) {
        File("     H  K  L   n     D*(cal)     D*(obs)    2Th(cal)    2Th(obs)  2Th(obs-cal) ");
        File("     " + std::string(73, '-') + " ");
    } else {
        File("     H  K  L   n      D*(cal)     D*(obs)     TOF(cal)      TOF(obs)  TOF(obs-cal) ");
        File("     " + std::string(77, '-') + " ");
    }
    const int npar = static_cast<int>(s.Parents.size());
    for (int i = 0; i < in.N; ++i) {
        const std::size_t ii = static_cast<std::size_t>(i);
        const int c = s.Best.Counts[ii];
        if (c < 1) continue;
        const int j = s.Best.Candidates[ii][static_cast<std::size_t>(c - 1)];
        // Candidate numbers start at 1 and run through the fundamental positions first, then the
        // harmonic ones. With 500 parents, j = 120 is order 1 of the 120th parent, and j = 620 is
        // the harmonic of that same parent.
        const int n = j <= npar ? 1 : in.Harmonic;
        const auto& p = s.Parents[static_cast<std::size_t>((j <= npar ? j : j - npar) - 1)];
        const float scal = s.Best.Positions[static_cast<std::size_t>(j - 1)];
        if (in.CW) {
            // Bragg's law with scal = 1/d, turned into degrees: a wavelength of 2 and scal = 0.5
            // give asin(0.5) = 30 degrees, so 2Th is 60.
            const float tc = 2.0f * std::asin(in.Lambda * scal / 2.0f) * 57.29578f;
            File(rt::Format_Text_Whole("(3x,3i3,i4,5(4x,f8.4))", p[0], p[1], p[2], n, scal, in.S[ii], tc,
                                 in.X[ii], in.X[ii] - tc));
        } else {
            // Time of flight is Dtt1 times d, with no further terms: Dtt1 = 5000 and scal = 0.5
            // give 10000.
            const float tc = in.Dtt1 / scal;
            File(rt::Format_Text_Whole("(3x,3i3,i4,4x,f8.4,4x,f8.4,3(2x,f12.3))", p[0], p[1], p[2], n,
                                 scal, in.S[ii], tc, in.X[ii], in.X[ii] - tc));
        }
    }
    File("");
    File(" =>  Best R-factor:" + rt::Format_Text_Whole("(f8.4)", s.Best_R) +
         " %  for propagation vector: ");
    File("                                   k  = (" + K_Text(k1, "(3f8.4)") + ") ");
    if (in.Harmonic != 0) {
        const float n = static_cast<float>(in.Harmonic);
        File("     and its harmonic of order " + rt::Format_Text_Whole("(i2)", in.Harmonic) + ", kn = (" +
             rt::Format_Text_Whole("(3f8.4)", n * k1[0], n * k1[1], n * k1[2]) + ") ");
    }
}

}  // namespace

// Looks among the first m positions for those within each satellite's own error, and gives up at
// the first satellite that has none. After a false return the later satellites still hold counts
// and candidates of an earlier trial, so Calc_Satellite_R and Remember_Best may follow only a true
// one.
bool Match_Satellites(int m) {
    const Satellite_Search_Input& in = Input;
    Search_State& s = Search;
    const float* pos = s.Positions.data();
    for (int i = 0; i < in.N; ++i) {
        const std::size_t ii = static_cast<std::size_t>(i);
        const float so = in.S[ii], err = in.Error[ii];
        int c = 0;
        auto& cand = s.Candidates[ii];
        // The scan stops when the candidate row is full, so what is kept are the first matches in
        // position order. The numbers stored start at 1.
        for (int j = 0; j < m && c < Max_Candidates; ++j)
            if (std::abs(pos[j] - so) <= err) cand[static_cast<std::size_t>(c++)] = j + 1;
        s.Counts[ii] = c;
        if (c == 0) return false;
    }
    return true;
}

// Adds up, over the satellites, the relative distance to the nearest candidate, in percent. It is
// a sum and not a mean: misses of 0.001 at 0.1 and 0.002 at 0.4 give 100 * (0.01 + 0.005) = 1.5.
// Every satellite needs a candidate, otherwise the starting value 1.0e30 enters the sum.
float Calc_Satellite_R() {
    const Satellite_Search_Input& in = Input;
    const Search_State& s = Search;
    float r = 0.0f;
    for (int i = 0; i < in.N; ++i) {
        const std::size_t ii = static_cast<std::size_t>(i);
        float best = 1.0e30f;
        for (int c = 0; c < s.Counts[ii]; ++c) {
            const float d =
                std::abs(in.S[ii] - s.Positions[static_cast<std::size_t>(
                                        s.Candidates[ii][static_cast<std::size_t>(c)] - 1)]);
            best = std::min(best, d / in.S[ii]);
        }
        r += best;
    }
    return 100.0f * r;
}

// Puts a trial into the list, whose length never changes: each insertion pushes the last entry
// out. The list must have at least one place.
void Insert_Solution(const std::array<float, 3>& k, float r, bool grid) {
    Search_State& s = Search;
    auto& list = s.Solution_List;
    const int nsol = static_cast<int>(list.size());
    // On a tie with the best, a grid point takes the front place, whereas a special vector leaves
    // the earlier one there.
    if (grid ? r <= s.Best_R : r < s.Best_R) {
        s.Best_R = r;
        // Runs from the end towards the front so that each entry is copied before it is
        // overwritten.
        for (int z = nsol - 1; z >= 1; --z)
            list[static_cast<std::size_t>(z)] = list[static_cast<std::size_t>(z - 1)];
        list[0] = {k, r};
        Remember_Best();
        return;
    }
    // z and y count places from 1. With R values 1, 3, 5, 7 and a trial of 4, the test holds at z
    // = 3 and the list becomes 1, 3, 4, 5. Equal values stay ahead of the newcomer, and a trial no
    // better than the last place is dropped.
    for (int z = 2; z <= nsol; ++z) {
        if (list[static_cast<std::size_t>(z - 1)].R > r) {
            for (int y = nsol; y >= z + 1; --y)
                list[static_cast<std::size_t>(y - 1)] = list[static_cast<std::size_t>(y - 2)];
            list[static_cast<std::size_t>(z - 1)] = {k, r};
            return;
        }
    }
}

// Runs the whole search: metric, parents, special vectors, then the grid. False means only that
// the parents exceeded the limit; a search that finds nothing still returns true.
bool Search_K_Vector() {
    const Satellite_Search_Input& in = Input;
    // Starts from a clean state, so nothing of an earlier search reaches this one. The arrays per
    // satellite are sized next because Match_Satellites indexes them directly.
    Search = Search_State{};
    Search_State& s = Search;
    s.Solution_List.assign(static_cast<std::size_t>(in.NSOL), Solution_Entry{});
    s.Counts.assign(static_cast<std::size_t>(in.N), 0);
    s.Candidates.assign(static_cast<std::size_t>(in.N), {});
    Set_Metric();
    int hmax = 0, kmax = 0, lmax = 0;
    const bool fits = Generate_Parents(hmax, kmax, lmax);
    File("");
    File(" => Calculated H,K,L(MAX) =" + rt::Format_Text_Whole("(3i3)", hmax, kmax, lmax));
    if (!fits) {
        const std::size_t largest = static_cast<std::size_t>(in.N - 1);
        const std::size_t value_line =
            largest < in.Value_Lines.size() ? in.Value_Lines[largest] : 0;
        Both(" => Too many parent reflections: more than " +
             std::to_string(in.Harmonic != 0 ? Max_Parents_Harmonic : Max_Parents) +
             " points within the largest observed d*; the search is not made");
        Both("    the largest d* from line " + std::to_string(value_line) +
             (in.Mode_Line > 0 ? " (with the " + std::string(in.TOF ? "dtt1" : "wavelength") +
                                     " of line " + std::to_string(in.Mode_Line) + ")"
                               : std::string()) +
             ", with the cell of line " + std::to_string(in.Cell_Line) + " of " +
             std::string(quarnel::Trimmed(Input_File_Name)));
        return false;
    }
    const int npar = static_cast<int>(s.Parents.size());
    File(" => Total number of generated parent reflections: " + rt::Format_Text_Whole("(i8)", npar));
    // Sized once the parent count is known, with a second half for the harmonic if there is one.
    s.Positions.assign(static_cast<std::size_t>(in.Harmonic != 0 ? 2 * npar : npar), 0.0f);

    Console_Line(" => Testing 90 internal k-vectors");
    int special_rated = 0;
    for (int x = 1; x <= 90; ++x) {
        const auto& k = Special_K_Table[static_cast<std::size_t>(x - 1)];
        // In a lattice of type 1 the rows with a component such as 0.66667, 1 or 1.5 are passed
        // over; the cut lies just above 0.5, so rows with H stay in.
        if (in.Lattice_Type == 1 && (k[0] > 0.51f || k[1] > 0.51f || k[2] > 0.51f)) continue;
        // Special vectors are tested at order 1 alone, even when a harmonic is asked for, which is
        // why only the first npar positions are matched.
        Compute_Positions(k, 1, 0);
        if (!Match_Satellites(npar)) continue;
        const float r = Calc_Satellite_R();
        ++s.Rated;
        ++special_rated;
        Console_Line("     Solution:" + rt::Format_Text_Whole("(i8)", s.Rated) + " k =(" +
                     K_Text(k, "(3f7.4)") + ")  R-F: " + rt::Format_Text_Whole("(f8.4)", r));
        // A trial above the threshold has already been counted as rated and shown on the console,
        // but it reaches neither the file nor the list.
        if (r > in.Threshold) continue;
        File("     Solution: " + rt::Format_Text_Whole("(i8)", s.Rated) + "   k =(" +
             K_Text(k, "(3f7.4)") + ")    R-Factor: " + rt::Format_Text_Whole("(f8.4)", r));
        ++s.Accepted;
        if (r <= s.Best_R) {
            s.Special_Row = x;
            s.Special_R = r;
        }
        Insert_Solution(k, r, false);
    }
    // This counts matched vectors, including those above the threshold, so Report can still find
    // that none was accepted and say so.
    if (special_rated > 0) {
        Both(" => Special k-vector solutions found! ");
        if (in.Commensurate) {
            Report();
            return true;
        }
        File("    Try these solutions before others with better R-factors!");
        Console_Line("    Try these solutions before others with better R-factors!");
    } else if (in.Commensurate) {
        const char* l1 = " => No solutions found! for commensurate special k-vectors";
        const char* l2 =
            "    Remove the keyword K_COMMENSURATE in the input file and give k_range & k_ndiv!";
        Console_Line(l1);
        Console_Line(l2);
        File(l1);
        File(l2);
        return true;
    }

    const auto& kr = in.K_Range;
    const float dx = kr[1] - kr[0], dy = kr[3] - kr[2], dz = kr[5] - kr[4];
    // An axis whose range is practically zero gets no divisions and so a single point. Otherwise
    // both ends are included: 0 to 0.5 in 10 divisions gives 11 points, and two such axes with a
    // fixed third give 11 * 11 * 1 = 121.
    const int nx = dx < 1.0e-6f ? 0 : in.K_Div[0], ny = dy < 1.0e-6f ? 0 : in.K_Div[1],
              nz = dz < 1.0e-6f ? 0 : in.K_Div[2];
    const long long points =
        static_cast<long long>(nx + 1) * static_cast<long long>(ny + 1) * (nz + 1);
    Console_Line(" => End special k-vectors test ... continuing with general k-vectors");
    const std::string total = " =>  Total number of points in the grid :" +
                              rt::Format_Text_Whole("(i12)", static_cast<long>(points));
    Console_Line(total);
    File("");
    File(total);
    File("");
    const char* axes[3] = {"I", "J", "K"};
    const char* names[3] = {"  for (Kxmin, Kxmax) = (", "  for (Kymin, Kymax) = (",
                            "  for (Kzmin, Kzmax) = ("};
    const int eff[3] = {nx, ny, nz};
    for (int a = 0; a < 3; ++a)
        File("     " + std::string(axes[a]) + " from" + rt::Format_Text_Whole("(i5)", 0) + " to" +
             rt::Format_Text_Whole("(i9)", eff[a]) + names[a] +
             rt::Format_Text_Whole("(2f8.4)", kr[static_cast<std::size_t>(2 * a)],
                             kr[static_cast<std::size_t>(2 * a + 1)]) +
             ")");
    File("");
    // With a harmonic, a satellite may be explained by either order, so both halves of Positions
    // are searched.
    const int m = in.Harmonic != 0 ? 2 * npar : npar;
    for (int i = 0; i <= nx; ++i)
        for (int j = 0; j <= ny; ++j)
            for (int l = 0; l <= nz; ++l) {
                const std::array<float, 3> k = {
                    static_cast<float>(i) * dx / static_cast<float>(in.K_Div[0]) + kr[0],
                    static_cast<float>(j) * dy / static_cast<float>(in.K_Div[1]) + kr[2],
                    static_cast<float>(l) * dz / static_cast<float>(in.K_Div[2]) + kr[4]};
                // Counted before the match, since the percentage shown is of grid points passed
                // and not of solutions.
                ++s.Visited;
                Compute_Positions(k, 1, 0);
                if (in.Harmonic != 0)
                    Compute_Positions(k, in.Harmonic, static_cast<std::size_t>(npar));
                if (!Match_Satellites(m)) continue;
                const float r = Calc_Satellite_R();
                ++s.Rated;
                // Counts rated trials, whether or not they pass the threshold.
                if (in.Short_Output) ++s.Short_Counter;
                // Called before Insert_Solution, so the R-best shown is the best before the
                // present trial.
                const auto progress = [&]() {
                    const float pc =
                        static_cast<float>(s.Visited) * 100.0f / static_cast<float>(points);
                    Console_Line(rt::Format_Text_Whole("(f7.2)", pc) + "%  S:" +
                                 rt::Format_Text_Whole("(i8)", s.Rated) + " k =(" + K_Text(k, "(3f7.4)") +
                                 ")  R-F: " + rt::Format_Text_Whole("(f8.4)", r) +
                                 "   R-best:" + rt::Format_Text_Whole("(f8.4)", s.Best_R));
                };
                const std::string solution = "  Solution: " + rt::Format_Text_Whole("(i8)", s.Rated) +
                                             "   k =(" + K_Text(k, "(3f7.4)") +
                                             ")    R-Factor: " + rt::Format_Text_Whole("(f8.4)", r);
                if (in.Long_Output) {
                    progress();
                    if (r > in.Threshold) continue;
                    File(solution);
                } else if (in.Short_Output) {
                    if (s.Short_Counter == 100) {
                        progress();
                        // Reset ahead of the threshold test, so a poor hundredth trial also starts
                        // a new count.
                        s.Short_Counter = 0;
                        if (r > in.Threshold) continue;
                    } else {
                        if (r > in.Threshold) continue;
                        if (s.Short_Counter == 99) File(solution);
                    }
                } else if (r > in.Threshold) {
                    continue;
                }
                // Each output mode above has its own threshold test, so only trials within the
                // threshold get here; a new mode needs the same test.
                ++s.Accepted;
                Insert_Solution(k, r, true);
            }
    // Grid points and special vectors share one list, so the best solution reported may come from
    // either stage.
    Report();
    return true;
}

}  // namespace modusel
