#include <array>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <span>
#include <string>

#include "engine/control/phase_atom_reading.h"
#include "engine/control/phase_reading.h"
#include "engine/control/phase_records.h"
#include "engine/storage/data_model.h"
#include "numerics/algebra3d.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"

namespace engine {

using namespace phase_reading;

namespace {

// The factor that turns the angles given in radians into degrees, and so also bounds the angles
// that can be read at all.
constexpr float Degrees_Per_Radian = 57.29578f;

// DEG and KIND of a rigid-body atom live in the moment fields of the atom tables.
std::int32_t& Deg(int iat) {
    return Atom_Arrays.Vek(iat);
}
std::int32_t& Kind(int iat) {
    return Atom_Arrays.Mag(iat);
}

// The coordinate kind that a conversion request ends in (0 spherical, 1 Cartesian, 2
// cylindrical); other negative codes ask for nothing and stay as they are.
int Final_Kind(int kind) {
    switch (kind) {
        case -1:
        case -21:
            return 1;
        case -2:
        case -12:
            return 2;
        case -10:
        case -20:
            return 0;
        default:
            return kind;
    }
}

// Converts the internal coordinates of the atom as its negative KIND asks, angles in degrees
// when DEG > 0.
void Convert_Coordinates(int iat) {
    const int kind = Kind(iat);
    const std::string_view unit = Deg(iat) > 0 ? "D" : "R";
    float& c1 = Atom_Arrays.xl(iat, rigid_slot::Coord1);
    float& c2 = Atom_Arrays.xl(iat, rigid_slot::Coord2);
    float& c3 = Atom_Arrays.xl(iat, rigid_slot::Coord3);
    quarnel::Vec3 x{{c1, c2, c3}};
    switch (kind) {
        case -1:
            quarnel::Spheric_To_Cart_Coord(c1, c2, c3, x, unit);
            break;
        case -2:
            quarnel::Spheric_To_Cart_Coord(c1, c2, c3, x, unit);
            quarnel::Cart_To_Cylindric_Coord(quarnel::Vec3(x), x(1), x(2), x(3), unit);
            break;
        case -10:
            quarnel::Cart_To_Spheric_Coord(quarnel::Vec3(x), x(1), x(2), x(3), unit);
            break;
        case -12:
            quarnel::Cart_To_Cylindric_Coord(quarnel::Vec3(x), x(1), x(2), x(3), unit);
            break;
        case -20:
            quarnel::Cylindric_To_Cart_Coord(c1, c2, c3, x, unit);
            quarnel::Cart_To_Spheric_Coord(quarnel::Vec3(x), x(1), x(2), x(3), unit);
            break;
        case -21:
            quarnel::Cylindric_To_Cart_Coord(c1, c2, c3, x, unit);
            break;
        default:
            return;
    }
    c1 = x(1);
    c2 = x(2);
    c3 = x(3);
}

// Angles given in radians (DEG < 0) become degrees: THETA, PHI and CHI of an origin, and the
// angular ones among the internal coordinates of the atom's kind.
void Radians_To_Degrees(int iat, bool origin) {
    if (origin)
        for (int slot : {rigid_slot::Theta, rigid_slot::Phi, rigid_slot::Chi})
            Atom_Arrays.xl(iat, slot) *= Degrees_Per_Radian;
    switch (Kind(iat)) {
        case 0:
        case 3:
        case -10:
        case -20:
            Atom_Arrays.xl(iat, rigid_slot::Coord2) *= Degrees_Per_Radian;
            Atom_Arrays.xl(iat, rigid_slot::Coord3) *= Degrees_Per_Radian;
            break;
        case 2:
        case -2:
        case -12:
            Atom_Arrays.xl(iat, rigid_slot::Coord2) *= Degrees_Per_Radian;
            break;
        default:
            break;
    }
}

// What a refusal calls the angle of a slot.
std::string Angle_Name(int slot) {
    switch (slot) {
        case rigid_slot::Theta:
            return "THETA";
        case rigid_slot::Phi:
            return "PHI";
        case rigid_slot::Chi:
            return "CHI";
        default:
            return "an internal angle";
    }
}

// An angle of a group is used in degrees and in radians (the reader, the set-up and the reports
// turn it from one to the other, and the positions take its sine and cosine): one whose value
// times 180/pi is no finite number of single precision has no meaning in either unit, and is
// refused with its line. True when the angles of the given slots can be used.
bool Angles_Usable(int n, int iat, std::initializer_list<int> slots) {
    constexpr float largest = std::numeric_limits<float>::max() / Degrees_Per_Radian;
    for (int slot : slots) {
        const float v = Atom_Arrays.xl(iat, slot);
        if (std::isfinite(v) && std::abs(v) <= largest) continue;
        Set_Error(100,
                  " Atom " + std::string(quarnel::Trimmed(Atom_Arrays.Atom_Label(iat))) +
                      " of phase" + quarnel::runtime::Format_Text("(i3)", n) + ": " +
                      Angle_Name(slot) +
                      " needs to be a finite number in degrees and in radians (at most 5.9e36 "
                      "in magnitude)",
                  " '" + std::string(quarnel::Trimmed(Line)) + "'");
        return false;
    }
    return true;
}

// The internal coordinates of a KIND that are angles as they are given: the polar and azimuthal
// angles of spherical ones (kinds 0, 3, -1, -2, and the bond and torsion angles of a Z-matrix),
// the azimuth of cylindrical ones (2, -20, -21); Cartesian ones (1, -10, -12) have none.
bool Internal_Angles_Usable(int n, int iat) {
    switch (Kind(iat)) {
        case 1:
        case -10:
        case -12:
            return true;
        case 2:
        case -20:
        case -21:
            return Angles_Usable(n, iat, {rigid_slot::Coord2});
        default:
            return Angles_Usable(n, iat, {rigid_slot::Coord2, rigid_slot::Coord3});
    }
}

bool Read_Plain_Atom_Tail(int iat) {
    Atom_Arrays.N_t(iat) =
        static_cast<std::int32_t>(std::lround(Atom_Arrays.xl(iat, rigid_slot::P6)));
    if (!Read_Atom_Slot_Range("ffffff", Table::Codes, iat, atom_slot::X, 5)) return false;
    const int nt = Atom_Arrays.N_t(iat);
    if (nt == 2) return Read_Anisotropic_Record(iat);
    if (std::abs(nt) == 4 || std::abs(nt) == 5) {
        if (!Read_Form_Factor_Groups(iat, 2)) return false;
        if (Atom_Arrays.Atom_Type(iat) == "SASH" && !Read_SASH_Records(iat)) return false;
        if (nt == 5) return Read_Anisotropic_Record(iat);
    }
    return true;
}

bool Read_Origin_Tail(int n, int iat) {
    std::array<float, 8> v{};
    std::array<int, 2> deg_kind{};
    if (!Read_Atom_Slot_Range("ffffffff", Table::Codes, iat, atom_slot::X, 8) ||
        !Read_Record("ffffffffii", std::span<float>(v), std::span<int>(deg_kind)))
        return false;
    for (int k = 0; k < 8; ++k) Atom_Arrays.xl(iat, rigid_slot::Coord1 + k) = v[k];
    // The centre of the body is a position of the cell as an atom's is.
    if (!Coordinates_Usable(n, iat, rigid_slot::X0)) return false;
    Kind(iat) = deg_kind[1];
    if (!Angles_Usable(n, iat, {rigid_slot::Chi}) || !Internal_Angles_Usable(n, iat)) return false;
    // DEG counts by its sign alone; the most negative integer, which has no absolute value,
    // would keep its sign when the angles are turned into degrees.
    if (deg_kind[0] == std::numeric_limits<int>::min()) {
        Set_Error(100, " The angle unit (DEG) of the group of " +
                           std::string(quarnel::Trimmed(Atom_Arrays.Atom_Label(iat))) +
                           " counts by its sign: " + std::to_string(deg_kind[0]) +
                           " has no absolute value");
        return false;
    }
    Deg(iat) = deg_kind[0];
    return Read_Atom_Slot_Range("fffffff", Table::Codes, iat, rigid_slot::Coord1, 7);
}

bool Read_Member_Tail(int n, int iat) {
    return Read_Atom_Slot_Range("ffffffff", Table::Codes, iat, atom_slot::X, 5) &&
           Read_Atom_Slot_Range("ffffffff", Table::Values, iat, rigid_slot::Coord1, 3) &&
           Internal_Angles_Usable(n, iat) &&
           Read_Atom_Slot_Range("fffffff", Table::Codes, iat, rigid_slot::Coord1, 3);
}

}  // namespace

void Read_Rigid_Body_Atom_Records(int n, int count, int first_atom) {
    int origin = 0;
    for (int i = 1; i <= count; ++i) {
        const int iat = first_atom + i;
        Atom_Arrays.N_t(iat) = 0;
        std::string label, type;
        std::array<float, 8> v{};
        int spc = 0;
        if (!Read_Record("64ffffffffi", label, type, std::span<float>(v), spc)) return;
        quarnel::Set_Text(Atom_Arrays.Atom_Label(iat), label, 6);
        quarnel::Set_Text(Atom_Arrays.Atom_Type(iat), type, 4);
        for (int k = 0; k < 8; ++k) Atom_Arrays.xl(iat, atom_slot::X + k) = v[k];
        Atom_Arrays.Spc(iat) = spc;
        Store_Atom_Comment(iat);
        Store_Atom_Line(iat);
        if (!Coordinates_Usable(n, iat) || !Biso_And_Occupancy_Usable(n, iat) ||
            !Angles_Usable(n, iat, {rigid_slot::Theta, rigid_slot::Phi}))
            return;
        const bool plain = Is_Zero_Code_Text(label);
        const bool is_origin = !plain && Is_Index_One(label);
        if (plain) {
            Deg(iat) = 0;
            Kind(iat) = 0;
            if (!Read_Plain_Atom_Tail(iat)) return;
        } else if (is_origin) {
            if (!Read_Origin_Tail(n, iat)) return;
            origin = iat;
        } else {
            // A member before any origin belongs to no group: its coordinates stay as given.
            Deg(iat) = origin > 0 ? Deg(origin) : 0;
            Kind(iat) = origin > 0 ? Kind(origin) : 0;
            if (!Read_Member_Tail(n, iat)) return;
        }
        Warn_Atom_Values(n, iat, Sanity_Form::Layered);
        if (Kind(iat) < 0) Convert_Coordinates(iat);
        if (Deg(iat) < 0) Radians_To_Degrees(iat, is_origin);
    }
    for (int i = 1; i <= count; ++i) {
        const int iat = first_atom + i;
        Deg(iat) = std::abs(Deg(iat));
        Kind(iat) = Final_Kind(Kind(iat));
    }
}

}  // namespace engine
