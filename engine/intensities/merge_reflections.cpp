/*
 * Averages reflections that belong together and reports how well they agree. Merge_Reflections
 * reads a Fourier file, has Merge_Entries group its entries by space-group symmetry, and rewrites
 * the file with the averages; Write_Merged_Intensities takes one phase's reflections from the
 * reflection arrays, groups them by equal calculated intensity and writes an .int file. Both paths
 * sort by s and then run merge_groups, which scans only neighbours in s and so depends on that
 * sort. Both list on the same unit, opened before the grouping and closed at the end, so two
 * merges must not overlap.
 */
#include "engine/intensities/merge_reflections.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "crystal/cell_files.h"
#include "crystal/reflection_equivalence.h"
#include "engine/data/integrated_file.h"
#include "engine/intensities/integrated_intensities.h"
#include "engine/io/listing_fields.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/widened_records.h"
#include "symmetry/symmetry_report.h"

namespace engine {

namespace rt = quarnel::runtime;

namespace {

constexpr int Listing_Unit = 201;

// Ini and Fin are positions, counted from 1, in the list sorted by s. Entries of other groups may
// lie between them, so a loop over the range must also check the label. W is the sum of the
// members' weights.
struct Group {
    int Ini = 0, Fin = 0, NEqv = 0;
    double W = 0, mean = 0, sigma = 0;
};

// A zero sigma would give an unbounded weight: such an entry counts with a sigma of 1e-6.
double weight(float sigma) {
    const double s = std::max(double(std::abs(sigma)), 1.0e-6);
    return 1.0 / (s * s);
}

// The grouping, averaging and statistics shared by both merges, over the entries sorted by s;
// `equivalent`(p, q) tests two positions, `entry_line` and `group_line` write the detailed
// treatment. Fills the summary but its unique list; returns the groups.
template <class Equivalent, class Entry_Line, class Group_Line>
std::vector<Group> merge_groups(const std::vector<Merge_Entry>& e, std::vector<int>& label,
                                Merge_Summary& out, Equivalent equivalent, Entry_Line entry_line,
                                Group_Line group_line) {
    const int N = static_cast<int>(e.size());
    out.N = N;
    // label[p] is 0 while entry p is ungrouped and otherwise the position of its group's leader,
    // which carries its own position; element 0 is unused so that positions count from 1.
    label.assign(static_cast<std::size_t>(N) + 1, 0);
    const auto at = [&](int p) -> const Merge_Entry& { return e[static_cast<std::size_t>(p - 1)]; };
    std::vector<Group> groups;
    double sigma_total = 0.0;
    for (int p = 1; p <= N; ++p) {
        if (label[p] != 0) continue;
        Group g;
        label[p] = p;
        g.Ini = g.Fin = p;
        g.NEqv = 1;
        g.W = weight(at(p).sigma);
        entry_line(p, p);
        // Both tests compare with the leader, not with the previous entry, so differences in s
        // cannot add up along a chain: after a leader at 0.2, 0.200008 is tested and 0.200016 ends
        // the scan. Stopping there is valid only because the entries are sorted.
        for (int q = p + 1; q <= N && std::abs(at(p).s - at(q).s) <= 1.0e-5f; ++q) {
            if (!equivalent(p, q)) continue;
            label[q] = p;
            ++g.NEqv;
            g.Fin = q;
            g.W += weight(at(q).sigma);
            entry_line(p, q);
        }
        // First the weighted mean, then the weighted variance about it. Values 10 and 20 with
        // sigmas 1 and 2 have weights 1 and 0.25: the mean is 0.8 x 10 + 0.2 x 20 = 12 and V = 0.8
        // x 4 + 0.2 x 64 = 16, so the spread 4 exceeds the mean sigma 1.5 and becomes the group's
        // sigma.
        double mean = 0.0, V = 0.0, sigma_sum = 0.0;
        int members = 0;
        for (int j = g.Ini; j <= g.Fin; ++j)
            if (label[j] == p) mean += weight(at(j).sigma) / g.W * at(j).I;
        for (int j = g.Ini; j <= g.Fin; ++j) {
            if (label[j] != p) continue;
            V += weight(at(j).sigma) / g.W * (mean - at(j).I) * (mean - at(j).I);
            sigma_sum += at(j).sigma;
            ++members;
        }
        // The group's sigma: the mean sigma of its members, or their spread when larger.
        g.mean = mean;
        g.sigma = std::max(sigma_sum / std::max(members, 1), std::sqrt(V));
        sigma_total += g.sigma;
        group_line(g);
        groups.push_back(g);
    }
    // Agreement is judged from groups of two or more, as a single measurement would add to the
    // denominators without any deviation. A lone pair of 10 and 20 with sigmas 1 and 2 gives 10 /
    // 30 = 33.3 % for R_internal and sqrt(16 / 160) = 31.6 % for R_weighted.
    double SI = 0, Sabs = 0, S1 = 0, S2 = 0;
    for (const Group& g : groups) {
        if (g.NEqv < 2) continue;
        double W = 0.0;
        for (int j = g.Ini; j <= g.Fin; ++j)
            if (label[j] == g.Ini) W += weight(at(j).sigma);
        for (int j = g.Ini; j <= g.Fin; ++j) {
            if (label[j] != g.Ini) continue;
            const Merge_Entry& m = at(j);
            ++out.E;
            SI += m.I;
            Sabs += std::abs(g.mean - m.I);
            S1 += double(m.I) * m.I * weight(m.sigma) / W;
            S2 += (g.mean - m.I) * (g.mean - m.I) * weight(m.sigma) / W;
        }
    }
    out.G = static_cast<int>(groups.size());
    // The floor of 1 avoids a division by zero when no group has two members, which gives 0 %; it
    // also lowers the percentages when the sums are below 1.
    out.R_internal = static_cast<float>(100.0 * Sabs / std::max(1.0, SI));
    out.R_weighted = static_cast<float>(100.0 * std::sqrt(S2 / std::max(1.0, S1)));
    out.Average_Sigma = out.G > 0 ? static_cast<float>(sigma_total / out.G) : 0.0f;
    return groups;
}

void open_listing(const std::string& listing) {
    rt::Open_Unit(Listing_Unit, listing, {rt::File_Status::Replace, rt::File_Action::Write});
    Write_Listing(Listing_Unit, "(a,/)", " DATA REDUCTION FILE ");
}

// The caller passes the column heads because they must fit the record formats of its own
// callbacks; a change to one needs a change to the other.
void detailed_heading(std::string_view columns) {
    Write_Listing(Listing_Unit, "(/,a)", "    DETAILED TREATMENT OF REFLECTIONS");
    Write_Listing(Listing_Unit, "(a,/)", "    =================================");
    rt::Write_Line(Listing_Unit, columns);
}

void final_heading(std::string_view columns) {
    Write_Listing(Listing_Unit, "(/,a)", "  FINAL LIST OF UNIQUE REFLECTIONS");
    Write_Listing(Listing_Unit, "(a,/)", "  ================================");
    rt::Write_Line(Listing_Unit, columns);
}

void summary_lines(const Merge_Summary& out) {
    Write_Listing(Listing_Unit, "(/,a,i6)",
                  " => Number of reflections read               : ", out.N);
    Write_Listing(Listing_Unit, "(a,i6)", " => Number of valid independent   reflections: ", out.G);
    Write_Listing(Listing_Unit, "(a,i6)", " => Number of equivalent          reflections: ", out.E);
    Write_Listing(Listing_Unit, "(a,f6.2)",
                  " => R-internal for equivalent reflections (%): ", out.R_internal);
    Write_Listing(Listing_Unit, "(a,f6.2)",
                  " => R-weighted for equivalent reflections (%): ", out.R_weighted);
    Write_Listing(Listing_Unit, "(a,f6.2)",
                  " => Average sigfob  equivalent reflections   : ", out.Average_Sigma);
}

void sort_by_s(std::vector<Merge_Entry>& e) {
    // Stability keeps entries of equal s in the order they came, so the first of them leads and
    // lends the group its indices. The comparison needs s to be a number: a NaN would break the
    // ordering.
    std::stable_sort(e.begin(), e.end(),
                     [](const Merge_Entry& a, const Merge_Entry& b) { return a.s < b.s; });
}

}  // namespace

Merge_Summary Merge_Entries(std::vector<Merge_Entry> e, int phase, const std::string& listing) {
    Merge_Summary out;
    // A nonzero Job(1) passes friedel as true to the equivalence test below. The entries come by
    // value, so sorting them leaves the caller's list alone.
    const bool friedel = Pattern_Block.Job(1) != 0;
    sort_by_s(e);
    const quarnel::SpaceGroup_Record& spg = Phase_Flags.Phase_SpaceGroup(phase);
    open_listing(listing);
    quarnel::Print_SpaceGroup_Info(spg, Listing_Unit, true);
    quarnel::Print_Cell_Metrics(Phase_Flags.Phase_Cell(phase), Listing_Unit);
    detailed_heading(
        "  No    h   k   l  NEqv   Ini   Fin     <Fobs2>       Sigma       Sin(theta)/lambda");
    const auto at = [&](int p) -> const Merge_Entry& { return e[static_cast<std::size_t>(p - 1)]; };
    std::vector<int> label;
    const std::vector<Group> groups = merge_groups(
        e, label, out,
        [&](int p, int q) {
            return quarnel::Are_Equivalent_Reflections(quarnel::IVec3{{at(p).h, at(p).k, at(p).l}},
                                                       quarnel::IVec3{{at(q).h, at(q).k, at(q).l}},
                                                       spg, friedel);
        },
        [&](int, int q) {
            const Merge_Entry& m = at(q);
            Write_Listing(Listing_Unit, "(i5,3i4,a,2f12.3,12x,f10.4)", q, m.h, m.k, m.l,
                          std::string(18, ' '), m.I, m.sigma, m.s);
        },
        [&](const Group& g) {
            const Merge_Entry& m = at(g.Ini);
            Write_Listing(Listing_Unit, "(a,3i4,3i6,2f12.3,/)", "   =>", m.h, m.k, m.l, g.NEqv,
                          g.Ini, g.Fin, float(g.mean), float(g.sigma));
        });
    final_heading(
        "   h   k   l       Fobs        SigmaFobs       Fcalc       Phase   Sin(Theta)/Lambda");
    for (const Group& g : groups) {
        Merge_Entry u = at(g.Ini);
        u.I = static_cast<float>(g.mean);
        u.sigma = static_cast<float>(g.sigma);
        Write_Listing(Listing_Unit, "(3i4,5f14.8)", u.h, u.k, u.l, u.I, u.sigma, u.Fcalc, u.Phase,
                      u.s);
        out.unique.push_back(u);
    }
    summary_lines(out);
    rt::Close_Unit(Listing_Unit);
    return out;
}

bool Read_Merge_Record(std::string_view line, Merge_Entry& m) {
    const std::vector<std::string_view> words = quarnel::Number_Words(line);
    if (words.size() < 8) return false;
    Merge_Entry read;
    int* const indices[] = {&read.h, &read.k, &read.l};
    float* const values[] = {&read.Fcalc, &read.Phase, &read.I, &read.sigma, &read.s};
    for (int c = 0; c < 3; ++c)
        if (rt::Read_List(words[std::size_t(c)], *indices[c]) != rt::IO_OK) return false;
    // The test for finite values keeps NaN and infinities out of the sort and the weighted means.
    for (int c = 0; c < 5; ++c)
        if (rt::Read_List(words[std::size_t(3 + c)], *values[c]) != rt::IO_OK ||
            !std::isfinite(*values[c]))
            return false;
    m = read;
    return true;
}

Merge_Summary Merge_Reflections(int unit, int phase) {
    rt::Flush_Unit(unit);
    rt::Rewind_Unit(unit);
    std::vector<Merge_Entry> entries;
    std::string line;
    const std::string name = rt::Unit_File_Name(unit);
    for (int number = 1; rt::Read_Line(unit, line) == rt::IO_OK; ++number) {
        Merge_Entry m;
        if (Read_Merge_Record(line, m)) {
            entries.push_back(m);
            continue;
        }
        // A reflection whose observed value is no number (the root of a negative observed F^2)
        // has no weight in a mean: it is left out, and said so.
        const std::string text = " => Fourier file " + name + ", line " + std::to_string(number) +
                                 ": no reflection the merge takes (h k l Fc phase Fobs sigma "
                                 "sin(theta)/lambda, each a number); it is left out of the "
                                 "merge: " +
                                 std::string(quarnel::Trimmed_Both(line));
        Write_Message(text);
        if (rt::Unit_Is_Open(7)) rt::Write_Line(7, text);
    }
    const std::string code(quarnel::Trimmed(Run_File_Names(0)));
    Merge_Summary out = Merge_Entries(std::move(entries), phase, code + ".mrg");
    // The file now holds the unique reflections alone, read by their words: a value too wide
    // for its field is written whole, apart from the one before it.
    rt::Open_Unit(unit, name, {rt::File_Status::Replace, rt::File_Action::ReadWrite});
    for (const Merge_Entry& u : out.unique)
        rt::Write_Line(unit, rt::Format_Text_Whole("(3i4,2f14.8,f12.4)", u.h, u.k, u.l, u.I,
                                                   u.Fcalc, u.Phase));
    return out;
}

Merge_Summary Write_Merged_Intensities(int pattern, int phase, float& rf) {
    const auto& ra = Reflection_Arrays;
    const auto& pf = Phase_Flags;
    const int p = pattern, f = phase;
    const std::string stem = std::string(quarnel::Trimmed(Run_File_Names(0))) + "_" +
                             std::to_string(f) + "_" + std::to_string(p);
    const bool vectors = pf.Nvk(f) != 0;
    // The merged file: the head of an .int file.
    constexpr int Int_Unit = 15;
    if (rt::Unit_Is_Open(Int_Unit)) rt::Close_Unit(Int_Unit);
    rt::Open_Unit(Int_Unit, stem + "_merged.int",
                  {rt::File_Status::Replace, rt::File_Action::Write});
    Write_Int_File_Head(Int_Unit, f, p);
    if (vectors) {
        // A negative count marks an Nvk_Sign of Y; only a positive one is followed by its list of
        // vectors.
        const int count = pf.Nvk_Sign(f) == "Y" ? -pf.Nvk(f) : pf.Nvk(f);
        rt::Write_Formatted(Int_Unit, "(i5)", count);
        for (int i = 1; count > 0 && i <= count; ++i)
            rt::Write_Formatted_Whole(Int_Unit, "(i5,3f10.5)", i, pf.Kvec_Values(f, 1, i),
                                      pf.Kvec_Values(f, 2, i), pf.Kvec_Values(f, 3, i));
    }
    std::vector<Merge_Entry> e;
    int first = 0, last = 0;
    // The phase's slots run downwards from first to last. Without any, the list stays empty and
    // the agreement factors come out as 0.
    const bool any = Integrated_Phase_Slots(p, f, first, last);
    for (int i = first; any && i >= last; --i) {
        Merge_Entry m;
        Unpack_Integrated_Code(ra.IREFS(i, p), m.h, m.k, m.l);
        m.ivk = ra.IHKL(i, p);
        m.I = ra.FOBS(i, p);
        m.sigma = ra.SIGM(i, p);
        m.s = ra.REFS(i, refs_column::integrated::Sin_Theta_Lambda, p);
        m.cod = ra.ICOD(i, p);
        // Calculated intensity on the observed scale: FF times the scale of slot |cod| times the
        // correction. The grouping compares these values, so FF, CORR and the scales must be up to
        // date before this call.
        m.Ical = ra.FF(i, p) *
                 Phase_Pattern_Params.Phase_Param_Values(f, Scale_Slot(std::abs(m.cod)), p) *
                 ra.CORR(i, p);
        e.push_back(m);
    }
    sort_by_s(e);
    Merge_Summary out;
    open_listing(stem + ".mrg");
    detailed_heading(vectors ? "  No    h   k   l  ivk NEqv   Ini   Fin     <Fobs2>       Sigma "
                               "      Sin(theta)/lambda"
                             : "  No    h   k   l   NEqv   Ini   Fin     <Fobs2>       Sigma    "
                               "   Sin(theta)/lambda");
    const auto at = [&](int q) -> const Merge_Entry& { return e[static_cast<std::size_t>(q - 1)]; };
    std::vector<int> label;
    // Equivalence here rests on the calculated intensity, to within 1e-4, not on symmetry
    // operators: reflections at the same s with equal Ical are averaged even when their indices
    // are not related.
    const std::vector<Group> groups = merge_groups(
        e, label, out, [&](int a, int b) { return std::abs(at(b).Ical - at(a).Ical) < 1.0e-4f; },
        [&](int leader, int q) {
            // Each member is printed with its leader's position, where Merge_Entries prints the
            // member's own.
            const Merge_Entry& m = at(q);
            if (vectors)
                Write_Listing(Listing_Unit, "(i5,3i4,i3,a,2f12.3,12x,f10.4)", leader, m.h, m.k, m.l,
                              m.ivk, std::string(18, ' '), m.I, m.sigma, m.s);
            else
                Write_Listing(Listing_Unit, "(i5,3i4,a,2f12.3,12x,f10.4)", leader, m.h, m.k, m.l,
                              std::string(18, ' '), m.I, m.sigma, m.s);
        },
        [&](const Group& g) {
            const Merge_Entry& m = at(g.Ini);
            if (vectors)
                Write_Listing(Listing_Unit, "(a,3i4,i3,3i6,2f12.3,/)", "   =>", m.h, m.k, m.l,
                              m.ivk, g.NEqv, g.Ini, g.Fin, float(g.mean), float(g.sigma));
            else
                Write_Listing(Listing_Unit, "(a,3i4,3i6,2f12.3,/)", "   =>", m.h, m.k, m.l, g.NEqv,
                              g.Ini, g.Fin, float(g.mean), float(g.sigma));
        });
    final_heading(vectors ? "   h   k   l ivk        Fobs     SigmaFobs cod    Fcalc    SinT/L   "
                            "  h1      h2      h3"
                          : "   h   k   l     Fobs        SigmaFobs cod      Fcalc     "
                            "Sin(Theta)/Lambda");
    double sum_diff = 0.0, sum_mean = 0.0;
    for (const Group& g : groups) {
        Merge_Entry u = at(g.Ini);
        u.I = static_cast<float>(g.mean);
        u.sigma = static_cast<float>(g.sigma);
        sum_diff += std::abs(g.mean - u.Ical);
        sum_mean += g.mean;
        float H[3] = {float(u.h), float(u.k), float(u.l)};
        // For a satellite, H is the sum of the integer indices and vector number ivk: 1 0 0 with
        // the vector 0.5 0 0 gives 1.5 0 0.
        if (u.ivk > 0)
            for (int c = 0; c < 3; ++c) H[c] += pf.Kvec_Values(f, c + 1, u.ivk);
        if (vectors) {
            Write_Listing(Listing_Unit, "(4i4,2f13.4,i3,2f10.4,3f8.2)", u.h, u.k, u.l, u.ivk, u.I,
                          u.sigma, u.cod, u.Ical, u.s, H[0], H[1], H[2]);
            // Groups calculated at 0.01 or less stay in the listing, the summary and rf but are
            // left out of the .int file.
            if (u.Ical > 0.01f)
                Write_Listing(Int_Unit, "(4i4,2f13.4,i3,f8.2,f8.4,3f8.2)", u.h, u.k, u.l, u.ivk,
                              u.I, u.sigma, u.cod, u.Ical, u.s, H[0], H[1], H[2]);
        } else {
            Write_Listing(Listing_Unit, "(3i4,2f13.4,i3,4f8.4)", u.h, u.k, u.l, u.I, u.sigma, u.cod,
                          u.Ical, u.s);
            if (u.Ical > 0.01f)
                Write_Listing(Int_Unit, "(3i4,2f13.4,i3,4f8.4)", u.h, u.k, u.l, u.I, u.sigma, u.cod,
                              u.Ical, u.s);
        }
        out.unique.push_back(u);
    }
    // Means 100 and 50 with calculated values 90 and 55 give 15 / 150 = 10 %; the floor keeps an
    // empty list from dividing by zero.
    rf = static_cast<float>(100.0 * sum_diff / std::max(sum_mean, 1.0e-4));
    summary_lines(out);
    Write_Listing(Listing_Unit, "(a,f6.2)", " => RF-factor (obs-calc) after averaging     : ", rf);
    rt::Close_Unit(Listing_Unit);
    rt::Close_Unit(Int_Unit);
    return out;
}

}  // namespace engine
