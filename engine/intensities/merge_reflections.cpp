#include "engine/intensities/merge_reflections.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "crystal/cell_files.h"
#include "crystal/reflection_equivalence.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "symmetry/symmetry_report.h"

namespace engine {

namespace rt = quarnel::runtime;

namespace {

constexpr int Listing_Unit = 201;

struct Group {
    int Ini = 0, Fin = 0, NEqv = 0;
    double W = 0, mean = 0, sigma = 0;
};

// A zero sigma would give an unbounded weight: such an entry counts with a sigma of 1e-6.
double weight(float sigma) {
    const double s = std::max(double(std::abs(sigma)), 1.0e-6);
    return 1.0 / (s * s);
}

}  // namespace

Merge_Summary Merge_Entries(std::vector<Merge_Entry> e, int phase, const std::string& listing) {
    Merge_Summary out;
    const int N = static_cast<int>(e.size());
    out.N = N;
    const bool friedel = Pattern_Block.Job(1) != 0;
    std::stable_sort(e.begin(), e.end(),
                     [](const Merge_Entry& a, const Merge_Entry& b) { return a.s < b.s; });
    const quarnel::SpaceGroup_Record& spg = Phase_Flags.Phase_SpaceGroup(phase);
    rt::Open_Unit(Listing_Unit, listing, {rt::File_Status::Replace, rt::File_Action::Write});
    rt::Write_Formatted(Listing_Unit, "(a,/)", " DATA REDUCTION FILE ");
    quarnel::Print_SpaceGroup_Info(spg, Listing_Unit, true);
    quarnel::Print_Cell_Metrics(Phase_Flags.Phase_Cell(phase), Listing_Unit);
    rt::Write_Formatted(Listing_Unit, "(/,a)", "    DETAILED TREATMENT OF REFLECTIONS");
    rt::Write_Formatted(Listing_Unit, "(a,/)", "    =================================");
    rt::Write_Line(Listing_Unit,
                   "  No    h   k   l  NEqv   Ini   Fin     <Fobs2>       Sigma       "
                   "Sin(theta)/lambda");
    // Positions from 1 as in the listing; label 0: in no group yet.
    std::vector<int> label(static_cast<std::size_t>(N) + 1, 0);
    const auto at = [&](int p) -> const Merge_Entry& { return e[static_cast<std::size_t>(p - 1)]; };
    const auto entry_line = [&](int p) {
        const Merge_Entry& m = at(p);
        rt::Write_Formatted(Listing_Unit, "(i5,3i4,a,2f12.3,12x,f10.4)", p, m.h, m.k, m.l,
                            std::string(18, ' '), m.I, m.sigma, m.s);
    };
    std::vector<Group> groups;
    double sigma_total = 0.0;
    for (int p = 1; p <= N; ++p) {
        if (label[p] != 0) continue;
        Group g;
        label[p] = p;
        g.Ini = g.Fin = p;
        g.NEqv = 1;
        g.W = weight(at(p).sigma);
        entry_line(p);
        const quarnel::IVec3 hp{{at(p).h, at(p).k, at(p).l}};
        for (int q = p + 1; q <= N && std::abs(at(p).s - at(q).s) <= 1.0e-5f; ++q) {
            const quarnel::IVec3 hq{{at(q).h, at(q).k, at(q).l}};
            if (!quarnel::Are_Equivalent_Reflections(hp, hq, spg, friedel)) continue;
            label[q] = p;
            ++g.NEqv;
            g.Fin = q;
            g.W += weight(at(q).sigma);
            entry_line(q);
        }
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
        rt::Write_Formatted(Listing_Unit, "(a,3i4,3i6,2f12.3,/)", "   =>", at(p).h, at(p).k,
                            at(p).l, g.NEqv, g.Ini, g.Fin, float(g.mean), float(g.sigma));
        groups.push_back(g);
    }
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
            S1 += (m.I / m.sigma) * (m.I / m.sigma) / W;
            S2 += (g.mean - m.I) * (g.mean - m.I) * weight(m.sigma) / W;
        }
    }
    out.G = static_cast<int>(groups.size());
    out.R_internal = static_cast<float>(100.0 * Sabs / std::max(1.0, SI));
    out.R_weighted = static_cast<float>(100.0 * std::sqrt(S2 / std::max(1.0, S1)));
    out.Average_Sigma = out.G > 0 ? static_cast<float>(sigma_total / out.G) : 0.0f;
    rt::Write_Formatted(Listing_Unit, "(/,a)", "  FINAL LIST OF UNIQUE REFLECTIONS");
    rt::Write_Formatted(Listing_Unit, "(a,/)", "  ================================");
    rt::Write_Line(Listing_Unit,
                   "   h   k   l       Fobs        SigmaFobs       Fcalc       Phase   "
                   "Sin(Theta)/Lambda");
    for (const Group& g : groups) {
        Merge_Entry u = at(g.Ini);
        u.I = static_cast<float>(g.mean);
        u.sigma = static_cast<float>(g.sigma);
        rt::Write_Formatted(Listing_Unit, "(3i4,5f14.8)", u.h, u.k, u.l, u.I, u.sigma, u.Fcalc,
                            u.Phase, u.s);
        out.unique.push_back(u);
    }
    rt::Write_Formatted(Listing_Unit, "(/,a,i6)",
                        " => Number of reflections read               : ", out.N);
    rt::Write_Formatted(Listing_Unit, "(a,i6)",
                        " => Number of valid independent   reflections: ", out.G);
    rt::Write_Formatted(Listing_Unit, "(a,i6)",
                        " => Number of equivalent          reflections: ", out.E);
    rt::Write_Formatted(Listing_Unit, "(a,f6.2)",
                        " => R-internal for equivalent reflections (%): ", out.R_internal);
    rt::Write_Formatted(Listing_Unit, "(a,f6.2)",
                        " => R-weighted for equivalent reflections (%): ", out.R_weighted);
    rt::Write_Formatted(Listing_Unit, "(a,f6.2)",
                        " => Average sigfob  equivalent reflections   : ", out.Average_Sigma);
    rt::Close_Unit(Listing_Unit);
    return out;
}

Merge_Summary Merge_Reflections(int unit, int phase) {
    rt::Flush_Unit(unit);
    rt::Rewind_Unit(unit);
    std::vector<Merge_Entry> entries;
    std::string line;
    while (rt::Read_Line(unit, line) == rt::IO_OK) {
        Merge_Entry m;
        if (rt::Read_Formatted(
                std::string_view(line).substr(0, std::min<std::size_t>(line.size(), 82)),
                "(3i4,5f14.6)", m.h, m.k, m.l, m.Fcalc, m.Phase, m.I, m.sigma, m.s) != rt::IO_OK)
            continue;  // not a line of the layout the merge reads
        entries.push_back(m);
    }
    const std::string code(quarnel::Trimmed(Run_File_Names(0)));
    Merge_Summary out = Merge_Entries(std::move(entries), phase, code + ".mrg");
    // The file now holds the unique reflections alone.
    const std::string name = rt::Unit_File_Name(unit);
    rt::Open_Unit(unit, name, {rt::File_Status::Replace, rt::File_Action::ReadWrite});
    for (const Merge_Entry& u : out.unique)
        rt::Write_Formatted(unit, "(3i4,2f14.8,f12.4)", u.h, u.k, u.l, u.I, u.Fcalc, u.Phase);
    return out;
}

}  // namespace engine
