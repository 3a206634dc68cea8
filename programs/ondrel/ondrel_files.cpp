// The editor's job: reading a control file into the engine's data model, the file commands,
// the write sequence, the status line and the watcher of outside changes.

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "engine/control/codes.h"
#include "engine/control/constraints.h"
#include "engine/control/zid_reader.h"
#include "engine/io/run_io.h"
#include "engine/output/zid_text.h"
#include "engine/output/zid_writer.h"
#include "engine/setup/param_names.h"
#include "engine/storage/data_model.h"
#include "engine/storage/job_defaults.h"
#include "frontend/file_names.h"
#include "messages/messages_window.h"
#include "numerics/findfmt.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_digits.h"
#include "ondrel.h"
#include "ondrel_constraints.h"
#include "ondrel_file_text.h"
#include "ondrel_main_dialog.h"
#include "winkit/winkit.h"
#include "winkit/winkit_resource_dialog.h"
#include "winkit/winkit_save_target.h"

namespace ondrel {

namespace fs = std::filesystem;
namespace rt = quarnel::runtime;
using engine::Dimensions;
using engine::Phase_Flags;
using engine::Run_Controls;

namespace {

constexpr std::size_t Joined_Message_Length = 800;
const winkit::File_Dialog Zid_Dialog{"Marlinde Input File|*.zid|", "", "Marlinde Files (ZID)"};

std::string scratch_directory;
// A job is in the editor (the commands and buttons that need one are enabled).
bool job_in_editor = false;

// The control file as it was read or last saved, and the writer's text of the job as it stood
// then: a save puts into the file only what differs between that text and the writer's text of
// the job now. Both are empty for a job built in the editor. `path` is that file, the one a save
// may replace without asking; `source` the file an imported job came from.
struct Job_Texts {
    std::string file, written, path, source;
    bool plot_record = false;  // the file holds a plot record
};
Job_Texts job_texts;

constexpr std::string_view Chi2_Comment = "! Current global Chi2 (Bragg contrib.) = ";

// The head comments (the lines between the title and the first record) hold the global
// chi-square of a run.
bool head_has_chi2(const std::string& text) {
    std::size_t at = text.find('\n');
    while (at != std::string::npos && at + 1 < text.size()) {
        const std::size_t end = std::min(text.find('\n', at + 1), text.size());
        const std::string_view line = std::string_view(text).substr(at + 1, end - at - 1);
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos || line[first] != '!') break;
        if (line.find(Chi2_Comment) != std::string_view::npos) return true;
        at = end;
    }
    return false;
}

std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string absolute_path(const std::string& path) {
    std::error_code ec;
    const fs::path p = fs::absolute(path, ec);
    return ec ? path : p.lexically_normal().string();
}

std::string up_to_last_separator(const std::string& path) {
    const auto separator = path.find_last_of("/\\");
    return separator == std::string::npos ? std::string() : path.substr(0, separator);
}

std::string reader_messages() {
    std::string text;
    const auto& m = quarnel::FindFMT_Messages;
    for (int i = 1; i <= m.nlines; ++i) {
        if (!text.empty()) text += '\r';
        text += quarnel::Trimmed(m.lines(i));
    }
    return text.substr(0, std::min(text.size(), Joined_Message_Length));
}

// What Load and Reload do after a good read of `text`: the editor's dialogs see signed Nba
// values.
void after_read(const std::string& text) {
    for (int n = 1; n <= Dimensions.Number_of_Patterns; ++n)
        if (engine::Pattern_Block.Nba_Sign(n) == -1)
            engine::Pattern_Block.Nba(n) = -engine::Pattern_Block.Nba(n);
    engine::Decode_Codewords();
    engine::Copy_Atom_Codes();
    // The names of the limited parameters as the editor's dialogs and writer name them, not
    // the 8 characters the reader keeps of a file's name (Prepare_Job_For_Writing says why).
    Name_Job_Parameters();
    // The head comment with the global chi-square of the last run is written back; a job that
    // was never run has none (the reader's starting value is no chi-square of the job's).
    Run_Controls.Global_Chi2 = head_has_chi2(text) ? Run_Controls.Previous_Chi2 : 0.0f;
}

// The writer lays the weights out with three decimals, while the Patterns dialog takes a weight
// with four (0.1234, 0.0004) or more: each weight that layout would cut is written with every
// digit it holds, so that a weight typed is saved as typed and one of 0.0004 is not saved as 0.
std::string weights_with_digits(std::string text) {
    constexpr std::string_view head = "W_PAT  ";
    std::size_t at = text.starts_with(head) ? 0 : text.find("\n" + std::string(head));
    if (at == std::string::npos) return text;
    if (at != 0) ++at;
    const std::size_t end = std::min(text.find('\n', at), text.size());
    std::string line(head);
    for (int p = 1; p <= Dimensions.Number_of_Patterns; ++p)
        line += quarnel::Layout_Number_Field(engine::Pattern_Block.W_PAT(p), "(f6.3)");
    return text.replace(at, end - at, line);
}

constexpr std::string_view Plot_Header = "Pattern to plot";

// Whether a text holds a plot record: a "Pattern to plot" line and a line after it.
bool holds_plot_record(const std::string& text) {
    const std::size_t at = text.find(Plot_Header);
    if (at == std::string::npos) return false;
    const std::size_t end = text.find('\n', at);
    return end != std::string::npos && text.find_first_not_of(" \t\r\n", end) != std::string::npos;
}

// The writer leaves the plot record out when the job neither plots (Ls2 4 or -4) nor lists
// reflections by it (Rpa 2), yet the reader takes the pattern and range of a file's record
// whatever those are. A job read from a file with one is written with it, at the end where the
// writer puts it (the writer keeps the file's header of the record as a comment of the user's:
// it goes, as the record's own header comes with it), so that a save keeps that line and its
// values wherever the records near it change.
std::string with_plot_record(const std::string& text) {
    const int p = Run_Controls.Plot_Pattern;
    if (!job_texts.plot_record || p < 1 || p > Dimensions.Number_of_Patterns ||
        Run_Controls.Rpa == 2 || std::abs(engine::Pattern_Block.Ls2(p)) == 4)
        return text;
    std::string out;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string_view line(text.data() + at, end - at);
        const std::size_t first = line.find_first_not_of(" \t");
        if (!(first != std::string_view::npos && line[first] == '!' &&
              line.find(Plot_Header) != std::string_view::npos))
            out += line;
        at = end;
    }
    if (!out.empty() && out.back() != '\n') out += '\n';
    out += "!  2Th1/TOF1    2Th2/TOF2  Pattern to plot\n";
    out += engine::zid_out::Field_Text("(2f12.3,i8)", engine::Pattern_Block.Plot_Start(p),
                                       engine::Pattern_Block.Plot_End(p), p);
    return out + '\n';
}

