// A walk through every form and dialog a windowed program opens, as the menu walk (menu_walk.h)
// goes through its commands: every enabled command of every window is run once, the forms and
// dialogs it opens are noted, and so are those that their push buttons open, however deep; a
// form the test does not know fails the walk, and so does a form of its table that the walk
// never reaches. A modeless dialog that a command leaves open is closed by its close box, as
// the user closes it, so that the command opens it again. In each known form, every control that
// holds numbers is typed into as a user types: each damaged form of a number
// (number_forms::Damaged, and the forms a list read or a reader of its own takes for another
// number: 1+5, 2*0.4, 15-1, 4d-1, 1/2, 1,5, a list where one value is asked, a trailing word, a
// value too many or too few) must be refused in a box that names the field (and the word, where one
// word is at fault) with the value the program holds kept; each valid form
// (number_forms::Valid_Forms, or the control's own) must be read whole, without a box; each end of
// what a field holds (Bounds: 2147483647, 1e-320) is read whole or refused so. A control that shows
// a number as a label, where the form asks for it, fails the walk; so does an editable control the
// form's table does not name.
//
// Each known form (but the main window's own) is then worked once more as a user who changes
// his mind: every control that holds numbers (a spin box aside) is typed with a valid value
// other than its own, the last one typed then with a damaged one; its values are taken (OK),
// which must be refused, and the form and each form on the way to it are cancelled. The program
// holds what it held before: what its Save writes (Options::saved) is the same to the byte, or,
// without a Save, each control shows as before when its form opens again; and no file of the
// working folder changed.
//
// How a program's test uses it: it brings the program to the state whose forms it walks (opens
// a job), in folders of its own (window_test::Own_Walk_Places), names the further states in
// which its commands open other forms (Options::states: a view, a pattern of another kind; each
// set up again before each command, where the one before left it), and gives a table of its
// forms:
//
//     const std::vector<form_walk::Form> forms = {
//         // A modal dialog or a form (Run_Form), by the title it opens with (and its number,
//         // where one dialog title stands for several): the controls that hold numbers, how
//         // many each takes, the editable controls that hold texts, and those that show numbers
//         // the user does not type (results); OK (button 1) takes the values.
//         {.title = "Setting the dimensions of Marlinde Arrays",
//          .numbers = {{.id = 1048, .integer = true}, {.id = 1052, .good = "0.7"}}},
//         // A grid's cells by the grid and the column (from 1); the first row that can be typed
//         // into is typed into, or the rows given.
//         {.title = "Atoms", .numbers = {{.id = 1009, .column = 3}}, .texts = {{1009, 1}}},
//         // The main window's own dialog (Open_Dialog_Window): reached at once, each field
//         // taken by the button the test names, and what the program holds given by `held`
//         // (the window keeps showing what was typed).
//         {.title = "symora",
//          .numbers = {{.id = Axes_Field, .count = 3, .good = "5 6 7", .confirm = Metrics_Button,
//                       .held = [] { return std::vector<double>{a, b, c}; }}},
//          .window = true},
//     };
//     const form_walk::Walk walk = form_walk::Walk_Forms(forms, {.leave_out = {"Exit"},
//                                                                .stand_ins = dir / "walk bin"});
//     EXPECT_TRUE(walk.faults.empty()) << window_test::Joined(walk.faults);
//
// Without `held`, what the program holds is what the form shows when its command opens it again
// (the walk opens it before and after each trial); a form whose values go elsewhere (a
// calculation, a file) gives `held`. A control that a choice enables gets `prepare`, run in the
// open form before it is typed into. A range the program keeps (a length above zero) is given
// by `valid`, the valid forms it reads in place of the shared ones, and forms it reads by a rule
// of its own (named in the test) by `skip`. The forms a command opens only after a file is
// chosen are reached with `open_file`, which answers the file dialogs; a window whose commands
// are the buttons of its dialog is walked with `push_buttons`. An integer spin box
// (Dialog_Control_Kind::Integer) takes digits alone and is only named in the table. A valid form
// meets no box, but for those `after` names (what a run found once it had taken the values).
// The designated initialisers follow the order of the members below. As the menu walk, it
// leaves every dialog of the kit answered cautiously; a test that shows dialogs afterwards sets
// its own responders again.
//
// One walk with an empty table names every form a program opens ("a form the walk does not
// know"), and each form named with an empty row names the controls its row needs: a table is
// written from the walk's own faults. A field of several numbers is read through the kit
// (Dlg_Get_Reals, Form_Get_Reals, or Field_Numbers_Refusal for a program's own message), which
// refuses what the walk types there as the walk expects.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "numerics/strings_numbers.h"
#include "support/menu_walk.h"
#include "support/number_forms.h"
#include "winkit/winkit.h"
#include "winkit/winkit_commands.h"
#include "winkit/winkit_resource_dialog.h"
#include "winkit/winkit_services.h"

