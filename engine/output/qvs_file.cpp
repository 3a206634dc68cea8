/*
 * Writes text files that a structure viewer draws: one per phase, one for annealing and one per
 * magnetic domain. A mode steers the content: 0 gives the atoms alone, -1 a heading and a magnetic
 * block, -10 both in one file, and a positive mode adds a magnetic block to the open file of that
 * earlier phase. Phases must therefore be written in ascending order, with their units left open
 * until the last one is done. Display wishes are picked out of the phase name and the cell and
 * atom comments by keyword, and moments are converted to crystal components on the way.
 */
#include "engine/output/qvs_file.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/io/run_io.h"
#include "engine/output/range_geometry.h"
#include "engine/storage/data_model.h"
#include "numerics/algebra3d.h"
#include "numerics/fixed_text.h"
#include "numerics/math_core.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"
#include "symmetry/symmetry_texts.h"

namespace engine {

namespace rt = quarnel::runtime;
using quarnel::Padded;
using quarnel::Trimmed;
using quarnel::Vec3;

namespace {

constexpr std::size_t Work_Length = 132;  // the working texts of the writer
constexpr std::size_t Comment_Length = 80;

struct Colour {
    const char* name;
    float r, g, b;
};
// Searched from the last row up, so that DEEPPINK, DARKGREEN and SEAGREEN win over PINK and
// GREEN.
constexpr std::array<Colour, 19> Colour_Table{{{"BLACK", 0.00f, 0.00f, 0.00f},
                                               {"WHITE", 1.00f, 1.00f, 1.00f},
                                               {"YELLOW", 1.00f, 1.00f, 0.00f},
                                               {"RED", 1.00f, 0.00f, 0.00f},
                                               {"GREEN", 0.00f, 1.00f, 0.00f},
                                               {"BLUE", 0.00f, 0.00f, 1.00f},
                                               {"GREY", 0.50f, 0.50f, 0.50f},
                                               {"VIOLET", 0.90f, 0.50f, 0.90f},
                                               {"CYAN", 0.00f, 1.00f, 1.00f},
                                               {"BROWN", 0.54f, 0.27f, 0.07f},
                                               {"DARKGREEN", 0.00f, 0.39f, 0.00f},
                                               {"SEAGREEN", 0.18f, 0.54f, 0.34f},
                                               {"ORANGE", 1.00f, 0.64f, 0.00f},
                                               {"SALMON", 0.97f, 0.50f, 0.44f},
                                               {"PINK", 1.00f, 0.75f, 0.79f},
                                               {"DEEPPINK", 1.00f, 0.08f, 0.57f},
                                               {"MAGENTA", 1.00f, 0.00f, 1.00f},
                                               {"PURPLE", 0.63f, 0.12f, 0.94f},
                                               {"GOLD", 1.00f, 0.84f, 0.00f}}};

// The run's file name without its padding, which starts the names of the phase and domain files.
std::string code() {
    return std::string(Trimmed(Run_File_Names(0)));
}

// The position of the first colour name (with the blanks that fill it to nine characters) found
// in the text, trying the table from its last row; npos when there is none.
std::size_t find_colour(std::string_view text, const Colour*& found) {
    // Padding the text lets a name at its very end still match with its filling blanks. The
    // longest names have nine letters, so they need no blank behind them, while RED must be
    // followed by six. The match is case-sensitive against upper-case names.
    const std::string work = Padded(text, Work_Length);
    for (auto c = Colour_Table.rbegin(); c != Colour_Table.rend(); ++c) {
        const std::size_t at = work.find(Padded(c->name, 9));
        if (at != std::string::npos) {
            // The caller's pointer is set only on a match; after npos it keeps its old value and
            // must not be followed unless it was set before.
            found = &*c;
            return at;
        }
    }
    return std::string::npos;
}

std::string colour_values(const Colour& c) {
    return rt::Format_Text("(4f5.2)", c.r, c.g, c.b, 1.0f);
}

// The text of the atom comment shown after its coordinates: after "#", up to the first of the
// keywords BOND, CONN, POLY present; a colour named after COLOR becomes its values.
}  // namespace

std::string QVS_Appended_Text(std::string_view comment) {
    const std::string c = Padded(comment, Comment_Length);
    // The upper-case copy serves only to find keywords. It has the same length as the padded
    // comment, so positions found in it cut the original text, whose case is kept.
    const std::string u = quarnel::Upper_Case(c);
    const std::size_t hash = u.find('#');
    const std::size_t from = hash == std::string::npos ? 0 : hash + 1;
    std::size_t to = c.size();
    // The keywords are tried in this order and the search stops at the first one present, wherever
    // the others stand in the comment.
    for (const char* key : {"BOND", "CONN", "POLY"}) {
        const std::size_t at = u.find(key);
        if (at != std::string::npos) {
            to = at;
            break;
        }
    }
    // A keyword standing before the "#" leaves nothing between the two, and the result is empty.
    // Without a "#" the text starts at the beginning of the comment.
    std::string text = to > from ? c.substr(from, to - from) : std::string();
    const std::string upper = quarnel::Upper_Case(text);
    if (upper.find("COLOR") != std::string::npos) {
        const Colour* colour = nullptr;
        const std::size_t at = find_colour(upper, colour);
        // The text is cut at the colour name and the numbers take its place: "# COLOR RED" yields
        // " COLOR " followed by the four values of RED.
        if (at != std::string::npos && at < text.size())
            text = text.substr(0, at) + colour_values(*colour);
    }
    return text;
}

void Write_QVS_Bond_Records(int unit, std::string_view comment) {
    if (Trimmed(comment).empty()) return;
    const std::string c = Padded(comment, Comment_Length);
    const std::string u = quarnel::Upper_Case(c);
    // Each keyword is looked up on its own, and its record runs from there to the end of the
    // padded comment, so one comment can give up to three records.
    for (const char* key : {"BOND", "CONN", "POLY"}) {
        const std::size_t at = u.find(key);
        if (at != std::string::npos) rt::Write_Line(unit, c.substr(at));
    }
}

namespace {

// The element of a magnetic form-factor name: MFE3 gives FE, MV3 gives V.
std::string magnetic_species(std::string_view species) {
    // The padding guarantees the second and third characters, so a short name cannot make the test
    // below read past the end. The cast matters because isdigit is undefined for negative
    // character values.
    std::string s = Padded(species, 4).substr(1, 2);
    if (std::isdigit(static_cast<unsigned char>(s[1]))) s.resize(1);
    return Padded(s, 4);
}

char lattice_letter(int n) {
    const std::string s(Trimmed(Phase_Flags.Space_Group_Symbol(n)));
    const std::size_t at = s.find_first_not_of(' ');
    // A blank symbol counts as a primitive lattice.
    return at == std::string::npos ? 'P' : s[at];
}

Vec3 position(int a) {
    const auto& aa = Atom_Arrays;
    return Vec3{{aa.xl(a, atom_slot::X), aa.xl(a, atom_slot::Y), aa.xl(a, atom_slot::Z)}};
}

float coefficient(int a, int k) {
    return Atom_Arrays.xl(a, basis_slot::Coefficient_Slot(k));
}

// The real and imaginary moment vectors of an atom in crystal components: a helix by its two
// moduli and three angles, spherical components, or components as given.
void moment_vectors(int n, int a, bool spherical, Vec3& R, Vec3& I) {
    const auto& aa = Atom_Arrays;
    const auto& cell = Phase_Flags.Phase_Cell(n);
    // The helix form is tested first and returns, so the spherical flag has no effect on such a
    // phase.
    if (Phase_Flags.Hel(n) == 2) {
        const float p1 = aa.xl(a, helix_slot::Mr), p2 = aa.xl(a, helix_slot::Mi);
        const float al = aa.xl(a, helix_slot::Chi), be = aa.xl(a, helix_slot::Phi),
                    ga = aa.xl(a, helix_slot::Theta);
        using quarnel::Cos_Deg;
        using quarnel::Sin_Deg;
        const float ca = Cos_Deg(al), sa = Sin_Deg(al), cb = Cos_Deg(be), sb = Sin_Deg(be),
                    cg = Cos_Deg(ga), sg = Sin_Deg(ga);
        const Vec3 u1{{ca * cb * cg - sa * sb, ca * sb * cg + sa * cb, -ca * sg}};
        const Vec3 u2{{-sa * cb * cg - ca * sb, -sa * sb * cg + ca * cb, sa * sg}};
        const auto& M = cell.Orth_Cr_cel;
        for (int i = 1; i <= 3; ++i) {
            // The matrix takes the Cartesian vector to cell axes, and the cell length turns each
            // component into one along the unit axis: with a cubic edge of 4 the matrix holds 0.25
            // and the product gives back p1.
            R(i) = cell.Lengths(i) * p1 * (M(i, 1) * u1(1) + M(i, 2) * u1(2) + M(i, 3) * u1(3));
            I(i) = cell.Lengths(i) * p2 * (M(i, 1) * u2(1) + M(i, 2) * u2(2) + M(i, 3) * u2(3));
        }
        return;
    }
    namespace ms = moment_slot;
    R = Vec3{{aa.xl(a, ms::Rx), aa.xl(a, ms::Ry), aa.xl(a, ms::Rz)}};
    I = Vec3{{aa.xl(a, ms::Ix), aa.xl(a, ms::Iy), aa.xl(a, ms::Iz)}};
    if (spherical) {
        Spherical_to_Cryst(R(1), R(2), R(3), cell.Orth_Cr_cel, cell.Lengths, R);
        Spherical_to_Cryst(I(1), I(2), I(3), cell.Orth_Cr_cel, cell.Lengths, I);
    }
}

Vec3 times(const quarnel::IMat3& D, const Vec3& v) {
    // The result is built in its own vector, so a caller may assign it to the vector it passed in.
    Vec3 r{};
    for (int i = 1; i <= 3; ++i)
        r(i) = static_cast<float>(D(i, 1)) * v(1) + static_cast<float>(D(i, 2)) * v(2) +
               static_cast<float>(D(i, 3)) * v(3);
    return r;
}

// The comment of a magnetic atom: an ENVELOP keyword sets the drawing group (kept for the
// following atoms) and leaves no appended text.
std::string magnetic_comment(int a, std::string& group) {
    const std::string c = Padded(Atom_Arrays.Atom_Comment(a), Comment_Length);
    const std::size_t at = quarnel::Upper_Case(c).find("ENVELOP");
    if (at != std::string::npos) {
        // The group text keeps the case of the comment and runs to its end; write_matom trims it.
        // An atom without the keyword leaves the group as it found it.
        group = c.substr(at);
        return {};
    }
    return QVS_Appended_Text(c);
}

// A viewer reads the lines by their words: a position or a moment that a run took beyond its
// field is written whole.
void write_matom(int unit, std::string_view label, std::size_t width, std::string_view species,
                 const Vec3& x, const std::string& group) {
    rt::Write_Line(unit,
                   rt::Format_Text_Whole("(a,a,2x,a,2x,3f9.5,a)", "MATOM ", Padded(label, width),
                                         Padded(species, 4), x(1), x(2), x(3),
                                         "  SCALE 1.0 GROUP " + std::string(Trimmed(group))));
}

void write_skp(int unit, int k, int sym, const Vec3& R, const Vec3& I, float phase,
               const std::string& appended, bool with_text = true) {
    std::string line = rt::Format_Text_Whole("(a,2i3,3f9.5,2x,3f9.5,2x,f9.5)", "SKP         ", k,
                                             sym, R(1), R(2), R(3), I(1), I(2), I(3), phase);
    // The cone block leaves the text off the second of an atom's two records when it writes a file
    // of its own.
    if (with_text) line += "  " + std::string(Trimmed(appended));
    rt::Write_Line(unit, line);
}

int vector_index(int a) {
    // The sign of the stored index is dropped and zero means the first vector: -3 gives 3 and 0
    // gives 1, since the records are numbered from 1.
    return std::max(1, std::abs(Atom_Arrays.Vek(a)));
}

// The representation of an atom's basis functions in the one numbering of all phases.
int representation(int n, int a) {
    // Adds the representation counts of the earlier phases: if phase 1 has two, an atom of phase 2
    // with Mag 1 uses number 3.
    int r = Atom_Arrays.Mag(a);
    for (int p = 1; p < n; ++p) r += Phase_Flags.MagMat(p);
    return r;
}

// The images of every magnetic atom under the operators of the group, each with its moment
// summed from the basis functions; `D` and `t` transform positions and moments of a domain.
void write_basis_images(int unit, int n, int offset, const quarnel::IMat3& D, const Vec3& t,
                        bool transform_positions) {
    const auto& pf = Phase_Flags;
    const auto& aa = Atom_Arrays;
    const auto& spg = pf.Phase_SpaceGroup(n);
    // The loop over images must not pass the operators actually stored, even if the phase states
    // more.
    const int nsym = std::min(pf.Nsym(n), spg.Operators.size());
    const int nbas = std::clamp(pf.N_Bas(n), 0, NBASIS);
    std::string group;
    for (int a = offset + 1; a <= offset + pf.Nat(n); ++a) {
        // Atoms of kind 0 and 2 carry no moment here and give no records.
        if (aa.N_t(a) == 0 || aa.N_t(a) == 2) continue;
        const std::string appended = magnetic_comment(a, group);
        const std::string species = magnetic_species(aa.Atom_Type(a));
        Vec3 x = position(a);
        if (transform_positions) {
            // The domain operator acts on the position before the operators of the group do,
            // whereas the moments below are summed first and turned afterwards.
            x = times(D, x);
            for (int i = 1; i <= 3; ++i) x(i) += t(i);
        }
        const int rep = representation(n, a);
        const bool rep_ok = rep >= 1 && rep <= NIREPS;
        // A representation out of range would index past the basis-function tables. The atom is
        // reported once, before its images, and they are still written, with zero moments.
        if (!rep_ok)
            Write_Message(rt::Format_Text("(a,a,a,i4)", " => Structure viewer: the atom ",
                                          std::string(Trimmed(aa.Atom_Label(a))),
                                          " names no basis functions; representation", rep));
        for (int j = 1; j <= nsym; ++j) {
            const auto& op = spg.Operators(j);
            Vec3 xs{};
            for (int i = 1; i <= 3; ++i)
                xs(i) = static_cast<float>(op.Rotation(i, 1)) * x(1) +
                        static_cast<float>(op.Rotation(i, 2)) * x(2) +
                        static_cast<float>(op.Rotation(i, 3)) * x(3) + op.Translation(i);
            Vec3 R{}, I{};
            // Nine coefficients exist per atom; further basis functions add nothing.
            for (int b = 1; rep_ok && b <= std::min(nbas, basis_slot::Coefficient_Count); ++b) {
                const float cb = coefficient(a, b);
                for (int i = 1; i <= 3; ++i) {
                    const float br = pf.Basis_Real(i, b, rep, j), bi = pf.Basis_Imag(i, b, rep, j);
                    // Kind 1 marks an imaginary coefficient: i times c times (br + i bi) has the
                    // real part -c bi and the imaginary part c br. With c = 2, br = 1 and bi = 0.5
                    // that adds -1 to R and 2 to I.
                    if (pf.Basis_Coeff_Kind(n, b) == 1) {
                        R(i) -= cb * bi;
                        I(i) += cb * br;
                    } else {
                        R(i) += cb * br;
                        I(i) += cb * bi;
                    }
                }
            }
            R = times(D, R);
            I = times(D, I);
            // The operator number keeps the labels of the images apart: the third image of FE1 is
            // FE1_3.
            const std::string label = quarnel::Remove_Blanks(
                std::string(Trimmed(aa.Atom_Label(a))) + "_" + std::to_string(j));
            write_matom(unit, label, 10, species, xs, group);
            // The operator number stays 1, because the moment of each image has already been
            // worked out and belongs to the position written just before it.
            write_skp(unit, vector_index(a), 1, R, I, aa.xl(a, moment_slot::MagPh), appended);
        }
    }
}

void write_lattice_records(int unit, int n) {
    rt::Write_Line(unit, " ");
    // The brace opens the magnetic block. Each caller must write the closing one after its last
    // moment record.
    rt::Write_Line(unit, "{");
    rt::Write_Line(unit, std::string("LATTICE ") + lattice_letter(n));
}

void write_k_records(int unit, int n) {
    const auto& pf = Phase_Flags;
    int nk = std::clamp(pf.Nvk(n), 0, N_EQ);
    // Without vectors the moments repeat with the cell, and the records that refer to vector 1
    // still need one to exist.
    if (nk == 0) {
        rt::Write_Line(unit, "K     0.00000   0.00000   0.00000");
        return;
    }
    // With the sign flag set only the first half of the vectors is written: four stored vectors
    // give two records.
    if (pf.Nvk_Sign(n) == "Y") nk /= 2;
    for (int v = 1; v <= nk; ++v)
        rt::Write_Line(unit,
                       rt::Format_Text_Whole("(a,3f10.5)", "K  ", pf.Kvec_Values(n, 1, v),
                                             pf.Kvec_Values(n, 2, v), pf.Kvec_Values(n, 3, v)));
}

int symmetry_lines(int n) {
    return std::clamp(Phase_Flags.Symmetry_Line_Count(n), 0, Max_Symmetry_Lines);
}

// A stored SYMM line with its rotation negated and its translation kept.
std::string negated_line(const std::string& line) {
    quarnel::IMat3 R{};
    Vec3 t{};
    const std::string work = Padded(line, Work_Length);
    // Reading starts past the SYMM keyword. Only the rotation is negated below, so x,-y,z+1/2
    // becomes the operator -x,y,-z+1/2, which is the stored one combined with an inversion.
    quarnel::Parse_Operator_Text(work, 5, R, &t, false);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) R(i, j) = -R(i, j);
    std::string text;
    quarnel::Format_Operator_Text(R, t, text);
    return "SYMM " + std::string(Trimmed(text));
}

void write_time_reversal_operators(int unit, int n) {
    const auto& pf = Phase_Flags;
    const auto& spg = pf.Phase_SpaceGroup(n);
    const int r = std::min(spg.Num_Reduced_Ops, spg.Operators.size());
    // The index is clamped because callers form it from operator counts, and a value outside 1 to
    // N_EQ+1 would miss the sign table.
    const auto tr = [&](int i) { return pf.Phase_Op_Time_Reversal(n, std::clamp(i, 1, N_EQ + 1)); };
    const auto write_op = [&](int i, int t) {
        std::string text;
        int length = 0;
        Format_Moment_Operator(spg.Operators(i), t, text, length);
        rt::Write_Line(unit, "SYMM " + Padded(spg.Operator_Texts(i), 50));
        // Each SYMM record must be followed at once by the MSYM record of the same operator; the
        // trailing 0.0 completes it.
        rt::Write_Line(unit, "MSYM " + text.substr(0, length) + ",0.0");
    };
    for (int i = 1; i <= r; ++i) write_op(i, tr(i));
    // For a centrosymmetric group the second half holds the operators multiplied by the inversion,
    // so their signs are products. With four reduced operators, an inversion sign of -1 and tr(3)
    // = 1, operator 7 gets -1. The inversion's own sign is stored in the slot after the Nsym
    // operators.
    if (spg.Centring == 2) {
        const int inversion = tr(pf.Nsym(n) + 1);
        for (int i = r + 1; i <= std::min(2 * r, spg.Operators.size()); ++i)
            write_op(i, inversion * tr(i - r));
    }
}

void write_symmetry_records(int unit, int n, int mode) {
    const auto& pf = Phase_Flags;
    const int lines = symmetry_lines(n);
    // Symmetry comes from the first source that applies: the stored lines, then the time-reversal
    // signs of a mixed phase, then the identity alone. Phases described by basis functions skip
    // the stored lines.
    if (lines > 0 && pf.Isy(n) != -2) {
        for (int i = 1; i <= lines; ++i)
            rt::Write_Line(unit, Trimmed(pf.Phase_Symmetry_Lines(n, i)));
        // The whole list is written a second time for the operators with the inversion. MSYM lines
        // are repeated unchanged, because a moment is an axial vector and the inversion leaves it
        // as it is.
        if (pf.Cen(n) == 2)
            for (int i = 1; i <= lines; ++i) {
                const std::string& line = pf.Phase_Symmetry_Lines(n, i);
                if (quarnel::Upper_Case(Padded(line, 4)) == "SYMM")
                    rt::Write_Line(unit, negated_line(line));
                else
                    rt::Write_Line(unit, Trimmed(line));
            }
        return;
    }
    // The identity must carry the sign 1 before the stored signs are used, and there must be
    // operators to pair them with.
    if (mode == -10 && pf.Phase_Op_Time_Reversal(n, 1) == 1 &&
        pf.Phase_SpaceGroup(n).Operators.size() > 0) {
        write_time_reversal_operators(unit, n);
        return;
    }
    rt::Write_Line(unit, "SYMM  x,y,z");
    rt::Write_Line(unit, "MSYM  u,v,w,0.0");
}

// One MATOM record (unless the site repeats an earlier atom's) and one SKP record per atom.
void write_moment_records(int unit, int n, int offset, int mode) {
    const auto& pf = Phase_Flags;
    const auto& aa = Atom_Arrays;
    const bool spherical = pf.Jbt(n) == -1 || pf.Jbt(n) == -10;
    std::string group;
    for (int a = offset + 1; a <= offset + pf.Nat(n); ++a) {
        // In a mixed phase only kinds 1 and 3 are magnetic; the others have been written as plain
        // atoms already.
        if (mode == -10 && aa.N_t(a) != 1 && aa.N_t(a) != 3) continue;
        const std::string appended = magnetic_comment(a, group);
        const std::string species = magnetic_species(aa.Atom_Type(a));
        Vec3 R{}, I{};
        moment_vectors(n, a, spherical, R, I);
        const Vec3 x = position(a);
        bool same_site = false;
        // Two atoms share a site when the absolute differences of their coordinates add up to less
        // than 0.001. Lattice translations are not folded back, so x = 0 and x = 1 count as
        // different sites.
        for (int b = offset + 1; b < a && !same_site; ++b) {
            const Vec3 y = position(b);
            same_site =
                std::fabs(x(1) - y(1)) + std::fabs(x(2) - y(2)) + std::fabs(x(3) - y(3)) < 0.001f;
        }
        if (!same_site) write_matom(unit, aa.Atom_Label(a), 6, species, x, group);
        write_skp(unit, vector_index(a), aa.Mag(a), R, I, aa.xl(a, moment_slot::MagPh), appended);
    }
}

// The magnetic block of a cone phase: the cone axis of the first atom frames every atom's
// rotating and axial components.
void write_cone_block(int unit, int n, int offset, int mode) {
    const auto& pf = Phase_Flags;
    const auto& aa = Atom_Arrays;
    const auto& cell = pf.Phase_Cell(n);
    const bool axial = Pattern_Block.Irf(n, 1) == 0;
    write_lattice_records(unit, n);
    // The order of the K records fixes the numbers used below: with an axial part the zero vector
    // is 1 and the propagation vector 2, otherwise the propagation vector is 1.
    if (axial) rt::Write_Line(unit, "K     0.00000   0.00000   0.00000");
    const Vec3 k1{{pf.Kvec_Values(n, 1, 1), pf.Kvec_Values(n, 2, 1), pf.Kvec_Values(n, 3, 1)}};
    rt::Write_Line(unit, rt::Format_Text_Whole("(a,3f10.5)", "K  ", k1(1), k1(2), k1(3)));
    rt::Write_Line(unit, "SYMM  x,y,z");
    rt::Write_Line(unit, "MSYM  u,v,w,0.0");
    std::string group;
    // Declared outside the loop because the first atom sets them and the later atoms of the phase
    // use the same frame.
    Vec3 e1{}, e2{}, e3{};
    const auto& M = cell.Orth_Cr_cel;
    const auto apply = [&](const Vec3& v, float s) {
        Vec3 r{};
        for (int i = 1; i <= 3; ++i) r(i) = s * (M(i, 1) * v(1) + M(i, 2) * v(2) + M(i, 3) * v(3));
        return r;
    };
    for (int a = offset + 1; a <= offset + pf.Nat(n); ++a) {
        const std::string appended = magnetic_comment(a, group);
        const std::string species = magnetic_species(aa.Atom_Type(a));
        const Vec3 x = position(a);
        if (a == offset + 1) {
            using quarnel::Cos_Deg;
            using quarnel::Sin_Deg;
            const float phi = aa.xl(a, cone_slot::PhCon), theta = aa.xl(a, cone_slot::ThCon);
            const float A = cell.Lengths(1), B = cell.Lengths(2), C = cell.Lengths(3);
            // e3 lies along the cone axis and e1 and e2 across it, each scaled by the cell
            // lengths. With both angles zero they are (A,0,0), (0,B,0) and (0,0,C).
            e1 = Vec3{{A * Cos_Deg(phi) * Cos_Deg(theta), B * Sin_Deg(phi) * Cos_Deg(theta),
                       -C * Sin_Deg(theta)}};
            e2 = Vec3{{-A * Sin_Deg(phi), B * Cos_Deg(phi), 0.0f}};
            e3 = Vec3{{A * Cos_Deg(phi) * Sin_Deg(theta), B * Sin_Deg(phi) * Sin_Deg(theta),
                       C * Cos_Deg(theta)}};
        }
        const float m = aa.xl(a, cone_slot::Mom), psi = aa.xl(a, cone_slot::Phic);
        const Vec3 R = apply(e1, m * quarnel::Sin_Deg(psi));
        const Vec3 I = apply(e2, m * quarnel::Sin_Deg(psi));
        // The phase includes the product of vector and position, so it depends on where the atom
        // sits: k = (0,0,0.25) and z = 0.5 contribute 0.125.
        const float phase = k1(1) * x(1) + k1(2) * x(2) + k1(3) * x(3) +
                            aa.xl(a, cone_slot::MagPh) + aa.xl(a, moment_slot::MagPh);
        write_matom(unit, aa.Atom_Label(a), 6, species, x, group);
        if (!axial) {
            write_skp(unit, 1, 1, R, I, phase, appended);
        } else {
            // The axial part does not turn from cell to cell, so it goes with the zero vector and
            // has neither imaginary part nor phase.
            write_skp(unit, 1, 1, apply(e3, m * quarnel::Cos_Deg(psi)), Vec3{}, 0.0f, appended);
            write_skp(unit, 2, 1, R, I, phase, appended, mode >= 1);
        }
    }
    rt::Write_Line(unit, "}");
}

// The view text from the last display keyword of the name, and the background text after BKG.
void display_texts(int n, std::string& view, std::string& background) {
    const std::string name = Padded(Phase_Flags.Phase_Name(n), Work_Length);
    const std::string upper = quarnel::Upper_Case(name);
    view.clear();
    background.clear();
    // Each keyword found overwrites the one before, so the last one in this list wins, not the
    // last in the name. The order matters for SVIEW: it contains VIEW, whose match would start one
    // letter late, and the later SVIEW entry puts that right.
    for (const char* key : {"ROTAX", "VIEW", "SVIEW", "ROTXYZ"}) {
        const std::size_t at = upper.find(key);
        if (at != std::string::npos) view = name.substr(at);
    }
    if (!Trimmed(view).empty()) {
        const std::size_t at = view.find("BKG");
        // The background text is taken before the view is cut at BKG, so the view record ends
        // where the background begins.
        if (at != std::string::npos) {
            background = view.substr(at + 3);
            view.resize(at);
        }
    } else {
        const std::size_t at = upper.find("BKG");
        if (at != std::string::npos) background = upper.substr(at + 3);
    }
}

void write_space_group(int unit, int n, int mode) {
    const auto& pf = Phase_Flags;
    const std::string symbol = Padded(pf.Space_Group_Symbol(n), 20);
    const char letter = lattice_letter(n);
    // The plain symbol serves a phase with atoms alone and a centrosymmetric magnetic phase. Other
    // purely magnetic phases keep just the lattice letter with the symmetry 1, for example "P 1".
    if (mode == 0 || (mode == -1 && pf.Cen(n) == 2)) {
        rt::Write_Line(unit, "SPACEG " + symbol);
        return;
    }
    if (mode == -1) {
        rt::Write_Line(unit, std::string("SPACEG ") + letter + " 1");
        return;
    }
    // What remains is the mixed mode. Generators are spelled out only when Isy says that the
    // symmetry was given as operators; otherwise the symbol is enough.
    if (pf.Isy(n) != -1 && pf.Isy(n) != 2) {
        rt::Write_Line(unit, "SPACEG " + symbol);
        return;
    }
    for (int i = 1; i <= symmetry_lines(n); ++i) {
        const std::string line(Trimmed(pf.Phase_Symmetry_Lines(n, i).substr(0, Work_Length)));
        if (line.find("MSYM") != std::string::npos) continue;
        // Keeps the second word of the line, so "SYMM x,-y,z+1/2" gives "GENR x,-y,z+1/2"; an
        // operator containing blanks would be cut at the first one. The min is needed because a
        // blank line makes the search return npos, which substr would reject.
        std::string rest = line.substr(std::min(line.size(), line.find_first_not_of(' ')));
        const std::size_t blank = rest.find(' ');
        rest = blank == std::string::npos ? std::string() : rest.substr(blank);
        const std::size_t start = rest.find_first_not_of(' ');
        rest = start == std::string::npos ? std::string() : rest.substr(start);
        rest = rest.substr(0, rest.find(' '));
        rt::Write_Line(unit, "GENR " + rest);
    }
    // The stored lines do not include the inversion of a centrosymmetric phase, nor the lattice
    // centring added below.
    if (pf.Cen(n) == 2) rt::Write_Line(unit, "GENR -x,-y,-z");
    switch (letter) {
        case 'A':
            rt::Write_Line(unit, "GENR x,y+1/2,z+1/2");
            break;
        case 'B':
            rt::Write_Line(unit, "GENR x+1/2,y,z+1/2");
            break;
        case 'C':
            rt::Write_Line(unit, "GENR x+1/2,y+1/2,z");
            break;
        case 'I':
            rt::Write_Line(unit, "GENR x+1/2,y+1/2,z+1/2");
            break;
        case 'R':
            rt::Write_Line(unit, "GENR x+2/3,y+1/3,z+1/3");
            rt::Write_Line(unit, "GENR x+1/3 ,y+2/3,z+2/3");
            break;
        // Two translations are enough for F: their sum is (0,1/2,1/2) up to a whole cell, the
        // third centring vector.
        case 'F':
            rt::Write_Line(unit, "GENR x+1/2,y+1/2,z");
            rt::Write_Line(unit, "GENR x+1/2,y,z+1/2");
            break;
        default:
            break;
    }
}

// Limits in pairs along the three axes, a little more than one cell each way, so that atoms on the
// cell faces are drawn on both sides.
constexpr const char* Default_Box = "BOX   -0.15  1.15   -0.15  1.15    -0.15  1.15 ";

// The CELL record and the display box from the cell comment ("#" text, BOX keyword).
void write_cell_and_box(int unit, int n, bool trimmed) {
    const auto& cell = Phase_Flags.Phase_Cell(n);
    const std::string comment = Padded(Phase_Flags.Cell_Info_Text(n), Comment_Length);
    const std::string upper = quarnel::Upper_Case(comment);
    const std::size_t box = upper.find("BOX");
    const std::size_t hash = upper.find('#');
    std::string text, box_record = Default_Box;
    // The text for the CELL record lies between the "#" and BOX, and the box record runs from BOX
    // to the end of the comment. If no "#" stands before BOX, the text is empty; with neither
    // present, both defaults apply.
    if (box != std::string::npos) {
        if (hash != std::string::npos && hash < box)
            text = comment.substr(hash + 1, box - hash - 1);
        box_record = comment.substr(box);
        if (trimmed) box_record = std::string(Trimmed(box_record));
    } else if (hash != std::string::npos) {
        text = comment.substr(hash + 1);
    } else {
        text = " DISPLAY MULTIPLE";
    }
    if (trimmed) text = std::string(Trimmed(text));
    rt::Write_Line(unit, rt::Format_Text_Whole("(a,3f12.6,3f9.4,2x,a)", "CELL ", cell.Lengths(1),
                                               cell.Lengths(2), cell.Lengths(3), cell.Angles(1),
                                               cell.Angles(2), cell.Angles(3), text));
    rt::Write_Line(unit, box_record);
}

}  // namespace

