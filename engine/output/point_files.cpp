/*
 * Moves whole patterns between the point arrays and files: one routine writes background or
 * difference values, one turns Y into random counts and writes them, and one reads counts and
 * factors back from a data file. They share the arrays TXV, Y, YC and VAR, with points numbered
 * from 1, and take the number of points from the same bounded count. The last two change those
 * arrays in place, so whatever runs after them sees the new Y, VAR or YC. The writers report a
 * failed opening through the shared error flag, while the reader gives a message and returns.
 */
#include "engine/output/point_files.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "engine/io/field_integers.h"
#include "engine/io/listing_fields.h"
#include "engine/io/run_io.h"
#include "engine/output/point_contributions.h"
#include "engine/output/prf_file.h"
#include "engine/storage/data_model.h"
#include "engine/sums/point_background.h"
#include "numerics/fixed_text.h"
#include "numerics/random_discrete.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"

namespace engine {

namespace rt = quarnel::runtime;

namespace {

constexpr int Background_Unit = 12;
constexpr int Raw_Data_Unit = 4;
constexpr int Simulation_Unit = 14;
constexpr std::size_t Name_Length = 512;
constexpr std::size_t Title_Length = 150;

// Zero while one of the tested arrays is not allocated, so that the loops of the callers do not
// run at all. Otherwise NPTS is held to the room in TXV: 12000 points with room for 10000 give
// 10000.
int points_of(int p) {
    const auto& pa = Point_Arrays;
    if (!pa.TXV.is_allocated() || !pa.Y.is_allocated() || !pa.YC.is_allocated() ||
        !pa.VAR.is_allocated() || !pa.BK.is_allocated())
        return 0;
    return std::clamp(Pattern_Block.NPTS(p), 0, pa.TXV.extent(1));
}

// The flag is tested straight after the opening, before another call can change it.
void open_or_stop(int option, int p) {
    Open_Run_File(option, p, 1);
    if (Engine_Error) Show_Stop_Warning(Engine_Error_Text, 1);
}

}  // namespace

void Write_Background_File(int p) {
    const auto& pb = Pattern_Block;
    const auto& pa = Point_Arrays;
    const int ppl = pb.Ppl(p);
    // The flag is tested before the file is opened, so a pattern that wants no such output leaves
    // an existing file alone.
    if (ppl < 2 || ppl > 4) return;
    const int points = points_of(p);
    // The abscissae are written less this shift, in the header limits as well as in the rows: a
    // Thmin of 10.00 with a shift of 0.02 is written as 9.98.
    const float z = PRF_Shift_Values(p)[0];
    const std::string data = quarnel::Padded(Run_File_Names(p), Name_Length);
    const std::string code = quarnel::Padded(Run_File_Names(0), Name_Length);
    const bool constant_step = Points_At_Constant_Step(p);
    const int u = Background_Unit;

    open_or_stop(-12, p);
    std::vector<float> b(static_cast<std::size_t>(points));
    for (int i = 1; i <= points; ++i)
        b[static_cast<std::size_t>(i - 1)] = Get_Point_Background(i, p);
    // The difference takes the background and YC off separately, because YC does not contain the
    // background here: Y 120, background 30 and YC 80 leave 10.
    auto value = [&](int i) {
        const float bi = b[static_cast<std::size_t>(i - 1)];
        return ppl == 2 ? bi : pa.Y(i, p) - bi - pa.YC(i, p);
    };
    if (ppl == 4) {
        Write_Listing(u, "(a)", "XYDATA");
        Write_Listing(u, "(a,a)", "Zero-corrected difference pattern + background of:", code);
        Write_Listing(u, "(a,f14.6)", "INTER   1.0  1.0  0", pb.Step(p));
        Write_Listing(u, "(a,f12.4)", "TEMP  ", pb.Sample_Temperature(p));
        Write_Listing(u, "(a)", "2Theta/TOF/E(KeV)     Intensity         Sigma");
        Write_Listing(u, "(a)", std::string(45, '-'));
        // Taking off YC alone leaves the background in: Y 120 and YC 80 give 40 whatever the
        // background is. A negative variance counts as zero, so that the root stays a number.
        for (int i = 1; i <= points; ++i)
            Write_Listing(u, "(f17.4,2f14.2)", pa.TXV(i, p) - z, pa.Y(i, p) - pa.YC(i, p),
                          std::sqrt(std::max(0.0f, pa.VAR(i, p))));
    } else if (constant_step) {
        // Start, step and end stand in for the abscissae, which this layout leaves out. The values
        // that follow must therefore stay in point order with none skipped.
        Write_Listing(u, "(3f16.6,a,a)", pb.Thmin(p) - z, pb.Step(p), pb.Thmax(p) - z,
                      ppl == 2 ? "  Background of: " : "  Difference of: ", ppl == 2 ? data : code);
        // The values are gathered first because the format sets ten to a record: 25 points make
        // three records, the last with five.
        std::vector<int> counts(static_cast<std::size_t>(points));
        for (int i = 1; i <= points; ++i)
            counts[static_cast<std::size_t>(i - 1)] = Field_Nearest(value(i));
        if (!counts.empty()) Write_Listing(u, "(10i8)", counts);
    } else {
        if (ppl == 2)
            Write_Listing(u, "(a,a)", "!  Background of: ", data);
        else
            Write_Listing(u, "(a,a)", "!  Difference pattern for : ", code);
        for (int i = 1; i <= points; ++i) Write_Listing(u, "(2f14.4)", pa.TXV(i, p) - z, value(i));
    }
    rt::Close_Unit(u);
}

// The seed is set once, before the loop, and the draws follow in point order; with a fixed seed,
// changing the number or order of the points changes the counts. The former Y is lost, since each
// draw takes the place of its own mean.
void Write_Simulated_Pattern(int p) {
    const auto& pb = Pattern_Block;
    auto& y = Point_Arrays.Y;
    const int points = points_of(p);
    open_or_stop(14, p);
    Set_Random_Seed(Simulation_Seed);
    std::vector<int> counts(static_cast<std::size_t>(points));
    for (int i = 1; i <= points; ++i) {
        // A mean below zero (a negative background) draws no counts.
        int n = 0;
        quarnel::Poisson_Deviate(std::max(0.0f, y(i, p)), n);
        y(i, p) = static_cast<float>(n);
        counts[static_cast<std::size_t>(i - 1)] = n;
    }
    std::string_view title = Run_Controls.Job_Title;
    const bool comment = title.substr(0, 4) == "COMM";
    // A title that begins with COMM loses those four letters: "COMM Sample A" leaves " Sample A",
    // padded to 146 columns instead of 150.
    const std::string head = comment ? quarnel::Padded(title.substr(4), Title_Length - 4)
                                     : quarnel::Padded(title, Title_Length);
    Write_Listing(Simulation_Unit, "(3f16.6,2x,a)", pb.Thmin(p), pb.Step(p), pb.Thmax(p), head);
    if (!counts.empty()) Write_Listing(Simulation_Unit, "(8i10)", counts);
    rt::Close_Unit(Simulation_Unit);
}

// The file holds four lines of head, a scan line and then records of five factor-count pairs. All
// of it is read into buffers before an array is touched, which is what lets a refusal leave the
// pattern unchanged.
void Restore_Raw_Counts(int p) {
    auto& pa = Point_Arrays;
    const int points = points_of(p);
    const std::string name = std::string(quarnel::Trimmed(Run_File_Names(p))) + ".dat";
    // Each refusal passes through here, so that the unit is closed on every early way out.
    auto refuse = [&](const std::string& why) {
        rt::Close_Unit(Raw_Data_Unit);
        Write_Message(" => The raw counts were not restored from the data file " + name + ": " +
                      why);
    };
    if (rt::Open_Unit(Raw_Data_Unit, name,
                      {rt::File_Status::Old, rt::File_Action::Read, rt::File_Position::Rewind}) !=
        rt::IO_OK) {
        refuse(rt::IO_Message);
        return;
    }
    std::string line;
    for (int k = 0; k < 4; ++k)
        if (rt::Read_Line(Raw_Data_Unit, line) != rt::IO_OK) return refuse("it ends in its head");
    float start = 0.0f, step = 0.0f, end = 0.0f;
    if (rt::Read_Line(Raw_Data_Unit, line) != rt::IO_OK ||
        rt::Read_List(line, start, step, end) != 0)
        return refuse("no start, step and end of the scan on line 5");
    // A scan from 10 to 20 by 0.05 gives 201.5, cut to 201 points. The 1 counts the starting point
    // and the half rounds to the nearest, so a quotient of 199.9999 still counts as 200. A zero
    // step gives 0 and is refused.
    const double span = step != 0.0f ? (static_cast<double>(end) - start) / step + 1.5 : 0.0;
    // The comparisons are negated so that a NaN, which fails both, is refused too. The upper bound
    // keeps the conversion to int within range.
    if (!(span >= 1.0) || !(span < 1.0e9)) return refuse("the scan has no points");
    // Points beyond those of the pattern have no place to go.
    const int m = std::min(static_cast<int>(span), points);

    std::vector<float> factor, counts;
    factor.reserve(static_cast<std::size_t>(m));
    counts.reserve(static_cast<std::size_t>(m));
    // The end of the file also ends the loop without an error: a file shorter than its scan line
    // promises restores just the points it has.
    while (static_cast<int>(factor.size()) < m && rt::Read_Line(Raw_Data_Unit, line) == rt::IO_OK) {
        std::array<float, 10> v{};
        // Five pairs of 6 and 10 columns take exactly the 80 the line is padded to. The factor
        // comes first in each pair, so factors land on the even places of v and counts on the odd
        // ones.
        if (rt::Read_Formatted(quarnel::Padded(line, 80), "(5(f6.0,f10.0))", v) != rt::IO_OK)
            return refuse("an unreadable line of counts: " + std::string(quarnel::Trimmed(line)));
        for (int j = 0; j < 5 && static_cast<int>(factor.size()) < m; ++j) {
            factor.push_back(v[static_cast<std::size_t>(2 * j)]);
            counts.push_back(v[static_cast<std::size_t>(2 * j + 1)]);
        }
    }
    rt::Close_Unit(Raw_Data_Unit);
    const int read = static_cast<int>(factor.size());
    double s = 0.0;
    for (int i = 1; i <= read; ++i) {
        pa.VAR(i, p) = factor[static_cast<std::size_t>(i - 1)];
        pa.Y(i, p) = counts[static_cast<std::size_t>(i - 1)];
        s += factor[static_cast<std::size_t>(i - 1)];
    }
    // Only the points read carry a factor; the mean is theirs.
    if (read == 0 || !(s > 0.0)) return;
    // Factors 1, 1 and 2 have the mean 4/3, so a YC of 100 at each point becomes 75, 75 and 150.
    // YC is changed in place, so a second call would weight it again.
    const double mean = s / read;
    for (int i = 1; i <= read; ++i)
        pa.YC(i, p) = static_cast<float>(pa.YC(i, p) * (pa.VAR(i, p) / mean));
}

}  // namespace engine
