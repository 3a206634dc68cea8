/*
 * Runs the editor's dialogs so that a refused OK leaves the job as it stood. A snapshot of the
 * job's global state is taken when OK is pressed, the dialog's own handler then stores into the
 * live job, and the snapshot is written back if the dialog stays open. The runners work by
 * wrapping the button and opened handlers they are given, so the order of wrapping decides which
 * check comes first. The remaining functions show and read reals without losing digits to
 * rounding, and report fields that hold no number.
 */
#include "ondrel_dialogs.h"

#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/storage/data_model.h"
#include "engine/storage/record_lines.h"
#include "messages/messages.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "ondrel.h"
#include "ondrel_constraints.h"

namespace ondrel {

// Constructing a Held is itself most of the snapshot: the initialisers copy the globals at that
// moment. Engine::Run_Controls is copied by its base parts, each field taking the slice of its own
// type, so a part without a field here is not kept. A new field also needs its line in Restore.
struct Job_Copy::Held {
    std::vector<std::function<void()>> members;
    engine::Engine_Dimensions dimensions = engine::Dimensions;
    engine::Run_Controls_General general = engine::Run_Controls;
    engine::Run_Controls_Pattern pattern = engine::Run_Controls;
    engine::Run_Controls_Phase_Table phase_table = engine::Run_Controls;
    engine::Run_Controls_Phase_Pattern phase_pattern = engine::Run_Controls;
    engine::Run_Controls_Parameters parameters = engine::Run_Controls;
    engine::Run_Controls_Work work = engine::Run_Controls;
    engine::Run_Controls_Kept kept = engine::Run_Controls;
    engine::Phase_Flags_General phase_flags = engine::Phase_Flags;
    engine::Atom_Arrays_Counts atom_counts = engine::Atom_Arrays;
    engine::Control_Record_Lines record_lines = engine::Record_Lines;
    quarnel::Array<engine::Symmetry_Mode_Record, 2> mode_table = engine::Mode_Table;
    Refined_Name_Lists_Record refined_names = Refined_Name_Lists;
    std::array<Constraint_Relation_List, 4> relations = Constraint_Relation_Lists;
    std::vector<int> listed = Relation_Listed_Flags;
    bool modified = Job_Modified;
    // The refinement's limits, which the restraints dialog stores among the run's arrays.
    std::vector<std::function<void()>> limits;
};

namespace {

// A copy of a run array's elements as they stand, put back while it keeps its size.
template <class A>
std::function<void()> kept_elements(A& array) {
    // Held by shared_ptr so that copies of the returned function share one set of elements.
    auto copy = std::make_shared<std::vector<std::remove_cvref_t<decltype(*array.begin())>>>(
        array.begin(), array.end());
    // The array is captured by reference and must outlive the function. If its size has changed by
    // the time this runs, it is left as it is.
    return [&array, copy] {
        if (std::size_t(array.size()) == copy->size())
            std::copy(copy->begin(), copy->end(), array.begin());
    };
}

}  // namespace

Job_Copy::Job_Copy() : held_(std::make_unique<Held>()) {
    for (engine::Fixed_Block* block : engine::Fixed_Blocks())
        for (engine::Fixed_Member* member : block->members())
            // A run's work tables are no part of what a dialog edits or a save writes; they
            // hold most of the model's memory.
            if (member->step() != engine::Reset_Step::Run_Work)
                held_->members.push_back(member->kept_copy());
    auto& pa = engine::Parameter_Arrays;
    held_->limits = {kept_elements(pa.ILI), kept_elements(pa.JPOUT), kept_elements(pa.VLIM1),
                     kept_elements(pa.VLIM2), kept_elements(pa.DVX)};
}

// Defined here because unique_ptr can delete a Held only where the type is complete; the header
// merely declares it.
Job_Copy::~Job_Copy() = default;

void Job_Copy::Restore() const {
    const Held& h = *held_;
    // The limits follow the members because each compares its array's size at the moment it runs.
    for (const auto& put_back : h.members) put_back();
    for (const auto& put_back : h.limits) put_back();
    engine::Dimensions = h.dimensions;
    auto& rc = engine::Run_Controls;
    // The cast to a reference assigns just that base part in place; a cast to the plain type would
    // assign to a temporary and change nothing.
    static_cast<engine::Run_Controls_General&>(rc) = h.general;
    static_cast<engine::Run_Controls_Pattern&>(rc) = h.pattern;
    static_cast<engine::Run_Controls_Phase_Table&>(rc) = h.phase_table;
    static_cast<engine::Run_Controls_Phase_Pattern&>(rc) = h.phase_pattern;
    static_cast<engine::Run_Controls_Parameters&>(rc) = h.parameters;
    static_cast<engine::Run_Controls_Work&>(rc) = h.work;
    static_cast<engine::Run_Controls_Kept&>(rc) = h.kept;
    static_cast<engine::Phase_Flags_General&>(engine::Phase_Flags) = h.phase_flags;
    static_cast<engine::Atom_Arrays_Counts&>(engine::Atom_Arrays) = h.atom_counts;
    engine::Record_Lines = h.record_lines;
    engine::Mode_Table = h.mode_table;
    Refined_Name_Lists = h.refined_names;
    Constraint_Relation_Lists = h.relations;
    Relation_Listed_Flags = h.listed;
    Job_Modified = h.modified;
}

winkit::Dialog_Handlers Job_Kept_At_Refusal(winkit::Dialog_Handlers handlers) {
    handlers.button = [button = std::move(handlers.button)](int id) {
        // Buttons other than OK store no snapshot; without a handler, Cancel (2) closes and the
        // others do not.
        if (id != 1) return button ? button(id) : id == 2;
        const Job_Copy before;
        // The count is compared, not tested for zero, since earlier refusals stay in it: 3 before
        // and 4 after means this OK met one, even if the handler returned true.
        const int refused = winkit::Refused_Values();
        bool closes = button ? button(id) : true;
        // A value the kit refused as the handler read it (in a box naming it) stops the OK
        // as a refusal of the handler's own does: the user corrects it, or cancels.
        if (winkit::Refused_Values() != refused) closes = false;
        if (!closes) before.Restore();
        return closes;
    };
    return handlers;
}

int Run_Job_Dialog(const winkit::Dialog_Resource& resource, winkit::Dialog_Handlers handlers) {
    return winkit::Run_Dialog(resource, Job_Kept_At_Refusal(std::move(handlers)));
}

int Run_Opened_Dialog(const winkit::Dialog_Resource& resource, winkit::Dialog_Handlers handlers,
                      std::function<void()> opening) {
    // Replaces any `opened` already in the handlers.
    handlers.opened = std::move(opening);
    return Run_Job_Dialog(resource, std::move(handlers));
}

winkit::Dialog_Handlers Unchanged_OK_As_Cancel(winkit::Dialog_Handlers handlers) {
    // Shared by both handlers below: `opened` fills it and `button` compares with it.
    auto entered = std::make_shared<std::vector<std::string>>();
    handlers.opened = [opened = std::move(handlers.opened), entered] {
        if (opened) opened();
        *entered = winkit::Dlg_Entered_Values();
    };
    handlers.button = [button = std::move(handlers.button), entered](int id) {
        // A value changed and then typed back also counts as unchanged; the wrapped handler is not
        // called.
        if (id == 1 && winkit::Dlg_Entered_Values() == *entered) return true;
        return button ? button(id) : id == 1 || id == 2;
    };
    return handlers;
}

int Run_Storing_Dialog(const winkit::Dialog_Resource& resource, winkit::Dialog_Handlers handlers,
                       std::function<void()> opening) {
    // Must be set before the wrapping, which takes over `opened` to record the values after
    // filling; set afterwards it would replace that recording.
    handlers.opened = std::move(opening);
    return Run_Job_Dialog(resource, Unchanged_OK_As_Cancel(std::move(handlers)));
}

std::string Shown_Real_Text(float value, std::string_view format) {
    return std::string(quarnel::Trimmed_Both(quarnel::runtime::Format_Text(format, value)));
}

bool Read_Real_Field(int id, float& value, std::string_view format) {
    // Read into a local, so that `value` is untouched when the field holds no number. `format`
    // must be the one the field was filled with: 0.123456 shown in "(f8.4)" reads 0.1235, and
    // while that text stands `value` stays 0.123456; typing 0.1236 stores 0.1236.
    float read = value;
    winkit::Dlg_Get_Real(id, read);
    if (winkit::Dlg_Last_Error() != 0) return false;
    if (std::string(quarnel::Trimmed_Both(winkit::Dlg_Get_Text(id))) !=
        Shown_Real_Text(value, format))
        value = read;
    return true;
}

// Expects at least one field. Two fields A and B give "in the fields A, B: nothing was stored", so
// the caller must not keep values it read before the failing ones.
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
