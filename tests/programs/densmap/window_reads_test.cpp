// Every file densmap opens as text, each in one table: the calculator's input (.inp), the text
// map (.map) and the settings file. Tabs read as the blanks they stand for; a directive that the
// calculator refuses for its form (a cell of five numbers, an F000 line with a word among its
// values, a map kind or a limit it does not know, a matrix of two numbers, a line beyond its
// limit) is refused naming the file and the line, where the window once showed the job without
// it; a binary file or one that holds nothing is refused naming the file.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "densmap.h"
#include "frontend/keyword_values.h"
#include "support/console_files.h"
#include "support/window_readers.h"
#include "winkit/winkit.h"

namespace {

namespace wr = window_readers;

std::string F(float v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.7g", static_cast<double>(v));
    return b;
}

// The boxes shown while `read` runs, as what the reader said.
template <class Read>
std::string Said_While(Read&& read) {
    std::string said;
    winkit::Set_Message_Box_Responder([&said](const winkit::Message_Box& b) {
        said += b.text + "\n";
        return 1;
    });
    read();
    winkit::Set_Message_Box_Responder(nullptr);
    return said;
}

std::string Job_Values() {
    const auto& in = densmap::Input;
    const auto& p = densmap::Program;
    const auto& c = densmap::Map.cell;
    std::string v = "title " + in.Input_Title + "\ncell " + F(c.Lengths(1)) + " " +
                    F(c.Lengths(2)) + " " + F(c.Lengths(3)) + " " + F(c.Angles(1)) + " " +
                    F(c.Angles(2)) + " " + F(c.Angles(3)) + "\ngroup " + in.Spgr_Symbol +
                    "\nkind " + std::to_string(in.Map_Kind) + "\ngrid";
    for (int g : in.Grid_Points) v += " " + std::to_string(g);
    v += "\nf000 " + F(in.F000) + " " + F(in.Scale_Factor) + "\nlimits " + F(in.S_Min) + " " +
         F(in.S_Max) + " " + F(in.Sigma_Cut) + "\ncolumns";
    for (int c : in.Column_Positions) v += " " + std::to_string(c);
    v += "\npeaks " + std::to_string(in.Peaks_Number) + "\nlist " + std::to_string(in.List_Option) +
         " " + F(in.Dist_Min) + " " + F(in.Dist_Max) + " " + F(in.Angle_Dist_Max) + "\nmatrix";
    for (const auto& row : in.Transform_Matrix)
        for (float x : row) v += " " + F(x);
    v += "\nfiles " + p.Reflection_File + " | " + p.Atom_File + " | " + p.Binary_Map_File + "\n";
    for (int i = 1; i <= in.Input_Atoms.Atom_Count; ++i) {
        const auto& a = in.Input_Atoms.Atoms(i);
        v += "atom " + a.Label + " " + F(a.Position(1)) + " " + F(a.Position(2)) + " " +
             F(a.Position(3)) + " " + F(a.Occ) + "\n";
    }
    return v;
}

wr::Reading Input_Read(const std::string& file) {
    densmap::Input = {};
    densmap::Map = {};
    densmap::Reset_Program_State();
    densmap::Program.Input_File = file;
    wr::Reading r;
    r.said = Said_While(
        [&] { r.read = densmap::Read_Fourier_Input_File(file) && !densmap::Program.Error_Flag; });
    r.values = Job_Values();
    return r;
}

wr::Reading Text_Map_Read(const std::string& file) {
    densmap::Input = {};
    densmap::Map = {};
    densmap::Reset_Program_State();
    densmap::Program.Text_Map_File = file;
    densmap::Program.Binary_Map_File = "job.bin";
    wr::Reading r;
    r.said = Said_While([] { densmap::Convert_Text_Map_To_Binary(); });
    r.read = !densmap::Program.Error_Flag;
    const auto& m = densmap::Map;
    r.values = Job_Values() + "map " + F(m.rho_min) + " " + F(m.rho_max) + " " + F(m.rho_average) +
               " " + F(m.rho_sigma) + "\n";
    return r;
}

const std::string Input =
    "! the calculator's input\n"
    " Title  NaCl job\n"
    " Cell   5.64 5.64 5.64 90 90 90\n"
    " Spgr F m -3 m\n"
    " Atom  Na1 0 0 0\n"
    " Atom  Cl1 0.5 0.5 0.5 0.5\n"
    " Fourier patterson fosq\n"
    " Grid   24 30 6\n"
    " F000   112.5 0.75\n"
    " Reflec Srange 0.05 0.8\n"
    " Reflec Sigma 3.0\n"
    " Tran matr 1 0 0 0 1 0 0 0 1\n"
    " File fou nacl.fou\n"
    " Form h k l ph fo\n"
    " List atom\n"
    " List dist 1.0 3.2 2.8\n"
    " Scan 5\n"
    " End\n";

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

TEST(Densmap_Window_Reads, TheCalculatorsInput) {
    wr::Check_Tabs(Input_Read, "job.inp", Input);
    std::vector<wr::Refused_Case> cases = wr::Not_A_Job(Input);
    const std::vector<std::pair<std::string, std::pair<std::string, int>>> lines = {
        {"a cell of five numbers", {" Cell   5.64 5.64 5.64 90 90", 3}},
        {"a word among the F000 values", {" F000   112.5 abc 0.75", 9}},
        {"three F000 values", {" F000   112.5 0.75 2", 9}},
        {"a map kind the calculator does not know", {" Fourier electron", 7}},
        {"a Patterson of another kind", {" Fourier patterson fo", 7}},
        {"a limit the calculator does not know", {" Reflec Stop 0.5", 10}},
        {"a matrix of two numbers", {" Tran matr 1 0", 12}},
        {"a line beyond the calculator's limit",
         {" Cell   5.64 5.64 5.64 90 90 90" +
              std::string(quarnel::frontend::Keyword_Line_Limit, ' '),
          3}},
    };
    for (const auto& [what, line] : lines) {
        std::vector<std::string> all = console_test::Console_Capture::split_lines(Input);
        all[static_cast<std::size_t>(line.second - 1)] = line.first;
        std::string text;
        for (const std::string& l : all) text += l + "\n";
        cases.push_back({what, text, line.second});
    }
    wr::Check_Refused(Input_Read, "job.inp", cases);
}

const std::string Text_Map =
    "! a map\n"
    "title of the map\n"
    "CELL 5 6 7 90 90 90\n"
    "SPGR P 1\n"
    "ATOM Na Na 0 0 0\n"
    "GRID 1 1 2 0 0 0 0 0 1\n"
    "DENSITY_MAP\n"
    "1.5 2.5\n";

TEST(Densmap_Window_Reads, TheTextMap) {
    wr::Check_Tabs(Text_Map_Read, "job.map", Text_Map);
    std::vector<wr::Refused_Case> cases = wr::Not_A_Job(Text_Map);
    cases.push_back(
        {"a damaged number after a tab", Replaced(Text_Map, "1.5 2.5", "1.5\t2.5x"), 8});
    wr::Check_Refused(Text_Map_Read, "job.map", cases);
}

}  // namespace