void Format_Moment_Operator(const quarnel::Sym_Operator_Record& op, int time_reversal,
                            std::string& text, int& length) {
    // A moment is an axial vector: it turns with the rotation times its determinant, and time
    // reversal flips it once more. The mirror x,-y,z has determinant -1 and so gives -u,v,-w,
    // while the inversion gives u,v,w, or -u,-v,-w with time reversal. The matrix is a copy, so
    // the operator keeps its own.
    quarnel::IMat3 R = op.Rotation;
    int s = time_reversal;
    if (quarnel::Determinant_3x3(R) < 0) s = -s;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) R(i, j) *= s;
    std::string t;
    // A zero translation is passed because moments turn but do not shift.
    quarnel::Format_Operator_Text(R, Vec3{}, t);
    for (char& c : t) {
        if (c == 'x') c = 'u';
        if (c == 'y') c = 'v';
        if (c == 'z') c = 'w';
    }
    text = std::string(Trimmed(t.substr(0, 20)));
    length = static_cast<int>(text.size());
}

// The caller must have opened the unit, and offset must be the number of atoms in the earlier
// phases, since atoms of all phases share one numbering. The file is left open, which lets a later
// magnetic phase add its block.
void Write_QVS_File(int n, int offset, int unit, int mode) {
    const auto& pf = Phase_Flags;
    const auto& aa = Atom_Arrays;
    // A positive mode continues a file that already has its heading, cell and atoms, so all of
    // that is skipped.
    if (mode < 1) {
        std::string view, background;
        display_texts(n, view, background);
        rt::Write_Line(unit, "!   FILE for Vistrel: generated automatically by Marlinde ");
        if (mode == -10)
            rt::Write_Line(unit, "!Title: " + std::string(Trimmed(pf.Phase_Name(n))));
        else
            rt::Write_Line(unit, "!Title: " + Padded(pf.Phase_Name(n), 164));
        write_space_group(unit, n, mode);
        write_cell_and_box(unit, n, mode == -10);
        if (!Trimmed(view).empty()) rt::Write_Line(unit, Trimmed(view));
        if (!Trimmed(background).empty()) {
            const Colour* colour = nullptr;
            // A known colour name becomes its values; other text, such as numbers typed by the
            // user, is written as it stands.
            if (find_colour(background, colour) != std::string::npos)
                background = colour_values(*colour);
            rt::Write_Line(unit, "BKG " + std::string(Trimmed(background)));
        }
        if (mode == 0 || mode == -10) {
            for (int a = offset + 1; a <= offset + pf.Nat(n); ++a) {
                // The magnetic atoms of a mixed phase carry form-factor names, which are reduced
                // to the element: MFE3 is written as FE.
                const bool magnetic = mode == -10 && (aa.N_t(a) == 1 || aa.N_t(a) == 3);
                const std::string species =
                    magnetic ? magnetic_species(aa.Atom_Type(a)) : Padded(aa.Atom_Type(a), 4);
                const Vec3 x = position(a);
                rt::Write_Line(
                    unit, rt::Format_Text_Whole(
                              "(a,a,2x,a,2x,3f9.5,a)", "ATOM ", Padded(aa.Atom_Label(a), 6),
                              species, x(1), x(2), x(3),
                              "  " + std::string(Trimmed(QVS_Appended_Text(aa.Atom_Comment(a))))));
            }
            // A second loop, so that the bond and polyhedron records follow the complete list of
            // atoms.
            for (int a = offset + 1; a <= offset + pf.Nat(n); ++a)
                Write_QVS_Bond_Records(unit, aa.Atom_Comment(a));
        }
        if (mode == 0) return;
    }
    // The cone block writes its own lattice, vector and symmetry records and its closing brace, so
    // it must return before the general ones.
    if (std::abs(pf.Jbt(n)) == 5) {
        write_cone_block(unit, n, offset, mode);
        return;
    }
    write_lattice_records(unit, n);
    write_k_records(unit, n);
    write_symmetry_records(unit, n, mode);
    // Basis functions give the moment of each image separately. The identity and a zero shift
    // leave positions and moments as the phase has them.
    if (pf.Isy(n) == -2)
        write_basis_images(unit, n, offset, quarnel::IMat3::identity(), Vec3{}, false);
    else
        write_moment_records(unit, n, offset, mode);
    rt::Write_Line(unit, "}");
}

