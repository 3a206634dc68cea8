// The calculated-pattern reader on small files written here: the block layout cut at every
// line, the first and second lines, the column layouts' headers and headings, the integrated-
// intensity list and the pair list.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "profiles/tvsk_prf.h"
#include "profiles/tvsk_store.h"
#include "support/console_files.h"

namespace {

using namespace tervisk;
using console_test::Write_File;

const std::vector<std::string> Block = {
    "Title: abc",
    "3111   1.0000   0.0000",
    "  12.000  10.000 1.00000       8       0",
    "  1      3   1.54060   1.54060   0.00000   0.00000   0.00000",
    "    1    0",
    "10.0000 20.0000 30.0000",
    " 9.0000 19.0000 31.0000",
    " 159547777",
    "  11.000",
    "       1",
    "   11.50   12.00",
};

std::string Joined(const std::vector<std::string>& lines, std::size_t count) {
    std::string t;
    for (std::size_t i = 0; i < count && i < lines.size(); ++i) t += lines[i] + "\n";
    return t;
}

struct Read_Result {
    bool ok;
    std::string message;
    Diffraction_Pattern p;
    Profile_Extras e;
};

Read_Result Read(const std::string& text) {
    Write_File("f.prf", text);
    Read_Result r;
    r.ok = Read_PRF_File("f.prf", r.p, r.e, r.message);
    return r;
}

TEST(Prf_Block, ReadsTheFileAndRefusesEveryCut) {
    console_test::Scratch_Directory scratch;
    const Read_Result r = Read(Joined(Block, Block.size()));
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.p.title, " abc");
    EXPECT_EQ(r.e.filename, "f.prf");
    EXPECT_EQ(r.e.filepath, "");
    EXPECT_EQ(r.p.npts, 3);
    EXPECT_EQ(r.p.x(3), 12.0f);
    EXPECT_EQ(r.p.ycalc(3), 31.0f);
    EXPECT_EQ(r.p.ymax, 20.0f);  // the point at 12 lies on the excluded region's limit
    EXPECT_EQ(r.p.ymin, 9.0f);
    EXPECT_EQ(r.p.wavelengths(1), 1.5406f);
    EXPECT_EQ(r.p.scat_var, "2theta");
    ASSERT_EQ(r.e.nrefl, 1);
    EXPECT_EQ((*r.e.refl_phase)(1), 1);
    EXPECT_EQ((*r.e.refl_label)[0].substr(0, 31), " (  2  1  1) ph: 1  Lambda:  1 ");
    const char* messages[] = {"ERROR: Reading line 1",
                              "ERROR: Reading line 2",
                              "ERROR: thmax,thmin,ste,ivers",
                              "ERROR: nphases,npts,lambda1,lambda2,glb1,glb8,glb9",
                              "ERROR: reading nphases <= 8",
                              "ERROR: reading Yobs values",
                              "ERROR: reading Ycalc values",
                              "ERROR: loading reflection codes",
                              "ERROR: loading angular positions of reflections",
                              "ERROR: reading number of excluded regions",
                              "ERROR: reading excluded regions"};
    // Each says where the file ended.
    for (std::size_t cut = 0; cut < Block.size(); ++cut) {
        const Read_Result c = Read(Joined(Block, cut));
        EXPECT_FALSE(c.ok) << cut;
        EXPECT_EQ(c.message, messages[cut] + std::string(cut == 0 ? " (the file f.prf is empty)"
                                                                   : " (the file f.prf ends after line " +
                                                                         std::to_string(cut) + ")"))
            << cut;
    }
}

TEST(Prf_Block, BadFieldsAndFirstLines) {
    console_test::Scratch_Directory scratch;
    struct Case {
        std::size_t line;
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {0, "IGOR waves", "ERROR: file type IGOR"},
        {1, " 3111", "Error in number of columns"},
        {3, "  1      0   1.54060   1.54060   0.00000   0.00000   0.00000", "ERROR: npts <= 0"},
        {5, "10.0000 2x.0000 30.0000", "ERROR: reading Yobs values"},
        {9, "     101", "ERROR: more than 100 excluded regions"},
    };
    // Each names the file and the line it could not take.
    for (const Case& c : cases) {
        std::vector<std::string> lines = Block;
        lines[c.line] = c.text;
        const Read_Result r = Read(Joined(lines, lines.size()));
        EXPECT_FALSE(r.ok) << c.text;
        EXPECT_EQ(r.message, c.message + " (file f.prf, line " + std::to_string(c.line + 1) + ")")
            << c.text;
    }
    Diffraction_Pattern p;
    Profile_Extras e;
    std::string message;
    EXPECT_FALSE(Read_PRF_File("missing.prf", p, e, message));
    EXPECT_EQ(message, "ERROR 00: File not found (file missing.prf)");
}

