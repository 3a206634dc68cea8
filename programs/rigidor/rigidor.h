// rigidor: turns the molecules of a QKF keyword file, each placed by the xyz_frame line that
// follows its block, into rigid-body blocks (spherical, Cartesian and Z-matrix internal
// coordinates) of the engine's control file, written with their listings into a .tpcr
// fragment. The input is read on unit 21, the fragment written on unit 22.
#pragma once

#include <string>
#include <vector>

#include "crystal/cell_core.h"
#include "frontend/program_options.h"
#include "molecules/molecule_blocks.h"
#include "molecules/molecule_records.h"
#include "numerics/array.h"

namespace rigidor {

constexpr int Max_Molecules = 10;
constexpr int Input_Unit = 21;
constexpr int Output_Unit = 22;

// The converter state of one run.
struct Converter_State {
    std::string Input_File_Name;
    std::string Output_File_Name;
    bool Input_Error = false;
    int Molecule_Count = 0;
    quarnel::Vec<quarnel::Molecule_Record, Max_Molecules> Molecules;
    // Where each molecule's block stands (its keyword, position and atom lines, and the last
    // line it took), for messages.
    quarnel::Vec<quarnel::Molecule_Block_Lines, Max_Molecules> Block_Lines;
    quarnel::Vec<int, Max_Molecules> Block_End{};
    quarnel::Vec<bool, Max_Molecules> XYZ_Frame_Given{};
    quarnel::Vec<quarnel::Vec3, Max_Molecules> XYZ_Frame_P1, XYZ_Frame_P2, XYZ_Frame_P3;
    // Where each xyz_frame line stands (line number, text), for messages.
    quarnel::Vec<int, Max_Molecules> XYZ_Frame_Line{};
    std::vector<std::string> XYZ_Frame_Text = std::vector<std::string>(Max_Molecules + 1);
    bool Cell_Given = false;
    int Cell_Line = 0;  // the line of the cell taken, for messages
    quarnel::Cell_Type Crystal_Cell;
    quarnel::Molecule_Record Mol_Fractional, Mol_Spherical, Mol_Cartesian, Mol_Zmatrix;
};

inline Converter_State State;

inline constexpr quarnel::frontend::Program_Description Program{
    "rigidor", "(QMT -- VPD version: December 2004)",
    "Usage: rigidor [INPUT [OUTPUT]]\n"
    "       rigidor --help | --version\n"
    "\n"
    "Turns the molecules of the QKF keyword file INPUT (INPUT.qkf, or INPUT as given), each\n"
    "placed by the xyz_frame line after its MOLE or MOLEX block, into rigid-body blocks of the\n"
    "refinement engine's control file, using the file's cell. Without arguments both names are\n"
    "asked for.\n"
    "\n"
    "Writes:\n"
    "  OUTPUT.tpcr   the blocks with their listings, to be pasted into a control file\n"
    "                (INPUT's name with .tpcr when OUTPUT is not given)\n"
    "\n"
    "The exit status is 0 after a complete run and 1 when the run stopped (no molecule, no\n"
    "cell, a file that cannot be read) or the output could not be written.\n"};

// The whole run; returns 0 after a complete run, 1 when it stopped after its message.
int Main_Mol_To_Rigid_Body(const std::vector<std::string>& args);

// The names from the command line or the prompts: the input given by its full name or its stem
// (.qkf), the output named .tpcr.
void Read_File_Names(const std::vector<std::string>& args);
// Molecules with their frames, then the cell, and the frames checked in the cell. False, after
// the message, when the file cannot be opened or a line of it cannot be used (a molecule block
// after the first, more than ten molecules, an xyz_frame or cell line, a frame whose points
// coincide or lie on one line).
bool Read_Input_File();
// The fragment, once the input is read. False, after the message, when it cannot be made.
bool Open_Output_File();
void Close_Files();

// False when a molecule could not be placed or converted (its error lines are written).
bool Convert_Molecule_To_Rigid();
// Where molecule i and what placed it stand in the input: " (molecule i of FILE: its block
// from line H to line L, its xyz_frame at line F, the cell at line C)", for the message of a
// conversion that failed or gave a number that is not finite.
std::string Molecule_Place(int i);
// Up to three blocks of the molecule held in the working records; Failed_Conversion names the
// kind whose conversion failed (0 none, 1 fractional, 2 spherical, 3 Cartesian, 4 Z-matrix).
void Write_Rigid_Body_Block(int Failed_Conversion);

}  // namespace rigidor
