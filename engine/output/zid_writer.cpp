// The frame of the control-file writer: the target file, the head lines and the order of the
// record groups; the groups themselves are in zid_write_*.cpp.

#include "engine/output/zid_writer.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "engine/control/codes.h"
#include "engine/io/run_io.h"
#include "engine/output/final_listings.h"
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
    quarnel::Set_FindFMT_Message_Line(1, first);
    if (!second.empty()) quarnel::Set_FindFMT_Message_Line(2, second);
}

void write_head_lines(zid_out::Zid_Text& out, bool one_pattern) {
    const auto& rc = Run_Controls;
    out.line_trimmed(rc.Job_Title);
    // A remark, which the next run takes its initial Chi2 from: its four digits are all that
    // run's test of its final Chi2 against 1.2 times this one asks for.
    if (rc.Global_Chi2 > 0.0f)
        out.line(quarnel::runtime::Format_Text_Whole(
            "(a,e14.4)", "! Current global Chi2 (Bragg contrib.) = ", rc.Global_Chi2));
    if (one_pattern)
        out.put("(a,a,a,a)", "! Files => DAT-file: ",
                std::string(quarnel::Trimmed(Run_File_Names(1))) +
                    std::string(quarnel::Trimmed(Data_File_Extensions(1))),
                ",  ZID-file: ", job_code());
}

// Backups older than the newest, as <backup>1 (the one before it) to <backup>5: a user's
// starting file survives five more runs.
constexpr int Older_Backups = 5;

// The backups there will be once <backup> moves to <backup>1 (the listing names them before
// they move, while the listing is still open): 0 when there is no <backup> to move.
int backups_after_shift(const std::string& backup) {
    std::error_code ec;
    if (!fs::is_regular_file(backup, ec)) return 0;
    int older = 1;
    while (older < Older_Backups && fs::is_regular_file(backup + std::to_string(older), ec))
        ++older;
    return older;
}

// The new control file, written whole as <file>.part beside the file it replaces, and, for one
// that waits for the end of its run, the copy of the file it replaces that is to become the
// backup, made beforehand so that the end of the run only renames.
struct Control_File_Part {
    std::string part, file, target, backup, backup_copy;
};

// Writes the text as <file>.part, `file` being the target or the file a symbolic link there
// points to. False, with the error state set, when it cannot be written completely.
bool write_part(const std::string& text, const std::string& target, Control_File_Part& p) {
    std::error_code ec;
    p.target = target;
    p.file = fs::is_symlink(target, ec) ? fs::weakly_canonical(target, ec).string() : target;
    p.part = p.file + ".part";
    const int unit = rt::First_Free_Unit();
    rt::Open_Options how;
    how.status = rt::File_Status::Replace;
    how.action = rt::File_Action::Write;
    if (unit < 0 || rt::Open_Unit(unit, p.part, how) != rt::IO_OK) {
        set_error("Error opening file: " + target, rt::IO_Message);
        return false;
    }
    const int written = rt::Write_Text(unit, text);
    const int closed = rt::Close_Unit(unit);
    if (written != rt::IO_OK || closed != rt::IO_OK) {
        set_error("Error writing file: " + target, rt::IO_Message);
        fs::remove(p.part, ec);
        return false;
    }
    return true;
}

void drop_part(const Control_File_Part& p) {
    std::error_code ec;
    fs::remove(p.part, ec);
    if (!p.backup_copy.empty()) fs::remove(p.backup_copy, ec);
}

// A new empty file beside `path` under a hidden name of the run time's temporaries, which the
// sweep after a killed run takes away; empty (errno set) when none can be made.
std::string hidden_file_beside(const std::string& path) {
    const fs::path beside(path);
    std::string name = (beside.parent_path() / ("." + beside.filename().string() + "." +
                                                std::to_string(::getpid()) + ".XXXXXX"))
                           .string();
    const int fd = ::mkstemp(name.data());
    if (fd < 0) return {};
    ::close(fd);
    return name;
}

// Copies the file the part replaces beside the backup, under a hidden name of the run time's
// temporaries. False, with the error state set, when it cannot: the backup's name is held by a
// directory, or the disk takes no copy.
bool prepare_backup_copy(Control_File_Part& p) {
    std::error_code ec;
    if (!fs::exists(p.file, ec)) return true;
    const auto refuse = [&](const std::string& why) {
        set_error("Error keeping a copy of " + p.target + " as " + p.backup, why);
        drop_part(p);
        return false;
    };
    if (fs::exists(p.backup, ec) && !fs::is_regular_file(p.backup, ec))
        return refuse("The name is held by a directory or another kind of file");
    const std::string name = hidden_file_beside(p.backup);
    if (name.empty()) return refuse(std::strerror(errno));
    p.backup_copy = name;
    fs::copy_file(p.file, p.backup_copy, fs::copy_options::overwrite_existing, ec);
    if (ec) return refuse(ec.message());
    fs::permissions(p.backup_copy, fs::status(p.file, ec).permissions(), ec);
    return true;
}

