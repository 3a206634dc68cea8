/*
 * Expands the atoms of one phase by its symmetry operators and writes them as a text file of cell,
 * space group, propagation vectors and positions. The header records come first, then a loop over
 * the atoms picks the operators, moves each image into the target cell, drops images already
 * listed and writes the survivors in a layout chosen from the phase's kind and its Jdi. Magnetic
 * images also carry rotated moment vectors and a phase. The input comes from the shared phase and
 * atom tables; a centrosymmetric magnetic phase has its stored space group and magnetic operator
 * codes altered on the way. The list of images kept for an atom drives the duplicate test, the
 * numbering of names and the final step that adds inverted and centred positions.
 */
#include "engine/output/atm_file.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/io/listing_fields.h"
#include "engine/io/run_io.h"
#include "engine/output/range_geometry.h"
#include "engine/storage/data_model.h"
#include "engine/structure/magnetic_common.h"
#include "engine/structure/modulated_sf.h"
#include "numerics/algebra3d.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "symmetry/symmetry_construct.h"

namespace engine {

namespace rt = quarnel::runtime;
using quarnel::Vec3;

namespace {

constexpr int ATM_Unit = 22;
// Limit on the positions kept for one atom; the list starts afresh with the next atom. Reaching it
// stops the adding of positions and leads to one message at the end of the phase.
constexpr int Max_Images = 384;
// Largest difference per fractional coordinate at which two positions count as one: 0.0001 apart
// is the same site, 0.0003 apart is another.
constexpr float Same_Tolerance = 0.0002f;

// Into [0, 1): raised while negative, lowered while 0.99999 or more. A component just below a
// whole number, which neither bound would settle, ends at 0.
float reduced(float x) {
    // Adds the whole number that lifts x to zero or above: -0.3 gains ceil(0.3) = 1 and becomes
    // 0.7, while -2 gains 2 and becomes 0.
    if (x < 0.0f) x += std::ceil(-x);
    // The small addition inside floor lets values just under a whole number drop by that number:
    // 1.25 gives 0.25, and 0.999995 gives -0.000005, which the next line sets to 0.
    if (x >= 0.99999f) x -= std::floor(x + 0.00001f);
    if (x < 0.0f || x >= 0.99999f) x = 0.0f;
    return x + 0.0f;  // no negative zero in the columns
}

Vec3 reduced(const Vec3& v) {
    return Vec3{{reduced(v(1)), reduced(v(2)), reduced(v(3))}};
}

// Compares component by component without taking out lattice translations, so both positions must
// already have been brought into the cell.
bool same(const Vec3& a, const Vec3& b) {
    for (int i = 1; i <= 3; ++i)
        if (std::fabs(a(i) - b(i)) > Same_Tolerance) return false;
    return true;
}

// Tells whether atoms of phase n carry moments. The sign of Jbt is dropped here because it selects
// how the moments are stored, not whether there are any; kind 15 counts as magnetic unless its Jdi
// is 2.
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
    // The cut to 8 characters is made after the number is appended, so a long label loses the end
    // of its number rather than widening the column.
    const std::string name = std::string(quarnel::Trimmed(Atom_Arrays.Atom_Label(a))) + "_" +
                             std::to_string(count);
    return rt::Format_Text_Whole("(a8,1x,3f8.5)", name.substr(0, 8), r(1), r(2), r(3));
}

// The label of a propagation vector: displacive when a displacement wave of an atom of the
// phase runs on it, magnetic when a magnetic atom does.
std::string vector_label(int n, int offset, int k) {
    // A wave whose Dvek is 0 or negative is counted on vector 1, hence the max with 1. The outer
    // loop stops at the first atom that proves the vector displacive.
    bool dep = false;
    for (int a = offset + 1; a <= offset + Phase_Flags.Nat(n) && !dep; ++a)
        for (int w = 1; w <= std::min(Atom_Arrays.Nki(a), Max_Atom_Waves); ++w)
            if (std::max(Atom_Arrays.Dvek(a, w), 1) == k) dep = true;
    const bool mag = Phase_Flags.K_Magnetic_Flag(n, k) != 0;
    return quarnel::Padded(dep && mag ? "DEP MAG" : dep ? "  DEP" : mag ? "  MAG" : " MAG", 16);
}

// Into the cell as above, with the whole numbers added.
Vec3 reduced_with_shift(const Vec3& v, Vec3& shift) {
    Vec3 r = reduced(v);
    // The shift is what was added to v, not what was removed: -0.3 becomes 0.7 with shift +1, and
    // 1.25 becomes 0.25 with shift -1. The magnetic phase relies on this sign.
    for (int i = 1; i <= 3; ++i) shift(i) = std::round(r(i) - v(i));
    return r;
}

float dot(const Vec3& a, const Vec3& b) {
    return a(1) * b(1) + a(2) * b(2) + a(3) * b(3);
}

// Treats v as a column vector, so the rows of M are summed against it.
Vec3 times(const quarnel::Mat3& M, const Vec3& v) {
    Vec3 r{};
    for (int i = 1; i <= 3; ++i) r(i) = M(i, 1) * v(1) + M(i, 2) * v(2) + M(i, 3) * v(3);
    return r;
}

// A magnetic phase with a centre of symmetry lists its inverted operators too: its group is
// rebuilt with -x,-y,-z among the generators, and the operators added take the magnetic codes
// (and phases) of the operators they invert.
int Extend_Centric_Magnetic_Group(int n, int offset) {
    auto& pf = Phase_Flags;
    // A reference into the phase table: the assignment further down replaces the stored group of
    // the phase, and later readers see the rebuilt one.
    auto& spg = pf.Phase_SpaceGroup(n);
    const int n_red = std::min(spg.Num_Reduced_Ops, spg.Operator_Texts.extent(1));
    quarnel::Array<std::string, 1> gen(n_red + 1);
    for (int i = 1; i <= n_red; ++i) gen(i) = spg.Operator_Texts(i);
    gen(n_red + 1) = "-x,-y,-z";
    quarnel::SpaceGroup_Record rebuilt;
    quarnel::Set_SpaceGroup(pf.Space_Group_Symbol(n), rebuilt, &gen, n_red + 1, "GEN");
    // On failure the stored group stays as it was, the error flag is cleared so that the run can
    // go on, and the expansion falls back on the operators that were there before.
    if (quarnel::Symmetry_Error) {
        Write_Message(" => Atom file: " + quarnel::Symmetry_Error_Text);
        quarnel::Symmetry_Error = false;
        return n_red;
    }
    spg = rebuilt;
    const int red = spg.Num_Reduced_Ops;
    for (int a = offset + 1; a <= offset + pf.Nat(n); ++a) {
        const int m = Atom_Arrays.Mag(a);
        if (m < 1 || m > NMAGM) continue;
        // The operators from red + 1 on are taken as the inverses of 1 to red in the same order.
        // With red = 4, the codes of operators 1 to 4 are copied to 5 to 8; N_EQ bounds the table.
        for (int i = 1; i <= red && red + i <= N_EQ; ++i) {
            pf.Mag_Op_Rotation(n, m, red + i) = pf.Mag_Op_Rotation(n, m, i);
            pf.Mag_Op_Phase(n, m, red + i) = pf.Mag_Op_Phase(n, m, i);
        }
    }
    return spg.Multiplicity;
}

}  // namespace