// The writer's text of the job as it stands, through the write sequence.
std::string writer_text() {
    Prepare_Job_For_Writing();
    return with_plot_record(weights_with_digits(engine::Build_ZID_Text()));
}

int first_binary_line(const std::string& path) {
    return First_Binary_Line(file_text(path));
}

// Reads the control file open on unit 1 (or opened by the job code when `path` is blank);
// false with the message to show when the reader refused it or stopped.
bool read_control_file(const std::string& path, std::string& message) {
    if (path.empty()) {
        // A binary file (a data file or a picture chosen by mistake) is said to be one, rather
        // than read as records of garbled numbers.
        const std::string file = Job_Code() + ".zid";
        if (const int line = first_binary_line(file); line > 0) {
            message = "The file " + file + " is not a text file, as a control file is: line " +
                      std::to_string(line) + " holds bytes that no text holds";
            return false;
        }
    }
    // The reader starts from what a program holds at its start: the values the job reset keeps
    // would otherwise pass from the job open before to one whose file leaves them out.
    engine::Reset_Whole_Job();
    quarnel::FindFMT_Error_Code = 0;
    quarnel::FindFMT_Messages.nlines = 0;
    if (path.empty()) {
        engine::Open_Run_File(1, 1, 1);
    } else if (rt::Open_Unit(1, path, {rt::File_Status::Old, rt::File_Action::Read}) != 0) {
        engine::Current_File_Name = path;
        engine::Report_Open_Error(1);
    }
    if (engine::Engine_Error) {
        message = std::string(quarnel::Trimmed(engine::Engine_Error_Text));
        return false;
    }
    engine::Run_File_Names(1).clear();
    try {
        engine::Read_ZID_File();
    } catch (const engine::Run_Stop& stop) {
        // The reader's stops (a symmetry file that is missing, more patterns than the editor
        // holds) end the read, not the editor.
        message = stop.what();
        if (rt::Unit_Is_Open(1)) rt::Close_Unit(1);
        if (message.empty()) message = "The control file could not be read";
        return false;
    }
    if (rt::Unit_Is_Open(1)) rt::Close_Unit(1);
    if (engine::Engine_Error) {
        message = std::string(quarnel::Trimmed(engine::Engine_Error_Text));
        return false;
    }
    if (quarnel::FindFMT_Error_Code != 0) {
        message = reader_messages();
        if (message.empty()) message = "The control file could not be read";
        return false;
    }
    return true;
}

