/*
 * Builds a phase's density in real space from calculated structure factors and saves it through
 * the grid exporter. Write_Spin_Density_Map wraps the structure-factor sum of the phase in a
 * callback and passes it to Calc_Spin_Density_Map, which generates the unique reflections, sizes
 * the grid, fills it with their symmetry images and transforms it. The grid size depends on the
 * largest index among the images, so the reflections have to be known before the grid is
 * allocated.
 */
#include "engine/output/spin_density_map.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "crystal/reflection_generation.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "engine/structure/density_models.h"
#include "formats/formats_export.h"
#include "numerics/fft_map.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"

namespace engine {

namespace rt = quarnel::runtime;
using quarnel::IVec3;

// Sizes each axis on its own from a common step. For a 10 A axis the step 0.2 gives 50 divisions,
// hence 64; with a largest index of 40 the 50 is first raised to 81 and then to 128.
quarnel::IVec3 Spin_Density_Grid_Sizes(const quarnel::Cell_Type& cell, const IVec3& nn_grid,
                                       const IVec3& largest_index) {
    float step = 0.2f;
    if (nn_grid(1) + nn_grid(2) + nn_grid(3) != 0) {
        // The value 1e30 marks that no step is found yet. The finest requested step serves all
        // three axes, and if no count is positive the default comes back.
        step = 1.0e30f;
        for (int i = 1; i <= 3; ++i)
            if (nn_grid(i) > 0)
                step = std::min(step, cell.Lengths(i) / static_cast<float>(nn_grid(i)));
        if (step >= 1.0e30f) step = 0.2f;
    }
    IVec3 n{};
    for (int i = 1; i <= 3; ++i) {
        int ni = static_cast<int>(cell.Lengths(i) / step + 0.5f);
        const int m = std::abs(largest_index(i));
        // More than 2m divisions keep h and -h on separate nodes. With m = 4 and 8 divisions, both
        // 4 and -4 would fall on the same one.
        if (ni <= 2 * m) ni = 2 * m + 1;
        // A count above 2 to the power 20 finds no match here and stays as it is.
        for (int p = 3; p <= 20; ++p)
            if ((1 << p) >= ni) {
                ni = 1 << p;
                break;
            }
        n(i) = ni;
    }
    return n;
}

bool Calc_Spin_Density_Map(const quarnel::Cell_Type& cell, const quarnel::SpaceGroup_Record& group,
                           const IVec3& nn_grid, int capacity, const Spin_Density_SF& sf,
                           quarnel::Array<float, 3>& rho) {
    quarnel::Array<quarnel::Reflection_Record, 1> refl;
    int count = 0;
    try {
        refl = quarnel::Array<quarnel::Reflection_Record, 1>(std::max(capacity, 1));
    } catch (const std::bad_alloc&) {
        Write_Message(" => Error Allocating memory for the reflections of the spin-density map");
        return false;
    }
    quarnel::Gen_Reflections_Hkl_Array(cell, group, true, 0.0f, 1.0f, "s", count, refl);
    // The generator leaves out the origin of reciprocal space; without F(000) the map would lack
    // the mean density.
    bool origin = false;
    for (int r = 1; r <= count && !origin; ++r)
        origin = refl(r).Hkl(1) == 0 && refl(r).Hkl(2) == 0 && refl(r).Hkl(3) == 0;
    // The origin needs a slot of its own, so it is added only while the array has room.
    if (!origin && count < refl.size()) {
        refl(++count) = quarnel::Reflection_Record{};
        refl(count).Mult = 1;
    }
    if (count >= capacity)
        Write_Message(rt::Format_Text("(a,i8,a)", " => Spin-density map: only the first", capacity,
                                      " reflections (MaxREFLX) are used"));
    IVec3 largest{};
    for (int r = 1; r <= count; ++r)
        for (int i = 1; i <= 3; ++i) {
            const auto& h = refl(r).Hkl;
            largest(i) = std::max(largest(i), std::abs(h(i)));
        }
    // Every image of a reflection reaches the same largest index only in the group's own
    // setting; the images are bounded by the indices of all of them.
    const int ops = std::min(group.Multiplicity, group.Operators.size());
    // The image is h' = hR with h as a row vector. The same product places the images on the grid
    // below, so the two must stay alike for the size to be sufficient.
    for (int r = 1; r <= count; ++r)
        for (int g = 1; g <= ops; ++g) {
            const auto& R = group.Operators(g).Rotation;
            const auto& h = refl(r).Hkl;
            for (int j = 1; j <= 3; ++j)
                largest(j) = std::max(largest(j),
                                      std::abs(h(1) * R(1, j) + h(2) * R(2, j) + h(3) * R(3, j)));
        }
    const IVec3 n = Spin_Density_Grid_Sizes(cell, nn_grid, largest);

    try {
        rho = quarnel::Array<float, 3>(n(1), n(2), n(3));
    } catch (const std::bad_alloc&) {
        Write_Message(" => Error Allocating memory for RHO array");
        return false;
    }
    quarnel::Array<std::complex<float>, 3> grid;
    try {
        grid = quarnel::Array<std::complex<float>, 3>(n(1), n(2), n(3));
    } catch (const std::bad_alloc&) {
        Write_Message(" => Error Allocating memory for Re[RHO]");
        return true;
    }
    const double volume = cell.Volume;
    const auto at = [&](int h1, int h2, int h3) -> std::complex<float>& {
        // Makes the remainder non-negative and shifts it to the arrays' base of 1: with length 8,
        // h = 0 goes to 1 and h = -1 to 8.
        const auto wrap = [](int h, int len) { return ((h % len) + len) % len + 1; };
        return grid(wrap(h1, n(1)), wrap(h2, n(2)), wrap(h3, n(3)));
    };
    constexpr double Two_Pi = 6.283185307179586;
    for (int r = 1; r <= count; ++r) {
        const auto& h = refl(r).Hkl;
        // The callback runs once for each unique reflection; the images get their values from
        // symmetry alone.
        const std::complex<double> F = std::complex<double>(sf(refl(r))) / volume;
        // Nodes are assigned, not summed, so an image reached through several operators counts
        // once.
        for (int g = 1; g <= ops; ++g) {
            const auto& op = group.Operators(g);
            IVec3 hp{};
            for (int j = 1; j <= 3; ++j)
                hp(j) =
                    h(1) * op.Rotation(1, j) + h(2) * op.Rotation(2, j) + h(3) * op.Rotation(3, j);
            // The image takes the phase of h shifted by -2 pi h.t. For h = (1,0,0) and a
            // translation of one half along the first axis the factor is -1.
            const double x = -Two_Pi * (h(1) * op.Translation(1) + h(2) * op.Translation(2) +
                                        h(3) * op.Translation(3));
            const std::complex<double> Fp = F * std::complex<double>(std::cos(x), std::sin(x));
            // The density is real: -h' carries the conjugate, so that the grid holds the whole
            // sphere and the transform gives the density itself.
            at(hp(1), hp(2), hp(3)) = std::complex<float>(Fp);
            at(-hp(1), -hp(2), -hp(3)) = std::complex<float>(std::conj(Fp));
        }
    }
    int error = 0;
    quarnel::FFT_3D_Map(grid, -1, error);
    // Multiplied as floats, because 2048 x 2048 x 2048 already exceeds the range of a 32-bit int.
    const float total =
        static_cast<float>(n(1)) * static_cast<float>(n(2)) * static_cast<float>(n(3));
    // With the conjugates in place the imaginary part is no more than rounding, so only the real
    // part is kept.
    for (int k = 1; k <= n(3); ++k)
        for (int j = 1; j <= n(2); ++j)
            for (int i = 1; i <= n(1); ++i) rho(i, j, k) = total * grid(i, j, k).real();
    return true;
}

std::string Spin_Density_File_Stem(int n) {
    const std::string code(quarnel::Trimmed(Run_File_Names(0)));
    // Stays 0 when no phase has itypd = 2, and the plain stem is then used. If phases 2 and 3 have
    // it, phase 2 gets the plain stem and phase 3 the ending _dens_3.
    int first = 0;
    for (int p = 1; p <= Phase_Flags.Nph && first == 0; ++p)
        if (Phase_Flags.itypd(p) == 2) first = p;
    return first == 0 || first == n ? code + "_dens" : code + "_dens_" + std::to_string(n);
}

void Write_Spin_Density_Map(int pattern, int phase, int first_atom, int atom_count) {
    const auto& pf = Phase_Flags;
    const auto& cell = pf.Phase_Cell(phase);
    const IVec3 nn{{pf.NN_Grid(phase, 1), pf.NN_Grid(phase, 2), pf.NN_Grid(phase, 3)}};
    const int nsym = pf.Nsym(phase), cen = pf.Cen(phase);
    // Captures the locals by reference, so it may be used only while this function runs. Of the
    // two results only AB, the real and imaginary parts, is passed on.
    const auto sf = [&](const quarnel::Reflection_Record& r) {
        const quarnel::Vec3 h{{static_cast<float>(r.Hkl(1)), static_cast<float>(r.Hkl(2)),
                               static_cast<float>(r.Hkl(3))}};
        float amp_phase[2] = {0.0f, 0.0f}, AB[2] = {0.0f, 0.0f};
        Calc_Spin_Density_Grid(pattern, phase, nsym, atom_count, first_atom, cen, h,
                               r.Sinthl * r.Sinthl, amp_phase, AB);
        return std::complex<float>(AB[0], AB[1]);
    };
    quarnel::Array<float, 3> rho;
    const int capacity = Dimensions.MaxREFLX > 0 ? Dimensions.MaxREFLX : Standard_MaxREFLX;
    if (!Calc_Spin_Density_Map(cell, pf.Phase_SpaceGroup(phase), nn, capacity, sf, rho)) return;
    const std::string stem = Spin_Density_File_Stem(phase);
    // The flag is shared, so it is cleared first; an error left from an earlier export would
    // otherwise be reported for this file.
    quarnel::Export_Error = false;
    quarnel::Save_Grid_File(rho, cell, "Spin Density Generated by Marlinde", stem, "P");
    if (quarnel::Export_Error)
        Write_Message(" => The spin-density map " + stem +
                      ".pgrid cannot be written: " + quarnel::Export_Error_Text);
}

}  // namespace engine
