// The readers of the library, the engine and the console programs make blanks of the
// characters that stand where a blank was meant through one function, Blank_Line_Separators
// (numerics/strings_core.h), which takes the no-break space, the form feed and the vertical tab
// with the tab and finds the NUL and the carriage return within a line that the reader refuses.
// A reader that turns tabs into blanks on its own takes none of these: the check walks the
// sources for the forms that do so and fails on each it finds, the windowed programs' readers
// among them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A tab made a blank by hand: std::replace(..., '\t', ' ') or a replace of the string "\t" by
// " ", a character compared with a tab and set to a blank.
const std::regex Tab_To_Blank(R"(replace\w*\s*\([^;]*('\\t'|"\\t")\s*,\s*(' '|" ")\s*\))"
                              R"(|==\s*'\\t'\s*\)\s*\w+(\[\w+\])?\s*=\s*' ')");

TEST(Line_Separators, TheFormsOfATabMadeABlankByHandAreFound) {
    for (const char* form :
         {"std::replace(line.begin(), line.end(), '\\t', ' ');",
          "std::replace(raw.begin(),raw.end(),'\\t',' ');", "        if (ch == '\\t') ch = ' ';",
          "if (c == '\\t') line[i] = ' ';", "boost::replace_all(text, \"\\t\", \" \");"})
        EXPECT_TRUE(std::regex_search(form, Tab_To_Blank)) << form;
    for (const char* other : {"return c == ' ' || c == '\\t';", "out += ' ';",
                              "const Line_Fault fault = Blank_Line_Separators(line);"})
        EXPECT_FALSE(std::regex_search(other, Tab_To_Blank)) << other;
}

TEST(Line_Separators, NoReaderMakesBlanksOfTabsOnItsOwn) {
    const fs::path root = fs::path(TEST_DATA_DIR).parent_path().parent_path();
    int files = 0;
    for (const char* top : {"library", "engine", "programs"})
        for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
            const std::string extension = entry.path().extension().string();
            if (!entry.is_regular_file() || (extension != ".cpp" && extension != ".h" &&
                                             extension != ".hpp" && extension != ".cc"))
                continue;
            const std::string relative = fs::relative(entry.path(), root).generic_string();
            ++files;
            std::ifstream in(entry.path());
            int number = 0;
            for (std::string line; std::getline(in, line);) {
                ++number;
                EXPECT_FALSE(std::regex_search(line, Tab_To_Blank))
                    << relative << ":" << number << ": " << line
                    << "\n  (a reader's blanks come from Blank_Line_Separators)";
            }
        }
    EXPECT_GT(files, 500);
}

}  // namespace
