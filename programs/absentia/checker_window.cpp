// The window of absentia.
#include "checker_window.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "checker_job.h"
#include "crystal/atom_records.h"
#include "crystal/cell_core.h"
#include "formats/formats_core.h"
#include "formats/formats_kinds.h"
#include "formats/formats_loader.h"
#include "frontend/console_io.h"
#include "frontend/file_names.h"
#include "frontend/keyword_values.h"
#include "frontend/program_options.h"
#include "frontend/text_bytes.h"
#include "messages/messages.h"
#include "messages/messages_window.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_system.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"
#include "numerics/strings_numbers.h"
#include "symmetry/symmetry_construct.h"
#include "symmetry/symmetry_record.h"
#include "tables/setting_equivalence.h"
#include "tables/spacegroup_tables.h"
#include "winkit/winkit.h"
#include "winkit/winkit_resource_dialog.h"
#include "winkit/winkit_services.h"

namespace absentia {

using quarnel::frontend::File_Extension;
using quarnel::frontend::Job_File;
using quarnel::frontend::Without_Extension;

namespace rt = quarnel::runtime;
namespace fs = std::filesystem;
namespace wk = winkit;
using quarnel::Trimmed;

namespace {

// The order is that of Crystal_System_Letters, entry 1 for M to entry 6 for C, and the dialog
// converts by position alone. The seventh, blank entry lets the user choose no system; it is
// stored as a blank letter, which the run refuses.
const std::vector<std::string> System_Entries = {
    "Monoclinic", "Orthorhombic", "Tetragonal", "Trigonal/Rombohedral", "Hexagonal", "Cubic", " "};
// The position carries the meaning: entries 1 to 3 stand for Format 0 to 2, and entry 4 for powder
// data. A new entry placed before the last would shift the tests against 4 in this file.
const std::vector<std::string> Layout_Entries = {
    "Single Crystal (Shelx Format)", "Single Crystal (Free Format)", "Single Crystal (CIF format)",
    "Integrated Intensities (Powder data)"};

// Lays the form out on a grid of rows and columns. The labels share the identifier 0, since
// nothing reads or changes them later; the fields carry the identifiers by which the other
// functions here address them.
std::vector<wk::Dialog_Control> Form_Controls() {
    using K = wk::Dialog_Control_Kind;
    std::vector<wk::Dialog_Control> c;
    // The pointer returned looks into the vector and holds only until the next call, which may
    // move the elements. Each use below therefore sets its extra member at once, before another
    // control is added.
    auto add = [&](int id, K kind, const char* text, int row, int column, int span = 1) {
        c.push_back(wk::Make_Control(id, kind, text, row, column, 1, span));
        return &c.back();
    };
    // Each group frames its fields below its caption; Run, Exit and Help stand beside them.
    add(General_Group, K::Group, "General Information", 0, 0, 3)->row_span = 6;
    add(0, K::Label, "CodeFile:", 1, 0);
    add(Code_Field, K::Edit, "", 1, 1);
    add(0, K::Label, "Title:", 2, 0);
    add(Title_Field, K::Edit, "", 2, 1, 2);
    add(0, K::Label, "Cell Parameters:", 3, 0);
    add(Cell_Field, K::Edit, "", 3, 1, 2);
    add(0, K::Label, "Lambda:", 4, 0);
    add(Wavelength_Field, K::Edit, "0.0000", 4, 1);
    add(0, K::Label, "Crystallographic System:", 5, 0);
    add(System_List, K::Combo, "", 5, 1)->items = System_Entries;
    add(Centred_Check, K::Check, "Check centred lattices", 5, 2);
    add(Run_Button, K::Button, "Run", 1, 3);
    add(Exit_Button, K::Button, "Exit", 2, 3);
    add(Help_Button, K::Button, "Help", 3, 3);
    // The three groups tile the rows without overlap: 0 to 5, 6 to 8 and 9 to 13. A field added to
    // one of them needs a larger row_span there and a shift of the rows that follow.
    add(Reflection_Group, K::Group, "Reflection File", 6, 0, 3)->row_span = 3;
    add(0, K::Label, "File:", 7, 0);
    add(Reflection_File_Field, K::Edit, "", 7, 1);
    add(Browse_Button, K::Button, "Browse...", 7, 2);
    add(0, K::Label, "Format:", 8, 0);
    wk::Dialog_Control* layout = add(Layout_List, K::Combo, "", 8, 1);
    layout->items = Layout_Entries;
    add(Setting_Group, K::Group, "Setting Parameters", 9, 0, 3)->row_span = 5;
    add(0, K::Label, "Intensity observed Def. (% Max. Intensity):", 10, 0);
    add(Threshold_Field, K::Edit, "0.00", 10, 1);
    add(0, K::Label, "Intensities > n * Sigma (Intensities) :", 11, 0);
    add(N_Sigma_Field, K::Edit, "3.00", 11, 1);
    add(0, K::Label, "Max. Scattering Variable:", 12, 0);
    add(Max_Angle_Field, K::Edit, "0.0000", 12, 1);
    add(0, K::Label, "Min. FWHM distance between 2 adjacent reflections:", 13, 0);
    add(FWHM_Factor_Field, K::Edit, "0.0000", 13, 1);
    return c;
}

// A real of the dialog, read by the kit (which refuses a damaged word in a box naming the
// field); a field that takes no value below zero refuses one too. Nothing when the field is
// empty or refused.
std::optional<float> Field_Real(int id, bool at_least_zero = false) {
    float v = 0.0f;
    wk::Dlg_Get_Real(id, v);
    // The kit has already shown its message by now, so the caller only needs to know that there is
    // no value. The error state must be read straight after the field it belongs to.
    if (wk::Dlg_Last_Error() != 0) return std::nullopt;
    if (at_least_zero && v < 0.0f) {
        quarnel::Report_Error("The number " +
                              std::string(quarnel::Trimmed_Both(wk::Dlg_Get_Text(id))) +
                              " in the field " + wk::Dlg_Field_Name(id) +
                              " is below 0: the field takes 0 to 3.4028E+38");
        return std::nullopt;
    }
    return v;
}

// Cuts at the last slash or platform separator, whichever comes later; a name without either comes
// back whole, which Choose_Reflection_File uses to tell that there is no folder to enter.
std::string after_separator(const std::string& name) {
    const std::size_t p = name.find_last_of(std::string("/") + Checker_Settings.Separator);
    return p == std::string::npos ? name : name.substr(p + 1);
}

// The sigma limit serves single-crystal data, the maximum angle and the FWHM factor serve powder
// data. The enabled fields must be the ones that Get_Checker_Dialog reads for the same layout.
void Set_Field_States(bool powder) {
    wk::Dlg_Enable(N_Sigma_Field, !powder);
    wk::Dlg_Enable(Max_Angle_Field, powder);
    wk::Dlg_Enable(FWHM_Factor_Field, powder);
}

// A value shown whole in its field's format, without the format's leading blanks.
void Put_Whole(int field, const char* format, float value) {
    wk::Dlg_Put_Text(field,
                     std::string(quarnel::Trimmed_Both(rt::Format_Text_Whole(format, value))));
}

// Shows the job's layout with its own settings. For data that are not powder it chooses entry 1,
// the SHELX format, whatever Format holds: Choose_Reflection_File sets Format to 0 before the
// call, and Put_Checker_Dialog calls it only for powder data.
void Show_Layout() {
    const Checker_Job_Record& j = Checker_Job;
    if (j.Powder) {
        wk::Dlg_Put_Combo(Layout_List, 4);
        Set_Field_States(true);
        Put_Whole(Max_Angle_Field, "(f8.4)", j.Max_Angle);
        Put_Whole(FWHM_Factor_Field, "(f8.4)", j.FWHM_Factor);
    } else {
        wk::Dlg_Put_Combo(Layout_List, 1);
        Set_Field_States(false);
        Put_Whole(N_Sigma_Field, "(f4.2)", j.N_Sigma);
    }
    Put_Whole(Threshold_Field, "(f8.2)", j.Threshold);
}

// The crystal-system entry of a group's crystal system; 0 when it names none.
int System_Entry_Of(std::string_view crystal_system) {
    // Only the first three letters are compared, and their case counts: "Tetragonal" gives "Tet"
    // and entry 3. A name that begins with "Tri" gives 0, which leaves the caller to look
    // elsewhere or to keep the entry shown.
    const std::string head(crystal_system.substr(0, 3));
    const char* heads[] = {"Mon", "Ort", "Tet", "Rho", "Hex", "Cub"};
    for (int e = 0; e < 6; ++e)
        if (head == heads[e]) return e + 1;
    return 0;
}

}  // namespace

// Has to run before the command line is looked at: that step cuts the path at the separator set
// here and writes the code into the job, which the defaults would otherwise overwrite.
void Init_Checker_Settings() {
    Set_Checker_Defaults();
    Checker_Settings = Checker_Program_Settings{};
    Checker_Settings.OS_Tag = rt::Operating_System == "WIND" ? "WIND" : "UNIX";
    Checker_Settings.Separator = rt::Path_Separator;
    const char* install = std::getenv("MARLINDE");
    // The folder whole: one cut at a fixed width looks for the help in another.
    Checker_Settings.Install_Directory = install ? std::string(Trimmed(install)) : "";
    quarnel::Load_SpaceGroup_Table();
}

void Take_Command_Line_File(const std::vector<std::string>& args) {
    if (args.empty()) return;
    std::string name = args[0];
    const std::size_t sep = name.find_last_of(std::string("/") + Checker_Settings.Separator);
    if (sep != std::string::npos) {
        // The error code keeps a folder that cannot be entered from throwing. The slash stays with
        // the folder, so that a file in the root gives "/" and not an empty path. For
        // "/data/run1.qkf" the folder is "/data/", the name "run1.qkf" and the code "run1".
        std::error_code ec;
        fs::current_path(name.substr(0, sep + 1), ec);
        name = name.substr(sep + 1);
    }
    // The keyword file by its full name or its stem; the code is the stem of the file name.
    name = Job_File(name, {".qkf"});
    Checker_Job.Code = Without_Extension(name);
    Checker_Settings.Keyword_File = name;
}

// Copies the job into the form, the reverse of Get_Checker_Dialog. It runs after the keyword file
// has been read, so the form shows either that file's settings or the defaults.
void Put_Checker_Dialog() {
    const Checker_Job_Record& j = Checker_Job;
    wk::Dlg_Put_Text(Code_Field, Trimmed(j.Code));
    wk::Dlg_Put_Text(Title_Field, Trimmed(j.Title));
    // One length above 0.1 is enough to show the cell; with all three at or below it the cell
    // counts as not given, and the field stays empty instead of showing six zeros.
    if (j.Cell(1) > 0.1f || j.Cell(2) > 0.1f || j.Cell(3) > 0.1f)
        wk::Dlg_Put_Text(Cell_Field, rt::Format_Text_Whole("(3f8.4,3f8.3)", j.Cell, j.Angles));
    else
        wk::Dlg_Put_Text(Cell_Field, "");
    if (j.Wavelength > 0.05f)
        wk::Dlg_Put_Text(
            Wavelength_Field,
            std::string(quarnel::Trimmed_Both(rt::Format_Text_Whole("(f12.4)", j.Wavelength))));
    // A blank system is not among the letters and leaves the list as it is.
    const std::size_t letter = Crystal_System_Letters.find(j.Crystal_System);
    if (letter != std::string_view::npos) wk::Dlg_Put_Combo(System_List, int(letter) + 1);
    // Both cases count as ticked, since the default of the job is a small y.
    wk::Dlg_Put_Check(Centred_Check, j.Check_Centred == 'Y' || j.Check_Centred == 'y');
    wk::Dlg_Put_Text(Reflection_File_Field, Trimmed(j.Reflection_File));
    if (j.Powder) {
        Show_Layout();
    } else {
        // The clamp keeps a Format outside 0 to 2 from choosing an entry that does not exist, or
        // the powder entry: a Format of 3 would otherwise give entry 4.
        wk::Dlg_Put_Combo(Layout_List, std::clamp(j.Format, 0, 2) + 1);
        Set_Field_States(false);
        wk::Dlg_Put_Text(
            N_Sigma_Field,
            std::string(quarnel::Trimmed_Both(rt::Format_Text_Whole("(f4.2)", j.N_Sigma))));
    }
    wk::Dlg_Put_Text(
        Threshold_Field,
        std::string(quarnel::Trimmed_Both(rt::Format_Text_Whole("(f8.2)", j.Threshold))));
}

// Reads the whole form into local values first and changes the job only when all of them are
// usable, so a refused form leaves the job as it was before.
bool Get_Checker_Dialog() {
    Checker_Job_Record& j = Checker_Job;
    // The code and the file's name whole: a cut at a fixed width wrote the report under
    // another name, or read another file.
    const std::string code(quarnel::Trimmed_Both(wk::Dlg_Get_Text(Code_Field)));
    const std::string title = quarnel::Fixed_Text(wk::Dlg_Get_Text(Title_Field), 80);
    // The six numbers of the cell, read whole from all the field holds: a cut at the 80
    // characters it was once read to would take a number standing across it for another.
    std::array<float, 6> cell{};
    // Fills the six numbers and gives back the text of the refusal; an empty text means that the
    // cell was read.
    const std::string refusal = wk::Field_Numbers_Refusal(wk::Dlg_Get_Text(Cell_Field),
                                                          wk::Dlg_Field_Name(Cell_Field), cell);
    if (!refusal.empty()) {
        quarnel::Report_Error("Bad Cell Parameters!\n" + refusal);
        return false;
    }
    const std::optional<float> lambda = Field_Real(Wavelength_Field);
    const std::string file(quarnel::Trimmed_Both(wk::Dlg_Get_Text(Reflection_File_Field)));
    const std::optional<float> threshold = Field_Real(Threshold_Field, true);
    // The fields of the layout chosen; the others are greyed and not read.
    const int layout = wk::Dlg_Get_Combo(Layout_List);
    std::optional<float> n_sigma, angle, fwhm;
    if (layout == 4) {
        angle = Field_Real(Max_Angle_Field);
        fwhm = Field_Real(FWHM_Factor_Field);
    } else {
        n_sigma = Field_Real(N_Sigma_Field, true);
    }
    // The tests ask whether a value was read, not whether it differs from zero: a wavelength of 0
    // passes here, and Select_Space_Groups refuses it when the data are powder.
    const bool fields_read = lambda && threshold && (layout == 4 ? angle && fwhm : bool(n_sigma));
    if (!fields_read || file.empty()) {
        quarnel::Report_Warning("Please, Check your Input Information. Try again!");
        return false;
    }
    j.Code = code;
    j.Title = title;
    j.Cell = quarnel::Vec3{cell[0], cell[1], cell[2]};
    j.Angles = quarnel::Vec3{cell[3], cell[4], cell[5]};
    j.Wavelength = *lambda;
    j.Check_Centred = wk::Dlg_Get_Check(Centred_Check) ? 'Y' : 'N';
    const int entry = wk::Dlg_Get_Combo(System_List);
    // Entry 1 gives M and entry 6 gives C; no choice and the blank seventh entry both give a
    // blank.
    j.Crystal_System =
        entry >= 1 && entry <= 6 ? Crystal_System_Letters[std::size_t(entry - 1)] : ' ';
    // The name as typed, or the whole path Browse chose.
    j.Reflection_File = file;
    j.Threshold = *threshold;
    // Only the settings of the chosen layout are stored; those of the other keep their last values
    // in the job and come back when the user returns to that layout.
    if (layout == 4) {
        j.Powder = true;
        j.Max_Angle = *angle;
        j.FWHM_Factor = *fwhm;
    } else {
        j.Powder = false;
        // No entry chosen counts as the first: 0 and 1 both give Format 0, while 3 gives Format 2.
        j.Format = std::max(layout, 1) - 1;
        j.N_Sigma = *n_sigma;
    }
    return true;
}

// Takes a file in two stages. All the checks that can refuse it come first and touch neither the
// form nor the job; after them the name, the layout, the cell, the wavelength and the system are
// filled in as far as the file gives them. A CIF file and a file with a header line go separate
// ways from there.
void Choose_Reflection_File() {
    Checker_Job_Record& j = Checker_Job;
    wk::File_Dialog d;
    d.title = "Load Reflections File";
    d.filter = "Reflections File|*.hkl;*.cif|";
    const std::optional<std::string> chosen = wk::Open_File_Dialog(d);
    if (!chosen || Trimmed(*chosen).empty()) return;
    // The path and the code whole: one cut at a fixed width named another file.
    const std::string whole(Trimmed(*chosen));
    // A file that cannot be read, or holds no text, is refused before the dialog takes it.
    std::vector<std::string> lines;
    if (!Read_Text_Lines(whole, lines)) {
        quarnel::Report_Error("Error opening the file: " + whole);
        return;
    }
    if (lines.empty()) {
        quarnel::Report_Error("The file " + whole + " is empty: it holds no reflection");
        return;
    }
    // The whole file is searched for binary bytes here, whereas the loop after it looks only at
    // the first two lines, the ones whose header is used below. The rest of the separators are
    // dealt with when the run reads the file.
    for (std::size_t n = 0; n < lines.size(); ++n)
        if (const auto byte = quarnel::frontend::First_Binary_Byte(lines[n])) {
            quarnel::Report_Error(quarnel::frontend::Binary_File_Text(
                whole, {static_cast<int>(n) + 1, byte->column, byte->code}));
            return;
        }
    // A line of the header read here that holds a carriage return within it is refused with its
    // place, the form left as it was.
    for (std::size_t n = 0; n < std::min<std::size_t>(lines.size(), 2); ++n) {
        std::string line = lines[n];
        if (const std::string fault =
                quarnel::frontend::Blank_Separators(line, whole, static_cast<int>(n) + 1);
            !fault.empty()) {
            quarnel::Report_Error(fault.substr(4));
            return;
        }
    }
    wk::Dlg_Put_Text(Reflection_File_Field, whole);
    // The program moves into the folder of the file, so that the bare name is enough for the calls
    // below and the report is written beside the data. The form keeps the whole path, and the next
    // run takes the name from there.
    const std::string name = after_separator(whole);
    if (name != whole) {
        std::error_code ec;
        fs::current_path(whole.substr(0, whole.size() - name.size()), ec);
    }
    j.Reflection_File = name;
    const quarnel::Structure_File_Kind* kind = quarnel::Structure_Kind_Of_File(name);
    j.CIF_Selected = kind && kind->Kind == quarnel::Structure_Kind::CIF;
    // A code that the user has typed is kept; only an empty one is replaced by the stem of the
    // file, so "quartz.hkl" gives "quartz".
    j.Code = std::string(quarnel::Trimmed_Both(wk::Dlg_Get_Text(Code_Field)));
    if (j.Code.empty()) {
        j.Code = std::string(Trimmed(Without_Extension(name)));
        wk::Dlg_Put_Text(Code_Field, j.Code);
    }
    // A CIF file is always single-crystal data here. This branch ends with its own return, because
    // the header labels searched for further down belong to the other files.
    if (j.CIF_Selected) {
        j.Powder = false;
        j.Format = 2;
        wk::Dlg_Put_Combo(Layout_List, 3);
        Set_Field_States(false);
        quarnel::Cell_Type cell;
        quarnel::SpaceGroup_Record group;
        quarnel::Atom_List_Record atoms;
        quarnel::Load_Crystal_Structure(name, cell, group, atoms, "cif");
        // A structure that cannot be loaded is reported but does not end the work: the system and
        // the wavelength are still looked for in the lines of the file.
        if (quarnel::Format_Error) {
            quarnel::Report_Error(quarnel::Format_Error_Text);
        } else {
            if (quarnel::Format_Warning) quarnel::Report_Warning(quarnel::Format_Warning_Text);
            wk::Dlg_Put_Text(Cell_Field, rt::Format_Text_Whole("(3(2x,f15.5),3(2x,f8.4))",
                                                               cell.Lengths, cell.Angles));
        }
        int entry = System_Entry_Of(group.Crystal_System);
        // The group of the structure goes first; the cell setting written in the file is asked
        // only when that group gives no entry. The comparison is made in lower case, so
        // "Monoclinic" and "monoclinic" are the same, and several names lead to the trigonal
        // entry. An unknown name leaves the list unchanged.
        if (entry == 0) {
            std::string setting;
            Get_CIF_Value(lines, "symmetry", setting);
            const std::string s = quarnel::Lower_Case(setting);
            if (s == "monoclinic")
                entry = 1;
            else if (s == "orthorhombic")
                entry = 2;
            else if (s == "tetragonal")
                entry = 3;
            else if (s == "rhomboedric" || s == "trigonalh" || s == "trigonal" ||
                     s == "rhombohedral")
                entry = 4;
            else if (s == "hexagonal")
                entry = 5;
            else if (s == "cubic")
                entry = 6;
        }
        if (entry > 0) wk::Dlg_Put_Combo(System_List, entry);
        std::string wave;
        int wave_line = 0;
        Get_CIF_Value(lines, "wave", wave, &wave_line);
        // The item's value read whole, as the CIF readers read a number (with its uncertainty):
        // a list read takes 1,5406 for 1.
        if (!Trimmed(wave).empty()) {
            // With the uncertainty allowed, a value such as 1.5406(2) is read as 1.5406.
            const quarnel::Number_Reading r =
                quarnel::Read_Number(wave, quarnel::Number_Grammar{.Uncertainty = true});
            if (r.Verdict == quarnel::Number_Verdict::Number)
                j.Wavelength = static_cast<float>(r.Value);
            else
                quarnel::Report_Error(quarnel::Number_Word_Refusal_Text(
                    Trimmed(wave), r.Verdict,
                    "the wavelength item of " + whole + ", line " + std::to_string(wave_line),
                    Trimmed(lines[static_cast<std::size_t>(wave_line - 1)])));
        }
        // The field shows the wavelength of the job, so when the file gives none, or one that
        // cannot be read, the earlier value stays in view.
        wk::Dlg_Put_Text(
            Wavelength_Field,
            std::string(quarnel::Trimmed_Both(rt::Format_Text_Whole("(f12.5)", j.Wavelength))));
        return;
    }
    // The header's tabs stand for blanks: the cell and the symbol are shown as read.
    for (std::size_t n = 0; n < std::min<std::size_t>(lines.size(), 2); ++n)
        quarnel::frontend::Blank_Tabs(lines[n]);
    // Only the first 150 characters of the first line count as header; a label beyond them is not
    // seen.
    std::string first = lines.empty() ? std::string() : lines[0].substr(0, 150);
    // The word "Pattern", with its capital, marks powder data; any other first line makes the file
    // SHELX format. Both members must be set before Show_Layout, which reads the job to choose the
    // entry and the fields to enable.
    j.Powder = first.find("Pattern") != std::string::npos;
    if (!j.Powder) j.Format = 0;
    Show_Layout();
    const std::size_t lam = first.find("Lambda:");
    if (lam != std::string::npos) {
        // Skips the seven characters of the label. What stood before it is dropped for good, so
        // the search for "CELL:" below sees only the text after the wavelength label when there is
        // one.
        first = first.substr(lam + 7);
        // The word after the label read whole: a list read takes 1,5406 for 1.
        std::string word(quarnel::Trimmed_Both(first));
        // With "1.5406 CELL: 5.1 5.1 5.4" after the label, the word is "1.5406". Without a blank
        // the find gives npos and the word is the whole rest.
        word = word.substr(0, word.find(' '));
        const quarnel::Number_Reading r = quarnel::Read_Number(word);
        if (r.Verdict == quarnel::Number_Verdict::Number) {
            j.Wavelength = static_cast<float>(r.Value);
            wk::Dlg_Put_Text(
                Wavelength_Field,
                std::string(quarnel::Trimmed_Both(rt::Format_Text_Whole("(f12.4)", j.Wavelength))));
        } else {
            quarnel::Report_Error(quarnel::Number_Word_Refusal_Text(
                word, r.Verdict, "the wavelength after Lambda: of " + whole + ", line 1",
                Trimmed(lines[0])));
        }
    }
    const std::size_t cell = first.find("CELL:");
    if (cell != std::string::npos)
        wk::Dlg_Put_Text(Cell_Field, std::string(quarnel::Trimmed_Both(first.substr(cell + 5))));
    // The second line is expected to hold the label, the symbol and an arrow, as in "SPGr: P n m a
    // <- text". Without the arrow the end of the symbol is unknown and the line is ignored.
    if (lines.size() >= 2) {
        const std::size_t spgr = lines[1].find("SPGr:");
        if (spgr != std::string::npos) {
            const std::string rest(quarnel::Trimmed_Both(lines[1].substr(spgr + 5)));
            const std::size_t arrow = rest.find("<-");
            if (arrow != std::string::npos) {
                const std::string symbol =
                    quarnel::Fixed_Text(quarnel::Trimmed_Both(rest.substr(0, arrow)), 40);
                if (!symbol.empty()) {
                    quarnel::Load_SpaceGroup_Table();
                    quarnel::SpaceGroup_Record group;
                    // The group is built only to learn its crystal system. A symbol that leads to
                    // none of the six entries does not change the list.
                    quarnel::Set_SpaceGroup(symbol, group);
                    const int entry = System_Entry_Of(group.Crystal_System);
                    if (entry > 0) wk::Dlg_Put_Combo(System_List, entry);
                }
            }
        }
    }
}

// The outcome of the selection needs no handling: it has shown its own message or its list by
// then, and the dialog stays open for another run.
void Run_Checker() {
    if (Get_Checker_Dialog()) Select_Space_Groups();
}

// The path is put together from the install folder, with a folder and a file type for each of the
// two systems. Without an install folder the name stays empty, and the presence test gets it
// together with the name of the program.
void Show_Checker_Help() {
    const Checker_Program_Settings& p = Checker_Settings;
    std::string file;
    if (!Trimmed(p.Install_Directory).empty()) {
        const std::string sep(1, p.Separator);
        const std::string base = std::string(Trimmed(p.Install_Directory)) + sep;
        file = p.OS_Tag == "WIND" ? base + "Help" + sep + "absentia.chm"
                                  : base + "Html" + sep + "absentia.html";
    }
    if (wk::Help_File_Present(file, "absentia")) wk::Open_Help_File(file);
}

// Serves both the Exit button and the closing of the window. The closing words go to the Info
// window only if it is open. Leaving the event loop lets Main_Space_Group_Check go on to its final
// clean-up.
void Exit_Checker() {
    if (quarnel::Info_Window_Open) {
        quarnel::Append_Info_Text("   ");
        quarnel::Append_Info_Text(" Program finished OK!");
        quarnel::Append_Info_Text("   ");
    }
    wk::Close_Dialog_Window();
    wk::Quit_Event_Loop();
}

// The order matters: settings, command line, window, keyword file, and last the form. The fields
// must exist before Put_Checker_Dialog can fill them, and the keyword file is looked for in the
// folder that the command line led to.
void Start_Checker_Window(const std::vector<std::string>& args) {
    Init_Checker_Settings();
    Take_Command_Line_File(args);
    wk::Dialog_Window_Handlers handlers;
    handlers.button = [](int id) {
        if (id == Browse_Button)
            Choose_Reflection_File();
        else if (id == Run_Button)
            Run_Checker();
        else if (id == Exit_Button)
            Exit_Checker();
        else if (id == Help_Button)
            Show_Checker_Help();
    };
    // Keeps the job and the enabled fields in step with the layout list. Entry 4 sets Powder and
    // leaves Format alone, so the last single-crystal format is not lost.
    handlers.changed = [](int id) {
        if (id != Layout_List) return;
        const int entry = wk::Dlg_Get_Combo(Layout_List);
        Checker_Job.Powder = entry == 4;
        if (entry >= 1 && entry <= 3) Checker_Job.Format = entry - 1;
        Set_Field_States(Checker_Job.Powder);
    };
    handlers.close_request = Exit_Checker;
    wk::Open_Dialog_Window("absentia Program", {0, "absentia Program", Form_Controls()}, {}, {}, {},
                           handlers);
    wk::Dlg_Put_Check(Centred_Check, true);
    // A keyword file that cannot be used is reported; the dialog opens with the settings as
    // they were, so that the user can correct them.
    if (!Checker_Settings.Keyword_File.empty()) {
        if (rt::File_Exists(Checker_Settings.Keyword_File))
            Read_Checker_Keywords(Checker_Settings.Keyword_File);
        else
            quarnel::Report_Error("Error opening the file: " + Checker_Settings.Keyword_File);
    }
    Put_Checker_Dialog();
}

// The program's own name is left out of the arguments, so the keyword file, if given, is the first
// of them. The table and the Info window are released only after the event loop has ended, when no
// handler can use them any more, and the window kit is shut down last.
int Main_Space_Group_Check(int argc, char** argv) {
    wk::Initialise(argc, argv);
    Start_Checker_Window(std::vector<std::string>(argv + 1, argv + argc));
    const int status = wk::Run_Event_Loop();
    quarnel::Free_Setting_Equiv_Table();
    quarnel::Close_Info_Window();
    wk::Shut_Down();
    return status;
}

}  // namespace absentia
