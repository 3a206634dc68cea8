// The dialogue steps shared by every menu, and the principal menu.
#include <algorithm>
#include <cmath>
#include <type_traits>

#include "calcora.h"
#include "crystal/cell_core.h"
#include "frontend/console_io.h"
#include "messages/messages.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"
#include "symmetry/symmetry_construct.h"
#include "tables/spacegroup_tables.h"

namespace calcora {

namespace rt = quarnel::runtime;

// Nothing is written unless Terminal_Console is set, which keeps escape codes out of redirected
// output. The first sequence erases the display and the second moves the cursor home, since
// erasing alone leaves the cursor where it was.
void Clear_Screen() {
    // No shell: the terminal is cleared by its own control sequence.
    if (Terminal_Console) rt::Write_Text(rt::Console_Output_Unit, "\x1b[2J\x1b[H");
}

void Write_Line(std::string_view line) {
    rt::Write_Line(rt::Console_Output_Unit, line);
}

// The prompt has no line end, so it is flushed explicitly; otherwise it could still sit in a
// buffer while the program waits for the answer.
void Write_Prompt(std::string_view prompt) {
    rt::Write_Text(rt::Console_Output_Unit, prompt);
    rt::Flush_Unit(rt::Console_Output_Unit);
}

void Show_Title_Block(std::string_view title, std::string_view underline, std::string_view banner) {
    Write_Line(" ");
    Write_Line(banner);
    Write_Line(" ");
    Write_Line(title);
    Write_Line(underline);
    Write_Line(" ");
    Write_Line(" ");
}

// A true result tells the caller to leave. The pause comes first because the menu that is returned
// to clears the screen and would wipe out the message.
bool Refuse_Without_Cell() {
    if (Cell_Given) return false;
    Write_Line(" -> The unit cell must be given first !");
    Pause();
    return true;
}

// Once the input has ended there is nobody to press a key, so the menus can unwind without
// waiting.
void Pause() {
    if (Input_Ended) return;
    quarnel::Pause_For_Enter(" => Press <enter> to continue ...");
}

namespace {

// An answer as the console shows it back: its NUL and carriage return written as <NUL> and <CR>.
std::string Shown_Answer(std::string_view line) {
    // This text is for display alone. Characters other than NUL and carriage return are copied as
    // they are, including other control characters.
    std::string shown;
    for (const char c : line)
        shown += c == '\0'   ? std::string("<NUL>")
                 : c == '\r' ? std::string("<CR>")
                             : std::string(1, c);
    return shown;
}

}  // namespace

// False means the end of input and nothing else: an empty line returns true with an empty answer.
// Input_Ended stays set after the first failed read, so later calls return at once and the menu
// loops that test it come to a stop. The answer is cleared first, so a failed call never leaves an
// old text in it.
bool Read_Answer(std::string& answer, std::size_t width) {
    answer.clear();
    if (Input_Ended) return false;
    std::string line;
    for (;;) {
        if (rt::Read_Line(rt::Console_Input_Unit, line) != rt::IO_OK) {
            Input_Ended = true;
            return false;
        }
        // A tab, a form feed, a vertical tab or a no-break space (as a copied text gives it)
        // parts the values as a blank does. A NUL, a carriage return within the answer or another
        // control character is no character of one: read, it would end a number or a name
        // there, or stand in it; the answer is asked for again.
        const quarnel::Line_Fault fault = quarnel::Blank_Line_Separators(line);
        if (fault == quarnel::Line_Fault::None) break;
        Write_Line(" -> The answer \"" + Shown_Answer(line) + "\" holds " +
                   (fault == quarnel::Line_Fault::Nul               ? "a NUL character (code 0)"
                    : fault == quarnel::Line_Fault::Carriage_Return ? "a carriage return within it"
                                                                    : "a control character") +
                   ": it is not read, give it again");
    }
    // The width is applied to the raw line, leading blanks included, and trailing blanks are
    // removed afterwards. With width 1 the line " y" is cut to " " and ends up empty.
    if (line.size() > width) line.resize(width);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
    answer = line;
    return true;
}

bool Metric_Holds(const quarnel::Cell_Type& cell) {
    return quarnel::Cell_Metrics_Finite(cell);
}

// An empty text counts as blank too, because the search then finds no other character.
bool Is_Blank(std::string_view text) {
    return text.find_first_not_of(" \t") == std::string_view::npos;
}

// End of input and a blank answer both give an empty string, which the menus treat like "0", so
// running out of input leads back out of them.
std::string Read_Menu_Option(std::string_view prompt, std::size_t width) {
    Write_Prompt(prompt);
    std::string answer;
    if (!Read_Answer(answer, width) || Is_Blank(answer)) return "";
    return std::string(quarnel::Trimmed_Left(answer, quarnel::Blanks_And_Tabs));
}

// Width 1 keeps the first character alone, so "yes" and "Y" both mean yes. Everything else,
// including an empty line and the end of input, means no.
bool Read_Yes_No(std::string_view prompt) {
    Write_Prompt(prompt);
    std::string answer;
    if (!Read_Answer(answer, 1) || answer.empty()) return false;
    quarnel::Set_Upper_Case(answer);
    return answer[0] == 'Y';
}

namespace {

// Blanks and commas both separate values; a word that is no number, a real that is not finite
// or an integer beyond Max_Integer_Answer fails the whole line.
template <class T>
bool Parse_Values(std::string_view line, std::span<T> values) {
    // The work is done on a copy because commas are overwritten with blanks. Two commas in a row
    // therefore separate just like one: "1,,3" holds two values, not three with a gap.
    std::string text(line);
    std::replace(text.begin(), text.end(), ',', ' ');
    std::size_t pos = 0;
    for (T& v : values) {
        // Too few words fail the line, while words after the last wanted value are ignored: "1 2 3
        // 4" read into three values gives 1, 2, 3.
        const std::size_t start = text.find_first_not_of(" \t", pos);
        if (start == std::string::npos) return false;
        std::size_t end = text.find_first_of(" \t", start);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(start, end - start);
        T value{};
        if (rt::Read_List(word, value) != rt::IO_OK) return false;
        if constexpr (std::is_floating_point_v<T>) {
            if (!std::isfinite(value)) return false;
        } else {
            // Both bounds are compared directly instead of taking an absolute value, which would
            // overflow for the smallest int.
            if (value > Max_Integer_Answer || value < -Max_Integer_Answer) return false;
        }
        // Values are stored as they are parsed, so a failure further on leaves the earlier ones
        // changed. Callers must not use the span after a false result.
        v = value;
        pos = end;
    }
    return true;
}

template <class T>
bool Read_Values(std::span<T> values) {
    // Blank lines are passed over, so false means either a line that could not be parsed or the
    // end of input. Callers tell the two apart by Input_Ended.
    std::string line;
    do {
        if (!Read_Answer(line, 80)) return false;
    } while (Is_Blank(line));
    return Parse_Values(line, values);
}

}  // namespace

// Counts the places where a word starts, using the same separators as Parse_Values, so "1, 2 3"
// gives 3. It does not check that the words are numbers.
int Answer_Word_Count(std::string_view line) {
    int n = 0;
    bool in_word = false;
    for (const char c : line) {
        const bool separator = c == ' ' || c == '\t' || c == ',';
        if (!separator && !in_word) ++n;
        in_word = !separator;
    }
    return n;
}

bool Parse_Reals(std::string_view line, std::span<float> values) {
    return Parse_Values(line, values);
}
bool Parse_Integers(std::string_view line, std::span<int> values) {
    return Parse_Values(line, values);
}
bool Read_Reals(std::span<float> values) {
    return Read_Values(values);
}
bool Read_Integers(std::span<int> values) {
    return Read_Values(values);
}

// Empty covers a blank answer and the end of input, and leaves spg untouched. After Rejected the
// message has already been shown and paused on, so the caller need not repeat it.
Group_Answer Read_Space_Group(quarnel::SpaceGroup_Record& spg, std::string_view prompt,
                              std::size_t width) {
    Write_Prompt(prompt);
    std::string answer;
    if (!Read_Answer(answer, width) || Is_Blank(answer)) return Group_Answer::Empty;
    quarnel::Set_SpaceGroup(std::string(quarnel::Trimmed_Left(answer, quarnel::Blanks_And_Tabs)),
                            spg);
    if (quarnel::Symmetry_Error) {
        Write_Line(quarnel::Symmetry_Error_Text);
        Pause();
        return Group_Answer::Rejected;
    }
    return Group_Answer::Built;
}

// Texts are stored from index 1 and the number in use is returned; the array itself has max_texts
// slots. For "a;;b;" the result is 3 with an empty second text, since a blank remainder after the
// last semicolon adds nothing. Whatever follows the first max_texts texts is dropped.
int Split_Generator_List(std::string_view list, std::size_t width, int max_texts,
                         quarnel::Array<std::string, 1>& gen) {
    gen = quarnel::Array<std::string, 1>(max_texts);
    int n = 0;
    std::string rest(list);
    auto cut = [width](std::string text) {
        if (text.size() > width) text.resize(width);
        while (!text.empty() && text.back() == ' ') text.pop_back();
        return text;
    };
    while (n < max_texts) {
        const std::size_t semicolon = rest.find(';');
        if (semicolon == std::string::npos) {
            if (!Is_Blank(rest)) gen(++n) = cut(rest);
            break;
        }
        gen(++n) = cut(rest.substr(0, semicolon));
        rest = rest.substr(semicolon + 1);
    }
    return n;
}

// The list comes either from the tables, by symbol, or from the keyboard. Both ways hold to at
// most 10 generators of 30 characters. Zero also stands for the end of input, and gen and n are
// meant for use after Given.
Generators_Answer Read_Generators(const Generator_Prompts& prompts,
                                  quarnel::Array<std::string, 1>& gen, int& n) {
    n = 0;
    if (Read_Yes_No(prompts.yes_no)) {
        Write_Prompt(prompts.symbol);
        std::string symbol;
        if (!Read_Answer(symbol, prompts.symbol_width)) return Generators_Answer::Zero;
        std::string list;
        quarnel::Lookup_IT_Generators(symbol, list);
        // The error state is tested directly after the lookup, before the list is split, because
        // the list is of use only when the lookup succeeded.
        if (quarnel::Tables_Error) {
            std::string message = quarnel::Tables_Error_Text;
            message.resize(150, ' ');
            Write_Line(" => " + message);
            Write_Line(" ");
            Pause();
            return Generators_Answer::Table_Failed;
        }
        n = Split_Generator_List(list, 30, 10, gen);
        for (int i = 1; i <= n; ++i)
            Write_Listing(rt::Console_Output_Unit, "(a,i3,a,a)", "  => Generator #", i, ": ",
                          rt::Sized_Text(gen(i), 30));
        return n == 0 ? Generators_Answer::Zero : Generators_Answer::Given;
    }
    Write_Line(" ");
    Write_Prompt(prompts.count);
    int count = 0;
    while (true) {
        std::array<int, 1> value{};
        if (Read_Integers(value)) {
            count = value[0];
            break;
        }
        // This test ends the loop when the input is exhausted: Read_Integers would then fail at
        // once each time and the retry message would repeat forever.
        if (Input_Ended) return Generators_Answer::Zero;
        Write_Line(" -> Error in the number of generators ... retry!");
        Write_Prompt(prompts.count);
    }
    if (count <= 0) return Generators_Answer::Zero;
    // A larger count is reduced without a message: 12 asks for ten generators. The array is sized
    // to n, so each index of the loop below exists.
    n = std::min(count, 10);
    gen = quarnel::Array<std::string, 1>(n);
    for (int i = 1; i <= n; ++i) {
        Write_Prompt(" -> Give the generator number " + std::to_string(i) + ": ");
        if (!Read_Answer(gen(i), 30)) return Generators_Answer::Zero;
    }
    return Generators_Answer::Given;
}

// The group is built from the first n texts of gen, with a blank in place of the symbol. On false
// the error has already been shown and paused on.
bool Build_From_Generators(const quarnel::Array<std::string, 1>& gen, int n,
                           quarnel::SpaceGroup_Record& spg) {
    quarnel::Set_SpaceGroup(" ", spg, &gen, n, "gen");
    if (!quarnel::Symmetry_Error) return true;
    Write_Line(quarnel::Symmetry_Error_Text);
    Pause();
    return false;
}

void Main_Cryst_Calculator() {
    while (!Input_Ended) {
        Clear_Screen();
        for (std::string_view line :
             {" ", "     calcora ", " ", "     Principal Menu ", " ======================", " ",
              " ", " [0] Exit", " ", " [1] Space Groups", " [2] Reflections",
              " [3] Atomistics Calculations", " [4] Chemical Information",
              " [5] Geometry calculations", " "})
            Write_Line(line);
        // An option that matches none of the branches falls through, and the menu is drawn again.
        const std::string option = Read_Menu_Option();
        if (option.empty() || option == "0") break;
        if (option == "1")
            Space_Groups_Menu();
        else if (option == "2")
            Reflections_Menu();
        else if (option == "3")
            Atomistics_Menu();
        else if (option == "4")
            Chemical_Information_Menu();
        else if (option == "5")
            Geometry_Menu();
    }
    // The close message is written at end of input too, so that the program ends as after "0";
    // it waits only for a user at a terminal.
    Write_Line(" ");
    quarnel::frontend::Pause_At_End(" => Press <enter> to close the program ...");
    Clear_Screen();
}

}  // namespace calcora
