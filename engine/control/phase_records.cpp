/*
 * Every record reader here returns at once with the shared error code set to 100 and a one-line
 * message, taking no line from the control file and changing no table. The functions return void,
 * so that code is the caller's only sign of failure and has to be tested after each call.
 */
#include "engine/control/phase_records.h"

#include "numerics/findfmt.h"

namespace engine {

namespace {
// Until the readers are written, every call fails with a message naming the reader.
void Not_Yet_Built(std::string_view reader) {
    quarnel::FindFMT_Error_Code = 100;
    quarnel::FindFMT_Messages.nlines = 1;
    quarnel::FindFMT_Messages.lines(1) = " " + std::string(reader) + ": reader not yet built";
}
}  // namespace

void Read_Atom_Records(int, int) {
    Not_Yet_Built("Read_Atom_Records");
}
void Read_Nuclear_Atom_Records(int, int, int) {
    Not_Yet_Built("Read_Nuclear_Atom_Records");
}
void Read_Magnetic_Atom_Records(int, int, int) {
    Not_Yet_Built("Read_Magnetic_Atom_Records");
}
void Read_Mixed_Atom_Records(int, int, int) {
    Not_Yet_Built("Read_Mixed_Atom_Records");
}
void Read_Multi_Vector_Atom_Records(int, int, int) {
    Not_Yet_Built("Read_Multi_Vector_Atom_Records");
}
void Read_Rigid_Body_Atom_Records(int, int, int) {
    Not_Yet_Built("Read_Rigid_Body_Atom_Records");
}
void Read_Symmetry_Mode_Records(int) {
    Not_Yet_Built("Read_Symmetry_Mode_Records");
}
void Read_Profile_Records(int) {
    Not_Yet_Built("Read_Profile_Records");
}
void Read_Special_Reflections(int, int) {
    Not_Yet_Built("Read_Special_Reflections");
}
void Read_Soft_Constraints(int) {
    Not_Yet_Built("Read_Soft_Constraints");
}
void Read_Spr_File(std::string_view) {
    Not_Yet_Built("Read_Spr_File");
}

}  // namespace engine
