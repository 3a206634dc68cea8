// lucerno's input file and its side files, read in a scratch directory.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "lucerno_proc.h"
#include "support/console_files.h"

namespace {

using console_test::Console_Capture;
using console_test::Scratch_Directory;
using console_test::Write_File;

// Feeds small input texts to lucerno::Read_Input_File and checks its error flag, its console
// messages and what it leaves in the global lucerno::Input. A test puts its own lines after
// Structure and calls Read, which writes in.qkf, resets the record and reads the file. Side files
// have to be written before that call, and the Scratch_Directory must exist before any file is, as
// the names are relative. The Console_Capture must be alive during the reading for its messages to
// be found. The cell edges 5, 6 and 7 lie behind later expected values.
const char* Structure =
    "TITLE  a test structure\n"
    "CELL 5.0 6.0 7.0 90 90 90\n"
    "SPGR P m m m\n";

// Reads the input text written as "in.qkf"; returns the error flag.
bool Read(const std::string& text) {
    Write_File("in.qkf", text);
    // The reset keeps one reading from showing in the next. The file name is set after it, so that
    // the name stands whatever the reset clears.
    lucerno::Reset_Input();
    lucerno::Input.Input_File = "in.qkf";
    // True means that the input was refused, so a good file is checked with ASSERT_FALSE.
    return lucerno::Read_Input_File();
}

// One row of the keyword table. The last three values are compared only in rows without an error;
// in the others they merely fill their places.
struct Input_Case {
    const char* name;
    std::string extra;  // lines after the structure
    // The text "<empty>" asks for a side file that exists but has no content, since an empty
    // string already means that no file is written.
    std::string side;   // a side file "side.txt", when not empty
    bool error;
    std::string message;  // part of the console text
    int cells;
    float d_min, wavelength;
};

TEST(Input_File, Keywords_And_Side_Files_As_A_Table) {
    // Every failure names the file and the line it concerns (the structure's three lines come
    // first, so the extra lines begin at line 4).
    const Input_Case cases[] = {
        {"one cell", "", "", false, "", 1, 1.0f, 1.54056f},
        {"three cells", "CELL 4 4 4 90 90 90\nCELL 3 3 3 90 90 120\n", "", false, "", 3, 1.0f,
         1.54056f},
        {"fourth cell ignored", "CELL 4 4 4 90 90 90\nCELL 3 3 3 90 90 120\nCELL 2 2 2 90 90 90\n",
         "", false, "", 3, 1.0f, 1.54056f},
        {"five numbers", "CELL 4 4 4 90 90\n", "", true,
         "The number of items for defining the Cell Parameters is wrong, file in.qkf, line 4", 1,
         1.0f, 1.54056f},
        {"five numbers in the third cell, after a comment and a blank line",
         "CELL 4 4 4 90 90 90\n! a comment\n\nCELL 3 3 3 90 90\n", "", true,
         "The number of items for defining the Cell Parameters is wrong, file in.qkf, line 7", 1,
         1.0f, 1.54056f},
        {"a cell that spans no volume", "CELL 4 4 4 90 90 90\nCELL 3 3 3 120 120 120\n", "", true,
         ", file in.qkf, line 5\n", 1, 1.0f, 1.54056f},
        {"wave of two", "! the wavelength\nWAVE 1.0 2.0\n", "", true,
         "Error reading the Wavelength, file in.qkf, line 5", 1, 1.0f, 1.54056f},
        {"lambda of two", "LAMBDA 0.71 2.0\n", "", false, "", 1, 1.0f, 0.71f},
        {"wave before lambda", "WAVE 0.5\nLAMBDA 0.71\n", "", false, "", 1, 1.0f, 0.5f},
        {"d_min", "D_MIN 0.8\nDMIN 2.0\n", "", false, "", 1, 0.8f, 1.54056f},
        {"dmin fallback", "DMIN 2.0\n", "", false, "", 1, 2.0f, 1.54056f},
        // A d_min of zero would be divided by.
        {"d_min zero", "D_MIN 0\n", "", true,
         "The minimum d-spacing (D_MIN) must be positive, file in.qkf, line 4", 1, 1.0f, 1.54056f},
        {"dmin negative", "WAVE 1.0\nDMIN -1\n", "", true,
         "The minimum d-spacing (D_MIN) must be positive, file in.qkf, line 5", 1, 1.0f, 1.54056f},
        {"missing reflections", "HKLFIL none.hkl\n", "", true,
         "Reflection file not found. Please check it! (none.hkl, named in the file in.qkf, line 4)",
         1, 1.0f, 1.54056f},
        {"missing points", "WAVE 1.0\nREFFIL none.int\n", "", true,
         "Reflection file not found. Please check it! (none.int, named in the file in.qkf, line 5)",
         1, 1.0f, 1.54056f},
        {"missing angles", "DIFGEOM 0\nANGFIL none.ang\n", "", true,
         "Reflection file not found. Please check it! (none.ang, named in the file in.qkf, line 5)",
         1, 1.0f, 1.54056f},
        {"empty reflections", "HKLFIL side.txt\n", "<empty>", true,
         "No lines could be read for side.txt", 1, 1.0f, 1.54056f},
        {"points of three numbers", "REFFIL side.txt\n", "1 2 3\n0.5 0.5 0.5\n", true,
         "No valid reflections information could be read for side.txt", 1, 1.0f, 1.54056f},
        {"angles of four under code 0", "DIFGEOM 0\nANGFIL side.txt\n", "10 20 30\n10 20 30 40\n",
         true, "Error reading the angles for (bisecting geometry), file side.txt, line 2", 1, 1.0f,
         1.54056f},
        {"geometry 7 with angles", "DIFGEOM 7\nANGFIL side.txt\n", "10 20 30\n", true,
         "Diffractometer Geometry not known! (file in.qkf, line 4)", 1, 1.0f, 1.54056f},
        {"angles without a geometry", "ANGFIL side.txt\n", "10 20 30\n", true,
         "Diffractometer Geometry not known! (file in.qkf: no DIFGEOM line for the angle file)", 1,
         1.0f, 1.54056f},
        {"geometry of two numbers", "DIFGEOM 1 2\n", "", true,
         "Error reading the Diffractometer Geometry, file in.qkf, line 4", 1, 1.0f, 1.54056f},
        {"distance of two numbers", "DETSAMP 1 2\n", "", true,
         "Error reading the Distance between Detector and Sample, file in.qkf, line 4", 1, 1.0f,
         1.54056f},
        {"missing plane file", "ELDFIL none.eld\n", "", true,
         "Electron diffraction file not found. Please check it! (none.eld, named in the file "
         "in.qkf, line 4)",
         1, 1.0f, 1.54056f},
    };
    for (const Input_Case& c : cases) {
        // The rows share the checks below, so the row's name is what tells in a failure which one
        // is meant.
        SCOPED_TRACE(c.name);
        // Made anew for each row, so that the side.txt of one row cannot be found by the next.
        Scratch_Directory dir;
        Console_Capture console;
        if (!c.side.empty()) Write_File("side.txt", c.side == "<empty>" ? "" : c.side);
        EXPECT_EQ(Read(std::string(Structure) + c.extra), c.error);
        if (!c.message.empty()) {
            EXPECT_NE(console.text().find(c.message), std::string::npos);
        }
        if (c.error) continue;
        EXPECT_EQ(lucerno::Input.Cell_Count, c.cells);
        EXPECT_FLOAT_EQ(lucerno::Input.D_Min, c.d_min);
        // The limits follow from d_min and lie evenly about zero: 0.8 gives -1.25 and 1.25, 2.0
        // gives -0.5 and 0.5.
        EXPECT_FLOAT_EQ(lucerno::Input.Limits[0], -1.0f / c.d_min);
        EXPECT_FLOAT_EQ(lucerno::Input.Limits[5], 1.0f / c.d_min);
        EXPECT_FLOAT_EQ(lucerno::Input.Wavelength, c.wavelength);
        // The two blanks after TITLE are not part of the title.
        EXPECT_EQ(lucerno::Input.Title, "a test structure");
    }
}

TEST(Input_File, Further_Cells_And_Geometry_Kept) {
    Scratch_Directory dir;
    Console_Capture console;
    ASSERT_FALSE(Read(std::string(Structure) + "CELL 4 4 4 90 90 90\nCELL 3 3 8 90 90 120\n"
                                               "DIFGEOM 7\nRADIATION Neutrons\n"));
    // Cells counts from 0 and begins with the cell of Structure, while Lengths and Angles count
    // from 1; this is therefore the 6.0 of the first CELL line.
    EXPECT_FLOAT_EQ(lucerno::Input.Cells[0].Lengths(2), 6.0f);
    EXPECT_FLOAT_EQ(lucerno::Input.Cells[1].Lengths(1), 4.0f);
    EXPECT_FLOAT_EQ(lucerno::Input.Cells[2].Angles(3), 120.0f);
    // With gamma at 120 degrees the reciprocal edge is 1 / (3 sin 120) = 1 / 2.598 = 0.3849.
    // Leaving out the angle would give 0.3333 and fail.
    EXPECT_NEAR(lucerno::Input.Cells[2].Rec_Lengths(1), 2.0 / (3.0 * std::sqrt(3.0)), 1e-5);
    // Without an angle file the unknown code stays in the record.
    EXPECT_EQ(lucerno::Input.Geometry, 7);
    // The word is kept in lower case, whatever its form in the file.
    EXPECT_EQ(lucerno::Input.Radiation, "neutrons");
    EXPECT_NE(console.text().find("-----  Output screen of the program lucerno  -----"),
              std::string::npos);
}

TEST(Input_File, Detector_Block_Defaults_And_Overrides) {
    Scratch_Directory dir;
    Console_Capture console;
    // The indented keyword still opens the block. The pixel_mm_hv line without numbers raises no
    // error, and the pixel sizes still come out as 2.5 and 1.5625.
    ASSERT_FALSE(Read(std::string(Structure) + "  PSD_DATA\n"
                                               "name_inst  D19-big-detector\n"
                                               "nh_nv_pixels  320 128\n"
                                               "pixel_mm_hv  bad values\n"));
    const auto& d = lucerno::Input.Detector;
    // The name is cut to 12 of its 16 characters.
    EXPECT_EQ(d.Name, "D19-big-dete");
    EXPECT_EQ(d.Pixels_H, 320);
    EXPECT_EQ(d.Pixels_V, 128);
    EXPECT_FLOAT_EQ(d.Pixel_H, 2.5f);
    EXPECT_FLOAT_EQ(d.Pixel_V, 1.5625f);
    // No line of the block gives a distance or a type, so these two values are the ones lucerno
    // starts with.
    EXPECT_FLOAT_EQ(d.Distance, 764.0f);
    EXPECT_EQ(d.Type, 3);
}

// The fifth number changes its meaning with the count: it is sigma in a line of five, but Fc in a
// line of six, where sigma comes last. So the first record has Fc 0 and sigma 0.5, the second Fc
// 18 and sigma 0.7.
TEST(Input_File, Reflections_Of_Five_And_Six_Numbers) {
    Scratch_Directory dir;
    Console_Capture console;
    // Without atoms the records are kept as read; notes and blank lines are no records.
    Write_File("obs.hkl", "! h k l F sigma\n1 0 0 10.0 0.5\n\n  # a note\n0 2 0 20.0 18.0 0.7\n");
    ASSERT_FALSE(Read(std::string(Structure) + "HKLFIL obs.hkl\n"));
    const auto& list = lucerno::Input.Reflections;
    ASSERT_EQ(list.Count, 2);
    EXPECT_EQ(list.Reflections(1).Hkl, (quarnel::IVec3{{1, 0, 0}}));
    EXPECT_FLOAT_EQ(list.Reflections(1).Fobs, 10.0f);
    EXPECT_FLOAT_EQ(list.Reflections(1).Fc, 0.0f);
    EXPECT_FLOAT_EQ(list.Reflections(1).SFobs, 0.5f);
    EXPECT_NEAR(list.Reflections(1).Sinthl, 0.1, 1e-6);  // 1/(2a)
    EXPECT_FLOAT_EQ(list.Reflections(2).Fc, 18.0f);
    EXPECT_FLOAT_EQ(list.Reflections(2).SFobs, 0.7f);
    // The value is 1/(2d): for 0 2 0 the spacing is 6 / 2 = 3, which gives 1/6.
    EXPECT_NEAR(list.Reflections(2).Sinthl, 1.0 / 6.0, 1e-6);
}

// A reflection line of another count of numbers stood in the list as a reflection 0 0 0 (with
// its own F and sigma of 0), and an index of a fraction was read as its whole part: each is
// refused naming the file and the line.
TEST(Input_File, A_Reflection_Line_Of_Another_Count_Or_A_Fractional_Index_Is_Refused) {
    // Each row holds the faulty line and a part of the message it must cause. A heading in plain
    // words counts as a line of 0 numbers and is refused, whereas with a "!" in front, as in the
    // test before, it is a note.
    const struct {
        const char* line;
        const char* said;
    } cases[] = {
        {"1 1", "The reflection line holds 2 numbers, where a reflection has five"},
        {"1 0 0 10.0", "The reflection line holds 4 numbers"},
        {"1 0 0 10.0 18.0 0.7 2", "The reflection line holds 7 numbers"},
        {"h k l F sigma", "The reflection line holds 0 numbers"},
        {"1.5 0 0 10.0 0.5", "An index h, k or l of the reflection is not a whole number"},
        {"1 0 -0.5 10.0 0.5", "An index h, k or l of the reflection is not a whole number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        Scratch_Directory dir;
        Console_Capture console;
        // The faulty line stands between two good ones, so the number reported must be 2, and a
        // good line before or after it does not save the file.
        Write_File("obs.hkl", "1 0 0 10.0 0.5\n" + std::string(c.line) + "\n0 2 0 20.0 0.7\n");
        EXPECT_TRUE(Read(std::string(Structure) + "HKLFIL obs.hkl\n"));
        const std::string text = console.text();
        EXPECT_NE(text.find(c.said), std::string::npos) << text;
        // The message repeats the line as written, directly before the file name and the line
        // number.
        EXPECT_NE(text.find(std::string(c.line) + ", file obs.hkl, line 2"), std::string::npos)
            << text;
    }
}

// A point line of another count is passed over with a message and the reading succeeds, whereas a
// reflection line of a wrong count makes it fail. Only when no point is left is it an error, as in
// the table row with points of three numbers.
TEST(Input_File, Intensity_Points_Of_Four_Numbers_Only) {
    Scratch_Directory dir;
    Console_Capture console;
    Write_File("pts.txt", "! q1 q2 q3 I\n0.5 0.25 1.0 100\n1 2 3\n-1 0 0.5 7.5\n");
    ASSERT_FALSE(Read(std::string(Structure) + "REFFIL pts.txt\n"));
    ASSERT_EQ(lucerno::Input.Point_Count, 2);
    EXPECT_FLOAT_EQ(lucerno::Input.Points(1).Values[1], 0.25f);
    // The coordinates take places 0 to 2 and the intensity goes to place 6. Place 5, which the
    // file does not give, is 0.
    EXPECT_FLOAT_EQ(lucerno::Input.Points(1).Values[6], 100.0f);
    EXPECT_FLOAT_EQ(lucerno::Input.Points(2).Values[2], 0.5f);
    EXPECT_FLOAT_EQ(lucerno::Input.Points(2).Values[5], 0.0f);
    // The line of three numbers is named as the reading passes over it; the note is not.
    EXPECT_NE(console.text().find(" => The line holds 3 numbers, where an intensity point has four "
                                  "(three reciprocal coordinates and the intensity), and is passed "
                                  "over: 1 2 3, file pts.txt, line 3"),
              std::string::npos)
        << console.text();
    EXPECT_EQ(console.text().find("line 1"), std::string::npos) << console.text();
}

TEST(Input_File, Angle_Fields_By_Geometry) {
    Scratch_Directory dir;
    Console_Capture console;
    Write_File("ang.txt", "30 10 20 40\n");
    ASSERT_FALSE(Read(std::string(Structure) + "DIFGEOM 1\nANGFIL ang.txt\n"));
    ASSERT_TRUE(lucerno::Input.Angles_Loaded);
    // These values are checked before the second Read below, which resets the record.
    const auto& a = lucerno::Input.Angles(1).Values;
    // Under code 1 the four numbers do not fill the places in a row: 10 goes to place 2, place 1
    // stays 0 and 40 goes to place 4.
    EXPECT_FLOAT_EQ(a[0], 30.0f);
    EXPECT_FLOAT_EQ(a[1], 0.0f);
    EXPECT_FLOAT_EQ(a[2], 10.0f);
    EXPECT_FLOAT_EQ(a[4], 40.0f);
    // With a plane file the geometry is 5 and the angle lines are not parsed.
    Write_File("p.eld", "reciprocal_bases\n0.2 0.2 90\n");
    // Words in place of numbers make the point: the reading still succeeds, so the lines were not
    // parsed.
    Write_File("ang.txt", "not numbers at all\n");
    ASSERT_FALSE(Read(std::string(Structure) + "DIFGEOM 1\nANGFIL ang.txt\nELDFIL p.eld\n"));
    // The plane file outweighs the DIFGEOM 1 in the same text.
    EXPECT_EQ(lucerno::Input.Geometry, 5);
    EXPECT_TRUE(lucerno::Input.Angles_Loaded);
    EXPECT_TRUE(lucerno::Input.ED_Loaded);
}

TEST(Input_File, Missing_Input_And_Unknown_Group_Reported) {
    Scratch_Directory dir;
    Console_Capture console;
    // Read_Input_File is called directly here, because Read would write the input file first. An
    // empty name and the name of a file that does not exist both give the error flag.
    lucerno::Reset_Input();
    lucerno::Input.Input_File = "";
    EXPECT_TRUE(lucerno::Read_Input_File());
    lucerno::Input.Input_File = "absent.qkf";
    EXPECT_TRUE(lucerno::Read_Input_File());
    EXPECT_NE(console.text().find("absent.qkf"), std::string::npos);
    // The text is given whole, without Structure in front, so that the unknown group stands on the
    // only SPGR line.
    EXPECT_TRUE(Read("CELL 5 5 5 90 90 90\nSPGR Q 9 9 9\n"));
    EXPECT_NE(console.text().find("Error"), std::string::npos);
}

}  // namespace
