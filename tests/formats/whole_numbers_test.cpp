// Every reader of the loader takes a number whole or refuses its word: a second point (0.1.5,
// 1..5, 90..5), a letter (0.7x2484(18), 0l.50000, 5.7327x), a word (abc) or text after the
// uncertainty (0.5(2)x) in a coordinate, a cell value or a displacement is refused with the file
// and the line, where the readers took the digits before it, or 0, or the default, without a
// word (an atom moved off its site, a cell of another volume).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "formats/formats_loader.h"
#include "formats_test_support.h"
#include "numerics/strings_core.h"
#include "support/number_forms.h"

using namespace quarnel;
using formats_test::Scratch_File;
using formats_test::Structure;

namespace {

// The words a reader must refuse wherever its layout has a number: those of users' files, and
// the damaged forms every reader's inventory runs (those not finite are named as such).
std::vector<std::string> Garbled() {
    std::vector<std::string> words = {"0.1.5", "1..5",     "90..5",   "0.7x2484(18)",
                                      "abc",   "0l.50000", "5.7327x", "0.5(2)x"};
    for (const std::string& w : number_forms::Damaged)
        if (w != "nan" && w != "inf" && w != "1e400") words.push_back(w);
    return words;
}

// One number of a file: the lines, with the number in place of "{}" on line `line` (from 1), a
// good number there and what the reading gives of it.
struct Field {
    const char* what;
    const char* mode;
    std::vector<std::string> lines;
    int line;
    std::string good;
    double want;
    std::function<double(const Structure&)> value;
    std::vector<std::string> also = {};  // further words to refuse in this field
};

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    return text;
}

std::string With(std::string line, const std::string& number) {
    line.replace(line.find("{}"), 2, number);
    return line;
}

double X(const Structure& s) {
    return s.atoms.Atoms(1).Position(1);
}

