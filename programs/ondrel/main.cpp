// ondrel [control-file]: the control-file editor.
#include "ondrel.h"
#include "winkit/winkit.h"

int main(int argc, char** argv) {
    const int status = ondrel::Run_Editor_Main(argc, argv);
    winkit::Shut_Down();
    return status;
}
