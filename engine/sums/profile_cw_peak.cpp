/*
 * Turns one reflection into what the point loop needs of it: position, widths, shape, window,
 * intensity and a coefficient per refined parameter. Calc_CW_Peak_Params drives the stages,
 * handing a CW_Peak from one to the next and filling the reflection's slot terms. The results
 * stand in file-level arrays indexed by overlap slot, so a later reflection with the same slot
 * number replaces them. Coefficients are kept by slot and again by parameter, and the terms are
 * copied into lanes that a point can read side by side. A slot reads as empty from its opening
 * until its point terms are kept.
 */
#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/data/reflections_corrections.h"
#include "engine/data/reflections_factors.h"
#include "engine/profiles/broadening_models.h"
#include "engine/profiles/cw_widths.h"
#include "engine/profiles/profile_kernels.h"
#include "engine/storage/data_model.h"
#include "engine/sums/profile_common.h"
#include "engine/sums/profile_cw.h"
#include "engine/sums/profile_functions.h"
#include "engine/sums/profile_overlap.h"
#include "engine/sums/slot_store.h"
#include "numerics/runtime_format.h"

namespace engine {

namespace profile {

namespace {
Slot_Store<CW_Slot_Terms, Sens, Max_Sens_Entries> Store;
// One row of Coeff_Stride values per slot, with Classes laid out the same way. Slots count from 1,
// so row 0 is allocated but belongs to no reflection.
std::vector<float> Coeffs;
std::vector<std::uint8_t> Classes;
// The same coefficients by parameter: Columns[k * Column_Row + s] is that of parameter k + 1 in
// slot s, each row with eight slots of zeros beyond the last, so that eight slots from any slot
// can be read at once; and per slot the parameters whose coefficient is not 0, Mask_Words words
// of bits.
std::vector<float> Columns;
std::vector<std::uint64_t> Masks;
// Coeff_Stride only grows, so a run with fewer refined parameters keeps the wider rows. Slot_Count
// is MaxOVERL + 1, because slot numbers index the rows directly.
int Coeff_Stride = 0, Slot_Count = 0, Column_Row = 0, Mask_Words = 0;
// The last layout number given out. It is raised before use, so 0 stays free to mean that a slot
// has no layout.
std::uint64_t Layouts = 0;
// The reflection and pattern of the last peak parameters completed (0: none since the last
// began): a reflection takes the layout of the one before only when it follows it directly, so
// that a layout's reflections were computed one after the other, in order.
int Done_Refl = 0, Done_Pat = 0;

// Resizing empties all four tables and may move them, so coefficients kept earlier are lost and
// pointers taken earlier must not be used again. With 70 parameters Mask_Words is (70 + 63) / 64 =
// 2.
[[gnu::noinline]] void size_coeffs(int slots, int refined) {
    Coeff_Stride = std::max(refined, Coeff_Stride);
    Slot_Count = slots;
    Column_Row = slots + 8;
    Mask_Words = (Coeff_Stride + 63) / 64;
    Coeffs.assign(static_cast<std::size_t>(slots) * Coeff_Stride, 0.0f);
    Classes.assign(Coeffs.size(), static_cast<std::uint8_t>(Sens(Sens::Unit)));
    Columns.assign(static_cast<std::size_t>(Column_Row) * Coeff_Stride, 0.0f);
    Masks.assign(static_cast<std::size_t>(slots) * Mask_Words, 0);
}

// Every access to the tables passes through here first, which is what brings their size up to date
// with MaxOVERL and the parameter count. The slot is clamped to the rows that exist.
inline std::size_t coeff_row(int s, int refined) {
    const int slots = std::max(Dimensions.MaxOVERL, 1) + 1;
    if (refined > Coeff_Stride || slots != Slot_Count) [[unlikely]]
        size_coeffs(slots, refined);
    return static_cast<std::size_t>(std::clamp(s, 0, slots - 1)) * Coeff_Stride;
}

// Empties slot s's coefficients in the parameter-major copy and its mask.
void clear_columns(int s, int refined) {
    // Called for its sizing alone: the pointers below must be taken after a possible reallocation.
    coeff_row(s, refined);
    float* c = Columns.data() + std::clamp(s, 0, Slot_Count - 1);
    // The whole stride is cleared, not just the refined parameters, so that nothing remains from a
    // time when more were refined.
    for (int k = 0; k < Coeff_Stride; ++k) c[static_cast<std::ptrdiff_t>(k) * Column_Row] = 0.0f;
    std::uint64_t* m = Masks.data() + static_cast<std::ptrdiff_t>(s) * Mask_Words;
    std::fill(m, m + Mask_Words, 0);
}

// Keeps slot s's row (kept[0 .. refined)) by parameter too, with its mask, and gives the slot
// the layout of the previous reflection's slot when both take every parameter by the same
// class, else a layout of its own. The mask of a slot that takes the previous one's layout
// takes in that slot's mask too, so that the last of consecutive reflections of one layout
// marks every parameter any of them reaches.
void keep_columns(int s, int refined, CW_Slot_Terms& st, bool follows) {
    // Needs the slot's row and classes already filled and its mask emptied by clear_columns, since
    // bits are only ever set here.
    const float* kept = Coeffs.data() + coeff_row(s, refined);
    float* c = Columns.data() + s;
    std::uint64_t* m = Masks.data() + static_cast<std::ptrdiff_t>(s) * Mask_Words;
    for (int k = 0; k < refined; ++k) {
        c[static_cast<std::ptrdiff_t>(k) * Column_Row] = kept[k];
        // Parameter 70 has k = 69 and so sets bit 5 of word 1.
        if (kept[k] != 0.0f) m[k / 64] |= std::uint64_t{1} << (k % 64);
    }
    st.refined = refined;
    // The first reflection has no predecessor. With a single overlap slot the previous slot is
    // this very one, which the test p != &st below turns away.
    const int prev = st.refl > 1 ? Overlap_Slot(st.refl - 1) : -1;
    const CW_Slot_Terms* p = prev >= 0 ? &Store.terms(prev) : nullptr;
    const std::uint8_t* own = Classes.data() + coeff_row(s, refined);
    // A layout is shared only if the previous slot still holds reflection refl - 1 of the same
    // pattern, both are dense, the parameter count is unchanged and every class agrees. If any of
    // these fails, a reader that applied one slot's classes to the other would use wrong
    // sensitivities.
    if (follows && p && p != &st && p->refl == st.refl - 1 && p->pat == st.pat && p->dense &&
        st.dense && p->refined == refined &&
        std::equal(own, own + refined, Classes.data() + coeff_row(prev, refined))) {
        st.layout = p->layout;
        // The mask covers the layout's reflections up to this one.
        const std::uint64_t* before = Masks.data() + static_cast<std::ptrdiff_t>(prev) * Mask_Words;
        // Since the previous mask already holds those before it, the union builds up along the
        // run: if three successive reflections of one layout reach parameters 1, 4 and 9, the
        // third mask marks all three.
        for (int w = 0; w < Mask_Words; ++w) m[w] |= before[w];
    } else {
        st.layout = ++Layouts;
    }
}
}  // namespace

// The pointer holds until the tables are next resized, which a larger parameter count or a changed
// MaxOVERL brings about.
float* CW_Slot_Coeffs(int s, int refined) {
    const std::size_t row = coeff_row(s, refined);
    return Coeffs.data() + row;
}

std::uint8_t* CW_Slot_Classes(int s, int refined) {
    const std::size_t row = coeff_row(s, refined);
    return Classes.data() + row;
}

CW_Coefficient_Columns CW_Slot_Columns(int refined) {
    // Sizes the tables before their addresses are taken; the row itself is not needed.
    coeff_row(0, refined);
    return {Columns.data(), Column_Row,     Masks.data(), Mask_Words,
            Coeffs.data(),  Classes.data(), Coeff_Stride};
}

CW_Slot_Terms& CW_Slot(int s) {
    return Store.terms(s);
}

namespace {

std::vector<float> Lane_Values;
std::vector<std::int32_t> Lane_Refl, Lane_PV_Refl, Lane_Pat;
std::vector<std::int32_t> Lane_Code;
std::vector<std::uint64_t> Lane_Layout;
int Lane_Ring = 0;
std::ptrdiff_t Lane_Ld = 0;

// Lays the lanes out again only when the ring length changes, and then empty. With MaxOVERL = 100
// a field has 216 places: slot 1 stands at 0 and 100, slot 100 at 99 and 199, and 16 spare places
// follow the second copy.
void size_lanes() {
    const int ring = std::max(Dimensions.MaxOVERL, 1);
    if (ring == Lane_Ring) return;
    Lane_Ring = ring;
    Lane_Ld = 2 * static_cast<std::ptrdiff_t>(ring) + 16;
    const auto places = static_cast<std::size_t>(Lane_Ld);
    Lane_Values.assign(places * Lane_Fields, 0.0f);
    Lane_Refl.assign(places, 0);
    Lane_PV_Refl.assign(places, 0);
    Lane_Pat.assign(places, 0);
    Lane_Code.assign(places, 0);
    Lane_Layout.assign(places, 0);
}

}  // namespace

CW_Lane_Ring CW_Lanes() {
    size_lanes();
    return {Lane_Values.data(), Lane_Ld,          Lane_Refl.data(),   Lane_PV_Refl.data(),
            Lane_Pat.data(),    Lane_Code.data(), Lane_Layout.data(), Lane_Ring};
}

void Forget_CW_Reflections() {
    // Laid out afresh, empty, at the next use.
    Lane_Ring = 0;
    // Clearing the reflection number is enough to empty a slot. It also stops keep_columns from
    // carrying on a layout of the last run, since that looks for reflection refl - 1 in the
    // previous slot.
    for (int s = 0; s < Store.size(); ++s) Store.terms_data()[s].refl = 0;
}

// The lanes are a copy, not a view, so this has to be called again after a slot's terms change. A
// slot number outside the ring is ignored.
void Keep_CW_Lanes(int s) {
    size_lanes();
    if (s < 1 || s > Lane_Ring) return;
    const CW_Slot_Terms& st = CW_Slot(s);
    // Both copies must be written together: a run of slots that wraps at the ring's end reads its
    // last part from the second one.
    for (const std::ptrdiff_t place : {std::ptrdiff_t{s - 1}, std::ptrdiff_t{s - 1} + Lane_Ring}) {
        float* f = Lane_Values.data() + place;
        const auto put = [f](CW_Lane_Field k, float v) { f[k * Lane_Ld] = v; };
        put(Lane_T, st.T);
        put(Lane_T_Low, st.T_Low);
        put(Lane_H, st.H);
        put(Lane_Eta, st.eta);
        put(Lane_QF, st.q_factor);
        put(Lane_I, st.I);
        put(Lane_Asym, st.asym ? 1.0f : 0.0f);
        put(Lane_Ba, st.b_a);
        put(Lane_Bb, st.b_b);
        put(Lane_Ca, st.c_a);
        put(Lane_Cb, st.c_b);
        put(Lane_dT_dP, st.dT_dP);
        put(Lane_deta_dP, st.deta_dP);
        put(Lane_deta_dH, st.deta_dH);
        put(Lane_dHG2_dP, st.dHG2_dP);
        put(Lane_dlnLP_dP, st.dlnLP_dP);
        put(Lane_Low, st.low);
        put(Lane_High, st.high);
        const auto i = static_cast<std::size_t>(place);
        Lane_Refl[i] = st.refl;
        // Other profile codes leave 0 here, so a loop that handles code 5 alone can pass over them
        // with the same test as for an empty slot.
        Lane_PV_Refl[i] = st.code == 5 ? st.refl : 0;
        Lane_Pat[i] = st.pat;
        Lane_Code[i] = st.code;
        Lane_Layout[i] = st.layout;
    }
}

CW_Slot_Entries& CW_Entries(int s) {
    return Store.entries(s);
}

}  // namespace profile

namespace {

using namespace profile;

constexpr float Deg = 57.29578f;    // degrees from radians
constexpr float Deg2 = 114.59155f;  // degrees 2theta from theta in radians
constexpr float Rad = 0.017453292f;
// The length of the derivative lists of strain, size and shift. Later stages read 15 entries of
// the strain's, 9 of the size's and all 21 of the shift's.
constexpr int Deriv_Entries = 21;

// Adds the coefficient of a refined parameter to DERIV and keeps it with its sensitivity class
// for the profile sum.
using Coefficients = Slot_Coefficients<decltype(Store), CW_Slot_Terms, Sens>;

}  // namespace

namespace {

// What the stages of one reflection's peak set-up share.
struct CW_Peak {
    int refl = 0, pat = 0, slot = 0, nref = 0;
    Reflection_Setup r;
    int p = 0, t = 1;  // the phase and the wavelength
    int ws = 0;        // the first of the wavelength's U, V, W
    float lambda = 0.0f;
    // The Bragg angle.
    float sin2 = 0.0f, cos2 = 0.0f, cos_t = 0.0f, tan2 = 0.0f, tan_t = 0.0f, sin_t = 0.0f;
    float two_theta = 0.0f, sin_2t = 0.0f, cos_2t = 0.0f, d = 0.0f;
    float layer = 0.0f;  // the width a layer phase adds
    // Strain, size and shift with their derivatives, and the factors at the present place.
    float S = 0.0f, Z = 0.0f, delta = 0.0f;
    // These have no starting values; they may be read only after Form_Broadening_Models has passed
    // them to the three models.
    float dS[Deriv_Entries], dZ[Deriv_Entries], dD[Deriv_Entries];
    Reformed_Factors rf;
    int code = 0;  // the profile code
    float xi = 0.0f, root_S = 0.0f;
    // The position, its side of the asymmetry limit and of 90 degrees for a split peak.
    float P = 0.0f;
    // Kept beside P because the final position is built from it; P itself serves the shape, the
    // displacement angles and the coefficients.
    double P_exact = 0.0;  // P in double precision
    bool asym = false, cos2_flag = false, low_side_SL = false, high_side_DL = false;
    CW_Widths widths;
    float HG = 0.0f, H = 0.0f;
    float I = 0.0f;  // the intensity with the preferred orientation
    // P in radians, and the displacement's cosine term at P.
    float Pr = 0.0f, c_T = 0.0f;