const std::vector<Field>& Fields() {
    static const std::vector<Field> fields = {
        {"QKF atom",
         "QKF",
         {"Title rock salt", "Cell 5.64 5.64 5.64 90 90 90", "Spgr F m -3 m",
          "Atom Na1 Na+1 {} 0 0 0.5 0.0208333", "Atom Cl1 Cl-1 0.5 0.5 0.5 0.5 0.0208333"},
         4,
         "0.0",
         0.0,
         X},
        {"QKF cell",
         "QKF",
         {"Title rock salt", "Cell 5.64 5.64 {} 90 90 90", "Spgr F m -3 m",
          "Atom Na1 Na+1 0 0 0 0.5 0.0208333"},
         2,
         "5.64",
         5.64,
         [](const Structure& s) { return s.cell.Lengths(3); }},
        {"QKF angle",
         "QKF",
         {"Title rock salt", "Cell 5.64 5.64 5.64 90 90 {}", "Spgr F m -3 m",
          "Atom Na1 Na+1 0 0 0 0.5 0.0208333"},
         2,
         "90",
         90.0,
         [](const Structure& s) { return s.cell.Angles(3); }},
        {"QKF tensor",
         "QKF",
         {"Cell 5 6 7 90 90 90", "Spgr P 1", "Atom C1 C 0.1 0.2 0.3", "U_ij 0.01 {} 0.03 0 0 0"},
         4,
         "0.02",
         2.0 * 9.8696044 * 0.02 / 36.0,
         [](const Structure& s) { return s.atoms.Atoms(1).Aniso(2); }},
        {"CIF coordinate",
         "CIF",
         {"data_nacl", "_cell_length_a 5.64", "_cell_length_b 5.64", "_cell_length_c 5.64",
          "_symmetry_space_group_name_H-M 'F m -3 m'", "loop_", "_atom_site_label",
          "_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z",
          "_atom_site_U_iso_or_equiv", "Na1 {} 0 0 0.01", "Cl1 0.5 0.5 0.5 0.01"},
         12,
         "+0.0",
         0.0,
         X},
        {"CIF cell",
         "CIF",
         {"data_nacl", "_cell_length_a {}", "_cell_length_b 5.7327", "_cell_length_c 5.7327",
          "_symmetry_space_group_name_H-M 'F m -3 m'", "loop_", "_atom_site_label",
          "_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z", "Na1 0 0 0"},
         2,
         "5.7327(3)",
         5.7327,
         [](const Structure& s) { return s.cell.Lengths(1); },
         {"5.7327(3)x", "'5.7327 1'"}},
        {"CIF angle",
         "CIF",
         {"data_x", "_cell_length_a 5", "_cell_length_b 6", "_cell_length_c 7",
          "_cell_angle_beta {}", "_symmetry_space_group_name_H-M 'P 1 21/c 1'", "loop_",
          "_atom_site_label", "_atom_site_fract_x", "_atom_site_fract_y", "_atom_site_fract_z",
          "C1 0.1 0.2 0.3"},
         5,
         "97.5",
         97.5,
         [](const Structure& s) { return s.cell.Angles(2); }},
        {"CIF occupancy and displacement",
         "CIF",
         {"data_x", "_cell_length_a 5", "_cell_length_b 6", "_cell_length_c 7",
          "_symmetry_space_group_name_H-M 'P 1'", "loop_", "_atom_site_label", "_atom_site_fract_x",
          "_atom_site_fract_y", "_atom_site_fract_z", "_atom_site_occupancy",
          "_atom_site_U_iso_or_equiv", "C1 0.1 0.2 0.3 0.5 {}"},
         13,
         "0.0250(4)",
         78.95683 * 0.025,
         [](const Structure& s) { return s.atoms.Atoms(1).Biso; }},
        {"CIF tensor",
         "CIF",
         {"data_x",
          "_cell_length_a 5",
          "_cell_length_b 6",
          "_cell_length_c 7",
          "_symmetry_space_group_name_H-M 'P 1'",
          "loop_",
          "_atom_site_label",
          "_atom_site_fract_x",
          "_atom_site_fract_y",
          "_atom_site_fract_z",
          "C1 0.1 0.2 0.3",
          "loop_",
          "_atom_site_aniso_label",
          "_atom_site_aniso_U_11",
          "_atom_site_aniso_U_22",
          "_atom_site_aniso_U_33",
          "_atom_site_aniso_U_12",
          "_atom_site_aniso_U_13",
          "_atom_site_aniso_U_23",
          "C1 0.01 {} 0.03 0 0 0"},
         20,
         "0.02",
         2.0 * 9.8696044 * 0.02 / 36.0,
         [](const Structure& s) { return s.atoms.Atoms(1).Aniso(2); }},
        {"SHELX atom",
         "SHX",
         {"TITL x", "CELL 0.71073 5 6 7 90 90 90", "LATT -1", "SFAC C", "FVAR 1.0",
          "C1 1 {} 0.2 0.3 11.0 0.02"},
         6,
         "0.1",
         0.1,
         X},
        {"SHELX tensor on one line",
         "SHX",
         {"TITL x", "CELL 0.71073 5 6 7 90 90 90", "LATT -1", "SFAC C", "FVAR 1.0",
          "C1 1 0.1 0.2 0.3 11.0 0.01 {} 0.03 0 0 0"},
         6,
         "0.02",
         2.0 * 9.8696044 * 0.02 / 36.0,
         [](const Structure& s) { return s.atoms.Atoms(1).Aniso(2); }},
        {"control-file atom",
         "ZID",
         {"a title", "!Job Npr Nph Nba Nex Nsc Nor Dum", "   0   5   1   0   0   0   0   0",
          "!  Data for PHASE number:   1", "Garnet", "!Nat Dis Ang Jbt", "   1   0   0   0",
          "I a -3 d                 <--Space group symbol",
          "!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes",
          "Y1     Y       0.12500  0.00000  {}  0.79045   0.25000   0   0   0    0  # 24c",
          "                  0.00     0.00     0.00   151.00      0.00",
          "!     a          b         c        alpha      beta       gamma      #Cell Info",
          "  12.189837  12.189837  12.189837  90.000000  90.000000  90.000000"},
         10,
         "0.25000",
         0.125,
         X},
        {"control-file cell",
         "ZID",
         {"a title", "!Job Npr Nph Nba Nex Nsc Nor Dum", "   0   5   1   0   0   0   0   0",
          "!  Data for PHASE number:   1", "Garnet", "!Nat Dis Ang Jbt", "   1   0   0   0",
          "I a -3 d                 <--Space group symbol",
          "!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes",
          "Y1     Y       0.12500  0.00000  0.25000  0.79045   0.25000   0   0   0    0  # 24c",
          "                  0.00     0.00     0.00   151.00      0.00",
          "!     a          b         c        alpha      beta       gamma      #Cell Info",
          "  12.189837  12.189837  12.189837  {}  90.000000  90.000000"},
         13,
         "90.000000",
         90.0,
         [](const Structure& s) { return s.cell.Angles(1); }},
    };
    return fields;
}

// The field's file with the word in place of "{}", read through the loader: the structure, the
// line as written and the file's name.
struct Loaded {
    Structure s;
    std::string line, name;
};
Loaded Load_With(const Field& f, const std::string& word) {
    std::vector<std::string> lines = f.lines;
    std::string& line = lines[static_cast<std::size_t>(f.line - 1)];
    line = With(line, word);
    Scratch_File file("whole_numbers.in", Joined(lines));
    Loaded l;
    l.line = line;
    l.name = file.Name();
    Load_Crystal_Structure(file.Name(), l.s.cell, l.s.group, l.s.atoms, f.mode);
    return l;
}

