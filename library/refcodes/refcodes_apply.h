// Refinement-code parser: carrying a state or a shift of the parameter vector back into a model.
// Every field with a code n receives its multiplier times Param_Value(n) (value mode "v" or "V")
// or moves by its multiplier times Param_Shift(n) (shift mode "s" or "S", the default); another
// mode character changes no value. The atom-list form also sets, in every mode, the standard
// deviation of each refined field to its multiplier times Param_Std(n). A code above
// Num_Refinable stops the operation at that field with "Number of Refinable parameters is wrong"
// (the fields before it keep their new values). The error state is cleared on entry.
#pragma once

#include <optional>
#include <string_view>

#include "crystal/atom_records.h"
#include "molecules/molecule_records.h"
#include "refcodes/refcodes_core.h"

namespace quarnel {

void Apply_State_To_Atoms(Atom_List_Record& list,
                          std::optional<std::string_view> mode = std::nullopt);
void Apply_State_To_Atoms(Molecular_Crystal_Record& crystal,
                          std::optional<std::string_view> mode = std::nullopt);
void Apply_State_To_Atoms(Molecule_Record& molecule,
                          std::optional<std::string_view> mode = std::nullopt);

namespace refcodes_detail {

enum class Apply_Mode { Value, Shift, None };

Apply_Mode Mode_Of(std::optional<std::string_view> mode);

// The step for one field; false (with the error state set) for a code above Num_Refinable.
inline bool Apply_Field(float& value, float mult, int code, Apply_Mode mode, float* std = nullptr) {
    if (code == 0) return true;
    if (code > Num_Refinable || code < 0) {
        Set_Code_Parser_Error("Number of Refinable parameters is wrong");
        return false;
    }
    if (mode == Apply_Mode::Value)
        value = mult * Param_Value(code);
    else if (mode == Apply_Mode::Shift)
        value += mult * Param_Shift(code);
    if (std) *std = mult * Param_Std(code);
    return true;
}

}  // namespace refcodes_detail

}  // namespace quarnel
