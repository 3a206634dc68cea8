// wirrevo [file.smb]: see irreps_window.h.
#include "frontend/program_options.h"
#include "irreps_window.h"

namespace {

// The text handed to Standard_Options. Keep JOB in step with Get_Command_Code, which takes one
// argument, a full .smb name or its stem.
constexpr quarnel::frontend::Program_Description Program{
    "wirrevo", "",
    "Usage: wirrevo [JOB]\n"
    "       wirrevo --help | --version\n"
    "\n"
    "The window of the representation-analysis program irrevo: the job's space group,\n"
    "propagation vector and atoms in a form, irrevo run on it. JOB is the .smb file by its full\n"
    "name or its stem.\n"
    "\n"
    "Reads and writes: CODE.smb; shows the report CODE.zbk that irrevo writes\n"
    "Reads:  PIR_data.txt in the installation folder, the database of the physically\n"
    "        irreducible representations, when the form asks for it; the suite does not\n"
    "        ship this file: without it the job is written without those representations\n"};

}  // namespace

// The test asks whether there is a status, not whether it is nonzero: a status of 0 also ends the
// program here. With no status, the arguments pass on unchanged to the window.
int main(int argc, char** argv) {
    // The options are answered before the window starts: they need no display.
    if (const auto status = quarnel::frontend::Standard_Options(Program, argc, argv))
        return *status;
    return wirrevo::Main_Irreps_Window(argc, argv);
}
