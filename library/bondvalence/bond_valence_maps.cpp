/*
 * Computes two maps over a grid in the unit cell for a chosen test ion: the bond-valence sum it
 * would have at each point, and its energy from screened Coulomb and Morse terms. Both builders
 * follow one path: check the arguments, copy the atoms with the test ion's species switched off,
 * expand them to the cell, reduce each cell atom to a few constants, and let Sweep_Images add its
 * contributions row by row. The species list and the pair parameters must have been set up before.
 * Sums are kept in double precision and narrowed to a float map, which goes to an optional or
 * fixed text file and to a grid file. Errors end in the bond-valence module's error state.
 */
#include "bondvalence/bond_valence_maps.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bondvalence/bond_valence_params.h"
#include "bondvalence/bv_tables_core.h"
#include "bondvalence/bv_tables_ions.h"
#include "crystal/atom_cell.h"
#include "formats/formats_export.h"
#include "geometry/geometry_core.h"
#include "numerics/fixed_text.h"
#include "numerics/math_sort.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"
#include "numerics/vector_lanes.h"

#if defined(__SSE__)
#include <immintrin.h>
#endif

namespace quarnel {

namespace bvd = bond_valence_detail;
namespace rt = runtime;

namespace {

// Floor, in angstroms, for the distance between a grid point and an atom. A point that falls
// exactly on an atom would otherwise divide by zero in the repulsion and Coulomb terms.
constexpr float Smallest_Distance = 0.0001f;

// The divisions of the cell along its axes. Points run from 0 to n - 1 on each axis, because point
// n would repeat point 0 one lattice translation on.
struct Grid {
    int nx = 0, ny = 0, nz = 0;
    // The factors are widened before they are multiplied, so a fine grid does not overflow int.
    std::size_t Points() const {
        return static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny) *
               static_cast<std::size_t>(nz);
    }
    // The position of a point in the flat arrays, with i running fastest: for nx = 10 and ny = 20,
    // point (3, 2, 1) is 3 + 10 x (2 + 20 x 1) = 223. Sweep_Images needs neighbours in i to be
    // adjacent, and the energy map is copied on the assumption that Array stores its elements in
    // this same order.
    std::size_t Index(int i, int j, int k) const {
        return static_cast<std::size_t>(i) +
               static_cast<std::size_t>(nx) *
                   (static_cast<std::size_t>(j) + static_cast<std::size_t>(ny) * k);
    }
    // Fractional coordinates of a point, from 0 up to but not including 1; i = 5 of nx = 10 lies
    // at 0.5.
    Vec3 Point(int i, int j, int k) const {
        return {{static_cast<float>(i) / static_cast<float>(nx),
                 static_cast<float>(j) / static_cast<float>(ny),
                 static_cast<float>(k) / static_cast<float>(nz)}};
    }
};

// What the maps need to know of the ion that is moved over the grid. The sign decides which cell
// atoms repel it (same sign) and which attract it, and species addresses the pair tables and the
// radii.
struct Test_Ion {
    std::string key;  // the species key
    int species = 0;
    int sign = 1;
    float charge = 0.0f;
    float radius = 0.0f;
};

bool Map_Arguments_Valid(const Bv_Config_List_Record& config, const Grid& g, float cutoff) {
    if (config.Num_Atoms < 1) {
        Set_BondValence_Error(" The number of atoms is zero: no map can be calculated");
        return false;
    }
    if (g.nx < 1 || g.ny < 1 || g.nz < 1) {
        Set_BondValence_Error(
            " The grid divisions of the map must be at least 1: " + std::to_string(g.nx) + " " +
            std::to_string(g.ny) + " " + std::to_string(g.nz));
        return false;
    }
    // Written as a negation so that a cutoff that is not a number is refused as well.
    if (!(cutoff > 0.0f)) {
        Set_BondValence_Error(" The distance cutoff of the map must be above 0");
        return false;
    }
    // Later code uses the atoms' species indices as subscripts of Species, Radius and the pair
    // tables without testing them again, so a list with an unset index has to stop here.
    return bvd::Species_Indices_Valid(config);
}

// The working copy of the atoms without the test ion's species, and the test ion; false with
// the module's error when no atom is of the test ion's species.
bool Find_Test_Ion(const Bv_Config_List_Record& config, std::string_view name,
                   Atom_List_Record& working, Test_Ion& ion) {
    // Species keys have four characters, so anything beyond the fourth in the given name is
    // ignored; the case of the letters does not matter either.
    const std::string key =
        Upper_Case(Trimmed(name.substr(0, std::min<std::size_t>(name.size(), 4))));
    Allocate_Atom_List(config.Num_Atoms, working);
    bool found = false;
    for (int n = 1; n <= config.Num_Atoms; ++n) {
        Atom_Record& atom = working.Atoms(n);
        atom = config.Atom(n);
        const int s = atom.Indices(1);
        if (!Same_Text(Upper_Case(config.Species(s)), key)) continue;
        // The atom keeps its place in the working list and is just marked inactive, so the
        // numbering still agrees with the configuration. Without this the test ion would be
        // repelled by the sites it occupies itself.
        atom.Active = false;
        found = true;
        ion.key = config.Species(s);
        ion.species = s;
        // Each matching atom overwrites the ion. They share species and radius, but the charge is
        // the unrounded one of the last match.
        ion.charge = atom.Charge;
        ion.sign = bvd::Charge_Sign(atom.Charge);
        ion.radius = config.Radius(s);
    }
    if (!found)
        Set_BondValence_Error("The point atom " + std::string(name) +
                              " is not in the Species Table");
    return found;
}

// The atoms of the whole cell from the working list; false with the module's error.
bool Expand_Cell(const SpaceGroup_Record& group, const Atom_List_Record& working,
                 const Bv_Config_List_Record& config, Atom_List_Record& cell_atoms) {
    Scoped_Restore keep(Atoms_Error_State);
    // The flag is cleared first, so that an error left by earlier work is not taken for a failure
    // of this expansion; the message is then handed on to the bond-valence module.
    Clear_Atoms_Error();
    Expand_Atoms_To_Cell(group, working, cell_atoms, true);
    if (Atoms_Error) {
        Set_BondValence_Error(Atoms_Error_Text);
        return false;
    }
    // The indices are tested once more on the expanded list, since the builders use those of the
    // cell atoms, not those of the configuration, as subscripts.
    return bvd::Species_Indices_Valid(cell_atoms.Atoms, cell_atoms.Atom_Count, config.N_Species);
}

// The text map on a free unit, replacing a file of that name; -1 with the module's error.
int Open_Text_Map(std::string_view stem) {
    return bvd::Open_Output_File(std::string(Trimmed(stem)) + ".map");
}

// Closes the text map; a failed write leaves the module's error.
void Close_Text_Map(int unit, std::string_view stem) {
    if (rt::Flush_Unit(unit) != rt::IO_OK || rt::Close_Unit(unit) != rt::IO_OK)
        Set_BondValence_Error("Error writing the file: " + std::string(Trimmed(stem)) + ".map");
}

// The grid file; a file that could not be written is reported in the module's error.
void Save_Map_Grid(const Array<float, 3>& map, const Cell_Type& cell, std::string_view title,
                   const std::string& file_stem) {
    // The export module's error state is used in the same way as the atoms' one in Expand_Cell:
    // cleared before the call, and its text copied into this module's error.
    Scoped_Restore keep(Export_Error_State);
    Export_Error_State.Clear();
    Save_Grid_File(map, cell, title, file_stem, "P");
    if (Export_Error) Set_BondValence_Error(Export_Error_Text);
}

void Write_Map_Head(int unit, std::string_view title, std::string_view species_line,
                    const Cell_Type& cell, const SpaceGroup_Record& group, float cutoff) {
    rt::Write_Line(unit, title);
    rt::Write_Line(unit, species_line);
    rt::Write_Formatted_Whole(unit, "(a,3f12.4,3x,3f8.3)", "CELL ", cell.Lengths, cell.Angles);
    rt::Write_Line(unit, "SPGR  " + std::string(Trimmed(group.HM_Symbol)));
    rt::Write_Formatted_Whole(unit, "(a,f10.4,a)", " => Global distance cutoff:", cutoff,
                              " angstroms");
}

std::string_view Reference_Text(int ref) {
    // References are numbered from 0, so 0 is the first entry and not a missing one.
    if (ref < 0 || ref >= Bv_Num_References) return "Unknown";
    return Trimmed(Bv_Reference_List[static_cast<std::size_t>(ref)]);
}

void Write_Radius_Lines(int unit, const Bv_Config_List_Record& config, int i, int j) {
    rt::Write_Formatted_Whole(
        unit, "(2(a,a,a,f6.3,a),/)", "   Cation (Eff. radius): ", Padded(config.Species(i), 4), "(",
        config.Radius(i), ")   ", "   Anion  (Eff. radius): ", Padded(config.Species(j), 4), "(",
        config.Radius(j), ")");
}

// The volume of a cell with unit edges and these angles; multiplied by the three lengths it gives
// the cell volume. Right angles give 1, and a gamma of 120 degrees with two right angles gives
// sqrt(1 - 0.25) = 0.866. The absolute value keeps rounding in a nearly flat cell from putting a
// negative number under the root.
float Cell_Volume_Factor(const Cell_Type& cell) {
    constexpr float rad = 0.017453292519943295f;
    const float ca = std::cos(cell.Angles(1) * rad), cb = std::cos(cell.Angles(2) * rad),
                cg = std::cos(cell.Angles(3) * rad);
    return std::sqrt(std::fabs(1.0f - ca * ca - cb * cb - cg * cg + 2.0f * ca * cb * cg));
}

float Points_Volume(long long count, const Grid& g, const Cell_Type& cell) {
    return static_cast<float>(count) * (cell.Lengths(1) / static_cast<float>(g.nx)) *
           (cell.Lengths(2) / static_cast<float>(g.ny)) *
           (cell.Lengths(3) / static_cast<float>(g.nz)) * Cell_Volume_Factor(cell);
}

void Write_Volume_Block(int unit, float delta, std::string_view delta_unit, float volume,
                        const Cell_Type& cell) {
    rt::Write_Formatted_Whole(unit, "(/,a,f10.4,a)",
                              "Value of delta for volumen calculation:", delta, delta_unit);
    rt::Write_Formatted_Whole(unit, "(a,f10.4,a)",
                              "Available volume for ion mobility in the unit cell:", volume,
                              " angstroms^3");
    rt::Write_Formatted_Whole(
        unit, "(a,f10.4,a)",
        "Volume  fraction for ion mobility in the unit cell:", 100.0f * volume / cell.Volume, "%");
}

void Write_Grid_Head(int unit, const Grid& g) {
    rt::Write_Line(unit, "! Grid values: ndimx,ndimy,ndimz [0,ndimx-1] [0,ndimy-1] [0,ndimz-1]  ");
    rt::Write_Formatted_Whole(unit, "(a,9i6)", "GRID ", g.nx, g.ny, g.nz, 0, g.nx - 1, 0, g.ny - 1,
                              0, g.nz - 1);
}

void Write_Density_Map(int unit, const Grid& g, const Array<float, 3>& map) {
    Write_Grid_Head(unit, g);
    rt::Write_Line(unit, "DENSITY_MAP");
    // The whole array goes out in storage order, ten values to a line, so x varies fastest; this
    // has to agree with the ranges of the GRID line.
    rt::Write_Formatted(unit, "(10e14.5)", map);
}

// The valence of the test ion: the number after the sign of its key.
bool Test_Ion_Valence(const Test_Ion& ion, float& valence) {
    // The sign is dropped on purpose of the comparison that follows: bond valences add up to a
    // positive sum for anions too. "LI+1" has its sign at 2 and reads one character, giving 1;
    // "O-2" has it at 1 and reads two, giving 2.
    std::size_t k = ion.key.find('+');
    if (k == std::string::npos) k = ion.key.find('-');
    valence = 0.0f;
    if (k != std::string::npos &&
        rt::Read_List(std::string_view(ion.key).substr(k + 1, 3 - std::min<std::size_t>(k, 3)),
                      valence) == rt::IO_OK)
        return true;
    Set_BondValence_Error("The point atom " + ion.key + " has no valence in its species key");
    return false;
}

// Visits every pair of a grid point and an image of a cell atom within the cut-off. For each
// atom image and grid row (j, k) that the sphere of the cut-off crosses, `row` receives the
// atom's number, the linear index of point (0, j, k), the first and last i and the Cartesian
// vector from the image to point (0, j, k) with the step along a; it tests each point itself.
// Images come from the lattice translations whose planes lie within the cut-off of the cell,
// so an oblique cell loses none.
template <class Row>
void Sweep_Images(const Atom_List_Record& cell_atoms, const Cell_Type& cell, const Grid& g,
                  float cutoff, Row&& row) {
    const Mat3& m = cell.Cr_Orth_cel;
    // The cutoff in fractional units of each axis. The reciprocal length is the inverse spacing of
    // the lattice planes, so this is how far a sphere reaches across them in an oblique cell too.
    // For a right-angled axis of 10 angstroms and a cutoff of 8 it is 0.8.
    const double h[3] = {double(cutoff) * cell.Rec_Lengths(1), double(cutoff) * cell.Rec_Lengths(2),
                         double(cutoff) * cell.Rec_Lengths(3)};
    // The rows are cut with a slightly larger radius, so rounding cannot drop a point that lies
    // right on the cutoff. The few points too many are removed by the exact test the row function
    // makes.
    const double rc = double(cutoff) * (1.0 + 1.0e-5) + 1.0e-5;
    // The Cartesian step from one point of a row to the next: the first column of the matrix
    // divided by nx.
    const double u[3] = {double(m(1, 1)) / g.nx, double(m(2, 1)) / g.nx, double(m(3, 1)) / g.nx};
    const double uu = u[0] * u[0] + u[1] * u[1] + u[2] * u[2];
    const int n_grid[3] = {g.nx, g.ny, g.nz};
    for (int n = 1; n <= cell_atoms.Atom_Count; ++n) {
        const Vec3& x = cell_atoms.Atoms(n).Position;
        int t_lo[3], t_hi[3];
        for (int a = 0; a < 3; ++a) {
            // The translations that bring the atom within h of the cell. For x = 0.3 and h = 0.8
            // they run from ceil(-1.1) = -1 to floor(1.5) = 1, giving images at -0.7, 0.3 and 1.3.
            t_lo[a] = static_cast<int>(std::ceil(-double(x(a + 1)) - h[a]));
            t_hi[a] = static_cast<int>(std::floor(1.0 - double(x(a + 1)) + h[a]));
        }
        for (int tc = t_lo[2]; tc <= t_hi[2]; ++tc)
            for (int tb = t_lo[1]; tb <= t_hi[1]; ++tb)
                for (int ta = t_lo[0]; ta <= t_hi[0]; ++ta) {
                    const double xi[3] = {x(1) + double(ta), x(2) + double(tb), x(3) + double(tc)};
                    int lo[3], hi[3];
                    // Only b and c are bounded by planes here; the range along a is solved exactly
                    // for each row below. An image at 1.3 with h = 0.8 on 20 divisions covers 10
                    // to 42, clipped to 10 to 19. An image is not wrapped back, since its
                    // neighbours are visited as translations of their own.
                    for (int a = 1; a < 3; ++a) {
                        lo[a] =
                            std::max(0, static_cast<int>(std::ceil((xi[a] - h[a]) * n_grid[a])));
                        hi[a] = std::min(n_grid[a] - 1,
                                         static_cast<int>(std::floor((xi[a] + h[a]) * n_grid[a])));
                    }
                    for (int k = lo[2]; k <= hi[2]; ++k)
                        for (int j = lo[1]; j <= hi[1]; ++j) {
                            const double f[3] = {-xi[0], double(j) / g.ny - xi[1],
                                                 double(k) / g.nz - xi[2]};
                            double w[3];
                            for (int r = 0; r < 3; ++r)
                                w[r] = m(r + 1, 1) * f[0] + m(r + 1, 2) * f[1] + m(r + 1, 3) * f[2];
                            // Point i of the row lies at w + i u, so being inside the sphere means
                            // uu i^2 + 2 b i + c <= 0, and the roots (-b -+ root) / uu are the
                            // ends of the range. With u = 0.5 and w = -3 along one axis and a
                            // radius of 2: b = -1.5, uu = 0.25, c = 5, the root is 1, and i runs
                            // from 2 to 10.
                            const double b = u[0] * w[0] + u[1] * w[1] + u[2] * w[2];
                            const double c = w[0] * w[0] + w[1] * w[1] + w[2] * w[2] - rc * rc;
                            const double disc = b * b - uu * c;
                            // A negative discriminant means that the line of the row passes the
                            // sphere by.
                            if (disc < 0.0) continue;
                            const double root = std::sqrt(disc);
                            const int i0 =
                                std::max(0, static_cast<int>(std::ceil((-b - root) / uu)));
                            const int i1 =
                                std::min(g.nx - 1, static_cast<int>(std::floor((-b + root) / uu)));
                            // The line may cross the sphere outside the cell, or between two grid
                            // points; the clipped range is then empty.
                            if (i0 > i1) continue;
                            row(n, g.Index(0, j, k), i0, i1,
                                Vec3{{float(w[0]), float(w[1]), float(w[2])}},
                                Vec3{{float(u[0]), float(u[1]), float(u[2])}});
                        }
                }
    }
}

// The distance of point i of a row from the image, or a negative value beyond the cut-off.
inline float Row_Distance(const Vec3& w, const Vec3& u, int i, float cutoff2) {
    const float fi = static_cast<float>(i);
    const float x = w(1) + fi * u(1), y = w(2) + fi * u(2), z = w(3) + fi * u(3);
    const float d2 = x * x + y * y + z * z;
    // The squares are compared first, so a root is taken just for points that count. Zero distance
    // comes back as the floor value, which leaves negative numbers free to mean "outside".
    if (d2 > cutoff2) return -1.0f;
    return std::max(std::sqrt(d2), Smallest_Distance);
}

// The 18th power in five multiplications, as x^16 times x^2, in place of a call to pow for each
// repelling pair.
float Power_18(float x) {
    const float x2 = x * x, x4 = x2 * x2, x8 = x4 * x4;
    return x8 * x8 * x2;
}

// erfc(x) for x >= 0 by the Chebyshev fit of Numerical Recipes (fractional error below
// 1.2e-7, as single precision holds) on the library's exponential, for one value or lanes: the
// landscape takes one per Coulomb term.
template <class F>
[[gnu::always_inline]] inline F Erfc_Positive(F x) {
    const F t = 1.0f / (1.0f + 0.5f * x);
    const F p =
        -1.26551223f +
        t * (1.00002368f +
             t * (0.37409196f +
                  t * (0.09678418f +
                       t * (-0.18628806f +
                            t * (0.27886807f + t * (-1.13520398f +
                                                    t * (1.48851587f + t * (-0.82215223f +
                                                                            t * 0.17087277f))))))));
    // The exponent of the fit is p - x^2, passed with its sign turned because exp_minus negates
    // its argument. At x = 0, t is 1 and the coefficients of p add up to nearly 0, so the result
    // is 1 as it should be.
    return t * lanes::exp_minus(x * x - p);
}

// The square root of four lanes, by one instruction where SSE is there and lane by lane elsewhere.
[[gnu::always_inline]] inline lanes::Float4 Sqrt_Lanes(lanes::Float4 x) {
#if defined(__SSE__)
    return {_mm_sqrt_ps(x.v)};
#else
    for (int l = 0; l < 4; ++l) x[l] = std::sqrt(x[l]);
    return x;
#endif
}

// The constants of one cell atom in the energy landscape: a screened Coulomb repulsion
// (factor with the Coulomb constant, screening length, shift at the cut-off) or a Morse
// attraction (depth times occupancy, Rmin, alpha).
struct Energy_Source {
    // Chooses the term: when true, f, rho and shift are used; otherwise well, rmin and alpha. The
    // other group is filled in but not read.
    bool like;
    float f, rho, shift, well, rmin, alpha;
};

// The terms of one row of points i0..i1 four at a time: energies added in double precision,
// contributions counted, points beyond the cut-off left alone.
void Add_Energy_Row(const Energy_Source& src, double* energy, int* count, int i0, int i1,
                    const Vec3& w, const Vec3& u, float cutoff2) {
    using lanes::Float4;
    alignas(16) float term[4];
    alignas(16) std::int32_t inside[4];
    const Float4 step = lanes::convert<Float4>(lanes::load_ints<lanes::Int4>(lanes::Lane_Index));
    const Float4 smallest = lanes::splat_lanes<Float4>(Smallest_Distance);
    for (int i = i0; i <= i1; i += 4) {
        const Float4 fi = step + static_cast<float>(i);
        const Float4 x = w(1) + fi * u(1), y = w(2) + fi * u(2), z = w(3) + fi * u(3);
        const Float4 d2 = x * x + y * y + z * z;
        // The last group of four may reach past i1. For a row from 2 to 10 the groups start at 2,
        // 6 and 10, and in the third just one lane is kept. Without this mask the others would add
        // to points of the next row, or write past the end of the arrays.
        const lanes::Int4 in = (d2 <= cutoff2) & lanes::lanes_below<Float4>(i1 - i + 1);
        const Float4 root = Sqrt_Lanes(d2);
        // The same floor as in Row_Distance, needed here because all four lanes are computed,
        // whether they count or not.
        const Float4 d = lanes::select(root < smallest, smallest, root);
        Float4 t;
        if (src.like) {
            // Subtracting the shift, which is this same expression taken at the cutoff, brings the
            // repulsion to zero there, so the energy has no step where an atom drops out of range.
            t = src.f * (Erfc_Positive(d * (1.0f / src.rho)) / d - src.shift);
        } else {
            // The Morse curve is measured from separated ions: at d = rmin the exponential is 1, e
            // is 0 and the term is -well, its lowest value; far away e tends to -1 and the term to
            // 0.
            const Float4 e = lanes::exp_minus(src.alpha * (d - src.rmin)) - 1.0f;
            t = src.well * (e * e - 1.0f);
        }
        lanes::store_lanes(term, t);
        std::memcpy(inside, &in.v, sizeof inside);
        // Lanes outside the range or the cutoff hold numbers that mean nothing here, so they are
        // neither added nor counted.
        for (int l = 0; l < 4; ++l)
            if (inside[l]) {
                energy[i + l] += term[l];
                ++count[i + l];
            }
    }
}

}  // namespace

