#pragma once
// Test helper of the structure-factor tests: a job of one pattern filled directly (phases,
// atoms, the pattern's species table), and the independent references the tests compare with:
// the P 1 expansion of a phase from the library's operators, summed in double precision, and
// central finite differences of any routine.

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "crystal/cell_core.h"
#include "engine/storage/data_model.h"
#include "engine/storage/job_defaults.h"
#include "engine/storage/run_arrays.h"
#include "symmetry/symmetry_construct.h"

namespace sf_test {

using quarnel::Vec3;

inline Vec3 V(float x, float y, float z) {
    return Vec3{{x, y, z}};
}

// A job of one pattern with small run-time arrays, reset before each test.
class Structure_Job : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Deallocate_Refinement_Arrays();
        engine::Reset_Job_Defaults();
        engine::Dimensions = {1, 400, 40, 80, 8};
        engine::Allocate_Refinement_Arrays();
        engine::Phase_Flags.Nph = 1;
        engine::Pattern_Block.Jtyp(1, 1) = 1;
        engine::Run_Controls.Num_Refined_Params = 0;
        engine::Run_Controls.Cry = 0;
    }
    void TearDown() override { engine::Deallocate_Refinement_Arrays(); }
};

// Sets phase iph to the group of the symbol in the cell, with Nsym, Cen and the lattice
// factors as the control-file reader leaves them for a group given by its symbol: the reduced
// operators, Cen 2 for a group centric at the origin, n = lattice points x Cen.
void Set_Phase(int iph, std::string_view symbol, const Vec3& lengths, const Vec3& angles,
               int jbt = 0);

// Phase iph summed as acentric over the whole operator list of a cell's lattice point (a centric
// group then has every operator and its inverse, n = lattice points), as for a centre off the
// origin.
void Sum_Every_Operator(int iph);

// Appends an atom to the last phase (atoms of phase iph follow those of the earlier phases);
// returns its number. The species is that of pattern 1.
int Add_Atom(int iph, std::string_view label, std::string_view typ, const Vec3& r, float biso,
             float occ, int species);

// Species j of pattern 1: a neutron scatterer of Fermi length b, or X-ray coefficients.
void Set_Neutron_Species(int j, std::string_view key, float b);
void Set_Xray_Species(int j, std::string_view key, const float a[4], const float b[4], float c,
                      float fp, float fpp, float z);
// Seven magnetic coefficients A, a, B, b, C, c, D of <j0>.
void Set_Magnetic_Species(int j, std::string_view key, const float c[7]);

// The distinct images of r under every operator of the group (modulo the cell), with the
// rotation of the first operator that gave each.
struct Image {
    quarnel::DVec3 r;
    quarnel::IMat3 R;
    quarnel::DVec3 t;
};
std::vector<Image> Distinct_Images(const quarnel::SpaceGroup_Record& g, const quarnel::DVec3& r);

// F(h) of the P 1 expansion of the atoms of phase iph: sum over the distinct images of every
// atom of occ_chem (f + i f'') exp(-B s2) exp(-h' beta h') exp(2 pi i h.r'), in double; the
// chemical occupancy is the atom's Occ times its general multiplicity over its site's.
std::complex<double> Direct_Sum(int iph, const Vec3& h, double s2,
                                const std::function<std::complex<double>(int iat)>& factor);

// (sin(theta)/lambda)^2 of h in the phase's cell.
float S2_Of(int iph, const Vec3& h);

// Central difference of `value` by slot `slot` of atom iat, from steps `step` and `step` / 2
// (Richardson), the phases prepared afresh and the cycle counter advanced at each evaluation.
double Slot_Difference(int iat, int slot, float step, const std::function<double()>& value);

}  // namespace sf_test
