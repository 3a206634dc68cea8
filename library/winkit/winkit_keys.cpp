/*
 * Reads the modifier state Qt last took from its input events.
 */
#include "winkit/winkit_keys.h"

#include <QGuiApplication>

namespace winkit {

Key_Modifiers Current_Key_Modifiers() {
    const Qt::KeyboardModifiers m = QGuiApplication::keyboardModifiers();
    return {m.testFlag(Qt::ControlModifier), m.testFlag(Qt::ShiftModifier)};
}

}  // namespace winkit