// Every header line of the block layout with values that fill their fields, so that they run
// together (a zero shift of -100.00000 fills its ten columns): each line is then read by its
// columns, and each value from its own. The fourth line's point count read a column late, or
// any field moved, would refuse the line or read other values.
TEST(Prf_Block, HeaderLinesWhoseValuesFillTheirFields) {
    console_test::Scratch_Directory scratch;
    struct Case {
        std::size_t line;
        std::string text;
        std::function<void(const Read_Result&)> check;
    };
    const Case cases[] = {
        // thmax, thmin and step run together: the abscissae from -100 by 10.
        {2, "1012.000-100.00010.00000       8       0",
         [](const Read_Result& r) {
             EXPECT_EQ(r.p.npts, 3);
             EXPECT_EQ(r.p.x(1), -100.0f);
             EXPECT_EQ(r.p.x(3), -80.0f);
             EXPECT_EQ(r.p.xmax, 1012.0f);
         }},
        // The zero of -100 fills its field: 2 theta 10 is 110 once corrected, the reflection at
        // 11 is at 111, the excluded region 11.5 to 12 at 111.5 to 112.
        {3, "  1      3   1.54060   1.54060-100.00000   0.00000   0.00000",
         [](const Read_Result& r) {
             EXPECT_EQ(r.p.npts, 3);
             EXPECT_EQ(r.p.x(1), 110.0f);
             EXPECT_EQ(r.p.x(3), 112.0f);
             EXPECT_EQ(r.p.y(3), 30.0f);
             EXPECT_EQ(r.p.wavelengths(1), 1.5406f);
             ASSERT_EQ(r.e.nrefl, 1);
             EXPECT_EQ((*r.e.refl_pos)(1), 111.0f);
             EXPECT_EQ(r.e.excl_min[1], 111.5f);
         }},
        // Every field filled: one word of seven values.
        {3,
         "001"
         "0000003"
         "-1.5406000"
         "-2.5406000"
         "-100.00000"
         "0000.10000"
         "0000.20000",
         [](const Read_Result& r) {
             EXPECT_EQ(r.e.nphases, 1);
             EXPECT_EQ(r.p.npts, 3);
             EXPECT_EQ(r.p.wavelengths(1), -1.5406f);
             EXPECT_EQ(r.p.wavelengths(2), -2.5406f);
             // 2 theta 12: the zero -100 + 0.1 cos 6 + 0.2 sin 6 degrees.
             EXPECT_NEAR(r.p.x(3),
                         12.0 + 100.0 - 0.1 * std::cos(6.0 * M_PI / 180.0) -
                             0.2 * std::sin(6.0 * M_PI / 180.0),
                         1e-4);
         }},
        // The phase's reflection and vector counts run together.
        {4, "0000100000",
         [](const Read_Result& r) {
             ASSERT_EQ(r.e.nrefl, 1);
             EXPECT_EQ((*r.e.refl_phase)(1), 1);
         }},
        // The excluded region's limits run together.
        {10, "11.5000012.25000",
         [](const Read_Result& r) {
             EXPECT_EQ(r.e.excl_min[1], 11.5f);
             EXPECT_EQ(r.e.excl_max[1], 12.25f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> lines = Block;
        lines[c.line] = c.text;
        const Read_Result r = Read(Joined(lines, lines.size()));
        ASSERT_TRUE(r.ok) << r.message;
        c.check(r);
    }
}

// The column layout: a point table and its reflections, separate (Prf 3) or joined (Prf -3).
std::string Column_File(const std::string& header, const std::string& heading) {
    return "columns\n" + header + "\n     1     0     0\n" + heading + "\n" +
           "     10.0000\t 10.5000\t  9.5000\t-23.9975\t  0.7500\n"
           "     10.0500\t 20.2500\t 19.0000\t-23.7475\t  0.7500\n"
           "     10.0300\t        \t        \t        \t        \t       0\t(  1  1  0)\t  0  1\n";
}

// Eight words, as the engine writes them (its job kind last): the 7-value header.
const std::string Header8 =
    "  1      2     1.54060     1.54060     0.01000     0.00000     0.00000    0";
const std::string Separate = " 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tPosr\t(hkl)\tK";

TEST(Prf_Columns, HeadersAndHeadings) {
    console_test::Scratch_Directory scratch;
    Read_Result r = Read(Column_File(Header8, Separate));
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.p.scat_var, "2theta");
    EXPECT_NEAR(r.p.x(1), 9.99f, 1e-5f);  // the zero of 0.01
    EXPECT_EQ(r.p.y(2), 20.25f);
    EXPECT_EQ(r.p.bgr(1), 0.75f);
    ASSERT_EQ(r.e.nrefl, 1);
    EXPECT_NEAR((*r.e.refl_pos)(1), 10.02f, 1e-5f);
    EXPECT_EQ((*r.e.refl_phase)(1), 1);
    // Nine words: the job kind 1 makes it time of flight, corrected by its zero alone.
    r = Read(Column_File("  1      2     1.54060     1.54060     0.01000  5000.00000     0.00000    1",
                         Separate));
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.p.scat_var, "TOF");
    EXPECT_EQ(r.p.wavelengths(1), 5000.0f);
    EXPECT_NEAR(r.p.x(1), 9.99f, 1e-5f);
    // Seven or ten words.
    EXPECT_EQ(Read(Column_File("  1      2     1.54060     1.54060     0.01000     0.00000", Separate))
                  .message,
              "Error in number of columns (file f.prf, line 2)");
    EXPECT_EQ(Read(Column_File(Header8 + "    9    9", Separate)).message,
              "Error in number of columns (file f.prf, line 2)");
    // A heading line of 47 characters, said as the reader read it: its tabs as blanks.
    r = Read(Column_File(Header8, Separate + "x"));
    EXPECT_FALSE(r.ok);
    std::string blanked = Separate;
    std::replace(blanked.begin(), blanked.end(), '\t', ' ');
    EXPECT_EQ(r.message, "Error! Prf is not => Prf=+3 or Prf=-3!\rLine read: " + blanked +
                             "x (file f.prf, line 4)");
    // A cut file.
    const std::string whole = Column_File(Header8, Separate);
    r = Read(whole.substr(0, whole.rfind("     10.0300")));
    EXPECT_EQ(r.message, "Error reading reflections for Prf=+3 (the file f.prf ends after line 6)");
}

// The joined tables (Prf -3): a point line that cannot be read, one cut short, and a file that
// ends before its points, each named with its line.
TEST(Prf_Columns, JoinedTablesNameTheirLine) {
    console_test::Scratch_Directory scratch;
    const std::string joined = " 2Theta\tYobs\tYcal\tYobs-Ycal\tBackg\tPosr\t(hkl)\tK\tExtra";
    ASSERT_EQ(joined.size(), 52u);
    const std::string head = "columns\n" + Header8 + "\n     1     0     0\n" + joined + "\n";
    const std::string point = "     10.0000\t 10.5000\t  9.5000\t  1.0000\t  0.7500";
    const std::string refl = "\t     10.0300\t       0\t(  1  1  0)\t  0  1";
    Read_Result r = Read(head + point + refl + "\n" + point + "\n");
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.p.npts, 2);
    r = Read(head + point + refl + "\n     10.0500\t 2x.2500\t 19.0000\t  1.0000\t  0.7500\n");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "Error reading profile for Prf=-3 (file f.prf, line 6)");
    r = Read(head + point + "\t     10.0300\t      zz\t(  1  1  0)\t  0  1\n" + point + "\n");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "Error reading profile for Prf=-3 (file f.prf, line 5)");
    r = Read(head + point + refl + "\n");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "Error reading profile for Prf=-3 (the file f.prf ends after line 5)");
}

