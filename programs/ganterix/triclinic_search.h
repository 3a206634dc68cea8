// The records of the triclinic search: boxes of the six reciprocal parameters, the ranges and
// modes a hypothesis sets, the found list and the box tests (declared for the tests).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "ganterix.h"

namespace ganterix::triclinic {

enum Parameter { A = 0, B, C, D, E, F };

constexpr std::size_t max_candidates = 200;  // per line and level in this search
constexpr std::size_t max_pairs = 150;
constexpr int max_found = 101;  // the stored solutions and the candidate under evaluation

struct Tri_Box {
    std::array<float, 6> lo{}, hi{};
    std::array<Q_Int, 6> ilo{}, ihi{};
};

enum class Relation { none, d_from_a, d_from_b, d_from_ab, b_from_a, e_from_bc };
enum class Feasibility { accept, reject, leave_f_loop };

struct Found_Entry {
    std::array<float, 6> q{};     // A..F
    std::array<float, 6> cell{};  // a, b, c, alpha, beta, gamma
};

struct Hk0_Pair {
    float lower = 0, upper = 0, q_fail = 0;
};

struct Triclinic_Search {
    // Triclinic_Ranges and Triclinic_Mode.
    std::array<float, 6> range_lo{}, range_hi{};
    std::array<bool, 6> halved{}, final_split{};
    Relation relation_d = Relation::none, relation_b = Relation::none, relation_e = Relation::none;
    float d_ref = 0, d_tol = 0, b_ref = 0, b_tol = 0, e_ref = 0, e_tol = 0;
    // Find_Hk0_Pairs.
    std::vector<Hk0_Pair> pairs;
    float a_mid = 0, b_mid = 0;
    // Volume limits of the box test (squared).
    float vol2_hi = 0, vol2_lo = 0, vol2_cap = 0;
    // Level1_Cache.
    Line_Array<std::vector<Hkl>> cache;
    bool cache_valid = false;
    // The found list.
    std::array<Found_Entry, max_found + 1> found{};
    int found_entries = 1, found_count = 0;
    std::array<int, 9> iterations{};
    bool stop = false;
};

inline Triclinic_Search search;

// Where the integer ends of a parameter can lie in the boxes still to come below a loop of
// the final level: the lower end within [lo_min, lo_max], the upper end within
// [hi_min, hi_max].
struct Param_Bounds {
    Q_Int lo_min = 0, lo_max = 0, hi_min = 0, hi_max = 0;
};
using Box_Bounds = std::array<Param_Bounds, 6>;

// The ends of a box's parameter as they stand.
Param_Bounds Exact_Bounds(const Tri_Box& box, int p);
// The ends of the pieces [lo_first, hi_first] .. [lo_last, hi_last] of a parameter, pieces
// whose ends grow from the first to the last.
Param_Bounds Piece_Bounds(float lo_first, float hi_first, float lo_last, float hi_last);

// What the sub-boxes of one box at levels 2 to 7 make of the parameters: each halved
// parameter takes one of its two halves (a bit of the sub-box's number, in the order of the
// loops), the derived ones take the intervals their rules give on the halves of A, B and C
// (the low bits of the number), the others keep the box's.
struct Sub_Box_Shape {
    int bits = 0;
    std::array<int, 6> bit{};                        // -1 when not halved
    std::array<int, 6> param{};                      // the parameter of each bit
    std::array<std::array<Q_Int, 2>, 6> lo{}, hi{};  // the halves' ends
    int derivation_bits = 0;
    std::array<bool, 6> derived{};
    std::array<std::array<Q_Int, 8>, 6> derived_lo{}, derived_hi{};
    std::array<bool, 6> varying{};  // halved or derived
};

// The candidate lists of all the sub-boxes of one box at once: Refine_Candidates_Triclinic of
// each sub-box, with the Q terms that a sub-box shares with the box summed once for the box
// and the other terms summed once per half, so that each triple gets the set of sub-boxes
// whose lines' windows it meets; a triple whose Q does not depend on what the sub-boxes
// change is not tested again.
class Sub_Box_Candidates {
  public:
    // The box's candidates: the lists of level 1, or those of sub-box `number` of the box
    // above (`parent`).
    void Begin(int list_level, const Tri_Box& box, const Sub_Box_Shape& shape);
    void Begin(const Sub_Box_Candidates& parent, int number, const Sub_Box_Shape& shape);
    // The candidate test (fewer unindexed lines than allowed) and the neighbour test of
    // sub-box `number`, both worked out for every sub-box at once.
    bool Passes(int number) const { return (passes_ >> number & 1) != 0; }
    int Unindexed(int number) const;
    // The sub-boxes that pass the candidate test.
    std::uint64_t Passed() const { return passed_; }
    // The lists of sub-box `number` as level `level` of the candidate lists.
    void Write_Level(int level, int number) const;

