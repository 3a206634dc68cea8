/*
 * Turns the lines of a text list into entries of Reflection_Arrays for one phase of one pattern.
 * The pattern's range sets the limits and the user's smallest d may narrow them. The file is then
 * opened, its header consumed, and each record checked, parsed, tested against the limits and
 * placed once per wavelength. Intensities are scaled into an entry only after its peak is set up,
 * because the scaling needs factors from that set-up. Entries are numbered on from the counts of
 * the earlier phases, so phases have to be handled in ascending order.
 */
#include "engine/data/reflections_file.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "crystal/reflection_records.h"
#include "engine/data/reflections_peak.h"
#include "engine/data/reflections_sort.h"
#include "engine/io/listing_fields.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "numerics/fixed_text.h"
#include "numerics/math_core.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/widened_records.h"
#include "patterns/pattern_numbers.h"

namespace engine {

namespace {

namespace rt = quarnel::runtime;
namespace pn = quarnel::pattern_numbers;
using quarnel::Vec3;

constexpr int Listing = 7;
constexpr int File_Unit = 15;
constexpr float Pi = 3.14159265f;

// smax bounds sin(theta)/lambda, which equals 1/(2d): a d of 1.0 gives 0.5. Pmin and Pmax bound
// the peak position in the units of the pattern's axis.
struct Read_Limits {
    float smax = 0.0f, Pmin = 0.0f, Pmax = 0.0f;
    bool limited = false;  // the kinds of data without a window have no limits
};

// The volume of the job's current cell.
float current_volume() {
    const auto& c = Run_Controls.Work_Cell;
    const float ca = quarnel::Cos_Deg(c(4)), cb = quarnel::Cos_Deg(c(5)),
                cg = quarnel::Cos_Deg(c(6));
    // Three right angles give q = 1 and a volume of a*b*c. Angles that make q negative give a
    // volume of 0 instead of the root of a negative number.
    const float q = 1.0f - ca * ca - cb * cb - cg * cg + 2.0f * ca * cb * cg;
    return c(1) * c(2) * c(3) * std::sqrt(std::max(q, 0.0f));
}

// The mean step is the whole span over its npts - 1 intervals: points at 10.0, 10.1 and 10.2 give
// 0.1. Fewer than two points have no interval and give 0.
float density_base(int n) {
    const auto& pb = Pattern_Block;
    const int npts = std::clamp(pb.NPTS(n), 0, Dimensions.MaxPOINT);
    if (npts < 2) return 0.0f;
    const float step = (Point_Arrays.TXV(npts, n) - Point_Arrays.TXV(1, n)) / (npts - 1);
    const float V = current_volume();
    const float lambda1 = pb.Lambda(1, n);
    switch (pb.Uni(n)) {
        case 0:
            return V * 0.8772982f * step / (lambda1 * lambda1 * lambda1);
        case 1:
            return V * 4.0f * Pi * step / pb.Dtt1_Total(n);
        case 2:
            return V * 4.0f * Pi * step / pb.Dtt1_Total(n);
        default:
            return 0.0f;
    }
}

// For kinds 2, 3 and 4 the user's smallest d is not applied here, so report_user_limit has to
// follow before the limits are used.
Read_Limits read_limits(int n, int p) {
    const auto& pb = Pattern_Block;
    const auto& pp = Phase_Pattern_Params.Phase_Param_Values;
    const float dmin_user = pb.Dlim(p, n);
    const float thmin = pb.Thmin(n), thmax = pb.Thmax(n);
    const float lambda1 = pb.Lambda(1, n), lambda2 = pb.Lambda(2, n);
    Read_Limits lim;
    lim.limited = true;
    switch (pb.Uni(n)) {
        case 0: {
            const float t = quarnel::Tan_Deg(thmax / 2.0f);
            // The window is stretched past thmax by Wdt widths, as a peak centred outside the
            // range can still reach into it. fabs keeps the root real when the sum is negative,
            // and the stretch ends at 10 degrees.
            const float ext =
                std::min(10.0f, pb.Wdt(n) * std::sqrt(std::fabs(pp(p, phase_slot::U, n) * t * t +
                                                                pp(p, phase_slot::V, n) * t +
                                                                pp(p, phase_slot::W, n))));
            // Half the stretched angle in radians, held at 89.5 degrees. With thmax 120 and ext 2,
            // theta is 61 degrees and Pmax 122.
            const float theta = std::min((thmax + ext) / 2.0f * Pi / 180.0f, 1.5620697f);
            lim.smax = std::sin(theta) / lambda1;
            lim.Pmax = 2.0f * theta * 180.0f / Pi;
            lim.Pmin = thmin;
            // Bragg's law turns a smallest d into a largest sin(theta)/lambda of 0.5 / d: 1.25
            // gives 0.4. A d up to 0.001 counts as no limit.
            if (dmin_user > 0.001f && 0.5f / dmin_user <= lim.smax) lim.smax = 0.5f / dmin_user;
            // A shorter second wavelength reaches a larger sin(theta)/lambda at the same angle;
            // without the ratio, reflections seen only with lambda2 would be dropped before their
            // position is worked out.
            if (lambda2 > 0.0f && lambda2 < lambda1) lim.smax *= lambda1 / lambda2;
            break;
        }
        case 1: {
            const float dtt1 = pb.Dtt1_Total(n);
            float d0 = thmin / dtt1;
            // The margin lets in peaks centred just before the range. A thmin of 5000 with dtt1
            // 10000 gives d0 = 0.5, which takes the 0.08 step to 0.42; smax is then about 1.19 and
            // Pmin 4200.
            d0 -= d0 < 0.5f ? 0.05f : d0 < 0.6f ? 0.08f : d0 < 0.7f ? 0.1f : 0.15f;
            d0 = std::max(d0, 0.1f);
            if (dmin_user > 0.001f) d0 = std::max(d0, dmin_user);
            lim.smax = 0.5f / d0;
            lim.Pmin = d0 * dtt1;
            lim.Pmax = thmax;
            break;
        }
        case 2:
            // Here d is Dtt1_Total over the energy, so the highest energy gives the smallest d and
            // the largest smax.
            lim.smax = 0.5f / (pb.Dtt1_Total(n) / thmax);
            lim.Pmin = thmin;
            lim.Pmax = thmax;
            break;
        case 3:
            lim.smax = thmax / (4.0f * Pi);
            lim.Pmin = thmin;
            lim.Pmax = thmax;
            break;
        case 4:
            // The position is taken as 1/d, twice sin(theta)/lambda: a thmax of 1.2 gives smax
            // 0.6.
            lim.smax = thmax * 0.5f;
            lim.Pmin = thmin;
            lim.Pmax = thmax;
            break;
        default:
            lim.limited = false;
            break;
    }
    return lim;
}

// Changes the limits in place, so it has to run between read_limits and the record loop. Each new
// bound is a min or max with the old one, which means the user's d can only shrink the window.
void report_user_limit(int n, int p, Read_Limits& lim) {
    const auto& pb = Pattern_Block;
    const float dmin = pb.Dlim(p, n);
    if (!(dmin > 0.001f)) return;
    Write_Listing(Listing, "(a,f14.6,a)", " => Reading of reflections limited by user to d > ",
                  dmin, " Angtroms");
    switch (pb.Uni(n)) {
        case 0:
            lim.Pmax =
                std::min(lim.Pmax, 2.0f * quarnel::Arcsin_Deg(pb.Lambda(1, n) * 0.5f / dmin));
            Write_Listing(Listing, "(a,f14.6,a)",
                          "                                2Theta(max) = ", lim.Pmax, " degrees ");
            break;
        case 1:
            lim.Pmin = std::max(lim.Pmin, dmin * pb.Dtt1_Total(n));
            Write_Listing(Listing, "(a,f14.6,a)",
                          "                                T.O.F.(min) = ", lim.Pmin,
                          " micro-seconds ");
            break;
        case 2:
            lim.Pmax = std::min(lim.Pmax, pb.Dtt1_Total(n) / dmin);
            Write_Listing(Listing, "(a,f14.6,a)",
                          "                                Energy(max) = ", lim.Pmax, " KeV ");
            break;
        case 3:
        // These two kinds are limited through smax alone; their position window stays as it was.
        case 4:
            lim.smax = std::min(lim.smax, 0.5f / dmin);
            break;
        default:
            break;
    }
}

// The reflection file, its name for the messages and the number of its last line read.
struct Reflection_File {
    std::string name;
    int line_number = 0;

