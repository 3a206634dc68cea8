// Runs that fail, run as a user starts the program, in a folder whose path holds dots: after a
// good run, each kind of bad input ends with status 1 and leaves every earlier output as it was,
// but for the listing of a run that read its input, which then ends with the reason. And every
// number of the input file, non-finite or beyond what it may hold, is refused at once with
// nothing written.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "ganterix_test_support.h"

namespace {

namespace fs = ganterix_test::fs;
using ganterix_test::Run_Ganterix;
using ganterix_test::Snapshot;
using ganterix_test::Split_Lines;

// A silicon-like job of the workbench's form: ten lines of a cubic cell of 5.43 A.
std::string Job(const std::string& value_lines, const std::string& lines = "") {
    return "# silicon-like lines\n! DATA FILE: job.dat\n! INSTRM: 0\n"
           "! WAVE: 1.540560 1.544390 0.5\nDiamond-type cubic cell\n" +
           value_lines +
           (lines.empty() ? "28.448\n47.299\n56.128\n69.139\n76.378\n88.041\n94.954\n106.716\n"
                            "114.095\n127.558\n"
                          : lines);
}

const std::string good_values =
    "8 2 1 0 0 0 0 0\n0 0 0 0 1000 0 0\n1.540598 0 0 0\n0.03 5.0 0 0.0 1\n";

std::string Last_Line(const std::string& text) {
    const auto lines = Split_Lines(text);
    for (auto it = lines.rbegin(); it != lines.rend(); ++it)
        if (it->find_first_not_of(' ') != std::string::npos) return *it;
    return {};
}

struct Bad_Run {
    const char* what;
    std::string input;       // the job's new input file
    std::string background;  // a background file beside it, when not empty
    long file_size;          // the largest file the run may write (0: no limit)
    std::string said;        // in what the run says
    std::string reason;      // the listing's last line, when the run writes its listing
};

class Failed_Runs : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("ganterix_failed." + std::to_string(::getpid()));
        folder_ = root_ / "run.v1.d";
        fs::remove_all(root_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(root_); }
    void Write(const std::string& name, const std::string& text) {
        std::ofstream(folder_ / name, std::ios::binary) << text;
    }
    // The program's routine itself, in the job's folder: for the many short runs of a table.
    ganterix_test::Process_Result Run_In_Process(const std::vector<std::string>& arguments) {
        const fs::path previous = fs::current_path();
        fs::current_path(folder_);
        ganterix_test::Process_Result r;
        // Its CPU time, which the tables bound: the clock runs faster on a busy machine.
        const failed_runs::Cpu_Stopwatch clock;
        ::testing::internal::CaptureStdout();
        r.status = ganterix::Main_Dichotomy_Indexing(arguments);
        r.output = ::testing::internal::GetCapturedStdout();
        r.seconds = clock.seconds();
        fs::current_path(previous);
        return r;
    }
    fs::path root_, folder_;
};

