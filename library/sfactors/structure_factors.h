// Structure factors of an atom list in a space group, for X-rays, electrons and neutrons.
//
// Two ways in. For a whole reflection list, Init_SF_Tables builds module-level tables (form
// factors per atom and reflection, rotated indices and phase shifts per operator and
// reflection); Calc_SF_Reflection_List then fills the temperature and trigonometric tables and
// sums them into |Fc|, phase, A and B of every reflection, and Update_SF_For_Atom recomputes only
// the columns of atoms that moved. For single reflections, Init_SF_Single_HKL prepares per-species
// form-factor coefficients and Calc_SF_Single_HKL evaluates any h, with derivatives by
// refinement code. The factor of a centre of symmetry at the origin and of the lattice centrings
// is folded into the scattering factors, so every sum runs over the reduced operators only.
//
// Everything is single precision and module-level; the routines are not re-entrant. Tables are
// indexed from 1, the atom (or operator) index first: AF0(i, r), HR(j, r).
//
// Radiation texts: "XRA" X-rays (the default), "ELE" electrons (Mott-Bethe from the X-ray form
// factors), "NUC" or "NEU" neutrons (Fermi lengths). The table set-ups read the first three
// characters after leading blanks in any case; the calculations compare the text exactly. A text
// that a routine does not recognise raises the module's error and computes nothing.
//
// A second set of routines (Scattering_Species_Record) keeps the scattering data of chemical
// species in one record, with user-given additional factors, for Calc_SF_Species_HKL.
#pragma once

#include <complex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "crystal/atom_records.h"
#include "crystal/reflection_records.h"
#include "formats/formats_core.h"
#include "numerics/array.h"
#include "numerics/error_state.h"
#include "scattering/scattering_tables_xray.h"
#include "symmetry/symmetry_record.h"

