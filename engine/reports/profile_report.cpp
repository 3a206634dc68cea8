/*
 * Writes the parameters of one phase in one pattern to the listing (unit 7), the summary (unit 8)
 * and, where rpa() holds, as keyword records on unit 2. Write_Profile_Lines runs the head, with
 * amplitudes and title, and then the body; each builds its own Profile_Context, through which the
 * helpers reach values, shifts and deviations. The body splits on integrated-intensity phases,
 * which get scale factors and domain fractions, while the others get shape, cell and
 * propagation-vector lines. Layouts are joined at run time, so the figures must be added in the
 * order in which the layout takes them.
 */
#include "engine/reports/profile_report.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/io/listing_fields.h"
#include "engine/reports/microstructure_report.h"
#include "engine/storage/data_model.h"
#include "numerics/runtime_format.h"

namespace engine {

namespace rt = quarnel::runtime;

namespace {

// The slots of the profile block in the order of its lines: scale, shape (or time-of-flight
// extinction), overall B, the widths; preferred orientation, asymmetry (or the time-of-flight
// rise and decay constants), X and Y; the first three strain coefficients; the two sizes.
constexpr int Head_Slots[] = {phase_slot::Scale, phase_slot::Shape1, phase_slot::Bov,
                              phase_slot::U,     phase_slot::V,      phase_slot::W};
constexpr int Shape_Slots[] = {phase_slot::Pref1, phase_slot::Pref2, phase_slot::Asy1,
                               phase_slot::Asy2,  phase_slot::Asy3,  phase_slot::Asy4,
                               phase_slot::X,     phase_slot::Y};
constexpr int Strain_Slots[] = {phase_slot::Str1, phase_slot::Str2, phase_slot::Str3};
constexpr int Size_Slots[] = {phase_slot::GauSiz, phase_slot::LorSiz};

// A longer text is cut to n as well as a shorter one filled, so the columns after it stay in line.
std::string padded(std::string text, std::size_t n) {
    text.resize(n, ' ');
    return text;
}

// Domain fractions of an integrated-intensity phase: the first 23 fractions in the slots of scale
// factors 2 on, the last one derived so that they add up to 1, its deviation from those of the
// others.
struct Fractions {
    // Both arrays are used from index 1, which is why 25 elements hold up to 24 domains.
    int n = 0;
    std::array<float, 25> f{}, d{};
};
Fractions domain_fractions(const Profile_Context& c) {
    Fractions r;
    r.n = std::clamp(Phase_Flags.N_Domains(c.phase), 0, 24);
    // Fraction i stands in the slot of scale factor i + 1, since the first scale factor is the
    // phase's own.
    for (int i = 1; i <= std::min(r.n, 23); ++i)
        r.f[i] = c.V(Scale_Factor_Slot(i + 1)), r.d[i] = c.S(Scale_Factor_Slot(i + 1)).value;
    if (r.n >= 1) {
        float sum = 0.0f, var = 0.0f;
        bool known = true;
        // The last domain is left out of the sums and then overwritten. Fractions 0.5 and 0.3 with
        // deviations 0.03 and 0.04 give a third fraction of 0.2 with deviation 0.05. The
        // deviations are added in quadrature, without covariances. A single domain gets fraction 1
        // and deviation 0.
        for (int i = 1; i < r.n; ++i) {
            sum += r.f[i], var += r.d[i] * r.d[i];
            known = known && Deviation_Known(r.d[i]);
        }
        r.f[r.n] = 1.0f - sum;
        // Not known where a deviation it is formed from is not.
        r.d[r.n] = known ? std::sqrt(var) : -std::sqrt(var);
    }
    return r;
}

void write_amplitudes(const Profile_Context& c) {
    const auto& pf = Phase_Flags;
    const int jbt = std::abs(pf.Jbt(c.phase));
    const char* lh[2] = {nullptr, nullptr};
    const char* sh[2] = {nullptr, nullptr};
    // Just these two values of Jbt have headings; for others the pointers stay null and the
    // amplitudes follow without a title.
    if (jbt == 4) {
        lh[0] = " => TLS parameters ==>";
        lh[1] = "     Name            Value         Shift         Sigma";
        sh[0] = " => TLS parameters  ==>";
        sh[1] = "        Name               Value         Sigma";
    } else if (jbt == 6) {
        lh[0] = " => Amplitudes of symmetry modes ==>";
        lh[1] = "        Name             Value         Shift         Sigma";
        sh[0] = " => Amplitudes of symmetry modes  ==>";
        sh[1] = "          Name            Value         Sigma";
    }
    if (lh[0] && c.listing) Write_Listing(7, "(/,/,a,/,a)", lh[0], lh[1]);
    if (sh[0] && c.final) Write_Listing(8, "(/,a,/,a)", sh[0], sh[1]);
    // The limit keeps the last amplitude within the MPAR slots of a phase; a negative count writes
    // no lines.
    const int furth = std::clamp(pf.Furth(c.phase), 0, MPAR - phase_slot::phSySin);
    for (int i = 1; i <= furth; ++i) {
        const int s = Amplitude_Slot(i);
        const std::string name = padded(pf.Phase_Param_Names(c.phase, s), 14);
        if (c.listing) Write_Listing(7, "(4x,a,3f14.6)", name, c.V(s), c.D(s), c.S(s));
        if (!c.final) continue;
        const float v = std::fabs(c.V(s));
        const Deviation sd = c.S(s);
        // A small amplitude is marked when twice its deviation exceeds its size: 0.03 with
        // deviation 0.02 gives 1.33 and is marked, 0.05 with the same deviation gives 0.8 and is
        // not. A deviation that is not known is negative, fails the test and leaves the ratio at
        // 0.
        const float ratio =
            v > 1.0e-4f && v < 0.07f && sd.value > 1.0e-4f ? 2.0f * sd.value / v : 0.0f;
        Write_Listing(8, "(5x,a,2f14.6,a)", name, c.V(s), sd,
                      ratio > 1.0f ? " => Amplitude candidate to be nullified" : "");
        // The record needs both switches, as the lines for a run without the summary have already
        // been passed over.
        if (c.rpa()) Write_Listing(2, "(a,2f14.6)", name, c.V(s), sd);
    }
    if (c.final) Write_Listing(8, "(/,a)", " ");
}

// The listing's profile block: one run-time layout joined from the lines that apply.
void write_listing_block(const Profile_Context& c, const std::array<float, 7>& cell,
                         const std::array<float, 7>& cell_sigma) {
    const auto& pb = Pattern_Block;
    const bool tof = pb.Uni(c.pattern) == 1;
    const int str = Phase_Flags.Str(c.phase);
    const bool integrated = std::abs(pb.Irf(c.phase, c.pattern)) == 4;
    // Such a phase has its scale factors written by the body instead; with a nonzero Str it still
    // gets this block.
    if (str == 0 && integrated) return;
    std::string fmt;
    if (tof)
        fmt = "(/' => Overall scale factor: ',3F16.9/' => T.O.F. extinct. parameter : ',3F12.6/";
    else if (str == 0)
        fmt =
            "(/' => Overall scale factor: ',3F16.9/' => Eta(p-Voigt) or m(Pearson VII): ',3F10.6/";
    else
        fmt =
            "(/' => Overall scale factor: ',3F16.9/' => Eta(p-Voigt) or m(Pearson VII): ',3F12.6/";
    fmt += "' => Overall tem. factor: ',3f12.6/";
    // The two wordings of a line take the same number of figures here and in the lines below, so
    // one list of items serves both kinds of pattern.
    fmt += tof ? "' => T.O.F. FWHM: sig2,sig1,sig0: ',/,3(5X,3F12.6,/),"
               : "' => Halfwidth parameters: ',/,3(5X,3F12.6,/),";
    fmt += "' => Cell parameters: ',/,6(4x,3F12.6,/),";
    fmt += "' => Preferred orientation: ',/,2(5X,3F12.6,/),";
    fmt += tof ? "' => T.O.F. shape a0,b0,a1,b1/kappa: ',/,4(5X,3F12.6,/),"
               : "' => Asymmetry parameters: ',/,4(5X,3F12.6,/),";
    fmt += tof ? "' => Xtof and Ytof parameters: ',/,2(5X,3F12.6,/),"
               : "' => X and Y parameters: ',/,2(5X,3F12.6,/),";
    // This line and the strain slots added further down hang on the same test. If one were changed
    // alone, the sizes would be printed under the wrong title.
    if (str == 0)
        fmt += tof ? "' => Strain parameters s2,s1,s0: ',/,3(5X,3F12.6,/),"
                   : "' => Strain parameters: ',/,3(5x,3F12.6,/),";
    fmt += tof ? "' => Size   parameters z1,z0: ',2(/5X,3F12.6) )"
               : "' => Size   parameters (G,L): ',2(/5x,3F12.6) )";
    Figures items;
    // Value, shift and deviation make up one row of three figures in the layout.
    auto triple = [&](int s) { items.add(c.V(s), c.D(s), c.S(s)); };
    for (int s : Head_Slots) triple(s);
    // Cell values and deviations come from the arrays of the caller, and just the shifts from the
    // slots. They must be added between the widths and the preferred orientation, where the layout
    // has its six cell rows.
    for (int i = 1; i <= 6; ++i)
        items.add(cell[i], c.D(phase_slot::Cell_A + i - 1), Deviation{cell_sigma[i]});
    for (int s : Shape_Slots) triple(s);
    if (str == 0)
        for (int s : Strain_Slots) triple(s);
    for (int s : Size_Slots) triple(s);
    Write_Listing(7, fmt, items);
    // The split and time-of-flight lines below belong to phases with Str equal to 0.
    if (str != 0) return;
    items.clear();
    if (pb.Phase_Npr(c.phase, c.pattern) == 11) {
        // The loop relies on the right-hand slots having consecutive numbers in the order of the
        // title.
        for (int s = phase_slot::U_Rght; s <= phase_slot::X_Rght; ++s) triple(s);
        Write_Listing(7, "(' => SPLIT PV PARAMS. (UR,VR,WR,ET0R,XR): ',5(/5X,3F12.6))", items);
    }
    if (tof) {
        items.clear();
        for (int s = phase_slot::Gam_2; s <= phase_slot::LStr; ++s) triple(s);
        Write_Listing(7,
                      "(/' => T.O.F. FWHM: GAM2,GAM1,GAM0: ',/,3(5X,3F12.6,/),' => STRAIN "
                      "PARAMETER  LSTR : ',/,(5X,3F12.6,/) )",
                      items);
    }
}

// The summary's counterpart of the listing block, with the shifts left out, so each slot gives two
// figures. The cell is not among them, because the body writes it before calling this.
void write_summary_block(const Profile_Context& c) {
    const auto& pb = Pattern_Block;
    const bool tof = pb.Uni(c.pattern) == 1;
    const int str = Phase_Flags.Str(c.phase);
    std::string fmt =
        tof ? "(' => Overall scale factor : ',2F16.9/,' => T.O.F. extinction    : ',2F10.5/,"
            : "(' => overall scale factor : ',2F16.9/,' => Eta(p-v) or m(p-vii) : ',2F10.5/,";
    fmt += "' => Overall tem. factor  : ',2F10.5/,";
    fmt += tof ? "' => T.O.F. FWHM sig-2,1,0: ',2F10.5/2(27X,2F10.5,/),"
               : "' => Halfwidth parameters : ',2F10.5/2(27X,2F10.5,/),";
    fmt += "' => Preferred orientation: ',2F10.5/27X,2F10.5/,";
    fmt += tof ? "' => T.O.F.   a0,b0,a1,b1 : ',2F10.5/3(27X,2F10.5,/),"
               : "' => Asymmetry parameters : ',2F10.5/3(27X,2F10.5,/),";
    fmt += tof ? "' => Xtof and ytof params : ',2F10.5/27X,2F10.5/,"
               : "' => X and y parameters   : ',2F10.5/27X,2F10.5/,";
    // Has to agree with the test on the strain slots below, as in the listing block.
    if (str == 0)
        fmt += tof ? "' => Strain par. s2,s1,s0 : ',2F10.5/2(27X,2F10.5/),"
                   : "' => Strain parameters    : ',2F10.5/2(27X,2F10.5,/),";
    fmt += tof ? "' => Size parameters z1,z0: ',2F10.5/27X,2F10.5)"
               : "' => Size parameters (G,L): ',2F10.5/27X,2F10.5)";
    Figures items;
    auto pair = [&](int s) { items.add(c.V(s), c.S(s)); };
    for (int s : Head_Slots) pair(s);
    for (int s : Shape_Slots) pair(s);
    if (str == 0)
        for (int s : Strain_Slots) pair(s);
    for (int s : Size_Slots) pair(s);
    Write_Listing(8, fmt, items);
    // Each further block clears the items first; figures left over from the one before would be
    // printed again under the new title.
    if (str == 0) {
        if (pb.Phase_Npr(c.phase, c.pattern) == 11) {
            items.clear();
            for (int s = phase_slot::U_Rght; s <= phase_slot::X_Rght; ++s) pair(s);
            Write_Listing(8, "(' => Split PV parameters (Ur,Vr,Wr,ETAr0,Xr): ',5(/27X,2F10.5) )",
                          items);
        }
        if (tof) {
            items.clear();
            for (int s = phase_slot::Gam_2; s <= phase_slot::LStr; ++s) pair(s);
            Write_Listing(8,
                          "(/' => T.O.F. FWHM gam-2,1,0: ',2F10.5/2(27X,2F10.5/),' => Strain "
                          "parameter LSTR: ',2F10.5 )",
                          items);
        }
    }
    if (!c.rpa()) return;
    // Without strain parameters the values of SCAL to XYPA are written: the record ends with
    // the bare keyword of the strain line.
    items.clear();
    for (int s : Head_Slots) pair(s);
    for (int s : Shape_Slots) pair(s);
    // Strain and size are left out together: the layout is fixed, so sizes added without the
    // strains before them would be printed under STRA. The slots up to Y give 28 figures, which
    // fill the layout exactly to the end of XYPA.
    if (str == 0) {
        for (int s : Strain_Slots) pair(s);
        for (int s : Size_Slots) pair(s);
    }
    Write_Listing(2,
                  "('SCAL ',2F14.9/, 'SHAP ',2F9.5/,'BOVE ',2F9.4/, 'HUVW ',6F9.4/, 'PREF "
                  "',4F9.4/, 'ASYM ',8F9.4/,'XYPA ',4F9.4/, 'STRA ',6F9.4/,'SIZE ',4F9.4)",
                  items);
}

}  // namespace

void Write_Profile_Head(int pattern, int phase, bool listing, bool final,
                        const Profile_Slot_Results& results) {
    const Profile_Context c{pattern, phase, listing, final, &results};
    const int irf = Pattern_Block.Irf(phase, pattern);
    // Amplitudes belong to the phase and not to a pattern, so they are written once, with the
    // first pattern.
    if (pattern == 1 && Phase_Flags.Furth(phase) > 0) write_amplitudes(c);
    const char* header = irf == 4 ? " ==> SCALE, EXTINCTION, CELL PARAMETERS FOR PATTERN#"
                                  : " ==> PROFILE PARAMETERS FOR PATTERN#";
    if (listing) Write_Listing(7, "(/,a,i3)", header, pattern);
    if (final) Write_Listing(8, "(/,a,i3)", header, pattern);
}

void Write_Profile_Lines(int pattern, int phase, bool listing, bool final,
                         const Profile_Slot_Results& results) {
    Write_Profile_Head(pattern, phase, listing, final, results);
    Write_Profile_Body(pattern, phase, listing, final, results);
}

void Write_Profile_Body(int pattern, int phase, bool listing, bool final,
                        const Profile_Slot_Results& results) {
    const Profile_Context c{pattern, phase, listing, final, &results};
    const auto& pb = Pattern_Block;
    const auto& pf = Phase_Flags;
    const int irf = pb.Irf(phase, pattern);
    const bool integrated = std::abs(irf) == 4;
    const int jbt = std::abs(pf.Jbt(phase));
    // The limit bounds the loops over vectors; a negative count is treated as none.
    const int nvk = std::clamp(pf.Nvk(phase), 0, N_EQ);

    std::array<float, 7> cell{}, cell_sigma{};
    const auto& rec = pf.Phase_Cell(phase);
    for (int i = 1; i <= 6; ++i) cell[i] = pb.Phase_Pattern_Cell(phase, i, pattern);
    // The cell values are those of this pattern, while the deviations come from the cell record of
    // the phase, whichever pattern is being reported.
    for (int i = 1; i <= 3; ++i)
        cell_sigma[i] = rec.Lengths_Std(i), cell_sigma[3 + i] = rec.Angles_Std(i);
    // The vectors lie one after another, three components each: component 3 of vector 2 is element
    // 5. An element beyond the end of the results counts as 0, so a shorter array is accepted.
    auto k_shift = [&](int v, int comp, bool sigma) {
        const auto& a = sigma ? results.kvec_sigma : results.kvec_shift;
        const std::size_t i = static_cast<std::size_t>(3 * (v - 1) + comp - 1);
        return i < a.size() ? a[i] : 0.0f;
    };
    // The fixed width of 50 keeps the columns in line whichever text is chosen; with Jbt 5 the
    // text is blank.
    auto k_text = [&](int v, bool summary) {
        std::string t = jbt == 5 ? " "
                        : pf.K_Minus_K_Flag(phase, v) == 1
                            ? (summary ? " K equivalent to -K " : " -> K equivalent to -K ")
                            : (summary ? "K non-equivalent to -K (1/2 * Fourier_C)"
                                       : " -> K non-equivalent to -K (1/2 * Fourier_C)");
        return padded(t, 50);
    };

    if (listing) {
        write_listing_block(c, cell, cell_sigma);
        if (integrated) {
            const Fractions fr = domain_fractions(c);
            // With domains the slots of the further scale factors hold fractions, so they are
            // listed here and Write_Scale_Factor_Lines is told to leave the scale factors out.
            if (fr.n != 0) {
                constexpr int sc = phase_slot::Scale;
                Write_Listing(7, "(/,a,3f16.6,/)", " => Scale factor : ", c.V(sc), c.D(sc),
                              c.S(sc));
                static const char* const headers[4] = {
                    " => Domain Fractions ( 1: 5): ", " => Domain Fractions ( 6:11): ",
                    " => Domain Fractions (12:17): ", " => Domain Fractions (18:23): "};
                for (int g = 0; g < 4; ++g) {
                    // A group is opened once the domains go past the end of the one before: 7
                    // domains open the second group and 12 do not open the third. The first is
                    // written for any number of domains.
                    if (g > 0 && fr.n <= 6 * g) break;
                    Write_Listing(7, "(/,a)", headers[g]);
                    // The fractions stand in the slots of scale factors 2 on: five in the
                    // first line, six in each other.
                    const int first = g == 0 ? 2 : 6 * g + 1;
                    // A group is listed to its full length, whatever the number of domains; the
                    // slots come from the first scale factor of the group.
                    for (int k = 0; k < (g == 0 ? 5 : 6); ++k) {
                        const int s = Scale_Factor_Slot(first + k);
                        Write_Listing(7, "(a,3f16.6)", "     ", c.V(s), c.D(s), c.S(s));
                    }
                    Write_Listing(7, "(a)", "");
                }
                // The derived fraction has no shift of its own, so just value and deviation are
                // given.
                Write_Listing(7, "(a,i2,a,2f16.6,/)", " => Domain Fraction  ( ", fr.n,
                              "): ", fr.f[fr.n], Deviation{fr.d[fr.n]});
                Write_Scale_Factor_Lines(c, false, false);
            } else {
                Write_Scale_Factor_Lines(c, false, true);
            }
            if (pb.Uni(pattern) != 10) {
                Write_Listing(7, "(/,a)", " => Lambda/2 param: ");
                Write_Listing(7, "(a,3f16.6)", "      ", c.V(phase_slot::Lamb1_2),
                              c.D(phase_slot::Lamb1_2), c.S(phase_slot::Lamb1_2));
            }
        } else {
            Write_Shape_Lines(c, false);
        }
        bool head = false;
        for (int v = 1; v <= nvk; ++v) {
            // In the second half of the list a vector equivalent to its negative is passed over:
            // of 4 vectors, the third and fourth are listed just where their flag is not 1. The
            // division is by integers.
            if (v > nvk / 2 && pf.K_Minus_K_Flag(phase, v) == 1) continue;
            // The heading waits for the first vector that is really listed, so none appears when
            // all are passed over.
            if (!head)
                Write_Listing(7, "(/,35x,a)",
                              "Kx     dKx     sKx       Ky     dKy     sKy       Kz     dKz  "
                              "   sKz");
            head = true;
            Figures t;
            for (int comp = 1; comp <= 3; ++comp)
                t.add(pf.Kvec_Values(phase, comp, v), k_shift(v, comp, false),
                      Deviation{k_shift(v, comp, true)});
            // A blank of its own before every figure: one that fills its eight columns stands
            // apart.
            Write_Listing(7, "(a,i3,a,3(3(1x,f7.4),1x),a)", " => Propagation Vector", v, " [K]=", t,
                          k_text(v, false));
        }
    }

    if (final && !integrated) {
        Write_Listing(8, "(/,a)", " => Cell parameters      :");
        for (int i = 1; i <= 6; ++i)
            Write_Listing(8, "(27x,2f10.5)", cell[i], Deviation{cell_sigma[i]});
        Write_Listing(8, "(a)", " ");
        if (c.rpa()) {
            // The span starts at element 1, as element 0 of these arrays is not used.
            Write_Listing(2, "(a,6f10.5)", "CELL ", std::span<const float>(&cell[1], 6));
            Write_Listing(2, "(a,6f10.5)", "SIGM ",
                          Deviations(std::span<const float>(&cell_sigma[1], 6)));
            // The count is written as stored, before the limits applied to nvk.
            Write_Listing(2, "(a,i5)", "NNVK ", pf.Nvk(phase));
        }
        if (nvk != 0) {
            Write_Listing(8, "(/,a,/)", " => Propagation vectors [K]:");
            // Unlike the listing, the summary gives all nvk vectors, with the equivalence told in
            // the text beside each.
            for (int v = 1; v <= nvk; ++v) {
                float k[3];
                Figures s;
                // Values and deviations are collected apart because they go on separate lines, the
                // deviations below the vector.
                for (int comp = 1; comp <= 3; ++comp)
                    k[comp - 1] = pf.Kvec_Values(phase, comp, v),
                             s.add(Deviation{k_shift(v, comp, true)});
                // A component that fills its ten columns stands apart by a blank of its own.
                Write_Listing(8, "(i5,3(1x,f9.5),' ->',a,/,5x,3(1x,f9.5))", v, k, k_text(v, true),
                              s);
                if (c.rpa()) Write_Listing(2, "(a,i2,3f10.5,/,a,3f10.5)", "VECK", v, k, "SIGM ", s);
            }
            Write_Listing(8, "(a)", " ");
        }
        write_summary_block(c);
    }
    // An integrated-intensity phase gets neither cell nor profile block in the summary, just its
    // scale factors or fractions.
    if (final && integrated) {
        Write_Listing(8, "(/,a,/,/)", " ==> OVERALL PARAMETERS:");
        const Fractions fr = domain_fractions(c);
        if (fr.n != 0) {
            Write_Listing(8, "(/,a,2f16.6,/)",
                          " => Scale factor           : ", c.V(phase_slot::Scale),
                          c.S(phase_slot::Scale));
            // Here the derived last fraction is in the same loop as the others, since fr already
            // holds it at index n.
            for (int i = 1; i <= fr.n; ++i)
                Write_Listing(8, "(a,i2,a,2f16.6)", " => Domain fraction ( ", i, "):  ", fr.f[i],
                              Deviation{fr.d[i]});
            Write_Scale_Factor_Lines(c, true, false);
        } else {
            Write_Scale_Factor_Lines(c, true, true);
        }
    }
    // Kept behind the profile block so that the further shape parameters follow the main ones.
    if (final && !integrated) Write_Shape_Lines(c, true);

    // Called for both kinds of phase and whatever is switched on; the context carries the listing
    // and final switches along.
    Write_Microstructure_Lines(c);
}

}  // namespace engine
