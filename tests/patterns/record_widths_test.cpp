// Every width at which a library reader of fixed-column records (SHELX atom and symmetry lines,
// GSAS BANK lines and data records, JCAMP and UDF data lines, CSV heading lines, the free
// format's BANK line, the X,Y,sigma heading and data lines, the instrument files' lines, the
// profile-intensity header, the detector calibration files) once cut its lines, in one table:
// the file written with a value across the cut and once with one wholly beyond it. Each is read
// whole (the value derived from the text written) or refused with its file and line; text the
// format allows beyond its columns reads as without it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "formats/formats_core.h"
#include "formats/formats_loader.h"
#include "patterns/diffraction_patterns.h"
#include "patterns/profile_contributions.h"
#include "rawdata/detector_calibration.h"
#include "rawdata/numor_records.h"
#include "support/scratch_files.h"

namespace {

using namespace quarnel;
namespace fs = std::filesystem;

// `prefix`, then `text` from column `column` (counted from 1), blanks between.
std::string At(const std::string& prefix, std::size_t column, const std::string& text) {
    // Text starts exactly at `column` while the prefix ends before column - 1; a longer prefix
    // gets a single blank and pushes the text further right. At("TEMP", 79, "295.5") pads 74
    // blanks, so 295.5 fills columns 79 to 83 and a cut at 80 leaves 29. An empty text only adds
    // trailing blanks. `column` must be at least 1, since the subtraction is unsigned.
    return prefix + std::string(column - 1 > prefix.size() ? column - 1 - prefix.size() : 1, ' ') +
           text;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    return text;
}

// What a reading of the file gives: an error text (empty when it read), and the value the row
// watches when it read.
struct Outcome {
    // An empty text is the sole sign of success, so a reader that fails must put something here.
    // On failure the value stays 0 and means nothing.
    std::string error;
    double value = 0.0;
};

// One row of the table: a file with one editable line, four forms of that line, and the function
// that reads the file back. The good and the allowed form share whole_good, so allowed text must
// not change the value at all.
struct Width {
    const char* reader;
    // The last column that counts before the cut. The across and beyond forms must be longer than
    // this, which the test asserts before it uses them.
    std::size_t width;
    std::string extension;
    // The marker must be the whole line, since it is found by equality, and must occur once: its
    // position gives the line number expected in a refusal.
    std::vector<std::string> file;  // the good file, its edited line marked "{}"
    std::string good, across, beyond, allowed;
    // Expected value of the edited line read whole; NAN where the across or beyond form is
    // refused.
    double whole_good, whole_across, whole_beyond;
    // Lambdas stored here run after Widths() has returned, so they must capture its locals by
    // value, as [=] does; a reference to `step` or `last_y` would dangle.
    std::function<Outcome(const std::string& path)> read;
};

std::string Write(const fs::path& path, const Width& w, const std::string& line, int& number) {
    // Works on a copy, so the row keeps its marker for the next form.
    std::vector<std::string> lines = w.file;
    for (std::size_t k = 0; k < lines.size(); ++k)
        if (lines[k] == "{}") {
            lines[k] = line;
            // Counted from 1, as the error messages count. Without a marker in the row, the
            // caller's 0 would remain.
            number = static_cast<int>(k) + 1;
        }
    // The stream is a temporary and closes at the end of this statement, so the text is on disk
    // before a reader opens the path. Binary mode keeps line ends, and the carriage return of the
    // GSAS STD row, as written.
    std::ofstream(path, std::ios::binary) << Joined(lines);
    return path.string();
}

Outcome Shelx(const std::string& path,
              const std::function<double(const Cell_Type&, const SpaceGroup_Record&,
                                         const Atom_List_Record&)>& of) {
    Cell_Type cell;
    SpaceGroup_Record group;
    Atom_List_Record atoms;
    // The error state outlives a call, and refused forms come before good ones in the table.
    // Cleared here, an earlier refusal cannot be taken for one of this file.
    Clear_Format_Error();
    Load_Crystal_Structure(path, cell, group, atoms, "SHX");
    if (Format_Error) return {Format_Error_Text};
    return {"", of(cell, group, atoms)};
}

Outcome Pattern(const std::string& path, const std::string& mode,
                const std::function<double(const Diffraction_Pattern&)>& of) {
    // A fresh pattern for each reading, so that no value of the form read before can answer for
    // this one. Nothing clears the error flag here: the result depends on the reader setting it
    // anew at each call.
    Diffraction_Pattern p;
    Read_Pattern_File(path, p, mode);
    if (DiffPattern_Error) return {DiffPattern_Error_Text};
    return {"", of(p)};
}

Outcome Calibration(const std::string& path, const std::string& instrument,
                    const std::function<double(const Detector_Calibration_Record&)>& of) {
    Detector_Calibration_Record c;
    Load_Detector_Calibration(path, instrument, c);
    if (Instrm_Data_Error) return {Instrm_Data_Error_Text};
    return {"", of(c)};
}

// `n` numbers, each the text of `format` for value k from 1.
std::string Numbers(int n, const char* format, double first, double step) {
    // Nothing is put between the numbers, so the format has to bring its own blank or field width.
    // " 1%6.0f" from 100 by 10 gives fields of 8 columns: " 1   100", " 1   110" and so on.
    std::string s;
    char buf[64];
    for (int k = 0; k < n; ++k) {
        std::snprintf(buf, sizeof buf, format, first + step * k);
        s += buf;
    }
    return s;
}

std::vector<Width> Widths() {
    // NAN marks a form that must be refused. It equals nothing, itself included, so the test has
    // to ask std::isnan.
    const double refused = NAN;
    // 8 pi squared turns the mean-square displacement U of the atom line into B: 0.0253 becomes
    // about 1.9976.
    const double eight_pi2 = 78.95683;
    std::vector<Width> rows;
    const std::vector<std::string> shelx = {"TITL widths",
                                            "CELL 0.71073 5.0 6.0 7.0 90 100 90",
                                            "LATT 1",
                                            "SYMM -X, 1/2+Y, 1/2-Z",
                                            "SFAC C O",
                                            "FVAR 1.0",
                                            "C1 1 0.1 0.2 0.3 11.0 0.02",
                                            "{}",
                                            "END"};
    // Atom 2 is O1, the edited line; C1 before it is there to be left alone.
    const auto biso_of_o1 = [](const Cell_Type&, const SpaceGroup_Record&,
                               const Atom_List_Record& a) { return a.Atoms(2).Biso; };
    // Across the cut, 0.0253 fills columns 78 to 83, and its first 80 columns would give 0.0, a
    // believable U of zero. The number at column 90 is one value too many for the line and is
    // refused, while a remark after "!" is allowed.
    rows.push_back(
        {"SHELX atom line", 80, ".ins", shelx, "O1 2 0.4 0.1 0.2 11.0 0.0253",
         At("O1 2 0.4 0.1 0.2 11.0", 78, "0.0253"), At("O1 2 0.4 0.1 0.2 11.0 0.0253", 90, "0.5"),
         At("O1 2 0.4 0.1 0.2 11.0 0.0253", 90, "! U from 2025"), eight_pi2 * 0.0253,
         eight_pi2 * 0.0253, refused, [=](const std::string& p) { return Shelx(p, biso_of_o1); }});
    // The screw axis of P 1 21/c 1 (14) cut short would be another operator.
    std::vector<std::string> symm = shelx;
    symm[3] = "{}";
    symm[7] = "O1 2 0.4 0.1 0.2 11.0 0.0253";
    // Both long forms put the y and z parts past column 60, so a cut line would hold only "-X,".
    // The group number 14 comes out only when all three parts are read.
    rows.push_back({"SHELX SYMM line", 60, ".ins", symm, "SYMM -X, 1/2+Y, 1/2-Z",
                    At("SYMM -X,", 62, "1/2+Y, 1/2-Z"), At("SYMM -X,", 75, "1/2+Y, 1/2-Z"),
                    At("SYMM -X, 1/2+Y, 1/2-Z", 90, ""), 14, 14, 14, [](const std::string& p) {
                        return Shelx(p, [](const Cell_Type&, const SpaceGroup_Record& g,
                                           const Atom_List_Record&) { return g.Number; });
                    }});

    // GSAS: the step of the BANK line in centidegrees, then the data records of 80 columns.
    const auto step = [](const Diffraction_Pattern& p) { return p.step; };
    // The step 2.5 starts at column 79, so 80 columns hold "2." and would give 0.02 degrees in
    // place of 0.025. At column 90 the step would be missing altogether.
    rows.push_back({"GSAS BANK line",
                    80,
                    ".gss",
                    {"widths", "{}", Numbers(4, " 1%6.0f", 100, 10)},
                    "BANK 1 4 1 CONST 1000.0 2.5 0 0 STD",
                    At("BANK 1 4 1 CONST 1000.0", 79, "2.5"),
                    At("BANK 1 4 1 CONST 1000.0", 90, "2.5"),
                    At("BANK 1 4 1 CONST 1000.0 2.5 0 0 STD", 90, ""),
                    2.5f / 100.0f,
                    2.5f / 100.0f,
                    2.5f / 100.0f,
                    [=](const std::string& p) { return Pattern(p, "GSAS", step); }});
    // The last intensity is watched because its field lies next to the cut, where a lost or added
    // digit shows first.
    const auto last_y = [](const Diffraction_Pattern& p) { return p.y(p.npts); };
    const std::string std10 = Numbers(10, " 1%6.0f", 100, 10);
    // Ten fields of 8 columns fill the record exactly. A digit in column 81 could belong to the
    // tenth value, making 190 into 1905, or to an eleventh, so it is refused. Blanks and a
    // carriage return carry no value and pass.
    rows.push_back({"GSAS STD record",
                    80,
                    ".gss",
                    {"widths", "BANK 1 10 1 CONST 1000.0 5.0 0 0 STD", "{}"},
                    std10,
                    std10 + "5",
                    std10 + "   200",
                    std10 + "   \r",
                    190,
                    refused,
                    refused,
                    [=](const std::string& p) { return Pattern(p, "GSAS", last_y); }});
    const std::string esd5 = Numbers(5, "%8.1f%8.1f", 100, 10);
    rows.push_back({"GSAS ESD record",
                    80,
                    ".gss",
                    {"widths", "BANK 1 5 1 CONST 1000.0 5.0 0 0 ESD", "{}"},
                    esd5,
                    esd5 + "5",
                    esd5 + "  3.5",
                    esd5 + "  ",
                    140,
                    refused,
                    refused,
                    [=](const std::string& p) { return Pattern(p, "GSAS", last_y); }});
    std::string alt4;
    // Each point takes 8 + 7 + 5 = 20 columns, so four points fill the 80; the fourth has the
    // intensity 103.
    for (int k = 0; k < 4; ++k) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%8.0f%7.1f%5.1f", 32000.0 + 160.0 * k, 100.0 + k, 9.5);
        alt4 += buf;
    }
    rows.push_back({"GSAS ALT record",
                    80,
                    ".gss",
                    {"widths", "BANK 1 4 1 CONST 32000 160 0 0 ALT", "{}"},
                    alt4,
                    alt4 + "1",
                    alt4 + "  36000",
                    alt4 + "    ",
                    103,
                    refused,
                    refused,
                    [=](const std::string& p) { return Pattern(p, "GSAS", last_y); }});

