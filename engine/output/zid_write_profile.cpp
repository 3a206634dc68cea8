// The per-pattern records of a phase in the updated control file: the multiple cell
// transformation, then for each pattern the scale, extinction and cell records or the powder
// profile records, and after either the second-wavelength, shape-pair, peak-shift, size,
// strain, TLS and special-reflection records.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/output/zid_write_steps.h"
#include "engine/storage/data_model.h"
#include "engine/storage/instrument_resolution.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"

namespace engine::zid_out {

namespace {

// ---------------------------------------------------------------------------------------------
// The cell of the phase in a pattern

using Cell6 = std::array<double, 6>;

// The reciprocal-metric coefficients A..F of a cell (1/d^2 = A h^2 + ... + F h k).
std::array<double, 6> metric_of(const Cell6& c) {
    constexpr double deg = 3.14159265358979323846 / 180.0;
    const double ca = std::cos(c[3] * deg), cb = std::cos(c[4] * deg), cg = std::cos(c[5] * deg);
    // Direct metric, then its inverse by cofactors.
    const double g11 = c[0] * c[0], g22 = c[1] * c[1], g33 = c[2] * c[2];
    // Each off-diagonal term is edge times edge times the cosine of the angle between them: g12
    // takes gamma, g13 beta and g23 alpha.
    const double g12 = c[0] * c[1] * cg, g13 = c[0] * c[2] * cb, g23 = c[1] * c[2] * ca;
    const double det = g11 * (g22 * g33 - g23 * g23) - g12 * (g12 * g33 - g23 * g13) +
                       g13 * (g12 * g23 - g22 * g13);
    // The determinant is the squared cell volume. The negated test also catches a NaN. Such a
    // cell, like one with a zero edge, gives six zeros, which Written_Cell then finds different
    // from any metric it can use.
    if (!(det > 0.0)) return {};
    // Each coefficient is a cofactor over the determinant. D, E and F go with kl, hl and hk and
    // carry a factor 2, because a cross term stands twice in the quadratic form. A cubic cell of
    // edge 4 has g11 = 16 and a determinant of 4096, so A = 256 / 4096 = 0.0625, and D, E and F
    // vanish up to rounding.
    return {(g22 * g33 - g23 * g23) / det,       (g11 * g33 - g13 * g13) / det,
            (g11 * g22 - g12 * g12) / det,       2.0 * (g12 * g13 - g11 * g23) / det,
            2.0 * (g12 * g23 - g13 * g22) / det, 2.0 * (g13 * g23 - g12 * g33) / det};
}

// The direct cell of the coefficients A..F; false for coefficients that give no cell.
bool cell_of(const std::array<double, 6>& m, Cell6& c) {
    const double A = m[0], B = m[1], C = m[2], D = m[3], E = m[4], F = m[5];
    // delta is four times the determinant of the reciprocal metric and na, nb, nc are four times
    // its diagonal cofactors, so the fours cancel in the quotients below. With A = B = C = 0.0625
    // and no cross terms, delta is 0.0009765625 and na is 0.015625; their quotient 16 gives an
    // edge of 4.
    const double delta = 4 * A * B * C + D * E * F - A * D * D - B * E * E - C * F * F;
    const double na = 4 * B * C - D * D, nb = 4 * A * C - E * E, nc = 4 * A * B - F * F;
    // All four must be positive for the square roots to give edges, and the negated tests refuse a
    // NaN too. On refusal c is left as it came.
    if (!(delta > 0.0) || !(na > 0.0) || !(nb > 0.0) || !(nc > 0.0)) return false;
    c[0] = std::sqrt(na / delta);
    c[1] = std::sqrt(nb / delta);
    c[2] = std::sqrt(nc / delta);
    const double ka = E * F - 2 * A * D, kb = D * F - 2 * B * E, kg = D * E - 2 * C * F;
    auto angle = [](double k, double p, double q) {
        const double cosine = std::clamp(-k / std::sqrt(p * q), -1.0, 1.0);
        return std::acos(cosine) * 180.0 / 3.14159265358979323846;
    };
    c[3] = angle(ka, nb, nc);
    c[4] = angle(kb, na, nc);
    c[5] = angle(kg, na, nb);
    return true;
}

}  // namespace

// Slots 6 to 11 hold the refined metric; the saved cell holds the figures the metric was made
// from. The saved figures are written while the metric is still theirs, so a file read and
// written again keeps its cell exactly; a refined metric gives its own cell.
std::array<float, 6> Written_Cell(int n, int p) {
    Cell6 saved{};
    // The saved cell counts its components from 1, the arrays here from 0.
    for (int k = 0; k < 6; ++k) saved[k] = Pattern_Block.Saved_Cell(n, k + 1, p);
    std::array<double, 6> metric{};
    for (int k = 0; k < 6; ++k)
        metric[k] = Phase_Pattern_Params.Phase_Param_Values(n, phase_slot::Cell_A + k, p);
    const std::array<double, 6> from_saved = metric_of(saved);
    // The comparison is relative to the largest of A, B and C, so that large and small cells are
    // judged alike: at 0.0625 a difference of about 3.1e-7 is allowed. Some tolerance is needed
    // because the slots are read in single precision and the saved cell's metric is worked out in
    // double. Three zeros never count as the same metric.
    const double scale = std::max({std::abs(metric[0]), std::abs(metric[1]), std::abs(metric[2])});
    bool same = scale > 0.0;
    for (int k = 0; k < 6 && same; ++k)
        same = std::abs(from_saved[k] - metric[k]) <= 5.0e-6 * scale;
    Cell6 c = saved;
    if (!same) {
        // The saved cell stays the answer when the metric gives no cell, so a cell record can be
        // written in any case.
        Cell6 refined{};
        if (cell_of(metric, refined)) c = refined;
    }
    std::array<float, 6> out{};
    for (int k = 0; k < 6; ++k) out[k] = static_cast<float>(c[k]);
    return out;
}

namespace rt = quarnel::runtime;

namespace {

int npatt() {
    return Dimensions.Number_of_Patterns;
}

// The figures of a slot as written: those the control file gave where the reader cleared them
// for a profile that does not use them. The remarks that show what the run takes read the
// tables (tv).
float tv(int n, int slot, int p) {
    return Phase_Pattern_Params.Phase_Param_Values(n, slot, p);
}
float sv(int n, int slot, int p) {
    return Written_Slot_Value(n, slot, p);
}
float sc(int n, int slot, int p) {
    return Written_Slot_Code(n, slot, p);
}
// The figures of a slot with the standard deviation of its code, and a code as an item among
// them.
Refined_Value rv(int n, int slot, int p) {
    return Refined(sv(n, slot, p), sc(n, slot, p));
}
// A code has no deviation of its own; the zero lets it travel in the same list as the values, so
// one format covers both lines of a record.
Refined_Value code_item(float code) {
    return {code, 0.0f};
}

// Values, then codes, of the slots through one format.
void put_slots(Zid_Text& out, std::string_view format, int n, int p,
               std::initializer_list<int> slots) {
    // All values first, then all codes, so the format needs twice as many fields as there are
    // slots: eight slots go with (8f12.6,/,8f12.2).
    std::vector<Refined_Value> v;
    for (int s : slots) v.push_back(rv(n, s, p));
    for (int s : slots) v.push_back(code_item(sc(n, s, p)));
    out.put(format, v);
}

// The six figures of the asymmetry record of a profile code other than 7, values then codes with
// their edit descriptors, and after them the S_L and D_L (or absorption) figures the file gave
// there, which only code 7 reads: written back as they were read.
void put_asymmetry_slots(Zid_Text& out, std::string_view values, std::string_view codes, int n,
                         int p, std::initializer_list<int> slots) {
    const auto& t = Phase_Pattern_Params;
    // The count of kept figures is read from a table, so it is held to the room of the arrays that
    // the two loops below index with it.
    const int kept = std::clamp<int>(t.Unread_Asymmetry_Count(n, p), 0, t.Unread_Asymmetry_Room);
    const int count = static_cast<int>(slots.size()) + kept;
    std::vector<Refined_Value> v;
    for (int s : slots) v.push_back(rv(n, s, p));
    for (int k = 1; k <= kept; ++k) v.push_back(code_item(t.Unread_Asymmetry_Values(n, k, p)));
    for (int s : slots) v.push_back(code_item(sc(n, s, p)));
    for (int k = 1; k <= kept; ++k) v.push_back(code_item(t.Unread_Asymmetry_Codes(n, k, p)));
    // The count goes into both halves of the format: six slots and two kept figures give
    // (8f9.5,/,8f9.2), the kept values after the values and the kept codes after the codes. With
    // nothing kept the format has six fields on each line.
    const std::string c = std::to_string(count);
    out.put("(" + c + std::string(values) + ",/," + c + std::string(codes) + ")", v);
}

// Values and codes of `count` consecutive slots from `first`.
void put_run(Zid_Text& out, std::string_view format, int n, int p, int first, int count) {
    // This relies on the slots lying one after another in the order of the record. Records that
    // gather slots from several places use put_slots.
    std::vector<Refined_Value> v;
    for (int k = 0; k < count; ++k) v.push_back(rv(n, first + k, p));
    for (int k = 0; k < count; ++k) v.push_back(code_item(sc(n, first + k, p)));
    out.put(format, v);
}

void write_cell_record(Zid_Text& out, int n, int p) {
    out.line("!     a          b         c        alpha      beta       gamma      #Cell Info");
    const std::array<float, 6> cell = Written_Cell(n, p);
    std::vector<Refined_Value> c;
    // The codes belong to the metric slots, not to the edges and angles printed above them, hence
    // Cell_Deviation here and not the deviation that Refined pairs with a value.
    for (int k = 0; k < 6; ++k)
        c.push_back({cell[k], Cell_Deviation(sc(n, phase_slot::Cell_A + k, p))});
    out.put("(6f11.6,3x,a,/,6f11.5)", c, quarnel::Trimmed(Phase_Flags.Cell_Info_Text(n)),
            sc(n, phase_slot::Cell_A, p), sc(n, phase_slot::Cell_B, p),
            sc(n, phase_slot::Cell_C, p), sc(n, phase_slot::Cell_D, p),
            sc(n, phase_slot::Cell_E, p), sc(n, phase_slot::Cell_F, p));
}

// ---------------------------------------------------------------------------------------------
// Scale, extinction and cell

void write_scale_factors(Zid_Text& out, int n, int p) {
    const int count = Pattern_Block.Num_ScaleFact(n, p);
    out.line("!  Scale Factors ");
    auto row = [&](int first, std::string_view format) {
        std::vector<Refined_Value> v;
        for (int i = first; i < first + 6; ++i) v.push_back(rv(n, Scale_Factor_Slot(i), p));
        for (int i = first; i < first + 6; ++i)
            v.push_back(code_item(sc(n, Scale_Factor_Slot(i), p)));
        out.put(format, v);
    };
    // With a count of 0, one row of six goes out and neither the heading nor the record has the
    // count field.
    if (count == 0) {
        out.line("!   Sc1        Sc2         Sc3         Sc4         Sc5         Sc6");
        row(1, "(6e12.4,/,6f12.2)");
        return;
    }
    out.line("!   Sc1        Sc2         Sc3         Sc4         Sc5         Sc6   Num_ScaleFact");
    std::vector<Refined_Value> v;
    std::vector<float> c;
    for (int i = 1; i <= 6; ++i) {
        v.push_back(rv(n, Scale_Factor_Slot(i), p));
        c.push_back(sc(n, Scale_Factor_Slot(i), p));
    }
    out.put("(6e12.4,i6,/,6f12.2)", v, count, c);
    // Rows are always whole: a count of 8 writes factors 1 to 12, the ones past the eighth as
    // their slots stand. Each threshold is the first factor of its row, and 24 is the last factor
    // that can be written.
    if (count >= 7) {
        out.line("!   Sc7        Sc8         Sc9         Sc10        Sc11        Sc12  ");
        row(7, "(6e12.4,/,6f12.2)");
    }
    if (count >= 13) {
        out.line("!   Sc13       Sc14        Sc15        Sc16        Sc17        Sc18  ");
        row(13, "(6e12.4,/,6f12.2)");
    }
    if (count >= 19) {
        out.line("!   Sc19       Sc20        Sc21        Sc22        Sc23        Sc24  ");
        row(19, "(6e12.4,/,6f12.2)");
    }
}

std::string domain_header(int first, int last) {
    // The names keep to the columns of the formats: Scale fills the 13 columns of 1x,e12.4 and
    // each Dom name takes 12, the width of f12.6. From Dom6 on there is one blank fewer, because
    // the number is then printed in two places.
    std::string h = first == 1 ? "!    Scale   " : "!";
    for (int k = first; k <= last; ++k)
        h += k <= 5 ? "        Dom" + rt::Format_Text("(i1)", k)
                    : "       Dom" + rt::Format_Text("(i2)", k);
    return std::string(quarnel::Trimmed(h));
}

void write_domain_fractions(Zid_Text& out, int n, int p, int nd) {
    out.line("!  Scale Factor + Domain Fractions ");
    if (nd > 24) return;
    // The last fraction closes the sum to 1; the engine's slot is not changed.
    std::vector<float> f(nd + 1), code(nd + 1);
    double sum = 0.0;
    for (int k = 1; k <= nd; ++k) {
        // Fraction k lives in scale slot k + 1, as the first slot is left to the scale itself. The
        // 24 scale slots thus have codes for 23 fractions, and a 24th gets code 0.
        f[k] = sv(n, Scale_Factor_Slot(k + 1), p);
        code[k] = k <= 23 ? sc(n, Scale_Factor_Slot(k + 1), p) : 0.0f;
        if (k < nd) sum += f[k];
    }
    // The sum runs in double over all fractions but the last, which is set to what is missing: 0.2
    // and 0.3 of three domains leave 0.5 for the third, whatever its slot holds.
    f[nd] = static_cast<float>(1.0 - sum);
    auto values = [&](int a, int b) {
        return std::vector<float>(f.begin() + a, f.begin() + b + 1);
    };
    // A phase of one domain asks for codes(1, 0), since it has no free fraction. That must give an
    // empty list, as the iterators would otherwise run backwards.
    auto codes = [&](int a, int b) {
        return b < a ? std::vector<float>{}
                     : std::vector<float>(code.begin() + a, code.begin() + b + 1);
    };
    const Refined_Value scale = rv(n, phase_slot::Scale, p);
    const float scale_code = sc(n, phase_slot::Scale, p);
    if (nd <= 6) {
        out.line(domain_header(1, nd));
        out.put("(1x,e12.4,6f12.6)", scale, values(1, nd));
        // One code fewer than there are fractions, because the last is worked out from the others.
        out.put("(1x,6f12.2)", scale_code, codes(1, nd - 1));
        return;
    }
    out.line(domain_header(1, 5));
    out.put("(1x,e12.4,5f12.6,/,1x,6f12.2)", scale, values(1, 5), scale_code, codes(1, 5));
    // Rows of six domains from 6 on; the last row, up to seven, ends with the closing fraction.
    for (int first = 6;; first += 6) {
        // The last row may take a seventh domain so that it is not left alone on a row. Fourteen
        // domains go out as 1 to 5, 6 to 11 and 12 to 14; twelve go out as 1 to 5 and 6 to 12.
        if (nd <= first + 6) {
            out.line(domain_header(first, nd));
            out.put("(1x,7f12.6)", values(first, nd));
            out.put("(1x,6f12.2)", first == 18 ? codes(18, 23) : codes(first, nd - 1));
            return;
        }
        // A full row has a code for each of its six fractions, since the closing one is still to
        // come.
        out.line(domain_header(first, first + 5));
        out.put("(1x,6f12.6,/,1x,6f12.2)", values(first, first + 5), codes(first, first + 5));
    }
}

void write_scale_extinction_block(Zid_Text& out, int n, int p) {
    out.put("(a,i3)", "!-------> Scale, Extinction and  Cell Parameters for Pattern #", p);
    // Domain fractions use the scale-factor slots after the first, so a phase has one of the two
    // records, never both.
    const int nd = Phase_Flags.N_Domains(n);
    if (nd == 0)
        write_scale_factors(out, n, p);
    else
        write_domain_fractions(out, n, p, nd);
    out.line("!  Extinction Parameters ");
    out.line(
        "! Ext1       Ext2       Ext3       Ext4       Ext5       Ext6       Ext7   Ext-Model");
    std::vector<Refined_Value> v;
    std::vector<float> c;
    // Seven consecutive slots from Ext1. Ext_Model stands at the end of the value line, so values
    // and codes are gathered apart here and not through put_run.
    for (int s = phase_slot::Ext1; s < phase_slot::Ext1 + 7; ++s) {
        v.push_back(rv(n, s, p));
        c.push_back(sc(n, s, p));
    }
    out.put("(7e11.4,i4,/,7f11.2)", v, Phase_Flags.Ext_Model(n), c);
    write_cell_record(out, n, p);
    out.line("! x-Lambda/2  +          Not yet used parameters");
    put_run(out, "(5f12.5,/,5f12.2)", n, p, phase_slot::Lamb1_2, 5);
}

// ---------------------------------------------------------------------------------------------
// Powder profile

void write_time_of_flight_profile(Zid_Text& out, int n, int p, const std::array<float, 8>& pre) {
    const auto& pf = Phase_Flags;
    const auto& ir = Instrument_Resolution;
    const bool res = Pattern_Block.Res(p) != 0;
    const bool sig_table = ir.Irf_SigGam_Table(p);
    out.line("!  Scale       Extinc      Bov     Str1     Str2     Str3    Strain-Model");
    // pre holds Str1 to Str3 in elements 0 to 2 and their codes in 3 to 5, then LorSiz in 6 and
    // its code in 7. They are zero where write_powder_profile_block found the slots in use by a
    // strain or size model.
    out.put("(e12.5,5f9.4,i8,/,f12.5,5f9.2)", rv(n, phase_slot::Scale, p),
            rv(n, phase_slot::ExtTOF, p), rv(n, phase_slot::Bover, p), pre[0], pre[1], pre[2],
            pf.Strain_Model(n), sc(n, phase_slot::Scale, p), sc(n, phase_slot::ExtTOF, p),
            sc(n, phase_slot::Bover, p), pre[3], pre[4], pre[5]);
    out.line(
        "!     Sig-2      Sig-1      Sig-0        Xt         Yt         Z1      Z0      "
        "Size-Model");
    // These remarks are for whoever reads the file. With a resolution file in use the slots are
    // shifts, so the sum with the instrument's figure shows the coefficient itself; with a
    // tabulated list there is no single figure to add the shift to, and the remark only says so.
    if (res) {
        if (sig_table)
            out.line(
                "!  Instrumental Sigma interpolated from list in IRF file (Only sample "
                "contribution "
                "is refined)");
        else
            out.put("(a,f10.3,2f11.3,a)", "!", ir.Sig2_i(p) + sv(n, phase_slot::Sig_2, p),
                    ir.Sig1_i(p) + sv(n, phase_slot::Sig_1, p),
                    ir.Sig0_i(p) + sv(n, phase_slot::Sig_0, p),
                    " <- Instr. par. + shifts. Only shifts are refined");
    }
    // The seventh pair is LorSiz from pre, which stands under the heading Z0 here.
    out.put("(7f11.3,i4,/,7f11.2)", rv(n, phase_slot::Sig_2, p), rv(n, phase_slot::Sig_1, p),
            rv(n, phase_slot::Sig_0, p), rv(n, phase_slot::XTOF, p), rv(n, phase_slot::YTOF, p),
            rv(n, phase_slot::Z1, p), pre[6], pf.Size_Model(n), sc(n, phase_slot::Sig_2, p),
            sc(n, phase_slot::Sig_1, p), sc(n, phase_slot::Sig_0, p), sc(n, phase_slot::XTOF, p),
            sc(n, phase_slot::YTOF, p), sc(n, phase_slot::Z1, p), pre[7]);
    out.line("!    Gam-2     Gam-1     Gam-0     LStr       LSiz  ");
    if (res) {
        if (sig_table)
            out.line(
                "!  Instrumental Gamma interpolated from list in IRF file (Only sample "
                "contribution "
                "is refined)");
        else
            out.put("(a,f9.3,2f10.3,a)", "!", ir.Gamma2_i(p) + sv(n, phase_slot::Gam_2, p),
                    ir.Gamma1_i(p) + sv(n, phase_slot::Gam_1, p),
                    ir.Gamma0_i(p) + sv(n, phase_slot::Gam_0, p),
                    " <- Instr. par. + shifts. Only shifts are refined");
    }
    put_run(out, "(5f10.3,/,5f10.2)", n, p, phase_slot::Gam_2, 5);
}

void write_constant_wavelength_profile(Zid_Text& out, int n, int p,
                                       const std::array<float, 8>& pre) {
    const auto& pf = Phase_Flags;
    const int npr = Pattern_Block.Phase_Npr(n, p);
    out.line("!  Scale        Shape1      Bov      Str1      Str2      Str3   Strain-Model");
    out.put("(e12.5,5f10.5,i8,/,f12.5,5f10.3)", rv(n, phase_slot::Scale, p),
            rv(n, phase_slot::Shape1, p), rv(n, phase_slot::Bov, p), pre[0], pre[1], pre[2],
            pf.Strain_Model(n), sc(n, phase_slot::Scale, p), sc(n, phase_slot::Shape1, p),
            sc(n, phase_slot::Bov, p), pre[3], pre[4], pre[5]);
    // Code 11 splits the width coefficients: the usual slots are headed as one side of the peak,
    // and five more from U_Rght follow below in a record that no other code gets.
    if (npr == 11)
        out.line(
            "!       Ul        Vl         Wl          Xl         Y        GauSiz    LorSiz "
            "Size-Model");
    else
        out.line(
            "!       U         V          W           X          Y        GauSiz   LorSiz "
            "Size-Model");
    out.put("(7f11.6,i5,/,7f11.3)", rv(n, phase_slot::U, p), rv(n, phase_slot::V, p),
            rv(n, phase_slot::W, p), rv(n, phase_slot::X, p), rv(n, phase_slot::Y, p),
            rv(n, phase_slot::GauSiz, p), pre[6], pf.Size_Model(n), sc(n, phase_slot::U, p),
            sc(n, phase_slot::V, p), sc(n, phase_slot::W, p), sc(n, phase_slot::X, p),
            sc(n, phase_slot::Y, p), sc(n, phase_slot::GauSiz, p), pre[7]);
    if (npr == 11) {
        out.line("!       Ur        Vr         Wr        Etar0       Xr   ");
        put_run(out, "(5f11.6,/,5f11.2)", n, p, phase_slot::U_Rght, 5);
    }
}

void write_time_of_flight_asymmetry(Zid_Text& out, int n, int p) {
    const auto& ir = Instrument_Resolution;
    const bool res = Pattern_Block.Res(p) != 0;
    const int npr = Pattern_Block.Phase_Npr(n, p);
    // The reader takes eight figures with code 7, the two of the absorption after the others;
    // the file's absorption figures are given back under another code too.
    const std::string absorption = npr == 7 || Phase_Pattern_Params.Unread_Asymmetry_Count(n, p) > 0
                                       ? "        abs1        abs2"
                                       : "";
    // Only the name of the sixth figure changes for code 13; the slot is Beta1 either way.
    out.line((npr == 13
                  ? "!      Pref1      Pref2        alph0       beta0       alph1       Kappa"
                  : "!      Pref1      Pref2        alph0       beta0       alph1       beta1") +
             absorption);
    if (res) {
        // The remark adds the figures of the tables, read with tv, to those of the instrument,
        // while the record below writes the file's own figures. The two can differ where the
        // reader cleared a slot.
        if (ir.Irf_AlfBet_Table(p))
            out.line(
                "!  Instrumental alpha & beta interpolated from list in IRF file (Only shifts can "
                "be refined)");
        else
            out.put("(a,4f12.6,a)",
                    "!  Instr. par. + shifts:", ir.Alpha0_i(p) + tv(n, phase_slot::Alpha0, p),
                    ir.Beta0_i(p) + tv(n, phase_slot::Beta0, p),
                    ir.Alpha1_i(p) + tv(n, phase_slot::Alpha1, p),
                    ir.Beta1_i(p) + tv(n, phase_slot::Beta1, p), " <- Only shifts are refined");
    }
    // Code 7 uses all eight figures, so both absorption terms come from their slots. Under other
    // codes those two places hold only figures kept from the file, if there are some, which
    // put_asymmetry_slots appends.
    if (npr == 7)
        put_slots(
            out, "(8f12.6,/,8f12.2)", n, p,
            {phase_slot::Pref1, phase_slot::Pref2, phase_slot::Alpha0, phase_slot::Beta0,
             phase_slot::Alpha1, phase_slot::Beta1, phase_slot::TOF_Abs1, phase_slot::TOF_Abs2});
    else
        put_asymmetry_slots(out, "f12.6", "f12.2", n, p,
                            {phase_slot::Pref1, phase_slot::Pref2, phase_slot::Alpha0,
                             phase_slot::Beta0, phase_slot::Alpha1, phase_slot::Beta1});
    // The four coefficients that follow belong to code 10 alone.
    if (npr != 10) return;
    out.line("!     alph0t      beta0t      alph1t      beta1t");
    if (res)
        out.put("(a,4f12.6,a)",
                "!  Instr. par. + shifts:", ir.Alpha0t_i(p) + sv(n, phase_slot::Alph0t, p),
                ir.Beta0t_i(p) + sv(n, phase_slot::Beta0t, p),
                ir.Alpha1t_i(p) + sv(n, phase_slot::Alph1t, p),
                ir.Beta1t_i(p) + sv(n, phase_slot::Beta1t, p), " <- Only shifts are refined");
    put_run(out, "(4f12.6,/,4f12.2)", n, p, phase_slot::Alph0t, 4);
}

void write_preferred_orientation_axes(Zid_Text& out, int n, int p) {
    const auto& pb = Pattern_Block;
    // The reader takes axis records only for the two multi-axial models.
    const int nor = pb.Nor(p);
    if (nor != 2 && nor != 3) return;
    const int naxes = pb.naxes(n, p);
    if (nor == 2) {
        out.line("!  March-Dollase multi-axial model for preferred orientation (naxes)");
        out.put("(i6)", naxes);
    } else {
        out.line(
            "!  March-Dollase-Wright multi-axial model for preferred orientation (naxes, "
            "N_Int_steps)");
        out.put("(2i6)", naxes, pb.N_Int_steps(n, p));
    }
    out.line("!    Pref-hkl           MD-r   Code(MD-r)    Fraction  Code(Fract.)");
    // Each axis has two adjacent slots from PO_MDol_1, its ratio and its fraction: axis 1 takes
    // offsets 0 and 1, axis 2 takes 2 and 3, up to 8 and 9 for axis 5. Each code stands beside its
    // value on the same line, not on a line below.
    for (int d = 1; d <= std::clamp(naxes, 0, 5); ++d)
        out.put("(3f6.2,2(f12.4,f9.3))", pb.Pref_Directions(n, 1, d, p),
                pb.Pref_Directions(n, 2, d, p), pb.Pref_Directions(n, 3, d, p),
                rv(n, phase_slot::PO_MDol_1 - 2 + 2 * d, p),
                sc(n, phase_slot::PO_MDol_1 - 2 + 2 * d, p),
                rv(n, phase_slot::PO_MDol_1 - 1 + 2 * d, p),
                sc(n, phase_slot::PO_MDol_1 - 1 + 2 * d, p));
}

void write_powder_profile_block(Zid_Text& out, int n, int p) {
    const auto& pf = Phase_Flags;
    const int str = pf.Str(n), strain = pf.Strain_Model(n), size = pf.Size_Model(n);
    // Str1-Str3 of the scale record and LorSiz of the width record, unless the strain or size
    // model keeps other coefficients in their slots.
    std::array<float, 8> pre{};
    // With Str 4, or Str 1 and a strain model, the strain tables start at Str1 and write these
    // slots under headings of their own. The zeros left in pre then keep the same figures from
    // appearing in two records.
    if (str == 0 || str == 3 || (str == 1 && strain == 0))
        pre = {sv(n, phase_slot::Str1, p), sv(n, phase_slot::Str2, p), sv(n, phase_slot::Str3, p),
               sc(n, phase_slot::Str1, p), sc(n, phase_slot::Str2, p), sc(n, phase_slot::Str3, p)};
    // For size models from 15 up and from -2 to -9, LorSiz is the first of a run of size
    // coefficients that is written later under its own headings, so the width record shows 0 in
    // its place.
    if (!(size >= 15 || (size >= -9 && size <= -2))) {
        pre[6] = sv(n, phase_slot::LorSiz, p);
        pre[7] = sc(n, phase_slot::LorSiz, p);
    }
    const bool tof = Pattern_Block.Uni(p) == 1;
    out.put("(a,i3)", "!-------> Profile Parameters for Pattern #", p);
    if (tof)
        write_time_of_flight_profile(out, n, p, pre);
    else
        write_constant_wavelength_profile(out, n, p, pre);
    // The cell stands between the widths and the asymmetry figures for both kinds of profile,
    // which is why each kind is written in two steps around this call.
    write_cell_record(out, n, p);
    if (tof) {
        write_time_of_flight_asymmetry(out, n, p);
    } else if (Pattern_Block.Phase_Npr(n, p) == 7) {
        out.line("!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4      S_L      D_L");
        put_slots(out, "(8f9.5,/,8f9.2)", n, p,
                  {phase_slot::Pref1, phase_slot::Pref2, phase_slot::Asy1, phase_slot::Asy2,
                   phase_slot::Asy3, phase_slot::Asy4, phase_slot::S_L, phase_slot::D_L});
    } else {
        // The heading follows the record: the S_L and D_L columns are named only when the file
        // gave figures there.
        out.line(Phase_Pattern_Params.Unread_Asymmetry_Count(n, p) > 0
                     ? "!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4      S_L      D_L"
                     : "!  Pref1    Pref2      Asy1     Asy2     Asy3     Asy4  ");
        put_asymmetry_slots(out, "f9.5", "f9.2", n, p,
                            {phase_slot::Pref1, phase_slot::Pref2, phase_slot::Asy1,
                             phase_slot::Asy2, phase_slot::Asy3, phase_slot::Asy4});
    }
    if (Pattern_Block.Ph_Shift(n, p) != 0) {
        out.line("!      Zero_ph      SyCos_ph      SySin_ph ");
        out.put("(3f14.6)", rv(n, phase_slot::phZero, p), rv(n, phase_slot::phSyCos, p),
                rv(n, phase_slot::phSySin, p));
        // Values and codes are two records in one format, so the codes have six decimals here and
        // not two.
        out.put("(3f14.6)", sc(n, phase_slot::phZero, p), sc(n, phase_slot::phSyCos, p),
                sc(n, phase_slot::phSySin, p));
    }
    write_preferred_orientation_axes(out, n, p);
}

// ---------------------------------------------------------------------------------------------
// Additional profile and peak-shift records

struct Coefficient_Line {
    // A view of a string literal in each table below, so the text outlives the table built from
    // it.
    std::string_view text;
    // The number of coefficients named in the text. The two must agree, because the count also
    // decides where the slots of the following line begin, except after the first line of a shift
    // table.
    int count;
};

void write_coefficient_table(Zid_Text& out, int n, int p,
                             std::initializer_list<Coefficient_Line> lines, int first, int next,
                             std::string_view value_format, std::string_view code_format) {
    int slot = first;
    bool first_line = true;
    for (const Coefficient_Line& l : lines) {
        out.line(l.text);
        std::vector<Refined_Value> v;
        std::vector<float> c;
        for (int k = 0; k < l.count; ++k) {
            v.push_back(rv(n, slot + k, p));
            c.push_back(sc(n, slot + k, p));
        }
        out.put(value_format, v);
        out.put(code_format, c);
        // Only the second line jumps: it starts at next, wherever the first one ended, and later
        // lines follow on from each other. With first 64, next 70 and lines of 3 and 6
        // coefficients, the slots are 64 to 66 and 70 to 75.
        slot = first_line ? next : slot + l.count;
        first_line = false;
    }
}

void write_shift_coefficients(Zid_Text& out, int n, int p, int mods) {
    // Six slots from 64 are set aside for the quadratic D2 coefficients, and the quartic D4 ones
    // begin at 70. A lattice with fewer quadratic terms leaves a gap and does not move the quartic
    // ones.
    auto table = [&](std::initializer_list<Coefficient_Line> lines) {
        write_coefficient_table(out, n, p, lines, 64, 70, "(6f12.5)", "(6f12.2)");
    };
    constexpr std::string_view quartic_tetragonal =
        "!   D4_400      D4_004      D4_220      D4_202 ";
    constexpr std::string_view quartic_rhombohedral =
        "!   D4_400      D4_004      D4_112      D4_211";
    constexpr std::string_view quartic_hexagonal = "!   D4_400      D4_004      D4_112";
    constexpr std::string_view quartic_cubic = "!   D4_400      D4_220    ";
    // One case for each Laue class, as the headings name them; 102 and -102 are the same class
    // with a different unique axis. The triclinic case has 6 quadratic and 15 quartic terms, which
    // fill slots 64 to 84, and the cubic cases have 1 and 2.
    switch (mods) {
        case 101:
            table({{"!   D2_200      D2_020      D2_002      D2_011      D2_101      D2_110   "
                    "(Laue: -1)",
                    6},
                   {"!   D4_400      D4_040      D4_004      D4_220      D4_202", 5},
                   {"!   D4_022      D4_211      D4_121      D4_112      D4_310", 5},
                   {"!   D4_301      D4_130      D4_103      D4_013      D4_031", 5}});
            break;
        case 102:
            table({{"!   D2_200      D2_020      D2_002      D2_101   (Laue:2/m||b) ", 4},
                   {"!   D4_400      D4_040      D4_004      D4_220      D4_202", 5},
                   {"!   D4_022      D4_121      D4_301      D4_103", 4}});
            break;
        case -102:
            table({{"!   D2_200      D2_020      D2_002      D2_110   (Laue:2/m||c)", 4},
                   {"!   D4_400      D4_040      D4_004      D4_220      D4_202", 5},
                   {"!   D4_022      D4_112      D4_310      D4_130", 4}});
            break;
        case 103:
            table({{"!   D2_200      D2_020      D2_002    (Laue:mmm)", 3},
                   {"!   D4_400      D4_040      D4_004      D4_220      D4_202       D4_022", 6}});
            break;
        case 104:
            table({{"!   D2_200      D2_002     (Laue:4/m)", 2}, {quartic_tetragonal, 4}});
            break;
        case 105:
            table({{"!   D2_200      D2_002     (Laue:4/mmm) ", 2}, {quartic_tetragonal, 4}});
            break;
        case 106:
            table({{"!   D2_200      D2_002     (Laue:-3 R)  ", 2}, {quartic_rhombohedral, 4}});
            break;
        case 107:
            table({{"!   D2_200      D2_002     (Laue:-3m R)", 2}, {quartic_rhombohedral, 4}});
            break;
        case 108:
            table({{"!   D2_200      D2_002     (Laue:-3 H)", 2}, {quartic_hexagonal, 3}});
            break;
        case 109:
            table({{"!   D2_200      D2_002     (Laue:-3m1)", 2}, {quartic_hexagonal, 3}});
            break;
        case 110:
            table({{"!   D2_200      D2_002     (Laue:-31m)", 2}, {quartic_hexagonal, 3}});
            break;
        case 111:
            table({{"!   D2_200      D2_002     (Laue:6/m)", 2}, {quartic_hexagonal, 3}});
            break;
        case 112:
            table({{"!   D2_200      D2_002     (Laue:6/mmm)", 2}, {quartic_hexagonal, 3}});
            break;
        case 113:
            table({{"!   D2_200     (Laue: m3)", 1}, {quartic_cubic, 2}});
            break;
        case 114:
            table({{"!   D2_200     (Laue: m3m)", 1}, {quartic_cubic, 2}});
            break;
        default:
            break;
    }
}

void write_additional_profile_records(Zid_Text& out, int n, int p) {
    const auto& pf = Phase_Flags;
    const auto& pb = Pattern_Block;
    if (pb.Ratio_Negative(p) == 1) {
        out.line("!Additional U,V,W parameters for Lambda2");
        out.put("(3f11.6,a,/,3f11.6)", rv(n, phase_slot::U_Lam2, p), rv(n, phase_slot::V_Lam2, p),
                rv(n, phase_slot::W_Lam2, p), "   <--  U2,V2,W2 for lambda(2) ",
                sc(n, phase_slot::U_Lam2, p), sc(n, phase_slot::V_Lam2, p),
                sc(n, phase_slot::W_Lam2, p));
    }
    const int npr = pb.Phase_Npr(n, p);
    // Code 4 and codes from 8 up take a pair of figures from the S_L and D_L slots. What the pair
    // means depends on the pattern and the code, but only the remarks change: slots and fields are
    // the same in each case.
    if (npr == 4 || npr >= 8) {
        std::string format;
        if (pb.Job(p) == -1) {
            out.line("!Absorption correction parameters");
            format = "(2(F10.5,F8.2),'            ABS: ABSCOR1  ABSCOR2')";
        } else {
            out.line(npr == 12 ? "!Additional asymmetry parameters (S_L, D_L)"
                               : "!Additional shape parameters");
            format = "(2(F10.5,F8.2),'            Shape: Shp1 CShp1 & Shp2 CShp2')";
        }
        out.put(format, rv(n, phase_slot::S_L, p), sc(n, phase_slot::S_L, p),
                rv(n, phase_slot::D_L, p), sc(n, phase_slot::D_L, p));
    }
    // Without Sol there are no shift records, whatever ModS holds.
    if (pf.Sol(n) == 0) return;
    const int mods = pf.ModS(n);
    out.line("!   Shift1    Shift2    Shift3    ModS");
    out.put("(3F10.5,i8/3F10.2)", rv(n, phase_slot::Shift1, p), rv(n, phase_slot::Shift2, p),
            rv(n, phase_slot::Shift3, p), mods, sc(n, phase_slot::Shift1, p),
            sc(n, phase_slot::Shift2, p), sc(n, phase_slot::Shift3, p));
    // ModS tells what follows the three shifts: an axis for 1 and -1, a table for 101 to 114 and
    // -102, a list of conditions for the other negative numbers. -102 has to be tested before the
    // list, since it is below -2 as well and would be taken for 102 conditions. 0 and 2 to 100
    // have nothing further.
    if (mods == 1 || mods == -1) {
        out.put("(3f8.4,12x,a)", pf.Shift_Axis(n, 1), pf.Shift_Axis(n, 2), pf.Shift_Axis(n, 3),
                " Shift-cos(1) or Shift-sin(-1) axis");
    } else if ((mods >= 101 && mods <= 114) || mods == -102) {
        write_shift_coefficients(out, n, p, mods);
    } else if (mods <= -2) {
        out.line("! Shift integers (n1.h + n2.k + n3.l = n4.n + n5)   Shift-par    Code ");
        // Condition i has its parameter in slot Shf1 - 1 + i, so a ModS of -3 writes three lines
        // from Shf1, Shf1 + 1 and Shf1 + 2. The bound holds i inside the table of conditions.
        for (int i = 1; i <= std::min(-mods, Max_Shift_Conditions); ++i)
            out.put("(13x,5i7,f12.5,f10.3)", pf.Shift_Conditions(n, 1, i),
                    pf.Shift_Conditions(n, 2, i), pf.Shift_Conditions(n, 3, i),
                    pf.Shift_Conditions(n, 4, i), pf.Shift_Conditions(n, 5, i),
                    rv(n, phase_slot::Shf1 - 1 + i, p), sc(n, phase_slot::Shf1 - 1 + i, p));
    }
}

// ---------------------------------------------------------------------------------------------
// Size

void write_size_records(Zid_Text& out, int n, int p) {
    const auto& pf = Phase_Flags;
    // The reader takes the size records only with these strain switches.
    const int str = pf.Str(n);
    if (!(str <= 1 || str == 4)) return;
    const int model = pf.Size_Model(n);
    // The vector is the only size record of these two models; their LorSiz coefficient has already
    // gone out with the widths.
    if (model == 1 || model == -1) {
        out.put("(3f8.4,12x,a)", pf.Platelet_Vector(n, 1), pf.Platelet_Vector(n, 2),
                pf.Platelet_Vector(n, 3), " Platelet-Needle vector (Size)");
        return;
    }
    if (model >= -9 && model <= -2) {
        out.line("! Selective Size-Broadening:");
        out.line("! hkl cond.      (n1.h + n2.k + n3.l=n n4 +/- n5)   Size-par      Code");
        // The model number is minus the number of conditions: -4 writes four lines, whose
        // coefficients sit in the four slots from LorSiz.
        for (int i = 1; i <= -model; ++i)
            out.put("(3i3,4x,5f7.2,f12.5,f10.3)", pf.Size_Condition_Indices(n, 1, i),
                    pf.Size_Condition_Indices(n, 2, i), pf.Size_Condition_Indices(n, 3, i),
                    pf.Size_Condition_Values(n, 1, i), pf.Size_Condition_Values(n, 2, i),
                    pf.Size_Condition_Values(n, 3, i), pf.Size_Condition_Values(n, 4, i),
                    pf.Size_Condition_Values(n, 5, i), rv(n, phase_slot::LorSiz - 1 + i, p),
                    sc(n, phase_slot::LorSiz - 1 + i, p));
        return;
    }
    // Coefficients run on from LorSiz across the lines without a gap, and the count builds the
    // format: model 15 writes (6f11.6,/,6f11.2) and then, from LorSiz + 6, (3f11.6,/,3f11.2).
    auto table = [&](std::initializer_list<Coefficient_Line> lines) {
        int slot = phase_slot::LorSiz;
        for (const Coefficient_Line& l : lines) {
            out.line(l.text);
            const std::string f = std::to_string(l.count);
            put_run(out, "(" + f + "f11.6,/," + f + "f11.2)", n, p, slot, l.count);
            slot += l.count;
        }
    };
    // Only the numbers 15 to 22, of either sign, have coefficient tables. Another model that gets
    // here, such as 0, adds nothing.
    switch (std::abs(model)) {
        case 15:
            table({{"!   Y00        Y20         Y22+       Y22-        Y40       Y42+", 6},
                   {"!   Y42-       Y44+        Y44-", 3}});
            break;
        case 16:
            table({{"!   Y00        Y20         Y40        Y43-        Y60       Y63 ", 6},
                   {"!   Y66+ ", 1}});
            break;
        case 17:
            table({{"!   K00        K41         K61        K62         K81 ", 5}});
            break;
        case 18:
            table({{"!   Y00        Y20         Y22+       Y40         Y42+      Y44+ ", 6}});
            break;
        case 19:
            table({{"!   Y00        Y20         Y40        Y60         Y66+      Y66- ", 6}});
            break;
        case 20:
            table({{"!   Y00        Y20         Y40        Y43+        Y43- ", 5}});
            break;
        case 21:
            table({{"!   Y00        Y20         Y40        Y44+        Y44-      Y60 ", 6},
                   {"!   Y64+       Y64-+ ", 2}});
            break;
        case 22:
            table({{"!   Y00        Y20         Y21+       Y21-        Y22+      Y22- ", 6}});
            break;
        default:
            break;
    }
}

// ---------------------------------------------------------------------------------------------
// Strain, TLS and special reflections

void write_generalised_size(Zid_Text& out, int n, int p, std::string_view heading,
                            bool with_columns = false) {
    out.line(heading);
    if (with_columns)
        out.line("!      h2           k2           l2          2hk          2hl          2kl");
    // The size tables also start at LorSiz, so the quadratic form and a size table share their
    // slots and cannot hold different coefficients in one phase.
    put_run(out, "(6e13.5,/,6f13.2)", n, p, phase_slot::LorSiz, 6);
}

void write_twelve_strain(Zid_Text& out, int n, int p, std::string_view heading) {
    out.line(heading);
    // The twelve start three slots after Str1, which leaves Str1 to Str3 to the scale record:
    // offsets 3 to 8 go on the first pair of lines and 9 to 14 on the second.
    put_run(out, "(6e13.5,/,6f13.2)", n, p, phase_slot::Str1 + 3, 6);
    put_run(out, "(6e13.5,/,6f13.2)", n, p, phase_slot::Str1 + 9, 6);
}

void write_strain_table(Zid_Text& out, int n, int p, int model, bool harmonic) {
    auto table = [&](std::initializer_list<Coefficient_Line> lines, int width = 14,
                     int code_decimals = 2, int value_decimals = 6) {
        // The slots start at Str1 and run on from one line to the next. With the default widths
        // and decimals, a line of five coefficients becomes (5f14.6,/,5f14.2).
        int slot = phase_slot::Str1;
        for (const Coefficient_Line& l : lines) {
            out.line(l.text);
            const std::string c = std::to_string(l.count), w = std::to_string(width);
            put_run(out,
                    "(" + c + "f" + w + "." + std::to_string(value_decimals) + ",/," + c + "f" + w +
                        "." + std::to_string(code_decimals) + ")",
                    n, p, slot, l.count);
            slot += l.count;
        }
    };
    constexpr std::string_view s_tetragonal =
        "!       S_400         S_004         S_220         S_202";
    constexpr std::string_view s_rhombohedral =
        "!       S_400         S_004         S_112         S_211";
    constexpr std::string_view s_hexagonal = "!       S_400         S_004         S_112";
    // The trigonal harmonics are named here because each pair of lines serves more than one model
    // below.
    constexpr Coefficient_Line y_trigonal_a[] = {
        {"!       Y00           Y20           Y40           Y43+   (Strain)", 4},
        {"!       Y43-                                             (Strain)", 1}};
    constexpr Coefficient_Line y_trigonal_b[] = {
        {"!       Y00           Y20           Y40           Y43-  (Strain)", 4},
        {"!       Y60           Y63-          Y66+                (Strain)", 3}};
    // Each model has two tables over the same slots, harmonics for Str 4 and quartic terms
    // otherwise, so the same stored numbers mean different things when Str changes. The line
    // lengths must match the number of terms of the form chosen.
    switch (model) {
        case -2:
            if (harmonic)
                table(
                    {{"!     Y00           Y20          Y22+          Y22-           Y40  (Strain)",
                      5},
                     {"!     Y42+          Y42-         Y44+          Y44-                (Strain)",
                      4}});
            else
                table({{"!       S_400         S_040         S_004         S_220         S_202", 5},
                       {"!       S_022         S_112         S_310         S_130", 4}});
            break;
        case 1:
            if (harmonic)
                table(
                    {{"!     Y00           Y20          Y21+          Y21-          Y22+  (Strain)",
                      5},
                     {"!     Y22-                                                         (Strain)",
                      1}});
            else
                table({{"!   S_400         S_040         S_004         S_220         S_202", 5},
                       {"!   S_022         S_211         S_121         S_112         S_310", 5},
                       {"!   S_301         S_130         S_103         S_013         S_031", 5}});
            break;
        case 2:
            if (harmonic) {
                table({{"!       Y00           Y20           Y22+          Y22-          Y40  "
                        "(Strain)",
                        5},
                       {"!       Y42+          Y42-          Y44+          Y44-               "
                        "(Strain)",
                        4}});
            } else {
                // The codes of this line have six decimals and those of the next only two. One
                // table call has one format for all its lines, so the next four terms are written
                // apart, from slot Str1 + 5, directly after these five.
                table({{"!   S_400         S_040         S_004         S_220         S_202", 5}},
                      14, 6);
                out.line("!       S_022         S_121         S_301         S_103");
                put_run(out, "(4f14.6,/,4f14.2)", n, p, phase_slot::Str1 + 5, 4);
            }
            break;
        case 3:
            if (harmonic)
                table({{"!      Y00          Y20          Y22+         Y40          Y42+         "
                        "Y44+  (Strain)",
                        6}},
                      13);
            else
                table({{"!      S_400        S_040        S_004        S_220        S_202        "
                        "S_022",
                        6}},
                      13);
            break;
        case 4:
            if (harmonic)
                table({{"!       Y00           Y20           Y40           Y44+  (Strain)", 4},
                       {"!       Y44-          Y60           Y64+          Y64-  (Strain)", 4}});
            else
                table({{s_tetragonal, 4}});
            break;
        case 5:
            if (harmonic)
                table({{"!       Y00           Y20           Y40           Y44+   (Strain)", 4},
                       {"!       Y60           Y64+                               (Strain)", 2}});
            else
                table({{s_tetragonal, 4}});
            break;
        // 6 and 8 share their harmonics but not their quartic terms: four for 6 and three for 8.
        // The group of 7, 9 and 10 below is split in the same way.
        case 6:
        case 8:
            if (harmonic)
                table({y_trigonal_a[0], y_trigonal_a[1]});
            else if (model == 6)
                table({{s_rhombohedral, 4}});
            else
                table({{s_hexagonal, 3}});
            break;
        case 7:
        case 9:
        case 10:
            if (harmonic)
                table({y_trigonal_b[0], y_trigonal_b[1]});
            else if (model == 7)
                table({{s_rhombohedral, 4}});
            else
                table({{s_hexagonal, 3}});
            break;
        case 11:
            if (harmonic)
                table({{"!       Y00           Y20           Y40           Y60     (Strain)", 4},
                       {"!       Y66+          Y66-                                (Strain)", 2}});
            else
                table({{s_hexagonal, 3}});
            break;
        case 12:
            if (harmonic)
                table({{"!       Y00           Y20           Y40           Y60      (Strain)", 4},
                       {"!       Y66+                                               (Strain)", 1}});
            else
                table({{s_hexagonal, 3}});
            break;
        case 13:
            if (harmonic)
                table(
                    {{"!         K00            K41           K61           K62           K81   "
                      "(Strain)",
                      5}});
            else
                table({{"!       S_400         S_220", 2}});
            break;
        case 14:
            if (harmonic)
                table({{"!          K00           K41           K61           K81   (Strain)", 4}});
            else
                table({{"!       S_400         S_220", 2}});
            break;
        default:
            break;
    }
}

void write_special_reflections(Zid_Text& out, int n, int p) {
    const auto& pb = Pattern_Block;
    const int count = pb.Nsp_Ref(n, p);
    const auto& table = pb.Special_Reflection_Table;
    if (count == 0) return;
    // Only the field of the first parameter differs: outside time-of-flight patterns it is g13.5
    // and not f12.3, so that a small figure keeps its significant digits.
    const std::string format =
        pb.Uni(p) == 1 ? "(3i4,i5,2f12.3,4(f12.5,f12.3))" : "(3i4,i5,g13.5,f12.3,4(f12.5,f12.3))";
    out.line("! Special reflections: ");
    out.line(
        "!  h   k   l  nvk       D-HG^2  Cod_D-HG^2      D-HL      Cod_D-HL      Shift    "
        "Cod_Shift    Del_U/sig1      Code     Del_Y/gam2     Code");
    // The parameters of special reflections lie after the ordinary slots, five to a reflection,
    // phase after phase. If phases 1 and 2 have 3 and 1 reflections in this pattern, those of
    // phase 3 start after slot Last_Phase_Slot(3) + 20.
    int before = 0;
    for (int m = 1; m < n; ++m) before += pb.Nsp_Ref(m, p);
    const int base = Phase_Flags.Last_Phase_Slot(n) + 5 * before;
    // Reflections whose slots would lie beyond the phase's slots are not in the job.
    const int fitting = std::max(0, (MPAR - base) / 5);
    // Only whole sets of five count as fitting: 12 slots left give room for 2 reflections. The
    // smallest of the three bounds keeps j inside both the reflection table and the parameter
    // slots.
    for (int j = 1; j <= std::min({count, Max_Special_Reflections, fitting}); ++j) {
        std::vector<Refined_Value> v;
        for (int m = 1; m <= 5; ++m) {
            // Parameter m of reflection j is slot base + 5 * (j - 1) + m, so the first reflection
            // starts at base + 1. Each value is followed at once by its code, which is the order
            // of the five pairs in the heading.
            v.push_back(rv(n, base + 5 * (j - 1) + m, p));
            v.push_back(code_item(sc(n, base + 5 * (j - 1) + m, p)));
        }
        out.put(format, table(1, j, n, p), table(2, j, n, p), table(3, j, n, p), table(4, j, n, p),
                v);
    }
}

void write_strain_records(Zid_Text& out, int n, int p) {
    const auto& pf = Phase_Flags;
    const int str = pf.Str(n), model = pf.Strain_Model(n), size = pf.Size_Model(n);
    // The axial vector and the five additional parameters close the reader's size step, which
    // it takes only for Str 0 among these.
    if (model == 7 && str == 0)
        out.put("(3f8.4,12x,a)", pf.Strain_Axial_Vector(n, 1), pf.Strain_Axial_Vector(n, 2),
                pf.Strain_Axial_Vector(n, 3), " Axial vector for microstrains");
    // These five start at Str1 + 3, like the twelve general strain parameters. The two records
    // never meet: this one needs Str 0, and none of the calls for the twelve is made with it.
    if (model >= 9 && str == 0) {
        out.line("! 5 additional strain parameters (IstrainModel>8)");
        put_run(out, "(5f14.5,/,5f14.2)", n, p, phase_slot::Str1 + 3, 5);
    }
    // Size_Model 30 brings the quadratic form whatever Str is, and Str 2 brings it for any size
    // model. This is the only call that also writes the column names h2 to 2kl.
    if (str == 2 || size == 30)
        write_generalised_size(out, n, p, "! Generalised size parameters (quadratic form): ", true);
    // Without a strain model the twelve general coefficients go out; with one, the table of that
    // model. Str -1 puts the quadratic size form before the table.
    if (str == 1 || str == -1 || str == 4) {
        if (model == 0) {
            write_twelve_strain(out, n, p, "! 12 General strain parameters:");
        } else {
            if (str == -1)
                write_generalised_size(out, n, p,
                                       "! Generalised size parameters (quadratic form):");
            // A model other than -2 and 1 to 14 has no table and writes nothing here.
            if (model >= -2 && model <= 14 && model != -1 && model != 0)
                write_strain_table(out, n, p, model, str == 4);
        }
    }
    if (str == 3) {
        write_generalised_size(out, n, p, "! Generalised size parameters (quadratic form):");
        write_twelve_strain(out, n, p, "! 12 Additional strain parameters:");
    }
    // The reader takes the Lorentzian coefficient only with a strain model.
    if (model != 0 && Pattern_Block.Phase_Npr(n, p) >= 7) {
        out.line("!  Lorentzian strain coeff.+ code ");
        out.put("(2f14.5)", rv(n, phase_slot::LorStr, p), sc(n, phase_slot::LorStr, p));
    }
    if (pf.Furth(n) != 0 && std::abs(pf.Jbt(n)) == 4) {
        out.line("! TLS parameters: ");
        // Furth gives the number of amplitudes. The bound MPAR - 97 keeps the name index 97 + i
        // from passing MPAR. Value and code stand on one line, after the name padded to 14
        // columns.
        for (int i = 1; i <= std::min<int>(pf.Furth(n), MPAR - 97); ++i)
            out.put("(a,f14.6,f14.6)", quarnel::Padded(pf.Phase_Param_Names(n, 97 + i), 14),
                    rv(n, Amplitude_Slot(i), p), sc(n, Amplitude_Slot(i), p));
    }
    write_special_reflections(out, n, p);
}

// The transformation rows stand at the end of the atom block, which the reader does not take for
// profile-matching phases without atoms and for phases of integrated intensities.
bool has_atom_block(int n) {
    // Kind 3 never has the rows, and kind 2 has them only when the phase has atoms; the sign of
    // Jbt does not matter.
    const int jbt = std::abs(Phase_Flags.Jbt(n));
    return !(jbt == 3 || (jbt == 2 && Phase_Flags.Nat(n) == 0));
}

}  // namespace

// The calls below follow the order of the records in the control file, so moving one would put its
// records where a reader expects others. The transformation rows come once, before the patterns; a
// pattern to which the phase does not contribute has no records at all.
void Write_Phase_Pattern_Records(Zid_Text& out, int n) {
    const auto& pf = Phase_Flags;
    const int jdi = pf.Jdi(n);
    if ((jdi == 2 || jdi == -2) && has_atom_block(n)) {
        out.line("! Multiple Cell Transformation (origin in old cell)");
        // Jdi 2 and -2 differ only in this remark: the stored rows are written as they stand,
        // without transposing, each with its origin component in the fourth column.
        out.line(jdi == 2 ? "! IT convention : (a',b',c') = (a, b, c) . M "
                          : "! Transpose of IT convention : (a',b',c')t = M . (a, b, c)t  ");
        for (int i = 1; i <= 3; ++i)
            out.put("(3f6.1,f9.4)", pf.Cell_Transform(n, i, 1), pf.Cell_Transform(n, i, 2),
                    pf.Cell_Transform(n, i, 3), pf.Cell_Transform(n, i, 4));
    }
    for (int p = 1; p <= npatt(); ++p) {
        if (Pattern_Block.Phase_Contribution(n, p) == 0) continue;
        // Irf 4 or -4 for the pattern, or Cry 4 for the whole run, replaces the powder profile by
        // the scale, extinction and cell block. The three steps after it are common to both.
        if (std::abs(Pattern_Block.Irf(n, p)) == 4 || Run_Controls.Cry == 4)
            write_scale_extinction_block(out, n, p);
        else
            write_powder_profile_block(out, n, p);
        write_additional_profile_records(out, n, p);
        write_size_records(out, n, p);
        write_strain_records(out, n, p);
    }
}

}  // namespace engine::zid_out
