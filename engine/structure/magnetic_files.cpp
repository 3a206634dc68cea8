/*
 * Writes the reflection results of one phase as text: a listing of observed and calculated F2 with
 * an agreement factor and, on request, a table of magnetic structure factors and interaction
 * vectors. Both writers go through the packed codes in IREFS, keep the reflections whose decoded
 * phase matches, and add the propagation vector to the integer indices when the phase has any. The
 * table depends on Mhv having been filled beforehand. The listing sorts and merges reflections in
 * memory first, because its header already needs the number of entries and the agreement factor.
 */
#include "engine/structure/magnetic_files.h"

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"

namespace engine {

using quarnel::runtime::Format_Text;
using quarnel::runtime::Write_Formatted;
using quarnel::runtime::Write_Line;

// Unpacks a code whose low three bytes hold l, k and h, each raised by 128, with three bits of
// wavelength above them and the phase from 2^27 up. For example 411140222 = 3 x 2^27 + 129 x 65536
// + 128 x 256 + 126 gives phase 3, wavelength 0 and (1, 0, -2).
Reflection_Code Decode_Reflection_Code(int code) {
    Reflection_Code r;
    const long long c = std::llabs(static_cast<long long>(code));
    r.h = static_cast<int>((c / 65536) % 256) - 128;
    r.k = static_cast<int>((c / 256) % 256) - 128;
    r.l = static_cast<int>(c % 256) - 128;
    r.wavelength = static_cast<int>((c / (1 << 24)) % 8);
    const int p = code / (1 << 27);
    // Negative codes carry the higher phase numbers: p is then zero or negative, so p = -2 gives
    // phase 10.
    r.phase = code >= 0 ? p : 8 - p;
    return r;
}

namespace {

constexpr int List_Unit = 16;

// The scattering vector (h, k, l) + k_n of a reflection (n = 0: none).
std::array<float, 3> Scattering_Vector(int iph, const Reflection_Code& rc, int n) {
    std::array<float, 3> q = {static_cast<float>(rc.h), static_cast<float>(rc.k),
                              static_cast<float>(rc.l)};
    // An n outside 1..N_EQ leaves the integer indices as they are.
    if (n >= 1 && n <= N_EQ) {
        for (int m = 0; m < 3; ++m) q[m] += Phase_Flags.Kvec_Values(iph, m + 1, n);
    }
    return q;
}

void Write_Mstf(int ipat, int nref, int iph) {
    // Job code, "_ph", the phase in two digits, ".mstf", blanks removed: abc_ph3.mstf.
    const std::string file = quarnel::Remove_Blanks(Format_Text(
        "(A,I2,A)", std::string(quarnel::Trimmed(Run_File_Names(0))) + "_ph", iph, ".mstf"));
    const int unit = quarnel::runtime::First_Free_Unit();
    // With no free unit, or a file that cannot be opened, the table is skipped without a message
    // and the caller goes on to the listing.
    if (unit < 0) return;
    quarnel::runtime::Open_Options how;
    how.status = quarnel::runtime::File_Status::Replace;
    how.action = quarnel::runtime::File_Action::Write;
    if (quarnel::runtime::Open_Unit(unit, file, how) != 0) return;
    Write_Formatted(unit, "(A)",
                    "   Magnetic structure factor and Magnetic Interaction vector from Marlinde  ");
    Write_Formatted(unit, "(A,/)",
                    "   They are calculated per a volume corresponding to the conventional "
                    "crystallographic cell");
    Write_Formatted(unit, "(A)",
                    std::string(50, ' ') +
                        "Real-Magnetic Structure Factor      Imag-Magnetic Structure Factor       "
                        "Real-Magnetic Interaction Vector    Imag-Magnetic Interaction Vector");
    Write_Formatted(unit, "(A)",
                    "   h   k   l   n      Qx       Qy       Qz        MRx         MRy         MRz "
                    "        MIx         MIy         MIz           MpRx        MpRy        MpRz  "
                    "      MpIx        MpIy        MpIz        d-spacing");
    const quarnel::Cell_Type& cell = Phase_Flags.Phase_Cell(iph);
    const auto& mhv = Reflection_Arrays.Mhv;
    const bool have_mhv = mhv.allocated() && mhv.extent(1) > 0;
    for (int iref = 1; iref <= nref; ++iref) {
        const Reflection_Code rc = Decode_Reflection_Code(Reflection_Arrays.IREFS(iref, ipat));
        if (rc.phase != iph) continue;
        // IHKL is consulted only for phases with propagation vectors; the others print n = 0.
        const int n = Phase_Flags.Nvk(iph) != 0 ? Reflection_Arrays.IHKL(iref, ipat) : 0;
        const std::array<float, 3> q = Scattering_Vector(iph, rc, n);
        // The moments stay zero when Mhv is missing or too short, so the reflection still gets its
        // row.
        std::complex<float> M[3] = {};
        if (have_mhv && iref <= mhv.extent(2)) {
            for (int c = 0; c < 3; ++c) M[c] = mhv(c + 1, iref);
        }
        const float d = Reflection_Arrays.REFS(iref, refs_column::profile::D_Spacing, ipat);
        float u[3], e[3];
        std::complex<float> V[3], s = 0.0f;
        for (int i = 0; i < 3; ++i) {
            // Since q has length 1/d, u is the unit vector along q in reciprocal-axis components.
            // Dividing M by the cell lengths gives components on the cell vectors themselves, so
            // the sum s of u[i] V[i] is a plain scalar product.
            u[i] = d * q[i];
            V[i] = M[i] / cell.Lengths(i + 1);
        }
        for (int i = 0; i < 3; ++i) s += u[i] * V[i];
        for (int i = 0; i < 3; ++i) {
            e[i] = cell.GR(i + 1, 1) * u[0] + cell.GR(i + 1, 2) * u[1] + cell.GR(i + 1, 3) * u[2];
        }
        float mp[6], mv[6];
        for (int i = 0; i < 3; ++i) {
            // Subtracts the part of M along q and scales back to unit axes; s must be complete by
            // now. In a cubic cell with a = 4, q = (1, 0, 0) and M = (2, 0, 3): V = (0.5, 0,
            // 0.75), s = 2, e = (0.25, 0, 0), and p = (0, 0, 3).
            const std::complex<float> p = cell.Lengths(i + 1) * (V[i] - s * e[i]);
            mv[i] = M[i].real();
            mv[3 + i] = M[i].imag();
            mp[i] = p.real();
            mp[3 + i] = p.imag();
        }
        const int hkln[4] = {rc.h, rc.k, rc.l, n};
        Write_Formatted(unit, "(4I4,2X,3F9.4,6F12.5,2X,6F12.5,2X,F12.5)", hkln, q, mv, mp, d);
    }
    quarnel::runtime::Close_Unit(unit);
}

struct Listed {
    int iref = 0;
    float pos = 0.0f, ff = 0.0f;
};

// One printed line, standing for one or more merged reflections: the F2 values are sums, while
// iref and pos are those of the last reflection added.
struct Entry {
    int iref = 0;
    int count = 0;
    float f2calc = 0.0f, f2obs = 0.0f, pos = 0.0f;
};

bool Counts_For_Rf2(int ipat, float x) {
    // The pattern limits themselves are outside, whereas the ends of an excluded region belong to
    // the region.
    if (!(Pattern_Block.Thmin(ipat) < x && x < Pattern_Block.Thmax(ipat))) return false;
    const int nex = std::clamp(Pattern_Block.Nex(ipat), 0, IEXCL);
    for (int r = 1; r <= nex; ++r) {
        if (Pattern_Block.Excl_Low(r, ipat) <= x && x <= Pattern_Block.Excl_High(r, ipat)) {
            return false;
        }
    }
    return true;
}

void Write_Reflection_List(int ipat, int nref, int iph) {
    Open_Run_File(10, ipat, iph);
    if (Engine_Error) {
        Show_Stop_Warning(Engine_Error_Text, 1);
        return;
    }
    Write_Formatted(List_Unit, "(A,I3,1X,A30)", "! Phase No: ", iph,
                    quarnel::Padded(Phase_Flags.Phase_Name(iph), 30));
    const auto& refs = Reflection_Arrays.REFS;
    const auto& ff = Reflection_Arrays.FF;
    // The listed reflections, cut into groups of equal positions, each ordered by decreasing
    // F2(calc).
    std::vector<Listed> list;
    for (int iref = 1; iref <= nref; ++iref) {
        const Reflection_Code rc = Decode_Reflection_Code(Reflection_Arrays.IREFS(iref, ipat));
        // The threshold also keeps the F2 sum in the merge test below above zero, so its division
        // is always defined.
        if (rc.phase != iph || ff(iref, ipat) < 0.001f) continue;
        list.push_back({iref, refs(iref, refs_column::profile::Position, ipat), ff(iref, ipat)});
    }
    for (std::size_t start = 0; start < list.size();) {
        // Positions are compared with the first member of the group, not the previous one, so a
        // run of small steps cannot stretch a group beyond 0.001.
        std::size_t end = start + 1;
        while (end < list.size() && std::abs(list[end].pos - list[start].pos) <= 0.001f) ++end;
        // Ordering by F2 brings equal values next to each other, which the merge needs as it looks
        // only one reflection back: 5, 9, 5 becomes 9, 5, 5 and gives two entries.
        for (std::size_t i = start; i < end; ++i)
            for (std::size_t j = i + 1; j < end; ++j)
                if (list[j].ff > list[i].ff) std::swap(list[i], list[j]);
        start = end;
    }
    std::vector<Entry> entries;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const Listed& b = list[i];
        // Merges neighbours at one position whose F2 differ by less than 0.1 % of their mean: 100
        // and 100.05 merge, 100 and 100.2 do not. The first reflection never merges, so
        // entries.back() below always exists.
        const bool merge =
            i > 0 && b.pos - list[i - 1].pos < 0.001f &&
            200.0f * std::abs(list[i - 1].ff - b.ff) / (list[i - 1].ff + b.ff) < 0.1f;
        if (!merge) entries.push_back(Entry{});
        Entry& e = entries.back();
        e.iref = b.iref;
        e.count += 1;
        e.f2calc += b.ff;
        e.f2obs += Reflection_Arrays.BSFA(b.iref, ipat);
        e.pos = b.pos;
    }
    const float zero = Global_Params.Global_Param_Values(global_slot::Zero, ipat);
    double sum1 = 0.0, sum2 = 0.0;
    std::vector<bool> counted(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // The zero shift is added before the limits are tested. Entries that fail are left out of
        // the sums but still printed, with a remark.
        counted[i] = Counts_For_Rf2(ipat, entries[i].pos + zero);
        if (!counted[i]) continue;
        sum1 += std::abs(entries[i].f2obs - entries[i].f2calc);
        sum2 += entries[i].f2obs;
    }
    // Avoids a division by zero when no entry counts or the observed sum vanishes; with no counted
    // entries the factor prints as 0.
    if (sum2 < 1e-20) sum2 = 1.0;
    // The agreement of a phase far from its fit passes 999.99 %: written whole.
    quarnel::runtime::Write_Formatted_Whole(
        List_Unit, "(2I8,F8.2,A,F6.2)", static_cast<int>(entries.size()), Pattern_Block.NUMOR(ipat),
        Pattern_Block.Sample_Temperature(ipat),
        " RF2 = Sum{|F2obs-F2cal|}/Sum{F2obs} = ", static_cast<float>(100.0 * sum1 / sum2));
    const int nvk = Phase_Flags.Nvk(iph);
    if (nvk != 0) {
        Write_Formatted(List_Unit, "(A,I3,/,A)", " Number of propagation vectors:", nvk,
                        "          Kx        Ky        Kz ");
        for (int n = 1; n <= std::min(nvk, N_EQ); ++n) {
            quarnel::runtime::Write_Formatted_Whole(
                List_Unit, "(I3,2X,3F10.5)", n, Phase_Flags.Kvec_Values(iph, 1, n),
                Phase_Flags.Kvec_Values(iph, 2, n), Phase_Flags.Kvec_Values(iph, 3, n));
        }
        Write_Line(List_Unit,
                   "   h   k   l   n  Mult      F2(obs)       F2(calc)      Qx     Qy      Qz     "
                   "d-spacing");
    } else {
        Write_Line(List_Unit, "   h   k   l  Mult       F2(obs)      F2(calc)     d-spacing");
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        const Reflection_Code rc = Decode_Reflection_Code(Reflection_Arrays.IREFS(e.iref, ipat));
        // The printed multiplicity covers the whole entry: two merged reflections with MLT 4 give
        // 8.
        const int mult = e.count * Reflection_Arrays.MLT(e.iref, ipat);
        const float d = refs(e.iref, refs_column::profile::D_Spacing, ipat);
        // The blanks are as wide as the remark, so all rows have equal length.
        const std::string remark = counted[i] ? std::string(17, ' ') : "Excluded from RF2";
        if (nvk == 0) {
            Write_Formatted(List_Unit, "(3I4,I5,2F14.3,F12.5,3X,A)", rc.h, rc.k, rc.l, mult,
                            e.f2obs, e.f2calc, d, remark);
        } else {
            const int n = Reflection_Arrays.IHKL(e.iref, ipat);
            const std::array<float, 3> q = Scattering_Vector(iph, rc, n);
            Write_Formatted(List_Unit, "(4I4,I5,2F14.3,2X,3F8.4,F12.5,3X,A)", rc.h, rc.k, rc.l, n,
                            mult, e.f2obs, e.f2calc, q, d, remark);
        }
    }
    quarnel::runtime::Close_Unit(List_Unit);
}

}  // namespace

void Write_Magnetic_SF_File(int ipat, int nref, int iph) {
    // Limits the loops of both writers to the rows that IREFS holds.
    nref = std::min(nref, Reflection_Arrays.IREFS.extent(1));
    // The structure-factor table is written for the first pattern only, the listing for whichever
    // pattern is passed.
    if (Phase_Flags.Save_Mag_Strf(iph) && ipat == 1) Write_Mstf(ipat, nref, iph);
    Write_Reflection_List(ipat, nref, iph);
}

}  // namespace engine
