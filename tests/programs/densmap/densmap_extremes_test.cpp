// densmap's files at their extremes, opened as the user opens them: every number of every line of
// the map-synthesis input and of a text map set to the largest and smallest values its reader
// takes and just beyond. A file that opens leaves what the window shows (its status bar, and the
// Input Data dialog's pages, which show the job) and every file it writes whole and finite; a value
// beyond is refused naming the file and the line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "densmap_test_support.h"
#include "numerics/strings_core.h"
#include "support/number_inventory_window.h"

namespace {

using namespace densmap_test;
namespace inv = number_inventory;
using inv::Field;

// Open, the file `name` chosen in the folder, from the main window (a map read before opened
// the plot window, which is left first): refused where a box said why.
inv::Outcome Open_In_Window(const std::string& name, bool dialog) {
    if (densmap::Plot_Window_Active) densmap::Leave_Map_Plot();
    return inv::Window_Run(
        [name] {
            winkit::Set_File_Dialog_Responder([name](const winkit::File_Dialog&) {
                return (fs::current_path() / name).string();
            });
            winkit::Trigger_Menu_Command(densmap::Cmd_Open);
            winkit::Set_File_Dialog_Responder(nullptr);
            return inv::Boxes_Said() == 0 ? 0 : 1;
        },
        [dialog] {
            // The Input Data dialog shows every page of the job read, and Save writes the job's
            // lines (those the user changes in the writer's layout).
            std::string shown;
            // The plot window of a map read shows its limits in a dialog of their own.
            if (densmap::Plot_Window_Active)
                shown +=
                    inv::Opened_Texts([] { winkit::Trigger_Menu_Command(densmap::Cmd_Limits); });
            if (dialog) {
                shown += inv::Opened_Texts(
                    [] { winkit::Trigger_Menu_Command(densmap::Cmd_Edit_Title); });
                for (const std::string& line : densmap::Fourier_Input_Lines())
                    shown += "saved: " + line + "\n";
            }
            return shown + inv::Shown_Texts();
        });
}

// The numbers of a file but those of its space-group symbol ("P 1"), which is a word of the
// symbol and no number (the structure reader names a symbol it cannot build).
std::vector<Field> Numbers_Of(const inv::Program& p, const std::string& file) {
    std::vector<Field> fields;
    for (const Field& f : inv::Every_Number(p, file))
        if (quarnel::Lower_Case(f.line.substr(0, 4)) != "spgr") fields.push_back(f);
    return fields;
}

TEST_F(Densmap_Test, EveryFieldOfTheInputAtItsExtremesOpensWholeOrIsRefused) {
    inv::Program p;
    p.job = {{"job.inp",
              "titl map\ncell 6 6 6 90 90 90\nspgr P 1\nfour fobs\nf000 12 1\n"
              "atom O1 0.1 0.2 0.3\ntran matr 1 0 0 0 1 0 0 0 1\nrefl smax 0.6\ngrid 16 16 16\n"
              "scan 3\nlist dist 3.0 1.5\nfile fou job.fou\nend\n"}};
    p.run = [] { return Open_In_Window("job.inp", true); };
    inv::Check_Extremes(p, Numbers_Of(p, "job.inp"));
}

TEST_F(Densmap_Test, EveryNumberOfATextMapAtItsExtremesOpensWholeOrIsRefused) {
    inv::Program p;
    p.job = {{"job.map",
              "! a map\ntitle\nCELL 5 6 7 90 90 90\nSPGR P 1\nGRID 1 1 2 0 0 0 0 0 1\n"
              "DENSITY_MAP\n1.5 2.5\n"}};
    p.run = [] { return Open_In_Window("job.map", false); };
    inv::Check_Extremes(p, Numbers_Of(p, "job.map"));
}

}  // namespace
