// Counts of points that a pattern file gives or implies (a header's count, a range over its
// step, a grid to 160 degrees) are held to what the rest of the file can hold before they size
// the record: each reading runs in a child under a limit on its CPU time, so that a count that
// sized gigabytes, or a loop over it, fails its case rather than the test process.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "patterns/diffraction_patterns.h"
#include "support/child_limits.h"
#include "support/scratch_files.h"

namespace quarnel {
namespace {

namespace fs = std::filesystem;

std::string Ten_Values(float first) {
    std::string line;
    char buf[32];
    for (int k = 0; k < 10; ++k) {
        std::snprintf(buf, sizeof buf, "%8.1f", double(first + static_cast<float>(k)));
        line += buf;
    }
    return line + "\n";
}

std::string File_Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// What a reading in a child gave: the module's error text (empty when none), the points read,
// the room of the record, and the growth of the child's resident memory over the reading.
struct Outcome {
    bool ended = false;
    std::string note;
    std::string error;
    long long npts = -1, room = -1, grown_kib = -1;
};

Outcome Read_In_Child(const fs::path& path, const std::string& mode) {
    Outcome o;
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) return o;
    const child_limits::Limits limits = child_limits::For_Cpu(20);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipe_ends[0]);
        child_limits::Limit_Cpu_Time(limits.cpu_seconds);
        rusage before{}, after{};
        ::getrusage(RUSAGE_SELF, &before);
        Diffraction_Pattern p;
        Read_Pattern_File(path.string(), p, mode);
        ::getrusage(RUSAGE_SELF, &after);
        std::ostringstream s;
        s << p.npts << ' ' << p.y.size() << ' ' << (after.ru_maxrss - before.ru_maxrss) << '\n'
          << (DiffPattern_Error ? std::string(DiffPattern_Error_Text) : std::string());
        const std::string text = s.str();
        if (::write(pipe_ends[1], text.data(), text.size()) < 0) ::_exit(2);
        ::_exit(0);
    }
    ::close(pipe_ends[1]);
    std::string text;
    char buf[4096];
    for (ssize_t got; (got = ::read(pipe_ends[0], buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<std::size_t>(got));
    ::close(pipe_ends[0]);
    const child_limits::Ending ending = child_limits::Wait(pid, limits);
    o.note = ending.note(limits);
    o.ended = ending.exited() && ending.exit_status() == 0;
    std::istringstream in(text);
    in >> o.npts >> o.room >> o.grown_kib;
    in.ignore(1);
    std::getline(in, o.error, '\0');
    return o;
}

// A case: the file, its reading mode, and the refusal it gets (empty: it is read, with `npts`
// points and a record of `room`).
struct Case {
    const char* name;
    const char* mode;
    std::string text;
    std::string refusal;
    int npts = 0, room = 0;
};

TEST(Pattern_Count_Bounds, CountsTheFileCannotHoldAreRefusedWithTheirLine) {
    const std::string uxd_head = "_START=10.0\n_STEPSIZE=0.02\n";
    const std::string uxd_data = "_COUNTS\n5 7 9\n";
    // The rest of a file after the line that starts the data: "5 7 9" holds at most 3 numbers.
    auto beyond = [](const std::string& count, const std::string& where, int most) {
        return " Error in Intensity file: " + count + " points (" + where +
               "), more than the rest of the file can hold (at most " + std::to_string(most) +
               ")";
    };
    std::string dmc_values = Ten_Values(1.0f) + Ten_Values(11.0f);
    const Case cases[] = {
        // Socabim UXD: a declared count is room, and the data end where the file does; room
        // beyond both the data the file can hold and what a short block may keep (70000 points)
        // is not made. Counts no integer holds are refused, and grids are room as well.
        {"scan.uxd", "SOCABIM", uxd_head + "_STEPCOUNT=2000000000\n" + uxd_data, "", 3, 70000},
        {"scan.uxd", "SOCABIM", uxd_head + "_STEPCOUNT=1000000000\n" + uxd_data, "", 3, 70000},
        {"scan.uxd", "SOCABIM", uxd_head + "_STEPCOUNT=4\n" + uxd_data, "", 3, 4},
        {"scan.uxd", "SOCABIM", uxd_head + "_STEPCOUNT=1e9\n" + uxd_data,
         " The word 1e9 in line 3 of scan.uxd is not an integer: _STEPCOUNT=1e9"},
        {"scan.uxd", "SOCABIM", uxd_head + "_STEPCOUNT=2147483648\n" + uxd_data,
         " The number 2147483648 in line 3 of scan.uxd is beyond the range of an integer "
         "field: _STEPCOUNT=2147483648"},
        // A count of 0 or less is no count: the record is made for the grid to 160 degrees
        // (7501 points from 10 in steps of 0.02), no larger than the data or a short block can
        // be.
        {"scan.uxd", "SOCABIM", uxd_head + "_STEPCOUNT=-5\n" + uxd_data, "", 3, 7501},
        {"scan.uxd", "SOCABIM", uxd_head + "_STEPCOUNT=3\n" + uxd_data, "", 3, 3},
        {"scan.uxd", "SOCABIM", "_START=0\n_STEPSIZE=0.00001\n" + uxd_data, "", 3, 70000},
        {"scan.uxd", "SOCABIM", "_START=-1e30\n_STEPSIZE=0.01\n" + uxd_data, "", 3, 70000},
        {"scan.uxd", "SOCABIM", "_START=10\n_STEPSIZE=1e-300\n" + uxd_data,
         " Error on Socabim UXD Intensity file: line 2, _STEPSIZE must be positive"},
        // The free format's range line: 1000 degrees in steps of 1e-5 (1e8 + 1 points, a float
        // of 1e8), and a range no index holds.
        {"free.dat", "DEFAULT", "0 0.00001 1000\n1 2 3\n",
         beyond("100000000", "range header, line 1 of free.dat", 3)},
        {"free.dat", "DEFAULT", "0 0.01 1e30\n1 2 3\n",
         beyond("1.0000E+32", "range header, line 1 of free.dat", 3)},
        {"scan.gsa", "GSAS", "t\nBANK 1 2000000000 200000000 CONST 1000 5 0 0\n 0   100 2   100\n",
         beyond("2000000000", "BANK line, line 2 of scan.gsa", 10)},
        // "10 0.5 11" and "100 200 300" hold 5 and 6 numbers.
        {"b73.dat", "B73", "t\nl2\nl3\n2000000000 0 0 1 1 1000\n10 0.5 11\n100 200 300\n",
         beyond("2000000000", "NPTS, line 4 of b73.dat", 11)},
        // Lines of ten fields of eight columns hold 40 numbers written apart.
        {"dmc.dat", "DMC", "t\nl\n0 0.0000001 100\n" + dmc_values,
         beyond("1000000000", "2theta range, line 3 of dmc.dat", 80)},
        {"nls.dat", "NLS", "! c\n0 0.0000001 100\n" + dmc_values,
         beyond("1000000000", "2theta range, line 2 of nls.dat", 80)},
        {"k7rold.dat", "K7ROLD", "0 0.0000001 100\n" + dmc_values,
         beyond("1000000000", "2theta range, line 1 of k7rold.dat", 80)},
        {"time.dat", "TIMEVARIABLE",
         "title\n2\n3\n4\n0 0.0000001 100\n    1.       100    3.       300\n",
         beyond("1000000000", "2theta range, line 5 of time.dat", 16)},
        // A range far too wide for any index is refused as well, not converted.
        {"dmc.dat", "DMC", "t\nl\n-1e30 0.01 1e30\n" + dmc_values,
         beyond("2.0000E+32", "2theta range, line 3 of dmc.dat", 80)},
        // The lines after the count's, of L characters each, hold (L + 1) / 2 numbers: 10 + 8 + 4
        // in the JCAMP file, 4 + 10 in the UDF file (whose 0.58 degrees in steps of 1e-7 come to
        // 5800000 points in single precision), 7 + 8 + 5 in the CSV file.
        {"scan.jcp", "PANALYTICAL",
         "title\n## FIRSTX= 10.0\n## DELTAX= 0.02\n## NPOINTS= 2000000000\n"
         "## XYDATA= X++<Y..Y>\n   10.000 1 2 3\n## END=\n",
         beyond("2000000000", "## NPOINTS=, line 4 of scan.jcp", 22)},
        {"scan.udf", "PANALYTICAL",
         "title\nDataAngleRange,    5.0000,    5.5800,/\nScanStepSize,    0.0000001,/\nRawScan\n"
         "       1,       2,/\n",
         beyond("5800000", "scan range, line 3 of scan.udf", 14)},
        {"scan.csv", "PANALYTICAL",
         "No. of points,2000000000\n[Scan points]\nAngle,Intensity\n10.00,100\n",
         beyond("2000000000", "No. of points, line 1 of scan.csv", 20)},
    };
    const fs::path dir = test_support::Scratch_Path("count_bounds");
    fs::create_directories(dir);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.mode + ":\n" + c.text);
        const fs::path path = dir / c.name;
        std::ofstream(path, std::ios::binary) << c.text;
        const Outcome o = Read_In_Child(path, c.mode);
        ASSERT_TRUE(o.ended) << o.note;
        EXPECT_EQ(o.error, c.refusal);
        if (c.refusal.empty()) {
            EXPECT_EQ(o.npts, c.npts);
            EXPECT_EQ(o.room, c.room);
        }
        // No record of the count was allocated (a thousand million points would take
        // gigabytes), and the file is as it was, alone in its folder.
        EXPECT_LT(o.grown_kib, 64 * 1024);
        EXPECT_EQ(File_Bytes(path), c.text);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 1);
        fs::remove(path);
    }
}

