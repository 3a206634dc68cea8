/*
 * Exercises the reading, writing, defaulting and updating of an instrument description held in
 * globals such as Current_Instrm, Current_UB and the flags beside them. The tests put a small text
 * in a scratch directory, or let the module write one through a unit, and then compare the
 * globals, the error text or the bytes of the file. The globals outlive a test, so fresh_state
 * resets them, also between writing and reading back, where left-over values would otherwise pass
 * for values read. Matrix and array indices start at 1.
 */
#include "rawdata/current_instrument.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "numerics/fixed_text.h"
#include "numerics/runtime_units.h"
#include "rawdata/numor_records.h"
#include "support/scratch_files.h"

namespace {

using namespace quarnel;
namespace fs = std::filesystem;
namespace rt = quarnel::runtime;

// The directory is made on the first call and the static keeps its path. All tests here share it,
// so a file name used twice means that the second text replaces the first.
fs::path scratch() {
    static const fs::path dir = [] {
        fs::path d = quarnel::test_support::Scratch_Path("rawdata_instrument");
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

// The stream is a temporary, closed at the end of its statement, so the file is complete before
// the caller opens it. Binary mode keeps the line ends as given, which the byte-for-byte update
// checks rely on.
fs::path write_text(const std::string& name, const std::string& text) {
    const fs::path file = scratch() / name;
    std::ofstream(file, std::ios::binary) << text;
    return file;
}

std::string read_text(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// What Write_Current_Instrm writes, through a unit on a scratch file.
std::string written(const std::string& name, std::optional<bool> keyword_form) {
    const fs::path file = scratch() / name;
    const int unit = rt::First_Free_Unit();
    rt::Open_Options o;
    o.status = rt::File_Status::Replace;
    o.action = rt::File_Action::Write;
    EXPECT_EQ(rt::Open_Unit(unit, file.string(), o), rt::IO_OK);
    // An empty keyword_form gives the listing. Both false and true give the keyword form, and the
    // tests use each of them.
    Write_Current_Instrm(unit, keyword_form);
    rt::Close_Unit(unit);
    return read_text(file);
}

// Returns the shared globals to no instrument, no orientation and no pending error. Current_UB_Inv
// and Current_Setting are not reset, so a test should look at them only after an orientation has
// been set.
void fresh_state() {
    Current_Instrm = Instrument_Geometry{};
    Current_Instrm_Set = false;
    Orientation_Set = false;
    Current_Wave = 0.0f;
    Current_UB = Mat3{};
    Clear_Instrm_Data_Error();
}

std::string alpha_rows(int rows, int values, float value) {
    std::string text;
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < values; ++j) text += " " + std::to_string(value);
        text += "\n";
    }
    return text;
}

const char* Ub_Lines = "UBMAT\n 0.1 0.02 0\n0 0.125 0\n0 0 0.2\n";

// Each case holds a label, the file's text and the ending of the expected message; an empty ending
// means that the read must succeed. ANG_LIMITS is refused when NUM_ANG is zero or comes after it,
// and UBMAT when the file has no wavelength. Other cases pin counts: 16 angular motors against a
// limit of 15, 11 displacement motors against 10, 8 setting numbers where a 3 x 3 matrix takes 9.
// The labels also choose the checks in the loop, so renaming one silently drops its checks.
TEST(CurrentInstrument, ReaderCases) {
    struct Case {
        std::string label, text, error;
    } cases[] = {
        {"comments", "! only comments\n# and more\n\n     ! indented\n", ""},
        {"lower case", "wave 1.25\nname D9\nNaMe  D10\n", ""},
        {"wave limits", std::string("WAVE 1.5\nWAVE_LIMITS 0.7 5.5\n") + Ub_Lines, ""},
        {"motors first", "ANG_LIMITS\n 2Theta 0 120 0\nNUM_ANG 1\n",
         ", Number of angular motors missing!"},
        {"motors zero", "NUM_ANG 0\nANG_LIMITS\n 2Theta 0 120 0\n",
         ", Number of angular motors missing!"},
        {"motors negative", "NUM_ANG -1\nANG_LIMITS\n 2Theta 0 120 0\n", ""},
        {"too many motors", "NUM_ANG 16\n", ", more than 15 angular motors"},
        {"displacements", "NUM_DISP 11\n", ", more than 10 displacement motors"},
        {"alphas first", "DET_ALPHAS\n" + alpha_rows(32, 32, 0.5f) + "DIM_XY 64 64 16 16\n", ""},
        {"alphas short", "DIM_XY 8 8 2 2\nDET_ALPHAS\n 1 2\n 3\n",
         ", reading the efficiency of 2D-detector"},
        {"distance", "DIST_DET far\n",
         ", reading the distance sample-detector: The word far in line 1 is not a number: "
         "DIST_DET far"},
        {"pixels", "DIM_XY 64 64 100000 16\n", ", reading the dimensions of the detector"},
        {"ipsd", "DET_TYPE Flat ipsd x\n",
         ", reading the type of detector (ipsd): The word x in line 1 is not a number: DET_TYPE "
         "Flat ipsd x"},
        {"geometry code", "GEOM four-circle\n",
         ", reading the geometry code: The word four-circle in line 1 is not a number: GEOM "
         "four-circle"},
        {"ub rows", "WAVE 1\nUBMAT\n0.1 0 0\n0 0.1\n", ", reading the UB-matrix"},
        {"ub without wave", Ub_Lines, ", UB-matrix given without a wavelength"},
        {"setting", "SETTING 1 0 0 0 1 0 0 0\n", ", reading the setting vectors"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        fresh_state();
        // Left-over values show what a read resets. The name survives a file that holds only
        // comments, while lambda_min goes from 9 to 0.5 and the 4 x 4 efficiencies of 7 become 32
        // x 32 ones.
        Current_Instrm.name = "Before";
        Current_Instrm.lambda_min = 9.0f;
        Current_Instrm.alphas.resize(4, 4);
        Current_Instrm.alphas.fill(7.0f);
        const fs::path file = write_text("case.instr", c.text);
        Read_Current_Instrm(file.string());
        if (!c.error.empty()) {
            // The module's messages are cut at 150 characters.
            EXPECT_EQ(Instrm_Data_Error_Text,
                      Trimmed(("Error in file: " + file.string() + c.error)));
            EXPECT_FALSE(Current_Instrm_Set);
            EXPECT_FALSE(Orientation_Set);
            continue;
        }
        EXPECT_FALSE(Instrm_Data_Error) << Instrm_Data_Error_Text;
        EXPECT_TRUE(Current_Instrm_Set);
        const Instrument_Geometry& g = Current_Instrm;
        if (c.label == "comments") {
            EXPECT_EQ(g.name, "Before");
            EXPECT_FLOAT_EQ(g.lambda_min, 0.5f);
            EXPECT_FLOAT_EQ(g.lambda_max, 0.5f);
            EXPECT_FALSE(Orientation_Set);
        } else if (c.label == "lower case") {
            // Keywords match regardless of case, and the last of two NAME lines wins, so D10
            // replaces D9. A single WAVE value sets both limits.
            EXPECT_EQ(g.name, "D10");
            EXPECT_FLOAT_EQ(g.lambda_min, 1.25f);
            EXPECT_FLOAT_EQ(g.lambda_max, 1.25f);
        } else if (c.label == "wave limits") {
            EXPECT_FLOAT_EQ(g.lambda_min, 0.7f);
            EXPECT_FLOAT_EQ(g.lambda_max, 5.5f);
            ASSERT_TRUE(Orientation_Set);
            EXPECT_FLOAT_EQ(Current_Wave, 2.4f);
            EXPECT_FLOAT_EQ(Current_UB(1, 2), 0.02f);
            EXPECT_FLOAT_EQ(Current_UB_Inv(1, 2), -0.02f / (0.1f * 0.125f));
        } else if (c.label == "motors negative") {
            EXPECT_EQ(g.num_ang, -1);
        } else if (c.label == "alphas first") {
            // DET_ALPHAS came before DIM_XY, so its rows were read at the default 32 x 32 size,
            // and the later DIM_XY sets horiz_pixels to 16 without resizing the array. The
            // continue skips the check for ones, since these values are 0.5.
            ASSERT_EQ(g.alphas.extent(1), 32);
            ASSERT_EQ(g.alphas.extent(2), 32);
            EXPECT_FLOAT_EQ(g.alphas(32, 32), 0.5f);
            EXPECT_EQ(g.horiz_pixels, 16);
            continue;
        }
        if (c.label != "alphas first") {
            ASSERT_EQ(g.alphas.extent(1), 32);
            ASSERT_EQ(g.alphas.extent(2), 32);
            EXPECT_FLOAT_EQ(g.alphas(1, 1), 1.0f);
            EXPECT_FLOAT_EQ(g.alphas(32, 32), 1.0f);
        }
    }
}

TEST(CurrentInstrument, MissingFileSingularMatrixAndLaue) {
    fresh_state();
    Read_Current_Instrm((scratch() / "absent.instr").string());
    EXPECT_EQ(Instrm_Data_Error_Text,
              "Error opening the file: " + (scratch() / "absent.instr").string());
    // The third row is zero, so the determinant is zero and no inverse exists. The rest of the
    // file is still accepted: the instrument counts as set and only the orientation is withheld.
    const fs::path singular = write_text("singular.instr", "WAVE 1\nUBMAT\n1 0 0\n0 1 0\n0 0 0\n");
    fresh_state();
    Read_Current_Instrm(singular.string());
    EXPECT_EQ(Instrm_Data_Error_Text, "Singular UB or Setting Matrix");
    EXPECT_TRUE(Current_Instrm_Set);
    EXPECT_FALSE(Orientation_Set);
    // A Laue instrument read after another keeps its efficiencies.
    Current_Instrm.alphas.resize(3, 3);
    // There is no fresh_state before the next read, so this 3 x 3 array is what the Laue file has
    // to leave alone. The files without a GEOM line in ReaderCases get theirs reset to ones.
    Current_Instrm.alphas.fill(0.25f);
    Read_Current_Instrm(write_text("laue.instr", "GEOM 3 Laue camera\n").string());
    EXPECT_EQ(Current_Instrm.geom, "Laue camera");
    EXPECT_EQ(Current_Instrm.geom_code, 3);
    ASSERT_EQ(Current_Instrm.alphas.extent(1), 3);
    EXPECT_FLOAT_EQ(Current_Instrm.alphas(3, 3), 0.25f);
}

TEST(CurrentInstrument, SetOrientation) {
    fresh_state();
    const Mat3 ub = Mat3::from_rows({{0.1f, 0.0f, 0.0f}, {0.0f, 0.1f, 0.0f}, {0.0f, 0.0f, 0.1f}});
    Set_Orientation_UB(1.5f, ub);
    EXPECT_EQ(Current_Setting, Mat3::identity());
    EXPECT_EQ(Current_UB, ub);
    // The first row of s is (0, -1, 0), so the first row of the product is the second row of ub2
    // negated, (0, -0.3, 0). The second row of s copies the first row of ub2, (0.1, 0.2, 0).
    const Mat3 s = Mat3::from_rows({{0.0f, -1.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}});
    const Mat3 ub2 = Mat3::from_rows({{0.1f, 0.2f, 0.0f}, {0.0f, 0.3f, 0.0f}, {0.0f, 0.0f, 0.4f}});
    Set_Orientation_UB(2.0f, ub2, s);
    // S x UB: rows of S combine the rows of UB.
    EXPECT_FLOAT_EQ(Current_UB(1, 2), -0.3f);
    EXPECT_FLOAT_EQ(Current_UB(2, 1), 0.1f);
    EXPECT_FLOAT_EQ(Current_UB(2, 2), 0.2f);
    EXPECT_FLOAT_EQ(Current_Wave, 2.0f);
    struct Case {
        float det;
        bool refused;
    } cases[] = {{1.0e-6f, true}, {-1.0e-6f, true}, {2.0e-5f, false}};
    // The diagonal matrix has c.det as its determinant. The limit applies to the magnitude, so
    // 1e-6 is refused with either sign and 2e-5 passes. A refused call must keep the wavelength 2
    // set above; the accepted case has to stay last because it changes that to 3.
    for (const Case& c : cases) {
        Clear_Instrm_Data_Error();
        Set_Orientation_UB(3.0f, Mat3::from_rows({{c.det, 0, 0}, {0, 1, 0}, {0, 0, 1}}));
        EXPECT_EQ(Instrm_Data_Error, c.refused);
        EXPECT_FLOAT_EQ(Current_Wave, c.refused ? 2.0f : 3.0f);
    }
}

// An instrument that is not Laue with every field away from its default; 5 x 3 pixels.
void oblique_instrument() {
    fresh_state();
    Instrument_Geometry& g = Current_Instrm;
    g.info = "Test four-circle with a long description";
    g.name = "FourC-Test";
    g.geom = "Eulerian cradle";
    g.bl_frame = "y-up";
    g.dist_units = "cm";
    g.angl_units = "rad";
    g.det_type = "Curved_detector";
    g.ipsd = 3;
    g.dist_det = 512.25f;
    // The limits are equal because the keyword form carries one WAVE value, which the reader gives
    // to both. Five decimals are what that line prints.
    g.lambda_min = g.lambda_max = 1.23456f;
    g.horiz_size = 120.5f;
    g.vert_size = 64.25f;
    g.horiz_pixels = 5;
    g.vert_pixels = 3;
    g.anode_gap = 1.125f;
    g.cathode_gap = 2.0625f;
    g.geom_code = 4;
    g.setting = Mat3::from_rows({{0, -1, 0}, {1, 0, 0}, {0, 0, 1}});
    g.num_ang = 3;
    const char* names[3] = {"2Theta", "Omega", "Chi"};
    // Limits such as -10.5 and offsets such as 0.0625 fit the two and four decimals of the keyword
    // form and are exact in binary, so the read-back test can compare them with EXPECT_EQ.
    for (int m = 1; m <= 3; ++m) {
        g.ang_names(m) = names[m - 1];
        g.ang_limits(m, 1) = -10.5f * m;
        g.ang_limits(m, 2) = 100.25f + m;
        g.ang_offsets(m) = 0.0625f * m;
    }
    g.num_disp = 2;
    g.disp_names(1) = "X-table";
    g.disp_names(2) = "Z-lift";
    g.disp_limits(1, 1) = -5.0f;
    g.disp_limits(1, 2) = 5.0f;
    g.disp_limits(2, 1) = -2.5f;
    g.disp_limits(2, 2) = 7.75f;
    g.disp_offsets(2) = -0.125f;
    g.det_offsets = Vec3{{0.5f, -1.25f, 2.0f}};
    g.alphas.resize(5, 3);
    // The first index is the line in the file: i = 1 gives 0.8125, 1.0625 and 1.3125, the first
    // DET_ALPHAS line that the read-back test searches for.
    for (int i = 1; i <= 5; ++i)
        for (int j = 1; j <= 3; ++j) g.alphas(i, j) = 0.5f + 0.0625f * i + 0.25f * j;
    Current_Instrm_Set = true;
    // The setting is left out, so Current_UB holds this matrix as given although g.setting is a
    // rotation. The read-back test depends on that difference.
    Set_Orientation_UB(
        1.23456f, Mat3::from_rows(
                      {{0.123456789f, 0.01f, -0.02f}, {0.0f, 0.15f, 0.03f}, {0.005f, 0.0f, 0.2f}}));
}

TEST(CurrentInstrument, KeywordFormReadsBackFieldForField) {
    oblique_instrument();
    const Instrument_Geometry before = Current_Instrm;
    const Mat3 ub = Current_UB;
    const std::string text = written("keyword.instr", false);
    EXPECT_NE(text.find("GEOM   4  Eulerian cradle\n"), std::string::npos) << text;
    EXPECT_NE(text.find("DET_TYPE Curved_detector ipsd   3\n"), std::string::npos);
    EXPECT_NE(text.find("\nDET_ALPHAS\n  0.8125  1.0625  1.3125\n"), std::string::npos);
    fresh_state();
    Read_Current_Instrm((scratch() / "keyword.instr").string());
    ASSERT_FALSE(Instrm_Data_Error) << Instrm_Data_Error_Text;
    const Instrument_Geometry& g = Current_Instrm;
    EXPECT_EQ(g.info, before.info);
    EXPECT_EQ(g.name, before.name);
    EXPECT_EQ(g.geom, before.geom);
    EXPECT_EQ(g.bl_frame, before.bl_frame);
    EXPECT_EQ(g.dist_units, before.dist_units);
    EXPECT_EQ(g.angl_units, before.angl_units);
    EXPECT_EQ(g.det_type, before.det_type);
    EXPECT_EQ(g.ipsd, before.ipsd);
    EXPECT_FLOAT_EQ(g.dist_det, before.dist_det);
    EXPECT_FLOAT_EQ(g.lambda_min, before.lambda_min);
    EXPECT_FLOAT_EQ(g.lambda_max, before.lambda_max);
    EXPECT_FLOAT_EQ(g.horiz_size, before.horiz_size);
    EXPECT_FLOAT_EQ(g.vert_size, before.vert_size);
    EXPECT_EQ(g.horiz_pixels, 5);
    EXPECT_EQ(g.vert_pixels, 3);
    EXPECT_FLOAT_EQ(g.anode_gap, before.anode_gap);
    EXPECT_FLOAT_EQ(g.cathode_gap, before.cathode_gap);
    EXPECT_EQ(g.geom_code, 4);
    EXPECT_EQ(g.setting, before.setting);
    EXPECT_EQ(g.num_ang, 3);
    EXPECT_EQ(g.num_disp, 2);
    EXPECT_EQ(g.ang_names, before.ang_names);
    EXPECT_EQ(g.ang_limits, before.ang_limits);
    EXPECT_EQ(g.ang_offsets, before.ang_offsets);
    EXPECT_EQ(g.disp_names, before.disp_names);
    EXPECT_EQ(g.disp_limits, before.disp_limits);
    EXPECT_EQ(g.disp_offsets, before.disp_offsets);
    EXPECT_EQ(g.det_offsets, before.det_offsets);
    ASSERT_EQ(g.alphas.extent(1), 5);
    ASSERT_EQ(g.alphas.extent(2), 3);
    for (int i = 1; i <= 5; ++i)
        for (int j = 1; j <= 3; ++j) EXPECT_FLOAT_EQ(g.alphas(i, j), before.alphas(i, j));
    EXPECT_FLOAT_EQ(Current_Wave, 1.23456f);
    // UBMAT holds setting x UB and the reader applies the setting once more.
    const Mat3& s = before.setting;
    // The first row of the setting is (0, -1, 0), so row 1 of the matrix read back is the second
    // row of ub negated, (0, -0.15, -0.03). The tolerance leaves room for the rounding to nine
    // decimals in the UBMAT lines.
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
            float e = 0.0f;
            for (int k = 1; k <= 3; ++k) e += s(i, k) * ub(k, j);
            EXPECT_NEAR(Current_UB(i, j), e, 1.0e-8f);
        }
}

TEST(CurrentInstrument, KeywordFormWithoutMotorsOrEfficiencies) {
    oblique_instrument();
    // With no motors the count lines stay but the limit blocks go. A count of 0 reads back without
    // an error because no ANG_LIMITS line follows to need it.
    Current_Instrm.num_ang = Current_Instrm.num_disp = 0;
    // At 513 horizontal pixels the writer omits DET_ALPHAS, although the array still holds 5 x 3
    // values. The reader then sizes it from DIM_XY as 513 x 3.
    Current_Instrm.horiz_pixels = 513;
    const std::string text = written("bare.instr", true);
    EXPECT_NE(text.find("\nNUM_ANG     0\nNUM_DISP    0\nDET_OFF "), std::string::npos) << text;
    EXPECT_EQ(text.find("LIMITS"), std::string::npos);
    EXPECT_EQ(text.find("DET_ALPHAS"), std::string::npos);
    fresh_state();
    Read_Current_Instrm((scratch() / "bare.instr").string());
    EXPECT_FALSE(Instrm_Data_Error) << Instrm_Data_Error_Text;
    EXPECT_EQ(Current_Instrm.num_ang, 0);
    EXPECT_EQ(Current_Instrm.horiz_pixels, 513);
    // Without a DET_ALPHAS block the efficiencies are 1 over the detector.
    EXPECT_EQ(Current_Instrm.alphas.extent(1), 513);
    EXPECT_FLOAT_EQ(Current_Instrm.alphas(513, 3), 1.0f);
}

TEST(CurrentInstrument, LongEfficiencyRowsReadWhole) {
    // 32 values of 8 columns make 256-character rows.
    Set_Default_Instrm();
    // One changed value lies inside a long row and the other opens the last row, so a row cut
    // short or split would lose or shift them. Element (20, 7), still 1, shows that the indices
    // are not swapped.
    Current_Instrm.alphas(7, 20) = 0.8125f;
    Current_Instrm.alphas(32, 1) = 1.5f;
    written("default.instr", true);
    fresh_state();
    Read_Current_Instrm((scratch() / "default.instr").string());
    ASSERT_FALSE(Instrm_Data_Error) << Instrm_Data_Error_Text;
    EXPECT_FLOAT_EQ(Current_Instrm.alphas(7, 20), 0.8125f);
    EXPECT_FLOAT_EQ(Current_Instrm.alphas(32, 1), 1.5f);
    EXPECT_FLOAT_EQ(Current_Instrm.alphas(20, 7), 1.0f);
    EXPECT_EQ(Current_Instrm.geom, "4C-Diff High-Ch");
    EXPECT_EQ(Current_Instrm.ang_names(4), "Phi");
}

std::string dash() {
    return " " + std::string(75, '-') + "\n";
}

// Fills with blanks up to n characters; a string longer than n would be cut, since resize does
// both.
std::string padded(std::string s, std::size_t n) {
    s.resize(n, ' ');
    return s;
}

TEST(CurrentInstrument, FourCircleDefaultListing) {
    fresh_state();
    // Defaults set without a wavelength band must leave the limits alone, so 0.25 has to survive.
    // The 0.7100 in the listing is the default wavelength, not this limit.
    Current_Instrm.lambda_min = 0.25f;
    Set_Default_Instrm();
    EXPECT_TRUE(Current_Instrm_Set);
    EXPECT_FLOAT_EQ(Current_Instrm.lambda_min, 0.25f);
    // Text fields keep their fixed width, such as 80 columns for INFO, and the trailing blanks are
    // part of the match. The matrix and its inverse share each line, with six and five decimals.
    const std::string expected =
        dash() + " ---   INFORMATION ABOUT THE CURRENT INSTRUMENT AND ORIENTATION MATRIX   ---\n" +
        dash() + " \n" + "        INFO: " + padded("Default 4-cercles diffractrometer", 80) + "\n" +
        "        NAME: 4C-Diff     \n"
        "        GEOM: 4C-Diff High-Ch\n"
        "    BL_FRAME: z-up  \n"
        "  DIST_UNITS: mm  \n"
        "  ANGL_UNITS: deg \n"
        "    DET_TYPE: Flat_rect                     \n"
        "  DIST_SDETR:  488.000 mm  \n"
        "  HORIZ_SIZE:   64.000 mm  \n"
        "   VERT_SIZE:   64.000 mm  \n"
        "   ANODE_GAP:    2.000 mm  \n"
        " CATHODE_GAP:    2.000 mm  \n"
        "  HORIZ_PXEL:    32\n"
        "   VERT_PXEL:    32\n"
        "  NUMBER_ANG:     4\n"
        "  Names of Angular Motors, Limits (Min-Max) and Offsets:   \n"
        "         2Theta          2.000  130.000    0.000\n"
        "         Omega           1.000   49.000    0.000\n"
        "         Chi            77.000  202.000    0.000\n"
        "         Phi          -180.000  180.000    0.000\n"
        "  DET_OFFSET:     0.00    0.00    0.00\n"
        "   e1_COMPNT:    1.000   0.000   0.000\n"
        "   e2_COMPNT:    0.000   1.000   0.000\n"
        "   e3_COMPNT:    0.000   0.000   1.000\n"
        " \n"
        "       ORIENTATION MATRIX  UB                       INVERSE OF UB-MATRIX\n" +
        dash() +
        " \n"
        "    -0.098945   0.004508  -0.158891           -2.82242    2.33603   -5.60750\n"
        "     0.067190  -0.148750  -0.046061            0.12858   -5.17163   -3.58273\n"
        "    -0.100540  -0.064236   0.060786           -4.53237   -1.60141    3.39029\n"
        " \n"
        "  WAVELENGTH:  0.7100 angstroms\n";
    EXPECT_EQ(written("listing.txt", {}), expected);
    // The same instrument in the syntax the reader takes. Names lose their trailing blanks but
    // INFO keeps its 80 columns, GEOM puts the code before the name, and UBMAT carries nine
    // decimals against six in the listing.
    std::string keyword = "INFO " + padded("Default 4-cercles diffractrometer", 80) + "\n" +
                          "NAME 4C-Diff\n"
                          "GEOM   2  4C-Diff High-Ch\n"
                          "BLFR z-up\n"
                          "DIST_UNITS mm\n"
                          "ANGL_UNITS deg\n"
                          "DET_TYPE Flat_rect ipsd   2\n"
                          "DIST_DET  488.000\n"
                          "DIM_XY   64.000  64.000   32   32\n"
                          "GAPS_DET   2.0000  2.0000\n"
                          "WAVE  0.71000\n"
                          "UBMAT\n"
                          "  -0.098945498   0.004507500  -0.158891395\n"
                          "   0.067190498  -0.148749694  -0.046060901\n"
                          "  -0.100539602  -0.064236499   0.060786098\n"
                          "SETTING    1.0   0.0   0.0   0.0   1.0   0.0   0.0   0.0   1.0\n"
                          "NUM_ANG     4\n"
                          "NUM_DISP    0\n"
                          "ANG_LIMITS\n"
                          "      2Theta          2.00  130.00    0.0000\n"
                          "      Omega           1.00   49.00    0.0000\n"
                          "      Chi            77.00  202.00    0.0000\n"
                          "      Phi          -180.00  180.00    0.0000\n"
                          "DET_OFF     0.0000    0.0000    0.0000\n"
                          "DET_ALPHAS\n";
    for (int i = 0; i < 32; ++i) {
        for (int j = 0; j < 32; ++j) keyword += "  1.0000";
        keyword += "\n";
    }
    EXPECT_EQ(written("keyword.txt", true), keyword);
}

TEST(CurrentInstrument, LaueDefaultListingAndKeywordForm) {
    fresh_state();
    // False selects the Laue default and the array gives the wavelength band. Current_Wave becomes
    // the middle of it, (0.8 + 3.2) / 2 = 2.
    Set_Default_Instrm(false, std::array<float, 2>{0.8f, 3.2f});
    const Instrument_Geometry& g = Current_Instrm;
    EXPECT_EQ(g.geom, "Laue");
    EXPECT_EQ(g.geom_code, 3);
    EXPECT_FLOAT_EQ(g.lambda_min, 0.8f);
    EXPECT_FLOAT_EQ(g.lambda_max, 3.2f);
    EXPECT_FLOAT_EQ(Current_Wave, 2.0f);
    // The efficiencies are held in memory at full size, 2560 x 1980, yet the keyword form checked
    // below has no DET_ALPHAS block for them.
    ASSERT_EQ(g.alphas.extent(1), 2560);
    ASSERT_EQ(g.alphas.extent(2), 1980);
    const std::string listing = written("laue_listing.txt", {});
    EXPECT_NE(listing.find("\n  DIST_SDETR:  488.000 mm  \n  LAMBDA_MIN:    0.800 Angstroms\n"
                           "  LAMBDA_MAX:    3.200 Angstroms\n  HORIZ_SIZE:  256.000 mm  \n"),
              std::string::npos)
        << listing;
    EXPECT_NE(listing.find("         Gamma           2.000  175.000    0.000\n"),
              std::string::npos);
    EXPECT_EQ(listing.find("WAVELENGTH"), std::string::npos);
    const std::string keyword = written("laue_keyword.instr", true);
    EXPECT_NE(keyword.find("DIST_DET  488.000\nLAMBDA_MIN:    0.800\nLAMBDA_MAX:    3.200\n"
                           "DIM_XY  256.000 198.000 2560 1980\n"),
              std::string::npos)
        << keyword;
    EXPECT_EQ(keyword.find("UBMAT"), std::string::npos);
    EXPECT_EQ(keyword.find("DET_ALPHAS"), std::string::npos);
    // Read back: the band lines are ignored, the WAVE value sets both limits.
    fresh_state();
    Read_Current_Instrm((scratch() / "laue_keyword.instr").string());
    EXPECT_FALSE(Instrm_Data_Error) << Instrm_Data_Error_Text;
    EXPECT_FLOAT_EQ(Current_Instrm.lambda_min, 2.0f);
    EXPECT_FLOAT_EQ(Current_Instrm.lambda_max, 2.0f);
    // The Laue file has no UBMAT block, so the flag cleared by fresh_state must stay false.
    EXPECT_FALSE(Orientation_Set);
}

// An instrument file with comments, a DET_ALPHAS row longer than 120 characters, two WAVE
// lines before UBMAT and a WAVE_LIMITS line.
std::string update_file() {
    std::string row;
    // DIM_XY gives 1 x 32 pixels, so this single row of 32 values, 256 characters long, is the
    // whole DET_ALPHAS block.
    for (int j = 0; j < 32; ++j) row += "  1.0000";
    return "! instrument for the update\n"
           "NAME   D9-like\n"
           "WAVE_LIMITS 0.5 0.9\n"
           "   wave 0.84\n"
           "WAVE 0.8405   ! the refined one goes here\n"
           "UBMAT\n"
           " 0.1 0 0\n"
           " 0 0.1 0\n"
           " 0 0 0.1\n"
           "DIM_XY 64 64 1 32\n"
           "DET_ALPHAS\n" +
           row + "\n";
}

TEST(CurrentInstrument, UpdateChangesOnlyWaveAndUbLines) {
    fresh_state();
    const std::string old_text = update_file();
    const fs::path file = write_text("update.instr", old_text);
    // A backup left by an earlier run could hide an update that makes none, so it is removed
    // first.
    fs::remove(file.string() + ".bak");
    Read_Current_Instrm(file.string());
    ASSERT_FALSE(Instrm_Data_Error) << Instrm_Data_Error_Text;
    // A setting other than the identity separates the two results: the file receives ub as given,
    // while memory receives the product with the setting.
    Current_Instrm.setting = Mat3::from_rows({{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}});
    const Mat3 ub = Mat3::from_rows(
        {{0.1234567f, -0.0123457f, 0.0f}, {0.0f, 0.1111111f, 0.02f}, {-0.03f, 0.0f, 0.25f}});
    Update_Current_Instrm_File(file.string(), ub, 0.84123f);
    ASSERT_FALSE(Instrm_Data_Error) << Instrm_Data_Error_Text;
    EXPECT_EQ(read_text(file.string() + ".bak"), old_text);
    std::string expected = old_text;
    // Replaces the first occurrence. ASSERT_NE returns from the lambda alone, so after a missing
    // line the test goes on with expected left unchanged by that call.
    auto swap_line = [&expected](const std::string& from, const std::string& to) {
        const auto at = expected.find(from);
        ASSERT_NE(at, std::string::npos);
        expected.replace(at, from.size(), to);
    };
    // Of the two WAVE lines the later one is rewritten, and the remark behind its value is lost.
    // The earlier lower-case line and WAVE_LIMITS must stay as they are.
    swap_line("WAVE 0.8405   ! the refined one goes here\n", "WAVE    0.84123\n");
    swap_line(" 0.1 0 0\n 0 0.1 0\n 0 0 0.1\n",
              "   0.1234567  -0.0123457   0.0000000\n"
              "   0.0000000   0.1111111   0.0200000\n"
              "  -0.0300000   0.0000000   0.2500000\n");
    EXPECT_EQ(read_text(file), expected);
    EXPECT_FLOAT_EQ(Current_Wave, 0.84123f);
    // In memory the orientation is setting x UB.
    EXPECT_FLOAT_EQ(Current_UB(1, 2), 0.1111111f);
    // Row 2 of the setting is (-1, 0, 0), which negates the first row of ub and gives -0.1234567.
    // Row 1, (0, 1, 0), copies the second row and brings 0.1111111 to (1, 2).
    EXPECT_FLOAT_EQ(Current_UB(2, 1), -0.1234567f);
    EXPECT_EQ(Current_Setting, Current_Instrm.setting);
    // A wavelength line that begins with blanks keeps them; a file without a final line end
    // stays without one.
    const fs::path indented =
        write_text("indented.instr", "  WAVE 1.0\nUBMAT\n1 0 0\n0 1 0\n0 0 1");
    // This file is not read first; the instrument set by the earlier read is enough for the update
    // to run.
    Update_Current_Instrm_File(indented.string(), Mat3::identity(), 1.5f);
    EXPECT_EQ(read_text(indented),
              "  WAVE    1.50000\nUBMAT\n   1.0000000   0.0000000   0.0000000\n"
              "   0.0000000   1.0000000   0.0000000\n   0.0000000   0.0000000   1.0000000");
    for (const fs::path& p : fs::directory_iterator(scratch()))
        EXPECT_EQ(p.filename().string().find("update.instr.new"), std::string::npos);
}

TEST(CurrentInstrument, UpdateWithoutItsLinesChangesNothing) {
    // Each text lacks something the update has to find. WAVE_LIMITS does not count as a WAVE line,
    // a commented UBMAT does not count as a heading, and two rows after UBMAT are one too few.
    struct Case {
        std::string text, ending;
    } cases[] = {
        {"UBMAT\n1 0 0\n0 1 0\n0 0 1\n", ", no WAVE line to update"},
        {"WAVE_LIMITS 1 2\nUBMAT\n1 0 0\n0 1 0\n0 0 1\n", ", no WAVE line to update"},
        {"WAVE 1\n# UBMAT\n1 0 0\n", ", no UBMAT line to update"},
        {"WAVE 1\nUBMAT\n1 0 0\n0 1 0\n", ", fewer than three lines after UBMAT"},
    };
    fresh_state();
    // The update refuses to run without an instrument, so the flag is set by hand to reach the
    // checks on the file's lines.
    Current_Instrm_Set = true;
    const Mat3 ub = Mat3::identity();
    for (const Case& c : cases) {
        const fs::path file = write_text("refused.instr", c.text);
        fs::remove(file.string() + ".bak");
        Clear_Instrm_Data_Error();
        Update_Current_Instrm_File(file.string(), ub, 1.5f);
        EXPECT_EQ(Instrm_Data_Error_Text, "Error updating the file: " + file.string() + c.ending);
        // The refusal has to come before anything is written: the text is unchanged, no backup
        // appears and the orientation in memory stays unset.
        EXPECT_EQ(read_text(file), c.text);
        EXPECT_FALSE(fs::exists(file.string() + ".bak"));
        EXPECT_FALSE(Orientation_Set);
    }
    Update_Current_Instrm_File((scratch() / "nothing.instr").string(), ub, 1.5f);
    EXPECT_EQ(Instrm_Data_Error_Text,
              "Error opening the file: " + (scratch() / "nothing.instr").string() +
                  " => ZERO lines found!");
    // With the flag cleared the complaint is about the instrument and not about the file, which
    // still holds the short text of the last case.
    Current_Instrm_Set = false;
    Update_Current_Instrm_File((scratch() / "refused.instr").string(), ub, 1.5f);
    EXPECT_EQ(Instrm_Data_Error_Text,
              " Current Instrument not set! (call subroutine: Read_Current_Instrm)");
}

}  // namespace
