// densmap run from its folder of the build with an empty PATH: its Fourier program is the
// build's densica, found as the suite finds its programs, and the map it writes is loaded.
#include <cstdlib>

#include "programs/densmap/densmap_test_support.h"

namespace {

using namespace densmap_test;

TEST_F(Densmap_Test, TheBuildsDensicaMakesTheMapWithNothingOnThePath) {
    fs::copy_file(std::string(FIXTURE_DIR) + "/nacl.fou", "nacl.fou");
    auto& in = densmap::Input;
    in.Input_Title = "NaCl from the build folder";
    densmap::Map.cell.Lengths = quarnel::Vec3{{5.64f, 5.64f, 5.64f}};
    densmap::Map.cell.Angles = quarnel::Vec3{{90.0f, 90.0f, 90.0f}};
    in.Spgr_Symbol = "F M -3 M";
    in.Input_Atoms = Atom_List({"Na1", "Cl1"});
    in.Input_Atoms.Atoms(2).Position = quarnel::Vec3{{0.5f, 0.5f, 0.5f}};
    in.Map_Kind = 1;
    in.Grid_Points = {24, 24, 24};
    in.Column_Positions = {1, 2, 3, 4, 0, 0, 5, 0, 0};
    densmap::Program.Reflection_File = "nacl.fou";
    {
        std::ofstream out("nacl.inp");
        for (const auto& l : densmap::Fourier_Input_Lines()) out << l << '\n';
    }
    auto& p = densmap::Program;
    p.Input_File = "nacl.inp";
    p.Map_Source = 0;
    const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", "", 1);
    winkit::Set_Menu_Enabled(densmap::Menu_Calculations, true);
    winkit::Set_Menu_Enabled(densmap::Cmd_Fourier_Program, true);
    winkit::Trigger_Menu_Command(densmap::Cmd_Fourier_Program);
    setenv("PATH", old_path.c_str(), 1);
    EXPECT_EQ(densmap::Calculator_Program, "densica");
    for (const auto& b : boxes) ADD_FAILURE() << b.title << ": " << b.text;
    ASSERT_FALSE(p.Error_Flag);
    EXPECT_TRUE(p.Map_Ready);
    EXPECT_GT(fs::file_size("nacl.bin"), 24u * 24u * 24u * sizeof(float));
    EXPECT_TRUE(fs::exists("nacl.fout"));
}

}  // namespace