std::string QVS_File_Name(int n) {
    return code() + std::to_string(n) + ".qvs";
}

int QVS_Mode(int n) {
    const int jbt = std::abs(Phase_Flags.Jbt(n));
    if (jbt == 10) return -10;
    if (jbt != 1 && jbt != 5) return 0;
    // The blank after a one-digit number stops phase 1 from matching "magph12". Names are padded
    // before the search, so a keyword at the end of a name still has its blank. The first phase
    // that names this one is returned.
    const std::string key = "magph" + std::to_string(n) + (n <= 9 ? " " : "");
    for (int k = 1; k < n; ++k)
        if (Padded(Phase_Flags.Phase_Name(k), 164).find(key) != std::string::npos) return k;
    return -1;
}

namespace {

bool open_replaced(int unit, const std::string& name) {
    rt::Open_Options how;
    how.status = rt::File_Status::Replace;
    how.action = rt::File_Action::Write;
    if (rt::Open_Unit(unit, name, how) == rt::IO_OK) return true;
    Write_Message(" => The structure-viewer file " + name + " cannot be opened: " + rt::IO_Message);
    return false;
}

}  // namespace

void Write_Phase_QVS(int n, int offset) {
    int mode = QVS_Mode(n);
    // The earlier phase's file may not exist (drawn by the structure-plot writer, or not
    // opened): the magnetic phase then gets a file of its own rather than being lost.
    if (mode >= 1 && !rt::Unit_Is_Open(QVS_Unit_Base + mode)) mode = -1;
    int unit = QVS_Unit_Base + (mode >= 1 ? mode : n);
    // The file is opened only when the phase gets its own. Opening it for a positive mode would
    // replace what the earlier phase wrote.
    if (mode < 1 && !open_replaced(unit, QVS_File_Name(n))) return;
    Write_QVS_File(n, offset, unit, mode);
}

