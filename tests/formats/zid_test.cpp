#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "formats/formats_cif.h"
#include "formats/formats_cif_write.h"
#include "formats/formats_loader.h"
#include "formats/formats_zid.h"
#include "formats_test_support.h"

using namespace quarnel;
using formats_test::Data_File;
using formats_test::Lines_Of;

namespace {

// data/engine_two_phases.zid is the control file that the engine (marl) wrote after one cycle
// of a two-phase job made for these tests: the garnet phase of examples/garnet and a corundum
// phase with one anisotropic atom, on the garnet pattern.
TEST(ZID_Structure, Both_Phases_Of_An_Engine_Written_File) {
    Cell_Type cell;
    SpaceGroup_Record group;
    Atom_List_Record atoms;
    File_Lines lines;
    Load_Crystal_Structure(Data_File("engine_two_phases.zid"), cell, group, atoms, "zid",
                           std::nullopt, nullptr, &lines);
    ASSERT_FALSE(Format_Error) << Format_Error_Text;
    EXPECT_NEAR(cell.Lengths(1), 12.189837, 1e-4);
    EXPECT_EQ(cell.Cartesian_Letter, "C");
    EXPECT_EQ(group.Multiplicity, 96);
    ASSERT_EQ(atoms.Atom_Count, 6);
    const char* labels[6] = {"Y1", "Fe2", "Al3", "Al4", "Fe5", "O6"};
    const char* symbols[6] = {"Y", "Fe", "Al", "Al", "Fe", "O"};
    const int mult[6] = {24, 16, 16, 24, 24, 96};  // 24c, 16a, 16a, 24d, 24d, 96h
    for (int k = 1; k <= 6; ++k) {
        EXPECT_EQ(atoms.Atoms(k).Label, labels[k - 1]);
        EXPECT_EQ(atoms.Atoms(k).Chem_Symbol, symbols[k - 1]);
        EXPECT_EQ(atoms.Atoms(k).Mult, mult[k - 1]);
        EXPECT_EQ(atoms.Atoms(k).Thermal_Type, "isotr");
    }
    EXPECT_FLOAT_EQ(atoms.Atoms(3).Occ, 0.08312f);
    EXPECT_FLOAT_EQ(atoms.Atoms(6).Position(2), 0.05006f);
    EXPECT_FLOAT_EQ(atoms.Atoms(6).Biso, 0.79293f);

    Load_Crystal_Structure("no such file.zid", cell, group, atoms, "ZID", 2, nullptr, &lines);
    ASSERT_FALSE(Format_Error) << Format_Error_Text;
    EXPECT_NEAR(cell.Lengths(3), 12.991, 1e-4);
    EXPECT_NEAR(cell.Angles(3), 120.0, 1e-4);
    EXPECT_EQ(group.Multiplicity, 36);
    ASSERT_EQ(atoms.Atom_Count, 2);
    const Atom_Record& al = atoms.Atoms(1);
    EXPECT_EQ(al.Mult, 12);
    EXPECT_EQ(al.Thermal_Type, "aniso");
    EXPECT_EQ(al.Aniso_Type, "beta");
    const float betas[6] = {0.00210f, 0.00210f, 0.00030f, 0.00105f, 0.0f, 0.0f};
    for (int k = 1; k <= 6; ++k) EXPECT_FLOAT_EQ(al.Aniso(k), betas[k - 1]);
    EXPECT_EQ(atoms.Atoms(2).Label, "O2");
    EXPECT_EQ(atoms.Atoms(2).Mult, 18);
    EXPECT_FLOAT_EQ(atoms.Atoms(2).Position(1), 0.30640f);
}

// A single-pattern control file of the given phase blocks; `job` is the job record.
std::vector<std::string> Control_File(const std::string& job,
                                      const std::vector<std::vector<std::string>>& phases) {
    std::vector<std::string> texts = {"A test job", "! NPATT 1 in a comment", "!Job Npr Nph Nba",
                                      job};
    for (std::size_t k = 0; k < phases.size(); ++k) {
        texts.push_back("!  Data for PHASE number:   " + std::to_string(k + 1));
        texts.push_back("!------");
        texts.insert(texts.end(), phases[k].begin(), phases[k].end());
    }
    return texts;
}

std::vector<std::string> Phase(const std::string& name, const std::string& nat,
                               const std::string& symbol, const std::string& cell) {
    return {name,
            "!Nat Dis Ang Jbt",
            nat,
            symbol + "          <--Space group symbol",
            "!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes",
            "Fe1    FE+3    0.1 0.2 0.3 0.5 1.0 0 0 0 0 # a note",
            "     0.00 0.00 0.00 0.00 0.00",
            "!     a          b         c        alpha      beta       gamma      #Cell Info",
            cell};
}

TEST(ZID_Structure, Phases_Counts_And_The_Four_Failures) {
    struct Case {
        std::string job;
        std::vector<std::vector<std::string>> phases;
        int phase;
        const char* error;
    };
    const auto good = Phase("Phase one", "1 0 0 0", "P 21/n", "5.1 6.2 7.3 90 95 90");
    const Case cases[] = {
        {"0 5 2 0", {good, Phase("Phase two", "5 0 0 0", "P m m m", "4 5 6 90 90 90")}, 2, ""},
        {"0 5 2", {good}, 1, " No Phase information was found in this ZID file. Please, check it!"},
        {"0 5 2 0", {good}, 1, " Locating Phases failed in this ZID. Please, check it!"},
        {"0 5 1 0",
         {Phase("P", "1", "P 21/n", "5.1 6.2 7.3 90 95")},
         1,
         " => Problems reading Cell Parameters on ZID file"},
        {"0 5 1 0",
         {Phase("P", "1", "", "5.1 6.2 7.3 90 95 90")},
         1,
         " => Problems reading Space group on ZID file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        const auto lines = Lines_Of(Control_File(c.job, c.phases));
        Cell_Type cell;
        SpaceGroup_Record group;
        Atom_List_Record atoms;
        Clear_Format_Error();
        Get_ZID_Structure(lines, lines.size(), cell, group, atoms, std::nullopt, c.phase);
        EXPECT_EQ(Format_Error_Text, c.error);
        if (*c.error) continue;
        // Phase 2 announces 5 atoms and lists one: the others keep their initial values.
        EXPECT_FLOAT_EQ(cell.Lengths(3), 6.0f);
        ASSERT_EQ(atoms.Atom_Count, 5);
        EXPECT_EQ(atoms.Atoms(1).Label, "Fe1");
        EXPECT_EQ(atoms.Atoms(1).Chem_Symbol, "Fe");
        EXPECT_FLOAT_EQ(atoms.Atoms(1).Biso, 0.5f);
        EXPECT_FLOAT_EQ(atoms.Atoms(1).Occ, 1.0f);
        EXPECT_EQ(atoms.Atoms(1).Mult, 8);
        EXPECT_EQ(atoms.Atoms(2).Label, "");
    }
}

TEST(ZID_Structure, Markers_Are_Case_Sensitive_And_Headers_Optional) {
    auto phase = Phase("Phase one", "1 0 0 0", "P 21/n", "5.1 6.2 7.3 90 95 90");
    phase[7] = "!     a     b    c     ALPHA      beta       GAMMA";
    const auto lines = Lines_Of(Control_File("0 5 1 0", {phase}));
    Cell_Type cell;
    Setup_Cell_Metrics(Vec3{{3, 3, 3}}, Vec3{{90, 90, 90}}, cell);
    SpaceGroup_Record group;
    Atom_List_Record atoms;
    Clear_Format_Error();
    Get_ZID_Structure(lines, lines.size(), cell, group, atoms);
    EXPECT_FALSE(Format_Error) << Format_Error_Text;
    EXPECT_FLOAT_EQ(cell.Lengths(1), 3.0f);
    EXPECT_EQ(atoms.Atom_Count, 1);

    phase.erase(phase.begin() + 1, phase.begin() + 3);  // no "!Nat" header
    const auto no_nat = Lines_Of(Control_File("0 5 1 0", {phase}));
    Get_ZID_Structure(no_nat, no_nat.size(), cell, group, atoms);
    EXPECT_FALSE(Format_Error);
    EXPECT_EQ(atoms.Atom_Count, 0);
}

TEST(Phase_Splitters, Line_Ranges_Of_Blocks_And_Phases) {
    std::string cif;
    for (int i = 1; i <= 120; ++i) {
        if (i == 1)
            cif += "data_global\n";
        else if (i == 20)
            cif += "  data_phase1\n";
        else if (i == 75)
            cif += "data_phase2\n";
        else if (i == 30)
            cif += "# data_commented\n";
        else if (i == 40)
            cif += "_x data_inside\n";
        else if (i == 50)
            cif += "DATA_capital\n";
        else
            cif += "_item " + std::to_string(i) + "\n";
    }
    formats_test::Scratch_File file("split.Cifs", cif);
    int count = 0;
    Array<std::string, 1> names(4);
    Array<int, 2> ranges(2, 4);
    Split_Phases_File(file.Name(), count, names, ranges);
    ASSERT_FALSE(Format_Error) << Format_Error_Text;
    ASSERT_EQ(count, 2);
    EXPECT_EQ(names(1), "phase1");
    EXPECT_EQ(names(2), "phase2");
    EXPECT_EQ(ranges(1, 1), 20);
    EXPECT_EQ(ranges(2, 1), 74);
    EXPECT_EQ(ranges(1, 2), 75);
    EXPECT_EQ(ranges(2, 2), 120);

    Split_Phases_File(Data_File("engine_two_phases.zid"), count, names, ranges);
    ASSERT_FALSE(Format_Error) << Format_Error_Text;
    ASSERT_EQ(count, 2);
    EXPECT_EQ(names(1), "Y3(Fe,Al)5O12 garnet");
    EXPECT_EQ(names(2), "Corundum test phase");
    EXPECT_EQ(ranges(1, 1), 37);
    EXPECT_EQ(ranges(2, 1), 77);
    EXPECT_EQ(ranges(1, 2), 78);
    EXPECT_EQ(ranges(2, 2), 112);
    EXPECT_EQ(ranges(1, 3), 1);
    EXPECT_EQ(ranges(2, 3), 112);

    struct Failure {
        std::string name;
        std::string error;
    };
    formats_test::Scratch_File empty("split_empty.cif", "");
    const Failure failures[] = {
        {"x.txt", "Extension for this file not valid!"},
        {"noextension", "No extension was found in the name of the file!"},
        {empty.Name(), "No lines were readen for " + empty.Name() + " !!"},
    };
    for (const Failure& f : failures) {
        Split_Phases_File(f.name, count, names, ranges);
        EXPECT_TRUE(Format_Error);
        EXPECT_EQ(Format_Error_Text, f.error);
        EXPECT_EQ(count, 0);
    }
    std::string wide = "t\n0 5 2 0\n";
    for (int k = 1; k <= 2; ++k)
        wide += "!" + std::string(80, ' ') + "Data for PHASE " + std::to_string(k) + "\nname\n";
    formats_test::Scratch_File beyond("split_wide.zid", wide);
    Split_ZID_Phases(beyond.Name(), count, names, ranges);
    EXPECT_EQ(Format_Error_Text, " Locating Phases failed in this ZID. Please, check it!");
    EXPECT_EQ(count, 2);
}

// Every number of a phase block the reader takes (the job record's phase count, the atom count,
// the cell, the atom records with their N_t and beta lines), with each number that is not finite
// (and for the integer fields, one beyond 32 bits), each damaged form of a number and each valid
// one in its place: the reader's error names the number, the line and its text, where a shorter
// count would drop the atom in silence; the integer fields take integers alone, and a valid form
// is read as its plain value where the range takes it. The good value in the same place is read.
TEST(ZID_Structure, Every_Number_Is_Read_Whole_Or_Refused_With_Its_Line) {
    const std::vector<std::string> base = {
        "A test job",
        "!Job Npr Nph Nba",
        "0 5 1 0",
        "!  Data for PHASE number:   1",
        "Phase one",
        "!Nat Dis Ang Jbt",
        "2 0 0 0",
        "P 1          <--Space group symbol",
        "!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes",
        "Fe1 FE+3 0.1 0.2 0.3 0.5 1.0 0 0 0 0 # a note",
        "     0.00 0.00 0.00 0.00 0.00",
        "Al1 AL+3 0.4 0.5 0.6 0.0 1.0 0 0 2 0",
        "     0.00 0.00 0.00 0.00 0.00",
        "  0.002 0.003 0.004 0.0001 0 0",
        "     0.00 0.00 0.00 0.00 0.00 0.00",
        "!     a          b         c        alpha      beta       gamma      #Cell Info",
        "5.1 6.2 7.3 90 95 90 #Cell Info",
    };
    using formats_test::Structure;
    const std::vector<number_fields::Field<Structure>> fields = {
        // The job record is the first line of more than three numbers: a word makes another.
        {3,
         "0 5 {} 0",
         "1",
         5.1,
         [](auto& s) { return s.cell.Lengths(1); },
         true,
         false,
         {},
         {},
         {"abc"}},
        {7, "{} 0 0 0", "2", 2, [](auto& s) { return s.atoms.Atom_Count; }, true},
        {17, "5.1 {} 7.3 90 95 90 #Cell Info", "6.25", 6.25,
         [](auto& s) { return s.cell.Lengths(2); }, false, false, formats_test::Edge_Range},
        {17, "5.1 6.2 7.3 90 {} 90 #Cell Info", "95.5", 95.5,
         [](auto& s) { return s.cell.Angles(2); }, false, false, formats_test::Angle_Range},
        {10, "Fe1 FE+3 0.1 {} 0.3 0.5 1.0 0 0 0 0 # a note", "0.25", 0.25,
         [](auto& s) { return s.atoms.Atoms(1).Position(2); }},
        {10, "Fe1 FE+3 0.1 0.2 0.3 {} 1.0 0 0 0 0 # a note", "0.75", 0.75,
         [](auto& s) { return s.atoms.Atoms(1).Biso; }},
        {10, "Fe1 FE+3 0.1 0.2 0.3 0.5 {} 0 0 0 0 # a note", "0.5", 0.5,
         [](auto& s) { return s.atoms.Atoms(1).Occ; }},
        {12, "Al1 AL+3 0.4 0.5 0.6 0.0 1.0 0 0 {} 0", "2", 0.003,
         [](auto& s) { return s.atoms.Atoms(2).Aniso(2); }, true},
        {14, "  0.002 {} 0.004 0.0001 0 0", "0.0035", 0.0035,
         [](auto& s) { return s.atoms.Atoms(2).Aniso(2); }},
    };
    number_fields::Check_Fields(base, fields,
                                formats_test::Structure_Read(2,
                                                             [](auto& lines, Structure& s) {
                                                                 Get_ZID_Structure(
                                                                     lines, lines.size(), s.cell,
                                                                     s.group, s.atoms);
                                                             }),
                                formats_test::Format_Refusal);
}

// Rock salt in a control file whose occupancies stand at twice m / M (0.0416667 for sites of
// multiplicity 4 of 192): the whole list at one scale, which the control-file convention allows.
std::vector<std::string> Scaled_Rock_Salt() {
    return {"rock salt at twice the scale",
            "!Job Npr Nph Nba",
            "   0   5   1   0   0   0   0   0",
            "!  Data for PHASE number:   1",
            "NaCl",
            "!Nat Dis Ang Jbt",
            "   2   0   0   0",
            "F m -3 m                 <--Space group symbol",
            "!Atom   Typ       X        Y        Z     Biso       Occ     In Fin N_t Spc /Codes",
            "Na1    NA+1    0.00000  0.00000  0.00000  0.50000   0.04166667   0   0   0    0",
            "                  0.00     0.00     0.00     0.00      0.00",
            "Cl1    CL-1    0.50000  0.50000  0.50000  0.50000   0.04166667   0   0   0    0",
            "                  0.00     0.00     0.00     0.00      0.00",
            "!     a          b         c        alpha      beta       gamma      #Cell Info",
            "   5.640000   5.640000   5.640000  90.000000  90.000000  90.000000"};
}

// The same sites in a CIF, where occupancies are chemical: 2 stays 2.
std::vector<std::string> Overfull_Rock_Salt_Cif() {
    return {"data_nacl",
            "_cell_length_a 5.64",
            "_cell_length_b 5.64",
            "_cell_length_c 5.64",
            "_symmetry_space_group_name_H-M 'F m -3 m'",
            "loop_",
            "_atom_site_label",
            "_atom_site_type_symbol",
            "_atom_site_fract_x",
            "_atom_site_fract_y",
            "_atom_site_fract_z",
            "_atom_site_occupancy",
            "Na1 Na1+ 0 0 0 2.0",
            "Cl1 Cl1- 0.5 0.5 0.5 2.0"};
}

// The occupancy convention belongs to the file read into the list, whatever the list held
// before: a control-file phase (or a QKF or SHELX file) read into a list that held a CIF's atoms
// is at its file's scale, and a CIF read into a list that held a control-file phase is chemical;
// the CIF writer writes the chemical occupancy of each (1 for the scaled rock salt, 2 for the
// CIF's).
TEST(ZID_Structure, The_Occupancy_Convention_Is_That_Of_The_File_Read_Last) {
    formats_test::Scratch_File zid("scaled_rock_salt.zid",
                                   formats_test::Text_Of(Scaled_Rock_Salt()));
    formats_test::Scratch_File cif("overfull_rock_salt.cif",
                                   formats_test::Text_Of(Overfull_Rock_Salt_Cif()));
    formats_test::Scratch_File qkf(
        "scaled_rock_salt.qkf",
        formats_test::Text_Of({"cell 5.64 5.64 5.64 90 90 90", "spgr F m -3 m",
                               "atom Na1 Na+1 0 0 0 0.5 0.04166667",
                               "atom Cl1 Cl-1 0.5 0.5 0.5 0.5 0.04166667"}));
    const struct {
        std::string file;
        const char* mode;
        bool scaled;
        float chemical;  // the occupancy the CIF writer writes
    } reads[] = {
        {cif.Name(), "CIF", false, 2.0f},
        {zid.Name(), "ZID", true, 1.0f},
        {cif.Name(), "CIF", false, 2.0f},
        {zid.Name(), "ZID", true, 1.0f},
        {Data_File("sample.ins"), "SHX", true, 0.0f},
        {cif.Name(), "CIF", false, 2.0f},
        {qkf.Name(), "QKF", true, 1.0f},
    };
    Cell_Type cell;
    SpaceGroup_Record group;
    Atom_List_Record atoms;  // one list for every read
    for (const auto& r : reads) {
        SCOPED_TRACE(r.file);
        Load_Crystal_Structure(r.file, cell, group, atoms, r.mode);
        ASSERT_FALSE(Format_Error) << Format_Error_Text;
        EXPECT_EQ(atoms.Scaled_Occupancies, r.scaled);
        if (r.chemical == 0.0f) continue;
        ASSERT_EQ(atoms.Atom_Count, 2);
        // Both files store the same value, twice m / M; the convention tells what it means.
        EXPECT_NEAR(atoms.Atoms(1).Occ, 2.0f * 4.0f / 192.0f, 1e-6f);
        const std::string written = test_support::Scratch_Path("convention_written.cif").string();
        Write_CIF_Submission_Form(written, 2, "rock salt", cell, group, atoms);
        ASSERT_FALSE(Format_Error) << Format_Error_Text;
        Cell_Type back_cell;
        SpaceGroup_Record back_group;
        Atom_List_Record back;
        Load_Crystal_Structure(written, back_cell, back_group, back, "CIF");
        std::remove(written.c_str());
        ASSERT_FALSE(Format_Error) << Format_Error_Text;
        ASSERT_EQ(back.Atom_Count, 2);
        for (int i = 1; i <= 2; ++i)
            EXPECT_NEAR(back.Atoms(i).Occ, r.chemical * 4.0f / 192.0f, 1e-6f) << i;
    }
    // The atom-loop reader of the CIF items resets the convention too.
    Load_Crystal_Structure(zid.Name(), cell, group, atoms, "ZID");
    ASSERT_TRUE(atoms.Scaled_Occupancies);
    const Array<std::string, 1> lines = Lines_Of(Overfull_Rock_Salt_Cif());
    int first = 1, count = 0;
    Get_CIF_Atoms(lines, first, lines.size(), count, atoms);
    EXPECT_EQ(count, 2);
    EXPECT_FALSE(atoms.Scaled_Occupancies);
}

}  // namespace
