// The atoms of a phase in the updated control file: crystal atoms with their displacement and
// form-factor records, the symmetry modes of a mode phase, rigid bodies, and the atoms of the
// phases that carry moments.
//
// Where the record layout of a kind of atom and the records that the control-file reader takes
// for it differ, the records written are those the reader takes, so that a job written and read
// again is the same job.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/control/phase_records.h"
#include "engine/output/zid_write_steps.h"
#include "engine/storage/data_model.h"
#include "engine/storage/phase_table.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"

namespace engine::zid_out {

namespace {

// This is 180 / pi. Products with it are formed in double and narrowed to float once, when they
// are stored.
constexpr double To_Degrees = 57.29577951308232;

float xv(int a, int slot) {
    return Atom_Arrays.xl(a, slot);
}
// Codes of atom parameters pass through Written_Atom_Code instead of being read from storage
// directly, so all code lines of atoms in this file must use this helper.
float xc(int a, int slot) {
    return Written_Atom_Code(a, slot);
}
// The formats print texts with a bare "a", which takes the text's own length, so the padding sets
// the columns. Label 6, blank 1, type 4 and 2 blanks make 13, and the code lines open with the
// matching 13x.
std::string label(int a) {
    return quarnel::Padded(Atom_Arrays.Atom_Label(a), 6);
}
std::string type(int a) {
    return quarnel::Padded(Atom_Arrays.Atom_Type(a), 4);
}
std::string text(int a) {
    return std::string(quarnel::Trimmed(Atom_Arrays.Atom_Comment(a)));
}

// Reads count consecutive slots, so the callers rely on the slot order: values(a, atom_slot::X, 5)
// must give X, Y, Z, Biso and Occ in that order.
std::vector<float> values(int a, int first, int count) {
    std::vector<float> v;
    for (int s = first; s < first + count; ++s) v.push_back(xv(a, s));
    return v;
}
std::vector<float> codes(int a, int first, int count) {
    std::vector<float> v;
    for (int s = first; s < first + count; ++s) v.push_back(xc(a, s));
    return v;
}

// The stored coordinate along axis i (1 to 3) as the file gives it.
float layered(int n, int a, int slot, int axis) {
    // Only the axis named by Layer_Kind is scaled. With kind 3 and factor 2, a stored z of 0.125
    // is written as 0.25, while x and y go out as stored.
    const auto& pf = Phase_Flags;
    return pf.Layer_Kind(n) == axis ? xv(a, slot) * pf.Layer_Factor(n) : xv(a, slot);
}

// The values of the slots with the standard deviations of their codes.
Refined_Value rx(int a, int slot) {
    return Refined(xv(a, slot), xc(a, slot));
}
// Both lists run over the same slots, so each value meets its own code.
std::vector<Refined_Value> refined(int a, int first, int count) {
    return Refined(values(a, first, count), codes(a, first, count));
}
Refined_Value layered_r(int n, int a, int slot, int axis) {
    // The deviation scales with the value but takes the factor's magnitude, because a negative
    // deviation would count as not known. With factor -2 a deviation of 0.001 becomes 0.002, and
    // the value may then be off by at most 0.00005 in the file.
    const auto& pf = Phase_Flags;
    const float factor = pf.Layer_Kind(n) == axis ? std::fabs(pf.Layer_Factor(n)) : 1.0f;
    return {layered(n, a, slot, axis), Code_Deviation(xc(a, slot)) * factor};
}

// The phase's atoms carry anisotropic displacements.
bool anisotropic_atoms(int first, int count) {
    // Here and in the loops below, first is the number of atoms before the phase, and atoms count
    // from 1: first 10 with count 3 covers atoms 11 to 13.
    for (int a = first + 1; a <= first + count; ++a) {
        const int nt = Atom_Arrays.N_t(a);
        if (nt == 2 || nt == 5) return true;
    }
    return false;
}

// One put writes two lines, the values and then their codes, so the format needs a "/" between the
// two groups. It comes from the caller because the last field is wider for crystal atoms (f10.5)
// than for rigid-body phases (f9.5).
void write_betas(Zid_Text& out, int a, std::string_view format) {
    out.put(format, refined(a, atom_slot::B11, atom_slot::Beta_Count),
            codes(a, atom_slot::B11, atom_slot::Beta_Count));
}

// Form-factor groups of a crystal or plain atom, its SASH block and its betas.
void write_form_factor_records(Zid_Text& out, Writer_State& state, int a) {
    const int nt = Atom_Arrays.N_t(a);
    out.line("! Form-factor refinable parameters");
    // The fourteen parameters go out as two groups of seven, each a value line followed by its
    // code line, which makes four lines.
    for (int first : {Form_Factor_Slot(1), Form_Factor_Slot(8)})
        out.put("(7f10.4,/,7f10.2)", refined(a, first, 7), codes(a, first, 7));
    // The block stands between the form factors and the betas. Each call moves the counter in
    // state on by one, so it must happen exactly once for each SASH atom, in atom order.
    if (quarnel::Same_Text(Atom_Arrays.Atom_Type(a), "SASH")) Write_SASH_Block(out, state);
    // The reader takes betas after the form factor for N_t 5 only.
    if (nt == 5)
        out.put("(4x,5f9.5,f10.5,a,/,4x,5f9.2,f10.2)", refined(a, atom_slot::B11, 6),
                " <- Betas 11,22,33,12,13,21", codes(a, atom_slot::B11, 6));
}

// ---------------------------------------------------------------------------------------------
// Crystal phases and symmetry modes

void write_crystal_atoms(Zid_Text& out, Writer_State& state, int n, int first, int count) {
    out.line("!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes");
    if (anisotropic_atoms(first, count))
        out.line("!    beta11   beta22   beta33   beta12   beta13   beta23  /Codes");
    const auto& aa = Atom_Arrays;
    for (int a = first + 1; a <= first + count; ++a) {
        // The "/" splits this into a value line and a code line. The layer factor touches the
        // values and deviations only; the codes are written without it.
        out.put("(a,1x,a,2x,4f9.5,f10.5,3i4,i5,2x,a/13x,4f9.2,f10.2)", label(a), type(a),
                layered_r(n, a, atom_slot::X, 1), layered_r(n, a, atom_slot::Y, 2),
                layered_r(n, a, atom_slot::Z, 3), rx(a, atom_slot::Biso), rx(a, atom_slot::Occ),
                aa.In(a), aa.Fin(a), aa.N_t(a), aa.Spc(a), text(a), codes(a, atom_slot::X, 5));
        const int nt = aa.N_t(a);
        // The reader takes betas for N_t 2 only, and form factors for N_t 4, 5, -4 and -5.
        if (nt == 2)
            write_betas(out, a, "(4x,5f9.5,f10.5,/,4x,5f9.2,f10.2)");
        else if (std::abs(nt) == 4 || std::abs(nt) == 5)
            write_form_factor_records(out, state, a);
    }
}

// Writes the A_MODES line in a form chosen from the flags; the tests run from the most compact
// form to the most general and their order matters. For five modes, flags 1 1 1 1 1 give the
// number 5, 0 0 0 0 0 give -5, and 1 0 1 0 0 are listed as they are.
void write_amplitude_flags(Zid_Text& out, int n) {
    const auto& pf = Phase_Flags;
    const int modes = pf.N_Amplitudes(n);
    const int flagged = std::clamp(modes, 0, NATS);
    std::vector<int> flags(flagged);
    // all_one and all_zero start as false when there are no flags, since an empty list would
    // otherwise pass for both. A phase without modes therefore falls through to the last branch.
    bool all_one = flagged > 0, all_zero = flagged > 0, all_binary = true, some_binary = false;
    for (int j = 1; j <= flagged; ++j) {
        const int f = pf.Amplitude_Flags(n, j);
        flags[j - 1] = f;
        all_one = all_one && f == 1;
        all_zero = all_zero && f == 0;
        const bool binary = f == 0 || f == 1;
        all_binary = all_binary && binary;
        some_binary = some_binary || binary;
    }
    const std::string head = Field_Text("(a,i4,4x)", "A_MODES ", modes);
    // Only the first flag is tested for 2 or -2; when it matches, it is written alone and the
    // other flags are not consulted.
    const int first = flagged > 0 ? flags[0] : 0;
    if (first == 2 || first == -2) {
        out.line(head + Field_Text("(i2)", first));
    } else if (all_one) {
        out.line(head + Field_Text("(i5)", modes));
    } else if (all_zero) {
        out.line(head + Field_Text("(i5)", -modes));
    } else if (all_binary && flagged > 0) {
        // The format describes 400 items for one line. Further items would start the format again
        // on a new line, so the list is cut.
        flags.resize(std::min(flagged, 400));
        out.line(head + Field_Text("(400i2)", flags));
    } else if (some_binary) {
        // Mixed flags become a signed list: j for a flag of 1, -j for a flag of 0, and nothing for
        // other values. The number of ones goes in front. Flags 1 0 5 1 give the list 2 1 -2 4.
        std::vector<int> list;
        int ones = 0;
        for (int j = 1; j <= flagged; ++j) {
            const int f = flags[j - 1];
            if (f == 1) ++ones;
            if (f == 0 || f == 1) list.push_back(f == 0 ? -j : j);
        }
        list.insert(list.begin(), ones);
        // The limit of 100 includes the leading count, so at most 99 signed mode numbers fit.
        list.resize(std::min<int>(list.size(), 100));
        out.line(head + Field_Text("(100i5)", list));
    } else {
        out.line(head + Field_Text("(i2)", -3));
    }
}

void write_symmetry_modes(Zid_Text& out, int n) {
    const auto& pf = Phase_Flags;
    const auto& m = Mode_Arrays;
    const int vectors = pf.N_Vector_Modes(n);
    out.line("! Polarisation Vectors of Symmetry Modes for each atom ");
    out.put("(a,i4)", "V_MODES ", vectors);
    out.line("! Nm  Atm     Irrep               Vx        Vy        Vz         Coeff");
    if (m.Mode_Nm.is_allocated() && n <= m.Mode_Nm.extent(2)) {
        for (int k = 1; k <= std::min(vectors, m.Mode_Nm.extent(1)); ++k)
            out.put("(i4,2(2x,a),2x,3f10.6,f12.6)", m.Mode_Nm(k, n),
                    quarnel::Padded(m.Mode_Atm(k, n), 6), quarnel::Padded(m.Mode_Irrep(k, n), 12),
                    m.Mode_V(1, k, n), m.Mode_V(2, k, n), m.Mode_V(3, k, n), m.Mode_Coeff(k, n));
    }
    out.line("! Amplitudes of Symmetry Modes  ");
    write_amplitude_flags(out, n);
    if (pf.Max_Amplitude_Given(n)) out.put("(a,f9.4)", "Max_Amplitude ", pf.Max_Amplitude(n));
    // Amplitude j has its name at index 97 + j, so the first is at 98, and the bound MPAR - 97
    // keeps that index within MPAR. Values and codes are those of pattern 1.
    for (int j = 1; j <= std::clamp<int>(pf.N_Amplitudes(n), 0, MPAR - 97); ++j)
        out.put("(a,2f14.6)", "      " + quarnel::Padded(pf.Phase_Param_Names(n, 97 + j), 14),
                Refined(Phase_Pattern_Params.Phase_Param_Values(n, Amplitude_Slot(j), 1),
                        Phase_Pattern_Params.Phase_Param_Codes(n, Amplitude_Slot(j), 1)),
                Phase_Pattern_Params.Phase_Param_Codes(n, Amplitude_Slot(j), 1));
}

// ---------------------------------------------------------------------------------------------
// Rigid bodies

std::int32_t deg(int a) {
    // Atoms of rigid-body phases keep the number of the DEG column in Vek and, below, that of the
    // KIND column in Mag.
    return Atom_Arrays.Vek(a);
}
std::int32_t kind(int a) {
    return Atom_Arrays.Mag(a);
}

void to_degrees(int a, int slot) {
    float& x = Atom_Arrays.xl(a, slot);
    x = static_cast<float>(x * To_Degrees);
}

// The search limits and steps of the angular rigid-body parameters of an annealing job, once.
void annealing_limits_to_degrees() {
    auto& pa = Parameter_Arrays;
    for (int i = 1; i <= Run_Controls.Nre; ++i) {
        const std::string name(quarnel::Trimmed(pa.NAMPAR(i)));
        // An angular parameter is recognised by its name alone: it begins with "PhiIn", or its
        // second to fifth characters are "hRGB", whatever the first one is.
        const bool angle =
            name.rfind("PhiIn", 0) == 0 || (name.size() >= 5 && name.substr(1, 4) == "hRGB");
        if (!angle || !pa.VL_Ch(i)) continue;
        // The caller comes here for each atom with DEG of 1 or more. Clearing the mark before the
        // conversion makes later calls pass over this entry, so its limits are not multiplied
        // again.
        pa.VL_Ch(i) = false;
        // Two indices are in play: limits and values are stored by parameter number k, while the
        // step DVX and the mark VL_Ch belong to entry i.
        const int k = pa.ILI(i);
        if (k >= 1 && k <= pa.VLIM1.size()) {
            for (auto* v : {&pa.VLIM1, &pa.VLIM2}) (*v)(k) = static_cast<float>((*v)(k)*To_Degrees);
            for (auto* v : {&pa.VALX, &pa.SVALX})
                if (k <= v->ubound(1)) (*v)(k) = static_cast<float>((*v)(k)*To_Degrees);
        }
        pa.DVX(i) = static_cast<float>(pa.DVX(i) * To_Degrees);
    }
}

// The run set-up keeps the angles of rigid bodies in radians; the file gives degrees.
void rigid_angles_to_degrees(int a, bool opens_group) {
    // Only the atom that opens a group holds angles in Theta, Phi and Chi. In a member atom the
    // Theta and Phi slots hold whole numbers, which write_member_record rounds, and converting
    // them would destroy them.
    if (opens_group)
        for (int slot : {rigid_slot::Theta, rigid_slot::Phi, rigid_slot::Chi}) to_degrees(a, slot);
    // KIND tells which internal coordinates are angles: the second and third for 0 and 3, the
    // second alone for 2, none for 1. The formats of the origin and member records make the same
    // distinction, so a change here must be made there too.
    switch (kind(a)) {
        case 0:
        case 3:
            to_degrees(a, rigid_slot::Coord2);
            to_degrees(a, rigid_slot::Coord3);
            break;
        case 2:
            to_degrees(a, rigid_slot::Coord2);
            break;
        default:
            break;
    }
}

// Writes four lines: eight values from X onwards, their codes, then the internal coordinates with
// origin, Chi, P16, DEG and KIND, and last seven codes. Those seven are read from Coord1 onwards,
// so the slots up to Chi must follow one another in the order written. P16 gets no code.
void write_origin_record(Zid_Text& out, int n, int a) {
    const Refined_Value x0 = layered_r(n, a, rigid_slot::X0, 1),
                        y0 = layered_r(n, a, rigid_slot::Y0, 2),
                        z0 = layered_r(n, a, rigid_slot::Z0, 3);
    namespace rs = rigid_slot;
    // This piece of the format must describe exactly six reals, the three internal coordinates and
    // X0, Y0, Z0, or the fields after it would shift. For KIND 2 that is 1 + 1 + 4. Angles get
    // three decimals, lengths and fractions five.
    std::string internal;
    if (deg(a) < 1) {
        out.put("(a,1x,a,2x,8f9.5,i3,2x,a/13x,8f9.2/4x,8f9.5,2i6/ 4x,7f9.2)", label(a), type(a),
                refined(a, atom_slot::X, 8), Atom_Arrays.Spc(a), text(a), codes(a, atom_slot::X, 8),
                refined(a, rs::Coord1, 3), x0, y0, z0, rx(a, rs::Chi), rx(a, rs::P16), deg(a),
                kind(a), codes(a, rs::Coord1, 7));
        return;
    }
    switch (kind(a)) {
        case 0:
        case 3:
            internal = "f9.5,2f9.3,3f9.5";
            break;
        case 2:
            internal = "f9.5,f9.3,4f9.5";
            break;
        case 1:
            internal = "6f9.5";
            break;
        default:
            return;
    }
    out.put(
        "(a,1x,a,2x,6f9.5,2f9.3,i3,2x,a,/,13x,8f9.2,/,4x," + internal + ",2f9.3,2i6,/,4x,7f9.2)",
        label(a), type(a), refined(a, atom_slot::X, 8), Atom_Arrays.Spc(a), text(a),
        codes(a, atom_slot::X, 8), refined(a, rs::Coord1, 3), x0, y0, z0, rx(a, rs::Chi),
        rx(a, rs::P16), deg(a), kind(a), codes(a, rs::Coord1, 7));
}

void write_member_record(Zid_Text& out, int a) {
    const auto& aa = Atom_Arrays;
    // P6, Theta and Phi of a member are whole numbers kept as floats. Rounding rather than
    // truncating makes a stored 2.9999998 come out as 3.
    out.put("(a,1x,a,2x,5f9.5,8x,3i4,7x,i3,2x,a)", label(a), type(a), refined(a, atom_slot::X, 5),
            static_cast<std::int32_t>(std::lround(xv(a, rigid_slot::P6))),
            static_cast<std::int32_t>(std::lround(xv(a, rigid_slot::Theta))),
            static_cast<std::int32_t>(std::lround(xv(a, rigid_slot::Phi))), aa.Spc(a), text(a));
    // The piece covers the three internal coordinates only, since a member has no origin or Chi of
    // its own on its line.
    std::string v;
    if (deg(a) < 1 || kind(a) == 1)
        v = "3f9.5";
    else if (kind(a) == 0 || kind(a) == 3)
        v = "f9.5,2f9.3";
    else if (kind(a) == 2)
        v = "f9.5,f9.3,f9.5";
    else
        return;
    out.put("(13x,5f9.2,/,4x," + v + ",/,4x,3f9.2)", codes(a, atom_slot::X, 5),
            refined(a, rigid_slot::Coord1, 3), codes(a, rigid_slot::Coord1, 3));
}

// The label decides the record of each atom: one that opens a group gets the origin record, a
// plain one gets a crystal-style record, and the others get the member record. Stored angles are
// converted on the way, so the call changes the atom arrays as well as the text.
void write_rigid_body_atoms(Zid_Text& out, Writer_State& state, int n, int first, int count) {
    auto& pf = Phase_Flags;
    const auto& aa = Atom_Arrays;
    out.line(
        "!Atom   Typ       x        y        z         B      Occ       P6     THETA     PHI  Spc");
    // A single atom whose P6 rounds to 4 or -4 switches the column heading for the whole phase.
    // The records themselves do not depend on this flag.
    bool zmatrix = false;
    for (int a = first + 1; a <= first + count; ++a)
        zmatrix = zmatrix || std::lround(std::abs(xv(a, rigid_slot::P6))) == 4;
    out.line(zmatrix ? "!     dist   Bond-ang  Torsion-ang  X0       Y0       Z0      CHI    "
                       "Connectiv DEG  KIND"
                     : "!    r/xc/rho the/yc/phi phi/zc/z   X0       Y0       Z0      CHI    "
                       "P16:SAT   DEG  KIND");
    const bool radians = pf.Rigid_Angles_In_Radians(n);
    for (int a = first + 1; a <= first + count; ++a) {
        const std::string& name = aa.Atom_Label(a);
        const bool opens_group = Is_Index_One(name);
        const bool plain = Is_Zero_Code_Text(name);
        // The conversion must come before the record is written, because the writers below take
        // their numbers straight from the arrays.
        if (deg(a) >= 1) {
            if (radians) rigid_angles_to_degrees(a, opens_group);
            if (std::abs(Run_Controls.Cry) == 3) annealing_limits_to_degrees();
        }
        if (opens_group) {
            write_origin_record(out, n, a);
        } else if (plain) {
            out.put("(a,1x,a,2x,5f9.5,20x,4i3,2x,a,/,13x,5f9.2)", label(a), type(a),
                    layered_r(n, a, atom_slot::X, 1), layered_r(n, a, atom_slot::Y, 2),
                    layered_r(n, a, atom_slot::Z, 3), rx(a, atom_slot::Biso), rx(a, atom_slot::Occ),
                    aa.N_t(a), 0, 0, aa.Spc(a), text(a), codes(a, atom_slot::X, 5));
            const int nt = aa.N_t(a);
            if (nt == 2)
                write_betas(out, a, "(4x,6f9.5,/,4x,6f9.2)");
            else if (std::abs(nt) == 4 || std::abs(nt) == 5)
                write_form_factor_records(out, state, a);
        } else {
            write_member_record(out, a);
        }
    }
    // The arrays now hold degrees. Clearing the flag keeps the next writing of this phase from
    // converting them again; it is done after the loop because it stands for the phase, not for
    // one atom.
    pf.Rigid_Angles_In_Radians(n) = false;
}

}  // namespace

void Write_SASH_Block(Zid_Text& out, Writer_State& state) {
    // The blocks are stored in the order of the SASH atoms, so the running count picks the one
    // that belongs to the current atom. The count moves on even when the block is beyond NATS and
    // nothing is written.
    const int r = ++state.sash_count;
    if (r > NATS) return;
    const auto& aa = Atom_Arrays;
    std::vector<float> m;
    // The row index i runs fastest, so the nine numbers go out column by column: (1,1), (2,1),
    // (3,1), (1,2) and so on.
    for (int j = 1; j <= 3; ++j)
        for (int i = 1; i <= 3; ++i) m.push_back(aa.SASH_Matrix(i, j, r));
    const std::string kind = std::string(quarnel::Trimmed(aa.SASH_Type(r)));
    const int n = std::clamp<int>(aa.SASH_Count(r), 0, Max_SASH_Terms);
    out.put("(a,i3,9f8.4)", quarnel::Padded(kind, 4), aa.SASH_Count(r), m);
    std::vector<std::int32_t> idx;
    // A "ylmp" term has three indices and a "klj" term two; another kind gets the matrix line
    // only. The formats repeat as needed: 14 "ylmp" terms fill one line of 12 and a second of 2.
    if (kind == "ylmp") {
        for (int t = 1; t <= n; ++t)
            for (int i = 1; i <= 3; ++i) idx.push_back(aa.SASH_Terms(i, t, r));
        out.put("(12(1x,3i3))", idx);
    } else if (kind == "klj") {
        for (int t = 1; t <= n; ++t)
            for (int i = 1; i <= 2; ++i) idx.push_back(aa.SASH_Terms(i, t, r));
        out.put("(11(2x,2i3))", idx);
    }
}

// Chooses the writer by the magnitude of Jbt: 0, 2 and 6 take the crystal layout, with the
// symmetry modes following for 6, 4 takes the rigid-body layout, and the rest go to the magnetic
// writer. A phase without atoms writes nothing, not even its modes.
void Write_Atom_Records(Zid_Text& out, Writer_State& state, int n) {
    const auto& pf = Phase_Flags;
    const int count = pf.Nat(n);
    if (count <= 0) return;
    const int first = Atoms_Before_Phase(n);
    const int jbt = pf.Jbt(n);
    const int kind = std::abs(jbt);
    if (jbt == 0 || kind == 2 || kind == 6) {
        write_crystal_atoms(out, state, n, first, count);
        if (kind == 6) write_symmetry_modes(out, n);
    } else if (kind == 4) {
        write_rigid_body_atoms(out, state, n, first, count);
    } else {
        Write_Magnetic_Atom_Records(out, state, n);
    }
}

}  // namespace engine::zid_out
