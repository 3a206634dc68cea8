/*
 * Reads the atom records of a phase from the control file into the job-wide atom tables and
 * refuses or warns about values that later calculations can't take. Read_Atom_Records finds where
 * the phase's atoms start, checks that they fit and picks a reader by the magnitude of Jbt; the
 * other readers share the helpers kept here. Helpers that refuse input call Set_Error and return
 * false, and the caller stops at once, while the warnings let reading go on. Betas are judged
 * later, by Betas_Usable, because they need the phase's cell, so their line numbers are remembered
 * until then.
 */
#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string>
#include <utility>

#include "crystal/structure_checks.h"
#include "engine/control/phase_atom_reading.h"
#include "engine/control/phase_reading.h"
#include "engine/control/phase_records.h"
#include "engine/control/zid_lines.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "numerics/fixed_text.h"
#include "numerics/strings_core.h"

namespace engine {

namespace phase_reading {

namespace {

// Pads the number on the left to the given width, which is why the message texts end without a
// space before it: " of phase" followed by 7 in width 3 gives " of phase  7".
std::string Int_Text(int value, int width) {
    return quarnel::runtime::Format_Text("(i" + std::to_string(width) + ")", value);
}

}  // namespace

// Phase n owns atoms Atoms_Before(n) + 1 to Atoms_Before(n) + Nat(n). With Nat of 10 and 4 for the
// first two phases, phase 3 starts after atom 14, at atom 15; phase 1 gives 0. The counts of all
// earlier phases must be set before the call.
int Atoms_Before(int n) {
    int total = 0;
    for (int k = 1; k < n; ++k) total += Phase_Flags.Nat(k);
    return total;
}

// Works on the shared Line, so it has to run before another record is read. The "#" itself is
// kept, and a line without one leaves the stored comment as it was.
void Store_Atom_Comment(int atom) {
    const std::size_t hash = Line.find('#');
    if (hash == std::string::npos) return;
    quarnel::Set_Text(Atom_Arrays.Atom_Comment(atom), std::string_view(Line).substr(hash), 80);
}

// Takes the reader's current line number, so it too belongs directly after the atom's first record
// and before its codewords are read.
void Store_Atom_Line(int atom) {
    Atom_Arrays.Atom_Line(atom) = quarnel::FindFMT_Line_Number;
}

// The label is padded to six characters so that the suffix starts in the same column for every
// atom, and the whole message is brought to a fixed 80 characters.
void Write_Atom_Warning(std::string_view prefix, int atom, std::string_view suffix) {
    const std::string text = std::string(prefix) +
                             quarnel::Padded(Atom_Arrays.Atom_Label(atom), 6) + std::string(suffix);
    Write_Message(quarnel::Fixed_Text(text, 80));
}

void Warn_Atom_Values(int n, int atom, Sanity_Form form) {
    const bool test_coordinates = form == Sanity_Form::Mixed || Phase_Flags.Layer_Kind(n) == 0;
    const std::string_view coordinate_prefix = form == Sanity_Form::Mixed
                                                   ? " Warning!!, Fractional coordinate of atom "
                                                   : " Warning!!, Fractional coordidate of atom ";
    if (test_coordinates) {
        for (int slot = atom_slot::X; slot <= atom_slot::Z; ++slot)
            if (std::abs(Atom_Arrays.xl(atom, slot)) > 1.2f)
                Write_Atom_Warning(coordinate_prefix, atom, " exceeds 1.2!");
    }
    if (Atom_Arrays.xl(atom, atom_slot::Biso) < -1.0f)
        Write_Atom_Warning(" Warning!!, Isotropic temperature factor of atom ", atom,
                           " is strongly negative !");
    if (Atom_Arrays.xl(atom, atom_slot::Occ) < 0.0f)
        Write_Atom_Warning(" Warning!!, Occupation factor of atom ", atom, " is negative !");
}

// Stops at the first bad slot and quotes the current Line in the error, so it must be called while
// the record holding the coordinates is still the last one read. NaN and infinity are refused as
// well as large numbers.
bool Coordinates_Usable(int n, int atom, int first) {
    for (int slot = first; slot < first + 3; ++slot) {
        const float v = Atom_Arrays.xl(atom, slot);
        if (std::isfinite(v) && std::abs(v) <= quarnel::Max_Fractional_Coordinate) continue;
        Set_Error(100,
                  " Atom " + std::string(quarnel::Trimmed(Atom_Arrays.Atom_Label(atom))) +
                      " of phase" + Int_Text(n, 3) +
                      ": a coordinate is not a finite number of at most 1000 in magnitude",
                  " '" + std::string(quarnel::Trimmed(Line)) + "'");
        return false;
    }
    return true;
}

// Like the coordinate check, this quotes the current Line and so belongs before the next read.
bool Biso_And_Occupancy_Usable(int n, int atom) {
    const float biso = Atom_Arrays.xl(atom, atom_slot::Biso);
    const float occ = Atom_Arrays.xl(atom, atom_slot::Occ);
    // Written as "inside the range" rather than "outside it" so that a NaN, for which every
    // comparison is false, is refused. The occupancy test below works the same way.
    const bool biso_usable = biso >= -10.0f && biso <= 1000.0f;
    // When both values are bad, the message names the Biso, since biso_usable picks the text.
    if (biso_usable && std::abs(occ) <= 1000.0f) return true;
    Set_Error(100,
              " Atom " + std::string(quarnel::Trimmed(Atom_Arrays.Atom_Label(atom))) + " of phase" +
                  Int_Text(n, 3) +
                  (biso_usable ? ": an occupancy needs to be at most 1000 in magnitude"
                               : ": a Biso needs to be from -10 to 1000"),
              " '" + std::string(quarnel::Trimmed(Line)) + "'");
    return false;
}

// Returns a reference into a table that lives as long as the program, so callers both read and
// assign through it. The index is clamped to 0..NATS: a number outside that range shares an end
// entry instead of reaching past the array.
int& Beta_Record_Line(int atom) {
    static std::array<int, NATS + 1> lines{};
    return lines[static_cast<std::size_t>(std::clamp(atom, 0, NATS))];
}

// The table outlives a single reading, so without this reset a line number from an earlier reading
// would make Betas_Usable test an atom that has no betas now.
void Forget_Beta_Record_Lines() {
    for (int atom = 0; atom <= NATS; ++atom) Beta_Record_Line(atom) = 0;
}

namespace {

// The least and the largest eigenvalue of the symmetric matrix m (the closed form of the cubic:
// no iteration, and exact for a diagonal matrix).
std::pair<double, double> Eigenvalue_Range(const std::array<std::array<double, 3>, 3>& m) {
    // Sum of the squared off-diagonal elements; zero means the matrix is diagonal and its
    // eigenvalues are the diagonal itself. Leaving here also keeps p below from being zero, as it
    // would be for a multiple of the unit matrix, and so avoids a division by zero.
    const double off = m[0][1] * m[0][1] + m[0][2] * m[0][2] + m[1][2] * m[1][2];
    if (off == 0.0) {
        const auto [lo, hi] = std::minmax({m[0][0], m[1][1], m[2][2]});
        return {lo, hi};
    }
    // Shifts the matrix by its mean diagonal q and scales it by p, which puts the eigenvalues at q
    // + 2p cos(angle). For rows (2 1 0), (1 2 0), (0 0 5): q = 3, p2 = 8, p = 1.155, the
    // determinant of b is 0 and phi is 30 degrees, giving 3 + 2 = 5 as the largest and 3 - 2 = 1
    // as the least; the middle one, 3, is not needed.
    const double q = (m[0][0] + m[1][1] + m[2][2]) / 3.0;
    const double p2 = (m[0][0] - q) * (m[0][0] - q) + (m[1][1] - q) * (m[1][1] - q) +
                      (m[2][2] - q) * (m[2][2] - q) + 2.0 * off;
    const double p = std::sqrt(p2 / 6.0);
    std::array<std::array<double, 3>, 3> b{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) b[i][j] = (m[i][j] - (i == j ? q : 0.0)) / p;
    const double det = b[0][0] * (b[1][1] * b[2][2] - b[1][2] * b[2][1]) -
                       b[0][1] * (b[1][0] * b[2][2] - b[1][2] * b[2][0]) +
                       b[0][2] * (b[1][0] * b[2][1] - b[1][1] * b[2][0]);
    // Rounding can push det / 2 slightly beyond 1 in magnitude, where acos gives NaN, hence the
    // clamp. Phi then lies between 0 and 60 degrees, so cos(phi) belongs to the largest eigenvalue
    // and cos(phi + 120 degrees) to the least.
    const double phi = std::acos(std::clamp(det / 2.0, -1.0, 1.0)) / 3.0;
    const double third = 2.0943951023931953;  // 2 pi / 3
    return {q + 2.0 * p * std::cos(phi + third), q + 2.0 * p * std::cos(phi)};
}

}  // namespace

// Called from Close_Pattern_Block for each pattern, because the same betas give a different B in a
// different cell. With orthogonal axes and a = 10, a B11 of 0.01 makes 4 x 10 x 0.01 x 10 = 4
// square angstroms along a.
bool Betas_Usable(int n, const quarnel::Cell_Type& cell) {
    namespace as = atom_slot;
    const int first = Atoms_Before(n) + 1;
    for (int atom = first; atom < first + Phase_Flags.Nat(n) && atom <= NATS; ++atom) {
        // Zero means that no beta record was read for this atom, so its beta slots are not judged.
        if (Beta_Record_Line(atom) <= 0) continue;
        const auto beta = [&](int i, int j) -> double {
            // The tensor is symmetric and only six elements are stored; this table maps both (i,
            // j) and (j, i) to the same slot.
            static constexpr int slot[3][3] = {{as::B11, as::B12, as::B13},
                                               {as::B12, as::B22, as::B23},
                                               {as::B13, as::B23, as::B33}};
            return Atom_Arrays.xl(atom, slot[i][j]);
        };
        // B = 4 A beta A': the exponent of the temperature factor of a reflection of
        // sin(theta)/lambda s along the unit vector u is -s^2 u'Bu, as -s^2 Biso for an
        // isotropic atom.
        std::array<std::array<double, 3>, 3> ab{}, b{};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                for (int k = 0; k < 3; ++k) ab[i][j] += cell.Cr_Orth_cel(i + 1, k + 1) * beta(k, j);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                for (int k = 0; k < 3; ++k)
                    b[i][j] += 4.0 * ab[i][k] * cell.Cr_Orth_cel(j + 1, k + 1);
        // The extreme eigenvalues bound B in every direction, so testing these two covers all
        // reflections without going through them.
        const auto [least, largest] = Eigenvalue_Range(b);
        if (least >= -10.0 && largest <= 1000.0) continue;
        // Reports the least value if it is the one below -10, and the largest otherwise.
        std::string beyond =
            quarnel::runtime::Format_Text("(1pe10.3)", least < -10.0 ? least : largest);
        beyond.erase(0, beyond.find_first_not_of(' '));
        Set_Error(100, " Atom " + std::string(quarnel::Trimmed(Atom_Arrays.Atom_Label(atom))) +
                           " of phase" + Int_Text(n, 3) + ": its betas make a B of " + beyond +
                           " in a direction; as a Biso, it needs to be from -10 to 1000");
        // The line read last is by now well past the atoms, so the refusal is pointed at the line
        // that gave the betas.
        zid::Refused_Line = Beta_Record_Line(atom);
        return false;
    }
    return true;
}

// Goes through the slots one by one, so several large betas of one atom repeat the same message.
// The real limit depends on the cell and is applied in Betas_Usable.
void Warn_Betas(int atom, int first, int last) {
    for (int slot = first; slot <= last; ++slot)
        if (std::abs(Atom_Arrays.xl(atom, slot)) > 0.5f)
            Write_Atom_Warning(" Warning!!, Some anisotropic Beta of atom ", atom, " exceeds 0.5!");
}

bool Read_Anisotropic_Record(int atom, std::string_view codes_mask) {
    namespace as = atom_slot;
    if (!Read_Atom_Slot_Range("ffffff", Table::Values, atom, as::B11, as::Beta_Count)) return false;
    // Taken between the two reads: after the codewords are read, the current line number would no
    // longer be that of the beta values.
    Beta_Record_Line(atom) = quarnel::FindFMT_Line_Number;
    Warn_Betas(atom, as::B11, as::B23);
    return Read_Atom_Slot_Range(codes_mask, Table::Codes, atom, as::B11, as::Beta_Count);
}

// Values and codewords alternate in the file, one pair of records per group. Group g starts at
// form-factor position 1 + 7g, so two groups start at positions 1 and 8; a failed read leaves the
// earlier groups stored.
bool Read_Form_Factor_Groups(int atom, int groups) {
    for (int g = 0; g < groups; ++g) {
        const int first = Form_Factor_Slot(1 + 7 * g);
        if (!Read_Atom_Slot_Range("fffffff", Table::Values, atom, first, 7) ||
            !Read_Atom_Slot_Range("fffffff", Table::Codes, atom, first, 7))
            return false;
    }
    return true;
}

// Reads two records: the type, the number of functions and nine matrix elements, then the integers
// of the functions. Type "ylmp" takes three integers per function and "klj" takes two. The table
// entry is claimed only once the first record has been read, and its number replaces the Spc that
// came with the atom's own record.
bool Read_SASH_Records(int atom) {
    if (Atom_Arrays.SASH_Records >= Max_SASH_Records) {
        Set_Error(-2,
                  " Too many SASH scatterers in the job, maximum:" + Int_Text(Max_SASH_Records, 4));
        return false;
    }
    std::string kind;
    int functions = 0;
    std::array<float, 9> m{};
    if (!Read_Record("4ifffffffff", kind, functions, std::span<float>(m))) return false;
    const int r = ++Atom_Arrays.SASH_Records;
    Atom_Arrays.Spc(atom) = r;
    float sum = 0.0f;
    for (int k = 0; k < 9; ++k) {
        // The nine numbers fill the matrix column by column: k = 5, the sixth number, goes to row
        // 3, column 2.
        Atom_Arrays.SASH_Matrix(k % 3 + 1, k / 3 + 1, r) = m[k];
        sum += std::abs(m[k]);
    }
    // The sum of magnitudes is cut to an integer, so any total below 1 counts as "no matrix given"
    // and puts ones on the diagonal. A given rotation matrix is not affected, as its magnitudes
    // add up to at least 3.
    if (static_cast<int>(sum) == 0)
        for (int i = 1; i <= 3; ++i) Atom_Arrays.SASH_Matrix(i, i, r) = 1.0f;
    // Clears all terms first, so that unused functions, and the third integer of a "klj" pair, are
    // zero.
    for (int t = 1; t <= Max_SASH_Terms; ++t)
        for (int i = 1; i <= 3; ++i) Atom_Arrays.SASH_Terms(i, t, r) = 0;
    // The type is compared in lower case, so it may be written in either case in the file.
    quarnel::Set_Lower_Case(kind);
    Atom_Arrays.SASH_Type(r) = kind;
    Atom_Arrays.SASH_Count(r) = functions;
    const bool triples = kind == "ylmp";
    if (!triples && kind != "klj") {
        Set_Error(100, " Error in the type of SASH! allowed types: ylmp or klj ! ");
        return false;
    }
    // Must come before the loop that fills SASH_Terms, which has room for only Max_SASH_Terms
    // functions per record.
    if (functions > Max_SASH_Terms) {
        Set_Error(-2, " Too many functions of the SASH scatterer of atom " +
                          std::string(quarnel::Trimmed(Atom_Arrays.Atom_Label(atom))) +
                          ", maximum:" + Int_Text(Max_SASH_Terms, 3));
        return false;
    }
    std::array<int, 36> v{};
    if (!Read_Record(std::string(36, 'i'), std::span<int>(v))) return false;
    const int per_function = triples ? 3 : 2;
    // Of the 36 integers asked for, only those of the declared functions count: 5 functions of
    // type "ylmp" use 15, and a negative count uses none.
    zid::Take_Fields(std::max(functions, 0) * per_function);
    // The integers of one function stand together: for "ylmp", function 2 takes v[3], v[4] and
    // v[5].
    for (int t = 1; t <= functions; ++t)
        for (int i = 1; i <= per_function; ++i)
            Atom_Arrays.SASH_Terms(i, t, r) = v[(t - 1) * per_function + i - 1];
    return true;
}

// Reads six exponents and then the frame, given either as an angle with an axis or as two integers
// with four atom names. The record's number goes into both Spc and Density_Model_Number of the
// atom.
bool Read_Local_Frame_Record(int atom) {
    if (Atom_Arrays.Density_Model_Count >= NATS) {
        Set_Error(-2, " Too many local frames in the job, maximum:" + Int_Text(NATS, 4));
        return false;
    }
    std::array<int, 6> exponents{};
    if (!Read_Record("iiiiii", std::span<int>(exponents))) return false;
    const int c = ++Atom_Arrays.Density_Model_Count;
    Atom_Arrays.Spc(atom) = c;
    Atom_Arrays.Density_Model_Number(atom) = c;
    for (int k = 0; k < 6; ++k) Atom_Arrays.Density_Model_Exponents(k + 1, c) = exponents[k];
    Atom_Arrays.Density_Model_Frame_Flag(c) = 0;
    std::array<float, 4> rotation{};
    if (!Next_Line("ffff")) {
        // The frame may instead be given by two integers and four atom names.
        if (quarnel::FindFMT_Error_Code < 1) return false;
        // The failed first attempt left an error code and messages behind; both are cleared so
        // that a valid line in the second form isn't reported as an error.
        quarnel::FindFMT_Error_Code = 0;
        quarnel::FindFMT_Messages.nlines = 0;
        if (!Parse_Line_Again("ii6666")) return false;
        // The flag -1 marks a frame kept as text, against 0 for one given by numbers.
        Atom_Arrays.Density_Model_Frame_Flag(c) = -1;
        quarnel::Set_Text(Atom_Arrays.Density_Model_Frame_Text(c), Line, 80);
    } else {
        if (!Read_Line_Items(std::span<float>(rotation))) return false;
        Atom_Arrays.Density_Model_Angle(c) = rotation[0];
        for (int k = 1; k <= 3; ++k) Atom_Arrays.Density_Model_Axis(k, c) = rotation[k];
    }
    float length = 0.0f;
    for (int k = 1; k <= 3; ++k) length += std::abs(Atom_Arrays.Density_Model_Axis(k, c));
    // An axis of no length has no direction, so it becomes the third axis: a line "30 0 0 0" means
    // the angle 30 about (0, 0, 1).
    if (length <= 1.0e-7f) {
        Atom_Arrays.Density_Model_Axis(1, c) = 0.0f;
        Atom_Arrays.Density_Model_Axis(2, c) = 0.0f;
        Atom_Arrays.Density_Model_Axis(3, c) = 1.0f;
    }
    return true;
}

// Zero is accepted, since Mark_Magnetic_Vector takes it as vector 1. Run this check first: that
// function indexes its table with the number as it stands.
bool Check_Vector_Number(int n, int atom, int vek) {
    if (vek >= 0 && vek <= N_EQ) return true;
    Set_Error(100, " Propagation vector number" + Int_Text(vek, 6) + " of atom " +
                       std::string(quarnel::Trimmed(Atom_Arrays.Atom_Label(atom))) + " of phase" +
                       Int_Text(n, 3) + " is outside 0 to" + Int_Text(N_EQ, 4));
    return false;
}

// Compares the labels as stored, without surrounding blanks, so the new atom's label must be in
// Atom_Label before the call. The message counts atoms within the phase: with first_atom = 10,
// atoms 12 and 15 are reported as 2 and 5.
bool Check_Label_Unique(int n, int first_atom, int atom) {
    const std::string_view label = quarnel::Trimmed(Atom_Arrays.Atom_Label(atom));
    for (int a = first_atom + 1; a < atom; ++a) {
        if (quarnel::Trimmed(Atom_Arrays.Atom_Label(a)) != label) continue;
        Set_Error(100,
                  " Atoms" + Int_Text(a - first_atom, 4) + " and" + Int_Text(atom - first_atom, 4) +
                      " of phase" + Int_Text(n, 3) + " have the same label: " + std::string(label),
                  " Each atom of a phase needs a label of its own");
        return false;
    }
    return true;
}

void Mark_Magnetic_Vector(int n, int vek, bool extra) {
    const int k = vek == 0 ? 1 : vek;
    (extra ? Phase_Flags.K_Magnetic_Flag_Extra : Phase_Flags.K_Magnetic_Flag)(n, k) = 1;
}

}  // namespace phase_reading

using namespace phase_reading;

// Returns nothing; callers learn of a failure through the error state. The order of the steps is
// that of the file: atoms, then symmetry modes when Jbt is 6 in magnitude, then the cell
// transformation when Jdi is 2 in magnitude.
void Read_Atom_Records(int n, int count) {
    const int first_atom = Atoms_Before(n);
    // Checked before any reader runs, because the readers index the atom tables without testing
    // the bound again. A negative count adds nothing to the sum.
    if (first_atom < 0 || first_atom + std::max(count, 0) > NATS) {
        Set_Error(-2, " Too many atoms: phase" + quarnel::runtime::Format_Text("(i3)", n) +
                          " would end at atom" +
                          quarnel::runtime::Format_Text("(i6)", first_atom + count) +
                          ", maximum:" + quarnel::runtime::Format_Text("(i4)", NATS));
        return;
    }
    const int jbt = Phase_Flags.Jbt(n);
    switch (std::abs(jbt)) {
        case 0:
        case 2:
        case 6:
            Read_Nuclear_Atom_Records(n, count, first_atom);
            break;
        case 4:
            Read_Rigid_Body_Atom_Records(n, count, first_atom);
            break;
        case 10:
            Read_Mixed_Atom_Records(n, count, first_atom);
            break;
        case 15:
            Read_Multi_Vector_Atom_Records(n, count, first_atom);
            break;
        default:
            Read_Magnetic_Atom_Records(n, count, first_atom);
            break;
    }
    if (Failed()) return;
    if (std::abs(jbt) == 6) {
        Read_Symmetry_Mode_Records(n);
        if (Failed()) return;
    }
    // The default is the unit matrix with a zero fourth column, set for every phase so that one
    // without transformation records doesn't keep earlier values.
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 4; ++j) Phase_Flags.Cell_Transform(n, i, j) = i == j ? 1.0f : 0.0f;
    if (std::abs(Phase_Flags.Jdi(n)) != 2) return;
    for (int i = 1; i <= 3; ++i) {
        std::array<float, 4> row{};
        if (!Read_Reals("ffff", row)) return;
        for (int j = 1; j <= 4; ++j) Phase_Flags.Cell_Transform(n, i, j) = row[j - 1];
    }
}

