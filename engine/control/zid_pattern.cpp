// The per-pattern records after the output flags: instrument records with their VARY and FIX lines,
// cycle and range records, background points, excluded regions and additional scattering factors.

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "engine/control/codes.h"
#include "engine/control/zid_lines.h"
#include "engine/control/zid_reader.h"
#include "engine/control/zid_sections.h"
#include "engine/storage/data_model.h"
#include "engine/storage/instrument_resolution.h"
#include "engine/storage/record_lines.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/strings_core.h"

namespace engine {

namespace rt = quarnel::runtime;
using namespace zid;

namespace {

int npatt() {
    return Dimensions.Number_of_Patterns;
}

// Slot of the wavelength ratio and the slot before the first background point.
constexpr int Ratio_Slot = 13;
constexpr int Background_Slot0 = 13;

std::string of_pattern(int t) {
    return " of pattern#" + I_Field(t, 3);
}

bool is_time_of_flight_or_energy(int t) {
    return Pattern_Block.Uni(t) == 1 || Pattern_Block.Uni(t) == 2;
}

// The record of pattern t's conditions by the names of its fields, as a refusal names it: the one
// of time of flight and energy dispersion, of a single-crystal or Laue block, or of a wavelength.
std::string Instrument_Record_Name(int t) {
    const std::string of = " of pattern " + std::to_string(t);
    if (Pattern_Block.Uni(t) == 10)
        return "the integrated-intensity block" + of + " (Sets Inc_Spect. Abs_Model ...)";
    if (is_time_of_flight_or_energy(t))
        return "the instrument record" + of + " (Bkpos Wdt Iabscor)";
    return "the instrument record" + of + " (Lambda1 Lambda2 Ratio ...)";
}

// The range record of pattern t in the multi-pattern form by the names of its fields.
std::string Range_Record_Name(int t) {
    const std::string of = "the range record of pattern " + std::to_string(t);
    switch (Pattern_Block.Uni(t)) {
        case 1:
            return of + " (TOF-min <Step> TOF-max ...)";
        case 2:
            return of + " (Emin <Step> Emax ...)";
        default:
            return of + " (Thmin Step Thmax ...)";
    }
}

bool read_time_of_flight_record(int t) {
    auto& pb = Pattern_Block;
    if (!Read_Record("ffi", pb.Bkpos(t), pb.Wdt(t), pb.Iabscor(t))) return false;
    Record_Lines.Instrument[static_cast<std::size_t>(t)] = quarnel::FindFMT_Line_Number;
    if (!Selector_Held("Iabscor" + of_pattern(t), pb.Iabscor(t),
                       pb.Iabscor(t) >= 0 && pb.Iabscor(t) <= 4, "0 to 4",
                       quarnel::FindFMT_Line_Number))
        return false;
    Read_Vary_Fix_Lines(t);
    if (quarnel::FindFMT_Error_Code != 0) return false;
    pb.Lambda(1, t) = pb.Lambda(2, t) = 1.0f;
    pb.Lambda_Weights(1, t) = pb.Lambda_Weights(2, t) = 1.0f;
    if (pb.Uni(t) == 1) {
        if (std::abs(pb.Job(t)) == 3 || pb.Prf(t) == 1) pb.Prf(t) = 3;
        const int npr = pb.Npr(t);
        if (npr != 7 && npr != 9 && npr != 10 && npr != 13) pb.Npr(t) = 9;
    }
    return true;
}

// A wavelength of 0 or below is none: every peak position and intensity factor would divide by
// it. One below 0.000005 angstrom, four thousand times shorter than the shortest wavelength
// diffraction uses (some 0.02 angstrom, of electrons), is no radiation's, and a tiny or denormal
// one gives infinite reciprocal distances. The second wavelength counts only where the ratio
// gives it an intensity. A longer wavelength means what it says at any size.
constexpr float Least_Wavelength = 0.000005f;

bool wavelengths_usable(int t, float lambda1, float lambda2, float ratio) {
    // A tiny second wavelength sets the reflections' range even where the ratio gives it none.
    const bool second = ratio == 0.0f ? !(lambda2 > 0.0f && lambda2 < Least_Wavelength)
                                      : lambda2 >= Least_Wavelength;
    if (lambda1 >= Least_Wavelength && second) return true;
    Set_Error("  Wavelengths of pattern#" + I_Field(t, 3) + ": " +
                  rt::Format_Text("(2g14.6)", lambda1, lambda2) +
                  ", ratio: " + std::string(quarnel::Trimmed(rt::Format_Text("(g14.6)", ratio))),
              " A wavelength must be above 0, at least 0.000005 (Lambda2 too, where the ratio is "
              "not 0)",
              Line_Number_Line(quarnel::FindFMT_Line_Number));
    return false;
}

bool read_wavelength_record(int t) {
    auto& pb = Pattern_Block;
    float lambda1 = 0, lambda2 = 0, ratio = 0, cthm = 0, mur = 0, rpolarz = 0, mur2 = 0;
    if (!Read_Record("ffffffffff", lambda1, lambda2, ratio, pb.Bkpos(t), pb.Wdt(t), cthm, mur,
                     pb.AsyLim(t), rpolarz, mur2))
        return false;
    Record_Lines.Instrument[static_cast<std::size_t>(t)] = quarnel::FindFMT_Line_Number;
    const bool from_file = pb.Res(t) != 0;
    if (from_file && Instrument_Resolution.Irf_Wave(t)) {
        Name_Resolution_Override("Lambda1", 1, lambda1, pb.Lambda(1, t));
        Name_Resolution_Override("Lambda2", 2, lambda2, pb.Lambda(2, t));
        // A negative ratio of the record (separate widths of the second wavelength) is lost too.
        Name_Resolution_Override("Ratio", 3, ratio, pb.Lambda_Weights(2, t));
        ratio = pb.Lambda_Weights(2, t);
    } else {
        if (!wavelengths_usable(t, lambda1, lambda2, ratio)) return false;
        pb.Lambda(1, t) = lambda1;
        pb.Lambda(2, t) = lambda2;
    }
    if (!(from_file && Instrument_Resolution.Irf_Cthm(t)))
        pb.Cthm(t) = cthm;
    else
        Name_Resolution_Override("Cthm", 6, cthm, pb.Cthm(t));
    if (!(from_file && Instrument_Resolution.Irf_Rpolarz(t)))
        pb.Rpolarz(t) = rpolarz;
    else
        Name_Resolution_Override("Rpolarz", 9, rpolarz, pb.Rpolarz(t));
    if (mur < 0.0f) {
        pb.Iabscor(t) = 4;
        mur = -mur;
    } else if (mur > 1.0e-4f) {
        pb.Iabscor(t) = pb.Ilo(t) == 2 ? 1 : 2;
    }
    pb.Ratio_Negative(t) = ratio < 0.0f ? 1 : 0;
    ratio = std::abs(ratio);
    pb.Lambda_Weights(1, t) = 1.0f;
    pb.Lambda_Weights(2, t) = ratio;
    if (ratio > 0.0f && ratio < 1.0f && mur2 < 1.0e-9f) mur2 = mur;
    pb.muR(1, t) = mur;
    pb.muR(2, t) = mur2;
    if (pb.Wdt(t) < 3.0f) pb.Wdt(t) = 3.0f;
    Read_Vary_Fix_Lines(t);
    if (quarnel::FindFMT_Error_Code != 0) return false;
    if (pb.Vary_Flag(t) && Contains(pb.Vary_Line(t), "ratio")) {
        Global_Params.Global_Param_Values(Ratio_Slot, t) = ratio;
        Global_Params.Global_Param_Codes(Ratio_Slot, t) = 1.0f;
    }
    return true;
}

// Range values below a resolution file never lower what the file gave.
void store_range(int t, const std::array<float, 5>& r) {
    auto& pb = Pattern_Block;
    std::array<float*, 5> held = {&pb.Thmin(t), &pb.Step(t), &pb.Thmax(t), &pb.PSD(t),
                                  &pb.Sent0(t)};
    for (int k = 0; k < 5; ++k) {
        *held[k] = pb.Res(t) == 0 ? r[k] : std::max(r[k], *held[k]);
    }
}

bool in_excluded_region(int t, float x) {
    for (int r = 1; r <= Pattern_Block.Nex(t); ++r)
        if (Pattern_Block.Excl_Low(r, t) <= x && x <= Pattern_Block.Excl_High(r, t)) return true;
    return false;
}

bool read_background_of_pattern(int t) {
    auto& pb = Pattern_Block;
    auto& gp = Global_Params;
    const int nba = pb.Nba(t);
    const int given = pb.Nba_Sign(t) < 0 ? -nba : nba;
    if (given >= 2 || given <= -6) {
        for (int j = 1; j <= nba; ++j) {
            float& code = gp.Global_Param_Codes(Background_Slot0 + j, t);
            if (!Read_Record("fff", pb.Bkg_Pos(j, t),
                             gp.Global_Param_Values(Background_Slot0 + j, t), code) ||
                Code_Refused(code))
                return false;
            Record_Lines
                .Background_Point[static_cast<std::size_t>(t)][static_cast<std::size_t>(j)] =
                quarnel::FindFMT_Line_Number;
            if (std::abs(code) > 0.5f) pb.Background_Refined(t) = true;
        }
    }
    for (int r = 1; r <= pb.Nex(t); ++r)
        if (!Read_Record("ff", pb.Excl_Low(r, t), pb.Excl_High(r, t))) return false;
    if (pb.Vary_Flag(t) && Contains(pb.Vary_Line(t), "backgd")) {
        for (int j = 1; j <= nba; ++j) {
            if (in_excluded_region(t, pb.Bkg_Pos(j, t))) continue;
            float& code = gp.Global_Param_Codes(Background_Slot0 + j, t);
            if (std::abs(code) < 0.05f) code = 1.0f;
        }
        pb.Background_Refined(t) = true;
    }
    if (pb.Fix_Flag(t) && Contains(pb.Fix_Line(t), "backgd")) {
        for (int j = 1; j <= nba; ++j) gp.Global_Param_Codes(Background_Slot0 + j, t) = 0.0f;
        pb.Background_Refined(t) = false;
    }
    return true;
}

bool read_scattering_entry(int t, int k) {
    auto& pb = Pattern_Block;
    std::string name;
    if (!Read_Record("4ffi", name, pb.Scatt_Value1(k, t), pb.Scatt_Value2(k, t),
                     pb.Scatt_Type(k, t)))
        return false;
    Record_Lines.Scattering_Factor[static_cast<std::size_t>(t)][static_cast<std::size_t>(k)] =
        quarnel::FindFMT_Line_Number;
    pb.Scatt_Name(k, t) = quarnel::Fixed_Text(name, 4);
    const int type = pb.Scatt_Type(k, t);
    const int job = std::abs(pb.Job(t));
    if ((job == 1 || job == 3) && type == 0) return true;
    if (type == 0) quarnel::Set_Lower_Case(pb.Scatt_Name(k, t));
    if (type == 2) return true;
    if (pb.Nsc(t) < 0) {
        int n = 0;
        while (n < N_FORM - 1) {
            float x = 0, y = 0;
            if (!Read_Record("ff", x, y)) return false;
            if (std::abs(x + 100.0f) < 1.0e-4f) break;
            ++n;
            pb.Scatt_Table_X(n, k, t) = x;
            pb.Scatt_Table_Y(n, k, t) = y;
        }
        pb.Scatt_Table_Count(k, t) = n;
        return true;
    }
    for (int pairs = 0;;) {
        std::array<float, 9> c{};
        if (!Read_Record("fffffffff", c)) return false;
        if (std::abs(c[2]) > 1.0e-6f) {
            for (int i = 1; i <= 9; ++i) pb.Scatt_Table_Y(i, k, t) = c[i - 1];
            return true;
        }
        if (++pairs >= N_FORM) {
            Set_Error(" Too many scattering factor entries ");
            return false;
        }
        Name_Record_Not_Taken(
            "a pair before the coefficients of a scattering factor, which the "
            "run does not use");
        pb.Scatt_Extra_Pairs(1, pairs, t) = c[0];
        pb.Scatt_Extra_Pairs(2, pairs, t) = c[1];
    }
}

}  // namespace

namespace zid {

bool Read_Instrument_Records() {
    auto& pb = Pattern_Block;
    if (Run_Controls.Cry != 0 && pb.Uni(1) != 10) {
        pb.Lambda_Weights.fill(1.0f);
        return true;
    }
    for (int t = 1; t <= npatt(); ++t) {
        if (pb.Int_Flag(t) && pb.Uni(t) != 10) continue;
        Reading(Instrument_Record_Name(t));
        if (pb.Uni(t) == 10) {
            Read_SXtal_Laue_Block(t);
            if (quarnel::FindFMT_Error_Code != 0) return false;
        } else if (is_time_of_flight_or_energy(t)) {
            if (!read_time_of_flight_record(t)) return false;
        } else if (!read_wavelength_record(t)) {
            return false;
        }
    }
    return true;
}

namespace {

// No cycle count (0) means one cycle; a negative count is a mistake that no cycle can mend. Any
// other count, convergence limit and relaxation factor is the user's choice, which the listing
// writes whole: a relaxation factor that carries the shifts far off is refused by the cycles'
// step rule, which ends such a run far from a fit.
bool cycles_count_valid() {
    const auto& rc = Run_Controls;
    if (rc.NCY < 0) {
        Set_Error("  Number of cycles (NCY):" + I_Field(rc.NCY, 8),
                  " The number of cycles must not be negative",
                  Line_Number_Line(quarnel::FindFMT_Line_Number));
        return false;
    }
    return true;
}

}  // namespace

bool Read_Cycle_And_Range_Records() {
    auto& rc = Run_Controls;
    auto& pb = Pattern_Block;
    if (rc.Single_Pattern_Form) {
        Reading("the cycle and range record (NCY Eps R_at ...)");
        std::array<float, 5> r{};
        if (!Read_Record("iffffffffff", rc.NCY, rc.Eps, rc.R_at, rc.R_an, rc.R_pr, rc.R_gl, r))
            return false;
        if (!cycles_count_valid()) return false;
        Record_Lines.Range[1] = quarnel::FindFMT_Line_Number;
        // A single-crystal or Laue pattern has no range: values given for it are named.
        if (pb.Uni(1) != 10)
            store_range(1, r);
        else if (std::any_of(r.begin(), r.end(), [](float v) { return v != 0.0f; }))
            Take_Fields(6);
    } else {
        Reading("the cycle record (NCY Eps R_at ...)");
        if (!Read_Record("ifffff", rc.NCY, rc.Eps, rc.R_at, rc.R_an, rc.R_pr, rc.R_gl))
            return false;
        if (!cycles_count_valid()) return false;
        for (int t = 1; t <= npatt(); ++t) {
            if (pb.Int_Flag(t)) continue;
            Reading(Range_Record_Name(t));
            std::array<float, 5> r{};
            if (!Read_Record("fffff", r)) return false;
            Record_Lines.Range[static_cast<std::size_t>(t)] = quarnel::FindFMT_Line_Number;
            store_range(t, r);
        }
    }
    if (rc.Eps < 0.001f) rc.Eps = 0.01f;
    if (rc.NCY < 1) rc.NCY = 1;
    return true;
}

bool Read_Background_Records() {
    auto& pb = Pattern_Block;
    for (int t = 1; t <= npatt(); ++t) {
        if (pb.Bkpos(t) <= 0.0f) pb.Bkpos(t) = (pb.Thmax(t) - pb.Thmin(t)) / 2.0f;
        if (pb.Int_Flag(t)) continue;
        if (!read_background_of_pattern(t)) return false;
    }
    return true;
}

bool Read_Scattering_Factors() {
    for (int t = 1; t <= npatt(); ++t) {
        const int n = std::abs(Pattern_Block.Nsc(t));
        for (int k = 1; k <= n; ++k)
            if (!read_scattering_entry(t, k)) return false;
    }
    return true;
}

}  // namespace zid

}  // namespace engine
