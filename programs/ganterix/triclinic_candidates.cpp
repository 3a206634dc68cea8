// The candidate lists of the triclinic descent below level 1: every sub-box of a box at once at
// levels 2 to 7, and the final level's combinations one by one, the failing ones found out
// early.
#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "triclinic_search.h"

namespace ganterix::triclinic {

namespace {

// The two terms of a parameter in Q_min and Q_max of Box_Q_Range: the sign of the index
// product picks the end.
Q_Int Min_Term(Q_Int x, Q_Int lo, Q_Int hi) {
    return x >= 0 ? x * lo : x * hi;
}
Q_Int Max_Term(Q_Int x, Q_Int lo, Q_Int hi) {
    return x >= 0 ? x * hi : x * lo;
}

// A triple fits a line on a box when Q_min - iq_err <= iq_obs <= Q_max + iq_err.
bool Meets(const Sub_Box_Candidates::Entry& e, Q_Int q_min, Q_Int q_max) {
    const Q_Int obs = e.obs, err = e.err;
    return obs >= q_min - err && obs <= q_max + err;
}

}  // namespace

Param_Bounds Exact_Bounds(const Tri_Box& b, int p) {
    return {b.ilo[p], b.ilo[p], b.ihi[p], b.ihi[p]};
}

Param_Bounds Piece_Bounds(float lo_first, float hi_first, float lo_last, float hi_last) {
    const Q_Int l0 = Scaled(lo_first), l1 = Scaled(lo_last);
    const Q_Int h0 = Scaled(hi_first), h1 = Scaled(hi_last);
    return {std::min(l0, l1), std::max(l0, l1), std::min(h0, h1), std::max(h0, h1)};
}

// ---- Levels 2 to 7 ----------------------------------------------------------------------------

void Sub_Box_Candidates::Begin(int list_level, const Tri_Box& box, const Sub_Box_Shape& shape) {
    lines_ = job.n_lines;
    entries_.clear();
    parent_unindexed_ = candidates.unindexed[list_level];
    for (int i = 1; i <= lines_; ++i) {
        first_[i] = static_cast<int>(entries_.size());
        for (const Hkl& t : candidates.list[list_level][i]) {
            Entry e;
            e.t = t;
            const std::int32_t h = t.h, k = t.k, l = t.l;
            const std::array<std::int32_t, 6> factor = {h * h, k * k, l * l, h * k, k * l, h * l};
            for (int p = 0; p < 6; ++p)
                e.factor[static_cast<std::size_t>(p)] =
                    static_cast<std::int16_t>(factor[static_cast<std::size_t>(p)]);
            for (int p = 0; p < 6; ++p) {
                if (shape.varying[p]) continue;
                e.base_min += Min_Term(e.factor[p], box.ilo[p], box.ihi[p]);
                e.base_max += Max_Term(e.factor[p], box.ilo[p], box.ihi[p]);
            }
            e.obs = job.iq_obs[i];
            e.err = job.iq_err[i];
            entries_.push_back(e);
        }
        count_[i] = static_cast<int>(entries_.size()) - first_[i];
    }
    size_ = entries_.size();
    Finish(shape);
}

// The parameters that do not vary keep their intervals from one level to the next, and so do
// the terms summed for them.
void Sub_Box_Candidates::Begin(const Sub_Box_Candidates& parent, int number,
                               const Sub_Box_Shape& shape) {
    lines_ = job.n_lines;
    parent_unindexed_ = parent.Unindexed(number);
    // Room for all the parent's entries, of which the first size_ are the box's.
    if (entries_.size() < parent.size_) entries_.resize(parent.size_);
    Entry* out = entries_.data();
    int kept = 0;
    for (int i = 1; i <= lines_; ++i) {
        first_[i] = kept;
        const Entry* in = parent.entries_.data() + parent.first_[i];
        for (int e = 0; e < parent.count_[i]; ++e)
            if ((in[e].fits >> number & 1) != 0) out[kept++] = in[e];
        count_[i] = kept - first_[i];
    }
    size_ = static_cast<std::size_t>(kept);
    Finish(shape);
}

namespace {

// The sums over the subsets of the k terms d (subset c takes d[t] when bit t of c is set), plus
// extra[c & low] when given: the derived parameters' terms, which depend only on the low bits.
template <int K>
void Subset_Sums(const Q_Int* d, const Q_Int* extra, int low, Q_Int* sum) {
    sum[0] = 0;
    for (int t = 0; t < K; ++t)
        for (int c = 0; c < 1 << t; ++c) sum[c + (1 << t)] = sum[c] + d[t];
    if (extra != nullptr)
        for (int c = 0; c < 1 << K; ++c) sum[c] += extra[c & low];
}

// The subsets whose sum is at most `limit`, or with `at_least` at least it.
template <int K>
std::uint64_t Subsets_Within(const Q_Int* d, const Q_Int* extra, int low, Q_Int limit,
                             bool at_least) {
    std::array<Q_Int, 1 << K> sum;
    Subset_Sums<K>(d, extra, low, sum.data());
    std::uint64_t mask = 0;
    if (at_least)
        for (int c = 0; c < 1 << K; ++c) mask |= static_cast<std::uint64_t>(sum[c] >= limit) << c;
    else
        for (int c = 0; c < 1 << K; ++c) mask |= static_cast<std::uint64_t>(sum[c] <= limit) << c;
    return mask;
}

std::uint64_t Subsets(int k, const Q_Int* d, const Q_Int* extra, int low, Q_Int limit,
                      bool at_least) {
    switch (k) {
        case 0:
            return Subsets_Within<0>(d, extra, low, limit, at_least);
        case 1:
            return Subsets_Within<1>(d, extra, low, limit, at_least);
        case 2:
            return Subsets_Within<2>(d, extra, low, limit, at_least);
        case 3:
            return Subsets_Within<3>(d, extra, low, limit, at_least);
        case 4:
            return Subsets_Within<4>(d, extra, low, limit, at_least);
        case 5:
            return Subsets_Within<5>(d, extra, low, limit, at_least);
        default:
            return Subsets_Within<6>(d, extra, low, limit, at_least);
    }
}

// Subsets_Within for k >= 2 in 32-bit integers, four subsets at a time: the lanes take bits 0
// and 1 of the subset, the group its higher bits. The terms, the extras and the sums must lie
// well inside 32 bits.
template <int K>
std::uint64_t Subsets_Narrow(const std::int32_t* d, const std::int32_t* extra, int low,
                             std::int32_t limit, bool at_least) {
    static_assert(K >= 2 && K <= 6);
    constexpr int groups = 1 << (K - 2);
    std::array<std::int32_t, groups> high{};
    for (int t = 2; t < K; ++t)
        for (int g = 0; g < 1 << (t - 2); ++g) high[g + (1 << (t - 2))] = high[g] + d[t];
    // The extras by c & low, for c = 4 g + lane: the same for every even group, and for every
    // odd one.
    std::array<std::int32_t, 4> even{}, odd{};
    if (extra != nullptr)
        for (int lane = 0; lane < 4; ++lane) {
            even[lane] = extra[lane & low];
            odd[lane] = extra[(4 + lane) & low];
        }
    std::uint64_t mask = 0;
#if defined(__SSE2__)
    const __m128i base = _mm_setr_epi32(0, d[0], d[1], d[0] + d[1]);
    const __m128i base_even = _mm_add_epi32(base, _mm_loadu_si128(
                                                      reinterpret_cast<const __m128i*>(even.data())));
    const __m128i base_odd = _mm_add_epi32(base, _mm_loadu_si128(
                                                     reinterpret_cast<const __m128i*>(odd.data())));
    const __m128i bound = _mm_set1_epi32(limit);
    for (int g = 0; g < groups; ++g) {
        const __m128i sum = _mm_add_epi32((g & 1) != 0 ? base_odd : base_even,
                                          _mm_set1_epi32(high[static_cast<std::size_t>(g)]));
        // At most the limit: not above it; at least: the limit not above the sum.
        const __m128i outside =
            at_least ? _mm_cmpgt_epi32(bound, sum) : _mm_cmpgt_epi32(sum, bound);
        const int bits = ~_mm_movemask_ps(_mm_castsi128_ps(outside)) & 0xF;
        mask |= static_cast<std::uint64_t>(bits) << (4 * g);
    }
#else
    const std::array<std::int32_t, 4> base = {0, d[0], d[1], d[0] + d[1]};
    for (int g = 0; g < groups; ++g)
        for (int lane = 0; lane < 4; ++lane) {
            const std::int32_t sum = base[lane] + ((g & 1) != 0 ? odd : even)[lane] +
                                     high[static_cast<std::size_t>(g)];
            const bool inside = at_least ? sum >= limit : sum <= limit;
            mask |= static_cast<std::uint64_t>(inside) << (4 * g + lane);
        }
#endif
    return mask;
}

}  // namespace

// The sub-boxes among `alive` whose Q range of the triple meets its line's window, Q_min -
// iq_err <= iq_obs <= Q_max + iq_err, tested one by one: for a few, or for a shape whose
// derived intervals move too far for the fast test.
std::uint64_t Sub_Box_Candidates::Fits(const Entry& e, const Sub_Box_Shape& shape,
                                       std::uint64_t alive) const {
    const int low = (1 << shape.derivation_bits) - 1;
    std::uint64_t fits = 0;
    for (std::uint64_t rest = alive; rest != 0; rest &= rest - 1) {
        const int c = __builtin_ctzll(rest);
        Q_Int q_min = e.base_min, q_max = e.base_max;
        for (int p = 0; p < 6; ++p) {
            const Q_Int x = e.factor[p];
            if (x == 0 || !shape.varying[p]) continue;
            Q_Int lo, hi;
            if (shape.derived[p]) {
                lo = shape.derived_lo[p][static_cast<std::size_t>(c & low)];
                hi = shape.derived_hi[p][static_cast<std::size_t>(c & low)];
            } else {
                const int j = c >> shape.bit[p] & 1;
                lo = shape.lo[p][static_cast<std::size_t>(j)];
                hi = shape.hi[p][static_cast<std::size_t>(j)];
            }
            q_min += Min_Term(x, lo, hi);
            q_max += Max_Term(x, lo, hi);
        }
        if (Meets(e, q_min, q_max)) fits |= std::uint64_t{1} << c;
    }
    return fits;
}

namespace {

// A shape as the fast test of the triples reads it: per halved parameter (in the order of the
// bits) the first half's ends and the second half's shift of each end; per derived parameter
// its intervals by the combination of the halves of A, B and C.
struct Prepared_Shape {
    int k = 0, n = 1, derived = 0;
    std::array<int, 6> param{};
    std::array<Q_Int, 6> lo0{}, hi0{}, dlo{}, dhi{};
    // Per derived parameter, the ends of combination 0 and the other combinations' shifts
    // from them; `narrow` when every shift is small enough for the 32-bit sums.
    std::array<int, 6> derived_param{};
    std::array<Q_Int, 6> derived_lo0{}, derived_hi0{};
    std::array<std::array<std::int32_t, 8>, 6> derived_dlo{}, derived_dhi{};
    bool narrow = true;
};

Prepared_Shape Prepare(const Sub_Box_Shape& shape) {
    Prepared_Shape s;
    s.k = shape.bits;
    for (int t = 0; t < s.k; ++t) {
        const int p = shape.param[static_cast<std::size_t>(t)];
        const std::size_t u = static_cast<std::size_t>(t);
        s.param[u] = p;
        s.lo0[u] = shape.lo[p][0];
        s.hi0[u] = shape.hi[p][0];
        s.dlo[u] = shape.lo[p][1] - shape.lo[p][0];
        s.dhi[u] = shape.hi[p][1] - shape.hi[p][0];
    }
    s.n = 1 << shape.derivation_bits;
    constexpr Q_Int shift_limit = Q_Int{1} << 20;  // times an index product of at most 64
    for (int p = 0; p < 6; ++p) {
        if (!shape.derived[p]) continue;
        const std::size_t j = static_cast<std::size_t>(s.derived++);
        s.derived_param[j] = p;
        s.derived_lo0[j] = shape.derived_lo[p][0];
        s.derived_hi0[j] = shape.derived_hi[p][0];
        for (int c = 0; c < s.n; ++c) {
            const std::size_t u = static_cast<std::size_t>(c);
            const Q_Int lo = shape.derived_lo[p][u] - s.derived_lo0[j];
            const Q_Int hi = shape.derived_hi[p][u] - s.derived_hi0[j];
            s.narrow = s.narrow && lo > -shift_limit && lo < shift_limit && hi > -shift_limit &&
                       hi < shift_limit;
            s.derived_dlo[j][u] = static_cast<std::int32_t>(lo);
            s.derived_dhi[j][u] = static_cast<std::int32_t>(hi);
        }
    }
    return s;
}

// The sub-boxes among `alive` (more than three) whose Q range of the triple meets its line's
// window, for K halved parameters: each of Q_min and Q_max is the sub-box 0's plus, for each
// halved parameter whose second half the sub-box takes, that half's change, plus the derived
// parameters' change from combination 0 of the halves of A, B and C. Each of the two
// conditions is settled at once when it holds, or fails, in every sub-box; else the subsets'
// sums are compared, in 32 bits when the spread of the terms allows. The shape's derived
// shifts must be narrow.
template <int K, bool Derived>
std::uint64_t Fits_Many(const Sub_Box_Candidates::Entry& e, const Prepared_Shape& s,
                        std::uint64_t alive) {
    const std::uint64_t all = (std::uint64_t{2} << ((1 << K) - 1)) - 1;
    std::array<Q_Int, 6> d_min{}, d_max{};
    Q_Int q_min = e.base_min, q_max = e.base_max;
    Q_Int min_down = 0, min_up = 0, max_down = 0, max_up = 0;
    bool moves = false;
    for (int t = 0; t < K; ++t) {
        const std::size_t u = static_cast<std::size_t>(t);
        const Q_Int x = e.factor[static_cast<std::size_t>(s.param[u])];
        const bool up = x >= 0;
        q_min += x * (up ? s.lo0[u] : s.hi0[u]);
        q_max += x * (up ? s.hi0[u] : s.lo0[u]);
        const Q_Int a = x * (up ? s.dlo[u] : s.dhi[u]);
        const Q_Int b = x * (up ? s.dhi[u] : s.dlo[u]);
        d_min[u] = a;
        d_max[u] = b;
        min_up += up ? a : 0;
        min_down += up ? 0 : a;
        max_up += up ? b : 0;
        max_down += up ? 0 : b;
        moves = moves || x != 0;
    }
    // The derived parameters' shifts by combination (0 for combination 0), each under 2^28.
    std::array<std::int32_t, 8> extra_min{}, extra_max{};
    bool derived = false;
    Q_Int extra_spread = 0;
    if constexpr (Derived) {
        for (int j = 0; j < s.derived; ++j) {
            const std::size_t u = static_cast<std::size_t>(j);
            const Q_Int x = e.factor[static_cast<std::size_t>(s.derived_param[u])];
            if (x == 0) continue;
            derived = true;
            // The ends that the sign of the index product picks, once for all combinations.
            const bool up = x >= 0;
            q_min += x * (up ? s.derived_lo0[u] : s.derived_hi0[u]);
            q_max += x * (up ? s.derived_hi0[u] : s.derived_lo0[u]);
            const auto& for_min = up ? s.derived_dlo[u] : s.derived_dhi[u];
            const auto& for_max = up ? s.derived_dhi[u] : s.derived_dlo[u];
            const std::int32_t x32 = static_cast<std::int32_t>(x);
            for (int c = 1; c < s.n; ++c) {
                extra_min[static_cast<std::size_t>(c)] += x32 * for_min[static_cast<std::size_t>(c)];
                extra_max[static_cast<std::size_t>(c)] += x32 * for_max[static_cast<std::size_t>(c)];
            }
        }
        if (derived) {
            moves = true;
            std::int32_t a_lo = 0, a_hi = 0, b_lo = 0, b_hi = 0;
            for (int c = 1; c < s.n; ++c) {
                a_lo = std::min(a_lo, extra_min[static_cast<std::size_t>(c)]);
                a_hi = std::max(a_hi, extra_min[static_cast<std::size_t>(c)]);
                b_lo = std::min(b_lo, extra_max[static_cast<std::size_t>(c)]);
                b_hi = std::max(b_hi, extra_max[static_cast<std::size_t>(c)]);
            }
            min_down += a_lo;
            min_up += a_hi;
            max_down += b_lo;
            max_up += b_hi;
            extra_spread = std::max<Q_Int>(a_hi - a_lo, b_hi - b_lo);
        }
    }
    const Q_Int obs = e.obs, err = e.err;
    const Q_Int below = obs + err - q_min, above = obs - err - q_max;
    if (min_down > below || max_up < above) return 0;
    if (!moves) return alive;
    // Every subset's sum lies within the spread of the terms.
    constexpr Q_Int narrow = Q_Int{1} << 28;
    const bool small = K >= 2 && min_up - min_down < narrow && max_up - max_down < narrow &&
                       extra_spread < narrow;
    const std::int32_t* extra_lo = derived ? extra_min.data() : nullptr;
    const std::int32_t* extra_hi = derived ? extra_max.data() : nullptr;
    auto subsets = [&](const std::array<Q_Int, 6>& d, const std::int32_t* extra, Q_Int limit,
                       bool at_least) -> std::uint64_t {
        if constexpr (K >= 2) {
            if (small) {
                std::array<std::int32_t, 6> d32{};
                for (int t = 0; t < K; ++t)
                    d32[static_cast<std::size_t>(t)] =
                        static_cast<std::int32_t>(d[static_cast<std::size_t>(t)]);
                const Q_Int bound = std::clamp<Q_Int>(limit, -(Q_Int{1} << 30), Q_Int{1} << 30);
                return Subsets_Narrow<K>(d32.data(), extra, s.n - 1,
                                         static_cast<std::int32_t>(bound), at_least);
            }
        }
        std::array<Q_Int, 8> wide{};
        if (extra != nullptr)
            for (int c = 0; c < s.n; ++c)
                wide[static_cast<std::size_t>(c)] = extra[static_cast<std::size_t>(c)];
        return Subsets(K, d.data(), extra != nullptr ? wide.data() : nullptr, s.n - 1, limit,
                       at_least);
    };
    const std::uint64_t first = min_up <= below ? all : subsets(d_min, extra_lo, below, false);
    if ((first & alive) == 0) return 0;
    const std::uint64_t second = max_down >= above ? all : subsets(d_max, extra_hi, above, true);
    return first & second & alive;
}

using Fits_Function = std::uint64_t (*)(const Sub_Box_Candidates::Entry&, const Prepared_Shape&,
                                        std::uint64_t);

template <int K>
Fits_Function Fits_For(bool derived) {
    return derived ? &Fits_Many<K, true> : &Fits_Many<K, false>;
}

// The fast test for the shape; none when its derived shifts are too wide for it.
Fits_Function Pick_Fits(const Prepared_Shape& s) {
    const bool derived = s.derived > 0;
    if (!s.narrow) return nullptr;
    switch (s.k) {
        case 0:
            return Fits_For<0>(derived);
        case 1:
            return Fits_For<1>(derived);
        case 2:
            return Fits_For<2>(derived);
        case 3:
            return Fits_For<3>(derived);
        case 4:
            return Fits_For<4>(derived);
        case 5:
            return Fits_For<5>(derived);
        default:
            return Fits_For<6>(derived);
    }
}

// At most three bits set.
bool Few(std::uint64_t alive) {
    std::uint64_t fourth = alive & (alive - 1);
    fourth &= fourth - 1;
    fourth &= fourth - 1;
    return fourth == 0;
}

// The sub-boxes among `all` whose count, in binary in `digits` (one word per bit), stays
// below `allowed`.
template <std::size_t N>
std::uint64_t Below(const std::array<std::uint64_t, N>& digits, int allowed, std::uint64_t all) {
    if (allowed >= 1 << N) return all;
    if (allowed <= 0) return 0;
    std::uint64_t at_least = 0, equal = all;
    for (int k = static_cast<int>(N) - 1; k >= 0; --k) {
        const std::uint64_t digit = digits[static_cast<std::size_t>(k)];
        if ((allowed >> k & 1) != 0) {
            equal &= digit;
        } else {
            at_least |= equal & digit;
            equal &= ~digit;
        }
    }
    return ~(at_least | equal) & all;
}

// Adds 1 to the counts of the sub-boxes in `carry`.
template <std::size_t N>
void Add_One(std::array<std::uint64_t, N>& digits, std::uint64_t carry) {
    for (std::uint64_t& digit : digits) {
        const std::uint64_t next = digit & carry;
        digit ^= carry;
        carry = next;
    }
}

}  // namespace

// The triples' sub-boxes, each line's sub-boxes with one candidate and with two, and per
// sub-box the count of lines left without a candidate (in binary, one word per bit). The lines
// that failed last go first: once no sub-box can pass, the rest is not worked out.
void Sub_Box_Candidates::Finish(const Sub_Box_Shape& shape) {
    const int n = 1 << shape.bits;
    const std::uint64_t all = n == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
    failed_.fill(0);
    passes_ = 0;
    if (order_lines_ != lines_) {
        order_lines_ = lines_;
        for (int k = 0; k < lines_; ++k) order_[static_cast<std::size_t>(k)] = k + 1;
    }
    const Prepared_Shape prepared = Prepare(shape);
    const Fits_Function fits = Pick_Fits(prepared);
    // Only the sub-boxes that can still pass are worked out for the lines that follow.
    passed_ = all;
    for (int k = 0; k < lines_; ++k) {
        const int i = order_[static_cast<std::size_t>(k)];
        std::uint64_t any = 0, several = 0;
        for (int e = first_[i]; e < first_[i] + count_[i]; ++e) {
            Entry& entry = entries_[static_cast<std::size_t>(e)];
            entry.fits = fits == nullptr || Few(passed_) ? Fits(entry, shape, passed_)
                                                         : fits(entry, prepared, passed_);
            several |= any & entry.fits;
            any |= entry.fits;
        }
        any_[i] = any;
        several_[i] = several;
        // Lines without candidates are counted in the parent's unindexed lines.
        if (count_[i] == 0 || (passed_ & ~any) == 0) continue;
        Add_One(failed_, passed_ & ~any);
        const std::uint64_t before = passed_;
        passed_ = Below(failed_, job.unindexed_limit - parent_unindexed_, passed_);
        if (passed_ != before) {
            for (int j = k; j > 0; --j)
                order_[static_cast<std::size_t>(j)] = order_[static_cast<std::size_t>(j - 1)];
            order_[0] = i;
        }
        if (passed_ == 0) return;
    }
    passes_ = Neighbours_Pass();
}

int Sub_Box_Candidates::Unindexed(int number) const {
    int failed = 0;
    for (std::size_t k = 0; k < failed_.size(); ++k)
        failed += static_cast<int>((failed_[k] >> number) & 1) << k;
    return parent_unindexed_ + failed;
}

// Neighbour_Test on the lists of every sub-box that passes the candidate test: a pair of
// neighbouring lines whose one candidate each is the same triple counts as one more line
// without a candidate, and the sub-box fails once the count reaches the lines allowed.
std::uint64_t Sub_Box_Candidates::Neighbours_Pass() const {
    std::array<std::uint64_t, 8> pairs{};
    bool any_pair = false;
    for (int i = 1; i <= job.n_search - 1; ++i) {
        const std::uint64_t one = any_[i] & ~several_[i] & any_[i + 1] & ~several_[i + 1] & passed_;
        if (one == 0) continue;
        // In a sub-box of `one` each line has a single entry with its bit.
        std::uint64_t same = 0;
        for (int e = first_[i]; e < first_[i] + count_[i]; ++e) {
            const Entry& a = entries_[static_cast<std::size_t>(e)];
            if ((a.fits & one) == 0) continue;
            for (int f = first_[i + 1]; f < first_[i + 1] + count_[i + 1]; ++f) {
                const Entry& b = entries_[static_cast<std::size_t>(f)];
                if ((a.fits & b.fits & one) != 0 && a.t == b.t) same |= a.fits & b.fits & one;
            }
        }
        if (same == 0) continue;
        any_pair = true;
        Add_One(pairs, same);
    }
    if (!any_pair) return passed_;
    // The pairs added to the lines without a candidate, digit by digit.
    std::array<std::uint64_t, 8> sum{};
    std::uint64_t carry = 0;
    for (std::size_t k = 0; k < sum.size(); ++k) {
        const std::uint64_t a = k < failed_.size() ? failed_[k] : 0, b = pairs[k];
        sum[k] = a ^ b ^ carry;
        carry = (a & b) | (carry & (a ^ b));
    }
    return Below(sum, job.unindexed_limit - parent_unindexed_, passed_);
}

void Sub_Box_Candidates::Write_Level(int level, int number) const {
    for (int i = 1; i <= lines_; ++i) {
        std::vector<Hkl>& out = candidates.list[level][i];
        out.clear();
        for (int e = first_[i]; e < first_[i] + count_[i]; ++e) {
            const Entry& entry = entries_[static_cast<std::size_t>(e)];
            if ((entry.fits >> number & 1) != 0) out.push_back(entry.t);
        }
    }
    candidates.unindexed[level] = Unindexed(number);
}

// ---- The final level --------------------------------------------------------------------------

void Final_Candidates::Begin(const Sub_Box_Candidates& level7, int number, const Tri_Box& box,
                             const std::array<bool, 6>& split) {
    level7_ = &level7;
    number_ = number;
    lines_ = job.n_lines;
    parent_unindexed_ = level7.Unindexed(number);
    n_split_ = 0;
    for (int p = 0; p < 6; ++p) {
        if (split[p]) split_[n_split_++] = p;
        fixed_lo_[p] = split[p] ? 0 : box.ilo[p];
        fixed_hi_[p] = split[p] ? 0 : box.ihi[p];
    }
    const std::size_t n = level7.Entries().size();
    if (stamp_.size() < n) {
        stamp_.resize(n, 0);
        base_.resize(n);
        kept_.resize(n);
    }
    // A new generation makes every entry's terms to be worked out again.
    if (++generation_ == 0) {
        std::fill(stamp_.begin(), stamp_.end(), 0);
        generation_ = 1;
    }
    if (order_lines_ != lines_) {
        order_lines_ = lines_;
        for (int k = 0; k < lines_; ++k) order_[static_cast<std::size_t>(k)] = k + 1;
    }
}

const Sub_Box_Candidates::Entry& Final_Candidates::Base(int e) {
    Sub_Box_Candidates::Entry& b = base_[static_cast<std::size_t>(e)];
    if (stamp_[static_cast<std::size_t>(e)] != generation_) {
        stamp_[static_cast<std::size_t>(e)] = generation_;
        b = level7_->Entries()[static_cast<std::size_t>(e)];
        b.base_min = b.base_max = 0;
        for (int p = 0; p < 6; ++p) {
            b.base_min += Min_Term(b.factor[p], fixed_lo_[p], fixed_hi_[p]);
            b.base_max += Max_Term(b.factor[p], fixed_lo_[p], fixed_hi_[p]);
        }
    }
    return b;
}

bool Final_Candidates::Fits(int e, const Tri_Box& box) {
    const Sub_Box_Candidates::Entry& b = Base(e);
    Q_Int q_min = b.base_min, q_max = b.base_max;
    for (int n = 0; n < n_split_; ++n) {
        const int p = split_[static_cast<std::size_t>(n)];
        q_min += Min_Term(b.factor[p], box.ilo[p], box.ihi[p]);
        q_max += Max_Term(b.factor[p], box.ilo[p], box.ihi[p]);
    }
    return Meets(b, q_min, q_max);
}

void Final_Candidates::Fail_First(int position) {
    const int line = order_[static_cast<std::size_t>(position)];
    for (int k = position; k > 0; --k)
        order_[static_cast<std::size_t>(k)] = order_[static_cast<std::size_t>(k - 1)];
    order_[0] = line;
}

bool Final_Candidates::May_Pass(const Box_Bounds& bounds) {
    const int needed = job.unindexed_limit - parent_unindexed_;
    const auto& entries = level7_->Entries();
    int failed = 0;
    // Only the first lines are looked at: those that failed last.
    for (int k = 0; k < lines_ && k <= needed; ++k) {
        const int i = order_[static_cast<std::size_t>(k)];
        bool member = false, possible = false;
        for (int e = level7_->First(i); e < level7_->First(i) + level7_->Count(i) && !possible;
             ++e) {
            if ((entries[static_cast<std::size_t>(e)].fits >> number_ & 1) == 0) continue;
            member = true;
            const Sub_Box_Candidates::Entry& b = Base(e);
            Q_Int min_lo = b.base_min, max_hi = b.base_max;
            for (int n = 0; n < n_split_; ++n) {
                const int p = split_[static_cast<std::size_t>(n)];
                const Q_Int x = b.factor[p];
                const Param_Bounds& r = bounds[static_cast<std::size_t>(p)];
                min_lo += x >= 0 ? x * r.lo_min : x * r.hi_max;
                max_hi += x >= 0 ? x * r.hi_max : x * r.lo_min;
            }
            possible = Meets(b, min_lo, max_hi);
        }
        if (member && !possible && ++failed == needed) return false;
    }
    return true;
}

std::uint64_t Final_Candidates::Passing_Pieces(const Tri_Box& box, int p,
                                               std::span<const Q_Int> lo,
                                               std::span<const Q_Int> hi) {
    const int pieces = static_cast<int>(lo.size());
    const std::uint64_t all =
        pieces == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << pieces) - 1;
    const int allowed = job.unindexed_limit - parent_unindexed_;
    if (allowed <= 0) return 0;
    if (allowed > 63) return all;
    const auto& entries = level7_->Entries();
    // Per piece, the count of lines left without a candidate, in binary (one word per bit);
    // the lines that failed last go first.
    std::array<std::uint64_t, 7> failed{};
    std::uint64_t passing = all;
    for (int k = 0; k < lines_; ++k) {
        const int i = order_[static_cast<std::size_t>(k)];
        const int end = level7_->First(i) + level7_->Count(i);
        std::uint64_t any = 0;
        bool member = false;
        for (int e = level7_->First(i); e < end && (passing & ~any) != 0; ++e) {
            if ((entries[static_cast<std::size_t>(e)].fits >> number_ & 1) == 0) continue;
            member = true;
            const Sub_Box_Candidates::Entry& b = Base(e);
            Q_Int q_min = b.base_min, q_max = b.base_max;
            for (int n = 0; n < n_split_; ++n) {
                const int q = split_[static_cast<std::size_t>(n)];
                if (q == p) continue;
                q_min += Min_Term(b.factor[q], box.ilo[q], box.ihi[q]);
                q_max += Max_Term(b.factor[q], box.ilo[q], box.ihi[q]);
            }
            const Q_Int x = b.factor[p];
            // Q_min - iq_err <= iq_obs <= Q_max + iq_err on each piece, the ends picked by the
            // sign of the index product once for all pieces.
            const std::span<const Q_Int> for_min = x >= 0 ? lo : hi, for_max = x >= 0 ? hi : lo;
            const Q_Int top = static_cast<Q_Int>(b.obs) + b.err - q_min;
            const Q_Int bottom = static_cast<Q_Int>(b.obs) - b.err - q_max;
            std::uint64_t meets = 0;
            for (int j = 0; j < pieces; ++j) {
                const std::size_t u = static_cast<std::size_t>(j);
                const bool in = x * for_min[u] <= top && x * for_max[u] >= bottom;
                meets |= static_cast<std::uint64_t>(in) << j;
            }
            any |= meets;
        }
        if (!member || (passing & ~any) == 0) continue;
        Add_One(failed, passing & ~any);
        const std::uint64_t before = passing;
        passing = Below(failed, allowed, passing);
        if (passing != before) Fail_First(k);
        if (passing == 0) return 0;
    }
    return passing;
}

