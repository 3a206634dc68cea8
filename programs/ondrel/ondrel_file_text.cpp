// The saved text: the file as read, with the changes between two writer's texts put in.

#include "ondrel_file_text.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string_view>
#include <unordered_map>

namespace ondrel {

namespace {

// Beyond this many cells the middle of two texts (what their common head and tail leave) is
// not lined up line by line; its stretch then counts as changed as a whole.
constexpr std::size_t Max_Line_Up_Cells = 4'000'000;

constexpr std::string_view Blanks = " \t\r";

struct Text_Lines {
    std::vector<std::string> lines;  // without line ends
    std::string end_of_line = "\n";
    bool ends_with_newline = true;
};

Text_Lines split(const std::string& text) {
    Text_Lines t;
    const std::size_t first = text.find('\n');
    if (first != std::string::npos && first > 0 && text[first - 1] == '\r') t.end_of_line = "\r\n";
    t.ends_with_newline = !text.empty() && text.back() == '\n';
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        t.lines.push_back(std::move(line));
        at = end + 1;
    }
    return t;
}

bool comment_or_blank(std::string_view line) {
    const std::size_t first = line.find_first_not_of(Blanks);
    return first == std::string_view::npos || line[first] == '!';
}

bool number_word(std::string_view w) {
    if (!w.empty() && w[0] == '+') w.remove_prefix(1);
    if (w.empty()) return false;
    double x = 0.0;
    const auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), x);
    return ec == std::errc() && end == w.data() + w.size();
}

// The words of a record line up to its note: the reader stops at a "!" and the writer sets off
// its own notes with "<-" ("<- Flags for patterns", "<--Space group symbol").
struct Word {
    std::size_t start, end;
};

std::vector<Word> words(std::string_view line, bool to_note = true) {
    std::size_t cut = to_note ? std::min(line.find('!'), line.find("<-")) : line.size();
    if (cut == std::string_view::npos) cut = line.size();
    std::vector<Word> found;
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

// What a line is made of: its words (of a record line, those before its note), each number
// standing as "#".
std::string skeleton(std::string_view line, bool to_note = true) {
    std::string s;
    for (const Word& w : words(line, to_note)) {
        if (!s.empty()) s += ' ';
        const std::string_view word = line.substr(w.start, w.end - w.start);
        s += number_word(word) ? std::string_view("#") : word;
    }
    return s;
}

// For each element of a, the index of its partner in b in a longest common subsequence of the
// two, or -1.
std::vector<int> line_up(const std::vector<int>& a, const std::vector<int>& b) {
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
    // length(i, j): the longest common subsequence of the middles from row i and column j on.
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

// The file's line with the values that the user changed (the words in which the two writer's
// lines differ) put in, each right-aligned where the file's word stood.
std::string merge_words(const std::string& file, const std::string& before,
                        const std::string& now) {
    const std::vector<Word> f = words(file), b = words(before), n = words(now);
    if (f.size() != b.size() || b.size() != n.size()) return now;
    std::string out = file;
    for (std::size_t k = f.size(); k-- > 0;) {
        const std::string_view was =
            std::string_view(before).substr(b[k].start, b[k].end - b[k].start);
        const std::string_view value =
            std::string_view(now).substr(n[k].start, n[k].end - n[k].start);
        if (was == value) continue;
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
        std::string word(value);
        if (word.size() < slot) word.insert(0, slot - word.size(), ' ');
        out.replace(start, slot, word);
    }
    return out;
}

struct Anchor {
    std::size_t file, before, now;
};

}  // namespace

std::vector<std::string> Record_Lines(const std::string& text) {
    std::vector<std::string> records;
    Text_Lines t = split(text);
    for (std::size_t i = 0; i < t.lines.size(); ++i)
        if (i == 0 || !comment_or_blank(t.lines[i])) records.push_back(std::move(t.lines[i]));
    return records;
}

std::string Merge_Job_Text(const std::string& read, const std::string& written_at_read,
                           const std::string& written_now) {
    if (written_at_read == written_now) return read;
    const Text_Lines file = split(read), before = split(written_at_read), now = split(written_now);
    if (file.lines.empty() || before.lines.empty() || now.lines.empty()) return written_now;

    std::unordered_map<std::string, int> ids;
    struct Records {
        std::vector<std::size_t> line;
        std::vector<int> id;
    };
    const auto records = [&ids](const Text_Lines& t) {
        Records r;
        for (std::size_t i = 1; i < t.lines.size(); ++i) {
            if (comment_or_blank(t.lines[i])) continue;
            r.line.push_back(i);
            r.id.push_back(ids.emplace(skeleton(t.lines[i]), int(ids.size())).first->second);
        }
        return r;
    };
    const Records f = records(file), b = records(before), n = records(now);
    const std::vector<int> file_to_before = line_up(f.id, b.id);
    std::vector<int> before_to_file(b.id.size(), -1);
    for (std::size_t k = 0; k < file_to_before.size(); ++k)
        if (file_to_before[k] >= 0) before_to_file[std::size_t(file_to_before[k])] = int(k);
    const std::vector<int> before_to_now = line_up(b.id, n.id);

    // Records found in all three texts, in order, between the titles and the ends.
    std::vector<Anchor> anchors{{0, 0, 0}};
    for (std::size_t k = 0; k < b.id.size(); ++k)
        if (before_to_file[k] >= 0 && before_to_now[k] >= 0)
            anchors.push_back({f.line[std::size_t(before_to_file[k])], b.line[k],
                               n.line[std::size_t(before_to_now[k])]});
    anchors.push_back({file.lines.size(), before.lines.size(), now.lines.size()});

    std::vector<std::string> out;
    out.push_back(before.lines[0] == now.lines[0] ? file.lines[0] : now.lines[0]);
    const auto stretch_records = [](const Text_Lines& t, std::size_t from, std::size_t to) {
        std::vector<std::string_view> r;
        for (std::size_t i = from; i < to; ++i)
            if (!comment_or_blank(t.lines[i])) r.push_back(t.lines[i]);
        return r;
    };
    for (std::size_t a = 1; a < anchors.size(); ++a) {
        const Anchor& from = anchors[a - 1];
        const Anchor& to = anchors[a];
        if (stretch_records(before, from.before + 1, to.before) ==
            stretch_records(now, from.now + 1, to.now)) {
            for (std::size_t i = from.file + 1; i < to.file; ++i) out.push_back(file.lines[i]);
        } else {
            // Records came, went or changed their form here: the file's comments stay and the
            // writer's lines of the stretch stand for the file's records, with the writer's
            // comments that the file does not already have.
            std::set<std::string> comments;
            for (std::size_t i = from.file + 1; i < to.file; ++i) {
                if (!comment_or_blank(file.lines[i])) continue;
                out.push_back(file.lines[i]);
                comments.insert(skeleton(file.lines[i], false));
            }
            for (std::size_t q = from.now + 1; q < to.now; ++q) {
                const std::string& line = now.lines[q];
                if (!comments.count(skeleton(line, false))) out.push_back(line);
            }
        }
        if (a + 1 == anchors.size()) break;
        const std::string& was = before.lines[to.before];
        const std::string& is = now.lines[to.now];
        out.push_back(was == is ? file.lines[to.file] : merge_words(file.lines[to.file], was, is));
    }

    std::string text;
    for (std::size_t i = 0; i < out.size(); ++i) {
        text += out[i];
        if (i + 1 < out.size() || file.ends_with_newline) text += file.end_of_line;
    }
    return text;
}

}  // namespace ondrel
