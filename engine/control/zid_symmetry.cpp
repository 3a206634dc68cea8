// Read_Phase_Symmetry: the symmetry block of a phase turned into its operator tables. Operators
// come from the space group (Isy 0), from matrix records (Isy 1), from operator lines with
// magnetic or displacement lines (Isy -1) or with basis functions (Isy -2), or from Shubnikov
// lines with time inversion (Isy 2). Each operator is kept as the signed number of its rotation
// in the list of 36 reference rotations and its translation.

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "engine/control/zid_lines.h"
#include "engine/control/zid_reader.h"
#include "engine/control/zid_sections.h"
#include "engine/data/free_numbers.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "numerics/algebra3d.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/strings_core.h"
#include "numerics/strings_numbers.h"
#include "numerics/strings_words.h"
#include "symmetry/symmetry_construct.h"
#include "symmetry/symmetry_lattice.h"
#include "symmetry/symmetry_magnetic.h"
#include "symmetry/symmetry_pointgroup.h"
#include "symmetry/symmetry_record.h"
#include "symmetry/symmetry_reference.h"
#include "symmetry/symmetry_texts.h"

namespace engine {

namespace rt = quarnel::runtime;
using namespace zid;
using quarnel::IMat3;
using quarnel::Vec3;

namespace {

constexpr std::size_t Operator_Length = 80;
// The keyword of an operator line (SYMM and a blank) and of a basis line (BASR, BASI).
constexpr std::size_t Operator_Keyword_Length = 5;
constexpr std::size_t Basis_Keyword_Length = 4;

// The working state of one call.
struct Block {
    int n = 0;
    std::string symbol;
    int isy = 0;
    bool magnetic = false;
    bool displacements = false;
    bool basis = false;
    int ireps_offset = 0;
    int first_ref = 1;
    int last_ref = 24;
    int lattice_points = 1;
    int max_matrices = NMAGM;
    bool generators = false;
    bool numeric_time_inversion = false;
    int stored = 0;
    std::array<int, N_EQ> stored_rotation{};
    std::array<Vec3, N_EQ> stored_translation{};
    quarnel::Array<std::string, 1> texts{N_EQ};
    quarnel::Vec<IMat3, NMAGM> mag{};
    quarnel::Vec<IMat3, NMAGM> disp{};
};

std::string phase_field(int n) {
    return I_Field(n, 2);
}

bool keep_line(Block& b, std::string_view line) {
    auto& pf = Phase_Flags;
    int& count = pf.Symmetry_Line_Count(b.n);
    if (count >= Max_Symmetry_Lines) {
        Set_Error(" Too many symmetry lines for phase: " + I_Field(b.n, 3) +
                  " # limited to: " + I_Field(Max_Symmetry_Lines, 5));
        return false;
    }
    // Kept whole, as it was read: the writer writes it back for the next run.
    pf.Phase_Symmetry_Lines(b.n, ++count) = std::string(quarnel::Trimmed(line));
    return true;
}

// The operator's text is kept for the group of the given operators, in a text of 80 characters:
// blanks before it or a long run of them inside it (an operator from column 76 on) are no part
// of it, and an operator that even without its blanks is longer is refused with its line rather
// than cut.
bool set_operator_text(Block& b, int r, std::string_view op, std::string_view line) {
    std::string text(quarnel::Trimmed_Both(op));
    if (text.size() > Operator_Length) text = quarnel::Remove_Blanks(text);
    if (text.size() > Operator_Length) {
        Set_Error(" The symmetry operator is longer than" + I_Field(Operator_Length, 3) +
                      " characters without its blanks: " + std::string(quarnel::Trimmed(line)),
                  "  for phase: " + phase_field(b.n));
        return false;
    }
    b.texts(r) = std::move(text);
    return true;
}

// A translation or a phase beyond this many cells or cycles belongs to no operator, and the
// structure factors turn the phases they give into whole turns held in an int.
constexpr float Max_Operator_Shift = 1000.0f;

bool usable_shift(float v) {
    return std::isfinite(v) && std::fabs(v) <= Max_Operator_Shift;
}

std::string shift_refusal(std::string_view what, std::string_view line) {
    return " " + std::string(what) +
           " of the operator is not a finite number of at most 1000 in magnitude: " +
           std::string(quarnel::Trimmed(line));
}

bool refused_shift(const Block& b, std::string_view what, std::string_view line) {
    Set_Error(shift_refusal(what, line), "  for phase: " + phase_field(b.n));
    return true;
}

// The operator text `op` of the line just parsed could not be read whole (the parser's error
// state, or what it passes over), or gave a translation no operator has: a garbled operator must
// not stand as the zeros it reads as.
bool operator_refused(const Block& b, std::string_view line, std::string_view op,
                      const Vec3& translation) {
    const std::string error =
        " Error in the symmetry operator: " + std::string(quarnel::Trimmed(line));
    if (quarnel::Symmetry_Error) {
        Set_Error(error, "  for phase: " + phase_field(b.n));
        return true;
    }
    if (const std::string fault = Operator_Text_Fault(op); !fault.empty()) {
        Set_Error(error, "  " + fault, "  for phase: " + phase_field(b.n));
        return true;
    }
    for (int i = 1; i <= 3; ++i)
        if (!usable_shift(translation(i))) return refused_shift(b, "A translation", line);
    return false;
}

// A given operator whose rotation is none of the reference rotations of the phase's axes (2x,
// -y,z, or a hexagonal rotation in a cubic frame) is refused with its text: stored as rotation
// 0, it would enter the structure factor as no operator at all.
bool rotation_refused(const Block& b, int r, const IMat3& rotation) {
    int number = 0;
    quarnel::Find_Ref_Rotation(rotation, b.first_ref, b.last_ref, number);
    if (number != 0) return false;
    const std::string advice(quarnel::Trimmed(quarnel::Symmetry_Error_Text));
    quarnel::Clear_Symmetry_Error();
    std::string text(quarnel::Trimmed(b.texts(r)));
    if (text.empty()) quarnel::Format_Operator_Text(rotation, Vec3{}, text, Operator_Length);
    Set_Error(" The rotation of the symmetry operator " + text +
                  " is none of the crystallographic rotations  for phase: " + phase_field(b.n),
              advice);
    return true;
}

// The moment part of an operator; false, with the error set, when it cannot be read whole or
// its phase is no usable number.
bool read_moment_text(const Block& b, std::string_view text, IMat3& matrix, float& phase) {
    int time_reversal = 0;
    quarnel::Parse_Magnetic_Operator_Text(quarnel::Lower_Case(text), matrix, time_reversal);
    if (quarnel::Symmetry_Error) {
        Set_Error(
            " Error in the moment part of the operator: " + std::string(quarnel::Trimmed(text)),
            "  for phase: " + phase_field(b.n));
        return false;
    }
    const std::string fault = Moment_Text_Fault(text, phase);
    if (fault.empty()) return true;
    Set_Error(fault, "  for phase: " + phase_field(b.n));
    return false;
}

IMat3 times(int s, const IMat3& m) {
    IMat3 r = m;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) r(i, j) *= s;
    return r;
}

bool own_line_failed(Line_Status status, const Block& b, std::string_view what) {
    if (status == Line_Status::Ok) return false;
    Report_Own_Line_Failure(status, std::string(what) + " of phase" + I_Field(b.n, 3));
    return true;
}

// ------------------------------------------------------------------------------------------
// 1. Head record and counts

void counts_from_space_group(Block& b) {
    auto& pf = Phase_Flags;
    const auto& group = pf.Phase_SpaceGroup(b.n);
    const int n = b.n;
    pf.Nsym(n) = group.Multiplicity;
    pf.Laue(n) = quarnel::Find_Laue_Index(group.Laue_Class);
    pf.Cen(n) = std::max(1, group.Centring);
    // The group's own lattice letter: a group given by its number has none in its symbol.
    quarnel::Make_Centring_Vectors(group.Lattice_Type.empty()
                                       ? std::string_view(b.symbol)
                                       : std::string_view(group.Lattice_Type));
    b.lattice_points = quarnel::Lattice_Point_Count;
    const int factor = b.lattice_points * pf.Cen(n);
    pf.Lattice_Factor_Sq(n) = factor * factor;
    pf.Lattice_Factor(n) = static_cast<float>(factor);
    quarnel::Last_Group_Hexagonal = group.Hexagonal;
}

bool read_head_record(Block& b) {
    auto& pf = Phase_Flags;
    const int n = b.n;
    if (std::abs(pf.Jbt(n)) == 15) {
        return Read_Record("iiiii", pf.Nsym(n), pf.Cen(n), pf.Laue(n), pf.DepMat(n), pf.MagMat(n));
    }
    if (b.isy == -2) {
        if (!Read_Record("iiiii", pf.Nsym(n), pf.Cen(n), pf.Laue(n), pf.MagMat(n), pf.N_Bas(n)))
            return false;
        if (pf.N_Bas(n) > NBASIS || pf.N_Bas(n) < 0) {
            Set_Error(" Wrong number of basis functions (N_Bas):" + I_Field(pf.N_Bas(n), 4) +
                          " in phase " + phase_field(n),
                      " Maximum number of basis functions:" + I_Field(NBASIS, 4));
            return false;
        }
        std::array<std::int32_t, NBASIS> kinds{};
        if (!Read_Record("iiiiiiiiiiii", kinds)) return false;
        Take_Fields(pf.N_Bas(n));
        // Each coefficient of the basis functions is real (0) or imaginary (1).
        for (int k = 1; k <= pf.N_Bas(n); ++k)
            if (!Selector_Held("The basis coefficient" + I_Field(k, 3) + " of phase" +
                                   I_Field(n, 3),
                               kinds[k - 1], kinds[k - 1] == 0 || kinds[k - 1] == 1,
                               "0 (real) or 1 (imaginary)", quarnel::FindFMT_Line_Number))
                return false;
        for (int k = 1; k <= pf.N_Bas(n); ++k) pf.Basis_Coeff_Kind(n, k) = kinds[k - 1];
        return true;
    }
    return Read_Record("iiii", pf.Nsym(n), pf.Cen(n), pf.Laue(n), pf.MagMat(n));
}

// The head record of given operators, held where it is read (the counts beyond their tables are
// refused below, with their own messages): a centrosymmetry code of 0 to 2 (2 centric), a Laue
// class of the table (1 to 14, 0 for none) and a count of moment matrices (or representations)
// whose magnitude the sums of the phases take no further than their tables. Another value would
// overflow the lattice factor or have no magnitude at all.
bool head_record_held(const Block& b) {
    const auto& pf = Phase_Flags;
    const int n = b.n;
    const int line = quarnel::FindFMT_Line_Number;
    const std::string of = " of phase " + phase_field(n);
    return Selector_Held("Cen" + of, pf.Cen(n), pf.Cen(n) >= 0 && pf.Cen(n) <= 2, "0, 1 or 2",
                         line) &&
           Selector_Held("Laue" + of, pf.Laue(n), pf.Laue(n) >= 0 && pf.Laue(n) <= 14, "0 to 14",
                         line) &&
           Selector_Held("MagMat" + of, pf.MagMat(n), pf.MagMat(n) >= -b.max_matrices,
                         "at least -" + std::to_string(b.max_matrices), line);
}

bool set_counts_of_given_operators(Block& b) {
    auto& pf = Phase_Flags;
    const int n = b.n;
    if (!read_head_record(b) || !head_record_held(b)) return false;
    if (b.isy == 2) pf.MagMat(n) = 1;
    if (b.basis) {
        int before = 0;
        for (int p = 1; p < n; ++p) before += std::abs(pf.MagMat(p));
        Run_Controls.Total_Ireps = before + std::abs(pf.MagMat(n));
        b.ireps_offset = before;
        if (Run_Controls.Total_Ireps > NIREPS) {
            Set_Error(" Too many irreducible representations. Phase: " + I_Field(n, 3));
            return false;
        }
    }
    if (!b.magnetic) pf.MagMat(n) = 0;
    if (!b.displacements) pf.DepMat(n) = 0;
    if (pf.MagMat(n) > b.max_matrices) {
        Set_Error(" Too many magnetic rotation matrices in phase " + phase_field(n));
        return false;
    }
    if (pf.DepMat(n) > b.max_matrices) {
        Set_Error(" Too many atomic shifts rotation matrices in phase " + phase_field(n));
        return false;
    }
    if (pf.Nsym(n) > N_EQ) {
        Set_Error(" Too many symmetry operators in phase " + phase_field(n) + ":" +
                      I_Field(pf.Nsym(n), 6),
                  " Maximum number of symmetry operators:" + I_Field(N_EQ, 6));
        return false;
    }
    const int centrings = pf.N_Centring(n);
    if (b.isy == 2 && centrings >= 2) {
        b.lattice_points = centrings;
        quarnel::Lattice_Point_Count = centrings;
        for (int c = 1; c <= centrings; ++c)
            for (int i = 1; i <= 3; ++i)
                quarnel::Lattice_Translations(c)(i) = pf.Centring_Vectors(n, i, c);
    } else {
        quarnel::Make_Centring_Vectors(b.symbol);
        b.lattice_points = quarnel::Lattice_Point_Count;
    }
    const int cen = pf.Cen(n);
    if (pf.MagMat(n) != 0) {
        pf.Lattice_Factor_Sq(n) = b.lattice_points * b.lattice_points;
        pf.Lattice_Factor(n) = static_cast<float>(b.lattice_points);
    } else {
        const int factor = b.lattice_points * cen;
        pf.Lattice_Factor(n) = static_cast<float>(factor);
        pf.Lattice_Factor_Sq(n) = factor * factor;
        quarnel::Lattice_Point_Count = 1;
        b.lattice_points = 1;
    }
    quarnel::Last_Group_Hexagonal = pf.Laue(n) >= 8 && pf.Laue(n) <= 12;
    return true;
}

// ------------------------------------------------------------------------------------------
// 2. Operators

// A moment or displacement matrix holds the elements of a rotation, each -1, 0 or 1 in every
// frame: any other integer makes it none, and it would be kept, and written back, as the
// rotation of no operator.
bool matrix_refused(const Block& b, const IMat3& m) {
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            if (std::abs(static_cast<long long>(m(i, j))) > 1) {
                Set_Error(" An element of the matrix of the operator is not -1, 0 or 1: " +
                              std::string(quarnel::Trimmed(Record_Line)),
                          "  for phase: " + phase_field(b.n));
                return true;
            }
    return false;
}

bool read_matrix_records(Block& b, int r, IMat3& rotation, Vec3& translation) {
    auto& pf = Phase_Flags;
    const int n = b.n;
    if (!Read_Record("iiifiiifiiif", rotation(1, 1), rotation(1, 2), rotation(1, 3), translation(1),
                     rotation(2, 1), rotation(2, 2), rotation(2, 3), translation(2), rotation(3, 1),
                     rotation(3, 2), rotation(3, 3), translation(3)))
        return false;
    for (int i = 1; i <= 3; ++i)
        if (!usable_shift(translation(i)))
            return !refused_shift(
                b, "A translation",
                quarnel::Trimmed_Both(rt::Format_Text("(g14.6)", translation(i))));
    quarnel::Format_Operator_Text(rotation, translation, b.texts(r), Operator_Length);
    if (rotation_refused(b, r, rotation)) return false;
    auto read_matrix = [&b](IMat3& m, float& phase) {
        return Read_Record("IIIIIIIIIF", m(1, 1), m(1, 2), m(1, 3), m(2, 1), m(2, 2), m(2, 3),
                           m(3, 1), m(3, 2), m(3, 3), phase) &&
               !matrix_refused(b, m) &&
               (usable_shift(phase) ||
                !refused_shift(b, "The phase",
                               quarnel::Trimmed_Both(rt::Format_Text("(g14.6)", phase))));
    };
    for (int j = 1; j <= pf.DepMat(n); ++j)
        if (!read_matrix(b.disp(j), pf.Disp_Op_Phase(n, j, r))) return false;
    for (int j = 1; j <= pf.MagMat(n); ++j)
        if (!read_matrix(b.mag(j), pf.Mag_Op_Phase(n, j, r))) return false;
    return true;
}

bool time_inversion_failure(const Block& b, std::string_view line) {
    Set_Error(" Error Reading the time inversion part of the operator: " +
              std::string(quarnel::Trimmed(line)) + "  for phase: " + phase_field(b.n));
    return false;
}

bool read_shubnikov_line(Block& b, int r, std::string line, IMat3& rotation, Vec3& translation) {
    auto& pf = Phase_Flags;
    const std::size_t bang = line.find('!');
    if (bang != std::string::npos && bang >= 1) line.resize(bang);
    // An operator written against the keyword (SHUB-x,y,-z +1) is its second word.
    static constexpr std::string_view keyword[] = {"SHUB"};
    quarnel::Part_Glued_Keyword(line, keyword);
    quarnel::Array<std::string, 1> words(10);
    int count = 0;
    quarnel::Split_Into_Words(line, words, count);
    if (count < 2 || count > 4) {
        Set_Error(" Error in Shubnikov operator: " + std::string(quarnel::Trimmed(line)) +
                  ", for phase: " + phase_field(b.n));
        return false;
    }
    IMat3& moment = b.mag(1);
    auto from_time_inversion = [&](int t) {
        moment = times(quarnel::Determinant_3x3(rotation) * t, rotation);
    };
    if (count == 2) {
        const std::string& word = words(2);
        const std::size_t comma = word.rfind(',');
        const std::string op = comma == std::string::npos ? word : word.substr(0, comma);
        if (!set_operator_text(b, r, op, line)) return false;
        quarnel::Clear_Symmetry_Error();
        quarnel::Parse_Operator_Text(op, 1, rotation, &translation);
        int t = 0;
        if (comma == std::string::npos ||
            !quarnel::Read_Number(std::string_view(word).substr(comma + 1), t) ||
            std::abs(static_cast<long long>(t)) != 1)
            return time_inversion_failure(b, line);
        if (operator_refused(b, line, op, translation) || rotation_refused(b, r, rotation))
            return false;
        from_time_inversion(t);
    } else {
        if (!set_operator_text(b, r, words(2), line)) return false;
        quarnel::Clear_Symmetry_Error();
        quarnel::Parse_Operator_Text(words(2), 1, rotation, &translation);
        if (operator_refused(b, line, words(2), translation) || rotation_refused(b, r, rotation))
            return false;
        std::string third = words(3);
        float phase = 0.0f;
        const bool u_form = third.find_first_of("uU") != std::string::npos;
        const bool m_form = !u_form && (Contains(third, "mx") || Contains(third, "MX"));
        if (!b.numeric_time_inversion && u_form) {
            if (!read_moment_text(b, third + ",0.0", moment, phase)) return false;
        } else if (!b.numeric_time_inversion && m_form) {
            for (char& c : third) {
                if (c == 'm' || c == 'M') c = ' ';
                if (c == 'x' || c == 'X') c = 'u';
                if (c == 'y' || c == 'Y') c = 'v';
                if (c == 'z' || c == 'Z') c = 'w';
            }
            if (!read_moment_text(b, quarnel::Remove_Blanks(third) + ",0.0", moment, phase))
                return false;
        } else {
            b.numeric_time_inversion = true;
            int t = 0;
            if (!quarnel::Read_Number(third, t) || std::abs(static_cast<long long>(t)) != 1)
                return time_inversion_failure(b, line);
            from_time_inversion(t);
        }
    }
    pf.Mag_Op_Phase(b.n, 1, r) = 0.0f;
    return true;
}

bool read_basis_lines(Block& b, int r) {
    auto& pf = Phase_Flags;
    const int n = b.n;
    const int nbas = pf.N_Bas(n);
    std::array<float, 3 * NBASIS> v{};
    std::span<float> values(v.data(), static_cast<std::size_t>(3 * nbas));
    for (int rep = 1; rep <= std::abs(pf.MagMat(n)); ++rep) {
        for (const bool imaginary : {false, true}) {
            if (imaginary && pf.MagMat(n) >= 0) break;
            std::string line;
            if (own_line_failed(Read_Own_Line_Skipping(line, Line_Length, false, true), b,
                                imaginary ? "the BASI lines" : "the BASR lines"))
                return false;
            if (!keep_line(b, line)) return false;
            const std::string_view text =
                std::string_view(line).substr(std::min(Basis_Keyword_Length, line.size()));
            if (Refused_List_Words(text, std::string(values.size(), 'f'), line)) return false;
            if (rt::Read_List(text, values) != rt::IO_OK) {
                Set_Error(std::string(imaginary ? " Error Reading BASI!" : " Error Reading BASR!") +
                          " ...less Basis Functions than asked. Phase: " + phase_field(n));
                return false;
            }
            auto& basis = imaginary ? pf.Basis_Imag : pf.Basis_Real;
            for (int f = 1; f <= nbas; ++f)
                for (int i = 1; i <= 3; ++i)
                    basis(i, f, b.ireps_offset + rep, r) = v[3 * (f - 1) + i - 1];
        }
    }
    return true;
}

bool read_moment_lines(Block& b, int r) {
    auto& pf = Phase_Flags;
    const int n = b.n;
    std::string line;
    for (int j = 1; j <= pf.DepMat(n); ++j) {
        // Every line read here is kept, comment lines too.
        for (;;) {
            if (own_line_failed(Read_Own_Line(line), b, "the displacement lines")) return false;
            Echo_Line(line);
            if (!keep_line(b, line)) return false;
            if (!Comment_Line(line)) break;
        }
        if (!read_moment_text(b, line, b.disp(j), pf.Disp_Op_Phase(n, j, r))) return false;
    }
    for (int j = 1; j <= pf.MagMat(n); ++j) {
        if (own_line_failed(Read_Own_Line_Skipping(line, Line_Length, false, true), b,
                            "the magnetic lines"))
            return false;
        if (!keep_line(b, line)) return false;
        if (!read_moment_text(b, line, b.mag(j), pf.Mag_Op_Phase(n, j, r))) return false;
    }
    return true;
}

bool read_operator_line(Block& b, int r, IMat3& rotation, Vec3& translation) {
    std::string line;
    if (own_line_failed(Read_Own_Line_Skipping(line, Line_Length, true, true), b,
                        "the symmetry operators"))
        return false;
    if (!keep_line(b, line)) return false;
    if (r == 1 && (line.starts_with("gen") || line.starts_with("GEN"))) b.generators = true;
    if (b.isy == 2) return read_shubnikov_line(b, r, line, rotation, translation);
    // The operator from the column after its keyword (SYMM, GEN) and the blank after it: an
    // operator written against the keyword (SYMM-x,y,-z, GEN -x,y,z) keeps its first character.
    const std::size_t letters =
        std::min<std::size_t>(4, std::find_if(line.begin(), line.end(), [](char c) {
                                     return !std::isalpha(static_cast<unsigned char>(c));
                                 }) - line.begin());
    // The blanks or the mark that part it from the keyword are passed over up to the column
    // the operator stands in; a sign, a digit or a letter begins the operator.
    std::size_t start = letters;
    while (start < Operator_Keyword_Length && start < line.size() &&
           !std::isalnum(static_cast<unsigned char>(line[start])) && line[start] != '+' &&
           line[start] != '-' && line[start] != '.')
        ++start;
    const std::string_view op =
        line.size() > start ? std::string_view(line).substr(start) : std::string_view{};
    if (!set_operator_text(b, r, op, line)) return false;
    quarnel::Clear_Symmetry_Error();
    quarnel::Parse_Operator_Text(line, start + 1, rotation, &translation);
    if (operator_refused(b, line, op, translation) || rotation_refused(b, r, rotation))
        return false;
    return b.basis ? read_basis_lines(b, r) : read_moment_lines(b, r);
}

// ------------------------------------------------------------------------------------------
// 3. Storing an operator

// Whether the operator is a stored one shifted by a centring translation.
bool centring_image(const Block& b, int rotation_number, const Vec3& translation) {
    for (int i = b.stored; i >= 1; --i) {
        if (b.stored_rotation[i - 1] != rotation_number) continue;
        for (int c = 2; c <= b.lattice_points; ++c) {
            float difference = 0.0f;
            for (int k = 1; k <= 3; ++k) {
                float w = b.stored_translation[i - 1](k) + quarnel::Lattice_Translations(c)(k);
                if (w >= 1.0f) w -= 1.0f;
                difference += std::abs(w - translation(k));
            }
            if (difference < 1.0e-4f) return true;
        }
    }
    return false;
}

void store_operator(Block& b, int r, const IMat3& rotation, const Vec3& translation) {
    auto& pf = Phase_Flags;
    const int n = b.n;
    int number = 0;
    quarnel::Find_Ref_Rotation(rotation, b.first_ref, b.last_ref, number);
    const bool image =
        r > 1 && b.lattice_points != 1 && b.stored > 0 && centring_image(b, number, translation);
    if (!image || b.isy == 2) {
        b.stored_rotation[b.stored] = number;
        b.stored_translation[b.stored] = translation;
        ++b.stored;
    }
    for (int j = 1; j <= pf.DepMat(n); ++j)
        quarnel::Find_Ref_Rotation(b.disp(j), 1, 36, pf.Disp_Op_Rotation(n, j, r));
    if (!b.magnetic || b.basis) return;
    for (int j = 1; j <= pf.MagMat(n); ++j) {
        quarnel::Find_Ref_Rotation(b.mag(j), 1, 36, pf.Mag_Op_Rotation(n, j, r));
        if (quarnel::Symmetry_Error) {
            Write_Message(quarnel::Symmetry_Error_Text);
            quarnel::Clear_Symmetry_Error();
        }
    }
}

// ------------------------------------------------------------------------------------------
// 4. After the last operator

bool read_time_reversal(Block& b) {
    auto& pf = Phase_Flags;
    const int n = b.n;
    pf.MagMat(n) = 1;
    const int nsym = pf.Nsym(n);
    const int k = pf.Cen(n) == 1 ? nsym : nsym + 1;
    std::array<std::int32_t, 25> given{};
    if (!Read_Record("iiiiiiiiiiiiiiiiiiiiiiiii", given)) return false;
    Take_Fields(std::min(k, 25));
    for (int i = 1; i <= std::min(k, 25); ++i) pf.Phase_Op_Time_Reversal(n, i) = given[i - 1];
    for (int i = 1; i <= k; ++i) {
        // A time reversal is +1 or -1: another value would scale the rotation's number past
        // the reference list.
        if (i > 25 || std::abs(static_cast<long long>(given[i - 1])) != 1) {
            Set_Error(
                " Error Reading time reversal symbols! ...please provide +1 or -1 for the first " +
                I_Field(k, 2) + " symmetry operators");
            return false;
        }
    }
    for (int i = 1; i <= nsym; ++i) {
        const int u = pf.Phase_Op_Rotation(n, i);
        if (u == 0) {
            Set_Error(" Symmetry operator" + I_Field(i, 4) + " of phase " + phase_field(n) +
                      " has no rotation in the reference list: no time reversal can be given"
                      " to it");
            return false;
        }
        const IMat3 m = times(u > 0 ? 1 : -1, quarnel::Ref_Rotation_Matrices(std::abs(u)));
        int t = pf.Phase_Op_Time_Reversal(n, i);
        if (quarnel::Determinant_3x3(m) < 0) t = -t;
        pf.Mag_Op_Phase(n, 1, i) = 0.0f;
        pf.Mag_Op_Rotation(n, 1, i) = u * t;
    }
    return true;
}

bool finish_block(Block& b) {
    auto& pf = Phase_Flags;
    const int n = b.n;
    if (b.isy != 0) {
        const int count = pf.Nsym(n);
        quarnel::Set_SpaceGroup(b.symbol, pf.Phase_SpaceGroup(n), &b.texts, count,
                                b.generators ? "GEN" : "FIX");
        if (!b.generators) pf.User_Operators(n) = true;
    }
    const bool positive_only = b.isy == 0 && pf.Phase_SpaceGroup(n).Centring == 2;
    int copied = 0;
    for (int i = 0; i < b.stored; ++i) {
        if (positive_only && b.stored_rotation[i] < 0) continue;
        ++copied;
        pf.Phase_Op_Rotation(n, copied) = b.stored_rotation[i];
        for (int k = 1; k <= 3; ++k)
            pf.Phase_Op_Translation(n, k, copied) = b.stored_translation[i](k);
    }
    pf.Nsym(n) = copied;
    const int jbt = std::abs(pf.Jbt(n));
    if ((jbt == 10 || jbt == 15) && b.isy == 0 && pf.Mag_Symbol_Flag(n) == 1)
        return read_time_reversal(b);
    return true;
}

}  // namespace

