// wvaloria [job file]: see bv_window.h.
#include "bv_window.h"

int main(int argc, char** argv) {
    return wvaloria::Main_Bond_Valence_Window(argc, argv);
}
