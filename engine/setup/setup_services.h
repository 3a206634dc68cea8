#pragma once
// Routines of other engine folders that the run set-up calls and whose own headers are not yet
// part of the tree. Each declaration is the one its folder gives; when that folder's header
// arrives, it replaces the line here.

namespace engine {

// engine/profiles: the working tables of the axial-divergence asymmetry (once per process).
void Init_Axial_Asym_Tables();

// engine/data: the reflections of `phase` in pattern n, generated from its symmetry or read from
// its reflection file, within the capacity of the reflection arrays.
void Generate_Reflections(int n, int max_reflections, int phase);
void Read_Reflection_File(int n, int max_reflections, int phase);

// engine/structure: the scattering tables of the species of phase iph in pattern ipat (Nsc the
// pattern's |Nsc|, lambda_column the column of the anomalous-dispersion table, Jtyp the phase's
// |Jtyp| in the pattern); and the X-ray coefficients of user-supplied species j.
void Load_Scatt_Tables(int ipat, int iph, int Nat, int Nsc, int lambda_column, int Jtyp);
void Check_Scatt_Coeffs(int j, int ipat);

// engine/structure: the magnetic form factor of an atom from its tabulated coefficients (the
// set-up passes the negated form-factor number of an "MPOL" atom), and the form factor of a
// spin-density model atom at s^2 = (sin(theta)/lambda)^2; the first result is the value.
void Calc_Magnetic_Form_Factor(int pattern, int form_factor, int atom, float s2, float& value,
                               float& second);
void Calc_Spin_Density_Model(int pattern, int atom, float s2, int mode, float& value,
                             float& second);
// The magnetic form-factor number of an atom in a pattern, given by the scattering tables.
int Atom_Magnetic_Species(int atom, int pattern);

// engine/intensities: the coefficients of the absorption correction of a time-of-flight
// cylinder of the given muR.
void Set_Cylinder_Absorption(float muR);

// engine/setup (parameter names): NAMPAR(1..npar) of the varied parameters.
void Get_Param_Name(int npar);

}  // namespace engine
