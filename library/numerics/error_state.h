// The error state that every module of the library keeps, and the scoped save of module state.
//
// A module holds one `Error_State` and gives its two parts the module's own names, so that
// callers test `Math_Error` and read `Math_Error_Text` as before:
//
//     inline Error_State Math_Error_State;
//     inline bool& Math_Error = Math_Error_State.Flag;
//     inline std::string& Math_Error_Text = Math_Error_State.Text;
//
// The failing routine sets it (`Set`, the message whole: a message names a file and a line, and
// a cut at a fixed width would drop the line of a file in a long folder), most routines clear
// it when they start (`Clear`), the caller tests the flag. A routine that calls another only
// for its result and must leave the caller's state as it found it keeps a `Scoped_Restore` of
// that state (an error state, or any module variables) for the length of the call.
#pragma once

#include <string>
#include <string_view>
#include <tuple>

#include "numerics/fixed_text.h"

namespace quarnel {

struct Error_State {
    bool Flag = false;
    std::string Text;

    void Set(std::string_view message) {
        Flag = true;
        Text.assign(Trimmed(message));
    }
    void Clear() {
        Flag = false;
        Text.clear();
    }
};

// Copies of the given variables, put back into them at the end of the scope.
template <class... T>
class Scoped_Restore {
  public:
    explicit Scoped_Restore(T&... variables) : variables_(variables...), saved_(variables...) {}
    ~Scoped_Restore() { variables_ = saved_; }
    Scoped_Restore(const Scoped_Restore&) = delete;
    Scoped_Restore& operator=(const Scoped_Restore&) = delete;

  private:
    std::tuple<T&...> variables_;
    std::tuple<T...> saved_;
};

}  // namespace quarnel