// Each atom takes a record of values and one of codewords, then optional records that depend on
// N_t: 2 adds betas, 4 or 5 of either sign adds two form-factor groups, and +5 adds betas after
// those. The first failure ends the whole list, leaving the atoms read so far in place.
void Read_Nuclear_Atom_Records(int n, int count, int first_atom) {
    for (int i = 1; i <= count; ++i) {
        const int iat = first_atom + i;
        std::string label, type;
        std::array<float, 5> v{};
        std::array<int, 4> ints{};
        if (!Read_Record("64fffffiiii", label, type, std::span<float>(v), std::span<int>(ints)))
            return;
        quarnel::Set_Text(Atom_Arrays.Atom_Label(iat), label, 6);
        if (!Check_Label_Unique(n, first_atom, iat)) return;
        quarnel::Set_Text(Atom_Arrays.Atom_Type(iat), type, 4);
        // Relies on X, Y, Z, Biso and Occ being consecutive slots, in the order of the five reals
        // of the record.
        for (int slot = atom_slot::X; slot <= atom_slot::Occ; ++slot)
            Atom_Arrays.xl(iat, slot) = v[slot - atom_slot::X];
        Atom_Arrays.In(iat) = ints[0];
        Atom_Arrays.Fin(iat) = ints[1];
        Atom_Arrays.N_t(iat) = ints[2];
        Atom_Arrays.Spc(iat) = ints[3];
        // From here to the value checks the code uses the text or number of the line just read, so
        // these calls have to stay ahead of the codeword read.
        Store_Atom_Comment(iat);
        Store_Atom_Line(iat);
        if (!Coordinates_Usable(n, iat) || !Biso_And_Occupancy_Usable(n, iat)) return;
        Warn_Atom_Values(n, iat, Sanity_Form::Layered);
        if (!Read_Atom_Slot_Range("fffff", Table::Codes, iat, atom_slot::X, 5)) return;
        const int nt = Atom_Arrays.N_t(iat);
        if (nt == 2) {
            if (!Read_Anisotropic_Record(iat)) return;
        } else if (std::abs(nt) == 4 || std::abs(nt) == 5) {
            if (!Read_Form_Factor_Groups(iat, 2)) return;
            // The SASH records stand between the form-factor groups and the betas in the file, and
            // the type is compared exactly, in capitals.
            if (Atom_Arrays.Atom_Type(iat) == "SASH" && !Read_SASH_Records(iat)) return;
            if (nt == 5 && !Read_Anisotropic_Record(iat)) return;
        }
        // A profile-matching phase refines none of its atoms; their codes go back to the file.
        if (std::abs(Phase_Flags.Jbt(n)) == 2)
            for (int slot = 1; slot <= NAT_P; ++slot) {
                // Covers all NAT_P slots and comes after the optional records, because those fill
                // codewords too.
                Atom_Arrays.Unused_Atom_Codes(iat, slot) = Atom_Arrays.xl_Code(iat, slot);
                Atom_Arrays.xl_Code(iat, slot) = 0.0f;
            }
    }
}

}  // namespace engine
