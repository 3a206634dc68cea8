// The head of a phase block of the updated control file: separators and R_Bragg lines, name,
// COMMANDS with the magnetic-domain lines rebuilt, flag records with the phase's records for
// each pattern, bond-valence records; then the space-group line and the symmetry records.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/output/zid_write_steps.h"
#include "engine/storage/data_model.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/strings_core.h"
#include "symmetry/symmetry_reference.h"

namespace engine::zid_out {

namespace rt = quarnel::runtime;

namespace {

int npatt() {
    return Dimensions.Number_of_Patterns;
}

// The sign of Jbt does not matter. Kinds 10 and 15 do not count here although their atoms can have
// moments, so their flag record gives Ang and not the soft-moment count.
bool magnetic_moments_kind(int n) {
    const int jbt = std::abs(Phase_Flags.Jbt(n));
    return jbt == 1 || jbt == 5;
}

// The third field of the flag record: soft angles, or soft moments in a magnetic phase.
int third_field(int n) {
    return magnetic_moments_kind(n) ? Phase_Flags.Soft_Moment_Count(n) : Phase_Flags.Ang(n);
}

// Only the first direction goes into the flag records. The axes of the multi-axial models are
// written in full with the profile records.
float pref(int n, int i, int p) {
    return Pattern_Block.Pref_Directions(n, i, 1, p);
}

void separator(Zid_Text& out) {
    out.line("!" + std::string(79, '-'));
}

// Null for a set number outside 1 to Max_Mag_Domain_Sets, which the caller takes as a phase
// without domains to rebuild. The pointer leads into the stored table, so changes made through it
// last beyond the writing.
Mag_Domain_Set_Record* domain_record(int n) {
    const int set = Phase_Flags.Mag_Domain_Set(n);
    if (set < 1 || set > Max_Mag_Domain_Sets) return nullptr;
    return &Phase_Flags.Mag_Domain_Sets(set);
}

// A MAGDOM line keeps its text up to the first colon; the populations after it are written
// anew from the refined values.
void rebuild_domain_lines(int n) {
    Mag_Domain_Set_Record* d = domain_record(n);
    if (!d) return;
    const int count = std::clamp<int>(d->Domain_Count, 0, Max_Mag_Domains);
    // The code of the last population is cleared in the stored set, so it is written as 0. With
    // three domains that is element (2, 3) when Chirality is set and (1, 3) otherwise.
    if (count >= 1) d->Population_Codes(d->Chirality ? 2 : 1, count) = 0.0f;
    const std::string twin = d->Twin ? "TWIN" : "    ";
    int k = 0;
    auto& pf = Phase_Flags;
    for (int i = 1; i <= std::min<int>(pf.Phase_Command_Count(n), Max_Command_Lines); ++i) {
        // A reference, so the rebuilt text replaces the stored line; write_commands then prints
        // the lines straight from the table.
        std::string& line = pf.Phase_Command_Lines(n, i);
        const std::size_t colon = line.find(':');
        // MAGDOM is found in any letter case. A line without a colon has no place for the
        // populations and is not counted as a domain.
        if (quarnel::Upper_Case(line).find("MAGDOM") == std::string::npos ||
            colon == std::string::npos)
            continue;
        // The k-th MAGDOM line takes the populations of domain k, so the order of the lines must
        // be the order of the domains. Lines beyond the domain count keep the text they have.
        if (++k > count) break;
        const std::string values =
            d->Chirality
                ? Field_Text("(2f10.5,2f8.2,4x,a)", d->Populations(1, k), d->Populations(2, k),
                             d->Population_Codes(1, k), d->Population_Codes(2, k), twin)
                : Field_Text("(f10.5,f8.2,4x,a)", d->Populations(1, k), d->Population_Codes(1, k),
                             twin);
        quarnel::Set_Text(line, line.substr(0, colon + 1) + values, 132);
    }
}

void write_commands(Zid_Text& out, int n) {
    auto& pf = Phase_Flags;
    const int count = std::min<int>(pf.Phase_Command_Count(n), Max_Command_Lines);
    if (count < 1) return;
    // This comes before the loop because the loop prints the stored lines; after it, the file
    // would still show the former populations.
    rebuild_domain_lines(n);
    out.line("COMMANDS");
    for (int i = 1; i <= count; ++i) out.line_trimmed(pf.Phase_Command_Lines(n, i));
    out.line("END COMMANDS");
}

void write_one_pattern_flags(Zid_Text& out, int n) {
    const auto& pf = Phase_Flags;
    const auto& pb = Pattern_Block;
    out.line(std::string(magnetic_moments_kind(n) ? "!Nat Dis Mom Pr1 Pr2 Pr3 Jbt"
                                                  : "!Nat Dis Ang Pr1 Pr2 Pr3 Jbt") +
             " Irf Isy Str Furth       ATZ    Nvk Npr More");
    out.put("(3i4,3f4.1,5i4,f15.3,3i4)", pf.Nat(n), pf.Dis(n), third_field(n), pref(n, 1, 1),
            pref(n, 2, 1), pref(n, 3, 1), pf.Jbt(n), pb.Irf(n, 1), pf.Isy(n), pf.Str(n),
            pf.Furth(n), pf.ATZ(n), Written_Nvk(n), pb.Phase_Npr(n, 1), pf.More(n));
    out.line("!");
    if (pf.More(n) == 0) return;
    out.line(
        "!Jvi Jdi Hel Sol Mom Ter  Brind   RMua    RMub    RMuc   Jtyp  Nsp_Ref Ph_Shift "
        "N_Domains");
    out.put("(6i4,4f8.4,i5,3i7)", pf.Jvi(n), pf.Jdi(n), pf.Hel(n), pf.Sol(n), pf.Mom(n), pf.Ter(n),
            pb.Brind(n, 1), pb.Rmua(n, 1), pb.Rmub(n, 1), pb.Rmuc(n, 1), pb.Jtyp(n, 1),
            pb.Nsp_Ref(n, 1), pb.Ph_Shift(n, 1), pf.N_Domains(n));
    out.line("!");
}

void write_multi_pattern_flags(Zid_Text& out, int n) {
    const auto& pf = Phase_Flags;
    auto& pb = Pattern_Block;
    out.line(magnetic_moments_kind(n) ? "!Nat Dis Mom Jbt Isy Str Furth        ATZ     Nvk More"
                                      : "!Nat Dis Ang Jbt Isy Str Furth        ATZ     Nvk More");
    out.put("(7i4,f16.4,2i4)", pf.Nat(n), pf.Dis(n), third_field(n), pf.Jbt(n), pf.Isy(n),
            pf.Str(n), pf.Furth(n), pf.ATZ(n), Written_Nvk(n), pf.More(n));
    if (pf.More(n) != 0) {
        out.line("!Jvi Jdi Hel Sol Mom Ter  N_Domains");
        out.put("(6i4,i7)", pf.Jvi(n), pf.Jdi(n), pf.Hel(n), pf.Sol(n), pf.Mom(n), pf.Ter(n),
                pf.N_Domains(n));
    }
    out.put("(a,i3,a)", "!Contributions (0/1) of this phase to the", npatt(), " patterns");
    std::vector<std::int32_t> contributions(npatt());
    for (int p = 1; p <= npatt(); ++p) contributions[p - 1] = pb.Phase_Contribution(n, p);
    out.put("(90i2)", contributions);
    for (int p = 1; p <= npatt(); ++p) {
        // A pattern with contribution 0 gets no records at all; the list of contributions above is
        // what tells which patterns follow.
        if (pb.Phase_Contribution(n, p) == 0) continue;
        // Set in the table itself, not only in the record: Write_Phase_Pattern_Records tests Irf
        // to choose between the extinction and the powder records, so it sees this 2 as well when
        // it runs later.
        if (std::abs(pf.Jbt(n)) == 2) pb.Irf(n, p) = 2;
        out.put("(a,i3)", "!Irf Npr Jtyp  Nsp_Ref Ph_Shift for Pattern#", p);
        out.put("(2i4,i5,2i7)", pb.Irf(n, p), pb.Phase_Npr(n, p), pb.Jtyp(n, p), pb.Nsp_Ref(n, p),
                pb.Ph_Shift(n, p));
        out.put("(a,i3)", "! Pr1    Pr2    Pr3   Brind.   Rmua   Rmub   Rmuc     for Pattern#", p);
        out.put("(7f7.3)", pref(n, 1, p), pref(n, 2, p), pref(n, 3, p), pb.Brind(n, p),
                pb.Rmua(n, p), pb.Rmub(n, p), pb.Rmuc(n, p));
    }
    out.line("!");
}

void write_bond_valence(Zid_Text& out, int n) {
    const auto& pf = Phase_Flags;
    if (pf.Jdi(n) != 3 && pf.Jdi(n) != 4) return;
    out.line("! Max_dst(dist) (angles)  Bond-Valence Calc.");
    out.put("(2f12.4,8x,a3)", pf.Max_dst(n), pf.Max_Angle_Dist(n), pf.Bvs_Keyword(n));
    // The ion counts and names go only with the BVS keyword; with another keyword the distance
    // record stands alone.
    if (!quarnel::Same_Text(pf.Bvs_Keyword(n), "BVS")) return;
    out.line("!  N_cations   N_anions     Tolerance(%) / Name or cations/ and Anions");
    out.put("(2(i8,4x),8x,f8.2)", pf.N_cations(n), pf.N_anions(n), pf.Bvs_Tolerance(n));
    // Cations first, each group in a record of its own. Names padded to four with a blank after
    // each put sixteen in 80 columns, and the clamp to N_SPE keeps k inside the name tables.
    for (const auto* names : {&pf.Cation_Names, &pf.Anion_Names}) {
        const int count =
            std::clamp<int>(names == &pf.Cation_Names ? pf.N_cations(n) : pf.N_anions(n), 0, N_SPE);
        std::vector<std::string> v;
        for (int k = 1; k <= count; ++k) v.push_back(quarnel::Padded((*names)(n, k), 4));
        out.put("(16(a,1x))", v);
    }
    out.line("!");
}

// ---------------------------------------------------------------------------------------------
// Symmetry

quarnel::IMat3 reference_rotation(int code) {
    quarnel::IMat3 m{};
    // Codes run from 1 to 36, and a negative one stands for the negated matrix: -5 gives matrix 5
    // with all nine signs changed. Code 0 and anything beyond 36 in size give the zero matrix.
    if (code == 0 || std::abs(code) > 36) return m;
    m = quarnel::Ref_Rotation_Matrices(std::abs(code));
    if (code < 0)
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) m(i, j) = -m(i, j);
    return m;
}

void write_matrix_line(Zid_Text& out, int code, float phase) {
    const quarnel::IMat3 m = reference_rotation(code);
    std::vector<std::int32_t> e;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) e.push_back(m(i, j));
    out.put("(9i4,f12.6)", e, phase);
}

