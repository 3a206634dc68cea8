// The atom pages of the Refinement dialog: the nuclear atoms of a phase (174), with their
// thermal models, form-factor coefficients and SASH blocks, and the magnetic atoms (178), by
// Fourier components or basis-function coefficients. The grids are the working copy; OK writes
// them into the job's atom tables.
//
// The atoms of all phases share one numbering, so a phase whose count changes takes the atoms
// of the later phases along (engine::Resize_Phase_Atoms); a count that would pass the job's
// NATS atoms is refused before anything is stored.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <map>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "engine/storage/data_model.h"
#include "engine/storage/phase_table.h"
#include "messages/messages.h"
#include "numerics/fixed_text.h"
#include "ondrel.h"
#include "ondrel_codewords.h"
#include "ondrel_dialogs.h"
#include "ondrel_pages.h"
#include "winkit/winkit_resource_dialog.h"

namespace ondrel {

namespace {

using K = winkit::Dialog_Control_Kind;
using engine::Atom_Arrays;
using engine::Phase_Flags;

// Five decimals in every cell written with it, which is fewer than a float holds. The
// symmetry-mode page has its own format for vectors and amplitudes and passes that one to the same
// cell calls instead.
constexpr const char* Atom_Format = "(f10.5)";
// Bounds a single page, both as the maximum of the count fields and as the clamp in count_of. The
// limit of the whole job is another one, NATS, and is tested only when a page is stored.
constexpr int Max_Atom_Rows = 500;
constexpr int Count_Field = 1356, Refine_Positions = 1269, Refine_Biso = 1509, Refine_Baniso = 1510,
              Fix_All = 1343;

// The number is the row within the phase, not the atom's number in the job: row 7 reads "Atom #
// 7" in whichever phase it stands. The width of three keeps titles up to 999 aligned.
std::string atom_row_title(int a) {
    char t[32];
    std::snprintf(t, sizeof t, "Atom #%3d", a);
    return t;
}

std::string atom_page_title(int phase) {
    char t[64];
    std::snprintf(t, sizeof t, "Atoms Information: Phase %2d", phase);
    return t;
}

// A click in a grid whose refine boxes are the even columns first..last: the other columns
// (texts, integers, choices) have no box beside their neighbour.
void click_in(int grid, int first_box, int last_box) {
    // The current cell comes as a (row, column) pair, while Read_Code_Cell takes the column before
    // the row, hence the swapped members. The range is the only test: with boxes 4 to 12, a click
    // on the value in column 5 is passed on as well, while columns 1 to 3 and 13 onwards are
    // ignored.
    const auto cell = winkit::Dlg_Grid_Current_Cell(grid);
    if (cell && cell->second >= first_box && cell->second <= last_box)
        Read_Code_Cell(grid, cell->second, cell->first, 2, Atom_Format);
}

// Appends a control and returns a pointer into the list so the caller can finish it. Use that
// pointer before the next add, because a growing container may move its elements; that is why the
// callers below fill in the columns of one grid completely before they add another control.
// Callers that need more than one grid row set row_span on the result.
winkit::Dialog_Control* add(winkit::Dialog_Resource& d, int id, K kind, std::string text, int row,
                            int column, int span = 1) {
    d.controls.push_back(winkit::Make_Control(id, kind, std::move(text), row, column, 1, span));
    return &d.controls.back();
}

// Shared by the pages that have one list of atoms; the rigid-body page has two counts and builds
// its own fields. Zero is a legal count and stands for a phase without atoms, which the pages show
// by disabling their grids.
void add_count_field(winkit::Dialog_Resource& d) {
    add(d, 1830, K::Label, "Number of Atoms:", 0, 0);
    auto* spin = add(d, Count_Field, K::Integer, "", 0, 1);
    spin->minimum = 0;
    spin->maximum = Max_Atom_Rows;
}

// The columns an atom grid starts with: label and type, for magnetic atoms the numbers of
// their rotation and propagation vector, then X, Y, Z, B and Occ with their refine boxes.
std::vector<winkit::Grid_Column> atom_columns(bool magnetic, std::string type_title = "Ntyp") {
    // The code that reads and writes these grids counts columns by hand, so this order is a
    // contract. With a value and its box per quantity, X, Y, Z, B and Occ stand at 3, 5, 7, 9, 11
    // on a plain page, with boxes 4 to 12. The two extra columns of a magnetic page move them to
    // 5, 7, 9, 11, 13, with boxes 6 to 14. Inserting a column means changing the start column
    // passed to show_atom, read_atom and show_atoms_as.
    std::vector<winkit::Grid_Column> columns = {
        {"Label", winkit::Cell_Kind::Text, {}},
        {std::move(type_title), winkit::Cell_Kind::Text, {}}};
    if (magnetic) {
        columns.push_back({"Mag. Rot.", winkit::Cell_Kind::Text, {}});
        columns.push_back({"Prog. Vec.", winkit::Cell_Kind::Text, {}});
    }
    for (const auto& c : Coded_Columns({"X", "Y", "Z", "B", "Occ"})) columns.push_back(c);
    return columns;
}

// The buttons that show the page's values as refined or fixed; Refine B_aniso only on the
// pages with a thermal grid.
void add_refine_buttons(winkit::Dialog_Resource& d, int row, bool anisotropic) {
    add(d, Refine_Positions, K::Button, "Refine Positions", row, 0);
    add(d, Refine_Biso, K::Button, "Refine B_iso", row, 1);
    // Fix All closes the gap when there is no B_aniso button: it stands in column 3 with that
    // button and in column 2 without it.
    int column = 2;
    if (anisotropic) add(d, Refine_Baniso, K::Button, "Refine B_aniso", row, column++);
    add(d, Fix_All, K::Button, "Fix All", row, column);
}

// The ids 1, 2 and 9 are the ones the button handlers switch on, so they have to change together.
void add_closing_buttons(winkit::Dialog_Resource& d, int row) {
    add(d, 1, K::Button, "OK", row, 0);
    add(d, 2, K::Button, "Cancel", row, 1);
    add(d, 9, K::Button, "Help", row, 2);
}

// What the atom pages do with their dialogs: the count fields are shown yellow and the page
// fills the grids on opening; OK stores the page and closes it unless the store refused,
// Cancel closes it, Help shows `help`; the other buttons and every change go to the page.
template <class Page>
winkit::Dialog_Handlers atom_page_handlers(Page& page, std::string help,
                                           std::vector<int> count_fields = {Count_Field}) {
    // The handlers hold the page by reference but the help name and field list by value. The page
    // must therefore live until the dialog has ended; each Edit function keeps it as a local
    // variable around its Run_Job_Dialog call.
    winkit::Dialog_Handlers handlers;
    handlers.opened = [&page, count_fields] {
        for (int field : count_fields) winkit::Dlg_Set_Colour(field, 65535);
        page.fill();
    };
    handlers.button = [&page, help](int id) {
        switch (id) {
            case 1:
                // A refused store returns before the flag is set, so the job is not marked
                // modified and the dialog stays open with the grids as typed. What a page reports
                // without returning false does not stop the closing.
                if (!page.store()) return false;
                Job_Modified = true;
                return true;
            case 2:
                return true;
            case 9:
                Show_Help_Page(help);
                return false;
            // Ids the page does not know fall through its own switch without effect, so a page
            // only has to handle the buttons it adds.
            default:
                page.button(id);
                return false;
        }
    };
    handlers.changed = [&page](int control) { page.changed(control); };
    return handlers;
}

// The number in an integer field, within the rows a grid of the pages offers.
int count_of(int field) {
    // n starts at 0, which remains the answer if the field gives nothing. The clamp is repeated
    // here although the field has a maximum, because the result is used directly as a row count
    // and as a loop bound: -3 becomes 0 and 900 becomes 500.
    int n = 0;
    winkit::Dlg_Get_Integer(field, n);
    return std::clamp(n, 0, Max_Atom_Rows);
}

int count_field() {
    return count_of(Count_Field);
}

// Shows `n` rows titled by `title`; a grid of no rows is disabled and keeps the rows it had.
void show_rows(int grid, int n, std::string (*title)(int) = atom_row_title) {
    winkit::Dlg_Enable(grid, n != 0);
    if (n == 0) return;
    winkit::Dlg_Grid_Rows(grid, n);
    for (int r = 1; r <= n; ++r) winkit::Dlg_Grid_Row_Title(grid, r, title(r));
}

// Disables the controls; 0 stands for a grid the page does not have.
void disable_all(std::initializer_list<int> controls) {
    for (int id : controls)
        if (id) winkit::Dlg_Enable(id, false);
}

// Reads an integer cell into `target`; false (target untouched) when it holds no number.
bool read_integer(int grid, int row, int column, int& target) {
    // The cell is read into a copy, and the target is assigned only after the error state has been
    // asked for. Callers pass job values directly, so a cell with a stray letter leaves the stored
    // number in place. The error has to be asked for straight after the read it belongs to.
    int v = target;
    winkit::Dlg_Grid_Get_Integer(grid, row, column, v);
    if (winkit::Dlg_Last_Error() != 0) return false;
    target = v;
    return true;
}

// The cells shown from the job, with the text each showed: a value cell whose text the user
// did not change keeps every digit of its stored value at OK (the page's format shows fewer).
class Shown_Cells {
  public:
    // Erasing from a map hands back the next iterator, so the loop advances in only one of the two
    // branches. Called before the thermal grid is filled anew, when its rows may pass to other
    // atoms and the remembered texts no longer describe them.
    void clear_grid(int grid) {
        for (auto it = cells_.begin(); it != cells_.end();)
            it = std::get<0>(it->first) == grid ? cells_.erase(it) : std::next(it);
    }
    // The text must be remembered after the cell is written, since keep reads it back from the
    // grid. The reference has to be the job's own value and not a copy, because its address is
    // what read later compares.
    void coded(int grid, int column, int row, float& value, float code) {
        Put_Code_Cell(grid, column, row, value, Get_Codeword_State(code), Atom_Format);
        keep(grid, column, row, value);
    }
    void plain(int grid, int column, int row, float& value, const char* format) {
        winkit::Dlg_Grid_Put_Real(grid, row, column, value, format);
        keep(grid, column, row, value);
    }
    // Reads a value cell into `target`; false (target untouched) when it holds no number.
    bool read(int grid, int column, int row, float& target) const {
        // Example: a stored 0.1234567 is shown as 0.12346. If the cell still says 0.12346 at OK,
        // the target keeps 0.1234567; if the user typed 0.12350, that number is stored. The
        // address test guards against a row that meanwhile belongs to another atom: the text may
        // be equal, but the target is a different value and must be assigned. An unchanged cell
        // leaves the target alone, so callers must have the right value in it beforehand.
        float v = target;
        winkit::Dlg_Grid_Get_Real(grid, row, column, v);
        if (winkit::Dlg_Last_Error() != 0) return false;
        const auto it = cells_.find({grid, row, column});
        if (it != cells_.end() && it->second.source == &target &&
            it->second.text == winkit::Dlg_Grid_Get_Text(grid, row, column))
            return true;
        target = v;
        return true;
    }
    // A value with its refine box, as a page's OK reads it.
    bool read_coded(int grid, int column, int row, float& value, float& code) const {
        // The box is the column to the right of the value. Its state is read even when the value
        // cell holds no number, so the code of such a slot can change although its value does not.
        const bool ok = read(grid, column, row, value);
        Get_Refine_Check(grid, column + 1, row, code);
        return ok;
    }

    // Values of an atom with their codes in every second column from `column`, the refine
    // box beside each: `count` slots from `slot` on, or the slots listed.
    void coded_slots(int grid, int column, int row, int atom, int slot, int count) {
        // Consecutive slots go to every second column: from column 3 and slot 1, five slots land
        // in columns 3, 5, 7, 9 and 11, each with its box one further. The overload below does the
        // same for slots that are not consecutive.
        for (int k = 0; k < count; ++k)
            coded(grid, column + 2 * k, row, Atom_Arrays.xl(atom, slot + k),
                  Atom_Arrays.xl_Code(atom, slot + k));
    }
    void coded_slots(int grid, int column, int row, int atom, std::span<const int> slots) {
        for (std::size_t k = 0; k < slots.size(); ++k)
            coded(grid, column + 2 * int(k), row, Atom_Arrays.xl(atom, slots[k]),
                  Atom_Arrays.xl_Code(atom, slots[k]));
    }
    // Every cell of the slots is read; false when one holds no number.
    bool read_slots(int grid, int column, int row, int atom, int slot, int count) const {
        // The result is gathered with &=, which does not short-circuit as && would. One bad cell
        // therefore makes the result false without keeping the later cells of the row from being
        // stored.
        bool ok = true;
        for (int k = 0; k < count; ++k)
            ok &= read_coded(grid, column + 2 * k, row, Atom_Arrays.xl(atom, slot + k),
                             Atom_Arrays.xl_Code(atom, slot + k));
        return ok;
    }
    bool read_slots(int grid, int column, int row, int atom, std::span<const int> slots) const {
        bool ok = true;
        for (std::size_t k = 0; k < slots.size(); ++k)
            ok &= read_coded(grid, column + 2 * int(k), row, Atom_Arrays.xl(atom, slots[k]),
                             Atom_Arrays.xl_Code(atom, slots[k]));
        return ok;
    }

    // An atom's label and type in columns 1 and 2, its X, Y, Z, B and Occ from `column` on.
    void show_atom(int grid, int row, int atom, int column) {
        // Slots 1 to 5 of an atom are X, Y, Z, B and Occ in that order. Column differs per page, 3
        // or 5, depending on whether the two vector columns precede X.
        winkit::Dlg_Grid_Put_Text(grid, row, 1, Atom_Arrays.Atom_Label(atom));
        winkit::Dlg_Grid_Put_Text(grid, row, 2, Atom_Arrays.Atom_Type(atom));
        coded_slots(grid, column, row, atom, 1, 5);
    }
    bool read_atom(int grid, int row, int atom, int column) const {
        // Label and type are stored before the numbers are tried, so they take the typed text even
        // when the result is false. Code that looks at the type afterwards, such as store_sash,
        // relies on it being in the job by then.
        quarnel::Set_Text(Atom_Arrays.Atom_Label(atom), winkit::Dlg_Grid_Get_Text(grid, row, 1), 6);
        quarnel::Set_Text(Atom_Arrays.Atom_Type(atom), winkit::Dlg_Grid_Get_Text(grid, row, 2), 4);
        return read_slots(grid, column, row, atom, 1, 5);
    }

