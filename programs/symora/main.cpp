// symora: see symora.h.
#include "symora.h"

int main(int argc, char** argv) {
    return symora::Main_Symmetry_Window(argc, argv);
}
