// The saved text: the file as read, with the changes between two writer's texts put in.

#include "ondrel_file_text.h"

#include <algorithm>
#include <cstddef>
#include <set>
#include <string_view>
#include <unordered_map>

#include "numerics/kept_lines.h"

namespace ondrel {

namespace {

using quarnel::Line_Up;
using quarnel::Text_Lines;

constexpr std::string_view Blanks = " \t\r";

// The words of a record line end at its note: the reader stops at a "!", and the writer follows
// some records with words the reader does not take: "<- Flags for patterns", "<--Space group
// symbol", the calculated value after a linear restraint ("-> Current calculated value"), the
// names of the absorption corrections ("ABS: ABSCOR1  ABSCOR2") and the number of a propagation
// vector ("Propagation Vector  1"). A file's record without them is the partner of the writer's
// line of it.
const std::vector<std::string> Notes = {"!", "<-", " ->", " ABS:", " Propagation Vector"};

Text_Lines split(const std::string& text) {
    return quarnel::Split_Text_Lines(text);
}

bool comment_or_blank(std::string_view line) {
    const std::size_t first = line.find_first_not_of(Blanks);
    return first == std::string_view::npos || line[first] == '!';
}

// What a line is made of: its words (of a record line, those before its note), each number
// standing as "#".
std::string skeleton(std::string_view line, bool to_note = true) {
    std::string s;
    for (const quarnel::Line_Word& w :
         quarnel::Record_Words(line, to_note ? Notes : std::vector<std::string>{})) {
        if (!s.empty()) s += ' ';
        const std::string_view word = line.substr(w.start, w.end - w.start);
        s += quarnel::Number_Word(word) ? std::string_view("#") : word;
    }
    return s;
}

// The file's line with the values that the user changed (the words in which the two writer's
// lines differ) put in, each right-aligned where the file's word stood.
std::string merge_words(const std::string& file, const std::string& before,
                        const std::string& now) {
    return quarnel::Merge_Record_Words(file, before, now, Notes);
}

// Records pairwise of the same form.
bool same_forms(const std::vector<std::string_view>& a, const std::vector<std::string_view>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k)
        if (skeleton(a[k]) != skeleton(b[k])) return false;
    return true;
}

struct Anchor {
    std::size_t file, before, now;
};

// A stretch whose records came, went or changed their form: the writer's lines of the stretch
// stand for the file's records, with the writer's comments that the file does not already
// have, and the file's comments stay. Each keeps its place among the records: a file's comment
// that the writer writes too (the header of a record) stands where the writer has it, so that a
// record that came goes before the header of the record after it, as the reader reads them (a
// limit put after the header of the pattern to plot would be read as that header's record); a
// comment of the user's stands after as many of the writer's records as the file had before it.
void stretch_of_new_records(const Text_Lines& file, const Text_Lines& now, const Anchor& from,
                            const Anchor& to, std::vector<std::string>& out) {
    std::unordered_map<std::string, int> ids;
    std::set<std::string> comments;
    std::vector<std::size_t> file_comments;
    std::vector<int> file_ids, now_ids;
    for (std::size_t i = from.file + 1; i < to.file; ++i) {
        if (!comment_or_blank(file.lines[i])) continue;
        const std::string s = skeleton(file.lines[i], false);
        comments.insert(s);
        file_comments.push_back(i);
        file_ids.push_back(ids.emplace(s, int(ids.size())).first->second);
    }
    for (std::size_t q = from.now + 1; q < to.now; ++q)
        now_ids.push_back(comment_or_blank(now.lines[q])
                              ? ids.emplace(skeleton(now.lines[q], false), int(ids.size()))
                                    .first->second
                              : -1 - int(q));
    const std::vector<int> partner = Line_Up(file_ids, now_ids);
    // The writer's lines from `q` on up to `end`, but for its comments that the file has.
    std::size_t q = from.now + 1;
    const auto put_writers = [&](std::size_t end, bool one_record) {
        for (; q < end; ++q) {
            const std::string& line = now.lines[q];
            const bool comment = comment_or_blank(line);
            if (!comment || !comments.count(skeleton(line, false))) out.push_back(line);
            if (one_record && !comment) {
                ++q;
                return;
            }
        }
    };
    std::size_t c = 0;
    for (std::size_t i = from.file + 1; i < to.file; ++i) {
        if (!comment_or_blank(file.lines[i])) {
            // The writer's record for this one of the file, unless the writer's next one is
            // already past the file's next comment that it has too.
            std::size_t limit = to.now;
            for (std::size_t k = c; k < file_comments.size(); ++k)
                if (partner[k] >= 0) {
                    limit = from.now + 1 + std::size_t(partner[k]);
                    break;
                }
            put_writers(limit, true);
            continue;
        }
        if (partner[c] >= 0) put_writers(from.now + 1 + std::size_t(partner[c]), false);
        out.push_back(file.lines[i]);
        if (partner[c] >= 0) q = std::max(q, from.now + 2 + std::size_t(partner[c]));
        ++c;
    }
    put_writers(to.now, false);
}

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
    const std::vector<int> file_to_before = Line_Up(f.id, b.id);
    std::vector<int> before_to_file(b.id.size(), -1);
    for (std::size_t k = 0; k < file_to_before.size(); ++k)
        if (file_to_before[k] >= 0) before_to_file[std::size_t(file_to_before[k])] = int(k);
    const std::vector<int> before_to_now = Line_Up(b.id, n.id);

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
        const auto was_records = stretch_records(before, from.before + 1, to.before);
        const auto is_records = stretch_records(now, from.now + 1, to.now);
        const auto file_records = stretch_records(file, from.file + 1, to.file);
        if (was_records == is_records) {
            for (std::size_t i = from.file + 1; i < to.file; ++i) out.push_back(file.lines[i]);
        } else if (same_forms(file_records, was_records) &&
                   was_records.size() == is_records.size()) {
            // The file's records of the stretch as the writer had them, as many now, some with
            // another word (a phase's new name): each stays in its place among the file's
            // comments, with its changed words put in.
            std::size_t k = 0;
            for (std::size_t i = from.file + 1; i < to.file; ++i) {
                if (comment_or_blank(file.lines[i])) {
                    out.push_back(file.lines[i]);
                    continue;
                }
                const std::string was(was_records[k]), is(is_records[k]);
                out.push_back(was == is ? file.lines[i] : merge_words(file.lines[i], was, is));
                ++k;
            }
        } else {
            stretch_of_new_records(file, now, from, to, out);
        }
        if (a + 1 == anchors.size()) break;
        const std::string& was = before.lines[to.before];
        const std::string& is = now.lines[to.now];
        out.push_back(was == is ? file.lines[to.file] : merge_words(file.lines[to.file], was, is));
    }

    return quarnel::Join_Text_Lines(out, file);
}

}  // namespace ondrel