void write_symbol_line(Zid_Text& out, int n) {
    const auto& pf = Phase_Flags;
    const std::string& symbol = pf.Space_Group_Symbol(n);
    const int jbt = std::abs(pf.Jbt(n));
    // The order of the tests is a priority: the magnetic flag wins over the Hall flag, and both
    // over the centring list of Isy 2, which is written only with two centring vectors or more.
    if (pf.Mag_Symbol_Flag(n) == 1) {
        out.put("(a20,a)", symbol, " Magnetic symmetry below");
    } else if (pf.Hall_Flag(n) == 1) {
        out.put("(a,a20)", "HALL ", symbol);
    } else if (pf.Isy(n) == 2 && pf.N_Centring(n) >= 2) {
        out.put("(a20,a)", symbol,
                "     <--Lattice symbol and number of lattice (anti)centring translations ");
        out.line("! List of lattice centring translations or anti-translations");
        // The list starts at the second vector, so N_Centring 3 writes two lines. The fourth
        // component is held as a real but goes into an integer field, so it is rounded: 0.99999
        // goes out as 1, where a bare cast would give 0.
        for (int c = 2; c <= std::min<int>(pf.N_Centring(n), Max_Centring_Vectors); ++c)
            out.put("(3f10.5,i4)", pf.Centring_Vectors(n, 1, c), pf.Centring_Vectors(n, 2, c),
                    pf.Centring_Vectors(n, 3, c),
                    static_cast<std::int32_t>(std::lround(pf.Centring_Vectors(n, 4, c))));
        out.line("!");
    } else if (jbt == 1 || jbt == 5) {
        out.put("(a20,a)", symbol, "     <--Space group symbol for hkl generation");
    } else {
        out.put("(a20,a)", symbol, "     <--Space group symbol");
    }
}

