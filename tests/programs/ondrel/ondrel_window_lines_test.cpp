// Every file the editor reads with a reader of its own, in one table: the resolution-file
// template's file, a background file imported into a pattern's points and the settings file
// ondrel.set. A tab, a no-break space, a form feed or a vertical tab reads as the blank it stands
// for; a NUL or a carriage return within a line is refused with the file and the line, the
// job's points kept; a misspelt keyword or key is named with its line, or refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/control/zid_reader.h"
#include "engine/io/run_io.h"
#include "engine/storage/job_defaults.h"
#include "numerics/findfmt.h"
#include "ondrel_pages.h"
#include "ondrel_test_support.h"
#include "support/window_readers.h"

namespace {

using namespace ondrel;
using ondrel_test::Editor_Test;
namespace wr = window_readers;
namespace fs = std::filesystem;

std::string F(float v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.7g", static_cast<double>(v));
    return b;
}

class Ondrel_Window_Lines : public Editor_Test {
  public:
    // The boxes shown while `read` runs.
    template <class Read>
    std::string Boxes_While(Read&& read) {
        const std::size_t before = boxes.size();
        read();
        std::string said;
        for (std::size_t k = before; k < boxes.size(); ++k) said += boxes[k] + "\n";
        return said;
    }

  protected:
    // The template's file loaded into its dialog: what the dialog shows of it.
    wr::Reading Template(const std::string& file) {
        wr::Reading r;
        const std::string stem = (fs::current_path() / file.substr(0, file.rfind('.'))).string();
        scripts[305] = [&r, stem] {
            winkit::Dlg_Put_Text(1460, stem);
            winkit::Dlg_Press_Button(1459);
            int type = 0;
            winkit::Dlg_Get_Integer(1488, type);
            r.values = "title " + winkit::Dlg_Get_Text(1463) + "\ntype " + std::to_string(type) +
                       "\njob " + std::to_string(winkit::Dlg_Get_Combo(1465)) + "\nprofile " +
                       std::to_string(winkit::Dlg_Get_Combo(1470)) + "\n";
            for (const auto& [grid, columns] :
                 {std::pair{1461, 3}, {1469, 3}, {1503, 3}, {1471, 2}, {1485, 6}}) {
                r.values += std::to_string(grid);
                for (int c = 1; c <= columns; ++c)
                    r.values += " " + winkit::Dlg_Grid_Get_Text(grid, 1, c);
                r.values += "\n";
            }
            winkit::Dlg_Press_Button(1486);
        };
        r.said = Boxes_While([] { Edit_IRF_Template(); });
        r.read = r.said.empty();
        return r;
    }

    // The background file imported into pattern 1: the job's first points after it.
    wr::Reading Background(const std::string& file) {
        wr::Reading r;
        std::string refusal;
        Import_Background_File((fs::current_path() / file).string(), 1, &refusal);
        r.said = refusal;
        r.read = refusal.empty();
        for (int k = 1; k <= 4; ++k) r.values += F(engine::Pattern_Block.Bkg_Pos(k, 1)) + "\n";
        return r;
    }

