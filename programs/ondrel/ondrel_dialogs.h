#pragma once
// What the editor's dialogs share: their numbers and how they are run.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "winkit/winkit_resource_dialog.h"

namespace ondrel {

constexpr int About_Dialog = 102;
constexpr int General_Dialog = 103;
constexpr int Annealing_Dialog = 146;
constexpr int Output_Dialog = 326;
constexpr int Patterns_Dialog = 107;
constexpr int Phases_Dialog = 101;
constexpr int Refinement_Dialog = 104;
constexpr int Profile_Page = 200;

// Runs the dialog with `opening` putting the job's values into it first; returns the button
// that closed it.
int Run_Opened_Dialog(const winkit::Dialog_Resource& resource, winkit::Dialog_Handlers handlers,
                      std::function<void()> opening);
// The handlers of a dialog whose OK stores what it shows, made to close on an OK with nothing
// entered since `opened` filled it as Cancel does: nothing is stored, so the job stays
// unmodified and no value shown rounded is taken back rounded.
winkit::Dialog_Handlers Unchanged_OK_As_Cancel(winkit::Dialog_Handlers handlers);
// Run_Opened_Dialog for such a dialog.
int Run_Storing_Dialog(const winkit::Dialog_Resource& resource, winkit::Dialog_Handlers handlers,
                       std::function<void()> opening);
// The text of a real in `format` as a dialog shows it, without the blanks around it.
std::string Shown_Real_Text(float value, std::string_view format);
// The number in field `id` into `value`, unless the field still shows `value` in `format` (as
// the dialog put it), which then keeps every digit; false when the field holds no number.
bool Read_Real_Field(int id, float& value, std::string_view format);
// The error box for fields whose text is no number; the dialog stays open.
void Report_Unreadable_Fields(const std::vector<int>& fields);

}  // namespace ondrel
