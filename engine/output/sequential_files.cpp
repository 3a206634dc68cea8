/*
 * Builds and finds numbered file names and copies a run's results to names based on its data
 * files. Copy_Sequential_Results works out source and target names from the job, pattern and
 * phase, and hands each pair to Copy_Result_File, which skips absent sources and moves an existing
 * target aside first. File system errors go into error codes that are not reported, so a failed
 * copy does not stop the series.
 */
#include "engine/output/sequential_files.h"

#include <algorithm>
#include <filesystem>

#include "engine/io/run_io.h"
#include "engine/storage/engine_dimensions.h"
#include "engine/storage/engine_limits.h"
#include "engine/storage/phase_flags.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"

namespace engine {

namespace fs = std::filesystem;
namespace rt = quarnel::runtime;

namespace {

// The previous version of a file that is about to be replaced, kept beside it.
void keep_previous(const fs::path& file) {
    std::error_code ec;
    // The suffix is added to the full name, as in a.prf.bak, and an older .bak gives way to the
    // new one.
    if (fs::is_regular_file(file, ec)) fs::rename(file, fs::path(file.string() + ".bak"), ec);
}

}  // namespace

std::string Sequential_Number_Text(int n, int width) {
    if (width > 0) {
        // Width 4 turns 7 into 0007; 12345 does not fit, comes back as asterisks and falls through
        // to its own digits.
        const std::string padded =
            rt::Format_Text("(i" + std::to_string(width) + "." + std::to_string(width) + ")", n);
        if (padded.find('*') == std::string::npos) return padded;
    }
    std::string format;
    Get_Int_Format(n, format);
    return rt::Format_Text(format, "", n);
}

int Padded_Number_Width(const std::string& base, int n, const std::string& extension) {
    std::string format;
    int digits = 0;
    Get_Int_Format(n, format, &digits);
    // The widest match wins: for 12 the widths 8 down to 3 are tried. A result of -1 given to
    // Sequential_Number_Text yields the plain digits.
    for (int width = 8; digits < 8 && width > digits; --width)
        if (rt::File_Exists(base + Sequential_Number_Text(n, width) + extension)) return width;
    return -1;
}

void Copy_Result_File(const std::string& source, const std::string& target) {
    std::error_code ec;
    if (!fs::is_regular_file(source, ec)) return;
    // Source and target may be one file; without this test keep_previous would rename the source
    // away before the copy.
    if (fs::exists(target, ec) && fs::equivalent(source, target, ec)) return;
    keep_previous(target);
    fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec);
}

void Copy_Sequential_Results(const std::string& job, const std::string& data,
                             const Sequential_Saves& saves) {
    const int patterns = std::clamp(Dimensions.Number_of_Patterns, 1, Max_File_Patterns);
    const int phases = std::clamp(Phase_Flags.Nph, 0, NPHT);
    const bool multi = Multi_Pattern_Sequence;
    auto data_of = [](int i) { return std::string(quarnel::Trimmed(Run_File_Names(i))); };
    if (saves.prf) {
        if (!multi)
            Copy_Result_File(job + ".prf", data + ".prf");
        else
            for (int i = 1; i <= patterns; ++i)
                Copy_Result_File(job + "_" + std::to_string(i) + ".prf", data_of(i) + ".prf");
    }
    if (saves.hkl) {
        for (int i = 1; i <= (multi ? patterns : 1); ++i)
            for (int p = 1; p <= phases; ++p) {
                const std::string ph = std::to_string(p);
                // For job "run", phase 2 and pattern 3 the source is run2_3.hkl, and the target is
                // pattern 3's data name followed by _2.hkl.
                const std::string source =
                    multi ? job + ph + "_" + std::to_string(i) + ".hkl" : job + ph + ".hkl";
                Copy_Result_File(source, (multi ? data_of(i) : data) + "_" + ph + ".hkl");
            }
    }
    // These files are kept per phase, not per pattern, so they take the name `data` in a
    // multi-pattern series too.
    for (int p = 1; p <= phases; ++p) {
        const std::string ph = std::to_string(p);
        if (saves.microstructure) {
            Copy_Result_File(job + ph + ".mic", data + "_" + ph + ".mic");
            Copy_Result_File(job + "_strain_" + ph + ".str", data + "_strain_" + ph + ".str");
            Copy_Result_File(job + "_size_" + ph + ".siz", data + "_size_" + ph + ".siz");
        }
        if (saves.dis) Copy_Result_File(job + "_" + ph + ".dis", data + "_" + ph + ".dis");
    }
}

}  // namespace engine
