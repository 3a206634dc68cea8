#include "formats/formats_cif.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "crystal/cell_conversions.h"
#include "numerics/fixed_text.h"
#include "numerics/strings_core.h"
#include "numerics/strings_words.h"
#include "symmetry/symmetry_algebra.h"
#include "symmetry/symmetry_construct.h"

namespace quarnel {

namespace {

constexpr float Eight_Pi2 = 78.95683f;
constexpr std::size_t Symbol_Width = 20;
constexpr std::size_t Operator_Width = 60;

// ---------------------------------------------------------------------------------------------
// The CIF grammar: the lines of a range cut into tokens, the tokens into items and loops.

struct Token {
    enum Kind { Value, Tag, Loop, Data, Save, Global, Stop };
    Kind kind = Value;
    std::string text;  // a value without its quotes; a tag in lower case, dots as underscores
    int line = 0;
    bool quoted = false;      // quoted or a text field: never "?", "." or a reserved word
    bool unbalanced = false;  // an opening quote without its end on the line
    // Of a tag that holds a character no data name holds: the column of the first such byte
    // (0 for a whole name) and the byte.
    int broken_column = 0;
    unsigned char broken_byte = 0;
};

bool Is_Blank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// A data name is made of printable ASCII characters without blanks. One that holds anything
// else (a byte-order mark, a line or paragraph separator, a control character or a stray byte
// glued to it) is no name a reader knows: matched by the name it was meant to be, or passed over
// as an unknown one, it would drop a column of its loop without a word. The offset of its first
// such byte, or npos.
std::size_t Broken_Name_Byte(std::string_view word) {
    for (std::size_t i = 0; i < word.size(); ++i)
        if (const unsigned char u = static_cast<unsigned char>(word[i]); u <= 0x20 || u >= 0x7F)
            return i;
    return std::string_view::npos;
}

// CIF-2 and several programs write a data name with a dot between its category and its object
// (_cell.length_a, _atom_site.fract_x); the readers know the underscore forms. Data names are
// compared without regard to case.
std::string Tag_Name(std::string_view word) {
    std::string tag = Lower_Case(word);
    std::replace(tag.begin(), tag.end(), '.', '_');
    return tag;
}

Token Bare_Word(std::string_view word, int line) {
    Token t{Token::Value, std::string(word), line};
    const std::string lower = Lower_Case(word);
    if (word.front() == '_') {
        t.kind = Token::Tag;
        t.text = Tag_Name(word);
    } else if (lower == "loop_") {
        t.kind = Token::Loop;
    } else if (lower.starts_with("data_")) {
        t.kind = Token::Data;
    } else if (lower.starts_with("save_")) {
        t.kind = Token::Save;
    } else if (lower == "global_") {
        t.kind = Token::Global;
    } else if (lower == "stop_") {
        t.kind = Token::Stop;
    }
    return t;
}

// The tokens of lines first..last: blank-separated words, values in single or double quotes
// (a quote ends only where a blank or the line's end follows it, so 'O'Neil' is one value),
// text fields from a line that begins with ";" to the next such line, comments from "#" to the
// end of the line.
std::vector<Token> Tokens_Of(const Array<std::string, 1>& lines, int first, int last) {
    std::vector<Token> tokens;
    first = std::max(first, lines.lbound());
    last = std::min(last, lines.ubound());
    for (int i = first; i <= last; ++i) {
        const std::string& line = lines(i);
        if (!line.empty() && line[0] == ';') {
            Token field{Token::Value, std::string(Trimmed(std::string_view(line).substr(1))), i};
            field.quoted = true;
            int j = i + 1;
            for (; j <= last && (lines(j).empty() || lines(j)[0] != ';'); ++j)
                field.text += "\n" + std::string(Trimmed(lines(j)));
            field.unbalanced = j > last;
            tokens.push_back(std::move(field));
            i = j;
            continue;
        }
        std::size_t k = 0;
        while (k < line.size()) {
            while (k < line.size() && Is_Blank(line[k])) ++k;
            if (k >= line.size() || line[k] == '#') break;
            const char c = line[k];
            if (c == '\'' || c == '"') {
                std::size_t end = k + 1;
                while (end < line.size() &&
                       !(line[end] == c && (end + 1 == line.size() || Is_Blank(line[end + 1]))))
                    ++end;
                Token t{Token::Value, line.substr(k + 1, end - k - 1), i};
                t.quoted = true;
                t.unbalanced = end >= line.size();
                if (t.unbalanced) t.text = std::string(Trimmed(t.text));
                tokens.push_back(std::move(t));
                k = end + 1;
                continue;
            }
            std::size_t end = k;
            while (end < line.size() && !Is_Blank(line[end])) ++end;
            const std::string_view word = std::string_view(line).substr(k, end - k);
            Token t = Bare_Word(word, i);
            if (const std::size_t bad = Broken_Name_Byte(word);
                t.kind == Token::Tag && bad != std::string_view::npos) {
                t.broken_column = static_cast<int>(k + bad) + 1;
                t.broken_byte = static_cast<unsigned char>(word[bad]);
            }
            tokens.push_back(std::move(t));
            k = end;
        }
    }
    return tokens;
}

// "?" (unknown) and "." (inapplicable) written bare are no values.
bool Is_Null(const Token& t) {
    return !t.quoted && (t.text == "?" || t.text == ".");
}

struct Item {
    Token value;
    int values = 0;  // values that follow the tag before the next tag: 1 in a well-formed item
    int line = 0;    // of the tag
};

struct Loop {
    std::vector<std::string> tags;
    std::vector<Token> values;
    int end_line = 0;  // the line of the token that ended the loop, or the range's last line

