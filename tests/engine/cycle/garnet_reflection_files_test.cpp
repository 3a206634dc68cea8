// The reflection files of the garnet model against cctbx: the |F| and phase columns of the
// Fourier file (Fou 4) and the F^2 column of the reflection file (Hkl 2) equal the structure
// factors that cctbx computes for the same model with neutron scattering lengths
// (garnet_reflections/reference.txt, made once by make_reference.py beside it).

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>

#include "engine/cycle/run_job.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "support/console_files.h"

namespace {

namespace fs = std::filesystem;
using namespace engine;
using Index = std::tuple<int, int, int>;

struct Reference {
    double F, phase, F2;
};

std::map<Index, Reference> Read_Reference(const fs::path& path) {
    std::map<Index, Reference> ref;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream s(line);
        int h, k, l;
        Reference r{};
        s >> h >> k >> l >> r.F >> r.phase >> r.F2;
        ref[{h, k, l}] = r;
    }
    return ref;
}

// The fields of a line when it holds exactly `count` numbers, the first three integers.
bool Numbers(const std::string& line, std::size_t count, std::vector<double>& out) {
    std::istringstream s(line);
    out.clear();
    for (std::string w; s >> w;) {
        char* end = nullptr;
        const double v = std::strtod(w.c_str(), &end);
        if (end == w.c_str() || *end != '\0') return false;
        out.push_back(v);
    }
    return out.size() == count;
}

TEST(Garnet_Reflection_Files, FourierAndHklColumnsEqualCctbxStructureFactors) {
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;
    const fs::path fixture = fs::path(TEST_DATA_DIR) / "garnet_reflections";
    fs::copy_file(fixture / "garnet.zid", "garnet.zid");
    fs::copy_file(fs::path(EXAMPLES_DIR) / "garnet" / "garnet.raw", "garnet.raw");
    Run_File_Names(0) = "garnet";
    Engine_Error = false;
    ASSERT_NO_THROW(Run_Job(0));
    const auto ref = Read_Reference(fixture / "reference.txt");
    ASSERT_EQ(ref.size(), 89u);

    // The printed decimals bound the agreement of weak reflections: 1e-4 relative, or half
    // the last printed digit.
    std::ifstream fou("garnet.fou");
    std::string line;
    ASSERT_TRUE(std::getline(fou, line));
    EXPECT_EQ(line, " Phase no.:   1 Y3(Fe,Al)5O12 garnet          ");
    int fou_lines = 0;
    std::vector<double> v;
    while (std::getline(fou, line)) {
        ASSERT_TRUE(Numbers(line, 6, v)) << line;
        const auto it = ref.find({int(v[0]), int(v[1]), int(v[2])});
        ASSERT_NE(it, ref.end()) << line;
        EXPECT_NEAR(v[4], it->second.F, std::max(1.0e-4 * it->second.F, 5.1e-5)) << line;
        EXPECT_NEAR(v[5], it->second.phase, 1.0e-3) << line;
        ++fou_lines;
    }
    EXPECT_EQ(fou_lines, 89);

    std::ifstream hkl("garnet.hkl");
    int hkl_lines = 0;
    while (std::getline(hkl, line)) {
        if (!Numbers(line, 9, v)) continue;
        const auto it = ref.find({int(v[0]), int(v[1]), int(v[2])});
        ASSERT_NE(it, ref.end()) << line;
        EXPECT_NEAR(v[7], it->second.F2, std::max(1.0e-4 * it->second.F2, 5.1e-4)) << line;
        ++hkl_lines;
    }
    EXPECT_EQ(hkl_lines, 89);
}

}  // namespace
