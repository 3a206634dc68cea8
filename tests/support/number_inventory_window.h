// The inventories of the windowed programs' readers: a reading as a window makes it, with what
// its message boxes said.
#pragma once

#include <functional>

#include "support/number_inventory.h"
#include "winkit/winkit.h"

namespace number_inventory {

// Runs `read` (its status: 0 read, 1 refused) with the boxes answered and their texts kept.
inline Outcome Boxed_Run(const std::function<int()>& read) {
    Outcome o;
    winkit::Set_Message_Box_Responder([&o](const winkit::Message_Box& b) {
        o.said += b.text + "\n";
        return 1;
    });
    o.status = read();
    winkit::Set_Message_Box_Responder(nullptr);
    return o;
}

}  // namespace number_inventory
