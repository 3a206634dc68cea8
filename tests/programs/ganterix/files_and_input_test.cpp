#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ganterix_test_support.h"

namespace {

using ganterix_test::Job_Directory;
using ganterix_test::Read_File;
using ganterix_test::Split_Lines;
using ganterix_test::Without_Times;
using ganterix_test::fs::exists;

const std::string golden = std::string(TEST_DATA_DIR) + "/golden/";

// A small cubic job of the workbench's form: the listing, the condensed results and the
// ordered listing (opening part, one block between its byte positions, closing part) keep
// their layouts.
using Files = Job_Directory;

TEST_F(Files, SmallCubicJobMatchesTheGoldenFiles) {
    Write("silicon.gnx", Read_File(golden + "silicon.gnx"));
    const std::string console = Run({"silicon.gnx"});
    for (const char* extension : {"ind", "ucp", "ord"})
        EXPECT_EQ(Without_Times(Read(std::string("silicon.") + extension)),
                  Read_File(golden + "silicon." + extension + ".golden"))
            << extension;
    EXPECT_NE(
        console.find("           >>>>> PLEASE READ THE GANTERIX OUTPUT FILE: silicon.ind <<<<<\n"),
        std::string::npos);
    EXPECT_NE(console.find("\n  5.4307  5.4307  5.4307  90.000  90.000  90.000    Cubic"),
              std::string::npos);
}

TEST_F(Files, SettingsFileIsReadRewrittenAndReadsBackTheSame) {
    Write("ganterix04.ini",
          "! settings\n[MARLINDE]\nCREATE_ZID_INPUT_FILE=n\n[EXPO]\ncreate_CRY_input_file=Y\n"
          "create_expo_input_file=yes\nspace_group=P 21/c\nstructure=Quartz sample\n"
          "cell_content=Si 3 O 6\n");
    Write("silicon.gnx", Read_File(golden + "silicon.gnx"));
    Run({"silicon.gnx"});
    EXPECT_EQ(Read("ganterix04.ini"),
              "! Setting file for GANTERIX04 (Linux/Windows console)\n \n[MARLINDE]\n"
              "create_ZID_input_file=n\n \n[CRYSFIRE]\ncreate_CRY_input_file=y\n\n[EXPO]\n"
              "create_expo_input_file=y\nspace_group=p 21/c\nstructure=quartz\n"
              "cell_content=si 3 o 6\n");
    ganterix::Reset_Run_State();
    ganterix::Read_Indexing_Settings();
    const ganterix::Indexing_Settings first = ganterix::settings;
    EXPECT_TRUE(first.zid_choice_given);
    EXPECT_FALSE(first.create_ZID_input_file);
    EXPECT_TRUE(first.create_CRY_input_file);
    EXPECT_TRUE(first.create_expo_input_file);
    EXPECT_EQ(first.space_group, "p 21/c");
    EXPECT_EQ(first.structure, "quartz");
    EXPECT_EQ(first.cell_content, "si 3 o 6");
    // Written again from what was read, the file reads back the same.
    const std::string written = Read("ganterix04.ini");
    try {
        ganterix::Write_Indexing_Settings();
    } catch (const ganterix::Program_Stop&) {
    }
    EXPECT_EQ(Read("ganterix04.ini"), written);
}

// The settings file's lines: a no-break space, a form feed or a vertical tab stands for a
// blank; a line that holds a NUL or a carriage return within it (a file whose lines end in CR
// alone read as one comment line, every setting dropped without a word) refuses the run with
// the file and the line before anything is written; a line of no key (a misspelt one) is named
// and the run goes on.
TEST_F(Files, SettingsLinesReadAsLinesOrAreRefusedWithTheFileAndTheLine) {
    struct Case {
        std::string settings;
        int status;        // of the run
        std::string said;  // a text the console holds
        bool zid_choice;   // the create_ZID_input_file line read
    };
    const std::string nul(1, '\0');
    const Case cases[] = {
        {"! settings\r[MARLINDE]\rcreate_ZID_input_file=n\r", 1,
         "ganterix04.ini, line 1: holds a carriage return", false},
        {"! settings\n[MARLINDE]\ncreate_ZID_input_file=n" + nul + "\n", 1,
         "ganterix04.ini, line 3: holds a NUL", false},
        {"! settings\n[MARLINDE]\ncreate_ZID_input_file\xC2\xA0=\xC2\xA0n\n", 0, "", true},
        {"! settings\n[MARLINDE]\n\fcreate_ZID_input_file =\vn\n", 0, "", true},
        {"! settings\n[MARLINDE]\ncreate_ZID_inptu_file=n\n", 0,
         "ganterix04.ini, line 3: create_ZID_inptu_file is no keyword here", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.settings);
        Write("ganterix04.ini", c.settings);
        Write("silicon.gnx", Read_File(golden + "silicon.gnx"));
        ganterix::Reset_Run_State();
        ::testing::internal::CaptureStdout();
        const int status = ganterix::Main_Dichotomy_Indexing({"silicon.gnx"});
        const std::string console = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(status, c.status) << console;
        EXPECT_NE(console.find(c.said), std::string::npos) << console;
        if (c.status == 1) {
            EXPECT_EQ(Read("ganterix04.ini"), c.settings) << "the settings were rewritten";
            EXPECT_FALSE(exists(directory / "silicon.ind"));
        } else {
            EXPECT_EQ(ganterix::settings.zid_choice_given, c.zid_choice);
        }
        std::filesystem::remove(directory / "silicon.ind");
    }
}

TEST_F(Files, SettingsFileOfTheInstallationDirectoryIsJoinedWithTheSeparator) {
    Write("install/ganterix04.ini", "create_CRY_input_file=n\n");
    ::setenv("MARLINDE", (directory / "install").c_str(), 1);
    ganterix::Reset_Run_State();
    ganterix::Read_Indexing_Settings();
    EXPECT_EQ(ganterix::settings.settings_path,
              (directory / "install" / "ganterix04.ini").string());
    EXPECT_FALSE(ganterix::settings.create_CRY_input_file);
    ::setenv("MARLINDE", (directory / "install/").c_str(), 1);
    ganterix::Read_Indexing_Settings();
    EXPECT_EQ(ganterix::settings.settings_path,
              (directory / "install" / "ganterix04.ini").string());
    ::unsetenv("MARLINDE");
}

// A dot in a directory name does not cut the stem; the last dot of the file name does.
TEST_F(Files, StemComesFromTheFileNameNotFromADirectory) {
    Write("run.v2/job", Read_File(golden + "silicon.gnx"));
    const std::string console = Run({"run.v2/job"});
    EXPECT_TRUE(exists("run.v2/job.ind"));
    EXPECT_TRUE(exists("run.v2/job.ucp"));
    EXPECT_TRUE(exists("run.v2/job.ord"));
    EXPECT_NE(console.find("PLEASE READ THE GANTERIX OUTPUT FILE: job.ind <<<<<"),
              std::string::npos);
    Write("a.b.dat", Read_File(golden + "silicon.gnx"));
    Run({"a.b.dat"});
    EXPECT_TRUE(exists("a.b.ind"));
    EXPECT_TRUE(exists("a.b.ord"));
}

// Lines with wide windows in a large orthorhombic box collect more than 200 candidates each at
// the first level: the lists grow, none is dropped.
TEST(Candidate_Lists, GrowPastTwoHundred) {
    ganterix::Reset_Run_State();
    auto& job = ganterix::job;
    job.data_kind = 2;
    job.n_search = job.n_lines = job.n_read = 5;
    job.wavelength = 1.540598f;
    job.half_wavelength = job.wavelength / 2;
    const float tt[] = {60.0f, 70.0f, 80.0f, 90.0f, 100.0f};
    for (int i = 1; i <= 5; ++i) {
        job.d_obs[i] = tt[i - 1];
        job.d_err[i] = 1.5f;
    }
    job.err_max = 1.515f;
    ::testing::internal::CaptureStdout();
    ganterix::Convert_Observations();
    ganterix::Build_Integer_Lists();
    ganterix::Set_Q_Margins();
    job.step[1] = 0.4f;
    for (int k = 2; k <= 7; ++k) job.step[k] = job.step[k - 1] / 2;
    job.v_shell_lo = 0;
    job.v_shell_hi = job.v_max = 1e6f;
    job.unindexed_limit = 1;
    job.extended_search = 1;
    job.fom_min = 1e9f;  // no cell is accepted: only the lists are looked at
    ganterix::Search_Orthorhombic(24.6f, 24.6f, 24.6f, 1, 1, 1);
    ::testing::internal::GetCapturedStdout();
    // Every triple in a line's list meets its window, and there are more than 200 of them.
    for (int i = 1; i <= 5; ++i) {
        const auto& list = ganterix::candidates.list[1][i];
        EXPECT_GT(list.size(), 200u) << i;
        const std::int64_t lo = static_cast<std::int64_t>(1e8f / (25.0f * 25.0f));
        const std::int64_t hi = static_cast<std::int64_t>(1e8f / (24.6f * 24.6f));
        for (const auto& t : list) {
            const std::int64_t n = t.h * t.h + t.k * t.k + t.l * t.l;
            EXPECT_LE(lo * n - job.iq_err[i], job.iq_obs[i] + 1);
            EXPECT_GE(hi * n + job.iq_err[i], job.iq_obs[i] - 1);
        }
    }
}

struct Bad_Input {
    const char* name;
    std::string text;
    std::string message;
};

// Bad input ends the run with a message naming the file (and the line where there is one);
// the settings file is left as it was.
TEST_F(Files, BadInputEndsTheRunWithAMessage) {
    const std::string head = "title\n";
    const std::string l3 = "0 0 0 0 2500 0 0\n1.54 0 0 0\n";
    const std::string lines = "20.1\n25.3\n30.2\n35.7\n40.4\n45.1\n";
    std::string long_list;
    for (int i = 0; i < 151; ++i) long_list += std::to_string(10.0 + 0.5 * i) + "\n";
    std::string bad_at_123;
    for (int i = 0; i < 117; ++i) bad_at_123 += std::to_string(10.0 + 0.5 * i) + "\n";
    const Bad_Input cases[] = {
        {"l2.dat", head + "6 2 1 x 0 0 0 0\n" + l3 + "0.03 10\n" + lines,
         " ! ERROR READING THE l2.dat FILE AT LINE  2!\n"},
        {"l5.dat", head + "6 2 1 0 0 0 0 0\n" + l3 + "0.03 10 0 0\n" + lines,
         " ! ERROR READING THE l5.dat FILE AT LINE  5!\n"},
        {"l5text.dat", head + "6 2 1 0 0 0 0 0\n" + l3 + "0.03 ten 0 0 1\n" + lines,
         " ! ERROR READING THE l5text.dat FILE AT LINE  5!\n => Line content: 0.03 ten 0 0 1\n"},
        {"zero.dat", head + "6 2 1 0 0 0 0 0\n" + l3 + "0.03 10 0 0.7 1\n" + lines,
         "  Error in reading : too big value for zero !\n"},
        {"obs.dat", head + "6 2 1 0 0 0 0 0\n" + l3 + "0.03 10\n20.1\n25.x\n",
         " ! ERROR READING THE obs.dat FILE AT LINE  7!\n"},
        {"obs123.dat", head + "6 2 1 0 0 0 0 0\n" + l3 + "0.03 10\n" + bad_at_123 + "abc\n",
         " ! ERROR READING THE obs123.dat FILE AT LINE **!\n"},
        {"few.dat", head + "6 2 1 0 0 0 0 0\n" + l3 + "0.03 10\n20.1\n25.3\n30.2\n35.7\n",
         " ! At least 5 observation lines are needed (N and the lines of the few.dat file)\n"},
        {"many.dat", head + "6 2 1 0 0 0 0 0\n" + l3 + "0.03 10\n" + long_list,
         " ! More than 150 observation lines: line 156 of the many.dat file\n"},
        {"itype.dat", head + "6 5 1 0 0 0 0 0\n" + l3 + "0.03 10\n" + lines,
         " ! ITYPE must be 1, 2, 3 or 4: line 2 of the itype.dat file\n"},
        {"isup.dat", head + "6 2 1 0 0 0 0 0\n" + l3 + "0.03 10 3\n" + lines,
         " ! ISUP must be 0, 1 or 2: line 5 of the isup.dat file\n"},
    };
    Write("ganterix04.ini", "create_CRY_input_file=n\n");
    for (const Bad_Input& c : cases) {
        Write(c.name, c.text);
        const std::string console = Run({c.name});
        EXPECT_TRUE(
            console.size() >= c.message.size() &&
            console.compare(console.size() - c.message.size(), c.message.size(), c.message) == 0)
            << c.name << ":\n"
            << console;
        EXPECT_EQ(Read("ganterix04.ini"), "create_CRY_input_file=n\n") << c.name;
    }
    const std::string console = Run({"missing.dat"});
    EXPECT_NE(console.find(" ! ERROR OPENING THE missing.dat FILE !\n"), std::string::npos);
    EXPECT_FALSE(exists("missing.ind"));
}

TEST(Text_Routines, SplitCountAndFileNames) {
    std::string file, dir;
    ganterix::Split_At_Last_Backslash("c:\\data\\run.dat", file, dir);
    EXPECT_EQ(dir, "c:\\data\\");
    EXPECT_EQ(file, "run.dat");
    ganterix::Split_At_Last_Backslash("run.dat", file, dir);
    EXPECT_EQ(dir, "");
    EXPECT_EQ(file, "run.dat");
    std::string line = "  12.5   0.03";
    EXPECT_EQ(ganterix::Count_Line_Items(line), 2);
    EXPECT_EQ(line.substr(0, 4), "12.5");
    std::string blank = "    ";
    EXPECT_EQ(ganterix::Count_Line_Items(blank), 1);
    EXPECT_EQ(ganterix::Fmt_F(0.0123, 7, 4), " 0.0123");
    EXPECT_EQ(ganterix::Fmt_F(12345.6, 6, 1), "******");
    EXPECT_EQ(ganterix::Fmt_E(3.419e-5, 11, 4), " 0.3419E-04");
    EXPECT_EQ(ganterix::Fmt_I(123, 2), "**");
}

}  // namespace