TEST_F(Failed_Runs, BadInputsLeaveTheFilesOfAGoodRun) {
    std::string many_lines;
    for (int i = 0; i < 151; ++i) many_lines += std::to_string(10.0 + 0.5 * i) + "\n";
    const Bad_Run cases[] = {
        {"a value of the wrong kind",
         Job("8 2 1 0 0 0 0 0\nx 0 0 0 1000 0 0\n1.540598 0 0 0\n0.03 5.0\n"), "", 0,
         " ! ERROR READING THE job.gnx FILE AT LINE  6!", ""},
        {"a number beyond what it may hold",
         Job("8 7 1 0 0 0 0 0\n0 0 0 0 1000 0 0\n1.540598 0 0 0\n0.03 5.0\n"), "", 0,
         " ! ITYPE must be 1, 2, 3 or 4: line 5 of the job.gnx file", ""},
        {"more lines than the lists hold", Job(good_values, many_lines), "", 0,
         " ! More than 150 observation lines: line 159 of the job.gnx file", ""},
        {"a background file that cannot be read", Job(good_values), "! points\n10.0 abc\n", 0,
         " ! ERROR READING THE job_background.xy FILE AT LINE  2!", ""},
        {"lines that are all orders of the first",
         Job("5 2 1 0 0 0 0 0\n0 0 0 0 1000 0 0\n1.540598 0 0 0\n0.03 5.0\n",
             "8.8357\n17.7245\n26.7225\n35.8919\n45.3060\n"),
         "", 0, " EXPERIMENTAL ERROR TOO LARGE !", "  EXPERIMENTAL ERROR TOO LARGE !"},
        {"as many tolerated lines as lines",
         Job("5 2 1 0 0 0 0 0\n0 0 0 0 1000 0 0\n1.540598 0 0 0\n0.03 5.0 4 0.0 0\n"), "", 0,
         "  the number of input lines !!", "  the number of input lines !!"},
        {"more than a hundred solutions",
         "many solutions\n6 2 1 1 1 1 0 0\n0 0 0 0 2000 0 0\n1.5406 0 0 0\n0.10 0.01 0 0.0 0 1 0\n"
         "21.3\n25.1\n28.7\n33.9\n35.2\n37.1\n",
         "", 0, "THE CALCULATION HAS BEEN STOPPED.",
         "                             PLEASE, CHECK YOUR INPUT DATA!"},
        // A longer listing (four systems searched) than the disk takes, while the ordered
        // listing of the good run would still fit.
        {"a disk that fills up",
         Job("8 2 1 1 1 1 0 0\n0 0 0 0 1000 0 0\n1.540598 0 0 0\n0.03 5.0 0 0.0 1\n"), "", 10000,
         "job.ind", ""},
    };
    for (const Bad_Run& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        Write("ganterix04.ini", "create_ZID_input_file=y\ncreate_CRY_input_file=y\n");
        Write("job.gnx", Job(good_values));
        const auto good = Run_Ganterix({"job"}, folder_);
        ASSERT_EQ(good.status, 0) << good.output;
        for (const char* name :
             {"job.ind", "job.ucp", "job.ord", "job_1.cry", "job_ganterix_cell.sum"})
            ASSERT_TRUE(fs::exists(folder_ / name)) << name;
        Write("job.gnx", c.input);
        if (!c.background.empty()) Write("job_background.xy", c.background);
        auto before = Snapshot(folder_);
        const auto run = Run_Ganterix({"job.gnx"}, folder_, c.file_size);
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find(c.said), std::string::npos) << run.output;
        auto after = Snapshot(folder_);
        if (!c.reason.empty()) {
            EXPECT_EQ(Last_Line(after["job.ind"]), c.reason);
            after.erase("job.ind");
            before.erase("job.ind");
        }
        EXPECT_EQ(after, before) << run.output;
    }
}

// The job of every number: the wavelength line, seven values on L5, an error of its own and
// two extra columns on each observation line.
std::vector<std::vector<std::string>> Number_Job() {
    return {{"! WAVE:", "1.54056", "1.54439", "0.5"},
            {"Diamond-type cubic cell"},
            {"6", "2", "1", "0", "0", "0", "0", "0"},
            {"0", "0", "0", "0", "1000", "0", "0"},
            {"1.540598", "0", "0", "0"},
            {"1.0", "5.0", "0", "0.0", "1", "0", "2"},
            {"28.448", "0.03", "100", "5"},
            {"47.299", "0.03", "80", "5"},
            {"56.128", "0.03", "60", "5"},
            {"69.139", "0.03", "40", "5"},
            {"76.378", "0.03", "30", "5"},
            {"88.041", "0.03", "20", "5"}};
}

std::string Text_Of(const std::vector<std::vector<std::string>>& lines) {
    std::string text = "! DATA FILE: job.dat\n! INSTRM: 0\n";
    for (const auto& line : lines) {
        for (std::size_t i = 0; i < line.size(); ++i) text += (i == 0 ? "" : " ") + line[i];
        text += "\n";
    }
    return text;
}