// Without delta the map holds the valence sum at each point, and the text file also lists
// favourable positions. With delta just the points whose sum is within delta of the ion's valence
// and which are clear of repelling ions keep their sum, the rest being 0; the volume of the kept
// points is returned if volume is given. An early return on an error leaves volume unset.
void Build_Bvs_Map(const Bv_Config_List_Record& config, const SpaceGroup_Record& group,
                   const Cell_Type& cell, std::string_view stem, int ndimx, int ndimy, int ndimz,
                   std::string_view test_ion, float cutoff, std::optional<float> delta,
                   float* volume) {
    const Grid g{ndimx, ndimy, ndimz};
    if (!Map_Arguments_Valid(config, g, cutoff) || !bvd::Bvs_Pairs_Set_For(config)) return;
    Atom_List_Record working, cell_atoms;
    Test_Ion ion;
    if (!Find_Test_Ion(config, test_ion, working, ion)) return;
    if (!Expand_Cell(group, working, config, cell_atoms)) return;
    float valence = 0.0f;
    if (!Test_Ion_Valence(ion, valence)) return;
    const int t = ion.species;
    for (int n = 1; n <= cell_atoms.Atom_Count; ++n) {
        const Atom_Record& atom = cell_atoms.Atoms(n);
        const int s = atom.Indices(1);
        // B0 divides the exponent below, so an attracting pair with a D0 but no B0 is refused. A
        // pair with a D0 of 0 counts as having no parameters and passes. These checks come before
        // the text file is opened, so a refused request does not replace an existing map.
        if (bvd::Charge_Sign(atom.Charge) != ion.sign && Bvs_Pair_D0(t, s) != 0.0f &&
            Bvs_Pair_B(t, s) == 0.0f) {
            Set_BondValence_Error(" B0 is zero for the pair " + ion.key + "-" + config.Species(s) +
                                  ": no bond valence can be calculated");
            return;
        }
    }
    const int unit = Open_Text_Map(stem);
    if (unit < 0) return;

    // Per cell atom: whether it repels the test ion, and its constants.
    struct Source {
        bool like;
        float occ, d0, b0, contact;
    };
    std::vector<Source> sources;
    for (int n = 1; n <= cell_atoms.Atom_Count; ++n) {
        const Atom_Record& atom = cell_atoms.Atoms(n);
        const int s = atom.Indices(1);
        const bool like = bvd::Charge_Sign(atom.Charge) == ion.sign;
        // A pair without parameters adds nothing: its d0 of 0 marks it.
        const bool none = !like && Bvs_Pair_D0(t, s) == 0.0f;
        // For a pair without parameters the occupancy 0 cancels the term and the B0 of 1 keeps the
        // division valid, so the inner loop needs no extra test. The contact distance is slightly
        // less than the sum of the radii.
        sources.push_back({like, none ? 0.0f : atom.Free_Values(1), Bvs_Pair_D0(t, s),
                           none ? 1.0f : Bvs_Pair_B(t, s),
                           0.99f * (ion.radius + config.Radius(s))});
    }
    std::vector<double> sum(g.Points(), 0.0), repulsion(g.Points(), 0.0);
    const float cutoff2 = cutoff * cutoff;
    Sweep_Images(cell_atoms, cell, g, cutoff,
                 [&](int n, std::size_t base, int i0, int i1, const Vec3& w, const Vec3& u) {
                     const Source& src = sources[static_cast<std::size_t>(n - 1)];
                     for (int i = i0; i <= i1; ++i) {
                         const float d = Row_Distance(w, u, i, cutoff2);
                         if (d < 0.0f) continue;
                         // Ions of the same sign add (contact / d)^18, unweighted by occupancy,
                         // which rises steeply once they come close. Those of opposite sign add
                         // their bond valence, weighted by the occupancy.
                         if (src.like)
                             repulsion[base + i] += Power_18(src.contact / d);
                         else
                             sum[base + i] += src.occ * std::exp((src.d0 - d) / src.b0);
                     }
                 });

    // The favourable positions and the accepted points, in the grid's order.
    Array<float, 3> map(g.nx, g.ny, g.nz);
    // With delta the refused points are skipped without being written, so the zeros have to be
    // there beforehand.
    map.fill(0.0f);
    struct Position {
        Vec3 x;
        float sum;
    };
    std::vector<Position> positions;
    std::vector<float> deviations;
    long long accepted = 0;
    for (int k = 0; k < g.nz; ++k)
        for (int j = 0; j < g.ny; ++j)
            for (int i = 0; i < g.nx; ++i) {
                const Vec3 p = g.Point(i, j, k);
                const float s = static_cast<float>(sum[g.Index(i, j, k)]);
                const float dev = std::fabs(s - valence);
                if (delta) {
                    // The limit of 0.01 on the repulsion means that a single like ion must be at
                    // least about 1.29 contact distances away, since (1 / 1.29)^18 is close to
                    // 0.01.
                    if (dev <= *delta && repulsion[g.Index(i, j, k)] <= 0.01) {
                        map(i + 1, j + 1, k + 1) = s;
                        ++accepted;
                    }
                    continue;
                }
                // A point is a candidate position when its sum is within 0.15 of the valence; the
                // list holds at most nx positions.
                if (dev < 0.15f && static_cast<int>(positions.size()) < g.nx) {
                    std::size_t near = positions.size();
                    // Neighbouring grid points around one site would all qualify, so points closer
                    // than 0.8 angstroms to a listed position compete with it and the better one
                    // stays. For a valence of 1, a new sum of 0.95 replaces a listed 1.10, as 0.05
                    // is less than 0.10.
                    for (std::size_t m = 0; m < positions.size(); ++m)
                        if (Calc_Frac_Distance(p, positions[m].x, cell) < 0.8f) {
                            near = m;
                            break;
                        }
                    if (near == positions.size()) {
                        positions.push_back({p, s});
                        deviations.push_back(dev);
                    } else if (std::fabs(valence - positions[near].sum) > dev) {
                        positions[near] = {p, s};
                        deviations[near] = dev;
                    }
                }
                map(i + 1, j + 1, k + 1) = s;
            }
    float found_volume = 0.0f;
    if (delta && volume) {
        found_volume = Points_Volume(accepted, g, cell);
        *volume = found_volume;
    }

    Write_Map_Head(unit, "BVS Map Calculations using valoria Program",
                   "BVS Map for species " + ion.key, cell, group, cutoff);
    rt::Write_Formatted_Whole(
        unit, "(/,a,/,a,/)",
        " Bond-Valence parameters (d0,B0) for Zachariasen formula:  s= exp{(d0-d)/B0}",
        "   (data read from internal table or provided by the user)");
    // Cations come first in the species list, so these two ranges visit each cation and anion pair
    // once.
    for (int i = 1; i <= config.N_Cations; ++i)
        for (int j = config.N_Cations + 1; j <= config.N_Species; ++j) {
            rt::Write_Formatted_Whole(
                unit, "(2(a,i3,a,a4),2(a,f6.3),a)", "   Type", i, ": ", config.Species(i),
                " with type", j, ": ", config.Species(j), " d0=", Bvs_Pair_D0(i, j),
                "    B0=", Bvs_Pair_B(i, j),
                "   => Reference: " + std::string(Reference_Text(Bv_Pair_Ref(i, j))));
            Write_Radius_Lines(unit, config, i, j);
        }
    rt::Write_Line(unit, "! List ot atoms  ");
    for (int n = 1; n <= config.Num_Atoms; ++n) {
        const Atom_Record& atom = config.Atom(n);
        rt::Write_Formatted_Whole(
            unit, "(a,t20,5f12.5)",
            "Atom " + std::string(Trimmed(atom.Label)) + "  " + Padded(atom.Scatt_Symbol, 4),
            atom.Position, atom.Biso, atom.Occ);
    }
    if (!delta) {
        // The positions were found in grid order; they are listed through an index array ordered
        // by their deviation from the valence. It starts as 1, 2, 3 and so on, which already
        // serves when there are fewer than two entries and no sort is made.
        Array<float, 1> keys(static_cast<int>(deviations.size()));
        Array<int, 1> order(static_cast<int>(deviations.size()));
        for (int m = 1; m <= keys.size(); ++m) {
            keys(m) = deviations[static_cast<std::size_t>(m - 1)];
            order(m) = m;
        }
        if (keys.size() > 1) {
            Scoped_Restore keep(Math_Error_State);
            SORT(keys, keys.size(), order);
        }
        rt::Write_Line(unit, "! List ot favourable positions for inserting the species " + ion.key);
        for (int m = 1; m <= order.size(); ++m) {
            const Position& pos = positions[static_cast<std::size_t>(order(m) - 1)];
            rt::Write_Formatted_Whole(unit, "(a,i4,a,3f10.5,a,f8.3)", "#", m, "  Position: (",
                                      pos.x, ")  Valence: ", pos.sum);
        }
    } else if (volume) {
        Write_Volume_Block(unit, *delta, " valence units", found_volume, cell);
    }
    Write_Density_Map(unit, g, map);
    Close_Text_Map(unit, stem);
    Save_Map_Grid(map, cell, "Bond Valence Map", std::string(Trimmed(stem)) + "_bvs");
}

