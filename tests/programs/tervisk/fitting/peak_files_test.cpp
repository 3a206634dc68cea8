// The files for other programs: background points, the free peak list, and the inputs of the
// propagation-vector search, the indexing program by dichotomy, ITO and TREOR, each read back
// by a small parser written here from what those programs read.

#include <cmath>
#include <filesystem>
#include <memory>
#include <sstream>

#include "fitting/tvsk_peak_files.h"
#include "fitting/tvsk_peak_search.h"
#include "profiles/tvsk_fitting.h"
#include "profiles/tvsk_xspace.h"
#include "programs/tervisk/tervisk_test_support.h"
#include "support/number_fields_window.h"

namespace {

using namespace tervisk;
using tervisk_test::Workbench_Test;

class Peak_Files : public Workbench_Test {
  protected:
    void SetUp() override {
        Workbench_Test::SetUp();
        Profile_Store& s = Store();
        s.nperfiles = 1;
        Diffraction_Pattern& p = s.Profiles[1];
        Clear_Profile(p);
        p.title = "a test pattern CELL: 5.43 5.43 5.43 90 90 90 SPGR: F d -3 m";
        p.scat_var = "2theta";
        p.instrument = "  3  - M3T";
        p.wavelengths(1) = 1.5406f;
        s.Extras[1].filename = "sample.dat";
        s.Extras[1].filepath = "/data";
        s.N_Selected_Peaks = 0;
        s.N_Background_Points = 0;
        Search_Settings() = Search_Conditions{};
        winkit::Set_Save_Dialog_Responder(
            [this](const winkit::File_Dialog& d) -> std::optional<std::string> {
                asked.push_back(d.initial);
                // The real dialog would ask of an existing name before the workbench's question.
                std::error_code ec;
                if (winkit::Save_Dialog_Confirms_Replace() &&
                    std::filesystem::exists(Path(save_as), ec))
                    ++dialog_questions;
                return Path(save_as);
            });
        winkit::Set_Dialog_Responder([this](int number) {
            dialogs.push_back(number);
            if (on_dialog) on_dialog(number);
            winkit::Dlg_Press_Button(1);
        });
    }
    void Peaks(int n) {
        Store().N_Selected_Peaks = n;
        for (int i = 1; i <= n; ++i)
            Fitting().Selected_Peaks[static_cast<std::size_t>(i)] = {10.0f + i, 1000.0f + i, 50.0f};
    }
    std::vector<std::string> Lines(const std::string& name) { return console_test::File_Lines(Path(name)); }
    std::string save_as = "out.txt";
    std::vector<std::string> asked;
    std::vector<int> dialogs;
    std::function<void(int)> on_dialog;
    int dialog_questions = 0;
};

TEST_F(Peak_Files, background_file) {
    bool failed = false;
    std::string message;
    Write_Background_File(failed, message);
    EXPECT_TRUE(failed);
    EXPECT_EQ(message, "No background points has been selected");
    EXPECT_TRUE(asked.empty());
    Store().N_Background_Points = 2;
    Fitting().Background_Points[1] = {20.0f, 150.25f};
    Fitting().Background_Points[2] = {35.5f, 98.0f};
    save_as = "points.bgr";
    Write_Background_File(failed, message);
    ASSERT_FALSE(failed) << message;
    EXPECT_EQ(asked, std::vector<std::string>{"background.bgr"});
    const auto l = Lines("points.bgr");
    ASSERT_EQ(l.size(), 5u);
    EXPECT_EQ(l[0], "! Data file : /data/sample.dat");
    EXPECT_EQ(l[1], "! Format    : 3  - M3T");
    EXPECT_EQ(l[2], "! Position      Background_value");
    EXPECT_EQ(l[3], "       20.00000      150.25000");
    EXPECT_EQ(l[4], "       35.50000       98.00000");
}

TEST_F(Peak_Files, free_list_and_failures) {
    bool error = false;
    std::string message;
    Write_Peaks_File("FreeFormat", error, message);
    EXPECT_EQ(message, "No peaks has been selected");
    Write_Peaks_File("Other", error, message);
    EXPECT_EQ(message, "File format unknow!");
    Store().N_Selected_Peaks = 1;
    Fitting().Selected_Peaks[1] = {30.0f, 1000.0f, 50.0f};
    save_as = "peaks.aps";
    std::string name = "x";
    Write_Peaks_File("FreeFormat", error, message, &name);
    ASSERT_FALSE(error) << message;
    EXPECT_TRUE(name.empty());  // the free list is offered to no program
    const auto l = Lines("peaks.aps");
    ASSERT_EQ(l.size(), 4u);
    EXPECT_EQ(l[3], "       30.00000     1000.00000       50.00000");
    // An existing file and the answer No: cancelled, nothing written; the user was asked once,
    // by the workbench.
    box_answer = winkit::Result_No;
    boxes.clear();
    const std::string written = console_test::Read_File(Path("peaks.aps"));
    Write_Peaks_File("FreeFormat", error, message);
    EXPECT_TRUE(error);
    EXPECT_EQ(message, "Cancelled");
    EXPECT_EQ(boxes, std::vector<std::string>{"The file exist,\rDo you want overwrite it?"});
    EXPECT_EQ(dialog_questions, 0);
    EXPECT_EQ(console_test::Read_File(Path("peaks.aps")), written);
}

// The propagation-vector search reads CWTOL/TOFTOL as the wavelength (or dtt1) and then the
// tolerance, and the list keyword with the number of peaks.
TEST_F(Peak_Files, modusel_input) {
    Peaks(3);
    save_as = "sample.sat";
    bool error = false;
    std::string message, name;
    Write_Peaks_File("moduselFormat", error, message, &name);
    ASSERT_FALSE(error) << message;
    EXPECT_EQ(dialogs, std::vector<int>{164});
    EXPECT_EQ(name, Path("sample.sat"));
    const auto l = Lines("sample.sat");
    auto find = [&l](const std::string& key) -> std::string {
        for (const auto& s : l)
            if (s.rfind(key + " ", 0) == 0) return s.substr(key.size() + 1);
        return "<none>";
    };
    EXPECT_EQ(find("TITLE"), "a test pattern");
    EXPECT_EQ(find("SPGR"), "   F d -3 m");
    std::istringstream cell(find("CELL"));
    double c[6] = {};
    for (double& v : c) cell >> v;
    EXPECT_DOUBLE_EQ(c[0], 5.43);
    EXPECT_DOUBLE_EQ(c[5], 90.0);
    std::istringstream tol(find("CWTOL"));
    double wave = 0, t = 0;
    tol >> wave >> t;
    EXPECT_NEAR(wave, 1.5406, 1e-5);
    EXPECT_NEAR(t, 0.3, 1e-6);
    EXPECT_NE(std::find(l.begin(), l.end(), "NO-OUTPUT"), l.end());
    EXPECT_NE(std::find(l.begin(), l.end(), "K_COMMENSURATE"), l.end());
    // No conversion of the abscissa yet: a 2theta list.
    ASSERT_GE(l.size(), 4u);
    EXPECT_EQ(l[l.size() - 4], "2THETA_LIST      3");
    EXPECT_EQ(l.back(), "       13.00000     1003.00000       50.00000");
    // A profile whose abscissa is neither 2theta nor TOF has no tolerance line.
    Store().Profiles[1].scat_var = "mono";
    Write_Peaks_File("moduselFormat", error, message);
    for (const auto& s : Lines("sample.sat")) EXPECT_NE(s.rfind("CWTOL", 0), 0u) << s;
    EXPECT_EQ(find("TOFTOL"), "<none>");
}

// The indexing program skips the "#" lines, reads the instrument code from the three
// characters after "! INSTRM:", the wavelengths after "! WAVE:", the title, then N and the
// switches, and as many peak lines as were written.
TEST_F(Peak_Files, ganterix_input) {
    Peaks(30);
    Search_Settings().peak_type = 2;
    on_dialog = [](int) { winkit::Dlg_Put_Integer(1384, 20); };
    save_as = "sample.gnx";
    bool error = false;
    std::string message;
    Write_Peaks_File("GanterixFormat", error, message);
    ASSERT_FALSE(error) << message;
    EXPECT_EQ(asked.back(), "sample.gnx");
    struct Case {
        const char* instrument;
        int code;
    } cases[] = {{"  3  - M3T", 3}, {"", -99}, {"XYSIGMA", -99}, {" 12  - GSAS", 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.instrument);
        Store().Profiles[1].instrument = c.instrument;
        Write_Peaks_File("GanterixFormat", error, message);
        const auto l = Lines("sample.gnx");
        std::size_t i = 0;
        while (i < l.size() && l[i].rfind("#", 0) == 0) ++i;
        ASSERT_EQ(l[i].rfind("! DATA FILE: sample.dat", 0), 0u);
        ++i;
        ASSERT_EQ(l[i].rfind("! INSTRM:", 0), 0u);
        std::string field = l[i].substr(l[i].find(':') + 1).substr(0, 3);
        EXPECT_EQ(std::stoi(field), c.code);
        ++i;
        std::istringstream wave(l[i].substr(l[i].find(':') + 1));
        double w1 = 0, w2 = 0, r = 0;
        wave >> w1 >> w2 >> r;
        EXPECT_NEAR(w1, 1.540599, 1e-5);
        EXPECT_NEAR(w2, 1.54439, 1e-5);
        EXPECT_NEAR(r, 0.5, 1e-6);
        i += 2;
        std::istringstream control(l[i]);
        int v[8] = {};
        for (int& x : v) control >> x;
        EXPECT_EQ(v[0], 20);
        EXPECT_EQ(v[1], 2);
        EXPECT_EQ(v[2] + v[3] + v[4] + v[5], 4);
        EXPECT_EQ(v[6] + v[7], 0);
        EXPECT_EQ(l.size() - (i + 4), 30u);  // all the peaks, whatever N says
    }
}

// The menu command writes the indexing program's file and then offers to run the program on it.
TEST_F(Peak_Files, menu_command_offers_the_indexing_run) {
    Peaks(5);
    on_dialog = [](int) { winkit::Dlg_Put_Integer(1384, 20); };
    save_as = "menu.gnx";
    boxes.clear();
    box_answer = winkit::Result_No;
    ASSERT_TRUE(Peak_File_Command(40098));
    EXPECT_TRUE(std::filesystem::exists(Path("menu.gnx")));
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes.back(), "Do you want to run GANTERIX06?");
    // The free list is for no program: no question.
    boxes.clear();
    save_as = "menu.txt";
    ASSERT_TRUE(Peak_File_Command(40010));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Peak_Files, ito_and_treor_inputs) {
    Peaks(2);
    on_dialog = [](int number) {
        if (number == 167) winkit::Dlg_Put_Text(1598, "0.0");
        if (number == 168) winkit::Dlg_Put_Text(1605, "0");
    };
    save_as = "sample.ito";
    bool error = false;
    std::string message;
    Write_Peaks_File("ItoFormat", error, message);
    ASSERT_FALSE(error) << message;
    auto l = Lines("sample.ito");
    ASSERT_EQ(l.size(), 7u);
    EXPECT_EQ(l[1], "9");  // no wavelength: no control line
    EXPECT_EQ(l[3], "  11.00000");
    EXPECT_EQ(l[6], "END");
    on_dialog = [](int number) {
        if (number == 167) winkit::Dlg_Put_Text(1598, "1.540599");
    };
    Write_Peaks_File("ItoFormat", error, message);
    l = Lines("sample.ito");
    EXPECT_EQ(l[1].substr(0, 4), "00 4");
    EXPECT_NEAR(std::stod(l[1].substr(20, 10)), 1.540599, 1e-5);
    on_dialog = [](int number) {
        if (number == 168) winkit::Dlg_Put_Text(1605, "0");
    };
    save_as = "sample.inp";
    Write_Peaks_File("TreorFormat", error, message);
    ASSERT_FALSE(error) << message;
    l = Lines("sample.inp");
    EXPECT_EQ(l[1], "      11.00000    1001.00000      50.00000");
    auto has = [&l](const std::string& s) { return std::find(l.begin(), l.end(), s) != l.end(); };
    EXPECT_TRUE(has("  CHOICE=3,"));
    EXPECT_TRUE(has("  CEM=  20.,"));
    EXPECT_TRUE(has("  VOL=  1500.,"));
    EXPECT_TRUE(has("  MERIT=  10.,"));
    EXPECT_EQ(l.back(), "  END*");
}

