// wredumo [control file]: see red_window.h.
#include "red_window.h"

int main(int argc, char** argv) {
    return wredumo::Main_Red_Window(argc, argv);
}
