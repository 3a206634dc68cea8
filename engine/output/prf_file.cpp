/*
 * Writes a pattern as consecutive blocks of numbers, with the counts needed to take them apart in
 * the header, so the order and formats of the records are a contract with the reader. It also
 * supplies the title line and the shift values that the column layout shares. Intensities go out
 * unscaled, with decimals chosen from the largest one, and reflection positions go out as stored,
 * while the shifts stand in the header.
 */
#include "engine/output/prf_file.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/io/listing_fields.h"
#include "engine/output/zid_write_steps.h"
#include "engine/storage/data_model.h"
#include "engine/storage/instrument_resolution.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"

namespace engine {

namespace rt = quarnel::runtime;

namespace {

// The intensity blocks keep seven characters a value: the larger the intensities, the fewer
// decimals.
std::string intensity_format(float imax) {
    // The steps keep a value up to imax within seven characters: 99.9999, 999.999 and 12345.6 each
    // fill the field exactly, and from 100000 on no decimals are left.
    const int d = imax < 100.0f      ? 4
                  : imax < 1000.0f   ? 3
                  : imax < 10000.0f  ? 2
                  : imax < 100000.0f ? 1
                                     : 0;
    return "(8(F7." + std::to_string(d) + ",1X))";
}

}  // namespace

std::string PRF_Title_Line() {
    const auto& pf = Phase_Flags;
    std::string cell;
    // Without a phase there is no cell to show, and the line ends with the two blanks after the
    // title.
    if (pf.Nph >= 1) {
        const std::array<float, 6> c = zid_out::Written_Cell(1, 1);
        cell = rt::Format_Text_Whole("(A,3F10.5,3F10.4,A)", "  CELL: ", c[0], c[1], c[2], c[3],
                                     c[4], c[5],
                                     "   SPGR: " + quarnel::Padded(pf.Space_Group_Symbol(1), 20));
    }
    std::string_view title = Run_Controls.Job_Title;
    // COMM is removed only at the very start of the title, and the cut to 146 characters comes
    // after the removal.
    if (title.substr(0, 4) == "COMM") title = title.substr(std::min<std::size_t>(4, title.size()));
    return std::string(quarnel::Trimmed(title.substr(0, 146))) + "  " +
           std::string(quarnel::Trimmed(cell));
}

// Column_Writer takes its zero and second-order coefficient from elements 0 and 2, so the order
// matters beyond the header records.
std::array<float, 3> PRF_Shift_Values(int n) {
    const auto& g = Global_Params;
    if (Pattern_Block.Uni(n) == 1 || Pattern_Block.Uni(n) == 2)
        return {g.Global_Param_Values(global_slot::Zero, n) + Instrument_Resolution.Zero_i(n),
                Pattern_Block.Dtt1_Total(n), Pattern_Block.Dtt2_Total(n)};
    return {g.Global_Param_Values(global_slot::Zero, n),
            g.Global_Param_Values(global_slot::SyCos, n),
            g.Global_Param_Values(global_slot::SySin, n)};
}

namespace {

// Column n of a per-pattern array, elements 1 to count.
template <class T>
std::vector<T> column(const Run_Array<T, 2>& a, int n, int count) {
    // An unallocated array yields an empty block, and the count is cut to the first extent, so a
    // request for more elements than are stored does not read past the end.
    std::vector<T> v;
    if (!a.is_allocated()) return v;
    count = std::clamp(count, 0, a.extent(1));
    v.reserve(count);
    for (int i = 1; i <= count; ++i) v.push_back(a(i, n));
    return v;
}

}  // namespace

void Write_PRF_Blocks(int n, int nvk_total, int nref, float zero, float imax) {
    const auto& pb = Pattern_Block;
    const auto& pf = Phase_Flags;
    const int u = PRF_Unit;
    const int points = pb.NPTS(n);
    Write_Listing(u, "(A)", PRF_Title_Line());
    Write_Listing(u, "(A,F9.4)", "3111   1.0000", zero);
    Write_Listing(u, "(2F8.3,F8.5,2I8)", pb.Thmax(n), pb.Thmin(n), pb.Step(n), 8, pb.Uni(n));
    Write_Listing(u, "(I3,I7,5F10.5)", pf.Nph, points, pb.Lambda(1, n), pb.Lambda(2, n),
                  PRF_Shift_Values(n));
    const int nph = std::clamp(pf.Nph, 0, NPHT);
    // Up to eight phases fill one record, and a pattern without phases still gets one pass. The
    // number of excluded regions is not appended here but has its own record after the positions.
    for (int first = 1; first <= std::max(nph, 1); first += 8) {
        const int last = std::min(nph, first + 7);
        std::vector<std::int32_t> counts;
        for (int k = first; k <= last; ++k) counts.push_back(pb.Phase_Refl_Count(k, n));
        for (int k = first; k <= last; ++k) counts.push_back(pf.Nvk(k));
        Write_Listing(u, "(16I5)", counts);
    }
    const std::string format = intensity_format(imax);
    const auto& pa = Point_Arrays;
    Write_Listing(u, format, column(pa.Y, n, points));
    Write_Listing(u, format, column(pa.YC, n, points));
    const auto& ra = Reflection_Arrays;
    Write_Listing(u, "(8I10)", column(ra.IREFS, n, nref));
    std::vector<float> positions;
    if (ra.REFS.is_allocated())
        for (int j = 1; j <= std::min(nref, ra.REFS.extent(1)); ++j)
            positions.push_back(ra.REFS(j, refs_column::profile::Position, n));
    Write_Listing(u, "(10F8.3)", positions);
    const int nex = pb.Nex(n);
    Write_Listing(u, "(I8)", nex);
    for (int r = 1; r <= std::min(nex, IEXCL); ++r)
        Write_Listing(u, "(2F8.2)", pb.Excl_Low(r, n), pb.Excl_High(r, n));
    // The vector index of each reflection means something only beside the vectors, so both are
    // left out together and the file ends at the excluded regions.
    if (nvk_total == 0) return;
    for (int k = 1; k <= nph; ++k)
        for (int l = 1; l <= std::clamp<int>(pf.Nvk(k), 0, N_EQ); ++l)
            Write_Listing(u, "(3F10.5)", pf.Kvec_Values(k, 1, l), pf.Kvec_Values(k, 2, l),
                          pf.Kvec_Values(k, 3, l));
    Write_Listing(u, "(24I3)", column(ra.IHKL, n, nref));
}

}  // namespace engine