    int Column(std::string_view tag) const {
        const auto it = std::find(tags.begin(), tags.end(), Tag_Name(tag));
        return it == tags.end() ? -1 : static_cast<int>(it - tags.begin());
    }
    int Rows() const { return tags.empty() ? 0 : static_cast<int>(values.size() / tags.size()); }
    bool Complete() const { return !tags.empty() && values.size() % tags.size() == 0; }
    const Token& At(int row, int column) const {
        return values[static_cast<std::size_t>(row) * tags.size() +
                      static_cast<std::size_t>(column)];
    }
};

// One data block (or any range of lines) as its items and loops. Parsing stops at a second
// "data_" or at "global_"; save frames are passed over.
struct Block {
    std::unordered_map<std::string, Item> items;
    std::vector<Loop> loops;
    const Array<std::string, 1>* lines = nullptr;  // the lines parsed, for the messages
    Token broken_name;  // the first data name that no reader can match (line 0: none)

    // The text of a line of the block.
    std::string_view Line(int number) const {
        if (lines == nullptr || number < lines->lbound() || number > lines->ubound()) return {};
        return (*lines)(number);
    }

    const Item* Find(std::string_view tag) const {
        const auto it = items.find(Tag_Name(tag));
        return it == items.end() ? nullptr : &it->second;
    }
    // The first of the names that stands as a single item with a value.
    const Item* Find(std::initializer_list<std::string_view> tags) const {
        for (std::string_view tag : tags)
            if (const Item* item = Find(tag); item && item->values > 0) return item;
        return nullptr;
    }
    const Loop* Find_Loop(std::string_view tag) const {
        for (const Loop& loop : loops)
            if (loop.Column(tag) >= 0) return &loop;
        return nullptr;
    }
};

Block Parse_Block(const Array<std::string, 1>& lines, int first, int last) {
    const std::vector<Token> tokens = Tokens_Of(lines, first, last);
    const int last_line = std::min(last, lines.ubound());
    Block block;
    block.lines = &lines;
    std::size_t k = 0;
    bool in_block = false;
    auto end_line = [&](std::size_t at) {
        return at < tokens.size() ? tokens[at].line : last_line;
    };
    auto take_name = [&block](const Token& tag) {
        if (tag.broken_column > 0 && block.broken_name.line == 0) block.broken_name = tag;
    };
    while (k < tokens.size()) {
        const Token& t = tokens[k];
        switch (t.kind) {
            case Token::Data:
                if (in_block) return block;
                in_block = true;
                ++k;
                break;
            case Token::Global:
                if (in_block) return block;
                ++k;
                break;
            case Token::Save:
                // A frame's items belong to the frame; it ends at a bare "save_".
                ++k;
                if (Lower_Case(t.text) == "save_") break;
                while (k < tokens.size() &&
                       !(tokens[k].kind == Token::Save && Lower_Case(tokens[k].text) == "save_"))
                    ++k;
                ++k;
                break;
            case Token::Loop: {
                Loop loop;
                ++k;
                while (k < tokens.size() && tokens[k].kind == Token::Tag) {
                    take_name(tokens[k]);
                    loop.tags.push_back(tokens[k++].text);
                }
                while (k < tokens.size() && tokens[k].kind == Token::Value)
                    loop.values.push_back(tokens[k++]);
                loop.end_line = end_line(k);
                if (!loop.tags.empty()) block.loops.push_back(std::move(loop));
                break;
            }
            case Token::Tag: {
                Item item;
                item.line = t.line;
                take_name(t);
                const std::string tag = t.text;
                ++k;
                for (; k < tokens.size() && tokens[k].kind == Token::Value; ++k)
                    if (item.values++ == 0) item.value = tokens[k];
                block.items.emplace(tag, std::move(item));
                break;
            }
            case Token::Value:
            case Token::Stop:
                ++k;
                break;
        }
    }
    return block;
}

// The refusal of a block whose data name no reader can match, naming its line and the first
// byte that no data name holds; false when every name of the block is whole.
bool Broken_Name_Refused(const Block& block) {
    const Token& name = block.broken_name;
    if (name.line == 0) return false;
    static constexpr char hex[] = "0123456789ABCDEF";
    const unsigned char byte = name.broken_byte;
    Set_Format_Error(" => The data name in " + formats_detail::Place_Of_Line(name.line) +
                     " holds a character that no data name holds (the byte 0x" + hex[byte >> 4] +
                     hex[byte & 15] + " at column " + std::to_string(name.broken_column) +
                     "): " + std::string(Trimmed_Both(block.Line(name.line))));
    return true;
}

// ---------------------------------------------------------------------------------------------
// Values.

// The text of a value read as a number: CIF writes a plus sign before some numbers (+0.25),
// which the strings module's reader does not take. Only the sign of a number goes: +-1 and +
// stay what they are, no numbers.
std::string_view Number_Text(const Token& token) {
    std::string_view text = token.text;
    if (text.size() > 1 && text.front() == '+' &&
        (std::isdigit(static_cast<unsigned char>(text[1])) || text[1] == '.'))
        text.remove_prefix(1);
    return text;
}

// The refusal of a required item that gives no value: the tag without one, "?" (unknown) or
// "." (inapplicable), which stand for a value that is missing and never for 0 or 1.
void Refuse_Item(const Block& block, std::string_view tag, int line, std::string_view fault) {
    const std::string place = formats_detail::Place_Of_Line(line);
    Set_Format_Error(" => The item " + std::string(tag) + (place.empty() ? "" : " in " + place) +
                     " " + std::string(fault) + ": " + std::string(Trimmed_Both(block.Line(line))));
}

void Refuse_Missing_Value(const Block& block, std::string_view tag, int line) {
    Refuse_Item(block, tag, line, "has no value");
}

// The refusal of a required item that the block does not give.
void Refuse_Missing_Item(std::string_view tag) {
    const std::string& file = formats_detail::Reading_File;
    Set_Format_Error(" => The item " + std::string(tag) + " is missing" +
                     (file.empty() ? std::string() : " from " + file));
}

// The value as the line writes it, in its quotes where it has them.
std::string Written_Value(const Token& token) {
    return token.quoted ? "'" + token.text + "'" : token.text;
}

// One number of a value such as 0.1234(5); "?" and "." give 0, or, for the item `required`
// names, are refused as a value that is missing. A value that is not one number (0.7x2484(18),
// abc, 0.1.5, 1e, -), or a number that is not finite, is refused with the module's error naming
// the value's line: a coordinate or a cell edge taken as 0 would move the atom or the cell
// without a word. False then.
bool Read_Sigma_Word(const Block& block, const Token& token, float& value, float& sigma,
                     std::string_view required = {}) {
    value = sigma = 0.0f;
    if (Is_Null(token) && !required.empty()) {
        Refuse_Missing_Value(block, required, token.line);
        return false;
    }
    if (Is_Null(token)) return true;
    Array<float, 1> values(2), sigmas(2);
    int count = 0;
    Scoped_Restore keep(Strings_Error_State);
    Get_Numbers_With_Sigma(Number_Text(token), values, sigmas, count);
    if (formats_detail::Refused_Not_Finite(token.line, block.Line(token.line))) return false;
    if (count != 1 || Strings_Error) {
        formats_detail::Refuse_Word(Written_Value(token), token.line, block.Line(token.line));
        return false;
    }
    value = values(1);
    sigma = sigmas(1);
    return true;
}

// The item's value when it is one number with an optional uncertainty in parentheses, or (with
// Plain) one plain number: false when the item is missing, gives no value or more than one, or,
// with Plain, a number with its uncertainty. A value that is no number, or a number that is not
// finite, is refused as Read_Sigma_Word refuses it (false, with the module's error).
bool Item_Number(const Block& block, const Item* item, bool plain, float& value, float& sigma) {
    if (item == nullptr || item->values != 1 || Is_Null(item->value)) return false;
    if (!Read_Sigma_Word(block, item->value, value, sigma)) return false;
    return !plain || item->value.text.find('(') == std::string::npos;
}

// Rule R: the setting suffix written after a Hermann-Mauguin symbol, as the builder reads it.
// A symbol that carries its suffix after a colon already (R -3 c:R, F d -3 m :2) is read so.
std::string Rewrite_Setting_Suffix(std::string text, std::size_t width) {
    const std::size_t L = Trimmed(text).size();
    if (L < 2 || text.find(':') != std::string::npos) return Fixed_Text(text, width);
    const char last = static_cast<char>(std::toupper(static_cast<unsigned char>(text[L - 1])));
    const char before = static_cast<char>(std::toupper(static_cast<unsigned char>(text[L - 2])));
    std::string out = text.substr(0, L);
    if (last == '1') {
        if (before == 'Z' || before == 'S') out = text.substr(0, L - 2) + ":1";
    } else if (last == 'S' || last == 'Z') {
        if (before == 'H')
            out = text.substr(0, L - 2);
        else if (before == 'R')
            out = text.substr(0, L - 2) + ":R";
        else
            out = text.substr(0, L - 1);
    } else if (last == 'R') {
        out = before == 'H' ? text.substr(0, L - 2) : text.substr(0, L - 1) + ":R";
    }
    return Fixed_Text(out, width);
}

// The first line of a value that holds anything, without its blanks: a text field names its
// symbol or title on it.
std::string First_Line(std::string_view text) {
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        const std::string line(Trimmed_Both(text.substr(0, nl)));
        if (!line.empty() || nl == std::string_view::npos) return line;
        text.remove_prefix(nl + 1);
    }
    return {};
}

struct Symbol_Value {
    std::string text;
    int line = 0;
};

Symbol_Value Symbol_Of(const Block& block, std::initializer_list<std::string_view> tags,
                       std::size_t width) {
    const Item* item = block.Find(tags);
    if (item == nullptr || Is_Null(item->value)) return {};
    const std::string text = First_Line(item->value.text);
    if (text == "#") return {};
    return {Fixed_Text(text, width), item->value.line};
}

Symbol_Value HM_Symbol_Of(const Block& block, std::size_t width) {
    Symbol_Value s =
        Symbol_Of(block, {"_symmetry_space_group_name_h-m", "_space_group_name_h-m_alt"}, width);
    if (!s.text.empty()) s.text = Rewrite_Setting_Suffix(s.text, width);
    return s;
}

Symbol_Value Hall_Symbol_Of(const Block& block, std::size_t width) {
    return Symbol_Of(block, {"_symmetry_space_group_name_hall", "_space_group_name_hall"}, width);
}

constexpr std::string_view Operator_Tags[] = {"_space_group_symop_operation_xyz",
                                              "_symmetry_equiv_pos_as_xyz"};

// A loop of the operators alone, written without quotes and with blanks inside (x, y, z): its
// words are joined again until each holds the two commas of a triplet.
std::vector<Token> Joined_Triplets(const std::vector<Token>& words) {
    std::vector<Token> joined;
    for (const Token& w : words) {
        if (!joined.empty()) {
            const std::string& text = joined.back().text;
            if (!w.text.empty() && (std::count(text.begin(), text.end(), ',') < 2 ||
                                    text.back() == ',' || w.text.front() == ',')) {
                joined.back().text += w.text;
                joined.back().unbalanced = joined.back().unbalanced || w.unbalanced;
                continue;
            }
        }
        joined.push_back(w);
    }
    return joined;
}

struct Operator_List {
    std::vector<Token> texts;
    int line = 0;        // of the first operator
    int end_line = 0;    // where the list ended
    bool found = false;  // an operator item or loop is there, whatever it holds
};

// The operators of either item name, from a loop (with or without ids, one or several to a
// line, quoted or not) or from a single item.
Operator_List Operators_Of(const Block& block) {
    Operator_List list;
    for (std::string_view tag : Operator_Tags) {
        if (const Loop* loop = block.Find_Loop(tag)) {
            list.found = true;
            list.end_line = loop->end_line;
            const int column = loop->Column(tag);
            std::vector<Token> words;
            if (loop->tags.size() == 1) {
                words = Joined_Triplets(loop->values);
            } else {
                for (int r = 0; r < loop->Rows(); ++r) words.push_back(loop->At(r, column));
            }
            for (const Token& w : words)
                if (!Is_Null(w)) list.texts.push_back(w);
            if (!loop->Complete()) {
                Token cut;
                cut.line = loop->end_line;
                cut.unbalanced = true;
                list.texts.push_back(cut);
            }
            break;
        }
        if (const Item* item = block.Find(tag)) {
            list.found = true;
            list.end_line = item->value.line;
            if (item->values > 0 && !Is_Null(item->value)) list.texts.push_back(item->value);
            break;
        }
    }
    if (!list.texts.empty()) list.line = list.texts.front().line;
    return list;
}

// The cell values with their uncertainties. For a structure (`required`) the edges are required
// items: one that is missing, gives no value ("?", ".", nothing) or more than one value is
// refused, as a cell of edge 1 would be another structure; an angle that is missing or gives no
// value is 90 degrees, as the CIF dictionary has it, and one of more values is refused; every
// value must lie within the range of a cell. For the item reader an item that is missing, "?"
// or more than one value leaves its default (1, 1, 1, 90, 90, 90, uncertainties 0). A value that
// is no number is refused. Gamma_Line becomes the line of gamma's value when it is read.
void Read_Cell(const Block& block, Vec6& cell, Vec6& sigmas, int& gamma_line,
               bool required = false) {
    cell = Vec6{{1.0f, 1.0f, 1.0f, 90.0f, 90.0f, 90.0f}};
    sigmas.v.fill(0.0f);
    static constexpr const char* names[6] = {"_cell_length_a",   "_cell_length_b",
                                             "_cell_length_c",   "_cell_angle_alpha",
                                             "_cell_angle_beta", "_cell_angle_gamma"};
    for (int k = 0; k < 6; ++k) {
        const Item* item = block.Find(names[k]);
        const bool edge = k < 3;
        if (required) {
            const bool missing = item == nullptr || item->values == 0 || Is_Null(item->value);
            if (missing && edge) {
                if (item == nullptr) {
                    Refuse_Missing_Item(names[k]);
                } else {
                    Refuse_Missing_Value(block, names[k],
                                         item->values == 0 ? item->line : item->value.line);
                }
                return;
            }
            if (missing) continue;
            if (item->values > 1) {
                Refuse_Item(block, names[k], item->value.line, "has more than one value");
                return;
            }
        }
        float value = 0.0f, sigma = 0.0f;
        if (!Item_Number(block, item, false, value, sigma)) {
            if (Format_Error) return;
            continue;
        }
        if (required) {
            Vec3 lengths{{1.0f, 1.0f, 1.0f}}, angles{{90.0f, 90.0f, 90.0f}};
            (edge ? lengths : angles)(edge ? k + 1 : k - 2) = value;
            if (!formats_detail::Cell_In_Range(lengths, angles, item->value.line,
                                               block.Line(item->value.line)))
                return;
        }
        cell(k + 1) = value;
        sigmas(k + 1) = sigma;
        if (k == 5) gamma_line = item->value.line;
    }
}

// ---------------------------------------------------------------------------------------------
// Atoms.

// The charge of each atom type the block names: its oxidation number, else the charge that its
// symbol writes (Al3+). An oxidation number that is not finite is refused (the module's error).
std::unordered_map<std::string, float> Type_Charges(const Block& block) {
    std::unordered_map<std::string, float> charges;
    auto add = [&](const Token& symbol, const Token* oxidation) {
        if (Is_Null(symbol) || Format_Error) return;
        float value = formats_detail::Charge_Of_Type_Symbol(symbol.text), sigma = 0.0f;
        if (oxidation && !Is_Null(*oxidation) && !Read_Sigma_Word(block, *oxidation, value, sigma))
            return;
        charges.emplace(Lower_Case(symbol.text), value);
    };
    if (const Loop* loop = block.Find_Loop("_atom_type_symbol")) {
        const int s = loop->Column("_atom_type_symbol");
        const int o = loop->Column("_atom_type_oxidation_number");
        for (int r = 0; r < loop->Rows(); ++r)
            add(loop->At(r, s), o >= 0 ? &loop->At(r, o) : nullptr);
    } else if (const Item* symbol = block.Find("_atom_type_symbol"); symbol && symbol->values > 0) {
        const Item* oxidation = block.Find("_atom_type_oxidation_number");
        add(symbol->value, oxidation && oxidation->values > 0 ? &oxidation->value : nullptr);
    }
    return charges;
}

// Where a loop whose values do not fill its rows went wrong, when it writes one row to a line
// (as programs write atom loops): the one line that holds another number of values than the
// loop has columns, every other line holding one row. Empty for a loop laid out otherwise,
// whose short row no line tells.
std::string Short_Row_Place(const Loop& loop) {
    const std::size_t columns = loop.tags.size();
    int odd_line = 0;
    std::size_t odd_count = 0;
    for (std::size_t at = 0; at < loop.values.size();) {
        const int line = loop.values[at].line;
        std::size_t end = at;
        while (end < loop.values.size() && loop.values[end].line == line) ++end;
        if (end - at != columns) {
            if (odd_line > 0) return {};
            odd_line = line;
            odd_count = end - at;
        }
        at = end;
    }
    if (odd_line == 0) return {};
    return " (the row of line " + std::to_string(odd_line) + " holds " + std::to_string(odd_count) +
           " values, where the loop has " + std::to_string(columns) + " columns)";
}

// The first token of a loop that lost its closing quote, as a module error naming the loop.
bool Quotes_Balanced(const Loop& loop, std::string_view what) {
    for (const Token& t : loop.values)
        if (t.unbalanced) {
            Set_Format_Error(" => Unbalanced quotes in the " + std::string(what) + " at line " +
                             std::to_string(t.line));
            return false;
        }
    if (!loop.Complete()) {
        Set_Format_Error(" => Incomplete row at the end of the " + std::string(what) + ", line " +
                         std::to_string(loop.end_line) + Short_Row_Place(loop));
        return false;
    }
    return true;
}

// The anisotropic displacements of the block, by label: from the aniso loop (U or B values),
// wherever it stands in the block, or from aniso columns of the atom loop itself.
void Read_Aniso(const Block& block, std::vector<Atom_Record>& atoms, int& end_line) {
    for (const char* kind : {"u", "b"}) {
        const std::string prefix = std::string("_atom_site_aniso_") + kind + "_";
        const Loop* loop = block.Find_Loop(prefix + "11");
        if (loop == nullptr) continue;
        int label = loop->Column("_atom_site_aniso_label");
        if (label < 0) label = loop->Column("_atom_site_label");
        int columns[6];
        bool complete = label >= 0;
        const char* const ij[6] = {"11", "22", "33", "12", "13", "23"};
        for (int c = 0; c < 6; ++c) {
            columns[c] = loop->Column(prefix + ij[c]);
            complete = complete && columns[c] >= 0;
        }
        // A loop without all six components is no tensor: the atoms stay isotropic.
        if (!complete) return;
        if (!Quotes_Balanced(*loop, "aniso loop")) return;
        // The first atom of each label, by the whole label: a prefix would give one atom
        // another's tensor.
        std::unordered_map<std::string, std::size_t> by_label;
        for (std::size_t a = 0; a < atoms.size(); ++a) by_label.emplace(atoms[a].Label, a);
        for (int r = 0; r < loop->Rows(); ++r) {
            const auto found =
                by_label.find(Fixed_Text(loop->At(r, label).text, Atom_Label_Length));
            if (found == by_label.end()) continue;
            Atom_Record& atom = atoms[found->second];
            for (int c = 0; c < 6; ++c)
                if (!Read_Sigma_Word(block, loop->At(r, columns[c]), atom.Aniso(c + 1),
                                     atom.Aniso_Std(c + 1)))
                    return;
            atom.Aniso_Type = std::string(kind) + "_ij";
            atom.Thermal_Type = "aniso";
        }
        end_line = std::max(end_line, loop->end_line);
        return;
    }
}

// The atoms of the block's atom-site loop, with the displacements of its aniso loop and the
// charges of its atom types joined to them by label and type symbol; end_line is where the
// last loop read ended.
void Read_Atoms(const Block& block, std::vector<Atom_Record>& atoms, int& end_line) {
    atoms.clear();
    const Loop* loop = block.Find_Loop("_atom_site_fract_x");
    if (loop == nullptr || loop->Column("_atom_site_fract_y") < 0 ||
        loop->Column("_atom_site_fract_z") < 0) {
        Set_Format_Error(" Error reading atoms");
        return;
    }
    if (!Quotes_Balanced(*loop, "atom loop")) return;
    end_line = loop->end_line;
    const int label = loop->Column("_atom_site_label");
    const int type = loop->Column("_atom_site_type_symbol");
    const int xyz[3] = {loop->Column("_atom_site_fract_x"), loop->Column("_atom_site_fract_y"),
                        loop->Column("_atom_site_fract_z")};
    const int occ = loop->Column("_atom_site_occupancy");
    const int uiso = loop->Column("_atom_site_u_iso_or_equiv");
    const int biso = loop->Column("_atom_site_b_iso_or_equiv");
    const std::unordered_map<std::string, float> charges = Type_Charges(block);
    if (Format_Error) return;
    for (int r = 0; r < loop->Rows(); ++r) {
        auto word = [&](int column) -> std::string {
            return column >= 0 && !Is_Null(loop->At(r, column)) ? loop->At(r, column).text : "";
        };
        Atom_Record atom;
        Init_Atom_Site(atom);
        Set_Text(atom.Label, label >= 0 ? word(label) : "Atom" + std::to_string(r + 1),
                 Atom_Label_Length);
        const std::string symbol = type >= 0 ? word(type) : word(label);
        atom.Chem_Symbol = formats_detail::Chemical_Symbol_Of(symbol, "1234567890+-");
        if (type >= 0)
            Set_Text(atom.Scatt_Symbol, symbol, Scatt_Symbol_Length);
        else
            atom.Scatt_Symbol = atom.Chem_Symbol;
        // The charge of the atom's type: its oxidation number where the block lists its types,
        // else what the type symbol itself writes. A label (O2) tells no charge.
        if (type >= 0) {
            const auto c = charges.find(Lower_Case(symbol));
            atom.Charge =
                c != charges.end() ? c->second : formats_detail::Charge_Of_Type_Symbol(symbol);
        }
        // The coordinates are required: "?" or "." is a position missing, not 0.
        for (int k = 0; k < 3; ++k)
            if (!Read_Sigma_Word(block, loop->At(r, xyz[k]), atom.Position(k + 1),
                                 atom.Position_Std(k + 1), loop->tags[xyz[k]]))
                return;
        if (const int line = loop->At(r, xyz[0]).line;
            !formats_detail::Position_In_Range(atom.Position, atom.Label, line, block.Line(line)))
            return;
        atom.Occ = 1.0f;
        if (occ >= 0 && !word(occ).empty() &&
            !Read_Sigma_Word(block, loop->At(r, occ), atom.Occ, atom.Occ_Std))
            return;
        float u = 0.0f, u_std = 0.0f;
        if (uiso >= 0) {
            if (!Read_Sigma_Word(block, loop->At(r, uiso), u, u_std)) return;
        } else if (biso >= 0) {
            float b = 0.0f, b_std = 0.0f;
            if (!Read_Sigma_Word(block, loop->At(r, biso), b, b_std)) return;
            u = b / Eight_Pi2;
            u_std = b_std / Eight_Pi2;
        }
        atom.Uequiv = u;
        atom.Biso = Eight_Pi2 * u;
        atom.Biso_Std = Eight_Pi2 * u_std;
        atom.Aniso_Type = "u_ij";
        atoms.push_back(atom);
    }
    Read_Aniso(block, atoms, end_line);
}

void Store_Atoms(const std::vector<Atom_Record>& read, Atom_List_Record& atoms) {
    formats_detail::Reset_Atom_List(atoms);
    const int count = static_cast<int>(read.size());
    if (count < 1) return;
    Allocate_Atom_List(count, atoms);
    for (int k = 1; k <= count; ++k) atoms.Atoms(k) = read[static_cast<std::size_t>(k - 1)];
}

// ---------------------------------------------------------------------------------------------
// The space group: the file's operators where it gives them (they fix the setting and the
// origin, which a symbol written without its origin choice does not), the symbol otherwise.

bool Build_From_Symbol(const Symbol_Value& symbol, SpaceGroup_Record& group, std::string& reason) {
    const Scoped_Restore error(Symmetry_Error_State);
    Set_SpaceGroup(symbol.text, group);
    if (!Symmetry_Error && group.Multiplicity > 0) return true;
    reason = Trimmed_Both(Symmetry_Error_Text);
    Reset_SpaceGroup(group);
    return false;
}

std::string Quoted(std::string_view text) {
    return "\"" + std::string(Trimmed(text)) + "\"";
}

// The group of the block: its operators, checked against its symbol (Hermann-Mauguin, else
// Hall) with a warning where they disagree; without operators the Hermann-Mauguin symbol, and
// the Hall symbol where that cannot be read.
bool Build_Block_Group(const Block& block, const Vec6& cell, SpaceGroup_Record& group) {
    Symbol_Value hm = HM_Symbol_Of(block, Symbol_Width);
    const Symbol_Value hall = Hall_Symbol_Of(block, Symbol_Width);
    const Operator_List ops = Operators_Of(block);
    for (const Token& t : ops.texts)
        if (t.unbalanced) {
            Set_Format_Error(
                " => Unbalanced quotes or an incomplete row in the symmetry "
                "operators at line " +
                std::to_string(t.line));
            return false;
        }
    const int n = static_cast<int>(ops.texts.size());
    const Vec3 lengths{{cell(1), cell(2), cell(3)}}, angles{{cell(4), cell(5), cell(6)}};
    // Without operators the symbol must say its axes; with them it is only compared with them.
    if (!formats_detail::Choose_Rhombohedral_Axes(hm.text, lengths, angles, hm.line, n == 0))
        return false;
    if (n > CIF_Max_Operators) {
        Set_Format_Error(" => More than 192 symmetry operators in this block");
        return false;
    }
    if (n == 0) {
        if (hm.text.empty() && hall.text.empty()) {
            Set_Format_Error(" => No Space Group/No Symmetry information in this file ");
            return false;
        }
        std::string reason;
        if (!hm.text.empty() && Build_From_Symbol(hm, group, reason)) return true;
        if (hall.text.empty()) return formats_detail::Build_Group_Checked(hm.text, group);
        if (!hm.text.empty())
            Format_Warning_State.Set("line " + std::to_string(hm.line) + ": the space group " +
                                     Quoted(hm.text) + " cannot be read, the Hall symbol " +
                                     Quoted(hall.text) + " is used (" + reason + ")");
        return formats_detail::Build_Group_Checked(hall.text, group);
    }

    Array<std::string, 1> texts(n);
    for (int k = 1; k <= n; ++k)
        Set_Text(texts(k), ops.texts[static_cast<std::size_t>(k - 1)].text, Operator_Width);
    {
        const Scoped_Restore error(Symmetry_Error_State);
        Set_SpaceGroup(" ", group, &texts, n, "GEN");
        if (Symmetry_Error || group.Multiplicity <= 0) {
            const std::string reason(Trimmed_Both(Symmetry_Error_Text));
            Reset_SpaceGroup(group);
            std::string ignored;
            for (const Symbol_Value* s : {static_cast<const Symbol_Value*>(&hm), &hall}) {
                if (s->text.empty() || !Build_From_Symbol(*s, group, ignored)) continue;
                Format_Warning_State.Set("line " + std::to_string(ops.line) +
                                         ": the symmetry operators do not form a space group, " +
                                         Quoted(s->text) + " is used (" + reason + ")");
                return true;
            }
            Set_Format_Error(" => The space group given by the operators at line " +
                             std::to_string(ops.line) + " could not be built: " + reason);
            return false;
        }
    }
    // The symbol, where the file gives one, must name the same operators.
    for (const Symbol_Value* s : {static_cast<const Symbol_Value*>(&hm), &hall}) {
        if (s->text.empty()) continue;
        SpaceGroup_Record named;
        std::string reason;
        if (!Build_From_Symbol(*s, named, reason)) {
            if (s == &hm && !hall.text.empty()) continue;
            Format_Warning_State.Set(
                "line " + std::to_string(s->line) + ": the space group " + Quoted(s->text) +
                " cannot be read, the file's symmetry operators are used (" + reason + ")");
            break;
        }
        if (!Same_Operator_Set(named, group))
            Format_Warning_State.Set("line " + std::to_string(s->line) + ": the space group " +
                                     Quoted(s->text) +
                                     " does not have the file's symmetry operators (other "
                                     "origin or setting); the operators are used");
        break;
    }
    return true;
}

}  // namespace

