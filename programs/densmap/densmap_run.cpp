// Running densica on the job's input file, and the viewer of its listing.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "densmap.h"
#include "messages/messages.h"
#include "winkit/winkit.h"
#include "winkit/winkit_resource_dialog.h"

namespace densmap {

std::array<std::string, 2> Listing_Names(const std::string& input_file) {
    // densica names its listing after the stem of its input.
    const std::string stem = Stem_With_Dot(input_file);
    return {stem + "fout", stem + "out"};
}

void Run_Fourier_Program() {
    Map_Program_State& p = Program;
    p.Map_Ready = false;
    if (p.Error_Flag || p.Input_Cancelled) return;
    // Without an input file densica would wait for a name on its console.
    if (Trim(p.Input_File).empty()) return;
    winkit::Set_Status_Text(1, "Fourier Program is running...");
    // The loop is not served while densica runs: a dialog beside the window is the only sign.
    winkit::Dialog_Resource running;
    running.number = 107;
    running.title = "densmap";
    running.controls.push_back(winkit::Make_Control(0, winkit::Dialog_Control_Kind::Label,
                                                    "Fourier Program is running...", 0, 0));
    winkit::Show_Modeless_Dialog(running, {});
    winkit::Process_Paint_Events();
    const int status = winkit::Start_Process(Calculator_Program, {Trim(p.Input_File)},
                                             winkit::Process_Mode::Hidden_Wait);
    winkit::Dlg_Unload(107);
    winkit::Set_Status_Text(1, " ");
    if (status == -1) {
        Fail("Error executing Fourier Calculations");
    } else if (status != 0) {
        // A run that failed leaves no map worth loading (or an older one under the same name).
        Fail("Fourier Calculations ended with a failure (exit status " + std::to_string(status) +
             "): see the output listing");
    } else {
        p.Map_Ready = true;
        winkit::Set_Menu_Enabled(Cmd_Plot, true);
        p.Input_Modified = false;
        p.Input_Cancelled = false;
    }
    winkit::Set_Status_Text(2, "File: " + Trim(p.Input_File));
}

void View_Fourier_Output() {
    Map_Program_State& p = Program;
    if (p.Viewer_Child == 0) p.Viewer_Child = -1;
    const auto names = Listing_Names(p.Input_File);
    p.Listing_File.clear();
    for (const std::string& n : names)
        if (!Trim(p.Input_File).empty() && std::filesystem::is_regular_file(n)) {
            p.Listing_File = n;
            break;
        }
    if (p.Listing_File.empty()) {
        const auto chosen = winkit::Open_File_Dialog(
            {"Fourier Output |*.out;*.fout|", "", "Load Output Fourier File"});
        if (!chosen) return;
        p.Listing_File = Trim(*chosen);
    }
    std::ifstream in(p.Listing_File);
    std::stringstream text;
    text << in.rdbuf();
    // An open viewer is reused.
    if (p.Viewer_Child < 0 || !winkit::Text_Window_Open(p.Viewer_Child))
        p.Viewer_Child = winkit::Open_Text_Window("View of calculations", 700, 500, true, true);
    winkit::Set_Text_Window_Text(p.Viewer_Child, text.str());
}

}  // namespace densmap