    // The settings file as the editor reads it when it starts.
    wr::Reading Settings(const std::string& file) {
        fs::create_directories(scratch_.path() / ".mlds");
        fs::copy_file(file, scratch_.path() / ".mlds" / "ondrel.set",
                      fs::copy_options::overwrite_existing);
        wr::Reading r;
        r.said = Boxes_While([] { Read_Editor_Settings(); });
        r.read = r.said.find("NUL") == std::string::npos &&
                 r.said.find("carriage return") == std::string::npos &&
                 r.said.find("control character") == std::string::npos;
        const Editor_Settings_Record& s = Editor_Settings;
        r.values = "editor " + s.external_editor + "\nengine " + s.engine_program + "\nbrowser " +
                   s.browser + "\nlast " + s.last_directory + "\ntools " +
                   std::to_string(s.tool_count) + "\n";
        for (int k = 1; k <= s.tool_count; ++k)
            r.values += s.tools[std::size_t(k - 1)].command_line + " | " +
                        s.tools[std::size_t(k - 1)].menu_text + "\n";
        return r;
    }
};

// The engine's values that tell one reading of a control file from another.
std::string Job_Values() {
    std::string v = "title " + std::string(quarnel::Trimmed(engine::Run_Controls.Job_Title)) +
                    "\npatterns " + std::to_string(engine::Dimensions.Number_of_Patterns) +
                    "\nphases " + std::to_string(engine::Phase_Flags.Nph) + "\n";
    return v;
}

// The control file opened in the editor, by its code.
wr::Reading Editor_Reads(Ondrel_Window_Lines& test, const std::string& file) {
    wr::Reading r;
    Job_Code() = (fs::current_path() / file.substr(0, file.rfind('.'))).string();
    r.said = test.Boxes_While([&r] { r.read = Load_Job(); });
    r.values = Job_Values();
    return r;
}

// The control file as marl reads it: the engine's reader on the file open on unit 1.
wr::Reading Marl_Reads(const std::string& file) {
    wr::Reading r;
    engine::Reset_Job_Defaults();
    engine::Engine_Error = false;
    quarnel::FindFMT_Error_Code = 0;
    quarnel::FindFMT_Messages.nlines = 0;
    namespace rt = quarnel::runtime;
    if (rt::Open_Unit(1, file, {rt::File_Status::Old, rt::File_Action::Read}) != rt::IO_OK) {
        r.said = "cannot open " + file;
        return r;
    }
    try {
        engine::Read_ZID_File();
        r.read = !engine::Engine_Error && quarnel::FindFMT_Error_Code == 0;
        r.said = std::string(quarnel::Trimmed(engine::Engine_Error_Text));
    } catch (const engine::Run_Stop& stop) {
        r.said = stop.what();
    }
    if (rt::Unit_Is_Open(1)) rt::Close_Unit(1);
    engine::Engine_Error = false;
    r.values = Job_Values();
    return r;
}

// A control file saved with a UTF-8 byte-order mark, and its first, middle and last lines padded to
// 100 000 characters: the editor reads each as marl does.
TEST_F(Ondrel_Window_Lines, A_Byte_Order_Mark_And_A_Long_Line_Read_As_Marl_Reads_Them) {
    Open("fap");
    const std::string zid = console_test::Read_File(fs::path(EXAMPLES_DIR) / "fap" / "fap.zid");
    const wr::Files others = {
        {"FAP.XRA", console_test::Read_File(fs::path(EXAMPLES_DIR) / "fap" / "FAP.XRA")}};
    const auto editor = [this](const std::string& file) { return Editor_Reads(*this, file); };
    wr::Check_Mark_And_Long_Line(editor, "fap.zid", zid,
                                 {.console = Marl_Reads, .others = others, .keeps_job = true});
}

TEST_F(Ondrel_Window_Lines, EveryLineOfEveryFileHoldsTheLineRules) {
    Start({});
    const auto irf = [this](const std::string& file) { return Template(file); };
    const std::string resolution =
        "Two-axis test instrument ireso    1\n"
        "! a note\n"
        "JOBT NEUT\n"
        "PROF      5         0.3000      0.0000      0.0000\n"
        "WAVE       1.5406      1.5444      0.5000\n"
        "THRG       5.0000      0.0500    120.0000\n"
        "ASYM       0.0100      0.0200\n"
        "     0.01000    -0.02000     0.03000     0.00100     0.00200     0.00000\n";
    // The title line is free text.
    const wr::Line_Options template_lines{
        .keyword_line = [](int line, const std::string&) { return line > 1; }};
    wr::Check_Separators(irf, "d1b.irf", resolution);
    wr::Check_Line_Faults(irf, "d1b.irf", resolution);
    wr::Check_Misspelt(irf, "d1b.irf", resolution, template_lines);
    wr::Check_Keyword_Ends(irf, "d1b.irf", resolution, template_lines);

    Open("fap");
    const auto background = [this](const std::string& file) { return Background(file); };
    const std::string points =
        "! background of run 7\n 10.0 100.0\n20.0 200.0\n30.0 300.0 51.0\n40.0 250.0\n";
    const wr::Line_Options job{.keeps_job = true};
    wr::Check_Separators(background, "bg.bgr", points, job);
    wr::Check_Line_Faults(background, "bg.bgr", points, job);

    const auto settings = [this](const std::string& file) { return Settings(file); };
    const std::string set =
        "! External ASCII Editor for ondrel\n  Editor = kate\n \n"
        "! Executable Marlinde program\n  Marlinde = marl\n \n"
        "! Browser for Linux version\n  Browser = firefox\n \n"
        "! Last Directory Worked\n  LastDirectory = /data/jobs\n \n"
        "! External Programs\n  Tools Defined = vesta -open job.vesta Text= Viewer\n \n";
    wr::Check_Separators(settings, "ondrel.set", set);
    wr::Check_Line_Faults(settings, "ondrel.set", set);
    wr::Check_Misspelt(settings, "ondrel.set", set);
    wr::Check_Keyword_Ends(settings, "ondrel.set", set);
}

}  // namespace
