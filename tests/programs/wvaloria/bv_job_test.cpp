// wvaloria's job record: the keyword file read into it and written from it, the CIF import,
// and a job written here read back by valoria's own keyword reader through its run.
#include "bv_job.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/console_files.h"
#include "valoria.h"

namespace {

using console_test::File_Lines;
using console_test::Write_File;
using wvaloria::BV_Job;
namespace fs = std::filesystem;

const char* Structure =
    "Title rutile job\nCell 4.5937 4.5937 2.9587 90 90 90\nSpgr P 42/m n m\n"
    "Atom Ti1 Ti+4 0 0 0 0.4 0.125\nAtom O1 O-2 0.3048 0.3048 0 0.5 0.25\n";

// Writes the text as a job file in the current directory and reads it into an emptied global
// record. Callers need a scratch directory in force. The name is taken after the reset and before
// the read, since the reader gets no file name as an argument and relies on the one taken last.
bool Read(const std::string& code, const std::string& text, std::string& message) {
    Write_File(code + ".qkf", text);
    wvaloria::BV_Job = wvaloria::BV_Job_Record{};
    wvaloria::Reset_BV_Job();
    wvaloria::Take_Job_Name(code + ".qkf");
    return wvaloria::Read_BV_Job_Lines(message);
}

// Appends keyword lines to the same structure and looks at the record they give. Keywords count in
// any case and after leading blanks, but only as whole words: TOLX and MAPS leave the tolerance
// and the map kind at their defaults.
TEST(BV_Job_Reader, KeywordLinesIntoTheJob) {
    console_test::Scratch_Directory dir;
    struct Case {
        const char* lines;
        // The check takes no argument because it looks at the global BV_Job, which Read has just
        // filled. It has to run before the next case replaces the record.
        bool (*check)();
    } cases[] = {
        {"",
         [] {
             // With no instruction lines the record keeps its defaults: the DMAX and TOL texts as
             // the form shows them, map kind 0 and no distance output. Atom lines are stored
             // without their keyword.
             return BV_Job.Title == "rutile job" && BV_Job.Space_Group == "P 42/m n m" &&
                    BV_Job.Cell_Text == "4.5937 4.5937 2.9587 90 90 90" && BV_Job.Atom_Count == 2 &&
                    BV_Job.Atom_Lines[1] == "O1 O-2 0.3048 0.3048 0 0.5 0.25" &&
                    BV_Job.Dmax_Text == "  3.200  0.000" && BV_Job.Tolerance_Text == "   30.00" &&
                    BV_Job.Map_Kind == 0 && !BV_Job.Distances_Output;
         }},
        {"bvparm fe+3 o-2 1.76 0.37\n  QVS_CMD conn Fe O 0 2.4\n",
         [] {
             // The species of a BVPARM line are turned to upper case, fe+3 to FE+3, while the text
             // of a QVS_CMD line keeps its case.
             return BV_Job.BV_Param_Count == 1 &&
                    BV_Job.BV_Param_Lines[0] == "FE+3 O-2 1.76 0.37" &&
                    BV_Job.QVS_Command_Count == 1 &&
                    BV_Job.QVS_Command_Lines[0] == "conn Fe O 0 2.4";
         }},
        {"DMAX 2.5,1.75\n", [] { return BV_Job.Dmax_Text == " 2.500 1.750"; }},
        {"TOL 12.5\n", [] { return BV_Job.Tolerance_Text == "  12.500"; }},
        {"TOLX 3\nMAPS 1 1 1\n",
         [] { return BV_Job.Tolerance_Text == "   30.00" && BV_Job.Map_Kind == 0; }},
        {"SOFTBVS\nMAP 20 20 20 Li+1 4.0 0.2\n",
         [] {
             // MAP gives kind 1 and BVEL, in the next case, kind 2. The rest of the line is kept
             // as one text; SOFTBVS sets a flag of its own.
             return BV_Job.Map_Kind == 1 && BV_Job.Soft_BVS &&
                    BV_Job.Map_Text == "20 20 20 Li+1 4.0 0.2";
         }},
        {"BVEL 20 20 20 Li+1 4.0\noutmap dens\n",
         [] {
             // OUTMAP followed by DENS is stored as 3, and OUTMAP alone as 2, as the next case
             // shows. The writer turns the same numbers back into these two lines.
             return BV_Job.Map_Kind == 2 && BV_Job.Map_Text == "20 20 20 Li+1 4.0" &&
                    BV_Job.Ascii_Map_Output == 3;
         }},
        {"OUTMAP\nDISTANCE\nRESTRAINTS\n",
         [] {
             return BV_Job.Ascii_Map_Output == 2 && BV_Job.Distances_Output &&
                    BV_Job.Restraints_Output;
         }},
    };
    for (const Case& c : cases) {
        std::string message;
        EXPECT_TRUE(Read("job", std::string(Structure) + c.lines, message)) << c.lines << message;
        EXPECT_TRUE(c.check()) << c.lines;
    }
}

// A DMAX or TOL value that cannot be read whole, or a structure the loader refuses, refuses the
// file with its message (the file and line for the job's own keywords); the job read before
// stays as it was.
TEST(BV_Job_Reader, GarbledFilesLeaveTheJobAsItWas) {
    console_test::Scratch_Directory dir;
    struct Case {
        const char* lines;
        // The expected text, compared in full.
        const char* message;  // nullptr: the loader's own message, not blank
    } cases[] = {
        {"DMAX 2.5\n", "Unreadable value of DMAX in the file bad.qkf, line 6: DMAX 2.5"},
        {"DMAX 2.5 two\n", "Unreadable value of DMAX in the file bad.qkf, line 6: DMAX 2.5 two"},
        {"TOL\n", "Unreadable value of TOL in the file bad.qkf, line 6: TOL"},
        {"DISTANCE\nTOL 1e\n", "Unreadable value of TOL in the file bad.qkf, line 7: TOL 1e"},
        {"Atom Zr1 Zr+4 0 0\n", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines);
        std::string message;
        // Reading the good file again for each case resets the record, so no case starts from what
        // the one before it left.
        ASSERT_TRUE(Read("rutile", Structure, message)) << message;
        // The helper Read is not used for the damaged file, because it empties the record first
        // and there would be no earlier job left to compare with.
        Write_File("bad.qkf", std::string(Structure) + c.lines);
        wvaloria::Take_Job_Name("bad.qkf");
        // Starts as true so that the false expected below can only come from the reader.
        bool taken = true;
        EXPECT_FALSE(wvaloria::Read_BV_Job_Lines(message, &taken));
        EXPECT_FALSE(taken);
        if (c.message)
            EXPECT_EQ(message, c.message);
        else
            EXPECT_FALSE(message.empty());
        EXPECT_EQ(BV_Job.Atom_Count, 2);
        EXPECT_EQ(BV_Job.Atom_Lines.size(), 2u);
        // The loaded structure must stay in step with the atom lines. In the last case an
        // incomplete third atom is refused, and both still hold two.
        EXPECT_EQ(BV_Job.Atoms.Atom_Count, 2);
        EXPECT_EQ(BV_Job.Title, "rutile job");
        EXPECT_EQ(BV_Job.Dmax_Text, "  3.200  0.000");
        EXPECT_FALSE(BV_Job.Distances_Output);
    }
}

// Sixteen commands are given and fifteen fit. The reader returns false to bring up its message,
// yet the job is read, so the return value alone does not tell a cut list from a refused file.
TEST(BV_Job_Reader, ListsLongerThanTheFormAreCutWithAMessage) {
    console_test::Scratch_Directory dir;
    std::string lines = Structure;
    for (int i = 1; i <= 16; ++i) lines += "QVS_CMD conn Ti O 0 " + std::to_string(i) + "\n";
    std::string message;
    EXPECT_FALSE(Read("long", lines, message));
    EXPECT_EQ(message, "More than 15 QVS_CMD lines in long.qkf: only the first 15 are kept");
    EXPECT_EQ(BV_Job.QVS_Command_Count, 15);
    EXPECT_EQ(BV_Job.QVS_Command_Lines.back(), "conn Ti O 0 15");
    EXPECT_EQ(BV_Job.Title, "rutile job");
    // The opposite start from the test above: the true expected below has to be set by the reader.
    // This flag is what separates a job read with a message from one refused.
    bool taken = false;
    EXPECT_FALSE(wvaloria::Read_BV_Job_Lines(message, &taken));
    EXPECT_TRUE(taken);  // read, with the first 15
}

// Covers three cases: no name taken, which succeeds and reads nothing; a name without a file,
// which leaves the record alone; and a file without atoms, which is refused.
TEST(BV_Job_Reader, MissingFilesAndFilesWithoutAtoms) {
    console_test::Scratch_Directory dir;
    wvaloria::BV_Job = wvaloria::BV_Job_Record{};
    wvaloria::Reset_BV_Job();
    // A mark that shows whether the failed read of absent.qkf touches the record.
    BV_Job.Title = "kept";
    std::string message;
    EXPECT_TRUE(wvaloria::Read_BV_Job_Lines(message));  // a new job reads nothing
    wvaloria::Take_Job_Name("absent.qkf");
    EXPECT_FALSE(wvaloria::Read_BV_Job_Lines(message));
    EXPECT_EQ(message, "Operation Cancelled: File does not exist: absent.qkf");
    EXPECT_EQ(BV_Job.Title, "kept");
    // Read empties the record first, so the title "kept" is gone by now, and an empty title means
    // that "x" was not taken from the refused file.
    EXPECT_FALSE(Read("noatoms", "Title x\nCell 4 4 4 90 90 90\nSpgr P 1\n", message));
    EXPECT_EQ(message, "The number of atoms is zero!, Check the CIF file ");
    EXPECT_EQ(BV_Job.Atom_Count, 0);
    EXPECT_TRUE(BV_Job.Title.empty());  // the refused file's title is not taken
}

// Fills the record by hand and compares the lines made from it for map kinds 3, 1 and 2. No file
// is written. The kind chooses which instructions appear, whatever the other fields hold.
TEST(BV_Job_Writer, LinesOfEachMapKind) {
    wvaloria::BV_Job = wvaloria::BV_Job_Record{};
    wvaloria::Reset_BV_Job();
    BV_Job.Code = "w";
    BV_Job.Title = "T";
    BV_Job.Cell_Text = "4 4 4 90 90 90";
    BV_Job.Space_Group = "P 1";
    BV_Job.Atom_Count = 2;
    // The writer goes by Atom_Count and not by the texts: the empty second entry still gives a
    // line, "Atom ".
    BV_Job.Atom_Lines = {"Na1 Na+1 0 0 0", ""};
    BV_Job.Distances_Output = true;
    BV_Job.Restraints_Output = true;
    BV_Job.BV_Param_Count = 1;
    BV_Job.BV_Param_Lines = {"NA+1 O-2 1.80 0.37"};
    BV_Job.QVS_Command_Count = 1;
    BV_Job.QVS_Command_Lines = {"conn Na O 0 2.6"};
    BV_Job.Map_Text = "10 10 10 Li+1 4 0.1";
    // Kind 3 is the job without a map. Map_Text is filled in, but no map line appears; DISTANCE,
    // RESTRAINTS, DMAX and TOL do.
    BV_Job.Map_Kind = 3;
    BV_Job.Ascii_Map_Output = 1;
    const std::vector<std::string> head = {
        "Title T",
        "!   Unit cell parameters:  a, b, c, Alpha, Beta, Gamma",
        "Cell  4 4 4 90 90 90",
        "!     Space Group",
        "Spgr  P 1",
        "!  Atom-strings in the order: Label, Species, x, y, z, Biso, Occ [,2*Spin, charge]",
        "Atom Na1 Na+1 0 0 0",
        "Atom ",
        "!   valoria instructions "};
    std::vector<std::string> want = head;
    want.insert(want.end(), {"DISTANCE ", "RESTRAINTS ", "BVPARM NA+1 O-2 1.80 0.37",
                             "DMAX   3.200  0.000", "TOL     30.00",
                             "QVS_CMD conn Na O 0 2.6"});
    EXPECT_EQ(wvaloria::BV_Job_File_Lines(), want);
    // The distance and restraint flags are still set, but with a map their lines and those of DMAX
    // and TOL are left out. BVPARM and QVS_CMD stay.
    BV_Job.Map_Kind = 1;
    BV_Job.Ascii_Map_Output = 3;
    want = head;
    want.insert(want.end(),
                {"SOFTBVS",
                 "!   Nx, Ny, Nz, Species, Dmax, Delta(v.u.): Nominal+/-Delta values are output in "
                 "the map and used for fractional volume estimation",
                 "MAP 10 10 10 Li+1 4 0.1", "OUTMAP DENS", "BVPARM NA+1 O-2 1.80 0.37",
                 "QVS_CMD conn Na O 0 2.6"});
    EXPECT_EQ(wvaloria::BV_Job_File_Lines(), want);
    BV_Job.Map_Kind = 2;
    BV_Job.Ascii_Map_Output = 2;
    // Without atoms the comment above the atom lines goes as well. Of the nine opening lines six
    // remain, so the instructions heading is at index 5 and the map comment follows at 6.
    BV_Job.Atom_Count = 0;
    const auto lines = wvaloria::BV_Job_File_Lines();
    EXPECT_EQ(lines[5], "!   valoria instructions ");
    EXPECT_EQ(lines[6],
              "!   Nx, Ny, Nz, Species, Dmax, Delta(eV): Values within Emin+delta are counted for "
              "fractional volume estimation");
    EXPECT_EQ(lines[7], "BVEL 10 10 10 Li+1 4 0.1");
    EXPECT_EQ(lines[8], "OUTMAP");
}

// A job written by the front end and read by valoria itself, through its run.
TEST(BV_Job_Writer, ValoriaReadsTheWrittenJobToTheSameSettings) {
    // Writes two jobs under the same name, one for distances and one for a map, and runs valoria
    // on each. Its global settings then show what it understood.
    console_test::Scratch_Directory dir;
    std::string message;
    ASSERT_TRUE(Read("rt", std::string(Structure) + "DMAX 2.5 2.0\nTOL 25\nDISTANCE\n", message));
    // The file just read has no map line, which leaves the kind at 0. It is set to 3 here, the
    // kind for which the writer puts out the distance lines.
    BV_Job.Map_Kind = 3;
    BV_Job.Ascii_Map_Output = 1;
    BV_Job.Restraints_Output = true;
    BV_Job.BV_Param_Count = 1;
    BV_Job.BV_Param_Lines = {"TI+4 O-2 1.815 0.37"};
    BV_Job.QVS_Command_Count = 2;
    BV_Job.QVS_Command_Lines = {"conn Ti O 0 2.1", "poly Ti"};
    // Replaces the rt.qkf that was read above, so the run finds the changed job.
    ASSERT_TRUE(wvaloria::Write_BV_Job_File(message)) << message;
    {
        console_test::Console_Capture console;
        EXPECT_EQ(valoria::Run_Valoria({"rt"}), 0);
    }
    // A reference and not a copy: after the second run the same name shows the new settings.
    const valoria::Valoria_Settings& s = valoria::Settings;
    // valoria takes its title from the sixth character on, the blank after "Title".
    EXPECT_EQ(s.title, " RUTILE JOB");
    EXPECT_FLOAT_EQ(s.dmax, 2.5f);
    EXPECT_FLOAT_EQ(s.dangl, 2.0f);
    EXPECT_FLOAT_EQ(s.tolerance, 25.0f);
    EXPECT_TRUE(s.distances);
    EXPECT_TRUE(s.restraints);
    EXPECT_TRUE(s.user_bvs);
    EXPECT_EQ(s.bvpar_lines, std::vector<std::string>{"TI+4 O-2 1.815 0.37"});
    EXPECT_EQ(s.qvs_commands, (std::vector<std::string>{"conn Ti O 0 2.1", "poly Ti"}));
    EXPECT_FALSE(s.bvs_map || s.bvel_map);
    // A map job: the map line and the text-map form; DISTANCE, DMAX and TOL are not written.
    BV_Job.Map_Kind = 2;
    BV_Job.Soft_BVS = true;
    BV_Job.Ascii_Map_Output = 3;
    BV_Job.Map_Text = "12 12 8 LI+1 5.0 0.3";
    ASSERT_TRUE(wvaloria::Write_BV_Job_File(message));
    {
        console_test::Console_Capture console;
        valoria::Run_Valoria({"rt"});
    }
    EXPECT_TRUE(s.bvel_map && s.soft && s.map_output && s.map_dens_layout);
    EXPECT_EQ(s.na, 12);
    EXPECT_EQ(s.nc, 8);
    EXPECT_EQ(s.test_ion, "LI+1");
    EXPECT_FLOAT_EQ(s.drmax, 5.0f);
    EXPECT_FLOAT_EQ(s.delta, 0.3f);
    EXPECT_FALSE(s.distances);
    // The distance limit goes from 2.5 back to 3.2 and the tolerance from 25 to 30. The map job
    // has no DMAX or TOL line, so these are defaults, and nothing is carried over from the first
    // run.
    EXPECT_FLOAT_EQ(s.dmax, 3.2f);
    EXPECT_FLOAT_EQ(s.tolerance, 30.0f);
}

// Follows a CIF file from import to keyword file and back into the record, then a CIF without
// atoms, which must leave no file behind.
TEST(BV_Job_Import, CifBecomesAKeywordFileWithTwoInstructions) {
    console_test::Scratch_Directory dir;
    Write_File("salt.cif",
               "data_salt\n_cell_length_a 5.6402\n_cell_length_b 5.6402\n_cell_length_c 5.6402\n"
               "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n"
               "_symmetry_space_group_name_H-M 'F m -3 m'\nloop_\n_atom_site_label\n"
               "_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
               "_atom_site_fract_z\nNa1 Na 0 0 0\nCl1 Cl 0.5 0.5 0.5\n");
    wvaloria::BV_Job = wvaloria::BV_Job_Record{};
    wvaloria::Reset_BV_Job();
    std::string message;
    // The folder and the extension are dropped and "_qkf" is added to the name.
    EXPECT_EQ(wvaloria::Imported_Job_File("/elsewhere/salt.cif"), "salt_qkf.qkf");
    // The CIF was written to the scratch directory, so the import finds it there by its file name,
    // whatever folder the path gives. The new file goes to the same place.
    ASSERT_TRUE(wvaloria::Import_BV_CIF_File("/elsewhere/salt.cif", message)) << message;
    EXPECT_EQ(BV_Job.Code, "salt_qkf");
    EXPECT_EQ(BV_Job.Job_Path, "salt_qkf");
    const auto lines = File_Lines("salt_qkf.qkf");
    // Guards the accesses below, which take the first line and the last two.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines.front(), "Title   QKF-file imported from CIF-file:salt.cif");
    EXPECT_EQ(lines[lines.size() - 2], "DISTANCE");
    EXPECT_EQ(lines.back(), "DMAX   3.200  0.000");
    // No name is taken here: the import has already made salt_qkf the current job.
    ASSERT_TRUE(wvaloria::Read_BV_Job_Lines(message)) << message;
    EXPECT_EQ(BV_Job.Title, "QKF-file imported from CIF-file:salt.cif");
    EXPECT_TRUE(BV_Job.Distances_Output);
    // Reading sets the numbers in narrower columns than the default text, hence one blank where
    // the written line has two. TOL is not in the file, so its default text stands unchanged.
    EXPECT_EQ(BV_Job.Dmax_Text, " 3.200 0.000");
    EXPECT_EQ(BV_Job.Tolerance_Text, "   30.00");
    EXPECT_EQ(BV_Job.Atom_Count, 2);
    // A CIF without atoms writes nothing.
    Write_File("empty.cif",
               "data_e\n_cell_length_a 5\n_cell_length_b 5\n_cell_length_c 5\n"
               "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n"
               "_symmetry_space_group_name_H-M 'P 1'\n");
    EXPECT_FALSE(wvaloria::Import_BV_CIF_File("empty.cif", message));
    EXPECT_FALSE(message.empty());
    EXPECT_FALSE(fs::exists("empty_qkf.qkf"));
    // The refused import still changes the job's name, to that of the CIF without the "_qkf"
    // ending.
    EXPECT_EQ(BV_Job.Code, "empty");
}

}  // namespace