  private:
    void keep(int grid, int column, int row, float& value) {
        // The key is ordered grid, row, column although the parameters come as column, row.
        // Showing a cell again replaces its entry, so the last text written through coded or plain
        // is the one that counts.
        cells_[{grid, row, column}] = {&value, winkit::Dlg_Grid_Get_Text(grid, row, column)};
    }
    struct Shown {
        // Only compared with the address of a target, never followed. It serves as the identity of
        // the value, not as access to it.
        float* source = nullptr;
        std::string text;
    };
    std::map<std::tuple<int, int, int>, Shown> cells_;
};

// Rewrites every readable value cell of the list with the state "refin" or "fixed".
void show_cells_as(int grid, int row, const std::vector<int>& columns, const char* state) {
    // The number comes from the grid, not from the job, so a value typed but not yet stored
    // survives the button. Empty cells and cells without a number are passed over, which lets
    // callers hand in column ranges that include unused pairs. The job itself changes only at OK,
    // when the boxes are read.
    for (int c : columns) {
        float v = 0.0f;
        winkit::Dlg_Grid_Get_Real(grid, row, c, v);
        if (winkit::Dlg_Last_Error() == 0) Put_Code_Cell(grid, c, row, v, state, Atom_Format);
    }
}

// Both ends are included: 3 to 13 gives 3, 5, 7, 9, 11 and 13, six values whose boxes stand in
// between.
std::vector<int> odd_columns(int first, int last) {
    std::vector<int> v;
    for (int c = first; c <= last; c += 2) v.push_back(c);
    return v;
}

// What Refine Positions (X, Y and Z refined), Refine B_iso (B refined) and Fix All (X to Occ
// fixed) show in the atom rows 1..n of a grid whose X is column `column`; other buttons show
// nothing there.
void show_atoms_as(int grid, int n, int column, int button) {
    // The columns are offsets from X: B is X + 6 and Occ X + 8, so 9 and 11 on a page whose X is
    // column 3, and 11 and 13 where it is 5. Pages that have further grids treat those themselves
    // after this call.
    for (int r = 1; r <= n; ++r) {
        if (button == Refine_Positions)
            show_cells_as(grid, r, {column, column + 2, column + 4}, "refin");
        else if (button == Refine_Biso)
            show_cells_as(grid, r, {column + 6}, "refin");
        else if (button == Fix_All)
            show_cells_as(grid, r, odd_columns(column, column + 8), "fixed");
    }
}

// What every atom page keeps: its phase, the atoms of the phases before it (row r of an atom
// grid is the job's atom offset + r), and the cells it showed.
struct Phase_Atoms {
    // With 10 atoms in the phases before, row 1 is job atom 11. The offset is taken once, when the
    // page is set up; changing this phase's own count moves only the atoms of later phases, so it
    // still holds while the page is stored.
    int phase = 1, offset = 0;
    Shown_Cells shown;

    void set_phase(int p) {
        phase = p;
        offset = engine::Atoms_Before_Phase(p);
    }
    int atom(int row) const { return offset + row; }
};

// The stored count, or a message and false when the job cannot hold it.
bool take_atom_count(int phase, int n) {
    // An unchanged count needs no check and no moving of atoms. Every store calls this before its
    // first write to the job, which is what makes the promise in the messages, that nothing was
    // stored, come true.
    if (n == Phase_Flags.Nat(phase)) return true;
    // The phase's own atoms are taken out before the new number is added. With 80 atoms in use, 30
    // of them here, a request for 40 is judged as 50 + 40 = 90 and not as 120.
    const int others = engine::Atoms_In_Use() - Phase_Flags.Nat(phase);
    if (others + n > engine::NATS) {
        quarnel::Report_Error("The job holds at most " + std::to_string(engine::NATS) + " atoms: " +
                              std::to_string(n) + " atoms in phase " + std::to_string(phase) +
                              " would make " + std::to_string(others + n) + ". Nothing was stored");
        return false;
    }
    if (!engine::Resize_Phase_Atoms(phase, n)) {
        quarnel::Report_Error("The atom counts of the phases are wrong: nothing was stored");
        return false;
    }
    return true;
}

// ----- nuclear atoms (174)

constexpr int Atom_Grid = 1353, Thermal_Grid = 1354, Sash_Grid = 1355;
// These follow from atom_columns(false): two text columns and five value and box pairs make 12,
// and nuclear_resource then appends the thermal choice and the species in that order.
constexpr int Species_Column = 14, Thermal_Column = 13;
// The values are the positions of the entries in the page's "Therm. Fact." list, counted from 1; 0
// stands for no choice. They are not the stored codes: 1, 2, 3 and 4 correspond to N_t 0, 2, 4 and
// -2. Reordering the list without this enum would store other models than the ones chosen.
enum Thermal_Option { Isotropic = 1, Anisotropic = 2, Form_Factor = 3, Biso_To_Baniso = 4 };
// The six betas take slots 13 to 18 and the fourteen form factors 19 to 32. The ranges do not
// overlap, so storing one model leaves the numbers of the other in the atom.
constexpr int Beta_Slot = 13, Form_Factor_Slot = 19, Form_Factors = 14;

const std::vector<std::string>& thermal_labels() {
    // The headings a thermal grid is built with, before it is known which models the phase uses.
    // The list is shared, so thermal_columns works on a copy.
    static const std::vector<std::string> labels = {
        "B11/F1", "B22/F2", "B33/F3", "B12/F4", "B13/F5", "B23/F6", "F7",
        "F8",     "F9",     "F10",    "F11",    "F12",    "F13",    "F14"};
    return labels;
}

// A thermal grid's columns for the mix of models: betas alone, or form factors whose first
// six columns serve the betas too while some atom is anisotropic. `fresh` is the layout the
// nuclear page opens with.
void thermal_columns(int grid, int form_factors, int anisotropic, bool fresh) {
    // Without form factors there are seven labels and thus 14 columns, the last pair having a
    // blank title. With any form factor there are 14 labels and 28 columns. Other code recognises
    // the narrow layout by its 14 columns, so the number of labels matters beyond the headings.
    std::vector<std::string> labels = thermal_labels();
    char f[8];
    if (form_factors == 0) {
        labels = {"B11", "B22", "B33", "B12", "B13", "B23", " "};
    } else {
        for (int k = 1; k <= Form_Factors; ++k) {
            std::snprintf(f, sizeof f, "F%2d", k);
            // With form factors alone, the first six headings lose their beta half: B11/F1 becomes
            // F1. Once an anisotropic atom is present the double headings stay, because such a row
            // shows betas in the same columns in which its neighbour shows F1 to F6.
            if (anisotropic == 0 && k <= 6)
                labels[std::size_t(k - 1)] = fresh ? "F" + std::to_string(k) + " " : f;
            else if (!fresh && k > 6)
                labels[std::size_t(k - 1)] = f;
        }
    }
    winkit::Dlg_Grid_Columns(grid, Coded_Columns(labels));
}

// The symmetry-mode page also builds this resource, only to copy the columns of the atom and
// thermal grids out of it. A column added here appears on both pages.
winkit::Dialog_Resource nuclear_resource(int phase) {
    winkit::Dialog_Resource d{174, atom_page_title(phase), {}};
    add_count_field(d);
    add(d, 1831, K::Group, "List of Atoms", 1, 0, 6)->row_span = 2;
    auto* atoms = add(d, Atom_Grid, K::Grid, "", 2, 0, 6);
    atoms->columns = atom_columns(false);
    atoms->columns.push_back({"Therm. Fact.",
                              winkit::Cell_Kind::Combo,
                              {"Isotropic", "Anisotropic", "SpecFormFactor", "BIso -> BAniso"}});
    atoms->columns.push_back({"Species", winkit::Cell_Kind::Text, {}});
    add(d, 1832, K::Label, "Anisotropic Thermal Factors / Form Factors", 3, 0, 6);
    add(d, Thermal_Grid, K::Grid, "", 4, 0, 6)->columns = Coded_Columns(thermal_labels());
    add(d, 1833, K::Label, "Special Form Factor", 5, 0, 6);
    auto* sash = add(d, Sash_Grid, K::Grid, "", 6, 0, 6);
    sash->columns = {{"SASH-Type", winkit::Cell_Kind::Combo, {"Spherical", "Cubic"}},
                     {"Matrix", winkit::Cell_Kind::Text, {}},
                     {"j=1", winkit::Cell_Kind::Text, {}},
                     {"j=2", winkit::Cell_Kind::Text, {}},
                     {"j=3", winkit::Cell_Kind::Text, {}},
                     {"N. Coeff.", winkit::Cell_Kind::Text, {}},
                     {"Indices", winkit::Cell_Kind::Text, {}}};
    // Term k stands in column 7 + k, so the twelve terms take columns 8 to 19. Filling, locking
    // and storing the blocks all count on this position.
    for (int k = 1; k <= 12; ++k)
        sash->columns.push_back({"#" + std::to_string(k), winkit::Cell_Kind::Text, {}});
    add_refine_buttons(d, 7, true);
    add_closing_buttons(d, 8);
    return d;
}

// Counted over the atom rows of one page. A SASH row counts twice, once as a form factor and once
// as SASH, since it owns one row in the thermal grid and three in the SASH grid.
struct Layout_Counts {
    int anisotropic = 0, form_factor = 0, sash = 0;
    bool operator==(const Layout_Counts&) const = default;
};

// The nuclear atoms of a phase: also the atom and thermal grids of the symmetry-mode page,
// which has no SASH grid (sg 0).
struct Nuclear_Page : Phase_Atoms {
    int ag = Atom_Grid, tg = Thermal_Grid, sg = Sash_Grid;
    // The atom rows the page had at its last filling or count change. When the count grows, only
    // the rows above this number are blanked, so typed rows are left alone.
    int rows = 0;
    bool species = false;  // the phase computes bond-valence sums: species editable
    // The mix of models seen when the page was filled or when the atom grid last changed. It is
    // what tells a mere click from a change that calls for a new layout.
    Layout_Counts last;

    // The page of a phase's atoms in the grids of page 174; the symmetry-mode page puts its own.
    static Nuclear_Page for_phase(int phase) {
        Nuclear_Page page;
        page.set_phase(phase);
        page.species = (Phase_Flags.Jdi(phase) == 3 || Phase_Flags.Jdi(phase) == 4) &&
                       quarnel::Same_Text(Phase_Flags.Bvs_Keyword(phase), "BVS");
        return page;
    }

    // The SASH record of a global atom: the number of SASH scatterers up to it, as the reader
    // numbers them and the writer writes them.
    static int sash_record(int atom) {
        // Counts from the first atom of the job, not of the phase, and looks at the stored types
        // and thermal codes. With SASH scatterers at atoms 3 and 8, atom 8 gives 2; atom 5 gives 1
        // although it is none itself, so callers must first make sure that the atom is one. 0
        // means that there is none up to this atom.
        int r = 0;
        for (int a = 1; a <= atom; ++a) {
            const int nt = std::abs(Atom_Arrays.N_t(a));
            if (quarnel::Same_Text(Atom_Arrays.Atom_Type(a), "SASH") && (nt == 4 || nt == 5)) ++r;
        }
        return r;
    }

    // Read from the grid and not from N_t, so it follows what the user has chosen but not yet
    // stored. fill_grids puts 0 for a thermal code that the list does not offer.
    int option(int row) const { return winkit::Dlg_Grid_Get_Combo(ag, row, Thermal_Column); }
    // Looks at the type as typed in the grid, which may differ from the job's until the atoms are
    // stored.
    bool sash_row(int row) const {
        return quarnel::Same_Text(winkit::Dlg_Grid_Get_Text(ag, row, 2), "SASH");
    }

    void species_column(int n) const {
        for (int r = 1; r <= n; ++r)
            winkit::Dlg_Grid_State(ag, r, Species_Column,
                                   species ? winkit::Cell_Enabled : winkit::Cell_Read_Only);
    }

    // Columns 9 and 10 are B and its box. Locking also writes 0 and unticks the box, so unlocking
    // later does not bring the former B back: going from Isotropic to Anisotropic and back leaves
    // B at 0 until a new one is entered.
    void lock_biso(int row, bool locked) {
        if (locked) {
            float zero = 0.0f;
            winkit::Dlg_Grid_Put_Real(ag, row, 9, zero, Atom_Format);
            winkit::Dlg_Grid_Put_Check(ag, row, 10, false);
        }
        const auto state = locked ? winkit::Cell_Read_Only : winkit::Cell_Enabled;
        winkit::Dlg_Grid_State(ag, row, 9, state);
        winkit::Dlg_Grid_State(ag, row, 10, state);
    }

    // Fills the thermal rows of the atoms with option 2 or 3 (the stored N_t at opening) from
    // the job.
    void fill_thermal_rows(int n, const Layout_Counts& c, bool fresh) {
        shown.clear_grid(tg);
        // t counts thermal rows, r atom rows. With the options 1, 2, 1, 3 in four atom rows, atoms
        // 2 and 4 own thermal rows 1 and 2. No table records this; store_atoms and thermal_rows
        // find the same rows by counting in the same way, so a change to the test must be made in
        // all three.
        int t = 0;
        for (int r = 1; r <= n; ++r) {
            const int a = atom(r);
            // At opening the stored code decides, afterwards the choice in the grid. Codes other
            // than 2 and 4 have no thermal row and are mapped to 0, which the test below skips.
            const int opt = fresh ? (Atom_Arrays.N_t(a) == 2   ? Anisotropic
                                     : Atom_Arrays.N_t(a) == 4 ? Form_Factor
                                                               : 0)
                                  : option(r);
            if (opt != Anisotropic && opt != Form_Factor) continue;
            ++t;
            winkit::Dlg_Grid_Row_Title(tg, t, atom_row_title(r));
            if (opt == Anisotropic) {
                shown.coded_slots(tg, 1, t, a, Beta_Slot, 6);
                const int from = c.form_factor == 0 ? 13 : 15;
                if (c.form_factor == 0 || !fresh)
                    for (int col = from; col <= winkit::Dlg_Grid_Column_Count(tg); ++col)
                        winkit::Dlg_Grid_State(tg, t, col, winkit::Cell_Read_Only);
            } else {
                shown.coded_slots(tg, 1, t, a, Form_Factor_Slot, Form_Factors);
            }
        }
    }