    // JCAMP: the abscissa and five intensities of 11 columns, to column 65.
    const std::string jcp5 = "   10.000 " + Numbers(5, "%11.3f", 100, 50);
    // The abscissa takes 10 columns and the five intensities 55, which ends the line at column 65
    // with 300.000. A sixth intensity is more than NPOINTS and the line's layout allow, while "$$"
    // opens a JCAMP comment.
    rows.push_back({"JCAMP data line",
                    65,
                    ".jcp",
                    {"## TITLE= widths", "## FIRSTX= 10.0", "## LASTX= 10.4", "## DELTAX= 0.1",
                     "## NPOINTS= 5", "## XYDATA= X++<Y..Y>", "{}", "## END="},
                    jcp5,
                    jcp5 + "5",
                    jcp5 + "    600.000",
                    jcp5 + "   $$ 6 more",
                    300,
                    refused,
                    refused,
                    [=](const std::string& p) { return Pattern(p, "PANALYTICAL", last_y); }});
    // CSV: heading lines, once cut at 180 columns.
    rows.push_back({"CSV heading line",
                    180,
                    ".csv",
                    {"Title 1,widths", "{}", "Data angle range,10.0,10.1", "No. of points,3",
                     "[Scan points]", "Angle,Intensity", "10.00,100", "10.05,50", "10.10,70"},
                    "K-Alpha1 wavelength,1.5406",
                    At("K-Alpha1 wavelength,", 178, "1.5406"),
                    At("K-Alpha1 wavelength,", 190, "1.5406"),
                    At("K-Alpha1 wavelength,1.5406", 190, ""),
                    1.5406f,
                    1.5406f,
                    1.5406f,
                    [](const std::string& p) {
                        // In the across form 1.5406 starts at column 178, so 180 columns would
                        // give 1.5, a wavelength that looks valid. Heading lines have no fixed
                        // fields, hence the long forms are expected to be read, not refused.
                        return Pattern(p, "PANALYTICAL", [](const Diffraction_Pattern& d) {
                            return d.wavelengths(1);
                        });
                    }});
    // UDF: eight intensities of 8 columns, one between them, to column 71; ",/" may follow.
    std::string udf8;
    // The first seven values take 9 columns with their comma and the last takes 8: 7 * 9 + 8 = 71.
    // The angle range 10.0 to 10.7 by 0.1 asks for just these eight points.
    for (int k = 1; k <= 8; ++k) {
        char buf[16];
        std::snprintf(buf, sizeof buf, k < 8 ? "%8d," : "%8d", 100 * k);
        udf8 += buf;
    }
    rows.push_back({"UDF data line",
                    71,
                    ".udf",
                    {"SampleIdent,widths ,/", "DataAngleRange,  10.0000,  10.7000,/",
                     "ScanStepSize,    0.1000,/", "RawScan", "{}"},
                    udf8 + "/",
                    udf8 + "5/",
                    udf8 + ",     900/",
                    udf8 + ",/  ",
                    800,
                    refused,
                    refused,
                    [=](const std::string& p) { return Pattern(p, "PANALYTICAL", last_y); }});