void write_operator_matrices(Zid_Text& out, int n) {
    const auto& pf = Phase_Flags;
    const int nsym = std::min<int>(pf.Nsym(n), N_EQ);
    if (nsym == 0) return;
    const int jbt = std::abs(pf.Jbt(n));
    const int magmat = std::clamp<int>(pf.MagMat(n), 0, NMAGM);
    const int depmat = std::clamp<int>(pf.DepMat(n), 0, NMAGM);
    out.line("!S11 S12 S13     T1        S21 S22 S23     T2    S31 S32 S33       T3");
    if (magmat != 0) out.line("!M11 M12 M13  M21 M22 M23  M31 M32 M33     Ph");
    if (depmat != 0) out.line("!D11 D12 D13  D21 D22 D23  D31 D32 D33     Ph");
    const auto& group = pf.Phase_SpaceGroup(n);
    const int in_group = group.Operators.size();
    for (int l = 1; l <= nsym; ++l) {
        quarnel::IMat3 r{};
        quarnel::Vec3 t{};
        // Operators that the group holds come from it; those past its size are rebuilt from their
        // rotation code and stored translation. A code without a matrix writes nine zeros for the
        // rotation.
        if (l <= in_group) {
            r = group.Operators(l).Rotation;
            t = group.Operators(l).Translation;
        } else {
            r = reference_rotation(pf.Phase_Op_Rotation(n, l));
            for (int i = 1; i <= 3; ++i) t(i) = pf.Phase_Op_Translation(n, i, l);
        }
        out.put("(3(3i4,f12.6))", r(1, 1), r(1, 2), r(1, 3), t(1), r(2, 1), r(2, 2), r(2, 3), t(2),
                r(3, 1), r(3, 2), r(3, 3), t(3));
        // Displacement matrices come before the magnetic ones of the same operator, and only for
        // kind 15.
        if (jbt == 15)
            for (int j = 1; j <= depmat; ++j)
                write_matrix_line(out, pf.Disp_Op_Rotation(n, j, l), pf.Disp_Op_Phase(n, j, l));
        if (jbt == 1 || jbt == 5 || jbt == 10 || jbt == 15)
            for (int j = 1; j <= magmat; ++j)
                write_matrix_line(out, pf.Mag_Op_Rotation(n, j, l), pf.Mag_Op_Phase(n, j, l));
    }
}

}  // namespace

