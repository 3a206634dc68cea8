#include "engine/cycle/model_snapshot.h"

#include <algorithm>

#include "engine/storage/data_model.h"

namespace engine {

namespace {

// Every value and multiplier, in one order.
template <class Visit>
void visit_model(Visit&& visit) {
    const int patterns = std::clamp(Dimensions.Number_of_Patterns, 0, NPATT);
    const int phases = std::clamp(Phase_Flags.Nph, 0, NPHT);
    auto& gp = Global_Params;
    auto& pp = Phase_Pattern_Params;
    for (int p = 1; p <= patterns; ++p) {
        for (int s = 1; s <= NGL; ++s) {
            visit(gp.Global_Param_Values(s, p));
            visit(gp.Global_Param_Codes(s, p));
        }
        for (int s = 1; s <= MPAR; ++s)
            for (int f = 1; f <= phases; ++f) {
                visit(pp.Phase_Param_Values(f, s, p));
                visit(pp.Phase_Param_Codes(f, s, p));
            }
    }
    auto& pf = Phase_Flags;
    int atoms = 0;
    for (int f = 1; f <= phases; ++f) atoms += std::max(pf.Nat(f), 0);
    auto& at = Atom_Arrays;
    for (int s = 1; s <= NAT_P; ++s)
        for (int a = 1; a <= std::min(atoms, NATS); ++a) {
            visit(at.xl(a, s));
            visit(at.xl_Code(a, s));
        }
    for (int f = 1; f <= phases; ++f)
        for (int k = 1; k <= std::clamp(pf.Nvk(f), 0, N_EQ); ++k)
            for (int c = 1; c <= 3; ++c) {
                visit(pf.Kvec_Values(f, c, k));
                visit(pf.Kvec_Codes(f, c, k));
            }
    for (int set = 1; set <= Max_Mag_Domain_Sets; ++set) {
        auto& d = pf.Mag_Domain_Sets(set);
        for (int i = 1; i <= std::clamp(d.Domain_Count, 0, Max_Mag_Domains); ++i)
            for (int w = 1; w <= 2; ++w) {
                visit(d.Populations(w, i));
                visit(d.Population_Codes(w, i));
            }
    }
}

}  // namespace

void Take_Model_Snapshot(Model_Snapshot& snapshot) {
    snapshot.values.clear();
    visit_model([&](float& x) { snapshot.values.push_back(x); });
}

void Restore_Model_Snapshot(const Model_Snapshot& snapshot) {
    std::size_t size = 0;
    visit_model([&](float&) { ++size; });
    if (size != snapshot.values.size()) return;
    std::size_t k = 0;
    visit_model([&](float& x) { x = snapshot.values[k++]; });
}

}  // namespace engine
