/*
 * Compares printed refinement reports, line by line, with listings rebuilt by column. A Job reads
 * a few directives into the global parser state; Write_Refinable_Parameters prints parameters,
 * constraints and restraints from that state together with the atoms and the group, and
 * Write_Restraints_Report prints observed against calculated values with their costs. Since the
 * counts and restraint lists are globals, a test resets the parser and fills in what it needs
 * before it captures the output. A shifted column or a missing blank line in a report therefore
 * fails the comparison.
 */
#include "refcodes/refcodes_reports.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "numerics/fixed_text.h"
#include "refcodes/parser_state.h"
#include "refcodes/refcodes_atoms.h"
#include "refcodes/refcodes_restraints.h"
#include "support/console_files.h"

namespace quarnel {
namespace {

using refcodes_test::Atoms;
using refcodes_test::Lines;
using refcodes_test::Reset_Parser;

// A listing line built by columns: each piece is put at its 1-based column, over what is there.
struct Line_Builder {
    std::string s;
    // Grows the line with blanks only when the piece reaches past its end; over older text it
    // replaces just the columns it covers. The 19 characters of "O2: -x,y+1/2,-z+1/2" put at 34
    // fill 34 to 52, and a piece then put at 52 takes over the last one. Columns start at 1, as a
    // 0 would wrap round in the unsigned index.
    Line_Builder& at(int col, const std::string& text) {
        const std::size_t from = static_cast<std::size_t>(col - 1);
        if (s.size() < from + text.size()) s.resize(from + text.size(), ' ');
        s.replace(from, text.size(), text);
        return *this;
    }
    // Returns a copy, because a chain begun on a temporary Line_Builder{} loses its builder at the
    // end of the full expression.
    std::string str() const { return s; }
};

std::string F(const char* fmt, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, v);
    return buf;
}

std::string I(int width, int v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%*d", width, v);
    return buf;
}

// Row of table 1: name at 5, number in 16-18, code-name at 27, value, bounds and step in
// columns 39, 53, 67, 81 (f8.4), condition in 97-98, multiplier in 105-112, atom in 113-121.
std::string Parameter_Row(const char* name, int n, const char* param, double value, double lo,
                          double up, double step, int cond, double mult, int atom) {
    return Line_Builder{}
        .at(5, name)
        .at(16, I(3, n))
        .at(27, param)
        .at(39, F("%8.4f", value))
        .at(53, F("%8.4f", lo))
        .at(67, F("%8.4f", up))
        .at(81, F("%8.4f", step))
        .at(97, I(2, cond))
        .at(105, F("%8.3f", mult))
        .at(113, I(9, atom))
        .str();
}

// The small job: Fe1 and two oxygens in P 1 21/c 1 (operator 2 is -x,y+1/2,-z+1/2, operator 3
// the centre at the origin).
struct Job {
    Atom_List_Record list =
        Atoms({{"Fe1", 0.1f, 0.2f, 0.3f}, {"O1", 0.4f, 0.1f, 0.2f}, {"O2", 0.3f, 0.35f, 0.15f}});
    SpaceGroup_Record group = refcodes_test::Group("P 21/c");
    Job() {
        // Four parameters remain: X, Y, Z and B of Fe1. EQUAL ties the B of O1 (factor 0.5) and of
        // O2 (no factor given, so 1) to B_Fe1, and both then carry number 4, although "vary biso
        // O1" had freed O1 before.
        const File_Lines lines =
            Lines({"vary xyz Fe1 0 1 0.01", "vary B_Fe1 0.1 2.0 0.05 1", "vary biso O1",
                   "EQUAL B_Fe1 B_O1 0.5 B_O2", "DFIX 2.0 0.01 Fe1 O1 Fe1 O2_2.655",
                   "AFIX 90 O1 Fe1_1 O2_2.655", "TFIX 180 Fe1 O1 O2_2 Fe1_3.565"});
        // The order matters: the reset clears what an earlier test left in the globals, the
        // allocation counts the restraints in these lines, and only then can the reading pass
        // store them.
        Reset_Parser(33);
        Allocate_Restraint_Lists(lines);
        Read_Refinement_Directives(lines, 1, lines.Number_Of_Lines, list, group);
    }
};

TEST(Reports, TheParameterReportOfASmallJob) {
    Job job;
    ASSERT_FALSE(Code_Parser_Error) << Code_Parser_Error_Text;
    // The symmetry texts expected below hang on the numbering of the operators, so another
    // numbering stops the test here with a clear cause.
    ASSERT_EQ(job.group.Operator_Texts(2), "-x,y+1/2,-z+1/2");
    ASSERT_EQ(job.group.Operator_Texts(3), "-x,-y,-z");
    const float b_fe = job.list.Atoms(1).Biso;
    console_test::Console_Capture out;
    Write_Refinable_Parameters(job.list, job.group);
    // Symmetry codes are expanded into operator texts. In O2_2.655 the digits after the point are
    // cell shifts plus 5, so 655 adds 1 along x and -x,y+1/2,-z+1/2 becomes -x+1,y+1/2,-z+1/2;
    // Fe1_3.565 gives -x,-y+1,-z. An atom without a code ends at its colon, while Fe1_1 is written
    // out as x,y,z. The rows of B_O1 and B_O2 repeat the number, bounds and atom of B_Fe1 and
    // differ in name and multiplier.
    const std::vector<std::string> expected = {
        " ",
        " => Refinable Parameters:     4",
        " ",
        "    Name      N.Param   Code-Name       Value        L.Bound       U.Bound         Step"
        "    Condition   Multiplier    N.Atom",
        " " + std::string(123, '='),
        Parameter_Row("X_Fe1", 1, "X_Fe1", 0.1, 0, 1, 0.01, 0, 1, 1),
        Parameter_Row("Y_Fe1", 2, "Y_Fe1", 0.2, 0, 1, 0.01, 0, 1, 1),
        Parameter_Row("Z_Fe1", 3, "Z_Fe1", 0.3, 0, 1, 0.01, 0, 1, 1),
        Parameter_Row("B_Fe1", 4, "B_Fe1", b_fe, 0.1, 2.0, 0.05, 1, 1, 1),
        Parameter_Row("B_O1", 4, "B_Fe1", b_fe, 0.1, 2.0, 0.05, 1, 0.5, 1),
        Parameter_Row("B_O2", 4, "B_Fe1", b_fe, 0.1, 2.0, 0.05, 1, 1, 1),
        " ",
        " => Constraints relations:     2",
        " ",
        "       N.Constr     Name      Father    Factor",
        "    " + std::string(45, '='),
        Line_Builder{}.at(10, "  1").at(21, "B_O1").at(31, "B_Fe1").at(39, "  0.5000").str(),
        Line_Builder{}.at(10, "  2").at(21, "B_O2").at(31, "B_Fe1").at(39, "  1.0000").str(),
        " ",
        " => Distance Restraints relations:     2",
        " ",
        "   N.Rest  Distance    Sigma    Atom1     Atom2: Symmetry_Op",
        " " + std::string(63, '='),
        Line_Builder{}.at(1, "      1     2.0000     0.010").at(34, "Fe1").at(43, "O1:").str(),
        Line_Builder{}
            .at(1, "      2     2.0000     0.010")
            .at(34, "Fe1")
            .at(43, "O2: -x+1,y+1/2,-z+1/2")
            .str(),
        " ",
        " => Angle Restraints relations:     1",
        " ",
        "   N.Rest   Atom1        Atom2: Symmetry_Op      Atom3: Symmetry_Op              Angle"
        "   Sigma",
        " " + std::string(94, '='),
        Line_Builder{}
            .at(1, "      1     O1")
            .at(22, "Fe1: x,y,z")
            .at(50, "O2: -x+1,y+1/2,-z+1/2")
            .at(75, "     90.0000    0.2000")
            .str(),
        " ",
        " => Torsion Angle Restraints relations:     1",
        " ",
        "   N.Rest   Atom1        Atom2: Symmetry_Op      Atom3: Symmetry_Op      Atom4: "
        "Symmetry_Op              Angle   Sigma",
        " " + std::string(118, '='),
        // Each later text overwrites the end of the one before it at its tab column.
        Line_Builder{}
            .at(1, "      1     Fe1")
            .at(26, "O1:")
            .at(34, "O2: -x,y+1/2,-z+1/2")
            .at(52, "Fe1: -x,-y+1,-z")
            .at(75, "    180.0000    0.5000")
            .str(),
    };
    EXPECT_EQ(out.lines(), expected);
}

TEST(Reports, TablesAppearOnlyWithTheirCounts) {
    Atom_List_Record list = Atoms({{"Fe1", 0.1f, 0.2f, 0.3f}});
    const SpaceGroup_Record p1 = refcodes_test::Group("P 1");
    Reset_Parser(5);
    // With no constraint behind it, the count alone brings up the table: blank, title, blank,
    // heading and rule make five lines without a row. The restraint report then adds nothing.
    Num_Constraints = 1;
    {
        console_test::Console_Capture out;
        Write_Refinable_Parameters(list, p1);
        EXPECT_EQ(out.lines().size(), 5u);
        Write_Restraints_Report(list);
        EXPECT_EQ(out.lines().size(), 5u);
    }
    // The first capture ended with its block, so the next one starts empty and has to stay empty
    // now that every count is zero.
    Num_Constraints = 0;
    console_test::Console_Capture out;
    Write_Refinable_Parameters(list, p1);
    EXPECT_EQ(out.text(), "");
}

// A row of the restraint report: the number, four blanks, the 14-character atom texts (the
// later ones the label and the whole 8-character code), then Obs, Calc, Sigma and the ratio.
std::string Rest_Row(int k, const std::vector<std::string>& texts, double obs, double calc,
                     double sigma) {
    // The ratio is worked out again from the arguments, so sigma must not be zero; 2.0, 2.5 and
    // 0.25 give -2.00000.
    std::string row = I(6, k) + "    ";
    for (const std::string& t : texts) row += Padded(t, 14);
    return row + F("%12.5f", obs) + F("%12.5f", calc) + F("%12.5f", sigma) +
           F("%12.5f", (obs - calc) / sigma);
}

TEST(Reports, RestraintCostsAreTheSumsOfTheSquaredDeviations) {
    Job job;
    // Reading leaves Calc at 0, so the calculated values are set by hand. Each distance is off by
    // -0.5/0.25 = -2, its square is 4, and the two add up to the 8.00000 expected below; these
    // halves and quarters are exact in binary.
    Dist_Restraints(1).Calc = 2.5f;
    Dist_Restraints(1).Sigma = 0.25f;
    Dist_Restraints(2).Calc = 2.5f;
    Dist_Restraints(2).Sigma = 0.25f;
    Angle_Restraints(1).Calc = 89.5f;
    Torsion_Restraints(1).Calc = 180.0f;
    // Comes to 0.25/0.04 = 6.25, with the sigma of 0.2 that an AFIX line gets when it gives none.
    const double angle_cost = (90.0 - 89.5) * (90.0 - 89.5) / (0.2 * 0.2);
    console_test::Console_Capture out;
    Write_Restraints_Report(job.list, 6);
    const std::string blank8(8, ' ');
    const std::vector<std::string> expected = {
        "",
        " " + std::string(60, '='),
        "   Distance Restraints: Atoms, Dobs, Dcalc, Sigma, delt/Sigma",
        " " + std::string(60, '='),
        "",
        " Rest#    Atom1         Atom2              Dobs        Dcalc       Sigma   (Do-Dc)/Sigma",
        Rest_Row(1, {"Fe1", "O1" + blank8}, 2.0, 2.5, 0.25),
        Rest_Row(2, {"Fe1", "O2_2.655  "}, 2.0, 2.5, 0.25),
        "",
        "   Distance Restraints Cost = Sum{[(dobs-dcalc)/Sigma]^2} =      8.00000",
        "",
        " " + std::string(61, '='),
        "   Angle Restraints: Atoms, Angobs, Angcalc, Sigma, delt/Sigma",
        " " + std::string(61, '='),
        "",
        " Rest#    Atom1         Atom2          Atom3            Ang_obs    Ang_calc      Sigma   "
        "(Ao-Ac)/Sigma",
        Rest_Row(1, {"O1", "Fe1_1      ", "O2_2.655  "}, 90.0, 89.5, 0.2),
        "",
        "   Angle Restraints Cost = Sum{[(Ang_obs-Ang_calc)/Sigma]^2} = " + F("%12.5f", angle_cost),
        "",
        " " + std::string(69, '='),
        "   Torsion Angle Restraints: Atoms, Angobs, Angcalc, Sigma, delt/Sigma",
        " " + std::string(69, '='),
        "",
        " Rest#    Atom1         Atom2          Atom3          Atom4            Ang_obs    "
        "Ang_calc      Sigma   (Ao-Ac)/Sigma",
        Rest_Row(1, {"Fe1", "O1" + blank8, "O2_2      ", "Fe1_3.565  "}, 180.0, 180.0, 0.5),
        "",
        "   Torsion Angle Restraints Cost = Sum{[(Ang_obs-Ang_calc)/Sigma]^2} =      0.00000",
    };
    EXPECT_EQ(out.lines(), expected);
}

TEST(Reports, LongLabelsCutTheirCodesAtFourteenCharacters) {
    Reset_Parser(1);
    Atom_List_Record list = Atoms({{"Carbon1", 0.1f, 0.2f, 0.3f}, {"Oxygen12", 0.4f, 0.1f, 0.2f}});
    // The counting pass takes the line with its keyword, the reader only the text after DFIX.
    Allocate_Restraint_Lists(Lines({"DFIX 1.4 Carbon1 Oxygen12_12.655"}));
    Read_DFIX_Line("1.4 Carbon1 Oxygen12_12.655", list);
    ASSERT_EQ(Num_Dist_Restraints, 1);
    Dist_Restraints(1).Calc = 1.4f;
    console_test::Console_Capture out;
    Write_Restraints_Report(list);
    // Index 6 is the first row, after blank, rule, title, rule, blank and heading. Oxygen12 (8
    // characters) and _12.655 (7) make 15, so the final 5 is lost.
    EXPECT_EQ(out.lines().at(6), Rest_Row(1, {"Carbon1", "Oxygen12_12.65"}, 1.4, 1.4, 0.02));
}

}  // namespace
}  // namespace quarnel
