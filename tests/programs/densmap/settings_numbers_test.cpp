// Every number of the settings file densmap.set in one table: the background and foreground
// colours, the colour set, a level's line type and width, and a user colour. Each is an integer:
// a damaged one (12,5, 0x10, 1.5, a word) is said with the file and the line and ends the
// reading there, where its digits were taken for a colour or a style; the values before it stay.
// And the texts of the program's sources, each plain ASCII or UTF-8, where a message showed a
// replacement character in place of an apostrophe.
#include <gtest/gtest.h>

#include <filesystem>

#include "densmap_test_support.h"
#include "support/number_inventory.h"
#include "support/number_inventory_window.h"

namespace {

using namespace densmap_test;
namespace inv = number_inventory;

// The settings file of the folder, read as densmap reads its own at the start.
inv::Outcome Load_Settings() {
    const fs::path home = fs::current_path() / "home.v1";
    fs::create_directories(home / ".mlds");
    fs::copy_file("densmap.set", home / ".mlds" / "densmap.set",
                  fs::copy_options::overwrite_existing);
    const std::string old_home = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("HOME", home.c_str(), 1);
    densmap::Plot = {};
    const inv::Outcome o = inv::Boxed_Run([] {
        densmap::Load_Map_Settings();
        return 0;
    });
    setenv("HOME", old_home.c_str(), 1);
    return {o.said.empty() ? 0 : 1, o.said};
}

std::string Levels(const std::string& first) {
    std::string text = first + "\n";
    for (int i = 2; i <= 20; ++i) text += "    1    2\n";
    return text;
}

TEST_F(Densmap_Test, EveryNumberOfTheSettingsFileIsReadWholeOrRefused) {
    const auto& s = densmap::Plot;
    inv::Program p;
    p.job = {{"densmap.set",
              "!---- Background /Foreground ----!\n      16777215  3327\n"
              "!---- Levels ----!\n  1\n" +
                  Levels("    3    4")}};
    p.run = Load_Settings;
    inv::Program user;
    user.job = {{"densmap.set",
                 "!---- Background /Foreground ----!\n  0  0\n!---- Levels ----!\n"
                 "  3\n" +
                     Levels("  327178    1    2")}};
    user.run = Load_Settings;
    inv::Check_Inventory(p, {{"densmap.set", "      16777215  {}", "3327", inv::Integer},
                             {"densmap.set", "      {}  3327", "16777215", inv::Integer},
                             {"densmap.set", "  {}", "1", inv::Integer},
                             {"densmap.set", "    3    {}", "4", inv::Integer}});
    EXPECT_EQ(s.Level_Style[0].line_type, 3);
    EXPECT_EQ(s.Level_Style[0].line_width, 4);
    EXPECT_EQ(s.Foreground_Colour, 3327);
    inv::Check_Inventory(user, {{"densmap.set", "  {}    1    2", "327178", inv::Integer}});
    EXPECT_EQ(s.User_Colours[0], (std::array<int, 3>{10, 254, 4}));
}

// A damaged number ends the reading where it stands: the colours before it stay, the levels
// after it keep their defaults.
TEST_F(Densmap_Test, ADamagedSettingKeepsWhatCameBeforeIt) {
    fs::create_directories(dir / ".mlds");
    Write_File((dir / ".mlds" / "densmap.set").string(),
               "!---- Background /Foreground ----!\n  4660  255\n!---- Levels ----!\n  1\n"
               "    2    3\n    1    12,5\n");
    densmap::Plot = {};
    boxes.clear();
    densmap::Load_Map_Settings();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "The word 12,5 in line 6 of " +
                                 (dir / ".mlds" / "densmap.set").string() +
                                 " is not an integer: 1    12,5");
    const auto& s = densmap::Plot;
    EXPECT_EQ(s.Background_Colour, 4660);
    EXPECT_EQ(s.Foreground_Colour, 255);
    EXPECT_EQ(s.Level_Style[0].line_type, 2);
    EXPECT_EQ(s.Level_Style[0].line_width, 3);
    EXPECT_EQ(s.Level_Style[1].line_type, 0);
    EXPECT_EQ(s.Level_Style[1].line_width, 1);
}

}  // namespace

