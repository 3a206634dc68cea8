// Every file absentia's window opens, each in one table: the keyword file of the command line,
// and the reflection file Browse takes the wavelength, the cell and the system from. Tabs read
// as the blanks they stand for; a damaged number is refused naming the file and the line (a
// decimal comma read as a list separator gave the wavelength 1, shown with no word); a binary
// file or one that holds nothing is refused naming the file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "checker_job.h"
#include "checker_window.h"
#include "messages/messages_window.h"
#include "support/console_files.h"
#include "support/window_readers.h"
#include "winkit/winkit.h"
#include "winkit/winkit_resource_dialog.h"

namespace {

namespace fs = std::filesystem;
namespace wk = winkit;
namespace wr = window_readers;
using absentia::Checker_Job;

// The boxes shown while `read` runs, as what the reader said.
template <class Read>
std::string Said_While(Read&& read) {
    std::string said;
    wk::Set_Message_Box_Responder([&said](const wk::Message_Box& b) {
        said += b.text + "\n";
        return 1;
    });
    read();
    wk::Set_Message_Box_Responder(nullptr);
    return said;
}

std::string F(float v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.7g", static_cast<double>(v));
    return b;
}

wr::Reading Keywords_Read(const std::string& file) {
    wr::Reading r;
    absentia::Set_Checker_Defaults();
    r.said = Said_While([&] { r.read = absentia::Read_Checker_Keywords(file); });
    const auto& j = Checker_Job;
    r.values = "title " + j.Title + "\nfile " + j.Reflection_File + "\nsystem " + j.Crystal_System +
               "\ncentred " + j.Check_Centred + "\nthreshold " + F(j.Threshold) + "\nn sigma " +
               F(j.N_Sigma) + "\nformat " + std::to_string(j.Format) + "\nwavelength " +
               F(j.Wavelength) + "\ncell " + F(j.Cell(1)) + " " + F(j.Cell(2)) + " " +
               F(j.Cell(3)) + " " + F(j.Angles(1)) + " " + F(j.Angles(2)) + " " + F(j.Angles(3)) +
               "\npowder " + (j.Powder ? "yes" : "no") + "\nangle " + F(j.Max_Angle) + "\nfwhm " +
               F(j.FWHM_Factor) + "\n";
    return r;
}

// Browse to the file in the dialog of a fresh window: what the fields then show.
wr::Reading Browse_Read(const std::string& file) {
    const std::string path = (fs::current_path() / file).string();
    wk::Set_File_Dialog_Responder([&path](const wk::File_Dialog&) { return path; });
    quarnel::Close_Info_Window();
    absentia::Set_Checker_Defaults();
    absentia::Start_Checker_Window({});
    wr::Reading r;
    r.said = Said_While([] { wk::Dlg_Press_Button(absentia::Browse_Button); });
    r.read = r.said.empty();
    r.values = "file " + wk::Dlg_Get_Text(absentia::Reflection_File_Field) + "\nlayout " +
               std::to_string(wk::Dlg_Get_Combo(absentia::Layout_List)) + "\nwavelength " +
               wk::Dlg_Get_Text(absentia::Wavelength_Field) + "\ncell " +
               wk::Dlg_Get_Text(absentia::Cell_Field) + "\nsystem " +
               std::to_string(wk::Dlg_Get_Combo(absentia::System_List)) + "\n";
    wk::Close_Dialog_Window();
    wk::Release_Closed_Windows();
    wk::Set_File_Dialog_Responder(nullptr);
    return r;
}

const std::string Keywords =
    "TITL a monoclinic job\nFILE r.hkl\nSYST M\nCENT N\nTHRE 5.5\nNSIG 2.5\nHKL_ 1\n"
    "LAMB 0.71073\nCELL 7.1 9.3 11.2 90 104.5 90\nPOWD\nANGM 55\nDFWH 2.0\n";

// A powder file's header as the engine writes it, and one reflection.
const std::string Powder =
    " Pattern#  1 Phase No:   1 P 21/c               Lambda:  1.540560 CELL:     7.1000    "
    "9.3000   11.2000   90.0000  104.5000   90.0000\n"
    "      15       0    0.00  SPGr: P 21/c  <-- The number of effective reflections may be "
    "lower\n"
    "   0   1   0   1       0.30     0.55    9.5023   0.0800\n";

const std::string Cif =
    "data_c\n_cell_length_a 8.08\n_cell_length_b 8.08\n_cell_length_c 8.08\n"
    "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n"
    "_symmetry_space_group_name_H-M 'F d -3 m'\n_diffrn_radiation_wavelength 0.71073\n"
    "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
    "Mg 0.125 0.125 0.125\n";

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

TEST(Absentia_Window_Reads, TheKeywordFile) {
    wr::Check_Tabs(Keywords_Read, "job.qkf", Keywords);
    std::vector<wr::Refused_Case> cases = wr::Not_A_Job(Keywords);
    cases.push_back({"a decimal comma", Replaced(Keywords, "LAMB 0.71073", "LAMB\t0,71073"), 8});
    cases.push_back(
        {"a cell of five numbers",
         Replaced(Keywords, "CELL 7.1 9.3 11.2 90 104.5 90", "CELL 7.1 9.3 11.2 90 104.5"), 9});
    wr::Check_Refused(Keywords_Read, "job.qkf", cases);
}

TEST(Absentia_Window_Reads, TheReflectionFileBrowseTakesItsHeaderFrom) {
    wr::Check_Tabs(Browse_Read, "r.hkl", Powder);
    // The CIF's wavelength item with its uncertainty, in a loop, and quoted.
    const std::vector<std::pair<std::string, std::string>> read = {
        {Cif, "0.71073"},
        {Replaced(Cif, "0.71073", "1.5406(2)"), "1.54060"},
        {Replaced(Cif, "_diffrn_radiation_wavelength 0.71073",
                  "loop_\n_diffrn_radiation_wavelength\n_diffrn_radiation_wavelength_id\n"
                  "1.5406 1"),
         "1.54060"},
        {Replaced(Cif, "0.71073", "'0.8'"), "0.80000"},
    };
    failed_runs::Dotted_Folder folder;
    for (const auto& [text, wave] : read) {
        console_test::Write_File("r.cif", text);
        const wr::Reading r = Browse_Read("r.cif");
        EXPECT_TRUE(r.read) << text << "\n" << r.said;
        EXPECT_NE(r.values.find("wavelength " + wave + "\n"), std::string::npos) << text << "\n"
                                                                                 << r.values;
    }
    std::vector<wr::Refused_Case> cases = wr::Not_A_Job(Powder);
    cases.push_back({"a decimal comma after Lambda:", Replaced(Powder, "1.540560", "1,5406"), 1});
    cases.push_back({"a word after Lambda:", Replaced(Powder, "1.540560", "Cu"), 1});
    wr::Check_Refused(Browse_Read, "r.hkl", cases);
    wr::Check_Refused(
        Browse_Read, "r.cif",
        {{"a decimal comma in the wavelength item", Replaced(Cif, "0.71073", "1,5406"), 9},
         {"a decimal comma in a loop of wavelengths",
          Replaced(Cif, "_diffrn_radiation_wavelength 0.71073",
                   "loop_\n_diffrn_radiation_wavelength\n_diffrn_radiation_wavelength_id\n"
                   "1,5406 1"),
          12}});
}

}  // namespace

