// Parts of file names, taken from the file name alone (its last path component): a folder such
// as data.v2/ or ~/.local/ never gives a stem or an extension. And the data files that programs
// need at run time, found without any setting.
#pragma once

#include <string>
#include <string_view>

namespace quarnel::frontend {

// The extension of the file name with its dot (".red"); empty when the name has none. A name
// whose only dot is its first character (".profile") has no extension.
std::string File_Extension(std::string_view path);
// The path without the extension of its file name ("a.b/job.red" gives "a.b/job").
std::string Without_Extension(std::string_view path);
// The path with the extension of its file name replaced, or added when it has none.
std::string With_Extension(std::string_view path, std::string_view extension);
// The file name without its folder ("a.b/job.red" gives "job.red").
std::string File_Name_Part(std::string_view path);
// The folder of the path with its separator ("a.b/job.red" gives "a.b/"); empty for a bare name.
std::string Folder_Part(std::string_view path);

// The full name of a data file that a program reads at run time ("data.sfc"): in the folder that
// the environment variable MARLINDE names, when that holds it; else in the working folder; else
// beside the executable; else in the installation's data folder (share/marlinde beside the
// executable's bin folder). Empty when none of them holds the file.
std::string Find_Program_Data_File(std::string_view name);

// A program that can be run: a name with a folder is taken as it is, a bare name is looked for
// in the folders of the search path (PATH). Empty when there is none.
std::string Find_Program_On_Path(std::string_view name);
// One of the suite's programs ("wredumo"), as another program of the suite finds it: in the
// folder `own_folder` of the program that looks (the bin folder of an installation), in the
// build's folder of that program (programs/<name>/<name> beside the folder of programs/<own>/,
// or for a program the build names apart from its folder, such as tervisk-2006 in
// programs/tervisk/, whichever folder of programs/ holds it), then on the search path. Empty
// when none holds it.
std::string Find_Suite_Program(std::string_view name, const std::string& own_folder);

}  // namespace quarnel::frontend
