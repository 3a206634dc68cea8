/*
 * Turns the symmetry-mode amplitudes of one phase into displaced atom positions and writes them to
 * the listing, the summary, structure-viewer files and a QKF file. Write_Mode_Structures has
 * prepare collect the phase's ranges, symmetry records and file base in a Mode_Phase, then lists
 * either the single modes or the single representations, and ends with final_structure. The steps
 * share the global atom, mode and parameter arrays, which they read directly. final_structure
 * overwrites the stored positions with the displaced ones, so it has to run last, and a second run
 * for the same phase would add the displacements again.
 */
#include "engine/output/mode_structures.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "engine/io/listing_fields.h"
#include "engine/io/run_io.h"
#include "engine/output/qvs_file.h"
#include "engine/storage/data_model.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"
#include "numerics/strings_format.h"

namespace engine {

namespace rt = quarnel::runtime;
using quarnel::Padded;
using quarnel::Trimmed;
using quarnel::Vec3;

namespace {

// Units 7 (listing) and 8 (summary) are written to here but neither opened nor closed, so the
// caller must have them ready.
constexpr int Out_Unit = 7;
constexpr int Sum_Unit = 8;
// Upper limit on the distinct representation labels that get a structure of their own. Entries
// under further labels still move the atoms in final_structure.
constexpr int Max_Irreps = 48;
constexpr const char* Viewer_Box = "box -0.29 1.29  -0.31 1.31 -0.25 1.25";
constexpr const char* Single_Header =
    "                         X           Y           Z           dx         dy        dz       "
    "Dist(A)";

// The line kept up to the column before `column` (1-based) and the text appended there.
// The text from the column on; where what stands before runs past it (a value written whole), it
// is kept, and a blank parts the two.
void place(std::string& line, std::size_t column, std::string_view text) {
    // A shorter line is padded so that the text starts exactly at the column: with column 17 and 5
    // characters present, 11 blanks are added. If 20 characters are already there, one blank
    // follows and the text starts at column 22, so nothing written before is lost.
    if (line.size() <= column - 1)
        line = Padded(line, column - 1);
    else if (line.back() != ' ')
        line += ' ';
    line.append(text);
}

// What the writers need to know about one phase, filled once by prepare and then passed on as
// const. The atoms of the phase are first+1 to first+nat in the global atom arrays, while atoms,
// modes and entries all count from 1. Amplitudes and entries are not copied: the methods read them
// from the global arrays at each call.
struct Mode_Phase {
    int n = 0, first = 0, nat = 0, modes = 0, entries = 0;
    std::string base;
    std::vector<std::string> symm, msym;
    std::string spaceg, cell;
    char letter = 'P';