    void lay_out_thermal(int n, const Layout_Counts& c, bool fresh) {
        // The order counts: the columns are set first, because the filling asks the grid how many
        // columns it has when it locks the unused ones, and the rows must exist before they get
        // titles and values. Without thermal rows the grid is only disabled, and show_thermal_as
        // checks that state before it touches anything.
        const int t = c.anisotropic + c.form_factor;
        winkit::Dlg_Enable(tg, t > 0);
        if (t == 0) return;
        thermal_columns(tg, c.form_factor, c.anisotropic, fresh);
        winkit::Dlg_Grid_Rows(tg, t);
        fill_thermal_rows(n, c, fresh);
    }

    void lock_sash_block(int first) const {
        // A block is three rows, but type and number of coefficients are read from its first row
        // alone. The same cells in the other two rows are locked so that nothing can be entered
        // where it would not be read.
        if (sg == 0) return;
        for (int r = first + 1; r <= first + 2; ++r)
            for (int col : {1, 2, 6}) winkit::Dlg_Grid_State(sg, r, col, winkit::Cell_Read_Only);
    }

    void fill_sash_block(int first, int a, int row) {
        // Rows first to first + 2 show the block of one scatterer. Each row carries one row of the
        // 3 by 3 matrix and one index of all terms: l, m, p for the type ylmp, and l, j for the
        // other, whose third row has a matrix part only. If the record number is outside the job's
        // tables, the block is left unfilled.
        const int rec = sash_record(a);
        if (rec < 1 || rec > engine::Max_SASH_Records) return;
        const bool ylmp = quarnel::Same_Text(Atom_Arrays.SASH_Type(rec), "ylmp");
        // A stored count outside the limits is clamped for the display, since it drives loops over
        // the terms and over grid columns.
        const int n = std::clamp<int>(Atom_Arrays.SASH_Count(rec), 0, engine::Max_SASH_Terms);
        winkit::Dlg_Grid_Row_Title(sg, first, atom_row_title(row));
        const char* index_names[3] = {"l", ylmp ? "m" : "j", "p"};
        for (int i = 1; i <= 3; ++i) {
            const int r = first + i - 1;
            winkit::Dlg_Grid_Put_Combo(sg, r, 1, ylmp ? 1 : 2);
            for (int j = 1; j <= 3; ++j)
                shown.plain(sg, 2 + j, r, Atom_Arrays.SASH_Matrix(i, j, rec), "(f8.4)");
            const bool indices = i < 3 || ylmp;
            if (i == 1) winkit::Dlg_Grid_Put_Integer(sg, r, 6, n);
            if (indices) {
                winkit::Dlg_Grid_Put_Text(sg, r, 7, index_names[i - 1]);
                for (int t = 1; t <= n; ++t)
                    winkit::Dlg_Grid_Put_Integer(sg, r, 7 + t, Atom_Arrays.SASH_Terms(i, t, rec));
            }
            // Locks what lies beyond the terms in use: with three terms, columns 8 to 10 stay open
            // and 11 to 19 are closed. In a row without an index the lock starts at column 7,
            // where the index name would stand.
            for (int col = indices ? 8 + n : 7; col <= 19; ++col)
                winkit::Dlg_Grid_State(sg, r, col, winkit::Cell_Read_Only);
        }
        lock_sash_block(first);
    }

    // The grids from the job; the counts of the models shown.
    Layout_Counts fill_grids() {
        // Both dependent grids start disabled and are enabled again only if some atom needs them.
        // For a phase without atoms the function ends early with all counts at 0.
        if (sg) winkit::Dlg_Enable(sg, false);
        winkit::Dlg_Enable(tg, false);
        const int n = Phase_Flags.Nat(phase);
        winkit::Dlg_Put_Integer(Count_Field, n);
        Layout_Counts c;
        if (n == 0) {
            winkit::Dlg_Enable(ag, false);
            return c;
        }
        winkit::Dlg_Grid_Rows(ag, n);
        for (int r = 1; r <= n; ++r) {
            const int a = atom(r);
            winkit::Dlg_Grid_Row_Title(ag, r, atom_row_title(r));
            shown.show_atom(ag, r, a, 3);
            switch (Atom_Arrays.N_t(a)) {
                case 0:
                    winkit::Dlg_Grid_Put_Combo(ag, r, Thermal_Column, Isotropic);
                    break;
                case 2:
                    winkit::Dlg_Grid_Put_Combo(ag, r, Thermal_Column, Anisotropic);
                    ++c.anisotropic;
                    // Comes after show_atom, which has just put the stored B into the cell;
                    // locking then replaces it by 0, and that is what the cell holds at OK.
                    lock_biso(r, true);
                    break;
                case 4:
                    winkit::Dlg_Grid_Put_Combo(ag, r, Thermal_Column, Form_Factor);
                    ++c.form_factor;
                    // sash_row reads the type from the grid, so it works only because show_atom
                    // has filled this row already.
                    if (sash_row(r)) ++c.sash;
                    break;
                case -2:
                    winkit::Dlg_Grid_Put_Combo(ag, r, Thermal_Column, Biso_To_Baniso);
                    break;
                // Codes without an entry in the list show no choice. store_atoms leaves N_t alone
                // for such a row, so opening the page and pressing OK does not alter them.
                default:
                    winkit::Dlg_Grid_Put_Combo(ag, r, Thermal_Column, 0);
                    break;
            }
            if (species) winkit::Dlg_Grid_Put_Integer(ag, r, Species_Column, Atom_Arrays.Spc(a));
        }
        species_column(n);
        lay_out_thermal(n, c, true);
        if (c.sash > 0 && sg) {
            winkit::Dlg_Enable(sg, true);
            winkit::Dlg_Grid_Rows(sg, 3 * c.sash);
            // Blocks are numbered in the order of the atom rows and begin at rows 1, 4, 7 and so
            // on. The test inside the loop selects the same atoms that were counted in c.sash,
            // which is what the number of rows was set from.
            int block = 0;
            for (int r = 1; r <= n; ++r)
                if (sash_row(r) && Atom_Arrays.N_t(atom(r)) == 4)
                    fill_sash_block(3 * block++ + 1, atom(r), r);
        }
        return c;
    }

    void fill() {
        last = fill_grids();
        rows = Phase_Flags.Nat(phase);
    }

    Layout_Counts count_options(int n) const {
        Layout_Counts c;
        for (int r = 1; r <= n; ++r) {
            if (option(r) == Anisotropic) ++c.anisotropic;
            if (option(r) == Form_Factor) {
                ++c.form_factor;
                if (sash_row(r)) ++c.sash;
            }
        }
        return c;
    }

    void count_changed() {
        const int n = count_field();
        // With the count at 0, the remembered row number is reset as well, so a later increase
        // blanks all rows again instead of bringing back old text.
        if (n == 0) {
            disable_all({ag, tg, sg});
            rows = 0;
            winkit::Dlg_Grid_Rows(ag, 0);
            return;
        }
        if (n > rows) {
            winkit::Dlg_Grid_Rows(ag, n);
            for (int r = rows + 1; r <= n; ++r) {
                for (int col = 1; col <= 12; ++col) {
                    // From column 4 on the even columns are refine boxes. Column 2 is even too but
                    // holds the type, hence the lower bound.
                    if (col >= 4 && col % 2 == 0)
                        winkit::Dlg_Grid_Put_Check(ag, r, col, false);
                    else
                        winkit::Dlg_Grid_Put_Text(ag, r, col, "");
                }
                winkit::Dlg_Grid_Row_Title(ag, r, atom_row_title(r));
            }
        } else {
            winkit::Dlg_Grid_Rows(ag, n);
        }
        rows = n;
        winkit::Dlg_Enable(ag, true);
        species_column(n);
        const Layout_Counts c = count_options(n);
        winkit::Dlg_Enable(tg, false);
        if (c.anisotropic + c.form_factor > 0) {
            winkit::Dlg_Enable(tg, true);
            winkit::Dlg_Grid_Rows(tg, c.anisotropic + c.form_factor);
        }
        if (sg == 0) return;
        winkit::Dlg_Enable(sg, false);
        if (c.sash > 0) {
            winkit::Dlg_Enable(sg, true);
            winkit::Dlg_Grid_Rows(sg, 3 * c.sash);
        }
    }

    // The atom grid was entered or edited: the B cells follow the thermal options, and the
    // other grids are laid out again when the mix of models changed.
    void atom_grid_changed() {
        // Looks at every row, not only the edited one. Rows with a form factor or without a choice
        // keep their B cells as they are; only the isotropic and anisotropic options lock or free
        // them.
        const int n = count_field();
        Layout_Counts c;
        for (int r = 1; r <= n; ++r) {
            const int opt = option(r);
            if (opt == Isotropic || opt == Biso_To_Baniso) {
                lock_biso(r, false);
            } else if (opt == Anisotropic) {
                ++c.anisotropic;
                lock_biso(r, true);
            } else if (opt == Form_Factor) {
                ++c.form_factor;
                if (sash_row(r)) ++c.sash;
            }
        }
        // This runs on every click in the atom grid, while laying out the thermal grid fills its
        // rows from the job. Without the comparison each click would replace values typed there
        // and not yet stored.
        if (c.anisotropic != last.anisotropic || c.form_factor != last.form_factor)
            lay_out_thermal(n, c, false);
        if (sg && c.sash != last.sash) {
            winkit::Dlg_Enable(sg, c.sash > 0);
            if (c.sash > 0) {
                winkit::Dlg_Grid_Rows(sg, 3 * c.sash);
                int block = 0;
                for (int r = 1; r <= n; ++r) {
                    if (option(r) != Form_Factor || !sash_row(r)) continue;
                    const int first = 3 * block++ + 1;
                    winkit::Dlg_Grid_Row_Title(sg, first, atom_row_title(r));
                    lock_sash_block(first);
                }
            }
        }
        last = c;
    }

    // A click may both toggle a refine box and leave the row with another option, so the atom grid
    // gets both treatments. The thermal range 2 to 28 covers the wide layout; in the narrow one,
    // columns above 14 do not occur.
    void changed(int control) {
        if (control == Count_Field) {
            count_changed();
        } else if (control == ag) {
            click_in(ag, 4, 12);
            atom_grid_changed();
        } else if (control == tg) {
            click_in(tg, 2, 28);
        }
    }

    // The thermal rows of the atom rows with option 2 or 3, in order, with the row's option.
    std::vector<std::pair<int, int>> thermal_rows(int n) const {
        std::vector<std::pair<int, int>> v;
        int t = 0;
        for (int r = 1; r <= n; ++r)
            if (option(r) == Anisotropic || option(r) == Form_Factor) v.push_back({++t, option(r)});
        return v;
    }

    void show_thermal_as(int n, const char* state) const {
        // A disabled thermal grid belongs to no atom at present but may still hold old rows, so it
        // is left out.
        if (!winkit::Dlg_Enabled(tg)) return;
        const int columns = winkit::Dlg_Grid_Column_Count(tg);
        for (const auto& [t, opt] : thermal_rows(n))
            show_cells_as(tg, t, odd_columns(1, columns), state);
    }

    void button(int id) const {
        const int n = count_field();
        switch (id) {
            case Refine_Positions:
                show_atoms_as(ag, n, 3, id);
                break;
            case Refine_Biso:
                // Does not use show_atoms_as, which would mark B in every row. Here only the rows
                // whose option uses B are marked; in anisotropic rows it is locked at 0.
                for (int r = 1; r <= n; ++r)
                    if (option(r) == Isotropic || option(r) == Biso_To_Baniso)
                        show_cells_as(ag, r, {9}, "refin");
                break;
            case Refine_Baniso:
                show_thermal_as(n, "refin");
                break;
            case Fix_All:
                show_atoms_as(ag, n, 3, id);
                show_thermal_as(n, "fixed");
                break;
        }
    }

    void store_atoms(int n) {
        // Atom rows and thermal rows are walked in step, t going up only for the two options that
        // own a thermal row. The count must have been taken before, so that atoms 1 to n of the
        // phase exist. At the first row with an unreadable cell a message is shown and the loop
        // ends: earlier rows are stored, later ones stay as they were.
        int t = 0;
        for (int r = 1; r <= n; ++r) {
            const int a = atom(r);
            bool ok = shown.read_atom(ag, r, a, 3);
            if (species) ok &= read_integer(ag, r, Species_Column, Atom_Arrays.Spc(a));
            // A thermal code the page has no option for stays as it was.
            switch (option(r)) {
                case Isotropic:
                    Atom_Arrays.N_t(a) = 0;
                    break;
                case Anisotropic:
                    Atom_Arrays.N_t(a) = 2;
                    ++t;
                    ok &= shown.read_slots(tg, 1, t, a, Beta_Slot, 6);
                    break;
                case Form_Factor:
                    Atom_Arrays.N_t(a) = 4;
                    ++t;
                    ok &= shown.read_slots(tg, 1, t, a, Form_Factor_Slot, Form_Factors);
                    break;
                case Biso_To_Baniso:
                    Atom_Arrays.N_t(a) = -2;
                    break;
                default:
                    break;
            }
            if (!ok) {
                quarnel::Report_Error("Some cells are undefined (II)");
                return;
            }
        }
    }

