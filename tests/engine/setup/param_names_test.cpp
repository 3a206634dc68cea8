// Printable names of the refinable parameters: the builders, the dispatcher over the job's
// items, the parser and the list of every name.

#include "engine/setup/param_names.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "engine/storage/data_model.h"
#include "engine/storage/job_defaults.h"

namespace {

using namespace engine;

// Fixture for names built from the job's global tables. Each test starts from a reset job with one
// phase and one pattern, writes the flags, labels and codes it needs straight into those globals,
// and then calls a builder, the dispatcher, the parser or the list. Nothing is put back between
// steps inside a test, so a flag set for one check stays in force until the test clears it itself.
class Param_Names : public ::testing::Test {
  protected:
    void SetUp() override {
        // The reset comes first so that the values assigned after it hold whatever it writes. The
        // two counts matter to the parser, which refuses a phase or pattern beyond them.
        Reset_Job_Defaults();
        // The job reset keeps the state of the codes: the decoding sets it.
        Run_Controls.Codes_Decoded = false;
        Dimensions.Number_of_Patterns = 1;
        Phase_Flags.Nph = 1;
    }
    // Only NamesOfTheVariedParameters allocates NAMPAR, but the release runs after every test. It
    // also runs when an ASSERT there leaves the body early, so the names cannot leak into the next
    // test.
    void TearDown() override { Parameter_Arrays.NAMPAR.release(); }

