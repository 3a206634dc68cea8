// The integers that choose what a run does (a kind of data, a profile function, a format, a
// model, a count) and the codewords, held where the reader takes them: a value the run gives no
// meaning, or a codeword naming a parameter beyond the job's tables, is refused on its own line,
// where the run's set-up, its cycles or the decoder of the codewords would otherwise stop on it
// naming no line, or another one, or index past a table. The atoms' Biso and occupancy and the
// cell are held where a value makes the model meaningless.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/control/codes.h"
#include "zid_field_rows.h"

namespace {

using namespace zid_rows;

// The whole job `file` of the tree (its control file and the names of the files it reads).
struct Tree_Job {
    std::string name;
    std::string text;
    std::vector<std::string> data_files;
};

std::vector<Tree_Job> Tree_Jobs() {
    const fs::path examples = fs::path(EXAMPLES_DIR), tests = fs::path(TEST_DATA_DIR) / "..";
    return {
        {"garnet", Read_File(examples / "garnet" / "garnet.zid"), {"garnet.raw"}},
        {"lamno3", Read_File(examples / "lamno3" / "lamno3.zid"), {"LaMnO3_50k.gsas"}},
        {"fap_zmatrix", Read_File(examples / "fap" / "fap_zmatrix.zid"), {"FAP.XRA"}},
        {"fap_tls", Read_File(examples / "fap" / "fap_tls.zid"), {"FAP.XRA"}},
        {"multi_cw_tof",
         Read_File(fs::path(TEST_DATA_DIR) / "zid" / "multi_cw_tof.zid"),
         {"cw.xy", "tof.dat"}},
        {"more_records", Read_File(tests / "output" / "zid" / "more_records.zid"), {"nacl.dat"}},
        {"laue",
         Read_File(tests / "intensities" / "laue_sets" / "laue.zid"),
         {"set1.dat", "set2.dat", "set3.dat"}},
        {"sxray", Read_File(tests / "intensities" / "sxtal_xray" / "sxray.zid"), {"sxray.int"}},
        {"two_phases",
         Read_File(tests / ".." / "formats" / "data" / "engine_two_phases.zid"),
         {"garnet.raw"}},
    };
}

// The two patterns of multi_cw_tof with the second energy dispersive (Uni 2, pseudo-Voigt peaks
// for the pattern and its phase): its job records for the choices they hold (its phase's profile
// records, those of time of flight, read no further).
Tree_Job Energy_Job() {
    std::string text = Read_File(fs::path(TEST_DATA_DIR) / "zid" / "multi_cw_tof.zid");
    for (const auto& [from, to] : {std::pair<std::string, std::string>{
                                       "  -1   9   0   0   0   0   0   0   0   0   1   0   0   0",
                                       "  -1   5   0   0   0   0   0   0   0   0   2   0   0   0"},
                                   {"for Pattern#  2\n   0   9", "for Pattern#  2\n   0   5"}}) {
        EXPECT_NE(text.find(from), std::string::npos) << from;
        text.replace(text.find(from), from.size(), to);
    }
    return {"multi_cw_ed", text, {"cw.xy", "tof.dat"}};
}

const Tree_Job& Job_Named(const std::string& name) {
    static const std::vector<Tree_Job> jobs = [] {
        std::vector<Tree_Job> all = Tree_Jobs();
        all.push_back(Energy_Job());
        return all;
    }();
    for (const Tree_Job& j : jobs)
        if (j.name == name) return j;
    ADD_FAILURE() << name;
    return jobs.front();
}

// The job's text with the word `word` (from 0) of line `line` (from 1) written as `value`, the
// other words where they were.
std::string With_Word(const std::string& text, int line, std::size_t word,
                      const std::string& value) {
    std::vector<std::string> lines = Split_Lines(text);
    std::string& l = lines.at(static_cast<std::size_t>(line - 1));
    std::size_t at = 0;
    for (std::size_t w = 0;; ++w) {
        const std::size_t first = l.find_first_not_of(' ', at);
        EXPECT_NE(first, std::string::npos) << "no word " << word << " in: " << l;
        if (first == std::string::npos) break;
        const std::size_t last = std::min(l.find(' ', first), l.size());
        if (w == word) {
            l.replace(first, last - first, value);
            break;
        }
        at = last;
    }
    return Joined(lines);
}

Job_Folder::Reading Read_Job(const Tree_Job& job, const std::string& text) {
    Job_Folder folder;
    for (const std::string& data : job.data_files) folder.Add(data, "");
    return folder.Read(text);
}

// Whether the reading stopped naming the file and the line `line`.
bool Names_Line(const Job_Folder::Reading& r, int line) {
    return !r.lines.empty() &&
           r.lines.back().rfind(" => job.zid, line " + std::to_string(line) + ", while reading ",
                                0) == 0;
}

// Each choice at the edges of the values it takes: those read, and those just beyond refused
// with the field's name and its own line (a pattern's profile function of 0 is the pattern's,
// and so is its line: the job record's).
TEST(Choices_Where_Read, EachIsTakenWithinItsValuesAndRefusedBeyondOnItsLine) {
    struct Row {
        std::string job;
        int line;
        std::size_t word;
        std::vector<std::string> taken, refused;
        std::string words;  // the start of the refusal's first line
    };
    const std::vector<Row> rows = {
        {"garnet", 9, 4, {"0", "-3", "4"}, {"-5", "5", "-2147483648", "2147483647"}, " Cry = "},
        {"garnet", 11, 0, {"-4", "4"}, {"-5", "5", "-2147483648", "2147483647"}, " Job of"},
        {"garnet", 11, 5, {"0", "3"}, {"-1", "4", "2147483647"}, " Nor of"},
        // The modified March model has no form in time of flight, and energy dispersion takes
        // the first two models only.
        {"multi_cw_tof", 9, 5, {"0", "2"}, {"-1", "3", "4"}, " Nor of"},
        {"multi_cw_ed", 9, 5, {"0", "1"}, {"-1", "2", "3"}, " Nor of"},
        // The thinning factor means what it means at any size: what it leaves of the points
        // only the data file tells.
        {"garnet", 11, 9, {"-2147483648", "99", "100", "2147483647"}, {}, " Ste of"},
        {"garnet", 11, 10, {"0", "3", "4"}, {"-1", "5", "9", "11", "2147483647"}, " Uni of"},
        {"garnet", 11, 11, {"0", "1", "2"}, {"-1", "3", "-2147483648"}, " Cor of"},
        {"garnet", 17, 7, {"12", "10"}, {"-1", "2147483647"}, " Ins of"},
        {"garnet", 43, 0, {"-4", "4"}, {"-5", "5", "2147483647"}, " Irf of"},
        {"garnet", 43, 1, {"0", "1", "8", "11", "12"}, {"-1", "9", "10", "13", "14"}, " Npr of"},
        {"garnet", 38, 1, {"0"}, {"-1", "-2147483648"}, " Dis of"},
        {"garnet", 38, 2, {"0"}, {"-1", "-2147483648"}, " The count of angle or moment"},
        {"garnet", 38, 8, {"0"}, {"-385", "385", "-2147483648"}, " Nvk of"},
        {"lamno3", 92, 1, {"1", "2"}, {"-1", "3", "2147483647"}, " Cen of"},
        {"lamno3", 92, 2, {"0", "14"}, {"-1", "15", "2147483647"}, " Laue of"},
        {"lamno3", 92, 3, {"-8"}, {"-9", "-2147483648"}, " MagMat of"},
        {"multi_cw_tof", 21, 2, {"0", "4"}, {"-1", "5", "2147483647"}, " Iabscor of"},
        {"lamno3", 112, 2, {"0", "8"}, {"-1", "9", "2147483647"}, " The set of moment matrices"},
        {"more_records", 74, 1, {"1", "300"}, {"0", "301", "-2147483648"}, "  Linear restraint#"},
        {"laue", 12, 5, {"0.46", "5"}, {"5.01", "1e4", "3.4e38"}, " SinTheta/L(max) of"},
        {"fap_zmatrix", 68, 8, {"-2147483647", "1"}, {"-2147483648"}, " The angle unit (DEG)"},
        // The flags: on (1) or off (0), and nothing else, each refused on its own line.
        {"lamno3", 13, 5, {"0", "1"}, {"2", "5", "-1", "2147483647", "-2147483648"}, " Opt = "},
        {"lamno3", 13, 6, {"0", "1"}, {"2", "5", "-1", "2147483647", "-2147483648"}, " Aut = "},
        {"lamno3",
         48,
         0,
         {"0", "1"},
         {"2", "5", "-1", "2147483647", "-2147483648"},
         " The contribution of phase  1 to pattern#  1 = "},
        {"lamno3",
         85,
         0,
         {"0", "1"},
         {"2", "5", "-1", "2147483647"},
         " The contribution of phase  2 to pattern#  1 = "},
        {"multi_cw_tof",
         50,
         1,
         {"0", "1"},
         {"2", "-1", "2147483647"},
         " The contribution of phase  1 to pattern#  2 = "},
    };
    for (const Row& r : rows) {
        const Tree_Job& job = Job_Named(r.job);
        SCOPED_TRACE(r.job + ", line " + std::to_string(r.line) + ", word " +
                     std::to_string(r.word));
        // A value taken may ask for records the job does not hold (a preferred-orientation
        // model of 3 its axes, a profile function its own parameters): the field's own bound
        // takes it, whatever the records after it make of the job.
        for (const std::string& v : r.taken) {
            SCOPED_TRACE(v);
            const Job_Folder::Reading read = Read_Job(job, With_Word(job.text, r.line, r.word, v));
            EXPECT_TRUE(read.code == 0 ||
                        (Joined_Lines(read).find("is none the run takes") == std::string::npos &&
                         !read.lines.front().starts_with(r.words)))
                << Joined_Lines(read);
        }
        for (const std::string& v : r.refused) {
            SCOPED_TRACE(v);
            const Job_Folder::Reading read = Read_Job(job, With_Word(job.text, r.line, r.word, v));
            EXPECT_EQ(read.code, 100) << Joined_Lines(read);
            EXPECT_TRUE(!read.lines.empty() && read.lines.front().starts_with(r.words))
                << Joined_Lines(read);
            EXPECT_TRUE(Names_Line(read, r.line)) << Joined_Lines(read);
        }
    }
}

// A phase's profile function of 0 is its pattern's: one the pattern's kind of data does not
// compute is refused naming the job record, where it is given.
TEST(Choices_Where_Read, APatternsProfileFunctionTakenByAPhaseNamesTheJobRecord) {
    const Tree_Job& job = Job_Named("garnet");
    const std::string text = With_Word(With_Word(job.text, 43, 1, "0"), 11, 1, "9");
    const Job_Folder::Reading read = Read_Job(job, text);
    EXPECT_EQ(read.code, 100) << Joined_Lines(read);
    EXPECT_TRUE(!read.lines.empty() && read.lines.front().starts_with(" Npr of phase  1"))
        << Joined_Lines(read);
    EXPECT_TRUE(Names_Line(read, 11)) << Joined_Lines(read);
}

// The atoms' Biso from -10 to 1000 and occupancies within 1000 in magnitude are read; beyond them
// (a Debye-Waller factor that overflows at the high angles, sums of occupancies that do) each is
// refused on the atom's line, in the atom records of every kind.
TEST(Choices_Where_Read, BisoAndOccupancyBeyondWhatTheModelTakesAreRefusedOnTheAtomsLine) {
    struct Row {
        std::string job;
        int line;
        std::size_t biso;  // the word of the Biso; the occupancy's is the next
    };
    const std::vector<Row> rows = {
        {"garnet", 48, 5},       // a nuclear atom
        {"lamno3", 112, 7},      // a magnetic atom
        {"fap_zmatrix", 62, 5},  // a rigid group's member
    };
    for (const Row& r : rows) {
        const Tree_Job& job = Job_Named(r.job);
        SCOPED_TRACE(r.job + ", line " + std::to_string(r.line));
        for (const std::string v : {"-10", "1000", "-1.5", "999.99"}) {
            const Job_Folder::Reading read = Read_Job(job, With_Word(job.text, r.line, r.biso, v));
            EXPECT_EQ(read.code, 0) << v << "\n" << Joined_Lines(read);
        }
        for (const std::string v : {"-1000", "1000", "-0.001", "1e-30"}) {
            const Job_Folder::Reading read =
                Read_Job(job, With_Word(job.text, r.line, r.biso + 1, v));
            EXPECT_EQ(read.code, 0) << v << "\n" << Joined_Lines(read);
        }
        for (const std::string v : {"-10.01", "1000.1", "-1e4", "3.4e38"}) {
            const Job_Folder::Reading read = Read_Job(job, With_Word(job.text, r.line, r.biso, v));
            EXPECT_EQ(read.code, 100) << v << "\n" << Joined_Lines(read);
            EXPECT_NE(Joined_Lines(read).find("a Biso needs to be from -10 to 1000"),
                      std::string::npos)
                << Joined_Lines(read);
            EXPECT_TRUE(Names_Line(read, r.line)) << v << "\n" << Joined_Lines(read);
        }
        for (const std::string v : {"-1000.1", "1000.1", "-3.4e38", "3.4e38"}) {
            const Job_Folder::Reading read =
                Read_Job(job, With_Word(job.text, r.line, r.biso + 1, v));
            EXPECT_EQ(read.code, 100) << v << "\n" << Joined_Lines(read);
            EXPECT_NE(Joined_Lines(read).find("an occupancy needs to be at most 1000"),
                      std::string::npos)
                << Joined_Lines(read);
            EXPECT_TRUE(Names_Line(read, r.line)) << v << "\n" << Joined_Lines(read);
        }
    }
}

// Every angle of a rigid group's records (THETA and PHI of each atom, CHI of the origin, the angles
// among the internal coordinates of the group's KIND) is used in degrees and in radians, and the
// set-up, the reports and the positions turn it from one to the other: one whose value times
// 180/pi (57.29578) exceeds the largest number of single precision, 3.40282e38, has no meaning in
// either, and is refused on its line; up to 3.40282e38 / 57.29578 = 5.939e36 it is read.
TEST(Choices_Where_Read, ARigidGroupsAngleOfNoFiniteValueInEitherUnitIsRefusedOnItsLine) {
    struct Row {
        std::string job;
        int line;
        std::size_t word;
        std::string words;  // what the refusal calls the angle
    };
    const std::vector<Row> rows = {
        {"fap_tls", 66, 8, "THETA"},                  // the origin's orientation
        {"fap_tls", 66, 9, "PHI"},                    //
        {"fap_tls", 68, 6, "CHI"},                    //
        {"fap_tls", 70, 8, "THETA"},                  // a member's columns
        {"fap_tls", 70, 9, "PHI"},                    //
        {"fap_tls", 72, 1, "an internal angle"},      // spherical: theta, phi
        {"fap_tls", 72, 2, "an internal angle"},      //
        {"fap_zmatrix", 70, 8, "THETA"},              // a Z-matrix atom's
        {"fap_zmatrix", 72, 1, "an internal angle"},  // bond angle
        {"fap_zmatrix", 76, 2, "an internal angle"},  // torsion angle
        {"fap_zmatrix", 68, 6, "CHI"},
    };
    for (const Row& r : rows) {
        const Tree_Job& job = Job_Named(r.job);
        SCOPED_TRACE(r.job + ", line " + std::to_string(r.line) + ", word " +
                     std::to_string(r.word));
        for (const std::string v : {"5.9e36", "-5.9e36", "1e9", "-720"}) {
            const Job_Folder::Reading read = Read_Job(job, With_Word(job.text, r.line, r.word, v));
            EXPECT_EQ(read.code, 0) << v << "\n" << Joined_Lines(read);
        }
        for (const std::string v : {"5.95e36", "-6e36", "3.4e38", "-3.4e38"}) {
            const Job_Folder::Reading read = Read_Job(job, With_Word(job.text, r.line, r.word, v));
            EXPECT_EQ(read.code, 100) << v << "\n" << Joined_Lines(read);
            EXPECT_NE(Joined_Lines(read).find(": " + r.words +
                                              " needs to be a finite number in degrees and in "
                                              "radians (at most 5.9e36 in magnitude)"),
                      std::string::npos)
                << v << "\n"
                << Joined_Lines(read);
            EXPECT_TRUE(Names_Line(read, r.line)) << v << "\n" << Joined_Lines(read);
        }
    }
}

// An atom's betas give its displacement B = 4 A beta A' (A the Cartesian axes of the cell), which
// takes -s^2 u'Bu into the temperature factor's exponent as an isotropic atom takes -s^2 Biso: it
// is held as a Biso is, from -10 to 1000 in every direction u, and betas beyond are refused on
// their own line once the cell that gives them their meaning is read. The bounds of each row are
// worked out by hand for its cell:
// - orthorhombic, a = 5.1, b = 6.2, c = 7.3 (sxray's Fe1, its other betas 0.004 0.003 0.001
//   -0.0005 0.0008): B11 = 4 a^2 beta11 = 104.04 beta11, so beta11 = 9.55 makes 993.6 and -0.095
//   makes -9.88, 9.7 and -0.0975 make 1009 and -10.14 (the others shift these by less than 0.01).
//   beta12 = 0.05 makes B12 = 4 a b beta12 = 6.32: every Gershgorin disc lies within -5.9 and
//   6.9; beta12 = -0.1 and 0.1 make u'Bu = (B11 + B22) / 2 - |B12| = 0.62 - 12.65 < -10 along
//   u = (1, +-1, 0) / sqrt 2.
// - the magnetic atom of lamno3 (its betas on the line of its imaginary moments, a = 5.7327):
//   B11 = 131.455 beta11, taken at 7.5 (985.9) and -0.075, refused at 7.7 (1012.2) and -0.077.
// - hexagonal, a = 4.759 (two_phases' Al1): beta11 = beta22 = x with beta12 = x / 2 is isotropic
//   in the plane, B = 3 a^2 x = 67.944 x there: x = 14.7 makes 998.8 and -0.147 makes -9.99, x =
//   14.75 and -0.1475 make 1002.2 and -10.02.
TEST(Choices_Where_Read, BetasOfNoDisplacementABisoCouldHaveAreRefusedOnTheirLine) {
    struct Row {
        std::string job;
        int line;
        std::vector<std::pair<std::size_t, std::string>> words;  // word, value
        bool taken;
    };
    using W = std::vector<std::pair<std::size_t, std::string>>;
    const std::vector<Row> rows = {
        {"sxray", 22, W{{0, "9.55"}}, true},
        {"sxray", 22, W{{0, "-0.095"}}, true},
        {"sxray", 22, W{{3, "0.05"}}, true},
        {"sxray", 22, W{{0, "9.7"}}, false},
        {"sxray", 22, W{{0, "-0.0975"}}, false},
        {"sxray", 22, W{{3, "0.1"}}, false},
        {"sxray", 22, W{{3, "-0.1"}}, false},
        {"sxray", 22, W{{5, "3.4e38"}}, false},
        {"sxray", 22, W{{2, "-3.4e38"}}, false},
        {"sxray", 22, W{{1, "-1e4"}}, false},
        {"sxray", 22, W{{4, "1e9"}}, false},
        {"lamno3", 114, W{{3, "7.5"}}, true},
        {"lamno3", 114, W{{3, "-0.075"}}, true},
        {"lamno3", 114, W{{3, "7.7"}}, false},
        {"lamno3", 114, W{{3, "-0.077"}}, false},
        {"two_phases", 94, W{{0, "14.7"}, {1, "14.7"}, {3, "7.35"}}, true},
        {"two_phases", 94, W{{0, "-0.147"}, {1, "-0.147"}, {3, "-0.0735"}}, true},
        {"two_phases", 94, W{{0, "14.75"}, {1, "14.75"}, {3, "7.375"}}, false},
        {"two_phases", 94, W{{0, "-0.1475"}, {1, "-0.1475"}, {3, "-0.07375"}}, false},
        {"two_phases", 94, W{{4, "-3.4e38"}}, false},
    };
    for (const Row& r : rows) {
        const Tree_Job& job = Job_Named(r.job);
        std::string text = job.text, given;
        for (const auto& [word, value] : r.words) {
            text = With_Word(text, r.line, word, value);
            given += " " + value;
        }
        SCOPED_TRACE(r.job + ", line " + std::to_string(r.line) + ":" + given);
        const Job_Folder::Reading read = Read_Job(job, text);
        if (r.taken) {
            EXPECT_EQ(read.code, 0) << Joined_Lines(read);
            continue;
        }
        EXPECT_EQ(read.code, 100) << Joined_Lines(read);
        EXPECT_NE(Joined_Lines(read).find("; as a Biso, it needs to be from -10 to 1000"),
                  std::string::npos)
            << Joined_Lines(read);
        EXPECT_TRUE(Names_Line(read, r.line)) << Joined_Lines(read);
    }
}

// A cell edge the listing writes as 0.0000, or angles that make no parallelepiped (two of them
// summing to less than the third, or all three of 120 degrees, a flat cell), give no metric:
// refused on the cell's line; the smallest edge and angles that still make a cell, however
// flat, are read.
TEST(Choices_Where_Read, ACellOfNoVolumeIsRefusedOnItsLine) {
    const Tree_Job& job = Job_Named("garnet");
    const int cell = 68;
    const struct {
        std::vector<std::string> words;  // a, b, c, alpha, beta, gamma; empty: as written
        bool taken;
    } cases[] = {
        {{"0.0001"}, true},
        {{"0.00009"}, false},
        {{"1.2e-38"}, false},
        {{"", "1e-15"}, false},
        {{"", "", "", "179.9"}, true},
        {{"", "", "", "1e-39"}, false},
        {{"", "", "", "", "", "0.001"}, true},
        {{"", "", "", "", "", "179.999"}, true},
        {{"", "", "", "60", "60", "119"}, true},
        {{"", "", "", "60", "60", "150"}, false},
        {{"", "", "", "120", "120", "120"}, false},
        {{"", "", "", "90", "10", "179"}, false},
    };
    for (const auto& c : cases) {
        std::string text = job.text, given;
        for (std::size_t w = 0; w < c.words.size(); ++w) {
            given += " " + (c.words[w].empty() ? std::string("-") : c.words[w]);
            if (!c.words[w].empty()) text = With_Word(text, cell, w, c.words[w]);
        }
        SCOPED_TRACE(given);
        const Job_Folder::Reading read = Read_Job(job, text);
        if (c.taken) {
            EXPECT_EQ(read.code, 0) << Joined_Lines(read);
            continue;
        }
        EXPECT_EQ(read.code, 100) << Joined_Lines(read);
        EXPECT_NE(Joined_Lines(read).find("needs edges of at least 0.0001 and angles"),
                  std::string::npos)
            << Joined_Lines(read);
        EXPECT_TRUE(Names_Line(read, cell)) << Joined_Lines(read);
    }
}

// Every real of every data line of the whole jobs written as a codeword one beyond the job's
// parameter tables (MaxPARAM 300 of the folder's dimension file: 3010): where the reader takes it,
// the decoder of the codewords, which runs once the file is read and can name only the parameter,
// must find no code beyond the tables in it; where the reader refuses it as a codeword, it names
// the line. The last codeword the tables hold (3009.9) is read wherever 3010 was refused as one.
// So every codeword of every record is held where it is read, whichever reader takes it.
TEST(Codes_Where_Read, EveryCodewordBeyondTheParameterTablesIsRefusedOnItsLine) {
    for (const Tree_Job& job : Tree_Jobs()) {
        SCOPED_TRACE(job.name);
        ASSERT_EQ(Read_Job(job, job.text).code, 0) << Joined_Lines(Read_Job(job, job.text));
        const std::vector<std::string> lines = Split_Lines(job.text);
        int codewords = 0;
        for (std::size_t n = 0; n < lines.size(); ++n) {
            std::istringstream in(
                lines[n].substr(0, std::min(lines[n].find('#'), lines[n].size())));
            std::vector<std::string> words;
            for (std::string w; in >> w;) words.push_back(w);
            for (const Number_Word& w : Numbers_Of(lines[n], static_cast<int>(n + 1))) {
                const std::string word = lines[n].substr(w.at, w.size);
                if (word.find('.') == std::string::npos) continue;  // integers are no codewords
                std::vector<std::string> changed = lines;
                changed[n].replace(w.at, w.size, "3010.0");
                const int line = static_cast<int>(n + 1);
                SCOPED_TRACE("line " + std::to_string(line) + ": " + changed[n]);
                Job_Folder folder;
                for (const std::string& data : job.data_files) folder.Add(data, "");
                const Job_Folder::Reading read = folder.Read(Joined(changed));
                const std::string said = Joined_Lines(read);
                if (said.find("Error in a code: ") != std::string::npos) {
                    ++codewords;
                    EXPECT_TRUE(Names_Line(read, line)) << said;
                    std::vector<std::string> last = lines;
                    last[n].replace(w.at, w.size, "3009.9");
                    EXPECT_EQ(folder.Read(Joined(last)).code, 0) << last[n];
                    continue;
                }
                if (read.code != 0) continue;  // refused for what the value feeds
                quarnel::FindFMT_Error_Code = 0;
                engine::Decode_Codewords();
                EXPECT_EQ(quarnel::FindFMT_Error_Code, 0)
                    << "a codeword beyond the tables, taken by the reader and refused by the "
                       "decoder: "
                    << zid_test::Reader_Messages().front();
                engine::Run_Controls.Codes_Decoded = false;
            }
        }
        EXPECT_GT(codewords, 0);
    }
}

}  // namespace
