#include "symmetry/symmetry_subgroups.h"

#include <algorithm>
#include <string>
#include <vector>

#include "numerics/fixed_text.h"
#include "symmetry/symmetry_algebra.h"
#include "symmetry/symmetry_construct.h"
#include "symmetry/symmetry_hallderive.h"
#include "symmetry/symmetry_similar.h"

namespace quarnel {

namespace {

// The operators come in one block per lattice point, each of Block_Size operators: the
// reduced ones, followed in a centric group by their images by the centre of symmetry.
int Block_Size(const SpaceGroup_Record& Spg) {
    return Spg.Centring == 1 ? Spg.Num_Reduced_Ops : 2 * Spg.Num_Reduced_Ops;
}

bool Has_Block_Layout(const SpaceGroup_Record& Spg) {
    return Spg.Num_Reduced_Ops >= 1 && Spg.Num_Lattice_Points >= 1 &&
           Spg.Multiplicity >= Block_Size(Spg) * Spg.Num_Lattice_Points &&
           Spg.Operator_Texts.size() >= Spg.Multiplicity;
}

std::string Generator_Text(const SpaceGroup_Record& Spg, int k) {
    return Fixed_Text(Spg.Operator_Texts(k), Subgroup_Generator_Length);
}

// The group of the generators; the construction takes no empty list, the identity stands for
// it.
void Build_Subgroup(const std::vector<std::string>& set, SpaceGroup_Record& Sub) {
    const int n = static_cast<int>(set.size());
    Array<std::string, 1> gen(std::max(n, 1));
    gen(1) = "x,y,z";
    for (int k = 1; k <= n; ++k) gen(k) = set[static_cast<std::size_t>(k - 1)];
    Set_SpaceGroup(" ", Sub, &gen, std::max(n, 1), "GEN");
}

struct Enumeration {
    const SpaceGroup_Record& Spg;
    Array<SpaceGroup_Record, 1>& Subgroups;
    std::string Inversion;
    int Kept = 0;
    bool Full = false;

    bool Is_Duplicate() const {
        const SpaceGroup_Record& candidate = Subgroups(Kept + 1);
        for (int j = 1; j <= Kept; ++j)
            if (Is_Same_Group(Subgroups(j), candidate)) return true;
        return false;
    }

    // Tries the set, and then in a centric group the set with the centre of symmetry, until a
    // group found before turns up.
    void Try(std::vector<std::string> set) {
        bool with_inversion = false;
        for (;;) {
            if (Kept == Subgroups.size()) {
                Full = true;
                return;
            }
            SpaceGroup_Record& candidate = Subgroups(Kept + 1);
            Build_Subgroup(set, candidate);
            // A set that the construction cannot turn into a group gives no subgroup.
            if (candidate.Multiplicity == 0 || Is_Duplicate()) return;
            Derive_Hall_Symbol(candidate);
            settings_detail::Confirm_Table_Identity(candidate);
            ++Kept;
            if (Spg.Centring == 1 || with_inversion) return;
            set.push_back(Inversion);
            with_inversion = true;
        }
    }
};

void Mark_Members(const SpaceGroup_Record& Spg, const Array<SpaceGroup_Record, 1>& Subgroups,
                  int n_subgroups, Array<bool, 2>& Membership) {
    if (Membership.extent(1) < Spg.Multiplicity || Membership.extent(2) < n_subgroups)
        Membership.resize(std::max(Membership.extent(1), Spg.Multiplicity),
                          std::max(Membership.extent(2), n_subgroups));
    Membership.fill(false);
    for (int s = 1; s <= n_subgroups; ++s) {
        const SpaceGroup_Record& sub = Subgroups(s);
        const int n_sub = std::min(sub.Multiplicity, sub.Operator_Texts.size());
        int q = 1;
        for (int i = 1; i <= Spg.Multiplicity; ++i)
            for (int j = q; j <= n_sub; ++j) {
                if (!Same_Text(sub.Operator_Texts(j), Spg.Operator_Texts(i))) continue;
                Membership(i, s) = true;
                q = j + 1;
                break;
            }
    }
}

}  // namespace

void Enumerate_Subgroups(const SpaceGroup_Record& Spg, Array<SpaceGroup_Record, 1>& Subgroups,
                         int& Num_Subgroups, Array<bool, 2>* Membership) {
    for (SpaceGroup_Record& sub : Subgroups) Reset_SpaceGroup(sub);
    Num_Subgroups = 0;
    // The subgroups are built one after the other; the caller's lattice and axes come back.
    const Saved_Group_State group_state;
    if (!Has_Block_Layout(Spg)) {
        Set_Symmetry_Error("Incomplete space group on: Enumerate_Subgroups");
        return;
    }
    const int m = Block_Size(Spg);
    std::vector<std::string> base;
    for (int i = 2; i <= Spg.Num_Lattice_Points; ++i)
        base.push_back(Generator_Text(Spg, 1 + (i - 1) * m));

    Enumeration e{Spg, Subgroups, {}};
    if (Spg.Centring != 1) e.Inversion = Generator_Text(Spg, Spg.Num_Reduced_Ops + 1);
    e.Try(base);
    for (int i = 2; i <= m && !e.Full; ++i) {
        std::vector<std::string> set = base;
        set.push_back(Generator_Text(Spg, i));
        e.Try(set);
    }
    for (int i = 2; i <= m - 1 && !e.Full; ++i)
        for (int l = i + 1; l <= m && !e.Full; ++l) {
            std::vector<std::string> set = base;
            set.push_back(Generator_Text(Spg, i));
            set.push_back(Generator_Text(Spg, l));
            e.Try(set);
        }
    Num_Subgroups = e.Kept;
    if (e.Full || Membership == nullptr) return;
    Mark_Members(Spg, Subgroups, e.Kept, *Membership);
}

}  // namespace quarnel
