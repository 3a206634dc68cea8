#pragma once
// The workbench's files: opening pattern files into the profile list, buffer files, the
// recent-file list and opening a PRF file or a recent file.

#include <array>
#include <string>

#include "patterns/diffraction_patterns.h"

namespace tervisk {

// Reader names by format code 1..14 (the mode passed to the pattern module).
extern const std::array<const char*, 15> Format_Names;

struct Open_State {
    std::string Open_Directory;
    std::string Open_File_Name;
    std::string Open_Extension;
    int Data_Format_Code = 1;
    char Path_Separator = '/';
};
Open_State& Opening();

// Dialog 104 "Format of the data file": the format code chosen, or 0 on Cancel.
int Ask_Data_Format();

// A blank name asks for one or several files.
void Open_Pattern_Files(const std::string& name);
// Whether a file of this extension (with its dot, any case) is a pattern file to open: one the
// pattern formats' table chooses a reader for, or a ".dat" file, whose format is asked.
bool Is_Pattern_File_Extension(const std::string& extension);
// A GSAS pattern read without a wavelength takes it from the instrument parameter file that
// its heading names ("Instrument parameter" and the file's name): the ICONS line of bank 1,
// the bank read, gives lambda1, lambda2 (0 for one wavelength) and, seventh, the K-alpha2/K-alpha1
// ratio. A file named with a folder that is not there is looked for beside the data file.
void Take_GSAS_Instrument_Wavelengths(const std::string& data_file,
                                      quarnel::Diffraction_Pattern& p);
void Write_Buffer_File();
void Read_Buffer_File(const std::string& name);
void Open_Prf_File(const std::string& name);
void Open_Recent_File(int slot);

// The recent-file list: five entries, "-" for an unused one.
struct Recent_List {
    std::array<std::string, 6> Recent_Files;  // 1..5
    std::string Recent_List_File = "tervisk.mlf";
    std::string Start_Directory;
    Recent_List();
};
Recent_List& Recent();
void Add_Recent_File(const std::string& name);
void Write_Recent_Files();
void Read_Recent_Files();

}  // namespace tervisk