namespace zid {

namespace {

bool is_coordinate(char c) {
    return c == 'x' || c == 'y' || c == 'z' || c == 'X' || c == 'Y' || c == 'Z';
}

// The parts of a text between its separators (commas or asterisks), blanks removed.
std::vector<std::string> separated_parts(std::string_view text) {
    std::vector<std::string> parts(1);
    for (const char c : text) {
        if (c == ',' || c == '*')
            parts.emplace_back();
        else if (c != ' ' && c != '\t')
            parts.back() += c;
    }
    return parts;
}

}  // namespace

std::string Operator_Text_Fault(std::string_view text) {
    const std::vector<std::string> parts = separated_parts(text);
    for (std::size_t k = 3; k < parts.size(); ++k)
        if (!parts[k].empty()) return "a part after the third component: " + parts[k];
    for (std::size_t k = 0; k < parts.size() && k < 3; ++k) {
        const std::string& p = parts[k];
        for (std::size_t i = 0; i + 1 < p.size(); ++i)
            if (p[i] == '0' && is_coordinate(p[i + 1])) return "a coefficient 0: " + p;
    }
    return {};
}

std::string Moment_Text_Fault(std::string_view text, float& phase) {
    const std::vector<std::string> parts = separated_parts(text);
    if (parts.size() > 4)
        return " The moment part of the operator has more than four parts (u, v, w and the "
               "phase): " +
               std::string(quarnel::Trimmed(text));
    // The phase is the text after the last comma, as the parser reads it.
    const std::size_t comma = text.rfind(',');
    const std::string_view word = quarnel::Trimmed_Both(
        comma == std::string_view::npos ? text : text.substr(comma + 1), " \t");
    float value = 0.0f;
    if (!quarnel::Read_Number(word, value, free_numbers::Grammar('f')) || !usable_shift(value))
        return shift_refusal("The phase", text);
    phase = value;
    return {};
}

}  // namespace zid