// A list read with a negative Nvk is doubled by the run set-up (each vector followed, after the
// given ones, by its opposite); the file holds the given half. Before the set-up, or when the
// second half is not the opposite of the first, the list as it stands is the given one.
int Written_Nvk(int n) {
    const auto& pf = Phase_Flags;
    const int nvk = pf.Nvk(n);
    if (!quarnel::Same_Text(pf.Nvk_Sign(n), "Y")) return nvk;
    // Doubling gives an even count, so an odd or empty list cannot be a doubled one and goes out
    // whole, with the minus sign put back.
    if (nvk % 2 != 0 || nvk == 0) return -nvk;
    const int half = nvk / 2;
    // Vector k is compared with vector k + half, component by component. The list k1, k2, -k1, -k2
    // passes and gives -2; if one sum of components exceeds 0.0002 in size, the four vectors count
    // as given and -4 is returned.
    for (int k = 1; k <= half; ++k)
        for (int i = 1; i <= 3; ++i)
            if (std::abs(pf.Kvec_Values(n, i, k) + pf.Kvec_Values(n, i, k + half)) > 0.0002f)
                return -nvk;
    return -half;
}

void Write_Phase_Header(Zid_Text& out, const Writer_State& state, int n) {
    const auto& pf = Phase_Flags;
    const auto& pb = Pattern_Block;
    separator(out);
    for (int p = 1; p <= npatt(); ++p) {
        if (pb.Pattern_Flags(p) == 0 || pb.Phase_Contribution(n, p) == 0) continue;
        out.put("(a,i3,a,i3,a,f8.2)", "!  Data for PHASE number: ", n,
                "  ==> Current R_Bragg for Pattern#", p, ": ", pb.Phase_R_Bragg(n, p));
    }
    separator(out);
    out.line_trimmed(pf.Phase_Name(n));
    out.line("!");
    write_commands(out, n);
    if (state.one_pattern)
        write_one_pattern_flags(out, n);
    else
        write_multi_pattern_flags(out, n);
    write_bond_valence(out, n);
}