void Get_CIF_Atoms(const Array<std::string, 1>& lines, int& first, int last, int& count,
                   Atom_List_Record& atoms) {
    Clear_Format_Error();
    formats_detail::Reset_Atom_List(atoms);
    count = 0;
    const Block block = Parse_Block(lines, first, last);
    if (Broken_Name_Refused(block)) return;
    std::vector<Atom_Record> read;
    int end_line = first;
    Read_Atoms(block, read, end_line);
    if (Format_Error) return;
    first = end_line;
    count = static_cast<int>(read.size());
    Store_Atoms(read, atoms);
}

void Get_CIF_Structure(const Array<std::string, 1>& lines, int n, Cell_Type& cell,
                       SpaceGroup_Record& group, Atom_List_Record& atoms,
                       std::optional<std::string_view> frame, std::optional<int> block) {
    Clear_Format_Error();
    formats_detail::Reset_Atom_List(atoms);
    Reset_SpaceGroup(group);
    Format_Warning_State.Clear();
    n = std::min(n, lines.ubound());
    if (n < 1) {
        Set_Format_Error(" Error reading atoms");
        return;
    }
    formats_detail::Block_Table table(n);
    int first_block = 0;
    for (int i = 1; i <= n && first_block == 0; ++i) {
        const std::string line = Lower_Case(Trimmed_Both(lines(i)));
        if (line.starts_with("data_") && !line.starts_with("data_global")) first_block = i;
    }
    for (int i = first_block; first_block > 0 && i <= n; ++i)
        if (Lower_Case(Trimmed_Both(lines(i))).starts_with("data_") && !table.Add(i)) return;
    int first = n, last = n;
    table.Range(block.value_or(1), n, first, last);

    const Block parsed = Parse_Block(lines, first, last);
    if (Broken_Name_Refused(parsed)) return;
    Vec6 values, sigmas;
    int gamma_line = first;
    Read_Cell(parsed, values, sigmas, gamma_line, true);
    if (Format_Error) return;
    Setup_Cell_Metrics(
        Vec3{{values(1), values(2), values(3)}}, Vec3{{values(4), values(5), values(6)}}, cell,
        frame ? *frame : std::string_view("A"), Vec3{{sigmas(1), sigmas(2), sigmas(3)}},
        Vec3{{sigmas(4), sigmas(5), sigmas(6)}});

    std::vector<Atom_Record> read;
    int end_line = first;
    Read_Atoms(parsed, read, end_line);
    if (Format_Error) return;
    Store_Atoms(read, atoms);
    if (!Build_Block_Group(parsed, values, group)) return;

    for (int a = 1; a <= atoms.Atom_Count; ++a) {
        Atom_Record& atom = atoms.Atoms(a);
        const float fraction = formats_detail::Site_Fraction(atom.Position, group, atom.Mult);
        const float q = fraction * atom.Occ;
        atom.Occ = q < 1.0e-5f ? fraction : q;
        atom.Occ_Std *= fraction;
        if (atom.Thermal_Type == "aniso") {
            // The tensor keeps B = 8 pi^2 U_iso_or_equiv beside it (its own equivalent where the
            // file gives none), so that a program that takes the atom as isotropic takes its
            // displacements rather than none; the QKF writer writes the part beside the tensor.
            if (!(atom.Uequiv > 0.0f)) {
                Vec6 u = atom.Aniso, u_std = atom.Aniso_Std;
                Convert_Aniso(atom.Aniso_Type, "u_ij", u, u_std, cell);
                float ueq_std = 0.0f;
                atom.Uequiv = Calc_Ueq(cell, u, u_std, ueq_std);
                atom.Biso_Std = Eight_Pi2 * ueq_std;
            }
            atom.Biso = Eight_Pi2 * atom.Uequiv;
            formats_detail::Convert_Aniso_To_Beta(atom, cell);
        } else {
            atom.Biso = Eight_Pi2 * atom.Uequiv;
            atom.Thermal_Type = "isotr";
        }
    }
}

