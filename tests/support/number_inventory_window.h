// The inventories of the windowed programs' readers: a reading as a window makes it, with what
// its message boxes said, and what the windows show after it. A window's reading given to
// Check_Extremes as Window_Run holds what the windows show (Shown_Texts, and the forms its
// commands open, Opened_Texts) to the rule of a run's outputs (no field of asterisks, no nan or
// infinity), as the console's text is held; and a refusal that changed what they show is not the
// refusal the check asks for.
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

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

// Every control of the current dialog by its number, a text a line (a label, a field, a check's
// text, a grid's row titles and cells, a tree's items); nothing when no dialog is open.
inline std::string Dialog_Texts() {
    namespace wk = winkit;
    std::string shown;
    const auto line = [&](const std::string& where, const std::string& text) {
        if (!text.empty()) shown += where + ": " + text + "\n";
    };
    const wk::Dialog_Resource* dialog = wk::Dlg_Current_Resource();
    for (const wk::Dialog_Control& c :
         dialog ? dialog->controls : std::vector<wk::Dialog_Control>{}) {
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

// What the windows show now, a text a line: the main window's title and status bar, the dialog
// window's status bar, the current dialog (Dialog_Texts), and last the main window's text pane,
// a log that a reading adds to.
inline std::string Shown_Texts() {
    namespace wk = winkit;
    std::string shown;
    const auto line = [&](const std::string& where, const std::string& text) {
        if (!text.empty()) shown += where + ": " + text + "\n";
    };
    line("title", wk::Main_Window_Title());
    for (int part = 1; part <= 8; ++part) {
        line("status " + std::to_string(part), wk::Status_Text(part));
        line("dialog status " + std::to_string(part), wk::Dialog_Status_Text(part));
    }
    shown += Dialog_Texts();
    line("pane", wk::Pane_Text());
    return shown;
}

// What the forms and dialogs that `open` brings up show of the job, each answered with Cancel:
// a form's fields by their values, a modal dialog's controls and a modeless dialog it leaves
// open (closed then) as Dialog_Texts gives them, a box's text. For a window whose values are
// shown in the forms its commands open, beside Shown_Texts.
inline std::string Opened_Texts(const std::function<void()>& open) {
    namespace wk = winkit;
    std::string shown;
    wk::Set_Form_Responder([&shown](wk::Dialog_Resource& form) {
        for (const wk::Dialog_Control& c : form.controls) {
            const std::string at = form.title + " " + std::to_string(c.id) + ": ";
            if (c.kind == wk::Dialog_Control_Kind::Integer)
                shown += at + std::to_string(c.number) + "\n";
            else if (!c.value.empty())
                shown += at + c.value + "\n";
        }
        return false;
    });
    wk::Set_Dialog_Responder([&shown](int number) {
        shown += "dialog " + std::to_string(number) + ":\n" + Dialog_Texts();
    });
    wk::Set_Message_Box_Responder([&shown](const wk::Message_Box& b) {
        shown += "box: " + b.text + "\n";
        return b.buttons == wk::Buttons_OK ? int(wk::Result_Yes_Or_OK) : int(wk::Result_No);
    });
    const int current = wk::Dlg_Current();
    open();
    if (const int left = wk::Dlg_Current(); left != current && left > 0) {
        shown += "dialog " + std::to_string(left) + ":\n" + Dialog_Texts();
        wk::Dlg_Unload(left);
    }
    // The dialogs closed go now: the thousands a check opens would slow every one after them.
    wk::Release_Closed_Windows();
    wk::Set_Form_Responder(nullptr);
    wk::Set_Dialog_Responder(nullptr);
    wk::Set_Message_Box_Responder(nullptr);
    return shown;
}

// A reading as the window makes it (`read` gives 0 read, 1 refused), with the boxes answered:
// what the windows show after it (`shown`), then what the boxes said. A refusal leaves the windows
// showing what they showed before it, but for lines added at the end (the log of the text pane,
// which Shown_Texts gives last); one that did not is given status 2, its change said.
inline Outcome Window_Run(const std::function<int()>& read,
                          const std::function<std::string()>& shown = Shown_Texts) {
    const std::string before = shown();
    Outcome o = Boxed_Run(read);
    const std::string after = shown();
    if (o.status == 1 && after.compare(0, before.size(), before) != 0) {
        o.status = 2;
        // The lines it changed, as they were and as they are.
        const auto lines = [](const std::string& text) {
            return console_test::Console_Capture::split_lines(text);
        };
        const std::vector<std::string> was = lines(before), is = lines(after);
        std::string changed;
        for (std::size_t k = 0, shown = 0; k < std::max(was.size(), is.size()) && shown < 2; ++k)
            if (k >= was.size() || k >= is.size() || was[k] != is[k]) {
                changed += "  was: " + (k < was.size() ? was[k] : std::string()) + "\n" +
                           "  now: " + (k < is.size() ? is[k] : std::string()) + "\n";
                ++shown;
            }
        o.said += "a refused reading changed what the windows show:\n" + changed;
    } else {
        // What the boxes said last, where a failure's message shows it.
        o.said = after + o.said;
    }
    return o;
}

}  // namespace number_inventory
