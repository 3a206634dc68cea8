#include "ondrel_dialogs.h"

#include <string>

#include "messages/messages.h"

namespace ondrel {

int Run_Opened_Dialog(const winkit::Dialog_Resource& resource, winkit::Dialog_Handlers handlers,
                      std::function<void()> opening) {
    handlers.opened = std::move(opening);
    return winkit::Run_Dialog(resource, std::move(handlers));
}

void Report_Unreadable_Fields(const std::vector<int>& fields) {
    std::string text = "Wrong or empty numerical value in field";
    text += fields.size() > 1 ? "s" : "";
    for (std::size_t i = 0; i < fields.size(); ++i)
        text += (i == 0 ? " " : ", ") + std::to_string(fields[i]);
    text += ": nothing was stored, correct the value";
    quarnel::Report_Error(text);
}

}  // namespace ondrel
