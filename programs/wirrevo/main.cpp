// wirrevo [file.smb]: see irreps_window.h.
#include "irreps_window.h"

int main(int argc, char** argv) {
    return wirrevo::Main_Irreps_Window(argc, argv);
}