    void store_sash(int n) {
        int block = 0;
        for (int r = 1; r <= n; ++r) {
            const int a = atom(r);
            // Type and thermal code are taken from the job, so store_atoms has to run first. Atoms
            // that fail the test are passed over before the block number moves on, which keeps
            // blocks and scatterers paired.
            if (!quarnel::Same_Text(Atom_Arrays.Atom_Type(a), "SASH") || Atom_Arrays.N_t(a) != 4)
                continue;
            const int first = 3 * block++ + 1;
            const int rec = sash_record(a);
            if (rec < 1 || rec > engine::Max_SASH_Records) continue;
            // The number of records in use only grows here. The record's number is also written to
            // the atom's Spc, replacing what the species column may have stored a moment before.
            Atom_Arrays.SASH_Records = std::max(Atom_Arrays.SASH_Records, rec);
            Atom_Arrays.Spc(a) = rec;
            // Type and count are read from the first row of the block, the only one where they are
            // open. No choice in the list leaves the stored type as it is.
            const int kind = winkit::Dlg_Grid_Get_Combo(sg, first, 1);
            if (kind == 1) Atom_Arrays.SASH_Type(rec) = "ylmp";
            if (kind == 2) Atom_Arrays.SASH_Type(rec) = "klj";
            const bool ylmp = quarnel::Same_Text(Atom_Arrays.SASH_Type(rec), "ylmp");
            bool ok = true;
            int count = Atom_Arrays.SASH_Count(rec);
            // A count that is no number, negative or above the limit is not stored. It also clears
            // ok, so the loop below does not run and the terms are not read with a bad bound.
            if (!read_integer(sg, first, 6, count) || count < 0 || count > engine::Max_SASH_Terms)
                ok = false;
            else
                Atom_Arrays.SASH_Count(rec) = count;
            for (int i = 1; i <= 3 && ok; ++i) {
                const int row = first + i - 1;
                for (int j = 1; j <= 3; ++j)
                    ok &= shown.read(sg, 2 + j, row, Atom_Arrays.SASH_Matrix(i, j, rec));
                // The third row has an index only for ylmp. Its matrix row has been read by this
                // point, so the skip concerns the terms alone.
                if (i == 3 && !ylmp) continue;
                for (int t = 1; t <= count; ++t)
                    ok &= read_integer(sg, row, 7 + t, Atom_Arrays.SASH_Terms(i, t, rec));
            }
            if (!ok) {
                quarnel::Report_Error("Some cells are undefined (III)");
                return;
            }
        }
    }

    bool store() {
        // Count, then atoms, then SASH blocks: each step uses what the one before has put into the
        // job. Only a refused count returns false; unreadable cells are reported by the steps
        // themselves and the page still closes.
        const int n = count_field();
        if (!take_atom_count(phase, n)) return false;
        store_atoms(n);
        if (sg) store_sash(n);
        return true;
    }
};

}  // namespace

void Edit_Nuclear_Atoms(int phase) {
    Nuclear_Page page = Nuclear_Page::for_phase(phase);
    Run_Job_Dialog(nuclear_resource(phase),
                   Unchanged_OK_As_Cancel(atom_page_handlers(page, "dialog_refphaatm1.htm")));
}

// ----- magnetic atoms (178)

namespace {

constexpr int Magnetic_Atom_Grid = 1357, Moment_Grid = 1358, Other_Grid = 1272, Moment_Text = 1406,
              Other_Text = 1397;

struct Magnetic_Page : Phase_Atoms {
    bool basis = false;  // Isy = -2: basis-function coefficients in the other grid

    // The slots of the other grid's value columns 1, 3, ...
    std::vector<int> other_slots() const {
        // Plain magnetic atoms show three values in columns 1, 3 and 5. With basis functions there
        // are ten: nine coefficients, C1 to C6 from slots 6 to 11 and C7 to C9 from 13 to 15, and
        // then the phase from slot 12 at column 19. Slot 12 stands last because the order follows
        // the column titles, not the slot numbers.
        if (!basis) return {13, 14, 15};
        return {6, 7, 8, 9, 10, 11, 13, 14, 15, 12};
    }

    void fill() {
        const int n = Phase_Flags.Nat(phase);
        winkit::Dlg_Put_Integer(Count_Field, n);
        if (n == 0) {
            disable_all({Magnetic_Atom_Grid, Moment_Grid, Other_Grid});
            return;
        }
        for (int g : {Magnetic_Atom_Grid, Moment_Grid, Other_Grid}) winkit::Dlg_Grid_Rows(g, n);
        if (basis) {
            // The coefficients occupy slots 6 to 12, the same ones the moment grid would show.
            // Disabling that grid means that each slot is edited in one place only, since the
            // store passes over disabled grids.
            winkit::Dlg_Enable(Moment_Grid, false);
            winkit::Dlg_Put_Text(Other_Text, "Basis Functions Coefficients");
            winkit::Dlg_Put_Text(Moment_Text, " ");
        } else {
            // Builds B11, B22 and B33: for k = 1 the digit 2 is repeated twice. The titles go to
            // the value columns 1, 3 and 5.
            for (int k = 0; k < 3; ++k)
                winkit::Dlg_Grid_Column_Title(Other_Grid, 2 * k + 1,
                                              "B" + std::string(2, char('1' + k)));
            // The grid is built with ten pairs for the basis functions. Three are used here, so
            // columns 7 to 20 get blank titles and are locked in every row.
            for (int col = 7; col <= 20; ++col) {
                if (col % 2 == 1) winkit::Dlg_Grid_Column_Title(Other_Grid, col, " ");
                for (int r = 1; r <= n; ++r)
                    winkit::Dlg_Grid_State(Other_Grid, r, col, winkit::Cell_Read_Only);
            }
            if (Phase_Flags.Jbt(phase) == -1) {
                const char* titles[] = {"Re[M]", "Re[Phi]", "Re[Thet]",
                                        "Im[M]", "Im[Phi]", "Im[The]"};
                for (int k = 0; k < 6; ++k)
                    winkit::Dlg_Grid_Column_Title(Moment_Grid, 2 * k + 1, titles[k]);
            }
        }
        for (int r = 1; r <= n; ++r) {
            const int a = atom(r);
            winkit::Dlg_Grid_Row_Title(Magnetic_Atom_Grid, r, atom_row_title(r));
            shown.show_atom(Magnetic_Atom_Grid, r, a, 5);
            winkit::Dlg_Grid_Put_Integer(Magnetic_Atom_Grid, r, 3, Atom_Arrays.Mag(a));
            winkit::Dlg_Grid_Put_Integer(Magnetic_Atom_Grid, r, 4, Atom_Arrays.Vek(a));
            if (basis)
                winkit::Dlg_Grid_Row_Title(Other_Grid, r, atom_row_title(r));
            else {
                winkit::Dlg_Grid_Row_Title(Moment_Grid, r, atom_row_title(r));
                // Seven slots from 6 on: six components and the phase, in columns 1, 3 and so on
                // to 13.
                shown.coded_slots(Moment_Grid, 1, r, a, 6, 7);
            }
            shown.coded_slots(Other_Grid, 1, r, a, other_slots());
        }
    }

    void count_changed() const {
        const int n = count_field();
        if (n == 0) {
            disable_all({Magnetic_Atom_Grid, Moment_Grid, Other_Grid});
            return;
        }
        std::vector<int> grids = {Magnetic_Atom_Grid, Other_Grid};
        if (!basis) grids.push_back(Moment_Grid);
        // A count that was 0 has disabled all grids, so the moment grid must be enabled here
        // again, but not on a basis-function page, where it stays out of use whatever the count.
        winkit::Dlg_Enable(Moment_Grid, !basis);
        for (int g : grids) {
            // Taken before show_rows changes the number, so that only the rows just gained are
            // locked below.
            const int before = winkit::Dlg_Grid_Row_Count(g);
            show_rows(g, n);
            // The columns the layout locked stay locked in the rows it gains.
            if (g == Other_Grid && !basis)
                for (int r = before + 1; r <= n; ++r)
                    for (int col = 7; col <= 20; ++col)
                        winkit::Dlg_Grid_State(Other_Grid, r, col, winkit::Cell_Read_Only);
        }
    }

    void changed(int control) const {
        if (control == Count_Field)
            count_changed();
        else if (control == Magnetic_Atom_Grid)
            click_in(control, 6, 14);
        else if (control == Moment_Grid || control == Other_Grid)
            click_in(control, 2, 20);
    }

    void button(int id) const {
        const int n = count_field();
        // The first call handles the atom grid for every button. The other two grids react to Fix
        // All alone, as this page has no button that refines their values.
        show_atoms_as(Magnetic_Atom_Grid, n, 5, id);
        if (id != Fix_All) return;
        for (int r = 1; r <= n; ++r) {
            if (winkit::Dlg_Enabled(Moment_Grid))
                show_cells_as(Moment_Grid, r, odd_columns(1, 13), "fixed");
            // Value columns up to 19 for the ten coefficients, up to 5 for the three plain values;
            // the columns after those are the blank locked pairs.
            if (winkit::Dlg_Enabled(Other_Grid))
                show_cells_as(Other_Grid, r, odd_columns(1, basis ? 19 : 5), "fixed");
        }
    }

    bool store() {
        const int n = count_field();
        if (!take_atom_count(phase, n)) return false;
        // Each grid is read in a pass of its own. An unreadable cell ends that pass with a
        // message, but the other grids are still read, and the page closes after the messages.
        for (int r = 1; r <= n; ++r) {
            const int a = atom(r);
            bool ok = shown.read_atom(Magnetic_Atom_Grid, r, a, 5);
            ok &= read_integer(Magnetic_Atom_Grid, r, 3, Atom_Arrays.Mag(a));
            ok &= read_integer(Magnetic_Atom_Grid, r, 4, Atom_Arrays.Vek(a));
            if (!ok) {
                quarnel::Report_Error("Some Cells are undefined");
                break;
            }
        }
        if (winkit::Dlg_Enabled(Moment_Grid)) {
            for (int r = 1; r <= n; ++r) {
                if (!shown.read_slots(Moment_Grid, 1, r, atom(r), 6, 7)) {
                    quarnel::Report_Error("Some Cells are undefined");
                    break;
                }
            }
        }
        if (winkit::Dlg_Enabled(Other_Grid)) {
            const std::vector<int> others = other_slots();
            for (int r = 1; r <= n; ++r) {
                if (!shown.read_slots(Other_Grid, 1, r, atom(r), others)) {
                    quarnel::Report_Error("Some Cells are undefined");
                    break;
                }
            }
        }
        return true;
    }
};

winkit::Dialog_Resource magnetic_resource(int phase) {
    winkit::Dialog_Resource d{178, atom_page_title(phase), {}};
    add_count_field(d);
    add(d, 1834, K::Group, "List of Atoms", 1, 0, 6)->row_span = 2;
    add(d, Magnetic_Atom_Grid, K::Grid, "", 2, 0, 6)->columns = atom_columns(true);
    add(d, Moment_Text, K::Label, "Magnetic Parameters", 3, 0, 6);
    add(d, Moment_Grid, K::Grid, "", 4, 0, 6)->columns =
        Coded_Columns({"Rx", "Ry", "Rz", "Ix", "Iy", "Iz", "MPhase"});
    add(d, Other_Text, K::Label, "Other Parameters", 5, 0, 6);
    add(d, Other_Grid, K::Grid, "", 6, 0, 6)->columns =
        Coded_Columns({"C1", "C2", "C3", "C4", "C5", "C6", "C7", "C8", "C9", "MPhase"});
    add_refine_buttons(d, 7, false);
    add_closing_buttons(d, 8);
    return d;
}

}  // namespace

void Edit_Magnetic_Atoms(int phase) {
    Magnetic_Page page;
    page.set_phase(phase);
    // Must be set before the dialog runs, because the grids are titled, locked and filled from it
    // as soon as the page opens.
    page.basis = Phase_Flags.Isy(phase) == -2;
    Run_Job_Dialog(magnetic_resource(phase),
                   Unchanged_OK_As_Cancel(atom_page_handlers(page, "dialog_refphaatm2.htm")));
}

// ----- rigid-body atoms (167)

namespace {

constexpr int Free_Count = 1411, Free_Grid = 1361, Block_Count = 1409, Block_Grid = 1407,
              Z_Matrix = 1311, Internal_Grid = 1408;
namespace rs = engine::rigid_slot;
// A block's centre and orientation, in the order of the block grid's value columns.
constexpr int Block_Slots[6] = {rs::X0, rs::Y0, rs::Z0, rs::Theta, rs::Phi, rs::Chi};
// Those the control file holds on the block's first atom alone. Theta and Phi stand on every
// atom's line: in a Z-matrix block (option 4 in P6 of its first atom) a further atom's P6,
// Theta and Phi name the atoms its distance, angle and torsion are taken from.
constexpr int Centre_Slots[4] = {rs::X0, rs::Y0, rs::Z0, rs::Chi};
constexpr int Z_Matrix_Option = 4;
// An atom's internal coordinates, B and Occ, in the order of the internal grid's value columns.
constexpr int Internal_Slots[5] = {rs::Coord1, rs::Coord2, rs::Coord3, 4, 5};

std::string block_row_title(int b) {
    return "#" + std::to_string(b);
}

// 0 free atom, 1 first atom of a block, other numbers further atoms of the current block.
// The number is read from the digits that follow the label's first or second character; the
// digits stop at the first other character (C1A reads as 1).
int label_number(const std::string& label) {
    // Reads at most `most` digits from position `at`. Examples: C12 has a digit second, so 12 is
    // read; Fe3 has it third, which gives 3; a plain O gives 0, and so does Abc1, whose digit
    // comes too late. With the digit in second place up to three are read, in third place up to
    // two.
    auto digits_from = [&label](std::size_t at, std::size_t most) {
        int n = 0;
        for (std::size_t i = at; i < label.size() && i < at + most; ++i) {
            if (label[i] < '0' || label[i] > '9') break;
            n = 10 * n + (label[i] - '0');
        }
        return n;
    };
    auto digit = [&label](std::size_t i) {
        return i < label.size() && label[i] >= '0' && label[i] <= '9';
    };
    if (digit(1)) return digits_from(1, 3);
    if (digit(2)) return digits_from(2, 2);
    return 0;
}

// One atom as the job holds it, for the fields the page neither shows nor writes.
struct Atom_Record {
    // The arrays have one element more than there are slots so that they can be indexed from 1
    // like the job's tables. Element 0 stays 0 and does not disturb the comparison. A default
    // record is all zero and serves as the blank for atoms that are new on the page.
    std::array<float, engine::NAT_P + 1> value{}, code{};
    std::array<int, engine::NAT_P + 1> number{};
    int n_t = 0, in = 0, fin = 0, spc = 0, mag = 0, vek = 0;
    std::string comment;
    bool operator==(const Atom_Record&) const = default;
};

// The counterpart of put_atom: a field added to the record must be copied in both, otherwise it is
// lost when atoms change places. Label and type are not part of the record, because the page
// writes them itself.
Atom_Record take_atom(int a) {
    auto& aa = Atom_Arrays;
    Atom_Record r;
    for (int s = 1; s <= engine::NAT_P; ++s) {
        r.value[std::size_t(s)] = aa.xl(a, s);
        r.code[std::size_t(s)] = aa.xl_Code(a, s);
        r.number[std::size_t(s)] = aa.xl_Number(a, s);
    }
    r.n_t = aa.N_t(a), r.in = aa.In(a), r.fin = aa.Fin(a), r.spc = aa.Spc(a);
    r.mag = aa.Mag(a), r.vek = aa.Vek(a);
    r.comment = aa.Atom_Comment(a);
    return r;
}

// Every atom of the job with its label and type, and the phases' atom counts: what the rigid
// page's OK may change. The centre and orientation of a block are the job's on its first atom;
// those the further atoms carry are not kept, as the control file does not hold them.
struct Job_Atoms {
    std::vector<int> counts;
    std::vector<Atom_Record> atoms;
    std::vector<std::string> labels, types;
    bool operator==(const Job_Atoms&) const = default;
};

Job_Atoms take_job_atoms(const std::vector<int>& block_followers) {
    Job_Atoms j;
    int total = 0;
    // Walks the whole job, not just the phase on the page, since a changed count moves the atoms
    // of later phases. The number of phases and the total are kept within the tables, and a
    // negative count adds nothing.
    for (int p = 1; p <= std::clamp(Phase_Flags.Nph, 0, engine::NPHT); ++p) {
        j.counts.push_back(Phase_Flags.Nat(p));
        total += std::max(Phase_Flags.Nat(p), 0);
    }
    for (int a = 1; a <= std::min(total, engine::NATS); ++a) {
        j.atoms.push_back(take_atom(a));
        j.labels.push_back(Atom_Arrays.Atom_Label(a));
        j.types.push_back(Atom_Arrays.Atom_Type(a));
    }
    // Followers are given by job number, so atom a is element a - 1. Clearing their block slots on
    // both snapshots means that copying the block's values to them does not by itself count as a
    // change.
    for (int a : block_followers) {
        if (a < 1 || a > int(j.atoms.size())) continue;
        Atom_Record& r = j.atoms[std::size_t(a - 1)];
        for (int s : Block_Slots) {
            r.value[std::size_t(s)] = r.code[std::size_t(s)] = 0.0f;
            r.number[std::size_t(s)] = 0;
        }
    }
    return j;
}

void put_atom(int a, const Atom_Record& r) {
    auto& aa = Atom_Arrays;
    for (int s = 1; s <= engine::NAT_P; ++s) {
        aa.xl(a, s) = r.value[std::size_t(s)];
        aa.xl_Code(a, s) = r.code[std::size_t(s)];
        aa.xl_Number(a, s) = r.number[std::size_t(s)];
    }
    aa.N_t(a) = r.n_t, aa.In(a) = r.in, aa.Fin(a) = r.fin, aa.Spc(a) = r.spc;
    aa.Mag(a) = r.mag, aa.Vek(a) = r.vek;
    aa.Atom_Comment(a) = r.comment;
}

struct Rigid_Page : Phase_Atoms {
    // The atoms as they were, by their place among the free atoms and in their blocks: OK
    // writes each row over the record it came from.
    std::vector<int> free_atoms;
    // One list per block of the job numbers of its atoms, the block's first atom at index 0.
    std::vector<std::vector<int>> block_atoms;
    // Working lists: one entry per block.
    std::vector<int> counts;
    // The atoms after the first of each block, as the page found them and as OK wrote them.
    std::vector<int> stored_followers;

