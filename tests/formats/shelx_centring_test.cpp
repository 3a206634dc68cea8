// The SHELX writer on lattices that no LATT code names: every centring translation written as a
// SYMM line of its own, so that the file reads back to the whole group (a lost translation
// halves or thirds the group without a word).

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "formats/formats_loader.h"
#include "formats/formats_shelx_write.h"
#include "support/scratch_files.h"
#include "support/shifted_origin.h"
#include "symmetry/symmetry_construct.h"

using namespace quarnel;

namespace {

std::vector<std::string> Lines_Of_File(const std::string& name) {
    std::vector<std::string> lines;
    std::ifstream in(name);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

struct Centring_Case {
    const char* what;
    std::vector<std::string> operators;  // the group's point operators, without translations
    std::vector<std::string> centrings;  // its centring translations but the origin's
    // The SYMM lines: the point operators but the identity (without the inversion's images
    // where LATT gives the centre), and one per translation.
    long symm_lines;
};

TEST(SHELX_Writer, Every_Centring_Translation_Of_A_Lattice_Without_A_Code) {
    const Centring_Case cases[] = {
        {"one translation, half of a", {"x,y,z", "-x,-y,-z"}, {"x+1/2,y,z"}, 1},
        {"two, the thirds of a hexagonal cell's base",
         {"x,y,z", "-x,-y,-z"},
         {"x+1/3,y+2/3,z", "x+2/3,y+1/3,z"},
         2},
        {"three, the quarters of the body diagonal, with the threefold axis along it",
         {"x,y,z", "z,x,y", "y,z,x"},
         {"x+1/4,y+1/4,z+1/4", "x+1/2,y+1/2,z+1/2", "x+3/4,y+3/4,z+3/4"},
         5},
    };
    Cell_Type cell;
    Setup_Cell_Metrics(Vec3{{6.0f, 7.0f, 8.0f}}, Vec3{{90.0f, 100.0f, 90.0f}}, cell);
    Atom_List_Record atoms;
    for (const Centring_Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The whole group, each point operator with each lattice translation: formed here.
        std::vector<std::string> generators = c.operators;
        generators.insert(generators.end(), c.centrings.begin(), c.centrings.end());
        std::vector<origin_test::Exact_Op> whole;
        const auto points = origin_test::Read_Ops(c.operators);
        std::vector<origin_test::Exact_Op> translations = {origin_test::Exact_Op{}};
        for (const auto& t : origin_test::Read_Ops(c.centrings)) translations.push_back(t);
        for (const auto& p : points)
            for (const auto& t : translations) {
                origin_test::Exact_Op op = p;
                for (std::size_t i = 0; i < 3; ++i)
                    op.t[i] = origin_test::Into_Cell(p.t[i] + t.t[i]);
                whole.push_back(op);
            }

        Array<std::string, 1> texts(static_cast<int>(generators.size()));
        for (int k = 1; k <= texts.size(); ++k)
            texts(k) = generators[static_cast<std::size_t>(k - 1)];
        SpaceGroup_Record group;
        Clear_Symmetry_Error();
        Set_SpaceGroup(" ", group, &texts, texts.size(), "GEN");
        ASSERT_FALSE(Symmetry_Error) << Symmetry_Error_Text;
        ASSERT_EQ(group.Lattice_Type, "Z");
        ASSERT_TRUE(origin_test::Same_Set(whole, group));

        const std::string file = test_support::Scratch_Path("shelx_centring.ins").string();
        Clear_Format_Error();
        Write_SHELX_Instructions(file, 5, "t", 0.71073f, 2, cell, group, atoms);
        ASSERT_FALSE(Format_Error) << Format_Error_Text;
        const std::vector<std::string> lines = Lines_Of_File(file);
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& l) { return l.starts_with("SYMM "); }),
                  c.symm_lines);

        SpaceGroup_Record back;
        Cell_Type back_cell;
        Atom_List_Record back_atoms;
        Load_Crystal_Structure(file, back_cell, back, back_atoms, "SHX");
        ASSERT_FALSE(Format_Error) << Format_Error_Text;
        EXPECT_EQ(back.Multiplicity, static_cast<int>(whole.size()));
        EXPECT_TRUE(origin_test::Same_Set(whole, back));
        std::filesystem::remove(file);
    }
}

}  // namespace
