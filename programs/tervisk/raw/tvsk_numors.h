#pragma once
// Raw numbered data files ("numors") of the institute's two-axis powder instruments brought
// into the profile list: a numor range of a data directory (dialog 182, which can also write the
// one-line input of the data-getting program Numbrex), picked numor files, and the header
// listing of picked numors. The raw-data module reads the files and sums their counts.

#include <string>

namespace tervisk {

struct Numor_State {
    std::string Numor_Instrument;
    std::string Numor_Data_Dir;
    std::string Numor_Work_Name;
    std::string Numor_Full_Path;
    std::string Numor_File_Name;
    std::string Numbrex_Numbers;
    std::string Numbrex_Dir_Field;
    std::string Numbrex_Command;
    std::string Numbrex_Dir;
    std::string Numbrex_File = "numbrex.inp";
    std::string Numbrex_Code;
};
Numor_State& Numors();

// The fields of dialog 182 that shape the Numbrex command line.
struct Numbrex_Options {
    float monitor = 10000.0f;
    bool xy_sigma = true;  // "X,Y, Sigma", else "Inst=5 Format"
    bool prepend_code = false;
    std::string code_file;
    bool append_temperature = false;
    int summing = 1;  // 1 each numor, 2 blocks of N, 3 all into one, 4 within +/- dT
    int block = 0;
    float delta_t = 0.5f;
};
std::string Numbrex_Command_Line(const std::string& instrument, const std::string& data_dir,
                                 int first, int last, const Numbrex_Options& options);

// Dialog 182; a cancelled dialog leaves blank, blank, 999999, 0, false, false.
void Edit_Numor_Import(std::string& instrument, std::string& data_dir, int& first, int& last,
                       bool& compressed, bool& save_only);
// Dialog 180: the instrument chosen, blank when cancelled.
std::string Select_Numor_Instrument();
// The instrument named by the directory component after "data", "data-1" or a three-digit
// cycle folder; blank when the path names none.
std::string Instrument_From_Path(const std::string& path);
// The smallest and largest numbers that the names of a directory's files begin with
// (999999 and 0 when none does). The working directory is left as it is.
void Numor_Number_Range(const std::string& directory, int& first, int& last);

void Open_Instrument_Numors();
void Open_Numor_File();
void View_Numor_Header();

// The commands of this module (40210, 40211, 40212) and the 2D window (40169); false when the command is none of them.
bool Numor_Command(int command);

}  // namespace tervisk