// The real measurement of the line-profile standard (8378 points of 15-125 degrees, GSAS STD,
// ten counts a line) written in the layouts that bound their counts by the file's lines: each
// reads every point, the record no larger than the pattern.
TEST(Pattern_Count_Bounds, TheRealMeasurementIsReadInEveryLayout) {
    std::ifstream in(std::string(EXAMPLES_DIR) + "/lab6/NIST660CBI.gsas");
    ASSERT_TRUE(in) << "the LaB6 example";
    std::string line;
    std::vector<std::string> counts;
    std::getline(in, line);
    std::getline(in, line);
    while (std::getline(in, line) && counts.size() < 8378)
        for (std::size_t at = 0; at + 8 <= line.size() && counts.size() < 8378; at += 8)
            counts.push_back(line.substr(at, 8));
    ASSERT_EQ(counts.size(), 8378u);
    double total = 0;
    for (const std::string& c : counts) total += std::stod(c);
    auto joined = [&](int per_line, const char* separator) {
        std::string text;
        for (std::size_t i = 0; i < counts.size(); ++i) {
            text += counts[i];
            text += (i + 1) % per_line == 0 || i + 1 == counts.size() ? "\n" : separator;
        }
        return text;
    };
    const struct {
        const char* name;
        const char* mode;
        std::string text;
        int room;
    } files[] = {
        {"lab6.uxd", "SOCABIM",
         "_STEPSIZE=0.0131303\n_STEPCOUNT=8378\n_START=15.0066\n_COUNTS\n" + joined(8, " "),
         8378},
        // Without a count the grid to 160 degrees (11044 points) is larger than the pattern.
        {"lab6.uxd", "SOCABIM", "_STEPSIZE=0.0131303\n_START=15.0066\n_COUNTS\n" + joined(8, " "),
         11044},
        {"lab6.dat", "DEFAULT", "15.0066 0.0131303 124.9991\n" + joined(10, " "), 8378},
        {"lab6.dat", "B73", "t\nl2\nl3\n8378 300 300 0 1 1\n15.0066 0.0131303 124.9991\n" +
                                joined(10, " "),
         8378},
    };
    const fs::path dir = test_support::Scratch_Path("count_bounds_real");
    fs::create_directories(dir);
    for (const auto& f : files) {
        SCOPED_TRACE(std::string(f.name) + " " + f.mode);
        const fs::path path = dir / f.name;
        std::ofstream(path, std::ios::binary) << f.text;
        Diffraction_Pattern p;
        Read_Pattern_File(path.string(), p, f.mode);
        ASSERT_FALSE(DiffPattern_Error) << DiffPattern_Error_Text;
        EXPECT_EQ(p.npts, 8378);
        EXPECT_EQ(p.y.size(), f.room);
        double sum = 0;
        for (int i = 1; i <= p.npts; ++i) sum += p.y(i);
        EXPECT_DOUBLE_EQ(sum, total);
        fs::remove(path);
    }
}

}  // namespace
}  // namespace quarnel
