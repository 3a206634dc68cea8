// Every numeric field of absentia's inputs in one table: the keyword file (threshold, n sigma,
// format, wavelength, cell, maximum angle, FWHM factor) and the reflection files in the powder,
// SHELX and free layouts. Each damaged form of a number is refused with the file and the line
// (the job as it was, no file changed); each valid form is read as its plain value. The free
// format and the powder lines are lists: a comma separates two values there.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "checker_job.h"
#include "checker_window.h"
#include "messages/messages_window.h"
#include "support/number_inventory_window.h"
#include "winkit/winkit_resource_dialog.h"

namespace {

namespace inv = number_inventory;
using absentia::Checker_Job;
using inv::Field;

// Runs `read` as the window does, with its message boxes: status 1 when it refused the file.
inv::Outcome With_Boxes(const std::function<bool()>& read) {
    return inv::Boxed_Run([&] { return read() ? 0 : 1; });
}

absentia::Checker_Reflections_Record Table;

// The reflections of the file in its layout.
inv::Outcome Read_Reflections(bool powder, int format) {
    return With_Boxes([&] {
        absentia::Create_Checker_Reflections(Table, 300);
        std::string title;
        return absentia::Read_Checker_Reflections(console_test::File_Lines("r.hkl"), powder, format,
                                                  "r.hkl", 40.0f, 1.5f, Table, title);
    });
}

TEST(Absentia_Number_Inventory, EveryNumericFieldIsReadWholeOrRefused) {
    inv::Program keys;
    keys.job = {{"job.qkf",
                 "TITL job\nFILE r.hkl\nSYST M\nTHRE 5.5\nNSIG 2.5\nHKL_ 1\nLAMB 0.71073\n"
                 "CELL 7.1 9.3 11.2 90 104.5 90\nANGM 55\nDFWH 2.0\n"}};
    keys.run = [] {
        return With_Boxes([] {
            absentia::Set_Checker_Defaults();
            return absentia::Read_Checker_Keywords("job.qkf");
        });
    };
    inv::Check_Inventory(
        keys, {{"job.qkf", "THRE {}", "5.5", inv::Plain, [] { return Checker_Job.Threshold; }},
               {"job.qkf", "NSIG {}", "2.5", inv::Plain, [] { return Checker_Job.N_Sigma; }},
               {"job.qkf", "HKL_ {}", "1", inv::Integer},
               {"job.qkf", "LAMB {}", "0.71073", inv::Plain, [] { return Checker_Job.Wavelength; }},
               {"job.qkf", "CELL 7.1 9.3 11.2 90 {} 90", "104.5", inv::Plain,
                [] { return Checker_Job.Angles(2); }},
               {"job.qkf", "ANGM {}", "55", inv::Plain, [] { return Checker_Job.Max_Angle; }},
               {"job.qkf", "DFWH {}", "2.0", inv::Plain, [] { return Checker_Job.FWHM_Factor; }}});
    inv::Program powder;
    powder.job = {{"r.hkl",
                   "a powder pattern\n6\n1 0 0 1 50 1.0 10.0 0.1\n1 1 0 1 60 1.0 12.0 0.1\n"
                   "1 1 1 1 70 1.0 14.0 0.1\n2 0 0 1 80 1.0 16.0 0.1\n"
                   "2 1 0 1 90 1.0 18.0 0.1\n2 1 1 1 30 1.0 20.0 0.1\n"}};
    powder.run = [] { return Read_Reflections(true, 0); };
    inv::Check_Inventory(
        powder,
        {{"r.hkl", "1 1 1 1 {} 1.0 14.0 0.1", "70", inv::List, [] { return Table.Intensity(3); }},
         {"r.hkl",
          "1 1 1 1 70 1.0 {} 0.1",
          "14.0",
          inv::List,
          [] { return Table.Two_Theta(3); },
          nullptr,
          {{"14.", 14.0, false}, {"1.45E1", 14.5, false}, {"+15", 15.0, false}}}});
    inv::Program shelx;
    shelx.job = {{"r.hkl",
                  "   1   2   3  123.45   12.50\n  -1   0   2   10.00    1.00\n"
                  "   0   1   1   50.00    2.00\n"}};
    shelx.run = [] { return Read_Reflections(false, 0); };
    inv::Check_Inventory(shelx, {{"r.hkl", "  -1   0   2{}    1.00", "   10.00", inv::Fixed,
                                  [] { return Table.Intensity(2); }}});
    inv::Program free;
    free.job = {{"r.hkl", "1 2 3 50.5 2\n-2 0 1 7 1\n0 1 1 20 3\n"}};
    free.run = [] { return Read_Reflections(false, 1); };
    inv::Check_Inventory(
        free, {{"r.hkl", "-2 0 1 {} 1", "7", inv::List, [] { return Table.Intensity(2); }}});
}

// A run of the job as the program makes it: started on the keyword file, which fills the
// dialog, and Run pressed, which reads the dialog, selects the groups and writes the report.
// Status 0 when the run ends with its report (the list of groups, or the reflections with too
// few of them good, which the report then shows), 1 when a file or a field was refused.
inv::Outcome Run_Window() {
    inv::Outcome o;
    winkit::Set_Message_Box_Responder([&o](const winkit::Message_Box& b) {
        o.said += b.text + "\n";
        return 1;
    });
    quarnel::Close_Info_Window();
    absentia::Start_Checker_Window({"job"});
    if (o.said.empty()) winkit::Dlg_Press_Button(absentia::Run_Button);
    winkit::Close_Dialog_Window();
    quarnel::Close_Info_Window();
    // A thousand runs open a thousand windows: each is released as it closes.
    winkit::Release_Closed_Windows();
    winkit::Set_Message_Box_Responder(nullptr);
    o.status = o.said.empty() || o.said.starts_with("Too few GOOD reflections!") ? 0 : 1;
    return o;
}

// The dialog's field that shows the value of a keyword line, by the label that names it.
const std::map<std::string, std::string> Field_Of_Key = {
    {"THRE", "Intensity observed Def."},
    {"NSIG", "Intensities > n * Sigma"},
    {"LAMB", "Lambda"},
    {"CELL", "Cell Parameters"},
    {"ANGM", "Max. Scattering Variable"},
    {"DFWH", "Min. FWHM distance"},
};

inv::Program Whole_Job(const std::string& keywords, const std::string& reflections) {
    inv::Program p;
    p.job = {{"job.qkf", keywords}, {"r.hkl", reflections}};
    p.run = Run_Window;
    // A value of the keyword file goes through the dialog: the run refuses it naming the field
    // that shows it, as it refuses what the user types there.
    p.names = [keywords](const std::string& said, const std::string& file, int line) {
        if (inv::Names_Line(said, file, line)) return true;
        if (file != "job.qkf") return false;
        const std::vector<std::string> lines = console_test::Console_Capture::split_lines(keywords);
        const auto field = Field_Of_Key.find(lines[std::size_t(line - 1)].substr(0, 4));
        return field != Field_Of_Key.end() && said.find(field->second) != std::string::npos;
    };
    return p;
}

// A powder pattern of P 21/c (its title line and the count of line 2 are the dialog's and the
// reader's), and a single-crystal list in each of the three layouts.
const std::string Powder_Keys =
    "TITL job\nFILE r.hkl\nSYST M\nTHRE 5.5\nPOWD\nLAMB 1.5406\n"
    "CELL 7.1 9.3 11.2 90 104.5 90\nANGM 55\nDFWH 2.0\n";
const std::string Powder =
    "P 21/c test Pattern\n15\n"
    "   0   1   0   1       0.30     0.55    9.5023   0.0800\n"
    "   0   1   1   1     396.00    19.90   12.5291   0.0800\n"
    "   1   0   0   1     359.00    18.95   12.8684   0.0800\n"
    "   1   1   0   1     470.00    21.68   16.0205   0.0800\n"
    "   0   0   2   1     470.00    21.68   16.3363   0.0801\n"
    "   1   0   1   1       0.40     0.63   16.8992   0.0800\n"
    "   1   0  -2   1     396.00    19.90   18.1108   0.0800\n"
    "   0   2   0   1     322.00    17.94   19.0707   0.0800\n"
    "   0   2   1   1     100.00    10.00   20.7681   0.0800\n"
    "   1   2   0   1     174.00    13.19   23.0739   0.0800\n";
const std::string Crystal =
    "   1   0   0  100.00    2.00\n   0   1   0    0.10    0.20\n   0   0   1    0.20    0.20\n"
    "   1   1   0  120.00    3.00\n   1   0   1  130.00    3.00\n   0   1   1  140.00    3.00\n"
    "   1   1   1  150.00    3.00\n   0   2   0  160.00    3.00\n   0   0   2  170.00    3.00\n";

std::string Crystal_Keys(int format) {
    return "TITL job\nFILE r.hkl\nSYST M\nTHRE 5.5\nNSIG 2.5\nHKL_ " + std::to_string(format) +
           "\nLAMB 0.71073\nCELL 7.1 9.3 11.2 90 104.5 90\n";
}

// The jobs of the extremes check: the powder pattern and the single-crystal list in each of
// the three layouts, with the fields each checks.
struct Extremes_Job {
    inv::Program program;
    std::vector<Field> fields;
};

Extremes_Job Extremes_Of(const std::string& layout) {
    if (layout == "Powder") {
        Extremes_Job j{Whole_Job(Powder_Keys, Powder), {}};
        j.fields = inv::Every_Number(j.program, "job.qkf");
        for (const Field& f : inv::Every_Number(j.program, "r.hkl"))
            if (f.line.find("Pattern") == std::string::npos) j.fields.push_back(f);
        return j;
    }
    if (layout == "Shelx") {
        Extremes_Job j{Whole_Job(Crystal_Keys(0), Crystal), {}};
        j.fields = inv::Every_Number(j.program, "job.qkf");
        for (const Field& f : inv::Every_Number(j.program, "r.hkl", inv::Fixed))
            j.fields.push_back(f);
        return j;
    }
    if (layout == "FreeFormat") {
        std::string free;
        for (const std::string& line : console_test::Console_Capture::split_lines(Crystal)) {
            std::istringstream words(line);
            std::string w, text;
            while (words >> w) text += (text.empty() ? "" : " ") + w;
            free += text + "\n";
        }
        Extremes_Job j{Whole_Job(Crystal_Keys(1), free), {}};
        j.fields = inv::Every_Number(j.program, "r.hkl");
        return j;
    }
    std::string cif =
        "data_x\nloop_\n_refln_index_h\n_refln_index_k\n_refln_index_l\n"
        "_refln_F_squared_meas\n_refln_F_squared_sigma\n";
    for (const std::string& line : console_test::Console_Capture::split_lines(Crystal))
        cif += line.substr(0, 4) + " " + line.substr(4, 4) + " " + line.substr(8, 4) + " " +
               line.substr(12, 8) + " " + line.substr(20, 8) + "\n";
    Extremes_Job j{Whole_Job(Crystal_Keys(2), cif), {}};
    j.fields = inv::Every_Number(j.program, "r.hkl", inv::Fixed);
    return j;
}

// Each layout in parts (every parts-th field from `part` on), so that each part ends well within
// a test's time on a machine busy with other work; the powder job has the most fields.
struct Extremes_Part {
    const char* layout;
    std::size_t part, parts;
};

std::vector<Extremes_Part> Extremes_Parts() {
    const std::vector<std::pair<const char*, std::size_t>> layouts = {
        {"Powder", 5}, {"Shelx", 3}, {"FreeFormat", 2}, {"Cif", 2}};
    std::vector<Extremes_Part> parts;
    for (const auto& [layout, count] : layouts)
        for (std::size_t part = 0; part < count; ++part) parts.push_back({layout, part, count});
    return parts;
}

class Absentia_Number_Extremes : public ::testing::TestWithParam<Extremes_Part> {};

// Every number of the keyword file and of the reflection files at the largest and smallest
// values their readers take and just beyond: a run that ends with its report writes every
// field of it whole and finite, and a value it cannot be made with is refused with its line,
// the report of the run before left as it was.
TEST_P(Absentia_Number_Extremes, EveryFieldAtItsExtremesEndsWellOrIsRefused) {
    const Extremes_Job job = Extremes_Of(GetParam().layout);
    ASSERT_FALSE(job.fields.empty());
    inv::Check_Extremes(job.program, job.fields, {GetParam().part, GetParam().parts});
}

INSTANTIATE_TEST_SUITE_P(Layouts, Absentia_Number_Extremes, ::testing::ValuesIn(Extremes_Parts()),
                         [](const ::testing::TestParamInfo<Extremes_Part>& info) {
                             const Extremes_Part& e = info.param;
                             return std::string(e.layout) + "Part" + std::to_string(e.part + 1) +
                                    "of" + std::to_string(e.parts);
                         });

}  // namespace