void Get_CIF_Cell(const Array<std::string, 1>& lines, int& first, int last, Vec6& cell,
                  Vec6* std_cell) {
    Clear_Format_Error();
    Vec6 sigmas;
    const Block block = Parse_Block(lines, first, last);
    if (Broken_Name_Refused(block)) return;
    Read_Cell(block, cell, sigmas, first);
    if (std_cell) *std_cell = sigmas;
}

void Get_CIF_ChemName(const Array<std::string, 1>& lines, int& first, int last, std::string& name) {
    Clear_Format_Error();
    const Block block = Parse_Block(lines, first, last);
    name.clear();
    if (Broken_Name_Refused(block)) return;
    const Item* item = block.Find({"_chemical_name_common", "_chemical_name_systematic"});
    if (item == nullptr || Is_Null(item->value)) return;
    name = First_Line(item->value.text);
    if (name == "#") name.clear();
}

void Get_CIF_Formula(const Array<std::string, 1>& lines, int& first, int last, int& count,
                     Array<std::string, 1>& species, Array<float, 1>* counts) {
    Clear_Format_Error();
    count = 0;
    species.fill(std::string());
    if (counts) counts->fill(0.0f);
    const Block block = Parse_Block(lines, first, last);
    if (Broken_Name_Refused(block)) return;
    const Item* item = block.Find({"_chemical_formula_sum"});
    if (item == nullptr || Is_Null(item->value)) return;
    std::string text = item->value.text;
    std::replace(text.begin(), text.end(), '\n', ' ');
    Array<std::string, 1> words(15);
    int n = 0;
    Scoped_Restore keep(Strings_Error_State);
    Split_Into_Words(text, words, n);
    n = std::min({n, 15, species.size()});
    Array<float, 1> reals(2);
    Array<int, 1> integers(2);
    // A number after the element symbol; a one-letter symbol is taken only when what follows
    // reads as a number that is not an exponent (Fe, Se and Ce hold an "e").
    // A count that is not finite (C1e400) stops the formula with the module's error.
    bool refused = false;
    auto number_from = [&](const std::string& word, std::size_t from, float& value) {
        if (word.size() < from) return false;
        const std::string rest = word.substr(from - 1);
        if (!std::isdigit(static_cast<unsigned char>(rest[0])) && rest[0] != '.') return false;
        int c = 0;
        GETNUM(rest, reals, integers, c);
        refused =
            formats_detail::Refused_Not_Finite(item->value.line, block.Line(item->value.line));
        // A count begun is a number read whole: C1e or Ca2x is no element and count.
        if (!refused && (c != 1 || Strings_Error)) {
            formats_detail::Refuse_Word(word, item->value.line, block.Line(item->value.line));
            refused = true;
        }
        if (c != 1 || Strings_Error) return false;
        value = reals(1);
        return true;
    };
    for (int i = 1; i <= n; ++i) {
        const std::string word(Trimmed(Fixed_Text(words(i), 10)));
        float value = 1.0f;
        std::string symbol;
        if (word.size() <= 1) {
            symbol = word;
        } else if (number_from(word, 2, value)) {
            symbol = word.substr(0, 1);
        } else {
            if (refused) return;
            symbol = word.substr(0, 2);
            value = 1.0f;
            if (word.size() >= 3 && !number_from(word, 3, value)) value = 1.0f;
            if (refused) return;
        }
        species(i) = symbol;
        if (counts && i <= counts->size()) (*counts)(i) = value;
    }
    count = n;
}

