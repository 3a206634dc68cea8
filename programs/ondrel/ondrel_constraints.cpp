// The refined-parameter name lists, the constraint relations built from the job's codewords,
// and the Constraints dialog (129) with its parameter choice (246): a tree per kind of item
// whose top items are the shared parameter numbers and whose children are the other items
// bound to them. Every change goes straight into the job's codewords.

#include "ondrel_constraints.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

#include "engine/storage/data_model.h"
#include "messages/messages.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_format.h"
#include "numerics/strings_core.h"
#include "ondrel.h"
#include "ondrel_codewords.h"
#include "ondrel_dialogs.h"
#include "winkit/winkit_resource_dialog.h"

namespace ondrel {

namespace {

using engine::Param_Name_Key;
using engine::Phase_Flags;

// Parameter_Name and Item_Name both pad to this width, which lets names be compared as whole
// strings.
constexpr std::size_t Name_Length = 20;

// This count and the two below are clamped to the array sizes, so every walk over the job's items
// stays within bounds.
int patterns() {
    return std::clamp(engine::Dimensions.Number_of_Patterns, 0, engine::NPATT);
}
int phases() {
    return std::clamp(Phase_Flags.Nph, 0, engine::NPHT);
}
int vectors(int p) {
    return std::clamp(Phase_Flags.Nvk(p), 0, engine::N_EQ);
}

using Visit = std::function<void(const Param_Name_Key&)>;

// The fields of a key are kind, slot, atom, vector, phase and pattern, with 0 where a field does
// not apply. The kind runs from 1 to 4, one more than the index Item_Kind_Index gives.
void visit_globals(const Visit& f) {
    for (int k = 1; k <= patterns(); ++k)
        for (int s = 1; s <= engine::NGL; ++s) f({1, s, 0, 0, 0, k});
}
// `first` is the number of atoms in the phases before p, since atoms are numbered through the
// whole job. The phase goes into the key as well, because Item_Name needs it, although
// Item_Codeword finds the atom by its number alone.
void visit_phase_atoms(int p, int first, const Visit& f) {
    const int last = std::min(first + std::max(Phase_Flags.Nat(p), 0), engine::NATS);
    for (int a = first + 1; a <= last; ++a)
        for (int s = 1; s <= engine::NAT_P; ++s) f({2, s, a, 0, p, 0});
}
void visit_atoms(const Visit& f) {
    int first = 0;
    for (int p = 1; p <= phases(); ++p) {
        visit_phase_atoms(p, first, f);
        // This has to advance exactly as visit_phase_atoms computes its last atom, or the next
        // phase would start on the wrong one.
        first = std::min(first + std::max(Phase_Flags.Nat(p), 0), engine::NATS);
    }
}
void visit_pattern_phases(int k, const Visit& f) {
    for (int p = 1; p <= phases(); ++p)
        for (int s = 1; s <= engine::MPAR; ++s) f({3, s, 0, 0, p, k});
}
// Each vector has three components, and the component number is used as the slot.
void visit_phase_vectors(int p, const Visit& f) {
    for (int g = 1; g <= vectors(p); ++g)
        for (int c = 1; c <= 3; ++c) f({4, c, 0, g, p, 0});
}

// The items of one kind in that kind's scan order.
void visit_kind(int kind, const Visit& f) {
    switch (kind) {
        case 0:
            visit_globals(f);
            break;
        case 1:
            visit_atoms(f);
            break;
        case 2:
            for (int k = 1; k <= patterns(); ++k) visit_pattern_phases(k, f);
            break;
        case 3:
            for (int p = 1; p <= phases(); ++p) visit_phase_vectors(p, f);
            break;
    }
}

// Every item of the job in the order the members of a relation are listed.
void visit_all_for_members(const Visit& f) {
    // Pattern items come first, then the atoms and vectors phase by phase. This order decides the
    // slot a member gets in its relation, and also the order of the snapshot that job_codewords
    // takes.
    for (int k = 1; k <= patterns(); ++k) {
        visit_pattern_phases(k, f);
        for (int s = 1; s <= engine::NGL; ++s) f({1, s, 0, 0, 0, k});
    }
    int first = 0;
    for (int p = 1; p <= phases(); ++p) {
        visit_phase_atoms(p, first, f);
        first = std::min(first + std::max(Phase_Flags.Nat(p), 0), engine::NATS);
        visit_phase_vectors(p, f);
    }
}

bool refined(float c) {
    // Same rounding as Split_Codeword, so both agree on which codewords have a number: 11.0 gives
    // 1 and passes, while 1.0 gives 0 and does not.
    return std::lround(std::fabs(c)) / 10 != 0;
}

Constraint_Relation blank_relation() {
    Constraint_Relation r;
    // Labels are filled to their full width with blanks, so an unused slot has the same length as
    // a padded label.
    r.label = std::string(Relation_Label_Length, ' ');
    for (auto& label : r.member_labels) label = std::string(Relation_Label_Length, ' ');
    return r;
}

}  // namespace

std::string Parameter_Name(int n) {
    const auto& names = engine::Parameter_Arrays.NAMPAR;
    // Any number without a name gives 20 blanks, so callers can build a label without testing
    // first.
    if (!names.is_allocated() || n < 1 || n > names.extent(1)) return std::string(Name_Length, ' ');
    return quarnel::Padded(names(n), Name_Length);
}

int Item_Kind_Index(std::string_view kind) {
    // Only the first two letters count, so "glb" and "gl" are the same kind. The index returned
    // also selects the entry in Trees and Kind_Codes, and the tab is one higher.
    const std::string_view two = kind.substr(0, 2);
    if (two == "gl") return 0;
    if (two == "xl") return 1;
    if (two == "pa") return 2;
    if (two == "nv") return 3;
    return -1;
}

float* Item_Codeword(const Param_Name_Key& key) {
    // Every index is tested before an array is touched, and a failing one gives a null pointer.
    // What is returned otherwise points into the job's own storage: writing through it changes the
    // job at once.
    const auto in = [](int v, int hi) { return v >= 1 && v <= hi; };
    switch (key.kind) {
        case 1:
            if (!in(key.slot, engine::NGL) || !in(key.pattern, patterns())) return nullptr;
            return &engine::Global_Params.Global_Param_Codes(key.slot, key.pattern);
        case 2:
            if (!in(key.slot, engine::NAT_P) || !in(key.atom, engine::NATS)) return nullptr;
            return &engine::Atom_Arrays.xl_Code(key.atom, key.slot);
        case 3:
            if (!in(key.slot, engine::MPAR) || !in(key.phase, phases()) ||
                !in(key.pattern, patterns()))
                return nullptr;
            return &engine::Phase_Pattern_Params.Phase_Param_Codes(key.phase, key.slot,
                                                                   key.pattern);
        case 4:
            if (!in(key.slot, 3) || !in(key.phase, phases()) || !in(key.vector, engine::N_EQ))
                return nullptr;
            return &Phase_Flags.Kvec_Codes(key.phase, key.slot, key.vector);
    }
    return nullptr;
}

float* Named_Codeword(std::string_view name) {
    const auto at = name.find("Factor:");
    // Accepts a whole tree label as well as a bare name, by cutting it where the factor begins.
    if (at != std::string_view::npos) name = name.substr(0, at);
    Param_Name_Key key;
    int status = 0;
    std::string text(quarnel::Trimmed(name));
    text.erase(0, text.find_first_not_of(' '));
    // A blank label, such as that of an unused relation, ends here without being parsed.
    if (text.empty()) return nullptr;
    engine::Parse_Param_Name(text, key, status);
    return status == 0 ? Item_Codeword(key) : nullptr;
}

std::string Item_Name(const Param_Name_Key& key) {
    std::string name;
    switch (key.kind) {
        case 1:
            engine::Get_Pattern_Param_Name(key.slot, key.pattern, name);
            break;
        case 2:
            engine::Get_Atom_Param_Name(key.atom, key.slot, key.phase, name);
            break;
        case 3:
            engine::Get_Phase_Param_Name(key.phase, key.slot, key.pattern, name);
            break;
        case 4:
            engine::Get_PVK_Param_Name(key.phase, key.vector, key.slot, name);
            break;
    }
    // A key of some other kind leaves the name empty, and 20 blanks are returned.
    return quarnel::Padded(name, Name_Length);
}

std::string Relation_Label(std::string_view name, float factor, int column, std::string_view word) {
    // The name is cut to 20 characters and padded to column - 1, so `word` starts at `column`
    // counted from 1. With column 30 that is 29 characters before the word.
    std::string label = quarnel::Padded(name.substr(0, std::min(name.size(), Name_Length)),
                                        std::size_t(column - 1));
    label += word;
    label +=
        quarnel::Trimmed(quarnel::Padded(quarnel::runtime::Format_Text("(f12.4)", factor), 20));
    return label;
}

void Build_Refined_Name_List(std::string_view kind) {
    const int k = Item_Kind_Index(kind);
    if (k < 0) return;
    // The kind's items are walked twice with the same test, first to count and then to collect, so
    // `count` equals the number of names added after the placeholder.
    int count = 0;
    visit_kind(k, [&](const Param_Name_Key& key) {
        if (const float* c = Item_Codeword(key); c && refined(*c)) ++count;
    });
    Refined_Name_Lists.count[std::size_t(k)] = count;
    // With nothing refined the old names stay in place, and the count of 0 is what keeps
    // name_items from offering them.
    if (count == 0) return;
    auto& names = Refined_Name_Lists.names[std::size_t(k)];
    // Entry 0 is an empty placeholder, so the names are reached by 1 to count.
    names.assign(1, std::string());
    visit_kind(k, [&](const Param_Name_Key& key) {
        if (const float* c = Item_Codeword(key); c && refined(*c)) names.push_back(Item_Name(key));
    });
}

void Free_Refined_Name_Lists() {
    // The counts are left as they are. name_items checks the size of the list too, and
    // Edit_Constraints resets the counts when it next opens.
    for (auto& names : Refined_Name_Lists.names) names.clear();
}

void List_Relation_Members(std::string_view kind, int relation, int number) {
    const int k = Item_Kind_Index(kind);
    if (k < 0) return;
    auto& list = Constraint_Relation_Lists[std::size_t(k)].relations;
    if (relation < 1 || relation > int(list.size())) return;
    Constraint_Relation& r = list[std::size_t(relation - 1)];
    // The relation is labelled with this parameter's own name, so the item of that name is passed
    // over below and only the others become members.
    const std::string shared = Parameter_Name(number);
    int m = 0;
    // Members are sought among all kinds of items, so a relation in the atom tree can list a
    // global parameter. For number 2 the codewords 21.0 and -20.5 both match, with factors 1 and
    // -0.5.
    visit_all_for_members([&](const Param_Name_Key& key) {
        const float* c = Item_Codeword(key);
        if (!c) return;
        int p = 0;
        float factor = 0.0f;
        Split_Codeword(*c, p, factor);
        if (p == 0 || p != number) return;
        const std::string name = Item_Name(key);
        if (name == shared || m >= Max_Relation_Members) return;
        r.member_labels[std::size_t(m++)] =
            quarnel::Padded(Relation_Label(name, factor, 28), Relation_Label_Length);
    });
}

void Build_Constraint_Relations(std::string_view kind) {
    // The flags are cleared for each kind, so a number shared between kinds is listed once in the
    // tree of each. They are not resized here: the caller must have sized them to the number of
    // parameters plus one.
    std::fill(Relation_Listed_Flags.begin(), Relation_Listed_Flags.end(), 0);
    const int k = Item_Kind_Index(kind);
    if (k < 0) return;
    auto& list = Constraint_Relation_Lists[std::size_t(k)];
    int count = 0;
    visit_kind(k, [&](const Param_Name_Key& key) {
        const float* c = Item_Codeword(key);
        if (!c || !refined(*c)) return;
        // The result counts the other carriers: 0 means the parameter stands alone and is no
        // constraint, and more than the member slots can hold is passed over too.
        const int users = Count_Codeword_Users(*c);
        if (users < 1 || users > Max_Relation_Members) return;
        int n = 0;
        float m = 0.0f;
        Split_Codeword(*c, n, m);
        // The range of n is tested before it indexes the flags. A flag of 1 means an earlier
        // carrier of the same number has already made the relation.
        if (n < 1 || n >= int(Relation_Listed_Flags.size()) || Relation_Listed_Flags[n] == 1)
            return;
        if (count >= int(list.relations.size())) return;
        ++count;
        Constraint_Relation& r = list.relations[std::size_t(count - 1)];
        r.id = count;
        r.label = quarnel::Padded(Relation_Label(Parameter_Name(n), m, 30), Relation_Label_Length);
        r.member_count = users;
        // A member's id is 1000 times its relation's position plus its own, so member 2 of
        // relation 3 is 3002. The dialog gets both back by dividing by 1000.
        for (int j = 1; j <= users; ++j) r.member_ids[std::size_t(j - 1)] = count * 1000 + j;
        List_Relation_Members(kind, count, n);
        Relation_Listed_Flags[n] = 1;
    });
    // Only the first `count` relations are in use; the list keeps its full length, which
    // new_relation tests as its limit.
    list.count = count;
}

// ---------------------------------------------------------------------------------------------
// The dialog

namespace {

using K = winkit::Dialog_Control_Kind;

constexpr int Constraints_Dialog = 129, Choice_Dialog = 246;
constexpr int Kind_Tabs = 1443, Choice_Combo = 1046, Factor_Field = 1444;
constexpr int New_Button = 1449, Add_Button = 1454, Delete_Button = 1455, Modify_Button = 1453;
// All in the order of Item_Kind_Index: entry k here, Kind_Codes[k] and tab k + 1 belong together.
// The control numbers themselves do not follow that order.
constexpr std::array<int, 4> Trees = {1446, 1448, 1447, 1445};
constexpr std::array<const char*, 4> Kind_Codes = {"glb", "xl", "par", "nvk"};
// Must contain "Factor:", the mark at which name_part and Named_Codeword cut a label to get its
// name back.
constexpr std::string_view Dialog_Word = "Factor: ";

struct Constraints_State {
    // Limit on the number of relations of one kind, taken from the job after its codes are
    // numbered.
    int parameters = 0;
    // The codewords of the job as the dialog opened: the job is modified when they changed. A
    // relation made of one parameter at its own factor, say, changes none.
    std::vector<float> codewords;
};

std::vector<float> job_codewords() {
    std::vector<float> codes;
    // Walks the items in the same order at each call, so two results differ only where a codeword
    // or the set of items changed.
    visit_all_for_members([&codes](const Param_Name_Key& key) {
        if (const float* c = Item_Codeword(key)) codes.push_back(*c);
    });
    return codes;
}

int refinable_parameters() {
    return engine::Run_Controls.Num_Refined_Params;
}

bool any_vectors() {
    for (int p = 1; p <= phases(); ++p)
        if (Phase_Flags.Nvk(p) != 0) return true;
    return false;
}

void fill_tree(int k) {
    const int tree = Trees[std::size_t(k)];
    // The tree is rebuilt as a whole from the stored relations, so a label changed only in the
    // tree would be lost here.
    winkit::Dlg_Tree_Clear(tree);
    const auto& list = Constraint_Relation_Lists[std::size_t(k)];
    for (int m = 1; m <= list.count; ++m) {
        const Constraint_Relation& r = list.relations[std::size_t(m - 1)];
        // A relation goes in with its position m as id, after the one before it. Its members go in
        // below under parent m, so the stored ids have to follow the positions, which
        // renumber_relations restores after a removal.
        winkit::Dlg_Tree_Insert(tree, m, r.label, m - 1, false);
        for (int p = 1; p <= r.member_count; ++p)
            winkit::Dlg_Tree_Insert(tree, r.member_ids[std::size_t(p - 1)],
                                    r.member_labels[std::size_t(p - 1)], m, true);
    }
}

std::string name_part(const std::string& text) {
    const auto at = text.find("Factor:");
    // Pads back to 20 characters, the length of the names in the choice list that choose_parameter
    // compares with.
    return quarnel::Padded(at == std::string::npos ? text : text.substr(0, at), Name_Length);
}

float* labelled_codeword(const std::string& text) {
    return Named_Codeword(name_part(text));
}

float multiplier_of(const std::string& name) {
    // Stays 1 when the name leads to no codeword; otherwise a codeword of 21.5 gives 1.5.
    float factor = 1.0f;
    if (const float* c = labelled_codeword(name)) {
        int n = 0;
        Split_Codeword(*c, n, factor);
    }
    return factor;
}

std::vector<std::string> name_items(int k) {
    const auto& names = Refined_Name_Lists.names[std::size_t(k)];
    const int count = Refined_Name_Lists.count[std::size_t(k)];
    std::vector<std::string> items;
    // Skips the placeholder at 0, so entry e of the combo, counted from 1, is items[e - 1]. The
    // second test covers a list that has been cleared.
    for (int i = 1; i <= count && i < int(names.size()); ++i)
        items.push_back(names[std::size_t(i)]);
    return items;
}

winkit::Dialog_Resource choice_resource(const std::vector<std::string>& names) {
    winkit::Dialog_Resource d{Choice_Dialog, "Parameters Information", {}};
    d.controls.push_back(
        winkit::Make_Control(1840, K::Label, "List Parameters on actual ZID File", 0, 0, 1, 2));
    auto combo = winkit::Make_Control(Choice_Combo, K::Combo, "", 1, 0, 1, 2);
    combo.items = names;
    d.controls.push_back(combo);
    d.controls.push_back(winkit::Make_Control(1841, K::Label, "Factor:", 2, 0));
    d.controls.push_back(winkit::Make_Control(Factor_Field, K::Real, "0.0000", 2, 1));
    d.controls.push_back(winkit::Make_Control(1, K::Button, "OK", 3, 0));
    d.controls.push_back(winkit::Make_Control(2, K::Button, "Cancel", 3, 1));
    return d;
}

struct Choice {
    std::string name;  // 20 characters
    float factor = 1.0f;
};

// Dialog 246 with the page's names; `fixed` selects the first name found in it and locks the
// choice (Modify). Nothing when the user cancels or there is no name to choose.
std::optional<Choice> choose_parameter(int k, const std::string* fixed, float factor) {
    const std::vector<std::string> names = name_items(k);
    if (names.empty()) return std::nullopt;
    // Stays empty unless OK passes every test below, so Cancel and closing without a choice look
    // the same to the caller.
    std::optional<Choice> chosen;
    winkit::Dialog_Handlers handlers;
    handlers.opened = [&] {
        int entry = 1;
        if (fixed) {
            // Both strings are 20 characters long, so finding one in the other amounts to
            // equality.
            for (std::size_t i = 0; i < names.size(); ++i)
                if (fixed->find(names[i]) != std::string::npos) {
                    entry = int(i) + 1;
                    break;
                }
            winkit::Dlg_Put_Combo(Choice_Combo, entry);
            winkit::Dlg_Enable(Choice_Combo, false);
        } else {
            winkit::Dlg_Put_Combo(Choice_Combo, 1);
            // For a free choice the factor passed in is replaced by the one the first name now has
            // in the job, to match the entry shown.
            factor = multiplier_of(names[0]);
        }
        winkit::Dlg_Put_Real(Factor_Field, factor, "(f10.4)");
    };
    handlers.changed = [&](int control) {
        if (control != Choice_Combo) return;
        const int entry = winkit::Dlg_Get_Combo(Choice_Combo);
        if (entry < 1 || entry > int(names.size())) return;
        // Another name brings its own present factor into the field and overwrites what was typed
        // there.
        winkit::Dlg_Put_Real(Factor_Field, multiplier_of(names[std::size_t(entry - 1)]), "(f10.4)");
    };
    handlers.button = [&](int button) {
        if (button == 2) return true;
        if (button != 1) return false;
        float f = factor;
        winkit::Dlg_Get_Real(Factor_Field, f);
        if (winkit::Dlg_Last_Error() != 0) {
            quarnel::Report_Error("The factor is not a number");
            return false;
        }
        // The codeword holds the factor in its last digit and decimals (10 n + |factor|): one of
        // 10 or more would become another parameter's number.
        if (!(std::fabs(f) < 10.0f)) {
            quarnel::Report_Error(
                "The factor " +
                std::string(quarnel::Trimmed_Both(winkit::Dlg_Get_Text(Factor_Field))) +
                " in the field Factor is beyond what a codeword holds: its magnitude is below 10");
            return false;
        }
        const int entry = winkit::Dlg_Get_Combo(Choice_Combo);
        if (entry < 1 || entry > int(names.size())) return false;
        chosen = Choice{names[std::size_t(entry - 1)], f};
        return true;
    };
    // The handlers refer to locals of this function, so the dialog has to finish inside it;
    // `chosen` is read only after that.
    Run_Job_Dialog(choice_resource(names), std::move(handlers));
    return chosen;
}

// Starts at the position where a relation was taken out. If relation 2 goes, the old 3 becomes 2
// and its member 3002 becomes 2002.
void renumber_relations(Constraint_Relation_List& list, int from) {
    for (int pos = from; pos <= list.count; ++pos) {
        Constraint_Relation& r = list.relations[std::size_t(pos - 1)];
        r.id = pos;
        for (int j = 1; j <= r.member_count; ++j) r.member_ids[std::size_t(j - 1)] = pos * 1000 + j;
    }
}

void new_relation(Constraints_State& s, int k) {
    auto& list = Constraint_Relation_Lists[std::size_t(k)];
    // Two limits: a kind can have no more relations than there are parameters, nor more than the
    // list has room for.
    if (list.count >= s.parameters || list.count >= int(list.relations.size())) {
        quarnel::Report_Error("Exceed limits on List Constraints");
        return;
    }
    const std::optional<Choice> c = choose_parameter(k, nullptr, 1.0f);
    if (!c) return;
    const std::string label =
        Relation_Label(c->name, c->factor, list.count >= 1000 ? 28 : 30, Dialog_Word);
    // The count goes up first, because the new relation's tree id is its position. No codeword
    // changes here: the job is touched only when a member is added or a factor modified.
    ++list.count;
    winkit::Dlg_Tree_Insert(Trees[std::size_t(k)], list.count, label, list.count - 1, false);
    Constraint_Relation r = blank_relation();
    r.id = list.count;
    r.label = quarnel::Padded(label, Relation_Label_Length);
    list.relations[std::size_t(list.count - 1)] = r;
}

void modify_constraint(int k) {
    const int tree = Trees[std::size_t(k)];
    const int id = winkit::Dlg_Tree_Selected(tree);
    if (id < 0) return;
    const std::string text = winkit::Dlg_Tree_Selected_Text(tree);
    const std::string name = name_part(text);
    // Found from the label before the dialog opens, because the parameter number has to be kept
    // while only the factor is replaced.
    float* code = labelled_codeword(text);
    int n = 0;
    float factor = 1.0f;
    if (code) Split_Codeword(*code, n, factor);
    const std::optional<Choice> c = choose_parameter(k, &name, factor);
    if (!c) return;
    const std::string label = Relation_Label(name, c->factor, id <= 1000 ? 30 : 28, Dialog_Word);
    winkit::Dlg_Tree_Set_Text(tree, id, label);
    auto& list = Constraint_Relation_Lists[std::size_t(k)];
    // An id up to 1000 is a relation itself; 2003 is member 3 of relation 2.
    const int r = id <= 1000 ? id : id / 1000;
    // The stored label has to follow the one in the tree, since fill_tree redraws from the stored
    // labels.
    if (r >= 1 && r <= list.count) {
        Constraint_Relation& rel = list.relations[std::size_t(r - 1)];
        const int m = id % 1000;
        if (id <= 1000)
            rel.label = quarnel::Padded(label, Relation_Label_Length);
        else if (m >= 1 && m <= Max_Relation_Members)
            rel.member_labels[std::size_t(m - 1)] = quarnel::Padded(label, Relation_Label_Length);
    }
    // The number stays and the factor changes: 21.0 with a new factor of -0.5 becomes -20.5. A
    // label that leads to no codeword changes only its text.
    if (code) *code = Make_Codeword(n, c->factor);
}

void add_constraint(int k) {
    const int tree = Trees[std::size_t(k)];
    const int id = winkit::Dlg_Tree_Selected(tree);
    // A selected member stands for the relation it belongs to, so the new member can be added from
    // either.
    const int r = id > 1000 ? id / 1000 : id;
    auto& list = Constraint_Relation_Lists[std::size_t(k)];
    if (r <= 0 || r > list.count) {
        quarnel::Report_Error("Not found the Parent");
        return;
    }
    Constraint_Relation& rel = list.relations[std::size_t(r - 1)];
    if (rel.member_count >= Max_Relation_Members) {
        quarnel::Report_Error("A constraint relation holds at most 50 parameters");
        return;
    }
    int n = 0;
    float m = 0.0f;
    // The relation stores no parameter number of its own; it is read from the codeword of the
    // parameter in its label.
    if (const float* code = labelled_codeword(rel.label)) Split_Codeword(*code, n, m);
    const std::optional<Choice> c = choose_parameter(k, nullptr, 1.0f);
    if (!c) return;
    float* chosen = labelled_codeword(c->name);
    const std::string label = Relation_Label(c->name, c->factor, 28, Dialog_Word);
    // The new member takes the next free slot, and its id is built from that slot in the same way
    // as in Build_Constraint_Relations.
    const int j = ++rel.member_count;
    rel.member_ids[std::size_t(j - 1)] = r * 1000 + j;
    rel.member_labels[std::size_t(j - 1)] = quarnel::Padded(label, Relation_Label_Length);
    winkit::Dlg_Tree_Insert(tree, r * 1000 + j, rel.member_labels[std::size_t(j - 1)], r, true);
    // Binds the chosen parameter by giving it the relation's number, whatever number it had
    // before: in a relation of number 2, a factor of 0.5 turns 31.0 into 20.5.
    if (chosen) *chosen = Make_Codeword(n, c->factor);
}

void delete_constraint(int k) {
    const int tree = Trees[std::size_t(k)];
    const int id = winkit::Dlg_Tree_Selected(tree);
    const int r = id <= 1000 ? id : id / 1000;
    const int member = id <= 1000 ? 0 : id % 1000;
    auto& list = Constraint_Relation_Lists[std::size_t(k)];
    if (r <= 0 || r > list.count) {
        quarnel::Report_Error("Not found the Parent");
        return;
    }
    // Read before fill_tree clears the tree, to be put back at the end when a member was selected.
    const bool expanded = winkit::Dlg_Tree_Expanded(tree, r);
    // A codeword of 1 has no parameter number, so the selected item leaves the relation but
    // remains refined. This needs the selected text, and so comes before the tree is redrawn.
    if (float* code = labelled_codeword(winkit::Dlg_Tree_Selected_Text(tree))) *code = 1.0f;
    Constraint_Relation& rel = list.relations[std::size_t(r - 1)];
    // Removing the only member takes the whole relation out, since one parameter alone is no
    // constraint.
    if (member == 0 || rel.member_count < 2) {
        list.relations.erase(list.relations.begin() + (r - 1));
        // A blank relation is added at the end for the one erased, so the list keeps the length
        // that new_relation tests.
        list.relations.push_back(blank_relation());
        --list.count;
        renumber_relations(list, r);
    } else if (member <= rel.member_count) {
        // Labels move up one slot while ids stay, because an id belongs to the position; only the
        // last label and id are cleared. Deleting member 2 of 4 moves labels 3 and 4 into slots 2
        // and 3.
        for (int j = member; j < rel.member_count; ++j)
            rel.member_labels[std::size_t(j - 1)] = rel.member_labels[std::size_t(j)];
        rel.member_labels[std::size_t(rel.member_count - 1)] =
            std::string(Relation_Label_Length, ' ');
        rel.member_ids[std::size_t(rel.member_count - 1)] = 0;
        --rel.member_count;
    }
    fill_tree(k);
    if (member != 0) winkit::Dlg_Tree_Set_Expanded(tree, r, expanded);
}

winkit::Dialog_Resource constraints_resource() {
    winkit::Dialog_Resource d{Constraints_Dialog, "Constraints Definitions", {}};
    auto add = [&d](winkit::Dialog_Control c) {
        d.controls.push_back(std::move(c));
        // Points into the vector and holds only until the next control is added, so the callers
        // below use it at once.
        return &d.controls.back();
    };
    add(winkit::Make_Control(1842, K::Label, "Refine Parameters", 0, 0, 1, 4));
    add(winkit::Make_Control(Kind_Tabs, K::Tabs, "", 1, 0, 1, 4))->items = {
        "Global Parameters", "Atomic Parameters", "Profile Parameters", "Propagation Vectors"};
    for (int k = 0; k < 4; ++k) {
        auto* tree = add(winkit::Make_Control(Trees[std::size_t(k)], K::Tree, "", 0, 0));
        tree->tab = Kind_Tabs;
        // Pages count from 1, so kind k is shown on tab k + 1; the button handler takes the one
        // off again.
        tree->page = k + 1;
    }
    add(winkit::Make_Control(New_Button, K::Button, "New Constraint Relation", 2, 0));
    add(winkit::Make_Control(Add_Button, K::Button, "Add Constraint", 2, 1));
    add(winkit::Make_Control(Modify_Button, K::Button, "Modify Constraint", 2, 2));
    add(winkit::Make_Control(Delete_Button, K::Button, "Delete Constraint", 2, 3));
    add(winkit::Make_Control(1, K::Button, "OK", 3, 0));
    add(winkit::Make_Control(2, K::Button, "Cancel", 3, 1));
    add(winkit::Make_Control(9, K::Button, "Help", 3, 2));
    return d;
}

void release_views() {
    for (auto& list : Constraint_Relation_Lists) {
        list.relations.clear();
        list.count = 0;
    }
    // Left empty after the dialog, so Build_Constraint_Relations has no flag to index until
    // Edit_Constraints sizes them again.
    Relation_Listed_Flags.clear();
    Free_Refined_Name_Lists();
}

}  // namespace

void Edit_Constraints() {
    Constraints_State s;
    std::string message;
    // Numbering comes first because the parameter count, the names and the relations all depend on
    // the numbers in the codewords.
    if (!Number_Job_Codes(&message)) {
        quarnel::Report_Error(message.empty() ? "The codes of the job could not be numbered"
                                              : message);
        return;
    }
    s.parameters = refinable_parameters();
    engine::Get_Param_Name(s.parameters);
    if (s.parameters < 1) {
        quarnel::Report_Error("Nor refinable parameters were found!");
        return;
    }
    for (auto& list : Constraint_Relation_Lists) {
        // Room for one relation per parameter, the most a kind can need, since each number is
        // listed at most once. Build_Constraint_Relations fills these entries and adds none.
        list.relations.assign(std::size_t(s.parameters), blank_relation());
        list.count = 0;
    }
    Refined_Name_Lists.count = {};
    for (const char* kind : Kind_Codes) Build_Refined_Name_List(kind);
    // One more than the number of parameters, because the flags are indexed by parameter number
    // from 1.
    Relation_Listed_Flags.assign(std::size_t(s.parameters) + 1, 0);
    for (const char* kind : Kind_Codes) Build_Constraint_Relations(kind);
    // Taken after the numbering above, so codewords that it changed do not count as changes made
    // in the dialog.
    s.codewords = job_codewords();
    const bool vectors_shown = any_vectors();
    winkit::Dialog_Handlers handlers;
    handlers.opened = [vectors_shown] {
        // Without propagation vectors the fourth tab is disabled, and its tree is not filled.
        if (!vectors_shown) winkit::Dlg_Enable_Tab(Kind_Tabs, 4, false);
        for (int k = 0; k < 3; ++k) fill_tree(k);
        if (vectors_shown) fill_tree(3);
    };
    handlers.button = [&s](int button) {
        const int tab = winkit::Dlg_Get_Tab(Kind_Tabs);
        // Any other tab number gives -1, and the four editing buttons then do nothing.
        const int k = tab >= 1 && tab <= 4 ? tab - 1 : -1;
        switch (button) {
            case 1:
                // Edits can leave gaps in the numbers or items without one, so the codes are
                // numbered again, but only when some codeword differs from the opening.
                if (job_codewords() != s.codewords) {
                    std::string message;
                    if (!Number_Job_Codes(&message)) quarnel::Report_Error(message);
                    Job_Modified = true;
                }
                return true;
            case 2:
                // The edits are already in the job and Cancel does not take them back, so the job
                // still has to be marked modified.
                if (job_codewords() != s.codewords) Job_Modified = true;
                return true;
            case 9:
                Show_Help_Page("dialog_constraints.htm");
                return false;
            case New_Button:
                if (k >= 0) new_relation(s, k);
                break;
            case Modify_Button:
                if (k >= 0) modify_constraint(k);
                break;
            case Add_Button:
                if (k >= 0) add_constraint(k);
                break;
            case Delete_Button:
                if (k >= 0) delete_constraint(k);
                break;
        }
        // The editing buttons may have run the choice dialog, so this one is selected again before
        // its handler returns.
        winkit::Dlg_Select(Constraints_Dialog);
        return false;
    };
    Run_Job_Dialog(constraints_resource(), std::move(handlers));
    // Reached after every run of the dialog; both early returns above come before the relation
    // lists are set up.
    release_views();
}

}  // namespace ondrel
