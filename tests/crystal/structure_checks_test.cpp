// The numbers of a structure a program is given: each field at fault is named with its atom.
#include "crystal/structure_checks.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace quarnel;

// Spoils one field at a time in a sound structure and checks that the fault text starts with the
// atom's label and names the kind of field.
TEST(StructureChecks, EveryFieldAtFaultIsNamed) {
    Cell_Type cell;
    Setup_Cell_Metrics(Vec3{5, 6, 7}, Vec3{90, 100, 90}, cell);
    Atom_List_Record atoms;
    Allocate_Atom_List(2, atoms);
    atoms.Atoms(1).Label = "Fe1";
    atoms.Atoms(2).Label = "O1";
    // Coordinates up to 1000 in size are accepted, the limit included; 1000.5 below is refused.
    atoms.Atoms(2).Position = Vec3{0.1f, -999.0f, 1000.0f};
    EXPECT_EQ(Structure_Number_Fault(cell, atoms), "");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct {
        // A plain function pointer takes only lambdas without captures, so they ask numeric_limits
        // for NaN and infinity instead of using the locals above.
        void (*spoil)(Atom_Record&);
        const char* fault;
    } cases[] = {
        {[](Atom_Record& a) { a.Position(2) = 1000.5f; }, "a coordinate"},
        {[](Atom_Record& a) { a.Position(3) = -2.0e30f; }, "a coordinate"},
        {[](Atom_Record& a) { a.Position(1) = std::numeric_limits<float>::quiet_NaN(); },
         "a coordinate"},
        {[](Atom_Record& a) { a.Biso = std::numeric_limits<float>::infinity(); },
         "temperature factor, occupancy or charge"},
        {[](Atom_Record& a) { a.Occ = -std::numeric_limits<float>::infinity(); },
         "temperature factor, occupancy or charge"},
        {[](Atom_Record& a) { a.Charge = std::numeric_limits<float>::quiet_NaN(); },
         "temperature factor, occupancy or charge"},
        {[](Atom_Record& a) { a.Aniso(4) = std::numeric_limits<float>::quiet_NaN(); },
         "anisotropic"},
    };
    for (const auto& c : cases) {
        // A fresh copy per case keeps one fault from hiding the next.
        Atom_List_Record spoilt = atoms;
        c.spoil(spoilt.Atoms(2));
        const std::string fault = Structure_Number_Fault(cell, spoilt);
        // rfind from position 0 can match only at the start of the text.
        EXPECT_EQ(fault.rfind("Atom O1: ", 0), 0u) << fault;
        EXPECT_NE(fault.find(c.fault), std::string::npos) << fault;
    }
    Cell_Type bad = cell;
    bad.Lengths(2) = nan;
    EXPECT_NE(Structure_Number_Fault(bad, atoms), "");
    // Restores the good length, so that the angle is the only fault left.
    bad = cell;
    bad.Angles(1) = inf;
    EXPECT_NE(Structure_Number_Fault(bad, atoms), "");
}

}  // namespace
