/*
 * Writes the selected peaks and the background points to text files, either as a plain list or as
 * the input of an indexing or propagation-vector program. Control enters at Peak_File_Command,
 * which turns a menu command into a format name. The writer then asks for parameters where the
 * format has them, asks for the file name, builds the lines in memory and writes them in one pass.
 * The data are read, and left unchanged, from the shared state behind Store(), Fitting() and
 * Search_Settings(), with peaks, points and profiles counted from 1. A cancelled step comes back
 * as the message "Cancelled", for which no error box is shown.
 */
#include "fitting/tvsk_peak_files.h"

#include <cctype>
#include <cmath>
#include <ctime>
#include <fstream>
#include <optional>

#include "base/tvsk_numbers.h"
#include "base/tvsk_shell.h"
#include "fitting/tvsk_peak_search.h"
#include "frontend/console_io.h"
#include "frontend/file_names.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_numbers.h"
#include "profiles/tvsk_fitting.h"
#include "profiles/tvsk_io_files.h"
#include "profiles/tvsk_store.h"
#include "profiles/tvsk_xspace.h"
#include "runs/tvsk_runs.h"
#include "winkit/winkit.h"
#include "winkit/winkit_resource_dialog.h"
#include "winkit/winkit_services.h"

namespace tervisk {

namespace rt = quarnel::runtime;

namespace {

using K = winkit::Dialog_Control_Kind;
using winkit::Make_Control;

// Each part is trimmed before the join, since blanks kept after the directory would end up in the
// middle of the path.
std::string Data_File_Path() {
    const Profile_Extras& e = Store().Extras[1];
    return std::string(quarnel::Trimmed_Both(e.filepath)) + Opening().Path_Separator +
           std::string(quarnel::Trimmed_Both(e.filename));
}

// The name from a save dialog, the overwrite question answered; nothing when cancelled.
std::optional<std::string> Ask_File(const std::string& initial, const std::string& filter,
                                    const std::string& title) {
    winkit::File_Dialog d;
    d.initial = initial;
    d.filter = filter;
    d.title = title;
    // The question is the program's, below: the dialog's own would ask a second time.
    const auto name = winkit::Save_File_Dialog(d, false);
    // A name of blanks alone counts as cancelled, so a caller that gets a value can rely on it
    // holding a visible character.
    if (!name || quarnel::Trimmed_Both(*name).empty()) return std::nullopt;
    if (rt::File_Exists(*name)) {
        winkit::WMessageBox(winkit::Buttons_Yes_No, winkit::Icon_Question, 1,
                            std::string("The file exist,") + CR + "Do you want overwrite it?",
                            "Over Write this file?");
        // The answer is that of the last box shown, so no other box may come between the question
        // and this test. Anything but Yes gives up the whole save; the name is not asked for
        // again.
        if (winkit::Last_Box_Result() != winkit::Result_Yes_Or_OK) return std::nullopt;
    }
    return std::string(quarnel::Trimmed_Both(*name));
}

// tm_mon counts from 0 and tm_year from 1900, hence the two corrections: March is held as 2 and
// written as 3. The text ends in a blank, which the callers trim off.
std::string Date_Stamp() {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    return rt::Format_Text("(i2,a,i2,a,i4,a,3(i2,a))", t.tm_mday, "/", t.tm_mon + 1, "/",
                           t.tm_year + 1900, " at ", t.tm_hour, ":", t.tm_min, ":", t.tm_sec, " ");
}

// The call is qualified in full because the bare name would find this function again and recurse
// without end.
std::string With_Extension(const std::string& name, const std::string& ext) {
    return quarnel::frontend::With_Extension(std::string(quarnel::Trimmed_Both(name)), ext);
}

// Two wavelengths and their ratio, as the "! WAVE:" line of the GanterixFormat file shows them; l1
// is also the preset of that dialog's wavelength field.
struct Wave {
    float l1, l2, ratio;
};
// Peak types 2, 3 and 4 have a fixed pair of wavelengths with ratio 0.5. Any other type takes the
// first wavelength of profile 1 for both, with ratio 1. Without a loaded profile that value is 0,
// and Profiles[1] is not touched.
Wave Preset_Wave() {
    const float own = Store().nperfiles >= 1 ? Store().Profiles[1].wavelengths(1) : 0.0f;
    switch (Search_Settings().peak_type) {
        case 2: return {1.540599f, 1.54439f, 0.5f};
        case 3: return {0.70926f, 0.71354f, 0.5f};
        case 4: return {1.78892f, 1.79285f, 0.5f};
        default: return {own, own, 1.0f};
    }
}

// The index i starts at 1 and is used as it stands, without a check: callers keep it between 1 and
// N_Selected_Peaks.
std::string Peak_Line(int i) {
    const Selected_Peak& p = Fitting().Selected_Peaks[static_cast<std::size_t>(i)];
    // The programs that read the list take its words: a value too wide for its fifteen columns
    // is written whole, one that fills them apart from the one before.
    return rt::Format_Text_Whole("(3f15.5)", p.Peak_Position, p.Peak_Intensity, p.Peak_Background);
}

// Fields of a parameter dialog. A text is written as typed; a real or an integer is read whole
// (a real put by its format gives back the value put while the field still shows it); a list
// of numbers is written as typed once each of its `count` numbers reads whole.
enum class Field_Kind { Text, Real, Integer, Numbers };
// A text or a list lives in `value`, a real or an integer in `number`; the other member stays at
// its default. The dialogs build fields from brace lists by position, so moving a member here
// changes what those lists mean.
struct Field {
    int id;
    const char* label;
    std::string value;  // a text or a list: the preset, then what was typed
    Field_Kind kind = Field_Kind::Text;
    // A double holds both a float and an int without loss, so one member serves both kinds.
    double number = 0.0;           // a real or an integer: the preset, then what was read
    const char* format = nullptr;  // a real's: how the preset is shown
    int count = 0;                 // a list's numbers
    bool integers = false;         // a list of integers
};
// The format is kept as a pointer, not copied, so its text must outlive the dialog; the callers
// pass literals.
Field Real_Field(int id, const char* label, double preset, const char* format) {
    return {id, label, {}, Field_Kind::Real, preset, format};
}
Field Integer_Field(int id, const char* label, int preset) {
    return {id, label, {}, Field_Kind::Integer, static_cast<double>(preset)};
}
// `count` is how many numbers the list must hold for OK to take it: 6 for a cell, 3 for the
// divisions.
Field List_Field(int id, const char* label, std::string preset, int count, bool integers = false) {
    return {id, label, std::move(preset), Field_Kind::Numbers, 0.0, nullptr, count, integers};
}

// What the user knows a field by, as the kit's refusals name it.
std::string Field_Name(const char* label) {
    // Colons and blanks are taken off the end in any mixture, so "Cell : " becomes "Cell"; those
    // inside the label stay.
    std::string n = label;
    while (!n.empty() && (n.back() == ':' || n.back() == ' ')) n.pop_back();
    return n;
}

// The field's value as typed, read; false after the box that names the field and what it
// holds.
bool Read_Field(Field& f) {
    // The kind decides the path: a real or an integer goes through the kit's number calls into
    // `number`, a text is taken without a check, and a list is checked word by word but kept as
    // text.
    const std::string name = Field_Name(f.label);
    if (f.kind == Field_Kind::Real || f.kind == Field_Kind::Integer) {
        // The raw text is fetched before the number is read, so that an empty field can be told
        // from a damaged one when the read fails.
        const std::string typed(quarnel::Trimmed_Both(winkit::Dlg_Get_Text(f.id)));
        float r = 0.0f;
        int i = 0;
        if (f.kind == Field_Kind::Real)
            winkit::Dlg_Get_Real(f.id, r);
        else
            winkit::Dlg_Get_Integer(f.id, i);
        // This error belongs to the number call just made, so the test has to follow it directly.
        if (winkit::Dlg_Last_Error() != 0) {
            // A damaged number the kit refuses, naming the field; an empty one is said here.
            if (typed.empty()) Show_Error("No number is given in the field " + name);
            return false;
        }
        f.number = f.kind == Field_Kind::Real ? static_cast<double>(r) : static_cast<double>(i);
        return true;
    }
    // The field is overwritten here even if the list is refused below. That does no harm because
    // Run_Parameter_Dialog passes in a copy that it drops on a refusal.
    f.value = winkit::Dlg_Get_Text(f.id);
    if (f.kind == Field_Kind::Text) return true;
    // The size of the vector carries the expected count into the check. The numbers read into it
    // are not used afterwards, since the file gets the text as typed.
    std::vector<float> v(static_cast<std::size_t>(f.count));
    std::string fault = winkit::Field_Numbers_Refusal(f.value, name, v);
    // A list of integers: each of its numbers an integer as written.
    if (fault.empty() && f.integers)
        for (const std::string& w : List_Words(f.value)) {
            int i = 0;
            // The check above reads reals, so "100 100.5 100" passes it; reading each word as an
            // int is what stops the second one here. Only the first bad word is reported.
            if (!quarnel::Read_Number(w, i)) {
                fault = quarnel::Number_Word_Refusal_Text(w, quarnel::Number_Verdict::Not_A_Number,
                                                          "the field " + name,
                                                          quarnel::Trimmed_Both(f.value), true);
                break;
            }
        }
    if (fault.empty()) return true;
    Show_Error(fault);
    return false;
}

// A dialog of labelled fields, radio groups and check boxes; false when not accepted. OK takes
// the fields only when every one reads; until then the dialog stays open with what was typed.
struct Choice {
    // Choices with the same non-zero group are radio buttons of one set, and the caller presets
    // one of them as on.
    int id;
    const char* label;
    int group;  // 0: a check box
    bool on;
    // A choice that is not enabled is shown with its preset but cannot be changed; OK still reads
    // it back like the others.
    bool enabled = true;
};
// Lays out one row per field, then one per choice, then the two buttons. `fields` and `choices`
// are both input and result: they bring the presets and are changed only by an accepted OK, so
// after a cancel they still hold the presets. The handlers capture them by reference, which holds
// because they are used only while Run_Dialog is running.
bool Run_Parameter_Dialog(int number, const char* title, std::vector<Field>& fields,
                          std::vector<Choice>& choices) {
    winkit::Dialog_Resource d{number, title, {}};
    int row = 0;
    for (const Field& f : fields) {
        // A list of numbers gets a plain edit control like a text, because the real control reads
        // a single number.
        const K kind = f.kind == Field_Kind::Real      ? K::Real
                       : f.kind == Field_Kind::Integer ? K::Integer
                                                       : K::Edit;
        d.controls.push_back(Make_Control(0, K::Label, f.label, row, 0));
        // The row moves on only here, after the label, so that label and edit control share one
        // row.
        d.controls.push_back(Make_Control(f.id, kind, "", row++, 1));
    }
    for (const Choice& c : choices) {
        auto k = Make_Control(c.id, c.group == 0 ? K::Check : K::Radio, c.label, row++, 0, 1, 2);
        k.group = c.group;
        d.controls.push_back(k);
    }
    d.controls.push_back(Make_Control(1, K::Button, "OK", row, 0));
    d.controls.push_back(Make_Control(2, K::Button, "Cancel", row, 1));
    winkit::Dialog_Handlers h;
    h.opened = [&] {
        // Each preset goes in by the call of its kind. An integer's number came from an int, so
        // the cast back gives the same value.
        for (const Field& f : fields) {
            if (f.kind == Field_Kind::Real)
                winkit::Dlg_Put_Real(f.id, f.number, f.format);
            else if (f.kind == Field_Kind::Integer)
                winkit::Dlg_Put_Integer(f.id, static_cast<int>(f.number));
            else
                winkit::Dlg_Put_Text(f.id, f.value);
        }
        for (const Choice& c : choices) {
            winkit::Dlg_Put_Check(c.id, c.on);
            if (!c.enabled) winkit::Dlg_Enable(c.id, false);
        }
    };
    h.button = [&](int id) {
        if (id == 1) {
            // OK takes all or nothing. The fields are read into a copy, and the first one refused
            // returns false, which keeps the dialog open with `fields` untouched. The choices are
            // read only after that, so they never change without the fields.
            std::vector<Field> read = fields;
            for (Field& f : read)
                if (!Read_Field(f)) return false;
            fields = std::move(read);
            for (Choice& c : choices) c.on = winkit::Dlg_Get_Check(c.id);
        }
        // True closes the dialog: the OK and Cancel buttons do so, any other control leaves it
        // open.
        return id == 1 || id == 2;
    };
    return winkit::Run_Dialog(d, h) == 1;
}

// The reference points into the vector, so it is good only while the vector is left alone. An id
// that is not in the list gives an empty field with number 0 instead of an error, so a mistyped id
// would go unnoticed.
const Field& Of(const std::vector<Field>& f, int id) {
    for (const Field& x : f)
        if (x.id == id) return x;
    // It is static because a reference to it is returned; an ordinary local would be gone by then.
    static const Field none{0, "", {}};
    return none;
}
const std::string& Value(const std::vector<Field>& f, int id) {
    return Of(f, id).value;
}
// After an accepted dialog the number came from a float, so narrowing it again loses nothing.
float Real(const std::vector<Field>& f, int id) {
    return static_cast<float>(Of(f, id).number);
}
bool On(const std::vector<Choice>& c, int id) {
    for (const Choice& x : c)
        if (x.id == id) return x.on;
    return false;
}

// Whether the file was written is known only once Close returns, so its result is the one passed
// on.
bool Write_Lines(const std::string& path, const std::vector<std::string>& lines) {
    rt::Whole_File out(path);
    for (const std::string& l : lines) out << l << '\n';
    return out.Close();
}

}  // namespace

// The result is -99 when there is no usable code: a blank label, a first word that is not an
// integer, or a number such as 1000 outside three digits.
int Instrument_Code(const std::string& instrument) {
    // The label's first word, "3" of "  3  - M3T": an integer of at most three digits.
    const std::vector<std::string> words = Blank_Words(instrument);
    int code = 0;
    // The order of the tests matters: front() needs a word to be there, and `code` has its value
    // only after Integer_Form has run.
    if (words.empty() || quarnel::Integer_Form(words.front(), true, code) != 1 || code < -999 ||
        code > 999)
        return -99;
    return code;
}

// `failed` is set first and cleared only after the file is written, so each early return reports a
// failure. `message` then holds the reason, or on success the name of the file.
void Write_Background_File(bool& failed, std::string& message) {
    failed = true;
    const int n = Store().N_Background_Points;
    if (n == 0) {
        message = "No background points has been selected";
        return;
    }
    const auto name = Ask_File("background.bgr", "Background points data file (*.bgr)|*.bgr|",
                               "Save Background Points Data File");
    if (!name) {
        message = "Cancelled";
        return;
    }
    std::vector<std::string> lines;
    lines.push_back("! Data file : " + Data_File_Path());
    lines.push_back("! Format    : " +
                    std::string(quarnel::Trimmed_Both(Store().Profiles[1].instrument)));
    lines.push_back("! Position      Background_value");
    // Points are stored from index 1, so the loop runs to n inclusive.
    for (int i = 1; i <= n; ++i) {
        const Background_Point& b = Fitting().Background_Points[static_cast<std::size_t>(i)];
        lines.push_back(rt::Format_Text_Whole("(2f15.5)", b.Position, b.Value));
    }
    if (!Write_Lines(*name, lines)) {
        message = "Unable to write background points data file!";
        return;
    }
    failed = false;
    message = *name;
}

// `error` starts true and is cleared only after the write, so a bare return anywhere between means
// failure. `file_name` may be null; otherwise it is emptied at once and filled only for a written
// file that a program can read.
void Write_Peaks_File(const std::string& format, bool& error, std::string& message,
                      std::string* file_name) {
    error = true;
    if (file_name != nullptr) file_name->clear();
    Profile_Store& s = Store();
    const int n = s.N_Selected_Peaks;
    // An unknown format is refused before the user is asked anything, which also lets the last
    // branch below stand for TreorFormat without a test.
    if (format != "FreeFormat" && format != "moduselFormat" && format != "GanterixFormat" &&
        format != "ItoFormat" && format != "TreorFormat") {
        message = "File format unknow!";
        return;
    }
    // The profile count is tested here because the references to Profiles[1] and Extras[1] are
    // bound just below.
    if (n == 0 || s.nperfiles < 1) {
        message = "No peaks has been selected";
        return;
    }
    const Diffraction_Pattern& p = s.Profiles[1];
    const Profile_Extras& e = s.Extras[1];
    const std::string title(quarnel::Trimmed_Both(p.title.substr(0, 180)));
    std::vector<std::string> lines;
    std::string fail_text = "Unable to write peaks data file!";
    std::optional<std::string> name;
    if (format == "FreeFormat") {
        name = Ask_File("peak.aps", "Peaks data file (*.*)|*.*|", "Save Peaks Data File");
        // The cast to void lets one statement set the message and leave a function that returns
        // nothing; `error` is still true at this point.
        if (!name) return void(message = "Cancelled");
        lines = {"! Data file : " + Data_File_Path(),
                 "! Format    : " + std::string(quarnel::Trimmed_Both(p.instrument)),
                 "! peak_position   peak_intensity    peak_background"};
        for (int i = 1; i <= n; ++i) lines.push_back(Peak_Line(i));
    } else if (format == "moduselFormat") {
        // These presets stand when the title carries no marks: the title itself, a primitive
        // lattice and a sample cell for the user to replace.
        std::string shown = title, lattice = " P", cell = "   5.5000  5.5000  6.0000   90.0   90.0   90.0";
        // The marks are looked up in p.title, not in the trimmed and shortened `title`, so the
        // positions may be used only on p.title.
        const std::size_t sg = p.title.find("SPGR:"), ce = p.title.find("CELL:");
        if (sg != std::string::npos) lattice = p.title.substr(sg + 5);
        if (ce != std::string::npos) {
            // Each mark is five characters long, hence the 5s. In "NaX CELL: 4 4 6 90 90 90 SPGR:
            // P" the marks are at 4 and 25, so the cell is the 25 - 4 - 5 = 16 characters from
            // position 9, and the title shown is "NaX". With no SPGR: after it, the cell is at
            // most 60 characters.
            cell = sg != std::string::npos && sg > ce ? p.title.substr(ce + 5, sg - ce - 5)
                                                      : p.title.substr(ce + 5, 60);
            shown = std::string(quarnel::Trimmed_Both(p.title.substr(0, ce)));
        }
        const std::string var(quarnel::Trimmed_Both(p.scat_var));
        // The numbers are written as typed, each once it reads whole; the tolerance and the
        // wavelength only where the search reads them.
        const bool tolerance = var == "2theta" || var == "TOF";
        // For any other scattering variable these become plain text fields, so whatever they hold
        // cannot keep OK from being accepted; their values are then not written.
        const auto one = [tolerance](int id, const char* label, std::string preset) {
            return tolerance ? List_Field(id, label, std::move(preset), 1)
                             : Field{id, label, std::move(preset)};
        };
        std::vector<Field> f = {
            {1565, "Title", shown},
            {1566, "Lattice type", lattice},
            List_Field(1567, "Cell", cell, 6),
            one(1568, "Tolerance",
                var == "2theta" ? "  0.300 "
                : var == "TOF"  ? " 2000.00 "
                                : ""),
            List_Field(1569, "K range", "   0.0  0.5    0.0  0.5    0.0  0.5 ", 6),
            List_Field(1570, "K divisions", "      100         100         100 ", 3, true),
            one(1575, "Wavelength (CW) / Dtt1(TOF)", rt::Format_Text("(f14.5)", p.wavelengths(1)))};
        std::vector<Choice> c = {{1571, "Short Output", 1, false},
                                 {1572, "Long Output", 1, false},
                                 {1573, "No output of intermediate calculations", 1, true},
                                 {1574, "Search only special k-vectors", 0, true}};
        if (!Run_Parameter_Dialog(164, "Input parameters for MODUSEL", f, c)) return void(message = "Cancelled");
        name = Ask_File("modusel.sat", "modusel data file (*.sat)|*.sat|", "Save Satellites Data File");
        if (!name) return void(message = "Cancelled");
        fail_text = "Unable to write Satellites data file!";
        lines = {"! Input file for MODUSEL",
                 "! created by Tervisk-2006:" + std::string(quarnel::Trimmed_Both(Date_Stamp())),
                 "! Data file : " + Data_File_Path(),
                 "TITLE " + std::string(quarnel::Trimmed_Both(Value(f, 1565))),
                 "SPGR    " + std::string(quarnel::Trimmed_Both(Value(f, 1566))),
                 "CELL    " + std::string(quarnel::Trimmed_Both(Value(f, 1567)))};
        // The third radio button is not asked: no output is what remains when neither of the other
        // two is on.
        lines.push_back(On(c, 1571) ? "SHORT-OUTPUT" : On(c, 1572) ? "LONG-OUTPUT" : "NO-OUTPUT");
        if (On(c, 1574)) lines.push_back("K_COMMENSURATE");
        // The search reads the wavelength (or dtt1) first and the tolerance second.
        if (var == "2theta")
            lines.push_back("CWTOL " + std::string(quarnel::Trimmed_Both(Value(f, 1575))) + "  " +
                            std::string(quarnel::Trimmed_Both(Value(f, 1568))));
        else if (var == "TOF")
            lines.push_back("TOFTOL " + std::string(quarnel::Trimmed_Both(Value(f, 1575))) + "  " +
                            std::string(quarnel::Trimmed_Both(Value(f, 1568))));
        lines.push_back("K_RANGE " + std::string(quarnel::Trimmed_Both(Value(f, 1569))));
        lines.push_back("K_DIV   " + std::string(quarnel::Trimmed_Both(Value(f, 1570))));
        lines.push_back("! peak_position  peak_intensity  peak_background");
        // The keyword follows the axis named by the x space, while the tolerance line above
        // follows the profile's own scattering variable.
        const std::string xs(quarnel::Trimmed_Both(XSpace().xspace));
        const char* key = xs == "2theta" || xs == "----" ? "2THETA_LIST  "
                          : xs == "TOF"                  ? "TOF_LIST  "
                          : xs == "d-space"              ? "D_LIST  "
                          : xs == "q-space"              ? "Q_LIST  "
                          : xs == "s-space"              ? "D*_LIST  "
                                                         : nullptr;
        // The count takes five columns after the keyword, so 12 peaks give "2THETA_LIST     12".
        if (key != nullptr) lines.push_back(rt::Format_Text("(a,i5)", key, n));
        for (int i = 1; i <= n; ++i) lines.push_back(Peak_Line(i));
    } else if (format == "GanterixFormat") {
        const Wave w = Preset_Wave();
        std::vector<Field> f = {{1386, "Title", title},
                                Integer_Field(1384, "# of lines used", n),
                                Real_Field(1390, "Amax", 25.0, "(f8.1)"),
                                Real_Field(1391, "Bmax", 25.0, "(f8.1)"),
                                Real_Field(1392, "Cmax", 25.0, "(f8.1)"),
                                Real_Field(1393, "BEmin", 90.0, "(f8.1)"),
                                Real_Field(1394, "BEmax", 125.0, "(f8.1)"),
                                Real_Field(1395, "VOLmin", 0.0, "(f8.1)"),
                                Real_Field(1396, "VOLmax", 2500.0, "(f8.1)"),
                                Real_Field(1397, "Wavelength", w.l1, "(f9.6)"),
                                Real_Field(1398, "Molecular weight", 0.0, "(f8.1)"),
                                Real_Field(1399, "Density", 0.0, "(f8.1)"),
                                Real_Field(1400, "Density error", 0.0, "(f8.1)"),
                                Real_Field(1401, "EPS", 0.03, "(f8.2)"),
                                Real_Field(1402, "FOM", 10.0, "(f8.1)"),
                                Integer_Field(1403, "Max. impurity lines", 0)};
        std::vector<Choice> c = {{1370, "Theta Bragg", 1, false, false},
                                 {1371, "2-theta angle", 1, true},
                                 {1372, "d-spacing", 1, false},
                                 {1373, "Q specified", 1, false, false},
                                 {1374, "Cubic", 0, true}, {1375, "Tetragonal", 0, true},
                                 {1376, "Hexagonal", 0, true}, {1377, "Orthorhombic", 0, true},
                                 {1378, "Monoclinic", 0, false}, {1379, "Triclinic", 0, false},
                                 {1380, "A priori search of zero shift", 0, false},
                                 {1381, "Zero shift refinement", 0, true},
                                 {1382, "Ganterix06 option", 0, false}};
        if (!Run_Parameter_Dialog(150, "Input parameters for GANTERIX", f, c)) return void(message = "Cancelled");
        name = Ask_File(With_Extension(e.filename, ".gnx"),
                        "Ganterix06 data file (*.gnx)|*.gnx;*.gnx04;*.gnx06|", "Ganterix06 Data File");
        if (!name) return void(message = "Cancelled");
        int itype = 2;
        // The ids 1370 to 1373 must stay consecutive, as the type is worked out from them: 2-theta
        // is 1371, so k is 1 and the type 2. That is also the value kept if none is on.
        for (int k = 0; k < 4; ++k)
            if (On(c, 1370 + k)) itype = k + 1;
        // The user can lower the count but not raise it above the peaks there are: 30 typed with
        // 20 peaks gives 20.
        const int N = std::min(n, static_cast<int>(Of(f, 1384).number));
        auto r = [&f](int id) { return Real(f, id); };
        const int nimp = static_cast<int>(Of(f, 1403).number);
        // The title is trimmed first and cut afterwards, so leading blanks do not use up its 30
        // characters.
        const std::string t30 = std::string(quarnel::Trimmed_Both(Value(f, 1386))).substr(0, 30);
        // The values go by the order of the names at the end of each line, not by that of the
        // dialog: the volume limits come before the beta limits here, after them there. The last 2
        // of the EPS line is fixed and has no field.
        lines = {"# Input file for WGANTERIX06",
                 "# created by Tervisk-2006:" + std::string(quarnel::Trimmed_Both(Date_Stamp())),
                 "! DATA FILE: " + std::string(quarnel::Trimmed_Both(e.filename)),
                 // The indexing program reads the instrument as an integer code.
                 "! INSTRM:" + rt::Format_Text("(i3)", Instrument_Code(p.instrument)),
                 rt::Format_Text_Whole("(a,3(1x,f8.5))", "! WAVE: ", w.l1, w.l2, w.ratio),
                 " " + t30,
                 rt::Format_Text_Whole("(8(1x,i3),22x,a)", N, itype, On(c, 1374) ? 1 : 0,
                                       On(c, 1375) ? 1 : 0, On(c, 1376) ? 1 : 0,
                                       On(c, 1377) ? 1 : 0, On(c, 1378) ? 1 : 0,
                                       On(c, 1379) ? 1 : 0, "! N,ITYPE,JC,JT,JH,JO,JM,JTR"),
                 rt::Format_Text_Whole("(3f6.1,2f9.1,2f6.1,6x,a)", r(1390), r(1391), r(1392),
                                       r(1395), r(1396), r(1393), r(1394),
                                       "! AMAX,BMAX,CMAX,VOLMIN,VOLMAX,BEMIN,BEMAX"),
                 rt::Format_Text_Whole("(1x,f8.5,3(1x,f8.3),18x,a)", r(1397), r(1398), r(1399),
                                       r(1400), "! WAVE,POIMOL,DENS,DELDEN"),
                 rt::Format_Text_Whole(
                     "(2(1x,f8.3),5i4,16x,a)", r(1401), r(1402), nimp, On(c, 1380) ? 1 : 0,
                     On(c, 1381) ? 1 : 0, On(c, 1382) ? 1 : 0, 2,
                     "! EPS,FOM, N_IMP, ZERO_search, ZERO_refinement, GANTERIX06_OPTION, ISUP")};
        for (int i = 1; i <= n; ++i) {
            const Selected_Peak& q = Fitting().Selected_Peaks[static_cast<std::size_t>(i)];
            lines.push_back(rt::Format_Text_Whole("(f14.5,2f16.3)", q.Peak_Position,
                                                  q.Peak_Intensity, q.Peak_Background));
        }
    } else if (format == "ItoFormat") {
        const int pt = Search_Settings().peak_type;
        const float wl = pt == 2 ? 1.540599f : pt == 3 ? 0.71354f : pt == 4 ? 1.79278f : p.wavelengths(1);
        std::vector<Field> f = {{1594, "Title", title},
                                Real_Field(1598, "Wavelength", wl, "(f9.6)"),
                                Real_Field(1602, "Zero shift", 0.0, "(f8.1)")};
        std::vector<Choice> c;
        if (!Run_Parameter_Dialog(167, "Input parameters for ITO", f, c)) return void(message = "Cancelled");
        name = Ask_File(With_Extension(e.filename, ".ito"), "Ito 15 data file (*.ito)|*.ito|", "Ito15 Data File");
        if (!name) return void(message = "Cancelled");
        std::string t = std::string(quarnel::Trimmed_Both(Value(f, 1594))).substr(0, 30);
        // A blank title is replaced so that the first line of the file is never empty.
        if (t.empty()) t = "ITO input parameters";
        const float wave = Real(f, 1598);
        lines = {t};
        // A wavelength below 0.001 counts as not given: the line is then a single 9 and carries no
        // wavelength. Otherwise the typed value goes into the f10.5 column among fixed settings.
        if (wave < 0.001f)
            lines.push_back("9");
        else
            lines.push_back(rt::Format_Text("(i1,2a1,i1,3i2,2f5.2,f10.5,i2,2i1,8i2,2f10.5,f8.4,i2)", 0, "0", " ", 4, 0,
                                            0, 0, 3.0f, 4.5f, wave, 0, 0, 0, 3, 6, 6, 6, 0));
        // Only the first of the four numbers, the zero shift, comes from the dialog.
        lines.push_back(rt::Format_Text("(4f10.5)", Real(f, 1602), 4.0f, 14.0f, 0.0f));
        for (int i = 1; i <= n; ++i)
            lines.push_back(rt::Format_Text("(f10.5)", Fitting().Selected_Peaks[static_cast<std::size_t>(i)].Peak_Position));
        // The number of peaks is written nowhere in this format, so these two lines are what
        // closes the list of positions.
        lines.push_back("0.0 ");
        lines.push_back("END");
    } else {  // TreorFormat
        const int pt = Search_Settings().peak_type;
        const float wl = pt == 2 ? 1.540599f : pt == 3 ? 0.70926f : pt == 4 ? 1.78892f : p.wavelengths(1);
        std::vector<Field> f = {{1603, "Title", title},
                                Real_Field(1605, "Cell edge max", 20.0, "(f8.1)"),
                                Real_Field(1606, "Vol_max", 1500.0, "(f8.1)"),
                                Real_Field(1607, "Beta_max", 125.0, "(f8.1)"),
                                Real_Field(1608, "Wavelength", wl, "(f9.6)"),
                                Real_Field(1609, "Zero shift", 0.0, "(f8.1)"),
                                Real_Field(1610, "F.O.M.", 10.0, "(f8.1)")};
        std::vector<Choice> c = {{1611, "Theta Bragg (\u00ba)", 1, false},
                                 {1612, "2Theta angle (\u00ba)", 1, true},
                                 {1613, "d- spacing (A)", 1, false}};
        if (!Run_Parameter_Dialog(168, "Input parameters for TREOR", f, c)) return void(message = "Cancelled");
        name = Ask_File(With_Extension(e.filename, ".inp"), "Treor90 data file (*.inp)|*.inp|", "Treor90 Data File");
        if (!name) return void(message = "Cancelled");
        std::string t = std::string(quarnel::Trimmed_Both(Value(f, 1603))).substr(0, 30);
        if (t.empty()) t = "Treor input parameters";
        int choice = 3;
        // The ids 1611 to 1613 must stay consecutive and map to 2 to 4: d-spacing is 1613, so k is
        // 2 and the choice 4. With none on, 3 remains, the same as for 2Theta.
        for (int k = 0; k < 3; ++k)
            if (On(c, 1611 + k)) choice = k + 2;
        const float cem = Real(f, 1605), vol = Real(f, 1606);
        const float beta = Real(f, 1607), wave = Real(f, 1608);
        const float fom = Real(f, 1610);
        lines = {t};
        for (int i = 1; i <= n; ++i) {
            const Selected_Peak& q = Fitting().Selected_Peaks[static_cast<std::size_t>(i)];
            lines.push_back(rt::Format_Text("(3(2x,f12.5))", q.Peak_Position, q.Peak_Intensity, q.Peak_Background));
        }
        // The peak lines carry no count either; the blank line separates them from the keywords
        // that follow.
        lines.push_back(" ");
        lines.push_back(rt::Format_Text("(2x,a,i1,a)", "CHOICE=", choice, ","));
        lines.push_back(rt::Format_Text("(2x,a,f8.5,a)", "WAVE=", wave, ","));
        // A keyword is left out when its value is not positive, as here, or too small, as for
        // MERIT. CEM is always written, with 20 in place of a value up to 0.001.
        if (beta > 0.0f) lines.push_back(rt::Format_Text("(2x,a,f6.2,a)", "MONO=", beta, ","));
        lines.push_back(rt::Format_Text("(2x,a,f7.0,a)", "VOL=", vol, ","));
        lines.push_back(rt::Format_Text("(2x,a,f5.0,a)", "CEM=", cem <= 0.001f ? 20.0f : cem, ","));
        if (fom > 0.001f) lines.push_back(rt::Format_Text("(2x,a,f5.0,a)", "MERIT=", fom, ","));
        lines.push_back("  END*");
    }
    // Each branch has returned if no name was given, so `name` holds a value here.
    if (!Write_Lines(*name, lines)) {
        message = fail_text;
        return;
    }
    error = false;
    message = *name;
    // A plain list leaves `file_name` empty, since there is no program to offer it to.
    if (file_name != nullptr && format != "FreeFormat") *file_name = *name;
}

// True means that the command was one of these, not that a file was written: a cancelled or failed
// save returns true as well.
bool Peak_File_Command(int command) {
    const char* format = command == 40010   ? "FreeFormat"
                         : command == 40098 ? "GanterixFormat"
                         : command == 40160 ? "ItoFormat"
                         : command == 40177 ? "moduselFormat"
                         : command == 40191 ? "TreorFormat"
                                            : nullptr;
    bool failed = false;
    std::string message, written;
    // The background command has no format name, so it is tested before a null format is taken to
    // mean a foreign command.
    if (command == 40002) {
        Write_Background_File(failed, message);
    } else if (format != nullptr) {
        Write_Peaks_File(format, failed, message, &written);
    } else {
        return false;
    }
    // A cancel is the user's own decision and stays silent; any other failure is shown. On success
    // the message is the file name, which goes to the status bar.
    if (failed && quarnel::Trimmed_Both(message) != "Cancelled") Show_Error(message);
    if (!failed) Shell_Set_Status(1, "File written: " + message);
    // The indexing and propagation-vector programs are offered the file just written.
    if (!failed && command != 40002 && command != 40010 && !written.empty())
        Offer_Program_Run(command, written);
    return true;
}

}  // namespace tervisk
