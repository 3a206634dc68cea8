/*
 * Lets the set-up run without the real routines, by noting calls in the shared record Stand_Ins
 * and storing prepared reflections. Generation and reading differ only in their counter: both pass
 * to append_reflections, which fills Reflection_Arrays and sets the count of the phase. Phases of
 * a pattern must be filled in ascending order, because each one starts behind the counts of those
 * before it. The record builds up until Reset_Stand_Ins clears it.
 */
#include "stand_ins.h"

#include <string>

#include "engine/setup/setup_services.h"
#include "engine/storage/data_model.h"

namespace engine {

using setup_test::Stand_Ins;

void Init_Axial_Asym_Tables() {
    ++Stand_Ins.axial_calls;
}

// The set-up's tests hold no rigid-body phase whose groups a check could build.
void Check_Rigid_Group_Setup() {}

namespace {

// The reflections of phase f, after those of the phases before it in pattern n.
void append_reflections(int n, int f) {
    auto& ra = Reflection_Arrays;
    int before = 0;
    for (int g = 1; g < f; ++g) before += Pattern_Block.Phase_Refl_Count(g, n);
    // A phase for which the test gave no list gets an empty one, and so a count of 0.
    const auto& list = f <= static_cast<int>(Stand_Ins.reflections.size())
                           ? Stand_Ins.reflections[f - 1]
                           : std::vector<setup_test::Stand_In_Reflection>{};
    int j = before;
    for (const auto& r : list) {
        // A full array cuts the list short, and the count below covers only what was stored.
        if (j == Dimensions.MaxREFLX) break;
        ++j;
        // The offset 128 keeps indices from -128 to 127 within one byte each: code 1 with (1, -1,
        // 0) packs to 0x01817F80.
        ra.IREFS(j, n) = (r.code << 24) | ((r.h + 128) << 16) | ((r.k + 128) << 8) | (r.l + 128);
        ra.MLT(j, n) = r.mult;
        ra.IHKL(j, n) = r.ivk;
        for (int c = 1; c <= 6; ++c) ra.REFS(j, c, n) = r.refs[c - 1];
    }
    Pattern_Block.Phase_Refl_Count(f, n) = j - before;
}

}  // namespace

void Generate_Reflections(int n, int, int phase) {
    ++Stand_Ins.generate_calls;
    append_reflections(n, phase);
}

void Read_Reflection_File(int n, int, int phase) {
    ++Stand_Ins.read_calls;
    append_reflections(n, phase);
}

void Load_Scatt_Tables(int ipat, int iph, int Nat, int Nsc, int lambda_column, int Jtyp) {
    Stand_Ins.scattering_calls.push_back(
        std::to_string(ipat) + " " + std::to_string(iph) + " " + std::to_string(Nat) + " " +
        std::to_string(Nsc) + " " + std::to_string(lambda_column) + " " + std::to_string(Jtyp));
}

void Check_Scatt_Coeffs(int j, int ipat) {
    Stand_Ins.check_calls.push_back(std::to_string(j) + " " + std::to_string(ipat));
}

void Set_Cylinder_Absorption(float muR) {
    Stand_Ins.cylinder_calls.push_back(muR);
}

}  // namespace engine
