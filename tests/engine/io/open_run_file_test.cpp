/*
 * Drives Open_Run_File with an option number, a pattern and a phase, and checks which file name,
 * unit number and open mode result. Inputs and results pass through engine globals: the job and
 * data names go in, while the current name and unit, the extension found and the error flag and
 * text come out. The fixture refills those globals before each test and gives it a scratch
 * directory, where the tests lay out the files that decide which fallback is taken. Failures are
 * forced either by leaving a file absent or by putting a directory in its place. A success does
 * not clear the error flag, so tests that go on after an expected failure reset it themselves.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/io/run_io.h"
#include "numerics/runtime_units.h"
#include "support/console_files.h"

namespace {

namespace fs = std::filesystem;
namespace rt = quarnel::runtime;
using console_test::Read_File;
using console_test::Write_File;

// A job "mno" with the data files obs1 and obs2 (no extension given) in a scratch directory.
class Open_Run_File_Test : public ::testing::Test {
  protected:
    // These names and flags are globals that outlive a test, so each one is put back here;
    // otherwise a test would depend on which ran before it.
    void SetUp() override {
        // Starts at 0 because entry 0 holds the job's name; entries from 1 up are the patterns'
        // data files, and the per-pattern tables below are filled from 1.
        for (int i = 0; i <= engine::Max_File_Patterns; ++i) engine::Run_File_Names(i).clear();
        for (int i = 1; i <= engine::Max_File_Patterns; ++i) {
            engine::Data_File_Extensions(i).clear();
            engine::Resolution_File_Names(i).clear();
            engine::Reflection_File_Is_Data_File(i) = false;
        }
        engine::Run_File_Names(0) = "mno";
        engine::Run_File_Names(1) = "obs1";
        engine::Run_File_Names(2) = "obs2";
        // Only pattern 1 gets a resolution file; pattern 2 stays without one, which the error
        // table uses for a message that ends at its colon.
        engine::Resolution_File_Names(1) = "inst.irf";
        engine::File_Suffix_Mode = false;
        // Left at 1 by an earlier test, this would make option 10 write hkl_out<ph>.hkl instead of
        // the job's own list.
        engine::Alternate_Reflection_File = 0;
        engine::Engine_Error = false;
        engine::Engine_Error_Text.clear();
    }
    // Clears the two switches that would change the outcome of later tests using the same globals
    // without this fixture.
    void TearDown() override {
        engine::File_Suffix_Mode = false;
        engine::Engine_Error = false;
    }

    // As a member it is built before SetUp and destroyed after TearDown, so the relative file
    // names used in a test body fall inside it.
    console_test::Scratch_Directory scratch;
};

// What the open does to a file already there. Replaced drops its text, Read refuses writes,
// Read_Write allows both, Appended starts at the end, and Kept leaves the text as it was.
enum class Kind { Replaced, Read, Read_Write, Appended, Kept };

// One call and its expected outcome. With present false the file does not exist before the call,
// which the table uses for the modes that must also succeed without one, Kept and Appended.
struct Open_Case {
    int nopf, pattern, phase;
    bool suffixes;
    const char* name;
    int unit;
    Kind kind;
    bool present = true;
};

// The name and unit are compared directly, but the mode can't be queried, so it is shown by
// reading and writing through the unit and then looking at the file on disk.
TEST_F(Open_Run_File_Test, EveryOptionNameUnitAndStatus) {
    // The phase number normally follows the job name and the pattern suffix comes after it: phase
    // 3, pattern 2 gives mno3_2.hkl. Option 11 differs: it adds a number only for a phase below
    // -1, and after the suffix, so phase -3, pattern 2 gives mno_23.prf. Option 22 shows no suffix
    // for pattern 1, while option 24 does.
    const Open_Case cases[] = {
        {-12, 1, 1, false, "mno.bac", 12, Kind::Kept},
        {-12, 1, 1, false, "mno.bac", 12, Kind::Kept, false},
        {-1, 1, 1, false, "mno.new", 1, Kind::Read_Write},
        {1, 1, 1, false, "mno.zid", 1, Kind::Read_Write},
        {3, 1, 1, false, "mno.sym", 3, Kind::Replaced},
        {4, 1, 1, false, "mno.rpa", 2, Kind::Appended},
        {4, 1, 1, false, "mno.rpa", 2, Kind::Appended, false},
        {5, 1, 1, false, "obs1.dat", 4, Kind::Read},
        {6, 1, 2, false, "mno2.hkl", 15, Kind::Read_Write},
        {7, 1, 1, false, "mno.fou", 9, Kind::Replaced},
        {8, 1, 1, false, "mno.hkl", 10, Kind::Replaced},
        {9, 1, 1, false, "mno.sav", 11, Kind::Appended},
        {9, 1, 1, false, "mno.sav", 11, Kind::Appended, false},
        {10, 1, 3, false, "mno3.hkl", 16, Kind::Replaced},
        {11, 1, 1, false, "mno.prf", 17, Kind::Replaced},
        {11, 1, -1, false, "mno.prf", 17, Kind::Replaced},
        {11, 1, -3, false, "mno3.prf", 17, Kind::Replaced},
        {12, 1, 1, false, "mno.bac", 12, Kind::Read},
        {13, 1, 1, false, "inst.irf", 13, Kind::Read},
        {14, 1, 1, false, "mno.sim", 14, Kind::Replaced},
        {15, 1, 2, false, "mno2.sch", 18, Kind::Replaced},
        {16, 1, 1, false, "mno.new", 19, Kind::Replaced},
        {17, 0, 1, false, "mno.ins", 21, Kind::Replaced},
        {17, 1, 1, false, "mno.inp", 21, Kind::Replaced},
        {18, 1, 12, false, "mno12.atm", 22, Kind::Replaced},
        {19, 1, 2, false, "mno2.sub", 23, Kind::Replaced},
        {20, 1, 1, false, "mno.shp", 24, Kind::Read},
        {21, 1, 1, false, "mno.cor", 25, Kind::Read},
        {22, 1, 1, false, "mno1_cltr.int", 26, Kind::Replaced},
        {24, 1, 2, false, "mno2.mic", 29, Kind::Replaced},
        {25, 1, 1, false, "mno.spf", 31, Kind::Replaced},
        {26, 1, 1, false, "edma.input", 32, Kind::Replaced},
        // Per-pattern names once option 1000 has been given.
        {-12, 2, 1, true, "mno_2.bac", 12, Kind::Kept},
        {1, 2, 1, true, "mno.zid", 1, Kind::Read_Write},
        {5, 2, 1, true, "obs2.dat", 4, Kind::Read},
        {6, 2, 3, true, "mno3_2.hkl", 15, Kind::Read_Write},
        {7, 2, 1, true, "mno_2.fou", 9, Kind::Replaced},
        {8, 2, 1, true, "mno_2.hkl", 10, Kind::Replaced},
        {10, 2, 3, true, "mno3_2.hkl", 16, Kind::Replaced},
        {11, 2, 1, true, "mno_2.prf", 17, Kind::Replaced},
        {11, 2, -3, true, "mno_23.prf", 17, Kind::Replaced},
        {11, 0, 1, true, "mno_.prf", 17, Kind::Replaced},
        {12, 2, 1, true, "mno_2.bac", 12, Kind::Read},
        {17, 0, 1, true, "mno.ins", 21, Kind::Replaced},
        {17, 2, 1, true, "mno_2.inp", 21, Kind::Replaced},
        {19, 2, 2, true, "mno2_2.sub", 23, Kind::Replaced},
        {21, 2, 1, true, "mno_2.cor", 25, Kind::Read},
        {22, 1, 1, true, "mno1_cltr.int", 26, Kind::Replaced},
        {22, 2, 1, true, "mno1_2_cltr.int", 26, Kind::Replaced},
        {24, 1, 2, true, "mno2_1.mic", 29, Kind::Replaced},
        {24, 2, 16, true, "mno16_2.mic", 29, Kind::Replaced},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.nopf) + " " + c.name);
        std::error_code ec;
        // Rows share names, so what the previous row left must go first: the second row needs
        // mno.bac absent just after the first row has written it. The error code keeps a failed
        // removal from throwing.
        fs::remove(c.name, ec);
        if (c.present) Write_File(c.name, "existing\n");
        // Set directly rather than through option 1000, so that each row picks its own mode.
        engine::File_Suffix_Mode = c.suffixes;
        engine::Open_Run_File(c.nopf, c.pattern, c.phase);
        // Ends the whole test rather than one row, since the flag would stay set and fail each row
        // after it.
        ASSERT_FALSE(engine::Engine_Error) << engine::Engine_Error_Text;
        EXPECT_EQ(engine::Current_File_Name, c.name);
        EXPECT_EQ(engine::Current_File_Unit, c.unit);
        ASSERT_TRUE(rt::Unit_Is_Open(c.unit));
        EXPECT_EQ(rt::Unit_File_Name(c.unit), c.name);
        std::string line;
        switch (c.kind) {
            case Kind::Replaced:
                EXPECT_EQ(rt::Write_Line(c.unit, "new"), 0);
                // Closed before the file is read back, so that the check sees the finished file.
                rt::Close_Unit(c.unit);
                EXPECT_EQ(Read_File(c.name), "new\n");
                break;
            case Kind::Read:
                EXPECT_EQ(rt::Read_Line(c.unit, line), 0);
                EXPECT_EQ(line, "existing");
                // The refused write is what tells Read from Read_Write; the unchanged file below
                // confirms that nothing got through.
                EXPECT_NE(rt::Write_Line(c.unit, "new"), 0);
                rt::Close_Unit(c.unit);
                EXPECT_EQ(Read_File(c.name), "existing\n");
                break;
            case Kind::Read_Write:
                EXPECT_EQ(rt::Read_Line(c.unit, line), 0);
                EXPECT_EQ(line, "existing");
                // The file has a single line, so after the read the position is at its end and the
                // new line lands behind the old one.
                EXPECT_EQ(rt::Write_Line(c.unit, "new"), 0);
                rt::Close_Unit(c.unit);
                EXPECT_EQ(Read_File(c.name), "existing\nnew\n");
                break;
            case Kind::Appended:
                // Nothing is read first, so the new line can only follow the old one if the open
                // itself went to the end.
                EXPECT_EQ(rt::Write_Line(c.unit, "new"), 0);
                rt::Close_Unit(c.unit);
                EXPECT_EQ(Read_File(c.name), c.present ? "existing\nnew\n" : "new\n");
                break;
            case Kind::Kept:
                // Without an earlier file there is no line to read; the open must still succeed,
                // and the file then reads back as empty.
                if (c.present) {
                    EXPECT_EQ(rt::Read_Line(c.unit, line), 0);
                    EXPECT_EQ(line, "existing");
                }
                rt::Close_Unit(c.unit);
                EXPECT_EQ(Read_File(c.name), c.present ? "existing\n" : "");
                break;
        }
    }
    // Option 2 opens the listing and the summary, both replaced.
    Write_File("mno.out", "old listing\n");
    // The last row left the suffix mode on, so the plain names mno.out and mno.sum also show that
    // option 2 adds no pattern suffix.
    engine::Open_Run_File(2, 1, 1);
    ASSERT_FALSE(engine::Engine_Error);
    EXPECT_EQ(rt::Unit_File_Name(7), "mno.out");
    EXPECT_EQ(rt::Unit_File_Name(8), "mno.sum");
    rt::Close_Unit(7);
    rt::Close_Unit(8);
    // Nothing was written to unit 7, so the old listing was dropped by the open alone.
    EXPECT_EQ(Read_File("mno.out"), "");
}

// Where a case writes two files, they compete: .dat wins over .uxd, .csv over .xrdml, and an
// extension already given over .dat. If the given one has no file, the search goes on, as .xy does
// to .uxd.
TEST_F(Open_Run_File_Test, DataFileFindsItsExtensionAndRecordsIt) {
    struct Case {
        const char* given;
        std::vector<const char*> files;
        const char* opened;
        const char* extension;
    };
    const Case cases[] = {
        {"", {"obs1.uxd", "obs1.dat"}, "obs1.dat", ".dat"},
        {"", {"obs1.csv", "obs1.xrdml"}, "obs1.csv", ".csv"},
        {"", {"obs1.acq"}, "obs1.acq", ".acq"},
        {"", {"obs1.udf"}, "obs1.udf", ".udf"},
        {"", {"obs1.jcp"}, "obs1.jcp", ".jcp"},
        {"", {"obs1.xrdml"}, "obs1.xrdml", ".xrdml"},
        {".xy", {"obs1.xy", "obs1.dat"}, "obs1.xy", ".xy"},
        {".xy", {"obs1.uxd"}, "obs1.uxd", ".uxd"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opened);
        for (const auto* f : c.files) Write_File(f, "1 2 3\n");
        // Must be set for each case, because the open before it stored the extension it found, and
        // that one would now be tried first.
        engine::Data_File_Extensions(1) = c.given;
        engine::Open_Run_File(5, 1, 1);
        ASSERT_FALSE(engine::Engine_Error) << engine::Engine_Error_Text;
        EXPECT_EQ(rt::Unit_File_Name(4), c.opened);
        EXPECT_EQ(engine::Data_File_Extensions(1), c.extension);
        rt::Close_Unit(4);
        // A file left behind could win the next search: obs1.dat from the first case would be
        // taken before obs1.csv in the second.
        for (const auto* f : c.files) fs::remove(f);
    }
}

TEST_F(Open_Run_File_Test, DataFileMissingUnderEveryName) {
    engine::Open_Run_File(5, 1, 1);
    EXPECT_TRUE(engine::Engine_Error);
    EXPECT_EQ(engine::Engine_Error_Text,
              " ==> Error opening file CODEFIL.DAT(UXD,ACQ,CSV,UDF,JCP,XRDML) with CODEFIL=obs1 "
              "Unit: 4");
    // After a failed search the extension and the current name hold the last candidate tried, not
    // the values from before the call.
    EXPECT_EQ(engine::Data_File_Extensions(1), ".xrdml");
    EXPECT_EQ(engine::Current_File_Name, "obs1.xrdml");
    EXPECT_FALSE(rt::Unit_Is_Open(4));
    // Pattern 0 has no data file, and the job's name in entry 0 is not used for it: the message
    // shows a blank there. The flag is still set from the first call, so only the text tells the
    // two apart.
    engine::Open_Run_File(5, 0, 1);
    EXPECT_EQ(engine::Engine_Error_Text,
              " ==> Error opening file CODEFIL.DAT(UXD,ACQ,CSV,UDF,JCP,XRDML) with CODEFIL=  "
              "Unit: 4");
}

// Option 6 looks for mno<ph>.hkl, then obs1.int, hkl<ph>.hkl and mno<ph>.int. The files are added
// from a later choice to an earlier one, so each new file must win over those still present.
TEST_F(Open_Run_File_Test, ReflectionFileFallbacksSteerTheWrittenList) {
    Write_File("hkl2.hkl", "h k l\n");
    engine::Open_Run_File(6, 1, 2);
    ASSERT_FALSE(engine::Engine_Error);
    EXPECT_EQ(rt::Unit_File_Name(15), "hkl2.hkl");
    EXPECT_EQ(engine::Alternate_Reflection_File, 1);
    rt::Close_Unit(15);
    // With the alternate flag at 1 from the read above, option 10 writes hkl_out2.hkl; once
    // mno2.hkl itself is read the flag returns to 0 and option 10 writes mno2.hkl. Option 6
    // therefore has to run before option 10.
    engine::Open_Run_File(10, 1, 2);
    EXPECT_EQ(rt::Unit_File_Name(16), "hkl_out2.hkl");
    rt::Close_Unit(16);

    Write_File("obs1.int", "h k l\n");  // the data file's own list comes before hkl<ph>.hkl
    engine::Open_Run_File(6, 1, 2);
    EXPECT_EQ(rt::Unit_File_Name(15), "obs1.int");
    rt::Close_Unit(15);

    Write_File("mno2.hkl", "h k l\n");
    engine::Open_Run_File(6, 1, 2);
    EXPECT_EQ(rt::Unit_File_Name(15), "mno2.hkl");
    EXPECT_EQ(engine::Alternate_Reflection_File, 0);
    rt::Close_Unit(15);
    engine::Open_Run_File(10, 1, 2);
    EXPECT_EQ(rt::Unit_File_Name(16), "mno2.hkl");
    rt::Close_Unit(16);

    // Integrated intensities in the data file itself.
    Write_File("obs1.dat", "data\n");
    // This flag comes before the whole search: mno2.hkl still exists, yet the data file is opened,
    // its name made of obs1 and the stored extension.
    engine::Reflection_File_Is_Data_File(1) = true;
    engine::Data_File_Extensions(1) = ".dat";
    engine::Open_Run_File(6, 1, 2);
    EXPECT_EQ(rt::Unit_File_Name(15), "obs1.dat");
    EXPECT_EQ(engine::Alternate_Reflection_File, 0);
    rt::Close_Unit(15);
    ASSERT_FALSE(engine::Engine_Error);

    // The last fallback, then none at all.
    engine::Reflection_File_Is_Data_File(1) = false;
    // obs1.int has to go, as it would be found before mno3.int. Removing a name that does not
    // exist is no error for fs::remove.
    for (const char* f : {"hkl3.hkl", "obs1.int", "mno3.hkl"}) fs::remove(f);
    Write_File("mno3.int", "h k l\n");
    engine::Open_Run_File(6, 1, 3);
    EXPECT_EQ(rt::Unit_File_Name(15), "mno3.int");
    rt::Close_Unit(15);
    fs::remove("mno3.int");
    engine::Open_Run_File(6, 1, 3);
    EXPECT_TRUE(engine::Engine_Error);
    EXPECT_EQ(engine::Engine_Error_Text,
              " => Error opening a (hkl)-file: mno3.hkl,hkl3.hkl,obs1.int Unit:15");
    EXPECT_FALSE(rt::Unit_Is_Open(15));
}

TEST_F(Open_Run_File_Test, BackgroundFilesOfTheJobOrOfTheData) {
    engine::Open_Run_File(12, 1, 1);
    EXPECT_TRUE(engine::Engine_Error);
    EXPECT_EQ(engine::Engine_Error_Text, " => Error opening a BAC-file: mno.bac   - or - obs1.bac");
    EXPECT_FALSE(rt::Unit_Is_Open(12));

    // Needed because the successful open below would leave the flag from the failure above set.
    engine::Engine_Error = false;
    Write_File("obs1.bac", "bkg\n");
    engine::Open_Run_File(12, 1, 1);
    EXPECT_FALSE(engine::Engine_Error);
    EXPECT_EQ(rt::Unit_File_Name(12), "obs1.bac");
    Write_File("mno.bac", "bkg\n");
    // Unit 12 is still connected to obs1.bac here, so this also shows that an open moves a unit in
    // use to the new file.
    engine::Open_Run_File(12, 1, 1);
    EXPECT_EQ(rt::Unit_File_Name(12), "mno.bac");
    rt::Close_Unit(12);

    // The rewritten background falls back to the data's name, and fails when neither opens.
    fs::remove("mno.bac");
    // Option -12 creates a file that is missing, so absence would not bring on the fallback; a
    // directory of that name can't be opened as a file and does.
    fs::create_directory("mno.bac");
    engine::Open_Run_File(-12, 1, 1);
    EXPECT_FALSE(engine::Engine_Error);
    EXPECT_EQ(rt::Unit_File_Name(12), "obs1.bac");
    rt::Close_Unit(12);
    fs::remove("obs1.bac");
    fs::create_directory("obs1.bac");
    engine::Open_Run_File(-12, 1, 1);
    EXPECT_TRUE(engine::Engine_Error);
    EXPECT_EQ(engine::Engine_Error_Text, " => Error opening a BAC-file: obs1.bac");
}

TEST_F(Open_Run_File_Test, SharedAndGlobalFallbacks) {
    Write_File("global.shp", "shape\n");
    engine::Open_Run_File(20, 1, 1);
    EXPECT_EQ(rt::Unit_File_Name(24), "global.shp");
    rt::Close_Unit(24);
    Write_File("cor_2.cor", "cor\n");
    // The shared file carries the suffix too: with pattern 2 and no mno_2.cor, the fallback is
    // cor_2.cor.
    engine::File_Suffix_Mode = true;
    engine::Open_Run_File(21, 2, 1);
    EXPECT_EQ(rt::Unit_File_Name(25), "cor_2.cor");
    rt::Close_Unit(25);
    // One check serves both opens, since an error in the first would still be set.
    EXPECT_FALSE(engine::Engine_Error);
}

TEST_F(Open_Run_File_Test, EveryOpenErrorText) {
    struct Case {
        int nopf, pattern, phase;
        const char* blocked;  // made a directory, so that it can be neither created nor read
        const char* text;
    };
    // Rows with no blocked name use options that need an existing file, so the empty directory is
    // enough to make them fail. The unit is right-justified in two columns, hence "Unit: 3" but
    // "Unit:10". Options 20 and 21 report the last fallback tried, global.shp and cor.cor.
    const Case cases[] = {
        {-1, 1, 1, nullptr, " => Error opening file: mno.new Unit: 1"},
        {1, 1, 1, nullptr, " => Error opening file: mno.zid Unit: 1"},
        {3, 1, 1, "mno.sym", " => Error opening file: mno.sym Unit: 3"},
        {4, 1, 1, "mno.rpa", " => Error opening file: mno.rpa Unit: 2"},
        {7, 1, 1, "mno.fou", " => Error opening file: mno.fou Unit: 9"},
        {8, 1, 1, "mno.hkl", " => Error opening file: mno.hkl Unit:10"},
        {9, 1, 1, "mno.sav", " => Error opening file: mno.sav Unit:11"},
        {10, 1, 1, "mno1.hkl", " => Error opening file: mno1.hkl Unit:16"},
        {11, 1, 1, "mno.prf", " => Error opening file: mno.prf Unit:17"},
        {13, 1, 1, nullptr, "Error opening Instrumental Resolution File: inst.irf"},
        {13, 2, 1, nullptr, "Error opening Instrumental Resolution File:"},
        {14, 1, 1, "mno.sim", " => Error opening file: mno.sim Unit:14"},
        {15, 1, 1, "mno1.sch", " => Error opening file: mno1.sch Unit:18"},
        {16, 1, 1, "mno.new", " => Error opening file: mno.new Unit:19"},
        {17, 0, 1, "mno.ins", " => Error opening file: mno.ins Unit:21"},
        {18, 1, 1, "mno1.atm", " => Error opening file: mno1.atm Unit:22"},
        {19, 1, 1, "mno1.sub", " => Error opening file: mno1.sub Unit:23"},
        {20, 1, 1, nullptr, " => Error opening file: global.shp Unit:24"},
        {21, 1, 1, nullptr, " => Error opening file: cor.cor Unit:25"},
        {22, 1, 1, "mno1_cltr.int", " => Error opening file: mno1_cltr.int Unit:26"},
        {24, 1, 1, "mno1.mic", " => Error opening file: mno1.mic Unit:29"},
        {25, 1, 1, "mno.spf", " => Error opening file: mno.spf Unit:31"},
        {26, 1, 1, "edma.input", " => Error opening file: edma.input Unit:32"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.blocked) fs::create_directory(c.blocked);
        // Without this the flag from the previous row would satisfy the check even if this open
        // had succeeded.
        engine::Engine_Error = false;
        engine::Open_Run_File(c.nopf, c.pattern, c.phase);
        EXPECT_TRUE(engine::Engine_Error);
        EXPECT_EQ(engine::Engine_Error_Text, c.text);
        // The directory is empty, so a plain remove is enough, and the next row again starts with
        // nothing in the way.
        if (c.blocked) fs::remove(c.blocked);
    }
}

// Option 2 opens the listing first and stops if that fails, so no summary appears. In the other
// order of failure, the listing's unit stays open although the call reports an error.
TEST_F(Open_Run_File_Test, ListingThatCannotBeCreatedLeavesTheSummaryAlone) {
    fs::create_directory("mno.out");
    engine::Open_Run_File(2, 1, 1);
    EXPECT_TRUE(engine::Engine_Error);
    EXPECT_EQ(engine::Engine_Error_Text, " => Error opening file: mno.out Unit: 7");
    EXPECT_FALSE(rt::Unit_Is_Open(8));
    EXPECT_FALSE(fs::exists("mno.sum"));

    fs::remove("mno.out");
    fs::create_directory("mno.sum");
    engine::Engine_Error = false;
    engine::Open_Run_File(2, 1, 1);
    EXPECT_EQ(engine::Engine_Error_Text, " => Error opening file: mno.sum Unit: 8");
    EXPECT_TRUE(rt::Unit_Is_Open(7));
}

TEST_F(Open_Run_File_Test, IllegalOptionsOpenNothing) {
    // The values sit around the legal ones: the gap at 23, the first past 26, both neighbours of
    // 1000, and negatives other than -1 and -12.
    for (int nopf : {0, 23, -2, -11, -13, 27, 999, 1001}) {
        engine::Engine_Error = false;
        engine::Open_Run_File(nopf, 1, 1);
        EXPECT_TRUE(engine::Engine_Error) << nopf;
        EXPECT_EQ(engine::Engine_Error_Text, " => Illegal option nopf:" + std::to_string(nopf));
    }
    // Checks the disk as well as the message: a refused option must not have created a file before
    // it was turned down.
    EXPECT_TRUE(fs::is_empty(fs::current_path()));
}

TEST_F(Open_Run_File_Test, SuffixModeStaysOnAndErrorsStaySet) {
    engine::Open_Run_File(11, 1, 1);
    EXPECT_EQ(engine::Current_File_Name, "mno.prf");
    // Option 1000 only switches the mode; the next call with a real option is the first to show
    // the suffix.
    engine::Open_Run_File(1000, 1, 1);
    EXPECT_TRUE(engine::File_Suffix_Mode);
    engine::Open_Run_File(11, 1, 1);
    EXPECT_EQ(engine::Current_File_Name, "mno_1.prf");
    EXPECT_EQ(engine::File_Suffix, "_1");
    engine::Open_Run_File(11, 12, 1);
    EXPECT_EQ(engine::Current_File_Name, "mno_12.prf");

    // Option 0 is illegal and is used here just to set the error flag.
    engine::Open_Run_File(0, 1, 1);
    engine::Open_Run_File(14, 1, 1);  // a later success does not clear the flag
    EXPECT_TRUE(rt::Unit_Is_Open(14));
    EXPECT_TRUE(engine::Engine_Error);
}

// Extensions are added to the end of the whole path. Cutting the name at a dot would go wrong
// here, since the only dots before the extension are in jobs.v2 and run.1.
TEST_F(Open_Run_File_Test, JobInADirectoryWithDots) {
    fs::create_directories("jobs.v2/run.1");
    // Option 1 needs its file to exist, whereas the listing and summary checked below are created
    // by option 2.
    Write_File("jobs.v2/run.1/mno.zid", "title\n");
    engine::Run_File_Names(0) = "jobs.v2/run.1/mno";
    engine::Open_Run_File(1, 1, 1);
    ASSERT_FALSE(engine::Engine_Error) << engine::Engine_Error_Text;
    EXPECT_EQ(rt::Unit_File_Name(1), "jobs.v2/run.1/mno.zid");
    engine::Open_Run_File(2, 1, 1);
    EXPECT_TRUE(fs::exists("jobs.v2/run.1/mno.out"));
    EXPECT_TRUE(fs::exists("jobs.v2/run.1/mno.sum"));
}

}  // namespace
