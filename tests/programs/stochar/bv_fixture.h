// Made by make_bv_fixture.py (cctbx symmetry, numpy sums, R0 and B of bond_valence.tsv).
#pragma once
namespace stochar_fixture {
inline constexpr double Rutile_a = 4.5937, Rutile_c = 2.9587, Rutile_x = 0.30476;
inline constexpr double Rutile_Bvs_Ti = 4.068206, Rutile_Bvs_O = 2.034103;
inline constexpr double Rutile_Bv_Cost = 4.547096;  // multiplicities 2 and 4
}  // namespace stochar_fixture
