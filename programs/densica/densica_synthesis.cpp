// Stage 4 of a densica run: the Fourier synthesis by a three-dimensional FFT, or the import of
// a maximum-entropy density grid completed by symmetry; both end with the map statistics.
#include <cmath>
#include <complex>
#include <new>

#include "densica.h"
#include "densica_text.h"
#include "maps/maps.h"
#include "numerics/fft_map.h"
#include "numerics/fixed_text.h"
#include "numerics/math_core.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "symmetry/symmetry_orbits.h"

namespace densica {

namespace rt = quarnel::runtime;
using namespace text;

namespace {

constexpr double Two_Pi = 6.283185307179586;

void Coefficients(Fourier_Reflection& r, int kind) {
    const float c = quarnel::Cos_Deg(r.Phase), s = quarnel::Sin_Deg(r.Phase);
    switch (kind) {
        case Fourier_Fo:
            r.Coef_Real = r.Weight * r.Fo * c, r.Coef_Imag = r.Weight * r.Fo * s;
            break;
        case Fourier_Fc:
            r.Coef_Real = r.Weight * r.Fc * c, r.Coef_Imag = r.Weight * r.Fc * s;
            break;
        case Difference:
            r.Coef_Real = (r.Fo - r.Fc) * c, r.Coef_Imag = (r.Fo - r.Fc) * s;
            break;
        case Patterson_Fo:
            r.Coef_Real = r.Fo * r.Fo, r.Coef_Imag = 0.0f;
            break;
        case Patterson_Fc:
            r.Coef_Real = r.Fc * r.Fc, r.Coef_Imag = 0.0f;
            break;
        default:
            r.Coef_Real = r.A, r.Coef_Imag = r.B;
            break;
    }
}

// 0-based place of index m on an axis of n points.
int Place(int m, int n) {
    const int p = m % n;
    return p < 0 ? p + n : p;
}

// The reflection of the largest coefficient, for the refusal of a map its amplitudes take
// beyond what single precision holds.
std::string Largest_Coefficient() {
    const Densica_State& s = State;
    const Fourier_Reflection* largest = nullptr;
    float size = -1.0f;
    for (const Fourier_Reflection& r : s.Reflections) {
        const float c = std::max(std::fabs(r.Coef_Real), std::fabs(r.Coef_Imag));
        if (!(c <= size)) size = c, largest = &r;
    }
    if (s.Mem_Import)
        return " (the largest density of the density file " + s.Density_File + ", line " +
               std::to_string(s.Density_Line) + ")";
    // F000 and the scale multiply the density too: their line is named beside.
    const std::string f000 = s.F000_Line > 0 ? ", and F000 and the scale of " + s.Input_File +
                                                   ", line " + std::to_string(s.F000_Line)
                                             : std::string();
    if (!largest) return f000.empty() ? f000 : " (" + f000.substr(6) + ")";
    return " (the largest coefficient from the Reflections File " + s.Reflection_File + ", line " +
           std::to_string(largest->Line) + f000 + ")";
}

// Whether the statistics' sum of squares, which they take in single precision, has a finite
// value: beyond it the sigma is lost (the sum overflows and the variance is no number).
bool Squares_Finite() {
    const Densica_State& s = State;
    const float largest = std::max(std::fabs(s.Map_Max), std::fabs(s.Map_Min));
    const float points = static_cast<float>(s.Rho.size());
    return std::isfinite(largest * largest * points);
}

void Statistics() {
    Densica_State& s = State;
    quarnel::Clear_Maps_Error();
    quarnel::Get_Map_Statistics(s.Rho, s.Map_Max, s.Map_Min, s.Map_Mean, s.Map_Sigma);
    // The density and its statistics are written in the listing and the map files: amplitudes
    // whose map or whose sums of squares single precision cannot hold give none that means
    // anything.
    // It is the data's fault, so the run leaves no listing, as for a number it cannot read.
    if (quarnel::Maps_Error) {
        s.Inputs_Read = false;
        Fail(quarnel::Maps_Error_Text + Largest_Coefficient());
    } else if (!std::isfinite(s.Map_Max) || !std::isfinite(s.Map_Min) ||
               !std::isfinite(s.Map_Mean) || !std::isfinite(s.Map_Sigma) || !Squares_Finite()) {
        s.Inputs_Read = false;
        Fail("The map's density or its statistics have no finite value in single precision" +
             Largest_Coefficient());
    }
}

bool Allocate_Rho(int nx, int ny, int nz) {
    try {
        State.Rho.resize(nx, ny, nz);
    } catch (const std::bad_alloc&) {
        Fail("Allocating memory for RHO array");
        return false;
    }
    State.Rho.fill(0.0f);
    return true;
}

}  // namespace

void Calc_Fourier_Map() {
    Densica_State& s = State;
    const int nx = s.Grid[0], ny = s.Grid[1], nz = s.Grid[2];
    s.Dx = 1.0f / static_cast<float>(nx);
    s.Dy = 1.0f / static_cast<float>(ny);
    s.Dz = 1.0f / static_cast<float>(nz);
    s.Box = {0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f};
    s.Reflections_Used = 0;
    for (Fourier_Reflection& r : s.Reflections) Coefficients(r, s.Kind);

    // The FFT takes lengths of 2^3 to 2^20 only: a grid it cannot transform ends the run here.
    for (const int n : s.Grid)
        if (n < 8 || n > (1 << 20) || (n & (n - 1)) != 0)
            return Fail("The grid " + std::to_string(nx) + " x " + std::to_string(ny) + " x " +
                        std::to_string(nz) +
                        " cannot be transformed: each dimension must be a power of two from 8 "
                        "to 1048576");
    if (!Allocate_Rho(nx, ny, nz)) return;
    quarnel::Array<std::complex<float>, 3> work;
    try {
        work.resize(nx, ny, nz);
    } catch (const std::bad_alloc&) {
        return Fail("Allocating memory for Re[RHO]");
    }
    work.fill(std::complex<float>(0.0f, 0.0f));

    const float volume = s.Cell.Volume;
    const auto& ops = s.Group.Operators;
    const bool patterson = s.Kind == Patterson_Fo || s.Kind == Patterson_Fc;
    for (const Fourier_Reflection& r : s.Reflections) {
        if (!(r.S >= s.Smin && r.S <= s.Smax) || s.Sigma_Factor * r.Sigma > r.Fo) continue;
        ++s.Reflections_Used;
        const std::complex<double> f(r.Coef_Real / volume, r.Coef_Imag / volume);
        const int h = r.Hkl(1), k = r.Hkl(2), l = r.Hkl(3);
        for (int j = 1; j <= s.Group.Multiplicity; ++j) {
            const quarnel::IMat3& R = ops(j).Rotation;
            const quarnel::Vec3& t = ops(j).Translation;
            int hp = h * R(1, 1) + k * R(2, 1) + l * R(3, 1);
            int kp = h * R(1, 2) + k * R(2, 2) + l * R(3, 2);
            int lp = h * R(1, 3) + k * R(2, 3) + l * R(3, 3);
            // The phase shift of an equivalent belongs to structure factors; the squared
            // amplitudes of a Patterson map are the same at every equivalent.
            const double psi = patterson ? 0.0
                                         : -Two_Pi * (h * static_cast<double>(t(1)) +
                                                      k * static_cast<double>(t(2)) +
                                                      l * static_cast<double>(t(3)));
            std::complex<double> v = f * std::complex<double>(std::cos(psi), std::sin(psi));
            const std::complex<float> value(static_cast<float>(v.real()),
                                            static_cast<float>(v.imag()));
            if (patterson) {
                // A Patterson map keeps its sum over the half of reciprocal space: each
                // equivalent goes to the member of its Friedel pair with l >= 0.
                if (lp < 0 || (lp == 0 && hp < 0) || (lp == 0 && hp == 0 && kp < 0))
                    hp = -hp, kp = -kp, lp = -lp;
                work(Place(hp, nx) + 1, Place(kp, ny) + 1, Place(lp, nz) + 1) = value;
                continue;
            }
            // The density is real: its coefficient at -h is the conjugate of that at h, and
            // both enter the sum, so that the map is the physical density, not half its
            // variation.
            work(Place(hp, nx) + 1, Place(kp, ny) + 1, Place(lp, nz) + 1) = value;
            work(Place(-hp, nx) + 1, Place(-kp, ny) + 1, Place(-lp, nz) + 1) = std::conj(value);
        }
    }
    int error = 0;
    quarnel::FFT_3D_Map(work, -1, error);
    if (error != 0) return Fail("The Fourier transform of the map failed");
    const float n_points = static_cast<float>(nx) * static_cast<float>(ny) * static_cast<float>(nz);
    const float origin = s.F000 / volume;
    for (int kz = 1; kz <= nz; ++kz)
        for (int jy = 1; jy <= ny; ++jy)
            for (int ix = 1; ix <= nx; ++ix)
                s.Rho(ix, jy, kz) = s.Scale * (n_points * work(ix, jy, kz).real() + origin);
    work.release();
    s.Map_Ready = true;
    Statistics();
}

void Read_Mem_Density() {
    Densica_State& s = State;
    rt::Open_Options in;
    in.status = rt::File_Status::Old;
    in.action = rt::File_Action::Read;
    in.position = rt::File_Position::Rewind;
    const std::string name = s.Density_File;
    // A density file that cannot be used is the data's fault: the run leaves no listing, as for
    // a number of the other inputs that it cannot read.
    auto failed = [&](std::string_view message) {
        if (rt::Unit_Is_Open(Density_Unit)) rt::Close_Unit(Density_Unit);
        s.Inputs_Read = false;
        Fail(message);
    };
    if (rt::Open_Unit(Density_Unit, name, in) != rt::IO_OK)
        return failed("Opening the density file: " + name);
    std::string line;
    int number = 0;  // the line read last
    bool ended = false;
    auto read = [&]() {
        if (rt::Read_Line(Density_Unit, line) != rt::IO_OK) return !(ended = true);
        ++number;
        return true;
    };
    // The axis lines, named again once the three are read.
    std::array<std::string, 3> axis_text;
    // Where the fault is: the line read last (or the axis line `at`) and its text, or the end of
    // the file after the last line.
    auto place = [&](int at = 0) {
        if (ended && at == 0)
            return " (the density file " + name + " ends after line " + std::to_string(number) +
                   ")";
        const std::string& text = at ? axis_text[static_cast<std::size_t>(at - 3)] : line;
        return " (the density file " + name + ", line " + std::to_string(at ? at : number) + ": " +
               std::string(quarnel::Trimmed_Both(text)) + ")";
    };
    const std::string bad = "Reading the density file";
    if (!read()) return failed(bad + place());  // title
    std::array<int, 3> m{};
    if (!read() || rt::Read_Formatted(line, "(3i4)", m[0], m[1], m[2]) != rt::IO_OK)
        return failed(bad + place());
    const int count_line = number;
    // The block is read whole into memory: one beyond the largest grid the program holds
    // cannot be a map of it.
    const double block_points = static_cast<double>(m[0]) * m[1] * m[2];
    for (const int n : m)
        if (n < 1) return failed("A grid count of the density file below 1" + place());
    if (block_points > static_cast<double>(Max_Grid_Points))
        return failed(
            "The block of the density file holds more points than the largest grid "
            "the program can hold: " +
            std::to_string(Max_Grid_Points) + place());
    std::array<std::array<float, 2>, 3> limits{};
    std::array<std::array<float, 3>, 3> directions{};
    for (int i = 0; i < 3; ++i) {
        if (!read() ||
            rt::Read_Formatted(line, "(2f6.3,2x,3f6.3)", limits[i][0], limits[i][1],
                               directions[i][0], directions[i][1], directions[i][2]) != rt::IO_OK)
            return failed(bad + place());
        axis_text[static_cast<std::size_t>(i)] = line;
        for (const float v :
             {limits[i][0], limits[i][1], directions[i][0], directions[i][1], directions[i][2]})
            if (!std::isfinite(v))
                return failed("Not a finite number in the density file" + place());
        // The limits are the fractional extent of the map, which its exports lay out from the
        // lower limit to the upper one: an extent the file's own f6.3 fields cannot write, or
        // one that ends before it begins, places its points nowhere.
        if (!rt::Fields_Hold("(2f6.3)", limits[i][0], limits[i][1]) ||
            !(limits[i][0] < limits[i][1]))
            return failed(
                "The limits of an axis of the density file are not a lower and a "
                "higher fraction of the cell within its f6.3 fields" +
                place());
    }
    // Which crystal axis each file axis is.
    std::array<int, 3> axis{0, 1, 2};
    float sum = 0.0f;
    for (const auto& d : directions)
        for (const float v : d) sum += std::fabs(v);
    if (sum > 1.5f) {
        for (int i = 0; i < 3; ++i) {
            int best = 0;
            for (int j = 1; j < 3; ++j)
                if (std::fabs(directions[i][j]) > std::fabs(directions[i][best])) best = j;
            axis[i] = best;
        }
        if (axis[0] == axis[1] || axis[0] == axis[2] || axis[1] == axis[2])
            return failed("The axes of the density file " + name + " are not three crystal axes" +
                          place(count_line + 1) + place(count_line + 2) + place(count_line + 3));
    }
    std::array<int, 3> count{};
    std::array<float, 6> box{};
    std::array<int, 3> axis_line{};
    for (int i = 0; i < 3; ++i) {
        count[axis[i]] = m[i];
        box[2 * axis[i]] = limits[i][0];
        box[2 * axis[i] + 1] = limits[i][1];
        axis_line[axis[i]] = count_line + 1 + i;
    }
    bool complete = false;
    for (int i = 0; i < 3; ++i)
        if (box[2 * i + 1] < 1.0f) complete = true;
    std::array<int, 3> grid = count;
    if (complete) {
        double points = 1.0;
        for (int i = 0; i < 3; ++i) {
            // The block reaches the upper limit of its axis: 1 over it is the number of blocks
            // of the cell, which an upper limit of 0 or below leaves without meaning.
            const float upper = box[2 * i + 1];
            if (!(upper > 0.0f))
                return failed(
                    "An upper limit of the density file at 0 or below: the block "
                    "covers no part of the cell" +
                    place(axis_line[i]));
            const double factor = std::max(std::round(1.0 / static_cast<double>(upper)), 1.0);
            const double along = factor * count[i];
            points *= along;
            if (along > Max_Grid_Axis || points > static_cast<double>(Max_Grid_Points))
                return failed(
                    "The upper limit of the density file makes a grid larger than the "
                    "program can hold (" +
                    std::to_string(Max_Grid_Axis) + " points along an axis, " +
                    std::to_string(Max_Grid_Points) + " in all)" + place(axis_line[i]));
            grid[i] = static_cast<int>(along);
            box[2 * i + 1] = 1.0f;
        }
    }
    s.Box = box;
    s.Dx = 1.0f / static_cast<float>(grid[0]);
    s.Dy = 1.0f / static_cast<float>(grid[1]);
    s.Dz = 1.0f / static_cast<float>(grid[2]);
    std::vector<float> block;
    quarnel::Array<unsigned char, 3> filled;
    try {
        block.resize(static_cast<std::size_t>(m[0]) * m[1] * m[2]);
    } catch (const std::bad_alloc&) {
        return failed("Allocating memory for RHOr array");
    }
    if (!Allocate_Rho(grid[0], grid[1], grid[2])) return;
    try {
        filled.resize(grid[0], grid[1], grid[2]);
    } catch (const std::bad_alloc&) {
        return failed("Allocating memory for RHO array");
    }
    filled.fill(0);
    if (!read()) return failed(bad + place());  // the line before the values
    std::size_t got = 0;
    float largest = -1.0f;
    while (got < block.size()) {
        if (!read())
            return failed("The density file " + name + " ends after line " +
                          std::to_string(number) + ", " + std::to_string(block.size() - got) +
                          " values short of the block of its grid counts (line " +
                          std::to_string(count_line) + ": " + std::to_string(m[0]) + " x " +
                          std::to_string(m[1]) + " x " + std::to_string(m[2]) + ")");
        for (std::size_t c = 0; c < 8 && got < block.size(); ++c) {
            const std::string field = c * 10 < line.size() ? line.substr(c * 10, 10) : "";
            float v = 0.0f;
            if (quarnel::Trimmed_Both(field).empty() ||
                rt::Read_Formatted(field, "(e10.3)", v) != rt::IO_OK)
                return failed(bad + place());
            if (!std::isfinite(v))
                return failed("Not a finite number in the density file" + place());
            // The line of the largest density names the file's fault where the map's
            // statistics have no finite value.
            if (!(std::fabs(v) <= largest)) largest = std::fabs(v), s.Density_Line = number;
            block[got++] = v;
        }
    }
    rt::Close_Unit(Density_Unit);
    // The block from the grid origin, each file axis along its crystal axis.
    for (int k = 0; k < m[2]; ++k)
        for (int j = 0; j < m[1]; ++j)
            for (int i = 0; i < m[0]; ++i) {
                std::array<int, 3> p{};
                p[axis[0]] = i, p[axis[1]] = j, p[axis[2]] = k;
                const float v = block[(static_cast<std::size_t>(k) * m[1] + j) * m[0] + i];
                s.Rho(p[0] + 1, p[1] + 1, p[2] + 1) = v;
                filled(p[0] + 1, p[1] + 1, p[2] + 1) = 1;
            }
    if (complete) {
        quarnel::Array<quarnel::Vec3, 1> orbit(s.Group.Multiplicity > 0 ? s.Group.Multiplicity : 1);
        for (int k = 0; k < count[2]; ++k)
            for (int j = 0; j < count[1]; ++j)
                for (int i = 0; i < count[0]; ++i) {
                    const quarnel::Vec3 x{{i * s.Dx, j * s.Dy, k * s.Dz}};
                    int mult = 0;
                    quarnel::Generate_Orbit(x, s.Group, mult, orbit);
                    const float v = s.Rho(i + 1, j + 1, k + 1);
                    for (int q = 2; q <= mult; ++q) {
                        const int pi = static_cast<int>(std::lround(orbit(q)(1) / s.Dx)) + 1;
                        const int pj = static_cast<int>(std::lround(orbit(q)(2) / s.Dy)) + 1;
                        const int pk = static_cast<int>(std::lround(orbit(q)(3) / s.Dz)) + 1;
                        if (pi < 1 || pi > grid[0] || pj < 1 || pj > grid[1] || pk < 1 ||
                            pk > grid[2] || filled(pi, pj, pk))
                            continue;
                        s.Rho(pi, pj, pk) = v;
                        filled(pi, pj, pk) = 1;
                    }
                }
    }
    s.Grid = grid;
    s.Map_Ready = true;
    Statistics();
}

}  // namespace densica