    // Kept small: every level copies the entries its sub-box keeps.
    struct Entry {
        Hkl t;
        // Of A..F in Q: h^2, k^2, l^2, hk, kl, hl (the indices of the search stay below 9).
        std::array<std::int16_t, 6> factor{};
        std::int32_t obs = 0, err = 0;
        Q_Int base_min = 0, base_max = 0;  // the terms of the parameters that do not vary
        std::uint64_t fits = 0;  // the sub-boxes in which the triple meets the line's window
    };
    std::span<const Entry> Entries() const { return {entries_.data(), size_}; }
    int First(int line) const { return first_[line]; }
    int Count(int line) const { return count_[line]; }

  private:
    void Finish(const Sub_Box_Shape& shape);
    std::uint64_t Neighbours_Pass() const;
    // The sub-boxes among `alive` whose Q range of the triple meets its line's window, one by
    // one.
    std::uint64_t Fits(const Entry& e, const Sub_Box_Shape& shape, std::uint64_t alive) const;

    std::vector<Entry> entries_;
    std::size_t size_ = 0;
    Line_Array<int> first_{}, count_{};
    Line_Array<std::uint64_t> any_{}, several_{};  // sub-boxes with a candidate, with two
    std::array<std::uint64_t, 6> failed_{};        // per sub-box, the count of lines without one
    std::uint64_t passed_ = 0;
    std::uint64_t passes_ = 0;  // those that pass the neighbour test too
    int lines_ = 0, parent_unindexed_ = 0;
    std::array<int, max_lines> order_{};  // the lines, those that failed last first
    int order_lines_ = 0;
};

// The candidate lists of the final level's combinations of one level-7 sub-box, the
// combinations in which the lines that failed last keep no candidate found out first; a look
// at those lines over the combinations still to come leaves them out when none can pass.
class Final_Candidates {
  public:
    // The lists of sub-box `number` of `level7`; the parameters in `split` are cut into
    // pieces, the others keep their values in `box`.
    void Begin(const Sub_Box_Candidates& level7, int number, const Tri_Box& box,
               const std::array<bool, 6>& split);
    // False only when no combination within the bounds can pass the candidate test.
    bool May_Pass(const Box_Bounds& bounds);
    // The pieces (at most 64) of split parameter p that pass the candidate test, the other
    // parameters as in `box`: piece j has the integer ends lo[j], hi[j]. Each triple meets its
    // line's window on a run of pieces, so a line is looked at once for all of them.
    std::uint64_t Passing_Pieces(const Tri_Box& box, int p, std::span<const Q_Int> lo,
                                 std::span<const Q_Int> hi);
    // The candidate test and the neighbour test of the combination `box`; when it passes, its
    // lists are kept for Write_Level.
    bool Passes(const Tri_Box& box);
    void Write_Level(int level) const;

  private:
    const Sub_Box_Candidates::Entry& Base(int e);
    bool Fits(int e, const Tri_Box& box);
    void Fail_First(int position);

    const Sub_Box_Candidates* level7_ = nullptr;
    int number_ = 0;
    std::array<int, 6> split_{};
    int n_split_ = 0;
    std::array<Q_Int, 6> fixed_lo_{}, fixed_hi_{};
    // Per entry of level 7: whether it belongs to the sub-box, and the terms of the
    // parameters that are not cut, worked out when the entry is first tested.
    std::vector<std::uint32_t> stamp_;
    std::vector<Sub_Box_Candidates::Entry> base_;
    std::uint32_t generation_ = 0;
    std::vector<std::uint8_t> kept_;
    Line_Array<int> kept_count_{}, first_fit_{};
    int lines_ = 0, parent_unindexed_ = 0, unindexed_ = 0;
    std::array<int, max_lines> order_{};  // the lines, those that failed last first
    int order_lines_ = 0;
};

// A bound in the integers of 1e-8 A^-2, truncated.
Q_Int Scaled(float x);
void Set_Scaled(Tri_Box& box, int p);
void Box_Q_Range(const Tri_Box& box, const Hkl& t, Q_Int& q_min, Q_Int& q_max);
void Add_Candidate(std::vector<Hkl>& list, const Hkl& t);
bool Triclinic_Volume_Test(const Tri_Box& box);
Feasibility Level1_Feasibility(const Tri_Box& box);
bool Build_Level1_Candidates(const Tri_Box& box);
bool Neighbour_Test(int level);
bool Found_List_Test(const Tri_Box& box);
float Acos_Limited(float x);
void Direct_Cell(const std::array<float, 6>& q, std::array<float, 6>& cell);
void Reset_Found_List();
void Hand_Off(const std::array<float, 6>& q);
void Descend_Triclinic();

}  // namespace ganterix::triclinic