    // The free format's BANK line: bank and points in columns 5 to 41, first value and step in
    // 47 to 90, and twenty intensities.
    const std::vector<std::string> free_bank = {"{}", Numbers(20, " %g", 100, 1)};
    const std::string bank_good = At("BANK 2 20", 47, "5000.0 2.5");
    // With 20 in columns 41 and 42, a field ending at 41 would give 2 points. In the beyond form
    // the first value starts at column 45, ahead of its field, and reading from 47 would make
    // 5000.0 into 00.0. Both are refused, since either would give plausible numbers.
    rows.push_back({"free BANK line, points", 41, ".dat", free_bank, bank_good,
                    At(At("BANK 2", 41, "20"), 47, "5000.0 2.5"), At("BANK 2 20", 45, "5000.0 2.5"),
                    At(bank_good, 100, "STD"), 20, refused, refused, [](const std::string& p) {
                        return Pattern(p, "DEFAULT", [](const Diffraction_Pattern& d) {
                            return static_cast<double>(d.npts);
                        });
                    }});
    // The step fills columns 89 to 91 in the across form, so a field ending at 90 would give 2 for
    // 2.5; from column 92 it lies outside the field entirely.
    rows.push_back({"free BANK line, step", 90, ".dat", free_bank, bank_good,
                    At(At("BANK 2 20", 47, "5000.0"), 89, "2.5"),
                    At(At("BANK 2 20", 47, "5000.0"), 92, "2.5"), At(bank_good, 100, "STD"), 2.5,
                    refused, refused,
                    [=](const std::string& p) { return Pattern(p, "DEFAULT", step); }});