// Every file of the peak and background commands is named in a save dialog (never the open
// dialog, which would refuse a new name) and asked about once, by the workbench, of the file it
// writes: another job's file at the name stays byte for byte on No (the command ends) and is
// replaced on Yes; a new name is written whole as typed, dots and all, in a folder whose name
// holds dots; a cancelled dialog writes nothing.
TEST_F(Peak_Files, Every_File_Is_Named_In_A_Save_Dialog_That_Asks_Before_Another_Jobs_File) {
    Peaks(3);
    Store().N_Background_Points = 2;
    Fitting().Background_Points[1] = {20.0f, 150.25f};
    Fitting().Background_Points[2] = {35.5f, 98.0f};
    on_dialog = [](int number) {
        if (number == 150) winkit::Dlg_Put_Integer(1384, 20);
        if (number == 167) winkit::Dlg_Put_Text(1598, "1.540599");
        if (number == 168) winkit::Dlg_Put_Text(1605, "0");
    };
    const struct {
        const char* command;  // its menu path
        const char* format;   // none: the background points
        const char* title;    // of its save dialog
        const char* ext;
    } commands[] = {
        {"Background > Save background", nullptr, "Save Background Points Data File", "bgr"},
        {"Peak detection > Free Format", "FreeFormat", "Save Peaks Data File", "aps"},
        {"Peak detection > Ganterix Format", "GanterixFormat", "Ganterix06 Data File", "gnx"},
        {"Peak detection > Ito Format", "ItoFormat", "Ito15 Data File", "ito"},
        {"Peak detection > modusel Format", "moduselFormat", "Save Satellites Data File", "sat"},
        {"Peak detection > Treor Format", "TreorFormat", "Treor90 Data File", "inp"},
    };
    struct Case {
        const char* what;
        std::optional<std::string> typed;  // the name given ({} for the extension); none: Cancel
        std::vector<int> answers;          // to each question
        bool written;                      // at the name typed
    };
    const Case cases[] = {
        {"another job's file, No", "my.jobs/other.{}", {winkit::Result_No}, false},
        {"another job's file, Yes", "my.jobs/other.{}", {winkit::Result_Yes_Or_OK}, true},
        {"a new name of dots", "my.jobs/run.1.v2", {}, true},
        {"a new name with the extension", "my.jobs/kcl.2.{}", {}, true},
        {"cancelled", std::nullopt, {}, false},
    };
    const auto with_ext = [](std::string name, const std::string& ext) {
        if (const auto at = name.find("{}"); at != std::string::npos) name.replace(at, 2, ext);
        return name;
    };
    const std::string folder = Path("my.jobs");
    std::filesystem::create_directories(folder);
    // The answers to the questions, in turn (No once they are used up), the save dialogs' titles
    // and the name they give, and how often the open dialog was shown.
    std::vector<int> answers;
    winkit::Set_Message_Box_Responder([&](const winkit::Message_Box& b) {
        boxes.push_back(b.text);
        if (answers.empty()) return static_cast<int>(winkit::Result_No);
        const int answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    });
    std::vector<std::string> titles;
    std::optional<std::string> typed;
    winkit::Set_Save_Dialog_Responder(
        [&](const winkit::File_Dialog& d) -> std::optional<std::string> {
            titles.push_back(d.title);
            return typed;
        });
    int opened = 0;
    winkit::Set_File_Dialog_Responder([&](const winkit::File_Dialog&) {
        ++opened;
        return std::optional<std::string>();
    });
    for (const auto& c : commands) {
        const auto run = [&](bool& failed, std::string& message) {
            if (c.format)
                Write_Peaks_File(c.format, failed, message);
            else
                Write_Background_File(failed, message);
        };
        // What the command writes at a new name, to know its file by.
        bool failed = false;
        std::string message;
        typed = Path("reference");
        std::filesystem::remove(*typed);
        run(failed, message);
        ASSERT_FALSE(failed) << c.command << ": " << message;
        const std::string first_line = console_test::File_Lines(Path("reference")).at(0);
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(c.command) + ", " + k.what);
            for (const auto& entry : std::filesystem::directory_iterator(folder))
                std::filesystem::remove(entry.path());
            const std::string other = folder + "/other." + c.ext;
            const std::string theirs = "another job's file, kept by its user\n";
            console_test::Write_File(other, theirs);
            const auto before = console_test::Folder_Files(folder);
            typed = k.typed ? std::optional(Path(with_ext(*k.typed, c.ext))) : std::nullopt;
            titles.clear();
            boxes.clear();
            answers = k.answers;
            run(failed, message);
            EXPECT_EQ(titles, std::vector<std::string>{c.title});
            EXPECT_EQ(opened, 0);
            EXPECT_EQ(boxes.size(), k.answers.size());
            for (const auto& b : boxes) EXPECT_EQ(b, "The file exist,\rDo you want overwrite it?");
            EXPECT_EQ(message.find("not found"), std::string::npos) << message;
            auto after = console_test::Folder_Files(folder);
            if (!k.written) {
                EXPECT_TRUE(failed);
                EXPECT_EQ(message, "Cancelled");
                EXPECT_EQ(after, before);
                continue;
            }
            ASSERT_FALSE(failed) << message;
            ASSERT_TRUE(typed.has_value());
            EXPECT_EQ(message, *typed);
            ASSERT_TRUE(std::filesystem::exists(*typed)) << *typed;
            EXPECT_EQ(console_test::File_Lines(*typed).at(0), first_line);
            // Nothing but the file named: the other job's file stays unless it was that one.
            const std::string name = std::filesystem::path(*typed).filename().string();
            after.erase(name);
            auto kept = before;
            kept.erase(name);
            EXPECT_EQ(after, kept);
        }
    }
}

