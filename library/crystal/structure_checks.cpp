#include "crystal/structure_checks.h"

#include <cmath>

namespace quarnel {

namespace {

bool Finite(const Vec3& v) {
    return std::isfinite(v(1)) && std::isfinite(v(2)) && std::isfinite(v(3));
}

}  // namespace

std::string Structure_Number_Fault(const Cell_Type& cell, const Atom_List_Record& atoms) {
    for (int i = 1; i <= 3; ++i)
        if (!std::isfinite(cell.Lengths(i)) || !(cell.Lengths(i) > 0.0f) ||
            !std::isfinite(cell.Angles(i)) || !(cell.Angles(i) > 0.0f && cell.Angles(i) < 180.0f))
            return "The cell needs finite edges above 0 and angles between 0 and 180 degrees";
    for (int n = 1; n <= atoms.Atom_Count; ++n) {
        const Atom_Record& a = atoms.Atoms(n);
        const std::string atom = "Atom " + a.Label + ": ";
        if (!Finite(a.Position) || std::fabs(a.Position(1)) > Max_Fractional_Coordinate ||
            std::fabs(a.Position(2)) > Max_Fractional_Coordinate ||
            std::fabs(a.Position(3)) > Max_Fractional_Coordinate)
            return atom + "a coordinate is not a finite number of at most 1000 in magnitude";
        if (!std::isfinite(a.Biso) || !std::isfinite(a.Occ) || !std::isfinite(a.Charge))
            return atom + "its temperature factor, occupancy or charge is not a finite number";
        for (int k = 1; k <= 6; ++k)
            if (!std::isfinite(a.Aniso(k)))
                return atom + "an anisotropic temperature factor is not a finite number";
    }
    return {};
}

}  // namespace quarnel