void Get_CIF_Hall(const Array<std::string, 1>& lines, int& first, int last, std::string& symbol,
                  std::size_t width) {
    Clear_Format_Error();
    symbol.clear();
    const Block block = Parse_Block(lines, first, last);
    if (Broken_Name_Refused(block)) return;
    const Symbol_Value s = Hall_Symbol_Of(block, width);
    symbol = s.text;
    if (s.line > 0) first = s.line;
}

void Get_CIF_HM(const Array<std::string, 1>& lines, int& first, int last, std::string& symbol,
                std::size_t width) {
    Clear_Format_Error();
    symbol.clear();
    const Block block = Parse_Block(lines, first, last);
    if (Broken_Name_Refused(block)) return;
    const Symbol_Value s = HM_Symbol_Of(block, width);
    symbol = s.text;
    if (s.line > 0) first = s.line;
}

void Get_CIF_Wave(const Array<std::string, 1>& lines, int& first, int last, float& wavelength) {
    Clear_Format_Error();
    wavelength = 0.71073f;
    const Block block = Parse_Block(lines, first, last);
    if (Broken_Name_Refused(block)) return;
    const Item* item = block.Find("_diffrn_radiation_wavelength");
    float value = 0.0f, sigma = 0.0f;
    if (!Item_Number(block, item, true, value, sigma)) return;
    if (!formats_detail::Wavelength_In_Range(value, item->value.line, block.Line(item->value.line)))
        return;
    wavelength = value;
    first = item->value.line;
}

