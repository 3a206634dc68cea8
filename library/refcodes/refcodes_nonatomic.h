// Refinement-code parser: "gfix" and "gvary" directives for the parameters that belong to no
// atom (scale factors, cell, profile, size and strain, extinction, background, ...), kept in a
// NonAtomic_Parameter_List; the transfer of the vector into that list and its report.
//
// A directive names whole groups by an option word standing alone (bkg, cell, uvw, asize,
// astrain, extinct, scalefs, all) or single parameters by the beginning of their names followed
// by bounds. With a crystal-system text, varying the cell follows the crystal system: tied
// lengths share one parameter and fixed angles are set to 90 or 120 degrees. The optional number
// selects parameters whose names carry it in two digits (Scalef with 2: SCALEF_02).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "formats/formats_core.h"
#include "numerics/array.h"
#include "refcodes/refcodes_core.h"

namespace quarnel {

void Read_NonAtomic_Directives(const File_Lines& lines, int first, int last,
                               NonAtomic_Parameter_List& list,
                               std::optional<std::string_view> crystal_system = std::nullopt,
                               std::optional<int> number = std::nullopt);

// Up to five pieces; count may exceed five when more code-names were found.
void Split_NonAtomic_Line(std::string_view text, int& count, Array<std::string, 1>& pieces);

void Set_NonAtomic_Codes(int option, std::string_view mode, std::string_view piece,
                         std::string_view name, NonAtomic_Parameter_List& list,
                         std::optional<std::string_view> crystal_system = std::nullopt,
                         std::optional<int> number = std::nullopt);

void Set_NonAtomic_Code(int option, std::string_view mode, std::string_view name, float lower,
                        float upper, float step, int boundary, NonAtomic_Parameter_List& list,
                        std::optional<std::string_view> crystal_system = std::nullopt,
                        std::optional<int> number = std::nullopt);

// Makes parameter `position` refined: as a new entry, or (new_param false) tied to the last.
void Add_NonAtomic_Param(float lower, float upper, float step, int boundary,
                         NonAtomic_Parameter_List& list, int position,
                         std::optional<bool> new_param = std::nullopt);

void Release_NonAtomic_Param(int n, NonAtomic_Parameter_List& list);

void Apply_State_To_Atoms(NonAtomic_Parameter_List& list,
                          std::optional<std::string_view> mode = std::nullopt);

void Write_Refinable_Parameters(const NonAtomic_Parameter_List& list,
                                std::optional<int> unit = std::nullopt);

}  // namespace quarnel
