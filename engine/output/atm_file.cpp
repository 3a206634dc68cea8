#include "engine/output/atm_file.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/io/run_io.h"
#include "engine/output/range_geometry.h"
#include "engine/storage/data_model.h"
#include "numerics/algebra3d.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"

namespace engine {

namespace rt = quarnel::runtime;
using quarnel::Vec3;

namespace {

constexpr int ATM_Unit = 22;
constexpr int Max_Images = 384;
constexpr float Same_Tolerance = 0.0002f;

// Into [0, 1): raised while negative, lowered while 0.99999 or more. A component just below a
// whole number, which neither bound would settle, ends at 0.
float reduced(float x) {
    if (x < 0.0f) x += std::ceil(-x);
    if (x >= 0.99999f) x -= std::floor(x + 0.00001f);
    if (x < 0.0f || x >= 0.99999f) x = 0.0f;
    return x + 0.0f;  // no negative zero in the columns
}

Vec3 reduced(const Vec3& v) {
    return Vec3{{reduced(v(1)), reduced(v(2)), reduced(v(3))}};
}

bool same(const Vec3& a, const Vec3& b) {
    for (int i = 1; i <= 3; ++i)
        if (std::fabs(a(i) - b(i)) > Same_Tolerance) return false;
    return true;
}

bool magnetic_kind(int n) {
    const int jbt = std::abs(Phase_Flags.Jbt(n));
    return jbt == 1 || jbt == 5 || jbt == 10 || (jbt == 15 && Phase_Flags.Jdi(n) != 2);
}

struct Atom_Images {
    std::vector<Vec3> listed;
    bool full = false;
};

// The record of one position under the name label_N (its first 8 characters shown).
std::string name_record(int a, int count, const Vec3& r) {
    const std::string name = std::string(quarnel::Trimmed(Atom_Arrays.Atom_Label(a))) + "_" +
                             std::to_string(count);
    return rt::Format_Text("(a8,1x,3f8.5)", name.substr(0, 8), r(1), r(2), r(3));
}

}  // namespace

void Write_ATM_File(int n, int offset) {
    auto& pf = Phase_Flags;
    const auto& aa = Atom_Arrays;
    const int jbt = std::abs(pf.Jbt(n));
    if (magnetic_kind(n) || jbt == 15) {
        Write_Message(rt::Format_Text("(a,i3)",
                                      " => No atom file for the magnetic or modulated phase:", n));
        return;
    }
    Open_Run_File(18, 1, n);
    if (Engine_Error) {
        Write_Message(Engine_Error_Text);
        Engine_Error = false;
        return;
    }
    const auto& cell = pf.Phase_Cell(n);
    const auto& spg = pf.Phase_SpaceGroup(n);
    const int u = ATM_Unit;
    rt::Write_Formatted(u, "(a,i3)", "TITLE  Atom coordinates of phase no:", n);
    rt::Write_Formatted(u, "(a,6f11.6)", "CELL ", cell.Lengths(1), cell.Lengths(2), cell.Lengths(3),
                        cell.Angles(1), cell.Angles(2), cell.Angles(3));
    rt::Write_Formatted(u, "(a,a)", "SPGR ", quarnel::Padded(pf.Space_Group_Symbol(n), 20));

    // The positions go to the cell of the transformation: (r - o) Tinv.
    const int jdi = pf.Jdi(n);
    quarnel::Mat3 T{}, Tinv{};
    Vec3 origin{};
    for (int i = 1; i <= 3; ++i) {
        origin(i) = pf.Cell_Transform(n, i, 4);
        for (int j = 1; j <= 3; ++j)
            T(i, j) = jdi == -2 ? pf.Cell_Transform(n, j, i) : pf.Cell_Transform(n, i, j);
    }
    int singular = 0;
    quarnel::Invert_3x3_With_Flag(T, Tinv, singular);

    const int reduced_ops = std::min(spg.Num_Reduced_Ops, spg.Operators.extent(1));
    const int nops = std::max(reduced_ops, 1);
    const int nlat = std::min(spg.Num_Lattice_Points, spg.Centring_Vectors.extent(1));
    const bool centric = pf.Cen(n) == 2;
    bool bounded = false;
    for (int a = offset + 1; a <= offset + pf.Nat(n); ++a) {
        const Vec3 p{{aa.xl(a, atom_slot::X), aa.xl(a, atom_slot::Y), aa.xl(a, atom_slot::Z)}};
        std::vector<int> ops;
        const int in = aa.In(a), fin = std::min(aa.Fin(a), nops);
        if (in == 0 || aa.Fin(a) == 0) {
            for (int s = 1; s <= nops; ++s) ops.push_back(s);
        } else if (in <= fin) {
            if (in > 1) ops.push_back(1);
            for (int s = in; s <= fin; ++s) ops.push_back(s);
        }
        std::vector<Vec3> listed;
        const auto add = [&](const Vec3& r) {
            if (static_cast<int>(listed.size()) >= Max_Images) {
                bounded = true;
                return false;
            }
            listed.push_back(r);
            return true;
        };
        const auto write_position = [&](const Vec3& q, const Vec3& r) {
            const int count = static_cast<int>(listed.size());
            if (jdi == -1) {
                // A phase without moments writes zero moments beside its positions.
                rt::Write_Formatted(u, "(a,a,1x,5f9.5,5x,a,/a,i3,1x,6f9.3,f9.5)", "ATOM ",
                                    quarnel::Padded(aa.Atom_Label(a), 6), q(1), q(2), q(3),
                                    aa.xl(a, atom_slot::Biso), 1.0f,
                                    quarnel::Padded(aa.Atom_Type(a), 4), "MK_P ",
                                    std::max(1, std::abs(aa.Vek(a))), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                    0.0f, 0.0f);
            } else {
                rt::Write_Line(u, name_record(a, count, r));
            }
        };
        for (std::size_t k = 0; k < ops.size(); ++k) {
            const int s = ops[k];
            Vec3 q = p;
            if (s <= reduced_ops) {
                const auto& op = spg.Operators(s);
                quarnel::Mat3 R{};
                for (int i = 1; i <= 3; ++i)
                    for (int j = 1; j <= 3; ++j) R(i, j) = static_cast<float>(op.Rotation(i, j));
                Apply_Symmetry_Op(R, p, q, op.Translation, 1);
            }
            Vec3 r = q;
            Transform_Difference(Tinv, origin, r);
            r = reduced(r);
            if (k > 0) {
                bool duplicate = false;
                for (const Vec3& l : listed) {
                    if (same(l, r)) duplicate = true;
                    for (int c = 2; c <= nlat && !duplicate; ++c) {
                        const Vec3& L = spg.Centring_Vectors(c);
                        bool all = true;
                        for (int i = 1; i <= 3 && all; ++i) {
                            const float d = l(i) - r(i);
                            all = std::fabs(d + L(i)) <= Same_Tolerance ||
                                  std::fabs(d - L(i)) <= Same_Tolerance;
                        }
                        duplicate = all;
                    }
                    if (duplicate) break;
                }
                if (duplicate) continue;
            }
            if (!add(r)) break;
            write_position(reduced(q), r);
        }
        if (std::abs(jdi) != 2) continue;
        // The whole orbit: the inverted positions, then the centred ones, each once.
        const auto add_new = [&](const Vec3& v) {
            for (const Vec3& l : listed)
                if (same(l, v)) return;
            if (add(v)) rt::Write_Line(u, name_record(a, static_cast<int>(listed.size()), v));
        };
        const auto once = [](float x) {
            if (x >= 0.99999f) x -= 1.0f;
            if (x < 0.0f) x += 1.0f;
            return x + 0.0f;
        };
        if (centric) {
            const std::size_t d = listed.size();
            for (std::size_t j = 0; j < d; ++j)
                add_new(Vec3{{once(-listed[j](1)), once(-listed[j](2)), once(-listed[j](3))}});
        }
        const std::size_t d = listed.size();
        for (int c = 2; c <= nlat; ++c) {
            const Vec3& L = spg.Centring_Vectors(c);
            for (std::size_t j = 0; j < d; ++j)
                add_new(Vec3{{once(listed[j](1) + L(1)), once(listed[j](2) + L(2)),
                              once(listed[j](3) + L(3))}});
        }
    }
    rt::Close_Unit(u);
    if (bounded)
        Write_Message(rt::Format_Text("(a,i4,a,i3)", " => Atom file: only the first", Max_Images,
                                      " positions of an atom are listed for phase", n));
}

}  // namespace engine
