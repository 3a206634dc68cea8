// Each page's change saved into the user's own file: the shipped examples as they are and as a
// user keeps them (a note after a value, a tab between two numbers, CRLF ends, no final line
// end). Only the lines of the changed value differ; every other byte stays, in its place.

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>

#include "engine/storage/data_model.h"
#include "ondrel_dialogs.h"
#include "ondrel_test_support.h"
#include "support/save_table.h"

namespace {

using namespace ondrel;
using console_test::Read_File;
using console_test::Write_File;
using ondrel_test::Editor_Test;
namespace fs = std::filesystem;

constexpr int Refinement = 104, Nuclear = 174, Profile = 200;
constexpr int Atoms = 1353, Factors = 1266;

bool comment_or_blank(const std::string& line) {
    const std::size_t first = line.find_first_not_of(" \t");
    return first == std::string::npos || line[first] == '!';
}

// The index of the first line at or after `from` that starts (after blanks) with `head`.
std::optional<std::size_t> line_starting(const std::vector<std::string>& lines,
                                         const std::string& head, std::size_t from = 0) {
    for (std::size_t i = from; i < lines.size(); ++i) {
        const std::size_t first = lines[i].find_first_not_of(" \t");
        if (first != std::string::npos && lines[i].compare(first, head.size(), head) == 0) return i;
    }
    return std::nullopt;
}

// The first record line after `i`.
std::optional<std::size_t> record_after(const std::vector<std::string>& lines,
                                        std::optional<std::size_t> i) {
    if (!i) return std::nullopt;
    for (std::size_t k = *i + 1; k < lines.size(); ++k)
        if (!comment_or_blank(lines[k])) return k;
    return std::nullopt;
}

// A change on one page and the line of the file it must change alone (none where the file
// does not hold the value, as a one-pattern file of the older form holds no weight).
struct Page_Change {
    const char* name;
    int button;
    std::map<int, std::function<void()>> scripts;
    std::function<std::optional<std::size_t>(const std::vector<std::string>&)> line;
    // OK on the Output page also sets the title's "COMM" by the single-pattern format box: a
    // file of the NPATT form whose title begins with it loses that word.
    bool title_by_format = false;
};

std::optional<std::size_t> first_phase_name(const std::vector<std::string>& lines) {
    return record_after(lines, line_starting(lines, "!  Data for PHASE number:   1"));
}

// The first atom's line where the first phase's atoms are on the page of plain atoms (a rigid
// body's atoms take their centre from their block's).
std::optional<std::size_t> nuclear_atom(const std::vector<std::string>& lines) {
    const auto head = record_after(lines, line_starting(lines, "!Nat Dis Ang Jbt"));
    if (!head) return std::nullopt;
    std::istringstream words(lines[*head]);
    int nat = 0, dis = 0, ang = 0, jbt = 0;
    words >> nat >> dis >> ang >> jbt;
    if (jbt != 0 && jbt != 2) return std::nullopt;
    return record_after(lines, line_starting(lines, "!Atom"));
}

const std::vector<Page_Change>& page_changes() {
    static const std::vector<Page_Change> changes = {
        {"PatternWeight",
         1004,
         {{Patterns_Dialog,
           [] {
               winkit::Dlg_Put_Text(1132, "0.5");
               winkit::Dlg_Press_Button(1);
           }}},
         [](const auto& lines) { return line_starting(lines, "W_PAT"); }},
        {"PhaseName",
         1005,
         {{Phases_Dialog,
           [] {
               winkit::Dlg_Put_Text(1239, "Renamed phase");
               winkit::Dlg_Press_Button(1);
           }}},
         first_phase_name},
        {"Cycles",
         1030,
         {{Refinement,
           [] {
               winkit::Dlg_Put_Integer(1045, 7);
               winkit::Dlg_Press_Button(1);
           }}},
         [](const auto& lines) { return record_after(lines, line_starting(lines, "!NCY")); }},
        {"AtomX",
         1030,
         {{Refinement,
           [] {
               winkit::Dlg_Put_Tab(1093, 1);
               winkit::Dlg_User_Change(1093);
               winkit::Dlg_Press_Button(1034);
               winkit::Dlg_Press_Button(1);
           }},
          {Nuclear,
           [] {
               winkit::Dlg_Grid_Put_Text(Atoms, 1, 3, "0.12345");
               winkit::Dlg_Press_Button(1);
           }}},
         nuclear_atom},
        {"ReflectionListOnTheOutputPage",
         1008,
         {{Output_Dialog,
           [] {
               winkit::Dlg_Grid_User_Check(1519, 2, 1, !winkit::Dlg_Grid_Get_Check(1519, 2, 1));
               winkit::Dlg_Press_Button(1);
           }}},
         [](const auto& lines) { return record_after(lines, line_starting(lines, "!Ipr")); },
         true},
        {"Scale",
         1030,
         {{Refinement,
           [] {
               winkit::Dlg_Press_Button(1271);
               winkit::Dlg_Press_Button(1);
           }},
          {Profile,
           [] {
               winkit::Dlg_Grid_Put_Text(Factors, 1, 1, "2.5");
               winkit::Dlg_Press_Button(1);
           }}},
         [](const auto& lines) { return record_after(lines, line_starting(lines, "!  Scale")); }},
    };
    return changes;
}

// How a user keeps the file: a note after the first value of the cycles line, a tab for the
// blanks between the first two numbers of the line after it, CRLF ends and no end after the
// last line.
std::string dressed(const std::string& text) {
    const std::vector<std::string> lines = save_table::Lines_Of(text);
    const auto ncy = record_after(lines, line_starting(lines, "!NCY"));
    const auto next = record_after(lines, ncy);
    return save_table::Dressed(text, ncy.value_or(lines.size()), "   ! my cycles",
                               next.value_or(lines.size()));
}

std::vector<std::string> examples() {
    std::vector<std::string> files;
    for (const auto& dir : fs::directory_iterator(EXAMPLES_DIR))
        if (dir.is_directory())
            for (const auto& entry : fs::directory_iterator(dir.path()))
                if (entry.path().extension() == ".zid")
                    files.push_back(
                        (dir.path().filename() / entry.path().filename()).generic_string());
    std::sort(files.begin(), files.end());
    return files;
}

struct Case {
    std::string example;
    Page_Change change;
    bool dressed;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.example << ' ' << c.change.name << (c.dressed ? " dressed" : "");
}

std::vector<Case> cases() {
    std::vector<Case> all;
    for (const std::string& example : examples())
        for (const Page_Change& change : page_changes())
            for (const bool d : {false, true}) all.push_back({example, change, d});
    return all;
}

class Page_Save : public Editor_Test, public ::testing::WithParamInterface<Case> {};

TEST_P(Page_Save, ChangesOnlyItsOwnLine) {
    const Case& c = GetParam();
    const fs::path source = fs::path(EXAMPLES_DIR) / c.example;
    for (const auto& entry : fs::directory_iterator(source.parent_path()))
        fs::copy_file(entry.path(), entry.path().filename(), fs::copy_options::overwrite_existing);
    const std::string code = source.stem().string();
    const std::string original =
        c.dressed ? dressed(Read_File(source)) : std::string(Read_File(source));
    Write_File(code + ".zid", original);
    const std::vector<std::string> was = save_table::Lines_Of(original);
    const auto changed = c.change.line(was);
    if (!changed) GTEST_SKIP() << "the file holds no such value";

    Start({code + ".zid"});
    ASSERT_EQ(boxes, std::vector<std::string>{});
    scripts = c.change.scripts;
    Editor_Button(c.change.button);
    ASSERT_TRUE(Job_Modified);
    winkit::Trigger_Dialog_Command(40008);
    ASSERT_TRUE(Job_Saved);
    const std::string saved = Read_File(code + ".zid");
    const std::vector<std::string> now = save_table::Lines_Of(saved);
    ASSERT_EQ(now.size(), was.size()) << saved;
    std::size_t differing = 0;
    for (std::size_t i = 0; i < was.size(); ++i) {
        if (i == *changed) continue;
        if (i == 0 && c.change.title_by_format && was[0].starts_with("COMM ") &&
            line_starting(was, "NPATT")) {
            EXPECT_EQ(now[0], was[0].substr(5));
            continue;
        }
        if (now[i] != was[i]) ++differing;
        EXPECT_EQ(now[i], was[i]) << "line " << i + 1;
    }
    EXPECT_NE(now[*changed], was[*changed]);
    EXPECT_EQ(differing, 0u);
    // The file's own line ends, and its last line without one.
    EXPECT_EQ(saved.find("\r\n") != std::string::npos, original.find("\r\n") != std::string::npos);
    EXPECT_EQ(saved.back() == '\n', original.back() == '\n');
}

INSTANTIATE_TEST_SUITE_P(Examples, Page_Save, ::testing::ValuesIn(cases()), [](const auto& info) {
    std::string n =
        info.param.example + "_" + info.param.change.name + (info.param.dressed ? "_Dressed" : "");
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

}  // namespace