// The renames of one placing, undone in reverse order when a later step fails, so that a
// placing that fails leaves every file as it was.
class Renames {
  public:
    bool move(const std::string& from, const std::string& to, std::error_code& ec) {
        fs::rename(from, to, ec);
        if (!ec) done_.push_back({from, to});
        return !ec;
    }
    void undo() {
        std::error_code ec;
        for (auto it = done_.rbegin(); it != done_.rend(); ++it)
            fs::rename(it->second, it->first, ec);
        done_.clear();
    }

  private:
    std::vector<std::pair<std::string, std::string>> done_;
};

// Puts the part in the file's place, keeping a file already there as the backup first and the
// backups before it numbered: <backup> becomes <backup>1, <backup>1 <backup>2, and so on to
// <backup>5, the oldest kept, which goes only once the new file stands. The rewritten file keeps
// its permissions. False, with the error state set, when any step fails (a rename refused, a
// folder that takes nothing more); every file is then as it was, the control file and each
// backup.
bool place_part(const Control_File_Part& p) {
    std::error_code ec;
    Renames renames;
    std::string oldest_aside;
    bool copied = false;
    const auto refuse = [&](const std::string& what, const std::string& why) {
        renames.undo();
        set_error(what, why);
        drop_part(p);
        return false;
    };
    if (fs::exists(p.file, ec)) {
        fs::permissions(p.part, fs::status(p.file, ec).permissions(), ec);
        // A backup name held by anything but a file (a directory, say) is left alone, and
        // moving a backup onto it fails.
        const auto is_file = [&](const std::string& name) { return fs::is_regular_file(name, ec); };
        if (is_file(p.backup)) {
            const std::string oldest = p.backup + std::to_string(Older_Backups);
            if (is_file(oldest)) {
                oldest_aside = hidden_file_beside(oldest);
                if (oldest_aside.empty())
                    return refuse("Error keeping an older copy " + oldest, std::strerror(errno));
                if (!renames.move(oldest, oldest_aside, ec)) {
                    const std::string why = ec.message();
                    fs::remove(oldest_aside, ec);
                    return refuse("Error keeping an older copy " + oldest, why);
                }
            }
            for (int k = Older_Backups - 1; k >= 0; --k) {
                const std::string from = k == 0 ? p.backup : p.backup + std::to_string(k);
                if (is_file(from) && !renames.move(from, p.backup + std::to_string(k + 1), ec))
                    return refuse("Error keeping an older copy " + from, ec.message());
            }
        }
        if (p.backup_copy.empty()) {
            // A copy made here is no rename: it goes again by itself when a later step fails.
            copied = !fs::exists(p.backup, ec);
            fs::copy_file(p.file, p.backup, fs::copy_options::overwrite_existing, ec);
            if (ec) {
                const std::string why = ec.message();
                if (copied) fs::remove(p.backup, ec);
                return refuse("Error keeping a copy of " + p.target + " as " + p.backup, why);
            }
        } else if (!renames.move(p.backup_copy, p.backup, ec)) {
            return refuse("Error keeping a copy of " + p.target + " as " + p.backup, ec.message());
        }
    }
    if (!renames.move(p.part, p.file, ec)) {
        const std::string why = ec.message();
        if (copied) fs::remove(p.backup, ec);
        return refuse("Error writing file: " + p.target, why);
    }
    if (!oldest_aside.empty()) fs::remove(oldest_aside, ec);
    return true;
}

void list_backups(const Control_File_Part& p, bool kept, int older) {
    if (!kept || !rt::Unit_Is_Open(Listing_Unit)) return;
    rt::Write_Line(Listing_Unit, " => The previous " + p.target + " is kept as: " + p.backup);
    if (older > 0)
        rt::Write_Line(Listing_Unit, " => Older copies are kept as: " + p.backup + "1 to " +
                                         p.backup + std::to_string(older));
}

// The control file a run wrote, waiting for the end of the run, and what the listing is to say
// of its backups: whether a file stood there and the older backups there will be.
Control_File_Part waiting;
bool waiting_kept = false;
int waiting_older = 0;

