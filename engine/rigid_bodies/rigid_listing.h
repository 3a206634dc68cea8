#pragma once
// What the set-up of a phase of rigid groups lists, and the free atoms' Uij turned into betas.
//
// A group asks for its listing by a negative option, a free atom by a negative P6 (its line) or
// P8 (its betas). The lines go to the screen (Write_Message) and the listing (unit 7); the T and
// L eigen analysis of a TLS group also to the summary (unit 8) in the run's last cycle. The
// banner of the module opens the listing of a run, at its first set-up.

#include <string>
#include <string_view>

namespace engine {

constexpr int Rigid_Listing_Unit = 7;
constexpr int Rigid_Summary_Unit = 8;
// Square radians to square degrees, and radian angstroms to degree angstroms.
constexpr double Square_Degrees = 3282.8064;
constexpr double Degrees = 57.29578;

// The eigen values and vectors of 100 T (hundredths of square angstroms) and of L in square
// degrees of group `group`, on listing_unit, and also on second_unit when cycle is last_cycle.
// T and L hold 11, 22, 33, 12, 13, 23 (square angstroms, square radians; Cartesian frame).
void List_TL_Eigen(std::string_view prefix, const double T[6], const double L[6], int group,
                   int listing_unit, int second_unit, int cycle, int last_cycle);

// The mass of an element symbol of two characters (the symbol is upper-cased in place): error
// 0 and the mass, or error 1 and the mass left as it was for a symbol not in the table (O2 is
// not O: only the symbol itself is looked up).
void Lookup_Atomic_Mass(std::string& symbol, float& mass, int& error);

// The derivatives of the Cartesian offset Rot v of atom a of group g (v from its internal
// coordinates) by the group's THETA, PHI, CHI (k = 0, 1, 2) and by the atom's three internal
// coordinates by its KIND (k = 3, 4, 5; KIND 3 as spherical): component c in D[k + 6 c].
void Calc_Group_Atom_Derivatives(int g, int a, double D[18]);

// The banner, at the first set-up of a run (Reset_Rigid_Listing starts a run).
void Begin_Rigid_Listing();
void Reset_Rigid_Listing();

// After the groups of phase iph are placed: the phase header and the masses of the groups that
// ask for them, then, atom by atom, the free atoms' lines and Uij conversions and the listed
// groups' lines. Stops the run on a free atom's P7 that is neither 0 nor 1 with Uij given.
void List_Rigid_Groups(int iph, int Nat, int offset);

// True while a Quiet_Rigid_Listing lives.
bool Rigid_Listing_Quiet();

// While one lives, the set-up lists nothing (the searches' structure factor); the Uij of free
// atoms are still turned into betas.
class Quiet_Rigid_Listing {
  public:
    Quiet_Rigid_Listing();
    ~Quiet_Rigid_Listing();
    Quiet_Rigid_Listing(const Quiet_Rigid_Listing&) = delete;
    Quiet_Rigid_Listing& operator=(const Quiet_Rigid_Listing&) = delete;

  private:
    bool before_;
};

}  // namespace engine