// The job in the editor, kept while another file is read, so that a refused file leaves it
// as it was.
struct Kept_Job {
    bool held = false;
    std::string text;
    std::string code;
    bool saved = false, is_new = false, modified = false;
    Job_File_Stamp_Record stamp;
    Job_Texts texts;
};

Kept_Job keep_job() {
    Kept_Job kept;
    kept.code = Job_Code();
    kept.saved = Job_Saved;
    kept.is_new = Job_Is_New;
    kept.modified = Job_Modified;
    kept.stamp = Job_File_Stamp;
    kept.texts = job_texts;
    if (job_in_editor && Dimensions.Number_of_Patterns > 0) {
        kept.text = writer_text();
        kept.held = true;
    }
    return kept;
}

// Reads `text` as the job, through a copy in the editor's own directory; false (the job then
// as far as the reader came) when the reader refuses it.
bool read_job_text(const std::string& text) {
    const std::string copy = Scratch_Directory() + "/kept.zid";
    std::ofstream(copy, std::ios::binary) << text;
    const std::string code = Job_Code();
    std::string message;
    const bool read = read_control_file(copy, message);
    if (read) after_read(text);
    Job_Code() = code;
    std::error_code ec;
    fs::remove(copy, ec);
    return read;
}

void restore_job(const Kept_Job& kept) {
    Job_Code() = kept.code;
    Job_Saved = kept.saved;
    Job_Is_New = kept.is_new;
    Job_Modified = kept.modified;
    Job_File_Stamp = kept.stamp;
    job_texts = kept.texts;
    if (!kept.held) {
        engine::Reset_Whole_Job();
        if (!job_in_editor) Job_Code().clear();
        return;
    }
    Job_Code() = kept.code;
    read_job_text(kept.text);
}

// After a good read of the job's control file: the file and the writer's text of its job are
// what later saves are told against.
void keep_job_texts(const std::string& path) {
    const std::string text = file_text(path);
    after_read(text);
    job_texts = {text, {}, absolute_path(path), {}, holds_plot_record(text)};
    job_texts.written = writer_text();
}

void show_main_bitmap() {
    winkit::Dlg_Put_Text(Main_Picture, "");
}

}  // namespace

std::string& Job_Code() {
    return engine::Run_File_Names(0);
}

