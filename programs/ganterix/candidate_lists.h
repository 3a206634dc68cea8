// The candidate lists shared by the searches with edge parameters: triples offered to a run
// of lines, and the filter of a level's lists into the next level.
#pragma once

#include "ganterix.h"

namespace ganterix {

// Appends a triple to every line among first..last (in that direction) whose window it meets.
inline void Collect(const Hkl& t, Q_Int q_min, Q_Int q_max, int first, int last, int level) {
    const int step = first <= last ? 1 : -1;
    for (int i = first; i != last + step; i += step)
        if (Fits_Window(q_min, q_max, i)) candidates.list[level][i].push_back(t);
}

// Filters the lists of level - 1 into level; false when the box is rejected.
template <typename Range>
bool Refine_Level(int level, Range range) {
    candidates.unindexed[level] = candidates.unindexed[level - 1];
    for (int i = 1; i <= job.n_lines; ++i) {
        auto& out = candidates.list[level][i];
        out.clear();
        const auto& in = candidates.list[level - 1][i];
        if (in.empty()) continue;
        for (const Hkl& t : in) {
            Q_Int q_min = 0, q_max = 0;
            range(t, q_min, q_max);
            if (Fits_Window(q_min, q_max, i)) out.push_back(t);
        }
        if (out.empty() && ++candidates.unindexed[level] == job.unindexed_limit) return false;
    }
    return candidates.unindexed[level] != job.unindexed_limit;
}

}  // namespace ganterix
