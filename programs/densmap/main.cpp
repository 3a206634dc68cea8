// densmap [file]: the Fourier-map front end.
#include "densmap.h"
#include "winkit/winkit.h"

int main(int argc, char** argv) {
    const int status = densmap::Main_Map_Front_End(argc, argv);
    winkit::Shut_Down();
    return status;
}