    // The next line; a file that ends here stops the run when `required`.
    bool next(std::string& line, bool required) {
        const int status = rt::Read_Line(File_Unit, line);
        if (status == rt::IO_OK) {
            ++line_number;
            // A file with CR LF line ends can leave the CR on the line, where it would stick to
            // the last word.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            return true;
        }
        // The line that could not be read was not counted, hence the + 1. Without `required`,
        // false is the normal end of the list and ends the record loop.
        if (required) {
            rt::Close_Unit(File_Unit);
            Show_Stop_Warning(" => The reflection file " + name + " ends in its header (line " +
                                  std::to_string(line_number + 1) + ")",
                              1);
        }
        return false;
    }
    void bad_record(std::string_view what) {
        rt::Close_Unit(File_Unit);
        Show_Stop_Warning(" => " + std::string(what) + " at line " + std::to_string(line_number) +
                              " of the reflection file " + name,
                          1);
    }
    // A word of the line last read that is no number read whole, where the line has one.
    void refuse(const pn::Refused_Word& refused, std::string_view line) {
        rt::Close_Unit(File_Unit);
        Show_Stop_Warning(
            " " + pn::Refusal_Text(refused, pn::Place_In_File(line_number, name), line), 1);
    }
    // The numbers `kinds` ('i', 'f') of a line that must hold them: every word of them read
    // whole.
    void check(std::string_view line, std::string_view kinds) {
        // The second test runs only when the first has found nothing. `kinds` has to follow the
        // order of the variables in the Read_List call that comes after.
        pn::Refused_Word refused = pn::Record_Word_Refused(line, static_cast<int>(kinds.size()),
                                                           pn::Record_Words::Numbers);
        if (!refused) refused = pn::List_Word_Refused(line, kinds, true);
        if (refused) refuse(refused, line);
    }
};

void open_file(int n, int p, Reflection_File& file) {
    const std::string given(quarnel::Trimmed(Pattern_Block.Phase_Hkl_File(p, n)));
    if (!given.empty()) {
        rt::Close_Unit(File_Unit);
        rt::Open_Options how;
        how.status = rt::File_Status::Old;
        how.action = rt::File_Action::Read;
        if (rt::Open_Unit(File_Unit, given, how) != rt::IO_OK) {
            Show_Stop_Warning(" => Error opening the file " + given, 1);
        }
        rt::Write_Line(Listing, " => Reflections file name: " + given);
        file.name = given;
        return;
    }
    // No file is named for the phase, so the run's own one is opened and its name is asked of the
    // unit for later messages.
    Open_Run_File(6, n, p);
    if (Engine_Error) Show_Stop_Warning(Engine_Error_Text, 1);
    file.name = rt::Unit_File_Name(File_Unit);
}

void too_many(int n, int max_reflections, const Reflection_File& file) {
    rt::Write_Line(Listing, " " + std::to_string(max_reflections) + "  Too many reflections");
    Write_Message_Num(" Too many reflections", max_reflections, 0.0f, 1);
    Write_Message_Num(" For pattern number: ", n, 0.0f, 1);
    Write_Message(" => Reflection file " + file.name + ", line " +
                  std::to_string(file.line_number));
    rt::Close_Unit(File_Unit);
    Show_Stop_Warning(" Too many reflections ", 1);
}

// The header: the title, the line that may carry the atomic weight ATZ, and the propagation
// vectors of a phase that has them.
void read_header(int p, int irf, Reflection_File& file) {
    auto& pf = Phase_Flags;
    std::string line, kept;
    file.next(line, true);  // the title
    file.next(kept, true);
    // One line opening with '!' may stand before the line searched for ATZ; a second one would be
    // taken as that line itself.
    if (!kept.empty() && kept[0] == '!') file.next(kept, true);
    if (const auto at = kept.find("ATZ:"); at != std::string::npos) {
        // A text after the marker leaves ATZ as it is; a damaged number stops the run.
        const std::string_view value = std::string_view(kept).substr(at + 4);
        if (const pn::Refused_Word refused = pn::List_Word_Refused(value, "f"))
            file.refuse(refused, kept);
        float atz = 0.0f;
        if (rt::Read_List(value, atz) == rt::IO_OK) pf.ATZ(p) = atz;
    }
    const int jbt = std::abs(pf.Jbt(p));
    const bool magnetic_list = irf == 1 && (jbt == 1 || jbt == 10);
    const int nvk = pf.Nvk(p);
    // These lines exist only for a phase with vectors; reading them for another phase would
    // swallow its first records.
    if (nvk != 0) {
        file.next(line, true);
        std::int32_t count = -1;
        if (!pn::Field_Int(line, 32, 3, count)) file.refuse(pn::Last_Refused, line);
        if (count != nvk) {
            Write_Message(" => Reflection file " + file.name + ", line " +
                          std::to_string(file.line_number));
            Write_Message(" => Header: " + kept);
            rt::Close_Unit(File_Unit);
            Show_Stop_Warning(" Wrong number of k-vectors!! ", 1);
        }
        // The magnetic list has one extra line before its vectors and, with or without vectors,
        // one more at the end of the header. Their text is not used.
        if (magnetic_list) file.next(line, true);
        for (int j = 1; j <= std::min(nvk, N_EQ); ++j) {
            file.next(line, true);
            int label = 0;
            float k[3] = {};
            file.check(line, "ifff");
            if (rt::Read_List(line, label, k[0], k[1], k[2]) != rt::IO_OK) {
                file.bad_record("Unreadable propagation vector");
            }
            for (int c = 0; c < 3; ++c) {
                // The file's vector is only compared; satellites go on using the phase's own
                // values. A component off by 1.0e-4 or more gives a warning, and the break keeps
                // it to one per vector.
                if (std::fabs(k[c] - pf.Kvec_Values(p, c + 1, j)) >= 1.0e-4f) {
                    Write_Message_Num(" Warning! difference between read and supplied K-vectors:",
                                      label, 0.0f, 1);
                    break;
                }
            }
        }
    }
    if (magnetic_list) file.next(line, true);
}

}  // namespace

void Read_Reflection_File(int n, int max_reflections, int p) {
    auto& pb = Pattern_Block;
    auto& pf = Phase_Flags;
    auto& r = Reflection_Arrays;
    max_reflections = std::min(max_reflections, Dimensions.MaxREFLX);

    int before = 0;
    // With 120 and 80 reflections in phases 1 and 2, phase 3 starts at entry 201.
    for (int q = 1; q < p; ++q) before += pb.Phase_Refl_Count(q, n);
    const float D0 = density_base(n);
    Read_Limits lim = read_limits(n, p);
    report_user_limit(n, p, lim);
    rt::Write_Line(Listing, "");
    rt::Write_Line(Listing, " => Given Laue symmetry " +
                                quarnel::Padded(pf.Phase_SpaceGroup(p).Laue_Class, 5) +
                                " Indices are read from file");

    Reflection_File file;
    open_file(n, p, file);
    // Irf -2 and -3 read the records of 2 and 3.
    const int irf = std::abs(pb.Irf(p, n));
    read_header(p, irf, file);

    const int nvk = std::clamp(pf.Nvk(p), 0, N_EQ);
    const int jbt = pf.Jbt(p);
    // A second pass with an absent or equal lambda2 would only repeat the first one's entries.
    const int waves = (std::fabs(pb.Lambda(2, n)) < 0.001f ||
                       std::fabs(pb.Lambda(2, n) - pb.Lambda(1, n)) < 1.0e-6f)
                          ? 1
                          : 2;
    const Peak_Setup ps = Gather_Peak_Setup(n, p, D0, false);
    const quarnel::Cell_Type& cell = pf.Phase_Cell(p);
    int running = before;
    std::string line;
    while (file.next(line, false)) {
        if (quarnel::Trimmed(line).empty()) continue;
        // A negative value that filled its field stands against the digits before it.
        line = quarnel::Signs_Parted(line);
        int h = 0, k = 0, l = 0, ivk = 0, m = 0;
        float X = 0.0f, A = 0.0f, B = 0.0f;
        int status;
        // The record's fields by Irf, Nvk and Sol: indices, the vector's index, the
        // multiplicity, then the values.
        std::string kinds = nvk ? "iiiii" : "iiii";
        if (irf == 3)
            kinds += "ff";
        else if (irf == 2 || pf.Sol(p) == 1)
            kinds += "f";
        file.check(line, kinds);
        if (irf == 3) {
            status = nvk ? rt::Read_List(line, h, k, l, ivk, m, A, B)
                         : rt::Read_List(line, h, k, l, m, A, B);
        } else if (irf == 2 || pf.Sol(p) == 1) {
            status =
                nvk ? rt::Read_List(line, h, k, l, ivk, m, X) : rt::Read_List(line, h, k, l, m, X);
        } else {
            status = nvk ? rt::Read_List(line, h, k, l, ivk, m) : rt::Read_List(line, h, k, l, m);
        }
        if (status != rt::IO_OK) file.bad_record("Unreadable reflection record");
        // The packed code holds each index in one byte, and only the phase's vectors exist.
        if (std::min({h, k, l}) < -128 || std::max({h, k, l}) > 127) {
            file.bad_record("Indices outside -128..127");
        }
        if (ivk < 0 || ivk > nvk) file.bad_record("No such propagation vector");
        Vec3 v{{float(h), float(k), float(l)}};
        if (ivk != 0) {
            for (int c = 1; c <= 3; ++c) v(c) += pf.Kvec_Values(p, c, ivk);
        }
        const float s = quarnel::Calc_Sinthl_Real(v, cell);
        // This test comes before the one for capacity, so records beyond the range never cause the
        // stop for too many reflections.
        if (lim.limited && s > lim.smax) continue;
        // Room for two wavelengths is asked for at once: with a capacity of 100, 98 entries still
        // allow 99 and 100, while 99 entries stop the run.
        if (running > max_reflections - 2) too_many(n, max_reflections, file);
        Listed_Reflection refl;
        refl.r = v;
        refl.h = h, refl.k = k, refl.l = l, refl.ivk = ivk, refl.m = m;
        refl.s = s;
        for (int j = 1; j <= waves; ++j) {
            Peak_Position pos;
            // Entry running + 1 is taken only once the position has passed both tests, so a
            // rejected wavelength leaves no gap, and one of two wavelengths can be kept without
            // the other.
            if (!Reflection_Peak_Position(ps, refl, j, running + 1, pos)) continue;
            if (lim.limited && (pos.P < lim.Pmin || pos.P > lim.Pmax)) continue;
            const int e = ++running;
            // These phases have the record's value squared, 12 becoming 144, and none of the
            // branches after the set-up replaces it.
            const bool squared = jbt == -3 || (jbt == -2 && irf == 2);
            if (squared) r.FF(e, n) = X * X;
            const Peak_Setup_Result set = Setup_Reflection_Peak(ps, refl, j, pos, e);
            const float w = pb.Lambda_Weights(j, n);
            auto divided = [](float num, float den) { return den != 0.0f ? num / den : 0.0f; };
            if (jbt == 3 && irf == 2) {
                // The file's intensities hold the factor of the positions they were measured at.
                r.FF(e, n) = divided(X * w, m * set.LP * r.CORR(e, n));
                r.Intensity_Weight(e, n) = 0.0f;
            } else if (jbt == 2 && irf == 2) {
                // This case also divides by ps.scale: X = 1200, w = 1, m = 6, LP = 20, CORR = 1
                // and a scale of 0.01 give 1000, where the branch above gives 10.
                r.FF(e, n) = divided(X * w, m * set.LP * ps.scale * r.CORR(e, n));
            } else if (std::abs(jbt) == 2 && irf == 1) {
                r.FF(e, n) = Estimate_Profile_Intensity(ps, e, j, pos.P, set.density, set.LP);
            } else if (std::abs(jbt) != 2 && std::abs(jbt) != 3 && irf == 2) {
                r.REFS(e, refs_column::profile::Intensity_Factor, n) = X * set.LP;
                r.Intensity_Weight(e, n) = X;
            }
            if (irf == 3) {
                r.ASFA(e, n) = A;
                r.BSFA(e, n) = B;
            }
            if (irf == 1 && pf.Sol(p) == 1) r.FHASEN(e, n) = X;
        }
    }
    rt::Close_Unit(File_Unit);

    // The count is stored before the sort, which is handed no count of its own. A file without
    // usable records gives 0.
    const int count = running - before;
    pb.Phase_Refl_Count(p, n) = count;
    rt::Write_Line(Listing, "");
    Write_Listing(Listing, "(a,i5,a,i3,a,i3)", " => The Number of Reflections read for phase ", p,
                  " and pattern# ", n, " is: ", count);
    Sort_Reflections(n, max_reflections, p);
}

}  // namespace engine
