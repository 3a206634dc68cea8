// A walk through every command of every window a program shows: each enabled menu item and
// tool-bar button (those that no menu holds as well) is run once, as the user would choose it,
// with every dialog answered the cautious way (Cancel, No, nothing chosen), and the windows the
// commands open are walked too. A command that answers that it is not there ("not available",
// "not implemented", ...) is written down, and so is one that changes nothing one can see or
// find, so that a test fails on a command whose text promises what it does not do: what one can
// see or find is the windows shown (titles and pictures), every dialog, box and choice put to the
// user, the programs started (a start that fails counts only by the box that says so), the
// commands' states, the timers that animate a window, and the files of the working folder, of
// the home folder and of its settings folder .mlds.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <pwd.h>
#include <unistd.h>

#include "winkit/winkit.h"
#include "winkit/winkit_colour.h"
#include "winkit/winkit_commands.h"
#include "winkit/winkit_menu_window.h"
#include "winkit/winkit_model_window.h"
#include "winkit/winkit_resource_dialog.h"
#include "winkit/winkit_services.h"
#include "winkit/winkit_timer.h"

namespace window_test {

struct Menu_Walk {
    std::vector<std::string> run;      // "window: path" of each command run
    std::vector<std::string> missing;  // "window: path: what it answered"
    std::vector<std::string> boxes;    // the texts of every box shown
    std::vector<std::string> help;     // the help files the commands opened
    // "window: path" of each command run that changed nothing one could see or find: no
    // dialog, box or file choice, no program started, no window, picture, command state or
    // file of the working folder other than before.
    std::vector<std::string> idle;
    // "window: path" of each command run that writes a user's file: it opened the save dialog,
    // or a file of the working folder was written.
    std::vector<std::string> saves;
};

// Whether a text a command shows says that the command is not really there.
inline bool Says_Not_There(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* p : {"not available", "not implemented", "not running under",
                          "not yet implemented", "not yet available", "not supported in this",
                          "not in this version", "under construction"})
        if (text.find(p) != std::string::npos) return true;
    return false;
}

// What the walk under way has seen, and the command it runs (the responders outlive the walk).
struct Walk_State {
    Menu_Walk walk;
    std::string current;
    int answers = 0;  // every dialog, box and choice the responders answered
};
inline Walk_State& State_Of_Walk() {
    static Walk_State state;
    return state;
}

// Every dialog of the kit answered the cautious way; the texts of the boxes and the opened
// help files are written down, the boxes that say a command is missing under the command.
inline void Answer_Cautiously() {
    namespace wk = winkit;
    wk::Set_Message_Box_Responder([](const wk::Message_Box& box) {
        auto& s = State_Of_Walk();
        ++s.answers;
        s.walk.boxes.push_back(box.text);
        if (Says_Not_There(box.text)) s.walk.missing.push_back(s.current + ": " + box.text);
        return box.buttons == wk::Buttons_OK ? int(wk::Result_Yes_Or_OK) : int(wk::Result_No);
    });
    auto answered = [] { ++State_Of_Walk().answers; };
    wk::Set_File_Dialog_Responder([answered](const wk::File_Dialog&) {
        answered();
        return std::optional<std::string>();
    });
    wk::Set_Files_Dialog_Responder([answered](const wk::File_Dialog&) {
        answered();
        return std::optional<std::vector<std::string>>();
    });
    wk::Set_Save_Dialog_Responder([answered](const wk::File_Dialog&) {
        answered();
        auto& s = State_Of_Walk();
        if (s.walk.saves.empty() || s.walk.saves.back() != s.current)
            s.walk.saves.push_back(s.current);
        return std::optional<std::string>();
    });
    wk::Set_Directory_Responder([answered](std::string_view) {
        answered();
        return std::optional<std::string>();
    });
    wk::Set_Form_Responder([answered](wk::Dialog_Resource&) {
        answered();
        return false;
    });
    wk::Set_Dialog_Responder([answered](int) { answered(); });
    wk::Set_Colour_Responder([answered](int) {
        answered();
        return std::optional<int>();
    });
    wk::Set_Print_Responder([answered](const std::string&) {
        answered();
        return false;
    });
    wk::Set_Text_View_Responder([answered](std::string_view, const std::string&) { answered(); });
    wk::Set_Menu_Window_Loop_Responder([answered](int) { answered(); });
    wk::Set_Process_Responder([](double seconds) {
        if (seconds > 5) wk::Cancel_Process();
    });
    wk::Set_Help_File_Responder([](const std::string& path) {
        auto& s = State_Of_Walk();
        s.walk.help.push_back(path);
        // Only a file that is there, by a name that any viewer opens, shows the user anything.
        std::error_code error;
        if (std::filesystem::path(path).is_absolute() &&
            std::filesystem::is_regular_file(path, error))
            ++s.answers;
        else
            s.walk.missing.push_back(s.current + ": opens the help file " + path +
                                     ", which no viewer can show");
    });
}

// The files of a folder (not below it), each with its size and time, as text.
inline std::string Folder_Signature(const std::filesystem::path& folder) {
    std::string out = folder.string() + "\n";
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        std::error_code e;
        out += it->path().filename().string() + " " +
               std::to_string(it->is_regular_file(e) ? it->file_size(e) : 0) + " " +
               std::to_string(
                   std::filesystem::last_write_time(it->path(), e).time_since_epoch().count()) +
               "\n";
    }
    return out;
}

