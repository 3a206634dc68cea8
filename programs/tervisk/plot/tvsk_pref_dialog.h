#pragma once
// The preferences dialog (base/tvsk_preferences.h holds the record it edits and its file).

namespace tervisk {

// The preferences dialog, opened on the page of the graph mode; it returns when left by Exit.
void Edit_Preferences();
// The page the dialog opens on (0 "Environment" .. 7 "Graph 2D contour").
int Preferences_First_Page(bool quick_view_open);

}  // namespace tervisk