namespace form_walk {

// A control of a form, or the cells of one column of a grid.
struct Place {
    int id = 0;
    int column = 0;  // a grid's column, from 1; 0 for any other control
};

// A control that holds numbers.
struct Number_Control {
    int id = 0;
    int count = 1;               // how many numbers it takes
    int column = 0;              // a grid's column, from 1
    std::vector<int> rows = {};  // a grid's rows typed into; none: the first that can be
    bool integer = false;
    std::string name = {};  // what a refusal names it by; empty: the kit's name (its label)
    // A value it takes (all its numbers, blank-separated); empty: what it shows as it opens.
    std::string good = {};
    std::vector<number_forms::Valid> valid = {};     // in place of number_forms::Valid_Forms
    std::vector<std::string> skip = {};              // forms it reads by a rule of its own
    int confirm = 0;                                 // the button that takes it; 0: the form's
    // What takes it where no button does (a command of the window, Save): run in its place.
    std::function<void()> take = {};
    std::function<void()> prepare = {};              // run in the open form before the typing
    // The same for a form of Run_Form, whose controls are its own (a check box that a field
    // needs ticked).
    std::function<void(winkit::Dialog_Resource&)> prepare_form = {};
    std::function<std::vector<double>()> held = {};  // what the program holds for it
    // The boxes (by their beginnings) that the program may show once it has taken the values,
    // of what it then found (a run that ends early): a valid form may meet them.
    std::vector<std::string> after = {};
    // The range the program keeps the value in, where it has one of its own (the repeats of a
    // drawing): an end of what a field holds beyond it is refused naming the field.
    std::optional<std::pair<double, double>> within = {};
};

struct Form {
    std::string title;
    int number = 0;  // a dialog's number, where the title alone does not tell it (0: any)
    std::vector<Number_Control> numbers = {};
    std::vector<Place> texts = {};  // editable controls that hold texts (names, symbols, files)
    std::vector<Place> shown = {};  // controls that show numbers the user does not type
    int confirm = 1;                // the button that takes the values
    bool window = false;            // the main window's own dialog
};

// A state of the program in which its commands open other forms, or the same forms with other
// controls to type (a view, a pattern of another kind): `enter` brings the program there from
// the state the walk of the one before left it in. A command may leave the state (a reset that
// drops the patterns, a file that replaces them): `again`, where given, brings the program back
// to it from wherever the commands before left it, and runs before each command of the state
// and each run of one that leads to a form, so that every command runs from the state it is
// walked in. It may do nothing while the program is still there (the walk runs it thousands of
// times).
struct Program_State {
    std::string name;
    std::function<void()> enter = {};
    std::function<void()> again = {};
};

struct Options {
    std::vector<std::string> leave_out = {};  // commands not run (those that end the program)
    std::filesystem::path stand_ins = {};     // the search path's one folder
    bool push_buttons = false;                // the buttons of the windows' forms are commands too
    // The file dialogs' answers, in place of none.
    std::function<std::optional<std::string>(const winkit::File_Dialog&)> open_file = {};
    // What the program's Save would write, as the bytes of the file (or the text of the job they
    // are made from), for the change of mind of the opening comment; none: what each form shows
    // as it opens again stands for it.
    std::function<std::string()> saved = {};
    // The states walked one after the other; none: the one the test left the program in. A
    // control typed in one state is not typed again in the next; one that no state lets the
    // user type into is a fault.
    std::vector<Program_State> states = {};
};

struct Walk {
    std::vector<std::string> faults;
    std::vector<std::string> reached;  // "form: the command (> button ...)" of each form found
    int typed = 0;                     // the texts typed into the forms' controls
};

// The forms beyond number_forms::Damaged that a list read or a reader of its own takes for
// another number, refused in every field of one number: an exponent without its letter (1+5,
// 15-1: 1e5 and 1.5 to a Fortran read), a repeat (2*0.4: two values), Fortran's D exponent, a
// fraction, a decimal comma, a list where one value is asked, a trailing word.
inline const std::vector<std::string> Damaged_In_Fields = {
    "1+5",     "2*0.4",   "15-1",     "4d-1",        "1/2",   "0,5",      "0.5,0.25",
    "0,5 0 0", "2.0 0.5", "1.2 junk", "1.5418 junk", "0,0,1", "12,5 400", "1.5e3e2"};

// The ends of what a field can hold: the largest integer of 32 bits, and a number that single
// precision holds as 0. Each is read whole, or refused in a box (naming the field, or in the
// words of the program's own range) with what the program holds kept and nothing written:
// never a run that cannot end, a value the program cannot use held in silence, or 0 held for
// it.
inline const std::vector<std::pair<std::string, double>> Bounds = {{"2147483647", 2147483647.0},
                                                                   {"1e-320", 1e-320}};

namespace detail {

namespace wk = winkit;

inline std::string Key(const std::string& title, int number) {
    return number ? title + " (dialog " + std::to_string(number) + ")" : title;
}

// A command and the buttons pressed in the forms it opened on the way to a form.
struct Press {
    std::string title;
    int button = 0;
};
struct Path {
    std::string command;
    std::vector<Press> presses;
    std::string Text() const {
        std::string t = command;
        for (const Press& p : presses)
            t += " > " + p.title + ": button " + std::to_string(p.button);
        return t;
    }
};

// A form open before the walk: a modal or modeless dialog (the current one), or a form of
// Run_Form (`form` set).
struct Opened {
    std::string title;
    int number = 0;
    wk::Dialog_Resource* form = nullptr;
    const wk::Dialog_Resource& Resource() const {
        return form ? *form : *wk::Dlg_Current_Resource();
    }
};

struct State {
    std::vector<std::pair<Path, std::pair<std::string, int>>> found;
    std::vector<std::string> boxes;
    std::string command;
    std::vector<Press> pressing;  // the presses of the walk under way
    // A replay's errand: the presses left to make, then `act` in the form they lead to.
    bool replaying = false;
    bool trial = false;  // a control is typed into: the forms opened are not followed
    bool setting_up = false;  // the state is set up again: what opens is not walked
    // A cancel trial: each form on the way is cancelled once the form the trial types into
    // has closed.
    bool cancelling = false;
    std::set<std::pair<std::string, int>> seen_in_trials;
    // The forms that a form's values, once taken, open (its OK), with the way to them: the form
    // typed into, then its button that takes them.
    Path trial_path;
    std::vector<std::pair<Path, std::pair<std::string, int>>> opened_by_values;
    std::vector<Press> to_press;
    std::size_t step = 0;
    std::string target;
    int target_number = 0;
    std::function<bool(Opened&)> act;  // true: the form's values are taken (OK)
    bool reached = false;
    std::function<void(const Opened&)> first_look;  // for each form the first time it opens
    std::set<std::string> looked;
    std::function<std::optional<std::string>(const wk::File_Dialog&)> open_file;
    std::vector<int> dialogs;  // the numbers of the dialogs opened by the command under way
};
inline State& The_State() {
    static State state;
    return state;
}

inline bool Matches(const Opened& o, const std::string& title, int number) {
    return o.title == title && (number == 0 || o.number == number);
}

// The walk's part when a form opens: note it, look at it once, and do the replay's errand.
inline bool On_Open(Opened o) {
    State& s = The_State();
    if (s.setting_up) return false;
    const std::string key = Key(o.title, o.number);
    if (!o.form) s.dialogs.push_back(o.number);
    if (s.trial) {
        s.seen_in_trials.insert({o.title, o.number});
        s.opened_by_values.push_back({s.trial_path, {o.title, o.number}});
    } else
        s.found.push_back({Path{s.command, s.pressing}, {o.title, o.number}});
    if (!s.looked.count(key) && s.first_look) {
        s.looked.insert(key);
        s.first_look(o);
    }
    if (!s.replaying) return false;
    if (s.step < s.to_press.size()) {
        const Press p = s.to_press[s.step];
        if (o.title != p.title) return false;
        ++s.step;
        // The press stays on the way to what opens after it, inside the form or once it closed
        // (a form's OK); the replay forgets it when it ends.
        s.pressing.push_back(p);
        if (o.form && p.button == 1) return true;
        if (o.form) {
            wk::Press_Form_Button(*o.form, p.button);
        } else {
            wk::Dlg_Press_Button(p.button);
            if (s.cancelling && s.reached && o.number != 0 && wk::Dlg_Current() == o.number &&
                wk::Dlg_Open(o.number))
                wk::Dlg_Press_Button(2);
        }
        return false;
    }
    if (s.reached || !Matches(o, s.target, s.target_number)) return false;
    s.reached = true;
    return s.act ? s.act(o) : false;
}

inline void Answer() {
    window_test::Answer_Cautiously();
    wk::Set_Message_Box_Responder([](const wk::Message_Box& box) {
        The_State().boxes.push_back(box.text);
        return box.buttons == wk::Buttons_OK ? int(wk::Result_Yes_Or_OK) : int(wk::Result_No);
    });
    wk::Set_Form_Responder([](wk::Dialog_Resource& form) {
        return On_Open(Opened{form.title, form.number, &form});
    });
    wk::Set_Dialog_Responder([](int number) {
        const wk::Dialog_Resource* r = wk::Dlg_Current_Resource();
        On_Open(Opened{r ? r->title : std::string(), number, nullptr});
    });
    if (The_State().open_file)
        wk::Set_File_Dialog_Responder(
            [](const wk::File_Dialog& d) { return The_State().open_file(d); });
}

// Runs the listed command `i` as the user chooses it; the modeless dialogs it left open are
// then closed by their close box, as the user closes them: a command that switches a dialog on
// and off (a checked tool) opens it again the next time, as each replay needs.
inline bool Run_Listed(std::size_t i) {
    State& s = The_State();
    s.dialogs.clear();
    const bool ran = wk::Trigger_Listed_Command(i);
    wk::Process_Events();
    wk::Wait_For_Processes();
    const std::vector<int> opened = s.dialogs;
    // What the program says as the walk closes them ("Leaving 2D mode") is no answer to what
    // was typed.
    const std::size_t said = s.boxes.size();
    for (auto n = opened.rbegin(); n != opened.rend(); ++n)
        if (*n != 0 && wk::Dlg_Open(*n) && wk::Dlg_Select(*n)) {
            wk::Dlg_Press_Button(2);
            wk::Process_Events();
        }
    s.boxes.resize(std::min(said, s.boxes.size()));
    // The dialogs the replay closed go now: thousands of replays would keep them all.
    wk::Release_Closed_Windows();
    return ran;
}

// Runs the command of `key` ("window: path") as the user chooses it; false when it is gone.
inline bool Trigger(const std::string& key, bool push_buttons) {
    const auto commands = wk::List_Window_Commands(push_buttons);
    for (std::size_t i = 0; i < commands.size(); ++i)
        if (commands[i].window + ": " + commands[i].path == key) return Run_Listed(i);
    return false;
}

// The words of a text, cut at blanks.
inline std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        const std::size_t b = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
        if (i > b) out.push_back(text.substr(b, i - b));
    }
    return out;
}

