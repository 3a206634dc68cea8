// absentia [keyword file]: the space-group checker (see checker_window.h).
#include "checker_window.h"

int main(int argc, char** argv) {
    return absentia::Main_Space_Group_Check(argc, argv);
}
