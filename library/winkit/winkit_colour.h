#pragma once
// The kit's colour chooser. Colours are packed as red + 256 green + 65536 blue. Where a program
// runs unattended (the tests), a responder answers in the user's place.
//
// Names used elsewhere for what this header declares: `WSelectColour`: `winkit::Select_Colour`.

#include <functional>
#include <optional>

namespace winkit {

// The chosen colour, or nothing when the user cancelled.
std::optional<int> Select_Colour(int initial);

using Colour_Responder = std::function<std::optional<int>(int initial)>;
void Set_Colour_Responder(Colour_Responder responder);

}  // namespace winkit
