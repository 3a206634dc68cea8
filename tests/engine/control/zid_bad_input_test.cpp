// Control files that break off or carry what no record can hold: every one ends with a non-zero
// code and message lines that name what failed, and reading it again in the same process works.

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/control/zid_reader.h"
#include "engine/storage/data_model.h"
#include "numerics/findfmt.h"
#include "zid_test_support.h"

namespace {

using zid_test::Reader_Messages;

std::string Fixture(const std::string& name) {
    std::ifstream in(std::string(TEST_DATA_DIR) + "/zid/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Edited(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// The first `lines` lines of the text.
std::string Head(const std::string& text, int lines) {
    std::size_t at = 0;
    for (int k = 0; k < lines && at != std::string::npos; ++k) {
        at = text.find('\n', at);
        if (at != std::string::npos) ++at;
    }
    return at == std::string::npos ? text : text.substr(0, at);
}

void Read_Garnet_Job(const std::string& text) {
    zid_test::Control_File file(text);
    file.Add("garnet.raw", "");
    zid_test::Message_Capture messages;
    engine::Read_ZID_File(std::nullopt);
}

TEST(Read_ZID_File_Bad_Input, AFileCutAfterAnyRecordStopsAtTheEndOfTheFile) {
    const std::string garnet = Fixture("garnet.zid");
    // Cuts after the title, the head comments, NPATT, the global flags, the job record, the
    // file names, the output flags, the instrument, cycle and range records, the refined-
    // parameter count, the zero record, the background values, the phase name, its flags,
    // its contributions, its space group, amid its atoms and amid its profile records.
    for (int lines : {1, 3, 6, 9, 11, 13, 17, 19, 21, 23, 25, 28, 30, 35, 38, 41, 46, 53, 63, 69}) {
        Read_Garnet_Job(Head(garnet, lines));
        EXPECT_NE(quarnel::FindFMT_Error_Code, 0) << "cut after line " << lines;
        const auto messages = Reader_Messages();
        ASSERT_FALSE(messages.empty()) << "cut after line " << lines;
        EXPECT_FALSE(messages[0].find_first_not_of(' ') == std::string::npos) << lines;
    }
    // Only the plot record may be missing.
    for (int lines : {72, 73}) {
        Read_Garnet_Job(Head(garnet, lines));
        EXPECT_EQ(quarnel::FindFMT_Error_Code, 0) << "cut after line " << lines;
        EXPECT_EQ(engine::Run_Controls.Plot_Pattern, 1);
        EXPECT_EQ(engine::Pattern_Block.Plot_End(1), 157.9f);
    }
    // The whole file still reads afterwards.
    Read_Garnet_Job(garnet);
    EXPECT_EQ(quarnel::FindFMT_Error_Code, 0);
    EXPECT_EQ(engine::Phase_Flags.Nat(1), 6);
}

TEST(Read_ZID_File_Bad_Input, LinesBeyondFiveHundredTwelveCharacters) {
    const std::string garnet = Fixture("garnet.zid");
    const std::string at_line_21 = " => Please check your input file at line:     21 !";
    struct Case {
        std::string text;
        int code;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        // A record whose last field lies beyond column 512 would lose it.
        {Edited(garnet, "  20  0.10  1.00  1.00  1.00  1.00",
                "  20  0.10  1.00  1.00  1.00" + std::string(500, ' ') + "1.00"),
         100,
         {" Line longer than 512 characters: the text after column 512 would be lost",
          " '20  0.10  1.00  1.00  1.00 ...'", at_line_21}},
        // Leading blanks push the whole record out.
        {Edited(garnet, "  20  0.10", std::string(520, ' ') + "  20  0.10"),
         100,
         {" Line longer than 512 characters: the text after column 512 would be lost",
          " '20  0.10  1.00  1.00  1.00  1.00 ...'", at_line_21}},
        // Blanks after the record, long comment lines and a long title lose nothing.
        {Edited(garnet, "  20  0.10  1.00  1.00  1.00  1.00",
                "  20  0.10  1.00  1.00  1.00  1.00" + std::string(600, ' ')),
         0,
         {}},
        {Edited(garnet, "!NCY  Eps", "!NCY" + std::string(900, '-') + " Eps"), 0, {}},
        {Edited(garnet, "# 24c", "# 24c" + std::string(900, ' ') + "x"),
         100,
         {" Line longer than 512 characters: the text after column 512 would be lost",
          " 'Y1     Y       0.12500  0.00000  0.25000  0.7896   0.25000 ...'",
          " => Please check your input file at line:     48 !"}},
        {std::string(700, 'T') + garnet.substr(garnet.find('\n')), 0, {}},
        {garnet + "notes after the plot record " + std::string(600, '.') + "\n", 0, {}},
    };
    for (const Case& c : cases) {
        Read_Garnet_Job(c.text);
        EXPECT_EQ(quarnel::FindFMT_Error_Code, c.code);
        EXPECT_EQ(zid_test::Reader_Messages_Before_Place(), c.lines);
    }
}

TEST(Read_ZID_File_Bad_Input, CountsOutsideTheirTables) {
    const std::string garnet = Fixture("garnet.zid");
    const std::string job = "   1   7   0   0   0   0   0   0   0   0   0   0   0   0";
    const std::string flags = "   6   0   0   0   0   0   0      0.0000   0   0";
    struct Case {
        std::string text;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {Edited(garnet, "NPATT   1", "NPATT   0"),
         {"             Number of patterns:   0", "     Maximum number of patterns:  80",
          " Wrong number of patterns"}},
        {Edited(garnet, "NPATT   1", "NPATT  -3"),
         {"             Number of patterns:  -3", "     Maximum number of patterns:  80",
          " Wrong number of patterns"}},
        {Edited(garnet, "NPATT   1", "NPATT   99999999999"),
         {"             Number of patterns:****", "     Maximum number of patterns:  80",
          " Too many patterns"}},
        {Edited(garnet, "   1   0   0   0   0   0   0\n", "  -3   0   0   0   0   0   0\n"),
         {"            Number of phases:  -3", "    Maximum number of phases:  16",
          " Wrong number of phases"}},
        {Edited(garnet, job, "   1   7 -9999999   0   0   0   0   0   0   0   0   0   0   0"),
         {"         Number of backg. points/pattern:****",
          " Maximum Number of backg. points/pattern: 277", " Too many background points"}},
        {Edited(garnet, job, "   1   7   0   0 -17   0   0   0   0   0   0   0   0   0"),
         {"    Number of additional scattering factors: -17  -> Pattern#  1",
          "   Maximum number of additional scattering factors:  16",
          " Too many scattering factor entries"}},
        {Edited(garnet, flags, "  -6   0   0   0   0   0   0      0.0000   0   0"),
         {"  Number of atoms of phase  1:   -6, atoms of the phases before:    0",
          "  Maximum number of atoms of all phases:  830", " Wrong number of atoms"}},
        {Edited(garnet, flags, "9999   0   0   0   0   0   0      0.0000   0   0"),
         {"  Number of atoms of phase  1: 9999, atoms of the phases before:    0",
          "  Maximum number of atoms of all phases:  830", " Too many atoms"}},
    };
    for (const Case& c : cases) {
        Read_Garnet_Job(c.text);
        EXPECT_EQ(quarnel::FindFMT_Error_Code, 100) << c.lines.back();
        EXPECT_EQ(zid_test::Reader_Messages_Before_Place(), c.lines);
    }
}

TEST(Read_ZID_File_Bad_Input, ControlCharactersAndLineEnds) {
    const std::string garnet = Fixture("garnet.zid");
    std::string crlf;
    for (char c : garnet) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    // CR LF line ends, a tab between fields and bytes above 127 in the phase name (a NUL, which
    // no line of text holds, is refused with its line: see the table of the separators).
    crlf = Edited(crlf, "  20  0.10  1.00", "  20\t0.10\t1.00");
    crlf = Edited(crlf, "Y3(Fe,Al)5O12 garnet\r\n!", std::string("Y3(Fe,Al)5O12\xff\xfe\r\n!", 18));
    Read_Garnet_Job(crlf);
    ASSERT_EQ(quarnel::FindFMT_Error_Code, 0) << Reader_Messages()[0];
    EXPECT_EQ(engine::Run_Controls.NCY, 20);
    EXPECT_EQ(engine::Run_Controls.Eps, 0.1f);
    EXPECT_EQ(engine::Phase_Flags.Nat(1), 6);
    EXPECT_EQ(engine::Atom_Arrays.Atom_Label(6), "O6");
    EXPECT_EQ(engine::Pattern_Block.Plot_End(1), 157.9f);
}

}  // namespace

namespace {

// The garnet job with its phase given by operator lines (Isy -1), magnetic when `jbt` is 1,
// and `block` for the head record and the lines after the space-group line.
std::string With_Operator_Lines(const std::string& garnet, int jbt, const std::string& block) {
    const std::string flags = "   6   0   0   0   0   0   0      0.0000   0   0";
    const std::string text =
        Edited(garnet, flags,
               "   6   0   0   " + std::to_string(jbt) + "  -1   0   0      0.0000   0   0");
    const std::string symbol = "I a -3 d                 <--Space group symbol\n";
    return Edited(text, symbol, symbol + block);
}

// 1-based number of the first line of `text` that begins with `start`.
int Line_Starting(const std::string& text, const std::string& start) {
    int number = 1;
    for (std::size_t at = 0; at < text.size(); ++number) {
        if (text.compare(at, start.size(), start) == 0) return number;
        at = text.find('\n', at);
        if (at == std::string::npos) break;
        ++at;
    }
    return 0;
}

}  // namespace

// An operator whose constant is not read whole or whose rotation is none of the reference
// rotations, and a magnetic phase that is not one number read whole (each once read as zeros or
// in part), stop the reading with the file and the line they stand on.
TEST(Read_ZID_File_Bad_Input, OperatorsAndMagneticPhasesNotReadWholeAreRefusedWithTheirLine) {
    const std::string garnet = Fixture("garnet.zid");
    const std::string beyond =
        " The phase of the operator is not a finite number of at most 1000 in magnitude: ";
    const std::string rotation =
        " The rotation of the symmetry operator 2x,-y,z+1/2 is none of the crystallographic "
        "rotations  for phase:  1";
    const struct {
        int jbt;
        std::string block, bad, first, after = {};
    } cases[] = {
        {0, "2 1 1 0\nSYMM x,y,z\n", "SYMM 2x,-y,z+1/2", rotation},
        // The line named is the operator's, not the moment line read after it.
        {1, "1 1 1 1\n", "SYMM 2x,-y,z+1/2", rotation, "MSYM u,v,w,0.0\n"},
        {0, "2 1 1 0\nSYMM x,y,z\n", "SYMM -x+--/2,-y,z+1/2",
         " Error in the symmetry operator: SYMM -x+--/2,-y,z+1/2"},
        {1, "1 1 1 1\nSYMM x,y,z\n", "MSYM u,v,w,0.5x", beyond + "MSYM u,v,w,0.5x"},
        {1, "1 1 1 1\nSYMM x,y,z\n", "MSYM u,v,w,0..5", beyond + "MSYM u,v,w,0..5"},
        {1, "1 1 1 1\nSYMM x,y,z\n", "MSYM u,v,w,1e39", beyond + "MSYM u,v,w,1e39"},
        {1, "1 1 1 1\nSYMM x,y,z\n", "MSYM u,v,w,1e400", beyond + "MSYM u,v,w,1e400"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bad);
        const std::string text =
            With_Operator_Lines(garnet, c.jbt, c.block + c.bad + "\n" + c.after);
        Read_Garnet_Job(text);
        EXPECT_EQ(quarnel::FindFMT_Error_Code, 100);
        const auto lines = Reader_Messages();
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines.front(), c.first);
        EXPECT_EQ(
            lines.back().rfind(" => job.zid, line " + std::to_string(Line_Starting(text, c.bad)) +
                                   ", while reading ",
                               0),
            0u)
            << lines.back();
    }
    // The same blocks with good lines read.
    Read_Garnet_Job(With_Operator_Lines(garnet, 0, "2 1 1 0\nSYMM x,y,z\nSYMM -x,y+1/2,-z\n"));
    EXPECT_EQ(quarnel::FindFMT_Error_Code, 0) << Reader_Messages()[0];
}
