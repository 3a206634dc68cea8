// Observed-data files of every reader form (the formats of the instrument codes and their
// variants) with their counts left open, for the tests of patterns without a count above zero:
// each layout holds runs of "@" where its counts stand.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace reader_test {

// Builds small observed-data files in memory whose counts can be set to one chosen value.
// Count_Layouts returns a table with an entry per reader form, taking the longest text from
// Dated_Cells_Layout, and With_Counts turns an entry's layout into file text. That text belongs
// under the entry's file name and is read with its code ins. No state is shared: the functions
// build their results afresh, so calls may come in any order.
struct Count_Layout {
    const char* form;
    // Not unique in the table: code 12 has five entries, told apart by their BANK line, and code
    // 13 has four, told apart by the extension.
    int ins;
    const char* file;    // its extension chooses among the formats of code 13
    std::string layout;  // the counts at the runs of "@"
    // Equals the number of lines in layout, closing lines after the counts included: UXD has four
    // keyword lines and one of counts, so 5. A line added to a layout must be added here too.
    int last_line;       // the last line of the pattern, which a refusal names
};

// The text with every run of "@" replaced by the count, right-adjusted in the run's columns.
inline std::string With_Counts(std::string_view layout, int count) {
    std::string out;
    for (std::size_t i = 0; i < layout.size();) {
        // Everything outside a run, line ends included, is copied unchanged, so the line numbers
        // hold for any count.
        if (layout[i] != '@') {
            out += layout[i++];
            continue;
        }
        // The search gives npos when the run reaches the end of the text; the clamp to the size
        // keeps the width end - i right there.
        const std::size_t end = std::min(layout.find_first_not_of('@', i), layout.size());
        const std::string value = std::to_string(count);
        // A count of 0 in six columns becomes five blanks and the digit. The inner min keeps the
        // unsigned difference from wrapping when the count is wider than its run: 100 in two
        // columns gets no padding and pushes the rest of the line right.
        out += std::string(end - i - std::min(end - i, value.size()), ' ') + value;
        i = end;
    }
    return out;
}

// The dated layout of 400 cells: five heading lines, the starting angle and ten counts, then
// 39 lines of ten counts (the first in seven columns, the tenth field not read).
inline std::string Dated_Cells_Layout() {
    // No line end after the starting angle, because the first ten counts follow on that same sixth
    // line.
    std::string layout = "12-MAR-87 day\ntitle one\n5 1234\ntitle two\ntitle three\n  5.500";
    const std::string count(6, '@');
    // The ten fields touch, so With_Counts sees a single run of 60 columns: the count lands in the
    // last field and the nine before it stay blank.
    for (int k = 0; k < 10; ++k) layout += count;
    layout += "\n";
    for (int line = 7; line <= 45; ++line) {
        // The extra column joins the run too, giving 1 + 6 + 9 * 6 = 61 columns with the count at
        // their right end.
        layout += "@" + count;
        for (int k = 0; k < 9; ++k) layout += count;
        // Holds no "@", so this closing field stays zero whatever count is put in.
        layout += "     0\n";
    }
    return layout;
}

