// Every file densmap opens as text, each in one table: the calculator's input (.inp), the text
// map (.map), the settings file and the enlarged structure list (.enl). Tabs read as the blanks
// they stand for; a directive that the calculator refuses for its form (a cell of five numbers,
// an F000 line with a word among its values, a map kind or a limit it does not know, a matrix of
// two numbers, a line beyond its limit) is refused naming the file and the line, where the
// window once showed the job without it; a binary file or one that holds nothing is refused
// naming the file. A no-break space, a form feed and a vertical tab read as blanks too; a NUL
// or a carriage return within a line is refused with the file and the line, the job shown
// before kept; a misspelt directive or key is named with its line, or refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "densica.h"
#include "densmap.h"
#include "densmap_test_support.h"
#include "frontend/keyword_values.h"
#include "numerics/runtime_units.h"
#include "support/console_files.h"
#include "support/window_readers.h"
#include "winkit/winkit.h"

namespace {

namespace wr = window_readers;
namespace fs = std::filesystem;
using console_test::Write_File;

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

// The files opened as the user opens them, from the main window: the job shown before stays
// where one is refused.
class Densmap_Window_Lines : public densmap_test::Densmap_Test {
  protected:
    // The boxes shown while `read` runs; `refused` tells whether one of them is an error's.
    template <class Read>
    std::string Boxes_While(Read&& read, bool* refused = nullptr) {
        const std::size_t before = boxes.size();
        read();
        std::string said;
        for (std::size_t k = before; k < boxes.size(); ++k) {
            said += boxes[k].text + "\n";
            if (refused && boxes[k].title == "Error Message") *refused = true;
        }
        return said;
    }

    wr::Reading Opened(const std::string& file) {
        if (densmap::Plot_Window_Active) densmap::Leave_Map_Plot();
        choices.push_back((fs::current_path() / file).string());
        wr::Reading r;
        r.said = Boxes_While([] { densmap::Open_Fourier_File(); });
        r.read = !densmap::Program.Error_Flag;
        const auto& m = densmap::Map;
        r.values = Job_Values() + "map " + F(m.rho_min) + " " + F(m.rho_max) + "\n";
        return r;
    }

    // The settings file as densmap reads it when it starts: what it reads before a line it
    // cannot read stays, the rest keeps its defaults.
    wr::Reading Settings(const std::string& file) {
        fs::create_directories(dir / ".mlds");
        fs::copy_file(file, dir / ".mlds" / "densmap.set", fs::copy_options::overwrite_existing);
        densmap::Plot = {};
        densmap::Program.Browser_Command.clear();
        wr::Reading r;
        bool refused = false;
        r.said = Boxes_While([] { densmap::Load_Map_Settings(); }, &refused);
        const auto& s = densmap::Plot;
        r.read = !refused;
        r.values = "colours " + std::to_string(s.Background_Colour) + " " +
                   std::to_string(s.Foreground_Colour) + " " + std::to_string(s.Colour_Set) +
                   "\nbrowser " + densmap::Program.Browser_Command + "\n";
        for (const auto& l : s.Level_Style)
            r.values += std::to_string(l.line_type) + " " + std::to_string(l.line_width) + "\n";
        return r;
    }

