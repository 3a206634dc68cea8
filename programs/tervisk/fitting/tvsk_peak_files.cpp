#include "fitting/tvsk_peak_files.h"

#include <cctype>
#include <cmath>
#include <ctime>
#include <fstream>
#include <optional>

#include "base/tvsk_shell.h"
#include "fitting/tvsk_peak_search.h"
#include "frontend/console_io.h"
#include "frontend/file_names.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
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
    if (!name || quarnel::Trimmed_Both(*name).empty()) return std::nullopt;
    if (rt::File_Exists(*name)) {
        winkit::WMessageBox(winkit::Buttons_Yes_No, winkit::Icon_Question, 1,
                            std::string("The file exist,") + CR + "Do you want overwrite it?",
                            "Over Write this file?");
        if (winkit::Last_Box_Result() != winkit::Result_Yes_Or_OK) return std::nullopt;
    }
    return std::string(quarnel::Trimmed_Both(*name));
}

std::string Date_Stamp() {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    return rt::Format_Text("(i2,a,i2,a,i4,a,3(i2,a))", t.tm_mday, "/", t.tm_mon + 1, "/",
                           t.tm_year + 1900, " at ", t.tm_hour, ":", t.tm_min, ":", t.tm_sec, " ");
}

std::string With_Extension(const std::string& name, const std::string& ext) {
    return quarnel::frontend::With_Extension(std::string(quarnel::Trimmed_Both(name)), ext);
}

struct Wave {
    float l1, l2, ratio;
};
Wave Preset_Wave() {
    const float own = Store().nperfiles >= 1 ? Store().Profiles[1].wavelengths(1) : 0.0f;
    switch (Search_Settings().peak_type) {
        case 2: return {1.540599f, 1.54439f, 0.5f};
        case 3: return {0.70926f, 0.71354f, 0.5f};
        case 4: return {1.78892f, 1.79285f, 0.5f};
        default: return {own, own, 1.0f};
    }
}

std::string Peak_Line(int i) {
    const Selected_Peak& p = Fitting().Selected_Peaks[static_cast<std::size_t>(i)];
    return rt::Format_Text("(3f15.5)", p.Peak_Position, p.Peak_Intensity, p.Peak_Background);
}

// Fields of a parameter dialog: (id, label, initial text).
struct Field {
    int id;
    const char* label;
    std::string value;
};

// A dialog of labelled text fields, radio groups and check boxes; false when not accepted.
struct Choice {
    int id;
    const char* label;
    int group;  // 0: a check box
    bool on;
    bool enabled = true;
};
bool Run_Parameter_Dialog(int number, const char* title, std::vector<Field>& fields,
                          std::vector<Choice>& choices) {
    winkit::Dialog_Resource d{number, title, {}};
    int row = 0;
    for (const Field& f : fields) {
        d.controls.push_back(Make_Control(0, K::Label, f.label, row, 0));
        d.controls.push_back(Make_Control(f.id, K::Edit, "", row++, 1));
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
        for (const Field& f : fields) winkit::Dlg_Put_Text(f.id, f.value);
        for (const Choice& c : choices) {
            winkit::Dlg_Put_Check(c.id, c.on);
            if (!c.enabled) winkit::Dlg_Enable(c.id, false);
        }
    };
    h.button = [&](int id) {
        if (id == 1) {
            for (Field& f : fields) f.value = winkit::Dlg_Get_Text(f.id);
            for (Choice& c : choices) c.on = winkit::Dlg_Get_Check(c.id);
        }
        return id == 1 || id == 2;
    };
    return winkit::Run_Dialog(d, h) == 1;
}

std::string& Value(std::vector<Field>& f, int id) {
    for (Field& x : f)
        if (x.id == id) return x.value;
    static std::string none;
    return none;
}
bool On(const std::vector<Choice>& c, int id) {
    for (const Choice& x : c)
        if (x.id == id) return x.on;
    return false;
}
float Real_Of(const std::string& s, float fallback) {
    float v = fallback;
    if (rt::Read_List(s, v) != rt::IO_OK || !std::isfinite(v)) return fallback;
    return v;
}

bool Write_Lines(const std::string& path, const std::vector<std::string>& lines) {
    rt::Whole_File out(path);
    for (const std::string& l : lines) out << l << '\n';
    return out.Close();
}

}  // namespace

