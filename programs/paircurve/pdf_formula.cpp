// Chemical formulae: groups cut at parentheses, element groups of symbols and counts, and a
// number group multiplying the element group before it.
#include <cstdlib>

#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/runtime_units.h"
#include "pdf_model.h"
#include "pdf_strings.h"

namespace paircurve {

namespace rt = quarnel::runtime;

namespace {

// Longest word Split_At_Delimiters hands back; characters past the fortieth are dropped.
constexpr std::size_t Group_Length = 40;

// Looks at the first six characters only, so "12.3456" is read as "12.345". The value starts at 1,
// the count of a symbol written without a number.
float Read_Count(const std::string& text) {
    float v = 1.0f;
    Text_To_Single(text.substr(0, 6), v);
    return v;
}

// Entries of one element group, at most `capacity`; the group text is consumed.
void Element_Group(std::string& text, std::size_t capacity, std::vector<std::string>& symbols,
                   std::vector<std::string>& count_texts) {
    // Works on a trimmed copy, so `text` keeps its length until it is blanked at the end.
    std::string rest(quarnel::Trimmed_Both(text));
    while (!rest.empty() && symbols.size() < capacity) {
        const char c = rest[0];
        if (Is_Digit(c) || c == '.') {
            std::size_t e = 1;
            while (e < rest.size() && (Is_Digit(rest[e]) || rest[e] == '.')) ++e;
            // A number replaces the "1" stored with the symbol before it. With no symbol yet there
            // is nothing to attach it to, and it is skipped.
            if (!count_texts.empty()) count_texts.back() = rest.substr(0, e);
            rest.erase(0, e);
        } else {
            const char second = rest.size() > 1 ? rest[1] : ' ';
            // A lower-case second letter decides the length: "Co" is one symbol, while "CO" gives
            // "C" and then "O".
            const std::size_t l = second >= 'a' && second <= 'z' ? 2 : 1;
            std::string symbol = rest.substr(0, l);
            // One-letter symbols are padded to two characters, so "O" is stored as "O ". Code that
            // compares symbols has to use the same padding.
            symbol.resize(2, ' ');
            symbols.push_back(symbol);
            // Pushed together with the symbol, which keeps both vectors the same length; callers
            // index them in parallel.
            count_texts.emplace_back("1");
            rest.erase(0, l);
        }
        // A blank inside the group starts an entry with a blank symbol, as the text walks on.
    }
    text.assign(text.size(), ' ');
}

}  // namespace

// Each pass cuts one word off the front of `work`. With "()" as delimiters, "Ca3(PO4)2" gives
// "Ca3", "PO4" and "2". Neighbouring delimiters, as in ")(", give an empty word, so callers must
// expect those.
void Split_At_Delimiters(std::string_view input, std::string_view delimiters,
                         std::vector<std::string>& words) {
    words.clear();
    std::string work(input.substr(0, quarnel::Trimmed(input).size()));
    Compact_Text(work);
    while (quarnel::Trimmed(work).size() > 0) {
        Left_Adjust(work);
        Compact_Text(work);
        std::string word;
        std::size_t next = std::string::npos;
        const std::size_t len = quarnel::Trimmed(work).size();
        for (std::size_t i = 0; i < len; ++i) {
            const char c = work[i];
            if (c == '\\' && i + 1 < len) {
                // The backslash stays in the word for now, and the character after it is copied
                // without being tested as a delimiter. The second loop below removes the
                // backslash.
                word += c;
                word += work[++i];
                continue;
            }
            if (delimiters.find(c) != std::string_view::npos) {
                next = i + 1;
                // When blank is itself a delimiter, a blank followed by another delimiter counts
                // as one cut, which avoids an empty word between them.
                if (c == ' ' && next < len && delimiters.find(work[next]) != std::string_view::npos)
                    ++next;
                break;
            }
            word += c;
        }
        // A delimiter at the very end leaves nothing to work on, so it adds no empty word after
        // it.
        work = next == std::string::npos || next >= len ? std::string() : work.substr(next);
        std::string cleaned;
        for (std::size_t i = 0; i < word.size(); ++i) {
            if (word[i] == '\\' && i + 1 < word.size()) {
                cleaned += word[++i];
            } else {
                cleaned += word[i];
            }
        }
        cleaned = std::string(quarnel::Trimmed_Both(cleaned));
        if (cleaned.size() > Group_Length) cleaned.resize(Group_Length);
        words.push_back(cleaned);
    }
}

// Handles a single group without parentheses and blanks the caller's `text`. The result counts
// entries, not distinct elements: "CH3CH3" returns 4.
int Parse_Formula_Elements(std::string& text, std::vector<std::string>& symbols,
                           std::vector<float>& counts) {
    std::vector<std::string> count_texts;
    symbols.clear();
    counts.clear();
    Element_Group(text, Max_Species, symbols, count_texts);
    for (const std::string& c : count_texts) counts.push_back(Read_Count(c));
    return static_cast<int>(symbols.size());
}

bool Parse_Chemical_Formula(std::string_view formula, Formula_Species& species) {
    std::vector<std::string> groups;
    Split_At_Delimiters(formula, "()", groups);
    // The limit is on groups, with number groups and empty ones included; the entries are limited
    // separately through `room`.
    if (groups.size() > static_cast<std::size_t>(Max_Species)) {
        rt::Write_Line(6, " Formula is too long! Limited to " +
                              rt::Format_Text("(i3)", Max_Species) + " elements");
        return false;
    }
    Formula_Species out;
    std::size_t last = 0;  // entries of the last element group
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const std::string& group = groups[g];
        if (group.empty()) continue;  // a leading "(" or "()" changes nothing
        if (Is_Digit(group[0]) || group[0] == '.') {
            float f = 1.0f;
            Text_To_Single(group, f);
            // Only the tail added by the last element group is scaled. In "Ca3(PO4)2" the 2 turns
            // P 1 and O 4 into P 2 and O 8, and Ca stays 3. A number ahead of the first element
            // group finds `last` at 0 and changes nothing.
            for (std::size_t k = out.Counts.size() - last; k < out.Counts.size(); ++k)
                out.Counts[k] *= f;
            continue;
        }
        std::string text = group;
        std::vector<std::string> symbols, count_texts;
        // Cannot wrap below zero, since each group adds at most `room` entries.
        const std::size_t room = Max_Species - out.Symbols.size();
        Element_Group(text, room, symbols, count_texts);
        for (std::size_t k = 0; k < symbols.size(); ++k) {
            out.Symbols.push_back(symbols[k]);
            out.Counts.push_back(Read_Count(count_texts[k]));
        }
        last = symbols.size();
    }
    // Repeated symbols keep their own entries, and only the first occurrence raises Distinct:
    // "CH3(CH2)" has four entries and two distinct symbols.
    for (std::size_t i = 0; i < out.Symbols.size(); ++i) {
        bool seen = false;
        for (std::size_t j = 0; j < i && !seen; ++j) seen = out.Symbols[j] == out.Symbols[i];
        if (!seen) ++out.Distinct;
    }
    // Assigned only here, so a formula rejected above leaves the caller's `species` as it was.
    species = out;
    return true;
}

}  // namespace paircurve
