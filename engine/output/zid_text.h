#pragma once
// The text of an updated control file while it is being built: the record writers append
// their lines here, and the writer's frame puts the whole text on disk at once, so that a
// failure part-way leaves the old file as it was.
//
// Every number goes through Format_Text_Separated: a value too wide for its record's field (a
// diverging B, say) is written in the width it needs, and one that fills its field is set off
// from the number before it by a blank, so that the reader always takes the file back.

#include <string>
#include <string_view>

#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"

namespace engine::zid_out {

// The items through the format, as a record's numbers are written (see above).
template <class... Items>
std::string Field_Text(std::string_view format, const Items&... items) {
    std::string text;
    quarnel::runtime::Format_Text_Separated(text, format, items...);
    return text;
}

class Zid_Text {
  public:
    // One write through the format: its records become lines.
    template <class... Items>
    void put(std::string_view format, const Items&... items) {
        quarnel::runtime::Format_Text_Separated(work_, format, items...);
        text_ += work_;
        text_ += '\n';
    }
    // One line as it stands.
    void line(std::string_view text) {
        text_ += text;
        text_ += '\n';
    }
    // One line without its trailing blanks.
    void line_trimmed(std::string_view text) { line(quarnel::Trimmed(text)); }

    const std::string& text() const { return text_; }
    void clear() { text_.clear(); }

  private:
    std::string text_;
    std::string work_;
};

}  // namespace engine::zid_out