inline std::string Joined_Words(const std::vector<std::string>& words) {
    std::string out;
    for (const auto& w : words) out += (out.empty() ? "" : " ") + w;
    return out;
}

// The numbers a text shows, with how finely it shows each (half its last digit); nothing when
// it shows other than `count` numbers.
struct Shown_Numbers {
    std::vector<double> values, steps;
};
inline std::optional<Shown_Numbers> Numbers_Shown(const std::string& text, int count) {
    std::vector<std::string> words;
    for (std::string w : Words(text)) {
        std::size_t b = 0;
        for (std::size_t c = w.find(','); c != std::string::npos; c = w.find(',', b)) {
            if (c > b) words.push_back(w.substr(b, c - b));
            b = c + 1;
        }
        if (b < w.size()) words.push_back(w.substr(b));
    }
    if (static_cast<int>(words.size()) != count) return std::nullopt;
    Shown_Numbers out;
    for (const std::string& w : words) {
        double v = 0;
        if (!quarnel::Read_Number(w, v, {.Single = false})) return std::nullopt;
        const std::size_t e = w.find_first_of("eE");
        const std::string mantissa = w.substr(0, e);
        const std::size_t point = mantissa.find('.');
        const int decimals =
            point == std::string::npos ? 0 : static_cast<int>(mantissa.size() - point - 1);
        int exponent = 0;
        if (e != std::string::npos) quarnel::Read_Number(w.substr(e + 1), exponent);
        out.values.push_back(v);
        out.steps.push_back(0.5 * std::pow(10.0, exponent - decimals));
    }
    return out;
}

// Whether the box names the field, and the word at fault where the typed text has one: the text
// whole, or a blank-separated word of it that is no number.
inline bool Names(const std::string& box, const std::string& name, const std::string& typed) {
    if (box.find(name) == std::string::npos) return false;
    if (box.find(typed) != std::string::npos) return true;
    bool any_fault = false;
    for (const std::string& w : Words(typed)) {
        double v = 0;
        if (quarnel::Read_Number(w, v, {.Single = false})) continue;
        any_fault = true;
        if (box.find(w) != std::string::npos) return true;
    }
    return !any_fault;
}

// The texts a control is typed with: each with whether it must be refused, and for a valid one
// the plain values the program then holds (the good values elsewhere).
struct Trial {
    std::string text;
    bool refused = true;
    std::vector<double> values = {};
    bool either = false;  // refused, or read whole as `values`
};

