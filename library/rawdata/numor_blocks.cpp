#include "rawdata/numor_blocks.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <string_view>
#include <vector>

#include "numerics/fixed_text.h"
#include "numerics/runtime_units.h"
#include "rawdata/numor_numbers.h"
#include "rawdata/numor_records.h"

namespace quarnel {

namespace {

constexpr int K_R = 1, K_A = 2, K_S = 3, K_F = 4, K_I = 5, K_J = 6, K_V = 7;

std::string_view field(const std::string& line, int start, int width) {
    if (start >= static_cast<int>(line.size())) return {};
    std::string_view f = Trimmed(std::string_view(line).substr(start, width));
    while (!f.empty() && f.front() == ' ') f.remove_prefix(1);
    return f;
}

// The place of line `line` of the lines held, in the file they come from.
std::string place_of(int line) {
    return rawdata_detail::Line_Place(static_cast<long long>(Numor_Lines_Offset) + line,
                                      Numor_Lines_File);
}

// An integer field read whole (a blank field is 0); false with the refusal naming the line.
bool parse_int(std::string_view s, int& value, int line, const std::string& text) {
    value = 0;
    if (s.empty()) return true;
    // The field is already cut free of its blanks: the grammar's integer form reads it as it
    // stands, in one pass.
    if (Integer_Form(s, true, value) == 1) return true;
    // Only a word refused is judged again, for the words of its refusal.
    const std::string refusal = rawdata_detail::Integer_Refusal(s, {}, value, place_of(line), text);
    if (refusal.empty()) return true;
    Instrm_Data_Error_State.Set(refusal);
    return false;
}

// A real field as a fixed-width read with 8 implied decimals: digits without a decimal point
// are scaled by 1e-8, an exponent (E or D, as Fortran writes one) applies in both cases. The
// field is read whole; a blank field is 0.
bool parse_real(std::string_view s, float& value, int line, const std::string& text) {
    value = 0.0f;
    if (s.empty()) return true;
    const bool point = s.find('.') != std::string_view::npos;
    // With its point the field is rounded once to single precision; without it the scale comes
    // first.
    const Number_Grammar grammar{.D_Exponent = true, .Single = point};
    const Number_Reading read = Read_Number(s, grammar);
    double x = read.Value;
    std::string refusal;
    if (read.Verdict != Number_Verdict::Number)
        refusal = rawdata_detail::Real_Refusal(s, grammar, x, place_of(line), text);
    if (refusal.empty() && !point) {
        x *= 1.0e-8;
        if (!std::isfinite(static_cast<float>(x)))
            refusal = Number_Word_Refusal_Text(s, Number_Verdict::Not_Finite, place_of(line), text);
    }
    if (!refusal.empty()) {
        Instrm_Data_Error_State.Set(refusal);
        return false;
    }
    value = static_cast<float>(x);
    return true;
}

// The refusal of a line of fields that the loader kept longer than the format's 80 columns,
// naming the text beyond them and the line's place.
bool beyond_refused(const std::string& line, int number) {
    const std::string_view beyond = Trimmed_Both(
        std::string_view(line).substr(static_cast<std::size_t>(Numor_Line_Length)), " \t");
    Instrm_Data_Error_State.Set("The text " + std::string(beyond) + " in " + place_of(number) +
                                " stands beyond column 80, where no field of the numor is read: " +
                                std::string(Trimmed(line)));
    return false;
}

// A line held longer than 80 columns has text beyond them (blanks and a carriage return are cut
// off when it is loaded). Where the line holds fields, that text would be a value silently lost.
inline bool within_columns(const std::string& line, int number) {
    return line.size() <= static_cast<std::size_t>(Numor_Line_Length) ||
           beyond_refused(line, number);
}

bool starts_with_mark(const Numor_Lines& lines, int line, int kind) {
    return line >= 1 && line <= lines.size() && Numor_Block_Kind(lines(line)) == kind;
}

// Steps 1 and 2 of every block reader: clears the outputs and the error, checks the mark.
bool begin_block(const Numor_Lines& lines, int first, int kind) {
    Instrm_Data_Error = false;
    N_Block_Text_Lines = 0;
    Block_Text_Lines.release();
    if (!starts_with_mark(lines, first, kind)) {
        Instrm_Data_Error_State.Set(std::string(" A bad Block ") + Block_Kind_Letters[kind - 1] +
                                    "-Type has been found");
        return false;
    }
    return true;
}

// The count line's six fields.
bool read_count_line(const Numor_Lines& lines, int first, std::array<int, 6>& c) {
    c.fill(0);
    if (first + 1 > lines.size()) {
        Instrm_Data_Error_State.Set(" The count line of the block at " + place_of(first) +
                                    " is missing");
        return false;
    }
    const std::string& line = lines(first + 1);
    if (!within_columns(line, first + 1)) return false;
    for (int k = 0; k < 6; ++k) {
        if (!parse_int(field(line, 8 * k, 8), c[k], first + 1, line)) {
            c.fill(0);
            return false;
        }
    }
    return true;
}

// Copies the t text lines; `limit` is the last line they may come from. A count beyond the
// lines held is kept to them: it fails on the first line it lacks.
bool copy_text_lines(const Numor_Lines& lines, int first, int t, int limit,
                     std::string_view message) {
    if (t <= 0) return true;
    const int held = std::min(t, lines.size());
    Block_Text_Lines.resize(held);
    N_Block_Text_Lines = held;
    for (int k = 1; k <= t; ++k) {
        if (first + 1 + k > limit) {
            Instrm_Data_Error_State.Set(message);
            return false;
        }
        Block_Text_Lines(k).assign(lines(first + 1 + k), 0, Numor_Line_Length);
    }
    return true;
}

template <class T, class Parse>
void read_values(const Numor_Lines& lines, int first, int last, int kind, int per_line, int width,
                 Array<T, 1>& values, int& n_values, Parse parse) {
    n_values = 0;
    values.release();
    if (!begin_block(lines, first, kind)) return;
    std::array<int, 6> c{};
    if (!read_count_line(lines, first, c)) return;
    last = std::min(last, lines.size());
    const int n = c[0], t = c[1];
    if (!copy_text_lines(lines, first, t, lines.size(),
                         " Impossible to read a line for this block!"))
        return;
    if (n < 1) return;
    // The count is held against the block's lines before anything is allocated for it.
    const int n_lines = (n + per_line - 1) / per_line;
    const int first_data = first + std::max(t, 0) + 2;
    if (last - first_data + 1 < n_lines) {
        Instrm_Data_Error_State.Set(std::string(" The ") + Block_Kind_Letters[kind - 1] +
                                    " block at " + place_of(first) + " holds fewer than its " +
                                    std::to_string(n) + " values");
        return;
    }
    values.resize(n);
    n_values = n;
    int pos = 0;
    for (int l = 0; l < n_lines; ++l) {
        const std::string& line = lines(first_data + l);
        if (!within_columns(line, first_data + l)) {
            values.release();
            n_values = 0;
            return;
        }
        const int count = l + 1 < n_lines ? per_line : n - per_line * (n_lines - 1);
        for (int j = 0; j < count; ++j) {
            if (!parse(field(line, width * j, width), values(++pos), first_data + l, line)) {
                values.release();
                n_values = 0;
                return;
            }
        }
    }
}

}  // namespace

int Numor_Block_Kind(const std::string& line) {
    if (line.size() < 10) return 0;
    // Ten equal letters can match one mark alone: the first names the kind, the nine after it
    // must repeat it.
    const auto letter = std::find(Block_Kind_Letters.begin(), Block_Kind_Letters.end(), line[0]);
    if (letter == Block_Kind_Letters.end()) return 0;
    for (int c = 1; c < 10; ++c)
        if (line[c] != line[0]) return 0;
    return static_cast<int>(letter - Block_Kind_Letters.begin()) + 1;
}

int Block_Position(int kind, int occurrence, int end) {
    if (!Block_Positions.allocated() || kind < 1 || kind > N_Block_Kinds || occurrence < 1 ||
        occurrence > Block_Positions.extent(2) || end < 1 || end > 2)
        return 0;
    return Block_Positions(kind, occurrence, end);
}

void Count_Numor_Blocks(const Numor_Lines& lines, int n_lines) {
    Block_Counts.fill(0);
    n_lines = std::min(n_lines, lines.size());
    for (int i = 1; i <= n_lines; ++i) {
        const int k = Numor_Block_Kind(lines(i));
        if (k > 0) ++Block_Counts[k - 1];
    }
}

void Locate_Numor_Blocks(const Numor_Lines& lines, int n_lines) {
    Block_Positions.release();
    const int most = *std::max_element(Block_Counts.begin(), Block_Counts.end());
    if (most <= 0) return;
    n_lines = std::min(n_lines, lines.size());
    Block_Positions.resize(N_Block_Kinds, most, 2);
    for (int g = 1; g <= N_Block_Kinds; ++g) {
        if (Block_Counts[g - 1] <= 0) continue;
        int i = 1;
        for (int l = 1; l <= n_lines; ++l) {
            const int kind = Numor_Block_Kind(lines(l));
            if (Block_Positions(g, i, 1) == 0) {
                if (kind == g) Block_Positions(g, i, 1) = l;
            } else if (kind > 0) {
                Block_Positions(g, i, 2) = l - 1;
                if (i == Block_Counts[g - 1]) break;
                ++i;
                if (kind == g) Block_Positions(g, i, 1) = l;
            }
        }
        for (int occ = 1; occ <= most; ++occ) {
            if (Block_Positions(g, occ, 1) != 0 && Block_Positions(g, occ, 2) == 0) {
                Block_Positions(g, occ, 2) = n_lines;
                break;
            }
        }
    }
}

void Read_Numor_Block_R(const Numor_Lines& lines, int first, int last, int& numor, int& third) {
    numor = 0;
    third = 0;
    if (!begin_block(lines, first, K_R)) return;
    std::array<int, 6> c{};
    if (!read_count_line(lines, first, c)) return;
    numor = c[0];
    third = c[2];
    copy_text_lines(lines, first, c[1], std::min(last, lines.size()),
                    "  Impossible to read a line for this block!");
}

void Read_Numor_Block_A(const Numor_Lines& lines, int first, int last, int& n_chars,
                        std::string& text, std::size_t text_length) {
    n_chars = 0;
    text.clear();
    if (!begin_block(lines, first, K_A)) return;
    std::array<int, 6> c{};
    if (!read_count_line(lines, first, c)) return;
    n_chars = c[0];
    const int t = c[1];
    const bool texts_ok = copy_text_lines(lines, first, t, std::min(last, lines.size()),
                                          " Impossible to read a line for this block!");
    if (n_chars < 1) return;
    const int n_data = (n_chars + Numor_Line_Length - 1) / Numor_Line_Length;
    const int first_data = first + std::max(t, 0) + 2;
    for (int k = 0; k < n_data; ++k) {
        const int l = first_data + k;
        if (l > std::min(last, lines.size())) {
            if (texts_ok)
                Instrm_Data_Error_State.Set(" The A block at " + place_of(first) +
                                            " holds fewer than its " + std::to_string(n_chars) +
                                            " characters");
            break;
        }
        std::string joined(Trimmed(text));
        joined += Padded(lines(l), Numor_Line_Length);
        joined += '\n';
        if (joined.size() > text_length) joined.resize(text_length);
        text = std::move(joined);
    }
}

void Read_Numor_Block_S(const Numor_Lines& lines, int first, int last, int& s1, int& s2, int& s3,
                        int& s4, int& s6) {
    s1 = s2 = s3 = s4 = s6 = 0;
    if (!begin_block(lines, first, K_S)) return;
    std::array<int, 6> c{};
    if (!read_count_line(lines, first, c)) return;
    s1 = c[0];
    s2 = c[1];
    s3 = c[2];
    s4 = c[3];
    s6 = c[5];
    copy_text_lines(lines, first, c[4], std::min(last, lines.size()),
                    " Impossible to read a line for this block!");
}

void Read_Numor_Block_F(const Numor_Lines& lines, int first, int last) {
    read_values(lines, first, last, K_F, 5, 16, Block_Real_Values, N_Block_Real_Values, parse_real);
}

void Read_Numor_Block_I(const Numor_Lines& lines, int first, int last) {
    read_values(lines, first, last, K_I, 10, 8, Block_Int_Values, N_Block_Int_Values, parse_int);
}

void Read_Numor_Block_J(const Numor_Lines& lines, int first, int last) {
    read_values(lines, first, last, K_J, 8, 10, Block_Int_Values, N_Block_Int_Values, parse_int);
}

void Read_Numor_Block_V(const Numor_Lines& lines, int first, int last) {
    if (!begin_block(lines, first, K_V)) return;
    last = std::min(last, lines.size() + 1);
    const int t = last - first - 1;
    if (t <= 0) return;
    Block_Text_Lines.resize(t);
    N_Block_Text_Lines = t;
    for (int k = 1; k <= t; ++k) Block_Text_Lines(k).assign(lines(first + k), 0, Numor_Line_Length);
}

void Hold_Numor_Line(std::string_view line, std::string& held) {
    const auto width = static_cast<std::size_t>(Numor_Line_Length);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() > width && !Trimmed_Both(line.substr(width), " \t\r").empty())
        held.assign(Trimmed(line, " \t\r"));
    else
        held.assign(line.substr(0, std::min(line.size(), width)));
    held.resize(std::max(held.size(), width), ' ');
}

bool Load_Numor_Lines(const std::string& file, Numor_Lines& lines) {
    lines.release();
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    // The file is read in large pieces and cut into its lines where it stands.
    std::string all;
    char piece[1 << 16];
    while (in.read(piece, sizeof piece) || in.gcount() > 0)
        all.append(piece, static_cast<std::size_t>(in.gcount()));
    if (all.find('\0') != std::string::npos) return false;
    std::string_view text(all);
    if (text.starts_with(runtime::Utf8_Byte_Order_Mark))
        text.remove_prefix(runtime::Utf8_Byte_Order_Mark.size());
    else if (all.empty())
        return false;
    // A last line without a line feed is a line; a line feed that ends the file opens none. A
    // file of a byte-order mark alone is one blank line.
    std::vector<std::string_view> cut;
    for (std::size_t at = 0; at < text.size() || cut.empty();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        cut.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    if (cut.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return false;
    lines.resize(static_cast<int>(cut.size()));
    for (std::size_t i = 0; i < cut.size(); ++i) {
        Hold_Numor_Line(cut[i], lines(static_cast<int>(i) + 1));
    }
    return true;
}

}  // namespace quarnel