std::string Without_Extension(const std::string& path) {
    return quarnel::frontend::Without_Extension(path);
}

bool Engine_Arrays_Allocated() {
    for (engine::Run_Array_Base* a : engine::Run_Arrays())
        if (a->is_allocated()) return true;
    return false;
}

std::string Scratch_Directory() {
    if (scratch_directory.empty()) {
        std::string templ = (fs::temp_directory_path() / "ondrel_XXXXXX").string();
        if (mkdtemp(templ.data())) scratch_directory = templ;
    }
    return scratch_directory;
}

void Remove_Scratch_Directory() {
    if (scratch_directory.empty()) return;
    std::error_code ec;
    fs::remove_all(scratch_directory, ec);
    scratch_directory.clear();
}

void Set_File_Commands_State(bool enabled) {
    for (int id : {40041, 40008, 40009, 40036, 40022, 40002, 40023, 40025, 40013})
        winkit::Set_Dialog_Menu_Enabled(id, enabled);
}

void Set_Main_Buttons_State(bool enabled) {
    job_in_editor = enabled;
    if (winkit::Dlg_Current() != Main_Dialog) return;
    for (int id : Main_Buttons) winkit::Dlg_Enable(id, enabled);
}

void Update_Status_Line() {
    const std::string code(quarnel::Trimmed(Job_Code()));
    std::string job = code.empty() ? std::string(" ") : code;
    if (Job_Modified && job_in_editor) job = code.empty() ? "(modified)" : code + " (modified)";
    winkit::Set_Dialog_Status_Text(1, job);
    winkit::Set_Dialog_Status_Text(
        2, rt::Format_Text("(a,i2)", "Profiles: ", Dimensions.Number_of_Patterns));
    winkit::Set_Dialog_Status_Text(3, rt::Format_Text("(a,i2)", "Phases: ", Phase_Flags.Nph));
    Update_Status_Clock();
}

void Update_Status_Clock() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    winkit::Set_Dialog_Status_Text(4, rt::Format_Text("(i2,'/',i2,'/',i4)", local.tm_mday,
                                                      local.tm_mon + 1, local.tm_year + 1900));
    winkit::Set_Dialog_Status_Text(
        5, rt::Format_Text("(i2,':',i2,':',i2)", local.tm_hour, local.tm_min, local.tm_sec));
}

void Show_Job_Picture() {
    const std::string code(quarnel::Trimmed(Job_Code()));
    if (code.empty() || winkit::Dlg_Current() != Main_Dialog) return;
    for (const char* extension : {".png", ".bmp"}) {
        if (fs::exists(code + extension)) {
            winkit::Dlg_Load_Picture(Main_Picture, code + extension);
            return;
        }
    }
}

Job_File_Stamp_Record Take_File_Stamp(const std::string& path) {
    Job_File_Stamp_Record stamp;
    if (const auto info = winkit::Query_File_Info(path)) {
        stamp.size = info->size;
        stamp.year = info->year;
        stamp.month = info->month;
        stamp.day = info->day;
        stamp.hour = info->hour;
        stamp.minute = info->minute;
        stamp.second = info->second;
    }
    return stamp;
}

bool Stamp_Is_Later(const Job_File_Stamp_Record& now, const Job_File_Stamp_Record& kept) {
    if (now.size < 1 || kept.size < 1) return false;
    const std::array<int, 6> a{now.year, now.month, now.day, now.hour, now.minute, now.second};
    const std::array<int, 6> b{kept.year, kept.month,  kept.day,
                               kept.hour, kept.minute, kept.second};
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) return a[i] > b[i];
    return now.size != kept.size;
}

