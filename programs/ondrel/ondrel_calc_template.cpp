// The simple-calculation template (213): the job in the editor made into the calculation of a
// powder pattern from a structure (imported here or just before), with the default instrument
// or a resolution file.

#include <filesystem>

#include "engine/data/resolution_file.h"
#include "engine/io/run_io.h"
#include "engine/storage/atom_slots.h"
#include "engine/storage/data_model.h"
#include "engine/storage/job_defaults.h"
#include "frontend/file_names.h"
#include "messages/messages.h"
#include "numerics/fixed_text.h"
#include "ondrel.h"
#include "ondrel_dialogs.h"
#include "winkit/winkit_resource_dialog.h"

namespace ondrel {

namespace {

namespace fs = std::filesystem;
using K = winkit::Dialog_Control_Kind;
using engine::Pattern_Block;
using engine::Phase_Flags;
using winkit::Cell_Kind;

constexpr int Template_Dialog = 213;
// Caps the rows of grid 1376. Field 1390 accepts up to 300, so a count of 150 still gives 100
// rows.
constexpr int Magnetic_Rows = 100;
// The phase-pattern slots a resolution file supplies: the instrument's widths and shapes.
constexpr std::array<int, 22> Resolution_Slots = {3,  4,  5,  14, 15, 16, 33, 34, 35, 36, 37,
                                                  43, 44, 45, 46, 47, 48, 49, 60, 61, 62, 63};

// The control ids set here are the link to the rest of the file: the handlers and
// Show_Template_Structure address every control by number, so an id changed here must change there
// too.
winkit::Dialog_Resource template_resource() {
    winkit::Dialog_Resource d{Template_Dialog, "Simple Calculation Template", {}};
    auto& v = d.controls;
    // The last argument ties radios together: group 1 holds the three job types, group 2 the
    // choice between default values and a file.
    auto radio = [](int id, const char* text, int row, int column, int group) {
        auto c = winkit::Make_Control(id, K::Radio, text, row, column);
        c.group = group;
        return c;
    };
    v.push_back(winkit::Make_Control(1360, K::Group, "Type", 0, 0, 1, 3));
    v.push_back(radio(1377, "Xray", 0, 0, 1));
    v.push_back(radio(1379, "Neutron", 0, 1, 1));
    v.push_back(radio(1384, "T.O.F.", 0, 2, 1));
    v.push_back(winkit::Make_Control(1361, K::Group, "Instrumental Resolution File", 1, 0, 2, 3));
    v.push_back(radio(1245, "Default values", 1, 0, 2));
    v.push_back(radio(1450, "IRF File", 1, 1, 2));
    v.push_back(winkit::Make_Control(1370, K::Edit, "", 2, 0, 1, 2));
    v.push_back(winkit::Make_Control(1105, K::Button, "Browse", 2, 2));
    v.push_back(winkit::Make_Control(1362, K::Group, "Import Files", 3, 0, 1, 3));
    v.push_back(winkit::Make_Control(1451, K::Button, "Shelx", 3, 0));
    v.push_back(winkit::Make_Control(1452, K::Button, "Cif", 3, 1));
    v.push_back(winkit::Make_Control(1456, K::Button, "Ascii", 3, 2));
    auto tabs = winkit::Make_Control(1388, K::Tabs, "", 4, 0, 1, 3);
    tabs.items = {"Cell Parameters/ SpaceGroup", "Atoms Information"};
    v.push_back(tabs);
    // Places a control on a page of tab control 1388. Pages count from 1, and rows start again at
    // 0 on each page, which is why grids 1372 and 1374 both sit at row 0.
    auto on = [](winkit::Dialog_Control c, int page) {
        c.tab = 1388;
        c.page = page;
        return c;
    };
    // All columns are text cells, so numbers reach them already formatted, through
    // Dlg_Grid_Put_Real.
    auto grid = [&](int id, std::vector<std::string> titles, int row, int page) {
        auto g = on(winkit::Make_Control(id, K::Grid, "", row, 0, 1, 3), page);
        for (auto& t : titles) g.columns.push_back({t, Cell_Kind::Text, {}});
        return g;
    };
    v.push_back(grid(1372, {"a", "b", "c", "alpha", "beta", "gamma"}, 0, 1));
    v.push_back(on(winkit::Make_Control(1378, K::Label, "Space Group:", 1, 0), 1));
    v.push_back(on(winkit::Make_Control(1373, K::Edit, "", 1, 1, 1, 2), 1));
    v.push_back(on(winkit::Make_Control(1375, K::Check, "Magnetic Phase", 2, 0), 1));
    v.push_back(on(winkit::Make_Control(1380, K::Label, "Number of total Operators:", 3, 0), 1));
    auto count = on(winkit::Make_Control(1390, K::Integer, "", 3, 1), 1);
    count.minimum = 0;
    count.maximum = 300;
    v.push_back(count);
    v.push_back(grid(1376, {"Num", "Symmetry", "Phase"}, 4, 1));
    v.push_back(grid(1374, {"Name", "Type", "X", "Y", "Z", "B", "Occ"}, 0, 2));
    v.push_back(grid(1395, {"Rx", "Ry", "Rz", "Ix", "Iy", "Iz", "MPhase"}, 1, 2));
    // Ids 1, 2 and 9 are the values the button handler switches on for OK, Cancel and Help.
    v.push_back(winkit::Make_Control(1, K::Button, "OK", 5, 0));
    v.push_back(winkit::Make_Control(2, K::Button, "Cancel", 5, 1));
    v.push_back(winkit::Make_Control(9, K::Button, "Help", 5, 2));
    return d;
}

// Copies phase 1 of the current job into the dialog. It runs at opening when a structure is
// already given, and again after the import buttons, so it must cope with a job that has no phase
// or no atoms.
void Show_Template_Structure() {
    // Columns 1 to 3 are the cell lengths, shown with six decimals; 4 to 6 are the angles, with
    // three, so 90 appears as 90.000.
    for (int k = 1; k <= 6; ++k)
        winkit::Dlg_Grid_Put_Real(1372, 1, k, Pattern_Block.Saved_Cell(1, k, 1),
                                  k <= 3 ? "(f11.6)" : "(f11.3)");
    winkit::Dlg_Put_Text(1373, Phase_Flags.Space_Group_Symbol(1));
    winkit::Dlg_Enable(1390, false);
    winkit::Dlg_Enable(1376, false);
    // The atom count of phase 1 is read only when a phase exists; otherwise the grid gets zero
    // rows and the loop is skipped.
    const int n = Phase_Flags.Nph >= 1 ? Phase_Flags.Nat(1) : 0;
    winkit::Dlg_Grid_Rows(1374, n);
    namespace slot = engine::atom_slot;
    for (int i = 1; i <= n; ++i) {
        const auto& a = engine::Atom_Arrays;
        winkit::Dlg_Grid_Row_Title(1374, i, "Atom #" + std::to_string(i));
        winkit::Dlg_Grid_Put_Text(1374, i, 1, a.Atom_Label(i));
        winkit::Dlg_Grid_Put_Text(1374, i, 2, a.Atom_Type(i));
        // The order must follow the columns of grid 1374 after Name and Type: X at index 0 goes to
        // column 3, Occ at index 4 to column 7.
        const int slots[] = {slot::X, slot::Y, slot::Z, slot::Biso, slot::Occ};
        for (int c = 0; c < 5; ++c)
            winkit::Dlg_Grid_Put_Real(1374, i, 3 + c, a.xl(i, slots[c]), "(f10.5)");
    }
    winkit::Dlg_Enable(1395, false);
}

// The kind picks the file dialog and is then handed on to Import_Structure. A cancelled dialog
// leaves chosen empty, and nothing is imported.
void import_from_template(bool& given, std::string_view kind) {
    std::optional<std::string> chosen;
    if (kind == "cif") chosen = Select_CIF_Import_File();
    if (kind == "shelx") chosen = Select_SHELX_Import_File();
    if (kind == "ascii") {
        const std::string last(quarnel::Trimmed(Editor_Settings.last_directory));
        chosen = winkit::Open_File_Dialog(
            {"Ascii Input File|*.*|",
             last.empty() ? "*.*" : last + Editor_Settings.separator + "*.*",
             "Marlinde Editor Files"});
    }
    if (chosen) {
        std::string message;
        if (!Import_Structure(*chosen, kind, message)) quarnel::Report_Error(message);
    }
    // Shared with the OK branch through the reference: once set, OK builds on the current job
    // instead of resetting it.
    given = true;
    Show_Template_Structure();
}

}  // namespace

// Only the presence of mode counts, as the sign that a structure is already in the job; its text
// is not read. The opening and button lambdas hold given by reference, so they must not outlive
// this call.
void Edit_Calculation_Template(std::optional<std::string_view> mode) {
    bool given = mode.has_value();
    auto opening = [&] {
        winkit::Dlg_Put_Check(1377, true);
        winkit::Dlg_Put_Check(1245, true);
        winkit::Dlg_Set_Colour(1390, 255 + 256 * 255);
        winkit::Dlg_Enable(1390, false);
        winkit::Dlg_Enable(1376, false);
        winkit::Dlg_Enable(1370, false);
        winkit::Dlg_Enable(1105, false);
        if (given) Show_Template_Structure();
    };
    winkit::Dialog_Handlers handlers;
    handlers.changed = [](int id) {
        // Either radio of the pair can report the change, so the state is read from 1450 and not
        // from the id.
        if (id == 1245 || id == 1450) {
            const bool file = winkit::Dlg_Get_Check(1450);
            winkit::Dlg_Enable(1370, file);
            winkit::Dlg_Enable(1105, file);
        }
        // The operator grid needs both the magnetic check and a count above zero. Ticking the box
        // with a count of 0 enables only the count field; entering 12 then opens the grid with 12
        // rows.
        if (id == 1375 || id == 1390) {
            const bool magnetic = winkit::Dlg_Get_Check(1375);
            int n = 0;
            winkit::Dlg_Get_Integer(1390, n);
            winkit::Dlg_Enable(1390, magnetic);
            winkit::Dlg_Enable(1376, magnetic && n > 0);
            if (magnetic && n > 0) winkit::Dlg_Grid_Rows(1376, std::min(n, Magnetic_Rows));
        }
        if (id == 1374 || id == 1395) winkit::Dlg_Enable(1395, winkit::Dlg_Get_Check(1375));
    };
    // Returning true ends the dialog, as Cancel does; false keeps it open, as after an import or a
    // refused OK.
    handlers.button = [&](int button) {
        switch (button) {
            case 1451:
                import_from_template(given, "shelx");
                return false;
            case 1452:
                import_from_template(given, "cif");
                return false;
            case 1456:
                import_from_template(given, "ascii");
                return false;
            case 1105: {
                const auto chosen = winkit::Open_File_Dialog(
                    {"Name of Instrumental Resolution File|*.irf|", "", "IRF Files"});
                if (chosen) {
                    std::string name = *chosen;
                    // A name without an extension gets one: "lab" becomes "lab.irf", while
                    // "lab.dat" stays as chosen.
                    if (quarnel::frontend::File_Extension(name).empty()) name += ".irf";
                    winkit::Dlg_Put_Text(1370, name);
                }
                return false;
            }
            case 9:
                Show_Help_Page("dialog_template.htm");
                return false;
            case 2:
                return true;
            // OK is the one case that leaves the switch; its work follows below.
            case 1:
                break;
            default:
                return false;
        }
        // The resolution file is checked before the job changes: a refused OK leaves the job.
        const bool irf = winkit::Dlg_Get_Check(1450);
        std::string name = winkit::Dlg_Get_Text(1370);
        // For a name of blanks only, find_first_not_of gives npos; the min turns that into the
        // length, so substr returns an empty string instead of throwing.
        name = std::string(
            quarnel::Trimmed(name.substr(std::min(name.find_first_not_of(' '), name.size()))));
        if (irf && name.empty()) {
            quarnel::Report_Error("Instrumental Resolution File is necessary...");
            return false;
        }
        if (irf && !fs::exists(name)) {
            quarnel::Report_Error("The resolution file " + name + " does not exist");
            return false;
        }
        // The engine reads the file into the new job: one it would stop at is refused first.
        if (irf) {
            if (const std::string refusal = IRF_File_Refusal(name); !refusal.empty()) {
                quarnel::Report_Error(refusal);
                return false;
            }
        }
        // Without a given structure the job starts afresh, and the title is tested after the reset
        // so that a blank one gets a default.
        if (!given) {
            Reset_To_One_Phase_Job();
            if (quarnel::Trimmed(engine::Run_Controls.Job_Title).empty())
                engine::Run_Controls.Job_Title = "COMM";
        }
        Job_Is_New = true;
        Job_Modified = true;
        // An imported structure's job stays that file's, for the question before a save
        // replaces another job's control file.
        Forget_Job_File(Job_Source());
        Pattern_Block.Ls2(1) = 4;
        // T.O.F. is tested first and also sets Uni. Otherwise Neutron gives 3, and X-ray is what
        // remains, giving 2.
        if (winkit::Dlg_Get_Check(1384)) {
            Pattern_Block.Job(1) = -3;
            Pattern_Block.Uni(1) = 1;
        } else {
            Pattern_Block.Job(1) = winkit::Dlg_Get_Check(1379) ? 3 : 2;
        }
        Pattern_Block.Prf(1) = 3;
        if (!irf) return true;
        engine::Resolution_File_Names(1) = name;
        Pattern_Block.Res(1) = Read_IRF_Resolution_Type(name);
        // A type of 0 ends OK here: the file is not read, and the phase values below stay
        // untouched.
        if (Pattern_Block.Res(1) == 0) return true;
        // Cleared first, so that a flag found set afterwards comes from this read. The read can
        // fail in two ways, by throwing Run_Stop or by setting the flag, and both are reported and
        // keep the dialog open.
        engine::Engine_Error = false;
        try {
            engine::Read_Resolution_File(1);
        } catch (const engine::Run_Stop& stop) {
            quarnel::Report_Error(stop.what());
            return false;
        }
        if (engine::Engine_Error) {
            quarnel::Report_Error(quarnel::Trimmed(engine::Engine_Error_Text));
            engine::Engine_Error = false;
            return false;
        }
        // Reached only after a successful read. The widths and shapes now come from the file, so
        // the phase's own values in these slots are set to zero.
        for (int s : Resolution_Slots)
            engine::Phase_Pattern_Params.Phase_Param_Values(1, s, 1) = 0.0f;
        // Types 5 and 6 give the phase its own Npr, 9 or 10; for other types it is left as it was.
        if (Pattern_Block.Res(1) == 5) Pattern_Block.Phase_Npr(1, 1) = 9;
        if (Pattern_Block.Res(1) == 6) Pattern_Block.Phase_Npr(1, 1) = 10;
        return true;
    };
    Run_Opened_Dialog(template_resource(), handlers, opening);
}

}  // namespace ondrel