void Write_Symmetry_Records(Zid_Text& out, int n) {
    const auto& pf = Phase_Flags;
    write_symbol_line(out, n);
    const int isy = pf.Isy(n);
    const int jbt = std::abs(pf.Jbt(n));
    // With Isy 0 the symbol line stands alone, apart from the time-reversal flags that a magnetic
    // symbol needs in kinds 10 and 15.
    if (isy == 0) {
        if (pf.Mag_Symbol_Flag(n) == 1 && (jbt == 10 || jbt == 15)) {
            out.line("! Time Reversal Operations on Crystal Space Group");
            // One flag for each operator, and one more unless Cen is 1: 8 operators give 8 flags
            // with Cen 1 and 9 otherwise. The bound is N_EQ + 1 to leave room for that extra flag.
            const int k = std::min<int>(pf.Cen(n) == 1 ? pf.Nsym(n) : pf.Nsym(n) + 1, N_EQ + 1);
            std::vector<std::int32_t> flags(std::max(k, 0));
            for (int i = 1; i <= k; ++i) flags[i - 1] = pf.Phase_Op_Time_Reversal(n, i);
            out.put("(25i3)", flags);
        }
        return;
    }
    // Tested before Isy -2, so a phase of kind 15 gets this record, with DepMat in it, whatever
    // its non-zero Isy.
    if (jbt == 15) {
        out.line("!Nsym Cen Laue DepMat MagMat");
        out.put("(5i4)", pf.Nsym(n), pf.Cen(n), pf.Laue(n), pf.DepMat(n), pf.MagMat(n));
    } else if (isy == -2) {
        out.line("! Nsym   Cen  Laue Ireps N_Bas");
        out.put("(5i6)", pf.Nsym(n), pf.Cen(n), pf.Laue(n), pf.MagMat(n), pf.N_Bas(n));
        out.line("! Real(0)-Imaginary(1) indicator for Ci");
        std::vector<std::int32_t> kinds;
        for (int k = 1; k <= std::clamp<int>(pf.N_Bas(n), 0, NBASIS); ++k)
            kinds.push_back(pf.Basis_Coeff_Kind(n, k));
        out.put("(12i3)", kinds);
    } else {
        out.line("!Nsym Cen Laue MagMat");
        out.put("(4i4)", pf.Nsym(n), pf.Cen(n), pf.Laue(n), pf.MagMat(n));
    }
    // Isy 1 has its operators written as numbers from the matrices; the other values have them as
    // text lines, which are copied back as stored.
    if (isy == 1) {
        write_operator_matrices(out, n);
        return;
    }
    out.line("!");
    for (int i = 1; i <= std::min<int>(pf.Symmetry_Line_Count(n), Max_Symmetry_Lines); ++i)
        out.line_trimmed(pf.Phase_Symmetry_Lines(n, i));
    out.line("!");
}

}  // namespace engine::zid_out
