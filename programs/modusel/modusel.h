// modusel: the search for the propagation vector of a modulated or magnetic structure from the
// observed positions of its satellites. The input file (.sat) gives the cell, the lattice
// centring and the satellite positions; the search rates the 90 special vectors and then a grid
// of trial vectors by how closely the positions |H - k| of the parent points H match the
// observations, and writes the best in the result file (.kup).
//
// The run is a library (modusel_front) that the tests drive in-process; main.cpp passes it the
// command line. The result file is unit 2.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/console_io.h"
#include "frontend/program_options.h"

namespace modusel {

constexpr int Result_Unit = 2;
constexpr int Max_Satellites = 80;
constexpr int Max_Solutions = 6000;
constexpr int Max_Parents = 50000;
constexpr int Max_Parents_Harmonic = 25000;
constexpr int Max_Candidates = 24;
constexpr float Initial_R = 30.0f;
// The grid's points are counted in an int.
constexpr int Max_Grid_Points = 2147483647;

struct Satellite_Search_Input {
    std::string Title = " ";  // 132
    int Lattice_Type = 1;
    int Harmonic = 0;
    int NSOL = 10;
    bool CW = true;
    bool TOF = false;
    float Lambda = 1.0f;
    float Dtt1 = 0.0f;
    float Tolerance = 0.3f;
    std::array<float, 6> Cell{};
    bool Cell_Given = false;
    bool List_Given = false;
    bool Long_Output = false;
    bool Short_Output = true;
    bool Commensurate = false;
    std::array<float, 6> K_Range = {0, 1, 0, 1, 0, 1};
    std::array<int, 3> K_Div = {200, 200, 200};
    int N = 0;
    std::vector<float> Value, S, X, Error;  // observation i is entry i - 1
    float Rexp = 0.0f;
    float Threshold = 0.0f;  // 2 Rexp
    // The lines (from 1) of the file that gave the cell and each observation, for the messages
    // of a search that the values cannot be searched with.
    std::size_t Cell_Line = 0;
    std::vector<std::size_t> Value_Lines;
    std::size_t Mode_Line = 0;  // the CWTOL or TOFTOL line the list was converted with
    // The warnings of the lines the reader took nothing from (a misspelt keyword), said on the
    // console as they are read and at the head of the result file.
    std::vector<std::string> Unread_Lines;
};

struct Solution_Entry {
    std::array<float, 3> K{};
    float R = Initial_R;
};

struct Best_Solution_Record {
    std::vector<int> Counts;                                  // per observation
    std::vector<std::array<int, Max_Candidates>> Candidates;  // 1-based positions
    std::vector<float> Positions;
};

struct Search_State {
    std::vector<std::array<int, 3>> Parents;  // Parent_Reflection_List
    std::vector<float> Positions;
    std::vector<int> Counts;
    std::vector<std::array<int, Max_Candidates>> Candidates;
    std::vector<Solution_Entry> Solution_List;
    float Best_R = Initial_R;
    Best_Solution_Record Best;
    int Special_Row = 0;
    float Special_R = 0.0f;
    int Rated = 0, Accepted = 0, Visited = 0, Short_Counter = 0;
    std::array<float, 6> G{};  // g11 g22 g33 g12 g13 g23
};

inline Satellite_Search_Input Input;
inline Search_State Search;
inline std::string Input_File_Name, Result_File_Name;

inline constexpr quarnel::frontend::Program_Description Program{
    "modusel", "",
    "Usage: modusel [INPUT]\n"
    "       modusel --help | --version\n"
    "\n"
    "Searches the propagation vector of a modulated or magnetic structure from the observed\n"
    "positions of its satellites. INPUT is the satellite file, by its full name or its stem\n"
    "(INPUT.sat); without an argument the input and result files are asked for.\n"
    "\n"
    "Reads:  INPUT.sat   the cell, the lattice centring and the satellite positions\n"
    "Writes: INPUT.kup   the best propagation vectors with their agreement\n"
    "\n"
    "The exit status is 0 after a complete run and 1 when the input could not be used or the\n"
    "result file could not be written.\n"};

// modusel [code or file]: the whole run; 0 after a complete search, 1 after an input error
// (no result file is made then) or a result file that cannot be opened.
int Main_Propagation_Vector_Search(const std::vector<std::string>& args);

// Reads the input file and writes the head of the result file; false on an error, whose
// message is on the console.
bool Read_Satellite_File();
// The search and its report; false when it cannot be made (more parents than the positions can
// hold), the reason then written on the console.
bool Search_K_Vector();
bool Match_Satellites(int m);
float Calc_Satellite_R();
void Insert_Solution(const std::array<float, 3>& k, float r, bool grid);

// The 90 special vectors.
extern const std::array<std::array<float, 3>, 90> Special_K_Table;

// Both the console and the result file.
void Both(std::string_view line);
void File(std::string_view line);
using quarnel::frontend::Console_Line;

}  // namespace modusel