void Check_Job_File_Changed() {
    if (quarnel::Trimmed(Job_Code()).empty()) return;
    const Job_File_Stamp_Record now = Take_File_Stamp(Job_Code() + ".zid");
    if (now.size < 1 || Job_File_Stamp.size < 1) return;
    if (!Stamp_Is_Later(now, Job_File_Stamp)) return;
    quarnel::Show_Info_Box("The ZID File was modified by external program\r\nRe-load ZID File?");
    const bool reload = winkit::Last_Box_Result() == winkit::Result_Yes_Or_OK;
    // Each change is asked about once, whatever the answer.
    Job_File_Stamp = now;
    if (reload) Load_Job();
}

bool Load_Job() {
    const Kept_Job kept = keep_job();
    Job_Saved = false;
    Job_Is_New = false;
    Job_File_Stamp = {};
    if (quarnel::Trimmed(Job_Code()).empty()) return false;
    const std::string path = Job_Code() + ".zid";
    if (!fs::exists(path)) {
        quarnel::Report_Error("The required input file wasn't found: " + path);
        Job_Code().clear();
        if (kept.held) restore_job(kept);
        return false;
    }
    const Job_File_Stamp_Record stamp = Take_File_Stamp(path);
    std::string message;
    if (!read_control_file("", message)) {
        // A file the reader refuses leaves the job in the editor as it was.
        quarnel::Report_Error(message);
        restore_job(kept);
        return false;
    }
    Job_File_Stamp = stamp;
    Job_Modified = false;
    keep_job_texts(path);
    Set_Main_Buttons_State(true);
    Set_File_Commands_State(true);
    Update_Editor_Menu();
    Update_Status_Line();
    Show_Job_Picture();
    return true;
}

bool Ask_Before_Dropping_Edits() {
    if (!Job_Modified || !job_in_editor) return true;
    quarnel::Show_Info_Box("The job has changes that were not saved.\r\nSave them first?");
    if (winkit::Last_Box_Result() != winkit::Result_Yes_Or_OK) return true;
    return Save_Job();
}

void Open_Job() {
    if (!Ask_Before_Dropping_Edits()) return;
    winkit::File_Dialog dialog = Zid_Dialog;
    dialog.initial = std::string(quarnel::Trimmed(Editor_Settings.last_directory)) +
                     Editor_Settings.separator + "*.zid";
    const auto chosen = winkit::Open_File_Dialog(dialog);
    if (!chosen) return;
    Editor_Settings.last_directory = up_to_last_separator(*chosen);
    const std::string previous = Job_Code();
    Job_Code() = Without_Extension(*chosen);
    if (!Load_Job() && job_in_editor) Job_Code() = previous;
}

void New_Job() {
    if (!Ask_Before_Dropping_Edits()) return;
    Job_Saved = false;
    Job_Is_New = true;
    Job_Modified = false;
    Forget_Job_File();
    Job_Code().clear();
    if (!Engine_Arrays_Allocated()) {
        engine::Read_Dimension_File();
        engine::Allocate_Refinement_Arrays();
    }
    // Nothing of the job before: the phases and patterns the user adds start from nothing.
    engine::Reset_Whole_Job();
    Forget_Pattern_Files();
    Run_Controls.Job_Title = "COMM";
    Dimensions.Number_of_Patterns = 0;
    Phase_Flags.Nph = 0;
    Run_Controls.Single_Pattern_Form = true;
    Run_Controls.Zid = 1;
    Run_Controls.Aut_Flag = true;
    Set_Main_Buttons_State(true);
    Set_File_Commands_State(true);
    Update_Editor_Menu();
    Update_Status_Line();
    show_main_bitmap();
}

void Close_Job() {
    if (!Ask_Before_Dropping_Edits()) return;
    Job_Saved = false;
    Job_Modified = false;
    Forget_Job_File();
    Job_Code().clear();
    engine::Reset_Whole_Job();
    Forget_Pattern_Files();
    Dimensions.Number_of_Patterns = 0;
    Phase_Flags.Nph = 0;
    Run_Controls.Zid = 1;
    Run_Controls.Aut_Flag = true;
    Set_Main_Buttons_State(false);
    Set_File_Commands_State(false);
    Update_Status_Line();
    show_main_bitmap();
}

