/*
 * Turns the text of one restraint directive into records that name atoms by their index in the
 * atom list. The three public readers differ only in the kind, list and counter they hand to
 * Store. Store first has Read_Groups parse and resolve the whole line into local groups, and
 * touches the shared list and counter only after that has succeeded, so a refused line leaves both
 * as they were.
 */
#include "refcodes/refcodes_restraints.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "numerics/fixed_text.h"
#include "numerics/strings_core.h"
#include "refcodes/refcodes_core.h"

namespace quarnel {

namespace {

using refcodes_detail::Single_Number;

struct Restraint_Kind {
    const char* key;
    int names;     // atoms per restraint
    // The target and sigma count too: 20 words hold a DFIX target, a sigma and 9 pairs; 30 words
    // hold a TFIX target, a sigma and 7 groups of four.
    int capacity;  // words read
    float default_sigma;
    // Floor for a sigma given on the line: a zero or negative one is raised to this value, which
    // keeps the later division by sigma defined.
    float smallest_sigma;
    const char* first_atom_text;
    const char* missing_text;
};

constexpr Restraint_Kind Dfix{
    "DFIX",
    2,
    20,
    0.02f,
    0.0001f,
    " The first atom in DFIX command must belong to the asymmetric unit: ",
    "  Some atom names in"};
constexpr Restraint_Kind Afix{
    "AFIX",
    3,
    30,
    0.2f,
    0.001f,
    " The first atom in AFIX command must belong to the asymmetric unit: ",
    "  Some atom names in "};
constexpr Restraint_Kind Tfix{"TFIX",
                              4,
                              30,
                              0.5f,
                              0.02f,
                              " The first atom in TFIX must belong to the asymmetric unit: ",
                              "  Some atom names in"};

struct Group {
    int atoms[4] = {0, 0, 0, 0};
    // codes[k] belongs to atoms[k + 1], because the first atom carries no symmetry code; it stays
    // empty for an atom named without one.
    std::string codes[3];
};

// Reads the line into its groups; false with the error state set when it does not read.
bool Read_Groups(std::string_view text, const Atom_List_Record& list, const Restraint_Kind& kind,
                 float& target, float& sigma, std::vector<Group>& groups) {
    const std::string line(Trimmed(text));
    Array<std::string, 1> words;
    int count = 0;
    if (!refcodes_detail::Split_Words(text, kind.capacity, 30, words, count)) {
        Set_Code_Parser_Error(std::string("Too many words in ") + kind.key + " line: " + line);
        return false;
    }
    if (!Single_Number(words(1), &target)) {
        Set_Code_Parser_Error(std::string("Error in ") + kind.key + " line: " + line);
        return false;
    }
    int first = 2;
    sigma = kind.default_sigma;
    float value = 0.0f;
    // The second word is a sigma only if it reads as a number. In "1.5 C1 C2" the names start at
    // word 2 and the default sigma stands; in "1.5 0.01 C1 C2" they start at word 3.
    if (count >= 2 && Single_Number(words(2), &value)) {
        sigma = std::max(value, kind.smallest_sigma);
        first = 3;
    }
    if (count < first) {
        Set_Code_Parser_Error(std::string("Illegal ") + kind.key + " command  " + line);
        return false;
    }
    // The cost of a restraint is the square of its deviation over its sigma, in single
    // precision: a target so far beyond its sigma gives a cost no number holds.
    if (!(std::fabs(target) / sigma <= 1.0e19f)) {
        // The test is a negated <= so that a NaN ratio is refused as well. The limit leaves room
        // for the square: 1e19 squared is 1e38, under the single-precision maximum of about
        // 3.4e38.
        Set_Code_Parser_Error(std::string("A target beyond 1e19 times its sigma, whose cost single "
                                          "precision cannot hold, in ") +
                              kind.key + " line: " + line);
        return false;
    }
    for (int start = first; start <= count; start += kind.names) {
        std::string labels[4];
        Group g;
        for (int k = 0; k < kind.names; ++k) {
            const int w = start + k;
            // A last group that is short of names gets empty words, which match no atom, so the
            // line is refused below: DFIX 1.5 C1 C2 C3 fails on its second pair.
            const std::string word = w <= count ? words(w) : std::string();
            const std::size_t under = word.find('_');
            if (k == 0) {
                if (under != std::string::npos) {
                    Set_Code_Parser_Error(kind.first_atom_text + line);
                    return false;
                }
                labels[k] = word;
                continue;
            }
            // O2_2.556 splits into the label O2 and the code _2.556, underscore included; without
            // an underscore the whole word is the label.
            labels[k] = word.substr(0, under);
            if (under != std::string::npos)
                Set_Text(g.codes[k - 1], std::string_view(word).substr(under),
                         Restraint_Sym_Code_Length);
        }
        // One pass over the atoms, ending when every name has been found; a name matching
        // again before then takes the later atom.
        bool found[4] = {false, false, false, false};
        for (int i = 1; i <= list.Atom_Count; ++i) {
            const std::string label = Upper_Case(Trimmed(list.Atoms(i).Label));
            // Every name is tried against each atom, so a pair such as C1 C1_2.556, an atom and
            // its own image, resolves both names to the same index.
            for (int k = 0; k < kind.names; ++k)
                if (!labels[k].empty() && Upper_Case(labels[k]) == label) {
                    g.atoms[k] = i;
                    found[k] = true;
                }
            if (std::all_of(found, found + kind.names, [](bool f) { return f; })) break;
        }
        if (!std::all_of(found, found + kind.names, [](bool f) { return f; })) {
            Set_Code_Parser_Error(kind.missing_text + line + " not found in the asymmetric unit");
            return false;
        }
        groups.push_back(g);
    }
    return true;
}

template <class Rec>
void Store(std::string_view text, const Atom_List_Record& list, const Restraint_Kind& kind,
           Array<Rec, 1>& restraints, int& counter) {
    if (Len_Trim(text) == 0 || !restraints.allocated()) return;
    float target = 0.0f, sigma = 0.0f;
    std::vector<Group> groups;
    if (!Read_Groups(text, list, kind, target, sigma, groups)) return;
    // The lists are sized by the counting pass; lines it did not count (another file) must
    // not write past them.
    if (counter + static_cast<int>(groups.size()) > restraints.size()) {
        Set_Code_Parser_Error(std::string("No room for the restraints of the ") + kind.key +
                              " line: " + std::string(Trimmed(text)));
        return;
    }
    for (const Group& g : groups) {
        // The counter is both the number of stored restraints and the 1-based index of the last
        // one, so it is advanced before use.
        Rec& r = restraints(++counter);
        // Clears what an earlier read left in the slot; fields not set below keep their defaults.
        r = Rec{};
        r.Obs = target;
        r.Sigma = sigma;
        for (int k = 1; k <= kind.names; ++k) r.Atoms(k) = g.atoms[k - 1];
        // Picks the layout at compile time: a record with a single Sym_Code member takes the one
        // code of a pair, the others an array in which entry k goes with atom k + 1.
        if constexpr (requires { r.Sym_Code; }) {
            r.Sym_Code = g.codes[0];
        } else {
            for (int k = 1; k < kind.names; ++k) r.Sym_Codes(k) = g.codes[k - 1];
        }
    }
}

}  // namespace

void Read_DFIX_Line(std::string_view text, const Atom_List_Record& list) {
    Store(text, list, Dfix, Dist_Restraints, Num_Dist_Restraints);
}

void Read_AFIX_Line(std::string_view text, const Atom_List_Record& list) {
    Store(text, list, Afix, Angle_Restraints, Num_Angle_Restraints);
}

void Read_TFIX_Line(std::string_view text, const Atom_List_Record& list) {
    Store(text, list, Tfix, Torsion_Restraints, Num_Torsion_Restraints);
}

}  // namespace quarnel