inline std::vector<Trial> Trials(const Number_Control& c, const std::vector<std::string>& good) {
    std::vector<std::string> damaged = number_forms::Damaged;
    for (const number_forms::Valid& v : number_forms::Valid_Forms)
        if (v.has_uncertainty) damaged.push_back(v.text);
    if (c.integer) damaged.insert(damaged.end(), {"1.5", "2.", "1e1", "3000000000"});
    std::vector<std::string> single, lists;
    for (const std::string& d : Damaged_In_Fields)
        (d.find_first_of(" ,") == std::string::npos ? single : lists).push_back(d);
    damaged.insert(damaged.end(), single.begin(), single.end());
    const auto skipped = [&](const std::string& t) {
        return std::find(c.skip.begin(), c.skip.end(), t) != c.skip.end();
    };
    std::vector<Trial> out;
    std::set<std::string> typed;
    const auto add = [&](Trial t) {
        if (!skipped(t.text) && typed.insert(t.text).second) out.push_back(std::move(t));
    };
    const std::size_t n = good.size();
    for (std::size_t k = 0; k < n; ++k)
        for (const std::string& d : damaged) {
            std::vector<std::string> words = good;
            words[k] = d;
            add({Joined_Words(words)});
        }
    if (n == 1) {
        for (const std::string& l : lists) add({l});
    } else {
        std::vector<std::string> fewer(good.begin(), good.end() - 1);
        add({Joined_Words(fewer)});
        if (n >= 3) {
            // A decimal comma where blanks separate the values: as a separator it would make up
            // the count.
            std::vector<std::string> words = good;
            words[0] = "0,5";
            words.erase(words.begin() + 1);
            add({Joined_Words(words)});
        }
    }
    add({Joined_Words(good) + (c.integer ? " 5" : " 0.5")});
    add({Joined_Words(good) + " junk"});
    std::vector<double> good_values;
    for (const std::string& g : good) {
        double v = 0;
        quarnel::Read_Number(g, v, {.Single = false});
        good_values.push_back(v);
    }
    for (std::size_t k = 0; k < n; ++k)
        for (const auto& [text, value] : Bounds) {
            std::vector<std::string> words = good;
            words[k] = text;
            std::vector<double> values = good_values;
            values[k] = value;
            const bool integral = value == std::floor(value);
            const bool beyond = c.within && (value < c.within->first || value > c.within->second);
            if ((c.integer && !integral) || beyond)
                add({Joined_Words(words)});
            else
                add({Joined_Words(words), true, values, true});
        }
    const std::vector<number_forms::Valid>& valid =
        c.valid.empty() ? number_forms::Valid_Forms : c.valid;
    const std::vector<double>& plain = good_values;
    for (std::size_t k = 0; k < n; ++k)
        for (const number_forms::Valid& v : valid) {
            if (v.has_uncertainty) continue;
            std::vector<std::string> words = good;
            words[k] = v.text;
            std::vector<double> values = plain;
            values[k] = v.value;
            add({Joined_Words(words), false, values});
        }
    return out;
}

inline bool Editable_Kind(wk::Dialog_Control_Kind k) {
    return k == wk::Dialog_Control_Kind::Edit || k == wk::Dialog_Control_Kind::Real ||
           k == wk::Dialog_Control_Kind::Text_Area;
}

inline bool In(const std::vector<Place>& places, int id, int column) {
    return std::any_of(places.begin(), places.end(),
                       [&](const Place& p) { return p.id == id && p.column == column; });
}

inline const Number_Control* Number_Of(const Form& f, int id, int column) {
    for (const Number_Control& n : f.numbers)
        if (n.id == id && n.column == column) return &n;
    return nullptr;
}

// Whether a label's text is numbers alone (a value shown where a field would take it).
inline bool Shows_Numbers(const std::string& text) {
    const auto words = Words(text);
    if (words.empty()) return false;
    for (const std::string& w : words) {
        double v = 0;
        if (!quarnel::Read_Number(w, v, {.Single = false})) return false;
    }
    return true;
}

// The text columns of a grid of the open dialog.
inline std::vector<int> Text_Columns(const wk::Dialog_Control& grid) {
    std::vector<wk::Grid_Column> columns = wk::Dlg_Grid_Get_Columns(grid.id);
    if (columns.empty() && !grid.text.empty())
        columns.push_back({grid.text, wk::Cell_Kind::Text, {}});
    std::vector<int> out;
    for (std::size_t k = 0; k < columns.size(); ++k)
        if (columns[k].kind == wk::Cell_Kind::Text) out.push_back(static_cast<int>(k) + 1);
    return out;
}

// What is wrong with a known form as it opens: a control the table names that it lacks or that
// is a label, a label holding a value, a number shown as a label, an editable control the table
// does not name.
inline std::vector<std::string> Form_Faults(const Form& f, const Opened& o) {
    std::vector<std::string> out;
    const wk::Dialog_Resource& r = o.Resource();
    const std::string key = Key(f.title, f.number);
    const auto name = [&](int id) {
        return o.form ? wk::Form_Field_Name(*o.form, id) : wk::Dlg_Field_Name(id);
    };
    for (const Number_Control& n : f.numbers) {
        const wk::Dialog_Control* c = nullptr;
        for (const wk::Dialog_Control& k : r.controls)
            if (k.id == n.id) c = &k;
        if (!c) {
            out.push_back(key + ": no control " + std::to_string(n.id) + " holds numbers there");
        } else if (c->kind == wk::Dialog_Control_Kind::Label ||
                   c->kind == wk::Dialog_Control_Kind::Picture) {
            out.push_back(key + ": " + name(n.id) + " (" + std::to_string(n.id) +
                          ") is a label: its number cannot be typed");
        }
    }
    for (const wk::Dialog_Control& c : r.controls) {
        const std::string what = name(c.id) + " (" + std::to_string(c.id) + ")";
        if (c.kind == wk::Dialog_Control_Kind::Label) {
            const std::string text = o.form || c.id == 0 ? c.text : wk::Dlg_Get_Text(c.id);
            if (o.form && !c.value.empty())
                out.push_back(key + ": the label " + what + " holds the value " + c.value +
                              ", which nothing shows or takes");
            else if (Shows_Numbers(text) && !In(f.shown, c.id, 0))
                out.push_back(key + ": the label " + what + " shows the number " + text);
        } else if (Editable_Kind(c.kind) || c.kind == wk::Dialog_Control_Kind::Integer) {
            if (!Number_Of(f, c.id, 0) && !In(f.texts, c.id, 0) && !In(f.shown, c.id, 0))
                out.push_back(key + ": the field " + what + " is in no list of the form's table");
        } else if (c.kind == wk::Dialog_Control_Kind::Grid && !o.form) {
            for (int column : Text_Columns(c))
                if (!Number_Of(f, c.id, column) && !In(f.texts, c.id, column) &&
                    !In(f.shown, c.id, column))
                    out.push_back(key + ": column " + std::to_string(column) + " (" +
                                  wk::Dlg_Grid_Get_Column_Title(c.id, column) + ") of the grid " +
                                  what + " is in no list of the form's table");
        }
    }
    return out;
}

inline wk::Dialog_Control* Form_Control(Opened& o, int id) {
    return o.form ? wk::Find_Control(*o.form, id) : nullptr;
}

// The kind of a control of the open form.
inline std::optional<wk::Dialog_Control_Kind> Kind_Of(const Opened& o, int id) {
    for (const wk::Dialog_Control& c : o.Resource().controls)
        if (c.id == id) return c.kind;
    return std::nullopt;
}

// The row of a grid column a user can type into first; 0 when none.
inline int First_Typed_Row(int id, int column) {
    if (!wk::Dlg_Enabled(id)) return 0;
    for (int row = 1; row <= wk::Dlg_Grid_Row_Count(id); ++row)
        if (wk::Dlg_Grid_Get_State(id, row, column) == wk::Cell_Enabled) return row;
    return 0;
}