// A record of the column layout is read by its words when it holds as many as its values (a
// value written whole past its field moves those after it), by its columns when it holds
// fewer and each ends where a field ends (indices that fill their fields run together, a
// field of blanks is 0); any other is refused with its line.
TEST(Prf_Columns, RecordsAreReadByTheirWordsOrTheirColumns) {
    console_test::Scratch_Directory scratch;
    const std::string head = "columns\n" + Header8 + "\n     1     0     0\n" + Separate + "\n";
    const std::string point = "     10.0000\t 10.5000\t  9.5000\t  1.0000\t  0.7500\n";
    const std::string refl = "     10.0300\t        \t        \t        \t        \t       0\t";
    struct Case {
        std::string points, reflection;
        float background;  // of point 2
        int h, k, l;
        std::string refusal;  // empty: read
    };
    const Case cases[] = {
        {point + "     10.0500\t 20.2500\t 19.0000\t-12345.7500\t  0.7525\n",
         refl + "(  1  1  0)\t  0  1", 0.7525f, 1, 1, 0, ""},
        {point + point, refl + "(-10-10-10)\t  0  1", 0.75f, -10, -10, -10, ""},
        {point + point, refl + "(-128 127 -10)\t  0  1", 0.75f, -128, 127, -10, ""},
        {point + "     10.0500\t 20.2500\t 19.0000\t  1.0000\t        \n",
         refl + "(  1  1  0)\t  0  1", 0.0f, 1, 1, 0, ""},
        {point + "     10.0500\t 20.2500\t 19.0000\t  1.0000\t  0.7500\t 3\n",
         refl + "(  1  1  0)\t  0  1", 0, 0, 0, 0,
         "Error reading profile for Prf=+3 (file f.prf, line 6)"},
        {point + "10.05 20.25 19.0 0.75\n", refl + "(  1  1  0)\t  0  1", 0, 0, 0, 0,
         "Error reading profile for Prf=+3 (file f.prf, line 6)"},
        {point + point, refl + "(  1  1  0)\t  0  1 7", 0, 0, 0, 0,
         "Error reading reflections for Prf=+3 (file f.prf, line 7)"},
    };
    for (const Case& c : cases) {
        const Read_Result r = Read(head + c.points + c.reflection + "\n");
        if (!c.refusal.empty()) {
            EXPECT_FALSE(r.ok) << c.points << c.reflection;
            EXPECT_EQ(r.message, c.refusal);
            continue;
        }
        ASSERT_TRUE(r.ok) << r.message << "\n" << c.points << c.reflection;
        EXPECT_EQ(r.p.bgr(2), c.background) << c.points;
        const Reflection_Code_Fields f = Decode_Reflection_Code((*r.e.refl_code)(1));
        EXPECT_EQ(f.h, c.h) << c.reflection;
        EXPECT_EQ(f.k, c.k) << c.reflection;
        EXPECT_EQ(f.l, c.l) << c.reflection;
    }
}