namespace quarnel {

// Error state. The routines that build tables clear the flag (not the text) when they start.
inline Error_State StructureFactor_Error_State;
inline bool& StructureFactor_Error = StructureFactor_Error_State.Flag;
inline std::string& StructureFactor_Error_Text = StructureFactor_Error_State.Text;

// True once a table set-up ended without error; never set back.
inline bool SF_Tables_Ready = false;

// Tables of the reflection-list calculation (Natoms x Nref unless said).
inline Array<float, 2> AF0;   // form factor (f0 + f' for X-rays, Mott-Bethe for electrons) x K
inline Array<float, 1> AFP;   // X-rays f'; neutrons Fermi length x K (list) or b (single h)
inline Array<float, 1> AFPP;  // X-rays f'' x K
inline Array<IVec3, 2> HR;    // (NumOps, Nref): h R_j
inline Array<float, 2> HTR;   // (NumOps, Nref): h . t_j in cycles
inline Array<float, 2> TH;    // occ exp(-Biso s^2)
inline Array<float, 2> Aj;    // sum over operators of cos(2 pi (h R_j x + h t_j)) T_ij
inline Array<float, 2> Bj;    // the same with sin; zero when the centre is at the origin

// Tables of the single-reflection calculation.
inline Array<int, 1> Atom_Species;  // species of each atom, 1..Num_Species
inline int Num_Species = 0;
inline Array<float, 2> Coef_A;  // (4, Num_Species) a1..a4
inline Array<float, 2> Coef_B;  // (4, Num_Species) b1..b4
inline Array<float, 1> Coef_C;
inline Array<float, 1> Coef_Z;  // atomic number as a real

// Reflection-list tables.
void Init_SF_Tables(const Reflection_List_Record& reflections, const Atom_List_Record& atoms,
                    const SpaceGroup_Record& group, std::optional<std::string_view> mode = {},
                    std::optional<float> lambda = {}, std::optional<int> unit = {});
void Init_SF_Tables_With_TH(const Reflection_List_Record& reflections,
                            const Atom_List_Record& atoms, const SpaceGroup_Record& group,
                            std::optional<std::string_view> mode = {},
                            std::optional<float> lambda = {}, std::optional<int> unit = {});

// Table fillers (called by Init_SF_Tables; public for callers that rebuild one part).
void Fill_SF_Tables(const Reflection_List_Record& reflections, const Atom_List_Record& atoms,
                    const SpaceGroup_Record& group, std::optional<std::string_view> mode = {},
                    std::optional<float> lambda = {}, std::optional<int> unit = {});
void Fill_AF0_Xrays(const Reflection_List_Record& reflections, const Atom_List_Record& atoms,
                    std::optional<float> lambda = {}, std::optional<int> unit = {});
void Fill_AF0_Electrons(const Reflection_List_Record& reflections, const Atom_List_Record& atoms,
                        std::optional<int> unit = {});
void Fill_AFP_Neutrons(const Atom_List_Record& atoms, std::optional<int> unit = {});

void Calc_HR_HTR_Tables(const Reflection_List_Record& reflections, const SpaceGroup_Record& group);
void Calc_TH_Table(const Reflection_List_Record& reflections, const Atom_List_Record& atoms);
void Calc_Aj_Bj_Tables(const Reflection_List_Record& reflections, const Atom_List_Record& atoms,
                       const SpaceGroup_Record& group);
void Sum_SF_Xray(Reflection_List_Record& reflections, const Atom_List_Record& atoms, int code);
void Sum_SF_Neutron(Reflection_List_Record& reflections, const Atom_List_Record& atoms, int code);

// Structure factors of every reflection of the list (argument order: atoms, group, list).
void Calc_SF_Reflection_List(const Atom_List_Record& atoms, const SpaceGroup_Record& group,
                             Reflection_List_Record& reflections,
                             std::optional<std::string_view> mode = {},
                             std::optional<float> lambda = {});

// After the atoms numbered atom_numbers(1..n) changed: mode "CO" (positions, anisotropic
// coefficients) or "TH" (occupancy, Biso) recomputes their columns, then every reflection is
// summed again.
void Update_SF_For_Atom(Reflection_List_Record& reflections, const Atom_List_Record& atoms,
                        const SpaceGroup_Record& group, std::span<const int> atom_numbers, int n,
                        std::optional<std::string_view> mode = {},
                        std::optional<std::string_view> radiation = {});

// Single reflections.
void Init_SF_Single_HKL(const Atom_List_Record& atoms, std::optional<std::string_view> mode = {},
                        std::optional<float> lambda = {}, std::optional<int> unit = {});
void Set_Species_Xray_Coefs(const Atom_List_Record& atoms, std::optional<float> lambda = {},
                            bool electrons = false, std::optional<int> unit = {});

// value: |F(h)|^2 (mode "S"), or the mean of |F(h)|^2 and |F(-h)|^2 (mode "P"). Derivatives by
// refinement code are added into derivatives(code), which the caller sizes and zeroes.
void Calc_SF_Single_HKL(std::string_view mode, std::string_view radiation, const IVec3& hkl,
                        float s2, const Atom_List_Record& atoms, const SpaceGroup_Record& group,
                        float& value, Array<float, 1>* derivatives = nullptr,
                        std::complex<float>* F = nullptr);
// The same for reflection r of the tabulated list.
void Calc_SF_Table_HKL(std::string_view mode, std::string_view radiation, int r, float s2,
                       const Atom_List_Record& atoms, const SpaceGroup_Record& group, float& value,
                       Array<float, 1>* derivatives = nullptr, std::complex<float>* F = nullptr);

// The list with its structure factors, one line of 123 characters per reflection.
void Write_SF_List(int unit, const Reflection_List_Record& reflections,
                   std::optional<std::string_view> mode = {});

// ---------------------------------------------------------------------------------------------
// Scattering species.

constexpr int Max_Additional_Species = 20;
constexpr std::size_t Species_Symbol_Length = 6;

struct Scattering_Species_Record {
    int Species_Count = 0;
    Array<std::string, 1> Species_Symbol;
    Array<float, 1> B_Real;
    Array<float, 1> B_Imag;
    Array<float, 1> F_Prime;
    Array<float, 1> F_Double_Prime;
    Array<Xray_Factor_Entry, 1> Xray_Coeff;
};

void Allocate_Scattering_Species(int n, Scattering_Species_Record& record);

// Lines "B_<symbol> b' b''", "DELT_<symbol> f' f''" and "XCOEFF_<symbol> a1..a4 b1..b4 c" (any
// case), one species each; other lines are passed over.
void Read_Additional_Scattering_Factors(std::span<const std::string> lines,
                                        Scattering_Species_Record& record, bool& ok,
                                        std::string& message);
// The same over the lines of a file held in memory.
void Read_Additional_Scattering_Factors(const File_Lines& lines, Scattering_Species_Record& record,
                                        bool& ok, std::string& message);

float Calc_Form_Factor(float s, const Vec<float, 4>& a, const Vec<float, 4>& b, float c);

// Neutron, X-ray and electron structure factors of one reflection (real indices allowed); the
// species of atom i is atoms.Atoms(i).Indices(1). The electron value is the Mott-Bethe numerator
// sum w (Z - f0), without the constant and the division by s2.
void Calc_SF_Species_HKL(const Vec3& h, float s2, const Atom_List_Record& atoms,
                         const SpaceGroup_Record& group, const Scattering_Species_Record& species,
                         std::complex<float>& F_neutron, std::complex<float>& F_xray,
                         std::complex<float>& F_electron);

// One species per chemical element of the list: Fermi length, dispersion at lambda, X-ray
// coefficients, overridden by the additional factors. Rewrites each atom's chemical symbol,
// atomic number and species number (Indices(1)).
void Build_Scattering_Species(Atom_List_Record& atoms, Scattering_Species_Record& species, bool& ok,
                              std::string& message, std::optional<float> lambda = {},
                              std::optional<int> unit = {},
                              const Scattering_Species_Record* additional = nullptr);

}  // namespace quarnel
