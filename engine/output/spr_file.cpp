/*
 * Writes, for one pattern, what the reflections of a profile-matching phase contribute at the
 * points where such reflections lie. Write_SPR_File first maps reflections to points, with
 * selection_position giving the corrected position and excluded dropping unwanted regions. It then
 * backs up an existing file and prints a row for each chosen point with the contributions below
 * it. The checks for having something to write come before the file is touched, so a job without
 * such a phase leaves a user's file as it was. Reflections of all phases share one numbering, and
 * each one's phase is decoded from its code.
 */
#include "engine/output/spr_file.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "engine/io/listing_fields.h"
#include "engine/io/run_io.h"
#include "engine/output/point_contributions.h"
#include "engine/storage/data_model.h"
#include "engine/structure/magnetic_files.h"
#include "engine/sums/point_background.h"
#include "numerics/fixed_text.h"
#include "numerics/math_predicates.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"

namespace engine {

namespace rt = quarnel::runtime;

namespace {

constexpr std::string_view Column_Head =
    "!    N   (i)  NRef1  NRef2   yobs(i)   sigma2(i)     ycal(i)    backg(i)      ";
constexpr std::string_view Angle_Columns = "2theta     2theta1     2theta2";
constexpr std::string_view TOF_Columns = "   TOF        TOF1        TOF2";
constexpr std::string_view Contribution_Head =
    "!            jLPC_x_Omega(i)(Nref1:Nref2)   ->       Blocks of eight contributions";

// The abscissae of pattern p as a table for the bracket search.
struct Abscissae {
    // A reference, so this table must not outlive the array it reads.
    const Run_Array<float, 2>& txv;
    int p;
    // Keeps the search within the points in use, which may be fewer than the array holds.
    int count;
    int size() const { return count; }
    float operator()(int i) const { return txv(i, p); }
};

std::string file_name(int p) {
    std::string name(quarnel::Trimmed(Pattern_Block.Spr_File_Name(p)));
    const std::size_t start = name.find_first_not_of(' ');
    name = start == std::string::npos ? std::string() : name.substr(start);
    // A blank name falls back to the run's own file name.
    if (name.empty()) name = std::string(quarnel::Trimmed(Run_File_Names(0)));
    // Only the last component of a path can hold the extension.
    if (std::filesystem::path(name).filename().string().find('.') == std::string::npos)
        name += ".spr";
    return name;
}

// The position of reflection k of phase n as the selection of points places it.
float selection_position(int p, int n, int k) {
    const auto& pb = Pattern_Block;
    const auto& ra = Reflection_Arrays;
    const float zero = Global_Params.Global_Param_Values(global_slot::Zero, p);
    const float tt = ra.REFS(k, refs_column::profile::Position, p);
    if (pb.Uni(p) == 1) {
        // With this profile number the stored position is used as it is, without zero shift or
        // quadratic term.
        if (pb.Phase_Npr(n, p) == 10) return tt;
        const float d = ra.REFS(k, refs_column::profile::D_Spacing, p);
        return tt + zero + pb.Dtt2_Total(p) * d * d;
    }
    if (pb.Uni(p) == 2) return tt + zero;
    auto par = [&](int s) { return Phase_Pattern_Params.Phase_Param_Values(n, s, p); };
    auto g = [&](int s) { return Global_Params.Global_Param_Values(s, p); };
    // Converts degrees to radians for the sine and cosine corrections; the corrections themselves
    // are added in the units of the position.
    const float t = tt / 57.29578f;
    // At a position of 60 degrees the flag gives cos 60 = 0.5 instead of cos 30 = 0.866.
    const float c = pb.Job_Ilo_Flag(p) ? std::cos(t) : std::cos(t / 2.0f);
    return tt + zero + (g(global_slot::SySin) + par(phase_slot::phSySin)) * std::sin(t) +
           par(phase_slot::phZero) + (g(global_slot::SyCos) + par(phase_slot::phSyCos)) * c;
}

bool excluded(int p, float pos) {
    const auto& pb = Pattern_Block;
    for (int e = 1; e <= std::min(pb.Nex(p), IEXCL); ++e)
        if (pos >= pb.Excl_Low(e, p) && pos <= pb.Excl_High(e, p)) return true;
    return false;
}

// A user's file of the name is kept before the writer replaces it.
bool keep_existing(const std::string& name) {
    if (!rt::File_Exists(name)) return true;
    std::error_code ec;
    // An older .bak is overwritten, so only the latest file is kept. The error code form reports
    // failure without throwing.
    std::filesystem::copy_file(name, name + ".bak",
                               std::filesystem::copy_options::overwrite_existing, ec);
    // Returning false makes the writer give up, so a file that could not be copied is not
    // replaced.
    if (ec) {
        Write_Message(" => The profile contribution file is not written: " + name +
                      " cannot be kept as " + name + ".bak");
        return false;
    }
    Write_Message(" => The file " + name + " is kept as " + name + ".bak");
    return true;
}

}  // namespace

void Write_SPR_File(int p, int points) {
    const auto& pb = Pattern_Block;
    const auto& pa = Point_Arrays;
    const auto& ra = Reflection_Arrays;
    const auto& pf = Phase_Flags;
    if (!pa.TXV.is_allocated() || !ra.REFS.is_allocated()) return;
    // Held to the array's extent, so that the later loops can index any point up to this count.
    points = std::clamp(points, 0, pa.TXV.extent(1));
    int total = 0;
    for (int n = 1; n <= pf.Nph; ++n) total += pb.Phase_Refl_Count(n, p);
    total = std::min(total, ra.REFS.extent(1));
    const int uni = pb.Uni(p);

    // The ranks of the reflections of the last profile-matching phase and the points where the
    // reflections of every such phase lie, in the order they are met.
    int phase = 0;
    // One element longer than the count, so that reflection numbers from 1 index it directly; 0
    // means no rank.
    std::vector<int> rank(static_cast<std::size_t>(total) + 1, 0);
    std::vector<int> listed;
    listed.reserve(static_cast<std::size_t>(points));
    const Abscissae x{pa.TXV, p, points};
    for (int n = 1; n <= pf.Nph; ++n) {
        if (pf.Jbt(n) != 2) continue;
        // Set before the test on total, so that a phase without reflections leads to the message
        // about the range and not to the one about a missing phase.
        phase = n;
        if (total == 0) continue;
        int next = 0;
        // Ranks restart for every such phase and end up as those of the last, while the listed
        // points keep growing.
        std::fill(rank.begin(), rank.end(), 0);
        for (int r = 1; r <= total; ++r) {
            const Reflection_Code code = Decode_Reflection_Code(ra.IREFS(r, p));
            if (code.phase != n || code.wavelength != 1) continue;
            // The rank is given before the range tests, so reflections outside the range or in an
            // excluded region are still counted.
            rank[static_cast<std::size_t>(r)] = ++next;
            const float pos = selection_position(p, n, r);
            if (pos > pb.Thmax(p) || excluded(p, pos)) continue;
            int i = 0;
            if (Points_At_Constant_Step(p) && pb.Step(p) != 0.0f) {
                // The added 1.5 is one for the base of 1 and a half for rounding to the nearest
                // point. From 10 in steps of 0.02, position 10.065 gives 4.75 and so point 4, at
                // 10.06. The range is tested before the cast, as converting a value too large for
                // an int is undefined.
                const double at = (static_cast<double>(pos) - pb.Thmin(p)) / pb.Step(p) + 1.5;
                i = at >= 1.0 && at < points + 1.0 ? static_cast<int>(at) : 0;
            } else {
                i = quarnel::Find_Bracket_Index(x, points, pos);
            }
            // A position before the first point or after the last has no point of its own.
            if (i < 1 || i > points) continue;
            bool known = false;
            // The search goes back from the newest entry and stops at the first smaller point, so
            // for ascending positions few entries are looked at.
            for (auto it = listed.rbegin(); it != listed.rend() && *it >= i; ++it)
                if (*it == i) {
                    known = true;
                    break;
                }
            if (!known && static_cast<int>(listed.size()) < points) listed.push_back(i);
        }
    }
    if (phase == 0) {
        Write_Message(" => No profile contribution file for pattern " + std::to_string(p) +
                      ": the job has no profile-matching phase (Jbt = 2)");
        return;
    }
    // Rows are written for one point fewer than are listed, so two are needed to give a single
    // row.
    if (listed.size() < 2) {
        Write_Message(" => No profile contribution file for pattern " + std::to_string(p) +
                      ": no reflection of the profile-matching phase lies within the range");
        return;
    }
    if (uni == 2)
        Write_Message(" => The profile contribution file of the energy-dispersive pattern " +
                      std::to_string(p) + " holds its two header lines only");

    const std::string name = file_name(p);
    // Has to come before the open, which replaces the file.
    if (!keep_existing(name)) return;
    const int u = rt::First_Free_Unit();
    if (u < 0 ||
        rt::Open_Unit(u, name, {rt::File_Status::Replace, rt::File_Action::Write}) != rt::IO_OK) {
        Write_Message(" => The profile contribution file cannot be created: " + name);
        return;
    }
    const int npoi = static_cast<int>(listed.size()) - 1;
    const int m = Dimensions.MaxREFLX;
    // Takes the middle part of a number packed in base m: with m = 1000, 12003004 gives 12003 and
    // then 3. An m of 0 would divide by zero, so neff is then 0.
    const int neff = m > 0 ? (pa.KR(listed[static_cast<std::size_t>(npoi - 1)], p) / m) % m : 0;
    Write_Listing(u, "(a)", "! Npoi  Neff x-unit");
    Write_Listing(u, "(3i6)", npoi, neff, uni);
    if (uni == 0 || uni == 1) {
        Write_Listing(u, "(a,a)", Column_Head, uni == 0 ? Angle_Columns : TOF_Columns);
        Write_Listing(u, "(a)", Contribution_Head);
        const float scale = Phase_Pattern_Params.Phase_Param_Values(phase, phase_slot::Scale, p);
        const bool own_code_10 = pb.Phase_Npr(phase, p) == 10;
        const bool one_phase = pf.Nph == 1;
        std::vector<Reflection_Peak> peaks(static_cast<std::size_t>(total) + 1);
        // Per reflection: 0 not yet looked at, 1 contributes, -1 does not. Neighbouring points
        // share reflections, so each peak is set up once and reused.
        std::vector<signed char> state(static_cast<std::size_t>(total) + 1, 0);
        std::vector<float> contrib;
        contrib.reserve(static_cast<std::size_t>(std::max(Dimensions.MaxOVERL, 8)));
        // Not reset between points: a row without contributions repeats the last number.
        int nref1 = 0;
        for (int k = 1; k <= npoi; ++k) {
            const int i = listed[static_cast<std::size_t>(k - 1)];
            const float b = Get_Point_Background(i, p);
            const float net = std::max(0.0f, pa.Y(i, p) - b);
            const auto [first, last] = Point_Reflection_Range(i, p);
            contrib.clear();
            double sigma = 0.0;
            int first_refl = 0, last_refl = 0;
            // A first of 0 means that no reflection reaches the point. The cap at total keeps the
            // index within state and peaks.
            for (int r = first; first != 0 && r <= std::min(last, total); ++r) {
                signed char& s = state[static_cast<std::size_t>(r)];
                if (s == 0) {
                    const Reflection_Code code = Decode_Reflection_Code(ra.IREFS(r, p));
                    const bool takes = code.phase == phase && (uni == 1 || code.wavelength == 1);
                    s = takes ? 1 : -1;
                    if (takes)
                        peaks[static_cast<std::size_t>(r)] =
                            Set_Up_Reflection_Peak(p, phase, r, pb.Sent0(p), own_code_10);
                }
                if (s < 0) continue;
                const float value =
                    Reflection_Peak_Value(peaks[static_cast<std::size_t>(r)], pa.TXV(i, p), false) *
                    ra.REFS(r, refs_column::profile::Intensity_Factor, p) * ra.CORR(r, p);
                if (contrib.empty()) {
                    nref1 = rank[static_cast<std::size_t>(r)];
                    first_refl = r;
                }
                last_refl = r;
                contrib.push_back(value);
                // The scale enters only this sum; the contributions listed below the row are
                // without it.
                sigma += static_cast<double>(scale) * value * ra.FF(r, p);
            }
            const int nc = static_cast<int>(contrib.size());
            const float field5 = uni == 1 && one_phase ? net : static_cast<float>(sigma);
            const float field7 = uni == 1 && one_phase ? pa.YC(i, p) : net;
            const float pos1 =
                first_refl > 0 ? ra.REFS(first_refl, refs_column::profile::Position, p) : 0.0f;
            const float pos2 =
                last_refl > 0 ? ra.REFS(last_refl, refs_column::profile::Position, p) : 0.0f;
            // The fourth field closes the range of ranks: from 7 with three contributions it is 9,
            // and with none it is 6, an empty range.
            Write_Listing(u, "(4i6,7f12.3)", k, i, nref1, nref1 + nc - 1, field5, pa.VAR(i, p),
                          field7, b, pa.TXV(i, p), pos1, pos2);
            // Ten contributions take two lines, eight and then two; a point without any gets no
            // line.
            if (nc > 0) Write_Listing(u, "(24x,8f12.4)", contrib);
        }
    }
    rt::Close_Unit(u);
}

}  // namespace engine
