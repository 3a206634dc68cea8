/*
 * Writes one pattern as an IGOR text file: blocks of numbers that define waves, then lines
 * starting with "X" that IGOR runs as commands to draw them. The commands refer to the waves by
 * name, so the data blocks come first and the names in both halves must agree. The vertical layout
 * (tick rows, excluded bands, lowered difference curve) is worked out before any output, because
 * both halves use it. The unit is PRF_Unit, which has to be open at the call; it is closed at the
 * end.
 */
#include "engine/output/igor_waves.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/io/listing_fields.h"
#include "engine/io/run_io.h"
#include "engine/output/prf_file.h"
#include "engine/storage/data_model.h"
#include "engine/structure/magnetic_files.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"

namespace engine {

namespace rt = quarnel::runtime;

namespace {

// The wave of phase k's ticks: "Phase" and the phase number (phases from 10 on with their two
// digits, so that every phase has a wave of its own).
std::string phase_label(int k) {
    return "Phase" + std::to_string(k);
}

// The phase names of the legend box, each cut to 30 characters, joined by IGOR's "\r".
std::string joined_phase_names(int nph) {
    // The separator is a backslash and an "r" as two characters, which IGOR itself turns into a
    // new line. The whole text is cut to 240 characters: seven names of 30 with six separators
    // take 222 and fit, while an eighth would be cut short.
    std::string names;
    for (int k = 1; k <= nph; ++k) {
        if (k > 1) names += "\\r";
        names += quarnel::Trimmed(Phase_Flags.Phase_Name(k)).substr(0, 30);
    }
    return names.substr(0, 240);
}

// Truncation toward zero, in 64 bits: the levels of counts beyond the 32-bit integers are
// those of the counts, where a level held within them placed the marks beside the pattern.
std::int64_t whole(float x) {
    // The bound of 9.0e18 lies below the 64-bit limit of about 9.22e18, so the cast stays defined;
    // NaN gives 0. Truncation turns -3.7 into -3.
    return std::isnan(x) ? 0 : static_cast<std::int64_t>(std::clamp(x, -9.0e18f, 9.0e18f));
}

// Vertical layout below the zero line in whole counts: the height of one tick row, the gap between
// rows and the shift of the difference curve.
struct Plot_Levels {
    std::int64_t unit = 0;     // u
    std::int64_t quarter = 0;  // q
    std::int64_t diff_offset = 0;
};

// Only points between Thmin and Thmax set the scale. With a maximum of 3000, two phases and a
// largest difference of 150, the unit is 100, the gap 25 and the difference offset -(150 + 2 *
// 125) = -400. The curve then peaks at -250, one gap below the last tick row, which ends at -225.
// Without a fit the observed data are not read, and the caller does not use the offset.
Plot_Levels levels_of(int n, int npts, int nph, bool fitted) {
    const auto& pa = Point_Arrays;
    const float low = Pattern_Block.Thmin(n), high = Pattern_Block.Thmax(n);
    float pmax = 0.0f, dmax = -99999.0f;
    for (int i = 1; i <= npts; ++i) {
        const float x = pa.TXV(i, n);
        if (x < low || x > high) continue;
        if (fitted) {
            pmax = std::max(pmax, pa.Y(i, n));
            dmax = std::max(dmax, pa.Y(i, n) - pa.YC(i, n));
        }
        pmax = std::max(pmax, pa.YC(i, n));
    }
    Plot_Levels l;
    l.unit = whole(pmax / 30.0f);
    l.quarter = l.unit / 4;
    const float top = dmax + static_cast<float>(nph * (l.unit + l.quarter));
    l.diff_offset = -whole(top);
    return l;
}

}  // namespace

// Serves fits and pure calculations. The choice decides the columns of the data wave, the display
// commands and the text box, and these must stay in step.
void Write_Igor_Waves(int n, int nref, int nph, int npts) {
    const auto& pb = Pattern_Block;
    const auto& pa = Point_Arrays;
    const auto& ra = Reflection_Arrays;
    const int u = PRF_Unit;
    npts = std::clamp(npts, 0, pa.TXV.is_allocated() ? pa.TXV.extent(1) : 0);
    nref = std::clamp(nref, 0, ra.REFS.is_allocated() ? ra.REFS.extent(1) : 0);
    nph = std::clamp(nph, 0, NPHT);
    const int job = pb.Job(n);
    const bool fitted = std::abs(job) <= 1;
    const std::string_view abscissa = job < 0 ? "TOF" : "TwoTheta";

    std::string date, time;
    Get_Date_Time(date, time);
    // Padding to fixed lengths keeps each substr below within its string even when a shorter text
    // comes back; a start beyond the end would throw.
    date.resize(8, ' ');
    time.resize(10, ' ');
    const std::string D = date.substr(6, 2) + "/" + date.substr(4, 2) + "/" + date.substr(0, 4);
    const std::string T = time.substr(0, 2) + ":" + time.substr(2, 2) + ":" + time.substr(4, 4);

    const Plot_Levels lv = levels_of(n, npts, nph, fitted);
    const std::int64_t tick_level = -lv.unit;
    // Bottom of the last tick row, so an excluded band covers the rows of all phases: two phases
    // with unit 100 and gap 25 give -225.
    const std::int64_t excluded_level = -(nph * lv.unit + (nph - 1) * lv.quarter);

    rt::Write_Line(u, "IGOR");
    // The number of names here has to equal the number of columns in the data lines below, four
    // for a fit and two otherwise.
    rt::Write_Line(u, fitted ? "WAVES     " + std::string(abscissa) + ",       Iobs,   Icalc,  Diff"
                             : "WAVES     " + std::string(abscissa) + ",       Icalc");
    rt::Write_Line(u, "BEGIN");
    for (int i = 1; i <= npts; ++i) {
        if (fitted)
            Write_Listing(u, "(F12.3,3F12.2)", pa.TXV(i, n), pa.Y(i, n), pa.YC(i, n),
                          pa.Y(i, n) - pa.YC(i, n));
        else
            Write_Listing(u, "(F12.3,F12.2)", pa.TXV(i, n), pa.YC(i, n));
    }
    rt::Write_Line(u, "END");

    // One slot more than there are phases, so the phase number is the index and slot 0 stays
    // empty.
    std::vector<std::vector<float>> ticks(nph + 1);
    const float zero = Global_Params.Global_Param_Values(global_slot::Zero, n);
    for (int j = 1; j <= nref; ++j) {
        const int p = Decode_Reflection_Code(ra.IREFS(j, n)).phase;
        // Reflections whose decoded phase is outside 1 to nph are left out, which also keeps the
        // index within the vector.
        if (p >= 1 && p <= nph)
            ticks[p].push_back(ra.REFS(j, refs_column::profile::Position, n) + zero);
    }
    // A phase without reflections still gets its empty wave, because the commands below append a
    // tick wave for each phase.
    for (int k = 1; k <= nph; ++k) {
        rt::Write_Line(u, "WAVES     " + phase_label(k) + ", tik" + std::to_string(k));
        rt::Write_Line(u, "BEGIN");
        for (const float x : ticks[k]) Write_Listing(u, "(F12.3,1X,I10)", x, tick_level);
        rt::Write_Line(u, "END");
    }
    const int nex = std::clamp(pb.Nex(n), 0, IEXCL);
    for (int r = 1; r <= nex; ++r) {
        const std::string rn = std::to_string(r);
        rt::Write_Line(u, "WAVES Excrg" + rn + ", excl" + rn);
        rt::Write_Line(u, "BEGIN");
        // The two end points of the band are held within the plotted range, so a region reaching
        // beyond Thmin or Thmax is cut there.
        Write_Listing(u, "(F12.2,1X,I10)", std::max(pb.Thmin(n), pb.Excl_Low(r, n)),
                      excluded_level);
        Write_Listing(u, "(F12.2,1X,I10)", std::min(pb.Thmax(n), pb.Excl_High(r, n)),
                      excluded_level);
        rt::Write_Line(u, "END");
    }

    rt::Write_Line(u, "X Silent 1");
    rt::Write_Line(u, "X DefaultFont Times");
    if (fitted) {
        rt::Write_Line(u, "X Display Iobs, Icalc, Diff vs " + std::string(abscissa));
        rt::Write_Line(u, "X Modify mode(Iobs)=2, rgb(Iobs)=(0,0,0), rgb(Diff)=(3800,44400,4000)");
        Write_Listing(u, "(A,F8.2,A,F8.2)", "X SetAxis bottom ", pb.Thmin(n), ", ", pb.Thmax(n));
        rt::Write_Line(u, "X Modify lsize(Iobs)=2");
        Write_Listing(u, "(A,I7,A)", "X Modify offset(Diff)={0,", lv.diff_offset, "}");
    } else {
        rt::Write_Line(u, "X Display Icalc vs " + std::string(abscissa));
    }
    rt::Write_Line(u, "X Modify wbRGB=(48483,64909,65535), gbRGB=(64612,65535,49415)");
    rt::Write_Line(u, "X Modify mirror(left)=2, mirror(bottom)=2");
    rt::Write_Line(u, "X Modify gfSize=12");
    for (int r = 1; r <= nex; ++r) {
        const std::string rn = std::to_string(r);
        rt::Write_Line(u, "X Append excl" + rn + " vs Excrg" + rn);
        rt::Write_Line(u, "X Modify mode(excl" + rn + ")=7, hbFill(excl" + rn + ")=4");
        rt::Write_Line(u, "X Modify rgb(excl" + rn + ")=(6421,62320,64794)");
    }
    for (int k = 1; k <= nph; ++k) {
        const std::string kn = std::to_string(k);
        rt::Write_Line(u, "X Append tik" + kn + " vs " + phase_label(k));
        rt::Write_Line(u, "X Modify mode(tik" + kn + ")=1");
    }
    // The tick waves all hold the same level, and the rows are separated only by these offsets.
    // Phase 1 needs none; with unit 100 and gap 25, phase 3 moves by -250.
    for (int k = 2; k <= nph; ++k)
        Write_Listing(u, "(A,I6,A)", "X Modify offset(tik" + std::to_string(k) + ")={0,",
                      -(k - 1) * (lv.unit + lv.quarter), "}");

    const std::string code(quarnel::Trimmed(Run_File_Names(0)));
    const std::string names = joined_phase_names(nph);
    const std::string box = "X TextBox /F=2/S=3/A=RT \"";
    // Three forms of the text box: a fit shows its Chi2, a calculation with Dum not 0 is marked as
    // randomized, and any other calculation shows just file, date and phases.
    if (fitted) {
        Write_Listing(u, "(A,F7.2,A)",
                      box + "Files: " + code + "\\rDate of fit: \\Z09 " + D + "/ " + T +
                          "\\Z12\\r" + names + "\\rChi2 = ",
                      pb.Pattern_Chi2(n), "\"");
    } else if (Run_Controls.Dum != 0) {
        rt::Write_Line(u, box + "File:" + code + "\\rPattern calculation: \\Z09 " + D + "/ " + T +
                              "\\Z12\\rRandomized with Poisson noise\\r" + names + "\"");
    } else {
        rt::Write_Line(u, box + "File:" + code + "   \\rPattern calculation: \\Z09 " + D + "/ " +
                              T + "\\Z12\\r" + names + "\"");
    }
    rt::Write_Line(u, "X Label left \"\\Z14Intensity\"");
    rt::Write_Line(u, job < 0 ? "X Label bottom \"\\Z14 TOF(in micro-seconds)\""
                              : "X Label bottom \"\\Z142-Theta (in degrees)\"");
    rt::Write_Line(u, "X TileWindows/O=1/C");
    rt::Write_Line(u, "X ShowInfo");
    std::string_view title = Run_Controls.Job_Title;
    if (title.substr(0, 4) == "COMM") title.remove_prefix(4);
    rt::Write_Line(u, "X | Title of data set: " + std::string(quarnel::Trimmed(title)));
    rt::Write_Line(u, "X | Date of run: " + D + " / " + T);
    rt::Write_Line(u, "X Beep");
    rt::Write_Line(u, "X Beep");
    rt::Close_Unit(u);
}

}  // namespace engine
