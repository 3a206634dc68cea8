/*
 * Writes two plain-text listings to a numbered output unit: the index inequalities that bound a
 * group's reciprocal asymmetric unit, and a structure factor table closed by a summary. The first
 * maps the group to a region and looks up a fixed text for it, or sets the module's error when no
 * region fits. The second reads its list without changing it, scanning the index extremes before
 * it prints the rows.
 */
#include "crystal/reflection_listings.h"

#include <algorithm>
#include <limits>
#include <string>

#include "crystal/reflection_asu.h"
#include "numerics/array.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "symmetry/symmetry_record.h"

namespace quarnel {

namespace {

using detail::Asu_Region;

constexpr std::size_t Asu_Line_Length = 120;

// The inequalities that describe a region, as printed.
std::string_view Inequality_Text(Asu_Region region) {
    // There is no default label, so a compiler can warn when a region is added without its text.
    // The return after the switch serves a value outside the enumeration.
    switch (region) {
        case Asu_Region::None:
            return "";
        case Asu_Region::Triclinic:
            return "hkl: l >=0    hk0: h >=0    0k0: k >=0";
        case Asu_Region::Monoclinic_B:
            return "hkl: k >=0, l >=0   hk0: h >=0";
        case Asu_Region::Monoclinic_C:
            return "hkl: k >=0, l >=0   h0l: h >=0";
        case Asu_Region::Monoclinic_A:
            return "hkl: h >=0, l >=0   0kl: l >=0";
        case Asu_Region::Orthorhombic:
            return "hkl: h >=0, k >=0, l >=0";
        case Asu_Region::Tetragonal_4m:
            return "hkl: h >=0, l >=0 with k >=0 if h =0 and k >0 if h >0";
        case Asu_Region::Tetragonal_4mmm:
            return "hkl: h >=0, k >=0, l >=0 and h >=k";
        // The rhombohedral-axes units print the texts of their classes on hexagonal axes.
        case Asu_Region::Trigonal_3:
        case Asu_Region::Rhombohedral_3:
            return "hkl: h+k>0, l>0    hk0: h>0, k>=0";
        case Asu_Region::Trigonal_31m:
            return "hkl: h >=0, h >=k >0   and  h0l: h >=0, l >=0";
        case Asu_Region::Trigonal_3m:
        case Asu_Region::Rhombohedral_3m:
            return "hkl: h >=0  h >=k  and   hhl: h >=0, l >=0";
        case Asu_Region::Hexagonal_6m:
            return "hkl: h > 0, k > 0, l >=0   and  0kl: k >=0, l >=0";
        case Asu_Region::Hexagonal_6mmm:
            return "hkl: h >=0, k >=0, l >=0 with h >=k";
        case Asu_Region::Cubic_m3:
            return "hkl: h > l, k > l, l >=0  and   hkk: k >=0, h >=k";
        case Asu_Region::Cubic_m3m:
            return "hkl: h >=0, k >=0, l >=0 with h >=k  and k >=l";
    }
    return "";
}

bool Is_Neutron_Mode(std::string_view mode) {
    // Taking the head from position 0 also works for a mode shorter than three characters, even an
    // empty one. Mixed case such as "Nuc" does not match.
    const std::string_view head = mode.substr(0, 3);
    return head == "NUC" || head == "nuc";
}

}  // namespace

void Print_Reciprocal_Asu(const SpaceGroup_Record& Spg, std::optional<int> Unit) {
    const Asu_Region region = detail::Asu_Region_Of(Spg);
    // Tested before anything is written, so a failed call leaves no heading without its
    // inequalities.
    if (region == Asu_Region::None) {
        Set_Reflections_Error(" SpaceGroup Laue Wrong");
        return;
    }
    const std::string line = " [" + Padded(Spg.Laue_Class, Spg_Laue_Class_Length) + "]  " +
                             std::string(Inequality_Text(region));
    const int lun = Unit.value_or(runtime::Console_Output_Unit);
    runtime::Write_Line(lun, " => Reciprocal Asymmetric Unit ");
    runtime::Write_Line(lun, "   " + Padded(line, Asu_Line_Length));
}

void Write_Reflection_SF_List(const Reflection_List_Record& List, std::optional<int> Unit,
                              std::optional<std::string_view> Mode) {
    using runtime::Write_Formatted;
    using runtime::Write_Line;
    const int lun = Unit.value_or(runtime::Console_Output_Unit);
    const bool neutrons = Mode && Is_Neutron_Mode(*Mode);
    // The presence of a mode decides here, not its text: an empty string still gives the two blank
    // lines.
    if (Mode) {
        Write_Line(lun, "");
        Write_Line(lun, "");
    }
    if (neutrons) {
        Write_Line(lun, "    LIST OF REFLECTIONS AND STRUCTURE FACTORS(NEUTRONS)");
        // The underline matches the title's length: 41 characters up to the parenthesis plus 10
        // for "(NEUTRONS)" make 51, and plus 8 for "(X-RAYS)" make 49.
        Write_Line(lun, "    " + std::string(51, '='));
    } else {
        Write_Line(lun, "    LIST OF REFLECTIONS AND STRUCTURE FACTORS(X-RAYS)");
        Write_Line(lun, "    " + std::string(49, '='));
    }

    // The extremes start at the opposite ends of int's range, so the first record replaces both.
    // With an empty array these starting values reach the summary.
    IVec3 high{{std::numeric_limits<int>::min(), std::numeric_limits<int>::min(),
                std::numeric_limits<int>::min()}};
    IVec3 low{{std::numeric_limits<int>::max(), std::numeric_limits<int>::max(),
               std::numeric_limits<int>::max()}};
    for (const Reflection_Record& r : List.Reflections)
        for (int j = 1; j <= 3; ++j) {
            high(j) = std::max(high(j), r.Hkl(j));
            low(j) = std::min(low(j), r.Hkl(j));
        }

    Write_Line(lun, "");
    Write_Line(lun, "   H   K   L   Mult  SinTh/Lda    |Fobs|      SFobs        |Fc|       Delta");
    Write_Line(lun, "");
    // Count is a plain field that can differ from the array's size, so the smaller of the two
    // bounds the rows; a negative Count gives none. The total printed below is Count itself.
    const int n = std::min(List.Count, List.Reflections.size());
    for (int i = 1; i <= n; ++i) {
        const Reflection_Record& r = List.Reflections(i);
        // A row takes 3 x 4 + 5 + 5 x 12 = 77 columns. The last value is computed here and keeps
        // its sign: negative where Fc exceeds Fobs.
        Write_Formatted(lun, "(3i4,i5,5f12.5)", r.Hkl(1), r.Hkl(2), r.Hkl(3), r.Mult, r.Sinthl,
                        r.Fobs, r.SFobs, r.Fc, r.Fobs - r.Fc);
    }
    Write_Line(lun, " ");
    Write_Line(lun, " ");
    Write_Formatted(lun, "(a,i6)", " => Number of Reflections: ", List.Count);
    Write_Formatted(lun, "(a,i4,3x,a,i4,3x,a,i4)", " => H_max: ", high(1), " K_max: ", high(2),
                    " L_max: ", high(3));
    Write_Formatted(lun, "(a,i4,3x,a,i4,3x,a,i4)", " => H_min: ", low(1), " K_min: ", low(2),
                    " L_min: ", low(3));
    Write_Line(lun, " ");
}

}  // namespace quarnel
