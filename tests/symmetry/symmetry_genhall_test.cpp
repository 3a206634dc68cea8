#include "symmetry/symmetry_genhall.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "symmetry/symmetry_record.h"
#include "symmetry/symmetry_texts.h"
#include "tables/spacegroup_tables.h"

namespace quarnel {
namespace {

std::string Gen_Hall(const std::vector<std::string>& texts) {
    std::string symbol = "old";
    Build_Gen_Hall_Symbol(texts, static_cast<int>(texts.size()), symbol);
    return symbol;
}

TEST(GenHallSymbol, LatticeGeneratorsAndCentre) {
    EXPECT_EQ(Gen_Hall({"-P", "-y,x,z", "x,-y,-z"}), "-P 4 2");
    // The identity counts as a (null) pure translation; the centre off the origin goes last.
    EXPECT_EQ(Gen_Hall({"x,y,z", "-x,-y,z+1/2", "-x+1/2,-y+1/2,-z+1/2"}),
              "P 2(0,0,1/2) -1(1/4,1/4,1/4)");
    EXPECT_EQ(Gen_Hall({"x+1/2,y+1/2,z", "-x,y,-z", "-x,-y,-z"}), "-C 2");
    EXPECT_EQ(Gen_Hall({"-I", "-x,-y,-z", "-x,-y,z"}), "-I 2");
    EXPECT_EQ(Gen_Hall({"x+1/2,y+1/2,z+1/2", "-x,-y,z"}), "I 2");
    // P 21/c: the twofold screw along b and the centre at the origin (Hall: -P 2ybc).
    EXPECT_EQ(Gen_Hall({"-x,y+1/2,-z+1/2", "-x,-y,-z"}), "-P 2(0,1/2,0)");
    // P 61: the sixfold screw keeps its sense out of the symbol.
    EXPECT_EQ(Gen_Hall({"x-y,x,z+1/6"}), "P 6(0,0,1/6)");
    EXPECT_EQ(Gen_Hall({"P", "y,-x,z+3/4", "x+1/2,y+1/2,-z", "-x,-y,-z"}),
              "-P 4-(0,0,3/4) n(1/2,1/2,0)");
    EXPECT_EQ(Gen_Hall({"R", "-y,x-y,z", "y,-x+y,-z"}), "R 3 -3");
    EXPECT_EQ(Gen_Hall({"F", "x+1/4,y+1/4,-z"}), "F d(1/4,1/4,0)");
    EXPECT_EQ(Gen_Hall({"x+1/2,y,z"}), "Z");  // a pure translation that names no lattice
    EXPECT_EQ(Gen_Hall({}), "P");
}

// For the generators of every tabulated group the lattice found is that of the group's
// Hermann-Mauguin symbol, and each generator gives one element symbol.
TEST(GenHallSymbol, TabulatedGenerators) {
    for (int n = 1; n <= 230; ++n) {
        std::string list;
        Lookup_IT_Generators(std::to_string(n), list);
        std::vector<std::string> texts;
        for (std::size_t start = 0; start < list.size();) {
            const std::size_t end = std::min(list.find(';', start), list.size());
            texts.push_back(list.substr(start, end - start));
            start = end + 1;
        }
        const std::string symbol = Gen_Hall(texts);
        EXPECT_FALSE(Symmetry_Error) << n;
        const char letter = symbol[0] == '-' ? symbol[1] : symbol[0];
        EXPECT_EQ(letter, IT_Generator_Table(n)[0]) << n << " " << symbol;
        // One word for the lattice, one per generator that is neither a pure translation nor
        // the inversion at the origin.
        std::size_t expected = 1, words = 1;
        for (const std::string& t : texts) {
            IMat3 r;
            Vec3 v;
            Parse_Operator_Text(t, 1, r, &v);
            const bool origin = v(1) == 0 && v(2) == 0 && v(3) == 0;
            IMat3 minus = IMat3::identity();
            for (int& x : minus.m) x = -x;
            if (r != IMat3::identity() && !(r == minus && origin)) ++expected;
        }
        for (char c : symbol) words += c == ' ';
        EXPECT_EQ(words, expected) << n << " " << symbol;
    }
}

// A generator written with its translation beyond the cell (as files write 9999/2+y or
// y-1/2) names the element of the same operator reduced to the cell: the vector of the symbol
// lies within the cell and is written whole, where 4999.5 was cut to "4999." and 23170.5 filled
// its field with asterisks.
TEST(GenHallSymbol, TranslationsBeyondTheCellAreReducedToIt) {
    const struct {
        std::vector<std::string> written, reduced;
    } cases[] = {
        {{"-x,46341/2+y,-z"}, {"-x,1/2+y,-z"}},
        {{"-x,9999/2+y,-z"}, {"-x,1/2+y,-z"}},
        {{"-x,-46341/2+y,-z"}, {"-x,1/2+y,-z"}},
        {{"-x,y-1/2,-z"}, {"-x,y+1/2,-z"}},
        {{"1/2-x,-y,9999/2+z"}, {"1/2-x,-y,1/2+z"}},
        {{"x-y,x,z-1/6"}, {"x-y,x,z+5/6"}},
        {{"-x,-y,9999/2-z"}, {"-x,-y,1/2-z"}},
        {{"-x,-y,-9999/2-z"}, {"-x,-y,1/2-z"}},
        {{"x+7/2,y+1/2,z", "-x,y,-z+3"}, {"x+1/2,y+1/2,z", "-x,y,-z"}},
    };
    for (const auto& c : cases) {
        const std::string symbol = Gen_Hall(c.written);
        EXPECT_EQ(symbol, Gen_Hall(c.reduced)) << c.written[0];
        EXPECT_EQ(symbol.find_first_of("*."), std::string::npos) << symbol;
    }
    EXPECT_EQ(Gen_Hall({"-x,9999/2+y,-z"}), "P 2(0,1/2,0)");
    EXPECT_EQ(Gen_Hall({"-x,-y,9999/2-z"}), "P -1(0,0,1/4)");
}

TEST(GenHallSymbol, CapitalLettersInTheFirstTextNameTheLattice) {
    // X,Y,Z holds the letter Z: it is taken as the lattice symbol, not as an operator.
    EXPECT_EQ(Gen_Hall({"X,Y,Z", "-x,-y,z"}), "Z 2");
}

TEST(GenHallSymbol, UnreadableOperatorIsReported) {
    EXPECT_EQ(Gen_Hall({"-P", "-x,-y,z", "x,y;z"}), "");
    EXPECT_TRUE(Symmetry_Error);
    EXPECT_EQ(Symmetry_Error_Text, " Invalid character... ; in operator string");
    EXPECT_EQ(Gen_Hall({"x,y"}), "");
    EXPECT_EQ(Symmetry_Error_Text, " Blank operator field");
    // A count beyond the list reads only what is there.
    std::vector<std::string> texts{"-C", "-x,y,-z"};
    std::string symbol;
    Build_Gen_Hall_Symbol(texts, 5, symbol);
    EXPECT_FALSE(Symmetry_Error);
    EXPECT_EQ(symbol, "-C 2");
}

TEST(GenHallSymbol, CutAtItsLength) {
    std::vector<std::string> texts{"P"};
    for (int k = 0; k < 12; ++k) texts.push_back("-x+1/2,-y,z+1/2");
    // The 90th character is the blank before the ninth element symbol.
    std::string eight = "P";
    for (int k = 0; k < 8; ++k) eight += " 2(0,0,1/2)";
    EXPECT_EQ(Gen_Hall(texts), eight);
    texts[0] = "-P";
    EXPECT_EQ(Gen_Hall(texts), "-" + eight);  // exactly 90 characters
}

}  // namespace
}  // namespace quarnel
