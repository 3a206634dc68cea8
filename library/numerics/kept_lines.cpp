#include "numerics/kept_lines.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <unordered_map>

#include "numerics/runtime_units.h"
#include "numerics/strings_core.h"

namespace quarnel {

namespace {

// Beyond this many cells the middle of two lists (what their common head and tail leave) is not
// lined up element by element.
constexpr std::size_t Max_Line_Up_Cells = 4'000'000;

constexpr std::string_view Blanks = " \t\r";
constexpr std::string_view Byte_Order_Mark = runtime::Utf8_Byte_Order_Mark;

}  // namespace

bool Number_Word(std::string_view w) {
    if (!w.empty() && w[0] == '+') w.remove_prefix(1);
    if (w.empty()) return false;
    double x = 0.0;
    const auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), x);
    return ec == std::errc() && end == w.data() + w.size();
}

Text_Lines Split_Text_Lines(const std::string& text) {
    Text_Lines t;
    const std::size_t first = text.find('\n');
    if (first != std::string::npos && first > 0 && text[first - 1] == '\r') t.end_of_line = "\r\n";
    t.ends_with_newline = text.empty() || text.back() == '\n';
    t.byte_order_mark = text.starts_with(Byte_Order_Mark);
    for (std::size_t at = t.byte_order_mark ? Byte_Order_Mark.size() : 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        t.lines.push_back(std::move(line));
        at = end + 1;
    }
    return t;
}

std::string Join_Text_Lines(const std::vector<std::string>& lines, const Text_Lines& form) {
    std::string text(form.byte_order_mark ? Byte_Order_Mark : std::string_view());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        text += lines[i];
        if (i + 1 < lines.size() || form.ends_with_newline) text += form.end_of_line;
    }
    return text;
}

std::vector<Line_Word> Record_Words(std::string_view line, const std::vector<std::string>& notes) {
    std::size_t cut = line.size();
    for (const std::string& note : notes)
        if (!note.empty()) cut = std::min(cut, line.find(note));
    std::vector<Line_Word> found;
    for (std::size_t at = 0;;) {
        const std::size_t start = line.find_first_not_of(Blanks, at);
        if (start == std::string_view::npos || start >= cut) break;
        std::size_t end = line.find_first_of(Blanks, start);
        end = std::min(end == std::string_view::npos ? line.size() : end, cut);
        found.push_back({start, end});
        at = end;
    }
    return found;
}

std::vector<int> Line_Up(const std::vector<int>& a, const std::vector<int>& b) {
    const std::size_t n = a.size(), m = b.size();
    std::vector<int> partner(n, -1);
    std::size_t head = 0;
    while (head < n && head < m && a[head] == b[head]) partner[head] = int(head), ++head;
    std::size_t tail = 0;
    while (tail < n - head && tail < m - head && a[n - 1 - tail] == b[m - 1 - tail]) {
        partner[n - 1 - tail] = int(m - 1 - tail);
        ++tail;
    }
    const std::size_t rows = n - head - tail, cols = m - head - tail;
    if (rows == 0 || cols == 0 || (rows + 1) * (cols + 1) > Max_Line_Up_Cells) return partner;
    // length(i, j): the longest common subsequence of the middles from row i and column j on;
    // it is at most the smaller side, which the cell limit keeps below 2001.
    std::vector<std::uint16_t> length((rows + 1) * (cols + 1), 0);
    const auto at = [&](std::size_t i, std::size_t j) -> std::uint16_t& {
        return length[i * (cols + 1) + j];
    };
    for (std::size_t i = rows; i-- > 0;)
        for (std::size_t j = cols; j-- > 0;)
            at(i, j) = a[head + i] == b[head + j] ? std::uint16_t(at(i + 1, j + 1) + 1)
                                                  : std::max(at(i + 1, j), at(i, j + 1));
    for (std::size_t i = 0, j = 0; i < rows && j < cols;) {
        if (a[head + i] == b[head + j] && at(i, j) == at(i + 1, j + 1) + 1) {
            partner[head + i] = int(head + j);
            ++i, ++j;
        } else if (at(i + 1, j) >= at(i, j + 1)) {
            ++i;
        } else {
            ++j;
        }
    }
    return partner;
}

