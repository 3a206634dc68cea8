// The pair distribution function G(r) of a phase: pair kinds and their weights, the pairs of
// the asymmetric unit with the atoms of the super-cell and its translations, one Gaussian per
// pair, the average-density line, damping, scale and the termination at Qmax; the pair
// histogram; the update of a curve from a histogram, and Gaussian sums.
#include <algorithm>
#include <cmath>
#include <complex>

#include "numerics/fft.h"
#include "numerics/fixed_text.h"
#include "numerics/math_predicates.h"
#include "numerics/math_sort.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_system.h"
#include "numerics/runtime_units.h"
#include "pdf_model.h"
#include "pdf_strings.h"
#include "scattering/scattering_tables_elements.h"

namespace paircurve {

namespace rt = quarnel::runtime;

int Nint(double x) {
    return static_cast<int>(std::round(x));
}

std::uint64_t Pack_Pair_Code(int list_b, int list_a, int translation, int count) {
    const auto field = [](int v, unsigned bits) {
        return static_cast<std::uint64_t>(static_cast<std::uint32_t>(v)) & ((1ULL << bits) - 1);
    };
    return field(list_b, 10) | (field(list_a, 10) << 10) | (field(translation, 20) << 20) |
           (field(count, 14) << 40);
}

void Pack_Pair_Codes(std::vector<std::uint64_t>& codes, const std::vector<int>& list_b,
                     const std::vector<int>& list_a, const std::vector<int>& translations,
                     const std::vector<int>& counts) {
    codes.resize(list_b.size());
    for (std::size_t i = 0; i < list_b.size(); ++i)
        codes[i] = Pack_Pair_Code(list_b[i], list_a[i], translations[i], counts[i]);
}

void Unpack_Pair_Code(std::uint64_t code, std::array<int, 4>& fields) {
    const auto low = static_cast<std::uint32_t>(code);
    const auto high = static_cast<std::uint32_t>(code >> 32);
    fields[0] = static_cast<int>(low & 1023u);
    fields[1] = static_cast<int>((low >> 10) & 1023u);
    fields[2] = static_cast<int>(((high << 12) & 1048575u) | (low >> 20));
    fields[3] = static_cast<int>((high >> 8) & 16383u);
}

void Unpack_Pair_Codes(const std::vector<std::uint64_t>& codes,
                       std::vector<std::array<int, 4>>& fields) {
    if (codes.empty()) return;
    fields.resize(codes.size());
    for (std::size_t i = 0; i < codes.size(); ++i) Unpack_Pair_Code(codes[i], fields[i]);
    Last_Unpacked_Fields = fields.back();
}

// ---------------------------------------------------------------------------------------------
// Weights of the pair kinds.

float Scattering_Weight(int radiation, std::string_view symbol_text) {
    std::string symbol;
    int z = 0;
    quarnel::Extract_Chem_Symbol(symbol_text, symbol, &z);
    if (radiation == 0) return static_cast<float>(z);
    if (radiation == 1) {
        float b = 0.0f;
        quarnel::Lookup_Scattering_Length(symbol, b);
        return b;
    }
    // The reader stores only 0 and 1: no other kind can reach here.
    return 0.0f;
}

void Set_Radiation_Weights() {
    PDF_Job& job = Job;
    job.Pair_Kind_Tables.assign(
        static_cast<std::size_t>(std::max(job.Num_Patterns, 0) * std::max(job.Num_Phases, 0)),
        Pair_Kind_Table{});
    for (int p = 1; p <= job.Num_Patterns; ++p)
        for (int f = 1; f <= job.Num_Phases; ++f) {
            Pair_Kind_Table& t = job.Kinds(p, f);
            const quarnel::Atom_List_Record& atoms = job.Phase_Atoms[f - 1];
            const int nk = std::max(job.Phases[f - 1].Num_Pair_Kinds, 0);
            const int na = atoms.Atom_Count;
            const int radiation = job.Patterns[p - 1].Radiation;
            t.Atom_Weights.assign(static_cast<std::size_t>(nk), {0.0f, 0.0f});
            t.Displacement.resize(6, std::max(nk, 1));
            t.Displacement.fill(0.0f);
            t.Amplitude.assign(static_cast<std::size_t>(nk), 0.0f);
            t.Kind_Labels.assign(static_cast<std::size_t>(nk), std::string());
            t.Kind_Index.resize(std::max(na, 1), std::max(na, 1));
            t.Kind_Index.fill(0);
            int k = 0;
            for (int i = 1; i <= na; ++i) {
                const float wi = Scattering_Weight(radiation, atoms.Atoms(i).Chem_Symbol);
                for (int j = 1; j <= na; ++j) {
                    if (t.Kind_Index(i, j) >= 1 || k >= nk) continue;
                    ++k;
                    t.Kind_Index(i, j) = k;
                    if (j != i) t.Kind_Index(j, i) = k;
                    const float wj = Scattering_Weight(radiation, atoms.Atoms(j).Chem_Symbol);
                    std::string label = std::string(quarnel::Trimmed_Both(atoms.Atoms(i).Label)) +
                                        "-" +
                                        std::string(quarnel::Trimmed_Both(atoms.Atoms(j).Label));
                    if (label.size() > 20) label.resize(20);
                    t.Kind_Labels[static_cast<std::size_t>(k - 1)] = label;
                    t.Atom_Weights[static_cast<std::size_t>(k - 1)] = {wi, wj};
                    t.Amplitude[static_cast<std::size_t>(k - 1)] = wj * wi;
                }
            }
            const std::vector<float>& mean = job.Phases[f - 1].Mean_Scattering;
            const float m =
                p <= static_cast<int>(mean.size()) ? mean[static_cast<std::size_t>(p - 1)] : 0.0f;
            for (float& a : t.Amplitude) a = m != 0.0f ? a / m / m : 0.0f;
        }
}

namespace {

// The pair's combined displacement for fractional difference vectors: G Nd (Ui + Uj) Nd G.
std::array<std::array<float, 3>, 3> Pair_Tensor(const quarnel::Vec6& ui, const quarnel::Vec6& uj,
                                                const quarnel::Cell_Type& cell) {
    float U[3][3] = {{ui(1) + uj(1), ui(4) + uj(4), ui(5) + uj(5)},
                     {ui(4) + uj(4), ui(2) + uj(2), ui(6) + uj(6)},
                     {ui(5) + uj(5), ui(6) + uj(6), ui(3) + uj(3)}};
    const float n[3] = {cell.Rec_Lengths(1), cell.Rec_Lengths(2), cell.Rec_Lengths(3)};
    float B[3][3];
    for (int r = 0; r < 3; ++r)
        for (int s = 0; s < 3; ++s) B[r][s] = U[r][s] * n[r] * n[s];
    float GB[3][3] = {};
    std::array<std::array<float, 3>, 3> S{};
    for (int r = 0; r < 3; ++r)
        for (int s = 0; s < 3; ++s)
            for (int t = 0; t < 3; ++t) GB[r][s] += cell.GD(r + 1, t + 1) * B[t][s];
    for (int r = 0; r < 3; ++r)
        for (int s = 0; s < 3; ++s)
            for (int t = 0; t < 3; ++t) S[r][s] += GB[r][t] * cell.GD(t + 1, s + 1);
    return S;
}

quarnel::Vec3 Cartesian(const quarnel::Cell_Type& cell, const float v[3]) {
    quarnel::Vec3 c{};
    for (int r = 1; r <= 3; ++r)
        c(r) = cell.Cr_Orth_cel(r, 1) * v[0] + cell.Cr_Orth_cel(r, 2) * v[1] +
               cell.Cr_Orth_cel(r, 3) * v[2];
    return c;
}

float Norm2(const quarnel::Vec3& v) {
    return v(1) * v(1) + v(2) * v(2) + v(3) * v(3);
}

void Cpu_Line(std::string_view text, double seconds) {
    float factor = 1.0f;
    std::string unit = " seconds";
    Choose_Time_Unit(static_cast<float>(seconds), factor, unit);
    rt::Write_Line(6, std::string(text) +
                          rt::Format_Text("(f10.2)", static_cast<float>(seconds) * factor) + unit);
}

// The Fourier range cut at Qmax: the frequencies from nq - 1 up cleared.
void Terminate_At_Qmax(PDF_Pattern& pdf, std::vector<float>& g) {
    const int n = pdf.Num_Points;
    const int m2 = n < 1 ? 0 : 2 * n - 1;
    if (m2 < 1) return;
    quarnel::Array<std::complex<float>, 1> c(m2);
    c.fill(std::complex<float>(0.0f, 0.0f));
    for (int k = 1; k <= n && k <= static_cast<int>(g.size()); ++k)
        c(k) = std::complex<float>(g[static_cast<std::size_t>(k - 1)], 0.0f);
    const float product = pdf.Qmax * pdf.Rstep * static_cast<float>(m2);
    // A Qmax beyond the grid's frequencies (1e15, or one whose product is Infinity) clears
    // none: held to the grid before it becomes an integer.
    const int nq =
        static_cast<int>(std::min(std::ceil(static_cast<double>(product) / 6.283185307179586),
                                  static_cast<double>(m2) + 2.0));
    c = quarnel::FFT_1D_Complex(c);
    for (int k = std::max(nq, 1); k <= std::min(m2 - nq + 2, m2); ++k) c(k) = 0.0f;
    c = quarnel::FFT_1D_Complex(c, std::nullopt, true);
    for (int k = 1; k <= n && k <= static_cast<int>(g.size()); ++k)
        g[static_cast<std::size_t>(k - 1)] = c(k).real();
}

// The longest Cartesian length of x_j - x_i over the atoms paired: the asymmetric unit keeps
// the coordinates it was written with while the super-cell holds its atoms' images near the
// origin, so their difference can pass the cell's body diagonal. The translation list must
// reach that much beyond the pair window, or the pairs near Rmax are lost.
float Pair_Reach(const std::vector<std::array<float, 3>>& A, const quarnel::Atom_List_Record& B,
                 const quarnel::Cell_Type& cell) {
    float span[3] = {0.0f, 0.0f, 0.0f};
    for (int c = 1; c <= 3; ++c) {
        float lo_a = 0.0f, hi_a = 0.0f, lo_b = 0.0f, hi_b = 0.0f;
        for (int i = 1; i <= static_cast<int>(A.size()); ++i) {
            const float x = A[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(c - 1)];
            lo_a = i == 1 ? x : std::min(lo_a, x);
            hi_a = i == 1 ? x : std::max(hi_a, x);
        }
        for (int j = 1; j <= B.Atom_Count; ++j) {
            const float x = B.Atoms(j).Position(c);
            lo_b = j == 1 ? x : std::min(lo_b, x);
            hi_b = j == 1 ? x : std::max(hi_b, x);
        }
        span[c - 1] = std::max(std::fabs(hi_b - lo_a), std::fabs(lo_b - hi_a));
    }
    // The length is convex, so its largest value over the box of differences is at a corner.
    float reach = 0.0f;
    const float corners[4][3] = {{1, 1, 1}, {1, 1, -1}, {1, -1, 1}, {-1, 1, 1}};
    for (const auto& s : corners) {
        const float v[3] = {s[0] * span[0], s[1] * span[1], s[2] * span[2]};
        reach = std::max(reach, std::sqrt(Norm2(Cartesian(cell, v))));
    }
    // A little more than the rounding of single-precision positions can take away.
    return reach * 1.0001f + 1.0e-4f;
}

float Gaussian(float r, float centre, float w) {
    return (0.93943727f / w) * std::exp(-(2.7725887f / (w * w)) * (r - centre) * (r - centre));
}

}  // namespace

bool Build_Translation_List(const quarnel::Cell_Type& cell, float r_low, float r_high, float reach,
                            int& count, std::vector<std::array<float, 3>>& translations) {
    const float tmax = r_high + reach;
    const float tmin = std::max(r_low - reach, 0.1f);
    // |l1| <= tmax a* bounds every translation within tmax, whatever the cell's angles.
    const auto extent = [&](int axis) {
        return std::max(std::round(static_cast<double>(tmax) / cell.Lengths(axis)) + 2.0,
                        std::ceil(static_cast<double>(tmax) * cell.Rec_Lengths(axis)));
    };
    const double box = (2.0 * extent(1) + 1.0) * (2.0 * extent(2) + 1.0) * (2.0 * extent(3) + 1.0);
    translations.clear();
    count = 0;
    // Pairs that reach across a cell much longer than its neighbours (an edge of a million
    // angstrom) would need a box of translations beyond any run.
    if (!(box <= Max_Translation_Box)) return false;
    const int na = static_cast<int>(extent(1)), nb = static_cast<int>(extent(2)),
              nc = static_cast<int>(extent(3));
    std::vector<std::array<float, 3>> list{{0.0f, 0.0f, 0.0f}};
    std::vector<float> length2{0.0f};
    for (int l1 = -na; l1 <= na; ++l1)
        for (int l2 = -nb; l2 <= nb; ++l2)
            for (int l3 = -nc; l3 <= nc; ++l3) {
                const float t[3] = {static_cast<float>(l1), static_cast<float>(l2),
                                    static_cast<float>(l3)};
                const float d2 = Norm2(Cartesian(cell, t));
                if (d2 >= tmin * tmin && d2 <= tmax * tmax) {
                    list.push_back({t[0], t[1], t[2]});
                    length2.push_back(d2);
                }
            }
    std::vector<std::size_t> order(list.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return length2[a] < length2[b]; });
    for (const std::size_t i : order) translations.push_back(list[i]);
    count = static_cast<int>(translations.size());
    return true;
}

