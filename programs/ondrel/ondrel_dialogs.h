#pragma once
// What the editor's dialogs share: their numbers and how they are run.

#include <functional>
#include <memory>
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
// The job as it stands (every table of the engine's data model and the editor's own lists),
// put back by Restore: a dialog whose values are refused leaves the job as it was.
class Job_Copy {
  public:
    Job_Copy();
    ~Job_Copy();
    Job_Copy(const Job_Copy&) = delete;
    Job_Copy& operator=(const Job_Copy&) = delete;
    void Restore() const;

  private:
    struct Held;
    std::unique_ptr<Held> held_;
};
// The handlers of a dialog whose OK stores into the job, made so that an OK the dialog refuses
// (its handler keeps it open, or the kit refused a value it read) leaves the job as it stood
// when OK was pressed, the dialog open: a page that reads its fields one after the other and
// stops at one it refuses has stored none of those before.
winkit::Dialog_Handlers Job_Kept_At_Refusal(winkit::Dialog_Handlers handlers);
// winkit::Run_Dialog with the job so kept. (What a dialog stores on the way, before its OK, as
// a change of its page or a file read, stays through a Cancel.)
int Run_Job_Dialog(const winkit::Dialog_Resource& resource, winkit::Dialog_Handlers handlers);
// The text of a real in `format` as a dialog shows it, without the blanks around it.
std::string Shown_Real_Text(float value, std::string_view format);
// The number in field `id` into `value`, unless the field still shows `value` in `format` (as
// the dialog put it), which then keeps every digit; false when the field holds no number.
bool Read_Real_Field(int id, float& value, std::string_view format);
// The error box for fields whose text is no number; the dialog stays open.
void Report_Unreadable_Fields(const std::vector<int>& fields);

}  // namespace ondrel
