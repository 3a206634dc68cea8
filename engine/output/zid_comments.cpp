// The user's comment lines of the control file read ("!" and "#" lines, blank lines), put back
// into the text the writer built.
//
// The writer's own lines (its comment headers, its "!" separators, the Chi2 and R_Bragg lines)
// are told from the user's by lining the file read up with the new text: the two are compared
// line by line with every number masked, so that refined values and field widths do not part a
// line from its new version, and the longest common sequence of lines is taken (the differences
// of Myers). A comment line of the file read that has no partner in the new text is the user's;
// it is put after the new line that stands for the line before it in the file read, so it
// stays where it stood, and a file written once and read again lines up whole, so the comments
// neither move nor double from run to run.

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/control/zid_lines.h"
#include "engine/output/zid_write_steps.h"
#include "numerics/kept_lines.h"

namespace engine::zid_out {

namespace {

// Beyond this many differing lines the line-up is not tried (it keeps half their number squared
// of integers): the user's comments then stand after the title, in their order.
constexpr int Max_Differences = 3000;

using quarnel::Number_Word;

bool Remark_Word(std::string_view w) {
    return w[0] == '!' || w.starts_with("->") || w.starts_with("<-");
}

// What stands for a number in a skeleton: no character a line of text holds, so that a "#"
// comment never takes the skeleton of a line of numbers.
constexpr char Number_Mark = '\x01';

// The line with every word that reads as a number replaced by Number_Mark and single blanks
// between the words. A remark after the values of a data line (from a word that begins with
// "!", "->" or "<-": "!-> Patt#: 1", "-> Current calculated value: ...", which the writer adds to
// some records) is left out, so that the line is the partner of its version without it.
std::string Skeleton(std::string_view line) {
    std::string s;
    std::size_t at = 0;
    while (true) {
        const std::size_t first = line.find_first_not_of(" \t", at);
        if (first == std::string_view::npos) break;
        const std::size_t last = std::min(line.find_first_of(" \t", first), line.size());
        const std::string_view word = line.substr(first, last - first);
        if (!s.empty() && s[0] != '!' && s[0] != '#' && Remark_Word(word)) break;
        if (!s.empty()) s += ' ';
        if (Number_Word(word))
            s += Number_Mark;
        else
            s += word;
        at = last;
    }
    return s;
}

// For each element of a, the index of its partner in b in a longest common subsequence of the
// two, or -1; false when the sequences differ in more than Max_Differences elements.
bool Line_Up(const std::vector<int>& a, const std::vector<int>& b, std::vector<int>& partner) {
    const int n = static_cast<int>(a.size()), m = static_cast<int>(b.size());
    partner.assign(a.size(), -1);
    // The lines the two share at their start and their end are partners as they stand.
    int head = 0;
    while (head < n && head < m && a[head] == b[head]) partner[head] = head, ++head;
    int tail = 0;
    while (tail < n - head && tail < m - head && a[n - 1 - tail] == b[m - 1 - tail]) {
        partner[n - 1 - tail] = m - 1 - tail;
        ++tail;
    }
    const int N = n - head - tail, M = m - head - tail;
    if (N == 0 || M == 0) return true;
    const auto A = [&](int i) { return a[head + i]; };
    const auto B = [&](int j) { return b[head + j]; };
    // Greedy forward search: v[k] is the furthest x reached on diagonal k = x - y. The frontier
    // before step d (diagonals -(d - 1), -(d - 3), ..., d - 1) is kept for the walk back.
    const int limit = std::min(N + M, Max_Differences);
    const int offset = limit + 1;
    std::vector<int> v(2 * offset + 1, 0);
    std::vector<std::vector<int>> trace;
    int found = -1;
    for (int d = 0; d <= limit && found < 0; ++d) {
        std::vector<int>& before = trace.emplace_back(static_cast<std::size_t>(d));
        for (int j = 0; j < d; ++j)
            before[static_cast<std::size_t>(j)] = v[offset - (d - 1) + 2 * j];
        for (int k = -d; k <= d; k += 2) {
            int x = (k == -d || (k != d && v[offset + k - 1] < v[offset + k + 1]))
                        ? v[offset + k + 1]
                        : v[offset + k - 1] + 1;
            int y = x - k;
            while (x < N && y < M && A(x) == B(y)) ++x, ++y;
            v[offset + k] = x;
            if (x >= N && y >= M) {
                found = d;
                break;
            }
        }
    }
    if (found < 0) return false;
    // Walk back from (N, M): each step along a diagonal is a pair of partners; each step d
    // came from the frontier before it by one line taken from a (right) or from b (down).
    int x = N, y = M;
    for (int d = found; d > 0; --d) {
        const std::vector<int>& before = trace[static_cast<std::size_t>(d)];
        const auto at = [&](int k) { return before[static_cast<std::size_t>((k + d - 1) / 2)]; };
        const int k = x - y;
        const int prev_k = (k == -d || (k != d && at(k - 1) < at(k + 1))) ? k + 1 : k - 1;
        const int prev_x = at(prev_k);
        const int snake_x = prev_k == k + 1 ? prev_x : prev_x + 1;
        while (x > snake_x) {
            --x, --y;
            partner[static_cast<std::size_t>(head + x)] = head + y;
        }
        x = prev_x, y = prev_x - prev_k;
    }
    while (x > 0) {
        --x, --y;
        partner[static_cast<std::size_t>(head + x)] = head + y;
    }
    return true;
}

// The first word of a comment line after its "!" or "#" marks: a header's first field name.
std::string_view First_Field(std::string_view line) {
    const std::size_t first = line.find_first_not_of(" \t!#");
    if (first == std::string_view::npos) return {};
    const std::size_t last = std::min(line.find_first_of(" \t", first), line.size());
    return line.substr(first, last - first);
}

}  // namespace

std::string With_User_Comments(const std::string& text, const std::vector<std::string>& read) {
    if (read.size() < 2) return text;
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        lines.emplace_back(text, at, end - at);
        at = end + 1;
    }
    if (lines.empty()) return text;
    // The titles stand for each other; the rest is lined up by skeletons, numbered.
    std::unordered_map<std::string, int> ids;
    const auto id = [&](std::string_view line) {
        return ids.emplace(Skeleton(line), static_cast<int>(ids.size())).first->second;
    };
    std::vector<int> a, b;
    for (std::size_t i = 1; i < read.size(); ++i) a.push_back(id(read[i]));
    for (std::size_t j = 1; j < lines.size(); ++j) b.push_back(id(lines[j]));
    std::vector<int> partner;
    const bool lined_up = Line_Up(a, b, partner);
    // Which lines of the new text have a partner in the file read.
    std::vector<char> partnered(lines.size(), 0);
    if (lined_up)
        for (const int p : partner)
            if (p >= 0) partnered[static_cast<std::size_t>(p) + 1] = 1;
    // Whether comment line i of the file read is the writer's own header of a record as an
    // earlier writer (or the user) wrote it: between the same two lines that the file read and
    // the new text share, the new text has a header of its own that the file read has not, and
    // the two begin with the same field. Its fields may differ (a record that now carries fewer
    // of them): it is replaced by the new header, not kept beside it.
    const auto replaced_header = [&](std::size_t i, std::size_t from) {
        if (!lined_up) return false;
        const std::string_view field = First_Field(read[i]);
        if (field.empty()) return false;
        std::size_t to = lines.size();
        for (std::size_t k = i; k < a.size(); ++k)
            if (partner[k] >= 0) {
                to = static_cast<std::size_t>(partner[k]) + 1;
                break;
            }
        for (std::size_t j = from + 1; j < to; ++j) {
            const std::string_view mine = lines[j];
            if (partnered[j]) continue;
            const std::string_view head =
                mine.substr(std::min(mine.find_first_not_of(" \t"), mine.size()));
            if (zid::Comment_Line(head) && First_Field(mine) == field) return true;
        }
        return false;
    };
    // after[j]: the user's lines that follow new line j.
    std::vector<std::vector<const std::string*>> after(lines.size());
    std::size_t last = 0;
    bool any = false;
    for (std::size_t i = 1; i < read.size(); ++i) {
        const int p = lined_up ? partner[i - 1] : -1;
        if (p >= 0) {
            last = static_cast<std::size_t>(p) + 1;
            continue;
        }
        const std::string_view line = read[i];
        if (!zid::Comment_Line(line.substr(std::min(line.find_first_not_of(" \t"), line.size()))))
            continue;
        // Without a line-up, a comment that matches a line of the writer's is taken for it.
        if (!lined_up && std::find(b.begin(), b.end(), a[i - 1]) != b.end()) continue;
        if (replaced_header(i, last)) continue;
        after[lined_up ? last : 0].push_back(&read[i]);
        any = true;
    }
    if (!any) return text;
    std::string out;
    out.reserve(text.size() + 80 * read.size());
    for (std::size_t j = 0; j < lines.size(); ++j) {
        out += lines[j];
        out += '\n';
        for (const std::string* c : after[j]) {
            out += *c;
            out += '\n';
        }
    }
    return out;
}

}  // namespace engine::zid_out
