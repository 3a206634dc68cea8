// The fixture of densmap's tests: a scratch directory as the working and home directory, boxes,
// file dialogs, form dialogs and resource dialogs answered by the test, the records reset, and
// binary maps written here field by field in the calculator's layout.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "crystal/atom_files.h"
#include "crystal/cell_files.h"
#include "densmap.h"
#include "numerics/runtime_units.h"
#include "support/console_files.h"
#include "symmetry/symmetry_construct.h"
#include "winkit/winkit.h"
#include "winkit/winkit_resource_dialog.h"
#include "winkit/winkit_services.h"

namespace densmap_test {

namespace fs = std::filesystem;
namespace rt = quarnel::runtime;

// The scratch-file helpers shared by the tests of console programs.
using console_test::Read_File;
using console_test::Write_File;

// Trailing blanks are kept, since expected job lines contain them. A file that cannot be opened
// gives an empty list, so it shows up as a difference in the lines compared.
inline std::vector<std::string> Read_Lines(const std::string& name) {
    std::ifstream in(name);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// Dialogs are answered inside the call that shows them, so a test fills the queues first, triggers
// a command, and then reads the records of what was shown. Each queue is used up from front to
// back.
class Densmap_Test : public ::testing::Test {
  protected:
    fs::path dir, previous;
    std::vector<winkit::Message_Box> boxes;
    // Button numbers for the message boxes. With the queue empty a box gets 1, which is Yes in a
    // Yes/No box.
    std::deque<int> answers;
    // An entry of nullopt cancels its dialog, as an empty queue does.
    std::deque<std::optional<std::string>> choices;
    std::vector<winkit::File_Dialog> dialogs;
    std::vector<std::string> save_titles;
    std::deque<std::function<bool(winkit::Dialog_Resource&)>> forms;
    int forms_shown = 0;
    // Resource dialogs: each script works one dialog through the kit's calls, as the user would;
    // a dialog without a script is cancelled.
    std::deque<std::function<void(int)>> scripts;
    std::vector<int> dialogs_shown;

    void SetUp() override {
        previous = fs::current_path();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::path(TEST_OUTPUT_DIR) / "scratch" /
              (std::string(info->test_suite_name()) + "." + info->name());
        // Removed here and not in TearDown, so a test starts in an empty folder and its files
        // remain to be looked at afterwards.
        fs::remove_all(dir);
        fs::create_directories(dir);
        fs::current_path(dir);
        setenv("HOME", dir.c_str(), 1);
        // Keeps a value from the caller's environment out of the test. Neither this nor HOME is
        // put back by TearDown.
        unsetenv("MARLINDE");
        winkit::Set_Message_Box_Responder([this](const winkit::Message_Box& box) {
            boxes.push_back(box);
            if (answers.empty()) return 1;
            const int a = answers.front();
            answers.pop_front();
            return a;
        });
        // Open and save dialogs answer from the one queue, in the order they are shown; the
        // titles of the save dialogs are kept apart too.
        const auto choose = [this](const winkit::File_Dialog& d) -> std::optional<std::string> {
            // Recorded before the queue is looked at, so a cancelled dialog is counted too.
            dialogs.push_back(d);
            if (choices.empty()) return std::nullopt;
            auto c = choices.front();
            choices.pop_front();
            return c;
        };
        winkit::Set_File_Dialog_Responder(choose);
        winkit::Set_Save_Dialog_Responder([this, choose](const winkit::File_Dialog& d) {
            save_titles.push_back(d.title);
            return choose(d);
        });
        winkit::Set_Form_Responder([this](winkit::Dialog_Resource& d) {
            ++forms_shown;
            if (forms.empty()) return false;
            auto f = forms.front();
            forms.pop_front();
            return f(d);
        });
        winkit::Set_Dialog_Responder([this](int number) {
            dialogs_shown.push_back(number);
            if (scripts.empty()) return;
            auto f = scripts.front();
            // Taken off the queue before it runs, so a dialog opened from inside a script gets the
            // next script and not the same one again.
            scripts.pop_front();
            f(number);
        });
        densmap::Calculator_Program = DENSICA_PROGRAM;
        // These records are global and outlive a test, so they are emptied before the state is
        // reset and the front end started. Calculator_Program is a variable of its own, which
        // clearing Program does not touch.
        densmap::Input = {};
        densmap::Map = {};
        densmap::Plot = {};
        densmap::Enlarged = {};
        densmap::Program = {};
        densmap::Reset_Program_State();
        densmap::Start_Map_Front_End();
    }

    void TearDown() override {
        winkit::Close_Main_Window();
        // The responders set in SetUp hold a pointer to this fixture, which is destroyed after
        // TearDown, so none may stay installed. The directory responder is cleared as well because
        // single tests install one.
        winkit::Set_Message_Box_Responder(nullptr);
        winkit::Set_File_Dialog_Responder(nullptr);
        winkit::Set_Save_Dialog_Responder(nullptr);
        winkit::Set_Form_Responder(nullptr);
        winkit::Set_Dialog_Responder(nullptr);
        winkit::Set_Directory_Responder(nullptr);
        rt::Close_All_Units();
        fs::current_path(previous);
    }

    bool Box_Said(const std::string& text) const {
        for (const auto& b : boxes)
            if (b.text.find(text) != std::string::npos) return true;
        return false;
    }
};

// A binary map in the calculator's layout: every field as the calculator writes it.
struct Map_File {
    std::string title = "A test map";
    std::string version = "04.06";
    quarnel::Cell_Type cell;
    quarnel::SpaceGroup_Record group;
    quarnel::Atom_List_Record atoms, peaks;
    std::string names[4] = {"job.inp", "job.bin", "job.fou", ""};
    std::int32_t columns[9] = {1, 2, 3, 4, 0, 0, 5, 0, 0}, list = 2;
    float dist[3] = {1.5f, 3.25f, 2.75f}, f000 = 28.0f, scale = 1.5f;
    std::int32_t kind = 3;
    float s[3] = {0.05f, 0.75f, 2.5f};
    std::int32_t peak_count = 0, n[3] = {5, 4, 6};
    // Wider than the data, which Test_Value keeps between -2 and about 3.33, so extremes taken
    // from the header can be told from extremes computed from the densities.
    float extremes[2] = {-9.0f, 9.0f};
    float box[6] = {0, 1, 0, 1, 0, 1};
    float steps[3] = {0.2f, 0.25f, 1.0f / 6.0f};
    float stats[2] = {0.125f, 1.75f};
    std::vector<float> rho;
    // Bytes to drop from the end of the density block (a file cut short).
    std::size_t cut = 0;
};

// Gives 17 different values, from -2 to 16/3 - 2. For (1, 2, 3) the sum is 7 + 26 + 87 = 120, the
// remainder 1 and the value 1/3 - 2, about -1.67. No factor is a multiple of 17, so one step along
// any axis changes the value.
inline float Test_Value(int i, int j, int k) {  // 0-based indices
    return static_cast<float>((7 * i + 13 * j + 29 * k) % 17) / 3.0f - 2.0f;
}

inline quarnel::Atom_List_Record Atom_List(const std::vector<std::string>& labels) {
    quarnel::Atom_List_Record list;
    quarnel::Allocate_Atom_List(static_cast<int>(labels.size()), list);
    list.Atom_Count = static_cast<int>(labels.size());
    for (std::size_t i = 0; i < labels.size(); ++i) {
        auto& a = list.Atoms(static_cast<int>(i) + 1);
        a.Label = labels[i];
        a.Chem_Symbol = labels[i].substr(0, 1);
        a.Position = quarnel::Vec3{{0.1f * static_cast<float>(i + 1), 0.2f, 0.3f}};
        a.Occ = 1.0f;
    }
    return list;
}

inline Map_File Test_Map() {
    Map_File m;
    quarnel::Setup_Cell_Metrics(quarnel::Vec3{{5.0f, 6.0f, 7.0f}},
                                quarnel::Vec3{{90.0f, 104.5f, 90.0f}}, m.cell);
    quarnel::Set_SpaceGroup("P 1 21/c 1", m.group);
    m.atoms = Atom_List({"Fe1", "O1"});
    // The first index runs fastest: point (i, j, k) lands at i + 5 * (j + 4 * k), so (1, 2, 3) is
    // element 71 of the 120.
    for (int k = 0; k < m.n[2]; ++k)
        for (int j = 0; j < m.n[1]; ++j)
            for (int i = 0; i < m.n[0]; ++i) m.rho.push_back(Test_Value(i, j, k));
    return m;
}

// Stream access puts no record marks between the fields, so a reader finds each one only by the
// sizes before it: order and widths here must not change alone. A failed open ends this function,
// not the calling test.
inline void Write_Map_File(const std::string& name, const Map_File& m) {
    const int unit = 88;
    rt::Open_Options o;
    o.status = rt::File_Status::Replace;
    o.action = rt::File_Action::Write;
    o.form = rt::File_Form::Unformatted;
    o.access = rt::File_Access::Stream;
    ASSERT_EQ(rt::Open_Unit(unit, name, o), rt::IO_OK);
    auto text = [&](const std::string& t, std::size_t w) {
        std::string f = t;
        // Pads with blanks to the fixed width, and cuts a longer text.
        f.resize(w, ' ');
        rt::Write_Stream(unit, f.data(), w);
    };
    auto raw = [&](const void* p, std::size_t bytes) { rt::Write_Stream(unit, p, bytes); };
    text(m.title, 80);
    text(m.version, 5);
    quarnel::Write_Cell_Record(m.cell, unit);
    quarnel::Write_SpaceGroup_Record(m.group, unit);
    quarnel::Write_Atom_List_Record(m.atoms, unit);
    for (const auto& n : m.names) text(n, 150);
    raw(m.columns, sizeof m.columns);
    raw(&m.list, 4);
    raw(m.dist, sizeof m.dist);
    raw(&m.f000, 4);
    raw(&m.scale, 4);
    raw(&m.kind, 4);
    raw(m.s, sizeof m.s);
    raw(&m.peak_count, 4);
    raw(m.n, sizeof m.n);
    raw(m.extremes, sizeof m.extremes);
    raw(m.box, sizeof m.box);
    raw(m.steps, sizeof m.steps);
    raw(m.stats, sizeof m.stats);
    // cut counts bytes, not values: of the 480 bytes of Test_Map's 120 floats, a cut of 4 leaves
    // 476. It must not exceed the block, or the unsigned size wraps round.
    raw(m.rho.data(), m.rho.size() * sizeof(float) - m.cut);
    // A file cut short has to end inside the densities, so no peaks follow them then. A test that
    // wants peaks sets both peak_count and peaks.
    if (m.peak_count > 0 && m.cut == 0) quarnel::Write_Atom_List_Record(m.peaks, unit);
    rt::Close_Unit(unit);
}

}  // namespace densmap_test