int Instrument_Code(const std::string& instrument) {
    const std::string t(quarnel::Trimmed_Both(instrument));
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '-' || t[i] == '+')) ++i;
    const std::size_t digits = i;
    while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i]))) ++i;
    if (i == digits || i - digits > 3) return -99;
    return std::stoi(t.substr(0, i));
}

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
    for (int i = 1; i <= n; ++i) {
        const Background_Point& b = Fitting().Background_Points[static_cast<std::size_t>(i)];
        lines.push_back(rt::Format_Text("(2f15.5)", b.Position, b.Value));
    }
    if (!Write_Lines(*name, lines)) {
        message = "Unable to write background points data file!";
        return;
    }
    failed = false;
    message = *name;
}

void Write_Peaks_File(const std::string& format, bool& error, std::string& message,
                      std::string* file_name) {
    error = true;
    if (file_name != nullptr) file_name->clear();
    Profile_Store& s = Store();
    const int n = s.N_Selected_Peaks;
    if (format != "FreeFormat" && format != "moduselFormat" && format != "GanterixFormat" &&
        format != "ItoFormat" && format != "TreorFormat") {
        message = "File format unknow!";
        return;
    }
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
        if (!name) return void(message = "Cancelled");
        lines = {"! Data file : " + Data_File_Path(),
                 "! Format    : " + std::string(quarnel::Trimmed_Both(p.instrument)),
                 "! peak_position   peak_intensity    peak_background"};
        for (int i = 1; i <= n; ++i) lines.push_back(Peak_Line(i));
    } else if (format == "moduselFormat") {
        std::string shown = title, lattice = " P", cell = "   5.5000  5.5000  6.0000   90.0   90.0   90.0";
        const std::size_t sg = p.title.find("SPGR:"), ce = p.title.find("CELL:");
        if (sg != std::string::npos) lattice = p.title.substr(sg + 5);
        if (ce != std::string::npos) {
            cell = sg != std::string::npos && sg > ce ? p.title.substr(ce + 5, sg - ce - 5)
                                                      : p.title.substr(ce + 5, 60);
            shown = std::string(quarnel::Trimmed_Both(p.title.substr(0, ce)));
        }
        const std::string var(quarnel::Trimmed_Both(p.scat_var));
        std::vector<Field> f = {
            {1565, "Title", shown},
            {1566, "Lattice type", lattice},
            {1567, "Cell", cell},
            {1568, "Tolerance", var == "2theta" ? "  0.300 " : var == "TOF" ? " 2000.00 " : ""},
            {1569, "K range", "   0.0  0.5    0.0  0.5    0.0  0.5 "},
            {1570, "K divisions", "      100         100         100 "},
            {1575, "Wavelength (CW) / Dtt1(TOF)", rt::Format_Text("(f14.5)", p.wavelengths(1))}};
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
        const std::string xs(quarnel::Trimmed_Both(XSpace().xspace));
        const char* key = xs == "2theta" || xs == "----" ? "2THETA_LIST  "
                          : xs == "TOF"                  ? "TOF_LIST  "
                          : xs == "d-space"              ? "D_LIST  "
                          : xs == "q-space"              ? "Q_LIST  "
                          : xs == "s-space"              ? "D*_LIST  "
                                                         : nullptr;
        if (key != nullptr) lines.push_back(rt::Format_Text("(a,i5)", key, n));
        for (int i = 1; i <= n; ++i) lines.push_back(Peak_Line(i));
    } else if (format == "GanterixFormat") {
        const Wave w = Preset_Wave();
        std::vector<Field> f = {{1386, "Title", title},
                                {1384, "# of lines used", std::to_string(n)},
                                {1390, "Amax", "25.0"}, {1391, "Bmax", "25.0"}, {1392, "Cmax", "25.0"},
                                {1393, "BEmin", "90.0"}, {1394, "BEmax", "125.0"},
                                {1395, "VOLmin", "0.0"}, {1396, "VOLmax", "2500.0"},
                                {1397, "Wavelength", rt::Format_Text("(f9.6)", w.l1)},
                                {1398, "Molecular weight", "0.0"}, {1399, "Density", "0.0"},
                                {1400, "Density error", "0.0"}, {1401, "EPS", "0.03"},
                                {1402, "FOM", "10.0"}, {1403, "Max. impurity lines", "0"}};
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
        for (int k = 0; k < 4; ++k)
            if (On(c, 1370 + k)) itype = k + 1;
        int used = n;
        if (rt::Read_List(Value(f, 1384), used) != rt::IO_OK) used = n;
        const int N = std::min(n, used);
        auto r = [&f](int id) { return Real_Of(Value(f, id), 0.0f); };
        int nimp = 0;
        if (rt::Read_List(Value(f, 1403), nimp) != rt::IO_OK) nimp = 0;
        const std::string t30 = std::string(quarnel::Trimmed_Both(Value(f, 1386))).substr(0, 30);
        lines = {
            "# Input file for WGANTERIX06",
            "# created by Tervisk-2006:" + std::string(quarnel::Trimmed_Both(Date_Stamp())),
            "! DATA FILE: " + std::string(quarnel::Trimmed_Both(e.filename)),
            // The indexing program reads the instrument as an integer code.
            "! INSTRM:" + rt::Format_Text("(i3)", Instrument_Code(p.instrument)),
            rt::Format_Text("(a,3(1x,f8.5))", "! WAVE: ", w.l1, w.l2, w.ratio), " " + t30,
            rt::Format_Text("(8(1x,i3),22x,a)", N, itype, On(c, 1374) ? 1 : 0, On(c, 1375) ? 1 : 0,
                            On(c, 1376) ? 1 : 0, On(c, 1377) ? 1 : 0, On(c, 1378) ? 1 : 0,
                            On(c, 1379) ? 1 : 0, "! N,ITYPE,JC,JT,JH,JO,JM,JTR"),
            rt::Format_Text("(3f6.1,2f9.1,2f6.1,6x,a)", r(1390), r(1391), r(1392), r(1395), r(1396),
                            r(1393), r(1394), "! AMAX,BMAX,CMAX,VOLMIN,VOLMAX,BEMIN,BEMAX"),
            rt::Format_Text("(1x,f8.5,3(1x,f8.3),18x,a)", r(1397), r(1398), r(1399), r(1400),
                            "! WAVE,POIMOL,DENS,DELDEN"),
            rt::Format_Text(
                "(2(1x,f8.3),5i4,16x,a)", r(1401), r(1402), nimp, On(c, 1380) ? 1 : 0,
                On(c, 1381) ? 1 : 0, On(c, 1382) ? 1 : 0, 2,
                "! EPS,FOM, N_IMP, ZERO_search, ZERO_refinement, GANTERIX06_OPTION, ISUP")};
        for (int i = 1; i <= n; ++i) {
            const Selected_Peak& q = Fitting().Selected_Peaks[static_cast<std::size_t>(i)];
            lines.push_back(rt::Format_Text("(f14.5,2f16.3)", q.Peak_Position, q.Peak_Intensity, q.Peak_Background));
        }
    } else if (format == "ItoFormat") {
        const int pt = Search_Settings().peak_type;
        const float wl = pt == 2 ? 1.540599f : pt == 3 ? 0.71354f : pt == 4 ? 1.79278f : p.wavelengths(1);
        std::vector<Field> f = {{1594, "Title", title},
                                {1598, "Wavelength", rt::Format_Text("(f9.6)", wl)},
                                {1602, "Zero shift", "0.0"}};
        std::vector<Choice> c;
        if (!Run_Parameter_Dialog(167, "Input parameters for ITO", f, c)) return void(message = "Cancelled");
        name = Ask_File(With_Extension(e.filename, ".ito"), "Ito 15 data file (*.ito)|*.ito|", "Ito15 Data File");
        if (!name) return void(message = "Cancelled");
        std::string t = std::string(quarnel::Trimmed_Both(Value(f, 1594))).substr(0, 30);
        if (t.empty()) t = "ITO input parameters";
        const float wave = Real_Of(Value(f, 1598), 0.0f);
        lines = {t};
        if (wave < 0.001f)
            lines.push_back("9");
        else
            lines.push_back(rt::Format_Text("(i1,2a1,i1,3i2,2f5.2,f10.5,i2,2i1,8i2,2f10.5,f8.4,i2)", 0, "0", " ", 4, 0,
                                            0, 0, 3.0f, 4.5f, wave, 0, 0, 0, 3, 6, 6, 6, 0));
        lines.push_back(rt::Format_Text("(4f10.5)", Real_Of(Value(f, 1602), 0.0f), 4.0f, 14.0f, 0.0f));
        for (int i = 1; i <= n; ++i)
            lines.push_back(rt::Format_Text("(f10.5)", Fitting().Selected_Peaks[static_cast<std::size_t>(i)].Peak_Position));
        lines.push_back("0.0 ");
        lines.push_back("END");
    } else {  // TreorFormat
        const int pt = Search_Settings().peak_type;
        const float wl = pt == 2 ? 1.540599f : pt == 3 ? 0.70926f : pt == 4 ? 1.78892f : p.wavelengths(1);
        std::vector<Field> f = {{1603, "Title", title},          {1605, "Cell edge max", "20.0"},
                                {1606, "Vol_max", "1500.0"},       {1607, "Beta_max", "125.0"},
                                {1608, "Wavelength", rt::Format_Text("(f9.6)", wl)},
                                {1609, "Zero shift", "0.0"},       {1610, "F.O.M.", "10.0"}};
        std::vector<Choice> c = {{1611, "Theta Bragg (\u00ba)", 1, false},
                                 {1612, "2Theta angle (\u00ba)", 1, true},
                                 {1613, "d- spacing (A)", 1, false}};
        if (!Run_Parameter_Dialog(168, "Input parameters for TREOR", f, c)) return void(message = "Cancelled");
        name = Ask_File(With_Extension(e.filename, ".inp"), "Treor90 data file (*.inp)|*.inp|", "Treor90 Data File");
        if (!name) return void(message = "Cancelled");
        std::string t = std::string(quarnel::Trimmed_Both(Value(f, 1603))).substr(0, 30);
        if (t.empty()) t = "Treor input parameters";
        int choice = 3;
        for (int k = 0; k < 3; ++k)
            if (On(c, 1611 + k)) choice = k + 2;
        const float cem = Real_Of(Value(f, 1605), 20.0f), vol = Real_Of(Value(f, 1606), 1500.0f);
        const float beta = Real_Of(Value(f, 1607), 125.0f), wave = Real_Of(Value(f, 1608), wl);
        const float fom = Real_Of(Value(f, 1610), 10.0f);
        lines = {t};
        for (int i = 1; i <= n; ++i) {
            const Selected_Peak& q = Fitting().Selected_Peaks[static_cast<std::size_t>(i)];
            lines.push_back(rt::Format_Text("(3(2x,f12.5))", q.Peak_Position, q.Peak_Intensity, q.Peak_Background));
        }
        lines.push_back(" ");
        lines.push_back(rt::Format_Text("(2x,a,i1,a)", "CHOICE=", choice, ","));
        lines.push_back(rt::Format_Text("(2x,a,f8.5,a)", "WAVE=", wave, ","));
        if (beta > 0.0f) lines.push_back(rt::Format_Text("(2x,a,f6.2,a)", "MONO=", beta, ","));
        lines.push_back(rt::Format_Text("(2x,a,f7.0,a)", "VOL=", vol, ","));
        lines.push_back(rt::Format_Text("(2x,a,f5.0,a)", "CEM=", cem <= 0.001f ? 20.0f : cem, ","));
        if (fom > 0.001f) lines.push_back(rt::Format_Text("(2x,a,f5.0,a)", "MERIT=", fom, ","));
        lines.push_back("  END*");
    }
    if (!Write_Lines(*name, lines)) {
        message = fail_text;
        return;
    }
    error = false;
    message = *name;
    if (file_name != nullptr && format != "FreeFormat") *file_name = *name;
}

bool Peak_File_Command(int command) {
    const char* format = command == 40010   ? "FreeFormat"
                         : command == 40098 ? "GanterixFormat"
                         : command == 40160 ? "ItoFormat"
                         : command == 40177 ? "moduselFormat"
                         : command == 40191 ? "TreorFormat"
                                            : nullptr;
    bool failed = false;
    std::string message, written;
    if (command == 40002) {
        Write_Background_File(failed, message);
    } else if (format != nullptr) {
        Write_Peaks_File(format, failed, message, &written);
    } else {
        return false;
    }
    if (failed && quarnel::Trimmed_Both(message) != "Cancelled") Show_Error(message);
    if (!failed) Shell_Set_Status(1, "File written: " + message);
    // The indexing and propagation-vector programs are offered the file just written.
    if (!failed && command != 40002 && command != 40010 && !written.empty())
        Offer_Program_Run(command, written);
    return true;
}

}  // namespace tervisk
