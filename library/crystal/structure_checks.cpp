/*
 * Screens a structure's numbers and reports the first fault as text, an empty string meaning that
 * none was found. The cell is tested first, then the atoms in list order, and for an atom its
 * position before its other values, so one message comes back even when several numbers are bad.
 */
#include "crystal/structure_checks.h"

#include <cmath>

namespace quarnel {

namespace {

bool Finite(const Vec3& v) {
    return std::isfinite(v(1)) && std::isfinite(v(2)) && std::isfinite(v(3));
}

}  // namespace

std::string Cell_Number_Fault(const Vec3& lengths, const Vec3& angles) {
    for (int i = 1; i <= 3; ++i)
        if (!std::isfinite(lengths(i)) || !(lengths(i) > 0.0f) || !std::isfinite(angles(i)) ||
            !(angles(i) > 0.0f && angles(i) < 180.0f))
            return "The cell needs finite edges above 0 and angles between 0 and 180 degrees";
    return {};
}

std::string Position_Number_Fault(const Vec3& position) {
    // Finiteness is tested separately because a NaN compares false with the limit and would pass
    // the magnitude tests. Exactly 1000 or -1000 is accepted.
    if (!Finite(position) || std::fabs(position(1)) > Max_Fractional_Coordinate ||
        std::fabs(position(2)) > Max_Fractional_Coordinate ||
        std::fabs(position(3)) > Max_Fractional_Coordinate)
        return "a coordinate is not a finite number of at most 1000 in magnitude";
    return {};
}

std::string Structure_Number_Fault(const Cell_Type& cell, const Atom_List_Record& atoms) {
    if (std::string fault = Cell_Number_Fault(cell.Lengths, cell.Angles); !fault.empty())
        return fault;
    for (int n = 1; n <= atoms.Atom_Count; ++n) {
        const Atom_Record& a = atoms.Atoms(n);
        const std::string atom = "Atom " + a.Label + ": ";
        if (std::string fault = Position_Number_Fault(a.Position); !fault.empty())
            return atom + fault;
        // These values are tested for finiteness alone; a negative one passes.
        if (!std::isfinite(a.Biso) || !std::isfinite(a.Occ) || !std::isfinite(a.Charge))
            return atom + "its temperature factor, occupancy or charge is not a finite number";
        // The six components are tested whatever the atom's thermal type.
        for (int k = 1; k <= 6; ++k)
            if (!std::isfinite(a.Aniso(k)))
                return atom + "an anisotropic temperature factor is not a finite number";
    }
    return {};
}

}  // namespace quarnel