// A count of points, reflections or pairs that the file's lines cannot hold is refused with
// the line that gives it, before anything is allocated: two thousand million points would have
// been made room for before the reading met the end of the file.
TEST(Prf_Counts, CountsTheFileCannotHoldAreRefusedWithTheirLine) {
    console_test::Scratch_Directory scratch;
    const std::string huge = "2000000000";
    auto block = [&](std::size_t line, const std::string& text) {
        std::vector<std::string> lines = Block;
        lines[line] = text;
        return Joined(lines, lines.size());
    };
    const std::string pairs_head = "pdf\n# R           Gobs(R)       Sigma(Gobs)    Gcalc(R)\n"
                                   " Pairs file: a.pairs\n";
    const std::string pairs_rows = "\n\n\n 1.0 0.5 0.01 0.4\n 1.1 0.6 0.01 0.7\n";
    const struct {
        std::string file, message;
    } cases[] = {
        {block(3, "  1 " + huge + "   1.54060   1.54060   0.00000   0.00000   0.00000"),
         "ERROR: npts = " + huge + ", more than the 11 lines of the file hold (file f.prf, line 4)"},
        {block(3, "  1     89   1.54060   1.54060   0.00000   0.00000   0.00000"),
         "ERROR: npts = 89, more than the 11 lines of the file hold (file f.prf, line 4)"},
        {block(4, huge + "    0"),
         "ERROR: nrefl = " + huge + ", more than the 11 lines of the file hold (file f.prf, line 5)"},
        {Column_File("  1 " + huge + "     1.54060     1.54060     0.01000     0.00000     0.00000    0",
                     Separate),
         "ERROR: npts = " + huge + ", more than the 7 lines of the file hold (file f.prf, line 2)"},
        {"columns\n" + Header8 + "\n     " + huge + "     0     0\n" + Separate + "\n",
         "ERROR: nrefl = " + huge + ", more than the 4 lines of the file hold (file f.prf, line 3)"},
        {pairs_head + " points: " + huge + pairs_rows,
         "ERROR: points = " + huge + ", more than the 8 lines of the file hold (file f.prf, line 4)"},
    };
    Write_File("a.pairs", "pairs of a\n groups: 1\n\n       2\n\n Fe-O bonds\n\n 1 1.95 0 6\n 2 2.10 0 2\n");
    for (const auto& c : cases) {
        const Read_Result r = Read(c.file);
        EXPECT_FALSE(r.ok) << c.file;
        EXPECT_EQ(r.message, c.message) << c.file;
    }
    // A count the lines can hold passes to the reading: 88 points of the block, eight a line,
    // fail where its intensities end; as many points of the pair list as its 8 lines read the
    // two it holds.
    Read_Result r = Read(block(3, "  1     88   1.54060   1.54060   0.00000   0.00000   0.00000"));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message, "ERROR: reading Yobs values (file f.prf, line 8)");
    r = Read(pairs_head + " points: 8" + pairs_rows);
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.p.npts, 2);
    // A pair file's group of more pairs than its lines.
    Write_File("a.pairs", "pairs of a\n groups: 1\n\n  " + huge + "\n\n Fe-O bonds\n\n 1 1.95 0 6\n");
    r = Read(pairs_head + " points: 2" + pairs_rows);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.message.rfind("ERROR: reading pair-list file a.pairs", 0), 0u) << r.message;
}