// What a control shows in the open form.
inline std::string Shown_Text(Opened& o, const Number_Control& c, int row) {
    if (o.form) {
        const wk::Dialog_Control* f = Form_Control(o, c.id);
        return f ? f->value : std::string();
    }
    if (c.column) return wk::Dlg_Grid_Cell(c.id, row, c.column).value_or("");
    return wk::Dlg_Get_Text(c.id);
}

// Types the text into the control as the user does; false when it cannot be typed into.
inline bool Type(Opened& o, const Number_Control& c, int row, const std::string& text) {
    if (o.form) {
        wk::Dialog_Control* f = Form_Control(o, c.id);
        if (!f) return false;
        f->value = text;
        return true;
    }
    if (c.column) {
        if (!wk::Dlg_Enabled(c.id) ||
            wk::Dlg_Grid_Get_State(c.id, row, c.column) != wk::Cell_Enabled)
            return false;
        wk::Dlg_Grid_Put_Text(c.id, row, c.column, text);
        wk::Dlg_Grid_Set_Current_Cell(c.id, row, c.column);
        wk::Dlg_User_Change(c.id);
        return true;
    }
    if (!wk::Dlg_Enabled(c.id) || wk::Dlg_Read_Only(c.id)) return false;
    wk::Dlg_Put_Text(c.id, text);
    wk::Dlg_User_Change(c.id);
    return true;
}

// Presses the button that takes the values: true for a form's OK.
inline bool Confirm(Opened& o, int button) {
    if (o.form) {
        if (button == 1) return true;
        wk::Press_Form_Button(*o.form, button);
        return false;
    }
    wk::Dlg_Press_Button(button);
    return false;
}

inline std::string Name_Of(Opened& o, const Number_Control& c, int row) {
    if (!c.name.empty()) return c.name;
    if (o.form) return wk::Form_Field_Name(*o.form, c.id);
    return c.column ? wk::Dlg_Grid_Cell_Name(c.id, row, c.column) : wk::Dlg_Field_Name(c.id);
}

inline std::string Values_Text(const std::vector<double>& v) {
    std::string out;
    for (double x : v) out += (out.empty() ? "" : " ") + std::to_string(x);
    return out;
}

// The cancel trial's texts for a control: a valid value other than the one it shows, and a
// damaged one; each of all its numbers, the first changed.
inline std::string Changed_Text(const Number_Control& c, const std::string& shown) {
    std::string good_text = c.good.empty() ? shown : c.good;
    std::replace(good_text.begin(), good_text.end(), ',', ' ');
    std::vector<std::string> good = Words(good_text);
    if (static_cast<int>(good.size()) != c.count || !Numbers_Shown(good_text, c.count))
        good.assign(static_cast<std::size_t>(c.count), c.integer ? "5" : "0.375");
    double now = 0;
    quarnel::Read_Number(good[0], now, {.Single = false});
    if (c.integer) {
        // One more, or one less where that is beyond the range the program keeps.
        const double more = std::floor(now) + 1;
        const bool beyond = c.within && more > c.within->second;
        good[0] = std::to_string(static_cast<long long>(beyond ? std::floor(now) - 1 : more));
        return Joined_Words(good);
    }
    const std::vector<number_forms::Valid>& valid =
        c.valid.empty() ? number_forms::Valid_Forms : c.valid;
    for (const number_forms::Valid& v : valid) {
        if (v.has_uncertainty || v.value == now) continue;
        if (std::find(c.skip.begin(), c.skip.end(), v.text) != c.skip.end()) continue;
        if (c.within && (v.value < c.within->first || v.value > c.within->second)) continue;
        good[0] = v.text;
        break;
    }
    return Joined_Words(good);
}

inline std::string Damaged_Text(const Number_Control& c, const std::string& changed) {
    std::vector<std::string> words = Words(changed);
    if (c.integer) {
        words.back() = "1.5";
        return Joined_Words(words);
    }
    for (const std::string& d : Damaged_In_Fields)
        if (d.find_first_of(" ,") == std::string::npos &&
            std::find(c.skip.begin(), c.skip.end(), d) == c.skip.end()) {
            words.back() = d;
            break;
        }
    return Joined_Words(words);
}

}  // namespace detail