std::string Merge_Record_Words(const std::string& file, const std::string& before,
                               const std::string& now, const std::vector<std::string>& notes) {
    const std::vector<Line_Word> f = Record_Words(file, notes), b = Record_Words(before, notes),
                                 n = Record_Words(now, notes);
    auto word = [](const std::string& line, const Line_Word& w) {
        return std::string_view(line).substr(w.start, w.end - w.start);
    };
    // A line of another form than the writer's (words joined, others added) cannot be matched
    // word by word: it takes the writer's line.
    if (f.size() != b.size()) return now;
    if (b.size() != n.size()) {
        // The words the writer's lines lead with alike stay as the file writes them; the new
        // words follow them, and the file's note after them.
        std::size_t lead = 0;
        while (lead < b.size() && lead < n.size() && lead < f.size() &&
               word(before, b[lead]) == word(now, n[lead]))
            ++lead;
        if (f.empty()) return now;
        std::string out;
        if (lead < n.size()) {
            out = file.substr(0, lead < f.size() ? f[lead].start : f.back().end);
            if (lead >= f.size()) out += ' ';
            out += now.substr(n[lead].start, n.back().end - n[lead].start);
        } else {
            out = file.substr(0, lead > 0 ? f[lead - 1].end : 0);
        }
        return out + file.substr(f.back().end);
    }
    std::string out = file;
    for (std::size_t k = f.size(); k-- > 0;) {
        const std::string_view was = word(before, b[k]);
        const std::string_view value = word(now, n[k]);
        if (was == value) continue;
        // A word that is no number (a name, a symbol) takes the place of the file's as it is.
        if (!Number_Word(value)) {
            out.replace(f[k].start, f[k].end - f[k].start, value);
            continue;
        }
        std::size_t start = f[k].start;
        const std::size_t width = f[k].end - start;
        if (value.size() > width) {
            // Blanks before the word give it room; one stays to part it from the word before.
            const std::size_t lead = start - (k == 0 ? 0 : f[k - 1].end);
            const std::size_t keep = k == 0 ? 0 : 1;
            const std::size_t room = lead > keep ? lead - keep : 0;
            start -= std::min(room, value.size() - width);
        }
        const std::size_t slot = f[k].end - start;
        std::string text(value);
        if (text.size() < slot) text.insert(0, slot - text.size(), ' ');
        out.replace(start, slot, text);
    }
    return out;
}

void Keep_Shown_Values(std::string_view field, std::string_view shown,
                       const std::vector<double>& shown_values, std::vector<double>& values) {
    const std::vector<Line_Word> now = Record_Words(field, {}), then = Record_Words(shown, {});
    const std::size_t n = values.size();
    if (now.size() != n || then.size() != n || shown_values.size() != n) return;
    for (std::size_t k = 0; k < n; ++k)
        if (field.substr(now[k].start, now[k].end - now[k].start) ==
            shown.substr(then[k].start, then[k].end - then[k].start))
            values[k] = shown_values[k];
}

std::string Keyword_Key(std::string_view line, std::size_t length) {
    const std::size_t start = line.find_first_not_of(Blanks);
    if (start == std::string_view::npos) return {};
    const std::size_t end = std::min(line.find_first_of(Blanks, start), line.size());
    return Upper_Case(line.substr(start, std::min(end - start, length)));
}

