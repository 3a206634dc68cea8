#pragma once
// Jobs of Laue sets for the tests: the control file of laue_sets/laue.zid (one pattern of three
// sets, a three-atom phase in P 21 21 21), with the set files given, run through the run
// sequence in a scratch folder.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/intensities/sxtal_extinction.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "support/run_code.h"
#include "support/console_files.h"

namespace laue_test {

inline std::string Replace_All(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

inline const std::filesystem::path Fixture = std::filesystem::path(TEST_DATA_DIR) / "laue_sets";

class Laue_Job : public ::testing::Test {
  protected:
    console_test::Console_Capture console;
    console_test::Scratch_Directory scratch;

    // The pattern's warning stays raised once raised, and a job of several patterns leaves
    // the run's file names with pattern suffixes: the next test's job starts without either.
    void TearDown() override {
        engine::Extinction_Warning = false;
        engine::Extinction_Warning_Text.clear();
        engine::File_Suffix_Mode = false;
    }

    // Writes laue.zid and set1.dat, set2.dat, ... and runs the job; the message of the run's
    // stop, empty when it ends normally.
    std::string Run(const std::string& zid, const std::vector<std::string>& sets) {
        console_test::Write_File("laue.zid", zid);
        for (std::size_t k = 0; k < sets.size(); ++k)
            console_test::Write_File("set" + std::to_string(k + 1) + ".dat", sets[k]);
        return job_test::Run_Code_With_Data("laue");
    }
    static std::string Zid() { return console_test::Read_File(Fixture / "laue.zid"); }
    static std::vector<std::string> Sets() {
        return {console_test::Read_File(Fixture / "set1.dat"),
                console_test::Read_File(Fixture / "set2.dat"),
                console_test::Read_File(Fixture / "set3.dat")};
    }
    static std::string True_Zid() { return True_Zid_Text(); }

  public:
    // The job at the true model of the fixture, nothing refined, one cycle.
    static std::string True_Zid_Text() {
        std::string z = Zid();
        z = Replace_All(z, "0.12500  0.22600  0.34000", "0.12000  0.23000  0.34000");
        z = Replace_All(z, "0.41000  0.05000  0.76500", "0.41000  0.05000  0.77000");
        z = Replace_All(z, "  1.1000  1.8000  0.5500", "  1.0000  2.0000  0.5000");
        z = Replace_All(z, "  0.0300  0.0000", "  0.0500  0.0000");
        z = Replace_All(z, "  0.35000  0.00000", "  0.40000  0.00000");
        z = Replace_All(z, "VARY flux_1\n", "");
        z = Replace_All(z, "    1.00", "    0.00");
        z = Replace_All(z, "     1.00", "     0.00");
        z = Replace_All(z, "  20  0.01", "   1  0.01");
        return z;
    }
};

// d-spacing of (h, k, l) in the fixture's orthorhombic cell 5.1 x 6.2 x 7.3.
inline double D_Spacing(int h, int k, int l) {
    return 1.0 / std::sqrt(h * h / (5.1 * 5.1) + k * k / (6.2 * 6.2) + l * l / (7.3 * 7.3));
}

// A set-file line: h k l, I, sigma, r3, d, r5, beta, lambda, r8, r9 and any more text.
inline std::string Obs(int h, int k, int l, double I, double sigma, double beta, double lambda,
                       const std::string& more = "") {
    char b[160];
    std::snprintf(b, sizeof b, "%4d%4d%4d %12.4f %10.4f  0.0 %10.6f  0.0 %8.3f %9.5f  0.0  0.0", h,
                  k, l, I, sigma, D_Spacing(h, k, l), beta, lambda);
    return std::string(b) + more + "\n";
}

}  // namespace laue_test