void Close_Phase_QVS_Units() {
    for (int n = 1; n <= Phase_Flags.Nph; ++n)
        if (rt::Unit_Is_Open(QVS_Unit_Base + n)) {
            rt::Flush_Unit(QVS_Unit_Base + n);
            rt::Close_Unit(QVS_Unit_Base + n);
        }
}

void Write_Cycle_QVS_Files() {
    // The offset grows by the atoms of the phase just written before n moves on: phases with 5 and
    // 3 atoms start at 0 and 5. Closing waits until the loop is over, because a later phase may
    // still add to an earlier file.
    for (int n = 1, offset = 0; n <= Phase_Flags.Nph; offset += Phase_Flags.Nat(n), ++n)
        Write_Phase_QVS(n, offset);
    Close_Phase_QVS_Units();
}

void Write_Annealing_QVS_File() {
    const int jbt = std::abs(Phase_Flags.Jbt(1));
    // Only the first phase is drawn, so there is no earlier file to join and no positive mode.
    // Other values of Jbt give no file.
    int mode = 0;
    if (jbt == 1 || jbt == 5)
        mode = -1;
    else if (jbt == 10)
        mode = -10;
    else if (jbt != 0 && jbt != 4)
        return;
    // The same name is replaced at each call, so the file holds the latest state.
    if (!open_replaced(Annealing_QVS_Unit, "simann.qvs")) return;
    Write_QVS_File(1, 0, Annealing_QVS_Unit, mode);
    rt::Flush_Unit(Annealing_QVS_Unit);
    rt::Close_Unit(Annealing_QVS_Unit);
}

