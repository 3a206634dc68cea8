// Raw numors into the profile list: the import dialog and its Numbrex line, the instrument found
// from a path, numor ranges and picked numors of the powder instruments, compressed numors, the
// header viewer, and what a failed read leaves.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "base/tvsk_preferences.h"
#include "patterns/diffraction_patterns.h"
#include "programs/tervisk/tervisk_test_support.h"
#include "raw/tvsk_numors.h"
#include "rawdata/numor_readers.h"
#include "rawdata/numor_records.h"
#include "rawdata/numor_sums.h"
#include "rawdata/numor_writer.h"
#include "winkit/winkit_resource_dialog.h"
#include "winkit/winkit_services.h"

namespace {

namespace fs = std::filesystem;
using numor_test::head_a;
using numor_test::Numor_Writer;
using namespace tervisk;

std::vector<long long> ints_with(int n, std::initializer_list<std::pair<int, long long>> set) {
    std::vector<long long> v(n, 0);
    for (auto [k, x] : set) v[k - 1] = x;
    return v;
}
std::vector<double> reals_with(int n, std::initializer_list<std::pair<int, double>> set) {
    std::vector<double> v(n, 0.0);
    for (auto [k, x] : set) v[k - 1] = x;
    return v;
}

// An M3T numor whose I block leads with monitor, time (ms) and start (millidegrees), then the
// counts of the cells: start 10 + numor degrees, counts 10 numor + cell.
Numor_Writer m3t_numor(int numor, int cells = 6) {
    Numor_Writer w;
    w.R(numor);
    w.A(head_a("M3T", "lab", "01-Jan-27"));
    w.A("Quartz");
    w.S();
    w.F(reals_with(48, {{18, 1.2}}));
    w.I(ints_with(8, {}));
    std::vector<long long> v = {4000, 30000, 10000 + 1000LL * numor};
    for (int c = 1; c <= cells; ++c) v.push_back(10LL * numor + c);
    w.I(v);
    return w;
}

Numor_Writer x52_numor(int counts) {
    Numor_Writer w;
    w.R(12345);
    w.A(head_a("X52", "user", "date"));
    std::string a2 = "Title : Si powder\tLocal contact: me\tSAMPLE             : Si\t";
    a2.resize(240, ' ');
    w.A(a2);
    w.S();
    w.F(reals_with(5, {{4, 1.28}}), {"header", "a1              a2              a3              wave"});
    for (int k = 2; k <= 4; ++k) w.F({1.0 * k});
    w.F(reals_with(52, {{51, 1.0e6}, {52, 600}}));
    w.F(reals_with(5, {{2, 1.5}, {3, 1.6}, {4, 1.7}, {5, 2.5}}));
    std::vector<long long> c;
    for (int k = 1; k <= counts; ++k) c.push_back(k % 97 + 1);
    w.J(c);
    return w;
}

Numor_Writer k7r_numor(int frames) {
    Numor_Writer w;
    w.R(54321);
    w.A(head_a("K7R", "user", "25-Dec-26 10:00"));
    w.A("Nickel powder at 300 K");
    w.S();
    w.F(reals_with(50, {{18, 1.594}, {46, 300}, {47, 301}, {48, 302.5}}));
    w.I(ints_with(31, {{4, 3}, {5, 2}, {7, frames}, {24, 25}}));
    std::vector<long long> v;
    for (int f = 1; f <= frames; ++f) {
        v.insert(v.end(), {1000, 2000, 10000 + 100 * f, 7});
        for (int k = 1; k <= 25; ++k) v.push_back(100 * f + k);
    }
    w.I(v);
    return w;
}

// The pattern the raw-data module's own sum makes of the file.
Diffraction_Pattern module_sum(const std::string& file, const std::string& instrument) {
    quarnel::Powder_Numor_List list(1);
    quarnel::Load_Powder_Numor(file, instrument, list(1));
    Diffraction_Pattern p;
    quarnel::Sum_Active_Numors(list, 1, Array<bool, 1>{true}, p);
    return p;
}

void expect_same_profile(const Diffraction_Pattern& a, const Diffraction_Pattern& b) {
    ASSERT_EQ(a.npts, b.npts);
    ASSERT_GT(a.npts, 0);
    for (int i = 1; i <= a.npts; ++i) {
        EXPECT_FLOAT_EQ(a.x(i), b.x(i));
        EXPECT_FLOAT_EQ(a.y(i), b.y(i));
    }
    EXPECT_EQ(a.title, b.title);
}

class Numors_Test : public tervisk_test::Workbench_Test {
  protected:
    void SetUp() override {
        Workbench_Test::SetUp();
        saved_temp = std::getenv("TEMP") ? std::getenv("TEMP") : "";
        fs::create_directories(Path("tmp"));
        setenv("TEMP", Path("tmp").c_str(), 1);
        Numors() = Numor_State{};
        winkit::Set_Directory_Responder([this](std::string_view) -> std::optional<std::string> {
            return directory;
        });
        winkit::Set_Text_View_Responder([this](std::string_view title, const std::string& path) {
            viewer_title = std::string(title);
            viewed = console_test::Read_File(path);
            viewed_path = path;
        });
    }
    void TearDown() override {
        winkit::Set_Directory_Responder(nullptr);
        winkit::Set_Text_View_Responder(nullptr);
        if (saved_temp.empty()) unsetenv("TEMP");
        else setenv("TEMP", saved_temp.c_str(), 1);
        Workbench_Test::TearDown();
    }
    // Dialog 182 answered: instrument entry, directory by its Browse button, the range, and
    // what else the test puts.
    void answer_import(int instrument_entry, const std::string& dir, int first, int last,
                       std::function<void()> more = {}) {
        winkit::Set_Dialog_Responder([=, this](int number) {
            if (number != 182) return;
            winkit::Dlg_Put_Combo(1664, instrument_entry);
            directory = dir;
            winkit::Dlg_Press_Button(1660);
            winkit::Dlg_Put_Integer(1661, first);
            winkit::Dlg_Put_Integer(1662, last);
            if (more) more();
            winkit::Dlg_Press_Button(1);
        });
    }
    // Temporary entries the imports left behind.
    int temp_leftovers() const {
        int n = 0;
        for (const auto& e : fs::directory_iterator(Path("tmp"))) {
            (void)e;
            ++n;
        }
        return n;
    }

