// The control file wredumo opens is read as redumo reads it: the same job written with tabs for
// blanks, in the keywords' long and short forms, with comments and without its optional lines
// gives the form the values redumo takes; a damaged number, a binary file or one that holds no
// job is refused naming the file (and the line). A save of a file written with tabs changes the
// lines it read, so that redumo then reads what the form showed.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "frontend/keyword_values.h"
#include "numerics/fixed_text.h"
#include "numerics/runtime_units.h"
#include "numerics/strings_words.h"
#include "red_file.h"
#include "redumo.h"
#include "support/console_files.h"
#include "support/save_table.h"
#include "support/window_readers.h"

namespace {

namespace rt = quarnel::runtime;
namespace wr = window_readers;
using wredumo::Red_Form_State;

std::string F(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.7g", static_cast<double>(static_cast<float>(v)));
    return b;
}

std::string Numbers(std::initializer_list<double> values) {
    std::string out;
    for (double v : values) out += " " + F(v);
    return out;
}

// The symbols as both programs use them: runs of blanks are one.
std::string Symbol(const std::string& text) {
    return std::string(quarnel::Trimmed(quarnel::Single_Blanks(text)));
}

// What the window took, in the words of the console's values below.
std::string Window_Values(const Red_Form_State& s) {
    std::string v =
        "title " + s.title + "\ninput " + s.reflection_file + "\ncode " + s.output_code + "\n";
    if (s.cell_given)
        v += "cell" + Numbers({s.cell[0], s.cell[1], s.cell[2], s.cell[3], s.cell[4], s.cell[5]}) +
             "\n";
    v += "group " + Symbol(s.space_group) + "\n";
    if (s.wavelength_given) v += "wave " + F(s.wavelength) + "\n";
    v += "format " + std::to_string(s.format) + "\n";
    auto matrix = [](const wredumo::Matrix9& m) {
        std::string out;
        for (double x : m) out += " " + F(x);
        return out;
    };
    if (s.t_given) v += "trans" + matrix(s.t) + "\n";
    v += std::string("friedel ") + (s.friedel ? "yes" : "no") + "\n";
    if (s.scale_given) v += "scale " + F(s.scale) + "\n";
    v += std::string("powder ") + (s.powder ? "yes" : "no") + "\n";
    if (s.epsilon_given) v += "epsilon " + F(s.epsilon) + "\n";
    v += "warn " + F(s.warn) + "\n";
    if (s.k_given) v += "kvec" + Numbers({s.k[0], s.k[1], s.k[2]}) + "\n";
    v += std::string("domain average ") + (s.domain_average ? "yes" : "no") + "\n";
    if (!s.twin) return v;
    v += "twin " + std::string(quarnel::Trimmed_Both(s.twin_name)) + "\ntype " +
         std::to_string(s.twin_type) + "\n";
    for (const auto& m : s.domains) v += "domain" + matrix(m) + "\n";
    if (s.ub_given) v += "ub" + matrix(s.ub) + "\n";
    if (s.ub_trf_given) v += "ub trf" + matrix(s.ub_trf) + "\n";
    if (s.twin_spg_given) v += "twin group " + Symbol(s.twin_spg) + "\n";
    return v + "machine " + s.twin_machine + "\n";
}

wr::Reading Window_Reads(const std::string& file) {
    Red_Form_State s;
    wr::Reading r;
    r.read = wredumo::Read_Red_File(file, s, r.said);
    if (r.read) r.values = Window_Values(s);
    return r;
}

std::string Console_Values(const std::string& title_line) {
    using redumo::State;
    const redumo::Reduction_Settings& s = State.Settings;
    const std::string title(quarnel::Trimmed_Both(
        title_line.size() > 5 ? std::string_view(title_line).substr(5) : std::string_view()));
    std::string v = "title " + title.substr(0, 80) + "\ninput " + s.Input_File_Name + "\ncode " +
                    s.Output_Code + "\n";
    if (s.Cell_Given)
        v += "cell" +
             Numbers({s.Cell.Lengths(1), s.Cell.Lengths(2), s.Cell.Lengths(3), s.Cell.Angles(1),
                      s.Cell.Angles(2), s.Cell.Angles(3)}) +
             "\n";
    v += "group " + Symbol(s.Space_Group_Symbol) + "\n";
    if (s.Wavelength_Given) v += "wave " + F(s.Wavelength) + "\n";
    v += "format " + std::to_string(s.Format_Code) + "\n";
    auto matrix = [](const redumo::Mat3& m) {
        std::string out;
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) out += " " + F(m(i, j));
        return out;
    };
    if (s.T_Given) v += "trans" + matrix(s.T) + "\n";
    v += std::string("friedel ") + (s.Friedel ? "yes" : "no") + "\n";
    if (s.Scale_Given) v += "scale " + F(s.Scale) + "\n";
    v += std::string("powder ") + (s.Powder ? "yes" : "no") + "\n";
    if (s.Epsilon_Given) v += "epsilon " + F(s.Epsilon) + "\n";
    v += "warn " + F(s.Dubious_Threshold) + "\n";
    if (s.K_Given) v += "kvec" + Numbers({s.K(1), s.K(2), s.K(3)}) + "\n";
    v += std::string("domain average ") + (s.Domain_Average ? "yes" : "no") + "\n";
    if (!s.Twin) return v;
    const redumo::Twin_Law_State& t = State.Twin;
    v += "twin " + std::string(quarnel::Trimmed_Both(t.Name)) + "\ntype " + std::to_string(t.Type) +
         "\n";
    for (int n = 0; n < t.N_Domains; ++n) v += "domain" + matrix(t.Domain_Matrix[n]) + "\n";
    if (t.UB_Given) v += "ub" + matrix(t.UB) + "\n";
    if (t.T_Given) v += "ub trf" + matrix(t.T) + "\n";
    if (t.SpG_Given) v += "twin group " + Symbol(t.Twin_SpG_Symbol) + "\n";
    return v + "machine " + std::string(quarnel::Trimmed_Both(t.Instrument)) + "\n";
}

