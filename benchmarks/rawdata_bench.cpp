// Raw numors: summing 100 K7R numors (25 counters x 100 frames) by splines, 100 X52 numors of
// 1600 cells cell by cell, and reading one X52 numor of 1600 counts from a file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "bench_scratch.h"
#include "rawdata/numor_readers.h"
#include "rawdata/numor_sums.h"

namespace {

using namespace quarnel;

// Selects every numor of a list; the array counts from 1, like the numor list it goes with.
Array<bool, 1> all_active(int n) {
    Array<bool, 1> a(n);
    for (int i = 1; i <= n; ++i) a(i) = true;
    return a;
}

void BM_Sum_K7R_Numors(benchmark::State& state) {
    Powder_Numor_List list;
    Create_Powder_Numor_List(100, 25, 4, 100, list);
    for (int k = 1; k <= 100; ++k) {
        Powder_Numor_Record& r = list(k);
        r.instrument = "K7R";
        r.n_angles = 2;
        for (int f = 1; f <= 100; ++f) {
            r.frame_values(2, f) = 1000.0f;
            // The positions advance by 0.05 per frame and are shifted by 0.001 per numor, from
            // 5.001 (first frame of the first numor) to 10.05 (last of the last). No two numors
            // share the same grid, so their counts cannot simply be added frame by frame.
            r.frame_values(3, f) = 5.0f + 0.05f * (f - 1) + 0.001f * k;
            for (int i = 1; i <= 25; ++i) r.counts(i, f) = 100.0f + ((f * 7 + i * 3 + k) % 50);
        }
    }
    const Array<bool, 1> active = all_active(100);
    Diffraction_Pattern p;
    for (auto _ : state) {
        Sum_Active_Numors(list, 100, active, p);
        benchmark::DoNotOptimize(p.y(1));
    }
}
BENCHMARK(BM_Sum_K7R_Numors)->Unit(benchmark::kMillisecond);

void BM_Sum_X52_Numors(benchmark::State& state) {
    Powder_Numor_List list;
    // One frame of 1600 cells per numor, with the same step in all of them, unlike the shifted
    // frames of the K7R case.
    Create_Powder_Numor_List(100, 1600, 0, 1, list);
    for (int k = 1; k <= 100; ++k) {
        Powder_Numor_Record& r = list(k);
        r.instrument = "X52";
        r.scan_step = 0.1f;
        r.monitor = 1.0e5f;
        for (int c = 1; c <= 1600; ++c) r.counts(c, 1) = static_cast<float>((c * 13 + k) % 400);
    }
    const Array<bool, 1> active = all_active(100);
    Diffraction_Pattern p;
    for (auto _ : state) {
        // The last argument is the same figure as the monitor stored in each numor above.
        Sum_Active_Numors(list, 100, active, p, 1.0e5f);
        benchmark::DoNotOptimize(p.y(1));
    }
}
BENCHMARK(BM_Sum_X52_Numors)->Unit(benchmark::kMillisecond);

// An X52 numor of the accepted layout with 1600 counts.
std::string write_x52_numor() {
    // The stream is local, so returning closes and flushes the file before the caller hands the
    // path to the reader.
    const std::string path = bench::Run_Scratch().file("marlinde_bench_x52");
    std::ofstream out(path);
    auto count_line = [&](int a, int b) {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%8d%8d", a, b);
        out << buf << '\n';
    };
    // Writes one block of reals: a row of ten F, the count line, then the values five to a line in
    // 16 columns. The test k == n ends a short last line without adding a blank one after a full
    // line: 52 values give ten full lines and one of two, 10 values exactly two lines.
    auto reals = [&](int n) {
        out << std::string(10, 'F') << '\n';
        count_line(n, 0);
        for (int k = 1; k <= n; ++k) {
            char buf[20];
            std::snprintf(buf, sizeof buf, "%16.6f", 1.5 * k);
            out << buf << (k % 5 == 0 || k == n ? "\n" : "");
        }
    };
    out << std::string(10, 'R') << '\n';
    count_line(12345, 0);
    out << std::string(10, 'A') << '\n';
    count_line(32, 0);
    out << "X52 user      date\n";
    out << std::string(10, 'A') << '\n';
    count_line(40, 0);
    out << "Title : Si powder Local SAMPLE             : Si Experimentalist\n";
    out << std::string(10, 'S') << '\n';
    count_line(0, 0);
    for (int n : {5, 10, 10, 10, 52, 5}) reals(n);
    out << std::string(10, 'J') << '\n';
    count_line(1600, 0);
    // Eight counts to a line; 1600 is a multiple of 8, so the last of the 200 lines is closed
    // without a further test. A count that is not a multiple would leave the last line open.
    for (int k = 1; k <= 1600; ++k) {
        char buf[20];
        std::snprintf(buf, sizeof buf, "%10d", (k * 37) % 5000);
        out << buf << (k % 8 == 0 ? "\n" : "");
    }
    return path;
}

void BM_Read_X52_Numor(benchmark::State& state) {
    const std::string path = write_x52_numor();
    Powder_Numor_Record r;
    for (auto _ : state) {
        Read_Powder_Numor_X52(path, r);
        benchmark::DoNotOptimize(r.counts(1, 1));
    }
    // A read that failed or stopped early would show up as a very fast one, so the count is
    // checked along with the error flag.
    if (Instrm_Data_Error || r.n_counts != 1600) state.SkipWithError("the numor did not read");
    std::remove(path.c_str());
}
BENCHMARK(BM_Read_X52_Numor)->Unit(benchmark::kMicrosecond);

}  // namespace
