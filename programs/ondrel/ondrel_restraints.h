#pragma once
// The rotation parts offered for the second and third atoms of soft distance and angle
// restraints: 39 combo entries, of which 36 stand for the rotation numbers 1 to 36 (the
// reference rotations of m-3m and 6/mmm) and three are headings or blank.

#include <string>
#include <vector>

namespace ondrel {

const std::vector<std::string>& Rotation_Entries();
// The entry (from 1) that shows |s|; 0 when |s| is 0 or above 36.
int Rotation_Entry_Of(int s);
// The rotation number of an entry; 0 for the blank entry, the headings and no entry.
int Rotation_Of_Entry(int entry);

}  // namespace ondrel
