// Elements of an XML text found by name, for the readers of XML pattern files (XRDML): an
// element is found whatever namespace prefix its tags carry, in whatever order its attributes
// stand and over however many lines its tags and text run. No validation: the text between a
// start tag and the first end tag of the same name is the element's content (the elements
// these readers take do not nest in themselves).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quarnel::xml {

struct Element {
    std::size_t start = std::string::npos;        // the '<' of the start tag; npos: not found
    std::size_t tag_end = 0;                      // just after the start tag's '>'
    std::size_t content_end = std::string::npos;  // the '<' of the end tag; npos: none
    std::string_view attributes;                  // the start tag's text after its name

    bool Found() const { return start != std::string::npos; }
    bool Closed() const { return content_end != std::string::npos; }
    // The text between the tags (empty when there is no end tag).
    std::string_view Content(std::string_view text) const;
    // The value of the attribute of that local name (any prefix); empty when absent.
    std::string_view Attribute(std::string_view name) const;
};

// A text read line by line, with the offset at which each line starts, so that a position in
// it can be named by its line.
struct Text {
    std::string text;
    std::vector<std::size_t> line_starts;
    int first_line = 1;  // the number of the first line kept

    void Add_Line(std::string_view line);
    int Line_Of(std::size_t offset) const;
};

// The first element of that local name whose start tag begins in [from, to).
Element Find_Element(std::string_view text, std::string_view name, std::size_t from,
                     std::size_t to);
// How many elements of that local name the text holds.
int Count_Elements(std::string_view text, std::string_view name);
// The next item of an element's content: blanks, tabs and line ends separate.
bool Next_Item(std::string_view& rest, std::string_view& item);

}  // namespace quarnel::xml