void Read_Phase_Symmetry(int n, std::string_view Symbol, int Max_Matrices) {
    auto& pf = Phase_Flags;
    Block b;
    b.n = n;
    b.symbol = std::string(Symbol);
    b.isy = pf.Isy(n);
    const int jbt = std::abs(pf.Jbt(n));
    b.magnetic = jbt == 1 || jbt == 5 || jbt == 10 || jbt == 15;
    b.displacements = jbt == 15;
    b.basis = b.isy == -2 && b.magnetic;
    b.max_matrices = std::min(Max_Matrices, NMAGM);
    pf.Symmetry_Line_Count(n) = 0;

    if (b.isy == 0) {
        counts_from_space_group(b);
    } else if (!set_counts_of_given_operators(b)) {
        return;
    }
    if (quarnel::Last_Group_Hexagonal) {
        b.first_ref = 25;
        b.last_ref = 36;
    }
    const auto& group = pf.Phase_SpaceGroup(n);
    for (int r = 1; r <= pf.Nsym(n); ++r) {
        IMat3 rotation{};
        Vec3 translation{};
        if (b.isy == 0) {
            rotation = group.Operators(r).Rotation;
            translation = group.Operators(r).Translation;
        } else if (b.isy == 1) {
            if (!read_matrix_records(b, r, rotation, translation)) return;
        } else if (!read_operator_line(b, r, rotation, translation)) {
            return;
        }
        store_operator(b, r, rotation, translation);
    }
    finish_block(b);
}

}  // namespace engine