    static std::string Atom(int atom, int slot, int phase) {
        // The string starts with text of its own, as in the two wrappers below. An expected empty
        // name then proves that the builder cleared its output and did not merely leave it alone.
        std::string name = "old";
        Get_Atom_Param_Name(atom, slot, phase, name);
        return name;
    }
    static std::string Phase(int phase, int slot, int pattern) {
        std::string name = "old";
        Get_Phase_Param_Name(phase, slot, pattern, name);
        return name;
    }
    // A pattern's own parameters belong to no phase, so their names carry only the _pat part.
    static std::string Global(int slot, int pattern) {
        std::string name = "old";
        Get_Pattern_Param_Name(slot, pattern, name);
        return name;
    }
};

TEST_F(Param_Names, AtomNames) {
    Atom_Arrays.Atom_Label(1) = "O2";
    Atom_Arrays.Atom_Label(2) = "Fe1";
    // The label is stored with trailing blanks and must be trimmed before the phase is appended:
    // the name is Biso_O1_ph12, with no gap.
    Atom_Arrays.Atom_Label(3) = "O1    ";
    Atom_Arrays.Atom_Label(4) = "Cu";
    Atom_Arrays.Atom_Label(5) = "Mn1";
    EXPECT_EQ(Atom(1, 4, 1), "Biso_O2_ph1");
    EXPECT_EQ(Atom(2, 1, 12), "X_Fe1_ph12");
    EXPECT_EQ(Atom(3, 4, 12), "Biso_O1_ph12");
    // Form factors start at slot 19, so the number is the slot less 18: slot 28 gives FF10 and
    // slot 30 gives FF12.
    EXPECT_EQ(Atom(4, 28, 2), "FF10_Cu_ph2");
    EXPECT_EQ(Atom(4, 19, 2), "FF1_Cu_ph2");
    EXPECT_EQ(Atom(5, 21, 2), "FF3_Mn1_ph2");
    EXPECT_EQ(Atom(5, 30, 2), "FF12_Mn1_ph2");
    // An atom slot of 0 yields an empty string without any suffix. The phase builder differs here:
    // its slot 0 yields PAR_unknown with the suffix.
    EXPECT_EQ(Atom(2, 0, 1), "");
    // Stems of slots 5 to 18 by the phase's Isy, Hel and Jbt (phase 1 unless stated).
    struct Row {
        int isy, hel, jbt;
        std::vector<std::string> stems;  // slots 5 to 18
    };
    // Isy -2 replaces slots 6 to 11 by C1 to C6 and 13 to 15 by C7 to C9, while slot 12 stays
    // Mphas. Hel 2 renames slots 6 to 10 only, so slot 11 still follows Jbt: Iz for 1, IThet for
    // -1. Jbt 5 moves Mphas from slot 12 to slot 8.
    const std::vector<Row> table = {
        {0,
         0,
         0,
         {"Occ_", "Rmom_", "ThRGB_", "PhRGB_", "Dm_In_", "TheIn_", "PhiIn_", "X_RGB_", "bet11_",
          "bet22_", "bet33_", "bet12_", "bet13_", "bet23_"}},
        {0,
         0,
         1,
         {"Occ_", "Rx_", "Ry_", "Rz_", "Ix_", "Iy_", "Iz_", "Mphas_", "bet11_", "bet22_", "bet33_",
          "bet12_", "bet13_", "bet23_"}},
        {0,
         0,
         -10,
         {"Occ_", "Rmom_", "RPhi_", "RThet_", "Imon_", "IPhi_", "IThet_", "Mphas_", "bet11_",
          "bet22_", "bet33_", "bet12_", "bet13_", "bet23_"}},
        {0,
         0,
         5,
         {"Occ_", "Rmom_", "RPhi_", "Mphas_", "PhCon_", "ThCon_", "PhiIn_", "X_RGB_", "bet11_",
          "bet22_", "bet33_", "bet12_", "bet13_", "bet23_"}},
        {-2,
         0,
         1,
         {"Occ_", "C1_", "C2_", "C3_", "C4_", "C5_", "C6_", "Mphas_", "C7_", "C8_", "C9_", "bet12_",
          "bet13_", "bet23_"}},
        {0,
         2,
         1,
         {"Occ_", "Mr_", "Mi_", "HChi_", "HPhi_", "HThet_", "Iz_", "Mphas_", "bet11_", "bet22_",
          "bet33_", "bet12_", "bet13_", "bet23_"}},
        {0,
         2,
         -1,
         {"Occ_", "Mr_", "Mi_", "HChi_", "HPhi_", "HThet_", "IThet_", "Mphas_", "bet11_", "bet22_",
          "bet33_", "bet12_", "bet13_", "bet23_"}},
        {0,
         0,
         -4,
         {"Occ_", "Rmom_", "ThRGB_", "PhRGB_", "Dm_In_", "TheIn_", "PhiIn_", "X_RGB_", "Y_RGB_",
          "Z_RGB_", "ChRGB_", "bet12_", "bet13_", "bet23_"}},
    };
    for (const Row& r : table) {
        SCOPED_TRACE("Isy " + std::to_string(r.isy) + " Hel " + std::to_string(r.hel) + " Jbt " +
                     std::to_string(r.jbt));
        Phase_Flags.Isy(1) = r.isy;
        Phase_Flags.Hel(1) = r.hel;
        Phase_Flags.Jbt(1) = r.jbt;
        // Slot 5 is element 0 of the row and slot 18 is element 13, so a row must hold exactly 14
        // stems. A shorter one would be read past its end, since operator[] does not check the
        // index.
        for (int slot = 5; slot <= 18; ++slot)
            EXPECT_EQ(Atom(2, slot, 1), r.stems[slot - 5] + "Fe1_ph1") << slot;
    }
}

TEST_F(Param_Names, VectorAndDomainNames) {
    std::string name;
    // The arguments are phase, vector and component: 3, 1, 2 gives component 2 (Ky) of vector 1 in
    // phase 3. A component outside 1 to 3 gives the PVK_unknown stem but keeps the phase.
    Get_PVK_Param_Name(3, 1, 2, name);
    EXPECT_EQ(name, "Ky_1_ph3");
    Get_PVK_Param_Name(1, 2, 3, name);
    EXPECT_EQ(name, "Kz_2_ph1");
    Get_PVK_Param_Name(11, 10, 1, name);
    EXPECT_EQ(name, "Kx_10_ph11");
    Get_PVK_Param_Name(1, 1, 4, name);
    EXPECT_EQ(name, "PVK_unknown1_ph1");
    // The second argument picks the kind of population, 1 for Pop_MagD and 2 for Pop_Chir_MagD,
    // and the third is the domain number. Another kind, such as 0 below, gives the unknown stem
    // with the domain number still attached.
    Get_MagDom_Param_Name(1, 1, 3, name);
    EXPECT_EQ(name, "Pop_MagD_3_ph1");
    Get_MagDom_Param_Name(1, 2, 3, name);
    EXPECT_EQ(name, "Pop_Chir_MagD_3_ph1");
    Get_MagDom_Param_Name(2, 0, 1, name);
    EXPECT_EQ(name, "PMagD_unknown1_ph2");
    // Pop_Chir_MagD_12_ph11 has 21 characters.
    Get_MagDom_Param_Name(11, 2, 12, name);
    // A name over the default width of 20 keeps its first 16 characters and ends in the four of "
    // ..?", so the result is again exactly 20 long.
    EXPECT_EQ(name, "Pop_Chir_MagD_12 ..?");
    // The optional last argument widens the limit. With 30 the same 21 characters come through
    // whole.
    Get_MagDom_Param_Name(11, 2, 12, name, 30);
    EXPECT_EQ(name, "Pop_Chir_MagD_12_ph11");
}

TEST_F(Param_Names, PhaseParameterNames) {
    auto& b = Pattern_Block;
    // The profile code is held per phase and pattern. Phase 3 therefore needs its own code further
    // down before its slot 3 is expected to read U-Cagl.
    b.Phase_Npr(1, 1) = 7;
    EXPECT_EQ(Phase(1, 1, 1), "Scale_ph1_pat1");
    EXPECT_EQ(Phase(12, 1, 3), "Scale_ph12_pat3");
    EXPECT_EQ(Phase(1, 3, 1), "U-Cagl_ph1_pat1");
    b.Phase_Npr(3, 1) = 7;
    EXPECT_EQ(Phase(3, 3, 1), "U-Cagl_ph3_pat1");
    EXPECT_EQ(Phase(2, 22, 10), "Strain5_ph2_pat10");
    // Code 7 does not use slot 17, whose code the reader keeps: it is named after its column.
    EXPECT_EQ(Phase(1, 17, 1), "Shape1_ph1_pat1");
    b.Phase_Npr(1, 1) = 11;
    EXPECT_EQ(Phase(1, 3, 1), "U-left_ph1_pat1");
    EXPECT_EQ(Phase(1, 46, 1), "U-Rght_ph1_pat1");
    for (int npr : {5, 12}) {
        b.Phase_Npr(1, 1) = npr;
        EXPECT_EQ(Phase(1, 17, 1), "EtaPV_ph1_pat1");
    }
    b.Phase_Npr(1, 1) = 6;
    EXPECT_EQ(Phase(1, 17, 1), "MPears_ph1_pat1");
    EXPECT_EQ(Phase(1, 23, 1), "Strain6_ph1_pat1");
    EXPECT_EQ(Phase(1, 41, 1), "Shp1_ph1_pat1");
    // Uni 1 takes precedence over the profile code. Npr is still 6 here, yet slot 41 changes from
    // Shp1 to TOF_Abs1.
    b.Uni(1) = 1;
    EXPECT_EQ(Phase(1, 3, 1), "Sig-2_ph1_pat1");
    EXPECT_EQ(Phase(1, 41, 1), "TOF_Abs1_ph1_pat1");
    EXPECT_EQ(Phase(1, 51, 1), "Z0_ph1_pat1");
    // Uni 2 brings back the names of Uni 0 for the phase slots, although the pattern's own
    // parameters keep the Uni 1 names for it, as GlobalParameterNames shows.
    b.Uni(1) = 2;
    EXPECT_EQ(Phase(1, 3, 1), "U-Cagl_ph1_pat1");
    EXPECT_EQ(Phase(1, 14, 1), "Asym1_ph1_pat1");
    b.Uni(1) = 0;
    // With Irf 4 many profile slots hold further scale factors instead. Their numbers do not run
    // with the slots: Scale3 is slot 3 but Scale10 is slot 23.
    b.Irf(1, 1) = 4;
    EXPECT_EQ(Phase(1, 3, 1), "Scale3_ph1_pat1");
    EXPECT_EQ(Phase(1, 23, 1), "Scale10_ph1_pat1");
    EXPECT_EQ(Phase(1, 35, 1), "x-Lamb1_2_ph1_pat1");
    EXPECT_EQ(Phase(1, 39, 1), "Chir_frac_ph1_pat1");
    EXPECT_EQ(Phase(1, 40, 1), "Shift3_ph1_pat1");
    // Irf is still 4 at this point, so this shows that Uni 1 also wins over the
    // integrated-intensity names: slot 35 is Beta0 and not x-Lamb1_2.
    b.Uni(1) = 1;
    EXPECT_EQ(Phase(1, 35, 1), "Beta0_ph1_pat1");
    b.Uni(1) = 0;
    // With domains present, the scale slots after the first are named as domain fractions,
    // numbered one lower than the scale: slot 3 goes from Scale3 to Dom_x2 and slot 23 from
    // Scale10 to Dom_x9. Slot 1 stays Scale.
    Phase_Flags.N_Domains(1) = 2;
    EXPECT_EQ(Phase(1, 1, 1), "Scale_ph1_pat1");
    EXPECT_EQ(Phase(1, 3, 1), "Dom_x2_ph1_pat1");
    EXPECT_EQ(Phase(1, 23, 1), "Dom_x9_ph1_pat1");
    // The domains and Irf go back to 0 so that the next checks vary ModS alone.
    Phase_Flags.N_Domains(1) = 0;
    b.Irf(1, 1) = 0;
    // ModS -101 splits the shift slots into groups that each count from 1, so slot 70 is D4_Shf1.
    // With ModS 1 they form one run from slot 64, and the same slot is Shf7.
    Phase_Flags.ModS(1) = -101;
    EXPECT_EQ(Phase(1, 64, 1), "D2_Shf1_ph1_pat1");
    EXPECT_EQ(Phase(1, 70, 1), "D4_Shf1_ph1_pat1");
    Phase_Flags.ModS(1) = 1;
    EXPECT_EQ(Phase(1, 70, 1), "Shf7_ph1_pat1");
    // From slot 85 the names come in pairs, the odd slot PO_MDol and the even slot PO_Frac. Slot
    // 93 gives number (93 - 85) / 2 + 1 = 5, and slot 94 is its partner.
    EXPECT_EQ(Phase(1, 85, 1), "PO_MDol_1_ph1_pat1");
    EXPECT_EQ(Phase(1, 86, 1), "PO_Frac_1_ph1_pat1");
    EXPECT_EQ(Phase(1, 93, 1), "PO_MDol_5_ph1_pat1");
    EXPECT_EQ(Phase(1, 94, 1), "PO_Frac_5_ph1_pat1");
    // Slots from 98 on exist only through further parameters or special reflections. This phase
    // has neither, so the name is empty.
    EXPECT_EQ(Phase(1, 98, 1), "");
    EXPECT_EQ(Phase(1, 0, 1), "PAR_unknown_ph1_pat1");
    // The builder also leaves the suffix of its latest call in this global, so the check has to
    // come before a call with another phase or pattern.
    EXPECT_EQ(Param_Name_Suffix, "_ph1_pat1");
    // 21 characters do not fit.
    EXPECT_EQ(Phase(10, 0, 1), "PAR_unknown_ph10 ..?");
    EXPECT_EQ(Phase(1, 0, 10), "PAR_unknown_ph1_ ..?");
    // Exactly 20 characters fit.
    b.Irf(16, 80) = 4;
    EXPECT_EQ(Phase(16, 39, 80), "Chir_frac_ph16_pat80");
    EXPECT_EQ(Phase(16, 35, 80), "x-Lamb1_2_ph16_pat80");
}

// Every slot of the block that a control file can give a code has a name, whatever the profile
// code, the kind of data and the form in which the reader takes the phase, and so has every
// slot of a pattern's own parameters and of an atom: a refined parameter is named in every
// message about it. The names of the integrated-intensity form are those of
// the slots as the reader fills them, for Irf -4 and Cry 4 as for Irf 4.
TEST_F(Param_Names, EverySlotHasANameWhateverTheProfileAndTheData) {
    auto& b = Pattern_Block;
    // Failures are collected as text and not reported slot by slot. The loops cover 4 x 14 x 4 x 2
    // x 2 = 896 combinations, each over the whole block, so one wrong rule could otherwise flood
    // the output.
    std::vector<std::string> unnamed;
    for (int uni : {0, 1, 2, 10})
        for (int npr = 0; npr <= 13; ++npr)
            for (int irf : {0, 1, 4, -4})
                for (int cry : {0, 4})
                    for (int domains : {0, 3}) {
                        b.Uni(1) = uni;
                        b.Phase_Npr(1, 1) = npr;
                        b.Irf(1, 1) = irf;
                        Run_Controls.Cry = cry;
                        Phase_Flags.N_Domains(1) = domains;
                        for (int slot = 1; slot <= phase_slot::phSySin; ++slot) {
                            const std::string name = Phase(1, slot, 1);
                            // Two conditions make a name count: a stem in front of the 9
                            // characters of _ph1_pat1, and that suffix intact. A name shortened
                            // with the " ..?" marker loses its suffix and is therefore reported as
                            // well.
                            if (name.size() <= std::string("_ph1_pat1").size() ||
                                name.find("_ph1_pat1") == std::string::npos)
                                unnamed.push_back(
                                    "Uni " + std::to_string(uni) + " Npr " + std::to_string(npr) +
                                    " Irf " + std::to_string(irf) + " Cry " + std::to_string(cry) +
                                    " domains " + std::to_string(domains) + " slot " +
                                    std::to_string(slot) + ": '" + name + "'");
                        }
                    }
    // The slots of a pattern's own parameters and of an atom, by the kind of data and of phase.
    for (int uni : {0, 1, 2, 10}) {
        b.Uni(1) = uni;
        for (int slot = 1; slot <= NGL; ++slot)
            if (Global(slot, 1).empty())
                unnamed.push_back("Uni " + std::to_string(uni) + " global slot " +
                                  std::to_string(slot));
    }
    // The atom check below looks for Fe1_ph1, so the label has to be set before the loops.
    Atom_Arrays.Atom_Label(1) = "Fe1";
    for (int jbt : {0, 1, -1, 2, 3, 4, -4, 5, 6, 10, -10, 15})
        for (int isy : {0, -2})
            for (int hel : {0, 1, 2}) {
                Phase_Flags.Jbt(1) = jbt;
                Phase_Flags.Isy(1) = isy;
                Phase_Flags.Hel(1) = hel;
                for (int slot = 1; slot <= NAT_P; ++slot)
                    if (Atom(1, slot, 1).find("Fe1_ph1") == std::string::npos)
                        unnamed.push_back("Jbt " + std::to_string(jbt) + " Isy " +
                                          std::to_string(isy) + " Hel " + std::to_string(hel) +
                                          " atom slot " + std::to_string(slot));
            }
    // The atom loops leave Jbt 15, Isy -2 and Hel 2 behind. They are cleared so that the phase
    // names checked next do not depend on them.
    Phase_Flags.Jbt(1) = Phase_Flags.Isy(1) = Phase_Flags.Hel(1) = 0;
    // The streamed text is evaluated only when the check fails, that is when the vector has an
    // element. This is why front() can be called here without a test for an empty vector.
    EXPECT_TRUE(unnamed.empty()) << unnamed.size() << " unnamed, the first: " << unnamed.front();
    const auto stem = [](const std::string& name) { return name.substr(0, name.find("_ph")); };
    b.Uni(1) = 0;
    b.Phase_Npr(1, 1) = 5;
    // The loops above end with 3 domains. Left in place, they would turn the Scale3 expected below
    // into Dom_x2.
    Phase_Flags.N_Domains(1) = 0;
    // The integrated-intensity form can be reached in three ways: Irf 4, Irf -4, or Cry 4 while
    // Irf is 0. All three must give the same stems.
    for (const auto& [irf, cry] : {std::pair{4, 0}, std::pair{-4, 0}, std::pair{0, 4}}) {
        b.Irf(1, 1) = irf;
        Run_Controls.Cry = cry;
        EXPECT_EQ(stem(Phase(1, 3, 1)), "Scale3");
        EXPECT_EQ(stem(Phase(1, phase_slot::Ext1 + 4, 1)), "Ext5");
    }
    // The last pair left Cry at 4, which alone keeps the integrated-intensity names in force. Both
    // switches must be 0 before the profile code decides the name again.
    Run_Controls.Cry = 0;
    b.Irf(1, 1) = 0;
    // The slot the profile takes its mixing or exponent from, by profile code.
    const std::pair<int, const char*> shapes[] = {{4, "EtaPV"},  {5, "EtaPV"},  {6, "MPears"},
                                                  {7, "Shape1"}, {8, "Shape1"}, {11, "EtaPV"},
                                                  {12, "EtaPV"}};
    for (int uni : {0, 2})
        for (const auto& [npr, name] : shapes) {
            b.Uni(1) = uni;
            b.Phase_Npr(1, 1) = npr;
            EXPECT_EQ(stem(Phase(1, phase_slot::Shape1, 1)), name) << npr << " Uni " << uni;
        }
    // Uni 2 uses the left and right names of code 11 as Uni 0 does, not those of Uni 1.
    b.Uni(1) = 2;
    b.Phase_Npr(1, 1) = 11;
    EXPECT_EQ(stem(Phase(1, phase_slot::X, 1)), "X-left");
    b.Uni(1) = 0;
}

TEST_F(Param_Names, FurtherParametersAndSpecialReflections) {
    Phase_Flags.Nph = 2;
    // Phase 1 gets two further parameters in slots 98 and 99, and Last_Phase_Slot must agree with
    // that count: the special reflections are placed from the slot after it.
    Phase_Flags.Furth(1) = 2;
    Phase_Flags.Last_Phase_Slot(1) = 99;
    Phase_Flags.Phase_Param_Names(1, 98) = "Amp1";
    // These 14 letters and the 9 of _ph1_pat1 make 23, so only the first 20 remain. A further
    // parameter's name follows a different rule from the built-in stems, which end in a marker
    // when they are too long.
    Phase_Flags.Phase_Param_Names(1, 99) = "ABCDEFGHIJKLMN";
    Pattern_Block.Nsp_Ref(1, 1) = 1;
    EXPECT_EQ(Phase(1, 98, 1), "Amp1_ph1_pat1");
    // Joined and cut, without the marker.
    EXPECT_EQ(Phase(1, 99, 1), "ABCDEFGHIJKLMN_ph1_p");
    // Each reflection takes five slots, DHG2 first and DYG2 last. With 99 as the phase's last
    // slot, reflection 1 has 100 to 104 and reflection 2 starts at 105. The builder names that
    // slot although the count is 1, so it does not limit the number.
    EXPECT_EQ(Phase(1, 100, 1), "DHG2_ref1_ph1_pat1");
    EXPECT_EQ(Phase(1, 104, 1), "DYG2_ref1_ph1_pat1");
    EXPECT_EQ(Phase(1, 105, 1), "DHG2_ref2_ph1_pat1");
    // The second phase's reflections follow the first phase's one in its slots.
    Pattern_Block.Nsp_Ref(2, 1) = 2;
    EXPECT_EQ(Phase(2, 98, 1), "");
    // Phase 2 has no further parameters, so its base is slot 97. The one reflection of phase 1
    // takes five slots after it, which puts reflection 1 of phase 2 at 97 + 5 + 1 = 103 and
    // reflection 2 at 108. Slot 98 is therefore unnamed for phase 2.
    EXPECT_EQ(Phase(2, 103, 1), "DHG2_ref1_ph2_pat1");
    EXPECT_EQ(Phase(2, 109, 1), "DHLo_ref2_ph2_pat1");
    Pattern_Block.Nsp_Ref(10, 10) = 10;
    // Offset 46 is the first slot of the tenth group of five, 9 x 5 + 1. The whole name would have
    // 21 characters, so it is cut to 16 and marked.
    EXPECT_EQ(Phase(10, 97 + 46, 10), "DHG2_ref10_ph10_ ..?");
}

// The slot names of the tables name the slots that the parameter names describe, for each way a
// phase is seen in a pattern.
TEST_F(Param_Names, SlotNamesAgreeWithTheParameterNames) {
    auto& b = Pattern_Block;
    namespace ps = phase_slot;
    namespace gs = global_slot;
    const auto stem = [](const std::string& name) { return name.substr(0, name.find("_ph")); };
    const auto global = [](const std::string& name) { return name.substr(0, name.rfind("_pat")); };
    // Code 7 is fixed for the whole table because stems such as U-Cagl and X-tan depend on it. The
    // cw column is read with Uni 0 and the tof column with Uni 1.
    b.Phase_Npr(1, 1) = 7;
    const struct {
        int slot;
        const char* cw;
        const char* tof;
    } table[] = {{ps::Scale, "Scale", "Scale"},
                 {ps::Bov, "Bover", "Bover"},
                 {ps::U, "U-Cagl", "Sig-2"},
                 {ps::W, "W-Cagl", "Sig-0"},
                 {ps::Cell_A, "Cell_A", "Cell_A"},
                 {ps::Cell_F, "Cell_F", "Cell_F"},
                 {ps::Pref2, "Or2", "Or2"},
                 {ps::Asy1, "Asym1", "Alpha0"},
                 {ps::X, "X-tan", "XTOF"},
                 {ps::Y, "Y-cos", "YTOF"},
                 {ps::Str1, "Strain1", "Strain1"},
                 {ps::Str3, "Strain3", "Strain3"},
                 {ps::LorStr, "LorStr", "LorStr"},
                 {ps::GauSiz, "G-Size", "Z1"},
                 {ps::Asy2, "Asym2", "Beta0"},
                 {ps::Asy4, "Asym4", "Beta1"},
                 {ps::Shift1, "Shift1", "Shift1"},
                 {ps::Shift3, "Shift3", "Shift3"},
                 {ps::S_L, "SL_asym", "TOF_Abs1"},
                 {ps::D_L, "DL_asym", "TOF_Abs2"},
                 {ps::U_Lam2, "U-Lam2", "U-Lam2"},
                 {ps::W_Lam2, "W-Lam2", "W-Lam2"},
                 {ps::U_Rght, "U-Rght", "Gam-2"},
                 {ps::W_Rght, "W-Rght", "Gam-0"},
                 {ps::EtaRght0, "EtaRght0", "LStr"},
                 {ps::X_Rght, "X-Rght", "LSiz"},
                 {ps::LorSiz, "L-Size", "Z0"},
                 {ps::Alph0t, "Alph0t", "Alph0t"},
                 {ps::Beta1t, "Beta1t", "Beta1t"},
                 {ps::Shf1, "Shf1", "Shf1"},
                 {ps::PO_MDol_1, "PO_MDol_1", "PO_MDol_1"},
                 {ps::phZero, "phZero", "phZero"},
                 {ps::phSySin, "phSySin", "phSySin"}};
    // Every row is tried under both kinds of data, also where the two stems are equal, so a slot
    // meant to keep its name cannot pick up a Uni 1 name unnoticed. The loop ends with Uni 1,
    // hence the reset after it.
    for (const auto& row : table) {
        b.Uni(1) = 0;
        EXPECT_EQ(stem(Phase(1, row.slot, 1)), row.cw) << row.slot;
        b.Uni(1) = 1;
        EXPECT_EQ(stem(Phase(1, row.slot, 1)), row.tof) << row.slot;
    }
    b.Uni(1) = 0;
    b.Irf(1, 1) = 4;
    EXPECT_EQ(stem(Phase(1, ps::Ext1, 1)), "Ext1");
    EXPECT_EQ(stem(Phase(1, ps::Ext1 + 6, 1)), "Ext7");
    EXPECT_EQ(stem(Phase(1, ps::Lamb1_2, 1)), "x-Lamb1_2");
    EXPECT_EQ(stem(Phase(1, ps::Chir_frac, 1)), "Chir_frac");
    // The loop starts at 2 because slot 1 is written as plain Scale, without a number. The helper
    // is needed since the slots jump: factor 2 is slot 2, but factor 10 is slot 23.
    for (int k = 2; k <= Scale_Factor_Count; ++k)
        EXPECT_EQ(stem(Phase(1, Scale_Factor_Slot(k), 1)), "Scale" + std::to_string(k)) << k;
    b.Irf(1, 1) = 0;
    EXPECT_EQ(global(Global(gs::Zero, 1)), "Zero");
    EXPECT_EQ(global(Global(gs::SySin, 1)), "SySin");
    EXPECT_EQ(global(Global(gs::Lambda, 1)), "Lambda");
    EXPECT_EQ(global(Global(gs::Tau_mabs, 1)), "Tau_mabs");
    EXPECT_EQ(global(Global(gs::Lambda_rat, 1)), "Lambda_rat");
    // Background names count from 0, with Bck_0 in slot 14, so Bck_7 is slot 21.
    EXPECT_EQ(global(Global(Background_Slot(7), 1)), "Bck_7");
    b.Uni(1) = 1;
    EXPECT_EQ(global(Global(gs::Dtt1, 1)), "Dtt1");
    EXPECT_EQ(global(Global(gs::Wcross, 1)), "Wcross");
    EXPECT_EQ(global(Global(gs::TOF_2Theta, 1)), "TOF_2Theta");
    // Under Uni 10 the pattern's slots are divided anew into three runs. The helpers are checked
    // at the last DEff, the last Abs and flux 60, which are slots 12, 40 and 100.
    b.Uni(1) = 10;
    EXPECT_EQ(global(Global(Laue_DEff_Slot(12), 1)), "Laue_DEff_12");
    EXPECT_EQ(global(Global(Laue_Abs_Slot(28), 1)), "Laue_Abs_28");
    EXPECT_EQ(global(Global(Laue_Flux_Slot(60), 1)), "Laue_flux_60");
    b.Uni(1) = 0;
}

// The names of the atom slots name the slots that the parameter names of the builder describe,
// and that the parser reads back, for each kind of phase that gives the slots a meaning.
TEST_F(Param_Names, AtomSlotNamesAgreeWithTheParameterNames) {
    auto& pf = Phase_Flags;
    // The phase is given two atoms and the label goes to the second. The expected key then holds
    // atom 2 and phase 1, so a mix-up of the two numbers would show.
    pf.Nat(1) = 2;
    Atom_Arrays.Atom_Label(2) = "Fe1";
    namespace as = atom_slot;
    namespace ms = moment_slot;
    namespace ss = spherical_slot;
    namespace hs = helix_slot;
    namespace cs = cone_slot;
    namespace rs = rigid_slot;
    // One row sets the kind of phase through Isy, Hel and Jbt and ties a slot constant to the stem
    // built for it. Several constants may share a slot and so a stem: density_slot::B00 and the
    // first sash coefficient both read FF3, because form-factor slots are named by position and
    // not by use.
    const struct {
        int isy, hel, jbt, slot;
        const char* stem;
        bool parsed;  // the parser's table holds the stem for this slot
    } table[] = {
        {0, 0, 0, as::X, "X", true},
        {0, 0, 0, as::Y, "Y", true},
        {0, 0, 0, as::Z, "Z", true},
        {0, 0, 0, as::Biso, "Biso", true},
        {0, 0, 0, as::Occ, "Occ", true},
        {0, 0, 0, as::B11, "bet11", true},
        {0, 0, 0, as::B22, "bet22", true},
        {0, 0, 0, as::B33, "bet33", true},
        {0, 0, 0, as::B12, "bet12", true},
        {0, 0, 0, as::B13, "bet13", true},
        {0, 0, 0, as::B23, "bet23", true},
        {0, 0, 0, as::B11 + as::Beta_Count - 1, "bet23", true},
        {0, 0, 0, Form_Factor_Slot(1), "FF1", false},
        {0, 0, 0, Form_Factor_Slot(Form_Factor_Count), "FF46", false},
        {0, 0, 0, Form_Factor_Count + 18, "FF46", false},
        {0, 0, 10, sash_slot::Radius, "FF1", false},
        {0, 0, 10, sash_slot::P20, "FF2", false},
        {0, 0, 10, sash_slot::Coefficient_Slot(1), "FF3", false},
        {0, 0, 10, density_slot::Occ, "FF1", false},
        {0, 0, 10, density_slot::B00, "FF3", false},
        {0, 0, 10, density_slot::Zeff_p, "FF9", false},
        {0, 0, 10, density_slot::Zeff_s, "FF10", false},
        {0, 0, 10, density_slot::Coefficient_Slot(0), "FF2", false},
        {0, 0, 10, density_slot::Coefficient_Slot(2), "FF5", false},
        {0, 0, 10, density_slot::Phase_Slot(1), "FF4", false},
        {0, 0, 10, density_slot::Phase_Slot(3), "FF8", false},
        {0, 0, 10, density_slot::Zeff_Slot(3), "FF7", false},
        {0, 0, 10, density_slot::Zeff_Slot(7), "FF15", false},
        {0, 0, 10, density_slot::Zed1, "FF8", false},
        {0, 0, 10, density_slot::Zed4, "FF32", false},
        {0, 0, 15, wave_slot::Wave_Slot(1, 1), "FF1", false},
        {0, 0, 15, wave_slot::Wave_Slot(2, 7), "FF14", false},
        {0, 0, 15, wave_slot::Wave_Slot(wave_slot::Max_Waves, 7), "FF42", false},
        {0, 0, 1, ms::Rx, "Rx", true},
        {0, 0, 1, ms::Ry, "Ry", true},
        {0, 0, 10, ms::Rz, "Rz", true},
        {0, 0, 1, ms::Ix, "Ix", true},
        {0, 0, 10, ms::Iy, "Iy", true},
        {0, 0, 1, ms::Iz, "Iz", true},
        {0, 0, 1, ms::MagPh, "Mphas", true},
        {0, 0, -1, ss::Rm, "Rmom", true},
        {0, 0, -1, ss::Rphi, "RPhi", true},
        {0, 0, -10, ss::Rtheta, "RThet", true},
        {0, 0, -1, ss::Im, "Imon", true},
        {0, 0, -1, ss::Iphi, "IPhi", true},
        {0, 0, -10, ss::Itheta, "IThet", true},
        {0, 0, -1, ss::MagPh, "Mphas", true},
        {0, 2, 1, hs::Mr, "Mr", true},
        {0, 2, 1, hs::Mi, "Mi", true},
        {0, 2, -1, hs::Chi, "HChi", true},
        {0, 2, 1, hs::Phi, "HPhi", true},
        {0, 2, -1, hs::Theta, "HThet", true},
        {0, 2, 1, hs::MagPh, "Mphas", true},
        {0, 0, 5, cs::Mom, "Rmom", true},
        {0, 0, 5, cs::Phic, "RPhi", true},
        {0, 0, 5, cs::MagPh, "Mphas", false},
        {0, 0, 5, cs::PhCon, "PhCon", false},
        {0, 0, 5, cs::ThCon, "ThCon", false},
        {-2, 0, 1, basis_slot::Coefficient_Slot(1), "C1", true},
        {-2, 0, 1, basis_slot::Coefficient_Slot(2), "C2", true},
        {-2, 0, 1, basis_slot::Coefficient_Slot(6), "C6", true},
        {-2, 0, 1, basis_slot::Coefficient_Slot(7), "C7", true},
        {-2, 0, 1, basis_slot::Coefficient_Slot(8), "C8", true},
        {-2, 0, 1, basis_slot::Coefficient_Slot(basis_slot::Coefficient_Count), "C9", true},
        {-2, 0, 1, basis_slot::Last, "C9", true},
        {-2, 0, 1, basis_slot::MagPh, "Mphas", true},
        {0, 0, 4, rs::P6, "Rmom", true},
        {0, 0, 4, rs::Theta, "ThRGB", true},
        {0, 0, 4, rs::Phi, "PhRGB", true},
        {0, 0, 4, rs::Coord1, "Dm_In", true},
        {0, 0, 4, rs::Coord2, "TheIn", true},
        {0, 0, 4, rs::Coord3, "PhiIn", true},
        {0, 0, 4, rs::X0, "X_RGB", true},
        {0, 0, 4, rs::Y0, "Y_RGB", true},
        {0, 0, 4, rs::Z0, "Z_RGB", true},
        {0, 0, 4, rs::Chi, "ChRGB", true},
        {0, 0, 0, as::P6, "Rmom", true},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(std::string(row.stem) + " Isy " + std::to_string(row.isy) + " Hel " +
                     std::to_string(row.hel) + " Jbt " + std::to_string(row.jbt));
        pf.Isy(1) = row.isy;
        pf.Hel(1) = row.hel;
        pf.Jbt(1) = row.jbt;
        const std::string name = Atom(2, row.slot, 1);
        EXPECT_EQ(name, std::string(row.stem) + "_Fe1_ph1") << row.slot;
        // Rows marked false check the builder only. The cone's Mphas sits in slot 8, for example,
        // while the parser gives slot 12 for that stem, so demanding the same slot back would
        // fail.
        if (!row.parsed) continue;
        Param_Name_Key key;
        int status = -1;
        Parse_Param_Name(name, key, status);
        EXPECT_EQ(status, 0);
        // The key holds kind, slot, atom, vector, phase and pattern in that order. Kind 1 is a
        // pattern's own parameter, 2 an atom's, 3 a phase's and 4 a propagation vector's; fields
        // that do not apply stay 0.
        EXPECT_EQ(key, (Param_Name_Key{2, row.slot, 2, 0, 1, 0})) << "slot " << key.slot;
    }
}

TEST_F(Param_Names, GlobalParameterNames) {
    EXPECT_EQ(Global(1, 1), "Zero_pat1");
    EXPECT_EQ(Global(1, 10), "Zero_pat10");
    EXPECT_EQ(Global(2, 1), "SyCos_pat1");
    EXPECT_EQ(Global(9, 12), "Lambda_pat12");
    EXPECT_EQ(Global(13, 1), "Lambda_rat_pat1");
    EXPECT_EQ(Global(14, 1), "Bck_0_pat1");
    EXPECT_EQ(Global(17, 2), "Bck_3_pat2");
    EXPECT_EQ(Global(23, 1), "Bck_9_pat1");
    EXPECT_EQ(Global(24, 1), "Bck_10_pat1");
    EXPECT_EQ(Global(114, 1), "Bck_100_pat1");
    // The number is the slot less 14 however large it gets: 300 gives 286. Three-digit numbers
    // with a two-digit pattern still fit the width.
    EXPECT_EQ(Global(300, 80), "Bck_286_pat80");
    EXPECT_EQ(Global(0, 3), "GLB_unknown_pat3");
    // For the pattern's own parameters Uni 1 and Uni 2 give the same names, which is why both run
    // through the same expectations.
    for (int uni : {1, 2}) {
        Pattern_Block.Uni(1) = uni;
        EXPECT_EQ(Global(2, 1), "Dtt1_pat1");
        EXPECT_EQ(Global(3, 1), "Dtt2_pat1");
        EXPECT_EQ(Global(9, 1), "TOF_2Theta_pat1");
        EXPECT_EQ(Global(4, 1), "Ztherm_pat1");
    }
    // Uni is looked up for the pattern being named, so all three patterns used in the table need
    // the value.
    Pattern_Block.Uni(1) = 10;
    Pattern_Block.Uni(12) = 10;
    Pattern_Block.Uni(80) = 10;
    // Slots 1 to 12 are DEff, 13 to 40 are Abs and the rest are flux, each run counting from 1:
    // slot 300 gives 300 - 40 = 260. Slot 0 is empty here, whereas with Uni 0 it gave GLB_unknown.
    const struct {
        int slot, pattern;
        const char* name;
    } laue[] = {{1, 1, "Laue_DEff_1_pat1"},
                {12, 1, "Laue_DEff_12_pat1"},
                {13, 1, "Laue_Abs_1_pat1"},
                {17, 1, "Laue_Abs_5_pat1"},
                {40, 1, "Laue_Abs_28_pat1"},
                {41, 1, "Laue_flux_1_pat1"},
                {100, 1, "Laue_flux_60_pat1"},
                {13, 12, "Laue_Abs_1_pat12"},
                {41, 12, "Laue_flux_1_pat12"},
                {300, 80, "Laue_flux_260_pat80"},
                {0, 1, ""}};
    for (const auto& c : laue) EXPECT_EQ(Global(c.slot, c.pattern), c.name) << c.slot;
    std::string format;
    // The format gets one integer field per number, as wide as its count of digits: 100 and 10
    // give i3 and i2.
    Set_Number_Pattern_Format(1, 1, format);
    EXPECT_EQ(format, "(a,i1,a,i1)");
    Set_Number_Pattern_Format(10, 9, format);
    EXPECT_EQ(format, "(a,i2,a,i1)");
    Set_Number_Pattern_Format(100, 10, format);
    EXPECT_EQ(format, "(a,i3,a,i2)");
}

// NAMPAR for the numbers of the job's items, atoms visited first.
TEST_F(Param_Names, NamesOfTheVariedParameters) {
    // An ASSERT and not an EXPECT, because the lines below index the array and make no sense if
    // the allocation failed.
    ASSERT_TRUE(Parameter_Arrays.NAMPAR.allocate({10}));
    Phase_Flags.Nat(1) = 2;
    Phase_Flags.Nvk(1) = 1;
    Atom_Arrays.Atom_Label(1) = "Fe1";
    Atom_Arrays.Atom_Label(2) = "O1";
    // A codeword holds the parameter number in its tens: 11.0 and 10.5 both give 1, and -21.5
    // gives 2 with the sign dropped. The atom wins parameter 1 because atoms are visited before
    // phase parameters.
    Atom_Arrays.xl_Code(1, 1) = 11.0f;  // X_Fe1 and the scale share parameter 1
    Phase_Pattern_Params.Phase_Param_Codes(1, 1, 1) = 10.5f;
    Atom_Arrays.xl_Code(2, 4) = -21.5f;  // two atoms on parameter 2: the first names it
    // This is atom 1, so it is visited before the Biso of atom 2 although its code is written
    // later. Parameter 2 is therefore named Occ_Fe1, which shows that visiting order decides.
    Atom_Arrays.xl_Code(1, 5) = 21.0f;
    Phase_Flags.Kvec_Codes(1, 1, 1) = 31.0f;
    Phase_Pattern_Params.Phase_Param_Codes(1, 6, 1) = 41.0f;
    Global_Params.Global_Param_Codes(1, 1) = 51.0f;
    // The tens of 991 give 99, past the 7 parameters asked for and past the 10 places allocated,
    // so the item must be skipped and not written.
    Global_Params.Global_Param_Codes(2, 1) = 991.0f;  // beyond NPAR
    // No item refers to parameter 7. Its old text has to survive, since only numbers that some
    // item carries are written.
    Parameter_Arrays.NAMPAR(7) = "kept";
    Get_Param_Name(7);
    const std::vector<std::string> expected = {
        "X_Fe1_ph1", "Occ_Fe1_ph1", "Kx_1_ph1", "Cell_A_ph1_pat1", "Zero_pat1", "", "kept"};
    for (int n = 1; n <= 7; ++n) EXPECT_EQ(Parameter_Arrays.NAMPAR(n), expected[n - 1]) << n;
    // Once decoded, the stored numbers count, not the codewords.
    Run_Controls.Codes_Decoded = true;
    Atom_Arrays.xl_Number(2, 3) = 6;
    Get_Param_Name(7);
    EXPECT_EQ(Parameter_Arrays.NAMPAR(6), "Z_O1_ph1");
    // No stored number 1 is set in this test, so the name is the one left by the first call. A
    // call does not clear the list before filling it.
    EXPECT_EQ(Parameter_Arrays.NAMPAR(1), "X_Fe1_ph1");
    // The populations of the phase's magnetic-domain set follow its vectors.
    Run_Controls.Codes_Decoded = false;
    // Phase 1 is linked to set 2, not set 1, so the phase number cannot be taken for the set
    // number by accident.
    Phase_Flags.Mag_Domain_Set(1) = 2;
    Mag_Domain_Set_Record& set = Phase_Flags.Mag_Domain_Sets(2);
    set = Mag_Domain_Set_Record{};
    set.Domain_Count = 2;
    // The indices are the kind of population and the domain, so (2, 1) is the chiral population of
    // domain 1. Its name replaces the Z_O1_ph1 left in entry 6: the first item wins only within
    // one call, not over names from an earlier one.
    set.Population_Codes(2, 1) = 61.0f;
    set.Population_Codes(1, 2) = 31.0f;  // named by the vector already
    Get_Param_Name(7);
    EXPECT_EQ(Parameter_Arrays.NAMPAR(6), "Pop_Chir_MagD_1_ph1");
    EXPECT_EQ(Parameter_Arrays.NAMPAR(3), "Kx_1_ph1");
    Run_Controls.Codes_Decoded = true;
    // The atom's number must go first. Atoms are visited before domain populations, so Z_O1 would
    // otherwise claim parameter 6 again.
    Atom_Arrays.xl_Number(2, 3) = 0;
    // Stored population numbers are real values and are truncated, not rounded: 6.9 means
    // parameter 6. Rounding would give 7 and leave entry 6 with its old name.
    set.Population_Numbers(1, 2) = 6.9f;
    Get_Param_Name(7);
    EXPECT_EQ(Parameter_Arrays.NAMPAR(6), "Pop_MagD_2_ph1");
    Phase_Flags.Mag_Domain_Set(1) = 0;
    Parameter_Arrays.NAMPAR(1) = "unchanged";
    // With no parameters nothing may be written, not even entry 1, although items with stored
    // numbers still exist.
    Get_Param_Name(0);
    EXPECT_EQ(Parameter_Arrays.NAMPAR(1), "unchanged");
}

// The examples of the parser, each with its key and whether the status is 0.
TEST_F(Param_Names, ParserExamples) {
    // Three phases and three patterns make ph3 and pat3 valid and ph4 and pat4 the first values
    // outside the job. Atoms are numbered on through the phases, so phase 1 has atoms 1 to 3 and
    // phase 2 has 4 to 6.
    Phase_Flags.Nph = 3;
    Dimensions.Number_of_Patterns = 3;
    Phase_Flags.Nat(1) = 3;
    Atom_Arrays.Atom_Label(1) = "Fe";
    Atom_Arrays.Atom_Label(2) = "Fe1";
    Atom_Arrays.Atom_Label(3) = "Ca";
    Phase_Flags.Nat(2) = 3;
    Atom_Arrays.Atom_Label(4) = "Mn1";
    Atom_Arrays.Atom_Label(5) = "O";
    Atom_Arrays.Atom_Label(6) = "Ni";
    Phase_Flags.Furth(2) = 2;
    Phase_Flags.Last_Phase_Slot(2) = 99;
    Phase_Flags.Phase_Param_Names(2, 98) = "Amp";
    Phase_Flags.Phase_Param_Names(2, 99) = "Tdep";
    Phase_Flags.Nvk(3) = 12;
    // Two reflections in a phase without further parameters take slots 98 to 107. DYG2_ref2 is the
    // last of them, 97 + 2 x 5 = 107.
    Pattern_Block.Nsp_Ref(1, 1) = 2;
    // A false ok does not imply an empty key. A name that cannot be read leaves the default key,
    // but one that was read and then refused, such as Scale_ph4_pat1, still has its fields filled.
    // Hence key and status are checked separately.
    struct Case {
        const char* name;
        Param_Name_Key key;
        bool ok;
    };
    const Case table[] = {
        {"Scale2_ph1_pat1", {3, 2, 0, 0, 1, 1}, true},
        {"Scale10_ph1_pat1", {3, 23, 0, 0, 1, 1}, true},
        {"Strain12_ph2_pat1", {3, 29, 0, 0, 2, 1}, true},
        {"Beta0t_ph1_pat1", {3, 61, 0, 0, 1, 1}, true},
        {"scale_ph1_pat1", {3, 1, 0, 0, 1, 1}, true},
        {"Dtt1t_pat3", {1, 5, 0, 0, 0, 3}, true},
        {"Lambda_rat_pat1", {1, 13, 0, 0, 0, 1}, true},
        {"Bck_0_pat2", {1, 14, 0, 0, 0, 2}, true},
        {"Bck_12_pat2", {1, 26, 0, 0, 0, 2}, true},
        {"Rx_Fe1_ph1", {2, 6, 1, 0, 1, 0}, true},
        {"X_RGB_Ca_ph1", {2, 12, 3, 0, 1, 0}, true},
        {"FF3_Mn1_ph2", {2, 21, 4, 0, 2, 0}, true},
        {"X_Fe1_ph1", {2, 1, 1, 0, 1, 0}, true},
        {"Occ_Ni_ph2", {2, 5, 5, 0, 2, 0}, true},
        {"Mphas_Fe1_ph1", {2, 12, 1, 0, 1, 0}, true},
        {"Ky_12_ph3", {4, 2, 0, 12, 3, 0}, true},
        {"Tdep_ph2_pat1", {3, 99, 0, 0, 2, 1}, true},
        {"Amp_ph2_pat1", {3, 98, 0, 0, 2, 1}, true},
        {"DHG2_ref1_ph1_pat1", {3, 98, 0, 0, 1, 1}, true},
        {"Shft_ref1_ph1_pat1", {3, 100, 0, 0, 1, 1}, true},
        {"DYG2_ref2_ph1_pat1", {3, 107, 0, 0, 1, 1}, true},
        {"D2_Shf3_ph1_pat1", {3, 64, 0, 0, 1, 1}, true},
        {"Shf5_ph1_pat1", {3, 64, 0, 0, 1, 1}, true},
        {"D4_Shf2_ph1_pat1", {3, 70, 0, 0, 1, 1}, true},
        {"PO_MDol_2_ph1_pat1", {3, 85, 0, 0, 1, 1}, true},
        {"Pop_MagD_1_ph1", {}, false},
        {"X_FE1_PH1", {}, false},
        {"GLB_unknown_pat1", {}, false},
        {"Dom_x1_ph1_pat1", {}, false},
        {"DHG2_refx_ph1_pat1", {}, false},
        {"Kx_1", {4, 1, 0, 0, 0, 0}, false},
        // Read, but outside the job: no place of the tables to show.
        {"Scale_ph4_pat1", {3, 1, 0, 0, 4, 1}, false},
        {"Zero_pat4", {1, 1, 0, 0, 0, 4}, false},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        Param_Name_Key key;
        // The start value is neither 0 nor a plausible result, so a parser that forgot to set the
        // status could not pass as a success.
        int status = -99;
        Parse_Param_Name(c.name, key, status);
        EXPECT_EQ(key, c.key) << key.kind << " " << key.slot << " " << key.atom << " " << key.vector
                              << " " << key.phase << " " << key.pattern;
        EXPECT_EQ(status == 0, c.ok) << status;
    }
    Param_Name_Key key;
    // Here the status starts at 0 instead, so the expected 1 must have been written by the failing
    // parse.
    int status = 0;
    Parse_Param_Name("Pop_MagD_1_ph1", key, status);
    EXPECT_EQ(status, 1);
    // A phase field that cannot be read: the later pattern read decides the status.
    Parse_Param_Name("Scale_phx_pat1", key, status);
    EXPECT_EQ(key.phase, 0);
    EXPECT_EQ(key.slot, 1);
    EXPECT_NE(status, 0);
}

// Every name the builders write whose stem the parser's tables hold parses back to its slot.
TEST_F(Param_Names, GeneratedNamesParseBackToTheirSlots) {
    Phase_Flags.Nph = 2;
    Dimensions.Number_of_Patterns = 2;
    // With one atom per phase, atom p belongs to phase p. The atom loop below relies on this when
    // it uses p for both arguments and for both fields of the key.
    Phase_Flags.Nat(1) = 1;
    Phase_Flags.Nat(2) = 1;
    Atom_Arrays.Atom_Label(1) = "Fe1";
    Atom_Arrays.Atom_Label(2) = "Mn2";
    Phase_Flags.Nvk(2) = 12;
    Phase_Flags.Furth(2) = 1;
    Phase_Flags.Last_Phase_Slot(2) = 98;
    Phase_Flags.Phase_Param_Names(2, 98) = "Tdep";
    Pattern_Block.Nsp_Ref(1, 2) = 2;
    Pattern_Block.Nsp_Ref(2, 2) = 3;
    // Table stems (upper case) of the parser, to tell which names it is meant to read.
    auto stem_known = [](std::string stem) {
        static const std::vector<std::string> phase_stems = {
            "SCALE1",  "SCALE",   "SCALE2",   "BOVER",   "SCALE3",  "SIG-2",   "U-LEFT", "U-CAGL",
            "SCALE4",  "SIG-1",   "V-LEFT",   "V-CAGL",  "SCALE5",  "SIG-0",   "W-LEFT", "W-CAGL",
            "CELL_A",  "CELL_B",  "CELL_C",   "CELL_D",  "CELL_E",  "CELL_F",  "SCALE6", "OR1",
            "EXT1",    "OR2",     "EXT2",     "ALPHA0",  "ASYM1",   "EXT3",    "XTOF",   "X-LEFT",
            "X-TAN",   "EXT4",    "YTOF",     "Y-LEFT",  "Y-COS",   "EXT5",    "EXTTOF", "ETAPV",
            "MPEARS",  "SHAPE1",  "EXT6",     "STRAIN1", "EXT7",    "STRAIN2", "LORSTR", "SCALE20",
            "Z1",      "G-SIZE",  "SCALE21",  "BETA0",   "ASYM2",   "ALPHA1",  "ASYM3",  "SCALE22",
            "BETA1",   "ASYM4",   "SCALE23",  "SHIFT1",  "SCALE24", "SHIFT2",  "SHIFT3", "TOF_ABS1",
            "SL_ASYM", "SHP1",    "TOF_ABS2", "DL_ASYM", "SHP2",    "U-LAM2",  "V-LAM2", "W-LAM2",
            "GAM-2",   "U-RGHT",  "GAM-1",    "V-RGHT",  "GAM-0",   "W-RGHT",  "LSTR",   "ETARGHT0",
            "LSIZ",    "X-RGHT",  "Z0",       "L-SIZE",  "ALPH0T",  "BETA0T",  "ALPH1T", "BETA1T",
            "PHZERO",  "PHSYCOS", "PHSYSIN"};
        // The cast matters: std::toupper is undefined for a negative char value. Capitals are
        // needed because the list above is written in them.
        for (char& c : stem) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        for (const std::string& s : phase_stems)
            if (s == stem) return true;
        // A numbered family is accepted only with a digit right after its name, so STRAIN5 passes
        // but a word that merely starts like the family does not.
        for (const char* family : {"STRAIN", "SCALE", "SIZE"})
            if (stem.rfind(family, 0) == 0 && stem.size() > std::string(family).size() &&
                std::isdigit(static_cast<unsigned char>(stem[std::string(family).size()])))
                return true;
        // TDEP has to match the further parameter given to phase 2 at the top of the test.
        // Renaming it there alone would silently drop that slot from the check.
        return stem.rfind("DHG2_REF", 0) == 0 || stem.rfind("DHLO_REF", 0) == 0 ||
               stem.rfind("SHFT_REF", 0) == 0 || stem.rfind("DUS1_REF", 0) == 0 ||
               stem.rfind("DYG2_REF", 0) == 0 || stem == "TDEP";
    };
    int checked = 0;
    auto expect_key = [&](const std::string& name, const Param_Name_Key& want) {
        Param_Name_Key key;
        int status = -1;
        Parse_Param_Name(name, key, status);
        EXPECT_EQ(status, 0) << name;
        EXPECT_EQ(key, want) << name << ": slot " << key.slot;
        ++checked;
    };
    struct Condition {
        int irf, uni, npr, mods, domains;
    };
    // These settings bring out the different stem sets: profile codes with and without left and
    // right sides, Uni 1 and 2, Irf 4 and -4, and shifts with ModS 101. Domains stay 0, since
    // Dom_x names are not among those the parser reads.
    const Condition conditions[] = {{0, 0, 7, 0, 0},  {0, 0, 11, 0, 0},  {0, 1, 10, 0, 0},
                                    {4, 0, 5, 0, 0},  {0, 0, 6, 101, 0}, {0, 2, 5, 0, 0},
                                    {0, 2, 11, 0, 0}, {-4, 0, 7, 0, 0}};
    for (const Condition& c : conditions) {
        for (int k = 1; k <= 2; ++k) {
            Pattern_Block.Uni(k) = c.uni;
            for (int p = 1; p <= 2; ++p) {
                Pattern_Block.Irf(p, k) = c.irf;
                Pattern_Block.Phase_Npr(p, k) = c.npr;
                Phase_Flags.ModS(p) = c.mods;
                Phase_Flags.N_Domains(p) = c.domains;
            }
        }
        for (int k = 1; k <= 2; ++k)
            for (int p = 1; p <= 2; ++p)
                for (int slot = 1; slot <= 115; ++slot) {
                    const std::string name = Phase(p, slot, k);
                    // The search text stops at _pat so that it serves both patterns. An empty
                    // name, or one cut before its suffix, fails the test below and is passed over.
                    const std::size_t suffix = name.find("_ph" + std::to_string(p) + "_pat");
                    if (name.empty() || suffix == std::string::npos ||
                        !stem_known(name.substr(0, suffix)))
                        continue;
                    expect_key(name, {3, slot, 0, 0, p, k});
                }
    }
    for (int k = 1; k <= 2; ++k)
        for (int uni : {0, 1})
            for (int slot = 1; slot <= NGL; ++slot) {
                Pattern_Block.Uni(k) = uni;
                expect_key(Global(slot, k), {1, slot, 0, 0, 0, k});
            }
    for (int jbt : {0, 1, -1, 5, 4, 10})
        for (int isy : {0, -2})
            for (int hel : {0, 2})
                for (int p = 1; p <= 2; ++p) {
                    Phase_Flags.Jbt(p) = jbt;
                    Phase_Flags.Isy(p) = isy;
                    Phase_Flags.Hel(p) = hel;
                    for (int slot = 1; slot <= NAT_P; ++slot) {
                        const std::string name = Atom(p, slot, p);
                        if (name.rfind("PhCon_", 0) == 0 || name.rfind("ThCon_", 0) == 0)
                            continue;  // stems the parser does not know
                        // The moment phase of a cone (Jbt 5, slot 8) shares its stem with
                        // slot 12, which the parser gives whatever the phase.
                        if (jbt == 5 && slot == 8) continue;
                        expect_key(name, {2, slot, p, 0, p, 0});
                    }
                }
    // Phase 2 was given 12 vectors for this loop, so numbers of one and two digits are both read
    // back. The component takes the place of the slot in the key.
    for (int g = 1; g <= 12; ++g)
        for (int c = 1; c <= 3; ++c) {
            std::string name;
            Get_PVK_Param_Name(2, g, c, name);
            expect_key(name, {4, c, 0, g, 2, 0});
        }
    // Guards the skips above: if the stem filter or a builder began to reject nearly everything,
    // the loops would pass without comparing anything.
    EXPECT_GT(checked, 2000);
}

TEST_F(Param_Names, ListOfEveryName) {
    Phase_Flags.Nat(1) = 2;
    Atom_Arrays.Atom_Label(1) = "Fe1";
    Atom_Arrays.Atom_Label(2) = "O1";
    // The number of background terms and its sign are stored apart. Six with sign 1 gives Bck_0 to
    // Bck_5.
    Pattern_Block.Nba(1) = 6;
    Pattern_Block.Nba_Sign(1) = 1;
    int count = -1;
    Build_Param_Name_List(count);
    // 13 + 6 global names, 5 for each isotropic atom, 1800 profile slots.
    EXPECT_EQ(count, 19 + 10 + 1800);
    ASSERT_EQ(Param_Name_List.size(), 1829u);
    EXPECT_EQ(Param_Name_List[0], "Zero_pat1");
    // The list is indexed from 0 and runs through the pattern's own names, then the atoms, then
    // the profile slots. Entry 18 is global slot 19, which is Bck_5, and entry 28 is the last of
    // the second atom, 19 + 5 + 5 - 1.
    EXPECT_EQ(Param_Name_List[18], "Bck_5_pat1");
    EXPECT_EQ(Param_Name_List[19], "X_Fe1_ph1");
    EXPECT_EQ(Param_Name_List[28], "Occ_O1_ph1");
    EXPECT_EQ(Param_Name_List[29], "Scale_ph1_pat1");
    // Nba -1 names 18 coefficients; an anisotropic atom 18 slots, a propagation vector 3.
    Pattern_Block.Nba(1) = 1;
    Pattern_Block.Nba_Sign(1) = -1;
    Atom_Arrays.N_t(2) = 2;
    Phase_Flags.Nvk(1) = 1;
    Build_Param_Name_List(count);
    // The 31 are 13 fixed names and 18 coefficients. The vector's three names come after the atoms
    // and before the profile slots, which the next check pins at index 54.
    EXPECT_EQ(count, 31 + 5 + 18 + 3 + 1800);
    EXPECT_EQ(Param_Name_List[31 + 5 + 18], "Kx_1_ph1");
    // Integrated-intensity jobs: atoms and slots 1 to 19 of pattern 1.
    Run_Controls.Cry = 1;
    Build_Param_Name_List(count);
    EXPECT_EQ(count, 5 + 18 + 19);
    // A moment atom names 12 slots, a form-factor object 32, and an N_t of no listed kind as
    // many as the atom before it; atoms of a rigid-body phase 15 without form factors.
    Phase_Flags.Jbt(1) = 10;
    Phase_Flags.Nat(1) = 3;
    Atom_Arrays.Atom_Label(3) = "Cu";
    Atom_Arrays.N_t(1) = 1;
    Atom_Arrays.N_t(2) = 5;
    // The value 9 matches no listed kind, so the atom takes over the 32 slots of atom 2. The order
    // of the atoms matters here: behind a moment atom it would have taken 12.
    Atom_Arrays.N_t(3) = 9;
    Build_Param_Name_List(count);
    EXPECT_EQ(count, 12 + 32 + 32 + 19);
    EXPECT_EQ(Param_Name_List[11], "Mphas_Fe1_ph1");
    // Atom 2 starts at index 12, so 12 + 31 is its slot 32, the form factor 32 - 18 = 14.
    EXPECT_EQ(Param_Name_List[12 + 31], "FF14_O1_ph1");
    EXPECT_EQ(Param_Name_List[12 + 32 + 31], "FF14_Cu_ph1");
    Phase_Flags.Jbt(1) = 4;
    // N_t 0 marks an isotropic atom with 5 names in the first list above. Getting 15 here shows
    // that Jbt 4 sets the count by itself, ending with ChRGB in slot 15.
    for (int a = 1; a <= 3; ++a) Atom_Arrays.N_t(a) = 0;
    Build_Param_Name_List(count);
    EXPECT_EQ(count, 3 * 15 + 19);
    EXPECT_EQ(Param_Name_List[14], "ChRGB_Fe1_ph1");
}

}  // namespace
