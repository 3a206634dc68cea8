// Running densica on the job's input file, and the viewer of its listing.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "densmap.h"
#include "messages/messages.h"
#include "numerics/fixed_text.h"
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
    if (quarnel::Trimmed_Both(p.Input_File).empty()) return;
    winkit::Set_Status_Text(1, "Fourier Program is running...");
    // The kit's note shows the run and offers Cancel; the window stays live meanwhile.
    const winkit::Process_Result run =
        winkit::Run_Process(Calculator_Program, {std::string(quarnel::Trimmed_Both(p.Input_File))});
    winkit::Set_Status_Text(1, " ");
    if (run.end == winkit::Process_End::Not_Started) {
        // The kit has said why the calculator could not be started.
        Program.Error_Flag = true;
    } else if (run.end == winkit::Process_End::Failed) {
        // A run that failed leaves no map worth loading (or an older one under the same name).
        Fail("Fourier Calculations ended with a failure (exit status " +
             std::to_string(run.status) + "): see the output listing");
    } else if (run.end != winkit::Process_End::Finished) {
        Fail("Fourier Calculations did not end: " +
             winkit::Process_Report(Calculator_Program, run));
    } else {
        p.Map_Ready = true;
        winkit::Set_Menu_Enabled(Cmd_Plot, true);
        p.Input_Modified = false;
        p.Input_Cancelled = false;
    }
    winkit::Set_Status_Text(2, "File: " + std::string(quarnel::Trimmed_Both(p.Input_File)));
}

void View_Fourier_Output() {
    Map_Program_State& p = Program;
    if (p.Viewer_Child == 0) p.Viewer_Child = -1;
    const auto names = Listing_Names(p.Input_File);
    p.Listing_File.clear();
    for (const std::string& n : names)
        if (!quarnel::Trimmed_Both(p.Input_File).empty() && std::filesystem::is_regular_file(n)) {
            p.Listing_File = n;
            break;
        }
    if (p.Listing_File.empty()) {
        const auto chosen = winkit::Open_File_Dialog(
            {"Fourier Output |*.out;*.fout|", "", "Load Output Fourier File"});
        if (!chosen) return;
        p.Listing_File = std::string(quarnel::Trimmed_Both(*chosen));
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
