/*
 * Turns one raw scan file into a run of profiles at the end of the shared profile list, one per
 * detector cell. The menu command asks for a file, the opener asks about efficiency correction,
 * and the reader fills the entries after the current count. The opener works on a copy of the
 * list's count and stores the new value only after a successful read, so the count decides which
 * entries belong to the list.
 */
#include "raw/tvsk_raw_twoaxis.h"

#include <vector>

#include "base/tvsk_shell.h"
#include "base/tvsk_text.h"
#include "numerics/fixed_text.h"
#include "numerics/strings_core.h"
#include "patterns/diffraction_patterns.h"
#include "plot/tvsk_graphics.h"
#include "profiles/tvsk_store.h"
#include "profiles/tvsk_xspace.h"
#include "winkit/winkit.h"
#include "winkit/winkit_resource_dialog.h"

namespace tervisk {

int Raw_Detector_Cells(const std::string& name) {
    if (name.find(".b78") != std::string::npos) return 70;
    if (name.find(".5k9o") != std::string::npos) return 20;
    return 50;
}

void Read_Raw_TwoAxis_File(const std::string& name, int ndet, int& count, bool& failed,
                           std::string& message) {
    // Set first so that both early returns below report failure; only the end of the function
    // clears it.
    failed = true;
    Profile_Store& st = Store();
    std::vector<Diffraction_Pattern> cells;
    quarnel::Read_Raw_TwoAxis_Scan(name, ndet, st.Raw_Efficiency_Correction, cells);
    if (quarnel::DiffPattern_Error) {
        // The reader's text says what and on which line; the file is named here, as the other
        // openers of the workbench name it.
        message = "ERROR in file: " + name + CR +
                  std::string(quarnel::Trimmed(quarnel::DiffPattern_Error_Text));
        return;
    }
    const std::size_t sep = name.rfind('/');
    const std::string dir = sep == std::string::npos || sep == 0 ? "" : name.substr(0, sep);
    const std::string file = sep == std::string::npos || sep == 0 ? name : name.substr(sep + 1);
    const int m = count;
    // Tested before any entry is written, so a scan that does not fit as a whole adds nothing.
    if (m + ndet > Max_Profiles) {
        message = "The maximum number of profiles has been attained!";
        return;
    }
    // Profiles count from 1 and cells from 0: with count 5 and ndet 20, cells 0 to 19 land in
    // entries 6 to 25.
    for (int k = 1; k <= ndet; ++k) {
        const int j = m + k;
        Diffraction_Pattern& p = st.Profiles[j];
        p = std::move(cells[static_cast<std::size_t>(k - 1)]);
        // Set after the move, which would otherwise overwrite it.
        p.title =
            "Detector No. " + std::to_string(j) + " of " + std::string(quarnel::Trimmed(file));
        Profile_Extras& e = st.Extras[j];
        Clear_Profile_Extra(e);
        e.filename = file;
        e.filepath = dir;
        e.kind = "RAW";
        st.Profile_Has_Calc[static_cast<std::size_t>(j)] = false;
    }
    count = m + ndet;
    failed = false;
    message.clear();
}

void Open_Raw_Data_File(const std::string& given) {
    Profile_Store& st = Store();
    std::string name(quarnel::Trimmed(given));
    if (!name.empty() && name.back() == '\0') name.pop_back();
    // One trailing NUL was dropped above; a NUL still inside separates several names.
    if (name.find('\0') != std::string::npos) {
        Show_Error("Trying to select more than one file!");
        return;
    }
    const int chosen = winkit::Run_Radio_Choice(
        158, "Raw Data (Efficiency Correction)", "",
        {{1525, "Correct for Efficiency"}, {1526, "DO NOT correct for Efficiency"}}, 1526);
    if (chosen == 0) return;
    if (chosen == 1525) st.Raw_Efficiency_Correction = true;
    const int m = st.nperfiles;
    int count = m;
    bool failed = false;
    std::string message;
    Read_Raw_TwoAxis_File(name, Raw_Detector_Cells(name), count, failed, message);
    if (failed) {
        Show_Error(message);
        st.nperfiles = m;
        return;
    }
    st.nperfiles = count;
    std::string refused;
    // Only the last new profile is tested. A refusal takes back the whole scan by restoring the
    // count, leaving the filled entries beyond it.
    if (Check_XSpace_Compatibility(st.Profiles[count], st.Extras[count], refused)) {
        Show_Error(refused);
        st.nperfiles = m;
    }
}

bool Raw_Data_Command(int command) {
    if (command != 40157) return false;
    winkit::File_Dialog d;
    d.title = "Select RawData file to open";
    d.filter = "Input RawData File (*.5k9,*.b78,*.5k9o)|*.5k9;*.b78|";
    if (const auto name = winkit::Open_File_Dialog(d); name && !quarnel::Trimmed(*name).empty())
        Open_Raw_Data_File(*name);
    // Runs even when the dialog was cancelled or the read failed.
    Plot_ReMake();
    return true;
}

}  // namespace tervisk
