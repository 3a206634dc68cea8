/*
 * Compares the printed space group report, and the one- or two-line print of a reference operator,
 * with expected lines. A writer runs on a unit attached to a scratch file, which is closed and
 * read back as a vector of lines. The expected header is assembled from the field values of a
 * group, and the lists below it from literal rows or from the operator texts of a record built
 * with the same symbol. The tests of reference operators also depend on the shared flag
 * Last_Group_Hexagonal, which they set first and leave false.
 */
#include "symmetry/symmetry_report.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "numerics/fixed_text.h"
#include "numerics/runtime_units.h"
#include "symmetry/symmetry_construct.h"
#include "symmetry/symmetry_reference.h"

namespace quarnel {
namespace {

using Lines = std::vector<std::string>;

// The writers must be given this same number, since Written opens and closes only this unit.
constexpr int Unit = 41;

// The lines a writer puts on a unit, read back from a scratch file.
template <class Writer>
Lines Written(Writer write) {
    // One file per test: the tests may run in parallel processes.
    const std::string path = ::testing::TempDir() + "/symmetry_report_" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                             ".txt";
    // A test may call Written several times under one file name, so the old content has to be
    // replaced or lines of the earlier report would remain.
    runtime::Open_Options options;
    options.status = runtime::File_Status::Replace;
    EXPECT_EQ(runtime::Open_Unit(Unit, path, options), 0);
    write();
    // The unit is closed before the file is read, so that the reader finds the complete output.
    runtime::Close_Unit(Unit);
    Lines lines;
    std::ifstream in(path);
    // Only the line end is removed. A row of blanks therefore stays different from an empty line,
    // and the tests rely on that to tell padded rows from trimmed ones.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The record is local to this function, so a test that also needs operator texts builds its own
// record from the same symbol.
Lines Report(std::string_view symbol, bool full) {
    SpaceGroup_Record g;
    Set_SpaceGroup(symbol, g);
    EXPECT_FALSE(Symmetry_Error) << symbol << Symmetry_Error_Text;
    return Written([&] {
        // Leaving out the third argument gives the short form, and passing it, even as false,
        // gives the full form.
        if (full)
            Print_SpaceGroup_Info(g, Unit, false);  // the value of Full is not read
        else
            Print_SpaceGroup_Info(g, Unit);
    });
}

// The lines up to the asymmetric unit, as the layout gives them for the values of a group.
struct Header {
    // Every text starts empty, so a test names only the fields its group has. Designated
    // initialisers must follow the order of declaration, so moving a member here breaks the tests
    // that name it.
    std::string number = {}, hm = {}, hall = {}, gen_hall = {}, setting = {}, setting_type = {},
                system = {}, laue = {}, point_group = {}, lattice = {}, lattice_symbol = {},
                reduced = {}, multiplicity = {}, centre_text = {}, generators = {};
    // The limits of each coordinate, "lower <= c <= upper" in F6.3.
    std::string x = {}, y = {}, z = {};
};

// Without the two optional lines the header has 21 lines: 8 before them and 13 after. Each
// optional line moves everything below it down by one, which matters to tests that index lines
// directly.
Lines Header_Lines(const Header& h) {
    Lines lines = {"",
                   "",
                   "        Information on Space Group: ",
                   "        --------------------------- ",
                   "",
                   " =>   Number of Space group: " + h.number,
                   " =>  Hermann-Mauguin Symbol: " + h.hm,
                   " =>             Hall Symbol: " + h.hall};
    // An empty value here means that the report has no such line at all, not a label without a
    // value.
    if (!h.gen_hall.empty()) lines.push_back(" => Generalized Hall Symbol: " + h.gen_hall);
    if (!h.setting.empty()) lines.push_back(" =>    Table Setting Choice: " + h.setting);
    // The y and z limits have no label. Their 29 blanks equal the width of the label before the x
    // limits, so the three ranges line up.
    const Lines rest = {" =>            Setting Type: " + h.setting_type,
                        " =>          Crystal System: " + h.system,
                        " =>              Laue Class: " + h.laue,
                        " =>             Point Group: " + h.point_group,
                        " =>         Bravais Lattice: " + h.lattice,
                        " =>          Lattice Symbol: " + h.lattice_symbol,
                        " =>  Reduced Number of S.O.: " + h.reduced,
                        " =>    General multiplicity: " + h.multiplicity,
                        " =>          Centrosymmetry: " + h.centre_text,
                        " =>  Generators (exc. -1&L): " + h.generators,
                        " =>         Asymmetric unit: " + h.x,
                        std::string(29, ' ') + h.y,
                        std::string(29, ' ') + h.z};
    lines.insert(lines.end(), rest.begin(), rest.end());
    return lines;
}

// Compares a block of lines starting at the zero-based index from, and ignores what follows the
// block. The size check comes first so that the loop cannot index past the end. It leaves only
// this function when it fails, and the calling test goes on. The message counts lines from 1, as
// an editor does.
void Expect_Lines(const Lines& got, std::size_t from, const Lines& expected) {
    ASSERT_GE(got.size(), from + expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k)
        EXPECT_EQ(got[from + k], expected[k]) << "line " << from + k + 1;
}

// Two empty cells of 50 columns. The list of centring vectors is written with its padding, unlike
// the short operator list, whose rows are trimmed.
const std::string Blank_Row(100, ' ');

// Pads a text to one of the two 50-column cells of a row.
std::string Half(std::string_view text) {
    return Padded(text, 50);
}

TEST(Print_SpaceGroup_Info, P1ShortAndFullForms) {
    const Lines head = Header_Lines({.number = "  1",
                                     .hm = "P 1",
                                     .hall = "P 1",
                                     .setting_type = "IT (Generated from Hermann-Mauguin symbol)",
                                     .system = "Triclinic",
                                     .laue = "-1",
                                     .point_group = "1",
                                     .lattice = "P",
                                     .lattice_symbol = "aP",
                                     .reduced = "  1",
                                     .multiplicity = "  1",
                                     .centre_text = "Acentric",
                                     .generators = "  0",
                                     .x = " 0.000 <= x <=  1.000",
                                     .y = " 0.000 <= y <=  1.000",
                                     .z = " 0.000 <= z <=  1.000"});
    Lines expected = head;
    // One operator: a single half-filled row, written trimmed.
    expected.insert(expected.end(),
                    {"", " => List of S.O. without inversion and lattice centring translations",
                     " => SYMM(  1): x,y,z"});
    EXPECT_EQ(Report("P 1", false), expected);

    // The header is the same in both forms, so only the part after it is built again.
    expected = head;
    // No centring vector: the count 0 and one row of blanks; the symbol from column 50.
    expected.insert(expected.end(), {" => Centring vectors:  0", Blank_Row, "",
                                     " => List of all Symmetry Operators and Symmetry Symbols", "",
                                     Padded(" => SYMM(  1): x,y,z", 49) + "Symbol: 1"});
    // Whole vectors are compared, so the full report of P 1 must end with its one operator. The
    // section on special positions that other groups print must not appear.
    EXPECT_EQ(Report("P 1", true), expected);
}

TEST(Print_SpaceGroup_Info, P21cShortForm) {
    // The multiplicity 4 is the 2 reduced operators times 2 for the inversion, and a P lattice
    // adds no factor. The setting "b1" adds the optional line, so this header has 22 lines.
    Lines expected = Header_Lines({.number = " 14",
                                   .hm = "P 21/c",
                                   .hall = "-P 2ybc",
                                   .setting = "b1",
                                   .setting_type = "IT (Generated from Hermann-Mauguin symbol)",
                                   .system = "Monoclinic",
                                   .laue = "2/m",
                                   .point_group = "2/m",
                                   .lattice = "P",
                                   .lattice_symbol = "mP",
                                   .reduced = "  2",
                                   .multiplicity = "  4",
                                   .centre_text = "Centric (-1 at origin)",
                                   .generators = "  1",
                                   .x = " 0.000 <= x <=  1.000",
                                   .y = " 0.000 <= y <=  0.250",
                                   .z = " 0.000 <= z <=  1.000"});
    // Two operators fill one row; the next row stays empty.
    expected.insert(expected.end(),
                    {"", " => List of S.O. without inversion and lattice centring translations",
                     Half(" => SYMM(  1): x,y,z") + " => SYMM(  2): -x,y+1/2,-z+1/2", ""});
    EXPECT_EQ(Report("P 21/c", false), expected);
}

// The short list of a record: entries two to a row, the rows trimmed, an empty row after an
// even number of entries.
Lines Short_List(const SpaceGroup_Record& g) {
    // Starts with one empty row, which the first entry fills. An odd entry begins a row, and an
    // even one pads it to 50 columns, adds itself and opens the next row. With 3 operators this
    // gives two rows, with 2 operators one row and an empty one.
    Lines rows(1);
    for (int i = 1; i <= g.Num_Reduced_Ops; ++i) {
        // The number is right-aligned in three columns. Two cases are enough here, because this
        // helper is used for 24 operators and would misalign from 100 on.
        const std::string entry = " => SYMM(" + std::string(i < 10 ? "  " : " ") +
                                  std::to_string(i) + "): " + g.Operator_Texts(i);
        rows.back() = i % 2 == 1 ? entry : Half(rows.back()) + entry;
        if (i % 2 == 0) rows.emplace_back();
    }
    return rows;
}

TEST(Print_SpaceGroup_Info, FdMinus3mInBothOrigins) {
    SpaceGroup_Record g;
    Set_SpaceGroup("F d -3 m:1", g);
    // Multiplicity 192 is 24 reduced operators times 2 for the inversion times 4 lattice points of
    // the F cell.
    Lines expected =
        Header_Lines({.number = "227",
                      .hm = "F d -3 m:1",
                      .hall = "F 4d 2 3 -1d",
                      .setting_type = "Generated from Hall symbol",
                      .system = "Cubic",
                      .laue = "m-3m",
                      .point_group = "m-3m",
                      .lattice = "F",
                      .lattice_symbol = "cF",
                      .reduced = " 24",
                      .multiplicity = "192",
                      .centre_text = "Centric (-1 not at origin)  Gen(-1):-x+1/4,-y+1/4,-z+1/4",
                      .generators = "  3",
                      .x = " 0.000 <= x <=  0.125",
                      .y = " 0.000 <= y <=  0.125",
                      .z = " 0.000 <= z <=  1.000"});
    // The centre is the fixed point of the printed inversion: x = -x+1/4 gives x = 1/8, and
    // likewise for y and z. Reports with the inversion at the origin go on without this line.
    expected.push_back(" =>               Centre at: (1/8,1/8,1/8)");
    expected.insert(expected.end(),
                    {"", " => List of S.O. without inversion and lattice centring translations"});
    const Lines list = Short_List(g);
    // 24 entries fill 12 rows, and the row opened after the last even entry makes 13.
    ASSERT_EQ(list.size(), 13u);
    expected.insert(expected.end(), list.begin(), list.end());
    EXPECT_EQ(Report("F d -3 m:1", false), expected);

    // Origin choice 2, full form: the three face-centring vectors on two rows.
    Set_SpaceGroup("F d -3 m", g);
    // The record g was built from the same symbol as this report, so its operator texts can serve
    // as expected values below.
    const Lines got = Report("F d -3 m", true);
    expected = Header_Lines({.number = "227",
                             .hm = "F d -3 m",
                             .hall = "-F 4vw 2vw 3",
                             .setting_type = "IT (Generated from Hermann-Mauguin symbol)",
                             .system = "Cubic",
                             .laue = "m-3m",
                             .point_group = "m-3m",
                             .lattice = "F",
                             .lattice_symbol = "cF",
                             .reduced = " 24",
                             .multiplicity = "192",
                             .centre_text = "Centric (-1 at origin)",
                             .generators = "  3",
                             .x = "-0.125 <= x <=  0.375",
                             .y = "-0.125 <= y <=  0.000",
                             .z = "-0.250 <= z <=  0.000"});
    // The number of rows is half the number of vectors, rounded down, plus one: 3 vectors give two
    // rows, the second padded with an empty cell. By the same rule 0 vectors give one blank row
    // and 2 vectors give two rows.
    expected.insert(expected.end(),
                    {" => Centring vectors:  3",
                     Half(" => Latt( 1): (1/2,1/2,0)") + Half(" => Latt( 2): (1/2,0,1/2)"),
                     Half(" => Latt( 3): (0,1/2,1/2)") + Half(""), "",
                     " => List of all Symmetry Operators and Symmetry Symbols", ""});
    Expect_Lines(got, 0, expected);
    // One line per operator, the symbol from column 50; then the special positions.
    ASSERT_GE(got.size(), expected.size() + 192 + 4);
    // Operators count from 1 and lines from 0, hence the -1 in the index. Only the operator text
    // and the place of the label are checked for each line; the symbol itself is compared for the
    // first operator alone.
    for (int i = 1; i <= 192; ++i) {
        const std::string& line = got[expected.size() + i - 1];
        // Three digits are possible here, so the padding has three cases: 5 becomes "  5", 50
        // becomes " 50" and 150 stays as it is.
        const std::string number = (i < 10 ? "  " : i < 100 ? " " : "") + std::to_string(i);
        EXPECT_EQ(line.substr(0, 49),
                  Padded(" => SYMM(" + number + "): " + g.Operator_Texts(i), 49));
        EXPECT_EQ(line.substr(49, 8), "Symbol: ");
    }
    EXPECT_EQ(got[expected.size()], Padded(" => SYMM(  1): x,y,z", 49) + "Symbol: 1");
    // This block starts right after the 192 operator lines. The rows of positions that may follow
    // the column titles are not compared.
    Expect_Lines(got, expected.size() + 192,
                 {"", " => Special Wyckoff Positions for F d -3 m", " ",
                  "    Multp     Site        Representative Coordinates (centring translations "
                  "excluded)"});
}

TEST(Print_SpaceGroup_Info, RMinus3cOnHexagonalAndRhombohedralAxes) {
    // On hexagonal axes the R lattice has 3 points per cell, so the multiplicity is 6 x 2 x 3 =
    // 36.
    Lines got = Report("R -3 c", true);
    Lines expected = Header_Lines({.number = "167",
                                   .hm = "R -3 c",
                                   .hall = "-R 3 2\"c",
                                   .setting_type = "IT (Generated from Hermann-Mauguin symbol)",
                                   .system = "Trigonal",
                                   .laue = "-3m1",
                                   .point_group = "-3m",
                                   .lattice = "R",
                                   .lattice_symbol = "hR",
                                   .reduced = "  6",
                                   .multiplicity = " 36",
                                   .centre_text = "Centric (-1 at origin)",
                                   .generators = "  2",
                                   .x = " 0.000 <= x <=  0.667",
                                   .y = " 0.000 <= y <=  0.667",
                                   .z = " 0.000 <= z <=  0.083"});
    // Two vectors fill the first row, a row of blanks follows.
    expected.insert(expected.end(),
                    {" => Centring vectors:  2",
                     Half(" => Latt( 1): (2/3,1/3,1/3)") + Half(" => Latt( 2): (1/3,2/3,2/3)"),
                     Blank_Row, "", " => List of all Symmetry Operators and Symmetry Symbols", ""});
    Expect_Lines(got, 0, expected);
    // The 36 operator lines are skipped, and finding this title right after them shows that their
    // number agrees with the multiplicity.
    Expect_Lines(got, expected.size() + 36, {"", " => Special Wyckoff Positions for R -3 c"});

    // The same group on rhombohedral axes has a primitive cell: no centring vectors, and a
    // multiplicity of 6 x 2 = 12. The axis letter is given as "R" and printed as "r".
    got = Report("R -3 c:R", true);
    expected = Header_Lines({.number = "167",
                             .hm = "R -3 c:r",
                             .hall = "-P 3* 2n",
                             .setting_type = "Generated from Hall symbol",
                             .system = "Trigonal",
                             .laue = "-3m R",
                             .point_group = "-3m",
                             .lattice = "P",
                             .lattice_symbol = "hP",
                             .reduced = "  6",
                             .multiplicity = " 12",
                             .centre_text = "Centric (-1 at origin)",
                             .generators = "  2",
                             .x = " 0.250 <= x <=  1.250",
                             .y = " 0.250 <= y <=  1.250",
                             .z = " 0.250 <= z <=  0.750"});
    expected.insert(expected.end(),
                    {" => Centring vectors:  0", Blank_Row, "",
                     " => List of all Symmetry Operators and Symmetry Symbols", ""});
    Expect_Lines(got, 0, expected);
}

TEST(Print_SpaceGroup_Info, P63mmcFullForm) {
    // This record is needed only to confirm which operator has number 13; the report below builds
    // its own.
    SpaceGroup_Record g;
    Set_SpaceGroup("P 63/m m c", g);
    const Lines got = Report("P 63/m m c", true);
    Lines expected = Header_Lines({.number = "194",
                                   .hm = "P 63/m m c",
                                   .hall = "-P 6c 2c",
                                   .setting_type = "IT (Generated from Hermann-Mauguin symbol)",
                                   .system = "Hexagonal",
                                   .laue = "6/mmm",
                                   .point_group = "6/mmm",
                                   .lattice = "P",
                                   .lattice_symbol = "hP",
                                   .reduced = " 12",
                                   .multiplicity = " 24",
                                   .centre_text = "Centric (-1 at origin)",
                                   .generators = "  2",
                                   .x = " 0.000 <= x <=  0.667",
                                   .y = " 0.000 <= y <=  0.667",
                                   .z = " 0.000 <= z <=  0.250"});
    expected.insert(expected.end(),
                    {" => Centring vectors:  0", Blank_Row, "",
                     " => List of all Symmetry Operators and Symmetry Symbols", ""});
    Expect_Lines(got, 0, expected);
    // The inversion at the origin is operator 13, after the twelve reduced ones.
    EXPECT_EQ(g.Operator_Texts(13), "-x,-y,-z");
    // Operator 13 is at offset 12. Its symbol includes the location of the inversion point after
    // the -1.
    EXPECT_EQ(got[expected.size() + 12],
              Padded(" => SYMM( 13): -x,-y,-z", 49) + "Symbol: -1 0,0,0");
    // The offset 24 is the general multiplicity, 12 reduced operators times 2 for the inversion.
    Expect_Lines(got, expected.size() + 24,
                 {"", " => Special Wyckoff Positions for P 63/m m c", " ",
                  "    Multp     Site        Representative Coordinates (centring translations "
                  "excluded)"});
}

TEST(Print_SpaceGroup_Info, CentreOffTheOriginAndNonConventionalCentring) {
    SpaceGroup_Record g;
    // The list holds the identity, two pure translations by thirds along x and one inversion. The
    // translations become centring vectors, and the inversion has its fixed point where x =
    // -x+1/2, at x = 1/4.
    const Array<std::string, 1> ops{"x,y,z", "x+1/3,y,z", "x+2/3,y,z", "-x+1/2,-y,-z"};
    // The symbol is blank, so the group comes from the four operators, and the report then shows
    // "Fixed" as its setting choice.
    Set_SpaceGroup(" ", g, &ops, 4, "FIX");
    ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text;
    const Lines got = Written([&] { Print_SpaceGroup_Info(g, Unit); });
    ASSERT_GE(got.size(), 29u);
    // Eight lines with indexes 0 to 7 come before the optional ones. With no generalised Hall
    // symbol, the setting choice is at index 8 and the lines after it are one further down than in
    // a header without a setting.
    EXPECT_EQ(got[8], " =>    Table Setting Choice: Fixed");
    EXPECT_EQ(got[17],
              " =>          Centrosymmetry: Centric (-1 not at origin)  Gen(-1):-x+1/2,-y,-z");
    EXPECT_EQ(got[22], " =>               Centre at: (1/4,0,0)");
    // A Z lattice lists its vectors in the short form too, counting the origin.
    EXPECT_EQ(got[23], " => Non-conventional Centring vectors:  3");
    EXPECT_EQ(got[24], Half(" => Latt( 1): (1/3,0,0)") + Half(" => Latt( 2): (2/3,0,0)"));
    // Two vectors fill the row before, and a blank padded row still follows, as in the
    // conventional centring list.
    EXPECT_EQ(got[25], Blank_Row);
}

TEST(Print_SpaceGroup_Info, ShortListStopsAtTheLastRow) {
    SpaceGroup_Record g;
    // The record is filled by hand with just the count and the texts, because the test is about
    // the row limit and not about a real group. 384 entries would need 192 full rows.
    g.Num_Reduced_Ops = 384;
    g.Operator_Texts.resize(384);
    for (int i = 1; i <= 384; ++i) g.Operator_Texts(i) = "x,y,z";
    const Lines got = Written([&] { Print_SpaceGroup_Info(g, Unit); });
    // Checked before the last two lines are indexed.
    ASSERT_GE(got.size(), 192u);
    // 191 rows of two entries; the message goes to row 192.
    EXPECT_EQ(got.back(), "   <= Maximum number of lines exhausted!");
    // The last operators printed are 381 and 382, since 191 x 2 = 382; entries 383 and 384 are
    // dropped in favour of the message.
    EXPECT_EQ(got[got.size() - 2], Half(" => SYMM(381): x,y,z") + " => SYMM(382): x,y,z");
}

TEST(Print_Ref_Operator_Line, IdentityAndInversionOnCubicAxes) {
    // The flag decides which reference list names the rotation, so it has to be set before the
    // call.
    Last_Group_Hexagonal = false;
    const IMat3 identity = IMat3::identity();
    // The last argument asks for the second line, with the moment form and the phase. With false,
    // as in the next call, one line is written and the phase does not appear.
    Lines got = Written([&] { Print_Ref_Operator_Line(Unit, 1, identity, Vec3{}, 0.5f, true); });
    EXPECT_FALSE(Symmetry_Error);
    ASSERT_EQ(got.size(), 2u);
    // The leading number is simply the one passed in, while the h tag is found from the matrix.
    // The two agree here by choice of input; in the hexagonal test below, number 2 prints with tag
    // h3.
    EXPECT_EQ(got[0], "   1 ::   1 ::  h1 :: x,y,z :: { x, y, z|  0   0   0 }");
    EXPECT_EQ(got[1], "      ( 1): ( Mx, My, Mz) MPhas:       0.5000");

    // A default matrix is zero, so setting the diagonal is enough to get the inversion.
    IMat3 minus;
    for (int i = 1; i <= 3; ++i) minus(i, i) = -1;
    got = Written([&] { Print_Ref_Operator_Line(Unit, 25, minus, Vec3{{0.5f, 0, 0}}, 0, false); });
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], "  25 ::  -1 :: h25 :: -x+1/2,-y,-z :: {-x,-y,-z| 1/2  0   0 }");
}

TEST(Print_Ref_Operator_Line, HexagonalAxesAndRotationsOutsideTheLists) {
    Last_Group_Hexagonal = true;
    IMat3 three;  // -y, x-y, z
    three(1, 2) = -1;
    three(2, 1) = 1;
    three(2, 2) = -1;
    three(3, 3) = 1;
    Lines got = Written([&] {
        // The third along z is passed as a float and must come back as the fraction 1/3 in both
        // the operator text and the bracketed form.
        Print_Ref_Operator_Line(Unit, 2, three, Vec3{{0, 0, 1.0f / 3}}, -1, true);
    });
    EXPECT_FALSE(Symmetry_Error);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0],
              "   2 ::  3+ ( 0, 0, z) ::  h3 :: -y,x-y,z+1/3 :: {  -y, x-y, z|  0   0  1/3}");
    EXPECT_EQ(got[1], "      ( 2): (   -My, Mx-My, Mz) MPhas:      -1.0000");

    // A cubic three-fold is no rotation of 6/mmm.
    IMat3 cubic;
    // These three ones give z,x,y, the three-fold rotation about the cube diagonal.
    cubic(1, 3) = cubic(2, 1) = cubic(3, 2) = 1;
    got = Written([&] { Print_Ref_Operator_Line(Unit, 3, cubic, Vec3{}, 0, false); });
    EXPECT_TRUE(Symmetry_Error);
    EXPECT_EQ(Symmetry_Error_Text,
              " Try to re-write your S.O. using a rotational part identical "
              "to a S.O. of the space group P 6/m m m");
    // The rotation is looked up before anything is written, so a failure leaves no partial line on
    // the unit.
    EXPECT_TRUE(got.empty());
    // The flag is shared by the whole process, so it goes back to false for tests that run later.
    Last_Group_Hexagonal = false;
}

}  // namespace
}  // namespace quarnel