namespace {

// The symmetry constraints take the listed vectors and add the opposite ones again.
void decode_job_codes() {
    for (int p = 1; p <= Phase_Flags.Nph; ++p)
        if (Phase_Flags.Nvk_Sign(p) == "Y") Phase_Flags.Nvk(p) /= 2;
    engine::Set_Symmetry_Constraints(false);
    engine::Decode_Codewords();
}

}  // namespace

void Name_Job_Parameters() {
    int highest = Run_Controls.Num_Refined_Params;
    const auto& ili = engine::Parameter_Arrays.ILI;
    if (ili.is_allocated())
        for (int i = 1; i <= std::min(Run_Controls.Nre, ili.extent(1)); ++i)
            highest = std::max(highest, ili(i));
    engine::Get_Param_Name(highest);
}

void Prepare_Job_For_Writing() {
    for (int n = 1; n <= Dimensions.Number_of_Patterns; ++n)
        if (engine::Pattern_Block.Nba_Sign(n) == -1)
            engine::Pattern_Block.Nba(n) = -engine::Pattern_Block.Nba(n);
    decode_job_codes();
    // The writer names each limited parameter by its name in the job. The reader keeps no more
    // than 8 characters of the name a file gives ("Zero_pat" of "Zero_pat1"), while the
    // Restraints and Constraints dialogs name every parameter whole: named whole after each
    // read and here too, the job as read and the job after such a dialog write alike, so that
    // a dialog closed with nothing changed changes no line (the file's own name word stays),
    // and a limit line written anew names its parameter whole.
    Name_Job_Parameters();
}

bool Number_Job_Codes(std::string* message) {
    quarnel::FindFMT_Error_Code = 0;
    quarnel::FindFMT_Messages.nlines = 0;
    decode_job_codes();
    engine::Copy_Atom_Codes();
    if (quarnel::FindFMT_Error_Code == 0) return true;
    if (message) *message = reader_messages();
    quarnel::FindFMT_Error_Code = 0;
    quarnel::FindFMT_Messages.nlines = 0;
    return false;
}

std::string Job_Source() {
    return job_texts.source;
}

void Forget_Job_File(const std::string& source) {
    job_texts = {};
    job_texts.source = source;
}

int First_Binary_Line(std::string_view text) {
    int line = 1;
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if (b == '\n')
            ++line;
        else if ((b < 0x20 && b != '\t' && b != '\v' && b != '\r' && b != '\f' && b != 0x1a) ||
                 b == 0x7f)
            return line;
    }
    return 0;
}

std::string Saved_Job_Text() {
    const std::string now = writer_text();
    if (job_texts.file.empty()) return now;
    std::string merged = Merge_Job_Text(job_texts.file, job_texts.written, now);
    if (merged == job_texts.file || merged == now) return merged;
    // The file's lines kept must read as the job in the editor: the merged text is read back
    // and has to give the writer's records of the job; else the writer's own text is saved.
    // Both are told as a file holds them: the reader settles some values (a lone pattern's
    // weight is 1 whatever is written), so the writer's text of the job now is read back too.
    if (!read_job_text(now)) return now;
    const std::vector<std::string> held = Record_Lines(writer_text());
    // The reader also settles values from others: it shares the weights out by their sum (a
    // file's 3.0 and 1.0 are 0.75 and 0.25), a second muR of 0 is the first. A value changed
    // beside such a partner reads back otherwise than the job holds it: where it does, the
    // job's words are put into the merged text in their turn, its other lines kept.
    for (int pass = 0; pass < 3 && read_job_text(merged); ++pass) {
        const std::string read_back = writer_text();
        if (Record_Lines(read_back) == held) return merged;
        const std::string mended = Merge_Job_Text(merged, read_back, now);
        if (mended == merged) break;
        merged = mended;
    }
    read_job_text(now);
    return now;
}

