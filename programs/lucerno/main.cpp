// lucerno [file]: the reciprocal-space visualiser.
#include "lucerno.h"
#include "winkit/winkit.h"

int main(int argc, char** argv) {
    const int status = lucerno::Main_Visualiser(argc, argv);
    winkit::Shut_Down();
    return status;
}