// Walks the forms of the program's windows (see the opening comment) and gives what it found.
inline Walk Walk_Forms(const std::vector<Form>& forms, const Options& options) {
    namespace wk = winkit;
    using namespace detail;
    Walk walk;
    {
        // As the menu walk, the walk watches the working folder: it may not be the tests' own.
        std::error_code error;
        const std::filesystem::path here = std::filesystem::current_path(error);
        if (std::filesystem::exists(here / "CTestTestfile.cmake", error))
            walk.faults.push_back("the walk stands in the tests' shared folder " + here.string() +
                                  "; give it a folder of its own");
    }
    State& s = The_State();
    s = State{};
    s.open_file = options.open_file;
    const auto known = [&](const std::string& title, int number) -> const Form* {
        for (const Form& f : forms)
            if (!f.window && f.title == title && (f.number == 0 || f.number == number)) return &f;
        return nullptr;
    };
    s.first_look = [&](const Opened& o) {
        if (const Form* f = known(o.title, o.number))
            for (const std::string& fault : Form_Faults(*f, o)) walk.faults.push_back(fault);
    };
    Answer();
    const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    if (!options.stand_ins.empty()) {
        std::filesystem::create_directories(options.stand_ins);
        setenv("PATH", options.stand_ins.c_str(), 1);
    }

    // The state walked now, set up again before each command that runs.
    std::function<void()> again;
    const auto set_up_again = [&] {
        if (!again) return;
        // What the setting up opens or says is no answer to the command that follows.
        const std::size_t said = s.boxes.size();
        const std::vector<int> dialogs = s.dialogs;
        s.setting_up = true;
        again();
        wk::Process_Events();
        wk::Wait_For_Processes();
        s.setting_up = false;
        s.boxes.resize(std::min(said, s.boxes.size()));
        s.dialogs = dialogs;
    };

    // Replays the path to the form and does `act` in it; false when the form did not open.
    const auto replay = [&](const Path& path, const std::string& title, int number,
                            std::function<bool(Opened&)> act) {
        set_up_again();
        s.command = path.command;
        s.replaying = true;
        s.to_press = path.presses;
        s.step = 0;
        s.target = title;
        s.target_number = number;
        s.act = std::move(act);
        s.reached = false;
        if (!Trigger(path.command, options.push_buttons))
            walk.faults.push_back(path.Text() + ": the command is no longer there to open " +
                                  Key(title, number));
        // A checked command that the last run switched on is switched off by this one: the
        // user chooses it again to open its form.
        if (!s.reached && s.step == 0) {
            s.pressing.clear();
            Trigger(path.command, options.push_buttons);
        }
        s.pressing.clear();
        s.replaying = false;
        s.act = nullptr;
        return s.reached;
    };

    // The controls typed in a state before, and those no state has let the user type into yet,
    // with what the walk says of them.
    std::set<std::string> typed_controls;
    std::map<std::string, std::string> untyped;
    std::string state_name;

    // The trials of one control of a form the path opens (or of the window's own dialog).
    const auto check_control = [&](const Form& f, const Number_Control& c,
                                   const std::optional<Path>& path) {
        const std::string key = Key(f.title, f.number);
        const int button = c.confirm ? c.confirm : f.confirm;
        // Runs `act` in the form, opened by its path (the window's dialog is open already).
        const auto in_form = [&](const std::function<bool(Opened&)>& act) {
            s.trial = true;
            bool reached = true;
            if (f.window) {
                Opened o{f.title, 0, nullptr};
                act(o);
                wk::Process_Events();
                wk::Wait_For_Processes();
            } else {
                s.trial_path = *path;
                s.trial_path.presses.push_back({f.title, button});
                reached = replay(*path, f.title, f.number, act);
            }
            s.trial = false;
            return reached;
        };
        for (int row_asked : c.rows.empty() ? std::vector<int>{0} : c.rows) {
            const std::string control_key = key + ": " + std::to_string(c.id) + "," +
                                            std::to_string(c.column) + "," +
                                            std::to_string(row_asked);
            if (typed_controls.count(control_key)) continue;
            // The control as the form opens: its kind, row, name and what it shows.
            bool spin = false;
            int row = 0;
            std::string name, shown;
            const auto look = [&](Opened& o) {
                if (c.prepare) c.prepare();
                if (c.prepare_form && o.form) c.prepare_form(*o.form);
                spin = Kind_Of(o, c.id) == wk::Dialog_Control_Kind::Integer;
                if (c.column && row == 0)
                    row = row_asked ? row_asked : First_Typed_Row(c.id, c.column);
                name = Name_Of(o, c, row);
                shown = Shown_Text(o, c, row);
            };
            if (!in_form([&](Opened& o) {
                    look(o);
                    return false;
                })) {
                walk.faults.push_back(key + ": it did not open again by " + path->Text());
                return;
            }
            if (spin) continue;  // digits alone: nothing else can be typed there
            if (c.column && row == 0) {
                untyped[control_key] = key + ": no row of column " + std::to_string(c.column) +
                                       " of the grid " + std::to_string(c.id) +
                                       " can be typed into";
                continue;
            }
            // What the program holds: its own values, or what the form shows opened again.
            struct Held {
                std::vector<double> values, steps;
                std::string text;
            };
            const auto observe = [&]() {
                Held h;
                if (c.held) {
                    h.values = c.held();
                    h.steps.assign(h.values.size(), 0.0);
                    return h;
                }
                in_form([&](Opened& o) {
                    look(o);
                    return false;
                });
                h.text = shown;
                if (const auto n = Numbers_Shown(shown, c.count)) {
                    h.values = n->values;
                    h.steps = n->steps;
                }
                return h;
            };
            // A good value: the test's, what the control shows, else a small one.
            std::string good_text = c.good.empty() ? shown : c.good;
            std::replace(good_text.begin(), good_text.end(), ',', ' ');
            std::vector<std::string> good = Words(good_text);
            if (static_cast<int>(good.size()) != c.count || !Numbers_Shown(good_text, c.count))
                good.assign(static_cast<std::size_t>(c.count), c.integer ? "5" : "0.375");
            good_text = Joined_Words(good);
            // Types the text and takes it; the boxes shown meanwhile.
            bool typed = true;
            // The boxes the way to the form shows whatever is typed (a window of its own that
            // says it closes) are no answer to a trial: those the good value meets are dropped.
            std::vector<std::string> usual;
            const auto enter = [&](const std::string& text) {
                s.boxes.clear();
                in_form([&](Opened& o) {
                    look(o);
                    typed = Type(o, c, row, text);
                    if (!typed) return false;
                    ++walk.typed;
                    if (c.take) {
                        c.take();
                        return false;
                    }
                    return Confirm(o, button);
                });
                for (const std::string& u : usual)
                    if (const auto at = std::find(s.boxes.begin(), s.boxes.end(), u);
                        at != s.boxes.end())
                        s.boxes.erase(at);
                return s.boxes;
            };
            usual = enter(good_text);
            if (!typed) {
                untyped[control_key] = key + ": " + name + " (" + std::to_string(c.id) +
                                       ") cannot be typed into (disabled or read-only)";
                continue;
            }
            typed_controls.insert(control_key);
            untyped.erase(control_key);
            Held before = observe();
            if (before.values.size() != static_cast<std::size_t>(c.count))
                walk.faults.push_back(key + ": " + name + " does not hold " + good_text +
                                      " once it is typed there" +
                                      (c.held ? "" : " (the form shows " + before.text + ")"));
            // Whether the values held are those typed, as finely as the form shows them; a
            // number held as 0 for one that is not is no value read whole.
            const auto held_whole = [](const Held& h, const Trial& t) {
                bool whole = h.values.size() == t.values.size();
                for (std::size_t k = 0; whole && k < t.values.size(); ++k)
                    whole = std::fabs(h.values[k] - t.values[k]) <=
                                h.steps[k] + 1e-6 * std::max(1.0, std::fabs(t.values[k])) &&
                            !(t.values[k] != 0 && h.values[k] == 0 && h.steps[k] == 0);
                return whole;
            };
            for (const Trial& t : Trials(c, good)) {
                std::vector<std::string> window_before;
                if (f.window) window_before = wk::Dlg_Entered_Values();
                const std::string files_before =
                    window_test::Folder_Signature(std::filesystem::current_path());
                const std::vector<std::string> boxes = enter(t.text);
                std::string said;
                for (const std::string& b : boxes) said += "\n    | " + b;
                const Held after = observe();
                const bool silent = std::all_of(boxes.begin(), boxes.end(), [&](const auto& b) {
                    return std::any_of(c.after.begin(), c.after.end(),
                                       [&](const auto& a) { return b.rfind(a, 0) == 0; });
                });
                if (t.either && silent && held_whole(after, t)) {
                    enter(good_text);
                    before = observe();
                } else if (t.refused) {
                    // An end of what a field holds may be refused by the program's own range (a
                    // cell's angle, a box within the map) in words of that rule.
                    const bool named = (t.either && !boxes.empty()) ||
                                       std::any_of(boxes.begin(), boxes.end(), [&](const auto& b) {
                                           return Names(b, name, t.text);
                                       });
                    std::string change;
                    if (c.held && after.values != before.values)
                        change = " -> held as " + Values_Text(after.values);
                    if (!c.held && after.text != before.text) change = " -> shown as " + after.text;
                    if (f.window) {
                        const std::string typed_key = std::to_string(c.id) + ":";
                        const auto others = [&](std::vector<std::string> v) {
                            std::erase_if(v, [&](const std::string& x) {
                                return x.rfind(typed_key, 0) == 0;
                            });
                            return v;
                        };
                        if (others(wk::Dlg_Entered_Values()) != others(window_before))
                            change += " -> the window changed";
                    }
                    if (window_test::Folder_Signature(std::filesystem::current_path()) !=
                        files_before)
                        change += " -> a file was written";
                    if (!change.empty() || !named)
                        walk.faults.push_back(
                            key + ": " + name + ": " + t.text + change +
                            (named ? "" : " -> the field not named") +
                            (t.either ? " (neither read whole nor refused)" : "") + said);
                    if (!change.empty()) {
                        enter(good_text);
                        before = observe();
                    }
                } else {
                    if (!silent || !held_whole(after, t))
                        walk.faults.push_back(key + ": " + name + ": " + t.text + " -> held as " +
                                              Values_Text(after.values) + " for " +
                                              Values_Text(t.values) + said);
                    enter(good_text);
                    before = observe();
                }
                // The window keeps what was typed: the next trial starts from the good value.
                if (f.window)
                    in_form([&](Opened& o) {
                        look(o);
                        Type(o, c, row, good_text);
                        return false;
                    });
            }
        }
    };

    // The cancel trial of a form: every control that holds numbers typed with a valid value
    // other than its own, the last one typed then with a damaged one; the values taken (its OK),
    // then Cancel in it and in each form on the way to it. The job is as it was: what Save
    // writes (Options::saved) is the same to the byte, no file of the working folder changed,
    // and, without a Save, each control shows as it did when the form opens again.
    const auto cancel_trial = [&](const Form& f, const Path& path) {
        const std::string key = Key(f.title, f.number);
        const auto quietly = [&](const std::function<void()>& act) {
            const std::size_t said = s.boxes.size();
            const std::vector<int> dialogs = s.dialogs;
            const bool was = s.setting_up;
            s.setting_up = true;
            act();
            wk::Process_Events();
            wk::Wait_For_Processes();
            s.setting_up = was;
            s.boxes.resize(std::min(said, s.boxes.size()));
            s.dialogs = dialogs;
        };
        // What each control shows, or holds where the program keeps it elsewhere.
        const auto shown_all = [&](Opened& o) {
            std::vector<std::string> out;
            for (const Number_Control& c : f.numbers) {
                int row = c.rows.empty() ? 0 : c.rows.front();
                if (c.column && row == 0) row = First_Typed_Row(c.id, c.column);
                out.push_back(c.held ? Values_Text(c.held()) : Shown_Text(o, c, row));
            }
            return out;
        };
        std::string saved_before;
        if (options.saved) quietly([&] { saved_before = options.saved(); });
        std::vector<std::string> shown_before, shown_after;
        if (!options.saved)
            replay(path, f.title, f.number, [&](Opened& o) {
                shown_before = shown_all(o);
                return false;
            });
        const std::string files_before =
            window_test::Folder_Signature(std::filesystem::current_path());
        std::string last;  // the control typed last, and what
        bool typed_any = false;
        int button = f.confirm;
        s.boxes.clear();
        s.trial = true;
        s.trial_path = path;
        s.trial_path.presses.push_back({f.title, f.confirm});
        s.cancelling = true;
        // What the cancelled values open is no form of its own to follow.
        const std::size_t opened_before = s.opened_by_values.size();
        replay(path, f.title, f.number, [&](Opened& o) {
            // A dialog without Cancel (a live one, whose values take effect as they are typed,
            // left by its Exit) has no change of mind to try.
            if (!o.form) {
                const auto& controls = o.Resource().controls;
                if (std::none_of(controls.begin(), controls.end(), [](const wk::Dialog_Control& k) {
                        return k.id == 2 && k.kind == wk::Dialog_Control_Kind::Button;
                    }))
                    return false;
            }
            const Number_Control* last_control = nullptr;
            int last_row = 0;
            std::string last_text;
            for (const Number_Control& c : f.numbers) {
                // A spin box takes digits alone: a value typed there is no refusal to find.
                if (c.take || Kind_Of(o, c.id) == wk::Dialog_Control_Kind::Integer) continue;
                if (c.prepare) c.prepare();
                if (c.prepare_form && o.form) c.prepare_form(*o.form);
                int row = c.rows.empty() ? 0 : c.rows.front();
                if (c.column && row == 0) row = First_Typed_Row(c.id, c.column);
                if (c.column && row == 0) continue;
                const std::string text = Changed_Text(c, Shown_Text(o, c, row));
                if (!Type(o, c, row, text)) continue;
                last_control = &c;
                last_row = row;
                last_text = text;
            }
            if (!last_control) return false;
            typed_any = true;
            const std::string damaged = Damaged_Text(*last_control, last_text);
            Type(o, *last_control, last_row, damaged);
            last = Name_Of(o, *last_control, last_row) + " typed " + damaged;
            if (last_control->confirm) button = last_control->confirm;
            const bool taken = Confirm(o, button);
            if (!o.form && o.number != 0 && wk::Dlg_Current() == o.number && wk::Dlg_Open(o.number))
                wk::Dlg_Press_Button(2);
            return taken;
        });
        s.cancelling = false;
        s.trial = false;
        s.opened_by_values.resize(std::min(opened_before, s.opened_by_values.size()));
        if (!typed_any) return;
        const std::vector<std::string> boxes = s.boxes;
        const std::string files_after =
            window_test::Folder_Signature(std::filesystem::current_path());
        std::string said;
        for (const std::string& b : boxes) said += "\n    | " + b;
        const std::string what = key + ": values typed, " + last + ", OK (button " +
                                 std::to_string(button) + "), Cancel" + said + "\n   ";
        if (boxes.empty()) walk.faults.push_back(what + " -> the damaged value met no refusal");
        if (files_after != files_before) walk.faults.push_back(what + " -> a file was written");
        if (options.saved) {
            std::string saved_after;
            quietly([&] { saved_after = options.saved(); });
            if (saved_after != saved_before) {
                std::size_t at = 0;
                while (at < saved_before.size() && at < saved_after.size() &&
                       saved_before[at] == saved_after[at])
                    ++at;
                const std::size_t line_start = saved_before.rfind('\n', at ? at - 1 : 0);
                const std::size_t b = line_start == std::string::npos ? 0 : line_start + 1;
                const auto line_of = [&](const std::string& t) {
                    return b >= t.size() ? std::string() : t.substr(b, t.find('\n', b) - b);
                };
                walk.faults.push_back(what + ", Save -> the file saved differs: \"" +
                                      line_of(saved_before) + "\" became \"" +
                                      line_of(saved_after) + "\"");
            }
        } else {
            replay(path, f.title, f.number, [&](Opened& o) {
                shown_after = shown_all(o);
                return false;
            });
            for (std::size_t k = 0; k < shown_before.size() && k < shown_after.size(); ++k)
                if (shown_before[k] != shown_after[k])
                    walk.faults.push_back(what + " -> control " + std::to_string(f.numbers[k].id) +
                                          " shows " + shown_after[k] + " for " + shown_before[k]);
        }
    };

    // The forms a path opened that are new in this state: each known one checked, its buttons
    // followed, however deep.
    std::set<std::string> checked, reached;
    std::function<void(std::size_t)> investigate;
    investigate = [&](std::size_t from) {
        for (std::size_t i = from; i < s.found.size(); ++i) {
            const Path where = s.found[i].first;
            const auto form = s.found[i].second;
            const std::string key = Key(form.first, form.second);
            if (checked.count(key)) continue;
            checked.insert(key);
            if (reached.insert(key).second)
                walk.reached.push_back(key + ": " +
                                       (state_name.empty() ? "" : "[" + state_name + "] ") +
                                       where.Text());
            // A form the table lacks is a fault; the forms it opens are followed all the same,
            // so that one walk names every form the table needs.
            const Form* f = known(form.first, form.second);
            if (!f)
                walk.faults.push_back("a form the walk does not know: " + key + ", opened by " +
                                      where.Text());
            else {
                for (const Number_Control& c : f->numbers) check_control(*f, c, where);
                cancel_trial(*f, where);
            }
            // The forms its values opened as they were taken are followed as the others.
            for (const auto& by_values : s.opened_by_values)
                if (!checked.count(Key(by_values.second.first, by_values.second.second)))
                    s.found.push_back(by_values);
            s.opened_by_values.clear();
            const int confirm = f ? f->confirm : 1;
            // The push buttons of the form that keep it open or open more: each once.
            std::vector<int> buttons;
            replay(where, form.first, form.second, [&](Opened& o) {
                for (const wk::Dialog_Control& c : o.Resource().controls)
                    if (c.kind == wk::Dialog_Control_Kind::Button && c.id != 1 && c.id != 2 &&
                        c.id != confirm && (o.form ? bool(c.pressed) : wk::Dlg_Enabled(c.id)))
                        buttons.push_back(c.id);
                return false;
            });
            for (int b : buttons) {
                Path further = where;
                further.presses.push_back({form.first, b});
                replay(further, "", -1, nullptr);
            }
        }
    };

    // The main window's own dialog first, as the program opens with it.
    for (const Form& f : forms) {
        if (!f.window) continue;
        if (!wk::Dialog_Window_Open()) {
            walk.faults.push_back(f.title + ": no dialog window is open");
            continue;
        }
        const wk::Dialog_Resource* r = wk::Dlg_Current_Resource();
        if (!r || r->title != f.title) {
            walk.faults.push_back(f.title + ": the window's dialog is " + (r ? r->title : "none"));
            continue;
        }
        s.looked.insert(Key(f.title, f.number));
        walk.reached.push_back(f.title + ": the main window");
        reached.insert(Key(f.title, f.number));
        for (const std::string& fault : Form_Faults(f, Opened{f.title, 0, nullptr}))
            walk.faults.push_back(fault);
        for (const Number_Control& c : f.numbers) check_control(f, c, std::nullopt);
    }

    // Every state in turn: its commands run once each, the forms they open followed.
    const std::vector<Program_State> states =
        options.states.empty() ? std::vector<Program_State>{{}} : options.states;
    for (const Program_State& state : states) {
        state_name = state.name;
        again = nullptr;
        if (state.enter) {
            s.command = "entering " + state.name;
            s.dialogs.clear();
            state.enter();
            wk::Process_Events();
            wk::Wait_For_Processes();
        }
        // A form is looked at and followed again in each state: it may hold other controls.
        checked.clear();
        s.looked.clear();
        for (const Form& f : forms)
            if (f.window) checked.insert(Key(f.title, f.number));
        s.found.clear();
        again = state.again;
        std::set<std::string> done;
        for (int step = 0; step < 5000; ++step) {
            set_up_again();
            const auto commands = wk::List_Window_Commands(options.push_buttons);
            bool ran = false;
            for (std::size_t i = 0; i < commands.size() && !ran; ++i) {
                const auto& c = commands[i];
                const std::string key = c.window + ": " + c.path;
                if (!c.enabled || done.count(key)) continue;
                done.insert(key);
                bool left = false;
                for (const auto& l : options.leave_out)
                    left = left || c.path.find(l) != std::string::npos;
                if (left) continue;
                s.command = key;
                const std::size_t mark = s.found.size();
                ran = Run_Listed(i);
                investigate(mark);
            }
            if (!ran) break;
        }
    }
    for (const auto& [control, fault] : untyped) walk.faults.push_back(fault);
    for (const auto& [title, number] : s.seen_in_trials)
        if (!known(title, number) && !reached.count(Key(title, number)))
            walk.faults.push_back(
                "a form the walk does not know, opened as a control was "
                "typed into: " +
                Key(title, number));
    for (const Form& f : forms)
        if (!reached.count(Key(f.title, f.number)))
            walk.faults.push_back("the walk never reached the form " + Key(f.title, f.number));
    // A form met in several states says the same of itself in each: once is enough.
    std::set<std::string> said;
    std::erase_if(walk.faults, [&](const std::string& f) { return !said.insert(f).second; });
    s.first_look = nullptr;
    setenv("PATH", old_path.c_str(), 1);
    wk::Set_Help_File_Responder(nullptr);
    wk::Set_Process_Responder(nullptr);
    return walk;
}

}  // namespace form_walk