// All that a command may change that one can see or find, as one text.
inline std::string Walk_Signature(bool push_buttons = false) {
    namespace wk = winkit;
    std::string out =
        std::to_string(wk::Shown_Windows_Digest()) + " " + std::to_string(State_Of_Walk().answers) +
        " " + std::to_string(wk::Processes_Started()) + " " + std::to_string(wk::Timer_Period()) +
        " " + std::to_string(wk::Model_Timer_Running()) + "\n";
    for (const auto& c : wk::List_Window_Commands(push_buttons))
        out += c.window + ": " + c.path + (c.enabled ? " +" : " -") + (c.checked ? "x" : "") + "\n";
    std::error_code error;
    out += Folder_Signature(std::filesystem::current_path(error));
    if (const char* home = std::getenv("HOME"); home && *home) {
        out += Folder_Signature(home);
        out += Folder_Signature(std::filesystem::path(home) / ".mlds");
    }
    return out;
}

// For as long as it lives, `folder` (made afresh) is the home folder and, with `enter`, the
// working folder too: the places a walk watches, kept from the tests that run beside it.
class Own_Walk_Places {
  public:
    explicit Own_Walk_Places(const std::filesystem::path& folder, bool enter = true) {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder / ".mlds");
        const char* home = std::getenv("HOME");
        had_home_ = home != nullptr;
        old_home_ = home ? home : "";
        setenv("HOME", folder.c_str(), 1);
        if (enter) {
            previous_ = std::filesystem::current_path();
            std::filesystem::current_path(folder);
        }
    }
    ~Own_Walk_Places() {
        if (had_home_) setenv("HOME", old_home_.c_str(), 1);
        else unsetenv("HOME");
        std::error_code error;
        if (!previous_.empty()) std::filesystem::current_path(previous_, error);
    }
    Own_Walk_Places(const Own_Walk_Places&) = delete;
    Own_Walk_Places& operator=(const Own_Walk_Places&) = delete;

  private:
    bool had_home_ = false;
    std::string old_home_;
    std::filesystem::path previous_;
};

// Runs every enabled command of the windows shown (and of those they open) once, leaving out
// the commands whose path holds one of `leave_out` (the ones that end the program, say); with
// `push_buttons`, the buttons of the windows' forms too (windows whose commands are buttons).
// Other programs cannot start: the search path holds only the folder `stand_ins` (the test may
// put stand-in programs there).
inline Menu_Walk Walk_Menus(const std::vector<std::string>& leave_out,
                            const std::filesystem::path& stand_ins, bool push_buttons = false) {
    namespace wk = winkit;
    // The walk counts a change to the working folder or to the home folder as the command's
    // write, so neither may be one that other tests write into as they run beside this one:
    // the folder CTest runs the tests in, or the user's own home.
    {
        std::error_code error;
        const std::filesystem::path here = std::filesystem::current_path(error);
        if (std::filesystem::exists(here / "CTestTestfile.cmake", error))
            ADD_FAILURE() << "the walk stands in the tests' shared folder " << here
                          << "; give it a folder of its own";
        const char* home = std::getenv("HOME");
        const passwd* user = getpwuid(getuid());
        if (home && user && user->pw_dir &&
            std::filesystem::equivalent(home, user->pw_dir, error))
            ADD_FAILURE() << "the walk would watch the user's own home " << home
                          << "; give it a home of its own";
    }
    auto& state = State_Of_Walk();
    state = Walk_State{};
    Answer_Cautiously();
    const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    std::filesystem::create_directories(stand_ins);
    setenv("PATH", stand_ins.c_str(), 1);
    std::set<std::string> done;
    for (int step = 0; step < 5000; ++step) {
        const std::string before = Walk_Signature(push_buttons);
        const auto commands = wk::List_Window_Commands(push_buttons);
        bool ran = false;
        for (std::size_t i = 0; i < commands.size() && !ran; ++i) {
            const auto& c = commands[i];
            const std::string key = c.window + ": " + c.path;
            if (!c.enabled || done.count(key)) continue;
            done.insert(key);
            bool left = false;
            for (const auto& l : leave_out) left = left || c.path.find(l) != std::string::npos;
            if (left) continue;
            state.current = key;
            state.walk.run.push_back(key);
            std::error_code error;
            const std::string files = Folder_Signature(std::filesystem::current_path(error));
            ran = wk::Trigger_Listed_Command(i);
            wk::Process_Events();
            wk::Wait_For_Processes();
            if (ran && Walk_Signature(push_buttons) == before) state.walk.idle.push_back(key);
            if (Folder_Signature(std::filesystem::current_path(error)) != files &&
                (state.walk.saves.empty() || state.walk.saves.back() != key))
                state.walk.saves.push_back(key);
        }
        if (!ran) break;
    }
    state.current.clear();
    setenv("PATH", old_path.c_str(), 1);
    // Help files and programs as without the walk; the dialogs stay answered cautiously, since
    // a dialog shown for real would wait for a user.
    wk::Set_Help_File_Responder(nullptr);
    wk::Set_Process_Responder(nullptr);
    return state.walk;
}

// The commands that changed nothing, but for those whose path holds one of `allowed` (commands
// that rightly change nothing in the state the walk leaves, each allowed by its test).
inline std::vector<std::string> Idle_Commands(const Menu_Walk& walk,
                                              const std::vector<std::string>& allowed) {
    std::vector<std::string> out;
    for (const auto& c : walk.idle) {
        bool ok = false;
        for (const auto& a : allowed) ok = ok || c.find(a) != std::string::npos;
        if (!ok) out.push_back(c);
    }
    return out;
}

inline std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (const auto& l : lines) out += l + "\n";
    return out;
}

}  // namespace window_test