void settle_at_run_end(bool outputs_complete) {
    const Control_File_Part p = std::move(waiting);
    waiting = {};
    if (!outputs_complete) {
        drop_part(p);
        Write_Message(" => The control file " + p.target +
                      " is left as it was: an output of the run could not be written");
        Control_File_Not_Written = p.target;
        return;
    }
    quarnel::FindFMT_Error_Code = 0;
    if (place_part(p)) return;
    const auto& m = quarnel::FindFMT_Messages;
    Write_Message(" => The control file could not be written:");
    for (int k = 1; k <= std::min(m.nlines, 5); ++k) Write_Message(m.lines(k));
    quarnel::FindFMT_Error_Code = 0;
    Control_File_Not_Written = p.target;
}

// Puts the text on disk under `target`: written whole beside it first, so that a failure
// part-way leaves every old file as it was. Within a run (its job locked) the file takes its
// place when the run ends, and only when every output of the run was written completely;
// otherwise at once.
bool put_on_disk(const std::string& text, const std::string& target, const std::string& backup) {
    if (Job_Is_Locked()) {
        if (const auto lost = rt::Failed_Output_Files(); !lost.empty()) {
            std::string names;
            for (const auto& name : lost) names += (names.empty() ? "" : ", ") + name;
            set_error("The control file " + target +
                          " is left as it was: an output of the run could not be written",
                      "Not written completely: " + names);
            return false;
        }
    }
    Control_File_Part p;
    p.backup = backup;
    if (!write_part(text, target, p)) return false;
    std::error_code ec;
    const bool kept = fs::exists(p.file, ec);
    if (Job_Is_Locked()) {
        if (!prepare_backup_copy(p)) return false;
        if (!waiting.part.empty() && waiting.part != p.part) drop_part(waiting);
        waiting = p;
        Control_File_At_Run_End = settle_at_run_end;
        waiting_kept = kept;
        waiting_older = backups_after_shift(backup);
        return true;
    }
    const int older = backups_after_shift(backup);
    if (!place_part(p)) return false;
    list_backups(p, kept, older);
    return true;
}

}  // namespace

void List_Waiting_Control_File() {
    if (waiting.part.empty() || !rt::Unit_Is_Open(Listing_Unit)) return;
    if (rt::Failed_Output_Files().empty()) {
        list_backups(waiting, waiting_kept, waiting_older);
        return;
    }
    rt::Write_Line(Listing_Unit, " => The control file " + waiting.target +
                                     " is left as it was: an output of the run could not be "
                                     "written");
}

std::string ZID_Target_File() {
    if (Run_Controls.Zid == 1) return Control_File_Name();
    return job_code() + ".new";
}

namespace zid_out {

namespace {

// The parameters the cycles refined, before the Aut rule of the written file clears their count.
int refined_count = 0;

// The parameter number of a code, 0 for none (a code too large to name one among them too).
int code_number(float code) {
    const float magnitude = std::fabs(code);
    if (!(magnitude < 1.0e9f)) return 0;
    return static_cast<int>(magnitude / 10.0f);
}

}  // namespace

float Code_Deviation(float code) {
    const auto& rjac = Parameter_Arrays.RJAC;
    const int number = code_number(code);
    const float magnitude = std::fabs(code);
    if (number < 1 || number > refined_count || !rjac.is_allocated() || number > rjac.extent(1) ||
        number > rjac.extent(2))
        return 0.0f;
    const float variance = rjac(number, number);
    const float multiplier = magnitude - 10.0f * static_cast<float>(number);
    if (!(variance > 0.0f) || !std::isfinite(variance)) return 0.0f;
    return std::sqrt(variance) * multiplier;
}

float Cell_Deviation(float code) {
    const auto& sigma = Parameter_Arrays.SVALX;
    const int number = code_number(code);
    if (number < 1 || number > refined_count || !sigma.is_allocated() || number > sigma.ubound(1))
        return 0.0f;
    const float s = sigma(number);
    return s > 0.0f && std::isfinite(s) ? s : 0.0f;
}

Refined_Value Refined(float value, float code) {
    return {value, Code_Deviation(code)};
}

std::vector<Refined_Value> Refined(const std::vector<float>& values,
                                   const std::vector<float>& codes) {
    std::vector<Refined_Value> v;
    v.reserve(values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        v.push_back(Refined(values[i], i < codes.size() ? codes[i] : 0.0f));
    return v;
}

}  // namespace zid_out

std::string Build_ZID_Text() {
    using namespace zid_out;
    auto& rc = Run_Controls;
    refined_count = rc.Num_Refined_Params;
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