bool Compute_PDF_Curve(int pattern, int phase_index, PDF_Pattern& pdf) {
    PDF_Job& job = Job;
    const double t0 = rt::Cpu_Time();
    const PDF_Phase& phase = job.Phases[static_cast<std::size_t>(phase_index - 1)];
    const quarnel::Cell_Type& cell = job.Phase_Cells[static_cast<std::size_t>(phase_index - 1)];
    const quarnel::SpaceGroup_Record& group =
        job.Phase_Space_Groups[static_cast<std::size_t>(phase_index - 1)];
    const quarnel::Atom_List_Record& A = job.Phase_Atoms[static_cast<std::size_t>(phase_index - 1)];
    const quarnel::Atom_List_Record& B =
        job.Phase_Super_Cell_Atoms[static_cast<std::size_t>(phase_index - 1)];
    const std::vector<int>& parents = job.Phase_Parents[static_cast<std::size_t>(phase_index - 1)];
    const Pair_Kind_Table& kinds = job.Kinds(pattern, phase_index);
    const int npts = static_cast<int>(pdf.Gcalc.size());
    std::vector<float> D(static_cast<std::size_t>(npts), 1.0f),
        S(static_cast<std::size_t>(npts), 0.0f);
    for (int k = 0; k < npts; ++k)
        if (pdf.Qdamp > 0.0f) {
            const float x = pdf.R[static_cast<std::size_t>(k)] * pdf.Qdamp;
            D[static_cast<std::size_t>(k)] = std::exp(-0.5f * x * x);
        }
    const float rlo = std::max(pdf.Rmin - 0.5f, 0.1f), rhi = pdf.Rmax + 0.5f;
    std::fill(pdf.Gcalc.begin(), pdf.Gcalc.end(), 0.0f);

    // The asymmetric-unit atoms in the fractions of the cell the pairs are formed in: the
    // super-cell's, when SUPCEL made one (the neighbours' coordinates are its fractions).
    const std::array<int, 3> sc = phase.Super_Cell;
    const float scale[3] = {sc[0] > 0 ? 1.0f / static_cast<float>(sc[0]) : 1.0f,
                            sc[1] > 0 ? 1.0f / static_cast<float>(sc[1]) : 1.0f,
                            sc[2] > 0 ? 1.0f / static_cast<float>(sc[2]) : 1.0f};
    // An atom written cells away from its cell (x = 100.05) pairs as its image within one cell
    // of it does: the translations need then reach only across the cell, not across the cells
    // between (which took seconds, or more translations than a run goes through).
    const auto near_cell = [](float x) { return x >= -1.0f && x < 1.0f ? x : x - std::floor(x); };
    std::vector<std::array<float, 3>> xa(static_cast<std::size_t>(std::max(A.Atom_Count, 0)));
    for (int i = 1; i <= A.Atom_Count; ++i)
        for (int c = 0; c < 3; ++c)
            xa[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(c)] =
                near_cell(A.Atoms(i).Position(c + 1)) * scale[c];
    Last_Curve_Fault = Curve_Fault::None;
    Curve_Fault_Atoms.clear();
    const auto fail = [&](Curve_Fault fault, std::initializer_list<int> atoms = {}) {
        Last_Curve_Fault = fault;
        for (const int a : atoms) {
            const std::string label(quarnel::Trimmed_Both(A.Atoms(a).Label));
            if (std::find(Curve_Fault_Atoms.begin(), Curve_Fault_Atoms.end(), label) ==
                Curve_Fault_Atoms.end())
                Curve_Fault_Atoms.push_back(label);
        }
        return false;
    };
    if (!Build_Translation_List(cell, rlo, rhi, Pair_Reach(xa, B, cell),
                                Translation_List.Num_Translations, Translation_List.Translations))
        return fail(Curve_Fault::Translations);
    const auto& T = Translation_List.Translations;
    const int ntr = Translation_List.Num_Translations;
    const float M = static_cast<float>(std::max(group.Multiplicity, 1));

    struct Pair {
        float d, width;
        int mult, kind, a, b, n;
    };
    std::vector<Pair> pairs;
    for (int i = 1; i <= A.Atom_Count; ++i) {
        const quarnel::Atom_Record& ai = A.Atoms(i);
        const float f = static_cast<float>(ai.Mult) / M;
        const float ci = f != 0.0f ? ai.Occ / f : 0.0f;
        const float* xi = xa[static_cast<std::size_t>(i - 1)].data();
        for (int j = 1; j <= B.Atom_Count; ++j) {
            const quarnel::Atom_Record& bj = B.Atoms(j);
            const int p = j <= static_cast<int>(parents.size())
                              ? parents[static_cast<std::size_t>(j - 1)]
                              : 0;
            if (p < 1 || p > A.Atom_Count) continue;
            const int kappa = kinds.Kind_Index(p, i);
            const float w =
                kappa >= 1 ? kinds.Amplitude[static_cast<std::size_t>(kappa - 1)] : 0.0f;
            const float amplitude = static_cast<float>(ai.Mult) * ci * w * bj.Occ;
            const bool isotropic = ai.Thermal_Type == "isotr" && bj.Thermal_Type == "isotr";
            const auto St = Pair_Tensor(ai.Aniso, bj.Aniso, cell);
            for (int n = 1; n <= ntr; ++n) {
                const auto& t = T[static_cast<std::size_t>(n - 1)];
                const float delta[3] = {t[0] + bj.Position(1) - xi[0],
                                        t[1] + bj.Position(2) - xi[1],
                                        t[2] + bj.Position(3) - xi[2]};
                const float d2 = Norm2(Cartesian(cell, delta));
                if (d2 < rlo * rlo || d2 > rhi * rhi) continue;
                const float d = std::sqrt(d2);
                float sigma2 = 0.0f;
                if (isotropic) {
                    sigma2 = (ai.Biso + bj.Biso) * 0.012665148f;
                } else {
                    const float u[3] = {delta[0] / d, delta[1] / d, delta[2] / d};
                    for (int r = 0; r < 3; ++r)
                        for (int s = 0; s < 3; ++s) sigma2 += u[r] * St[r][s] * u[s];
                }
                if (sigma2 < 0.0f) continue;
                const float F =
                    d2 * pdf.Qbroad * pdf.Qbroad + 1.0f - phase.Delta1 / d - phase.Delta2 / d2;
                if (F < 0.0f) continue;
                float wp = std::sqrt(sigma2 * F) * 2.35482f;
                if (d < phase.Rcut) wp *= phase.Sratio;
                // A zero width has no Gaussian: such a pair is left out as a negative one is.
                if (std::isfinite(wp) && !(wp > 0.0f)) continue;
                // A width single precision cannot hold, or one so narrow that its Gaussian's
                // exponent (and so its height) is not finite, makes no Gaussian of the curve.
                if (!std::isfinite(wp) || !std::isfinite(2.7725887f / (wp * wp)))
                    return fail(Curve_Fault::Width, {i, p});
                // The points it reaches, clipped to the curve before they become integers: a
                // width of 1e7 angstrom reaches points beyond any int.
                const auto point = [&](float r) {
                    const double x = (static_cast<double>(r) - pdf.Rmin) / pdf.Rstep + 1.0;
                    return Nint(std::clamp(x, 0.0, static_cast<double>(pdf.Num_Points) + 1.0));
                };
                int klo = point(d - 2.12f * wp);
                int khi = point(d + 2.12f * wp);
                klo = std::max(klo, 1);
                khi = std::min(khi, pdf.Num_Points);
                Window_Points = std::max(khi - klo + 1, 0);
                for (int k = klo; k <= khi && k <= npts; ++k)
                    S[static_cast<std::size_t>(k - 1)] +=
                        Gaussian(pdf.R[static_cast<std::size_t>(k - 1)], d, wp) * amplitude;
                pairs.push_back({d, wp, ai.Mult, kappa, i, j, n});
            }
        }
    }
    // Peaks whose sum single precision cannot hold come of occupancies far beyond one: the
    // atom of the largest is named.
    if (!std::all_of(S.begin(), S.end(), [](float v) { return std::isfinite(v); })) {
        int largest = 1;
        for (int i = 2; i <= A.Atom_Count; ++i)
            if (!(std::fabs(A.Atoms(i).Occ) <= std::fabs(A.Atoms(largest).Occ))) largest = i;
        return fail(Curve_Fault::Peaks, {largest});
    }
    // The pairs are those of the atoms of one cell (list A stands for them): a super-cell
    // holds na nb nc of them.
    const int cells = std::max(sc[0], 1) * std::max(sc[1], 1) * std::max(sc[2], 1);
    const float N = static_cast<float>(B.Atom_Count) / static_cast<float>(cells);
    for (int k = 0; k < npts; ++k) {
        const float r = pdf.R[static_cast<std::size_t>(k)];
        const float q = N > 0.0f && r != 0.0f ? S[static_cast<std::size_t>(k)] / N / r : 0.0f;
        const double line = static_cast<double>(q) -
                            12.566370614359172 * static_cast<double>(phase.Number_Density) * r;
        const float factor = D[static_cast<std::size_t>(k)] * phase.Concentration * pdf.Scalef;
        pdf.Gcalc[static_cast<std::size_t>(k)] = static_cast<float>(line * factor);
    }
    if (pdf.Qmax_Given) Terminate_At_Qmax(pdf, pdf.Gcalc);
    // A scale or a density that single precision cannot carry through the curve (or through
    // its termination) leaves values that are not finite: no file may hold them.
    if (!std::all_of(pdf.Gcalc.begin(), pdf.Gcalc.end(), [](float g) { return std::isfinite(g); }))
        return fail(Curve_Fault::Values);
    const double t1 = rt::Cpu_Time();
    Cpu_Line(" => CPU-time used to calculate PDF: ", t1 - t0);

    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const Pair& a, const Pair& b) { return a.d < b.d; });
    if (!phase.Pairs_Wanted) return true;
    Pair_Table.Num_Kinds = phase.Num_Pair_Kinds;
    Pair_Table.Kinds.assign(static_cast<std::size_t>(std::max(phase.Num_Pair_Kinds, 0)), {});
    // In units of 1e-4 angstrom, held as doubles: no step or distance becomes an int it
    // cannot be.
    const double tolerance = std::round(5000.0 * static_cast<double>(pdf.Rstep));
    // The pairs of each kind, in their distance order.
    std::vector<std::vector<const Pair*>> by_kind(static_cast<std::size_t>(Pair_Table.Num_Kinds));
    for (const Pair& pr : pairs)
        if (pr.kind >= 1 && pr.kind <= Pair_Table.Num_Kinds)
            by_kind[static_cast<std::size_t>(pr.kind - 1)].push_back(&pr);
    for (int kind = 1; kind <= Pair_Table.Num_Kinds; ++kind) {
        Pair_Kind_Entry& e = Pair_Table.Kinds[static_cast<std::size_t>(kind - 1)];
        e.Kind_Number = kind;
        // A group is compared with its first pair, whose code it carries with the group's count.
        std::vector<const Pair*> firsts;
        double first_d = 0.0;
        for (const Pair* pr : by_kind[static_cast<std::size_t>(kind - 1)]) {
            const double d_int = std::round(10000.0 * static_cast<double>(pr->d));
            if (!firsts.empty() && std::abs(first_d - d_int) < tolerance) {
                e.Counts.back() += pr->mult;
                continue;
            }
            firsts.push_back(pr);
            first_d = d_int;
            e.Counts.push_back(pr->mult);
            e.Distances.push_back(static_cast<float>(d_int) / 10000.0f);
            e.Fwhm.push_back(pr->width);
        }
        for (std::size_t g = 0; g < firsts.size(); ++g)
            e.Codes.push_back(
                Pack_Pair_Code(firsts[g]->b, firsts[g]->a, firsts[g]->n, e.Counts[g]));
        e.Num_Distances = static_cast<int>(e.Counts.size());
    }
    Cpu_Line(" => CPU-time used to construct Pairs_PDF histogram: ", rt::Cpu_Time() - t1);
    return true;
}

