#pragma once
// Scattering tables of the chemical species: before the first cycle every atom of every phase
// gets, in every pattern, a species of the pattern's species table (X-ray coefficients with
// f' and f'', a neutron Fermi length, magnetic form-factor coefficients, or only the chemical
// part of an object), and the species are listed in the run listing (unit 7).
//
// The species table of pattern n is held in the pattern block: species j has the key
// Scatt_Name(j, n), the 60 values Scatt_Table_Y(1..60, j, n), f' (or the Fermi length)
// Scatt_Value1(j, n) and f'' Scatt_Value2(j, n). Layout of the values: X-ray a1, b1, a2, b2,
// a3, b3, a4, b4, c, then f(0) and Z; magnetic A, a, B, b, C, c, D of <j0> (then of <j2>,
// <j4> and <j6> for "MPOL"). The user-supplied species take species 1 to |Nsc|.

#include <array>
#include <string_view>

namespace engine {

constexpr int Max_Chemical_Species = 16;

// The special form-factor keys: 1 to 8 are object form factors, 9 to 15 refinable magnetic
// form factors.
inline constexpr std::array<std::string_view, 15> Special_Form_Factor_Keys = {
    "SPHS", "PARA", "ELLI", "CYLI", "SASH", "TORE", "SPHE", "ANOM",
    "MPOL", "DIPO", "QUAD", "HXAP", "OCTU", "DISP", "MULT"};

// The index 1 to 15 of a special key, 0 for any other text (compared as four characters).
int Special_Key_Index(std::string_view typ);

// Gives the atoms of phase iph their species in pattern ipat and lists them; Nsc is |Nsc| of
// the pattern, lambda_column the column 1 to 5 of the anomalous-dispersion table, Jtyp |Jtyp|
// of the phase in the pattern (1 or 3 neutrons, 4 electrons, other values X-rays). A species
// that cannot be found, or a 17th species in a pattern, stops the run.
void Load_Scatt_Tables(int ipat, int iph, int Nat, int Nsc, int lambda_column, int Jtyp);

// Fills the X-ray coefficients of user-supplied species j of pattern ipat from the internal
// table, looked up by the species' key; an unknown key stops the run.
void Check_Scatt_Coeffs(int j, int ipat);

}  // namespace engine
