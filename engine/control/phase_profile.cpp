#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "engine/control/codes.h"
#include "engine/control/phase_profile_reading.h"
#include "engine/control/phase_reading.h"
#include "engine/control/phase_records.h"
#include "engine/control/zid_lines.h"
#include "engine/data/free_numbers.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "engine/storage/record_lines.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"

namespace engine {

using namespace phase_reading;

namespace {

namespace rt = quarnel::runtime;

// The unit on which a phase's reflection file is opened to check its cell.
constexpr int Cell_Check_Unit = 15;

// One phase in one pattern: short names for the slots of its parameters.
struct Phase_Pattern {
    int n;
    int p;
    float& V(int slot) const { return Phase_Pattern_Params.Phase_Param_Values(n, slot, p); }
    float& C(int slot) const { return Phase_Pattern_Params.Phase_Param_Codes(n, slot, p); }
    bool Values(std::string_view mask, std::initializer_list<int> slots) const {
        return Read_Phase_Slots(mask, Table::Values, n, p, slots);
    }
    bool Codes(std::string_view mask, std::initializer_list<int> slots) const {
        return Read_Phase_Slots(mask, Table::Codes, n, p, slots);
    }
    // A values line and a codewords line with the same mask for consecutive slots.
    bool Pair(std::string_view mask, int first, int count) const {
        return Read_Phase_Slot_Range(mask, Table::Values, n, p, first, count) &&
               Read_Phase_Slot_Range(mask, Table::Codes, n, p, first, count);
    }
    bool Pair(std::string_view mask, std::initializer_list<int> slots) const {
        return Values(mask, slots) && Codes(mask, slots);
    }
};

// The size parameters enter every peak's width squared: beyond this magnitude the square of one
// overflows single precision and the widths, the reflections' range and the listing with them
// become undefined. The other values of the profile records mean what they mean at any size, and
// the listing writes them whole.
constexpr float Size_Limit = 1.0e15f;

bool Values_Held(const Phase_Pattern& pp, std::initializer_list<int> slots) {
    for (const int slot : slots) {
        if (slot == phase_slot::GauSiz || slot == phase_slot::LorSiz) {
            if (std::fabs(pp.V(slot)) <= Size_Limit) continue;
            Set_Error(
                100,
                " A size parameter of phase" + rt::Format_Text("(i3)", pp.n) + " in pattern" +
                    rt::Format_Text("(i3)", pp.p) + ", " +
                    std::string(quarnel::Trimmed_Both(rt::Format_Text("(g14.6)", pp.V(slot)))) +
                    ", is beyond 1e15 in magnitude, where its square overflows the widths:",
                " '" + std::string(quarnel::Trimmed(Line)) + "'");
            return false;
        }
    }
    return true;
}

// A values line of reals followed by one integer: the reals go to the slots, the integer out.
bool Values_And_Integer(const Phase_Pattern& pp, std::string_view mask,
                        std::initializer_list<int> slots, std::int32_t& integer) {
    std::array<float, Max_Reals_Per_Line> v{};
    int k = 0;
    if (!Read_Record(mask, std::span<float>(v.data(), slots.size()), k)) return false;
    int i = 0;
    for (int slot : slots) pp.V(slot) = v[i++];
    integer = k;
    return true;
}

// The slots of the extinction parameters Ext1 .. Ext7.
constexpr std::initializer_list<int> Extinction_Slots = {
    phase_slot::Ext1,     phase_slot::Ext1 + 1, phase_slot::Ext1 + 2, phase_slot::Ext1 + 3,
    phase_slot::Ext1 + 4, phase_slot::Ext1 + 5, phase_slot::Ext1 + 6};

// The slots of scale factors Sc1 .. Sc6 of integrated intensities.
constexpr std::initializer_list<int> First_Scales = {Scale_Factor_Slot(1), Scale_Factor_Slot(2),
                                                     Scale_Factor_Slot(3), Scale_Factor_Slot(4),
                                                     Scale_Factor_Slot(5), Scale_Factor_Slot(6)};

// The writer closes a phase's domain fractions with the last, which the others give (1 less their
// sum): the seventh figure of the values line whose six end with the domain before it, which the
// reader takes as such.
void Take_Closing_Fraction(const Phase_Pattern& pp, int seventh) {
    if (Phase_Flags.N_Domains(pp.n) == seventh) zid::Keep_Untaken_Values(1);
}

bool Scale_Record(const Phase_Pattern& pp, bool scale_form) {
    const int n = pp.n;
    const int npr = Pattern_Block.Phase_Npr(n, pp.p);
    if (scale_form) {
        Phase_Flags.Strain_Model(n) = 0;
        if (Phase_Flags.N_Domains(n) != 0) {
            if (!pp.Values("ffffff", First_Scales)) return false;
            Take_Closing_Fraction(pp, 6);
        } else if (!Values_And_Integer(pp, "ffffffi", First_Scales,
                                       Pattern_Block.Num_ScaleFact(n, pp.p))) {
            return false;
        }
        return pp.Codes("ffffff", First_Scales);
    }
    if (!Values_And_Integer(pp, "ffffffi",
                            {phase_slot::Scale, phase_slot::Shape1, phase_slot::Bov,
                             phase_slot::Str1, phase_slot::Str2, phase_slot::Str3},
                            Phase_Flags.Strain_Model(n)) ||
        !Values_Held(pp, {phase_slot::Shape1, phase_slot::Bov, phase_slot::Str1, phase_slot::Str2,
                          phase_slot::Str3}))
        return false;
    if (npr == 5) pp.V(phase_slot::Shape1) = std::max(pp.V(phase_slot::Shape1), 1.0e-5f);
    // The shape and strain figures a profile code does not use are set aside with the others
    // at the end of the pattern's block (Set_Aside_Unused_Figures).
    return pp.Codes("ffffff", {phase_slot::Scale, phase_slot::Shape1, phase_slot::Bov,
                               phase_slot::Str1, phase_slot::Str2, phase_slot::Str3});
}

bool Further_Scale_Factors(const Phase_Pattern& pp) {
    const int scales = Pattern_Block.Num_ScaleFact(pp.n, pp.p);
    const int domains = Phase_Flags.N_Domains(pp.n);
    const bool integrated = std::abs(Pattern_Block.Irf(pp.n, pp.p)) == 4;
    // Six scale factors, or domain fractions, from Sc(first): values, then codes.
    const auto row = [&](int first) {
        const std::initializer_list<int> slots = {
            Scale_Factor_Slot(first),     Scale_Factor_Slot(first + 1),
            Scale_Factor_Slot(first + 2), Scale_Factor_Slot(first + 3),
            Scale_Factor_Slot(first + 4), Scale_Factor_Slot(first + 5)};
        if (!pp.Values("ffffff", slots)) return false;
        Take_Closing_Fraction(pp, first + 5);
        return pp.Codes("ffffff", slots);
    };
    if ((scales > 6 || (domains > 6 && integrated)) && !row(7)) return false;
    if ((scales > 12 || domains > 12) && !row(13)) return false;
    if ((scales > 18 || domains > 18) && !row(19)) return false;
    return true;
}

bool Half_Width_Record(const Phase_Pattern& pp, bool scale_form) {
    const int n = pp.n;
    if (scale_form) {
        Phase_Flags.Size_Model(n) = 0;
        if (!Values_And_Integer(pp, "fffffffi", Extinction_Slots, Phase_Flags.Ext_Model(n)) ||
            !pp.Codes("fffffff", Extinction_Slots))
            return false;
        if (std::abs(pp.C(phase_slot::Ext1)) > 0.001f && Phase_Flags.Ext_Model(n) == 0)
            Phase_Flags.Ext_Model(n) = 1;
        return true;
    }
    const std::initializer_list<int> slots = {phase_slot::U,     phase_slot::V, phase_slot::W,
                                              phase_slot::X,     phase_slot::Y, phase_slot::GauSiz,
                                              phase_slot::LorSiz};
    if (!Values_And_Integer(pp, "fffffffi", slots, Phase_Flags.Size_Model(n)) ||
        !Values_Held(pp, slots))
        return false;
    float sum = 0.0f;
    for (int slot : slots) sum += std::abs(pp.V(slot));
    if (sum < 1.0e-6f && Pattern_Block.Res(pp.p) == 0) {
        Set_Error(100,
                  " Zero half-width parameters for phase" + rt::Format_Text("(i2)", n) +
                      " and NO resolution-file provided! ",
                  " Please provide a resolution file (Res/=0) or give appropriate values for "
                  "U,V,W,X,Y ..");
        return false;
    }
    return pp.Codes("fffffff", slots);
}

// The cell of a phase without atoms may be taken from the "CELL:" line of its reflection file
// when the two differ by more than 4 in all. False (the error set) when a number of that line is
// not read whole.
bool Check_Cell_Against_File(const Phase_Pattern& pp) {
    const std::string name(quarnel::Trimmed(Pattern_Block.Phase_Hkl_File(pp.n, pp.p)));
    if (name.empty()) return true;
    rt::Open_Options how;
    how.status = rt::File_Status::Old;
    how.action = rt::File_Action::Read;
    if (rt::Open_Unit(Cell_Check_Unit, name, how) != rt::IO_OK) {
        Show_Stop_Warning(" => Error opening the file " + name + " when checking cell parameters",
                          1);
        return true;
    }
    std::string line;
    const bool two_lines = rt::Read_Line(Cell_Check_Unit, line) == rt::IO_OK &&
                           rt::Read_Line(Cell_Check_Unit, line) == rt::IO_OK;
    rt::Close_Unit(Cell_Check_Unit);
    if (!two_lines) return true;
    const std::size_t at = line.find("CELL:");
    if (at == std::string::npos) return true;
    std::array<float, 6> cell{};
    std::span<float> values(cell);
    const std::string_view text = std::string_view(line).substr(at + 5);
    if (const std::string refusal =
            free_numbers::List_Refusal(text, "ffffff", "line 2 of " + name, line);
        !refusal.empty()) {
        Set_Error(100, " " + refusal);
        return false;
    }
    if (rt::Read_List(text, values) != 0) return true;
    float difference = 0.0f;
    for (int k = 0; k < 6; ++k) difference += std::abs(cell[k] - pp.V(phase_slot::Cell_A + k));
    if (difference > 4.0f)
        for (int k = 0; k < 6; ++k) pp.V(phase_slot::Cell_A + k) = cell[k];
    return true;
}

constexpr float Least_Cell_Edge = 0.0001f;

// A cell no metric can be formed of: every distance, volume and reflection position of the phase
// would be infinite or undefined.
bool Cell_Usable(const Phase_Pattern& pp) {
    // An edge below 0.0001 angstrom, a thousandth of the shortest d-spacing any diffraction
    // reaches, is no crystal's (its square comes near what single precision can invert), and
    // three angles that make no parallelepiped (their volume factor
    // 1 - cos2a - cos2b - cos2g + 2 cosa cosb cosg at 0 or below) give no volume: either would
    // make every reciprocal distance, the volume and the density of the phase infinite.
    bool usable = true;
    double factor = 1.0, product = 2.0;
    for (int k = 0; k < 3; ++k) {
        const float edge = pp.V(phase_slot::Cell_A + k);
        const float angle = pp.V(phase_slot::Cell_A + 3 + k);
        usable = usable && edge >= Least_Cell_Edge && angle > 0.0f && angle < 180.0f;
        const double c = std::cos(static_cast<double>(angle) * 0.017453292519943295);
        factor -= c * c;
        product *= c;
    }
    usable = usable && factor + product > 1.0e-12;
    const auto place = [&] {
        return " The cell of phase" + rt::Format_Text("(i3)", pp.n) + " in pattern" +
               rt::Format_Text("(i3)", pp.p);
    };
    if (!usable) {
        Set_Error(100,
                  place() +
                      " needs edges of at least 0.0001 and angles between 0 and 180 "
                      "degrees that make a cell:",
                  " '" + std::string(quarnel::Trimmed(Line)) + "'");
        return false;
    }
    // The metric tensor (the squares and products of the edges) and the volume, which bounds the
    // product of the three edges from below, are single-precision numbers in every calculation
    // of the phase: a cell beyond them has no volume, and every distance and density of it would
    // be infinite.
    double largest = 0.0, volume = std::sqrt(factor + product);
    for (int k = 0; k < 3; ++k) {
        const double edge = pp.V(phase_slot::Cell_A + k);
        largest = std::max(largest, edge);
        volume *= edge;
    }
    const double single = std::numeric_limits<float>::max();
    if (largest * largest <= single && volume / std::sqrt(factor + product) <= single) return true;
    Set_Error(100,
              place() +
                  " has a metric or a volume beyond the range of single precision "
                  "(3.4e38):",
              " '" + std::string(quarnel::Trimmed(Line)) + "'");
    return false;
}

bool Cell_Record(const Phase_Pattern& pp) {
    if (!Read_Phase_Slot_Range("ffffff", Table::Values, pp.n, pp.p, phase_slot::Cell_A, 6))
        return false;
    Record_Lines.Cell[static_cast<std::size_t>(pp.n)][static_cast<std::size_t>(pp.p)] =
        quarnel::FindFMT_Line_Number;
    if (pp.p == 1) {
        const std::size_t hash = Line.find('#');
        if (hash != std::string::npos)
            quarnel::Set_Text(Phase_Flags.Cell_Info_Text(pp.n), std::string_view(Line).substr(hash),
                              80);
    }
    if (std::abs(Phase_Flags.Jbt(pp.n)) == 3 && !Check_Cell_Against_File(pp)) return false;
    if (!Cell_Usable(pp)) return false;
    return Read_Phase_Slot_Range("ffffff", Table::Codes, pp.n, pp.p, phase_slot::Cell_A, 6);
}

bool Orientation_And_Asymmetry(const Phase_Pattern& pp) {
    const int npr = Pattern_Block.Phase_Npr(pp.n, pp.p);
    const std::initializer_list<int> listed = {phase_slot::Pref1, phase_slot::Pref2,
                                               phase_slot::Asy1,  phase_slot::Asy2,
                                               phase_slot::Asy3,  phase_slot::Asy4};
    if (npr != 7) {
        // The S_L and D_L (or absorption) figures of code 7 after them are kept as read for
        // the writer, in case the phase returns to that code.
        auto& t = Phase_Pattern_Params;
        const auto keep = [&](Member<float, 3>& kept) {
            const std::vector<float> v = zid::Keep_Untaken_Values(t.Unread_Asymmetry_Room);
            for (std::size_t k = 0; k < v.size(); ++k)
                kept(pp.n, static_cast<int>(k) + 1, pp.p) = v[k];
            std::int32_t& count = t.Unread_Asymmetry_Count(pp.n, pp.p);
            count = std::max(count, static_cast<std::int32_t>(v.size()));
        };
        if (!pp.Values("ffffff", listed) || !Values_Held(pp, listed)) return false;
        keep(t.Unread_Asymmetry_Values);
        if (!pp.Codes("ffffff", listed)) return false;
        keep(t.Unread_Asymmetry_Codes);
        return true;
    }
    const std::initializer_list<int> slots = {
        phase_slot::Pref1, phase_slot::Pref2, phase_slot::Asy1, phase_slot::Asy2,
        phase_slot::Asy3,  phase_slot::Asy4,  phase_slot::S_L,  phase_slot::D_L};
    // A time-of-flight pattern's rise and decay constants and absorption, which code 7 does not
    // use, are set aside at the end of the pattern's block.
    return pp.Values("ffffffff", slots) && Values_Held(pp, slots) && pp.Codes("ffffffff", slots);
}

bool Preferred_Orientation(const Phase_Pattern& pp) {
    const int nor = Pattern_Block.Nor(pp.p);
    if (nor == 1) {
        if (pp.V(phase_slot::Pref1) < 1.0e-5f) pp.V(phase_slot::Pref1) = 1.0f;
        return true;
    }
    if (nor != 2 && nor != 3) return true;
    int axes = 0, steps = 0;
    if (!Read_Record("ii", axes, steps)) return false;
    if (steps == 0 && nor == 3) steps = 20;
    Pattern_Block.naxes(pp.n, pp.p) = axes;
    Pattern_Block.N_Int_steps(pp.n, pp.p) = steps;
    if (axes > 5) {
        Set_Error(-2, "  Maximum 5 preferred orientation directions");
        return false;
    }
    for (int d = 1; d <= axes; ++d) {
        std::array<float, 7> v{};
        if (!Read_Reals("fffffff", v) || Code_Refused(v[4]) || Code_Refused(v[6])) return false;
        for (int i = 1; i <= 3; ++i) Pattern_Block.Pref_Directions(pp.n, i, d, pp.p) = v[i - 1];
        const int md = phase_slot::PO_MDol_1 + 2 * (d - 1);
        pp.V(md) = v[3] < 1.0e-5f ? 1.0f : v[3];
        pp.C(md) = v[4];
        pp.V(md + 1) = v[5];
        pp.C(md + 1) = v[6];
    }
    // The last axis's fraction follows from the others.
    if (axes >= 1) pp.C(phase_slot::PO_MDol_1 + 1 + 2 * (axes - 1)) = 0.0f;
    return true;
}

bool Read_Pattern_Block(int n, int p) {
    const Phase_Pattern pp{n, p};
    const int irf = Pattern_Block.Irf(n, p);
    const int npr = Pattern_Block.Phase_Npr(n, p);
    const bool tof = Pattern_Block.Uni(p) == 1;
    const bool scale_form = std::abs(irf) == 4 || Run_Controls.Cry == 4;
    if (!Scale_Record(pp, scale_form) || !Further_Scale_Factors(pp)) return false;
    if (!Half_Width_Record(pp, scale_form)) return false;
    if (std::abs(irf) != 4 && (npr == 11 || tof) && !pp.Pair("fffff", phase_slot::U_Rght, 5))
        return false;
    if (!Cell_Record(pp)) return false;
    if (scale_form) {
        if (!pp.Pair("fffff", phase_slot::Lamb1_2, 5)) return false;
    } else {
        if (!Orientation_And_Asymmetry(pp)) return false;
        if (tof && npr == 10 &&
            !(Read_Phase_Slot_Range("ffffff", Table::Values, n, p, phase_slot::Alph0t, 4) &&
              Read_Phase_Slot_Range("ffffff", Table::Codes, n, p, phase_slot::Alph0t, 4)))
            return false;
        if (Pattern_Block.Ph_Shift(n, p) != 0 && !pp.Pair("fff", phase_slot::phZero, 3))
            return false;
        if (!Preferred_Orientation(pp)) return false;
    }
    if (Pattern_Block.Ratio_Negative(p) != 0 && !pp.Pair("fff", phase_slot::U_Lam2, 3))
        return false;
    if (npr == 4 || npr > 7) {
        // Values and codewords side by side.
        std::array<float, 4> v{};
        if (!Read_Reals("ffff", v) || Code_Refused(v[1]) || Code_Refused(v[3])) return false;
        pp.V(phase_slot::S_L) = v[0];
        pp.C(phase_slot::S_L) = v[1];
        pp.V(phase_slot::D_L) = v[2];
        pp.C(phase_slot::D_L) = v[3];
    }
    // What the phase's profile here does not use the run takes as 0; the writer gives it back.
    for (int slot = 1; slot <= Unused_Slot_Range; ++slot) Set_Aside_Unused_Figures(n, slot, p);
    return true;
}

}  // namespace

void Read_Profile_Records(int n) {
    for (int p = 1; p <= Dimensions.Number_of_Patterns; ++p) {
        if (Pattern_Block.Phase_Contribution(n, p) == 0) continue;
        if (!Read_Pattern_Block(n, p) || !Read_Model_Records(n, p) || !Close_Pattern_Block(n, p))
            return;
    }
    Read_Propagation_Vectors(n);
}

}  // namespace engine
