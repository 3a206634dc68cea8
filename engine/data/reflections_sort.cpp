#include "engine/data/reflections_sort.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "engine/storage/data_model.h"

namespace engine {

namespace {

// Writes the block's values of one pattern column back in the order of the permutation:
// a(start + i) = old a(start + idx(i)).
template <class A, class T>
void permute(A& a, int start, const std::vector<int>& idx, int n, std::vector<T>& scratch) {
    scratch.resize(idx.size());
    for (std::size_t i = 0; i < idx.size(); ++i) scratch[i] = std::move(a(start + idx[i], n));
    for (std::size_t i = 0; i < idx.size(); ++i) a(start + 1 + i, n) = std::move(scratch[i]);
}

// The same for records kept by reflection (entry j - 1 for reflection j); records that do not
// reach the block are forgotten.
template <class T>
void permute_records(std::vector<T>& kept, int start, const std::vector<int>& idx) {
    const std::size_t end = static_cast<std::size_t>(start) + idx.size();
    if (kept.size() < end) {
        kept.clear();
        return;
    }
    std::vector<T> moved(idx.size());
    for (std::size_t i = 0; i < idx.size(); ++i)
        moved[i] = kept[static_cast<std::size_t>(start + idx[i] - 1)];
    std::copy(moved.begin(), moved.end(), kept.begin() + start);
}

}  // namespace

void Sort_Reflections(int n, int max_passes, int phase) {
    const auto& counts = Pattern_Block.Phase_Refl_Count;
    int start = 0, length = 0;
    if (phase == All_Phases_Code) {
        for (int q = 1; q <= std::min(Phase_Flags.Nph, NPHT); ++q) length += counts(q, n);
    } else if (phase >= 1 && phase <= NPHT) {
        for (int q = 1; q < phase; ++q) start += counts(q, n);
        length = counts(phase, n);
    } else {
        return;
    }
    auto& r = Reflection_Arrays;
    // A count that the arrays cannot hold sorts what they hold.
    start = std::clamp(start, 0, Dimensions.MaxREFLX);
    length = std::clamp(length, 0, Dimensions.MaxREFLX - start);
    if (max_passes <= 0 || length < 2) return;

    // A stable sort of the positions gives the order the transposition sort of odd and even
    // pairs reaches (it never exchanges equal keys), in n log n steps instead of n^2. A position
    // that is not a number goes last, so the order stays well defined.
    std::vector<int> idx(length);
    std::iota(idx.begin(), idx.end(), 1);
    std::vector<float> key(length + 1);
    for (int i = 1; i <= length; ++i) key[i] = r.REFS(start + i, refs_column::profile::Position, n);
    std::stable_sort(idx.begin(), idx.end(), [&key](int a, int b) {
        const float ka = key[a], kb = key[b];
        if (std::isnan(ka)) return false;
        return std::isnan(kb) || ka < kb;
    });

    // Every array that holds a value per reflection of the pattern moves, so that no entry can
    // lose what the reflection builders or the readers stored with it.
    std::vector<float> f(length);
    std::vector<std::int32_t> i32;
    std::vector<char> flags;
    std::vector<std::string> s;
    std::vector<std::int8_t> i8;
    for (int c = 1; c <= 6; ++c) {
        for (int i = 0; i < length; ++i) f[i] = r.REFS(start + idx[i], c, n);
        for (int i = 0; i < length; ++i) r.REFS(start + 1 + i, c, n) = f[i];
    }
    for (auto* a :
         {&r.FF, &r.FHASEN, &r.HALFL, &r.HALFG, &r.GAM, &r.GGI, &r.CCI, &r.ALFI, &r.BETI, &r.SL_I,
          &r.DL_I, &r.ASFA, &r.BSFA, &r.FOBS, &r.SIGM, &r.CORR, &r.Intensity_Weight}) {
        permute(*a, start, idx, n, f);
    }
    for (auto* a : {&r.IREFS, &r.MLT, &r.ICOD, &r.IHKL}) permute(*a, start, idx, n, i32);
    // The windows and the positions kept with the reflections move with them.
    permute_records(Reflection_Windows[static_cast<std::size_t>(n)], start, idx);
    permute_records(Kept_Peak_Positions[static_cast<std::size_t>(n)], start, idx);
    permute(r.SPEC_REF, start, idx, n, flags);
    permute(r.extraSXinfo, start, idx, n, s);
    permute(r.Code_ph, start, idx, n, i8);
}

void Sort_Reflections_Entry(int n, int max_passes, int phase) {
    Sort_Reflections(n, max_passes, phase);
}

}  // namespace engine