    std::vector<int> shown_followers() const {
        std::vector<int> followers;
        // Starts at index 1 to leave out the first atom of each block, whose centre and
        // orientation do count in the comparison.
        for (const auto& block : block_atoms)
            for (std::size_t j = 1; j < block.size(); ++j) followers.push_back(block[j]);
        return followers;
    }

    bool z_matrix() const { return winkit::Dlg_Get_Check(Z_Matrix); }

    void classify() {
        const int n = Phase_Flags.Nat(phase);
        bool bad = false;
        // Labels are taken in the order of the atoms. O, C1, C2, C3, N1, N2 gives the free atom O
        // and two blocks of three and two atoms. A block ends only where the next atom labelled 1
        // begins; a free atom in between does not end it. The lists are appended to, so this runs
        // once on a new page.
        for (int i = 1; i <= n; ++i) {
            const int number = label_number(Atom_Arrays.Atom_Label(atom(i)));
            if (number == 0) {
                free_atoms.push_back(atom(i));
            } else if (number == 1) {
                block_atoms.push_back({atom(i)});
            } else if (block_atoms.empty()) {
                // A further atom before any block: said once, and kept among the free atoms so
                // that OK does not drop it.
                if (!bad) quarnel::Report_Error("Bad Format for Rigid Body");
                bad = true;
                free_atoms.push_back(atom(i));
            } else {
                block_atoms.back().push_back(atom(i));
            }
        }
    }

    // The atoms of a block from the block grid's column 2 (0 where it holds no number).
    static int block_size(int b) {
        int n = 0;
        winkit::Dlg_Grid_Get_Integer(Block_Grid, b, 2, n);
        return winkit::Dlg_Last_Error() == 0 ? std::max(n, 0) : 0;
    }

    // The block counts, and the internal-coordinate rows that follow from them.
    void internal_rows() {
        // The internal grid has one row for each atom of each block, block after block. Sizes 3
        // and 2 give five rows titled #1, #1, #1, #2, #2. fill and store walk the rows in the same
        // order, so this order decides which row belongs to which atom. With no atoms at all the
        // grid is only disabled.
        const int blocks = count_of(Block_Count);
        counts.assign(std::size_t(blocks), 0);
        int total = 0;
        for (int b = 1; b <= blocks; ++b) {
            counts[std::size_t(b - 1)] = block_size(b);
            total += counts[std::size_t(b - 1)];
        }
        winkit::Dlg_Enable(Internal_Grid, total > 0);
        if (total == 0) return;
        winkit::Dlg_Grid_Rows(Internal_Grid, total);
        int row = 0;
        for (int b = 1; b <= blocks; ++b)
            for (int j = 1; j <= counts[std::size_t(b - 1)]; ++j)
                winkit::Dlg_Grid_Row_Title(Internal_Grid, ++row, block_row_title(b));
    }

    void layout_internal() const {
        // Changes headings and nothing else; the cells keep their contents. The Z-matrix titles
        // N1, N2 and N3 stand over columns 8, 9 and 10, of which 9 is otherwise the box beside B
        // and has no heading.
        const bool z = z_matrix();
        const char* titles[6][2] = {{"R", "Distance"}, {"Theta", "Angle"}, {"Phi", "Torsion"},
                                    {"B", "N1"},       {"", "N2"},         {"Occ", "N3"}};
        const int columns[6] = {2, 4, 6, 8, 9, 10};
        for (int k = 0; k < 6; ++k)
            winkit::Dlg_Grid_Column_Title(Internal_Grid, columns[k], titles[k][z ? 1 : 0]);
        winkit::Dlg_Grid_Column_Title(Internal_Grid, 12, z ? "" : "N");
    }

    void fill() {
        const int n = Phase_Flags.Nat(phase);
        if (n == 0) {
            // Without atoms, the two counts are left to the user and everything else is disabled.
            disable_all({Free_Grid, Block_Grid, Z_Matrix, Internal_Grid});
            return;
        }
        classify();
        const int nf = int(free_atoms.size()), nb = int(block_atoms.size());
        winkit::Dlg_Put_Integer(Free_Count, nf);
        show_rows(Free_Grid, nf);
        for (int r = 1; r <= nf; ++r)
            shown.show_atom(Free_Grid, r, free_atoms[std::size_t(r - 1)], 3);
        if (nb == 0) {
            // Disabling the block grid matters beyond its looks: store takes a disabled block grid
            // to mean no blocks, whatever the count field holds.
            disable_all({Block_Count, Block_Grid, Z_Matrix, Internal_Grid});
            return;
        }
        winkit::Dlg_Put_Integer(Block_Count, nb);
        winkit::Dlg_Grid_Rows(Block_Grid, nb);
        for (int b = 1; b <= nb; ++b) {
            const auto& members = block_atoms[std::size_t(b - 1)];
            const int first = members.front();
            const std::string& label = Atom_Arrays.Atom_Label(first);
            winkit::Dlg_Grid_Row_Title(Block_Grid, b, block_row_title(b));
            // The block's name is the label up to its first digit 1, so C1 gives C. The store puts
            // the number back behind the name, for the first atom and the ones after it.
            winkit::Dlg_Grid_Put_Text(Block_Grid, b, 1, label.substr(0, label.find('1')));
            winkit::Dlg_Grid_Put_Integer(Block_Grid, b, 2, int(members.size()));
            shown.coded_slots(Block_Grid, 3, b, first, Block_Slots);
        }
        // Must follow the loop above, because the sizes are read back from column 2 of the block
        // grid.
        internal_rows();
        int row = 0;
        for (const auto& members : block_atoms)
            for (int a : members) {
                ++row;
                winkit::Dlg_Grid_Put_Text(Internal_Grid, row, 1, Atom_Arrays.Atom_Type(a));
                shown.coded_slots(Internal_Grid, 2, row, a, Internal_Slots);
            }
    }

    void button(int id) const {
        const int nf = count_of(Free_Count), nb = count_of(Block_Count);
        // A disabled internal grid keeps its old rows, so its row count is trusted only while it
        // is enabled.
        const int ni =
            winkit::Dlg_Enabled(Internal_Grid) ? winkit::Dlg_Grid_Row_Count(Internal_Grid) : 0;
        const bool z = z_matrix();
        show_atoms_as(Free_Grid, nf, 3, id);
        switch (id) {
            case Refine_Positions:
                for (int b = 1; b <= nb; ++b)
                    show_cells_as(Block_Grid, b, odd_columns(3, 13), "refin");
                for (int r = 1; r <= ni; ++r) show_cells_as(Internal_Grid, r, {2, 4, 6}, "refin");
                break;
            case Refine_Biso:
                // In the Z-matrix representation columns 8 to 10 are headed N1 to N3, so they are
                // not marked as refined or fixed. Distance, angle and torsion in 2, 4 and 6 are
                // treated as in the other representation.
                if (!z)
                    for (int r = 1; r <= ni; ++r) show_cells_as(Internal_Grid, r, {8}, "refin");
                break;
            case Fix_All:
                for (int b = 1; b <= nb; ++b)
                    show_cells_as(Block_Grid, b, odd_columns(3, 13), "fixed");
                for (int r = 1; r <= ni; ++r)
                    show_cells_as(Internal_Grid, r,
                                  z ? std::vector<int>{2, 4, 6} : std::vector<int>{2, 4, 6, 8, 10},
                                  "fixed");
                break;
        }
    }

    void changed(int control) {
        if (control == Free_Grid) {
            click_in(Free_Grid, 4, 12);
        } else if (control == Block_Grid) {
            const auto cell = winkit::Dlg_Grid_Current_Cell(Block_Grid);
            // Column 2 is the number of atoms in the block. A change there moves the rows of all
            // later blocks in the internal grid, so its rows and titles are set again.
            if (cell && cell->second == 2) internal_rows();
            click_in(Block_Grid, 4, 14);
        } else if (control == Internal_Grid) {
            // With a single text column in front, values stand in the even columns 2 to 10 and
            // their boxes in the odd ones, unlike the other grids.
            click_in(Internal_Grid, 3, 11);
        } else if (control == Free_Count) {
            show_rows(Free_Grid, count_of(Free_Count));
        } else if (control == Block_Count) {
            const int nb = count_of(Block_Count);
            show_rows(Block_Grid, nb, block_row_title);
            if (nb == 0) {
                winkit::Dlg_Enable(Internal_Grid, false);
                return;
            }
            internal_rows();
        } else if (control == Z_Matrix) {
            internal_rows();
            layout_internal();
        }
    }

