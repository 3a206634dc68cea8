// What the readers of text pattern files (the library's and the engine's) share about the
// points of a file: positions that must run one way, and numbers written with decimal commas.
#pragma once

#include <string_view>

namespace quarnel::text_points {

// Positions taken one after another: they must run one way, increasing or decreasing.
struct Position_Run {
    int points = 0;
    int direction = 0;  // 1 increasing, -1 decreasing, 0 not yet known
    float last = 0.0f;
    // Takes the next position; false when it equals the one before or turns back.
    bool Take(float x);
};

// A word of digits, one comma and digits, with an optional sign: a number written with a
// decimal comma, which list-directed reading would take for two numbers.
bool Decimal_Comma_Word(std::string_view word);
// A point written with decimal commas ("20,02 39"): its first blank-separated word is such a
// word and a second word follows.
bool Decimal_Comma_Point(std::string_view line);

}  // namespace quarnel::text_points
