/*
 * Translates between codewords and the value and box cells of a page's grid. A scan of the job's
 * arrays tells whether a parameter number is shared, and the answer becomes a state text that
 * picks the cell colour and ticks the box. Run_Page ties this to a dialog: the page's own
 * callbacks fill the grid and store it at OK, while clicks on a box go through the shared
 * Cell_Scratch and redraw cells without touching the job's codewords.
 */
#include "ondrel_codewords.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/storage/data_model.h"
#include "numerics/fixed_text.h"
#include "ondrel.h"
#include "ondrel_dialogs.h"

namespace ondrel {

namespace {

using namespace engine;

// The parameter number of a codeword as the pages read it: the nearest integer first.
int rounded_number(float c) {
    // The sign is dropped first, so 21.5 and -21.5 both round to 22 in magnitude and give number
    // 2.
    return static_cast<int>(std::lround(std::fabs(c))) / 10;
}

// The parameter number of a stored codeword as the scan of the job reads it.
int stored_number(float c) {
    // The cast cuts the decimals off: 21.5 / 10 is 2.15, which gives 2.
    return static_cast<int>(std::fabs(c) / 10.0f);
}

// Items of the job that carry parameter number n, in the order of the job's refinable items.
int count_carriers(int n) {
    // With no arrays the count is 0, so Count_Codeword_Users answers -1 for a numbered codeword
    // and Get_Codeword_State answers "refin".
    if (!Engine_Arrays_Allocated()) return 0;
    int count = 0;
    auto take = [&](float c) {
        if (stored_number(c) == n) ++count;
    };
    // The counts come from the job and are clamped to the array sizes, so the loops below stay
    // inside the arrays.
    const int phases = std::clamp(Phase_Flags.Nph, 0, NPHT);
    const int patterns = std::clamp(Dimensions.Number_of_Patterns, 0, NPATT);
    int first = 0;
    for (int p = 1; p <= phases; ++p) {
        // Atoms of all phases lie in one run, and `first` is the number of atoms before phase p.
        // With 3 and 2 atoms, phase 1 covers atoms 1 to 3 and phase 2 covers 4 and 5.
        const int last = std::min(first + std::max(Phase_Flags.Nat(p), 0), NATS);
        for (int a = first + 1; a <= last; ++a)
            for (int s = 1; s <= NAT_P; ++s) take(Atom_Arrays.xl_Code(a, s));
        first = last;
        const int vectors = std::clamp(Phase_Flags.Nvk(p), 0, N_EQ);
        for (int g = 1; g <= vectors; ++g)
            for (int c = 1; c <= 3; ++c) take(Phase_Flags.Kvec_Codes(p, c, g));
    }
    for (int k = 1; k <= patterns; ++k) {
        for (int p = 1; p <= phases; ++p)
            for (int s = 1; s <= MPAR; ++s) take(Phase_Pattern_Params.Phase_Param_Codes(p, s, k));
        for (int s = 1; s <= NGL; ++s) take(Global_Params.Global_Param_Codes(s, k));
    }
    return count;
}

// A value too wide for the page's format would show as asterisks, which no OK could read
// back: it is shown in a form wide enough for any real.
void put_real(int grid, int column, int row, float value, std::string_view format) {
    // The kit takes the row before the column, the reverse of this routine's own parameter order.
    winkit::Dlg_Grid_Put_Real(grid, row, column, value, format);
    const std::string text = winkit::Dlg_Grid_Get_Text(grid, row, column);
    if (!text.empty() && text.find_first_not_of("* ") == std::string::npos)
        winkit::Dlg_Grid_Put_Real(grid, row, column, value, "(g15.7)");
}

// The cell shows `value` as put_real put it in `format`: the user left it alone.
bool shows_value(int grid, int row, int column, float value, std::string_view format) {
    const std::string text(quarnel::Trimmed_Both(winkit::Dlg_Grid_Get_Text(grid, row, column)));
    const std::string put = Shown_Real_Text(value, format);
    if (text == put) return true;
    // Only when the page's format gave nothing but asterisks did put_real fall back to the wide
    // form, so only then is that form compared.
    return put.find_first_not_of('*') == std::string::npos &&
           text == Shown_Real_Text(value, "(g15.7)");
}

void colour_cell(int grid, int column, int row, std::string_view state) {
    const int colour = State_Colour(state);
    if (colour >= 0) winkit::Dlg_Grid_Text_Colour(grid, row, column, colour);
}

}  // namespace

float Make_Codeword(int n, float m) {
    // Number 2 with multiplier 0.5 gives 20.5, and with -0.5 it gives -20.5: the sign of the
    // multiplier becomes the sign of the whole codeword.
    const float magnitude = 10.0f * static_cast<float>(n) + std::fabs(m);
    return m < 0.0f ? -magnitude : magnitude;
}

void Split_Codeword(float c, int& n, float& m) {
    n = rounded_number(c);
    // fmod keeps the sign of its first argument, so -20.5 splits into number 2 and multiplier
    // -0.5.
    m = std::fmod(c, 10.0f);
}

int Count_Codeword_Users(float c) {
    const int n = rounded_number(c);
    if (n == 0) return -1;
    // The scan also meets the item that c itself came from, hence the one taken off.
    return count_carriers(n) - 1;
}

std::string Get_Codeword_State(float c) {
    if (std::fabs(c) <= 0.001f) return "fixed";
    // A bare 1 carries no parameter number, so it is answered here without scanning the job.
    if (std::fabs(std::fabs(c) - 1.0f) <= 0.001f) return "refin";
    const int n = rounded_number(c);
    if (n == 0) return "refin";
    // Two carriers are needed for "refco": 21.0 held by one item alone is "refin", and becomes
    // "refco" once another item holds 20.5.
    return count_carriers(n) >= 2 ? "refco" : "refin";
}

int State_Colour(std::string_view state) {
    if (state == "refco") return Colour_Constrained;
    if (state == "refin") return Colour_Refined;
    if (state == "fixed") return Colour_Fixed;
    return -1;
}

void Put_Value_Cell(int grid, int column, int row, float value, std::string_view state,
                    std::string_view format) {
    colour_cell(grid, column, row, state);
    put_real(grid, column, row, value, format);
}

void Put_Code_Cell(int grid, int column, int row, float value, std::string_view state,
                   std::string_view format) {
    Put_Value_Cell(grid, column, row, value, state, format);
    // The box sits one column right of its value, and every state other than "fixed" ticks it.
    winkit::Dlg_Grid_Put_Check(grid, row, column + 1, state != "fixed");
}

void Put_Code_Cell_Plain(int grid, int column, int row, float value, float codeword,
                         std::string_view format) {
    Put_Code_Cell(grid, column, row, value, std::fabs(codeword) < 0.001f ? "fixed" : "refin",
                  format);
}

void Get_Refine_Check(int grid, int column, int row, float& codeword) {
    if (!winkit::Dlg_Grid_Get_Check(grid, row, column)) {
        codeword = 0.0f;
    } else if (std::fabs(codeword) < 0.001f) {
        // Only a zero codeword is replaced here. A ticked item that already has, say, 21.0 keeps
        // its number and multiplier, while clearing the box above drops both.
        codeword = 1.0f;
    }
}

void Read_Code_Cell(int grid, int column, int row, int group_width, std::string_view format) {
    // Clicks outside the box columns are ignored. With group width 2, column 4 is the box of the
    // value in column 3.
    if (group_width < 1 || column < 2 || column % group_width != 0) return;
    Get_Refine_Check(grid, column, row, Cell_Scratch.codeword);
    float value = Cell_Scratch.value;
    winkit::Dlg_Grid_Get_Real(grid, row, column - 1, value);
    // A cell without a number is left as the user typed it, with no redraw.
    if (winkit::Dlg_Last_Error() != 0) return;
    Cell_Scratch.value = value;
    Cell_Scratch.state = Get_Codeword_State(Cell_Scratch.codeword);
    Put_Code_Cell(grid, column - 1, row, Cell_Scratch.value, Cell_Scratch.state, format);
}

void Read_Code_Cell(int grid, int group_width, std::string_view format) {
    const auto cell = winkit::Dlg_Grid_Current_Cell(grid);
    // The current cell comes as row then column, so the two are swapped for the call.
    if (cell) Read_Code_Cell(grid, cell->second, cell->first, group_width, format);
}

std::vector<winkit::Grid_Column> Coded_Columns(const std::vector<std::string>& labels) {
    std::vector<winkit::Grid_Column> columns;
    for (const auto& label : labels) {
        // Label i, counted from 0, takes columns 2i + 1 and 2i + 2, the layout that Read_Code_Cell
        // expects with group width 2.
        columns.push_back({label, winkit::Cell_Kind::Text, {}});
        columns.push_back({"", winkit::Cell_Kind::Check, {}});
    }
    return columns;
}

void Fill_Code_Items(const Code_Items& items) {
    for (const Code_Item& item : items) {
        if (item.code)
            Put_Code_Cell(item.grid, item.column, item.row, *item.value,
                          Get_Codeword_State(*item.code), item.format);
        else
            put_real(item.grid, item.column, item.row, *item.value, item.format);
    }
}

bool Read_Real_Cell(int grid, int row, int column, float& value, std::string_view format) {
    float read = value;
    winkit::Dlg_Grid_Get_Real(grid, row, column, read);
    if (winkit::Dlg_Last_Error() != 0) return false;
    // Reading the text back would lose digits: 1.23456789 shown in (f12.6) is 1.234568, so `value`
    // is replaced only when the cell no longer shows it.
    if (!shows_value(grid, row, column, value, format)) value = read;
    return true;
}

bool Read_Code_Items(const Code_Items& items) {
    for (const Code_Item& item : items) {
        if (!Read_Real_Cell(item.grid, item.row, item.column, *item.value, item.format))
            return false;
        // The box is read after its value has passed, so an item whose cell holds no number keeps
        // its codeword as well.
        if (item.code) Get_Refine_Check(item.grid, item.column + 1, item.row, *item.code);
    }
    return true;
}

std::vector<float> Phase_Pattern_Slots(int phase, int pattern) {
    std::vector<float> slots;
    for (int s = 1; s <= engine::MPAR; ++s) {
        // Values and codewords alternate in a fixed slot order, so two calls can be compared
        // directly to find a change.
        slots.push_back(Phase_Pattern_Params.Phase_Param_Values(phase, s, pattern));
        slots.push_back(Phase_Pattern_Params.Phase_Param_Codes(phase, s, pattern));
    }
    return slots;
}

void Show_Code_Items_As(const Code_Items& items, bool refined, std::string_view format) {
    for (const Code_Item& item : items) {
        if (!item.code) continue;
        float value = 0.0f;
        // The number comes from the cell and not from the job, so what the user has typed but not
        // yet stored survives the redraw.
        winkit::Dlg_Grid_Get_Real(item.grid, item.row, item.column, value);
        if (winkit::Dlg_Last_Error() != 0) continue;
        Put_Code_Cell(item.grid, item.column, item.row, value, refined ? "refin" : "fixed",
                      format.empty() ? std::string_view(item.format) : format);
    }
}

std::string Page_Title(std::string_view text, int phase, int pattern) {
    std::string title(text);
    char field[32];
    if (phase > 0) {
        // The field is joined straight to the text, with no space put between them. The number is
        // padded to four places, so phase 12 reads "Phase   12".
        std::snprintf(field, sizeof field, "Phase %4d", phase);
        title += field;
    }
    if (pattern > 0) {
        std::snprintf(field, sizeof field, "%sPattern %2d", phase > 0 ? " " : "", pattern);
        title += field;
    }
    return title;
}

int Run_Page(const winkit::Dialog_Resource& resource, const Page_Frame& frame) {
    winkit::Dialog_Handlers handlers;
    handlers.opened = frame.opening;
    // The handlers hold `frame` by reference, so it has to outlive the dialog loop. Returning true
    // closes the page and false keeps it open.
    handlers.button = [&frame](int button) {
        switch (button) {
            case 1: {
                // The snapshot has to be taken before `store` runs, or the comparison after it
                // would never see a difference.
                const std::vector<float> before =
                    frame.stored ? frame.stored() : std::vector<float>{};
                if (frame.store && !frame.store()) return false;
                if (!frame.stored || frame.stored() != before) Job_Modified = true;
                return true;
            }
            case 2:
                return true;
            case 9:
                Show_Help_Page(frame.help_page);
                return false;
            case 1342:
            case 1343:
                if (!frame.items) return false;
                if (frame.show_stored) {
                    for (const Code_Item& item : frame.items())
                        if (item.code)
                            Put_Code_Cell(item.grid, item.column, item.row, *item.value,
                                          button == 1342 ? "refin" : "fixed", item.format);
                } else {
                    Show_Code_Items_As(frame.items(), button == 1342);
                }
                return false;
            default:
                if (frame.changed) frame.changed(button);
                return false;
        }
    };
    handlers.changed = [&frame](int control) {
        if (std::find(frame.coded_grids.begin(), frame.coded_grids.end(), control) !=
            frame.coded_grids.end()) {
            std::string format = frame.click_format.empty() ? "(f12.6)" : frame.click_format;
            if (frame.items && frame.click_format.empty())
                for (const Code_Item& item : frame.items())
                    if (item.grid == control) {
                        format = item.format;
                        break;
                    }
            // A click in a coded grid ends here and is not passed on to the page's own `changed`.
            Read_Code_Cell(control, 2, format);
            return;
        }
        if (frame.changed) frame.changed(control);
    };
    if (frame.stored) return Run_Job_Dialog(resource, std::move(handlers));
    // Without `stored` there is nothing to compare, so the wrapper deals with an OK that changed
    // nothing, and the button handler marks the job modified on every OK it stores.
    return Run_Job_Dialog(resource, Unchanged_OK_As_Cancel(std::move(handlers)));
}

}  // namespace ondrel
