// The records of the triclinic search: boxes of the six reciprocal parameters, the ranges and
// modes a hypothesis sets, the found list and the box tests (declared for the tests).
#pragma once

#include <array>
#include <cstddef>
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

void Set_Scaled(Tri_Box& box, int p);
void Box_Q_Range(const Tri_Box& box, const Hkl& t, Q_Int& q_min, Q_Int& q_max);
void Add_Candidate(std::vector<Hkl>& list, const Hkl& t);
bool Triclinic_Volume_Test(const Tri_Box& box);
Feasibility Level1_Feasibility(const Tri_Box& box);
bool Build_Level1_Candidates(const Tri_Box& box);
void Refine_Candidates_Triclinic(const Tri_Box& box, int level);
bool Neighbour_Test(int level);
bool Found_List_Test(const Tri_Box& box);
float Acos_Limited(float x);
void Direct_Cell(const std::array<float, 6>& q, std::array<float, 6>& cell);
void Reset_Found_List();
void Hand_Off(const std::array<float, 6>& q);
void Descend_Triclinic();

}  // namespace ganterix::triclinic