    std::string saved_temp;
    std::optional<std::string> directory;
    std::string viewer_title, viewed, viewed_path;
};

// The Numbrex file's name is the user's to type: a file of theirs at it is replaced only on their
// word, No offering another name and a cancelled choice writing nothing (the dialog stays); the
// file the dialog wrote itself is written again without a question.
TEST_F(Numors_Test, A_Users_File_At_The_Numbrex_Name_Is_Replaced_Only_On_Their_Word) {
    const std::string out = Path("nbx.d");
    fs::create_directories(out);
    const std::string mine = out + "/numbrex.inp", other = out + "/other.inp";
    const std::string question =
        "The file " + mine + " exists already. Replace it? No saves it under another name.";
    const struct {
        const char* what;
        int answer;
        std::optional<std::string> other;  // the name the save dialog gives on No
    } cases[] = {
        {"No, cancelled", winkit::Result_No, std::nullopt},
        {"No, another name", winkit::Result_No, other},
        {"Yes", winkit::Result_Yes_Or_OK, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        console_test::Write_File(mine, "my own file\n");
        fs::remove(other);
        boxes.clear();
        box_answer = c.answer;
        winkit::Set_Save_Dialog_Responder(
            [&c](const winkit::File_Dialog&) -> std::optional<std::string> { return c.other; });
        answer_import(1, "C:\\raw", 12345, 12350, [&] {
            directory = out;
            winkit::Dlg_Press_Button(1678);
            winkit::Dlg_Put_Check(1680, true);
        });
        Open_Instrument_Numors();
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes[0], question);
        if (c.answer == winkit::Result_Yes_Or_OK) {
            EXPECT_NE(console_test::Read_File(mine).find("-ins M3T"), std::string::npos);
            continue;
        }
        EXPECT_EQ(console_test::Read_File(mine), "my own file\n");
        if (c.other) {
            EXPECT_NE(console_test::Read_File(other).find("-ins M3T"), std::string::npos);
        } else {
            EXPECT_FALSE(fs::exists(other));
            EXPECT_EQ(boxes.size(), 1u);  // nothing was written, so nothing is said written
        }
    }
    // Written by the dialog, the file is written again without a question.
    boxes.clear();
    answer_import(1, "C:\\raw", 12345, 12351, [&] {
        directory = out;
        winkit::Dlg_Press_Button(1678);
        winkit::Dlg_Put_Check(1680, true);
    });
    Open_Instrument_Numors();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("Input File for Numbrex: " + mine + " has been created", 0), 0u)
        << boxes[0];
    EXPECT_NE(console_test::Read_File(mine).find("12351"), std::string::npos);
}

