/*
 * Unpacks the initial colour for Qt's colour dialog and packs the choice again, unless a responder
 * answers first.
 */
#include "winkit/winkit_colour.h"

#include <QColor>
#include <QColorDialog>

namespace winkit {

namespace {
Colour_Responder colour_responder;
}

void Set_Colour_Responder(Colour_Responder responder) {
    colour_responder = std::move(responder);
}

std::optional<int> Select_Colour(int initial) {
    if (colour_responder) return colour_responder(initial);
    // One byte each, red lowest: 33023 gives red 255, green 128, blue 0.
    const QColor start(initial & 255, (initial >> 8) & 255, (initial >> 16) & 255);
    const QColor chosen = QColorDialog::getColor(start);
    if (!chosen.isValid()) return std::nullopt;
    return chosen.red() + 256 * chosen.green() + 65536 * chosen.blue();
}

}  // namespace winkit