// redumo's own reading of the control file, as its run reads it.
wr::Reading Console_Reads(const std::string& file) {
    console_test::Console_Capture console;
    redumo::State = redumo::Run_State{};
    redumo::State.Settings.Control_File_Mode = true;
    redumo::State.Settings.Control_File_Name = file;
    rt::Open_Options o;
    o.status = rt::File_Status::Old;
    o.action = rt::File_Action::Read;
    wr::Reading r;
    if (rt::Open_Unit(redumo::Control_Unit, file, o) != rt::IO_OK) return r;
    std::string title;
    try {
        if (!redumo::Next_Control_Line(redumo::Control_Unit, title)) title.clear();
        redumo::Read_Control_File();
        r.read = true;
        r.values = Console_Values(title);
    } catch (const redumo::Run_Stop&) {
    }
    rt::Close_Unit(redumo::Control_Unit);
    r.said = console.text();
    return r;
}

// A job of every keyword both programs read, the twin block too, as wredumo writes it.
const std::string Job =
    "TITLE Holmium test\n"
    "INPFIL ho2 data.hkl\n"
    "OUTFIL ho2\n"
    "CELL 5.4321 5.4321 7.1 90 90 120\n"
    "SPGR P 63/m m c\n"
    "WAVE 0.8302\n"
    "HKL_T 2\n"
    "TRANSF 1 0 0 0 1 0 0 0 1\n"
    "NFRDL\n"
    "SCALE 2.5\n"
    "POWDER\n"
    "EPSIL 0.02\n"
    "WARN 0.3\n"
    "KVEC 0 0 0.5\n"
    "DOMAIN\n"
    "TWIN\n"
    "TWIN_nam two domains\n"
    "TWIN_typ 1\n"
    "TWIN_mat 1 0 0 0 1 0 0 0 1\n"
    "TWIN_mat -1 0 0 0 -1 0 0 0 1\n"
    "TWIN_mac D9\n"
    "TWIN_spg P 6/m m m\n"
    "TWIN_end\n";

// The job saved with a UTF-8 byte-order mark, and its first, middle and last lines each
// padded to 100 000 characters: read as redumo reads them.
TEST(Wredumo_Reads_As_Redumo, A_Byte_Order_Mark_And_A_Long_Line_Read_As_Redumo_Reads_Them) {
    wr::Check_Mark_And_Long_Line(Window_Reads, "ho2.red", Job, {.console = Console_Reads});
}

TEST(Wredumo_Reads_As_Redumo, TabsReadAsTheBlanksTheyStandFor) {
    wr::Check_Tabs(Window_Reads, "ho2.red", Job, Console_Reads);
}

