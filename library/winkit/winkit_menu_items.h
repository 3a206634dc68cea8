#pragma once
// Items of a menu as the windowed programs write their menus out: a command with its text and
// status-line text, and a popup holding items. A blank command (id 0, no text) is a separator.

#include <string>
#include <utility>
#include <vector>

#include "winkit/winkit.h"

namespace winkit {

inline Menu_Item Menu_Command(int id, std::string text, std::string status = "") {
    Menu_Item m;
    m.id = id;
    m.text = std::move(text);
    m.status = std::move(status);
    return m;
}

inline Menu_Item Menu_Popup(std::string text, std::vector<Menu_Item> items) {
    Menu_Item m;
    m.text = std::move(text);
    m.items = std::move(items);
    return m;
}

}  // namespace winkit