TEST_F(Numors_Test, NumbrexCommandLine) {
    // The dialog as it opens, with the Numbrex file asked for only.
    const std::string out = Path("nbx");
    fs::create_directories(out);
    answer_import(1, "C:\\raw", 12345, 12350, [&] {
        directory = out;
        winkit::Dlg_Press_Button(1678);
        winkit::Dlg_Put_Check(1680, true);
    });
    Store().nperfiles = 0;
    Open_Instrument_Numors();
    EXPECT_EQ(Store().nperfiles, 0);
    const std::string line = "-ins M3T -dir \"C:\\raw\" -num 12345   12350 -nor 10000.00 -fmt 1";
    EXPECT_EQ(console_test::Read_File(out + "/numbrex.inp"), line + "\n");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Input File for Numbrex: " + out + "/numbrex.inp has been created \r" +
                            "The directory to store data files is: " + out + "\r" +
                            "The written command line is: " + line);

    struct Case {
        Numbrex_Options o;
        std::string tail;
    };
    Numbrex_Options a;
    a.monitor = 100.0f;
    Numbrex_Options b;
    b.monitor = 99.0f;
    b.xy_sigma = false;
    b.summing = 2;
    b.block = 5;
    Numbrex_Options c;
    c.monitor = 0.0f;
    c.prepend_code = true;
    c.code_file = "qz ";
    c.append_temperature = true;
    c.summing = 4;
    c.delta_t = 0.5f;
    Numbrex_Options d;
    d.monitor = 50.0f;
    d.summing = 3;
    for (const Case& k : {Case{a, " -nor 100.00 -fmt 1"}, Case{b, " -fmt 2 -add N 5"},
                          Case{c, " -fmt 1 -cod \"qz\" -lab T -add T 0.500"},
                          Case{d, " -fmt 1 -add "}})
        EXPECT_EQ(Numbrex_Command_Line("X52", "/d", 7, 9, k.o),
                  "-ins X52 -dir \"/d\" -num 7       9" + k.tail);
}

TEST_F(Numors_Test, InstrumentFromPathAndNumberRange) {
    struct Case {
        const char* path;
        const char* instrument;
    };
    for (const Case& c : {Case{"/srv/data/M3T/000001", "M3T"}, Case{"/srv/103/X52/012345", "X52"},
                          Case{"/srv/data-1/s9/1", "s9"}, Case{"/srv/data-1x/K7RNEW/1", "K7RN"},
                          Case{"/srv/raw/M3T/000001", ""}, Case{"/srv/data/000001", ""},
                          Case{"/srv/000/M3T/1", ""}, Case{"/srv/1a3/M3T/1", ""},
                          Case{"/srv/1034/M3T/1", ""}})
        EXPECT_EQ(Instrument_From_Path(c.path), c.instrument) << c.path;

    const fs::path d = Path("range");
    fs::create_directories(d);
    for (const char* n : {"000005", "000003.Z", "000010", "readme", "ab0001", "12x"})
        console_test::Write_File((d / n).string(), "x");
    const fs::path before = fs::current_path();
    int first = 0, last = 0;
    Numor_Number_Range(d.string(), first, last);
    EXPECT_EQ(first, 3);
    EXPECT_EQ(last, 10);
    EXPECT_EQ(fs::current_path(), before);
    Numor_Number_Range(Path("no_such_dir"), first, last);
    EXPECT_EQ(first, 999999);
    EXPECT_EQ(last, 0);
}

