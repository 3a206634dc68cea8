// The atoms of the phases whose atoms carry magnetic parameters: nuclear and magnetic scatterers
// in one phase (with multipole, orbital and other form-factor models), moments with
// displacement waves, and the moment phases.
//
// Where the record layout of a kind of atom and the records that the control-file reader takes
// for it differ, the records written are those the reader takes, so that a job written and read
// again is the same job.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/output/zid_write_steps.h"
#include "engine/storage/data_model.h"
#include "engine/storage/phase_table.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"

namespace engine::zid_out {

namespace {

// Atom numbers run through all phases in one table, so a caller passes Atoms_Before_Phase(n) + 1
// up to Atoms_Before_Phase(n) + Nat(n), not a number counted within its phase.
float xv(int a, int slot) {
    return Atom_Arrays.xl(a, slot);
}

// Consecutive slots in slot order; a count of 0 gives an empty list. The code reader below walks
// the same slots in the same order, and refined() relies on that when it pairs the two lists
// element by element.
std::vector<float> values(int a, int first, int count) {
    std::vector<float> v;
    for (int s = first; s < first + count; ++s) v.push_back(Atom_Arrays.xl(a, s));
    return v;
}
std::vector<float> codes(int a, int first, int count) {
    std::vector<float> v;
    for (int s = first; s < first + count; ++s) v.push_back(Atom_Arrays.xl_Code(a, s));
    return v;
}
std::vector<float> values_at(int a, std::initializer_list<int> slots) {
    std::vector<float> v;
    for (int s : slots) v.push_back(Atom_Arrays.xl(a, s));
    return v;
}
std::vector<float> codes_at(int a, std::initializer_list<int> slots) {
    std::vector<float> v;
    for (int s : slots) v.push_back(Atom_Arrays.xl_Code(a, s));
    return v;
}

// The formats print this with a bare a descriptor, which sets no width, so the padding is what
// keeps the columns after it in place. The type below is padded for the same reason.
std::string label(int a) {
    return quarnel::Padded(Atom_Arrays.Atom_Label(a), 6);
}
std::string type(int a) {
    return quarnel::Padded(Atom_Arrays.Atom_Type(a), 4);
}
std::string text(int a) {
    return std::string(quarnel::Trimmed(Atom_Arrays.Atom_Comment(a)));
}

// Layer_Kind is compared with the slot number of the coordinate itself, so at most one of x, y and
// z is scaled and any other kind leaves all three as stored. With Layer_Factor 2 on this axis, a
// stored 0.125 is written as 0.25.
float layered(int n, int a, int axis) {
    const auto& pf = Phase_Flags;
    return pf.Layer_Kind(n) == axis ? xv(a, axis) * pf.Layer_Factor(n) : xv(a, axis);
}

// The values of the slots with the standard deviations of their codes.
Refined_Value rx(int a, int slot) {
    return Refined(xv(a, slot), Atom_Arrays.xl_Code(a, slot));
}
std::vector<Refined_Value> refined(int a, int first, int count) {
    return Refined(values(a, first, count), codes(a, first, count));
}
std::vector<Refined_Value> refined_at(int a, std::initializer_list<int> slots) {
    return Refined(values_at(a, slots), codes_at(a, slots));
}
Refined_Value layered_r(int n, int a, int axis) {
    const auto& pf = Phase_Flags;
    const float factor = pf.Layer_Kind(n) == axis ? std::fabs(pf.Layer_Factor(n)) : 1.0f;
    return {layered(n, a, axis), Code_Deviation(Atom_Arrays.xl_Code(a, axis)) * factor};
}

// Seven consecutive slots from Rx, the last one being the magnetic phase, whatever the headings of
// the phase call them. The formats come from the caller because mixed phases indent these records
// by two columns and multi-vector phases do not; each must hold seven fields.
void write_moment_lines(Zid_Text& out, int a, std::string_view values_format,
                        std::string_view codes_format) {
    out.put(values_format, refined(a, moment_slot::Rx, 7), " <-MagPar");
    out.put(codes_format, codes(a, moment_slot::Rx, 7));
}

void write_betas(Zid_Text& out, int a, std::string_view values_format,
                 std::string_view codes_format) {
    out.put(values_format, refined(a, atom_slot::B11, atom_slot::Beta_Count), " <-Betas");
    out.put(codes_format, codes(a, atom_slot::B11, atom_slot::Beta_Count));
}

// A group of form-factor values from slot `first` and their codes; `tail` follows the values.
void write_group(Zid_Text& out, int a, int first, int count, std::string_view tail = {}) {
    // The count is spelled into the format: 7 gives (7f10.5,a,/,7f10.2), a line of values with the
    // tail and a line of codes. An empty tail is still passed, as the a descriptor needs an item
    // of its own before the codes.
    const std::string n = std::to_string(count);
    out.put("(" + n + "f10.5,a,/," + n + "f10.2)", refined(a, first, count), std::string(tail),
            codes(a, first, count));
}

void write_local_frame(Zid_Text& out, int c) {
    const auto& aa = Atom_Arrays;
    // The model tables are counted from 1 to NATS. A number outside them writes no frame record.
    if (c < 1 || c > NATS) return;
    if (aa.Density_Model_Frame_Flag(c) != 0) {
        out.line(
            "! Ia  Ip   Atom1   Atom2   Atom3   Atom4  <-- Info to calculate local Cartesian "
            "frame");
        out.line_trimmed(aa.Density_Model_Frame_Text(c));
    } else {
        out.line("! Angle and axis of rotation matrix to local orthogonal frame");
        out.put("(f8.4,2x,3f8.4)", aa.Density_Model_Angle(c), aa.Density_Model_Axis(1, c),
                aa.Density_Model_Axis(2, c), aa.Density_Model_Axis(3, c));
    }
}

// The list has the asked length even for a model number outside the table, filled with zeros, so
// the integer record keeps its number of fields.
std::vector<std::int32_t> exponents(int c, int count) {
    std::vector<std::int32_t> e;
    for (int k = 1; k <= count; ++k)
        e.push_back(c >= 1 && c <= NATS ? Atom_Arrays.Density_Model_Exponents(k, c) : 0);
    return e;
}

// The form-factor block of an atom of a mixed phase, by its type.
void write_form_factor_block(Zid_Text& out, Writer_State& state, int a) {
    const std::string t(quarnel::Trimmed(Atom_Arrays.Atom_Type(a)));
    const bool model = t == "MULT" || t == "DIPO" || t == "QUAD" || t == "HXAP" || t == "DISP";
    // Model entries are numbered by the order of writing: the counter in the writer state goes up
    // once for each atom of these five types and is not reset here, so the n-th such atom written
    // takes the n-th entry of the density-model tables. Other types leave the counter alone and
    // get 0.
    const int c = model ? ++state.model_count : 0;
    if (t == "MULT") {
        // 32 slots in rows of 7, 7, 7, 7 and 4, so the rows start at slots 1, 8, 15, 22 and 29.
        // The models below do the same with fewer slots: 14, 11, 15 and 10.
        out.line("!   A(00+)   Zed(s1)    B(00+)   Zed(s2)    A(11-)    A(10+)    A(11+)   ");
        write_group(out, a, Form_Factor_Slot(1), 7, " <-Multipole");
        out.line("!   Zed(1)    A(22-)    A(21-)    A(20+)    A(21+)    A(22+)    Zed(2)  ");
        write_group(out, a, Form_Factor_Slot(8), 7);
        out.line("!   A(33-)    A(32-)    A(31-)    A(30+)    A(31+)    A(32+)    A(33+) ");
        write_group(out, a, Form_Factor_Slot(15), 7);
        out.line("!   Zed(3)    A(44-)    A(43-)    A(42-)    A(41-)    A(40+)    A(41+) ");
        write_group(out, a, Form_Factor_Slot(22), 7);
        out.line("!   A(42+)    A(43+)    A(44+)    Zed(4)");
        write_group(out, a, Form_Factor_Slot(29), 4);
        out.line("! Exponents of Slater Functions (ns1,ns2,n1,n2,n3,n4):");
        out.put("(6i3)", exponents(c, 6));
    } else if (t == "DIPO") {
        out.line("!     Occ     A(11+)    A(11-)  Phi(11-)    A(10+)  Phi(10+)      Zeff");
        write_group(out, a, Form_Factor_Slot(1), 7, " <- p-orbital");
        write_group(out, a, Form_Factor_Slot(8), 7);
        out.line("! Exponent(n) & Radial Model :");
        out.put("(2i3)", exponents(c, 2));
    } else if (t == "QUAD") {
        out.line("!      Occ    A(22+)    A(22-)  Phi(22-)    A(21+)  Phi(21+)    A(21-)");
        write_group(out, a, Form_Factor_Slot(1), 7, " <- d-orbital");
        out.line("! Phi(21-)    A(20+)  Phi(20+)      Zeff");
        write_group(out, a, Form_Factor_Slot(8), 4);
        out.line("! Exponent(n) & Radial Model :");
        out.put("(2i3)", exponents(c, 2));
    } else if (t == "HXAP") {
        out.line("!      Occ    A(33+)    A(33-)  Phi(33-)    A(32+)  Phi(32+)    A(32-)");
        write_group(out, a, Form_Factor_Slot(1), 7, " <- f-orbital");
        out.line("! Phi(32-)    A(31+)  Phi(31+)    A(31-)  Phi(31-)    A(30+)  Phi(30+)");
        write_group(out, a, Form_Factor_Slot(8), 7);
        out.line("!     Zeff");
        write_group(out, a, Form_Factor_Slot(15), 1);
        out.line("! Exponent(n) & Radial Model :");
        out.put("(2i3)", exponents(c, 2));
    } else if (t == "DISP") {
        out.line("!     Occ     A(11+)    A(11-)  Phi(11-)    A(10+)  Phi(10+)    A(00+) ");
        write_group(out, a, Form_Factor_Slot(1), 7, " <- sp-hybrid orbital");
        out.line("! Phi(00+)   Zeff(p)   Zeff(s)");
        write_group(out, a, Form_Factor_Slot(8), 3);
        out.line("! Exponents(np, ns) & Radial Model :");
        out.put("(3i3)", exponents(c, 3));
    } else {
        // SASH atoms come through here as well, since SASH is not one of the five model types:
        // these 14 figures go first and their own block follows below.
        write_group(out, a, Form_Factor_Slot(1), 7, " <-FormFactor");
        write_group(out, a, Form_Factor_Slot(8), 7);
    }
    if (model) write_local_frame(out, c);
    if (t == "SASH") Write_SASH_Block(out, state);
    // An N_t of -5 also leads into this block but gets no betas; only 5 does.
    if (Atom_Arrays.N_t(a) == 5) {
        out.line(
            "! Anisotropic displacement parameters (bet11, bet22, bet33, bet12, bet13, bet23)");
        write_betas(out, a, "(6f10.5,a)", "(6f10.2)");
    }
}

void write_mixed_atoms(Zid_Text& out, Writer_State& state, int n, int first, int count) {
    const auto& pf = Phase_Flags;
    const auto& aa = Atom_Arrays;
    const int jbt = pf.Jbt(n);
    out.line(
        "!Atom   Typ    Mag Vek      X         Y         Z       Biso      Occ    N_type  "
        "Spc/Fftype /Line below:Codes");
    if (jbt < 0) {
        out.line(pf.Hel(n) == 2 ? "!       Mr       Mi        Chi        Phi      Theta   unused  "
                                  "    MagPh  / Line below:Codes"
                                : "!       Rm      Rphi   Rtheta        Im       Rphi     Rtheta "
                                  "     MagPh  / Line below:Codes");
    } else if (pf.Isy(n) == -2) {
        out.line(
            "!       C1       C2        C3        C4        C5        C6      MagPh  / Line "
            "below:Codes");
    } else {
        out.line(
            "!       Rx       Ry        Rz        Ix        Iy        Iz      MagPh  / Line "
            "below:Codes");
    }
    out.line("!      beta11   beta22   beta33   beta12   beta13   beta23  / Line below:Codes");
    for (int a = first + 1; a <= first + count; ++a) {
        const int nt = aa.N_t(a);
        out.put("(a,1x,a,3x,i4,1x,i2,1x,5f10.5,2i5,2x,a)", label(a), type(a), aa.Mag(a), aa.Vek(a),
                refined(a, atom_slot::X, 5), nt, aa.Spc(a), text(a));
        // 22 columns is the width of what precedes X on the line above (6+1+4+3+4+1+2+1), so each
        // code stands under its value.
        out.put("(22x,5f10.2)", codes(a, atom_slot::X, 5));
        // N_t chooses the records after the first pair: 1 moments, 2 betas, 3 moments and then
        // betas, 4, 5 and -5 the form-factor block. Any other value, 0 included, has no further
        // records.
        if (nt == 1 || nt == 3) write_moment_lines(out, a, "(2x,7f10.5,a)", "(2x,7f10.2)");
        if (nt == 2 || nt == 3) write_betas(out, a, "(2x,6f10.5,a)", "(2x,6f10.2)");
        if (nt == 4 || nt == 5 || nt == -5) write_form_factor_block(out, state, a);
    }
}

void write_multi_vector_atoms(Zid_Text& out, int n, int first, int count) {
    const auto& pf = Phase_Flags;
    const auto& aa = Atom_Arrays;
    out.put("(a,a,a,/,a)", "!Atom   Typ    Mag Vek      X         Y    ",
            "     Z       Biso      Occ    N_type", " Nki", "!Line below:Codes");
    if (pf.Jbt(n) < 0)
        out.put("(a,a,a,/,a)", "!       Rm      Rphi   Rtheta        Im   ",
                "    Rphi     Rtheta      MagPh", "  Dep  Dvek", "!Line below:Codes");
    else
        out.put("(a,a,a,/,a)", "!       Rx       Ry        Rz        Ix   ",
                "     Iy        Iz      MagPh", "  Dep  Dvek", "!Line below:Codes ");
    out.put("(a,a)", "!      beta11   beta22   beta33   beta12",
            "   beta13   beta23  /Line below:Codes");
    for (int a = first + 1; a <= first + count; ++a) {
        const int nt = aa.N_t(a);
        // The bound keeps the wave loop inside the wave slots: a negative Nki writes no wave
        // records and one above Max_Atom_Waves stops at that many.
        const int nki = std::clamp<int>(aa.Nki(a), 0, Max_Atom_Waves);
        out.put("(a,1x,a,3x,i4,1x,i2,1x,5f10.5,2i5,2x,a)", label(a), type(a), aa.Mag(a), aa.Vek(a),
                refined(a, atom_slot::X, 5), nt, aa.Nki(a), text(a));
        out.put("(22x,5f10.2)", codes(a, atom_slot::X, 5));
        // The reader takes betas for N_t 2, the form-factor groups (and betas for N_t 5) for
        // N_t 4 and 5, and the moments for every other non-zero N_t.
        if (nt == 2) {
            write_betas(out, a, "(6f10.5,a)", "(6f10.2)");
        } else if (nt == 4 || nt == 5) {
            write_group(out, a, Form_Factor_Slot(1), 7, " <-FormFactor");
            write_group(out, a, Form_Factor_Slot(8), 7);
            if (nt == 5) write_betas(out, a, "(6f10.5,a)", "(6f10.2)");
        } else if (nt != 0) {
            write_moment_lines(out, a, "(7f10.5,a)", "(7f10.2)");
        }
        // Wave k owns seven consecutive slots from Wave_Slot(k, 1). Its Dep and Dvek are plain
        // integers without codes, so the code line is two fields shorter.
        for (int k = 1; k <= nki; ++k) {
            const int s = wave_slot::Wave_Slot(k, 1);
            out.put("(7f10.5,2i5,a)", refined(a, s, 7), aa.Dep(a, k), aa.Dvek(a, k), " <-DepPar");
            out.put("(7f10.2)", codes(a, s, 7));
        }
    }
}

void write_moment_atoms(Zid_Text& out, int n, int first, int count) {
    const auto& pf = Phase_Flags;
    const auto& aa = Atom_Arrays;
    const std::string head = "!Atom   Typ  Mag Vek    X      Y      Z    ";
    const int jbt = pf.Jbt(n);
    // The sign matters here: 1 and -1 have headings of their own, and every other kind that
    // reaches this function is headed as a cone moment. The atom records below have one layout for
    // all of them.
    if (jbt == 1) {
        if (pf.Isy(n) == -2) {
            out.line(head + "   Biso    Occ      C1      C2      C3");
            out.line("!     C4     C5     C6      C7      C8      C9      MagPh");
        } else {
            out.line(head + "   Biso    Occ      Rx      Ry      Rz");
            out.line("!     Ix     Iy     Iz    beta11  beta22  beta33    MagPh");
        }
    } else if (jbt == -1) {
        if (pf.Hel(n) == 2) {
            out.line(head + "   Biso    Occ      Mr       Mi     Chi");
            out.line("!   Phi    Theta  unused  beta11  beta22  beta33    MagPh");
        } else {
            out.line(head + "   Biso    Occ      Rm      Rphi  Rtheta");
            out.line("!     Im   Iphi   Itheta  beta11  beta22  beta33    MagPh");
        }
    } else {
        out.line(head + "   Biso    Occ      Mom     Phic   Phase");
        out.line("!   Phi & Theta  of Cone-axis + unused params");
    }
    // The second line: Ix Iy Iz (or the kind's own meanings of the slots) B11 B22 B33 MagPh.
    namespace ms = moment_slot;
    // The named list keeps its array alive for the whole loop. Serving both the values and the
    // codes, it fixes one order for the two lines; the slots are listed one by one because the
    // betas stand between the moment components and the phase, so no single run would do.
    const std::initializer_list<int> second_line = {
        ms::Ix, ms::Iy, ms::Iz, atom_slot::B11, atom_slot::B22, atom_slot::B33, ms::MagPh};
    // Four lines for each atom: values, codes, second values, second codes. The 18 columns skipped
    // before the first codes are the width of label, type, Mag and Vek (6+1+4+3+1+2+1). Eight
    // codes are read in one run from X, which relies on Rx, Ry and Rz following Occ directly in
    // the slot order; moving those slots would put other codes under the moments.
    for (int a = first + 1; a <= first + count; ++a)
        out.put(
            "(a,1x,a,i3,1x,i2,1x,4f8.5,f9.5,3f8.3,2x,a/tr18,4f8.2,f9.2,3f8.2/tr2,6f8.3,f9.5/tr2,"
            "6f8.2,f9.2)",
            label(a), type(a), aa.Mag(a), aa.Vek(a), layered_r(n, a, atom_slot::X),
            layered_r(n, a, atom_slot::Y), layered_r(n, a, atom_slot::Z), rx(a, atom_slot::Biso),
            rx(a, atom_slot::Occ), refined(a, moment_slot::Rx, 3), text(a),
            codes(a, atom_slot::X, 8), refined_at(a, second_line), codes_at(a, second_line));
}

}  // namespace

// Only the size of Jbt picks the layout; its sign is left to the three writers, which use it for
// the headings. A phase without atoms writes nothing, not even headings.
void Write_Magnetic_Atom_Records(Zid_Text& out, Writer_State& state, int n) {
    const int count = Phase_Flags.Nat(n);
    if (count <= 0) return;
    const int first = Atoms_Before_Phase(n);
    const int kind = std::abs(Phase_Flags.Jbt(n));
    if (kind == 10)
        write_mixed_atoms(out, state, n, first, count);
    else if (kind == 15)
        write_multi_vector_atoms(out, n, first, count);
    else
        write_moment_atoms(out, n, first, count);
}

}  // namespace engine::zid_out
