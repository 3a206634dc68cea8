// The refinement directives of a phase's name line and COMMANDS block.

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

#include "engine/control/constraints.h"
#include "engine/data/free_numbers.h"
#include "engine/io/run_io.h"
#include "engine/storage/data_model.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_words.h"

namespace engine {

namespace {

constexpr std::size_t Name_Line_Length = 164;
constexpr std::size_t Command_Line_Length = 132;
constexpr std::size_t Label_Length = 6;
constexpr std::size_t Fix_Type_Length = 4;
constexpr std::size_t Same_Word_Length = 12;

// The text from 0-based position `from` on (empty beyond the end).
std::string_view Tail(std::string_view text, std::size_t from) {
    return from < text.size() ? text.substr(from) : std::string_view();
}

char Char_At(std::string_view text, std::size_t i) {
    return i < text.size() ? text[i] : ' ';
}

// Where the directives of one line would take a number that is not read whole, when they are
// checked as the reader reads the line (nullptr when they are applied).
std::string* Refusal_Of_Line = nullptr;
std::string_view Line_Checked;

// The refusal of the items `kinds` read list-directed from the text, kept when the line is
// checked and none was found before.
void Check_Numbers(std::string_view text, std::string_view kinds) {
    if (Refusal_Of_Line && Refusal_Of_Line->empty())
        *Refusal_Of_Line = free_numbers::List_Refusal(text, kinds, {}, Line_Checked);
}

// A real read in free format from the text, or `fallback` when it cannot be read.
float Read_Real(std::string_view text, float fallback) {
    Check_Numbers(text, "f");
    float value = 0.0f;
    return quarnel::runtime::Read_List(text, value) == quarnel::runtime::IO_OK ? value : fallback;
}

// The labels that follow each occurrence of the prefix: up to six characters, cut before the
// first blank. A full list takes no more.
void Collect_Labels(std::string_view line, std::string_view prefix, Directive_Label_List& list) {
    for (std::size_t at = line.find(prefix); at != std::string_view::npos;
         at = line.find(prefix, at + prefix.size())) {
        std::string_view label = Tail(line, at + prefix.size()).substr(0, Label_Length);
        label = label.substr(0, label.find(' '));
        if (list.Count < Max_Directive_Labels) list.Labels(++list.Count) = std::string(label);
    }
}

void Collect_All_Labels(std::string_view line, quarnel::Vec<Directive_Label_List, 5>& lists) {
    Collect_Labels(line, "xyz_", lists(Xyz_Labels));
    Collect_Labels(line, "x_", lists(X_Labels));
    Collect_Labels(line, "y_", lists(Y_Labels));
    // The leading blank keeps the "z_" that ends "xyz_" out of this list.
    Collect_Labels(line, " z_", lists(Z_Labels));
    Collect_Labels(line, "b_", lists(B_Labels));
}

// The blank-separated words of the text, at most `room` of them, each cut to `length`.
template <int N>
void Split_Words(std::string_view text, int room, std::size_t length,
                 quarnel::Vec<std::string, N>& words, int& count) {
    quarnel::Array<std::string, 1> dire(room);
    int n = 0;
    quarnel::Split_Into_Words(text, dire, n);
    count = std::min(n, room);
    for (int i = 1; i <= count; ++i) words(i) = dire(i).substr(0, length);
    for (int i = count + 1; i <= N; ++i) words(i).clear();
}

// The flags of a VARY or FIX command line: "xyz" and "b" count unless a "_" follows them (then
// they begin a label); a VARY line also takes the multipliers after them.
void Command_Flags(std::string_view line, bool& xyz, bool& b, bool& cell, float* xyz_multiplier,
                   float* b_multiplier) {
    const std::size_t x = line.find("xyz");
    if (x != std::string_view::npos && Char_At(line, x + 3) != '_') {
        xyz = true;
        if (xyz_multiplier) *xyz_multiplier = Read_Real(Tail(line, x + 4), 1.0f);
    }
    const std::size_t c = line.find('b');
    if (c != std::string_view::npos && Char_At(line, c + 1) != '_') {
        b = true;
        if (b_multiplier) *b_multiplier = Read_Real(Tail(line, c + 2), 1.0f);
    }
    if (line.find("cell") != std::string_view::npos) cell = true;
}

void Read_Name_Line(std::string_view line, Phase_Directives& d) {
    const std::size_t v = line.find("VARY");
    const std::size_t f = line.find("FIX");
    if (v != std::string_view::npos) {
        // The VARY range ends with the F of FIX; a FIX before VARY leaves it empty.
        std::string_view range;
        if (f == std::string_view::npos) {
            range = line.substr(v);
        } else if (f >= v) {
            range = line.substr(v, f - v + 1);
        }
        if (const std::size_t x = range.find("xyz"); x != std::string_view::npos) {
            d.Vary_Xyz = true;
            d.Xyz_Multiplier = Read_Real(Tail(line, v + x + 4), 1.0f);
        }
        if (const std::size_t c = range.find('b'); c != std::string_view::npos) {
            d.Vary_B = true;
            d.B_Multiplier = Read_Real(Tail(line, v + c + 2), 1.0f);
        }
        if (range.find("cell") != std::string_view::npos) d.Vary_Cell = true;
    }
    if (f != std::string_view::npos) {
        const std::string_view range = line.substr(f);
        if (range.find("xyz") != std::string_view::npos) d.Fix_Xyz = true;
        if (range.find('b') != std::string_view::npos) d.Fix_B = true;
        if (range.find("cell") != std::string_view::npos) d.Fix_Cell = true;
    }
}

}  // namespace

void Apply_Dlim_Directives(int phase, std::string_view text) {
    constexpr std::string_view Key = "DLIM";
    for (std::size_t q = text.find(Key); q != std::string_view::npos;
         q = text.find(Key, q + Key.size() + 1)) {
        int n_pat = 0;
        float dlim = 0.0f;
        // The values from the column after the keyword's blank, or from the keyword's end when
        // the pattern's number is written against it (DLIM1 0.9).
        const std::string_view tail = Tail(text, q + Key.size());
        const bool glued = !tail.empty() && (std::isdigit(static_cast<unsigned char>(tail[0])) ||
                                             tail[0] == '+' || tail[0] == '-' || tail[0] == '.');
        const std::size_t from = q + Key.size() + (glued ? 0 : 1);
        if (Refusal_Of_Line) {
            Check_Numbers(Tail(text, from), "if");
            continue;
        }
        const bool read =
            quarnel::runtime::Read_List(Tail(text, from), n_pat, dlim) == quarnel::runtime::IO_OK;
        std::string message = quarnel::runtime::Format_Text(
            "(a,i3,f8.3)", std::string_view(" Values of n_pat and dlim: "), n_pat, dlim);
        message.erase(message.find_last_not_of(' ') + 1);
        Write_Message(message);
        // Dlim has a column for each of the NPATT patterns that a job can have.
        if (read && n_pat >= 1 && n_pat <= NPATT) {
            Pattern_Block.Dlim(phase, n_pat) = dlim;
        } else {
            Write_Message(" => W A R N I N G: Dlim not applied!");
        }
    }
}

std::string Directive_Number_Refusal(std::string_view line, bool name_line) {
    std::string refusal;
    Refusal_Of_Line = &refusal;
    Line_Checked = line;
    Phase_Directives d;
    if (name_line) {
        const std::string name(line.substr(0, std::min(line.size(), Name_Line_Length)));
        Read_Name_Line(name, d);
        Apply_Dlim_Directives(0, name);
    } else {
        const std::size_t first = line.find_first_not_of(' ');
        std::string text(first == std::string_view::npos ? std::string_view() : Tail(line, first));
        text.resize(Command_Line_Length, ' ');
        const std::string_view key = std::string_view(text).substr(0, 4);
        if (key == "DLIM") {
            Apply_Dlim_Directives(0, text);
        } else if (key == "VARY") {
            Command_Flags(text, d.Vary_Xyz, d.Vary_B, d.Vary_Cell, &d.Xyz_Multiplier,
                          &d.B_Multiplier);
        } else if (key == "SAME") {
            // The B of each pair (type, B), which the atoms of the type take when it is negative.
            Split_Words(Tail(text, 9), Max_Same_Words, Same_Word_Length, d.Same_Words,
                        d.Same_Word_Count);
            for (int i = 1; i <= d.Same_Word_Count / 2; ++i) Check_Numbers(d.Same_Words(2 * i), "f");
        }
    }
    Refusal_Of_Line = nullptr;
    return refusal;
}

Phase_Directives Build_Phase_Directives(int phase) {
    Phase_Directives d;
    std::string name = Phase_Flags.Phase_Name(phase).substr(0, Name_Line_Length);
    Read_Name_Line(name, d);

    const int lines = std::clamp<int>(Phase_Flags.Phase_Command_Count(phase), 0, Max_Command_Lines);
    std::string line;
    for (int j = 1; j <= lines; ++j) {
        std::string& stored = Phase_Flags.Phase_Command_Lines(phase, j);
        const std::size_t first = stored.find_first_not_of(' ');
        line.assign(first == std::string::npos ? std::string_view() : Tail(stored, first));
        line.resize(Command_Line_Length, ' ');
        const std::string_view key = std::string_view(line).substr(0, 4);
        if (key == "DLIM") {
            Apply_Dlim_Directives(phase, line);
        } else if (key == "VARY") {
            Command_Flags(line, d.Vary_Xyz, d.Vary_B, d.Vary_Cell, &d.Xyz_Multiplier,
                          &d.B_Multiplier);
            Collect_All_Labels(line, d.Vary_Labels);
        } else if (key == "FIX_") {
            Split_Words(Tail(line, 7), Max_Fix_Types, Fix_Type_Length, d.Fix_Types,
                        d.Fix_Type_Count);
        } else if (key == "SAME") {
            Split_Words(Tail(line, 9), Max_Same_Words, Same_Word_Length, d.Same_Words,
                        d.Same_Word_Count);
            // A negative B takes effect once: the rewritten control file carries it positive.
            std::replace(stored.begin(), stored.end(), '-', ' ');
            const int pairs = d.Same_Word_Count / 2;
            int& highest = Run_Controls.Highest_Param_Number;
            for (int i = 1; i <= pairs; ++i) d.Same_Params(i) = highest + i;
            highest += pairs;
        } else if (key == "FIX ") {
            Command_Flags(line, d.Fix_Xyz, d.Fix_B, d.Fix_Cell, nullptr, nullptr);
            Collect_All_Labels(line, d.Fix_Labels);
        }
    }
    return d;
}

}  // namespace engine
