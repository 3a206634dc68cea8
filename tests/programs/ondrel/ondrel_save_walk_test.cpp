// Save after a dialog opened and closed with nothing changed gives the user's file back byte for
// byte: every job of the examples, and jobs that hold the records after the phases (limits named
// by their parameter and pattern, linear restraints, a pattern to plot over a range of its own),
// each with every dialog the main window's buttons open, and every dialog their buttons open in
// turn, closed by OK and by Cancel. The dialogs are found from the dialogs' own buttons, so a
// dialog added is walked too. A change saved reads back, in the editor and in the engine, as the
// same job but for that change.

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iomanip>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/output/output_test_support.h"
#include "engine/storage/data_model.h"
#include "engine/storage/member_probe.h"
#include "ondrel_constraints.h"
#include "ondrel_main_dialog.h"
#include "ondrel_test_support.h"
#include "support/save_table.h"

namespace {

using namespace ondrel;
using console_test::Read_File;
using console_test::Write_File;
using engine::Parameter_Arrays;
using engine::Pattern_Block;
using engine::Run_Controls;
using ondrel_test::Editor_Test;
namespace fs = std::filesystem;

constexpr int Main_Dialog = 181, Restraints = 139, Refinement = 104;
constexpr int Limits_Count = 1214, Limits_Grid = 1215, Linear_Count = 1371, Linear_Grid = 1427;

// A job: its example folder, its control file there, and what is made of that file (nothing:
// the file as shipped).
struct Job {
    std::string name, folder, file;
    std::function<std::string(std::string)> edit = {};
};

void PrintTo(const Job& j, std::ostream* os) {
    *os << j.name;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    if (at == std::string::npos) return text;
    return text.replace(at, from.size(), to);
}

// Garnet with a limit on its zero shift, named as the engine names the parameter (longer than
// the 8 characters the reader keeps of a name), a linear restraint typed as a user types it
// (without the writer's calculated value after it) and a plotted range of its own.
std::string garnet_with_end_records(std::string text) {
    text = replaced(text, "!Nph Dum Ias Nre Cry Opt Aut\n   1   0   0   0",
                    "!Nph Dum Ias Nre Cry Opt Aut\n   1   0   0   1");
    text = replaced(text, "!Mat Zid NLI Rpa Sym Sho\n   0   1   0",
                    "!Mat Zid NLI Rpa Sym Sho\n   0   1   1");
    text = replaced(text,
                    "!  2Th1/TOF1    2Th2/TOF2  Pattern to plot\n   24.000       157.900       1",
                    "! Limits for selected parameters :\n"
                    "   1     -0.0500      0.0500      0.0000   0  Zero_pat1\n"
                    "! My restraint: the two coordinates of O6 sum to 0.02\n"
                    "sumxy      2        0.020000        0.001000\n"
                    "  1.0000 20   1.0000 21\n"
                    "!  2Th1/TOF1    2Th2/TOF2  Pattern to plot\n"
                    "   30.000       150.000       1");
    return text;
}

// Garnet's pattern plotted over a range of its own.
std::string own_plot_range(std::string t) {
    return replaced(t, "   24.000       157.900       1", "   30.000       150.000       1");
}

// The pattern not plotted but its corrected data printed (Ls2 1): the writer leaves the plot
// record out, while the reader takes it.
std::string not_plotted(std::string t) {
    return replaced(t, "!Ipr Ppl Ioc Ls1 Ls2 Ls3 Prf Ins Hkl Fou Ana\n   0   0   1   0   0",
                    "!Ipr Ppl Ioc Ls1 Ls2 Ls3 Prf Ins Hkl Fou Ana\n   0   0   1   0   1");
}

std::string printed_not_plotted(std::string t) {
    return not_plotted(own_plot_range(t));
}

std::vector<Job> jobs() {
    std::vector<Job> all;
    for (const auto& dir : fs::directory_iterator(EXAMPLES_DIR))
        if (dir.is_directory())
            for (const auto& entry : fs::directory_iterator(dir.path()))
                if (entry.path().extension() == ".zid")
                    all.push_back({entry.path().stem().string(), dir.path().filename().string(),
                                   entry.path().filename().string()});
    std::sort(all.begin(), all.end(), [](const Job& a, const Job& b) { return a.name < b.name; });
    all.push_back({"garnet_end_records", "garnet", "garnet.zid", garnet_with_end_records});
    all.push_back({"garnet_end_records_not_plotted", "garnet", "garnet.zid",
                   [](std::string t) { return not_plotted(garnet_with_end_records(t)); }});
    // As a user may keep it: CRLF ends, no end after the last line.
    all.push_back({"garnet_end_records_crlf", "garnet", "garnet.zid", [](std::string t) {
                       t = garnet_with_end_records(t);
                       return save_table::Dressed(t, t.size(), "", t.size());
                   }});
    return all;
}

// The lines in which the saved text differs from the file, as many as show the fault.
std::string differences(const std::string& was, const std::string& now) {
    const std::vector<std::string> a = save_table::Lines_Of(was), b = save_table::Lines_Of(now);
    std::string t = "the saved file differs (" + std::to_string(b.size()) + " lines, the file " +
                    std::to_string(a.size()) + "):";
    int shown = 0;
    for (std::size_t i = 0; i < std::max(a.size(), b.size()) && shown < 6; ++i) {
        const std::string x = i < a.size() ? a[i] : "", y = i < b.size() ? b[i] : "";
        if (x == y && shown == 0) continue;
        t += "\n  line " + std::to_string(i + 1) + " '" + x + "' is '" + y + "'";
        ++shown;
    }
    if (save_table::Same_Line_Ends(was, now) == false) t += "\n  the line ends differ";
    return t;
}

// What the user does in a dialog on the way: a page of its tabs shown (`tab` 0: none), then a
// press of its button that opens another dialog (`button` 0: none, the dialog is then closed).
// The first press is a button of the main window's dialog.
struct Press {
    int dialog, button, tab = 0, page = 0;
};
using Path = std::vector<Press>;

std::string path_text(const Path& path) {
    std::string t;
    for (const Press& p : path) {
        t += (t.empty() ? "" : " > ") + std::to_string(p.dialog) + ":";
        if (p.tab) t += "tab " + std::to_string(p.tab) + " page " + std::to_string(p.page) + " ";
        t += std::to_string(p.button);
    }
    return t;
}

// The buttons of the current dialog that a user may press on the way to another dialog:
// enabled, and none of those that close it or show a help page.
std::vector<int> offered_buttons() {
    std::vector<int> ids;
    const winkit::Dialog_Resource* r = winkit::Dlg_Current_Resource();
    if (!r) return ids;
    for (const winkit::Dialog_Control& c : r->controls) {
        if (c.kind != winkit::Dialog_Control_Kind::Button) continue;
        if (c.id == 1 || c.id == 2 || c.id == 9 || c.text.find("Help") != std::string::npos)
            continue;
        if (winkit::Dlg_Enabled(c.id)) ids.push_back(c.id);
    }
    return ids;
}

// The pages beyond the first of the current dialog's tabs that can be shown: the page chooses
// what its buttons open (the phase whose atoms a page button edits).
std::vector<std::pair<int, int>> offered_pages() {
    std::vector<std::pair<int, int>> pages;
    const winkit::Dialog_Resource* r = winkit::Dlg_Current_Resource();
    if (!r) return pages;
    for (const winkit::Dialog_Control& c : r->controls) {
        if (c.kind != winkit::Dialog_Control_Kind::Tabs || !winkit::Dlg_Enabled(c.id)) continue;
        for (int q = 2; q <= int(c.items.size()); ++q)
            if (winkit::Dlg_Tab_Enabled(c.id, q)) pages.push_back({c.id, q});
    }
    return pages;
}

// What a run of a path met: the dialogs it opened (by depth from 1), the buttons the last one
// offered, and what went otherwise than a user closing dialogs.
struct Walk_Run {
    std::vector<std::pair<int, int>> opened;  // depth, dialog
    std::vector<int> offered;
    std::vector<std::pair<int, int>> pages;
    std::vector<std::string> faults;
};

class Save_Walk : public Editor_Test, public ::testing::WithParamInterface<Job> {
  protected:
    // The job's folder copied in, its file as the case makes it; the file's text.
    std::string Place_Job(const Job& job) {
        Copy_Example(job.folder);
        std::string text = Read_File(job.file);
        if (job.edit) {
            text = job.edit(text);
            Write_File(job.file, text);
        }
        return text;
    }

