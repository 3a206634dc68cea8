// Phase-block records of every kind read by the phase-record readers, written by the
// control-file writer and read again: the same data model, member by member, and the same text
// when written a second time.

#include <functional>
#include <string>
#include <vector>

#include "engine/control/phase_records.h"
#include "engine/control/phase_test_support.h"
#include "engine/output/zid_write_steps.h"
#include "output_test_support.h"

namespace {

using namespace engine;
using output_test::Members_Not_Same;

// One row of the table: what must stand in the data model before the reading, the records to read,
// and which readers and writers take them. Rows are filled by position, and the three flags
// default to false, so a row stops at the last flag it needs.
struct Roundtrip_Case {
    // Becomes the last part of the test's name, so it must be unique among the rows and hold
    // letters and digits only.
    std::string name;
    // The phase-table entries the phase loop sets before the records.
    std::function<void()> head;
    // The records exactly as the readers get them. The counts and flags that head sets must agree
    // with them, since the readers learn from the phase table how many records to expect.
    std::string text;
    // Set for a text that begins with atom records. The profile readers and writers then run as
    // well, even with profile false, because the propagation vectors follow the atoms.
    bool atoms = false;
    bool profile = false;
    bool constraints = false;
};

// Sets up a phase for a text of atoms. The count becomes Nat, which Read hands to the atom reader,
// so it must equal the atoms in the text: MixedAtoms has O1, Fe1, Cu1 and Ni1 and passes 4. In the
// same way nvk must match the vectors at the end: MultiVectorAtom passes 2 and closes with 0.5 0 0
// and 0 0.5 0, each followed by its line of codes.
void Atom_Head(int jbt, int nvk, int count) {
    Phase_Flags.Nph = 1;
    Phase_Flags.Nat(1) = count;
    Phase_Flags.Jbt(1) = jbt;
    Phase_Flags.Nvk(1) = nvk;
    // The lattice decides whether a propagation vector is equivalent to its opposite.
    Phase_Flags.Phase_SpaceGroup(1).Lattice_Type = "P";
}

// Phase 1 contributing to pattern 1, in the triclinic Laue class and with profile code 7. That
// code is the one Block_Head assumes by default, so a row that changes it must also change the
// number of asymmetry values in its text.
void Profile_Head() {
    Phase_Flags.Nph = 1;
    Phase_Flags.Jbt(1) = 0;
    Phase_Flags.Laue(1) = 1;
    Pattern_Block.Phase_Contribution(1, 1) = 1;
    Pattern_Block.Phase_Npr(1, 1) = 7;
}

// Starts from Profile_Head and then replaces some of its entries. The call has to come first: made
// last, it would put Jbt back to 0 and the profile code back to 7.
void Model_Head(int sol, int str, int npr, int jbt, int furth) {
    Profile_Head();
    Phase_Flags.Sol(1) = sol;
    Phase_Flags.Str(1) = str;
    Phase_Flags.Jbt(1) = jbt;
    Phase_Flags.Furth(1) = furth;
    Pattern_Block.Phase_Npr(1, 1) = npr;
}

// The records a constant-wavelength pattern block opens with, up to the asymmetry.
std::string Block_Head(const std::string& cell, int strain_model = 0, int size_model = 0,
                       bool npr7 = true) {
    // The two model numbers stand as the last word of their records: strain_model 7 ends the scale
    // line as "0.0  0.0  0.0  7", and size_model 1 ends the width line as "0.0  0.0  1". The lines
    // a row adds after this block must be those that the two numbers call for.
    std::string t = "!-------> Profile Parameters for Pattern #  1\n";
    t += "  0.12345E-01  0.5  0.25  0.0  0.0  0.0  " + std::to_string(strain_model) + "\n";
    t += "  11.0  81.0  0.0  0.0  0.0  0.0\n";
    t += "  0.012 -0.023  0.034  0.0  0.045  0.0  0.0  " + std::to_string(size_model) + "\n";
    t += "  21.0  31.0  41.0  0.0  51.0  0.0  0.0\n";
    t += "  " + cell + "\n";
    t += "  61.0  61.0  61.0  0.0  0.0  0.0\n";
    // Code 7 takes eight values here and as many codes, the others six. With the wrong count the
    // reader would take the records that follow out of step.
    t += npr7 ? "  0.1 0.2 0.3 0.4 0.5 0.6 0.7 0.8\n  0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0\n"
              : "  0.1 0.2 0.3 0.4 0.5 0.6\n  0.0 0.0 0.0 0.0 0.0 0.0\n";
    return t;
}

Roundtrip_Case Atoms(std::string name, int jbt, int nvk, int count, std::string text) {
    // The head is captured by value because it runs long after this function has returned, and
    // runs again before every later reading of the same case. Only the atoms flag is set.
    return {std::move(name), [=] { Atom_Head(jbt, nvk, count); }, std::move(text), true};
}

// The strain and size models go into the text alone, the other numbers into the phase table.
// PlateletThenAxialVector passes strain 7 and size 1, which end the scale and width lines, while
// npr 7 goes to Model_Head. Its own lines then give the size direction 0 0 1 before the strain
// direction 1 0 0.
Roundtrip_Case Model(std::string name, int sol, int str, int strain, int size, int npr, int jbt,
                     int furth, const std::string& lines) {
    // The same npr sets the profile code and the length of the asymmetry record, so the two cannot
    // disagree: NoLorentzianStrainBelowNpr7 passes 5 and gets six values.
    return {std::move(name), [=] { Model_Head(sol, str, npr, jbt, furth); },
            Block_Head("5 5 5 90 90 90", strain, size, npr == 7) + lines, false, true};
}

// In most records a line of values is followed by a line of their codes. Many records give a
// different figure to each slot, such as 1 2 3 4 5 6 7 with codes 11 21 31 41 51 61 71, so that
// two slots exchanged on the way out or in show up as a difference; equal figures would hide it.
const std::vector<Roundtrip_Case> Cases = {
    Atoms("NuclearIsotropicAndAnisotropic", 0, 0, 2,
          "Fe1    FE     0.12500  0.25000  0.37500  0.45000  0.50000   3   4   0    1   # iron\n"
          "                 11.00     0.00     21.00    31.00     0.00\n"
          "O1     O      0.50000  0.00000  0.25000  0.80000  1.00000   0   0   2    2\n"
          "                  0.00     0.00     0.00     0.00     0.00\n"
          "  0.00100  0.00200  0.00300 -0.00040  0.00050  0.00060\n"
          "    41.00    41.00    51.00     0.00     0.00     0.00\n"),
    Atoms("FormFactorObjectsWithAndWithoutBetas", 0, 0, 2,
          "Ce1 CE 0 0 0 0.3 1 0 0 5 1\n0 0 0 0 0\n"
          "1 2 3 4 5 6 7\n11 21 31 41 51 61 71\n8 9 10 11 12 13 14\n0 0 0 0 0 0 0\n"
          "0.01 0.02 0.03 0.004 0.005 0.006\n81 0 0 0 0 0\n"
          "Ce2 CE 0.5 0.5 0.5 0.3 1 0 0 -5 1\n0 0 0 0 0\n"
          "-1 -2 -3 -4 -5 -6 -7\n0 0 0 0 0 0 0\n-8 -9 -10 -11 -12 -13 -14\n0 0 0 0 0 0 91\n"),
    Atoms("ProfileMatchingPhase", 2, 0, 1,
          "Si Si 0.125 0.125 0.125 0.4 1 0 0 2 1\n11 21 31 41 51\n"
          "0.001 0.001 0.001 0 0 0\n61 61 61 0 0 0\n"),
    Atoms("SashScatterers", 0, 0, 2,
          "S1 SASH 0 0 0 0 1 0 0 4 7\n0 0 0 0 0\n"
          "1 1 1 1 1 1 1\n0 0 0 0 0 0 0\n2 2 2 2 2 2 2\n0 0 0 0 0 0 0\n"
          "YLMP 2 0.2 0.2 0.2 0.2 0.2 0.2 0.2 0.2 0.2\n"
          "1 0 1 2 -1 1\n"
          "S2 SASH 0 0 0 0 1 0 0 4 7\n0 0 0 0 0\n"
          "1 1 1 1 1 1 1\n0 0 0 0 0 0 0\n2 2 2 2 2 2 2\n0 0 0 0 0 0 0\n"
          "klj 1 0.3 0.1 0.1 0.1 0.0 0.1 0.1 0.1 0.0\n"
          "3 4\n"),
    Atoms("OrdinaryMagnetic", 1, 1, 1,
          "Mn1  MN    1   1  0.1 0.2 0.3 0.5  1.0   3.0 4.0 5.0\n"
          " 11 21 31 0 0 41 51 61\n"
          " 0.5 0.6 0.7 0.01 0.02 0.03 0.25\n"
          " 71 81 91 0 0 0 101\n"
          " 0.5 0 0\n 0 0 0\n"),
    Atoms("ConicalMagnetic", 5, 1, 1,
          "Mn1  MN    1   1  0.1 0.2 0.3 0.5  1.0   3.0 40.0 0.25\n"
          " 0 0 0 0 0 11 21 31\n"
          " 10.0 20.0 0.0 0.0 0.0 0.0 0.0\n"
          " 41 51 0 0 0 0 0\n"
          " 0.5 0 0\n 0 0 0\n"),
    // The unused slots of the last multipole group stay zero: the record gives four values.
    Atoms("MixedAtoms", 10, 1, 4,
          "O1 O 0 0 0 0 0.5 1 0 0 0 0\n0 0 0 0 0\n"
          "Fe1 FE 1 1 0.25 0.25 0.25 0.3 1 3 2\n11 0 0 0 0\n"
          "1.5 2.5 3.5 0.1 0.2 0.3 0.5\n21 31 41 0 0 0 51\n"
          "0.001 0.002 0.003 0 0 0\n61 0 0 0 0 0\n"
          "Cu1 MULT 0 0 0.5 0.5 0.5 0.3 1 4 0\n0 0 0 0 0\n"
          "1 1 1 1 1 1 1\n0 0 0 0 0 0 0\n2 2 2 2 2 2 2\n0 0 0 0 0 0 0\n"
          "3 3 3 3 3 3 3\n0 0 0 0 0 0 0\n4 4 4 4 4 4 4\n0 0 0 0 0 0 0\n"
          "5 5 5 5 0 0 0\n71 0 0 0 0 0 0\n"
          "4 4 2 2 2 2\n"
          "1 2 Cu1 O1 O2 O3\n"
          "Ni1 QUAD 0 0 0.5 0 0 0.3 1 5 0\n0 0 0 0 0\n"
          "1 2 3 4 5 6 7\n0 0 0 0 0 0 0\n8 9 10 11 0 0 0\n0 0 0 81 0 0 0\n"
          "3 1 0 0 0 0\n"
          "30.0 0.0 0.0 1.0\n"
          "0.01 0.02 0.03 0 0 0\n0 0 0 0 0 0\n"
          " 0.5 0 0\n 0 0 0\n"),
    Atoms("MultiVectorAtom", 15, 2, 1,
          "Ho1 HO 1 1 0 0 0 0.2 1 1 2\n0 0 0 0 0\n"
          "1 2 3 4 5 6 0.5\n11 21 31 41 51 61 71\n"
          "7 8 9 10 11 12 0.25 1 2\n81 0 0 0 0 0 0\n"
          "13 14 15 16 17 18 0.75 0 0\n0 0 0 0 0 0 91\n"
          " 0.5 0 0\n 0 0 0\n 0 0.5 0\n 0 0 0\n"),
    Atoms("RigidBodyRolesAndCylindricalMembers", 4, 0, 4,
          "O   O  0.1 0.2 0.3 0.5 1.0 2 0 0 1\n11 21 31 0 0 99\n"
          "0.001 0.002 0.003 0 0 0\n0 0 0 0 0 0\n"
          "C1  C  0.25 0.25 0.25 1.0 1.0 0 0 0 1\n0 0 0 0 0 0 41 0\n"
          "1.5 90.0 0.5 0.1 0.2 0.3 0 0 1 -21\n51 0 0 0 0 0 0\n"
          "C2  C  0 0 0 1.0 1.0 0 0 0 1\n61 0 0 0 0 0 0 0\n"
          "2.0 0.0 1.0 0 0 0 0 0\n71 0 0 0 0 0 0\n"
          "C10 C  0 0 0 1.0 1.0 0 0 0 1\n0 0 0 0 0 0 0 0\n"
          "1.0 180.0 -1.0 0 0 0 0 0\n0 0 0 0 0 0 0\n"),
    Atoms("RigidBodySphericalGroup", 4, 0, 2,
          "Fe1 FE 0 0 0 1 1 0 90.0 45.0 1\n0 0 0 0 0 0 0 0\n"
          "1.0 90.0 180.0 0.1 0.2 0.3 30.0 0 1 0\n0 0 0 21 0 0 0\n"
          "Fe2 FE 0 0 0 1 1 0 0 0 1\n0 0 0 0 0 0 0 0\n"
          "2.0 45.0 60.0 0 0 0 0 0\n31 0 0 0 0 0 0\n"),
    {"SymmetryModes",
     [] {
         // Atom_Head sets one phase, so the second is added after it. Phase 2 has no atoms, and
         // the text is that of phase 1 alone.
         Atom_Head(6, 0, 1);
         Phase_Flags.Nph = 2;
         Phase_Flags.Nat(2) = 0;
     },
     "Ti1 TI 0 0 0 0.5 1 0 0 0 0\n0 0 0 0 0\n"
     "V_MODES 2\n"
     "  1 Ti1 GM4- 0.1 0.2 0.3 0.5\n"
     "  2 Ti1 GM4- 0.2 0.2 0.3 0.5\n"
     "A_MODES 3 1 0 1\n"
     "Max_Amplitude 1.5\n"
     "A1_GM4-  0.1 11.0\n"
     "A2_GM4-  0.2 21.0\n"
     "A3_GM4-  0.3 31.0\n",
     true},
    {"NormalBlock", Profile_Head, Block_Head("5.1 5.2 5.3 90 95 90"), false, true},
    {"TimeOfFlightBlock",
     [] {
         // The pattern type and the profile code are set after Profile_Head, whose code 7 would
         // otherwise stand. The text is spelled out because Block_Head gives only the
         // constant-wavelength layout.
         Profile_Head();
         Pattern_Block.Uni(1) = 1;
         Pattern_Block.Phase_Npr(1, 1) = 10;
     },
     "!\n 1 0 0 0 0 0 0\n 0 0 0 0 0 0\n 1 2 3 0 0 0 0 0\n 0 0 0 0 0 0 0\n"
     " -1 -2 -3 -4 -5\n 11 21 31 41 51\n"
     " 5 5 5 90 90 90\n 0 0 0 0 0 0\n"
     " 0 0 0.1 0.2 0.3 0.4\n 0 0 0 0 0 0\n"
     " 9 8 7 6 0 0\n 61 0 0 0 0 0\n"
     " 0.5 71 0.6 81\n",
     false, true},
    Model("ShiftOnly", 1, 2, 0, 0, 7, 0, 0, " 0.1 0.2 0.3 0\n 0 0 0\n 1 2 3 4 5 6\n 0 0 0 0 0 0\n"),
    Model("ShiftConditions", 1, 5, 0, 0, 7, 0, 0,
          " 0 0 0 -3\n 0 0 0\n 1 0 0 2 0 0.11 0\n 0 1 0 2 0 0.22 0\n 0 0 1 2 1 0.33 0\n"),
    Model("QuadraticAndQuarticShifts", 1, 5, 0, 0, 7, 0, 0,
          " 0 0 0 101\n 0 0 0\n 1 2 3 4 5 6\n 0 0 0 0 0 0\n 7 8 9 10 11\n 0 0 0 0 0\n"
          " 12 13 14 15 16\n 0 0 0 0 0\n 17 18 19 20 21\n 0 0 0 0 0\n"),
    Model("PlateletThenAxialVector", 0, 0, 7, 1, 7, 0, 0, " 0 0 1\n 1 0 0\n 0.002 0\n"),
    Model("QuadraticFormSize", 0, 2, 0, 0, 7, 0, 0, " 1 2 3 4 5 6\n 0 0 0 0 0 0\n"),
    Model("SizeConditions", 0, 0, 0, -2, 7, 0, 0,
          " 1 0 0 0 0 0 0 0 0.7 0\n 0 0 1 1 0 0 0 0 0.8 0\n"),
    Model("TwelveStrainParameters", 0, 1, 0, 0, 7, 0, 0,
          " 1 2 3 4 5 6\n 0 0 0 0 0 0\n 7 8 9 10 11 12\n 0 0 0 0 0 0\n"),
    // The harmonic strain of the triclinic class has six coefficients.
    Model("HarmonicStrainOfModelOne", 0, 4, 1, 0, 7, 0, 0,
          " 1 2 3 4 5\n 0 0 0 0 0\n 6 0 0 0 0\n 0 0 0 0 0\n 0.003 0\n"),
    Model("SizeThenStrainModelThree", 0, -1, 3, 0, 7, 0, 0,
          " 1 2 3 4 5 6\n 0 0 0 0 0 0\n 7 8 9 10 11 12\n 0 0 0 0 0 0\n 0.004 0\n"),
    Model("NoLorentzianStrainBelowNpr7", 0, 1, 3, 0, 5, 0, 0, " 1 2 3 4 5 6\n 0 0 0 0 0 0\n"),
    Model("FurtherParametersOfARigidBodyPhase", 0, 5, 0, 0, 7, 4, 2, " Tdep 0.5 11\n Tfac 1.5 0\n"),
    {"SpecialReflections",
     [] {
         Profile_Head();
         // Two special reflections, one for each line that follows the block in the text.
         Pattern_Block.Nsp_Ref(1, 1) = 2;
     },
     Block_Head("5 5 5 90 90 90") + " 1 0 1 0  0.1 11 0.2 0 0.3 0 0.4 0 0.5 0\n" +
         " 2 2 0 1  1 0 2 0 3 0 4 0 5 21\n",
     false, true},
    {"PropagationVectorsAndChiralFractions",
     [] {
         Profile_Head();
         // Set here and not in the test, which puts the number of patterns back to 1 before it
         // calls the head for another reading.
         Dimensions.Number_of_Patterns = 2;
         Phase_Flags.Jbt(1) = 1;
         Phase_Flags.Nvk(1) = 2;
         Phase_Flags.Nvk_Sign(1) = "N";
         Phase_Flags.Phase_SpaceGroup(1).Lattice_Type = "P";
         // Takes back the contribution that Profile_Head sets. The text therefore has no profile
         // block for pattern 1 and opens with the two propagation vectors, 0.1 0 0 and its
         // opposite.
         Pattern_Block.Phase_Contribution(1, 1) = 0;
     },
     " 0.1 0 0\n 11 0 0\n -0.1 0 0\n 0 0 0\n! Chiral fraction + code\n 0.3 21\n"
     "! Chiral fraction + code\n 0.4 0\n",
     false, true},
    {"SoftConstraints",
     [] {
         Phase_Flags.Nph = 2;
         // Twelve atoms in phase 1 put those of phase 2 at 13 to 15 of the atom arrays. The label
         // O1 stands both at 5 and at 13, so a search that began at the first atom would meet the
         // one of the wrong phase.
         Phase_Flags.Nat(1) = 12;
         Phase_Flags.Nat(2) = 3;
         Atom_Arrays.Atom_Label(5) = "O1";
         Atom_Arrays.Atom_Label(13) = "O1";
         Atom_Arrays.Atom_Label(14) = "Fe1";
         // Longer than the four characters of a label field: the constraint names this atom as
         // Ca12.
         Atom_Arrays.Atom_Label(15) = "Ca1234";
         // Two distances, one angle and, below, two moments: the numbers of lines under the three
         // headings of the text.
         Phase_Flags.Dis(2) = 2;
         Phase_Flags.Ang(2) = 1;
         Phase_Flags.Soft_Moment_Count(2) = 2;
     },
     "! Soft distance constraints:\n"
     "O1   Fe1    1   0.5 0.5 0.0  2.05 0.0\n"
     "O1   Ca12  -2   0.0 0.0 1.0  3.10 0.02\n"
     "! Soft angle constraints:\n"
     "Fe1  O1   O1    2  27  0 0 0  0 0 1  120.0 0.0\n"
     "! Soft moment constraints:\nMn  3.5  0.0\nFe  4.0  0.1\n",
     false, false, true},
};

// Read and Write take the same row and go through its records in the same order, so what one
// writes the other can take back. All else passes through the engine's global data model, which
// the tests must reset between two readings.
class Records_Roundtrip : public phase_test::Phase_Fixture,
                          public ::testing::WithParamInterface<Roundtrip_Case> {
  protected:
    // The soft-constraint case is phase 2 of its job; the others phase 1.
    int Phase() const { return GetParam().constraints ? 2 : 1; }

    // Each reader goes on from where the one before stopped in the fed text. After an error the
    // later readers are skipped, so that the first error is the one reported; the caller has to
    // check the error code.
    void Read(const std::string& text) {
        const Roundtrip_Case& c = GetParam();
        Feed(text);
        const int n = Phase();
        if (c.atoms) Read_Atom_Records(n, Phase_Flags.Nat(n));
        // The profile records end with the propagation vectors, also of a phase that takes part
        // in no pattern.
        if ((c.atoms || c.profile) && quarnel::FindFMT_Error_Code == 0) Read_Profile_Records(n);
        if (c.constraints && quarnel::FindFMT_Error_Code == 0) Read_Soft_Constraints(n);
    }

    // The text and the writer's state are new at each call, so two calls can differ only through
    // the data model.
    std::string Write() const {
        const Roundtrip_Case& c = GetParam();
        const int n = Phase();
        zid_out::Zid_Text out;
        zid_out::Writer_State state;
        if (c.atoms) zid_out::Write_Atom_Records(out, state, n);
        if (c.atoms || c.profile) zid_out::Write_Phase_Pattern_Records(out, n);
        // Written for every row, though only the constraint row reads such records back. If
        // another row got any, they would be left over in the text and the check for a remaining
        // line would fail.
        zid_out::Write_Phase_Closing_Records(out, n);
        return out.text();
    }

    std::string Errors() const {
        std::string text;
        for (const auto& line : Error_Lines()) text += line + "\n";
        return text;
    }
};

TEST_P(Records_Roundtrip, WrittenAndReadAgainIsTheSameJob) {
    const Roundtrip_Case& c = GetParam();
    c.head();
    Read(c.text);
    ASSERT_EQ(quarnel::FindFMT_Error_Code, 0) << Errors();
    // Taken before the first writing, so that nothing the writer might change in the data model
    // enters the comparison.
    const storage_test::Snapshot read = storage_test::Take_Snapshot();
    const std::string written = Write();
    EXPECT_EQ(Write(), written) << "a second writing differs";

    // The head comes after these resets, because they would wipe its entries, and it may raise the
    // number of patterns again. Without the reset, a figure the writer left out could survive from
    // the first reading and go unnoticed.
    Reset_Job_Defaults();
    Dimensions.Number_of_Patterns = 1;
    quarnel::Reset_FindFMT();
    c.head();
    Read(written);
    ASSERT_EQ(quarnel::FindFMT_Error_Code, 0) << Errors() << written;
    // Nothing may remain: a record written but not read would not show in the data model.
    EXPECT_EQ(Next_Control_Line(), "") << written;
    EXPECT_EQ(Members_Not_Same(read), std::vector<std::string>{}) << written;
    EXPECT_EQ(Write(), written);
}

// The reals of the records that the reader derives others from or that the writer writes only
// for some models, kept as they are where every other real takes extreme values: the cell (the
// reciprocal metric is formed from it, and the cell written from that) and Str1 to Str3 of the
// scale record (written as zero, with zero codes, for the strain models that do not use them).
bool Derived_From(const output_test::Extreme_Place& at) {
    const auto has = [&](std::string_view s) {
        return at.header.find(s) != std::string_view::npos;
    };
    // Only the row of the cell itself is kept; the codes below it are replaced like the others.
    if (has("#Cell Info")) return at.row == 1;
    // Words count from 1: after the scale, the shape and one more figure, Str1 to Str3 are words 4
    // to 6. The row is not tested, so their codes are kept too.
    return has("Str1") && at.word >= 4 && at.word <= 6;
}

// The same records with every real too wide for its field, filling it, tiny or negative: written,
// they read back as the same records.
TEST_P(Records_Roundtrip, ExtremeValuesAreWrittenSoThatTheyReadBack) {
    const Roundtrip_Case& c = GetParam();
    // Records read alone, with no dimension file, leave the codewords' numbers to the decoder
    // (whatever parameter tables an earlier test set up): every real here takes extreme values.
    Dimensions.MaxPARAM = 0;
    c.head();
    Read(c.text);
    ASSERT_EQ(quarnel::FindFMT_Error_Code, 0) << Errors();
    // A title line first, which the replacement leaves alone.
    const std::string extreme = output_test::Extreme_Reals("records\n" + Write(), Derived_From);
    // Drops everything up to the first line end, so a text must be passed with a title line in
    // front: "records\n" and the block gives the block alone. Without the title the first record
    // would be lost.
    const auto read_again = [&](const std::string& text) {
        Reset_Job_Defaults();
        Dimensions.Number_of_Patterns = 1;
        quarnel::Reset_FindFMT();
        c.head();
        Read(text.substr(text.find('\n') + 1));
    };
    // The reading of the extreme text is the reference here, not that of the row: the snapshot
    // below holds the extreme values, and the writer has to fit those into its records.
    read_again(extreme);
    ASSERT_EQ(quarnel::FindFMT_Error_Code, 0) << Errors() << extreme;
    const storage_test::Snapshot read = storage_test::Take_Snapshot();
    const std::string written = Write();
    // The written block has no title, so one is put in front for read_again to drop.
    read_again("records\n" + written);
    ASSERT_EQ(quarnel::FindFMT_Error_Code, 0) << Errors() << written;
    EXPECT_EQ(Members_Not_Same(read), std::vector<std::string>{}) << written;
    EXPECT_EQ(Write(), written);
}

INSTANTIATE_TEST_SUITE_P(Kinds, Records_Roundtrip, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return info.param.name; });

}  // namespace
