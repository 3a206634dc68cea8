// absentia's input without a window: the keyword file, the four reflection layouts with their
// edge cases, the CIF look-ups, the refusals before a run, and the golden report of a small
// powder job.
#include <gtest/gtest.h>

#include "checker_job.h"
#include "support/console_files.h"
#include "winkit/winkit.h"

namespace {

using namespace absentia;
using console_test::Read_File;
using console_test::Scratch_Directory;
using console_test::Write_File;

struct Boxes {
    std::vector<winkit::Message_Box> seen;
    Boxes() {
        winkit::Set_Message_Box_Responder([this](const winkit::Message_Box& b) {
            seen.push_back(b);
            return 1;
        });
    }
    ~Boxes() { winkit::Set_Message_Box_Responder(nullptr); }
};

std::vector<std::string> Split(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

TEST(Checker_Keywords, TableOfKeysAndDefaults) {
    Scratch_Directory dir;
    Boxes boxes;
    struct Row {
        const char* text;
        char system, centred;
        bool powder;
        int format;
    };
    const Row rows[] = {
        {"SYST trigonal\n", 'T', 'Y', false, 0},  // only the first letter counts
        {"SYST r\nCENT n\n", 'R', 'N', false, 0},
        {"SYST C\nCENT x\n", 'C', 'Y', false, 0},
        {"HKL_ 2\nPOWD\nSYST h\n", 'H', 'Y', true, 2},
        {"syst o\nhkl_ 1\ncent N\n", 'O', 'N', false, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        Set_Checker_Defaults();
        Write_File("job.qkf", r.text);
        ASSERT_TRUE(Read_Checker_Keywords("job.qkf"));
        EXPECT_EQ(Checker_Job.Crystal_System, r.system);
        EXPECT_EQ(Checker_Job.Check_Centred, r.centred);
        EXPECT_EQ(Checker_Job.Powder, r.powder);
        EXPECT_EQ(Checker_Job.Format, r.format);
    }
    Set_Checker_Defaults();
    Write_File("full.qkf",
               "TITL  my job title\nFILE  /some/where/data.hkl\nTHRE 5.5\nNSIG 2.5\nLAMB 0.71073\n"
               "CELL 7.1, 9.3 11.2 90 104.5 90\nANGM 55\nDFWH 2.0\nXXXX ignored\nTHRE 4.0\n");
    ASSERT_TRUE(Read_Checker_Keywords("full.qkf"));
    const Checker_Job_Record& j = Checker_Job;
    EXPECT_EQ(j.Title, "my job title");
    EXPECT_EQ(j.Reflection_File, "data.hkl");
    EXPECT_FLOAT_EQ(j.Threshold, 4.0f);  // the later line wins
    EXPECT_FLOAT_EQ(j.N_Sigma, 2.5f);
    EXPECT_FLOAT_EQ(j.Wavelength, 0.71073f);
    EXPECT_FLOAT_EQ(j.Cell(2), 9.3f);
    EXPECT_FLOAT_EQ(j.Angles(2), 104.5f);
    EXPECT_FLOAT_EQ(j.Max_Angle, 55.0f);
    EXPECT_FLOAT_EQ(j.FWHM_Factor, 2.0f);
    EXPECT_EQ(j.Crystal_System, 'M');
    EXPECT_EQ(j.Check_Centred, 'Y');  // no CENT line: the start value, upper-cased
    // The line of no key is passed over, and named.
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_NE(boxes.seen[0].text.find("full.qkf, line 9: XXXX is no keyword"), std::string::npos)
        << boxes.seen[0].text;
}

TEST(Checker_Keywords, BadFilesAreReportedAndChangeNothing) {
    Scratch_Directory dir;
    Boxes boxes;
    struct Row {
        std::string text;
        const char* message;
    };
    const Row rows[] = {
        {"THRE five\n", "Unreadable value of THRE in the file bad.qkf, line 1: THRE five"},
        {"TITL t\nCELL 1 2 3\n",
         "Unreadable value of CELL in the file bad.qkf, line 2: CELL 1 2 3"},
        {"HKL_ x\n", "Unreadable value of HKL_ in the file bad.qkf, line 1: HKL_ x"},
        {"SYST\n", "Crystallographic system was undefined! (the file bad.qkf, line 1)"},
        {"TITL t\nSYST Q\n", "Illegal crystal system: Q (the file bad.qkf, line 2)"},
        // Nothing of a job in the file: refused, not shown as the defaults.
        {"", "The file bad.qkf holds no line of a job (TITL, FILE, SYST, CELL, ...): it is empty"},
        {"\x7f"
         "ELF\x02\x01\n\x01\x02\n",
         "The file bad.qkf is not a text file: line 1, column 1 holds the byte 0x7f"},
        // A binary file whose bytes happen to spell a keyword holds no job either.
        {"SYST M\nCELL 5 6 7 90 90 90\n\x89PNG" + std::string(1, '\0') + "\x01\n",
         "The file bad.qkf is not a text file: line 3, column 5 holds the byte 0x00"},
        {"data_x\n_cell_length_a 5\n",
         "The file bad.qkf holds no line of a job (TITL, FILE, SYST, CELL, ...); its line 1 "
         "reads: data_x"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        Set_Checker_Defaults();
        Checker_Job.Title = "before";
        boxes.seen.clear();
        Write_File("bad.qkf", r.text);
        EXPECT_FALSE(Read_Checker_Keywords("bad.qkf"));
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_EQ(boxes.seen[0].text, r.message);
        EXPECT_EQ(Checker_Job.Title, "before");
        EXPECT_EQ(Checker_Job.Crystal_System, 'M');
    }
    boxes.seen.clear();
    EXPECT_FALSE(Read_Checker_Keywords("missing.qkf"));
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text, "Error opening the file: missing.qkf");
}

TEST(Checker_Reflection_Files, LayoutsAndTheirEdgeCases) {
    Boxes boxes;
    Checker_Reflections_Record t;
    std::string title = "job title";
    // Powder: 200 announced, the 150th beyond 40 + 1.5 x 0.1 degrees.
    std::string powder = "a powder Pattern\n200 reflections\n";
    for (int i = 1; i <= 200; ++i)
        powder += "1 0 0 1 " + std::to_string(i == 150 ? 9999.0 : 10.0 * i) + " 1.0 " +
                  std::to_string(i < 150 ? 0.2 * i : 40.2) + " 0.1\n";
    Create_Checker_Reflections(t, 300);
    ASSERT_TRUE(Read_Checker_Reflections(Split(powder), true, 0, "p.hkl", 40.0f, 1.5f, t, title));
    EXPECT_EQ(t.Count, 149);
    EXPECT_FLOAT_EQ(t.Imax, 9999.0f);
    EXPECT_EQ(title, "a powder Pattern");
    // More announced than present: those present.
    ASSERT_TRUE(Read_Checker_Reflections(Split("t\n8\n1 0 0 1 5 1 10 .1\n1 1 0 1 6 1 12 .1\n"
                                               "1 1 1 1 7 1 14 .1\n2 0 0 1 8 1 16 .1\n"
                                               "2 1 0 1 9 1 18 .1\n2 1 1 1 3 1 20 .1\n"),
                                         true, 0, "p.hkl", 40.0f, 1.5f, t, title));
    EXPECT_EQ(t.Count, 6);
    EXPECT_FLOAT_EQ(t.Imax, 9.0f);
    // Powder counts that cannot be used.
    for (const auto& [text, message] :
         {std::pair<std::string, std::string>{
              "t\nfew\n", "Error reading the number of reflections in file p.hkl, line 2: few"},
          {"t\n4\n",
           "The number of reflections read  4 is too low! (the file p.hkl, line 2: 4)"}}) {
        boxes.seen.clear();
        EXPECT_FALSE(Read_Checker_Reflections(Split(text), true, 0, "p.hkl", 40, 1.5f, t, title));
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_EQ(boxes.seen[0].text, message);
    }
    // SHELX: implied decimals, a final 0 0 0 kept, an unreadable line ends the list.
    ASSERT_TRUE(Read_Checker_Reflections(Split("   1   2   3  123456   12.50\n"
                                               "  -1   0   2   10.00    1.00\n"
                                               "   0   0   0    0.00    0.00\n"
                                               "   x\n   1   1   1   99.00    1.00\n"),
                                         false, 0, "s.hkl", 0, 0, t, title));
    ASSERT_EQ(t.Count, 3);
    EXPECT_EQ(t.Hkl(1), (quarnel::IVec3{1, 2, 3}));
    EXPECT_FLOAT_EQ(t.Intensity(1), 1234.56f);
    EXPECT_FLOAT_EQ(t.Sigma(1), 12.5f);
    EXPECT_FLOAT_EQ(t.Intensity(3), 0.0f);
    EXPECT_FLOAT_EQ(t.Imax, 1234.56f);
    // Free format: commas, blank lines passed over.
    ASSERT_TRUE(Read_Checker_Reflections(Split("1,2,3, 50.5, 2\n\n  -2 0 1 7 1\n0 0 0 0 0\n"),
                                         false, 1, "f.hkl", 0, 0, t, title));
    ASSERT_EQ(t.Count, 3);
    EXPECT_EQ(t.Hkl(2), (quarnel::IVec3{-2, 0, 1}));
    // CIF with diffracted-beam cosines: two lines per reflection, ends at 0 0 0.
    const std::string cif =
        "data_x\n_diffrn_radiation_wavelength\n_diffrn_radiation_wavelength_id\n0.71073 1\n"
        "_symmetry_cell_setting 'monoclinic'\nloop_\n_refln_index_h\n_refln_index_k\n"
        "_refln_index_l\n_refln_F_squared_meas\n_refln_F_squared_sigma\n"
        "_refln_nonius_diffracted_cos_cstar\n_refln_nonius_incident_cos_cstar\n"
        "   1    0    0  1234567     1000\n  0.1 0.2\n"
        "   0    2    1   500000      900\n  0.1 0.2\n"
        "   0    0    0        0        0\n  0.1 0.2\n   3    3    3   100000      100\n";
    const auto cif_lines = Split(cif);
    bool cosines = false;
    EXPECT_EQ(Locate_CIF_Reflections(cif_lines, cosines), 13);
    EXPECT_TRUE(cosines);
    ASSERT_TRUE(Read_Checker_Reflections(cif_lines, false, 2, "c.cif", 0, 0, t, title));
    ASSERT_EQ(t.Count, 2);
    EXPECT_FLOAT_EQ(t.Intensity(1), 12.34567f);
    EXPECT_FLOAT_EQ(t.Sigma(2), 0.009f);
    std::string value = "unchanged";
    Get_CIF_Value(cif_lines, "wave", value);
    EXPECT_EQ(value, "0.71073");
    Get_CIF_Value(cif_lines, "symmetry", value);
    EXPECT_EQ(value, "monoclinic");
    value = "unchanged";
    Get_CIF_Value(cif_lines, "cell", value);
    EXPECT_EQ(value, "unchanged");
    Get_CIF_Value(Split("_symmetry_cell_setting ?\n"), "SYMMETRY ", value);
    EXPECT_EQ(value, "");
    bool found = true;
    Get_CIF_Item(cif_lines, "_refln_index_x", value, found);
    EXPECT_FALSE(found);
    Get_CIF_Item(cif_lines, "_symmetry_cell_setting", value, found);
    EXPECT_TRUE(found);
    EXPECT_EQ(value, "monoclinic");
    // A CIF without the loop gives no reflections.
    ASSERT_TRUE(Read_Checker_Reflections(Split("data_y\n_cell_length_a 5\n"), false, 2, "c.cif", 0,
                                         0, t, title));
    EXPECT_EQ(t.Count, 0);
    EXPECT_EQ(boxes.seen.size(), 1u);  // the second powder count's message only
}

// Negative values that fill their fields stand against the digits before them, parted by their
// signs alone (the SHELX layout the engine writes, -999 in four columns, -1234.56 in eight), and
// a value past its field moves those after it: every layout reads each value as written.
TEST(Checker_Reflection_Files, NegativeValuesFillingTheirFieldsAreReadApart) {
    Boxes boxes;
    Checker_Reflections_Record t;
    std::string title = "job title";
    Create_Checker_Reflections(t, 20);
    struct Case {
        bool powder;
        int format;
        std::string text;
        std::vector<quarnel::IVec3> hkl;
        std::vector<float> intensity, sigma;
    };
    const Case cases[] = {
        {false, 0, "-999-999-999-1234.56   12.50\n   1-999   2 1234.50-999.99\n"
                   "   3   2   1 123456789.50    0.50\n",
         {{-999, -999, -999}, {1, -999, 2}, {3, 2, 1}},
         {-1234.56f, 1234.5f, 123456789.5f},
         {12.5f, -999.99f, 0.5f}},
        {false, 1, "-999-999-999-1234.56   12.50\n  1 -2  3 -1.5-2.5\n",
         {{-999, -999, -999}, {1, -2, 3}},
         {-1234.56f, -1.5f},
         {12.5f, -2.5f}},
        {true, 0,
         "t\n5\n"
         "   1   0   0   1 -1234.5678-12.5000  10.000-0.1000\n"
         "   1   1   0   1 1.0 1.0 12.0 0.1\n   1   1   1   1 1.0 1.0 14.0 0.1\n"
         "   2   0   0   1 1.0 1.0 16.0 0.1\n-999-999-999   1 1.0 1.0 18.0 0.1\n",
         {{1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {2, 0, 0}, {-999, -999, -999}},
         {-1234.5678f, 1.0f, 1.0f, 1.0f, 1.0f},
         {-12.5f, 1.0f, 1.0f, 1.0f, 1.0f}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(Read_Checker_Reflections(Split(c.text), c.powder, c.format, "n.hkl", 40.0f,
                                             1.5f, t, title))
            << c.text;
        ASSERT_EQ(t.Count, static_cast<int>(c.hkl.size())) << c.text;
        for (int i = 1; i <= t.Count; ++i) {
            const std::size_t k = static_cast<std::size_t>(i - 1);
            EXPECT_EQ(t.Hkl(i), c.hkl[k]) << c.text << i;
            EXPECT_FLOAT_EQ(t.Intensity(i), c.intensity[k]) << c.text << i;
            EXPECT_FLOAT_EQ(t.Sigma(i), c.sigma[k]) << c.text << i;
        }
    }
    EXPECT_TRUE(boxes.seen.empty());
}

// A free-format line is read as h, k, l, intensity and sigma, and what follows them (a batch
// number, as many reflection files write) is passed over; a powder line likewise after its eight
// values. A decimal comma (50,5 read as 50 and 5, the values after it shifted) is refused by the
// word that holds it, with the file and the line; commas that part values are no decimal commas.
TEST(Checker_Reflection_Files, NumbersAfterALinesValuesArePassedOverAndADecimalCommaRefused) {
    Boxes boxes;
    Checker_Reflections_Record t;
    Create_Checker_Reflections(t, 10);
    std::string title;
    const struct {
        std::string text;
        int count;         // reflections read
        float sigma;       // of the last
        const char* line;  // refused: the line
        const char* word;  // and the word that holds the decimal comma
    } cases[] = {
        {"1 2 3 50.5 2 7\n-2 0 1 7 1 3\n", 2, 1.0f, nullptr, nullptr},
        {"1 2 3 50.5 2\n-2,0,1,7,1,9\n", 2, 1.0f, nullptr, nullptr},
        {"1,2,3, 50.5, 2.5, 4\n", 1, 2.5f, nullptr, nullptr},
        {"1 2 3 50.5 2 ! strong\n", 1, 2.0f, nullptr, nullptr},
        {"1 2 3 50,5 2\n-2 0 1 7 1\n", 0, 0, "1 2 3 50,5 2", "50,5"},
        {"1 2 3 50.5 2\n-2 0 1 7 1,5 3\n", 0, 0, "-2 0 1 7 1,5 3", "1,5"},
        {"1 2 3 50.5 2 12,5\n", 0, 0, "1 2 3 50.5 2 12,5", "12,5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        boxes.seen.clear();
        const bool read =
            Read_Checker_Reflections(Split(c.text), false, 1, "f.hkl", 0, 0, t, title);
        if (!c.line) {
            EXPECT_TRUE(read);
            EXPECT_TRUE(boxes.seen.empty());
            ASSERT_EQ(t.Count, c.count);
            EXPECT_FLOAT_EQ(t.Sigma(t.Count), c.sigma);
            continue;
        }
        EXPECT_FALSE(read);
        const std::size_t at = c.text.find(c.line);
        const std::string number =
            std::to_string(std::count(c.text.begin(), c.text.begin() + long(at), '\n') + 1);
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_EQ(boxes.seen[0].text,
                  "The line cannot be read as a reflection (the file f.hkl, line " + number + ": " +
                      c.line + "): the word " + c.word +
                      " holds a decimal comma, which reads as two numbers");
    }
    // Powder lines: eight values, then a batch number passed over; a decimal comma refused.
    const std::string head = "Pattern\n5\n";
    const std::string rows =
        "1 0 0 1 10 1 10 .1\n0 1 0 1 20 1 12 .1\n0 0 1 1 30 1 14 .1\n"
        "1 1 0 1 40 1 16 .1\n";
    boxes.seen.clear();
    ASSERT_TRUE(Read_Checker_Reflections(Split(head + rows + "1 0 1 1 50 2 18 .1 7\n"), true, 0,
                                         "p.hkl", 40.0f, 1.5f, t, title));
    EXPECT_EQ(t.Count, 5);
    EXPECT_FLOAT_EQ(t.Sigma(5), 2.0f);
    EXPECT_TRUE(boxes.seen.empty());
    EXPECT_FALSE(Read_Checker_Reflections(Split(head + rows + "1 0 1 1 50 2 18,5 .1\n"), true, 0,
                                          "p.hkl", 40.0f, 1.5f, t, title));
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_EQ(boxes.seen[0].text,
              "The line cannot be read as a reflection (the file p.hkl, line 7: 1 0 1 1 50 2 18,5 "
              ".1): the word 18,5 holds a decimal comma, which reads as two numbers");
}

// A data name of the CIF reflection loop with a character glued to it that no data name holds
// tells no layout: the cosine item so spoilt was missed, and each reflection's second line read
// as a reflection. Refused with the file, the line and the byte; the loop read whole otherwise.
TEST(Checker_Reflection_Files, CifLoopNamesHoldingAForeignCharacterAreRefused) {
    Boxes boxes;
    Checker_Reflections_Record t;
    Create_Checker_Reflections(t, 10);
    std::string title;
    const std::vector<std::string> names = {
        "_refln_index_h",        "_refln_index_k",         "_refln_index_l",
        "_refln_F_squared_meas", "_refln_F_squared_sigma", "_refln_nonius_diffracted_cos_cstar"};
    auto cif = [&](std::size_t spoilt, const std::string& glued) {
        std::string text = "data_x\nloop_\n";
        for (std::size_t k = 0; k < names.size(); ++k)
            text += names[k] + (k == spoilt ? glued : std::string()) + "\n";
        return text +
               "   1    0    0  1234567     1000\n  0.1 0.2\n   0    2    1   500000      900\n"
               "  0.1 0.2\n";
    };
    ASSERT_TRUE(Read_Checker_Reflections(Split(cif(99, "")), false, 2, "c.cif", 0, 0, t, title));
    EXPECT_EQ(t.Count, 2);
    for (std::size_t spoilt : {std::size_t(5), std::size_t(3)})
        for (const std::string glued : {"\xEF\xBB\xBF", "\xE2\x80\xA8"}) {
            boxes.seen.clear();
            EXPECT_FALSE(Read_Checker_Reflections(Split(cif(spoilt, glued)), false, 2, "c.cif", 0,
                                                  0, t, title));
            ASSERT_EQ(boxes.seen.size(), 1u);
            EXPECT_EQ(boxes.seen[0].text,
                      "The data name holds a character that no data name holds (the byte 0x" +
                          std::string(glued[0] == '\xEF' ? "EF" : "E2") + " at column " +
                          std::to_string(names[spoilt].size() + 1) + "; the file c.cif, line " +
                          std::to_string(spoilt + 3) + ": " + names[spoilt] + glued + ")");
        }
}

void Golden_Job() {
    Set_Checker_Defaults();
    Checker_Job.Code = "golden";
    Checker_Job.Reflection_File = "p21c_powder";
    Checker_Job.Crystal_System = 'M';
    Checker_Job.Check_Centred = 'Y';
    Checker_Job.Powder = true;
    Checker_Job.Wavelength = 1.5406f;
    Checker_Job.Cell = quarnel::Vec3{7.1f, 9.3f, 11.2f};
    Checker_Job.Angles = quarnel::Vec3{90.0f, 104.5f, 90.0f};
}

TEST(Checker_Selection, GoldenPowderReport) {
    Scratch_Directory dir;
    Boxes boxes;
    std::filesystem::copy_file(std::string(TEST_DATA_DIR) + "/p21c_powder.hkl", "p21c_powder.hkl");
    Golden_Job();
    ASSERT_TRUE(Select_Space_Groups());
    EXPECT_EQ(Checker_Job.Reflection_File, "p21c_powder.hkl");
    EXPECT_EQ(Read_File("golden.spg"),
              Read_File(std::string(TEST_DATA_DIR) + "/golden_powder.spg"));
    EXPECT_TRUE(boxes.seen.empty());
}

// The reflection file with a form feed, a vertical tab or a no-break space for every blank of
// its reflection lines gives the same report; a line that holds a carriage return within it is
// refused with the file and the line, and no report is written.
TEST(Checker_Selection, TheReflectionFileHoldsTheLineRules) {
    Scratch_Directory dir;
    Boxes boxes;
    const std::string good = Read_File(std::string(TEST_DATA_DIR) + "/p21c_powder.hkl");
    const std::size_t head = good.find('\n', good.find('\n') + 1) + 1;
    for (const std::string separator : {"\f", "\v", "\xc2\xa0", "\xa0"}) {
        SCOPED_TRACE(separator);
        std::string text = good.substr(0, head);
        for (const char c : good.substr(head)) text += c == ' ' ? separator : std::string(1, c);
        Write_File("p21c_powder.hkl", text);
        std::filesystem::remove("golden.spg");
        boxes.seen.clear();
        Golden_Job();
        ASSERT_TRUE(Select_Space_Groups());
        EXPECT_EQ(Read_File("golden.spg"),
                  Read_File(std::string(TEST_DATA_DIR) + "/golden_powder.spg"));
        EXPECT_TRUE(boxes.seen.empty());
    }
    std::string text = good;
    text.insert(good.find("   1   0   0   1"), "\r");
    Write_File("p21c_powder.hkl", text);
    std::filesystem::remove("golden.spg");
    boxes.seen.clear();
    Golden_Job();
    EXPECT_FALSE(Select_Space_Groups());
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_NE(boxes.seen[0].text.find("p21c_powder.hkl, line 5"), std::string::npos)
        << boxes.seen[0].text;
    EXPECT_FALSE(std::filesystem::exists("golden.spg"));
}

TEST(Checker_Selection, RefusalsBeforeAndDuringTheRun) {
    Scratch_Directory dir;
    Boxes boxes;
    std::filesystem::copy_file(std::string(TEST_DATA_DIR) + "/p21c_powder.hkl", "p21c_powder.hkl");
    struct Row {
        std::function<void()> spoil;
        const char* message;
        bool report;  // a report file is left
    };
    const Row rows[] = {
        {[] { Checker_Job.Crystal_System = ' '; }, "Crystallographic system was undefined!", false},
        {[] { Checker_Job.Wavelength = 0.0f; },
         "The wavelength must be positive for powder data!\nThe field Lambda holds 0.00000", false},
        {[] {
             Checker_Job.Angles = quarnel::Vec3{90.0f, 190.0f, 90.0f};
         },
         "Bad Cell Parameters!\nThe field Cell Parameters holds no cell: 7.10000 9.30000 11.2000 "
         "90.0000 190.000 90.0000",
         false},
        // A wavelength of 0.001 angstrom puts 6e11 reflections in the sphere of 40 degrees.
        {[] { Checker_Job.Wavelength = 0.001f; },
         "The powder merit would generate more than 1000000 reflections for each group: the "
         "fields Lambda (0.100000E-02), Max. Scattering Variable (40.0000) and Cell Parameters "
         "(7.10000 9.30000 11.2000 90.0000 104.500 90.0000) give too large a sphere",
         false},
        {[] { Checker_Job.Reflection_File = "none"; },
         "Sorry, not found the reflection file none.hkl", false},
        // Wide peaks: every reflection overlaps a neighbour.
        {[] { Checker_Job.FWHM_Factor = 30.0f; },
         "Too few GOOD reflections! \r\n... diminish de value of DFW, now DFW=  30.0000", true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.message);
        std::filesystem::remove("golden.spg");
        Golden_Job();
        r.spoil();
        boxes.seen.clear();
        EXPECT_FALSE(Select_Space_Groups());
        ASSERT_EQ(boxes.seen.size(), 1u);
        EXPECT_EQ(boxes.seen[0].text, r.message);
        EXPECT_EQ(std::filesystem::exists("golden.spg"), r.report);
    }
    // The report of a run with too few good reflections ends with the reflection list.
    const std::string report = Read_File("golden.spg");
    EXPECT_EQ(report.find("LIST OF POSSIBLE"), std::string::npos);
    EXPECT_NE(report.find("  Good?"), std::string::npos);
}

}  // namespace