namespace {

// Whether the bytes from `at` begin a valid UTF-8 sequence other than U+FFFD, the replacement
// character a text of another code page shows in place of its byte; its length in `length`.
bool Sound_Character(const std::string& s, std::size_t at, std::size_t& length) {
    const auto b = static_cast<unsigned char>(s[at]);
    length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (length == 0 || at + length > s.size()) return false;
    for (std::size_t k = 1; k < length; ++k)
        if ((static_cast<unsigned char>(s[at + k]) >> 6) != 2) return false;
    return s.compare(at, 3, "\xEF\xBF\xBD") != 0;
}

// Every text of densmap's sources is plain ASCII or UTF-8: no byte of another code page, no
// replacement character, and no escape that writes either into a string.
TEST(Densmap_Texts, EveryTextOfTheProgramIsAsciiOrUtf8) {
    const fs::path folder = fs::path(TEST_DATA_DIR) / ".." / ".." / ".." / "programs" / "densmap";
    int files = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".cpp" && ext != ".h") continue;
        ++files;
        const std::string text = Read_File(entry.path().string());
        int line = 1;
        for (std::size_t i = 0; i < text.size();) {
            std::size_t length = 1;
            if (text[i] == '\n') ++line;
            if (!Sound_Character(text, i, length)) {
                ADD_FAILURE() << entry.path().filename() << ", line " << line
                              << ": a byte of no UTF-8 character, or the replacement character";
                length = std::max<std::size_t>(length, 1);
            } else if (text[i] == '\\' && i + 1 < text.size()) {
                const std::string escape = text.substr(i + 1, 5);
                const bool replacement = escape == "uFFFD" || escape == "ufffd";
                const bool high_hex =
                    escape[0] == 'x' && escape.size() > 1 &&
                    std::string("89abcdefABCDEF").find(escape[1]) != std::string::npos;
                const bool high_octal = escape[0] >= '2' && escape[0] <= '3' && escape.size() > 2 &&
                                        std::isdigit(static_cast<unsigned char>(escape[1])) &&
                                        std::isdigit(static_cast<unsigned char>(escape[2]));
                if (replacement || high_hex || high_octal)
                    ADD_FAILURE() << entry.path().filename() << ", line " << line
                                  << ": an escape of a byte or character of another code page: \\"
                                  << escape;
                length = 2;
            }
            i += length;
        }
    }
    EXPECT_GT(files, 10);
}

}  // namespace

namespace {

// The settings file read and written again, as a start and an exit with changed settings do:
// the file written is the run's output ("written.set" in the folder).
inv::Outcome Load_And_Save_Settings() {
    const inv::Outcome o = Load_Settings();
    if (o.status != 0) return o;
    const fs::path home = fs::current_path() / "home.v1";
    const std::string old_home = std::getenv("HOME") ? std::getenv("HOME") : "";
    setenv("HOME", home.c_str(), 1);
    densmap::Save_Map_Settings("");
    setenv("HOME", old_home.c_str(), 1);
    fs::copy_file(home / ".mlds" / "densmap.set", "written.set",
                  fs::copy_options::overwrite_existing);
    return o;
}

// Every number of the settings file at the largest and smallest values its reader takes and just
// beyond: a file that is read is written again whole, its line styles and colours too wide for
// the layout's fields (I5, I15) in full, where they were asterisks, which the next start refused.
TEST_F(Densmap_Test, EveryNumberOfTheSettingsFileAtItsExtremesIsWrittenBackWhole) {
    for (const char* levels : {"  1\n", "  3\n"}) {
        SCOPED_TRACE(levels);
        inv::Program p;
        const std::string first =
            std::string(levels) == "  3\n" ? "  327178    1    2" : "    3    4";
        p.job = {{"densmap.set",
                  "!---- Background /Foreground ----!\n      16777215  3327\n!---- Levels ----!\n" +
                      std::string(levels) + Levels(first)}};
        p.run = Load_And_Save_Settings;
        std::vector<inv::Field> fields;
        for (const inv::Field& f : inv::Every_Number(p, "densmap.set"))
            if (f.line.find("{}") < 20) fields.push_back(f);
        inv::Check_Extremes(p, fields);
    }
}

}  // namespace