    // The polarisation vectors as the reader keeps them.
    Symmetry_Mode_Record entry(int e) const {
        // The tables are read without a test of their allocation. That holds because prepare sets
        // entries to 0 when a table is missing, so e must stay within 1 to entries.
        const auto& m = Mode_Arrays;
        return Symmetry_Mode_Record{
            m.Mode_Nm(e, n), m.Mode_Atm(e, n), m.Mode_Irrep(e, n), m.Mode_Coeff(e, n),
            Vec3{{m.Mode_V(1, e, n), m.Mode_V(2, e, n), m.Mode_V(3, e, n)}}};
    }
    // The flag steers the output. In single_modes a negative value gives the listing only, 0 or
    // more adds a viewer file, and 1 also adds arrows. The flag of mode 1 also selects the kind of
    // listing for the whole phase.
    int flag(int m) const { return Phase_Flags.Amplitude_Flags(n, m); }
    float amplitude(int m) const {
        return Phase_Pattern_Params.Phase_Param_Values(n, Amplitude_Slot(m), 1);
    }
    int number(int m) const {
        return Phase_Pattern_Params.Phase_Param_Numbers(n, Amplitude_Slot(m), 1);
    }
    // The names of the amplitudes start at slot 98, and prepare limits modes to MPAR - 97, which
    // keeps 97 + m within MPAR.
    std::string name(int m) const {
        return std::string(Trimmed(Phase_Flags.Phase_Param_Names(n, 97 + m)));
    }
    bool valid_mode(int m) const { return m >= 1 && m <= modes; }
};

// Deviation of refined parameter k. A number of 0 or less, an array that is not allocated or an
// index beyond its end gives 0, that is, no deviation. A negative stored value is passed on, since
// it marks a deviation that is not known.
float sigma_of(int k) {
    const auto& sv = Parameter_Arrays.SVALX;
    return k > 0 && sv.is_allocated() && k <= sv.ubound(1) ? sv(k) : 0.0f;
}

// Value of refined parameter k, or the fallback where k does not point into the array, as for an
// amplitude that is not refined.
float value_of(int k, float fallback) {
    const auto& v = Parameter_Arrays.VALX;
    return k > 0 && v.is_allocated() && k <= v.ubound(1) ? v(k) : fallback;
}

// Reads the stored position at the time of the call: the undisplaced one until final_structure has
// handled the atom, the final one afterwards.
Vec3 position(int a) {
    const auto& aa = Atom_Arrays;
    return Vec3{{aa.xl(a, atom_slot::X), aa.xl(a, atom_slot::Y), aa.xl(a, atom_slot::Z)}};
}

// Length of a displacement given in cell fractions, the root of d·G·d with the metric tensor of
// the cell. For a cubic cell of edge 4, G has 16 on its diagonal, and d = (0.01, 0, 0) gives
// sqrt(0.0016) = 0.04.
float distance(int n, const Vec3& d) {
    const auto& G = Phase_Flags.Phase_Cell(n).GD;
    double s = 0;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) s += static_cast<double>(d(i)) * G(i, j) * d(j);
    // Rounding can leave a sum for a tiny displacement slightly below 0, and the root would then
    // be NaN.
    return static_cast<float>(std::sqrt(std::max(s, 0.0)));
}

// The moment-operator record of an operator text: fractions and signs of translations gone,
// x, y, z as u, v, w.
std::string msym_record(std::string_view op_text) {
    // Worked example: x+1/2,-y,z-1/2 loses its plus signs, slashes and digits and becomes u,-v,w-
    // once the blanks are removed. The loop below then drops the last minus, giving MSYM u,-v,w,
    // 0.0.
    std::string t = Padded(op_text, 50).substr(0, 40);
    for (char& c : t) {
        if (c == '+' || c == '/' || (c >= '1' && c <= '9')) c = ' ';
        if (c == 'x') c = 'u';
        if (c == 'y') c = 'v';
        if (c == 'z') c = 'w';
    }
    t = quarnel::Remove_Blanks(t);
    std::string out;
    // A minus directly before a comma or at the end belonged to a translation whose digits are
    // gone. A minus before a letter is the sign of that component and stays.
    for (std::size_t i = 0; i < t.size(); ++i)
        if (!(t[i] == '-' && (i + 1 == t.size() || t[i + 1] == ','))) out.push_back(t[i]);
    return Padded("MSYM " + out + ", 0.0", 80);
}

// Gathers the phase data and brings every count into range, so that the later loops need no checks
// of their own. It also reports entries that name an unknown atom or mode. Such entries stay in
// the table, and the writers pass over them because no atom label matches or valid_mode fails.
Mode_Phase prepare(int n, int atom_count) {
    const auto& pf = Phase_Flags;
    Mode_Phase mp;
    mp.n = n;
    // Atoms of all phases lie one after another in the arrays, so the atom counts of the earlier
    // phases give the offset of this one.
    for (int p = 1; p < n; ++p) mp.first += pf.Nat(p);
    mp.nat = std::max(0, atom_count);
    mp.modes = std::clamp(pf.N_Amplitudes(n), 0, MPAR - 97);
    mp.entries = std::max(0, pf.N_Vector_Modes(n));
    const auto& m = Mode_Arrays;
    // All five tables must exist and reach as far as phase n. Otherwise the phase is treated as
    // having no entries and its atoms stay where they are.
    const bool table = m.Mode_Nm.is_allocated() && m.Mode_Atm.is_allocated() &&
                       m.Mode_Irrep.is_allocated() && m.Mode_Coeff.is_allocated() &&
                       m.Mode_V.is_allocated() && n <= m.Mode_Nm.extent(2);
    mp.entries = table ? std::min(mp.entries, m.Mode_Nm.extent(1)) : 0;
    // Entries that move no atom of the phase are reported; they add nothing.
    for (int e = 1; e <= mp.entries; ++e) {
        const Symmetry_Mode_Record r = mp.entry(e);
        bool known = false;
        for (int a = mp.first + 1; a <= mp.first + mp.nat && !known; ++a)
            known = quarnel::Same_Text(r.Atm, Atom_Arrays.Atom_Label(a));
        if (!known)
            Write_Message(rt::Format_Text("(a,i3,a,i4,a,a,a)", " => Phase", n,
                                          ": the polarisation vector", e, " names the atom ",
                                          std::string(Trimmed(r.Atm)),
                                          ", which the phase does not have"));
        if (!mp.valid_mode(r.Nm))
            Write_Message(rt::Format_Text("(a,i3,a,i4,a,i6,a)", " => Phase", n,
                                          ": the polarisation vector", e, " names the mode", r.Nm,
                                          ", which the phase does not have"));
    }
    // Common stem of the output files: run name abc and phase 2 give abc_2, and from it
    // abc_2_mode_1.qvs and abc_2.qkf.
    mp.base = std::string(Trimmed(Run_File_Names(0))) + "_" + std::to_string(n);
    const auto& spg = pf.Phase_SpaceGroup(n);
    const auto& cell = pf.Phase_Cell(n);
    const std::string symbol(Trimmed(pf.Space_Group_Symbol(n)));
    // The lattice letter comes from the space group if it has one, else from the first character
    // of the symbol, and is P if both are empty.
    mp.letter =
        !spg.Lattice_Type.empty() ? spg.Lattice_Type[0] : (symbol.empty() ? 'P' : symbol[0]);
    mp.spaceg = Padded("SPACEG " + Padded(pf.Space_Group_Symbol(n), 20), 80);
    mp.cell = Padded(
        rt::Format_Text_Whole("(a,3f11.5,3f11.4)", "CELL ", cell.Lengths(1), cell.Lengths(2),
                              cell.Lengths(3), cell.Angles(1), cell.Angles(2), cell.Angles(3)),
        80);
    // Number of operators to write: 4 reduced operators with Centring 2 give 8, and Centring 0 is
    // counted as 2, which gives 8 as well. The result is then cut to the operators and texts that
    // exist.
    int listed = spg.Num_Reduced_Ops * spg.Centring;
    if (listed == 0) listed = 2 * spg.Num_Reduced_Ops;
    listed = std::min(listed, std::min(spg.Operators.size(), spg.Operator_Texts.size()));
    for (int i = 1; i <= listed; ++i) {
        // The two lists grow together, so equal indices belong to the same operator.
        // write_arrow_block relies on this when it writes them in pairs.
        mp.symm.push_back(Padded("SYMM " + Padded(spg.Operator_Texts(i), 50), 80));
        mp.msym.push_back(msym_record(spg.Operator_Texts(i)));
    }
    return mp;
}

// Opens a file for writing and replaces one of the same name. A failure gives a message and -1.
// The writing helpers ignore a negative unit, so the listing and the summary are still produced in
// full without the file.
int open_file(const std::string& name) {
    const int unit = rt::First_Free_Unit();
    if (unit < 0) {
        Write_Message(" => No free unit for the file " + name);
        return -1;
    }
    rt::Open_Options how;
    how.status = rt::File_Status::Replace;
    how.action = rt::File_Action::Write;
    if (rt::Open_Unit(unit, name, how) != rt::IO_OK) {
        Write_Message(" => The file " + name + " cannot be opened: " + rt::IO_Message);
        return -1;
    }
    return unit;
}

void close_file(int unit) {
    if (unit < 0) return;
    rt::Flush_Unit(unit);
    rt::Close_Unit(unit);
}

void write(int unit, std::string_view line) {
    if (unit >= 0) rt::Write_Line(unit, line);
}

// The unit goes straight to the bond-record writer and not through write, so a file that did not
// open has to be caught here.
void write_bond_records(int unit, const Mode_Phase& mp) {
    if (unit < 0) return;
    for (int a = mp.first + 1; a <= mp.first + mp.nat; ++a)
        Write_QVS_Bond_Records(unit, Atom_Arrays.Atom_Comment(a));
}

void write_viewer_head(int unit, const Mode_Phase& mp, std::string_view title) {
    write(unit, title);
    write(unit, mp.spaceg);
    write(unit, mp.cell);
    write(unit, Viewer_Box);
}

// One atom of a single-mode or single-representation structure: its viewer record and its
// listing line; the scaled displacement goes into `arrows`.
void single_atom(int unit, const Mode_Phase& mp, int a, const Vec3& P, bool show_stored,
                 std::vector<Vec3>& arrows) {
    // P is the displaced position. With show_stored the record holds the stored position instead,
    // because the displacement is then drawn as an arrow starting there. The arrows vector must
    // have one element for each atom of the phase.
    const auto& aa = Atom_Arrays;
    const Vec3 x = position(a);
    const Vec3 shown = show_stored ? x : P;
    std::string line = "Atom " + Padded(aa.Atom_Label(a), 6) + " " + Padded(aa.Atom_Type(a), 4);
    // The coordinates start at columns 17, 29 and 41. The deviation 0 makes Mode_Value_Text write
    // the bare value.
    for (int k = 1; k <= 3; ++k) place(line, 17 + 12 * (k - 1), Mode_Value_Text(shown(k), 0.0f));
    write(unit, std::string(Trimmed(line)) + "  " +
                    std::string(Trimmed(QVS_Appended_Text(aa.Atom_Comment(a)))));
    // The displacement is added after the viewer record has been written, so its columns appear in
    // the listing alone.
    const Vec3 d{{P(1) - x(1), P(2) - x(2), P(3) - x(3)}};
    place(line, 52, rt::Format_Text_Whole("(3f10.5,f12.5)", d(1), d(2), d(3), distance(mp.n, d)));
    rt::Write_Line(Out_Unit, "     " + std::string(Trimmed(line)));
    const auto& L = Phase_Flags.Phase_Cell(mp.n).Lengths;
    // Fractions times cell lengths, enlarged ten times to keep more digits in the five decimals
    // written later: a shift of 0.01 along an edge of 5 is stored as 0.5. The scale in
    // write_arrow_block removes the factor again.
    arrows[a - mp.first - 1] =
        Vec3{{10.0f * d(1) * L(1), 10.0f * d(2) * L(2), 10.0f * d(3) * L(3)}};
}

void write_arrow_block(int unit, const Mode_Phase& mp, const std::vector<Vec3>& arrows) {
    // The largest component of any arrow sets one scale for all, so that it is drawn with length
    // 1.2 and the others in proportion. A largest component of 0.5 gives the scale 2.4.
    float largest = 0.0f;
    for (const auto& D : arrows)
        for (int k = 1; k <= 3; ++k) largest = std::max(largest, std::fabs(D(k)));
    // No atom moves: no arrow is drawn, and no scale is needed.
    const float scale = largest > 0.0f ? 1.2f / largest : 0.0f;
    write(unit, "arrow_disp");
    write(unit, "{");
    write(unit, std::string("LATTICE ") + mp.letter);
    write(unit, "K   0.0   0.0   0.0");
    for (std::size_t i = 0; i < mp.symm.size(); ++i) {
        write(unit, mp.symm[i]);
        write(unit, mp.msym[i]);
    }
    const auto& aa = Atom_Arrays;
    for (int a = mp.first + 1; a <= mp.first + mp.nat; ++a) {
        const Vec3& D = arrows[a - mp.first - 1];
        // Atoms that practically stay in place get no arrow. When nothing moves and the scale is
        // 0, this leaves out every atom.
        if (std::fabs(D(1)) + std::fabs(D(2)) + std::fabs(D(3)) < 1.0e-5f) continue;
        const Vec3 x = position(a);
        std::string line =
            "MATOM " + Padded(aa.Atom_Label(a), 6) + " " + Padded(aa.Atom_Type(a), 4);
        place(line, 18, rt::Format_Text_Whole("(3f10.5)", x(1), x(2), x(3)));
        write(unit,
              rt::Format_Text_Whole("(a,f8.4)", std::string(Trimmed(line)) + "   Scale ", scale));
        write(unit, rt::Format_Text_Whole("(a,3f10.5,a)", "SKP    1   1  ", D(1), D(2), D(3),
                                          "  0.00000  0.00000  0.00000    0.00000"));
    }
    write(unit, "}");
}

bool same_label(const std::string& a, const std::string& b) {
    return quarnel::Same_Text(a, b);
}

// For each mode, lists the structure in which that mode alone acts with its current amplitude. The
// stored positions are only read, so each mode starts from the same undisplaced structure.
void single_modes(const Mode_Phase& mp) {
    const auto& aa = Atom_Arrays;
    std::vector<Vec3> arrows(mp.nat);
    for (int m = 1; m <= mp.modes; ++m) {
        const int flag = mp.flag(m);
        const float A = mp.amplitude(m);
        const std::string text = " with amplitude " + mp.name(m) + " :";
        // Stays -1 for a negative flag, in which case single_atom writes its listing line and
        // skips the file.
        int unit = -1;
        if (flag >= 0) {
            unit = open_file(mp.base + "_mode_" + std::to_string(m) + ".qvs");
            write_viewer_head(
                unit, mp,
                rt::Format_Text_Whole("(a,i3,a,f10.5)",
                                      "!Title: Structure corresponding to the single mode #", m,
                                      text, A));
        }
        rt::Write_Line(Out_Unit, "");
        rt::Write_Line(
            Out_Unit,
            rt::Format_Text_Whole("(a,i3,a,f10.5)",
                                  " => Structure corresponding to the single mode #", m, text, A));
        rt::Write_Line(Out_Unit, Single_Header);
        for (int a = mp.first + 1; a <= mp.first + mp.nat; ++a) {
            Vec3 P = position(a);
            for (int e = 1; e <= mp.entries; ++e) {
                const Symmetry_Mode_Record r = mp.entry(e);
                // A mode has separate entries for the atoms it moves, so both the mode number and
                // the atom label must match.
                if (r.Nm != m || !same_label(r.Atm, aa.Atom_Label(a))) continue;
                // Each entry shifts the atom by amplitude times coefficient times vector: 0.2 ·
                // 0.5 · (1, 0, 0) moves x by 0.1.
                for (int k = 1; k <= 3; ++k) P(k) += A * r.Coeff * r.V(k);
            }
            // Every atom's arrow is set anew here, so nothing remains from the previous mode.
            single_atom(unit, mp, a, P, flag == 1, arrows);
        }
        if (flag >= 0) {
            write_bond_records(unit, mp);
            if (flag == 1) write_arrow_block(unit, mp, arrows);
            close_file(unit);
        }
        rt::Write_Line(Out_Unit, "");
    }
}

// A label as part of a file name: path separators would put the file elsewhere.
std::string file_part(std::string_view label) {
    std::string s(Trimmed(label));
    for (char& c : s)
        if (c == '/' || c == '\\' || c == ' ') c = '_';
    return s;
}

// Does for each representation what single_modes does for each mode, with all modes of the
// representation acting together, and adds a global amplitude with its deviation. The first loop
// collects the labels in order of appearance, the second forms the amplitudes, the third writes
// the structures.
void single_representations(const Mode_Phase& mp, int f1) {
    const auto& aa = Atom_Arrays;
    std::vector<std::string> irreps;
    bool overflow = false;
    for (int e = 1; e <= mp.entries; ++e) {
        const std::string label(Trimmed(mp.entry(e).Irrep));
        if (std::find(irreps.begin(), irreps.end(), label) != irreps.end()) continue;
        if (static_cast<int>(irreps.size()) >= Max_Irreps) {
            overflow = true;
            continue;
        }
        irreps.push_back(label);
    }
    if (overflow)
        Write_Message(
            rt::Format_Text("(a,i3,a,i3,a)", " => Phase", mp.n, ": more than", Max_Irreps,
                            " irreducible representations; the further ones are not listed"));

    // Shared by all representations: a mode appears in several entries but may add its amplitude
    // only once, and it counts for the first listed representation in which it is found.
    std::set<int> counted;
    std::vector<float> amp(irreps.size()), dev(irreps.size());
    for (std::size_t l = 0; l < irreps.size(); ++l) {
        double v2 = 0, vs2 = 0;
        bool known = true;
        for (int e = 1; e <= mp.entries; ++e) {
            const Symmetry_Mode_Record r = mp.entry(e);
            if (Trimmed(r.Irrep) != irreps[l]) continue;
            if (!mp.valid_mode(r.Nm)) continue;
            if (!counted.insert(r.Nm).second) continue;
            const int p = mp.number(r.Nm);
            // An amplitude that was not refined counts with its value and no deviation.
            const double v = value_of(p, mp.amplitude(r.Nm)), s = sigma_of(p);
            // The global amplitude is the root of the sum of squares, and its deviation is
            // sqrt(sum of (v·s)²) divided by it. Amplitudes 3 and 4, each with deviation 0.1, give
            // 5 and sqrt(0.09 + 0.16) / 5 = 0.1.
            v2 += v * v;
            vs2 += (v * s) * (v * s);
            // Squaring hides the sign that marks an unknown deviation, so it has to be noted
            // separately. One unknown deviation makes that of the whole representation unknown.
            known = known && Deviation_Known(static_cast<float>(s));
        }
        amp[l] = static_cast<float>(std::sqrt(v2));
        // The limit keeps the division away from an amplitude of practically 0.
        dev[l] = static_cast<float>(amp[l] > 1.0e-6f ? std::sqrt(vs2) / amp[l] : vs2);
        if (!known) dev[l] = -1.0f;
    }

    std::vector<Vec3> arrows(mp.nat);
    for (std::size_t l = 0; l < irreps.size(); ++l) {
        const std::string& L = irreps[l];
        // A viewer file is opened for either sign of the flag. With 2 it shows the stored atoms
        // with arrows, with -2 the displaced atoms without arrows.
        const int unit = open_file(mp.base + "_Irrep_" + file_part(L) + ".qvs");
        write_viewer_head(
            unit, mp,
            "!Title: Structure corresponding to the single Irreducible representation:" + L);
        rt::Write_Line(Out_Unit, "");
        rt::Write_Line(Out_Unit,
                       " => Structure corresponding to the single Irreducible representation:" + L);
        rt::Write_Line(Out_Unit, Single_Header);
        for (int a = mp.first + 1; a <= mp.first + mp.nat; ++a) {
            Vec3 P = position(a);
            for (int e = 1; e <= mp.entries; ++e) {
                const Symmetry_Mode_Record r = mp.entry(e);
                if (Trimmed(r.Irrep) != L || !same_label(r.Atm, aa.Atom_Label(a)) ||
                    !mp.valid_mode(r.Nm))
                    continue;
                for (int k = 1; k <= 3; ++k) P(k) += mp.amplitude(r.Nm) * r.Coeff * r.V(k);
            }
            single_atom(unit, mp, a, P, f1 == 2, arrows);
        }
        // The line is the listing's and the summary's alone: a deviation that is not known is
        // said so.
        const std::string global = "   => Global Amplitude of Representation " + Padded(L, 12) +
                                   " : " + Mode_Value_Text(amp[l], dev[l]) +
                                   (Deviation_Known(dev[l]) ? "" : "(n/a)");
        rt::Write_Line(Out_Unit, "");
        rt::Write_Line(Out_Unit, global);
        rt::Write_Line(Sum_Unit, global);
        write_bond_records(unit, mp);
        if (f1 == 2) write_arrow_block(unit, mp, arrows);
        close_file(unit);
        rt::Write_Line(Out_Unit, "");
    }
    rt::Write_Line(Sum_Unit, " ");
}

// Adds the contributions of all valid modes to each atom, writes the result to the QKF file, the
// summary and the listing, and then stores it as the atom's position. Without entries the
// positions are written and kept unchanged.
void final_structure(const Mode_Phase& mp, int qkf) {
    const auto& aa = Atom_Arrays;
    rt::Write_Line(Out_Unit, "");
    rt::Write_Line(Out_Unit, " => Final Complete Structure with contribution of all modes ");
    rt::Write_Line(
        Out_Unit,
        "                           X             Y             Z           Biso           "
        "Occ             dx        dy        dz       Dist(A)");
    rt::Write_Line(Sum_Unit, "");
    rt::Write_Line(
        Sum_Unit,
        "                           X             Y             Z           Biso           "
        "Occ     ");
    write(qkf,
          "!  Atom-strings in the order: Label, Species, x, y, z, Biso, Occ [,2*Spin, charge]");
    for (int a = mp.first + 1; a <= mp.first + mp.nat; ++a) {
        const Vec3 x = position(a);
        Vec3 P = x, s2{};
        bool known = true;
        for (int e = 1; e <= mp.entries; ++e) {
            const Symmetry_Mode_Record r = mp.entry(e);
            if (!same_label(r.Atm, aa.Atom_Label(a)) || !mp.valid_mode(r.Nm)) continue;
            const int p = mp.number(r.Nm);
            for (int k = 1; k <= 3; ++k) {
                P(k) += mp.amplitude(r.Nm) * r.Coeff * r.V(k);
                if (p != 0) {
                    // The deviations of the contributions are added in quadrature: terms of 0.003
                    // and 0.004 give a coordinate deviation of 0.005. Amplitudes without a
                    // parameter number add nothing.
                    const float t = r.Coeff * r.V(k) * sigma_of(p);
                    s2(k) += t * t;
                    known = known && Deviation_Known(sigma_of(p));
                }
            }
        }
        // A coordinate whose amplitudes' deviations are not all known is written alone.
        const float unknown = known ? 1.0f : -1.0f;
        // The factor -1 makes the deviations negative, which Mode_Value_Text takes as not known
        // and leaves out. One unknown amplitude deviation affects all three coordinates of the
        // atom.
        std::string line =
            QKF_Atom_Record(mp.n, a, P,
                            Vec3{{unknown * std::sqrt(s2(1)), unknown * std::sqrt(s2(2)),
                                  unknown * std::sqrt(s2(3))}});
        // The QKF file and the summary get the record before the displacement is appended, so
        // columns 88 onwards exist only in the listing.
        write(qkf, std::string(Trimmed(line)));
        rt::Write_Line(Sum_Unit, "     " + std::string(Trimmed(line)));
        const Vec3 d{{P(1) - x(1), P(2) - x(2), P(3) - x(3)}};
        place(line, 88,
              rt::Format_Text_Whole("(3f10.5,f12.5)", d(1), d(2), d(3), distance(mp.n, d)));
        rt::Write_Line(Out_Unit, "     " + std::string(Trimmed(line)));
        // Stored only after the displacement from the old position has been worked out and
        // written.
        Atom_Arrays.xl(a, atom_slot::X) = P(1);
        Atom_Arrays.xl(a, atom_slot::Y) = P(2);
        Atom_Arrays.xl(a, atom_slot::Z) = P(3);
    }
}

}  // namespace