void Update_PDF() {
    const double t0 = rt::Cpu_Time();
    PDF_Pattern& pdf = Current_PDF_Pattern;
    std::fill(pdf.Gcalc.begin(), pdf.Gcalc.end(), 0.0f);
    const auto& T = Translation_List.Translations;
    for (int k = 1; k <= Current_Phase.Num_Pair_Kinds && k <= Pair_Table.Num_Kinds; ++k) {
        const Pair_Kind_Entry& e = Pair_Table.Kinds[static_cast<std::size_t>(k - 1)];
        for (int m = 0; m < e.Num_Distances; ++m) {
            std::array<int, 4> f{};
            Unpack_Pair_Code(e.Codes[static_cast<std::size_t>(m)], f);
            const int b = f[0], a = f[1], n = f[2], count = f[3];
            if (b < 1 || b > Current_Super_Cell_Atoms.Atom_Count || a < 1 ||
                a > Current_Atoms.Atom_Count || n < 1 || n > static_cast<int>(T.size()))
                continue;
            const float amplitude = static_cast<float>(count) *
                                    Current_Pair_Kinds.Amplitude[static_cast<std::size_t>(k - 1)];
            const auto& t = T[static_cast<std::size_t>(n - 1)];
            const quarnel::Vec3& xb = Current_Super_Cell_Atoms.Atoms(b).Position;
            const quarnel::Vec3& xa = Current_Atoms.Atoms(a).Position;
            const float delta[3] = {t[0] + xb(1) - xa(1), t[1] + xb(2) - xa(2),
                                    t[2] + xb(3) - xa(3)};
            const float d = std::sqrt(Norm2(Cartesian(Current_Cell, delta)));
            if (!(d > 0.0f)) continue;
            const float u[3] = {delta[0] / d, delta[1] / d, delta[2] / d};
            const auto& S = Current_Pair_Kinds.Displacement;
            const float sigma2 =
                S(1, k) * u[0] * u[0] + S(2, k) * u[1] * u[1] + S(3, k) * u[2] * u[2] +
                2.0f * (S(4, k) * u[0] * u[1] + S(5, k) * u[0] * u[2] + S(6, k) * u[1] * u[2]);
            const float F = 1.0f - Current_Phase.Delta1 / d - Current_Phase.Delta2 / (d * d) +
                            d * d * pdf.Qbroad * pdf.Qbroad;
            if (sigma2 < 0.0f || F < 0.0f) continue;
            float w = std::sqrt(sigma2 * F) * 2.35482f;
            if (d <= Current_Phase.Rcut) w *= Current_Phase.Sratio;
            if (!(w > 0.0f)) continue;
            // The points the Gaussian reaches, clipped to the curve before they become
            // integers: a width of 1e7 angstrom reaches points beyond any int.
            const auto point = [&](float r) {
                const double x = (static_cast<double>(r) - pdf.Rmin) / pdf.Rstep + 1.0;
                return Nint(std::clamp(x, 0.0, static_cast<double>(pdf.Num_Points) + 1.0));
            };
            int klo = point(d - 2.12f * w);
            if (klo < 2) klo = 1;
            const int khi = std::min(point(d + 2.12f * w), pdf.Num_Points);
            for (int i = klo; i <= khi && i <= static_cast<int>(pdf.Gcalc.size()); ++i)
                pdf.Gcalc[static_cast<std::size_t>(i - 1)] +=
                    amplitude * Gaussian(pdf.R[static_cast<std::size_t>(i - 1)], d, w);
        }
    }
    const float N = static_cast<float>(Current_Super_Cell_Atoms.Atom_Count);
    for (std::size_t i = 0; i < pdf.Gcalc.size(); ++i) {
        const float r = pdf.R[i];
        const float q = N > 0.0f && r != 0.0f ? pdf.Gcalc[i] / N / r : 0.0f;
        pdf.Gcalc[i] = static_cast<float>(
            (static_cast<double>(q) -
             12.566370614359172 * static_cast<double>(Current_Phase.Number_Density) * r) *
            static_cast<double>(pdf.Scalef));
        if (pdf.Qdamp > 0.0f) pdf.Gcalc[i] *= std::exp(-0.5f * (r * pdf.Qdamp) * (r * pdf.Qdamp));
    }
    if (pdf.Qmax_Given) Terminate_At_Qmax(pdf, pdf.Gcalc);
    Cpu_Line(" => CPU-time used to update PDF: ", rt::Cpu_Time() - t0);
}

