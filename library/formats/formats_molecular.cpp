#include "formats/formats_molecular.h"

#include <algorithm>
#include <string>

#include "formats/formats_kinds.h"
#include "formats/formats_loader.h"
#include "geometry/geometry_orientation.h"
#include "molecules/molecule_blocks.h"
#include "numerics/error_state.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"
#include "numerics/strings_numbers.h"

namespace quarnel {

namespace fd = formats_detail;

namespace {

// A molecule line: not blank, not a comment, not a title (whose words are never keywords), and
// holding "MOLE" in any case.
bool Is_Molecule_Line(const std::string& line) {
    const std::string text(Trimmed_Both(line));
    if (text.empty() || text.front() == '!' || fd::Is_Title_Line(text)) return false;
    return Upper_Case(text).find("MOLE") != std::string::npos;
}

// The molecule placed by the three points of an XYZ_FRAME line (line `number`): origin p3, x
// axis towards p1, p2 in the xy plane. The nine coordinates are read in free format; a word
// that is no number, a number that is not finite, or a line short of them (without the "/" that
// ends a free-format list) is refused with the module's error: the molecule would stay where
// its block put it, where the user placed it otherwise. False then.
bool Place_By_Frame(std::string_view numbers, int number, std::string_view line,
                    const Cell_Type& cell, Molecule_Record& molecule) {
    Number_Verdict verdict = Number_Verdict::Number;
    if (const std::string word = List_Value_Not_A_Number(numbers, {}, &verdict); !word.empty()) {
        fd::Refuse_Number_Word(word, verdict, number, line);
        return false;
    }
    float v[9] = {};
    if (runtime::Read_List(numbers, v) != runtime::IO_OK) {
        const std::string place = fd::Place_Of_Line(number);
        Set_Format_Error(" => The XYZ_FRAME line" + (place.empty() ? "" : " in " + place) +
                         " does not give the nine coordinates of its three points: " +
                         std::string(Trimmed_Both(line)));
        return false;
    }
    const Vec3 p1{{v[0], v[1], v[2]}}, p2{{v[3], v[4], v[5]}}, p3{{v[6], v[7], v[8]}};
    float phi = 0.0f, theta = 0.0f, chi = 0.0f;
    Calc_Frame_Angles(p1, p2, p3, cell.Cr_Orth_cel, phi, theta, chi);
    molecule.Centre = p3;
    molecule.Orientation = Vec3{{phi, theta, chi}};
    Calc_Euler_Matrix(molecule.Angle_Type, phi, theta, chi, molecule.Euler_Matrix);
    molecule.In_Crystal = true;
    molecule.Euler_Matrix_Set = true;
    return true;
}

}  // namespace

void Get_QKF_Molecules(const Array<std::string, 1>& lines, int n, Molecular_Crystal_Record& crystal,
                       std::optional<int> phase) {
    n = std::min(n, lines.size());
    fd::Block_Table table(n);
    for (int i = 1; i <= n; ++i)
        if (fd::Begins_With_No_Case(lines(i), "phase_") && !table.Add(i)) return;
    int first = n, last = n;
    table.Range(phase.value_or(1), n, first, last);
    int count = 0;
    for (int i = first; i <= last; ++i) count += Is_Molecule_Line(lines(i));
    if (count == 0) return;
    crystal.Molecules.release();
    crystal.Molecules.resize(count);
    crystal.N_Molecules = count;
    int current = first;
    for (int k = 1; k <= count; ++k) {
        while (current <= last && !Is_Molecule_Line(lines(current))) ++current;
        Molecule_Record& molecule = crystal.Molecules(k);
        Get_Molecule_From_Lines(lines, current, last, molecule);
        Format_Error = Molecule_Error;
        Format_Error_Text = Molecule_Error_Text;
        if (Molecule_Error) {
            crystal.N_Molecules = k - 1;
            return;
        }
        for (; current <= last; ++current) {
            const std::string text(Trimmed_Both(lines(current)));
            if (fd::Begins_With_No_Case(text, "MOLE")) break;
            if (!fd::Begins_With_No_Case(text, "XYZ_FRAME")) continue;
            if (!Place_By_Frame(std::string_view(text).substr(9), current, lines(current),
                                crystal.Cell, molecule)) {
                crystal.N_Molecules = k - 1;
                return;
            }
            ++current;
            break;
        }
    }
}

void Load_Molecular_Crystal(std::string_view file_name, Molecular_Crystal_Record& crystal,
                            std::optional<std::string_view> mode, std::optional<int> phase,
                            Job_Description* job, File_Lines* file_lines,
                            std::optional<std::string_view> frame) {
    Reset_Molecular_Crystal(crystal);
    // The file is read once, as the structure loader reads it; the molecules come from the
    // same lines.
    File_Lines read;
    File_Lines& source = file_lines ? *file_lines : read;
    Atom_List_Record atoms;
    Load_Crystal_Structure(file_name, crystal.Cell, crystal.Space_Group, atoms, mode, phase, job,
                           &source, frame);
    const Structure_File_Kind* kind = Structure_Kind_By_Mode(mode.value_or("QKF"));
    const bool qkf = kind && kind->Kind == Structure_Kind::QKF;
    if (qkf && source.Number_Of_Lines > 0) {
        const bool failed = Format_Error;
        const std::string text = Format_Error_Text;
        const Array<std::string, 1> work = fd::Copy_Lines(
            source.Lines, std::min(source.Number_Of_Lines, source.Lines.size()), Reader_Line_Width);
        const Scoped_Restore reading(fd::Reading_File);
        fd::Reading_File = Trimmed(file_name);
        Get_QKF_Molecules(work, work.size(), crystal, phase);
        // A molecule read without fault does not hide a failure of the structure's readers.
        if (failed && !Format_Error) {
            Format_Error = true;
            Format_Error_Text = text;
        }
    }
    if (Format_Error) return;
    crystal.N_Free_Atoms = atoms.Atom_Count;
    if (atoms.Atom_Count >= 1) {
        crystal.Free_Atoms.resize(atoms.Atom_Count);
        for (int i = 1; i <= atoms.Atom_Count; ++i) crystal.Free_Atoms(i) = atoms.Atoms(i);
    }
    const Vec3& abc = crystal.Cell.Lengths;
    if (abc(1) > 0.0f && abc(2) > 0.0f && abc(3) > 0.0f)
        for (int k = 1; k <= crystal.N_Molecules; ++k) crystal.Molecules(k).In_Crystal = true;
}

}  // namespace quarnel