std::string Bond_Valence_Species(int n, int a) {
    const auto& pf = Phase_Flags;
    const int ion = Atom_Arrays.Spc(a);
    // Species numbers run through the cations first and then the anions: with 2 cations, species 3
    // is anion 1. Numbers outside both lists, or beyond the N_SPE names kept, fall back to the
    // scattering symbol.
    if (pf.Bvs_Keyword(n) == "BVS") {
        const int nc = pf.N_cations(n);
        if (ion >= 1 && ion <= nc && ion <= N_SPE) return pf.Cation_Names(n, ion);
        if (ion > nc && ion - nc <= pf.N_anions(n) && ion - nc <= N_SPE)
            return pf.Anion_Names(n, ion - nc);
    }
    return Atom_Arrays.Atom_Type(a);
}

std::string QKF_Atom_Record(int n, int a, const Vec3& x, const Vec3& sx) {
    const auto& aa = Atom_Arrays;
    // With a label of up to 6 characters and a species of up to 4, this prefix fills 18 columns,
    // so x starts at column 19, followed by y at 33, z at 47, Biso at 61 and Occ at 75. A longer
    // text pushes the next one to the right.
    std::string line =
        "Atom " + Padded(aa.Atom_Label(a), 6) + " " + Padded(Bond_Valence_Species(n, a), 4) + "  ";
    for (int k = 1; k <= 3; ++k) place(line, 19 + 14 * (k - 1), Mode_Value_Text(x(k), sx(k)));
    place(line, 61,
          Mode_Value_Text(aa.xl(a, atom_slot::Biso), sigma_of(aa.xl_Number(a, atom_slot::Biso))));
    place(line, 75,
          Mode_Value_Text(aa.xl(a, atom_slot::Occ), sigma_of(aa.xl_Number(a, atom_slot::Occ))));
    return line;
}

