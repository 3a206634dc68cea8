#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "formats/formats_kinds.h"
#include "formats/formats_loader.h"
#include "formats/formats_qkf.h"
#include "formats_test_support.h"
#include "numerics/fixed_text.h"
#include "numerics/strings_core.h"

using namespace quarnel;
using formats_test::Scratch_File;
using formats_test::Text_Of;

namespace {

TEST(Structure_Loader, The_Mode_Chooses_The_Reader) {
    Scratch_File qkf("loader_mode.cif",
                     Text_Of({"cell 5.0 5.0 5.0 90 90 90", "spgr P m -3 m", "atom Q1 Fe 0 0 0"}));
    std::ifstream zid_in(formats_test::Data_File("engine_two_phases.zid"));
    Scratch_File zid("loader_mode.cif2", std::string(std::istreambuf_iterator<char>(zid_in), {}));
    const std::string cif = formats_test::Data_File("two_blocks.cif");
    const std::string ins = formats_test::Data_File("sample.ins");
    struct Case {
        std::optional<std::string_view> mode;
        std::string file;
        const char* first_label;
    };
    const Case cases[] = {{"CIF", cif, "Fe10"},
                          {"cif", cif, "Fe10"},
                          {"cIf", cif, "Fe10"},
                          {"CIFFY", cif, "Fe10"},
                          {"SHX", ins, "O1"},
                          {"shx", ins, "O1"},
                          {"zid", zid.Name(), "Y1"},
                          {"ZId", zid.Name(), "Y1"},
                          {"QKF", qkf.Name(), "Q1"},
                          {"qkf", qkf.Name(), "Q1"},
                          {std::nullopt, qkf.Name(), "Q1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode ? std::string(*c.mode) : "no mode");
        Cell_Type cell;
        SpaceGroup_Record group;
        Atom_List_Record atoms;
        Load_Crystal_Structure(c.file, cell, group, atoms, c.mode);
        ASSERT_FALSE(Format_Error) << Format_Error_Text;
        ASSERT_GE(atoms.Atom_Count, 1);
        EXPECT_EQ(atoms.Atoms(1).Label, c.first_label);
    }
}

// A mode that names no kind of structure file is refused with the mode and the file, and
// nothing is read: before, any such mode read the file as QKF without a word.
TEST(Structure_Loader, A_Mode_Of_No_Kind_Is_Refused) {
    Scratch_File qkf("loader_unknown.qkf",
                     Text_Of({"cell 5.0 5.0 5.0 90 90 90", "spgr P m -3 m", "atom Q1 Fe 0 0 0"}));
    for (std::string_view mode : {"xyz", "ci", "", "SHELX", "res"}) {
        SCOPED_TRACE(std::string(mode));
        Cell_Type cell;
        SpaceGroup_Record group;
        Atom_List_Record atoms;
        Load_Crystal_Structure(qkf.Name(), cell, group, atoms, mode);
        EXPECT_TRUE(Format_Error);
        EXPECT_EQ(Format_Error_Text, (" => " + qkf.Name() + ": the mode \"" + std::string(mode) +
                                      "\" names no kind of structure file"));
        EXPECT_EQ(atoms.Atom_Count, 0);
        EXPECT_EQ(group.Multiplicity, 0);
    }
}

TEST(Structure_Loader, File_Lines_Long_Lines_And_The_Error_State) {
    // A 200-character line reaches the readers whole: the line is kept in the record as the
    // file holds it, and the cell's first six numbers are read from it.
    std::string cell_line = "cell 5 5 5 90 90 90";
    cell_line.resize(132, ' ');
    cell_line += "91";
    cell_line.resize(200, 'x');
    Job_Description job;
    File_Lines lines;
    Cell_Type cell;
    SpaceGroup_Record group;
    Atom_List_Record atoms;
    {
        Scratch_File file("loader_long.qkf",
                          Text_Of({"phase_1 one", cell_line, "spgr P 1", "atom A1 C 0.1 0.2 0.3",
                                   "phase_2 two", "cell 4 4 4 90 90 90", "spgr P -1",
                                   "atom B1 C 0.0 0.0 0.0", "atom B2 C 0.1 0.2 0.3"}));
        Load_Crystal_Structure(file.Name(), cell, group, atoms, "QKF", 1, &job, &lines);
        ASSERT_FALSE(Format_Error) << Format_Error_Text;
    }
    EXPECT_FLOAT_EQ(cell.Angles(3), 90.0f);
    ASSERT_EQ(lines.Number_Of_Lines, 9);
    EXPECT_EQ(lines.Lines(2), cell_line);
    EXPECT_EQ(job.Num_Phases, 2);  // phase 1 runs to the next phase_ line, which it names too

    // The file is gone: the second phase comes from the lines.
    Load_Crystal_Structure("gone", cell, group, atoms, std::nullopt, 2, &job, &lines);
    ASSERT_FALSE(Format_Error) << Format_Error_Text;
    EXPECT_FLOAT_EQ(cell.Lengths(1), 4.0f);
    EXPECT_EQ(group.Multiplicity, 2);
    ASSERT_EQ(atoms.Atom_Count, 2);
    EXPECT_FLOAT_EQ(atoms.Atoms(1).Occ, 0.5f);
    EXPECT_EQ(job.Phas_Nam(1), "two");

    // A failed call leaves the outputs reset; the next call clears the error.
    const std::string missing = test_support::Scratch_Path("loader_missing").string();
    Load_Crystal_Structure(missing + "   ", cell, group, atoms, "cif", std::nullopt, &job);
    EXPECT_TRUE(Format_Error);
    EXPECT_EQ(Format_Error_Text, "The file " + missing + " contains nothing");
    EXPECT_EQ(atoms.Atom_Count, 0);
    EXPECT_EQ(group.Multiplicity, 0);
    EXPECT_EQ(job.Num_Phases, 0);
    Load_Crystal_Structure("gone", cell, group, atoms, std::nullopt, 1, nullptr, &lines);
    EXPECT_FALSE(Format_Error) << Format_Error_Text;
    EXPECT_EQ(atoms.Atom_Count, 1);
}

// A file that is no text, chosen by mistake, is refused naming the file and the line of its
// first byte that no text holds, whatever kind of structure file it was taken for: read as
// lines, it gave the readers' refusal of a cell or a space group without a word of the file.
TEST(Structure_Loader, A_File_That_Is_No_Text_Is_Refused_Naming_It) {
    const struct {
        const char* what;
        std::string bytes;
        int line;
        const char* said;  // what the line holds
    } cases[] = {
        {"a picture", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\n", 17), 2,
         "holds the byte 0x1a (column 1), which no text holds"},
        {"a program",
         std::string("\x7f"
                     "ELF\x02\x01\x01\0\0\ncell 5 5 5 90 90 90\n",
                     30),
         1, "holds a NUL character"},
        {"a program's head alone",
         "\x7f"
         "ELF\ncell 5 5 5 90 90 90\n",
         1, "holds the byte 0x7f (column 1)"},
        {"zeros", std::string(100, '\0'), 1, "holds a NUL character"},
        {"a text, then bytes", "title t\ncell 5 5 5 90 90 90\nspgr P 1\n\x01\x02atom\n", 4,
         "holds the byte 0x01 (column 1)"},
    };
    for (const auto& c : cases) {
        for (const char* mode : {"QKF", "CIF", "SHX"}) {
            SCOPED_TRACE(std::string(c.what) + " read as " + mode);
            Scratch_File file("loader_binary.qkf", c.bytes);
            formats_test::Structure s;
            Load_Crystal_Structure(file.Name(), s.cell, s.group, s.atoms, mode);
            ASSERT_TRUE(Format_Error);
            EXPECT_EQ(
                Format_Error_Text.rfind(
                    " => " + file.Name() + ", line " + std::to_string(c.line) + ": " + c.said, 0),
                0u)
                << Format_Error_Text;
            EXPECT_EQ(s.atoms.Atom_Count, 0);
        }
    }
    // A form feed or a vertical tab is no such byte.
    Scratch_File file("loader_feed.qkf",
                      "title a\fpage\vbreak\ncell 5 5 5 90 90 90\nspgr P 1\n"
                      "atom A1 C 0.1 0.2 0.3\n");
    formats_test::Structure s;
    Load_Crystal_Structure(file.Name(), s.cell, s.group, s.atoms, "QKF");
    EXPECT_FALSE(Format_Error) << Format_Error_Text;
    EXPECT_EQ(s.atoms.Atom_Count, 1);
}

// A number the reader refuses is named with the file the loader read, and with the same file
// when the lines come from its File_Lines record; the readers called on lines of their own know
// no file.
TEST(Structure_Loader, A_Refused_Number_Names_The_File) {
    Scratch_File file("loader_nan.qkf", Text_Of({"title refusal", "cell 5 5 5 90 90 90", "spgr P 1",
                                                 "atom O1 O 0.1 0.2 0.3 NaN"}));
    Cell_Type cell;
    SpaceGroup_Record group;
    Atom_List_Record atoms;
    File_Lines lines;
    const std::string said = " => The number NaN in line 4 of " + file.Name() +
                             " is not finite: atom O1 O 0.1 0.2 0.3 NaN";
    Load_Crystal_Structure(file.Name(), cell, group, atoms, "QKF", std::nullopt, nullptr, &lines);
    EXPECT_EQ(Format_Error_Text, said);
    Load_Crystal_Structure(file.Name(), cell, group, atoms, "QKF", std::nullopt, nullptr, &lines);
    EXPECT_EQ(Format_Error_Text, said);
    Array<std::string, 1> own(lines.Number_Of_Lines);
    for (int i = 1; i <= own.size(); ++i) own(i) = std::string(Trimmed(lines.Lines(i)));
    Get_QKF_Structure(own, own.size(), cell, group, atoms);
    EXPECT_EQ(Format_Error_Text,
              " => The number NaN in line 4 is not finite: atom O1 O 0.1 0.2 0.3 NaN");
}

// Lines are kept whole up to 2048 characters, the longest CIF allows; a longer line refuses the
// file with its number rather than lose what stands beyond the cut.
TEST(File_Lines, Loading_Keeps_Lines_Whole_And_Keeps_The_Error) {
    {
        Scratch_File longest("file_lines_2049.txt",
                             Text_Of({"one", std::string(2048, 'b'), std::string(2049, 'c')}));
        File_Lines lines;
        Load_File_Lines(longest.Name(), lines);
        EXPECT_TRUE(Format_Error);
        EXPECT_EQ(Format_Error_Text,
                  (" => " + longest.Name() + ", line 3: longer than 2048 characters"));
        EXPECT_EQ(lines.Number_Of_Lines, 0);
        Clear_Format_Error();
    }
    Scratch_File file("file_lines.txt", Text_Of({"one", std::string(2048, 'a'), "three"}));
    File_Lines lines;
    Set_Format_Error("earlier failure");
    Load_File_Lines(file.Name(), lines);
    EXPECT_EQ(Format_Error_Text, "earlier failure");
    ASSERT_EQ(lines.Number_Of_Lines, 3);
    EXPECT_EQ(lines.Lines(2), std::string(2048, 'a'));
    EXPECT_EQ(lines.Lines(3), "three");
    Clear_Format_Error();
    EXPECT_FALSE(Format_Error);
    EXPECT_EQ(Format_Error_Text, "");

    Scratch_File empty("file_lines_empty.txt", "");
    Load_File_Lines(empty.Name(), lines);
    EXPECT_EQ(Format_Error_Text, "The file " + empty.Name() + " contains nothing");
    EXPECT_EQ(lines.Number_Of_Lines, 0);
}

}  // namespace

namespace {

// One table chooses every structure reader: by the extension of a file, in any case, and by the
// loader's mode; a name of no kind is refused, with the name in the message.
TEST(Structure_Kinds, Extensions_And_Modes_Choose_One_Kind) {
    struct Case {
        const char* name;
        std::optional<Structure_Kind> kind;
    };
    const Case by_file[] = {
        {"al2o3.cif", Structure_Kind::CIF},
        {"dir.v2/AL2O3.CIF", Structure_Kind::CIF},
        {"job.zid", Structure_Kind::Control_File_Phase},
        {"sucrose.ins", Structure_Kind::SHELX},
        {"sucrose.RES", Structure_Kind::SHELX},
        {"rutile.qkf", Structure_Kind::QKF},
        {"rutile.cif.bak", std::nullopt},
        {"rutile", std::nullopt},
        {"dir.cif/rutile", std::nullopt},
        {"rutile.xyz", std::nullopt},
    };
    for (const Case& c : by_file) {
        SCOPED_TRACE(c.name);
        const Structure_File_Kind* kind = Structure_Kind_Of_File(c.name);
        ASSERT_EQ(kind != nullptr, c.kind.has_value());
        if (kind) {
            EXPECT_EQ(kind->Kind, *c.kind);
        }
    }
    for (const Structure_File_Kind& kind : Structure_File_Kinds()) {
        SCOPED_TRACE(std::string(kind.Mode));
        EXPECT_EQ(Structure_Kind_By_Mode(kind.Mode), &kind);
        EXPECT_EQ(Structure_Kind_By_Mode(Lower_Case(kind.Mode)), &kind);
        // Every extension of a row chooses that row, and no other row has it.
        for (std::string_view e : kind.Extensions)
            EXPECT_EQ(Structure_Kind_Of_File("x" + std::string(e)), &kind);
    }
    EXPECT_EQ(Structure_Kind_By_Mode("xyz"), nullptr);
    EXPECT_EQ(Unknown_Structure_Kind("rutile.xyz"),
              "rutile.xyz is no structure file (CIF .cif, control file .zid, SHELX .ins .res, "
              "QKF .qkf)");
}

}  // namespace

// A space-group symbol is read whole however many blanks or tabs stand between its words: the
// keyword file's symbol was cut at 20 columns before its runs of blanks were taken as one, so
// that F m -3 with seven blanks before its m read as group 202 where it is 225. Each symbol
// with each gap at each place gives the group of its plain form.
TEST(Structure_Loader, A_Symbol_With_Runs_Of_Blanks_Or_Tabs_Is_Read_Whole) {
    const struct {
        const char* symbol;
        int number;
    } symbols[] = {{"F m -3 m", 225},   {"P 21/c", 14},      {"P 42/m n m", 136},
                   {"I 41/a m d", 141}, {"P 63/m m c", 194}, {"-P 2ac 2n", 62}};
    const std::vector<std::string> gaps = {std::string(7, ' '), std::string(25, ' '), "\t", " \t ",
                                           "\t\t"};
    for (const auto& s : symbols) {
        const std::string plain = s.symbol;
        std::vector<std::size_t> blanks;
        for (std::size_t i = 0; i < plain.size(); ++i)
            if (plain[i] == ' ') blanks.push_back(i);
        for (const std::size_t at : blanks)
            for (const std::string& gap : gaps)
                for (const char* keyword : {"spgr ", "Spgr\t", "SPGR   "}) {
                    const std::string written =
                        keyword + plain.substr(0, at) + gap + plain.substr(at + 1);
                    SCOPED_TRACE(written);
                    Scratch_File qkf("loader_symbol.qkf",
                                     Text_Of({"title a symbol", "cell\t8 8 8 90 90 90", written,
                                              "atom\tFe1\tFe\t0.1\t0.2\t0.3"}));
                    Cell_Type cell;
                    SpaceGroup_Record group;
                    Atom_List_Record atoms;
                    Load_Crystal_Structure(qkf.Name(), cell, group, atoms, "QKF");
                    ASSERT_FALSE(Format_Error) << Format_Error_Text;
                    EXPECT_EQ(group.Number, s.number);
                    EXPECT_EQ(atoms.Atom_Count, 1);
                    EXPECT_FLOAT_EQ(cell.Lengths(1), 8.0f);
                }
    }
}

namespace {

// A small CIF whose atom loop writes one row to a line, rows from line 10 on.
std::vector<std::string> Cif_Lines() {
    return {"data_test",
            "_cell_length_a 5.0",
            "_cell_length_b 6.0",
            "_cell_length_c 7.0",
            "_cell_angle_alpha 90",
            "_cell_angle_beta 90",
            "_cell_angle_gamma 90",
            "_symmetry_space_group_name_H-M 'P 1'",
            "loop_",
            "_atom_site_label",
            "_atom_site_type_symbol",
            "_atom_site_fract_x",
            "_atom_site_fract_y",
            "_atom_site_fract_z",
            "Fe1 Fe 0.1 0.2 0.3",
            "O1 O 0.4 0.5 0.6",
            "O2 O 0.7 0.8 0.9",
            "_atom_site_occupancy_note done"};
}

}  // namespace

// An atom row of a CIF, or an atom line of a keyword file, holding a no-break space (UTF-8 or
// Latin-1), a form feed or a vertical tab where blanks part its values reads as with blanks; one
// holding a NUL or a carriage return within it is refused naming its own line (the CIF reader
// named the loop's end, line 18, where the row joined two values into one and came up short).
TEST(Structure_Loader,
     A_Row_With_Separators_Reads_As_With_Blanks_And_One_With_A_Nul_Names_Its_Line) {
    const std::vector<std::string> plain = Cif_Lines();
    const auto read = [](const std::vector<std::string>& lines, const char* name,
                         const char* mode) {
        Scratch_File file(name, Text_Of(lines));
        formats_test::Structure s;
        Load_Crystal_Structure(file.Name(), s.cell, s.group, s.atoms, mode);
        return std::pair{s, file.Name()};
    };
    for (const std::size_t row : {14u, 15u, 16u}) {
        for (const std::string separator : {"\xC2\xA0", "\xA0", "\f", "\v", "\t\xC2\xA0"}) {
            std::vector<std::string> lines = plain;
            std::string& l = lines[row];
            for (std::size_t at; (at = l.find(' ')) != std::string::npos;)
                l.replace(at, 1, separator);
            SCOPED_TRACE(l);
            const auto [s, name] = read(lines, "loader_row.cif", "CIF");
            ASSERT_FALSE(Format_Error) << Format_Error_Text;
            ASSERT_EQ(s.atoms.Atom_Count, 3);
            const std::size_t a = row - 13;
            EXPECT_EQ(s.atoms.Atoms(static_cast<int>(a)).Label,
                      plain[row].substr(0, plain[row].find(' ')));
            EXPECT_FLOAT_EQ(s.atoms.Atoms(static_cast<int>(a)).Position(3),
                            0.3f * static_cast<float>(a));
        }
        for (const std::string& fault : {std::string(1, '\0'), std::string("\r")}) {
            std::vector<std::string> lines = plain;
            lines[row].replace(lines[row].rfind(' '), 1, fault);
            const auto [s, name] = read(lines, "loader_row.cif", "CIF");
            EXPECT_TRUE(Format_Error);
            EXPECT_NE(Format_Error_Text.find(name + ", line " + std::to_string(row + 1) + ":"),
                      std::string::npos)
                << Format_Error_Text;
        }
    }
    // A row short of a value: the loop's end, and the row's own line.
    std::vector<std::string> short_row = plain;
    short_row[15] = "O1 O 0.4 0.5";
    read(short_row, "loader_row.cif", "CIF");
    EXPECT_TRUE(Format_Error);
    EXPECT_NE(Format_Error_Text.find("the row of line 16 holds 4 values"), std::string::npos)
        << Format_Error_Text;
    // The keyword file's atom line the same way.
    const std::vector<std::string> qkf = {"title a row", "cell 5 6 7 90 90 90", "spgr P 1",
                                          "atom Fe1 Fe 0.1 0.2 0.3", "atom O1 O 0.4 0.5 0.6"};
    for (const std::string separator : {"\xC2\xA0", "\xA0", "\f", "\v"}) {
        std::vector<std::string> lines = qkf;
        for (std::size_t at; (at = lines[4].find(' ')) != std::string::npos;)
            lines[4].replace(at, 1, separator);
        const auto [s, name] = read(lines, "loader_row.qkf", "QKF");
        ASSERT_FALSE(Format_Error) << Format_Error_Text;
        ASSERT_EQ(s.atoms.Atom_Count, 2);
        EXPECT_FLOAT_EQ(s.atoms.Atoms(2).Position(3), 0.6f);
    }
    std::vector<std::string> nul = qkf;
    nul[3].insert(4, 1, '\0');
    const auto [s, name] = read(nul, "loader_row.qkf", "QKF");
    EXPECT_TRUE(Format_Error);
    EXPECT_NE(Format_Error_Text.find(name + ", line 4:"), std::string::npos) << Format_Error_Text;
}