// A no-break space, a form feed or a vertical tab reads as redumo reads it; a NUL or a
// carriage return within a line is refused with the file and the line; a misspelt keyword is
// named with its line and word, or refused with its line.
TEST(Wredumo_Reads_As_Redumo, TheOtherBlanksAndTheLineFaultsReadAsRedumoReadsThem) {
    wr::Check_Separators(Window_Reads, "ho2.red", Job, {.console = Console_Reads});
    wr::Check_Line_Faults(Window_Reads, "ho2.red", Job);
    wr::Check_Misspelt(Window_Reads, "ho2.red", Job);
    wr::Check_Keyword_Ends(Window_Reads, "ho2.red", Job);
}

TEST(Wredumo_Reads_As_Redumo, TheSameJobWrittenOtherwiseGivesTheFormRedumosValues) {
    wr::Check_Alike(
        Window_Reads, Console_Reads, "ho2.red",
        {Job,
         // The short forms of the keywords, lower case, comments between the lines.
         "TITLE  Holmium test\nINPFIL ho2.hkl\nOUTFIL ho2\n! the cell\ncell 5.4321 5.4321 7.1 "
         "90 90 120\nspgr P 63/m m c\nwave 0.8302\nhkl_t 3\ntrans  1 0 0 0 1 0 0 0 1\nWARN 0.3\n",
         // No format line: redumo reads the file in its format 1.
         "TITLE t\nINPFIL x.hkl\nOUTFIL x\nCELL 5 6 7 90 90 90\nWARN 0.25\n",
         // Values parted by commas, as the free format has them.
         "TITLE t\nINPFIL x.hkl\nOUTFIL x\nCELL 5,6,7,90,90,90\nKVEC 0.5,0,0\nWARN 0.25\n"});
}

TEST(Wredumo_Reads_As_Redumo, ADamagedNumberABinaryFileAndAFileOfNoJobAreRefused) {
    std::vector<wr::Refused_Case> cases = wr::Not_A_Job(Job);
    cases.push_back(
        {"a decimal comma in the wavelength", "TITLE t\nINPFIL x.hkl\nOUTFIL x\nWAVE 1,5406\n", 4});
    cases.push_back({"a decimal comma after a tab",
                     "TITLE t\nINPFIL x.hkl\nOUTFIL x\nCELL\t5 6 7 90 90 90,5\n", 4});
    cases.push_back({"a line beyond what the readers take",
                     "TITLE t\nINPFIL x.hkl\nOUTFIL x\nCELL 5 6 7 90 90 90" +
                         std::string(quarnel::frontend::Keyword_Line_Limit, ' ') + "\n",
                     4});
    cases.push_back({"three letters", "TIT"});
    wr::Check_Refused(Window_Reads, "ho2.red", cases);
}

// A file written with tabs after its keywords, its cell changed in the form and saved: the cell
// line changes and no other, and redumo then reads the new cell (where a second CELL line
// after the old one once left redumo with the old cell).
TEST(Wredumo_Reads_As_Redumo, ASaveOfATabbedFileChangesTheLinesItRead) {
    failed_runs::Dotted_Folder folder;
    const std::string tabbed =
        "TITLE\tGarnet\nINPFIL\tgarnet.hkl\nOUTFIL\tgarnet\nCELL\t5 5 12 90 90 120\n"
        "SPGR\tR -3 c\nWAVE\t1.5406\nHKL_T\t2\n";
    console_test::Write_File("garnet.red", tabbed);
    Red_Form_State s;
    wredumo::Red_File_Source source;
    std::string message, code;
    ASSERT_TRUE(wredumo::Read_Red_File("garnet.red", s, message, &source)) << message;
    wredumo::Red_Form_Fields f;
    wredumo::Put_Red_Form(s, "garnet", f);
    EXPECT_EQ(f.space_group, "R -3 c");
    f.cell = "5 5 12.5 90 90 120";
    Red_Form_State now = s;
    ASSERT_EQ(wredumo::Get_Red_Form(f, now, code, message, &s), 0) << message;
    ASSERT_TRUE(wredumo::Write_Red_File("garnet.red", now, code, message, &source)) << message;
    const std::string saved = console_test::Read_File("garnet.red");
    EXPECT_EQ(save_table::Changed_Lines(tabbed, saved), std::vector<std::size_t>{3}) << saved;
    const wr::Reading console = Console_Reads("garnet.red");
    ASSERT_TRUE(console.read) << console.said;
    EXPECT_NE(console.values.find("cell 5 5 12.5 90 90 120\n"), std::string::npos)
        << console.values;
    EXPECT_NE(console.values.find("group R -3 c\n"), std::string::npos) << console.values;
    EXPECT_NE(console.values.find("wave 1.5406\n"), std::string::npos) << console.values;
}

}  // namespace
