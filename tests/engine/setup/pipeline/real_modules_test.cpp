// The silicon and the garnet jobs through the engine's own reflection generation, scattering
// tables and parameter names: the reflections generated are those the space group allows in the
// pattern's range, with their multiplicities, and the scattering tables hold the job's species.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <tuple>
#include <vector>

#include "engine/control/zid_reader.h"
#include "engine/setup/run_setup.h"
#include "setup_job.h"
#include "support/console_files.h"

namespace {

using namespace engine;
using namespace setup_test;
using Hkl = std::tuple<int, int, int>;

class Real_Modules : public Setup_Job {};

// The reflections of phase 1 in pattern 1, each as (h, k, l) and its multiplicity.
std::vector<std::pair<Hkl, int>> Phase_Reflections() {
    std::vector<std::pair<Hkl, int>> out;
    for (int j = 1; j <= Pattern_Block.Phase_Refl_Count(1, 1); ++j) {
        const std::int32_t c = Reflection_Arrays.IREFS(j, 1);
        out.push_back({{((c >> 16) & 255) - 128, ((c >> 8) & 255) - 128, (c & 255) - 128},
                       Reflection_Arrays.MLT(j, 1)});
    }
    return out;
}

// The members of the form {hkl} of m-3m: every permutation of the indices with every sign.
int Cubic_Multiplicity(const Hkl& r) {
    std::set<Hkl> form;
    int v[3] = {std::get<0>(r), std::get<1>(r), std::get<2>(r)};
    std::sort(v, v + 3);
    do {
        for (int s = 0; s < 8; ++s)
            form.insert({s & 1 ? -v[0] : v[0], s & 2 ? -v[1] : v[1], s & 4 ? -v[2] : v[2]});
    } while (std::next_permutation(v, v + 3));
    return static_cast<int>(form.size());
}

// The indices sorted h >= k >= l >= 0, the representative of the form.
Hkl Representative(const Hkl& r) {
    int v[3] = {std::abs(std::get<0>(r)), std::abs(std::get<1>(r)), std::abs(std::get<2>(r))};
    std::sort(v, v + 3, std::greater<>());
    return {v[0], v[1], v[2]};
}

double Two_Theta(const Hkl& r, double a, double lambda) {
    const auto [h, k, l] = r;
    const double d = a / std::sqrt(double(h * h + k * k + l * l));
    return 2.0 * std::asin(lambda / (2.0 * d)) * 180.0 / 3.141592653589793;
}

// Every form h >= k >= l >= 0 up to `top` that `allowed` accepts and whose peak lies inside
// (lo, hi) degrees.
std::set<Hkl> Allowed_Forms(int top, double a, double lambda, double lo, double hi,
                            bool (*allowed)(int, int, int)) {
    std::set<Hkl> out;
    for (int h = 0; h <= top; ++h)
        for (int k = 0; k <= h; ++k)
            for (int l = 0; l <= k; ++l) {
                if (h == 0 || !allowed(h, k, l)) continue;
                const double s = lambda * std::sqrt(double(h * h + k * k + l * l)) / (2.0 * a);
                if (s >= 1.0) continue;
                const double t = Two_Theta({h, k, l}, a, lambda);
                if (t > lo && t < hi) out.insert({h, k, l});
            }
    return out;
}

// F d -3 m (forms h >= k >= l >= 0): the F centring, indices all odd or all even; 0kl k + l = 4n
// (h00 h = 4n); hhl h + l = 2n follows from the centring. 222 is allowed: only the diamond site
// takes it away.
bool Fd3m(int h, int k, int l) {
    if ((h + k) % 2 || (k + l) % 2) return false;
    if (l == 0 && (h + k) % 4) return false;
    return true;
}

// I a -3 d (forms h >= k >= l >= 0): hkl h + k + l = 2n; 0kl k, l = 2n; hhl 2h + l = 4n (and
// hll, 2l + h = 4n); h00 h = 4n.
bool Ia3d(int h, int k, int l) {
    if ((h + k + l) % 2) return false;
    if (l == 0 && (h % 2 || k % 2)) return false;
    if (h == k && (2 * h + l) % 4) return false;
    if (k == l && (2 * l + h) % 4) return false;
    if (k == 0 && l == 0 && h % 4) return false;
    return true;
}

TEST_F(Real_Modules, SiliconGetsTheReflectionsOfItsSpaceGroupAndItsScatteringTable) {
    Silicon_Job();
    Set_Up_Run();
    EXPECT_EQ(Messages().back(), " => End of preliminary calculations !");
    const auto reflections = Phase_Reflections();
    ASSERT_FALSE(reflections.empty());
    std::set<Hkl> forms;
    for (const auto& [r, m] : reflections) {
        const Hkl f = Representative(r);
        EXPECT_TRUE(Fd3m(std::get<0>(f), std::get<1>(f), std::get<2>(f)))
            << std::get<0>(r) << " " << std::get<1>(r) << " " << std::get<2>(r) << " m " << m;
        EXPECT_EQ(m, Cubic_Multiplicity(f));
        forms.insert(f);
    }
    // Inside the data range (20 to 78 degrees, the excluded region above) with room for the
    // second wavelength and the peak tails: 111, 220, 311, 222, 400 and 331.
    const std::set<Hkl> inner = Allowed_Forms(8, 5.4309, 1.54056, 21.0, 77.0, Fd3m);
    EXPECT_EQ(inner,
              (std::set<Hkl>{{1, 1, 1}, {2, 2, 0}, {3, 1, 1}, {2, 2, 2}, {4, 0, 0}, {3, 3, 1}}));
    for (const Hkl& f : inner) EXPECT_EQ(forms.count(f), 1u);
    // The X-ray table of silicon is loaded for the pattern.
    EXPECT_EQ(Atom_Arrays.Atom_Species(1, 1), 1);
}

TEST_F(Real_Modules, GarnetGetsTheReflectionsOfItsSpaceGroupAndItsScatteringLengths) {
    Garnet_Job();
    Set_Up_Run();
    EXPECT_EQ(Messages().back(), " => End of preliminary calculations !");
    const auto reflections = Phase_Reflections();
    ASSERT_FALSE(reflections.empty());
    std::set<Hkl> forms;
    for (const auto& [r, m] : reflections) {
        const Hkl f = Representative(r);
        EXPECT_TRUE(Ia3d(std::get<0>(f), std::get<1>(f), std::get<2>(f)))
            << std::get<0>(f) << std::get<1>(f) << std::get<2>(f);
        EXPECT_EQ(m, Cubic_Multiplicity(f));
        forms.insert(f);
    }
    const std::set<Hkl> inner =
        Allowed_Forms(40, 12.19, 1.909, 25.0, Pattern_Block.Thmax(1) - 1.0, Ia3d);
    ASSERT_FALSE(inner.empty());
    EXPECT_EQ(inner.count({2, 2, 0}), 1u);
    for (const Hkl& f : inner)
        EXPECT_EQ(forms.count(f), 1u) << std::get<0>(f) << std::get<1>(f) << std::get<2>(f);
    // Four species (Y, Fe, Al, O), the iron and aluminium atoms of both sites sharing theirs.
    std::set<int> species;
    for (int i = 1; i <= 6; ++i) species.insert(Atom_Arrays.Atom_Species(i, 1));
    EXPECT_EQ(species.size(), 4u);
    EXPECT_EQ(Atom_Arrays.Atom_Species(2, 1), Atom_Arrays.Atom_Species(5, 1));
    EXPECT_EQ(Atom_Arrays.Atom_Species(3, 1), Atom_Arrays.Atom_Species(4, 1));
}

// The garnet job as its control file gives it (garnet.zid, the control-file reader's garnet
// fixture), read by the engine's reader and set up.
TEST_F(Real_Modules, GarnetControlFileReachesTheEndOfThePreliminaryCalculations) {
    namespace fs = std::filesystem;
    fs::copy_file(fs::path(TEST_DATA_DIR) / "garnet.zid", "job.zid");
    fs::copy_file(fs::path(EXAMPLES_DIR) / "garnet" / "garnet.raw", "garnet.raw");
    console_test::Write_File("marlinde.dim",
                             "MaxPOINT  =  3000\nMaxREFLX  =  1000\nMaxPARAM  =   300\n"
                             "MaxOVERL  =   100\n");
    Run_File_Names(0) = "job";
    rt::Open_Options how;
    how.status = rt::File_Status::Old;
    how.action = rt::File_Action::Read;
    ASSERT_EQ(rt::Open_Unit(1, "job.zid", how), rt::IO_OK);
    Read_ZID_File();
    ASSERT_EQ(Stop_Message([] { Set_Up_Run(); }), "");
    EXPECT_EQ(Messages().back(), " => End of preliminary calculations !");
    EXPECT_EQ(Pattern_Block.NPTS(1), 2679);
    const auto reflections = Phase_Reflections();
    ASSERT_FALSE(reflections.empty());
    for (const auto& [r, m] : reflections) {
        const Hkl f = Representative(r);
        EXPECT_TRUE(Ia3d(std::get<0>(f), std::get<1>(f), std::get<2>(f)));
        EXPECT_EQ(m, Cubic_Multiplicity(f));
    }
    const auto listing = Listing();
    EXPECT_GE(Find_Line(listing, " => Phase  No. 1"), 0);
    EXPECT_GE(Find_Line(listing, " => Data read from GSAS file for pattern:  1"), 0);
}

TEST_F(Real_Modules, UnknownScatteringSpeciesStopsTheRunWithItsName) {
    Silicon_Job();
    Atom_Arrays.Atom_Type(1) = "Qq";
    const std::string stop = Stop_Message([] { Set_Up_Run(); });
    EXPECT_EQ(stop, " Some scattering coefficients NOT FOUND");
    bool named = false;
    for (const std::string& line : Listing())
        named = named || line.find("NOT FOUND for * QQ") != std::string::npos ||
                line.find("NOT FOUND for * Qq") != std::string::npos;
    EXPECT_TRUE(named);
    EXPECT_NE(Messages().back(), " => End of preliminary calculations !");
}

}  // namespace
