/*
 * Operates on the workbench's one shared list of loaded profiles, in which an index pairs a
 * pattern record with its companion record. The record functions clear, copy, swap or resize what
 * they are handed, and Clear_All_Profiles runs the clearing ones over the loaded range before it
 * resets the state shared by the list. Reflection codes are handled apart from the list: packing
 * and decoding undo each other while the fields stay in range, and the decoded fields feed the
 * label text.
 */
#include "profiles/tvsk_store.h"

#include <cstdlib>
#include <utility>

#include "base/tvsk_shell.h"
#include "messages/messages_window.h"
#include "numerics/runtime_format.h"

namespace tervisk {

namespace rt = quarnel::runtime;

// The two extra entries make indices 0 to Max_Profiles + 1 valid, so loops counting from 1 need no
// offset.
Profile_Store::Profile_Store()
    : Profiles(Max_Profiles + 2),
      Extras(Max_Profiles + 2),
      Profile_Selected(Max_Profiles + 2, true),
      Profile_Has_Calc(Max_Profiles + 2, false) {}

// The store is built on the first call and then shared, so a change made through one reference is
// seen through the others.
Profile_Store& Store() {
    static Profile_Store store;
    return store;
}

Reflection_Code_Fields Decode_Reflection_Code(int code) {
    const int c = std::abs(code);
    Reflection_Code_Fields r;
    r.h = ((c >> 16) % 256) - 128;
    r.k = ((c >> 8) % 256) - 128;
    r.l = (c % 256) - 128;
    r.wavelength = (c >> 24) % 8;
    // Phases 9 to 16 are stored as negative codes, so the sign has to be read from the code itself
    // and not from c. A quotient of -1 gives 8 + 1 = 9.
    const int q = code / (1 << 27);  // truncates toward zero
    r.phase = q >= 0 ? q : 8 - q;
    return r;
}

// h, k and l must lie in -128..127 and wavelength in 0..7, or a field carries into its neighbour.
// For (1, 0, -2), wavelength 1 and phase 9, the fields sum to 25264254, one unit of 2^27 is added,
// and the result is -159481982.
int Pack_Reflection_Code(int h, int k, int l, int wavelength, int phase) {
    const int fields = (l + 128) + 256 * (k + 128) + 65536 * (h + 128) + (1 << 24) * wavelength;
    if (phase <= 8) return fields + phase * (1 << 27);
    return -(fields + (phase - 8) * (1 << 27));
}

std::string Reflection_Label(const Reflection_Code_Fields& r, const float* vector,
                             int lambda_gap) {
    std::string label = rt::Format_Text("(a,3i3,a,i2)", " (", r.h, r.k, r.l, ") ph:", r.phase);
    if (vector != nullptr) {
        label += rt::Format_Text("(a,3f7.4,a)", ", nvk[", vector[0], vector[1], vector[2], "]");
        label += std::string(static_cast<std::size_t>(lambda_gap), ' ');
    } else {
        label += "  ";
    }
    label += rt::Format_Text("(a,i2)", "Lambda: ", r.wavelength);
    // Pads a short label with blanks and cuts a long one, which gives labels a fixed width.
    label.resize(60, ' ');
    return label;
}

void Clear_Profile(Diffraction_Pattern& p) {
    p.title.clear();
    p.scat_var.clear();
    p.npts = 0;
    p.xmin = p.xmax = p.ymin = p.ymax = 0.0f;
    for (int i = 1; i <= 5; ++i) p.wavelengths(i) = 0.0f;
    p.x.release();
    p.y.release();
    p.sigma.release();
    p.ycalc.release();
    p.bgr.release();
    p.x_allocated = p.y_allocated = p.sigma_allocated = p.ycalc_allocated = p.bgr_allocated =
        false;
    p.y_given = p.sigma_given = p.ycalc_given = p.bgr_given = false;
}

void Clear_Profile_Extra(Profile_Extras& e) {
    e.filename.clear();
    e.filepath.clear();
    e.kind.clear();
    e.format_name.clear();
    e.nphases = e.nrefl = e.nexcl = 0;
    e.excl_min.fill(0.0f);
    e.excl_max.fill(0.0f);
    e.nvk.reset();
    e.vk.reset();
    e.refl_code.reset();
    e.refl_ivk.reset();
    e.refl_phase.reset();
    e.refl_pos.reset();
    e.refl_label.reset();
}

void Copy_Profile(const Diffraction_Pattern& source, Diffraction_Pattern& target) {
    // Arrays copy deeply with their shape; an unallocated one stays unallocated.
    if (&source != &target) target = source;
}

void Copy_Profile_Extra(const Profile_Extras& source, Profile_Extras& target) {
    // Must come before the clearing, which would otherwise empty the record being copied.
    if (&source == &target) return;
    Clear_Profile_Extra(target);
    target = source;
}

void Swap_Profile_Extras(Profile_Extras& a, Profile_Extras& b) {
    Profile_Extras temporary;
    Copy_Profile_Extra(a, temporary);
    Copy_Profile_Extra(b, a);
    Copy_Profile_Extra(temporary, b);
}

namespace {

template <class T>
void resize_keeping(Array<T, 1>& a, int n) {
    // An unallocated array stays so. Otherwise the values up to the shorter length survive: going
    // from 5 points to 3 keeps the first three.
    if (!a.allocated() || a.extent() == n) return;
    Array<T, 1> b(n);
    for (int i = 1; i <= std::min(n, a.extent()); ++i) b(i) = a(i);
    a = std::move(b);
}

}  // namespace

void Resize_Profile_Arrays(Diffraction_Pattern& p) {
    // The caller sets npts to the new length first; a negative count is taken as zero.
    const int n = std::max(p.npts, 0);
    resize_keeping(p.x, n);
    resize_keeping(p.y, n);
    resize_keeping(p.sigma, n);
    resize_keeping(p.istat, n);
    resize_keeping(p.ycalc, n);
    resize_keeping(p.bgr, n);
    resize_keeping(p.nd, n);
}

void Clear_All_Profiles() {
    Profile_Store& s = Store();
    // Runs before nperfiles is zeroed, since that count says which records are in use.
    for (int i = 1; i <= s.nperfiles; ++i) {
        Clear_Profile(s.Profiles[i]);
        Clear_Profile_Extra(s.Extras[i]);
    }
    s.nperfiles = 0;
    // No profiles are no set of uniform ones (those read next say whether they are).
    s.Uniform_Profiles = false;
    s.PRF_Loaded = false;
    s.ProfilePRFactive = 0;
    std::fill(s.Profile_Selected.begin(), s.Profile_Selected.end(), true);
    s.Show_Ycalc = s.Show_Difference = s.Show_Reflections = true;
    s.Raw_Efficiency_Correction = false;
    std::fill(s.Profile_Has_Calc.begin(), s.Profile_Has_Calc.end(), false);
    for (bool& b : s.Mouse_Edit_Switches) b = false;
    s.N_Background_Points = 0;
    // The peaks selected were those of the profiles gone.
    s.N_Selected_Peaks = 0;
    s.View_Target = false;
    Shell_Uncheck_Command(Cmd_View_Target);
    Shell_Set_Status(3, " ");
    Shell_Set_Status(4, " ");
    s.Shift_X = s.Shift_Y = 0.0f;
    s.QuickView_Open = false;
    s.Detector_Window_Opened = false;
    Shell_Reset_Quick_View_Preference();
    s.HKLGen_Count = 0;
    Shell_Unload_Modeless_Dialogs();
    quarnel::Close_Info_Window();
}

}  // namespace tervisk
