// The user's comment lines of a control file through successive rewrites: each stays once, where
// it stood, while the writer's own lines (its headers, the Chi2 line) are written anew.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "engine/control/zid_reader.h"
#include "engine/control/zid_test_support.h"
#include "engine/output/zid_writer.h"
#include "engine/storage/data_model.h"
#include "numerics/findfmt.h"
#include "numerics/runtime_units.h"
#include "output_test_support.h"

namespace {

using namespace engine;
namespace rt = quarnel::runtime;

// The line with its numbers masked and its blanks squeezed: what stays of a line from run to
// run when only refined values change.
std::string Masked(const std::string& line) {
    std::string out;
    for (const std::string& w : output_test::Words(line)) {
        char* end = nullptr;
        std::strtod(w.c_str(), &end);
        out += (*end == '\0' ? std::string("#") : w) + " ";
    }
    return out;
}

// The user's lines of the fixture, and for each the line that stood before it (not one of
// them).
struct User_Line {
    std::string text, before;
};

std::vector<User_Line> User_Lines(const std::vector<std::string>& fixture,
                                  const std::vector<std::string>& users) {
    std::vector<User_Line> out;
    std::string before;
    for (const std::string& l : fixture) {
        if (std::find(users.begin(), users.end(), l) != users.end())
            out.push_back({l, before});
        else
            before = l;
    }
    return out;
}

class Zid_Comments : public ::testing::Test {
  protected:
    void TearDown() override {
        rt::Close_All_Units();
        Deallocate_Refinement_Arrays();
    }
};

// Seven runs, each reading the file the run before it wrote, changing a refined value and the
// Chi2 and writing the file again over itself; the first reads a file in the one-pattern
// layout, which its rewrite turns into the multi-pattern layout.
TEST_F(Zid_Comments, UserCommentsStayWhereTheyStoodThroughSevenRuns) {
    const std::string fixture =
        output_test::File_Text(std::string(TEST_DATA_DIR) + "/zid/comments.zid");
    const std::vector<std::string> users = {
        "! NaCl from the handbook: a = 5.64 A, B from the last run",
        "! Rwp 12.5 % after 15 cycles",
        "! Cl on 4b, (1/2 1/2 1/2)",
        "! the widths of the instrument file",
        "! end of the job",
    };
    const std::vector<User_Line> placed = User_Lines(output_test::Lines(fixture), users);
    ASSERT_EQ(placed.size(), users.size());
    zid_test::Message_Capture messages;
    zid_test::Control_File file(fixture);
    file.Add("nacl.dat", "");
    std::vector<std::string> first;
    for (int run = 1; run <= 7; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        if (!rt::Unit_Is_Open(1)) {
            rt::Open_Options how;
            how.status = rt::File_Status::Old;
            how.action = rt::File_Action::Read;
            ASSERT_EQ(rt::Open_Unit(1, "job.zid", how), rt::IO_OK);
        }
        Run_File_Names(0) = "job";
        Run_File_Names(1) = "nacl";
        Data_File_Extensions(1) = ".dat";
        Read_ZID_File();
        ASSERT_EQ(quarnel::FindFMT_Error_Code, 0) << zid_test::Reader_Messages()[0];
        // The Chi2 line of the run before gives the starting Chi2 (the fixture's own: 12.5), to
        // the four figures of the line.
        const float chi2 = run > 1 ? 10.0f / (run - 1) : 12.5f;
        EXPECT_NEAR(Run_Controls.Previous_Chi2, chi2, 5e-4f * chi2);
        Run_Controls.Global_Chi2 = 10.0f / run;
        Atom_Arrays.xl(1, atom_slot::Biso) = 1.2f + 0.1f * run;
        Run_Controls.Zid = 1;
        Write_ZID_File();
        ASSERT_EQ(quarnel::FindFMT_Error_Code, 0);
        rt::Close_Unit(1);

        const std::vector<std::string> lines =
            output_test::Lines(output_test::File_Text("job.zid"));
        std::size_t from = 0;
        for (const User_Line& u : placed) {
            SCOPED_TRACE(u.text);
            EXPECT_EQ(std::count(lines.begin(), lines.end(), u.text), 1);
            const auto at = std::find(lines.begin() + static_cast<long>(from), lines.end(), u.text);
            ASSERT_NE(at, lines.end()) << "out of order";
            from = static_cast<std::size_t>(at - lines.begin());
            // The line before it, the user's lines aside, is the one that stood before it.
            auto before = at;
            while (before != lines.begin() &&
                   std::find(users.begin(), users.end(), *(before - 1)) != users.end())
                --before;
            ASSERT_NE(before, lines.begin());
            EXPECT_EQ(Masked(*(before - 1)), Masked(u.before));
        }
        EXPECT_EQ(output_test::Containing(lines, "! Current global Chi2").size(), 1u);
        // From the first rewrite on the file keeps its lines: nothing doubles or goes.
        std::vector<std::string> masked;
        for (const std::string& l : lines) masked.push_back(Masked(l));
        if (run == 1) first = masked;
        EXPECT_EQ(masked, first);
    }
}

// A control file of the reader's tests read from the scratch folder, its data files beside it;
// the reader's messages when it fails.
std::string Read_Job(const std::string& text) {
    zid_test::Control_File file(text);
    for (const char* name : {"cw.xy", "tof.dat", "garnet.raw", "nacl.dat", "LaMnO3_50k.gsas"})
        file.Add(name, "");
    Read_ZID_File();
    std::string errors;
    for (const auto& line : zid_test::Reader_Messages()) errors += line + "\n";
    return quarnel::FindFMT_Error_Code == 0 ? std::string() : errors;
}

// A control file of the writer's tests, of the reader's or of the examples.
std::string Job_Fixture(const std::string& name) {
    const std::string dir = TEST_DATA_DIR;
    for (const std::string& path :
         {dir + "/zid/" + name, dir + "/../control/zid/" + name,
          dir + "/../../../examples/" + name.substr(0, name.find('.')) + "/" + name})
        if (std::ifstream(path).good()) return output_test::File_Text(path);
    ADD_FAILURE() << "no control file " << name;
    return {};
}

// The text with `line` put before its line number `at` (from 0; the number of lines puts it at
// the end).
std::string Inserted(const std::string& text, std::size_t at, const std::string& line) {
    std::vector<std::string> lines = output_test::Lines(text);
    lines.insert(lines.begin() + static_cast<long>(std::min(at, lines.size())), line);
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

// The number of the line after which a comment goes: `offset` lines after the first line below
// the title that begins with `start` (-1: the line before it); after the title for an empty
// `start`, and after the last line for an empty `start` and an offset of -1.
std::size_t Line_After(const std::string& text, const std::string& start, int offset) {
    const std::vector<std::string> lines = output_test::Lines(text);
    if (start.empty()) return offset < 0 ? lines.size() : 1;
    for (std::size_t i = 1; i < lines.size(); ++i)
        if (lines[i].rfind(start, 0) == 0) return i + 1 + static_cast<std::size_t>(offset);
    ADD_FAILURE() << "no line begins with " << start;
    return lines.size();
}

// A comment line ("!", "#" or blank; before a data-file name "!" or "#" alone) anywhere a
// record is expected is read as a comment: the job is the one read without it. The writer puts
// it back where it stood, after the line that stood before it, in the text it writes for the
// job without the comment; written again from that file, the text is the same, byte for byte.
class Zid_Comment_Places : public Zid_Comments,
                           public ::testing::WithParamInterface<std::string> {};

TEST_P(Zid_Comment_Places, CommentLinesAnywhereAreReadAsCommentsAndKeptWhereTheyStood) {
    struct Place {
        const char* fixture;
        const char* what;
        std::string start;  // the comment follows the line `offset` lines after the first that
        int offset;         // begins with `start`
        // A blank line is a comment there too; before a data-file name it is the name left
        // blank, which the reader refuses (tested with the reader).
        bool blank = true;
    };
    const std::vector<Place> places = {
        {"garnet.zid", "after the title", "", 0},
        {"garnet.zid", "after the head comments, before NPATT", "! Constraints", 0},
        {"garnet.zid", "between NPATT and W_PAT", "NPATT", 0},
        {"garnet.zid", "after W_PAT", "W_PAT", 0},
        {"garnet.zid", "between a header and its record", "!Nph Dum", 0},
        {"garnet.zid", "before the data-file name", "!File names", 0, false},
        {"garnet.zid", "after the data-file name", "garnet.raw", 0},
        {"garnet.zid", "before the output flags of the pattern", "!Ipr Ppl", 0},
        {"garnet.zid", "before the instrument record", "! Lambda1", 0},
        {"garnet.zid", "after the phase name", "Y3(Fe,Al)5O12 garnet", 0},
        {"garnet.zid", "after the space group", "I a -3 d", 0},
        {"garnet.zid", "between an atom and its codes", "Y1 ", 0},
        {"garnet.zid", "between two atoms", "Y1 ", 1},
        {"garnet.zid", "among the profile records", "!       U         V", 0},
        {"garnet.zid", "at the end", "", -1},
        {"multi_cw_tof.zid", "between the job records of two patterns", "!Job Npr", 1},
        {"multi_cw_tof.zid", "between the data-file names", "cw.xy", 0, false},
        {"multi_cw_tof.zid", "between the output flags of two patterns", "!Ipr Ppl", 1},
        {"multi_cw_tof.zid", "between the instrument records", "! Lambda1", 1},
        {"multi_cw_tof.zid", "between the ranges", "!     Thmin", 1},
        {"multi_cw_tof.zid", "between the globals of two patterns", "!   Background", 2},
        {"multi_cw_tof.zid", "between the profile records of two patterns",
         "!-------> Profile Parameters for Pattern #  2", -1},
        {"more_records.zid", "before a WGHT line", "WGHT", -1},
        {"more_records.zid", "between the limits", "   5      0.1000", 0},
        {"more_records.zid", "between a restraint and its coefficients", "Bsum", 0},
        {"lamno3.zid", "between an operator and its moment line", "SYMM x,y,z", 0},
        {"lamno3.zid", "between two operators", "SYMM x,y,z", 1},
    };
    const std::vector<std::string> comments = {"! the user's note, 1.5 A", "# 2 1 24c", ""};
    zid_test::Message_Capture messages;
    const std::string fixture = GetParam();
    const std::string text = Job_Fixture(fixture);
    ASSERT_EQ(Read_Job(text), "");
    const storage_test::Snapshot plain = storage_test::Take_Snapshot();
    const std::string written = Build_ZID_Text();
    for (const Place& place : places) {
        if (place.fixture != fixture) continue;
        for (const std::string& comment : comments) {
            if (comment.empty() && !place.blank) continue;
            SCOPED_TRACE(std::string(place.what) + ": \"" + comment + "\"");
            const std::string with =
                Inserted(text, Line_After(text, place.start, place.offset), comment);
            ASSERT_EQ(Read_Job(with), "") << with;
            EXPECT_EQ(output_test::Members_Not_Same(plain), std::vector<std::string>{});
            const std::string first = Build_ZID_Text();
            EXPECT_EQ(first,
                      Inserted(written, Line_After(written, place.start, place.offset), comment));
            ASSERT_EQ(Read_Job(first), "") << first;
            EXPECT_EQ(Build_ZID_Text(), first);
        }
    }
}

// One suite a control file: each case reads the job twice.
INSTANTIATE_TEST_SUITE_P(Jobs, Zid_Comment_Places,
                         ::testing::Values("garnet.zid", "multi_cw_tof.zid", "more_records.zid",
                                           "lamno3.zid"),
                         [](const auto& info) {
                             std::string n = info.param;
                             return n.substr(0, n.find('.'));
                         });

// A header of a record as an earlier writer or the user wrote it, whose words differ from the
// writer's own (a record that no longer carries some of its fields, or another spacing or note
// after the names), is replaced by the writer's header: it stands once, naming the fields below
// it. A note of the user's just above a header that did not change stays.
TEST_F(Zid_Comments, AnOlderHeaderOfARecordIsReplacedByTheWritersOwn) {
    struct Case {
        const char* what;
        const char* start;   // the header's first characters in the fixture
        const char* header;  // what stands there instead
    };
    const Case cases[] = {
        {"fields the record of a pseudo-Voigt phase does not carry", "!  Pref1",
         "!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4      S_L      D_L"},
        {"a note after the names", "!     a ",
         "!     a          b         c        alpha      beta       gamma      #Cell Info"},
        {"another spacing", "!       U ", "! U V W X Y GauSiz LorSiz Size-Model"},
    };
    zid_test::Message_Capture messages;
    // The garnet example's pseudo-Voigt peaks (profile 5): its record of the preferred orientation
    // carries no S_L and D_L.
    const std::string text =
        output_test::File_Text(std::string(TEST_DATA_DIR) + "/../../../examples/garnet/garnet.zid");
    ASSERT_EQ(Read_Job(text), "");
    const std::string written = Build_ZID_Text();
    // No two comment lines in a row begin with the same field name.
    const auto headers_once = [](const std::string& t) {
        const auto field = [](const std::string& l) {
            const std::vector<std::string> w = output_test::Words(l);
            if (w.empty() || w[0][0] != '!') return std::string();
            return w[0].size() > 1 ? w[0].substr(1) : w.size() > 1 ? w[1] : std::string();
        };
        const std::vector<std::string> lines = output_test::Lines(t);
        for (std::size_t i = 1; i < lines.size(); ++i)
            if (!field(lines[i]).empty() && field(lines[i]) == field(lines[i - 1]))
                return lines[i - 1] + "\n" + lines[i];
        return std::string();
    };
    EXPECT_EQ(headers_once(written), "");
    const auto replaced = [](const std::string& in, const std::string& start,
                             const std::string& by) {
        std::string out;
        bool done = false;
        for (const std::string& l : output_test::Lines(in)) {
            const bool here = !done && l.rfind(start, 0) == 0;
            done = done || here;
            out += (here ? by : l) + "\n";
        }
        EXPECT_TRUE(done) << start;
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string with = replaced(written, c.start, c.header);
        ASSERT_EQ(Read_Job(with), "") << with;
        EXPECT_EQ(Build_ZID_Text(), written);
    }
    const std::string note = "! Pref1 and Pref2 held: no texture in this sample";
    const std::string noted = Inserted(written, Line_After(written, "!  Pref1", -1), note);
    ASSERT_EQ(Read_Job(noted), "");
    EXPECT_EQ(Build_ZID_Text(), noted);
}

// A phase's name is the line after the comments that begin with "!": a name that is blank or
// begins with "#" (one taken from a comment of a structure file) is read as the name, and
// written and read back as it is.
TEST_F(Zid_Comments, PhaseNamesThatLookLikeCommentsStayNames) {
    zid_test::Message_Capture messages;
    const std::string text = Job_Fixture("garnet.zid");
    const std::string name = "Y3(Fe,Al)5O12 garnet\n";
    const std::size_t at = text.find("\n" + name);
    ASSERT_NE(at, std::string::npos);
    for (const std::string phase : {"# phase info for the garnet follows", ""}) {
        SCOPED_TRACE('"' + phase + '"');
        std::string with = text;
        with.replace(at + 1, name.size(), phase + "\n");
        ASSERT_EQ(Read_Job(with), "") << with;
        EXPECT_EQ(Phase_Flags.Phase_Name(1), phase);
        EXPECT_EQ(Phase_Flags.Nat(1), 6);
        const std::string written = Build_ZID_Text();
        ASSERT_EQ(Read_Job(written), "") << written;
        EXPECT_EQ(Phase_Flags.Phase_Name(1), phase);
        EXPECT_EQ(Phase_Flags.Nat(1), 6);
        EXPECT_EQ(Build_ZID_Text(), written);
    }
}

}  // namespace
