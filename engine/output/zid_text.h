#pragma once
// The text of an updated control file while it is being built: the record writers append
// their lines here, and the writer's frame puts the whole text on disk at once, so that a
// failure part-way leaves the old file as it was.

#include <string>
#include <string_view>

#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"

namespace engine::zid_out {

class Zid_Text {
  public:
    // One write through the format: its records become lines.
    template <class... Items>
    void put(std::string_view format, const Items&... items) {
        quarnel::runtime::Format_Text_Checked(work_, format, items...);
        text_ += work_;
        text_ += '\n';
    }
    // One line as it stands.
    void line(std::string_view text) {
        text_ += text;
        text_ += '\n';
    }
    // One line without its trailing blanks.
    void trimmed(std::string_view text) { line(quarnel::Trimmed(text)); }

    const std::string& text() const { return text_; }
    void clear() { text_.clear(); }

  private:
    std::string text_;
    std::string work_;
};

}  // namespace engine::zid_out
