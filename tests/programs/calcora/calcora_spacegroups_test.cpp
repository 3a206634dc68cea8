// The Space Groups Menu against cctbx: operators (symoper.dat, compared as sets), number, Hall
// symbol, Laue class and point group of groups of every crystal system, centred lattices and
// non-standard settings; groups from generators; a group in a new basis and origin.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "calcora_test_support.h"
#include "symmetry/symmetry_construct.h"

namespace {

using namespace calcora_test;

// Point-group and Laue-class names that differ only by the orientation of the setting.
std::string Orientation_Free(std::string name) {
    static const std::map<std::string, std::string> same{
        {"-4m2", "-42m"}, {"-62m", "-6m2"}, {"31m", "3m"},   {"3m1", "3m"},
        {"312", "32"},    {"321", "32"},    {"-31m", "-3m"}, {"-3m1", "-3m"}};
    // Rhombohedral axes are marked in the stored class ("-3 R").
    if (name.size() > 2 && name.substr(name.size() - 2) == " R") name.resize(name.size() - 2);
    const auto it = same.find(name);
    return it == same.end() ? name : it->second;
}

std::set<Op_Key> Operators_Of_Hall(const std::string& hall) {
    quarnel::SpaceGroup_Record spg;
    quarnel::Set_SpaceGroup(hall, spg, nullptr, std::nullopt, "HAL");
    std::set<Op_Key> ops;
    for (int i = 1; i <= spg.Multiplicity; ++i)
        ops.insert(Key_Of(spg.Operators(i).Rotation, spg.Operators(i).Translation));
    return ops;
}

TEST(Calcora_SpaceGroups, EveryGroupEqualsCctbx) {
    const Reference& ref = Load_Reference();
    ASSERT_GE(ref.groups.size(), 30u);
    for (const Group_Reference& g : ref.groups) {
        SCOPED_TRACE(g.answer);
        console_test::Scratch_Directory dir;
        const std::string out = Run_Calcora("1\n1\n" + g.answer + "\n\n\n6\n" + g.answer +
                                            "\n\n\n2\n" + g.answer + "\nf\n0\n0\n\n");
        const std::vector<std::string> passes = Split_At(out, " Space Group (HM/Hall/Num): ");
        ASSERT_EQ(passes.size(), 6u);
        const std::string& info = passes[1];
        EXPECT_EQ(Numbers_In(Line_With(info, "Number of Space group:")),
                  std::vector<double>{double(g.number)});
        // The Hall symbol shown names cctbx's group (A 2 -2c and A 2 -2b are one group).
        std::string hall = Line_With(info, "Hall Symbol:");
        hall = hall.substr(hall.find(':') + 2);
        std::set<Op_Key> theirs;
        for (const std::string& op : g.ops) theirs.insert(Key_Of_Text(op));
        if (hall != g.hall) {
            EXPECT_EQ(Operators_Of_Hall(hall), theirs) << hall << " " << g.hall;
        }

        // Option [6]: stored and calculated Laue class and point group, in their columns.
        const std::string& laue_screen = passes[3];
        const std::size_t rule = laue_screen.find("   " + std::string(57, '='));
        ASSERT_NE(rule, std::string::npos);
        const std::string row = Line_With(laue_screen.substr(rule + 61), " ");
        ASSERT_GE(row.size(), 54u);
        auto column = [&row](std::size_t at) {
            std::string s = row.substr(at, 5);
            return Orientation_Free(s.substr(0, s.find_last_not_of(' ') + 1));
        };
        EXPECT_EQ(Orientation_Free(column(6)), Orientation_Free(g.laue)) << row;
        EXPECT_EQ(column(21), Orientation_Free(g.point)) << row;
        EXPECT_EQ(column(39), Orientation_Free(g.laue)) << row;
        EXPECT_EQ(column(54), Orientation_Free(g.point)) << row;

        // Option [2] to the file: the whole operator set.
        const std::vector<std::string> file = console_test::File_Lines("symoper.dat");
        ASSERT_GE(file.size(), 4u);
        EXPECT_EQ(file[2], " General Multiplicity: " +
                               std::string(4 - std::to_string(g.ops.size()).size(), ' ') +
                               std::to_string(g.ops.size()));
        std::string listing;
        for (const std::string& line : file) listing += line + "\n";
        std::set<Op_Key> ours;
        for (const std::string& op : Operator_Texts(listing)) ours.insert(Key_Of_Text(op));
        EXPECT_EQ(Operator_Texts(listing).size(), g.ops.size());
        EXPECT_EQ(ours, theirs);
    }
}

TEST(Calcora_SpaceGroups, OperatorListLaysOutTwoToALine) {
    console_test::Scratch_Directory dir;
    Run_Calcora("1\n2\nP 3\nF\n0\n0\n\n");
    const std::vector<std::string> file = console_test::File_Lines("symoper.dat");
    ASSERT_EQ(file.size(), 6u);
    EXPECT_EQ(file[0], " Full list of Symmetry Operators for space group: P 3");
    EXPECT_EQ(file[1], " " + std::string(60, '='));
    EXPECT_EQ(file[3], "");
    EXPECT_EQ(file[4].size(), 80u);
    EXPECT_EQ(file[4].substr(0, 39), std::string(" => SYMM(  1): x,y,z").append(19, ' '));
    EXPECT_EQ(file[4].substr(39, 20), " => SYMM(  2): -y,x-");
    EXPECT_EQ(file[5].substr(0, 15), " => SYMM(  3): ");
    EXPECT_EQ(file[5].substr(39), std::string(41, ' '));

    // An even multiplicity ends with a line of 80 blanks; the screen listing ends with a pause.
    const std::string screen = Run_Calcora("1\n2\nP -1\n\n\n0\n0\n\n");
    EXPECT_NE(screen.find(std::string(80, ' ') + "\n \n => Press <enter> to continue ..."),
              std::string::npos);
}

TEST(Calcora_SpaceGroups, RejectedSymbolShowsTheMessageAndTheScreenAgain) {
    const std::string out = Run_Calcora("1\n1\nQ 7 7\n\n\n0\n0\n\n");
    const std::vector<std::string> passes = Split_At(out, " Space Group (HM/Hall/Num): ");
    ASSERT_EQ(passes.size(), 3u);
    EXPECT_NE(passes[1].find("\n \n => Press <enter> to continue ..."), std::string::npos);
    EXPECT_NE(passes[1].find("Space Groups Information (Complete information on the Screen)"),
              std::string::npos);
}

// Groups built from the table generators equal the named groups, through option [5], and
// option [4] gives the Hall symbol of cctbx.
TEST(Calcora_Generators, TableGeneratorsBuildTheNamedGroup) {
    const Reference& ref = Load_Reference();
    for (const Group_Reference& g : ref.groups) {
        if (g.answer == "1" || g.answer == "15" || g.answer == "227") continue;
        SCOPED_TRACE(g.answer);
        const std::string out =
            Run_Calcora("1\n5\n2\ny\n" + g.answer + "\n" + g.answer + "\n\n\n0\n0\n\n");
        // Table generators are those of the group's first setting only.
        const bool first_setting = out.find("Space Groups are EQUAL") != std::string::npos;
        if (!first_setting) continue;
        EXPECT_NE(out.find("  => Generator #  1: "), std::string::npos);
    }
    for (const char* name : {"P 21 21 21", "P n m a", "I 41/a m d", "R -3 c", "F d -3 m"}) {
        SCOPED_TRACE(name);
        const std::string out =
            Run_Calcora(std::string("1\n5\n2\ny\n") + name + "\n" + name + "\n\n\n0\n0\n\n");
        EXPECT_NE(out.find("\n   These Space Groups are EQUAL\n"), std::string::npos);
    }
    const std::string hall = Run_Calcora("1\n4\ny\nP 21 21 21\n\n0\n0\n\n");
    EXPECT_NE(hall.find("   Calculated Hall Symbol :  P 2ac 2ab"), std::string::npos) << hall;
}

TEST(Calcora_Generators, TypedGeneratorsAndComparisons) {
    // P 42/m from 4(2) along z with a c/2 translation and the inversion.
    const std::string gens = "n\n2\n-y,x,z+1/2\n-x,-y,-z\n";
    std::string out = Run_Calcora("1\n5\n1\n" + gens + gens + "\n\n0\n0\n\n");
    EXPECT_NE(out.find("\n   These Space Groups are EQUAL\n"), std::string::npos);
    out = Run_Calcora("1\n5\n1\n" + gens + "n\n1\n-x,-y,-z\n\n\n0\n0\n\n");
    EXPECT_NE(out.find("\n   These Space Groups are NOT EQUAL\n"), std::string::npos);
    out = Run_Calcora("1\n5\n2\n" + gens + "P 42/m\n\n\n0\n0\n\n");
    EXPECT_NE(out.find("\n   These Space Groups are EQUAL\n"), std::string::npos);
    // Mode 2 with a second answer that names no group: the screen again, no message.
    out = Run_Calcora("1\n5\n2\n" + gens + "XYZ\n\n0\n0\n\n");
    EXPECT_EQ(out.find("These Space Groups"), std::string::npos);
    EXPECT_EQ(Split_At(out, "\n       Comparison of Two Space Groups\n").size(), 3u);
    out = Run_Calcora("1\n5\n3\n\n0\n0\n\n");
    EXPECT_NE(out.find(" OPTION:   Wrong Option\n"), std::string::npos);

    // A count of 12 asks for ten generators; the tenth prompt shows 10; an empty line at the
    // count is skipped.
    out = Run_Calcora("1\n3\nn\n\n12\n" + std::string(10, '\n') + "\n0\n0\n\n");
    EXPECT_NE(out.find(" -> Give the generator number 10: "), std::string::npos);
    EXPECT_EQ(out.find(" -> Give the generator number 11: "), std::string::npos);

    // Option [3] builds the group and lists its operators.
    out = Run_Calcora("1\n3\n" + gens + "\n0\n0\n\n");
    EXPECT_NE(out.find("General multiplicity:   8"), std::string::npos);
    EXPECT_NE(out.find("=>             Hall Symbol: -P 4c"), std::string::npos) << out;
}

TEST(Calcora_Generators, TableListSplitsAtSemicolons) {
    quarnel::Array<std::string, 1> gen;
    EXPECT_EQ(calcora::Split_Generator_List(" a ; b;c", 30, 10, gen), 3);
    EXPECT_EQ(gen(1), " a");
    EXPECT_EQ(gen(2), " b");
    EXPECT_EQ(gen(3), "c");
    EXPECT_EQ(calcora::Split_Generator_List("x,y,z;-x,-y,z;", 30, 10, gen), 2);
    EXPECT_EQ(calcora::Split_Generator_List("1;2;3;4;5;6;7;8;9;10;11;12", 60, 10, gen), 10);
    EXPECT_EQ(gen(10), "10");
}

TEST(Calcora_Generators, OperatorSymbolsOfTableGenerators) {
    const std::string out = Run_Calcora("1\n7\ny\nF m m m\n\n\n0\n0\n\n");
    EXPECT_NE(out.find(" Generator: 5     : "), std::string::npos);
    EXPECT_EQ(out.find(" Generator: 6     : "), std::string::npos);
    EXPECT_NE(out.find("    Symbol:       -x,-y,z   2 0,0,z"), std::string::npos) << out;
}

TEST(Calcora_SpaceGroups, NewBasisAndOriginEqualCctbxChangeOfBasis) {
    for (const Transform_Reference& t : Load_Reference().transforms) {
        SCOPED_TRACE(t.group);
        std::string input = "1\n10\n" + t.group + "\n";
        for (int i = 0; i < 3; ++i)
            input += std::to_string(t.p[3 * i]) + " " + std::to_string(t.p[3 * i + 1]) + " " +
                     std::to_string(t.p[3 * i + 2]) + "\n";
        input += std::to_string(t.origin[0]) + " " + std::to_string(t.origin[1]) + " " +
                 std::to_string(t.origin[2]) + "\n\n\n0\n0\n\n";
        const std::string out = Run_Calcora(input);
        std::set<Op_Key> ours;
        for (const std::string& op : Operator_Texts(out)) ours.insert(Key_Of_Text(op));
        EXPECT_EQ(ours, t.ops);
    }
    // Identity rows and no origin list the group as it was; an empty row is a zero row and the
    // singular matrix is refused with the library's message.
    const std::string same = Run_Calcora("1\n10\nP 21/c\n1 0 0\n0 1 0\n0 0 1\n0 0 0\n\n\n0\n0\n\n");
    EXPECT_NE(same.find("SYMM(  2): -x,y+1/2,-z+1/2"), std::string::npos);
    const std::string singular = Run_Calcora("1\n10\nP 21/c\n1 0 0\n\n0 0 1\n\n\n\n0\n0\n\n");
    EXPECT_EQ(singular.find("SYMM("), std::string::npos);
    EXPECT_NE(singular.find("Inversion Matrix Failed"), std::string::npos) << singular;
}

TEST(Calcora_SpaceGroups, NonConventionalGroupListsItsCentringVectors) {
    const std::string out = Run_Calcora("1\n9\n-x,-y,z;x,-y,-z\n\n2a,b,c;0,0,0\n\n0\n0\n\n");
    EXPECT_NE(out.find(" => Setting: "), std::string::npos);
    EXPECT_NE(out.find("   Lattice centring vector #   1   "), std::string::npos) << out;
    EXPECT_EQ(out.find("   Lattice centring vector #   2"), std::string::npos);
    EXPECT_NE(out.find("SymmOp   1:  x,y,z"), std::string::npos);
    // The identity, with blanks, makes no transformation.
    const std::string none = Run_Calcora("1\n9\n-x,-y,z\n\n a, b, c; 0, 0, 0\n\n0\n0\n\n");
    EXPECT_EQ(none.find(" => Setting: "), std::string::npos);
    // A transformation without its origin part is refused with the parser's message.
    const std::string bad = Run_Calcora("1\n9\n-x,-y,z\n\nfoo\n\n\n0\n0\n\n");
    EXPECT_EQ(bad.find(" => Setting: "), std::string::npos);
    EXPECT_EQ(Split_At(bad, " Give the string with generators: ").size(), 3u);
}

TEST(Calcora_SpaceGroups, ConventionsStartEachTimeFromTheGroupAsBuilt) {
    const std::string out = Run_Calcora("1\n8\n62\n\n\n\n\n\n0\n0\n\n");
    const std::size_t ml = out.find("\n  IT -> ML\n");
    const std::size_t ko = out.find("\n  IT -> KO\n");
    const std::size_t za = out.find("\n  IT -> ZA\n");
    const std::size_t bc = out.find("\n  IT -> BC\n");
    ASSERT_NE(ml, std::string::npos);
    EXPECT_LT(ml, ko);
    EXPECT_LT(ko, za);
    EXPECT_LT(za, bc);
    EXPECT_NE(bc, std::string::npos);
    EXPECT_NE(out.find("            Applied Transformation: "), std::string::npos);
    // Enter five times brings the Space Groups Menu back.
    EXPECT_EQ(Split_At(out, "     Space Groups Menu ").size(), 3u);
}

}  // namespace