    float v(int s) const { return Phase_Value(p, s, pat); }
    Slot_Parameter num(int s) const { return Phase_Parameter(p, s, pat); }
};

// The functions of the Bragg angle; false beyond the wavelength's reach, or at 2theta = 180
// where tan theta has no value.
bool Form_Bragg_Angle(CW_Peak& k) {
    // Follows from sin^2 theta = lambda^2 / (4 d^2). With lambda = 2 and d = 2, s is 0.25 and sin2
    // is 0.25, so theta is 30 degrees and two_theta 60 degrees, held in radians.
    auto& ov = Overlap_Arrays;
    const float s = k.r.s;
    k.sin2 = s * k.lambda * k.lambda / 4.0f;
    // Written as negated comparisons so that a value that is not a number is refused too. Passing
    // this test keeps cos2 and tan2 above 0, on which the divisions further on depend.
    if (!(k.sin2 > 0.0f) || !(k.sin2 < 1.0f)) return false;
    k.cos2 = 1.0f - k.sin2, k.cos_t = std::sqrt(k.cos2);
    k.tan2 = k.sin2 / k.cos2, k.tan_t = std::sqrt(k.tan2), k.sin_t = std::sqrt(k.sin2);
    ov.TANN(k.slot) = k.tan_t;
    k.two_theta = 2.0f * std::atan(k.tan_t);
    k.sin_2t = std::sin(k.two_theta), k.cos_2t = std::cos(k.two_theta);
    ov.TANN2(k.slot) = std::tan(k.two_theta);
    k.d = 1.0f / std::sqrt(s);
    return true;
}

void Form_Layer_Broadening(CW_Peak& k) {
    // Applies only if the layer kind names an axis from 1 to 3. A reflection whose other two
    // indices round to 0 gets no extra width: for axis 3, (0 0 4) is left alone while (1 0 4) is
    // broadened.
    const int axis = Phase_Flags.Layer_Kind(k.p);
    if (axis < 1 || axis > 3) return;
    const quarnel::Vec3& x = k.r.x;
    const int o1 = axis == 1 ? 2 : 1, o2 = axis == 3 ? 2 : 3;
    if (std::lround(x(o1)) != 0 || std::lround(x(o2)) != 0) {
        const float pm = Phase_Flags.Phase_Cell(k.p).Rec_Lengths(axis);
        // Carries the sign of the index along the axis; this does not matter later, because the
        // width enters only as its square.
        k.layer = Deg2 * k.lambda * (x(axis) * pm * pm * k.d) / k.cos_t;
    }
}

void Form_Broadening_Models(CW_Peak& k) {
    const Reflection_Setup& r = k.r;
    const int pat = k.pat, refl = k.refl;
    // The order counts: the strain, size and shift models come first, because the shift delta is
    // part of the angle handed to Reform_CW_Factors.
    k.S = STRAIN(pat, refl, r.x, k.p, r.s, r.G, k.dS);
    k.Z = Calc_Size_Broadening(pat, refl, k.t, r.x, k.p, r.s, r.G, k.dZ);
    k.delta = Calc_Aniso_Shift(pat, refl, k.t, r.x, k.p, k.tan_t, r.s, r.G, k.dD);
    k.rf = Reform_CW_Factors(refl, pat, k.p, k.t, 0.5f * k.two_theta, k.two_theta * Deg + k.delta,
                             k.nref > 0);
    k.code = Pattern_Block.Phase_Npr(k.p, pat);
    k.xi = k.v(phase_slot::LorStr);
    // The absolute value keeps the root real when the strain sum comes out negative.
    k.root_S = std::sqrt(std::fabs(k.S));
}

void Form_Position(CW_Peak& k) {
    auto& ra = Reflection_Arrays;
    const auto& pb = Pattern_Block;
    const int pat = k.pat;
    // The same sum is formed twice, in single precision for general use and in double for the
    // position that the points see.
    k.P = k.two_theta * Deg + k.r.sp[2] + k.delta;
    k.P_exact = Two_Theta_Exact(k.r.s_exact, k.lambda) + k.r.sp[2] + k.delta;
    ra.REFS(k.refl, refs_column::profile::Position, pat) = k.P;
    ra.REFS(k.refl, refs_column::profile::D_Spacing, pat) = k.d;
    k.asym = Asymmetry_Applies(k.refl, pat, k.P);
    k.cos2_flag = pb.Job_Ilo_Flag(pat);
    // The displacement term goes with cos 2theta or cos theta according to the pattern's flag. The
    // shifted angle serves here only to tell on which side of 90 degrees a split peak lies.
    const float c_shift = k.cos2_flag ? k.cos_2t : k.cos_t;
    const float shifted = k.P + Global_Value(global_slot::SyCos, pat) * c_shift +
                          Global_Value(global_slot::SySin, pat) * k.sin_2t;
    // At most one of the two flags is set, and neither for codes other than 11. A split peak at
    // exactly 90 degrees counts as low, so S_L widens its low side and D_L is left out.
    k.low_side_SL = k.code == 11 && shifted <= 90.0f;
    k.high_side_DL = k.code == 11 && shifted > 90.0f;
}

// The Gaussian, Lorentzian and right-side widths, and the total width H.
void Form_Peak_Widths(CW_Peak& k, CW_Slot_Terms& st, int& flag_gauss, int& flag_lorentz) {
    auto& ra = Reflection_Arrays;
    const int refl = k.refl, pat = k.pat, p = k.p, code = k.code;
    // D-HG^2, D-HL, Shift, Del_U/sig1, Del_Y/gam2 of a special reflection.
    const float* sp = k.r.sp;
    // The terms common to all profile codes; the branches below add those that only code 7 or code
    // 11 has.
    CW_Width_Terms wt{.U = k.v(k.ws),
                      .V = k.v(k.ws + 1),
                      .W = k.v(k.ws + 2),
                      .IG = k.v(phase_slot::GauSiz),
                      .strain = k.S,
                      .ggi = ra.GGI(refl, pat),
                      .layer2 = k.layer * k.layer,
                      .dHG2 = sp[0]};
    if (code == 7) {
        Overlap_Arrays.HSS(k.slot) = k.root_S;
        wt.X = k.v(phase_slot::X), wt.Y = k.v(phase_slot::Y), wt.lor_str = k.xi, wt.size = k.Z;
        wt.cci = ra.CCI(refl, pat), wt.dHL = sp[1], wt.dU = sp[3], wt.dY = sp[4];
        wt.tch = true;
    }
    if (k.low_side_SL) wt.side2 = k.v(phase_slot::S_L) / k.tan2;
    if (code == 11) {
        wt.split = true;
        wt.right = {.U = k.v(phase_slot::U_Rght),
                    .V = k.v(phase_slot::V_Rght),
                    .W = k.v(phase_slot::W_Rght),
                    .IG = k.v(phase_slot::GauSiz),
                    .strain = k.S,
                    .side2 = k.high_side_DL ? k.v(phase_slot::D_L) / k.tan2 : 0.0f};
    }
    k.widths = Calc_CW_Widths(wt, k.tan_t, k.cos2, k.cos_t);
    const CW_Widths& widths = k.widths;
    // A width that had to be fixed is reported, flagged to the caller and noted together with the
    // peak's other width. The mark in the slot later cancels its slope with angle.
    if (widths.HG_fixed) {
        Write_Fixed_Width_Line(" => Square of FWHM(G) < 0 at 2theta: ", k.P, p,
                               " -> Fixing to HG=1.0e-10");
        flag_gauss = -1;
        Note_Floored_Width(CW_Floored_Width(pat, p, k.t, false, widths.HG2,
                                            code == 7 ? widths.HL : 0.0f, k.tan_t, k.cos_t));
    }
    ra.HALFG(refl, pat) = widths.HG;
    st.hg_fixed = widths.HG_fixed;
    st.hl_fixed = st.hr_fixed = false;
    k.HG = widths.HG;
    // For codes other than 7 the Gaussian width is the total width, hence the derivative of 1 by
    // HG and 0 for the others.
    k.H = k.HG;
    st.dH_dHG = 1.0f, st.dH_dHL = 0.0f, st.deta_dHG = 0.0f, st.deta_dHL = 0.0f;
    if (code == 7) {
        const float HL = widths.HL;
        if (widths.HL_fixed) {
            Write_Fixed_Width_Line(" => Lorentzian FWHM < 0 at 2theta: ", k.P, p,
                                   " -> Fixing to HL=1.0e-10");
            flag_lorentz = -1;
            Note_Floored_Width(CW_Floored_Width(pat, p, k.t, true, widths.HL_Formed, widths.HG,
                                                k.tan_t, k.cos_t));
        }
        st.hl_fixed = widths.HL_fixed;
        ra.HALFL(refl, pat) = HL;
        float eta = 0.0f;
        // Sets both H and eta from the two widths. It must precede the derivative call, which
        // takes the finished H, and the GAM entry is read back as eta by Keep_Peak_Shape.
        Calc_TCH_Width_Eta(k.HG, HL, k.H, eta);
        ra.GAM(refl, pat) = eta;
        Calc_TCH_Width_Eta_Deriv(k.HG, HL, k.H, st.dH_dHG, st.dH_dHL, st.deta_dHG, st.deta_dHL);
    }
    if (code == 11) {
        st.hr_fixed = widths.HR_fixed;
        if (widths.HR_fixed)
            Note_Floored_Width(CW_Floored_Width(pat, p, k.t, false, widths.HR2, widths.HG,
                                                k.tan_t, k.cos_t, true));
        // HALFL serves two purposes: the Lorentzian width for code 7 and the high side's width for
        // code 11.
        ra.HALFL(refl, pat) = widths.HR;
    }
    ra.REFS(refl, refs_column::profile::FWHM, pat) = k.H;
}

void Form_Intensity(CW_Peak& k) {
    const Reflection_Setup& r = k.r;
    const float s = r.s;
    // The structure value is stored in FF before the preferred orientation acts on it, so FF stays
    // uncorrected while k.I carries the correction. The structure routines add their derivatives
    // to DERIV, which must therefore have been cleared by then.
    float value = Reflection_Structure_Value(k.pat, k.refl, r, s / 4.0f);
    Reflection_Arrays.FF(k.refl, k.pat) = value;
    Calc_PO_Correction_CW(k.pat, k.refl, k.t, k.p, s, s / 4.0f, r.x, r.G, k.sin_t, value,
                          k.nref > 0 ? 1 : 0);
    k.I = value;
}

// The peak's shape: its mixing or exponent, and their changes with the position and the width.
void Keep_Peak_Shape(const CW_Peak& k, CW_Slot_Terms& st) {
    const int p = k.p, pat = k.pat;
    const float P = k.P;
    // The slot still holds the shape of the reflection that had it before, and no profile code
    // sets all of these, so they start from 0.
    st.eta = st.eta_right = st.deta_dP = st.deta_right_dP = st.deta_dH = 0.0f;
    st.W1 = st.W2 = st.Sep = st.SL = st.DL = 0.0f;
    switch (k.code) {
        case 4:
            // The two side peaks of code 4: W1 is constant, W2 changes with tan theta, and Sep is
            // in degrees. With S_L = 0.001 and tan theta = 0.5, Sep is about 0.0286.
            st.eta = k.v(phase_slot::Shape1);
            st.W1 = k.v(phase_slot::X);
            st.W2 = k.v(phase_slot::Y) + k.v(phase_slot::D_L) * k.tan_t;
            st.Sep = k.v(phase_slot::S_L) * Deg * k.tan_t;
            break;
        case 5:
        case 11:
        case 12:
            // With Shape1 = 0.3, X = 0.002, P = 50 and no LorStr, eta is 0.4. The LorStr term
            // grows with the total width, so H must be known before this.
            st.eta = k.v(phase_slot::Shape1) + k.v(phase_slot::X) * P + k.xi * k.H;
            st.deta_dP = k.v(phase_slot::X);
            st.deta_dH = k.xi;
            if (k.code == 11) {
                st.eta_right = k.v(phase_slot::EtaRght0) + k.v(phase_slot::X_Rght) * P;
                st.deta_right_dP = k.v(phase_slot::X_Rght);
            }
            break;
        case 6: {
            // The exponent m falls with angle for positive X and Y. With Shape1 = 1, X = 1, Y =
            // 0.5 and P = 50 it is 1 + 2 + 2 = 5, and its slope is -0.04 - 0.08 = -0.12 per
            // degree.
            st.eta = k.v(phase_slot::Shape1) + 100.0f * k.v(phase_slot::X) / P +
                     10000.0f * k.v(phase_slot::Y) / (P * P);
            st.deta_dP = -100.0f * k.v(phase_slot::X) / (P * P) -
                         20000.0f * k.v(phase_slot::Y) / (P * P * P);
            // Get_PearsonVII_Norm works through shared storage: phase and exponent go in first,
            // and the results are copied into the slot because that storage is kept per phase and
            // pattern, not per reflection.
            Current_Peak.Refl_Phase = p;
            Shape_Work.Shape_Cur(p, pat) = st.eta;
            Get_PearsonVII_Norm(pat);
            const auto& w = Shape_Work;
            st.pvii = {w.PVII_W(p, pat), w.PVII_K1(p, pat), w.PVII_K2(p, pat),  w.PVII_A(p, pat),
                       w.PVII_B(p, pat), w.PVII_C(p, pat),  w.PVII_DlnC(p, pat)};
            break;
        }
        case 7:
            st.eta = Reflection_Arrays.GAM(k.refl, pat);
            break;
        default:
            break;
    }
    st.dSL_dP = st.dDL_dP = 0.0f;
    if (k.code == 7 || k.code == 12) {
        // The instrumental part belongs to the reflection and the other part to the phase. Only
        // the first changes with angle, so the slopes below come from it alone.
        st.SL = Reflection_Arrays.SL_I(k.refl, pat) + k.v(phase_slot::S_L);
        st.DL = Reflection_Arrays.DL_I(k.refl, pat) + k.v(phase_slot::D_L);
        st.dSL_dP = k.rf.slope.SL, st.dDL_dP = k.rf.slope.DL;
    }
}

// The widths' change with the Bragg angle, per degree of P (none for a fixed width).
void Keep_Width_Slopes(const CW_Peak& k, CW_Slot_Terms& st) {
    const float tan_t = k.tan_t, tan2 = k.tan2, cos2 = k.cos2, cos_t = k.cos_t;
    // dtheta turns a slope per radian of theta into one per degree of 2theta, about 0.00873.
    const float sec2 = 1.0f + tan2, dtheta = 1.0f / (2.0f * Deg);
    const CW_Widths& w = k.widths;
    // Differentiates the squared width term by term: tan^2 gives 2 tan sec^2, 1/cos^2 gives 2 tan
    // / cos^2, and S_L / tan^2 gives -2 S_L sec^2 / tan^3. The layer width goes as 1/cos, so its
    // square follows the second rule. With Up = 0.1, tan theta = 1 and nothing else, the slope is
    // 0.4 x 0.00873, about 0.0035.
    st.dHG2_dP = ((2.0f * w.Up * tan_t + k.v(k.ws + 1)) * sec2 +
                  2.0f * k.v(phase_slot::GauSiz) * tan_t / cos2 + 2.0f * k.layer * k.layer * tan_t -
                  (k.low_side_SL ? 2.0f * k.v(phase_slot::S_L) * sec2 / (tan2 * tan_t) : 0.0f)) *
                     dtheta +
                 k.rf.slope.GGI;
    st.dHL_dP = k.code == 7 ? (w.Xp * sec2 + w.Yp * tan_t / cos_t) * dtheta + k.rf.slope.CCI : 0.0f;
    st.dHR2_dP =
        k.code == 11
            ? ((2.0f * (k.S + k.v(phase_slot::U_Rght)) * tan_t + k.v(phase_slot::V_Rght)) * sec2 +
               2.0f * k.v(phase_slot::GauSiz) * tan_t / cos2 -
               (k.high_side_DL ? 2.0f * k.v(phase_slot::D_L) * sec2 / (tan2 * tan_t) : 0.0f)) *
                  dtheta
            : 0.0f;
    // A width held at its floor no longer follows the angle; without this the position derivatives
    // would include a broadening that the profile does not have.
    if (st.hg_fixed) st.dHG2_dP = 0.0f;
    if (st.hl_fixed) st.dHL_dP = 0.0f;
    if (st.hr_fixed) st.dHR2_dP = 0.0f;
}

// What the points of the reflection's window share.
void Keep_Point_Terms(CW_Peak& k, CW_Slot_Terms& st) {
    const int pat = k.pat;
    const float P = k.P;
    // The pattern's and the phase's displacement coefficients act as one sum on the position,
    // while each is given its own derivative later.
    const float sy_sin = Global_Value(global_slot::SySin, pat) + k.v(phase_slot::phSySin),
                sy_cos = Global_Value(global_slot::SyCos, pat) + k.v(phase_slot::phSyCos);
    k.Pr = P * Rad;
    const float Pr = k.Pr;
    // At P = 60 degrees the term is cos 60 = 0.5 with the flag and cos 30 = 0.866 without. Pr and
    // c_T stay in the CW_Peak because the position coefficients reuse them.
    k.c_T = k.cos2_flag ? std::cos(Pr) : std::cos(Pr / 2.0f);
    const float dc_T = k.cos2_flag ? -std::sin(Pr) * Rad : -std::sin(Pr / 2.0f) * Rad / 2.0f;
    st.pat = pat;
    st.phase = k.p;
    st.code = k.code;
    st.asym = k.asym;
    st.P = P;
    // The position in double precision: its digits below a single's last place keep the profile
    // a smooth function of the parameters (a position rounded to a single moves by steps of a
    // few millionths of a degree, that the peak's flanks turn into steps of the sum).
    const double T_exact = k.P_exact + Global_Value(global_slot::Zero, pat) +
                           k.v(phase_slot::phZero) + sy_sin * std::sin(Pr) + sy_cos * k.c_T;
    const Kept_Peak_Position position = Keep_Peak_Position(k.refl, pat, T_exact);
    st.T = position.T, st.T_Low = position.T_Low;
    // The displacement terms themselves change with angle, so a shift of the Bragg position moves
    // the corrected peak by slightly more or less than itself.
    st.dT_dP = 1.0f + sy_sin * std::cos(Pr) * Rad + sy_cos * dc_T;
    st.H = k.H;
    st.HG = k.HG;
    st.H_Right = Reflection_Arrays.HALFL(k.refl, pat);
    {
        // The half-widths of the window follow the peak's width times the pattern's Wdt; only a
        // split peak passes a different value for its high side.
        const float wdt = Pattern_Block.Wdt(pat);
        const Reflection_Window w = Window_Of_Reflection(k.refl, pat, st.T, wdt * st.H,
                                                         wdt * (st.code == 11 ? st.H_Right : st.H));
        st.low = w.Low;
        st.high = w.High;
        st.asym_order = w.Asym_Order;
    }
    st.tan_t = k.tan_t;
    st.tan_2t = Overlap_Arrays.TANN2(k.slot);
    st.sqrt_S = k.root_S;
    st.lor_str = k.xi;
    {
        const float a1 = k.v(phase_slot::Asy1), a2 = k.v(phase_slot::Asy2),
                    a3 = k.v(phase_slot::Asy3), a4 = k.v(phase_slot::Asy4);
        const float t1 = k.tan_t, t2 = st.tan_2t;
        st.b_a = a1 / t1 + a3 / t2;
        st.b_b = a2 / t1 + a4 / t2;
        // These are the negated derivatives of cot theta and cot 2theta by theta, the second with
        // the factor 2 of the inner angle. At theta = 30 degrees k1 is 4 and k2 is 8/3.
        const float k1 = (1.0f + t1 * t1) / (t1 * t1), k2 = 2.0f * (1.0f + t2 * t2) / (t2 * t2);
        st.c_a = -(a1 * k1 + a3 * k2);
        st.c_b = -(a2 * k1 + a4 * k2);
    }
    Keep_Peak_Shape(k, st);
    Keep_Width_Slopes(k, st);
    st.dlnLP_dP = k.rf.ln_LP;
    st.I = k.I;
    st.q_factor = Reflection_Arrays.REFS(k.refl, refs_column::profile::Intensity_Factor, pat) *
                  k.v(phase_slot::Scale);
    // Set after the other point terms, since a nonzero number marks the slot as filled.
    // keep_columns also reads it to find the previous reflection.
    st.refl = k.refl;
}

// The coefficients of the scale, the cell, the widths, the strain and the Lorentzian strain.
void Add_Cell_And_Width_Coefficients(const CW_Peak& k, const Coefficients& add) {
    const int p = k.p, ws = k.ws, code = k.code;
    const float I = k.I, tan_t = k.tan_t, tan2 = k.tan2, cos2 = k.cos2;
    // The intensity is proportional to the scale, so its derivative is the intensity over the
    // scale. A scale of exactly 0 gets no coefficient, which avoids a division by 0.
    if (k.v(phase_slot::Scale) != 0.0f)
        add.add(k.num(phase_slot::Scale), I / k.v(phase_slot::Scale), Sens::Unit);
    if (Phase_Flags.ModS(p) != 0)
        for (int e = 0; e < Deriv_Entries; ++e) {
            // A derivative entry without a slot in this phase, or with a value of 0, adds nothing.
            const int s_e = Shift_Derivative_Slot(p, e);
            if (s_e > 0 && k.dD[e] != 0.0f) add.add(k.num(s_e), I * k.dD[e], Sens::Bragg);
        }
    const float Gp = Deg2 * I * (k.lambda * k.lambda / 4.0f) / (k.sin_t * k.cos_t);
    const Metric_Terms mt = Reflection_Metric_Terms(k.r);
    for (int m = 0; m < 6; ++m) add.add(k.num(phase_slot::Cell_A + m), Gp * mt.mono[m], Sens::Cell);
    const int ivk = k.r.ivk;
    // A main reflection has ivk = 0 and does not depend on a propagation vector.
    if (ivk > 0) {
        for (int m = 1; m <= 3; ++m)
            add.add(Kvec_Parameter(p, m, ivk), Gp * mt.dk[m - 1], Sens::Cell);
    }
    add.add(k.num(ws), I * tan2, Sens::Width_Sq);
    add.add(k.num(ws + 1), I * tan_t, Sens::Width_Sq);
    add.add(k.num(ws + 2), I, Sens::Width_Sq);
    // Isotropic size and strain broaden both halves of a split peak, unlike U, V and W, which each
    // half has for itself.
    const Sens both = code == 11 ? Sens(Sens::Width_Sq_Both) : Sens(Sens::Width_Sq);
    if (code == 11) {
        add.add(k.num(phase_slot::U_Rght), I * tan2, Sens::Width_Sq_Right);
        add.add(k.num(phase_slot::V_Rght), I * tan_t, Sens::Width_Sq_Right);
        add.add(k.num(phase_slot::W_Rght), I, Sens::Width_Sq_Right);
    }
    add.add(k.num(phase_slot::GauSiz), I / cos2, both);
    // In code 7 a strain coefficient reaches the Gaussian and the Lorentzian parts and so needs a
    // class of its own; in the other codes it acts through the squared width.
    for (int i = 0; i < 15; ++i) {
        if (code == 7)
            add.add(k.num(phase_slot::Str1 + i), 0.5f * I * tan_t * k.dS[i], Sens::Strain);
        else
            add.add(k.num(phase_slot::Str1 + i), I * tan2 * k.dS[i], both);
    }
    // These are the codes whose eta contains LorStr times H, which makes H the derivative. In
    // codes other than these and 7 the parameter affects nothing, and class None says so.
    const bool eta_by_H = code == 5 || code == 11 || code == 12;
    if (code == 7)
        add.add(k.num(phase_slot::LorStr), I * tan_t * k.root_S, Sens::LorStr);
    else
        add.add(k.num(phase_slot::LorStr), I * k.H,
                eta_by_H ? Sens(Sens::Mixing) : Sens(Sens::None));
}

// The coefficients of the shape, the size, the axial divergence, a special reflection's terms,
// the position's terms and the asymmetry.
void Add_Shape_And_Position_Coefficients(const CW_Peak& k, const Coefficients& add) {
    const int p = k.p, pat = k.pat, code = k.code;
    const float I = k.I, P = k.P, tan_t = k.tan_t, tan2 = k.tan2, cos_t = k.cos_t;
    const Slot_Parameter* spn = k.r.spn;
    // The slots X and Y mean something different in each profile code: Lorentzian widths,
    // side-peak weights, or the change of the mixing or exponent with angle. The coefficients must
    // match the formulas of Keep_Peak_Shape.
    switch (code) {
        case 7:
            add.add(k.num(phase_slot::X), I, Sens::Lorentz_X);
            add.add(k.num(phase_slot::Y), I / cos_t, Sens::Lorentz);
            break;
        case 4:
            add.add(k.num(phase_slot::X), I, Sens::Triple_W1);
            add.add(k.num(phase_slot::Y), I, Sens::Triple_W2);
            break;
        case 5:
        case 11:
        case 12:
            add.add(k.num(phase_slot::X), I * P, Sens::Mixing);
            break;
        case 6:
            add.add(k.num(phase_slot::X), 100.0f * I / P, Sens::Mixing);
            add.add(k.num(phase_slot::Y), 10000.0f * I / (P * P), Sens::Mixing);
            break;
        default:
            break;
    }
    const int str = Phase_Flags.Str(p);
    if (code == 7 && (Phase_Flags.Size_Model(p) != 0 || str == 2 || str == 3))
        for (int i = 0; i < 9; ++i)
            add.add(k.num(phase_slot::LorSiz + i), I / cos_t * k.dZ[i], Sens::Lorentz);
    // Code 7 is left out because its eta follows from the two widths and not from Shape1.
    if (code == 4 || code == 5 || code == 6 || code == 11 || code == 12)
        add.add(k.num(phase_slot::Shape1), I, Sens::Mixing);
    if (code == 11) {
        add.add(k.num(phase_slot::EtaRght0), I, Sens::Mixing_Right);
        add.add(k.num(phase_slot::X_Rght), I * P, Sens::Mixing_Right);
    }
    // S_L and D_L also change their role: side peaks in code 4, width terms of a split peak in
    // code 11, axial divergence in codes 7 and 12. In the last case they count only where the
    // asymmetry applies.
    if (code == 4) {
        add.add(k.num(phase_slot::S_L), I, Sens::Axial_S);
        add.add(k.num(phase_slot::D_L), I, Sens::Axial_D);
    } else if (code == 11) {
        if (k.low_side_SL) add.add(k.num(phase_slot::S_L), I / tan2, Sens::Width_Sq);
        if (k.high_side_DL) add.add(k.num(phase_slot::D_L), I / tan2, Sens::Width_Sq_Right);
    } else if ((code == 7 || code == 12) && k.asym) {
        add.add(k.num(phase_slot::S_L), I, Sens::Axial_S);
        add.add(k.num(phase_slot::D_L), I, Sens::Axial_D);
    }
    // The special reflection's own terms. The second, fourth and fifth enter the widths in code 7
    // alone, so other codes file them under None.
    add.add(spn[0], I, Sens::Width_Sq);
    add.add(spn[1], I, code == 7 ? Sens(Sens::Lorentz) : Sens(Sens::None));
    add.add(spn[2], I, Sens::Bragg);
    add.add(spn[3], I * tan2, code == 7 ? Sens(Sens::Width_Sq) : Sens(Sens::None));
    add.add(spn[4], I / cos_t, code == 7 ? Sens(Sens::Lorentz) : Sens(Sens::None));
    add.add(Global_Parameter(global_slot::Zero, pat), I, Sens::Position);
    // The displacement terms as the peak position takes them, at P.
    const float sin_P = std::sin(k.Pr);
    add.add(Global_Parameter(global_slot::SyCos, pat), I * k.c_T, Sens::Position);
    add.add(Global_Parameter(global_slot::SySin, pat), I * sin_P, Sens::Position);
    // By Bragg's law 2theta moves by 2 tan theta dlambda / lambda. With tan theta = 0.5 and a
    // first wavelength of 1.5 that is about 38.2 degrees per unit of wavelength.
    add.add(Global_Parameter(global_slot::Lambda, pat),
            Deg2 * I * tan_t / Pattern_Block.Lambda(1, pat), Sens::Bragg_Theta);
    if (Pattern_Block.Ph_Shift(p, pat) != 0) {
        add.add(k.num(phase_slot::phZero), I, Sens::Position);
        add.add(k.num(phase_slot::phSyCos), I * k.c_T, Sens::Position);
        add.add(k.num(phase_slot::phSySin), I * sin_P, Sens::Position);
    }
    if (k.asym) {
        const float tan_2t = Overlap_Arrays.TANN2(k.slot);
        add.add(k.num(phase_slot::Asy1), -I / tan_t, Sens::Asym_A);
        add.add(k.num(phase_slot::Asy2), -I / tan_t, Sens::Asym_B);
        add.add(k.num(phase_slot::Asy3), -I / tan_2t, Sens::Asym_A);
        add.add(k.num(phase_slot::Asy4), -I / tan_2t, Sens::Asym_B);
    }
}

// The reflection's coefficients of every refined parameter kept in its slot with their
// classes, and the slot's layout.
void Keep_Coefficients(const CW_Peak& k, CW_Slot_Terms& st, bool follows) {
    const int slot = k.slot, nref = k.nref;
    const auto& deriv = Parameter_Arrays.DERIV;
    const CW_Slot_Entries& entries = CW_Entries(slot);
    float* kept = CW_Slot_Coeffs(slot, nref);
    std::uint8_t* cls = CW_Slot_Classes(slot, nref);
    // Takes over all of DERIV, including what the structure and orientation routines put there.
    // Those derivatives have no entry, so each parameter starts in class Unit.
    for (int q = 1; q <= nref; ++q) {
        Overlap_Arrays.DERSTO(q, slot) = kept[q - 1] = deriv(q);
        cls[q - 1] = static_cast<std::uint8_t>(Sens(Sens::Unit));
    }
    st.dense = true;
    for (int e = 0; e < st.entries; ++e) {
        const Sens_Entry& en = entries.entry[static_cast<std::size_t>(e)];
        std::uint8_t& c = cls[en.number - 1];
        // Detects parameters that take more than one term. If number 7 has entries of 3 and 2,
        // DERIV holds 5, which differs from the first entry, so the slot is not dense and one
        // class per parameter cannot describe it.
        if (c != static_cast<std::uint8_t>(Sens(Sens::Unit)) || kept[en.number - 1] != en.coeff)
            st.dense = false;
        c = static_cast<std::uint8_t>(en.sens);
    }
    // Comes last because it compares the finished classes and the dense mark with those of the
    // previous slot.
    keep_columns(slot, nref, st, follows);
}

}  // namespace

void Calc_CW_Peak_Params(int refl, int pat, int& flag_gauss, int& flag_lorentz) {
    CW_Peak k;
    k.refl = refl, k.pat = pat;
    k.nref = Refined_Count();
    k.slot = Overlap_Slot(refl);
    // Must be read before the next line clears Done_Refl. That reset means a reflection abandoned
    // halfway breaks the chain: if 5 returns early, 6 finds 0 instead of 5 and starts a new
    // layout.
    const bool follows = Done_Refl == refl - 1 && Done_Pat == pat;
    Done_Refl = 0;
    CW_Slot_Terms& st = Open_Peak_Slot(CW_Slot(k.slot));
    clear_columns(k.slot, k.nref);
    st.layout = 0;
    // Publishes the emptied slot at once, so that an early return below leaves no trace of the
    // former reflection in the lanes.
    Keep_CW_Lanes(k.slot);

    if (!Setup_Reflection(refl, pat, k.r)) return;
    k.p = k.r.phase;
    // Any wavelength number other than 2 is treated as the first.
    k.t = k.r.c.wave == 2 ? 2 : 1;
    k.ws = Width_Slot(k.t, pat);
    k.lambda = Pattern_Block.Lambda(k.t, pat);
    if (!Form_Bragg_Angle(k)) return;
    Form_Layer_Broadening(k);
    Form_Broadening_Models(k);
    Form_Position(k);
    Form_Peak_Widths(k, st, flag_gauss, flag_lorentz);
    Form_Intensity(k);
    Keep_Point_Terms(k, st);
    // Without refined parameters the points need only the terms, so coefficients, classes and
    // layout are skipped.
    if (k.nref == 0) {
        Keep_CW_Lanes(k.slot);
        return;
    }

    const Coefficients add{Store, st, k.nref};
    Add_Cell_And_Width_Coefficients(k, add);
    Add_Shape_And_Position_Coefficients(k, add);
    Keep_Coefficients(k, st, follows);
    // The second copy has to wait for Keep_Coefficients, which sets the layout number that the
    // lanes carry.
    Keep_CW_Lanes(k.slot);
    // Recorded only on full completion, which allows the next reflection to share this one's
    // layout.
    Done_Refl = refl;
    Done_Pat = pat;
}

}  // namespace engine
