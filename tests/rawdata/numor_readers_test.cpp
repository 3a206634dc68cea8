#include "rawdata/numor_readers.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "numor_writer.h"
#include "rawdata/numor_blocks.h"
#include "support/scratch_files.h"

namespace {

using namespace quarnel;
using numor_test::head_a;
using numor_test::Numor_Writer;
namespace fs = std::filesystem;

fs::path scratch() {
    static const fs::path dir = [] {
        fs::path d = quarnel::test_support::Scratch_Path("rawdata_readers");
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

// Header integers and reals with the given entries set (1-based), the rest zero.
std::vector<long long> ints_with(int n, std::initializer_list<std::pair<int, long long>> set) {
    std::vector<long long> v(n, 0);
    for (auto [k, x] : set) v[k - 1] = x;
    return v;
}
std::vector<double> reals_with(int n, std::initializer_list<std::pair<int, double>> set) {
    std::vector<double> v(n, 0.0);
    for (auto [k, x] : set) v[k - 1] = x;
    return v;
}

// A K7R numor of `frames` frames, frame f: monitor 1000 + f, time 2000 + 10 f ms, 2-theta
// 10000 + 100 f millidegrees, counts 100 f + k.
Numor_Writer k7r_numor(int frames, int drop_last = 0, const std::string& name = "K7R") {
    Numor_Writer w;
    w.R(54321);
    w.A(head_a(name, "user", "25-Dec-26 10:00"));
    w.A("Nickel powder at 300 K, long run of the night");
    w.S();
    w.F(reals_with(50, {{18, 1.594}, {46, 300}, {47, 301}, {48, 302.5}, {49, 0.25}, {50, 1.5}}));
    w.I(ints_with(31, {{4, 3}, {5, 2}, {7, frames}, {24, 25}}));
    std::vector<long long> v;
    for (int f = 1; f <= frames; ++f) {
        v.insert(v.end(), {1000 + f, 2000 + 10 * f, 10000 + 100 * f, 7});
        for (int k = 1; k <= 25; ++k) v.push_back(100 * f + k);
    }
    v.resize(v.size() - drop_last);
    w.I(v);
    return w;
}

TEST(PowderReaders, K7RFramesAndHeader) {
    const fs::path file = scratch() / "k7r_054321";
    k7r_numor(10).write(file);
    Powder_Numor_Record r;
    Load_Powder_Numor(file.string(), " k7r", r);
    ASSERT_FALSE(Instrm_Data_Error) << Instrm_Data_Error_Text;
    EXPECT_EQ(r.numor, 54321);
    EXPECT_EQ(r.instrument, "K7R");
    EXPECT_EQ(r.header, "user         25-Dec-26 10:00");
    EXPECT_EQ(r.title, "Nickel powder at 300 K, long run");
    EXPECT_EQ(r.scan_type, "2theta");
    EXPECT_EQ(r.principal_angle, 3);
    EXPECT_EQ(r.n_frames, 10);
    EXPECT_FLOAT_EQ(r.wavelength, 1.594f);
    EXPECT_FLOAT_EQ(r.t_sample, 302.5f);
    EXPECT_FLOAT_EQ(r.magnetic_field, 1.5f);
    ASSERT_EQ(r.frame_values.rows(), 4);
    ASSERT_EQ(r.frame_values.cols(), 10);
    ASSERT_EQ(r.counts.rows(), 25);
    for (int f = 1; f <= 10; ++f) {
        EXPECT_FLOAT_EQ(r.frame_values(1, f), (2000 + 10 * f) * 0.001f);  // seconds
        EXPECT_FLOAT_EQ(r.frame_values(2, f), 1000.0f + f);
        EXPECT_FLOAT_EQ(r.frame_values(3, f), 10.0f + 0.1f * f);  // degrees
        EXPECT_EQ(r.frame_values(4, f), 0.0f);
        EXPECT_EQ(r.counts(1, f), 100.0f * f + 1);
        EXPECT_EQ(r.counts(25, f), 100.0f * f + 25);
    }
    EXPECT_FLOAT_EQ(r.monitor, 1005.5f);  // mean of 1001..1010
    EXPECT_FLOAT_EQ(r.time, 20.55f);      // (20000 + 10 * 55) ms

    Load_Powder_Numor(file.string(), "K7R", r, true);
    EXPECT_FALSE(Instrm_Data_Error);
    EXPECT_FALSE(Header_Only);
    EXPECT_EQ(r.n_frames, 10);
    EXPECT_FALSE(r.counts.allocated());
    EXPECT_FALSE(r.frame_values.allocated());
    EXPECT_EQ(r.monitor, 0.0f);

    k7r_numor(10, 1).write(file);
    Load_Powder_Numor(file.string(), "K7R", r);
    EXPECT_EQ(Instrm_Data_Error_Text, "Counts problems in Numor format for K7R Instrument");
    EXPECT_EQ(r.counts.rows(), 25);
    EXPECT_EQ(r.counts(1, 1), 0.0f);

    // Small letters in the file pass; another instrument, an extra block, a missing file fail.
    k7r_numor(2, 0, "k7r").write(file);
    Load_Powder_Numor(file.string(), "K7R", r);
    EXPECT_FALSE(Instrm_Data_Error);
    EXPECT_EQ(r.instrument, "k7r");
    k7r_numor(2, 0, "M3T").write(file);
    Load_Powder_Numor(file.string(), "K7R", r);
    EXPECT_EQ(Instrm_Data_Error_Text, "This numor does not correspond with K7R Format");
    Numor_Writer extra = k7r_numor(2);
    extra.J({1});
    extra.write(file);
    Load_Powder_Numor(file.string(), "K7R", r);
    EXPECT_EQ(Instrm_Data_Error_Text, "This numor does not correspond with K7R Format");
    Load_Powder_Numor((scratch() / "none").string(), "K7R", r);
    EXPECT_EQ(Instrm_Data_Error_Text,
              " Problems trying to read the Numor for K7R Instrument in file " +
                  (scratch() / "none").string());
}

TEST(PowderReaders, DispatchByInstrumentKey) {
    const fs::path file = scratch() / "k7r_dispatch";
    k7r_numor(2).write(file);
    Powder_Numor_Record r;
    Load_Powder_Numor(file.string(), "K7ROLD", r);
    EXPECT_EQ(Instrm_Data_Error_Text, " Not Implemented for the Powder Instrument name: K7ROLD");
    Load_Powder_Numor(file.string(), "X52L", r);
    EXPECT_TRUE(Instrm_Data_Error);
    Load_Powder_Numor((scratch() / "012345.Z").string(), "K7R", r);
    EXPECT_EQ(Instrm_Data_Error_Text,
              " Numor file is compressed. Please uncompress the numor before to use this routine");
    // ".Z" in the folder only: read.
    const fs::path in_z = scratch() / "cycle.Z" / "012345";
    k7r_numor(2).write(in_z);
    Load_Powder_Numor(in_z.string(), "K7R", r);
    EXPECT_FALSE(Instrm_Data_Error) << Instrm_Data_Error_Text;
    EXPECT_EQ(r.numor, 54321);
    Load_Powder_Numor("", "K7R", r);
    EXPECT_FALSE(Instrm_Data_Error);
    EXPECT_EQ(r.numor, 0);
    // Empty and binary files.
    { std::ofstream(scratch() / "empty"); }
    Load_Powder_Numor((scratch() / "empty").string(), "K7R", r);
    EXPECT_TRUE(Instrm_Data_Error);
    {
        std::ofstream out(scratch() / "binary", std::ios::binary);
        out.write("RRRRRRRRRR\n\0\1\2", 14);
    }
    Load_Powder_Numor((scratch() / "binary").string(), "S9", r);
    EXPECT_NE(Instrm_Data_Error_Text.find("Problems trying to read"), std::string::npos);
}

Numor_Writer m3t_head(int numor) {
    Numor_Writer w;
    w.R(numor);
    w.A(head_a("M3T", "lab", "01-Jan-27"));
    w.A("Quartz");
    w.S();
    return w;
}

TEST(PowderReaders, M3TLayouts) {
    const fs::path file = scratch() / "m3t";
    Powder_Numor_Record r;
    // Layout A: F block 2 gives time (ms), monitor, total counts and an angle (millidegrees).
    Numor_Writer a = m3t_head(102577);
    a.F(reals_with(50, {{7, 5.0}, {18, 2.4}, {48, 10}}));
    a.I(ints_with(31, {{4, 1}, {5, 1}, {9, 2}, {24, 4}, {25, 11}, {31, 17}}));
    a.F({60000, 5000, 123, 45000});
    a.I({1, 2, 3, 4});
    a.write(file);
    Load_Powder_Numor(file.string(), "M3T", r);
    ASSERT_FALSE(Instrm_Data_Error) << Instrm_Data_Error_Text;
    EXPECT_FLOAT_EQ(r.scan_step, 0.1f);
    EXPECT_FLOAT_EQ(r.scan_start, 5.0f);
    EXPECT_EQ(r.calc_angle_type, 2);
    EXPECT_EQ(r.aux_ints[0], 11);
    EXPECT_EQ(r.aux_ints[6], 17);
    ASSERT_EQ(r.frame_values.rows(), 5);
    EXPECT_FLOAT_EQ(r.time, 60.0f);
    EXPECT_FLOAT_EQ(r.monitor, 5000.0f);
    EXPECT_FLOAT_EQ(r.frame_values(4, 1), 45.0f);
    EXPECT_EQ(r.counts(4, 1), 4.0f);
    // One count short.
    Numor_Writer a2 = m3t_head(102576);
    a2.F(reals_with(50, {}));
    a2.I(ints_with(31, {{5, 1}, {24, 4}}));
    a2.F({60000, 5000, 123, 45000});
    a2.I({1, 2, 3});
    a2.write(file);
    Load_Powder_Numor(file.string(), "M3T", r);
    EXPECT_EQ(Instrm_Data_Error_Text, "Problem reading Counts in Numor:102576");
    EXPECT_FLOAT_EQ(r.scan_step, 0.2f);
    EXPECT_FLOAT_EQ(r.monitor, 5000.0f);
    EXPECT_EQ(r.counts(1, 1), 0.0f);

    // Layout B: monitor, time and start lead the I block of counts.
    Numor_Writer b = m3t_head(7);
    b.F(reals_with(48, {{18, 1.2}}));
    b.I(ints_with(8, {{8, 99}}));
    b.I({4000, 30000, 12500, 5, 6});
    b.write(file);
    Load_Powder_Numor(file.string(), "M3T", r);
    ASSERT_FALSE(Instrm_Data_Error) << Instrm_Data_Error_Text;
    EXPECT_EQ(r.aux_ints[0], 99);
    EXPECT_EQ(r.n_counts, 2);
    EXPECT_FLOAT_EQ(r.monitor, 4000.0f);
    EXPECT_FLOAT_EQ(r.time, 30.0f);
    EXPECT_FLOAT_EQ(r.scan_start, 12.5f);
    EXPECT_EQ(r.counts(2, 1), 6.0f);
    EXPECT_FALSE(r.frame_values.allocated());
    Load_Powder_Numor(file.string(), "M3T", r, true);
    EXPECT_EQ(r.n_counts, 2);
    EXPECT_FALSE(r.counts.allocated());

    // Layout C: header reals and an F block of counts.
    Numor_Writer c = m3t_head(8);
    c.F(reals_with(18, {{1, 900}, {2, 15}, {3, 4.5}, {17, 77}, {18, 1.9}}));
    c.I(ints_with(8, {}));
    c.F({10, 20.5, 30});
    c.write(file);
    Load_Powder_Numor(file.string(), "M3T", r);
    ASSERT_FALSE(Instrm_Data_Error) << Instrm_Data_Error_Text;
    EXPECT_FLOAT_EQ(r.monitor, 900.0f);
    EXPECT_FLOAT_EQ(r.t_sample, 77.0f);
    EXPECT_EQ(r.n_counts, 3);
    EXPECT_FLOAT_EQ(r.counts(2, 1), 20.5f);

    Numor_Writer bad = m3t_head(9);
    for (int k = 0; k < 3; ++k) bad.F({1});
    bad.I({1});
    bad.write(file);
    Load_Powder_Numor(file.string(), "M3T", r);
    EXPECT_EQ(Instrm_Data_Error_Text, "This numor does not correspond with M3T Format");
    // A header block shorter than what the layout reads from it.
    Numor_Writer short_f = m3t_head(10);
    short_f.F({1, 2});
    short_f.I(ints_with(8, {}));
    short_f.I({1, 2, 3});
    short_f.write(file);
    Load_Powder_Numor(file.string(), "M3T", r);
    EXPECT_TRUE(Instrm_Data_Error);
}

Numor_Writer p6v_numor(int frames, int angles_in_frame3) {
    Numor_Writer w;
    w.R(54321);
    w.A(head_a("p6v", "u", "d"));
    std::string a2 = std::string("A title that is much longer than thirty-two") +
                     std::string(29, ' ') + "2theta  ";
    w.A(a2);
    w.I(ints_with(31, {{5, 1}, {7, frames}, {24, 3}}));
    w.F(reals_with(50, {{18, 2.52}, {36, 4}, {37, 0.05}, {38, 160}}));
    for (int f = 1; f <= frames; ++f) {
        std::vector<double> fv = {1000.0 * f, 100.0 * f, 50, 20000};
        if (f == 3) fv.resize(2 + angles_in_frame3);
        w.F(fv);
        w.I({f, 2 * f, 3 * f});
    }
    return w;
}

TEST(PowderReaders, P6VFrames) {
    const fs::path file = scratch() / "p6v";
    Powder_Numor_Record r;
    p6v_numor(3, 2).write(file);
    Load_Powder_Numor(file.string(), "P6V", r);
    ASSERT_FALSE(Instrm_Data_Error) << Instrm_Data_Error_Text;
    EXPECT_EQ(r.instrument, "p6v");
    EXPECT_EQ(r.title, "A title that is much longer than");
    EXPECT_EQ(r.scan_type, "2theta");
    EXPECT_FLOAT_EQ(r.monitor, 200.0f);
    EXPECT_FLOAT_EQ(r.time, 6.0f);
    EXPECT_FLOAT_EQ(r.frame_values(4, 2), 20.0f);
    EXPECT_EQ(r.counts(3, 3), 9.0f);
    Load_Powder_Numor(file.string(), "P6V", r, true);
    EXPECT_FLOAT_EQ(r.monitor, 100.0f);
    EXPECT_EQ(r.counts(1, 1), 0.0f);
    EXPECT_EQ(r.counts.cols(), 3);

    p6v_numor(3, 1).write(file);
    Load_Powder_Numor(file.string(), "P6V", r);
    EXPECT_EQ(Instrm_Data_Error_Text,
              "Problem reading Time, Monitor, Counts, Angles parameters in Frame: 3 Numor:054321");
    EXPECT_EQ(r.counts(3, 2), 6.0f);
    k7r_numor(2).write(file);
    Load_Powder_Numor(file.string(), "P6V", r);
    EXPECT_EQ(Instrm_Data_Error_Text, "This numor does not correspond to P6V Format");
}

Numor_Writer s9_numor(int banks, const std::string& a2) {
    Numor_Writer w;
    w.R(321);
    w.A(head_a("s9", "u", "d"));
    w.A(a2);
    w.F(reals_with(39, {{1, 5000}, {2, 60}, {5, 1.22}, {11, 10}, {12, 10}, {31, 1}, {36, 6}}));
    w.F({4.2, 4.3, 4.4});
    for (int d = 1; d <= banks; ++d) {
        std::vector<long long> c;
        for (int k = 1; k <= 64; ++k) c.push_back(1000 * d + k);
        w.I(c);
    }
    return w;
}

TEST(PowderReaders, S9BanksAndTitle) {
    const fs::path file = scratch() / "s9";
    Powder_Numor_Record r;
    s9_numor(9, "Title: Sample X Subtitle none").write(file);
    Load_Powder_Numor(file.string(), "s9", r);
    ASSERT_FALSE(Instrm_Data_Error) << Instrm_Data_Error_Text;
    EXPECT_EQ(r.instrument, "S9");
    EXPECT_EQ(r.title, " Sample X");
    EXPECT_EQ(r.scan_type, "2Theta");
    EXPECT_FLOAT_EQ(r.frame_values(1, 1), 60.0f);
    EXPECT_FLOAT_EQ(r.frame_values(2, 1), 5000.0f);
    EXPECT_FLOAT_EQ(r.frame_values(3, 1), 10.0f);
    EXPECT_FLOAT_EQ(r.frame_values(9, 1), 6.0f);
    EXPECT_FLOAT_EQ(r.t_setpoint, 4.4f);
    EXPECT_EQ(r.counts(64, 9), 9064.0f);
    s9_numor(8, "Title: no sub").write(file);
    Load_Powder_Numor(file.string(), "S9", r);
    EXPECT_EQ(Instrm_Data_Error_Text, "Problem reading Counts for Detector 9 for S9 Instrument");
    EXPECT_EQ(r.title, "");
    EXPECT_EQ(r.counts(1, 8), 8001.0f);
}

Numor_Writer x52_numor(int counts, int f_blocks = 6) {
    Numor_Writer w;
    w.R(12345);
    w.A(head_a("X52", "user", "date"));
    std::string a2 =
        "Title : Si powder\tLocal contact: me\tSAMPLE             : Si\t"
        "Experimentalist: you\t";
    a2.resize(240, ' ');
    w.A(a2);
    w.S();
    w.F(reals_with(5, {{4, 1.28}}),
        {"header", "a1              a2              a3              wave"});
    for (int k = 2; k <= 4; ++k) w.F({1.0 * k});
    w.F(reals_with(52, {{51, 1.0e6}, {52, 600}}));
    w.F(reals_with(5, {{2, 1.5}, {3, 1.6}, {4, 1.7}, {5, 2.5}}));
    for (int k = 7; k <= f_blocks; ++k) w.F({1});
    std::vector<long long> c;
    for (int k = 1; k <= counts; ++k) c.push_back(k % 97);
    w.J(c);
    return w;
}

TEST(PowderReaders, X52CountsAndNamedLists) {
    const fs::path file = scratch() / "x52";
    x52_numor(1600).write(file);
    Powder_Numor_Record r;
    Load_Powder_Numor(file.string(), "X52", r);
    ASSERT_FALSE(Instrm_Data_Error) << Instrm_Data_Error_Text;
    EXPECT_EQ(r.n_counts, 1600);
    EXPECT_FLOAT_EQ(r.scan_step, 0.1f);
    EXPECT_EQ(r.title, " Si-- Si powder");
    EXPECT_FLOAT_EQ(r.wavelength, 1.28f);
    EXPECT_FLOAT_EQ(r.monitor, 1.0e6f);
    EXPECT_FLOAT_EQ(r.scan_start, 2.5f);
    EXPECT_EQ(r.counts(1600, 1), static_cast<float>(1600 % 97));
    Load_Powder_Numor(file.string(), "X52", r, true);
    EXPECT_EQ(r.n_counts, 0);
    EXPECT_FALSE(r.counts.allocated());

    Numor_Lists_Record lists;
    Read_Numor_Lists_X52(file.string(), lists);
    ASSERT_FALSE(Instrm_Data_Error) << Instrm_Data_Error_Text;
    EXPECT_EQ(lists.numor, 12345);
    EXPECT_EQ(lists.head_text_1, "X52 user");
    // 240 characters: 240 / 80 + 240 % 80 = 3 items, each ended by a tab; names trimmed.
    ASSERT_EQ(lists.header_list.count, 3);
    EXPECT_EQ(lists.header_list.names(1), "Title");
    EXPECT_EQ(lists.header_list.values(1), " Si powder");
    EXPECT_EQ(lists.header_list.names(2), "Local contact");
    EXPECT_EQ(lists.header_list.names(3), "SAMPLE");
    ASSERT_EQ(lists.f1_list.count, 5);
    EXPECT_EQ(lists.f1_list.names(1), "a1");
    EXPECT_EQ(lists.f1_list.names(4), "wave");
    EXPECT_EQ(lists.f1_list.names(5), "");
    EXPECT_FLOAT_EQ(lists.f1_list.values(4), 1.28f);
    EXPECT_EQ(lists.f5_list.count, 52);
    EXPECT_EQ(lists.counts_list.count, 1600);
    EXPECT_EQ(lists.counts_list.names(1), " N. of Counts");
    EXPECT_EQ(lists.spare_list_1.count, 0);

    x52_numor(10, 7).write(file);
    Load_Powder_Numor(file.string(), "X52", r);
    EXPECT_EQ(Instrm_Data_Error_Text,
              "This numor: " + file.string() + " does not correspond with X52 Format");
}

TEST(PowderReaders, TruncatedNumorsAreErrors) {
    // Every numor cut after any of its lines is refused, never read with zeros.
    const std::pair<Numor_Writer, const char*> numors[] = {{k7r_numor(3), "K7R"},
                                                           {p6v_numor(3, 2), "P6V"},
                                                           {s9_numor(9, "Title: x Subtitle"), "S9"},
                                                           {x52_numor(20), "X52"}};
    const fs::path file = scratch() / "cut";
    for (const auto& [full, instrument] : numors) {
        Powder_Numor_Record r;
        full.write(file);
        Load_Powder_Numor(file.string(), instrument, r);
        ASSERT_FALSE(Instrm_Data_Error) << instrument << ": " << Instrm_Data_Error_Text;
        for (std::size_t n = 1; n < full.lines.size(); ++n) {
            Numor_Writer cut = full;
            cut.lines.resize(n);
            cut.write(file);
            Load_Powder_Numor(file.string(), instrument, r);
            EXPECT_TRUE(Instrm_Data_Error) << instrument << " cut after line " << n;
        }
    }
}

}  // namespace