bool Final_Candidates::Passes(const Tri_Box& box) {
    const auto& entries = level7_->Entries();
    auto member = [&](int e) {
        return (entries[static_cast<std::size_t>(e)].fits >> number_ & 1) != 0;
    };
    int unindexed = parent_unindexed_;
    // First whether every line keeps a candidate, stopping at each line's first fit.
    for (int k = 0; k < lines_; ++k) {
        const int i = order_[static_cast<std::size_t>(k)];
        const int end = level7_->First(i) + level7_->Count(i);
        bool any_member = false;
        int e = level7_->First(i);
        for (; e < end; ++e) {
            if (!member(e)) continue;
            any_member = true;
            if (Fits(e, box)) break;
        }
        first_fit_[i] = e;
        if (any_member && e == end) {
            Fail_First(k);
            if (++unindexed >= job.unindexed_limit) return false;
        }
    }
    // Then the rest of each list.
    for (int i = 1; i <= lines_; ++i) {
        kept_count_[i] = 0;
        const int end = level7_->First(i) + level7_->Count(i);
        for (int e = level7_->First(i); e < end; ++e) {
            const bool fit =
                member(e) && (e == first_fit_[i] || (e > first_fit_[i] && Fits(e, box)));
            kept_[static_cast<std::size_t>(e)] = fit ? 1 : 0;
            kept_count_[i] += fit ? 1 : 0;
        }
    }
    unindexed_ = unindexed;
    // Neighbour_Test on the kept lists.
    auto single = [&](int i) -> const Hkl& {
        int e = level7_->First(i);
        while (kept_[static_cast<std::size_t>(e)] == 0) ++e;
        return entries[static_cast<std::size_t>(e)].t;
    };
    int x = 0;
    for (int i = 1; i <= job.n_search - 1; ++i)
        if (kept_count_[i] == 1 && kept_count_[i + 1] == 1 && single(i) == single(i + 1) &&
            unindexed + ++x == job.unindexed_limit)
            return false;
    return true;
}

void Final_Candidates::Write_Level(int level) const {
    const auto& entries = level7_->Entries();
    for (int i = 1; i <= lines_; ++i) {
        std::vector<Hkl>& out = candidates.list[level][i];
        out.clear();
        for (int e = level7_->First(i); e < level7_->First(i) + level7_->Count(i); ++e)
            if (kept_[static_cast<std::size_t>(e)] != 0)
                out.push_back(entries[static_cast<std::size_t>(e)].t);
    }
    candidates.unindexed[level] = unindexed_;
}

}  // namespace ganterix::triclinic
