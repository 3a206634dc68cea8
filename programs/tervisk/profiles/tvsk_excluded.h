#pragma once
// The excluded-region tables of the profiles: adding and deleting regions, the texts and item
// numbers of the region tree, and the insert dialog 121.

#include <string>
#include <vector>

namespace tervisk {

// Item numbers of the region tree: the node of profile p and the leaf of its region j. The
// node's step leaves room for all 100 regions of a profile.
constexpr int Excluded_Tree_Step = 1000;
inline int Excluded_Node_Id(int p) { return Excluded_Tree_Step * p; }
inline int Excluded_Leaf_Id(int p, int j) { return Excluded_Tree_Step * p + j; }

// The leaf text of region j of profile p ("No excluded regions" for a profile without any).
std::string Excluded_Region_Text(int p, int j);

// Adds [lower, upper] (in either order) as the last region of every ticked profile
// (ticked[p], 1-based) that has room. Returns the status: 0 added, -1 refused with message.
// A full profile gets its message in the error box and the others still get the region.
int Add_Excluded_Region(float a, float b, const std::vector<bool>& ticked, std::string& message);
// Region j of profile p removed, the later ones moved down; j = 0 removes all of p's regions.
void Delete_Excluded_Region(int p, int j);

// Dialog 121 with the range preset (smaller first); status and message as Add_Excluded_Region,
// "Cancelled" on Cancel.
void Insert_Excluded_Region(float a, float b, int& status, std::string& message);

}  // namespace tervisk
