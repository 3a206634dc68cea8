/*
 * Loads a raw data file as one profile per detector cell, placed after the profiles already in the
 * shared store. The menu command picks a file, the opener settles the efficiency choice, and the
 * reader parses and fills the slots. The reader reports its new total through an argument and
 * leaves nperfiles alone. The opener commits that total, and puts the old one back when reading
 * fails or the compatibility check refuses the data.
 */
#include "tvsk_raw_twoaxis.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <vector>

#include "numerics/strings_core.h"
#include "tvsk_graphics.h"
#include "tvsk_shell.h"
#include "tvsk_store.h"
#include "tvsk_text.h"
#include "tvsk_xspace.h"
#include "winkit/winkit.h"
#include "winkit/winkit_resource_dialog.h"

namespace tervisk {

namespace {

// Up to n numbers read in free format (blanks or commas between them); false when fewer could
// be read.
bool read_numbers(const std::string& text, int n, std::vector<float>& values) {
    std::string t = text;
    std::replace(t.begin(), t.end(), ',', ' ');
    std::istringstream in(t);
    // On failure the numbers read so far stay in values, and the detector shifts rely on that.
    values.clear();
    for (int k = 0; k < n; ++k) {
        float v = 0.0f;
        if (!(in >> v)) return false;
        values.push_back(v);
    }
    return true;
}

// An empty string is blank too, and so is a lone carriage return left by a CRLF line end.
bool blank(const std::string& s) { return s.find_first_not_of(" \t\r") == std::string::npos; }

}  // namespace

// The ending is looked for anywhere in the name, case-sensitively: "a.5k9o" gives 20, while
// "a.5k9" falls through to 50.
int Raw_Detector_Cells(const std::string& name) {
    if (name.find(".b78") != std::string::npos) return 70;
    if (name.find(".5k9o") != std::string::npos) return 20;
    return 50;
}

void Read_Raw_TwoAxis_File(const std::string& name, int ndet, int& count, bool& failed,
                           std::string& message) {
    namespace fs = std::filesystem;
    // Set first so that each early return reports failure; only the last lines clear it, and count
    // keeps its old value until then.
    failed = true;
    std::error_code ec;
    if (!fs::exists(name, ec)) {
        message = "ERROR 00: File not found";
        return;
    }
    std::ifstream in(name);
    if (!in) {
        message = "Error open file";
        return;
    }
    // A name with no slash, or with its only slash in front, is kept whole with an empty
    // directory: "d/a.b78" splits into "d" and "a.b78", "/a.b78" does not.
    const std::size_t sep = name.rfind('/');
    const std::string dir = sep == std::string::npos || sep == 0 ? "" : name.substr(0, sep);
    const std::string file = sep == std::string::npos || sep == 0 ? name : name.substr(sep + 1);
    static const char* const errors[12] = {"ERROR: Reading line #1",
                                           "ERROR: Reading line #2: wavelength",
                                           "",
                                           "ERROR: Reading line #4:",
                                           "ERROR: Reading line #5: detectors shift",
                                           "ERROR: Reading line #6: alpha1 divergency",
                                           "ERROR: Reading line #7: monitor value",
                                           "ERROR: Reading line #8: omega",
                                           "ERROR: Reading line #9: sample temperature",
                                           "ERROR: Reading line #10: sample owner",
                                           "",
                                           "ERROR: Reading line #12: descriptors"};
    std::vector<std::string> head(12);
    for (int k = 0; k < 12; ++k)
        if (!std::getline(in, head[static_cast<std::size_t>(k)])) {
            message = errors[k][0] ? errors[k] : "ERROR: Reading line #" + std::to_string(k + 1);
            return;
        }
    std::vector<float> wave;
    const std::size_t colon = head[1].find(':');
    if (colon == std::string::npos || !read_numbers(head[1].substr(colon + 1), 1, wave)) {
        message = errors[1];
        return;
    }
    Profile_Store& st = Store();
    std::vector<float> eff, shift;
    // A short efficiency line is dropped whole, every cell then getting 1.
    if (!read_numbers(head[3], ndet, eff)) eff.assign(static_cast<std::size_t>(ndet), 1.0f);
    // Dividing by 1 leaves counts unchanged, so this both switches the correction off and keeps
    // zero or negative efficiencies out of the division.
    for (float& e : eff)
        if (e <= 0.0f || !st.Raw_Efficiency_Correction) e = 1.0f;
    // A short shift line is used as far as it goes: 3 numbers for 20 cells leave the other 17 at
    // zero.
    read_numbers(head[4], ndet, shift);
    shift.resize(static_cast<std::size_t>(ndet), 0.0f);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);)
        if (!blank(l)) lines.push_back(l);
    const int m = count;
    // Tested before any slot is written, so a refusal leaves the stored profiles untouched.
    if (m + ndet > Max_Profiles) {
        message = "The maximum number of profiles has been attained!";
        return;
    }
    const int npts = static_cast<int>(lines.size());
    for (int k = 1; k <= ndet; ++k) {
        // Slots count from 1: with 3 profiles loaded, the first cell goes to slot 4.
        const int j = m + k;
        Diffraction_Pattern& p = st.Profiles[j];
        p = Diffraction_Pattern{};
        p.title = "Detector No. " + std::to_string(j) + " of " + trimmed(file);
        p.scat_var = "2theta";
        p.wavelengths(1) = wave[0];
        p.wavelengths(2) = wave[0];
        p.npts = npts;
        p.x = Array<float, 1>(npts);
        p.y = Array<float, 1>(npts);
        Profile_Extras& e = st.Extras[j];
        Clear_Profile_Extra(e);
        e.filename = file;
        e.filepath = dir;
        e.kind = "RAW";
        st.Profile_Has_Calc[static_cast<std::size_t>(j)] = false;
    }
    // Both outlive the loop pass: a line with no leading number repeats the previous point, and
    // one with too few counts takes its new angle with the previous counts.
    float angle = 0.0f;
    std::vector<float> counts(static_cast<std::size_t>(ndet), 0.0f);
    for (int i = 1; i <= npts; ++i) {
        std::string t = lines[static_cast<std::size_t>(i - 1)];
        std::replace(t.begin(), t.end(), ',', ' ');
        std::istringstream s(t);
        float a = 0.0f;
        if (s >> a) {
            std::vector<float> c(static_cast<std::size_t>(ndet));
            bool all = true;
            for (float& v : c)
                if (!(s >> v)) all = false;
            angle = a;
            if (all) counts = c;
        }
        for (int k = 1; k <= ndet; ++k) {
            Diffraction_Pattern& p = st.Profiles[m + k];
            // An angle of 30 with a shift of 0.5 is stored as 29.5; a count of 600 at efficiency
            // 0.5 becomes 1200.
            p.x(i) = angle - shift[static_cast<std::size_t>(k - 1)];
            p.y(i) = counts[static_cast<std::size_t>(k - 1)] / eff[static_cast<std::size_t>(k - 1)];
        }
    }
    for (int k = 1; k <= ndet; ++k) {
        Diffraction_Pattern& p = st.Profiles[m + k];
        // Starting from the opposite extremes lets the first point set all four limits.
        p.xmin = p.ymin = std::numeric_limits<float>::max();
        p.xmax = p.ymax = -std::numeric_limits<float>::max();
        for (int i = 1; i <= npts; ++i) {
            p.xmin = std::min(p.xmin, p.x(i));
            p.xmax = std::max(p.xmax, p.x(i));
            p.ymin = std::min(p.ymin, p.y(i));
            p.ymax = std::max(p.ymax, p.y(i));
        }
    }
    count = m + ndet;
    failed = false;
    message.clear();
}

void Open_Raw_Data_File(const std::string& given) {
    Profile_Store& st = Store();
    std::string name = trimmed(given);
    // One closing null is tolerated; a null still inside the text is taken as a separator between
    // several names.
    if (!name.empty() && name.back() == '\0') name.pop_back();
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
    // A true result means refusal. Only the last new profile is tested; those from one file share
    // wavelength and point count. Restoring m drops them all from the count.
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
    if (const auto name = winkit::Open_File_Dialog(d); name && !trimmed(*name).empty())
        Open_Raw_Data_File(*name);
    // Runs even after a cancelled dialog or a refused file.
    Plot_ReMake();
    return true;
}

}  // namespace tervisk