void Write_QVS_Domains(int n) {
    const auto& pf = Phase_Flags;
    const auto& aa = Atom_Arrays;
    const int set_index = pf.Mag_Domain_Set(n);
    if (set_index < 1 || set_index > Max_Mag_Domain_Sets) return;
    const auto& set = pf.Mag_Domain_Sets(set_index);
    if (set.Twin) return;
    const int domains = std::min<int>(set.Domain_Count, Max_Mag_Domains);
    if (domains <= 0) {
        Write_Message(rt::Format_Text("(a,i3,a)", " => Phase", n,
                                      " has an empty magnetic-domain set: no domain files"));
        return;
    }
    int offset = 0;
    for (int p = 1; p < n; ++p) offset += pf.Nat(p);
    for (int d = 1; d <= domains; ++d) {
        // The unit is asked for anew in each pass and closed at its end, so the domains need just
        // one free unit at a time.
        const int unit = rt::First_Free_Unit();
        const std::string name =
            code() + "_ph" + std::to_string(n) + "_dom" + std::to_string(d) + ".qvs";
        if (unit < 0) {
            Write_Message(" => No free unit for the structure-viewer file " + name);
            return;
        }
        // One file that cannot be opened does not stop the remaining domains, whereas a lack of
        // units above ends the loop.
        if (!open_replaced(unit, name)) continue;
        const quarnel::IMat3& D = set.Operators(d);
        // Without translations the domain operator turns only the moments and the atoms stay where
        // they are; with them it moves the positions as well.
        const Vec3 t = set.Translation ? set.Translations(d) : Vec3{};
        rt::Write_Line(unit,
                       rt::Format_Text("(a,i2)", "!   FILE for Vistrel: Magnetic Domain #", d));
        rt::Write_Line(unit, "!Title: " + Padded(pf.Phase_Name(n), 164));
        rt::Write_Line(unit, "SPACEG " + Padded(pf.Space_Group_Symbol(n), 20));
        write_cell_and_box(unit, n, false);
        write_lattice_records(unit, n);
        write_k_records(unit, n);
        // Basis-function images are written one by one further down, so the identity is the only
        // symmetry the block needs.
        if (pf.Isy(n) == -2 || symmetry_lines(n) == 0) {
            rt::Write_Line(unit, "SYMM  x,y,z");
            rt::Write_Line(unit, "MSYM  u,v,w,0.0");
        } else {
            for (int i = 1; i <= symmetry_lines(n); ++i)
                rt::Write_Line(unit, Trimmed(pf.Phase_Symmetry_Lines(n, i)));
        }
        if (pf.Isy(n) == -2) {
            write_basis_images(unit, n, offset, D, t, set.Translation);
        } else {
            // A fresh group for each file, so that the last ENVELOP of one domain does not carry
            // over to the first atoms of the next.
            std::string group;
            for (int a = offset + 1; a <= offset + pf.Nat(n); ++a) {
                const std::string appended = magnetic_comment(a, group);
                Vec3 R{}, I{};
                moment_vectors(n, a, pf.Jbt(n) == -1, R, I);
                Vec3 x = position(a);
                if (set.Translation) {
                    x = times(D, x);
                    for (int i = 1; i <= 3; ++i) x(i) += t(i);
                }
                write_matom(unit, aa.Atom_Label(a), 6, magnetic_species(aa.Atom_Type(a)), x, group);
                write_skp(unit, vector_index(a), aa.Mag(a), times(D, R), times(D, I),
                          aa.xl(a, moment_slot::MagPh), appended);
            }
        }
        rt::Write_Line(unit, "}");
        rt::Close_Unit(unit);
    }
}

}  // namespace engine