    // X,Y,sigma: the heading's TEMP line (columns 5 to 80) and INTER line, and the data lines.
    std::vector<std::string> xy = {"XYDATA", "TITLE widths", "{}", "! one", "! two", "! three"};
    for (int k = 0; k < 12; ++k) xy.push_back(Numbers(1, "%.2f", 10.0 + 0.05 * k, 0) + " 100 10");
    // Cut at column 80, the temperature would read as 29. The unit K at column 85 follows a
    // complete value and changes nothing.
    rows.push_back({"X,Y,sigma TEMP line", 80, ".xys", xy, "TEMP 295.5", At("TEMP", 79, "295.5"),
                    At("TEMP", 85, "295.5"), At("TEMP 295.5", 85, "K"), 295.5, refused, refused,
                    [](const std::string& p) {
                        return Pattern(p, "XYSIGMA",
                                       [](const Diffraction_Pattern& d) { return d.tsample; });
                    }});
    // The first number of INTER scales the abscissa: the first point's 10.00 times 2.5 gives 25.
    // With the numbers from column 511, a cut at 512 would leave "2." and give 20.
    rows.push_back(
        {"X,Y,sigma INTER line", 512, ".xys", xy, "INTER 2.5 1.0 0 0.0",
         At("INTER", 511, "2.5 1.0 0 0.0"), At("INTER", 520, "2.5 1.0 0 0.0"),
         "INTER 2.5 1.0 0 0.0" + std::string(520, ' '), 25, 25, 25, [](const std::string& p) {
             return Pattern(p, "XYSIGMA", [](const Diffraction_Pattern& d) { return d.x(1); });
         }});
    std::vector<std::string> xy_data = xy;
    xy_data[2] = "TEMP 295.5";
    xy_data[6] = "{}";
    // From column 510, a cut at 512 would keep 150 of 150.5 and lose the sigma.
    rows.push_back(
        {"X,Y,sigma data line", 512, ".xys", xy_data, "10.00 150.5 10",
         At("10.00", 510, "150.5 10"), At("10.00", 520, "150.5 10"),
         "10.00 150.5 10" + std::string(520, ' '), 150.5, 150.5, 150.5, [](const std::string& p) {
             return Pattern(p, "XYSIGMA", [](const Diffraction_Pattern& d) { return d.y(1); });
         }});

