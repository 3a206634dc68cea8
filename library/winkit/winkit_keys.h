#pragma once
// The keyboard's modifier keys as they are now, for handlers of mouse messages that act
// differently with Ctrl or Shift held (the drawing pane's messages carry no key state).

namespace winkit {

struct Key_Modifiers {
    bool ctrl = false, shift = false;
};

Key_Modifiers Current_Key_Modifiers();

}  // namespace winkit