namespace {

// A no-break space, a form feed or a vertical tab reads as a blank; a NUL or a carriage return
// within a line is refused with the file and the line (the job shown before kept); a misspelt
// keyword is named with its line and word, or refused with its line.
TEST(Absentia_Window_Reads, TheKeywordFileAndTheBrowsedHeaderHoldTheLineRules) {
    const wr::Reader keywords = Keywords_Read;
    wr::Check_Separators(keywords, "job.qkf", Keywords);
    wr::Check_Line_Faults(keywords, "job.qkf", Keywords);
    wr::Check_Misspelt(keywords, "job.qkf", Keywords);
    wr::Check_Keyword_Ends(keywords, "job.qkf", Keywords);
    // The header's two lines, the only ones Browse reads.
    const std::string header = Powder.substr(0, Powder.find('\n', Powder.find('\n') + 1) + 1);
    wr::Check_Separators(Browse_Read, "r.hkl", header);
    wr::Check_Line_Faults(Browse_Read, "r.hkl", header);
}

// The keyword file and the browsed reflection file saved with a UTF-8 byte-order mark read as
// without it; a line padded to 100 000 characters reads as the short one, or is refused naming
// the file and the line.
TEST(Absentia_Window_Reads, A_Byte_Order_Mark_And_A_Long_Line) {
    wr::Check_Mark_And_Long_Line(Keywords_Read, "job.qkf", Keywords);
    wr::Check_Mark_And_Long_Line(Browse_Read, "r.hkl", Powder);
    wr::Check_Mark_And_Long_Line(Browse_Read, "r.cif", Cif);
}

}  // namespace
