// The later blocks of the profile report of a phase in a pattern: overall scale factors and
// extinction of integrated intensities, second-wavelength halfwidths and further shape or
// absorption parameters, then phase-dependent and additional shifts, additional strain, size,
// the strain families, the Lorentzian strain mixing, generalized size and the special
// reflections chosen by the user.

#include "engine/reports/microstructure_report.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/io/listing_fields.h"
#include "engine/storage/data_model.h"
#include "numerics/runtime_format.h"

namespace engine {

namespace rt = quarnel::runtime;

// The three accessors use one slot numbering from 1, and a slot outside the range reads as 0, so a
// block can be printed even with slots that have no stored figure.
float Profile_Context::V(int s) const {
    return s >= 1 && s <= MPAR ? Phase_Pattern_Params.Phase_Param_Values(phase, s, pattern) : 0.0f;
}
// The upper bound is the size of the result array, so an array shorter than the slot range prints
// shifts of 0. The pointer results must not be null, as it is read without a test.
float Profile_Context::D(int s) const {
    return s >= 1 && static_cast<std::size_t>(s) < results->shift.size() ? results->shift[s] : 0.0f;
}
Deviation Profile_Context::S(int s) const {
    return Deviation{
        s >= 1 && static_cast<std::size_t>(s) < results->sigma.size() ? results->sigma[s] : 0.0f};
}
// Both conditions are needed, so no unit 2 record is written outside the final report.
bool Profile_Context::rpa() const {
    return final && Run_Controls.Rpa > 0;
}

namespace {

// The slots of scale factors 1 .. 24, six to a line.
constexpr std::array<std::array<int, 6>, 4> Scale_Groups = [] {
    std::array<std::array<int, 6>, 4> t{};
    for (int g = 0; g < 4; ++g)
        for (int k = 0; k < 6; ++k) t[g][k] = Scale_Factor_Slot(6 * g + k + 1);
    return t;
}();
const char* const Scale_Headers[4] = {" => Scale factors ( 1: 6): ", " => Scale factors ( 7:12): ",
                                      " => Scale factors (13:18): ", " => Scale factors (19:24): "};

// The header and rows of five blanks and a triple (listing) or a pair (summary) of each slot,
// as the layout (/,a,/,n(a,3f16.6,/)) writes them: an empty line before and after.
void write_slot_rows(const Profile_Context& c, bool summary, const char* header, const int* slots,
                     int count) {
    // One call writes to one unit only, so a caller that wants listing and summary calls twice.
    // The shift column exists only in the listing.
    const int unit = summary ? 8 : 7;
    Write_Listing(unit, "(/,a)", header);
    for (int k = 0; k < count; ++k) {
        const int s = slots[k];
        if (summary)
            Write_Listing(unit, "(a,2f16.6)", "     ", c.V(s), c.S(s));
        else
            Write_Listing(unit, "(a,3f16.6)", "     ", c.V(s), c.D(s), c.S(s));
    }
    Write_Listing(unit, "(a)", "");
}

}  // namespace

void Write_Scale_Factor_Lines(const Profile_Context& c, bool summary, bool with_scales) {
    if (with_scales) {
        const int count = Pattern_Block.Num_ScaleFact(c.phase, c.pattern);
        for (int g = 0; g < 4; ++g) {
            // The first line of six is written even when the count is 0. A further line needs a
            // count beyond the lines before it: 6 factors give one line, 7 give two.
            if (g > 0 && count <= 6 * g) break;
            write_slot_rows(c, summary, Scale_Headers[g], Scale_Groups[g].data(), 6);
        }
    }
    // The seven extinction slots lie side by side from Ext1 on. Their rows are written whether or
    // not with_scales is set.
    static constexpr int extinction[7] = {
        phase_slot::Ext1,     phase_slot::Ext1 + 1, phase_slot::Ext1 + 2, phase_slot::Ext1 + 3,
        phase_slot::Ext1 + 4, phase_slot::Ext1 + 5, phase_slot::Ext1 + 6};
    write_slot_rows(
        c, summary,
        summary ? " => Extinction parameters: " : " => Extinction Parameters: ", extinction, 7);
}

// Handles one unit per call: the listing part ends with return, so the code after it is the
// summary part. Both test the same two conditions, and a change to one has to be made in the
// other.
void Write_Shape_Lines(const Profile_Context& c, bool summary) {
    const auto& pb = Pattern_Block;
    const int npr = pb.Phase_Npr(c.phase, c.pattern);
    const int uni = pb.Uni(c.pattern);
    constexpr int u2 = phase_slot::U_Lam2, v2 = phase_slot::V_Lam2, w2 = phase_slot::W_Lam2;
    constexpr int sl = phase_slot::S_L, dl = phase_slot::D_L;
    if (!summary) {
        if (pb.Ratio_Negative(c.pattern) == 1)
            Write_Listing(7, "(a,3(/,5x,3f8.5))", " => U,V,W for Lambda(2): ", c.V(u2), c.D(u2),
                          c.S(u2), c.V(v2), c.D(v2), c.S(v2), c.V(w2), c.D(w2), c.S(w2));
        if (npr == 4 || npr >= 7) {
            // The header depends on uni first: with uni of 1 the same two slots S_L and D_L are
            // announced as absorption parameters, even for npr of 7.
            const char* header = uni == 1   ? " => Absorption parameters: "
                                 : npr == 7 ? " => Further shape parameters (S_L and D_L): "
                                            : " => Further shape parameters : ";
            Write_Listing(7, "(a,2(/,5x,3f10.6))", header, c.V(sl), c.D(sl), c.S(sl), c.V(dl),
                          c.D(dl), c.S(dl));
        }
        return;
    }
    if (pb.Ratio_Negative(c.pattern) == 1)
        Write_Listing(8, "(a,/,3(27x,2f10.5,/),/)", " => U,V,W for Lambda(2)  : ", c.V(u2), c.S(u2),
                      c.V(v2), c.S(v2), c.V(w2), c.S(w2));
    if (npr == 4 || npr >= 7)
        Write_Listing(8, "(/,a,/,2(27x,2f10.5,/),/)",
                      uni == 1 ? " => Absorption parameters: " : " => Add. shape parameters: ",
                      c.V(sl), c.S(sl), c.V(dl), c.S(dl));
}

// Goes through the blocks in a fixed order, each with its own condition, so several can appear in
// one report. Flags that belong to the phase come from Phase_Flags, and those that depend on the
// pattern from Pattern_Block.
void Write_Microstructure_Lines(const Profile_Context& c) {
    const auto& pb = Pattern_Block;
    const auto& pf = Phase_Flags;
    const int ph = c.phase, n = c.pattern;
    const int npr = pb.Phase_Npr(ph, n);
    const int str = pf.Str(ph);
    const int strain_model = pf.Strain_Model(ph);
    // Runs a block for each requested unit, listing first; summary is true for unit 8, where the
    // shifts are left out.
    auto both = [&](auto&& write) {
        if (c.listing) write(7, false);
        if (c.final) write(8, true);
    };

    // C: phase-dependent shifts.
    if (pb.Ph_Shift(ph, n) != 0)
        both([&](int unit, bool summary) {
            Write_Listing(unit, "(/,/,a)", " =>  Phase-dependent shift parameters ");
            const char* labels[3] = {"       Zero_Ph: ", "      SyCos_Ph: ", "      SySin_Ph: "};
            for (int k = 0; k < 3; ++k) {
                // The three labels follow the order of the slots from phZero on, so neither can be
                // reordered alone.
                const int s = phase_slot::phZero + k;
                if (summary)
                    Write_Listing(unit, "(a,2f14.6)", labels[k], c.V(s), c.S(s));
                else
                    Write_Listing(unit, "(a,3f14.6)", labels[k], c.V(s), c.D(s), c.S(s));
            }
        });

    // D: multi-axial preferred orientation.
    if (pb.Nor(n) == 2 || pb.Nor(n) == 3) Check_Multiaxial_Orientation(c);

    // E: additional shifts.
    if (pf.Sol(ph) != 0) {
        // In the listing, ModS selects the layout: 1 or 2 print the three Shift slots, -2 to -10
        // print conditions, and 101 to 114 as well as -102 go to the Laue lines. Other values
        // leave the heading alone.
        const int mods = pf.ModS(ph);
        constexpr int sh1 = phase_slot::Shift1, sh2 = phase_slot::Shift2, sh3 = phase_slot::Shift3;
        auto conditions = [&](int unit, bool summary) {
            // A negative ModS gives the number of conditions: -3 prints three rows with the slots
            // Shf1 to Shf1 + 2. The minimum keeps the index within the table.
            for (int i = 1; i <= std::min(-mods, Max_Shift_Conditions); ++i) {
                const int s = phase_slot::Shf1 + i - 1;
                int q[5];
                for (int j = 0; j < 5; ++j) q[j] = pf.Shift_Conditions(ph, j + 1, i);
                if (summary)
                    Write_Listing(unit, "(3x,5(i3,a),2f12.5)", q[0], "H + ", q[1], "K + ", q[2],
                                  "L = ", q[3], "n +/- ", q[4], "   Shift-param:", c.V(s), c.S(s));
                else
                    Write_Listing(unit, "(3x,5(i3,a),3f12.5)", q[0], "H + ", q[1], "K + ", q[2],
                                  "L = ", q[3], "n +/- ", q[4], "   Shift-param:", c.V(s), c.D(s),
                                  c.S(s));
            }
        };
        if (c.listing) {
            Write_Listing(7, "(/,/,a,/)", " => Additional Shift Parameters");
            if (mods == 1 || mods == 2) {
                Write_Listing(7, "(a)",
                              "    Shift1   delta   Sigma   Shift2   delta   Sigma   Shift3   "
                              "delta   Sigma ");
                Write_Listing(7, "(1x,5(3f8.4,1x))", c.V(sh1), c.D(sh1), c.S(sh1), c.V(sh2),
                              c.D(sh2), c.S(sh2), c.V(sh3), c.D(sh3), c.S(sh3));
            } else if (mods >= -10 && mods <= -2) {
                conditions(7, false);
            } else if ((mods >= 101 && mods <= 114) || mods == -102) {
                Write_Laue_Shift_Lines(c, mods);
            }
            Write_Listing(7, "(/,/)");
        }
        if (c.final) {
            Write_Listing(8, "(/,a,/)", " => Additional Shift Parameters");
            if (mods == 1 || mods == 2) {
                Write_Listing(8, "(22x,a)", " Shift1    Shift2    Shift3");
                Write_Listing(8, "(22x,3f10.5,/,22x,3f10.5)", c.V(sh1), c.V(sh2), c.V(sh3),
                              c.S(sh1), c.S(sh2), c.S(sh3));
            } else if (mods >= -10 && mods <= -2) {
                conditions(8, true);
            }
        }
    }

    // F: additional strain.
    if (strain_model > 8 && str == 0) {
        // The fourth to eighth strain coefficients.
        constexpr int a = phase_slot::Str1 + 3;
        if (c.listing) {
            Figures t;
            for (int k = 0; k < 5; ++k) t.add(c.V(a + k), c.D(a + k), c.S(a + k));
            Write_Listing(7, "(/,/,a,/,/)", " => Additional strain parameters:");
            Write_Listing(7, "(1x,5(3f8.2,1x))", t);
            Write_Listing(7, "(/,/)");
        }
        if (c.final) {
            float v[5];
            Figures sd;
            // Values and sigmas are gathered apart because the layout prints five values on one
            // line and their five sigmas below.
            for (int k = 0; k < 5; ++k) v[k] = c.V(a + k), sd.add(c.S(a + k));
            Write_Listing(8, "(/,a,/)", " => Additional strain parameters ==>");
            Write_Listing(8, "(5f10.5,/,5f10.5)", v, sd);
        }
    }

    // G: size.
    const int z = pf.Size_Model(ph);
    if (z >= -9 && z <= -2) {
        both([&](int unit, bool summary) {
            Write_Listing(unit, "(/,a)", " => Size-broadening parameters + hkl-conditions:");
            // Here -z is the number of conditions, as with the shifts above: z = -4 asks for four
            // rows, each pairing one hkl-condition with a slot counted from LorSiz.
            for (int i = 1; i <= std::min(-z, Max_Size_Conditions); ++i) {
                const int s = phase_slot::LorSiz + i - 1;
                float q[5];
                for (int j = 0; j < 5; ++j) q[j] = pf.Size_Condition_Values(ph, j + 1, i);
                if (summary)
                    Write_Listing(unit, "(3x,5(f6.2,a),2f12.5)", q[0], " H + ", q[1], " K + ", q[2],
                                  " L = ", q[3], " n +/- ", q[4], "   Size-param:", c.V(s), c.S(s));
                else
                    Write_Listing(unit, "(3x,5(f6.2,a),3f12.5)", q[0], " H + ", q[1], " K + ", q[2],
                                  " L = ", q[3], " n +/- ", q[4], "   Size-param:", c.V(s), c.D(s),
                                  c.S(s));
            }
        });
    } else if (z >= 15) {
        // The quadratic form's fourth to sixth coefficients multiply kl, hl and hk, in that order.
        const char* header =
            z == 30 ? " => Quadratic form coefficients (size): h2  k2  l2  2kl  2hl  2hk"
                    : " => Spherical Harmonics coeff.(size):";
        both([&](int unit, bool summary) {
            Write_Listing(unit, "(/,a)", header);
            Figures t;
            for (int s = phase_slot::LorSiz; s < phase_slot::LorSiz + phase_slot::Size_Count; ++s) {
                t.add(c.V(s));
                // Each slot gives three figures in the listing and two in the summary; the layout
                // chosen below has to agree, or the columns would drift.
                if (!summary) t.add(c.D(s));
                t.add(c.S(s));
            }
            Write_Listing(unit, summary ? "(3(/,3(1x,2f11.5)))" : "(3(/,3(1x,3f14.6)))", t);
        });
    }

    // H: the strain family.
    auto five_rows = [&](int first, const char* lfmt, const char* sfmt, bool records) {
        // Ten coefficients are printed as two rows of five, starting at first and first + 5. The
        // listing writes its rows before the summary begins, and the extra blank lines follow its
        // first row only.
        for (int base : {first, first + 5}) {
            if (c.listing) {
                Figures t;
                for (int k = 0; k < 5; ++k) t.add(c.V(base + k), c.D(base + k), c.S(base + k));
                Write_Listing(7, lfmt, t);
                if (base == first) Write_Listing(7, "(/,/)");
            }
        }
        // The rest belongs to the final report, including the GSTR and SIGM records, which need
        // records and Rpa as well.
        if (!c.final) return;
        for (int base : {first, first + 5}) {
            float v[5];
            Figures s;
            for (int k = 0; k < 5; ++k) v[k] = c.V(base + k), s.add(c.S(base + k));
            Write_Listing(8, sfmt, v, s);
            if (records && c.rpa())
                Write_Listing(2, "(a,5f10.5,/,a,5f10.5)", "GSTR ", v, "SIGM ", s);
        }
        Write_Listing(8, "(a)", " ");
    };
    // Str of 1 or 3 means generalized strain, with the ten coefficients printed here only if no
    // strain model is set; otherwise the Laue function takes over. Str of 3 also reaches the
    // generalized size block below.
    if ((str == 1 || str == 3) && strain_model == 0) {
        if (c.listing) Write_Listing(7, "(/,/,a,/,/)", " => Generalized strain parameters:");
        if (c.final) Write_Listing(8, "(/,a,/)", " => Generalized strain parameters ==>");
        five_rows(phase_slot::Str1, "(1x,5(3f8.2,1x))", "(5f10.5,/,5f10.5)", true);
    } else if (str == 1 || str == 3) {
        Write_Laue_Strain_Lines(c, strain_model);
    } else if (str == 4) {
        if (c.listing)
            Write_Listing(7, "(/,/,a,/,/)", " => Spherical harmonics strain parameters:");
        if (c.final) Write_Listing(8, "(/,a,/)", " => Spherical harmonics strain parameters ==>");
        // The coefficients share the slots from Str1 on with the generalized strain. With records
        // false, nothing goes to unit 2.
        five_rows(phase_slot::Str1, "(1x,5(3f12.6,1x))", "(5f12.6,/,5f12.6)", false);
    }

    // I: Lorentzian anisotropic-strain mixing.
    if (strain_model != 0 && npr >= 7)
        both([&](int unit, bool summary) {
            Write_Listing(unit, "(/,a)", " =>   Lorentzian-Anisotropic-Strain Mixing Parameter");
            if (summary)
                Write_Listing(unit, "(5x,2f12.6)", c.V(phase_slot::LorStr),
                              c.S(phase_slot::LorStr));
            else
                Write_Listing(unit, "(5x,3f12.6)", c.V(phase_slot::LorStr), c.D(phase_slot::LorStr),
                              c.S(phase_slot::LorStr));
        });

    // J: generalized size.
    if (str == 2 || str == 3) {
        // The size conditions and coefficients above use the same slots from LorSiz on; what the
        // slots mean depends on Size_Model and Str.
        constexpr int z0 = phase_slot::LorSiz;
        if (c.listing) {
            Write_Listing(7, "(/,/,a,/,/)", " => Generalized size parameters ==>");
            Figures t;
            for (int k = 0; k < 6; ++k) t.add(c.V(z0 + k), c.D(z0 + k), c.S(z0 + k));
            Write_Listing(7, "(2x,9f12.4,/,2x,9f12.4)", t);
        }
        if (c.final) {
            Write_Listing(8, "(/,a,/)", " => Generalized size parameters ==>");
            float v[6];
            Figures s;
            for (int k = 0; k < 6; ++k) v[k] = c.V(z0 + k), s.add(c.S(z0 + k));
            Write_Listing(8, "(6f12.6,/,6f12.6)", v, s);
            Write_Listing(8, "(a)", " ");
        }
    }

    // K: special reflections.
    const int nsp = std::clamp(pb.Nsp_Ref(ph, n), 0, Max_Special_Reflections);
    // Special reflections go to the listing only; a negative count has been clamped to 0 and
    // prints nothing.
    if (nsp != 0 && c.listing) {
        Write_Listing(7, "(/,/,a,/,a,a)",
                      " => Parameters of special reflections selected by the user:",
                      "   h   k   l  nvk      D-HG^2      Sigma       D-HL       Sigma       "
                      "Shift       Sigma",
                      "     Del_U/sig1    Sigma     Del_Y/gam2    Sigma");
        // With Uni of 1 the first pair, D-HG^2 and its sigma, is printed with three decimals
        // instead of five; the column widths stay the same.
        const char* row = pb.Uni(n) == 1 ? "(3i4,i5,2f12.3,8f12.5)" : "(3i4,i5,10f12.5)";
        int o = 0;
        // Counts the special reflections of the phases before this one in the same pattern;
        // negative counts add nothing. With 3 and 2 in phases 1 and 2, o is 5 for phase 3.
        for (int k = 1; k < ph; ++k) o += std::max(pb.Nsp_Ref(k, n), 0);
        const int b0 = pf.Special_Ref_Slot_Base(ph);
        for (int k = 1; k <= nsp; ++k) {
            // Each reflection owns five slots, b + 1 to b + 5. With o = 5 and k = 1, b is b0 + 25,
            // so slots b0 + 26 to b0 + 30 are read.
            const int b = b0 + 5 * (o + k - 1);
            Figures t;
            for (int j = 0; j < 5; ++j) t.add(c.V(b + 1 + j), c.S(b + 1 + j));
            const auto& sr = pb.Special_Reflection_Table;
            Write_Listing(7, row, sr(1, k, ph, n), sr(2, k, ph, n), sr(3, k, ph, n),
                          sr(4, k, ph, n), t);
        }
    }
}

}  // namespace engine
