// The .int reader and writer: the format line and its completion, the reflection codes, the
// conversions and the counts and sums the agreement factors divide by, worked out by hand for
// small files; the packed reflection code; two phases in one pattern; the writer read back; and
// the files the reader refuses.

#include "engine/data/integrated_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "crystal/reflection_equivalence.h"
#include "engine/storage/data_model.h"
#include "integrated_job.h"
#include "numerics/runtime_format.h"

namespace {

namespace fs = std::filesystem;
using namespace engine;
using namespace integrated_test;

const std::string Format = "(3i4,2f13.4,i3,3f8.4)";
const std::string Header = "  0.8400   0   0";

class Int_Reader : public Integrated_Job {
  protected:
    // The values of the phase's k-th reflection as read (k from 1).
    static int Slot(int k) { return Dimensions.MaxREFLX - k + 1; }
    static float Fobs(int k) { return Reflection_Arrays.FOBS(Slot(k), 1); }
    static float Sigma(int k) { return Reflection_Arrays.SIGM(Slot(k), 1); }
    static int Code(int k) { return Reflection_Arrays.ICOD(Slot(k), 1); }
};

TEST_F(Int_Reader, FilesAndTheirCountsAndSums) {
    struct Case {
        const char* what;
        std::string file;
        int rmub;
        int nref, nobs;
        float sumF2, sumF;
        std::vector<float> fobs, sigma;
        std::vector<int> codes;
    };
    const Case cases[] = {
        {"a header of one value and two zeros, nine fields a line",
         Int_Text("(3i4,2f13.4,i3,4f8.4)", Header,
                  {"   1   0   0     100.0000       5.0000  1  1.0000  0.0000  0.0000  0.0000",
                   "   0   1   0      25.0000       2.5000  1"}),
         0,
         2,
         2,
         125.0f,
         15.0f,
         {100.0f, 25.0f},
         {5.0f, 2.5f},
         {1, 1}},
        {"a real written without its point takes the format's decimals",
         Int_Text("(3i4,2f8.2,i3,3f8.4)", Header, {"   1   0   0    1234     100  1"}),
         0,
         1,
         1,
         12.34f,
         std::sqrt(12.34f),
         {12.34f},
         {1.0f},
         {1}},
        {"codes: 25 and -3 leave the line out, 0 keeps it without observation",
         Int_Text(Format, Header,
                  {"   1   0   0     100.0000       5.0000 25",
                   "   0   1   0     100.0000       5.0000 -3",
                   "   0   0   1     100.0000       5.0000  0",
                   "   1   1   0     100.0000       5.0000  2"}),
         0,
         4,
         1,
         100.0f,
         10.0f,
         {100.0f, 100.0f, 100.0f, 100.0f},
         {5.0f, 5.0f, 5.0f, 5.0f},
         {0, 0, 0, 2}},
        {"|F| 10(1) is stored as 100(20); a negative |F| stays and does not count",
         Int_Text(Format, "  0.8400   1   0",
                  {"   1   0   0      10.0000       1.0000  1",
                   "   0   1   0      -2.0000       1.0000  1"}),
         0,
         2,
         1,
         100.0f,
         10.0f,
         {100.0f, -2.0f},
         {20.0f, 1.0f},
         {1, 1}},
        {"a sigma of 0 becomes 2",
         Int_Text(Format, Header, {"   1   0   0      40.0000       0.0000  1"}),
         0,
         1,
         1,
         40.0f,
         std::sqrt(40.0f),
         {40.0f},
         {2.0f},
         {1}},
        {"the threshold n sigma with n = 3",
         Int_Text(Format, Header,
                  {"   1   0   0      40.0000      10.0000  1",
                   "   0   1   0      29.0000      10.0000  1"}),
         3,
         2,
         1,
         40.0f,
         std::sqrt(40.0f),
         {40.0f, 29.0f},
         {10.0f, 10.0f},
         {1, 1}},
        {"flipping ratios near 1: |R - 1| against 3 sigma",
         Int_Text("(3i4,2f13.4,i3,5f8.4)", "  0.8400   2   0",
                  {"   1   0   0       1.0200       0.0100  1  0.5000",
                   "   0   1   0       0.9500       0.0100  1  0.5000"}),
         3,
         2,
         1,
         0.05f,
         0.05f,
         {1.02f, 0.95f},
         {0.01f, 0.01f},
         {1, 1}},
        {"a terminator line ends the list, a comment line is passed over",
         Int_Text(Format, Header,
                  {"   1   0   0      40.0000       2.0000  1", "! a comment",
                   "   0   1   0      10.0000       2.0000  1",
                   "   0   0   0       0.0000       0.0000  0",
                   "   0   0   1      10.0000       2.0000  1"}),
         0,
         2,
         2,
         50.0f,
         std::sqrt(40.0f) + std::sqrt(10.0f),
         {40.0f, 10.0f},
         {2.0f, 2.0f},
         {1, 1}},
    };
    for (const Case& c : cases) {
        Job_Spec j;
        j.phases[0].rmub = static_cast<float>(c.rmub);
        ASSERT_EQ(Run(j, {c.file}), "") << c.what;
        const Integrated_Phase_Data& d = Int_Data(1, 1);
        EXPECT_EQ(d.Nref_Int, c.nref) << c.what;
        EXPECT_EQ(d.Nobs_Int, c.nobs) << c.what;
        EXPECT_NEAR(d.SumF2, c.sumF2, 1e-4f * c.sumF2) << c.what;
        EXPECT_NEAR(d.SumF, c.sumF, 1e-4f * c.sumF) << c.what;
        for (std::size_t k = 0; k < c.fobs.size(); ++k) {
            EXPECT_NEAR(Fobs(int(k) + 1), c.fobs[k], 1e-5f * std::abs(c.fobs[k])) << c.what;
            EXPECT_NEAR(Sigma(int(k) + 1), c.sigma[k], 1e-5f * c.sigma[k]) << c.what;
            EXPECT_EQ(Code(int(k) + 1), c.codes[k]) << c.what;
        }
    }
}

TEST_F(Int_Reader, AFormatWithTooFewRealsIsCompletedAndItsBlankColumnsAreTheExtraText) {
    const std::string file =
        Int_Text("(3i4,2f13.4,i3)", Header,
                 {"   1   0   0     100.0000       5.0000  1" + std::string(24, ' ') + "note"});
    ASSERT_EQ(Run(Job_Spec{}, {file}), "");
    const std::string messages = console.text();
    EXPECT_NE(messages.find(" WARNING: For integrated intensity data the program expect to read 3 "
                            "final real numbers"),
              std::string::npos);
    EXPECT_NE(messages.find(" WARNING: The format has been changed accordingly to: "
                            "(3i4,2f13.4,i3,3f8.0)"),
              std::string::npos);
    const int i = Dimensions.MaxREFLX;
    EXPECT_EQ(Reflection_Arrays.REFS(i, refs_column::integrated::Path_Factor, 1), 0.0f);
    EXPECT_EQ(Reflection_Arrays.extraSXinfo(i, 1), std::string(24, ' ') + "note");
}

TEST_F(Int_Reader, AReflectionAtTheLimitingSpacingIsKept) {
    // a = 2: (2 0 0) has d = 1.0 exactly, (2 1 0) d = 0.894 (b = 2 as well).
    Job_Spec j;
    j.phases[0].name = "Test phase  DLIM 1 1.0";
    j.phases[0].cell = "  2.000000  2.000000  6.000000  90.000000  90.000000  90.000000";
    const std::string file = Int_Text(
        Format, Header,
        {"   2   0   0      40.0000       2.0000  1", "   2   1   0      10.0000       2.0000  1",
         "   1   0   0      10.0000       2.0000  1"});
    ASSERT_EQ(Run(j, {file}), "");
    EXPECT_EQ(Int_Data(1, 1).Nref_Int, 2);
    EXPECT_EQ(Fobs(1), 40.0f);
    EXPECT_EQ(Fobs(2), 10.0f);
}

TEST_F(Int_Reader, ASystematicAbsenceIsListedAndLeftOut) {
    Job_Spec j;
    j.phases[0].group = "P 21 21 21";
    j.phases[0].atoms =
        "Fe1    FE      0.12000  0.23000  0.34000  0.0000   1.00000   0   0   0    0\n"
        "                  0.00     0.00     0.00     0.00     0.00\n";
    ASSERT_EQ(Run(j, {Int_Text(Format, Header,
                               {"   1   0   0      40.0000       2.0000  1",
                                "   1   1   0      10.0000       2.0000  1"})}),
              "");
    EXPECT_EQ(Code(1), 0);
    EXPECT_EQ(Code(2), 1);
    EXPECT_NE(
        Listing().find(" -> Reflection: (   1   0   0)  of domain  1 is forbidden (excluded)"),
        std::string::npos);
}

TEST_F(Int_Reader, PowderClustersKeepEveryLineWithItsMultiplicity) {
    // iPow -2 (time-of-flight clusters): every code becomes 1, the factor REFS(1) is 1, the
    // multiplicity is that of P -1 with Friedel pairs equivalent.
    const std::string file = Int_Text(
        Format, "  0.8400   0  -2",
        {"   1   0   0      -1.0000       1.0000  0", "   1   1   0      50.0000       2.0000  0"});
    ASSERT_EQ(Run(Job_Spec{}, {file}), "");
    EXPECT_EQ(Code(1), 1);
    EXPECT_EQ(Code(2), 1);
    EXPECT_EQ(Reflection_Arrays.MLT(Slot(1), 1), 2);
    EXPECT_EQ(Reflection_Arrays.REFS(Slot(2), refs_column::cluster::Correction, 1), 1.0f);
    EXPECT_EQ(Int_Data(1, 1).iPow, -2);
}

TEST_F(Int_Reader, PropagationVectorsTheirCountAndTheirValues) {
    Job_Spec j;
    j.phases[0].kvectors = {"  0.5000  0.0000  0.0000"};
    const std::string format = "(4i4,2f13.4,i3,3f8.4)";
    const std::vector<std::string> lines = {"   1   0   0   0      40.0000       2.0000  1",
                                            "   1   0   0   1      10.0000       2.0000  1",
                                            "   0   1   0   1       8.0000       0.0000  1"};
    ASSERT_EQ(Run(j, {Int_Text(format, Header + "\n  1\n  1  0.5 0.0 0.0", lines)}), "");
    const Integrated_Phase_Data& d = Int_Data(1, 1);
    EXPECT_EQ(d.Nobs_Main, 1);
    EXPECT_EQ(d.Nobs_Sat, 2);
    EXPECT_FLOAT_EQ(d.SumF2_Main, 40.0f);
    EXPECT_FLOAT_EQ(d.SumF2_Sat, 18.0f);
    EXPECT_EQ(Reflection_Arrays.IHKL(Slot(2), 1), 1);
    // The satellite 1 0 0 + (1/2 0 0) of a = 4: sin(theta)/lambda = 1.5 / 8.
    EXPECT_FLOAT_EQ(Reflection_Arrays.REFS(Slot(2), refs_column::integrated::Sin_Theta_Lambda, 1),
                    0.1875f);
    // A sigma of 0 becomes 0.001 with propagation vectors.
    EXPECT_FLOAT_EQ(Sigma(3), 0.001f);
    // A vector other than the control file's is reported, the control file's kept.
    ASSERT_EQ(Run(j, {Int_Text(format, Header + "\n  1\n  1  0.4 0.0 0.0", lines)}), "");
    EXPECT_NE(console.text().find(" Difference between read and supplied K-vectors: "),
              std::string::npos);
    EXPECT_FLOAT_EQ(Reflection_Arrays.REFS(Slot(2), refs_column::integrated::Sin_Theta_Lambda, 1),
                    0.1875f);
    EXPECT_EQ(Run(j, {Int_Text(format, Header + "\n  2\n  1  0.5 0.0 0.0", lines)}),
              " Wrong number of k-vectors!!");
}

TEST_F(Int_Reader, AClusterBeyondTheLimitingSphereStops) {
    // 2 0 0 of a = 4 at a wavelength of 10 A: sin^2(theta) = 6.25.
    EXPECT_EQ(Run(Job_Spec{}, {Int_Text(Format, " 10.0000   0   2",
                                        {"   2   0   0      40.0000       2.0000  1"})}),
              " Error in the list of reflections");
    // The run stopped while reading its inputs: no listing is made.
    EXPECT_FALSE(std::filesystem::exists("job.out"));
}

TEST(Int_Codes, EveryIndexOfEveryPhaseRoundTrips) {
    for (int phase = 1; phase <= 16; ++phase) {
        bool all = true;
        for (int h = -127; h <= 127 && all; ++h)
            for (int k = -127; k <= 127 && all; ++k)
                for (int l = -127; l <= 127 && all; ++l) {
                    const std::int32_t c = Pack_Integrated_Code(h, k, l, phase);
                    int a = 0, b = 0, d = 0;
                    Unpack_Integrated_Code(c, a, b, d);
                    all = a == h && b == k && d == l && (c < 0) == (phase > 8) &&
                          std::abs(c) / 134217728 == (phase > 8 ? phase - 8 : phase);
                }
        EXPECT_TRUE(all) << "phase " << phase;
    }
    // The constant part, with the first wavelength's bit as in the profile reflections' codes.
    EXPECT_EQ(Pack_Integrated_Code(0, 0, 0, 1), 25198720 + 134217728);
    EXPECT_EQ(Pack_Integrated_Code(0, 0, 0, 9), -(25198720 + 134217728));
}

TEST_F(Int_Reader, TwoPhasesFillConsecutiveBlocksFromTheTop) {
    Job_Spec j;
    j.phases.push_back(Phase_Spec{});
    j.phases[1].name = "Second phase";
    ASSERT_EQ(Run(j, {Int_Text(Format, Header,
                               {"   1   0   0      40.0000       2.0000  1",
                                "   0   1   0      30.0000       2.0000  1"}),
                      Int_Text(Format, Header,
                               {"   0   0   1      20.0000       2.0000  1",
                                "   1   1   1      10.0000       2.0000  1",
                                "   1   1   0       5.0000       2.0000  1"})}),
              "");
    EXPECT_EQ(Int_Data(1, 1).Nref_Int, 2);
    EXPECT_EQ(Int_Data(2, 1).Nref_Int, 3);
    const float expected[] = {40, 30, 20, 10, 5};
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(Fobs(k), expected[k - 1]) << k;
    int first = 0, last = 0;
    ASSERT_TRUE(Integrated_Phase_Slots(1, 2, first, last));
    EXPECT_EQ(first, Dimensions.MaxREFLX - 2);
    EXPECT_EQ(last, Dimensions.MaxREFLX - 4);
    int h = 0, k = 0, l = 0;
    Unpack_Integrated_Code(Reflection_Arrays.IREFS(first, 1), h, k, l);
    EXPECT_EQ(h * 100 + k * 10 + l, 1);
}

TEST_F(Int_Reader, TheWrittenFileReadsBackAndAUsersFileIsKept) {
    // The job's own .int file is the user's: writing the simulated one keeps it as .bak.
    Job_Spec j;
    const std::string user = Int_Text(
        Format, Header,
        {"   1   0   0      40.0000       2.0000  1", "   0   1   1      30.0000       2.0000  1"});
    ASSERT_EQ(Run(j, {user}), "");
    console_test::Write_File("job.int", user);
    Reflection_Arrays.FOBS(Slot(1), 1) = 11.5f;
    Reflection_Arrays.FOBS(Slot(2), 1) = 22.25f;
    Write_Int_File(1, 1);
    quarnel::runtime::Close_Unit(15);
    EXPECT_EQ(console_test::Read_File("job.int.bak"), user);
    // Without an orientation matrix every reflection is written.
    fs::rename("job.int", "job1.hkl");
    ASSERT_EQ(Run(j, {}), "");
    EXPECT_EQ(Int_Data(1, 1).Nref_Int, 2);
    EXPECT_FLOAT_EQ(Fobs(1), 11.5f);
    EXPECT_FLOAT_EQ(Fobs(2), 22.25f);
    EXPECT_FLOAT_EQ(Sigma(2), 0.1f);
}

// With propagation vectors the written records follow the head's format line: read back, every
// reflection keeps its indices, its vector and its value.
TEST_F(Int_Reader, TheWrittenFileOfAPhaseWithVectorsReadsBack) {
    Job_Spec j;
    j.phases[0].kvectors = {"  0.5000  0.0000  0.0000"};
    const std::vector<std::string> lines = {"   1   0   0   0      40.0000       2.0000  1",
                                            "   1   0   0   1      10.0000       2.0000  1",
                                            "   0   1   0   1       8.0000       2.0000  1"};
    ASSERT_EQ(
        Run(j, {Int_Text("(4i4,2f13.4,i3,3f8.4)", Header + "\n  1\n  1  0.5 0.0 0.0", lines)}), "");
    const float values[] = {41.5f, 12.25f, 7.75f};
    int ivk[3], codes[3];
    for (int k = 1; k <= 3; ++k) {
        Reflection_Arrays.FOBS(Slot(k), 1) = values[k - 1];
        ivk[k - 1] = Reflection_Arrays.IHKL(Slot(k), 1);
        codes[k - 1] = Reflection_Arrays.IREFS(Slot(k), 1);
        Reflection_Arrays.CORR(Slot(k), 1) = 0.9f;
        Reflection_Arrays.GAM(Slot(k), 1) = 0.25f;
    }
    Write_Int_File(1, 1);
    quarnel::runtime::Close_Unit(15);
    // Extinction and q in the 8-column fields the format line declares, after column 45.
    const auto written = console_test::File_Lines("job.int");
    ASSERT_GE(written.size(), 3u);
    const std::string& last = written.back();
    ASSERT_GE(last.size(), 61u) << last;
    EXPECT_FLOAT_EQ(std::stof(last.substr(45, 8)), 0.9f) << last;
    EXPECT_FLOAT_EQ(std::stof(last.substr(53, 8)), 0.25f) << last;
    fs::rename("job.int", "job1.hkl");
    ASSERT_EQ(Run(j, {}), "");
    ASSERT_EQ(Int_Data(1, 1).Nref_Int, 3);
    for (int k = 1; k <= 3; ++k) {
        EXPECT_FLOAT_EQ(Fobs(k), values[k - 1]) << k;
        EXPECT_EQ(Reflection_Arrays.IHKL(Slot(k), 1), ivk[k - 1]) << k;
        EXPECT_EQ(Reflection_Arrays.IREFS(Slot(k), 1), codes[k - 1]) << k;
    }
    EXPECT_EQ(Int_Data(1, 1).Nobs_Sat, 2);
}

// Values that fill their fields (a negative one parted from the digits before it by its sign
// alone) or need more (written whole, the values after it moved) are read back by the format of
// the file's head: each reflection keeps its indices and its value, in the engine's own file and
// in one whose every value stands after a blank, as the data-reduction program writes it.
TEST_F(Int_Reader, ValuesFillingOrPastTheirFieldsReadBack) {
    Job_Spec j;
    const std::vector<std::string> lines = {
        "   1   0   0      40.0000       2.0000  1", "   0   1   0      40.0000       2.0000  1",
        "   0   0   1      40.0000       2.0000  1", "   1   1   0      40.0000       2.0000  1",
        "   1   0   1      40.0000       2.0000  1"};
    ASSERT_EQ(Run(j, {Int_Text(Format, Header, lines)}), "");
    ASSERT_EQ(Int_Data(1, 1).Nref_Int, 5);
    // F2 of 13 characters and a negative sign, of 14 and more, and a correction of 8 beside it.
    const float values[] = {-1234567.125f, -12345678.0f, 1.0e9f, -0.5f, 9999999.5f};
    const float corrections[] = {-99.5f, -99.5f, 1.0f, -99.5f, 123456.5f};
    int codes[5];
    for (int k = 1; k <= 5; ++k) {
        Reflection_Arrays.FOBS(Slot(k), 1) = values[k - 1];
        Reflection_Arrays.CORR(Slot(k), 1) = corrections[k - 1];
        Reflection_Arrays.GAM(Slot(k), 1) = -0.5f;
        codes[k - 1] = Reflection_Arrays.IREFS(Slot(k), 1);
    }
    Write_Int_File(1, 1);
    quarnel::runtime::Close_Unit(15);
    const std::string written = console_test::Read_File("job.int");
    EXPECT_EQ(written.find('*'), std::string::npos) << written;
    fs::rename("job.int", "job1.hkl");
    ASSERT_EQ(Run(j, {}), "") << written;
    ASSERT_EQ(Int_Data(1, 1).Nref_Int, 5) << written;
    for (int k = 1; k <= 5; ++k) {
        EXPECT_FLOAT_EQ(Fobs(k), values[k - 1]) << k << "\n" << written;
        EXPECT_FLOAT_EQ(Sigma(k), 0.1f) << k;
        EXPECT_EQ(Reflection_Arrays.IREFS(Slot(k), 1), codes[k - 1]) << k;
        EXPECT_EQ(Code(k), 1) << k;
    }
    // The data-reduction program writes its records whole, every value after a blank: one
    // past its field moves those after it, and the indices fill theirs.
    const std::string format = "(3i4,2f14.4,i5,4f8.2)";
    struct Record {
        int h, k, l;
        float f, sigma;
    };
    const Record records[] = {{-99, -99, -99, 1.0e10f, 12.5f},
                              {1, -99, 2, -123456789.0f, 123456.5f},
                              {-99, 0, 1, 40.0f, 2.0f}};
    std::vector<std::string> whole;
    for (const Record& r : records)
        whole.push_back(quarnel::runtime::Format_Text_Whole(format, r.h, r.k, r.l, r.f, r.sigma, 1,
                                                            1.0f, -999.25f, 12345.5f, 0.0f));
    ASSERT_EQ(Run(j, {Int_Text(format, Header, whole)}), "");
    ASSERT_EQ(Int_Data(1, 1).Nref_Int, 3);
    for (int k = 1; k <= 3; ++k) {
        const Record& r = records[k - 1];
        EXPECT_FLOAT_EQ(Fobs(k), r.f) << whole[static_cast<std::size_t>(k - 1)];
        EXPECT_FLOAT_EQ(Sigma(k), r.sigma) << k;
        int h = 0, kk = 0, l = 0;
        Unpack_Integrated_Code(Reflection_Arrays.IREFS(Slot(k), 1), h, kk, l);
        EXPECT_EQ(h, r.h) << k;
        EXPECT_EQ(kk, r.k) << k;
        EXPECT_EQ(l, r.l) << k;
    }
}

TEST_F(Int_Reader, BadFilesStopWithTheirMessage) {
    const struct {
        const char* what;
        std::string file;
        std::string stop;
    } cases[] = {
        {"no format line", "title\n  0.84 0 0\n   1   0   0  1.0  1.0  1\n",
         "Error reading the format item in the integrated intensity file"},
        {"no reflection", Int_Text(Format, Header, {}), " Zero reflections!!"},
        {"a format the lines do not fit",
         Int_Text("(3i4,2f13.4,i3,3f8.4)", Header, {"   a   b   c"}), " Zero reflections!!"},
    };
    for (const auto& c : cases) EXPECT_EQ(Run(Job_Spec{}, {c.file}), c.stop) << c.what;
    // A peak cluster of 256 members and its closing line is more than a cluster may hold.
    std::vector<std::string> cluster(256, "   1   0   0      -1.0000       1.0000  1");
    cluster.push_back("   1   0   0     100.0000       1.0000  1");
    EXPECT_EQ(Run(Job_Spec{}, {Int_Text(Format, "  0.8400   0   1", cluster)}),
              " More than 256 reflections in one peak cluster");
    EXPECT_NE(console.text().find(" => File: job1.hkl, line 259\n"), std::string::npos);
    cluster.erase(cluster.begin());
    EXPECT_EQ(Run(Job_Spec{}, {Int_Text(Format, "  0.8400   0   1", cluster)}), "");
    // A header line that does not read: the run stops, naming the file and line.
    EXPECT_NE(Run(Job_Spec{}, {Int_Text(Format, "  0.84 zero 0",
                                        {"   1   0   0      40.0000       2.0000  1"})}),
              "");
    EXPECT_NE(console.text().find(" => File: job1.hkl, line 3\n"), std::string::npos);
    // More reflections than the arrays hold.
    const std::vector<std::string> many(static_cast<std::size_t>(Dimensions.MaxREFLX) + 1,
                                        "   1   0   0      40.0000       2.0000  1");
    // The run stops while reading its inputs: the listing of the last good run stays.
    const std::string earlier = Listing();
    ASSERT_FALSE(earlier.empty());
    EXPECT_EQ(Run(Job_Spec{}, {Int_Text(Format, Header, many)}), " Too many reflections");
    EXPECT_EQ(Listing(), earlier);
    // Without a file: the open error naming the names tried.
    fs::remove("job1.hkl");
    const std::string missing = Run(Job_Spec{}, {});
    EXPECT_EQ(missing.rfind(" => Error opening a (hkl)-file: job1.hkl", 0), 0u) << missing;
}

}  // namespace
