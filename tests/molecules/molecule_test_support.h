// Helpers of the molecule tests: text files on numbered units, molecules from plain numbers,
// cells, and vector arithmetic in double precision for the independent checks.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "../support/scratch_files.h"
#include "crystal/cell_core.h"
#include "molecules/molecule_records.h"
#include "numerics/runtime_units.h"

namespace molecules_test {

using namespace quarnel;

// A file holding the lines, open for reading on the unit; closed and deleted at scope end.
class Input_Unit {
  public:
    Input_Unit(int unit, const std::vector<std::string>& lines, const std::string& name = "mol")
        : unit_(unit), path_(test_support::Scratch_Path(name + std::to_string(unit))) {
        std::ofstream out(path_);
        for (const auto& l : lines) out << l << "\n";
        out.close();
        runtime::Open_Options read;
        read.status = runtime::File_Status::Old;
        read.action = runtime::File_Action::Read;
        EXPECT_EQ(runtime::Open_Unit(unit_, path_.string(), read), runtime::IO_OK);
    }
    ~Input_Unit() { runtime::Close_Unit(unit_, true); }
    int unit() const { return unit_; }

  private:
    int unit_;
    std::filesystem::path path_;
};

// Runs `write` with an output unit on a scratch file and returns the lines written.
template <class F>
std::vector<std::string> Listing_Of(F&& write, int unit = 41) {
    const auto path = test_support::Scratch_Path("mol_listing" + std::to_string(unit));
    runtime::Open_Options w;
    w.status = runtime::File_Status::Replace;
    w.action = runtime::File_Action::Write;
    EXPECT_EQ(runtime::Open_Unit(unit, path.string(), w), runtime::IO_OK);
    write(unit);
    runtime::Close_Unit(unit);
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    std::filesystem::remove(path);
    return lines;
}

using P3 = std::array<double, 3>;

inline Vec3 V(const P3& p) {
    return {{float(p[0]), float(p[1]), float(p[2])}};
}
inline P3 Sub(const P3& a, const P3& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
inline P3 Cross(const P3& a, const P3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
inline double Dot(const P3& a, const P3& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
inline double Dist(const P3& a, const P3& b) {
    const P3 d = Sub(a, b);
    return std::sqrt(Dot(d, d));
}
// Signed volume of the tetrahedron a, b, c, d (times 6).
inline double Volume(const P3& a, const P3& b, const P3& c, const P3& d) {
    return Dot(Sub(b, a), Cross(Sub(c, a), Sub(d, a)));
}

inline P3 Atom_Of(const Molecule_Record& m, int i) {
    return {m.Atom_Coordinates(1, i), m.Atom_Coordinates(2, i), m.Atom_Coordinates(3, i)};
}

// A molecule of the given coordinate letter with the atoms' triples, labels A1, A2, ... and
// type C.
inline Molecule_Record Make_Molecule(const std::string& letter, const std::vector<P3>& atoms,
                                     const std::vector<std::array<int, 3>>& conn = {}) {
    Molecule_Record m;
    Setup_Molecule(m, int(atoms.size()));
    m.Molecule_Name = "test";
    m.Coordinates_Type = letter;
    for (int i = 1; i <= m.N_Atoms; ++i) {
        m.Atom_Label(i) = "A" + std::to_string(i);
        m.Atom_Type(i) = "C";
        m.Biso(i) = 0.5f + 0.1f * i;
        m.Occ(i) = 1.0f - 0.05f * i;
        for (int k = 1; k <= 3; ++k) m.Atom_Coordinates(k, i) = float(atoms[i - 1][k - 1]);
        if (!conn.empty()) {
            for (int k = 1; k <= 3; ++k) m.Atom_Conn(k, i) = conn[i - 1][k - 1];
        }
    }
    m.Connectivity_Set = !conn.empty();
    return m;
}

inline Cell_Type Make_Cell(float a, float b, float c, float al, float be, float ga) {
    Cell_Type cell;
    Setup_Cell_Metrics({{a, b, c}}, {{al, be, ga}}, cell);
    return cell;
}

}  // namespace molecules_test
