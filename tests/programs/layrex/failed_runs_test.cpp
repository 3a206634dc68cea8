// A run that fails leaves every file it found as it was: after a good run of a job in a folder
// whose path holds dots, each kind of bad input, and each number that is not finite or out of
// range in any keyword of the input file, ends with status 1 at the reading, names the
// section and line and leaves every file byte for byte; a failure after the reading ends its
// listing with the reason.
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "layrex.h"
#include "lrx_job.h"

namespace layrex_test {
namespace {

using console_test::Console_Capture;
using console_test::Folder_Files;
using console_test::Scratch_Directory;
using console_test::Write_File;

struct Result {
    int status = 0;
    std::vector<std::string> lines;
};

Result Run_Job(const Lrx_Job& job) {
    Write_File("job.lrx", job.Text());
    Sfc_Path();
    Console_Capture console;
    Result r;
    r.status = Run_Layrex({"job.lrx"});
    r.lines = console.lines();
    return r;
}

bool Has_Text(const std::vector<std::string>& lines, const std::string& text) {
    for (const auto& l : lines)
        if (l.find(text) != std::string::npos) return true;
    return false;
}

// The job with `from` replaced by `to` in one of its sections.
Lrx_Job With(Lrx_Job job, std::string Lrx_Job::*section, const std::string& from,
             const std::string& to) {
    std::string& text = job.*section;
    text.replace(text.find(from), from.size(), to);
    return job;
}

Lrx_Job Good() {
    Lrx_Job job;
    job.calculation = "CALCULATION\nSIMULATION\nPOWDER 30 120 0.02\nREPLACE_FILES\n";
    return job;
}

TEST(Failed_Runs, Bad_Input_After_A_Good_Run_Leaves_The_Outputs_As_They_Were) {
    Scratch_Directory scratch("try.v2/job.d");
    ASSERT_EQ(Run_Job(Good()).status, 0);
    ASSERT_TRUE(std::filesystem::exists("job.out"));
    ASSERT_TRUE(std::filesystem::exists("job.dat"));
    const struct {
        const char* what;
        Lrx_Job job;
        std::string message;
    } cases[] = {
        {"wavelength Inf", With(Good(), &Lrx_Job::instrumental, "1.5406", "Inf"),
         "the number Inf is not finite"},
        {"wavelength 0", With(Good(), &Lrx_Job::instrumental, "1.5406", "0"),
         "the wavelength must be positive"},
        {"cell edge of a million angstrom", With(Good(), &Lrx_Job::structural, "2.087121", "1e6"),
         "is beyond what a run can calculate"},
        {"cell edges of a million angstrom",
         With(Good(), &Lrx_Job::structural, "2.556191 2.556191", "1e6 1e6"),
         "is beyond what a run can calculate"},
        {"complex spread", With(Good(), &Lrx_Job::instrumental, "-0.005", "-0.5"),
         "the profile's spread is complex at 2theta ="},
        {"probability above 1", With(Good(), &Lrx_Job::transitions, "LT 1 ", "LT 1.5 "),
         "lies outside 0 to 1"},
        {"fraction beyond single precision",
         With(Good(), &Lrx_Job::transitions, "2/3", "1e30/1e-30"), "beyond single precision"},
        {"no layers", With(Good(), &Lrx_Job::stacking, "INFINITE", "0\n 0"),
         "the number of layers in the crystal must be at least 1"},
    };
    for (const auto& c : cases) {
        const auto before = Folder_Files();
        const Result r = Run_Job(c.job);
        EXPECT_EQ(r.status, 1) << c.what;
        EXPECT_TRUE(Has_Text(r.lines, c.message)) << c.what;
        EXPECT_TRUE(Has_Text(r.lines, " => Section ")) << c.what;
        auto after = Folder_Files();
        after["job.lrx"] = before.at("job.lrx");
        EXPECT_TRUE(after == before) << c.what;
    }
    // A model whose calculation fails after the reading (the symmetry tests find no reciprocal
    // point to draw for a c edge of 1e-30 angstrom, where they once drew for ever): the listing
    // of the failed run ends with the reason, the simulated pattern stays as it was.
    const auto before = Folder_Files();
    const Result r = Run_Job(With(With(Good(), &Lrx_Job::structural, "2.087121", "1e-30"),
                                  &Lrx_Job::structural, "SYMM -3M", "SYMM UNKNOWN"));
    EXPECT_EQ(r.status, 1);
    const std::string reason = "no reciprocal point can be drawn within the sampling angle";
    EXPECT_TRUE(Has_Text(r.lines, reason));
    // The listing ends with the abnormal end and the error messages of the console, the cause
    // first.
    const auto listing = console_test::File_Lines("job.out");
    const auto end =
        std::find(listing.begin(), listing.end(), " => LAYREX was terminated abnormally!");
    ASSERT_NE(end, listing.end());
    ASSERT_EQ(listing.end() - end, 3);
    EXPECT_NE(end[1].find(reason), std::string::npos) << end[1];
    EXPECT_EQ(end[2], " ERROR in GET_SYM: error returned by TST_ROT");
    EXPECT_TRUE(Folder_Files().at("job.dat") == before.at("job.dat"));
}

// Under a file-size limit (ulimit -f) of 8 to 16 kB the listing is written and the simulated
// pattern is not: the run ends with status 1, not normally, the listing ends with the reason
// naming the pattern's file, and the pattern of the run before stays as it was.
TEST(Failed_Runs, A_Pattern_The_File_Size_Limit_Cuts_Ends_The_Listing_With_The_Reason) {
    Scratch_Directory scratch("try.v2/job.d");
    ASSERT_EQ(Run_Job(Good()).status, 0);
    const std::string pattern = console_test::Read_File("job.dat");
    ASSERT_GT(pattern.size(), 16u * 1024u);
    for (const rlim_t kb : {8, 12, 16}) {
        SCOPED_TRACE(std::to_string(kb) + " kB");
        rlimit saved{};
        ::getrlimit(RLIMIT_FSIZE, &saved);
        rlimit low = saved;
        low.rlim_cur = kb * 1024;
        ::setrlimit(RLIMIT_FSIZE, &low);
        const Result r = Run_Job(Good());
        ::setrlimit(RLIMIT_FSIZE, &saved);
        EXPECT_EQ(r.status, 1);
        EXPECT_FALSE(Has_Text(r.lines, "LAYREX ended normally"));
        const auto listing = console_test::File_Lines("job.out");
        ASSERT_GE(listing.size(), 2u);
        EXPECT_EQ(listing[listing.size() - 2], " => LAYREX was terminated abnormally!");
        EXPECT_EQ(listing.back(), " => ERROR: the file job.dat could not be written completely");
        EXPECT_EQ(console_test::Read_File("job.dat"), pattern);
    }
}

// Every numeric keyword of every section, with each value that no run can use.
TEST(Failed_Runs, Numbers_That_Cannot_Be_Used_Are_Refused_At_Reading) {
    const std::vector<std::string> not_finite = {"NaN", "Inf", "-Inf", "1e400", "1e39"};
    const std::vector<std::string> none, not_positive = {"0", "-1"};
    struct Field {
        std::string Lrx_Job::*section;
        const char* from;  // the text of the default job to replace
        const char* to;    // what replaces it, @ where the value goes
        std::vector<std::string> more;
    };
    const Field fields[] = {
        {&Lrx_Job::instrumental, "1.5406", "@", not_positive},
        {&Lrx_Job::instrumental, "0.01 -0.005", "@ -0.005", none},
        {&Lrx_Job::instrumental, "5000 5000", "5000 @", none},
        {&Lrx_Job::structural, "2.556191 2.556191", "@ 2.556191", not_positive},
        {&Lrx_Job::structural, "2.087121", "@", not_positive},
        {&Lrx_Job::structural, "120", "@", {"0", "180", "-1"}},
        {&Lrx_Job::layer, "0.5 1.0", "@ 1.0", none},
        {&Lrx_Job::layer, "1 0 0 0 0.5", "1 0 @ 0 0.5", none},
        {&Lrx_Job::transitions, "LT 1 ", "LT @ ", none},
        {&Lrx_Job::transitions, "2/3", "@/3", none},
        {&Lrx_Job::calculation, "30 120", "@ 120", {"-1", "200"}},
        {&Lrx_Job::calculation, "0.02", "@", {"0", "-1"}},
    };
    // Counts and numbers held in an int.
    const std::vector<std::string> beyond_int = {"2147483648", "-2147483649"};
    const Field integers[] = {
        {&Lrx_Job::structural, "NLAYERS 1", "NLAYERS @", beyond_int},
        {&Lrx_Job::layer, "ATOM CU 1", "ATOM CU @", beyond_int},
    };
    Scratch_Directory scratch("try.v2/job.d");
    for (const Field& f : integers)
        for (const std::string& v : f.more) {
            std::string to = f.to;
            to.replace(to.find('@'), 1, v);
            for (const auto& e : std::filesystem::directory_iterator("."))
                std::filesystem::remove(e.path());
            const Result r = Run_Job(With(Good(), f.section, f.from, to));
            EXPECT_EQ(r.status, 1) << to;
            EXPECT_TRUE(Has_Text(r.lines, " => Section ")) << to;
            for (const auto& [name, bytes] : Folder_Files()) EXPECT_EQ(name, "job.lrx") << to;
        }
    for (const Field& f : fields) {
        std::vector<std::string> values = not_finite;
        values.insert(values.end(), f.more.begin(), f.more.end());
        for (const std::string& v : values) {
            std::string to = f.to;
            to.replace(to.find('@'), 1, v);
            const std::string label = std::string(f.from) + " -> " + to;
            for (const auto& e : std::filesystem::directory_iterator("."))
                std::filesystem::remove(e.path());
            const Result r = Run_Job(With(Good(), f.section, f.from, to));
            EXPECT_EQ(r.status, 1) << label;
            EXPECT_TRUE(Has_Text(r.lines, " => Section ")) << label;
            for (const auto& [name, bytes] : Folder_Files()) EXPECT_EQ(name, "job.lrx") << label;
        }
    }
}

}  // namespace
}  // namespace layrex_test