// The energy is the sum of repulsive terms from ions of the test ion's sign and attractive ones
// from the others. The argument text_map has three states: absent writes no text file, true writes
// the map as a density block, and false writes one line per point with its coordinates, energy and
// number of terms. The grid file is written in each case. The results about the minimum are
// returned when delta and the three pointers are all given.
void Build_Bvel_Map(const Bv_Config_List_Record& config, const SpaceGroup_Record& group,
                    const Cell_Type& cell, std::string_view stem, int ndimx, int ndimy, int ndimz,
                    std::string_view test_ion, float cutoff, std::optional<float> delta,
                    float* volume, float* min_energy, int* point_count,
                    std::optional<bool> text_map) {
    const Grid g{ndimx, ndimy, ndimz};
    if (!Map_Arguments_Valid(config, g, cutoff) || !bvd::Bvel_Pairs_Set_For(config)) return;
    Atom_List_Record working, cell_atoms;
    Test_Ion ion;
    if (!Ion_Properties_Table.allocated()) Load_Ion_Properties_Table();
    // Principal quantum numbers by species index; element 0 is unused because species count from
    // 1. A species without a row in the ion table keeps 0, which is refused further down if a
    // Coulomb term needs it.
    std::vector<float> pqn(static_cast<std::size_t>(config.N_Species) + 1, 0.0f);
    for (int s = 1; s <= config.N_Species; ++s) {
        const int row = Find_Ion_Property_Row(Upper_Case(config.Species(s)));
        if (row > 0)
            pqn[static_cast<std::size_t>(s)] =
                static_cast<float>(Ion_Properties_Table(row).Principal_Quantum_Number);
    }
    if (!Find_Test_Ion(config, test_ion, working, ion)) return;
    if (!Expand_Cell(group, working, config, cell_atoms)) return;
    const int t = ion.species;
    const float pt = pqn[static_cast<std::size_t>(t)];

    constexpr float coulomb = 14.399645f;
    std::vector<Energy_Source> sources;
    for (int n = 1; n <= cell_atoms.Atom_Count; ++n) {
        const Atom_Record& atom = cell_atoms.Atoms(n);
        const int s = atom.Indices(1);
        const bool like = bvd::Charge_Sign(atom.Charge) == ion.sign;
        const float ps = pqn[static_cast<std::size_t>(s)];
        // The Coulomb factor divides by the root of this product, so both numbers must be known.
        // Attracting atoms use the Morse parameters alone and may lack one. The message names the
        // atom's species if the test ion's own number is present, otherwise the test ion.
        if (like && !(pt * ps > 0.0f)) {
            Set_BondValence_Error(" Principal quantum number not found for species: " +
                                  (pt > 0.0f ? config.Species(s) : ion.key) +
                                  ": no Coulomb term can be calculated");
            return;
        }
        const float w = atom.Free_Values(1);
        const float rho = 0.74f * (ion.radius + config.Radius(s));
        // Charges of equal sign give a positive product, hence a repulsion: 1 and 3 with quantum
        // numbers 2 and 4 and full occupancy give 14.399645 x 3 / sqrt(8) = 15.27. The occupancy
        // is already contained in both the factor and the well depth, so the row function does not
        // weight again.
        sources.push_back(
            {like, like ? coulomb * ion.charge * atom.Charge * w / std::sqrt(pt * ps) : 0.0f, rho,
             Erfc_Positive(cutoff / rho) / cutoff, Bvel_Pair_D0(t, s) * w, Bvel_Pair_Rmin(t, s),
             Bvel_Pair_Alpha(t, s)});
    }
    // Unit 0 stands for no text file, so that a negative number is left to mean a failed opening,
    // and later code asks for unit > 0 before giving the file up.
    const int unit = text_map ? Open_Text_Map(stem) : 0;
    if (unit < 0) return;

    std::vector<double> energy(g.Points(), 0.0);
    std::vector<int> contributions(g.Points(), 0);
    const float cutoff2 = cutoff * cutoff;
    Sweep_Images(cell_atoms, cell, g, cutoff,
                 [&](int n, std::size_t base, int i0, int i1, const Vec3& w, const Vec3& u) {
                     // Both arrays are passed from the first point of the row, so the row function
                     // can address them by i alone.
                     Add_Energy_Row(sources[static_cast<std::size_t>(n - 1)], energy.data() + base,
                                    contributions.data() + base, i0, i1, w, u, cutoff2);
                 });
    Array<float, 3> map(g.nx, g.ny, g.nz);
    // The two arrays are copied element by element without coordinates, which relies on the map
    // being stored with its first index fastest, like Grid::Index.
    for (std::size_t p = 0; p < g.Points(); ++p) map.data()[p] = static_cast<float>(energy[p]);
    // Extreme parameters can overflow the exponential, or a sum can exceed the range of float.
    // This is tested after the narrowing, and before the minimum, the count and the files are made
    // from the map; a text file already open is given up.
    for (const float e : map)
        if (!std::isfinite(e)) {
            if (unit > 0) rt::Abandon_Unit(unit);
            Set_BondValence_Error(std::string(Bvel_Energy_Not_Finite_Text));
            return;
        }

    // These four arguments work as a set: if one is missing, none of the results is calculated,
    // returned or printed.
    const bool results = delta && volume && min_energy && point_count;
    float emin = 0.0f, found_volume = 0.0f;
    int count = 0;
    if (results) {
        emin = *std::min_element(map.begin(), map.end());
        for (float e : map)
            if (e <= emin + *delta) ++count;
        found_volume = Points_Volume(count, g, cell);
        *min_energy = emin;
        *point_count = count;
        *volume = found_volume;
    }

    if (text_map) {
        Write_Map_Head(unit, "BVEL Map Calculations using valoria Program",
                       "BVEL Map for species " + ion.key, cell, group, cutoff);
        rt::Write_Line(unit,
                       " Bond-Valence Energy parameters (D0,Rmin,alpha) for Morse Potential:  "
                       "D0*[{exp(alpha(dmin-d))-1}^2-1]");
        rt::Write_Line(unit, "   (data read from internal table or provided by the user)");
        rt::Write_Line(unit, "");
        for (int i = 1; i <= config.N_Cations; ++i)
            for (int j = config.N_Cations + 1; j <= config.N_Species; ++j) {
                rt::Write_Formatted_Whole(
                    unit, "(2(a,i3,a,a4),/,3(a,f9.5),/,3(a,f9.5),a)", "   Type", i, ": ",
                    config.Species(i), " with type", j, ": ", config.Species(j),
                    "    D0  =", Bvel_Pair_D0(i, j), "       Rmin =", Bvel_Pair_Rmin(i, j),
                    "  Alpha =", Bvel_Pair_Alpha(i, j), "  Av. Coord.=", Bvel_Pair_Nc(i, j),
                    "    R0  =", Bvel_Pair_R0(i, j), "   R-cutoff =", Bvel_Pair_R_Cutoff(i, j),
                    "   => Reference: " + std::string(Reference_Text(Bv_Pair_Ref(i, j))));
                Write_Radius_Lines(unit, config, i, j);
            }
        rt::Write_Formatted_Whole(unit, "(a,i3,a)", "   Principal Quantum Number (test ion): ",
                                  static_cast<int>(std::lround(pt)),
                                  " for species: " + std::string(Trimmed(test_ion)));
        for (int s = 1; s <= config.N_Species; ++s)
            rt::Write_Formatted_Whole(
                unit, "(a,i3,a)", "   Principal Quantum Number: ",
                static_cast<int>(std::lround(pqn[static_cast<std::size_t>(s)])),
                " for species: " + Padded(config.Species(s), 4));
        rt::Write_Line(unit, " List of atoms  ");
        rt::Write_Line(unit,
                       "      Label  Species       X           Y           Z         Biso  "
                       "   OccFactor    Occupancy ");
        for (int n = 1; n <= working.Atom_Count; ++n) {
            const Atom_Record& atom = working.Atoms(n);
            // The atoms of the test ion's species are still in the working list but took no part
            // in the energy, so they are not printed.
            if (!atom.Active) continue;
            const std::string label(Trimmed(atom.Label));
            const std::string symbol = " " + Padded(atom.Scatt_Symbol, 4);
            rt::Write_Formatted_Whole(unit, "(a5,2a6,t20,6f12.5)", "Atom ",
                                      rt::Sized_Text(label, static_cast<int>(label.size())),
                                      rt::Sized_Text(symbol, static_cast<int>(symbol.size())),
                                      atom.Position, atom.Biso, atom.Occ, atom.Free_Values(1));
        }
        rt::Write_Formatted_Whole(unit, "(/,a)", " Expanded List of atoms  ");
        rt::Write_Line(unit,
                       "    #      Label  Species     X           Y           Z         Biso "
                       "    OccFactor    Occupancy ");
        for (int n = 1; n <= cell_atoms.Atom_Count; ++n) {
            const Atom_Record& atom = cell_atoms.Atoms(n);
            const std::string label(Trimmed(atom.Label));
            const std::string symbol = " " + Padded(atom.Scatt_Symbol, 4);
            rt::Write_Formatted_Whole(unit, "(i5,3a6,t23,6f12.5)", n, " Atom ",
                                      rt::Sized_Text(label, static_cast<int>(label.size())),
                                      rt::Sized_Text(symbol, static_cast<int>(symbol.size())),
                                      atom.Position, atom.Biso, atom.Occ, atom.Free_Values(1));
        }
        // The energies follow from the parameters and the structure, with no bound a reader
        // could hold them to: one too wide for its field is written whole.
        if (results) {
            Write_Volume_Block(unit, *delta, " eV", found_volume, cell);
            rt::Write_Formatted_Whole(
                unit, "(a,f10.4,a,i8)", "Minum Energy (in eV):", emin,
                "  Number of pixels with Emin < Energy < Emin+Delta: ", count);
        }
        // Inside this branch the argument is known to be present, and its value now chooses
        // between the two layouts.
        if (*text_map) {
            Write_Density_Map(unit, g, map);
        } else {
            Write_Grid_Head(unit, g);
            rt::Write_Line(unit, "    X         Y         Z        Energy(eV)   #Contr.Terms");
            const auto [low, high] = std::minmax_element(map.begin(), map.end());
            // The energies at the ends of the map decide whether every point keeps the columns:
            // one that fills its field would run into the coordinate before it.
            const bool fit = rt::Fields_Part("(f10.5,f14.6)", 0.0f, *low) &&
                             rt::Fields_Part("(f10.5,f14.6)", 0.0f, *high);
            for (int k = 0; k < g.nz; ++k)
                for (int j = 0; j < g.ny; ++j)
                    for (int i = 0; i < g.nx; ++i)
                        if (fit)
                            rt::Write_Formatted(unit, "(3f10.5,f14.6,i12)", g.Point(i, j, k),
                                                map(i + 1, j + 1, k + 1),
                                                contributions[g.Index(i, j, k)]);
                        else
                            rt::Write_Formatted_Whole(unit, "(3f10.5,f14.6,i12)", g.Point(i, j, k),
                                                      map(i + 1, j + 1, k + 1),
                                                      contributions[g.Index(i, j, k)]);
        }
        Close_Text_Map(unit, stem);
    }
    // Reached whether or not a text map was asked for; the suffix keeps this grid file apart from
    // the one Build_Bvs_Map writes for the same stem.
    Save_Map_Grid(map, cell, "Bond Valence Energy Landscape", std::string(Trimmed(stem)) + "_bvel");
}

}  // namespace quarnel
