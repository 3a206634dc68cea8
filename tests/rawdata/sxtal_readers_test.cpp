/*
 * Builds small numor files with known contents, loads them back through the readers and compares
 * the record with values worked out from the same formulas. Two builders supply most of the files,
 * one for the W7, H63 and Z37 layout and one for J26, and each test changes a few inputs to reach
 * one rule or refusal. The readers report through the globals Instrm_Data_Error and
 * Instrm_Data_Error_Text, so the checks on them have to stand before the next reader call. The
 * last test needs no file: it fills a record by hand and sets Current_Instrm, which is shared by
 * the whole process.
 */
#include "rawdata/sxtal_readers.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "numerics/runtime_units.h"
#include "numor_writer.h"
#include "rawdata/current_instrument.h"
#include "support/scratch_files.h"

namespace {

using namespace quarnel;
using numor_test::Numor_Writer;
namespace fs = std::filesystem;

// The static local runs the lambda on the first call only, so the directory is created once and
// later calls get the same path back.
fs::path scratch() {
    static const fs::path dir = [] {
        fs::path d = quarnel::test_support::Scratch_Path("rawdata_sxtal");
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

// Works both ways: a short string is filled with blanks and a long one is cut at n, so the text
// after it starts at a fixed column. pad("W7", 4) gives two letters and two blanks.
std::string pad(std::string s, std::size_t n) {
    s.resize(n, ' ');
    return s;
}

// The defaults agree with each other: frame_reals is n_angles + 3 and frame_counts equals
// n_counts. The header takes n_angles and n_counts while the frame blocks take the other two, so
// changing one of a pair makes a file whose frames contradict its header.
struct Sxtal_Numor_Spec {
    std::string head = "W7  user      28-Dec-26 09:00";
    std::string scan = "omega";
    int numor = 1234;
    int detector = 2;  // I(2)
    int n_angles = 3;
    int n_frames = 2;
    int n_counts = 4;
    // Values per frame F block (time, monitor, total, angles) and counts per frame I block.
    int frame_reals = 6;
    int frame_counts = 4;
    int short_counts_frame = 0;  // this frame's counts block holds one value less
};

// Frame f: time 100 f ms, monitor 1000 + f, total 50 f, angles 1000 (f + k) millidegrees;
// counts 10 f + p.
Numor_Writer sxtal_numor(const Sxtal_Numor_Spec& s) {
    Numor_Writer w;
    w.R(s.numor);
    w.A(pad(s.head, 80));
    w.A(pad("YMn2O5 at 10 K, a long title that runs past thirty-two characters", 72) +
        pad(s.scan, 8));
    // Indices here are zero-based while the field numbers count from 1, so ints[1] is I(2). The
    // length of 31 is just enough for the seven auxiliary values at indices 24 to 30.
    std::vector<long long> ints(31, 0);
    ints[1] = s.detector;
    ints[3] = 4;
    ints[4] = s.n_angles;
    ints[6] = s.n_frames;
    ints[8] = 1;
    ints[23] = s.n_counts;
    for (int k = 0; k < 7; ++k) ints[24 + k] = 70 + k;
    w.I(ints);
    std::vector<double> reals(50, 0.0);
    // The values all differ, so a header field read from a neighbouring position shows up as a
    // wrong number.
    for (int k = 0; k < 50; ++k) reals[k] = 0.5 + k;  // F(n) = n - 0.5
    w.F(reals);
    for (int f = 1; f <= s.n_frames; ++f) {
        std::vector<double> fv{100.0 * f, 1000.0 + f, 50.0 * f};
        for (int k = 1; k <= s.frame_reals - 3; ++k) fv.push_back(1000.0 * (f + k));
        // Matters when frame_reals is below 3: the loop above then adds nothing and fv still holds
        // three values. With 2 the total is cut off, and with 0 the frame carries no values at
        // all.
        fv.resize(static_cast<std::size_t>(s.frame_reals));
        w.F(fv);
        std::vector<long long> counts;
        // Frames count from 1, so the default short_counts_frame of 0 matches none and leaves each
        // block at full length.
        const int n = s.frame_counts - (f == s.short_counts_frame ? 1 : 0);
        for (int p = 1; p <= n; ++p) counts.push_back(10 * f + p);
        w.I(counts);
    }
    return w;
}

fs::path write_numor(const std::string& name, const Numor_Writer& w) {
    const fs::path file = scratch() / name;
    w.write(file);
    return file;
}

TEST(SxtalReaders, W7HeaderFramesAndQScan) {
    const fs::path file = write_numor("w7_001234", sxtal_numor({}));
    Sxtal_Numor_Record r;
    // The name is passed in lower case with a leading blank, yet it must select the W7 reader and
    // be stored as "W7".
    Load_Sxtal_Numor(file.string(), " w7", r);
    ASSERT_FALSE(Instrm_Data_Error) << Instrm_Data_Error_Text;
    EXPECT_EQ(r.numor, 1234);
    EXPECT_EQ(r.instrument, "W7");
    // The expected text has more blanks between the user and the date than the head that was
    // written, so the header is not a plain copy of that line.
    EXPECT_EQ(r.header, "user         28-Dec-26 09:00");
    // The title is cut at 32 characters, which falls inside the word "that".
    EXPECT_EQ(r.title, "YMn2O5 at 10 K, a long title tha");
    // Typed "omega" but its frames carry three angles.
    EXPECT_EQ(r.scan_type, "q-scan");
    EXPECT_EQ(r.principal_angle, 4);
    EXPECT_EQ(r.n_angles, 3);
    EXPECT_EQ(r.n_frames, 2);
    EXPECT_EQ(r.calc_angle_type, 1);
    EXPECT_EQ(r.n_counts, 4);
    EXPECT_EQ(r.aux_ints[0], 70);
    EXPECT_EQ(r.aux_ints[6], 76);
    // Only seven auxiliary integers are in the file, so the next element has to stay zero.
    EXPECT_EQ(r.aux_ints[7], 0);
    auto F = [](int n) { return n - 0.5f; };
    for (int k = 0; k < 3; ++k) {
        EXPECT_FLOAT_EQ(r.hkl_min[k], F(1 + k));
        EXPECT_FLOAT_EQ(r.hkl_max[k], F(22 + k));
        EXPECT_FLOAT_EQ(r.delta_hkl[k], F(25 + k));
    }
    for (int k = 0; k < 5; ++k) EXPECT_FLOAT_EQ(r.angles[k], F(4 + k));
    // UB given row by row from F(9): row 2, column 1 is F(12).
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_FLOAT_EQ(r.ub[i][j], F(9 + 3 * i + j));
    EXPECT_FLOAT_EQ(r.wavelength, F(18));
    EXPECT_FLOAT_EQ(r.aux_real_30, F(30));
    EXPECT_FLOAT_EQ(r.scan_start, F(36));
    EXPECT_FLOAT_EQ(r.scan_step, F(37));
    EXPECT_FLOAT_EQ(r.scan_width, F(38));
    EXPECT_FLOAT_EQ(r.preset, F(39));
    EXPECT_FLOAT_EQ(r.coupling_factor, F(43));
    EXPECT_FLOAT_EQ(r.t_setpoint, F(46));
    EXPECT_FLOAT_EQ(r.t_regulation, F(47));
    EXPECT_FLOAT_EQ(r.t_sample, F(48));
    EXPECT_FLOAT_EQ(r.voltmeter, F(49));
    EXPECT_FLOAT_EQ(r.magnetic_field, F(50));
    // The extents are asserted before the loops because the loops index up to them.
    ASSERT_EQ(r.frame_values.extent(1), 6);
    ASSERT_EQ(r.frame_values.extent(2), 2);
    ASSERT_EQ(r.counts.extent(1), 4);
    for (int f = 1; f <= 2; ++f) {
        // Time and angles come back divided by 1000, monitor and total unchanged. For frame 2 the
        // time 200 becomes 0.2 and the third angle, 1000 * (2 + 3) = 5000, becomes 5.
        EXPECT_FLOAT_EQ(r.frame_values(1, f), 0.1f * f);
        EXPECT_FLOAT_EQ(r.frame_values(2, f), 1000.0f + f);
        EXPECT_FLOAT_EQ(r.frame_values(3, f), 50.0f * f);
        for (int k = 1; k <= 3; ++k) EXPECT_FLOAT_EQ(r.frame_values(3 + k, f), f + k);
        for (int p = 1; p <= 4; ++p) EXPECT_FLOAT_EQ(r.counts(p, f), 10.0f * f + p);
    }
}

TEST(SxtalReaders, PointDetectorRefusedByH63AndZ37Only) {
    Sxtal_Numor_Spec s;
    s.detector = 1;
    for (const std::string instrument : {"W7", "H63", "Z37"}) {
        // Padding the name to four columns keeps the user text at the same place for two-letter
        // and three-letter instruments.
        s.head = pad(instrument, 4) + "user      28-Dec-26 09:00";
        const fs::path file = write_numor("point_" + instrument, sxtal_numor(s));
        Sxtal_Numor_Record r;
        Load_Sxtal_Numor(file.string(), instrument, r);
        if (instrument == "W7") {
            EXPECT_FALSE(Instrm_Data_Error) << Instrm_Data_Error_Text;
            EXPECT_EQ(r.n_frames, 2);
            continue;
        }
        EXPECT_TRUE(Instrm_Data_Error);
        EXPECT_EQ(Instrm_Data_Error_Text,
                  "This numor was made using Point detector in the " + instrument + " Instrument");
        // What came before the test stays; the header values are not set.
        EXPECT_EQ(r.numor, 1234);
        EXPECT_EQ(r.instrument, instrument);
        // This file has three angles as well, but the load stops before the scan type would be
        // replaced by "q-scan", so the typed word remains.
        EXPECT_EQ(r.scan_type, "omega");
        EXPECT_EQ(r.n_frames, 0);
        EXPECT_FLOAT_EQ(r.wavelength, 0.0f);
    }
}

TEST(SxtalReaders, FrameParameterRules) {
    // Z37 with one angle needs 4 values, so 5 are refused, while W7 accepts the same 5 and keeps 4
    // rows. Three values for H63 and two for W7 fall below the minimum of 4. A frame with no
    // values at all is accepted for W7, which is a separate case from one with too few.
    struct Case {
        std::string instrument;
        int n_angles, frame_reals;
        bool refused;
    } cases[] = {
        {"Z37", 1, 5, true},                        // Z37 wants exactly n_angles + 3 values
        {"Z37", 2, 5, false}, {"W7", 1, 5, false},  // W7 and H63 take any count from 4
        {"H63", 3, 3, true},  {"W7", 3, 2, true},  {"W7", 2, 0, false},
    };
    for (const Case& c : cases) {
        Sxtal_Numor_Spec s;
        s.head = pad(c.instrument, 4) + "user";
        s.n_angles = c.n_angles;
        s.frame_reals = c.frame_reals;
        const fs::path file = write_numor("frames_" + c.instrument, sxtal_numor(s));
        Sxtal_Numor_Record r;
        Load_Sxtal_Numor(file.string(), c.instrument, r);
        SCOPED_TRACE(c.instrument + " " + std::to_string(c.n_angles) + " " +
                     std::to_string(c.frame_reals));
        EXPECT_EQ(Instrm_Data_Error, c.refused);
        if (c.refused) {
            // Every frame of a case has the same shape, so the first one already fails and the
            // message names frame 1. The numor 1234 appears padded with zeros to six digits.
            EXPECT_EQ(Instrm_Data_Error_Text,
                      "Problem reading Time, Monitor, Counts, Angles parameters in the Frame: 1, "
                      "Numor:001234");
            continue;
        }
        // Rows n_angles + 3; values beyond them dropped, a frame without values left zero.
        ASSERT_EQ(r.frame_values.extent(1), c.n_angles + 3);
        const float time = c.frame_reals == 0 ? 0.0f : 0.2f;
        EXPECT_FLOAT_EQ(r.frame_values(1, 2), time);
        // Row 5 is the second angle, 1000 * (2 + 2) = 4000 millidegrees in frame 2. With one angle
        // the array has only 4 rows, and with no values the row is zero, so both cases skip this
        // check.
        if (c.frame_reals >= 5 && c.n_angles >= 2) {
            EXPECT_FLOAT_EQ(r.frame_values(5, 2), 4.0f);
        }
        // The counts must arrive even when the values block before them was empty: 10 * 2 + 4 =
        // 24.
        EXPECT_FLOAT_EQ(r.counts(4, 2), 24.0f);
        // None of the accepted cases has three angles, so the scan type stays as typed.
        EXPECT_EQ(r.scan_type, "omega");
    }
}

TEST(SxtalReaders, ShortCountsBlockKeepsEarlierFrames) {
    Sxtal_Numor_Spec s;
    s.short_counts_frame = 2;
    const fs::path file = write_numor("w7_short", sxtal_numor(s));
    Sxtal_Numor_Record r;
    Read_Sxtal_Numor_W7(file.string(), r);
    EXPECT_TRUE(Instrm_Data_Error);
    EXPECT_EQ(Instrm_Data_Error_Text, "Problem reading Counts in the Frame: 2");
    EXPECT_FLOAT_EQ(r.counts(4, 1), 14.0f);
    // Three counts of frame 2 are in the file, but a short block is not stored in part: its column
    // stays zero while frame 1 keeps its values.
    EXPECT_FLOAT_EQ(r.counts(1, 2), 0.0f);
}

TEST(SxtalReaders, InstrumentNameHeaderOnlyAndDispatch) {
    Sxtal_Numor_Spec s;
    // Here the name lies wholly within the first four columns. In the second file it starts in
    // column 4 and runs past them, and that one must be refused.
    s.head = " W7 user";
    const fs::path inside = write_numor("w7_inside", sxtal_numor(s));
    s.head = "   W7";
    const fs::path outside = write_numor("w7_outside", sxtal_numor(s));
    Sxtal_Numor_Record r;
    Load_Sxtal_Numor(inside.string(), "W7", r, true);
    EXPECT_FALSE(Instrm_Data_Error) << Instrm_Data_Error_Text;
    // The header-only request holds for the one call that passes it; the global must be false
    // again afterwards, or later loads would skip their frames.
    EXPECT_FALSE(Header_Only);
    EXPECT_EQ(r.n_frames, 2);
    EXPECT_FALSE(r.counts.allocated());
    EXPECT_FALSE(r.frame_values.allocated());
    Load_Sxtal_Numor(outside.string(), "W7", r);
    EXPECT_EQ(Instrm_Data_Error_Text, "This numor does not correspond with W7 Format");
    // The refused file clears the numor that the previous load had put in the same record.
    EXPECT_EQ(r.numor, 0);

    // A marker that none of the files contains. Finding it after a later call shows that the call
    // returned without resetting the record.
    r.numor = 77;
    Load_Sxtal_Numor("", "W7", r);
    EXPECT_FALSE(Instrm_Data_Error);
    EXPECT_EQ(r.numor, 77);
    // No file is created at this path, so the refusal rests on the ".Z" in the path and not on
    // file contents.
    Load_Sxtal_Numor((scratch() / "data.Z" / "012345").string(), "W7", r);
    EXPECT_EQ(Instrm_Data_Error_Text,
              " Numor file is compressed. Please uncompress the numor before to use this routine");
    Load_Sxtal_Numor(inside.string(), "D19", r);
    EXPECT_EQ(Instrm_Data_Error_Text, " Not Implemented for the SXTAL Instrument name: D19");
    EXPECT_EQ(r.numor, 77);
    Load_Sxtal_Numor((scratch() / "missing").string(), "Z37", r);
    EXPECT_EQ(Instrm_Data_Error_Text,
              " Problems trying to read the Numor for Z37 Instrument in file " +
                  (scratch() / "missing").string());
}

// A J26 numor: the header blocks, then per frame its "SSSSSSSSSS" line, an F block (time,
// monitor, total, two angles) and an I block of 12 counts; frame t has counts 100 t + p.
fs::path j26_numor(const std::string& name, int frames, const std::string& instrument = "J26",
                   bool frame_blocks = true) {
    Numor_Writer w;
    w.R(4321);
    w.A(pad(instrument, 4) + "user      28-Dec-26 09:00");
    // Unlike the other builder, no scan type follows the 72 columns of title, which is why the J26
    // record ends up with a blank one.
    w.A(pad("Area detector scan", 72));
    std::vector<long long> ints(31, 0);
    ints[4] = 2;
    ints[6] = frames;
    ints[23] = 12;
    w.I(ints);
    w.F(std::vector<double>(50, 1.5));
    for (int t = 1; t <= frames; ++t) {
        w.mark('S');
        // Without frame blocks the file still has its marks, one per frame, but nothing between
        // them.
        if (!frame_blocks) continue;
        w.F({10.0 * t, 500.0 + t, 7.0 * t, 1000.0 * t, 2000.0 * t});
        std::vector<long long> counts;
        for (int p = 1; p <= 12; ++p) counts.push_back(100 * t + p);
        w.I(counts);
    }
    const fs::path file = scratch() / name;
    w.write(file);
    return file;
}

// Column j holds the j-th frame that was read, not frame number j. For the selection {5, 2},
// column 1 belongs to frame 5, with time 0.05 and first count 501. A failed ASSERT here leaves
// only this helper, and the calling test goes on.
void expect_frames(const Sxtal_Numor_Record& r, std::vector<int> frames) {
    ASSERT_EQ(r.frames_read.extent(1), static_cast<int>(frames.size()));
    ASSERT_EQ(r.counts.extent(2), static_cast<int>(frames.size()));
    for (int j = 1; j <= static_cast<int>(frames.size()); ++j) {
        const int t = frames[j - 1];
        EXPECT_EQ(r.frames_read(j), t);
        EXPECT_FLOAT_EQ(r.frame_values(1, j), 0.01f * t);
        EXPECT_FLOAT_EQ(r.frame_values(2, j), 500.0f + t);
        EXPECT_FLOAT_EQ(r.frame_values(5, j), 2.0f * t);
        EXPECT_FLOAT_EQ(r.counts(1, j), 100.0f * t + 1);
        EXPECT_FLOAT_EQ(r.counts(12, j), 100.0f * t + 12);
    }
}

TEST(SxtalReaders, J26FrameSelections) {
    const fs::path file = j26_numor("j26_004321", 10);
    Sxtal_Numor_Record r;
    // Numbers outside 1 to 10 are dropped without an error, so {3, 0, 12, 7} reads 3 and 7. Order
    // and duplicates are kept: {5, 2} is not sorted and {4, 4} gives two equal columns.
    struct Case {
        std::vector<int> selection, read;
    } cases[] = {{{3, 0, 12, 7}, {3, 7}}, {{5, 2}, {5, 2}}, {{4, 4}, {4, 4}}, {{10, 1}, {10, 1}}};
    for (const Case& c : cases) {
        Load_Sxtal_Numor(file.string(), "J26", r, {}, c.selection);
        ASSERT_FALSE(Instrm_Data_Error) << Instrm_Data_Error_Text;
        expect_frames(r, c.read);
    }
    EXPECT_EQ(r.file_name, file.string());
    EXPECT_EQ(r.numor, 4321);
    EXPECT_EQ(r.scan_type, "");  // stays blank on J26
    // R 2 lines, A 3 and 3, I of 31 values 6, F of 50 values 12; a frame: its mark, F 3, I 4.
    EXPECT_EQ(r.n_header_lines, 26);
    // With frames of equal length the two line counts locate any frame: frame 3 starts after 26 +
    // 2 * 8 = 42 lines.
    EXPECT_EQ(r.n_frame_lines, 8);
    Read_Sxtal_Numor_J26(file.string(), r);
    expect_frames(r, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    // Nothing valid remains of this selection, which is an error and not a request for all frames.
    // The list of frames read is released, while the counts of the previous load keep their ten
    // columns.
    Read_Sxtal_Numor_J26(file.string(), r, std::vector<int>{0, 11});
    EXPECT_EQ(Instrm_Data_Error_Text, " Invalid frames selection.");
    EXPECT_FALSE(r.frames_read.allocated());
    EXPECT_EQ(r.counts.extent(2), 10);
}

TEST(SxtalReaders, J26LayoutFailuresLeaveNoStaleName) {
    Sxtal_Numor_Record r;
    const fs::path wrong = j26_numor("j26_wrong", 3, "J27");
    // The second call passes the same path and has to fail in the same way. If the first had left
    // the path in file_name, the file could be taken for one whose layout is already known.
    for (int call = 0; call < 2; ++call) {
        Read_Sxtal_Numor_J26(wrong.string(), r, std::vector<int>{1});
        EXPECT_EQ(Instrm_Data_Error_Text, "This numor does not match with J26 Format");
        EXPECT_EQ(r.file_name, "");
    }
    const fs::path frameless = j26_numor("j26_frameless", 3, "J26", false);
    Read_Sxtal_Numor_J26(frameless.string(), r);
    EXPECT_EQ(Instrm_Data_Error_Text, " " + frameless.string() + " has no frame.");
    Numor_Writer headless;
    headless.mark('S');
    headless.F({1.0});
    const fs::path no_header = scratch() / "j26_headless";
    headless.write(no_header);
    // Starting from -1 makes the zero checked below a value that the scan itself has set.
    int nh = -1, nf = -1;
    Scan_Numor_Frame_Layout(no_header.string(), nh, nf);
    EXPECT_EQ(Instrm_Data_Error_Text, " " + no_header.string() + " has no header.");
    EXPECT_EQ(nh, 0);
    Read_Sxtal_Numor_J26((scratch() / "j26_none").string(), r);
    EXPECT_EQ(Instrm_Data_Error_Text,
              " The file " + (scratch() / "j26_none").string() + " does not exist.");
    // A frame cut short at the end of the file is refused with its number.
    const fs::path file = j26_numor("j26_cut", 4);
    // Taking 30 bytes off the end cuts into the counts of frame 4, the last block written. Frame 3
    // is still complete, ending in 300 + 12 = 312, and the array already has its four columns, the
    // last one left at zero.
    fs::resize_file(file, fs::file_size(file) - 30);
    Read_Sxtal_Numor_J26(file.string(), r);
    EXPECT_TRUE(Instrm_Data_Error);
    EXPECT_NE(Instrm_Data_Error_Text.find("holds fewer than its 12 values"), std::string::npos)
        << Instrm_Data_Error_Text;
    ASSERT_EQ(r.counts.extent(2), 4);
    EXPECT_FLOAT_EQ(r.counts(12, 3), 312.0f);
    EXPECT_FLOAT_EQ(r.counts(1, 4), 0.0f);
}

TEST(SxtalReaders, J26ReadsManyFilesOnOneUnit) {
    const int first_free = runtime::First_Free_Unit();
    Sxtal_Numor_Record r;
    const fs::path files[2] = {j26_numor("j26_many_0", 2), j26_numor("j26_many_1", 2)};
    for (int k = 0; k < 600; ++k) {
        // Alternating between two names makes every call a new file.
        Read_Sxtal_Numor_J26(files[k % 2].string(), r, std::vector<int>{2});
        ASSERT_FALSE(Instrm_Data_Error) << k << Instrm_Data_Error_Text;
    }
    // After 600 loads the first free unit may have moved up by one at most, so the reader may hold
    // one unit open but must not take a new one for each file.
    EXPECT_LE(runtime::First_Free_Unit(), first_free + 1);
}

TEST(SxtalReaders, FrameImageOrientations) {
    Current_Instrm.horiz_pixels = 2;
    Current_Instrm.vert_pixels = 2;
    Current_Instrm.alphas.resize(2, 2);
    Current_Instrm.alphas(1, 1) = 0.5f;
    Current_Instrm.alphas(2, 1) = 2.0f;
    Current_Instrm.alphas(1, 2) = 3.0f;
    Current_Instrm.alphas(2, 2) = 0.25f;
    Sxtal_Numor_Record r;
    r.counts.resize(4, 2);
    // Only frame 2 is filled, with each pixel holding its own number, so the image shows directly
    // which pixel landed where.
    for (int p = 1; p <= 4; ++p) r.counts(p, 2) = static_cast<float>(p);
    // On this 2 by 2 detector, orientations 1 and 2 place pixel p = x + 2(y - 1). Orientation 3
    // runs along y first with x reversed, p = y + 2(2 - x), so image(1, 1) is pixel 3. Orientation
    // 4 reverses both axes, p = (3 - x) + 2(2 - y), so image(1, 1) is pixel 4. Orientation 5
    // places nothing and the fill value 9 remains.
    struct Case {
        int orientation;
        float expected[2][2];  // image(x, y) as [x - 1][y - 1]
    } cases[] = {{1, {{1, 3}, {2, 4}}},
                 {2, {{1, 3}, {2, 4}}},
                 {3, {{3, 4}, {1, 2}}},
                 {4, {{4, 2}, {3, 1}}},
                 {5, {{9, 9}, {9, 9}}}};
    for (const Case& c : cases) {
        Array<float, 2> image(2, 2);
        image.fill(9.0f);
        Get_Frame_Image(2, c.orientation, r, image);
        Array<float, 2> weighted(2, 2);
        weighted.fill(9.0f);
        Get_Frame_Image(2, c.orientation, r, weighted, true);
        for (int x = 1; x <= 2; ++x)
            for (int y = 1; y <= 2; ++y) {
                EXPECT_FLOAT_EQ(image(x, y), c.expected[x - 1][y - 1]) << c.orientation;
                // The weight belongs to the position in the finished image, not to the pixel
                // number: for orientation 3, weighted(1, 1) is 3 * 0.5 = 1.5. It is applied for
                // orientation 5 too, where the old content 9 becomes 4.5.
                EXPECT_FLOAT_EQ(weighted(x, y),
                                c.expected[x - 1][y - 1] * Current_Instrm.alphas(x, y));
            }
    }
    // One row short of the 2 by 2 detector, so the call must report an error.
    Array<float, 2> small(2, 1);
    Get_Frame_Image(2, 1, r, small);
    EXPECT_TRUE(Instrm_Data_Error);
    Array<float, 2> image(2, 2);
    // The record holds two frames, so frame 3 is out of range.
    Get_Frame_Image(3, 1, r, image);
    EXPECT_TRUE(Instrm_Data_Error);
    // With no pixels the call succeeds, clears the error left by the call before and does not
    // touch the image. The zeros also keep the 2 by 2 size from staying in the shared instrument
    // after this test.
    Current_Instrm.horiz_pixels = Current_Instrm.vert_pixels = 0;
    image.fill(5.0f);
    Get_Frame_Image(1, 1, r, image);
    EXPECT_FALSE(Instrm_Data_Error);
    EXPECT_FLOAT_EQ(image(2, 2), 5.0f);
}

}  // namespace
