#pragma once
// What a profile parameter acts on at a point: one vocabulary of classes for the four profile
// sums (constant wavelength, its fast paths, time of flight, energy dispersive). A reflection's
// peak routine keeps each coefficient it puts into DERSTO with its class; the point loop
// multiplies it by the peak's sensitivity to that class at the point.
//
// Each kind of data takes the classes it has from the vocabulary, in an order of its own: a row
// below. A sum's point loop fills a factor for every class of its row at each point, so that a
// row holds only what its kind needs, and its order is the layout of the sum's per-point tables.
// A new kind of data adds a row.

#include <array>
#include <concepts>
#include <cstdint>

namespace engine {

enum class Peak_Class : std::uint8_t {
    Unit,  // the intensity itself: the coefficient's share is the point's share
    // Positions.
    Position,     // the corrected peak position (Zero, SyCos, SySin: the zero type)
    Bragg,        // the position before the zero and displacement terms (shifts)
    Bragg_Theta,  // the position through the Bragg angle, which moves widths and asymmetry too
    Cell,         // the position through the cell (1/d^2 or d), with the widths that follow it
    Shift,        // energy: the position through the shift, which moves the mixing too
    Dtt1,         // energy: the position through E0 = Dtt1/d, with the widths and mixing
    Crossover,    // time of flight, code 10: the crossover weight (position and decay constants)
    // Widths.
    Width_Sq,        // the squared Gaussian width (of a split peak's low side; sigma^2 of TOF)
    Width_Sq_Right,  // a split peak (code 11): the squared width of the high side
    Width_Sq_Both,   // a split peak (code 11): both squared widths alike
    Lorentz,         // the Lorentzian width
    Lorentz_X,       // the Lorentzian width through X (the coefficient without tan theta or E0)
    Strain,          // a strain coefficient (the Gaussian and the Lorentzian parts)
    // Shapes.
    LorStr,        // the strain's Lorentzian mixing
    Mixing,        // eta of the pseudo-Voigt (of a split peak's low side), or m (code 6)
    Mixing_Right,  // a split peak (code 11): eta of the high side
    Asym_A,        // Asym1, Asym3
    Asym_B,        // Asym2, Asym4
    Axial_S,       // S_L: codes 7, 12 by the axial profile, code 4 by the side peaks' distance
    Axial_D,       // D_L: codes 7, 12 by the axial profile, code 4 by the side peaks' weight
    Triple_W1,     // code 4: the weight of the high-angle side peak
    Triple_W2,     // code 4: the weight of the low-angle side peak
    Alpha,         // time of flight: the rise constant
    Beta,          // time of flight: the decay constant
    Kappa,         // time of flight, code 13: the moderator constant
    None,          // the coefficient enters nothing at a point (a width the profile code has not)
};

// The vocabulary's names in the scope of every row: Row::Width_Sq is Peak_Class::Width_Sq.
struct Peak_Classes {
    using enum Peak_Class;
};

// A class of one row: its place in the row, which indexes the sum's tables. Made from a name of
// the vocabulary that the row has (another is refused where the program is compiled), or from a
// place by At.
template <Peak_Class... Names>
class Class_Row : public Peak_Classes {
  public:
    static constexpr int Count = sizeof...(Names);

    constexpr Class_Row() = default;
    consteval Class_Row(Peak_Class c) : place_(find(c)) {}
    static constexpr Class_Row At(int place) {
        Class_Row r;
        r.place_ = static_cast<std::uint8_t>(place);
        return r;
    }
    static consteval bool Has(Peak_Class c) {
        for (Peak_Class n : Row) {
            if (n == c) return true;
        }
        return false;
    }

    constexpr int place() const { return place_; }
    constexpr Peak_Class name() const { return Row[place_]; }
    template <std::integral T>
    constexpr explicit operator T() const {
        return static_cast<T>(place_);
    }
    friend constexpr bool operator==(Class_Row a, Class_Row b) { return a.place_ == b.place_; }

  private:
    static constexpr std::array<Peak_Class, Count> Row{Names...};
    static consteval std::uint8_t find(Peak_Class c) {
        for (int i = 0; i < Count; ++i) {
            if (Row[static_cast<std::size_t>(i)] == c) return static_cast<std::uint8_t>(i);
        }
        throw "the class is not in the row";
    }
    std::uint8_t place_ = 0;
};

// The rows.
struct Peak_Rows : Peak_Classes {
    // Constant wavelength, the general path (Calc_CW_Peak_Params): what has no entry last.
    using CW = Class_Row<Position, Bragg, Bragg_Theta, Cell, Width_Sq, Width_Sq_Right,
                         Width_Sq_Both, Lorentz, Lorentz_X, Strain, LorStr, Mixing, Mixing_Right,
                         Asym_A, Asym_B, Axial_S, Axial_D, Triple_W1, Triple_W2, None, Unit>;
    // Constant wavelength, the fast nuclear and pseudo-Voigt paths.
    using Fast = Class_Row<Unit, Width_Sq, Lorentz, Lorentz_X, Strain, LorStr, Mixing, Position,
                           Bragg, Bragg_Theta, Cell, Asym_A, Asym_B, Axial_S, Axial_D>;
    // Time of flight.
    using TOF =
        Class_Row<Position, Width_Sq, Lorentz, Alpha, Beta, Kappa, Strain, LorStr, Cell, Crossover>;
    // Energy dispersive.
    using Energy = Class_Row<Position, Shift, Dtt1, Cell, Width_Sq, Lorentz, Lorentz_X, Strain,
                             LorStr, Mixing, Width_Sq_Right, Width_Sq_Both, Mixing_Right>;
};

}  // namespace engine
