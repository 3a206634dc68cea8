// The two VDIST sections of the listing: the distribution of bond distances per pair of
// chemical species, and the distortion of every coordination polyhedron between ions of
// opposite charge. Both read the coordination arrays of the run's distance calculation.
#include <algorithm>
#include <cmath>

#include "geometry/geometry_coordination.h"
#include "geometry/geometry_core.h"
#include "numerics/algebra3d.h"
#include "numerics/algebra3d_polyhedra.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"
#include "numerics/strings_format.h"
#include "symmetry/symmetry_algebra.h"
#include "valoria.h"

namespace valoria {

namespace rt = quarnel::runtime;
using quarnel::Vec3;

namespace {

// Bounds the pair table of Print_Bond_Distributions to 20 x 20 entries.
constexpr int Max_Species = 20;
// The limit holds for one ordered pair of species at a time, since the list of distances starts
// empty for each pair.
constexpr std::size_t Max_Distances = 8000;
// Sets the columns of the vertex list and is also the largest n that Ideal_Volume_Factor has an
// entry for; raise them together.
constexpr int Max_Vertices = 12;

using quarnel::Padded;

// Writes `text` into `line` from the 1-based column, over what stands there.
void Put_At(std::string& line, std::size_t column, std::string_view text) {
    const std::size_t at = column - 1;
    // The line grows with blanks first, so a column beyond its end is allowed: two characters put
    // at column 10 of a 5-character line leave columns 6 to 9 blank and make it 11 long.
    if (line.size() < at + text.size()) line.resize(at + text.size(), ' ');
    line.replace(at, text.size(), text);
}

// Matrix times column vector with 1-based indices. The distortion section uses it with Cr_Orth_cel
// to go from fractional to Cartesian coordinates and with Orth_Cr_cel to come back.
Vec3 Times(const quarnel::Mat3& m, const Vec3& v) {
    Vec3 r{};
    for (int i = 1; i <= 3; ++i) r(i) = m(i, 1) * v(1) + m(i, 2) * v(2) + m(i, 3) * v(3);
    return r;
}

std::string Vector_Text(const Vec3& v, std::string_view format) {
    return rt::Format_Text_Whole(format, v(1), v(2), v(3));
}

// The ideal volume over dav^3 of a regular polyhedron of n vertices; 0 where none is known.
float Ideal_Volume_Factor(int n) {
    // Entry n - 4 belongs to n vertices: n = 6 reads f[2] = 4/3, the volume of an octahedron whose
    // vertices lie at distance 1 from its centre.
    static constexpr float f[] = {0.5132002f, 0.8660254f, 1.3333334f, 1.58509f, 1.81571f,
                                  2.0437f,    2.24f,      2.4f,       2.5362f};
    return n >= 4 && n <= 12 ? f[n - 4] : 0.0f;
}

}  // namespace

// Each distance is compared with the first of its group, not with its predecessor, so a slow drift
// cannot stretch a group: 2.0000, 2.0008, 2.0016 give (2, 2.0000) and (1, 2.0016). The input must
// be ascending, because a smaller distance gives a negative difference and would join whatever
// group is open.
std::vector<std::pair<int, float>> Group_Distances(const std::vector<float>& ascending) {
    std::vector<std::pair<int, float>> groups;
    for (float d : ascending) {
        if (!groups.empty() && d - groups.back().second <= 0.001f)
            ++groups.back().first;
        else
            groups.push_back({1, d});
    }
    return groups;
}

// Works in three passes: number the species in order of first appearance, mark which pairs of
// species occur as neighbours, then collect, sort and group the distances of each marked pair. An
// empty atom list prints nothing, not even the heading.
void Print_Bond_Distributions(const quarnel::Atom_List_Record& atoms, float dmax, int unit) {
    const int n = atoms.Atom_Count;
    if (n <= 0) return;
    auto put = [unit](std::string_view line) { rt::Write_Line(unit, line); };
    const std::string dashes = "  ---------------------------------------------";
    put("");
    put(dashes);
    put("  {--- BONDS DISTRIBUTIONS (UP TO " + rt::Format_Text_Whole("(f6.3)", dmax) + " ) ---}");
    put(dashes);
    std::vector<std::string> species;
    std::vector<int> species_of(static_cast<std::size_t>(n) + 1, 0);
    for (int i = 1; i <= n; ++i) {
        // Trimming and capitals make spellings such as "Na" and "NA" one species.
        const std::string symbol =
            quarnel::Upper_Case(quarnel::Trimmed_Both(atoms.Atoms(i).Chem_Symbol));
        auto it = std::find(species.begin(), species.end(), symbol);
        if (it == species.end()) {
            // Tested before the insertion, so 20 species are accepted and the 21st ends the
            // section with only the message below its heading.
            if (static_cast<int>(species.size()) == Max_Species) {
                put("");
                put("Overflow the number of different species the program can use");
                return;
            }
            species.push_back(symbol);
            // push_back may move the storage and invalidate the iterator, so it is taken again
            // before the index is computed from it.
            it = species.end() - 1;
        }
        species_of[static_cast<std::size_t>(i)] = static_cast<int>(it - species.begin());
    }
    const quarnel::Coordination_Record& c = quarnel::Coordination_Arrays;
    // The atom list and the coordination arrays carry their own counts; the smaller one keeps the
    // centre index valid in both.
    const int counted = std::min(n, c.Atom_Count);
    const std::size_t ns = species.size();
    std::vector<int> count(ns * ns, 0);
    for (int i = 1; i <= counted; ++i)
        for (int k = 1; k <= c.Neighbour_Count(i); ++k) {
            const std::size_t a = static_cast<std::size_t>(species_of[std::size_t(i)]);
            const std::size_t b =
                static_cast<std::size_t>(species_of[std::size_t(c.Neighbour_Atom(k, i))]);
            // Both orders are marked, so a contact between like species adds 2 to its entry. The
            // table only tells whether a pair occurs; the printed number comes from the collected
            // distances.
            ++count[a * ns + b];
            ++count[b * ns + a];
        }
    for (std::size_t l = 0; l < ns; ++l)
        for (std::size_t m = 0; m < ns; ++m) {
            if (count[l * ns + m] == 0) continue;
            std::vector<float> distances;
            for (int i = 1; i <= counted; ++i) {
                // Only centres of species l contribute, so l - m and m - l are separate lists that
                // may differ in length: 4 O around one Si and 2 Si around one O give 4 and 2.
                if (species_of[std::size_t(i)] != int(l)) continue;
                for (int k = 1; k <= c.Neighbour_Count(i); ++k) {
                    if (species_of[std::size_t(c.Neighbour_Atom(k, i))] != int(m)) continue;
                    // Reaching the limit ends the whole section, so the pairs after this one are
                    // not listed either.
                    if (distances.size() == Max_Distances) {
                        put("Overflow the number of distances the program can handle: " +
                            rt::Format_Text_Whole("(i6)", int(Max_Distances)));
                        put("");
                        return;
                    }
                    distances.push_back(c.Neighbour_Distance(k, i));
                }
            }
            // Group_Distances relies on this order.
            std::sort(distances.begin(), distances.end());
            put("");
            put(" Bond type: " + Padded(species[l], 2) + " - " + Padded(species[m], 2) +
                "      Num: " + rt::Format_Text_Whole("(i4)", int(distances.size())));
            put("  Num. Bonds         Distance");
            for (const auto& [number, first] : Group_Distances(distances))
                put("   " + rt::Format_Text_Whole("(i3)", number) + std::string(12, ' ') +
                    rt::Format_Text_Whole("(f12.4)", first));
        }
}

// For each centre, the neighbours of opposite charge within the bond limit become the vertices of
// a polyhedron, whose volume, centroid and spread of distances give the distortion figures. The
// geometry is done in Cartesian coordinates, and centroid and barycentre are turned back to
// fractional ones for printing.
void Print_Polyhedra_Distortion(const quarnel::Bv_Config_List_Record& config,
                                const quarnel::SpaceGroup_Record& group,
                                const quarnel::Cell_Type& cell, int unit) {
    const int out = unit > 0 ? unit : Console_Unit;
    auto put = [out](std::string_view line) { rt::Write_Line(out, line); };
    const std::string dashes = "  -----------------------------------------------";
    put("");
    put(dashes);
    put("  ---- Distortion for Coordination Polyhedra ----");
    put(dashes);
    put(" ");
    const quarnel::Coordination_Record& c = quarnel::Coordination_Arrays;
    const int atoms = std::min(config.Num_Atoms, c.Atom_Count);
    const std::string fmt3 = "(3f10.4)";
    const std::string fmt8 = "(3f8.4)";
    // The tolerance is a percentage: 30 gives 1.3, so radii of 1.0 and 1.4 admit bonds up to 3.12.
    const float bond_factor = 1.0f + config.Tolerance / 100.0f;
    for (int i = 1; i <= atoms; ++i) {
        const int coordination = c.Neighbour_Count(i);
        if (coordination < 3) continue;
        const quarnel::Atom_Record& centre = config.Atom(i);
        // A charge of 0 counts as positive here and for the neighbours below, so two neutral atoms
        // never form a bond.
        const int sign = centre.Charge < 0.0f ? -1 : 1;
        const Vec3 xc = Times(cell.Cr_Orth_cel, centre.Position);
        put(" Central Atom (Fract. & Cartesian Coord.): " +
            std::string(quarnel::Trimmed_Both(centre.Label)) + "     " +
            Vector_Text(centre.Position, fmt3) + "     " + Vector_Text(xc, fmt3));
        put(" Atoms around for which distances are calculated: " +
            rt::Format_Text_Whole("(i3)", coordination));
        put(" Label         Fract. Coord.          Symm. Operator             Translation       "
            "             Ext. Coord.               Cartesian Coord.           Distance");
        quarnel::Vertex_List vertices(3, Max_Vertices);
        int nv = 0;
        const int si = centre.Indices(1);
        // A species index outside the list gives radius 0 instead of a read outside the radii; the
        // bond limit then rests on the other atom's radius alone.
        const float ri = si >= 1 && si <= config.N_Species ? config.Radius(si) : 0.0f;
        // Stops once 12 vertices are stored, which keeps nv within the columns of the list; later
        // neighbours are neither printed nor used.
        for (int k = 1; k <= coordination && nv < Max_Vertices; ++k) {
            const int j = c.Neighbour_Atom(k, i);
            const quarnel::Atom_Record& other = config.Atom(j);
            const int other_sign = other.Charge < 0.0f ? -1 : 1;
            const int sj = other.Indices(1);
            const float rj = sj >= 1 && sj <= config.N_Species ? config.Radius(sj) : 0.0f;
            const float d = c.Neighbour_Distance(k, i);
            if (other_sign == sign || d > (ri + rj) * bond_factor) continue;
            const int op = c.Neighbour_Operator(k, i);
            Vec3 t{};
            for (int r = 1; r <= 3; ++r) t(r) = c.Neighbour_Translation(r, k, i);
            // The operator acts on the listed position first and the translation is added after:
            // with -x, 0.25 becomes -0.25, and a translation of 1 brings it to 0.75.
            Vec3 x = quarnel::Apply_Operator(group.Operators(op), other.Position);
            for (int r = 1; r <= 3; ++r) x(r) += t(r);
            const Vec3 xv = Times(cell.Cr_Orth_cel, x);
            ++nv;
            for (int r = 1; r <= 3; ++r) vertices(r, nv) = xv(r);
            std::string row = "   " + other.Label;
            // The fixed columns match the heading above. A label has columns 4 to 9, and whatever
            // runs past them is overwritten by the coordinates.
            Put_At(row, 10, Vector_Text(other.Position, fmt8));
            Put_At(row, 38, std::string(quarnel::Trimmed_Both(group.Operator_Texts(op))));
            Put_At(row, 57, Vector_Text(t, "(3f9.4)"));
            Put_At(row, 90,
                   Vector_Text(x, fmt8) + "     " + Vector_Text(xv, fmt8) + "     " +
                       rt::Format_Text_Whole("(f10.4)", d));
            put(row);
        }
        put(" Coordination number: " + rt::Format_Text_Whole("(i3)", nv));
        const float volume = quarnel::Volume_Of_Polyhedron(nv, vertices, xc);
        put(" Polyhedron volume: " + rt::Format_Text_Whole("(f8.3)", volume));
        Vec3 centroid{}, barycentre{};
        quarnel::Calc_Polyhedron_Centroid(nv, vertices, centroid, barycentre);
        // The message always reaches the console, and the listing too when that is another unit.
        // The loop then goes on with the next centre, leaving out the figures that need a
        // centroid.
        if (quarnel::Algebra3D_Error) {
            const std::string line =
                std::string(9, ' ') + "=>" +
                std::string(quarnel::Trimmed_Both(quarnel::Algebra3D_Error_Text));
            rt::Write_Line(Console_Unit, line);
            if (out != Console_Unit) put(line);
            continue;
        }
        double sum = 0.0;
        std::vector<float> dk(static_cast<std::size_t>(nv));
        for (int k = 1; k <= nv; ++k) {
            const Vec3 v{{vertices(1, k), vertices(2, k), vertices(3, k)}};
            // Distances run from the centroid, not from the central atom, so dav and s describe
            // the shape alone, while dc below measures how far the atom sits off centre.
            dk[std::size_t(k - 1)] = quarnel::Calc_Cart_Distance(centroid, v);
            sum += dk[std::size_t(k - 1)];
        }
        const float dav = static_cast<float>(sum / nv);
        double spread = 0.0;
        for (float d : dk) spread += (d - dav) * (d - dav);
        // Sample standard deviation, with nv - 1 guarded against a single vertex: 2.0, 2.1 and 2.2
        // have a spread of 0.02 and give s = 0.1.
        const float s = nv > 1 ? static_cast<float>(std::sqrt(spread / (nv - 1))) : 0.0f;
        const float dc = quarnel::Calc_Cart_Distance(centroid, xc);
        const float factor = Ideal_Volume_Factor(nv);
        // With six vertices at an average of 2.0 the ideal volume is 4/3 x 8 = 10.667. Where no
        // factor exists the measured volume stands in, so the discrepancy prints as 0, or as
        // asterisks if that volume is 0.
        const float ideal = factor > 0.0f ? factor * dav * dav * dav : volume;
        std::string average;
        quarnel::Format_Value_Sigma(dav, s, average);
        const std::string f3 = "(f10.3)";
        put(" Centroid   coordinates: " + Vector_Text(Times(cell.Orth_Cr_cel, centroid), fmt3));
        put(" Baricenter coordinates: " + Vector_Text(Times(cell.Orth_Cr_cel, barycentre), fmt3));
        put(" Average distance from Centroid: " + std::string(quarnel::Trimmed_Both(average)));
        put(" Distance of the central atom to Centroid: " + rt::Format_Text_Whole(f3, dc));
        put(" Linear eccentricity: " + rt::Format_Text_Whole(f3, dc / dav));
        put(" Linear  asphericity: " + rt::Format_Text_Whole(f3, s / dav));
        put(" Linear   sphericity: " + rt::Format_Text_Whole(f3, 1.0f - s / dav));
        put(" Volume of  coordination Polyhedron: " + rt::Format_Text_Whole(f3, volume));
        put(" Volume of the idealized Polyhedron: " + rt::Format_Text_Whole(f3, ideal));
        // Without an ideal volume (three vertices or fewer) the factor has no value.
        put(" Volume   discrepancy factor (v%)  : " +
            (ideal != 0.0f ? rt::Format_Text_Whole(f3, 100.0f * (ideal - volume) / ideal)
                           : std::string(10, '*')));
        // Volume goes with the cube of a length, so the offset enters as a cube: dc = 0.1 and dav
        // = 2.0 give r = 0.95 and an eccentricity of 1 - 0.857 = 0.143.
        const float r = (dav - dc) / dav;
        put(" Volume eccentricity: " + rt::Format_Text_Whole(f3, 1.0f - r * r * r));
        // Three times the linear value is the first-order change of a cube, so the volume
        // sphericity turns negative once s exceeds a third of dav.
        put(" Volume  asphericity: " + rt::Format_Text_Whole(f3, 3.0f * s / dav));
        put(" Volume   sphericity: " + rt::Format_Text_Whole(f3, 1.0f - 3.0f * s / dav));
        put(" ");
    }
}

}  // namespace valoria
