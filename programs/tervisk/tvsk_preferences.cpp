/*
 * Holds one shared set of plot preferences and puts it back to its defaults on request. Whoever
 * holds the reference sees a reset at once, as there is a single object. The start-up fields come
 * through a reset unchanged.
 */
#include "tvsk_preferences.h"

namespace tervisk {

Plot_Preferences& Pref() {
    // Built on the first call and kept until the program ends, so the reference stays valid and no
    // initialisation order has to be arranged.
    static Plot_Preferences p;
    return p;
}

void Set_Default_Preferences() {
    Plot_Preferences& p = Pref();
    const Plot_Preferences d;
    // The start-up fields: main window and the outside programs.
    Plot_Preferences kept = p;
    // The copy must be taken before this assignment, which overwrites the start-up fields too. A
    // new preference that should outlast a reset needs its own line below.
    p = d;
    p.MainWin_Width = kept.MainWin_Width;
    p.MainWin_Height = kept.MainWin_Height;
    p.Title_Background = kept.Title_Background;
    p.Title_Foreground = kept.Title_Foreground;
    p.MainWin_Flag = kept.MainWin_Flag;
    p.Suite_Path = kept.Suite_Path;
    p.Text_Editor = kept.Text_Editor;
    p.Web_Browser = kept.Web_Browser;
    p.PDF_Reader = kept.PDF_Reader;
    p.CIF_Viewer = kept.CIF_Viewer;
    p.PS_Viewer = kept.PS_Viewer;
    p.Compressor = kept.Compressor;
    p.Engine_Exe = kept.Engine_Exe;
    p.Console_Prefix = kept.Console_Prefix;
    const int colours[6] = {RGB(255, 0, 0),   RGB(0, 0, 255),   RGB(255, 255, 0),
                            RGB(0, 255, 0),   RGB(255, 0, 255), RGB(0, 255, 255)};
    for (int k = 1; k <= 12; ++k) {
        Curve_Style& c = p.Curve[static_cast<std::size_t>(k)];
        c = Curve_Style{};
        // Six colours repeat over twelve curves: curve 7 gives (7 - 1) % 6 = 0, the red of curve
        // 1, and curve 12 gives 5.
        c.Line_Colour = c.Marker_Colour = colours[(k - 1) % 6];
    }
    p.G2D_Text[1] = {RGB(128, 0, 64), 3, 1, 1, 20};
    p.G2D_Text[2] = {RGB(0, 64, 128), 3, 1, 1, 15};
    p.G2D_Text[3] = {RGB(0, 64, 128), 7, 1, 1, 15};
    p.G2D_Text[4] = {0, 3, 1, 1, 10};
    p.G2D_Scale[1] = {0, 0, 1, 1, 12};
    p.G2D_Scale[2] = {0, 0, 1, 1, 12};
    p.Contour_Colours = {RGB(214, 214, 214), RGB(255, 255, 202), RGB(50, 50, 235), RGB(235, 50, 50)};
    p.Contour_Palette = {RGB(0, 0, 191),     RGB(0, 0, 251),    RGB(23, 23, 255),
                         RGB(62, 62, 255),   RGB(31, 131, 184), RGB(78, 176, 214),
                         RGB(128, 128, 255), RGB(3, 222, 222),  RGB(103, 254, 213),
                         RGB(10, 245, 169),  RGB(10, 245, 128), RGB(16, 248, 33),
                         RGB(135, 222, 18),  RGB(199, 247, 53), RGB(234, 234, 0),
                         RGB(255, 255, 0),   RGB(255, 62, 62),  RGB(255, 60, 60),
                         RGB(255, 0, 0),     RGB(223, 0, 0)};
    p.Surf_Colours = {RGB(193, 193, 132), RGB(198, 255, 198), RGB(128, 0, 0), RGB(255, 255, 0)};
}

}  // namespace tervisk