void Write_ATM_File(int n, int offset) {
    auto& pf = Phase_Flags;
    const auto& aa = Atom_Arrays;
    const int jbt = std::abs(pf.Jbt(n));
    const bool magnetic = magnetic_kind(n);
    const bool modulated = jbt == 15;
    // The file must be open before the first record below. A failure is reported and its flag
    // cleared, so the run continues without this file.
    Open_Run_File(18, 1, n);
    if (Engine_Error) {
        Write_Message(Engine_Error_Text);
        Engine_Error = false;
        return;
    }
    const auto& cell = pf.Phase_Cell(n);
    const int u = ATM_Unit;
    Write_Listing(u, "(a,i3)", "TITLE  Atom coordinates of phase no:", n);
    Write_Listing(u, "(a,6f11.6)", "CELL ", cell.Lengths(1), cell.Lengths(2), cell.Lengths(3),
                  cell.Angles(1), cell.Angles(2), cell.Angles(3));
    Write_Listing(u, "(a,a)", "SPGR ", quarnel::Padded(pf.Space_Group_Symbol(n), 20));

    // The propagation vectors, each once (without their opposites).
    const int nk_stored = std::abs(pf.Nvk(n));
    const bool minus_k = pf.Nvk_Sign(n) == "Y";
    // With the sign flag "Y" the stored list holds the vectors and their opposites, so half of it
    // is listed: 4 stored vectors give nk = 2.
    const int nk = std::min(minus_k ? nk_stored / 2 : nk_stored, N_EQ);
    const int irf = Pattern_Block.Irf(n, 1);
    auto kvec = [&](int v) {
        return Vec3{{pf.Kvec_Values(n, 1, v), pf.Kvec_Values(n, 2, v), pf.Kvec_Values(n, 3, v)}};
    };
    if (magnetic || modulated) {
        Write_Listing(u, "(a,i3)", "JBTV ", 1);
        // A conical structure with Irf 0 has a constant component along its axis as well as the
        // rotating one. The zero vector is therefore listed first and k second, and the moment
        // records below use the indices 1 and 2 in that order.
        if (jbt == 5 && irf == 0) {
            const Vec3 k = kvec(1);
            Write_Listing(u, "(a,i3)", "VECK ", nk + 1);
            Write_Listing(u, "(a,i1,a,3f9.5)", "Vk_", 1, " ", 0.0f, 0.0f, 0.0f);
            Write_Listing(u, "(a,i1,a,3f9.5)", "Vk_", 2, " ", k(1), k(2), k(3));
        } else {
            Write_Listing(u, "(a,i3)", "VECK ", nk);
            for (int j = 1; j <= nk; ++j) {
                const Vec3 k = kvec(j);
                Write_Listing(u, "(a,i1,a,3f9.5,3x,a)", "Vk_", j, " ", k(1), k(2), k(3),
                              vector_label(n, offset, j));
            }
        }
    }

    // The positions go to the cell of the transformation: (r - o) Tinv.
    const int jdi = pf.Jdi(n);
    quarnel::Mat3 T{}, Tinv{};
    Vec3 origin{};
    // The first three columns of the stored transformation give the matrix and the fourth the
    // origin; Jdi -2 reads the matrix transposed.
    for (int i = 1; i <= 3; ++i) {
        origin(i) = pf.Cell_Transform(n, i, 4);
        for (int j = 1; j <= 3; ++j)
            T(i, j) = jdi == -2 ? pf.Cell_Transform(n, j, i) : pf.Cell_Transform(n, i, j);
    }
    int singular = 0;
    quarnel::Invert_3x3_With_Flag(T, Tinv, singular);
    // One cell along each axis unless the phase is modulated, so the three nested cell loops below
    // run exactly once for the other kinds.
    std::array<int, 3> M{1, 1, 1};
    if (modulated) {
        Calc_Supercell_From_K(n, nk, M);
        Write_Listing(u, "(a,3i4)", "M_CEL", M[0], M[1], M[2]);
        for (int i = 1; i <= 3; ++i)
            Write_Listing(u, "(a,3f6.1,f8.3)", "CELL_T", T(i, 1), T(i, 2), T(i, 3), origin(i));
    }

    const auto& spg = pf.Phase_SpaceGroup(n);
    int nops = std::min(spg.Num_Reduced_Ops, spg.Operators.extent(1));
    // This call replaces the group that spg refers to. The operator count has to be limited again
    // afterwards, and the centring vectors are counted after it, so that both belong to the
    // rebuilt group.
    if (magnetic && pf.Cen(n) == 2) nops = Extend_Centric_Magnetic_Group(n, offset);
    nops = std::min(nops, spg.Operators.extent(1));
    // Kind 5, or a phase without operators, still makes one pass, in which the atom stays at its
    // own position.
    const int op_count = jbt == 5 || nops <= 0 ? 1 : nops;
    const int nlat = std::min(spg.Num_Lattice_Points, spg.Centring_Vectors.extent(1));
    const bool centric = pf.Cen(n) == 2;

    // The cone of a phase of kind 5: its axis from the first atom, scaled by the cell lengths.
    Vec3 e1{}, e2{}, e3{};
    // Builds three perpendicular unit vectors from the two angles of the phase's first atom, with
    // e3 along the cone axis; the other atoms share them. Both angles at 0 give the x, y and z
    // axes, while theta = 90 and phi = 0 turn e3 to x and e1 to -z.
    if (jbt == 5 && pf.Nat(n) > 0) {
        constexpr float Rad = 0.017453292f;
        const float phi = aa.xl(offset + 1, cone_slot::PhCon) * Rad;
        const float theta = aa.xl(offset + 1, cone_slot::ThCon) * Rad;
        e1 = Vec3{{std::cos(phi) * std::cos(theta), std::sin(phi) * std::cos(theta), -std::sin(theta)}};
        e2 = Vec3{{-std::sin(phi), std::cos(phi), 0.0f}};
        e3 = Vec3{{std::cos(phi) * std::sin(theta), std::sin(phi) * std::sin(theta), std::cos(theta)}};
        for (int i = 1; i <= 3; ++i) {
            e1(i) *= cell.Lengths(i);
            e2(i) *= cell.Lengths(i);
            e3(i) *= cell.Lengths(i);
        }
    }

    bool bounded = false;
    for (int a = offset + 1; a <= offset + pf.Nat(n); ++a) {
        // For these kinds with Jdi 1 or -1, an atom takes part only when its N_t is 1 or 3.
        if ((jbt == 10 || jbt == 15) && std::abs(jdi) == 1 && aa.N_t(a) != 1 && aa.N_t(a) != 3)
            continue;
        const Vec3 p{{aa.xl(a, atom_slot::X), aa.xl(a, atom_slot::Y), aa.xl(a, atom_slot::Z)}};
        // The moment vectors of the atom.
        Vec3 R{}, I{}, C{};
        if (magnetic) {
            if (jbt == 5) {
                const float mom = aa.xl(a, cone_slot::Mom);
                const float phic = aa.xl(a, cone_slot::Phic) * 0.017453292f;
                Vec3 v1{}, v2{}, v3{};
                // Splits the moment by the cone's half angle into a part turning in the plane of
                // e1 and e2 and a part along e3. A moment of 2 with an angle of 30 degrees gives 1
                // for each in-plane vector and 1.732 along the axis.
                for (int i = 1; i <= 3; ++i) {
                    v1(i) = mom * std::sin(phic) * e1(i);
                    v2(i) = mom * std::sin(phic) * e2(i);
                    v3(i) = mom * std::cos(phic) * e3(i);
                }
                R = times(cell.Orth_Cr_cel, v1);
                I = times(cell.Orth_Cr_cel, v2);
                if (irf == 0) C = times(cell.Orth_Cr_cel, v3);
            } else {
                R = Vec3{{aa.xl(a, moment_slot::Rx), aa.xl(a, moment_slot::Ry), aa.xl(a, moment_slot::Rz)}};
                I = Vec3{{aa.xl(a, moment_slot::Ix), aa.xl(a, moment_slot::Iy), aa.xl(a, moment_slot::Iz)}};
                // A negative Jbt marks moments given in spherical form. They are converted before
                // the operators act, since the magnetic rotations below work on components along
                // the cell axes.
                if (pf.Jbt(n) < 0) {
                    const Vec3 lengths = cell.Lengths;
                    Spherical_to_Cryst(R(1), R(2), R(3), cell.Orth_Cr_cel, lengths, R);
                    Spherical_to_Cryst(I(1), I(2), I(3), cell.Orth_Cr_cel, lengths, I);
                }
            }
        }
        int kv = aa.Vek(a);
        // A negative Vek names the opposite of a vector. With 4 stored vectors and the sign flag,
        // -1 becomes 2 + 1 = 3, the first entry of the second half; without the flag it becomes 2.
        // Values outside 1 to N_EQ fall back to 1, which keeps the table access in range.
        if (kv < 0) kv = minus_k ? nk_stored / 2 - kv : -kv + 1;
        if (kv == 0 || jbt == 5) kv = 1;
        if (kv < 1 || kv > N_EQ) kv = 1;
        // Without propagation vectors k is zero, so the whole-cell shifts add nothing to the
        // phase.
        const Vec3 k = pf.Nvk(n) == 0 ? Vec3{} : kvec(kv);

        std::vector<int> ops;
        // In and Fin limit the operators of a non-magnetic atom, and 0 in either means no limit.
        // In = 3 and Fin = 5 give operators 1, 3, 4 and 5, because the first is put in front. If
        // In lies beyond the clipped Fin the list stays empty and the atom gets no records.
        const int in = aa.In(a), fin = std::min(aa.Fin(a), op_count);
        if (magnetic || in == 0 || aa.Fin(a) == 0) {
            for (int s = 1; s <= op_count; ++s) ops.push_back(s);
        } else if (in <= fin) {
            if (in > 1) ops.push_back(1);
            for (int s = in; s <= fin; ++s) ops.push_back(s);
        }
        std::vector<Vec3> listed;
        // Returns false once the list is full; callers must then write no record for that
        // position.
        const auto add = [&](const Vec3& r) {
            if (static_cast<int>(listed.size()) >= Max_Images) {
                bounded = true;
                return false;
            }
            listed.push_back(r);
            return true;
        };
        const auto mk_p = [&](int index, const Vec3& r1, const Vec3& r2, float phase) {
            Write_Listing(u, "(a,i3,1x,6f9.3,f9.5)", "MK_P ", index, r1(1), r1(2), r1(3), r2(1),
                          r2(2), r2(3), phase);
        };
        const auto atom_line = [&](const Vec3& q) {
            Write_Listing(u, "(a,a,1x,5f9.5,5x,a)", "ATOM ", quarnel::Padded(aa.Atom_Label(a), 6),
                          q(1), q(2), q(3), aa.xl(a, atom_slot::Biso), 1.0f,
                          quarnel::Padded(aa.Atom_Type(a), 4));
        };
        // Collects the refinement codes of the given slots in the order given, which is the order
        // in which they are printed.
        const auto codes = [&](std::initializer_list<int> slots) {
            std::vector<float> c;
            for (int slot : slots) c.push_back(aa.xl_Code(a, slot));
            return c;
        };
        // Called after the position has joined the list, so the list's size is its number,
        // starting at 1. The tests run from special to general: Jdi -1 must come before the
        // magnetic test, or its phases would get the long magnetic layout.
        const auto write_position = [&](const Vec3& q, const Vec3& r, const Vec3& Rp,
                                        const Vec3& Ip, float phase, const std::array<int, 3>& cellno,
                                        const Vec3& d) {
            const int count = static_cast<int>(listed.size());
            const int vek = std::abs(aa.Vek(a));
            if (jdi == -1 && jbt == 5) {
                atom_line(q);
                if (irf != 0) {
                    mk_p(std::max(1, vek), Rp, Ip, phase);
                } else {
                    // The constant part along the axis belongs to the zero vector, listed as
                    // number 1, and has no phase; the rotating part belongs to k, listed as number
                    // 2.
                    mk_p(1, C, Vec3{}, 0.0f);
                    mk_p(2, Rp, Ip, phase);
                }
            } else if (jdi == -1) {
                // A phase without moments writes zero moments beside its positions.
                if (vek < 2) atom_line(q);
                mk_p(std::max(1, vek), Rp, Ip, phase);
            } else if (magnetic) {
                const auto c1 = codes({1, 2, 3, 4, 5, 6, 7, 8});
                // Slot 12 comes last to put its code under the phase, which ends the line of
                // values above; the other codes stand under their own columns in the same way.
                const auto c2 = codes({9, 10, 11, 13, 14, 15, 12});
                Write_Listing(u, "(a,1x,a,i3,1x,i2,1x,5f8.5,3f8.3,/16x,8f8.2,/,6f8.3,f8.5,/,7f8.2)",
                              quarnel::Padded(aa.Atom_Label(a), 6),
                              quarnel::Padded(aa.Atom_Type(a), 4), aa.Mag(a), aa.Vek(a), q(1), q(2),
                              q(3), aa.xl(a, atom_slot::Biso), 1.0f, Rp(1), Rp(2), Rp(3), c1[0],
                              c1[1], c1[2], c1[3], c1[4], c1[5], c1[6], c1[7], Ip(1), Ip(2), Ip(3),
                              aa.xl(a, 13), aa.xl(a, 14), aa.xl(a, 15), phase, c2[0], c2[1], c2[2],
                              c2[3], c2[4], c2[5], c2[6]);
            } else if (modulated) {
                const auto c1 = codes({1, 2, 3, 4, 5});
                Write_Listing(
                    u, "(a,1x,a,i3,1x,i2,1x,5f8.5,2i5,3x,3f10.5,3f4.1,/16x,5f8.2,13x,3f10.5)",
                    quarnel::Padded(aa.Atom_Label(a), 6), quarnel::Padded(aa.Atom_Type(a), 4),
                    aa.Mag(a), aa.Vek(a), r(1), r(2), r(3), aa.xl(a, atom_slot::Biso), 1.0f, 0, 0,
                    q(1), q(2), q(3), static_cast<float>(cellno[0]), static_cast<float>(cellno[1]),
                    static_cast<float>(cellno[2]), c1[0], c1[1], c1[2], c1[3], c1[4], d(1), d(2),
                    d(3));
            } else {
                rt::Write_Line(u, name_record(a, count, r));
            }
        };
        for (std::size_t j = 0; j < ops.size(); ++j) {
            const int s = ops[j];
            Vec3 q = p;
            // The guard covers the pass made without operators: q then keeps the atom's own
            // position.
            if (jbt != 5 && s <= nops) {
                const auto& op = spg.Operators(s);
                quarnel::Mat3 Rot{};
                for (int i = 1; i <= 3; ++i)
                    for (int c = 1; c <= 3; ++c) Rot(i, c) = static_cast<float>(op.Rotation(i, c));
                Apply_Symmetry_Op(Rot, p, q, op.Translation, 1);
            }
            Vec3 shift{};
            const Vec3 q_reduced = reduced_with_shift(q, shift);
            bool duplicate = false;
            // For a modulated phase the image is repeated in the cells of the supercell, each with
            // its own displacement. The duplicate flag in the three conditions lets an inner break
            // end the outer loops as well.
            for (int i1 = 0; i1 < M[0] && !duplicate; ++i1)
                for (int i2 = 0; i2 < M[1] && !duplicate; ++i2)
                    for (int i3 = 0; i3 < M[2] && !duplicate; ++i3) {
                        Vec3 r = q, d{};
                        if (modulated) {
                            Calc_Modulation_Displacement(d, n, a, s, i1, i2, i3);
                            r = Vec3{{q_reduced(1) + i1 + d(1), q_reduced(2) + i2 + d(2),
                                      q_reduced(3) + i3 + d(3)}};
                        }
                        Transform_Difference(Tinv, origin, r);
                        r = reduced(r);
                        // The images of the first operator are listed without a test, so the cells
                        // of a supercell are not compared with each other for it.
                        if (j > 0) {
                            for (const Vec3& l : listed) {
                                if (same(l, r)) duplicate = true;
                                // Positions that differ by a centring vector, in either direction,
                                // also count as duplicates unless the phase is magnetic. With L =
                                // (0.5, 0.5, 0), the positions (0.1, 0.2, 0.3) and (0.6, 0.7, 0.3)
                                // are one. Vector 1 is left out, since plain equality was tested
                                // just before.
                                for (int c = 2; c <= nlat && !duplicate && !magnetic; ++c) {
                                    const Vec3& L = spg.Centring_Vectors(c);
                                    bool all = true;
                                    for (int i = 1; i <= 3 && all; ++i) {
                                        const float diff = l(i) - r(i);
                                        all = std::fabs(diff + L(i)) <= Same_Tolerance ||
                                              std::fabs(diff - L(i)) <= Same_Tolerance;
                                    }
                                    duplicate = all;
                                }
                                if (duplicate) break;
                            }
                            if (duplicate) break;
                        }
                        // A full list is handled like a duplicate, which leaves the three cell
                        // loops without writing a record.
                        if (!add(r)) {
                            duplicate = true;
                            break;
                        }
                        Vec3 Rp = R, Ip = I;
                        float phase = 0.0f;
                        if (magnetic) {
                            // Moving the image by whole cells changes its magnetic phase by shift
                            // times k: a shift of 1 along x with k = (0.5, 0, 0) adds 0.5.
                            const float sk = dot(shift, k);
                            if (jbt == 5) {
                                phase = sk + aa.xl(a, 12) + aa.xl(a, cone_slot::MagPh) - dot(q_reduced, k);
                            } else {
                                const int set = aa.Mag(a);
                                // Rotation codes and phases exist for sets 1 to NMAGM and
                                // operators up to N_EQ. Outside these ranges the moments stay
                                // unrotated and the operator adds no phase.
                                if (set >= 1 && set <= NMAGM && s <= N_EQ) {
                                    const mag::RMat3 Mm = mag::Reference_Rotation(pf.Mag_Op_Rotation(n, set, s));
                                    for (int i = 1; i <= 3; ++i) {
                                        Rp(i) = Mm[i - 1][0] * R(1) + Mm[i - 1][1] * R(2) + Mm[i - 1][2] * R(3);
                                        Ip(i) = Mm[i - 1][0] * I(1) + Mm[i - 1][1] * I(2) + Mm[i - 1][2] * I(3);
                                    }
                                }
                                phase = sk + aa.xl(a, moment_slot::MagPh) +
                                        (set >= 1 && set <= NMAGM && s <= N_EQ ? pf.Mag_Op_Phase(n, set, s) : 0.0f);
                            }
                        }
                        write_position(q_reduced, r, Rp, Ip, phase, {i1, i2, i3}, d);
                    }
        }
        // Magnetic phases and other values of Jdi end here. The rest adds the centred copies that
        // the duplicate test above has held back, together with the inverted ones.
        if (std::abs(jdi) != 2 || magnetic) continue;
        // The whole orbit: the inverted positions, then the centred ones, each once.
        const auto add_new = [&](const Vec3& v) {
            for (const Vec3& l : listed)
                if (same(l, v)) return;
            if (add(v)) rt::Write_Line(u, name_record(a, static_cast<int>(listed.size()), v));
        };
        // One step of a whole cell is enough here, because the listed coordinates already lie in
        // the cell: -0.25 becomes 0.75, and 0.75 + 0.5 = 1.25 becomes 0.25.
        const auto once = [](float x) {
            if (x >= 0.99999f) x -= 1.0f;
            if (x < 0.0f) x += 1.0f;
            return x + 0.0f;
        };
        if (centric) {
            // The count is fixed before the loop because add_new lengthens the same list while it
            // is being walked.
            const std::size_t d = listed.size();
            for (std::size_t j = 0; j < d; ++j)
                add_new(Vec3{{once(-listed[j](1)), once(-listed[j](2)), once(-listed[j](3))}});
        }
        // Counted again after the inversion, so that the centring vectors also act on the inverted
        // positions.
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
