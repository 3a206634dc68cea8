// The inventories of the windowed programs' readers: a reading as a window makes it, with what
// its message boxes said, and what the windows show after it. A window's reading given to
// Check_Extremes as Window_Run holds what the windows show to the rule of a run's outputs (no
// field of asterisks, no nan or infinity), as the console's text is held; and a refusal that
// changed what they show is not the refusal the check asks for.
#pragma once

#include <functional>
#include <string>

#include "support/number_inventory.h"
#include "winkit/winkit.h"
#include "winkit/winkit_resource_dialog.h"

namespace number_inventory {

namespace detail {
inline int boxes_said = 0;
}

// The boxes the reading that Boxed_Run runs has shown so far: for a reading whose refusal is its
// box (a window's command).
inline int Boxes_Said() {
    return detail::boxes_said;
}

// Runs `read` (its status: 0 read, 1 refused) with the boxes answered and their texts kept.
inline Outcome Boxed_Run(const std::function<int()>& read) {
    Outcome o;
    detail::boxes_said = 0;
    winkit::Set_Message_Box_Responder([&o](const winkit::Message_Box& b) {
        o.said += b.text + "\n";
        ++detail::boxes_said;
        return 1;
    });
    o.status = read();
    winkit::Set_Message_Box_Responder(nullptr);
    return o;
}

// What the windows show now, a text a line: the main window's title, text pane and status bar,
// the dialog window's status bar, and every control of the current dialog by its number (a
// label, a field, a check's text, a grid's row titles and cells, a tree's items).
inline std::string Shown_Texts() {
    namespace wk = winkit;
    std::string shown;
    const auto line = [&](const std::string& where, const std::string& text) {
        if (!text.empty()) shown += where + ": " + text + "\n";
    };
    line("title", wk::Main_Window_Title());
    line("pane", wk::Pane_Text());
    for (int part = 1; part <= 8; ++part) {
        line("status " + std::to_string(part), wk::Status_Text(part));
        line("dialog status " + std::to_string(part), wk::Dialog_Status_Text(part));
    }
    const wk::Dialog_Resource* dialog = wk::Dlg_Current_Resource();
    if (!dialog) return shown;
    for (const wk::Dialog_Control& c : dialog->controls) {
        const std::string id = std::to_string(c.id);
        switch (c.kind) {
            case wk::Dialog_Control_Kind::Grid:
                for (int row = 1; row <= wk::Dlg_Grid_Row_Count(c.id); ++row) {
                    const std::string at = id + " row " + std::to_string(row);
                    line(at, wk::Dlg_Grid_Get_Row_Title(c.id, row));
                    for (int column = 1; column <= wk::Dlg_Grid_Column_Count(c.id); ++column)
                        line(at + " column " + std::to_string(column),
                             wk::Dlg_Grid_Get_Text(c.id, row, column));
                }
                break;
            case wk::Dialog_Control_Kind::Tree:
                for (const wk::Tree_Entry& e : wk::Dlg_Tree_Items(c.id)) line(id, e.text);
                break;
            case wk::Dialog_Control_Kind::Integer:
                line(id, std::to_string(wk::Dlg_Get_Integer(c.id)));
                break;
            default:
                line(id, wk::Dlg_Get_Text(c.id));
        }
    }
    return shown;
}

// A reading as the window makes it (`read` gives 0 read, 1 refused), with the boxes answered:
// what they said, then what the windows show after it (`shown`). A refusal leaves the windows
// showing what they showed before it; one that did not is given status 2, its change said.
inline Outcome Window_Run(const std::function<int()>& read,
                          const std::function<std::string()>& shown = Shown_Texts) {
    const std::string before = shown();
    Outcome o = Boxed_Run(read);
    const std::string after = shown();
    if (o.status == 1 && after != before) {
        o.status = 2;
        o.said += "a refused reading changed what the windows show:\n" + after;
    } else {
        o.said += after;
    }
    return o;
}

}  // namespace number_inventory