TEST_F(Numors_Test, RangeImportReplacesProfilesWithTheModulesSums) {
    const fs::path d = Path("data/M3T");
    for (int k = 1; k <= 3; ++k) m3t_numor(k).write(d / quarnel::Numor_Six_Digits(k));
    console_test::Write_File(Path("old.xy"), tervisk_test::XY_Text(5, 10.0f, 0.1f));
    chosen = {Path("old.xy")};
    format_button = 1010;
    Open_Pattern_Files("");
    ASSERT_EQ(Store().nperfiles, 1);

    answer_import(1, d.string(), 1, 3);
    Open_Instrument_Numors();
    ASSERT_EQ(Store().nperfiles, 3) << (boxes.empty() ? "" : boxes[0]);
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(Store().Uniform_Profiles);
    for (int k = 1; k <= 3; ++k) {
        const std::string file = (d / quarnel::Numor_Six_Digits(k)).string();
        const Diffraction_Pattern& p = Store().Profiles[k];
        expect_same_profile(p, module_sum(file, "M3T"));
        // By hand: six cells from 10 + k degrees in the instrument's 0.2 degree step.
        for (int c = 1; c <= 6; ++c) {
            EXPECT_NEAR(p.x(c), 10.0f + k + 0.2f * (c - 1), 1e-4f);
            EXPECT_FLOAT_EQ(p.y(c), 10.0f * k + c);
        }
        EXPECT_EQ(Store().Extras[k].filename, file);
        EXPECT_EQ(Store().Extras[k].kind, "DATA");
        EXPECT_EQ(Store().Extras[k].format_name, "M3T");
    }
    EXPECT_EQ(Recent().Recent_Files[1], (d / "000003").string());

    // A range whose first numor is missing: the module's message, the profiles stay.
    answer_import(1, d.string(), 7, 8);
    Open_Instrument_Numors();
    EXPECT_EQ(Store().nperfiles, 3);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find((d / "000007").string()), std::string::npos) << boxes[0];

    // A numor cut short ends the range there: what was read before stays.
    Numor_Writer cut = m3t_numor(5);
    cut.lines.resize(cut.lines.size() - 1);
    cut.write(d / "000005");
    m3t_numor(4).write(d / "000004");
    m3t_numor(6).write(d / "000006");
    boxes.clear();
    answer_import(1, d.string(), 4, 6);
    Open_Instrument_Numors();
    EXPECT_EQ(Store().nperfiles, 1);
    EXPECT_EQ(Store().Profiles[1].npts, 6);
    EXPECT_EQ(boxes.size(), 1u);

    // Last below first: the dialog's box, nothing read, nothing replaced.
    boxes.clear();
    answer_import(1, d.string(), 3, 2);
    Open_Instrument_Numors();
    EXPECT_EQ(Store().nperfiles, 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "No Numors for allocating are present!!!");
}

// A file that failed to read before (a raw scan's bad header, say) leaves its error behind:
// the next numor is read all the same.
TEST_F(Numors_Test, ANumorAfterAFileThatFailedIsRead) {
    quarnel::DiffPattern_Error_State.Set(" an earlier file's error");
    const fs::path file = fs::path(Path("data/M3T")) / "054321";
    m3t_numor(2).write(file);
    chosen = {file.string()};
    Open_Numor_File();
    ASSERT_EQ(Store().nperfiles, 1) << (boxes.empty() ? "" : boxes[0]);
    expect_same_profile(Store().Profiles[1], module_sum(file.string(), "M3T"));
}

TEST_F(Numors_Test, PickedNumorsOfEachPowderInstrument) {
    struct Case {
        const char* folder;
        const char* instrument;
        Numor_Writer numor;
    };
    for (const Case& c : {Case{"data/M3T", "M3T", m3t_numor(2)},
                          Case{"082/X52", "X52", x52_numor(400)},
                          Case{"data/K7R", "K7R", k7r_numor(4)}}) {
        const fs::path file = fs::path(Path(c.folder)) / "054321";
        c.numor.write(file);
        chosen = {file.string()};
        boxes.clear();
        Open_Numor_File();
        ASSERT_EQ(Store().nperfiles, 1) << c.instrument << (boxes.empty() ? "" : boxes[0]);
        expect_same_profile(Store().Profiles[1], module_sum(file.string(), c.instrument));
        EXPECT_EQ(Store().Extras[1].filename, "054321");
        EXPECT_EQ(Store().Extras[1].format_name, c.instrument);
        EXPECT_EQ(Recent().Recent_Files[1], "054321");
    }

    // No instrument in the path: dialog 180 is asked; its groups refill types and names.
    const fs::path other = fs::path(Path("elsewhere")) / "000002";
    m3t_numor(2).write(other);
    std::vector<std::string> names_of_group_3;
    winkit::Set_Dialog_Responder([&](int number) {
        if (number != 180) return;
        winkit::Dlg_Put_Combo(1642, 3);
        winkit::Dlg_User_Change(1642);
        winkit::Dlg_Put_Combo(1642, 1);
        winkit::Dlg_User_Change(1642);
        winkit::Dlg_Put_Combo(1643, 1);
        winkit::Dlg_User_Change(1643);
        winkit::Dlg_Put_Combo(1644, 2);  // M3T
        winkit::Dlg_Press_Button(1);
    });
    chosen = {other.string()};
    Open_Numor_File();
    ASSERT_EQ(Store().nperfiles, 1);
    EXPECT_FLOAT_EQ(Store().Profiles[1].y(1), 21.0f);
    // A cancelled choice changes nothing; a single-crystal name is refused by the reader.
    winkit::Set_Dialog_Responder([](int) {});
    chosen = {(fs::path(Path("elsewhere")) / "nothing").string()};
    Open_Numor_File();
    EXPECT_EQ(Store().nperfiles, 1);
    boxes.clear();
    winkit::Set_Dialog_Responder([](int number) {
        if (number != 180) return;
        winkit::Dlg_Put_Combo(1643, 2);
        winkit::Dlg_User_Change(1643);
        winkit::Dlg_Put_Combo(1644, 3);  // W7
        winkit::Dlg_Press_Button(1);
    });
    chosen = {other.string()};
    Open_Numor_File();
    EXPECT_EQ(Store().nperfiles, 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], " Not Implemented for the Powder Instrument name: W7");
}