void Sum_Gaussians(const quarnel::Array<float, 2>& positions,
                   const quarnel::Array<float, 2>& widths, const std::vector<float>& amplitudes,
                   const quarnel::Array<int, 2>& counts, const std::vector<int>& sizes) {
    const double t0 = rt::Cpu_Time();
    PDF_Pattern& pdf = Current_PDF_Pattern;
    quarnel::Array<float, 1> R(std::max(pdf.Num_Points, 1));
    for (int i = 1; i <= pdf.Num_Points; ++i) R(i) = pdf.R[static_cast<std::size_t>(i - 1)];
    for (int k = 1; k <= positions.extent(2); ++k) {
        const int size =
            k <= static_cast<int>(sizes.size()) ? sizes[static_cast<std::size_t>(k - 1)] : 0;
        for (int j = 1; j <= size && j <= positions.extent(1); ++j) {
            const float a =
                static_cast<float>(counts(j, k)) * amplitudes[static_cast<std::size_t>(k - 1)];
            const float c = positions(j, k), w = widths(j, k);
            if (!(w > 0.0f)) continue;  // no Gaussian of zero width
            int klo = quarnel::Find_Bracket_Index(R, pdf.Num_Points, c - 5.0f * w);
            if (klo < 2) klo = 1;
            const int khi = std::min(quarnel::Find_Bracket_Index(R, pdf.Num_Points, c + 5.0f * w),
                                     pdf.Num_Points);
            for (int i = klo; i <= khi; ++i)
                pdf.Gcalc[static_cast<std::size_t>(i - 1)] += a * Gaussian(R(i), c, w);
        }
    }
    if (Current_Phase.Debug) {
        float factor = 1.0f;
        std::string unit = " seconds";
        const float e = static_cast<float>(rt::Cpu_Time() - t0);
        Choose_Time_Unit(e, factor, unit);
        rt::Write_Line(6, " => CPU-time used to calculate all gaussians: " +
                              quarnel::runtime::List_Directed_Text(e * factor) + unit);
    }
}

void Set_Pair_Displacements(const quarnel::Atom_List_Record& atoms, const quarnel::Cell_Type& cell,
                            Pair_Kind_Table& table) {
    for (int i = 1; i <= atoms.Atom_Count; ++i)
        for (int j = i; j <= atoms.Atom_Count; ++j) {
            const int k = table.Kind_Index(i, j);
            if (k < 1 || k > table.Displacement.extent(2)) continue;
            const auto S = Pair_Tensor(atoms.Atoms(i).Aniso, atoms.Atoms(j).Aniso, cell);
            table.Displacement(1, k) = S[0][0];
            table.Displacement(2, k) = S[1][1];
            table.Displacement(3, k) = S[2][2];
            table.Displacement(4, k) = S[0][1];
            table.Displacement(5, k) = S[0][2];
            table.Displacement(6, k) = S[1][2];
        }
}

}  // namespace paircurve