    bool store() {
        const int nf = count_of(Free_Count);
        // A disabled block grid counts as no blocks. The total is the free atoms plus all block
        // sizes: 4 free atoms and blocks of 3 and 2 make 9.
        const int nb = winkit::Dlg_Enabled(Block_Grid) ? count_of(Block_Count) : 0;
        std::vector<int> sizes;
        int total = nf;
        for (int b = 1; b <= nb; ++b) {
            sizes.push_back(block_size(b));
            total += sizes.back();
        }
        // The records the rows came from, taken before any atom moves.
        std::vector<Atom_Record> free_records;
        // Lists exist for the blocks wanted now: records of blocks beyond the new count are not
        // taken, and a new block has an empty list, so its atoms start from blank records.
        std::vector<std::vector<Atom_Record>> blocks(static_cast<std::size_t>(nb));
        for (int a : free_atoms) free_records.push_back(take_atom(a));
        for (std::size_t b = 0; b < block_atoms.size() && b < blocks.size(); ++b)
            for (int a : block_atoms[b]) blocks[b].push_back(take_atom(a));
        // Free atoms end up before all blocks, so writing in place could overwrite an atom that is
        // still needed; the records taken above prevent this. The count is settled only now,
        // because resizing may itself move atoms.
        if (!take_atom_count(phase, total)) return false;
        // From here the stored count serves as a write position: it starts at the free atoms and
        // goes up by one for each block atom, so that atom(count) is the next place to write.
        Phase_Flags.Nat(phase) = nf;
        for (int i = 1; i <= nf; ++i) {
            const int a = atom(i);
            // The record goes in first and the cells are read over it. The order matters, since a
            // cell left unchanged does not touch its target and so needs the full value to be
            // there already; it also carries along the fields the page does not show.
            put_atom(a, std::size_t(i) <= free_records.size() ? free_records[std::size_t(i - 1)]
                                                              : Atom_Record{});
            if (!shown.read_atom(Free_Grid, i, a, 3)) {
                quarnel::Report_Error("Some Cells are undefined in free atoms area");
                break;
            }
        }
        int row = 0;
        for (int b = 1; b <= nb; ++b) {
            // The name is limited to three characters and trimmed. For a name of one or two
            // characters the labels become, for instance, C1, C2, C3, which is the pattern by
            // which classify recognises a block when the page is opened again.
            const std::string name(quarnel::Trimmed(
                quarnel::Fixed_Text(winkit::Dlg_Grid_Get_Text(Block_Grid, b, 1), 3)));
            const auto& sources = blocks[std::size_t(b - 1)];
            bool ok = true;
            for (int j = 1; j <= sizes[std::size_t(b - 1)]; ++j) {
                // The row, the write position and the follower list move on even after a bad cell
                // in this block. Otherwise every later block would be read from the wrong rows and
                // written to the wrong atoms.
                ++row;
                const int a = atom(++Phase_Flags.Nat(phase));
                if (j > 1) stored_followers.push_back(a);
                if (!ok) continue;
                put_atom(a, std::size_t(j) <= sources.size() ? sources[std::size_t(j - 1)]
                                                             : Atom_Record{});
                quarnel::Set_Text(Atom_Arrays.Atom_Label(a), name + std::to_string(j), 6);
                quarnel::Set_Text(Atom_Arrays.Atom_Type(a),
                                  winkit::Dlg_Grid_Get_Text(Internal_Grid, row, 1), 4);
                ok &= shown.read_slots(Internal_Grid, 2, row, a, Internal_Slots);
                // Every atom of a block carries the block's centre and orientation, read once,
                // but a further atom of a Z-matrix block keeps the atoms it is placed from.
                const int first = atom(Phase_Flags.Nat(phase) - j + 1);
                // `first` is found by stepping back from the write position: with the count at 9
                // and j = 3 it is atom(7). Its P6 came in with the record written for j = 1. The
                // value is rounded and its sign dropped, so 4 and -4 both mark a Z-matrix block.
                // An atom without an earlier record has no reference atoms to keep and takes the
                // block's values.
                const bool kept =
                    j > 1 && std::size_t(j) <= sources.size() &&
                    std::lround(std::abs(Atom_Arrays.xl(first, rs::P6))) == Z_Matrix_Option;
                for (int k = 0; k < 6; ++k) {
                    const int slot = Block_Slots[k];
                    // Skips exactly the slots that are not among the centre slots, Theta and Phi.
                    // The other four are still copied from the first atom.
                    if (kept && std::find(std::begin(Centre_Slots), std::end(Centre_Slots),
                                          slot) == std::end(Centre_Slots))
                        continue;
                    float& v = Atom_Arrays.xl(a, slot);
                    float& c = Atom_Arrays.xl_Code(a, slot);
                    // The block's cells are read for the first atom only, from columns 3, 5 and so
                    // on to 13. The further atoms copy value and code from that atom, so it must
                    // have been written before them.
                    if (j == 1) {
                        ok &= shown.read_coded(Block_Grid, 2 * k + 3, b, v, c);
                    } else {
                        v = Atom_Arrays.xl(first, slot);
                        c = Atom_Arrays.xl_Code(first, slot);
                    }
                }
                // Appears once per block, since the atoms after a failure are passed over above.
                // The next block starts afresh.
                if (!ok) quarnel::Report_Error("Some Cells are undefined in rigid blocks area");
            }
        }
        // The loops have counted up to this number already, bad cells included; it equals the size
        // taken at the start.
        Phase_Flags.Nat(phase) = total;
        return true;
    }
};

}  // namespace

void Edit_Rigid_Body_Atoms(int phase) {
    Rigid_Page page;
    page.set_phase(phase);
    winkit::Dialog_Resource d{167, atom_page_title(phase), {}};
    add(d, 1835, K::Label, "Number of free Atoms:", 0, 0);
    add(d, Free_Count, K::Integer, "", 0, 1)->maximum = Max_Atom_Rows;
    add(d, 1836, K::Group, "Free Atoms", 1, 0, 6)->row_span = 2;
    add(d, Free_Grid, K::Grid, "", 2, 0, 6)->columns = atom_columns(false);
    add(d, 1837, K::Label, "Number of rigid blocks:", 3, 0);
    add(d, Block_Count, K::Integer, "", 3, 1)->maximum = Max_Atom_Rows;
    add(d, 1838, K::Group, "Rigid Block Definition", 4, 0, 6)->row_span = 2;
    auto* blocks = add(d, Block_Grid, K::Grid, "", 5, 0, 6);
    blocks->columns = {{"Name", winkit::Cell_Kind::Text, {}},
                       {"N. Atoms", winkit::Cell_Kind::Text, {}}};
    for (const auto& c : Coded_Columns({"X", "Y", "Z", "Theta", "Phi", "Chi"}))
        blocks->columns.push_back(c);
    add(d, Z_Matrix, K::Check, "Z Matrix Representation", 6, 0, 2);
    add(d, 1839, K::Label, "Internal Coordinates", 6, 2, 2);
    auto* internal = add(d, Internal_Grid, K::Grid, "", 7, 0, 6);
    internal->columns = {{"Type", winkit::Cell_Kind::Text, {}}};
    for (const auto& c : Coded_Columns({"R", "Theta", "Phi", "B", "Occ"}))
        internal->columns.push_back(c);
    internal->columns.push_back({"N", winkit::Cell_Kind::Text, {}});
    add_refine_buttons(d, 8, false);
    add_closing_buttons(d, 9);
    winkit::Dialog_Handlers handlers =
        atom_page_handlers(page, "dialog_refphaatm3.htm", {Free_Count, Block_Count});
    // OK stores at every press: it writes the free atoms first and gives every atom of a block
    // the block's centre and orientation, also where nothing was entered; the job is marked
    // modified only when its atoms changed.
    handlers.button = [&page, others = std::move(handlers.button)](int id) {
        if (id != 1) return others(id);
        // The two snapshots need different follower lists, because blocks may have changed in size
        // or position between them. The list filled by the store is emptied first, so that it does
        // not grow when an earlier press of OK was refused.
        const Job_Atoms before = take_job_atoms(page.shown_followers());
        page.stored_followers.clear();
        if (!page.store()) return false;
        if (!(take_job_atoms(page.stored_followers) == before)) Job_Modified = true;
        return true;
    };
    Run_Job_Dialog(d, std::move(handlers));
}

// ----- conical magnetic atoms (183)

namespace {

constexpr int Conical_Atom_Grid = 1360, Cone_Grid = 1440;

struct Conical_Page : Phase_Atoms {
    static void rows(int n) {
        // Both grids have one row per atom and are kept at the same length, so row r in each
        // belongs to the same atom. A count of 0 disables the two of them.
        for (int g : {Conical_Atom_Grid, Cone_Grid}) show_rows(g, n);
    }

    void fill() {
        const int n = Phase_Flags.Nat(phase);
        winkit::Dlg_Put_Integer(Count_Field, n);
        rows(n);
        for (int r = 1; r <= n; ++r) {
            shown.show_atom(Conical_Atom_Grid, r, atom(r), 3);
            // Slots 6 to 10 hold the moment, beta, phase and the two cone angles, in the order of
            // the column titles.
            shown.coded_slots(Cone_Grid, 1, r, atom(r), 6, 5);
        }
    }

    static void changed(int control) {
        if (control == Count_Field)
            rows(count_field());
        else if (control == Conical_Atom_Grid)
            click_in(control, 4, 12);
        else if (control == Cone_Grid)
            click_in(control, 2, 10);
    }

    void button(int id) const {
        const int n = count_field();
        show_atoms_as(Conical_Atom_Grid, n, 3, id);
        // The cone values have no refine button of their own; Fix All is the only button that
        // marks them.
        if (id == Fix_All)
            for (int r = 1; r <= n; ++r) show_cells_as(Cone_Grid, r, odd_columns(1, 9), "fixed");
    }

    // Every row is read; a cell that holds no number keeps the page open.
    bool store() {
        const int n = count_field();
        if (!take_atom_count(phase, n)) return false;
        // The outcome is gathered over all rows and reported once at the end, so there is one
        // message however many cells are bad. Readable cells are in the job by then, also when the
        // page stays open.
        bool ok = true;
        for (int r = 1; r <= n; ++r) {
            ok &= shown.read_atom(Conical_Atom_Grid, r, atom(r), 3);
            ok &= shown.read_slots(Cone_Grid, 1, r, atom(r), 6, 5);
        }
        if (!ok) quarnel::Report_Error("Some Cells are undefined");
        return ok;
    }
};

}  // namespace

void Edit_Conical_Atoms(int phase) {
    Conical_Page page;
    page.set_phase(phase);
    winkit::Dialog_Resource d{183, atom_page_title(phase), {}};
    add_count_field(d);
    add(d, 1843, K::Group, "List of Atoms", 1, 0, 6)->row_span = 2;
    add(d, Conical_Atom_Grid, K::Grid, "", 2, 0, 6)->columns = atom_columns(false, "NTyp");
    add(d, Cone_Grid, K::Grid, "", 3, 0, 6)->columns =
        Coded_Columns({"Moment", "Beta", "Phase", "Cone (Phi)", "Cone (Theta)"});
    add_refine_buttons(d, 4, false);
    add_closing_buttons(d, 5);
    winkit::Dialog_Handlers handlers = atom_page_handlers(page, "dialog_refphaatm4.htm");
    // OK marks the job changed even when the store refuses and the page stays open.
    handlers.button = [&page, others = std::move(handlers.button)](int id) {
        if (id != 1) return others(id);
        Job_Modified = true;
        return page.store();
    };
    Run_Job_Dialog(d, Unchanged_OK_As_Cancel(std::move(handlers)));
}

// ----- symmetry-mode atoms (115)

namespace {

constexpr int Mode_Atom_Grid = 1028, Mode_Thermal_Grid = 1064, Vector_Count = 1062,
              Vector_Grid = 1065, Mode_Count = 1061, Amplitude_Grid = 1066,
              Refine_Amplitudes = 1060, Fix_Amplitudes = 1063;
// One decimal more than the atom cells have. It has to be used for showing and for rewriting
// alike, as the comparison at OK is made on the text.
constexpr const char* Mode_Format = "(f11.6)";

std::string numbered_title(const char* word, int k) {
    char t[32];
    std::snprintf(t, sizeof t, "%s #%3d", word, k);
    return t;
}

// The grid offers at least `n` rows; rows are never taken away, the count only says how many
// OK reads.
void offer_rows(int grid, int n, const char* word) {
    // With 3 rows and a count of 5, rows 4 and 5 are added and titled. Lowering the count to 2
    // leaves all five, so what was typed in rows 3 to 5 is there again when the count is raised.
    const int before = winkit::Dlg_Grid_Row_Count(grid);
    if (n <= before) return;
    winkit::Dlg_Grid_Rows(grid, n);
    for (int r = before + 1; r <= n; ++r)
        winkit::Dlg_Grid_Row_Title(grid, r, numbered_title(word, r));
}

// Room for `count` polarisation vectors in every phase, keeping those already held.
bool make_vector_room(int count) {
    auto& m = engine::Mode_Arrays;
    const int columns = std::max(Phase_Flags.Nph, 1);
    // The tables are indexed by vector and phase and shared by all phases. If both extents
    // suffice, nothing is moved.
    if (m.Mode_Nm.is_allocated() && count <= m.Mode_Nm.extent(1) && columns <= m.Mode_Nm.extent(2))
        return true;
    const int rows_old = m.Mode_Nm.is_allocated() ? m.Mode_Nm.extent(1) : 0;
    const int cols_old = m.Mode_Nm.is_allocated() ? m.Mode_Nm.extent(2) : 0;
    struct Vector_Record {
        int nm = 0;
        std::string atm, irrep;
        float coeff = 0.0f, v[3] = {};
    };
    std::vector<Vector_Record> kept(std::size_t(rows_old * cols_old));
    for (int c = 1; c <= cols_old; ++c)
        for (int k = 1; k <= rows_old; ++k) {
            // The saved records are laid out phase by phase: with 4 vectors per phase, vector 2 of
            // phase 3 is element 2 * 4 + 1 = 9. The loop that writes them back uses the same
            // formula.
            Vector_Record& r = kept[std::size_t((c - 1) * rows_old + k - 1)];
            r.nm = m.Mode_Nm(k, c), r.atm = m.Mode_Atm(k, c), r.irrep = m.Mode_Irrep(k, c);
            r.coeff = m.Mode_Coeff(k, c);
            for (int i = 0; i < 3; ++i) r.v[i] = m.Mode_V(i + 1, k, c);
        }
    // Neither extent shrinks, because another phase may hold more vectors than the count asked for
    // here. The contents must be copied out before this point, as releasing the tables gives them
    // up.
    const int rows = std::max(count, rows_old), cols = std::max(columns, cols_old);
    m.Mode_Nm.release(), m.Mode_Atm.release(), m.Mode_Irrep.release();
    m.Mode_Coeff.release(), m.Mode_V.release();
    if (!m.Mode_Nm.allocate({rows, cols}) || !m.Mode_Atm.allocate({rows, cols}) ||
        !m.Mode_Irrep.allocate({rows, cols}) || !m.Mode_Coeff.allocate({rows, cols}) ||
        !m.Mode_V.allocate({3, rows, cols}))
        return false;
    for (int c = 1; c <= cols_old; ++c)
        for (int k = 1; k <= rows_old; ++k) {
            const Vector_Record& r = kept[std::size_t((c - 1) * rows_old + k - 1)];
            m.Mode_Nm(k, c) = r.nm, m.Mode_Atm(k, c) = r.atm, m.Mode_Irrep(k, c) = r.irrep;
            m.Mode_Coeff(k, c) = r.coeff;
            for (int i = 0; i < 3; ++i) m.Mode_V(i + 1, k, c) = r.v[i];
        }
    return true;
}

struct Mode_Page {
    // Looks after the atom and thermal grids with cells of its own; the shown cells of this struct
    // are those of the vectors and amplitudes. Both carry a phase number, and Edit_Mode_Atoms sets
    // the two from the same argument.
    Nuclear_Page atoms;
    int phase = 1;
    Shown_Cells shown;

    // Returns a reference into the job's table, so the caller can both show the amplitude and
    // store it, and its address can identify the cell at OK.
    float& amplitude(int m) const {
        return engine::Phase_Pattern_Params.Phase_Param_Values(phase, engine::Amplitude_Slot(m), 1);
    }
    float& amplitude_code(int m) const {
        return engine::Phase_Pattern_Params.Phase_Param_Codes(phase, engine::Amplitude_Slot(m), 1);
    }
    // Mode k uses the phase parameter name at 97 + k, so no more than MPAR - 97 modes fit. The
    // count shown and the count stored are both limited by this.
    static int max_modes() { return std::min(engine::MPAR - 97, Max_Atom_Rows); }