    // NLS: the range line after the title, then ten intensities and ten deviations a block.
    const std::string nls10 = Numbers(10, "%8.0f", 100, 10);
    // From 10.0 to 14.5 by 0.5 makes ten points, as many as the intensities given. A cut at 132
    // would turn the end into 14. and the scan into nine points.
    rows.push_back({"NLS range line",
                    132,
                    ".dat",
                    {"! widths", "{}", nls10, nls10, std::string(80, ' '), std::string(80, ' ')},
                    "10.0 0.5 14.5",
                    At("10.0 0.5", 130, "14.5"),
                    At("10.0 0.5", 140, "14.5"),
                    "10.0 0.5 14.5" + std::string(140, ' '),
                    14.5,
                    14.5,
                    14.5,
                    [](const std::string& p) {
                        return Pattern(p, "NLS",
                                       [](const Diffraction_Pattern& d) { return d.xmax; });
                    }});

    // The profile-intensity file's header: points, reflections and the abscissa's unit, once
    // read from the first 80 columns; three points without contributions.
    rows.push_back({"profile-intensity header line",
                    80,
                    ".spr",
                    {"! Npoi  Neff x-unit", "{}", "! points", "! values",
                     "1 1 1 0 100.0 100.0 90.0 10.0 10.00", "2 2 1 0 110.0 110.0 95.0 10.0 10.05",
                     "3 3 1 0 120.0 120.0 99.0 10.0 10.10"},
                    "    3  125  2Theta",
                    At("    3", 79, "125  2Theta"),
                    At("    3", 85, "125  2Theta"),
                    "    3  125  2Theta" + std::string(80, ' '),
                    125,
                    125,
                    125,
                    [](const std::string& p) {
                        int limit = 0;
                        Spr_File_Record spr;
                        // These two texts name no file or line. They need only be non-empty,
                        // because every form of this row is expected to be read.
                        if (Read_Spr_Contents(p, limit, spr) != Spr_Read_Result::Read)
                            return Outcome{"header not read"};
                        // The unit stands last on the line and is the first thing a cut would
                        // lose, so it is checked along with Neff. A cut at column 80 in the across
                        // form would give 12 for 125.
                        if (spr.X_Unit != "2Theta") return Outcome{"unit " + spr.X_Unit};
                        return Outcome{"", static_cast<double>(spr.Neff)};
                    }});