// The numeric fields of the four parameter dialogs, in one table: each damaged form of a number
// is refused naming the field, the dialog open and nothing written; each valid form is written
// as its value (read back here from the line the program reads it from). A list of numbers (the
// search's cell, k range and divisions, its tolerance and wavelength) is written as typed once
// each of its numbers reads whole.
TEST_F(Peak_Files, EveryNumberOfTheParameterDialogsIsReadWholeOrRefused) {
    Peaks(3);
    struct Entry {
        const char* format;
        const char* file;
        int id;
        const char* what;
        // The value as written: line `line` (from 0, or counted from the keyword's line), its
        // columns [first, first + width), or the n-th number after the keyword.
        const char* key;
        int line, first, width;
        std::vector<number_forms::Valid> valid;
    };
    // Forms a field of one decimal writes as their value.
    const std::vector<number_forms::Valid> one_decimal = {{"2.5(3)", 2.5, true},
                                                          {"-.5", -0.5, false},
                                                          {"2.500000000000000000e+00", 2.5, false},
                                                          {"25.", 25.0, false},
                                                          {".25E2", 25.0, false}};
    // And one of none.
    const std::vector<number_forms::Valid> whole = {{"25(3)", 25.0, true},
                                                    {"-5.", -5.0, false},
                                                    {"2.500000000000000000e+01", 25.0, false},
                                                    {"25.", 25.0, false},
                                                    {".25E2", 25.0, false}};
    const std::vector<Entry> entries = {
        {"GanterixFormat", "t.gnx", 1390, "the field Amax", nullptr, 7, 0, 6, one_decimal},
        {"GanterixFormat", "t.gnx", 1396, "the field VOLmax", nullptr, 7, 27, 9, one_decimal},
        {"GanterixFormat", "t.gnx", 1397, "the field Wavelength", nullptr, 8, 1, 8, {}},
        {"GanterixFormat", "t.gnx", 1401, "the field EPS", nullptr, 9, 1, 8, {}},
        {"ItoFormat", "t.ito", 1602, "the field Zero shift", nullptr, 2, 0, 10, {}},
        {"TreorFormat", "t.inp", 1608, "the field Wavelength", "  WAVE=", 0, 0, 8, {}},
        {"TreorFormat", "t.inp", 1606, "the field Vol_max", "  VOL=", 0, 0, 7, whole},
        {"moduselFormat", "t.sat", 1567, "the field Cell", "CELL", 0, 2, 0, {}},
        {"moduselFormat", "t.sat", 1569, "the field K range", "K_RANGE", 0, 3, 0, {}},
        {"moduselFormat", "t.sat", 1568, "the field Tolerance", "CWTOL", 0, 1, 0, {}},
        {"moduselFormat",
         "t.sat",
         1575,
         "the field Wavelength (CW) / Dtt1(TOF)",
         "CWTOL",
         0,
         0,
         0,
         {}},
    };
    // The cell, the k range and the wavelength and tolerance with one number typed in place.
    const auto typed_in = [](int id, const std::string& t) -> std::string {
        if (id == 1567) return "5.43 5.43 " + t + " 90 90 90";
        if (id == 1569) return "0.0 0.5 0.0 " + t + " 0.0 0.5";
        return t;
    };
    std::vector<field_inventory::Field> fields;
    for (const Entry& e : entries) {
        // The file of the last value written is held until the next is: a value refused writes
        // none.
        auto last = std::make_shared<double>(0.0);
        const auto enter = [this, e, typed_in](const std::string& t) {
            std::filesystem::remove(Path(e.file));
            save_as = e.file;
            on_dialog = [e, t, typed_in](int) { winkit::Dlg_Put_Text(e.id, typed_in(e.id, t)); };
            bool error = false;
            std::string message;
            Write_Peaks_File(e.format, error, message);
        };
        const auto read_back = [this, e]() -> double {
            const std::vector<std::string> l = Lines(e.file);
            if (e.key == nullptr) {
                if (e.line >= static_cast<int>(l.size())) return -1e30;
                return std::stod(l[static_cast<std::size_t>(e.line)].substr(
                    static_cast<std::size_t>(e.first), static_cast<std::size_t>(e.width)));
            }
            for (const std::string& line : l)
                if (line.rfind(e.key, 0) == 0) {
                    const std::string rest = line.substr(std::string(e.key).size());
                    if (e.width > 0)
                        return std::stod(rest.substr(0, static_cast<std::size_t>(e.width)));
                    std::istringstream in(rest);
                    double v = 0;
                    for (int k = 0; k <= e.first; ++k) in >> v;
                    return v;
                }
            return -1e30;
        };
        const auto held = [this, e, last, read_back] {
            if (std::filesystem::exists(Path(e.file))) *last = read_back();
            return *last;
        };
        fields.push_back({e.what, false, enter, held, e.valid});
    }
    field_inventory::Check_Fields(fields, boxes);
    // An empty field is said, naming it, and nothing is written.
    std::filesystem::remove(Path("t.ito"));
    on_dialog = [](int) { winkit::Dlg_Put_Text(1598, " "); };
    save_as = "t.ito";
    boxes.clear();
    bool error = false;
    std::string message;
    Write_Peaks_File("ItoFormat", error, message);
    EXPECT_EQ(message, "Cancelled");
    EXPECT_EQ(boxes, std::vector<std::string>{"No number is given in the field Wavelength"});
    EXPECT_FALSE(std::filesystem::exists(Path("t.ito")));
    // A list of another count is refused, naming the field and what it holds.
    on_dialog = [](int) { winkit::Dlg_Put_Text(1570, "100 100"); };
    save_as = "t.sat";
    boxes.clear();
    Write_Peaks_File("moduselFormat", error, message);
    EXPECT_EQ(boxes, std::vector<std::string>{
                         "The field K divisions holds 2 numbers where it takes 3: 100 100"});
}

}  // namespace