    void fill() {
        atoms.fill();
        const auto& m = engine::Mode_Arrays;
        const int vectors = std::clamp(Phase_Flags.N_Vector_Modes(phase), 0, Max_Atom_Rows);
        winkit::Dlg_Put_Integer(Vector_Count, vectors);
        // At least one row is offered even without vectors, so that the grid is not empty on
        // opening.
        offer_rows(Vector_Grid, std::max(vectors, 1), "Vector");
        // The count can be there without the tables, or the tables can cover fewer phases or
        // vectors than the counts say. Only entries that exist are shown; the remaining rows stay
        // blank.
        const bool held = m.Mode_Nm.is_allocated() && phase <= m.Mode_Nm.extent(2);
        for (int v = 1; v <= vectors && held && v <= m.Mode_Nm.extent(1); ++v) {
            winkit::Dlg_Grid_Put_Integer(Vector_Grid, v, 1, m.Mode_Nm(v, phase));
            winkit::Dlg_Grid_Put_Text(Vector_Grid, v, 2, m.Mode_Atm(v, phase));
            winkit::Dlg_Grid_Put_Text(Vector_Grid, v, 3, m.Mode_Irrep(v, phase));
            for (int i = 1; i <= 3; ++i)
                shown.plain(Vector_Grid, 3 + i, v, engine::Mode_Arrays.Mode_V(i, v, phase),
                            Mode_Format);
            shown.plain(Vector_Grid, 7, v, engine::Mode_Arrays.Mode_Coeff(v, phase), Mode_Format);
        }
        const int modes = std::clamp(Phase_Flags.N_Amplitudes(phase), 0, max_modes());
        winkit::Dlg_Put_Integer(Mode_Count, modes);
        offer_rows(Amplitude_Grid, std::max(modes, 1), "Mode");
        for (int k = 1; k <= modes; ++k) {
            winkit::Dlg_Grid_Put_Text(Amplitude_Grid, k, 1,
                                      Phase_Flags.Phase_Param_Names(phase, 97 + k));
            // The value is written twice on purpose: plain remembers the text for the comparison
            // at OK, and the second call adds the refined or fixed state. coded does both at once
            // but would use the atom format with its five decimals.
            shown.plain(Amplitude_Grid, 2, k, amplitude(k), Mode_Format);
            Put_Code_Cell(Amplitude_Grid, 2, k, amplitude(k), Get_Codeword_State(amplitude_code(k)),
                          Mode_Format);
            winkit::Dlg_Grid_Put_Integer(Amplitude_Grid, k, 4,
                                         Phase_Flags.Amplitude_Flags(phase, k));
        }
    }

    void show_amplitudes(int n, bool by_box, const char* state) const {
        for (int k = 1; k <= n; ++k) {
            float v = 0.0f;
            winkit::Dlg_Grid_Get_Real(Amplitude_Grid, k, 2, v);
            if (winkit::Dlg_Last_Error() != 0) continue;
            // Either each row follows its own box in column 3, or all rows get the state given, as
            // the two amplitude buttons ask. Rows whose amplitude is no number are passed over.
            const char* shown_state =
                by_box ? (winkit::Dlg_Grid_Get_Check(Amplitude_Grid, k, 3) ? "refin" : "fixed")
                       : state;
            Put_Code_Cell(Amplitude_Grid, 2, k, v, shown_state, Mode_Format);
        }
    }

    void store() {
        const int n = count_field();
        if (!take_atom_count(phase, n)) return;
        // Comes after the count is accepted and writes only the atoms. SASH blocks are not stored,
        // as this page has no grid for them.
        atoms.store_atoms(n);
        auto& m = engine::Mode_Arrays;
        const int vectors = count_of(Vector_Count);
        Phase_Flags.N_Vector_Modes(phase) = vectors;
        // The tables must be large enough before the references in the loop below are formed. With
        // no vectors nothing is allocated and the loop is not needed.
        if (vectors > 0 && !make_vector_room(vectors)) {
            quarnel::Report_Error("No room for the polarisation vectors: they were not stored");
        } else {
            for (int v = 1; v <= vectors; ++v) {
                bool ok = read_integer(Vector_Grid, v, 1, m.Mode_Nm(v, phase));
                quarnel::Set_Text(m.Mode_Atm(v, phase),
                                  winkit::Dlg_Grid_Get_Text(Vector_Grid, v, 2), 6);
                quarnel::Set_Text(m.Mode_Irrep(v, phase),
                                  winkit::Dlg_Grid_Get_Text(Vector_Grid, v, 3), 12);
                for (int i = 1; i <= 3; ++i)
                    ok &= shown.read(Vector_Grid, 3 + i, v, m.Mode_V(i, v, phase));
                ok &= shown.read(Vector_Grid, 7, v, m.Mode_Coeff(v, phase));
                if (!ok) {
                    quarnel::Report_Error("Some cells are undefined (III)");
                    break;
                }
            }
        }
        // A count above the room for amplitudes is cut to it without a message, which keeps 97 + k
        // within the parameter slots in the loop.
        const int modes = std::min(count_of(Mode_Count), max_modes());
        Phase_Flags.N_Amplitudes(phase) = modes;
        Phase_Flags.Furth(phase) = modes;
        for (int k = 1; k <= modes; ++k) {
            quarnel::Set_Text(Phase_Flags.Phase_Param_Names(phase, 97 + k),
                              winkit::Dlg_Grid_Get_Text(Amplitude_Grid, k, 1), 14);
            bool ok = shown.read_coded(Amplitude_Grid, 2, k, amplitude(k), amplitude_code(k));
            // Read into a local first, so that the job receives only the value brought into 0 to
            // 2: an entry of 5 is stored as 2. A cell without a number leaves the flag as it was
            // and ends the loop.
            int flag = Phase_Flags.Amplitude_Flags(phase, k);
            if (read_integer(Amplitude_Grid, k, 4, flag))
                Phase_Flags.Amplitude_Flags(phase, k) = std::clamp(flag, 0, 2);
            else
                ok = false;
            if (!ok) {
                quarnel::Report_Error("Some cells are undefined (IV)");
                break;
            }
        }
        // The amplitudes of this phase end at its own last slot; the other phases keep theirs.
        Phase_Flags.Last_Phase_Slot(phase) = 97 + Phase_Flags.Furth(phase);
    }

    void changed(int control) {
        // The nuclear part goes first: it handles the count field and its own two grids and
        // ignores the other ids. What follows concerns the vector and amplitude grids.
        atoms.changed(control);
        if (control == Count_Field) {
            const bool any = count_field() > 0;
            winkit::Dlg_Enable(Vector_Grid, any);
            winkit::Dlg_Enable(Amplitude_Grid, any);
        } else if (control == Amplitude_Grid) {
            show_amplitudes(std::clamp(Phase_Flags.N_Amplitudes(phase), 0, Max_Atom_Rows), true,
                            "");
        } else if (control == Vector_Count) {
            offer_rows(Vector_Grid, count_of(Vector_Count), "Vector");
        } else if (control == Mode_Count) {
            offer_rows(Amplitude_Grid, count_of(Mode_Count), "Mode");
        }
    }
};

}  // namespace

void Edit_Mode_Atoms(int phase) {
    Mode_Page page;
    page.phase = phase;
    page.atoms = Nuclear_Page::for_phase(phase);
    page.atoms.ag = Mode_Atom_Grid;
    page.atoms.tg = Mode_Thermal_Grid;
    // Switches off every SASH step of the nuclear page, in filling, in count changes and in later
    // edits, as each of them tests this id.
    page.atoms.sg = 0;
    char title[80];
    std::snprintf(title, sizeof title, "Atoms Information (Symmetry Modes): Phase %2d", phase);
    winkit::Dialog_Resource d{115, title, {}};
    add_count_field(d);
    add(d, 1844, K::Group, "List of Atoms", 1, 0, 6)->row_span = 2;
    // Built only as a source of column definitions. The controls are copied into d under this
    // page's own ids, and the loop runs over a separate list, so adding to d does not disturb it.
    winkit::Dialog_Resource nuclear = nuclear_resource(phase);
    for (const auto& c : nuclear.controls) {
        if (c.id == Atom_Grid) add(d, Mode_Atom_Grid, K::Grid, "", 2, 0, 6)->columns = c.columns;
        if (c.id == Thermal_Grid) {
            add(d, 1845, K::Label, "Anisotropic Thermal Factors / Form Factors", 3, 0, 6);
            add(d, Mode_Thermal_Grid, K::Grid, "", 4, 0, 6)->columns = c.columns;
        }
    }
    add_refine_buttons(d, 5, true);
    add(d, 1846, K::Group, "Symmetry Modes Information", 6, 0, 6)->row_span = 5;
    add(d, 1847, K::Label, "Number of Polarisation Vectors", 7, 0);
    add(d, Vector_Count, K::Integer, "", 7, 1)->maximum = Max_Atom_Rows;
    add(d, Vector_Grid, K::Grid, "", 8, 0, 6)->columns = {
        {"Mode Number", winkit::Cell_Kind::Text, {}}, {"Atom Label", winkit::Cell_Kind::Text, {}},
        {"Irrep Label", winkit::Cell_Kind::Text, {}}, {"Vx", winkit::Cell_Kind::Text, {}},
        {"Vy", winkit::Cell_Kind::Text, {}},          {"Vz", winkit::Cell_Kind::Text, {}},
        {"Coefficient", winkit::Cell_Kind::Text, {}}};
    add(d, 1848, K::Label, "Number of Symmetry Modes", 9, 0);
    add(d, Mode_Count, K::Integer, "", 9, 1)->maximum = Max_Atom_Rows;
    add(d, Amplitude_Grid, K::Grid, "", 10, 0, 6)->columns = {
        {"Label Amplitude", winkit::Cell_Kind::Text, {}},
        {"Amplitude", winkit::Cell_Kind::Text, {}},
        {"", winkit::Cell_Kind::Check, {}},
        {"QVS Output", winkit::Cell_Kind::Text, {}}};
    add(d, Refine_Amplitudes, K::Button, "Refine Mode Amplitudes", 11, 0, 2);
    add(d, Fix_Amplitudes, K::Button, "Fix All", 11, 2);
    add_closing_buttons(d, 12);
    winkit::Dialog_Handlers handlers;
    handlers.opened = [&page] {
        winkit::Dlg_Set_Colour(Count_Field, 65535);
        page.fill();
    };
    handlers.button = [&page](int id) {
        switch (id) {
            case 1:
                page.store();
                Job_Modified = true;
                return true;
            case 2:
                return true;
            case Refine_Amplitudes:
            case Fix_Amplitudes:
                page.show_amplitudes(count_of(Mode_Count), false,
                                     id == Refine_Amplitudes ? "refin" : "fixed");
                return false;
            default:
                page.atoms.button(id);
                return false;
        }
    };
    handlers.changed = [&page](int control) { page.changed(control); };
    Run_Job_Dialog(d, Unchanged_OK_As_Cancel(std::move(handlers)));
}

// ----- nuclear-and-magnetic (185) and modulated (189) atoms

namespace {

// A grid whose rows belong to atom rows (an atom may own several, one per line): laid out
// again, every row keeps what its atom's row showed, whatever moved, and only rows new to an
// atom are filled from the job.
struct Owned_Grid {
    int grid = 0;
    // Describes the grid as it was last laid out, element 0 for grid row 1. The pair of atom row
    // and line is the identity by which cells are found again, so it must match what the grid
    // shows.
    std::vector<std::pair<int, int>> owners;  // per grid row: atom row, line from 1

    struct Cell {
        std::string text;
        bool check = false;
        // Kept together with text and box, so that a row moved to another place looks as it did
        // before.
        int colour = -1;
    };

    void lay_out(const std::vector<std::pair<int, int>>& next,
                 const std::function<void(int row, int atom_row, int line)>& fill,
                 const std::function<void()>& columns = nullptr) {
        // Example: atom rows 2 and 5 own grid rows 1 and 2, and atom row 3 now joins. Row 5's
        // cells move from grid row 2 to 3, and grid row 2 is filled from the job for atom row 3.
        // An atom that drops out is forgotten, so if it comes back later it is filled from the job
        // like a new one.
        std::map<std::pair<int, int>, std::vector<Cell>> kept;
        const int width = winkit::Dlg_Grid_Column_Count(grid);
        for (std::size_t r = 0; r < owners.size(); ++r) {
            std::vector<Cell> cells;
            for (int c = 1; c <= width; ++c)
                cells.push_back({winkit::Dlg_Grid_Get_Text(grid, int(r) + 1, c),
                                 winkit::Dlg_Grid_Get_Check(grid, int(r) + 1, c),
                                 winkit::Dlg_Grid_Get_Text_Colour(grid, int(r) + 1, c)});
            kept[owners[r]] = std::move(cells);
        }
        // Changing the columns may alter the width, so it must wait until the old cells are saved.
        // The width is asked for again afterwards, and only columns present both before and after
        // are restored.
        if (columns) columns();
        winkit::Dlg_Enable(grid, !next.empty());
        winkit::Dlg_Grid_Rows(grid, int(next.size()));
        const int now = winkit::Dlg_Grid_Column_Count(grid);
        for (std::size_t r = 0; r < next.size(); ++r) {
            const int row = int(r) + 1;
            winkit::Dlg_Grid_Row_Title(grid, row, atom_row_title(next[r].first));
            const auto it = kept.find(next[r]);
            if (it == kept.end()) {
                // The grid row may have belonged to another atom, so its text, boxes and locks are
                // cleared before the filling. The filling may then lock cells again, and would be
                // undone if this came second.
                for (int c = 1; c <= now; ++c) {
                    winkit::Dlg_Grid_Put_Text(grid, row, c, "");
                    winkit::Dlg_Grid_Put_Check(grid, row, c, false);
                    winkit::Dlg_Grid_State(grid, row, c, winkit::Cell_Enabled);
                }
                fill(row, next[r].first, next[r].second);
                continue;
            }
            for (int c = 1; c <= now && c <= int(it->second.size()); ++c) {
                const Cell& cell = it->second[std::size_t(c - 1)];
                winkit::Dlg_Grid_Put_Text(grid, row, c, cell.text);
                winkit::Dlg_Grid_Put_Check(grid, row, c, cell.check);
                winkit::Dlg_Grid_Text_Colour(grid, row, c, cell.colour);
            }
        }
        owners = next;
    }