    // K7R: 25 positions on line 2, whose 18-digit form passes column 512.
    const std::string k7r24 = Numbers(24, "%21.15f", 0.5, -6.0);
    const std::string k7r_last = "-143.500000000000000";
    const auto k7r_position = [](const Detector_Calibration_Record& c) {
        return c.Detector_Position(25);
    };
    // The good form itself runs to column 525. In the across form the value starts at column 510,
    // and a cut at 512 would leave -14. The number at column 530 is a 26th position and is
    // refused.
    rows.push_back({"K7R calibration line",
                    512,
                    ".cal",
                    {"K7R calibration", "{}", Numbers(25, " %g", 1.0, 0.0)},
                    k7r24 + " " + k7r_last,
                    At(k7r24, 510, "-143.5"),
                    At(k7r24 + " " + k7r_last, 530, "1.5"),
                    k7r24 + " " + k7r_last + std::string(30, ' '),
                    -143.5,
                    -143.5,
                    refused,
                    [=](const std::string& p) { return Calibration(p, "K7R", k7r_position); }});
    // P6V: six angles a line, the file's first at 512 columns and more.
    std::vector<std::string> p6v = {"P6V angles", "{}"};
    // The marked line holds the first six angles; these lines add the other 122, the last line
    // with only two, since min stops at 128 in all.
    for (int k = 6; k < 128; k += 6)
        p6v.push_back(Numbers(std::min(6, 128 - k), " %g", 0.5 * k, 0.5));
    p6v.push_back("zones");
    for (int k = 0; k < 128; k += 2) p6v.push_back("1 128 129 256");
    p6v.push_back("efficiencies");
    // For each of the 128 detectors, 21 lines of six values and one of two make 128 efficiencies.
    for (int d = 0; d < 128; ++d) {
        for (int l = 0; l < 21; ++l) p6v.push_back("1 1 1 1 1 1");
        p6v.push_back("1 1");
    }
    const std::string p6v5 = Numbers(5, " %g", 0.0, 0.5);
    // The sixth angle is 2.75 where the even series would have 2.5, so the value watched can only
    // come from the edited line. From column 510, a cut at 512 would give 2.7. A seventh number on
    // the line is refused.
    rows.push_back({"P6V calibration line", 512, ".cal", p6v, p6v5 + " 2.75", At(p6v5, 510, "2.75"),
                    At(p6v5 + " 2.75", 530, "3"), p6v5 + " 2.75" + std::string(520, ' '), 2.75,
                    2.75, refused, [](const std::string& p) {
                        return Calibration(p, "P6V", [](const Detector_Calibration_Record& c) {
                            return c.Detector_Position(6);
                        });
                    }});
    // S9: lines read after their leading blanks, once cut at 80 columns from there.
    std::vector<std::string> s9 = {"S9 angles"};
    for (int d = 1; d <= 9; ++d) s9.push_back(std::to_string(d) + " " + std::to_string(5 * d));
    s9.push_back("effic");
    s9.push_back("{}");
    // The three leading blanks shift the cut to column 83, so 0.95 starting at column 82 would be
    // left as "0." and read as zero efficiency. A fourth number is refused; trailing blanks are
    // not.
    rows.push_back({"S9 calibration line", 80, ".cal", s9, "   3 17 0.95",
                    At("   3 17", 82, "0.95"), At("   3 17 0.95", 90, "0.5"),
                    At("   3 17 0.95", 90, ""), 0.95, 0.95, refused, [](const std::string& p) {
                        // The line gives detector 3 and then cell 17, while the lookup takes the
                        // cell first.
                        return Calibration(p, "S9", [](const Detector_Calibration_Record& c) {
                            return c.Cell_Efficiency(17, 3);
                        });
                    }});
    // X52: the count between the brackets of line 1, once cut at 160 columns.
    rows.push_back({"X52 count line",
                    160,
                    ".cal",
                    {"{}", "3.5 1.5 4.5 2.5", "2.25 1.25 0.75 0.5"},
                    "X52 cells (4)",
                    At("X52 cells", 159, "(4)"),
                    At("X52 cells", 170, "(4)"),
                    At("X52 cells (4)", 170, ""),
                    4,
                    4,
                    4,
                    [](const std::string& p) {
                        // In the across form the cut at 160 falls between the 4 and its closing
                        // bracket. The count must agree with the four numbers on each of the two
                        // lines below.
                        return Calibration(p, "X52", [](const Detector_Calibration_Record& c) {
                            return c.Num_Detectors;
                        });
                    }});
    return rows;
}

