// A refusal of a record of the control file's head names the record that was read by the names
// of its fields: each form of the file (one pattern or several) and each kind of pattern
// (constant wavelength, time of flight, energy dispersion, single crystals and Laue sets) has
// records of its own, and a refusal in one of them never gives another one's names.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "zid_field_rows.h"

namespace {

using namespace zid_rows;

fs::path Tree(const std::string& path) {
    return fs::path(TEST_DATA_DIR) / ".." / path;
}

// A job of the tree and the files it names (read by the reader only for their existence).
struct Job {
    std::string name;
    std::string text;
    std::vector<std::string> files;
};

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

std::vector<Job> Jobs() {
    const std::string minimal = Read_File(fs::path(TEST_DATA_DIR) / "zid" / "minimal_cw.zid");
    const std::string multi = Read_File(fs::path(TEST_DATA_DIR) / "zid" / "multi_cw_tof.zid");
    // The single-pattern form of a time-of-flight pattern: the job record's Uni 1 and the
    // time-of-flight record in place of the wavelengths.
    std::string tof =
        Replaced(minimal, "   0   7   1   0   2   0   0   0   0   0   0   0   0   0   0   0",
                 "  -1   9   1   0   2   0   0   0   0   0   0   0   0   0   0   1");
    tof = Replaced(tof, " 1.540560 1.544390  0.50000   60.000 10.0000  0.8000  0.0000   45.00",
                   "   116800.000   20.00   0\n!");
    return {
        {"the multi-pattern garnet",
         Read_File(fs::path(EXAMPLES_DIR) / "garnet" / "garnet.zid"),
         {"garnet.raw"}},
        {"the time-of-flight NAC",
         Read_File(fs::path(EXAMPLES_DIR) / "nac" / "nac_tof2.zid"),
         {"PG3_22049.xye"}},
        {"the single-pattern form", minimal, {"minimal_cw.dat"}},
        {"the single-pattern form of time of flight", tof, {"minimal_cw.dat"}},
        {"constant wavelength and time of flight", multi, {"cw.xy", "tof.dat"}},
        // Pattern 2 energy dispersive: the same records as time of flight but its range.
        {"constant wavelength and energy dispersion",
         Replaced(multi, "  -1   9   0   0   0   0   0   0   0   0   1",
                  "  -1   9   0   0   0   0   0   0   0   0   2"),
         {"cw.xy", "tof.dat"}},
        {"Laue sets",
         Read_File(Tree("intensities/laue_sets/laue.zid")),
         {"set1.dat", "set2.dat", "set3.dat"}},
        {"single-crystal data",
         Read_File(Tree("intensities/sxtal_neutron/sxtal.zid")),
         {"sxtal.int"}},
    };
}

struct Row {
    std::size_t job;     // in Jobs()
    std::string record;  // the start of the record's line (its first match in the job)
    std::string names;   // what the refusal says it was reading
};

TEST(Zid_Record_Names, ARefusalOfARecordNamesTheFieldsOfTheRecordRead) {
    const std::vector<Job> jobs = Jobs();
    const std::string garnet_job = "   1   5   0   0   0   0   0   0   0   0   0   0   0   0";
    const std::vector<Row> rows = {
        {0, "   1   0   0   0   0   1   0", "the phases and run record (Nph Dum Ias ...)"},
        {0, garnet_job, "the job record of pattern 1 (Job Npr Nba ...)"},
        {0, "   0   1   0   0   0   0\n", "the output flags of the job (Mat Zid NLI ...)"},
        {0, "   0   0   1   0   0   0   1  12", "the output flags of pattern 1 (Ipr Ppl Ioc ...)"},
        {0, " 1.909000", "the instrument record of pattern 1 (Lambda1 Lambda2 Ratio ...)"},
        {0, "  50  0.10", "the cycle record (NCY Eps R_at ...)"},
        {0, "    24.0000", "the range record of pattern 1 (Thmin Step Thmax ...)"},
        {1, "    116800.00", "the instrument record of pattern 1 (Bkpos Wdt Iabscor)"},
        {1, "    25984.0083", "the range record of pattern 1 (TOF-min <Step> TOF-max ...)"},
        {2, "   0   7   1   0   2", "the job record (Job Npr Nph ...)"},
        {2, "   0   0   1   0   1", "the output flags (Ipr Ppl Ioc ...)"},
        {2, " 1.540560", "the instrument record of pattern 1 (Lambda1 Lambda2 Ratio ...)"},
        {2, "  15  0.20", "the cycle and range record (NCY Eps R_at ...)"},
        {3, "   116800.000", "the instrument record of pattern 1 (Bkpos Wdt Iabscor)"},
        {4, "  5000.0000", "the instrument record of pattern 2 (Bkpos Wdt Iabscor)"},
        {4, "  2000.0000", "the range record of pattern 2 (TOF-min <Step> TOF-max ...)"},
        {5, "  5000.0000", "the instrument record of pattern 2 (Bkpos Wdt Iabscor)"},
        {5, "  2000.0000", "the range record of pattern 2 (Emin <Step> Emax ...)"},
        {6, "   3   1   0   0",
         "the integrated-intensity block of pattern 1 (Sets Inc_Spect. Abs_Model ...)"},
        {6, "   0.80000",
         "the incident spectrum of pattern 1 (Lambda_min Lambda_max Lambda_norm ...)"},
        {7, "  20  0.01", "the cycle and range record (NCY Eps R_at ...)"},
    };
    for (const Row& r : rows) {
        const Job& job = jobs[r.job];
        SCOPED_TRACE(job.name + ": " + r.record);
        // The record's first number made a word that is none ("1x"), on the record's line.
        const std::size_t at = job.text.find("\n" + r.record);
        ASSERT_NE(at, std::string::npos);
        const int line = static_cast<int>(std::count(
                             job.text.begin(), job.text.begin() + static_cast<long>(at), '\n')) +
                         2;
        std::string text = job.text;
        text.insert(at + 1 + r.record.find_first_not_of(' ') + 1, "x");
        Job_Folder folder;
        for (const std::string& f : job.files) folder.Add(f, "");
        const Job_Folder::Reading read = folder.Read(text);
        ASSERT_NE(read.code, 0) << Joined_Lines(read);
        EXPECT_EQ(read.lines.back(),
                  " => job.zid, line " + std::to_string(line) + ", while reading " + r.names)
            << Joined_Lines(read);
    }
}

// The counts of the VARY line that the records after it take: a refusal names the line.
TEST(Zid_Record_Names, ARefusalOnAVaryLineNamesTheVaryAndFixLines) {
    const std::string nac = Read_File(fs::path(EXAMPLES_DIR) / "nac" / "nac_tof2.zid");
    const std::string record = "    116800.00      20.00   0\n";
    const std::string text = Replaced(nac, record, record + "VARY back_1x\n");
    Job_Folder folder;
    folder.Add("PG3_22049.xye", "");
    const Job_Folder::Reading read = folder.Read(text);
    ASSERT_NE(read.code, 0) << Joined_Lines(read);
    EXPECT_EQ(read.lines.back(),
              " => job.zid, line 23, while reading the VARY and FIX lines of pattern 1")
        << Joined_Lines(read);
}

}  // namespace
