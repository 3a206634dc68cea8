#include "ondrel_dialogs.h"

#include <memory>
#include <string>
#include <utility>

#include "messages/messages.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"

namespace ondrel {

int Run_Opened_Dialog(const winkit::Dialog_Resource& resource, winkit::Dialog_Handlers handlers,
                      std::function<void()> opening) {
    handlers.opened = std::move(opening);
    return winkit::Run_Dialog(resource, std::move(handlers));
}

winkit::Dialog_Handlers Unchanged_OK_As_Cancel(winkit::Dialog_Handlers handlers) {
    auto entered = std::make_shared<std::vector<std::string>>();
    handlers.opened = [opened = std::move(handlers.opened), entered] {
        if (opened) opened();
        *entered = winkit::Dlg_Entered_Values();
    };
    handlers.button = [button = std::move(handlers.button), entered](int id) {
        if (id == 1 && winkit::Dlg_Entered_Values() == *entered) return true;
        return button ? button(id) : id == 1 || id == 2;
    };
    return handlers;
}

int Run_Storing_Dialog(const winkit::Dialog_Resource& resource, winkit::Dialog_Handlers handlers,
                       std::function<void()> opening) {
    handlers.opened = std::move(opening);
    return winkit::Run_Dialog(resource, Unchanged_OK_As_Cancel(std::move(handlers)));
}

std::string Shown_Real_Text(float value, std::string_view format) {
    return std::string(quarnel::Trimmed_Both(quarnel::runtime::Format_Text(format, value)));
}

bool Read_Real_Field(int id, float& value, std::string_view format) {
    float read = value;
    winkit::Dlg_Get_Real(id, read);
    if (winkit::Dlg_Last_Error() != 0) return false;
    if (std::string(quarnel::Trimmed_Both(winkit::Dlg_Get_Text(id))) !=
        Shown_Real_Text(value, format))
        value = read;
    return true;
}

void Report_Unreadable_Fields(const std::vector<int>& fields) {
    // A user knows a field by its label, not by the number the program gives it.
    std::string text = "Wrong or empty numerical value in the field";
    text += fields.size() > 1 ? "s" : "";
    for (std::size_t i = 0; i < fields.size(); ++i)
        text += (i == 0 ? " " : ", ") + winkit::Dlg_Field_Name(fields[i]);
    text += ": nothing was stored, correct the value";
    quarnel::Report_Error(text);
}

}  // namespace ondrel