TEST(RecordWidths, EveryCutIsReadWholeOrRefusedWithFileAndLine) {
    // Dots in the folder names show whether a reader takes the extension from the file name alone
    // and not from the path.
    const fs::path folder = test_support::Scratch_Path("widths") / "u.v1" / "job.d";
    fs::create_directories(folder);
    // The vector returned lives until the loop ends, so the pointers into `w` held by the forms
    // stay valid.
    for (const Width& w : Widths()) {
        SCOPED_TRACE(std::string(w.reader) + ", " + std::to_string(w.width));
        struct Form {
            const char* name;
            const std::string* line;
            double whole;
        };
        const Form forms[] = {{"good", &w.good, w.whole_good},
                              {"across the cut", &w.across, w.whole_across},
                              {"beyond it", &w.beyond, w.whole_beyond},
                              {"allowed text beyond it", &w.allowed, w.whole_good}};
        for (const Form& f : forms) {
            SCOPED_TRACE(f.name);
            if (f.line != &w.good && f.line != &w.allowed) {
                // A form that falls short of the width would pass without testing the cut, so a
                // wrong column in the table stops the whole test here. The good and allowed forms
                // may be shorter.
                ASSERT_GT(f.line->size(), w.width) << "the form does not pass the width";
            }
            const std::string name = "job" + w.extension;
            int number = 0;
            const std::string path = Write(folder / name, w, *f.line, number);
            const Outcome o = w.read(path);
            // A refusal must name both file and line. A file read without error fails here too, as
            // its empty text contains neither.
            if (std::isnan(f.whole)) {
                EXPECT_NE(o.error.find(name), std::string::npos) << o.error;
                EXPECT_NE(o.error.find("line " + std::to_string(number)), std::string::npos)
                    << o.error;
                continue;
            }
            EXPECT_EQ(o.error, "");
            // Once a reading has failed its value is only the default 0, and comparing it would
            // add a second, misleading failure.
            if (!o.error.empty()) continue;
            // The tolerance is relative above 1 and absolute below: 1.5e-4 for 150.5, 1e-6 for
            // 0.95. That admits single-precision rounding but none of the cut values.
            EXPECT_NEAR(o.value, f.whole, 1e-6 * std::max(1.0, std::fabs(f.whole)));
        }
    }
    fs::remove_all(test_support::Scratch_Path("widths"));
}

}  // namespace
