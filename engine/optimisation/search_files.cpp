/*
 * Writes the structures that a search passes through, in three forms: a file of many frames, a
 * snapshot that is replaced at each call, and a plain list of atoms with their display texts. The
 * frames file stays open on one unit between calls, so it must be opened first, then given its
 * head, then its frames, and closed last; head and frames do nothing while the unit is closed. Jbt
 * decides the form of a frame, either bare symmetry orbits or atoms with Fourier components of
 * their moments. The symmetry operators are kept between frames in one shared record, which the
 * first frame of each phase fills.
 */
#include "engine/optimisation/search_files.h"

#include <algorithm>
#include <cmath>
#include <array>
#include <cstdlib>
#include <vector>

#include "crystal/cell_core.h"
#include "engine/io/run_io.h"
#include "engine/output/qvs_file.h"
#include "engine/output/range_geometry.h"
#include "engine/structure/magnetic_common.h"
#include "engine/storage/data_model.h"
#include "numerics/fixed_text.h"
#include "numerics/math_core.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"
#include "numerics/strings_format.h"
#include "symmetry/symmetry_orbits.h"

namespace engine {

namespace {

namespace rt = quarnel::runtime;

// Snl_Unit stays open across calls, while Qvs_Unit is opened and closed within a single call.
constexpr int Snl_Unit = 97, Qvs_Unit = 30;
constexpr int First_Amplitude_Slot = 97;  // the amplitude of mode Nm is phase slot 97 + Nm

// Names are in upper case and at most nine characters long, because display_piece compares them
// with upper-cased text in fields of nine.
struct Viewer_Colour {
    const char* name;
    float r, g, b;
};
constexpr Viewer_Colour Viewer_Colour_Table[19] = {
    {"BLACK", 0.00f, 0.00f, 0.00f},     {"WHITE", 1.00f, 1.00f, 1.00f},
    {"YELLOW", 1.00f, 1.00f, 0.00f},    {"RED", 1.00f, 0.00f, 0.00f},
    {"GREEN", 0.00f, 1.00f, 0.00f},     {"BLUE", 0.00f, 0.00f, 1.00f},
    {"GREY", 0.50f, 0.50f, 0.50f},      {"VIOLET", 0.90f, 0.50f, 0.90f},
    {"CYAN", 0.00f, 1.00f, 1.00f},      {"BROWN", 0.54f, 0.27f, 0.07f},
    {"DARKGREEN", 0.00f, 0.39f, 0.00f}, {"SEAGREEN", 0.18f, 0.54f, 0.34f},
    {"ORANGE", 1.00f, 0.64f, 0.00f},    {"SALMON", 0.97f, 0.50f, 0.44f},
    {"PINK", 1.00f, 0.75f, 0.79f},      {"DEEPPINK", 1.00f, 0.08f, 0.57f},
    {"MAGENTA", 1.00f, 0.00f, 1.00f},   {"PURPLE", 0.63f, 0.12f, 0.94f},
    {"GOLD", 1.00f, 0.84f, 0.00f},
};

// The display piece of an atom's trailing text, its colour name turned into numbers.
std::string display_piece(const std::string& text) {
    const std::string up = quarnel::Upper_Case(text);
    const std::size_t hash = up.find('#');
    // BOND is looked for first, CONN only without it and POLY only without both; the piece ends
    // where the one found begins. The positions come from the upper-cased copy but cut the
    // original text, which has the same length.
    std::size_t end = up.find("BOND");
    if (end == std::string::npos) end = up.find("CONN");
    if (end == std::string::npos) end = up.find("POLY");
    if (end == std::string::npos) end = text.size();
    const std::size_t start = hash == std::string::npos ? 0 : hash + 1;
    // A '#' that stands behind the keyword opens no display piece.
    if (hash != std::string::npos && end <= hash) return {};
    std::string piece = text.substr(start, end > start ? end - start : 0);
    const std::string upiece = quarnel::Upper_Case(piece);
    if (upiece.find("COLOR") == std::string::npos) return piece;
    // Runs from the last row to the first so that a longer name is met before the one it ends
    // with: DEEPPINK before PINK, DARKGREEN and SEAGREEN before GREEN. In the other order DEEPPINK
    // would match as PINK and leave DEEP in the text.
    for (int row = 18; row >= 0; --row) {
        const std::string field = quarnel::Padded(Viewer_Colour_Table[row].name, 9);
        // The name must be followed by blanks up to nine characters; the extra padding lets it
        // stand at the very end of the text.
        const std::size_t at = quarnel::Padded(upiece, upiece.size() + 9).find(field);
        if (at == std::string::npos) continue;
        const Viewer_Colour& c = Viewer_Colour_Table[row];
        // " COLOR RED " becomes " COLOR " followed by " 1.00 0.00 0.00 1.00", the last number
        // being a fixed 1. Whatever followed the name is dropped.
        return piece.substr(0, at) + rt::Format_Text("(4f5.2)", c.r, c.g, c.b, 1.0f);
    }
    return piece;
}

}  // namespace

// Works out the atom offset itself from the phases before ph, and writes nothing at all for a
// phase without atoms. Atom lines come first, with positions shifted by the symmetry modes, then
// the bond and polyhedron lines in a second pass.
void Write_SA_Structure_Head(int ph, int unit) {
    const auto& pf = Phase_Flags;
    int offset = 0;
    for (int q = 1; q < ph; ++q) offset += pf.Nat(q);
    if (pf.Nat(ph) < 1) return;
    rt::Write_Line(unit, "!Title: Current Structure output by Simulated Annealing");
    rt::Write_Line(unit, quarnel::Padded("SPACEG " + quarnel::Padded(pf.Phase_SpaceGroup(ph).HM_Symbol, 20), 80));
    const quarnel::Cell_Type& cell = pf.Phase_Cell(ph);
    rt::Write_Line(
        unit, quarnel::Padded(rt::Format_Text_Whole("(a,3f12.5,3f12.3)", "CELL ", cell.Lengths(1),
                                                    cell.Lengths(2), cell.Lengths(3),
                                                    cell.Angles(1), cell.Angles(2), cell.Angles(3)),
                              80));
    rt::Write_Line(unit, "box -0.29 1.29  -0.31 1.31 -0.25 1.25");
    // The mode table may be unallocated or cover fewer phases than the job has. In both cases rows
    // is 0 and the stored positions are written unshifted.
    const bool table = Mode_Table.allocated() && ph <= Mode_Table.extent(2);
    const int rows = table ? std::min(pf.N_Vector_Modes(ph), Mode_Table.extent(1)) : 0;
    for (int j = 1; j <= pf.Nat(ph); ++j) {
        const int n = offset + j;
        std::string line = "Atom " + quarnel::Padded(Atom_Arrays.Atom_Label(n), 6) + " " +
                           quarnel::Padded(Atom_Arrays.Atom_Type(n), 4);
        for (int q = 1; q <= 3; ++q) {
            float pos = Atom_Arrays.xl(n, q);
            for (int v = 1; v <= rows; ++v) {
                const Symmetry_Mode_Record& mode = Mode_Table(v, ph);
                if (!quarnel::Same_Text(quarnel::Padded(mode.Atm, 6),
                                        quarnel::Padded(Atom_Arrays.Atom_Label(n), 6)))
                    continue;
                // Each mode of this atom adds Coeff * V * amplitude. From 0.25, a mode with Coeff
                // 0.5, V 0.2 and amplitude 0.1 gives 0.26. The stored coordinate in xl is not
                // changed.
                pos += mode.Coeff * mode.V(q) *
                       Phase_Pattern_Params.Phase_Param_Values(ph, First_Amplitude_Slot + mode.Nm, 1);
            }
            std::string value;
            quarnel::Format_Value_Sigma(pos, 0.0f, value, 80);
            // The head of the line is 16 characters (5 + 6 + 1 + 4), and the three coordinates
            // start after 16, 28 and 40 characters.
            line = quarnel::Padded(line, static_cast<std::size_t>(16 + 12 * (q - 1))) +
                   std::string(quarnel::Trimmed(value));
        }
        const std::string comment = quarnel::Padded(Atom_Arrays.Atom_Comment(n), 80);
        rt::Write_Line(unit, std::string(quarnel::Trimmed(line)) + "  " +
                                 std::string(quarnel::Trimmed(display_piece(comment))));
    }
    for (int j = 1; j <= pf.Nat(ph); ++j) {
        const std::string comment = quarnel::Padded(Atom_Arrays.Atom_Comment(offset + j), 80);
        if (quarnel::Trimmed(comment).empty()) continue;
        const std::string up = quarnel::Upper_Case(comment);
        for (const char* key : {"BOND", "CONN", "POLY"}) {
            const std::size_t at = up.find(key);
            // Copies the comment from the keyword to its end, in the original case.
            if (at != std::string::npos) rt::Write_Line(unit, comment.substr(at));
        }
    }
}

namespace {

}  // namespace

// Replaces a file of the same name. Failure to create it ends the run here, before any frame is
// computed for it.
void Open_Structure_Frames(const std::string& name) {
    rt::Open_Options o;
    o.status = rt::File_Status::Replace;
    o.action = rt::File_Action::Write;
    if (rt::Open_Unit(Snl_Unit, name, o) != 0) {
        const std::string text = " The file " + name + " cannot be created";
        Show_Stop_Warning(text, 1);
        throw Run_Stop(text);
    }
}

void Write_Structure_Frames_Head(int pat, int ph) {
    if (!rt::Unit_Is_Open(Snl_Unit)) return;
    const auto& rc = Run_Controls;
    const auto& pf = Phase_Flags;
    rt::Write_Line(Snl_Unit, "   Marlinde Simulated Annealing for: " +
                                 std::string(quarnel::Trimmed(rc.Job_Title)));
    // The product is formed in 64 bits so that it cannot overflow an int, and is capped at 9999,
    // the largest number the i4 field holds: 40 temperatures of 500 cycles give 9999, not 20000.
    rt::Write_Line(Snl_Unit, rt::Format_Text("(a,i4)", "NFRAMES ",
                                             static_cast<int>(std::min<long long>(
                                                 1LL * rc.NumTemps * rc.NCyclM, 9999))));
    std::string cell = "CELL ";
    (void)pat;
    const quarnel::Cell_Type& c = pf.Phase_Cell(ph);
    for (int k = 1; k <= 3; ++k) cell += rt::Format_Text_Whole("(f12.7)", c.Lengths(k));
    for (int k = 1; k <= 3; ++k) cell += rt::Format_Text("(f12.7)", c.Angles(k));
    rt::Write_Line(Snl_Unit, cell);
    const std::string lat = pf.Phase_SpaceGroup(ph).Lattice_Type;
    // A group without a lattice letter is written as primitive.
    rt::Write_Line(Snl_Unit, "LATT " + (lat.empty() ? std::string("P") : lat.substr(0, 1)));
    const int jbt = std::abs(pf.Jbt(ph));
    if (jbt != 1 && jbt != 5) {
        rt::Write_Line(Snl_Unit, "Crystal Structure ");
        return;
    }
    rt::Write_Line(Snl_Unit, "Magnetic Structure ");
    int nk = pf.Nvk(ph);
    // With the sign "Y" only the first half of the vectors is listed, so Nvk = 4 gives two lines.
    // The second half is the one a negative Vek selects in Write_SA_Structure_Atoms.
    if (pf.Nvk_Sign(ph) == "Y") nk /= 2;
    auto vector_line = [&](int i, int v) {
        rt::Write_Line(Snl_Unit, rt::Format_Text_Whole(
                                     "(a,i1,a,3f9.5)", "Vk_", i, " ", pf.Kvec_Values(ph, 1, v),
                                     pf.Kvec_Values(ph, 2, v), pf.Kvec_Values(ph, 3, v)));
    };
    // Here a zero vector comes first and the phase's own vector second, so nk = 1 gives "VECK 2".
    // This matches the two Sk_j lines that each atom of such a phase gets, the axial part first
    // and the rotating part after it; the two places must be changed together.
    if (jbt == 5 && Pattern_Block.Irf(ph, pat) == 0) {
        rt::Write_Line(Snl_Unit, rt::Format_Text("(a,i3)", "VECK ", nk + 1));
        rt::Write_Line(Snl_Unit, "Vk_1    0.00000  0.00000  0.00000");
        vector_line(2, 1);
        return;
    }
    rt::Write_Line(Snl_Unit, rt::Format_Text("(a,i3)", "VECK ", nk));
    for (int i = 1; i <= nk; ++i) vector_line(i, i);
}

// Writes all the positions equivalent to each atom of the phase, without moments.
void Write_Orbit_Frame(int ph, int offset, int unit) {
    rt::Write_Line(unit, "   ");
    const auto& g = Phase_Flags.Phase_SpaceGroup(ph);
    for (int a = offset + 1; a <= offset + Phase_Flags.Nat(ph); ++a) {
        const quarnel::Vec3 X{{Atom_Arrays.xl(a, atom_slot::X), Atom_Arrays.xl(a, atom_slot::Y),
                               Atom_Arrays.xl(a, atom_slot::Z)}};
        int mult = 0;
        // 192 is the largest multiplicity a position can have in a conventional cell of any space
        // group.
        quarnel::Array<quarnel::Vec3, 1> orbit(192);
        quarnel::Generate_Orbit(X, g, mult, orbit);
        // Only the first frame after the flag is set carries labels. Later frames have 16 blanks
        // instead, which keeps the lines equally long.
        const std::string label =
            Orbit_Frame_Labels ? quarnel::Padded(quarnel::Padded(Atom_Arrays.Atom_Type(a), 4) + "  " +
                                                     quarnel::Padded(Atom_Arrays.Atom_Label(a), 6),
                                                 16)
                               : std::string(16, ' ');
        // A coordinate a search took to a wide limit is written whole, apart from the one
        // before it.
        for (int k = 1; k <= mult; ++k)
            rt::Write_Line(unit, rt::Format_Text_Whole("(3f14.8,10x,a)", orbit(k)(1), orbit(k)(2),
                                                       orbit(k)(3), label));
    }
    Orbit_Frame_Labels = false;
}

namespace {

// The operators of the frames, filled by the first frame of a phase number and kept for the
// program's life (the driver anneals the phases one after another).
struct Frame_Operators {
    int count = 0;
    std::vector<quarnel::Mat3> rot;
    std::vector<quarnel::Vec3> trans;
    std::vector<int> source;  // the operator of the group an appended inverse comes from
    float a = 0, b = 0, c = 0, gamma = 0;
    quarnel::Mat3 orth_cr{};
    // Indexed by phase number and never cleared here. The operators above belong to the phase
    // whose head was written last, so frames of two phases must not alternate: going back to the
    // earlier one would use the operators of the later.
    std::array<bool, NPHT + 1> head_written{};
};
Frame_Operators frame_ops;

// Into [0, 1) by passes: below 0 up by one, at or above 0.99999 down by one, until a pass moves
// nothing; t counts the whole numbers added.
quarnel::Vec3 Reduce_With_Translation(quarnel::Vec3 p, quarnel::Vec3& t) {
    t = quarnel::Vec3{};
    // The limit on passes is needed: -0.000001 goes up to 0.999999 and straight down again in each
    // pass, so moved never turns false. An ordinary value settles soon: 2.3 becomes 0.3 after two
    // passes, with t = -2.
    for (int pass = 0; pass < 64; ++pass) {
        bool moved = false;
        for (int k = 1; k <= 3; ++k) {
            if (p(k) < 0.0f) p(k) += 1.0f, t(k) += 1.0f, moved = true;
        }
        for (int k = 1; k <= 3; ++k) {
            if (p(k) >= 0.99999f) p(k) -= 1.0f, t(k) -= 1.0f, moved = true;
        }
        if (!moved) break;
    }
    return p;
}

}  // namespace

// The first frame of a phase also writes the operators; later frames hold only the count and the
// atoms. Each atom is moved into the cell, spread over the operators and written with its moment
// components and a phase, which is corrected for every lattice translation made on the way.
void Write_SA_Structure_Atoms(int ph, int offset, int unit) {
    const auto& pf = Phase_Flags;
    const auto& aa = Atom_Arrays;
    Frame_Operators& f = frame_ops;
    const auto& spg = pf.Phase_SpaceGroup(ph);
    const int M = std::min(spg.Multiplicity, spg.Operators.extent(1));
    if (ph >= 1 && ph <= NPHT && !f.head_written[ph]) {
        const auto& cell = pf.Phase_Cell(ph);
        f.a = cell.Lengths(1), f.b = cell.Lengths(2), f.c = cell.Lengths(3), f.gamma = cell.Angles(3);
        f.orth_cr = cell.Orth_Cr_cel;
        f.rot.clear(), f.trans.clear(), f.source.clear();
        for (int i = 1; i <= M; ++i) {
            quarnel::Mat3 r{};
            for (int p = 1; p <= 3; ++p)
                for (int q = 1; q <= 3; ++q) r(p, q) = static_cast<float>(spg.Operators(i).Rotation(p, q));
            f.rot.push_back(r), f.trans.push_back(spg.Operators(i).Translation), f.source.push_back(i);
        }
        // Adds the inverse of each operator, -R with -t, so 4 operators become 8. The source index
        // still points to the original, because the magnetic tables are read by the operators of
        // the group.
        if (pf.Cen(ph) == 2) {
            for (int i = 1; i <= M; ++i) {
                quarnel::Mat3 r = f.rot[static_cast<std::size_t>(i - 1)];
                quarnel::Vec3 t = f.trans[static_cast<std::size_t>(i - 1)];
                for (int p = 1; p <= 3; ++p) {
                    t(p) = -t(p);
                    for (int q = 1; q <= 3; ++q) r(p, q) = -r(p, q);
                }
                f.rot.push_back(r), f.trans.push_back(t), f.source.push_back(i);
            }
        }
        f.count = static_cast<int>(f.rot.size());
        // One identity operator stands in, so each atom is written once. The SYMM lines below
        // still list the group's own M operators, and MULT gives both numbers.
        if (pf.Jbt(ph) == 5 || f.count == 0) {
            quarnel::Mat3 id{};
            for (int p = 1; p <= 3; ++p) id(p, p) = 1.0f;
            f.rot.assign(1, id), f.trans.assign(1, quarnel::Vec3{}), f.source.assign(1, 1);
            f.count = 1;
        }
        rt::Write_Formatted(unit, "(a,2i3)", "MULT ", f.count, M);
        for (int i = 1; i <= M; ++i)
            rt::Write_Formatted(unit, "(a,a)", "SYMM ", quarnel::Padded(spg.Operator_Texts(i), 50));
        f.head_written[ph] = true;
    }
    rt::Write_Formatted(unit, "(a,i3)", "   ", f.count);
    const int jbt = std::abs(pf.Jbt(ph));
    const int nvk = pf.Nvk(ph);
    // An index outside the vector table falls back to the first vector.
    const auto kvec = [&](int v) {
        if (v < 1 || v > N_EQ) v = 1;
        return quarnel::Vec3{{pf.Kvec_Values(ph, 1, v), pf.Kvec_Values(ph, 2, v), pf.Kvec_Values(ph, 3, v)}};
    };
    const auto dot = [](const quarnel::Vec3& x, const quarnel::Vec3& y) {
        return x(1) * y(1) + x(2) * y(2) + x(3) * y(3);
    };
    const auto atom_line = [&](int n, const quarnel::Vec3& q) {
        rt::Write_Formatted_Whole(unit, "(a,a6,1x,3f12.5,5x,a4)", "ATOM ",
                                  quarnel::Padded(aa.Atom_Label(n), 6), q(1), q(2), q(3),
                                  quarnel::Padded(aa.Atom_Type(n), 4));
    };
    const auto sk_line = [&](const quarnel::Vec3& r, const quarnel::Vec3& i, float phase) {
        rt::Write_Formatted_Whole(unit, "(a,5x,6f12.5,f9.5)", "Sk_j ", r(1), r(2), r(3), i(1),
                                  i(2), i(3), phase);
    };
    // The angles of the cone axis are read from the first atom and serve the whole phase. They are
    // taken before the N_t test, so they count even if that atom is not written.
    float phic = 0, thetac = 0;
    for (int j = 1; j <= pf.Nat(ph); ++j) {
        const int n = offset + j;
        if (jbt == 5 && j == 1)
            phic = aa.xl(n, cone_slot::PhCon), thetac = aa.xl(n, cone_slot::ThCon);
        if (aa.N_t(n) != 1) continue;
        quarnel::Vec3 p{{aa.xl(n, atom_slot::X), aa.xl(n, atom_slot::Y), aa.xl(n, atom_slot::Z)}},
            t{};
        quarnel::Vec3 R{}, I{}, u{}, w{}, axial{};
        float phase_n = aa.xl(n, 12);
        int v = 1;
        if (jbt != 5) {
            // The whole numbers added here change the phase by t.k: a shift of (1,0,0) with k =
            // (0.5,0,0) adds 0.5, in units of a full turn. Without that term below, the moment
            // would no longer belong to the moved position.
            p = Reduce_With_Translation(p, t);
            v = aa.Vek(n);
            // A negative index points to an opposite vector: with sign "Y" and nvk = 4, -1 becomes
            // 3; without the sign, -1 becomes 2. Zero is read as the first vector.
            if (v < 0) v = -v + (pf.Nvk_Sign(ph) == "Y" ? nvk / 2 : 1);
            if (v == 0) v = 1;
            // The real and imaginary parts (their spherical components where Jbt is negative).
            R = quarnel::Vec3{
                {aa.xl(n, moment_slot::Rx), aa.xl(n, moment_slot::Ry), aa.xl(n, moment_slot::Rz)}};
            I = quarnel::Vec3{
                {aa.xl(n, moment_slot::Ix), aa.xl(n, moment_slot::Iy), aa.xl(n, moment_slot::Iz)}};
            if (pf.Jbt(ph) == -1 || pf.Jbt(ph) == -10 || pf.Jbt(ph) == -15) {
                const quarnel::Vec3 abc{{f.a, f.b, f.c}};
                Spherical_to_Cryst(R(1), R(2), R(3), f.orth_cr, abc, R);
                Spherical_to_Cryst(I(1), I(2), I(3), f.orth_cr, abc, I);
            }
            phase_n += dot(t, kvec(v));
        } else {
            const float mu = aa.xl(n, cone_slot::Mom);
            // Two vectors of length mu, perpendicular to the cone axis and to each other, span the
            // plane in which the moment turns. For phic = thetac = 0 the axis is along z, and both
            // lie in the plane across it.
            Spherical_to_Cryst_Gamma(mu, phic + 180.0f, 90.0f - thetac, f.gamma, u);
            Spherical_to_Cryst_Gamma(mu, phic - 90.0f, 90.0f, f.gamma, w);
            quarnel::Vec3 e{};
            Spherical_to_Cryst_Gamma(1.0f, phic, thetac, f.gamma, e);
            if (Pattern_Block.Irf(ph, 1) == 0)
                for (int k = 1; k <= 3; ++k)
                    axial(k) = quarnel::Cos_Deg(aa.xl(n, cone_slot::Phic)) * mu * e(k);
        }
        std::vector<quarnel::Vec3> listed;
        for (int i = 1; i <= f.count; ++i) {
            quarnel::Vec3 q = p;
            if (jbt != 5)
                Apply_Symmetry_Op(f.rot[static_cast<std::size_t>(i - 1)], p, q,
                                  f.trans[static_cast<std::size_t>(i - 1)], 1);
            quarnel::Vec3 t2{};
            q = Reduce_With_Translation(q, t2);
            // Positions whose coordinates differ by no more than 0.0003 in total count as one, so
            // an atom on a symmetry element is not repeated. The first operator to reach a
            // position supplies its moment. For jbt 5 the operators are not applied, so every
            // later pass repeats the first position and is skipped.
            bool seen = false;
            for (const auto& l : listed)
                seen = seen || std::fabs(l(1) - q(1)) + std::fabs(l(2) - q(2)) + std::fabs(l(3) - q(3)) <= 0.0003f;
            if (i > 1 && seen) continue;
            if (static_cast<int>(listed.size()) < 192) listed.push_back(q);
            float phase = phase_n + (nvk != 0 ? dot(t2, kvec(v)) : 0.0f);
            if (jbt == 5) {
                // Takes q.k off the phase for the written position: q = (0.25,0,0) with k =
                // (0.5,0,0) lowers it by 0.125.
                phase = aa.xl(n, cone_slot::MagPh) + phase - (nvk != 0 ? dot(q, kvec(1)) : 0.0f);
                atom_line(n, q);
                if (Pattern_Block.Irf(ph, 1) == 0) sk_line(axial, quarnel::Vec3{}, 0.0f);
                sk_line(u, w, phase);
                continue;
            }
            const int m = aa.Mag(n);
            quarnel::Vec3 SR = R, SI = I;
            if (m != 0) {
                // An appended inverse uses the magnetic rotation and phase of the operator it came
                // from, with no change of sign. Indices beyond the tables give code 0 and add no
                // phase.
                const int src = f.source[static_cast<std::size_t>(i - 1)];
                const int code = m >= 1 && m <= NMAGM && src <= N_EQ ? pf.Mag_Op_Rotation(ph, m, src) : 0;
                const mag::RMat3 S = mag::Reference_Rotation(code);
                for (int r = 0; r < 3; ++r) {
                    SR(r + 1) = S[r][0] * R(1) + S[r][1] * R(2) + S[r][2] * R(3);
                    SI(r + 1) = S[r][0] * I(1) + S[r][1] * I(2) + S[r][2] * I(3);
                }
                if (m >= 1 && m <= NMAGM && src <= N_EQ) phase += pf.Mag_Op_Phase(ph, m, src);
            }
            // An entry with |Vek| of 2 or more adds only its Sk_j line, without a further ATOM
            // line.
            if (std::abs(aa.Vek(n)) <= 1) atom_line(n, q);
            sk_line(SR, SI, phase);
        }
    }
}

// The sign of Jbt matters for the first test only: 0 and 4 give orbits, while 1, 5 and 10 of
// either sign give atoms with moments. Any other kind leaves the file untouched.
void Write_Structure_Frame(int pat, int ph, int offset) {
    (void)pat;
    if (!rt::Unit_Is_Open(Snl_Unit)) return;
    const int jbt = Phase_Flags.Jbt(ph);
    if (jbt == 0 || jbt == 4) Write_Orbit_Frame(ph, offset, Snl_Unit);
    if (std::abs(jbt) == 1 || std::abs(jbt) == 5 || std::abs(jbt) == 10)
        Write_SA_Structure_Atoms(ph, offset, Snl_Unit);
}

void Close_Structure_Frames() {
    if (rt::Unit_Is_Open(Snl_Unit)) rt::Close_Unit(Snl_Unit);
}

// The file is replaced and closed in each call, so it holds one complete structure between calls.
// If it cannot be opened the snapshot is skipped and the search goes on, unlike the frames file,
// whose failure stops the run.
void Write_Running_Structure(int pat, int ph, int offset) {
    (void)pat;
    rt::Open_Options o;
    o.status = rt::File_Status::Replace;
    o.action = rt::File_Action::Write;
    if (rt::Open_Unit(Qvs_Unit, "simann.qvs", o) != 0) return;
    const int jbt = std::abs(Phase_Flags.Jbt(ph));
    if (jbt == 6) {
        Write_SA_Structure_Head(ph, Qvs_Unit);
    } else if (jbt == 0 || jbt == 4 || jbt == 1 || jbt == 5 || jbt == 10) {
        // The structure-viewer writer's modes: a nuclear phase (0), a magnetic phase in a file
        // of its own (-1), nuclear and magnetic atoms of one phase (-10).
        const int mode = jbt == 10 ? -10 : (jbt == 1 || jbt == 5) ? -1 : 0;
        Write_QVS_File(ph, offset, Qvs_Unit, mode);
    }
    rt::Flush_Unit(Qvs_Unit);
    rt::Close_Unit(Qvs_Unit);
}

}  // namespace engine
