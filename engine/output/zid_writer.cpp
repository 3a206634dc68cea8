// The frame of the control-file writer: the target file, the head lines and the order of the
// record groups; the groups themselves are in zid_write_*.cpp.

#include "engine/output/zid_writer.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "engine/control/codes.h"
#include "engine/io/run_io.h"
#include "engine/output/zid_write_steps.h"
#include "engine/storage/data_model.h"
#include "numerics/findfmt.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"

namespace engine {

namespace rt = quarnel::runtime;
namespace fs = std::filesystem;

namespace {

constexpr int Listing_Unit = 7;
constexpr int Writer_Error_Code = 100;

std::string job_code() {
    return std::string(quarnel::Trimmed(Run_File_Names(0)));
}

void set_error(const std::string& first, const std::string& second = {}) {
    auto& m = quarnel::FindFMT_Messages;
    quarnel::FindFMT_Error_Code = Writer_Error_Code;
    m.nlines = second.empty() ? 1 : 2;
    m.lines(1) = quarnel::Fixed_Text(first, quarnel::FindFMT_Message_Length);
    if (!second.empty()) m.lines(2) = quarnel::Fixed_Text(second, quarnel::FindFMT_Message_Length);
}

void write_head_lines(zid_out::Zid_Text& out, bool one_pattern) {
    const auto& rc = Run_Controls;
    out.line_trimmed(rc.Job_Title);
    if (rc.Global_Chi2 > 0.0f)
        out.put("(a,e14.4)", "! Current global Chi2 (Bragg contrib.) = ", rc.Global_Chi2);
    if (one_pattern)
        out.put("(a,a,a,a)", "! Files => DAT-file: ",
                std::string(quarnel::Trimmed(Run_File_Names(1))) +
                    std::string(quarnel::Trimmed(Data_File_Extensions(1))),
                ",  ZID-file: ", job_code());
}

// Backups older than the newest, as <backup>1 (the one before it) to <backup>5: a user's
// starting file survives five more runs.
constexpr int Older_Backups = 5;

// Moves <backup> to <backup>1, <backup>1 to <backup>2, ..., dropping the oldest; false (with
// the error state set) when one of them cannot be moved. A backup name held by anything but a
// file (a directory, say) is left alone, and copying onto it fails later.
bool shift_backups(const std::string& backup, int& older) {
    std::error_code ec;
    older = 0;
    if (!fs::is_regular_file(backup, ec)) return true;
    for (int k = Older_Backups - 1; k >= 1; --k) {
        const std::string from = backup + std::to_string(k);
        if (!fs::is_regular_file(from, ec)) continue;
        fs::rename(from, backup + std::to_string(k + 1), ec);
        if (ec) {
            set_error("Error keeping an older copy " + from, ec.message());
            return false;
        }
    }
    fs::rename(backup, backup + "1", ec);
    if (ec) {
        set_error("Error keeping an older copy " + backup, ec.message());
        return false;
    }
    for (int k = 1; k <= Older_Backups && fs::is_regular_file(backup + std::to_string(k), ec); ++k)
        older = k;
    return true;
}

// Puts the text on disk under `target` through a temporary file beside it, keeping a file
// already there as `backup` first (and the backups before it, numbered). A target that is a
// symbolic link has the file it points to rewritten, so the link stays; the rewritten file
// keeps its permissions. False, with the error state set, when anything fails; the control
// file is then as it was.
bool put_on_disk(const std::string& text, const std::string& target, const std::string& backup) {
    std::error_code ec;
    const std::string file =
        fs::is_symlink(target, ec) ? fs::weakly_canonical(target, ec).string() : target;
    const std::string part = file + ".part";
    const int unit = rt::First_Free_Unit();
    rt::Open_Options how;
    how.status = rt::File_Status::Replace;
    how.action = rt::File_Action::Write;
    if (unit < 0 || rt::Open_Unit(unit, part, how) != rt::IO_OK) {
        set_error("Error opening file: " + target, rt::IO_Message);
        return false;
    }
    const int written = rt::Write_Text(unit, text);
    const int closed = rt::Close_Unit(unit);
    if (written != rt::IO_OK || closed != rt::IO_OK) {
        set_error("Error writing file: " + target, rt::IO_Message);
        fs::remove(part, ec);
        return false;
    }
    bool kept = false;
    int older = 0;
    if (fs::exists(file, ec)) {
        fs::permissions(part, fs::status(file, ec).permissions(), ec);
        if (!shift_backups(backup, older)) {
            fs::remove(part, ec);
            return false;
        }
        fs::copy_file(file, backup, fs::copy_options::overwrite_existing, ec);
        if (ec) {
            set_error("Error keeping a copy of " + target + " as " + backup, ec.message());
            fs::remove(part, ec);
            return false;
        }
        kept = true;
    }
    fs::rename(part, file, ec);
    if (ec) {
        set_error("Error writing file: " + target, ec.message());
        fs::remove(part, ec);
        return false;
    }
    if (kept && rt::Unit_Is_Open(Listing_Unit)) {
        rt::Write_Line(Listing_Unit, " => The previous " + target + " is kept as: " + backup);
        if (older > 0)
            rt::Write_Line(Listing_Unit, " => Older copies are kept as: " + backup + "1 to " +
                                             backup + std::to_string(older));
    }
    return true;
}

}  // namespace

std::string ZID_Target_File() {
    if (Run_Controls.Zid == 1) {
        const std::string read = rt::Unit_File_Name(1);
        return read.empty() ? job_code() + ".zid" : read;
    }
    return job_code() + ".new";
}

std::string Build_ZID_Text() {
    using namespace zid_out;
    auto& rc = Run_Controls;
    if (Dimensions.Number_of_Patterns == 1 && rc.Job_Title.compare(0, 4, "COMM") != 0)
        rc.Single_Pattern_Form = false;
    Writer_State state;
    state.one_pattern = Dimensions.Number_of_Patterns == 1 && rc.Single_Pattern_Form;

    Zid_Text out;
    write_head_lines(out, state.one_pattern);
    if (rc.Codes_Decoded) Copy_Atom_Codes();
    Prepare_Job_Values();

    Write_Job_Records(out, state);
    Write_Instrument_Records(out);
    Write_Cycle_And_Background_Records(out, state);
    Write_Pattern_Global_Records(out);
    for (int n = 1; n <= Phase_Flags.Nph; ++n) {
        Write_Phase_Header(out, state, n);
        Write_Symmetry_Records(out, n);
        Write_Atom_Records(out, state, n);
        Write_Phase_Pattern_Records(out, n);
        Write_Phase_Closing_Records(out, n);
    }
    Write_Limit_And_Search_Records(out);
    Write_Final_Records(out);
    return With_User_Comments(out.text(), rc.Control_File_Lines);
}

bool Write_ZID_Text(const std::string& text, const std::string& target) {
    // The control file is kept as code + ".bak"; any other file (a ".new", or a control file the
    // run read under another name) as its own name + ".bak".
    const std::string backup =
        target == job_code() + ".zid" ? job_code() + ".bak" : target + ".bak";
    return put_on_disk(text, target, backup);
}

void Write_ZID_File() {
    const std::string text = Build_ZID_Text();
    Write_ZID_Text(text, ZID_Target_File());
}

}  // namespace engine