namespace {

// The partners of the records of a among those of b. A keyword file holds its items in any
// order: an item that each list holds once is its own partner wherever it stands; the items of
// which a list holds several (atoms without names, parameter lines) are lined up in their order;
// and those left over of one kind (the key up to its blank: an atom renamed, "ATOM Fe1" then and
// "ATOM Fe2" now) are partners in their order.
std::vector<int> Record_Partners(const std::vector<int>& a_id, const std::vector<int>& b_id,
                                 const std::vector<int>& a_kind, const std::vector<int>& b_kind) {
    std::unordered_map<int, int> in_a, in_b, at_b;
    for (int id : a_id) ++in_a[id];
    for (std::size_t j = 0; j < b_id.size(); ++j) ++in_b[b_id[j]], at_b[b_id[j]] = int(j);
    std::vector<int> partner(a_id.size(), -1);
    std::vector<bool> taken(b_id.size(), false);
    std::vector<std::size_t> a_rest, b_rest;
    for (std::size_t i = 0; i < a_id.size(); ++i)
        if (in_a[a_id[i]] == 1 && in_b[a_id[i]] == 1) {
            partner[i] = at_b[a_id[i]];
            taken[std::size_t(partner[i])] = true;
        } else {
            a_rest.push_back(i);
        }
    for (std::size_t j = 0; j < b_id.size(); ++j)
        if (!taken[j]) b_rest.push_back(j);
    std::vector<int> a_ids, b_ids;
    for (std::size_t i : a_rest) a_ids.push_back(a_id[i]);
    for (std::size_t j : b_rest) b_ids.push_back(b_id[j]);
    const std::vector<int> lined = Line_Up(a_ids, b_ids);
    for (std::size_t k = 0; k < a_rest.size(); ++k)
        if (lined[k] >= 0) {
            partner[a_rest[k]] = int(b_rest[std::size_t(lined[k])]);
            taken[b_rest[std::size_t(lined[k])]] = true;
        }
    for (std::size_t i = 0; i < a_id.size(); ++i) {
        if (partner[i] >= 0) continue;
        for (std::size_t j = 0; j < b_id.size(); ++j)
            if (!taken[j] && b_kind[j] == a_kind[i]) {
                partner[i] = int(j);
                taken[j] = true;
                break;
            }
    }
    return partner;
}

}  // namespace

std::string Named_Keyword_Key(std::string_view line, std::size_t length,
                              std::initializer_list<std::string_view> named) {
    const std::string key = Keyword_Key(line, length);
    if (std::find(named.begin(), named.end(), key) == named.end()) return key;
    const std::vector<Line_Word> words = Record_Words(line, {"!"});
    if (words.size() < 2) return key;
    return key + " " + Upper_Case(line.substr(words[1].start, words[1].end - words[1].start));
}