std::string Mode_Value_Text(float value, float sigma) {
    std::string text;
    // An unknown deviation is handed over as 0, so the formatter never sees a negative one.
    quarnel::Format_Value_Sigma(value, Deviation_Known(sigma) ? sigma : 0.0f, text, 50);
    return std::string(Trimmed(text));
}

void Write_Mode_Structures(int n, int atom_count) {
    const auto& pf = Phase_Flags;
    // The atom count is held to that of the phase, since a larger one would run into the atoms of
    // the next phase.
    const Mode_Phase mp = prepare(n, std::min(atom_count, pf.Nat(n)));
    const std::string rule =
        "   =======================================================================";
    for (int u : {Out_Unit, Sum_Unit}) {
        rt::Write_Line(u, "");
        rt::Write_Line(u, rule);
        rt::Write_Line(
            u, rt::Format_Text(
                   "(a,i3)",
                   "   === FINAL ATOMS POSITIONS CALCULATED FROM SYMMETRY MODES FOR PHASE: ", n));
        if (u == Out_Unit)
            rt::Write_Line(
                u, "   ===    Preceded by the structures corresponding to single modes     ===");
        rt::Write_Line(u, rule);
        rt::Write_Line(u, "");
    }
    const int qkf = open_file(mp.base + ".qkf");
    write(qkf, "!");
    write(qkf, "Title  QKF-file generated from Marlinde for phase: " +
                   std::string(Trimmed(pf.Phase_Name(n))));
    const auto& cell = pf.Phase_Cell(n);
    std::string cell_line = "CELL";
    for (int i = 1; i <= 3; ++i)
        cell_line += " " + Mode_Value_Text(cell.Lengths(i), cell.Lengths_Std(i));
    for (int i = 1; i <= 3; ++i)
        cell_line += " " + Mode_Value_Text(cell.Angles(i), cell.Angles_Std(i));
    write(qkf, cell_line);
    write(qkf, "!");
    write(qkf, "SpGR  " + std::string(Trimmed(pf.Space_Group_Symbol(n))));
    write(qkf, "!");

    if (mp.nat > 0) {
        // The flag of mode 1 decides for the whole phase: -1, 0 and 1 list single modes, -2 and 2
        // list representations, and larger magnitudes go straight to the final structure. A phase
        // without modes takes 0, and single_modes then has nothing to loop over.
        const int f1 = mp.modes >= 1 ? mp.flag(1) : 0;
        if (std::abs(f1) < 2)
            single_modes(mp);
        else if (std::abs(f1) == 2)
            single_representations(mp, f1);
    }
    final_structure(mp, qkf);

    write(qkf, "!");
    rt::Write_Line(Sum_Unit, "");
    rt::Write_Line(Out_Unit, "");
    write(qkf, "!   valoria instructions ");
    // A Jdi of 4 leaves out both instructions, while the DMAX and TOL lines are written in either
    // case.
    if (pf.Jdi(n) != 4) {
        write(qkf, "DISTANCE ");
        write(qkf, "RESTRAINTS ");
    }
    write(qkf, rt::Format_Text_Whole("(a,2f8.4)", "DMAX ", pf.Max_dst(n), pf.Max_Angle_Dist(n)));
    write(qkf, rt::Format_Text_Whole("(a,f8.4)", "TOL  ", pf.Bvs_Tolerance(n)));
    close_file(qkf);
}

}  // namespace engine
