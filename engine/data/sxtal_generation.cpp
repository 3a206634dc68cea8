/*
 * Turns the 2theta limits of a pattern into a window of sin(theta)/lambda, collects the unique
 * reflections and satellites of one phase that belong to it, sorts them by s and writes them into
 * the shared reflection arrays. The block of a phase starts below those of lower-numbered phases,
 * whose lengths are read from their Nref_Int, so phases have to be generated in ascending order.
 * When the window is empty the function stops with a message before it touches the reflection
 * arrays.
 */
#include "engine/data/sxtal_generation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "crystal/reflection_equivalence.h"
#include "crystal/reflection_generation.h"
#include "crystal/reflection_records.h"
#include "engine/data/integrated_file.h"
#include "engine/io/listing_fields.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "engine/storage/record_lines.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"

namespace engine {

namespace {

namespace rt = quarnel::runtime;
constexpr float Deg = 3.14159265f / 180.0f;

// H holds the real indices with the propagation vector already added, while h, k, l are the
// integer part that is packed into IREFS. iv is the number of the vector, 0 for a fundamental
// reflection, and s is sin(theta)/lambda.
struct Generated {
    float H[3];
    int h, k, l, iv, mult;
    float s;
};

}  // namespace

void Generate_Sxtal_Reflections(int pattern, int phase, const float* ub) {
    const int p = pattern, f = phase;
    const int max = Dimensions.MaxREFLX;
    const auto& pf = Phase_Flags;
    auto& pb = Pattern_Block;
    auto& ra = Reflection_Arrays;
    Integrated_Phase_Data& d = Int_Data(f, p);
    // The record starts from its defaults, so a field not set below cannot keep a value from an
    // earlier use.
    d = Integrated_Phase_Data{};
    d.Lambda = pf.SX_Lambda(1);
    d.Itypdata = pf.itypd(1);
    d.iPow = pf.ipow(1);
    d.UB_mat = ub ? 1 : 0;
    pb.iPow(f, p) = d.iPow;
    // No file is read in a simulation: the beam of its flipping ratios is the control file's,
    // never what an earlier job's file left, and the nuclear parts come from the atoms.
    if (d.Itypdata == 2) {
        // A polarisation within 1e-5 of zero counts as not given and becomes 1; other values pass
        // with their sign.
        const auto polarisation = [](float v) { return std::abs(v) < 1.0e-5f ? 1.0f : v; };
        Flip_Polarisation_Plus = polarisation(Run_Controls.Polarp);
        Flip_Polarisation_Minus = polarisation(Run_Controls.Polarm);
        Flip_Nuclear_Given = false;
    }
    // A wavelength of zero or less is replaced by 1 for the limits and angles here; d.Lambda
    // itself stays as given.
    const float lambda = d.Lambda > 0.0f ? d.Lambda : 1.0f;

    // Thmin and Thmax are 2theta values, hence the half. With Thmax 60 degrees and a wavelength of
    // 1 A, smax is sin(30) = 0.5 and dmin is 0.5 / 0.5 = 1 A.
    float smin = std::sin(0.5f * pb.Thmin(p) * Deg) / lambda;
    float smax = std::sin(0.5f * pb.Thmax(p) * Deg) / lambda;
    // The floor keeps dmax finite, at most 0.5 / 0.001 = 500 A, and keeps 000 out of the window.
    if (smin <= 0.001f) smin = 0.001f;
    float dmax = 0.5f / smin, dmin = 0.5f / smax;
    const float dlim = pb.Dlim(f, p);
    if (dlim > 0.001f) {
        Write_Message(rt::Format_Text(
            "(a,f14.6,a)", " => Generation of reflections limited by user to d > dmin: ", dlim,
            " Angstroms"));
        // Dlim can only narrow the window: a limit of 2 A caps smax at 0.25. dmin is then
        // recomputed so that the listing shows the limit in force.
        smax = std::min(smax, 0.5f / dlim);
        dmin = 0.5f / smax;
    }
    // Limits that leave no range (2theta max of 0, a Dlim above every d) would print an
    // infinite dmin and simulate an empty file.
    if (!(smax > smin)) {
        Write_Message(rt::Format_Text("(a,i3,a,i3,a)", " => No reflection of phase", f,
                                      " can be generated for pattern#", p,
                                      ": the upper limit of sin(theta)/lambda (Thmax, Dlim) is "
                                      "not above the lower one"));
        const bool block = pb.Uni(p) == 10;
        const std::string place = Control_File_Place(
            (block ? Record_Lines.Instrument
                   : Record_Lines.Range)[static_cast<std::size_t>(std::clamp(p, 0, NPATT))],
            "the range of pattern " + std::to_string(p));
        if (!place.empty()) Write_Message(place);
        Show_Stop_Warning(" Zero reflections!! ", 1);
        return;
    }
    const quarnel::SpaceGroup_Record& group = pf.Phase_SpaceGroup(f);
    Write_Message(" ");
    Write_Message(rt::Format_Text("(a,a5,a,i3)", " => Laue symmetry ", group.Laue_Class,
                                  " will be used to generate HKL for pattern# ", p));
    quarnel::Array<quarnel::Reflection_Short_Record, 1> primary(std::max(max, 1));
    int np = 0;
    quarnel::Gen_Unique_Hkl(pf.Phase_Cell(f), group, true, smin, smax, np, primary);
    Write_Message(Listing_Text("(a,f8.4,a,f8.4,a)", " => Reflections generated between S(1/d)min:",
                               1.0f / dmax, " A-1 and S(1/d)max:", 1.0f / dmin, " A-1"));
    Write_Message(Listing_Text("(a,f8.4,a,f8.4,a)", " =>                                    dmax:",
                               dmax, " A   and      dmin:", dmin, " A"));
    Write_Message(
        rt::Format_Text("(a,i6)", " => The number of primary reflections generated is: ", np));
    Write_Message(
        rt::Format_Text("(a,f10.4)", " => The maximum sinTheta/Lambda (gen.ref.) is: ", smax));
    Write_Message(
        rt::Format_Text("(a,f10.4)", " => The wavelength used for getting limits is: ", lambda));

    const int nvk = std::clamp(pf.Nvk(f), 0, N_EQ);
    const bool vectors = nvk > 0;
    const int irf = pb.Irf(f, p);
    std::vector<Generated> list;
    // The test below is size > limit, so with max = 1000 the limit is 498 and the primary loop
    // stops adding at 499 entries.
    const std::size_t limit = static_cast<std::size_t>(std::max(max / 2 - 2, 0));
    // The blocks of the phases before this one, from the top of the arrays down.
    int before = 0;
    // Reads the counts that earlier calls stored; a lower-numbered phase generated later would
    // overlap this block.
    for (int q = 1; q < f; ++q) before += Int_Data(q, p).Nref_Int;
    const std::size_t room = static_cast<std::size_t>(std::max(max - before, 0));
    auto accept = [&](const float(&H)[3], int h, int k, int l, int iv, int mult, float s) {
        if (iv == 0 && irf == -1) return;
        list.push_back({{H[0], H[1], H[2]}, h, k, l, iv, mult, s});
    };
    if (np > 0) {
        // The satellites of 000 go in first, because the window excludes 000 from the primary
        // list. Being in the list, they also make the equivalence test below reject their
        // duplicates. A null vector is skipped.
        for (int v = 1; v <= nvk; ++v) {
            const float kv[3] = {pf.Kvec_Values(f, 1, v), pf.Kvec_Values(f, 2, v),
                                 pf.Kvec_Values(f, 3, v)};
            if (std::abs(kv[0]) + std::abs(kv[1]) + std::abs(kv[2]) < 1.0e-5f) continue;
            const quarnel::Vec3 K{{kv[0], kv[1], kv[2]}};
            accept(kv, 0, 0, 0, v, pf.Nvk_Sign(f) == "Y" ? 1 : 2,
                   quarnel::Calc_Sinthl_Real(K, pf.Phase_Cell(f)));
        }
        for (int i = 1; i <= np; ++i) {
            const auto& r = primary(i);
            const bool zero_index = r.Hkl(1) == 0 || r.Hkl(2) == 0 || r.Hkl(3) == 0;
            for (int sigma : {1, -1}) {
                // The pass over -h -k -l is made only for primaries with a zero index, and only
                // for satellites: v starts at 1 there, as the fundamental was handled with sigma =
                // 1.
                if (sigma == -1 && !(zero_index && vectors)) break;
                bool full = false;
                for (int v = sigma == 1 ? 0 : 1; v <= nvk && !full; ++v) {
                    const int h = sigma * r.Hkl(1), k = sigma * r.Hkl(2), l = sigma * r.Hkl(3);
                    float H[3] = {float(h), float(k), float(l)};
                    if (v > 0)
                        for (int a = 0; a < 3; ++a) H[a] += pf.Kvec_Values(f, a + 1, v);
                    const quarnel::Vec3 HV{{H[0], H[1], H[2]}};
                    // Without vectors the primaries are already unique and the scan is spared.
                    // With vectors each candidate is compared with the whole list, so the cost
                    // grows with the square of its length.
                    if (vectors) {
                        bool equivalent = false;
                        for (const Generated& g : list) {
                            const quarnel::Vec3 G{{g.H[0], g.H[1], g.H[2]}};
                            if (quarnel::Are_Equivalent_Reflections_Real(HV, G, group, false)) {
                                equivalent = true;
                                break;
                            }
                        }
                        if (equivalent) continue;
                    }
                    const float s =
                        v == 0 ? r.Sinthl : quarnel::Calc_Sinthl_Real(HV, pf.Phase_Cell(f));
                    // The primary lies inside the window, but adding the vector can carry its
                    // satellite out of it.
                    if (s > smax || s < smin) continue;
                    if (list.size() > limit || list.size() >= room) {
                        full = true;
                        break;
                    }
                    accept(H, h, k, l, v, r.Mult, s);
                }
            }
        }
    }
    // The satellites of 000 were added without a capacity test, so the list is cut here; otherwise
    // the slot index below could fall under 1.
    if (list.size() > room) list.resize(room);
    std::stable_sort(list.begin(), list.end(),
                     [](const Generated& a, const Generated& b) { return a.s < b.s; });
    const int n = static_cast<int>(list.size());
    for (int j = 1; j <= n; ++j) {
        const Generated& g = list[j - 1];
        // With max = 1000 and 30 reflections before, j = 1 goes to slot 970 and j = 2 to 969, so s
        // grows as the slot number falls.
        const int i = max - before - j + 1;
        ra.IREFS(i, p) = Pack_Integrated_Code(g.h, g.k, g.l, f);
        ra.IHKL(i, p) = g.iv;
        ra.MLT(i, p) = g.mult;
        ra.REFS(i, refs_column::generated::Sin_Theta_Lambda, p) = g.s;
        const float arg = g.s * lambda;
        ra.REFS(i, refs_column::generated::Two_Theta, p) =
            arg >= 1.0f ? 180.0f : 2.0f * std::asin(arg) / Deg;
        float gam = 1.0f;
        // gam is the squared sine of the angle between the reciprocal vector UB H and the z axis:
        // a vector (3, 0, 4) gives 1 - 16/25 = 0.36. Without a UB matrix it is 1. The
        // flipping-ratio code reads it as q2.
        if (ub) {
            float x[3];
            for (int a = 0; a < 3; ++a)
                x[a] = ub[a] * g.H[0] + ub[3 + a] * g.H[1] + ub[6 + a] * g.H[2];
            const float r2 = x[0] * x[0] + x[1] * x[1] + x[2] * x[2];
            gam = r2 > 0.0f ? 1.0f - x[2] * x[2] / r2 : 1.0f;
        }
        ra.GAM(i, p) = gam;
        // Code 1 selects the first scale factor and keeps the reflection from being treated as
        // excluded, which code 0 would do.
        ra.ICOD(i, p) = 1;
        ra.SIGM(i, p) = 0.1f;
        ra.FOBS(i, p) = 1.0f;
        Point_Arrays.IWW(i, p) = 0;
    }
    pb.Phase_Refl_Count(f, p) = n;
    Write_Message(rt::Format_Text("(a,i6)", " => The final number of reflections is: ", n));
    // Nref_Int is what the next phase sums to find the start of its own block.
    d.Nref_Int = d.Nobs_Int = n;
    d.SumF = d.SumF2 = d.SumF2w = 1.0f;
}

}  // namespace engine
