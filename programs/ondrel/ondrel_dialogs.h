#pragma once
// What the editor's dialogs share: their numbers and how they are run.

#include <functional>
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
// The error box for fields whose text is no number; the dialog stays open.
void Report_Unreadable_Fields(const std::vector<int>& fields);

}  // namespace ondrel
