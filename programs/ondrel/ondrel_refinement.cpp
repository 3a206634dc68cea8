// The refinement, constraint and restraint dialogs are the next part of the editor; until they
// come, their buttons say so.

#include "messages/messages.h"
#include "ondrel.h"

namespace ondrel {

void Edit_Refinement() {
    quarnel::Report_Info("Sorry! This option is under construction!");
}

void Edit_Constraints() {
    quarnel::Report_Info("Sorry! This option is under construction!");
}

void Edit_Restraints() {
    quarnel::Report_Info("Sorry! This option is under construction!");
}

}  // namespace ondrel