void Get_CIF_Symops(const Array<std::string, 1>& lines, int& first, int last, int& count,
                    Array<std::string, 1>& operators, std::size_t width) {
    Clear_Format_Error();
    operators.fill(std::string());
    count = 0;
    const Block block = Parse_Block(lines, first, last);
    if (Broken_Name_Refused(block)) return;
    const Operator_List ops = Operators_Of(block);
    for (const Token& t : ops.texts) {
        if (t.unbalanced) continue;
        if (count >= operators.size()) break;
        Set_Text(operators(++count), t.text, width);
    }
    if (ops.found) first = ops.end_line;
}

void Get_CIF_Title(const Array<std::string, 1>& lines, int& first, int last, std::string& title) {
    Clear_Format_Error();
    title.clear();
    const Block block = Parse_Block(lines, first, last);
    if (Broken_Name_Refused(block)) return;
    const Item* item = block.Find({"_publ_section_title"});
    if (item == nullptr || Is_Null(item->value)) return;
    title = First_Line(item->value.text);
    if (title == "?" || title == "#") title.clear();
    first = item->value.line;
}

void Get_CIF_Z(const Array<std::string, 1>& lines, int& first, int last, int& z) {
    Clear_Format_Error();
    z = 0;
    const Block block = Parse_Block(lines, first, last);
    if (Broken_Name_Refused(block)) return;
    const Item* item = block.Find("_cell_formula_units_Z");
    float value = 0.0f, sigma = 0.0f;
    if (!Item_Number(block, item, true, value, sigma)) return;
    // 2^31: the first magnitude an integer does not hold (as a single-precision value, the
    // integers just below it round to it too).
    if (!(std::fabs(value) < 2147483648.0f)) {
        formats_detail::Refuse_Number(item->value.text, item->value.line,
                                      block.Line(item->value.line), true);
        return;
    }
    // Z is a count: 4.0 is 4, and 1.5 no number of formula units.
    if (value != std::floor(value)) {
        formats_detail::Refuse_Number_Word(item->value.text, Number_Verdict::Not_A_Number,
                                           item->value.line, block.Line(item->value.line), true);
        return;
    }
    z = static_cast<int>(value);
    first = item->value.line;
}

}  // namespace quarnel
