/*
 * Builds the reflection list of a phase from its cell and symmetry, and can later tell whether a
 * changed cell would give a list of another length. The pattern's range becomes bounds on
 * sin(theta)/lambda and on position, and the library lists the unique indices between them. Each
 * triple, alone or shifted by propagation vectors, is placed per wavelength in Reflection_Arrays
 * after the earlier phases' entries. Generated_Reflection_Count follows the same path without
 * keeping entries, so its tests have to stay in step with Generate_Reflections;
 * Reflection_Lists_Changed sets its result against the stored count.
 */
#include "engine/data/reflections_generate.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "crystal/reflection_generation.h"
#include "crystal/reflection_records.h"
#include "engine/data/reflections_corrections.h"
#include "engine/data/reflections_peak.h"
#include "engine/data/reflections_sort.h"
#include "engine/io/listing_fields.h"
#include "engine/io/run_io.h"
#include "engine/profiles/profile_kernels.h"
#include "engine/storage/data_model.h"
#include "engine/storage/record_lines.h"
#include "numerics/fixed_text.h"
#include "numerics/math_core.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "symmetry/symmetry_construct.h"

namespace engine {

namespace {

namespace rt = quarnel::runtime;
using quarnel::Vec3;

constexpr float Pi = 3.14159265f;
constexpr int Listing = 7;

// The spaced Laue symbol joined to a lattice letter for the group of lattice conditions.
std::string Laue_Symbol_Suffix(std::string_view laue) {
    // Each text begins with a space because the caller puts the lattice letter directly before it:
    // "I" and "4/mmm" make "I 4/m m m".
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 11> table{{
        {"-1", " -1"},
        {"2/m", " 2/m"},
        {"mmm", " m m m"},
        {"4/m", " 4/m"},
        {"4/mmm", " 4/m m m"},
        {"-3", " -3"},
        {"-3m", " -3 m"},
        {"6/m", " 6/m"},
        {"6/mmm", " 6/m m m"},
        {"m-3", " m -3"},
        {"m-3m", " m - 3 m"},
    }};
    for (const auto& [key, text] : table) {
        if (quarnel::Trimmed(laue) == key) return std::string(text);
    }
    // A class not in the table gets the lowest symmetry of them, which makes only hkl and -h-k-l
    // equivalent.
    return " -1";
}

// The limits of the generation: sin(theta)/lambda, d, the window of positions and the density
// factor.
struct Limits {
    // The bounds come in pairs through s = 1/(2d): smin belongs to dmax and smax to dmin.
    float smin = 0.0f, smax = 0.0f, dmin = 0.0f, dmax = 0.0f;
    float xlow = 0.0f, xhigh = 0.0f, density = 0.0f;
    float report_smin = 0.0f;  // the lower limit the listing gives (time of flight: 1/dmax)
};

// With fewer than two points there is no span to divide, and the pattern's given Step is used
// instead.
float mean_step(int n) {
    const int npts = std::clamp(Pattern_Block.NPTS(n), 0, Dimensions.MaxPOINT);
    if (npts < 2) return Pattern_Block.Step(n);
    return (Point_Arrays.TXV(npts, n) - Point_Arrays.TXV(1, n)) / (npts - 1);
}

// Steps within a case depend on their order, as the d bounds come from the s bounds or the
// reverse, after the margins are applied. A kind of data not listed returns all zeros.
Limits limits_of(int n, int p) {
    const auto& pb = Pattern_Block;
    const auto& pp = Phase_Pattern_Params.Phase_Param_Values;
    Limits lim;
    const float thmin = pb.Thmin(n), thmax = pb.Thmax(n);
    const float lambda1 = pb.Lambda(1, n), lambda2 = pb.Lambda(2, n);
    const float dmin_user = pb.Dlim(p, n);
    const float volume = Phase_Flags.Phase_Cell(p).Volume;
    const float step = mean_step(n);
    switch (pb.Uni(n)) {
        case 0: {
            // thmin * Pi / 360 is half of thmin in radians. The floor of 0.001 keeps dmax finite
            // when the range starts at 0.
            lim.smin = std::max(std::sin(thmin * Pi / 360.0f) / lambda1, 0.001f);
            // A width at half the Bragg angle of the upper limit.
            const float t = thmax * Pi / 720.0f, tt = std::tan(t), ct = std::cos(t);
            const float HG2 = pp(p, phase_slot::U, n) * tt * tt + pp(p, phase_slot::V, n) * tt +
                              pp(p, phase_slot::W, n) + pp(p, phase_slot::GauSiz, n) / (ct * ct);
            // U, V and W can make the squared width negative; a tiny width then replaces the root.
            const float HG = HG2 < 1.0e-20f ? 1.0e-10f : std::sqrt(HG2);
            float H = HG;
            if (pb.Phase_Npr(p, n) == 7) {
                // A negative Lorentzian estimate widens nothing.
                const float HL =
                    std::max(0.0f, pp(p, phase_slot::X, n) * tt + pp(p, phase_slot::Y, n) / ct);
                float eta;
                // H becomes the width combined from both parts. The call also fills eta, which is
                // not needed here.
                Calc_TCH_Width_Eta(HG, HL, H, eta);
            }
            // The margin past thmax, in degrees. For a wavelength between 0.5 and 2.5, H = 0.2 and
            // Wdt = 10 give 4, or 12 with propagation vectors, so a thmax of 120 becomes 124 or
            // 132.
            float e = H * pb.Wdt(n) * (Phase_Flags.Nvk(p) > 0 ? 6.0f : 2.0f);
            if (lambda1 < 0.5f) e *= 0.5f;
            if (lambda1 > 2.5f) e *= 3.0f;
            // These phases get no margin: their list ends at thmax itself.
            if (std::abs(Phase_Flags.Jbt(p)) == 2) e = 0.0f;
            const float thmax_r = thmax * Pi / 360.0f;
            // The margin is halved along with the angle. The cap of 89.5 degrees on theta agrees
            // with the 179 of xhigh.
            lim.smax = std::sin(std::min(thmax_r + e * Pi / 360.0f, 1.5620697f)) / lambda1;
            lim.xhigh = std::min(thmax + e, 179.0f);
            lim.xlow = thmin;
            // At the same angle the longer wavelength reaches the smaller sin(theta)/lambda and
            // the shorter one the larger, so the range has to cover both. Wavelengths of 1.540 and
            // 1.544 lower smin by about 0.26 percent.
            if (lambda1 < lambda2) lim.smin *= lambda1 / lambda2;
            if (lambda2 > 0.0f && lambda2 < lambda1) lim.smax *= lambda1 / lambda2;
            // Applied after the wavelength ratio, which could otherwise lift smax above the user's
            // limit again. dmax and dmin then follow from the final values.
            if (dmin_user > 0.001f && 0.5f / dmin_user <= lim.smax) lim.smax = 0.5f / dmin_user;
            lim.dmax = 0.5f / lim.smin;
            lim.dmin = 0.5f / lim.smax;
            lim.density = volume * 0.8772982f * step / (lambda1 * lambda1 * lambda1);
            lim.report_smin = lim.smin;
            break;
        }
        case 1: {
            float tmin = thmin;
            // An excluded region over the start of the range moves the start: thmin 5000 with a
            // first region from 0 to 8000 gives 8000. Regions after the first are not looked at.
            if (pb.Nex(n) >= 1 && pb.Excl_Low(1, n) <= tmin && tmin < pb.Excl_High(1, n)) {
                tmin = pb.Excl_High(1, n);
            }
            const float dtt1 = pb.Dtt1_Total(n);
            lim.dmax = thmax / (pb.Npr(n) == 10 ? pb.Dtt1t_Total(n) : dtt1);
            float d0 = tmin / dtt1;
            // With tmin 8000 and dtt1 10000, d0 = 0.8 takes the 0.15 step to 0.65, so xlow becomes
            // 6500 and peaks centred a little before the range are let in.
            d0 -= d0 < 0.5f ? 0.05f : d0 < 0.6f ? 0.08f : d0 < 0.7f ? 0.1f : 0.15f;
            lim.dmin = std::max(d0, 0.1f);
            if (dmin_user > 0.001f && lim.dmin <= dmin_user) lim.dmin = dmin_user;
            lim.smin = 0.5f / lim.dmax;
            lim.smax = 0.5f / lim.dmin;
            lim.xlow = dtt1 * lim.dmin;
            lim.xhigh = thmax;
            lim.density = volume * 4.0f * Pi * step / dtt1;
            lim.report_smin = lim.smin;
            // Every reflection down to dmin is generated; the window of positions decides.
            lim.smin = 0.0f;
            break;
        }
        case 2: {
            float emax = thmax;
            const int nex = std::clamp(pb.Nex(n), 0, IEXCL);
            // The last region is the one that matters here, since the high end of the energies
            // gives the smallest d.
            if (nex >= 1 && pb.Excl_Low(nex, n) < emax && emax < pb.Excl_High(nex, n)) {
                emax = pb.Excl_Low(nex, n);
            }
            const float C = pb.Dtt1_Total(n);
            lim.dmax = C / thmin;
            lim.dmin = C / emax;
            lim.smin = 0.5f / lim.dmax;
            lim.smax = 0.5f / lim.dmin;
            if (dmin_user > 0.001f) {
                // smax is narrowed first and dmin taken from it again, so that the two still
                // describe the same limit.
                lim.smax = std::min(lim.smax, 0.5f / dmin_user);
                lim.dmin = 0.5f / lim.smax;
            }
            lim.xlow = thmin;
            lim.xhigh = thmax;
            lim.density = volume * 4.0f * Pi * step / C;
            lim.report_smin = lim.smin;
            break;
        }
        case 3:
        case 4: {
            // The position is 4 pi sin(theta)/lambda for kind 3 and 1/d for kind 4. The density
            // factor stays 0 for both.
            const float f = pb.Uni(n) == 3 ? 4.0f * Pi : 2.0f;
            lim.smin = thmin / f;
            lim.smax = thmax / f;
            lim.dmax = 0.5f / lim.smin;
            lim.dmin = 0.5f / lim.smax;
            lim.xlow = thmin;
            lim.xhigh = thmax;
            lim.report_smin = lim.smin;
            break;
        }
        default:
            break;
    }
    return lim;
}

void write_laue_line(std::string_view laue, int n, bool list = true) {
    if (!list) return;
    Write_Listing(Listing, "(/,a,a,a,i3)", " => Laue symmetry ", quarnel::Padded(laue, 5),
                  " will be used to generate HKL for pattern# ", n);
}

// The group from which the reflections are generated, with the Laue line of the listing (`list`).
void generation_group(int p, int n, quarnel::SpaceGroup_Record& group, bool list = true) {
    auto& pf = Phase_Flags;
    const int jbt = std::abs(pf.Jbt(p));
    const quarnel::SpaceGroup_Record& own = pf.Phase_SpaceGroup(p);
    if (pf.Isy(p) == 0) {
        // A magnetic phase can show reflections that the glide planes and screw axes of its own
        // group forbid, so only the lattice letter and the Laue class go into the group used here.
        if ((jbt == 10 || jbt == 15) && pf.Mag_Symmetry_Below(p) == 1) {
            const std::string symbol = own.Lattice_Type + Laue_Symbol_Suffix(own.Laue_Class);
            quarnel::Set_SpaceGroup(symbol, group);
            write_laue_line(group.Laue_Class, n, list);
            if (list)
                rt::Write_Line(Listing,
                               " => Only Lattice reflection conditions are considered (magnetic phase)");
        } else {
            group = own;
            write_laue_line(group.Laue_Class, n, list);
        }
        return;
    }
    if (jbt == 1 || jbt == 5 || jbt == 10) {
        // A reference into Phase_Flags: changing "P 1" to "P -1" lasts beyond this call. The whole
        // trimmed symbol has to match, so "P 1 2 1" is left alone.
        std::string& symbol = pf.Space_Group_Symbol(p);
        for (std::string_view letter : {"P", "A", "B", "C", "I", "F", "R"}) {
            if (quarnel::Trimmed(symbol) == std::string(letter) + " 1") {
                symbol = std::string(letter) + " -1";
                break;
            }
        }
    }
    quarnel::Set_SpaceGroup(pf.Space_Group_Symbol(p), group);
    write_laue_line(group.Laue_Class, n, list);
}

// The cell record of phase p in pattern n, which with the range sets how many reflections the
// phase has: the line a stop for their count names.
void name_cell_record(int p, int n) {
    // The clamps keep both table indices valid whatever p and n are. Without a known place no line
    // is written.
    const std::string place = Control_File_Place(
        Record_Lines.Cell[static_cast<std::size_t>(std::clamp(p, 0, NPHT))]
                         [static_cast<std::size_t>(std::clamp(n, 0, NPATT))],
        "the cell of phase " + std::to_string(p) + " in pattern " + std::to_string(n));
    if (!place.empty()) Write_Message(place);
}

void too_many(int max_reflections, int p, int n) {
    std::string count = std::to_string(max_reflections);
    if (count.size() < 4) count.insert(0, 4 - count.size(), ' ');
    rt::Write_Line(Listing, " " + count + "  Too many reflections");
    Write_Message_Num(" Too many reflections", max_reflections, 0.0f, 1);
    name_cell_record(p, n);
    Show_Stop_Warning(" Too many reflections ", 1);
}

}  // namespace

// Numbering starts after the stored counts of phases 1 to p - 1, so the phases of a pattern have
// to be generated in ascending order, and an earlier phase whose count changes shifts the entries
// of the later ones.
void Generate_Reflections(int n, int max_reflections, int p) {
    auto& pb = Pattern_Block;
    auto& pf = Phase_Flags;
    auto& r = Reflection_Arrays;
    max_reflections = std::min(max_reflections, Dimensions.MaxREFLX);

    int running = 0;
    for (int q = 1; q < p; ++q) running += pb.Phase_Refl_Count(q, n);
    const int before = running;
    Limits lim = limits_of(n, p);

    quarnel::SpaceGroup_Record group;
    generation_group(p, n, group);
    // At least one element is asked for, even with a capacity of 0.
    quarnel::Array<quarnel::Reflection_Short_Record, 1> list(std::max(max_reflections, 1));
    int count = 0;
    const quarnel::Cell_Type& cell = pf.Phase_Cell(p);
    // The flight times give the range of d through Dtt1 alone: a Dtt1 so small that the
    // longest time is no finite d, or not positive, leaves the pattern no range of d to take
    // reflections from, and the listing says so in place of limits that are no numbers.
    const bool no_range = pb.Uni(n) == 1 && !(std::isfinite(lim.dmax) && lim.dmax > 0.0f &&
                                              std::isfinite(lim.dmin) && lim.dmin > 0.0f);
    if (!no_range) {
        quarnel::Gen_Unique_Hkl(cell, group, true, lim.smin, lim.smax, count, list);
        // The library refuses a cell and range whose index ranges it cannot scan; the phase then
        // has no reflections to refine, whatever the listing would say of it.
        if (quarnel::Reflections_Error) {
            // The text after the routine's name says what the library met.
            const std::string& why = quarnel::Reflections_Error_Text;
            // A text such as "Routine: reason" is cut to "reason": colon + 2 steps over the colon
            // and the space. A text without them is given whole.
            const std::size_t colon = why.find(": ");
            Write_Message(" => Phase " + std::to_string(p) + " in pattern " + std::to_string(n) +
                          ": " + (colon == std::string::npos ? why : why.substr(colon + 2)));
            name_cell_record(p, n);
            Show_Stop_Warning(" The reflections of the phase cannot be generated ", 1);
        }
    }

    // count is still 0 in this case, so the loop below adds nothing and the phase ends with no
    // reflections.
    if (no_range) {
        const bool thermal = pb.Npr(n) == 10;
        Write_Listing(
            Listing, "(a,i3,a,a,1pe12.4,a)", " => Pattern#", n, ": no reflection generated, since ",
            thermal ? "Dtt1t =" : "Dtt1 =", thermal ? pb.Dtt1t_Total(n) : pb.Dtt1_Total(n),
            " gives no finite positive range of d");
    } else {
        Write_Listing(Listing, "(a,f8.4,a,f8.4,a)",
                      " => Reflections generated between S(1/d)min:", 1.0f / lim.dmax,
                      " A-1 and S(1/d)max:", 1.0f / lim.dmin, " A-1");
        Write_Listing(Listing, "(a,f8.4,a,f8.4,a)",
                      " =>                                    dmax:", lim.dmax,
                      " A   and      dmin:", lim.dmin, " A");
    }
    Write_Listing(Listing, "(a,i6)", " => The number of reflections generated is: ", count);
    Write_Listing(Listing, "(a,f14.4)", " => The max. scatt. variable (gen.ref.) is: ", lim.xhigh);
    const int irf = pb.Irf(p, n);
    if (pf.Isy(p) != 0) {
        if (irf == 0) {
            rt::Write_Line(
                Listing, " => A new file with relevant HKLs for the present model will be written");
            rt::Write_Line(Listing, "    because isym/=0");
            rt::Write_Line(Listing, "");
        } else if (irf < 0) {
            rt::Write_Line(Listing, " => (hkl) progenitors generated from space group symbol");
            rt::Write_Line(Listing,
                           "     a file with hkl-satellites relevant to the present model");
            rt::Write_Line(Listing, "     will be written");
            rt::Write_Line(Listing, "");
        }
    }
    const float dmin_user = pb.Dlim(p, n);
    const float lambda1 = pb.Lambda(1, n);
    // The position window is narrowed after the library call but before the first entry is made;
    // set_up holds lim by reference and so works with the new bounds.
    if (dmin_user > 0.001f) {
        Write_Listing(Listing, "(a,f14.6,a)",
                      " => Generation of reflections limited by user to d > dmin: ", dmin_user,
                      " Angstroms");
        if (pb.Uni(n) == 0) {
            lim.xhigh =
                std::min(lim.xhigh, 2.0f * quarnel::Arcsin_Deg(lambda1 / (2.0f * dmin_user)));
            Write_Listing(Listing, "(a,f14.6,a)",
                          "                                         2Theta(max) = ", lim.xhigh,
                          " degrees ");
        } else if (pb.Uni(n) == 1) {
            lim.xlow = std::max(lim.xlow, pb.Dtt1_Total(n) * dmin_user);
            Write_Listing(Listing, "(a,f14.6,a)",
                          "                                         T.O.F.(min) = ", lim.xlow,
                          " micro-seconds ");
        } else if (pb.Uni(n) == 2) {
            lim.xhigh = std::min(lim.xhigh, pb.Dtt1_Total(n) / dmin_user);
            Write_Listing(Listing, "(a,f14.6,a)",
                          "                                         Energy(max) = ", lim.xhigh,
                          " KeV ");
        }
    }

    const int nvk = std::clamp(pf.Nvk(p), 0, N_EQ);
    const bool pm_k = quarnel::Trimmed(pf.Nvk_Sign(p)) == "Y";
    // eff_k changes three things: the tolerance is tighter, a vector equal to an accepted one no
    // longer counts as a duplicate, and the intensity factor and weight of each entry are
    // multiplied by nvk.
    const bool eff_k = pm_k && pf.Eff_Moment(p);
    const float tol = eff_k ? 1.0e-5f : 1.0e-4f;
    const float sat_weight = eff_k ? static_cast<float>(nvk) : 1.0f;
    const int waves =
        (std::fabs(pb.Lambda(2, n)) < 0.001f || std::fabs(pb.Lambda(2, n) - lambda1) < 1.0e-6f) ? 1
                                                                                                : 2;
    const int jbt = std::abs(pf.Jbt(p));
    const Peak_Setup ps = Gather_Peak_Setup(n, p, lim.density, true);
    std::vector<Vec3> accepted;
    auto kvec = [&](int j) {
        return Vec3{{pf.Kvec_Values(p, 1, j), pf.Kvec_Values(p, 2, j), pf.Kvec_Values(p, 3, j)}};
    };
    auto same = [tol](const Vec3& a, const Vec3& b) {
        return std::fabs(a(1) - b(1)) <= tol && std::fabs(a(2) - b(2)) <= tol &&
               std::fabs(a(3) - b(3)) <= tol;
    };
    // A vector is also taken as present when its opposite is. With k = (0.5, 0, 0) already entered
    // as a satellite of the origin, (-1, 0, 0) + k = (-0.5, 0, 0) is dropped.
    auto duplicate = [&](const Vec3& v) {
        const Vec3 opposite{{-v(1), -v(2), -v(3)}};
        for (const Vec3& a : accepted) {
            if (same(opposite, a) || (!eff_k && same(v, a))) return true;
        }
        return false;
    };

    // Sets up one vector (with the integer indices hkl of its record) for each wavelength.
    auto set_up = [&](const Vec3& v, int h, int k, int l, int ivk, int mult, bool origin) {
        // Satellites of the origin skip the range test, since a short propagation vector can lie
        // below smin and would be lost.
        if (!origin) {
            const float s = quarnel::Calc_Sinthl_Real(v, cell);
            if (s > lim.smax || s < lim.smin) return;
        }
        // Room for both wavelengths is asked for here, so running cannot pass the capacity inside
        // the loop.
        if (running > max_reflections - 2) too_many(max_reflections, p, n);
        Listed_Reflection refl;
        refl.r = v;
        refl.h = h, refl.k = k, refl.l = l;
        refl.ivk = ivk;
        refl.m = mult;
        refl.s = quarnel::Calc_Sinthl_Real(v, cell);
        for (int w = 1; w <= waves; ++w) {
            Peak_Position pos;
            if (!Reflection_Peak_Position(ps, refl, w, running + 1, pos)) continue;
            // A satellite outside the scan is kept: its position moves with the vector.
            if (nvk == 0 && (pos.P < lim.xlow || pos.P > lim.xhigh)) continue;
            // The number is taken only now that the position is accepted, so a wavelength passed
            // over leaves no gap in the entries.
            ++running;
            if (nvk > 0) {
                if (static_cast<int>(accepted.size()) >= max_reflections) {
                    Write_Message_Num(" Too many reflections", max_reflections, 0.0f, 1);
                    name_cell_record(p, n);
                    Show_Stop_Warning(" Too many reflections ", 1);
                }
                // Done per wavelength, so a vector can stand in the list twice. The callers ask
                // duplicate before set_up, which is why the second wavelength is not refused as a
                // repeat of the first.
                accepted.push_back(v);
            }
            const Peak_Setup_Result set = Setup_Reflection_Peak(ps, refl, w, pos, running);
            // The set-up has to come first, as these lines multiply values already in the entry.
            r.REFS(running, refs_column::profile::Intensity_Factor, n) *= sat_weight;
            r.Intensity_Weight(running, n) *= sat_weight;
            // With atoms the starting intensities are the model's squared structure factors,
            // formed by the set-up once the phase's scattering tables are loaded.
            if (jbt != 2 || pf.Nat(p) != 0) continue;
            float zero_value = 0.0f;
            // With s = 1/(2d), 4 * s2 is 1/d squared; the calls below are handed both.
            const float s2 = refl.s * refl.s;
            if (pb.Uni(n) == 0) {
                Calc_PO_Correction_CW(n, running, w, p, 4.0f * s2, s2, v, ps.metric, pos.sin_theta,
                                      zero_value, 0);
            } else if (pb.Uni(n) == 1) {
                Calc_PO_Correction_TOF(n, p, running, 4.0f * s2, s2, v, ps.metric, zero_value, 0);
            } else if (pb.Uni(n) == 2) {
                Calc_PO_Correction_Energy(n, running, p, 4.0f * s2, s2, v, ps.metric, zero_value,
                                          0);
            }
            const float height = Observed_Peak_Height(ps, running, pos.P, set.density);
            // The observed height becomes a starting FF by dividing out its other factors: a
            // height of 500 with LP 20, scale 0.01, CORR 1 and MLT 8 gives 500 / 1.6 = 312.5. A
            // denominator that is zero or not finite leaves the small positive value 0.001.
            const float den = set.LP * ps.scale * r.CORR(running, n) * r.MLT(running, n);
            r.FF(running, n) = den != 0.0f && std::isfinite(den) ? height / den : 0.001f;
        }
    };

    bool origin_done = false;
    const int layer = pf.Layer_Kind(p), order = pf.Layer_Order(p);
    for (int i = 1; i <= count; ++i) {
        const quarnel::IVec3& hkl = list(i).Hkl;
        // Each index has to fit a signed byte. A triple that does not is passed over here, whereas
        // the file reader stops the run for it.
        if (std::any_of(hkl.begin(), hkl.end(), [](int x) { return x < -128 || x > 127; }))
            continue;
        if (layer >= 1 && layer <= 3) {
            // o1 and o2 are the two axes other than `layer`. A reflection with only the layer
            // index set stays when that index is a multiple of `order`: for layer 3 and order 2, 0
            // 0 4 stays and 0 0 3 goes. Testing order == 0 first avoids a remainder by zero.
            const int o1 = layer == 1 ? 2 : 1, o2 = layer == 3 ? 2 : 3;
            if (hkl(o1) == 0 && hkl(o2) == 0 && (order == 0 || hkl(layer) % order != 0)) continue;
        }
        // The satellites of 0 0 0 go in once and ahead of the others, so that later vectors are
        // compared with them. They are entered at the first triple to get this far; an empty list
        // gives none.
        if (nvk > 0 && !origin_done) {
            origin_done = true;
            for (int j = 2; j <= nvk + 1; ++j) {
                const Vec3 k = kvec(j - 1);
                // A zero vector would be the reflection 0 0 0 itself, which has no finite d.
                if (std::fabs(k(1)) + std::fabs(k(2)) + std::fabs(k(3)) < 1.0e-5f) continue;
                set_up(k, 0, 0, 0, j - 1, pm_k ? 1 : 2, true);
            }
        }
        const int h = hkl(1), k = hkl(2), l = hkl(3);
        // j = 1 is the triple without a vector, and from 2 on j - 1 is the vector's number. With
        // irf -1 only satellites are entered.
        const int j0 = irf == -1 ? 2 : 1;
        for (int j = j0; j <= nvk + 1; ++j) {
            Vec3 v{{float(h), float(k), float(l)}};
            if (j >= 2) {
                const Vec3 kv = kvec(j - 1);
                for (int c = 1; c <= 3; ++c) v(c) += kv(c);
            }
            if (nvk > 0 && !accepted.empty() && duplicate(v)) continue;
            set_up(v, h, k, l, j - 1, list(i).Mult, false);
        }
        // The opposite triple is joined to each vector as well. This starts at 2 because -h -k -l
        // without a vector is merely the opposite of the triple itself.
        for (int j = 2; j <= nvk + 1; ++j) {
            Vec3 v{{float(-h), float(-k), float(-l)}};
            const Vec3 kv = kvec(j - 1);
            for (int c = 1; c <= 3; ++c) v(c) += kv(c);
            if (!accepted.empty() && duplicate(v)) continue;
            set_up(v, -h, -k, -l, j - 1, list(i).Mult, false);
        }
    }

    // running covers the whole pattern, so the entries of the earlier phases are taken off. Later
    // phases find their first entry from this count.
    pb.Phase_Refl_Count(p, n) = running - before;
    if (n >= 1 && n <= NPATT) {
        // A phase is noted once per pattern, however often its list is made.
        // Reflection_Lists_Changed passes over phases that are not noted here.
        auto& generated = Generated_Phase_Lists[static_cast<std::size_t>(n)];
        if (std::find(generated.begin(), generated.end(), p) == generated.end()) generated.push_back(p);
    }
    if (dmin_user > 0.001f) {
        Write_Listing(Listing, "(a,i8)",
                      " => The effective number of generated reflections is: ", running);
    }
    Sort_Reflections(n, max_reflections, p);
}

// Tells how many entries Generate_Reflections would keep with the present cell, or -1 where no
// answer can be given. The stored counts stay as they are.
int Generated_Reflection_Count(int n, int p) {
    const auto& pb = Pattern_Block;
    const auto& pf = Phase_Flags;
    // Satellites, layers, a symmetry given by its operators and a dmin of the user's are taken as
    // they were: their lists follow more than the cell and the range.
    if (pf.Nvk(p) != 0 || pf.Isy(p) != 0 || (pf.Layer_Kind(p) >= 1 && pf.Layer_Kind(p) <= 3) ||
        pb.Dlim(p, n) > 0.001f || pb.Uni(n) > 2)
        return -1;
    const Limits lim = limits_of(n, p);
    if (!(std::isfinite(lim.dmax) && lim.dmax > 0.0f && std::isfinite(lim.dmin) && lim.dmin > 0.0f))
        return -1;
    quarnel::SpaceGroup_Record group;
    // Isy is 0 by now, so this call takes the path that leaves the phase's space group symbol
    // unchanged; false keeps the listing free of a second Laue line.
    generation_group(p, n, group, false);
    const int capacity = std::max(Dimensions.MaxREFLX, 1);
    quarnel::Array<quarnel::Reflection_Short_Record, 1> list(capacity);
    int count = 0;
    const quarnel::Cell_Type& cell = pf.Phase_Cell(p);
    quarnel::Gen_Unique_Hkl(cell, group, true, lim.smin, lim.smax, count, list);
    // A refusal by the library gives no verdict here, where Generate_Reflections stops the run.
    if (quarnel::Reflections_Error) return -1;
    const int waves =
        (std::fabs(pb.Lambda(2, n)) < 0.001f || std::fabs(pb.Lambda(2, n) - pb.Lambda(1, n)) < 1.0e-6f)
            ? 1
            : 2;
    const Peak_Setup ps = Gather_Peak_Setup(n, p, lim.density, true);
    int first = 1;
    for (int q = 1; q < p; ++q) first += pb.Phase_Refl_Count(q, n);
    int kept = 0;
    for (int i = 1; i <= count; ++i) {
        const quarnel::IVec3& hkl = list(i).Hkl;
        if (std::any_of(hkl.begin(), hkl.end(), [](int x) { return x < -128 || x > 127; }))
            continue;
        Listed_Reflection refl;
        refl.r = Vec3{{float(hkl(1)), float(hkl(2)), float(hkl(3))}};
        refl.h = hkl(1), refl.k = hkl(2), refl.l = hkl(3);
        refl.m = list(i).Mult;
        refl.s = quarnel::Calc_Sinthl_Real(refl.r, cell);
        if (refl.s > lim.smax || refl.s < lim.smin) continue;
        for (int w = 1; w <= waves; ++w) {
            Peak_Position pos;
            // No test stops this count at the capacity, so the entry number handed over is held
            // inside the arrays.
            if (!Reflection_Peak_Position(ps, refl, w, std::min(first + kept, capacity), pos))
                continue;
            // The same window as for a phase without vectors in Generate_Reflections; a difference
            // between the two would report changes that are none.
            if (pos.P < lim.xlow || pos.P > lim.xhigh) continue;
            ++kept;
        }
    }
    return kept;
}

// Returns a message for the first phase found whose list would change its length, and an empty
// string otherwise. Here p is the pattern and f the phase, while in the functions above p is the
// phase.
std::string Reflection_Lists_Changed() {
    const auto& pb = Pattern_Block;
    if (Run_Controls.Cry != 0) return {};
    // A job with integrated intensities keeps its lists: their files and sets are read once.
    for (int p = 1; p <= Dimensions.Number_of_Patterns; ++p) {
        // This loop goes through the patterns before any list is counted, because one such pattern
        // is enough to keep the lists of the whole job.
        if (pb.Int_Flag(p) || pb.Uni(p) == 10) return {};
        for (int f = 1; f <= Phase_Flags.Nph; ++f)
            if (pb.Phase_Contribution(f, p) != 0 && std::abs(pb.Irf(f, p)) == 4) return {};
    }
    for (int p = 1; p <= Dimensions.Number_of_Patterns; ++p) {
        if (pb.Pattern_Flags(p) != 1 || pb.Int_Flag(p)) continue;
        for (int f = 1; f <= Phase_Flags.Nph; ++f) {
            const auto& generated = Generated_Phase_Lists[static_cast<std::size_t>(p)];
            if (pb.Phase_Contribution(f, p) == 0 || pb.Irf(f, p) != 0 ||
                std::find(generated.begin(), generated.end(), f) == generated.end())
                continue;
            const int count = Generated_Reflection_Count(p, f);
            // Only the numbers are compared: 122 against a stored 120 gives the message, while a
            // negative count means no verdict and the list is kept.
            if (count < 0 || count == pb.Phase_Refl_Count(f, p)) continue;
            return rt::Format_Text_Whole(
                "(a,i3,a,i3,a,i6,a,i6,a)", "The refined cell brings reflections into or out of "
                "the range of pattern", p, ": phase", f, " has", pb.Phase_Refl_Count(f, p),
                " reflections and would have", count, " now; they are generated again");
        }
    }
    return {};
}

}  // namespace engine
