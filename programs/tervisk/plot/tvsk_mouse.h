#pragma once
// The mouse on the main graph: the read-out of the cursor, zooms by a rubber band and their
// reset, spectral-line markers, the reflections under the cursor (highlighted and labelled, and
// listed in the clipboard dialog on a click), the pointed pattern; on the contour view the
// zoom in abscissa and pattern range; on the 3-D views the turn and tilt by dragging.
// Positions are in graphics units (0..1200 across, 0..800 up).

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "winkit/winkit.h"

namespace tervisk {

constexpr int Max_Found_Reflections = 28;
constexpr float L_Alpha1_W = 1.4763f;

struct Mouse_State {
    int band = 0;                 // 1 while the left button is held after a press
    float start_x = 0, start_y = 0, end_x = 0, end_y = 0;
    bool in_zone = false;
    std::vector<int> prf_found, hkl_found;  // reflections under the cursor, 1-based
    bool prf_shown = false, hkl_shown = false;
    std::vector<int> prf_previous, hkl_previous;
    // The spectral lines that follow the cursor while the left button is held: the switch of
    // the feature and of each line (K-alpha1, K-alpha2, K-beta, L-alpha1 (W)).
    bool spectral_enabled = false;
    std::array<bool, 4> spectral_lines{true, true, true, true};
    std::array<float, 4> spectral_at{};  // abscissae where the lines were last drawn
    // 3-D views.
    bool dragging = false;
    float last_x = 0, last_y = 0;
    // Contour view.
    int contour_band = 0;
    float cstart_x = 0, cstart_y = 0, cend_x = 0, cend_y = 0;
};
Mouse_State& Mouse();

// The Tools menu's spectral-line commands: the switch of the feature, the item that shows it,
// the settings and the item of each line.
constexpr int Spectral_Enable = 40220, Spectral_Disable = 40221, Spectral_Lines = 40215,
              Spectral_Settings = 40222;
constexpr int Line_Items[4] = {40216, 40217, 40218, 40219};
// The spectral-line commands as the state allows them: all greyed without a profile; else
// Enable or Disabled as the lines are off or on, the line items only while they are on.
void Offer_Spectral_Line_Commands(bool profile_loaded);

// The click of a calculation sub-mode (1 fitting range, 2 peaks, 3 background) at a point in
// plot units; the tables of those modes install it.
using Calculation_Click = std::function<void(int sub_mode, float x, float y)>;
void Set_Calculation_Click(Calculation_Click click);

// Everything the drawing pane reports, in its fractions 0..1, for the present graph mode.
void Main_Pane_Mouse(winkit::Pane_Event event, double fx, double fy);

void MouseMovement_Graph2D(winkit::Pane_Event event, float gx, float gy);
void MouseMovement_graph2dcontour(winkit::Pane_Event event, float gx, float gy);
void MouseMovement_graph3d(winkit::Pane_Event event, float gx, float gy);

float Spectral_Line_Position(float x, float lambda1, float lambda2);
// Graphics units to the plot units of the last x-y plot.
void Graphics_To_Plot(float gx, float gy, float& x, float& y);
// The loaded profile nearest to (x, y) among those whose range holds x; 0 when none does.
int Search_Pointed_Pattern(float x, float y);
// The reflections under the point; the flags say whether the highlight must be drawn anew or
// cleared.
void Search_PRF_Refl(float x, float y, bool& redraw, bool& clear, std::vector<int>& list);
void Search_HKLGen_Refl(float x, float y, bool& redraw, bool& clear, std::vector<int>& list);
// The listed reflections of the PRF profile at the head of the clipboard dialog (128).
void Show_Refl_Clipboard(const std::vector<int>& list);
bool Clipboard_Open();
void Unload_Clipboard_Dialog();

}  // namespace tervisk
