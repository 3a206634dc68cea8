// The integrated-intensity file of a profile-matching phase (<code><n>_cltr.int) read back: the
// garnet pattern fitted by a phase without atoms, its grouped intensities written at the end of
// the run, and the file read as the observations of a phase of integrated intensities by the
// engine's own reader, line for line.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/cycle/run_job.h"
#include "engine/data/integrated_file.h"
#include "engine/intensities/integrated_job.h"
#include "engine/storage/data_model.h"
#include "support/console_files.h"

namespace {

namespace fs = std::filesystem;
using namespace engine;

// The garnet job with its phase turned into a profile-matching phase without atoms whose
// grouped intensities go to the .int file (Jvi 11).
std::string Matching_Garnet_Job() {
    std::string zid = console_test::Read_File(fs::path(EXAMPLES_DIR) / "garnet" / "garnet.zid");
    const std::string flags = "   6   0   0   0   0   0   0      0.0000   0   0";
    const std::size_t at = zid.find(flags);
    const std::size_t atoms = zid.find("!Atom   Typ"), profile = zid.find("!-------> Profile");
    const std::size_t count = zid.find("      23    !Number");
    if (at == std::string::npos || atoms == std::string::npos || profile == std::string::npos ||
        count == std::string::npos)
        return {};
    zid.erase(atoms, profile - atoms);
    zid.replace(at, flags.size(),
                "   0   0   0   2   0   0   0      0.0000   0   1\n"
                "!Jvi Jdi Hel Sol Mom Ter N_Dom\n"
                "  11   0   0   0   0   0   0");
    zid.replace(count, 19, "      13    !Number");
    // The scale is held (the intensities carry it); the widths and the cell take its number on.
    for (const auto& [from, to] :
         {std::pair<std::string, std::string>{"   101.00000", "     0.00000"},
          {"   111.000    121.000   131.000", "   101.000    111.000   121.000"},
          {"  141.00000  141.00000  141.00000", "  131.00000  131.00000  131.00000"}}) {
        const std::size_t p = zid.find(from);
        if (p == std::string::npos) return {};
        zid.replace(p, from.size(), to);
    }
    return zid;
}

struct Int_Line {
    int h, k, l, code;
    float value, sigma;
};

class Matching_Int_File : public integrated_test::Integrated_Job {};

TEST_F(Matching_Int_File, GroupedIntensitiesReadBackThroughTheIntegratedReader) {
    const std::string zid = Matching_Garnet_Job();
    ASSERT_FALSE(zid.empty());
    console_test::Write_File("garnet.zid", zid);
    fs::copy_file(fs::path(EXAMPLES_DIR) / "garnet" / "garnet.raw", "garnet.raw");
    Run_File_Names(0) = "garnet";
    Engine_Error = false;
    ASSERT_NO_THROW(Run_Job(0));
    ASSERT_FALSE(Engine_Error);
    ASSERT_TRUE(fs::exists("garnet1_cltr.int"));
    const std::string cell = [] {
        char b[128];
        const auto& c = Pattern_Block;
        std::snprintf(b, sizeof b, "%10.6f%10.6f%10.6f%11.6f%11.6f%11.6f",
                      c.Phase_Pattern_Cell(1, 1, 1), c.Phase_Pattern_Cell(1, 2, 1),
                      c.Phase_Pattern_Cell(1, 3, 1), c.Phase_Pattern_Cell(1, 4, 1),
                      c.Phase_Pattern_Cell(1, 5, 1), c.Phase_Pattern_Cell(1, 6, 1));
        return std::string(b);
    }();
    Run_Controls.Codes_Decoded = false;
    Deallocate_Refinement_Arrays();

    // Title, format, wavelength and kind (iPow 2: peak clusters of a constant wavelength).
    const auto text = console_test::File_Lines("garnet1_cltr.int");
    ASSERT_GT(text.size(), 40u);
    EXPECT_EQ(text[1].substr(0, 22), "(3i4,2f16.5,i4,3f14.4)");
    std::istringstream head(text[2]);
    float lambda = 0;
    int itype = -1, ipow = 0;
    head >> lambda >> itype >> ipow;
    EXPECT_NEAR(lambda, 1.909f, 1e-5f);
    EXPECT_EQ(itype, 0);
    EXPECT_EQ(ipow, 2);
    std::vector<Int_Line> lines;
    int members = 0;
    for (std::size_t i = 3; i < text.size(); ++i) {
        const std::string& t = text[i];
        if (t.size() < 48 || t[0] == '!') continue;
        Int_Line r{std::stoi(t.substr(0, 4)),   std::stoi(t.substr(4, 4)),
                   std::stoi(t.substr(8, 4)),   std::stoi(t.substr(44, 4)),
                   std::stof(t.substr(12, 16)), std::stof(t.substr(28, 16))};
        if (r.value < 0) ++members;
        lines.push_back(r);
    }
    ASSERT_GT(lines.size(), 40u);
    // Reflections at the same angle share a group (5 3 2 and 6 1 1 of the cubic cell): the
    // first member is marked -1, the last holds the group's total.
    EXPECT_GT(members, 0);

    integrated_test::Job_Spec job;
    job.phases[0].name = "garnet";
    job.phases[0].group = "I a -3 d";
    job.phases[0].cell = cell;
    ASSERT_EQ(Run(job, {console_test::Read_File("garnet1_cltr.int")}), "") << Listing();
    ASSERT_EQ(Int_Data(1, 1).Nref_Int, static_cast<int>(lines.size()));
    EXPECT_EQ(Int_Data(1, 1).iPow, 2);
    const auto& ra = Reflection_Arrays;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        const int slot = Dimensions.MaxREFLX - static_cast<int>(k);
        const Int_Line& r = lines[k];
        int h = 0, kk = 0, l = 0;
        Unpack_Integrated_Code(ra.IREFS(slot, 1), h, kk, l);
        const std::string at =
            std::to_string(r.h) + " " + std::to_string(r.k) + " " + std::to_string(r.l);
        EXPECT_EQ(h, r.h) << at;
        EXPECT_EQ(kk, r.k) << at;
        EXPECT_EQ(l, r.l) << at;
        EXPECT_FLOAT_EQ(ra.FOBS(slot, 1), r.value) << at;
        EXPECT_FLOAT_EQ(ra.SIGM(slot, 1), r.sigma) << at;
    }
}

}  // namespace
