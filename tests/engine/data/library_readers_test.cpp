// The engine's readers and the library's pattern module read the formats they share (free
// format, X,Y,sigma, GSAS, Socabim UXD and the PANalytical exports) to the same points. (An
// XRDML file without its four wavelength elements is read by the engine alone: the library's
// reader wants them, by design.)
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/support/reader_job.h"
#include "patterns/diffraction_patterns.h"

namespace {

using std::filesystem::path;
using namespace engine;

const path Fixtures = path(TEST_DATA_DIR) / "patterns";

class Library_Readers : public reader_test::Reader_Job {};

TEST_F(Library_Readers, SharedFormatsReadToTheSamePoints) {
    struct Case {
        const char* file;
        int ins;
        const char* mode;
    } cases[] = {
        {"code00_range.dat", 0, ""},
        {"code12_std.gsa", 12, "GSAS"},
        {"code12_esd.gsa", 12, "GSAS"},
        {"code09_counts.uxd", 9, "SOCABIM"},
        {"code13_scan.csv", 13, "PANALYTICAL"},
        {"code13_scan.udf", 13, "PANALYTICAL"},
        {"code13_scan.jcp", 13, "PANALYTICAL"},
        {"instrument/bruker_counts.uxd", 9, "SOCABIM"},
        {"instrument/bruker_2theta_counts.uxd", 9, "SOCABIM"},
        {"instrument/panalytical_v15.xrdml", 13, "PANALYTICAL"},
        {"instrument/pairs_heading_tabs.xy", 10, "XYSIGMA"},
        {"instrument/pairs_plain_blanks.xy", 10, "XYSIGMA"},
        {"instrument/pairs_plain_crlf.xy", 10, "XYSIGMA"},
        {"instrument/triplets_heading.xy", 10, "XYSIGMA"},
        {"cases/xy_plain_pairs.xy", 10, "XYSIGMA"},
        {"cases/xy_date_heading.xy", 10, "XYSIGMA"},
        {"cases/xy_text_heading.xy", 10, "XYSIGMA"},
        {"cases/xy_decreasing.xy", 10, "XYSIGMA"},
        {"cases/xy_cut_last_line.xy", 10, "XYSIGMA"},
        {"cases/gsas_long_heading.gsa", 12, "GSAS"},
    };
    for (const Case& c : cases) {
        const path file = Fixtures / c.file;
        Prepare(1);
        Name_Data_File(1, file, c.ins);
        Read_Pattern_Data(1);
        quarnel::Diffraction_Pattern p;
        quarnel::Read_Pattern_File(file.string(), p, c.mode);
        ASSERT_FALSE(quarnel::DiffPattern_Error)
            << c.file << ": " << quarnel::DiffPattern_Error_Text;
        ASSERT_EQ(p.npts, Pattern_Block.NPTS(1)) << c.file;
        for (int i = 1; i <= p.npts; ++i) {
            // The engine counts a point of zero intensity as one count (its zero-count rule);
            // the library keeps the zero.
            if (p.y(i) == 0.0f) continue;
            const float scale = std::max(1.0f, std::fabs(p.y(i)));
            EXPECT_NEAR(p.x(i), Point_Arrays.TXV(i, 1), 1e-4f) << c.file << " point " << i;
            EXPECT_NEAR(p.y(i), Point_Arrays.Y(i, 1), 1e-5f * scale) << c.file << " point " << i;
            EXPECT_NEAR(p.sigma(i), Point_Arrays.VAR(i, 1), 1e-4f * scale)
                << c.file << " point " << i;
        }
    }
}

}  // namespace
