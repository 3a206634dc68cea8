#pragma once
// The admin dialog of the excluded regions (110): the regions of every profile in a tree, and
// deleting one, all of one profile or all of all profiles, and inserting new ones.

namespace tervisk {

// Clears tree 1319 of the current dialog and fills it from the profile list.
void Fill_Excluded_Region_Tree();
// Runs dialog 110 until "Return"; the caller redraws the plot afterwards.
void Admin_Excluded_Regions();

}  // namespace tervisk
