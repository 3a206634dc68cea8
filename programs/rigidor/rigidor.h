// rigidor: turns the molecules of a QKF keyword file, each placed by the xyz_frame line that
// follows its block, into rigid-body blocks (spherical, Cartesian and Z-matrix internal
// coordinates) of the engine's control file, written with their listings into a .tpcr
// fragment. The input is read on unit 21, the fragment written on unit 22.
#pragma once

#include <string>
#include <vector>

#include "crystal/cell_core.h"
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
    quarnel::Vec<bool, Max_Molecules> XYZ_Frame_Given{};
    quarnel::Vec<quarnel::Vec3, Max_Molecules> XYZ_Frame_P1, XYZ_Frame_P2, XYZ_Frame_P3;
    bool Cell_Given = false;
    quarnel::Cell_Type Crystal_Cell;
    quarnel::Molecule_Record Mol_Fractional, Mol_Spherical, Mol_Cartesian, Mol_Zmatrix;
};

inline Converter_State State;

// The whole run; returns the exit status (0 also for a run that stops after its message).
int Main_Mol_To_Rigid_Body(const std::vector<std::string>& args);

// The names from the command line or the prompts, completed with .qkf and .tpcr.
void Read_File_Names(const std::vector<std::string>& args);
// Molecules with their frames, then the cell. False when a file cannot be opened.
bool Read_Input_File();
void Close_Files();

void Convert_Molecule_To_Rigid();
// Up to three blocks of the molecule held in the working records; Failed_Conversion names the
// kind whose conversion failed (0 none, 1 fractional, 2 spherical, 3 Cartesian, 4 Z-matrix).
void Write_Rigid_Body_Block(int Failed_Conversion);

}  // namespace rigidor