TEST(Prf_Lists, IntegratedIntensitiesAndPairs) {
    console_test::Scratch_Directory scratch;
    Read_Result r = Read("list\n Sinthet/lamb       Gobs        Gcal      Sigma     DIF/Sigma  h   k   l   iv\n"
                         " 0.1 100.0 98.0 2.0 1.0 1 0 0 1\n 0.2, 50.0, 52.0, 1.5, -1.3, 1, 1, 0\n");
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.p.scat_var, "mono");
    EXPECT_EQ(r.e.kind, "MONO");
    EXPECT_EQ(r.p.npts, 2);
    EXPECT_EQ(r.p.sigma(2), 1.5f);
    EXPECT_EQ((*r.e.refl_code)(2), 65536 + 256 + 159416448);
    EXPECT_EQ((*r.e.refl_label)[0].substr(0, 18), " (  1  0  0) ph: 1");
    r = Read("list\n Sin\n");
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.p.npts, 0);

    Write_File("a.pairs", "pairs of a\n groups: 1\n\n       2\n\n Fe-O bonds\n\n 1 1.95 0 6\n 2 2.10 0 2\n");
    r = Read("pdf\n# R           Gobs(R)       Sigma(Gobs)    Gcalc(R)\n Pairs file: a.pairs\n"
             " points: 3\n\n\n 1.0 0.5 0.01 0.4\n 1.1 0.6 0.01 0.7\n bad line\n");
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.p.scat_var, "Distance");
    EXPECT_EQ(r.p.npts, 2);  // the points stop at the unreadable line
    EXPECT_EQ(r.p.ycalc(2), 700.0f);
    ASSERT_EQ(r.e.nrefl, 2);
    EXPECT_EQ((*r.e.refl_pos)(2), 2.10f);
    EXPECT_EQ((*r.e.refl_code)(1), 1);
    EXPECT_EQ((*r.e.refl_label)[0].substr(0, 26), " d=  1.9500 Fe-O mult=   6");
}

}  // namespace

namespace {

using namespace tervisk;

// Every layout cut at every line and every line spoilt: an orderly failure (or a shorter
// profile where the layout allows it), never a crash.
TEST(Prf_Bad_Input, CutAndSpoiltFilesOfEveryLayout) {
    console_test::Scratch_Directory scratch;
    console_test::Write_File("a.pairs", "pairs\n groups: 1\n\n       2\n\n Fe-O\n\n 1 1.95 0 6\n 2 2.10 0 2\n");
    const std::vector<std::string> files = {
        Joined(Block, Block.size()),
        Column_File(Header8, Separate),
        "list\n Sin\n 0.1 100.0 98.0 2.0 1.0 1 0 0\n 0.2 50.0 52.0 1.5 -1.3 1 1 0\n",
        "pdf\n# R \n Pairs file: a.pairs\n points: 2\n\n\n 1.0 0.5 0.01 0.4\n 1.1 0.6 0.01 0.7\n"};
    for (const std::string& whole : files) {
        std::vector<std::string> lines;
        std::istringstream in(whole);
        for (std::string l; std::getline(in, l);) lines.push_back(l);
        for (std::size_t cut = 0; cut < lines.size(); ++cut) {
            // Every failure names the file.
            const Read_Result r = Read(Joined(lines, cut));
            if (!r.ok) {
                EXPECT_NE(r.message.find("f.prf"), std::string::npos) << cut << ": " << r.message;
            }
            if (r.ok) {
                EXPECT_LE(r.p.npts, 3);
            }
        }
        for (std::size_t k = 2; k < lines.size(); ++k)
            for (const std::string& bad :
                 std::vector<std::string>{"**********", "", std::string(300, '9'), "1 2 x"}) {
                std::vector<std::string> spoilt = lines;
                spoilt[k] = bad;
                const Read_Result r = Read(Joined(spoilt, spoilt.size()));
                if (r.ok) {
                    EXPECT_GE(r.p.npts, 0);
                } else {
                    EXPECT_NE(r.message.find("f.prf"), std::string::npos)
                        << k << " " << bad << ": " << r.message;
                }
            }
    }
}

}  // namespace