TEST_F(Numors_Test, CompressedNumorsExpandInAPrivateFolder) {
    if (std::system("gzip --version > /dev/null 2>&1") != 0) GTEST_SKIP() << "no gzip";
    const fs::path d = Path("data/M3T");
    const fs::path plain = d / "000001";
    m3t_numor(1).write(plain);
    // A name that a shell would run: it must reach the archiver as one argument.
    const fs::path z = d / "000001;$(touch pwned).Z";
    ASSERT_EQ(std::system(("gzip -c '" + plain.string() + "' > '" + z.string() + "'").c_str()), 0);
    Pref().Compressor = "gzip -d";
    std::vector<Started_Command> started;
    Set_Command_Starter([&](const Started_Command& c, bool wait) {
        started.push_back(c);
        return winkit::Start_Process(c.program, c.arguments,
                                     wait ? winkit::Process_Mode::Hidden_Wait
                                          : winkit::Process_Mode::Shown_No_Wait);
    });
    chosen = {z.string()};
    Open_Numor_File();
    ASSERT_EQ(Store().nperfiles, 1) << (boxes.empty() ? "" : boxes[0]);
    expect_same_profile(Store().Profiles[1], module_sum(plain.string(), "M3T"));
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].program, "gzip");
    ASSERT_EQ(started[0].arguments.size(), 2u);
    EXPECT_EQ(started[0].arguments[0], "-d");
    EXPECT_EQ(fs::path(started[0].arguments[1]).filename(), z.filename());
    EXPECT_EQ(fs::path(started[0].arguments[1]).parent_path().parent_path(), fs::path(Path("tmp")));
    EXPECT_TRUE(fs::exists(z));
    EXPECT_FALSE(fs::exists("pwned"));
    EXPECT_FALSE(fs::exists(d / "pwned"));
    EXPECT_EQ(temp_leftovers(), 0);

    // A range of compressed numors.
    fs::copy_file(z, d / "000002.Z");
    answer_import(1, d.string(), 2, 2, [] { winkit::Dlg_Put_Check(1021, true); });
    Open_Instrument_Numors();
    EXPECT_EQ(Store().nperfiles, 1);
    EXPECT_EQ(Store().Extras[1].filename, (d / "000002.Z").string());
    EXPECT_EQ(temp_leftovers(), 0);

    // A ".Z" that does not expand: a message naming it, nothing kept, nothing left behind.
    console_test::Write_File((d / "000003.Z").string(), "not compressed\n");
    boxes.clear();
    chosen = {(d / "000003.Z").string()};
    Open_Numor_File();
    EXPECT_EQ(Store().nperfiles, 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("000003.Z"), std::string::npos);
    EXPECT_EQ(temp_leftovers(), 0);
}

// The numor with the number at block `letter` `occurrence`, value `index` (a field of the count
// line when `count`), written as `number` in its columns; the line it stands on in `line`.
Numor_Writer damaged(Numor_Writer w, char letter, int occurrence, int index, bool count,
                     const std::string& number, int& line) {
    for (const numor_test::Field_Span& s : w.spans) {
        if (s.block != letter || s.occurrence != occurrence || s.index != index || s.count != count)
            continue;
        std::string& text = w.lines[static_cast<std::size_t>(s.line - 1)];
        text.resize(std::max(text.size(), static_cast<std::size_t>(s.column + s.width)), ' ');
        text.replace(static_cast<std::size_t>(s.column), static_cast<std::size_t>(s.width),
                     std::string(static_cast<std::size_t>(s.width) - number.size(), ' ') + number);
        line = s.line;
    }
    return w;
}

