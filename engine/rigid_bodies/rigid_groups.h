#pragma once
// Phases built of rigid groups (phase kind 4): the groups of a phase recognised from its atom
// labels and placed from their origins, angles and internal coordinates once per cycle, and the
// structure factor of such a phase with the derivatives chained to the group parameters.
//
// A label is a prefix of one or two characters and a number (C1, Fe12): number 1 opens a group,
// a higher number adds the atom to the group opened last, a label without a digit is a free
// atom. The group's first atom carries its option in P6 (1 standard group, 5 TLS group; the
// fraction times 100 is IPG, 1 asking for the mass-weighted centre), THETA, PHI (slots 7, 8),
// CHI (15) and the origin X0, Y0, Z0 (12-14); every group atom carries its internal coordinates
// in slots 9-11 by the group's KIND (0 spherical r, theta, phi; 1 Cartesian; 2 cylindrical rho,
// phi, z; 3 as 0). Angles are radians at run time.
//
// A TLS group takes 21 consecutive phase parameters (slots of the phase in the pattern) from
// First_TLS_Slot on, in the order T11 T22 T33 T12 T13 T23, L11 L22 L33 L12 L13 L23, S11 S22 S33
// S12 S13 S23 S21 S31 S32 (square angstroms, square radians, radian angstroms; Cartesian frame of
// the phase cell); S22 follows from the trace condition, S22 = -(S11 + S33), and is written back.
// An atom at Cartesian offset r from the group's centre (the mass centre with IPG 1, else the
// origin) gets U = T + A L A' + A S + S' A' with A = [[0, r3, -r2], [-r3, 0, r1], [r2, -r1, 0]],
// and the factor exp(-2 pi^2 m' U m) with m = M' h' the Cartesian reciprocal vector (M the phase's
// Cartesian-to-fractional matrix), which is the fractional tensor M U M'.
//
// Names used elsewhere for what this header declares:
// - `Apply_Rigid_Groups` is also called the structure factor of rigid bodies.
// - `First_TLS_Slot` is `TLS_First_Slot`.

#include <array>
#include <string>
#include <string_view>

#include "numerics/array.h"

namespace engine {

constexpr int Max_Rigid_Groups = 90;
constexpr int Max_Rigid_Phase_Atoms = 830;
// The control file's further phase parameters begin after the 97 ordinary ones; the TLS blocks
// are read and written there.
constexpr int First_TLS_Slot = 98;
constexpr int TLS_Block_Size = 21;

struct Rigid_Group {
    std::string Prefix;
    int Phase = 0;
    int First_Atom = 0;  // engine atom number of the group's first atom
    int Option = 0;      // signed: a negative option asks for the group's listing
    int IPG = 0;
    double Origin[3] = {0, 0, 0};
    double Theta = 0, Phi = 0, Chi = 0;
    double Rot[3][3] = {};
    double dRot_dTheta[3][3] = {}, dRot_dPhi[3][3] = {}, dRot_dChi[3][3] = {};
    double Mass = 0;
    double Mass_Centre[3] = {0, 0, 0};  // Cartesian, relative to the origin
    double T[6] = {}, L[6] = {}, S[9] = {};
    bool Is_TLS = false;
    int TLS_Slot = 0;  // first phase slot of the group's TLS block
    // A satellite group (option 2): its main group, and the engine atoms of the main group that
    // give its origin and, when Ref_Atom2 is not 0, its direction (Ref_Atom1 - Ref_Atom2).
    int Ref_Group = 0, Ref_Atom1 = 0, Ref_Atom2 = 0;
    double Ref_Pos1[3] = {0, 0, 0}, Ref_Pos2[3] = {0, 0, 0};
    // Reference atom 2 belongs to a later group: the set-up places the phase again, so that the
    // direction follows where that atom stands, and the gradient goes to that group before it
    // hands its own on.
    bool Ref2_Later = false;
};

// The prefix and number of a group label; false (prefix and seq untouched) for a label whose
// digits do not follow a prefix of one or two characters as one number (ABC1, C1A).
bool Split_Group_Label(std::string_view label, std::string& prefix, int& seq);

// The mass of an element from the first characters of a species (case ignored; a charge or
// digits after the symbol are left out: O2- is O); 0 when unknown.
float Element_Mass(std::string_view species);

// Where the control file gives atom iat, "job.zid, line 72", as the reader names a line; empty
// for an atom that no line of it gave.
std::string Atom_Record_Place(int iat);

// Before a stop of the set-up on atom iat: the line " => job.zid, line 72: the record of atom
// T2" (nothing for an atom that no line gave), and, once Check_Rigid_Group_Setup has built the
// job's own values, that the refinement is what ended: its cycles made the values.
void Write_Atom_Record_Place(int iat);

// The set-up of every rigid-body phase that a pattern takes, done once before the run's files
// are kept, silently, and then forgotten: what it cannot build stops the run there, naming the
// atom's line, and the job's files stay as they were. The atoms' values, the phases' parameters
// and the run's controls are as they were after it, so the run sets its groups up as before.
void Check_Rigid_Group_Setup();

// Forgets the groups of the previous run: the next structure factor of every rigid-body phase
// sets its groups up again.
void Reset_Rigid_Groups();

// The once-a-cycle stamp that both structure factors of such phases share: true when phase iph
// has not had its groups set up in the current cycle (a new cycle makes every phase due).
bool Rigid_Groups_Due(int iph);

// Recognises and places the groups of phase iph (atoms offset + 1 .. offset + Nat), the TLS
// tensors taken from the phase's parameters in pattern ipat, its molecules included (each as
// soon as its atoms are registered, then Apply_Molecules after the groups' listing); stops the
// run on a bad group.
void Setup_Rigid_Groups(int ipat, int iph, int Nat, int offset);

// The set-up of the searches' structure factor, without listings, TLS tensors, mass centres or
// the .ort file: the groups of phase iph recognised, satellites resolved, and the atoms of
// standard and satellite groups placed (those of groups given by positions and of TLS groups
// keep their positions; molecules are only registered). The phase's number of molecules.
int Setup_Satellite_Groups(int iph, int Nat, int offset);

// Group g (1 .. Rigid_Group_Count()) and the group of an engine atom (0 for a free atom).
const Rigid_Group& Group_Of_Number(int g);
int Rigid_Group_Count();
int Atom_Rigid_Group(int iat);

// Places a group atom by its local vector l (before the group's rotation): its offset Rot l,
// its position Origin + M Rot l written into slots 1-3, and no derivatives of l of its own
// (a molecule's atoms follow from one another's internal coordinates).
void Place_Group_Atom(int iat, const double l[3]);

// The Cartesian U (11, 22, 33, 12, 13, 23) of an atom at offset r from its group's centre.
std::array<double, 6> TLS_Displacement(const Rigid_Group& g, const double r[3]);

// With the arguments of Calc_Crystal_SF; the structure factor into `result`, the groups set up
// at the first call of each cycle.
void Apply_Rigid_Groups(int ipat, int iref, int iph, int Nsym, int Nat, int offset, int Cen,
                        const quarnel::Vec3& h, float s2, float& result);

}  // namespace engine
