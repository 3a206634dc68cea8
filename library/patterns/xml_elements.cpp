/*
 * Finds elements in XML text by scanning for their tags, without building a tree. A search gives
 * offsets into the text and a view of the attributes, so the text must stay alive and unchanged
 * while an element is in use, and Content must be given the same text. Names are compared without
 * their namespace prefix. Text joins the lines of a file and turns such an offset back into a line
 * number.
 */
#include "patterns/xml_elements.h"

#include <algorithm>

namespace quarnel::xml {

namespace {

bool space(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// A name without its namespace prefix.
std::string_view local_name(std::string_view name) {
    const std::size_t colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// The end of the tag name that starts at p.
std::size_t name_end(std::string_view text, std::size_t p) {
    while (p < text.size() && !space(text[p]) && text[p] != '>' && text[p] != '/') ++p;
    return p;
}

}  // namespace

// The result is also empty for an element with nothing inside; Found and Closed tell the cases
// apart.
std::string_view Element::Content(std::string_view text) const {
    if (!Found() || !Closed()) return {};
    return text.substr(tag_end, content_end - tag_end);
}

// Walks the name="value" pairs in order, stepping over each quoted value whole, so that in a="x=1"
// b='2' the inner equals sign starts no pair. A malformed pair ends the search. The value is
// returned as it stands in the text, and an absent attribute looks like an empty one.
std::string_view Element::Attribute(std::string_view name) const {
    std::string_view rest = attributes;
    for (;;) {
        while (!rest.empty() && space(rest.front())) rest.remove_prefix(1);
        const std::size_t eq = rest.find('=');
        if (eq == std::string_view::npos) return {};
        std::string_view key = rest.substr(0, eq);
        while (!key.empty() && space(key.back())) key.remove_suffix(1);
        rest.remove_prefix(eq + 1);
        while (!rest.empty() && space(rest.front())) rest.remove_prefix(1);
        if (rest.empty() || (rest.front() != '"' && rest.front() != '\'')) return {};
        const std::size_t close = rest.find(rest.front(), 1);
        if (close == std::string_view::npos) return {};
        if (local_name(key) == name) return rest.substr(1, close - 1);
        rest.remove_prefix(close + 1);
    }
}

void Text::Add_Line(std::string_view line) {
    line_starts.push_back(text.size());
    text += line;
    text += '\n';
}

// The last line starting at or before the offset holds it: with starts 0 and 3, offset 2 is on the
// first line and offset 3 on the second.
int Text::Line_Of(std::size_t offset) const {
    const auto it = std::upper_bound(line_starts.begin(), line_starts.end(), offset);
    return first_line + static_cast<int>(it - line_starts.begin()) - 1;
}

// The bound `to` limits only where the opening tag starts; the closing tag may lie beyond it.
Element Find_Element(std::string_view text, std::string_view name, std::size_t from,
                     std::size_t to) {
    Element e;
    for (std::size_t at = text.find('<', from); at != std::string_view::npos && at < to;
         at = text.find('<', at + 1)) {
        const std::size_t p = at + 1;
        if (p >= text.size() || text[p] == '/' || text[p] == '!' || text[p] == '?') continue;
        const std::size_t q = name_end(text, p);
        if (local_name(text.substr(p, q - p)) != name) continue;
        const std::size_t close = text.find('>', q);
        if (close == std::string_view::npos) return e;
        e.start = at;
        e.tag_end = close + 1;
        e.attributes = text.substr(q, close - q);
        // A self-closed tag has empty content, and its slash is no part of the attributes.
        if (close > q && text[close - 1] == '/') {
            e.attributes.remove_suffix(1);
            e.content_end = e.tag_end;
            return e;
        }
        // The first closing tag of this name ends the content. Without one, content_end stays
        // unset and the element is found but not closed.
        for (std::size_t c = text.find("</", e.tag_end); c != std::string_view::npos;
             c = text.find("</", c + 2)) {
            const std::size_t r = name_end(text, c + 2);
            if (local_name(text.substr(c + 2, r - c - 2)) == name) {
                e.content_end = c;
                break;
            }
        }
        return e;
    }
    return e;
}

int Count_Elements(std::string_view text, std::string_view name) {
    int k = 0;
    for (std::size_t from = 0;;) {
        const Element e = Find_Element(text, name, from, text.size());
        if (!e.Found()) return k;
        ++k;
        // Going on from the end of the opening tag, not of the element, counts nested elements
        // too.
        from = e.tag_end;
    }
}

// Cuts the next blank-separated word off the front of rest; when only blanks remain, both
// arguments are left as they were.
bool Next_Item(std::string_view& rest, std::string_view& item) {
    std::size_t i = 0;
    while (i < rest.size() && space(rest[i])) ++i;
    if (i == rest.size()) return false;
    std::size_t j = i;
    while (j < rest.size() && !space(rest[j])) ++j;
    item = rest.substr(i, j - i);
    rest.remove_prefix(j);
    return true;
}

}  // namespace quarnel::xml