// A number damaged in a field of a numor, in a folder whose path holds dots: the box holds the
// reader's refusal of the word with the file and its line; no profile is added or replaced,
// and the header viewer lists nothing of that numor.
TEST_F(Numors_Test, DamagedNumbersAreRefusedWithTheFileAndTheLine) {
    const fs::path root = Path("raw.jobs/v1.2");
    const fs::path good = root / "data/M3T/000001";
    m3t_numor(1).write(good);
    chosen = {good.string()};
    Open_Numor_File();
    ASSERT_EQ(Store().nperfiles, 1);
    const Diffraction_Pattern before = Store().Profiles[1];
    struct Case {
        const char* folder;
        Numor_Writer numor;
        char letter;
        int occurrence, index;
        bool count;
        const char* number;
        const char* why;
        bool header;  // the field is read for the header too
    };
    const Case cases[] = {
        {"data/M3T", m3t_numor(2), 'F', 1, 18, false, "1e-", "is not a number", true},
        {"data/M3T", m3t_numor(2), 'I', 2, 1, true, "abc", "is not a number", true},
        {"data/K7R", k7r_numor(2), 'I', 2, 3, false, "0x10", "is not a number", false},
        {"082/X52", x52_numor(40), 'J', 1, 5, false, "1,5", "is not a number", false},
        {"data/K7R", k7r_numor(2), 'F', 1, 46, false, "nan", "is not finite", true},
        {"data/M3T", m3t_numor(2), 'I', 2, 4, false, "1.5", "is not an integer", true},
    };
    for (const Case& c : cases) {
        int line = 0;
        const Numor_Writer w = damaged(c.numor, c.letter, c.occurrence, c.index, c.count, c.number, line);
        const fs::path file = root / c.folder / "000002";
        w.write(file);
        SCOPED_TRACE(w.lines[static_cast<std::size_t>(line - 1)]);
        boxes.clear();
        chosen = {file.string()};
        Open_Numor_File();
        ASSERT_EQ(boxes.size(), 1u);
        const std::string said = " " + std::string(c.number) + " in line " + std::to_string(line) +
                                 " of " + file.string() + " " + c.why + ": ";
        EXPECT_NE(boxes[0].find(said), std::string::npos) << boxes[0];
        ASSERT_EQ(Store().nperfiles, 1);
        expect_same_profile(Store().Profiles[1], before);

        if (!c.header) continue;
        boxes.clear();
        View_Numor_Header();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].find(said), std::string::npos) << boxes[0];
        EXPECT_EQ(viewed.find("Header Information"), std::string::npos) << viewed;
    }
    // A range whose numor is damaged ends there, before anything is replaced.
    boxes.clear();
    answer_import(1, (root / "data/M3T").string(), 2, 2);
    Open_Instrument_Numors();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(" of " + (root / "data/M3T/000002").string() + " is not an integer"),
              std::string::npos)
        << boxes[0];
    ASSERT_EQ(Store().nperfiles, 1);
    expect_same_profile(Store().Profiles[1], before);
}

TEST_F(Numors_Test, HeaderViewerLeavesTheProfiles) {
    const fs::path d = Path("data/S9");
    const fs::path m = Path("data/M3T");
    m3t_numor(1).write(m / "000001");
    m3t_numor(2).write(m / "000002");
    chosen = {(m / "000001").string()};
    Open_Numor_File();
    ASSERT_EQ(Store().nperfiles, 1);
    const float y1 = Store().Profiles[1].y(1);

    chosen = {(m / "000001").string(), (m / "000002").string()};
    View_Numor_Header();
    EXPECT_EQ(viewer_title, "Internal Viewer Window");
    std::size_t at = 0, count = 0;
    while ((at = viewed.find("Header Information about the NUMOR", at)) != std::string::npos) {
        ++count;
        ++at;
    }
    EXPECT_EQ(count, 2u) << viewed;
    EXPECT_FALSE(fs::exists(viewed_path));
    EXPECT_EQ(Store().nperfiles, 1);
    EXPECT_FLOAT_EQ(Store().Profiles[1].y(1), y1);

    // An instrument the viewer has no reader for.
    boxes.clear();
    const fs::path z = Path("data/Z61/000001");
    m3t_numor(1).write(z);
    chosen = {z.string()};
    View_Numor_Header();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Impossible to read Numor of Instrument Z61");
    (void)d;
}

}  // namespace