std::string Merge_Kept_Text(const std::string& read, const std::string& written_at_read,
                            const std::string& written_now, const Kept_Text_Rules& rules) {
    if (written_at_read == written_now) return read;
    const Text_Lines file = Split_Text_Lines(read), before = Split_Text_Lines(written_at_read),
                     now = Split_Text_Lines(written_now);
    if (file.lines.empty()) return written_now;

    const auto comment_or_blank = [&rules](std::string_view line) {
        const std::size_t first = line.find_first_not_of(Blanks);
        return first == std::string_view::npos ||
               rules.comment_starts.find(line[first]) != std::string::npos;
    };
    // The records of a text: the lines that hold an item, with the item's number among the
    // keys of the three texts.
    std::unordered_map<std::string, int> ids;
    std::unordered_map<std::string, int> kinds;
    struct Records {
        std::vector<std::size_t> line;
        std::vector<int> id, kind;
    };
    const auto records = [&](const Text_Lines& t) {
        Records r;
        for (std::size_t i = 0; i < t.lines.size(); ++i) {
            if (comment_or_blank(t.lines[i])) continue;
            if (rules.follows && rules.follows(t.lines[i])) continue;
            const std::string key = rules.key(t.lines[i]);
            if (key.empty()) continue;
            r.line.push_back(i);
            r.id.push_back(ids.emplace(key, int(ids.size())).first->second);
            const std::string kind = key.substr(0, key.find(' '));
            r.kind.push_back(kinds.emplace(kind, int(kinds.size())).first->second);
        }
        return r;
    };
    const Records f = records(file), b = records(before), n = records(now);
    const std::vector<int> file_to_before = Record_Partners(f.id, b.id, f.kind, b.kind);
    const std::vector<int> before_to_now = Record_Partners(b.id, n.id, b.kind, n.kind);
    std::vector<int> before_to_file(b.id.size(), -1), now_to_before(n.id.size(), -1);
    for (std::size_t k = 0; k < file_to_before.size(); ++k)
        if (file_to_before[k] >= 0) before_to_file[std::size_t(file_to_before[k])] = int(k);
    for (std::size_t k = 0; k < before_to_now.size(); ++k)
        if (before_to_now[k] >= 0) now_to_before[std::size_t(before_to_now[k])] = int(k);

    // The file's lines, each record as its item now stands; where each record of the writer's
    // text now begins and ends in them.
    std::vector<std::string> out;
    std::vector<std::optional<std::size_t>> first_line(n.id.size()), past_line(n.id.size());
    constexpr std::size_t None = std::size_t(-1);
    std::size_t record_now = None;  // the item of the last record of the file passed
    std::optional<std::size_t> last_record_end;
    bool dropped = false;
    for (std::size_t i = 0, r = 0; i < file.lines.size(); ++i) {
        const std::string& line = file.lines[i];
        const bool is_record = r < f.line.size() && f.line[r] == i;
        if (!is_record) {
            if (rules.follows && !comment_or_blank(line) && rules.follows(line)) {
                if (dropped) continue;
                out.push_back(line);
                if (record_now != None) past_line[record_now] = out.size();
                last_record_end = out.size();
                continue;
            }
            out.push_back(line);
            continue;
        }
        const int before_record = file_to_before[r++];
        record_now = None;
        dropped = false;
        if (before_record < 0) {
            // An item the writer does not write: the user's own, kept.
            out.push_back(line);
            last_record_end = out.size();
            continue;
        }
        const int now_record = before_to_now[std::size_t(before_record)];
        if (now_record < 0) {
            dropped = true;
            continue;
        }
        const std::string& was = before.lines[b.line[std::size_t(before_record)]];
        const std::string& is = now.lines[n.line[std::size_t(now_record)]];
        first_line[std::size_t(now_record)] = out.size();
        out.push_back(was == is ? line : Merge_Record_Words(line, was, is, rules.notes));
        past_line[std::size_t(now_record)] = out.size();
        last_record_end = out.size();
        record_now = std::size_t(now_record);
    }

    // Items that came, or changed where the file does not hold them: after the record before them
    // in the writer's text that the file holds, else before the first one after them, else at the
    // end of the file's records.
    struct Insertion {
        std::size_t at;
        std::string line;
    };
    std::vector<Insertion> insertions;
    for (std::size_t q = 0; q < n.id.size(); ++q) {
        const int before_record = now_to_before[q];
        const std::string& is = now.lines[n.line[q]];
        if (before_record >= 0) {
            if (before_to_file[std::size_t(before_record)] >= 0) continue;
            if (before.lines[b.line[std::size_t(before_record)]] == is) continue;
        }
        std::optional<std::size_t> at;
        for (std::size_t m = q; m-- > 0 && !at;)
            if (past_line[m]) at = past_line[m];
        for (std::size_t m = q + 1; m < n.id.size() && !at; ++m)
            if (first_line[m]) at = first_line[m];
        insertions.push_back({at.value_or(last_record_end.value_or(out.size())), is});
    }
    std::stable_sort(insertions.begin(), insertions.end(),
                     [](const Insertion& x, const Insertion& y) { return x.at < y.at; });
    for (std::size_t k = insertions.size(); k-- > 0;)
        out.insert(out.begin() + static_cast<std::ptrdiff_t>(insertions[k].at),
                   insertions[k].line);
    return Join_Text_Lines(out, file);
}

}  // namespace quarnel