// One layout of every reader form.
inline std::vector<Count_Layout> Count_Layouts() {
    const std::string monitors = "heading one\nheading two\nheading three\n";
    // Ten fields of eight columns, matching the 80-column runs of the blocks entry. Its range 5.0
    // to 5.95 by 0.05 gives 20 points, hence two lines of counts and two of these.
    const std::string sigmas =
        "      20      20      20      20      20      20      20      20      20      20\n";
    // The number of points implied by a heading must agree with the fields below it: 10.0 to 10.4
    // by 0.1 is five points and five runs. Where fields touch, as in the 40 columns of code 4,
    // they form one run and only the last field receives the count.
    return {
        {"free format, range line", 0, "free.dat", "10.0 0.1 10.4\n@@ @@ @@ @@ @@\n", 2},
        {"free format, BANK line", 0, "bank.dat",
         "BANK    1    3                                  5000.0  2.5\n@@ @@\n@@\n", 3},
        {"counter pairs", 1, "pairs.dat", "10.0 0.1 10.3\n 1@@@@@@ 2@@@@@@ 1@@@@@@ 1@@@@@@\n", 2},
        {"dated cells", 2, "cells.dat", Dated_Cells_Layout(), 45},
        {"numor", 3, "numor.dat",
         "    1\n sample name       D1B 1987 title\n1 5678\n            1        2   10.000"
         "    4.000    5.000    6.000    7.000    8.000    0.100    9.000   11.000    4.200\n"
         "  10 points\n 2@@@@@@@@ 2@@@@@@@@ 2@@@@@@@@ 2@@@@@@@@ 2@@@@@@@@ 2@@@@@@@@ 2@@@@@@@@"
         " 2@@@@@@@@ 2@@@@@@@@ 2@@@@@@@@\n         7\n",
         7},
        {"intensities and sigmas", 4, "nls.dat",
         "10.0 0.1 10.4\n@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@\n    10.0    10.0    10.0    10.0"
         "    10.0\n",
         3},
        {"three headings and monitors", 5, "monitors.dat",
         monitors + "5 295.0 290.0 0 100000 50000\n10.0 0.1 10.4\n@@ @@ @@ @@ @@\n", 6},
        {"three headings, monitors and sigmas", 5, "sigmas.dat",
         monitors + "5 295.0 290.0 1 100000 50000\n10.0 0.1 10.4\n@@ @@ @@ @@ @@\n4 4 4 4 4\n", 7},
        {"summed detectors", 6, "summed.dat",
         "summed detectors\n                   0.100\n  10.000\n    2000    1000\n"
         " 2@@@@@@ 2@@@@@@ 2@@@@@@ 2@@@@@@ 2@@@@@@ 2@@@@@@ 2@@@@@@ 2@@@@@@ 2@@@@@@ 2@@@@@@\n"
         " 2   100 2   100 2   100 2   100 2   100 2   100 2   100 2   100 2   100 2   100\n"
         " 1 -1000 1     0 1     0 1     0 1     0 1     0 1     0 1     0 1     0 1     0\n",
         7},
        {"triplets", 7, "triplets.dat",
         "    3   300 triplets\n  10.00@@@@@@@@@  10.0  10.05@@@@@@@@@  10.0  10.12@@@@@@@@@  "
         "10.0\n",
         2},
        {"blocks of counts and sigmas", 8, "blocks.dat",
         "block heading\nsecond heading\n5.0 0.05 5.95\n" + std::string(80, '@') + "\n" +
             std::string(80, '@') + "\n" + sigmas + sigmas,
         7},
        {"UXD", 9, "counts.uxd", "_START=10.0\n_STEPSIZE=0.02\n_STEPCOUNT=3\n_COUNTS\n@@ @@ @@\n",
         5},
        {"X, Y, sigma", 10, "triplets.xy", "10.0 @@ 3\n10.1 @@ 3\n10.2 @@ 3\n", 3},
        {"X, Y", 10, "pairs.xy", "10.0 @@\n10.1 @@\n10.2 @@\n", 3},
        {"X, Y, sigma with the XYDATA heading", 10, "heading.xy",
         "XYDATA\nh1\nh2\nh3\nh4\nh5\n10.0 @@ 3\n10.1 @@ 3\n10.2 @@ 3\n", 9},
        {"variable counting time", 11, "time.dat",
         "variable time\nh2\nh3\nh4\n10.0 0.1 10.3\n     1@@@@@@@@@@     2@@@@@@@@@@     1"
         "@@@@@@@@@@     2@@@@@@@@@@\n",
         6},
        {"GSAS STD with counter fields", 12, "std_counters.gsa",
         "std\nBANK 1 3 1 CONST 1000.0 2.0 0 0\n 1@@@@@@ 2@@@@@@ 1@@@@@@\n", 3},
        {"GSAS STD without counter fields", 12, "std.gsa",
         "std\nBANK 1 3 1 CONST 1000.0 2.0 0 0 STD\n  @@@@@@  @@@@@@  @@@@@@\n", 3},
        {"GSAS ESD", 12, "esd.gsa",
         "esd\nBANK 1 3 1 CONST 1000.0 2.0 0 0 ESD\n@@@@@@@@     1.0@@@@@@@@     1.0@@@@@@@@     "
         "1.0\n",
         3},
        {"GSAS ALT", 12, "alt.gsa",
         "alt\nBANK 1 3 1 CONST 32000 64 0 0 ALT\n   32000@@@@@@@1.000   32064@@@@@@@1.000   "
         "32128@@@@@@@1.000\n",
         3},
        {"GSAS ALT in RALF bins", 12, "ralf.gsa",
         "ralf\nBANK 1 3 1 RALF 32000 64 0 0 ALT\n   32000@@@@@@@1.000   32064@@@@@@@1.000   "
         "32128@@@@@@@1.000\n",
         3},
        {"Xcelerator CSV", 13, "scan.csv",
         "Title 1,csv\nData angle range,10.0,10.4\nScan step size,0.2\nNo. of points,3\n[Scan "
         "points]\nAngle,Intensity\n10.0,@@\n10.2,@@\n10.4,@@\n",
         9},
        {"UDF", 13, "scan.udf",
         "SampleIdent,s "
         ",/\nDataAngleRange,10.0,10.04,/\nScanStepSize,0.02,/"
         "\nRawScan\n@@@@@@@@,@@@@@@@@,@@@@@@@@\n",
         5},
        {"JCAMP", 13, "scan.jcp",
         "## TITLE= t\n## FIRSTX= 10.0\n## LASTX= 10.04\n## DELTAX= 0.02\n## NPOINTS= 3\n## "
         "XYDATA= X++<Y..Y>\n   10.000 @@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@\n## END=\n",
         8},
        {"XRDML", 13, "scan.xrdml",
         "<?xml version=\"1.0\"?>\n<xrdMeasurements>\n<positions axis=\"2Theta\" unit=\"deg\">\n"
         "<startPosition>10.0</startPosition>\n<endPosition>10.4</endPosition>\n</positions>\n"
         "<intensities unit=\"counts\">@@ @@ @@</intensities>\n</xrdMeasurements>\n",
         8},
        {"multi-bank time of flight", 14, "banks.dat",
         "ISIS banks\nBANK 1 3\n1000.0 @@ 0.5\n1010.0 @@ 0.5\n1020.0 @@ 0.5\n", 5},
    };
}

}  // namespace reader_test