    // The enlarged list of the job read before it, as the plot window loads it.
    wr::Reading Enlarged(const std::string& file) {
        densmap::Program.Job_Code = file.substr(0, file.rfind('.'));
        densmap::Program.Error_Flag = false;
        wr::Reading r;
        r.said = Boxes_While([] { densmap::Load_Enlarged_List(); });
        r.read = !densmap::Program.Error_Flag;
        const auto& l = densmap::Enlarged;
        r.values = "entries " + std::to_string(l.enl_count) + "\n";
        for (int i = 1; i <= l.enl_count; ++i) {
            const auto& e = l.enl_entries(i);
            r.values += std::to_string(e.atom) + " " + std::to_string(e.neighbour_count);
            for (int k = 0; k < e.neighbour_count; ++k)
                r.values += " " + std::to_string(e.neighbours[k]);
            r.values += " " + F(l.enl_fractional(1, i)) + "\n";
        }
        return r;
    }
};

TEST_F(Densmap_Window_Lines, EveryLineOfEveryFileHoldsTheLineRules) {
    const auto opened = [this](const std::string& file) { return Opened(file); };
    // The title and the free text of a title line are no keywords; the grid's line and the
    // density values' head are.
    const wr::Line_Options input{.keeps_job = true};
    wr::Check_Separators(opened, "job.inp", Input, input);
    wr::Check_Line_Faults(opened, "job.inp", Input, input);
    wr::Check_Misspelt(opened, "job.inp", Input, input);
    wr::Check_Keyword_Ends(opened, "job.inp", Input, input);

    const std::string map = Text_Map;
    const wr::Line_Options text_map{
        .keeps_job = true, .keyword_line = [](int line, const std::string&) { return line > 2; }};
    wr::Check_Separators(opened, "job.map", map, text_map);
    wr::Check_Line_Faults(opened, "job.map", map, text_map);
    wr::Check_Misspelt(opened, "job.map", map, text_map);
    wr::Check_Keyword_Ends(opened, "job.map", map, text_map);

    const auto settings = [this](const std::string& file) { return Settings(file); };
    std::string set = "!---- Background /Foreground ----!\n  4660  255\n!---- Levels ----!\n  1\n";
    for (int i = 1; i <= 20; ++i) set += "    " + std::to_string(i % 4) + "    2\n";
    set += "!---- Browser for Linux version ----!\n  Browser = firefox\n \n";
    wr::Check_Separators(settings, "densmap.set", set);
    wr::Check_Line_Faults(settings, "densmap.set", set);
    wr::Check_Misspelt(settings, "densmap.set", set);
    wr::Check_Keyword_Ends(settings, "densmap.set", set);

    // The list of a job of two atoms in P 1, read after it.
    const std::string job =
        "Title two atoms\nCell 5 6 7 90 90 90\nSpgr P 1\nAtom Na1 0 0 0\n"
        "Atom Cl1 0.5 0.5 0.5\nFourier fobs\nEnd\n";
    Write_File("pair.inp", job);
    ASSERT_TRUE(Opened("pair.inp").read);
    const auto enlarged = [this](const std::string& file) { return Enlarged(file); };
    const std::string enl = "! atom, operator, neighbours\n 1 1 1 2\n 2 1 1 1\n";
    const wr::Line_Options list{.keeps_job = true};
    wr::Check_Separators(enlarged, "pair.enl", enl, list);
    wr::Check_Line_Faults(enlarged, "pair.enl", enl, list);
}

// What both the window and the calculator take from the calculator's input.
std::string Input_Values(const std::string& title, const quarnel::Cell_Type& c,
                         const std::array<int, 3>& grid, float f000, int atoms) {
    std::string v = "title " + std::string(quarnel::Trimmed_Both(title)) + "\ncell";
    for (int k = 1; k <= 3; ++k) v += " " + F(c.Lengths(k));
    for (int k = 1; k <= 3; ++k) v += " " + F(c.Angles(k));
    v += "\ngrid";
    for (int g : grid) v += " " + std::to_string(g);
    return v + "\nf000 " + F(f000) + "\natoms " + std::to_string(atoms) + "\n";
}

// The calculator's reading of its input, as its run reads it.
wr::Reading Densica_Reads(const std::string& file) {
    namespace rt = quarnel::runtime;
    using densica::State;
    densica::Reset_State();
    densica::Derive_File_Names(file, "");
    wr::Reading r;
    rt::Open_Options in;
    in.status = rt::File_Status::Old;
    if (rt::Open_Unit(densica::Input_Unit, file, in) != rt::IO_OK) return r;
    const std::string listing = "densica.listing";
    rt::Open_Unit(densica::Listing_Unit, listing);
    State.Listing_Open = true;
    densica::Read_Fourier_Commands();
    rt::Close_Unit(densica::Input_Unit);
    rt::Close_Unit(densica::Listing_Unit);
    r.read = !State.Stop;
    r.said = State.Reason + "\n" + console_test::Read_File(listing);
    fs::remove(listing);
    r.values = Input_Values(State.Title, State.Cell, State.Grid_Request, State.F000,
                            State.Atoms.Atom_Count);
    return r;
}

// The input saved with a UTF-8 byte-order mark, and its first, middle and last lines each
// padded to 100 000 characters: the window reads each as the calculator does (refused naming
// the file and line where the calculator refuses). The text map and the settings, which the
// calculator does not read, take the mark as no text and the long line as the short one, or
// refuse it naming the file and the line.
TEST_F(Densmap_Window_Lines, A_Byte_Order_Mark_And_A_Long_Line_Read_As_The_Calculator_Reads_Them) {
    const auto opened = [this](const std::string& file) {
        wr::Reading r = Opened(file);
        const auto& in = densmap::Input;
        r.values = Input_Values(in.Input_Title, densmap::Map.cell, in.Grid_Points, in.F000,
                                in.Input_Atoms.Atom_Count);
        return r;
    };
    const wr::Files reflections = {
        {"nacl.fou", console_test::Read_File(fs::path(TEST_DATA_DIR) / "nacl.fou")}};
    wr::Check_Mark_And_Long_Line(
        opened, "job.inp", Input,
        {.console = Densica_Reads, .others = reflections, .keeps_job = true});
    const auto map_opened = [this](const std::string& file) { return Opened(file); };
    wr::Check_Mark_And_Long_Line(map_opened, "job.map", Text_Map, {.keeps_job = true});
    const auto settings = [this](const std::string& file) { return Settings(file); };
    std::string set = "!---- Background /Foreground ----!\n  4660  255\n!---- Levels ----!\n  1\n";
    for (int i = 1; i <= 20; ++i) set += "    " + std::to_string(i % 4) + "    2\n";
    set += "!---- Browser for Linux version ----!\n  Browser = firefox\n \n";
    wr::Check_Mark_And_Long_Line(settings, "densmap.set", set);
}

}  // namespace
