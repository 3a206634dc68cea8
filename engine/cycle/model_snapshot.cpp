/*
 * Keeps the model's floats as one flat vector whose layout is simply the order in which
 * visit_model walks the global blocks. Taking a snapshot appends along that walk, while restoring
 * and comparing repeat it with a running index, so an edit to its loops changes all three
 * together. The loop bounds come from the live counts, which is why restoring and comparing first
 * measure the walk against the stored size. The phase cells are copied whole beside the vector.
 */
#include "engine/cycle/model_snapshot.h"

#include <algorithm>
#include <cstring>

#include "engine/storage/data_model.h"

namespace engine {

namespace {

// Every value and multiplier, in one order, then what the reports derive from them (`derived`).
template <class Visit, class Derived>
void visit_model(Visit&& visit, Derived&& derived) {
    // The counts are clamped to the array dimensions, so a zero or negative one gives an empty
    // loop and a large one cannot index past the storage.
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
    // The atoms of the phases share one running index, so the bound is the sum over the phases. A
    // negative count adds nothing: 3, -1 and 5 give 8 atoms, and NATS caps the loop.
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
    // What the reports derive from the values and the calculation reads.
    auto& pb = Pattern_Block;
    for (int p = 1; p <= patterns; ++p) {
        for (int k = 1; k <= 2; ++k) {
            derived(pb.Lambda(k, p));
            derived(pb.Lambda_Weights(k, p));
        }
        derived(pb.Dtt1_Total(p));
        derived(pb.Dtt2_Total(p));
        derived(pb.Dtt1t_Total(p));
        derived(pb.Dtt2t_Total(p));
        for (int f = 1; f <= phases; ++f) {
            for (int i = 1; i <= 6; ++i) {
                derived(pb.Saved_Cell(f, i, p));
                derived(pb.Phase_Pattern_Cell(f, i, p));
            }
            for (int i = 1; i <= 3; ++i) derived(pb.Phase_Volume(i, f, p));
        }
    }
    for (int f = 1; f <= phases; ++f)
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) {
                derived(pf.Phase_Cr_Orth(f, i, j));
                derived(pf.Phase_Orth_Cr(f, i, j));
                derived(pf.Phase_Orth_Cr_T(f, i, j));
            }
    auto& pa = Parameter_Arrays;
    const int n =
        std::clamp(Run_Controls.Num_Refined_Params, 0, std::min(pa.VALX.size(), pa.SVALX.size()));
    for (int j = 1; j <= n; ++j) {
        derived(pa.VALX(j));
        derived(pa.SVALX(j));
    }
}

template <class Visit>
void visit_model(Visit&& visit) {
    visit_model(visit, visit);
}

int snapshot_phases() {
    return std::clamp(Phase_Flags.Nph, 0, NPHT);
}

}  // namespace

void Take_Model_Snapshot(Model_Snapshot& snapshot) {
    snapshot.values.clear();
    visit_model([&](float& x) { snapshot.values.push_back(x); });
    snapshot.cells.clear();
    for (int f = 1; f <= snapshot_phases(); ++f)
        snapshot.cells.push_back(Phase_Flags.Phase_Cell(f));
}

// Counts before it writes, so a mismatch leaves the model untouched instead of half restored. One
// more refined parameter, for example, lengthens the walk by two floats (VALX and SVALX), and the
// snapshot no longer fits. The loop counts are not among the visited values, so the writing walk
// keeps the same bounds.
void Restore_Model_Snapshot(const Model_Snapshot& snapshot) {
    std::size_t size = 0;
    visit_model([&](float&) { ++size; });
    if (size != snapshot.values.size() ||
        snapshot.cells.size() != static_cast<std::size_t>(snapshot_phases()))
        return;
    std::size_t k = 0;
    visit_model([&](float& x) { x = snapshot.values[k++]; });
    for (int f = 1; f <= snapshot_phases(); ++f)
        Phase_Flags.Phase_Cell(f) = snapshot.cells[static_cast<std::size_t>(f - 1)];
}

// The derived visitor compares nothing but must still advance k, or the index would lose step with
// the walk.
bool Model_Equals_Snapshot(const Model_Snapshot& snapshot) {
    std::size_t size = 0;
    visit_model([&](float&) { ++size; });
    if (size != snapshot.values.size()) return false;
    // Bit for bit, the values alone (what is derived from them follows them): a value that moved
    // by its last place has moved.
    std::size_t k = 0;
    bool same = true;
    visit_model(
        [&](float& x) {
            const float kept = snapshot.values[k++];
            // Unlike ==, memcmp tells 0.0 from -0.0 and finds a NaN equal to the same NaN.
            same = same && std::memcmp(&x, &kept, sizeof x) == 0;
        },
        [&](float&) { ++k; });
    return same;
}

}  // namespace engine