    // The grid row of an atom row's line; 0 when it has none.
    int row_of(int atom_row, int line = 1) const {
        for (std::size_t r = 0; r < owners.size(); ++r)
            if (owners[r] == std::make_pair(atom_row, line)) return int(r) + 1;
        return 0;
    }
};

// The entries follow the list in column 15, counted from 1, and the stored code is one less:
// Isotropic is N_t 0, Magnetic 1, and so on to 5. This differs from the nuclear page, where
// options and codes are matched one by one.
enum Fourier_Option { F_Isotropic = 1, F_Magnetic, F_Anisotropic, F_Mag_Aniso, F_Form, F_Biso };

struct Fourier_Page : Phase_Atoms {
    bool modulated = false;  // the kind 15 page
    int atom_grid = 0;
    Owned_Grid moments, thermal, lines;

    int option(int row) const { return winkit::Dlg_Grid_Get_Combo(atom_grid, row, 15); }
    static bool has_moment(int opt) { return opt == F_Magnetic || opt == F_Mag_Aniso; }
    // On the modulated page a form-factor atom has no thermal row: the slots its form factors
    // would use are taken there by the lines of the propagation vectors.
    bool has_thermal(int opt) const {
        return opt == F_Anisotropic || opt == F_Mag_Aniso || (!modulated && opt == F_Form);
    }
    // Column 16 means the number of lines on the modulated page only; on the other page it is the
    // species, so callers ask for it only when modulated is set. The clamp keeps the layout within
    // the tables, while store refuses an excessive number with a message.
    int line_count(int row) const {
        int n = 0;
        winkit::Dlg_Grid_Get_Integer(atom_grid, row, 16, n);
        return winkit::Dlg_Last_Error() == 0 ? std::clamp(n, 0, engine::Max_Atom_Waves) : 0;
    }

    void fill_moment(int row, int atom_row) {
        shown.coded_slots(moments.grid, 1, row, atom(atom_row), 6, 7);
    }
    void fill_thermal(int row, int atom_row) {
        const bool form = option(atom_row) == F_Form;
        shown.coded_slots(thermal.grid, 1, row, atom(atom_row), form ? Form_Factor_Slot : Beta_Slot,
                          form ? Form_Factors : 6);
        // Fourteen columns mean the layout with betas alone, whose seventh pair has a blank title
        // and no slot behind it.
        if (winkit::Dlg_Grid_Column_Count(thermal.grid) == 14)
            for (int c : {13, 14})
                winkit::Dlg_Grid_State(thermal.grid, row, c, winkit::Cell_Read_Only);
    }
    void fill_line(int row, int atom_row, int k) {
        const int a = atom(atom_row);
        shown.coded_slots(lines.grid, 1, row, a, 7 * k + 12, 7);
        winkit::Dlg_Grid_Put_Integer(lines.grid, row, 15, Atom_Arrays.Dep(a, k));
        winkit::Dlg_Grid_Put_Integer(lines.grid, row, 16, Atom_Arrays.Dvek(a, k));
    }

    // The moment, thermal and per-vector grids after the options or line counts of rows 1..n.
    void regroup(int n) {
        // Gathers which atom rows own a row in each grid and lets the grids rearrange themselves.
        // It reads the options and line counts from the atom grid, so that grid must be filled
        // first. As existing rows keep what they show, it can run on every click without losing
        // entries.
        std::vector<std::pair<int, int>> m, t, l;
        int form = 0, betas = 0;
        for (int r = 1; r <= n; ++r) {
            const int opt = option(r);
            if (has_moment(opt)) m.push_back({r, 1});
            if (has_thermal(opt)) {
                t.push_back({r, 1});
                (opt == F_Form ? form : betas)++;
            }
            if (modulated)
                for (int k = 1; k <= line_count(r); ++k) l.push_back({r, k});
        }
        moments.lay_out(m, [this](int row, int a, int) { fill_moment(row, a); });
        const int width = form > 0 ? 28 : 14;
        thermal.lay_out(
            t, [this](int row, int a, int) { fill_thermal(row, a); },
            [this, form, betas] { thermal_columns(thermal.grid, form, betas, false); });
        // Rows carried over from an earlier layout do not pass through the filling again. If the
        // grid has just gone from the wide to the narrow layout, this is where their unused last
        // pair is locked.
        for (std::size_t r = 0; r < t.size(); ++r)
            if (width == 14)
                for (int c : {13, 14})
                    winkit::Dlg_Grid_State(thermal.grid, int(r) + 1, c, winkit::Cell_Read_Only);
        if (modulated) lines.lay_out(l, [this](int row, int a, int k) { fill_line(row, a, k); });
    }

    void fill() {
        const int n = Phase_Flags.Nat(phase);
        const int jbt = Phase_Flags.Jbt(phase);
        const char* cartesian[] = {"Re[x]", "Re[y]", "Re[z]", "Im[x]", "Im[y]", "Im[z]"};
        const char* spherical[] = {"Re[m]", "Re[Phi]", "Re[Thet]", "Im[m]", "Im[Phi]", "Im[Thet]"};
        const char* basis[] = {"C1", "C2", "C3", "C4", "C5", "C6"};
        // A Jbt of 1 or more selects Cartesian components. Otherwise an Isy of -2 selects basis
        // coefficients, though not on the modulated page, and everything else is titled as
        // spherical. The slots behind the columns are the same in all three cases.
        const char** titles = jbt >= 1                                       ? cartesian
                              : (!modulated && Phase_Flags.Isy(phase) == -2) ? basis
                                                                             : spherical;
        for (int k = 0; k < 6; ++k)
            winkit::Dlg_Grid_Column_Title(moments.grid, 2 * k + 1, titles[k]);
        winkit::Dlg_Put_Integer(Count_Field, n);
        if (n == 0) {
            disable_all({atom_grid, moments.grid, thermal.grid, lines.grid});
            return;
        }
        winkit::Dlg_Grid_Rows(atom_grid, n);
        for (int r = 1; r <= n; ++r) {
            const int a = atom(r);
            winkit::Dlg_Grid_Row_Title(atom_grid, r, atom_row_title(r));
            shown.show_atom(atom_grid, r, a, 5);
            winkit::Dlg_Grid_Put_Integer(atom_grid, r, 3, Atom_Arrays.Mag(a));
            winkit::Dlg_Grid_Put_Integer(atom_grid, r, 4, Atom_Arrays.Vek(a));
            const int nt = Atom_Arrays.N_t(a);
            // Codes 0 to 5 become choices 1 to 6. Any other code shows no choice, and store then
            // leaves it unchanged.
            winkit::Dlg_Grid_Put_Combo(atom_grid, r, 15, nt >= 0 && nt <= 5 ? nt + 1 : 0);
            winkit::Dlg_Grid_Put_Integer(atom_grid, r, 16,
                                         modulated ? Atom_Arrays.Nki(a) : Atom_Arrays.Spc(a));
        }
        // Comes last because the choices and line counts it groups by are read from the cells
        // filled above.
        regroup(n);
    }

    void count_changed() {
        const int n = count_field();
        if (n == 0) {
            disable_all({atom_grid, moments.grid, thermal.grid, lines.grid});
            return;
        }
        show_rows(atom_grid, n);
        regroup(n);
    }

    void changed(int control) {
        if (control == Count_Field) {
            count_changed();
        } else if (control == atom_grid) {
            click_in(atom_grid, 6, 14);
            regroup(count_field());
        } else if (control == moments.grid || control == thermal.grid) {
            click_in(control, 2, 28);
        } else if (control == lines.grid) {
            click_in(control, 2, 14);
        }
    }

    void button(int id) const {
        const int n = count_field();
        // Goes by the owners rather than the grid's row count, so it covers the rows of the last
        // layout. A disabled grid is skipped.
        auto all_rows = [](const Owned_Grid& g, int last_column, const char* state) {
            if (!winkit::Dlg_Enabled(g.grid)) return;
            for (std::size_t r = 0; r < g.owners.size(); ++r)
                show_cells_as(g.grid, int(r) + 1, odd_columns(1, last_column), state);
        };
        // On the modulated page only Fix All has an effect; the refine buttons return here.
        if (modulated && id != Fix_All) return;
        show_atoms_as(atom_grid, n, 5, id);
        switch (id) {
            case Refine_Baniso:
                all_rows(thermal, winkit::Dlg_Grid_Column_Count(thermal.grid), "refin");
                break;
            case Fix_All:
                all_rows(moments, 13, "fixed");
                all_rows(thermal, winkit::Dlg_Grid_Column_Count(thermal.grid), "fixed");
                if (modulated) all_rows(lines, 13, "fixed");
                break;
        }
    }

    bool store() {
        const int n = count_field();
        // Checked for all rows before the count is taken, so that an excessive number of lines
        // leaves the job untouched. A cell without a number passes here and is reported when the
        // atom rows are read.
        if (modulated)
            for (int r = 1; r <= n; ++r) {
                int k = 0;
                winkit::Dlg_Grid_Get_Integer(atom_grid, r, 16, k);
                if (winkit::Dlg_Last_Error() == 0 && (k < 0 || k > engine::Max_Atom_Waves)) {
                    quarnel::Report_Error("An atom has at most " +
                                          std::to_string(engine::Max_Atom_Waves) +
                                          " lines of propagation vectors (atom row " +
                                          std::to_string(r) + "): nothing was stored");
                    return false;
                }
            }
        if (!take_atom_count(phase, n)) return false;
        for (int r = 1; r <= n; ++r) {
            const int a = atom(r);
            bool ok = shown.read_atom(atom_grid, r, a, 5);
            ok &= read_integer(atom_grid, r, 3, Atom_Arrays.Mag(a));
            ok &= read_integer(atom_grid, r, 4, Atom_Arrays.Vek(a));
            ok &=
                read_integer(atom_grid, r, 16, modulated ? Atom_Arrays.Nki(a) : Atom_Arrays.Spc(a));
            // Written before the passes below, because the thermal pass uses the stored code to
            // tell form factors from betas. No choice leaves the code as it was.
            if (option(r) >= 1) Atom_Arrays.N_t(a) = option(r) - 1;
            if (!ok) {
                quarnel::Report_Error("Some Cells are undefined");
                break;
            }
        }
        // Reads the rows of one grid by their owners. An unreadable cell ends this grid's pass
        // with a message, and the next grid is still read.
        auto pass = [&](const Owned_Grid& g, auto&& read_row) {
            for (std::size_t r = 0; r < g.owners.size(); ++r) {
                const auto [atom_row, line] = g.owners[r];
                // The owners can name atom rows beyond the count: setting it to 0 disables the
                // grids without laying them out again. Such rows must not be stored, as their atom
                // numbers no longer belong to this phase.
                if (atom_row > n) continue;
                if (!read_row(int(r) + 1, atom(atom_row), line)) {
                    quarnel::Report_Error("Some Cells are undefined");
                    return;
                }
            }
        };
        pass(moments,
             [&](int row, int a, int) { return shown.read_slots(moments.grid, 1, row, a, 6, 7); });
        pass(thermal, [&](int row, int a, int) {
            const bool form = Atom_Arrays.N_t(a) == 4;
            return shown.read_slots(thermal.grid, 1, row, a, form ? Form_Factor_Slot : Beta_Slot,
                                    form ? Form_Factors : 6);
        });
        if (modulated)
            pass(lines, [&](int row, int a, int k) {
                // The slot formula is the one fill_line uses; the two have to agree, or a line
                // would be stored over its neighbour.
                bool ok = shown.read_slots(lines.grid, 1, row, a, 7 * k + 12, 7);
                ok &= read_integer(lines.grid, row, 15, Atom_Arrays.Dep(a, k));
                ok &= read_integer(lines.grid, row, 16, Atom_Arrays.Dvek(a, k));
                return ok;
            });
        return true;
    }
};

void run_fourier_page(int phase, bool modulated) {
    Fourier_Page page;
    page.modulated = modulated;
    page.set_phase(phase);
    page.atom_grid = modulated ? 1365 : 1362;
    page.moments.grid = modulated ? 1366 : 1363;
    page.thermal.grid = modulated ? 1367 : 1364;
    // The page without lines has no fourth grid. Its id is 0, which disable_all passes over, and
    // all work on the lines depends on modulated.
    page.lines.grid = modulated ? 1368 : 0;
    winkit::Dialog_Resource d{modulated ? 189 : 185, atom_page_title(phase), {}};
    add_count_field(d);
    add(d, 1849, K::Group, "List of Atoms", 1, 0, 6)->row_span = 2;
    auto* atoms = add(d, page.atom_grid, K::Grid, "", 2, 0, 6);
    atoms->columns = atom_columns(true);
    atoms->columns.push_back(
        {"Therm. Fact.",
         winkit::Cell_Kind::Combo,
         {"Isotropic", "Magnetic", "Anisotropic", "Mag + Aniso", "Form Factor", "Biso -> BAniso"}});
    atoms->columns.push_back({modulated ? "Ndvk" : "Species", winkit::Cell_Kind::Text, {}});
    add(d, page.moments.grid, K::Grid, "", 3, 0, 6)->columns =
        Coded_Columns({"Re[x]", "Re[y]", "Re[z]", "Im[x]", "Im[y]", "Im[z]", "MPhase"});
    add(d, page.thermal.grid, K::Grid, "", 4, 0, 6)->columns = Coded_Columns(thermal_labels());
    if (modulated) {
        auto* lines = add(d, page.lines.grid, K::Grid, "", 5, 0, 6);
        lines->columns = Coded_Columns({"Dx", "Dy", "Dz", "Dxi", "Dyi", "Dzi", "DPhas"});
        lines->columns.push_back({"Dep", winkit::Cell_Kind::Text, {}});
        lines->columns.push_back({"Dvek", winkit::Cell_Kind::Text, {}});
    }
    add_refine_buttons(d, 6, true);
    add_closing_buttons(d, 7);
    Run_Job_Dialog(d, Unchanged_OK_As_Cancel(atom_page_handlers(
                          page, modulated ? "dialog_refphaatm6.htm" : "dialog_refphaatm5.htm")));
}

}  // namespace

void Edit_Nuclear_Magnetic_Atoms(int phase) {
    run_fourier_page(phase, false);
}

void Edit_Modulated_Atoms(int phase) {
    run_fourier_page(phase, true);
}

}  // namespace ondrel