    // The editor started again on the job's file, as the user opens it.
    void Open_Again(const Job& job, const std::string& text) {
        Forget_Job();
        Write_File(job.file, text);
        boxes.clear();
        Start({job.file});
    }

    // Walks the path: the main window's button, then in each dialog that opens the path's next
    // button; every dialog is closed by `close` (1 OK, 2 Cancel) once the press in it is done.
    Walk_Run Walk(const Path& path, int close) {
        Walk_Run run;
        int depth = 0;
        winkit::Set_Dialog_Responder([&](int number) {
            const std::size_t d = std::size_t(++depth);
            run.opened.push_back({int(d), number});
            if (d < path.size()) {
                const Press& p = path[d];
                if (p.dialog != number) {
                    run.faults.push_back("dialog " + std::to_string(number) + " opened in place of " +
                                         std::to_string(p.dialog));
                } else {
                    if (p.tab) {
                        winkit::Dlg_Put_Tab(p.tab, p.page);
                        winkit::Dlg_User_Change(p.tab);
                    }
                    if (p.button == 0) {
                    } else if (!winkit::Dlg_Enabled(p.button)) {
                        run.faults.push_back("button " + std::to_string(p.button) +
                                             " is disabled");
                    } else {
                        winkit::Dlg_Press_Button(p.button);
                    }
                }
            } else if (d == path.size()) {
                run.offered = offered_buttons();
                run.pages = offered_pages();
            }
            if (winkit::Dlg_Open(number) && winkit::Dlg_Select(number)) {
                winkit::Dlg_Press_Button(close);
                if (winkit::Dlg_Open(number)) {
                    run.faults.push_back("dialog " + std::to_string(number) +
                                         " refused its close by " + std::to_string(close));
                    winkit::Dlg_Select(number);
                    winkit::Dlg_Press_Button(2);
                }
            }
            --depth;
        });
        winkit::Dlg_Select(Main_Dialog);
        Editor_Button(path.front().button);
        winkit::Set_Dialog_Responder(nullptr);
        // The events the dialogs left and the dialogs closed go now: the walk opens hundreds,
        // and a queue that grows slows every later event.
        winkit::Process_Events();
        winkit::Release_Closed_Windows();
        return run;
    }
};

// Every dialog path of the job, each press opening a dialog of its own, found breadth first
// from the main window's buttons: at most three dialogs deep, each path walked on the job as
// read.
std::vector<Path> dialog_paths(const std::function<Walk_Run(const Path&)>& walk) {
    std::vector<Path> found, frontier;
    for (const int b : Main_Buttons) frontier.push_back({{Main_Dialog, b}});
    for (int level = 1; level <= 3 && !frontier.empty(); ++level) {
        std::vector<Path> next;
        for (const Path& p : frontier) {
            const Walk_Run run = walk(p);
            // The press opened a dialog at this depth: a path of its own, whose dialog's buttons
            // lead on.
            const auto here = std::find_if(run.opened.begin(), run.opened.end(),
                                           [&](const auto& o) { return o.first == level; });
            if (here == run.opened.end()) continue;
            found.push_back(p);
            const auto lead_on = [&](int b, int tab, int page) {
                Path longer = p;
                longer.push_back({here->second, b, tab, page});
                next.push_back(longer);
            };
            for (const int b : run.offered) lead_on(b, 0, 0);
            // Another page shown: then closed, and then each button pressed there.
            for (const auto& [tab, page] : run.pages) {
                Path shown = p;
                shown.push_back({here->second, 0, tab, page});
                found.push_back(shown);
                for (const int b : run.offered) lead_on(b, tab, page);
            }
        }
        frontier = std::move(next);
    }
    return found;
}

// Each dialog opened and closed, by OK and by Cancel, then Save: the file as it was, byte for
// byte, and the job unchanged.
TEST_P(Save_Walk, Every_Dialog_Closed_With_Nothing_Changed_Saves_The_File_Byte_For_Byte) {
    const Job& job = GetParam();
    const std::string original = Place_Job(job);
    const auto walk_on_fresh_job = [&](const Path& p, int close) {
        Open_Again(job, original);
        return Walk(p, close);
    };
    const std::vector<Path> paths =
        dialog_paths([&](const Path& p) { return walk_on_fresh_job(p, 2); });
    // Each of the main window's buttons opens a dialog of the job.
    ASSERT_GE(paths.size(), Main_Buttons.size());
    std::vector<std::string> faults;
    for (const Path& p : paths)
        for (const int close : {1, 2}) {
            const std::string where = path_text(p) + (close == 1 ? " OK" : " Cancel");
            const Walk_Run run = walk_on_fresh_job(p, close);
            for (const std::string& f : run.faults) faults.push_back(where + ": " + f);
            for (const std::string& b : boxes) faults.push_back(where + ": a box: " + b);
            if (Job_Modified) faults.push_back(where + ": the job is said to be changed");
            winkit::Trigger_Dialog_Command(40008);
            const std::string saved = Read_File(job.file);
            if (saved != original) faults.push_back(where + ": " + differences(original, saved));
        }
    EXPECT_EQ(faults, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Jobs, Save_Walk, ::testing::ValuesIn(jobs()),
                         [](const auto& info) { return info.param.name; });

// The entry of the Restraints dialog's lists that names `name`, or 0.
int entry_named(const std::string& name) {
    for (int k = 0, e = 1; k < 4; ++k)
        for (int i = 1; i <= Refined_Name_Lists.count[std::size_t(k)]; ++i) {
            ++e;
            const std::string& n = Refined_Name_Lists.names[std::size_t(k)][std::size_t(i)];
            if (n.substr(0, n.find_last_not_of(' ') + 1) == name) return e;
        }
    return 0;
}

std::string trimmed(const std::string& s) {
    const std::size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// The members of the job that a limit set on a parameter stands in.
bool limit_member(const std::string& difference) {
    for (const char* m : {"Nre ", "ILI ", "VLIM1 ", "VLIM2 ", "DVX ", "JPOUT ", "NUMPAR ", "VX "})
        if (difference.rfind(m, 0) == 0) return true;
    return false;
}

struct Limit_Case {
    std::string name, folder, file;
    std::function<std::string(std::string)> edit = {};  // the job made of the example's file
    // The engine writes the plot record back (it leaves it out of a job that does not plot),
    // into the control file it read.
    bool engine_writes_plot = false;
};

void PrintTo(const Limit_Case& c, std::ostream* os) {
    *os << c.name;
}

// The plot record of a control file, as the lines say: start, end, pattern.
struct Plot_Record {
    float start = 0, end = 0;
    int pattern = 0;
};
std::optional<Plot_Record> plot_record_of(const std::vector<std::string>& lines) {
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
        if (lines[i].find("Pattern to plot") != std::string::npos) {
            std::istringstream in(lines[i + 1]);
            Plot_Record r;
            if (in >> r.start >> r.end >> r.pattern) return r;
            return std::nullopt;
        }
    return std::nullopt;
}

// The file with one refinement cycle, so that the engine's run is short.
std::string one_cycle(const std::string& text) {
    std::vector<std::string> lines = save_table::Lines_Of(text);
    for (std::size_t i = 0; i + 1 < lines.size(); ++i)
        if (lines[i].rfind("!NCY", 0) == 0) {
            std::string& l = lines[i + 1];
            const std::size_t first = l.find_first_not_of(' ');
            const std::size_t end = l.find(' ', first);
            l = std::string(end - 1, ' ') + "1" + l.substr(end);
            break;
        }
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

std::vector<Limit_Case> limit_cases() {
    std::vector<Limit_Case> all;
    for (const Job& j : jobs())
        if (!j.edit) all.push_back({j.name, j.folder, j.file});
    all.push_back({"garnet_engine_writes_it_back", "garnet", "garnet.zid", {}, true});
    all.push_back({"garnet_plotted_over_a_range_of_its_own", "garnet", "garnet.zid",
                   own_plot_range, true});
    all.push_back({"garnet_not_plotted", "garnet", "garnet.zid", printed_not_plotted});
    return all;
}

class Limit_Save : public Editor_Test, public ::testing::WithParamInterface<Limit_Case> {};

// The saved lines are the file's but for the count `field` (from 0) of the record after
// `header`, which is 1, and `added` lines just before the plot's header (at the end without
// one); the index of the first line added.
std::size_t expect_added_lines(const std::vector<std::string>& was,
                               const std::vector<std::string>& now, const std::string& header,
                               std::size_t field, std::size_t added) {
    EXPECT_EQ(now.size(), was.size() + added);
    if (now.size() != was.size() + added) return was.size();
    const auto plot = std::find_if(was.begin(), was.end(), [](const std::string& l) {
        return l.find("Pattern to plot") != std::string::npos;
    });
    const std::size_t at = std::size_t(plot - was.begin());
    const auto counts = std::find(was.begin(), was.end(), header);
    EXPECT_NE(counts, was.end()) << header;
    const std::size_t count_line = std::size_t(counts - was.begin()) + 1;
    for (std::size_t i = 0; i < was.size(); ++i) {
        const std::size_t j = i < at ? i : i + added;
        if (i == count_line) {
            std::istringstream in(now[j]);
            std::vector<std::string> words;
            for (std::string w; in >> w;) words.push_back(w);
            EXPECT_TRUE(words.size() > field && words[field] == "1") << now[j];
            continue;
        }
        EXPECT_EQ(now[j], was[i]) << "line " << i + 1;
    }
    return at;
}

std::vector<std::string> words_of(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

// The case's control file written into the working folder (its example's other files copied
// there before), and the editor started on it; the file's text.
std::string start_case(const Limit_Case& c,
                       const std::function<void(const std::vector<std::string>&)>& start) {
    std::string original = one_cycle(Read_File(fs::path(EXAMPLES_DIR) / c.folder / c.file));
    if (c.edit) original = c.edit(original);
    Write_File(c.file, original);
    start({c.file});
    return original;
}

// A limit set in the Restraints dialog (on the zero shift of pattern 1 where it is refined,
// else on the job's first parameter) and saved: the file changes in its count of limits and
// gains the limit's header and record, before the header of the pattern to plot, as the writer
// has them; read back by the editor it is the job saved, and but for the limit the job read,
// with the limit named whole and the pattern to plot over its range; a dialog closed after that
// changes no byte; and the engine reads the limit (and the plot record: the control file it
// writes back holds them).
TEST_P(Limit_Save, A_Limit_Set_In_The_Dialog_Reads_Back_With_The_Pattern_To_Plot) {
    const Limit_Case& c = GetParam();
    Copy_Example(c.folder);
    std::string original = one_cycle(Read_File(c.file));
    if (c.edit) original = c.edit(original);
    Write_File(c.file, original);
    const std::string code = fs::path(c.file).stem().string();
    Start({c.file});
    ASSERT_EQ(boxes, std::vector<std::string>{});
    const storage_test::Snapshot as_read = storage_test::Take_Snapshot();
    std::string name;
    scripts[Restraints] = [&] {
        int entry = entry_named("Zero_pat1");
        if (entry == 0) entry = 2;
        const auto& first = Refined_Name_Lists.names[0];
        name = entry == entry_named("Zero_pat1") ? "Zero_pat1" : trimmed(first[1]);
        winkit::Dlg_User_Integer(Limits_Count, 1);
        winkit::Dlg_Grid_Put_Combo(Limits_Grid, 1, 1, entry);
        winkit::Dlg_Grid_Put_Text(Limits_Grid, 1, 2, "-0.05");
        winkit::Dlg_Grid_Put_Text(Limits_Grid, 1, 3, "0.05");
        winkit::Dlg_Grid_Put_Text(Limits_Grid, 1, 4, "0.0");
        winkit::Dlg_Press_Button(1);
    };
    Editor_Button(1006);
    ASSERT_FALSE(name.empty());
    ASSERT_EQ(boxes, std::vector<std::string>{});
    ASSERT_EQ(Run_Controls.Nre, 1);
    winkit::Trigger_Dialog_Command(40008);
    const storage_test::Snapshot as_saved = storage_test::Take_Snapshot();
    const std::string saved = Read_File(c.file);

    // The file: its count of limits changed, two lines more just before the plot's header.
    const std::vector<std::string> was = save_table::Lines_Of(original),
                                   now = save_table::Lines_Of(saved);
    ASSERT_EQ(now.size(), was.size() + 2) << saved;
    const auto plot = std::find_if(was.begin(), was.end(), [](const std::string& l) {
        return l.find("Pattern to plot") != std::string::npos;
    });
    const std::size_t at = std::size_t(plot - was.begin());
    const auto nre = std::find(was.begin(), was.end(), "!Nph Dum Ias Nre Cry Opt Aut");
    ASSERT_NE(nre, was.end());
    const std::size_t count_line = std::size_t(nre - was.begin()) + 1;
    for (std::size_t i = 0; i < was.size(); ++i) {
        const std::size_t j = i < at ? i : i + 2;
        if (i == count_line) {
            std::istringstream words(now[j]);
            int nph = 0, dum = 0, ias = 0, limits = 0;
            words >> nph >> dum >> ias >> limits;
            EXPECT_EQ(limits, 1) << now[j];
            continue;
        }
        EXPECT_EQ(now[j], was[i]) << "line " << i + 1;
    }
    ASSERT_LT(at + 1, now.size());
    EXPECT_EQ(now[at], "! Limits for selected parameters :");
    std::istringstream limit(now[at + 1]);
    std::vector<std::string> words;
    for (std::string w; limit >> w;) words.push_back(w);
    ASSERT_EQ(words.size(), 6u) << now[at + 1];
    EXPECT_EQ(std::vector<std::string>(words.begin() + 1, words.end()),
              (std::vector<std::string>{"-0.0500", "0.0500", "0.0000", "0", name}));

    // Read back by the editor: the job saved, and but for the limit the job read first.
    Forget_Job();
    Start({c.file});
    ASSERT_EQ(boxes, std::vector<std::string>{});
    EXPECT_EQ(output_test::Members_Not_Same(as_saved), std::vector<std::string>{});
    for (const std::string& d : output_test::Members_Not_Same(as_read))
        EXPECT_TRUE(limit_member(d)) << d;
    ASSERT_EQ(Run_Controls.Nre, 1);
    const int p = Parameter_Arrays.ILI(1);
    EXPECT_EQ(std::to_string(p), words[0]);
    EXPECT_EQ(trimmed(Parameter_Arrays.NAMPAR(p)), name);
    EXPECT_FLOAT_EQ(Parameter_Arrays.VLIM1(p), -0.05f);
    EXPECT_FLOAT_EQ(Parameter_Arrays.VLIM2(p), 0.05f);
    const std::optional<Plot_Record> plotted = plot_record_of(was);
    if (plotted) {
        EXPECT_EQ(Run_Controls.Plot_Pattern, plotted->pattern);
        EXPECT_FLOAT_EQ(Pattern_Block.Plot_Start(plotted->pattern), plotted->start);
        EXPECT_FLOAT_EQ(Pattern_Block.Plot_End(plotted->pattern), plotted->end);
    }

    // Any dialog now, closed with nothing changed: not a byte moves.
    for (const int close : {2, 1}) {
        scripts[Restraints] = [close] { winkit::Dlg_Press_Button(close); };
        Editor_Button(1006);
        scripts[Refinement] = [close] { winkit::Dlg_Press_Button(close); };
        Editor_Button(1030);
        winkit::Trigger_Dialog_Command(40008);
        EXPECT_EQ(Read_File(c.file), saved) << close;
    }

#ifdef MARL_PROGRAM
    ASSERT_EQ(winkit::Start_Process(MARL_PROGRAM, {code}, winkit::Process_Mode::Hidden_Wait), 0);
    const std::string listing = Read_File(code + ".out");
    std::ostringstream listed;
    listed << "Parameter no.:" << std::setw(5) << p << " Limits:    -0.0500    0.0500";
    EXPECT_NE(listing.find(listed.str()), std::string::npos) << listing;
    if (!c.engine_writes_plot) return;
    // The engine writes the job back with what it read of the limit and the plot record.
    const std::vector<std::string> refined = save_table::Lines_Of(Read_File(c.file));
    const auto header = std::find(refined.begin(), refined.end(),
                                  "! Limits for selected parameters :");
    ASSERT_NE(header, refined.end());
    ASSERT_NE(header + 1, refined.end());
    EXPECT_NE((header + 1)->find(name), std::string::npos) << *(header + 1);
    const std::optional<Plot_Record> written = plot_record_of(refined);
    ASSERT_TRUE(written && plotted);
    EXPECT_FLOAT_EQ(written->start, plotted->start);
    EXPECT_FLOAT_EQ(written->end, plotted->end);
    EXPECT_EQ(written->pattern, plotted->pattern);
#endif
}

// A linear restraint added in the Restraints dialog (on the zero shift, or the job's first
// parameter) and saved: the file gains its header and records before the header of the pattern
// to plot, its count of restraints changed, and nothing else; read back by the editor it is the
// job saved; the engine reads the restraint.
TEST_P(Limit_Save, A_Linear_Restraint_Added_In_The_Dialog_Reads_Back) {
    const Limit_Case& c = GetParam();
    Copy_Example(c.folder);
    const std::string original = start_case(c, [this](const auto& args) { Start(args); });
    const std::string code = fs::path(c.file).stem().string();
    ASSERT_EQ(boxes, std::vector<std::string>{});
    scripts[Restraints] = [&] {
        int entry = entry_named("Zero_pat1");
        if (entry == 0) entry = 2;
        winkit::Dlg_User_Integer(Linear_Count, 1);
        winkit::Dlg_Grid_Put_Text(Linear_Grid, 1, 1, "zerorst");
        winkit::Dlg_Grid_Put_Text(Linear_Grid, 1, 2, "1");
        winkit::Dlg_Grid_Put_Text(Linear_Grid, 1, 3, "0.0");
        winkit::Dlg_Grid_Put_Text(Linear_Grid, 1, 4, "0.01");
        winkit::Dlg_Grid_Put_Text(Linear_Grid, 1, 5, "1.0");
        winkit::Dlg_Grid_Put_Combo(Linear_Grid, 1, 6, entry);
        winkit::Dlg_Press_Button(1);
    };
    Editor_Button(1006);
    ASSERT_EQ(boxes, std::vector<std::string>{});
    ASSERT_EQ(Run_Controls.NLI, 1);
    const int p = Run_Controls.Linear_Restraints(1).Param(1);
    ASSERT_GT(p, 0);
    winkit::Trigger_Dialog_Command(40008);
    const storage_test::Snapshot as_saved = storage_test::Take_Snapshot();
    const std::string saved = Read_File(c.file);
    const std::vector<std::string> was = save_table::Lines_Of(original),
                                   now = save_table::Lines_Of(saved);
    const std::size_t at = expect_added_lines(was, now, "!Mat Zid NLI Rpa Sym Sho", 2, 4);
    ASSERT_LT(at + 3, now.size()) << saved;
    EXPECT_EQ(words_of(now[at]), words_of("!  Set of  1 linear restraints:"));
    const std::vector<std::string> r = words_of(now[at + 2]);
    ASSERT_GE(r.size(), 4u) << now[at + 2];
    EXPECT_EQ(std::vector<std::string>(r.begin(), r.begin() + 4),
              (std::vector<std::string>{"zerorst", "1", "0.000000", "0.010000"}));
    EXPECT_EQ(words_of(now[at + 3]), (std::vector<std::string>{"1.0000", std::to_string(p)}));

    Forget_Job();
    Start({c.file});
    ASSERT_EQ(boxes, std::vector<std::string>{});
    EXPECT_EQ(output_test::Members_Not_Same(as_saved), std::vector<std::string>{});
    ASSERT_EQ(Run_Controls.NLI, 1);
    const engine::Linear_Restraint& l = Run_Controls.Linear_Restraints(1);
    EXPECT_EQ(trimmed(l.Identifier), "zerorst");
    EXPECT_EQ(l.N_Terms, 1);
    EXPECT_EQ(l.Param(1), p);
    EXPECT_FLOAT_EQ(l.Sigma, 0.01f);
    const std::optional<Plot_Record> plotted = plot_record_of(was);
    if (plotted) {
        EXPECT_EQ(Run_Controls.Plot_Pattern, plotted->pattern);
        EXPECT_FLOAT_EQ(Pattern_Block.Plot_Start(plotted->pattern), plotted->start);
        EXPECT_FLOAT_EQ(Pattern_Block.Plot_End(plotted->pattern), plotted->end);
    }
#ifdef MARL_PROGRAM
    ASSERT_EQ(winkit::Start_Process(MARL_PROGRAM, {code}, winkit::Process_Mode::Hidden_Wait), 0);
    EXPECT_NE(Read_File(code + ".out").find("Restraint named: zerorst  with   1 coefficients"),
              std::string::npos);
#endif
}

INSTANTIATE_TEST_SUITE_P(Jobs, Limit_Save, ::testing::ValuesIn(limit_cases()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
