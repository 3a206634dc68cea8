/*
 * Puts the current graph on paper, into a PDF or into a graphic file, signed in the lower right
 * corner. Both ways out first call Redraw_Graph and then take Graph().Graph_Bitmap, so what leaves
 * is the graph as drawn at that moment. Export_Graph asks for a format and a file name and hands
 * both to Write_Graph_File, which turns the format number into one of the kit's formats.
 * Print_Graph signs a surface of its own and gives it to the kit's print dialog.
 */
#include "plot/tvsk_hardcopy.h"

#include "base/tvsk_setup.h"
#include "base/tvsk_shell.h"
#include "base/tvsk_text.h"
#include "frontend/file_names.h"
#include "numerics/fixed_text.h"
#include "plot/tvsk_graphics.h"
#include "profiles/tvsk_store.h"
#include "winkit/winkit_hardcopy.h"
#include "winkit/winkit_print.h"
#include "winkit/winkit_resource_dialog.h"
#include "winkit/winkit_services.h"

namespace tervisk {

namespace {

constexpr int Export_Dialog = 122;
// Entry k stands for format k + 1 of Write_Graph_File, so the order must follow its switch; the
// sixth button, 1285, gives format 6, which ends in the default case there.
constexpr int Format_Buttons[6] = {1020, 1021, 1022, 1023, 1024, 1285};

}  // namespace

std::string Signature_Text() {
    return std::string(quarnel::Trimmed(Setup().Program_Name)) + " " +
           std::string(quarnel::Trimmed(Setup().Program_Version));
}

bool Write_Graph_File(int format, const std::string& path, std::string& message) {
    if (quarnel::Trimmed(path).empty()) {
        message = "Incorrect Filename";
        return false;
    }
    // The hard copy is of what the redraw draws.
    Redraw_Graph();
    Graph_State& g = Graph();
    // The picture pointer can still be null after the redraw, and it is dereferenced below.
    if (!g.Graph_Bitmap) {
        message = "Nothing to print";
        return false;
    }
    winkit::Hard_Copy_Text s;
    s.text = Signature_Text();
    // One percent of the width in from the right edge and two percent of the height up: with units
    // of 0 to 1200 by 0 to 800 this is (1188, 16). Print_Graph uses the same fractions, so change
    // both together.
    s.x = g.Units_XMax - 0.01 * (g.Units_XMax - g.Units_XMin);
    s.y = g.Units_YMin + 0.02 * (g.Units_YMax - g.Units_YMin);
    // 255 in the third byte is blue, the colour Print_Graph asks for by name.
    s.colour = 255 << 16;
    s.height = 0.015;
    winkit::Hard_Copy_Format f = winkit::Hard_Copy_Format::PostScript;
    switch (format) {
        case 1: f = winkit::Hard_Copy_Format::PostScript; break;
        case 2: f = winkit::Hard_Copy_Format::SVG; break;
        case 3: f = winkit::Hard_Copy_Format::Image; break;
        case 4: f = winkit::Hard_Copy_Format::DXF; break;
        case 5: f = winkit::Hard_Copy_Format::CGM; break;
        default:
            // Windows metafiles are written on Windows only.
            message = "Format not available on this system";
            return false;
    }
    return winkit::Write_Hard_Copy(*g.Graph_Bitmap, s, f, path, message);
}

void Print_Graph() {
    const std::string tag(quarnel::Trimmed(Setup().OS_Tag));
    if (tag != "LINU" && tag != "MACO" && tag != "WIND") {
        Show_Error("Error detecting the Operating System");
        return;
    }
    // The page is what the redraw draws, signed.
    Redraw_Graph();
    const Graph_State& g = Graph();
    if (!g.Graph_Bitmap) return;
    winkit::Graphics_Surface page = *g.Graph_Bitmap;
    // The signature's position is in the units of the whole picture, so area and units are set to
    // the full surface first; a smaller plot window left by the redraw would misplace the text.
    page.Set_Area(0, 0, 1, 1);
    page.Set_Units(g.Units_XMin, g.Units_YMin, g.Units_XMax, g.Units_YMax);
    page.Set_Colour_Name("Blue");
    page.Set_Alignment(winkit::Align_Right);
    page.Set_Font(101, 0, 0.006, 0.015);
    page.Text(g.Units_XMax - 0.01 * (g.Units_XMax - g.Units_XMin),
              g.Units_YMin + 0.02 * (g.Units_YMax - g.Units_YMin), Signature_Text());
    // The print job, and the PDF file offered, are named after the first profile's file.
    const Profile_Store& st = Store();
    // Profiles count from 1 in Extras, and with none loaded the entry is not read.
    const std::string file =
        st.nperfiles >= 1 ? std::string(quarnel::Trimmed(st.Extras[1].filename)) : std::string();
    const std::string stem = quarnel::frontend::Without_Extension(file);
    winkit::Print_Graphics(page, stem.empty() ? std::string("tervisk-2006") : stem);
}

void Export_Graph() {
    winkit::Dialog_Resource d{Export_Dialog, "Select Graphic Format File", {}};
    using K = winkit::Dialog_Control_Kind;
    d.controls.push_back(winkit::Make_Control(0, K::Group, "Format to export", 0, 0, 7, 2));
    const char* texts[6] = {"PostScript (PS)",       "Scalable Vector Graphics (SVG)",
                            "BMP, PCX or PNG",       "Autocad (DXF)",
                            "Computer Graphics Metafile (CGM)", "Windows Metafile (XMF, EMF)"};
    for (int k = 0; k < 6; ++k) {
        auto r = winkit::Make_Control(Format_Buttons[k], K::Radio, texts[k], k + 1, 0, 1, 2);
        r.group = 1;
        d.controls.push_back(r);
    }
    d.controls.push_back(winkit::Make_Control(1, K::Button, "OK", 7, 0));
    d.controls.push_back(winkit::Make_Control(2, K::Button, "Cancel", 7, 1));
    int chosen = 0;
    winkit::Dialog_Handlers h;
    h.opened = [] {
        winkit::Dlg_Put_Check(1020, true);
        if (quarnel::Trimmed(Setup().OS_Tag) != "WIND") winkit::Dlg_Enable(1285, false);
    };
    // "Cancel" keeps the format then selected: the file dialog decides whether to go on.
    h.button = [&](int b) {
        for (int k = 0; k < 6; ++k)
            if (winkit::Dlg_Get_Check(Format_Buttons[k])) chosen = k + 1;
        return b == 1 || b == 2;
    };
    winkit::Run_Dialog(d, h);
    // Still 0 when the dialog ended without either button, and then no file is asked for.
    if (chosen == 0) return;
    winkit::File_Dialog f;
    f.title = "Exporting Graphics";
    f.filter = "Saving Graphics|*.*|";
    f.initial = "filename";
    const auto name = winkit::Save_File_Dialog(f);
    if (!name) return;
    std::string message;
    if (!Write_Graph_File(chosen, *name, message)) Show_Error(message);
}

}  // namespace tervisk