bool Write_Job_To(const std::string& path, std::string& message) {
    const std::string code = Job_Code();
    Job_Code() = Without_Extension(path);
    if (rt::Unit_Is_Open(1)) rt::Close_Unit(1);
    quarnel::FindFMT_Error_Code = 0;
    quarnel::FindFMT_Messages.nlines = 0;
    const std::string text = Saved_Job_Text();
    const bool written = engine::Write_ZID_Text(text, path);
    if (written) {
        job_texts.plot_record = holds_plot_record(text);
        job_texts = {text, writer_text(), absolute_path(path), {}, job_texts.plot_record};
    } else {
        message = reader_messages();
        if (message.empty()) message = "The control file could not be written: " + path;
        quarnel::FindFMT_Error_Code = 0;
    }
    Job_Code() = code;
    return written;
}

namespace {

winkit::File_Dialog save_dialog() {
    winkit::File_Dialog dialog = Zid_Dialog;
    const std::string last(quarnel::Trimmed(Editor_Settings.last_directory));
    dialog.initial = last.empty() ? std::string() : last + Editor_Settings.separator;
    return dialog;
}

// A name typed without an extension is the control file's.
std::optional<std::string> ask_save_name() {
    return winkit::Choose_Save_Name(save_dialog(), ".zid", job_texts.path);
}

// Writes the job's control file; a file there that the job was not read from or saved to (the
// user's own job beside the structure imported) is replaced only on the user's word, unless it
// is the very file the save dialog just confirmed (`confirmed`).
bool write_job(std::string confirmed = {}) {
    for (;;) {
        const std::string target = Job_Code() + ".zid";
        if (target == confirmed) break;
        const auto chosen =
            winkit::Save_Target(target, job_texts.path, save_dialog(), ".zid",
                                quarnel::frontend::File_Name_Part(job_texts.source));
        if (!chosen) return false;
        if (*chosen == target) break;
        Editor_Settings.last_directory = up_to_last_separator(*chosen);
        Job_Code() = Without_Extension(*chosen);
        confirmed = *chosen;
    }
    std::string message;
    if (!Write_Job_To(Job_Code() + ".zid", message)) {
        quarnel::Report_Error(message);
        return false;
    }
    Job_File_Stamp = Take_File_Stamp(Job_Code() + ".zid");
    Job_Modified = false;
    // The job's files now include its control file, under the name it may just have got.
    Update_Editor_Menu();
    return true;
}

}  // namespace

bool Save_Job() {
    if (quarnel::Trimmed(Job_Code()).empty()) {
        const auto chosen = ask_save_name();
        if (!chosen) return false;
        Job_Code() = Without_Extension(*chosen);
        if (!write_job(*chosen)) return false;
    } else if (!write_job()) {
        return false;
    }
    Job_Saved = true;
    Update_Status_Line();
    return true;
}

void Save_Job_As() {
    const auto chosen = ask_save_name();
    // A cancelled Save As writes nothing.
    if (chosen) {
        Editor_Settings.last_directory = up_to_last_separator(*chosen);
        Job_Code() = Without_Extension(*chosen);
        if (!quarnel::Trimmed(Job_Code()).empty()) write_job(*chosen);
    }
    Update_Status_Line();
}

void Reload_Job() {
    Job_Saved = false;
    if (quarnel::Trimmed(Job_Code()).empty()) return;
    const std::string code = Job_Code();
    const Kept_Job kept = keep_job();
    Job_Code() = code;
    std::string message;
    if (!read_control_file("", message)) {
        // A file that cannot be read leaves the job in the editor as it was.
        quarnel::Report_Error(message);
        restore_job(kept);
        return;
    }
    Job_Modified = false;
    keep_job_texts(code + ".zid");
    Set_File_Commands_State(true);
    Update_Editor_Menu();
    Update_Status_Line();
}

}  // namespace ondrel
