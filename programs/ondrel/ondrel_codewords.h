#pragma once
// Codewords as the parameter pages read them, the three refinement states with their colours,
// the grid cells that show a refinable item (a value cell with its refine box to the right), and
// the common frame of a parameter page: a list of coded items filled at opening, redrawn by
// "Refine All" and "Fix All", and read back at OK.
//
// Names used elsewhere for what this header declares (name elsewhere: name here):
// - `Cell_Scratch`: `ondrel::Cell_Scratch`

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "winkit/winkit_resource_dialog.h"

namespace ondrel {

// c = sign(m) (10 n + |m|), sign(m) = -1 only for m < 0.
float Make_Codeword(int n, float m);
void Split_Codeword(float c, int& n, float& m);
// How many other items of the job carry the parameter number of c; -1 when that number is 0.
int Count_Codeword_Users(float c);
// "fixed", "refin" or "refco".
std::string Get_Codeword_State(float c);

// The text colours of the value cells (red + 256 green + 65536 blue).
constexpr int Colour_Fixed = 0;
constexpr int Colour_Refined = 16711680;
constexpr int Colour_Constrained = 255;
// The colour a state gives a value cell; -1 (unchanged) for any other text.
int State_Colour(std::string_view state);

struct Cell_Scratch_Record {
    float codeword = 0.0f;
    float value = 0.0f;
    std::string state;
};
inline Cell_Scratch_Record Cell_Scratch;

// Cell routines on the current dialog; columns and rows from 1.
void Put_Code_Cell(int grid, int column, int row, float value, std::string_view state,
                   std::string_view format);
void Put_Code_Cell_Plain(int grid, int column, int row, float value, float codeword,
                         std::string_view format);
void Put_Value_Cell(int grid, int column, int row, float value, std::string_view state,
                    std::string_view format);
void Get_Refine_Check(int grid, int column, int row, float& codeword);
// A click on cell (column, row) of the grid: a refine box (a column that is a multiple of the
// group width) redraws its value cell in the colour of the box's new state.
void Read_Code_Cell(int grid, int column, int row, int group_width, std::string_view format);
// Read_Code_Cell for the grid's current cell, as the kit reports a click inside a grid.
void Read_Code_Cell(int grid, int group_width, std::string_view format);

// One cell of a page: a value, with its codeword when the item is refinable (no box otherwise).
struct Code_Item {
    int grid = 0, row = 1, column = 1;
    float* value = nullptr;
    float* code = nullptr;
    std::string format = "(f12.6)";
};
using Code_Items = std::vector<Code_Item>;

// The columns of a coded grid: each label's value column followed by its refine box.
std::vector<winkit::Grid_Column> Coded_Columns(const std::vector<std::string>& labels);

void Fill_Code_Items(const Code_Items& items);
// Reads every value and box into the job; false at the first cell that holds no number (the
// items before it are stored). A cell that still shows its value as the page put it keeps every
// digit of it.
bool Read_Code_Items(const Code_Items& items);
// The number in a grid cell into `value`, unless the cell still shows `value` in `format` (as
// the page put it), which then keeps every digit; false when the cell holds no number.
bool Read_Real_Cell(int grid, int row, int column, float& value, std::string_view format);
// The values and codewords of every slot of a phase in a pattern, as the job holds them.
std::vector<float> Phase_Pattern_Slots(int phase, int pattern);
// "Refine All" / "Fix All": the value cells shown again as "refin" or "fixed" where they hold a
// number; the codewords follow the boxes at OK.
void Show_Code_Items_As(const Code_Items& items, bool refined, std::string_view format = "");

// A parameter page run from the Refinement dialog with a loop of its own: `opening` fills it;
// at OK `store` reads it back and returns false (after showing its message) to keep the page
// open; Cancel stores nothing, and so does OK with nothing entered unless the page gives
// `stored`. Clicks in the grids of `coded_grids` redraw the boxes' value cells (group width 2,
// the format of the grid's first item); `changed` sees every other change; 1342 "Refine All"
// and 1343 "Fix All" redraw the items `items` returns (the page's coded items as they stand).
// Returns the button that closed the page.
struct Page_Frame {
    std::string help_page;
    std::vector<int> coded_grids;
    std::function<Code_Items()> items;
    std::function<void()> opening;
    std::function<bool()> store;
    std::function<void(int control)> changed;
    // Refine All / Fix All show the values stored in the job, not the cells' text.
    bool show_stored = false;
    // The format of a value cell redrawn after a click on its box; empty: its item's format.
    std::string click_format;
    // What the page stores of the job, for a page that stores at every OK because it shows some
    // of the job in the form OK gives it (a model code the page has no entry for shown as the
    // one it stores): OK marks the job modified only when this changed.
    std::function<std::vector<float>()> stored;
};
int Run_Page(const winkit::Dialog_Resource& resource, const Page_Frame& frame);

// The page's title: the text and " Phase nnnn" / " Pattern nn" where given (0 leaves it out).
std::string Page_Title(std::string_view text, int phase, int pattern);

}  // namespace ondrel
