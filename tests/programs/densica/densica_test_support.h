// Shared pieces of densica's tests: runs in a scratch directory, the binary map file read back
// field by field, and structure factors summed here over the atoms of the whole cell.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "crystal/atom_files.h"
#include "crystal/cell_files.h"
#include "densica.h"
#include "numerics/runtime_units.h"
#include "support/console_files.h"
#include "symmetry/symmetry_construct.h"

namespace densica_test {

// The scratch-file helpers shared by the tests of console programs.
using console_test::Read_File;
using console_test::Write_File;

// What the binary map file holds after the cell, group and atom records.
struct Binary_Map {
    std::string title, version;
    quarnel::Cell_Type cell;
    std::string inp, bin, fou, atm;
    std::int32_t columns[9]{}, list_state = 0, kind = 0, peaks = 0, n[3]{};
    float dist[3]{}, f000 = 0, scale = 0, s[2]{}, sigma_factor = 0, min_max[2]{}, box[6]{},
                     steps[3]{}, mean_sigma[2]{};
    std::vector<float> rho;  // x fastest
    bool ok = false;
    bool ends_after_density = false;
    float at(int i, int j, int k) const {  // 0-based grid indices
        return rho[(static_cast<std::size_t>(k) * n[1] + j) * n[0] + i];
    }
};

inline Binary_Map Read_Binary_Map(const std::string& name) {
    namespace rt = quarnel::runtime;
    Binary_Map m;
    rt::Open_Options o;
    o.status = rt::File_Status::Old;
    o.action = rt::File_Action::Read;
    o.form = rt::File_Form::Unformatted;
    o.access = rt::File_Access::Stream;
    const int unit = 77;
    if (rt::Open_Unit(unit, name, o) != rt::IO_OK) return m;
    auto text = [&](std::size_t n) {
        std::string t(n, ' ');
        rt::Read_Stream(unit, t.data(), n);
        return t;
    };
    auto raw = [&](void* p, std::size_t n) { return rt::Read_Stream(unit, p, n) == rt::IO_OK; };
    m.title = text(80);
    m.version = text(5);
    bool ok = false;
    quarnel::Read_Cell_Record(m.cell, unit, ok);
    quarnel::SpaceGroup_Record g;
    bool ok_group = false;
    quarnel::Read_SpaceGroup_Record(g, unit, ok_group);
    quarnel::Atom_List_Record atoms;
    bool ok_atoms = false;
    quarnel::Read_Atom_List_Record(atoms, unit, ok_atoms);
    m.inp = text(150), m.bin = text(150), m.fou = text(150), m.atm = text(150);
    bool r = ok && ok_group && ok_atoms && raw(m.columns, sizeof m.columns) &&
             raw(&m.list_state, 4) && raw(m.dist, sizeof m.dist) && raw(&m.f000, 4) &&
             raw(&m.scale, 4) && raw(&m.kind, 4) && raw(m.s, sizeof m.s) &&
             raw(&m.sigma_factor, 4) && raw(&m.peaks, 4) && raw(m.n, sizeof m.n) &&
             raw(m.min_max, sizeof m.min_max) && raw(m.box, sizeof m.box) &&
             raw(m.steps, sizeof m.steps) && raw(m.mean_sigma, sizeof m.mean_sigma);
    if (r) {
        m.rho.resize(static_cast<std::size_t>(m.n[0]) * m.n[1] * m.n[2]);
        r = raw(m.rho.data(), m.rho.size() * sizeof(float));
        char extra = 0;
        std::size_t got = 0;
        m.ends_after_density = rt::Read_Stream(unit, &extra, 1, &got) != rt::IO_OK && got == 0;
    }
    rt::Close_Unit(unit);
    m.ok = r;
    return m;
}

struct Test_Atom {
    double x, y, z, f;  // f: scattering power of a point atom
};

// Every image of the atoms in the cell, by the group's operators, reduced to [0, 1).
inline std::vector<Test_Atom> Cell_Atoms(const std::vector<Test_Atom>& atoms,
                                         const std::string& symbol) {
    quarnel::SpaceGroup_Record g;
    quarnel::Set_SpaceGroup(symbol, g);
    std::vector<Test_Atom> out;
    for (const Test_Atom& a : atoms)
        for (int j = 1; j <= g.Multiplicity; ++j) {
            const auto& op = g.Operators(j);
            double p[3];
            for (int r = 0; r < 3; ++r) {
                p[r] = op.Rotation(r + 1, 1) * a.x + op.Rotation(r + 1, 2) * a.y +
                       op.Rotation(r + 1, 3) * a.z + op.Translation(r + 1);
                p[r] -= std::floor(p[r] + 1e-9);
            }
            bool seen = false;
            for (const Test_Atom& b : out) {
                const double d =
                    std::fabs(b.x - p[0]) + std::fabs(b.y - p[1]) + std::fabs(b.z - p[2]);
                if (d < 1e-6 && b.f == a.f) seen = true;
            }
            if (!seen) out.push_back({p[0], p[1], p[2], a.f});
        }
    return out;
}

// F(h) = sum over the cell's atoms of f exp(-B s^2) exp(2 pi i h.x), B = 0.8 for every atom.
inline std::complex<double> Structure_Factor(const std::vector<Test_Atom>& cell_atoms, int h, int k,
                                             int l, double s) {
    std::complex<double> f = 0;
    for (const Test_Atom& a : cell_atoms)
        f += a.f * std::exp(-0.8 * s * s) *
             std::polar(1.0, 2.0 * M_PI * (h * a.x + k * a.y + l * a.z));
    return f;
}

}  // namespace densica_test
