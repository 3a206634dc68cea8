/*
 * Names a crystallographic rotation by finding it, or its negative, in a table of 36 integer
 * matrices. The signed position found there is turned into a row of the cubic or hexagonal text
 * lists, from which the getters take their result. Two of the getters depend on
 * Last_Group_Hexagonal, so it must be set for the current group before they are called. Failures
 * go through the module error state, which each public routine clears on entry.
 */
#include "symmetry/symmetry_reference.h"

#include <algorithm>
#include <cstdlib>

#include "numerics/fixed_text.h"
#include "symmetry/symmetry_record.h"

namespace quarnel {

namespace {

constexpr int Cubic_First = 1, Cubic_Last = 24, Hexagonal_First = 25, Hexagonal_Last = 36;

bool Equals_Signed(const IMat3& r, const IMat3& reference, int sign) {
    for (int k = 0; k < 9; ++k)
        if (r.m[k] != sign * reference.m[k]) return false;
    return true;
}

// The signed position of the rotation in First..Last, 0 when it is not there.
int Search(const IMat3& r, int first, int last) {
    // Clamping keeps every index inside the 36-entry table, whatever range the caller passes.
    first = std::max(first, 1);
    last = std::min(last, 36);
    for (int sign : {1, -1})
        for (int q = first; q <= last; ++q)
            if (Equals_Signed(r, Ref_Rotation_Matrices(q), sign)) return sign * q;
    return 0;
}

void Report_Not_Found(int first, int last) {
    // Only the two exact full ranges name a single group; a partial range such as 1 to 10 gets the
    // message naming both.
    std::string message = " Try to re-write your S.O. using a rotational part";
    if (first == Cubic_First && last == Cubic_Last)
        message += " identical to a S.O. of the space group P m -3 m";
    else if (first == Hexagonal_First && last == Hexagonal_Last)
        message += " identical to a S.O. of the space group P 6/m m m";
    else
        message += " identical to a S.O. of the space group P m -3 m or P 6/m m m";
    Set_Symmetry_Error(message);
}

// Row of the 48-entry cubic lists or the 24-entry hexagonal lists for a signed position.
int Cubic_Row(int p) {
    // The negatives follow the 24 proper rotations: position 3 is row 3, position -3 is row 27.
    return p > 0 ? p : -p + 24;
}
int Hexagonal_Row(int p) {
    // Position 25 is row 1 and 36 is row 12; -25 is row 13 and -36 is row 24.
    return p > 0 ? p - 24 : -p - 12;
}

// Searches the range of the current axes; 0 (with the error state) when not found.
int Search_Current_Axes(const IMat3& r) {
    Clear_Symmetry_Error();
    const int first = Last_Group_Hexagonal ? Hexagonal_First : Cubic_First;
    const int last = Last_Group_Hexagonal ? Hexagonal_Last : Cubic_Last;
    const int p = Search(r, first, last);
    if (p == 0) Report_Not_Found(first, last);
    return p;
}

}  // namespace

void Find_Ref_Rotation(const IMat3& Rotation, int First, int Last, int& Position) {
    Clear_Symmetry_Error();
    if (Last < First) {
        // Position is an input here, so the caller must have set it before passing an empty range.
        if (Position == 0) Report_Not_Found(First, Last);
        return;
    }
    Position = Search(Rotation, First, Last);
    if (Position == 0) Report_Not_Found(First, Last);
}

void Get_Ref_Rotation_Element(const IMat3& Rotation, std::string& Text) {
    Text.clear();
    const int p = Search_Current_Axes(Rotation);
    if (p == 0) return;
    // The flag that chose the search range must also choose the row formula, since each formula
    // fits only its own positions.
    Text = Last_Group_Hexagonal ? D6h_Element_Symbols(Hexagonal_Row(p))
                                : Oh_Element_Symbols(Cubic_Row(p));
}

void Get_Ref_Rotation_Symbol(const IMat3& Rotation, std::string& Text) {
    Text.clear();
    const int p = Search_Current_Axes(Rotation);
    if (p == 0) return;
    const int row = Last_Group_Hexagonal ? Hexagonal_Row(p) : Cubic_Row(p);
    const std::string_view symbol =
        Last_Group_Hexagonal ? D6h_Element_Symbols(row) : Oh_Element_Symbols(row);
    const std::string_view label = Last_Group_Hexagonal ? D6h_H_Labels(row) : Oh_H_Labels(row);
    Text = Padded(symbol, Oh_Element_Symbol_Width) + " -> " + Padded(label, H_Label_Width);
}

void Get_Ref_Rotation_Text(const IMat3& Rotation, std::string& Text) {
    Clear_Symmetry_Error();
    Text.clear();
    const int p = Search(Rotation, Cubic_First, Hexagonal_Last);
    if (p == 0) {
        Report_Not_Found(Cubic_First, Hexagonal_Last);
        return;
    }
    // The magnitude tells which table matched: -30 is beyond 24, so it reads hexagonal row 18. A
    // rotation present in both tables gets its cubic form, as those positions are searched first.
    Text = std::abs(p) <= Cubic_Last ? Oh_Magnetic_Forms(Cubic_Row(p))
                                     : D6h_Magnetic_Forms(Hexagonal_Row(p));
}

}  // namespace quarnel
