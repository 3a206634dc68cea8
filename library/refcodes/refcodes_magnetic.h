// Refinement-code parser: fix, vary and EQUAL directives for a magnetic structure (the Fourier
// components of the moments of magnetic atoms, their magnetic phases and basis-function
// coefficients at the atom's propagation vector Num_Kvec, and the magnetic-domain populations),
// with the transfer of the vector into those models and their report.
//
// The magnetic atoms and the domain populations share the vector: wherever one of them is given
// with the other, a release renumbers the codes of both.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "formats/formats_core.h"
#include "numerics/array.h"
#include "refcodes/refcodes_core.h"

namespace quarnel {

// The magnetic code-names, index 1..25.
inline constexpr const char* Magnetic_Code_Names[25] = {
    "Rx_", "Ry_",   "Rz_",  "Ix_",    "Iy_",  "Iz_",  "Rm_", "Rphi_", "Rth_",
    "Im_", "Iphi_", "Ith_", "MagPh_", "C1_",  "C2_",  "C3_", "C4_",   "C5_",
    "C6_", "C7_",   "C8_",  "C9_",    "C10_", "C11_", "C12_"};

void Read_Magnetic_Directives(const File_Lines& lines, int first, int last,
                              refcodes::Magnetic_Atom_List_Record& list,
                              Magnetic_Domain_Record& domains);

void Split_Magnetic_Options(std::string_view text, int& count, Array<std::string, 1>& pieces);

void Set_Magnetic_Codes(int option, std::string_view mode, std::string_view piece,
                        refcodes::Magnetic_Atom_List_Record& list,
                        Magnetic_Domain_Record* domains = nullptr);

void Set_Magnetic_Atom_Code(int option, std::string_view mode, int atom, int code_name, float lower,
                            float upper, float step, int boundary,
                            refcodes::Magnetic_Atom_List_Record& list,
                            Magnetic_Domain_Record* domains = nullptr);

void Release_Magnetic_Param(int n, refcodes::Magnetic_Atom_List_Record& list,
                            Magnetic_Domain_Record* domains = nullptr);

void Set_Domain_Codes(int option, std::string_view mode, std::string_view piece,
                      Magnetic_Domain_Record& domains,
                      refcodes::Magnetic_Atom_List_Record* atoms = nullptr);

void Set_Domain_Code(int option, std::string_view mode, int domain, int chirality, float lower,
                     float upper, float step, int boundary, Magnetic_Domain_Record& domains,
                     refcodes::Magnetic_Atom_List_Record* atoms = nullptr);

void Read_Magnetic_Equal(std::string_view text, refcodes::Magnetic_Atom_List_Record& list,
                         Magnetic_Domain_Record* domains = nullptr);

void Apply_State_To_Atoms(refcodes::Magnetic_Atom_List_Record& list,
                          const Magnetic_Symmetry_Record& symmetry, Magnetic_Domain_Record& domains,
                          std::optional<std::string_view> mode = std::nullopt);

void Write_Refinable_Parameters(const refcodes::Magnetic_Atom_List_Record& list,
                                const Magnetic_Domain_Record& domains,
                                const Magnetic_Symmetry_Record& symmetry,
                                std::optional<int> unit = std::nullopt);

}  // namespace quarnel
