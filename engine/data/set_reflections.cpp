/*
 * Reads raw Laue or monochromatic intensity lists into the shared reflection arrays and matches
 * every main observation of a set pattern to a symmetry-unique reflection of its phase.
 * Observations fill the slots of a pattern from Dimensions.MaxREFLX downwards, so loops over them
 * run from a high first slot to a low last one. Read_Laue_Raw_Intensities must be called for the
 * phases in ascending order, since each call starts below the observations of the phases before
 * it. Setup_Set_Reflections comes afterwards: it generates the unique tables and then has
 * Assign_Set_Observations link slots to rows. The tables, corrections, read flags and assignments
 * live in one state object, which Reset_Laue_Sets empties.
 */
#include "engine/data/set_reflections.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <numbers>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "crystal/reflection_absences.h"
#include "crystal/reflection_equivalence.h"
#include "crystal/reflection_generation.h"
#include "crystal/reflection_records.h"
#include "engine/data/integrated_file.h"
#include "engine/io/listing_fields.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "numerics/fixed_text.h"
#include "numerics/math_predicates.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "patterns/pattern_numbers.h"

namespace engine {

namespace rt = quarnel::runtime;
namespace pn = quarnel::pattern_numbers;

namespace {

constexpr int Set_Unit = 15;
constexpr int Listing = 7;
constexpr int Histogram_Bins = 100;

// What the functions of this namespace keep between calls. The arrays by phase and by pattern have
// one element more than needed, so that the numbers from 1 upwards index them directly.
struct Set_State {
    std::array<Set_Unique_Table, NPHT + 1> unique;
    Set_Correction_Table corrections;
    // Per pattern: whether its set files have been read, and the assigned row of every slot.
    std::array<bool, NPATT + 1> read{};
    // Indexed by pattern, then by slot. A value is a row number counted from 1, and 0 means no
    // row. A vector stays empty until Assign_Set_Observations has run for its pattern.
    std::array<std::vector<int>, NPATT + 1> assigned;
};

// Builds the state on the heap at the first call; every later call returns the same object.
Set_State& state() {
    static const std::unique_ptr<Set_State> s = std::make_unique<Set_State>();
    return *s;
}

void List(std::string_view text) {
    rt::Write_Line(Listing, text);
}

template <class... Args>
void List_F(std::string_view format, const Args&... items) {
    Write_Listing(Listing, format, items...);
}

// Sums the observation counts of all phases in the pattern. In a multiphase pattern the first
// phase read carries the whole count and the later ones add 0, so the sum holds in both cases.
int total_observations(int pat) {
    int all = 0;
    for (int q = 1; q <= Phase_Flags.Nph; ++q) all += Int_Data(q, pat).Nref_Int;
    return all;
}

}  // namespace

// A phase number out of range is clamped, not refused: below 0 it gives the spare table 0, above
// NPHT the table of phase NPHT.
Set_Unique_Table& Set_Unique(int phase) {
    return state().unique[static_cast<std::size_t>(std::clamp(phase, 0, NPHT))];
}

Set_Correction_Table& Set_Corrections() {
    return state().corrections;
}

// Gives 0 alike for an unassigned slot, a slot or pattern out of range, and a pattern not assigned
// yet, so a caller must test for 0 before it indexes Rows with the result minus 1.
int Set_Assigned_Row(int slot, int pat) {
    if (pat < 1 || pat > NPATT) return 0;
    const auto& a = state().assigned[static_cast<std::size_t>(pat)];
    return slot >= 1 && slot < static_cast<int>(a.size()) ? a[static_cast<std::size_t>(slot)] : 0;
}

// The code column decides when it covers the slot. It can hold 0, for an observation whose phase
// number in the file named no phase, and such a slot then belongs to none.
int Set_Observation_Phase(int slot, int pat) {
    const auto& c = Reflection_Arrays.Code_ph;
    if (c.is_allocated() && slot >= 1 && slot <= c.extent(1) && pat >= 1 && pat <= c.extent(2))
        return c(slot, pat);
    // Without the code column, the phase whose block holds the slot.
    for (int q = 1; q <= Phase_Flags.Nph; ++q) {
        // The first slot of a block is its highest number, hence the test from first down to last.
        int first = 0, last = 0;
        if (Integrated_Phase_Slots(pat, q, first, last) && slot <= first && slot >= last) return q;
    }
    return 0;
}

// Gives the slots of all phases together, highest first: with MaxREFLX 1000 and 3 observations,
// first is 1000 and last is 998. The result is false when the pattern has no observations.
bool Set_Pattern_Slots(int pat, int& first, int& last) {
    const int n = total_observations(pat);
    first = Dimensions.MaxREFLX;
    last = std::max(first - n + 1, 1);
    return n > 0 && first >= 1;
}

// Clearing the read flags is what lets the next job read its files: with a flag still set,
// Read_Laue_Raw_Intensities would take the pattern as read and open nothing.
void Reset_Laue_Sets() {
    Set_State& s = state();
    for (auto& u : s.unique) u = Set_Unique_Table{};
    s.corrections = Set_Correction_Table{};
    s.read.fill(false);
    for (auto& a : s.assigned) a.clear();
}

// ---------------------------------------------------------------------------------------------
// Reader

void Read_Laue_Raw_Intensities(int pattern, int phase) {
    // The first call for a pattern reads all its set files into one block of slots, and the flag
    // in the state makes later calls skip the files. A later phase therefore gets no slots of its
    // own; in a multiphase pattern its observations are told apart by Code_ph.
    auto& ra = Reflection_Arrays;
    auto& pb = Pattern_Block;
    const auto& pf = Phase_Flags;
    const int p = pattern, f = phase;
    const int max = Dimensions.MaxREFLX;
    Integrated_Phase_Data& d = Int_Data(f, p);
    Set_State& st = state();
    const int sets = std::min(pb.Num_Sets(p), Max_Intensity_Sets);
    const bool read_now = !st.read[static_cast<std::size_t>(p)] && sets >= 1;
    // A later phase of the pattern reads nothing; the statistics of its multiphase
    // observations were made when the sets were read.
    if (read_now || !pb.Multiphase_Flag(p)) {
        // The reset of the record would lose Sxtal_Chi2, so it is carried over.
        const float keep_chi2 = d.Sxtal_Chi2;
        d = Integrated_Phase_Data{};
        d.Sxtal_Chi2 = keep_chi2;
    }
    d.Nref_Int = 0;
    d.Itypdata = 0;

    // m0 counts the observations of the lower phases. The numbering m goes on from it, so that new
    // observations land below the slots already filled.
    int m0 = 0, o = 0;
    for (int q = 1; q < f; ++q) {
        m0 += Int_Data(q, p).Nref_Int;
        o += pb.Phase_Refl_Count(q, p);
    }
    int m = m0;
    const int nvk = pf.Nvk(f);
    const bool vectors = nvk != 0;
    const bool multiphase = pb.Multiphase_Flag(p);
    const float dlim = pb.Dlim(f, p);
    const quarnel::SpaceGroup_Record& spg = pf.Phase_SpaceGroup(f);
    List("");
    List(" => Reading Laue (or monochromatic) raw intensity data:");
    List("");
    if (dlim > 0.001f)
        List_F("(a,f7.4,a)", " => Only reflections with d > dmin: ", dlim,
               " Angstroms are considered");

    // The observations of a multiphase set go to the statistics of their own phase.
    const auto stats_of = [&](int code) -> Integrated_Phase_Data& {
        // A code of 0, or one outside 1 to Nph, falls back on the record of the phase being read.
        return code >= 1 && code <= pf.Nph && code != f ? Int_Data(code, p) : d;
    };
    // Sums of the squared sigmas by phase, turned into mean variances after the last file.
    std::vector<float> variance(static_cast<std::size_t>(NPHT) + 1, 0.0f);
    // In a multiphase set each line has a tenth real, the number of the phase it belongs to.
    const int nreal = multiphase ? 10 : 9;
    const bool window = pb.Lambda_max(p) > pb.Lambda_min(p);
    for (int s = 1; read_now && s <= sets; ++s) {
        const std::string name(quarnel::Trimmed(pb.Intensity_File_Names(s, p)));
        const rt::Open_Options old_read{rt::File_Status::Old, rt::File_Action::Read,
                                        rt::File_Position::Rewind};
        if (rt::Open_Unit(Set_Unit, name, old_read) != rt::IO_OK)
            Stop_At_File_Line(name, 0, " " + rt::IO_Message);
        std::string line;
        int line_no = 0;
        if (rt::Read_Line(Set_Unit, line) != rt::IO_OK) {
            rt::Close_Unit(Set_Unit);
            Stop_At_File_Line(name, 1, " The Laue intensity file is empty ");
        }
        ++line_no;
        Write_Message(" => Reading Laue intensities from file " + name);
        while (rt::Read_Line(Set_Unit, line) == rt::IO_OK) {
            ++line_no;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            const std::string_view t = quarnel::Trimmed(line);
            if (t.empty()) continue;
            // Only a mark in the first column makes a note. The test looks at the line as read,
            // not at the trimmed text, so an indented mark goes on to the number checks.
            if (line[0] == '!' || line[0] == '#') continue;
            // The zeros matter: a line from which nothing can be read leaves the indices at 0 0 0,
            // which is also the end mark, and the test on text below has to tell the two apart.
            int h = 0, k = 0, l = 0, iv = 0;
            std::array<float, 10> r{};
            std::span<float> reals(r.data(), static_cast<std::size_t>(nreal));
            // A line of text ends the set; one of numbers with a damaged one stops the run.
            const std::string kinds = std::string(vectors ? "iiii" : "iii") +
                                      std::string(static_cast<std::size_t>(nreal), 'f');
            // The words are checked against the full record, for example 3 integers and 9 reals
            // make 12 words, or 4 and 10 make 14 with propagation vectors and several phases. This
            // comes before the list read so that a damaged number is refused by its place in the
            // file.
            pn::Refused_Word refused =
                pn::Record_Word_Refused(t, static_cast<int>(kinds.size()), pn::Record_Words::Data);
            if (!refused) refused = pn::List_Word_Refused(t, kinds);
            if (refused) {
                rt::Close_Unit(Set_Unit);
                Stop_At_File_Line(
                    name, line_no,
                    " " + pn::Refusal_Text(refused, pn::Place_In_File(line_no, name), t));
            }
            const int ios =
                vectors ? rt::Read_List(t, h, k, l, iv, reals) : rt::Read_List(t, h, k, l, reals);
            // Indices 0 0 0 end the set; a line of text reads none and is unreadable.
            const bool text = !pn::Taken_For_Number(t.substr(0, t.find_first_of(" \t,")));
            // With propagation vectors the fourth integer must be 0 too: 0 0 0 1 is an
            // observation, and only 0 0 0 0 ends the set.
            if (!text && h == 0 && k == 0 && l == 0 && (!vectors || iv == 0)) break;
            if (ios != rt::IO_OK) {
                // The set ends at a line that does not read; say where, the next set follows.
                const std::string where = rt::Format_Text("(a,a,a,i0)", " => Reading of ", name,
                                                          " ends at the unreadable line ", line_no);
                List(where);
                Write_Message(where);
                break;
            }
            // A vector number outside 0 to Nvk becomes 0, so the observation counts as a main
            // reflection from here on.
            if (vectors && (iv < 0 || iv > nvk)) iv = 0;
            // r[3] is the d-spacing. The test stands before the count, so a reflection below the
            // limit takes no slot.
            if (r[3] < dlim) continue;
            ++m;
            if (m + o > max) {
                List_F("(a,i8)", " -> Too many reflections!!! More than :", max);
                Write_Message_Num(" Too many reflections, more than :", max, 0.0f, 1);
                rt::Close_Unit(Set_Unit);
                Stop_At_File_Line(name, line_no, " Too many reflections ");
            }
            // With max 5000 the first observation goes to slot 5000 and the second to 4999.
            const int i = std::max(max - m + 1, 1);
            ra.IREFS(i, p) = Pack_Integrated_Code(h, k, l, f);
            ra.FOBS(i, p) = r[0];
            // A sigma that is missing, zero or negative is replaced by 2, which keeps the division
            // by sig in the weighted sums finite.
            const float sig = r[1] < 1.0e-8f ? 2.0f : r[1];
            ra.SIGM(i, p) = sig;
            ra.IHKL(i, p) = iv;
            int code_ph = f;
            if (multiphase) {
                // The phase number is read as a real and truncated. A number that names no phase
                // is stored as 0, and Assign_Set_Observations then passes the slot over for every
                // phase.
                const int c = static_cast<int>(r[9]);
                code_ph = c >= 1 && c <= pf.Nph ? c : 0;
            }
            if (ra.Code_ph.is_allocated()) ra.Code_ph(i, p) = static_cast<std::int8_t>(code_ph);
            ra.extraSXinfo(i, p).clear();
            // The code kept in ICOD is the set number for a usable observation, its negative for
            // one the space group forbids but a magnetic phase may show, and 0 for an excluded
            // one. An excluded observation keeps its slot and still counts in Nref_Int.
            int code = s;
            const quarnel::IVec3 ih{{h, k, l}};
            const int jbt = pf.Jbt(f);
            if ((jbt == 0 || jbt == 4 || jbt == 10) && quarnel::Is_Reflection_Absent(ih, spg)) {
                if (pf.Mag_Symbol_Flag(f) != 0 || pf.MagMat(f) != 0) {
                    code = -s;
                } else {
                    List_F("(a,3i4,a,f12.2,a,f12.2,a,i2,a)", " -> Reflection: (", h, k, l,
                           ") with intensity:", r[0], "(", r[1], ")  of set ", s,
                           " is forbidden (excluded)");
                    code = 0;
                }
            }
            // A pattern without a spectrum model has no window (both ends 0): its wavelengths
            // are kept as they are.
            if (window && (r[6] < pb.Lambda_min(p) || r[6] > pb.Lambda_max(p))) {
                // This overrides the negative code of a magnetic reflection as well.
                code = 0;
                List_F("(a,3i4,a,f12.2,a,f12.2,a,i2,a)", " -> Reflection: (", h, k, l,
                       ") with intensity:", r[0], "(", r[1], ")  of set ", s, " is excluded");
                List_F("(a,f8.5)",
                       "    because it is outside then considered wavelength range. Observed "
                       "Lambda =",
                       r[6]);
            }
            ra.ICOD(i, p) = code;
            // IWW may have fewer slots than the reflection arrays, so its extent is tested before
            // the set number is stored.
            if (i <= Point_Arrays.IWW.extent(1)) Point_Arrays.IWW(i, p) = s;
            // From Bragg's law sin(theta)/lambda is 1/(2d): d = 2 gives 0.25. A d of 0 or less
            // gives 0 and not a division by zero.
            ra.REFS(i, refs_column::set::Sin_Theta_Lambda, p) = r[3] > 0.0f ? 0.5f / r[3] : 0.0f;
            ra.HALFG(i, p) = r[2];
            ra.HALFL(i, p) = r[3];
            ra.ALFI(i, p) = r[4];
            ra.BETI(i, p) = r[5];
            ra.REFS(i, refs_column::set::Wavelength, p) = r[6];
            ra.SL_I(i, p) = r[7];
            ra.DL_I(i, p) = r[8];
            // The inverse of sin(theta) squared, again from Bragg's law, is 4(d/lambda)^2: d = 2
            // and lambda = 1 give 16, which matches sin(theta) = 0.25.
            ra.REFS(i, refs_column::set::Inv_Sin2_Theta, p) =
                r[6] > 0.0f ? 4.0f * (r[3] / r[6]) * (r[3] / r[6]) : 0.0f;
            // Only observations of at least Rmub sigmas that are not excluded enter the
            // statistics. The loop over the square roots further down repeats this condition, so
            // both sets of sums cover the same observations; change them together.
            if (r[0] >= pb.Rmub(f, p) * sig && code != 0) {
                Integrated_Phase_Data& e = stats_of(code_ph);
                // The squared ratio of intensity to sigma: 100 with sigma 5 adds 400.
                const float w = (r[0] / sig) * (r[0] / sig);
                e.SumF2 += r[0];
                e.SumF2w += w;
                ++e.Nobs_Int;
                variance[static_cast<std::size_t>(&e == &d ? f : code_ph)] += sig * sig;
                if (iv == 0) {
                    ++e.Nobs_Main;
                    e.SumF2_Main += r[0];
                    e.SumF2w_Main += w;
                } else {
                    ++e.Nobs_Sat;
                    e.SumF2_Sat += r[0];
                    e.SumF2w_Sat += w;
                }
            }
        }
        rt::Close_Unit(Set_Unit);
    }
    // The difference is 0 for a call that read nothing, since m has then stayed at m0.
    d.Nref_Int = m - m0;
    if (read_now) {
        if (m < 1) {
            Write_Message(
                " No reflection read: Probably the format given in the INT file is wrong");
            for (int s = 1; s <= sets; ++s)
                Write_Message(" => Laue intensity file: " +
                              std::string(quarnel::Trimmed(pb.Intensity_File_Names(s, p))));
            Show_Stop_Warning(" Zero reflections!! ", 1);
            throw Run_Stop(" Zero reflections!! ");
        }
        // Set only after at least one observation was found; the stop above leaves the pattern
        // marked as unread.
        st.read[static_cast<std::size_t>(p)] = true;
    }
    pb.Phase_Refl_Count(f, p) = d.Nref_Int;
    pb.iPow(f, p) = 0;

    // The square roots of the observed intensities, per phase of the observation.
    int first = 0, last = 0;
    if (d.Nref_Int > 0 && Integrated_Phase_Slots(p, f, first, last)) {
        for (int i = first; i >= last; --i) {
            const int c = multiphase ? Set_Observation_Phase(i, p) : f;
            Integrated_Phase_Data& e = stats_of(c);
            const float F = ra.FOBS(i, p);
            if (!(ra.ICOD(i, p) != 0 && F >= pb.Rmub(f, p) * ra.SIGM(i, p))) continue;
            // With a negative Rmub a negative intensity can pass the condition above, and the
            // floor of 0 keeps its root from being NaN.
            const float r = std::sqrt(std::max(F, 0.0f));
            e.SumF += r;
            (ra.IHKL(i, p) == 0 ? e.SumF_Main : e.SumF_Sat) += r;
        }
    }
    for (int q = 1; q <= pf.Nph; ++q) {
        Integrated_Phase_Data& e = Int_Data(q, p);
        // The means belong to the call that read the files. In a multiphase pattern that call
        // closes the records of all phases, because their sums were filled together; a second pass
        // would divide SumF2w again.
        if (!read_now || (q != f && !multiphase)) continue;
        if (e.Nobs_Int <= 0) continue;
        e.Mean_Variance = variance[static_cast<std::size_t>(q)] / static_cast<float>(e.Nobs_Int);
        if (pb.Iwg(p) == 1 && e.Mean_Variance > 0.0f) {
            e.SumF2w /= e.Mean_Variance;
            if (vectors) {
                e.SumF2w_Main /= e.Mean_Variance;
                e.SumF2w_Sat /= e.Mean_Variance;
            }
        }
    }
    pb.Int_Obs_Count(f, p) = d.Nobs_Int;
    Write_Integrated_Statistics(p, f);
}

// ---------------------------------------------------------------------------------------------
// Unique reflections and assignment

void Setup_Set_Reflections() {
    // The sets must have been read before, because the assignment at the end takes its slots from
    // their counts. Clearing the tables also drops the measured marks of an earlier setup.
    const auto& pb = Pattern_Block;
    const auto& pf = Phase_Flags;
    const auto& rc = Run_Controls;
    Set_State& st = state();
    for (auto& u : st.unique) u = Set_Unique_Table{};
    // The largest cell volume and the smallest multiplicity are taken together, so that one
    // estimate serves every phase, including the one with the most reflections.
    float V = 0.0f;
    int M = 1 << 30;
    for (int q = 1; q <= pf.Nph; ++q) {
        V = std::max(V, pf.Phase_Cell(q).Volume);
        M = std::min(M, static_cast<int>(pf.Phase_SpaceGroup(q).Multiplicity));
    }
    if (M < 2) M = 1;
    // A phase gets a table only if it contributes to a pattern with Uni 10. One range, from the
    // lowest Thmin to the highest Thmax of those patterns, serves all of them, since a phase has
    // one table for all its patterns.
    std::array<bool, NPHT + 1> flagged{};
    float smin = 50.0f, smax = 0.0f;
    for (int q = 1; q <= pf.Nph; ++q)
        for (int p = 1; p <= NPATT; ++p)
            if (pb.Phase_Contribution(q, p) != 0 && pb.Uni(p) == 10) {
                flagged[static_cast<std::size_t>(q)] = true;
                smin = std::min(smin, pb.Thmin(p));
                smax = std::max(smax, pb.Thmax(p));
            }
    // Every phase keeps all of its reflections in the range: the capacity is what the
    // generation finds, not an estimate that may fall short.
    const int estimate = std::max(quarnel::Estimate_Reflection_Count(smax, V, smin, M), 16);
    (void)rc;
    for (int q = 1; q <= pf.Nph; ++q) {
        if (!flagged[static_cast<std::size_t>(q)]) continue;
        quarnel::Reflection_List_Record list;
        // Starts as a generous request, 1064 for the smallest estimate of 16, and is used after
        // the call as the number of reflections in the list.
        int n = std::max(estimate, 1) * 4 + 1000;
        quarnel::Gen_Reflection_List_Alloc(pf.Phase_Cell(q), pf.Phase_SpaceGroup(q), true, smin,
                                           smax, "s", n, list);
        Set_Unique_Table& u = st.unique[static_cast<std::size_t>(q)];
        u.Count = n;
        u.Rows.assign(static_cast<std::size_t>(n), Set_Unique_Row{});
        // The list counts from 1 and the rows from 0. The order of the list is kept, as the
        // bracket search in Assign_Set_Observations runs over the s values in row order.
        for (int r = 1; r <= n; ++r) {
            const auto& rec = list.Reflections(r);
            Set_Unique_Row& row = u.Rows[static_cast<std::size_t>(r - 1)];
            row.h = rec.Hkl(1);
            row.k = rec.Hkl(2);
            row.l = rec.Hkl(3);
            row.s = rec.Sinthl;
        }
    }
    for (int p = 1; p <= Dimensions.Number_of_Patterns; ++p) Assign_Set_Observations(p);
}

// For each main observation it takes the rows whose s lies near the observed one and keeps the
// first that is equivalent by symmetry. The unique tables must exist already; a phase with an
// empty table is passed over and its slots stay at 0.
void Assign_Set_Observations(int p) {
    const auto& pb = Pattern_Block;
    const auto& pf = Phase_Flags;
    auto& ra = Reflection_Arrays;
    Set_State& st = state();
    const float lmin = pb.Lambda_min(p), lmax = pb.Lambda_max(p);
    // The 100 bin starts span 99 steps: a window from 0.8 to 2.78 gives steps of 0.02.
    const float step = (lmax - lmin) / static_cast<float>(Histogram_Bins - 1);
    quarnel::Array<float, 1> grid(Histogram_Bins);
    for (int b = 1; b <= Histogram_Bins; ++b) grid(b) = lmin + static_cast<float>(b - 1) * step;
    // The last bin starts at the end of the window itself, whatever the rounding of the steps.
    grid(Histogram_Bins) = lmax;
    std::array<int, Histogram_Bins + 1> counts{};

    // The lists hold an entry for every observation of the largest set pattern.
    const int all = total_observations(p);
    Set_Correction_Table& c = st.corrections;
    // The list grows and never shrinks, so c.Count and not the size of Entries tells how many are
    // in use. All patterns share it, and each call puts every factor back to 1.
    if (static_cast<int>(c.Entries.size()) < all) c.Entries.resize(static_cast<std::size_t>(all));
    for (auto& e : c.Entries) {
        e.Flux = e.Efficiency = e.Extinction = e.Absorption = 1.0f;
        e.h = e.k = e.l = 0;
    }
    c.Count = pb.Uni(p) == 10 ? all : 0;

    auto& assigned = st.assigned[static_cast<std::size_t>(p)];
    // Every slot starts at 0, so satellites, slots of skipped phases and patterns without Uni 10
    // read as unassigned.
    assigned.assign(static_cast<std::size_t>(Dimensions.MaxREFLX) + 1, 0);
    int A = 0, U = 0;
    int first = 0, last = 0;
    const bool any = pb.Uni(p) == 10 && Set_Pattern_Slots(p, first, last);
    for (int q = 1; any && q <= pf.Nph; ++q) {
        Set_Unique_Table& u = st.unique[static_cast<std::size_t>(q)];
        if (u.Count <= 0) continue;
        if (std::abs(pb.Irf(q, p)) != 4 && Run_Controls.Cry != 4) continue;
        quarnel::Array<float, 1> s_column(u.Count);
        for (int r = 1; r <= u.Count; ++r) s_column(r) = u.Rows[static_cast<std::size_t>(r - 1)].s;
        const float D = pb.Delta_SinT_Lamb(p);
        for (int j = first; j >= last; --j) {
            if (Set_Observation_Phase(j, p) != q) continue;
            // The unique tables hold no satellites, so one is neither matched nor counted as
            // unassigned, and its wavelength stays out of the histogram.
            if (ra.IHKL(j, p) != 0) {
                if (j <= Point_Arrays.KR.extent(1)) Point_Arrays.KR(j, p) = 0;
                continue;
            }
            int h = 0, k = 0, l = 0;
            Unpack_Integrated_Code(ra.IREFS(j, p), h, k, l);
            const float s = ra.REFS(j, refs_column::set::Sin_Theta_Lambda, p),
                        lambda = ra.REFS(j, refs_column::set::Wavelength, p);
            const int b = quarnel::Find_Bracket_Index(grid, Histogram_Bins, lambda);
            if (b >= 1) ++counts[static_cast<std::size_t>(b)];
            // The bracket search narrows the costly symmetry test to a few rows: s = 0.250 with D
            // = 0.002 compares those from about 0.248 to 0.252. The limits keep r within the table
            // when the interval passes either end.
            const int r1 = std::max(1, quarnel::Find_Bracket_Index(s_column, u.Count, s - D));
            const int r2 = std::min(u.Count, quarnel::Find_Bracket_Index(s_column, u.Count, s + D));
            const quarnel::IVec3 ih{{h, k, l}};
            int found = 0;
            for (int r = r1; r <= r2; ++r) {
                const Set_Unique_Row& row = u.Rows[static_cast<std::size_t>(r - 1)];
                if (quarnel::Are_Equivalent_Reflections(ih, quarnel::IVec3{{row.h, row.k, row.l}},
                                                        pf.Phase_SpaceGroup(q), true)) {
                    found = r;
                    break;
                }
            }
            assigned[static_cast<std::size_t>(j)] = found;
            // KR repeats the row number for readers of that array, as far as it has slots.
            if (j <= Point_Arrays.KR.extent(1)) Point_Arrays.KR(j, p) = found;
            if (found != 0) {
                Set_Unique_Row& row = u.Rows[static_cast<std::size_t>(found - 1)];
                // The mark sits in the phase's table, which the patterns share, so a reflection
                // seen in an earlier pattern also counts as measured here.
                row.measured = true;
                ++A;
            } else {
                ++U;
            }
        }
        int unmeasured = 0;
        for (const auto& row : u.Rows) unmeasured += row.measured ? 0 : 1;
        rt::Write_Formatted(rt::Console_Output_Unit, "(a,i5)", " => Unasigned    reflections: ", U);
        rt::Write_Formatted(rt::Console_Output_Unit, "(a,i5)", " => Asigned      reflections: ", A);
        rt::Write_Formatted(rt::Console_Output_Unit, "(a,i5)",
                            " => Non measured reflections: ", unmeasured);
        rt::Write_Formatted(rt::Console_Output_Unit, "(a,f8.3)", " => Non measured reflections% ",
                            static_cast<float>(unmeasured) * 100.0f / static_cast<float>(u.Count));
    }
    // The assignments are stored by now, so a failure to open the file loses the histogram and
    // nothing else. The name is the same for every pattern, and each call replaces the file.
    const int unit = rt::First_Free_Unit();
    if (unit < 0 || rt::Open_Unit(unit, "exp_wavelength_histogram.dat",
                                  {rt::File_Status::Replace, rt::File_Action::Write}) != rt::IO_OK)
        return;
    // The window of wavelengths is the user's, whatever its size: written whole, and parted from
    // the next where it fills its field, so that a reader of blank-parted numbers takes it back.
    rt::Write_Formatted_Whole(unit, "(3f12.5,a)", lmin, step, lmax,
                              "  !  Histogram of observed wavelengths");
    // Element 0 of counts is a spare and is left out; the 100 bins then fill ten lines of ten
    // numbers.
    std::vector<int> row(counts.begin() + 1, counts.end());
    rt::Write_Formatted(unit, "(10i8)", row);
    rt::Close_Unit(unit);
}

}  // namespace engine