// Every number of the program's own table with values it cannot take: what no number holds
// (NaN, infinities, beyond single precision), integers beyond int, and 0, negatives and large
// values where its limits refuse them. Each run (in the test's process, there are many) ends
// with status 1 within a second, writing nothing, and names the file and the line.
TEST_F(Failed_Runs, NumbersBeyondWhatTheyMayHoldAreRefusedAtReading) {
    const char* const always[] = {"NaN", "nan", "Inf", "-Inf", "1e400", "-1e39"};
    const char* const beyond_int[] = {"2147483648", "-2147483649"};
    const char* const by_limits_real[] = {"2147483648", "-2147483649", "0", "-1", "1e30"};
    const char* const by_limits_integer[] = {"0", "-1"};
    int runs = 0;
    for (const ganterix::Input_Number& number : ganterix::Input_Numbers()) {
        const int row = number.line == ganterix::Input_Number::wave_line          ? 0
                        : number.line == ganterix::Input_Number::observation_line ? 6
                                                                                  : number.line;
        const std::size_t item =
            static_cast<std::size_t>(number.item) + (row == 0 ? 1 : 0);  // after "! WAVE:"
        std::vector<std::string> values(std::begin(always), std::end(always));
        if (number.integer)
            values.insert(values.end(), std::begin(beyond_int), std::end(beyond_int));
        for (const char* v :
             number.integer
                 ? std::vector<const char*>(std::begin(by_limits_integer),
                                            std::end(by_limits_integer))
                 : std::vector<const char*>(std::begin(by_limits_real), std::end(by_limits_real)))
            if (!number.Accepts(number.integer ? std::strtod(v, nullptr)
                                               : static_cast<float>(std::strtod(v, nullptr))))
                values.push_back(v);
        for (const std::string& value : values) {
            SCOPED_TRACE(std::string(number.name) + " = " + value);
            auto lines = Number_Job();
            lines[static_cast<std::size_t>(row)][item] = value;
            fs::remove_all(folder_);
            fs::create_directories(folder_);
            Write("job.gnx", Text_Of(lines));
            const auto before = Snapshot(folder_);
            const auto run = Run_In_Process({"job.gnx"});
            ++runs;
            EXPECT_EQ(run.status, 1) << run.output;
            EXPECT_LT(run.seconds, 1.0);
            EXPECT_EQ(Snapshot(folder_), before) << run.output;
            // The line of the file: the wavelength line is line 3, L2 line 5, the first
            // observation line 9.
            const int line = row == 0 ? 3 : row == 6 ? 9 : row + 3;
            const bool named =
                run.output.find("job.gnx FILE AT LINE " + std::string(line < 10 ? " " : "") +
                                std::to_string(line)) != std::string::npos ||
                run.output.find("line " + std::to_string(line) + " of the job.gnx file") !=
                    std::string::npos;
            EXPECT_TRUE(named) << run.output;
        }
    }
    EXPECT_GT(runs, 150);
}

// A job whose values are all good runs to its end: the table's job is one the program takes.
// Its total time is the time the run took, never less than 0.
TEST_F(Failed_Runs, TheJobOfEveryNumberRuns) {
    Write("ganterix04.ini", "create_ZID_input_file=n\n");
    Write("job.gnx", Text_Of(Number_Job()));
    const auto run = Run_Ganterix({"job.gnx"}, folder_);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("Cubic"), std::string::npos) << run.output;
    const std::string time = "--- T O T A L   CALCULATION TIME :";
    const std::size_t at = run.output.find(time);
    ASSERT_NE(at, std::string::npos);
    const double seconds = std::stod(run.output.substr(at + time.size(), 10));
    EXPECT_GE(seconds, 0.0);
    EXPECT_LE(seconds, run.seconds);
}

// A limit typed as it stands is taken, though single precision holds it a little above or below.
TEST(Input_Numbers, TheLimitsThemselvesAreTaken) {
    for (const ganterix::Input_Number& number : ganterix::Input_Numbers()) {
        SCOPED_TRACE(number.name);
        const double low = number.integer ? number.low : static_cast<float>(number.low);
        const double high = number.integer ? number.high : static_cast<float>(number.high);
        // (A value at most 1e-5 of a number with a default is that default.)
        if (!(number.takes_default && low <= 1e-5)) {
            EXPECT_EQ(number.Accepts(low), !number.low_open);
        }
        EXPECT_EQ(number.Accepts(high), !number.high_open);
    }
}

// Densities whose error is as large as the density give no upper volume per formula unit.
TEST_F(Failed_Runs, DensityErrorBelowTheDensity) {
    auto lines = Number_Job();
    lines[4] = {"1.540598", "100", "2", "2"};
    Write("job.gnx", Text_Of(lines));
    const auto run = Run_Ganterix({"job.gnx"}, folder_);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find(" ! DELDEN must be below DENS: line 7 of the job.gnx file"),
              std::string::npos)
        << run.output;
}

}  // namespace