TEST(Whole_Numbers, Every_Reader_Refuses_A_Number_Read_In_Part_With_Its_File_And_Line) {
    for (const Field& f : Fields()) {
        SCOPED_TRACE(f.what);
        std::vector<std::string> words = Garbled();
        words.insert(words.end(), f.also.begin(), f.also.end());
        words.push_back(f.good);
        for (const std::string& word : words) {
            // A CIF null is read by the item's rule (CIF_Structure.Values_That_Are_Missing).
            if (f.mode == std::string("CIF") && word == ".") continue;
            const Loaded l = Load_With(f, word);
            SCOPED_TRACE(l.line);
            if (word == f.good) {
                ASSERT_FALSE(Format_Error) << Format_Error_Text;
                ASSERT_GE(l.s.atoms.Atom_Count, 1);
                EXPECT_NEAR(f.value(l.s), f.want, 1e-5 * std::max(1.0, std::fabs(f.want)));
                continue;
            }
            EXPECT_TRUE(Format_Error);
            // The message is cut at 150 characters, in the text of the line, which comes last.
            const std::string said = " => The word " + word + " in line " + std::to_string(f.line) +
                                     " of " + l.name +
                                     " is not a number: " + std::string(Trimmed_Both(l.line));
            EXPECT_EQ(Format_Error_Text, Trimmed(said));
        }
    }
}

// What a number feeds is checked where every reader reads it, with the file and line: a
// fractional coordinate of at most 1000 in magnitude (as the programs take one), a cell of edges
// above 0 and angles between 0 and 180 degrees. The bounds themselves are read.
TEST(Whole_Numbers, Every_Reader_Checks_The_Range_Of_Coordinates_And_Cells) {
    struct Range {
        const char* what;   // the field of Fields()
        std::string label;  // the atom's, for a coordinate; empty for a cell
        std::vector<std::string> taken, refused;
    };
    const std::vector<std::string> coordinate_taken = {"1000", "-1000", "999.5"},
                                   coordinate_refused = {"1000.5", "-1001", "1e4"};
    const std::vector<std::string> edge_taken = {"0.5", "100"}, edge_refused = {"0", "-5.64"};
    const std::vector<std::string> angle_taken = {"60", "179.5"},
                                   angle_refused = {"0", "180", "-90", "200"};
    const Range ranges[] = {
        {"QKF atom", "Na1", coordinate_taken, coordinate_refused},
        {"QKF cell", "", edge_taken, edge_refused},
        {"QKF angle", "", angle_taken, angle_refused},
        {"CIF coordinate", "Na1", coordinate_taken, coordinate_refused},
        {"CIF cell", "", edge_taken, edge_refused},
        {"CIF angle", "", angle_taken, angle_refused},
        // SHELX fixes a coordinate written as 10 more than its value.
        {"SHELX atom", "C1", coordinate_taken, {"1010.5", "-1001", "1e4"}},
        {"control-file atom", "Y1", coordinate_taken, coordinate_refused},
        {"control-file cell", "", angle_taken, angle_refused},
    };
    for (const Range& r : ranges) {
        const auto field = std::find_if(Fields().begin(), Fields().end(), [&](const Field& f) {
            return f.what == std::string(r.what);
        });
        ASSERT_NE(field, Fields().end()) << r.what;
        const Field& f = *field;
        SCOPED_TRACE(f.what);
        for (const std::string& word : r.taken) {
            SCOPED_TRACE(word);
            Load_With(f, word);
            EXPECT_FALSE(Format_Error) << Format_Error_Text;
        }
        for (const std::string& word : r.refused) {
            const Loaded l = Load_With(f, word);
            SCOPED_TRACE(l.line);
            EXPECT_TRUE(Format_Error);
            const std::string what =
                r.label.empty()
                    ? "The cell needs finite edges above 0 and angles between 0 and 180 degrees"
                    : "Atom " + r.label +
                          ": a coordinate is not a finite number of at most 1000 in magnitude";
            const std::string said = " => " + what + " (line " + std::to_string(f.line) + " of " +
                                     l.name + "): " + std::string(Trimmed_Both(l.line));
            EXPECT_EQ(Format_Error_Text, Trimmed(said));
        }
    }
}

// The continuation line of an anisotropic SHELX atom ("=" ending its line) that is not the four
// numbers U33 U23 U13 U12 is refused: the atom would be left out, and the riding H atoms after
// it would take another atom's U. A word among them is named as in any line.
TEST(Whole_Numbers, A_Shelx_Continuation_That_Is_Not_Four_Numbers_Is_Refused) {
    for (const std::string continuation : {" 0.03 0.0.1 0.002 0.003", " 0.03 0.001 0.002"}) {
        SCOPED_TRACE(continuation);
        Scratch_File file("continuation.ins",
                          Joined({"TITL x", "CELL 0.71073 5 6 7 90 90 90", "LATT -1", "SFAC C H",
                                  "FVAR 1.0", "C1 1 0.1 0.2 0.3 11.0 0.01 0.02 =", continuation,
                                  "H1 2 0.2 0.3 0.4 11.0 -1.2"}));
        Structure s;
        Load_Crystal_Structure(file.Name(), s.cell, s.group, s.atoms, "SHX");
        EXPECT_TRUE(Format_Error);
        const bool word = continuation.find("0.0.1") != std::string::npos;
        EXPECT_EQ(Format_Error_Text,
                  word ? " => The word 0.0.1 in line 7 of " + file.Name() +
                             " is not a number:" + continuation
                       : " => The continuation of atom C1 in line 7 of " + file.Name() +
                             " is not the four numbers U33 U23 U13 U12:" + continuation);
    }
}

}  // namespace
