// Every file lucerno's window opens through its reader, each in one table: the input file and
// the side files it names (reflections, intensity points, angles, the electron-diffraction
// planes). Tabs read as the blanks they stand for, where the plane file's settings after a tab
// kept their defaults with no word; a binary input file is refused naming the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "lucerno_proc.h"
#include "support/console_files.h"
#include "support/window_readers.h"

namespace {

namespace wr = window_readers;
using lucerno::Input;

std::string F(float v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.7g", static_cast<double>(v));
    return b;
}

wr::Reading Input_Read(const std::string& file) {
    wr::Reading r;
    std::string listing;
    lucerno::Listing_Hook = [&listing](std::string_view line) {
        listing += std::string(line) + "\n";
    };
    console_test::Console_Capture console;
    lucerno::Reset_Input();
    lucerno::ED_Setting = lucerno::ED_Settings{};
    Input.Input_File = file;
    r.read = !lucerno::Read_Input_File();
    r.said = listing + console.text();
    lucerno::Listing_Hook = nullptr;
    std::string& v = r.values;
    v = "title " + Input.Title + "\n";
    for (int i = 0; i < Input.Cell_Count; ++i) {
        const auto& c = Input.Cells[static_cast<std::size_t>(i)];
        v += "cell " + F(c.Lengths(1)) + " " + F(c.Lengths(2)) + " " + F(c.Lengths(3)) + " " +
             F(c.Angles(1)) + " " + F(c.Angles(2)) + " " + F(c.Angles(3)) + "\n";
    }
    v += "d " + F(Input.D_Min) + " wave " + F(Input.Wavelength) + " detector " +
         F(Input.Detector_Distance) + " geometry " + std::to_string(Input.Geometry) + "\n";
    v += "reflections " + std::to_string(Input.Reflections.Count) + "\n";
    for (int i = 1; i <= std::min(Input.Reflections.Count, 3); ++i) {
        const auto& h = Input.Reflections.Reflections(i);
        v += "hkl " + std::to_string(h.Hkl(1)) + " " + std::to_string(h.Hkl(2)) + " " +
             std::to_string(h.Hkl(3)) + " " + F(h.Fobs) + " " + F(h.SFobs) + "\n";
    }
    for (int i = 1; i <= Input.Point_Count && !Input.Angles_Loaded; ++i) {
        const auto& p = Input.Points(i).Values;
        v += "point " + F(p[0]) + " " + F(p[1]) + " " + F(p[2]) + " " + F(p[6]) + "\n";
    }
    const auto& s = lucerno::ED_Setting;
    v += "planes " + std::to_string(s.Max_Unindexed) + " " + F(s.Camera_Constant) + " " +
         F(s.Angular_Tolerance) + " " + F(s.Reciprocal_Length_Tolerance) + "\n";
    for (int i = 1; i <= Input.Plane_Count; ++i) {
        const auto& p = Input.Planes(i);
        v += "plane " + F(p.U1_Length) + " " + F(p.U2_Length) + " " + F(p.Angle) + " " +
             F(p.Reference_Angle) + " " + p.Centring_Letter + "\n";
    }
    return r;
}

const std::string Input_File =
    "TITLE  a test structure\nCELL 5.0 6.0 7.0 90 90 90\nSPGR P m m m\n"
    "ATOM Fe1 Fe 0.1 0.2 0.3 0.5 1.0\nCELL 4 4 4 90 90 90\nD_MIN 0.8\nWAVE 0.71\n"
    "DETSAMP 700\nHKLFIL refl.hkl\nREFFIL points.txt\n";
const std::string Reflections = "1 0 0 10.0 5.0 0.5\n0 1 0 8.0 4.0 0.4\n";
const std::string Points = "0.1 0.2 0.3 100\n0.2 0.1 0.0 50\n";
const std::string Planes_Input = "TITLE planes\nCELL 5 5 5 90 90 90\nSPGR P 1\nELDFIL ed.txt\n";
const std::string Planes =
    "! the camera\n"
    "max_unindexed 3\n"
    "camera_constant 2.0\n"
    "angular_tolerance 1.5\n"
    "reciprocal_length_tolerance 0.004\n"
    "reciprocal_bases\n"
    "0.2 0.3 80 0 P ! first\n"
    "0.25 0.35 70 10 P\n"
    "end_reciprocal_bases\n";

TEST(Lucerno_Window_Reads, TheInputFileAndTheFilesItNames) {
    const wr::Files sides = {{"refl.hkl", Reflections}, {"points.txt", Points}};
    wr::Check_Tabs(Input_Read, "in.qkf", Input_File, nullptr, sides);
    // A side file is read as the input file names it.
    const wr::Reader through_input = [](const std::string&) { return Input_Read("in.qkf"); };
    wr::Check_Tabs(through_input, "refl.hkl", Reflections, nullptr,
                   {{"in.qkf", Input_File}, {"points.txt", Points}});
    wr::Check_Tabs(through_input, "points.txt", Points, nullptr,
                   {{"in.qkf", Input_File}, {"refl.hkl", Reflections}});
    wr::Check_Tabs(through_input, "ed.txt", Planes, nullptr, {{"in.qkf", Planes_Input}});
    // The input file is named by the test, the side files by the input: its reader is the
    // one that refuses a binary one.
    wr::Check_Refused(Input_Read, "in.qkf",
                      {wr::Not_A_Job(Input_File)[1], wr::Not_A_Job(Input_File)[2]}, sides);
}

// A no-break space, a form feed or a vertical tab reads as a blank; a NUL or a carriage return
// within a line is refused with the file and the line; a misspelt keyword of the input file or
// of the plane file's settings is named with its line and word, or refused with its line.
TEST(Lucerno_Window_Reads, EveryFileHoldsTheLineRules) {
    const wr::Files sides = {{"refl.hkl", Reflections}, {"points.txt", Points}};
    const wr::Reader through_input = [](const std::string&) { return Input_Read("in.qkf"); };
    wr::Check_Separators(Input_Read, "in.qkf", Input_File, {.others = sides});
    wr::Check_Line_Faults(Input_Read, "in.qkf", Input_File, {.others = sides});
    wr::Check_Misspelt(Input_Read, "in.qkf", Input_File, {.others = sides});
    wr::Check_Keyword_Ends(Input_Read, "in.qkf", Input_File, {.others = sides});
    for (const auto& [file, text, others] :
         {std::tuple<std::string, std::string, wr::Files>{
              "refl.hkl", Reflections, {{"in.qkf", Input_File}, {"points.txt", Points}}},
          {"points.txt", Points, {{"in.qkf", Input_File}, {"refl.hkl", Reflections}}},
          {"ed.txt", Planes, {{"in.qkf", Planes_Input}}}}) {
        wr::Check_Separators(through_input, file, text, {.others = others});
        wr::Check_Line_Faults(through_input, file, text, {.others = others});
    }
    // The plane file's settings, before its table of bases.
    wr::Check_Misspelt(through_input, "ed.txt", Planes,
                       {.others = {{"in.qkf", Planes_Input}},
                        .keyword_line = [](int line, const std::string&) { return line <= 6; }});
    wr::Check_Keyword_Ends(
        through_input, "ed.txt", Planes,
        {.others = {{"in.qkf", Planes_Input}},
         .keyword_line = [](int line, const std::string&) { return line <= 6; }});
}

// The input file and each file it names, saved with a UTF-8 byte-order mark, read as without it;
// a line padded to 100 000 characters reads as the short one, or is refused naming the file and
// the line.
TEST(Lucerno_Window_Reads, A_Byte_Order_Mark_And_A_Long_Line) {
    const wr::Files sides = {{"refl.hkl", Reflections}, {"points.txt", Points}};
    const wr::Reader through_input = [](const std::string&) { return Input_Read("in.qkf"); };
    wr::Check_Mark_And_Long_Line(Input_Read, "in.qkf", Input_File, {.others = sides});
    for (const auto& [file, text, others] :
         {std::tuple<std::string, std::string, wr::Files>{
              "refl.hkl", Reflections, {{"in.qkf", Input_File}, {"points.txt", Points}}},
          {"points.txt", Points, {{"in.qkf", Input_File}, {"refl.hkl", Reflections}}},
          {"ed.txt", Planes, {{"in.qkf", Planes_Input}}}})
        wr::Check_Mark_And_Long_Line(through_input, file, text, {.others = others});
}

}  // namespace
