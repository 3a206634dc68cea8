// Stacking-fault core: set-up of the working data before any intensity (banner, scattering
// data of the layers' atom types, atom-overlap report, pair factors, reciprocal metric and the
// 2 pi scaling of the atom positions).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "frontend/console_io.h"

namespace layrex {

// The unit on which the program opens the scattering-factor data file.
constexpr int Scattering_Factor_Unit = 4;

void Write_Stacking_Banner(std::optional<int> unit = std::nullopt);

// Collects the atom types of the layers and reads their data from the file open on unit 4.
bool Read_Scattering_Factor_File();
void List_Legal_Atom_Types();

void Check_Atom_Overlaps();
void Init_Pair_Factors();
void Set_Reciprocal_Metric();
void Scale_Atom_Positions();

// Characters before the first blank; the text without trailing blanks when it has none.
int Get_Word_Length(std::string_view text);
std::string First_Word(std::string_view text);
std::string Padded(std::string text, std::size_t width);

}  // namespace layrex
